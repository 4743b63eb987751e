// The user's locale settings that the plug-in reads, from the C library's
// locale of the environment (LC_ALL / LC_TIME / LANG).
#pragma once

#include "base/WinTypes.h"

typedef DWORD LCID;
typedef DWORD LCTYPE;

#ifndef LOCALE_USER_DEFAULT
#define LOCALE_USER_DEFAULT 0x0400
#endif
#ifndef LOCALE_SSHORTDATE
#define LOCALE_SSHORTDATE 0x001F
#endif
#ifndef LOCALE_IDATE
#define LOCALE_IDATE 0x0021
#endif

// An id of the user's time locale; it changes when the locale name does.
LCID GetUserDefaultLCID();

// LOCALE_SSHORTDATE: the short-date pattern in the shell's letters ("MM",
// "dd", "yyyy"), made from the locale's date format. LOCALE_IDATE: "0"
// month/day/year, "1" day/month/year, "2" year/month/day. Writes the text
// with its terminating zero and answers its length with the zero; 0 for an
// unknown type or a buffer too small. A buffer size of 0 asks for the size.
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR buffer, int bufferSize);
