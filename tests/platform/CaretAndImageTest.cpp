// The caret, the position of the last message taken, monochrome copies of
// icons and their disabled drawing, and the fixed-pitch face of the editor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "win/Gdi.h"
#include "win/WinUser.h"

namespace {

// The class is registered on the first call only, because a second registration under the same
// name would fail. Each caller destroys its own window.
HWND MakeWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "CaretTestWindow";
    RegisterClassA(&wc);
    registered = true;
  }
  return CreateWindowExA(0, "CaretTestWindow", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                         nullptr);
}

TEST(Caret, CreateMoveShowHideDestroy) {
  HWND a = MakeWindow();
  HWND b = MakeWindow();
  EXPECT_FALSE(SetCaretPos(1, 1)) << "no caret yet";
  ASSERT_TRUE(CreateCaret(a, nullptr, 2, 15));
  // A snapshot: later checks ask for the state again instead of reading c, which does not follow
  // changes.
  win::CaretState c = win::GetCaretState();
  EXPECT_EQ(c.owner, a);
  EXPECT_EQ(c.width, 2);
  EXPECT_EQ(c.height, 15);
  EXPECT_FALSE(c.visible) << "a new caret is hidden";
  ASSERT_TRUE(SetCaretPos(30, 4));
  POINT p{};
  ASSERT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.x, 30);
  EXPECT_EQ(p.y, 4);
  EXPECT_FALSE(ShowCaret(b)) << "another window's caret";
  EXPECT_TRUE(ShowCaret(a));
  EXPECT_TRUE(win::GetCaretState().visible);
  // Extra shows are not saved up. The hide count goes from 1 at creation to 0 at the first show
  // and stays there, then to 2 after the two hides, so one show leaves 1 and the caret hidden. Had
  // this call brought it to -1, a single show would have been enough.
  EXPECT_FALSE(ShowCaret(a)) << "shown once is enough";
  // Null stands for whichever window owns the caret, so it passes the owner test that b failed
  // above.
  EXPECT_TRUE(HideCaret(nullptr));
  EXPECT_TRUE(HideCaret(a));
  EXPECT_TRUE(ShowCaret(a));
  EXPECT_FALSE(win::GetCaretState().visible) << "hidden twice needs two shows";
  EXPECT_TRUE(ShowCaret(nullptr));
  EXPECT_TRUE(win::GetCaretState().visible);
  // A new caret replaces the old one, of whichever window.
  ASSERT_TRUE(CreateCaret(b, nullptr, 1, 10));
  EXPECT_EQ(win::GetCaretState().owner, b);
  ASSERT_TRUE(GetCaretPos(&p));
  // The new caret starts at the origin; the 30 set for the old one is not carried over.
  EXPECT_EQ(p.x, 0);
  EXPECT_TRUE(DestroyCaret());
  EXPECT_FALSE(DestroyCaret());
  EXPECT_EQ(win::GetCaretState().owner, nullptr);
  // Destroying the owner takes its caret with it.
  ASSERT_TRUE(CreateCaret(a, nullptr, 2, 10));
  DestroyWindow(a);
  EXPECT_EQ(win::GetCaretState().owner, nullptr);
  EXPECT_FALSE(CreateCaret(a, nullptr, 2, 10)) << "no window, no caret";
  DestroyWindow(b);
}

// The position reported is the cursor's at posting for posted messages and
// at taking for the timer messages the queue makes.
TEST(MessagePos, PostedAndTimerMessagesCarryTheCursor) {
  HWND w = MakeWindow();
  MSG msg;
  // Empties the queue first, so that messages left from creating the window cannot be taken for
  // the ones posted below.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  SetCursorPos(-20, 700);
  PostMessageA(w, WM_USER, 0, 0);
  // Moving the cursor between posting and taking tells the two moments apart: the checks must see
  // -20, 700 and not 100, 50.
  SetCursorPos(100, 50);
  ASSERT_TRUE(PeekMessageA(&msg, w, WM_USER, WM_USER, PM_REMOVE));
  DWORD pos = GetMessagePos();
  // The position is packed as two unsigned 16-bit halves. The cast to short brings the sign back:
  // -20 is stored as 65516.
  EXPECT_EQ(short(LOWORD(pos)), -20);
  EXPECT_EQ(short(HIWORD(pos)), 700);
  EXPECT_EQ(msg.pt.x, -20);
  SetTimer(w, 7, 100, nullptr);
  // Moves the test clock to the timer's due time, so nothing has to wait. The cursor moves only
  // afterwards, and the new place is expected because the timer message is made when it is taken.
  win::AdvanceClock(100);
  SetCursorPos(333, 44);
  ASSERT_TRUE(PeekMessageA(&msg, w, WM_TIMER, WM_TIMER, PM_REMOVE));
  pos = GetMessagePos();
  EXPECT_EQ(short(LOWORD(pos)), 333);
  EXPECT_EQ(short(HIWORD(pos)), 44);
  KillTimer(w, 7);
  DestroyWindow(w);
}

// An icon of four quarters: opaque dark red, opaque light yellow, half-
// transparent black, fully transparent.
HICON QuarterIcon() {
  std::vector<DWORD> argb(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The top byte is alpha, followed by red, green and blue. 0x40 is 64 of 255, below half
      // opaque, which the monochrome copy and the disabled drawing both treat as absent.
      DWORD p = y < 16 ? (x < 16 ? 0xFF800000u : 0xFFFFFF80u) : (x < 16 ? 0x40000000u : 0u);
      argb[y * 32 + x] = p;
    }
  return CreateIconFromArgb(32, 32, argb.data());
}

// Paints the background, draws the icon over it and reads one pixel back, so a pixel the icon
// leaves out returns the background. The default green occurs nowhere in the test icon and cannot
// be mistaken for it. The size should be that of the icon, which is drawn unscaled at the corner.
COLORREF DrawnPixel(HICON icon, int size, int x, int y, COLORREF background = RGB(0, 128, 0)) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(size, size, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH brush = CreateSolidBrush(background);
  RECT all{0, 0, size, size};
  FillRect(dc, &all, brush);
  DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  COLORREF c = GetPixel(dc, x, y);
  // The bitmap has to be out of the device context before it is deleted, and the pixel must be
  // read before this swap.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteObject(brush);
  DeleteDC(dc);
  return c;
}

TEST(CopyImage, MonochromeIsBlackWhiteOrAbsentAtTheAskedSize) {
  HICON icon = QuarterIcon();
  auto mono = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, 16, 16, LR_MONOCHROME));
  ASSERT_NE(mono, nullptr);
  ASSERT_NE(mono, icon);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(mono, &info));
  BITMAP bm{};
  GetObjectA(info.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 16);
  DeleteObject(info.hbmColor);
  // At 16 by 16 each quarter is 8 pixels wide, so these points lie well inside one quarter each:
  // dark red turns black, light yellow turns white, and the two lower quarters show the green
  // behind them.
  struct Case {
    int x, y;
    COLORREF expected;
  } cases[] = {{3, 3, RGB(0, 0, 0)}, {12, 3, RGB(255, 255, 255)}, {3, 12, RGB(0, 128, 0)}, {12, 12, RGB(0, 128, 0)}};
  for (const Case& c : cases) EXPECT_EQ(DrawnPixel(mono, 16, c.x, c.y), c.expected) << c.x << "," << c.y;
  auto same = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, 0, 0, 0));
  EXPECT_EQ(DrawnPixel(same, 32, 3, 3), RGB(128, 0, 0)) << "a plain copy keeps colours and size";
  // The type must match the handle: an icon asked for as a bitmap gives null.
  EXPECT_EQ(CopyImage(icon, IMAGE_BITMAP, 0, 0, 0), nullptr);
  DestroyIcon(same);
  DestroyIcon(mono);
  DestroyIcon(icon);
}

TEST(DrawState, DisabledIconIsEmbossedFromItsDarkPixels) {
  HICON icon = QuarterIcon();
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(40, 40, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 40, 40};
  // System colour brushes belong to the system, so this one is not deleted with the other objects.
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  ASSERT_TRUE(
      DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 4, 4, 32, 32, DST_ICON | DSS_DISABLED));
  // The icon is drawn at 4, 4, so this is its pixel 6, 6, in the dark quarter. Its highlight copy,
  // shifted by one pixel, also covers this point, so the shadow has to be drawn on top.
  EXPECT_EQ(GetPixel(dc, 10, 10), GetSysColor(COLOR_BTNSHADOW)) << "dark quarter";
  // This is icon pixel 16, 5, the first column of the light quarter. Only the shifted copy of the
  // dark column 15 reaches it.
  EXPECT_EQ(GetPixel(dc, 4 + 16, 4 + 5), GetSysColor(COLOR_BTNHIGHLIGHT)) << "highlight one pixel right of it";
  EXPECT_EQ(GetPixel(dc, 30, 10), GetSysColor(COLOR_BTNFACE)) << "light quarter falls away";
  EXPECT_EQ(GetPixel(dc, 10, 30), GetSysColor(COLOR_BTNFACE)) << "half-transparent quarter falls away";
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DestroyIcon(icon);
}

// The editor's face gives every character one width, letters, digits and
// accented letters alike.
TEST(FixedPitchFace, EveryCharacterHasOneWidth) {
  HDC dc = CreateCompatibleDC(nullptr);
  // A negative height asks for a character height of 13 rather than a cell height.
  HFONT font =
      CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH, "Lucida Sans Typewriter");
  HGDIOBJ old = SelectObject(dc, font);
  SIZE one{};
  ASSERT_TRUE(GetTextExtentPoint32A(dc, "A", 1, &one));
  // Stops the test if nothing was measured; with zero widths the comparisons below would pass
  // without proving anything.
  ASSERT_GT(one.cx, 0);
  // Each text is 8 characters long, which the factor below relies on. The accented one takes 16
  // bytes, and the byte count is what is passed, so it also shows that width goes by character.
  for (const std::string text : {"iiiiiiii", "MMMMMMMM", "........",
                                 "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "W.i:M|0_"}) {
    SIZE s{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &s));
    EXPECT_NEAR(s.cx, 8 * one.cx, 1) << text;
  }
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  EXPECT_EQ(tm.tmPitchAndFamily & 1, 0) << "fixed pitch is reported by a cleared bit";
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

}  // namespace
