// Deleting, extracting and copying pages, page anchors, page selections,
// links to other files and links rewritten for splits and merges, on a
// hand-written file with a deep outline, named and explicit destinations,
// remote links and page labels. What the outputs hold is read back with
// qpdf (describe_links.py) and pdftotext; inputs are compared byte for byte.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "document/AcrobatDoc.h"
#include "document/ExternalReferences.h"
#include "document/HostBatchCommands.h"
#include "document/LinkRewrite.h"
#include "document/PageAnchors.h"
#include "document/PageRanges.h"
#include "document/PageSelection.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

std::string Fixtures() { return testsupport::SourceDir() + "/tests/fixtures/"; }

// Outline items and links of a file as describe_links.py prints them.
std::string Describe(const std::string& path) {
  auto r = testsupport::Run({"python3", Fixtures() + "describe_links.py", path});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// The first word of each page's text ("Page" "N" read as "N"), "-" for none.
std::string Order(const std::string& path) {
  auto r = testsupport::Run({"pdftotext", path, "-"});
  std::string out;
  std::istringstream pages(r.out);
  std::string page;
  while (std::getline(pages, page, '\f')) {
    std::istringstream words(page);
    std::string word, number;
    words >> word >> number;
    if (!out.empty()) out += ' ';
    out += word == "Page" ? number : (word.empty() ? "-" : word);
  }
  return out;
}

bool Checks(const std::string& path) {
  auto r = testsupport::Run({"qpdf", "--check", path});
  return r.status == 0;
}

CDWordArray List(std::initializer_list<int> pages) {
  CDWordArray list;
  for (int p : pages) list.Add(static_cast<DWORD>(p));
  return list;
}

class PageReferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    auto r = testsupport::Run({"python3", Fixtures() + "outline_link_fixtures.py", dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    input = dir / "outlined.pdf";
    inputBytes = ReadFile(input);
    ASSERT_TRUE(doc.Open(ToWide(CStringA(input.c_str()))));
  }
  void TearDown() override {
    doc.Close();
    EXPECT_EQ(ReadFile(input), inputBytes) << "the input changed";
  }
  std::string Save(CAcrobatDoc& d, const std::string& name) {
    std::string path = dir / name;
    EXPECT_TRUE(d.SaveAs(ToWide(CStringA(path.c_str()))));
    EXPECT_TRUE(Checks(path)) << path;
    return path;
  }

  TempDir dir;
  std::string input, inputBytes;
  CAcrobatDoc doc;
};

TEST_F(PageReferencesTest, AnchorsResolveToPages) {
  struct Case {
    const char* anchor;
    bool valid;
    int page;
  } cases[] = {
      {"last", true, 9},
      {"LAST", true, 9},
      {"r:1", true, 9},
      {"r:10", true, 0},
      {"r:0", true, 10},
      {"r:11", false, -1},
      {"3", true, 2},
      {"12abc", false, -1},
      {"-1", true, 9},
      {"-20", true, 0},
      {"0", false, -1},
      {"11", false, -1},
      {"before first", true, -1},
      {"asfirst", true, -1},
      {"b:Part A", true, 2},
      {"b:Part A>>2", true, 4},
      {"b:Sub A1<<1", true, 2},
      {"b:Missing", false, -1},
      {"b:Notes", false, -1},
      {"d:Summary", true, 6},
      {"d:Summary<<1", true, 5},
      {"d:Start", true, 1},
      {"d:Nowhere", false, -1},
      {"l:iv", true, 3},
      {"l:2", true, 5},
      {"l:ix", false, -1},
      {"x", false, -1},
      // Numbers past the int range are no page, not a wrapped one.
      {"4294967297", false, -1},
      {"-4294967297", false, -1},
      {"r:4294967297", false, -1},
      {"b:Part A>>99999999999", false, -1},
  };
  for (const auto& c : cases) {
    int page = 99;
    EXPECT_EQ(doc.ResolvePageAnchor(FromUtf8(c.anchor), page), c.valid) << c.anchor;
    if (c.valid) {
      EXPECT_EQ(page, c.page) << c.anchor;
    }
  }
}

TEST_F(PageReferencesTest, AnchorListsParse) {
  CPageRangeAnchorsArray items;
  ASSERT_TRUE(ParsePageRangeAnchors(0, u" 1-3, last ", items));
  ASSERT_EQ(items.GetSize(), 2);
  EXPECT_EQ(ToNarrow(items[0].m_first), "1");
  EXPECT_EQ(ToNarrow(items[0].m_second), "3");
  EXPECT_EQ(ToNarrow(items[1].m_first), "last");
  EXPECT_TRUE(items[1].m_second.IsEmpty());
  EXPECT_TRUE(ParsePageRangeAnchors(0, u"  ", items));
  EXPECT_EQ(items.GetSize(), 0);
  EXPECT_FALSE(ParsePageRangeAnchors(0, u"2, 1-x", items));
  EXPECT_EQ(items.GetSize(), 1);  // the items before the bad one stay
  EXPECT_FALSE(ParsePageRangeAnchors(0, u"d:a-b", items));
  // Refused whole, not read as another page or a shorter range.
  for (const char* list : {"4294967297", "2147483648-2147483650", "1-2-3", "2, 3-4-5", "99999999999999999999",
                           "lastfoo", "2-lastly", "last2", "b:", "1-l:", "d: "}) {
    EXPECT_FALSE(ParsePageRangeAnchors(0, FromUtf8(list), items)) << list;
  }
  int offset = 0;
  CStringW name;
  EXPECT_TRUE(ParseAnchorOffset(u"b:Chapter 3>>2", 2, name, offset));
  EXPECT_EQ(ToNarrow(name), "Chapter 3");
  EXPECT_EQ(offset, 2);
  EXPECT_TRUE(ParseAnchorOffset(u"d:Summary<<1", 2, name, offset));
  EXPECT_EQ(ToNarrow(name), "Summary");
  EXPECT_EQ(offset, -1);
  // The offset is read as the C library reads a number: white space and a
  // sign first, anything after the digits ignored, held within the int range.
  const struct {
    const char16_t* reference;
    int offset;
  } offsets[] = {
      {u"b:A>> 3", 3},
      {u"b:A>>+3", 3},
      {u"b:A>>-3", -3},
      {u"b:A<<-3", 3},
      {u"b:A>>3x", 3},
      {u"b:A>>x3", 0},
      {u"b:A>>\t\n4", 4},
      {u"b:A>>", 0},
      {u"b:A>>- 3", 0},
      {u"b:A<<99999999999", -2147483647},
      {u"b:A>>-99999999999999999999", -2147483647},
  };
  for (const auto& c : offsets) {
    EXPECT_TRUE(ParseAnchorOffset(c.reference, 2, name, offset)) << ToNarrow(c.reference);
    EXPECT_EQ(ToNarrow(name), "A") << ToNarrow(c.reference);
    EXPECT_EQ(offset, c.offset) << ToNarrow(c.reference);
  }
}

TEST_F(PageReferencesTest, AnchorListDeletesPagesAndReportsBadOnes) {
  CPageRangeAnchorsArray items;
  ASSERT_TRUE(ParsePageRangeAnchors(0, u"2-4,12,b:Appendix", items));
  unsigned deleted = 0;
  CStringArrayW messages;
  EXPECT_TRUE(ResolvePageReferences(doc, items, deleted, messages));
  EXPECT_EQ(deleted, 4u);
  ASSERT_EQ(messages.GetSize(), 1);
  EXPECT_EQ(messages[0], CStringW(u"Invalid page reference: 12"));
  EXPECT_EQ(Order(Save(doc, "out.pdf")), "1 5 6 7 8 10");
}

// The list comes in any order, with repeats and pages past the end: each
// listed page goes once, the others stay. Bookmarks to deleted pages lose
// their page; links to them lose their target.
TEST_F(PageReferencesTest, DeletingUnorderedListWithRepeats) {
  CDWordArray list = List({5, 2, 5, 7, 40});
  EXPECT_TRUE(doc.DeletePagesWithStub(list, false, false, nullptr));
  std::string out = Save(doc, "out.pdf");
  EXPECT_EQ(Order(out), "1 2 4 5 7 9 10");
}

TEST_F(PageReferencesTest, DeletingEveryPageLeavesANotice) {
  CDWordArray list = List({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_TRUE(doc.DeletePagesWithStub(list, false, false, nullptr));
  std::string out = Save(doc, "out.pdf");
  auto text = testsupport::Run({"pdftotext", out, "-"});
  EXPECT_EQ(doc.GetPageCount(), 1);
  EXPECT_NE(text.out.find("All pages from this document have been deleted"), std::string::npos);
}

TEST_F(PageReferencesTest, StubsKeepThePagesEmptiedAndMarked) {
  CDWordArray list = List({1, 4});
  CStringW stub(u"Removed");
  EXPECT_TRUE(doc.DeletePagesWithStub(list, false, true, &stub));
  std::string out = Save(doc, "out.pdf");
  EXPECT_EQ(Order(out), "1 Removed 3 4 Removed 6 7 8 9 10");
  auto text = testsupport::Run({"pdftotext", "-f", "2", "-l", "2", out, "-"});
  EXPECT_NE(text.out.find("Removed"), std::string::npos);
  EXPECT_EQ(text.out.find("Page"), std::string::npos);
  // The stubbed page lost its links; the note on page 3 stays.
  EXPECT_EQ(Describe(out).find("link p2:"), std::string::npos);
  EXPECT_NE(Describe(out).find("annot p3: /Text"), std::string::npos);

  // A one-page document keeps its one page as a stub, no notice page added.
  CAcrobatDoc single;
  ASSERT_TRUE(single.CreateNew());
  ASSERT_TRUE(single.InsertPages(doc, PDBeforeFirstPage, 0, 1));
  CDWordArray first = List({0});
  EXPECT_TRUE(single.DeletePagesWithStub(first, false, true, &stub));
  EXPECT_EQ(single.GetPageCount(), 1);
}

// Stub texts beyond ASCII go through the host's watermark command on the
// stubbed page alone. An accented text is drawn in the standard font, a
// Greek one in an installed font that covers it; a text no installed font
// covers (a private-use character) cannot be drawn, and the page is still
// emptied, the deletion still succeeds and the log says the text is
// missing.
TEST_F(PageReferencesTest, StubTextsBeyondAscii) {
  struct Case {
    const char16_t* stub;
    const char* utf8;
    bool drawn;
  } cases[] = {
      {u"Gel\u00f6scht", "Gel\xc3\xb6scht", true},
      {u"Caf\u00e9 \u2013 retir\u00e9", "Caf\xc3\xa9 \xe2\x80\x93 retir\xc3\xa9", true},
      {u"\u0394\u03b9\u03b1\u03b3\u03c1\u03ac\u03c6\u03b7\u03ba\u03b5", "\xce\x94\xce\xb9\xce\xb1", true},
      {u"x\ue000y", "x\xee\x80\x80y", false},
  };
  for (const auto& c : cases) {
    CAcrobatDoc copy;
    ASSERT_TRUE(copy.Open(ToWide(CStringA(input.c_str()))));
    CDWordArray list = List({4, 1});
    CStringW stub(c.stub);
    EXPECT_TRUE(copy.DeletePagesWithStub(list, false, true, &stub)) << c.utf8;
    EXPECT_EQ(copy.GetPageCount(), 10);
    std::string out = Save(copy, "stub.pdf");
    copy.Close();
    for (int page = 1; page <= 10; ++page) {
      std::string n = std::to_string(page);
      std::string text = testsupport::Run({"pdftotext", "-f", n, "-l", n, out, "-"}).out;
      bool stubbed = page == 2 || page == 5;
      EXPECT_EQ(text.find("Page"), stubbed ? std::string::npos : 0u) << c.utf8 << " page " << page;
      EXPECT_EQ(text.find(c.utf8) != std::string::npos, stubbed && c.drawn) << c.utf8 << " page " << page;
    }
    bool logged = false;
    for (INT_PTR i = 0; i < copy.GetMessageLog().GetSize(); ++i)
      logged = logged || copy.GetMessageLog()[i] == CStringW(u"The stub text could not be drawn on page 2.");
    EXPECT_EQ(logged, !c.drawn) << c.utf8;
  }

  WatermarkParams params;
  SetDefaultWatermarkParams(params);
  SetWatermarkText(params, u"x");
  CAcrobatDoc none;
  EXPECT_FALSE(none.ApplyWatermarkCommand(params));
  FreeWatermarkParams(params);
}

// Extraction keeps the bookmarks that lead to kept pages and drops the
// others; one below a dropped bookmark (Sub A1 on page 4, below Part A on
// page 3) goes below the nearest one kept. Links between kept pages lead
// to their copies.
TEST_F(PageReferencesTest, ExtractingTrimsBookmarksAndKeepsLinks) {
  CAcrobatDoc target;
  CDWordArray list = List({7, 0, 3, 1, 3});
  EXPECT_TRUE(doc.ExtractPageList(target, list, true, false, false));
  std::string out = Save(target, "extract.pdf");
  EXPECT_EQ(Order(out), "1 2 4 8");
  EXPECT_EQ(Describe(out),
            "Intro@1\n"
            "  Sub A1@3\n"
            "link p2: GoTo 3\n"
            "link p2: GoTo 4\n");

  CAcrobatDoc duplicates;
  CDWordArray again = List({5, 2, 5});
  EXPECT_TRUE(doc.ExtractPageList(duplicates, again, false, true, false));
  EXPECT_EQ(Order(Save(duplicates, "dup.pdf")), "6 3 6");
}

TEST_F(PageReferencesTest, ExtractingBookmarkedPages) {
  CAcrobatDoc all;
  EXPECT_TRUE(doc.ExtractBookmarkedPages(all, false, CStringArrayW()));
  EXPECT_EQ(Order(Save(all, "all.pdf")), "1 3 4 6 9");

  CAcrobatDoc listed;
  CStringArrayW titles;
  titles.Add(u"  part b ");
  titles.Add(u"APPENDIX");
  EXPECT_TRUE(doc.ExtractBookmarkedPages(listed, true, titles));
  std::string out = Save(listed, "listed.pdf");
  EXPECT_EQ(Order(out), "6 9");
  EXPECT_NE(Describe(out).find("Appendix@2"), std::string::npos);
}

TEST_F(PageReferencesTest, CopyingFlaggedRangesAndSets) {
  struct Case {
    unsigned flags;
    const char* order;
  } cases[] = {{0, "- 1 2 3 4 5"}, {3, "- 1 2 3 4 5"}, {2, "- 2 4"},
               {2 | 4, "- 4 2"},   {1, "- 1 3 5"},     {1 | 4, "- 5 3 1"}};
  for (const auto& c : cases) {
    CAcrobatDoc target;
    ASSERT_TRUE(target.CreateNew());
    EXPECT_TRUE(doc.CopyRangeToDocument(target, 0, 5, c.flags, nullptr));
    EXPECT_EQ(Order(Save(target, "range.pdf")), c.order) << c.flags;
  }
  CAcrobatDoc target;
  ASSERT_TRUE(target.CreateNew());
  CPageSet set;
  set[2] = 9;  // position 2 takes the source page in the value
  set[0] = 4;
  EXPECT_TRUE(doc.CopySelectedPagesTo(target, set, nullptr));
  EXPECT_EQ(Order(Save(target, "set.pdf")), "5 10");
}

TEST_F(PageReferencesTest, PageSelections) {
  CPageSelection all;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(all.ContainsPage(i));

  CPageSelection from2;
  from2.PageSelection = 1;
  from2.FirstPage = 2;
  from2.PageSubset = 2;
  EXPECT_FALSE(from2.ContainsPage(1));
  EXPECT_TRUE(from2.ContainsPage(3));
  EXPECT_FALSE(from2.ContainsPage(4));
  EXPECT_TRUE(from2.ContainsPage(99));

  CPageSelection swapped;
  swapped.FirstPage = 5;
  swapped.LastPage = 3;
  EXPECT_TRUE(swapped.Resolve(doc.GetPDDoc()));
  EXPECT_EQ(swapped.FirstPage, 3);
  EXPECT_EQ(swapped.LastPage, 5);

  CPageSelection anchored;
  anchored.PageSelection = 2;
  anchored.FirstPageExpression = u"b:Part A";
  anchored.LastPageExpression = u"d:Summary>>1";
  EXPECT_TRUE(anchored.Resolve(doc.GetPDDoc()));
  EXPECT_EQ(anchored.FirstPage, 2);
  EXPECT_EQ(anchored.LastPage, 7);

  CPageSelection broken;
  broken.PageSelection = 1;
  broken.FirstPageExpression = u"b:Missing";
  broken.LastPage = 4;
  EXPECT_FALSE(broken.Resolve(doc.GetPDDoc()));
  EXPECT_EQ(broken.FirstPage, 4);
  EXPECT_LT(broken.LastPage, 0);
  EXPECT_FALSE(broken.IsValid());
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(broken.ContainsPage(i));

  ASCab cab = ASCabNew();
  ASSERT_TRUE(CabPutPageSelection(anchored, "PageRange", cab));
  CPageSelection loaded;
  ASSERT_TRUE(CabGetPageSelection(loaded, "PageRange", cab));
  EXPECT_EQ(loaded.FirstPage, 2);
  EXPECT_EQ(loaded.LastPage, 7);
  EXPECT_EQ(loaded.PageSelection, 2);
  EXPECT_EQ(loaded.FirstPageExpression, "b:Part A");
  EXPECT_EQ(loaded.LastPageExpression, "d:Summary>>1");
  EXPECT_FALSE(CabGetPageSelection(loaded, "Other", cab));
  ASCabDestroy(cab);
}

// A merge of linked files: the remote and URI links to other.pdf, merged
// at page 10, become GoTo links to pages 12 and 10 (0-based); the case of
// the path does not matter.
TEST_F(PageReferencesTest, LinksToMergedFilesBecomeInternal) {
  CExternalReferenceArray refs;
  ASSERT_TRUE(doc.CollectLinkAnnotations(refs));
  ASSERT_EQ(refs.GetSize(), 2);
  EXPECT_EQ(refs[0].m_actionType, 2);
  EXPECT_EQ(refs[0].m_position, 0);
  EXPECT_EQ(refs[1].m_actionType, 7);

  // The merged document: the input followed by 12 pages of "other.pdf".
  CAcrobatDoc merged;
  ASSERT_TRUE(merged.CreateNew());
  ASSERT_TRUE(merged.InsertPages(doc, PDBeforeFirstPage, 0, 10));
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(merged.InsertPages(doc, PDLastPage, 0, 1));
  std::string path = Save(merged, "merged.pdf");
  merged.Close();
  ASSERT_TRUE(merged.Open(ToWide(CStringA(path.c_str()))));
  for (INT_PTR i = 0; i < refs.GetSize(); ++i) {
    refs[i].m_targetPath.MakeUpper();
    refs[i].m_mergedAtPage = -1;
  }
  int links = 0, bookmarks = 0;
  EXPECT_TRUE(CollectExternalReferences(merged.GetPDDoc(), refs, links, bookmarks));
  EXPECT_EQ(links, 0);  // nothing was merged yet
  for (INT_PTR i = 0; i < refs.GetSize(); ++i) {
    refs[i].m_targetPath = ToWide(CStringA((dir / "OTHER.PDF").c_str()));
    refs[i].m_mergedAtPage = 10;
  }
  EXPECT_TRUE(CollectExternalReferences(merged.GetPDDoc(), refs, links, bookmarks));
  EXPECT_EQ(links, 2) << ToNarrow(refs[0].m_targetPath).GetString();
  std::string description = Describe(Save(merged, "fixed.pdf"));
  EXPECT_NE(description.find("link p5: GoTo 13\nlink p5: GoTo 11\n"), std::string::npos) << description;
}

// A split into pages 1-5 and 6-10 after the links were given names: links
// inside an output stay there by name, links to the other output lead to
// its file, a NextPage on the source's last page stays on that page.
TEST_F(PageReferencesTest, LinksAfterSplit) {
  CPageSelection every;
  int seen = 0, converted = 0, named = 0;
  EXPECT_TRUE(doc.ConvertLinksToNamedDests(every, seen, converted, named));
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(converted, 2);
  EXPECT_EQ(named, 1);

  CGroupOfPageRangesArray outputs;
  for (int g = 0; g < 2; ++g) {
    CGroupOfPageRanges group;
    AddPageRange(group.Ranges, g * 5, 5, 0);
    group.FilenameW = g == 0 ? CStringW(u"first.pdf") : CStringW(u"second.pdf");
    outputs.Add(group);
  }
  std::string results[2];
  for (int g = 0; g < 2; ++g) {
    CAcrobatDoc output;
    ASSERT_TRUE(output.CreateNew());
    ASSERT_TRUE(output.InsertPages(doc, PDBeforeFirstPage, 0, 1));  // the leading page
    ASSERT_TRUE(output.InsertPages(doc, PDLastPage, g * 5, 5));
    EXPECT_TRUE(doc.UpdateLinksAfterSplit(output, g, outputs));
    ASSERT_TRUE(output.DeletePages(0, 0));
    results[g] = Describe(Save(output, g == 0 ? "first.pdf" : "second.pdf"));
  }
  EXPECT_NE(results[0].find("link p2: GoTo (Page 4)\n"), std::string::npos) << results[0];
  // Links into the other output open it by the names they used, which that
  // output holds for its own pages.
  EXPECT_NE(results[0].find("link p2: GoToR second.pdf u:Page 8\n"), std::string::npos) << results[0];
  EXPECT_NE(results[0].find("link p3: GoToR second.pdf u:Summary\n"), std::string::npos) << results[0];
  auto remote = testsupport::Run({"/usr/bin/python3", Fixtures() + "remote_names.py", std::string(dir / "first.pdf")});
  EXPECT_EQ(remote.out, "2: second.pdf Page 8 held\n3: second.pdf Summary held\n5: other.pdf page\n") << remote.err;
  EXPECT_NE(results[1].find("link p5: GoTo 5\n"), std::string::npos) << results[1];  // NextPage at the end
}

// A merge with offset 10: the source's link to page 4 on its page 2 becomes,
// on destination page 12, a link to page 14; the note beside it stays.
TEST_F(PageReferencesTest, LinksOfAMergedDocument) {
  CAcrobatDoc destination;
  ASSERT_TRUE(destination.CreateNew());
  ASSERT_TRUE(destination.InsertPages(doc, PDBeforeFirstPage, 0, 10));
  ASSERT_TRUE(destination.InsertPages(doc, PDLastPage, 0, 10));
  CPageSelection every;
  EXPECT_TRUE(UpdateMergedLinks(destination, doc, every, 10));
  std::string description = Describe(Save(destination, "merged.pdf"));
  EXPECT_NE(description.find("link p12: GoTo 18\nlink p12: GoTo 14\n"), std::string::npos) << description;
  EXPECT_NE(description.find("annot p13: /Text"), std::string::npos) << description;
}

// Two pages; page 1 holds an outer link to page 2 and, after it in its
// list, a link to page 1 over a rectangle inside the outer one.
constexpr const char* kNestedLinks = R"PY(
import sys
sys.path.insert(0, sys.argv[2])
from hostile_fixtures import write
write(sys.argv[1], {
    1: b'<< /Type /Catalog /Pages 2 0 R >>',
    2: b'<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>',
    3: b'<< /Type /Page /Parent 2 0 R /Annots [5 0 R 6 0 R] >>',
    4: b'<< /Type /Page /Parent 2 0 R >>',
    5: b'<< /Type /Annot /Subtype /Link /Rect [50 50 300 300] /Dest [4 0 R /Fit] >>',
    6: b'<< /Type /Annot /Subtype /Link /Rect [100 100 200 200] /Dest [3 0 R /Fit] >>',
})
)PY";

// Links copied onto a page in a merge: each puts aside the links of the
// page lying inside it, the copy of another link made a moment before
// among them. The inner link, copied first, gives way to the outer one.
TEST_F(PageReferencesTest, MergedLinkPutsAsideTheCopyInsideIt) {
  std::string nested = dir / "nested.pdf";
  auto made = testsupport::Run({"python3", "-c", kNestedLinks, nested, Fixtures()});
  ASSERT_EQ(made.status, 0) << made.err;
  CAcrobatDoc source;
  ASSERT_TRUE(source.Open(ToWide(CStringA(nested.c_str()))));
  CAcrobatDoc destination;
  ASSERT_TRUE(destination.CreateNew());
  ASSERT_TRUE(destination.InsertPages(doc, PDBeforeFirstPage, 0, 3));
  ASSERT_TRUE(destination.InsertPages(source, PDLastPage, 0, 2));
  CPageSelection every;
  EXPECT_TRUE(UpdateMergedLinks(destination, source, every, 3));
  source.Close();
  std::string description = Describe(Save(destination, "nested-merged.pdf"));
  EXPECT_EQ(description.find("link p4: GoTo 4\n"), std::string::npos) << description;
  EXPECT_NE(description.find("link p4: GoTo 5\n"), std::string::npos) << description;
}

}  // namespace
