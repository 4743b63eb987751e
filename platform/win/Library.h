// Libraries loaded by name at run time. The libraries the plug-in looks
// for on Windows ("MAPI32.DLL", ...) are built into the platform: each one
// registers its exports here under its Windows name, and LoadLibraryA
// answers them (names compare without regard to case, as Windows does).
// Tests can take a library away to see how its users cope.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/WinTypes.h"
#include "win/Handles.h"

typedef INT_PTR (*FARPROC)();

HMODULE LoadLibraryA(LPCSTR name);
// Null (with ERROR_PROC_NOT_FOUND) when the library has no such export.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#endif

namespace win {

typedef std::vector<std::pair<std::string, void*>> LibraryExports;

// Makes a built-in library loadable under the name with these exports.
void RegisterBuiltinLibrary(const std::string& name, LibraryExports exports);
// Takes the library away (present false) or gives it back; modules loaded
// before keep working. Answers whether such a library is registered.
bool SetBuiltinLibraryPresent(const std::string& name, bool present);

}  // namespace win
