// A parent window for the custom controls, the screen they are drawn on, and
// pixel helpers for looking at the drawing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "mfc/Wnd.h"
#include "win/Gdi.h"

namespace controltest {

// A top-level window of the class library (so controls get their reflected
// messages) that records the commands its children send.
class CTestParent : public CWnd {
 public:
  CTestParent(int width = 420, int height = 260);
  ~CTestParent() override;
  std::vector<std::pair<int, int>> commands;  // (control id, notification code)

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// The whole window drawn as the screen shows it.
class Snapshot {
 public:
  explicit Snapshot(HWND window);
  ~Snapshot();
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  // A pixel at client coordinates of `of` (a window inside the drawn one).
  COLORREF At(HWND of, int x, int y) const;
  // Pixels of `of`'s client area for which `match` holds.
  int Count(HWND of, const std::function<bool(COLORREF)>& match) const;
  // The bounding rectangle of those pixels (empty when none), in `of`'s
  // client coordinates.
  RECT Bounds(HWND of, const std::function<bool(COLORREF)>& match) const;
  bool WritePng(const std::string& path) const;

 private:
  HWND m_window;
  HBITMAP m_bitmap;
  HDC m_dc;
};

// Where a test's PNG files go: $FOLINAR_PNG_DIR when set (to keep and look
// at them), else the test's temporary folder.
std::string PngPath(const testsupport::TempDir& dir, const std::string& name);

bool Near(COLORREF a, COLORREF b, int tolerance = 40);

// Dispatches everything waiting, timers included.
void Pump();

}  // namespace controltest
