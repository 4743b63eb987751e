/*
 * Moves a page selection and a blank-page threshold between the caller's fields and the controls.
 * On opening, the subset list is filled, SettingsToControls shows the selection, and
 * UpdateControls greys the range boxes unless a range is chosen. OK runs ControlsToSettings and
 * closes the dialog only if the range is accepted. Page numbers are zero-based in the selection
 * and one-based on screen.
 */
#include "pageops/DlgDeleteBlankPages.h"

#include <climits>
#include <cmath>

#include "DialogIds.h"
#include "common/SystemUtils.h"
#include "split/DlgSeparatorSettings.h"

namespace {

constexpr int kAllPages = IDC_DBP_ALL_PAGES;
constexpr int kCurrentPage = IDC_DBP_CURRENT_PAGE;
constexpr int kPageRange = IDC_DBP_PAGE_RANGE;
constexpr int kFirstPage = IDC_DBP_FIRST_PAGE;
constexpr int kLastPage = IDC_DBP_LAST_PAGE;
constexpr int kSubset = IDC_DBP_SUBSET;
constexpr int kSensitivity = IDC_DBP_SENSITIVITY;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgDeleteBlankPages, CDialog)
ON_BN_CLICKED(kAllPages, &CDlgDeleteBlankPages::UpdateControls)
ON_BN_CLICKED(kCurrentPage, &CDlgDeleteBlankPages::UpdateControls)
ON_BN_CLICKED(kPageRange, &CDlgDeleteBlankPages::UpdateControls)
ON_BN_CLICKED(kSensitivity, &CDlgDeleteBlankPages::OnSetSensitivity)
END_MESSAGE_MAP()

CDlgDeleteBlankPages::CDlgDeleteBlankPages(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgDeleteBlankPages::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kSubset, m_subset);
}

BOOL CDlgDeleteBlankPages::OnInitDialog() {
  CDialog::OnInitDialog();
  // The subset list must be filled first, because SettingsToControls selects an entry by its item
  // data.
  FillPageSubsetCombo(m_subset);
  SettingsToControls();
  UpdateControls();
  return TRUE;
}

void CDlgDeleteBlankPages::SettingsToControls() {
  // INT_MAX is caught before adding 1, which would overflow. A last page of -1 gives 0, so the
  // start page is shown instead: first 0 and last -1 appear as 1 and 1.
  m_startPage = m_selection.FirstPage == INT_MAX ? 1 : m_selection.FirstPage + 1;
  m_endPage = m_selection.LastPage + 1 > 0 ? m_selection.LastPage + 1 : m_startPage;
  SetDlgItemInt(kFirstPage, static_cast<UINT>(std::max(m_startPage, 0)), FALSE);
  SetDlgItemInt(kLastPage, static_cast<UINT>(std::max(m_endPage, 0)), FALSE);
  const int radio = m_selection.PageSelection == 1   ? kCurrentPage
                    : m_selection.PageSelection == 2 ? kPageRange
                                                     : kAllPages;
  CheckRadioButton(kAllPages, kPageRange, radio);
  if (!SelectComboItemByData(m_subset.m_hWnd, DWORD_PTR(m_selection.PageSubset))) m_subset.SetCurSel(0);
}

void CDlgDeleteBlankPages::UpdateControls() {
  const bool range = IsDlgButtonChecked(kPageRange) == BST_CHECKED;
  for (int id : {kFirstPage, kLastPage})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(range);
  if (m_noDocument)
    if (CWnd* w = GetDlgItem(kCurrentPage)) w->EnableWindow(FALSE);
}

// Returns false only for a refused range; the first and last page of the selection then keep their
// old values, although PageSelection is already 2.
bool CDlgDeleteBlankPages::ControlsToSettings() {
  if (IsDlgButtonChecked(kAllPages) == BST_CHECKED) {
    m_selection.FirstPage = 0;
    m_selection.LastPage = -1;
    m_selection.PageSelection = 0;
    m_selection.PageSubset = 0;
    m_selection.FirstPageExpression.Empty();
    m_selection.LastPageExpression.Empty();
  } else if (IsDlgButtonChecked(kCurrentPage) == BST_CHECKED) {
    m_selection.PageSelection = 1;
  } else if (IsDlgButtonChecked(kPageRange) == BST_CHECKED) {
    m_selection.PageSelection = 2;
    // Typed numbers beyond an int read as 0 and are refused as below 1.
    BOOL read = FALSE;
    const UINT first = GetDlgItemInt(kFirstPage, &read, FALSE);
    m_startPage = read && first <= INT_MAX ? static_cast<int>(first) : 0;
    const UINT last = GetDlgItemInt(kLastPage, &read, FALSE);
    m_endPage = read && last <= INT_MAX ? static_cast<int>(last) : 0;
    if (!ValidatePageRangeInput(m_startPage, m_endPage, !m_noDocument)) return false;
    m_selection.FirstPage = m_startPage - 1;
    m_selection.LastPage = m_endPage - 1;
    m_selection.FirstPageExpression.Empty();
    m_selection.LastPageExpression.Empty();
  }
  // Read after the branches because the subset applies whichever pages were chosen.
  m_selection.PageSubset = static_cast<int>(GetComboSelItemData(m_subset.m_hWnd, 0));
  return true;
}

void CDlgDeleteBlankPages::OnSetSensitivity() {
  CDlgBlankImageSettings dialog(this);
  // The sensitivity dialog works in whole steps of 0.0001, so 0.001 is passed as 10 and comes back
  // as 0.001. Rounding keeps a product that falls just short of a whole number from losing a step.
  dialog.m_threshold = static_cast<int>(std::lround(m_threshold * 10000.0));
  if (dialog.DoModal() != IDOK) return;
  m_threshold = dialog.m_threshold * 0.0001;
}

void CDlgDeleteBlankPages::OnOK() {
  if (!ControlsToSettings()) {
    AVAlertNote("Invalid page range specified. Please check parameters.");
    return;
  }
  CDialog::OnOK();
}
