/*
 * Lets the user browse for a text file to import page ranges from and previews its lines. OnBrowse
 * fills m_path and m_preview and pushes both to the controls with UpdateData(FALSE). The import
 * itself is not done here; the caller gets the path once OnOK has accepted it.
 */
#include "split/DlgSelectInputTextFile.h"

#include "DialogIds.h"
#include "common/HelpFile.h"
#include "split/PageRangeImport.h"

BEGIN_MESSAGE_MAP(CDlgSelectInputTextFile, CDialog)
ON_BN_CLICKED(IDC_BROWSE, &CDlgSelectInputTextFile::OnBrowse)
ON_BN_CLICKED(IDC_VIEW_FORMAT, &CDlgSelectInputTextFile::OnViewFormat)
END_MESSAGE_MAP()

CDlgSelectInputTextFile::CDlgSelectInputTextFile(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgSelectInputTextFile::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_INPUT_TEXT_FILE, m_path);
  DDX_Text(dx, IDC_INPUT_TEXT_PREVIEW, m_preview);
}

void CDlgSelectInputTextFile::OnBrowse() {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "ASCII text file (*.txt)|*.txt; *.txt|All Files (*.*)|*.*||", this);
  if (dialog.DoModal() != IDOK) return;
  m_path = dialog.GetPathName();
  CImportFileLines lines;
  if (!lines.Open(m_path)) {
    UpdateData(FALSE);
    AfxMessageBox("Error opening input file.");
    return;
  }
  // The preview shows the lines as the import reads them.
  m_preview.Empty();
  // The line break is added back by hand as CR LF, which a multi-line edit control needs to start
  // a new line.
  CStringA line;
  while (lines.Next(line)) m_preview += line + "\r\n";
  UpdateData(FALSE);
}

// docs/page-range-import.md describes the format for readers of the sources.
void CDlgSelectInputTextFile::OnViewFormat() { OpenHelpTopic("ImportFromTextFormat.htm"); }

// Only a missing path is refused; the file's contents are not examined. The base call then runs
// the exchange and closes the dialog.
void CDlgSelectInputTextFile::OnOK() {
  if (m_path.IsEmpty()) {
    AfxMessageBox("Please select an input text file for import.");
    return;
  }
  CDialog::OnOK();
}
