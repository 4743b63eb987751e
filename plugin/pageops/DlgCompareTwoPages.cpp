/*
 * Shows two pages of the active document next to each other and measures how alike their texts
 * are. Opening measures once; after that, a changed page number goes through PageChanged, which
 * updates that side's view, drops its fingerprint and, with automatic calculation on, calls
 * CalculateSimilarity. Fingerprints are built only when missing, so changing one page keeps the
 * other side's in use. The caller has to set m_settings before opening, as no fingerprint can be
 * built without it.
 */
#include "pageops/DlgCompareTwoPages.h"

#include <cstdlib>

#include "DialogIds.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "win/WinUser.h"

namespace {

// Index 0 is the first page, on the left, and 1 the second, on the right. The spin, view and
// fingerprint members follow the same order, so one side number picks everything that belongs to a
// page.
constexpr int kPageEdits[2] = {IDC_CTP_FIRST, IDC_CTP_SECOND};
constexpr int kSpins[2] = {IDC_CTP_FIRST_SPIN, IDC_CTP_SECOND_SPIN};
constexpr int kViews[2] = {IDC_CTP_LEFT_VIEW, IDC_CTP_RIGHT_VIEW};
constexpr int kSimilarity = IDC_CTP_SIMILARITY;
constexpr int kDetails = IDC_CTP_DETAILS;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgCompareTwoPages, CDialogEx)
ON_EN_CHANGE(IDC_CTP_FIRST, &CDlgCompareTwoPages::OnFirstPageChanged)
ON_EN_CHANGE(IDC_CTP_SECOND, &CDlgCompareTwoPages::OnSecondPageChanged)
ON_BN_CLICKED(IDC_CTP_CALCULATE, &CDlgCompareTwoPages::CalculateSimilarity)
ON_BN_CLICKED(IDC_CTP_AUTO, &CDlgCompareTwoPages::OnAutoCalculate)
END_MESSAGE_MAP()

CDlgCompareTwoPages::CDlgCompareTwoPages(CWnd* parent)
    : CDialogEx(static_cast<UINT>(IDD), parent), m_dictionary(std::make_shared<CWordDictionary>()) {}

void CDlgCompareTwoPages::DoDataExchange(CDataExchange* dx) {
  CDialogEx::DoDataExchange(dx);
  DDX_Control(dx, kSpins[0], m_spins[0]);
  DDX_Control(dx, kSpins[1], m_spins[1]);
  DDX_Text(dx, kPageEdits[0], m_firstPage);
  DDX_Text(dx, kPageEdits[1], m_secondPage);
  DDX_Check(dx, IDC_CTP_AUTO, m_autoCalculate);
}

BOOL CDlgCompareTwoPages::OnInitDialog() {
  CDialogEx::OnInitDialog();
  m_document = GetActivePDDoc();
  if (m_document) {
    CAcrobatDoc doc(m_document, true);
    m_pageCount = doc.GetPageCount();
    // In a one-page document the defaults 1 and 2 both become 1, and the result then reads "Same
    // Page".
    if (m_firstPage > m_pageCount) m_firstPage = m_pageCount;
    if (m_secondPage > m_pageCount) m_secondPage = m_pageCount;
  }
  for (int side = 0; side < 2; ++side) {
    m_spins[side].SetBuddy(GetDlgItem(kPageEdits[side]));
    m_spins[side].SetRange32(1, m_pageCount);
    m_views[side].SubclassDlgItem(kViews[side], this);
    m_views[side].m_pdDoc = m_document;
    m_views[side].m_nPageIndex = (side == 0 ? m_firstPage : m_secondPage) - 1;
  }
  // Eight units larger, whichever sign the control's font height has.
  HWND similarity = ::GetDlgItem(m_hWnd, kSimilarity);
  if (CreateBoldFont(similarity, m_similarityFont, GetControlFontHeight(similarity) < 0 ? -8 : 8, "Tahoma"))
    if (CWnd* w = GetDlgItem(kSimilarity)) w->SetFont(&m_similarityFont);
  // Puts the clamped numbers into the edits, which the base call filled before the page count was
  // known. PageChanged ignores the change notices this causes, because m_ready is still false.
  UpdateData(FALSE);
  CalculateSimilarity();
  m_ready = true;
  ShowWindow(SW_SHOWMAXIMIZED);
  return TRUE;
}

std::unique_ptr<CPageFingerprint> CDlgCompareTwoPages::GetFingerprint(int page) {
  if (!m_document || !m_settings) return nullptr;
  CAcrobatDoc doc(m_document, true);
  return GetPageFingerprint(doc, page, *m_settings, m_dictionary);
}

void CDlgCompareTwoPages::CalculateSimilarity() {
  if (m_firstPage == m_secondPage) {
    SetDlgItemText(kSimilarity, "Same Page");
    return;
  }
  const int pages[2] = {m_firstPage, m_secondPage};
  // A fingerprint that could not be built stays empty and is tried again on the next call.
  for (int side = 0; side < 2; ++side)
    if (!m_fingerprints[side]) m_fingerprints[side] = GetFingerprint(pages[side] - 1);
  if (!m_fingerprints[0] || !m_fingerprints[1]) {
    // Nothing to measure: say which page could not be read rather than
    // show a similarity that was never computed.
    CStringA text;
    text.Format("The text of page %d cannot be read.", m_fingerprints[0] ? m_secondPage : m_firstPage);
    SetDlgItemText(kSimilarity, "Similarity: n/a");
    SetDlgItemText(kDetails, text);
    return;
  }
  CPageComparisonResult result;
  m_fingerprints[0]->Compare(*m_fingerprints[1], 0.3, 1000, 1000, result);
  CStringA text;
  // The cast cuts off the fraction: 0.876 shows as 87%, while m_lastSimilarity keeps the full
  // value.
  text.Format("Similarity: %d%%", static_cast<int>(result.similarity * 100.0));
  SetDlgItemText(kSimilarity, text);
  m_lastSimilarity = result.similarity;
  text.Format("Text length difference: %d (chars)\nCommon words: %d out of %d\nDifferent words: %d out of %d",
              std::abs(m_fingerprints[0]->GetTextLength() - m_fingerprints[1]->GetTextLength()), result.commonWords,
              result.totalWords, result.mismatchingWords, result.totalWords);
  SetDlgItemText(kDetails, text);
}

void CDlgCompareTwoPages::PageChanged(int side) {
  if (!m_ready) return;
  UpdateData(TRUE);
  int& page = side == 0 ? m_firstPage : m_secondPage;
  // A number out of range goes to page 1, not to the nearest page: 13 in a 12-page document
  // becomes 1.
  if (page < 1 || page > m_pageCount) {
    page = 1;
    SetDlgItemInt(kPageEdits[side], 1, FALSE);
  }
  m_views[side].m_nPageIndex = page - 1;
  m_views[side].Refresh();
  // Has to come before the recalculation, which would otherwise reuse the former page's
  // fingerprint. Both texts are cleared as well, so that with automatic calculation off no result
  // of the former pair stays on screen.
  m_fingerprints[side].reset();
  SetDlgItemText(kSimilarity, "");
  SetDlgItemText(kDetails, "");
  if (m_autoCalculate) CalculateSimilarity();
}

void CDlgCompareTwoPages::OnFirstPageChanged() { PageChanged(0); }
void CDlgCompareTwoPages::OnSecondPageChanged() { PageChanged(1); }
// Ticking the box measures nothing by itself; the next page change does.
void CDlgCompareTwoPages::OnAutoCalculate() { m_autoCalculate = IsDlgButtonChecked(IDC_CTP_AUTO) == BST_CHECKED; }

void CDlgCompareTwoPages::OnOK() {
  UpdateData(TRUE);
  CDialogEx::OnOK();
}
