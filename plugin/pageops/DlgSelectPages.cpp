/*
 * Lets the user tick which of the offered pages to keep. m_pages carries the offer in and the
 * choice out; in between, each list line holds its 0-based page number as item data, which both
 * navigation and OK read instead of the line's text.
 */
#include "pageops/DlgSelectPages.h"

#include "DialogIds.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "win/WinUser.h"

namespace {
constexpr int kPageList = IDC_SP_PAGES;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgSelectPages, CDialog)
ON_LBN_SELCHANGE(kPageList, &CDlgSelectPages::OnSelChange)
END_MESSAGE_MAP()

CDlgSelectPages::CDlgSelectPages(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgSelectPages::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kPageList, m_list);
}

BOOL CDlgSelectPages::OnInitDialog() {
  CDialog::OnInitDialog();
  m_list.ResetContent();
  m_list.SetItemHeight(0, static_cast<UINT>(GetSystemMetrics(SM_CYMENU)));
  for (INT_PTR i = 0; i < m_pages.GetSize(); ++i) {
    CStringA line;
    line.Format("Page %d", static_cast<int>(m_pages[i]) + 1);
    int item = m_list.AddString(line);
    // Uses the index AddString returned, so number and tick land on the right line even if the
    // list sorts itself. Page 0 reads "Page 1".
    m_list.SetItemData(item, m_pages[i]);
    m_list.SetCheck(item, 1);
  }
  // Selecting by code sends no selection notification, so opening the dialog does not move the
  // document's view.
  m_list.SetCurSel(0);
  return TRUE;
}

void CDlgSelectPages::OnSelChange() {
  int item = m_list.GetCurSel();
  if (item < 0) return;
  int page = static_cast<int>(m_list.GetItemData(item));
  if (m_navigateByScript) GoToPageByJavaScript(page);
  else GoToPageAndSelectArea(page);
}

void CDlgSelectPages::OnOK() {
  // The array is rebuilt from the ticks; with none ticked it ends up empty and the dialog still
  // returns OK.
  m_pages.RemoveAll();
  for (int i = 0; i < m_list.GetCount(); ++i)
    if (m_list.GetCheck(i)) m_pages.Add(static_cast<DWORD>(m_list.GetItemData(i)));
  CDialog::OnOK();
}
