/*
 * Asks whether to work on the current document or on many files, passing the choice in and out
 * through m_useCurrentDocument.
 */
#include "split/DlgSelectInputType.h"

#include "DialogIds.h"
#include "win/WinUser.h"

namespace {
constexpr int kCurrentDocument = IDC_SIT_CURRENT;
constexpr int kManyFiles = IDC_SIT_MULTIPLE;
}  // namespace

CDlgSelectInputType::CDlgSelectInputType(CWnd* parent) : CDialogEx(static_cast<UINT>(IDD), parent) {}

BOOL CDlgSelectInputType::OnInitDialog() {
  CDialogEx::OnInitDialog();
  // Clears every button whose ID lies between the two, so they must bound the group.
  CheckRadioButton(kCurrentDocument, kManyFiles, m_useCurrentDocument ? kCurrentDocument : kManyFiles);
  return TRUE;
}

void CDlgSelectInputType::OnOK() {
  m_useCurrentDocument = IsDlgButtonChecked(kCurrentDocument) == BST_CHECKED;
  EndDialog(IDOK);
}
