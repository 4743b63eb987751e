/*
 * Edits a text search query in three dialogs that share one base. CDlgTextSearchBase copies
 * m_query to the controls in OnInitDialog and back in OnOK, and the derived dialogs add their own
 * options through InitExtra, ReadExtra and ValidateExtra. Check boxes and plain texts go through
 * DoDataExchange, whereas description, pattern and format sit in rich edits that are read and
 * written directly. The search area is the exception to the copy on OK: OnEditArea changes m_query
 * as soon as the area dialog is confirmed.
 */
#include "split/DlgTextSearch.h"

#include "DialogIds.h"
#include "common/HelpFile.h"
#include "common/SystemUtils.h"
#include "document/DistanceUnits.h"
#include "selection/DlgAddRegExpElement.h"
#include "split/DlgTextFromPage.h"
#include "win/WinUser.h"

namespace {

constexpr int kDescriptionEdit = IDC_TS_DESCRIPTION;
constexpr int kFormatEdit = IDC_TSF_FORMAT;  // of the dialog with a format

double ToDouble(ASFixed f) { return f / 65536.0; }

// Reads a wide string straight from the control; UpdateData does not cover the rich edits, so each
// one needs its own call.
CStringW RichText(HWND dialog, int id) {
  CStringW text;
  GetRichEditText(::GetDlgItem(dialog, id), text);
  return text;
}

// A control that the dialog template lacks is skipped without an error.
void Enable(CWnd* dialog, int id, bool enable) {
  if (CWnd* w = dialog->GetDlgItem(id)) w->EnableWindow(enable);
}

void Show(CWnd* dialog, int id, bool show) {
  if (CWnd* w = dialog->GetDlgItem(id)) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

}  // namespace

// Points and millimeters are cut to whole numbers while inches are rounded to two decimals: 100
// points are 35.28 mm and 1.389 in, shown as "100 pt / 35 mm / 1.39 in".
CStringA FormatAreaEdge(ASFixed edge) {
  double points = ToDouble(edge);
  CStringA text;
  text.Format("%d pt / %d mm / %4.2f in", int(PointsToDistanceUnits(points, 3)), int(PointsToDistanceUnits(points, 2)),
              RoundToDecimals(points / 72.0, 2));
  return text;
}

BEGIN_MESSAGE_MAP(CDlgTextSearchBase, CDialog)
ON_BN_CLICKED(IDC_TS_ADD_ITEM, &CDlgTextSearchBase::OnAddSearchItem)
ON_BN_CLICKED(IDC_TS_EDIT_AREA, &CDlgTextSearchBase::OnEditArea)
ON_BN_CLICKED(IDC_TS_USE_AREA, &CDlgTextSearchBase::OnAreaClicked)
ON_BN_CLICKED(IDC_TS_HELP, &CDlgTextSearchBase::OnHelp)
ON_BN_CLICKED(IDC_TS_PATTERN_HELP, &CDlgTextSearchBase::OnPatternHelp)
END_MESSAGE_MAP()

CDlgTextSearchBase::CDlgTextSearchBase(UINT templateId, const char* helpTopic, int patternEdit, CWnd* parent)
    : CDialog(templateId, parent), m_helpTopic(helpTopic), m_patternEdit(patternEdit) {}

void CDlgTextSearchBase::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Check(dx, IDC_TS_REGEX, m_regex);
  DDX_Check(dx, IDC_TS_WHOLE_WORDS, m_wholeWords);
  DDX_Check(dx, IDC_TS_MATCH_CASE, m_matchCase);
  DDX_Check(dx, IDC_TS_USE_AREA, m_area);
  DDX_Text(dx, IDC_TS_AREA_LEFT, m_areaLeft);
  DDX_Text(dx, IDC_TS_AREA_RIGHT, m_areaRight);
  DDX_Text(dx, IDC_TS_AREA_TOP, m_areaTop);
  DDX_Text(dx, IDC_TS_AREA_BOTTOM, m_areaBottom);
  DDX_Text(dx, IDC_TS_PAGE, m_pageNumber);
}

// The base class call has already exchanged the members once, before they held the query's values,
// so a second UpdateData(FALSE) is needed after they are filled.
BOOL CDlgTextSearchBase::OnInitDialog() {
  CDialog::OnInitDialog();
  SetRichEditText(::GetDlgItem(m_hWnd, kDescriptionEdit), m_query.Description);
  SetRichEditText(::GetDlgItem(m_hWnd, m_patternEdit), m_query.Pattern);
  m_regex = m_query.UseRegExp;
  m_wholeWords = m_query.WholeWords;
  m_matchCase = m_query.MatchCase;
  m_area = m_query.UseAreaFilter;
  if (!m_instruction.IsEmpty()) SetDlgItemText(IDC_TS_INSTRUCTION, m_instruction);
  // Must run before UpdateData(FALSE) below, because the derived dialogs load their check box
  // members here and the exchange then shows them.
  InitExtra();
  // Overrides the flag that came with the query. The disabled box is still read on OK, so
  // UseRegExp comes back true.
  if (m_forceRegex) {
    m_regex = 1;
    Enable(this, IDC_TS_REGEX, false);
  }
  if (!m_caption.IsEmpty()) SetWindowText(m_caption);
  UpdateData(FALSE);
  // Needs the check box already updated, since it looks at the control and not at m_area.
  EnableAreaButton();
  RefreshAreaTexts();
  if (!m_showPageNumber) {
    Show(this, IDC_TS_PAGE_LABEL, false);
    Show(this, IDC_TS_PAGE, false);
  }
  return TRUE;
}

// Asks the button itself, because a click changes the control while m_area keeps its old value
// until the next UpdateData(TRUE).
void CDlgTextSearchBase::EnableAreaButton() {
  Enable(this, IDC_TS_EDIT_AREA, IsDlgButtonChecked(IDC_TS_USE_AREA) == BST_CHECKED);
}

// These texts are for display only. OnOK reads them back into the members but never parses them;
// the exact edges stay in m_query as fixed-point values.
void CDlgTextSearchBase::RefreshAreaTexts() {
  m_areaLeft = FormatAreaEdge(m_query.AreaLeft);
  m_areaRight = FormatAreaEdge(m_query.AreaRight);
  m_areaTop = FormatAreaEdge(m_query.AreaTop);
  m_areaBottom = FormatAreaEdge(m_query.AreaBottom);
  SetDlgItemText(IDC_TS_AREA_LEFT, m_areaLeft);
  SetDlgItemText(IDC_TS_AREA_RIGHT, m_areaRight);
  SetDlgItemText(IDC_TS_AREA_TOP, m_areaTop);
  SetDlgItemText(IDC_TS_AREA_BOTTOM, m_areaBottom);
}

void CDlgTextSearchBase::OnAddSearchItem() {
  CDlgAddRegExpElement element(this);
  if (element.DoModal() != IDOK) return;
  CStringW pattern = RichText(m_hWnd, m_patternEdit);
  // The new element goes to the end of the pattern, wherever the caret is, and the whole text is
  // then written back.
  pattern += element.m_pattern;
  SetRichEditText(::GetDlgItem(m_hWnd, m_patternEdit), pattern);
}

void CDlgTextSearchBase::OnEditArea() {
  CDlgTextFromPage area(this);
  // The initializer follows the field order of ASFixedRect: left, top, right, bottom. No document
  // is set, so the area dialog falls back to the active one.
  area.m_rect = ASFixedRect{m_query.AreaLeft, m_query.AreaTop, m_query.AreaRight, m_query.AreaBottom};
  area.m_caption = "Text Search Area";
  area.m_message =
      "This dialog provides a way to define location of the text that will be searched for matching text patterns.";
  // Cancel leaves the area in m_query untouched.
  if (area.DoModal() != IDOK) return;
  m_query.AreaLeft = area.m_rect.left;
  m_query.AreaTop = area.m_rect.top;
  m_query.AreaRight = area.m_rect.right;
  m_query.AreaBottom = area.m_rect.bottom;
  RefreshAreaTexts();
}

void CDlgTextSearchBase::OnAreaClicked() { EnableAreaButton(); }

void CDlgTextSearchBase::OnHelp() { OpenHelpTopic(m_helpTopic); }

void CDlgTextSearchBase::OnPatternHelp() { OpenHelpTopic("UsingPatterns.htm"); }

// Fills m_query first and validates afterwards, so a failed check keeps the dialog open with the
// new values already in m_query. A caller should use the query only after IDOK.
void CDlgTextSearchBase::OnOK() {
  if (!UpdateData(TRUE)) return;
  m_query.Description = RichText(m_hWnd, kDescriptionEdit);
  m_query.Pattern = RichText(m_hWnd, m_patternEdit);
  m_query.UseRegExp = m_regex != 0;
  m_query.WholeWords = m_wholeWords != 0;
  m_query.MatchCase = m_matchCase != 0;
  m_query.UseAreaFilter = m_area != 0;
  // Cleared on each OK, whatever value the query came with; none of the exchanged controls carries
  // this flag.
  m_query.ExcludeSeparatorPages = false;
  // The order matters: ValidateExtra may look at fields of m_query that ReadExtra has just filled,
  // as the dialog with a format does.
  ReadExtra();
  if (!ValidateExtra()) return;
  // A hidden page number is not checked, since the user could not correct it.
  if (m_showPageNumber && m_pageNumber <= 0) {
    AfxMessageBox("Page number should be greater than zero.", MB_OK);
    return;
  }
  EndDialog(IDOK);
}

// The split's search.

CDlgTextSearch::CDlgTextSearch(CWnd* parent)
    : CDlgTextSearchBase(IDD, "SplitPatternChanges.htm", IDC_TS_PATTERN_1388, parent) {}

void CDlgTextSearch::DoDataExchange(CDataExchange* dx) {
  CDlgTextSearchBase::DoDataExchange(dx);
  DDX_Check(dx, IDC_TS_COMBINE, m_combine);
  DDX_Check(dx, IDC_TS_INCLUDE_BEFORE, m_includePagesBefore);
}

// With m_showSplitOptions off, both boxes are hidden and disabled but still loaded, so ReadExtra
// returns the two flags as they came.
void CDlgTextSearch::InitExtra() {
  m_combine = m_query.CombineIntoOneDocumentBasedOnText;
  m_includePagesBefore = m_query.IncludePagesBeforeFirstMatch;
  for (int id : {IDC_TS_COMBINE, IDC_TS_INCLUDE_BEFORE}) {
    Enable(this, id, m_showSplitOptions);
    Show(this, id, m_showSplitOptions);
  }
  Show(this, IDC_TS_COMBINE_GROUP, m_showSplitOptions);
}

void CDlgTextSearch::ReadExtra() {
  m_query.CombineIntoOneDocumentBasedOnText = m_combine != 0;
  m_query.IncludePagesBeforeFirstMatch = m_includePagesBefore != 0;
}

// The condition of a renaming rule.

CDlgTextSearchRule::CDlgTextSearchRule(CWnd* parent)
    : CDlgTextSearchBase(IDD, "AutoRenameRule.htm", IDC_TS_PATTERN_1388, parent) {}

void CDlgTextSearchRule::DoDataExchange(CDataExchange* dx) {
  CDlgTextSearchBase::DoDataExchange(dx);
  DDX_Check(dx, IDC_TSR_SKIP_OTHERS, m_skipOtherRules);
}

void CDlgTextSearchRule::InitExtra() {
  m_skipOtherRules = m_query.StopRunningOtherQueries;
  // The font is a member because SetFont does not take ownership: it has to live as long as the
  // controls that use it. If it cannot be created, the labels keep their normal font.
  if (CreateBoldFont(m_hWnd, m_boldFont, 0, "Tahoma")) {
    for (int id : {IDC_TSR_CONDITION_GROUP, IDC_TSR_WHERE_GROUP, IDC_TSR_MATCH_LABEL})
      if (CWnd* w = GetDlgItem(id)) w->SetFont(&m_boldFont);
  }
  // The tutorial page and the support address are not part of this build:
  // the links show their texts and lead nowhere.
  SetUpLink(this,
            {.link = &m_tutorialLink, .id = IDC_TSR_TUTORIAL, .tip = "Click to visit online step-by-step tutorial"});
  SetUpLink(this, {.link = &m_supportLink, .id = IDC_TSR_SUPPORT, .tip = "Click to send us an email..."});
}

void CDlgTextSearchRule::ReadExtra() { m_query.StopRunningOtherQueries = m_skipOtherRules != 0; }

// A search with a reformatting template.

BEGIN_MESSAGE_MAP(CDlgTextSearchWithFormat, CDlgTextSearchBase)
ON_BN_CLICKED(IDC_TSF_USE_FORMAT, &CDlgTextSearchWithFormat::OnUseFormatClicked)
ON_BN_CLICKED(IDC_TSF_FORMAT_HELP, &CDlgTextSearchWithFormat::OnFormatHelp)
END_MESSAGE_MAP()

CDlgTextSearchWithFormat::CDlgTextSearchWithFormat(CWnd* parent)
    : CDlgTextSearchBase(IDD, "RenamingPDFFiles.htm", IDC_TS_PATTERN_1531, parent) {}

void CDlgTextSearchWithFormat::DoDataExchange(CDataExchange* dx) {
  CDlgTextSearchBase::DoDataExchange(dx);
  DDX_Check(dx, IDC_TSF_USE_FORMAT, m_useFormat);
}

// Loads the template and its flag even when the format section is hidden, so that OK hands both
// back unchanged. When the section is shown, the edit is enabled only while the option is ticked.
void CDlgTextSearchWithFormat::InitExtra() {
  SetRichEditText(::GetDlgItem(m_hWnd, kFormatEdit), m_query.Format);
  m_useFormat = m_query.UseFormat;
  CheckDlgButton(IDC_TSF_USE_FORMAT, m_useFormat ? BST_CHECKED : BST_UNCHECKED);
  if (m_showFormat) {
    Enable(this, kFormatEdit, m_useFormat != 0);
  } else {
    for (int id : {kFormatEdit, IDC_TSF_USE_FORMAT, IDC_TSF_FORMAT_GROUP}) Show(this, id, false);
  }
}

// Goes by the state of the button, as m_useFormat is refreshed only by the next exchange.
void CDlgTextSearchWithFormat::OnUseFormatClicked() {
  if (m_showFormat) Enable(this, kFormatEdit, IsDlgButtonChecked(IDC_TSF_USE_FORMAT) == BST_CHECKED);
  EnableAreaButton();
}

void CDlgTextSearchWithFormat::OnFormatHelp() { OpenHelpTopic("SearchAndReplaceFormat.htm"); }

// The template is stored even with the option unticked, so it is still there when the option is
// turned on again.
void CDlgTextSearchWithFormat::ReadExtra() {
  m_query.Format = RichText(m_hWnd, kFormatEdit);
  m_query.UseFormat = m_useFormat != 0;
}

// Runs after ReadExtra and checks the values in m_query, not the controls. Only a zero-length
// pattern is refused; a single space passes.
bool CDlgTextSearchWithFormat::ValidateExtra() {
  if (m_query.Pattern.IsEmpty()) {
    AfxMessageBox("Please enter a search pattern.", MB_OK);
    return false;
  }
  // A hidden format section cannot be filled in: its flag is carried, not
  // checked, so the dialog can still be closed.
  if (m_showFormat && m_query.UseFormat && m_query.Format.IsEmpty()) {
    AfxMessageBox("Please enter a format string or uncheck formatting option.", MB_OK);
    return false;
  }
  return true;
}
