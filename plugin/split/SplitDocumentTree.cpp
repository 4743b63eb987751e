// The commands of the manual output-document tree of the split settings
// dialog: buttons, context menus, keys and double clicks that add, edit and
// remove output documents and their page ranges.
#include "DialogIds.h"
#include "common/LanguageTable.h"
#include "document/AcrobatDoc.h"
#include "document/Bookmarks.h"
#include "mfc/Menu.h"
#include "selection/PageRangeGrammar.h"
#include "split/DlgDocumentProperties.h"
#include "split/DlgPageRange.h"
#include "split/DlgSelectBookmark.h"
#include "split/DlgSplitSettings.h"
#include "win/CommCtrl.h"
#include "win/WinUser.h"

// The tree has two levels: top items are output documents and their children are page ranges. A
// selected range therefore resolves to its parent, so commands that add to a document work from
// either kind of item. Null means nothing is selected.
HTREEITEM CDlgSplitSettings::SelectedDocumentItem() const {
  HTREEITEM selected = m_tree.GetSelectedItem();
  if (!selected) return nullptr;
  HTREEITEM parent = m_tree.GetParentItem(selected);
  return parent ? parent : selected;
}

bool CDlgSplitSettings::ConfirmTreeChange(const char* key) {
  return ::MessageBoxW(m_hWnd, GetLangString(key, u""), GetLangString("IDS_WARNING", u""),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Separate documents make one top item per entered range, so three ranges give three documents of
// one range each. Otherwise the whole group becomes a single document.
void CDlgSplitSettings::OnAddOutputDocument() {
  CDialogEnterPageRanges ranges(this);
  ranges.PageCount = DocumentPageCount;
  ranges.EnableSeparateDocuments = true;
  if (ranges.DoModal() != IDOK) return;
  CGroupOfPageRanges& group = ranges.OutputDocument;
  group.SetEmailDialog(true);
  if (ranges.SeparateDocuments) {
    for (int i = 0; i < group.Ranges.GetSize(); ++i) {
      COutputDocumentInfo info;
      // The item is built from a new info that takes nothing from the group, so the flag set on
      // the group above has to be set here again.
      info.EmailDialog = true;
      HTREEITEM item = AddOutputDocumentItem(true, info);
      AddPageRangeItem(item, group.Ranges[i]);
    }
  } else {
    AddGroupAsDocument(group);
  }
  UpdateControls();
}

void CDlgSplitSettings::OnAddPageRanges() {
  HTREEITEM target = m_tree.GetSelectedItem();
  CDialogEnterPageRanges ranges(this);
  ranges.PageCount = DocumentPageCount;
  // Separate documents are switched off because every range entered goes under the one item that
  // was selected before the dialog opened.
  ranges.EnableSeparateDocuments = false;
  if (ranges.DoModal() != IDOK || !target) return;
  for (int i = 0; i < ranges.OutputDocument.Ranges.GetSize(); ++i)
    AddPageRangeItem(target, ranges.OutputDocument.Ranges[i]);
  UpdateControls();
}

// Works from a selected range too, in which case the document that owns it is removed with all its
// ranges.
void CDlgSplitSettings::RemoveSelectedDocument() {
  HTREEITEM document = SelectedDocumentItem();
  if (document && ConfirmTreeChange("IDS_ARE_YOU_SURE_TO_REMOVE_DOCUMENT")) {
    m_documentItems.RemoveKey(document);
    // The maps are keyed by tree item handles, so the children's entries must go while the tree
    // can still be walked. Deleting the document item also deletes its children, and their entries
    // would then be left under dead handles.
    for (HTREEITEM child = m_tree.GetChildItem(document); child; child = m_tree.GetNextSiblingItem(child))
      m_rangeItems.RemoveKey(child);
    m_tree.DeleteItem(document);
  }
  UpdateControls();
}

void CDlgSplitSettings::RemoveSelectedPageRange() {
  HTREEITEM selected = m_tree.GetSelectedItem();
  // A top item is a document, not a range, and is left alone here.
  if (!selected || !m_tree.GetParentItem(selected)) return;
  if (ConfirmTreeChange("IDS_ARE_YOU_SURE_TO_REMOVE_PAGE_RANGE")) {
    m_rangeItems.RemoveKey(selected);
    m_tree.DeleteItem(selected);
  }
  UpdateControls();
}

void CDlgSplitSettings::OnRemoveSelectedItem() {
  HTREEITEM selected = m_tree.GetSelectedItem();
  if (!selected) return;
  if (m_tree.GetParentItem(selected)) RemoveSelectedPageRange();
  else RemoveSelectedDocument();
}

void CDlgSplitSettings::OnRemoveAllDocuments() {
  if (ConfirmTreeChange("IDS_ARE_SURE_TO_REMOVE_ALL_DOCUMENTS")) {
    ClearOutputDocumentMaps();
    DeleteAllTreeItems();
  }
  UpdateControls();
}

void CDlgSplitSettings::OnEditSelectedItem() {
  HTREEITEM selected = m_tree.GetSelectedItem();
  if (!selected) return;
  if (m_tree.GetParentItem(selected)) EditPageRangeItem(selected);
  else ShowDocumentProperties(selected);
}

void CDlgSplitSettings::ShowDocumentProperties(HTREEITEM item) {
  COutputDocumentInfo info;
  // An item without an entry in the document map, such as a page range, ends here with nothing
  // shown or changed.
  if (!m_documentItems.Lookup(item, info)) return;
  // The name the item takes if the custom name is switched off: a fresh
  // automatic one for a custom-named document (the counter moves only when
  // it is used), else the name it has.
  CStringW fallback = info.Name;
  bool fresh = false;
  if (info.CustomName) {
    fallback = AutomaticDocumentName(DocumentCounter);
    fresh = true;
  }
  // The sheet edits a copy, so a cancelled sheet leaves the stored document and its label as they
  // were.
  COutputDocumentInfo copy = info;
  if (ShowDocumentPropertiesSheet(this, copy)) {
    info = copy;
    if (!info.CustomName) {
      info.Name = fallback;
      // With the counter at 4, switching the custom name off gives the name made from 4 and moves
      // the counter to 5. Cancelling or keeping a custom name leaves it at 4, so no number is used
      // up.
      if (fresh) ++DocumentCounter;
    }
    m_documentItems.SetAt(item, info);
    m_tree.SetItemText(item, info.Name.GetString());
  }
  m_tree.Expand(item, TVE_EXPAND);
}

// "From Bookmark \"<title>\", " with the title cut to 35 characters.
CStringW BookmarkRangeSubtitle(const CStringW& title) {
  CStringW text = u"From Bookmark \"" + title;
  // The limit of 35 counts the 15 characters of the opening words and quote, which leaves 20 for
  // the title. A 30-character title makes 45, so its first 20 characters are kept and "..."
  // follows before the closing quote; a 20-character title fits exactly and stays whole.
  if (text.GetLength() > 35) text = text.Left(35) + u"...";
  text += u"\", ";
  return text;
}

void CDlgSplitSettings::OnRangeFromBookmark() {
  HTREEITEM target = SelectedDocumentItem();
  if (!Document || !target) return;
  CDlgSelectBookmark picker(this);
  picker.m_document = Document;
  if (picker.DoModal() != IDOK) return;
  // The previous cursor is kept because both ways out of the computation put it back, the failing
  // one before its alert appears.
  HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  PDBookmark bookmark = picker.m_bookmark;
  CBookmarkPageRanges ranges;
  if (!Document->GetBookmarkRangesByLevel(ranges, 1, GetBookmarkLevel(bookmark))) {
    ::SetCursor(previous);
    ShowLangAlert("IDS_CANT_COMPUTE_PAGE_RANGE_FROM_BOOKMARK");
    return;
  }
  CGroupOfPageRanges found;
  bool collected = CollectBookmarkRanges(*Document, bookmark, ranges, found);
  ::SetCursor(previous);
  // A bookmark that yields no range ends the command silently; only a failure to compute the
  // ranges by level raises the alert.
  if (!collected || found.Ranges.GetSize() == 0) return;
  // Only the subtree's first range is taken.
  CRangeOfPages range = found.Ranges[0];
  range.SubTitle = BookmarkRangeSubtitle(GetBookmarkTitle(bookmark, true));
  AddPageRangeItem(target, range);
}

void CDlgSplitSettings::OnTreeDoubleClick(NMHDR*, LRESULT* result) {
  OnEditSelectedItem();
  // Handled: the tree neither expands nor collapses the item.
  if (result) *result = 1;
}

void CDlgSplitSettings::OnTreeKeyDown(NMHDR* header, LRESULT* result) {
  // Zero lets the tree go on with its own handling of the key, which navigation keys depend on.
  if (result) *result = 0;
  auto* key = reinterpret_cast<NMTVKEYDOWN*>(header);
  if (key->wVKey != VK_DELETE) return;
  OnRemoveSelectedItem();
}

void CDlgSplitSettings::OnTreeRightClick(NMHDR*, LRESULT* result) {
  if (result) *result = 0;
  // The menu is for the selected item, whichever item the mouse is over.
  HTREEITEM selected = m_tree.GetSelectedItem();
  if (!selected) return;
  CMenu menu;
  // A page range gets menu 130 and a document gets menu 129.
  if (!menu.LoadMenu(m_tree.GetParentItem(selected) ? 130 : 129)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  RECT text{};
  m_tree.GetItemRect(selected, &text, TRUE);
  RECT window{};
  m_tree.GetClientRect(&window);
  // The menu opens at the right end of the item's text, but no further right than the tree's
  // visible width. In a tree 300 wide, text ending at 180 gives 180, and text ending at 420 gives
  // 300.
  POINT at{text.right < window.right ? text.right : window.right, text.top};
  m_tree.ClientToScreen(&at);
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
}

void CDlgSplitSettings::OnAddPageRange() {
  HTREEITEM target = SelectedDocumentItem();
  if (!target) return;
  CDlgPageRange dialog(this);
  dialog.m_document = Document;
  // All pages of the range: both the even and the odd pages.
  dialog.m_evenPages = 1;
  dialog.m_oddPages = 1;
  dialog.m_documentPageCount = DocumentPageCount;
  if (dialog.DoModal() != IDOK) return;
  CRangeOfPages range;
  // A dialog closed with OK can still fail to give a range, and then nothing is added.
  if (dialog.GetRange(range)) AddPageRangeItem(target, range);
}

void CDlgSplitSettings::OnPagesByTextSearch() {
  HTREEITEM target = SelectedDocumentItem();
  if (!target) return;
  CDlgPagesFromContent dialog(this);
  if (dialog.DoModal() != IDOK) return;
  CRangeOfPages range;
  dialog.GetQuery(range.Query);
  range.PadToEvenNumberOfPages = dialog.m_padToEven != 0;
  // The range carries a query in place of entered page numbers, and it joins the tree only if that
  // query is valid.
  if (range.Query.IsValid()) AddPageRangeItem(target, range);
}

// Follows the same steps as the text search, with a query on page elements and no padding choice
// to carry over.
void CDlgSplitSettings::OnPagesByContent() {
  HTREEITEM target = SelectedDocumentItem();
  if (!target) return;
  CDlgExtractByElements dialog(this);
  if (dialog.DoModal() != IDOK) return;
  CRangeOfPages range;
  dialog.GetQuery(range.Query);
  if (range.Query.IsValid()) AddPageRangeItem(target, range);
}

// The stored range decides which dialog opens: one without a query gets the page range dialog, and
// one with a query gets the dialog for its target. Every cancel returns before the map and the
// label are touched.
void CDlgSplitSettings::EditPageRangeItem(HTREEITEM item) {
  CRangeOfPages range;
  if (!m_rangeItems.Lookup(item, range)) return;
  if (!range.Query.Enable) {
    CDlgPageRange dialog;
    dialog.m_document = Document;
    dialog.SetRange(DocumentPageCount, range);
    if (dialog.DoModal() != IDOK) return;
    CRangeOfPages edited;
    if (!dialog.GetRange(edited)) return;
    // The page range dialog's result replaces the whole range. The query branches instead change
    // the range that was looked up, so its other fields survive the edit.
    range = edited;
  } else if (range.Query.Target == kQueryTargetPageElements) {
    CDlgExtractByElements dialog;
    dialog.SetQuery(range.Query);
    if (dialog.DoModal() != IDOK) return;
    dialog.GetQuery(range.Query);
  } else {
    CDlgPagesFromContent dialog;
    dialog.SetQuery(range.Query);
    dialog.m_padToEven = range.PadToEvenNumberOfPages;
    if (dialog.DoModal() != IDOK) return;
    dialog.GetQuery(range.Query);
    range.PadToEvenNumberOfPages = dialog.m_padToEven != 0;
  }
  // The picture stays as it was: it tells where the range stood when added.
  m_rangeItems.SetAt(item, range);
  // The label is made from the range just stored, which keeps the tree's text and the map in step.
  m_tree.SetItemText(item, range.GetDescriptionCopy().GetString());
}
