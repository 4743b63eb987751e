#include "win/RenderWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TestSupport.h"
#include "win/CommCtrl.h"
#include "win/Dialogs.h"

namespace {

const char kTemplate[] = R"({
  "id": 30901, "name": "IDD_RENDER_TEST", "caption": "Render Test",
  "rect": [0, 0, 200, 90],
  "controls": [
    { "id": 100, "class": "Static", "text": "First line of text", "rect": [7, 7, 186, 10] },
    { "id": 101, "class": "progress", "rect": [7, 24, 186, 12] },
    { "id": 102, "class": "Button", "style": ["BS_GROUPBOX"], "text": "Group", "rect": [7, 40, 120, 40] },
    { "id": 1, "class": "Button", "style": ["BS_DEFPUSHBUTTON"], "text": "OK", "rect": [143, 66, 50, 14] }
  ] })";

INT_PTR DialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

TEST(RenderWindow, DialogWithFrameAndControls) {
  std::string error;
  ASSERT_TRUE(win::RegisterDialogTemplateJson(kTemplate, &error)) << error;
  HWND dialog = win::CreateDialogFromTemplate(*win::FindDialogTemplate(30901), nullptr, DialogProc, 0);
  ASSERT_TRUE(dialog);
  HWND bar = GetDlgItem(dialog, 101);
  SendMessageW(bar, PBM_SETRANGE32, 0, 10);
  SendMessageW(bar, PBM_SETPOS, 5, 0);
  ShowWindow(dialog, SW_SHOW);
  HBITMAP bitmap = win::RenderWindowToBitmap(dialog);
  ASSERT_TRUE(bitmap);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  RECT outer;
  GetWindowRect(dialog, &outer);
  auto toSurface = [&](HWND control, int x, int y) {
    POINT p{x, y};
    ClientToScreen(control, &p);
    return POINT{p.x - outer.left, p.y - outer.top};
  };
  // The caption bar is drawn above the client area.
  POINT client = toSurface(dialog, 0, 0);
  ASSERT_GT(client.y, 5);
  EXPECT_EQ(GetPixel(dc, outer.right - outer.left - 5, client.y / 2), GetSysColor(COLOR_ACTIVECAPTION));
  // The static text has dark ink inside its own rectangle.
  HWND text = GetDlgItem(dialog, 100);
  RECT r;
  GetClientRect(text, &r);
  int ink = 0;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) {
      POINT p = toSurface(text, x, y);
      COLORREF c = GetPixel(dc, p.x, p.y);
      if (GetRValue(c) < 100 && GetGValue(c) < 100) ++ink;
    }
  EXPECT_GT(ink, 20);
  // The bar is half filled: its left quarter differs from its right quarter.
  GetClientRect(bar, &r);
  POINT left = toSurface(bar, r.right / 4, r.bottom / 2);
  POINT right = toSurface(bar, r.right * 3 / 4, r.bottom / 2);
  EXPECT_NE(GetPixel(dc, left.x, left.y), GetPixel(dc, right.x, right.y));
  DeleteDC(dc);
  const char* keep = std::getenv("FOLINAR_PNG_DIR");
  testsupport::TempDir dir;
  std::string path = keep ? std::string(keep) + "/render-test.png" : dir / "render-test.png";
  ASSERT_TRUE(win::WriteBitmapToPng(bitmap, path.c_str()));
  auto size = testsupport::Run(
      {testsupport::Python(), "-c", "import sys; from PIL import Image; print(Image.open(sys.argv[1]).size)", path});
  EXPECT_EQ(size.out,
            "(" + std::to_string(outer.right - outer.left) + ", " + std::to_string(outer.bottom - outer.top) + ")\n")
      << size.err;
  DeleteObject(bitmap);
  EXPECT_FALSE(win::RenderWindowToPng(nullptr, path.c_str()));
  DestroyWindow(dialog);
  win::UnregisterDialogTemplate(30901);
}

const char kOwnerTemplate[] = R"({
  "id": 30902, "name": "IDD_RENDER_OWNER_TEST", "caption": "Owner",
  "rect": [0, 0, 120, 40],
  "controls": [
    { "id": 100, "class": "Static", "text": "Some text", "rect": [7, 7, 100, 10] },
    { "id": 103, "class": "Button", "style": ["BS_OWNERDRAW"], "text": "Drawn", "rect": [7, 20, 50, 14] }
  ] })";

// What the owner's drawing code was handed: how many times, and whether its
// context showed anything of the item (as code that culls asks).
int drawItems = 0;
int lastClipKind = ERROR;
BOOL lastItemVisible = FALSE;
INT_PTR CountDrawItems(HWND, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_DRAWITEM) {
    ++drawItems;
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    RECT box;
    lastClipKind = GetClipBox(item->hDC, &box);
    lastItemVisible = RectVisible(item->hDC, &item->rcItem);
  }
  return msg == WM_INITDIALOG || msg == WM_DRAWITEM;
}

// Paints outside a drawing to an image land nowhere; owner-drawn controls
// still ask their owner then (its code runs as they paint) with a context
// that shows nothing (an empty clip, so that costly drawing can be
// skipped), and a later drawing to an image has every control in it, the
// owner's context showing its item.
TEST(RenderWindow, PaintsNobodySeesLeaveTheImageWhole) {
  std::string error;
  ASSERT_TRUE(win::RegisterDialogTemplateJson(kOwnerTemplate, &error)) << error;
  HWND dialog = win::CreateDialogFromTemplate(*win::FindDialogTemplate(30902), nullptr, CountDrawItems, 0);
  ASSERT_TRUE(dialog);
  ShowWindow(dialog, SW_SHOW);
  drawItems = 0;
  for (int id : {100, 103}) {
    InvalidateRect(GetDlgItem(dialog, id), nullptr, TRUE);
    UpdateWindow(GetDlgItem(dialog, id));
  }
  EXPECT_EQ(drawItems, 1);
  EXPECT_EQ(lastClipKind, NULLREGION);
  EXPECT_FALSE(lastItemVisible);
  HBITMAP bitmap = win::RenderWindowToBitmap(dialog);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(drawItems, 2);
  EXPECT_NE(lastClipKind, NULLREGION);
  EXPECT_NE(lastClipKind, ERROR);
  EXPECT_TRUE(lastItemVisible);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  RECT outer, r;
  GetWindowRect(dialog, &outer);
  HWND text = GetDlgItem(dialog, 100);
  GetClientRect(text, &r);
  int ink = 0;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) {
      POINT p{x, y};
      ClientToScreen(text, &p);
      COLORREF c = GetPixel(dc, p.x - outer.left, p.y - outer.top);
      if (GetRValue(c) < 100 && GetGValue(c) < 100) ++ink;
    }
  EXPECT_GT(ink, 20);
  DeleteDC(dc);
  DeleteObject(bitmap);
  DestroyWindow(dialog);
  win::UnregisterDialogTemplate(30902);
}

}  // namespace
