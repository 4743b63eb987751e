// The one place where a path text of the plug-in (a Windows path, kept with
// its own joins and string rules everywhere else) becomes a Linux file-system
// path.
#pragma once

#include <string>

#include "mfc/CString.h"

// Maps a Windows path text (UTF-8) to a Linux path:
// - "\" becomes "/";
// - the long-path prefixes go: "\\?\C:\x" is "C:\x", "\\?\UNC\server\share"
//   is "\\server\share";
// - a drive letter stands for the root, since on Linux an absolute path
//   starts with "/": "C:\x" is "/x", "C:" and "C:\" are "/"; a drive-relative
//   "C:x" is the relative "x";
// - repeated separators collapse to one, except that a leading "\\" (a UNC
//   path) stays "//".
// A short (8.3) name is simply the name it is. "." and ".." parts and a
// trailing separator are kept.
std::string FsPathFromWin(const char* utf8);
std::string FsPathFromWin(const std::string& utf8);
std::string FsPathFromWin(const CStringA& path);
std::string FsPathFromWin(const CStringW& path);

// A file-system path as a path text for the plug-in. "/" stays as it is: the
// plug-in's path parsing accepts both separators.
CStringA WinPathFromFs(const std::string& path);
