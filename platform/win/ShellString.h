// The shell's string helpers on Linux.
#pragma once

#include "base/WinTypes.h"

// Natural order as the shell shows file names: runs of decimal digits are
// compared by their value (leading zeros do not count), everything else
// character by character without regard to letter case (ICU case folding).
// Returns -1, 0 or 1; a text that is a prefix of the other sorts first.
int StrCmpLogicalW(LPCWSTR a, LPCWSTR b);
