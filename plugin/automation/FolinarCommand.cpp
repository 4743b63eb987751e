#include "automation/FolinarCommand.h"

#include "common/AcrobatDialog.h"
#include "common/CabinetAccess.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/QuirnelApp.h"
#include "common/Run.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "document/TextConversion.h"
#include "portfolio/ExtractionLimits.h"
#include "portfolio/ExtractionRun.h"
#include "portfolio/PortfolioExtractor.h"
#include "selection/SeparatorPages.h"
#include "split/DlgSplitSettings.h"
#include "split/SplitCommand.h"

namespace {

constexpr char kOutputFolderKey[] = "OutputFolder";

void PutDescription(ASCab desc, const char* key, const CStringW& line) { ASCabPutText(desc, key, CreateASText(line)); }

// The mouse capture goes back to its window however the dialog ends.
struct CaptureRestorer {
  ~CaptureRestorer() { RestoreMouseCapture(); }
};

}  // namespace

// ---- Split Document

CFolinarCommand::CFolinarCommand() { SetTitles(u"Split Document"); }

void CFolinarCommand::InitDefaultParams() {
  ASCab defaults = ResetDefaultParams();
  CSplitCommand command;
  command.SaveToCab(defaults);
}

void CFolinarCommand::DescribeParams(ASCab params, ASCab desc) {
  CSplitCommand command;
  // What a damaged cabinet holds up to the damage is described.
  if (params) command.LoadFromCab(params);
  const CSplitOutputSettings& output = command.OutputSettings;
  CStringW method;
  switch (command.SplitMode) {
    case SplitModeEqualParts:
      method.Format(u"Split by equal number of pages (%d pages per file)", output.EqualPagesNumber);
      break;
    case SplitModeBookmarkLevels:
      method.Format(u"Split by bookmarks (from level %d to %d)", output.StartBookmarkLevel, output.EndBookmarkLevel);
      break;
    case SplitModePageRanges:
      method.Format(u"Split by page ranges (%d output files defined)", int(command.OutputDocuments.GetSize()));
      break;
    case SplitModeSeparatorPages:
      switch (output.SeparatorType) {
        case kSeparatorBlank: method = u"Split by blank page"; break;
        case kSeparatorAlmostBlank: method = u"Split by blank image page"; break;
        case kSeparatorMatchingText:
          method.Format(u"Split by separator page with matching text: %s", output.SeparatorQuery.Pattern.GetString());
          break;
        case kSeparatorTextChange: method = u"Split at the page where text changes"; break;
        case kSeparatorPatternChange:
          method.Format(u"Split where pattern changes: %s", output.TextChangeQuery.Pattern.GetString());
          break;
        default: break;
      }
      break;
    default: break;
  }
  PutDescription(desc, "1", method);

  const CFileNamingSettings& naming = command.FilenameSettings;
  CStringW folder;
  if (naming.UseInputFolder) folder = u"Output folder: use input document folder";
  else folder.Format(u"Output folder: %s", naming.OutputFolder.GetString());
  PutDescription(desc, "2", folder);

  if (command.SecuritySettings.m_passwordProtect)
    PutDescription(desc, "3", u"Password protect output files / Restrict file access");
}

int CFolinarCommand::ShowSettingsDialog(ASCab* params) {
  HWND parent = GetHostModalParent();
  CaptureRestorer restorer;
  CDlgSplitSettings dialog(CWnd::FromHandle(parent));
  dialog.Document = nullptr;
  dialog.DocumentPageCount = 0;
  dialog.LoadFromCab(*params);
  INT_PTR answer = dialog.DoModal();
  if (answer != IDOK) return int(answer);
  // The dialog writes into a cabinet of its own first, so a failed write
  // leaves the parameters whole.
  HostCab written(ASCabNew());
  if (!dialog.SaveToCab(written.get())) return IDCANCEL;
  ASCabMakeEmpty(*params);
  ASCabMunge(*params, written.get(), kASMungeCopy);
  return IDOK;
}

bool CFolinarCommand::ProcessDocument(AVCommand cmd, PDDoc doc, ASCab params, ProgressMonitor monitor) {
  CAcrobatDoc document(doc, true);
  document.SetProgressMonitor(monitor, cmd);
  CSplitCommand command;
  // Parameters that do not hold a whole split command split nothing: a
  // half-read one would write outputs nobody asked for.
  if (!params || !command.LoadFromCab(params)) return false;
  // Outputs that were written but not sent as asked leave the command in
  // error; they are whole and stay.
  // Each document the sequence gives is a run of its own.
  CRun run;
  return command.SplitDocument(run, document) && command.MailFailures.IsEmpty();
}

// ---- Extract Embedded Files

CBatchCommandExtractPackage::CBatchCommandExtractPackage() { SetTitles(u"Extract Embedded Files"); }

void CBatchCommandExtractPackage::InitDefaultParams() {
  ASCab defaults = ResetDefaultParams();
  CStringW folder;
  GetDocumentsFolder(folder);  // empty when there is none
  folder += kPathSeparator;
  CabPutText(kOutputFolderKey, defaults, folder);
}

void CBatchCommandExtractPackage::DescribeParams(ASCab params, ASCab desc) {
  CStringW folder;
  if (params && ASCabKnown(params, kOutputFolderKey)) CabGetText(folder, kOutputFolderKey, params);
  else folder = u"Not specified";
  PutDescription(desc, "1", u"Extract File to Folder: " + folder);
}

int CBatchCommandExtractPackage::ShowSettingsDialog(ASCab* params) {
  CStringW folder;
  CabGetText(folder, kOutputFolderKey, *params);
  if (!HostChooseFolderDialog(u"Select Output Folder", folder)) return IDCANCEL;
  AddTrailingSlash(folder);
  CabPutText(kOutputFolderKey, *params, folder);
  return IDOK;
}

bool CBatchCommandExtractPackage::ProcessDocument(AVCommand, PDDoc doc, ASCab params, ProgressMonitor) {
  CStringW folder;
  CabGetText(folder, kOutputFolderKey, params);
  // A folder of separators only (the default when the documents folder
  // was not found) is the root of the file system: nothing is extracted
  // there.
  CStringW bare = folder;
  bare.Trim();
  bare.Trim(u"\\/");
  if (bare.IsEmpty()) return false;
  CAcrobatDoc document(doc, true);
  CStringW path;
  if (!document.GetFilePath(path) || path.IsEmpty()) return false;
  // Each document the sequence gives is a run of its own.
  CRun run;
  CPortfolioExtractor extractor(run);
  CInputPortfolioDescription input;
  input.FilePath = path;
  extractor.Inputs.Add(input);
  extractor.Settings.OutputFolder = folder;
  extractor.Settings.MergeOutputs = true;
  extractor.Settings.OpenMergedDocument = false;
  extractor.Settings.ShowMergeErrors = false;
  extractor.Settings.UseTemporaryFolder = false;
  LoadExtractionLimitSettings(extractor.Limits);
  return ExtractPortfolios(extractor);
}
