// The procedures behind the plug-in's menu items: each checks that the host
// and the front document allow the operation, shows the operation's
// settings dialog, runs the operation and reports its outcome.
#pragma once

#include "HostAPI.h"
#include "mfc/CString.h"

// The host's major version is 5 or above; otherwise the alert is shown and
// false comes back.
bool CheckHostVersion();

// Split document: permissions and page count, the split settings dialog
// (kept in the settings file), the input type, the split of the open
// document or of picked files, and its results.
void SplitDocumentProc(void* clientData);

// Enabled only while the host has an active document.
ASBool IsDocumentOpen(void* clientData);

// Adds the plug-in's menus under the host's "Extensions" menu.
void AddPluginMenus();
