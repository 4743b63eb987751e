/*
 * Runs the dialogs that collect the settings for merging files by name, together with the output
 * options they share. Each merge dialog works on the record its Settings() returns:
 * SettingsToControls shows that record and ControlsToSettings stores what the user typed. The list
 * handlers change InputFolders directly, then refill the list, restore the selection and refresh
 * the buttons, in that order. OnOK checks the input and ends the dialog with IDOK; the merge
 * itself is not started here.
 */
#include "merge/DlgMergeByName.h"

#include "DialogIds.h"
#include "HostAPI.h"
#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HelpFile.h"
#include "common/HostOwners.h"
#include "common/LanguageTable.h"
#include "common/QuirnelApp.h"
#include "common/RegularExpression.h"
#include "common/StringParser.h"
#include "common/SystemUtils.h"
#include "controls/HyperLink.h"
#include "document/AcrobatDoc.h"
#include "reports/DlgSecuritySettings.h"
#include "reports/ReportDialogs.h"
#include "reports/ReportIcons.h"
#include "win/WinUser.h"

namespace {

constexpr int kList = IDC_MFF_LIST;
constexpr int kOutputFolder = IDC_MFF_OUTPUT;
constexpr int kLength = IDC_MFF_LENGTH;
constexpr int kByLength = IDC_MSM_BY_LENGTH;
constexpr int kByPattern = IDC_MSM_BY_PATTERN;
constexpr int kPattern = IDC_MSM_PATTERN;

// Descriptions and patterns alternate between single bars and a double bar ends the list, which is
// the MFC filter form. The wide strings go to the host's file dialog, the narrow ones to
// CFileDialog.
const char16_t kFilterP[] = u"Adobe Acrobat Files (*.pdf)|*.pdf; *.pdf|All Files (*.*)|*.*||";
const char kFilterPA[] = "Adobe Acrobat Files (*.pdf)|*.pdf; *.pdf|All Files (*.*)|*.*||";
const char kFilterM[] = "Merge From Multiple Folders Settings (*.mfmf)|*.mfmf; *.mfmf|All Files (*.*)|*.*||";
const char16_t kFilterT[] =
    u"Adobe PDF Files (*.pdf)|*.pdf; *.pdf|TIFF Files (*.tif)|*.tif; *.tif|PNG Files (*.png)|*.png; *.png|All Files "
    u"(*.*)|*.*||";
// One extension per line, parted by \r\n because a Windows edit control needs both characters to
// break a line. OnInitDialog builds the text of the same box in this form.
const char kDefaultExtensions[] =
    "doc\r\ndocx\r\nrtf\r\nxls\r\nxlsx\r\ntiff\r\npng\r\njpg\r\njpeg\r\nhtm\r\nhtml\r\ntxt\r\nps\r\npsd";

}  // namespace

// ---- output options

BEGIN_MESSAGE_MAP(CDlgOutputOptionsMergeFolders, CDialog)
ON_CBN_SELCHANGE(IDC_OOMF_TYPE, &CDlgOutputOptionsMergeFolders::Update)
ON_BN_CLICKED(IDC_OOMF_COVER, &CDlgOutputOptionsMergeFolders::Update)
ON_BN_CLICKED(IDC_OOMF_MOVE, &CDlgOutputOptionsMergeFolders::Update)
ON_BN_CLICKED(IDC_OOMF_DEFAULTS, &CDlgOutputOptionsMergeFolders::OnSetDefaults)
ON_BN_CLICKED(IDC_OOMF_SELECT_DESTINATION, &CDlgOutputOptionsMergeFolders::OnSelectDestination)
ON_BN_CLICKED(IDC_OOMF_HELP, &CDlgOutputOptionsMergeFolders::OnHelp)
END_MESSAGE_MAP()

CDlgOutputOptionsMergeFolders::CDlgOutputOptionsMergeFolders(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

// The output type and the post-processing value are not exchanged here: OnInitDialog and OnOK
// translate them by hand, the first through the combo's item data and the second through the move
// box.
void CDlgOutputOptionsMergeFolders::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_OOMF_TYPE, m_typeCombo);
  DDX_Check(dx, IDC_OOMF_OVERWRITE, m_overwriteExistingFiles);
  DDX_Check(dx, IDC_OOMF_ADD_BOOKMARKS, m_addBookmarks);
  DDX_Check(dx, IDC_OOMF_TRANSFER, m_transferBookmarks);
  DDX_Check(dx, IDC_OOMF_REPORT, m_createReport);
  DDX_Check(dx, IDC_OOMF_COVER, m_createCoverPage);
  DDX_Check(dx, IDC_OOMF_SUBFOLDERS, m_processSubfolders);
  DDX_Text(dx, IDC_OOMF_EXTENSIONS, m_extensions);
  DDX_Text(dx, IDC_OOMF_DESTINATION, m_destinationFolder);
  DDX_Check(dx, IDC_OOMF_MOVE, m_moveMergedFiles);
  DDX_Check(dx, IDC_OOMF_LIMIT, m_limitOutputFilename);
}

// The base call comes first because its data exchange attaches m_typeCombo to the control, and the
// combo cannot be filled before that.
BOOL CDlgOutputOptionsMergeFolders::OnInitDialog() {
  CDialog::OnInitDialog();
  m_typeCombo.ResetContent();
  AddComboBoxItem(m_typeCombo, "Regular PDF Document", 0);
  AddComboBoxItem(m_typeCombo, "PDF Portfolio", 1);
  // The item data, not the position in the combo, carries the output type: 0 is a regular document
  // and 1 a portfolio. OnOK and Update read it back the same way.
  SelectComboItemByData(m_typeCombo, DWORD_PTR(m_outputType));
  // With a map, its keys replace whatever m_extensions held; the values are not used. Keys doc and
  // rtf give "doc\r\nrtf\r\n" or the reverse, since the map keeps no order.
  if (m_extensionsMap) {
    m_extensions.Empty();
    POSITION pos = m_extensionsMap->GetStartPosition();
    while (pos) {
      CStringW key, value;
      m_extensionsMap->GetNextAssoc(pos, key, value);
      m_extensions += key + u"\r\n";
    }
  }
  // A non-zero value ticks the box. OnOK writes back 2 for a ticked box and 0 for a clear one.
  m_moveMergedFiles = m_postProcessing != 0 ? 1 : 0;
  // The base call has already filled the controls once, so the members changed since then need a
  // second transfer. It must precede Update, which looks at the move button on screen.
  UpdateData(FALSE);
  if (m_folderMode)
    for (int id : {IDC_OOMF_EXTENSIONS, IDC_OOMF_DEFAULTS, IDC_OOMF_SUBFOLDERS}) EnableDlgItem(m_hWnd, id, false);
  Update();
  return TRUE;
}

// Looks at the controls and not at the members, because it runs straight from clicks and combo
// changes, when the members still hold the values of the last UpdateData.
void CDlgOutputOptionsMergeFolders::Update() {
  const bool portfolio = GetComboSelItemData(m_typeCombo, 0) == 1;
  EnableDlgItem(m_hWnd, IDC_OOMF_ADD_BOOKMARKS, !portfolio);
  EnableDlgItem(m_hWnd, IDC_OOMF_TRANSFER, !portfolio);
  EnableDlgItem(m_hWnd, IDC_OOMF_SELECT_DESTINATION, IsDlgButtonChecked(IDC_OOMF_MOVE) == BST_CHECKED);
}

// Changes only the text on screen. The extensions reach the caller's map in OnOK, so Cancel still
// discards them.
void CDlgOutputOptionsMergeFolders::OnSetDefaults() { SetDlgItemText(IDC_OOMF_EXTENSIONS, kDefaultExtensions); }

// The members are refreshed first so that the folder chooser starts from the folder now in the
// box. Cancelling the chooser leaves the destination as it was.
void CDlgOutputOptionsMergeFolders::OnSelectDestination() {
  UpdateData(TRUE);
  CStringW folder = m_destinationFolder;
  if (!HostChooseFolderDialog(u"Select output folder", folder)) return;
  m_destinationFolder = folder;
  SetDlgItemTextW(m_hWnd, IDC_OOMF_DESTINATION, m_destinationFolder.GetString());
}

void CDlgOutputOptionsMergeFolders::OnHelp() { OpenHelpTopic("MergeSimilarFiles.htm"); }

// The caller reads the public members after IDOK, so the values derived from controls are settled
// here before the dialog ends. Input that fails the data exchange keeps the dialog open.
void CDlgOutputOptionsMergeFolders::OnOK() {
  if (!UpdateData(TRUE)) return;
  m_outputType = GetComboSelItemData(m_typeCombo, 0) == 1 ? 1 : 0;
  // The map belongs to the caller's settings and is written in place, so nothing has to be copied
  // back for it. It is null in the folder mode, where the extensions are not edited.
  if (m_extensionsMap) AddDelimitedItemsToMap(m_extensions, *m_extensionsMap, u'\n', true);
  m_postProcessing = m_moveMergedFiles ? 2 : 0;
  EndDialog(IDOK);
}

// ---- what both merge-by-name dialogs share

BEGIN_MESSAGE_MAP(CDlgMergeByName, CDialog)
ON_BN_CLICKED(IDC_MFF_ADD_FOLDER, &CDlgMergeByName::OnAddFolder)
ON_BN_CLICKED(IDC_MFF_ADD_FILE, &CDlgMergeByName::OnAddFile)
ON_BN_CLICKED(IDC_MFF_EDIT, &CDlgMergeByName::OnEdit)
ON_BN_CLICKED(IDC_MFF_REMOVE, &CDlgMergeByName::OnRemove)
ON_BN_CLICKED(IDC_MFF_REMOVE_ALL, &CDlgMergeByName::OnRemoveAll)
ON_BN_CLICKED(IDC_MFF_UP, &CDlgMergeByName::OnMoveUp)
ON_BN_CLICKED(IDC_MFF_DOWN, &CDlgMergeByName::OnMoveDown)
ON_BN_CLICKED(IDC_MFF_BROWSE, &CDlgMergeByName::OnBrowse)
ON_BN_CLICKED(IDC_MFF_OUTPUT_OPTIONS, &CDlgMergeByName::OnOutputOptions)
ON_BN_CLICKED(IDC_MFF_SECURITY, &CDlgMergeByName::OnSecurityOptions)
ON_BN_CLICKED(IDC_MFF_SAVE, &CDlgMergeByName::OnSaveSettings)
ON_BN_CLICKED(IDC_MFF_LOAD, &CDlgMergeByName::OnLoadSettings)
ON_BN_CLICKED(IDC_MFF_LEARN, &CDlgMergeByName::OnLearnMore)
ON_BN_CLICKED(IDC_MFF_LENGTH_HELP, &CDlgMergeByName::OnLengthHelp)
ON_NOTIFY(LVN_ITEMACTIVATE, IDC_MFF_LIST, &CDlgMergeByName::OnListActivate)
ON_NOTIFY(NM_CLICK, IDC_MFF_LIST, &CDlgMergeByName::OnListClick)
END_MESSAGE_MAP()

CDlgMergeByName::CDlgMergeByName(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

// Covers only the controls both dialogs have. The pattern box and the radio buttons of the
// similar-names dialog are carried by that class in its own SettingsToControls and
// ControlsToSettings.
void CDlgMergeByName::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kList, m_list);
  DDX_Text(dx, kOutputFolder, m_outputFolder);
  DDX_Text(dx, kLength, m_minMaxLength);
}

// The image list and the columns must exist before SettingsToControls adds rows, and UpdateButtons
// comes last because it depends on the selection made just before it.
BOOL CDlgMergeByName::OnInitDialog() {
  CDialog::OnInitDialog();
  SetBoldFont(*this, m_boldFont, {IDC_MFF_INPUT_GROUP, IDC_MFF_SETTINGS_GROUP, IDC_MFF_OUTPUT_GROUP});
  // The order of the two Add calls fixes the image numbers that RefillList passes to AddListItem:
  // 0 for a file and 1 for a folder.
  m_images.Create(m_iconSize, m_iconSize, ILC_COLOR32 | ILC_MASK, 2, 1);
  m_images.Add(LoadReportIcon(122, m_iconSize));
  m_images.Add(LoadReportIcon(194, m_iconSize));
  m_list.SetImageList(&m_images, LVSIL_SMALL);
  CRect client;
  m_list.GetClientRect(&client);
  const int scroll = GetSystemMetrics(SM_CXVSCROLL);
  // Both columns together leave one scroll bar width and 4 pixels free, so a vertical scroll bar
  // does not force a horizontal one. With a client width of 400 and a scroll bar of 17, the
  // columns take 311 and 68, leaving 21.
  m_list.InsertColumn(0, " Input Folders", LVCFMT_LEFT, client.Width() - 5 * scroll - 4);
  m_list.InsertColumn(1, " Num. Files", LVCFMT_LEFT, 4 * scroll);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  SettingsToControls();
  SelectEntry(0);
  UpdateButtons();
  return TRUE;
}

// Refills the list through the virtual RefillList, so a derived dialog gets its own rows. Values
// typed but not yet stored are overwritten; callers that must keep them run ControlsToSettings
// first.
void CDlgMergeByName::SettingsToControls() {
  RefillList();
  CStringW folder = Settings().FilenameSettings.OutputFolder;
  folder.Trim();
  m_outputFolder = folder;
  CStringW documents;
  // A blank or spaces-only output folder is shown as the user's documents folder. Only the member
  // and the box change here; the settings receive the proposal at the next ControlsToSettings.
  if (m_outputFolder.IsEmpty() && GetDocumentsFolder(documents)) m_outputFolder = documents + kPathSeparator;
  m_minMaxLength = Settings().MinMaxLength;
  UpdateData(FALSE);
}

void CDlgMergeByName::ControlsToSettings() {
  UpdateData(TRUE);
  Settings().FilenameSettings.OutputFolder = m_outputFolder;
  Settings().MinMaxLength = m_minMaxLength;
}

// Stores the index into InputFolders with the row, which lets SelectedEntry and SelectEntry
// translate between rows and settings entries even when some entries have no row.
void CDlgMergeByName::AddListItem(int entry, const CStringW& text, int image, const CStringA& count) {
  const int item = m_list.InsertItem(m_list.GetItemCount(), text, image);
  m_list.SetItemData(item, DWORD_PTR(entry));
  m_list.SetItemText(item, 1, count);
}

// Rebuilds all rows from the settings, which also drops the selection, so callers select an entry
// again afterwards. Folders are searched on each call to count their PDF files.
void CDlgMergeByName::RefillList() {
  m_list.DeleteAllItems();
  const CStringArrayW& inputs = Settings().InputFolders;
  for (int i = 0; i < inputs.GetSize(); ++i) {
    if (IsFolder(inputs[i])) {
      CStringArrayW files;
      FindFilesRecursive(inputs[i], u"PDF", files, false);
      CStringA count;
      count.Format("%d file(s)", int(files.GetSize()));
      AddListItem(i, inputs[i], 1, count);
    } else {
      AddListItem(i, inputs[i], 0, "1 file");
    }
  }
}

// Returns the settings index stored with the row, not the row number. If entry 1 of three has no
// row, the second row still yields 2.
int CDlgMergeByName::SelectedEntry() const {
  const int item = m_list.GetNextItem(-1, LVNI_SELECTED);
  return item < 0 ? -1 : int(m_list.GetItemData(item));
}

// Finds the row by its stored settings index. An index without a row, such as 0 in an empty list,
// changes nothing.
void CDlgMergeByName::SelectEntry(int entry) {
  for (int item = 0; item < m_list.GetItemCount(); ++item) {
    if (int(m_list.GetItemData(item)) != entry) continue;
    m_list.SetFocus();
    m_list.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(item, FALSE);
    return;
  }
}

// Counts the settings entries and not the rows. Must run after each change to the entries or the
// selection; derived dialogs extend it for their own controls.
void CDlgMergeByName::UpdateButtons() {
  const int entries = int(Settings().InputFolders.GetSize());
  const int selected = SelectedEntry();
  // The minimum is 2 entries when merging from folders and 1 for similar names, where a single
  // folder can already hold files to match.
  EnableDlgItem(m_hWnd, IDOK, entries >= MinimumEntries());
  EnableDlgItem(m_hWnd, IDC_MFF_REMOVE_ALL, entries >= 1);
  EnableDlgItem(m_hWnd, IDC_MFF_EDIT, selected >= 0);
  EnableDlgItem(m_hWnd, IDC_MFF_REMOVE, selected >= 0);
  EnableDlgItem(m_hWnd, IDC_MFF_UP, entries > 0 && selected > 0);
  EnableDlgItem(m_hWnd, IDC_MFF_DOWN, entries > 0 && selected < entries - 1);
}

// Works on a copy of the remembered folder, so cancelling the chooser leaves both the remembered
// folder and the list untouched.
void CDlgMergeByName::OnAddFolder() {
  CStringW folder = LastFolder();
  if (!HostChooseFolderDialog(u"Select input folder", folder)) return;
  LastFolder() = folder;
  Settings().InputFolders.Add(folder);
  RefillList();
  SelectEntry(int(Settings().InputFolders.GetSize()) - 1);
  UpdateButtons();
}

// Requires an entry before files may be added, as the first one is to be a folder. The
// similar-names dialog overrides this and accepts files from the start.
void CDlgMergeByName::OnAddFile() {
  if (Settings().InputFolders.GetSize() == 0) {
    AfxMessageBox("The first input entry should be a folder. Press \"Add Folder\" button to select an input folder.");
    return;
  }
  CStringArrayW paths;
  if (!HostOpenFilesDialog(u"Select Input Files", paths, kFilterP, nullptr, true)) return;
  Settings().InputFolders.Append(paths);
  RefillList();
  SelectEntry(int(Settings().InputFolders.GetSize()) - 1);
  UpdateButtons();
}

bool CDlgMergeByName::IsFolderEntry(int index) { return IsFolder(Settings().InputFolders[index]); }

void CDlgMergeByName::EditFolder(int index) {
  CStringW folder = Settings().InputFolders[index];
  if (!HostChooseFolderDialog(u"Select Input Folder", folder)) return;
  AddTrailingSlash(folder);
  Settings().InputFolders[index] = folder;
}

// Replaces the entry in place and so keeps its position in the list. A cancelled dialog or an
// empty choice leaves the old path.
void CDlgMergeByName::EditFile(int index) {
  CStringArrayW paths;
  if (!HostOpenFilesDialog(u"Select input file", paths, kHostPdfFilter, nullptr, false) || paths.GetSize() == 0) return;
  Settings().InputFolders[index] = paths[0];
}

// Whether the entry is a folder is looked up on disk at this moment and decides which chooser
// opens. The refill drops the selection, so the same entry is selected again, even after a
// cancelled edit.
void CDlgMergeByName::OnEdit() {
  const int entry = SelectedEntry();
  if (entry < 0) return;
  if (IsFolderEntry(entry)) EditFolder(entry);
  else EditFile(entry);
  RefillList();
  SelectEntry(entry);
  UpdateButtons();
}

void CDlgMergeByName::OnListActivate(NMHDR*, LRESULT* result) {
  OnEdit();
  *result = 0;
}

// A click can change or clear the selection, on which the edit, remove and move buttons depend.
void CDlgMergeByName::OnListClick(NMHDR*, LRESULT* result) {
  UpdateButtons();
  *result = 0;
}

void CDlgMergeByName::OnRemove() {
  const int entry = SelectedEntry();
  if (entry < 0) return;
  Settings().InputFolders.RemoveAt(entry);
  RefillList();
  // Selects the entry above the removed one. After removing entry 2 this is entry 1; after
  // removing entry 0 it is the one that moved up into its place, or none if the list is now empty.
  SelectEntry(entry > 0 ? entry - 1 : 0);
  UpdateButtons();
}

void CDlgMergeByName::OnRemoveAll() {
  if (!AVAlertConfirm("Do you really want to clear all input folder selection?")) return;
  Settings().InputFolders.RemoveAll();
  RefillList();
  UpdateButtons();
}

// The selection follows the moved entry to b, so repeated presses keep moving the same one. Moving
// entry 3 up calls this with 3 and 2 and leaves 2 selected. Both indexes must be valid; OnMoveUp
// and OnMoveDown check them.
void CDlgMergeByName::SwapEntries(int a, int b) {
  CStringArrayW& inputs = Settings().InputFolders;
  const CStringW keep = inputs[a];
  inputs[a] = inputs[b];
  inputs[b] = keep;
  RefillList();
  SelectEntry(b);
  UpdateButtons();
}

void CDlgMergeByName::OnMoveUp() {
  const int entry = SelectedEntry();
  if (entry > 0) SwapEntries(entry, entry - 1);
}

void CDlgMergeByName::OnMoveDown() {
  const int entry = SelectedEntry();
  if (entry >= 0 && entry + 1 < Settings().InputFolders.GetSize()) SwapEntries(entry, entry + 1);
}

// SettingsToControls at the end rewrites the controls from the settings, so typed values are
// stored first; otherwise choosing a folder would undo an edited length.
void CDlgMergeByName::OnBrowse() {
  ControlsToSettings();
  CStringW folder = m_outputFolder;
  if (!HostChooseFolderDialog(GetLangString("IDS_SELECT_OUTPUT_FOLDER_C", u""), folder)) return;
  AddTrailingSlash(folder);
  Settings().FilenameSettings.OutputFolder = folder;
  SettingsToControls();
}

// Copies the settings into the options dialog and back only after OK. A new option must be added
// to both halves, or it is shown but not kept.
void CDlgMergeByName::OnOutputOptions() {
  CMergeByNameSettings& s = Settings();
  const bool folderMode = FolderMode();
  CDlgOutputOptionsMergeFolders options(this);
  options.m_overwriteExistingFiles = s.FilenameSettings.OverwriteExistingFiles ? 1 : 0;
  options.m_addBookmarks = s.AddBookmarks ? 1 : 0;
  options.m_outputType = s.CreatePortfolio ? 1 : 0;
  options.m_transferBookmarks = s.TransferBookmarks ? 1 : 0;
  options.m_createReport = s.CreateReportFile ? 1 : 0;
  options.m_createCoverPage = s.CreateCoverPage ? 1 : 0;
  options.m_postProcessing = s.PostProcessing;
  options.m_destinationFolder = s.DestinationFolder;
  options.m_folderMode = folderMode;
  // Outside the folder mode the options dialog gets a pointer to the live extension map, which its
  // OnOK updates itself. That is why the second block like this has no line for the extensions.
  if (!folderMode) {
    options.m_processSubfolders = s.ProcessSubfolders ? 1 : 0;
    options.m_extensionsMap = &s.AllowedFileExtensions;
    options.m_limitOutputFilename = s.LimitOutputFilenameToMinMatch ? 1 : 0;
  }
  if (options.DoModal() != IDOK) return;
  s.FilenameSettings.OverwriteExistingFiles = options.m_overwriteExistingFiles != 0;
  s.AddBookmarks = options.m_addBookmarks != 0;
  s.CreatePortfolio = options.m_outputType == 1;
  s.TransferBookmarks = options.m_transferBookmarks != 0;
  s.CreateReportFile = options.m_createReport != 0;
  s.CreateCoverPage = options.m_createCoverPage != 0;
  s.PostProcessing = options.m_postProcessing;
  s.DestinationFolder = options.m_destinationFolder;
  if (!folderMode) {
    s.ProcessSubfolders = options.m_processSubfolders != 0;
    s.LimitOutputFilenameToMinMatch = options.m_limitOutputFilename != 0;
  }
}

// The security dialog edits its own copy, so leaving it with Cancel does not touch the settings.
void CDlgMergeByName::OnSecurityOptions() {
  CDlgSecuritySettings security(this);
  CopySecuritySettings(security.m_settings, Settings().SecuritySettings);
  if (security.DoModal() == IDOK) CopySecuritySettings(Settings().SecuritySettings, security.m_settings);
}

// The controls are stored first so that the file receives what is on screen, not what was last
// stored. The cabinet is filled before the file dialog opens; cancelling that dialog writes
// nothing.
void CDlgMergeByName::OnSaveSettings() {
  ControlsToSettings();
  HostCab cab(ASCabNew());
  Settings().SaveToCab(cab.get());
  CFileDialog save(FALSE, "mfmf", u"Merge From Multiple Folders Settings", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                   kFilterM, this);
  // A failed write is said: the user would otherwise believe the settings
  // were kept.
  if (save.DoModal() == IDOK && !WriteCabToFile(save.GetPathName(), cab.get()))
    AVAlertNote("Can't save settings to a file.");
}

// AfterLoad runs between the copy and the display, so a derived dialog can adjust the loaded
// entries before rows are made from them.
void CDlgMergeByName::OnLoadSettings() {
  CFileDialog open(TRUE, "mfmf", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kFilterM, this);
  if (open.DoModal() != IDOK) return;
  // Read into a record of its own first, so a damaged file leaves the
  // settings shown as they were.
  CMergeByNameSettings loaded;
  if (!LoadMergeSettingsFile(loaded, open.GetPathName())) {
    AVAlertNote(LoadFailedMessage());
    return;
  }
  CopySettingsThroughCab(Settings(), loaded);
  AfterLoad();
  SettingsToControls();
  UpdateButtons();
}

void CDlgMergeByName::OnLearnMore() { OpenHelpTopic(HelpTopic()); }

void CDlgMergeByName::OnLengthHelp() { OpenHelpTopic(LengthHelpTopic()); }

// ---- merge from folders

CDlgMergeFromFolders::CDlgMergeFromFolders(CWnd* parent) : CDlgMergeByName(static_cast<UINT>(IDD), parent) {}

namespace {
// The remembered folder is looked up by type, so two separate types give each dialog its own last
// folder although their contents are alike.
struct MergeFromFoldersFolder {
  CStringW folder;
};
struct MergeSimilarFolder {
  CStringW folder;
};
}  // namespace

CStringW& CDlgMergeFromFolders::LastFolder() { return GetRemembered<MergeFromFoldersFolder>().folder; }

// The length is checked before ControlsToSettings, so a refused number does not reach the
// settings. The folder and entry checks come after it, when the other typed values are already
// stored in the dialog's record.
void CDlgMergeFromFolders::OnOK() {
  if (!UpdateData(TRUE)) return;
  // The cast folds both bounds into one test: a negative number becomes a very large unsigned one,
  // so -1 is refused just as 65 is, while 0 and 64 pass.
  if (unsigned(m_minMaxLength) > 64u) {
    AVAlertNote(
        "Maximum allowed difference between two filenames is out of a valid range 0...64.\nPlease enter a different "
        "value.");
    return;
  }
  ControlsToSettings();
  if (m_outputFolder.IsEmpty()) {
    AVAlertNote("Please select output folder.");
    return;
  }
  if (m_settings.InputFolders.GetSize() < 2) {
    AVAlertNote("Please select at least two input folders.");
    return;
  }
  EndDialog(IDOK);
}

// ---- similar names

BEGIN_MESSAGE_MAP(CDlgMergeSimilar, CDlgMergeByName)
ON_BN_CLICKED(IDC_MSM_BY_LENGTH, &CDlgMergeSimilar::OnUpdateButtons)
ON_BN_CLICKED(IDC_MSM_BY_PATTERN, &CDlgMergeSimilar::OnUpdateButtons)
ON_BN_CLICKED(IDC_MSM_ADD_FOLDER, &CDlgMergeSimilar::OnAddFolderSimilar)
END_MESSAGE_MAP()

CDlgMergeSimilar::CDlgMergeSimilar(CWnd* parent) : CDlgMergeByName(static_cast<UINT>(IDD), parent) {}

CStringW& CDlgMergeSimilar::LastFolder() { return GetRemembered<MergeSimilarFolder>().folder; }

// Both callers run this before the list is filled, so the rows and the count behind the buttons
// come from the shortened array. Nothing is said when no input was dropped.
void CDlgMergeSimilar::DropMissingInputs() {
  CStringArrayW removed;
  m_settings.RemoveMissingInputs(removed);
  if (removed.GetSize() == 0) return;
  CStringA message;
  message.Format("%d input files are missing or not accessible on this computer.", int(removed.GetSize()));
  AVAlertNote(message);
}

BOOL CDlgMergeSimilar::OnInitDialog() {
  // Must precede the base OnInitDialog, which creates the image list and loads the icons at
  // m_iconSize. Without an OK button the default of 16 stays.
  if (CWnd* ok = CWnd::FromHandle(::GetDlgItem(m_hWnd, IDOK))) m_iconSize = IconSizeForButton(ok->m_hWnd);
  if (m_similarLink.SubclassDlgItem(IDC_MSM_LINK_SIMILAR, this))
    SetUpHelpLink(m_similarLink, "MergeSimilarFiles.htm", "Click to read help documentation...");
  if (m_patternLink.SubclassDlgItem(IDC_MSM_LINK_PATTERN, this))
    SetUpHelpLink(m_patternLink, "MergingSimilarRegex.htm", "Click to read help documentation...");
  // Inputs that cannot be found are dropped before they are shown; the
  // user is told how many, as after loading a settings file, so an entry
  // on a disk that is not mounted does not vanish unnoticed.
  DropMissingInputs();
  return CDlgMergeByName::OnInitDialog();
}

void CDlgMergeSimilar::SettingsToControls() {
  CDlgMergeByName::SettingsToControls();
  // Lengths below 1 are refused by OnOK in the length mode, so an unset value is shown as 1. The
  // base class has already filled the box, hence both the member and the control are set.
  if (m_minMaxLength <= 0) {
    m_minMaxLength = 1;
    SetDlgItemInt(kLength, 1);
  }
  SetRichEditText(::GetDlgItem(m_hWnd, kPattern), m_settings.RegexToCompareFilenames);
  CheckRadioButton(kByLength, kByPattern, m_settings.UseRegexToCompareFilename ? kByPattern : kByLength);
}

// The base part runs first, then the controls outside the data exchange are read directly. If the
// length button is not checked, the pattern mode is stored.
void CDlgMergeSimilar::ControlsToSettings() {
  CDlgMergeByName::ControlsToSettings();
  m_settings.UseRegexToCompareFilename = IsDlgButtonChecked(kByLength) != BST_CHECKED;
  GetRichEditText(::GetDlgItem(m_hWnd, kPattern), m_settings.RegexToCompareFilenames);
}

// Folder counts cover files of all types, where the base version counts PDF files. An entry that
// is neither a folder nor an existing file gets no row, so row numbers and settings indexes can
// differ.
void CDlgMergeSimilar::RefillList() {
  m_list.DeleteAllItems();
  const CStringArrayW& inputs = m_settings.InputFolders;
  for (int i = 0; i < inputs.GetSize(); ++i) {
    if (IsFolder(inputs[i])) {
      CStringArrayW files;
      FindFilesByPattern(inputs[i], u"*.*", files, false);
      CStringA count;
      count.Format("%d item(s)", int(files.GetSize()));
      AddListItem(i, inputs[i], 1, count);
    } else if (FileExists(inputs[i])) {
      AddListItem(i, inputs[i], 0, "1 file");
    }
  }
}

// Exactly one of the length and pattern boxes is enabled, following the radio buttons. The base
// class connects both radio clicks to nothing, so this class's message map routes them here.
void CDlgMergeSimilar::UpdateButtons() {
  CDlgMergeByName::UpdateButtons();
  const bool byLength = IsDlgButtonChecked(kByLength) == BST_CHECKED;
  EnableDlgItem(m_hWnd, kLength, byLength);
  EnableDlgItem(m_hWnd, kPattern, !byLength);
}

void CDlgMergeSimilar::OnAddFolderSimilar() {
  ControlsToSettings();
  OnAddFolder();
}

// Files that may not be modified are left out of the inputs and gathered in a report, shown once
// the list is up to date. When no file is accepted, the last existing entry is selected.
void CDlgMergeSimilar::OnAddFile() {
  CStringArrayW paths;
  if (!HostOpenFilesDialog(u"Input Files", paths, kFilterT, nullptr, true)) return;
  CDlgErrorReport report(this);
  for (int i = 0; i < paths.GetSize(); ++i) {
    // The number in the report is the file's place in the selection, counted from 1: if the second
    // of three files is refused, the report gives 2 and the other two are added.
    if (IsDocumentModifiable(paths[i])) m_settings.InputFolders.Add(paths[i]);
    else
      report.m_problems.Add(
          CProblemDescription(u"Security permissions do not allow document merging", paths[i], i + 1, true));
  }
  RefillList();
  SelectEntry(int(m_settings.InputFolders.GetSize()) - 1);
  UpdateButtons();
  if (report.m_problems.GetSize() > 0) report.DoModal();
}

bool CDlgMergeSimilar::IsFolderEntry(int index) { return IsFolder(m_settings.InputFolders[index]); }

void CDlgMergeSimilar::EditFile(int index) {
  CFileDialog open(TRUE, "*.pdf", m_settings.InputFolders[index], OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kFilterPA,
                   this);
  if (open.DoModal() == IDOK) m_settings.InputFolders[index] = open.GetPathName();
}

void CDlgMergeSimilar::EditFolder(int index) {
  CStringW folder = m_settings.InputFolders[index];
  if (HostChooseFolderDialog(u"Input Folder", folder)) m_settings.InputFolders[index] = folder;
}

// Paths in a settings file may not exist on this computer, so loaded inputs go through the same
// check as those present when the dialog opens.
void CDlgMergeSimilar::AfterLoad() { DropMissingInputs(); }

// Only the chosen way of comparing is checked, so an empty pattern does not block a merge by
// length, nor a length of 0 a merge by pattern.
void CDlgMergeSimilar::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (IsDlgButtonChecked(kByLength) == BST_CHECKED) {
    if (m_minMaxLength < 1 || m_minMaxLength > 128) {
      AVAlertNote(
          "Minumal required length of the common part of the filenames should be between 1..128\nPlease enter a "
          "different value.");
      return;
    }
  } else {
    CStringW pattern;
    GetRichEditText(::GetDlgItem(m_hWnd, kPattern), pattern);
    pattern.Trim();
    if (pattern.IsEmpty()) {
      AVAlertNote("Please specify text pattern for comparing filenames.");
      return;
    }
    // Compiled only to test the syntax, so that an invalid pattern is reported while the dialog is
    // still open and can be corrected.
    CRegularExpression test;
    if (!test.CompileNoCaseW(pattern)) {
      AVAlertNote("Text pattern is incorrect. Please check syntax.");
      return;
    }
  }
  ControlsToSettings();
  if (m_outputFolder.IsEmpty()) {
    AVAlertNote("Please select output folder.");
    return;
  }
  if (m_settings.InputFolders.GetSize() == 0) {
    AVAlertNote("Please select at least one input file or folder.");
    return;
  }
  EndDialog(IDOK);
}
