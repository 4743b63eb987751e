// Painting: device contexts of windows, and update regions.
#include <algorithm>
#include <vector>

#include "base/CString.h"
#include "win/Unicode.h"
#include "win/WindowManager.h"

namespace win::detail {
// True once SetWindowDCFactory has installed a factory; until then BeginPaint hands out clipped
// one-pixel contexts.
bool PaintsAreSeen() { return S().dcFactory != nullptr; }
}  // namespace win::detail

using namespace win::detail;

namespace {
// Contexts given out by GetDC and BeginPaint and not yet released. ReleaseDC deletes only what it
// finds here, so releasing the same context twice answers 0 the second time.
std::vector<HDC>& HandedOut() {
  static std::vector<HDC> dcs;
  return dcs;
}
}  // namespace

HDC GetDC(HWND hwnd) {
  Window* w = hwnd ? Find(hwnd) : Desktop();
  if (!w) return nullptr;
  HDC dc = nullptr;
  // The factory is asked only for a real window. The desktop, or a window the factory has no
  // context for, gets a scratch context of at least 1 x 1, even when the client area is empty.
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
  // Cleared before any drawing, so an InvalidateRect made while painting starts a new update
  // rectangle instead of growing the old one.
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
    if (dc && !IsRectEmpty(&clipped)) IntersectClipRect(dc, clipped.left, clipped.top, clipped.right, clipped.bottom);
  } else if ((dc = win::CreateScratchWindowDC(hwnd, 1, 1))) {
    // This context did not come through GetDC, so it is listed here for EndPaint's ReleaseDC to
    // find and delete.
    HandedOut().push_back(dc);
    IntersectClipRect(dc, 0, 0, 0, 0);
  }
  paint->hdc = dc;
  // A nonzero answer means the handler erased the background; zero leaves fErase TRUE, telling the
  // painter to do it.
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
  // The update area is one bounding rectangle: (0,0,10,10) joined with (50,50,60,60) becomes
  // (0,0,60,60). A pending erase is likewise kept when a later call does not ask for one.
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
    // Only a remainder that is itself a rectangle can be kept. From (0,0,100,100), validating
    // (0,0,100,40) leaves (0,40,100,100), but validating (20,20,40,40) changes nothing.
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
    // The WM_PAINT handler may have destroyed the window, so it is looked up again before it is
    // touched.
    if ((w = Find(hwnd)) != nullptr) w->invalid = false;
  }
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
  if (!IsWindow(hwnd)) return FALSE;
  if (flags & RDW_INVALIDATE) InvalidateRect(hwnd, rect, (flags & RDW_ERASE) ? TRUE : FALSE);
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
  // Children are marked whole, as the rectangle is in the parent's coordinates.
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

namespace win {

void SetWindowDCFactory(WindowDCFactory factory) { S().dcFactory = factory; }

}  // namespace win
