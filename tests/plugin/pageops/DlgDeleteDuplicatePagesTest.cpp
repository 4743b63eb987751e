// The review dialog of the duplicate pages found, driven through the
// scripted responder: the tree it lists, the pages it shows, its buttons,
// and what it hands back; results read by tools we did not write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../split/SplitDialogTestSupport.h"
#include "DialogIds.h"
#include "TestSupport.h"
#include "av/HostApp.h"
#include "document/AcrobatDoc.h"
#include "pageops/DlgDeleteDuplicatePages.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerMessageBox;

namespace {

// Takes page indexes from 0 and makes the labels from 1, so Entry(0, 1, ...) reads as pages 1 and
// 2.
DuplicatePageEntry Entry(int page, int duplicate, int mismatching, double similarity, const char* note = "") {
  DuplicatePageEntry e;
  e.page = page;
  e.duplicatePage = duplicate;
  e.pageLabel.Format(u"%d", page + 1);
  e.duplicateLabel.Format(u"%d", duplicate + 1);
  e.mismatchingWords = mismatching;
  // Only an entry with mismatches gets a word total; an exact duplicate has 0 of 0.
  e.totalWords = mismatching ? 20 : 0;
  e.similarity = similarity;
  e.note = note;
  return e;
}

// Pages 2 and 5 (1-based) duplicate page 1; page 5 also duplicates page 3
// (listed once, under page 1); page 7 is a blank duplicate of page 4.
DuplicatePageEntries Sample() {
  DuplicatePageEntries entries;
  entries.Add(Entry(0, 1, 0, 1.0));
  // 0.987 tests the cut to whole percent: the tree must say 98%, not 99%.
  entries.Add(Entry(0, 4, 3, 0.987));
  // Page 5 is already listed under page 1 by the entry before, so this one leaves "Page 3" in the
  // tree with nothing below it.
  entries.Add(Entry(2, 4, 0, 1.0));
  entries.Add(Entry(3, 6, 0, 1.0, " Blank Page"));
  return entries;
}

// One tree row: depth 0 is an earlier page, depth 1 a duplicate below it. The defaulted comparison
// lets a test check a whole list at once.
struct Item {
  std::string text;
  int depth;
  bool checked;
  bool operator==(const Item&) const = default;
};

// Lists each earlier page followed by its duplicates, two levels deep. CheckItem's numbers in the
// tests count the same order from 0: for Sample(), 0 is "Page 1", 3 is "Page 3" and 5 is "Page 7".
std::vector<Item> TreeItems(HWND dialog) {
  CTreeCtrl* tree = static_cast<CTreeCtrl*>(CWnd::FromHandle(::GetDlgItem(dialog, IDC_DDP_TREE)));
  std::vector<Item> items;
  for (HTREEITEM top = tree->GetRootItem(); top; top = tree->GetNextSiblingItem(top)) {
    items.push_back({tree->GetItemText(top).GetString(), 0, tree->GetCheck(top) != FALSE});
    for (HTREEITEM c = tree->GetChildItem(top); c; c = tree->GetNextSiblingItem(c))
      items.push_back({tree->GetItemText(c).GetString(), 1, tree->GetCheck(c) != FALSE});
  }
  return items;
}

// Collects the page indexes present in the set by probing 0 to 99, so the result is ascending
// whatever order the set keeps. An index of 100 or more would go unseen; the test document has 8
// pages.
std::vector<int> Pages(const CPageSet& set) {
  std::vector<int> pages;
  for (int i = 0; i < 100; ++i) {
    int v = 0;
    // Only the presence of the key counts; the value stored with it is ignored.
    if (set.Lookup(i, v)) pages.push_back(i);
  }
  return pages;
}

class DlgDeleteDuplicatePagesTest : public SplitDialogTest {
 protected:
  // The base class is set up first. A failed ASSERT here keeps the test body from running, so the
  // tests can rely on doc_.
  void SetUp() override {
    SplitDialogTest::SetUp();
    pdf_ = testsupport::MakePdf(dir / "in.pdf", 8);
    doc_ = OpenPdf(pdf_);
    ASSERT_TRUE(doc_);
    // Registers the document with the host, as the dialog is given only entries and no document.
    host::AddOpenDocument(doc_);
  }
  std::string pdf_;
  PDDoc doc_ = nullptr;
};

TEST_F(DlgDeleteDuplicatePagesTest, ListsEachDuplicateOnceAndShowsThePairSelected) {
  CDlgDeleteDuplicatePages dialog;
  dialog.m_entries = Sample();
  AnswerDialog(IDD_DELETE_DUPLICATE_PAGES)
      .Call([&](HWND h) {
        // Duplicates start ticked and earlier pages unticked. Page 5 appears once, though two
        // entries name it.
        const std::vector<Item> expected = {
            {"Page 1", 0, false},
            {"Page 2 (duplicate)", 1, true},
            {"Page 5, similarity 98%, mismatch 3 word(s)", 1, true},
            {"Page 3", 0, false},
            {"Page 4", 0, false},
            {"Page 7 (duplicate) Blank Page", 1, true},
        };
        EXPECT_EQ(TreeItems(h), expected);
        // The first duplicate is selected: its earlier page left, itself right.
        EXPECT_EQ(dialog.LeftPage(), 0);
        EXPECT_EQ(dialog.RightPage(), 1);
        EXPECT_EQ(Text(h, IDC_DDP_LEFT_CAPTION), "Page 1");
        EXPECT_EQ(Text(h, IDC_DDP_RIGHT_CAPTION), "Page 2");
        WritePng(h, dir, "delete-duplicate-pages.png");
      })
      .Select(IDC_DDP_TREE, "Page 7 (duplicate) Blank Page")
      .Call([&](HWND h) {
        EXPECT_EQ(dialog.LeftPage(), 3);
        EXPECT_EQ(dialog.RightPage(), 6);
        EXPECT_EQ(Text(h, IDC_DDP_RIGHT_CAPTION), "Page 7");
      })
      .Select(IDC_DDP_TREE, "Page 3")
      .Call([&](HWND) {
        // An earlier page has no partner, so both views show that page itself.
        EXPECT_EQ(dialog.LeftPage(), 2);
        EXPECT_EQ(dialog.RightPage(), 2);
      })
      .Click(IDCANCEL);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  CAcrobatDoc doc(doc_, true);
  // Showing and selecting pages, then cancelling, must leave all 8 pages in the document.
  EXPECT_EQ(doc.GetPageCount(), 8);
}

// A control's rectangle in the dialog's client coordinates.
RECT ClientRect(HWND dialog, int id) {
  // GetWindowRect answers in screen coordinates; mapping the rectangle as two points converts both
  // its corners.
  RECT r;
  ::GetWindowRect(::GetDlgItem(dialog, id), &r);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// At any size the tree keeps its width at the left, the two views share
// the rest equally with their captions above them, and the buttons stay
// along the bottom edge.
TEST_F(DlgDeleteDuplicatePagesTest, ResizingKeepsTheLayout) {
  CDlgDeleteDuplicatePages dialog;
  dialog.m_entries = Sample();
  AnswerDialog(IDD_DELETE_DUPLICATE_PAGES)
      .Call([&](HWND h) {
        // Measured before the first resize, as the reference for the tree's left edge and width at
        // both sizes.
        const RECT tree0 = ClientRect(h, IDC_DDP_TREE);
        for (SIZE size : {SIZE{900, 600}, SIZE{1400, 900}}) {
          SCOPED_TRACE(size.cx);
          ::SetWindowPos(h, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE);
          // The sizes set above are those of the whole window with its frame, so the inner area
          // has to be read back for the edge checks.
          RECT client;
          ::GetClientRect(h, &client);
          const RECT tree = ClientRect(h, IDC_DDP_TREE), left = ClientRect(h, IDC_DDP_LEFT_VIEW),
                     right = ClientRect(h, IDC_DDP_RIGHT_VIEW);
          const RECT leftCaption = ClientRect(h, IDC_DDP_LEFT_CAPTION),
                     rightCaption = ClientRect(h, IDC_DDP_RIGHT_CAPTION);
          EXPECT_EQ(tree.left, tree0.left);
          EXPECT_EQ(tree.right - tree.left, tree0.right - tree0.left);
          EXPECT_GT(left.left, tree.right);
          EXPECT_EQ(left.right - left.left, right.right - right.left);
          EXPECT_GT(right.left, left.right);
          // The tree's left edge serves as the margin unit: the right view may end at most two
          // such margins from the window's edge.
          EXPECT_LE(client.right - right.right, 2 * tree.left);
          EXPECT_EQ(left.top, tree.top);
          EXPECT_EQ(left.bottom, tree.bottom);
          EXPECT_EQ(right.bottom, tree.bottom);
          EXPECT_LE(leftCaption.bottom, left.top);
          EXPECT_EQ(leftCaption.left, left.left);
          EXPECT_EQ(rightCaption.left, right.left);
          // Each button must lie wholly below the tree and end within two margins of the bottom
          // edge, so it has to move along when the height grows from 600 to 900.
          for (int id : {IDC_DDP_CHECK_ALL, IDC_DDP_UNCHECK_ALL, IDC_DDP_BOOKMARK, IDC_DDP_SAVE_REPORT, IDC_DDP_EXTRACT,
                         IDOK, IDCANCEL}) {
            const RECT b = ClientRect(h, id);
            EXPECT_GT(b.top, tree.bottom) << id;
            EXPECT_LE(b.bottom, client.bottom) << id;
            EXPECT_GE(b.bottom, client.bottom - 2 * tree.left) << id;
          }
          EXPECT_LE(ClientRect(h, IDCANCEL).right, client.right);
          // OK stays to the right of Extract even at the smaller width, so the two groups of
          // buttons do not overlap.
          EXPECT_GT(ClientRect(h, IDOK).left, ClientRect(h, IDC_DDP_EXTRACT).right);
          WritePng(h, dir, "delete-duplicate-pages-" + std::to_string(size.cx) + ".png");
        }
      })
      .Click(IDCANCEL);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(DlgDeleteDuplicatePagesTest, DeleteAsksForTickedPagesAndRefusesNone) {
  CDlgDeleteDuplicatePages dialog;
  dialog.m_entries = Sample();
  // The expected counts check what the dialog counted: 3 with just the duplicates ticked, then 4
  // once "Page 3" is ticked as well.
  AnswerMessageBox(IDNO, "Do you want to delete 3 page(s)");
  AnswerMessageBox(IDYES, "Do you want to delete 4 page(s)");
  AnswerDialog(IDD_DELETE_DUPLICATE_PAGES)
      .Click(IDC_DDP_UNCHECK_ALL)
      .Call([&](HWND h) {
        for (const Item& item : TreeItems(h)) EXPECT_FALSE(item.checked) << item.text;
      })
      .Click(IDOK)               // nothing ticked: the alert, the dialog stays
      .Click(IDC_DDP_CHECK_ALL)  // "Page 3" keeps no duplicate of its own and stays unticked
      .Call([&](HWND h) {
        // Check All ticks exactly the duplicates, so at least one copy of each page remains.
        for (const Item& item : TreeItems(h)) EXPECT_EQ(item.checked, item.depth == 1) << item.text;
      })
      .Click(IDOK)                 // three pages, answered no: stays open
      .CheckItem(IDC_DDP_TREE, 3)  // "Page 3", an earlier page, ticked too
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(Shown("No pages are marked for deletion."));
  // Indexes from 0: pages 2, 5 and 7 are the duplicates, and index 2 is the "Page 3" ticked by
  // hand.
  EXPECT_EQ(Pages(dialog.m_pages), (std::vector<int>{1, 2, 4, 6}));
}

TEST_F(DlgDeleteDuplicatePagesTest, ExtractCopiesTickedPagesInPageOrder) {
  CDlgDeleteDuplicatePages dialog;
  dialog.m_entries = Sample();
  const std::string out = dir / "extracted.pdf";
  // One file answer for two clicks on Extract: the first, with nothing ticked, ends in an alert
  // and must not use it up.
  AnswerFileDialog({out});
  // The rows are ticked out of order, Page 7, then Page 2, then Page 5, so that the order of the
  // extracted pages does not simply follow the ticking.
  AnswerDialog(IDD_DELETE_DUPLICATE_PAGES)
      .Click(IDC_DDP_UNCHECK_ALL)
      .Click(IDC_DDP_EXTRACT)  // nothing ticked
      .CheckItem(IDC_DDP_TREE, 5)
      .CheckItem(IDC_DDP_TREE, 1)
      .CheckItem(IDC_DDP_TREE, 2)
      .Click(IDC_DDP_EXTRACT)
      .Click(IDCANCEL);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(Shown(
      "No pages have been selected for processing.\nPlease make sure that at least one page is checked in the list."));
  EXPECT_TRUE(Shown("3 page(s) have been extracted into a separate document."));
  auto info = testsupport::Run({"pdfinfo", out});
  const size_t pagesAt = info.out.find("Pages:");
  ASSERT_NE(pagesAt, std::string::npos) << info.out;
  // "Pages:" has 6 characters, and stoi skips the blanks before the number.
  EXPECT_EQ(std::stoi(info.out.substr(pagesAt + 6)), 3) << info.out;
  for (int i = 1; i <= 3; ++i) {
    // The empty first entry lets the page number index the list directly. Finding 2, 5 and 7 in
    // this order proves page order.
    const char* expected[] = {"", "Page 2", "Page 5", "Page 7"};
    auto text = testsupport::Run({"pdftotext", "-f", std::to_string(i), "-l", std::to_string(i), out, "-"});
    EXPECT_NE(text.out.find(expected[i]), std::string::npos) << i << ": " << text.out;
  }
  // qpdf ends with 0 only when it has neither errors nor warnings to report.
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out}).status, 0);
  CAcrobatDoc doc(doc_, true);
  // Extracting copies: the source document still has its 8 pages.
  EXPECT_EQ(doc.GetPageCount(), 8);
}

TEST_F(DlgDeleteDuplicatePagesTest, BookmarksTickedItemsAndSavesReport) {
  CDlgDeleteDuplicatePages dialog;
  dialog.m_entries = Sample();
  const std::string report = dir / "report.htm";
  // Must exist before the dialog runs, as it records what the dialog opens after saving the
  // report.
  testsupport::ScopedOpener opener(dir);
  AnswerMessageBox(IDYES, "Do you want to bookmark all checked pages?");
  AnswerFileDialog({report});
  // Row 0, "Page 1", is ticked on top of the three duplicates ticked from the start, which makes
  // the four titles expected below.
  AnswerDialog(IDD_DELETE_DUPLICATE_PAGES)
      .CheckItem(IDC_DDP_TREE, 0)
      .Click(IDC_DDP_BOOKMARK)
      .Click(IDC_DDP_SAVE_REPORT)
      .Click(IDCANCEL);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);

  CAcrobatDoc doc(doc_, true);
  const std::string saved = dir / "bookmarked.pdf";
  // The bookmarks are added to the open document, so it is saved to a copy that qpdf can read.
  ASSERT_TRUE(doc.SaveAs(ToWide(CStringA(saved.c_str()))));
  auto json = testsupport::Run({"qpdf", "--json", "--json-key=outlines", saved});
  for (const char* title : {"\"Page 1\"", "\"Page 2 (duplicate)\"", "\"Page 5, similarity 98%, mismatch 3 word(s)\"",
                            "\"Page 7 (duplicate) Blank Page\""})
    EXPECT_NE(json.out.find(title), std::string::npos) << title << json.out;
  // The quotes belong to the search, so only a whole title matches. "Page 3" was never ticked and
  // must get no bookmark.
  EXPECT_EQ(json.out.find("\"Page 3\""), std::string::npos);

  const std::string html = testsupport::ReadFile(report);
  EXPECT_NE(html.find("Folinar Duplicate Pages Report"), std::string::npos);
  EXPECT_NE(html.find("List of Duplicate Pages"), std::string::npos);
  // The saved report is opened exactly once, and nothing else is.
  EXPECT_EQ(opener.Opened(), std::vector<std::string>{report});
}

}  // namespace
