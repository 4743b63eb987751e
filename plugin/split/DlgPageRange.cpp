/*
 * Edits the page selections of a split in three dialogs: a numbered range with watermark settings,
 * pages found by text search, and pages found by their elements. In each, a Set method turns the
 * record into fields before the dialog opens, and a Get method turns the fields back into a
 * record. In the range dialog the first page, page count and last page depend on each other: a
 * change is read with ReadNumbers, the other numbers are adjusted, and WriteNumbers shows them
 * with m_writing set, so that the change handlers ignore the echo.
 */
#include "split/DlgPageRange.h"

#include <algorithm>

#include "DialogIds.h"
#include "common/LanguageTable.h"
#include "common/RegularExpression.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "split/DlgSelectBookmark.h"
#include "split/DlgTextFromPage.h"
#include "split/SplitCommand.h"
#include "win/WinUser.h"

namespace {

constexpr int kFirstEdit = IDC_PR_FIRST;
constexpr int kNumberEdit = IDC_PR_NUMBER;
constexpr int kLastEdit = IDC_PR_LAST;
constexpr int kEvenCheck = IDC_PR_EVEN;
constexpr int kOddCheck = IDC_PR_ODD;
constexpr int kReverseCheck = IDC_PR_REVERSE;
constexpr int kWatermarkCheck = IDC_PR_WATERMARK;
constexpr int kWatermarkText = IDC_PR_WATERMARK_TEXT;
constexpr int kSlider = IDC_PR_TRANSPARENCY;
constexpr int kTransparencyText = IDC_PR_TRANSPARENCY_TEXT;
constexpr int kBehindText = IDC_PR_BEHIND;
constexpr int kFromLastCheck = IDC_PR_FROM_LAST;
// Page numbers above this are refused: the range's first page and length
// must stay within an int together.
constexpr UINT kMaxPageNumber = 1u << 30;

// A language-table text with its one "%d" filled in. The table is a file
// beside the module, so its texts are not trusted as format strings.
CStringW WithNumber(const char* key, int number) {
  CStringW text(GetLangString(key, u""));
  CStringW digits;
  digits.Format(u"%d", number);
  int at = text.Find(u"%d");
  if (at >= 0) text = text.Left(at) + digits + text.Mid(at + 2);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Range of pages

BEGIN_MESSAGE_MAP(CDlgPageRange, CDialog)
ON_EN_CHANGE(kFirstEdit, &CDlgPageRange::OnFirstPageChanged)
ON_EN_CHANGE(kNumberEdit, &CDlgPageRange::OnNumberChanged)
ON_EN_CHANGE(kLastEdit, &CDlgPageRange::OnLastPageChanged)
ON_BN_CLICKED(kEvenCheck, &CDlgPageRange::OnParityClicked)
ON_BN_CLICKED(kOddCheck, &CDlgPageRange::OnParityClicked)
ON_BN_CLICKED(kWatermarkCheck, &CDlgPageRange::OnWatermarkClicked)
ON_BN_CLICKED(IDC_PR_FIRST_BOOKMARK, &CDlgPageRange::OnFirstFromBookmark)
ON_BN_CLICKED(IDC_PR_LAST_BOOKMARK, &CDlgPageRange::OnLastFromBookmark)
ON_NOTIFY(NM_RELEASEDCAPTURE, kSlider, &CDlgPageRange::OnTransparencyReleased)
END_MESSAGE_MAP()

CDlgPageRange::CDlgPageRange(CWnd* parent)
    : CDialog(static_cast<UINT>(IDD), parent), m_watermarkText(GetSplitFeatureState().LastWatermarkText) {}

// The transparency level is not exchanged here: OnInitDialog places the slider from m_transparency
// and OnTransparencyReleased reads it back.
void CDlgPageRange::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDOK, m_okButton);
  DDX_Control(dx, kSlider, m_transparencySlider);
  DDX_Control(dx, kBehindText, m_behindTextCheck);
  DDX_Check(dx, kWatermarkCheck, m_watermark);
  DDX_Check(dx, kEvenCheck, m_evenPages);
  DDX_Check(dx, kOddCheck, m_oddPages);
  DDX_Check(dx, kReverseCheck, m_reverseOrder);
  DDX_Text(dx, kLastEdit, m_lastPage);
  DDX_Text(dx, kNumberEdit, m_numPages);
  DDX_Text(dx, kFirstEdit, m_firstPage);
  DDX_Text(dx, kWatermarkText, m_watermarkText);
  DDX_Text(dx, IDC_PR_PAGE_COUNT, m_pageCountText);
  DDX_Check(dx, kBehindText, m_watermarkBehindText);
  DDX_Check(dx, IDC_PR_PAD, m_padToEven);
  DDX_Check(dx, kFromLastCheck, m_fromLastPage);
}

// Turns the record, whose StartPage counts from 0, into the numbers shown, which count from 1.
// StartPage 4 with 3 pages gives first 5 and last 7; counted from the last page it gives first 5
// and last 3. A negative StartPage shows as 0, which GetRange refuses.
void CDlgPageRange::SetRange(int pageCount, const CRangeOfPages& range) {
  m_documentPageCount = pageCount;
  m_firstPage = UINT(std::max(range.StartPage + 1, 0));
  m_numPages = UINT(std::max(range.NumPages, 0));
  m_fromLastPage = (range.Options & kRangeFromLast) ? 1 : 0;
  // Counted from the last page the range runs down from the first number;
  // it never goes below page 1.
  int last = m_fromLastPage ? range.StartPage + 2 - range.NumPages : range.StartPage + range.NumPages;
  m_lastPage = UINT(std::max(last, m_fromLastPage ? 1 : 0));
  bool odd = (range.Options & kRangeOddPages) != 0, even = (range.Options & kRangeEvenPages) != 0;
  // A record with neither parity option means all pages, shown as both boxes ticked. GetRange does
  // the reverse and sets no parity option when both are ticked.
  if (!odd && !even) odd = even = true;
  m_oddPages = odd ? 1 : 0;
  m_evenPages = even ? 1 : 0;
  m_watermark = (range.Options & kRangeWatermark) ? 1 : 0;
  m_reverseOrder = (range.Options & kRangeReverse) ? 1 : 0;
  m_watermarkText = range.Watermark;
  m_transparency = range.TransparencyLevel;
  m_watermarkBehindText = range.WatermarkBehindText ? 1 : 0;
  m_watermarkFontSize = range.WatermarkFontSize;
  m_padToEven = range.PadToEvenNumberOfPages ? 1 : 0;
}

// Builds the record from the fields, not from the controls, so the fields must be up to date. When
// it returns false, the watermark and padding values have already been written to the record, but
// its start, count and options are untouched.
bool CDlgPageRange::GetRange(CRangeOfPages& range) {
  unsigned options = 0;
  if (m_oddPages && !m_evenPages) options = kRangeOddPages;
  else if (m_evenPages && !m_oddPages) options = kRangeEvenPages;
  if (m_reverseOrder) options |= kRangeReverse;
  if (m_fromLastPage) options |= kRangeFromLast;
  // The watermark option needs a text as well as the tick; with an empty text the range is stored
  // without it.
  if (m_watermark && !m_watermarkText.IsEmpty()) options |= kRangeWatermark;
  range.Watermark = m_watermarkText;
  range.TransparencyLevel = m_transparency;
  range.WatermarkBehindText = m_watermarkBehindText != 0;
  range.WatermarkFontSize = m_watermarkFontSize;
  range.PadToEvenNumberOfPages = m_padToEven != 0;
  // At the limits StartPage is 2^30 - 1 and NumPages 2^30, which add up to 2147483647, the largest
  // int. One more on either side would overflow. A first page of 0 would give a StartPage of -1.
  if (m_firstPage == 0 || m_firstPage > kMaxPageNumber || m_numPages > kMaxPageNumber) return false;
  range.Reset();
  range.StartPage = int(m_firstPage) - 1;
  // A count of 0 leaves NumPages as Reset set it.
  if (m_numPages > 0) range.NumPages = int(m_numPages);
  range.Options = options;
  range.Calculate();
  return true;
}

BOOL CDlgPageRange::OnInitDialog() {
  // Filling the edits is not the user changing them.
  m_writing = true;
  // DoDataExchange writes the last page first, while the other edits are still empty. Unguarded, a
  // last page of 7 would be heard by OnLastPageChanged, which would read a first page of 0 and
  // replace the count with 8. This call also attaches the slider used below.
  CDialog::OnInitDialog();
  m_writing = false;
  // Must be set before the UpdateData(FALSE) below, which carries the text to its control. A page
  // count of 0 means the document's length is not known, and the text is left alone.
  if (m_documentPageCount > 0)
    m_pageCountText = WithNumber("IDS_THERE_ARE_TOTAL_N_PAGES_IN_CURRENT_DOCUMENT", m_documentPageCount);
  m_transparency = std::clamp(m_transparency, 0, 100);
  m_transparencySlider.SetRange(0, 100);
  m_transparencySlider.SetTicFreq(10);
  m_transparencySlider.SetPos(m_transparency);
  m_writing = true;
  UpdateData(FALSE);
  m_writing = false;
  ShowTransparency();
  EnableWatermarkControls();
  // Comes last because it reads the numbers back from the edits, which must be filled by then.
  EvaluateOkButton();
  return TRUE;
}

// An empty edit, or text that is not an unsigned number, reads as 0, and EvaluateOkButton takes a
// 0 in any of the three numbers as a reason to disable OK.
void CDlgPageRange::ReadNumbers() {
  m_firstPage = GetDlgItemInt(kFirstEdit, nullptr, FALSE);
  m_numPages = GetDlgItemInt(kNumberEdit, nullptr, FALSE);
  m_lastPage = GetDlgItemInt(kLastEdit, nullptr, FALSE);
  m_fromLastPage = IsDlgButtonChecked(kFromLastCheck) == BST_CHECKED ? 1 : 0;
  m_evenPages = IsDlgButtonChecked(kEvenCheck) == BST_CHECKED ? 1 : 0;
  m_oddPages = IsDlgButtonChecked(kOddCheck) == BST_CHECKED ? 1 : 0;
}

void CDlgPageRange::WriteNumbers() {
  // Writing an edit's text is heard as a change; these are our own.
  m_writing = true;
  const struct {
    int id;
    UINT value;
  } numbers[] = {{kFirstEdit, m_firstPage}, {kNumberEdit, m_numPages}, {kLastEdit, m_lastPage}};
  // An edit that already shows its value is not rewritten, since setting the text would move the
  // caret of the edit being typed in. An empty edit reads as 0 just like one showing 0, so the
  // length is tested too; otherwise a value of 0 would never be written into it.
  for (const auto& n : numbers)
    if (GetDlgItemInt(n.id, nullptr, FALSE) != n.value || ::GetWindowTextLengthA(::GetDlgItem(m_hWnd, n.id)) == 0)
      SetDlgItemInt(n.id, n.value, FALSE);
  m_writing = false;
}

// Derives the last page from the first page and the count, which both stay as they are. Forwards,
// first 5 with 3 pages ends at 7.
void CDlgPageRange::RecomputeLast() {
  if (m_fromLastPage) {
    // Counting down, first 10 with 3 pages ends at 8. First 2 with 5 pages gives -2, shown as 1;
    // the signed 64-bit type is needed because the unsigned fields would wrap around to a huge
    // number instead.
    long long last = (long long)m_firstPage - m_numPages + 1;
    m_lastPage = UINT(std::max(last, 1LL));
  } else {
    m_lastPage = m_firstPage + m_numPages - 1;
  }
}

void CDlgPageRange::OnFirstPageChanged() {
  if (m_writing) return;
  ReadNumbers();
  RecomputeLast();
  WriteNumbers();
}

void CDlgPageRange::OnNumberChanged() {
  if (m_writing) return;
  ReadNumbers();
  // A count of 0, which is also what an emptied edit reads as, becomes 1 and is written back, so
  // that the last page is worked out from at least one page.
  if (m_numPages == 0) m_numPages = 1;
  if (!m_fromLastPage && m_firstPage > m_lastPage) m_firstPage = m_lastPage;
  RecomputeLast();
  WriteNumbers();
  EvaluateOkButton();
}

void CDlgPageRange::OnLastPageChanged() {
  if (m_writing) return;
  ReadNumbers();
  // The last page never passes the first in the counting direction: the
  // number of pages would turn negative.
  if (!m_fromLastPage && m_lastPage < m_firstPage) m_firstPage = m_lastPage;
  if (m_fromLastPage && m_lastPage > m_firstPage) m_firstPage = m_lastPage;
  // With the first page moved above, neither subtraction can wrap below zero. Forwards, 5 to 7
  // gives 3 pages; counting down, 7 to 5 gives 3 as well. A last page of 3 entered against a first
  // page of 5 moves the first page to 3 and leaves 1 page.
  m_numPages = m_fromLastPage ? m_firstPage - m_lastPage + 1 : m_lastPage - m_firstPage + 1;
  WriteNumbers();
  EvaluateOkButton();
}

void CDlgPageRange::OnParityClicked() {
  ReadNumbers();
  EvaluateOkButton();
}

void CDlgPageRange::EvaluateOkButton() {
  ReadNumbers();
  // At least one parity box must be ticked, although GetRange would take neither as all pages.
  // Upper limits are not tested here but in OnOK, which can explain them in a message.
  bool enable = (m_evenPages || m_oddPages) && m_numPages && m_firstPage && m_lastPage;
  // The button has no window until DoDataExchange has attached it.
  if (m_okButton.m_hWnd) m_okButton.EnableWindow(enable ? TRUE : FALSE);
}

void CDlgPageRange::EnableWatermarkControls() {
  bool on = IsDlgButtonChecked(kWatermarkCheck) == BST_CHECKED;
  for (int id : {kWatermarkText, kTransparencyText, kBehindText}) EnableDlgItem(m_hWnd, id, on);
}

void CDlgPageRange::OnWatermarkClicked() { EnableWatermarkControls(); }

void CDlgPageRange::ShowTransparency() {
  CStringA text;
  text.Format("%d%%", m_transparency);
  SetDlgItemText(kTransparencyText, text);
}

void CDlgPageRange::OnTransparencyReleased(NMHDR*, LRESULT* result) {
  m_transparency = m_transparencySlider.GetPos();
  ShowTransparency();
  *result = 0;
}

// Returns a page number counted from 1, or 0 when there is none, so callers need only test for 0.
// A missing document and an unusable bookmark are reported here; cancelling the picker is silent.
UINT CDlgPageRange::PageFromBookmark() {
  if (!m_document) {
    ShowLangAlert("IDS_BOOKMARKS_NOT_AVAILABLE");
    return 0;
  }
  CDlgSelectBookmark picker(this);
  picker.m_document = m_document;
  if (picker.DoModal() != IDOK) return 0;
  // Starting at -1 means that a lookup which succeeds without setting a page is refused too.
  int page = -1;
  if (!m_document->GetBookmarkTargetPage(picker.m_bookmark, page) || page < 0) {
    ShowLangAlert("IDS_CANT_COMPUTE_RANGE_FROM_BOOKMARK");
    return 0;
  }
  return UINT(page) + 1;
}

void CDlgPageRange::OnFirstFromBookmark() {
  UINT page = PageFromBookmark();
  if (!page) return;
  // Must come before the assignment: ReadNumbers overwrites m_firstPage with what the edit still
  // shows. It also picks up the current count, which RecomputeLast keeps while moving the last
  // page.
  ReadNumbers();
  m_firstPage = page;
  RecomputeLast();
  WriteNumbers();
}

void CDlgPageRange::OnLastFromBookmark() {
  UINT page = PageFromBookmark();
  if (!page) return;
  // OnLastPageChanged takes its numbers from the edits, so the page has to be put there and not
  // just into the field. The guard stops the handler from running within SetDlgItemInt; it is then
  // called once, openly.
  m_writing = true;
  SetDlgItemInt(kLastEdit, page, FALSE);
  m_writing = false;
  OnLastPageChanged();
}

void CDlgPageRange::OnOK() {
  if (!UpdateData(TRUE)) return;
  // A number no page count reaches would turn negative in the range.
  if (m_firstPage == 0 || m_firstPage > kMaxPageNumber || m_numPages > kMaxPageNumber || m_lastPage > kMaxPageNumber) {
    ShowLangAlert("IDS_INVALID_PAGE_NUMBER_SPECIFIED_PAGE_NUMBERS_START_FROM_1");
    return;
  }
  if (m_documentPageCount > 0 && UINT(m_documentPageCount) < m_lastPage) {
    AlertNote(WithNumber("IDS_PAGE_NUMBER_OUT_OF_BOUNDS", m_documentPageCount));
    return;
  }
  CRangeOfPages range;
  // The result can be ignored, because the first check in this method has already refused every
  // value that GetRange refuses.
  GetRange(range);
  // When the document's length is not known, the range's own NumActualPages stands in for the
  // count within the document.
  int pages = m_documentPageCount > 0 ? range.GetPageCount(m_documentPageCount) : range.NumActualPages;
  if (pages <= 0) {
    ShowLangAlert("IDS_THERE_ARE_ZERO_PAGES_IN_THIS_RANGE");
    return;
  }
  // Stored only once the range has been accepted. The constructor takes it as the starting text of
  // the next dialog, where SetRange may still replace it.
  GetSplitFeatureState().LastWatermarkText = m_watermarkText;
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// Pages by text search

BEGIN_MESSAGE_MAP(CDlgPagesFromContent, CDialog)
ON_BN_CLICKED(KindSinglePage, &CDlgPagesFromContent::OnKindClicked)
ON_BN_CLICKED(KindSetOfPages, &CDlgPagesFromContent::OnKindClicked)
ON_BN_CLICKED(KindPageRanges, &CDlgPagesFromContent::OnKindClicked)
ON_BN_CLICKED(IDC_PC_FIRST_AREA, &CDlgPagesFromContent::OnAreaFilterClicked)
ON_BN_CLICKED(IDC_PC_LAST_AREA, &CDlgPagesFromContent::OnAreaFilterClicked)
ON_BN_CLICKED(IDC_PC_FIRST_EDIT_AREA, &CDlgPagesFromContent::OnFirstArea)
ON_BN_CLICKED(IDC_PC_LAST_EDIT_AREA, &CDlgPagesFromContent::OnLastArea)
ON_BN_CLICKED(IDC_PC_HELP, &CDlgPagesFromContent::OnHelp)
END_MESSAGE_MAP()

CDlgPagesFromContent::CDlgPagesFromContent(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

// The kind, the two search texts and the two areas are not exchanged here. They are kept by
// OnKindClicked, ReadTexts and PickArea.
void CDlgPagesFromContent::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PC_FIRST_GROUP, m_searchGroup);
  DDX_Check(dx, IDC_PC_EXCLUDE_LAST, m_excludeLastPage);
  DDX_Check(dx, IDC_PC_FIRST_CASE, m_firstMatchCase);
  DDX_Check(dx, IDC_PC_LAST_CASE, m_lastMatchCase);
  DDX_Check(dx, IDC_PC_FIRST_WORDS, m_firstWholeWords);
  DDX_Check(dx, IDC_PC_LAST_WORDS, m_lastWholeWords);
  DDX_Check(dx, IDC_PC_FIRST_REGEXP, m_firstRegExp);
  DDX_Check(dx, IDC_PC_LAST_REGEXP, m_lastRegExp);
  DDX_Check(dx, IDC_PC_PAD, m_padToEven);
  DDX_Check(dx, IDC_PC_FIRST_AREA, m_firstAreaFilter);
  DDX_Check(dx, IDC_PC_LAST_AREA, m_lastAreaFilter);
}

namespace {

// The query keeps an area as four separate fields, while the picker edits one rectangle. The
// initializer relies on the member order of ASFixedRect: left, top, right, bottom.
ASFixedRect AreaOf(const CTextQuery& q) { return ASFixedRect{q.AreaLeft, q.AreaTop, q.AreaRight, q.AreaBottom}; }

void SetArea(CTextQuery& q, const ASFixedRect& r) {
  q.AreaLeft = r.left;
  q.AreaTop = r.top;
  q.AreaRight = r.right;
  q.AreaBottom = r.bottom;
}

}  // namespace

void CDlgPagesFromContent::SetQuery(const CPageRangeQuery& query) {
  // m_kind holds the ID of the radio button itself, so it can go straight to CheckRadioButton. A
  // target that is neither of the two named here falls back to a single page.
  m_kind = query.Target == kQueryTargetSetOfPages   ? KindSetOfPages
           : query.Target == kQueryTargetPageRanges ? KindPageRanges
                                                    : KindSinglePage;
  const CTextQuery& first = query.FirstPageQuery;
  const CTextQuery& last = query.LastPageQuery;
  m_firstText = first.Pattern;
  m_firstRegExp = first.UseRegExp;
  m_firstMatchCase = first.MatchCase;
  m_firstWholeWords = first.WholeWords;
  m_firstAreaFilter = first.UseAreaFilter;
  m_firstArea = AreaOf(first);
  m_lastText = last.Pattern;
  m_lastRegExp = last.UseRegExp;
  m_lastMatchCase = last.MatchCase;
  m_lastWholeWords = last.WholeWords;
  m_lastAreaFilter = last.UseAreaFilter;
  m_lastArea = AreaOf(last);
  m_excludeLastPage = query.ExcludeLastPage;
}

// Ranges need both texts for the query to be enabled, the other kinds just the first. The last
// page settings are stored for every kind, so they are not lost when the kind is not a range.
void CDlgPagesFromContent::GetQuery(CPageRangeQuery& query) {
  if (m_kind == KindPageRanges) {
    query.Target = kQueryTargetPageRanges;
    query.Enable = !m_firstText.IsEmpty() && !m_lastText.IsEmpty();
  } else {
    query.Target = m_kind == KindSetOfPages ? kQueryTargetSetOfPages : kQueryTargetSinglePage;
    query.Enable = !m_firstText.IsEmpty();
  }
  CTextQuery& first = query.FirstPageQuery;
  first.Pattern = m_firstText;
  first.UseRegExp = m_firstRegExp != 0;
  first.MatchCase = m_firstMatchCase != 0;
  first.WholeWords = m_firstWholeWords != 0;
  first.UseAreaFilter = m_firstAreaFilter != 0;
  SetArea(first, m_firstArea);
  CTextQuery& last = query.LastPageQuery;
  last.Pattern = m_lastText;
  last.UseRegExp = m_lastRegExp != 0;
  last.MatchCase = m_lastMatchCase != 0;
  last.WholeWords = m_lastWholeWords != 0;
  last.UseAreaFilter = m_lastAreaFilter != 0;
  SetArea(last, m_lastArea);
  query.ExcludeLastPage = m_excludeLastPage != 0;
}

BOOL CDlgPagesFromContent::OnInitDialog() {
  CDialog::OnInitDialog();
  // Unticks the buttons with IDs from KindSinglePage to KindPageRanges and ticks m_kind, so
  // KindSetOfPages must lie between those two.
  CheckRadioButton(KindSinglePage, KindPageRanges, m_kind);
  SetRichEditText(::GetDlgItem(m_hWnd, IDC_PC_FIRST_TEXT), m_firstText);
  SetRichEditText(::GetDlgItem(m_hWnd, IDC_PC_LAST_TEXT), m_lastText);
  UpdateData(FALSE);
  // Needs the area check boxes in their final state, so it follows UpdateData(FALSE).
  Refresh();
  return TRUE;
}

void CDlgPagesFromContent::Refresh() {
  bool ranges = m_kind == KindPageRanges;
  for (int id : {IDC_PC_LAST_TEXT, IDC_PC_LAST_AREA, IDC_PC_LAST_REGEXP, IDC_PC_LAST_CASE, IDC_PC_LAST_WORDS,
                 IDC_PC_EXCLUDE_LAST})
    EnableDlgItem(m_hWnd, id, ranges);
  // The button for the last area needs two things: the range kind and its own filter ticked. This
  // is why both kind clicks and filter clicks lead to Refresh.
  EnableDlgItem(m_hWnd, IDC_PC_LAST_EDIT_AREA, ranges && IsDlgButtonChecked(IDC_PC_LAST_AREA) == BST_CHECKED);
  EnableDlgItem(m_hWnd, IDC_PC_FIRST_EDIT_AREA, IsDlgButtonChecked(IDC_PC_FIRST_AREA) == BST_CHECKED);
  m_searchGroup.SetWindowText(ranges ? "Search for First Page of the Range" : "Search for Matching Page(s)");
}

void CDlgPagesFromContent::OnKindClicked() {
  for (int kind : {KindSinglePage, KindSetOfPages, KindPageRanges})
    if (IsDlgButtonChecked(kind) == BST_CHECKED) m_kind = kind;
  Refresh();
}

void CDlgPagesFromContent::OnAreaFilterClicked() { Refresh(); }

void CDlgPagesFromContent::PickArea(ASFixedRect& area) {
  CDlgTextFromPage picker(this);
  // The picker works on its own copy, so the caller's area changes only after OK.
  picker.m_rect = area;
  picker.m_caption = "Text Search Area";
  picker.m_message = "This dialog provides a way to define location of the text that will be searched.";
  if (picker.DoModal() == IDOK) area = picker.m_rect;
}

void CDlgPagesFromContent::OnFirstArea() { PickArea(m_firstArea); }
void CDlgPagesFromContent::OnLastArea() { PickArea(m_lastArea); }

void CDlgPagesFromContent::OnHelp() { UpdateData(TRUE); }

void CDlgPagesFromContent::ReadTexts() {
  GetRichEditText(::GetDlgItem(m_hWnd, IDC_PC_FIRST_TEXT), m_firstText);
  GetRichEditText(::GetDlgItem(m_hWnd, IDC_PC_LAST_TEXT), m_lastText);
}

void CDlgPagesFromContent::OnOK() {
  if (!UpdateData(TRUE)) return;
  // UpdateData does not carry the two texts, so without this call the old ones would be checked
  // and returned.
  ReadTexts();
  // Every text is compiled as an expression whatever its box says: a
  // literal text is searched as an expression too.
  auto usable = [](const CStringW& text) { return !text.IsEmpty() && IsValidRegularExpression(text); };
  // The last text counts only for ranges, so a bad one left in its disabled box does not block the
  // other kinds. Since literal texts are compiled too, a lone opening parenthesis is refused even
  // with the expression box off.
  bool valid = usable(m_firstText) && (m_kind != KindPageRanges || usable(m_lastText));
  if (!valid) {
    ShowLangAlert("IDS_SEARCH_PATTERN_IS_EMPTY_OR_INVALID");
    return;
  }
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// Pages by element content

namespace {

// The check box and kind code of each page element, in the table's order.
struct ElementBox {
  int control;
  DWORD code;
};
// An entry's position is also its index in m_checked, shared by DoDataExchange, SetQuery and
// GetQuery. Each code here must also stand in kListOrder, or its tick would never reach the query.
constexpr ElementBox kElements[18] = {
    {IDC_EE_1077, 3},  {IDC_EE_1078, 4},  {IDC_EE_1079, 5},  {IDC_EE_1080, 16}, {IDC_EE_1081, 37}, {IDC_EE_1082, 38},
    {IDC_EE_1086, 39}, {IDC_EE_1083, 40}, {IDC_EE_1084, 41}, {IDC_EE_1085, 42}, {IDC_EE_1089, 43}, {IDC_EE_1088, 44},
    {IDC_EE_1092, 45}, {IDC_EE_1093, 46}, {IDC_EE_1091, 47}, {IDC_EE_1090, 48}, {IDC_EE_1094, 51}, {IDC_EE_1095, 52}};
// The order in which the checked kinds are listed.
constexpr DWORD kListOrder[18] = {37, 39, 38, 40, 41, 42, 4, 3, 5, 16, 47, 48, 44, 46, 45, 43, 51, 52};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgExtractByElements, CDialog)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, &CDlgExtractByElements::OnToolTipText)
END_MESSAGE_MAP()

CDlgExtractByElements::CDlgExtractByElements(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgExtractByElements::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  for (size_t i = 0; i < std::size(kElements); ++i) DDX_Check(dx, kElements[i].control, m_checked[i]);
}

// Repeated codes tick their box once. A code that is not in kElements ticks nothing, and GetQuery,
// which rebuilds the array from the boxes, will not return it.
void CDlgExtractByElements::SetQuery(const CPageRangeQuery& query) {
  std::fill(std::begin(m_checked), std::end(m_checked), 0);
  for (INT_PTR k = 0; k < query.PageAttributeArray.GetSize(); ++k)
    for (size_t i = 0; i < std::size(kElements); ++i)
      if (kElements[i].code == query.PageAttributeArray[k]) m_checked[i] = 1;
}

void CDlgExtractByElements::GetQuery(CPageRangeQuery& query) const {
  query.PageAttributeArray.RemoveAll();
  // The outer loop follows kListOrder, so the order of the result depends neither on the boxes nor
  // on the array given to SetQuery: ticks for 3, 4 and 37 come out as 37, 4, 3.
  for (DWORD code : kListOrder)
    for (size_t i = 0; i < std::size(kElements); ++i)
      if (kElements[i].code == code && m_checked[i]) query.PageAttributeArray.Add(code);
  query.Target = kQueryTargetPageElements;
  // With no box ticked the array is empty and the query is turned off.
  query.Enable = query.PageAttributeArray.GetSize() > 0;
}

BOOL CDlgExtractByElements::OnInitDialog() {
  // Tooltips are asked of the dialog (TTN_NEEDTEXT), which gives none.
  CDialog::OnInitDialog();
  return TRUE;
}

BOOL CDlgExtractByElements::OnToolTipText(UINT, NMHDR*, LRESULT* result) {
  *result = 0;
  // TRUE marks the request as handled, which ends its processing here with no text supplied.
  return TRUE;
}
