// Whole splits on inputs of every kind we did not write: separator pages of
// the eight kinds (reportlab and raw objects), page ranges found by text
// queries, raw objects with boxes and turns of their own or inherited,
// qpdf-made files (pages of two files, object streams with links across
// chapters, encryption). Every output passes qpdf --check and holds the
// input's pages in order (read by pdftotext) with their boxes and turns
// (read by qpdf); the input and the open document stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SplitDocumentTestSupport.h"
#include "selection/SeparatorPages.h"

namespace {

using namespace splittest;

// One output as a test expects it: its file name (without ".pdf") and the
// input pages it holds (from 0), in order.
struct Expected {
  std::string name;
  std::vector<int> pages;
};

CFileNamePart Part(int mode, const char16_t* text = u"") {
  CFileNamePart part;
  part.FileConstructionMode = mode;
  if (mode == NamePartCustomText) part.CustomTextW = text;
  if (mode == NamePartTextBySearch) part.SearchQuery.Pattern = text;
  return part;
}

// The boxes and turn of every page as qpdf reads them, one line per page.
std::vector<std::string> PageBoxes(const std::string& pdf) {
  auto r = testsupport::Run({testsupport::Python(), Fixture("page_boxes.py"), pdf});
  EXPECT_EQ(r.status, 0) << pdf << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class SplitInputsTest : public SplitDocumentTest {
 protected:
  // Checks what the split wrote against the outputs expected, in order:
  // paths, files, soundness, each page's text and, unless told otherwise,
  // its boxes and turn.
  void ExpectOutputs(const CSplitCommand& c, const std::string& source, const std::string& folder,
                     const std::vector<Expected>& expected, const std::string& why, bool boxes = true) {
    std::vector<std::string> texts = PageTexts(source);
    std::vector<std::string> sourceBoxes = boxes ? PageBoxes(source) : std::vector<std::string>();
    ASSERT_EQ(c.OutputDocuments.GetSize(), static_cast<INT_PTR>(expected.size())) << why;
    std::set<std::string> files;
    for (size_t i = 0; i < expected.size(); ++i) {
      const Expected& e = expected[i];
      std::string path = folder + "/" + e.name + ".pdf";
      files.insert(e.name + ".pdf");
      EXPECT_EQ(FsPath(c.OutputDocuments[static_cast<INT_PTR>(i)].FilenameW).string(), path) << why;
      ExpectSound(path);
      std::vector<std::string> got = PageTexts(path);
      std::vector<std::string> want;
      for (int p : e.pages) want.push_back(p < 0 ? std::string() : texts.at(static_cast<size_t>(p)));
      EXPECT_EQ(got, want) << why << ": " << e.name;
      if (!boxes) continue;
      std::vector<std::string> gotBoxes = PageBoxes(path), wantBoxes;
      for (int p : e.pages) wantBoxes.push_back(sourceBoxes.at(static_cast<size_t>(p)));
      EXPECT_EQ(gotBoxes, wantBoxes) << why << ": " << e.name;
    }
    EXPECT_EQ(PdfsBelow(folder), files) << why;
  }

  // Parts of four pages named "part1", "part2", ...
  static void FourPageParts(CSplitCommand& c, const std::string& folder) {
    WriteInto(c, folder, SplitModeEqualParts);
    c.FilenameSettings.BaseFilename = u"part";
    c.FilenameSettings.NameParts.Add(Part(NamePartNumber));
    c.OutputSettings.EqualPagesNumber = 4;
  }

  std::string MakeSearchFixtures() {
    std::string folder = dir / "search";
    std::filesystem::create_directories(folder);
    auto r = testsupport::Run({testsupport::Python(), Fixture("search_fixtures.py"), folder});
    EXPECT_EQ(r.status, 0) << r.err;
    return folder;
  }
};

// Each kind of separator page through the whole split, named by the pages
// each output holds and, for the kinds that find text, by the text its
// first page shows.
TEST_F(SplitInputsTest, EverySeparatorKind) {
  const std::string fixtures = MakeSearchFixtures();
  const ASFixed header = 100 << 16, headerBox = 80 << 16;
  struct Case {
    const char* file;
    int type;
    int threshold;            // BlankImageThreshold
    const char16_t* pattern;  // of the separator query
    bool regex, wholeWords, matchCase;
    ASFixed areaBottom;  // the header band from the top, 0 for none
    bool combine, duplicates;
    const char16_t* nameText;  // a text-by-search name part, or null
    std::vector<Expected> outputs;
    bool pagesInName = true;  // a page-range name part first
  } cases[] = {
      {"blank.pdf",
       kSeparatorBlank,
       40,
       u"",
       false,
       false,
       false,
       0,
       false,
       false,
       nullptr,
       {{"From_1_To_3", {0, 1, 2}}, {"From_6_To_9", {5, 6, 7, 8}}}},
      {"scans.pdf",
       kSeparatorAlmostBlank,
       40,
       u"",
       false,
       false,
       false,
       0,
       false,
       false,
       nullptr,
       {{"From_1_To_1", {0}}, {"From_3_To_5", {2, 3, 4}}}},
      {"invoices.pdf",
       kSeparatorMatchingText,
       40,
       u"INVOICE",
       false,
       true,
       true,
       header,
       false,
       false,
       u"INVOICE \\d",
       {{"From_1_To_2", {0, 1}}, {"From_3_To_5 INVOICE 2", {2, 3, 4}}, {"From_6_To_8 INVOICE 5", {5, 6, 7}}}},
      {"headers.pdf",
       kSeparatorTextChange,
       40,
       u"",
       false,
       false,
       false,
       headerBox,
       false,
       false,
       u"Customer \\w+",
       {{"From_1_To_3 Customer Alpha", {0, 1, 2}},
        {"From_4_To_5 Customer Beta", {3, 4}},
        {"From_6_To_8 Customer Alpha", {5, 6, 7}}}},
      // Combined by the text found: the pages of both Alpha runs in one.
      {"headers.pdf",
       kSeparatorTextChange,
       40,
       u"",
       false,
       false,
       false,
       headerBox,
       true,
       false,
       u"Customer \\w+",
       {{"From_1_To_8 Customer Alpha", {0, 1, 2, 5, 6, 7}}, {"From_4_To_5 Customer Beta", {3, 4}}}},
      // The same name twice: the second is made unique.
      {"accounts.pdf",
       kSeparatorPatternChange,
       40,
       u"Account (\\d+)",
       true,
       false,
       false,
       0,
       false,
       false,
       u"Account \\d+",
       {{"Account 1001", {0, 1}}, {"Account 2002", {2, 3, 4}}, {"Account 1001 (1)", {5}}},
       false},
      // Within 1 mm: a turned page counts by the size it shows.
      {"sizes.pdf",
       kSeparatorSizeChange,
       1,
       u"",
       false,
       false,
       false,
       0,
       false,
       false,
       nullptr,
       {{"From_1_To_1", {0}}, {"From_2_To_3", {1, 2}}, {"From_4_To_4", {3}}, {"From_5_To_6", {4, 5}}}},
      {"stamps.pdf",
       kSeparatorStamp,
       40,
       u"",
       false,
       false,
       false,
       0,
       false,
       false,
       nullptr,
       {{"From_1_To_2", {0, 1}}, {"From_3_To_5", {2, 3, 4}}, {"From_6_To_7", {5, 6}}}},
      {"keywords.pdf",
       kSeparatorKeywords,
       40,
       u"A\r\nB\n\n  C  \n",
       false,
       true,
       false,
       0,
       false,
       false,
       u"Keyword \\w",
       {{"From_1_To_5", {0, 1, 2, 3, 4}},
        {"From_6_To_9 Keyword A", {5, 6, 7, 8}},
        {"From_10_To_10 Keyword C", {9}},
        {"From_11_To_12 Keyword A", {10, 11}}}},
      // A page opening one output per keyword: its pages twice.
      {"keywords.pdf",
       kSeparatorKeywords,
       40,
       u"A\r\nB\n\n  C  \n",
       false,
       true,
       false,
       0,
       false,
       true,
       u"Keyword \\w",
       {{"From_1_To_5", {0, 1, 2, 3, 4}},
        {"From_6_To_9 Keyword A", {5, 6, 7, 8}},
        {"From_6_To_9 Keyword A (1)", {5, 6, 7, 8}},
        {"From_10_To_10 Keyword C", {9}},
        {"From_11_To_12 Keyword A", {10, 11}}}},
  };
  int n = 0;
  for (const Case& k : cases) {
    std::string why = std::string(k.file) + " kind " + std::to_string(k.type) + " case " + std::to_string(n);
    std::string folder = dir / ("sep" + std::to_string(n++));
    CSplitCommand c;
    WriteInto(c, folder, SplitModeSeparatorPages);
    if (k.pagesInName) c.FilenameSettings.NameParts.Add(Part(NamePartPageRange));
    if (k.pagesInName && k.nameText) c.FilenameSettings.NameParts.Add(Part(NamePartCustomText, u" "));
    if (k.nameText) c.FilenameSettings.NameParts.Add(Part(NamePartTextBySearch, k.nameText));
    CSplitOutputSettings& o = c.OutputSettings;
    o.SeparatorType = k.type;
    o.BlankImageThreshold = k.threshold;
    o.AllowDuplicateSplitPages = k.duplicates;
    // The text-change kinds read the second query, the others the first.
    bool textChange = k.type >= kSeparatorTextChange && k.type <= kSeparatorStamp;
    CTextQuery& q = textChange ? o.TextChangeQuery : o.SeparatorQuery;
    q.Pattern = k.pattern;
    q.UseRegExp = k.regex;
    q.WholeWords = k.wholeWords;
    q.MatchCase = k.matchCase;
    q.UseAreaFilter = k.areaBottom != 0;
    q.AreaLeft = q.AreaTop = 0;
    q.AreaRight = 612 << 16;
    q.AreaBottom = k.areaBottom;
    q.CombineIntoOneDocumentBasedOnText = k.combine;
    std::string source = fixtures + "/" + k.file;
    ASSERT_TRUE(Split(c, source)) << why;
    ExpectOutputs(c, source, folder, k.outputs, why);
  }
  // The stamps go with their pages.
  auto json = testsupport::Run({"qpdf", "--json=2", dir / "sep7/From_3_To_5.pdf"}).out;
  EXPECT_NE(json.find("/Stamp"), std::string::npos);
}

// Ranges found by text and page content at split time, beside a range
// given by its pages: the first page that matches, every page that
// matches (padded to an even count), runs from a first-page match to a
// last-page match with and without that last page, pages with images; an
// output whose query finds nothing is left out.
TEST_F(SplitInputsTest, PageRangesFoundByQueries) {
  const std::string fixtures = MakeSearchFixtures();
  auto query = [](int target, const char16_t* first, const char16_t* last = u"") {
    CRangeOfPagesList ranges;
    AddPageRange(ranges, 0, 1, 0);
    CRangeOfPages& r = ranges[0];
    r.Query.Enable = true;
    r.Query.Target = target;
    r.Query.FirstPageQuery.Pattern = first;
    r.Query.LastPageQuery.Pattern = last;
    return r;
  };
  struct Output {
    const char* name;
    std::vector<CRangeOfPages> ranges;
  };
  // "Keyword A here and B there" on 5, "Keyword C here, C again" on 9,
  // "Keyword A again" on 10 (from 0).
  CRangeOfPages every = query(kQueryTargetSetOfPages, u"Keyword");
  every.PadToEvenNumberOfPages = true;
  CRangeOfPages run = query(kQueryTargetPageRanges, u"Keyword A", u"Keyword C");
  CRangeOfPages runWithout = run;
  runWithout.Query.ExcludeLastPage = true;
  CRangeOfPagesList plain;
  AddPageRange(plain, 0, 2, 0);
  std::vector<Output> outputs = {
      {"first", {query(kQueryTargetSinglePage, u"Keyword")}},
      {"every", {every}},
      {"run", {run}},
      {"run without its last page", {runWithout}},
      {"nothing", {query(kQueryTargetSetOfPages, u"Nowhere")}},
      {"plain and nothing", {plain[0], query(kQueryTargetSetOfPages, u"Nowhere")}},
  };
  CSplitCommand c;
  WriteInto(c, out, SplitModePageRanges);
  for (const Output& o : outputs) {
    CGroupOfPageRanges g;
    for (const CRangeOfPages& r : o.ranges) g.Ranges.Add(r);
    g.FilenameW = W(o.name);
    c.OutputDocuments.Add(g);
  }
  std::string source = fixtures + "/keywords.pdf";
  ASSERT_TRUE(Split(c, source));
  // -1: the blank page that pads "every" to four pages.
  ExpectOutputs(c, source, out,
                {{"first", {5}},
                 {"every", {5, 9, 10, -1}},
                 {"run", {5, 6, 7, 8, 9}},
                 {"run without its last page", {5, 6, 7, 8}},
                 {"plain and nothing", {0, 1}}},
                "keywords", false);

  // Pages holding images (element kind 3): the two scans.
  CSplitCommand images;
  WriteInto(images, dir / "images", SplitModePageRanges);
  CGroupOfPageRanges g;
  CRangeOfPages withImages = query(kQueryTargetPageElements, u"");
  withImages.Query.PageAttributeArray.Add(3);
  g.Ranges.Add(withImages);
  g.FilenameW = u"scans";
  images.OutputDocuments.Add(g);
  source = fixtures + "/scans.pdf";
  ASSERT_TRUE(Split(images, source));
  ExpectOutputs(images, source, dir / "images", {{"scans", {1, 3}}}, "scans");
}

// Raw objects whose pages carry boxes off the origin, trim, bleed and art
// boxes, turns of every quarter, and media, crop and turn inherited from
// the page tree: each output page keeps what its input page shows.
TEST_F(SplitInputsTest, RawObjectsKeepBoxesAndTurnsPerOutput) {
  std::string source = dir / "boxes.pdf";
  auto r = testsupport::Run({testsupport::Python(), Fixture("box_fixtures.py"), source});
  ASSERT_EQ(r.status, 0) << r.err;
  CSplitCommand c;
  FourPageParts(c, out);
  ASSERT_TRUE(Split(c, source));
  ExpectOutputs(c, source, out, {{"part1", {0, 1, 2, 3}}, {"part2", {4, 5}}}, "equal parts");

  // Pages taken backwards and from the end keep theirs too.
  CSplitCommand ranges;
  WriteInto(ranges, dir / "ranges", SplitModePageRanges);
  CGroupOfPageRanges g;
  AddPageRange(g.Ranges, 1, 3, kRangeAllPages | kRangeReverse);
  AddPageRange(g.Ranges, 0, 1, kRangeAllPages | kRangeFromLast);
  g.FilenameW = u"backwards";
  ranges.OutputDocuments.Add(g);
  ASSERT_TRUE(Split(ranges, source));
  ExpectOutputs(ranges, source, dir / "ranges", {{"backwards", {3, 2, 1, 5}}}, "backwards");
}

// Files qpdf made: pages of two files in one, the same with its objects
// in object streams, and that encrypted and opened with its password.
TEST_F(SplitInputsTest, QpdfMadeInputs) {
  std::string boxes = dir / "boxes.pdf";
  ASSERT_EQ(testsupport::Run({testsupport::Python(), Fixture("box_fixtures.py"), boxes}).status, 0);
  std::string merged = dir / "merged.pdf", packed = dir / "packed.pdf", locked = dir / "locked.pdf";
  auto q = testsupport::Run({"qpdf", "--empty", "--pages", input, "1-5", boxes, "2-4", input, "12", "--", merged});
  ASSERT_EQ(q.status, 0) << q.err;
  q = testsupport::Run({"qpdf", "--object-streams=generate", merged, packed});
  ASSERT_EQ(q.status, 0) << q.err;
  ASSERT_NE(testsupport::ReadFile(packed).find("/ObjStm"), std::string::npos);
  q = testsupport::Run({"qpdf", "--encrypt", "user", "owner", "128", "--use-aes=y", "--", packed, locked});
  ASSERT_EQ(q.status, 0) << q.err;
  // book 1-5, boxes 2-4, book 12
  const std::vector<Expected> expected = {{"part1", {0, 1, 2, 3}}, {"part2", {4, 5, 6, 7}}, {"part3", {8}}};
  for (const std::string& source : {merged, packed}) {
    std::string folder = dir / ("of-" + std::filesystem::path(source).stem().string());
    CSplitCommand c;
    FourPageParts(c, folder);
    ASSERT_TRUE(Split(c, source)) << source;
    ExpectOutputs(c, source, folder, expected, source);
  }

  // The book with its objects in streams, split by chapters: links into
  // other chapters open them at names those files hold.
  std::string book = dir / "book-packed.pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", "--object-streams=generate", input, book}).status, 0);
  {
    std::string folder = dir / "chapters";
    CSplitCommand c;
    WriteInto(c, folder, SplitModeBookmarkLevels);
    c.OutputSettings.StartBookmarkLevel = c.OutputSettings.EndBookmarkLevel = 1;
    c.OutputSettings.TransferBookmarks = true;
    c.OutputSettings.UpdateLinks = true;
    c.OutputSettings.DeleteNonLocalBookmarks = true;
    ASSERT_TRUE(Split(c, book));
    ExpectOutputs(c, book, folder,
                  {{"Chapter 1", {0, 1, 2, 3}}, {"Chapter 2", {4, 5, 6, 7}}, {"Chapter 3", {8, 9, 10, 11}}},
                  "chapters");
    auto remote = testsupport::Run({testsupport::Python(), Fixture("remote_names.py"), folder + "/Chapter 2.pdf"});
    ASSERT_EQ(remote.status, 0) << remote.err;
    EXPECT_NE(remote.out.find(": Chapter 1.pdf "), std::string::npos) << remote.out;
    EXPECT_NE(remote.out.find(": Chapter 3.pdf "), std::string::npos) << remote.out;
    EXPECT_EQ(remote.out.find("missing"), std::string::npos) << remote.out;
  }

  std::string kept = testsupport::ReadFile(locked);
  CAcrobatDoc doc;
  ASSERT_TRUE(OpenLocked(doc, locked));
  CSplitCommand c;
  FourPageParts(c, dir / "of-locked");
  ASSERT_TRUE(SplitOpen(c, doc, kept, locked, "user"));
  // The outputs are not encrypted: read against the unlocked pages.
  ExpectOutputs(c, packed, dir / "of-locked", expected, "locked");
}

}  // namespace
