// The host's init and unload callbacks and the start-up notification.
#include "automation/BatchCommands.h"
#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "frame/CommandProcedures.h"
#include "frame/PIMain.h"
#include "frame/PluginMenus.h"
#include "frame/QuirnelApp.h"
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
  ASCab cab = ASCabNew();
  record.SaveToCab(cab);
  ASCabPutCab(file, key, cab);
}

// The last-used settings, read once the menus stand and before the
// toolbar is made. A file that does not read leaves every record at its
// defaults.
void LoadLastUsedSettings() {
  ASCab file = ReadCabFromFile(GetQuirnelApp().GetSettingsFilePath());
  if (!file) return;
  CabGetText(GetLastUsedControlFile(), kLastUsedControlFile, file, u"");
  LoadRecord(file, kMergeFromFolders, GetMergeFromFoldersSettings());
  LoadRecord(file, kMergeSimilar, GetMergeSimilarSettings());
  LoadRecord(file, kMergeIntoSingle, GetGlobalMergeCommand());
  LoadRecord(file, kDeleteDuplicatePages, GetDuplicatePagesSettings());
  LoadRecord(file, kSeparatePagesBySizeKey, GetSeparateBySizeCommand());
  ASCabDestroy(file);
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
  GetSplitFeatureState().Clear();
  const CStringA& path = GetQuirnelApp().GetSettingsFilePath();
  if (path.IsEmpty()) return true;
  CreateParentFolderA(path);
  ASCab file = ReadSettingsForUpdate(path);
  if (!file) return true;
  // Entries this step does not write stay as the file had them.
  SaveRecord(file, kMergeFromFolders, GetMergeFromFoldersSettings());
  SaveRecord(file, kMergeSimilar, GetMergeSimilarSettings());
  SaveRecord(file, kMergeIntoSingle, GetGlobalMergeCommand());
  SaveRecord(file, kDeleteDuplicatePages, GetDuplicatePagesSettings());
  SaveRecord(file, kSeparatePagesBySizeKey, GetSeparateBySizeCommand());
  CabPutText(kLastUsedControlFile, file, GetLastUsedControlFile());
  WriteCabToFile(path, file);
  ASCabDestroy(file);
  return true;
}

void OnAppDidInitialize(void*) {}
