// The host's init and unload callbacks and the start-up notification.
#include <cstdlib>

#include "automation/BatchCommands.h"
#include "automation/CommandMode.h"
#include "automation/WatchFolder.h"
#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "common/QuirnelApp.h"
#include "common/SettingsWrites.h"
#include "frame/CommandProcedures.h"
#include "frame/PluginMenus.h"
#include "merge/MergeByNameSettings.h"
#include "merge/MergeCommand.h"
#include "pageops/DuplicatePagesSettings.h"
#include "pageops/SeparatePagesBySize.h"
#include "split/SplitCommand.h"

namespace {

constexpr char kLastUsedControlFile[] = "LastUsedControlFile";
constexpr char kMergeFromFolders[] = "MergeFromFolders";
constexpr char kMergeSimilar[] = "MergeSimilar";
constexpr char kMergeIntoSingle[] = "MergeIntoSingle";
constexpr char kDeleteDuplicatePages[] = "DeleteDuplicatePages";

template <typename Record>
void LoadRecord(ASCab file, const char* key, Record& record) {
  if (ASCabGetType(file, key) == kASValueCabinet) record.LoadFromCab(ASCabGetCab(file, key));
}

template <typename Record>
void SaveRecord(ASCab file, const char* key, const Record& record) {
  HostCab cab(ASCabNew());
  record.SaveToCab(cab.get());
  ASCabPutCab(file, key, cab.release());
}

// The last-used settings, read once the menus stand and before the
// toolbar is made. A file that does not read leaves every record at its
// defaults.
void LoadLastUsedSettings() {
  HostCab file(ReadCabFromFile(GetQuirnelApp().GetSettingsFilePath()));
  if (!file) return;
  CabGetText(GetLastUsedControlFile(), kLastUsedControlFile, file.get(), u"");
  LoadRecord(file.get(), kMergeFromFolders, GetMergeFromFoldersSettings());
  LoadRecord(file.get(), kMergeSimilar, GetMergeSimilarSettings());
  LoadGlobalMergeCommandWhenUsed([]() -> ASCab {
    HostCab again(ReadCabFromFile(GetQuirnelApp().GetSettingsFilePath()));
    if (!again || ASCabGetType(again.get(), kMergeIntoSingle) != kASValueCabinet) return nullptr;
    return ASCabDetachCab(again.get(), kMergeIntoSingle);
  });
  LoadRecord(file.get(), kDeleteDuplicatePages, GetDuplicatePagesSettings());
  LoadRecord(file.get(), kSeparatePagesBySizeKey, GetSeparateBySizeCommand());
}

}  // namespace

ASBool PluginInit(void) {
  GetSplitFeatureState().Clear();
  AddPluginMenus();
  RegisterBatchCommands();
  LoadLastUsedSettings();
  CreatePluginToolbar();
  return true;
}

ASBool PluginUnload(void) {
  UnregisterSplitCommand();
  GetSplitFeatureState().Clear();
  // A writer of the profile that did not say its own failure.
  CheckProfileWrites();
  const CStringW& path = GetQuirnelApp().GetSettingsFilePath();
  if (path.IsEmpty()) return true;
  CreateParentFolder(path);
  HostCab settings(ReadSettingsForUpdate(path));
  ASCab file = settings.get();
  if (!file) {
    ForgetLastReadCab();
    return true;
  }
  // Entries this step does not write stay as the file had them.
  SaveRecord(file, kMergeFromFolders, GetMergeFromFoldersSettings());
  SaveRecord(file, kMergeSimilar, GetMergeSimilarSettings());
  // A job nobody asked for stays as the file holds it.
  if (GlobalMergeCommandWasUsed() || ASCabGetType(file, kMergeIntoSingle) != kASValueCabinet)
    SaveRecord(file, kMergeIntoSingle, GetGlobalMergeCommand());
  SaveRecord(file, kDeleteDuplicatePages, GetDuplicatePagesSettings());
  SaveRecord(file, kSeparatePagesBySizeKey, GetSeparateBySizeCommand());
  CabPutText(kLastUsedControlFile, file, GetLastUsedControlFile());
  // A job this process never loaded nor set up (the command mode, or no
  // record yet) would write its defaults over the user's record.
  if (IsWatchFolderJobInUse()) {
    HostCab job(ASCabNew());
    SaveWatchFolderSettings(GetWatchFolderJob(), job.get());
    ASCabPutCab(file, kWatchFolderAutoRenameKey, job.release());
  }
  // The last read is kept until the write: settings unchanged since then
  // are not written again.
  if (!WriteCabToFile(path, file)) ReportSettingsNotWritten(path);
  ForgetLastReadCab();
  return true;
}

namespace {

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// The command mode runs once from the host's idle loop; the period is in
// ticks, as the host counts them.
constexpr ASUns32 kCommandModePeriod = 60;
constexpr ASUns32 kWatchFolderPeriod = 60;

// Loads the watch-folder job when the settings file holds it, starts it,
// and lets the idle procedure poll it from now on.
void StartWatchFolder() {
  CQuirnelApp& app = GetQuirnelApp();
  if (HostCab settings{ReadCabFromFile(app.GetSettingsFilePath())}) {
    ASCab file = settings.get();
    if (ASCabGetType(file, kWatchFolderAutoRenameKey) == kASValueCabinet) {
      CWatchFolderConvertAndRename& job = GetWatchFolderJob();
      LoadWatchFolderSettings(job, ASCabGetCab(file, kWatchFolderAutoRenameKey));
      if (app.GetDataFolder().IsEmpty()) app.SetUpPaths();
      job.AutoRenameSettings = app.GetDataFolder() + kWatchFolderAutoRenameFile;
      SetWatchFolderJobInUse(true);
      job.Start();
    }
  }
  SetWatchFolderFlag(true);
  AVAppRegisterIdleProc(
      reinterpret_cast<AVIdleProc>(ASCallbackCreate(gExtensionID, reinterpret_cast<ASCallback>(PollWatchFolder))),
      nullptr, kWatchFolderPeriod);
}

}  // namespace

void OnAppDidInitialize(void*) {
  if (EnvironmentSet("FOLINAR") || EnvironmentSet("FOLINAR_BAT_ENABLE")) {
    AVAppRegisterIdleProc(reinterpret_cast<AVIdleProc>(
                              ASCallbackCreate(gExtensionID, reinterpret_cast<ASCallback>(RunEnvironmentBatchMode))),
                          nullptr, kCommandModePeriod);
    return;
  }
  StartWatchFolder();
}
