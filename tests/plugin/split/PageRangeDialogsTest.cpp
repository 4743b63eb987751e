// The dialogs that edit one page range of a manual split: by numbers, by
// text search and by page elements, driven through the scripted responder
// and written to PNG files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogIds.h"
#include "SplitDialogTestSupport.h"
#include "SplitTestSupport.h"
#include "common/HostOwners.h"
#include "document/AcrobatDoc.h"
#include "split/DlgPageRange.h"
#include "split/SplitCommand.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;

namespace {

using PageRangeDialogsTest = SplitDialogTest;

// Takes a zero-based start, so start 4 is shown by the dialog as page 5. Calculate() runs last so
// that it works on the three values just set.
CRangeOfPages Range(int start, int pages, unsigned options) {
  CRangeOfPages r;
  r.StartPage = start;
  r.NumPages = pages;
  r.Options = options;
  r.Calculate();
  return r;
}

// First, number and last as shown.
std::vector<std::string> Numbers(HWND h) {
  return {Text(h, IDC_PR_FIRST), Text(h, IDC_PR_NUMBER), Text(h, IDC_PR_LAST)};
}
using Shown3 = std::vector<std::string>;

TEST_F(PageRangeDialogsTest, SetRangeShowsTheRangeAndGetRangeGivesItBack) {
  struct Case {
    CRangeOfPages range;
    // The numbers are one-based and worked out from the range: start 4 with 3 pages shows 5 and 3,
    // and the last page is 5 + 3 - 1 = 7. With kRangeFromLast the pages run backward, so the last
    // one is 5 - 3 + 1 = 3.
    Shown3 numbers;
    // Options 0 means no filter and ticks both boxes; a single odd or even flag ticks its own box
    // and leaves the other clear.
    bool odd, even, fromLast;
  } cases[] = {
      {Range(4, 3, 0), {"5", "3", "7"}, true, true, false},
      {Range(4, 3, kRangeFromLast), {"5", "3", "3"}, true, true, true},
      {Range(0, 6, kRangeOddPages | kRangeReverse), {"1", "6", "6"}, true, false, false},
      {Range(2, 4, kRangeEvenPages), {"3", "4", "6"}, false, true, false},
  };
  for (const Case& c : cases) {
    CDlgPageRange dialog;
    dialog.SetRange(10, c.range);
    // The answer is queued before DoModal() because that call does not return until the dialog is
    // closed. The checks therefore run inside the dialog, and the closing click is part of the
    // script.
    AnswerDialog(IDD_PAGE_RANGE)
        .Call([&](HWND h) {
          EXPECT_EQ(Numbers(h), c.numbers) << c.range.Options;
          EXPECT_EQ(Checked(h, IDC_PR_ODD), c.odd);
          EXPECT_EQ(Checked(h, IDC_PR_EVEN), c.even);
          EXPECT_EQ(Checked(h, IDC_PR_FROM_LAST), c.fromLast);
          EXPECT_EQ(Checked(h, IDC_PR_REVERSE), (c.range.Options & kRangeReverse) != 0);
          EXPECT_TRUE(Enabled(h, IDOK));
        })
        .Click(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    CRangeOfPages back;
    ASSERT_TRUE(dialog.GetRange(back));
    EXPECT_EQ(back.StartPage, c.range.StartPage);
    EXPECT_EQ(back.NumPages, c.range.NumPages);
    // Two ticked boxes have to come back as 0, as in the first row, and not as both flags
    // together. The third row keeps its odd flag and kRangeReverse.
    EXPECT_EQ(back.Options, c.range.Options);
  }
}

TEST_F(PageRangeDialogsTest, FirstNumberAndLastStayConsistent) {
  struct Step {
    int control;
    const char* text;
  };
  struct Case {
    const char* what;
    bool fromLast;
    std::vector<Step> typed;
    // First 5 then last 2 pulls the first page down to 2 and leaves 1 page. Number 4 then first 3
    // moves the last page to 3 + 4 - 1 = 6. Counting backward, first 2 with 5 pages would end at 2
    // - 5 + 1 = -2, so the last page is held at 1 while the number stays 5. Last 6 past first 3
    // moves the first page to 6, again with 1 page.
    Shown3 shown;
  } cases[] = {
      {"last after first", false, {{IDC_PR_FIRST, "5"}, {IDC_PR_LAST, "9"}}, {"5", "5", "9"}},
      {"last before first", false, {{IDC_PR_FIRST, "5"}, {IDC_PR_LAST, "2"}}, {"2", "1", "2"}},
      {"first moves last", false, {{IDC_PR_NUMBER, "4"}, {IDC_PR_FIRST, "3"}}, {"3", "4", "6"}},
      {"number 0 is 1", false, {{IDC_PR_FIRST, "5"}, {IDC_PR_NUMBER, "0"}}, {"5", "1", "5"}},
      {"backward, stops at page 1", true, {{IDC_PR_FIRST, "2"}, {IDC_PR_NUMBER, "5"}}, {"2", "5", "1"}},
      {"backward last", true, {{IDC_PR_FIRST, "8"}, {IDC_PR_LAST, "5"}}, {"8", "4", "5"}},
      {"backward last past first", true, {{IDC_PR_FIRST, "3"}, {IDC_PR_LAST, "6"}}, {"6", "1", "6"}},
  };
  for (const Case& c : cases) {
    CDlgPageRange dialog;
    // A dialog opened without SetRange starts with both boxes clear and OK disabled, so both are
    // ticked here to let the later check of OK depend on the numbers. The reference is kept so
    // that the loop can add steps to the same answer.
    auto& answer = AnswerDialog(IDD_PAGE_RANGE).Click(IDC_PR_ODD).Click(IDC_PR_EVEN);
    if (c.fromLast) answer.Click(IDC_PR_FROM_LAST);
    for (const Step& s : c.typed) answer.SetText(s.control, s.text);
    answer.Call([&](HWND h) {
      EXPECT_EQ(Numbers(h), c.shown) << c.what;
      EXPECT_TRUE(Enabled(h, IDOK)) << c.what;
    });
    answer.Click(IDCANCEL);
    dialog.DoModal();
  }

  // Without odd or even pages nothing can be confirmed; first 3 and two
  // pages with odd pages alone take page 3 only.
  CDlgPageRange dialog;
  // The odd box is clicked three times, which ticks, clears and ticks it again. OK has to follow
  // each change, and the last state lets the final click through.
  AnswerDialog(IDD_PAGE_RANGE)
      .Call([](HWND h) { EXPECT_FALSE(Enabled(h, IDOK)) << "neither odd nor even at the start"; })
      .SetText(IDC_PR_FIRST, "3")
      .SetText(IDC_PR_NUMBER, "2")
      .Click(IDC_PR_ODD)
      .Call([](HWND h) { EXPECT_TRUE(Enabled(h, IDOK)); })
      .Click(IDC_PR_ODD)
      .Call([](HWND h) { EXPECT_FALSE(Enabled(h, IDOK)); })
      .Click(IDC_PR_ODD)
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  CRangeOfPages range;
  ASSERT_TRUE(dialog.GetRange(range));
  EXPECT_EQ(range.Options, unsigned(kRangeOddPages));
  EXPECT_EQ(range.GetPageCount(10), 1);
  // The position in the range and the source page are both zero-based, so entry 0 is page 3, given
  // as 2.
  EXPECT_EQ(range.GetSourcePage(0, 10), 2);
}

// OK checks the range against the document. A refused range gives one message and leaves the
// dialog open, so each row ends it with Cancel.
TEST_F(PageRangeDialogsTest, OkRefusesRangesOutsideTheDocumentOrWithoutPages) {
  struct Case {
    const char* first;
    const char* number;
    bool oddOnly;
    // First page 5 with 7 pages reaches page 11 of 10. First page 0 and 4294967295, the largest
    // 32-bit unsigned value, get the same message about counting from 1. Page 4 alone with the odd
    // filter leaves nothing to take.
    std::string message;
  } cases[] = {
      {"5", "7", false, "The page number is out of bounds: the document has 10 pages."},
      {"0", "3", false, Lang("IDS_INVALID_PAGE_NUMBER_SPECIFIED_PAGE_NUMBERS_START_FROM_1")},
      {"4294967295", "1", false, Lang("IDS_INVALID_PAGE_NUMBER_SPECIFIED_PAGE_NUMBERS_START_FROM_1")},
      {"4", "1", true, Lang("IDS_THERE_ARE_ZERO_PAGES_IN_THIS_RANGE")},
  };
  for (const Case& c : cases) {
    // The alerts are compared as a whole list below, so those of the row before must not be left
    // in it.
    ClearShown();
    CDlgPageRange dialog;
    dialog.m_documentPageCount = 10;
    auto& answer = AnswerDialog(IDD_PAGE_RANGE).Call([](HWND h) {
      EXPECT_EQ(Text(h, IDC_PR_PAGE_COUNT), "There are 10 pages in the current document.");
    });
    answer.Click(IDC_PR_ODD);
    if (!c.oddOnly) answer.Click(IDC_PR_EVEN);
    // Typing the first page keeps the number and moves the last page, so typing the number first
    // lets both typed values stand until OK.
    answer.SetText(IDC_PR_NUMBER, c.number).SetText(IDC_PR_FIRST, c.first);
    answer.Click(IDOK).Call([&](HWND h) {
      EXPECT_EQ(Alerts(), std::vector<std::string>{c.message});
      EXPECT_TRUE(IsWindowVisible(h)) << "the dialog stays open";
    });
    answer.Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
}

// The last watermark text lives outside the dialogs, in the state GetSplitFeatureState() returns.
// OK writes it there, a new dialog starts with it, and Cancel leaves it alone.
TEST_F(PageRangeDialogsTest, WatermarkTextIsOfferedAgainAfterOk) {
  CDlgPageRange first;
  AnswerDialog(IDD_PAGE_RANGE)
      .Call([](HWND h) {
        EXPECT_EQ(Text(h, IDC_PR_WATERMARK_TEXT), "");
        for (int id : {IDC_PR_WATERMARK_TEXT, IDC_PR_TRANSPARENCY_TEXT, IDC_PR_BEHIND})
          EXPECT_FALSE(Enabled(h, id)) << id;
        EXPECT_EQ(Text(h, IDC_PR_TRANSPARENCY_TEXT), "50%");
      })
      .Click(IDC_PR_ODD)
      .Click(IDC_PR_EVEN)
      .Click(IDC_PR_WATERMARK)
      .SetText(IDC_PR_WATERMARK_TEXT, "VERTRAULICH")
      .Spin(IDC_PR_TRANSPARENCY, 3)
      .Call([&](HWND h) {
        for (int id : {IDC_PR_WATERMARK_TEXT, IDC_PR_TRANSPARENCY_TEXT, IDC_PR_BEHIND})
          EXPECT_TRUE(Enabled(h, id)) << id;
        EXPECT_EQ(Text(h, IDC_PR_TRANSPARENCY_TEXT), "53%");
        WritePng(h, dir, "page-range.png");
      })
      .Click(IDOK);
  ASSERT_EQ(first.DoModal(), IDOK);
  CRangeOfPages range;
  ASSERT_TRUE(first.GetRange(range));
  EXPECT_EQ(range.Options, unsigned(kRangeWatermark));
  EXPECT_EQ(std::string(ToNarrow(range.Watermark)), "VERTRAULICH");
  EXPECT_EQ(range.TransparencyLevel, 53);
  EXPECT_EQ(std::string(ToNarrow(GetSplitFeatureState().LastWatermarkText)), "VERTRAULICH");

  CDlgPageRange cancelled;
  AnswerDialog(IDD_PAGE_RANGE)
      .Call([](HWND h) { EXPECT_EQ(Text(h, IDC_PR_WATERMARK_TEXT), "VERTRAULICH"); })
      .SetText(IDC_PR_WATERMARK_TEXT, "NOT KEPT")
      .Click(IDCANCEL);
  cancelled.DoModal();
  EXPECT_EQ(std::string(ToNarrow(GetSplitFeatureState().LastWatermarkText)), "VERTRAULICH");
}

TEST_F(PageRangeDialogsTest, PagesComeFromBookmarks) {
  CDlgPageRange without;
  AnswerDialog(IDD_PAGE_RANGE).Click(IDC_PR_FIRST_BOOKMARK).Click(IDCANCEL);
  without.DoModal();
  EXPECT_EQ(Alerts(), std::vector<std::string>{Lang("IDS_BOOKMARKS_NOT_AVAILABLE")});

  std::string path = dir / "raw.pdf";
  auto made = testsupport::Run({testsupport::Python(), splittest::Fixture("bookmark_fixtures.py"), "raw", path});
  ASSERT_EQ(made.status, 0) << made.err;
  PDDoc pd = OpenPdf(path);
  ASSERT_NE(pd, nullptr);
  // Locals are destroyed in reverse order, so this one has to be declared ahead of doc and dialog.
  HostDoc closing(pd);  // after the test's views of it are gone
  CAcrobatDoc doc(pd, true);
  CDlgPageRange dialog;
  dialog.m_document = &doc;
  // The two bookmark answers are used in the order they are queued: "Named" for the first-page
  // button, "Direct" for the last-page button.
  AnswerDialog(IDD_SELECT_BOOKMARK).Select(IDC_SB_TREE, "Named").Click(IDOK);   // page 3
  AnswerDialog(IDD_SELECT_BOOKMARK).Select(IDC_SB_TREE, "Direct").Click(IDOK);  // page 2
  AnswerDialog(IDD_PAGE_RANGE)
      .SetText(IDC_PR_NUMBER, "4")
      .Click(IDC_PR_FIRST_BOOKMARK)
      .Call([](HWND h) {
        EXPECT_EQ(Numbers(h), (Shown3{"3", "4", "6"}));
      })
      .Click(IDC_PR_LAST_BOOKMARK)
      .Call([](HWND h) {
        EXPECT_EQ(Numbers(h), (Shown3{"2", "1", "2"}));
      })
      .Click(IDCANCEL);
  dialog.DoModal();
}

// OK is refused until each text the chosen kind needs is filled in and compiles; ranges need both
// a first and a last text. The unclosed "(abc" and "End[" fail, and so does an empty text.
TEST_F(PageRangeDialogsTest, PagesFromContentNeedsExpressionsThatCompile) {
  struct Case {
    int kind;
    const char* first;
    const char* last;
    bool accepted;
    int target;
    bool enable;
  } cases[] = {
      {IDC_PC_SINGLE, "(abc", "", false, 0, false},  // a literal text is compiled too
      {IDC_PC_SINGLE, "", "", false, 0, false},
      {IDC_PC_SINGLE, "Invoice", "", true, kQueryTargetSinglePage, true},
      {IDC_PC_SET, "Invoice \\d+", "", true, kQueryTargetSetOfPages, true},
      {IDC_PC_RANGES, "Start", "", false, 0, false},
      {IDC_PC_RANGES, "Start", "End[", false, 0, false},
      {IDC_PC_RANGES, "Start", "End", true, kQueryTargetPageRanges, true},
  };
  for (const Case& c : cases) {
    ClearShown();
    CDlgPagesFromContent dialog;
    auto& answer = AnswerDialog(IDD_PAGES_FROM_CONTENT).Click(c.kind).SetText(IDC_PC_FIRST_TEXT, c.first);
    if (c.kind == IDC_PC_RANGES) answer.SetText(IDC_PC_LAST_TEXT, c.last);
    answer.Click(IDOK);
    if (!c.accepted) {
      answer.Call([&](HWND h) {
        EXPECT_EQ(Alerts(), std::vector<std::string>{Lang("IDS_SEARCH_PATTERN_IS_EMPTY_OR_INVALID")}) << c.first;
        EXPECT_FALSE(Checked(h, IDC_PC_FIRST_REGEXP)) << "the expression box stays clear";
      });
      answer.Click(IDCANCEL);
    }
    ASSERT_EQ(dialog.DoModal(), c.accepted ? IDOK : IDCANCEL) << c.first << " / " << c.last;
    if (!c.accepted) continue;
    CPageRangeQuery query;
    dialog.GetQuery(query);
    EXPECT_EQ(query.Target, c.target);
    EXPECT_EQ(query.Enable, c.enable);
    EXPECT_EQ(std::string(CStringA(query.FirstPageQuery.Pattern)), c.first);
  }
}

TEST_F(PageRangeDialogsTest, PagesFromContentShowsTheLastPageSearchOnlyForRanges) {
  CPageRangeQuery query;
  query.Target = kQueryTargetPageRanges;
  query.FirstPageQuery.Pattern = u"Chapter \\d+";
  query.FirstPageQuery.UseRegExp = true;
  // The area filter is on for the first page and left off for the last, so the two edit-area
  // buttons start in opposite states.
  query.FirstPageQuery.UseAreaFilter = true;
  query.FirstPageQuery.AreaLeft = Pt(10);
  query.LastPageQuery.Pattern = u"The End";
  query.LastPageQuery.MatchCase = true;
  query.ExcludeLastPage = true;
  CDlgPagesFromContent dialog;
  dialog.SetQuery(query);
  // These follow the chosen kind alone. The button for editing the last-page area is left out
  // because it also needs its own filter box ticked.
  const int lastControls[] = {IDC_PC_LAST_TEXT, IDC_PC_LAST_AREA,  IDC_PC_LAST_REGEXP,
                              IDC_PC_LAST_CASE, IDC_PC_LAST_WORDS, IDC_PC_EXCLUDE_LAST};
  AnswerDialog(IDD_PAGES_FROM_CONTENT)
      .Call([&](HWND h) {
        EXPECT_TRUE(Checked(h, IDC_PC_RANGES));
        EXPECT_EQ(Text(h, IDC_PC_FIRST_GROUP), "Search for First Page of the Range");
        EXPECT_EQ(RichText(h, IDC_PC_FIRST_TEXT), "Chapter \\d+");
        EXPECT_EQ(RichText(h, IDC_PC_LAST_TEXT), "The End");
        EXPECT_TRUE(Checked(h, IDC_PC_FIRST_REGEXP));
        EXPECT_TRUE(Checked(h, IDC_PC_LAST_CASE));
        EXPECT_TRUE(Checked(h, IDC_PC_EXCLUDE_LAST));
        for (int id : lastControls) EXPECT_TRUE(Enabled(h, id)) << id;
        EXPECT_TRUE(Enabled(h, IDC_PC_FIRST_EDIT_AREA));
        EXPECT_FALSE(Enabled(h, IDC_PC_LAST_EDIT_AREA)) << "no last-page area filter";
        WritePng(h, dir, "pages-from-content.png");
      })
      .Click(IDC_PC_LAST_AREA)
      .Call([](HWND h) { EXPECT_TRUE(Enabled(h, IDC_PC_LAST_EDIT_AREA)); })
      .Click(IDC_PC_SET)
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, IDC_PC_FIRST_GROUP), "Search for Matching Page(s)");
        for (int id : lastControls) EXPECT_FALSE(Enabled(h, id)) << id;
        EXPECT_FALSE(Enabled(h, IDC_PC_LAST_EDIT_AREA));
      })
      .Click(IDC_PC_FIRST_AREA)
      .Call([](HWND h) { EXPECT_FALSE(Enabled(h, IDC_PC_FIRST_EDIT_AREA)); })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  CPageRangeQuery back;
  dialog.GetQuery(back);
  EXPECT_EQ(back.Target, kQueryTargetSetOfPages);
  EXPECT_TRUE(back.Enable);
  EXPECT_FALSE(back.FirstPageQuery.UseAreaFilter);
  EXPECT_EQ(back.FirstPageQuery.AreaLeft, Pt(10)) << "the area stays";
  // The disabled last-page settings are still read back, including the filter ticked before the
  // kind was changed to a set.
  EXPECT_TRUE(back.LastPageQuery.UseAreaFilter);
  EXPECT_TRUE(back.ExcludeLastPage);
}

// The list GetQuery() returns follows the dialog's own order and depends neither on the clicks nor
// on the size of the codes: five boxes clicked in mixed order give 37, 4, 3, 43, 52.
TEST_F(PageRangeDialogsTest, ElementKindsAreListedInTheirFixedOrder) {
  auto codes = [](const CPageRangeQuery& q) {
    std::vector<DWORD> out;
    for (INT_PTR i = 0; i < q.PageAttributeArray.GetSize(); ++i) out.push_back(q.PageAttributeArray[i]);
    return out;
  };
  struct Case {
    std::vector<int> clicks;
    std::vector<DWORD> expected;
  } cases[] = {
      {{IDC_EE_1077, IDC_EE_1095}, {3, 52}},
      {{}, {}},
      {{IDC_EE_1095, IDC_EE_1089, IDC_EE_1081, IDC_EE_1077, IDC_EE_1078}, {37, 4, 3, 43, 52}},
  };
  for (const Case& c : cases) {
    CDlgExtractByElements dialog;
    auto& answer = AnswerDialog(IDD_EXTRACT_BY_ELEMENTS);
    for (int id : c.clicks) answer.Click(id);
    if (c.clicks.size() == 2) answer.Call([&](HWND h) { WritePng(h, dir, "extract-by-elements.png"); });
    answer.Click(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    CPageRangeQuery query;
    // A leftover code from before; it is missing from the expected lists because GetQuery()
    // replaces the array and does not append to it.
    query.PageAttributeArray.Add(99);
    dialog.GetQuery(query);
    EXPECT_EQ(codes(query), c.expected);
    EXPECT_EQ(query.Target, kQueryTargetPageElements);
    EXPECT_EQ(query.Enable, !c.expected.empty());
  }

  // Codes without a box are passed over.
  CPageRangeQuery query;
  // Code 99 has no box and 52 stands ahead of 37. After a trip through the dialog 99 is gone and
  // the other two are in the fixed order, 37 then 52.
  for (DWORD code : {52u, 99u, 37u}) query.PageAttributeArray.Add(code);
  CDlgExtractByElements dialog;
  dialog.SetQuery(query);
  AnswerDialog(IDD_EXTRACT_BY_ELEMENTS)
      .Call([](HWND h) {
        EXPECT_TRUE(Checked(h, IDC_EE_1095));
        EXPECT_TRUE(Checked(h, IDC_EE_1081));
        EXPECT_FALSE(Checked(h, IDC_EE_1077));
      })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  CPageRangeQuery back;
  dialog.GetQuery(back);
  EXPECT_EQ(codes(back), (std::vector<DWORD>{37, 52}));
}

}  // namespace
