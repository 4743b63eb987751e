/*
 * Edits the table of contents settings of a merge job: CSS, header, footer, bookmark, cover file
 * and the style they come from. The caller loads the members with SetFromJob before showing the
 * dialog and copies them back with StoreIntoJob afterwards. While it is open, the texts live in
 * both the members and the edit boxes; ShowTexts and TakeTexts move them one way or the other, so
 * a handler that needs typed edits must call TakeTexts first. The style list mixes two fixed
 * entries with style files found on disk.
 */
#include "merge/DlgTableOfContentsSettings.h"

#include "DialogIds.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HelpFile.h"
#include "common/SystemUtils.h"
#include "controls/HyperLink.h"
#include "document/AcrobatDoc.h"
#include "merge/MergeCommand.h"
#include "reports/TocPages.h"
#include "win/WinUser.h"

namespace {

const char kStyleFilter[] = "TOC Settings (*.tocmerge)|*.tocmerge; *.tocmerge|All Files (*.*)|*.*||";
const char kHelpTopic[] = "CreateTOCForMerge.htm";
// The style list's entry for the texts typed in, and the style name a job
// keeps for it.
const char kCustomLabel[] = "Custom TOC";
// Matches no path in the style list, so a job holding it comes back to the custom entry.
const char16_t kCustomName[] = u"Custom TOC";
// The order must match the text arrays in ShowTexts and TakeTexts, which pair with it by index.
const int kTextIds[] = {IDC_TOC_CSS, IDC_TOC_HEADER, IDC_TOC_FOOTER, IDC_TOC_BOOKMARK};
// Same order as the paste links: link i has the id IDC_TOC_PASTE_CSS + i, so those ids must stay
// consecutive.
const int kPasteTargets[] = {IDC_TOC_CSS, IDC_TOC_HEADER, IDC_TOC_FOOTER};

bool Ticked(const CWnd& dialog, int id) { return dialog.IsDlgButtonChecked(id) == BST_CHECKED; }

// The target's control id travels inside the pointer itself and is never dereferenced. The link's
// parent is the dialog, which is where the target box is looked up.
void PasteInto(HWND link, void* target) {
  PasteClipboardTextToRichEdit(::GetDlgItem(::GetParent(link), int(reinterpret_cast<intptr_t>(target))));
}

}  // namespace

// Returns an empty string when the application data folder cannot be found; BuildStyleList then
// skips the file search.
CStringW GetTocStyleFolder() {
  CStringW folder;
  if (!GetAppDataFolder(folder)) return CStringW();
  return folder + kPathSeparatorText + u"Corvantis" + kPathSeparatorText + u"Folinar";
}

BEGIN_MESSAGE_MAP(CDlgTableOfContentsSettings, CDialog)
ON_BN_CLICKED(IDC_TOC_CREATE, &CDlgTableOfContentsSettings::ApplyEnableRules)
ON_BN_CLICKED(IDC_TOC_COVER_ON, &CDlgTableOfContentsSettings::ApplyEnableRules)
ON_CBN_SELCHANGE(IDC_TOC_STYLE, &CDlgTableOfContentsSettings::OnStyleChanged)
ON_BN_CLICKED(IDC_TOC_DEFAULTS, &CDlgTableOfContentsSettings::OnSetDefaults)
ON_BN_CLICKED(IDC_TOC_COVER_BROWSE, &CDlgTableOfContentsSettings::OnBrowseCover)
ON_BN_CLICKED(IDC_TOC_SAVE, &CDlgTableOfContentsSettings::OnSaveStyle)
ON_BN_CLICKED(IDC_TOC_LOAD, &CDlgTableOfContentsSettings::OnLoadStyle)
ON_BN_CLICKED(IDC_TOC_HELP, &CDlgTableOfContentsSettings::OnHelp)
END_MESSAGE_MAP()

CDlgTableOfContentsSettings::CDlgTableOfContentsSettings(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

// Fills members only, so it belongs before the dialog is shown. The cover tick is not set here;
// OnInitDialog derives it from the path.
void CDlgTableOfContentsSettings::SetFromJob(const MergeCommand& job) {
  m_create = job.Contents.CreateTOC ? 1 : 0;
  m_css = job.Contents.TOCCSS;
  m_header = job.Contents.TOCHeader;
  m_footer = job.Contents.TOCFooter;
  m_bookmark = job.Contents.TOCBookmark;
  m_coverFile = job.Contents.TOCCoverPageFile;
  m_styleName = job.Contents.TOCProfile;
}

// Copies what OnOK left in the members, including a cover path emptied when its tick was off.
void CDlgTableOfContentsSettings::StoreIntoJob(MergeCommand& job) const {
  job.Contents.CreateTOC = m_create != 0;
  job.Contents.TOCCSS = m_css;
  job.Contents.TOCHeader = m_header;
  job.Contents.TOCFooter = m_footer;
  job.Contents.TOCBookmark = m_bookmark;
  job.Contents.TOCCoverPageFile = m_coverFile;
  job.Contents.TOCProfile = m_styleName;
}

// The texts are not exchanged, so UpdateData(TRUE) alone does not collect them. The first exchange
// also attaches m_styles, which must happen before the list is filled.
void CDlgTableOfContentsSettings::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_TOC_STYLE, m_styles);
  DDX_Check(dx, IDC_TOC_CREATE, m_create);
  DDX_Check(dx, IDC_TOC_COVER_ON, m_coverOn);
}

void CDlgTableOfContentsSettings::ShowTexts() {
  const CStringW* texts[] = {&m_css, &m_header, &m_footer, &m_bookmark};
  for (int i = 0; i < 4; ++i) SetRichEditText(::GetDlgItem(m_hWnd, kTextIds[i]), texts[i]->GetString());
  SetRichEditText(::GetDlgItem(m_hWnd, IDC_TOC_COVER_FILE), m_coverFile.GetString());
}

void CDlgTableOfContentsSettings::TakeTexts() {
  CStringW* texts[] = {&m_css, &m_header, &m_footer, &m_bookmark};
  for (int i = 0; i < 4; ++i) {
    GetRichEditText(::GetDlgItem(m_hWnd, kTextIds[i]), *texts[i]);
    // The editor ends its paragraphs with a carriage return; the texts keep
    // the line feeds they were written with.
    texts[i]->Replace(u"\r\n", u"\n");
    // Runs after the pair has been replaced: "a\r\nb\rc" ends as "a\nb\nc". In the reverse order,
    // each "\r\n" would turn into two line feeds.
    texts[i]->Replace(u"\r", u"\n");
  }
}

// Each entry's item data is either an index into m_styleFiles or one of the two marker values. The
// list and the array are therefore rebuilt together, and lookups go by data, not by position.
void CDlgTableOfContentsSettings::BuildStyleList() {
  m_styles.ResetContent();
  m_styleFiles.RemoveAll();
  const CStringW folder = GetTocStyleFolder();
  if (!folder.IsEmpty()) FindFilesByPattern(folder, u"*.tocmerge", m_styleFiles, true);
  AddComboBoxItem(m_styles, "Default TOC with Page Numbers and Leaders", kDefaultStyle);
  for (INT_PTR i = 0; i < m_styleFiles.GetSize(); ++i)
    AddComboBoxItem(m_styles, GetFileNameWithoutExt(m_styleFiles[i]), DWORD_PTR(i));
  AddComboBoxItem(m_styles, kCustomLabel, kCustomStyle);
  // The fallback when the job names a style whose file is no longer found: the job's own texts are
  // then presented as custom ones.
  DWORD_PTR chosen = kCustomStyle;
  // An empty name stands for the default style, as OnOK stores it.
  if (m_styleName.IsEmpty()) {
    chosen = kDefaultStyle;
  } else {
    for (INT_PTR i = 0; i < m_styleFiles.GetSize(); ++i)
      if (m_styleFiles[i].CompareNoCase(m_styleName) == 0) chosen = DWORD_PTR(i);
  }
  SelectComboItemByData(m_styles, chosen);
}

BOOL CDlgTableOfContentsSettings::OnInitDialog() {
  CDialog::OnInitDialog();
  ShowTexts();
  for (int i = 0; i < 3; ++i)
    SetUpLink(this, {.link = &m_pasteLinks[i],
                     .id = IDC_TOC_PASTE_CSS + i,
                     .tip = "Paste text from the clipboard",
                     .click = PasteInto,
                     .data = reinterpret_cast<void*>(intptr_t(kPasteTargets[i]))});
  SetUpLink(this, {.link = &m_helpLink,
                   .id = IDC_TOC_HELP_LINK,
                   .tip = "Click to learn more about this operation",
                   .url = kHelpTopic});
  BuildStyleList();
  SetRichEditText(::GetDlgItem(m_hWnd, IDC_TOC_COVER_FILE), m_coverFile.GetString());
  // The tick is not stored in the job; a cover path being present is what turns it on. The
  // exchange has already run by now, so the button is set by hand.
  m_coverOn = m_coverFile.IsEmpty() ? 0 : 1;
  CheckDlgButton(IDC_TOC_COVER_ON, m_coverOn ? BST_CHECKED : BST_UNCHECKED);
  // Comes last, since it reads the ticks and the list selection prepared above.
  ApplyEnableRules();
  return TRUE;
}

void CDlgTableOfContentsSettings::ApplyEnableRules() {
  bool create = Ticked(*this, IDC_TOC_CREATE);
  // CSS, header and footer can be edited only under the custom entry, while the bookmark text
  // stays open for every style as long as the table is created.
  bool custom = create && GetComboSelItemData(m_styles, kDefaultStyle) == kCustomStyle;
  EnableDlgItem(m_hWnd, IDC_TOC_STYLE, create);
  EnableDlgItem(m_hWnd, IDC_TOC_BOOKMARK, create);
  for (int id : {IDC_TOC_CSS, IDC_TOC_HEADER, IDC_TOC_FOOTER, IDC_TOC_DEFAULTS, IDC_TOC_PASTE_CSS, IDC_TOC_PASTE_HEADER,
                 IDC_TOC_PASTE_FOOTER})
    EnableDlgItem(m_hWnd, id, custom);
  // The cover depends on its own tick alone, not on whether a table of contents is created.
  EnableDlgItem(m_hWnd, IDC_TOC_COVER_BROWSE, Ticked(*this, IDC_TOC_COVER_ON));
}

// Changes members only; callers run ShowTexts afterwards to bring them on screen.
bool CDlgTableOfContentsSettings::LoadStyle(const CStringW& path) {
  // Read whole first: a file that fails leaves the texts as they were.
  CStringW css, header, footer, bookmark, cover;
  if (!LoadTocSettings(path, css, header, footer, bookmark, cover)) return false;
  m_css = css;
  m_header = header;
  m_footer = footer;
  m_bookmark = bookmark;
  m_coverFile = cover;
  return true;
}

void CDlgTableOfContentsSettings::OnStyleChanged() {
  ApplyEnableRules();
  DWORD_PTR chosen = GetComboSelItemData(m_styles, kCustomStyle);
  if (chosen == kDefaultStyle) {
    GetDefaultTocStyle(m_css, m_header, m_footer);
  } else if (chosen != kCustomStyle && INT_PTR(chosen) < m_styleFiles.GetSize()) {
    if (!LoadStyle(m_styleFiles[INT_PTR(chosen)])) {
      AVAlertNote("Error loading settings from a file.");
      // The members are unchanged after a failed load, so the boxes need no refresh.
      return;
    }
  }
  // For the custom entry nothing was loaded, so the texts in the members remain as the starting
  // point for editing.
  ShowTexts();
}

void CDlgTableOfContentsSettings::OnSetDefaults() {
  if (!AVAlertConfirm("Do you want to replace current parameters with the default values?")) return;
  // Saves the typed bookmark text, which the defaults do not replace; without this, ShowTexts
  // would put the older member value back over it.
  TakeTexts();
  GetDefaultTocStyle(m_css, m_header, m_footer);
  ShowTexts();
}

void CDlgTableOfContentsSettings::OnBrowseCover() {
  CStringW path;
  GetRichEditText(::GetDlgItem(m_hWnd, IDC_TOC_COVER_FILE), path);
  if (!HostOpenPdfFileDialog(u"Select PDF File with Cover Pages", path, path.GetString())) return;
  // A refused file leaves both the member and the box with the earlier cover path.
  if (!IsDocumentModifiable(path)) {
    AVAlertNote("This file cannot be inserted into another PDF file.\nPlease select a different PDF file.");
    return;
  }
  m_coverFile = path;
  SetRichEditText(::GetDlgItem(m_hWnd, IDC_TOC_COVER_FILE), m_coverFile.GetString());
}

void CDlgTableOfContentsSettings::OnSaveStyle() {
  const CStringW initial = GetTocStyleFolder() + kPathSeparatorText + u"Custom TOC Settings.tocmerge";
  CFileDialog chooser(FALSE, "tocmerge", initial, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kStyleFilter, this);
  if (chooser.DoModal() != IDOK) return;
  // The boxes may hold edits the members have not seen yet, so they are collected before saving.
  // The cover path is taken from its box whether or not its tick is on.
  TakeTexts();
  GetRichEditText(::GetDlgItem(m_hWnd, IDC_TOC_COVER_FILE), m_coverFile);
  if (!SaveTocSettings(chooser.GetPathName(), m_css, m_header, m_footer, m_bookmark, m_coverFile))
    AVAlertNote("Error saving settings into a file.");
}

void CDlgTableOfContentsSettings::OnLoadStyle() {
  CFileDialog chooser(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kStyleFilter, this);
  if (chooser.DoModal() != IDOK) return;
  if (!LoadStyle(chooser.GetPathName())) {
    AVAlertNote("Error reading the settings file.");
    return;
  }
  ShowTexts();
  // A loaded style brings its own cover path, possibly empty, so the tick and the browse button
  // are brought in line with it.
  m_coverOn = m_coverFile.IsEmpty() ? 0 : 1;
  CheckDlgButton(IDC_TOC_COVER_ON, m_coverOn ? BST_CHECKED : BST_UNCHECKED);
  ApplyEnableRules();
}

void CDlgTableOfContentsSettings::OnHelp() { OpenHelpTopic(kHelpTopic); }

// The cover is checked before the texts are taken; a refusal leaves the dialog open with the typed
// texts still in their boxes.
void CDlgTableOfContentsSettings::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (m_coverOn) {
    GetRichEditText(::GetDlgItem(m_hWnd, IDC_TOC_COVER_FILE), m_coverFile);
    if (m_coverFile.IsEmpty()) {
      AVAlertNote("Please select a cover page file.");
      return;
    }
    if (!FileExists(m_coverFile)) {
      AVAlertNote("The selected cover page file does not exist.\nPlease select a different cover page file.");
      return;
    }
  } else {
    // Dropping the path is how "no cover" reaches the job, and it makes the dialog open unticked
    // next time.
    m_coverFile.Empty();
  }
  TakeTexts();
  // The name stored is empty for the default style, the custom label for typed texts, or the style
  // file's entry from m_styleFiles. BuildStyleList reads the same three forms back. An index
  // outside the array is stored as custom.
  DWORD_PTR chosen = GetComboSelItemData(m_styles, kCustomStyle);
  if (chosen == kCustomStyle) m_styleName = kCustomName;
  else if (chosen == kDefaultStyle) m_styleName.Empty();
  else if (INT_PTR(chosen) < m_styleFiles.GetSize()) m_styleName = m_styleFiles[INT_PTR(chosen)];
  else m_styleName = kCustomName;
  EndDialog(IDOK);
}
