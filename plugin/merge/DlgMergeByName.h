// The dialogs that set up the merges by name: files of several folders
// matched by name, files with similar names, and the output options they
// share. Each edits its own copy of the settings; the caller copies the
// process-wide record in before and back after OK.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "controls/HyperLink.h"
#include "merge/MergeByNameSettings.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "mfc/GdiObjects.h"

class CDlgOutputOptionsMergeFolders : public CDialog {
 public:
  enum { IDD = IDD_OUTPUT_OPTIONS_MERGE_FOLDERS };
  explicit CDlgOutputOptionsMergeFolders(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void Update();
  void OnSetDefaults();
  void OnSelectDestination();
  void OnHelp();

  int m_overwriteExistingFiles = 0;
  int m_addBookmarks = 0;
  int m_outputType = 0;  // 1: a portfolio
  int m_transferBookmarks = 0;
  int m_createReport = 0;
  int m_createCoverPage = 0;
  int m_processSubfolders = 0;
  CStringW m_extensions;  // one per line
  CStringW m_destinationFolder;
  int m_moveMergedFiles = 0;
  int m_limitOutputFilename = 0;
  CMapStringToStringW* m_extensionsMap = nullptr;  // null in the folder mode
  bool m_folderMode = false;
  unsigned m_postProcessing = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()

 private:
  CComboBox m_typeCombo;
};

// What the two merge-by-name dialogs share; each handler the similar-names
// dialog changes is virtual.
class CDlgMergeByName : public CDialog {
 public:
  CDlgMergeByName(UINT templateId, CWnd* parent);

  BOOL OnInitDialog() override;
  void OnUpdateButtons() { UpdateButtons(); }
  void OnAddFolder();
  virtual void OnAddFile();
  void OnEdit();
  void OnRemove();
  void OnRemoveAll();
  void OnMoveUp();
  void OnMoveDown();
  void OnBrowse();
  void OnOutputOptions();
  void OnSecurityOptions();
  void OnSaveSettings();
  void OnLoadSettings();
  void OnLearnMore();
  void OnLengthHelp();
  void OnListActivate(NMHDR* header, LRESULT* result);
  void OnListClick(NMHDR* header, LRESULT* result);

  virtual CMergeByNameSettings& Settings() = 0;
  CStringW m_outputFolder;
  int m_minMaxLength = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  virtual void SettingsToControls();
  virtual void ControlsToSettings();
  virtual void RefillList();
  virtual void UpdateButtons();
  virtual bool IsFolderEntry(int index);
  virtual void EditFile(int index);
  virtual void EditFolder(int index);
  virtual void AfterLoad() {}
  virtual const char* LoadFailedMessage() const { return "Can't load settings from a file."; }
  virtual int MinimumEntries() const { return 2; }
  // The output options of the folder merge leave the extensions, the
  // sub-folders and the name limit alone.
  virtual bool FolderMode() const { return true; }
  virtual CStringW& LastFolder() = 0;
  virtual const char* HelpTopic() const = 0;
  virtual const char* LengthHelpTopic() const = 0;
  // The settings entry of the selected item, -1 with none.
  int SelectedEntry() const;
  void SelectEntry(int entry);
  void AddListItem(int entry, const CStringW& text, int image, const CStringA& count);
  void SwapEntries(int a, int b);

  CListCtrl m_list;
  CImageList m_images;
  CFont m_boldFont;
  int m_iconSize = 16;
  DECLARE_MESSAGE_MAP()
};

class CDlgMergeFromFolders : public CDlgMergeByName {
 public:
  enum { IDD = IDD_MERGE_FROM_FOLDERS };
  explicit CDlgMergeFromFolders(CWnd* parent = nullptr);
  void OnOK() override;
  CMergeByNameSettings& Settings() override { return m_settings; }

  CMergeByNameSettings m_settings;

 protected:
  CStringW& LastFolder() override;
  const char* HelpTopic() const override { return "MergeFolders.htm"; }
  const char* LengthHelpTopic() const override { return "MergeFoldersMinLength.htm"; }
};

class CDlgMergeSimilar : public CDlgMergeByName {
 public:
  enum { IDD = IDD_MERGE_SIMILAR };
  explicit CDlgMergeSimilar(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnAddFile() override;
  void OnAddFolderSimilar();
  CMergeByNameSettings& Settings() override { return m_settings; }

  CMergeSimilarSettings m_settings;

 protected:
  void SettingsToControls() override;
  void ControlsToSettings() override;
  void RefillList() override;
  void UpdateButtons() override;
  bool IsFolderEntry(int index) override;
  void EditFile(int index) override;
  void EditFolder(int index) override;
  void AfterLoad() override;
  const char* LoadFailedMessage() const override { return "Can't load merge settings from a file. File is invalid."; }
  int MinimumEntries() const override { return 1; }
  bool FolderMode() const override { return false; }
  CStringW& LastFolder() override;
  const char* HelpTopic() const override { return "MergeSimilarFiles.htm"; }
  const char* LengthHelpTopic() const override { return "MergeSimilarFiles.htm"; }
  // Drops the inputs that are missing and says how many were dropped.
  void DropMissingInputs();
  DECLARE_MESSAGE_MAP()

 private:
  CHyperLink m_similarLink;
  CHyperLink m_patternLink;
};
