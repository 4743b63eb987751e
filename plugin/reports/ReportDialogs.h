// The error report dialog (problems met while reading input, with an icon
// each) and the plain report dialog (a text report that can be saved).
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "mfc/Collections.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "mfc/GdiObjects.h"

class CProblemDescription {
 public:
  CProblemDescription() = default;
  CProblemDescription(const CStringW& description, const CStringW& fileName, int line, bool error)
      : m_description(description), m_fileName(fileName), m_lineNumber(line), m_isError(error) {}

  CStringW m_description;
  CStringW m_fileName;
  int m_lineNumber = 0;
  bool m_isError = false;  // true: the error icon; false: the warning icon
};

class CDlgErrorReport : public CDialog {
 public:
  enum { IDD = IDD_ERROR_REPORT };
  explicit CDlgErrorReport(CWnd* parent = nullptr);
  ~CDlgErrorReport() override;

  BOOL OnInitDialog() override;

  CArray<CProblemDescription, const CProblemDescription&> m_problems;
  CImageList m_images;
  CStringW m_heading = u"The following errors and warnings have been encountered during the processing.";
  CListCtrl m_list;
  CButton m_ok;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()
};

class CDlgPlainReport : public CDialog {
 public:
  enum { IDD = IDD_PLAIN_REPORT };
  explicit CDlgPlainReport(CWnd* parent = nullptr);
  ~CDlgPlainReport() override;

  BOOL OnInitDialog() override;
  void OnSave();

  CFont m_font;     // not created by the dialog
  CStringW m_text;  // lines separated by CR LF
  CRichEditCtrl m_edit;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()
};
