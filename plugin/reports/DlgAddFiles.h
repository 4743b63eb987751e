// The input-file picker: single PDF files and whole folders, whose PDF
// files are collected when the dialog is confirmed.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "mfc/Collections.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"

class CDlgAddFiles : public CDialog {
 public:
  enum { IDD = IDD_ADD_FILES };
  explicit CDlgAddFiles(CWnd* parent = nullptr);
  ~CDlgAddFiles() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnAddFiles();
  void OnAddFolder();
  void OnRemove();
  void OnRemoveAll();
  void OnListClick(NMHDR* header, LRESULT* result);
  void RefreshList();

  CImageList m_images;
  // Each a file path or a folder entry "FOLDER: <path> (N files)"; after
  // OK, file paths only.
  CStringArrayW m_entries;
  // The folder of each folder entry (empty for a file), kept apart from
  // the entry's text, whose "<" and ">" a folder name may hold too.
  CStringArrayW m_entryFolders;
  CButton m_addFiles;
  CButton m_addFolder;
  CButton m_remove;
  CButton m_removeAll;
  CListCtrl m_list;
  CButton m_ok;
  CStringW m_countText;
  CStringW m_hintText;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void UpdateButtons();
  // True when an entry with exactly this text (paths compare as the file
  // system does: case-sensitive) is already listed.
  bool HasEntry(const CStringW& text) const;
  DECLARE_MESSAGE_MAP()
};
