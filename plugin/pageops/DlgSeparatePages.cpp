/*
 * Edits four output options for separating pages by size and keeps them in profile files. The
 * public members are the working copy: ShowValues puts them on screen and ReadControls takes them
 * back. A profile is a whole CSplitCommand stored in a cabinet, and CopyFrom and CopyTo move just
 * the dialog's options between it and the members. The caller can use the same pair around
 * DoModal.
 */
#include "pageops/DlgSeparatePages.h"

#include "DialogIds.h"
#include "common/CabinetAccess.h"
#include "common/Filename.h"
#include "common/HelpFile.h"
#include "common/HostOwners.h"
#include "common/LanguageTable.h"
#include "common/SystemUtils.h"
#include "split/SplitCommand.h"
#include "win/WinUser.h"

namespace {

constexpr int kFolder = IDC_SPS_OUTPUT_FOLDER;
constexpr int kOverwrite = IDC_SPS_OVERWRITE;
constexpr int kBookmarks = IDC_SPS_BOOKMARKS;
constexpr int kPad = IDC_SPS_PAD;
constexpr int kBrowse = IDC_SPS_BROWSE;
constexpr int kHelp = IDC_SPS_HELP;
constexpr int kLoad = IDC_SPS_LOAD;
constexpr int kSave = IDC_SPS_SAVE;
constexpr char kFilter[] = "Separate Pages by Size Settings (*.sps)|*.sps; *.sps|All Files (*.*)|*.*||";

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSeparatePages, CDialog)
ON_BN_CLICKED(kBrowse, &CDlgSeparatePages::OnBrowse)
ON_BN_CLICKED(kHelp, &CDlgSeparatePages::OnHelp)
ON_BN_CLICKED(kLoad, &CDlgSeparatePages::OnLoadSettings)
ON_BN_CLICKED(kSave, &CDlgSeparatePages::OnSaveSettings)
END_MESSAGE_MAP()

CDlgSeparatePages::CDlgSeparatePages(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgSeparatePages::CopyFrom(const CSplitCommand& command) {
  m_outputFolder = command.FilenameSettings.OutputFolder;
  m_overwrite = command.FilenameSettings.OverwriteExistingFiles;
  m_padToEven = command.OutputSettings.PadToEvenNumberOfPages;
  m_transferBookmarks = command.OutputSettings.TransferBookmarks;
}

void CDlgSeparatePages::CopyTo(CSplitCommand& command) const {
  command.FilenameSettings.OutputFolder = m_outputFolder;
  command.FilenameSettings.OverwriteExistingFiles = m_overwrite;
  command.OutputSettings.PadToEvenNumberOfPages = m_padToEven;
  command.OutputSettings.TransferBookmarks = m_transferBookmarks;
  // Links follow the bookmark choice, as the dialog has no control for them. CopyFrom does not
  // read this option back, so a command with the two set differently leaves here with them equal.
  command.OutputSettings.UpdateLinks = m_transferBookmarks;
}

BOOL CDlgSeparatePages::OnInitDialog() {
  CDialog::OnInitDialog();
  // Offers the documents folder only when the caller gave none, so a folder set before DoModal is
  // kept.
  if (m_outputFolder.IsEmpty()) GetDocumentsFolder(m_outputFolder);
  ShowValues();
  return TRUE;
}

void CDlgSeparatePages::ShowValues() {
  CheckDlgButton(kOverwrite, m_overwrite ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kBookmarks, m_transferBookmarks ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kPad, m_padToEven ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(kFolder, m_outputFolder);
}

void CDlgSeparatePages::ReadControls() {
  m_overwrite = IsDlgButtonChecked(kOverwrite) == BST_CHECKED;
  m_transferBookmarks = IsDlgButtonChecked(kBookmarks) == BST_CHECKED;
  m_padToEven = IsDlgButtonChecked(kPad) == BST_CHECKED;
  GetDlgItemText(kFolder, m_outputFolder);
}

void CDlgSeparatePages::OnBrowse() {
  // Takes in a folder typed by hand, so that the chooser is given it as its initial value.
  ReadControls();
  CStringW folder = m_outputFolder;
  if (!HostChooseFolderDialog(u"Select Output Folder", folder)) return;
  // The separator is added to the chosen folder here; cancelling returns earlier and leaves the
  // field untouched.
  m_outputFolder = folder + kPathSeparator;
  SetDlgItemText(kFolder, m_outputFolder);
}

void CDlgSeparatePages::OnHelp() { OpenHelpTopic("SeparateByPageSize.htm"); }

void CDlgSeparatePages::OnLoadSettings() {
  CFileDialog chooser(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kFilter, this);
  if (chooser.DoModal() != IDOK) return;
  HostCab cab(ReadCabFromFile(chooser.GetPathName()));
  // Nothing has been changed yet, so an unreadable file leaves both the members and the controls
  // as they were.
  if (!cab) {
    AVAlertNote("Error reading the settings file.");
    return;
  }
  CSplitCommand command;
  command.LoadFromCab(cab.get());
  CopyFrom(command);
  ShowValues();
}

void CDlgSeparatePages::OnSaveSettings() {
  ReadControls();
  CFileDialog chooser(FALSE, "sps", u"Separate Pages By Size Settings", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter,
                      this);
  if (chooser.DoModal() != IDOK) return;
  // Starts from a new command, so everything in the profile outside the dialog's options has the
  // command's initial values.
  CSplitCommand command;
  CopyTo(command);
  HostCab cab(ASCabNew());
  // The file is written only if the command first went into the cabinet; a failure of either step
  // leads to the same alert.
  const bool written = command.SaveToCab(cab.get()) && WriteCabToFile(chooser.GetPathName(), cab.get());
  if (!written) ShowLangAlert("IDS_ERROR_SAVING_PROFILE", u"");
}

void CDlgSeparatePages::OnOK() {
  // The members must be filled before the dialog closes, since the caller reads them once the
  // controls are gone.
  ReadControls();
  EndDialog(IDOK);
}
