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

// Most new-job values come from the initializers of the part structs. Only the contents bookmark
// and the default contents style are filled in here.
MergeCommand::MergeCommand() {
  Contents.TOCBookmark = u"Contents";
  GetDefaultTocStyle(Contents.TOCCSS, Contents.TOCHeader, Contents.TOCFooter);
}

namespace {

// The keys are flat while the members sit in nested parts, hence accessors instead of member
// pointers. They are generic so that one table serves the const job of SaveToCab and the
// changeable one of LoadFromCab. Stored profiles depend on the key texts: a renamed key no longer
// finds its old value. ScriptTimeLimit and RecordOutputs have no entry and must be set again after
// a load.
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
  // Clears what an earlier save left. Otherwise, saving 3 inputs over a record of 5 would leave
  // Doc3 and Doc4 behind.
  ASCabMakeEmpty(cab);
  SaveFields(kMergeJobFields, *this, cab);
  // The reader relies on this count to know which keys to ask for: 2 inputs give NumInputFiles 2
  // with Doc0 and Doc1.
  ASCabPutInt(cab, "NumInputFiles", static_cast<int>(Inputs.GetSize()));
  for (INT_PTR i = 0; i < Inputs.GetSize(); ++i) {
    HostCab sub(ASCabNew());
    // A failure here leaves the cabinet half filled, with the full count but without the later
    // inputs, properties and security, so it must not be used as a record.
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

bool MergeCommand::LoadFromCab(ASConstCab cab) { return LoadFromCab(cab, true); }

bool MergeCommand::LoadFromCabWithoutInputs(ASConstCab cab) { return LoadFromCab(cab, false); }

bool MergeCommand::LoadInputsFromCab(ASConstCab cab) { return WalkInputsOfCab(cab, true); }

// Without `read`, each input's sub-cabinet is only looked for (a record
// that lacks one stops here either way), not read.
bool MergeCommand::WalkInputsOfCab(ASConstCab cab, bool read) {
  // The list is emptied even when nothing will be read, so inputs of an earlier load do not
  // survive. A missing count is taken as 0 and succeeds with no inputs.
  Inputs.RemoveAll();
  int count = ASCabGetInt(cab, "NumInputFiles", 0);
  for (int i = 0; i < count; ++i) {
    CStringA key;
    key.Format("Doc%d", i);
    ASCab sub = ASCabGetCab(cab, key);
    // Inputs read before the gap stay: with a count of 3 and no Doc1, the list holds Doc0 and the
    // answer is false.
    if (!sub) return false;
    if (!read) continue;
    CCombineEntry entry;
    entry.LoadFromCab(sub);
    Inputs.Add(entry);
  }
  return true;
}

bool MergeCommand::LoadFromCab(ASConstCab cab, bool inputs) {
  LoadFields(kMergeJobFields, *this, cab);
  // On false the plain fields are already replaced, while properties and security still hold their
  // former values.
  if (!WalkInputsOfCab(cab, inputs)) return false;
  // Cleared first because the sub-cabinet is optional: without it the job gets empty properties
  // rather than those it held before. Security below goes back to its defaults for the same
  // reason.
  Output.Properties.Clear();
  if (ASCab properties = ASCabGetCab(cab, "Properties")) Output.Properties.LoadFromCab(properties);
  Output.Security.SetDefaults();
  if (ASCab security = ASCabGetCab(cab, "Security")) Output.Security.LoadFromCab(security);
  return true;
}

std::unique_ptr<MergeCommand> MergeCommand::CreateFromCab(ASConstCab cab) {
  auto job = std::make_unique<MergeCommand>();
  // The answer is not looked at, so the caller gets a job even from a cabinet that lacks an input,
  // holding what was read up to there.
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
  // Reached when a stored mode is outside 0 to 2, since the enum can hold any int.
  return u"Unknown Operation";
}

// The text is kept in the report whether or not a procedure is set to receive it at once.
void MergeCommand::AddMessage(const CStringW& text) {
  Report.Messages.Add(text);
  if (Feedback.MessageProc) Feedback.MessageProc(text, Feedback.MessageUserData);
}

bool CreateControlFileReport(CRun& run, const CStringW& folder, CHtmlReportFile& report, CStringW& path) {
  if (folder.IsEmpty()) return false;
  // The name is appended as it is, so the folder must already end with its separator.
  path = folder + u"ReportFile.htm";
  // Control files run at once into one folder each keep their report.
  COutputNameClaims& claims = run.Claims();
  // Claimed before the file is created, so that another run looking for a name meanwhile does not
  // take the same one. The claim may change path, which is why Create comes after it.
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
  // Reads the job's record (nullptr when there is none).
  std::function<ASCab()> pendingLoad;
  // The record whose inputs were not read yet.
  HostCab unreadInputs;
  // Set by the first request for the job, even if there was no record to read. It keeps later
  // requests from loading again over changes made since.
  bool used = false;
};

// A struct of its own gives GetRemembered a distinct type to find the folder by.
struct MergeInputFolder {
  CStringW folder;
};

struct MergeResultsCounter {
  int last = 0;
};

}  // namespace

namespace {

// The last-used job, read on its first use. A job first asked for without
// its remembered inputs keeps their record unread until someone wants them
// or forgets them.
MergeCommand& GlobalMergeCommand(bool withInputs) {
  GlobalMerge& merge = GetRemembered<GlobalMerge>();
  if (!merge.used) {
    // Set before the record is read, so a read procedure that itself asks for the job gets it as
    // it stands instead of starting a second load.
    merge.used = true;
    // The exchange takes the procedure out, so it runs once and what it captured is released
    // afterwards.
    if (auto read = std::exchange(merge.pendingLoad, nullptr)) {
      HostCab record(read());
      if (record && withInputs) {
        merge.job.LoadFromCab(record.get());
      } else if (record) {
        merge.job.LoadFromCabWithoutInputs(record.get());
        // The record is kept only if it names inputs; otherwise it is freed at the end of this
        // block.
        if (ASCabGetInt(record.get(), "NumInputFiles", 0) > 0) merge.unreadInputs = std::move(record);
      }
    }
  }
  // Also serves later calls. If a dialog first asked without inputs for a record of 3, the job has
  // its fields and an empty list; the next request with inputs reads the 3 here. That load empties
  // the list first, so it replaces inputs added in between.
  if (withInputs && merge.unreadInputs) {
    HostCab record = std::move(merge.unreadInputs);
    merge.job.LoadInputsFromCab(record.get());
  }
  return merge.job;
}

}  // namespace

MergeCommand& GetGlobalMergeCommand() { return GlobalMergeCommand(true); }

MergeCommand& GetGlobalMergeCommandInputsUnread() { return GlobalMergeCommand(false); }

void ReadRememberedInputs(MergeCommand& job) {
  GlobalMerge& merge = GetRemembered<GlobalMerge>();
  // Compared by address: a job other than the remembered one has no record waiting, and nothing
  // happens.
  if (&job == &merge.job) GlobalMergeCommand(true);
}

void ForgetRememberedInputs(MergeCommand& job) {
  GlobalMerge& merge = GetRemembered<GlobalMerge>();
  // The record moves into a local that ends with this statement, which frees it. If it stayed, the
  // next GetGlobalMergeCommand would fill the emptied list again.
  if (&job == &merge.job) HostCab forgotten(std::move(merge.unreadInputs));
  job.Inputs.RemoveAll();
}

void LoadGlobalMergeCommandWhenUsed(std::function<ASCab()> readRecord) {
  GlobalMerge& merge = GetRemembered<GlobalMerge>();
  merge.pendingLoad = std::move(readRecord);
  // An unread record from an earlier procedure must go, or its inputs would be added to the job of
  // the new one. The job itself keeps its values until the next request loads over them.
  merge.unreadInputs.reset();
  merge.used = false;
}

// Asking this does not load the job, so it can be used to decide whether there is anything to
// save.
bool GlobalMergeCommandWasUsed() { return GetRemembered<GlobalMerge>().used; }

CStringW& LastMergeInputFolder() { return GetRemembered<MergeInputFolder>().folder; }

// Counts up before answering, so the first title gets 1.
int NextMergeResultsNumber() { return ++GetRemembered<MergeResultsCounter>().last; }
