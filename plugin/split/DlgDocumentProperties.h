// The "Document Properties" sheet of one output document of the manual
// split: its file name and document information, and how it is mailed.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "mfc/Dialog.h"
#include "split/OutputDocumentInfo.h"

// The file name (custom or automatic) and the document information to
// write into the output.
class CPropPageFilename : public CPropertyPage {
 public:
  enum { IDD = IDD_PROPPAGE_FILENAME };
  CPropPageFilename();

  BOOL OnInitDialog() override;
  BOOL OnApply() override;

  // The record edited; nothing is exchanged while it is not set.
  COutputDocumentInfo* m_info = nullptr;
  // A copy of the record's name, shown in edit 1113.
  CStringW m_name;
  int m_overwriteProperties = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnChoiceClicked();
  afx_msg void OnBrowse();
  void UpdateEnabling();
  DECLARE_MESSAGE_MAP()
};

// Whether and to whom the output is sent by e-mail.
class CPropPageEmail : public CPropertyPage {
 public:
  enum { IDD = IDD_PROPPAGE_EMAIL };
  CPropPageEmail();

  BOOL OnInitDialog() override;
  BOOL OnApply() override;

  COutputDocumentInfo* m_info = nullptr;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnEnableClicked();
  void UpdateEnabling();
  DECLARE_MESSAGE_MAP()

 private:
  int m_enabled = 0;
  int m_confirm = 1;
};

// Shows the sheet for one output document, without an Apply button; the
// record changes only when the sheet ends with OK (true).
bool ShowDocumentPropertiesSheet(CWnd* parent, COutputDocumentInfo& info);
