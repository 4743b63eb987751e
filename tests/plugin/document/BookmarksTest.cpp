// Bookmarks on real files: a reportlab outline with Unicode titles and
// levels, a hand-written outline with named, remote, web and script
// targets (and a copy of it whose sibling links loop). Results are read
// back with qpdf's JSON and checked with qpdf --check; inputs never change.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "document/AcrobatAction.h"
#include "document/AcrobatDoc.h"
#include "document/Bookmarks.h"
#include "frame/AnsiEntryPoints.h"
#include "merge/BookmarkTransfer.h"
#include "merge/CombineEntry.h"

using nlohmann::json;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

CStringW W(const std::string& s) { return ToWide(CStringA(s.c_str())); }
std::string U8(const CStringW& s) { return std::string(ToNarrow(s).GetString()); }

class BookmarksTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }

  std::string Fixture(const std::string& kind) {
    std::string path = dir / (kind + ".pdf");
    auto r = testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/bookmark_fixtures.py", kind, path});
    EXPECT_EQ(r.status, 0) << r.err;
    inputs.emplace_back(path, ReadFile(path));
    return path;
  }
  void TearDown() override {
    for (auto& [path, bytes] : inputs) EXPECT_EQ(ReadFile(path), bytes) << path << " changed";
  }
  static json Outlines(const std::string& path) {
    auto r = testsupport::Run({"qpdf", "--json", "--json-key=outlines", path});
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(r.out)["outlines"];
  }
  static void ExpectValid(const std::string& path) {
    auto r = testsupport::Run({"qpdf", "--check", path});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  // Title, level and 1-based target page of every bookmark in pre-order,
  // as the plug-in reads them and as qpdf reads them.
  static std::string Listing(CAcrobatDoc& doc) {
    std::string out;
    PDBookmark root;
    doc.GetBookmarkRoot(root);
    CBookmarkList all;
    CollectBookmarkDescendants(root, all);
    for (int i = 0; i < all.GetSize(); ++i) {
      int page = -1;
      doc.GetBookmarkTargetPage(all[i], page);
      out += std::to_string(GetBookmarkLevel(all[i])) + " " + U8(GetBookmarkTitle(all[i])) + " " +
             std::to_string(page + 1) + "\n";
    }
    return out;
  }
  static void QpdfListing(const json& items, int level, std::string& out) {
    for (auto& item : items) {
      out += std::to_string(level) + " " + item["title"].get<std::string>() + " " +
             std::to_string(item["destpageposfrom1"].is_number() ? item["destpageposfrom1"].get<int>() : 0) + "\n";
      QpdfListing(item["kids"], level + 1, out);
    }
  }
  static std::string QpdfListing(const std::string& path) {
    std::string out;
    QpdfListing(Outlines(path), 1, out);
    return out;
  }

  TempDir dir;
  std::vector<std::pair<std::string, std::string>> inputs;
};

TEST_F(BookmarksTest, ReadsTheOutlineAsQpdfDoes) {
  std::string path = Fixture("deep");
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(path)));
  EXPECT_EQ(Listing(doc), QpdfListing(path));
  int count = 0;
  EXPECT_TRUE(doc.CountBookmarks(count));
  EXPECT_EQ(count, 7);

  PDBookmark root, found;
  doc.GetBookmarkRoot(root);
  EXPECT_EQ(GetBookmarkLevel(root), 0);
  FindBookmarkByTitle(root, found, u"détail α", false, false);
  ASSERT_TRUE(PDBookmarkIsValid(found));
  EXPECT_EQ(GetBookmarkLevel(found), 3);
  // A pattern that does not compile falls back to the plain comparison.
  FindBookmarkByTitle(root, found, u"PART TWO", false, true);
  EXPECT_EQ(U8(GetBookmarkTitle(found)), "Part Two");
  FindBookmarkByTitle(root, found, u"(unclosed", true, true);
  EXPECT_TRUE(IsZeroBookmark(found));
  EXPECT_FALSE(PDBookmarkIsOpen(FindBookmarkByTitle(root, found, u"Part Two", true, false)));

  PDBookmark at;
  ASSERT_TRUE(FindBookmarkByIndex(root, 3, at));
  EXPECT_EQ(U8(GetBookmarkTitle(at)), "Zweiter");
  EXPECT_FALSE(FindBookmarkByIndex(root, 7, at));
}

TEST_F(BookmarksTest, ReadsEveryKindOfTargetAndSurvivesALoop) {
  std::string path = Fixture("raw");
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(path)));
  // Named destination -> page 3, remote and web lead to no page here, the
  // script's "this.pageNum = 3" -> page 4 (stored 0-based 3), Dest -> 2.
  EXPECT_EQ(Listing(doc), "1 Named 3\n1 Remote 0\n1 Web 0\n1 Script 4\n1 Direct 2\n1 Nowhere 0\n");

  std::string loop = Fixture("loop");
  CAcrobatDoc looped;
  ASSERT_TRUE(looped.Open(W(loop)));
  int count = 0;
  EXPECT_TRUE(looped.CountBookmarks(count));
  EXPECT_EQ(count, 6);
  std::string out = dir / "loop-out.pdf";
  EXPECT_TRUE(looped.RemoveBrokenBookmarks());
  ASSERT_TRUE(looped.SaveAs(W(out)));
  ExpectValid(out);
}

TEST_F(BookmarksTest, AddsPathsAndPositionsWithConsistentLinks) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(Fixture("raw"))));
  PDBookmark root;
  doc.GetBookmarkRoot(root);
  PDBookmark last = FindOrAddBookmarkPath(root, u" One \\ Two // Three ", nullptr, nullptr);
  EXPECT_EQ(GetBookmarkLevel(last), 3);
  EXPECT_TRUE(SameBookmark(FindOrAddBookmarkPath(root, u"One/Two\\Three", nullptr, nullptr), last));
  EXPECT_TRUE(doc.AddBookmark(1, u"First now", 0));
  EXPECT_TRUE(doc.AddBookmark(2, u"Before Remote", 2));
  std::string out = dir / "added.pdf";
  ASSERT_TRUE(doc.SaveAs(W(out)));
  ExpectValid(out);
  json o = Outlines(out);
  std::string titles;
  for (auto& item : o) titles += item["title"].get<std::string>() + ",";
  EXPECT_EQ(titles, "First now,Named,Before Remote,Remote,Web,Script,Direct,Nowhere,One,");
  EXPECT_EQ(o[0]["destpageposfrom1"], 2);
  EXPECT_EQ(o[8]["kids"][0]["kids"][0]["title"], "Three");
  EXPECT_EQ(o[8]["open"], false);
}

// A title beyond ASCII reads back whole: control characters become spaces
// when asked, and only ASCII white space is trimmed (a no-break space at
// the end is the title's own). The narrow entry point gives its UTF-8.
TEST_F(BookmarksTest, TitlesBeyondAsciiReadBackWhole) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(Fixture("raw"))));
  PDBookmark root;
  doc.GetBookmarkRoot(root);
  PDBookmark bookmark = FindOrAddBookmarkPath(root, u"Title", nullptr, nullptr);
  struct Case {
    std::u16string stored;
    bool replace;
    std::u16string shown;
  } cases[] = {{u"  r\u00e9sum\u00e9\t ", true, u"r\u00e9sum\u00e9"},
               {u"\u65e5\u672c\u0001\u8a9e", true, u"\u65e5\u672c \u8a9e"},
               {u"\u65e5\u672c\u0001\u8a9e", false, u"\u65e5\u672c\u0001\u8a9e"},
               {u"\U0001F680 launch\u00a0", true, u"\U0001F680 launch\u00a0"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SetBookmarkTitle(bookmark, CStringW(c.stored)));
    EXPECT_EQ(std::u16string(GetBookmarkTitle(bookmark, c.replace).GetString()), c.shown) << ToUtf8(c.stored);
    EXPECT_EQ(std::string(GetBookmarkTitleA(bookmark, c.replace).GetString()), ToUtf8(c.shown));
  }
}

// A new last child goes after the parent's "Last" only when that agrees
// with its neighbours; a stale "Last" (here the first of six) is not
// trusted and the child goes at the real end of the chain.
TEST_F(BookmarksTest, NewLastChildFollowsTheChainWhenLastIsStale) {
  for (bool stale : {false, true}) {
    SCOPED_TRACE(stale ? "stale Last" : "true Last");
    CAcrobatDoc doc;
    ASSERT_TRUE(doc.Open(W(Fixture("raw"))));
    PDBookmark root;
    doc.GetBookmarkRoot(root);
    if (stale) CosDictPutKeyString(root, "Last", CosDictGetKeyString(root, "First"));
    PDBookmark added;
    ASSERT_TRUE(InsertChildBookmark(root, "Added", added, false));
    std::string out = dir / (stale ? "stale.pdf" : "true.pdf");
    ASSERT_TRUE(doc.SaveAs(W(out)));
    ExpectValid(out);
    std::string titles;
    for (auto& item : Outlines(out)) titles += item["title"].get<std::string>() + ",";
    EXPECT_EQ(titles, "Named,Remote,Web,Script,Direct,Nowhere,Added,");
  }
}

TEST_F(BookmarksTest, SplitCopiesLeadIntoTheirOwnPartOrTheOther) {
  std::string path = Fixture("deep");
  CAcrobatDoc source;
  ASSERT_TRUE(source.Open(W(path)));
  CGroupOfPageRangesArray outputs;
  ASSERT_TRUE(source.GetBookmarkPageRanges(1, 1, outputs, false));
  ASSERT_EQ(outputs.GetSize(), 3);  // Intro 0-4, Part Two 5-8, End 9
  EXPECT_EQ(U8(outputs[1].FilenameW), "Part Two");
  EXPECT_EQ(outputs[1].Ranges[0].FirstPage, 5);
  EXPECT_EQ(outputs[1].Ranges[0].LastPage, 8);
  outputs[0].FilenameW = W(dir / "part1.pdf");
  outputs[1].FilenameW = W(dir / "part2.pdf");
  outputs[2].FilenameW = W(dir / "part3.pdf");

  CAcrobatDoc part;
  ASSERT_TRUE(part.CreateNew());
  ASSERT_TRUE(part.InsertPages(source, -2, 0, 5));
  part.SetTargetPath(outputs[0].FilenameW);
  ASSERT_TRUE(CopyBookmarksForRange(part, source, 0, outputs, false, false, 0));
  std::string out = dir / "part1.pdf";
  ASSERT_TRUE(part.SaveAs(W(out)));
  ExpectValid(out);
  json o = Outlines(out);
  // Inside the part: GoTo to the same position; beyond it: GoToR to part 2.
  EXPECT_EQ(o[0]["title"], "Intro");
  EXPECT_EQ(o[0]["kids"][0]["kids"][0]["destpageposfrom1"], 3);
  EXPECT_EQ(o[1]["title"], "Part Two");
  EXPECT_EQ(o[1]["open"], false);
  auto r = testsupport::Run({"qpdf", "--json", "--json-key=qpdf", out});
  json objects = json::parse(r.out)["qpdf"][1];
  std::string remotes;
  for (auto& [key, value] : objects.items())
    if (value.contains("value") && value["value"].is_object() && value["value"].value("/S", "") == "/GoToR")
      remotes += value["value"].dump() + "\n";
  // Part Two at position 0 and 日本語 (page 8) at position 2 of part 2, End
  // at position 0 of part 3; each opens in the same window.
  EXPECT_NE(remotes.find("[0,\"/Fit\"]"), std::string::npos) << remotes;
  EXPECT_NE(remotes.find("[2,\"/Fit\"]"), std::string::npos) << remotes;
  EXPECT_NE(remotes.find("part2.pdf"), std::string::npos) << remotes;
  EXPECT_NE(remotes.find("part3.pdf"), std::string::npos) << remotes;
  EXPECT_EQ(remotes.find("\"/NewWindow\":true"), std::string::npos) << remotes;
  EXPECT_NE(remotes.find("\"/NewWindow\":false"), std::string::npos) << remotes;
}

// Top-level bookmarks out of page order ("Annex" on page 3 before "Intro"
// on page 1), and an outline whose sibling chain leads back to its first
// bookmark and whose child leads back to its parent: the split ranges are
// in page order, each bookmark is read once, and the page ranges of one
// bookmark come out whole. (The records hold strings: sorted as bytes
// they were freed twice.)
TEST_F(BookmarksTest, SplitRangesOfOutlinesOutOfOrderOrLooping) {
  struct Case {
    const char* fixture;
    int last;              // the deepest level split by
    std::string expected;  // name: first-last page (0-based), in order
  } cases[] = {
      {"unordered", 1, "Intro:0-1 Annex:2-3 "},
      {"unordered", 2, "Intro:0-1 Annex:2-2 Annex A:3-3 "},
      {"cycle", 3, "One:0-0 Two:1-1 Three:2-2 Back:3-3 "},
  };
  for (const Case& c : cases) {
    CAcrobatDoc doc;
    ASSERT_TRUE(doc.Open(W(Fixture(c.fixture))));
    CGroupOfPageRangesArray outputs;
    ASSERT_TRUE(doc.GetBookmarkPageRanges(1, c.last, outputs, false)) << c.fixture;
    std::string listed;
    for (int i = 0; i < outputs.GetSize(); ++i)
      listed += U8(outputs[i].FilenameW) + ":" + std::to_string(outputs[i].Ranges[0].FirstPage) + "-" +
                std::to_string(outputs[i].Ranges[0].LastPage) + " ";
    EXPECT_EQ(listed, c.expected) << c.fixture << " to level " << c.last;

    CBookmarkPageRanges ranges;
    ASSERT_TRUE(doc.GetBookmarkRangesByLevel(ranges, 1, c.last));
    PDBookmark root, first;
    ASSERT_TRUE(doc.GetBookmarkRoot(root));
    first = PDBookmarkGetFirstChild(root);
    CGroupOfPageRanges one;
    ASSERT_TRUE(CollectBookmarkRanges(doc, first, ranges, one));
    ASSERT_GT(one.Ranges.GetSize(), 0);
  }
}

// An outline 100,000 levels deep: the walks, searches, counts and split
// ranges keep their own lists instead of recursing once per level. A copy
// of 3,000 levels, saved, is held to 1,000 levels with every bookmark kept,
// in order (the engine's own outline reader, mutool's, recurses once per
// level); the end-to-end tests take 100,000 levels through every operation.
TEST_F(BookmarksTest, AnOutlineDeeperThanTheStackIsWalkedAndCopied) {
  auto r = testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/hostile_fixtures.py",
                             dir.path(), "deep-outline", "outline-3000"});
  ASSERT_EQ(r.status, 0) << r.err;
  CAcrobatDoc source;
  ASSERT_TRUE(source.Open(W(dir / "deep-outline.pdf")));
  PDBookmark root;
  ASSERT_TRUE(source.GetBookmarkRoot(root));
  CBookmarkList all;
  ASSERT_TRUE(CollectBookmarkDescendants(root, all));
  EXPECT_EQ(all.GetSize(), 100000);
  int visited = 0;
  WalkBookmarksPostOrder(
      root, [](PDBookmark, void* n) { return ++*static_cast<int*>(n) > 0; }, &visited, true);
  EXPECT_EQ(visited, 100000);
  CRangeOfPagesArray none;
  EXPECT_FALSE(source.IsBookmarkInPageRanges(all[0], none, true));
  CGroupOfPageRangesArray outputs;
  EXPECT_TRUE(source.GetBookmarkPageRanges(1, 1000000, outputs, false));

  CAcrobatDoc shorter, copy;
  ASSERT_TRUE(shorter.Open(W(dir / "outline-3000.pdf")));
  ASSERT_TRUE(copy.CreateNew());
  ASSERT_TRUE(copy.InsertPages(shorter, -2, 0, 1));
  CMap<int, int, int, int> pageMap;
  pageMap.SetAt(0, 0);
  PDBookmark shorterRoot, copyRoot;
  ASSERT_TRUE(shorter.GetBookmarkRoot(shorterRoot));
  ASSERT_TRUE(copy.GetBookmarkRoot(copyRoot));
  ASSERT_TRUE(shorter.CopyBookmarksForPages(copy, pageMap, copyRoot, shorterRoot));
  CBookmarkList copied;
  CollectBookmarkDescendants(copyRoot, copied);
  ASSERT_EQ(copied.GetSize(), 3000);
  EXPECT_EQ(GetBookmarkLevel(copied[2999]), 3000);

  std::string out = dir / "deep-copy.pdf";
  ASSERT_TRUE(copy.SaveAs(W(out)));
  ExpectValid(out);
  EXPECT_EQ(testsupport::FolderNames(dir.path()),
            (std::vector<std::string>{"deep-copy.pdf", "deep-outline.pdf", "outline-3000.pdf"}))
      << "no temporary file is left";
  auto shown = testsupport::Run({"mutool", "show", out, "outline"});
  ASSERT_EQ(shown.status, 0) << shown.err.substr(0, 500);
  size_t lines = 0, deepest = 0;
  std::string last;
  for (size_t start = 0; start < shown.out.size();) {
    size_t end = shown.out.find('\n', start);
    if (end == std::string::npos) end = shown.out.size();
    std::string line = shown.out.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    ++lines;
    deepest = std::max(deepest, line.find_first_not_of("\t+-|", 0));
    last = line;
  }
  EXPECT_EQ(lines, 3000u);
  EXPECT_EQ(deepest, 1001u) << "1,000 levels: a mark and a tab a level";
  EXPECT_NE(last.find("\"L2999\""), std::string::npos) << last;
}

// A split output takes the subtree whose title tags it: here 98,000 levels
// down an outline 100,000 deep, so finding the tag walks far deeper than a
// stack of calls could; the 2,000 levels below it are copied.
TEST_F(BookmarksTest, TaggedSubtreeFoundDeepInAnOutline) {
  auto r = testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/hostile_fixtures.py",
                             dir.path(), "tagged-outline"});
  ASSERT_EQ(r.status, 0) << r.err;
  CAcrobatDoc source;
  ASSERT_TRUE(source.Open(W(dir / "tagged-outline.pdf")));
  CGroupOfPageRangesArray outputs;
  CGroupOfPageRanges output;
  AddPageRange(output.Ranges, 0, 1, 0);
  outputs.Add(output);
  for (const char* name : {"part", "other"}) {
    CAcrobatDoc part;
    ASSERT_TRUE(part.CreateNew());
    ASSERT_TRUE(part.InsertPages(source, -2, 0, 1));
    part.SetTargetPath(W(dir / (std::string(name) + ".pdf")));
    ASSERT_TRUE(HasTaggedBookmarks(source));
    ASSERT_TRUE(CopyTaggedBookmarksForRange(part, source, 0, outputs));
    PDBookmark root;
    ASSERT_TRUE(part.GetBookmarkRoot(root));
    CBookmarkList copied;
    CollectBookmarkDescendants(root, copied);
    if (std::string(name) == "other") {
      EXPECT_EQ(copied.GetSize(), 0);
      continue;
    }
    ASSERT_EQ(copied.GetSize(), 2000);
    EXPECT_EQ(std::string(GetBookmarkTitleA(copied[0], true).GetString()), "<part\\>");
    EXPECT_EQ(std::string(GetBookmarkTitleA(copied[1999], true).GetString()), "L99999");
  }
}

TEST_F(BookmarksTest, MergeTransferShiftsTargetsAndLimitsDepth) {
  std::string path = Fixture("deep");
  CAcrobatDoc source, merged;
  ASSERT_TRUE(source.Open(W(path)));
  ASSERT_TRUE(merged.Open(W(path)));
  ASSERT_TRUE(merged.InsertPages(source, -2, 0, 10));
  PDBookmark root;
  merged.GetBookmarkRoot(root);
  CCombineEntry entry;
  entry.LastPage = -1;
  entry.BookmarksCopyToLevel = 1;
  ASSERT_TRUE(TransferBookmarksFrom(merged, source, root, 10, entry));
  std::string out = dir / "merged.pdf";
  ASSERT_TRUE(merged.SaveAs(W(out)));
  ExpectValid(out);
  json o = Outlines(out);
  ASSERT_EQ(o.size(), 6u);
  EXPECT_EQ(o[3]["title"], "Intro");
  EXPECT_EQ(o[3]["destpageposfrom1"], 11);
  EXPECT_EQ(o[4]["destpageposfrom1"], 16);
  EXPECT_TRUE(o[3]["kids"].empty());
}

TEST_F(BookmarksTest, ExtractionKeepsBookmarksOfMappedPagesOnly) {
  CAcrobatDoc source, target;
  ASSERT_TRUE(source.Open(W(Fixture("deep"))));
  ASSERT_TRUE(target.CreateNew());
  ASSERT_TRUE(target.InsertPages(source, -2, 5, 5));
  CMap<int, int, int, int> map;
  for (int p = 5; p < 10; ++p) map.SetAt(p, p - 5);
  PDBookmark troot, sroot;
  target.GetBookmarkRoot(troot);
  source.GetBookmarkRoot(sroot);
  ASSERT_TRUE(source.CopyBookmarksForPages(target, map, troot, sroot));
  std::string out = dir / "extract.pdf";
  ASSERT_TRUE(target.SaveAs(W(out)));
  ExpectValid(out);
  EXPECT_EQ(QpdfListing(out), "1 Part Two 1\n2 日本語 3\n1 End 5\n");
}

TEST_F(BookmarksTest, RemovesOnlyBookmarksThatLeadNowhere) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(Fixture("raw"))));
  PDBookmark root, parent, child;
  doc.GetBookmarkRoot(root);
  // A web bookmark whose only child leads nowhere loses the child, keeps
  // itself (it leads somewhere); an action-less parent of a broken child goes.
  FindBookmarkByTitle(root, parent, u"Web", true, false);
  InsertChildBookmark(parent, "broken", child, false);
  PDBookmark empty = PDBookmarkAddNewChild(root, "empty parent");
  InsertChildBookmark(empty, "broken too", child, false);
  ASSERT_TRUE(doc.RemoveBrokenBookmarks());
  std::string out = dir / "repaired.pdf";
  ASSERT_TRUE(doc.SaveAs(W(out)));
  ExpectValid(out);
  std::string titles;
  for (auto& item : Outlines(out))
    titles += item["title"].get<std::string>() + "(" + std::to_string(item["kids"].size()) + "),";
  EXPECT_EQ(titles, "Named(0),Remote(0),Web(0),Script(0),Direct(0),");
}

}  // namespace
