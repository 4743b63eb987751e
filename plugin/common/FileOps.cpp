#include "FileOps.h"
#include "FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "DateTime.h"
#include "Filename.h"
#include "common/HostOwners.h"
#include "win/FsPath.h"
#include "win/Unicode.h"
#include "win/WinError.h"

namespace fs = std::filesystem;

namespace {

// The Linux path of a plug-in path, through its long-path form.
std::string Fs(const CStringW& path) {
  if (path.IsEmpty()) return std::string();
  CStringW longPath;
  ToLongPath(path, longPath);
  return FsPathFromWin(longPath);
}

bool Fail(DWORD& error, int err) {
  error = WinErrorFromErrno(err ? err : EIO);
  SetLastError(error);
  return false;
}

bool Succeed(DWORD& error) {
  error = ERROR_SUCCESS;
  return true;
}

bool IsRegularFile(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const std::string& p) {
  struct stat st {};
  return !p.empty() && ::lstat(p.c_str(), &st) == 0;
}

// The one look every file question of the plug-in takes: the item the path
// names, a symbolic link followed to what it points at (a dangling link is
// no item).
bool StatPath(const CStringW& path, struct stat& st) {
  std::string p = Fs(path);
  return !p.empty() && ::stat(p.c_str(), &st) == 0;
}

// The folder holding the path, trailing separators aside; empty for a
// bare name or the root.
std::string ParentFolder(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  if (p == "/" || slash == std::string::npos) return {};
  if (slash == 0) return "/";
  p.resize(slash);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// Creates the folder with every missing folder above it; true when a folder
// stands there afterwards. A folder that stands already costs one look:
// it is asked before each of thousands of saves into one folder.
bool MakeFolders(const std::string& p) {
  if (p.empty()) return false;
  struct stat st {};
  if (::stat(p.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::error_code ec;
  fs::create_directories(p, ec);
  return !ec && fs::is_directory(p, ec);
}

// Copies what is left to read of one descriptor into another.
bool CopyFdBytes(int in, int out) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAllToFd(out, buffer.data(), static_cast<size_t>(n))) return false;
  }
}

// Copies the bytes of a regular file, with its permissions; with
// writeThrough the target is synced before the call returns. The copy is
// written beside the target and renamed over it, so whatever stood under
// the target's name (an older copy, a symbolic link someone put in the
// output folder) is replaced, never written through.
int CopyContents(const std::string& from, const std::string& to, bool writeThrough) {
  if (!IsRegularFile(from)) return Exists(from) ? EISDIR : ENOENT;
  struct stat st {};
  // A device is never renamed over: a copy goes to files only.
  if (::lstat(to.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) return ENODEV;
  int in = OpenRegularFile(from, O_RDONLY);
  if (in < 0) return errno ? errno : EIO;
  unsigned mode = ::fstat(in, &st) == 0 ? (st.st_mode & 0777) : 0666;
  FileReplacement copy(to, mode);
  int err = copy.error();
  if (!err) {
    errno = 0;
    if (!CopyFdBytes(in, copy.fd())) err = errno ? errno : EIO;
  }
  ::close(in);
  return err ? err : copy.Commit(writeThrough);
}

// Moves a file or folder; a file also moves to another volume by copying.
int MovePath(const std::string& from, const std::string& to, bool replace) {
  if (from.empty() || to.empty()) return ENOENT;
  int err = RenameFileAt(AT_FDCWD, from, to, replace);
  if (err != EXDEV) return err;
  if (!replace && Exists(to)) return EEXIST;
  // Across volumes the bytes are copied under a hidden name beside the
  // target and renamed into place once whole and synced: a copy cut short
  // (a crash, a full disk) never stands under the target's name.
  std::string part = PartFilePath(to);
  if ((err = CopyContents(from, part, true)) != 0) {
    ::unlink(part.c_str());
    return err;
  }
  err = RenameFileAt(AT_FDCWD, part, to, replace);
  if (err) {
    ::unlink(part.c_str());
    return err;
  }
  return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

// A folder the recursive delete may take: it exists and is not the root.
bool DeletableTree(const std::string& p) {
  if (p.empty() || !Exists(p)) return false;
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(p, ec);
  if (ec) return false;
  return canonical != canonical.root_path();
}

// Windows wildcard match, without regard to letter case: '*' any run, '?'
// one character; "*.*" is everything.
bool WildcardMatch(std::u16string_view name, std::u16string_view pattern) {
  if (pattern == u"*.*") pattern = u"*";
  size_t n = 0, p = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++n, ++p;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

CStringW Lower(const CStringW& s) {
  CStringW l(s);
  l.MakeLower();
  return l;
}

struct Entry {
  CStringW name;
  bool folder;
  bool symlink;
  CStringW lower;  // the name in lower case, made once for sorting and matching
  // The name on disk is UTF-8. A name that is not has no path of ours that
  // reaches it: `name` holds U+FFFD for its bytes, `shown` the bytes \xNN.
  bool utf8;
  CStringW shown;
};

bool IsUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    win::unicode::Decoded d = win::unicode::DecodeUtf8(s, i);
    if (!d.valid) return false;
    i += d.units;
  }
  return true;
}

// The entries of a folder in the order the user sees them: by name,
// without regard to letter case. Hidden entries (a leading '.') are left
// out.
std::vector<Entry> Entries(const std::string& folder) {
  std::vector<Entry> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code e2;
    CStringW wide = WinPathFromFsW(name);
    CStringW lower = Lower(wide);
    const bool utf8 = IsUtf8(name);
    out.push_back({std::move(wide), it->is_directory(e2), it->is_symlink(e2), std::move(lower), utf8,
                   utf8 ? CStringW() : WinPathFromFsW(win::unicode::EscapeLineText(name))});
  }
  std::sort(out.begin(), out.end(),
            [](const Entry& a, const Entry& b) { return a.lower != b.lower ? a.lower < b.lower : a.name < b.name; });
  return out;
}

// Walked with a list of folders still to read, never by recursion: an
// archive or a share can hold folders nested as deep as path lengths allow.
// A folder's matches come before those of its subfolders, the subfolders in
// name order. Names are used whole: blanks at the end of a name are part of
// it ("X/  " is a folder below "X/", not "X/" again). Only a folder text
// that names no folder as given, as a user's typed text with stray blanks
// around it, is tried once more trimmed.
void Search(const CStringW& folder, const CStringW& pattern, CStringArrayW& files, std::set<CStringW>& seen,
            bool recurse, CStringArrayW* notUtf8) {
  CStringW start = folder;
  if (start.IsEmpty()) return;
  if (!IsFolder(start)) {
    start.Trim();
    if (start.IsEmpty() || !IsFolder(start)) return;
  }
  CStringW lowerPattern = Lower(pattern);
  std::vector<CStringW> pending{start};
  // Each folder is read once, whatever path reaches it (a bind mount can
  // put a folder inside itself; links are not followed at all).
  std::set<FileId> visited;
  // A path is listed once. Names within one folder differ, so only files
  // given by the caller, or a folder path read twice (a folder replaced
  // while it is walked), can bring one again: the paths are held in `seen`
  // only from then on (holding every path of a folder of thousands cost
  // more than reading it).
  bool dedupe = !seen.empty();
  std::set<CStringW> readFolders;
  while (!pending.empty()) {
    CStringW f = std::move(pending.back());
    pending.pop_back();
    if (f[f.GetLength() - 1] != u'\\' && f[f.GetLength() - 1] != u'/') f += kPathSeparator;
    std::string fsFolder = Fs(f);
    FileId id;
    if (!GetFileId(fsFolder, id) || !visited.insert(id).second) continue;
    if (!readFolders.insert(f).second && !dedupe) {
      dedupe = true;
      for (INT_PTR i = 0; i < files.GetSize(); ++i) seen.insert(files[i]);
    }
    std::vector<Entry> entries = Entries(fsFolder);
    for (const Entry& e : entries) {
      if (!WildcardMatch(e.lower.GetStdString(), lowerPattern.GetStdString())) continue;
      if (notUtf8 && !e.utf8) {
        if (!e.folder) notUtf8->Add(f + e.shown);
        continue;
      }
      CStringW full = f + e.name;
      if (!dedupe || seen.insert(full).second) files.Add(full);
    }
    if (!recurse) break;
    // Pushed last to first, so that the first subfolder is read next.
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
      // A link to a folder is not followed: it could lead back up the tree.
      if (e->folder && !e->symlink) pending.push_back(f + e->name);
    }
  }
}

void SearchW(const CStringW& folder, const CStringW& pattern, CStringArrayW& files, bool recurse,
             CStringArrayW* notUtf8 = nullptr) {
  std::set<CStringW> seen;
  for (int i = 0; i < files.GetSize(); ++i) seen.insert(files[i]);
  Search(folder, pattern, files, seen, recurse, notUtf8);
}

CStringW ExtensionPattern(const CStringW& extension) { return CStringW(u"*.") + extension; }

}  // namespace

// ---------------------------------------------------------------- tests

bool FileExists(const CStringW& path) {
  struct stat st {};
  return StatPath(path, st);
}

namespace {

// A folder is read for the paths in it only from this many of them, and
// only while it holds at most kListPerPath entries per path (plus
// kListSlack): reading a large folder for a few names costs more than
// looking at each.
constexpr size_t kListFrom = 64;
constexpr size_t kListPerPath = 4;
constexpr size_t kListSlack = 1024;

// The names of the regular files in the folder; false when it cannot be
// read or holds more than `most` entries.
bool RegularFilesIn(const std::string& folder, size_t most, std::unordered_set<std::string>& names) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  size_t seen = 0;
  bool whole = true;
  while (const dirent* entry = ::readdir(dir)) {
    if (++seen > most) {
      whole = false;
      break;
    }
    if (entry->d_type == DT_REG) names.emplace(entry->d_name);
  }
  ::closedir(dir);
  return whole;
}

}  // namespace

std::vector<bool> FilesExist(const CStringArrayW& paths) {
  const size_t count = static_cast<size_t>(paths.GetSize());
  std::vector<bool> exists(count, false);
  std::vector<std::string> fsPaths(count);
  struct stat st {};
  // The paths of each folder; a path that names no file in a folder is
  // looked at now.
  std::unordered_map<std::string, std::vector<size_t>> byFolder;
  for (size_t i = 0; i < count; ++i) {
    const std::string& path = fsPaths[i] = Fs(paths[static_cast<INT_PTR>(i)]);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size())
      exists[i] = !path.empty() && ::stat(path.c_str(), &st) == 0;
    else byFolder[path.substr(0, slash == 0 ? 1 : slash)].push_back(i);
  }
  for (const auto& [folder, members] : byFolder) {
    std::unordered_set<std::string> regular;
    const bool listed =
        members.size() >= kListFrom && RegularFilesIn(folder, members.size() * kListPerPath + kListSlack, regular);
    for (size_t i : members) {
      const std::string& path = fsPaths[i];
      exists[i] = (listed && regular.count(path.substr(path.rfind('/') + 1)) > 0) || ::stat(path.c_str(), &st) == 0;
    }
  }
  return exists;
}

namespace {

// A host path of the "Cstring" type (narrow text in the ANSI code page).
ASPathName NarrowHostPath(ASFileSys fileSys, const char* path) {
  ASPathName hostPath = nullptr;
  DURING
    hostPath = ASFileSysCreatePathName(fileSys, ASAtomFromString("Cstring"), path, nullptr);
    HANDLER
    hostPath = nullptr;
  END_HANDLER
  return hostPath;
}

bool ItemProps(const HostPath& hostPath, ASFileSysItemProps props) {
  if (!hostPath) return false;
  ASInt32 err = -1;
  DURING
    err = ASFileSysGetItemProps(hostPath.fileSys(), hostPath.get(), props);
    HANDLER
    err = ERRORCODE;
  END_HANDLER
  return err == 0;
}

}  // namespace

bool GetHostItemProps(const CStringW& path, ASFileSysItemProps props) {
  if (path.IsEmpty() || !props) return false;
  props->size = sizeof(ASFileSysItemPropsRec);
  ASFileSys fileSys = ASGetDefaultFileSys();
  return ItemProps(HostPath(fileSys, ToHostPath(path)), props);
}

// Asked of the platform as FileExists is, not of the host's item
// properties: the host's look follows links too, and one look for both
// questions cannot answer them differently for one path.
bool IsFolder(const CStringW& path) {
  struct stat st {};
  return StatPath(path, st) && S_ISDIR(st.st_mode);
}

// ---------------------------------------------------------------- copy, move, delete

bool CopyFileLongPath(const CStringW& source, const CStringW& target, DWORD& error) {
  std::string from = Fs(source), to = Fs(target);
  if (from.empty() || to.empty()) return Fail(error, ENOENT);
  int err = CopyContents(from, to, false);
  return err ? Fail(error, err) : Succeed(error);
}

bool ReplaceFileByCopy(const CStringW& source, const CStringW& target, DWORD& error) {
  std::string from = Fs(source), to = Fs(target);
  if (from.empty() || to.empty()) return Fail(error, ENOENT);
  int in = OpenRegularFile(from, O_RDONLY);
  if (in < 0) return Fail(error, errno);
  int err = ReplaceFileContents(to, [in](int out) { return CopyFdBytes(in, out); });
  ::close(in);
  return err ? Fail(error, err) : Succeed(error);
}

bool MoveFileLongPath(const CStringW& source, const CStringW& target, DWORD& error) {
  int err = MovePath(Fs(source), Fs(target), false);
  return err ? Fail(error, err) : Succeed(error);
}

bool MoveFileOverwriteLongPath(const CStringW& source, const CStringW& target, DWORD& error) {
  int err = MovePath(Fs(source), Fs(target), true);
  return err ? Fail(error, err) : Succeed(error);
}

bool DeleteFileLongPath(const CStringW& path) {
  std::string p = Fs(path);
  struct stat st {};
  if (p.empty() || ::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(p.c_str()) == 0;
}

bool DeleteFolderTree(const CStringW& folder) {
  return ShellFileOperation(folder, nullptr, FO_DELETE, FOLINAR_SHELL_FLAGS_DELETE);
}

bool RenameFolder(const CStringW& oldFolder, const CStringW& newFolder) {
  return ShellFileOperation(oldFolder, newFolder, FO_RENAME, FOLINAR_SHELL_FLAGS_DELETE);
}

bool ShellCopyFile(const char16_t* source, const char16_t* target) {
  if (!source || !target || !*source || !*target) return false;
  return ShellFileOperation(source, target, FO_COPY, FOLINAR_SHELL_FLAGS_COPY);
}

// The shell's operations, silent and without confirmation: nothing goes to
// a recycle bin, an existing target of a copy or move is replaced, a copy
// or move into an existing folder keeps the source's name.
bool ShellFileOperation(const char16_t* source, const char16_t* target, UINT function, WORD) {
  if (!source || !*source) return false;
  std::string from = Fs(CStringW(source));
  switch (function) {
    case FO_DELETE: {
      if (!DeletableTree(from)) return false;
      std::error_code ec;
      fs::remove_all(from, ec);
      return !ec && !Exists(from);
    }
    case FO_RENAME: {
      if (!target || !*target) return false;
      return RenameFileAt(AT_FDCWD, from, Fs(CStringW(target)), false) == 0;
    }
    case FO_COPY:
    case FO_MOVE: {
      if (!target || !*target) return false;
      std::string to = Fs(CStringW(target));
      struct stat st {};
      if (::stat(to.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) to += "/" + fs::path(from).filename().string();
      if (function == FO_MOVE) return MovePath(from, to, true) == 0;
      return CopyContents(from, to, false) == 0;
    }
    default: return false;
  }
}

// ---------------------------------------------------------------- creating

bool IsSameFile(const CStringW& a, const CStringW& b) {
  if (a.IsEmpty() || b.IsEmpty()) return false;
  fs::path pa(FsPathFromWin(a)), pb(FsPathFromWin(b));
  // A path not (yet) on disk is one file with its own spellings only.
  if (pa.lexically_normal() == pb.lexically_normal()) return true;
  return SameFile(pa.string(), pb.string());
}

bool WriteAllToFd(int fd, const std::string& bytes) { return WriteAllToFd(fd, bytes.data(), bytes.size()); }

bool CreateEmptyFile(const CStringW& path) {
  std::string p = Fs(path);
  if (p.empty()) return false;
  // An empty file is put in place of whatever stands there; a symbolic
  // link is replaced, its target not emptied.
  FileReplacement empty(p);
  return empty.error() == 0 && empty.Commit(false) == 0;
}

// A folder that cannot be made is not this call's failure: the save that
// follows names it, with the reason the file system gives.
bool CreateParentFolder(const CStringW& path) {
  std::string p = Fs(path);
  if (p.empty()) return false;
  std::string parent = ParentFolder(p);
  if (!parent.empty()) MakeFolders(parent);
  return true;
}

bool CreateFolderPath(const CStringW& folder) { return MakeFolders(Fs(folder)); }

bool GetHostTempFilePath(CStringW& path) {
  path.Empty();
  ASFileSys fileSys = ASGetDefaultFileSys();
  DURING
    HostPath temp(fileSys, ASFileSysGetTempPathName(fileSys, nullptr));
    if (temp) {
      char* display = ASFileSysDisplayStringFromPath(fileSys, temp.get());
      if (display) {
        // The host shows its paths in its own narrow text.
        path = ToWide(CStringA(display));
        ASfree(display);
      }
    }
    HANDLER
    // No temporary name: the path stays empty, which the callers test.
  END_HANDLER
  return true;
}

// ---------------------------------------------------------------- host paths

namespace {

ASUns16 HostMajorVersion() {
  ASUns16 major = 0, minor = 0;
  AVAppGetVersion(&major, &minor);
  return major;
}

}  // namespace

// A long path needs no short form here: the host's file system takes paths
// of any length (and a short form of a path is the path itself), so a path
// of 260 characters and more that does not exist yet still gets a host path.
ASPathName ToHostPath(const char16_t* path, ASFileSys* fileSys) {
  ASFileSys found = nullptr;
  ASPathName result = nullptr;
  if (path && HostMajorVersion() >= 8) {
    HostTextOwner text(ASTextFromUnicode(path, kUTF16HostEndian));
    DURING
      ASAtom type = ASAtomFromString("ASTextPath");
      found = ASFileSysGetFileSysByPathName(type, text.get());
      if (found) result = ASFileSysCreatePathName(found, type, text.get(), nullptr);
      HANDLER
      result = nullptr;
    END_HANDLER
  } else if (path) {
    // An older host knows only its narrow paths.
    found = ASGetDefaultFileSys();
    result = NarrowHostPath(found, ToNarrow(CStringW(path)).GetString());
  }
  if (fileSys) *fileSys = result ? found : nullptr;
  return result;
}

ASFileSys GetHostFileSys() {
  if (HostMajorVersion() < 8) return ASGetDefaultFileSys();
  HostTextOwner probe(ASTextFromUnicode(u"", kUTF16HostEndian));
  ASFileSys fileSys = nullptr;
  DURING
    fileSys = ASFileSysGetFileSysByPathName(ASAtomFromString("ASTextPath"), probe.get());
    HANDLER
    fileSys = nullptr;
  END_HANDLER
  return fileSys ? fileSys : ASGetDefaultFileSys();
}

bool HostPathToString(ASPathName path, CStringW& text) {
  text.Empty();
  if (!path) return false;
  HostTextOwner display(ASTextNew());
  bool ok = false;
  DURING
    ok = ASFileSysDisplayASTextFromPath(ASGetDefaultFileSys(), path, display.get()) == 0;
    if (ok) text = CStringW(ASTextGetUnicode(display.get()));
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

bool ReadHostFile(const HostPath& path, const std::function<bool(ASStm)>& read) {
  if (!path) return false;
  bool ok = false;
  DURING
    ASFile opened = 0;
    if (ASFileSysOpenFile(path.fileSys(), path.get(), ASFILE_READ, &opened) == 0) {
      HostFile file(opened);
      HostStm stm(ASFileStmRdOpen(file.get(), 0));
      ok = stm && read(stm.get());
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

// ---------------------------------------------------------------- searching

void FindFilesRecursive(const CStringW& folder, const CStringW& extension, CStringArrayW& files, bool recurse) {
  SearchW(folder, ExtensionPattern(extension), files, recurse);
}

void FindFilesNamingNonUtf8(const CStringW& folder, const CStringW& extension, CStringArrayW& files, bool recurse,
                            CStringArrayW& notUtf8) {
  SearchW(folder, ExtensionPattern(extension), files, recurse, &notUtf8);
}

void FindFilesByPattern(const CStringW& folder, const CStringW& pattern, CStringArrayW& files, bool recurse) {
  SearchW(folder, pattern, files, recurse);
}

void ListSubfolders(const CStringW& folder, CStringArrayW& folders) {
  if (folder.IsEmpty() || !IsFolder(folder)) return;
  CStringW f = folder;
  AddTrailingSlash(f);
  for (const Entry& e : Entries(Fs(f)))
    if (e.folder) folders.Add(f + e.name);
}

// ---------------------------------------------------------------- embedded files

namespace {

void PutDate(CosDoc doc, CosObj dict, const char* key, ASBool known, const ASTimeRec& t) {
  if (!known) return;
  CStringA date;
  if (!FormatPDFDate(t.year, t.month, t.date, t.hour, t.minute, t.second, date)) return;
  CosDictPutKeyString(dict, key, CosNewString(doc, false, date.GetString(), date.GetLength()));
}

}  // namespace

CosObj CreateEmbeddedFileStream(CosDoc doc, const CStringW& path) {
  ASFileSys fileSys = ASGetDefaultFileSys();
  HostPath hostPath(fileSys, ToHostPath(path));
  if (!hostPath || !doc) return CosNewNull();
  ASFileSysItemPropsRec props{};
  props.size = sizeof props;
  CosObj stream = CosNewNull();
  bool ok = ReadHostFile(hostPath, [&](ASStm stm) {
    if (ASFileSysGetItemProps(fileSys, hostPath.get(), &props) != 0) return false;
    stream = CosNewStream(doc, true, stm, 0, cosStreamDataEncoded, CosNewNull(), CosNewNull(), -1);
    return true;
  });
  if (!ok) return CosNewNull();

  DURING
    CosObj params = CosNewDict(doc, true, 5);
    CosDictPutKeyString(params, "Size", CosNewInteger(doc, false, CosStreamLength(stream)));
    PutDate(doc, params, "CreationDate", props.creationDateKnown, props.creationDate);
    PutDate(doc, params, "ModDate", props.modDateKnown, props.modDate);
    CosDictPutKeyString(CosStreamDict(stream), "Params", params);
    HANDLER
    ok = false;
  END_HANDLER
  return ok ? stream : CosNewNull();
}
