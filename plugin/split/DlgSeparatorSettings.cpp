#include "split/DlgSeparatorSettings.h"

#include <algorithm>
#include <cmath>

#include "DialogIds.h"
#include "common/HelpFile.h"
#include "common/LanguageTable.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "selection/SeparatorPages.h"
#include "split/DlgTextFromPage.h"
#include "split/DlgTextSearch.h"
#include "split/SplitOutputSettings.h"
#include "win/WinUser.h"

namespace {

constexpr int kSlider = IDD_BLANK_PAGE_SETTINGS_SLIDER;
constexpr int kPreview = IDD_BLANK_PAGE_SETTINGS_PREVIEW;
constexpr int kSpin = IDD_BLANK_PAGE_SETTINGS_SPIN;
constexpr int kSampleEdit = IDD_BLANK_PAGE_SETTINGS_PAGE;
constexpr int kSetFromPage = IDD_BLANK_PAGE_SETTINGS_FROM_PAGE;

}  // namespace

// ---------------------------------------------------------------------------
// Blank image pages

BEGIN_MESSAGE_MAP(CBlankImageSettingsDialog, CDialog)
ON_BN_CLICKED(IDD_BLANK_PAGE_SETTINGS_DEFAULT, &CBlankImageSettingsDialog::OnSetToDefault)
ON_BN_CLICKED(kSetFromPage, &CBlankImageSettingsDialog::OnSetFromPage)
ON_EN_CHANGE(kSampleEdit, &CBlankImageSettingsDialog::OnSamplePageChanged)
END_MESSAGE_MAP()

CBlankImageSettingsDialog::CBlankImageSettingsDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

void CBlankImageSettingsDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kSlider, m_slider);
  DDX_Control(dx, kSpin, m_spin);
  if (dx->m_bSaveAndValidate) m_threshold = m_slider.GetPos();
  else m_slider.SetPos(m_threshold);
  DDX_Text(dx, kSampleEdit, m_samplePage);
}

int CBlankImageSettingsDialog::ActivePageCount() const {
  PDDoc doc = GetActivePDDoc();
  return doc ? std::max(PDDocGetNumPages(doc), 0) : 0;
}

BOOL CBlankImageSettingsDialog::OnInitDialog() {
  m_filling = true;
  CDialog::OnInitDialog();
  m_threshold = std::clamp(int(m_threshold), 0, int(MaxThreshold));
  m_slider.SetRange(0, MaxThreshold);
  m_slider.SetPageSize(10);
  m_slider.SetLineSize(1);
  m_slider.SetTicFreq(10);
  int pages = ActivePageCount();
  bool haveDocument = pages > 0;
  m_spin.SetBuddy(GetDlgItem(kSampleEdit));
  m_spin.SetRange32(1, std::max(pages, 1));
  for (int id : {kSpin, kSampleEdit, kSetFromPage}) EnableDlgItem(m_hWnd, id, haveDocument);
  m_preview.SubclassDlgItem(kPreview, this);
  m_preview.m_nPageIndex = haveDocument ? std::clamp(m_samplePage, 1, pages) - 1 : -1;
  UpdateData(FALSE);
  m_filling = false;
  return TRUE;
}

void CBlankImageSettingsDialog::OnSetToDefault() {
  m_threshold = DefaultThreshold;
  m_slider.SetPos(m_threshold);
}

void CBlankImageSettingsDialog::OnSamplePageChanged() {
  if (m_filling || !m_preview.m_hWnd) return;
  m_samplePage = int(GetDlgItemInt(kSampleEdit, nullptr, TRUE));
  if (m_samplePage < 1) m_samplePage = 1;
  int pages = ActivePageCount();
  if (pages > 0 && m_samplePage >= pages) m_samplePage = pages;
  m_preview.m_nPageIndex = pages > 0 ? m_samplePage - 1 : -1;
  m_preview.Refresh();
}

void CBlankImageSettingsDialog::OnSetFromPage() {
  m_samplePage = int(GetDlgItemInt(kSampleEdit, nullptr, TRUE));
  if (m_samplePage < 1) m_samplePage = 1;
  int pages = ActivePageCount();
  if (pages <= 0) return;
  m_samplePage = std::min(m_samplePage, pages);
  CAcrobatDoc doc(true);
  CAcrobatPage page;
  double white = 1.0;
  if (!doc.GetPage(page, m_samplePage - 1) || !page.GetWhiteRatio(white)) {
    AVAlertNote("Please select a different page.");
    return;
  }
  // The smaller of the white and the inked share: a page of much ink is
  // measured by its white.
  double ratio = white > 0.5 ? 1.0 - white : white;
  double x = ratio * 10000.0;
  if (x < 0 || x > MaxThreshold) {
    AVAlertNote("Image parameters are outside of the valid range for a blank page. Please select a different page.");
    return;
  }
  // A share that is a whole number of units in decimal (0.05 %) comes back
  // from the binary arithmetic a hair below it.
  m_threshold = int(std::floor(x + 1e-6)) + 1;
  m_filling = true;
  UpdateData(FALSE);
  m_filling = false;
}

BEGIN_MESSAGE_MAP(CDlgBlankPageSettings, CBlankImageSettingsDialog)
ON_BN_CLICKED(IDD_BLANK_PAGE_SETTINGS_HELP, &CDlgBlankPageSettings::OnHelp)
END_MESSAGE_MAP()

CDlgBlankPageSettings::CDlgBlankPageSettings(CWnd* parent)
    : CBlankImageSettingsDialog(static_cast<UINT>(IDD), parent) {}

void CDlgBlankPageSettings::OnHelp() { OpenHelpTopic("SplitByBlankImage.htm"); }

CDlgBlankImageSettings::CDlgBlankImageSettings(CWnd* parent)
    : CBlankImageSettingsDialog(static_cast<UINT>(IDD), parent) {}

// ---------------------------------------------------------------------------
// Pages matching a text

BEGIN_MESSAGE_MAP(CDlgTextSeparatorSettings, CDialog)
ON_BN_CLICKED(IDC_TS_AREA, &CDlgTextSeparatorSettings::OnAreaFilterClicked)
ON_BN_CLICKED(IDC_TS_EDIT_AREA, &CDlgTextSeparatorSettings::OnEditArea)
ON_BN_CLICKED(IDC_TEXT_SEPARATOR_TS_PATTERN_HELP, &CDlgTextSeparatorSettings::OnPatternHelp)
ON_BN_CLICKED(IDC_TEXT_SEPARATOR_TS_HELP, &CDlgTextSeparatorSettings::OnHelp)
END_MESSAGE_MAP()

CDlgTextSeparatorSettings::CDlgTextSeparatorSettings(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgTextSeparatorSettings::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDOK, m_okButton);
  DDX_Control(dx, IDC_TS_EDIT_AREA, m_editAreaButton);
  DDX_Text(dx, IDC_TS_PATTERN, m_searchText);
  DDX_Check(dx, IDC_TS_REGEXP, m_regExp);
  DDX_Check(dx, IDC_TS_WORDS, m_wholeWords);
  DDX_Check(dx, IDC_TS_CASE, m_matchCase);
  DDX_Check(dx, IDC_TS_AREA, m_areaFilter);
  DDX_Check(dx, IDC_TS_EXCLUDE, m_excludeSeparatorPages);
  DDX_Check(dx, IDC_TS_COMBINE, m_combine);
  DDX_Check(dx, IDC_TS_BEFORE, m_includePagesBefore);
}

BOOL CDlgTextSeparatorSettings::OnInitDialog() {
  m_searchText = m_query.Pattern;
  m_regExp = m_query.UseRegExp;
  m_wholeWords = m_query.WholeWords;
  m_matchCase = m_query.MatchCase;
  m_areaFilter = m_query.UseAreaFilter;
  m_excludeSeparatorPages = m_query.ExcludeSeparatorPages;
  m_combine = m_query.CombineIntoOneDocumentBasedOnText;
  m_includePagesBefore = m_query.IncludePagesBeforeFirstMatch;
  CDialog::OnInitDialog();
  CheckRadioButton(IDC_TS_FIRST, IDC_TS_LAST, m_query.PrevBreakPage ? IDC_TS_LAST : IDC_TS_FIRST);
  m_editAreaButton.EnableWindow(m_areaFilter ? TRUE : FALSE);
  ShowArea();
  return TRUE;
}

void CDlgTextSeparatorSettings::ShowArea() {
  const struct {
    int id;
    ASFixed edge;
  } edges[] = {{IDC_TS_LEFT, m_query.AreaLeft},
               {IDC_TS_RIGHT, m_query.AreaRight},
               {IDC_TS_TOP, m_query.AreaTop},
               {IDC_TS_BOTTOM, m_query.AreaBottom}};
  for (const auto& e : edges) SetDlgItemText(e.id, FormatAreaEdge(e.edge));
}

void CDlgTextSeparatorSettings::OnAreaFilterClicked() {
  m_editAreaButton.EnableWindow(IsDlgButtonChecked(IDC_TS_AREA) == BST_CHECKED ? TRUE : FALSE);
}

void CDlgTextSeparatorSettings::OnEditArea() {
  CDlgTextFromPage picker(this);
  picker.m_rect = ASFixedRect{m_query.AreaLeft, m_query.AreaTop, m_query.AreaRight, m_query.AreaBottom};
  picker.m_caption = "Text Search Area";
  picker.m_message =
      "This dialog provides a way to define location of the text that will be searched for matching text patterns.";
  if (picker.DoModal() != IDOK) return;
  m_query.AreaLeft = picker.m_rect.left;
  m_query.AreaTop = picker.m_rect.top;
  m_query.AreaRight = picker.m_rect.right;
  m_query.AreaBottom = picker.m_rect.bottom;
  ShowArea();
}

void CDlgTextSeparatorSettings::OnPatternHelp() { OpenHelpTopic("UsingPatterns.htm"); }
void CDlgTextSeparatorSettings::OnHelp() { OpenHelpTopic("SplitBySeparator.htm"); }

void CDlgTextSeparatorSettings::OnOK() {
  if (!UpdateData(TRUE)) return;
  // Only emptiness is refused: the expression is compiled when the split
  // runs.
  if (m_searchText.IsEmpty()) {
    ShowLangAlert("IDS_SEARCH_PATTERN_IS_EMPTY_OR_INVALID");
    return;
  }
  m_query.Pattern = m_searchText;
  m_query.UseRegExp = m_regExp != 0;
  m_query.WholeWords = m_wholeWords != 0;
  m_query.MatchCase = m_matchCase != 0;
  m_query.UseAreaFilter = m_areaFilter != 0;
  m_query.ExcludeSeparatorPages = m_excludeSeparatorPages != 0;
  m_query.CombineIntoOneDocumentBasedOnText = m_combine != 0;
  m_query.IncludePagesBeforeFirstMatch = m_includePagesBefore != 0;
  m_query.PrevBreakPage = IsDlgButtonChecked(IDC_TS_LAST) == BST_CHECKED;
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// Pages with keywords of a list

BEGIN_MESSAGE_MAP(CDlgListOfKeywordsSettings, CDialogEx)
ON_BN_CLICKED(IDC_KW_HELP, &CDlgListOfKeywordsSettings::OnHelp)
END_MESSAGE_MAP()

CDlgListOfKeywordsSettings::CDlgListOfKeywordsSettings(CWnd* parent) : CDialogEx(static_cast<UINT>(IDD), parent) {}

void CDlgListOfKeywordsSettings::DoDataExchange(CDataExchange* dx) {
  CDialogEx::DoDataExchange(dx);
  DDX_Check(dx, IDC_KW_CASE, m_matchCase);
  DDX_Check(dx, IDC_KW_WORDS, m_wholeWords);
  DDX_Check(dx, IDC_KW_BEFORE, m_includePagesBefore);
  DDX_Check(dx, IDC_KW_DUPLICATES, m_allowDuplicatePages);
  DDX_Check(dx, IDC_KW_COMBINE, m_combine);
}

BOOL CDlgListOfKeywordsSettings::OnInitDialog() {
  m_matchCase = m_query.MatchCase;
  m_wholeWords = m_query.WholeWords;
  m_includePagesBefore = m_query.IncludePagesBeforeFirstMatch;
  m_allowDuplicatePages = m_query.AllowDuplicateSplitPages;
  m_combine = m_query.CombineIntoOneDocumentBasedOnText;
  CDialogEx::OnInitDialog();
  SetRichEditText(::GetDlgItem(m_hWnd, IDC_KW_LIST), m_query.Pattern);
  return TRUE;
}

void CDlgListOfKeywordsSettings::OnHelp() { OpenHelpTopic("SplitByKeywordList.htm"); }

void CDlgListOfKeywordsSettings::OnOK() {
  if (!UpdateData(TRUE)) return;
  GetRichEditText(::GetDlgItem(m_hWnd, IDC_KW_LIST), m_query.Pattern);
  m_query.MatchCase = m_matchCase != 0;
  m_query.WholeWords = m_wholeWords != 0;
  m_query.IncludePagesBeforeFirstMatch = m_includePagesBefore != 0;
  m_query.AllowDuplicateSplitPages = m_allowDuplicatePages != 0;
  m_query.CombineIntoOneDocumentBasedOnText = m_combine != 0;
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// A change of page size

CDlgSplitByPageSizeOptions::CDlgSplitByPageSizeOptions(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgSplitByPageSizeOptions::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_PS_TOLERANCE, m_tolerance);
  DDX_Check(dx, IDC_PS_COMBINE, m_combine);
}

void CDlgSplitByPageSizeOptions::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (m_tolerance < 0) {
    AfxMessageBox("Tolerance should be greater or equal than zero. Please enter a valid value.", MB_OK);
    return;
  }
  // The outputs are named by page sizes counted in units of the tolerance:
  // a tolerance of 0 gives no such unit.
  if (m_tolerance == 0) {
    AfxMessageBox("Tolerance should be greater than zero. Please enter a valid value.", MB_OK);
    return;
  }
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// Pages with a rubber stamp

BEGIN_MESSAGE_MAP(CDlgSplitByStampedPages, CDialog)
ON_BN_CLICKED(IDC_SST_HELP, &CDlgSplitByStampedPages::OnHelp)
END_MESSAGE_MAP()

CDlgSplitByStampedPages::CDlgSplitByStampedPages(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgSplitByStampedPages::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Check(dx, IDC_SST_COMBINE, m_combine);
}

void CDlgSplitByStampedPages::OnHelp() { OpenHelpTopic("SplitByStamps.htm"); }

// ---------------------------------------------------------------------------
// The split settings dialog's separator options

namespace {

// A separator dialog over a copy of a query, taken back after OK.
template <class Dialog>
bool EditQuery(CWnd* parent, CTextQuery& query) {
  Dialog dialog(parent);
  dialog.m_query = query;
  if (dialog.DoModal() != IDOK) return false;
  query = dialog.m_query;
  return true;
}

}  // namespace

bool EditSeparatorOptions(CWnd* parent, int separatorType, CSplitOutputSettings& output) {
  switch (separatorType) {
    case kSeparatorAlmostBlank: {
      CDlgBlankPageSettings dialog(parent);
      dialog.m_threshold = output.BlankImageThreshold;
      if (dialog.DoModal() != IDOK) return false;
      output.BlankImageThreshold = dialog.m_threshold;
      return true;
    }
    case kSeparatorMatchingText: return EditQuery<CDlgTextSeparatorSettings>(parent, output.SeparatorQuery);
    case kSeparatorKeywords: return EditQuery<CDlgListOfKeywordsSettings>(parent, output.SeparatorQuery);
    case kSeparatorSizeChange: {
      CDlgSplitByPageSizeOptions dialog(parent);
      dialog.m_tolerance = output.BlankImageThreshold;
      dialog.m_combine = output.TextChangeQuery.CombineIntoOneDocumentBasedOnText;
      if (dialog.DoModal() != IDOK) return false;
      output.BlankImageThreshold = dialog.m_tolerance;
      output.TextChangeQuery.CombineIntoOneDocumentBasedOnText = dialog.m_combine != 0;
      return true;
    }
    case kSeparatorStamp: {
      CDlgSplitByStampedPages dialog(parent);
      dialog.m_combine = output.TextChangeQuery.CombineIntoOneDocumentBasedOnText;
      if (dialog.DoModal() != IDOK) return false;
      output.TextChangeQuery.CombineIntoOneDocumentBasedOnText = dialog.m_combine != 0;
      return true;
    }
    default: return false;
  }
}
