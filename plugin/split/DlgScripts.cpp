/*
 * Two dialogs for entering scripts, neither of which runs or checks them. The post-processing
 * dialog pairs each of two scripts with a check box that enables its edit field, and moves its
 * values through DoDataExchange. The script editor has no exchange: it loads m_script into a rich
 * edit box on opening and reads it back in OnOK, while OnCancel uses the unchanged m_script to
 * detect edits.
 */
#include "split/DlgScripts.h"

#include "DialogIds.h"
#include "HostAPI.h"
#include "common/HelpFile.h"
#include "common/SystemUtils.h"
#include "win/WinUser.h"

BEGIN_MESSAGE_MAP(CDlgExecuteJavaScript, CDialog)
ON_BN_CLICKED(IDC_PP_EXECUTE_JS, &CDlgExecuteJavaScript::OnExecuteCodeClicked)
ON_BN_CLICKED(IDC_PP_EXECUTE_SCRIPT, &CDlgExecuteJavaScript::OnExecuteScriptClicked)
ON_BN_CLICKED(IDC_PP_JS_HELP, &CDlgExecuteJavaScript::OnHelpCode)
ON_BN_CLICKED(IDC_PP_SCRIPT_HELP, &CDlgExecuteJavaScript::OnHelpScript)
END_MESSAGE_MAP()

CDlgExecuteJavaScript::CDlgExecuteJavaScript(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgExecuteJavaScript::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Check(dx, IDC_PP_EXECUTE_JS, m_executeCode);
  DDX_Text(dx, IDC_PP_JS_CODE, m_javaScriptCode);
  DDX_Check(dx, IDC_PP_EXECUTE_SCRIPT, m_executeScript);
  DDX_Text(dx, IDC_PP_SCRIPT_CODE, m_scriptCode);
}

BOOL CDlgExecuteJavaScript::OnInitDialog() {
  CDialog::OnInitDialog();
  UpdateData(FALSE);
  // Must follow the exchange, because it reads the state of the check boxes.
  EnableEdits();
  // The font is a member because a control does not copy the font it is given, so it has to last
  // as long as the group captions that use it.
  SetBoldFont(*this, m_boldFont, {IDC_PP_JS_GROUP, IDC_PP_SCRIPT_GROUP});
  return TRUE;
}

// Unticking a box only disables its field; the text stays there and is still stored on OK, so
// ticking the box again later brings it back.
void CDlgExecuteJavaScript::EnableEdits() {
  if (CWnd* w = GetDlgItem(IDC_PP_JS_CODE)) w->EnableWindow(IsDlgButtonChecked(IDC_PP_EXECUTE_JS) == BST_CHECKED);
  if (CWnd* w = GetDlgItem(IDC_PP_SCRIPT_CODE))
    w->EnableWindow(IsDlgButtonChecked(IDC_PP_EXECUTE_SCRIPT) == BST_CHECKED);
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
  SetRichEditText(::GetDlgItem(m_hWnd, IDC_ES_SCRIPT), m_script);
  // If the link control cannot be subclassed, the link is not set up and the editor opens all the
  // same.
  if (m_helpLink.SubclassDlgItem(IDC_ES_HELP_LINK, this))
    SetUpHelpLink(m_helpLink, "PreProcessingScript.htm", "Click to read help documentation on this topic...");
  return TRUE;
}

void CDlgEditScript::OnOK() {
  GetRichEditText(::GetDlgItem(m_hWnd, IDC_ES_SCRIPT), m_script);
  EndDialog(IDOK);
}

// Escape and the window's close button arrive here too. The box's text is compared with m_script,
// which OnOK alone updates, so the question appears only when the two differ; answering no keeps
// the editor open.
void CDlgEditScript::OnCancel() {
  CStringW shown;
  GetRichEditText(::GetDlgItem(m_hWnd, IDC_ES_SCRIPT), shown);
  if (shown != m_script && !AVAlertConfirm("All changes will be lost. Do you want to exit this dialog without saving?"))
    return;
  EndDialog(IDCANCEL);
}
