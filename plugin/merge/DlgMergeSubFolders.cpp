/*
 * Runs two merge dialogs: one gathers folders and output choices for merging sub-folders, the
 * other edits processing options of a MergeCommand. In the first, the browse handlers write paths
 * straight into members and the boxes only display them, while the ticks travel through
 * UpdateData; the caller reads the members after IDOK. The second copies values out of the command
 * when it opens and back only after its input is accepted. Its tick for remembering files goes to
 * the profile instead of the command.
 */
#include "merge/DlgMergeSubFolders.h"

#include "DialogIds.h"
#include "HostAPI.h"
#include "common/FileOps.h"
#include "common/SettingsWrites.h"
#include "common/SystemUtils.h"
#include "controls/HyperLink.h"
#include "win/Profile.h"
#include "win/WinUser.h"

namespace {
constexpr int kInputFolder = IDC_MSF_INPUT;
constexpr int kOutputFolder = IDC_MSF_OUTPUT;
constexpr int kReportFile = IDC_MSF_REPORT_FILE;
constexpr int kSaveInInput = IDC_MSF_SAVE_IN_INPUT;
constexpr int kCreateReport = IDC_MSF_REPORT;
constexpr int kScript = IDC_MMO_SCRIPT;
constexpr int kRememberFiles = IDC_MMO_REMEMBER_FILES;
constexpr char kMergeSection[] = "MergeSettings";
// Holds the opposite of the tick box: 1 means the files are not remembered, so reads and writes
// both invert it.
constexpr char kDoNotRemember[] = "DoNotRememberFiles";
}  // namespace

// ---- sub-folders

BEGIN_MESSAGE_MAP(CDlgMergeSubFolders, CDialogEx)
ON_BN_CLICKED(IDC_MSF_SELECT_INPUT, &CDlgMergeSubFolders::OnSelectInputFolder)
ON_BN_CLICKED(IDC_MSF_SELECT_OUTPUT, &CDlgMergeSubFolders::OnSelectOutputFolder)
ON_BN_CLICKED(IDC_MSF_SELECT_REPORT, &CDlgMergeSubFolders::OnSelectReportFile)
ON_BN_CLICKED(IDC_MSF_SAVE_IN_INPUT, &CDlgMergeSubFolders::OnOptionClicked)
ON_BN_CLICKED(IDC_MSF_REPORT, &CDlgMergeSubFolders::OnOptionClicked)
END_MESSAGE_MAP()

CDlgMergeSubFolders::CDlgMergeSubFolders(CWnd* parent) : CDialogEx(static_cast<UINT>(IDD), parent) {}

// Only the ticks are exchanged here. The three paths are set by the browse handlers, so UpdateData
// never touches them.
void CDlgMergeSubFolders::DoDataExchange(CDataExchange* dx) {
  CDialogEx::DoDataExchange(dx);
  DDX_Check(dx, kSaveInInput, m_saveInInputFolders);
  DDX_Check(dx, IDC_MSF_OVERWRITE, m_overwriteExistingFiles);
  DDX_Check(dx, kCreateReport, m_createReport);
}

BOOL CDlgMergeSubFolders::OnInitDialog() {
  CDialogEx::OnInitDialog();
  SetRichEditText(::GetDlgItem(m_hWnd, kInputFolder), m_inputFolder);
  SetRichEditText(::GetDlgItem(m_hWnd, kOutputFolder), m_outputFolder);
  SetRichEditText(::GetDlgItem(m_hWnd, kReportFile), m_reportFile);
  if (m_link.SubclassDlgItem(IDC_MSF_LEARN, this))
    SetUpHelpLink(m_link, "MergeSubfolders.htm", "Click to read help documentation...");
  UpdateData(FALSE);
  // Has to follow UpdateData(FALSE), because it reads the buttons on screen and not the members.
  OnOptionClicked();
  return TRUE;
}

// The output folder can be picked only while results do not go into the input folders, and the
// report file only while a report is wanted. The chosen paths are kept when their buttons are
// disabled, so ticking back and forth loses nothing.
void CDlgMergeSubFolders::OnOptionClicked() {
  EnableDlgItem(m_hWnd, IDC_MSF_SELECT_OUTPUT, IsDlgButtonChecked(kSaveInInput) != BST_CHECKED);
  EnableDlgItem(m_hWnd, IDC_MSF_SELECT_REPORT, IsDlgButtonChecked(kCreateReport) == BST_CHECKED);
}

void CDlgMergeSubFolders::OnSelectInputFolder() {
  // Works on a copy, so cancelling leaves the earlier folder in place.
  CStringW folder = m_inputFolder;
  if (!HostChooseFolderDialog(u"Select input folder", folder)) return;
  m_inputFolder = folder;
  SetRichEditText(::GetDlgItem(m_hWnd, kInputFolder), m_inputFolder);
  CStringArrayW subfolders;
  ListSubfolders(m_inputFolder, subfolders);
  // Only a notice: the folder stays selected and shown.
  if (subfolders.GetSize() == 0)
    AVAlertNote("The selected folder does not contain any subfolders. Please select a different input folder.");
}

void CDlgMergeSubFolders::OnSelectOutputFolder() {
  CStringW folder = m_outputFolder;
  if (!HostChooseFolderDialog(u"Select output folder", folder)) return;
  m_outputFolder = folder;
  SetRichEditText(::GetDlgItem(m_hWnd, kOutputFolder), m_outputFolder);
}

void CDlgMergeSubFolders::OnSelectReportFile() {
  // An earlier choice is offered again as the starting name. The dialog itself asks before an
  // existing file is picked.
  CFileDialog save(FALSE, "htm", m_reportFile.IsEmpty() ? u"ReportFile.htm" : m_reportFile.GetString(),
                   OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Report File (*.htm)|*.htm||", this);
  if (save.DoModal() != IDOK) return;
  m_reportFile = save.GetPathName();
  SetRichEditText(::GetDlgItem(m_hWnd, kReportFile), m_reportFile);
}

// Each failed check returns without EndDialog, so the dialog stays open with its entries intact.
// The folders are tested again here because they may have come from the caller or vanished since
// they were picked.
void CDlgMergeSubFolders::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (m_inputFolder.IsEmpty()) {
    AVAlertNote("Please select an input folder location.");
    return;
  }
  if (!IsFolder(m_inputFolder)) {
    AVAlertNote("Please select a different input folder. The currently selected folder does not exist.");
    return;
  }
  // The output folder matters only when results are not saved beside their inputs; otherwise an
  // empty or stale path is accepted.
  if (!m_saveInInputFolders) {
    if (m_outputFolder.IsEmpty()) {
      AVAlertNote("Please select output folder location where to save merged PDF files.");
      return;
    }
    if (!IsFolder(m_outputFolder)) {
      AVAlertNote("Please select a different output folder. The currently selected folder does not exist.");
      return;
    }
  }
  if (m_createReport && m_reportFile.IsEmpty()) {
    AVAlertNote("Please select a report file.");
    return;
  }
  EndDialog(IDOK);
}

// ---- processing options

BEGIN_MESSAGE_MAP(CDlgMoreMergeOptions, CDialog)
ON_BN_CLICKED(IDC_MMO_RUN_SCRIPT, &CDlgMoreMergeOptions::OnRunScriptClicked)
ON_BN_CLICKED(IDC_MMO_REMEMBER_FILES, &CDlgMoreMergeOptions::OnRememberFilesClicked)
END_MESSAGE_MAP()

CDlgMoreMergeOptions::CDlgMoreMergeOptions(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgMoreMergeOptions::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_MMO_REPEAT, m_repeatPages);
  DDX_Check(dx, IDC_MMO_CARBON_COPY, m_carbonCopy);
  DDX_Check(dx, IDC_MMO_RUN_SCRIPT, m_runScript);
  DDX_Check(dx, kRememberFiles, m_rememberFiles);
}

BOOL CDlgMoreMergeOptions::OnInitDialog() {
  CDialog::OnInitDialog();
  // Without a command the dialog still opens, showing the values its members already hold.
  if (m_command) {
    SetRichEditText(::GetDlgItem(m_hWnd, kScript), m_command->Output.JavaScript);
    m_carbonCopy = m_command->Output.CarbonCopy ? 1 : 0;
    m_repeatPages = m_command->Output.RepeatPages;
    m_runScript = m_command->Output.RunScript ? 1 : 0;
  }
  // A missing entry reads as 1, so the box starts unticked; a stored 0 ticks it.
  m_rememberFiles = win::GetProfileInt(kMergeSection, kDoNotRemember, 1) == 0 ? 1 : 0;
  UpdateData(FALSE);
  OnRunScriptClicked();
  return TRUE;
}

void CDlgMoreMergeOptions::OnRunScriptClicked() {
  EnableDlgItem(m_hWnd, kScript, IsDlgButtonChecked(IDC_MMO_RUN_SCRIPT) == BST_CHECKED);
}

// Reads the button directly, so it works from a click, before any UpdateData has refreshed
// m_rememberFiles.
void CDlgMoreMergeOptions::WriteRememberFiles() {
  win::WriteProfileInt(kMergeSection, kDoNotRemember, IsDlgButtonChecked(kRememberFiles) == BST_CHECKED ? 0 : 1);
  CheckProfileWrites();
}

// Written at once, so the choice holds also when the dialog is cancelled.
void CDlgMoreMergeOptions::OnRememberFilesClicked() { WriteRememberFiles(); }

void CDlgMoreMergeOptions::OnOK() {
  if (!UpdateData(TRUE)) return;
  // The cast folds both limits into one test: -1 becomes 4294967295 and is refused like 10001,
  // while 0 and 10000 pass.
  if (unsigned(m_repeatPages) > 10000u) {
    AVAlertNote("Value outside of the 0...10000 range. Please enter a correct number.");
    return;
  }
  // Reached only with valid input, so a refused number leaves the command wholly unchanged.
  if (m_command) {
    GetRichEditText(::GetDlgItem(m_hWnd, kScript), m_command->Output.JavaScript);
    m_command->Output.RepeatPages = m_repeatPages;
    m_command->Output.CarbonCopy = m_carbonCopy != 0;
    m_command->Output.RunScript = m_runScript != 0;
  }
  WriteRememberFiles();
  EndDialog(IDOK);
}
