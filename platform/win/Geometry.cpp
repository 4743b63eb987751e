// Where windows are: moving and sizing them, and mapping points between them.
#include <algorithm>

#include "base/CString.h"
#include "win/Unicode.h"
#include "win/WindowManager.h"

using namespace win::detail;

// Keeps each window's rectangle and converts points between window, client and screen coordinates.
// MoveWindow, SetWindowPlacement and BringWindowToTop all go through SetWindowPos, which stores
// the new rectangle before it sends any message, so handlers already find the new position. The
// conversions add or subtract the window's screen corner plus the offset of the client area inside
// it. Those handlers may destroy the window, so it is looked up or checked again between messages.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  RECT old = w->rect;
  RECT r = old;
  if (!(flags & SWP_NOMOVE)) {
    // The far edges come from the old size, so a move keeps width and height: {10, 10, 110, 60}
    // moved to 30, 40 becomes {30, 40, 130, 90}.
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
    // Taken out first, so the window is not listed twice. With siblings A, B, C, placing C after A
    // gives A, C, B; an insertAfter that is not in the list puts the window last.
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
    // The pointer may be stale after the message; a window destroyed by its own handler still
    // counts as success.
    if ((w = Find(hwnd)) == nullptr) return TRUE;
    RECT c = ClientInWindow(*w);
    if (sized) SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(c), Height(c)));
    if (moved && IsWindow(hwnd)) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(r.left + c.left, r.top + c.top));
    if (!(flags & SWP_NOREDRAW)) {
      InvalidateRect(hwnd, nullptr, TRUE);
      if (Window* again = Find(hwnd); again && again->parent) InvalidateRect(again->parent, nullptr, TRUE);
    }
  }
  // Runs even when nothing moved or changed size; with both flags set the hide comes last and
  // wins.
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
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
  // A child's rectangle is reported in its parent's client coordinates, so its two corners are
  // mapped from the screen as two points.
  if (HWND parent = (w->style & WS_CHILD) ? GetParent(hwnd) : nullptr)
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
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
  // A null window stands for the screen, whose origin stays 0, 0. With client origins at 100, 50
  // and 30, 20, each point moves by 70, 30.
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
  // The frame is measured on a made-up window: if its client area came out as {4, 24, 996, 996},
  // the rectangle would grow by 4 on the left, 24 at the top and 4 on the other sides.
  probe.rect = RECT{0, 0, 1000, 1000};
  RECT c = ClientInWindow(probe);
  rect->left -= c.left;
  rect->top -= c.top;
  rect->right += 1000 - c.right;
  rect->bottom += 1000 - c.bottom;
  return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }
