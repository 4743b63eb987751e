// Taking paths apart and putting them together. These operations only look
// at text; none of them touches the disk (FileOps.h does).
//
// Parsing accepts "\" and "/" as separators, so paths typed in either form
// work; every path the plug-in builds is joined with kPathSeparator, the
// platform's own ("/" on Linux), so that what it writes for a person or a
// program (reports, logs, listings) is a path of this system. Narrow texts are UTF-8
// (the "ANSI" code page here), whose '\', '/' and '.' bytes never occur
// inside a multi-byte character, so a byte search is multi-byte safe.
// Most operations come as a wide form and a narrow twin ending in A.
#pragma once

#include "base/CString.h"

// The separator every path the plug-in builds is joined with.
inline constexpr char kPathSeparatorA = '/';
inline constexpr char16_t kPathSeparator = u'/';
inline constexpr char kPathSeparatorTextA[] = "/";
inline constexpr char16_t kPathSeparatorText[] = u"/";

// The text after the last '.' that stands after the last separator; empty
// otherwise.
CStringW GetFileExtension(const CStringW& path);
CStringA GetFileExtensionA(const CStringA& path);
// The text after the last separator; the whole path when there is none.
CStringW GetFileName(const CStringW& path);
CStringA GetFileNameA(const CStringA& path);
CStringW GetFileNameWithoutExt(const CStringW& path);
CStringA GetFileNameWithoutExtA(const CStringA& path);
// The path up to its extension's '.'; the whole path when it has none.
CStringW RemoveFileExtension(const CStringW& path);
CStringA RemoveFileExtensionA(const CStringA& path);
// Replaces the extension (true), or appends "." and it (false); an empty
// extension changes nothing (false).
bool ReplaceFileExtension(CStringW& path, const CStringW& extension);
// Inserts the text before the extension's '.', or appends it; true.
bool InsertBeforeExtension(CStringW& path, const CStringW& text);
// The folder with its trailing separator ("name" gives "name/").
CStringW GetFolderPath(const CStringW& path);
CStringA GetFolderPathA(const CStringA& path);
// The folder without its trailing separator ("name" gives "name").
CStringW GetFolderPathNoSlash(const CStringW& path);
CStringA GetFolderPathNoSlashA(const CStringA& path);
// Paths shorter than 2 characters are left alone (false).
bool AddTrailingSlash(CStringW& path);
bool AddTrailingSlashA(CStringA& path);
bool RemoveTrailingSlash(CStringW& path);
// A name inside a folder: one separator between them, whatever the folder
// ends in ("out", "out/" and "out//" with "a.pdf" give "out/a.pdf"; "/"
// gives "/a.pdf"); an empty folder gives the name alone.
CStringW PathInFolder(const CStringW& folder, const CStringW& name);
// Unless the path is a network path: "\\" becomes "\", then "//" becomes "/".
void CollapseDoubleSlashes(CStringW& path);
void CollapseDoubleSlashesA(CStringA& path);
bool IsUncPath(const CStringW& path);
bool IsUncPathA(const CStringA& path);
// A network path, "X:" with more after it, or (on Linux) a path from the
// root "/" with more after it.
bool IsAbsolutePath(const CStringW& path);
// Number of separators ('\' and '/').
int CountBackslashes(const CStringW& path);
// The name part, with its extension when withExtension is set; true.
bool ExtractFileNameA(const CStringA& path, CStringA& name, bool withExtension);
// Drive ("C:"), folder (with leading and trailing separators), name and
// extension (with its dot). No part has a length limit.
bool SplitPathA(const CStringA& path, CStringA& drive, CStringA& dir, CStringA& name, CStringA& ext);
// The path up to and including the last separator, ':' or character not
// allowed in names, when that stands at position 1 or later.
bool GetFolderPartA(const CStringA& path, CStringA& folder);
// "X:\...\name.pdf" without the characters : * ? < > | " after the drive;
// on Linux also "/.../name.pdf". Letter case does not count.
bool IsValidPdfFilePath(const CStringW& path);

// The long-path form for file calls ("\\?\C:\x", "\\?\UNC\srv\share\x").
// The file-system boundary takes it back off, so Linux paths of any length
// work through it.
bool ToLongPath(const CStringW& path, CStringW& longPath);
// The trimmed folder with a trailing '\' in its long-path form. An empty
// folder throws std::invalid_argument.
void ToLongFolderPath(const CStringW& folder, CStringW& longFolder);
void ToLongFolderPathA(const CStringA& folder, CStringA& longFolder);
// The short (8.3) form: on Linux a path's short form is the path itself,
// given for a path that exists; empty and false for one that does not.
bool GetShortPath(const CStringW& path, CStringW& shortPath);

// A narrow path held as text, with its parts.
class CFilename {
 public:
  CFilename() = default;
  explicit CFilename(const CStringA& path) : m_path(path) {}
  virtual ~CFilename() = default;

  void SetPath(const CStringA& path) { m_path = path; }
  const CStringA& GetPath() const { return m_path; }

  CStringA GetDrive() const;
  CStringA GetDir() const;
  CStringA GetNameWithoutExt() const;
  void SplitPath(CStringA& drive, CStringA& dir, CStringA& name, CStringA& ext) const;

 private:
  CStringA m_path;
};
