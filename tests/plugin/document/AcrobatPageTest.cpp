// The page wrapper on real files: content lifetime, view space at every
// rotation, content walks, rendering and pixel tests, page text with areas
// and annotations, Bates marks, the census, element moves and colours.
#include <gtest/gtest.h>

#include <cmath>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatElement.h"
#include "document/AcrobatPage.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

class AcrobatPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    auto r = testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/page_fixtures.py", dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"pages.pdf", "raw.pdf"}) originals[name] = ReadFile(dir / name);
    ASSERT_TRUE(pages.Open(ToWide(CStringA((dir / "pages.pdf").c_str()))));
    ASSERT_TRUE(raw.Open(ToWide(CStringA((dir / "raw.pdf").c_str()))));
  }
  void TearDown() override {
    pages.Close();
    raw.Close();
    for (auto& [name, bytes] : originals) EXPECT_EQ(ReadFile(dir / name), bytes) << name << " changed";
  }
  void Attach(CAcrobatPage& page, CAcrobatDoc& doc, int index) { page.Attach(PDDocAcquirePage(doc.GetPDDoc(), index)); }

  TempDir dir;
  std::map<std::string, std::string> originals;
  CAcrobatDoc pages, raw;
};

ASFixed Fx(double v) { return static_cast<ASFixed>(std::lround(v * 65536.0)); }
std::string U8(const CStringW& s) { return std::string(static_cast<LPCSTR>(ToNarrow(s))); }

TEST_F(AcrobatPageTest, ContentIsAcquiredOnlyWhenNeeded) {
  CAcrobatPage none;
  EXPECT_EQ(none.GetNumContentElements(), -1);
  EXPECT_FALSE(none.AcquireContent());
  EXPECT_FALSE(none.CommitContent());

  CAcrobatPage page;
  Attach(page, raw, 0);
  EXPECT_EQ(page.GetNumContentElements(), 6);
  EXPECT_EQ(page.GetContent(), nullptr);  // left as it was found
  EXPECT_TRUE(page.CommitContent());      // never acquired: written back unchanged
  EXPECT_EQ(page.GetContent(), nullptr);

  // Edits released without a commit do not reach the page.
  ASSERT_TRUE(page.AcquireContent());
  PDEContentRemoveElem(page.GetContent(), 0);
  EXPECT_TRUE(page.ReleaseContent());
  EXPECT_EQ(page.GetNumContentElements(), 6);
  ASSERT_TRUE(page.AcquireContent());
  PDEContentRemoveElem(page.GetContent(), 0);
  EXPECT_TRUE(page.CommitContent());
  EXPECT_EQ(page.GetNumContentElements(), 5);
}

TEST_F(AcrobatPageTest, ViewSpaceAtEveryRotation) {
  CAcrobatPage page;
  Attach(page, pages, 2);  // crop box (100, 200)-(400, 600)
  ASFixedRect crop;
  ASSERT_TRUE(page.GetCropBox(crop));
  ASFixedRect word{Fx(150), Fx(520), Fx(230), Fx(500)};
  for (int rotation : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotation);
    page.SetRotation(rotation);
    ASFixedRect view, back, full;
    ASSERT_TRUE(page.PageToViewRect(crop, full));
    bool sideways = rotation % 180 != 0;
    EXPECT_EQ(full.left, 0);
    EXPECT_EQ(full.top, 0);
    EXPECT_EQ(full.right, Fx(sideways ? 400 : 300));
    EXPECT_EQ(full.bottom, Fx(sideways ? 300 : 400));
    EXPECT_EQ(page.IsLandscape(), sideways);
    ASSERT_TRUE(page.PageToViewRect(word, view));
    ASSERT_TRUE(page.ViewToPageRect(view, back));
    EXPECT_EQ(back.left, word.left);
    EXPECT_EQ(back.top, word.top);
    EXPECT_EQ(back.right, word.right);
    EXPECT_EQ(back.bottom, word.bottom);
  }
  page.SetRotation(90);
  EXPECT_EQ(page.PageToViewRect(word, word), true);
  EXPECT_EQ(word.left, Fx(300));  // B - cB
  EXPECT_EQ(word.top, Fx(50));    // L - cL
}

struct WalkLog {
  std::vector<int> types;
  bool refuseInForm = false;
};

bool LogElement(CPageElementRef* ref, PDEElement, int type, void* data) {
  auto* log = static_cast<WalkLog*>(data);
  log->types.push_back(type);
  bool inForm = ref->matrix.h != 0;  // the form is drawn at (300, 100)
  return !(log->refuseInForm && inForm);
}

TEST_F(AcrobatPageTest, WalksEnterContainersAndForms) {
  CAcrobatPage page;
  Attach(page, raw, 0);
  WalkLog flat;
  ASSERT_TRUE(page.WalkContentFlat(LogElement, &flat));
  EXPECT_EQ(flat.types, (std::vector<int>{kPDEPath, kPDEPath, kPDEText, kPDEImage, kPDEText, kPDEForm}));
  WalkLog deep;
  deep.refuseInForm = true;  // ends the form's level only; the form itself is still reported
  ASSERT_TRUE(page.WalkContent(LogElement, &deep));
  EXPECT_EQ(deep.types, (std::vector<int>{kPDEPath, kPDEPath, kPDEText, kPDEImage, kPDEText, kPDEText, kPDEForm}));
  EXPECT_EQ(page.GetContent(), nullptr);
}

TEST_F(AcrobatPageTest, WhiteRatioAndBlankPages) {
  struct Case {
    int page;
    bool blank;
    double minRatio, maxRatio;
  };
  // 4 empty, 5 yellow only (blue is not looked at), 6 almost all black
  // (the last row and column are never looked at, hence not quite 0),
  // 2 crop box away from the origin with a black square in it.
  for (Case c :
       {Case{4, true, 1.0, 1.0}, Case{5, true, 1.0, 1.0}, Case{6, false, 0.0, 0.03}, Case{2, false, 0.80, 0.99}}) {
    SCOPED_TRACE(c.page);
    CAcrobatPage page;
    Attach(page, pages, c.page);
    double ratio = -1;
    ASSERT_TRUE(page.GetWhiteRatio(ratio));
    EXPECT_GE(ratio, c.minRatio);
    EXPECT_LE(ratio, c.maxRatio);
    EXPECT_EQ(page.IsBlank(0.02), c.blank);
    EXPECT_EQ(page.IsBlankStrict(), c.blank);
  }
  CAcrobatPage none;
  double ratio = 0;
  EXPECT_FALSE(none.GetWhiteRatio(ratio));
  EXPECT_EQ(ratio, 1.0);
  EXPECT_FALSE(none.IsBlank(0.5));
}

TEST_F(AcrobatPageTest, PageDigestsFollowContentAndSize) {
  CAcrobatPage a, b, cropped;
  Attach(a, pages, 0);
  Attach(b, pages, 0);
  Attach(cropped, pages, 2);
  CStringA d1, d2, d3, d4, blank;
  ASSERT_TRUE(a.GetImageMD5(d1, 4, 8, 8));
  ASSERT_TRUE(b.GetImageMD5(d2, 4, 8, 8));
  ASSERT_TRUE(a.GetImageMD5(d3, 2, 8, 8));
  EXPECT_EQ(d1.GetLength(), 32);
  EXPECT_EQ(d1, d2);
  EXPECT_NE(d1, d3);

  // The crop box is drawn from its own corner: the black square shows.
  CBitmap bitmap;
  ASSERT_TRUE(cropped.DrawToBitmap(bitmap, 1, 32, 8, 8));
  BITMAP info;
  bitmap.GetBitmap(&info);
  EXPECT_EQ(info.bmWidth, 300);
  EXPECT_EQ(info.bmHeight, 400);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, static_cast<HBITMAP>(bitmap));
  EXPECT_EQ(GetPixel(dc, 100, 300) & 0xFFFFFF, 0u);  // page (200, 300)
  EXPECT_EQ(GetPixel(dc, 20, 20) & 0xFFFFFF, 0xFFFFFFu);
  SelectObject(dc, old);
  DeleteDC(dc);

  // A huge page gets a bounded bitmap.
  ASFixedRect huge{0, Fx(14400), Fx(14400), 0};
  CAcrobatPage big;
  Attach(big, pages, 4);
  big.SetBoxes(huge);
  CBitmap large;
  ASSERT_TRUE(big.DrawToBitmap(large, 1, 32, 8, 8));
  large.GetBitmap(&info);
  EXPECT_LE(static_cast<double>(info.bmWidth) * info.bmHeight, 16.0 * 1024 * 1024);
  EXPECT_GT(info.bmWidth, 1000);
}

// Three letter-size scans at 200 dpi: a picture, the same picture, and
// that picture with a speck of 3 by 3 pixels (about a point).
const char kScans[] =
    "import sys\n"
    "from PIL import Image, ImageDraw\n"
    "from reportlab.pdfgen import canvas\n"
    "from reportlab.lib.utils import ImageReader\n"
    "def scan(speck):\n"
    "    im = Image.new('L', (1700, 2200), 255); d = ImageDraw.Draw(im)\n"
    "    for i in range(40):\n"
    "        x = (i * 389) % 1500; y = (i * 613) % 2000\n"
    "        d.rectangle([x, y, x + 60 + (i * 37) % 140, y + 30 + (i * 53) % 90], fill=(i * 29) % 200)\n"
    "    if speck: d.rectangle([845, 1102, 847, 1104], fill=0)\n"
    "    return ImageReader(im)\n"
    "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
    "for speck in (False, False, True):\n"
    "    c.drawImage(scan(speck), 0, 0, 612, 792); c.showPage()\n"
    "c.save()\n";

// The digest draws images by sampling: at ten points a cell a speck of
// about a point falls between the sampled points, at one point it shows;
// equal pages give equal digests at any cell.
TEST_F(AcrobatPageTest, ScanDigestsIgnoreASpeckOnlyAtCoarseCells) {
  const std::string path = dir / "scans.pdf";
  auto made = testsupport::Run({testsupport::Python(), "-c", kScans, path});
  ASSERT_EQ(made.status, 0) << made.err;
  CAcrobatDoc scans;
  ASSERT_TRUE(scans.Open(ToWide(CStringA(path.c_str()))));
  struct Case {
    int cell;
    bool speckShows;
  } cases[] = {{10, false}, {1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    CStringA digests[3];
    for (int i = 0; i < 3; ++i) {
      CAcrobatPage page;
      Attach(page, scans, i);
      ASSERT_TRUE(page.GetImageMD5(digests[i], c.cell, 8, 8));
    }
    EXPECT_EQ(digests[0], digests[1]);
    EXPECT_EQ(digests[0] != digests[2], c.speckShows);
  }
  scans.Close();
}

TEST_F(AcrobatPageTest, PageTextWithAreasAndAnnotations) {
  PDWordFinder wf = PDDocCreateWordFinder(raw.GetPDDoc(), nullptr, nullptr, nullptr, 0, 4, nullptr);
  CAcrobatPage page;
  Attach(page, raw, 0);
  ASFixedRect anywhere{};
  CStringW text;
  ASSERT_TRUE(page.GetText(wf, anywhere, false, text, false, 0.5));
  EXPECT_EQ(U8(text), "Kerned words\nsecond line\nTagged text\nABC\n000123\n");

  // An area around "second line" only (view space: top-left origin).
  ASFixedRect area{Fx(70), Fx(792 - 648), Fx(140), Fx(792 - 632)};
  ASSERT_TRUE(page.GetText(wf, area, true, text, false, 0.5));
  EXPECT_EQ(U8(text), "second line\n");
  // With annotations: the note's subject and body; the free text is left out.
  ASSERT_TRUE(page.GetText(wf, area, true, text, true, 0.5));
  EXPECT_EQ(U8(text), "second line\n\r\n");
  ASFixedRect noteArea{Fx(490), Fx(60), Fx(530), Fx(100)};
  ASSERT_TRUE(page.GetText(wf, noteArea, true, text, true, 0.5));
  EXPECT_EQ(U8(text), "Note subject\r\nNote body");
  // A word is taken when the overlap is a large enough part of the word or
  // of the area: here about a third of the area, a twentieth of the word.
  ASFixedRect sliver{Fx(70), Fx(792 - 648), Fx(74), Fx(792 - 632)};
  ASSERT_TRUE(page.GetText(wf, sliver, true, text, false, 0.5));
  EXPECT_EQ(U8(text), "");
  ASSERT_TRUE(page.GetText(wf, sliver, true, text, false, 0.3));
  EXPECT_EQ(U8(text), "second ");

  CStringW annotsText;
  EXPECT_TRUE(page.GetAnnotsText(annotsText, anywhere, false, false));
  EXPECT_EQ(U8(annotsText), "Note subject\r\nNote body\r\nFree words");
  CStringA annots;
  CArray<ASAtom, ASAtom> kinds;
  kinds.Add(ASAtomFromString("FreeText"));
  EXPECT_TRUE(page.GetAnnotTextBySubtype(annots, anywhere, false, kinds));
  EXPECT_EQ(annots, "Free words");

  EXPECT_TRUE(page.HasText(wf));
  CAcrobatPage empty;
  Attach(empty, pages, 4);
  PDWordFinder wf2 = PDDocCreateWordFinder(pages.GetPDDoc(), nullptr, nullptr, nullptr, 0, 4, nullptr);
  EXPECT_FALSE(empty.HasText(wf2));
  ASFixedRect r;
  EXPECT_FALSE(empty.HasNoImages(r));  // no elements at all
  EXPECT_EQ(r.left, static_cast<ASFixed>(0x80000000));
  EXPECT_FALSE(page.HasNoImages(r));  // the inline image
  CAcrobatPage textOnly;
  Attach(textOnly, pages, 3);
  EXPECT_TRUE(textOnly.HasNoImages(r));
  PDWordFinderDestroy(wf2);
  PDWordFinderDestroy(wf);
  EXPECT_FALSE(page.GetText(nullptr, anywhere, false, text, true, 0.5));
}

TEST_F(AcrobatPageTest, BatesMarkAndCensus) {
  CAcrobatPage page;
  Attach(page, raw, 0);
  CStringW bates;
  ASSERT_TRUE(page.GetBatesNumberText(bates));
  EXPECT_EQ(ToNarrow(bates), "ABC 000123");  // both text elements of the mark

  CDWordArray census;
  ASSERT_TRUE(page.CountElementKinds(census));
  EXPECT_EQ(census.GetSize(), kElementKindCount);
  EXPECT_EQ(GetElementKindCount(census, kPDEPath), 2u);  // one inside the artifact container
  EXPECT_EQ(GetElementKindCount(census, kPDEText), 2u);
  EXPECT_EQ(GetElementKindCount(census, kPDEImage), 1u);
  EXPECT_EQ(GetElementKindCount(census, kPDEForm), 1u);
  EXPECT_EQ(GetElementKindCount(census, 37), 2u);  // text note and free text
  EXPECT_EQ(GetElementKindCount(census, 43), 1u);  // the web link
  EXPECT_EQ(GetElementKindCount(census, 38), 0u);
  EXPECT_EQ(GetElementKindCount(census, 42), 0u);
  EXPECT_EQ(GetElementKindCount(census, 53), 0u);
  EXPECT_EQ(GetElementKindCount(census, -1), 0u);

  CAcrobatPage rotated;
  Attach(rotated, pages, 1);
  ASSERT_TRUE(rotated.CountElementKinds(census));
  EXPECT_EQ(GetElementKindCount(census, 42), 1u);
  EXPECT_EQ(GetElementKindName(3), "Image");
  EXPECT_EQ(GetElementKindName(43), "Web Link");
  EXPECT_EQ(GetElementKindName(2), "Element");
}

TEST_F(AcrobatPageTest, ElementsMoveScaleAndPlace) {
  CAcrobatPage page;
  Attach(page, raw, 0);
  ASSERT_TRUE(page.AcquireContent());
  PDEContent c = page.GetContent();
  CAcrobatElement container;
  container.Attach(PDEContentGetElem(c, 1));
  EXPECT_TRUE(container.MoveBy(Fx(10), Fx(10)));  // containers are left alone

  CAcrobatElement text;
  text.Attach(PDEContentGetElem(c, 2));
  ASSERT_TRUE(text.MoveTo(Fx(100), Fx(200)));
  for (int run = 0; run < 2; ++run) {
    ASFixedMatrix m;
    PDETextGetMatrix(PDEContentGetElem(c, 2), kPDETextRun, run, &m);
    EXPECT_EQ(m.h, Fx(100));
    EXPECT_EQ(m.v, Fx(200));
  }
  CAcrobatElement image;
  image.Attach(PDEContentGetElem(c, 3));
  ASFixedMatrix m;
  ASSERT_TRUE(image.Scale(2.0, 0.5));
  PDEElementGetMatrix(PDEContentGetElem(c, 3), &m);
  EXPECT_EQ(m.a, Fx(40));
  EXPECT_EQ(m.d, Fx(10));
  EXPECT_EQ(m.h, Fx(800));
  EXPECT_EQ(m.v, Fx(300));
  ASFixedMatrix shift{fixedOne, 0, 0, fixedOne, Fx(5), Fx(7)};
  ASSERT_TRUE(image.Transform(&shift));
  PDEElementGetMatrix(PDEContentGetElem(c, 3), &m);
  EXPECT_EQ(m.h, Fx(805));
  EXPECT_EQ(m.v, Fx(307));
  EXPECT_TRUE(page.CommitContent());

  CAcrobatElement none;
  EXPECT_EQ(none.GetType(), 18);
  EXPECT_FALSE(none.MoveBy(1, 1));
}

TEST(ColourAndLigatures, ValuesAndExpansion) {
  ASSERT_TRUE(LoadPluginInProcess());
  PDColorValueRec c;
  SetColorFromRGB(c, 0x0000FF);
  EXPECT_EQ(c.space, PDDeviceRGB);
  EXPECT_EQ(c.value[0], fixedOne);
  EXPECT_EQ(c.value[1], 0);
  EXPECT_EQ(c.value[2], 0);
  InitColorValue(c);
  EXPECT_EQ(c.value[0], 0);

  const BYTE fine[] = {0xAE, 'n', 'e'};
  BYTE out[16];
  EXPECT_EQ(ExpandLigatures(ASAtomFromString("StandardEncoding"), fine, 3, out), 4);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "fine");
  const BYTE mac[] = {0xDF, 'y'};
  EXPECT_EQ(ExpandLigatures(ASAtomFromString("MacRomanEncoding"), mac, 2, out), 3);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "fly");
  EXPECT_EQ(ExpandLigatures(ASAtomFromString("WinAnsiEncoding"), fine, 3, out), 3);
  EXPECT_EQ(out[0], 0xAE);
}

}  // namespace
