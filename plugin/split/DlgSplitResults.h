// The results of an operation that wrote output files: a summary, the list
// of the files written and further lines, and buttons that open the output
// folder and the error log.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "mfc/Collections.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "mfc/GdiObjects.h"

class CDlgSplitResults : public CDialog {
 public:
  enum { IDD = IDD_SPLIT_RESULTS };
  explicit CDlgSplitResults(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // Set by the caller before the dialog is shown.
  CArray<CStringW, const CStringW&> m_outputFiles;  // full paths; the list shows their names
  CArray<CStringW, const CStringW&> m_lines;        // shown unchanged after the files
  CStringW m_summary;
  CStringW m_outputFolder;
  CStringW m_errorLogPath;
  bool m_reportChoiceOffered = true;
  // Read back after the dialog.
  bool m_openReport = false;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnOpenOutputFolder();
  afx_msg void OnViewErrors();
  DECLARE_MESSAGE_MAP()

 private:
  CListCtrl m_list;
  CFont m_summaryFont;
  int m_openReportCheck = 0;
};
