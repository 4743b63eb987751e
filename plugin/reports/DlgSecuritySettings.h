// The security settings dialog: open password, permissions password and
// the permissions that split and merge put on every output document. It
// edits its own copy of a CSecuritySettings record.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "document/SecuritySettings.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"

class CDlgSecuritySettings : public CDialog {
 public:
  enum { IDD = IDD_SECURITY_SETTINGS };
  enum { PrintNone = 0, PrintLow = 1, PrintHigh = 2 };
  enum { ChangesAll = 0, ChangesNone = 1, ChangesForms = 2 };

  explicit CDlgSecuritySettings(CWnd* parent = nullptr);
  ~CDlgSecuritySettings() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCheckClicked();
  void OnHelp();

  CSecuritySettings m_settings;
  CEdit m_openPasswordEdit;
  CEdit m_openRepeatEdit;
  CEdit m_permPasswordEdit;
  CEdit m_permRepeatEdit;
  CComboBox m_changes;
  CComboBox m_printing;
  int m_canCopy = 0;
  CStringW m_openPassword;
  CStringW m_openRepeat;
  CStringW m_permPassword;
  CStringW m_permRepeat;
  int m_requireOpenPassword = 0;
  int m_restrictPermissions = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void EnableControls();
  DECLARE_MESSAGE_MAP()
};
