/*
 * Hands a help request to the application object, taking a null topic as an empty one.
 */
#include "common/HelpFile.h"

#include "mfc/WinApp.h"

bool OpenHelpTopic(const char* topic) {
  CWinApp* app = AfxGetApp();
  if (!app) return false;
  if (!topic || !*topic) return app->HtmlHelp(0, HH_DISPLAY_TOC);
  return app->HtmlHelp(reinterpret_cast<DWORD_PTR>(topic), HH_DISPLAY_TOPIC);
}
