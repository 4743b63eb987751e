// The host's init and unload callbacks and the start-up notification.
// Menus, the application object's settings and the command mode are added
// to these as the plug-in's operations arrive.
#include "frame/CommandProcedures.h"
#include "frame/PIMain.h"
#include "split/SplitCommand.h"

ASBool PluginInit(void) {
  GetSplitFeatureState().Clear();
  AddPluginMenus();
  return true;
}

ASBool PluginUnload(void) {
  GetSplitFeatureState().Clear();
  return true;
}

void OnAppDidInitialize(void*) {}
