// Duplicating, dividing and writing pages on reportlab files: page order and
// words read back with pdftotext, boxes and rotation with pdfinfo, links,
// annotations, transitions and opacity with qpdf's JSON; every output
// passes qpdf --check and the inputs never change.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "PdfWords.h"
#include "TestSupport.h"
#include "TextMatch.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

ASFixed Fx(double v) { return static_cast<ASFixed>(std::lround(v * 65536.0)); }
ASFixedRect Rect(double l, double t, double r, double b) { return ASFixedRect{Fx(l), Fx(t), Fx(r), Fx(b)}; }

// The words of one page (1-based) inside its crop box, space-separated.
std::string PageWords(const std::string& pdf, int page) {
  const auto pages = testsupport::CropBoxWordsOfPages(pdf);
  return page >= 1 && page <= static_cast<int>(pages.size()) ? pages[static_cast<size_t>(page - 1)] : std::string();
}

// Each page's "Page N" label as N, space-separated: "1 1 2".
std::string Order(const std::string& pdf) {
  auto r = testsupport::Run({"pdftotext", pdf, "-"});
  std::istringstream pages(r.out);
  std::string page, out;
  while (std::getline(pages, page, '\f')) {
    std::istringstream words(page);
    std::string label, n;
    words >> label >> n;
    if (label.empty()) continue;
    out += (out.empty() ? "" : " ") + n;
  }
  return out;
}

// The five boxes of a page as pdfinfo prints them, "l b r t" each.
std::map<std::string, std::string> Boxes(const std::string& pdf, int page) {
  std::string p = std::to_string(page);
  auto r = testsupport::Run({"pdfinfo", "-box", "-f", p, "-l", p, pdf});
  std::map<std::string, std::string> out;
  for (const auto& m :
       testsupport::RegexFindAll(r.out, R"(Page +\d+ (\w+Box): +([-\d.]+) +([-\d.]+) +([-\d.]+) +([-\d.]+))")) {
    std::ostringstream box;
    box << std::stod(m[2]) << ' ' << std::stod(m[3]) << ' ' << std::stod(m[4]) << ' ' << std::stod(m[5]);
    out[m[1]] = box.str();
  }
  return out;
}

// Per page, from qpdf's JSON: rotation, display duration, transition style.
std::string PageLooks(const std::string& pdf) {
  const char* script =
      "import json, subprocess, sys\n"
      "d = json.loads(subprocess.run(['qpdf', '--json=2', sys.argv[1]], capture_output=True).stdout)\n"
      "objs = d['qpdf'][1]\n"
      "def val(v):\n"
      "    o = objs.get('obj:' + v) if isinstance(v, str) else None\n"
      "    return o['value'] if o and 'value' in o else v\n"
      "for p in d['pages']:\n"
      "    o = val(p['object'])\n"
      "    t = val(o.get('/Trans', {}))\n"
      "    print('rot=%s dur=%s trans=%s' % (o.get('/Rotate', 0), o.get('/Dur', '-'), t.get('/S', '-')))\n";
  return testsupport::Run({testsupport::Python(), "-c", script, pdf}).out;
}

std::string Links(const std::string& pdf) {
  return testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/describe_links.py", pdf})
      .out;
}

class PageReshapingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    auto r = testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/reshape_fixtures.py", dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    testsupport::MakePdf(dir / "three.pdf", 3);
    for (const char* name : {"linked.pdf", "wide.pdf", "three.pdf"}) originals[name] = ReadFile(dir / name);
  }
  void TearDown() override {
    doc.Close();
    for (const auto& [name, bytes] : originals) EXPECT_EQ(ReadFile(dir / name), bytes) << name << " changed";
  }
  void Open(const std::string& name) {
    doc.Close();
    ASSERT_TRUE(doc.Open(ToWide(CStringA((dir / name).c_str()))));
  }
  // Saves the document under a new name, checked by qpdf.
  std::string Saved() {
    std::string out = dir / ("out" + std::to_string(++saved) + ".pdf");
    EXPECT_TRUE(doc.SaveAs(ToWide(CStringA(out.c_str()))));
    auto check = testsupport::Run({"qpdf", "--check", out});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    return out;
  }
  TempDir dir;
  std::map<std::string, std::string> originals;
  CAcrobatDoc doc;
  int saved = 0;
};

TEST_F(PageReshapingTest, DuplicatedPagesFollowTheirPagesOrRepeatTheRange) {
  struct Case {
    const char* what;
    int copies;
    bool inPlace;
    int first, last;
    bool result;
    const char* order;
  };
  const Case cases[] = {
      {"two copies in place", 2, true, 0, 1, true, "1 1 1 2 2 2 3"},
      {"range appended twice", 2, false, 0, 1, true, "1 2 3 1 2 1 2"},
      {"last page past the end", 1, true, 1, 99, true, "1 2 2 3 3"},
      {"negative last page", 1, false, 2, -1, true, "1 2 3 3"},
      {"no copies", 0, true, 0, 2, true, "1 2 3"},
      {"first page past the end", 1, true, 3, 3, false, "1 2 3"},
      {"negative first page", 1, false, -1, 1, false, "1 2 3"},
  };
  for (const Case& c : cases) {
    Open("three.pdf");
    EXPECT_EQ(doc.DuplicatePages(c.copies, c.inPlace, c.first, c.last), c.result) << c.what;
    EXPECT_EQ(Order(Saved()), c.order) << c.what;
  }
  CAcrobatDoc none;
  EXPECT_FALSE(none.DuplicatePages(1, true, 0, 0));
  EXPECT_TRUE(none.DuplicatePages(0, true, 0, 0));
  EXPECT_FALSE(none.DuplicatePage(0, 0));
}

TEST_F(PageReshapingTest, ADuplicateKeepsContentAnnotationsLinksAndLook) {
  Open("linked.pdf");
  // Page 1 copied right after itself: its link to page 3 must now lead to
  // page 4, where that page went.
  ASSERT_TRUE(doc.DuplicatePage(0, 0));
  // The rotated page copied to the end.
  ASSERT_TRUE(doc.DuplicatePage(-2, 2));
  EXPECT_FALSE(doc.DuplicatePage(0, 9)) << "no such source page";
  EXPECT_FALSE(doc.DuplicatePage(9, 0)) << "no such after page";
  ASSERT_EQ(doc.GetPageCount(), 5);
  std::string out = Saved();

  EXPECT_EQ(PageWords(out, 2), PageWords(out, 1));
  EXPECT_EQ(PageWords(out, 2), "NorthWest NorthEast SouthWest SouthEast");
  EXPECT_EQ(PageWords(out, 5), "Second");
  EXPECT_EQ(Links(out),
            "link p1: GoTo 4\nlink p1: /URI\nannot p1: /Text\n"
            "link p2: GoTo 4\nlink p2: /URI\nannot p2: /Text\n");
  std::istringstream looks(PageLooks(out));
  std::vector<std::string> look;
  for (std::string line; std::getline(looks, line);) look.push_back(line);
  ASSERT_EQ(look.size(), 5u);
  EXPECT_EQ(look[1], look[0]);
  EXPECT_EQ(look[1], "rot=0 dur=7 trans=/Dissolve");
  EXPECT_EQ(look[4].substr(0, 6), "rot=90");
  EXPECT_EQ(Boxes(out, 5), Boxes(out, 3));
}

TEST_F(PageReshapingTest, DividedPagesShowTheirPartsInReadingOrder) {
  using Rects = std::vector<ASFixedRect>;
  struct Case {
    const char* what;
    const char* file;
    int page;  // 0-based
    Rects rects;
    int type;
    std::vector<std::string> boxes;  // of the divided page and the new pages after it
    std::vector<std::string> words;
    int rotation;
    const char* media;  // of the page before it was divided
  };
  const Case cases[] = {
      {"quarters of a portrait page",
       "linked.pdf",
       0,
       {},
       2,
       {"0 396 306 792", "306 396 612 792", "0 0 306 396", "306 0 612 396"},
       {"NorthWest", "NorthEast", "SouthWest", "SouthEast"},
       0,
       "0 0 612 792"},
      {"halves of a portrait page",
       "linked.pdf",
       0,
       {Rect(0, 0, 0, 0)},
       1,
       {"0 396 612 792", "0 0 612 396"},
       {"NorthWest NorthEast", "SouthWest SouthEast"},
       0,
       "0 0 612 792"},
      {"halves of a landscape page",
       "wide.pdf",
       0,
       {Rect(0, 0, 0, 0)},
       1,
       {"0 0 396 612", "396 0 792 612"},
       {"Westward", "Eastward"},
       0,
       "0 0 792 612"},
      // Areas are given on the page as displayed, origin at the lower left.
      {"given areas",
       "linked.pdf",
       0,
       {Rect(306, 792, 612, 0), Rect(0, 396, 306, 0)},
       0,
       {"306 0 612 792", "0 0 306 396"},
       {"NorthEast SouthEast", "SouthWest"},
       0,
       "0 0 612 792"},
      // Page 2 is 792 x 612 turned by 90, upright as shown: its top half as
      // shown, the left half of the page itself, comes first.
      {"halves of a turned page",
       "linked.pdf",
       1,
       {Rect(0, 0, 0, 0)},
       1,
       {"0 0 396 612", "396 0 792 612"},
       {"Second", ""},
       90,
       "0 0 792 612"},
      // The upper half as shown is the left half of the page itself.
      {"upper half of a turned page as displayed",
       "linked.pdf",
       1,
       {Rect(0, 792, 612, 396)},
       0,
       {"0 0 396 612"},
       {"Second"},
       90,
       "0 0 792 612"},
  };
  for (const Case& c : cases) {
    Open(c.file);
    int before = doc.GetPageCount();
    CArray<ASFixedRect, const ASFixedRect&> rects;
    for (const auto& r : c.rects) rects.Add(r);
    ASSERT_TRUE(doc.DividePage(c.page, c.page, rects, c.type)) << c.what;
    std::string out = Saved();
    ASSERT_EQ(testsupport::PageCount(out), before + static_cast<int>(c.boxes.size()) - 1) << c.what;
    auto info = testsupport::Run({"pdfinfo", "-f", "1", "-l", "99", out}).out;
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      int page = c.page + 1 + static_cast<int>(i);
      auto boxes = Boxes(out, page);
      ASSERT_EQ(boxes.size(), 5u) << c.what;
      // The media box stays whole; the part is shown through the crop box
      // (and the boxes a reader takes from it).
      for (const auto& [name, box] : boxes)
        EXPECT_EQ(box, name == "MediaBox" ? c.media : c.boxes[i]) << c.what << " page " << page << " " << name;
      EXPECT_EQ(PageWords(out, page), c.words[i]) << c.what << " page " << page;
      std::vector<std::string> m;
      ASSERT_TRUE(testsupport::RegexSearch(info, "Page +" + std::to_string(page) + " rot: +(\\d+)", &m)) << info;
      EXPECT_EQ(std::stoi(m[1]), c.rotation) << c.what << " page " << page;
    }
  }
}

TEST_F(PageReshapingTest, DivisionsThatCannotBeMadeChangeNothing) {
  struct Case {
    const char* what;
    int page;
    bool withRect;
    int type;
  };
  const Case cases[] = {
      {"halves without areas", 0, false, 1}, {"areas without areas", 0, false, 0}, {"unknown type", 0, true, 3},
      {"page past the end", 3, true, 2},     {"negative page", -1, true, 2},
  };
  for (const Case& c : cases) {
    Open("linked.pdf");
    CArray<ASFixedRect, const ASFixedRect&> rects;
    if (c.withRect) rects.Add(Rect(0, 792, 306, 0));
    EXPECT_FALSE(doc.DividePage(c.page, c.page, rects, c.type)) << c.what;
    std::string out = Saved();
    EXPECT_EQ(testsupport::PageCount(out), 3) << c.what;
    EXPECT_EQ(Boxes(out, 1)["CropBox"], "0 0 612 792") << c.what;
  }
  CAcrobatDoc none;
  CArray<ASFixedRect, const ASFixedRect&> rects;
  EXPECT_FALSE(none.DividePage(0, 0, rects, 2));
}

TEST_F(PageReshapingTest, TextPagesAreAppendedToANewDocument) {
  CAcrobatDoc made;
  CStringArray lines;
  lines.Add("First line");
  lines.Add("Größe Übung");
  ASFixedRect letter = Rect(0, 792, 612, 0);
  ASSERT_TRUE(made.AppendPageWithText(lines, letter, Fx(10), Fx(760)));
  lines.RemoveAll();
  lines.Add("Next page");
  ASSERT_TRUE(made.AppendPageWithText(lines, Rect(0, 400, 300, 0), Fx(10), Fx(368)));
  std::string out = dir / "text.pdf";
  ASSERT_TRUE(made.SaveAs(ToWide(CStringA(out.c_str()))));
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out}).status, 0);
  EXPECT_EQ(testsupport::PageCount(out), 2);
  EXPECT_EQ(PageWords(out, 1), "First line Größe Übung");
  EXPECT_EQ(PageWords(out, 2), "Next page");
  EXPECT_EQ(Boxes(out, 2)["MediaBox"], "0 0 300 400");
  // Lines start at x = 10, 12 points apart from the given baseline down.
  auto words = PdfWordsOfPage(out, 0);
  ASSERT_EQ(words.size(), 4u);
  EXPECT_NEAR(words[0].xMin, 10, 0.5);
  EXPECT_NEAR(words[2].xMin, 10, 0.5);
  EXPECT_NEAR(words[2].yMax - words[0].yMax, 12, 0.5);
  EXPECT_NEAR(792 - words[0].yMax, 760 - 12 * 0.22, 1.5) << "baseline near 760";
}

// The ExtGState opacities and fill colours the stamp wrote on a page, from
// the page's content stream and resources as qpdf reads them.
std::string StampState(const std::string& pdf, int page) {
  const char* script =
      "import json, subprocess, sys, re\n"
      "f, n = sys.argv[1], int(sys.argv[2])\n"
      "d = json.loads(subprocess.run(['qpdf', '--json=2', '--json-stream-data=inline', '--decode-level=generalized', "
      "f],"
      " capture_output=True).stdout)\n"
      "objs = d['qpdf'][1]\n"
      "def val(v):\n"
      "    o = objs.get('obj:' + v) if isinstance(v, str) else None\n"
      "    return o['value'] if o and 'value' in o else (o['stream']['dict'] if o and 'stream' in o else v)\n"
      "pg = val(d['pages'][n - 1]['object'])\n"
      "res = val(pg.get('/Resources', {}))\n"
      "gs = val(res.get('/ExtGState', {}))\n"
      "print('ca=' + ','.join(sorted(str(val(g).get('/ca')) for g in gs.values())))\n"
      "import base64\n"
      "refs = pg['/Contents'] if isinstance(pg['/Contents'], list) else [pg['/Contents']]\n"
      "text = b''.join(base64.b64decode(objs['obj:' + r]['stream']['data']) for r in refs).decode('latin-1')\n"
      "print('fill=' + ','.join(re.findall(r'([\\d. ]+ (?:rg|g))\\s', text)))\n";
  auto r = testsupport::Run({testsupport::Python(), "-c", script, pdf, std::to_string(page)});
  return r.out + r.err;
}

TEST_F(PageReshapingTest, StampedTextIsCentredInFrontOrBehind) {
  Open("linked.pdf");
  ASSERT_TRUE(doc.AddTextStamp(false, 0, u"Front words", 16, 0, 0, 1.5f, false));
  ASSERT_TRUE(doc.AddTextStamp(true, 0, u"Everywhere", 20, 0, 1, 0.4f, true));
  ASSERT_TRUE(doc.AddTextStamp(false, 1, "", 16, 0, 0, 1.0f, false)) << "empty text: nothing to do";
  ASSERT_TRUE(doc.AddTextStamp(false, 9, "Nowhere", 16, 0, 0, 1.0f, false)) << "errors are shown, not returned";
  std::string out = Saved();

  auto words = PdfWordsOfPage(out, 0);
  const PdfWord* front = nullptr;
  for (const auto& w : words)
    if (w.text == "Front") front = &w;
  ASSERT_NE(front, nullptr) << PageWords(out, 1);
  // "Front words" is centred: it ends as far right of the middle as it
  // starts left of it.
  const PdfWord& last = *(front + 1);
  EXPECT_EQ(last.text, "words");
  EXPECT_NEAR((front->xMin + last.xMax) / 2, 306, 2);
  // The half diagonal goes from the centre to the baseline's start, so
  // the letters sit a descent lower than the middle.
  EXPECT_NEAR((front->yMin + front->yMax) / 2, 396, 8);
  for (int page = 1; page <= 3; ++page) EXPECT_NE(PageWords(out, page).find("Everywhere"), std::string::npos);
  EXPECT_EQ(PageWords(out, 2), "Second Everywhere");
  EXPECT_EQ(PageWords(out, 3), "Third Everywhere");

  // Opacity 1.5 is drawn fully opaque, 0.4 as given; gray black in front,
  // red at 0.9 behind: the behind stamp comes first in the content.
  std::string state = StampState(out, 1);
  std::vector<std::string> m;
  ASSERT_TRUE(testsupport::RegexSearch(state, R"(ca=([\d.]+),([\d.]+)\n)", &m)) << state;
  EXPECT_NEAR(std::stod(m[1]), 0.4, 1e-4);
  EXPECT_EQ(std::stod(m[2]), 1.0);
  ASSERT_TRUE(testsupport::RegexSearch(state, R"(fill=([\d.]+) 0 0 rg,0 g\n)", &m)) << state;
  EXPECT_NEAR(std::stod(m[1]), 0.9, 1e-4);
  state = StampState(out, 2);
  ASSERT_TRUE(testsupport::RegexSearch(state, R"(ca=([\d.]+)\n)", &m)) << "only the 0.4 stamp: " << state;
  EXPECT_NEAR(std::stod(m[1]), 0.4, 1e-4);
}

TEST_F(PageReshapingTest, StampOffsetIsTheTurnedHalfDiagonal) {
  PDEFontAttrs attrs;
  std::memset(&attrs, 0, sizeof attrs);
  attrs.name = ASAtomFromString("Times-Roman");
  attrs.type = ASAtomFromString("Type1");
  PDEFont font = PDEFontCreate(&attrs, sizeof attrs, 0, 255, nullptr, nullptr, ASAtomFromString("WinAnsiEncoding"),
                               nullptr, 0, 0, 0);
  PDEGraphicState state;
  std::memset(&state, 0, sizeof state);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // "Hello" in Times-Roman is 2.222 em wide: 22.2 points at 10.
  MeasureStampTextOffset("Hello", font, 10, 0.0, state, x0, y0);
  EXPECT_EQ(x0, 11);
  EXPECT_GT(y0, 2);
  EXPECT_LT(y0, 10);
  MeasureStampTextOffset("Hello", font, 10, M_PI / 2, state, x1, y1);
  EXPECT_NEAR(x1, -y0, 1);
  EXPECT_NEAR(y1, x0, 1);
  PDERelease(font);
}

}  // namespace
