// The icon button drawn by pixel: caption placement, mnemonic line, pressed
// offset, icon size, and the drawn tip restoring what it covered.
#include "controls/IconButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "ControlTestSupport.h"
#include "win/WinUser.h"

namespace {

using controltest::CTestParent;
using controltest::Snapshot;

// Checks the button by its pixels. Make sets the fields and font before creating the window, and
// Inside reduces a Snapshot to the box around text or icon pixels, which the tests compare with
// expected positions. The tip test instead draws on a lasting bitmap, reached through ScreenDC.
class IconButtonTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }

  void Make(CIconButton& button, const char* caption, RECT r, WORD icon, int iconSize, int id = 1250) {
    button.m_nIconID = icon;
    button.m_nIconWidth = button.m_nIconHeight = iconSize;
    button.m_strFaceName = "Tahoma";
    button.m_nFontHeight = -12;
    // Builds the font from the face name and height set just above, so it comes after them and
    // before the window first paints.
    button.RecreateFont();
    ASSERT_TRUE(button.Create(caption, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, r, &parent, id));
  }

  static bool IsText(COLORREF c) { return GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90; }
  // Green needs more than 110 where text allows less than 90, so no pixel counts as both caption
  // and icon.
  static bool IsGreen(COLORREF c) { return GetGValue(c) > 110 && GetRValue(c) < 90 && GetBValue(c) < 90; }

  // Text pixels inside the frame (the frame's own dark lines left out).
  static RECT Inside(const Snapshot& shot, HWND h, bool (*match)(COLORREF)) {
    RECT client;
    GetClientRect(h, &client);
    RECT r = shot.Bounds(h, [&](COLORREF) { return false; });
    // Starts inside out, so the first match sets all four sides. With no match right stays -1 and
    // left stays the client width, which callers detect by right < 0 or by left < right failing.
    r = RECT{client.right, client.bottom, -1, -1};
    for (int y = 4; y < client.bottom - 4; ++y)
      for (int x = 4; x < client.right - 4; ++x)
        if (match(shot.At(h, x, y))) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }

  CTestParent parent;
  testsupport::TempDir dir;
};

TEST_F(IconButtonTest, CaptionWithoutIconIsCentred) {
  CIconButton button;
  Make(button, "Add Files...", {20, 20, 220, 60}, 0, 16);
  Snapshot shot(parent.m_hWnd);
  shot.WritePng(controltest::PngPath(dir, "iconbutton-caption-only.png"));
  RECT text = Inside(shot, button.m_hWnd, IsText);
  ASSERT_LT(text.left, text.right);
  // The button is 200 x 40, so its centre is (100, 20).
  EXPECT_NEAR((text.left + text.right) / 2, 100, 2);
  EXPECT_NEAR((text.top + text.bottom) / 2, 20, 3);
  EXPECT_LT(Inside(shot, button.m_hWnd, IsGreen).right, 0) << "no icon";
}

TEST_F(IconButtonTest, IconBesideTheCaptionAtEitherSide) {
  for (BOOL right : {FALSE, TRUE}) {
    CIconButton button;
    button.m_bIconAtRight = right;
    Make(button, "Move up", {20, 20, 220, 60}, 171, 16);
    Snapshot shot(parent.m_hWnd);
    shot.WritePng(controltest::PngPath(dir, std::string("iconbutton-icon-") + (right ? "right" : "left") + ".png"));
    RECT icon = Inside(shot, button.m_hWnd, IsGreen);
    RECT text = Inside(shot, button.m_hWnd, IsText);
    ASSERT_LT(icon.left, icon.right);
    if (right) {
      // In a button 200 wide the picture ends 6 pixels from the edge and the arrow 3 further in:
      // 191 at the right, 9 at the left.
      EXPECT_NEAR(icon.right, 200 - 6 - 3, 2) << "the arrow's edge lies 3 pixels inside the picture";
      EXPECT_LT(text.right, icon.left);
    } else {
      EXPECT_NEAR(icon.left, 6 + 3, 2);
      EXPECT_GT(text.left, icon.right);
    }
    button.DestroyWindow();
  }
}

TEST_F(IconButtonTest, MnemonicLineOnlyWhenEnabled) {
  CIconButton button;
  Make(button, "&Add", {20, 20, 140, 60}, 0, 16);
  // Counts rows in the lower half of the text where at least 5 of the 6 leftmost columns are dark.
  // With no dark text Inside gives top 40 and bottom -1, so y starts at 19, the loop does not run
  // and the answer is 0.
  auto lineRows = [&](const Snapshot& shot) {
    // Rows below the letters' middle where text ink runs across the width
    // of the first letter: the mnemonic line.
    RECT text = Inside(shot, button.m_hWnd, IsText);
    int rows = 0;
    for (int y = (text.top + text.bottom) / 2; y < text.bottom; ++y) {
      int run = 0;
      for (int x = text.left; x < text.left + 6; ++x) run += IsText(shot.At(button.m_hWnd, x, y)) ? 1 : 0;
      if (run >= 5) ++rows;
    }
    return rows;
  };
  CString caption;
  button.GetWindowText(caption);
  EXPECT_EQ(caption, CString("&Add")) << "the window text keeps its marker";
  {
    Snapshot shot(parent.m_hWnd);
    shot.WritePng(controltest::PngPath(dir, "iconbutton-mnemonic.png"));
    EXPECT_GE(lineRows(shot), 1);
  }
  button.EnableWindow(FALSE);
  Snapshot shot(parent.m_hWnd);
  shot.WritePng(controltest::PngPath(dir, "iconbutton-disabled.png"));
  EXPECT_EQ(lineRows(shot), 0);
  EXPECT_LT(Inside(shot, button.m_hWnd, IsText).right, 0) << "grey text, no black";
}

TEST_F(IconButtonTest, PressedDrawsOnePixelLowerAndRight) {
  CIconButton button;
  Make(button, "Add", {20, 20, 220, 60}, 187, 16);
  Snapshot released(parent.m_hWnd);
  button.SetState(TRUE);
  Snapshot pressed(parent.m_hWnd);
  pressed.WritePng(controltest::PngPath(dir, "iconbutton-pressed.png"));
  for (auto match : {IsText, IsGreen}) {
    RECT a = Inside(released, button.m_hWnd, match);
    RECT b = Inside(pressed, button.m_hWnd, match);
    ASSERT_LT(a.left, a.right);
    EXPECT_EQ(b.left, a.left + 1);
    EXPECT_EQ(b.top, a.top + 1);
    EXPECT_EQ(b.right, a.right + 1);
    EXPECT_EQ(b.bottom, a.bottom + 1);
  }
}

TEST_F(IconButtonTest, IconSizeZeroDrawsThirtyTwoPixels) {
  struct Case {
    int size;
    int height;  // of the drawn arrow (the picture's arrow fills 28 of 32 rows)
  } cases[] = {{0, 28}, {16, 14}, {32, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    CIconButton button;
    // The empty caption leaves the icon alone in the button. At size 16 the arrow is 28 * 16 / 32
    // = 14 rows high; size 0 must come out like 32.
    Make(button, "", {20, 20, 120, 100}, 171, c.size);
    Snapshot shot(parent.m_hWnd);
    shot.WritePng(controltest::PngPath(dir, "iconbutton-size" + std::to_string(c.size) + ".png"));
    RECT icon = Inside(shot, button.m_hWnd, IsGreen);
    EXPECT_NEAR(icon.bottom - icon.top, c.height, 2);
    // Placed at the size it is drawn at: centred in the 100 x 80 button.
    EXPECT_NEAR((icon.left + icon.right) / 2, 50, 3);
    EXPECT_NEAR((icon.top + icon.bottom) / 2, 40, 3);
    button.DestroyWindow();
  }
}

// The screen the tip is drawn on: the window contexts of the test draw on
// one bitmap that stays, as a real screen does.
HBITMAP g_screen = nullptr;
// Shifts the origin so that a window's client (0, 0) falls on its screen position in g_screen. The
// bitmap is read from the global, which must be set before this function is installed as the
// factory.
HDC ScreenDC(HWND window) {
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  return win::CreateSurfaceDC(g_screen->surface, origin.x, origin.y, nullptr, window);
}

TEST_F(IconButtonTest, TipRestoresThePixelsItCovered) {
  CIconButton button;
  Make(button, "Add", {20, 20, 140, 60}, 187, 16);
  button.m_bTipEnabled = TRUE;
  button.m_strTipText = "Add an instruction";
  g_screen = CreateBitmap(420, 260, 1, 32, nullptr);
  HDC paint = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(paint, g_screen);
  for (int y = 0; y < 260; y += 4)  // a pattern, so a shifted restore shows
    for (int x = 0; x < 420; x += 4) {
      RECT cell{x, y, x + 4, y + 4};
      // The modulo keeps the channels within 0 to 255: the cell at (300, 8) gets 44, 8 and 52.
      HBRUSH b = CreateSolidBrush(RGB(x % 256, y % 256, (x + y) % 256));
      FillRect(paint, &cell, b);
      DeleteObject(b);
    }
  auto pixels = [&] {
    std::vector<COLORREF> all;
    for (int y = 0; y < 260; ++y)
      for (int x = 0; x < 420; ++x) all.push_back(GetPixel(paint, x, y));
    return all;
  };
  std::vector<COLORREF> before = pixels();
  win::SetWindowDCFactory(&ScreenDC);
  RECT r;
  button.GetWindowRect(&r);
  // WM_NCHITTEST carries screen coordinates, here 10 pixels inside the button, and is what brings
  // up the tip.
  button.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(r.left + 10, r.top + 10));
  EXPECT_TRUE(button.m_bTipShown);
  // With the capture the button still gets mouse moves outside its window, which it needs to take
  // the tip down.
  EXPECT_EQ(GetCapture(), button.m_hWnd);
  CRect tip = button.GetTipRect();
  EXPECT_EQ(tip.left, r.left + 10);
  EXPECT_EQ(GetPixel(paint, tip.left + 3, tip.top + 1), RGB(255, 255, 0));
  EXPECT_EQ(GetPixel(paint, tip.left, tip.top + 3), RGB(0, 0, 0));
  win::WriteBitmapToPng(g_screen, controltest::PngPath(dir, "iconbutton-tip.png").c_str());
  button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(-5, 200));  // out of the button
  win::SetWindowDCFactory(nullptr);
  EXPECT_FALSE(button.m_bTipShown);
  EXPECT_NE(GetCapture(), button.m_hWnd);
  // Compared as one truth value: a failure reports a line, not two lists of 109,200 colours.
  EXPECT_TRUE(pixels() == before) << "every pixel back";
  // Near the right edge the tip moves left to stay inside the parent.
  win::SetWindowDCFactory(&ScreenDC);
  // The message goes straight to the button, so the point may lie outside it. A tip starting at
  // 410 would pass the limit of 415, 5 short of the parent's edge at 420, so its right side is
  // held there.
  button.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(410, r.top + 10));
  EXPECT_EQ(button.GetTipRect().right, 420 - 5);
  button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(-5, 200));
  win::SetWindowDCFactory(nullptr);
  EXPECT_TRUE(pixels() == before);
  // A bitmap cannot be deleted while selected into a context, so the old one goes back first.
  SelectObject(paint, old);
  DeleteDC(paint);
  DeleteObject(g_screen);
}

TEST(RemoveMnemonicMarker, FirstMarkerOnly) {
  struct Case {
    const char* in;
    const char* out;
    int pos;
  } cases[] = {{"&Add", "Add", 0}, {"Save &As", "Save As", 5}, {"None", "None", -1}, {"a&&b", "a&b", 1}, {"", "", -1}};
  for (const Case& c : cases) {
    CString text(c.in);
    // The result is the index of the removed marker, or -1 without one. In "a&&b" the first & at 1
    // goes and the second stays, giving "a&b".
    EXPECT_EQ(RemoveMnemonicMarker(text), c.pos) << c.in;
    EXPECT_EQ(text, CString(c.out));
  }
}

}  // namespace
