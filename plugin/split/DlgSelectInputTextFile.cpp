#include "split/DlgSelectInputTextFile.h"

#include "split/PageRangeImport.h"

BEGIN_MESSAGE_MAP(CDlgSelectInputTextFile, CDialog)
  ON_BN_CLICKED(1009, &CDlgSelectInputTextFile::OnBrowse)
  ON_BN_CLICKED(1045, &CDlgSelectInputTextFile::OnViewFormat)
END_MESSAGE_MAP()

CDlgSelectInputTextFile::CDlgSelectInputTextFile(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgSelectInputTextFile::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, 1302, m_path);
  DDX_Text(dx, 1303, m_preview);
}

void CDlgSelectInputTextFile::OnBrowse() {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "ASCII text file (*.txt)|*.txt; *.txt|All Files (*.*)|*.*||", this);
  if (dialog.DoModal() != IDOK) return;
  m_path = dialog.GetPathName();
  CImportFileLines lines;
  if (!lines.Open(ToWide(m_path))) {
    UpdateData(FALSE);
    AfxMessageBox("Error opening input file.");
    return;
  }
  // The preview shows the lines as the import reads them.
  m_preview.Empty();
  CStringA line;
  while (lines.Next(line)) m_preview += line + "\r\n";
  UpdateData(FALSE);
}

void CDlgSelectInputTextFile::OnViewFormat() {
  // The help topic "ImportFromTextFormat.htm" belongs to the application's
  // help viewer, which this plug-in does not make: docs/page-range-import.md
  // describes the format.
}

void CDlgSelectInputTextFile::OnOK() {
  if (m_path.IsEmpty()) {
    AfxMessageBox("Please select an input text file for import.");
    return;
  }
  CDialog::OnOK();
}
