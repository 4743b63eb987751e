/*
 * Puts a live grid into an owner window and drives it as a user would, so that tests can check its
 * state, its notifications and its pixels. MakeGrid has to run first, since the input helpers and
 * queries work on the grid it creates. Input goes in as simulated mouse and key events at client
 * coordinates, usually taken from Centre, and Pump delivers whatever is still queued. For drawing
 * checks, Render stores a bitmap that Pixel then reads. TearDown releases the bitmap and both
 * windows.
 */
#include "GridTestSupport.h"

#include <sys/stat.h>

#include "win/Gdi.h"
#include "win/WinUser.h"
#include "win/WindowImpl.h"

namespace gridtest {

// mkdir creates one level at a time, so the parent comes first. The results are ignored because
// the directories normally exist after the first run.
std::string OutputDir() {
  std::string dir = std::string(FOLINAR_BIN_DIR) + "/../test-output/grid";
  std::string parent = std::string(FOLINAR_BIN_DIR) + "/../test-output";
  mkdir(parent.c_str(), 0755);
  mkdir(dir.c_str(), 0755);
  return dir;
}

// May be called several times in one test: the window class and the owner are kept, and only the
// grid is replaced.
void GridFixture::MakeGrid(int rows, int cols, int fixedRows, int fixedCols, int width, int height) {
  WNDCLASSA wc{};
  if (!GetClassInfoA(nullptr, "GridTestOwner", &wc)) {
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GridTestOwner";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassA(&wc);
  }
  if (!owner.GetSafeHwnd()) {
    ASSERT_TRUE(
        owner.CreateEx(0, "GridTestOwner", "Grid owner", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr));
  }
  grid = std::make_unique<CGridCtrl>();
  ASSERT_TRUE(grid->Create(CRect(0, 0, width, height), &owner, kGridId));
  // Counts come before fixed counts, because a fixed count above the row count would add rows.
  grid->SetRowCount(rows);
  grid->SetColumnCount(cols);
  grid->SetFixedRowCount(fixedRows);
  grid->SetFixedColumnCount(fixedCols);
  for (int r = 0; r < rows; ++r) {
    grid->SetRowHeight(r, 20);
    for (int c = 0; c < cols; ++c) {
      // Each text is the cell's own address, such as "2,1", so a test can tell where a cell came
      // from after rows move.
      CStringA text;
      text.Format("%d,%d", r, c);
      grid->SetItemText(r, c, text);
    }
  }
  for (int c = 0; c < cols; ++c) grid->SetColumnWidth(c, 60);
  // Writing the texts marked the cells as modified, so the marks are cleared to give tests a clean
  // start.
  grid->SetModified(FALSE, -1, -1);
  grid->ResetScrollBars();
  owner.SetFocus();
  // Pumping comes before the lists are cleared; otherwise messages left from the setup would show
  // up among a test's notes and commands.
  Pump();
  owner.notes.clear();
  owner.commands.clear();
}

void GridFixture::TearDown() {
  if (shot) DeleteObject(shot);
  // The grid is a child of the owner, so it goes first.
  grid.reset();
  if (owner.GetSafeHwnd()) owner.DestroyWindow();
  Pump();
  // A test that fails in the middle of a drag could leave the cursor confined.
  ClipCursor(nullptr);
}

// Shift and Ctrl are set in the keyboard state as well as in the message's flags, so code that
// asks for either sees them. They are released again so that the next event starts without them.
void GridFixture::Mouse(UINT msg, int x, int y, UINT keys) {
  if (keys & MK_SHIFT) win::detail::SetKeyDown(VK_SHIFT, true);
  if (keys & MK_CONTROL) win::detail::SetKeyDown(VK_CONTROL, true);
  win::UserMouse(grid->m_hWnd, msg, x, y, keys);
  if (keys & MK_SHIFT) win::detail::SetKeyDown(VK_SHIFT, false);
  if (keys & MK_CONTROL) win::detail::SetKeyDown(VK_CONTROL, false);
}

// MK_LBUTTON is passed only with the press: on release Windows reports the button as already up.
void GridFixture::Click(int x, int y, UINT keys) {
  Mouse(WM_LBUTTONDOWN, x, y, keys | MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x, y, keys);
}

// Windows sends down, up, double-click, up, so a full click comes first.
void GridFixture::DoubleClick(int x, int y) {
  Click(x, y);
  Mouse(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x, y);
}

void GridFixture::Key(UINT vk, UINT modifiers) { win::UserKey(grid->m_hWnd, vk, modifiers); }

CPoint GridFixture::Centre(int row, int col) {
  CRect r;
  EXPECT_TRUE(grid->GetCellRect(row, col, &r)) << row << "," << col;
  return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void GridFixture::Pump() { win::PumpMessages(nullptr, 100000); }

// Scans row by row, fixed cells included, so a wrongly selected header would show up.
std::vector<std::pair<int, int>> GridFixture::Selected() {
  std::vector<std::pair<int, int>> out;
  for (int r = 0; r < grid->GetRowCount(); ++r)
    for (int c = 0; c < grid->GetColumnCount(); ++c)
      if (grid->IsCellSelected(r, c)) out.emplace_back(r, c);
  return out;
}

// The bitmap is a snapshot: after a change to the grid, Pixel keeps reading the old picture until
// the next call.
void GridFixture::Render(const std::string& pngName) {
  if (shot) DeleteObject(shot);
  shot = win::RenderWindowToBitmap(grid->m_hWnd);
  ASSERT_NE(shot, nullptr);
  if (!pngName.empty()) {
    std::string path = OutputDir() + "/" + pngName;
    ASSERT_TRUE(win::RenderWindowToPng(grid->m_hWnd, path.c_str()));
  }
}

// Takes client coordinates and needs a Render before it. CLR_INVALID is returned when there are no
// pixels to read or the point is outside the bitmap.
COLORREF GridFixture::Pixel(int x, int y) const {
  win::PixelBuffer px;
  if (!win::GetBitmapPixels(shot, &px)) return CLR_INVALID;
  // The rendered window has its client edge around the client area.
  RECT window, client;
  GetWindowRect(grid->m_hWnd, &window);
  GetClientRect(grid->m_hWnd, &client);
  POINT origin{0, 0};
  ClientToScreen(grid->m_hWnd, &origin);
  // Shifts by the frame's width: with an edge of 3 pixels, client point (0,0) is bitmap pixel
  // (3,3).
  x += origin.x - window.left;
  y += origin.y - window.top;
  if (x < 0 || y < 0 || x >= px.width || y >= px.height) return CLR_INVALID;
  // Each pixel takes four bytes in the order blue, green, red, so the indexes are reversed for
  // RGB.
  const unsigned char* p = px.data + size_t(y) * px.stride + size_t(x) * 4;
  return RGB(p[2], p[1], p[0]);
}

}  // namespace gridtest
