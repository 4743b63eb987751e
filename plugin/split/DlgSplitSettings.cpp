#include "split/DlgSplitSettings.h"

#include <iterator>
#include <string>

#include "DialogIds.h"
#include "common/CabinetAccess.h"
#include "common/Filename.h"
#include "common/HelpFile.h"
#include "common/HostOwners.h"
#include "common/LanguageTable.h"
#include "common/SettingsWrites.h"
#include "common/SystemUtils.h"
#include "common/UniqueNames.h"
#include "document/AcrobatDoc.h"
#include "document/Geometry.h"
#include "reports/DlgSecuritySettings.h"
#include "selection/SeparatorPages.h"
#include "split/DlgDocumentSpecificRules.h"
#include "split/DlgOutputOptions.h"
#include "split/DlgScripts.h"
#include "split/DlgSelectInputTextFile.h"
#include "split/DlgSeparatorSettings.h"
#include "split/DlgTextFromPage.h"
#include "split/DlgTextSearch.h"
#include "split/PageRangeImport.h"
#include "split/SplitCommand.h"
#include "split/SplitProfiles.h"
#include "win/FsPath.h"
#include "win/Profile.h"
#include "win/System.h"
#include "win/WinUser.h"

const char kSplitTutorialsAddress[] = "https://www.corvantis.com/folinar/tutorials/split-pdf-files";

namespace {

constexpr char kSection[] = "SplitSettings";

constexpr int kRadioEqual = IDC_SS_MODE_EQUAL;
constexpr int kRadioBookmarks = IDC_SS_MODE_BOOKMARKS;
constexpr int kRadioSeparators = IDC_SS_MODE_SEPARATORS;
constexpr int kRadioManual = IDC_SS_MODE_MANUAL;

// A shown text: a key of the language table (narrow), or the text itself.
struct ShownText {
  constexpr ShownText(const char* langKey) : key(langKey) {}
  constexpr ShownText(const char16_t* own) : text(own) {}
  const char* key = nullptr;
  const char16_t* text = nullptr;
};

struct ComboItem {
  ShownText text;
  int data;
};

const ComboItem kPrefixes[] = {
    {"IDS_PREFIX_NONE", AutoPrefixNone},
    {"IDS_PREFIX_AUTOINCREMENT_NUMBER", AutoPrefixCounter},
    {u"Use auto-incrementing number (with leading zeroes)", AutoPrefixPaddedCounter},
    {"IDS_PREFIX_FILENAME", AutoPrefixInputFilename},
    {"IDS_PREFIX_TODAYSDATE", AutoPrefixTodaysDate},
    {"IDS_PREFIX_DATE_DMY", AutoPrefixDateDayMonthYear},
    {"IDS_PREFIX_DATE_MY", AutoPrefixDateMonthYear},
    {"IDS_PREFIX_DATE_YEAR", AutoPrefixDateYear},
    {"IDS_PREFIX_DATE_YEAR_HMS", AutoPrefixDateAndTime},
    {"IDS_PREFIX_WINDOWS_USER_NAME", AutoPrefixUserName},
    {"IDS_PREFIX_COMPUTER_NAME", AutoPrefixComputerName},
    {"IDS_PREFIX_DOCUMENT_TITLE", AutoPrefixDocumentTitle},
    {"IDS_PREFIX_DOCUMENT_AUTHOR", AutoPrefixDocumentAuthor},
    {"IDS_PREFIX_DOCUMENT_CREATE", AutoPrefixCreationDate},
    {"IDS_PREFIX_NUM_PAGES_4", AutoPrefixPageCount},
    {u"Bates Numbers Range", AutoPrefixBatesRange},
    {u"Bates Numbers (First Page)", AutoPrefixFirstBatesNumber},
};

const ComboItem kSeparators[] = {
    {"IDS_PAGE_MATCHING_TEXT", kSeparatorMatchingText},     {"IDS_PAGE_CHANGING_TEXT", kSeparatorTextChange},
    {"IDS_PAGE_CHANGING_PATTERN", kSeparatorPatternChange}, {u"Page With Keywords From List", kSeparatorKeywords},
    {"IDS_PAGE_WITH_RUBBER_STAMP", kSeparatorStamp},        {"IDS_BLANK_PAGE", kSeparatorBlank},
    {"IDS_BLANK_IMAGE_PAGE", kSeparatorAlmostBlank},        {"IDS_PAGE_SIZE_CHANGE", kSeparatorSizeChange},
};

LPCWSTR ItemText(const ShownText& shown) { return shown.key ? GetLangString(shown.key, u"") : shown.text; }

void FillCombo(CComboBox& combo, const ComboItem* items, size_t count) {
  combo.ResetContent();
  for (size_t i = 0; i < count; ++i) AddComboBoxItem(combo, ItemText(items[i].text), DWORD_PTR(items[i].data));
}

// The values the dialog carries between its records and a split command's:
// one list, read in both directions, so that storing and applying cannot
// drift apart.
void CopyDialogValues(const CSplitOutputSettings& from, CSplitOutputSettings& to) {
  to.EqualPagesNumber = from.EqualPagesNumber;
  to.StartBookmarkLevel = from.StartBookmarkLevel;
  to.EndBookmarkLevel = from.EndBookmarkLevel;
  to.SeparatorType = from.SeparatorType;
  to.BlankImageThreshold = from.BlankImageThreshold;
  to.SeparatorQuery = from.SeparatorQuery;
  to.TextChangeQuery = from.TextChangeQuery;
  to.Linearize = from.Linearize;
  to.RemovePageLabels = from.RemovePageLabels;
  to.UpdateLinks = from.UpdateLinks;
  to.TransferBookmarks = from.TransferBookmarks;
  to.CreateHTMLIndex = from.CreateHTMLIndex;
  to.OpenOutputDocumentsInViewer = from.OpenOutputDocumentsInViewer;
  to.PreserveFileVersion = from.PreserveFileVersion;
  to.ExtractNPagesPerDocument = from.ExtractNPagesPerDocument;
  to.MaxPagesPerDocument = from.MaxPagesPerDocument;
  to.PadToEvenNumberOfPages = from.PadToEvenNumberOfPages;
  to.DeletFirstPage = from.DeletFirstPage;
  to.DeleteLastPage = from.DeleteLastPage;
  to.DeleteNonLocalBookmarks = from.DeleteNonLocalBookmarks;
  to.InsertCoverDocument = from.InsertCoverDocument;
  to.AppendDocument = from.AppendDocument;
  to.CoverDocumentPath = from.CoverDocumentPath;
  to.AppendDocumentPath = from.AppendDocumentPath;
  to.ExecuteCode = from.ExecuteCode;
  to.JavaScriptCode = from.JavaScriptCode;
  to.ExecuteWHS = from.ExecuteWHS;
  to.WSHCode = from.WSHCode;
  to.WSHLanguage = from.WSHLanguage;
  to.ApplyPreprocessingScript = from.ApplyPreprocessingScript;
  to.PreprocessingScript = from.PreprocessingScript;
  to.UseDocumentSpecificSettings = from.UseDocumentSpecificSettings;
  to.DocumentSpecificRules.Copy(from.DocumentSpecificRules);
}

void CopyDialogValues(const CFileNamingSettings& from, CFileNamingSettings& to) {
  to.OutputFolder = from.OutputFolder;
  to.UseInputFolder = from.UseInputFolder;
  to.BaseFilename = from.BaseFilename;
  to.FileAutoPrefix = from.FileAutoPrefix;
  to.NameParts.RemoveAll();
  to.NameParts.Append(from.NameParts);
  to.OverwriteExistingFiles = from.OverwriteExistingFiles;
  to.CreateFolders = from.CreateFolders;
  to.UseParentBookmarkTitles = from.UseParentBookmarkTitles;
  to.UseBookmarkTitlesToNameFiles = from.UseBookmarkTitlesToNameFiles;
  to.TextCase = from.TextCase;
  to.MaxLength = from.MaxLength;
  to.RemoveNonAlphaNumericChars = from.RemoveNonAlphaNumericChars;
  to.UseRenamingRules = from.UseRenamingRules;
  to.RenameRules.RemoveAll();
  to.RenameRules.Append(from.RenameRules);
}

bool ProfileBool(const char* key, int fallback) { return win::GetProfileInt(kSection, key, fallback) != 0; }
int ProfileInt(const char* key, int fallback) { return int(win::GetProfileInt(kSection, key, fallback)); }
void WriteInt(const char* key, int value) { win::WriteProfileInt(kSection, key, value); }
void WriteBool(const char* key, bool value) { win::WriteProfileInt(kSection, key, value ? 1 : 0); }

void LinkClicked(HWND, void* data, void (CDlgSplitSettings::*action)()) {
  (static_cast<CDlgSplitSettings*>(data)->*action)();
}

}  // namespace

CStringW AutomaticDocumentName(int number) {
  CStringW name;
  name.Format(GetLangString("IDS_DOCUMENT_D", u""), number);
  return name;
}

CStringW DefaultSplitOutputFolder() {
  CStringW folder;
  if (!GetDocumentsFolder(folder)) return CStringW();
  win::MakeFolders(FsPathFromWin(folder));
  if (folder.Right(1) != u"\\" && folder.Right(1) != u"/") folder += kPathSeparator;
  return folder;
}

BEGIN_MESSAGE_MAP(CDlgSplitSettings, CAcrobatDialog)
ON_EN_CHANGE(IDC_SS_PAGES_EACH, &CDlgSplitSettings::OnControlsChanged)
ON_BN_CLICKED(IDC_SS_BROWSE, &CDlgSplitSettings::OnBrowseOutputFolder)
ON_BN_CLICKED(IDC_SS_SAVE_PROFILE, &CDlgSplitSettings::OnSaveProfile)
ON_BN_CLICKED(IDC_SS_LOAD_PROFILE, &CDlgSplitSettings::OnLoadProfile)
ON_BN_CLICKED(IDC_SS_SECURE, &CDlgSplitSettings::OnControlsChanged)
ON_EN_CHANGE(IDC_SS_BASE_NAME, &CDlgSplitSettings::OnBaseNameChanged)
ON_BN_CLICKED(IDC_SS_HELP, &CDlgSplitSettings::OnHelp)
ON_CBN_SELCHANGE(IDC_SS_PREFIX, &CDlgSplitSettings::OnPrefixChanged)
ON_CBN_SELCHANGE(IDC_SS_SEPARATOR, &CDlgSplitSettings::OnControlsChanged)
ON_BN_CLICKED(IDC_SS_MODE_EQUAL, &CDlgSplitSettings::OnControlsChanged)
ON_BN_CLICKED(IDC_SS_MODE_SEPARATORS, &CDlgSplitSettings::OnControlsChanged)
ON_BN_CLICKED(IDC_SS_MODE_MANUAL, &CDlgSplitSettings::OnControlsChanged)
ON_BN_CLICKED(IDC_SS_MODE_BOOKMARKS, &CDlgSplitSettings::OnBookmarkMode)
ON_BN_CLICKED(IDC_SS_SEPARATOR_OPTIONS, &CDlgSplitSettings::OnSeparatorOptions)
ON_BN_CLICKED(IDC_SS_IMPORT, &CDlgSplitSettings::OnImportFromTextFile)
ON_BN_CLICKED(IDC_SS_TB_IMPORT, &CDlgSplitSettings::OnImportFromTextFile)
ON_BN_CLICKED(IDC_SS_USE_INPUT_FOLDER, &CDlgSplitSettings::OnControlsChanged)
ON_BN_CLICKED(IDC_SS_SECURITY, &CDlgSplitSettings::OnSecuritySettings)
ON_LBN_SELCHANGE(IDC_SS_NAME_COMPONENTS, &CDlgSplitSettings::OnControlsChanged)
ON_BN_CLICKED(IDC_SS_OUTPUT_OPTIONS, &CDlgSplitSettings::OnOutputOptions)
ON_BN_CLICKED(IDC_SS_POST_PROCESSING, &CDlgSplitSettings::OnPostProcessing)
ON_BN_CLICKED(IDC_SS_CLEAR_SETTINGS, &CDlgSplitSettings::OnClearSettings)
ON_BN_CLICKED(IDC_SS_TB_HELP, &CDlgSplitSettings::OnToolbarHelp)
ON_BN_CLICKED(IDC_SS_APPLY_SCRIPT, &CDlgSplitSettings::OnControlsChanged)
ON_BN_CLICKED(IDC_SS_USE_RULES, &CDlgSplitSettings::OnControlsChanged)
ON_NOTIFY(TVN_SELCHANGED, IDC_SS_TREE, &CDlgSplitSettings::OnTreeSelectionChanged)
// The output-document tree.
ON_BN_CLICKED(IDC_SS_ADD_DOCUMENT, &CDlgSplitSettings::OnAddOutputDocument)
ON_BN_CLICKED(IDC_SS_TB_NEW_DOCUMENT, &CDlgSplitSettings::OnAddOutputDocument)
ON_BN_CLICKED(IDC_SS_ADD_RANGE, &CDlgSplitSettings::OnAddPageRange)
ON_BN_CLICKED(IDC_SS_TB_NEW_RANGE, &CDlgSplitSettings::OnAddPageRange)
ON_BN_CLICKED(IDC_SS_PAGES_BY_SEARCH, &CDlgSplitSettings::OnPagesByTextSearch)
ON_BN_CLICKED(IDC_SS_PAGES_BY_CONTENT, &CDlgSplitSettings::OnPagesByContent)
ON_BN_CLICKED(IDC_SS_RANGE_FROM_BOOKMARK, &CDlgSplitSettings::OnRangeFromBookmark)
ON_BN_CLICKED(IDC_SS_EDIT_RANGE, &CDlgSplitSettings::OnEditSelectedItem)
ON_BN_CLICKED(IDC_SS_TB_EDIT, &CDlgSplitSettings::OnEditSelectedItem)
ON_BN_CLICKED(IDC_SS_TB_DELETE, &CDlgSplitSettings::OnRemoveSelectedItem)
ON_BN_CLICKED(IDC_SS_TB_DELETE_ALL, &CDlgSplitSettings::OnRemoveAllDocuments)
ON_COMMAND(40003, &CDlgSplitSettings::RemoveSelectedDocument)
ON_COMMAND(40004, &CDlgSplitSettings::OnRemoveAllDocuments)
ON_COMMAND(40005, &CDlgSplitSettings::OnEditSelectedItem)
ON_COMMAND(40006, &CDlgSplitSettings::RemoveSelectedPageRange)
ON_COMMAND(40007, &CDlgSplitSettings::OnEditSelectedItem)
ON_COMMAND(40008, &CDlgSplitSettings::OnAddPageRanges)
ON_NOTIFY(NM_DBLCLK, IDC_SS_TREE, &CDlgSplitSettings::OnTreeDoubleClick)
ON_NOTIFY(TVN_KEYDOWN, IDC_SS_TREE, &CDlgSplitSettings::OnTreeKeyDown)
ON_NOTIFY(NM_RCLICK, IDC_SS_TREE, &CDlgSplitSettings::OnTreeRightClick)
// The name components.
ON_BN_CLICKED(IDC_SS_NAME_ADD, &CDlgSplitSettings::OnAddNameComponent)
ON_LBN_DBLCLK(IDC_SS_NAME_COMPONENTS, &CDlgSplitSettings::OnNameComponentDoubleClick)
ON_BN_CLICKED(IDC_SS_NAME_DELETE, &CDlgSplitSettings::OnDeleteNameComponent)
ON_BN_CLICKED(IDC_SS_NAME_CLEAR, &CDlgSplitSettings::OnClearNameComponents)
ON_BN_CLICKED(IDC_SS_NAME_UP, &CDlgSplitSettings::OnNameComponentUp)
ON_BN_CLICKED(IDC_SS_NAME_DOWN, &CDlgSplitSettings::OnNameComponentDown)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, &CDlgSplitSettings::OnToolTipText)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CDlgSplitSettings::CDlgSplitSettings(CWnd* parent)
    : CAcrobatDialog(static_cast<UINT>(IDD), parent), m_documentItems(10), m_rangeItems(10) {
  m_output.SeparatorType = -1;
  m_output.BlankImageThreshold = 10;
  m_output.MaxPagesPerDocument = 1000;
  m_output.DeleteNonLocalBookmarks = true;
  m_output.EqualPagesNumber = 1;
  m_output.StartBookmarkLevel = 1;
  m_output.EndBookmarkLevel = 1;
  // The output folder starts at the documents folder, not at the root of
  // the file system, so that a split never writes into "/".
  m_naming.OutputFolder = DefaultSplitOutputFolder();
  m_naming.UseInputFolder = false;
  m_naming.BaseFilename = u"Split";
  m_naming.FileAutoPrefix = AutoPrefixInputFilename;
  m_naming.OverwriteExistingFiles = true;
  m_naming.CreateFolders = false;
  m_naming.UseParentBookmarkTitles = false;
  m_naming.UseBookmarkTitlesToNameFiles = true;
  m_naming.MaxLength = 100;
  m_security.SetDefaults();
  m_splitMode = SplitModeEqualParts;
}

CDlgSplitSettings::~CDlgSplitSettings() = default;

// Cabinets.

bool CDlgSplitSettings::LoadFromCab(ASConstCab cab) {
  if (!cab) return false;
  CSplitCommand command;
  if (!command.LoadFromCab(cab)) return false;
  ApplySettings(command.OutputSettings, command.SecuritySettings, command.FilenameSettings, command.SplitMode);
  CGroupOfPageRangesArray& manual = GetSplitFeatureState().ManualOutputDocuments;
  manual.RemoveAll();
  for (int i = 0; i < command.OutputDocuments.GetSize(); ++i) manual.Add(command.OutputDocuments[i]);
  SettingsFromCabinet = true;
  return true;
}

void CDlgSplitSettings::FillCommand(CSplitCommand& command) {
  command.OutputDocuments.RemoveAll();
  command.OutputDocuments.Append(GetSplitFeatureState().ManualOutputDocuments);
  StoreSettings(command.OutputSettings, command.SecuritySettings, command.FilenameSettings, command.SplitMode);
}

bool CDlgSplitSettings::SaveToCab(ASCab cab) {
  if (!cab) return false;
  CSplitCommand command;
  FillCommand(command);
  return command.SaveToCab(cab);
}

bool CDlgSplitSettings::StoreSettings(CSplitOutputSettings& output, CSecuritySettings& security,
                                      CFileNamingSettings& naming, int& splitMode) {
  CopyDialogValues(m_output, output);
  output.AllowDuplicateSplitPages = m_output.SeparatorQuery.AllowDuplicateSplitPages;
  CopyDialogValues(m_naming, naming);
  CopySecuritySettings(security, m_security);
  security.m_passwordProtect = m_secureOutput;
  splitMode = m_splitMode;
  return true;
}

void CDlgSplitSettings::ApplySettings(const CSplitOutputSettings& output, const CSecuritySettings& security,
                                      const CFileNamingSettings& naming, int splitMode) {
  CopyDialogValues(output, m_output);
  CopyDialogValues(naming, m_naming);
  CopySecuritySettings(m_security, security);
  m_secureOutput = security.m_passwordProtect;
  m_splitMode = splitMode;
}

// The registry profile.

void CDlgSplitSettings::LoadFromProfile() {
  m_output.EqualPagesNumber = ProfileInt("NumEqualPages", 1);
  m_output.StartBookmarkLevel = ProfileInt("StartBookmarkLevel", 1);
  m_output.EndBookmarkLevel = ProfileInt("EndBookmarkLevel", 1);
  m_output.SeparatorType = ProfileInt("SeparatorType", kSeparatorBlank);
  m_output.BlankImageThreshold = ProfileInt("BlankPageThreshold", 10);
  CTextQuery& query = m_output.SeparatorQuery;
  query.Pattern = win::GetProfileStringW(kSection, "TextSeparatorPattern", u"");
  query.UseRegExp = ProfileBool("TextSeparatorUseRegExp", 0);
  query.WholeWords = ProfileBool("TextSeparatorMatchWholeWords", 0);
  query.MatchCase = ProfileBool("TextSeparatorMatchCase", 0);
  query.PrevBreakPage = ProfileBool("TextSeparatorPrevBreakPage", 0);
  query.ExcludeSeparatorPages = ProfileBool("TextSeparatorExcludeSepPage", 0);
  query.UseAreaFilter = ProfileBool("TextSeparatorUseAreaFilter", 0);
  query.AreaLeft = ASFixed(ProfileInt("TextSeparatorAreaLeft", 0));
  query.AreaRight = ASFixed(ProfileInt("TextSeparatorAreaRight", 0));
  query.AreaTop = ASFixed(ProfileInt("TextSeparatorAreaTop", 0));
  query.AreaBottom = ASFixed(ProfileInt("TextSeparatorAreaBottom", 0));
  m_splitMode = ProfileInt("SplitMode", SplitModePageRanges);
  m_output.Linearize = ProfileBool("bLinearize", 0);
  m_output.RemovePageLabels = ProfileBool("bRemovePageLabels", 0);
  m_output.TransferBookmarks = ProfileBool("bTransferBookmarks", 0);
  m_output.UpdateLinks = ProfileBool("bUpdateLinks", 0);
  m_output.CreateHTMLIndex = ProfileBool("bCreateHTMLIndex", 0);
  m_output.OpenOutputDocumentsInViewer = ProfileBool("bOpenInViewer", 0);
  m_secureOutput = ProfileBool("bPaswordProtect", 0);
  m_naming.UseInputFolder = ProfileBool("UseInputFolder", 0);
  m_naming.BaseFilename = win::GetProfileStringW(kSection, "OutputBaseFilename", u"Doc");
  m_naming.OutputFolder = win::GetProfileStringW(kSection, "OutputFolder");
  if (m_naming.OutputFolder.IsEmpty()) m_naming.OutputFolder = DefaultSplitOutputFolder();
  m_naming.FileAutoPrefix = ProfileInt("FileNameAutoPrefix", AutoPrefixInputFilename);
  m_naming.CreateFolders = ProfileBool("CreateFoldersForBookmarks", 0);
  m_naming.UseParentBookmarkTitles = ProfileBool("UseBookmarkTitles", 0);
  m_naming.UseBookmarkTitlesToNameFiles = ProfileBool("UseBookmarkTitlesToNameFiles", 1);
  m_output.PadToEvenNumberOfPages = ProfileBool("PadWithBlankPage", 0);
  m_output.DeletFirstPage = ProfileBool("DeleteFirstPage", 0);
  m_output.DeleteLastPage = ProfileBool("DeleteLastPage", 0);
  m_output.InsertCoverDocument = ProfileBool("InsertFile", 0);
  m_output.AppendDocument = ProfileBool("InsertFile", 0);
  m_output.DeleteNonLocalBookmarks = ProfileBool("DeleteNonLocalBookmarks", 0);
  m_naming.TextCase = ProfileInt("FilenameCase", 0);
}

void CDlgSplitSettings::SaveToProfile() {
  {
    // One replacement of the file for all of them.
    win::ProfileWriteBatch batch;
    WriteInt("NumEqualPages", m_output.EqualPagesNumber);
    WriteInt("StartBookmarkLevel", m_output.StartBookmarkLevel);
    WriteInt("EndBookmarkLevel", m_output.EndBookmarkLevel);
    WriteInt("SeparatorType", m_output.SeparatorType);
    WriteInt("BlankPageThreshold", m_output.BlankImageThreshold);
    const CTextQuery& query = m_output.SeparatorQuery;
    win::WriteProfileStringW(kSection, "TextSeparatorPattern", query.Pattern);
    WriteBool("TextSeparatorUseRegExp", query.UseRegExp);
    WriteBool("TextSeparatorMatchWholeWords", query.WholeWords);
    WriteBool("TextSeparatorMatchCase", query.MatchCase);
    WriteBool("TextSeparatorPrevBreakPage", query.PrevBreakPage);
    WriteBool("TextSeparatorUseAreaFilter", query.UseAreaFilter);
    WriteInt("TextSeparatorAreaLeft", int(query.AreaLeft));
    WriteInt("TextSeparatorAreaRight", int(query.AreaRight));
    WriteInt("TextSeparatorAreaTop", int(query.AreaTop));
    WriteInt("TextSeparatorAreaBottom", int(query.AreaBottom));
    WriteBool("TextSeparatorExcludeSepPage", query.ExcludeSeparatorPages);
    WriteInt("SplitMode", m_splitMode);
    WriteBool("bLinearize", m_output.Linearize);
    WriteBool("bRemovePageLabels", m_output.RemovePageLabels);
    WriteBool("bTransferBookmarks", m_output.TransferBookmarks);
    WriteBool("bUpdateLinks", m_output.UpdateLinks);
    WriteBool("bCreateHTMLIndex", m_output.CreateHTMLIndex);
    WriteBool("bOpenInViewer", m_output.OpenOutputDocumentsInViewer);
    WriteBool("bPaswordProtect", m_secureOutput);
    win::WriteProfileStringW(kSection, "OutputBaseFilename", m_naming.BaseFilename);
    WriteBool("UseInputFolder", m_naming.UseInputFolder);
    win::WriteProfileStringW(kSection, "OutputFolder", m_naming.OutputFolder);
    WriteInt("FileNameAutoPrefix", m_naming.FileAutoPrefix);
    WriteBool("CreateFoldersForBookmarks", m_naming.CreateFolders);
    WriteBool("UseBookmarkTitles", m_naming.UseParentBookmarkTitles);
    WriteBool("UseBookmarkTitlesToNameFiles", m_naming.UseBookmarkTitlesToNameFiles);
    WriteBool("PadWithBlankPage", m_output.PadToEvenNumberOfPages);
    WriteBool("DeleteFirstPage", m_output.DeletFirstPage);
    WriteBool("DeleteLastPage", m_output.DeleteLastPage);
    WriteBool("DeleteNonLocalBookmarks", m_output.DeleteNonLocalBookmarks);
    WriteInt("FilenameCase", m_naming.TextCase);
  }
  CheckProfileWrites();
}

// Controls.

void CDlgSplitSettings::DoDataExchange(CDataExchange* dx) {
  CAcrobatDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_SS_TREE, m_tree);
  DDX_Control(dx, IDC_SS_PREFIX, m_prefixCombo);
  DDX_Control(dx, IDC_SS_SEPARATOR, m_separatorCombo);
  DDX_Control(dx, IDC_SS_NAME_COMPONENTS, m_nameComponents);
  DDX_Text(dx, IDC_SS_PAGES_EACH, m_equalPages);
  DDX_Text(dx, IDC_SS_LEVEL_FIRST, m_startLevel);
  DDX_Text(dx, IDC_SS_LEVEL_LAST, m_endLevel);
  DDX_Text(dx, IDC_SS_BASE_NAME, m_baseName);
  DDV_MaxChars(dx, m_baseName, 128);
  DDX_Text(dx, IDC_SS_OUTPUT_FOLDER, m_outputFolder);
  DDV_MaxChars(dx, m_outputFolder, 512);
  DDX_Check(dx, IDC_SS_USE_INPUT_FOLDER, m_useInputFolder);
  DDX_Check(dx, IDC_SS_SECURE, m_secureCheck);
  DDX_Check(dx, IDC_SS_APPLY_SCRIPT, m_applyScript);
  DDX_Check(dx, IDC_SS_USE_RULES, m_useRules);
}

bool CDlgSplitSettings::TransferControls(bool read) {
  if (!m_hWnd) return true;
  bool wasInitialized = m_initialized;
  m_initialized = false;  // the edits' change notices are ours, not the user's
  bool ok = true;
  if (read) {
    ok = UpdateData(TRUE) != FALSE;
    if (ok) {
      m_output.EqualPagesNumber = int(m_equalPages);
      m_output.StartBookmarkLevel = m_startLevel;
      m_output.EndBookmarkLevel = m_endLevel;
      m_naming.BaseFilename = m_baseName;
      m_naming.OutputFolder = m_outputFolder;
      m_naming.UseInputFolder = m_useInputFolder != 0;
      m_secureOutput = m_secureCheck != 0;
      m_output.ApplyPreprocessingScript = m_applyScript != 0;
      m_output.UseDocumentSpecificSettings = m_useRules != 0;
      m_splitMode = SplitModeFromRadios();
    }
  } else {
    m_equalPages = UINT(m_output.EqualPagesNumber < 0 ? 0 : m_output.EqualPagesNumber);
    m_startLevel = m_output.StartBookmarkLevel;
    m_endLevel = m_output.EndBookmarkLevel;
    m_baseName = m_naming.BaseFilename;
    m_outputFolder = m_naming.OutputFolder;
    m_useInputFolder = m_naming.UseInputFolder;
    m_secureCheck = m_secureOutput;
    m_applyScript = m_output.ApplyPreprocessingScript;
    m_useRules = m_output.UseDocumentSpecificSettings;
    UpdateData(FALSE);
  }
  m_initialized = wasInitialized;
  return ok;
}

bool CDlgSplitSettings::IsChecked(int id) const { return IsDlgButtonChecked(id) == BST_CHECKED; }

void CDlgSplitSettings::EnableControl(int id, bool enable) {
  if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
}

int CDlgSplitSettings::SelectedSeparatorType() const {
  int item = m_separatorCombo.GetCurSel();
  return item < 0 ? kSeparatorBlank : int(m_separatorCombo.GetItemData(item));
}

void CDlgSplitSettings::CheckSplitModeRadio() {
  int radio = kRadioEqual;
  if (m_splitMode == SplitModeBookmarkLevels) {
    radio = kRadioBookmarks;
  } else if (m_splitMode == SplitModePageRanges) {
    radio = kRadioManual;
  } else if (m_splitMode == SplitModeSeparatorPages) {
    radio = kRadioSeparators;
    if (!SelectComboItemByData(m_separatorCombo, DWORD_PTR(m_output.SeparatorType))) {
      m_output.SeparatorType = kSeparatorBlank;
      SelectComboItemByData(m_separatorCombo, kSeparatorBlank);
    }
  }
  CheckRadioButton(kRadioEqual, kRadioManual, radio);
}

int CDlgSplitSettings::SplitModeFromRadios() const {
  if (IsChecked(kRadioManual)) return SplitModePageRanges;
  if (IsChecked(kRadioBookmarks)) return SplitModeBookmarkLevels;
  if (IsChecked(kRadioSeparators)) return SplitModeSeparatorPages;
  return SplitModeEqualParts;
}

void CDlgSplitSettings::FillNameComponentList() {
  m_nameComponents.ResetContent();
  for (int i = 0; i < m_naming.NameParts.GetSize(); ++i)
    m_nameComponents.AddString(m_naming.NameParts[i].GetDescriptionW().GetString());
}

BOOL CDlgSplitSettings::OnInitDialog() {
  CAcrobatDialog::OnInitDialog();
  AppendVersionToCaption(m_hWnd);

  // The script and rules links have no address: a click runs their action.
  // The tutorials link opens its web page with the shell.
  for (const LinkSetup& link : {
           LinkSetup{.link = &m_tutorialsLink,
          .id = IDC_SS_TUTORIALS_LINK,
          .tip = "Click to navigate to the collection of step-by-step online tutorials",
          .url = kSplitTutorialsAddress,
          .helpTopic = false},
           LinkSetup{.link = &m_scriptLink,
           .id = IDC_SS_SCRIPT_LINK,
           .tip = "Click to edit the pre-processing script...",
           .click = [](HWND w, void*d) { LinkClicked(w, d, &CDlgSplitSettings::EditPreprocessingScript); },
           .data = this},
           LinkSetup{.link = &m_rulesLink,
           .id = IDC_SS_RULES_LINK,
           .tip = "Click to edit document-specific profiles...",
           .click = [](HWND w, void*d) { LinkClicked(w, d, &CDlgSplitSettings::EditDocumentSpecificRules); },
           .data = this},
       })
    SetUpLink(this, link);

  RECT upButton{};
  ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_SS_NAME_UP), &upButton);
  int size = upButton.right - upButton.left < 33 ? 16 : 32;
  const int icons[][2] = {{IDC_SS_NAME_UP, 171},       {IDC_SS_NAME_DOWN, 172}, {IDC_SS_TB_DELETE, 185},
                          {IDC_SS_TB_DELETE_ALL, 184}, {IDC_SS_TB_EDIT, 183},   {IDC_SS_TB_NEW_DOCUMENT, 186},
                          {IDC_SS_TB_NEW_RANGE, 187},  {IDC_SS_TB_IMPORT, 188}, {IDC_SS_TB_HELP, 190}};
  for (const auto& icon : icons) {
    HANDLE picture = LoadImageA(GetModuleInstance(), MAKEINTRESOURCEA(icon[1]), IMAGE_ICON, size, size, LR_SHARED);
    ::SendMessageA(::GetDlgItem(m_hWnd, icon[0]), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(picture));
  }

  SetBoldFont(*this, m_boldFont,
              {IDC_SS_METHOD_GROUP, IDC_SS_OPTIONS_GROUP, IDC_SS_DOCUMENTS_GROUP, IDC_SS_NAMES_GROUP});
  m_treeImages.Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 1);
  for (int id : {122, 107, 130})
    m_treeImages.Add(
        static_cast<HICON>(LoadImageA(GetModuleInstance(), MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, LR_SHARED)));
  m_tree.SetImageList(&m_treeImages, TVSIL_NORMAL);

  FillCombo(m_prefixCombo, kPrefixes, std::size(kPrefixes));
  SelectComboItemByData(m_prefixCombo, DWORD_PTR(m_naming.FileAutoPrefix));
  FillCombo(m_separatorCombo, kSeparators, std::size(kSeparators));
  m_separatorCombo.SetCurSel(0);
  InitializeControls();
  return TRUE;
}

void CDlgSplitSettings::InitializeControls() {
  m_initialized = false;
  DocumentHasBookmarks = true;
  DocumentCounter = 1;
  CSplitFeatureState& state = GetSplitFeatureState();
  if (SettingsFromCabinet) {
    CheckSplitModeRadio();
    TransferControls(false);
    RestoreOutputDocuments();
  } else {
    LoadFromProfile();
    CheckSplitModeRadio();
    TransferControls(false);
    CStringW path;
    if (Document && Document->GetFilePath(path) && path == state.ManualOutputDocumentsSource) RestoreOutputDocuments();
  }
  if (Document) DocumentHasBookmarks = Document->HasBookmarks();
  if (m_naming.OutputFolder.IsEmpty()) m_naming.OutputFolder = DefaultSplitOutputFolder();
  SelectComboItemByData(m_prefixCombo, DWORD_PTR(m_naming.FileAutoPrefix));
  m_secureOutput = m_security.m_passwordProtect;
  FillNameComponentList();
  TransferControls(false);
  m_initialized = true;
  UpdateControls();
}

void CDlgSplitSettings::UpdateControls() {
  if (!m_hWnd) return;
  TransferControls(true);
  EnableControl(IDC_SS_SCRIPT_LINK, IsChecked(IDC_SS_APPLY_SCRIPT));
  EnableControl(IDC_SS_RULES_LINK, IsChecked(IDC_SS_USE_RULES));
  bool manual = m_splitMode == SplitModePageRanges;
  HTREEITEM selected = m_tree.GetSelectedItem();
  bool rangeSelected = selected && m_tree.GetParentItem(selected);
  for (int id : {IDC_SS_TB_DELETE_ALL, IDC_SS_TB_IMPORT, IDC_SS_IMPORT, IDC_SS_ADD_DOCUMENT, IDC_SS_TB_NEW_DOCUMENT})
    EnableControl(id, manual);
  EnableControl(IDC_SS_EDIT_RANGE, manual && rangeSelected);
  for (int id : {IDC_SS_TB_EDIT, IDC_SS_ADD_RANGE, IDC_SS_TB_NEW_RANGE, IDC_SS_PAGES_BY_SEARCH, IDC_SS_PAGES_BY_CONTENT,
                 IDC_SS_TB_DELETE})
    EnableControl(id, manual && selected);
  EnableControl(IDC_SS_RANGE_FROM_BOOKMARK, manual && selected && Document);
  EnableControl(IDC_SS_TREE, manual);
  EnableControl(IDC_SS_BASE_NAME, true);
  EnableControl(IDC_SS_PREFIX, true);
  EnableControl(IDC_SS_SECURITY, m_secureOutput);
  EnableControl(IDC_SS_BROWSE, !m_naming.UseInputFolder);
  bool levels = m_splitMode == SplitModeBookmarkLevels && DocumentHasBookmarks;
  EnableControl(IDC_SS_LEVEL_FIRST, levels);
  EnableControl(IDC_SS_LEVEL_LAST, levels);
  EnableControl(IDC_SS_SEPARATOR, m_splitMode == SplitModeSeparatorPages);
  if (m_splitMode == SplitModeSeparatorPages) m_output.SeparatorType = SelectedSeparatorType();
  EnableControl(IDC_SS_SEPARATOR_OPTIONS, m_splitMode == SplitModeSeparatorPages && m_separatorCombo.GetCurSel() >= 0 &&
                                              SelectedSeparatorType() != kSeparatorBlank);
  EnableControl(IDC_SS_PAGES_EACH, m_splitMode == SplitModeEqualParts);
  switch (m_splitMode) {
    case 0:
    case 3: EnableControl(IDOK, m_output.EqualPagesNumber > 0); break;
    case 1:
      EnableControl(IDOK, m_output.StartBookmarkLevel > 0 && m_output.EndBookmarkLevel > 0 && DocumentHasBookmarks);
      break;
    case 2: EnableControl(IDOK, m_tree.GetCount() > 1); break;
    default: break;
  }
  UpdateNameComponentControls();
}

void CDlgSplitSettings::OnControlsChanged() {
  if (m_initialized) UpdateControls();
}

void CDlgSplitSettings::OnTreeSelectionChanged(NMHDR*, LRESULT* result) {
  if (result) *result = 0;
  OnControlsChanged();
}

void CDlgSplitSettings::OnBookmarkMode() {
  OnControlsChanged();
  if (!DocumentHasBookmarks) ShowLangAlert("IDS_CANT_SPLIT_BY_BOOKMARKS");
}

void CDlgSplitSettings::OnPrefixChanged() {
  int item = m_prefixCombo.GetCurSel();
  m_naming.FileAutoPrefix = item < 0 ? AutoPrefixInputFilename : int(m_prefixCombo.GetItemData(item));
}

void CDlgSplitSettings::OnBaseNameChanged() {
  if (!m_initialized) return;
  CString text;
  GetDlgItemText(IDC_SS_BASE_NAME, text);
  if (!MakeValidFileNameA(text)) {
    m_initialized = false;
    SetDlgItemText(IDC_SS_BASE_NAME, text);
    m_initialized = true;
  }
}

void CDlgSplitSettings::OnBrowseOutputFolder() {
  TransferControls(true);
  CStringW folder = m_naming.OutputFolder;
  if (!HostChooseFolderDialog(GetLangString("IDS_SELECT_OUTPUT_FOLDER_C", u""), folder)) return;
  m_naming.OutputFolder = folder + kPathSeparator;
  TransferControls(false);
}

void CDlgSplitSettings::OnSeparatorOptions() {
  if (m_separatorCombo.GetCurSel() < 0) return;
  TransferControls(true);
  CTextQuery& change = m_output.TextChangeQuery;
  switch (SelectedSeparatorType()) {
    case kSeparatorTextChange: {
      CDlgTextFromPage area(this);
      if (Document) area.m_document = Document->GetPDDoc();
      area.m_rect = ASFixedRect{change.AreaLeft, change.AreaTop, change.AreaRight, change.AreaBottom};
      area.m_combine = change.CombineIntoOneDocumentBasedOnText;
      area.m_combineEnabled = true;
      area.m_message =
          "Select area on the page where to look for text changes. Pages where text change is detected will be "
          "used to split the document.";
      area.m_caption = "Select Page Area";
      if (area.DoModal() != IDOK) return;
      change.AreaLeft = area.m_rect.left;
      change.AreaTop = area.m_rect.top;
      change.AreaRight = area.m_rect.right;
      change.AreaBottom = area.m_rect.bottom;
      change.CombineIntoOneDocumentBasedOnText = area.m_combine != 0;
      break;
    }
    case kSeparatorPatternChange: {
      CDlgTextSearch search(this);
      search.m_query = change;
      search.m_caption = "Define Text Pattern";
      search.m_instruction =
          "Enter a search expression to use for finding a text pattern on each page. Document will be split at pages "
          "where the text that matches this pattern is actually changing. Pages that do not contain this pattern "
          "will be ignored.";
      search.m_forceRegex = true;
      search.m_showSplitOptions = true;
      if (search.DoModal() != IDOK) return;
      change = search.m_query;
      break;
    }
    default: EditSeparatorOptions(this, SelectedSeparatorType(), m_output); break;
  }
  UpdateControls();
}

void CDlgSplitSettings::OnSecuritySettings() {
  CDlgSecuritySettings security(this);
  CopySecuritySettings(security.m_settings, m_security);
  if (security.DoModal() == IDOK) CopySecuritySettings(m_security, security.m_settings);
}

namespace {

// One value between the dialog's settings and a sub-dialog's field, in the
// direction asked for.
template <class Field, class Setting>
void Move(bool toDialog, Field& field, Setting& setting) {
  if (toDialog) field = Field(setting);
  else setting = Setting(field);
}

}  // namespace

void CDlgSplitSettings::TransferOutputOptions(CDlgOutputOptions& options, bool toDialog) {
  Move(toDialog, options.m_createFolders, m_naming.CreateFolders);
  Move(toDialog, options.m_overwriteExistingFiles, m_naming.OverwriteExistingFiles);
  Move(toDialog, options.m_preserveFileVersion, m_output.PreserveFileVersion);
  Move(toDialog, options.m_deleteFirstPage, m_output.DeletFirstPage);
  Move(toDialog, options.m_deleteLastPage, m_output.DeleteLastPage);
  Move(toDialog, options.m_deleteNonLocalBookmarks, m_output.DeleteNonLocalBookmarks);
  Move(toDialog, options.m_padToEvenNumberOfPages, m_output.PadToEvenNumberOfPages);
  Move(toDialog, options.m_useBookmarkTitlesToNameFiles, m_naming.UseBookmarkTitlesToNameFiles);
  Move(toDialog, options.m_useParentBookmarkTitles, m_naming.UseParentBookmarkTitles);
  Move(toDialog, options.m_extractNPagesPerDocument, m_output.ExtractNPagesPerDocument);
  Move(toDialog, options.m_maxPagesPerDocument, m_output.MaxPagesPerDocument);
  Move(toDialog, options.m_linearize, m_output.Linearize);
  Move(toDialog, options.m_updateLinks, m_output.UpdateLinks);
  Move(toDialog, options.m_removePageLabels, m_output.RemovePageLabels);
  Move(toDialog, options.m_transferBookmarks, m_output.TransferBookmarks);
  Move(toDialog, options.m_createHTMLIndex, m_output.CreateHTMLIndex);
  Move(toDialog, options.m_openOutputDocumentsInViewer, m_output.OpenOutputDocumentsInViewer);
  Move(toDialog, options.m_textCase, m_naming.TextCase);
  Move(toDialog, options.m_maxLength, m_naming.MaxLength);
  Move(toDialog, options.m_removeNonAlphaNumericChars, m_naming.RemoveNonAlphaNumericChars);
  Move(toDialog, options.m_useRenamingRules, m_naming.UseRenamingRules);
  Move(toDialog, options.m_insertCoverDocument, m_output.InsertCoverDocument);
  Move(toDialog, options.m_coverDocumentPath, m_output.CoverDocumentPath);
  Move(toDialog, options.m_appendDocument, m_output.AppendDocument);
  Move(toDialog, options.m_appendDocumentPath, m_output.AppendDocumentPath);
  if (toDialog) options.m_renameRules.Copy(m_naming.RenameRules);
  else m_naming.RenameRules.Copy(options.m_renameRules);
}

void CDlgSplitSettings::OnOutputOptions() {
  CDlgOutputOptions options(this);
  TransferOutputOptions(options, true);
  if (options.DoModal() == IDOK) TransferOutputOptions(options, false);
}

void CDlgSplitSettings::OnPostProcessing() {
  CDlgExecuteJavaScript scripts(this);
  scripts.m_executeCode = m_output.ExecuteCode;
  scripts.m_javaScriptCode = m_output.JavaScriptCode;
  scripts.m_executeScript = m_output.ExecuteWHS;
  scripts.m_scriptCode = m_output.WSHCode;
  if (scripts.DoModal() != IDOK) return;
  m_output.ExecuteCode = scripts.m_executeCode != 0;
  m_output.JavaScriptCode = scripts.m_javaScriptCode;
  m_output.ExecuteWHS = scripts.m_executeScript != 0;
  m_output.WSHCode = scripts.m_scriptCode;
  m_output.WSHLanguage = "VBScript";
}

void CDlgSplitSettings::EditPreprocessingScript() {
  CDlgEditScript editor(this);
  editor.m_script = m_output.PreprocessingScript;
  if (editor.DoModal() == IDOK) m_output.PreprocessingScript = editor.m_script;
}

void CDlgSplitSettings::EditDocumentSpecificRules() {
  CDlgDocumentSpecificRules rules(this);
  rules.m_rules.Copy(m_output.DocumentSpecificRules);
  if (rules.DoModal() == IDOK) m_output.DocumentSpecificRules.Copy(rules.m_rules);
}

void CDlgSplitSettings::OnHelp() { OpenHelpTopic(""); }

void CDlgSplitSettings::OnToolbarHelp() { OpenHelpTopic("ToolbarDescription.htm"); }

BOOL CDlgSplitSettings::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
  static CStringA text;  // shown after the handler returns
  auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
  UINT_PTR id = header->idFrom;
  if (info->uFlags & TTF_IDISHWND) id = UINT_PTR(::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)));
  static const struct {
    int id;
    ShownText text;
  } kTips[] = {
      {IDC_SS_SAVE_PROFILE, "IDS_TOOLTIP_SAVE_PROFILE"},
      {IDC_SS_LOAD_PROFILE, "IDS_TOOLTIP_LOAD_PROFILE"},
      {IDC_SS_BASE_NAME, "IDS_TOOLTIP_BASE_FILENAME"},
      {IDC_SS_TREE, "IDS_TOOLTIP_DOCUMENT_TREE_VIEW"},
      {IDC_SS_ADD_DOCUMENT, "IDS_TOOLTIP_BUTTON_NEW_DOCUMENT"},
      {IDC_SS_TB_NEW_DOCUMENT, "IDS_TOOLTIP_BUTTON_NEW_DOCUMENT"},
      {IDC_SS_ADD_RANGE, "IDS_TOOLTIP_BUTTON_NEW_PAGE_RANGE"},
      {IDC_SS_TB_NEW_RANGE, "IDS_TOOLTIP_BUTTON_NEW_PAGE_RANGE"},
      {IDC_SS_EDIT_RANGE, "IDS_TOOLTIP_BUTTON_EDIT_PAGE_RANGE"},
      {IDC_SS_NAME_UP, u"Move a name component one level up"},
      {IDC_SS_NAME_DOWN, u"Move a name component one level down"},
      {IDC_SS_TB_DELETE_ALL, "IDS_TOOLTIP_DELETE_ALL_OUTPUT_DOCUMENT_DESC"},
      {IDC_SS_TB_EDIT, "IDS_TOOLTIP_EDIT_SELECTED_RANGE_OR_DOCUMENT"},
      {IDC_SS_TB_DELETE, "IDS_TOOLTIP_DELETE_PAGE_RANGE_OR_DOCUMENT_DESC"},
      {IDC_SS_RANGE_FROM_BOOKMARK, "IDS_TOOLTIP_BUTTON_PAGE_RANGE_FROM_BOOKMARK"},
      {IDC_SS_PAGES_BY_SEARCH, "IDS_TOOLTIP_BUTTON_PAGES_FROM_TEXT_SEARCH"},
      {IDC_SS_PAGES_BY_CONTENT, "IDS_TOOLTIP_BUTTON_PAGES_BY_ELEMENT_CONTENT"},
      {IDC_SS_PREFIX, "IDS_TOOLTIP_PREFIX_COMBOBOX"},
      {IDC_SS_SEPARATOR, "IDS_TOOLTIP_SELECT_SEPARATOR_TYPE"},
      {IDC_SS_SEPARATOR_OPTIONS, "IDS_TOOLTIP_SET_SEPARATOR_OPTIONS"},
      {IDC_SS_IMPORT, "IDS_TOOLTIP_IMPORT_FROM_TEXT"},
      {IDC_SS_TB_IMPORT, "IDS_TOOLTIP_IMPORT_FROM_TEXT"},
      {IDC_SS_NAME_ADD, u"Add a new name component"},
      {IDC_SS_NAME_COMPONENTS, u"List of name components to add to output filename"},
      {IDC_SS_NAME_DELETE, u"Delete a selected name component"},
      {IDC_SS_NAME_CLEAR, u"Delete all name components"},
      {IDC_SS_TB_HELP, "IDS_TOOLTIP_TOOLBAR_HELP"},
  };
  CStringW tip;
  if (id == IDC_SS_OUTPUT_FOLDER) {
    tip = m_naming.OutputFolder;
  } else {
    const ShownText* found = nullptr;
    for (const auto& entry : kTips)
      if (UINT_PTR(entry.id) == id) found = &entry.text;
    if (!found) return FALSE;
    tip = ItemText(*found);
  }
  // The tooltip takes narrow text.
  text = ToNarrow(tip);
  info->lpszText = const_cast<char*>(text.GetString());
  if (result) *result = 0;
  return TRUE;
}

// Validation and closing.

bool CDlgSplitSettings::ValidateSettings() {
  bool valid = true;
  auto fail = [&valid](const char* key) {
    ShowLangAlert(key);
    valid = false;
  };
  if (m_splitMode == SplitModeEqualParts && m_output.EqualPagesNumber == 0)
    fail("IDS_NUM_PAGES_NEED_TO_BE_GREATER_THAN_ZERO");
  if (m_splitMode == SplitModeBookmarkLevels && (m_output.StartBookmarkLevel < 1 || m_output.EndBookmarkLevel < 1))
    fail("IDS_BOOKMARK_LEVELS_ARE_INVALID");
  if (m_splitMode == SplitModePageRanges) {
    if (m_tree.GetCount() <= 1) fail("IDS_NO_OUTPUT_DOCUMENTS");
    if (Document && !PageRangesWithinDocument()) ShowLangAlert("IDS_WARNING_ONE_OR_MORE_PAGE_RANGE_IS_OUT_OF_BOUNDS");
  }
  if (m_splitMode == SplitModeSeparatorPages) {
    m_output.SeparatorType = SelectedSeparatorType();
    switch (m_output.SeparatorType) {
      case kSeparatorMatchingText:
        if (m_output.SeparatorQuery.Pattern.IsEmpty()) fail("IDS_NO_TEXT_PATTERN_SPECIFIED");
        break;
      case kSeparatorKeywords:
        if (m_output.SeparatorQuery.Pattern.IsEmpty()) {
          ShowLangAlert("No search keywords specified", u"No search keywords specified");
          valid = false;
        }
        break;
      case kSeparatorPatternChange:
        if (m_output.TextChangeQuery.Pattern.IsEmpty()) fail("IDS_NO_TEXT_PATTERN_SPECIFIED");
        break;
      case kSeparatorTextChange: {
        const CTextQuery& q = m_output.TextChangeQuery;
        if (IsRectDegenerate(ASFixedRect{q.AreaLeft, q.AreaTop, q.AreaRight, q.AreaBottom}))
          fail("IDS_SEARCH_AREA_IS_EMPTY");
        break;
      }
      default: break;
    }
  }
  if (m_naming.OutputFolder.IsEmpty()) fail("IDS_NO_OUTPUT_FOLDER_SPECIFIED");
  if (m_secureOutput && m_security.m_password.IsEmpty() && m_security.m_permPassword.IsEmpty())
    fail("IDS_NO_PASSWORDS_PROVIDED");
  return valid;
}

void CDlgSplitSettings::OnOK() {
  if (!TransferControls(true)) return;
  if (!ValidateSettings()) return;
  m_security.m_passwordProtect = m_secureOutput;
  if (!m_secureOutput) m_security.SetDefaults();
  SaveToProfile();
  BuildOutputDocuments();
  EndDialog(IDOK);
}

void CDlgSplitSettings::OnCancel() {
  TransferControls(true);
  SaveToProfile();
  EndDialog(IDCANCEL);
}

void CDlgSplitSettings::OnClose() {
  SaveToProfile();
  OnCancel();
}

// The output-document tree.

bool CDlgSplitSettings::RangeWithinDocument(const CRangeOfPages& range) const {
  if (!Document) return true;
  CRangeOfPages computed = range;
  computed.Calculate();
  return computed.FirstPage >= 0 && computed.LastPage >= 0 && computed.FirstPage < DocumentPageCount &&
         computed.LastPage < DocumentPageCount;
}

HTREEITEM CDlgSplitSettings::AddOutputDocumentItem(bool forceAutomaticName, COutputDocumentInfo& info) {
  if (forceAutomaticName || info.Name.IsEmpty()) {
    info.Name = AutomaticDocumentName(DocumentCounter);
    ++DocumentCounter;
    info.CustomName = false;
  }
  HTREEITEM item = m_tree.InsertItem(info.Name.GetString(), TVI_ROOT, TVI_LAST);
  m_tree.SelectItem(item);
  m_tree.EnsureVisible(item);
  m_documentItems.SetAt(item, info);
  m_tree.SetItemImage(item, ImageDocument, ImageDocument);
  return item;
}

HTREEITEM CDlgSplitSettings::AddPageRangeItem(HTREEITEM document, const CRangeOfPages& range) {
  HTREEITEM item = m_tree.InsertItem(range.GetDescription().GetString(), document, TVI_LAST);
  m_tree.Expand(document, TVE_EXPAND);
  m_tree.SelectItem(item);
  m_tree.EnsureVisible(item);
  m_rangeItems.SetAt(item, range);
  int image = RangeWithinDocument(range) ? ImageRange : ImageRangeOutside;
  m_tree.SetItemImage(item, image, image);
  UpdateControls();
  return item;
}

HTREEITEM CDlgSplitSettings::AddGroupAsDocument(const CGroupOfPageRanges& group) {
  COutputDocumentInfo info;
  info.Name = group.FilenameW;
  info.Name.Trim();
  info.CustomName = !info.Name.IsEmpty();
  info.NameTypedInDialog = group.FilenameTypedInDialog;
  info.EmailEnabled = group.IsEmailEnabled();
  info.EmailDialog = group.IsEmailDialogEnabled();
  group.GetEmailTo(info.EmailTo);
  group.GetEmailCc(info.EmailCc);
  group.GetEmailBcc(info.EmailBcc);
  group.GetEmailSubject(info.EmailSubject);
  group.GetEmailBody(info.EmailBody);
  info.OverwriteProperties = group.IsOverwritePropsEnabled();
  group.GetPropTitle(info.Title);
  group.GetPropAuthor(info.Author);
  group.GetPropSubject(info.Subject);
  group.GetPropKeywords(info.Keywords);
  HTREEITEM item = AddOutputDocumentItem(false, info);
  for (int i = 0; i < group.Ranges.GetSize(); ++i) AddPageRangeItem(item, group.Ranges[i]);
  return item;
}

bool CDlgSplitSettings::GroupFromDocumentItem(HTREEITEM item, CGroupOfPageRanges& group) {
  COutputDocumentInfo info;
  if (!m_documentItems.Lookup(item, info)) return false;
  CRangeOfPagesList ranges;
  for (HTREEITEM child = m_tree.GetChildItem(item); child; child = m_tree.GetNextSiblingItem(child)) {
    CRangeOfPages range;
    if (m_rangeItems.Lookup(child, range)) ranges.Add(range);
  }
  GroupFromOutputDocumentInfo(info, ranges, group);
  return true;
}

void CDlgSplitSettings::BuildOutputDocuments() {
  CSplitFeatureState& state = GetSplitFeatureState();
  state.ManualOutputDocuments.RemoveAll();
  if (m_tree.GetSafeHwnd()) {
    for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item)) {
      CGroupOfPageRanges group;
      if (GroupFromDocumentItem(item, group) && group.Ranges.GetSize() > 0) state.ManualOutputDocuments.Add(group);
    }
  }
  state.ManualOutputDocumentsSource.Empty();
  if (Document) Document->GetFilePath(state.ManualOutputDocumentsSource);
}

void CDlgSplitSettings::RestoreOutputDocuments() {
  const CGroupOfPageRangesArray& manual = GetSplitFeatureState().ManualOutputDocuments;
  // The tree adds to the list it reads from only through OK, so a copy is
  // not needed; the count is taken once all the same.
  INT_PTR count = manual.GetSize();
  for (INT_PTR i = 0; i < count; ++i) AddGroupAsDocument(manual[i]);
}

bool CDlgSplitSettings::PageRangesWithinDocument() {
  if (!Document) return true;
  BuildOutputDocuments();
  if (DocumentPageCount == 0) return true;
  const CGroupOfPageRangesArray& manual = GetSplitFeatureState().ManualOutputDocuments;
  for (INT_PTR g = 0; g < manual.GetSize(); ++g)
    for (INT_PTR r = 0; r < manual[g].Ranges.GetSize(); ++r)
      if (!RangeWithinDocument(manual[g].Ranges[r])) return false;
  return true;
}

void CDlgSplitSettings::ClearOutputDocumentMaps() {
  m_documentItems.RemoveAll();
  m_rangeItems.RemoveAll();
}

void CDlgSplitSettings::DeleteAllTreeItems() {
  if (m_tree.GetSafeHwnd()) m_tree.DeleteAllItems();
}

// Profiles and import.

void CDlgSplitSettings::OnImportFromTextFile() {
  CDlgSelectInputTextFile chooser(this);
  if (chooser.DoModal() != IDOK) return;
  CImportedOutputDocumentArray documents;
  if (!ReadPageRangeImportFile(chooser.m_path, documents)) {
    AVAlertNote("Error opening input file.");
    return;
  }
  // Appended to the tree: documents the file starts with a range line get
  // automatic names, the others the names the file gives them.
  for (INT_PTR i = 0; i < documents.GetSize(); ++i) {
    COutputDocumentInfo info = documents[i].Info;
    HTREEITEM item = AddOutputDocumentItem(false, info);
    for (INT_PTR r = 0; r < documents[i].Ranges.GetSize(); ++r) AddPageRangeItem(item, documents[i].Ranges[r]);
  }
  UpdateControls();
}

void CDlgSplitSettings::OnLoadProfile() {
  CFileDialog chooser(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kSplitProfileFilter, this);
  if (chooser.DoModal() != IDOK) return;
  HostCab cab(ReadSplitProfile(chooser.GetPathName()));
  if (!cab) {
    ShowLangAlert("IDS_ERROR_READING_PROFILE");
    return;
  }
  ClearOutputDocumentMaps();
  DeleteAllTreeItems();
  LoadFromCab(cab.get());
  InitializeControls();
}

void CDlgSplitSettings::OnSaveProfile() {
  TransferControls(true);
  BuildOutputDocuments();
  CSplitCommand command;
  FillCommand(command);
  // As OK stores them: security that is not asked for is the default, so
  // a profile and the settings OK keeps are the same.
  if (!m_secureOutput) command.SecuritySettings.SetDefaults();
  CFileDialog chooser(FALSE, "apr", GetDefaultSplitProfilePath(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                      kSplitProfileFilter, this);
  if (chooser.DoModal() != IDOK) return;
  if (!SaveSplitProfile(chooser.GetPathName(), command)) ShowLangAlert("IDS_ERROR_SAVING_PROFILE");
}

void CDlgSplitSettings::OnClearSettings() {
  if (!AVAlertConfirm("Do you want to clear all current application settings?\nThis operation will clear all "
                      "splitting options, filenaming settings and etc."))
    return;
  ClearOutputDocumentMaps();
  DeleteAllTreeItems();
  CSplitCommand cleared;
  ClearSplitSettings(cleared);
  ApplySettings(cleared.OutputSettings, cleared.SecuritySettings, cleared.FilenameSettings, cleared.SplitMode);
  SettingsFromCabinet = true;
  InitializeControls();
}
