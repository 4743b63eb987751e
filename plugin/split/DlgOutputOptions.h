// The options that shape each output document of a split (page handling,
// inserted and appended documents, bookmarks, links, index, viewer) and the
// split's file-naming options. The split settings dialog copies its values
// in and takes them back after OK.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "mfc/GdiObjects.h"
#include "split/FileRenameRule.h"

// Fills a combo box with the text cases an output name can take, in the
// language table's words: original (item data 0), lower (1), upper (2).
void AddTextCaseItems(HWND combo);

class CDlgOutputOptions : public CDialog {
 public:
  enum { IDD = IDD_OUTPUT_OPTIONS };
  explicit CDlgOutputOptions(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnOptionClicked();
  void OnBrowseCover();
  void OnBrowseAppended();
  void OnRenamingRules();
  void OnHelp();

  int m_createFolders = 0;
  int m_overwriteExistingFiles = 0;
  int m_preserveFileVersion = 0;
  int m_deleteFirstPage = 0;
  int m_deleteLastPage = 0;
  int m_deleteNonLocalBookmarks = 0;
  int m_padToEvenNumberOfPages = 0;
  int m_useBookmarkTitlesToNameFiles = 0;
  int m_useParentBookmarkTitles = 0;
  int m_extractNPagesPerDocument = 0;
  int m_maxPagesPerDocument = 100;
  int m_linearize = 0;
  int m_updateLinks = 0;
  int m_removePageLabels = 0;
  int m_transferBookmarks = 0;
  int m_createHTMLIndex = 0;
  int m_openOutputDocumentsInViewer = 0;
  int m_textCase = 0;
  int m_maxLength = 100;
  int m_removeNonAlphaNumericChars = 0;
  int m_useRenamingRules = 0;
  CFileRenameRuleArray m_renameRules;
  int m_insertCoverDocument = 0;
  CStringW m_coverDocumentPath;
  int m_appendDocument = 0;
  CStringW m_appendDocumentPath;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void EnableControls();
  bool ChooseDocument(const char16_t* title, int richEdit, CStringW& path);
  DECLARE_MESSAGE_MAP()

 private:
  CComboBox m_textCaseCombo;
  CFont m_boldFont;
};
