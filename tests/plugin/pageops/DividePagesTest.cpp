// Dividing pages: the settings record and its cabinet form, the automatic
// areas of a sample page, and the division of reportlab documents of
// portrait and landscape pages, read back page by page with
// pdftotext -cropbox after qpdf --check.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "common/CabinetAccess.h"
#include "document/AcrobatDoc.h"
#include "pageops/DividePagesSettings.h"

using testsupport::TempDir;

namespace {

ASFixed Fx(double v) { return static_cast<ASFixed>(std::lround(v * 65536.0)); }
// The order is left, top, right, bottom with y growing upwards, so a portrait page is 0, 792, 612,
// 0 and top is the larger number.
ASFixedRect Rect(double l, double t, double r, double b) { return ASFixedRect{Fx(l), Fx(t), Fx(r), Fx(b)}; }
bool Same(const ASFixedRect& a, const ASFixedRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Turns the fixed values back into points, for failure messages only.
std::string Show(const ASFixedRect& r) {
  std::ostringstream s;
  s << r.left / 65536.0 << ' ' << r.top / 65536.0 << ' ' << r.right / 65536.0 << ' ' << r.bottom / 65536.0;
  return s.str();
}

// Portrait pages (612 x 792) carry "PgN" at the upper left and "LowN" at
// the lower right; landscape pages (792 x 612) the same in their corners.
// The layout string gives each page: 'P' portrait, 'L' landscape.
const char kFixture[] =
    "import sys\n"
    "from reportlab.pdfgen import canvas\n"
    "c = canvas.Canvas(sys.argv[1])\n"
    "for n, kind in enumerate(sys.argv[2], 1):\n"
    "    w, h = (612, 792) if kind == 'P' else (792, 612)\n"
    "    c.setPageSize((w, h))\n"
    "    c.drawString(30, h - 40, 'Pg%d' % n)\n"
    "    c.drawString(w - 100, 30, 'Low%d' % n)\n"
    "    c.showPage()\n"
    "c.save()\n";

// The words of every page inside its crop box, pages joined by "|".
std::string PagesWords(const std::string& pdf) {
  // A page without words adds nothing between its bars, so "Pg1|||Low1" stands for four pages, the
  // middle two empty.
  const auto pages = testsupport::CropBoxWordsOfPages(pdf);
  std::string out;
  for (size_t i = 0; i < pages.size(); ++i) out += (i ? "|" : "") + pages[i];
  return out;
}

class DividePagesSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
};

class DividePagesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }

  // Makes the document, divides it and answers the pages' words.
  std::string Divide(const std::string& layout, CDividePagesSettings& settings, bool expected = true) {
    // The counter goes up here and the output name below reuses it, so repeated calls in one test
    // give in1 and out1, then in2 and out2, without overwriting each other.
    const std::string in = dir / ("in" + std::to_string(++made) + ".pdf");
    auto r = testsupport::Run({testsupport::Python(), "-c", kFixture, in, layout});
    EXPECT_EQ(r.status, 0) << r.err;
    // Kept to show at the end that dividing, and saving under another name, left the source file
    // byte for byte as it was.
    const std::string original = testsupport::ReadFile(in);
    CAcrobatDoc doc;
    EXPECT_TRUE(doc.Open(ToWide(CStringA(in.c_str()))));
    // The document is saved whatever the answer, so a refused division can also be read back and
    // seen to have changed nothing.
    EXPECT_EQ(DividePages(settings, doc), expected);
    const std::string out = dir / ("out" + std::to_string(made) + ".pdf");
    EXPECT_TRUE(doc.SaveAs(ToWide(CStringA(out.c_str()))));
    doc.Close();
    auto check = testsupport::Run({"qpdf", "--check", out});
    // qpdf exits with 3 for mere warnings and 2 for errors, so a file it only warns about fails
    // here too.
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(testsupport::ReadFile(in), original);
    return PagesWords(out);
  }

  // Google Test builds a new fixture for each test, so every test gets its own folder and counts
  // from 1 again.
  TempDir dir;
  int made = 0;
};

TEST_F(DividePagesSettingsTest, FreshRecordAndEmptyCabinetDifferWhereTheyShould) {
  CDividePagesSettings fresh;
  EXPECT_EQ(fresh.NumAutoOutputPage, 1);
  EXPECT_TRUE(fresh.SkipPagesOfDifferentSize);
  EXPECT_EQ(fresh.OutputPages.GetSize(), 0);
  ASCab empty = ASCabNew();
  CDividePagesSettings read;
  // Set beforehand so that a rectangle left alone can be told from one that was reset.
  read.InputPageSize = Rect(1, 2, 3, 4);
  ASSERT_TRUE(read.LoadFromCab(empty));
  EXPECT_EQ(read.NumAutoOutputPage, 2);  // a cabinet without the key divides in quarters
  EXPECT_FALSE(read.SkipPagesOfDifferentSize);
  EXPECT_TRUE(Same(read.InputPageSize, Rect(1, 2, 3, 4)));  // a missing rectangle is left alone
  ASCabDestroy(empty);
  read.StartPage = 7;
  EXPECT_FALSE(read.LoadFromCab(nullptr));
  // A null cabinet answers false and still resets the record: the 7 is gone.
  EXPECT_EQ(read.StartPage, 0);
}

TEST_F(DividePagesSettingsTest, CabinetAndProfileRoundTrip) {
  CDividePagesSettings s;
  s.InputPageSize = Rect(10, 800, 600, 20);
  s.InputPageRotation = 270;
  s.PageSelection = 2;
  s.OrientationSubSet = 1;
  s.StartPage = 4;
  // The range runs backwards on purpose; storing must keep 4 and 2 as given and not put them in
  // order.
  s.EndPage = 2;
  s.CopyCropMargins = true;
  s.RemovePageLabels = true;
  s.SkipPagesOfDifferentSize = false;
  s.PageDivisionMode = 1;
  s.NumAutoOutputPage = 2;
  // 0.5, 10.25 and 100.75 are exact in 16.16 fixed numbers, so no tolerance is needed, while a
  // store that kept whole points would fail.
  for (const auto& r : {Rect(0, 792, 306, 0), Rect(306, 792, 612, 396), Rect(0.5, 10.25, 100.75, 0)})
    s.OutputPages.Add(r);
  int monitorData = 0;
  // Set only so that the copy made at the end can be seen to drop it.
  s.m_progressClientData = &monitorData;

  TempDir dir;
  const std::string path = dir / "profile.apd";
  ASCab top = ASCabNew();
  ASSERT_TRUE(s.SaveToSubCab(kDividePagesProfileKey, top));
  ASSERT_TRUE(WriteCabToFile(ToWide(path.c_str()), top));
  // Gone before the file is read, so the values compared below come from disk.
  ASCabDestroy(top);
  ASCab back = ReadCabFromFile(ToWide(path.c_str()));
  ASSERT_NE(back, nullptr);
  CDividePagesSettings t;
  ASSERT_TRUE(t.LoadFromSubCab(kDividePagesProfileKey, back));
  EXPECT_FALSE(t.LoadFromSubCab("Other", back));  // absent: defaults
  // The failed load put back the fresh value 1 in place of the 2 just read, not the 2 an empty
  // cabinet gives. The record is therefore loaded once more before it is compared.
  EXPECT_EQ(t.NumAutoOutputPage, 1);
  ASSERT_TRUE(t.LoadFromSubCab(kDividePagesProfileKey, back));
  ASCabDestroy(back);

  EXPECT_TRUE(Same(t.InputPageSize, s.InputPageSize));
  EXPECT_EQ(t.InputPageRotation, 270);
  EXPECT_EQ(t.PageSelection, 2);
  EXPECT_EQ(t.OrientationSubSet, 1);
  EXPECT_EQ(t.StartPage, 4);
  EXPECT_EQ(t.EndPage, 2);
  EXPECT_TRUE(t.CopyCropMargins && t.RemovePageLabels && !t.SkipPagesOfDifferentSize);
  EXPECT_EQ(t.PageDivisionMode, 1);
  EXPECT_EQ(t.NumAutoOutputPage, 2);
  ASSERT_EQ(t.OutputPages.GetSize(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Same(t.OutputPages[i], s.OutputPages[i])) << i << ": " << Show(t.OutputPages[i]);

  CDividePagesSettings copy(s);
  // A copy takes the areas but not the progress client data pointer.
  EXPECT_EQ(copy.m_progressClientData, nullptr);
  EXPECT_EQ(copy.OutputPages.GetSize(), 3);
}

TEST_F(DividePagesSettingsTest, DamagedAreaListsAreReadSafely) {
  // A missing entry repeats the one before it; a count far beyond reason
  // is bounded rather than filling memory.
  ASCab cab = ASCabNew();
  // Three areas are announced but InputPageSize1 is not stored, so the second has to come out
  // equal to the first.
  ASCabPutInt(cab, "NumOutputPages", 3);
  CabPutRect("InputPageSize0", cab, Rect(0, 10, 20, 0));
  CabPutRect("InputPageSize2", cab, Rect(5, 6, 7, 8));
  CDividePagesSettings s;
  ASSERT_TRUE(s.LoadFromCab(cab));
  ASSERT_EQ(s.OutputPages.GetSize(), 3);
  EXPECT_TRUE(Same(s.OutputPages[1], Rect(0, 10, 20, 0)));
  EXPECT_TRUE(Same(s.OutputPages[2], Rect(5, 6, 7, 8)));
  for (int count : {-5, 2000000000}) {
    ASCabPutInt(cab, "NumOutputPages", count);
    ASSERT_TRUE(s.LoadFromCab(cab));
    // Only the bounds are pinned, not the exact size an unreasonable count leads to.
    EXPECT_LE(s.OutputPages.GetSize(), 1000) << count;
    EXPECT_GE(s.OutputPages.GetSize(), 0) << count;
  }
  ASCabDestroy(cab);
}

TEST_F(DividePagesSettingsTest, AutomaticAreasOfTheDisplayedSamplePage) {
  struct Case {
    const char* what;
    // Only width and height count, and the areas start at the origin: 712 - 100 = 612 and 900 -
    // 108 = 792 give the same halves as an ordinary portrait page.
    ASFixedRect page;
    // At 90 degrees the sides trade places before the cut, so 612 x 792 is divided as 792 x 612,
    // at x = 396.
    int rotation;
    // Each pass doubles the areas by cutting across the longer side: 612 x 792 gives two of 612 x
    // 396, and a second pass gives four of 306 x 396.
    int passes;
    std::vector<ASFixedRect> areas;
  } cases[] = {
      {"portrait halves: top, bottom", Rect(0, 792, 612, 0), 0, 1, {Rect(0, 792, 612, 396), Rect(0, 396, 612, 0)}},
      {"landscape halves: left, right", Rect(0, 612, 792, 0), 0, 1, {Rect(0, 612, 396, 0), Rect(396, 612, 792, 0)}},
      {"a turned portrait page is shown wide",
       Rect(0, 792, 612, 0),
       90,
       1,
       {Rect(0, 612, 396, 0), Rect(396, 612, 792, 0)}},
      {"portrait quarters in reading order",
       Rect(0, 792, 612, 0),
       0,
       2,
       {Rect(0, 792, 306, 396), Rect(306, 792, 612, 396), Rect(0, 396, 306, 0), Rect(306, 396, 612, 0)}},
      {"a crop box off the origin measures its size only",
       Rect(100, 900, 712, 108),
       0,
       1,
       {Rect(0, 792, 612, 396), Rect(0, 396, 612, 0)}},
  };
  for (const Case& c : cases) {
    CDividePagesSettings s;
    s.InputPageSize = c.page;
    s.InputPageRotation = static_cast<ASInt16>(c.rotation);
    CFixedRectArray areas;
    ComputeAutomaticAreas(s, c.passes, areas);
    ASSERT_EQ(areas.GetSize(), static_cast<INT_PTR>(c.areas.size())) << c.what;
    for (size_t i = 0; i < c.areas.size(); ++i)
      EXPECT_TRUE(Same(areas[i], c.areas[i])) << c.what << " " << i << ": " << Show(areas[i]);
  }
}

TEST_F(DividePagesTest, SelectedPagesAreDividedInPlace) {
  struct Case {
    const char* what;
    std::string layout;
    // Selection is 0 for all pages, 1 for the current one, 2 for a range. Start and end count from
    // 0, so 2 and 1 mean pages 3 and 2. Orientation is 0 for both, 1 for portrait, 2 for
    // landscape; mode 0 cuts automatically, 1 uses the listed areas; automatic is the number of
    // passes.
    int selection, start, end, orientation, mode, automatic;
    // In mode 0 the 1 x 1 rectangles do not shape the result; they keep the list from being empty,
    // which would divide nothing.
    std::vector<ASFixedRect> areas;
    // In the custom case, Low1 starts at 512, 30 inside the first area and Pg1 at 30, 752 inside
    // the second, while the third, from 300 to 600 high, holds no word. That gives "Low1|Pg1|" and
    // an empty page.
    std::string words;
  } cases[] = {
      {"all pages in halves",
       "PLP",
       0,
       0,
       0,
       0,
       0,
       1,
       {Rect(0, 0, 1, 1), Rect(0, 0, 1, 1)},
       "Pg1|Low1|Pg2|Low2|Pg3|Low3"},
      {"pages from 3 to 2 (given backwards)",
       "PPPP",
       2,
       2,
       1,
       0,
       0,
       1,
       {Rect(0, 0, 1, 1), Rect(0, 0, 1, 1)},
       "Pg1 Low1|Pg2|Low2|Pg3|Low3|Pg4 Low4"},
      {"a range past the end stops at the last page",
       "PPP",
       2,
       1,
       40,
       0,
       0,
       1,
       {Rect(0, 0, 1, 1), Rect(0, 0, 1, 1)},
       "Pg1 Low1|Pg2|Low2|Pg3|Low3"},
      {"landscape pages only; later pages still found",
       "PLLPL",
       0,
       0,
       0,
       2,
       0,
       1,
       {Rect(0, 0, 1, 1), Rect(0, 0, 1, 1)},
       "Pg1 Low1|Pg2|Low2|Pg3|Low3|Pg4 Low4|Pg5|Low5"},
      {"portrait pages only",
       "LPL",
       0,
       0,
       0,
       1,
       0,
       1,
       {Rect(0, 0, 1, 1), Rect(0, 0, 1, 1)},
       "Pg1 Low1|Pg2|Low2|Pg3 Low3"},
      {"three custom areas in list order",
       "PP",
       0,
       0,
       0,
       0,
       1,
       1,
       {Rect(306, 396, 612, 0), Rect(0, 792, 612, 700), Rect(0, 600, 612, 300)},
       "Low1|Pg1||Low2|Pg2|"},
      // The automatic division cuts by its own count: quarters beside a list
      // of two areas must still land on every page.
      {"quarters beside two areas",
       "PP",
       0,
       0,
       0,
       0,
       0,
       2,
       {Rect(0, 0, 1, 1), Rect(0, 0, 1, 1)},
       "Pg1|||Low1|Pg2|||Low2"},
      // Without a window the current page means every page.
      {"current page without a window",
       "PP",
       1,
       0,
       0,
       0,
       0,
       1,
       {Rect(0, 0, 1, 1), Rect(0, 0, 1, 1)},
       "Pg1|Low1|Pg2|Low2"},
  };
  for (const Case& c : cases) {
    CDividePagesSettings s;
    s.PageSelection = c.selection;
    s.StartPage = c.start;
    s.EndPage = c.end;
    s.OrientationSubSet = c.orientation;
    s.PageDivisionMode = c.mode;
    s.NumAutoOutputPage = c.automatic;
    for (const auto& r : c.areas) s.OutputPages.Add(r);
    EXPECT_EQ(Divide(c.layout, s), c.words) << c.what;
  }
}

TEST_F(DividePagesTest, TwentyFivePagesMakeFifty) {
  CDividePagesSettings s;
  s.InputPageSize = Rect(0, 792, 612, 0);
  // The list filled is the record's own, so InputPageSize has to be set first; one pass leaves the
  // two halves that make 50 pages out of 25.
  ComputeAutomaticAreas(s, 1, s.OutputPages);
  const std::string words = Divide(std::string(25, 'P'), s);
  std::string expected;
  for (int n = 1; n <= 25; ++n)
    expected += (n > 1 ? "|" : "") + ("Pg" + std::to_string(n)) + "|Low" + std::to_string(n);
  EXPECT_EQ(words, expected);
}

TEST_F(DividePagesTest, NoAreasOrNoDocumentDividesNothing) {
  CDividePagesSettings s;
  // With no areas the answer is false and each page still shows both of its words.
  EXPECT_EQ(Divide("PP", s, false), "Pg1 Low1|Pg2 Low2");
  // With an area in the list, the refusal below can only come from the document that was never
  // opened.
  s.OutputPages.Add(Rect(0, 792, 612, 0));
  CAcrobatDoc none;
  EXPECT_FALSE(DividePages(s, none));
}

}  // namespace
