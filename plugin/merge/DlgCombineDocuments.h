// The "Merge Documents" dialog: the list of inputs of a merge job, the
// merge operation and its options, the output file, and merge profiles.
// It works directly on the job it is given (the process-wide job unless
// told otherwise): list edits and a loaded profile stay even when the
// dialog is cancelled.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "common/Run.h"
#include "controls/HyperLink.h"
#include "controls/IconButton.h"
#include "mfc/Collections.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "mfc/GdiObjects.h"

class MergeCommand;

// The web page of step-by-step tutorials on the maker's site.
extern const char kMergeTutorialsAddress[];

class CDlgCombineDocuments : public CDialog {
 public:
  enum { IDD = IDD_MERGE_DOCUMENTS };
  explicit CDlgCombineDocuments(CWnd* parent = nullptr, MergeCommand* job = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  bool ValidateAndStore();
  void LoadFromJob();
  void LoadFromProfile();
  void SaveToProfile();
  void FillInputList(int select = -1);
  void UpdateButtons();

  // Set before the dialog is shown by the batch command.
  bool BatchMode = false;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
  afx_msg void OnAddDocuments();
  afx_msg void OnAddFolder();
  afx_msg void OnRemove();
  afx_msg void OnRemoveAll();
  afx_msg void OnSortAscending();
  afx_msg void OnSortDescending();
  afx_msg void OnMoveUp();
  afx_msg void OnMoveDown();
  afx_msg void OnDuplicate();
  afx_msg void OnSetPageRange();
  afx_msg void OnProperties();
  afx_msg void OnImport();
  afx_msg void OnExport();
  afx_msg void OnBrowse();
  afx_msg void OnSaveProfile();
  afx_msg void OnLoadProfile();
  afx_msg void OnHelp();
  afx_msg void OnFlattenClicked();
  afx_msg void OnStateChanged();
  afx_msg void OnListClick(NMHDR* header, LRESULT* result);
  afx_msg void OnListActivate(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 public:
  void EditTableOfContents();
  void EditMoreOptions();
  // Where the inputs added were checked: the merge the dialog starts takes
  // what was learned of them (CarryInputFacts).
  CRun& InputChecks() { return m_checks; }

 private:
  void SortInputs(bool descending);
  // The input index of the selected item; -1 when none.
  int SelectedInput() const;
  bool InterleaveSelected() const;

  MergeCommand& m_job;
  CRun m_checks;
  CStringArrayW m_converterExtensions;
  CImageList m_images;
  CFont m_boldFont;
  CListCtrl m_list;
  CComboBox m_operation;
  CIconButton m_iconButtons[4];
  CHyperLink m_tocLink, m_moreLink, m_tutorialsLink, m_tutorialsLink2;
  int m_pad = 0;
  int m_saveToFile = 0;
  int m_duplicatePages = 0;
  int m_flatten = 0;
  int m_rename = 0;
  CStringW m_outputPath;
};
