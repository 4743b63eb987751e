// The host's default file system: POSIX files under Linux paths.
//
// Path names. ASFileSysCreatePathName understands these path specs:
//   "Cstring"          const char*, a UTF-8 path in the plug-in's Windows form
//   "ASTextPath"       ASText, a path in the plug-in's Windows form
//   "DIPath"           const char*, a device-independent path
//   "DIPathWithASText" ASText, a device-independent path
// and answers NULL for any other (the platform specs have no meaning here).
// A device-independent path on Linux is the path itself with "/"
// separators; one that does not start with "/" is relative to the folder
// of the path it is read against.
//
// Errors. Opening, item properties and folder and file operations answer 0
// or an error code and never raise for an ordinary failure; reading,
// writing and seeking an open file raise (fileErrRead, fileErrWrite,
// fileErrIO), a handle that is not open raises genErrBadParm.
//
// Dates in item properties are local time; gmtOffset is the local offset
// from UTC in minutes.
#include "FileSys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <random>

#include "ASTextImpl.h"
#include "HostCore.h"
#include "win/FsPath.h"

struct _t_ASFileSysRec {
  const char* name;
};

namespace fs = std::filesystem;

namespace {

_t_ASFileSysRec gDefaultFileSys{"POSIX"};

struct OpenFile {
  int fd;
  std::string path;
};

std::mutex gFilesLock;
std::map<ASFile, OpenFile> gFiles;
ASFile gNextFile = 1;

int FdOrRaise(ASFile f) {
  int fd = host::FileDescriptor(f);
  if (fd < 0) host::Raise(genErrBadParm);
  return fd;
}

bool IsAtom(ASAtom atom, const char* name) { return atom == hostimpl::ASAtomFromString(name); }

ASPathName NewPath(std::string p) {
  if (p.empty()) return nullptr;
  try {
    return new _t_ASPathNameRec{std::move(p)};
  } catch (const std::bad_alloc&) {
    host::Raise(genErrNoMemory);
  }
}

// The path without trailing separators (but "/" stays "/").
std::string Trimmed(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string ParentOf(const std::string& path) {
  std::string p = Trimmed(path);
  size_t slash = p.rfind('/');
  if (p == "/" || slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return Trimmed(p.substr(0, slash));
}

std::string LastName(const std::string& path) {
  std::string p = Trimmed(path);
  if (p == "/") return {};
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The folder a relative device-independent path is read against: the
// given path when it is a folder, otherwise its parent.
std::string BaseFolderOf(ASPathName relativeTo) {
  std::string base = host::PathOf(relativeTo);
  std::error_code ec;
  if (!fs::is_directory(base, ec)) base = ParentOf(base);
  return base;
}

std::string DIFromPath(ASPathName path, ASPathName relativeTo) {
  std::string p = host::PathOf(path);
  if (!relativeTo) return p;
  fs::path rel =
      fs::path(p).lexically_normal().lexically_relative(fs::path(BaseFolderOf(relativeTo)).lexically_normal());
  return rel.empty() ? p : rel.generic_string();
}

// A device-independent path from the plug-in may be written the Windows
// way ("..\\b.pdf", "C:\\x\\a.pdf"): it crosses the same path boundary.
ASPathName PathFromDI(const std::string& text, ASPathName relativeTo) {
  if (text.empty()) return nullptr;
  std::string di = FsPathFromWin(text);
  if (di.empty()) return nullptr;
  if (di[0] == '/' || !relativeTo) return NewPath(di);
  return NewPath(Trimmed((fs::path(BaseFolderOf(relativeTo)) / di).lexically_normal().generic_string()));
}

void ToTimeRec(const struct timespec& ts, ASTimeRec* out) {
  struct tm t {};
  localtime_r(&ts.tv_sec, &t);
  out->year = static_cast<ASInt16>(t.tm_year + 1900);
  out->month = static_cast<ASInt16>(t.tm_mon + 1);
  out->date = static_cast<ASInt16>(t.tm_mday);
  out->hour = static_cast<ASInt16>(t.tm_hour);
  out->minute = static_cast<ASInt16>(t.tm_min);
  out->second = static_cast<ASInt16>(t.tm_sec);
  out->millisecond = static_cast<ASInt16>(ts.tv_nsec / 1000000);
  out->day = static_cast<ASInt16>(t.tm_wday);
  out->gmtOffset = static_cast<ASInt16>(t.tm_gmtoff / 60);
}

// Copies a regular file's bytes and permissions to a file written beside
// `to` and renamed over it, as the move's rename would have replaced it: a
// symbolic link standing at `to` is replaced, never written through, and a
// copy that fails leaves what was there.
ASErrorCode CopyFileContents(const std::string& from, const std::string& to) {
  int in = OpenRegularFile(from, O_RDONLY);
  if (in < 0) return host::FileErrorFromErrno(errno);
  struct stat st {};
  FileReplacement copy(to, ::fstat(in, &st) == 0 ? (st.st_mode & 0777) : 0666);
  int err = copy.error();
  char buffer[1 << 16];
  while (!err) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) err = errno;
      break;
    }
    if (!WriteAllToFd(copy.fd(), buffer, static_cast<size_t>(n))) err = errno ? errno : EIO;
  }
  ::close(in);
  if (!err) err = copy.Commit();
  return err ? host::FileErrorFromErrno(err) : 0;
}

}  // namespace

namespace host {

ASFileSys DefaultFileSys() { return &gDefaultFileSys; }

std::string PathOf(ASPathName path) { return path ? path->path : std::string(); }

ASPathName MakePath(const std::string& linuxPath) { return NewPath(linuxPath); }

ASErrorCode FileWriteError(int err) {
  if (err <= 0 || err > 0xFFFF) return fileErrWrite;
  return ErrBuildCode(ErrAlways, kFileWriteErrorSystem, err);
}

ASErrorCode FileErrorFromErrno(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return fileErrNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return fileErrPermission;
    case EISDIR: return fileErrIsFolder;
    case ENODEV:
    case ENXIO: return fileErrNotRegular;
    case EEXIST:
    case ENOTEMPTY: return fileErrExists;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL: return fileErrBadPath;
    case EMFILE:
    case ENFILE: return fileErrTooManyOpen;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return fileErrWrite;
    default: return fileErrIO;
  }
}

int FileDescriptor(ASFile file) {
  std::lock_guard lock(gFilesLock);
  auto it = gFiles.find(file);
  return it == gFiles.end() ? -1 : it->second.fd;
}

}  // namespace host

namespace hostimpl {

ASFileSys ASGetDefaultFileSys(void) { return &gDefaultFileSys; }

// For the device-independent specs the last argument is the path a
// relative one is read against (or NULL).
ASPathName ASFileSysCreatePathName(ASFileSys, ASAtom pathSpecType, const void* pathSpec, const void* relativeTo) {
  if (!pathSpec) return nullptr;
  if (IsAtom(pathSpecType, "Cstring")) return NewPath(FsPathFromWin(static_cast<const char*>(pathSpec)));
  if (IsAtom(pathSpecType, "ASTextPath"))
    return NewPath(FsPathFromWin(host::TextToUtf8(static_cast<ASConstText>(pathSpec))));
  ASPathName base = static_cast<ASPathName>(const_cast<void*>(relativeTo));
  if (IsAtom(pathSpecType, "DIPath")) return PathFromDI(static_cast<const char*>(pathSpec), base);
  if (IsAtom(pathSpecType, "DIPathWithASText"))
    return PathFromDI(host::TextToUtf8(static_cast<ASConstText>(pathSpec)), base);
  return nullptr;
}

ASPathName ASFileSysCopyPathName(ASFileSys, ASPathName pathName) {
  return pathName ? NewPath(pathName->path) : nullptr;
}

void ASFileSysReleasePath(ASFileSys, ASPathName pathName) { delete pathName; }

ASPathName ASFileSysAcquireParent(ASFileSys, ASPathName pathName) {
  return pathName ? NewPath(ParentOf(pathName->path)) : nullptr;
}

// READ opens for reading, WRITE for reading and writing an existing file,
// CREATE (with or without WRITE) creates the file or empties it.
ASErrorCode ASFileSysOpenFile(ASFileSys, ASPathName pathName, ASFileMode mode, ASFile* fP) {
  if (!pathName || !fP) return genErrBadParm;
  *fP = 0;
  int flags = O_CLOEXEC;
  if (mode & (ASFILE_WRITE | ASFILE_CREATE))
    // A file created is never emptied through a symbolic link standing
    // under its name.
    flags |= O_RDWR | ((mode & ASFILE_CREATE) ? O_CREAT | O_TRUNC | O_NOFOLLOW : 0);
  else if (mode & ASFILE_READ) flags |= O_RDONLY;
  else return genErrBadParm;
  // Only regular files: a FIFO or a device would hold the run.
  int fd = OpenRegularFile(pathName->path, flags);
  if (fd < 0) return host::FileErrorFromErrno(errno);
  try {
    std::lock_guard lock(gFilesLock);
    ASFile handle = gNextFile++;
    gFiles.emplace(handle, OpenFile{fd, pathName->path});
    *fP = handle;
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return genErrNoMemory;
  }
  return 0;
}

ASInt32 ASFileClose(ASFile aFile) {
  int fd;
  {
    std::lock_guard lock(gFilesLock);
    auto it = gFiles.find(aFile);
    if (it == gFiles.end()) return genErrBadParm;
    fd = it->second.fd;
    gFiles.erase(it);
  }
  return ::close(fd) == 0 ? 0 : fileErrWrite;
}

ASTArraySize ASFileRead(ASFile aFile, char* p, ASTArraySize count) {
  int fd = FdOrRaise(aFile);
  if (count < 0 || (!p && count)) host::Raise(genErrBadParm);
  ASTArraySize done = 0;
  while (done < count) {
    ssize_t n = ::read(fd, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) host::Raise(errno == EISDIR ? fileErrIsFolder : fileErrRead);
    if (n == 0) break;
    done += static_cast<ASTArraySize>(n);
  }
  return done;
}

ASTArraySize ASFileWrite(ASFile aFile, const char* p, ASTArraySize count) {
  int fd = FdOrRaise(aFile);
  if (count < 0 || (!p && count)) host::Raise(genErrBadParm);
  ASTArraySize done = 0;
  while (done < count) {
    ssize_t n = ::write(fd, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) host::Raise(fileErrWrite);
    done += static_cast<ASTArraySize>(n);
  }
  return done;
}

void ASFileSetPos(ASFile aFile, ASFilePos pos) {
  int fd = FdOrRaise(aFile);
  if (pos < 0) host::Raise(genErrBadParm);
  if (::lseek(fd, pos, SEEK_SET) < 0) host::Raise(fileErrIO);
}

// Positions and sizes past 2 GB do not fit the interface and raise.
ASFilePos ASFileGetPos(ASFile aFile) {
  off_t pos = ::lseek(FdOrRaise(aFile), 0, SEEK_CUR);
  if (pos < 0 || pos > INT32_MAX) host::Raise(fileErrIO);
  return static_cast<ASFilePos>(pos);
}

ASFilePos ASFileGetEOF(ASFile aFile) {
  struct stat st {};
  if (fstat(FdOrRaise(aFile), &st) != 0 || st.st_size > INT32_MAX) host::Raise(fileErrIO);
  return static_cast<ASFilePos>(st.st_size);
}

void ASFileSetEOF(ASFile aFile, ASFilePos newFileSize) {
  int fd = FdOrRaise(aFile);
  if (newFileSize < 0) host::Raise(genErrBadParm);
  if (::ftruncate(fd, newFileSize) != 0) host::Raise(fileErrWrite);
}

// Flushing pushes the data to the disk, so that a settings file renamed
// into place afterwards is whole even after a crash.
void ASFileFlush(ASFile aFile) {
  int fd = FdOrRaise(aFile);
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) host::Raise(fileErrWrite);
}

ASPathName ASFileAcquirePathName(ASFile aFile) {
  std::string path;
  {
    std::lock_guard lock(gFilesLock);
    auto it = gFiles.find(aFile);
    if (it == gFiles.end()) return nullptr;
    path = it->second.path;
  }
  return NewPath(path);
}

ASFileSys ASFileGetFileSys(ASFile aFile) { return host::FileDescriptor(aFile) < 0 ? nullptr : &gDefaultFileSys; }

// Answers 0, or fileErrNotFound with isThere false. The caller sets
// props->size; the record is filled no further than that size.
ASInt32 ASFileSysGetItemProps(ASFileSys, ASPathName pathName, ASFileSysItemProps props) {
  if (!pathName || !props || props->size < sizeof(ASFileSysItemPropsRec)) return genErrBadParm;
  ASSize_t size = props->size;
  std::memset(props, 0, sizeof(ASFileSysItemPropsRec));
  props->size = size;
  props->type = kASFileSysUnknown;
  props->folderSize = -1;
  const char* p = pathName->path.c_str();
  struct statx sx {};
  if (statx(AT_FDCWD, p, 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return host::FileErrorFromErrno(errno);
  props->isThere = true;
  if (S_ISDIR(sx.stx_mode)) {
    props->type = kASFileSysFolder;
    std::error_code ec;
    ASInt32 count = 0;
    for (fs::directory_iterator it(pathName->path, ec), end; !ec && it != end; it.increment(ec)) ++count;
    props->folderSize = ec ? -1 : count;
  } else if (S_ISREG(sx.stx_mode)) {
    props->type = kASFileSysFile;
  }
  props->isHidden = LastName(pathName->path).rfind('.', 0) == 0;
  props->isReadOnly = ::access(p, W_OK) != 0;
  if (sx.stx_mask & STATX_BTIME) {
    props->creationDateKnown = true;
    ToTimeRec({static_cast<time_t>(sx.stx_btime.tv_sec), sx.stx_btime.tv_nsec}, &props->creationDate);
  }
  props->modDateKnown = true;
  ToTimeRec({static_cast<time_t>(sx.stx_mtime.tv_sec), sx.stx_mtime.tv_nsec}, &props->modDate);
  props->fileSizeHigh = static_cast<ASUns32>(sx.stx_size >> 32);
  props->fileSizeLow = static_cast<ASUns32>(sx.stx_size & 0xFFFFFFFFu);
  return 0;
}

// An existing folder is fine when creating recursively, fileErrExists
// otherwise.
ASErrorCode ASFileSysCreateFolder(ASFileSys, ASPathName path, ASBool recurse) {
  if (!path) return genErrBadParm;
  const std::string& p = path->path;
  if (recurse) {
    // Asked before each of thousands of saves into one folder: a folder
    // that stands costs one look, and anything else standing there is no
    // folder.
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : fileErrExists;
    std::error_code ec;
    fs::create_directories(p, ec);
    if (ec) return host::FileErrorFromErrno(ec.value());
    return fs::is_directory(p, ec) ? 0 : fileErrExists;
  }
  return ::mkdir(p.c_str(), 0777) == 0 ? 0 : host::FileErrorFromErrno(errno);
}

ASErrorCode ASFileSysRemoveFolder(ASFileSys, ASPathName path) {
  if (!path) return genErrBadParm;
  return ::rmdir(path->path.c_str()) == 0 ? 0 : host::FileErrorFromErrno(errno);
}

ASErrorCode ASFileSysRemoveFile(ASFileSys, ASPathName path) {
  if (!path) return genErrBadParm;
  struct stat st {};
  if (::lstat(path->path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fileErrIsFolder;
  return ::unlink(path->path.c_str()) == 0 ? 0 : host::FileErrorFromErrno(errno);
}

// Replaces an existing file at the new path, as rename does, so a file
// written beside its target can be moved into place in one step. Across
// file systems a file is copied and the original removed.
ASErrorCode ASFileSysMoveFile(ASFileSys, ASPathName oldPath, ASPathName newPath) {
  if (!oldPath || !newPath) return genErrBadParm;
  if (::rename(oldPath->path.c_str(), newPath->path.c_str()) == 0) return 0;
  if (errno != EXDEV) return host::FileErrorFromErrno(errno);
  struct stat st {};
  if (::stat(oldPath->path.c_str(), &st) != 0) return host::FileErrorFromErrno(errno);
  if (S_ISDIR(st.st_mode)) return fileErrIsFolder;
  if (ASErrorCode err = CopyFileContents(oldPath->path, newPath->path)) return err;
  return ::unlink(oldPath->path.c_str()) == 0 ? 0 : host::FileErrorFromErrno(errno);
}

ASPathName ASFileSysGetTempPathName(ASFileSys, ASPathName siblingPath) {
  std::string folder;
  if (siblingPath) {
    folder = ParentOf(siblingPath->path);
    if (folder.empty()) folder = ".";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    folder = tmp && *tmp ? Trimmed(tmp) : "/tmp";
  }
  static std::mt19937_64 rng{std::random_device{}()};
  static std::mutex rngLock;
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned long long r;
    {
      std::lock_guard lock(rngLock);
      r = rng();
    }
    char name[32];
    std::snprintf(name, sizeof name, "fol%012llx.tmp", r & 0xFFFFFFFFFFFFull);
    std::string candidate = folder == "/" ? "/" + std::string(name) : folder + "/" + name;
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) return NewPath(candidate);
  }
  return nullptr;
}

char* ASFileSysDisplayStringFromPath(ASFileSys, ASPathName path) {
  if (!path) return nullptr;
  char* out = static_cast<char*>(ASmalloc(path->path.size() + 1));
  if (!out) host::Raise(genErrNoMemory);
  std::memcpy(out, path->path.c_str(), path->path.size() + 1);
  return out;
}

ASErrorCode ASFileSysDisplayASTextFromPath(ASFileSys, ASPathName path, ASText displayText) {
  if (!path || !displayText) return genErrBadParm;
  displayText->units = host::Utf8ToUtf16(path->path);
  return 0;
}

ASErrorCode ASFileSysGetNameFromPathAsASText(ASFileSys, ASPathName path, ASText name) {
  if (!path || !name) return genErrBadParm;
  name->units = host::Utf8ToUtf16(LastName(path->path));
  return 0;
}

char* ASFileSysDIPathFromPath(ASFileSys fileSys, ASPathName path, ASPathName relativeToThisPath) {
  if (!path) return nullptr;
  _t_ASPathNameRec di{DIFromPath(path, relativeToThisPath)};
  return ASFileSysDisplayStringFromPath(fileSys, &di);
}

ASPathName ASFileSysPathFromDIPath(ASFileSys, const char* diPath, ASPathName relativeToThisPath) {
  return diPath ? PathFromDI(diPath, relativeToThisPath) : nullptr;
}

ASErrorCode ASFileSysDIPathFromPathEx(ASFileSys, ASPathName path, ASPathName relativeToThisPath, ASText diPathText) {
  if (!path || !diPathText) return genErrBadParm;
  diPathText->units = host::Utf8ToUtf16(DIFromPath(path, relativeToThisPath));
  return 0;
}

ASPathName ASFileSysPathFromDIPathEx(ASFileSys, ASConstText diPathText, ASPathName relativeToThisPath) {
  return diPathText ? PathFromDI(host::TextToUtf8(diPathText), relativeToThisPath) : nullptr;
}

}  // namespace hostimpl
