// The watch-folder job's record in the settings file, and the process-wide
// job with the flag that says whether it may be written back.
#include <algorithm>

#include "automation/WatchFolder.h"
#include "common/CabinetAccess.h"
#include "common/QuirnelApp.h"
#include "common/SettingsFields.h"

namespace {

// The watch folder's job, and whether a watch runs it.
struct WatchFolderJob {
  CWatchFolderConvertAndRename job;
  bool inUse = false;
};

// Seconds kept as a 32-bit integer: a longer time is stored as the longest
// one that fits.
struct Seconds {
  using Default = ASInt32;
  static void Put(ASCab cab, const char* key, int64_t value) {
    ASCabPutInt(cab, key, static_cast<ASInt32>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)));
  }
  static void Get(ASConstCab cab, const char* key, int64_t& value, ASInt32 def) { value = ASCabGetInt(cab, key, def); }
};

constexpr settingsfield::Maker<Seconds> SecondsField{};

using Job = CWatchFolderConvertAndRename;

// The document properties (a record of their own) and the allowed
// extensions (which fall back to the converters' when none are stored)
// are read and written beside the table.
const auto kWatchFolderFields = std::tuple{
    BoolField("Run", &Job::Run, false),
    BoolField("RenameFiles", &Job::RenameFiles, false),
    BoolField("ReduceFileSize", &Job::ReduceFileSize, false),
    BoolField("RunTextRecognition", &Job::RunTextRecognition, false),
    BoolField("SetProperties", &Job::SetProperties, false),
    BoolField("RunScript", &Job::RunScript, false),
    SecondsField("TimeInterval", &Job::TimeInterval, 20),
    TextField("Script", &Job::Script, u""),
    TextField("InputFolder", &Job::InputFolder, u""),
    TextField("SuccessFolder", &Job::SuccessFolder, u""),
    TextField("FailedFolder", &Job::FailedFolder, u""),
    TextField("ReportFile", &Job::ReportFile, u""),
    TextField("OutputFolder", &Job::OutputFolder, u""),
    TextField("AutoRenameSettings", &Job::AutoRenameSettings, u""),
    BoolField("AllowPDFFiles", &Job::AllowPDFFiles, true),
    BoolField("ConvertNonPDFFiles", &Job::ConvertNonPDFFiles, true),
    TextListField("DoNotConvertExtensions", &Job::DoNotConvertExtensions),
    SecondsField("SettleTime", &Job::SettleTime, 2),
};

}  // namespace

CWatchFolderConvertAndRename& GetWatchFolderJob() { return GetRemembered<WatchFolderJob>().job; }

bool IsWatchFolderJobInUse() { return GetRemembered<WatchFolderJob>().inUse; }
void SetWatchFolderJobInUse(bool inUse) { GetRemembered<WatchFolderJob>().inUse = inUse; }

bool SaveWatchFolderSettings(const CWatchFolderConvertAndRename& job, ASCab cab) {
  if (!cab) return false;
  SaveFields(kWatchFolderFields, job, cab);
  ASCab properties = ASCabNew();
  job.DocProperties.SaveToCab(properties);
  ASCabPutCab(cab, "DocProperties", properties);
  CabPutTextIntMap("AllowedExtensions", cab, job.AllowedExtensions);
  return true;
}

bool LoadWatchFolderSettings(CWatchFolderConvertAndRename& job, ASConstCab cab) {
  if (!cab) return false;
  LoadFields(kWatchFolderFields, job, cab);
  job.DocProperties.Clear();
  if (ASCabGetType(cab, "DocProperties") == kASValueCabinet)
    job.DocProperties.LoadFromCab(ASCabGetCab(cab, "DocProperties"));
  if (!CabGetTextIntMap("AllowedExtensions", cab, job.AllowedExtensions) || job.AllowedExtensions.IsEmpty())
    job.LoadConverterExtensions();
  // A settle time below one second would take files still being written.
  job.SettleTime = std::max<int64_t>(1, job.SettleTime);
  return true;
}
