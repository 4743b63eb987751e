// The watch folder's setup: its default folders and the "Watch Folder
// Setup" sheet with its four pages (folders and pacing, renaming and
// processing, formats converted to PDF, the script run on each output).
// The job's settings are kept by the frame in the settings file; the
// renaming settings live in a file of their own, written at once by the
// sheet's "Edit..." and "Clear".
#pragma once

#include "DialogIds.h"
#include "automation/WatchFolder.h"
#include "base/CString.h"
#include "controls/HyperLink.h"
#include "mfc/Dialog.h"

// The folders of a first setup, below the per-user data folder's
// "WatchFolder": "Input", "Converted", "Success", "Failed" and the report
// "ReportFile.txt". The folders themselves are created, so that the job
// validates at once. Sets the pacing to 20 seconds, accepts PDF files and
// converts others, and sets no document properties; nothing else changes.
void SetDefaultWatchFolders(CWatchFolderConvertAndRename& job);

// Shows the sheet over the job; true when it was closed with OK. Cancel
// leaves the job's settings as they were before the sheet (the renaming
// settings file, written by its own dialog's OK, stays written).
bool ShowWatchFolderSetup(CWatchFolderConvertAndRename& job, CWnd* parent);

// Page "Folders": the pacing, the start flag, the four folders and the
// report file. Buttons and the check box change the job at once.
class CPropPageWatchFolder : public CPropertyPage {
 public:
  enum { IDD = IDD_PROPPAGE_WATCH_FOLDER };
  explicit CPropPageWatchFolder(CWatchFolderConvertAndRename& job);

  BOOL OnInitDialog() override;

 protected:
  // Shows the job's paths in the read-only texts.
  void ShowPaths();
  // Selects the job's pacing in the list.
  void ShowInterval();
  afx_msg void OnRunClicked();
  afx_msg void OnIntervalChanged();
  afx_msg void OnBrowseInput();
  afx_msg void OnBrowseOutput();
  afx_msg void OnBrowseSuccess();
  afx_msg void OnBrowseFailed();
  afx_msg void OnBrowseReport();
  afx_msg void OnSetDefaults();
  afx_msg void OnViewReport();
  DECLARE_MESSAGE_MAP()

 private:
  CWatchFolderConvertAndRename& m_job;
  CHyperLink m_helpLink;
};

// Page "Rename and Process": whether outputs are renamed, the description
// of the renaming settings file with its editor, and the two processing
// options taken on OK.
class CPropPageWatchFolderProcessing : public CPropertyPage {
 public:
  enum { IDD = IDD_PROPPAGE_WATCH_FOLDER_PROCESSING };
  explicit CPropPageWatchFolderProcessing(CWatchFolderConvertAndRename& job);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnApply() override;

 protected:
  // Reads the renaming settings file and shows its description; a file
  // that does not read leaves the text as it was.
  void RefreshDescription();
  afx_msg void OnRenameClicked();
  afx_msg void OnEdit();
  afx_msg void OnClear();
  DECLARE_MESSAGE_MAP()

 private:
  CWatchFolderConvertAndRename& m_job;
};

// Page "Convert to PDF": whether other files are converted and the list of
// their extensions, taken on OK.
class CPropPageWatchFolderConvertToPDF : public CPropertyPage {
 public:
  enum { IDD = IDD_PROPPAGE_WATCH_FOLDER_CONVERT };
  explicit CPropPageWatchFolderConvertToPDF(CWatchFolderConvertAndRename& job);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnApply() override;

 protected:
  void ShowExtensions();
  afx_msg void OnConvertClicked();
  afx_msg void OnAllowAll();
  afx_msg void OnClearList();
  DECLARE_MESSAGE_MAP()

 private:
  CWatchFolderConvertAndRename& m_job;
};

// Page "Scripting": the script run on every output and whether it runs.
class CPropPageWatchFolderScript : public CPropertyPage {
 public:
  enum { IDD = IDD_PROPPAGE_WATCH_FOLDER_SCRIPT };
  explicit CPropPageWatchFolderScript(CWatchFolderConvertAndRename& job);

  BOOL OnInitDialog() override;
  BOOL OnApply() override;

 protected:
  afx_msg void OnRunScriptClicked();
  DECLARE_MESSAGE_MAP()

 private:
  CWatchFolderConvertAndRename& m_job;
  CHyperLink m_helpLink;
};
