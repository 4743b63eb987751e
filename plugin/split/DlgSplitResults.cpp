#include "split/DlgSplitResults.h"

#include "DialogIds.h"
#include "common/Filename.h"
#include "common/SystemUtils.h"
#include "win/WinUser.h"

BEGIN_MESSAGE_MAP(CDlgSplitResults, CDialog)
ON_BN_CLICKED(IDC_RESULTS_OPEN_FOLDER, &CDlgSplitResults::OnOpenOutputFolder)
ON_BN_CLICKED(IDC_RESULTS_VIEW_ERRORS, &CDlgSplitResults::OnViewErrors)
END_MESSAGE_MAP()

CDlgSplitResults::CDlgSplitResults(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgSplitResults::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_RESULTS_LIST, m_list);
  DDX_Text(dx, IDC_RESULTS_SUMMARY, m_summary);
  DDX_Check(dx, IDC_RESULTS_OPEN_REPORT, m_openReportCheck);
}

BOOL CDlgSplitResults::OnInitDialog() {
  m_openReportCheck = m_openReport;
  CDialog::OnInitDialog();
  HWND summary = ::GetDlgItem(m_hWnd, IDC_RESULTS_SUMMARY);
  // Two units smaller, whichever sign the control's font height has.
  int height = GetControlFontHeight(summary);
  if (CreateBoldFont(summary, m_summaryFont, height < 0 ? 2 : -2, "Tahoma"))
    if (CWnd* w = GetDlgItem(IDC_RESULTS_SUMMARY)) w->SetFont(&m_summaryFont);
  // The picture beside the summary; module pictures are read as icons here.
  HANDLE picture = LoadImageA(GetModuleInstance(), MAKEINTRESOURCEA(180), IMAGE_ICON, 48, 48, LR_SHARED);
  ::SendMessageA(::GetDlgItem(m_hWnd, IDC_RESULTS_BITMAP), STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(picture));

  RECT area{};
  m_list.GetClientRect(&area);
  m_list.InsertColumn(0, "List of Output Files:", LVCFMT_LEFT, area.right - area.left - 1);
  int row = 0;
  for (INT_PTR i = 0; i < m_outputFiles.GetSize(); ++i, ++row) {
    m_list.InsertItem(row, "");
    m_list.SetItemText(row, 0, GetFileName(m_outputFiles[i]).GetString());
  }
  for (INT_PTR i = 0; i < m_lines.GetSize(); ++i, ++row) {
    m_list.InsertItem(row, "");
    m_list.SetItemText(row, 0, m_lines[i].GetString());
  }
  if (CWnd* errors = GetDlgItem(IDC_RESULTS_VIEW_ERRORS))
    errors->ShowWindow(m_errorLogPath.IsEmpty() ? SW_HIDE : SW_SHOW);
  if (CWnd* folder = GetDlgItem(IDC_RESULTS_OPEN_FOLDER))
    folder->ShowWindow(m_outputFolder.IsEmpty() ? SW_HIDE : SW_SHOW);
  if (CWnd* report = GetDlgItem(IDC_RESULTS_OPEN_REPORT)) report->EnableWindow(m_reportChoiceOffered);
  return TRUE;
}

void CDlgSplitResults::OnOpenOutputFolder() {
  ShellExecuteQuoted(m_outputFolder, u"open", nullptr, SW_SHOW);
  OnOK();
}

void CDlgSplitResults::OnViewErrors() {
  if (!m_errorLogPath.IsEmpty()) ShellExecuteQuoted(m_errorLogPath, u"open", nullptr, SW_SHOW);
}

void CDlgSplitResults::OnOK() {
  if (!UpdateData(TRUE)) return;
  m_openReport = m_openReportCheck != 0;
  EndDialog(IDOK);
}
