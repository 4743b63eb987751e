// The merge job's record: new-job values, cabinet form, messages, and the
// process-wide objects of merging.
#include "merge/MergeCommand.h"

#include <utility>

#include "common/CabinetAccess.h"
#include "common/HostOwners.h"
#include "common/QuirnelApp.h"
#include "common/Run.h"
#include "common/SettingsFields.h"
#include "common/UniqueNames.h"
#include "reports/HtmlReportFile.h"
#include "reports/TocPages.h"

MergeCommand::MergeCommand() {
  Contents.TOCBookmark = u"Contents";
  GetDefaultTocStyle(Contents.TOCCSS, Contents.TOCHeader, Contents.TOCFooter);
}

namespace {

const auto kMergeJobFields = std::tuple{
    BoolField(
        "RunScript", [](auto& job) -> auto& { return job.Output.RunScript; }, false),
    TextField(
        "JavaScript", [](auto& job) -> auto& { return job.Output.JavaScript; }),
    IntField(
        "NumPagesToInterleave", [](auto& job) -> auto& { return job.Pages.NumPagesToInterleave; }, 1),
    IntField(
        "MergeMode", [](auto& job) -> auto& { return job.Pages.Mode; }, 0),
    IntField(
        "PostProcessingType", [](auto& job) -> auto& { return job.Afterwards.Action; }, 0),
    TextField(
        "DestFolder", [](auto& job) -> auto& { return job.Afterwards.DestFolder; }),
    TextField(
        "ReportFile", [](auto& job) -> auto& { return job.Report.ReportFile; }),
    BoolField(
        "OverwriteExistingFiles", [](auto& job) -> auto& { return job.Output.OverwriteExistingFiles; }, false),
    BoolField(
        "DeleteConvertedPDF", [](auto& job) -> auto& { return job.Afterwards.DeleteConvertedPDF; }, true),
    BoolField(
        "CreateDocumentIndexFile", [](auto& job) -> auto& { return job.Output.CreateDocumentIndexFile; }, false),
    BoolField(
        "PadToEvenPages", [](auto& job) -> auto& { return job.Pages.PadToEvenPages; }, false),
    BoolField(
        "DuplicatePages", [](auto& job) -> auto& { return job.Pages.DuplicatePages; }, true),
    BoolField(
        "OpenInViewer", [](auto& job) -> auto& { return job.Output.OpenInViewer; }, true),
    BoolField(
        "SaveToFile", [](auto& job) -> auto& { return job.Output.SaveToFile; }, false),
    TextField(
        "OutputFilePath", [](auto& job) -> auto& { return job.Output.OutputFilePath; }),
    IntField(
        "BookmarksFitType", [](auto& job) -> auto& { return job.Bookmarks.BookmarksFitType; }, 0),
    IntField(
        "RepeatPages", [](auto& job) -> auto& { return job.Output.RepeatPages; }, 0),
    BoolField(
        "CarbonCopy", [](auto& job) -> auto& { return job.Output.CarbonCopy; }, false),
    BoolField(
        "BookmarkEachFile", [](auto& job) -> auto& { return job.Bookmarks.BookmarkEachFile; }, true),
    BoolField(
        "FlattenForms", [](auto& job) -> auto& { return job.Pages.FlattenForms; }, false),
    BoolField(
        "RenameFormFields", [](auto& job) -> auto& { return job.Pages.RenameFormFields; }, true),
    IntField(
        "PageMode", [](auto& job) -> auto& { return job.Bookmarks.PageMode; }, 3),
    BoolField(
        "CreateTOC", [](auto& job) -> auto& { return job.Contents.CreateTOC; }, false),
    IntField(
        "TOCInsertAt", [](auto& job) -> auto& { return job.Contents.TOCInsertAt; }, 0),
    TextField(
        "TOCCoverPageFile", [](auto& job) -> auto& { return job.Contents.TOCCoverPageFile; }),
    TextField(
        "TOCCSS", [](auto& job) -> auto& { return job.Contents.TOCCSS; }),
    TextField(
        "TOCHeader", [](auto& job) -> auto& { return job.Contents.TOCHeader; }),
    TextField(
        "TOCFooter", [](auto& job) -> auto& { return job.Contents.TOCFooter; }),
    TextField(
        "TOCBookmark", [](auto& job) -> auto& { return job.Contents.TOCBookmark; }, u"Contents"),
    TextField(
        "TOCProfile", [](auto& job) -> auto& { return job.Contents.TOCProfile; }),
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
  Output.Properties.SaveToCab(properties.get());
  ASCabPutCab(cab, "Properties", properties.release());
  HostCab security(ASCabNew());
  Output.Security.SaveToCab(security.get());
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
  Output.Properties.Clear();
  if (ASCab properties = ASCabGetCab(cab, "Properties")) Output.Properties.LoadFromCab(properties);
  Output.Security.SetDefaults();
  if (ASCab security = ASCabGetCab(cab, "Security")) Output.Security.LoadFromCab(security);
  return true;
}

std::unique_ptr<MergeCommand> MergeCommand::CreateFromCab(ASConstCab cab) {
  auto job = std::make_unique<MergeCommand>();
  job->LoadFromCab(cab);
  job->Output.OutputFilePath.Empty();
  return job;
}

CStringW MergeCommand::GetMergeModeName() const {
  switch (Pages.Mode) {
    case MergeMode::Append: return u"Append Files";
    case MergeMode::Interleave: return u"Interleave Pages";
    case MergeMode::Portfolio: return u"Merge Into PDF Portfolio";
  }
  return u"Unknown Operation";
}

void MergeCommand::AddMessage(const CStringW& text) {
  Report.Messages.Add(text);
  if (Feedback.MessageProc) Feedback.MessageProc(text, Feedback.MessageUserData);
}

bool CreateControlFileReport(CRun& run, const CStringW& folder, CHtmlReportFile& report, CStringW& path) {
  if (folder.IsEmpty()) return false;
  path = folder + u"ReportFile.htm";
  // Control files run at once into one folder each keep their report.
  COutputNameClaims& claims = run.Claims();
  claims.ClaimFileName(path);
  if (report.Create(path, u"Merge Files Using Control File", u"Merge Files Using Control File Processing Report"))
    return true;
  claims.Release(path);
  return false;
}

namespace {

// The last-used job, and how it is read when first used.
struct GlobalMerge {
  MergeCommand job;
  std::function<void(MergeCommand&)> pendingLoad;
  bool used = false;
};

struct MergeInputFolder {
  CStringW folder;
};

struct MergeResultsCounter {
  int last = 0;
};

}  // namespace

MergeCommand& GetGlobalMergeCommand() {
  GlobalMerge& merge = GetRemembered<GlobalMerge>();
  if (!merge.used) {
    merge.used = true;
    if (auto load = std::exchange(merge.pendingLoad, nullptr)) load(merge.job);
  }
  return merge.job;
}

void LoadGlobalMergeCommandWhenUsed(std::function<void(MergeCommand&)> load) {
  GlobalMerge& merge = GetRemembered<GlobalMerge>();
  merge.pendingLoad = std::move(load);
  merge.used = false;
}

bool GlobalMergeCommandWasUsed() { return GetRemembered<GlobalMerge>().used; }

CStringW& LastMergeInputFolder() { return GetRemembered<MergeInputFolder>().folder; }

int NextMergeResultsNumber() { return ++GetRemembered<MergeResultsCounter>().last; }
