// The sub-folder merge dialog (input folder, output folder or the input
// folders themselves, overwrite, report) and the merge's processing
// options (page repetition, "carbon copy", the output script, and whether
// the merge documents dialog remembers its input list).
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "controls/HyperLink.h"
#include "merge/MergeCommand.h"
#include "mfc/Dialog.h"

class CDlgMergeSubFolders : public CDialogEx {
 public:
  enum { IDD = IDD_MERGE_SUBFOLDERS };
  explicit CDlgMergeSubFolders(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnSelectInputFolder();
  void OnSelectOutputFolder();
  void OnSelectReportFile();
  void OnOptionClicked();

  CStringW m_inputFolder;
  CStringW m_outputFolder;
  int m_saveInInputFolders = 0;
  int m_overwriteExistingFiles = 0;
  CStringW m_reportFile;
  int m_createReport = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()

 private:
  CHyperLink m_link;
};

class CDlgMoreMergeOptions : public CDialog {
 public:
  enum { IDD = IDD_MORE_MERGE_OPTIONS };
  explicit CDlgMoreMergeOptions(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnRunScriptClicked();
  void OnRememberFilesClicked();

  MergeCommand* m_command = nullptr;  // set by the caller
  int m_repeatPages = 0;
  int m_carbonCopy = 0;
  int m_runScript = 0;
  int m_rememberFiles = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void WriteRememberFiles();
  DECLARE_MESSAGE_MAP()
};
