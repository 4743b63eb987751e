#include "split/DlgSelectInputType.h"

#include "win/WinUser.h"

namespace {
constexpr int kCurrentDocument = 1519;
constexpr int kManyFiles = 1520;
}  // namespace

CDlgSelectInputType::CDlgSelectInputType(CWnd* parent) : CDialogEx(static_cast<UINT>(IDD), parent) {}

BOOL CDlgSelectInputType::OnInitDialog() {
  CDialogEx::OnInitDialog();
  CheckRadioButton(kCurrentDocument, kManyFiles, m_useCurrentDocument ? kCurrentDocument : kManyFiles);
  return TRUE;
}

void CDlgSelectInputType::OnOK() {
  m_useCurrentDocument = IsDlgButtonChecked(kCurrentDocument) == BST_CHECKED;
  EndDialog(IDOK);
}
