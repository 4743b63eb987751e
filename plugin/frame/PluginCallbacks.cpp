// The host's init and unload callbacks and the start-up notification.
// Menus, the application object's settings and the command mode are added
// to these as the plug-in's operations arrive.
#include "common/LanguageTable.h"
#include "frame/CommandProcedures.h"
#include "frame/PIMain.h"
#include "split/SplitCommand.h"

ASBool PluginInit(void) {
  GetSplitFeatureState().Clear();
  // The menus and dialogs take their texts from the language table; the
  // application object that will own this step is not built yet, so the
  // table is read here, from the module's folder.
  CStringArray missing;
  LoadLanguageFiles(nullptr, missing);
  AddPluginMenus();
  return true;
}

ASBool PluginUnload(void) {
  GetSplitFeatureState().Clear();
  return true;
}

void OnAppDidInitialize(void*) {}
