/*
 * Lets the user choose which label styles a text search looks for, what is put around the labels
 * found, and the page areas to search. Checkboxes and texts stay in the controls until
 * ControlsToSettings copies them into m_settings, on saving a profile or on OK, while the area
 * commands change m_settings.Areas at once and then rebuild the list from it. There is no working
 * copy to go back to, so a caller that needs the former values after Cancel has to keep its own.
 * OK closes the dialog only with a pattern that compiles and at least one area.
 */
#include "pageops/DlgCreatePageLabels.h"

#include "DialogIds.h"
#include "common/HelpFile.h"
#include "common/RegularExpression.h"
#include "common/SystemUtils.h"
#include "split/DlgTextFromPage.h"
#include "win/WinUser.h"

namespace {

constexpr int kRegular = IDC_CPL_REGULAR;
constexpr int kRoman = IDC_CPL_ROMAN;
constexpr int kAlpha1 = IDC_CPL_ALPHA1;
constexpr int kAlpha2 = IDC_CPL_ALPHA2;
constexpr int kAlphaBrackets = IDC_CPL_ALPHA_BRACKETS;
constexpr int kCustom = IDC_CPL_CUSTOM;
constexpr int kPattern = IDC_CPL_PATTERN;
constexpr int kPrefix = IDC_CPL_PREFIX;
constexpr int kSuffix = IDC_CPL_SUFFIX;
constexpr int kAppend = IDC_CPL_APPEND;
constexpr int kRemoveSpaces = IDC_CPL_REMOVE_SPACES;
constexpr int kAreaList = IDC_CPL_AREAS;
constexpr int kAddArea = IDC_CPL_ADD_AREA;
constexpr int kEditArea = IDC_CPL_EDIT_AREA;
constexpr int kRemoveArea = IDC_CPL_REMOVE_AREA;
constexpr int kRemoveAll = IDC_CPL_REMOVE_ALL;
constexpr char kProfileFilter[] = "Folinar Page Labels Settings (*.plabels)|*.plabels; *.plabels|All Files (*.*)|*.*||";
constexpr char kAreaInfo[] =
    "This dialog provides a way to define location of the text that will be searched for matching text patterns.";

}  // namespace

// A click on the custom style and a new list selection both go straight to UpdateControls, as they
// change nothing but which controls are usable.
BEGIN_MESSAGE_MAP(CDlgCreatePageLabels, CDialog)
ON_BN_CLICKED(kCustom, &CDlgCreatePageLabels::UpdateControls)
ON_LBN_SELCHANGE(kAreaList, &CDlgCreatePageLabels::UpdateControls)
ON_LBN_DBLCLK(kAreaList, &CDlgCreatePageLabels::OnEditArea)
ON_BN_CLICKED(kAddArea, &CDlgCreatePageLabels::OnAddArea)
ON_BN_CLICKED(kEditArea, &CDlgCreatePageLabels::OnEditArea)
ON_BN_CLICKED(kRemoveArea, &CDlgCreatePageLabels::OnRemoveArea)
ON_BN_CLICKED(kRemoveAll, &CDlgCreatePageLabels::OnRemoveAll)
ON_BN_CLICKED(IDC_CPL_PATTERN_HELP, &CDlgCreatePageLabels::OnPatternHelp)
ON_BN_CLICKED(IDC_CPL_LOAD, &CDlgCreatePageLabels::OnLoadSettings)
ON_BN_CLICKED(IDC_CPL_SAVE, &CDlgCreatePageLabels::OnSaveSettings)
END_MESSAGE_MAP()

CDlgCreatePageLabels::CDlgCreatePageLabels(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

// Only the list box is attached here. The other values move through SettingsToControls and
// ControlsToSettings, so UpdateData alone does not bring m_settings up to date.
void CDlgCreatePageLabels::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kAreaList, m_areas);
}

BOOL CDlgCreatePageLabels::OnInitDialog() {
  CDialog::OnInitDialog();
  SetBoldFont(*this, m_groupFont, {IDC_CPL_INFO_GROUP, IDC_CPL_STYLE_GROUP, IDC_CPL_AREA_GROUP});
  if (m_helpLink.SubclassDlgItem(IDC_CPL_LINK, this))
    SetUpHelpLink(m_helpLink, "CreatePageLabels.htm",
                  "Click to open a help topic that explains how to create page labels by text search");
  // Needs the base call above, which attaches m_areas. UpdateControls comes last because it reads
  // the custom checkbox and the list selection that these two calls set.
  RefreshAreaList();
  SettingsToControls();
  UpdateControls();
  return TRUE;
}

void CDlgCreatePageLabels::SettingsToControls() {
  const CPageLabelSettings& s = m_settings;
  // Pairs each checkbox with its flag. A new flag needs an entry here and a line in
  // ControlsToSettings, or it will be shown without being stored, or the reverse.
  const std::pair<int, bool> checks[] = {{kRegular, s.FindRegularNumbers},
                                         {kRoman, s.FindRoman},
                                         {kAlpha1, s.FindAlpha1},
                                         {kAlpha2, s.FindAlpha2},
                                         {kAlphaBrackets, s.FindAlphaWithBrackets},
                                         {kCustom, s.FindCustom},
                                         {kAppend, s.AppendToExisting},
                                         {kRemoveSpaces, s.RemoveSpaces}};
  for (const auto& [id, on] : checks) CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(kPattern, s.CustomPattern);
  SetDlgItemText(kPrefix, s.Prefix);
  SetDlgItemText(kSuffix, s.Suffix);
}

// Overwrites every setting that has a control of its own and leaves Areas alone, since the area
// commands keep that array current.
void CDlgCreatePageLabels::ControlsToSettings() {
  CPageLabelSettings& s = m_settings;
  auto on = [&](int id) { return IsDlgButtonChecked(id) == BST_CHECKED; };
  s.FindRegularNumbers = on(kRegular);
  s.FindRoman = on(kRoman);
  s.FindAlpha1 = on(kAlpha1);
  s.FindAlpha2 = on(kAlpha2);
  s.FindAlphaWithBrackets = on(kAlphaBrackets);
  s.FindCustom = on(kCustom);
  s.AppendToExisting = on(kAppend);
  s.RemoveSpaces = on(kRemoveSpaces);
  GetDlgItemText(kPattern, s.CustomPattern);
  GetDlgItemText(kPrefix, s.Prefix);
  GetDlgItemText(kSuffix, s.Suffix);
}

// A row's index is also its index in Areas: "Search Area 1" stands for Areas[0]. The list box must
// therefore not sort, as "Search Area 10" would come before "Search Area 2" and row 1 would lead
// to the wrong area. Emptying the list also drops the selection, so callers run UpdateControls
// afterwards to disable Edit and Remove.
void CDlgCreatePageLabels::RefreshAreaList() {
  m_areas.ResetContent();
  for (int i = 0; i < static_cast<int>(m_settings.Areas.GetSize()); ++i) {
    CStringA line;
    line.Format("Search Area %d", i + 1);
    m_areas.AddString(line);
  }
}

void CDlgCreatePageLabels::UpdateControls() {
  auto enable = [&](int id, bool on) {
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
  };
  // Disabling the pattern field keeps its text, which ControlsToSettings still reads and OnOK
  // still checks.
  enable(kPattern, IsDlgButtonChecked(kCustom) == BST_CHECKED);
  const bool selected = m_areas.GetCurSel() >= 0;
  enable(kEditArea, selected);
  enable(kRemoveArea, selected);
  enable(kRemoveAll, m_settings.Areas.GetSize() > 0);
}

// Changes rect only when the area dialog ends with OK; on false the caller's rectangle is as it
// was.
bool CDlgCreatePageLabels::EditArea(const char* caption, ASFixedRect& rect) {
  CDlgTextFromPage dialog(this);
  dialog.m_caption = caption;
  dialog.m_infoText = kAreaInfo;
  dialog.m_rect = rect;
  if (dialog.DoModal() != IDOK) return false;
  rect = dialog.m_rect;
  return true;
}

void CDlgCreatePageLabels::OnAddArea() {
  ASFixedRect rect{0, 0, 0, 0};
  if (!EditArea("Add Text Search Area", rect)) return;
  m_settings.Areas.Add(rect);
  RefreshAreaList();
  UpdateControls();
}

void CDlgCreatePageLabels::OnEditArea() {
  const int line = m_areas.GetCurSel();
  // A double-click gets here without passing the Edit button, so the disabled state of that button
  // is not enough to rule out a missing selection.
  if (line < 0 || line >= static_cast<int>(m_settings.Areas.GetSize())) return;
  ASFixedRect rect = m_settings.Areas[line];
  if (!EditArea("Text Search Area", rect)) return;
  // The list is not rebuilt: a row shows only its number, which an edit does not change, and the
  // selection stays on the edited area.
  m_settings.Areas[line] = rect;
  UpdateControls();
}

void CDlgCreatePageLabels::OnRemoveArea() {
  const int line = m_areas.GetCurSel();
  if (line < 0 || line >= static_cast<int>(m_settings.Areas.GetSize())) return;
  m_settings.Areas.RemoveAt(line);
  // The rows after the removed one move up and are renumbered: with the first of three gone, the
  // former areas 2 and 3 are listed as 1 and 2.
  RefreshAreaList();
  UpdateControls();
}

void CDlgCreatePageLabels::OnRemoveAll() {
  if (!AVAlertConfirm("Are you sure you want to remove all processing areas?")) return;
  m_settings.Areas.RemoveAll();
  RefreshAreaList();
  UpdateControls();
}

void CDlgCreatePageLabels::OnPatternHelp() { OpenHelpTopic("RegularExpressions.htm"); }

void CDlgCreatePageLabels::OnSaveSettings() {
  CFileDialog chooser(FALSE, "plabels", u"Page Label Settings", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kProfileFilter,
                      this);
  if (chooser.DoModal() != IDOK) return;
  // Brings the typed values into m_settings first, as the profile is written from there; a
  // cancelled file chooser leaves m_settings untouched.
  ControlsToSettings();
  if (!m_settings.SaveToFile(chooser.GetPathName())) AVAlertNote("An error occured while saving settings into a file");
}

void CDlgCreatePageLabels::OnLoadSettings() {
  CFileDialog chooser(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kProfileFilter, this);
  if (chooser.DoModal() != IDOK) return;
  if (!m_settings.LoadFromFile(chooser.GetPathName())) {
    AVAlertNote("Error reading settings file.");
    return;
  }
  // The controls are filled only after a successful read. Setting a checkbox from code sends no
  // click notice, so UpdateControls has to be called here for the pattern field to follow the
  // loaded custom style.
  SettingsToControls();
  RefreshAreaList();
  UpdateControls();
}

void CDlgCreatePageLabels::OnOK() {
  // Comes before the checks, which read m_settings and not the controls. A failed check returns
  // without the base call, so the dialog stays open with the input in place.
  ControlsToSettings();
  // Checked even when the custom style is off, so a profile saved later
  // never carries a pattern that cannot run.
  CRegularExpression regex;
  if (!regex.CompileSearchTextW(m_settings.CustomPattern, true, false, false)) {
    AVAlertNote("Invalid custom search pattern. Please check text pattern syntax and try again.");
    return;
  }
  if (m_settings.Areas.GetSize() == 0) {
    AVAlertNote(
        "Please define at least one search area.\nPress \"Add Search Area...\" button to specify an area on the page "
        "where to search for labels.");
    return;
  }
  CDialog::OnOK();
}
