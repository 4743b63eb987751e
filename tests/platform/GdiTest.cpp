#include "win/Gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "win/GdiInternal.h"

namespace {

// A memory context with a white bitmap of the given size.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Canvas(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, w, h);
    old = SelectObject(dc, static_cast<HGDIOBJ>(bitmap));
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // The columns of row y that are not white, as a string of '#' and '.'.
  std::string Row(int y, int from, int to) const {
    std::string s;
    for (int x = from; x < to; ++x) s += GetPixel(dc, x, y) == RGB(255, 255, 255) ? '.' : '#';
    return s;
  }
  // Bounding box of the pixels that are not white.
  RECT Ink() const {
    win::PixelBuffer p;
    win::GetDCPixels(dc, &p);
    RECT r{p.width, p.height, -1, -1};
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
};

TEST(Gdi, PrimitivesCoverThePlatformsPixels) {
  // Right and bottom edges are excluded; lines stop before their end point.
  struct Case {
    const char* name;
    void (*draw)(HDC);
    int row;
    const char* expected;  // columns 0..9 of the row
  } cases[] = {
      {"FillRect",
       [](HDC dc) {
         RECT r{2, 2, 6, 6};
         FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
       },
       2, "..####...."},
      {"FrameRect middle row",
       [](HDC dc) {
         RECT r{2, 2, 6, 6};
         FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
       },
       3, "..#..#...."},
      {"Rectangle outline", [](HDC dc) { Rectangle(dc, 1, 1, 8, 8); }, 4, ".#.....#.."},
      {"Rectangle top", [](HDC dc) { Rectangle(dc, 1, 1, 8, 8); }, 1, ".#######.."},
      {"LineTo right",
       [](HDC dc) {
         MoveToEx(dc, 1, 0, nullptr);
         LineTo(dc, 5, 0);
       },
       0, ".####....."},
      {"LineTo left",
       [](HDC dc) {
         MoveToEx(dc, 5, 0, nullptr);
         LineTo(dc, 1, 0);
       },
       0, "..####...."},
      {"null pen rectangle",
       [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         SelectObject(dc, GetStockObject(BLACK_BRUSH));
         Rectangle(dc, 1, 1, 5, 5);
       },
       1, ".###......"},
      {"viewport origin",
       [](HDC dc) {
         SetViewportOrgEx(dc, 3, 0, nullptr);
         RECT r{0, 0, 2, 1};
         FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
       },
       0, "...##....."},
      {"clip rectangle",
       [](HDC dc) {
         IntersectClipRect(dc, 4, 0, 10, 10);
         RECT r{0, 0, 6, 1};
         FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
       },
       0, "....##...."},
      {"excluded rectangle",
       [](HDC dc) {
         ExcludeClipRect(dc, 2, 0, 4, 10);
         RECT r{0, 0, 6, 1};
         FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
       },
       0, "##..##...."},
      {"system colour brush shorthand",
       [](HDC dc) {
         RECT r{0, 0, 3, 1};
         FillRect(dc, &r, (HBRUSH)(COLOR_WINDOWTEXT + 1));
       },
       0, "###......."},
      {"PatBlt",
       [](HDC dc) {
         SelectObject(dc, GetStockObject(BLACK_BRUSH));
         PatBlt(dc, 7, 0, 2, 1, PATCOPY);
       },
       0, ".......##."},
  };
  for (const Case& c : cases) {
    Canvas canvas(10, 10);
    int saved = SaveDC(canvas.dc);
    c.draw(canvas.dc);
    // Restoring undoes origins, clipping and selections; the pixels stay.
    RestoreDC(canvas.dc, saved);
    EXPECT_EQ(canvas.Row(c.row, 0, 10), c.expected) << c.name;
    RECT box;
    EXPECT_EQ(GetClipBox(canvas.dc, &box), SIMPLEREGION) << c.name;
    EXPECT_EQ(box.left, 0) << c.name;
    EXPECT_EQ(box.right, 10) << c.name;
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), GetStockObject(BLACK_PEN)) << c.name;
  }
}

TEST(Gdi, ColoursAndPixelLayout) {
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 3;
  info.bmiHeader.biHeight = -2;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(dib);
  ASSERT_TRUE(bits);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, static_cast<HGDIOBJ>(dib));
  SetPixel(dc, 1, 1, RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(10, 20, 30));
  win::PixelBuffer p;
  ASSERT_TRUE(win::GetBitmapPixels(dib, &p));
  EXPECT_EQ(p.data, bits);
  EXPECT_EQ(p.width, 3);
  EXPECT_EQ(p.height, 2);
  EXPECT_EQ(p.stride, 12);
  const unsigned char* px = p.data + p.stride + 4;  // B, G, R in memory
  EXPECT_EQ(px[0], 30);
  EXPECT_EQ(px[1], 20);
  EXPECT_EQ(px[2], 10);
  // Writing pixels directly shows through GetPixel and GetBitmapBits.
  p.data[0] = 0xFF;  // blue of (0, 0)
  win::MarkPixelsDirty(dib);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
  unsigned char bytes[24];
  EXPECT_EQ(GetBitmapBits(dib, sizeof bytes, bytes), 24);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[3], 0);  // the fourth byte reads as 0
  BITMAP bm{};
  EXPECT_EQ(GetObject(dib, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidthBytes, 12);
  EXPECT_EQ(GetPixel(dc, 5, 5), CLR_INVALID);
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
}

TEST(Gdi, BlockTransfers) {
  Canvas source(4, 4);
  SetPixel(source.dc, 0, 0, RGB(255, 0, 0));
  SetPixel(source.dc, 1, 0, RGB(0, 0, 0));
  Canvas dest(4, 4);
  ASSERT_TRUE(BitBlt(dest.dc, 2, 2, 2, 2, source.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(dest.dc, 2, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dest.dc, 3, 2), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dest.dc, 1, 1), RGB(255, 255, 255));
  // XOR twice gives the original back.
  BitBlt(dest.dc, 0, 0, 4, 4, source.dc, 0, 0, SRCINVERT);
  EXPECT_EQ(GetPixel(dest.dc, 0, 0), RGB(0, 255, 255));
  BitBlt(dest.dc, 0, 0, 4, 4, source.dc, 0, 0, SRCINVERT);
  EXPECT_EQ(GetPixel(dest.dc, 0, 0), RGB(255, 255, 255));
  // Overlapping copy within one bitmap reads the old pixels.
  Canvas strip(6, 1);
  SetPixel(strip.dc, 0, 0, RGB(0, 0, 0));
  BitBlt(strip.dc, 1, 0, 5, 1, strip.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(strip.Row(0, 0, 6), "##....");
  // A source rectangle partly outside its bitmap copies only what is there;
  // the rest of the destination keeps its pixels.
  Canvas edge(6, 2);
  PatBlt(edge.dc, 0, 0, 6, 2, BLACKNESS);
  ASSERT_TRUE(BitBlt(edge.dc, 0, 0, 6, 2, source.dc, -1, 3, SRCCOPY));
  EXPECT_EQ(edge.Row(0, 0, 6), "#....#");
  EXPECT_EQ(edge.Row(1, 0, 6), "######");
  ASSERT_TRUE(BitBlt(edge.dc, 0, 0, 6, 2, source.dc, -2, -1, SRCCOPY));
  EXPECT_EQ(edge.Row(0, 0, 6), "#....#");
  EXPECT_EQ(edge.Row(1, 0, 6), "####..");  // kept, kept, red, black, white, white
  // Stretching doubles every pixel.
  Canvas wide(8, 2);
  StretchBlt(wide.dc, 0, 0, 8, 2, source.dc, 0, 0, 4, 1, SRCCOPY);
  EXPECT_EQ(GetPixel(wide.dc, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(wide.Row(0, 0, 8), "####....");
  // A raster operation that needs a source fails without one.
  EXPECT_FALSE(BitBlt(dest.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
}

TEST(Gdi, ObjectsSurviveDeletionWhileSelected) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HGDIOBJ old = SelectObject(dc, static_cast<HGDIOBJ>(pen));
  EXPECT_EQ(old, GetStockObject(BLACK_PEN));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen));  // already deleted, still selected
  LOGPEN log{};
  EXPECT_EQ(GetObject(GetCurrentObject(dc, OBJ_PEN), sizeof log, &log), static_cast<int>(sizeof log));
  EXPECT_EQ(log.lopnColor, RGB(1, 2, 3));
  SelectObject(dc, old);                                   // frees the pen
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock objects stay
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
  // A bitmap can be selected into one context at a time.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_TRUE(SelectObject(dc, bitmap));
  EXPECT_EQ(SelectObject(other, bitmap), nullptr);
  DeleteDC(other);
  DeleteDC(dc);  // releases the selected bitmap
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(Gdi, TheStockBitmapGoesBackIntoEveryContext) {
  // Contexts drawing at the same time each take a bitmap of their own and
  // give the stock one back before they are deleted, in any order.
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(nullptr);
  HBITMAP a = CreateCompatibleBitmap(first, 2, 2);
  HBITMAP b = CreateCompatibleBitmap(second, 2, 2);
  HGDIOBJ stock = SelectObject(first, a);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(SelectObject(second, b), stock);
  EXPECT_EQ(SelectObject(first, stock), a);
  EXPECT_EQ(SelectObject(second, stock), b);  // while the first still holds it
  DeleteDC(first);
  // A context made after one that held the stock bitmap was deleted.
  HDC third = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(third, a), stock);
  EXPECT_EQ(SelectObject(third, stock), a);
  DeleteDC(third);
  DeleteDC(second);
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_TRUE(DeleteObject(b));
}

TEST(Gdi, MemoryContextsNeverDrawOnTheStockBitmapsSurface) {
  // Contexts on different threads each start on the stock bitmap and get
  // it back before they are deleted; a drawing context made on one
  // surface from two threads at once corrupts that surface's lists (seen
  // as a heap corrupted now and then by pages tested on two threads). So
  // no two memory contexts ever draw on one surface through it.
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(nullptr);
  EXPECT_NE(first->surface, second->surface);
  HBITMAP a = CreateCompatibleBitmap(first, 2, 2);
  HGDIOBJ stock = SelectObject(first, a);
  EXPECT_EQ(first->surface, static_cast<cairo_surface_t*>(a->surface));
  SelectObject(first, stock);
  EXPECT_NE(first->surface, second->surface);
  EXPECT_NE(first->surface, static_cast<cairo_surface_t*>(a->surface));
  DeleteDC(first);
  DeleteDC(second);
  EXPECT_TRUE(DeleteObject(a));
}

TEST(Gdi, MappingModes) {
  HDC dc = CreateCompatibleDC(nullptr);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 100, 100, nullptr);
  SetViewportExtEx(dc, 50, -200, nullptr);
  SetViewportOrgEx(dc, 10, 300, nullptr);
  POINT p[] = {{20, 30}};
  LPtoDP(dc, p, 1);
  EXPECT_EQ(p[0].x, 20);
  EXPECT_EQ(p[0].y, 240);
  DPtoLP(dc, p, 1);
  EXPECT_EQ(p[0].x, 20);
  EXPECT_EQ(p[0].y, 30);
  SetMapMode(dc, MM_LOENGLISH);  // 0.01 inch per unit, y up
  POINT q[] = {{100, 100}};
  LPtoDP(dc, q, 1);
  EXPECT_EQ(q[0].x, 106);  // 10 + 96
  EXPECT_EQ(q[0].y, 204);  // 300 - 96
  DeleteDC(dc);
}

TEST(Gdi, TextMetricsAndExtents) {
  Canvas canvas(400, 200);
  HFONT font = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                          PROOF_QUALITY, 0, "Arial");
  HFONT bold = CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                          PROOF_QUALITY, 0, "Arial");
  HGDIOBJ old = SelectObject(canvas.dc, static_cast<HGDIOBJ>(font));
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(canvas.dc, &tm));
  EXPECT_GE(tm.tmHeight, 20);
  EXPECT_LE(tm.tmHeight, 26);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 20);
  SIZE plain, wide, empty;
  GetTextExtentPoint32(canvas.dc, "Hello world", 11, &plain);
  EXPECT_EQ(plain.cy, tm.tmHeight);
  EXPECT_GT(plain.cx, 80);
  GetTextExtentPoint32(canvas.dc, u"Hello world", 11, &wide);
  EXPECT_EQ(wide.cx, plain.cx);  // narrow (UTF-8) and wide text agree
  GetTextExtentPoint32(canvas.dc, "", 0, &empty);
  EXPECT_EQ(empty.cx, 0);
  SelectObject(canvas.dc, static_cast<HGDIOBJ>(bold));
  SIZE heavy;
  GetTextExtentPoint32(canvas.dc, "Hello world", 11, &heavy);
  EXPECT_GT(heavy.cx, plain.cx);
  // A positive height is the cell height, a negative one the character height.
  LOGFONT cell{};
  cell.lfHeight = tm.tmHeight;
  std::strcpy(cell.lfFaceName, "Arial");
  HFONT sameCell = CreateFontIndirect(&cell);
  SelectObject(canvas.dc, static_cast<HGDIOBJ>(sameCell));
  TEXTMETRIC tm2;
  GetTextMetrics(canvas.dc, &tm2);
  EXPECT_NEAR(tm2.tmHeight, tm.tmHeight, 1);
  SelectObject(canvas.dc, old);
  DeleteObject(font);
  DeleteObject(bold);
  DeleteObject(sameCell);
  // The face name reads back through the narrow record.
  LOGFONT back{};
  GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof back, &back);
  EXPECT_STREQ(back.lfFaceName, "MS Shell Dlg");
}

TEST(Gdi, DrawTextLayout) {
  Canvas canvas(300, 200);
  SetBkMode(canvas.dc, TRANSPARENT);
  TEXTMETRIC tm;
  GetTextMetrics(canvas.dc, &tm);
  const char* longText = "The quick brown fox jumps over the lazy dog again and again";
  // DT_CALCRECT measures without drawing: one line grows to the right...
  RECT one{10, 10, 20, 20};
  int h = DrawText(canvas.dc, longText, -1, &one, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(h, tm.tmHeight);
  EXPECT_GT(one.right, 200);
  EXPECT_EQ(one.bottom, 10 + tm.tmHeight);
  // ...with DT_WORDBREAK it keeps the width and grows down.
  RECT wrapped{10, 10, 110, 20};
  h = DrawText(canvas.dc, longText, -1, &wrapped, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_LE(wrapped.right, 110);
  EXPECT_GE(h, 3 * tm.tmHeight);
  EXPECT_EQ(canvas.Ink().right, -1);  // nothing drawn
  // Mnemonic markers take no room; DT_NOPREFIX shows them.
  RECT a{0, 0, 0, 0}, b{0, 0, 0, 0}, c{0, 0, 0, 0};
  DrawText(canvas.dc, "&File", -1, &a, DT_CALCRECT);
  DrawText(canvas.dc, "File", -1, &b, DT_CALCRECT);
  DrawText(canvas.dc, "&File", -1, &c, DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(a.right, b.right);
  EXPECT_GT(c.right, b.right);
  // Line breaks count without DT_SINGLELINE.
  RECT lines{0, 0, 0, 0};
  EXPECT_EQ(DrawText(canvas.dc, "a\r\nb\nc", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);
  // End ellipsis keeps the text inside its rectangle; clipping holds the rest.
  RECT box{20, 20, 120, 40};
  DrawText(canvas.dc, longText, -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS);
  RECT ink = canvas.Ink();
  EXPECT_GE(ink.left, 20);
  EXPECT_LE(ink.right, 120);
  // Centred text sits in the middle of its rectangle.
  Canvas centred(200, 40);
  SetBkMode(centred.dc, TRANSPARENT);
  RECT whole{0, 0, 200, 40};
  DrawText(centred.dc, "Mid", -1, &whole, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  RECT mid = centred.Ink();
  EXPECT_NEAR((mid.left + mid.right) / 2.0, 100, 3);
  EXPECT_NEAR((mid.top + mid.bottom) / 2.0, 20, 4);
}

TEST(Gdi, OpaqueTextFillsItsBackground) {
  Canvas canvas(100, 30);
  SetBkColor(canvas.dc, RGB(0, 0, 255));
  TextOut(canvas.dc, 5, 5, "x", 1);
  EXPECT_EQ(GetPixel(canvas.dc, 5, 5), RGB(0, 0, 255));
  Canvas clear(100, 30);
  SetBkMode(clear.dc, TRANSPARENT);
  TextOut(clear.dc, 5, 5, "x", 1);
  EXPECT_EQ(GetPixel(clear.dc, 5, 5), RGB(255, 255, 255));
}

TEST(Gdi, WritesPngThatAnotherReaderSees) {
  testsupport::TempDir dir;
  Canvas canvas(20, 10);
  RECT r{0, 0, 10, 10};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(canvas.dc, &r, red);
  DeleteObject(red);
  std::string path = dir / "out.png";
  ASSERT_TRUE(win::WriteDCToPng(canvas.dc, path.c_str()));
  auto result = testsupport::Run({testsupport::Python(), "-c",
                                  "import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB'); "
                                  "print(im.size, im.getpixel((2, 2)), im.getpixel((15, 5)))",
                                  path});
  EXPECT_EQ(result.out, "(20, 10) (255, 0, 0) (255, 255, 255)\n") << result.err;
  EXPECT_FALSE(win::WriteDCToPng(canvas.dc, (dir / "missing/x.png").c_str()));
  HDC bare = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(win::WriteDCToPng(bare, (dir / "bare.png").c_str()));
  DeleteDC(bare);
}

// Clips of one rectangle are worked out without cairo; every answer must be
// the one a cairo region gives after the same operations, down to the
// extents an emptied region keeps (a clip box a paint handler can read).
TEST(Gdi, RegionsOfOneRectangleAnswerAsCairoRegions) {
  using Rect = cairo_rectangle_int_t;
  struct Op {
    char kind;  // 'i' intersect, 's' subtract, 't' translate by (x, y)
    Rect r;
  };
  const Rect whole{-(1 << 21), -(1 << 21), 1 << 22, 1 << 22};
  struct Case {
    const char* name;
    Rect start;
    std::vector<Op> ops;
  } cases[] = {
      {"a paint nobody sees", whole, {{'i', {0, 0, 0, 0}}}},
      {"emptied, then moved", {5, 6, 10, 10}, {{'i', {40, 40, 3, 3}}, {'t', {7, -2, 0, 0}}, {'i', {0, 0, 99, 99}}}},
      {"overlapping", {0, 0, 10, 10}, {{'i', {4, -3, 20, 8}}, {'t', {-1, 2, 0, 0}}}},
      {"touching edges only", {0, 0, 10, 10}, {{'i', {10, 0, 5, 5}}}},
      {"a rectangle of negative size", {0, 0, 10, 10}, {{'i', {8, 8, -4, 3}}}},
      {"nothing taken away", {0, 0, 10, 10}, {{'s', {20, 0, 5, 5}}, {'s', {2, 2, 0, 4}}}},
      {"a hole makes many", {0, 0, 10, 10}, {{'s', {3, 3, 4, 4}}, {'i', {0, 0, 5, 10}}, {'t', {1, 1, 0, 0}}}},
      {"taken away whole", {2, 3, 4, 4}, {{'s', {0, 0, 10, 10}}, {'i', {0, 0, 10, 10}}}},
      {"taken from empty", {5, 5, 0, 0}, {{'s', {0, 0, 10, 10}}}},
  };
  const auto& d = win::Drawing();
  for (const Case& c : cases) {
    gdi::Region ours(c.start);
    cairo_region_t* theirs = d.cairo_region_create_rectangle(&c.start);
    for (const Op& op : c.ops) {
      if (op.kind == 'i') {
        ours.Intersect(op.r);
        d.cairo_region_intersect_rectangle(theirs, &op.r);
      } else if (op.kind == 's') {
        ours.Subtract(op.r);
        d.cairo_region_subtract_rectangle(theirs, &op.r);
      } else {
        ours.Translate(op.r.x, op.r.y);
        d.cairo_region_translate(theirs, op.r.x, op.r.y);
      }
      auto text = [](const Rect& r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
               std::to_string(r.height);
      };
      Rect extents;
      d.cairo_region_get_extents(theirs, &extents);
      EXPECT_EQ(text(ours.Extents()), text(extents)) << c.name;
      ASSERT_EQ(ours.Count(), d.cairo_region_num_rectangles(theirs)) << c.name;
      for (int i = 0; i < ours.Count(); ++i) {
        Rect r;
        d.cairo_region_get_rectangle(theirs, i, &r);
        EXPECT_EQ(text(ours.Rectangle(i)), text(r)) << c.name << " rectangle " << i;
      }
      for (int y = -2; y < 14; y += 3)
        for (int x = -2; x < 14; x += 3)
          EXPECT_EQ(ours.Contains(x, y), bool(d.cairo_region_contains_point(theirs, x, y))) << c.name;
      // As a cairo region again, and as a copy, it is still the same.
      cairo_region_t* back = gdi::Region(ours).CairoCopy();
      EXPECT_TRUE(d.cairo_region_equal(back, theirs)) << c.name;
      Rect backExtents;
      d.cairo_region_get_extents(back, &backExtents);
      EXPECT_EQ(text(backExtents), text(extents)) << c.name;
      d.cairo_region_destroy(back);
    }
    d.cairo_region_destroy(theirs);
  }
}

// The context a window without a surface hands out draws on a scratch
// surface made when it is first drawn or read on: what is drawn reads back,
// and its clip box is its size before anything is made. Clipped to nothing
// (a paint nobody sees), it says so and draws nothing.
TEST(Gdi, ScratchWindowContextsDrawAndReadAsBefore) {
  HDC dc = win::CreateScratchWindowDC(nullptr, 6, 4);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right - box.left, 6);
  EXPECT_EQ(box.bottom - box.top, 4);
  EXPECT_EQ(GetPixel(dc, 5, 3), RGB(0, 0, 0));  // a new surface is black
  RECT part{1, 1, 3, 3};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  EXPECT_EQ(FillRect(dc, &part, red), 1);
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 0));
  DeleteDC(dc);

  dc = win::CreateScratchWindowDC(nullptr, 6, 4);
  EXPECT_EQ(IntersectClipRect(dc, 0, 0, 0, 0), NULLREGION);
  EXPECT_EQ(FillRect(dc, &part, red), 1);
  EXPECT_FALSE(RectVisible(dc, &part));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 0));
  DeleteDC(dc);
  DeleteObject(red);
}

TEST(Gdi, RectangleHelpers) {
  RECT a{0, 0, 10, 10}, b{5, 5, 15, 15}, out;
  EXPECT_TRUE(IntersectRect(&out, &a, &b));
  RECT expected{5, 5, 10, 10};
  EXPECT_TRUE(EqualRect(&out, &expected));
  RECT c{20, 20, 30, 30};
  EXPECT_FALSE(IntersectRect(&out, &a, &c));
  EXPECT_TRUE(IsRectEmpty(&out));
  EXPECT_EQ(MulDiv(10, 3, 4), 8);  // 7.5 rounds away from zero
  EXPECT_EQ(MulDiv(-10, 3, 4), -8);
  EXPECT_EQ(MulDiv(1, 2, 0), -1);
  RECT top{0, 0, 10, 4};
  EXPECT_TRUE(SubtractRect(&out, &a, &top));
  EXPECT_EQ(out.top, 4);
}

}  // namespace

#include "mfc/GdiObjects.h"

namespace {

TEST(GdiClasses, WrappersDrawAndMeasure) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 10, 10));
  CBitmap* old = dc.SelectObject(&bitmap);
  ASSERT_TRUE(old);
  dc.FillSolidRect(0, 0, 10, 10, RGB(255, 255, 255));
  dc.Draw3dRect(1, 1, 5, 5, RGB(255, 0, 0), RGB(0, 0, 255));
  struct Case {
    int x, y;
    COLORREF expected;
  } cases[] = {
      {1, 1, RGB(255, 0, 0)}, {4, 1, RGB(255, 0, 0)},     {5, 1, RGB(0, 0, 255)},
      {1, 5, RGB(0, 0, 255)}, {3, 3, RGB(255, 255, 255)}, {6, 6, RGB(255, 255, 255)},
  };
  for (const Case& c : cases) EXPECT_EQ(dc.GetPixel(c.x, c.y), c.expected) << c.x << "," << c.y;
  // FillSolidRect leaves the background colour as it was.
  EXPECT_EQ(dc.GetBkColor(), RGB(255, 255, 255));
  // A 10-point font is 13 pixels high at 96 pixels per inch.
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(100, "Arial"));
  LOGFONT log{};
  font.GetLogFont(&log);
  EXPECT_EQ(log.lfHeight, -13);
  CFont* previous = dc.SelectObject(&font);
  EXPECT_EQ(dc.GetCurrentFont()->m_hObject, font.m_hObject);
  CSize size = dc.GetTextExtent(CStringA("Mmm"));
  EXPECT_GT(size.cx, 20);
  dc.SelectObject(previous);
  dc.SelectObject(old);
  // The same handle gives the same temporary wrapper.
  EXPECT_EQ(CFont::FromHandle(font), CFont::FromHandle(font));
  DeleteTempGdiObjects();
}

}  // namespace
