// The page preview on reportlab pages: where the page's pixels land for each
// rotation and crop box, drags that mark or zoom, the scrolled band of view
// mode 1, and pages that cannot be shown.
#include "controls/PageViewControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "ControlTestSupport.h"
#include "HostAPI.h"
#include "document/Geometry.h"

namespace {

using controltest::CTestParent;
using controltest::Snapshot;

// Page 0: 612 x 792 with a red box at (100, 500)-(200, 600). Page 1: the
// same turned 90 degrees. Page 2: crop box (100, 100)-(400, 500) holding a
// red box at (150, 300)-(250, 400). Page 3: a crop box of no height.
const char kScript[] = R"(
import sys
from reportlab.pdfgen import canvas
from reportlab.lib.colors import red
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
def box(x, y):
    c.setFillColor(red); c.setStrokeColor(red); c.rect(x, y, 100, 100, fill=1, stroke=0)
box(100, 500); c.showPage()
c.setPageRotation(90); box(100, 500); c.showPage()
c.setPageRotation(0); c.setCropBox((100, 100, 400, 500)); box(150, 300); c.showPage()
c.setCropBox((0, 300, 612, 300)); box(100, 500); c.showPage()
c.save()
)";

class PageViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    path = dir / "boxes.pdf";
    auto r = testsupport::Run({testsupport::Python(), "-c", kScript, path});
    ASSERT_EQ(r.status, 0) << r.err;
    ASPathName p = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
    doc = PDDocOpen(p, nullptr, nullptr, true);
    ASFileSysReleasePath(nullptr, p);
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override {
    if (doc) PDDocClose(doc);
  }

  static bool IsRed(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 80 && GetBValue(c) < 80; }

  void Show(CPageViewControl& view, int page, CRect r = CRect(10, 10, 210, 270)) {
    view.m_pdDoc = doc;
    view.m_nPageIndex = page;
    ASSERT_TRUE(view.Create("", WS_CHILD | WS_VISIBLE, r, &parent, 1200));
  }

  // Where a page point lands in the control, by the control's own matrix.
  static CPoint ViewOf(const CPageViewControl& view, double x, double y) {
    ASFixedRect r{FixedFromDouble(x), FixedFromDouble(y), FixedFromDouble(x), FixedFromDouble(y)};
    ASFixedRect v;
    ASFixedMatrix m = view.GetPageToViewMatrix();
    ASFixedMatrixTransformRect(&v, &m, &r);
    return CPoint(int(v.left / 65536.0 + 0.5), int(v.top / 65536.0 + 0.5));
  }

  CTestParent parent{420, 300};
  testsupport::TempDir dir;
  std::string path;
  PDDoc doc = nullptr;
};

TEST_F(PageViewTest, BoxLandsWhereThePageShowsItUpright) {
  struct Case {
    int page;
    const char* png;
    double boxLeft, boxBottom;  // page space
    bool portrait;              // as shown
  } cases[] = {{0, "pageview-upright.png", 100, 500, true},
               {1, "pageview-rotated.png", 100, 500, false},
               {2, "pageview-cropped.png", 150, 300, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    CPageViewControl view;
    Show(view, c.page);
    Snapshot shot(parent.m_hWnd);
    shot.WritePng(controltest::PngPath(dir, c.png));
    RECT red = shot.Bounds(view.m_hWnd, IsRed);
    ASSERT_LT(red.left, red.right) << "the box is drawn";
    // The box's corners by the matrix; the rotation decides which of them
    // ends up top left.
    CPoint a = ViewOf(view, c.boxLeft, c.boxBottom), b = ViewOf(view, c.boxLeft + 100, c.boxBottom + 100);
    CRect expected(a, b);
    expected.NormalizeRect();
    EXPECT_NEAR(red.left, expected.left, 1);
    EXPECT_NEAR(red.top, expected.top, 1);
    EXPECT_NEAR(red.right, expected.right, 1);
    EXPECT_NEAR(red.bottom, expected.bottom, 1);
    CRect page = view.GetPageRect();
    // Fitted, aspect kept: one side of the page as shown fills the control.
    CPoint p0 = ViewOf(view, 0, 0), p1 = ViewOf(view, 612, 792);
    EXPECT_EQ(std::abs(p1.y - p0.y) > std::abs(p1.x - p0.x), c.portrait || c.page == 2);
    if (c.page == 1) {
      // Turned 90 degrees clockwise: the page's top edge is on the right, so
      // a box in the page's upper left shows in the upper right.
      EXPECT_GT(red.left, page.CenterPoint().x);
      EXPECT_LT(red.bottom, page.CenterPoint().y);
    }
    EXPECT_TRUE(IsRectDefined(view.m_VisiblePageArea));
    view.DestroyWindow();
  }
}

TEST_F(PageViewTest, DragMarksTheAreaAndCallsBack) {
  CPageViewControl view;
  view.m_bSelectionAllowed = TRUE;
  view.m_bShowMarkedArea = TRUE;
  struct Seen {
    ASFixedRect area{};
    int page = -1, calls = 0;
  } seen;
  view.m_pfnSelectionCallback = [](const ASFixedRect& area, int page, void* data) {
    auto* s = static_cast<Seen*>(data);
    s->area = area;
    s->page = page;
    ++s->calls;
  };
  view.m_pSelectionClientData = &seen;
  Show(view, 0);
  { Snapshot first(parent.m_hWnd); }
  CPoint a = ViewOf(view, 100, 600), b = ViewOf(view, 200, 500);
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a.x, a.y));
  EXPECT_EQ(GetCapture(), view.m_hWnd);
  view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(b.x, b.y));
  view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(b.x, b.y));
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.page, 0);
  double points = 612.0 / 200.0;  // one pixel, in points
  EXPECT_NEAR(seen.area.left / 65536.0, 100, points);
  EXPECT_NEAR(seen.area.right / 65536.0, 200, points);
  EXPECT_NEAR(std::max(seen.area.top, seen.area.bottom) / 65536.0, 600, points);
  EXPECT_NEAR(std::min(seen.area.top, seen.area.bottom) / 65536.0, 500, points);
  Snapshot marked(parent.m_hWnd);
  marked.WritePng(controltest::PngPath(dir, "pageview-marked.png"));
  // A click without moving keeps the area and still calls back.
  ASFixedRect before = view.m_MarkedArea;
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
  view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(51, 51));
  EXPECT_EQ(seen.calls, 2);
  EXPECT_EQ(view.m_MarkedArea.left, before.left);
  EXPECT_EQ(view.m_MarkedArea.top, before.top);
  // A drag past the page's edge is cut at it.
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a.x, a.y));
  view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(205, 265));
  EXPECT_NEAR(view.m_MarkedArea.right / 65536.0, 612, points);
  EXPECT_NEAR(std::min(view.m_MarkedArea.top, view.m_MarkedArea.bottom) / 65536.0, 0, points);
}

TEST_F(PageViewTest, ZoomFillsTheControlWithAQuarter) {
  CPageViewControl view;
  view.m_bSelectionAllowed = TRUE;
  view.m_bZoomMode = TRUE;
  Show(view, 0, CRect(10, 10, 210, 269));  // the page's own aspect
  { Snapshot first(parent.m_hWnd); }
  // The upper-left quarter: (0, 396)-(306, 792).
  CPoint a = ViewOf(view, 0, 792), b = ViewOf(view, 306, 396);
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a.x, a.y));
  view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(b.x, b.y));
  Snapshot zoomed(parent.m_hWnd);
  zoomed.WritePng(controltest::PngPath(dir, "pageview-zoomed.png"));
  // The box (100, 500)-(200, 600) is now twice as large.
  RECT red = zoomed.Bounds(view.m_hWnd, IsRed);
  EXPECT_NEAR(red.right - red.left, 2 * 100 * 200 / 612.0, 3);
  EXPECT_NEAR(view.m_VisiblePageArea.left / 65536.0, 0, 2);
  EXPECT_NEAR(view.m_VisiblePageArea.right / 65536.0, 306, 3);
  view.ClearSelection();
  view.Invalidate();
  Snapshot whole(parent.m_hWnd);
  RECT again = whole.Bounds(view.m_hWnd, IsRed);
  EXPECT_NEAR(again.right - again.left, 100 * 200 / 612.0, 2);
}

TEST_F(PageViewTest, ViewModeOneScrollsABandAlongThePage) {
  CPageViewControl view;
  view.m_nViewMode = 1;
  Show(view, 0, CRect(10, 10, 210, 110));  // k = 0.5: V = 306 points of 792
  for (double p : {0.0, 1.0}) {
    view.m_dScrollPos = p;
    view.Invalidate();
    Snapshot shot(parent.m_hWnd);
    shot.WritePng(controltest::PngPath(dir, p == 0 ? "pageview-band-top.png" : "pageview-band-end.png"));
    EXPECT_NEAR(view.m_dVisibleFraction, 306.0 / 792.0, 1e-6);
    // The band's top (the control's top) is the crop box's top at 0 and
    // H - V points lower at 1; the width fills the control.
    double top = std::max(view.m_VisiblePageArea.top, view.m_VisiblePageArea.bottom) / 65536.0;
    EXPECT_NEAR(top, p == 0 ? 792 : 306, 1);
    EXPECT_NEAR(view.m_VisiblePageArea.left / 65536.0, 0, 1);
    EXPECT_NEAR(view.m_VisiblePageArea.right / 65536.0, 612, 1);
    RECT red = shot.Bounds(view.m_hWnd, IsRed);
    EXPECT_EQ(red.left < red.right, p == 0) << "the box is near the top";
  }
}

TEST_F(PageViewTest, NothingToShowSaysSo) {
  struct Case {
    int page;
    int mode;
    const char* png;
  } cases[] = {{-1, 0, "pageview-none.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.png);
    CPageViewControl view;
    view.m_nViewMode = c.mode;
    Show(view, c.page);
    Snapshot shot(parent.m_hWnd);
    shot.WritePng(controltest::PngPath(dir, c.png));
    EXPECT_FALSE(IsRectDefined(view.m_VisiblePageArea));
    RECT ink = shot.Bounds(view.m_hWnd, [](COLORREF colour) { return GetRValue(colour) < 100; });
    ASSERT_LT(ink.left, ink.right) << "the words are drawn";
    EXPECT_NEAR((ink.left + ink.right) / 2, 100, 3);
    EXPECT_LT(ink.top, 130 + 8);
    EXPECT_GT(ink.bottom, 130 - 4);
    view.DestroyWindow();
  }
  // A page index past the end shows the last page and keeps its index. Its
  // crop box has no height: the host shows the media box instead, and the
  // band of view mode 1 is computed without dividing by nothing.
  for (int mode : {0, 1}) {
    CPageViewControl last;
    last.m_nViewMode = mode;
    Show(last, 99);
    Snapshot shot(parent.m_hWnd);
    EXPECT_EQ(last.m_nPageIndex, 3);
    EXPECT_TRUE(IsRectDefined(last.m_VisiblePageArea));
    EXPECT_TRUE(last.m_dVisibleFraction >= 0 && last.m_dVisibleFraction <= 1) << last.m_dVisibleFraction;
    last.DestroyWindow();
  }
}

}  // namespace

namespace {

// A page the engine loads but cannot draw: its one image claims two
// million pixels a side.
const char kUndrawableScript[] = R"(
import sys
def pdf(objs, name):
    out = b"%PDF-1.4\n"; offs = []
    for i, o in enumerate(objs, 1):
        offs.append(len(out)); out += b"%d 0 obj\n" % i + o + b"\nendobj\n"
    x = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1) + b"".join(b"%010d 00000 n \n" % o for o in offs)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, x)
    open(name, "wb").write(out)
content = b"q 100 0 0 100 0 0 cm /I Do Q"
pdf([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
     b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /I 5 0 R >> >> /Contents 4 0 R >>",
     b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
     b"<< /Type /XObject /Subtype /Image /Width 2000000 /Height 2000000 /ColorSpace /DeviceRGB"
     b" /BitsPerComponent 8 /Length 3 >>\nstream\nabc\nendstream"], sys.argv[1])
)";

// Page acquisitions and releases the plug-in makes through its table.
int gAcquired = 0, gReleased = 0;
PDDocAcquirePage_SELPROTO gRealAcquire = nullptr;
PDPageRelease_SELPROTO gRealRelease = nullptr;
PDPage CountingAcquire(PDDoc doc, ASInt32 page) {
  PDPage p = gRealAcquire(doc, page);
  ++gAcquired;
  return p;
}
void CountingRelease(PDPage page) {
  ++gReleased;
  gRealRelease(page);
}

TEST_F(PageViewTest, UndrawablePageSaysSoAndIsReleased) {
  std::string damaged = dir / "undrawable.pdf";
  auto r = testsupport::Run({testsupport::Python(), "-c", kUndrawableScript, damaged});
  ASSERT_EQ(r.status, 0) << r.err;
  ASPathName p = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), damaged.c_str(), nullptr);
  PDDoc bad = PDDocOpen(p, nullptr, nullptr, true);
  ASFileSysReleasePath(nullptr, p);
  ASSERT_NE(bad, nullptr);

  // The drawing really raises: the host says so outside the control.
  PDPage page = PDDocAcquirePage(bad, 0);
  ASFixedMatrix m{fixedOne, 0, 0, -fixedOne, 0, Int32ToFixed(200)};
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bits = CreateCompatibleBitmap(mem, 200, 200);
  HGDIOBJ old = SelectObject(mem, bits);
  ASErrorCode raised = 0;
  DURING
    PDPageDrawContentsToWindow(page, nullptr, mem, false, &m, nullptr, nullptr, nullptr);
    HANDLER
    raised = ERRORCODE;
  END_HANDLER
  SelectObject(mem, old);
  DeleteObject(bits);
  DeleteDC(mem);
  PDPageRelease(page);
  EXPECT_NE(raised, 0);

  std::vector<HFTEntry> table(gPDModelHFT, gPDModelHFT + PDModelNumSelectors);
  gRealAcquire = reinterpret_cast<PDDocAcquirePage_SELPROTO>(table[PDDocAcquirePage_SEL]);
  gRealRelease = reinterpret_cast<PDPageRelease_SELPROTO>(table[PDPageRelease_SEL]);
  table[PDDocAcquirePage_SEL] = reinterpret_cast<HFTEntry>(&CountingAcquire);
  table[PDPageRelease_SEL] = reinterpret_cast<HFTEntry>(&CountingRelease);
  HFT saved = gPDModelHFT;
  gPDModelHFT = table.data();
  gAcquired = gReleased = 0;
  {
    CPageViewControl view;
    view.m_pdDoc = bad;
    view.m_nPageIndex = 0;
    ASSERT_TRUE(view.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 270), &parent, 1200));
    Snapshot shot(parent.m_hWnd);  // paints; nothing escapes
    shot.WritePng(controltest::PngPath(dir, "pageview-undrawable.png"));
    EXPECT_FALSE(IsRectDefined(view.m_VisiblePageArea));
    RECT ink = shot.Bounds(view.m_hWnd, [](COLORREF colour) { return GetRValue(colour) < 100; });
    ASSERT_LT(ink.left, ink.right) << "No Preview Available is drawn";
    EXPECT_NEAR((ink.left + ink.right) / 2, 100, 3);
    view.DestroyWindow();
  }
  gPDModelHFT = saved;
  EXPECT_GE(gAcquired, 1);
  EXPECT_EQ(gReleased, gAcquired);
  PDDocClose(bad);
}

// Page drawings the plug-in asks of the host through its table.
int gDrawn = 0;
PDPageDrawContentsToWindow_SELPROTO gRealDraw = nullptr;
void CountingDraw(PDPage page, void* window, void* dc, ASBool isDPS, ASFixedMatrix* matrix, ASFixedRect* update,
                  CancelProc cancel, void* cancelData) {
  ++gDrawn;
  gRealDraw(page, window, dc, isDPS, matrix, update, cancel, cancelData);
}

// A paint nobody sees (a dialog answered from a file) runs the control's
// code, which works out where the page lies (drags and zooms need it), but
// has the host draw no page; drawing the window to an image still shows it.
TEST_F(PageViewTest, APaintNobodySeesDrawsNoPage) {
  std::vector<HFTEntry> table(gPDModelHFT, gPDModelHFT + PDModelNumSelectors);
  gRealDraw = reinterpret_cast<PDPageDrawContentsToWindow_SELPROTO>(table[PDPageDrawContentsToWindow_SEL]);
  table[PDPageDrawContentsToWindow_SEL] = reinterpret_cast<HFTEntry>(&CountingDraw);
  HFT saved = gPDModelHFT;
  gPDModelHFT = table.data();
  gDrawn = 0;
  {
    CPageViewControl view;
    int paints = 0;
    view.m_pfnPaintCallback = [](int, void* data) { ++*static_cast<int*>(data); };
    view.m_pPaintClientData = &paints;
    Show(view, 0);
    view.Invalidate();
    view.UpdateWindow();
    controltest::Pump();
    EXPECT_GE(paints, 1) << "the control painted";
    EXPECT_EQ(gDrawn, 0) << "no page was drawn for it";
    EXPECT_GT(view.GetPageRect().Width(), 0);
    EXPECT_TRUE(IsRectDefined(view.m_VisiblePageArea));

    Snapshot shot(parent.m_hWnd);
    EXPECT_GE(gDrawn, 1);
    RECT red = shot.Bounds(view.m_hWnd, IsRed);
    EXPECT_LT(red.left, red.right) << "the page shows in the image";
    view.DestroyWindow();
  }
  gPDModelHFT = saved;
}

// The page is fitted by the size it is shown at. Reportlab's turned page
// has its media box swapped (792 x 612 turned 90 degrees: shown upright);
// qpdf turns an upright page without swapping (612 x 792 turned 90
// degrees: shown as wide as the control and 612/792 of that high).
TEST_F(PageViewTest, PageFitsByItsShownSize) {
  std::string turned = dir / "turned.pdf";
  auto r = testsupport::Run({"qpdf", "--rotate=+90:1", path, turned});
  ASSERT_EQ(r.status, 0) << r.err;
  ASPathName p = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), turned.c_str(), nullptr);
  PDDoc turnedDoc = PDDocOpen(p, nullptr, nullptr, true);
  ASFileSysReleasePath(nullptr, p);
  ASSERT_NE(turnedDoc, nullptr);
  struct Case {
    PDDoc doc;
    int page;
    int width, height;  // of the page rectangle in a 200 x 260 control
  } cases[] = {{doc, 0, 200, 259}, {doc, 1, 200, 259}, {doc, 2, 195, 260}, {turnedDoc, 0, 200, 155}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    CPageViewControl view;
    view.m_pdDoc = c.doc;
    view.m_nPageIndex = c.page;
    ASSERT_TRUE(view.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 270), &parent, 1200));
    Snapshot shot(parent.m_hWnd);
    if (c.doc == turnedDoc) shot.WritePng(controltest::PngPath(dir, "pageview-turned-wide.png"));
    CRect page = view.GetPageRect();
    EXPECT_EQ(page.left, 0);
    EXPECT_EQ(page.top, 0);
    EXPECT_NEAR(page.Width(), c.width, 1);
    EXPECT_NEAR(page.Height(), c.height, 1);
    // The red box of the upper left shows in the upper right when turned.
    if (c.doc == turnedDoc) {
      RECT red = shot.Bounds(view.m_hWnd, IsRed);
      ASSERT_LT(red.left, red.right);
      EXPECT_GT(red.left, page.CenterPoint().x);
      EXPECT_LT(red.bottom, page.CenterPoint().y);
    }
    view.DestroyWindow();
  }
  PDDocClose(turnedDoc);
}

}  // namespace
