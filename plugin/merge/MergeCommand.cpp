// The merge job's record: new-job values, cabinet form, messages, and the
// process-wide objects of merging.
#include "merge/MergeCommand.h"

#include <utility>

#include "common/CabinetAccess.h"
#include "common/UniqueNames.h"
#include "reports/HtmlReportFile.h"
#include "reports/TocPages.h"

MergeCommand::MergeCommand() {
  TOCBookmark = u"Contents";
  GetDefaultTocStyle(TOCCSS, TOCHeader, TOCFooter);
}

bool MergeCommand::SaveToCab(ASCab cab) const {
  ASCabMakeEmpty(cab);
  ASCabPutBool(cab, "RunScript", RunScript);
  CabPutText("JavaScript", cab, JavaScript);
  ASCabPutInt(cab, "NumPagesToInterleave", NumPagesToInterleave);
  ASCabPutInt(cab, "MergeMode", MergeMode);
  ASCabPutInt(cab, "PostProcessingType", PostProcessingType);
  CabPutText("DestFolder", cab, DestFolder);
  CabPutText("ReportFile", cab, ReportFile);
  ASCabPutBool(cab, "OverwriteExistingFiles", OverwriteExistingFiles);
  ASCabPutBool(cab, "DeleteConvertedPDF", DeleteConvertedPDF);
  ASCabPutBool(cab, "CreateDocumentIndexFile", CreateDocumentIndexFile);
  ASCabPutBool(cab, "PadToEvenPages", PadToEvenPages);
  ASCabPutBool(cab, "DuplicatePages", DuplicatePages);
  ASCabPutBool(cab, "OpenInViewer", OpenInViewer);
  ASCabPutBool(cab, "SaveToFile", SaveToFile);
  CabPutText("OutputFilePath", cab, OutputFilePath);
  ASCabPutInt(cab, "BookmarksFitType", BookmarksFitType);
  ASCabPutInt(cab, "RepeatPages", RepeatPages);
  ASCabPutBool(cab, "CarbonCopy", CarbonCopy);
  ASCabPutBool(cab, "BookmarkEachFile", BookmarkEachFile);
  ASCabPutBool(cab, "FlattenForms", FlattenForms);
  ASCabPutBool(cab, "RenameFormFields", RenameFormFields);
  ASCabPutInt(cab, "PageMode", PageMode);
  ASCabPutBool(cab, "CreateTOC", CreateTOC);
  ASCabPutInt(cab, "TOCInsertAt", TOCInsertAt);
  CabPutText("TOCCoverPageFile", cab, TOCCoverPageFile);
  CabPutText("TOCCSS", cab, TOCCSS);
  CabPutText("TOCHeader", cab, TOCHeader);
  CabPutText("TOCFooter", cab, TOCFooter);
  CabPutText("TOCBookmark", cab, TOCBookmark);
  CabPutTextA("TOCProfile", cab, TOCProfile);
  ASCabPutInt(cab, "NumInputFiles", static_cast<int>(Inputs.GetSize()));
  for (INT_PTR i = 0; i < Inputs.GetSize(); ++i) {
    ASCab sub = ASCabNew();
    if (!sub || !Inputs[i].SaveToCab(sub)) {
      if (sub) ASCabDestroy(sub);
      return false;
    }
    CStringA key;
    key.Format("Doc%d", static_cast<int>(i));
    ASCabPutCab(cab, key, sub);
  }
  ASCab properties = ASCabNew();
  Properties.SaveToCab(properties);
  ASCabPutCab(cab, "Properties", properties);
  ASCab security = ASCabNew();
  Security.SaveToCab(security);
  ASCabPutCab(cab, "Security", security);
  return true;
}

bool MergeCommand::LoadFromCab(ASConstCab cab) {
  RunScript = ASCabGetBool(cab, "RunScript", false);
  CabGetText(JavaScript, "JavaScript", cab);
  NumPagesToInterleave = ASCabGetInt(cab, "NumPagesToInterleave", 1);
  MergeMode = ASCabGetInt(cab, "MergeMode", 0);
  PostProcessingType = ASCabGetInt(cab, "PostProcessingType", 0);
  CabGetText(DestFolder, "DestFolder", cab);
  CabGetText(ReportFile, "ReportFile", cab);
  OverwriteExistingFiles = ASCabGetBool(cab, "OverwriteExistingFiles", false);
  DeleteConvertedPDF = ASCabGetBool(cab, "DeleteConvertedPDF", true);
  CreateDocumentIndexFile = ASCabGetBool(cab, "CreateDocumentIndexFile", false);
  PadToEvenPages = ASCabGetBool(cab, "PadToEvenPages", false);
  DuplicatePages = ASCabGetBool(cab, "DuplicatePages", true);
  OpenInViewer = ASCabGetBool(cab, "OpenInViewer", true);
  SaveToFile = ASCabGetBool(cab, "SaveToFile", false);
  CabGetText(OutputFilePath, "OutputFilePath", cab);
  BookmarksFitType = ASCabGetInt(cab, "BookmarksFitType", 0);
  RepeatPages = ASCabGetInt(cab, "RepeatPages", 0);
  CarbonCopy = ASCabGetBool(cab, "CarbonCopy", false);
  BookmarkEachFile = ASCabGetBool(cab, "BookmarkEachFile", true);
  FlattenForms = ASCabGetBool(cab, "FlattenForms", false);
  RenameFormFields = ASCabGetBool(cab, "RenameFormFields", true);
  PageMode = static_cast<short>(ASCabGetInt(cab, "PageMode", 3));
  CreateTOC = ASCabGetBool(cab, "CreateTOC", false);
  TOCInsertAt = ASCabGetInt(cab, "TOCInsertAt", 0);
  CabGetText(TOCCoverPageFile, "TOCCoverPageFile", cab);
  CabGetText(TOCCSS, "TOCCSS", cab);
  CabGetText(TOCHeader, "TOCHeader", cab);
  CabGetText(TOCFooter, "TOCFooter", cab);
  CabGetText(TOCBookmark, "TOCBookmark", cab, u"Contents");
  CabGetString(TOCProfile, "TOCProfile", cab);
  Inputs.RemoveAll();
  int count = ASCabGetInt(cab, "NumInputFiles", 0);
  for (int i = 0; i < count; ++i) {
    CStringA key;
    key.Format("Doc%d", i);
    ASCab sub = ASCabGetCab(cab, key);
    if (!sub) return false;
    CCombineEntry entry;
    entry.LoadFromCab(sub);
    Inputs.Add(entry);
  }
  Properties.Clear();
  if (ASCab properties = ASCabGetCab(cab, "Properties")) Properties.LoadFromCab(properties);
  Security.SetDefaults();
  if (ASCab security = ASCabGetCab(cab, "Security")) Security.LoadFromCab(security);
  return true;
}

MergeCommand* MergeCommand::CreateFromCab(ASConstCab cab) {
  auto* job = new MergeCommand;
  job->LoadFromCab(cab);
  job->OutputFilePath.Empty();
  return job;
}

CStringA MergeCommand::GetMergeModeName() const {
  switch (MergeMode) {
    case 0: return "Append Files";
    case 1: return "Interleave Pages";
    case 2: return "Merge Into PDF Portfolio";
    default: return "Unknown Operation";
  }
}

void MergeCommand::AddMessage(const CStringW& text) {
  Messages.Add(text);
  if (MessageProc) MessageProc(text, MessageUserData);
}

bool CreateControlFileReport(const CStringW& folder, CHtmlReportFile& report, CStringW& path) {
  if (folder.IsEmpty()) return false;
  path = folder + u"ReportFile.htm";
  MakeUniqueFileName(path);
  return report.Create(path, u"Merge Files Using Control File", u"Merge Files Using Control File Processing Report");
}

namespace {

std::function<void(MergeCommand&)>& PendingGlobalLoad() {
  static std::function<void(MergeCommand&)> load;
  return load;
}
bool g_globalMergeCommandUsed = false;

}  // namespace

MergeCommand& GetGlobalMergeCommand() {
  static MergeCommand job;
  if (!g_globalMergeCommandUsed) {
    g_globalMergeCommandUsed = true;
    if (auto load = std::exchange(PendingGlobalLoad(), nullptr)) load(job);
  }
  return job;
}

void LoadGlobalMergeCommandWhenUsed(std::function<void(MergeCommand&)> load) {
  PendingGlobalLoad() = std::move(load);
  g_globalMergeCommandUsed = false;
}

bool GlobalMergeCommandWasUsed() { return g_globalMergeCommandUsed; }

CStringA g_lastMergeInputFolder;
CStringW g_lastControlFile;
CStringW g_lastFolderMergeFolder;
CStringW g_lastSimilarNamesFolder;

namespace {
int g_mergeResultsCounter = 0;
}

int NextMergeResultsNumber() { return ++g_mergeResultsCounter; }
