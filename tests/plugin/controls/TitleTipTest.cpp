// The tip window over cut-off cell text.
#include "GridTestSupport.h"
#include "controls/InPlaceEdit.h"

namespace gridtest {
namespace {

using GridTip = GridFixture;

TEST_F(GridTip, ShowsOnlyCutOffTextExactly) {
  MakeGrid(5, 4, 1, 1);
  CTitleTip& tip = grid->GetTitleTip();
  CPoint fits = Centre(2, 2);
  Mouse(WM_MOUSEMOVE, fits.x, fits.y);
  EXPECT_FALSE(tip.GetSafeHwnd() && tip.IsWindowVisible());

  const char16_t* cjk = u"\u65E5\u672C\u8A9E\u306E\u9577\u3044\u30D5\u30A1\u30A4\u30EB\u540D.pdf";
  grid->SetItemTextW(2, 1, cjk);
  CPoint cut = Centre(2, 1);
  Mouse(WM_MOUSEMOVE, cut.x, cut.y);
  ASSERT_TRUE(tip.IsWindowVisible());
  EXPECT_EQ(tip.GetShownText(), CStringW(u" ") + CStringW(cjk) + CStringW(u" "));
  EXPECT_EQ(CWnd::GetCapture(), &tip);
  CRect tipRect, cell;
  tip.GetWindowRect(&tipRect);
  grid->GetCellRect(2, 1, &cell);
  grid->ClientToScreen(&cell);
  EXPECT_EQ(tipRect.left, cell.left);
  EXPECT_GT(tipRect.Width(), cell.Width());
  // A second show while visible changes nothing.
  tip.Show(CRect(0, 0, 5, 5), u"other");
  EXPECT_EQ(tip.GetShownText(), CStringW(u" ") + CStringW(cjk) + CStringW(u" "));
  // Leaving the cell hides it.
  Mouse(WM_MOUSEMOVE, cut.x, cut.y + 40);
  Pump();
  EXPECT_FALSE(tip.IsWindowVisible());
}

TEST_F(GridTip, ClicksAndKeysGoThroughToTheGrid) {
  MakeGrid(5, 4, 1, 1);
  grid->SetItemTextW(2, 1, u"a text far too long for its narrow cell");
  CTitleTip& tip = grid->GetTitleTip();
  CPoint p = Centre(2, 1);
  Mouse(WM_MOUSEMOVE, p.x, p.y);
  ASSERT_TRUE(tip.IsWindowVisible());
  Mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);  // lands on the tip, which holds the capture
  Pump();
  EXPECT_FALSE(tip.IsWindowVisible());
  EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 1));
  Mouse(WM_LBUTTONUP, p.x, p.y);

  // A second click soon after is a double click: the editor opens.
  Mouse(WM_MOUSEMOVE, p.x + 1, p.y);
  ASSERT_TRUE(tip.IsWindowVisible());
  Mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
  Pump();
  Mouse(WM_LBUTTONUP, p.x, p.y);
  Pump();
  ASSERT_NE(grid->GetInPlaceEdit(), nullptr);
  win::UserKey(grid->GetInPlaceEdit()->m_hWnd, VK_ESCAPE);
  Pump();

  // A key hides the tip and reaches the grid.
  Mouse(WM_MOUSEMOVE, p.x, p.y);
  ASSERT_TRUE(tip.IsWindowVisible());
  tip.PostMessage(WM_KEYDOWN, VK_DOWN, 0);
  Pump();
  EXPECT_FALSE(tip.IsWindowVisible());
  EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 1));
}

}  // namespace
}  // namespace gridtest
