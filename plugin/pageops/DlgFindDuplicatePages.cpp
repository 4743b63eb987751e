/*
 * Collects the settings for finding duplicate pages, by text or by image, in one dialog, and the
 * details of the text comparison in a second one. In the main dialog m_settings is the central
 * copy: SettingsToControls shows it, ControlsToSettings reads the controls back, and presets,
 * profiles and the second dialog change it directly. After such a change the controls and the
 * description have to be refreshed, as the description is built from m_settings and not from the
 * screen. Similarities are fractions in the settings and whole percentages in both dialogs.
 */
#include "pageops/DlgFindDuplicatePages.h"

#include "DialogIds.h"
#include "common/HelpFile.h"
#include "common/SystemUtils.h"
#include "pageops/DlgCompareTwoPages.h"
#include "win/WinUser.h"

namespace {

constexpr int kModeText = IDC_FDP_MODE_TEXT;
constexpr int kModeImage = IDC_FDP_MODE_IMAGE;
constexpr int kPresets = IDC_FDP_PRESET;
constexpr int kDescription = IDC_FDP_DESCRIPTION;
constexpr int kEdit = IDC_FDP_EDIT;
constexpr int kImageSlider = IDC_FDP_IMAGE_SIMILARITY;
constexpr int kSaveReport = IDC_FDP_SAVE_REPORT;
constexpr int kReportFile = IDC_FDP_REPORT_FILE;
constexpr int kBrowse = IDC_FDP_BROWSE;
constexpr int kSeparateReports = IDC_FDP_SEPARATE_REPORTS;
constexpr char kProfileFilter[] =
    "Find Duplicate Pages Settings (*.duppages)|*.duppages; *.duppages|All Files (*.*)|*.*||";
constexpr char kHelpTopic[] = "FindDuplicatePages.htm";

// The preset number travels as item data, because the list order differs from it: "Custom
// Settings" is first but has number 6, the value that OnEdit stores for values set by hand.
const struct {
  const char* name;
  unsigned preset;
} kPresetList[] = {
    {"Custom Settings", 6},
    {"Scanned Paper Document: High Quality", 0},
    {"Scanned Paper Document: Medium Quality", 1},
    {"Fax Document: Low Quality", 2},
    {"Non-scanned PDF: exact match", 3},
    {"Non-scanned PDF: fuzzy match", 4},
    {"Exact match (with text order)", 5},
};

}  // namespace

// ---- Find Duplicate Pages ---------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgFindDuplicatePages, CDialogEx)
ON_BN_CLICKED(kModeText, &CDlgFindDuplicatePages::OnModeClicked)
ON_BN_CLICKED(kModeImage, &CDlgFindDuplicatePages::OnModeClicked)
ON_BN_CLICKED(kSaveReport, &CDlgFindDuplicatePages::OnModeClicked)
ON_CBN_SELCHANGE(kPresets, &CDlgFindDuplicatePages::OnPresetChanged)
ON_BN_CLICKED(kEdit, &CDlgFindDuplicatePages::OnEdit)
ON_BN_CLICKED(kBrowse, &CDlgFindDuplicatePages::OnBrowse)
ON_BN_CLICKED(IDC_FDP_HELP, &CDlgFindDuplicatePages::OnHelp)
ON_BN_CLICKED(IDC_FDP_LOAD_SETTINGS, &CDlgFindDuplicatePages::OnLoadSettings)
ON_BN_CLICKED(IDC_FDP_SAVE_SETTINGS, &CDlgFindDuplicatePages::OnSaveSettings)
END_MESSAGE_MAP()

CDlgFindDuplicatePages::CDlgFindDuplicatePages(CWnd* parent) : CDialogEx(static_cast<UINT>(IDD), parent) {}

void CDlgFindDuplicatePages::DoDataExchange(CDataExchange* dx) {
  CDialogEx::DoDataExchange(dx);
  DDX_Control(dx, kPresets, m_presets);
  DDX_Control(dx, kImageSlider, m_slider);
  DDX_Check(dx, kSaveReport, m_saveReport);
  DDX_Check(dx, kSeparateReports, m_separateReports);
}

BOOL CDlgFindDuplicatePages::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_presets and m_slider to their windows;
  // they cannot be filled before it.
  CDialogEx::OnInitDialog();
  m_presets.ResetContent();
  for (const auto& p : kPresetList) AddComboBoxItem(m_presets.m_hWnd, p.name, DWORD_PTR(p.preset));
  m_slider.SetRange(30, 100);
  m_slider.SetPageSize(10);
  m_slider.SetTicFreq(5);
  SettingsToControls();
  UpdateControls();
  return TRUE;
}

void CDlgFindDuplicatePages::SettingsToControls() {
  // The slider runs over whole percentages, so a similarity of 0.75 is position 75, and
  // ControlsToSettings divides by 100 again.
  m_slider.SetPos(static_cast<int>(m_settings.ImageSimilarity * 100.0));
  m_saveReport = m_settings.SaveReport ? 1 : 0;
  m_separateReports = m_settings.SeparateReportFiles ? 1 : 0;
  SetDlgItemText(kReportFile, m_settings.ReportFile);
  CheckRadioButton(kModeText, kModeImage, m_settings.Mode != 0 ? kModeImage : kModeText);
  // A ConfigMode that is not in the list falls back to the first entry, "Custom Settings".
  if (!SelectComboItemByData(m_presets.m_hWnd, DWORD_PTR(m_settings.ConfigMode))) m_presets.SetCurSel(0);
  // Moves the two check box values set above to the screen; the other controls have been written
  // directly.
  UpdateData(FALSE);
}

// Reads the windows themselves without UpdateData, so m_saveReport and m_separateReports play no
// part in the result.
void CDlgFindDuplicatePages::ControlsToSettings() {
  m_settings.SaveReport = IsDlgButtonChecked(kSaveReport) == BST_CHECKED;
  m_settings.SeparateReportFiles = IsDlgButtonChecked(kSeparateReports) == BST_CHECKED;
  GetDlgItemText(kReportFile, m_settings.ReportFile);
  m_settings.ImageSimilarity = m_slider.GetPos() / 100.0;
  m_settings.ConfigMode = static_cast<unsigned>(GetComboSelItemData(m_presets.m_hWnd, 6));
  m_settings.Mode = IsDlgButtonChecked(kModeText) == BST_CHECKED ? 0 : 1;
}

// Follows the radio buttons and check boxes as they stand on screen, so it has to run after
// SettingsToControls. Text mode enables the preset group and image mode the slider.
void CDlgFindDuplicatePages::UpdateControls() {
  const bool text = IsDlgButtonChecked(kModeText) == BST_CHECKED;
  for (int id : {kPresets, kEdit, kDescription})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(text);
  if (CWnd* w = GetDlgItem(kImageSlider)) w->EnableWindow(!text);
  // A caller without use for a report can have these controls hidden; nothing in this dialog shows
  // them again.
  if (!m_showReportOptions)
    for (int id : {kSaveReport, kSeparateReports, kReportFile, kBrowse})
      if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  if (CWnd* w = GetDlgItem(kBrowse)) w->EnableWindow(IsDlgButtonChecked(kSaveReport) == BST_CHECKED);
  ShowDescription();
}

void CDlgFindDuplicatePages::ShowDescription() {
  CStringA description;
  m_settings.GetDescription(description);
  SetDlgItemText(kDescription, description);
}

void CDlgFindDuplicatePages::OnModeClicked() { UpdateControls(); }

void CDlgFindDuplicatePages::OnPresetChanged() {
  // The preset changes m_settings first, so that the description refreshed by UpdateControls is
  // already the new one.
  m_settings.SetPreset(static_cast<unsigned>(GetComboSelItemData(m_presets.m_hWnd, 0)));
  UpdateControls();
}

// The second dialog gets copies of the values, and they are copied back after OK alone. It is also
// given a pointer to m_settings, for its comparison of sample pages; the pointer stays valid
// because the dialog is modal and ends before this object does.
void CDlgFindDuplicatePages::OnEdit() {
  CDlgCustomTextCompare custom(this);
  custom.m_maxChars = m_settings.MaxChars;
  custom.m_ignoreCase = m_settings.IgnoreCase;
  custom.m_ignoreNonAlphanumeric = m_settings.IgnoreNonAlphanumeric != 0;
  custom.m_ignorePunct = m_settings.IgnorePunct;
  custom.m_maxWords = m_settings.MaxWords;
  custom.m_ignorePagesWithoutText = m_settings.IgnorePagesWithoutText;
  custom.m_similarity = static_cast<int>(m_settings.MinSimilarity * 100.0);
  custom.m_settings = &m_settings;
  if (custom.DoModal() != IDOK) return;
  m_settings.MaxChars = custom.m_maxChars;
  m_settings.IgnoreCase = custom.m_ignoreCase != 0;
  m_settings.IgnoreNonAlphanumeric = custom.m_ignoreNonAlphanumeric != 0 ? 1 : 0;
  m_settings.IgnorePunct = custom.m_ignorePunct != 0;
  m_settings.MaxWords = custom.m_maxWords;
  m_settings.IgnorePagesWithoutText = custom.m_ignorePagesWithoutText != 0;
  m_settings.MinSimilarity = custom.m_similarity / 100.0;
  // Values edited by hand are no longer tied to a preset, so the mode and the combo both move to
  // custom.
  m_settings.ConfigMode = 6;
  SelectComboItemByData(m_presets.m_hWnd, 6);
  ShowDescription();
}

void CDlgFindDuplicatePages::OnBrowse() {
  const CStringW initial =
      m_settings.ReportFile.IsEmpty() ? CStringW(u"DuplicatePagesReport.htm") : m_settings.ReportFile;
  CFileDialog chooser(FALSE, "htm", initial, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Report File (*.htm)|*.htm||",
                      this);
  if (chooser.DoModal() != IDOK) return;
  // The path goes into the settings and the edit together: the next Browse starts from the
  // setting, while ControlsToSettings reads the edit.
  m_settings.ReportFile = chooser.GetPathName();
  SetDlgItemText(kReportFile, m_settings.ReportFile);
}

void CDlgFindDuplicatePages::OnHelp() { OpenHelpTopic(kHelpTopic); }

void CDlgFindDuplicatePages::OnLoadSettings() {
  CFileDialog chooser(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kProfileFilter, this);
  if (chooser.DoModal() != IDOK) return;
  if (!m_settings.LoadFromFile(chooser.GetPathName())) {
    AVAlertNote("Can't load settings from a file.");
    return;
  }
  // Same order as in OnInitDialog: the radio buttons must show the loaded mode before
  // UpdateControls reads them.
  SettingsToControls();
  UpdateControls();
}

void CDlgFindDuplicatePages::OnSaveSettings() {
  // Taken before the chooser opens, so the file matches the screen. The settings keep these values
  // even if the chooser is cancelled.
  ControlsToSettings();
  CFileDialog chooser(FALSE, "duppages", u"Find Duplicate Pages Settings", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                      kProfileFilter, this);
  if (chooser.DoModal() != IDOK) return;
  if (!m_settings.SaveToFile(chooser.GetPathName())) AVAlertNote("Can't save settings to a file. System error.");
}

// A failed check returns before the base call, which keeps the dialog open. The character
// difference matters in text mode alone and is not tested for images, whereas a missing report
// file stops both modes.
void CDlgFindDuplicatePages::OnOK() {
  ControlsToSettings();
  if (m_settings.Mode == 0) {
    if (m_settings.MaxChars < 0) {
      AfxMessageBox("Character difference cannot be less than 0. Please enter a valid number between 0 and 30.", MB_OK);
      return;
    }
    if (m_settings.MaxChars > 30) {
      AfxMessageBox("Character difference cannot be greater than 30. Please enter a valid number between 0 and 30.",
                    MB_OK);
      return;
    }
  }
  if (m_settings.SaveReport && m_settings.ReportFile.IsEmpty()) {
    AVAlertNote("Please select output report file.");
    return;
  }
  CDialogEx::OnOK();
}

// ---- Page Similarity Settings -----------------------------------------------

BEGIN_MESSAGE_MAP(CDlgCustomTextCompare, CDialogEx)
ON_WM_HSCROLL()
ON_BN_CLICKED(IDC_CTC_FROM_SAMPLE, &CDlgCustomTextCompare::OnSetFromSample)
END_MESSAGE_MAP()

CDlgCustomTextCompare::CDlgCustomTextCompare(CWnd* parent) : CDialogEx(static_cast<UINT>(IDD), parent) {}

void CDlgCustomTextCompare::DoDataExchange(CDataExchange* dx) {
  CDialogEx::DoDataExchange(dx);
  DDX_Control(dx, IDC_CTC_SLIDER, m_slider);
  DDX_Text(dx, IDC_CTC_MAX_CHARS, m_maxChars);
  // Each range check directly follows the exchange of its own field, because MFC puts the focus
  // back on the control exchanged last when a check fails.
  DDV_MinMaxInt(dx, m_maxChars, 0, 50);
  DDX_Check(dx, IDC_CTC_IGNORE_CASE, m_ignoreCase);
  DDX_Check(dx, IDC_CTC_IGNORE_NONALNUM, m_ignoreNonAlphanumeric);
  DDX_Check(dx, IDC_CTC_IGNORE_PUNCT, m_ignorePunct);
  DDX_Text(dx, IDC_CTC_MAX_WORDS, m_maxWords);
  DDV_MinMaxInt(dx, m_maxWords, 0, 50);
  DDX_Text(dx, IDC_CTC_MIN_SIMILARITY, m_similarity);
  DDV_MinMaxInt(dx, m_similarity, 70, 100);
  DDX_Check(dx, IDC_CTC_IGNORE_NO_TEXT, m_ignorePagesWithoutText);
}

BOOL CDlgCustomTextCompare::OnInitDialog() {
  CDialogEx::OnInitDialog();
  m_slider.SetRange(70, 100);
  m_slider.SetPageSize(10);
  m_slider.SetLineSize(1);
  m_slider.SetTicFreq(4);
  // The slider covers the same 70 to 100 as the range check of the edit. It is set by hand, since
  // the data exchange ties m_similarity to the edit.
  m_slider.SetPos(m_similarity);
  return TRUE;
}

void CDlgCustomTextCompare::OnHScroll(UINT code, UINT, CScrollBar*) {
  // Only dragging the thumb changes the value; keyboard and page clicks do not.
  if (code != TB_THUMBTRACK && code != TB_THUMBPOSITION) return;
  m_similarity = m_slider.GetPos();
  // The edit must be updated too, because OK reads the similarity from it and would otherwise lose
  // the dragged value. Writing this one field avoids a full data exchange, which would validate
  // the others in the middle of a drag.
  SetDlgItemInt(IDC_CTC_MIN_SIMILARITY, static_cast<UINT>(m_similarity), FALSE);
}

void CDlgCustomTextCompare::OnSetFromSample() {
  CDlgCompareTwoPages compare(this);
  compare.m_settings = m_settings;
  compare.m_firstPage = 1;
  compare.m_secondPage = 2;
  // Cancelling the comparison keeps the present similarity.
  if (compare.DoModal() != IDOK) return;
  // The measured fraction becomes a percentage with its decimals cut off, not rounded: 0.875 gives
  // 87. Slider and edit are then set together so that they agree.
  m_similarity = static_cast<int>(compare.m_lastSimilarity * 100.0);
  m_slider.SetPos(m_similarity);
  SetDlgItemInt(IDC_CTC_MIN_SIMILARITY, static_cast<UINT>(m_similarity), FALSE);
}
