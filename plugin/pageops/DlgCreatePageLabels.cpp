#include "pageops/DlgCreatePageLabels.h"

#include "common/HelpFile.h"
#include "common/SystemUtils.h"
#include "selection/RegularExpression.h"
#include "split/DlgTextFromPage.h"
#include "win/WinUser.h"

namespace {

constexpr int kRegular = 1338;
constexpr int kRoman = 1337;
constexpr int kAlpha1 = 1339;
constexpr int kAlpha2 = 1340;
constexpr int kAlphaBrackets = 1344;
constexpr int kCustom = 1341;
constexpr int kPattern = 1065;
constexpr int kPrefix = 1349;
constexpr int kSuffix = 1350;
constexpr int kAppend = 1351;
constexpr int kRemoveSpaces = 1352;
constexpr int kAreaList = 1297;
constexpr int kAddArea = 1250;
constexpr int kEditArea = 1126;
constexpr int kRemoveArea = 1298;
constexpr int kRemoveAll = 1299;
constexpr char kProfileFilter[] =
    "Folinar Page Labels Settings (*.plabels)|*.plabels; *.plabels|All Files (*.*)|*.*||";
constexpr char kAreaInfo[] =
    "This dialog provides a way to define location of the text that will be searched for matching text patterns.";

}  // namespace

BEGIN_MESSAGE_MAP(CDlgCreatePageLabels, CDialog)
  ON_BN_CLICKED(kCustom, &CDlgCreatePageLabels::UpdateControls)
  ON_LBN_SELCHANGE(kAreaList, &CDlgCreatePageLabels::UpdateControls)
  ON_LBN_DBLCLK(kAreaList, &CDlgCreatePageLabels::OnEditArea)
  ON_BN_CLICKED(kAddArea, &CDlgCreatePageLabels::OnAddArea)
  ON_BN_CLICKED(kEditArea, &CDlgCreatePageLabels::OnEditArea)
  ON_BN_CLICKED(kRemoveArea, &CDlgCreatePageLabels::OnRemoveArea)
  ON_BN_CLICKED(kRemoveAll, &CDlgCreatePageLabels::OnRemoveAll)
  ON_BN_CLICKED(1345, &CDlgCreatePageLabels::OnPatternHelp)
  ON_BN_CLICKED(1342, &CDlgCreatePageLabels::OnLoadSettings)
  ON_BN_CLICKED(1343, &CDlgCreatePageLabels::OnSaveSettings)
END_MESSAGE_MAP()

CDlgCreatePageLabels::CDlgCreatePageLabels(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgCreatePageLabels::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kAreaList, m_areas);
}

BOOL CDlgCreatePageLabels::OnInitDialog() {
  CDialog::OnInitDialog();
  SetBoldFont(*this, m_groupFont, {1346, 1347, 1348});
  if (m_helpLink.SubclassDlgItem(1353, this))
    SetUpHelpLink(m_helpLink, "CreatePageLabels.htm",
                  "Click to open a help topic that explains how to create page labels by text search");
  RefreshAreaList();
  SettingsToControls();
  UpdateControls();
  return TRUE;
}

void CDlgCreatePageLabels::SettingsToControls() {
  const CPageLabelSettings& s = m_settings;
  const std::pair<int, bool> checks[] = {{kRegular, s.FindRegularNumbers}, {kRoman, s.FindRoman},
                                         {kAlpha1, s.FindAlpha1},          {kAlpha2, s.FindAlpha2},
                                         {kAlphaBrackets, s.FindAlphaWithBrackets}, {kCustom, s.FindCustom},
                                         {kAppend, s.AppendToExisting},    {kRemoveSpaces, s.RemoveSpaces}};
  for (const auto& [id, on] : checks) CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(kPattern, s.CustomPattern);
  SetDlgItemText(kPrefix, s.Prefix);
  SetDlgItemText(kSuffix, s.Suffix);
}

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
  enable(kPattern, IsDlgButtonChecked(kCustom) == BST_CHECKED);
  const bool selected = m_areas.GetCurSel() >= 0;
  enable(kEditArea, selected);
  enable(kRemoveArea, selected);
  enable(kRemoveAll, m_settings.Areas.GetSize() > 0);
}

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
  if (line < 0 || line >= static_cast<int>(m_settings.Areas.GetSize())) return;
  ASFixedRect rect = m_settings.Areas[line];
  if (!EditArea("Text Search Area", rect)) return;
  m_settings.Areas[line] = rect;
  UpdateControls();
}

void CDlgCreatePageLabels::OnRemoveArea() {
  const int line = m_areas.GetCurSel();
  if (line < 0 || line >= static_cast<int>(m_settings.Areas.GetSize())) return;
  m_settings.Areas.RemoveAt(line);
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
  CFileDialog chooser(FALSE, "plabels", "Page Label Settings", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kProfileFilter,
                      this);
  if (chooser.DoModal() != IDOK) return;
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
  SettingsToControls();
  RefreshAreaList();
  UpdateControls();
}

void CDlgCreatePageLabels::OnOK() {
  ControlsToSettings();
  // Checked even when the custom style is off, so a profile saved later
  // never carries a pattern that cannot run.
  CRegularExpression regex;
  if (!regex.CompileSearchText(m_settings.CustomPattern, true, false, false)) {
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
