// The commands of the manual output-document tree of the split settings
// dialog: buttons, context menus, keys and double clicks that add, edit and
// remove output documents and their page ranges.
#include "common/LanguageTable.h"
#include "mfc/Menu.h"
#include "selection/PageRangeGrammar.h"
#include "split/DlgSplitSettings.h"
#include "win/CommCtrl.h"

namespace {

constexpr int kTree = 1020;

}  // namespace

HTREEITEM CDlgSplitSettings::SelectedDocumentItem() const {
  HTREEITEM selected = m_tree.GetSelectedItem();
  if (!selected) return nullptr;
  HTREEITEM parent = m_tree.GetParentItem(selected);
  return parent ? parent : selected;
}

bool CDlgSplitSettings::ConfirmTreeChange(const char* key) {
  return MessageBox(GetLangString(key, ""), GetLangString("IDS_WARNING", ""), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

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
  ranges.EnableSeparateDocuments = false;
  if (ranges.DoModal() != IDOK || !target) return;
  for (int i = 0; i < ranges.OutputDocument.Ranges.GetSize(); ++i) AddPageRangeItem(target, ranges.OutputDocument.Ranges[i]);
  UpdateControls();
}

void CDlgSplitSettings::RemoveSelectedDocument() {
  HTREEITEM document = SelectedDocumentItem();
  if (document && ConfirmTreeChange("IDS_ARE_YOU_SURE_TO_REMOVE_DOCUMENT")) {
    m_documentItems.RemoveKey(document);
    for (HTREEITEM child = m_tree.GetChildItem(document); child; child = m_tree.GetNextSiblingItem(child))
      m_rangeItems.RemoveKey(child);
    m_tree.DeleteItem(document);
  }
  UpdateControls();
}

void CDlgSplitSettings::RemoveSelectedPageRange() {
  HTREEITEM selected = m_tree.GetSelectedItem();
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

void CDlgSplitSettings::OnTreeDoubleClick(NMHDR*, LRESULT* result) {
  OnEditSelectedItem();
  // Handled: the tree neither expands nor collapses the item.
  if (result) *result = 1;
}

void CDlgSplitSettings::OnTreeKeyDown(NMHDR* header, LRESULT* result) {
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
  if (!menu.LoadMenu(m_tree.GetParentItem(selected) ? 130 : 129)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  RECT text{};
  m_tree.GetItemRect(selected, &text, TRUE);
  RECT window{};
  m_tree.GetClientRect(&window);
  POINT at{text.right < window.right ? text.right : window.right, text.top};
  m_tree.ClientToScreen(&at);
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
}

// PENDING-MERGE: the range, content, bookmark and properties dialogs.
void CDlgSplitSettings::OnAddPageRange() {}
void CDlgSplitSettings::OnPagesByTextSearch() {}
void CDlgSplitSettings::OnPagesByContent() {}
void CDlgSplitSettings::OnRangeFromBookmark() {}
void CDlgSplitSettings::EditPageRangeItem(HTREEITEM) {}
void CDlgSplitSettings::ShowDocumentProperties(HTREEITEM) {}
