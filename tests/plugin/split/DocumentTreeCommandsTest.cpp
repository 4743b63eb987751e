// The manual output-document tree of the split settings dialog driven as a
// person would: adding documents and ranges, the confirmations, the Delete
// key, the context menus (which act on the selected item) and double clicks.
#include <gtest/gtest.h>

#include "DialogIds.h"
#include "SplitDialogTestSupport.h"
#include "SplitTestSupport.h"
#include "TestSupport.h"
#include "TextMatch.h"
#include "document/AcrobatDoc.h"
#include "split/DlgSplitSettings.h"
#include "split/SplitCommand.h"
#include "win/Profile.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerMenu;
using win::responder::AnswerMessageBox;

namespace {

using DocumentTreeTest = SplitDialogTest;

// A range's description shortened: "All Pages from 1 to 2 (2 pages)" is
// "1-2".
std::string Short(const CStringA& description) {
  std::string text(description);
  // The matches come left to right, so each is found again from where the
  // last replacement ended.
  size_t at = 0;
  // RegexFindAll runs once, on the text before any replacement. m[0] is the whole match and m[1]
  // and m[2] are the two page numbers, and "pages?" takes the singular too, so "All Pages from 4
  // to 4 (1 page)" becomes "4-4". Text around a match stays, and a description without a match
  // comes back unchanged.
  for (const auto& m : testsupport::RegexFindAll(text, "All Pages from (\\d+) to (\\d+) \\(\\d+ pages?\\)")) {
    at = text.find(m[0], at);
    text.replace(at, m[0].size(), m[1] + "-" + m[2]);
    // Steps past the text just written, first page, hyphen and last page, which is 3 characters
    // for "1-2". The length of the old match would overshoot, because the text has become shorter.
    at += m[1].size() + 1 + m[2].size();
  }
  return text;
}

// The tree as text: "name[range,range] name[...]".
std::string TreeText(CDlgSplitSettings& d) {
  // Walks two levels only, the root items as documents and their children as ranges. An empty tree
  // gives "" and a document without ranges gives "name[]", so the expected strings in the tests
  // can tell the two apart.
  std::string text;
  for (HTREEITEM doc = d.m_tree.GetRootItem(); doc; doc = d.m_tree.GetNextSiblingItem(doc)) {
    text += (text.empty() ? "" : " ") + std::string(d.m_tree.GetItemText(doc)) + "[";
    bool first = true;
    // first is cleared in the loop's step, so it holds only for the first range of each document
    // and the comma goes in front of the later ones.
    for (HTREEITEM r = d.m_tree.GetChildItem(doc); r; r = d.m_tree.GetNextSiblingItem(r), first = false)
      text += (first ? "" : ",") + Short(d.m_tree.GetItemText(r));
    text += "]";
  }
  return text;
}

// Counts root items from 0 and gives null when there are not that many. An index names a position
// and not a document: once the first document is removed, the one that was at 1 is found at 0,
// which is why the tests ask again before each use.
HTREEITEM Nth(CDlgSplitSettings& d, int n) {
  HTREEITEM item = d.m_tree.GetRootItem();
  while (item && n-- > 0) item = d.m_tree.GetNextSiblingItem(item);
  return item;
}

// Presses the right button just inside the item's text and halfway down its height. The selection
// is left to the caller, as the tests choose an item first and often click on another. The menu
// and whatever it opens run inside this call, so their answers must be queued before it. A failed
// ASSERT leaves only this helper, not the test that called it.
void RightClick(CDlgSplitSettings& d, HTREEITEM item) {
  RECT r{};
  ASSERT_TRUE(d.m_tree.GetItemRect(item, &r, TRUE));
  ASSERT_TRUE(win::UserMouse(d.m_tree.GetSafeHwnd(), WM_RBUTTONDOWN, r.left + 2, (r.top + r.bottom) / 2));
}

TEST_F(DocumentTreeTest, AddOutputDocumentWholeOrOneDocumentPerRange) {
  win::WriteProfileInt("SplitSettings", "SplitMode", 2);
  struct Case {
    bool separate;
    std::string tree;
  } cases[] = {
      {true, "Document 1[1-2] Document 2[4-4] Document 3[6-7]"},
      {false, "Document 1[1-2,4-4,6-7]"},
  };
  // Each case gets its own dialog but shares the profile and the feature state with the one before
  // it. The answers are queued before DoModal, because that call does not return until the script
  // has closed the dialog.
  for (const Case& c : cases) {
    CDlgSplitSettings dialog;
    dialog.DocumentPageCount = 10;
    AnswerDialog(IDD_SPLIT_SETTINGS)
        .Click(IDC_SS_ADD_DOCUMENT)
        .Call([&](HWND h) {
          // This step runs after the click on Add has come back, and so after the nested page
          // range dialog was answered and closed. The tree is already filled at this point.
          EXPECT_EQ(TreeText(dialog), c.tree);
          EXPECT_TRUE(Enabled(h, IDOK));
          if (c.separate) WritePng(h, dir, "split-tree-separate-documents.png");
        })
        .Click(IDOK);
    // The reference keeps the script open, so that the check box can be put in before the closing
    // click on OK. "1-2, 4, 6-7" gives three ranges either way, and the single page 4 appears as
    // 4-4.
    auto& ranges = AnswerDialog(IDD_ENTER_PAGE_RANGES)
                       .Call([](HWND h) { EXPECT_TRUE(Enabled(h, IDC_SEPARATE_DOCUMENTS)); })
                       .SetText(IDC_PAGE_RANGES, "1-2, 4, 6-7");
    if (c.separate) ranges.Check(IDC_SEPARATE_DOCUMENTS);
    ranges.Click(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // OK has moved the tree into this shared state. The first case leaves three documents here and
    // the second expects exactly one, so OK has to replace the list and not append to it.
    const CGroupOfPageRangesArray& manual = GetSplitFeatureState().ManualOutputDocuments;
    ASSERT_EQ(manual.GetSize(), c.separate ? 3 : 1);
    for (int i = 0; i < manual.GetSize(); ++i) {
      EXPECT_TRUE(manual[i].IsEmailDialogEnabled()) << i;
      EXPECT_TRUE(manual[i].FilenameW.IsEmpty()) << "automatic names are not output names";
      // The three ranges are all there in both cases, as three documents with one range or as one
      // document with three.
      EXPECT_EQ(manual[i].Ranges.GetSize(), c.separate ? 1 : 3);
    }
  }
}

TEST_F(DocumentTreeTest, RemovalsAskFirstAndActOnTheSelectedItem) {
  win::WriteProfileInt("SplitSettings", "SplitMode", 2);
  GetSplitFeatureState().ManualOutputDocumentsSource.Empty();
  CDlgSplitSettings dialog;
  dialog.DocumentPageCount = 10;
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Click(IDC_SS_ADD_DOCUMENT)
      .Call([&](HWND h) {
        // A failed ASSERT returns from this lambda only. The Click(IDCANCEL) that follows it in
        // the script is what closes the dialog.
        ASSERT_EQ(TreeText(dialog), "Document 1[1-2] Document 2[3-4]");
        // Add Page Ranges from a document's menu: under the selected item,
        // with the separate-documents box disabled.
        dialog.m_tree.SelectItem(Nth(dialog, 1));
        // Both answers are queued before the right click, the menu's first and then that of the
        // dialog its command opens, since all of it happens inside RightClick.
        AnswerMenu("Add Page Ranges...");
        AnswerDialog(IDD_ENTER_PAGE_RANGES)
            .Call([](HWND r) { EXPECT_FALSE(Enabled(r, IDC_SEPARATE_DOCUMENTS)); })
            .SetText(IDC_PAGE_RANGES, "8-9")
            .Click(IDOK);
        RightClick(dialog, Nth(dialog, 1));
        EXPECT_EQ(TreeText(dialog), "Document 1[1-2] Document 2[3-4,8-9]");
        // The context menu of a document, opened over another item, acts
        // on the selected one: the first document.
        dialog.m_tree.SelectItem(Nth(dialog, 0));
        AnswerMenu("Remove Selected Document");
        AnswerMessageBox(IDNO, Lang("IDS_ARE_YOU_SURE_TO_REMOVE_DOCUMENT"));
        RightClick(dialog, Nth(dialog, 1));
        EXPECT_EQ(TreeText(dialog), "Document 1[1-2] Document 2[3-4,8-9]") << "No keeps it";
        // Answering No left the selection on the first document, so the second round does not
        // select again.
        AnswerMenu("Remove Selected Document");
        AnswerMessageBox(IDYES, Lang("IDS_ARE_YOU_SURE_TO_REMOVE_DOCUMENT"));
        RightClick(dialog, Nth(dialog, 1));
        // The remaining document keeps the name "Document 2" although it is now the first root
        // item. Names are not renumbered after a removal, and from here on Nth(dialog, 0) finds
        // it.
        EXPECT_EQ(TreeText(dialog), "Document 2[3-4,8-9]");
        // The maps beside the tree must shrink with it. Before the removal there were two
        // documents and three ranges (1-2, 3-4 and 8-9); removing the first document has to take
        // its range entry along, which leaves one and two.
        EXPECT_EQ(dialog.m_documentItems.GetCount(), 1);
        EXPECT_EQ(dialog.m_rangeItems.GetCount(), 2);
        // A range's menu is the range menu, whose delete asks too.
        dialog.m_tree.SelectItem(dialog.m_tree.GetChildItem(Nth(dialog, 0)));
        AnswerMenu("Delete Selected Page Range");
        AnswerMessageBox(IDYES, Lang("IDS_ARE_YOU_SURE_TO_REMOVE_PAGE_RANGE"));
        RightClick(dialog, Nth(dialog, 0));
        EXPECT_EQ(TreeText(dialog), "Document 2[8-9]");
        // A document's menu has no range commands.
        dialog.m_tree.SelectItem(Nth(dialog, 0));
        // No message box answer is queued for this command, and the unchanged tree below shows
        // that nothing was deleted through a document's menu.
        AnswerMenu("Delete Selected Page Range");
        RightClick(dialog, Nth(dialog, 0));
        EXPECT_EQ(TreeText(dialog), "Document 2[8-9]");
        // The Delete key removes the selected range after the question.
        dialog.m_tree.SelectItem(dialog.m_tree.GetChildItem(Nth(dialog, 0)));
        AnswerMessageBox(IDYES, Lang("IDS_ARE_YOU_SURE_TO_REMOVE_PAGE_RANGE"));
        win::UserKey(dialog.m_tree.GetSafeHwnd(), VK_DELETE);
        // Losing its last range does not remove a document; it stays in the tree with an empty
        // list.
        EXPECT_EQ(TreeText(dialog), "Document 2[]");
        EXPECT_EQ(dialog.m_rangeItems.GetCount(), 0);
        // The new document becomes "Document 3", because numbers already given out are not used
        // again. "Document 1" is gone by now and its number still does not return.
        AnswerDialog(IDD_ENTER_PAGE_RANGES).SetText(IDC_PAGE_RANGES, "8-9").Click(IDOK);
        win::UserClick(GetDlgItem(h, IDC_SS_ADD_DOCUMENT));
        // Remove all: No keeps, Yes empties and OK is disabled.
        AnswerMessageBox(IDNO, Lang("IDS_ARE_SURE_TO_REMOVE_ALL_DOCUMENTS"));
        win::UserClick(GetDlgItem(h, IDC_SS_TB_DELETE_ALL));
        EXPECT_EQ(TreeText(dialog), "Document 2[] Document 3[8-9]");
        AnswerMessageBox(IDYES, Lang("IDS_ARE_SURE_TO_REMOVE_ALL_DOCUMENTS"));
        win::UserClick(GetDlgItem(h, IDC_SS_TB_DELETE_ALL));
        EXPECT_EQ(TreeText(dialog), "");
        EXPECT_EQ(dialog.m_documentItems.GetCount(), 0);
        EXPECT_FALSE(Enabled(h, IDOK));
        EXPECT_FALSE(Enabled(h, IDC_SS_TB_DELETE)) << "nothing selected";
      })
      .Click(IDCANCEL);
  // Answers the first Add click of the script above. It has to be queued before DoModal, while the
  // later range dialogs get their answers from inside the lambda, each just before it is opened.
  AnswerDialog(IDD_ENTER_PAGE_RANGES).SetText(IDC_PAGE_RANGES, "1-2, 3-4").Check(IDC_SEPARATE_DOCUMENTS).Click(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// The limit of 35 covers the opening words as well as the title. From Bookmark, its blanks and the
// opening quote take 15 characters, which leaves 20 for the title: one of exactly 20 stays whole,
// and one of 25 is cut to its first 20 and gets "...". The closing quote, comma and blank come
// after the cut and are not counted.
TEST(BookmarkRangeSubtitle, CutsTheTextAt35Characters) {
  struct Case {
    const char* title;
    const char* subtitle;
  } cases[] = {
      {"Twenty characters ok", "From Bookmark \"Twenty characters ok\", "},
      {"Twenty-five characters!!!", "From Bookmark \"Twenty-five characte...\", "},
      {"Überblick über das Jahr 2026 α", "From Bookmark \"Überblick über das J...\", "},  // counted in characters
      {"", "From Bookmark \"\", "},
  };
  // The title goes in wide and the result is compared narrow. In UTF-8 an umlaut takes two bytes,
  // so a cut made by bytes would end the third title too early.
  for (const Case& c : cases)
    EXPECT_EQ(std::string(ToNarrow(BookmarkRangeSubtitle(ToWide(c.title)))), c.subtitle) << c.title;
}

TEST_F(DocumentTreeTest, RangeFromBookmarkAndDocumentProperties) {
  std::string path = dir / "deep.pdf";
  auto made = testsupport::Run({testsupport::Python(), splittest::Fixture("bookmark_fixtures.py"), "deep", path});
  // The script's exit status is checked before the file is opened, so that a failed script shows
  // its own error output instead of a puzzling failure in OpenPdf.
  ASSERT_EQ(made.status, 0) << made.err;
  PDDoc pd = OpenPdf(path);
  ASSERT_NE(pd, nullptr);
  CAcrobatDoc doc(pd, true);
  win::WriteProfileInt("SplitSettings", "SplitMode", 2);
  CDlgSplitSettings dialog;
  dialog.Document = &doc;
  dialog.DocumentPageCount = 10;
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Click(IDC_SS_ADD_DOCUMENT)
      .Call([&](HWND h) {
        ASSERT_EQ(TreeText(dialog), "Document 1[1-1]");
        // The bookmark's subtree gives its first range under the selected
        // document, even with a range selected.
        EXPECT_TRUE(Enabled(h, IDC_SS_RANGE_FROM_BOOKMARK));
        AnswerDialog(IDD_SELECT_BOOKMARK).Select(IDC_SB_TREE, "Part Two").Click(IDOK);
        win::UserClick(GetDlgItem(h, IDC_SS_RANGE_FROM_BOOKMARK));
        // A range that was just added becomes the selected item, which gives the test the handle
        // it needs for m_rangeItems, the map from tree item to range.
        HTREEITEM added = dialog.m_tree.GetSelectedItem();
        CRangeOfPages range;
        ASSERT_TRUE(dialog.m_rangeItems.Lookup(added, range));
        EXPECT_EQ(std::string(ToNarrow(range.SubTitle)), "From Bookmark \"Part Two\", ");
        // The subtitle ends in a comma and a blank because the page text follows it directly.
        // Short shortens only that page text, so the subtitle stays in front of 6-9.
        EXPECT_EQ(TreeText(dialog), "Document 1[1-1,From Bookmark \"Part Two\", 6-9]");
        // Cancel in the picker adds nothing.
        AnswerDialog(IDD_SELECT_BOOKMARK).Click(IDCANCEL);
        win::UserClick(GetDlgItem(h, IDC_SS_RANGE_FROM_BOOKMARK));
        EXPECT_EQ(TreeText(dialog), "Document 1[1-1,From Bookmark \"Part Two\", 6-9]");

        // Properties: a custom name switched off takes the next automatic
        // name and moves the counter; Cancel changes nothing.
        dialog.m_tree.SelectItem(Nth(dialog, 0));
        AnswerMenu("Properties...");
        AnswerDialog("Document Properties").Click(IDC_PF_CUSTOM).SetText(IDC_PF_NAME, "Annual Report").Click(IDOK);
        RightClick(dialog, Nth(dialog, 0));
        EXPECT_EQ(TreeText(dialog), "Annual Report[1-1,From Bookmark \"Part Two\", 6-9]");
        // The counter holds the next number to give out. It went from 1 to 2 when "Document 1" was
        // made, and giving that document a custom name moves it neither way.
        EXPECT_EQ(dialog.DocumentCounter, 2) << "an automatic document keeps its number";
        AnswerDialog("Document Properties").Click(IDC_PF_AUTOMATIC).Click(IDCANCEL);
        win::UserClick(GetDlgItem(h, IDC_SS_TB_EDIT));
        EXPECT_EQ(TreeText(dialog), "Annual Report[1-1,From Bookmark \"Part Two\", 6-9]");
        AnswerDialog("Document Properties").Click(IDC_PF_AUTOMATIC).Click(IDOK);
        // SendMessageA returns only when the message has been handled, so the properties dialog
        // has been opened, answered and closed before the next line reads the tree.
        SendMessageA(dialog.m_tree.GetSafeHwnd(), WM_LBUTTONDBLCLK, 0, 0);
        // Going back to an automatic name takes the counter's value, 2, and moves it on to 3. The
        // document does not get its first number back.
        EXPECT_EQ(TreeText(dialog), "Document 2[1-1,From Bookmark \"Part Two\", 6-9]");
        EXPECT_EQ(dialog.DocumentCounter, 3);
        // A tree view by default opens or closes a parent item on a double click, so the expanded
        // state shows whether that default was held back.
        EXPECT_TRUE(dialog.m_tree.GetItemState(Nth(dialog, 0), TVIS_EXPANDED) & TVIS_EXPANDED)
            << "the double click did not collapse it";
      })
      .Click(IDOK);
  AnswerDialog(IDD_ENTER_PAGE_RANGES).SetText(IDC_PAGE_RANGES, "1").Click(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  const CGroupOfPageRangesArray& manual = GetSplitFeatureState().ManualOutputDocuments;
  ASSERT_EQ(manual.GetSize(), 1);
  EXPECT_TRUE(manual[0].FilenameW.IsEmpty()) << "the custom name was switched off";
  // The ranges are stored in tree order, so index 1 is the one made from the bookmark and index 0
  // is page 1.
  ASSERT_EQ(manual[0].Ranges.GetSize(), 2);
  EXPECT_EQ(std::string(ToNarrow(manual[0].Ranges[1].SubTitle)), "From Bookmark \"Part Two\", ");
  // The test opened this document itself and closes it once the dialog, which works on it through
  // doc, has ended.
  PDDocClose(pd);
}

TEST_F(DocumentTreeTest, RangesByNumbersTextAndElementsAddedAndEdited) {
  win::WriteProfileInt("SplitSettings", "SplitMode", 2);
  std::string path = dir / "ten.pdf";
  testsupport::MakePdf(path, 10);
  PDDoc pd = OpenPdf(path);
  ASSERT_NE(pd, nullptr);
  CAcrobatDoc doc(pd, true);
  // The path is taken back from the document in the form GetFilePathA gives it, so that the source
  // stored below names the same file in the same spelling as the open document does.
  CStringA shown;
  ASSERT_TRUE(doc.GetFilePathA(shown));
  // A document whose range runs past the last page, restored from before.
  CSplitFeatureState& state = GetSplitFeatureState();
  CGroupOfPageRanges group;
  CRangeOfPages beyond;
  // StartPage counts from 0, so 8 is page 9, and five pages from there would end at page 13 of a
  // document that has 10.
  beyond.StartPage = 8;
  beyond.NumPages = 5;
  beyond.Options = kRangeAllPages;
  beyond.Calculate();
  group.Ranges.Add(beyond);
  state.ManualOutputDocuments.Add(group);
  state.ManualOutputDocumentsSource = shown;

  CDlgSplitSettings dialog;
  dialog.Document = &doc;
  dialog.DocumentPageCount = 10;
  auto image = [&](HTREEITEM item) {
    // Starting at -1 keeps a call that fills in nothing from looking like the first picture of the
    // list.
    int i = -1, selected = -1;
    dialog.m_tree.GetItemImage(item, i, selected);
    return i;
  };
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Call([&](HWND h) {
        // Nothing was clicked yet: this document comes from the stored state when the dialog
        // opens. Its handle and that of its range stay usable for the whole script, because
        // neither item is removed.
        HTREEITEM document = Nth(dialog, 0);
        HTREEITEM outside = dialog.m_tree.GetChildItem(document);
        ASSERT_EQ(image(outside), CDlgSplitSettings::ImageRangeOutside);
        // Editing it into the document keeps its picture.
        dialog.m_tree.SelectItem(outside);
        // Only the number of pages changes. The start stays at page 9, so two pages give 9-10,
        // which ends exactly on the last page.
        AnswerDialog(IDD_PAGE_RANGE).SetText(IDC_PR_NUMBER, "2").Click(IDOK);
        win::UserClick(GetDlgItem(h, IDC_SS_EDIT_RANGE));
        EXPECT_EQ(TreeText(dialog), "Document 1[9-10]");
        EXPECT_EQ(image(outside), CDlgSplitSettings::ImageRangeOutside);
        // New ranges go under the selected document (a range is selected).
        AnswerDialog(IDD_PAGE_RANGE)
            .Call([](HWND r) {
              EXPECT_TRUE(Checked(r, IDC_PR_EVEN));
              EXPECT_TRUE(Checked(r, IDC_PR_ODD));
            })
            .SetText(IDC_PR_FIRST, "2")
            .SetText(IDC_PR_NUMBER, "3")
            .Click(IDOK);
        win::UserClick(GetDlgItem(h, IDC_SS_ADD_RANGE));
        AnswerDialog(IDD_PAGES_FROM_CONTENT).SetText(IDC_PC_FIRST_TEXT, "Page 4").Click(IDOK);
        win::UserClick(GetDlgItem(h, IDC_SS_PAGES_BY_SEARCH));
        AnswerDialog(IDD_EXTRACT_BY_ELEMENTS).Check(IDC_EE_1077).Click(IDOK);
        win::UserClick(GetDlgItem(h, IDC_SS_PAGES_BY_CONTENT));
        // Cancel adds nothing.
        AnswerDialog(IDD_PAGE_RANGE).Click(IDCANCEL);
        win::UserClick(GetDlgItem(h, IDC_SS_TB_NEW_RANGE));
        // The four are the restored range, the one entered by numbers, the one by text and the one
        // by elements, in that order. The cancelled dialog added no fifth.
        ASSERT_EQ(dialog.m_rangeItems.GetCount(), 4);
        // Two steps on from the first child pass the restored range and the range by numbers, and
        // so reach the range by text.
        HTREEITEM byText =
            dialog.m_tree.GetNextSiblingItem(dialog.m_tree.GetNextSiblingItem(dialog.m_tree.GetChildItem(document)));
        CRangeOfPages text;
        ASSERT_TRUE(dialog.m_rangeItems.Lookup(byText, text));
        EXPECT_TRUE(text.Query.Enable);
        EXPECT_NE(text.Query.Target, kQueryTargetPageElements);
        HTREEITEM byElements = dialog.m_tree.GetNextSiblingItem(byText);
        CRangeOfPages elements;
        ASSERT_TRUE(dialog.m_rangeItems.Lookup(byElements, elements));
        EXPECT_EQ(elements.Query.Target, kQueryTargetPageElements);
        // Editing a query range opens the dialog of its kind, filled.
        dialog.m_tree.SelectItem(byText);
        AnswerDialog(IDD_PAGES_FROM_CONTENT)
            .Call([](HWND r) { EXPECT_EQ(RichText(r, IDC_PC_FIRST_TEXT), "Page 4"); })
            .Click(IDC_PC_PAD)
            .Click(IDOK);
        AnswerMenu("Edit Selected Page Range...");
        RightClick(dialog, byText);
        // text still holds what the first lookup put there, so the range has to be looked up again
        // to see the edit.
        ASSERT_TRUE(dialog.m_rangeItems.Lookup(byText, text));
        EXPECT_TRUE(text.PadToEvenNumberOfPages);
        dialog.m_tree.SelectItem(byElements);
        AnswerDialog(IDD_EXTRACT_BY_ELEMENTS)
            .Call([](HWND r) { EXPECT_TRUE(Checked(r, IDC_EE_1077)); })
            .Check(IDC_EE_1095)
            .Click(IDOK);
        // This button follows the kind of the selected item: with a query range selected it opens
        // that range's dialog, while the bookmark test uses it on a document and gets the
        // properties.
        win::UserClick(GetDlgItem(h, IDC_SS_TB_EDIT));
        ASSERT_TRUE(dialog.m_rangeItems.Lookup(byElements, elements));
        // The element chosen when the range was made is still checked, and the second one is added
        // to it. An edit that started from an empty dialog would leave one entry.
        ASSERT_EQ(elements.Query.PageAttributeArray.GetSize(), 2);
        EXPECT_EQ(elements.Query.PageAttributeArray[0], 3u);
        EXPECT_EQ(elements.Query.PageAttributeArray[1], 52u) << "Image and Rubber stamp";
        WritePng(h, dir, "split-tree-ranges.png");
      })
      .Click(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // state refers to the shared feature state, so it now shows what OK wrote: still one document,
  // holding the edited range and the three new ones, and not a second copy beside the restored
  // one.
  ASSERT_EQ(state.ManualOutputDocuments.GetSize(), 1);
  EXPECT_EQ(state.ManualOutputDocuments[0].Ranges.GetSize(), 4);
  PDDocClose(pd);
}

TEST_F(DocumentTreeTest, TooltipsByControlWindow) {
  CDlgSplitSettings dialog;
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Call([&](HWND h) {
        // Asks for a tooltip the way the tooltip control does, with a hand-made TTN_NEEDTEXT
        // notification. TTF_IDISHWND says that idFrom is the control's window handle and not its
        // id, so the dialog has to get from the handle to the control. The answer is read from the
        // same structure after the call, and a text pointer still null from the start becomes
        // "(none)".
        auto tip = [&](int id) {
          NMTTDISPINFOA info{};
          info.hdr.hwndFrom = h;
          info.hdr.idFrom = reinterpret_cast<UINT_PTR>(GetDlgItem(h, id));
          info.hdr.code = TTN_NEEDTEXT;
          info.uFlags = TTF_IDISHWND;
          SendMessageA(h, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
          return std::string(info.lpszText ? info.lpszText : "(none)");
        };
        EXPECT_EQ(tip(1030), Lang("IDS_TOOLTIP_DELETE_PAGE_RANGE_OR_DOCUMENT_DESC"));
        EXPECT_EQ(tip(1026), "Move a name component one level up");
        // This tooltip is not a fixed text but shows the current folder, with a slash at its end.
        EXPECT_EQ(tip(1010), dir / "Documents" + "/") << "the output folder";
        EXPECT_EQ(tip(IDOK), "(none)");
      })
      .Click(IDCANCEL);
  dialog.DoModal();
}

}  // namespace
