// Sending and posting messages, and the message queue with the paint, timer
// and quit messages it makes when nothing is posted.
#include <algorithm>
#include <cstring>

#include "base/CString.h"
#include "win/Unicode.h"
#include "win/WindowManager.h"

namespace win::detail {
namespace {

// The procedure may destroy its own window, so what is needed is copied out first and the window
// record is not touched after the call.
LRESULT CallProc(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC proc = w->proc;
  HWND h = w->handle;
  return proc ? proc(h, msg, wp, lp) : DefWindowProcW(h, msg, wp, lp);
}

// Zero for both bounds means no filter; otherwise both ends are included.
bool InFilter(UINT msg, UINT lo, UINT hi) {
  if (lo == 0 && hi == 0) return true;
  return msg >= lo && msg <= hi;
}

// A null filter accepts everything, -1 accepts only messages that have no window, and any other
// filter must equal the message's window.
bool WindowMatches(HWND msgWindow, HWND filter) {
  if (filter == nullptr) return true;
  if (filter == reinterpret_cast<HWND>(LONG_PTR(-1))) return msgWindow == nullptr;
  return msgWindow == filter;
}

// Finds a window with a pending paint among `h` and its descendants.
HWND FindPaintable(HWND h, HWND filter) {
  Window* w = Find(h);
  // A hidden window ends the descent, so its descendants get no paint either. A parent is found
  // before its children.
  if (!w || !(w->style & WS_VISIBLE)) return nullptr;
  if (w->invalid && WindowMatches(h, filter)) return h;
  for (HWND c : std::vector<HWND>(w->children))
    if (HWND r = FindPaintable(c, filter)) return r;
  return nullptr;
}

// With `skipCommands`, WM_COMMAND and WM_SYSCOMMAND are passed over and
// stay queued; everything else still comes in posting order.
bool TakeQueuedOrMadeMessage(MSG* out, HWND filter, UINT lo, UINT hi, UINT remove, bool skipCommands) {
  // The order of the sections is the priority: posted messages, then quit, then paint, then
  // timers. Moving one changes what a message loop sees first.
  WindowManagerState& s = S();
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if (!WindowMatches(it->hwnd, filter) || !InFilter(it->message, lo, hi)) continue;
    if (skipCommands && (it->message == WM_COMMAND || it->message == WM_SYSCOMMAND)) continue;
    *out = *it;
    if (remove & PM_REMOVE) s.queue.erase(it);
    s.lastMessageTime = LONG(out->time);
    return true;
  }
  // Quit belongs to no window, so a call filtered to a window leaves it pending for a later
  // unfiltered one.
  if (s.quitPending && (filter == nullptr) && InFilter(WM_QUIT, lo, hi)) {
    *out = MSG{};
    out->pt = s.cursorPos;
    out->message = WM_QUIT;
    out->wParam = WPARAM(s.quitCode);
    out->time = s.clock;
    if (remove & PM_REMOVE) s.quitPending = false;
    return true;
  }
  bool threadOnly = filter == reinterpret_cast<HWND>(LONG_PTR(-1));
  if (!threadOnly && InFilter(WM_PAINT, lo, hi)) {
    for (HWND top : std::vector<HWND>(Desktop()->children)) {
      if (HWND p = FindPaintable(top, filter)) {
        *out = MSG{};
        out->pt = s.cursorPos;
        out->hwnd = p;
        out->message = WM_PAINT;
        out->time = s.clock;
        // Nothing is removed for a paint, even with PM_REMOVE: the message is made again on each
        // call until the window's invalid flag is cleared.
        return true;
      }
    }
  }
  if (InFilter(WM_TIMER, lo, hi)) {
    for (auto& t : s.timers) {
      if (!t.fired || !WindowMatches(t.hwnd, filter)) continue;
      *out = MSG{};
      out->pt = s.cursorPos;
      out->hwnd = t.hwnd;
      out->message = WM_TIMER;
      out->wParam = t.id;
      out->lParam = reinterpret_cast<LPARAM>(t.proc);
      out->time = s.clock;
      // Without PM_REMOVE the flag stays set, and the same expiry is reported again by the next
      // call.
      if (remove & PM_REMOVE) t.fired = false;
      return true;
    }
  }
  return false;
}

// Messages the queue makes (paint, timers, quit) carry the cursor position of
// the moment they are taken; posted ones that of their posting. Either is
// what GetMessagePos reports afterwards.
bool TakeMessage(MSG* out, HWND filter, UINT lo, UINT hi, UINT remove, bool skipCommands = false) {
  if (!TakeQueuedOrMadeMessage(out, filter, lo, hi, remove, skipCommands)) return false;
  S().lastMessagePos = out->pt;
  return true;
}

}  // namespace
}  // namespace win::detail

using namespace win::detail;

// ---------------------------------------------------------------------------
// Sending

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  return CallProc(w, msg, wParam, lParam);
}

namespace {

// An owner-drawn box without the has-strings style keeps the caller's own values as item data.
// SendMessageA must pass those through untouched, because reading them as text would follow a
// pointer that may not be one.
bool CarriesStringsCB(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return false;
  return !(w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (w->style & CBS_HASSTRINGS);
}

bool CarriesStringsLB(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return false;
  return !(w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (w->style & LBS_HASSTRINGS);
}

// An item text of a list or combo box (LB_GETTEXT or CB_GETLBTEXT).
bool WideItemText(HWND hwnd, UINT lenMsg, UINT textMsg, WPARAM index, std::u16string* out) {
  LRESULT n = SendMessageW(hwnd, lenMsg, index, 0);
  if (n < 0) return false;
  // One extra unit leaves room for the terminator that the control writes after the text.
  std::u16string buf(size_t(n) + 1, u'\0');
  LRESULT got = SendMessageW(hwnd, textMsg, index, reinterpret_cast<LPARAM>(buf.data()));
  if (got < 0) return false;
  // Trimmed to the smaller of the announced and the copied length, so the terminator does not
  // become part of the string.
  buf.resize(size_t(std::min<LRESULT>(got, n)));
  *out = buf;
  return true;
}

}  // namespace

// Window procedures work in UTF-16, so this converts string arguments from UTF-8 on the way in and
// results to UTF-8 on the way out, then relies on SendMessageW. Messages not listed pass
// unchanged, so a new one that carries text needs its own case.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT:
    case EM_REPLACESEL: {
      if (!lParam) return SendMessageW(hwnd, msg, wParam, lParam);
      std::u16string t = FromUtf8(reinterpret_cast<const char*>(lParam));
      // The converted text lives only until this call returns. That is enough because sending is
      // synchronous, but a receiver that keeps the text must copy it.
      return SendMessageW(hwnd, msg, wParam, reinterpret_cast<LPARAM>(t.c_str()));
    }
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING:
      if (lParam && CarriesStringsCB(hwnd)) {
        std::u16string t = FromUtf8(reinterpret_cast<const char*>(lParam));
        return SendMessageW(hwnd, msg, wParam, reinterpret_cast<LPARAM>(t.c_str()));
      }
      return SendMessageW(hwnd, msg, wParam, lParam);
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING:
      if (lParam && CarriesStringsLB(hwnd)) {
        std::u16string t = FromUtf8(reinterpret_cast<const char*>(lParam));
        return SendMessageW(hwnd, msg, wParam, reinterpret_cast<LPARAM>(t.c_str()));
      }
      return SendMessageW(hwnd, msg, wParam, lParam);
    case WM_GETTEXT:
      if (!IsWindow(hwnd)) return 0;
      return CopyOut(WideWindowText(hwnd), reinterpret_cast<char*>(lParam), int(wParam));
    case WM_GETTEXTLENGTH:
      if (!IsWindow(hwnd)) return 0;
      // Counted in UTF-8 bytes, not UTF-16 units: "é" is one unit but counts as 2.
      return LRESULT(ToUtf8(WideWindowText(hwnd)).size());
    case CB_GETLBTEXT:
    case LB_GETTEXT: {
      bool cb = msg == CB_GETLBTEXT;
      if (!(cb ? CarriesStringsCB(hwnd) : CarriesStringsLB(hwnd))) return SendMessageW(hwnd, msg, wParam, lParam);
      std::u16string t;
      if (!WideItemText(hwnd, cb ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, msg, wParam, &t)) return -1;
      std::string u = ToUtf8(t);
      // The message carries no buffer size, so the caller must have room for the length the
      // matching length message reports, plus one byte for the terminator.
      if (lParam) std::memcpy(reinterpret_cast<char*>(lParam), u.c_str(), u.size() + 1);
      return LRESULT(u.size());
    }
    case CB_GETLBTEXTLEN:
    case LB_GETTEXTLEN: {
      bool cb = msg == CB_GETLBTEXTLEN;
      if (!(cb ? CarriesStringsCB(hwnd) : CarriesStringsLB(hwnd))) return SendMessageW(hwnd, msg, wParam, lParam);
      std::u16string t;
      // The byte length cannot be worked out from the number of UTF-16 units, so the whole text is
      // fetched and converted.
      if (!WideItemText(hwnd, msg, cb ? CB_GETLBTEXT : LB_GETTEXT, wParam, &t)) return -1;
      return LRESULT(ToUtf8(t).size());
    }
    case EM_GETLINE: {
      if (!lParam) return 0;
      // The first word of the caller's buffer holds its capacity, so it must be read before the
      // text overwrites it.
      int size = *reinterpret_cast<WORD*>(lParam);
      // EM_LINELENGTH expects a character index rather than a line number, so the line is turned
      // into its first character's index first.
      LRESULT start = SendMessageW(hwnd, EM_LINEINDEX, wParam, 0);
      if (start < 0) return 0;
      LRESULT len = SendMessageW(hwnd, EM_LINELENGTH, WPARAM(start), 0);
      std::u16string buf(size_t(len) + 1, u'\0');
      *reinterpret_cast<WORD*>(buf.data()) = WORD(len + 1);
      LRESULT got = SendMessageW(hwnd, EM_GETLINE, wParam, reinterpret_cast<LPARAM>(buf.data()));
      buf.resize(size_t(std::clamp<LRESULT>(got, 0, len)));
      std::string u = ToUtf8(buf);
      // A cut that lands inside a character is moved back to its start. With size 4, "abcé" is 5
      // bytes and byte 4 is a continuation byte, so n drops to 3 and "abc" is copied. No
      // terminator is written.
      int n = std::min<int>(int(u.size()), size);
      while (n > 0 && n < int(u.size()) && (static_cast<unsigned char>(u[n]) & 0xC0) == 0x80) --n;
      std::memcpy(reinterpret_cast<char*>(lParam), u.data(), size_t(n));
      return n;
    }
    default: return SendMessageW(hwnd, msg, wParam, lParam);
  }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, msg, wParam, lParam);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(proc, hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The queue

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A null window is allowed and makes a message for the thread; a non-null handle must name an
  // existing window.
  if (hwnd && !IsWindow(hwnd)) return FALSE;
  MSG m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = S().clock;
  m.pt = S().cursorPos;
  S().queue.push_back(m);
  return TRUE;
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return PostMessageW(hwnd, msg, wParam, lParam); }

// There is one queue, so the thread id is ignored and the message is queued without a window.
BOOL PostThreadMessageA(DWORD, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostMessageW(nullptr, msg, wParam, lParam);
}

// Only a flag and the code are stored, so WM_QUIT is delivered after the posted messages already
// waiting. A second request before then replaces the exit code.
void PostQuitMessage(int exitCode) {
  S().quitPending = true;
  S().quitCode = exitCode;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  if (!msg) return FALSE;
  return TakeMessage(msg, hwnd, filterMin, filterMax, remove) ? TRUE : FALSE;
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  return PeekMessageW(msg, hwnd, filterMin, filterMax, remove);
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  // The first round takes what is waiting or moves the clock to the next timer; the second takes
  // what that made due.
  for (int rounds = 0; rounds < 2; ++rounds) {
    if (TakeMessage(msg, hwnd, filterMin, filterMax, PM_REMOVE)) return msg->message != WM_QUIT;
    // Nothing waiting: time passes until the next timer is due.
    WindowManagerState& s = S();
    DWORD next = 0;
    // Needed because 0 is a valid due time and so cannot mark "no timer found".
    bool any = false;
    for (auto& t : s.timers)
      if (WindowMatches(t.hwnd, hwnd) && (!any || t.due < next)) {
        next = t.due;
        any = true;
      }
    if (!any) break;
    // The wait is simulated: at clock 100, with timers due at 250 and 400, the clock moves on by
    // 150. An overdue timer moves it by 0, where the subtraction would wrap.
    win::AdvanceClock(next > s.clock ? next - s.clock : 0);
  }
  // Also reached when a timer fired but the message range excludes it. Answering as for a quit
  // ends the caller's loop, which would otherwise wait for something that cannot come.
  LogLine("GetMessage: nothing to wait for; the message loop ends");
  *msg = MSG{};
  msg->message = WM_QUIT;
  return FALSE;
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  return GetMessageW(msg, hwnd, filterMin, filterMax);
}

namespace win::detail {
char16_t CharOfKey(UINT vk) {
  if (vk == VK_RETURN) return u'\r';
  if (vk == VK_TAB) return u'\t';
  if (vk == VK_BACK) return u'\b';
  if (vk == VK_ESCAPE) return 0x1B;
  if (vk == VK_SPACE) return u' ';
  if (vk >= '0' && vk <= '9') return char16_t(vk);
  if (vk >= 'A' && vk <= 'Z') {
    // A negative key state means the key is down. Control turns letters into control codes, so
    // Ctrl+C gives 3, and it is tested before Shift, which then makes no difference.
    if (GetKeyState(VK_CONTROL) < 0) return char16_t(vk - 'A' + 1);
    return char16_t(GetKeyState(VK_SHIFT) < 0 ? vk : vk - 'A' + 'a');
  }
  return 0;
}
}  // namespace win::detail

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  char16_t ch = CharOfKey(UINT(msg->wParam));
  if (!ch) return FALSE;
  // The character joins the end of the queue, behind messages already posted, and is not delivered
  // by this call.
  PostMessageW(msg->hwnd, WM_CHAR, ch, msg->lParam);
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  // A timer with a callback goes straight to it. This must come before the window check, since
  // such a timer may have no window.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  Window* w = Find(msg->hwnd);
  if (!w) return 0;
  LRESULT r = CallProc(w, msg->message, msg->wParam, msg->lParam);
  // The window is looked up again because its procedure may have destroyed it during the call.
  if (msg->message == WM_PAINT) {
    // A window procedure that did not validate would be asked forever.
    if ((w = Find(msg->hwnd)) != nullptr) w->invalid = false;
  }
  return r;
}

LRESULT DispatchMessageA(const MSG* msg) { return DispatchMessageW(msg); }

DWORD GetQueueStatus(UINT flags) {
  WindowManagerState& s = S();
  DWORD status = 0;
  for (auto& m : s.queue) {
    // Mouse moves lie within the mouse range, so they must be tested before it or they would count
    // as buttons.
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) status |= QS_KEY;
    else if (m.message == WM_MOUSEMOVE) status |= QS_MOUSEMOVE;
    else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) status |= QS_MOUSEBUTTON;
    else status |= QS_POSTMESSAGE;
  }
  for (auto& t : s.timers)
    if (t.fired) status |= QS_TIMER;
  for (HWND top : Desktop()->children)
    if (FindPaintable(top, nullptr)) status |= QS_PAINT;
  status &= flags;
  // Both halves carry the same bits, as no record is kept of which messages are new since the last
  // call.
  return (status << 16) | status;
}

// Returns at once; simulated time passes in GetMessageW instead.
BOOL WaitMessage() { return TRUE; }
LONG GetMessageTime() { return S().lastMessageTime; }
DWORD GetMessagePos() {
  POINT p = S().lastMessagePos;
  // Packs x into the low word and y into the high word. Going through 16 bits keeps a negative x
  // out of the y half: (-1, 2) gives 0x0002FFFF.
  return DWORD(WORD(SHORT(p.x))) | (DWORD(WORD(SHORT(p.y))) << 16);
}

DWORD GetCurrentThreadId() { return 1; }

namespace win {

// Counts posted messages only; a pending quit, paint or timer is not in the queue.
size_t PendingMessageCount() { return S().queue.size(); }

int PumpMessages(HWND window, int limit, bool deferCommands) {
  int dispatched = 0;
  bool quit = false;
  int quitCode = 0;
  MSG msg;
  while (dispatched < limit) {
    // One pass over the queue keeps the posting order: a quit request or a
    // timer never overtakes a message posted before it.
    if (!TakeMessage(&msg, window, 0, 0, PM_REMOVE, deferCommands)) break;
    if (msg.message == WM_QUIT) {
      quit = true;
      quitCode = int(msg.wParam);
      break;
    }
    if (msg.hwnd && !IsWindow(msg.hwnd)) continue;  // dropped, not dispatched
    // Dispatching does nothing for a message without a window unless it is a timer with a
    // callback, so others are dropped and not counted towards the limit.
    if (!msg.hwnd && msg.message != WM_TIMER) continue;
    ++dispatched;
    // A message the hook consumes still counts as dispatched, but is neither translated nor
    // delivered.
    if (PreTranslate(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // Taking the quit cleared it, so it is requested again for the outer message loop. Doing so
  // inside the loop would only hand it back to this one.
  if (quit) PostQuitMessage(quitCode);
  return dispatched;
}

void UpdateAllWindows() {
  MSG msg;
  // The bound ends the loop when a paint handler keeps invalidating its window. The filter leaves
  // other posted messages in the queue.
  int guard = 0;
  while (guard++ < 10000 && PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageW(&msg);
}

void SetPreTranslateHook(PreTranslateHook hook) { S().preTranslate = hook; }

bool PreTranslate(MSG* msg) { return S().preTranslate && msg && S().preTranslate(msg); }

}  // namespace win
