// The bookmark picker and the input-type question, driven through the
// scripted responder and written to PNG files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogIds.h"
#include "SplitDialogTestSupport.h"
#include "SplitTestSupport.h"
#include "common/HostOwners.h"
#include "document/AcrobatDoc.h"
#include "document/Bookmarks.h"
#include "frame/AnsiEntryPoints.h"
#include "split/DlgSelectBookmark.h"
#include "split/DlgSelectInputType.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;

namespace {

using BookmarkPickerTest = SplitDialogTest;

// Runs the bookmark picker and the input-type question with scripted answers and checks what they
// show and what they return. A fixture script builds a PDF of the wanted kind, the opened document
// is wrapped and handed to the dialog, and the answers are queued before DoModal, which plays them
// while the dialog is open. The tree helpers are called from within those steps, and the chosen
// bookmark is read from the dialog afterwards. The closing guard is declared before the wrapper
// and the dialog because locals are destroyed in reverse order.
std::string MakeBookmarkFixture(const testsupport::TempDir& dir, const std::string& kind) {
  std::string path = dir / (kind + ".pdf");
  auto made = testsupport::Run({testsupport::Python(), splittest::Fixture("bookmark_fixtures.py"), kind, path});
  EXPECT_EQ(made.status, 0) << made.err;
  return path;
}

// "Title:image" for every item, depth first, children indented by two
// blanks per level.
std::vector<std::string> TreeItems(CTreeCtrl& tree) {
  std::vector<std::string> out;
  std::vector<std::pair<HTREEITEM, int>> stack;
  // Roots go in at the front because items are taken from the back: A, B, C are held as C, B, A
  // and come out as A, B, C.
  for (HTREEITEM i = tree.GetRootItem(); i; i = tree.GetNextSiblingItem(i)) stack.insert(stack.begin(), {i, 0});
  while (!stack.empty()) {
    auto [item, depth] = stack.back();
    stack.pop_back();
    int image = -1, selected = -1;
    tree.GetItemImage(item, image, selected);
    out.push_back(std::string(size_t(depth) * 2, ' ') + tree.GetItemText(item).GetString() + ":" +
                  std::to_string(image));
    std::vector<HTREEITEM> children;
    for (HTREEITEM c = tree.GetChildItem(item); c; c = tree.GetNextSiblingItem(c)) children.push_back(c);
    // Pushed in reverse so that the first child is taken next, ahead of its siblings and of the
    // parent's next sibling.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, depth + 1});
  }
  return out;
}

// Finds an item by its exact title, at whatever level and whether or not its parent is expanded;
// null if there is none. Items are taken from the back, so the search begins with the last root:
// if a title occurs twice, the one returned need not be the upper one.
HTREEITEM FindItem(CTreeCtrl& tree, const char* title) {
  std::vector<HTREEITEM> stack;
  for (HTREEITEM i = tree.GetRootItem(); i; i = tree.GetNextSiblingItem(i)) stack.push_back(i);
  while (!stack.empty()) {
    HTREEITEM item = stack.back();
    stack.pop_back();
    if (tree.GetItemText(item) == title) return item;
    for (HTREEITEM c = tree.GetChildItem(item); c; c = tree.GetNextSiblingItem(c)) stack.push_back(c);
  }
  return nullptr;
}

// The message carries the point 0, 0, yet the picker acts on the selected item: with "Remote"
// selected the double click is refused, with "Named" selected it closes the dialog.
void DoubleClick(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), WM_LBUTTONDBLCLK, 0, 0); }

// Goes through the refusals before the accepted choice: OK with nothing selected, OK on an outside
// link and a double click on it. Each leaves the dialog open, so a single script can cover them
// all. In the expected list image 1 marks the items that lead outside, while "Nowhere" keeps image
// 0.
TEST_F(BookmarkPickerTest, OnlyABookmarkIntoTheDocumentCanBeChosen) {
  PDDoc pd = OpenPdf(MakeBookmarkFixture(dir, "raw"));
  ASSERT_NE(pd, nullptr);
  HostDoc closing(pd);  // after the test's views of it are gone
  CAcrobatDoc doc(pd, true);
  CDlgSelectBookmark dialog;
  dialog.m_document = &doc;
  AnswerDialog(IDD_SELECT_BOOKMARK)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Select Bookmark To Define Page Range");
        // A link to another file, a web address and a script lead outside.
        EXPECT_EQ(TreeItems(dialog.m_tree),
                  (std::vector<std::string>{"Named:0", "Remote:1", "Web:1", "Script:1", "Direct:0", "Nowhere:0"}));
        WritePng(h, dir, "select-bookmark.png");
      })
      .Click(IDOK)
      .Call([&](HWND) { EXPECT_TRUE(Shown(Lang("IDS_NO_BOOKMARK_IS_SELECTED"))); })
      .Select(IDC_SB_TREE, "Remote")
      .Click(IDOK)
      .Call([&](HWND h) {
        EXPECT_TRUE(Shown(Lang("IDS_BOOKMARK_POINTS_OUTSIDE")));
        // Without this the alert from the OK click would still be there and would satisfy the
        // check after the double click.
        ClearShown();
        DoubleClick(h, IDC_SB_TREE);
      })
      .Call([&](HWND h) {
        EXPECT_TRUE(Shown(Lang("IDS_BOOKMARK_POINTS_OUTSIDE"))) << "a double click is OK";
        EXPECT_TRUE(IsWindowVisible(h));
      })
      .Select(IDC_SB_TREE, "Named")
      .Call([&](HWND h) { DoubleClick(h, IDC_SB_TREE); });
  // The script has no final OK click; the double click on "Named" ends the dialog with IDOK.
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(std::string(GetBookmarkTitleA(dialog.m_bookmark, true)), "Named");
  int page = -1;
  EXPECT_TRUE(doc.GetBookmarkTargetPage(dialog.m_bookmark, page));
  EXPECT_EQ(page, 2);
}

// Two blanks stand for one level in the expected list, so "Détail α" with four lies below
// "Überblick", which lies below "Intro".
TEST_F(BookmarkPickerTest, TheOutlineKeepsItsLevelsAndTitles) {
  PDDoc pd = OpenPdf(MakeBookmarkFixture(dir, "deep"));
  ASSERT_NE(pd, nullptr);
  HostDoc closing(pd);  // after the test's views of it are gone
  CAcrobatDoc doc(pd, true);
  CDlgSelectBookmark dialog;
  dialog.m_document = &doc;
  AnswerDialog(IDD_SELECT_BOOKMARK)
      .Call([&](HWND h) {
        EXPECT_EQ(TreeItems(dialog.m_tree),
                  (std::vector<std::string>{"Intro:0", "  Überblick:0", "    Détail α:0", "  Zweiter:0", "Part Two:0",
                                            "  日本語:0", "End:0"}));
        // Both parents are expanded, the outer one first, so that the third level is visible in
        // the picture.
        dialog.m_tree.Expand(FindItem(dialog.m_tree, "Intro"), TVE_EXPAND);
        dialog.m_tree.Expand(FindItem(dialog.m_tree, "Überblick"), TVE_EXPAND);
        WritePng(h, dir, "select-bookmark-levels.png");
      })
      .Select(IDC_SB_TREE, "Détail α")
      .Click(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(std::string(GetBookmarkTitleA(dialog.m_bookmark, true)), "Détail α");
}

// A title is shown on one line: control characters as blanks, blanks at
// the ends gone; other spaces and characters beyond the BMP stay.
TEST_F(BookmarkPickerTest, TitlesAreShownOnOneLine) {
  PDDoc pd = OpenPdf(MakeBookmarkFixture(dir, "spaced"));
  ASSERT_NE(pd, nullptr);
  HostDoc closing(pd);  // after the test's views of it are gone
  CAcrobatDoc doc(pd, true);
  // Inner blanks are not merged: the CR LF in the last title gives two of them. The DEL counts as
  // a control character, becomes a blank at the end and is dropped there.
  const std::vector<std::string> shown = {
      "Tab and Unit:0",              // " \tTab\x01and\x0bUnit \n"
      "\U0001F680 Launch:0",         // DEL at the end
      "\u3000\u5168\u89d2\u3000:0",  // ideographic spaces kept
      "\u00a0Caf\u00e9\u00a0:0",     // no-break spaces kept
      "\u65e5\u672c  \u8a9e:0",      // CR LF inside
  };
  CDlgSelectBookmark dialog;
  dialog.m_document = &doc;
  AnswerDialog(IDD_SELECT_BOOKMARK).Call([&](HWND) { EXPECT_EQ(TreeItems(dialog.m_tree), shown); }).Click(IDCANCEL);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// No answer is queued, since the dialog must end by itself. A null document and one without an
// outline take the same way out, each with a single alert.
TEST_F(BookmarkPickerTest, NoBookmarksEndsTheDialogBeforeItIsShown) {
  std::string plain = dir / "plain.pdf";
  testsupport::MakePdf(plain, 2);
  PDDoc pd = OpenPdf(plain);
  ASSERT_NE(pd, nullptr);
  HostDoc closing(pd);  // after the test's views of it are gone
  CAcrobatDoc withoutOutline(pd, true);
  for (CAcrobatDoc* doc : {static_cast<CAcrobatDoc*>(nullptr), &withoutOutline}) {
    ClearShown();
    CDlgSelectBookmark dialog;
    dialog.m_document = doc;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(Alerts(), std::vector<std::string>{Lang("IDS_NO_BOOKMARKS_EXIST")});
  }
}

// The last case chooses several documents and cancels, and the member stays true: the choice is
// written back on OK alone.
TEST_F(BookmarkPickerTest, InputTypeStartsOnTheOpenDocument) {
  struct Case {
    bool start;
    int click;  // 0: none
    int button;
    bool expected;
  } cases[] = {{true, 0, IDOK, true},
               {true, IDC_SIT_MULTIPLE, IDOK, false},
               {false, 0, IDOK, false},
               {false, IDC_SIT_CURRENT, IDOK, true},
               {true, IDC_SIT_MULTIPLE, IDCANCEL, true}};
  for (const Case& c : cases) {
    CDlgSelectInputType dialog;
    // Only the false cases set the member, so the others also check that it starts as true.
    if (!c.start) dialog.m_useCurrentDocument = false;
    // The answer is kept by reference so that the optional click can still be added to the same
    // script before DoModal runs it.
    auto& answer = AnswerDialog(IDD_SELECT_INPUT_TYPE).Call([&](HWND h) {
      EXPECT_EQ(Checked(h, IDC_SIT_CURRENT), c.start);
      EXPECT_EQ(Checked(h, IDC_SIT_MULTIPLE), !c.start);
      if (c.start && !c.click) WritePng(h, dir, "select-input-type.png");
    });
    if (c.click) answer.Click(c.click);
    answer.Click(c.button);
    EXPECT_EQ(dialog.DoModal(), c.button);
    EXPECT_EQ(dialog.m_useCurrentDocument, c.expected) << c.start << " " << c.click;
  }
}

}  // namespace
