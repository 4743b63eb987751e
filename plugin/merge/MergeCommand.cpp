// The merge job's record: new-job values, cabinet form, messages, and the
// process-wide objects of merging.
#include "merge/MergeCommand.h"

#include <utility>

#include "common/CabinetAccess.h"
#include "common/HostOwners.h"
#include "common/SettingsFields.h"
#include "common/UniqueNames.h"
#include "reports/HtmlReportFile.h"
#include "reports/TocPages.h"

MergeCommand::MergeCommand() {
  TOCBookmark = u"Contents";
  GetDefaultTocStyle(TOCCSS, TOCHeader, TOCFooter);
}

namespace {

const auto kMergeJobFields = std::tuple{
    BoolField("RunScript", &MergeCommand::RunScript, false),
    TextField("JavaScript", &MergeCommand::JavaScript),
    IntField("NumPagesToInterleave", &MergeCommand::NumPagesToInterleave, 1),
    IntField("MergeMode", &MergeCommand::MergeMode, 0),
    IntField("PostProcessingType", &MergeCommand::PostProcessingType, 0),
    TextField("DestFolder", &MergeCommand::DestFolder),
    TextField("ReportFile", &MergeCommand::ReportFile),
    BoolField("OverwriteExistingFiles", &MergeCommand::OverwriteExistingFiles, false),
    BoolField("DeleteConvertedPDF", &MergeCommand::DeleteConvertedPDF, true),
    BoolField("CreateDocumentIndexFile", &MergeCommand::CreateDocumentIndexFile, false),
    BoolField("PadToEvenPages", &MergeCommand::PadToEvenPages, false),
    BoolField("DuplicatePages", &MergeCommand::DuplicatePages, true),
    BoolField("OpenInViewer", &MergeCommand::OpenInViewer, true),
    BoolField("SaveToFile", &MergeCommand::SaveToFile, false),
    TextField("OutputFilePath", &MergeCommand::OutputFilePath),
    IntField("BookmarksFitType", &MergeCommand::BookmarksFitType, 0),
    IntField("RepeatPages", &MergeCommand::RepeatPages, 0),
    BoolField("CarbonCopy", &MergeCommand::CarbonCopy, false),
    BoolField("BookmarkEachFile", &MergeCommand::BookmarkEachFile, true),
    BoolField("FlattenForms", &MergeCommand::FlattenForms, false),
    BoolField("RenameFormFields", &MergeCommand::RenameFormFields, true),
    IntField("PageMode", &MergeCommand::PageMode, 3),
    BoolField("CreateTOC", &MergeCommand::CreateTOC, false),
    IntField("TOCInsertAt", &MergeCommand::TOCInsertAt, 0),
    TextField("TOCCoverPageFile", &MergeCommand::TOCCoverPageFile),
    TextField("TOCCSS", &MergeCommand::TOCCSS),
    TextField("TOCHeader", &MergeCommand::TOCHeader),
    TextField("TOCFooter", &MergeCommand::TOCFooter),
    TextField("TOCBookmark", &MergeCommand::TOCBookmark, u"Contents"),
    NarrowTextField("TOCProfile", &MergeCommand::TOCProfile),
};

}  // namespace

bool MergeCommand::SaveToCab(ASCab cab) const {
  ASCabMakeEmpty(cab);
  SaveFields(kMergeJobFields, *this, cab);
  ASCabPutInt(cab, "NumInputFiles", static_cast<int>(Inputs.GetSize()));
  for (INT_PTR i = 0; i < Inputs.GetSize(); ++i) {
    HostCab sub(ASCabNew());
    if (!sub || !Inputs[i].SaveToCab(sub.get())) return false;
    CStringA key;
    key.Format("Doc%d", static_cast<int>(i));
    ASCabPutCab(cab, key, sub.release());
  }
  HostCab properties(ASCabNew());
  Properties.SaveToCab(properties.get());
  ASCabPutCab(cab, "Properties", properties.release());
  HostCab security(ASCabNew());
  Security.SaveToCab(security.get());
  ASCabPutCab(cab, "Security", security.release());
  return true;
}

bool MergeCommand::LoadFromCab(ASConstCab cab) {
  LoadFields(kMergeJobFields, *this, cab);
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
  // Control files run at once into one folder each keep their report.
  COutputNameClaims claims;
  claims.ClaimFileName(path);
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
