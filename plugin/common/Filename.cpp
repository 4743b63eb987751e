/*
 * Takes path text apart and builds it up again: extension, name, folder, drive, trailing
 * separators and the "\\?\" long form. The work sits in templates over the code unit, and most
 * wide and ...A functions are single calls into them. Both '\' and '/' count as separators; the
 * name, folder and extension functions rest on the searches LastSep and ExtDot. Only GetShortPath
 * asks the disk; the rest judge the text alone. CFilename stores no parts and splits m_path again
 * for each getter.
 */
#include "Filename.h"

#include <sys/stat.h>
#include <stdexcept>
#include <string>

#include "win/FsPath.h"

namespace {

// One implementation for the wide and narrow forms; T is the code unit.
template <class T>
using Str = std::basic_string<T>;

template <class T>
bool IsSep(T c) {
  return c == T('\\') || c == T('/');
}

template <class T>
size_t LastSep(const Str<T>& s) {
  // The counter is tested before it is lowered, so index 0 is still examined and an empty string
  // ends at once without wrapping.
  for (size_t i = s.size(); i-- > 0;)
    if (IsSep(s[i])) return i;
  return Str<T>::npos;
}

// Position of the extension's '.', or npos when the last '.' is not after
// the last separator.
template <class T>
size_t ExtDot(const Str<T>& s) {
  size_t dot = s.rfind(T('.'));
  if (dot == Str<T>::npos) return dot;
  size_t sep = LastSep(s);
  // In "C:\a.b\file" the last dot is at 4 and the last separator at 6: the dot belongs to the
  // folder, so the file has no extension.
  if (sep != Str<T>::npos && dot < sep) return Str<T>::npos;
  return dot;
}

// The result has no dot. It is empty both for a path without an extension and for one ending in a
// dot.
template <class T>
CStringT<T> Extension(const CStringT<T>& path) {
  const Str<T>& s = path.GetStdString();
  size_t dot = ExtDot(s);
  return dot == Str<T>::npos ? CStringT<T>() : CStringT<T>(s.substr(dot + 1));
}

template <class T>
CStringT<T> Name(const CStringT<T>& path) {
  const Str<T>& s = path.GetStdString();
  size_t sep = LastSep(s);
  return sep == Str<T>::npos ? path : CStringT<T>(s.substr(sep + 1));
}

// Only the last dot of the name cuts: "a.tar.gz" gives "a.tar" and ".profile" gives an empty name.
// The folder is already gone, so a plain rfind is enough here.
template <class T>
CStringT<T> NameWithoutExt(const CStringT<T>& path) {
  Str<T> name = Name(path).GetStdString();
  size_t dot = name.rfind(T('.'));
  if (dot != Str<T>::npos) name.resize(dot);
  return CStringT<T>(std::move(name));
}

template <class T>
CStringT<T> WithoutExt(const CStringT<T>& path) {
  const Str<T>& s = path.GetStdString();
  size_t dot = ExtDot(s);
  return dot == Str<T>::npos ? path : CStringT<T>(s.substr(0, dot));
}

template <class T>
CStringT<T> Folder(const CStringT<T>& path, bool withSlash) {
  const Str<T>& s = path.GetStdString();
  if (s.empty()) return CStringT<T>();
  size_t sep = LastSep(s);
  // Text without a separator is taken as the folder itself, not as a file in an unnamed folder.
  if (sep == Str<T>::npos) return withSlash ? CStringT<T>(s + T(kPathSeparatorA)) : path;
  return CStringT<T>(s.substr(0, withSlash ? sep + 1 : sep));
}

template <class T>
bool AddSlash(CStringT<T>& path) {
  const Str<T>& s = path.GetStdString();
  // Fewer than two characters are refused and left unchanged. True means the path now ends in a
  // separator, not that one was added.
  if (s.size() < 2) return false;
  if (!IsSep(s.back())) path += T(kPathSeparatorA);
  return true;
}

template <class T>
bool Unc(const Str<T>& s) {
  return s.size() >= 2 && ((s[0] == T('\\') && s[1] == T('\\')) || (s[0] == T('/') && s[1] == T('/')));
}

// Each pair is replaced in one left-to-right pass, so "\\\" becomes "\\".
template <class T>
void ReplacePairs(Str<T>& s, T c) {
  Str<T> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    // The second of a pair is skipped and the next character starts afresh, so four in a row
    // become two, not one.
    if (s[i] == c && i + 1 < s.size() && s[i + 1] == c) ++i;
  }
  s = std::move(out);
}

template <class T>
void Collapse(CStringT<T>& path) {
  // The leading pair is what marks a UNC path, so such a path is left whole, including any doubled
  // separators further in.
  if (Unc(path.GetStdString())) return;
  Str<T> s = path.GetStdString();
  ReplacePairs(s, T('\\'));
  ReplacePairs(s, T('/'));
  path = CStringT<T>(std::move(s));
}

template <class T>
bool IsSpace(T c) {
  return c == T(' ') || c == T('\t') || c == T('\r') || c == T('\n') || c == T('\v') || c == T('\f');
}

template <class T>
Str<T> Trimmed(const Str<T>& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A literal has one fixed character type, so the template widens it unit by unit. Plain ASCII
// only.
template <class T>
Str<T> Lit(const char* ascii) {
  Str<T> out;
  for (const char* p = ascii; *p; ++p) out += static_cast<T>(*p);
  return out;
}

// The long-path form of a folder: trimmed, trailing '\', prefixed.
template <class T>
CStringT<T> LongFolder(const CStringT<T>& folder) {
  Str<T> s = Trimmed(folder.GetStdString());
  // Text of blanks alone is empty after the trim and throws too, so callers of the folder forms
  // must expect the exception.
  if (s.empty()) throw std::invalid_argument("empty folder");
  if (!IsSep(s.back())) s += T('\\');
  // One of the two leading backslashes is dropped because the other follows "UNC": "\\srv\x\"
  // becomes "\\?\UNC\srv\x\".
  if (s.size() >= 2 && s[0] == T('\\') && s[1] == T('\\')) return CStringT<T>(Lit<T>("\\\\?\\UNC") + s.substr(1));
  return CStringT<T>(Lit<T>("\\\\?\\") + s);
}

// The parts of the platform's splitter, without its length limits.
void Split(const std::string& s, std::string& drive, std::string& dir, std::string& name, std::string& ext) {
  // "C:\a\b.pdf" splits into "C:", "\a\", "b" and ".pdf". The dir keeps its separators and the ext
  // its dot, so the four parts joined give the input back.
  size_t start = 0;
  drive.clear();
  if (s.size() >= 2 && s[1] == ':') {
    drive = s.substr(0, 2);
    start = 2;
  }
  size_t sep = LastSep(s);
  // A separator before start was already taken as part of the drive, as in "/:x", and must not be
  // cut again.
  if (sep != std::string::npos && sep >= start) {
    dir = s.substr(start, sep + 1 - start);
    start = sep + 1;
  } else {
    dir.clear();
  }
  std::string file = s.substr(start);
  size_t dot = file.rfind('.');
  if (dot == std::string::npos) {
    name = file;
    ext.clear();
  } else {
    name = file.substr(0, dot);
    ext = file.substr(dot);
  }
}

}  // namespace

CStringW GetFileExtension(const CStringW& path) { return Extension(path); }
CStringA GetFileExtensionA(const CStringA& path) { return Extension(path); }
CStringW GetFileName(const CStringW& path) { return Name(path); }
CStringA GetFileNameA(const CStringA& path) { return Name(path); }
CStringW GetFileNameWithoutExt(const CStringW& path) { return NameWithoutExt(path); }
CStringA GetFileNameWithoutExtA(const CStringA& path) { return NameWithoutExt(path); }
CStringW RemoveFileExtension(const CStringW& path) { return WithoutExt(path); }
CStringA RemoveFileExtensionA(const CStringA& path) { return WithoutExt(path); }

// True only when an extension was replaced. Without one, "a" and "pdf" still give "a.pdf", but the
// answer is false; only an empty extension leaves the path unchanged.
bool ReplaceFileExtension(CStringW& path, const CStringW& extension) {
  if (extension.IsEmpty()) return false;
  std::u16string s = path.GetStdString();
  size_t dot = ExtDot(s);
  if (dot != std::u16string::npos) {
    path = CStringW(s.substr(0, dot + 1) + extension.GetStdString());
    return true;
  }
  path += u'.';
  path += extension;
  return false;
}

// "C:\a.pdf" with "_1" gives "C:\a_1.pdf"; without an extension the text goes at the end.
bool InsertBeforeExtension(CStringW& path, const CStringW& text) {
  if (text.IsEmpty()) return true;
  std::u16string s = path.GetStdString();
  size_t dot = ExtDot(s);
  if (dot == std::u16string::npos) s += text.GetStdString();
  else s.insert(dot, text.GetStdString());
  path = CStringW(std::move(s));
  return true;
}

CStringW GetFolderPath(const CStringW& path) { return Folder(path, true); }
CStringA GetFolderPathA(const CStringA& path) { return Folder(path, true); }
CStringW GetFolderPathNoSlash(const CStringW& path) { return Folder(path, false); }
CStringA GetFolderPathNoSlashA(const CStringA& path) { return Folder(path, false); }
bool AddTrailingSlash(CStringW& path) { return AddSlash(path); }
bool AddTrailingSlashA(CStringA& path) { return AddSlash(path); }

// A run of separators at the folder's end shrinks to one, so "C:\a\\" and "b" give "C:\a\b". An
// empty folder gives the name alone, with no separator that would turn it into a root path.
CStringW PathInFolder(const CStringW& folder, const CStringW& name) {
  std::u16string s = folder.GetStdString();
  if (s.empty()) return name;
  while (s.size() > 1 && IsSep(s.back()) && IsSep(s[s.size() - 2])) s.pop_back();
  if (!IsSep(s.back())) s += kPathSeparator;
  return CStringW(std::move(s)) + name;
}

bool RemoveTrailingSlash(CStringW& path) {
  int n = path.GetLength();
  // Keeps a lone "/" from becoming empty. At most one separator is removed.
  if (n < 2) return false;
  if (IsSep(path[n - 1])) path.Truncate(n - 1);
  return true;
}

void CollapseDoubleSlashes(CStringW& path) { Collapse(path); }
void CollapseDoubleSlashesA(CStringA& path) { Collapse(path); }
bool IsUncPath(const CStringW& path) { return Unc(path.GetStdString()); }
bool IsUncPathA(const CStringA& path) { return Unc(path.GetStdString()); }

bool IsAbsolutePath(const CStringW& path) {
  std::u16string s = Trimmed(path.GetStdString());
  if (Unc(s)) return true;
  // A bare "C:\" has three characters and does not count; "C:\a" does.
  if (s.size() > 3 && s[1] == u':') return true;
  // On Linux an absolute path starts at the root; "/" alone is like a bare
  // drive.
  return s.size() > 1 && s[0] == u'/';
}

// Counts '/' as well, so "a\b/c" gives 2.
int CountBackslashes(const CStringW& path) {
  int n = 0;
  for (char16_t c : path.GetStdString())
    if (IsSep(c)) ++n;
  return n;
}

bool ExtractFileNameA(const CStringA& path, CStringA& name, bool withExtension) {
  std::string drive, dir, base, ext;
  Split(path.GetStdString(), drive, dir, base, ext);
  name = CStringA(withExtension ? base + ext : base);
  return true;
}

// Splits into locals before assigning, so an output may be the same object as the path.
bool SplitPathA(const CStringA& path, CStringA& drive, CStringA& dir, CStringA& name, CStringA& ext) {
  std::string d, f, n, e;
  Split(path.GetStdString(), d, f, n, e);
  drive = CStringA(d);
  dir = CStringA(f);
  name = CStringA(n);
  ext = CStringA(e);
  return true;
}

bool GetFolderPartA(const CStringA& path, CStringA& folder) {
  folder.Empty();
  const std::string& s = path.GetStdString();
  // ':' ends the folder part too, so "C:a.pdf" gives "C:". The folder was emptied before this
  // search and must not be the same object as the path.
  size_t pos = s.find_last_of("\\/:?*\"<>|");
  if (pos == std::string::npos || pos == 0) return false;
  folder = CStringA(s.substr(0, pos + 1));
  return true;
}

bool IsValidPdfFilePath(const CStringW& path) {
  const std::u16string& s = path.GetStdString();
  size_t rest;
  bool drive = s.size() >= 3 && ((s[0] >= u'A' && s[0] <= u'Z') || (s[0] >= u'a' && s[0] <= u'z')) && s[1] == u':' &&
               IsSep(s[2]);
  if (drive) rest = 3;
  else if (s.size() >= 2 && s[0] == u'/' && !IsSep(s[1])) rest = 1;
  else return false;
  // At least one character of a name before ".pdf".
  if (s.size() < rest + 5) return false;
  // Starts after the root, since the drive's own colon would fail the test.
  for (size_t i = rest; i < s.size(); ++i)
    if (std::u16string_view(u":*?<>|\"").find(s[i]) != std::u16string_view::npos) return false;
  std::u16string tail = s.substr(s.size() - 4);
  for (char16_t& c : tail)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return tail == u".pdf";
}

bool ToLongPath(const CStringW& path, CStringW& longPath) {
  const std::u16string& s = path.GetStdString();
  // Tested first because this prefix also begins with two backslashes. A path already in long form
  // passes unchanged, so converting twice does no harm.
  if (s.rfind(u"\\\\?\\", 0) == 0) longPath = path;
  else if (s.rfind(u"\\\\", 0) == 0) longPath = CStringW(u"\\\\?\\UNC" + s.substr(1));
  else longPath = CStringW(u"\\\\?\\" + s);
  return true;
}

void ToLongFolderPath(const CStringW& folder, CStringW& longFolder) { longFolder = LongFolder(folder); }
void ToLongFolderPathA(const CStringA& folder, CStringA& longFolder) { longFolder = LongFolder(folder); }

bool GetShortPath(const CStringW& path, CStringW& shortPath) {
  shortPath.Empty();
  if (path.IsEmpty()) return false;
  CStringW longPath;
  ToLongPath(path, longPath);
  struct stat st {};
  if (::stat(FsPathFromWin(longPath).c_str(), &st) != 0) return false;
  // The long form minus its prefix: the path as given.
  const std::u16string& l = longPath.GetStdString();
  // Undoes ToLongPath: eight characters are "\\?\UNC\", replaced by "\\", and four are "\\?\". A
  // path given with the prefix comes back without it.
  if (l.rfind(u"\\\\?\\UNC\\", 0) == 0) shortPath = CStringW(u"\\\\" + l.substr(8));
  else shortPath = CStringW(l.substr(4));
  return !shortPath.IsEmpty();
}

CStringA CFilename::GetDrive() const {
  CStringA d, f, n, e;
  SplitPath(d, f, n, e);
  return d;
}

CStringA CFilename::GetDir() const {
  CStringA d, f, n, e;
  SplitPath(d, f, n, e);
  return f;
}

CStringA CFilename::GetNameWithoutExt() const {
  CStringA d, f, n, e;
  SplitPath(d, f, n, e);
  return n;
}

void CFilename::SplitPath(CStringA& drive, CStringA& dir, CStringA& name, CStringA& ext) const {
  SplitPathA(m_path, drive, dir, name, ext);
}
