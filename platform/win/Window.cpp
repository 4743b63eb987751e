// The headless window manager: window objects behind handles, classes,
// sending and posting messages, the message queue with its synthesized
// paint and timer messages, focus, capture, geometry, painting and scroll
// bars.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <unordered_map>

#include "mfc/CString.h"
#include "win/Unicode.h"
#include "win/WindowImpl.h"

namespace win::detail {
namespace {

struct TimerRec {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  DWORD due = 0;
  bool fired = false;
};

struct State {
  std::unordered_map<uintptr_t, std::unique_ptr<Window>> windows;
  std::map<std::u16string, std::unique_ptr<WindowClass>> classes;  // key: lower-case name
  std::map<std::u16string, UINT> registeredMessages;
  uintptr_t nextHandle = 0x10010;
  std::unique_ptr<Window> desktop;
  std::deque<MSG> queue;
  bool quitPending = false;
  int quitCode = 0;
  std::vector<TimerRec> timers;
  UINT_PTR nextTimerId = 0x7FF0;
  DWORD clock = 0;
  LONG lastMessageTime = 0;
  POINT lastMessagePos{960, 540};
  struct Caret {
    HWND owner = nullptr;
    int width = 0, height = 0;
    POINT pos{0, 0};
    int hideLevel = 1;  // a new caret is hidden until ShowCaret
  } caret;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  HCURSOR cursor = nullptr;
  POINT cursorPos{960, 540};
  int cursorShow = 0;
  std::map<int, bool> keysDown;
  WindowDCFactory dcFactory = nullptr;
  PreTranslateHook preTranslate = nullptr;
};

State& S() {
  static State s;
  return s;
}

HWND MakeHandle() {
  HWND h = reinterpret_cast<HWND>(S().nextHandle);
  S().nextHandle += 4;
  return h;
}

Window* Desktop() {
  State& s = S();
  if (!s.desktop) {
    s.desktop = std::make_unique<Window>();
    s.desktop->handle = reinterpret_cast<HWND>(uintptr_t(0x10004));
    s.desktop->style = WS_VISIBLE;
    s.desktop->rect = RECT{0, 0, 1920, 1080};
  }
  return s.desktop.get();
}

std::vector<HWND>& SiblingsOf(Window* w) {
  if (w->parent) {
    if (Window* p = Find(w->parent)) return p->children;
  }
  return Desktop()->children;
}

void RemoveFrom(std::vector<HWND>& list, HWND h) {
  list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

LRESULT CallProc(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC proc = w->proc;
  HWND h = w->handle;
  return proc ? proc(h, msg, wp, lp) : DefWindowProcW(h, msg, wp, lp);
}

RECT ScreenRect(Window* w) {
  RECT r = w->rect;
  HWND p = w->parent;
  while (p) {
    Window* pw = Find(p);
    if (!pw) break;
    RECT c = ClientInWindow(*pw);
    r.left += pw->rect.left + c.left;
    r.right += pw->rect.left + c.left;
    r.top += pw->rect.top + c.top;
    r.bottom += pw->rect.top + c.top;
    p = pw->parent;
  }
  return r;
}

void SendSizeAndMove(HWND h) {
  Window* w = Find(h);
  if (!w) return;
  RECT c = ClientInWindow(*w);
  SendMessageW(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(c), Height(c)));
  if ((w = Find(h)) == nullptr) return;
  SendMessageW(h, WM_MOVE, 0, MAKELPARAM(w->rect.left + c.left, w->rect.top + c.top));
}

bool InFilter(UINT msg, UINT lo, UINT hi) {
  if (lo == 0 && hi == 0) return true;
  return msg >= lo && msg <= hi;
}

bool WindowMatches(HWND msgWindow, HWND filter) {
  if (filter == nullptr) return true;
  if (filter == reinterpret_cast<HWND>(LONG_PTR(-1))) return msgWindow == nullptr;
  return msgWindow == filter;
}

void DestroyTree(HWND h) {
  Window* w = Find(h);
  if (!w) return;
  SendMessageW(h, WM_DESTROY, 0, 0);
  if ((w = Find(h)) == nullptr) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    if (Window* cw = Find(c)) cw->destroying = true;
    DestroyTree(c);
  }
  SendMessageW(h, WM_NCDESTROY, 0, 0);
  State& s = S();
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(),
                                [h](const TimerRec& t) { return t.hwnd == h; }),
                 s.timers.end());
  if (s.caret.owner == h) s.caret = State::Caret{};
  if ((w = Find(h)) == nullptr) return;
  RemoveFrom(SiblingsOf(w), h);
  s.windows.erase(reinterpret_cast<uintptr_t>(h));
}

bool IsSelfOrDescendant(HWND h, HWND ancestor) {
  while (h) {
    if (h == ancestor) return true;
    Window* w = Find(h);
    if (!w) return false;
    h = w->parent;
  }
  return false;
}

TimerRec* FindTimer(HWND h, UINT_PTR id) {
  for (auto& t : S().timers)
    if (t.hwnd == h && t.id == id) return &t;
  return nullptr;
}

// Finds a window with a pending paint among `h` and its descendants.
HWND FindPaintable(HWND h, HWND filter) {
  Window* w = Find(h);
  if (!w || !(w->style & WS_VISIBLE)) return nullptr;
  if (w->invalid && WindowMatches(h, filter)) return h;
  for (HWND c : std::vector<HWND>(w->children))
    if (HWND r = FindPaintable(c, filter)) return r;
  return nullptr;
}

// With `skipCommands`, WM_COMMAND and WM_SYSCOMMAND are passed over and
// stay queued; everything else still comes in posting order.
bool TakeQueuedOrMadeMessage(MSG* out, HWND filter, UINT lo, UINT hi, UINT remove, bool skipCommands) {
  State& s = S();
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if (!WindowMatches(it->hwnd, filter) || !InFilter(it->message, lo, hi)) continue;
    if (skipCommands && (it->message == WM_COMMAND || it->message == WM_SYSCOMMAND)) continue;
    *out = *it;
    if (remove & PM_REMOVE) s.queue.erase(it);
    s.lastMessageTime = LONG(out->time);
    return true;
  }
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

Window* Find(HWND hwnd) {
  if (!hwnd) return nullptr;
  State& s = S();
  if (s.desktop && hwnd == s.desktop->handle) return s.desktop.get();
  auto it = s.windows.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == s.windows.end() ? nullptr : it->second.get();
}

const WindowClass* FindClass(const std::u16string& name) {
  EnsureBuiltinClasses();
  auto it = S().classes.find(Lower(name));
  return it == S().classes.end() ? nullptr : it->second.get();
}

void RegisterBuiltinClass(const char16_t* name, WNDPROC proc, UINT style, LPCSTR cursor,
                          int background) {
  auto cls = std::make_unique<WindowClass>();
  cls->name = name;
  cls->proc = proc;
  cls->style = style | CS_GLOBALCLASS;
  cls->cursor = LoadCursorA(nullptr, cursor ? cursor : IDC_ARROW);
  cls->background = background >= 0 ? reinterpret_cast<HBRUSH>(intptr_t(background + 1)) : nullptr;
  cls->builtin = true;
  S().classes[Lower(cls->name)] = std::move(cls);
}

RECT ClientInWindow(const Window& w) {
  RECT r{0, 0, Width(w.rect), Height(w.rect)};
  int frame = 0;
  if ((w.style & WS_CAPTION) == WS_CAPTION || (w.style & WS_DLGFRAME) ||
      (w.exStyle & WS_EX_DLGMODALFRAME))
    frame = 3;
  else if (w.style & WS_THICKFRAME)
    frame = 4;
  else if (w.style & WS_BORDER)
    frame = 1;
  if (w.exStyle & WS_EX_CLIENTEDGE) frame += 2;
  if (w.exStyle & WS_EX_STATICEDGE) frame += 1;
  r.left += frame;
  r.top += frame;
  r.right -= frame;
  r.bottom -= frame;
  if ((w.style & WS_CAPTION) == WS_CAPTION) r.top += 20;
  if (w.style & WS_VSCROLL) r.right -= 17;
  if (w.style & WS_HSCROLL) r.bottom -= 17;
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

HWND ParentOf(HWND control) {
  Window* w = Find(control);
  if (!w) return nullptr;
  return w->parent ? w->parent : w->owner;
}

LRESULT NotifyCommand(HWND control, UINT code) {
  Window* w = Find(control);
  if (!w) return 0;
  HWND parent = ParentOf(control);
  if (!parent) return 0;
  return SendMessageW(parent, WM_COMMAND, MAKEWPARAM(WORD(w->id), WORD(code)),
                      reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParent(HWND control, NMHDR* header, UINT code) {
  Window* w = Find(control);
  if (!w) return 0;
  header->hwndFrom = control;
  header->idFrom = w->id;
  header->code = code;
  HWND parent = ParentOf(control);
  if (!parent) return 0;
  return SendMessageW(parent, WM_NOTIFY, w->id, reinterpret_cast<LPARAM>(header));
}

std::u16string Lower(const std::u16string& text) {
  std::u16string r = text;
  for (auto& c : r)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  // Letters outside ASCII go through the string class's case rules.
  bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
  if (!ascii) {
    CStringW s(r.c_str());
    s.MakeLower();
    r = s.GetString();
  }
  return r;
}

bool EqualsNoCase(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && Lower(a) == Lower(b);
}

bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

int CopyOut(const std::u16string& text, char16_t* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int n = std::min<int>(int(text.size()), size - 1);
  if (n > 0 && n < int(text.size()) && win::unicode::IsHighSurrogate(text[n - 1])) --n;
  std::copy(text.begin(), text.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}

int CopyOut(const std::u16string& text, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::string u = ToUtf8(text);
  int n = std::min<int>(int(u.size()), size - 1);
  while (n > 0 && n < int(u.size()) && (static_cast<unsigned char>(u[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, u.data(), size_t(n));
  buffer[n] = 0;
  return n;
}

template <>
std::u16string TextIn<char16_t>(const char16_t* text) {
  return text ? std::u16string(text) : std::u16string();
}
template <>
std::u16string TextIn<char>(const char* text) {
  return text ? FromUtf8(text) : std::u16string();
}

}  // namespace win::detail

using namespace win::detail;

// ---------------------------------------------------------------------------
// Classes

namespace {

ATOM AddClass(const std::u16string& name, UINT style, WNDPROC proc, HCURSOR cursor,
              HBRUSH background, HICON icon, int wndExtra) {
  if (name.empty() || !proc) return 0;
  EnsureBuiltinClasses();
  auto key = Lower(name);
  auto& classes = S().classes;
  auto it = classes.find(key);
  if (it != classes.end() && !it->second->builtin) return 0;  // already registered
  auto cls = std::make_unique<WindowClass>();
  cls->name = name;
  cls->style = style;
  cls->proc = proc;
  cls->cursor = cursor;
  cls->background = background;
  cls->icon = icon;
  cls->wndExtra = wndExtra;
  classes[key] = std::move(cls);
  static ATOM next = 0xC100;
  return next++;
}

template <typename WC>
void FillClassInfo(const WindowClass& c, WC* wc) {
  wc->style = c.style;
  wc->lpfnWndProc = c.proc;
  wc->hCursor = c.cursor;
  wc->hbrBackground = c.background;
  wc->hIcon = c.icon;
  wc->cbWndExtra = c.wndExtra;
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName) return 0;
  return AddClass(FromUtf8(wc->lpszClassName), wc->style, wc->lpfnWndProc, wc->hCursor,
                  wc->hbrBackground, wc->hIcon, wc->cbWndExtra);
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName) return 0;
  return AddClass(wc->lpszClassName, wc->style, wc->lpfnWndProc, wc->hCursor, wc->hbrBackground,
                  wc->hIcon, wc->cbWndExtra);
}

BOOL UnregisterClassA(LPCSTR name, HINSTANCE) {
  if (!name) return FALSE;
  auto key = Lower(FromUtf8(name));
  auto& classes = S().classes;
  auto it = classes.find(key);
  if (it == classes.end() || it->second->builtin) return FALSE;
  for (auto& [h, w] : S().windows)
    if (w->cls == it->second.get()) return FALSE;  // still in use
  classes.erase(it);
  return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR name, WNDCLASSA* wc) {
  if (!name || !wc) return FALSE;
  const WindowClass* c = FindClass(FromUtf8(name));
  if (!c) return FALSE;
  FillClassInfo(*c, wc);
  wc->lpszClassName = name;
  return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR name, WNDCLASSW* wc) {
  if (!name || !wc) return FALSE;
  const WindowClass* c = FindClass(name);
  if (!c) return FALSE;
  FillClassInfo(*c, wc);
  wc->lpszClassName = name;
  return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
  Window* w = Find(hwnd);
  if (!w || !w->cls) return 0;
  return CopyOut(w->cls->name, buffer, size);
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int size) {
  Window* w = Find(hwnd);
  if (!w || !w->cls) return 0;
  return CopyOut(w->cls->name, buffer, size);
}

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w || !w->cls) return 0;
  if (index == GCLP_HCURSOR) return reinterpret_cast<ULONG_PTR>(w->cls->cursor);
  if (index == GCLP_HBRBACKGROUND) return reinterpret_cast<ULONG_PTR>(w->cls->background);
  return 0;
}

ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  Window* w = Find(hwnd);
  if (!w || !w->cls) return 0;
  auto* cls = const_cast<WindowClass*>(w->cls);
  ULONG_PTR old = GetClassLongPtrA(hwnd, index);
  if (index == GCLP_HCURSOR) cls->cursor = reinterpret_cast<HCURSOR>(value);
  if (index == GCLP_HBRBACKGROUND) cls->background = reinterpret_cast<HBRUSH>(value);
  return old;
}

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) return 0;
  auto key = Lower(name);
  auto& map = S().registeredMessages;
  auto it = map.find(key);
  if (it != map.end()) return it->second;
  UINT id = UINT(0xC000 + map.size());
  map[key] = id;
  return id;
}

UINT RegisterWindowMessageA(LPCSTR name) {
  if (!name) return 0;
  return RegisterWindowMessageW(FromUtf8(name).c_str());
}

// ---------------------------------------------------------------------------
// Creation hook: the class library attaches its window object to a window
// before the window's first message (see mfc/Wnd.cpp).

namespace win::detail {
using CreateHook = void (*)(HWND, void*);
struct PendingHook {
  CreateHook hook = nullptr;
  void* data = nullptr;
};
PendingHook& Hook() {
  static PendingHook h;
  return h;
}
void SetCreateHook(CreateHook hook, void* data) {
  Hook().hook = hook;
  Hook().data = data;
}
bool PaintsAreSeen() { return S().dcFactory != nullptr; }
}  // namespace win::detail

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  if (!className) return nullptr;
  const WindowClass* cls = FindClass(className);
  if (!cls) {
    LogLine("CreateWindowEx: no window class named \"" + ToUtf8(className) + "\"");
    return nullptr;
  }
  Window* parentWindow = nullptr;
  if (parent == HWND_MESSAGE) parent = nullptr;
  if (parent) {
    parentWindow = Find(parent);
    if (!parentWindow) return nullptr;
  }
  if ((style & WS_CHILD) && !parentWindow) return nullptr;
  if (x == CW_USEDEFAULT) x = y = 100;
  if (width == CW_USEDEFAULT) {
    width = 640;
    height = 480;
  }
  auto w = std::make_unique<Window>();
  HWND h = MakeHandle();
  w->handle = h;
  w->cls = cls;
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->instance = instance;
  if (style & WS_CHILD) {
    w->parent = parent;
    w->id = reinterpret_cast<UINT_PTR>(menu);
  } else if (parent) {
    w->owner = GetAncestor(parent, GA_ROOT);
  }
  w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  w->text = windowName ? std::u16string(windowName) : std::u16string();
  w->proc = cls->proc;
  w->font = nullptr;
  w->scroll[0].nMax = w->scroll[1].nMax = 100;
  Window* raw = w.get();
  S().windows[reinterpret_cast<uintptr_t>(h)] = std::move(w);
  SiblingsOf(raw).push_back(h);
  raw->invalid = true;
  raw->erase = true;
  raw->invalidRect = ClientInWindow(*raw);

  PendingHook hook = Hook();
  Hook() = PendingHook{};
  if (hook.hook) hook.hook(h, hook.data);

  CREATESTRUCTW cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = LONG(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  if (!SendMessageW(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(h);
    return nullptr;
  }
  if (SendMessageW(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!IsWindow(h)) return nullptr;
  SendSizeAndMove(h);
  if ((style & WS_VISIBLE) && IsWindow(h)) ShowWindow(h, SW_SHOW);
  return IsWindow(h) ? h : nullptr;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  if (!className) return nullptr;
  std::u16string cls = FromUtf8(className);
  std::u16string name = TextIn(windowName);
  return CreateWindowExW(exStyle, cls.c_str(), windowName ? name.c_str() : nullptr, style, x, y,
                         width, height, parent, menu, instance, param);
}

BOOL DestroyWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || w == Desktop() || w->destroying) return FALSE;
  w->destroying = true;
  State& s = S();
  // Owned pop-ups go first, as on the platform.
  for (HWND top : std::vector<HWND>(Desktop()->children)) {
    Window* tw = Find(top);
    if (tw && tw->owner == hwnd) DestroyWindow(top);
  }
  if ((w = Find(hwnd)) == nullptr) return FALSE;
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  w->style &= ~WS_VISIBLE;
  if (wasVisible && w->parent) InvalidateRect(w->parent, nullptr, TRUE);
  if (s.focus && IsSelfOrDescendant(s.focus, hwnd)) {
    HWND old = s.focus;
    s.focus = nullptr;
    SendMessageW(old, WM_KILLFOCUS, 0, 0);
  }
  if (s.capture && IsSelfOrDescendant(s.capture, hwnd)) ReleaseCapture();
  if (s.active == hwnd) s.active = nullptr;
  DestroyTree(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

// ---------------------------------------------------------------------------
// Sending

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  return CallProc(w, msg, wParam, lParam);
}

namespace {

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

std::u16string WideWindowText(HWND hwnd) {
  int n = int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
  std::u16string buf(size_t(std::max(n, 0)) + 1, u'\0');
  int got = int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(buf.size()), reinterpret_cast<LPARAM>(buf.data())));
  buf.resize(size_t(std::clamp(got, 0, n)));
  return buf;
}

// An item text of a list or combo box (LB_GETTEXT or CB_GETLBTEXT).
bool WideItemText(HWND hwnd, UINT lenMsg, UINT textMsg, WPARAM index, std::u16string* out) {
  LRESULT n = SendMessageW(hwnd, lenMsg, index, 0);
  if (n < 0) return false;
  std::u16string buf(size_t(n) + 1, u'\0');
  LRESULT got = SendMessageW(hwnd, textMsg, index, reinterpret_cast<LPARAM>(buf.data()));
  if (got < 0) return false;
  buf.resize(size_t(std::min<LRESULT>(got, n)));
  *out = buf;
  return true;
}

}  // namespace

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT:
    case EM_REPLACESEL: {
      if (!lParam) return SendMessageW(hwnd, msg, wParam, lParam);
      std::u16string t = FromUtf8(reinterpret_cast<const char*>(lParam));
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
      return LRESULT(ToUtf8(WideWindowText(hwnd)).size());
    case CB_GETLBTEXT:
    case LB_GETTEXT: {
      bool cb = msg == CB_GETLBTEXT;
      if (!(cb ? CarriesStringsCB(hwnd) : CarriesStringsLB(hwnd)))
        return SendMessageW(hwnd, msg, wParam, lParam);
      std::u16string t;
      if (!WideItemText(hwnd, cb ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, msg, wParam, &t)) return -1;
      std::string u = ToUtf8(t);
      if (lParam) std::memcpy(reinterpret_cast<char*>(lParam), u.c_str(), u.size() + 1);
      return LRESULT(u.size());
    }
    case CB_GETLBTEXTLEN:
    case LB_GETTEXTLEN: {
      bool cb = msg == CB_GETLBTEXTLEN;
      if (!(cb ? CarriesStringsCB(hwnd) : CarriesStringsLB(hwnd)))
        return SendMessageW(hwnd, msg, wParam, lParam);
      std::u16string t;
      if (!WideItemText(hwnd, msg, cb ? CB_GETLBTEXT : LB_GETTEXT, wParam, &t)) return -1;
      return LRESULT(ToUtf8(t).size());
    }
    case EM_GETLINE: {
      if (!lParam) return 0;
      int size = *reinterpret_cast<WORD*>(lParam);
      LRESULT start = SendMessageW(hwnd, EM_LINEINDEX, wParam, 0);
      if (start < 0) return 0;
      LRESULT len = SendMessageW(hwnd, EM_LINELENGTH, WPARAM(start), 0);
      std::u16string buf(size_t(len) + 1, u'\0');
      *reinterpret_cast<WORD*>(buf.data()) = WORD(len + 1);
      LRESULT got = SendMessageW(hwnd, EM_GETLINE, wParam, reinterpret_cast<LPARAM>(buf.data()));
      buf.resize(size_t(std::clamp<LRESULT>(got, 0, len)));
      std::string u = ToUtf8(buf);
      int n = std::min<int>(int(u.size()), size);
      while (n > 0 && n < int(u.size()) && (static_cast<unsigned char>(u[n]) & 0xC0) == 0x80) --n;
      std::memcpy(reinterpret_cast<char*>(lParam), u.data(), size_t(n));
      return n;
    }
    default:
      return SendMessageW(hwnd, msg, wParam, lParam);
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

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostMessageW(hwnd, msg, wParam, lParam);
}

BOOL PostThreadMessageA(DWORD, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostMessageW(nullptr, msg, wParam, lParam);
}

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
  for (int rounds = 0; rounds < 2; ++rounds) {
    if (TakeMessage(msg, hwnd, filterMin, filterMax, PM_REMOVE)) return msg->message != WM_QUIT;
    // Nothing waiting: time passes until the next timer is due.
    State& s = S();
    DWORD next = 0;
    bool any = false;
    for (auto& t : s.timers)
      if (WindowMatches(t.hwnd, hwnd) && (!any || t.due < next)) {
        next = t.due;
        any = true;
      }
    if (!any) break;
    win::AdvanceClock(next > s.clock ? next - s.clock : 0);
  }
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
  PostMessageW(msg->hwnd, WM_CHAR, ch, msg->lParam);
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  Window* w = Find(msg->hwnd);
  if (!w) return 0;
  LRESULT r = CallProc(w, msg->message, msg->wParam, msg->lParam);
  if (msg->message == WM_PAINT) {
    // A window procedure that did not validate would be asked forever.
    if ((w = Find(msg->hwnd)) != nullptr) w->invalid = false;
  }
  return r;
}

LRESULT DispatchMessageA(const MSG* msg) { return DispatchMessageW(msg); }

DWORD GetQueueStatus(UINT flags) {
  State& s = S();
  DWORD status = 0;
  for (auto& m : s.queue) {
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
  return (status << 16) | status;
}

BOOL WaitMessage() { return TRUE; }
LONG GetMessageTime() { return S().lastMessageTime; }
DWORD GetMessagePos() {
  POINT p = S().lastMessagePos;
  return DWORD(WORD(SHORT(p.x))) | (DWORD(WORD(SHORT(p.y))) << 16);
}

// ---------------------------------------------------------------------------
// The caret: one per thread, owned by a window. It is a position and a size
// that the owner moves; nothing draws it.

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  if (!hwnd || !IsWindow(hwnd)) return FALSE;
  State::Caret& c = S().caret;
  c = State::Caret{};
  c.owner = hwnd;
  c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  return TRUE;
}

BOOL DestroyCaret() {
  State::Caret& c = S().caret;
  if (!c.owner) return FALSE;
  c = State::Caret{};
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  State::Caret& c = S().caret;
  if (!c.owner) return FALSE;
  c.pos = POINT{x, y};
  return TRUE;
}

BOOL GetCaretPos(POINT* point) {
  if (!point) return FALSE;
  *point = S().caret.pos;
  return TRUE;
}

// Show and hide count: a caret hidden twice needs two shows. Null means the
// caret of whichever window owns it.
BOOL ShowCaret(HWND hwnd) {
  State::Caret& c = S().caret;
  if (!c.owner || (hwnd && hwnd != c.owner) || c.hideLevel == 0) return FALSE;
  --c.hideLevel;
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  State::Caret& c = S().caret;
  if (!c.owner || (hwnd && hwnd != c.owner)) return FALSE;
  ++c.hideLevel;
  return TRUE;
}

namespace win {
CaretState GetCaretState() {
  const State::Caret& c = S().caret;
  return CaretState{c.owner, c.width, c.height, c.pos, c.owner && c.hideLevel == 0};
}
}  // namespace win
DWORD GetCurrentThreadId() { return 1; }

// ---------------------------------------------------------------------------
// Default processing

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_SETTEXT:
      w->text = lParam ? std::u16string(reinterpret_cast<const char16_t*>(lParam)) : std::u16string();
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case WM_GETTEXT:
      return CopyOut(w->text, reinterpret_cast<char16_t*>(lParam), int(wParam));
    case WM_GETTEXTLENGTH:
      return LRESULT(w->text.size());
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(w->font);
    case WM_SETREDRAW:
      w->redraw = wParam != 0;
      if (w->redraw) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = w->cls ? w->cls->background : nullptr;
      if (!brush || !wParam) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageW(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_SETCURSOR: {
      // The parent has the first say, as on the platform.
      HWND parent = w->parent;
      if (parent && (w->style & WS_CHILD) && SendMessageW(parent, WM_SETCURSOR, wParam, lParam))
        return TRUE;
      if ((w = Find(hwnd)) == nullptr) return FALSE;
      if (LOWORD(lParam) == HTCLIENT && w->cls && w->cls->cursor) {
        SetCursor(w->cls->cursor);
        return TRUE;
      }
      return FALSE;
    }
    case WM_NCHITTEST: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT wr = ScreenRect(w);
      if (p.x < wr.left || p.x >= wr.right || p.y < wr.top || p.y >= wr.bottom) return HTNOWHERE;
      RECT c = ClientInWindow(*w);
      int x = p.x - wr.left, y = p.y - wr.top;
      if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) return HTCLIENT;
      if ((w->style & WS_VSCROLL) && x >= c.right) return HTVSCROLL;
      if ((w->style & WS_HSCROLL) && y >= c.bottom) return HTHSCROLL;
      if ((w->style & WS_CAPTION) == WS_CAPTION && y < c.top) return HTCAPTION;
      return HTBORDER;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
      if (w->parent && (w->style & WS_CHILD)) return SendMessageW(w->parent, msg, wParam, lParam);
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
      if (dc) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
      }
      return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    case WM_GETMINMAXINFO:
    case WM_GETDLGCODE:
    case WM_NOTIFY:
    case WM_COMMAND:
    default:
      return 0;
  }
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Window data and relations

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE: return LONG_PTR(w->style);
    case GWL_EXSTYLE: return LONG_PTR(w->exStyle);
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_ID: return LONG_PTR(w->id);
    case GWLP_USERDATA: return w->userData;
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    default: {
      auto it = w->extra.find(index);
      return it == w->extra.end() ? 0 : it->second;
    }
  }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  LONG_PTR old = GetWindowLongPtrW(hwnd, index);
  switch (index) {
    case GWL_STYLE: {
      STYLESTRUCT ss{w->style, DWORD(value)};
      bool visible = (w->style & WS_VISIBLE) != 0;
      w->style = DWORD(value);
      if (!visible) w->style &= ~WS_VISIBLE;
      else w->style |= WS_VISIBLE;
      SendMessageW(hwnd, WM_STYLECHANGED, WPARAM(GWL_STYLE), reinterpret_cast<LPARAM>(&ss));
      break;
    }
    case GWL_EXSTYLE: w->exStyle = DWORD(value); break;
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_ID: w->id = UINT_PTR(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_HWNDPARENT: w->owner = reinterpret_cast<HWND>(value); break;
    default: w->extra[index] = value; break;
  }
  return old;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) { return GetWindowLongPtrW(hwnd, index); }
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  return SetWindowLongPtrW(hwnd, index, value);
}

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  Window* w = Find(hwnd);
  if (!w || !name) return FALSE;
  w->props[name] = data;
  return TRUE;
}

HANDLE GetPropA(HWND hwnd, LPCSTR name) {
  Window* w = Find(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(name);
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
  Window* w = Find(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(name);
  if (it == w->props.end()) return nullptr;
  HANDLE h = it->second;
  w->props.erase(it);
  return h;
}

HWND GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent;
  return w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
  Window* w = Find(child);
  if (!w) return nullptr;
  if (newParent && !IsWindow(newParent)) return nullptr;
  HWND old = w->parent;
  RemoveFrom(SiblingsOf(w), child);
  w->parent = newParent;
  if (newParent) w->style |= WS_CHILD;
  SiblingsOf(w).push_back(child);
  return old ? old : GetDesktopWindow();
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  const std::vector<HWND>& sib = SiblingsOf(w);
  auto it = std::find(sib.begin(), sib.end(), hwnd);
  if (it == sib.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return sib.front();
    case GW_HWNDLAST: return sib.back();
    case GW_HWNDNEXT: return (it + 1) == sib.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == sib.begin() ? nullptr : *(it - 1);
  }
  return nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent ? w->parent : GetDesktopWindow();
    case GA_ROOT: {
      while (w->parent) w = Find(w->parent);
      return w->handle;
    }
    case GA_ROOTOWNER: {
      HWND h = GetAncestor(hwnd, GA_ROOT);
      while (Window* r = Find(h)) {
        if (!r->owner) break;
        h = GetAncestor(r->owner, GA_ROOT);
      }
      return h;
    }
  }
  return nullptr;
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd) return Desktop()->children.empty() ? nullptr : Desktop()->children.front();
  return GetWindow(hwnd, GW_CHILD);
}

HWND GetDesktopWindow() { return Desktop()->handle; }

BOOL IsChild(HWND parent, HWND hwnd) {
  Window* w = Find(hwnd);
  while (w && w->parent) {
    if (w->parent == parent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  if (!proc) return FALSE;
  for (HWND c : win::ChildWindows(parent))
    if (IsWindow(c) && !proc(c, param)) return FALSE;
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
  if (!proc) return FALSE;
  for (HWND h : std::vector<HWND>(Desktop()->children))
    if (IsWindow(h) && !proc(h, param)) return FALSE;
  return TRUE;
}

HWND FindWindowExW(HWND parent, HWND after, LPCWSTR className, LPCWSTR windowName) {
  const std::vector<HWND>* list = &Desktop()->children;
  if (parent) {
    Window* p = Find(parent);
    if (!p) return nullptr;
    list = &p->children;
  }
  bool started = after == nullptr;
  for (HWND h : *list) {
    if (!started) {
      started = h == after;
      continue;
    }
    Window* w = Find(h);
    if (!w) continue;
    if (className && !(w->cls && EqualsNoCase(w->cls->name, className))) continue;
    if (windowName && w->text != windowName) continue;
    return h;
  }
  return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  return FindWindowExW(nullptr, nullptr, className, windowName);
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  std::u16string c = TextIn(className), n = TextIn(windowName);
  return FindWindowW(className ? c.c_str() : nullptr, windowName ? n.c_str() : nullptr);
}

HWND FindWindowExA(HWND parent, HWND after, LPCSTR className, LPCSTR windowName) {
  std::u16string c = TextIn(className), n = TextIn(windowName);
  return FindWindowExW(parent, after, className ? c.c_str() : nullptr,
                       windowName ? n.c_str() : nullptr);
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
  Window* p = Find(parent);
  if (!p) return nullptr;
  for (HWND c : p->children) {
    Window* w = Find(c);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    if (point.x >= w->rect.left && point.x < w->rect.right && point.y >= w->rect.top &&
        point.y < w->rect.bottom)
      return c;
  }
  RECT r;
  GetClientRect(parent, &r);
  if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return parent;
  return nullptr;
}

HWND WindowFromPoint(POINT point) {
  const auto& tops = Desktop()->children;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    Window* w = Find(*it);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    RECT r = w->rect;
    if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom) continue;
    HWND h = *it;
    for (;;) {
      POINT p = point;
      ScreenToClient(h, &p);
      HWND c = ChildWindowFromPoint(h, p);
      if (!c || c == h) return h;
      h = c;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Text

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) return FALSE;
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) != 0;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  std::u16string t = TextIn(text);
  return SetWindowTextW(hwnd, t.c_str());
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  if (!IsWindow(hwnd) || !buffer || size <= 0) return 0;
  return int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  if (!IsWindow(hwnd) || !buffer || size <= 0) return 0;
  return int(SendMessageA(hwnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) { return int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }
int GetWindowTextLengthA(HWND hwnd) { return int(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

// ---------------------------------------------------------------------------
// State

BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  bool was = (w->style & WS_VISIBLE) != 0;
  bool show = cmd != SW_HIDE;
  if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE)
    w->style |= WS_MINIMIZE;
  else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL)
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  else if (cmd == SW_SHOWMAXIMIZED)
    w->style |= WS_MAXIMIZE;
  if (was == show) return was;
  SendMessageW(hwnd, WM_SHOWWINDOW, show, 0);
  if ((w = Find(hwnd)) == nullptr) return was;
  if (show) {
    w->style |= WS_VISIBLE;
    InvalidateRect(hwnd, nullptr, TRUE);
    if (!w->parent && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE)
      SetActiveWindow(hwnd);
  } else {
    w->style &= ~WS_VISIBLE;
    if (w->parent) InvalidateRect(w->parent, nullptr, TRUE);
    State& s = S();
    if (s.focus && IsSelfOrDescendant(s.focus, hwnd)) {
      HWND next = w->parent ? w->parent : w->owner;
      SetFocus(next);
    }
    if (s.active == hwnd) s.active = w->owner;
  }
  return was;
}

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!w->parent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  bool wasDisabled = (w->style & WS_DISABLED) != 0;
  if (wasDisabled == !enable) return wasDisabled;
  if (enable) w->style &= ~WS_DISABLED;
  else w->style |= WS_DISABLED;
  if (!enable) {
    State& s = S();
    if (s.focus && IsSelfOrDescendant(s.focus, hwnd)) SetFocus(nullptr);
    if (s.capture && IsSelfOrDescendant(s.capture, hwnd)) ReleaseCapture();
  }
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && !(w->style & WS_DISABLED);
}

BOOL IsIconic(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

BOOL CloseWindow(HWND hwnd) { return ShowWindow(hwnd, SW_MINIMIZE) || IsWindow(hwnd); }

// ---------------------------------------------------------------------------
// Geometry

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  RECT old = w->rect;
  RECT r = old;
  if (!(flags & SWP_NOMOVE)) {
    r.right = x + Width(old);
    r.bottom = y + Height(old);
    r.left = x;
    r.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(cx, 0);
    r.bottom = r.top + std::max(cy, 0);
  }
  if (!(flags & SWP_NOZORDER) && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST) {
    std::vector<HWND>& sib = SiblingsOf(w);
    RemoveFrom(sib, hwnd);
    if (insertAfter == HWND_TOP) sib.insert(sib.begin(), hwnd);
    else if (insertAfter == HWND_BOTTOM) sib.push_back(hwnd);
    else {
      auto it = std::find(sib.begin(), sib.end(), insertAfter);
      sib.insert(it == sib.end() ? sib.end() : it + 1, hwnd);
    }
  }
  w->rect = r;
  bool moved = r.left != old.left || r.top != old.top;
  bool sized = Width(r) != Width(old) || Height(r) != Height(old);
  if (moved || sized) {
    WINDOWPOS wp{hwnd, insertAfter, r.left, r.top, Width(r), Height(r), flags};
    SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if ((w = Find(hwnd)) == nullptr) return TRUE;
    RECT c = ClientInWindow(*w);
    if (sized) SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(c), Height(c)));
    if (moved && IsWindow(hwnd))
      SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(r.left + c.left, r.top + c.top));
    if (!(flags & SWP_NOREDRAW)) {
      InvalidateRect(hwnd, nullptr, TRUE);
      if (Window* again = Find(hwnd); again && again->parent)
        InvalidateRect(again->parent, nullptr, TRUE);
    }
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  *rect = ScreenRect(w);
  return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  Window* w = Find(hwnd);
  if (!w || !placement || placement->length != sizeof(WINDOWPLACEMENT)) return FALSE;
  placement->flags = 0;
  placement->showCmd = IsIconic(hwnd) ? SW_SHOWMINIMIZED : IsZoomed(hwnd) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  RECT r{};
  GetWindowRect(hwnd, &r);
  if (HWND parent = (w->style & WS_CHILD) ? GetParent(hwnd) : nullptr) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  placement->rcNormalPosition = r;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
  if (!Find(hwnd) || !placement || placement->length != sizeof(WINDOWPLACEMENT)) return FALSE;
  const RECT& r = placement->rcNormalPosition;
  if (r.right < r.left || r.bottom < r.top) return FALSE;
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // A hidden window (a dialog still being set up) is only moved: showing
  // it is left to whoever shows it.
  if (IsWindowVisible(hwnd) && placement->showCmd != SW_HIDE) ShowWindow(hwnd, int(placement->showCmd));
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  RECT c = ClientInWindow(*w);
  *rect = RECT{0, 0, Width(c), Height(c)};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  Window* w = Find(hwnd);
  if (!w || !point) return FALSE;
  RECT r = ScreenRect(w);
  RECT c = ClientInWindow(*w);
  point->x += r.left + c.left;
  point->y += r.top + c.top;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  Window* w = Find(hwnd);
  if (!w || !point) return FALSE;
  RECT r = ScreenRect(w);
  RECT c = ClientInWindow(*w);
  point->x -= r.left + c.left;
  point->y -= r.top + c.top;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT origin{0, 0}, target{0, 0};
  if (from) ClientToScreen(from, &origin);
  if (to) ClientToScreen(to, &target);
  int dx = origin.x - target.x, dy = origin.y - target.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(WORD(dx), WORD(dy));
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD exStyle) {
  if (!rect) return FALSE;
  Window probe;
  probe.style = style;
  probe.exStyle = exStyle;
  probe.rect = RECT{0, 0, 1000, 1000};
  RECT c = ClientInWindow(probe);
  rect->left -= c.left;
  rect->top -= c.top;
  rect->right += 1000 - c.right;
  rect->bottom += 1000 - c.bottom;
  return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// ---------------------------------------------------------------------------
// Focus, activation, capture, cursor, keys

HWND SetFocus(HWND hwnd) {
  State& s = S();
  HWND old = s.focus;
  if (hwnd == old) return old;
  if (hwnd && !IsWindow(hwnd)) return nullptr;
  s.focus = hwnd;
  if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && s.focus == hwnd && IsWindow(hwnd)) {
    HWND root = GetAncestor(hwnd, GA_ROOT);
    if (root != s.active) SetActiveWindow(root);
    SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return old;
}

HWND GetFocus() {
  State& s = S();
  if (s.focus && !IsWindow(s.focus)) s.focus = nullptr;
  return s.focus;
}

HWND SetActiveWindow(HWND hwnd) {
  State& s = S();
  HWND old = s.active;
  if (hwnd == old) return old;
  if (hwnd && !IsWindow(hwnd)) return nullptr;
  s.active = hwnd;
  if (old && IsWindow(old))
    SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
  if (hwnd && IsWindow(hwnd))
    SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  return old;
}

HWND GetActiveWindow() {
  State& s = S();
  if (s.active && !IsWindow(s.active)) s.active = nullptr;
  return s.active;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  SetActiveWindow(GetAncestor(hwnd, GA_ROOT));
  return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetCapture(HWND hwnd) {
  State& s = S();
  HWND old = s.capture;
  if (!IsWindow(hwnd)) return old;
  s.capture = hwnd;
  if (old && old != hwnd && IsWindow(old))
    SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

HWND GetCapture() {
  State& s = S();
  if (s.capture && !IsWindow(s.capture)) s.capture = nullptr;
  return s.capture;
}

BOOL ReleaseCapture() {
  State& s = S();
  HWND old = s.capture;
  s.capture = nullptr;
  if (old && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = S().cursor;
  S().cursor = cursor;
  return old;
}

HCURSOR GetCursor() { return S().cursor; }

namespace {
// Cursors, and the icons of the system, are tokens: they are compared and
// handed around, and the drawing layer draws nothing for them.
HICON StockHandle(std::map<uintptr_t, std::unique_ptr<HICON__>>& table, uintptr_t key) {
  auto& slot = table[key];
  if (!slot) slot = std::make_unique<HICON__>();
  return slot.get();
}
}  // namespace

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  static std::map<uintptr_t, std::unique_ptr<HICON__>> cursors;
  uintptr_t key = IS_INTRESOURCE(name) ? reinterpret_cast<uintptr_t>(name)
                                       : std::hash<std::string>()(name ? name : "");
  if (instance) key ^= 0x40000000;
  return StockHandle(cursors, key);
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return LoadCursorA(instance, reinterpret_cast<LPCSTR>(name));
  std::string n = ToUtf8(name ? name : u"");
  return LoadCursorA(instance, n.c_str());
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  // A module's icons are its pictures; the system's are tokens.
  if (instance) {
    if (!IS_INTRESOURCE(name)) return nullptr;
    return win::detail::SharedModuleIcon(instance, reinterpret_cast<uintptr_t>(name), 0, 0);
  }
  static std::map<uintptr_t, std::unique_ptr<HICON__>> icons;
  uintptr_t key = IS_INTRESOURCE(name) ? reinterpret_cast<uintptr_t>(name)
                                       : std::hash<std::string>()(name ? name : "");
  return StockHandle(icons, key);
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return LoadIconA(instance, reinterpret_cast<LPCSTR>(name));
  std::string n = ToUtf8(name ? name : u"");
  return LoadIconA(instance, n.c_str());
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  *point = S().cursorPos;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  S().cursorPos = win::detail::ClampToCursorClip(POINT{x, y});
  return TRUE;
}

int ShowCursor(BOOL show) { return show ? ++S().cursorShow : --S().cursorShow; }

SHORT GetKeyState(int key) {
  auto& keys = S().keysDown;
  auto it = keys.find(key);
  return (it != keys.end() && it->second) ? SHORT(0x8000) : SHORT(0);
}

SHORT GetAsyncKeyState(int key) { return GetKeyState(key); }

namespace win::detail {
void SetKeyDown(int key, bool down) { S().keysDown[key] = down; }
void SetCursorPosition(POINT p) { S().cursorPos = p; }
}  // namespace win::detail

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) { return track ? TRUE : FALSE; }
UINT GetDoubleClickTime() { return 500; }
BOOL MessageBeep(UINT) { return TRUE; }

// ---------------------------------------------------------------------------
// Timers

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (hwnd && !IsWindow(hwnd)) return 0;
  State& s = S();
  if (elapse < 10) elapse = 10;  // the platform's minimum (USER_TIMER_MINIMUM)
  if (!hwnd) id = s.nextTimerId++;
  TimerRec* t = FindTimer(hwnd, id);
  if (!t) {
    s.timers.push_back(TimerRec{});
    t = &s.timers.back();
  }
  t->hwnd = hwnd;
  t->id = id;
  t->elapse = elapse;
  t->proc = proc;
  t->due = s.clock + elapse;
  t->fired = false;
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto& timers = S().timers;
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const TimerRec& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end()) return FALSE;
  timers.erase(it);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Painting

namespace {
std::vector<HDC>& HandedOut() {
  static std::vector<HDC> dcs;
  return dcs;
}
}  // namespace

HDC GetDC(HWND hwnd) {
  Window* w = hwnd ? Find(hwnd) : Desktop();
  if (!w) return nullptr;
  HDC dc = nullptr;
  if (S().dcFactory && hwnd) dc = S().dcFactory(hwnd);
  if (!dc) {
    RECT c = ClientInWindow(*w);
    dc = win::CreateScratchWindowDC(hwnd, std::max(Width(c), 1), std::max(Height(c), 1));
  }
  if (dc) HandedOut().push_back(dc);
  return dc;
}

HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

int ReleaseDC(HWND, HDC dc) {
  auto& list = HandedOut();
  auto it = std::find(list.begin(), list.end(), dc);
  if (it == list.end()) return 0;
  list.erase(it);
  DeleteDC(dc);
  return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  Window* w = Find(hwnd);
  if (!w || !paint) return nullptr;
  RECT client;
  GetClientRect(hwnd, &client);
  RECT area = w->invalid ? w->invalidRect : RECT{};
  RECT clipped;
  if (!IntersectRect(&clipped, &area, &client)) clipped = RECT{};
  bool erase = w->erase;
  w->invalid = false;
  w->erase = false;
  *paint = PAINTSTRUCT{};
  paint->rcPaint = clipped;
  // A paint nobody sees (no window surface) has nothing visible, as a
  // covered window has: its context draws on one scratch pixel, dropped at
  // EndPaint, through an empty clip, so that drawing code that culls by the
  // clip box or RectVisible (page rendering) skips its work and nothing
  // clears a window-sized surface for it. The update rectangle stays as it
  // is.
  HDC dc = nullptr;
  if (win::detail::PaintsAreSeen()) {
    dc = GetDC(hwnd);
    if (dc && !IsRectEmpty(&clipped))
      IntersectClipRect(dc, clipped.left, clipped.top, clipped.right, clipped.bottom);
  } else if ((dc = win::CreateScratchWindowDC(hwnd, 1, 1))) {
    HandedOut().push_back(dc);
    IntersectClipRect(dc, 0, 0, 0, 0);
  }
  paint->hdc = dc;
  if (erase && dc) paint->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  ReleaseDC(hwnd, paint->hdc);
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  RECT client;
  GetClientRect(hwnd, &client);
  RECT r = rect ? *rect : client;
  if (w->invalid) UnionRect(&w->invalidRect, &w->invalidRect, &r);
  else w->invalidRect = r;
  w->invalid = true;
  if (erase) w->erase = true;
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  if (!rect) {
    w->invalid = false;
    w->erase = false;
  } else if (w->invalid) {
    RECT rest;
    if (SubtractRect(&rest, &w->invalidRect, rect)) w->invalidRect = rest;
    else w->invalid = false;
  }
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  if (w->invalid && (w->style & WS_VISIBLE)) {
    SendMessageW(hwnd, WM_PAINT, 0, 0);
    if ((w = Find(hwnd)) != nullptr) w->invalid = false;
  }
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
  if (!IsWindow(hwnd)) return FALSE;
  if (flags & RDW_INVALIDATE) InvalidateRect(hwnd, rect, (flags & RDW_ERASE) ? TRUE : FALSE);
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
  if (flags & RDW_ALLCHILDREN)
    for (HWND c : win::ChildWindows(hwnd)) RedrawWindow(c, nullptr, nullptr, flags & ~RDW_UPDATENOW);
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    UpdateWindow(hwnd);
    if (flags & RDW_ALLCHILDREN)
      for (HWND c : win::ChildWindows(hwnd)) UpdateWindow(c);
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  if (rect) *rect = w->invalid ? w->invalidRect : RECT{};
  return w->invalid ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Scroll bars of a window (SB_HORZ, SB_VERT) and scroll-bar controls (SB_CTL)

namespace {
int ClampPos(const SCROLLINFO& si, int pos) {
  int maxPos = si.nMax - std::max(int(si.nPage) - 1, 0);
  if (pos > maxPos) pos = maxPos;
  if (pos < si.nMin) pos = si.nMin;
  return pos;
}
}  // namespace

namespace win::detail {
int ApplyScrollInfo(SCROLLINFO& target, const SCROLLINFO& info) {
  if (info.fMask & SIF_RANGE) {
    target.nMin = info.nMin;
    target.nMax = info.nMax;
  }
  if (info.fMask & SIF_PAGE) {
    int range = target.nMax - target.nMin + 1;
    target.nPage = std::min<UINT>(info.nPage, UINT(std::max(range, 0)));
  }
  if (info.fMask & SIF_POS) target.nPos = info.nPos;
  target.nPos = ClampPos(target, target.nPos);
  return target.nPos;
}
void ReadScrollInfo(const SCROLLINFO& source, SCROLLINFO* info) {
  if (info->fMask & SIF_RANGE) {
    info->nMin = source.nMin;
    info->nMax = source.nMax;
  }
  if (info->fMask & SIF_PAGE) info->nPage = source.nPage;
  if (info->fMask & SIF_POS) info->nPos = source.nPos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = source.nTrackPos ? source.nTrackPos : source.nPos;
}
}  // namespace win::detail

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  if (!info) return 0;
  if (bar == SB_CTL)
    return int(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
  Window* w = Find(hwnd);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  int pos = ApplyScrollInfo(w->scroll[bar], *info);
  if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  if (!info) return FALSE;
  if (bar == SB_CTL)
    return SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
  Window* w = Find(hwnd);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
  ReadScrollInfo(w->scroll[bar], info);
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  SCROLLINFO old;
  old.fMask = SIF_POS;
  GetScrollInfo(hwnd, bar, &old);
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old.nPos;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si;
  si.fMask = SIF_POS;
  if (!GetScrollInfo(hwnd, bar, &si)) return 0;
  return si.nPos;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = minPos;
  si.nMax = maxPos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  if (!GetScrollInfo(hwnd, bar, &si)) return FALSE;
  if (minPos) *minPos = si.nMin;
  if (maxPos) *maxPos = si.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL);
  if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
  RECT before = ClientInWindow(*w);
  if (show) w->style |= bits;
  else w->style &= ~bits;
  RECT after = ClientInWindow(*w);
  if (Width(before) != Width(after) || Height(before) != Height(after))
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(after), Height(after)));
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT, UINT) { return IsWindow(hwnd); }

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* rect, const RECT* clip) {
  return ScrollWindowEx(hwnd, dx, dy, rect, clip, nullptr, nullptr, SW_INVALIDATE | SW_SCROLLCHILDREN) != ERROR;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT*, const RECT*, HRGN, RECT* updateRect,
                   UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return ERROR;
  if (flags & SW_SCROLLCHILDREN) {
    for (HWND c : std::vector<HWND>(w->children)) {
      Window* cw = Find(c);
      if (!cw) continue;
      SetWindowPos(c, nullptr, cw->rect.left + dx, cw->rect.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  RECT client;
  GetClientRect(hwnd, &client);
  if (updateRect) *updateRect = client;
  InvalidateRect(hwnd, nullptr, (flags & SW_ERASE) ? TRUE : FALSE);
  return SIMPLEREGION;
}

// ---------------------------------------------------------------------------
// Extensions

namespace win {

DWORD Now() { return S().clock; }

void AdvanceClock(DWORD milliseconds) {
  State& s = S();
  s.clock += milliseconds;
  for (auto& t : s.timers) {
    if (t.due > s.clock) continue;
    t.fired = true;
    // The next period starts now; periods that passed meanwhile coalesce.
    DWORD periods = (s.clock - t.due) / t.elapse + 1;
    t.due += periods * t.elapse;
  }
}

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
    if (!msg.hwnd && msg.message != WM_TIMER) continue;
    ++dispatched;
    if (PreTranslate(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (quit) PostQuitMessage(quitCode);
  return dispatched;
}

void UpdateAllWindows() {
  MSG msg;
  int guard = 0;
  while (guard++ < 10000 && PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
    DispatchMessageW(&msg);
}

void SetWindowDCFactory(WindowDCFactory factory) { S().dcFactory = factory; }

void SetPreTranslateHook(PreTranslateHook hook) { S().preTranslate = hook; }

bool PreTranslate(MSG* msg) { return S().preTranslate && msg && S().preTranslate(msg); }

std::vector<HWND> TopLevelWindows() { return Desktop()->children; }

std::vector<HWND> ChildWindows(HWND parent) {
  std::vector<HWND> out;
  Window* p = parent ? Find(parent) : Desktop();
  if (!p) return out;
  for (HWND c : p->children) {
    out.push_back(c);
    for (HWND g : ChildWindows(c)) out.push_back(g);
  }
  return out;
}

std::u16string GetWindowTextString(HWND hwnd) {
  if (!IsWindow(hwnd)) return {};
  return WideWindowText(hwnd);
}

std::string GetWindowTextUtf8(HWND hwnd) { return ToUtf8(GetWindowTextString(hwnd)); }

}  // namespace win
