#include "portfolio/ExtractionLimits.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/ActivityLog.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/SystemUtils.h"
#include "win/FsPath.h"
#include "win/System.h"

namespace {

// Free space is asked of the file system once per this many bytes written.
constexpr uint64_t kSpaceCheckInterval = 16ull << 20;

}  // namespace

void CExtractionLimits::Reset() {
  Depth = 0;
  FilesStarted = 0;
  BytesWritten = 0;
  Hits.RemoveAll();
  m_bytesAtLastSpaceCheck = 0;
  m_spaceChecked = false;
  m_lastSuffix.RemoveAll();
}

bool CExtractionLimits::StartFile(const CStringW& path) {
  if (FilesStarted >= MaxFiles) {
    Record(path, FileCountLimit);
    return false;
  }
  ++FilesStarted;
  return true;
}

bool CExtractionLimits::IsBomb(uint64_t decodedBytes, uint64_t stored) const {
  if (decodedBytes <= BombFloor) return false;
  // Without a known stored size every byte past the floor counts as expansion.
  return stored == 0 || decodedBytes / BombRatio >= stored;
}

CExtractionLimits::Limit CExtractionLimits::AddBytes(const CStringW& path, uint64_t fileBytesSoFar, uint64_t blockBytes,
                                                     uint64_t stored) {
  uint64_t after = fileBytesSoFar + blockBytes;
  if (IsBomb(after, stored)) return BombLimit;
  if (BytesWritten + blockBytes > MaxBytes) return ByteBudgetLimit;
  if (!m_spaceChecked || BytesWritten + blockBytes - m_bytesAtLastSpaceCheck >= kSpaceCheckInterval) {
    m_spaceChecked = true;
    m_bytesAtLastSpaceCheck = BytesWritten + blockBytes;
    if (FreeSpaceBelowReserve(path)) return FreeSpaceLimit;
  }
  BytesWritten += blockBytes;
  return NoLimit;
}

bool CExtractionLimits::FreeSpaceBelowReserve(const CStringW& path) {
  std::string folder = FsPathFromWin(GetFolderPath(path));
  struct statvfs st {};
  if (statvfs(folder.empty() ? "." : folder.c_str(), &st) != 0) return false;
  uint64_t free = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  return free < FreeSpaceReserve + kSpaceCheckInterval;
}

CStringW CExtractionLimits::Describe(Limit which) {
  CStringW text;
  switch (which) {
    case DepthLimit:
      text.Format(u"container depth limit (%d levels)", kMaxDepth);
      break;
    case FileCountLimit:
      text = u"file count limit (100,000 files per run)";
      break;
    case ByteBudgetLimit:
      text = u"byte budget (20 GiB per run)";
      break;
    case FreeSpaceLimit:
      text = u"free space reserve (1 GiB of free space is always left)";
      break;
    case BombLimit:
      text = u"expansion limit (over 200 times its stored size beyond 100 MB)";
      break;
    default:
      break;
  }
  return text;
}

void CExtractionLimits::Record(const CStringW& path, Limit which) {
  CHit hit;
  hit.Path = path;
  hit.Which = which;
  Hits.Add(hit);
  CStringW line;
  line.Format(u"Extraction limit reached: %s: %s", path.GetString(), Describe(which).GetString());
  LogLineW(line);
}

void CExtractionLimits::MakeUniquePath(CStringW& path) {
  if (!FileExists(path) && !IsFolder(path)) return;
  CStringW name = GetFileName(path);
  CStringW ext = GetFileExtension(name);
  CStringW base = ext.IsEmpty() ? path : RemoveFileExtension(path);
  int n = 0;
  m_lastSuffix.Lookup(path, n);
  CStringW candidate;
  do {
    ++n;
    candidate.Format(u"%s_%d", base.GetString(), n);
    if (!ext.IsEmpty()) candidate += u"." + ext;
  } while (FileExists(candidate) || IsFolder(candidate));
  m_lastSuffix.SetAt(path, n);
  path = candidate;
}

// ---- temporary folders

bool GetTemporaryFolder(CStringW& folder) {
  folder.Empty();
  CString local;
  if (!GetLocalAppDataFolder(local)) return false;
  CStringW path = ToWide(local);
  AddTrailingSlash(path);
  path += CStringW(u"Corvantis") + kPathSeparator + u"QNTemp" + kPathSeparator;
  if (!win::MakeFolders(FsPathFromWin(path))) return false;
  folder = path;
  return !folder.IsEmpty();
}

namespace {

// Held while a run folder is made or the free folders are looked for, so
// a folder is never seen between its making and its locking.
class CParentLock {
 public:
  explicit CParentLock(const std::string& parent) {
    m_fd = open((parent + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd >= 0 && flock(m_fd, LOCK_EX) != 0) {
      close(m_fd);
      m_fd = -1;
    }
  }
  ~CParentLock() {
    if (m_fd >= 0) close(m_fd);
  }
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

}  // namespace

bool CRunTempFolder::Acquire(CStringW& folder) {
  folder.Empty();
  if (IsHeld()) {
    folder = m_path;
    return true;
  }
  CStringW parent;
  if (!GetTemporaryFolder(parent)) return false;
  std::string fsParent = FsPathFromWin(parent);
  while (!fsParent.empty() && fsParent.back() == '/') fsParent.pop_back();
  CParentLock guard(fsParent);
  if (!guard.Held()) return false;
  std::vector<char> name(fsParent.begin(), fsParent.end());
  const char suffix[] = "/run-XXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  if (!mkdtemp(name.data())) return false;  // mode 0700
  int fd = open(name.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) close(fd);
    rmdir(name.data());
    return false;
  }
  m_fd = fd;
  m_path = ToWide(WinPathFromFs(name.data()));
  m_path += kPathSeparator;
  folder = m_path;
  return true;
}

bool CRunTempFolder::Release() {
  if (!IsHeld()) return true;
  bool deleted = DeleteTempFolder(m_path);
  close(m_fd);
  m_fd = -1;
  m_path.Empty();
  return deleted;
}

bool DeleteTempFolder(const CStringW& folder) {
  CStringW path = folder;
  RemoveTrailingSlash(path);
  if (DeleteFolderTree(path)) return true;
  CStringW contents = path + kPathSeparator + u"*.*";
  return DeleteFolderTree(contents);
}

bool CleanTempFolder() {
  CStringW parent;
  if (!GetTemporaryFolder(parent)) return false;
  std::string fsParent = FsPathFromWin(parent);
  while (!fsParent.empty() && fsParent.back() == '/') fsParent.pop_back();
  CParentLock guard(fsParent);
  if (!guard.Held()) return false;
  bool all = true;
  DIR* dir = opendir(fsParent.c_str());
  if (!dir) return false;
  std::vector<std::string> free;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.rfind("run-", 0) != 0) continue;
    std::string path = fsParent + "/" + name;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    // A folder whose lock can be taken belongs to no running run.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) free.push_back(path);
    close(fd);
  }
  closedir(dir);
  for (const std::string& path : free)
    if (!DeleteTempFolder(ToWide(WinPathFromFs(path)))) all = false;
  return all;
}
