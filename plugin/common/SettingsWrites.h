// Settings that could not be written are said, never dropped in silence: a
// person who changed them would otherwise find the old ones next time with
// no word why, and a script would take the run for a success.
#pragma once

#include "base/CString.h"

// Says that the settings meant for `where` (a file, or "FILE: reason") were
// not written: an alert that names it (an unattended run prints it, the
// host log keeps it), a line in the activity log, and a failure of the menu
// item or button running now; outside one, of the program (in the command
// mode's own terms after a command-mode run).
void ReportSettingsNotWritten(const CStringW& where);

// Reports a write of the profile that failed since the last check (once,
// however many writes failed); true when all went through. Called after a
// dialog stores its settings there, and as the plug-in unloads for any
// writer that did not check.
bool CheckProfileWrites();
