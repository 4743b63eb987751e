// Finding blank pages over reportlab, qpdf and raw-object files: the pages
// reported and their order, subsets and ranges, the ink levels on a
// scanned page with specks, an almost black page, pages that cannot be
// drawn, the same pages found on one thread and on two; and the settings
// dialog driven through the responder.
#include <gtest/gtest.h>

#include <vector>

#include "../FixtureDocumentTest.h"
#include "../split/SplitDialogTestSupport.h"
#include "DialogIds.h"
#include "TestSupport.h"
#include "document/AcrobatDoc.h"
#include "pageops/BlankPages.h"
#include "pageops/DlgDeleteBlankPages.h"
#include "win/Responder.h"

namespace {

constexpr char kFixtureScript[] = "tests/fixtures/blank_page_fixtures.py";
using BlankPagesTest = FixtureDocumentTest<kFixtureScript>;

struct Found {
  std::vector<int> pages;
  int stopAfter = 0;  // 0: never stop
};

bool Collect(int page, CAcrobatDoc&, void* data) {
  auto* found = static_cast<Found*>(data);
  found->pages.push_back(page);
  return found->stopAfter == 0 || int(found->pages.size()) < found->stopAfter;
}

CPageSelection Selection(int kind, int first, int last, int subset) {
  CPageSelection s;
  s.PageSelection = kind;
  s.FirstPage = first;
  s.LastPage = last;
  s.PageSubset = subset;
  return s;
}

TEST_F(BlankPagesTest, PagesAreReportedFromTheHighestDown) {
  CAcrobatDoc& doc = Open("ten.pdf");
  struct Case {
    const char* what;
    CPageSelection selection;
    double threshold;
    int stopAfter;
    bool result;
    std::vector<int> pages;
  } cases[] = {
      {"all pages", Selection(0, 5, 6, 0), 0.001, 0, true, {8, 3, 2}},
      {"odd page numbers", Selection(0, 0, -1, 1), 0.001, 0, true, {8, 2}},
      {"even page numbers", Selection(0, 0, -1, 2), 0.001, 0, true, {3}},
      {"a range", Selection(2, 3, 8, 0), 0.001, 0, true, {8, 3}},
      {"a range ending beyond the document", Selection(2, -4, 40, 0), 0.001, 0, true, {8, 3, 2}},
      {"a range starting beyond the document", Selection(2, 10, 12, 0), 0.001, 0, false, {}},
      {"stopped by the callback", Selection(0, 0, -1, 0), 0.001, 2, true, {8, 3}},
      {"threshold 0 finds nothing", Selection(0, 0, -1, 0), 0.0, 0, true, {}},
  };
  for (const Case& c : cases) {
    Found found;
    found.stopAfter = c.stopAfter;
    EXPECT_EQ(DetectBlankPages(doc, c.threshold, c.selection, Collect, &found), c.result) << c.what;
    EXPECT_EQ(found.pages, c.pages) << c.what;
  }
  Found none;
  EXPECT_FALSE(DetectBlankPages(doc, 0.001, Selection(0, 0, -1, 0), nullptr, &none));
  CAcrobatDoc empty;
  EXPECT_FALSE(DetectBlankPages(empty, 0.001, Selection(0, 0, -1, 0), Collect, &none));
}

TEST_F(BlankPagesTest, InkLevelsDecide) {
  struct Case {
    const char* file;
    double threshold;
    std::vector<int> pages;
  } cases[] = {
      // Two specks pass at level 10, twenty only at level 40; the printed
      // scan never does.
      {"scan.pdf", 0.001, {0}},
      {"scan.pdf", 0.004, {1, 0}},
      // Almost all ink is not blank.
      {"dark.pdf", 0.004, {}},
      {"blank.pdf", 0.001, {2, 1, 0}},
      // A page without contents is empty; one whose contents are missing
      // draws nothing either.
      {"raw.pdf", 0.001, {2, 1}},
  };
  for (const Case& c : cases) {
    Found found;
    EXPECT_TRUE(DetectBlankPages(Open(c.file), c.threshold, Selection(0, 0, -1, 0), Collect, &found)) << c.file;
    EXPECT_EQ(found.pages, c.pages) << c.file << " " << c.threshold;
  }
}

// A page that cannot be drawn (its image is too wide) is named and
// skipped; the scan goes on to the pages below it.
TEST_F(BlankPagesTest, PagesThatCannotBeReadAreNamedAndSkipped) {
  Found found;
  CDWordArray unreadable;
  EXPECT_TRUE(DetectBlankPages(Open("unreadable.pdf"), 0.001, Selection(0, 0, -1, 0), Collect, &found, &unreadable));
  EXPECT_EQ(found.pages, std::vector<int>{2});
  std::vector<int> skipped(unreadable.GetData(), unreadable.GetData() + unreadable.GetSize());
  EXPECT_EQ(skipped, std::vector<int>{1});
  // Without a list to name them in, they are skipped all the same.
  Found again;
  EXPECT_TRUE(DetectBlankPages(Open("unreadable.pdf"), 0.001, Selection(0, 0, -1, 0), Collect, &again));
  EXPECT_EQ(again.pages, std::vector<int>{2});
}

// What one scan said: the pages found in the order reported, the pages it
// could not read, and its answer.
struct ScanSeen {
  std::vector<int> found, unreadable;
  bool result = false;
  bool operator==(const ScanSeen&) const = default;
};

struct Deleting {
  std::vector<int> pages;
};

// Deletes each page it is told of, as a caller removing pages while the
// scan goes on would.
bool DeleteEach(int page, CAcrobatDoc& doc, void* data) {
  static_cast<Deleting*>(data)->pages.push_back(page);
  return doc.DeletePages(page, page);
}

ScanSeen ScanOn(CAcrobatDoc& doc, double threshold, const CPageSelection& selection, int threads,
                BlankPageCallback callback = Collect) {
  Found found;
  Deleting deleting;
  CDWordArray unreadable;
  ScanSeen seen;
  void* data = callback == Collect ? static_cast<void*>(&found) : static_cast<void*>(&deleting);
  seen.result = DetectBlankPages(doc, threshold, selection, callback, data, &unreadable, threads);
  seen.found = callback == Collect ? found.pages : deleting.pages;
  seen.unreadable.assign(unreadable.GetData(), unreadable.GetData() + unreadable.GetSize());
  return seen;
}

// Pages drawn on two threads (the second on its own open of the file) are
// found as on one, in the same order: text, images, white, tiny and
// invisible text, turned and cropped pages, a page that cannot be drawn,
// over a file every open repairs too, at every level and selection.
TEST_F(BlankPagesTest, TwoThreadsFindWhatOneFinds) {
  for (const char* file : {"varied.pdf", "repaired.pdf"}) {
    CAcrobatDoc& alone = Open(file);
    CAcrobatDoc& shared = Open(file, true);
    for (double threshold : {0.0, 0.001, 0.004, 0.05, 0.6}) {
      for (const CPageSelection& selection : {Selection(0, 0, -1, 0), Selection(0, 0, -1, 1), Selection(2, 3, 40, 2)}) {
        SCOPED_TRACE(std::string(file) + " at " + std::to_string(threshold) + " subset " +
                     std::to_string(selection.PageSubset));
        const ScanSeen one = ScanOn(alone, threshold, selection, 1);
        EXPECT_EQ(ScanOn(shared, threshold, selection, 2), one);
        EXPECT_TRUE(one.result);
        if (selection.PageSubset == 0) {
          EXPECT_EQ(one.unreadable, (std::vector<int>{45, 17}));
          if (threshold == 0.001) {
            EXPECT_EQ(one.found.size(), 24u);
          }
        }
      }
    }
  }
}

// A document changed in memory: pages deleted by the callback as they are
// found, or edited before the scan (which then draws on one thread), gives
// what one thread gives.
TEST_F(BlankPagesTest, ChangedDocumentsGiveWhatOneThreadGives) {
  const CPageSelection all = Selection(0, 0, -1, 0);
  CAcrobatDoc& alone = Open("varied.pdf");
  CAcrobatDoc& shared = Open("varied.pdf", true);
  const ScanSeen one = ScanOn(alone, 0.001, all, 1, DeleteEach);
  EXPECT_EQ(ScanOn(shared, 0.001, all, 2, DeleteEach), one);
  EXPECT_EQ(shared.GetPageCount(), alone.GetPageCount());
  EXPECT_EQ(alone.GetPageCount(), 56 - static_cast<int>(one.found.size()));
  // The scans after the deletions see the pages as they now stand.
  EXPECT_EQ(ScanOn(shared, 0.004, all, 2), ScanOn(alone, 0.004, all, 1));

  CAcrobatDoc& editedAlone = Open("varied.pdf");
  CAcrobatDoc& edited = Open("varied.pdf", true);
  for (CAcrobatDoc* doc : {&editedAlone, &edited}) ASSERT_TRUE(doc->DeletePages(30, 33));
  EXPECT_EQ(ScanOn(edited, 0.001, all, 2), ScanOn(editedAlone, 0.001, all, 1));
}

using namespace splitdialogs;
using win::responder::AnswerDialog;

using DlgDeleteBlankPagesTest = SplitDialogTest;

TEST_F(DlgDeleteBlankPagesTest, RangeSubsetAndSensitivity) {
  CDlgDeleteBlankPages dialog;
  dialog.m_noDocument = true;
  dialog.m_selection = Selection(2, 2, 6, 2);
  AnswerDialog(IDD_DELETE_BLANK_PAGES)
      .Call([&](HWND h) {
        EXPECT_TRUE(Checked(h, IDC_DBP_PAGE_RANGE));
        EXPECT_EQ(Text(h, IDC_DBP_FIRST_PAGE), "3");
        EXPECT_EQ(Text(h, IDC_DBP_LAST_PAGE), "7");
        EXPECT_EQ(ComboItems(h, IDC_DBP_SUBSET),
                  (std::vector<std::string>{"All Pages", "Odd Pages Only", "Even Pages Only"}));
        EXPECT_EQ(ComboSelection(h, IDC_DBP_SUBSET), "Even Pages Only");
        EXPECT_TRUE(Enabled(h, IDC_DBP_FIRST_PAGE) && Enabled(h, IDC_DBP_LAST_PAGE));
        EXPECT_FALSE(Enabled(h, IDC_DBP_CURRENT_PAGE));
        WritePng(h, dir, "delete-blank-pages.png");
      })
      .SetText(IDC_DBP_FIRST_PAGE, "9")  // beyond the end: refused, the dialog stays
      .Click(IDOK)
      .SetText(IDC_DBP_FIRST_PAGE, "0")
      .Click(IDOK)
      .SetText(IDC_DBP_FIRST_PAGE, "4")
      .Select(IDC_DBP_SUBSET, "Odd Pages Only")
      .Click(IDC_DBP_SENSITIVITY)
      .Click(IDOK);
  AnswerDialog(IDD_BLANK_IMAGE_SETTINGS)
      .Call([&](HWND h) { WritePng(h, dir, "blank-page-sensitivity.png"); })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(Shown("Starting page number is greater than ending page number.\nPlease enter a valid page number."));
  EXPECT_TRUE(Shown("Starting page number is less than 1. Please enter a valid page number."));
  EXPECT_TRUE(Shown("Invalid page range specified. Please check parameters."));
  EXPECT_EQ(dialog.m_selection.PageSelection, 2);
  EXPECT_EQ(dialog.m_selection.FirstPage, 3);
  EXPECT_EQ(dialog.m_selection.LastPage, 6);
  EXPECT_EQ(dialog.m_selection.PageSubset, 1);
  // Level 10 is the threshold 0.001.
  EXPECT_NEAR(dialog.m_threshold, 0.001, 1e-12);
}

TEST_F(DlgDeleteBlankPagesTest, AllPagesResetsTheRange) {
  CDlgDeleteBlankPages dialog;
  dialog.m_selection = Selection(1, 4, 8, 0);
  dialog.m_threshold = 0.004;
  AnswerDialog(IDD_DELETE_BLANK_PAGES)
      .Call([&](HWND h) {
        EXPECT_TRUE(Checked(h, IDC_DBP_CURRENT_PAGE));
        EXPECT_TRUE(Enabled(h, IDC_DBP_CURRENT_PAGE));
        EXPECT_FALSE(Enabled(h, IDC_DBP_FIRST_PAGE) || Enabled(h, IDC_DBP_LAST_PAGE));
      })
      .Click(IDC_DBP_ALL_PAGES)
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_selection.PageSelection, 0);
  EXPECT_EQ(dialog.m_selection.FirstPage, 0);
  EXPECT_EQ(dialog.m_selection.LastPage, -1);
  EXPECT_DOUBLE_EQ(dialog.m_threshold, 0.004);
}

}  // namespace
