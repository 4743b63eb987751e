// Page content, words and drawing on files made by other producers: content
// parsed and written back draws the same pixels (checked with pdftoppm),
// words agree with pdftotext, drawing lands on the bitmap.
#include <gtest/gtest.h>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../HostFiles.h"
#include "../RaisedCode.h"
#include "TestSupport.h"
#include "TextMatch.h"
#include "base/CString.h"
#include "core/FileSys.h"
#include "core/HostImpl.h"
#include "win/Gdi.h"

using namespace hostimpl;
using testsupport::Run;

namespace {

struct Fixtures {
  testsupport::TempDir dir;
  Fixtures() {
    auto r = Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/page_fixtures.py", dir.path()});
    if (r.status != 0) throw std::runtime_error(r.err);
  }
  std::string operator/(const std::string& n) const { return dir / n; }
};

const Fixtures& Files() {
  static Fixtures f;
  return f;
}

// One PNG per page, as pdftoppm draws them.
std::vector<std::string> Raster(const std::string& pdf, const std::string& prefix) {
  auto r = Run({"pdftoppm", "-r", "40", "-png", pdf, prefix});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> pages;
  for (int i = 1; i < 100; ++i) {
    for (const char* fmt : {"%s-%d.png", "%s-%02d.png"}) {
      char name[512];
      std::snprintf(name, sizeof name, fmt, prefix.c_str(), i);
      if (testsupport::FileExists(name)) {
        pages.push_back(testsupport::ReadFile(name));
        break;
      }
    }
    if (pages.size() < static_cast<size_t>(i)) break;
  }
  return pages;
}

struct Word {
  std::string text;
  double x0, y0, x1, y1;  // top-left origin, as pdftotext gives them
};

std::vector<Word> PopplerWords(const std::string& pdf, int page) {
  auto r = Run({"pdftotext", "-bbox", "-f", std::to_string(page + 1), "-l", std::to_string(page + 1), pdf, "-"});
  std::vector<Word> out;
  for (const auto& w : testsupport::RegexFindAll(
           r.out, "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"))
    out.push_back(Word{w[5], std::stod(w[1]), std::stod(w[2]), std::stod(w[3]), std::stod(w[4])});
  return out;
}

double Pt(ASFixed f) { return f / 65536.0; }

struct Collected {
  std::vector<Word> words;
  std::string joined;
};

// Words in page space turned into pdftotext's space (top-left of the crop
// box, after the rotation) for pages without rotation.
ASBool Collect(PDWordFinder, PDWord w, ASInt32, void* data) {
  auto* c = static_cast<Collected*>(data);
  ASText t = ASTextNew();
  PDWordGetASText(w, 0x40, t);
  std::string text = ToUtf8(std::u16string_view(ASTextGetUnicode(t)));
  ASTextDestroy(t);
  ASFixedQuad q;
  EXPECT_TRUE(PDWordGetNthQuad(w, 0, &q));
  double xs[] = {Pt(q.tl.h), Pt(q.tr.h), Pt(q.bl.h), Pt(q.br.h)};
  double ys[] = {Pt(q.tl.v), Pt(q.tr.v), Pt(q.bl.v), Pt(q.br.v)};
  c->words.push_back(Word{text, *std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                          *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4)});
  c->joined += text;
  ASUns16 attr = PDWordGetAttr(w);
  if (attr & WXE_ADJACENT_TO_SPACE) c->joined += " ";
  if (attr & WXE_LAST_WORD_ON_LINE) c->joined += "\n";
  return true;
}

Collected Words(PDDoc doc, int page, ASUns16 order = WXE_XY_SORT) {
  PDWordFinder wf = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, order, nullptr);
  Collected c;
  EXPECT_TRUE(PDWordFinderEnumWords(wf, page, Collect, &c));
  PDWordFinderDestroy(wf);
  return c;
}

TEST(PageContent, ParsedAndWrittenBackDrawsTheSamePixels) {
  for (const char* name : {"pages.pdf", "raw.pdf"}) {
    SCOPED_TRACE(name);
    std::string in = Files() / name, out = Files() / (std::string("rt-") + name);
    std::string before = testsupport::ReadFile(in);
    PDDoc doc = hostfiles::OpenPdf(in);
    for (int i = 0; i < PDDocGetNumPages(doc); ++i) {
      PDPage page = PDDocAcquirePage(doc, i);
      PDPageAcquirePDEContent(page, 0);
      PDPageSetPDEContent(page, 0);
      PDPageReleasePDEContent(page, 0);
      PDPageRelease(page);
    }
    hostfiles::SaveCopy(doc, out);
    PDDocClose(doc);
    EXPECT_EQ(testsupport::ReadFile(in), before);  // the input never changes
    auto a = Raster(in, Files() / (std::string("a-") + name));
    auto b = Raster(out, Files() / (std::string("b-") + name));
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i] == b[i]) << "page " << i;
  }
}

TEST(PageContent, ElementsOfEveryKindAreFound) {
  PDDoc doc = hostfiles::OpenPdf(Files() / "raw.pdf");
  PDPage page = PDDocAcquirePage(doc, 0);
  PDEContent c = PDPageAcquirePDEContent(page, 0);
  std::vector<int> types;
  for (int i = 0; i < PDEContentGetNumElems(c); ++i) types.push_back(PDEObjectGetType(PDEContentGetElem(c, i)));
  // path, container (artifact), text, image (inline), container (span), form
  EXPECT_EQ(types, (std::vector<int>{kPDEPath, kPDEContainer, kPDEText, kPDEImage, kPDEContainer, kPDEForm}));

  PDEElement art = PDEContentGetElem(c, 1);
  EXPECT_STREQ(ASAtomGetString(PDEContainerGetMCTag(art)), "Artifact");
  EXPECT_EQ(PDEObjectGetType(PDEContentGetElem(PDEContainerGetContent(art), 0)), kPDEPath);

  // The text: one run per show operator; the quote operator starts a new line.
  PDEText text = PDEContentGetElem(c, 2);
  ASSERT_EQ(PDETextGetNumRuns(text), 2);
  ASFixedMatrix m0, m1;
  PDETextGetMatrix(text, kPDETextRun, 0, &m0);
  PDETextGetMatrix(text, kPDETextRun, 1, &m1);
  EXPECT_EQ(m0.h, Int32ToFixed(72));
  EXPECT_EQ(m0.v, Int32ToFixed(650));
  EXPECT_EQ(m1.v, Int32ToFixed(636));
  ASUns8 buf[64] = {};
  ASInt32 n = PDETextGetText(text, kPDETextRun, 0, buf);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "Kernedwords");
  PDEFontAttrs attrs;
  PDEFontGetAttrs(PDETextGetFont(text, kPDETextRun, 0), &attrs, sizeof attrs);
  EXPECT_STREQ(ASAtomGetString(attrs.encoding), "WinAnsiEncoding");
  // The run's box: from the pen position over the Helvetica advances.
  ASFixedRect box;
  PDETextGetBBox(text, kPDETextRun, 1, &box);
  EXPECT_NEAR(Pt(box.left), 72.0, 0.01);
  EXPECT_NEAR(Pt(box.right), 72.0 + 60.696, 0.05);  // "second line" at 12 pt

  // The inline image's matrix is the one in force where it is drawn.
  ASFixedMatrix im;
  PDEElementGetMatrix(PDEContentGetElem(c, 3), &im);
  EXPECT_EQ(im.a, Int32ToFixed(20));
  EXPECT_EQ(im.h, Int32ToFixed(400));

  // A form's content is its own tree.
  PDEContent form = PDEFormGetContent(PDEContentGetElem(c, 5));
  EXPECT_EQ(PDEContentGetNumElems(form), 2);
  PDERelease(form);

  ASInt32 pathData[16];
  ASUns32 bytes = PDEPathGetData(PDEContentGetElem(c, 0), pathData, sizeof pathData);
  EXPECT_EQ(bytes, 5 * sizeof(ASInt32));
  EXPECT_EQ(pathData[0], kPDERect);
  EXPECT_EQ(PDEPathGetPaintOp(PDEContentGetElem(c, 0)), kPDEFill);

  PDPageReleasePDEContent(page, 0);
  PDPageRelease(page);
  PDDocClose(doc);
}

// Moving elements rewrites them where they are: the words follow the run
// and the picture follows the path.
TEST(PageContent, MovedElementsAreWrittenWhereTheyNowAre) {
  PDDoc doc = hostfiles::OpenPdf(Files() / "raw.pdf");
  PDPage page = PDDocAcquirePage(doc, 0);
  PDEContent c = PDPageAcquirePDEContent(page, 0);
  PDEText text = PDEContentGetElem(c, 2);
  ASFixedMatrix m;
  PDETextGetMatrix(text, kPDETextRun, 1, &m);
  m.h += Int32ToFixed(200);
  PDETextRunSetMatrix(text, 1, &m);
  PDEElement rect = PDEContentGetElem(c, 0);
  ASFixedMatrix pm;
  PDEElementGetMatrix(rect, &pm);
  pm.v += Int32ToFixed(300);
  PDEElementSetMatrix(rect, &pm);
  PDPageSetPDEContent(page, 0);
  PDPageReleasePDEContent(page, 0);

  Collected w = Words(doc, 0);
  auto find = [&](const std::string& t) {
    for (auto& x : w.words)
      if (x.text == t) return x;
    return Word{"", -1, -1, -1, -1};
  };
  EXPECT_NEAR(find("second").x0, 272.0, 0.5);
  EXPECT_NEAR(find("words").x0, 72.0 + 40.248, 1.0);  // the first run stays

  c = PDPageAcquirePDEContent(page, 0);
  ASFixedRect box;
  PDEElementGetBBox(PDEContentGetElem(c, 0), &box);
  EXPECT_NEAR(Pt(box.bottom), 350.0, 0.01);
  PDPageReleasePDEContent(page, 0);
  PDPageRelease(page);

  std::string out = Files() / "moved.pdf";
  hostfiles::SaveCopy(doc, out);
  PDDocClose(doc);
  auto r = testsupport::Run({"pdftotext", "-bbox", out, "-"});
  EXPECT_NE(r.out.find("xMin=\"272.000000\""), std::string::npos) << r.out;
}

TEST(PageContent, ElementsAddedAndRemovedByIndex) {
  PDDoc doc = hostfiles::OpenPdf(Files() / "pages.pdf");
  PDPage page = PDDocAcquirePage(doc, 4);  // the empty page
  PDEContent c = PDPageAcquirePDEContent(page, 0);
  EXPECT_EQ(PDEContentGetNumElems(c), 0);
  PDEContainer box = PDEContainerCreate(ASAtomFromString("Container"), nullptr, true);
  PDEPath path = PDEPathCreate();
  PDEPathSetPaintOp(path, kPDEFill);
  ASInt32 data[] = {kPDERect, Int32ToFixed(0), Int32ToFixed(0), Int32ToFixed(612), Int32ToFixed(792)};
  PDEPathSetData(path, data, sizeof data);
  PDEContent inner = PDEContentCreate();
  PDEContentAddElem(inner, kPDEAfterLast, path);
  PDEContainerSetContent(box, inner);
  PDEContentAddElem(c, kPDEAfterLast, box);
  PDERelease(path);
  PDERelease(inner);
  PDERelease(box);
  PDPageSetPDEContent(page, 0);
  PDPageReleasePDEContent(page, 0);

  c = PDPageAcquirePDEContent(page, 0);
  ASSERT_EQ(PDEContentGetNumElems(c), 1);
  EXPECT_EQ(PDEObjectGetType(PDEContentGetElem(c, 0)), kPDEContainer);
  EXPECT_EQ(RaisedCode([&] { PDEContentRemoveElem(c, 1); }), genErrBadParm);
  PDEContentRemoveElem(c, 0);
  EXPECT_EQ(PDEContentGetNumElems(c), 0);
  PDPageReleasePDEContent(page, 0);
  PDPageRelease(page);
  PDDocClose(doc);
}

TEST(WordFinder, WordsAndBoxesAgreeWithPdftotext) {
  PDDoc doc = hostfiles::OpenPdf(Files() / "pages.pdf");
  for (int page : {0, 2, 3}) {
    SCOPED_TRACE(page);
    auto theirs = PopplerWords(Files() / "pages.pdf", page);
    Collected ours = Words(doc, page);
    ASSERT_EQ(ours.words.size(), theirs.size());
    // pdftotext measures from the media box's top-left corner.
    PDPage p = PDDocAcquirePage(doc, page);
    ASFixedRect crop;
    PDPageGetMediaBox(p, &crop);
    PDPageRelease(p);
    std::multimap<std::string, Word> byText;
    for (auto& w : theirs) byText.emplace(w.text, w);
    for (auto& w : ours.words) {
      auto range = byText.equal_range(w.text);
      ASSERT_NE(range.first, range.second) << w.text;
      bool matched = false;
      for (auto it = range.first; it != range.second && !matched; ++it) {
        const Word& t = it->second;
        double x0 = w.x0 - Pt(crop.left), x1 = w.x1 - Pt(crop.left);
        double y0 = Pt(crop.top) - w.y1, y1 = Pt(crop.top) - w.y0;
        matched = std::fabs(x0 - t.x0) < 1 && std::fabs(x1 - t.x1) < 1 && std::fabs(y0 - t.y0) < 1 &&
                  std::fabs(y1 - t.y1) < 1;
      }
      EXPECT_TRUE(matched) << w.text << " " << w.x0 << "," << w.y0 << " " << w.x1 << "," << w.y1;
    }
  }
  PDDocClose(doc);
}

TEST(WordFinder, ColumnsReadLeftFirstAndLinesEnd) {
  PDDoc doc = hostfiles::OpenPdf(Files() / "pages.pdf");
  Collected w = Words(doc, 0);
  size_t lastLeft = w.joined.find("left7"), firstRight = w.joined.find("right0");
  ASSERT_NE(lastLeft, std::string::npos);
  ASSERT_NE(firstRight, std::string::npos);
  EXPECT_LT(lastLeft, firstRight);
  EXPECT_EQ(w.joined.rfind("Report Title Across\n", 0), 0u) << w.joined;
  EXPECT_NE(w.joined.find("left0 alpha beta\nleft1"), std::string::npos) << w.joined;
  // Rotated page: the words are there, in user space.
  Collected r = Words(doc, 1);
  EXPECT_EQ(r.joined, "Rotated page text\n");
  PDDocClose(doc);
}

TEST(WordFinder, StylesAndCharacterQuads) {
  PDDoc doc = hostfiles::OpenPdf(Files() / "pages.pdf");
  PDWordFinder wf = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, WXE_XY_SORT, nullptr);
  struct Seen {
    std::string font;
    double size = 0;
    int chars = 0;
    double firstCharRight = 0, secondCharLeft = 0;
  } seen;
  PDWordFinderEnumWords(
      wf, 3,
      [](PDWordFinder f, PDWord w, ASInt32, void* d) -> ASBool {
        auto* s = static_cast<Seen*>(d);
        char name[64];
        PDStyle st = PDWordGetNthCharStyle(f, w, 0);
        PDStyleGetFontName(st, name, sizeof name);
        s->font = name;
        s->size = Pt(PDStyleGetFontSize(st));
        s->chars = PDWordGetLength(w);
        ASFixedQuad a, b;
        PDWordGetCharQuad(w, 0, &a);
        PDWordGetCharQuad(w, 1, &b);
        s->firstCharRight = Pt(a.tr.h);
        s->secondCharLeft = Pt(b.tl.h);
        return false;  // the first word is enough
      },
      &seen);
  PDWordFinderDestroy(wf);
  EXPECT_EQ(seen.font, "DejaVuSans");  // the subset prefix "AAAAAA+" is gone
  EXPECT_NEAR(seen.size, 14.0, 0.01);
  EXPECT_EQ(seen.chars, 6);  // Привет
  EXPECT_NEAR(seen.firstCharRight, seen.secondCharLeft, 0.01);
  Collected w = Words(doc, 3);
  EXPECT_EQ(w.joined, "Привет мир\nΚαλημέρα κόσμε\n");
  PDDocClose(doc);
}

// What a word tells of its styles and characters.
struct StyleSeen {
  int runs = 0, starts[4] = {-1, -1, -1, -1}, transitions = 0, table[4] = {-1, -1, -1, -1};
  std::vector<std::string> fonts;
  std::vector<double> sizes, lefts;
  bool quadsAtBytes = true;
};

void LookAtStyles(PDWordFinder f, PDWord w, StyleSeen* s) {
  s->runs = PDWordGetNumStyleRuns(w);
  for (int r = 0; r < 4; ++r) s->starts[r] = PDWordGetStyleRunStart(w, static_cast<ASInt16>(r));
  ASInt16 table[4];
  s->transitions = PDWordGetStyleTransition(w, table, 4);
  for (int i = 0; i < s->transitions && i < 4; ++i) s->table[i] = table[i];
  for (ASInt16 i = 0; i < PDWordGetLength(w); ++i) {
    char name[64];
    PDStyle st = PDWordGetNthCharStyle(f, w, i);
    PDStyleGetFontName(st, name, sizeof name);
    s->fonts.push_back(name);
    s->sizes.push_back(Pt(PDStyleGetFontSize(st)));
    ASFixedQuad q, atByte;
    PDWordGetCharQuad(w, i, &q);
    s->lefts.push_back(Pt(q.tl.h));
    s->quadsAtBytes = s->quadsAtBytes && PDWordGetCharQuadAtByte(w, static_cast<ASInt16>(2 * i), &atByte) &&
                      std::memcmp(&q, &atByte, sizeof q) == 0;
  }
}

// A word whose style changes inside it ("mix" Helvetica 10, "ED" Times-Bold
// 12, "wo" Helvetica 10, "rd" Helvetica 14): four style runs, by font and by
// size, each character with its own style and quad, in the enumeration and
// in the word list alike.
TEST(WordFinder, StyleRunsInsideAWord) {
  testsupport::TempDir dir;
  std::string path = dir / "mixed.pdf";
  auto made = testsupport::Run({testsupport::Python(), "-c",
                                "import sys\n"
                                "from reportlab.pdfgen import canvas\n"
                                "c = canvas.Canvas(sys.argv[1])\n"
                                "t = c.beginText(72, 700)\n"
                                "t.setFont('Helvetica', 10); t.textOut('mix')\n"
                                "t.setFont('Times-Bold', 12); t.textOut('ED')\n"
                                "t.setFont('Helvetica', 10); t.textOut('wo')\n"
                                "t.setFont('Helvetica', 14); t.textOut('rd')\n"
                                "t.setFont('Helvetica', 10); t.textOut(' tail')\n"
                                "c.drawText(t); c.showPage(); c.save()\n",
                                path});
  ASSERT_EQ(made.status, 0) << made.err;
  PDDoc doc = hostfiles::OpenPdf(path);
  PDWordFinder wf = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, WXE_XY_SORT, nullptr);
  StyleSeen enumerated, listed;
  PDWordFinderEnumWords(
      wf, 0,
      [](PDWordFinder f, PDWord w, ASInt32, void* d) -> ASBool {
        LookAtStyles(f, w, static_cast<StyleSeen*>(d));
        return false;  // the first word
      },
      &enumerated);
  PDWord* words = nullptr;
  ASInt32 count = 0;
  PDWordFinderAcquireWordList(wf, 0, &words, nullptr, &count);
  ASSERT_EQ(count, 2);
  LookAtStyles(wf, words[0], &listed);
  PDWordFinderReleaseWordList(wf, 0);
  PDWordFinderDestroy(wf);
  PDDocClose(doc);
  for (const StyleSeen* s : {&enumerated, &listed}) {
    EXPECT_EQ(s->runs, 4);
    EXPECT_EQ(s->transitions, 4);
    const int starts[] = {0, 3, 5, 7};
    for (int r = 0; r < 4; ++r) {
      EXPECT_EQ(s->starts[r], starts[r]);
      EXPECT_EQ(s->table[r], starts[r]);
    }
    ASSERT_EQ(s->fonts.size(), 9u);  // mixEDword
    EXPECT_EQ(s->fonts[2], "Helvetica");
    EXPECT_EQ(s->fonts[3], "Times-Bold");
    EXPECT_EQ(s->fonts[8], "Helvetica");
    EXPECT_NEAR(s->sizes[4], 12.0, 0.01);
    EXPECT_NEAR(s->sizes[5], 10.0, 0.01);
    EXPECT_NEAR(s->sizes[8], 14.0, 0.01);
    EXPECT_TRUE(std::is_sorted(s->lefts.begin(), s->lefts.end()));
    EXPECT_NEAR(s->lefts[0], 72.0, 0.5);
    EXPECT_TRUE(s->quadsAtBytes);
  }
}

// The words an area asks for are those of the whole page meeting it, in
// the whole page's order, with the same texts and boxes: the first read of
// a page for an area, the second (read whole and cached) and a cached one.
// The second file has a large line across two columns, which orders the
// lines beside it differently from how they would order alone.
TEST(WordFinder, WordsOfAnAreaAreThoseOfTheWholePageThere) {
  testsupport::TempDir dir;
  std::string crossing = dir / "crossing.pdf";
  auto made = testsupport::Run({testsupport::Python(), "-c",
                                "import sys\n"
                                "from reportlab.pdfgen import canvas\n"
                                "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
                                "from reportlab.pdfbase.pdfmetrics import stringWidth\n"
                                "t = c.beginText(118.5, 668)\n"
                                "t.setFont('Helvetica', 30)\n"
                                "t.setHorizScale(100.0 * 329.5 / stringWidth('CROSSING', 'Helvetica', 30))\n"
                                "t.textOut('CROSSING'); t.setHorizScale(100); c.drawText(t)\n"
                                "c.setFont('Helvetica', 10)\n"
                                "c.drawString(72, 700, 'alpha one')\n"
                                "c.drawString(450, 697, 'bravo two')\n"
                                "c.drawString(72, 689, 'echo three')\n"
                                "c.setFont('Times-Roman', 8)\n"
                                "for i in range(12): c.drawString(72 + 40 * (i % 3), 600 - 9 * i, 'w%d' % i)\n"
                                "c.showPage(); c.save()\n",
                                crossing});
  ASSERT_EQ(made.status, 0) << made.err;
  auto meets = [](const Word& w, const std::vector<ASFixedRect>& rects) {
    for (const ASFixedRect& g : rects) {
      ASFixedRect r{std::min(g.left, g.right), std::max(g.top, g.bottom), std::max(g.left, g.right),
                    std::min(g.top, g.bottom)};
      if (w.x1 >= Pt(r.left) && Pt(r.right) >= w.x0 && Pt(r.top) >= w.y0 && w.y1 >= Pt(r.bottom)) return true;
    }
    return false;
  };
  auto inRects = [](PDWordFinder wf, int page, const std::vector<ASFixedRect>& r) {
    Collected c;
    EXPECT_TRUE(PDWordFinderEnumWordsInRects(wf, page, r.data(), static_cast<ASInt32>(r.size()), Collect, &c));
    return c;
  };
  auto fixed = [](double v) { return static_cast<ASFixed>(v * 65536); };
  for (const std::string& path : {Files() / "pages.pdf", crossing}) {
    PDDoc doc = hostfiles::OpenPdf(path);
    for (int page = 0; page < PDDocGetNumPages(doc); ++page) {
      Collected whole = Words(doc, page);
      // Bands, tiles, a rectangle given upside down, and two beside the
      // crossing line that leave it out.
      std::vector<std::vector<ASFixedRect>> areas;
      for (int y = 0; y < 800; y += 40) areas.push_back({{fixed(0), fixed(y + 40), fixed(800), fixed(y)}});
      for (int x = 0; x < 800; x += 160)
        for (int y = 0; y < 800; y += 160) areas.push_back({{fixed(x), fixed(y + 160), fixed(x + 160), fixed(y)}});
      areas.push_back({{fixed(400), fixed(560), fixed(60), fixed(700)}});
      areas.push_back(
          {{fixed(60), fixed(712), fixed(116), fixed(680)}, {fixed(450), fixed(712), fixed(520), fixed(680)}});
      for (const auto& r : areas) {
        SCOPED_TRACE(testing::Message() << path << " page " << page << " area " << (&r - areas.data()));
        auto meeting = [&](const Collected& c) {
          std::vector<std::string> out;
          for (const Word& w : c.words)
            if (meets(w, r))
              out.push_back(w.text + " " + std::to_string(w.x0) + " " + std::to_string(w.y0) + " " +
                            std::to_string(w.x1) + " " + std::to_string(w.y1));
          return out;
        };
        std::vector<std::string> want = meeting(whole);
        PDWordFinder wf = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, WXE_XY_SORT, nullptr);
        for (int read = 0; read < 3; ++read) EXPECT_EQ(meeting(inRects(wf, page, r)), want) << "read " << read;
        PDWordFinderDestroy(wf);
      }
    }
    PDDocClose(doc);
  }
  // No rectangle: no words; bad arguments raise.
  PDDoc doc = hostfiles::OpenPdf(crossing);
  PDWordFinder wf = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, WXE_XY_SORT, nullptr);
  Collected none;
  EXPECT_TRUE(PDWordFinderEnumWordsInRects(wf, 0, nullptr, 0, Collect, &none));
  EXPECT_TRUE(none.words.empty());
  EXPECT_EQ(RaisedCode([&] { PDWordFinderEnumWordsInRects(wf, 0, nullptr, 1, Collect, &none); }), genErrBadParm);
  // The two areas beside the crossing line: taken alone, their lines would
  // read by columns.
  Collected beside = inRects(
      wf, 0, {{fixed(60), fixed(712), fixed(116), fixed(680)}, {fixed(450), fixed(712), fixed(520), fixed(680)}});
  EXPECT_EQ(beside.joined, "alpha one\nbravo two\necho three\n");
  EXPECT_EQ(Words(doc, 0).joined.rfind("alpha one\nbravo two\necho three\nCROSSING\n", 0), 0u);
  ASFixedRect all{0, fixed(800), fixed(800), 0};
  EXPECT_EQ(RaisedCode([&] { PDWordFinderEnumWordsInRects(wf, 1, &all, 1, Collect, &none); }), pdErrBadPageNumber);
  PDWordFinderDestroy(wf);
  PDDocClose(doc);
}

TEST(WordFinder, DamagedContentGivesWhatCanBeRead) {
  // A content stream cut in the middle of an operator and a string.
  std::string path = Files() / "damaged.pdf";
  std::string pdf = testsupport::ReadFile(Files() / "raw.pdf");
  std::string fixed = testsupport::ReplaceAll(pdf, "(Tagged text) Tj ET EMC", "(Tagged te");
  testsupport::WriteFile(path, fixed);
  PDDoc doc = hostfiles::OpenPdf(path);
  PDPage page = PDDocAcquirePage(doc, 0);
  PDEContent c = PDPageAcquirePDEContent(page, 0);
  EXPECT_GE(PDEContentGetNumElems(c), 3);
  PDPageSetPDEContent(page, 0);  // written back as it was read: nothing is lost
  PDPageReleasePDEContent(page, 0);
  PDPageRelease(page);
  Collected w = Words(doc, 0);
  EXPECT_NE(w.joined.find("Kerned"), std::string::npos);
  PDDocClose(doc);
  EXPECT_EQ(testsupport::ReadFile(path), fixed);
}

// Drawing into a memory device context through the caller's matrix.
TEST(Drawing, PageLandsOnTheBitmapThroughTheMatrix) {
  PDDoc doc = hostfiles::OpenPdf(Files() / "pages.pdf");
  PDPage page = PDDocAcquirePage(doc, 2);  // crop box (100,200)-(400,600), black square (150,250)-(250,350)
  const int W = 300, H = 400;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(W, H, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, W, H};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Crop box moved to the origin, y flipped.
  ASFixedMatrix m{fixedOne, 0, 0, -fixedOne, Int32ToFixed(-100), Int32ToFixed(600)};
  PDPageDrawContentsToWindow(page, nullptr, dc, false, &m, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetPixel(dc, 100, 300) & 0xFFFFFF, 0x000000u);  // inside the square: (200, 300)
  EXPECT_EQ(GetPixel(dc, 10, 10) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(GetPixel(dc, 160, 300) & 0xFFFFFF, 0xFFFFFFu);  // right of the square

  // The context's clipping is honoured.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  IntersectClipRect(dc, 0, 0, 100, 290);
  PDPageDrawContentsToWindow(page, nullptr, dc, false, &m, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetPixel(dc, 100, 300) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(GetPixel(dc, 60, 280) & 0xFFFFFF, 0x000000u);

  EXPECT_EQ(
      RaisedCode([&] { PDPageDrawContentsToWindow(page, nullptr, nullptr, false, &m, nullptr, nullptr, nullptr); }),
      genErrBadParm);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  PDPageRelease(page);
  PDDocClose(doc);
}

// The end of the fixture scripts below: the objects in `objs` written as
// a PDF file (objects numbered from 1, the first the catalog) to argv[1].
const std::string kWriteObjects =
    "out = b'%PDF-1.4\\n'; offsets = []\n"
    "for i, o in enumerate(objs):\n"
    "    offsets.append(len(out)); out += b'%d 0 obj\\n' % (i + 1) + o + b'\\nendobj\\n'\n"
    "xref = len(out)\n"
    "out += b'xref\\n0 %d\\n0000000000 65535 f \\n' % (len(objs) + 1)\n"
    "for o in offsets: out += b'%010d 00000 n \\n' % o\n"
    "out += b'trailer\\n<< /Size %d /Root 1 0 R >>\\nstartxref\\n%d\\n%%%%EOF\\n' % (len(objs) + 1, xref)\n"
    "open(sys.argv[1], 'wb').write(out)\n";

// Two 200-point pages, each covered by a checkerboard: a grey image of 32
// by 32 single pixels (less than twice its drawn size), and a stencil mask
// of 256 by 256 in squares of 2 by 2, which the engine would read at an
// eighth of its size, averaging them into grey. A third page is filled
// black, then draws an image too large to read.
const char kCheckerboards[] =
    "import sys\n"
    "grey = bytes((255 if (x + y) % 2 else 0) for y in range(32) for x in range(32))\n"
    "mask = b''.join((b'\\x33' if y // 2 % 2 else b'\\xcc') * 32 for y in range(256))\n"
    "content = b'q 200 0 0 200 0 0 cm /Im Do Q'\n"
    "def stream(d, data): return d + b' /Length %d >>\\nstream\\n' % len(data) + data + b'\\nendstream'\n"
    "def page(n): return (b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R'\n"
    "                     b' /Resources << /XObject << /Im %d 0 R >> >> >>' % n)\n"
    "objs = [b'<< /Type /Catalog /Pages 2 0 R >>',\n"
    "        b'<< /Type /Pages /Kids [3 0 R 4 0 R 8 0 R] /Count 3 >>', page(6), page(7),\n"
    "        stream(b'<<', content),\n"
    "        stream(b'<< /Type /XObject /Subtype /Image /Width 32 /Height 32 /ColorSpace /DeviceGray'\n"
    "               b' /BitsPerComponent 8', grey),\n"
    "        stream(b'<< /Type /XObject /Subtype /Image /Width 256 /Height 256 /ImageMask true', mask),\n"
    "        page(10).replace(b'5 0 R', b'9 0 R'), stream(b'<<', b'0 g 0 0 200 200 re f ' + content),\n"
    "        stream(b'<< /Type /XObject /Subtype /Image /Width 100000 /Height 100000 /ColorSpace /DeviceRGB'\n"
    "               b' /BitsPerComponent 8', b'abc')]\n";

// Shrunk ten times, an image is blended into greys unless the context's
// stretching mode drops pixels; then every pixel is black or white. The
// smoothing comes back for the next drawing.
TEST(Drawing, ImagesInAContextThatDropsPixelsAreSampled) {
  std::string path = Files() / "checkerboards.pdf";
  auto made = testsupport::Run({testsupport::Python(), "-c", kCheckerboards + kWriteObjects, path});
  ASSERT_EQ(made.status, 0) << made.err;
  PDDoc doc = hostfiles::OpenPdf(path);
  const int side = 20;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(side, side, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  ASFixedMatrix m{fixedOne / 10, 0, 0, -fixedOne / 10, 0, Int32ToFixed(side)};
  for (int number : {0, 1}) {
    SCOPED_TRACE(number);
    PDPage page = PDDocAcquirePage(doc, number);
    auto greys = [&](int mode) {
      RECT all{0, 0, side, side};
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      SetStretchBltMode(dc, mode);
      PDPageDrawContentsToWindow(page, nullptr, dc, false, &m, nullptr, nullptr, nullptr);
      int count = 0;
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
          unsigned v = GetPixel(dc, x, y) & 0xFF;
          count += v != 0 && v != 0xFF;
        }
      return count;
    };
    EXPECT_GT(greys(BLACKONWHITE), side * side / 2);
    EXPECT_EQ(greys(COLORONCOLOR), 0);
    EXPECT_GT(greys(HALFTONE), side * side / 2);
    PDPageRelease(page);
  }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  PDDocClose(doc);
}

// A drawing that fails part-way leaves the bitmap as it was: the black
// filled before the image that cannot be read does not show.
TEST(Drawing, AFailedDrawingLeavesThePixels) {
  std::string path = Files() / "checkerboards.pdf";
  auto made = testsupport::Run({testsupport::Python(), "-c", kCheckerboards + kWriteObjects, path});
  ASSERT_EQ(made.status, 0) << made.err;
  PDDoc doc = hostfiles::OpenPdf(path);
  PDPage page = PDDocAcquirePage(doc, 2);
  const int side = 20;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(side, side, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, side, side};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ASFixedMatrix m{fixedOne / 10, 0, 0, -fixedOne / 10, 0, Int32ToFixed(side)};
  EXPECT_NE(RaisedCode([&] { PDPageDrawContentsToWindow(page, nullptr, dc, false, &m, nullptr, nullptr, nullptr); }),
            0);
  int changed = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) changed += (GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFFu;
  EXPECT_EQ(changed, 0);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  PDPageRelease(page);
  PDDocClose(doc);
}

// Text in the ways a drawing may paint it itself or must leave it to the
// engine, on 200-point pages: a standard font at sizes from 3 to 40 points,
// in grey, RGB and CMYK colours, turned and slanted, over a coloured
// rectangle and over other text, half transparent, inside a clip, inside a
// transparency group, in a Type 3 font, stroked and filled, running off
// the page's edges.
const char kTextKinds[] =
    "import sys\n"
    "def stream(d, data): return d + b' /Length %d >>\\nstream\\n' % len(data) + data + b'\\nendstream'\n"
    "font = b'/F1 8 0 R /F3 9 0 R'\n"
    "def page(c, more): return (b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents %d 0 R'\n"
    "                           b' /Resources << /Font << ' % c + font + b' >>' + more + b' >> >>')\n"
    "words = b'(Quick brown foxes jump over lazy dogs 0123456789) Tj'\n"
    "one = (b'BT /F1 3 Tf 2 190 Td ' + words + b' /F1 7 Tf 0 -9 Td ' + words + b' /F1 12 Tf 0 -14 Td ' + words +\n"
    "       b' 1 0 0 rg /F1 9 Tf 0 -12 Td ' + words + b' 0.5 g 0 -11 Td ' + words +\n"
    "       b' 0 1 1 0 k 0 -11 Td ' + words + b' ET 0.2 0.6 0.9 rg 10 60 180 50 re f'\n"
    "       b' BT 0 g /F1 11 Tf 0.9 0.4 -0.4 0.9 20 70 Tm ' + words + b' 1 0 0.5 1 15 100 Tm ' + words +\n"
    "       b' 1 0 0 1 16 101 Tm 0 0 1 rg ' + words + b' ET'\n"
    "       b' BT /F1 40 Tf -20 20 Td (Wide) Tj 150 -30 Td (Edge) Tj ET'\n"
    "       b' q 20 30 60 25 re W n BT /F1 14 Tf 5 40 Td ' + words + b' ET Q BT /F3 6 Tf 10 5 Td (aaaa) Tj ET'\n"
    "       b' BT /F1 16 Tf 2 Tr 0.1 w 1 0 0 RG 100 5 Td ' + words + b' 1 Tr 0 -20 Td ' + words + b' ET')\n"
    "two = (b'q /Half gs BT /F1 10 Tf 5 180 Td ' + words + b' ET Q /G Do BT /F1 8 Tf 5 20 Td ' + words + b' ET')\n"
    "glyph = b'1000 0 0 0 800 800 d1 0 0 800 800 re f'\n"
    "objs = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>',\n"
    "        page(5, b''), page(6, b' /ExtGState << /Half << /ca 0.5 >> >> /XObject << /G 10 0 R >>'),\n"
    "        stream(b'<<', one), stream(b'<<', two), stream(b'<<', glyph),\n"
    "        b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',\n"
    "        b'<< /Type /Font /Subtype /Type3 /FontBBox [0 0 800 800] /FontMatrix [0.001 0 0 0.001 0 0]'\n"
    "        b' /CharProcs << /sq 7 0 R >> /Encoding << /Differences [97 /sq] >> /FirstChar 97 /LastChar 97'\n"
    "        b' /Widths [1000] >>',\n"
    "        stream(b'<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency >>'\n"
    "               b' /Resources << /Font << /F1 8 0 R >> >>', b'BT /F1 9 Tf 0 0 1 rg 10 90 Td ' + words + b' ET')]\n";

// Blue, green and red of each pixel of a white bitmap of w by h pixels
// with the page drawn through the matrix: by the host, and by the engine's
// own draw device on a context of the test's.
std::vector<uint8_t> HostPixels(PDPage page, const ASFixedMatrix& m, int w, int h) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(w, h, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  PDPageDrawContentsToWindow(page, nullptr, dc, false, const_cast<ASFixedMatrix*>(&m), nullptr, nullptr, nullptr);
  SelectObject(dc, old);
  std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * 4);
  GetBitmapBits(bmp, static_cast<LONG>(bytes.size()), bytes.data());
  DeleteObject(bmp);
  DeleteDC(dc);
  std::vector<uint8_t> bgr;
  for (size_t i = 0; i < bytes.size(); i += 4) bgr.insert(bgr.end(), bytes.begin() + i, bytes.begin() + i + 3);
  return bgr;
}

std::vector<uint8_t> EnginePixels(const std::string& path, int number, const ASFixedMatrix& m, int w, int h) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  pdf_document* doc = pdf_open_document(ctx, path.c_str());
  pdf_page* page = pdf_load_page(ctx, doc, number);
  fz_pixmap* pix = fz_new_pixmap(ctx, fz_device_bgr(ctx), w, h, nullptr, 1);
  fz_clear_pixmap_with_value(ctx, pix, 255);
  fz_device* dev = fz_new_draw_device(ctx, fz_identity, pix);
  fz_matrix pageCtm;
  pdf_page_transform(ctx, page, nullptr, &pageCtm);
  const fz_matrix user =
      fz_make_matrix(m.a / 65536.0f, m.b / 65536.0f, m.c / 65536.0f, m.d / 65536.0f, m.h / 65536.0f, m.v / 65536.0f);
  bool drawn = true;
  fz_try(ctx) {
    pdf_run_page_contents(ctx, page, dev, fz_concat(fz_invert_matrix(pageCtm), user), nullptr);
    fz_close_device(ctx, dev);
  }
  fz_catch(ctx) { drawn = false; }
  std::vector<uint8_t> bgr;
  for (int y = 0; drawn && y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = pix->samples + static_cast<size_t>(y) * pix->stride + static_cast<size_t>(x) * 4;
      bgr.insert(bgr.end(), p, p + 3);
    }
  fz_drop_device(ctx, dev);
  fz_drop_pixmap(ctx, pix);
  fz_drop_page(ctx, &page->super);
  pdf_drop_document(ctx, doc);
  fz_drop_context(ctx);
  return bgr;
}

// However the host paints text, every pixel is the one the engine's own
// drawing gives: at the blank test's scale (an eighth), where glyphs are a
// pixel or two, at scales where they are a few pixels, and at sizes where
// the engine draws them from outlines. Each page is drawn twice, so that
// glyphs the first drawing kept are painted again from what was kept.
TEST(Drawing, TextHasTheEnginesOwnPixels) {
  std::string path = Files() / "textkinds.pdf";
  auto made = testsupport::Run({testsupport::Python(), "-c", kTextKinds + kWriteObjects, path});
  ASSERT_EQ(made.status, 0) << made.err;
  PDDoc doc = hostfiles::OpenPdf(path);
  struct Scale {
    ASFixed s;
    int side;
  };
  for (Scale scale :
       {Scale{fixedOne / 8, 26}, Scale{fixedOne * 3 / 8, 76}, Scale{fixedOne, 200}, Scale{fixedOne * 5 / 2, 500}})
    for (int number : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "scale " << scale.s / 65536.0 << ", page " << number + 1);
      PDPage page = PDDocAcquirePage(doc, number);
      // The page's lower left corner half a pixel in, y flipped.
      ASFixedMatrix m{scale.s, 0, 0, -scale.s, fixedOne / 2, Int32ToFixed(scale.side) - fixedOne / 2};
      const auto engine = EnginePixels(path, number, m, scale.side, scale.side);
      for (int again = 0; again < 2; ++again) {
        const auto host = HostPixels(page, m, scale.side, scale.side);
        ASSERT_EQ(host.size(), engine.size());
        size_t differ = 0, ink = 0;
        for (size_t i = 0; i < host.size(); ++i) {
          differ += host[i] != engine[i];
          ink += engine[i] != 255;
        }
        EXPECT_EQ(differ, 0u) << "drawing " << again + 1;
        EXPECT_GT(ink, host.size() / 50);
      }
      PDPageRelease(page);
    }
  PDDocClose(doc);
}

TEST(PageFacts, AnnotationsActionsAndTransparency) {
  PDDoc doc = hostfiles::OpenPdf(Files() / "raw.pdf");
  PDPage page = PDDocAcquirePage(doc, 0);
  ASSERT_EQ(PDPageGetNumAnnots(page), 3);
  std::vector<std::string> subtypes;
  for (int i = 0; i < 3; ++i) subtypes.push_back(ASAtomGetString(PDAnnotGetSubtype(PDPageGetAnnot(page, i))));
  EXPECT_EQ(subtypes, (std::vector<std::string>{"Text", "FreeText", "Link"}));
  PDAction a = PDLinkAnnotGetAction(PDPageGetAnnot(page, 2));
  ASSERT_TRUE(PDActionIsValid(a));
  EXPECT_STREQ(ASAtomGetString(PDActionGetSubtype(a)), "URI");
  EXPECT_FALSE(PDActionIsValid(PDLinkAnnotGetAction(PDPageGetAnnot(page, 0))));
  ASFixedRect r;
  PDAnnotGetRect(PDPageGetAnnot(page, 0), &r);
  EXPECT_EQ(r.left, Int32ToFixed(500));
  EXPECT_EQ(r.top, Int32ToFixed(720));
  EXPECT_EQ(RaisedCode([&] { PDPageGetAnnot(page, 3); }), pdErrBadPageNumber);
  EXPECT_FALSE(PDPageHasTransparency(page, true));
  EXPECT_TRUE(PDTransEqual(PDPageGetTransition(page), PDTransNull()));
  PDPageRelease(page);
  PDDocClose(doc);
}

}  // namespace
