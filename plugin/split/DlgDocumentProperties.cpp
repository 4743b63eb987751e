/*
 * Runs a two-page property sheet that edits the name, document information and e-mail settings of
 * one output record. ShowDocumentPropertiesSheet points both pages at one local copy, so a page
 * may write to it on a mere click, and the caller's record changes only after OK. Most texts are
 * exchanged directly with that copy, while the name and the check boxes pass through page members
 * that OnInitDialog fills and OnApply stores. Each page also disables the edits that its current
 * choice makes irrelevant.
 */
#include "split/DlgDocumentProperties.h"

#include "DialogIds.h"
#include "common/SystemUtils.h"
#include "win/WinUser.h"

namespace {

// The two radio buttons are handed to CheckRadioButton as the ends of an id range, so no unrelated
// button may get an id between them.
constexpr int kAutomaticName = IDC_PF_AUTOMATIC;
constexpr int kCustomName = IDC_PF_CUSTOM;
constexpr int kNameEdit = IDC_PF_NAME;
constexpr int kOverwrite = IDC_PF_OVERWRITE;
constexpr int kPropertyEdits[] = {IDC_PF_TITLE, IDC_PF_AUTHOR, IDC_PF_SUBJECT, IDC_PF_KEYWORDS};

constexpr int kEmailEnabled = IDC_PE_ENABLED;
constexpr int kEmailConfirm = IDC_PE_CONFIRM;
constexpr int kEmailEdits[] = {IDC_PE_TO, IDC_PE_CC, IDC_PE_BCC, IDC_PE_SUBJECT, IDC_PE_MESSAGE};

}  // namespace

// File name and description.

BEGIN_MESSAGE_MAP(CPropPageFilename, CPropertyPage)
ON_BN_CLICKED(kAutomaticName, &CPropPageFilename::OnChoiceClicked)
ON_BN_CLICKED(kCustomName, &CPropPageFilename::OnChoiceClicked)
ON_BN_CLICKED(kOverwrite, &CPropPageFilename::OnChoiceClicked)
ON_BN_CLICKED(IDC_PF_BROWSE, &CPropPageFilename::OnBrowse)
END_MESSAGE_MAP()

CPropPageFilename::CPropPageFilename() : CPropertyPage(static_cast<UINT>(IDD)) {}

void CPropPageFilename::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  if (!m_info) return;
  DDX_Text(dx, kNameEdit, m_name);
  DDX_Check(dx, kOverwrite, m_overwriteProperties);
  DDX_Text(dx, IDC_PF_TITLE, m_info->Title);
  DDX_Text(dx, IDC_PF_AUTHOR, m_info->Author);
  DDX_Text(dx, IDC_PF_SUBJECT, m_info->Subject);
  DDX_Text(dx, IDC_PF_KEYWORDS, m_info->Keywords);
}

BOOL CPropPageFilename::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (!m_info) return TRUE;
  // A custom name needs a name: an empty one falls back to the automatic.
  bool custom = !m_info->Name.IsEmpty() && m_info->CustomName;
  CheckRadioButton(kAutomaticName, kCustomName, custom ? kCustomName : kAutomaticName);
  m_info->CustomName = custom;
  m_name = m_info->Name;
  m_overwriteProperties = m_info->OverwriteProperties ? 1 : 0;
  // The base class already exchanged data once, before m_name and the check box value were loaded,
  // so a second pass is needed to show them. UpdateEnabling reads the buttons and therefore has to
  // come after it.
  UpdateData(FALSE);
  UpdateEnabling();
  return TRUE;
}

// Takes the state from the controls, not from the page members, because a click does not update
// those. The same state goes into the record, so both flags are current there before OnApply.
void CPropPageFilename::UpdateEnabling() {
  bool custom = IsDlgButtonChecked(kCustomName) == BST_CHECKED;
  bool overwrite = IsDlgButtonChecked(kOverwrite) == BST_CHECKED;
  if (m_info) {
    m_info->CustomName = custom;
    m_info->OverwriteProperties = overwrite;
  }
  EnableDlgItem(m_hWnd, kNameEdit, custom);
  for (int id : kPropertyEdits) EnableDlgItem(m_hWnd, id, overwrite);
}

void CPropPageFilename::OnChoiceClicked() { UpdateEnabling(); }

void CPropPageFilename::OnBrowse() {
  // Fetches what has been typed so far. The file dialog then starts from the current name, and the
  // UpdateData(FALSE) at the end does not wipe unsaved text in the other edits.
  if (!UpdateData(TRUE)) return;
  CFileDialog save(FALSE, "pdf", m_name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                   "Acrobat File (*.pdf)|*.pdf; *.pdf||", this);
  if (save.DoModal() != IDOK) return;
  m_name = save.GetPathName();
  if (m_info) {
    m_info->Name = m_name;
    // Has to be set here: the record already holds the new name, so OnApply will see no difference
    // and would not set it.
    m_info->NameTypedInDialog = true;
  }
  UpdateData(FALSE);
}

BOOL CPropPageFilename::OnApply() {
  if (!m_info) return TRUE;
  if (!UpdateData(TRUE)) return FALSE;
  // The comparison must come before the assignment below. A name left as it was does not set the
  // flag, and one set earlier stays set.
  if (m_info->Name != m_name) m_info->NameTypedInDialog = true;
  m_info->Name = m_name;
  m_info->OverwriteProperties = m_overwriteProperties != 0;
  return CPropertyPage::OnApply();
}

// E-mail.

BEGIN_MESSAGE_MAP(CPropPageEmail, CPropertyPage)
ON_BN_CLICKED(kEmailEnabled, &CPropPageEmail::OnEnableClicked)
END_MESSAGE_MAP()

CPropPageEmail::CPropPageEmail() : CPropertyPage(static_cast<UINT>(IDD)) {}

void CPropPageEmail::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  if (!m_info) return;
  DDX_Check(dx, kEmailEnabled, m_enabled);
  DDX_Check(dx, kEmailConfirm, m_confirm);
  DDX_Text(dx, IDC_PE_TO, m_info->EmailTo);
  DDX_Text(dx, IDC_PE_CC, m_info->EmailCc);
  DDX_Text(dx, IDC_PE_BCC, m_info->EmailBcc);
  DDX_Text(dx, IDC_PE_SUBJECT, m_info->EmailSubject);
  DDX_Text(dx, IDC_PE_MESSAGE, m_info->EmailBody);
}

BOOL CPropPageEmail::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (!m_info) return TRUE;
  m_enabled = m_info->EmailEnabled ? 1 : 0;
  m_confirm = m_info->EmailDialog ? 1 : 0;
  // Shows the two check boxes just loaded; UpdateEnabling then reads the enabling one back from
  // its control.
  UpdateData(FALSE);
  UpdateEnabling();
  return TRUE;
}

void CPropPageEmail::UpdateEnabling() {
  bool enabled = IsDlgButtonChecked(kEmailEnabled) == BST_CHECKED;
  for (int id : kEmailEdits) EnableDlgItem(m_hWnd, id, enabled);
  EnableDlgItem(m_hWnd, kEmailConfirm, enabled);
}

void CPropPageEmail::OnEnableClicked() {
  if (m_info) m_info->EmailEnabled = IsDlgButtonChecked(kEmailEnabled) == BST_CHECKED;
  UpdateEnabling();
}

// Stores the page and, if mailing is on, insists on a recipient and a subject. With mailing off,
// both may stay empty.
BOOL CPropPageEmail::OnApply() {
  if (!m_info) return TRUE;
  if (!UpdateData(TRUE)) return FALSE;
  m_info->EmailEnabled = m_enabled != 0;
  m_info->EmailDialog = m_confirm != 0;
  if (m_info->EmailEnabled) {
    // Trimming comes first, so an address of blanks alone counts as empty and is refused.
    m_info->EmailTo.Trim();
    m_info->EmailSubject.Trim();
    const char* refusal = nullptr;
    if (m_info->EmailTo.IsEmpty()) refusal = "Please specify outgoing email address.";
    else if (m_info->EmailSubject.IsEmpty()) refusal = "Please specify email subject line.";
    if (refusal) {
      // Puts the trimmed texts back into the edits, so the user sees what was judged.
      UpdateData(FALSE);
      // The refusal is about this page: bring it forward.
      if (CPropertySheet* sheet = GetSheet()) sheet->SetActivePage(this);
      AfxMessageBox(refusal, MB_OK);
      // FALSE keeps the sheet open. The values already stored are in the sheet's working copy, so
      // a later Cancel still discards them.
      return FALSE;
    }
  }
  return CPropertyPage::OnApply();
}

bool ShowDocumentPropertiesSheet(CWnd* parent, COutputDocumentInfo& info) {
  COutputDocumentInfo copy = info;
  CPropertySheet sheet("Document Properties", parent);
  sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
  CPropPageFilename filename;
  filename.m_info = &copy;
  CPropPageEmail email;
  email.m_info = &copy;
  // The sheet keeps pointers to the pages, so both must live until DoModal returns, as these
  // locals do.
  sheet.AddPage(&filename);
  sheet.AddPage(&email);
  if (sheet.DoModal() != IDOK) return false;
  info = copy;
  return true;
}
