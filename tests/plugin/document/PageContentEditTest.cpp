// Writing page content on real files: drawings and text stamps added and
// removed again by tag (pixels compared with pdftoppm), text found by
// pdftotext where it was put and in its font (pdffonts), opacity seen in
// the rendering, content moved and copied with its patterns and
// annotations, outputs checked with qpdf; inputs never change.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "../PluginTestSupport.h"
#include "PdfWords.h"
#include "TestSupport.h"
#include "TextMatch.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatElement.h"
#include "document/AcrobatPage.h"
#include "document/PathObjects.h"
#include "document/TextStamp.h"

using testsupport::ReadFile;

using testsupport::TempDir;

namespace {

ASFixed Fx(double v) { return static_cast<ASFixed>(std::lround(v * 65536.0)); }

struct Image {
  int width = 0, height = 0, channels = 0;
  std::string pixels;
  const unsigned char* At(int x, int y) const {
    return reinterpret_cast<const unsigned char*>(pixels.data()) + (static_cast<size_t>(y) * width + x) * channels;
  }
};

// One page rendered by pdftoppm at 72 dpi (so one pixel is one point).
Image Render(const std::string& pdf, int page, const std::string& prefix, bool gray = false) {
  std::string p = std::to_string(page + 1);
  std::vector<std::string> argv = {"pdftoppm", "-r", "72", "-f", p, "-l", p, "-singlefile"};
  if (gray) argv.push_back("-gray");
  argv.push_back(pdf);
  argv.push_back(prefix);
  auto r = testsupport::Run(argv);
  Image img;
  if (r.status != 0) return img;
  std::string data = ReadFile(prefix + (gray ? ".pgm" : ".ppm"));
  std::istringstream in(data);
  std::string magic;
  int maxval;
  in >> magic >> img.width >> img.height >> maxval;
  in.get();
  img.channels = magic == "P6" ? 3 : 1;
  img.pixels = data.substr(static_cast<size_t>(in.tellg()));
  return img;
}

using Word = PdfWord;

std::vector<Word> Words(const std::string& pdf, int page) { return PdfWordsOfPage(pdf, page); }

const Word* Find(const std::vector<Word>& words, const std::string& text) {
  for (const auto& w : words)
    if (w.text == text) return &w;
  return nullptr;
}

bool QpdfClean(const std::string& pdf) {
  auto r = testsupport::Run({"qpdf", "--check", pdf});
  return r.status == 0;
}

class PageContentEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    auto r = testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/page_fixtures.py", dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"pages.pdf", "raw.pdf", "edit.pdf"}) originals[name] = ReadFile(dir / name);
  }
  void TearDown() override {
    for (auto& [name, bytes] : originals) EXPECT_EQ(ReadFile(dir / name), bytes) << name << " changed";
  }
  bool Open(CAcrobatDoc& doc, const std::string& name) { return doc.Open(ToWide(CStringA((dir / name).c_str()))); }
  bool Save(CAcrobatDoc& doc, const std::string& name) {
    return doc.SaveAs(ToWide(CStringA((dir / name).c_str()))) && QpdfClean(dir / name);
  }
  void Attach(CAcrobatPage& page, CAcrobatDoc& doc, int index) { page.Attach(PDDocAcquirePage(doc.GetPDDoc(), index)); }

  // A barcode-like drawing: a red filled rectangle and a blue line.
  static void FillDrawing(CPathContainer& drawing, CosDoc cosDoc, int tag) {
    drawing.m_tag = tag;
    drawing.m_cosDoc = cosDoc;
    auto rect = std::make_unique<CPathRectangle>();
    rect->m_x = Fx(300), rect->m_y = Fx(100), rect->m_width = Fx(80), rect->m_height = Fx(40);
    SetColorFromRGB(rect->m_fillColor, 0x0000FF);
    drawing.Add(std::move(rect));
    auto line = std::make_unique<CPathLine>();
    line->m_startX = Fx(300), line->m_startY = Fx(160), line->m_endX = Fx(500), line->m_endY = Fx(160);
    line->m_lineWidth = 3;
    SetColorFromRGB(line->m_strokeColor, 0xFF0000);
    drawing.Add(std::move(line));
  }

  TempDir dir;
  std::map<std::string, std::string> originals;
};

// Stamps and drawings added and removed by tag leave every page as it was
// drawn, on a reportlab page, a hand-written page with marked content and a
// page whose content leaves a transformation in effect.
TEST_F(PageContentEditTest, StampAndDrawingRemovedByTagLeavePagesPixelIdentical) {
  struct Case {
    const char* file;
    int page;
  } cases[] = {{"pages.pdf", 0}, {"raw.pdf", 0}, {"edit.pdf", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page));
    std::string base = std::string(c.file).substr(0, std::string(c.file).size() - 4);
    Image before = Render(dir / c.file, c.page, dir / (base + "-before"));
    ASSERT_GT(before.width, 0);

    CAcrobatDoc doc;
    ASSERT_TRUE(Open(doc, c.file));
    CTextStamp stamp;
    stamp.SetTextW(u"Draft copy");
    stamp.m_renderMode = 0;
    stamp.m_rotation = 0;
    SetColorFromRGB(stamp.m_fillColor, 0x00FF00);
    ASSERT_TRUE(stamp.ApplyToPage(doc.GetPDDoc(), c.page, false));
    {
      CAcrobatPage page;
      Attach(page, doc, c.page);
      CPathContainer drawing;
      FillDrawing(drawing, page.GetCosDoc(), 7);
      ASSERT_TRUE(page.AddPathObject(drawing));
    }
    ASSERT_TRUE(Save(doc, base + "-stamped.pdf"));
    Image stamped = Render(dir / (base + "-stamped.pdf"), c.page, dir / (base + "-stamped"));
    EXPECT_NE(stamped.pixels, before.pixels);
    // The drawing's rectangle is red where it was put (y 100 to 140 from the bottom).
    int h = stamped.height;
    const unsigned char* px = stamped.At(340, h - 120);
    EXPECT_GT(px[0], 200);
    EXPECT_LT(px[1], 60);
    EXPECT_LT(px[2], 60);
    // Level text, found centred across the page.
    auto words = Words(dir / (base + "-stamped.pdf"), c.page);
    const Word* draft = Find(words, "Draft");
    const Word* copy = Find(words, "copy");
    ASSERT_TRUE(draft && copy);
    EXPECT_NEAR((draft->xMin + copy->xMax) / 2, 306, 2);
    EXPECT_NEAR(draft->yMax, copy->yMax, 0.5);
    EXPECT_NE(testsupport::Run({"pdffonts", dir / (base + "-stamped.pdf")}).out.find("Times-Roman"), std::string::npos);

    {
      CAcrobatPage page;
      Attach(page, doc, c.page);
      EXPECT_TRUE(page.RemoveContainersByTag("Watermark"));
      EXPECT_TRUE(page.RemoveContainersByTag("Container"));
    }
    ASSERT_TRUE(Save(doc, base + "-removed.pdf"));
    Image after = Render(dir / (base + "-removed.pdf"), c.page, dir / (base + "-after"));
    EXPECT_EQ(after.pixels, before.pixels);
    doc.Close();
  }
}

TEST_F(PageContentEditTest, RemovingByTagTakesOnlyTopLevelContainersWithTheExactTag) {
  CAcrobatDoc doc;
  ASSERT_TRUE(Open(doc, "raw.pdf"));  // holds an "Artifact" and a "Span" container
  CAcrobatPage page;
  Attach(page, doc, 0);
  int n = page.GetNumContentElements();
  EXPECT_FALSE(page.RemoveContainersByTag(""));
  EXPECT_TRUE(page.RemoveContainersByTag("Nothing"));
  EXPECT_TRUE(page.RemoveContainersByTag("artifact"));  // case counts
  EXPECT_EQ(page.GetNumContentElements(), n);
  EXPECT_TRUE(page.RemoveContainersByTag("Artifact"));
  EXPECT_EQ(page.GetNumContentElements(), n - 1);
  CAcrobatPage none;
  EXPECT_FALSE(none.AddPathObject(*std::make_unique<CPathLine>()));
}

// The container's "Tag" dictionary is written inline and read back; without
// a Cos document the container has its name only.
TEST_F(PageContentEditTest, DrawingContainersCarryTheirTagNumber) {
  CAcrobatDoc doc;
  ASSERT_TRUE(Open(doc, "edit.pdf"));
  {
    CAcrobatPage page;
    Attach(page, doc, 2);
    CPathContainer tagged, plain, empty;
    FillDrawing(tagged, page.GetCosDoc(), 42);
    FillDrawing(plain, nullptr, 5);
    empty.m_name = "Nothing";
    ASSERT_TRUE(page.AddPathObject(tagged));
    ASSERT_TRUE(page.AddPathObject(plain));
    ASSERT_TRUE(page.AddPathObject(empty));
  }
  ASSERT_TRUE(Save(doc, "tagged.pdf"));
  doc.Close();

  CAcrobatDoc again;
  ASSERT_TRUE(Open(again, "tagged.pdf"));
  CAcrobatPage page;
  Attach(page, again, 2);
  ASSERT_TRUE(page.AcquireContent());
  PDEContent content = page.GetContent();
  ASSERT_EQ(PDEContentGetNumElems(content), 3);
  struct Expect {
    const char* tag;
    bool hasDict;
    int tagNumber;
    int children;
  } expected[] = {{"Container", true, 42, 2}, {"Container", false, 0, 2}, {"Nothing", false, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    PDEElement e = PDEContentGetElem(content, i);
    ASSERT_EQ(PDEObjectGetType(e), kPDEContainer);
    EXPECT_STREQ(ASAtomGetString(PDEContainerGetMCTag(e)), expected[i].tag);
    CosObj dict;
    ASBool isInline = false;
    EXPECT_EQ(PDEContainerGetDict(e, &dict, &isInline) != 0, expected[i].hasDict);
    if (expected[i].hasDict) {
      EXPECT_TRUE(isInline);
      EXPECT_EQ(CosIntegerValue(CosDictGet(dict, ASAtomFromString("Tag"))), expected[i].tagNumber);
    }
    EXPECT_EQ(PDEContentGetNumElems(PDEContainerGetContent(e)), expected[i].children);
  }
  page.ReleaseContent();
}

TEST_F(PageContentEditTest, PathGraphicStateKeepsMiterLimitAtLeastOneAndSaturatesWidths) {
  struct Case {
    int width;
    ASFixed lineWidth, miter;
  } cases[] = {{0, 0, fixedOne},
               {1, fixedOne, 2 * fixedOne},
               {5, 5 * fixedOne, 10 * fixedOne},
               {40000, kASMAXFixed, kASMAXFixed}};
  PDColorValueRec black;
  InitColorValue(black);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    PDEPath path = MakeRectanglePath(0, 0, Fx(10), Fx(10), c.width, 0, 0, black, black);
    EXPECT_EQ(PDEPathGetPaintOp(path), kPDEInvisible);
    PDEGraphicState gs;
    PDEElementGetGState(path, &gs, sizeof gs);
    EXPECT_EQ(gs.lineWidth, c.lineWidth);
    EXPECT_NEAR(gs.miterLimit, c.miter, 2);
    EXPECT_EQ(gs.lineCap, 1);
    PDERelease(path);
  }
}

// Opacity reaches the rendering: half-transparent red over white is pink
// and never pure red; opaque red is.
TEST_F(PageContentEditTest, StampOpacityShowsInTheRendering) {
  struct Case {
    double opacity;
    bool pureRed;
  } cases[] = {{1.5, true}, {0.5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opacity);
    CAcrobatDoc doc;
    ASSERT_TRUE(Open(doc, "pages.pdf"));
    CTextStamp stamp;
    stamp.SetTextW(u"MMMM");
    stamp.m_renderMode = 0;
    stamp.m_standardFont = 5;
    stamp.m_fillOpacity = c.opacity;
    SetColorFromRGB(stamp.m_fillColor, 0x0000FF);
    ASSERT_TRUE(stamp.ApplyToPage(doc.GetPDDoc(), 4, false));  // an empty page
    std::string out = "opacity" + std::to_string(static_cast<int>(c.opacity * 10)) + ".pdf";
    ASSERT_TRUE(Save(doc, out));
    Image img = Render(dir / out, 4, dir / (out + "-img"));
    int red = 0, pink = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const unsigned char* p = img.At(x, y);
        if (p[0] > 245 && p[1] < 10 && p[2] < 10) ++red;
        if (p[0] > 245 && std::abs(p[1] - 128) < 12 && std::abs(p[2] - 128) < 12) ++pink;
      }
    if (c.pureRed) {
      EXPECT_GT(red, 1000);
    } else {
      EXPECT_EQ(red, 0);
      EXPECT_GT(pink, 1000);
    }
    doc.Close();
  }
}

// The stamp is centred on the crop box; on a page rotated by 90 it is
// written at 135 degrees so that it reads at 45 on screen; an empty text
// writes nothing.
TEST_F(PageContentEditTest, StampIsCentredAndTurnsWithThePage) {
  CAcrobatDoc doc;
  ASSERT_TRUE(Open(doc, "edit.pdf"));
  CTextStamp empty;
  EXPECT_TRUE(empty.IsTextEmpty());
  EXPECT_TRUE(empty.ApplyToPage(doc.GetPDDoc(), 2, false));
  CAcrobatPage page;
  Attach(page, doc, 2);
  EXPECT_EQ(page.GetNumContentElements(), 0);

  CTextStamp stamp;
  stamp.SetTextW(u"Centre");
  stamp.m_elementName = "";  // becomes "Watermark"
  ASSERT_TRUE(stamp.ApplyToPage(doc.GetPDDoc(), 2, false));
  EXPECT_EQ(stamp.m_elementName, CStringA("Watermark"));
  ASSERT_TRUE(page.AcquireContent());
  ASSERT_EQ(PDEContentGetNumElems(page.GetContent()), 1);
  PDEElement container = PDEContentGetElem(page.GetContent(), 0);
  EXPECT_STREQ(ASAtomGetString(PDEContainerGetMCTag(container)), "Watermark");
  PDEElement text = PDEContentGetElem(PDEContainerGetContent(container), 0);
  ASSERT_EQ(PDEObjectGetType(text), kPDEText);
  ASFixedMatrix m;
  PDETextGetMatrix(text, kPDETextRun, 0, &m);
  EXPECT_NEAR(std::atan2(m.b / 65536.0, m.a / 65536.0) * 180 / 3.14159265, 135.0, 0.2);
  EXPECT_NEAR(std::hypot(m.a / 65536.0, m.b / 65536.0), 96.0, 0.01);
  ASFixedRect box;
  PDEElementGetBBox(text, &box);
  // Centred as the text's box from its origin: off by no more than the
  // font's descent.
  EXPECT_NEAR((box.left + box.right) / 2 / 65536.0, 306, 96 * 0.25);
  EXPECT_NEAR((box.top + box.bottom) / 2 / 65536.0, 396, 96 * 0.25);
  page.ReleaseContent();
}

// Lines of text go where they were put, 12 points apart, also after content
// that leaves a transformation in effect; host text reaches the page as the
// letters it holds.
TEST_F(PageContentEditTest, StampedLinesAreFoundWhereTheyWerePut) {
  CAcrobatDoc doc;
  ASSERT_TRUE(Open(doc, "edit.pdf"));
  {
    CAcrobatPage page;
    Attach(page, doc, 1);
    CStringArray lines;
    lines.Add("First line");
    lines.Add("Zweite Grüße");
    lines.Add("Third");
    ASSERT_TRUE(page.StampText(Fx(72), Fx(720), lines));
    CAcrobatPage none;
    EXPECT_FALSE(none.StampText(0, 0, lines));
  }
  ASSERT_TRUE(Save(doc, "lines.pdf"));
  auto words = Words(dir / "lines.pdf", 1);
  const Word* first = Find(words, "First");
  const Word* second = Find(words, "Grüße");
  const Word* third = Find(words, "Third");
  ASSERT_TRUE(first && second && third);
  double base = 792 - 720;  // the first baseline, from the top
  EXPECT_NEAR(first->xMin, 72, 0.5);
  EXPECT_LT(first->yMin, base);
  EXPECT_GT(first->yMax, base);
  EXPECT_NEAR(second->yMin - first->yMin, 12, 0.5);
  EXPECT_NEAR(third->yMin - first->yMin, 24, 0.5);
  EXPECT_TRUE(Find(words, "Shifted"));  // the page's own text stays
  EXPECT_NE(testsupport::Run({"pdffonts", dir / "lines.pdf"}).out.find("Helvetica"), std::string::npos);
}

// A system font found by name is embedded and its text read back.
TEST_F(PageContentEditTest, SystemFontIsEmbeddedAndItsTextFound) {
  PDEFontAttrs want{};
  want.name = ASAtomFromString("NoSuchFontAnywhere");
  EXPECT_EQ(PDFindSysFont(&want, sizeof want, 0), nullptr);
  want.name = ASAtomFromString("DejaVuSans-Bold");
  PDSysFont sys = PDFindSysFont(&want, sizeof want, 0);
  ASSERT_NE(sys, nullptr);
  PDEFontAttrs got{};
  PDSysFontGetAttrs(sys, &got, sizeof got);
  EXPECT_STREQ(ASAtomGetString(got.name), "DejaVuSans-Bold");

  CAcrobatDoc doc;
  ASSERT_TRUE(Open(doc, "edit.pdf"));
  {
    CAcrobatPage page;
    Attach(page, doc, 2);
    ASSERT_TRUE(page.AcquireContent());
    PDEFont font = PDEFontCreateFromSysFont(sys, kPDEFontCreateEmbedded);
    PDEText text = PDETextCreate();
    CStringA bytes = ToWinAnsi(u"Schöne Grüße");
    ASFixedMatrix m{Fx(20), 0, 0, Fx(20), Fx(100), Fx(500)};
    PDETextAdd(text, kPDETextRun, 0, reinterpret_cast<const ASUns8*>(static_cast<LPCSTR>(bytes)), bytes.GetLength(),
               font, nullptr, 0, nullptr, 0, &m, nullptr);
    ASFixedRect box;
    PDETextGetBBox(text, kPDETextRun, 0, &box);
    EXPECT_GT(box.right - box.left, Fx(100));  // real advances, not a guess
    PDEContentAddElem(page.GetContent(), kPDEAfterLast, text);
    PDERelease(text);
    PDERelease(font);
    ASSERT_TRUE(page.CommitContent());
  }
  ASSERT_TRUE(Save(doc, "sysfont.pdf"));
  auto fonts = testsupport::Run({"pdffonts", dir / "sysfont.pdf"});
  EXPECT_TRUE(testsupport::RegexSearch(fonts.out, R"(DejaVuSans-Bold\s+\S+( \S+)?\s+\S+\s+yes)")) << fonts.out;
  auto text = testsupport::Run({"pdftotext", "-f", "3", "-l", "3", dir / "sysfont.pdf", "-"});
  EXPECT_NE(text.out.find("Schöne Grüße"), std::string::npos) << text.out;
}

// Moving content moves a tiling pattern with it: the shifted square shows
// the same stripes as the original one, shifted.
TEST_F(PageContentEditTest, MovedContentTakesItsPatternsAlong) {
  Image before = Render(dir / "edit.pdf", 0, dir / "pattern-before", true);
  CAcrobatDoc doc;
  ASSERT_TRUE(Open(doc, "edit.pdf"));
  {
    CAcrobatPage page;
    Attach(page, doc, 0);
    ASFixedRect unused{};
    EXPECT_TRUE(page.MoveContent(Fx(50), Fx(-40), unused, false));
  }
  ASSERT_TRUE(Save(doc, "moved.pdf"));
  Image after = Render(dir / "moved.pdf", 0, dir / "pattern-after", true);
  ASSERT_EQ(after.width, before.width);
  int differ = 0;
  // The square (0..200 in x, 100..300 from the top) now sits 50 right and 40 lower.
  for (int y = 110; y < 250; ++y)
    for (int x = 10; x < 190; ++x)
      if (std::abs(*before.At(x, y) - *after.At(x + 50, y + 40)) > 40) ++differ;
  EXPECT_LT(differ, 200);
}

// A page shows the upper half of another: content moves down by half the
// height, annotations move with it, and the source page is unchanged.
TEST_F(PageContentEditTest, CopyRegionShowsTheUpperHalfWithItsAnnotations) {
  CAcrobatDoc doc;
  ASSERT_TRUE(Open(doc, "raw.pdf"));
  ASFixedRect media{0, Fx(792), Fx(612), 0};
  PDPage created = PDDocCreatePage(doc.GetPDDoc(), 0, media);
  {
    CAcrobatPage target, source;
    target.Attach(created);
    Attach(source, doc, 0);
    ASFixedRect upper{0, Fx(792), Fx(612), Fx(396)};
    ASSERT_TRUE(target.CopyRegionFrom(source, upper, true));
    ASSERT_EQ(target.GetNumAnnots(), 3);
    ASFixedRect crop;
    target.GetCropBox(crop);
    EXPECT_EQ(crop.top, Fx(792));
    EXPECT_EQ(crop.bottom, 0);
    PDAnnot note;
    target.GetAnnot(0, note);
    ASFixedRect r;
    PDAnnotGetRect(note, &r);
    EXPECT_EQ(r.bottom, Fx(700 - 396));
    PDAnnot link;
    target.GetAnnot(2, link);
    EXPECT_TRUE(PDActionIsValid(PDLinkAnnotGetAction(link)));
  }
  ASSERT_TRUE(Save(doc, "region.pdf"));
  auto source = Words(dir / "region.pdf", 0);
  auto shown = Words(dir / "region.pdf", 1);
  const Word* a = Find(source, "Tagged");
  const Word* b = Find(shown, "Tagged");
  ASSERT_TRUE(a && b);
  EXPECT_NEAR(b->yMin - a->yMin, 396, 0.5);
  EXPECT_NEAR(b->xMin, a->xMin, 0.5);
  // The source page keeps its content and annotations where they were.
  Image original = Render(dir / "raw.pdf", 0, dir / "raw-0");
  Image kept = Render(dir / "region.pdf", 0, dir / "region-0");
  EXPECT_EQ(kept.pixels, original.pixels);
}

TEST_F(PageContentEditTest, ClearedPageDrawsNothingAndCopiedPageDrawsTheSame) {
  CAcrobatDoc doc;
  ASSERT_TRUE(Open(doc, "pages.pdf"));
  ASFixedRect media{0, Fx(792), Fx(612), 0};
  PDPage created = PDDocCreatePage(doc.GetPDDoc(), 6, media);
  {
    CAcrobatPage copy, source;
    copy.Attach(created);
    Attach(source, doc, 0);
    ASSERT_TRUE(copy.CopyContentFrom(source));
    CAcrobatPage cleared;
    Attach(cleared, doc, 1);
    ASSERT_TRUE(cleared.ClearContent());
    ASSERT_TRUE(cleared.CommitContent());
    CAcrobatPage none;
    EXPECT_FALSE(none.ClearContent());
  }
  ASSERT_TRUE(Save(doc, "copied.pdf"));
  EXPECT_EQ(Render(dir / "copied.pdf", 7, dir / "copy").pixels, Render(dir / "pages.pdf", 0, dir / "orig").pixels);
  auto text = testsupport::Run({"pdftotext", "-f", "2", "-l", "2", dir / "copied.pdf", "-"});
  EXPECT_EQ(text.out.find_first_not_of("\f\n "), std::string::npos);
}

}  // namespace
