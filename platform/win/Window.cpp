// The headless window manager's core: the records behind window handles,
// creating and destroying windows, and the notifications controls send
// their parents. Classes, messages, painting, geometry and the rest each
// have a file of their own beside this one (see WindowManager.h).
#include <algorithm>

#include "base/CString.h"
#include "win/Unicode.h"
#include "win/WindowManager.h"

namespace win::detail {

// Keeps one process-wide table of window records keyed by handle and runs a window from creation
// to removal. Creation enters the record first, then runs the pending hook, then sends the
// creation, size and move messages. Destruction goes the other way, with owned pop-ups and
// children leaving before the window itself. Message handlers may destroy windows, so the code
// here holds handles across a send and looks the record up again afterwards.
WindowManagerState& S() {
  static WindowManagerState s;
  return s;
}

namespace {

// Handles advance in steps of 4 and a freed value is not handed back, so a stale handle fails in
// Find instead of reaching a newer window.
HWND MakeHandle() {
  HWND h = reinterpret_cast<HWND>(S().nextHandle);
  S().nextHandle += 4;
  return h;
}

void SendSizeAndMove(HWND h) {
  Window* w = Find(h);
  if (!w) return;
  RECT c = ClientInWindow(*w);
  SendMessageW(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(c), Height(c)));
  // The WM_SIZE handler may have destroyed the window, so the old pointer can't be used for
  // WM_MOVE.
  if ((w = Find(h)) == nullptr) return;
  SendMessageW(h, WM_MOVE, 0, MAKELPARAM(w->rect.left + c.left, w->rect.top + c.top));
}

// The window hears WM_DESTROY while its children still exist and WM_NCDESTROY after they are gone.
// Its record stays in the table through both, so handlers can still use the handle.
void DestroyTree(HWND h) {
  Window* w = Find(h);
  if (!w) return;
  SendMessageW(h, WM_DESTROY, 0, 0);
  if ((w = Find(h)) == nullptr) return;
  // A copy, because each child removes itself from w->children as it goes.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    // Marked before the child's first message, so a DestroyWindow call on it from a handler
    // returns FALSE instead of starting a second teardown.
    if (Window* cw = Find(c)) cw->destroying = true;
    DestroyTree(c);
  }
  SendMessageW(h, WM_NCDESTROY, 0, 0);
  WindowManagerState& s = S();
  // Done after the last message, so timers set by the WM_DESTROY or WM_NCDESTROY handlers go too.
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [h](const TimerRec& t) { return t.hwnd == h; }),
                 s.timers.end());
  if (s.caret.owner == h) s.caret = WindowManagerState::Caret{};
  if ((w = Find(h)) == nullptr) return;
  RemoveFrom(SiblingsOf(w), h);
  s.windows.erase(reinterpret_cast<uintptr_t>(h));
}

}  // namespace

// Built on first use and kept outside the windows table. Its children list holds the top-level
// windows, whose own parent field stays null.
Window* Desktop() {
  WindowManagerState& s = S();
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

void RemoveFrom(std::vector<HWND>& list, HWND h) { list.erase(std::remove(list.begin(), list.end(), h), list.end()); }

// Climbs the parent chain, adding each parent's position and client offset. A child at left 10 in
// a top-level window at left 100 with a 3-pixel frame lands at 113.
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

// Follows parent links only, so an owned pop-up does not count as a descendant of its owner.
bool IsSelfOrDescendant(HWND h, HWND ancestor) {
  while (h) {
    if (h == ancestor) return true;
    Window* w = Find(h);
    if (!w) return false;
    h = w->parent;
  }
  return false;
}

Window* Find(HWND hwnd) {
  if (!hwnd) return nullptr;
  WindowManagerState& s = S();
  if (s.desktop && hwnd == s.desktop->handle) return s.desktop.get();
  auto it = s.windows.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == s.windows.end() ? nullptr : it->second.get();
}

RECT ClientInWindow(const Window& w) {
  RECT r{0, 0, Width(w.rect), Height(w.rect)};
  int frame = 0;
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so it needs the full-mask comparison; a
  // plain bit test would take a bordered window for a captioned one.
  if ((w.style & WS_CAPTION) == WS_CAPTION || (w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME)) frame = 3;
  else if (w.style & WS_THICKFRAME) frame = 4;
  else if (w.style & WS_BORDER) frame = 1;
  if (w.exStyle & WS_EX_CLIENTEDGE) frame += 2;
  if (w.exStyle & WS_EX_STATICEDGE) frame += 1;
  r.left += frame;
  r.top += frame;
  r.right -= frame;
  r.bottom -= frame;
  // The caption comes off below the frame. A 200 x 100 window with WS_CAPTION and WS_VSCROLL has
  // the client rectangle 3, 23, 180, 97.
  if ((w.style & WS_CAPTION) == WS_CAPTION) r.top += 20;
  if (w.style & WS_VSCROLL) r.right -= 17;
  if (w.style & WS_HSCROLL) r.bottom -= 17;
  // A window smaller than its frame and bars gets an empty client area, not a negative one.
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
  // The id fills the low word and the code the high word, so only the id's low 16 bits arrive: id
  // 5 with code 0x0300 gives 0x03000005.
  return SendMessageW(parent, WM_COMMAND, MAKEWPARAM(WORD(w->id), WORD(code)), reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParent(HWND control, NMHDR* header, UINT code) {
  Window* w = Find(control);
  if (!w) return 0;
  // The header is filled in even when there turns out to be no parent to send it to.
  header->hwndFrom = control;
  header->idFrom = w->id;
  header->code = code;
  HWND parent = ParentOf(control);
  if (!parent) return 0;
  return SendMessageW(parent, WM_NOTIFY, w->id, reinterpret_cast<LPARAM>(header));
}

}  // namespace win::detail

using namespace win::detail;

// ---------------------------------------------------------------------------
// Creation hook: the class library attaches its window object to a window
// before the window's first message (see mfc/Wnd.cpp).

namespace win::detail {
using CreateHook = void (*)(HWND, void*);
// A single slot, used up by the next window that gets as far as running it.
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
}  // namespace win::detail

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  if (!className) return nullptr;
  const WindowClass* cls = FindClass(className);
  if (!cls) {
    LogLine("CreateWindowEx: no window class named \"" + ToUtf8(className) + "\"");
    return nullptr;
  }
  Window* parentWindow = nullptr;
  // A message-only window is treated as one without a parent, so it joins the desktop's children.
  if (parent == HWND_MESSAGE) parent = nullptr;
  if (parent) {
    parentWindow = Find(parent);
    if (!parentWindow) return nullptr;
  }
  if ((style & WS_CHILD) && !parentWindow) return nullptr;
  // A default x overrides y as well, and a default width likewise overrides the height.
  if (x == CW_USEDEFAULT) x = y = 100;
  if (width == CW_USEDEFAULT) {
    width = 640;
    height = 480;
  }
  auto w = std::make_unique<Window>();
  HWND h = MakeHandle();
  w->handle = h;
  w->cls = cls;
  // Visibility is held back until the creation messages have succeeded; ShowWindow applies it at
  // the end.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->instance = instance;
  if (style & WS_CHILD) {
    w->parent = parent;
    // For a child window the menu argument carries the control id.
    w->id = reinterpret_cast<UINT_PTR>(menu);
  } else if (parent) {
    // Ownership goes to the top-level window above the one given, so a pop-up opened from a button
    // outlives the button and goes with its dialog.
    w->owner = GetAncestor(parent, GA_ROOT);
  }
  w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  w->text = windowName ? std::u16string(windowName) : std::u16string();
  w->proc = cls->proc;
  w->font = nullptr;
  w->scroll[0].nMax = w->scroll[1].nMax = 100;
  Window* raw = w.get();
  // The record must be in the table before the hook and the first message, since both work through
  // the handle.
  S().windows[reinterpret_cast<uintptr_t>(h)] = std::move(w);
  SiblingsOf(raw).push_back(h);
  raw->invalid = true;
  raw->erase = true;
  raw->invalidRect = ClientInWindow(*raw);

  PendingHook hook = Hook();
  // Emptied before the call, so windows created from inside the hook or the handlers below don't
  // inherit it.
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
  // A handler can destroy the window and still report success, hence this check and the ones
  // below.
  if (!IsWindow(h)) return nullptr;
  SendSizeAndMove(h);
  if ((style & WS_VISIBLE) && IsWindow(h)) ShowWindow(h, SW_SHOW);
  return IsWindow(h) ? h : nullptr;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  if (!className) return nullptr;
  std::u16string cls = FromUtf8(className);
  std::u16string name = TextIn(windowName);
  // A null name stays null here, so the CREATESTRUCT tells it apart from an empty one.
  return CreateWindowExW(exStyle, cls.c_str(), windowName ? name.c_str() : nullptr, style, x, y, width, height, parent,
                         menu, instance, param);
}

BOOL DestroyWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || w == Desktop() || w->destroying) return FALSE;
  // Set before any message goes out, so a nested call for the same window returns FALSE.
  w->destroying = true;
  WindowManagerState& s = S();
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
    // Cleared before the message, so the WM_KILLFOCUS handler no longer finds the focus on a
    // window that is going away.
    s.focus = nullptr;
    SendMessageW(old, WM_KILLFOCUS, 0, 0);
  }
  if (s.capture && IsSelfOrDescendant(s.capture, hwnd)) ReleaseCapture();
  if (s.active == hwnd) s.active = nullptr;
  DestroyTree(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }
