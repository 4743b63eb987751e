#include "pageops/SeparatePagesBySize.h"

#include "common/Filename.h"
#include "common/QuirnelApp.h"
#include "common/Run.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "split/SeparateBySize.h"
#include "win/FsPath.h"
#include "win/System.h"

namespace {

// Sizes this close in width and in height are one size.
constexpr int kSizeTolerance = 5;

// The settings of one command put into another; the output documents are
// not settings.
void CopySettings(const CSplitCommand& from, CSplitCommand& to) {
  to.OutputSettings = from.OutputSettings;
  to.SecuritySettings = from.SecuritySettings;
  to.FilenameSettings = from.FilenameSettings;
  to.SplitMode = from.SplitMode;
  to.ErrorLogPath = from.ErrorLogPath;
}

}  // namespace

void PrepareSeparateBySize(CSplitCommand& command, CAcrobatDoc& document) {
  SeparatePagesBySize(command, document, command.OutputDocuments, kSizeTolerance);
  command.SplitMode = SplitModePageRanges;
  command.OutputSettings.PreserveFileVersion = true;
  command.FilenameSettings.BaseFilename = u" -{space}";
  if (command.FilenameSettings.OutputFolder.IsEmpty()) {
    CStringW documents;
    if (GetDocumentsFolder(documents) && !documents.IsEmpty()) {
      // A fresh account may not have the folder yet.
      win::MakeFolders(FsPathFromWin(documents));
      if (documents.Right(1) != u"\\" && documents.Right(1) != u"/") documents += kPathSeparator;
      command.FilenameSettings.OutputFolder = documents;
    }
  }
}

bool SeparateDocumentPagesBySize(CRun& run, CAcrobatDoc& document, ASConstCab parameters, CStringArrayW& log,
                                 CStringArrayW* outputs) {
  CSplitCommand command;
  command.LoadFromCab(parameters);
  PrepareSeparateBySize(command, document);
  const bool done = command.SplitDocument(run, document);
  if (outputs && (done || command.Cancelled))
    for (INT_PTR i = 0; i < command.OutputDocuments.GetSize(); ++i)
      if (!command.OutputDocuments[i].FilenameW.IsEmpty()) outputs->Add(command.OutputDocuments[i].FilenameW);
  if (done) return true;
  CStringW name;
  document.GetFileName(name, true);
  CStringW line;
  if (command.Cancelled) {
    line.Format(u"Separating the pages of %s was stopped by the user.", name.GetString());
    log.Add(line);
    return true;
  }
  line.Format(u"An error occured while processing %s.", name.GetString());
  log.Add(line);
  // Why, as the split's error log says it.
  const CStringArrayW& reasons = document.GetMessageLog();
  for (INT_PTR i = 0; i < reasons.GetSize(); ++i) log.Add(u"Reason: " + reasons[i]);
  return false;
}

bool SeparateFilePagesBySize(CRun& run, const CStringW& path, ASConstCab parameters, CStringArrayW& log,
                             CStringArrayW* outputs) {
  CAcrobatDoc document;
  if (!document.OpenDocument(path)) return false;
  const bool done = SeparateDocumentPagesBySize(run, document, parameters, log, outputs);
  document.Close();
  return done;
}

namespace {
// The split that separating pages by size runs, with its settings.
struct SeparateBySizeCommand {
  CSplitCommand command;
};
}  // namespace

CSplitCommand& GetSeparateBySizeCommand() { return GetRemembered<SeparateBySizeCommand>().command; }

CSeparateBySizeRun::CSeparateBySizeRun() { CopySettings(GetSeparateBySizeCommand(), m_command); }

CSeparateBySizeRun::~CSeparateBySizeRun() {
  CSplitCommand& kept = GetSeparateBySizeCommand();
  CopySettings(m_command, kept);
  // The settings file keeps the options, not some document's pages.
  kept.OutputDocuments.RemoveAll();
}
