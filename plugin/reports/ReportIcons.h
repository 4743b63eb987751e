// The icons of the report dialogs and the input-file picker, at the size
// their buttons call for.
#pragma once

#include "win/Handles.h"

enum { kInputFileIcon = 122, kWarningIcon = 149, kErrorIcon = 150 };

// 16 when the button is at most 48 pixels high, else 32 (large fonts).
int IconSizeForButton(HWND button);
HICON LoadReportIcon(int id, int size);
