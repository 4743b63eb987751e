#include "split/DlgScripts.h"

#include "HostAPI.h"
#include "common/HelpFile.h"
#include "common/SystemUtils.h"
#include "win/WinUser.h"

BEGIN_MESSAGE_MAP(CDlgExecuteJavaScript, CDialog)
  ON_BN_CLICKED(1152, &CDlgExecuteJavaScript::OnExecuteCodeClicked)
  ON_BN_CLICKED(1153, &CDlgExecuteJavaScript::OnExecuteScriptClicked)
  ON_BN_CLICKED(1045, &CDlgExecuteJavaScript::OnHelpCode)
  ON_BN_CLICKED(1046, &CDlgExecuteJavaScript::OnHelpScript)
END_MESSAGE_MAP()

CDlgExecuteJavaScript::CDlgExecuteJavaScript(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgExecuteJavaScript::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Check(dx, 1152, m_executeCode);
  DDX_Text(dx, 1285, m_javaScriptCode);
  DDX_Check(dx, 1153, m_executeScript);
  DDX_Text(dx, 1286, m_scriptCode);
}

BOOL CDlgExecuteJavaScript::OnInitDialog() {
  CDialog::OnInitDialog();
  UpdateData(FALSE);
  EnableEdits();
  SetBoldFont(*this, m_boldFont, {1263, 1264});
  return TRUE;
}

void CDlgExecuteJavaScript::EnableEdits() {
  if (CWnd* w = GetDlgItem(1285)) w->EnableWindow(IsDlgButtonChecked(1152) == BST_CHECKED);
  if (CWnd* w = GetDlgItem(1286)) w->EnableWindow(IsDlgButtonChecked(1153) == BST_CHECKED);
}

void CDlgExecuteJavaScript::OnExecuteCodeClicked() { EnableEdits(); }
void CDlgExecuteJavaScript::OnExecuteScriptClicked() { EnableEdits(); }
void CDlgExecuteJavaScript::OnHelpCode() { OpenHelpTopic("PostProcessing.htm"); }
void CDlgExecuteJavaScript::OnHelpScript() { OpenHelpTopic("PostProcessingBatch.htm"); }

BEGIN_MESSAGE_MAP(CDlgEditScript, CDialog)
END_MESSAGE_MAP()

CDlgEditScript::CDlgEditScript(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

BOOL CDlgEditScript::OnInitDialog() {
  CDialog::OnInitDialog();
  SetRichEditText(::GetDlgItem(m_hWnd, 1388), m_script);
  if (m_helpLink.SubclassDlgItem(1353, this))
    SetUpHelpLink(m_helpLink, "PreProcessingScript.htm", "Click to read help documentation on this topic...");
  return TRUE;
}

void CDlgEditScript::OnOK() {
  GetRichEditText(::GetDlgItem(m_hWnd, 1388), m_script);
  EndDialog(IDOK);
}

void CDlgEditScript::OnCancel() {
  CStringW shown;
  GetRichEditText(::GetDlgItem(m_hWnd, 1388), shown);
  if (shown != m_script &&
      !AVAlertConfirm("All changes will be lost. Do you want to exit this dialog without saving?"))
    return;
  EndDialog(IDCANCEL);
}
