/*
 * Fills and runs two modal dialogs, one listing problems in a three-column grid, the other showing
 * a text report that can be saved. The caller sets the public data members before the dialog
 * opens, since each OnInitDialog copies them into the controls once. The base OnInitDialog has to
 * run first there, because its data exchange attaches the control members used afterwards.
 */
#include "reports/ReportDialogs.h"

#include "DialogIds.h"
#include "common/SystemUtils.h"
#include "common/TextFile.h"
#include "reports/ReportIcons.h"
#include "win/CommCtrl.h"
#include "win/WinUser.h"

BEGIN_MESSAGE_MAP(CDlgErrorReport, CDialog)
END_MESSAGE_MAP()

CDlgErrorReport::CDlgErrorReport(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

CDlgErrorReport::~CDlgErrorReport() = default;

void CDlgErrorReport::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_ERROR_REPORT_HEADING, m_heading);
  DDX_Control(dx, IDC_ERROR_REPORT_LIST, m_list);
  DDX_Control(dx, IDOK, m_ok);
}

BOOL CDlgErrorReport::OnInitDialog() {
  CDialog::OnInitDialog();
  int size = IconSizeForButton(m_ok.m_hWnd);
  // The order of the two Add calls fixes the image indexes, 0 for a warning and 1 for an error,
  // which the row loop picks by m_isError.
  m_images.Create(size, size, ILC_COLOR32 | ILC_MASK, 2, 0);
  m_images.Add(LoadReportIcon(kWarningIcon, size));
  m_images.Add(LoadReportIcon(kErrorIcon, size));
  m_list.SetImageList(&m_images, LVSIL_SMALL);
  m_list.SetExtendedStyle(LVS_EX_INFOTIP | LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);

  CRect box;
  m_list.GetClientRect(&box);
  int w = box.Width();
  // The description takes what the other columns leave, less room for a scroll bar: with w = 600
  // and a metric of 17, 600 - 17 - 4 - 100 - 200 = 279.
  m_list.InsertColumn(0, " Description", LVCFMT_LEFT, w - GetSystemMetrics(SM_CXHSCROLL) - 4 - w / 6 - w / 3);
  m_list.InsertColumn(1, " File Name", LVCFMT_LEFT, w / 3);
  m_list.InsertColumn(2, "Line Number", LVCFMT_LEFT, w / 6);
  for (INT_PTR i = 0; i < m_problems.GetSize(); ++i) {
    const CProblemDescription& p = m_problems[i];
    int row = m_list.InsertItem(static_cast<int>(i), "", p.m_isError ? 1 : 0);
    m_list.SetItemText(row, 0, p.m_description.GetString());
    m_list.SetItemText(row, 1, p.m_fileName.GetString());
    CStringW line;
    line.Format(u"%d", p.m_lineNumber);
    m_list.SetItemText(row, 2, line.GetString());
  }
  return TRUE;
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgPlainReport, CDialog)
ON_BN_CLICKED(IDC_PLAIN_REPORT_SAVE, &CDlgPlainReport::OnSave)
END_MESSAGE_MAP()

CDlgPlainReport::CDlgPlainReport(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

CDlgPlainReport::~CDlgPlainReport() = default;

void CDlgPlainReport::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PLAIN_REPORT_TEXT, m_edit);
}

BOOL CDlgPlainReport::OnInitDialog() {
  CDialog::OnInitDialog();
  // Only this copy is changed; OnSave starts again from m_text, not from the control.
  CStringW shown = m_text;
  shown.Replace(u"\r\n", u"\n");
  SetRichEditText(m_edit.m_hWnd, shown);
  return TRUE;
}

void CDlgPlainReport::OnSave() {
  CFileDialog dialog(FALSE, "txt", u"Folinar Merge Linked Files Report.txt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "Text Document (*.txt)|*.txt; *.txt|All Files (*.*)|*.*||", this);
  if (dialog.DoModal() != IDOK) return;
  CStringW path = dialog.GetPathName();
  CStringW text = m_text;
  // Written back with CR LF whatever the lines were given with.
  text.Replace(u"\r\n", u"\n");
  text.Replace(u"\n", u"\r\n");
  // A failed write must not pass for a saved report.
  CTextFileWrite file;
  try {
    if (file.Open(path, CTextFileBase::UTF_8, CTextFileWrite::Mode::WholeFile)) {
      file.Write(text);
      // Success returns only here; a failed Open, a zero from Close and an exception all reach the
      // message.
      if (file.Close()) return;
    }
  } catch (const CTextFileException&) {
  }
  CStringW message = path + u"\nThe report could not be saved.";
  AfxMessageBox(message.GetString(), MB_OK | MB_ICONEXCLAMATION);
}
