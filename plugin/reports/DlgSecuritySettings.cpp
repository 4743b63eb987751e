/*
 * Edits a security record through a dialog with two independent parts, an open password and a
 * permissions password with its restrictions. OnInitDialog derives the check boxes, texts and
 * combo selections from m_settings, and OnOK rebuilds m_settings from the controls. The check
 * boxes decide which part counts: they enable the matching fields, and OnOK ignores the passwords
 * of an unticked part.
 */
#include "reports/DlgSecuritySettings.h"

#include "DialogIds.h"
#include "common/HelpFile.h"
#include "win/WinUser.h"

BEGIN_MESSAGE_MAP(CDlgSecuritySettings, CDialog)
ON_BN_CLICKED(IDC_SECURITY_REQUIRE_OPEN, &CDlgSecuritySettings::OnCheckClicked)
ON_BN_CLICKED(IDC_SECURITY_RESTRICT, &CDlgSecuritySettings::OnCheckClicked)
ON_BN_CLICKED(IDC_SECURITY_HELP, &CDlgSecuritySettings::OnHelp)
END_MESSAGE_MAP()

CDlgSecuritySettings::CDlgSecuritySettings(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

CDlgSecuritySettings::~CDlgSecuritySettings() = default;

// The password fields are bound twice, as controls for enabling and as texts for their content.
// The two combo boxes are bound as controls only, so their selections are set and read directly.
void CDlgSecuritySettings::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_SECURITY_OPEN_PASSWORD, m_openPasswordEdit);
  DDX_Control(dx, IDC_SECURITY_OPEN_REPEAT, m_openRepeatEdit);
  DDX_Control(dx, IDC_SECURITY_PERM_PASSWORD, m_permPasswordEdit);
  DDX_Control(dx, IDC_SECURITY_PERM_REPEAT, m_permRepeatEdit);
  DDX_Control(dx, IDC_SECURITY_CHANGES, m_changes);
  DDX_Control(dx, IDC_SECURITY_PRINTING, m_printing);
  DDX_Check(dx, IDC_SECURITY_COPY, m_canCopy);
  DDX_Text(dx, IDC_SECURITY_OPEN_PASSWORD, m_openPassword);
  DDX_Text(dx, IDC_SECURITY_OPEN_REPEAT, m_openRepeat);
  DDX_Text(dx, IDC_SECURITY_PERM_PASSWORD, m_permPassword);
  DDX_Text(dx, IDC_SECURITY_PERM_REPEAT, m_permRepeat);
  DDX_Check(dx, IDC_SECURITY_REQUIRE_OPEN, m_requireOpenPassword);
  DDX_Check(dx, IDC_SECURITY_RESTRICT, m_restrictPermissions);
}

BOOL CDlgSecuritySettings::OnInitDialog() {
  CDialog::OnInitDialog();
  // No separate flag is consulted: a part counts as switched on when its password is not empty.
  m_requireOpenPassword = m_settings.m_password.IsEmpty() ? 0 : 1;
  m_restrictPermissions = m_settings.m_permPassword.IsEmpty() ? 0 : 1;
  m_printing.ResetContent();
  // The strings must be added in the order of PrintNone, PrintLow and PrintHigh, because the
  // selected index is used as that value.
  m_printing.AddString("None");
  m_printing.AddString("Low Resolution (150 dpi)");
  m_printing.AddString("High Resolution");
  m_printing.SetCurSel(!m_settings.m_canPrint ? PrintNone : m_settings.m_hiResPrinting ? PrintHigh : PrintLow);
  m_permPassword = m_permRepeat = m_settings.m_permPassword;
  m_openPassword = m_openRepeat = m_settings.m_password;
  m_canCopy = m_settings.m_canCopy ? 1 : 0;
  m_changes.ResetContent();
  // Same rule as for printing: the order has to match ChangesAll, ChangesNone and ChangesForms.
  m_changes.AddString("All");
  m_changes.AddString("None");
  m_changes.AddString("Filling Forms and Signing Only");
  m_changes.SetCurSel(m_settings.m_allowAll ? ChangesAll : m_settings.m_canFillForms ? ChangesForms : ChangesNone);
  UpdateData(FALSE);
  // Has to follow UpdateData(FALSE), since EnableControls reads the ticks from the window and not
  // from the members.
  EnableControls();
  return TRUE;
}

void CDlgSecuritySettings::EnableControls() {
  // Asks the buttons themselves because m_requireOpenPassword and m_restrictPermissions do not
  // follow a click until OnOK calls UpdateData(TRUE).
  bool open = ::IsDlgButtonChecked(m_hWnd, IDC_SECURITY_REQUIRE_OPEN) == BST_CHECKED;
  bool restrict = ::IsDlgButtonChecked(m_hWnd, IDC_SECURITY_RESTRICT) == BST_CHECKED;
  m_openPasswordEdit.EnableWindow(open);
  m_openRepeatEdit.EnableWindow(open);
  m_permPasswordEdit.EnableWindow(restrict);
  m_permRepeatEdit.EnableWindow(restrict);
  m_changes.EnableWindow(restrict);
  m_printing.EnableWindow(restrict);
}

void CDlgSecuritySettings::OnCheckClicked() { EnableControls(); }

void CDlgSecuritySettings::OnHelp() { OpenHelpTopic("SecuritySettings.htm"); }

namespace {

// A password and its repetition are accepted when they match and are not
// empty; otherwise the person is told why.
bool PasswordPairAccepted(const CStringW& password, const CStringW& repeat, const char16_t* kind) {
  CStringW message;
  // The mismatch is tested first, so the "please specify" message appears only when both fields
  // are empty.
  if (password != repeat) message.Format(u"Document \"%s\" passwords do not match. Please verify and try again.", kind);
  else if (password.IsEmpty()) message.Format(u"Please specify a document \"%s\" password.", kind);
  else return true;
  AfxMessageBox(message.GetString(), MB_OK);
  return false;
}

}  // namespace

void CDlgSecuritySettings::OnOK() {
  if (!UpdateData(TRUE)) return;
  // Trimming comes before the checks, so a password made only of kPasswordBlanks characters is
  // refused as empty.
  m_openPassword.Trim(kPasswordBlanks);
  m_openRepeat.Trim(kPasswordBlanks);
  m_permPassword.Trim(kPasswordBlanks);
  m_permRepeat.Trim(kPasswordBlanks);
  int printing = m_printing.GetCurSel();
  int changes = m_changes.GetCurSel();
  // Each attempt starts from the defaults. After a refused password the dialog stays open, and the
  // next OK rebuilds the record with nothing left from the earlier try.
  m_settings.SetDefaults();
  m_settings.m_passwordProtect = m_requireOpenPassword || m_restrictPermissions;
  if (m_requireOpenPassword) {
    if (!PasswordPairAccepted(m_openPassword, m_openRepeat, u"open")) return;
    m_settings.m_password = m_openPassword;
  }
  if (m_restrictPermissions) {
    if (!PasswordPairAccepted(m_permPassword, m_permRepeat, u"access permissions")) return;
    m_settings.m_permPassword = m_permPassword;
    m_settings.m_canCopy = m_canCopy != 0;
    // With no selection GetCurSel returns -1, which falls through to the last branch and forbids
    // printing; for the changes combo -1 likewise acts as "None".
    if (printing == PrintLow) {
      m_settings.m_canPrint = true;
      m_settings.m_hiResPrinting = false;
    } else if (printing == PrintHigh) {
      m_settings.m_canPrint = true;
      m_settings.m_hiResPrinting = true;
    } else {
      m_settings.m_canPrint = false;
    }
    // For example, "All" with high resolution and copying sets m_allowAll, while "All" with low
    // resolution leaves it false.
    if (changes == ChangesAll) {
      // "All" grants every permission only when printing and copying are
      // not restricted either; otherwise the changes stay allowed one by
      // one and the printing and copying choices hold.
      m_settings.m_allowAll = printing == PrintHigh && m_settings.m_canCopy;
    } else {
      m_settings.m_canEdit = m_settings.m_canEditNotes = m_settings.m_canAssemble = false;
      m_settings.m_canCreateTemplates = m_settings.m_allowAll = false;
      m_settings.m_canFillForms = changes == ChangesForms;
    }
  }
  EndDialog(IDOK);
}
