/*
 * Lets the user edit the watch-folder job in a four-page property sheet and gives a new job its
 * default folders. The pages share one job and write straight into it, some settings at the click
 * and others when OK reaches OnApply, so the job changes while the sheet is open.
 * ShowWatchFolderSetup therefore copies the settings first and puts them back unless the sheet
 * ends with OK. The renaming rules take another path: they sit in a file of their own, written as
 * soon as they are edited or cleared. Nothing here starts or stops the job.
 */
#include "automation/WatchFolderSetup.h"

#include "DialogIds.h"
#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/QuirnelApp.h"
#include "common/SystemUtils.h"
#include "pageops/AutoRenameSettings.h"
#include "pageops/DlgAutoRename.h"
#include "win/WinUser.h"

namespace {

// Folders page.
constexpr int kRun = IDC_WF_RUN;
constexpr int kInterval = IDC_WF_INTERVAL;
constexpr int kInputText = IDC_WF_INPUT;
constexpr int kOutputText = IDC_WF_OUTPUT;
constexpr int kSuccessText = IDC_WF_SUCCESS;
constexpr int kFailedText = IDC_WF_FAILED;
constexpr int kReportText = IDC_WF_REPORT;
constexpr int kInputBrowse = IDC_WF_INPUT_BROWSE;
constexpr int kOutputBrowse = IDC_WF_OUTPUT_BROWSE;
constexpr int kSuccessBrowse = IDC_WF_SUCCESS_BROWSE;
constexpr int kFailedBrowse = IDC_WF_FAILED_BROWSE;
constexpr int kReportBrowse = IDC_WF_REPORT_BROWSE;
constexpr int kSetDefaults = IDC_WF_DEFAULTS;
constexpr int kViewReport = IDC_WF_VIEW_REPORT;
constexpr int kFoldersHelpLink = IDC_WF_HELP_LINK;

// Rename and Process page.
constexpr int kRename = IDC_WP_RENAME;
constexpr int kDescription = IDC_WP_DESCRIPTION;
constexpr int kEditRenaming = IDC_WP_EDIT;
constexpr int kClear = IDC_WP_CLEAR;
constexpr int kReduceFileSize = IDC_WP_REDUCE;
constexpr int kRecognizeText = IDC_WP_RECOGNIZE;

// Convert to PDF page (its "Clear List of Formats" is kClear too).
constexpr int kConvert = IDC_WC_CONVERT;
constexpr int kFormats = IDC_WC_FORMATS;
constexpr int kAllowAll = IDC_WC_ALLOW_ALL;

// Scripting page.
constexpr int kRunScript = IDC_WS_RUN_SCRIPT;
constexpr int kScript = IDC_WS_SCRIPT;
constexpr int kScriptHelpLink = IDC_WS_HELP_LINK;

// The seconds the interval list offers; each becomes the item data of its entry. The default set
// by SetDefaultWatchFolders (20) has to stay among them, or ShowInterval would show the first
// entry for it.
constexpr int kIntervals[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60};
// A selection that gives no seconds.
constexpr int kIntervalWithoutSelection = 10;

CStringW DataFolder() {
  CQuirnelApp& app = GetQuirnelApp();
  // The path may still be unset when the sheet is the first to need it, so it is set up on demand.
  if (app.GetDataFolder().IsEmpty()) app.SetUpPaths();
  return app.GetDataFolder();
}

// A multi-line edit breaks lines at CR LF; the job's texts end lines with
// LF alone.
CStringW WithCrLf(CStringW text) {
  // Existing pairs are reduced to LF first; otherwise the second step would double their CR.
  // "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
  text.Replace(u"\r\n", u"\n");
  text.Replace(u"\n", u"\r\n");
  return text;
}

// Any state but checked, the indeterminate one included, counts as off.
bool Checked(const CWnd& page, int id) { return page.IsDlgButtonChecked(id) == BST_CHECKED; }

// The host's folder chooser opened at the folder; a chosen folder replaces
// it (true), a cancelled chooser leaves it.
bool ChooseFolder(const char16_t* title, CStringW& folder) {
  // The dialog gets a copy because callers pass the job's own fields, which must keep their value
  // on cancel whatever the dialog does to its argument.
  CStringW chosen = folder;
  if (!HostChooseFolderDialog(title, chosen)) return false;
  folder = chosen;
  return true;
}

// The sheet's settings of the job, so that Cancel can put them back.
struct SheetSettings {
  // Takes copies, as the pages go on to edit the live job. A setting that a page newly starts to
  // change has to be added here, to the members and to RestoreInto, or Cancel would leave the
  // change in the job. SettleTime and the document properties are left out because no page touches
  // them.
  explicit SheetSettings(const CWatchFolderConvertAndRename& job)
      : InputFolder(job.InputFolder),
        SuccessFolder(job.SuccessFolder),
        FailedFolder(job.FailedFolder),
        ReportFile(job.ReportFile),
        OutputFolder(job.OutputFolder),
        AutoRenameSettings(job.AutoRenameSettings),
        Script(job.Script),
        AllowedExtensions(job.AllowedExtensions),
        TimeInterval(job.TimeInterval),
        Run(job.Run),
        Valid(job.Valid),
        AllowPDFFiles(job.AllowPDFFiles),
        ConvertNonPDFFiles(job.ConvertNonPDFFiles),
        SetProperties(job.SetProperties),
        RunScript(job.RunScript),
        RenameFiles(job.RenameFiles),
        ReduceFileSize(job.ReduceFileSize),
        RunTextRecognition(job.RunTextRecognition) {}

  void RestoreInto(CWatchFolderConvertAndRename& job) const {
    job.InputFolder = InputFolder;
    job.SuccessFolder = SuccessFolder;
    job.FailedFolder = FailedFolder;
    job.ReportFile = ReportFile;
    job.OutputFolder = OutputFolder;
    job.AutoRenameSettings = AutoRenameSettings;
    job.Script = Script;
    job.AllowedExtensions = AllowedExtensions;
    job.TimeInterval = TimeInterval;
    job.Run = Run;
    // Goes back as it was saved, without a new validation, because it belongs to the paths
    // restored above.
    job.SetValid(Valid);
    job.AllowPDFFiles = AllowPDFFiles;
    job.ConvertNonPDFFiles = ConvertNonPDFFiles;
    job.SetProperties = SetProperties;
    job.RunScript = RunScript;
    job.RenameFiles = RenameFiles;
    job.ReduceFileSize = ReduceFileSize;
    job.RunTextRecognition = RunTextRecognition;
  }

  CStringW InputFolder, SuccessFolder, FailedFolder, ReportFile, OutputFolder, AutoRenameSettings, Script;
  CMapStringWToInt AllowedExtensions;
  int64_t TimeInterval;
  bool Run, Valid, AllowPDFFiles, ConvertNonPDFFiles, SetProperties, RunScript, RenameFiles, ReduceFileSize,
      RunTextRecognition;
};

}  // namespace

// Puts all the defaults side by side in one "WatchFolder" folder, so that no folder contains
// another and the report file lies outside the input folder, as Validate demands. With a data
// folder "C:\Data" the input folder is "C:\Data\WatchFolder\Input". Settings outside the folders,
// pacing and conversion flags, such as the script or the renaming, keep their values.
void SetDefaultWatchFolders(CWatchFolderConvertAndRename& job) {
  CStringW base = DataFolder();
  AddTrailingSlash(base);
  job.InputFolder = base + u"WatchFolder" + kPathSeparator + u"Input";
  job.SetOutputFolder(base + u"WatchFolder" + kPathSeparator + u"Converted");
  job.SuccessFolder = base + u"WatchFolder" + kPathSeparator + u"Success";
  job.FailedFolder = base + u"WatchFolder" + kPathSeparator + u"Failed";
  job.ReportFile = base + u"WatchFolder" + kPathSeparator + u"ReportFile.txt";
  // The folders themselves, not only the folders they sit in: a default
  // that does not exist would never validate.
  for (const CStringW& folder : {job.InputFolder, job.OutputFolder, job.SuccessFolder, job.FailedFolder})
    CreateFolderPath(folder);
  // The output folder exists now; SetOutputFolder answered before it did.
  CStringW message;
  // The paths are already in place; the call is made for the validation, whose result stays in
  // Valid while the message is dropped. It has to follow SetOutputFolder and the creation of the
  // folders, since Validate also compares the output folder and rejects folders that do not exist.
  job.SetFolders(job.InputFolder, job.SuccessFolder, job.FailedFolder, job.ReportFile, message);
  job.TimeInterval = 20;
  job.AllowPDFFiles = true;
  job.ConvertNonPDFFiles = true;
  job.SetProperties = false;
}

// Runs the sheet modally and answers whether the user confirmed it. On true the job holds the new
// settings, but writing its record to the settings file is left to the caller.
bool ShowWatchFolderSetup(CWatchFolderConvertAndRename& job, CWnd* parent) {
  // Must be taken before DoModal: the Folders page may fill in default paths while it opens, and
  // Cancel has to undo those too.
  const SheetSettings before(job);
  CPropertySheet sheet("Watch Folder Setup", parent);
  // Without an Apply button the sheet has just two outcomes, keep or discard, which is all that
  // one copy of the settings can serve.
  sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
  CPropPageWatchFolder folders(job);
  CPropPageWatchFolderProcessing processing(job);
  CPropPageWatchFolderConvertToPDF convert(job);
  CPropPageWatchFolderScript script(job);
  sheet.AddPage(&folders);
  sheet.AddPage(&processing);
  sheet.AddPage(&convert);
  sheet.AddPage(&script);
  // The sheet keeps pointers to the pages, which live on this stack frame until the modal loop has
  // ended. Any result other than IDOK, closing the window included, falls through to the restore.
  if (sheet.DoModal() == IDOK) return true;
  before.RestoreInto(job);
  return false;
}

// ---------------------------------------------------------------------------
// Folders

BEGIN_MESSAGE_MAP(CPropPageWatchFolder, CPropertyPage)
ON_BN_CLICKED(kRun, &CPropPageWatchFolder::OnRunClicked)
ON_CBN_SELCHANGE(kInterval, &CPropPageWatchFolder::OnIntervalChanged)
ON_BN_CLICKED(kInputBrowse, &CPropPageWatchFolder::OnBrowseInput)
ON_BN_CLICKED(kOutputBrowse, &CPropPageWatchFolder::OnBrowseOutput)
ON_BN_CLICKED(kSuccessBrowse, &CPropPageWatchFolder::OnBrowseSuccess)
ON_BN_CLICKED(kFailedBrowse, &CPropPageWatchFolder::OnBrowseFailed)
ON_BN_CLICKED(kReportBrowse, &CPropPageWatchFolder::OnBrowseReport)
ON_BN_CLICKED(kSetDefaults, &CPropPageWatchFolder::OnSetDefaults)
ON_BN_CLICKED(kViewReport, &CPropPageWatchFolder::OnViewReport)
END_MESSAGE_MAP()

CPropPageWatchFolder::CPropPageWatchFolder(CWatchFolderConvertAndRename& job)
    : CPropertyPage(static_cast<UINT>(IDD)), m_job(job) {}

BOOL CPropPageWatchFolder::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // An empty input folder marks a job that was never set up. The defaults also create folders on
  // disk; Cancel empties the paths again but leaves those folders.
  if (m_job.InputFolder.IsEmpty()) SetDefaultWatchFolders(m_job);
  if (m_helpLink.SubclassDlgItem(kFoldersHelpLink, this))
    SetUpHelpLink(m_helpLink, "WatchFolder.htm", "Click to read help information about this operation...");
  HWND interval = ::GetDlgItem(m_hWnd, kInterval);
  // The list must be filled before ShowInterval runs, as that looks for an entry by its item data.
  // Storing the seconds there also spares OnIntervalChanged from parsing the text.
  for (int seconds : kIntervals) {
    CStringW text;
    text.Format(seconds == 1 ? u"%d second" : u"%d seconds", seconds);
    AddComboBoxItem(interval, text.GetString(), DWORD_PTR(seconds));
  }
  CheckDlgButton(kRun, m_job.Run ? BST_CHECKED : BST_UNCHECKED);
  ShowInterval();
  ShowPaths();
  return TRUE;
}

void CPropPageWatchFolder::ShowInterval() {
  // A pacing the list does not offer shows the first entry; the job keeps
  // its own until the user picks another.
  HWND interval = ::GetDlgItem(m_hWnd, kInterval);
  // With a stored interval of 15, or of 0 (no pause), no entry matches and "1 second" is shown.
  // CB_SETCURSEL sends no selection change, so OnIntervalChanged does not run and the job's value
  // survives.
  if (!SelectComboItemByData(interval, DWORD_PTR(m_job.TimeInterval))) ::SendMessageW(interval, CB_SETCURSEL, 0, 0);
}

// Copies the paths from the job to the page. No handler reads these fields back, so a path changes
// through the browse buttons or the defaults, and each of them calls this afterwards.
void CPropPageWatchFolder::ShowPaths() {
  SetDlgItemText(kInputText, m_job.InputFolder);
  SetDlgItemText(kOutputText, m_job.OutputFolder);
  SetDlgItemText(kSuccessText, m_job.SuccessFolder);
  SetDlgItemText(kFailedText, m_job.FailedFolder);
  SetDlgItemText(kReportText, m_job.ReportFile);
}

// Sets the permission to run; the job itself is neither started nor stopped by the click.
void CPropPageWatchFolder::OnRunClicked() { m_job.Run = Checked(*this, kRun); }

void CPropPageWatchFolder::OnIntervalChanged() {
  m_job.TimeInterval = int64_t(GetComboSelItemData(::GetDlgItem(m_hWnd, kInterval), kIntervalWithoutSelection));
}

// The chosen folder goes directly into the job without SetFolders, so Valid is not worked out
// again at this point. The success and failed folders are handled the same way.
void CPropPageWatchFolder::OnBrowseInput() {
  if (ChooseFolder(u"Select Watch Folder", m_job.InputFolder)) ShowPaths();
}

void CPropPageWatchFolder::OnBrowseOutput() {
  // A local copy is used because the path has to enter the job through SetOutputFolder, which
  // trims it, refuses an empty one and adds the trailing separator. ShowPaths then displays the
  // stored form, not the one chosen.
  CStringW folder = m_job.OutputFolder;
  if (!ChooseFolder(u"Select Output Folder", folder)) return;
  m_job.SetOutputFolder(folder);
  ShowPaths();
}

void CPropPageWatchFolder::OnBrowseSuccess() {
  if (ChooseFolder(u"Select Move on Success Folder", m_job.SuccessFolder)) ShowPaths();
}

void CPropPageWatchFolder::OnBrowseFailed() {
  if (ChooseFolder(u"Select Move on Failure Folder", m_job.FailedFolder)) ShowPaths();
}

void CPropPageWatchFolder::OnBrowseReport() {
  CStringW path = m_job.ReportFile;
  if (!HostOpenFileDialog(u"Select Report File", path,
                          u"Watch Folder Report File (*.txt)|*.txt; *.txt|All Files (*.*)|*.*||", nullptr))
    return;
  m_job.ReportFile = path;
  ShowPaths();
}

// Replaces the paths without asking and also resets the interval and the conversion flags, which
// is why both parts of the page are refreshed. Cancel restores the job's settings, but folders
// created on the way stay.
void CPropPageWatchFolder::OnSetDefaults() {
  SetDefaultWatchFolders(m_job);
  // The page shows what the job now holds.
  ShowPaths();
  ShowInterval();
}

void CPropPageWatchFolder::OnViewReport() {
  if (m_job.ReportFile.IsEmpty()) {
    AfxMessageBox(u"Report file is not specified.");
    return;
  }
  if (!FileExists(m_job.ReportFile)) {
    AfxMessageBox(u"Report file does not exist.");
    return;
  }
  // The "open" verb hands the file to the program Windows associates with its type.
  ShellExecuteQuoted(m_job.ReportFile, u"open", nullptr, SW_SHOWNORMAL);
}

// ---------------------------------------------------------------------------
// Rename and Process

BEGIN_MESSAGE_MAP(CPropPageWatchFolderProcessing, CPropertyPage)
ON_BN_CLICKED(kRename, &CPropPageWatchFolderProcessing::OnRenameClicked)
ON_BN_CLICKED(kEditRenaming, &CPropPageWatchFolderProcessing::OnEdit)
ON_BN_CLICKED(kClear, &CPropPageWatchFolderProcessing::OnClear)
END_MESSAGE_MAP()

CPropPageWatchFolderProcessing::CPropPageWatchFolderProcessing(CWatchFolderConvertAndRename& job)
    : CPropertyPage(static_cast<UINT>(IDD)), m_job(job) {}

// These two boxes are set once, when the page is created, because their state reaches the job only
// in OnApply. Setting them in OnSetActive would throw away unsaved ticks each time the user
// switched pages.
BOOL CPropPageWatchFolderProcessing::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  CheckDlgButton(kReduceFileSize, m_job.ReduceFileSize ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kRecognizeText, m_job.RunTextRecognition ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

// Runs whenever the page is shown. Refreshing the rename box here loses nothing, because its click
// handler has already written the state to the job. The file path is filled in only when empty, so
// a stored one is kept.
BOOL CPropPageWatchFolderProcessing::OnSetActive() {
  if (m_job.AutoRenameSettings.IsEmpty()) m_job.AutoRenameSettings = DataFolder() + kWatchFolderAutoRenameFile;
  CheckDlgButton(kRename, m_job.RenameFiles ? BST_CHECKED : BST_UNCHECKED);
  RefreshDescription();
  return TRUE;
}

// Rebuilds the description from the file, not from memory, so it shows what is really stored. The
// parent folder is created first so that OnEdit and OnClear can write there later.
void CPropPageWatchFolderProcessing::RefreshDescription() {
  CreateParentFolder(m_job.AutoRenameSettings);
  HostCab cab(ReadCabFromFile(m_job.AutoRenameSettings));
  // With no readable file the text on the page stays as it was.
  if (!cab) return;
  CAutoRenameSettings settings;
  settings.LoadFromCab(cab.get());
  cab.reset();
  CStringW text;
  DescribeRenameSettings(settings, text);
  SetDlgItemText(kDescription, WithCrLf(text));
}

void CPropPageWatchFolderProcessing::OnRenameClicked() { m_job.RenameFiles = Checked(*this, kRename); }

// Edits the rules in the auto-rename dialog, preloaded from the file; if that cannot be read, the
// dialog opens without stored rules. The error appears only if the user confirmed, there was a
// cabinet to save and the write failed. The sheet's own Cancel restores the file's path, not its
// content.
void CPropPageWatchFolderProcessing::OnEdit() {
  CDlgAutoRename dialog(this);
  dialog.BatchMode = true;
  if (HostCab cab{ReadCabFromFile(m_job.AutoRenameSettings)}) dialog.LoadFromCab(cab.get());
  if (dialog.DoModal() == IDOK && dialog.SettingsCab && !WriteCabToFile(m_job.AutoRenameSettings, dialog.SettingsCab))
    AfxMessageBox(u"Error saving settings to the file.");
  RefreshDescription();
}

// Writes an empty cabinet instead of deleting the file: RefreshDescription returns early when it
// gets no cabinet, and the old description would remain on the page.
void CPropPageWatchFolderProcessing::OnClear() {
  if (!AlertConfirm(u"Do you want to clear current settings?")) return;
  HostCab empty(ASCabNew());
  if (!WriteCabToFile(m_job.AutoRenameSettings, empty.get())) AfxMessageBox(u"Error occured while saving settings.");
  empty.reset();
  RefreshDescription();
}

// The sheet calls OnApply just for pages that have been created. If the user never opened this
// page, the job keeps both flags unchanged.
BOOL CPropPageWatchFolderProcessing::OnApply() {
  m_job.ReduceFileSize = Checked(*this, kReduceFileSize);
  m_job.RunTextRecognition = Checked(*this, kRecognizeText);
  return CPropertyPage::OnApply();
}

// ---------------------------------------------------------------------------
// Convert to PDF

BEGIN_MESSAGE_MAP(CPropPageWatchFolderConvertToPDF, CPropertyPage)
ON_BN_CLICKED(kConvert, &CPropPageWatchFolderConvertToPDF::OnConvertClicked)
ON_BN_CLICKED(kAllowAll, &CPropPageWatchFolderConvertToPDF::OnAllowAll)
ON_BN_CLICKED(kClear, &CPropPageWatchFolderConvertToPDF::OnClearList)
END_MESSAGE_MAP()

CPropPageWatchFolderConvertToPDF::CPropPageWatchFolderConvertToPDF(CWatchFolderConvertAndRename& job)
    : CPropertyPage(static_cast<UINT>(IDD)), m_job(job) {}

// The list is loaded once, as typed changes stay in the edit field until OnApply and reloading on
// each visit would discard them.
BOOL CPropPageWatchFolderConvertToPDF::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  ShowExtensions();
  return TRUE;
}

// Set Defaults on the Folders page can turn this flag on after the page was created, so the box is
// read from the job at each visit.
BOOL CPropPageWatchFolderConvertToPDF::OnSetActive() {
  CheckDlgButton(kConvert, m_job.ConvertNonPDFFiles ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

// Upper case is for display only; SetExtensions lower-cases the entries again on the way back.
// Stored "csv" and "doc" appear as "CSV" and "DOC" on separate lines.
void CPropPageWatchFolderConvertToPDF::ShowExtensions() {
  CStringW text;
  m_job.GetExtensionsText(text);
  text.MakeUpper();
  SetDlgItemText(kFormats, WithCrLf(text));
}

void CPropPageWatchFolderConvertToPDF::OnConvertClicked() { m_job.ConvertNonPDFFiles = Checked(*this, kConvert); }

// Changes the job's list at once, unlike OnClearList, and overwrites whatever was typed in the
// field.
void CPropPageWatchFolderConvertToPDF::OnAllowAll() {
  m_job.LoadConverterExtensions();
  ShowExtensions();
}

// Empties the field alone; the job follows in OnApply. A list saved empty comes back as the
// converters' full list, because LoadWatchFolderSettings treats an empty map as none stored.
void CPropPageWatchFolderConvertToPDF::OnClearList() { SetDlgItemText(kFormats, u""); }

BOOL CPropPageWatchFolderConvertToPDF::OnApply() {
  CStringW text;
  GetDlgItemText(kFormats, text);
  CStringArrayW extensions;
  int position = 0;
  // Tokenize signals the end through a negative position, so the loop tests that and not the
  // returned part. "DOC, xls;CSV" yields "DOC", "xls" and "CSV", which SetExtensions stores as
  // "doc", "xls" and "csv".
  for (CStringW part = text.Tokenize(u"\n\r ,;", position); position >= 0; part = text.Tokenize(u"\n\r ,;", position))
    extensions.Add(part);
  m_job.SetExtensions(extensions);
  m_job.ConvertNonPDFFiles = Checked(*this, kConvert);
  return CPropertyPage::OnApply();
}

// ---------------------------------------------------------------------------
// Scripting

BEGIN_MESSAGE_MAP(CPropPageWatchFolderScript, CPropertyPage)
ON_BN_CLICKED(kRunScript, &CPropPageWatchFolderScript::OnRunScriptClicked)
END_MESSAGE_MAP()

CPropPageWatchFolderScript::CPropPageWatchFolderScript(CWatchFolderConvertAndRename& job)
    : CPropertyPage(static_cast<UINT>(IDD)), m_job(job) {}

// Loads the script once, so that text being edited survives a switch to another page and back.
BOOL CPropPageWatchFolderScript::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (m_helpLink.SubclassDlgItem(kScriptHelpLink, this))
    SetUpHelpLink(m_helpLink, "JavaScript.htm", "Click to read help information about Acrobat JavaScript syntax...");
  CheckDlgButton(kRunScript, m_job.RunScript ? BST_CHECKED : BST_UNCHECKED);
  SetRichEditTextWithFont(::GetDlgItem(m_hWnd, kScript), m_job.Script, "Cascadia Code", 9);
  return TRUE;
}

void CPropPageWatchFolderScript::OnRunScriptClicked() { m_job.RunScript = Checked(*this, kRunScript); }

// The script is taken from the edit control here and nowhere else, so until OK the job still holds
// the old text. A page that was never opened is not called and leaves the script alone.
BOOL CPropPageWatchFolderScript::OnApply() {
  GetRichEditText(::GetDlgItem(m_hWnd, kScript), m_job.Script);
  m_job.RunScript = Checked(*this, kRunScript);
  return CPropertyPage::OnApply();
}
