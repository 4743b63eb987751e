// Page ranges and output-document groups: computed pages, mapping, merging,
// overlaps, sorting, descriptions, properties and settings files; ranges
// counted from the last page against the pages the document copy writes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "common/CabinetAccess.h"
#include "common/LanguageTable.h"
#include "document/AcrobatDoc.h"
#include "document/PageRanges.h"

using testsupport::TempDir;

namespace {

// Goes through AddPageRange instead of filling a CRangeOfPages by hand, because that call computes
// FirstPage, LastPage, NumActualPages and Step. A default-constructed range keeps step 0 and maps
// no page. The list is local, so the element is returned by value.
CRangeOfPages Range(int start, int count, unsigned options) {
  CRangeOfPagesList list;
  AddPageRange(list, start, count, options);
  return list[0];
}

// Source pages (1-based) of a range in output order, for a document of n pages.
std::string Pages(const CRangeOfPages& r, int n) {
  std::string out;
  // The loop has no upper bound: it ends only when GetSourcePage returns a negative page, so a
  // mapping that never ran out would hang the test. A range without pages gives an empty string.
  for (int i = 0;; ++i) {
    int p = r.GetSourcePage(i, n);
    if (p < 0) break;
    if (!out.empty()) out += ' ';
    out += std::to_string(p + 1);
    // Checks the inverse mapping along the way: the page found at position i must map back to i.
    // The check runs for each page of each range passed to this helper.
    EXPECT_EQ(r.GetOutputIndex(p, n), i) << "page " << p;
  }
  return out;
}

std::string N(const CStringW& s) { return ToNarrow(s).GetString(); }

// Start is a 0-based page index, while the expected strings are 1-based. For the first row,
// indices 0 to 9 with odd pages narrow to first 0, last 8 and step 2, which gives 5 pages: 1 3 5 7
// 9. Even pages move the first index to 1 and the last to 9.
TEST(PageRangesTest, CalculateAndMap) {
  struct Case {
    int start, count;
    unsigned options;
    // A range with no page of its parity ends up with first past last. Index 4 is page 5, so
    // asking it for even pages gives first 6, last 5 and a count of 0. NumActualPages knows
    // nothing of the document's length: start 17 with count 6 reports 6 pages although a 20-page
    // document supplies three.
    int first, last, actual, step;
    unsigned optionsAfter;
    const char* pages;  // on a 20-page document
  } cases[] = {
      {0, 10, kRangeOddPages, 0, 8, 5, 2, 1, "1 3 5 7 9"},
      {0, 10, kRangeEvenPages, 1, 9, 5, 2, 2, "2 4 6 8 10"},
      {0, 10, kRangeAllPages, 0, 9, 10, 1, 0, "1 2 3 4 5 6 7 8 9 10"},
      {4, 1, kRangeEvenPages, 6, 5, 0, 2, 2, ""},
      {3, 5, kRangeAllPages | kRangeReverse, 3, 7, 5, 1, 4, "8 7 6 5 4"},
      {0, 10, kRangeOddPages | kRangeReverse, 0, 8, 5, 2, 5, "9 7 5 3 1"},
      {-3, 0, 0, 1, 0, 0, 1, 0, ""},            // AddPageRange takes no negative start nor count
      {17, 6, 0, 17, 22, 6, 1, 0, "18 19 20"},  // pages past the end are not written
  };
  for (const auto& c : cases) {
    CRangeOfPages r = Range(c.start, c.count, c.options);
    SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.count) + " options " + std::to_string(c.options));
    EXPECT_EQ(r.FirstPage, c.first);
    EXPECT_EQ(r.LastPage, c.last);
    EXPECT_EQ(r.NumActualPages, c.actual);
    EXPECT_EQ(r.Step, c.step);
    EXPECT_EQ(r.Options, c.optionsAfter);
    EXPECT_EQ(Pages(r, 20), c.pages);
  }
  EXPECT_EQ(Range(3, 5, kRangeReverse).GetSourcePage(0, 20), 7);  // reverse: position 0 is LastPage
  // Index 1 is page 2, which lies inside the span but is not odd, so it has no output position.
  EXPECT_EQ(Range(0, 10, kRangeOddPages).GetOutputIndex(1, 20), -1);
  CRangeOfPages none;
  EXPECT_EQ(none.GetSourcePage(0, 20), -1);  // never calculated: step 0

  // Counted from the last page, as the grammar writes "2-1L", "1-3L",
  // "3-1L", "12-1L" and "5L" (the import's fifth page from the end).
  struct FromLast {
    int start, count;
    unsigned options;
    const char* pages10;
  } fromLast[] = {
      {1, 2, 0x13, "9 10"},
      {2, 3, 0x17, "10 9 8"},
      {2, 3, 0x13, "8 9 10"},
      {11, 12, 0x13, "1 2 3 4 5 6 7 8 9 10"},
      {11, 12, 0x17, "10 9 8 7 6 5 4 3 2 1"},
      {4, 1, 0x13, "6"},
  };
  // Only the mapping and the options are compared here, since the pages of such a range depend on
  // a document length that AddPageRange is not given.
  for (const auto& c : fromLast) {
    CRangeOfPages r = Range(c.start, c.count, c.options);
    EXPECT_EQ(Pages(r, 10), c.pages10) << c.start << " " << c.count;
    EXPECT_EQ(r.Options, c.options);  // stored as the grammar wrote it
  }
}

TEST(PageRangesTest, GroupsMergeOverlapAndSort) {
  // An empty group answers with fixed values rather than failing: the name "NoPages", 0 for both
  // page getters, and false when a range is removed.
  CGroupOfPageRanges g;
  EXPECT_EQ(ToNarrow(g.GetRangeName()), CStringA("NoPages"));
  EXPECT_EQ(g.GetFirstPage(), 0);
  EXPECT_EQ(g.GetLastPage(), 0);
  EXPECT_FALSE(g.RemoveRange(0));

  // The odd pages of the first ten fill output positions 0 to 4, and indices 11 and 12 follow at 5
  // and 6. That explains the count of 7, index 11 at position 5 and position 6 holding index 12.
  // The name spans the lowest to the highest page and does not show the gap at page 11.
  AddPageRange(g.Ranges, 0, 10, kRangeOddPages);
  AddPageRange(g.Ranges, 11, 2, 0);
  EXPECT_EQ(g.GetPageCount(), 7);  // the pages taken, not twice the odd ones
  EXPECT_EQ(ToNarrow(g.GetRangeName()), CStringA("From_1_To_13"));
  EXPECT_EQ(g.GetOutputPageIndex(11, 20), 5);
  EXPECT_EQ(g.GetSourcePage(6, 20), 12);
  EXPECT_EQ(g.GetSourcePage(7, 20), -1);
  EXPECT_EQ(g.GetSourcePage(-1, 20), -1);

  // Ranges join only if the next one starts right after the previous one ends and nothing else
  // sets them apart. 0-4 and 5-8 become one range, but a start at 6 leaves a gap. A reverse order,
  // counting from the last page, different watermark texts or padding also keep neighbours
  // separate.
  struct Merge {
    std::vector<std::vector<int>> ranges;  // start, count, options
    const char* watermarks[2];
    size_t after;
    bool padSecond = false;  // the second range padded to an even count: its blank stays after it
  } merges[] = {
      {{{0, 5, 0}, {5, 4, 0}}, {"", ""}, 1},
      {{{0, 5, 0}, {6, 3, 0}}, {"", ""}, 2},
      {{{0, 5, 0}, {5, 4, kRangeReverse}}, {"", ""}, 2},
      {{{0, 5, kRangeFromLast}, {5, 4, kRangeFromLast}}, {"", ""}, 2},
      {{{0, 5, kRangeWatermark}, {5, 4, kRangeWatermark}}, {"A", "B"}, 2},
      {{{0, 5, kRangeWatermark}, {5, 4, kRangeWatermark}}, {"A", "A"}, 1},
      {{{0, 2, 0}, {2, 2, 0}, {4, 2, 0}}, {"", ""}, 1},
      {{{0, 5, 0}, {5, 1, 0}}, {"", ""}, 2, true},
  };
  for (const auto& m : merges) {
    CGroupOfPageRanges group;
    for (size_t i = 0; i < m.ranges.size(); ++i) {
      AddPageRange(group.Ranges, m.ranges[i][0], m.ranges[i][1], static_cast<unsigned>(m.ranges[i][2]));
      // There are two watermark texts but up to three ranges, so a third range takes the first
      // text. The only three-range row has empty texts, so its ranges still match.
      group.Ranges[static_cast<INT_PTR>(i)].Watermark = FromUtf8(m.watermarks[i < 2 ? i : 0]);
      group.Ranges[static_cast<INT_PTR>(i)].PadToEvenNumberOfPages = m.padSecond && i == 1;
    }
    group.MergeAdjacentRanges();
    EXPECT_EQ(static_cast<size_t>(group.Ranges.GetSize()), m.after);
    // The joined range must reach from the first start to the end of the last range. For the three
    // pairs starting at 0, 2 and 4, LastPage is 4 + 2 - 1 = 5.
    if (m.after == 1) {
      EXPECT_EQ(group.Ranges[0].StartPage, 0);
      EXPECT_EQ(group.Ranges[0].LastPage, m.ranges.back()[0] + m.ranges.back()[1] - 1);
    }
  }

  // Excluded pages 5-6 of 12: each range keeps the pages it has besides
  // them, in its own order and parity, as ranges of its own; a range of
  // only excluded pages goes; one from the last page becomes forward.
  {
    CRangeOfPagesList excluded;
    AddPageRange(excluded, 4, 2, 0);
    // The last row shows the conversion to forward: start 8 from the end of 12 pages is page 4,
    // nine pages run to 12, and removing 5 and 6 leaves 4, then 7 to 12. With even pages in
    // reverse, 10 8 6 4 2 loses the 6 and keeps its order.
    struct Case {
      int start, count;
      unsigned options;
      std::vector<int> pages;  // 1-based, in output order
    } cases[] = {
        {0, 5, kRangeAllPages, {1, 2, 3, 4}},
        {5, 5, kRangeAllPages, {7, 8, 9, 10}},
        {4, 2, kRangeAllPages, {}},
        {0, 10, kRangeAllPages, {1, 2, 3, 4, 7, 8, 9, 10}},
        {0, 10, kRangeAllPages | kRangeReverse, {10, 9, 8, 7, 4, 3, 2, 1}},
        {0, 10, kRangeOddPages, {1, 3, 7, 9}},
        {0, 10, kRangeEvenPages | kRangeReverse, {10, 8, 4, 2}},
        {6, 3, kRangeAllPages, {7, 8, 9}},
        {8, 9, kRangeAllPages | kRangeFromLast, {4, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
      CGroupOfPageRanges o;
      AddPageRange(o.Ranges, c.start, c.count, c.options);
      o.Ranges[0].Watermark = u"Draft";
      // Success does not mean that pages remain: the row covering just pages 5 and 6 also returns
      // true and leaves no range behind.
      EXPECT_TRUE(o.RemoveExcludedPages(excluded, 12));
      std::vector<int> pages;
      // Pages are collected across the pieces in list order, so the comparison also fails if a
      // reversed range is split correctly but its pieces are stored in the wrong order.
      for (int r = 0; r < o.Ranges.GetSize(); ++r) {
        EXPECT_EQ(ToNarrow(o.Ranges[r].Watermark), CStringA("Draft")) << "the range's watermark goes with its pages";
        for (int i = 0; i < o.Ranges[r].GetPageCount(12); ++i) pages.push_back(o.Ranges[r].GetSourcePage(i, 12) + 1);
      }
      EXPECT_EQ(pages, c.pages) << c.start << " " << c.count << " " << c.options;
    }
  }

  // Two of the three ranges start at index 2. One of them goes, and the one left is the six-page
  // range ending at index 7, after the range 0-1 that sorting moved to the front.
  CRangeOfPagesList sorted;
  AddPageRange(sorted, 2, 6, 0);
  AddPageRange(sorted, 0, 2, 0);
  AddPageRange(sorted, 2, 2, 0);
  SortPageRangesUnique(sorted);
  ASSERT_EQ(sorted.GetSize(), 2);
  EXPECT_EQ(sorted[0].LastPage, 1);
  EXPECT_EQ(sorted[1].LastPage, 7);

  CGroupOfPageRangesArray groups;
  CGroupOfPageRanges a, b;
  AddPageRange(a.Ranges, 0, 4, 0);
  AddPageRange(b.Ranges, 2, 4, 0);
  groups.Add(a);
  groups.Add(b);
  // The value group holds on entry affects the answer. Index 3 lies in both documents: entering
  // with 0 finds it in document 0 at position 3, and entering with 5, which is no document, finds
  // it in document 1 at position 3 - 2 = 1. When no document holds the page, group is set to -1.
  int position = -1, group = 0;
  EXPECT_TRUE(FindOutputDocumentForPage(groups, 3, 10, position, group));
  EXPECT_EQ(group, 0);
  EXPECT_EQ(position, 3);
  group = 5;
  EXPECT_TRUE(FindOutputDocumentForPage(groups, 3, 10, position, group));
  EXPECT_EQ(group, 1);  // the last group holding the page
  EXPECT_EQ(position, 1);
  EXPECT_FALSE(FindOutputDocumentForPage(groups, 9, 10, position, group));
  EXPECT_EQ(group, -1);
}

TEST(PageRangesTest, PropertiesAndDescriptions) {
  CGroupOfPageRanges g;
  CStringA v;
  EXPECT_FALSE(g.GetPropTitle(v));
  g.SetPropTitle("T");
  // A null value is stored as an empty one, so the property then exists: the getter returns true
  // with an empty string, unlike the title getter above, which returns false before a title is
  // set.
  g.SetEmailTo(nullptr);
  EXPECT_TRUE(g.GetPropTitle(v));
  EXPECT_EQ(v, CStringA("T"));
  EXPECT_TRUE(g.GetEmailTo(v));
  EXPECT_TRUE(v.IsEmpty());
  // The capital letter matters: "Yes" leaves e-mail disabled, while the lower-case "yes" given to
  // the copy property below enables it.
  g.SetProperty("email:enable", "Yes");
  EXPECT_FALSE(g.IsEmailEnabled());
  g.SetEmailEnabled(true);
  EXPECT_TRUE(g.IsEmailEnabled());
  g.SetEmailDialog(false);
  EXPECT_FALSE(g.IsEmailDialogEnabled());
  g.SetProperty("docprops:copy", "yes");
  EXPECT_TRUE(g.IsCopyPropsEnabled());
  // The target starts with a range and an author so that the test can tell replacing from merging.
  // Copy must drop both, since the source has neither.
  CGroupOfPageRanges copy;
  AddPageRange(copy.Ranges, 0, 1, 0);
  copy.SetPropAuthor("old");
  copy.Copy(g);
  EXPECT_EQ(copy.Ranges.GetSize(), 0);
  EXPECT_FALSE(copy.GetPropAuthor(v));
  EXPECT_TRUE(copy.IsEmailEnabled());

  // The text gives the span that was asked for, but the count of pages really taken: even pages of
  // 1 to 10 still read "from 1 to 10", with 5 pages. For ranges counted from the end the numbers
  // are positions from the last page, so start 1 with count 2 reads "from 2 to 1". A watermark
  // option without a text adds nothing.
  struct Case {
    int start, count;
    unsigned options;
    const char* watermark;
    const char* subtitle;
    const char16_t* text;
  } cases[] = {
      {3, 5, kRangeAllPages, "", "", u"All Pages from 4 to 8 (5 pages)"},
      {0, 1, 0, "", "", u"All Pages from 1 to 1 (1 page)"},
      {0, 10, kRangeEvenPages | kRangeReverse, "", "Part: ", u"Part: Even Pages from 1 to 10 (5 pages), Reverse Order"},
      {0, 10, kRangeOddPages | kRangeWatermark, "DRAFT", "", u"Odd Pages from 1 to 10 (5 pages), Watermark: DRAFT"},
      {0, 10, kRangeWatermark, "", "", u"All Pages from 1 to 10 (10 pages)"},
      {1, 2, 0x13, "", "", u"All Pages from 2 to 1 (2 pages), From Last Page"},
      {2, 3, 0x17, "", "", u"All Pages from 3 to 1 (3 pages), Reverse Order, From Last Page"},
  };
  for (const auto& c : cases) {
    CRangeOfPages r = Range(c.start, c.count, c.options);
    r.Watermark = FromUtf8(c.watermark);
    r.SubTitle = FromUtf8(c.subtitle);
    EXPECT_EQ(N(r.GetDescription()), N(c.text));
  }
  // Query.Target alone picks the sentence. Targets 0 and 1 quote the first pattern, 3 quotes both,
  // and 2 lists the page attributes, although the patterns and attributes are set for all four.
  CRangeOfPages q;
  q.Query.Enable = true;
  q.Query.FirstPageQuery.Pattern = u"Invoice";
  q.Query.LastPageQuery.Pattern = u"Total";
  struct QueryCase {
    int target;
    const char16_t* text;
  } queries[] = {
      {1, u"Query Set of Pages Matching \"Invoice\""},
      {3, u"Query Page Range Matching \"Invoice\" And \"Total\""},
      {0, u"Query Single Page Matching \"Invoice\""},
      {2, u"Query Set of Pages Containing: Image, Rubber Stamp "},
  };
  q.Query.PageAttributeArray.Add(3);
  q.Query.PageAttributeArray.Add(52);
  for (const auto& c : queries) {
    q.Query.Target = c.target;
    EXPECT_EQ(N(q.GetDescription()), N(c.text));
  }
  // Texts from the language table; a format with more "%s" than it is
  // given reads no arguments it was not given.
  SetLangString("IDS_FORMAT_ALL_PAGES_FROM", u"Seiten %d bis %d (%d %s) %s %d %n");
  SetLangString("IDS_PAGES", u"Seiten");
  EXPECT_EQ(N(Range(3, 5, 0).GetDescription()), "Seiten 4 bis 8 (5 Seiten) Seiten 0 %n");
  // The language table is not tied to an object of this test, so the English texts are put back
  // for later descriptions. The EXPECT above does not end the test when it fails, so these lines
  // still run.
  SetLangString("IDS_FORMAT_ALL_PAGES_FROM", u"All Pages from %d to %d (%d %s)");
  SetLangString("IDS_PAGES", u"pages");
}

class PageRangesFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
  // Takes over the cabinet: it is destroyed after writing, and the caller owns the new one that is
  // read back. Callers must overwrite their old handle with the result.
  ASCab ThroughFile(ASCab cab) {
    std::string path = dir / "ranges.cfs";
    EXPECT_TRUE(WriteCabToFile(ToWide(path.c_str()), cab));
    ASCabDestroy(cab);
    return ReadCabFromFile(ToWide(path.c_str()));
  }
  ASCab FromJson(const std::string& entries) {
    std::string path = dir / "hand.cfs";
    testsupport::WriteFile(path, "{\"FolinarCabinet\": 1, \"entries\": {" + entries + "}}");
    return ReadCabFromFile(ToWide(path.c_str()));
  }
  TempDir dir;
};

TEST_F(PageRangesFileTest, GroupsRoundTripThroughSettingsFiles) {
  CGroupOfPageRanges g;
  // The name mixes accented letters with a character beyond the basic plane, which takes two
  // UTF-16 units, so a save through a narrower encoding would show.
  g.FilenameW = u"Rapport \u00e9t\u00e9 \U0001F600.pdf";
  g.TitleW = u"Titre";
  AddPageRange(g.Ranges, 0, 10, kRangeOddPages | kRangeWatermark);
  g.Ranges[0].Watermark = FromUtf8("CONFIDENTIEL \xc3\xa9");
  g.Ranges[0].SubTitle = u"Sub";
  // 20 and false differ from the values 50 and true that a range takes when its keys are missing,
  // so a field lost in saving or loading cannot pass unnoticed.
  g.Ranges[0].TransparencyLevel = 20;
  g.Ranges[0].WatermarkBehindText = false;
  g.Ranges[0].PadToEvenNumberOfPages = true;
  CRangeOfPages query;
  query.Query.Enable = true;
  query.Query.Target = kQueryTargetPageRanges;
  query.Query.FirstPageQuery.Pattern = u"Start";
  query.Query.LastPageQuery.Pattern = u"End";
  g.Ranges.Add(query);
  AddPageRange(g.Ranges, 2, 3, 0x17);
  g.SetPropSubject("S");
  g.SetEmailEnabled(true);
  ASCab cab = ASCabNew();
  ASSERT_TRUE(g.SaveToSubCab(cab, "Doc0"));
  cab = ThroughFile(cab);
  ASSERT_NE(cab, nullptr);
  CGroupOfPageRanges back;
  back.LoadFromSubCab(cab, "Doc0");
  ASCabDestroy(cab);
  EXPECT_EQ(back.FilenameW, g.FilenameW);
  EXPECT_EQ(back.TitleW, g.TitleW);
  ASSERT_EQ(back.Ranges.GetSize(), 3);
  const CRangeOfPages& r0 = back.Ranges[0];
  EXPECT_EQ(r0.Options, static_cast<unsigned>(kRangeOddPages | kRangeWatermark));
  EXPECT_EQ(r0.Watermark, g.Ranges[0].Watermark);
  EXPECT_EQ(ToNarrow(r0.SubTitle), CStringA("Sub"));
  EXPECT_EQ(r0.TransparencyLevel, 20);
  EXPECT_FALSE(r0.WatermarkBehindText);
  EXPECT_TRUE(r0.PadToEvenNumberOfPages);
  // The computed fields must be in place after loading without another AddPageRange: ten pages
  // from 0 with odd pages give last 8, 5 pages and step 2.
  EXPECT_EQ(r0.LastPage, 8);
  EXPECT_EQ(r0.NumActualPages, 5);
  EXPECT_EQ(r0.Step, 2);
  EXPECT_TRUE(back.Ranges[1].Query.Enable);
  EXPECT_EQ(back.Ranges[1].Query.Target, kQueryTargetPageRanges);
  EXPECT_EQ(back.Ranges[1].Query.LastPageQuery.Pattern, CStringW(u"End"));
  EXPECT_EQ(back.Ranges[2].GetSourcePage(0, 10), 9);
  CStringA v;
  EXPECT_TRUE(back.GetPropSubject(v));
  EXPECT_TRUE(back.IsEmailEnabled());

  // Written by hand: missing keys take their defaults; the older narrow
  // names are read; the limits refuse; a listed range that is missing
  // ends the load with the ranges read so far.
  const std::string queryCab =
      "\"Query\": {\"cab\": {\"FirstPageQuery\": {\"cab\": {}}, \"LastPageQuery\": {\"cab\": {}}}}";
  // A range needs its "Query" cabinet, so the row with just a StartPage fails with no range. A
  // count of 10001 is refused outright. A count of 3 with one range present returns false but
  // keeps that range, so callers must not take false to mean an empty group.
  struct Case {
    std::string entries;
    bool loads;
    int ranges;
  } cases[] = {
      {"\"Filename\": {\"string\": \"old.pdf\"}, \"NumRanges\": {\"int\": 1}, \"Range0\": {\"cab\": {" + queryCab +
           "}}",
       true, 1},
      {"\"NumRanges\": {\"int\": 10001}", false, 0},
      {"\"NumRanges\": {\"int\": 3}, \"Range0\": {\"cab\": {" + queryCab + "}}", false, 1},
      {"\"NumRanges\": {\"int\": 1}, \"Range0\": {\"cab\": {\"StartPage\": {\"int\": 2}}}", false, 0},
      {"", true, 0},
  };
  for (const auto& c : cases) {
    ASCab hand = FromJson(c.entries);
    ASSERT_NE(hand, nullptr);
    CGroupOfPageRanges read;
    // A title set beforehand shows whether loading clears old properties. It is checked after
    // successful loads only, so nothing is promised for a failed one.
    read.SetPropTitle("stale");
    EXPECT_EQ(read.LoadFromCab(hand), c.loads) << c.entries;
    EXPECT_EQ(read.Ranges.GetSize(), c.ranges) << c.entries;
    if (c.loads) {
      EXPECT_FALSE(read.GetPropTitle(v));
    }
    if (c.ranges == 1) {
      const CRangeOfPages& r = read.Ranges[0];
      EXPECT_EQ(r.TransparencyLevel, 50);
      EXPECT_EQ(r.WatermarkFontSize, 45);
      EXPECT_TRUE(r.WatermarkBehindText);
      EXPECT_EQ(r.Query.Target, 0);  // absent "Target" reads 0
    }
    if (c.entries.rfind("\"Filename\"", 0) == 0) {
      EXPECT_EQ(read.FilenameW, CStringW(u"old.pdf"));
    }
    ASCabDestroy(hand);
  }
}

// The mapping of ranges counted from the last page agrees with the pages
// the document copy writes, read back with pdftotext page by page.
TEST_F(PageRangesFileTest, FromLastMapsThePagesTheCopyWrites) {
  std::string input = testsupport::MakePdf(dir / "ten.pdf", 10);
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(ToWide(CStringA(input.c_str()))));
  struct Case {
    const char* text;
    int start, count;
    unsigned options;
  } cases[] = {{"2-1L", 1, 2, 0x13}, {"1-3L", 2, 3, 0x17}, {"3-1L", 2, 3, 0x13}, {"12-1L", 11, 12, 0x13}};
  for (const auto& c : cases) {
    CRangeOfPages r = Range(c.start, c.count, c.options);
    CAcrobatDoc target;
    ASSERT_TRUE(target.CreateNew());
    ASSERT_TRUE(doc.CopyRangeToDocument(target, r.StartPage, r.NumPages, r.Options, nullptr));
    // A new document starts with a page of its own at index 0. Left in, it would shift the copied
    // pages by one against their positions in the range.
    ASSERT_TRUE(target.DeletePages(0, 0));  // the copy's placeholder
    std::string out = dir / "out.pdf";
    ASSERT_TRUE(target.SaveAs(ToWide(CStringA(out.c_str()))));
    target.Close();
    auto text = testsupport::Run({"pdftotext", "-layout", out, "-"});
    ASSERT_EQ(text.status, 0);
    std::string written, mapped;
    std::istringstream pages(text.out);
    std::string page;
    int index = 0;
    // pdftotext ends each page with a form feed, so splitting there gives one piece per page. A
    // piece without two words, such as the rest after the last form feed, is skipped without
    // advancing index.
    while (std::getline(pages, page, '\f')) {
      std::istringstream words(page);
      std::string word, number;
      if (!(words >> word >> number)) continue;
      written += number + " ";
      mapped += std::to_string(r.GetSourcePage(index, 10) + 1) + " ";
      EXPECT_EQ(r.GetOutputIndex(std::stoi(number) - 1, 10), index) << c.text;
      ++index;
    }
    EXPECT_EQ(mapped, written) << c.text;
    // After the loop, index is the number of pages written. The mapping must end exactly there and
    // GetPageCount must agree: for "12-1L" that is 10 pages, not the 12 asked for.
    EXPECT_EQ(r.GetSourcePage(index, 10), -1) << c.text;
    EXPECT_EQ(r.GetPageCount(10), index) << c.text;
  }
  doc.Close();
}

}  // namespace
