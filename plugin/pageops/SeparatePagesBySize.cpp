#include "pageops/SeparatePagesBySize.h"

#include "common/Filename.h"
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
    CString documents;
    if (GetDocumentsFolder(documents) && !documents.IsEmpty()) {
      // A fresh account may not have the folder yet.
      win::MakeFolders(FsPathFromWin(std::string(documents.GetString())));
      if (documents.Right(1) != "\\" && documents.Right(1) != "/") documents += kPathSeparatorA;
      command.FilenameSettings.OutputFolder = ToWide(documents);
    }
  }
}

bool SeparateDocumentPagesBySize(CAcrobatDoc& document, ASConstCab parameters, CStringArrayW& log) {
  CSplitCommand command;
  command.LoadFromCab(parameters);
  PrepareSeparateBySize(command, document);
  if (command.SplitDocument(document)) return true;
  CStringW name;
  document.GetFileName(name, true);
  CStringW line;
  line.Format(u"An error occured while processing %s.", name.GetString());
  log.Add(line);
  return false;
}

bool SeparateFilePagesBySize(const CStringW& path, ASConstCab parameters, CStringArrayW& log) {
  CAcrobatDoc document;
  if (!document.OpenDocument(path)) return false;
  const bool done = SeparateDocumentPagesBySize(document, parameters, log);
  document.Close();
  return done;
}

CSplitCommand& GetSeparateBySizeCommand() {
  static CSplitCommand command;
  return command;
}

CSeparateBySizeRun::CSeparateBySizeRun() { CopySettings(GetSeparateBySizeCommand(), m_command); }

CSeparateBySizeRun::~CSeparateBySizeRun() {
  CSplitCommand& kept = GetSeparateBySizeCommand();
  CopySettings(m_command, kept);
  // The settings file keeps the options, not some document's pages.
  kept.OutputDocuments.RemoveAll();
}
