// The plug-in's user interface in the host: its submenus under
// "Extensions", its entries in the help and about menus, and its toolbar.
#pragma once

#include "HostAPI.h"
#include "win/Handles.h"

// Enabled only while the host has an active document.
ASBool IsDocumentOpen(void* clientData);

// The menus and the help and about entries.
void AddPluginMenus();

// The toolbar "CRVT:FolinarToolbar" and its buttons, inside one host
// exception frame: an error ends it, keeping the buttons added so far.
void CreatePluginToolbar();

// The bitmap for a button: small below host 23 or on a screen narrower
// than 2201 pixels, medium below 3840, large from there; loaded at its own
// size. Null when the picture is missing.
HBITMAP ChooseToolbarBitmap(int smallId, int mediumId, int largeId);
