/*
 * Lets the user build a list of PDF files and folders and turns it into plain file paths on OK.
 * Two parallel arrays hold the state: an entry's text and, at the same index, its folder, or an
 * empty string for a single file. The add and remove handlers change both arrays together and then
 * call RefreshList, which rebuilds the list control so that row numbers equal entry indexes.
 * Folders stay single entries until OnOK searches them and drops duplicate files.
 */
#include "reports/DlgAddFiles.h"

#include <set>
#include <string>

#include "DialogIds.h"
#include "common/FileOps.h"
#include "common/SystemUtils.h"
#include "reports/ReportIcons.h"
#include "win/CommCtrl.h"
#include "win/FsPath.h"
#include "win/WinUser.h"

BEGIN_MESSAGE_MAP(CDlgAddFiles, CDialog)
ON_BN_CLICKED(IDC_ADD_FILES_FILES, &CDlgAddFiles::OnAddFiles)
ON_BN_CLICKED(IDC_ADD_FILES_FOLDER, &CDlgAddFiles::OnAddFolder)
ON_BN_CLICKED(IDC_ADD_FILES_REMOVE, &CDlgAddFiles::OnRemove)
ON_BN_CLICKED(IDC_ADD_FILES_REMOVE_ALL, &CDlgAddFiles::OnRemoveAll)
ON_NOTIFY(NM_CLICK, IDC_ADD_FILES_LIST, &CDlgAddFiles::OnListClick)
END_MESSAGE_MAP()

CDlgAddFiles::CDlgAddFiles(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

CDlgAddFiles::~CDlgAddFiles() = default;

void CDlgAddFiles::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_ADD_FILES_FILES, m_addFiles);
  DDX_Control(dx, IDC_ADD_FILES_FOLDER, m_addFolder);
  DDX_Control(dx, IDC_ADD_FILES_REMOVE, m_remove);
  DDX_Control(dx, IDC_ADD_FILES_REMOVE_ALL, m_removeAll);
  DDX_Control(dx, IDC_ADD_FILES_LIST, m_list);
  DDX_Control(dx, IDOK, m_ok);
}

BOOL CDlgAddFiles::OnInitDialog() {
  CDialog::OnInitDialog();
  // The base call above has run DoDataExchange, which attaches the control members; before it
  // m_addFiles has no window to measure.
  int size = IconSizeForButton(m_addFiles.m_hWnd);
  m_images.Create(size, size, ILC_COLOR32 | ILC_MASK, 1, 0);
  m_images.Add(LoadReportIcon(kInputFileIcon, size));
  m_list.SetImageList(&m_images, LVSIL_SMALL);
  if (!m_hintText.IsEmpty()) SetDlgItemTextW(m_hWnd, IDC_ADD_FILES_HINT, m_hintText.GetString());
  m_list.SetExtendedStyle(LVS_EX_INFOTIP | LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  CRect box;
  m_list.GetClientRect(&box);
  m_list.InsertColumn(0, "File", LVCFMT_LEFT, box.Width() - 1);
  RefreshList();
  return TRUE;
}

// Compares the whole text, so two spellings of one path, such as "a/b\\c" and "a/b/c", both get in
// here; OnOK folds them by FileKey.
bool CDlgAddFiles::HasEntry(const CStringW& text) const {
  for (INT_PTR i = 0; i < m_entries.GetSize(); ++i)
    if (m_entries[i] == text) return true;
  return false;
}

namespace {

// The file a path text names ("a/b\\c" and "a/b/c" are one file); names
// differing in case are different files, as the file system has them.
std::string FileKey(const CStringW& path) { return FsPathFromWin(path); }

}  // namespace

void CDlgAddFiles::RefreshList() {
  // Read before DeleteAllItems, which discards the selection; -1 means no row was selected.
  int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
  m_list.DeleteAllItems();
  for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
    int row = m_list.InsertItem(static_cast<int>(i), "", 0);
    m_list.SetItemText(row, 0, m_entries[i].GetString());
  }
  // Only a row that was selected is selected again; with none selected,
  // none is (a selection of "every row" would let "Remove" clear the list).
  int count = m_list.GetItemCount();
  if (selected >= 0 && count > 0) {
    // Removing the last of five rows leaves index 4 with a count of 4, so the selection moves to
    // row 3.
    if (selected >= count) selected = count - 1;
    m_list.SetItemState(selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(selected, FALSE);
    m_list.SetSelectionMark(selected);
  }
  m_list.UpdateWindow();
  m_countText.Format(u"%d items(s) have been selected for processing.", static_cast<int>(m_entries.GetSize()));
  SetDlgItemTextW(m_hWnd, IDC_ADD_FILES_COUNT, m_countText.GetString());
  UpdateButtons();
}

void CDlgAddFiles::UpdateButtons() {
  m_ok.EnableWindow(m_list.GetItemCount() > 0);
  m_remove.EnableWindow(m_list.GetSelectedCount() > 0);
  m_removeAll.EnableWindow(m_entries.GetSize() > 0);
}

void CDlgAddFiles::OnListClick(NMHDR*, LRESULT* result) {
  UpdateButtons();
  if (result) *result = 0;
}

void CDlgAddFiles::OnAddFiles() {
  CStringArrayW paths;
  if (!HostOpenPdfFilesDialog(u"Select PDF Files", paths, nullptr)) return;
  for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
    if (HasEntry(paths[i])) continue;
    m_entries.Add(paths[i]);
    // The empty folder marks a single file and keeps both arrays in step.
    m_entryFolders.Add(CStringW());
  }
  RefreshList();
}

void CDlgAddFiles::OnAddFolder() {
  CStringW folder;
  if (!HostChooseFolderDialog(u"Select input folder", folder)) return;
  CStringArrayW files;
  FindFilesByPattern(folder, u"*.pdf", files, true);
  CStringW entry;
  entry.Format(u"FOLDER: <%s> (%d files)", folder.GetString(), static_cast<int>(files.GetSize()));
  // The text includes the file count, so a folder listed with 10 files and chosen again when it
  // has 11 becomes a second entry. OnOK still yields each file once.
  if (!HasEntry(entry)) {
    m_entries.Add(entry);
    m_entryFolders.Add(folder);
  }
  RefreshList();
}

void CDlgAddFiles::OnRemove() {
  // Runs from the last row down so that a removal never shifts a row still to be visited. With
  // rows 1 and 3 selected, 3 goes first and 1 keeps its index; the control itself is unchanged
  // until RefreshList.
  for (int i = m_list.GetItemCount() - 1; i >= 0; --i) {
    if (!(m_list.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) || i >= m_entries.GetSize()) continue;
    m_entries.RemoveAt(i);
    if (i < m_entryFolders.GetSize()) m_entryFolders.RemoveAt(i);
  }
  RefreshList();
}

void CDlgAddFiles::OnRemoveAll() {
  if (AfxMessageBox("Do you want to clear input file list?", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  m_entries.RemoveAll();
  m_entryFolders.RemoveAll();
  RefreshList();
}

void CDlgAddFiles::OnOK() {
  CStringArrayW entries;
  CStringArrayW folders;
  // Works from copies because m_entries is emptied and refilled as the result.
  entries.Copy(m_entries);
  folders.Copy(m_entryFolders);
  m_entries.RemoveAll();
  m_entryFolders.RemoveAll();
  std::set<std::string> added;
  auto put = [&](const CStringW& path) {
    // The first spelling of a path wins and the order of the list is kept.
    if (added.insert(FileKey(path)).second) m_entries.Add(path);
  };
  for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
    if (i < folders.GetSize() && !folders[i].IsEmpty()) {
      CStringArrayW files;
      // Searches again instead of relying on the count shown, so the result reflects the folder at
      // this moment. A folder without PDF files adds nothing, and m_entries can be empty after
      // IDOK.
      FindFilesByPattern(folders[i], u"*.pdf", files, true);
      for (INT_PTR j = 0; j < files.GetSize(); ++j) put(files[j]);
    } else {
      put(entries[i]);
    }
  }
  EndDialog(IDOK);
}
