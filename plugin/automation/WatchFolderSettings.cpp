// The watch-folder job's record in the settings file, and the process-wide
// job with the flag that says whether it may be written back.
#include <algorithm>

#include "automation/WatchFolder.h"
#include "common/CabinetAccess.h"

namespace {

bool gJobInUse = false;

ASInt32 ClampToInt32(int64_t value) {
  return static_cast<ASInt32>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

CWatchFolderConvertAndRename& GetWatchFolderJob() {
  static CWatchFolderConvertAndRename job;
  return job;
}

bool IsWatchFolderJobInUse() { return gJobInUse; }
void SetWatchFolderJobInUse(bool inUse) { gJobInUse = inUse; }

bool SaveWatchFolderSettings(const CWatchFolderConvertAndRename& job, ASCab cab) {
  if (!cab) return false;
  ASCabPutBool(cab, "ReduceFileSize", job.ReduceFileSize);
  ASCabPutBool(cab, "RunTextRecognition", job.RunTextRecognition);
  ASCabPutBool(cab, "Run", job.Run);
  ASCabPutBool(cab, "RenameFiles", job.RenameFiles);
  ASCab properties = ASCabNew();
  job.DocProperties.SaveToCab(properties);
  ASCabPutCab(cab, "DocProperties", properties);
  ASCabPutBool(cab, "SetProperties", job.SetProperties);
  ASCabPutBool(cab, "RunScript", job.RunScript);
  ASCabPutInt(cab, "TimeInterval", ClampToInt32(job.TimeInterval));
  CabPutText("Script", cab, job.Script.GetString());
  CabPutText("InputFolder", cab, job.InputFolder.GetString());
  CabPutText("SuccessFolder", cab, job.SuccessFolder.GetString());
  CabPutText("FailedFolder", cab, job.FailedFolder.GetString());
  CabPutText("ReportFile", cab, job.ReportFile.GetString());
  CabPutText("OutputFolder", cab, job.OutputFolder.GetString());
  CabPutText("AutoRenameSettings", cab, job.AutoRenameSettings.GetString());
  CabPutTextIntMap("AllowedExtensions", cab, job.AllowedExtensions);
  ASCabPutBool(cab, "AllowPDFFiles", job.AllowPDFFiles);
  ASCabPutBool(cab, "ConvertNonPDFFiles", job.ConvertNonPDFFiles);
  CabPutStringArray("DoNotConvertExtensions", cab, job.DoNotConvertExtensions);
  ASCabPutInt(cab, "SettleTime", ClampToInt32(job.SettleTime));
  return true;
}

bool LoadWatchFolderSettings(CWatchFolderConvertAndRename& job, ASConstCab cab) {
  if (!cab) return false;
  job.Run = ASCabGetBool(cab, "Run", false);
  job.RenameFiles = ASCabGetBool(cab, "RenameFiles", false);
  job.ReduceFileSize = ASCabGetBool(cab, "ReduceFileSize", false);
  job.RunTextRecognition = ASCabGetBool(cab, "RunTextRecognition", false);
  job.SetProperties = ASCabGetBool(cab, "SetProperties", false);
  job.RunScript = ASCabGetBool(cab, "RunScript", false);
  job.TimeInterval = ASCabGetInt(cab, "TimeInterval", 20);
  job.DocProperties.Clear();
  if (ASCabGetType(cab, "DocProperties") == kASValueCabinet) job.DocProperties.LoadFromCab(ASCabGetCab(cab, "DocProperties"));
  CabGetText(job.Script, "Script", cab, u"");
  CabGetText(job.InputFolder, "InputFolder", cab, u"");
  CabGetText(job.SuccessFolder, "SuccessFolder", cab, u"");
  CabGetText(job.FailedFolder, "FailedFolder", cab, u"");
  CabGetText(job.ReportFile, "ReportFile", cab, u"");
  CabGetText(job.OutputFolder, "OutputFolder", cab, u"");
  CabGetText(job.AutoRenameSettings, "AutoRenameSettings", cab, u"");
  if (!CabGetTextIntMap("AllowedExtensions", cab, job.AllowedExtensions) || job.AllowedExtensions.IsEmpty())
    job.LoadConverterExtensions();
  job.AllowPDFFiles = ASCabGetBool(cab, "AllowPDFFiles", true);
  job.ConvertNonPDFFiles = ASCabGetBool(cab, "ConvertNonPDFFiles", true);
  CabGetStringArray("DoNotConvertExtensions", cab, job.DoNotConvertExtensions);
  // A settle time below one second would take files still being written.
  job.SettleTime = std::max<int64_t>(1, ASCabGetInt(cab, "SettleTime", 2));
  return true;
}
