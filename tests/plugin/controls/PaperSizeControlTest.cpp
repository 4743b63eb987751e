// The paper-size diagram: scale, centring, shadow, labels and the corner icon.
#include "controls/PaperSizeControl.h"

#include <gtest/gtest.h>

#include <cstring>

#include "../PluginTestSupport.h"
#include "ControlTestSupport.h"

namespace {

using controltest::CTestParent;
using controltest::Snapshot;

// Draws paper rectangles in a real child window and compares the result with hand-worked numbers.
// A test creates the control inside the fixture's parent, fills m_Items through Item, and takes a
// Snapshot of the parent to read pixels, while GetScale and ItemRect give the geometry behind
// them. The control is local to the test body, so it is destroyed before the parent window it sits
// in.
class PaperSizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    parent.SetFont(CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))), FALSE);
  }

  // The tests pass paper coordinates with y growing upwards, so t is larger than b. Border and
  // shadow colours are fixed here because the pixel checks compare against exactly these values.
  PAPER_RECTANGLE Item(int l, int t, int r, int b, const char* label, COLORREF fill, bool shadow) {
    PAPER_RECTANGLE item;
    item.left = l;
    item.top = t;
    item.right = r;
    item.bottom = b;
    item.label = label;
    item.fillColor = fill;
    item.borderColor = RGB(0, 0, 0);
    item.filled = TRUE;
    item.shadow = shadow;
    item.shadowColor = RGB(80, 80, 80);
    return item;
  }

  CTestParent parent;
  testsupport::TempDir dir;
};

TEST_F(PaperSizeTest, LetterPageInTwoHundredPixels) {
  CPaperSizeControl control;
  ASSERT_TRUE(control.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 210), &parent, 1300));
  EXPECT_STREQ(control.GetRuntimeClass()->m_lpszClassName, "CPaperSizeControl");
  control.m_Items.Add(Item(0, 792, 612, 0, "Letter", RGB(255, 255, 255), true));
  control.m_bShowIcon = FALSE;  // it would cover the shadow's left end
  Snapshot shot(parent.m_hWnd);
  shot.WritePng(controltest::PngPath(dir, "papersize-letter.png"));
  // The tighter side decides: 200 pixels less 10 of margin over 792 + 1 units of height gives 190
  // / 793, smaller than 190 / 613 across.
  EXPECT_DOUBLE_EQ(control.GetScale(), 190.0 / 793.0);
  CRect r = control.ItemRect(control.m_Items[0]);
  EXPECT_EQ(r, CRect(27, 5, 173, 194));
  EXPECT_EQ(r.left, 200 - r.right) << "centred across";
  HWND h = control.m_hWnd;
  COLORREF shadow = RGB(80, 80, 80), face = GetSysColor(COLOR_BTNFACE);
  // Probes on both sides of each edge. The right border is drawn at 172, since r.right is
  // exclusive; the shadow takes 173 and 174, and 175 is background again. The points (28, 195) and
  // (173, 6) stay background because the shadow starts further in than the page's corner.
  struct Case {
    int x, y;
    COLORREF expected;
  } cases[] = {{27, 100, RGB(0, 0, 0)}, {172, 100, RGB(0, 0, 0)}, {100, 5, RGB(0, 0, 0)}, {60, 60, RGB(255, 255, 255)},
               {173, 100, shadow},      {174, 100, shadow},       {175, 100, face},       {100, 194, shadow},
               {100, 195, shadow},      {100, 196, face},         {28, 195, face},        {173, 6, face},
               {26, 100, face}};
  for (const Case& c : cases) EXPECT_EQ(shot.At(h, c.x, c.y), c.expected) << c.x << "," << c.y;
  // The label sits at the centre, its baseline 5 pixels below it.
  RECT ink = shot.Bounds(h, [](COLORREF c) { return GetRValue(c) < 100 && GetGValue(c) < 100; });
  EXPECT_LE(ink.left, 27);
  // This window lies well inside the border at 27 and 172, so dark pixels found in it belong to
  // the label alone.
  RECT label{40, 40, 160, 160};
  int minX = 1000, maxX = -1, maxY = -1;
  for (int y = label.top; y < label.bottom; ++y)
    for (int x = label.left; x < label.right; ++x)
      if (GetRValue(shot.At(h, x, y)) < 128) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
      }
  EXPECT_NEAR((minX + maxX) / 2, 100, 2);
  // The middle of 5 and 194 cuts to 99, and "Letter" has no descenders, so its lowest ink marks
  // the baseline.
  EXPECT_NEAR(maxY, 99 + 5, 1) << "baseline";
}

TEST_F(PaperSizeTest, SideBySideKeepTheirScaleAndEmptyShowsTheIcon) {
  CPaperSizeControl control;
  ASSERT_TRUE(control.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 310, 160), &parent, 1300));
  {
    // Taken before any item is added; the block ends this snapshot's life before the second one.
    Snapshot empty(parent.m_hWnd);
    empty.WritePng(controltest::PngPath(dir, "papersize-empty.png"));
    EXPECT_DOUBLE_EQ(control.GetScale(), 1.0);
    // Icon 292 at x 0, 32 pixels above the bottom: its blue frame is there.
    int blue = 0;
    for (int y = 150 - 32; y < 150; ++y)
      for (int x = 0; x < 32; ++x) {
        COLORREF c = empty.At(control.m_hWnd, x, y);
        if (GetBValue(c) > 150 && GetRValue(c) < 100) ++blue;
      }
    EXPECT_GT(blue, 20);
  }
  control.m_Items.Add(Item(0, 400, 200, 0, "Left", RGB(255, 230, 230), false));
  control.m_Items.Add(Item(200, 400, 400, 0, "Right with a long label", RGB(230, 230, 255), false));
  control.m_bShowIcon = FALSE;
  // The items went straight into the array after the control had been painted empty, so a repaint
  // is requested.
  control.Invalidate();
  Snapshot shot(parent.m_hWnd);
  shot.WritePng(controltest::PngPath(dir, "papersize-two.png"));
  CRect a = control.ItemRect(control.m_Items[0]);
  CRect b = control.ItemRect(control.m_Items[1]);
  EXPECT_NEAR(a.Width(), b.Width(), 1) << "each side is cut to whole pixels on its own";
  EXPECT_EQ(a.Height(), b.Height());
  EXPECT_EQ(a.right, b.left);
  EXPECT_EQ(a.top, b.top);
  // Both items together span 401 units each way, and the height of 150 - 10 pixels is the tighter
  // limit.
  EXPECT_NEAR(control.GetScale(), 140.0 / 401.0, 1e-12);
}

}  // namespace
