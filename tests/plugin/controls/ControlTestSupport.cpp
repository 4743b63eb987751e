/*
 * Gives control tests a parent window that logs the commands reaching it, and a bitmap of a window
 * whose pixels can be queried. A Snapshot draws the window once, when constructed; Count and
 * Bounds then scan a client area through At. At maps coordinates with the current window
 * positions, so windows must stay alive and in place while a snapshot is queried.
 */
#include "ControlTestSupport.h"

#include <cstdlib>

#include "win/RenderWindow.h"
#include "win/WinUser.h"

namespace controltest {

CTestParent::CTestParent(int width, int height) {
  CreateEx(0, nullptr, "Controls", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr);
}

CTestParent::~CTestParent() {
  if (m_hWnd) DestroyWindow();
}

BOOL CTestParent::OnCommand(WPARAM wParam, LPARAM lParam) {
  commands.emplace_back(int(LOWORD(wParam)), int(HIWORD(wParam)));
  return CWnd::OnCommand(wParam, lParam);
}

Snapshot::Snapshot(HWND window) : m_window(window) {
  m_bitmap = win::RenderWindowToBitmap(window);
  m_dc = CreateCompatibleDC(nullptr);
  SelectObject(m_dc, m_bitmap);
}

Snapshot::~Snapshot() {
  // The DC goes first, because GDI can't delete a bitmap that is still selected into a DC.
  DeleteDC(m_dc);
  DeleteObject(m_bitmap);
}

COLORREF Snapshot::At(HWND of, int x, int y) const {
  POINT p{x, y};
  ClientToScreen(of, &p);
  RECT outer;
  GetWindowRect(m_window, &outer);
  // The bitmap's origin is the outer window's corner, frame included. With that corner at screen
  // (100,50) and the client origin of `of` at (110,80), pixel (3,4) is screen (113,84) and bitmap
  // (13,34).
  return GetPixel(m_dc, p.x - outer.left, p.y - outer.top);
}

int Snapshot::Count(HWND of, const std::function<bool(COLORREF)>& match) const {
  RECT r;
  GetClientRect(of, &r);
  int n = 0;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x)
      if (match(At(of, x, y))) ++n;
  return n;
}

RECT Snapshot::Bounds(HWND of, const std::function<bool(COLORREF)>& match) const {
  RECT r;
  GetClientRect(of, &r);
  // Starts inside out, so the first match sets all four sides; right stays -1 if nothing matches.
  RECT found{r.right, r.bottom, -1, -1};
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x)
      if (match(At(of, x, y))) {
        found.left = std::min<LONG>(found.left, x);
        found.top = std::min<LONG>(found.top, y);
        // Right and bottom are exclusive: a single match at (3,4) gives {3,4,4,5}.
        found.right = std::max<LONG>(found.right, x + 1);
        found.bottom = std::max<LONG>(found.bottom, y + 1);
      }
  if (found.right < 0) return RECT{};
  return found;
}

bool Snapshot::WritePng(const std::string& path) const { return win::WriteBitmapToPng(m_bitmap, path.c_str()); }

std::string PngPath(const testsupport::TempDir& dir, const std::string& name) {
  const char* keep = std::getenv("FOLINAR_PNG_DIR");
  return keep ? std::string(keep) + "/" + name : dir / name;
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
  // The tolerance applies to each channel separately, not to their sum.
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

void Pump() { win::PumpMessages(nullptr, 1000, false); }

}  // namespace controltest
