// Showing, hiding, enabling and disabling windows.
#include "base/CString.h"
#include "win/Unicode.h"
#include "win/WindowManager.h"

using namespace win::detail;

// Returns whether the window was visible before, not whether the call succeeded. The minimize and
// maximize bits are set ahead of the early return, so minimizing a visible window still changes
// its style.
BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  bool was = (w->style & WS_VISIBLE) != 0;
  bool show = cmd != SW_HIDE;
  if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE) w->style |= WS_MINIMIZE;
  else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  else if (cmd == SW_SHOWMAXIMIZED) w->style |= WS_MAXIMIZE;
  if (was == show) return was;
  SendMessageW(hwnd, WM_SHOWWINDOW, show, 0);
  // The WM_SHOWWINDOW handler may have destroyed the window, so the earlier pointer cannot be used
  // again.
  if ((w = Find(hwnd)) == nullptr) return was;
  if (show) {
    w->style |= WS_VISIBLE;
    InvalidateRect(hwnd, nullptr, TRUE);
    if (!w->parent && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE) SetActiveWindow(hwnd);
  } else {
    w->style &= ~WS_VISIBLE;
    if (w->parent) InvalidateRect(w->parent, nullptr, TRUE);
    WindowManagerState& s = S();
    // Focus must not stay inside a hidden window; it goes to the parent, or else to the owner.
    if (s.focus && IsSelfOrDescendant(s.focus, hwnd)) {
      HWND next = w->parent ? w->parent : w->owner;
      SetFocus(next);
    }
    if (s.active == hwnd) s.active = w->owner;
  }
  return was;
}

// Every ancestor must be visible too; one that is no longer found makes the answer FALSE.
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
  // Both sides are bools, so a nonzero enable other than TRUE still compares correctly.
  if (wasDisabled == !enable) return wasDisabled;
  if (enable) w->style &= ~WS_DISABLED;
  else w->style |= WS_DISABLED;
  // Focus and capture are dropped before WM_ENABLE, so its handler finds them already gone.
  if (!enable) {
    WindowManagerState& s = S();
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

// Minimizes without destroying; IsWindow covers a window that was hidden, for which ShowWindow
// answers FALSE.
BOOL CloseWindow(HWND hwnd) { return ShowWindow(hwnd, SW_MINIMIZE) || IsWindow(hwnd); }
