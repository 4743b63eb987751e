// The small dialogs of merging: one input document's settings, an input
// folder's settings with its page range, the output document's properties,
// and the options of inserting pages into many documents and of merging
// linked files. Each edits its own copy; the caller takes it back on OK.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "merge/CombineEntry.h"
#include "merge/InsertPages.h"
#include "merge/LinkedFilesMerge.h"
#include "mfc/Collections.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "mfc/GdiObjects.h"

class CAcrobatDoc;

class CDlgCombineDocumentSettings : public CDialog {
 public:
  enum { IDD = IDD_INPUT_DOCUMENT_SETTINGS };
  explicit CDlgCombineDocumentSettings(CWnd* parent = nullptr);

  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  CCombineEntry m_entry;
  int TotalPages = 0;
  bool InterleaveMode = false;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void CountInputPages();
  afx_msg void ApplyEnableRules();
  DECLARE_MESSAGE_MAP()

  CStringW m_path;
  CStringA m_totalText;
  int m_startPage = 1;
  int m_lastPage = 1;
  int m_allPages = 0;
  int m_reverse = 0;
  int m_bookmarkOn = 0;
  CStringW m_title;
  int m_indent = 0;
  int m_transfer = 0;
  int m_perInsert = 1;
  CComboBox m_subset;
  CFont m_boldFont;
};

class CDlgMergePages : public CDialogEx {
 public:
  enum { IDD = IDD_MERGE_PAGES };
  explicit CDlgMergePages(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  CCombineEntry m_entry;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void ApplyEnableRules();
  DECLARE_MESSAGE_MAP()

  int m_all = 1;
  int m_first = 1;
  int m_last = 1;
  int m_toEnd = 0;
  int m_reverse = 0;
  int m_transfer = 0;
  CComboBox m_subset;
};

class CDlgInputFolderInformation : public CDialog {
 public:
  enum { IDD = IDD_INPUT_FOLDER_SETTINGS };
  explicit CDlgInputFolderInformation(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  CCombineEntry m_entry;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void ApplyEnableRules();
  afx_msg void OnPageRange();
  DECLARE_MESSAGE_MAP()

  CStringW m_path;
  int m_sort = 0;
  int m_subfolders = 0;
  int m_subfolderBookmarks = 0;
  int m_pdfOnly = 0;
  int m_pointFirst = 0;
  int m_transfer = 0;
  int m_extension = 0;
  CComboBox m_sortOrder;
};

class CDlgMergeDocumentProperties : public CDialog {
 public:
  enum { IDD = IDD_OUTPUT_DOCUMENT_PROPERTIES };
  explicit CDlgMergeDocumentProperties(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  CStringW m_title, m_author, m_subject, m_keywords;
  int m_zoom = 0;  // the job's BookmarksFitType

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  CComboBox m_zoomCombo;
};

class CDlgInsertPagesFromFile : public CDialogEx {
 public:
  enum { IDD = IDD_INSERT_PAGES_FROM_FILE };
  explicit CDlgInsertPagesFromFile(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The engine's settings and source list into the members, and back.
  void SetSettings(const InsertPagesSettings& settings, const CStringArrayW& sources);
  void GetSettings(InsertPagesSettings& settings, CStringArrayW& sources) const;

  CStringArrayW SourceFiles;
  CStringW OutputFolder;
  int InsertMode = 1;
  bool KeepFileNames = true;
  CStringW BookmarkText;
  int AllowOverwrite = 0;
  int SaveInInputFolder = 0;
  CStringW NamePrefix;
  CStringW NameSuffix;
  int CreateReport = 0;
  int InsertAfterPage = 1;  // 1-based
  int AddBookmark = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void ApplyEnableRules();
  afx_msg void OnBrowseSource();
  afx_msg void OnBrowseFolder();
  // The first source's page count and name into 1346 and 1486; false when
  // it cannot be opened.
  bool ShowSource();
  DECLARE_MESSAGE_MAP()

  CComboBox m_mode;
};

class CDlgMergeLinkedFiles : public CDialogEx {
 public:
  enum { IDD = IDD_MERGE_LINKED_FILES };
  explicit CDlgMergeLinkedFiles(CWnd* parent = nullptr);

  int MergePdfOnly = 0;
  int AdjustLinks = 1;
  int BookmarkInsertedFiles = 1;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()
};

// The first steps of the menu's "Insert Pages into Multiple Documents":
// the target files in the input-file picker, the options in
// CDlgInsertPagesFromFile (kept for the next time), then the run.
void InsertPagesIntoMultipleDocuments(void* clientData);

// The options of merging linked files, kept for the process; made on
// first use.
LinkedFilesMergeInfo& GetLinkedFilesMergeInfo();
// The options in CDlgMergeLinkedFiles (kept on OK), then the merge of the
// document's linked files: its report shown on success, its message as an
// alert on failure. False when cancelled or failed.
bool MergeLinkedFilesWithDialog(CAcrobatDoc& document);
