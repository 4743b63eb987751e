/*
 * Collects and edits the settings of a text search that deletes or extracts pages. m_settings is
 * the state everything meets in: SettingsToControls shows it, ControlsToSettings reads the screen
 * back, and saving or confirming starts with that read so the latest typing counts. Loading or
 * clearing works the other way, changing m_settings first, then refilling the controls and calling
 * UpdateControls to enable the right ones. The output folder, prefix, suffix and overwrite choice
 * skip these controls: they come from the naming dialog straight into m_settings, and the first
 * three show only in the summary line.
 */
#include "pageops/DlgFindPagesWithText.h"

#include "DialogIds.h"
#include "common/HelpFile.h"
#include "common/SystemUtils.h"
#include "split/DlgNaming.h"
#include "win/WinUser.h"

namespace {

constexpr int kSearchList = IDC_FPT_SEARCH_LIST;
constexpr int kUseRegex = IDC_FPT_USE_REGEX;
constexpr int kMatchCase = IDC_FPT_MATCH_CASE;
constexpr int kWholeWords = IDC_FPT_WHOLE_WORDS;
constexpr int kIgnoreLineBreaks = IDC_FPT_IGNORE_LINE_BREAKS;
constexpr int kReplaceWithStub = IDC_FPT_REPLACE_WITH_STUB;
constexpr int kStubMessage = IDC_FPT_STUB_MESSAGE;
constexpr int kDeleteExtracted = IDC_FPT_DELETE_EXTRACTED;
constexpr int kSearchOrder = IDC_FPT_SEARCH_ORDER;
constexpr int kExtractDuplicates = IDC_FPT_EXTRACT_DUPLICATES;
constexpr int kFileNaming = IDC_FPT_FILE_NAMING;
constexpr int kNamingSummary = IDC_FPT_NAMING_SUMMARY;
// Each filter is a list of label and pattern pairs split by '|' and ended by "||". The narrow text
// serves CFileDialog when saving and the wide one HostOpenFileDialog when loading, so a change to
// one belongs in the other too.
constexpr char kProfileFilter[] = "Search Settings (*.textsearch)|*.textsearch; *.textsearch|All Files (*.*)|*.*||";
constexpr char16_t kProfileFilterW[] =
    u"Search Settings (*.textsearch)|*.textsearch; *.textsearch|All Files (*.*)|*.*||";

}  // namespace

CStringW NamingSummaryText(const CStringW& outputFolder, const CStringW& prefix, const CStringW& suffix) {
  CStringW text;
  if (outputFolder.IsEmpty()) {
    text = u"Output folder is not selected";
  } else {
    CStringW folder = outputFolder;
    // Trailing separators go first, or the last component would come out empty: "D:\Out\" becomes
    // "D:\Out", which then yields "Out".
    while (!folder.IsEmpty() && (folder.Right(1) == u"\\" || folder.Right(1) == u"/"))
      folder = folder.Left(folder.GetLength() - 1);
    // Either kind of slash may be the last one. With neither present both searches give -1, and
    // Mid(0) keeps the whole text.
    int slash = std::max(folder.ReverseFind(u'\\'), folder.ReverseFind(u'/'));
    CStringW last = folder.Mid(slash + 1);
    int dot = last.ReverseFind(u'.');
    // Cuts from the last dot on, so a folder "Invoices.March" shows as "Invoices".
    if (dot >= 0) last = last.Left(dot);
    // Three dots and 17 characters make 20, so a 21-character name loses its first four and the
    // shown name stays within the limit.
    if (last.GetLength() > 20) last = CStringW(u"...") + last.Right(17);
    text = CStringW(u"Output folder: ") + last;
  }
  // These two are added at full length, and also when no folder is selected yet.
  if (!prefix.IsEmpty()) text += CStringW(u" / Insert Before: ") + prefix;
  if (!suffix.IsEmpty()) text += CStringW(u" / Insert After: ") + suffix;
  return text;
}

// The two check boxes go straight to UpdateControls, since a click changes only what is enabled;
// their values reach m_settings at the next ControlsToSettings.
BEGIN_MESSAGE_MAP(CDlgFindPagesWithText, CDialog)
ON_BN_CLICKED(kReplaceWithStub, &CDlgFindPagesWithText::UpdateControls)
ON_BN_CLICKED(kDeleteExtracted, &CDlgFindPagesWithText::UpdateControls)
ON_BN_CLICKED(kFileNaming, &CDlgFindPagesWithText::OnFileNaming)
ON_BN_CLICKED(IDC_FPT_CLEAR, &CDlgFindPagesWithText::OnClear)
ON_BN_CLICKED(IDC_FPT_SAVE, &CDlgFindPagesWithText::OnSave)
ON_BN_CLICKED(IDC_FPT_LOAD, &CDlgFindPagesWithText::OnLoad)
ON_BN_CLICKED(IDC_FPT_HELP, &CDlgFindPagesWithText::OnHelp)
END_MESSAGE_MAP()

CDlgFindPagesWithText::CDlgFindPagesWithText(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

BOOL CDlgFindPagesWithText::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_title.IsEmpty()) SetWindowText(m_title);
  if (m_mode == kDelete) {
    // Deleting always takes the found pages out; the stub choice is what
    // remains of the source-side options.
    m_settings.DeleteExtractedPages = true;
    // File naming, its summary and the search order box are shown for extracting only. Hidden
    // boxes still take part in the exchange with m_settings, so their values survive it.
    for (int id : {kFileNaming, kNamingSummary, kSearchOrder})
      if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  }
  // Has to follow the delete-mode change above, because the delete box is ticked from m_settings.
  SettingsToControls();
  ShowWindow(SW_SHOW);
  // Ticking a box by code sends no click notification, so the enabled states must be brought in
  // line by hand here, as after loading and clearing.
  UpdateControls();
  return TRUE;
}

void CDlgFindPagesWithText::SettingsToControls() {
  const struct {
    int id;
    bool value;
  } checks[] = {{kUseRegex, m_settings.UseRegex},
                {kMatchCase, m_settings.MatchCase},
                {kWholeWords, m_settings.WholeWords},
                {kIgnoreLineBreaks, m_settings.IgnoreLineBreaks},
                {kReplaceWithStub, m_settings.ReplaceWithStub},
                {kDeleteExtracted, m_settings.DeleteExtractedPages},
                {kSearchOrder, m_settings.AllowDuplicates},
                {kExtractDuplicates, m_settings.ExtractDuplicates}};
  // A new check box option needs an entry in this table and a matching line in ControlsToSettings,
  // or it would be shown but not kept.
  for (const auto& c : checks) CheckDlgButton(c.id, c.value ? BST_CHECKED : BST_UNCHECKED);
  SetRichEditText(::GetDlgItem(m_hWnd, kSearchList), m_settings.SearchList.GetString());
  SetRichEditText(::GetDlgItem(m_hWnd, kStubMessage), m_settings.StubMessage.GetString());
  UpdateNamingSummary();
}

// Overwrites the search options, the terms and the stub message with what is on screen. The naming
// values are left alone because no control here holds them.
void CDlgFindPagesWithText::ControlsToSettings() {
  auto checked = [&](int id) { return IsDlgButtonChecked(id) == BST_CHECKED; };
  m_settings.UseRegex = checked(kUseRegex);
  m_settings.MatchCase = checked(kMatchCase);
  m_settings.WholeWords = checked(kWholeWords);
  m_settings.IgnoreLineBreaks = checked(kIgnoreLineBreaks);
  m_settings.ReplaceWithStub = checked(kReplaceWithStub);
  m_settings.DeleteExtractedPages = checked(kDeleteExtracted);
  m_settings.AllowDuplicates = checked(kSearchOrder);
  m_settings.ExtractDuplicates = checked(kExtractDuplicates);
  GetRichEditText(::GetDlgItem(m_hWnd, kSearchList), m_settings.SearchList);
  GetRichEditText(::GetDlgItem(m_hWnd, kStubMessage), m_settings.StubMessage);
}

void CDlgFindPagesWithText::UpdateControls() {
  // A stub takes the place of a page that is removed, so it needs deletion. In delete mode that is
  // a given, and the test on m_mode keeps the stub available even if loaded or cleared settings
  // leave the box unticked.
  const bool stubAllowed = IsDlgButtonChecked(kDeleteExtracted) == BST_CHECKED || m_mode == kDelete;
  EnableDlgItem(m_hWnd, kReplaceWithStub, stubAllowed);
  // The message needs both conditions: when extracting with deletion off it stays disabled even
  // while the stub box is ticked.
  EnableDlgItem(m_hWnd, kStubMessage, stubAllowed && IsDlgButtonChecked(kReplaceWithStub) == BST_CHECKED);
  EnableDlgItem(m_hWnd, kDeleteExtracted, m_mode == kExtract);
}

void CDlgFindPagesWithText::UpdateNamingSummary() {
  SetDlgItemText(kNamingSummary, NamingSummaryText(m_settings.OutputFolder, m_settings.Prefix, m_settings.Suffix));
}

void CDlgFindPagesWithText::OnFileNaming() {
  // The naming dialog works on copies, so cancelling it leaves m_settings as it was. Overwrite
  // travels as an int, 1 or 0, and is turned back into a bool afterwards.
  CDlgFileNamingOptions naming(this);
  naming.m_outputFolder = m_settings.OutputFolder;
  naming.m_prefix = m_settings.Prefix;
  naming.m_suffix = m_settings.Suffix;
  naming.m_overwrite = m_settings.OverwriteExistingFiles ? 1 : 0;
  if (naming.DoModal() != IDOK) return;
  m_settings.OutputFolder = naming.m_outputFolder;
  m_settings.Prefix = naming.m_prefix;
  m_settings.Suffix = naming.m_suffix;
  m_settings.OverwriteExistingFiles = naming.m_overwrite != 0;
  UpdateNamingSummary();
}

void CDlgFindPagesWithText::OnClear() {
  if (!AVAlertConfirm("Do you want to clear current settings?")) return;
  m_settings.Reset();
  SettingsToControls();
  UpdateControls();
}

void CDlgFindPagesWithText::OnSave() {
  // Without this read the file would hold the settings as last loaded or read, not what the user
  // sees.
  ControlsToSettings();
  CFileDialog chooser(FALSE, "textsearch", u"SearchSettings", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kProfileFilter,
                      this);
  if (chooser.DoModal() != IDOK) return;
  if (!m_settings.SaveToFile(chooser.GetPathName())) AVAlertNote("Error saving settings into a file.");
}

void CDlgFindPagesWithText::OnLoad() {
  CStringW path;
  if (!HostOpenFileDialog(u"Select Settings File", path, kProfileFilterW, nullptr)) return;
  // On failure the controls are not refilled, so the user's entries stay on screen, and the next
  // save or OK reads them from there.
  if (!m_settings.LoadFromFile(path)) {
    AVAlertNote("Error loading settings from a file.");
    return;
  }
  SettingsToControls();
  UpdateControls();
}

void CDlgFindPagesWithText::OnHelp() { OpenHelpTopic("DeletePagesBySearch.htm"); }

void CDlgFindPagesWithText::OnOK() {
  ControlsToSettings();
  // Returning without the base OnOK keeps the dialog open for another try. Only a list with no
  // characters at all is refused; one of blanks passes.
  if (m_settings.SearchList.IsEmpty()) {
    AVAlertNote("Please enter text to search for.");
    return;
  }
  CDialog::OnOK();
}
