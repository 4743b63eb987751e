// Page ranges typed as short texts ("1, 4-8, 10", "1-5E", "2-1L", a search
// text in quotation marks, "Regex=..."), read in two places: the page-range
// import of the split settings (one line at a time, errors into a list) and
// the page-range entry dialog (errors in message boxes).
//
// Typed text is untrusted: numbers are read here, digits only, without sign
// or wrap; a number that does not fit, or a span whose end would leave the
// int range, fails its item.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "document/PageRanges.h"
#include "mfc/Collections.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"

// The defaults the import file sets for its quoted and "Regex=" items.
void SetPageRangeImportDefaults(bool matchCase, bool wholeWords);
bool GetPageRangeImportMatchCase();
bool GetPageRangeImportWholeWords();

// One import line, cut at the first character of separators (quotation
// marks protect it); false at the first item that fails, with its messages
// added to errors; the ranges of the items before it stay.
bool ParsePageRanges(CRangeOfPagesList& ranges, const CStringW& text, LPCWSTR separators, CStringArrayW& errors);
bool ParsePageRangeItem(CRangeOfPagesList& ranges, const CStringW& item, CStringArrayW& errors);

class CDialogEnterPageRanges : public CDialog {
 public:
  enum { IDD = IDD_ENTER_PAGE_RANGES };
  explicit CDialogEnterPageRanges(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;

  CStringArrayW Items;                // the item texts of the last OK
  CStringW PageText;                  // edit 1210
  CGroupOfPageRanges OutputDocument;  // rebuilt on every OK
  int PageCount = -1;                 // of the current document; -1 unknown
  bool EnableSeparateDocuments = false;
  CButton m_separateDocuments;  // check box 1211
  int SeparateDocuments = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnOK() override;
  DECLARE_MESSAGE_MAP()
};

// One item of the dialog, appended to its output document.
bool ParsePageRangeEntry(CDialogEnterPageRanges& dialog, const CStringW& item);
