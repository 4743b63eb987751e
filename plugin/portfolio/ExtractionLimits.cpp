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
#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/QuirnelApp.h"
#include "common/SystemUtils.h"
#include "common/UniqueNames.h"
#include "win/FsPath.h"
#include "win/System.h"

namespace {

// Free space is asked of the file system once per this many bytes written,
// and the reserve is kept with this much above it.
constexpr uint64_t kSpaceCheckInterval = 16ull << 20;
// What a file is counted as toward the next check besides its bytes: its
// last block, its inode and its folder entry cost the file system more than
// its bytes. Thousands of small files thus ask every 256 files, and what
// they take between two checks stays within the margin above the reserve.
constexpr uint64_t kFileAllowance = kSpaceCheckInterval / 256;

}  // namespace

void CExtractionLimits::Reset() {
  Depth = 0;
  FilesStarted = 0;
  BytesWritten = 0;
  InputBytesWritten = 0;
  InputBudget = InputCap;
  Hits.RemoveAll();
  HitsReported = 0;
  m_sinceSpaceCheck = kSpaceCheckInterval;
  m_stoppedRun = m_stoppedInput = NoLimit;
  m_lastSuffix.RemoveAll();
}

void CExtractionLimits::BeginInput(uint64_t inputBytes) {
  InputBytesWritten = 0;
  m_stoppedInput = NoLimit;
  // Sizes from the file system: a product past 64 bits is past the cap.
  uint64_t budget = InputRatio != 0 && inputBytes > InputCap / InputRatio ? InputCap : inputBytes * InputRatio;
  if (budget < kInputFloor) budget = kInputFloor;
  InputBudget = budget < InputCap ? budget : InputCap;
}

void CExtractionLimits::LoadSettings(ASConstCab cab) {
  if (!cab) return;
  // Megabytes (2^20 bytes) and a ratio, each a positive int.
  auto positive = [&](const char* key, uint64_t fallback) {
    if (ASCabGetType(cab, key) != kASValueInteger) return fallback;
    ASInt32 value = ASCabGetInt(cab, key, 0);
    return value > 0 ? static_cast<uint64_t>(value) : fallback;
  };
  InputRatio = positive("InputRatio", InputRatio);
  InputCap = positive("InputBudgetMB", InputCap >> 20) << 20;
  MaxBytes = positive("RunBudgetMB", MaxBytes >> 20) << 20;
  FreeSpaceReserve = positive("FreeSpaceReserveMB", FreeSpaceReserve >> 20) << 20;
  InputBudget = InputCap;
}

void CExtractionLimits::Stop(const CStringW& path, Limit which) {
  if (which == InputBudgetLimit) m_stoppedInput = which;
  else m_stoppedRun = which;
  Record(path, which);
}

bool CExtractionLimits::StartFile(const CStringW& path) {
  // Once stopped, the limit was named: what follows is left unwritten.
  if (Stopped()) return false;
  if (FilesStarted >= MaxFiles) {
    Stop(path, FileCountLimit);
    return false;
  }
  // The first file of a run asks before its first byte; later ones when
  // they and the bytes before them reach the interval.
  if (m_sinceSpaceCheck + kFileAllowance >= kSpaceCheckInterval) {
    m_sinceSpaceCheck = 0;
    if (FreeSpaceBelowReserve(path)) {
      Stop(path, FreeSpaceLimit);
      return false;
    }
  } else {
    m_sinceSpaceCheck += kFileAllowance;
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
  if (m_stoppedRun != NoLimit) return m_stoppedRun;
  if (m_stoppedInput != NoLimit) return m_stoppedInput;
  uint64_t after = fileBytesSoFar + blockBytes;
  if (IsBomb(after, stored)) return BombLimit;
  // Budgets end writing for the input or the run, not only for this file.
  if (InputBytesWritten + blockBytes > InputBudget) {
    m_stoppedInput = InputBudgetLimit;
    return InputBudgetLimit;
  }
  if (BytesWritten + blockBytes > MaxBytes) {
    m_stoppedRun = ByteBudgetLimit;
    return ByteBudgetLimit;
  }
  if (m_sinceSpaceCheck + blockBytes >= kSpaceCheckInterval) {
    m_sinceSpaceCheck = 0;
    if (FreeSpaceBelowReserve(path)) {
      m_stoppedRun = FreeSpaceLimit;
      return FreeSpaceLimit;
    }
  } else {
    m_sinceSpaceCheck += blockBytes;
  }
  BytesWritten += blockBytes;
  InputBytesWritten += blockBytes;
  return NoLimit;
}

bool CExtractionLimits::FreeSpaceBelowReserve(const CStringW& path) {
  std::string folder = FsPathFromWin(GetFolderPath(path));
  struct statvfs st {};
  if (statvfs(folder.empty() ? "." : folder.c_str(), &st) != 0) return false;
  uint64_t free = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  return free < FreeSpaceReserve + kSpaceCheckInterval;
}

namespace {

CStringW Megabytes(uint64_t bytes) {
  CStringW text;
  if (bytes % (1ull << 30) == 0) text.Format(u"%llu GiB", static_cast<unsigned long long>(bytes >> 30));
  else text.Format(u"%llu MiB", static_cast<unsigned long long>(bytes >> 20));
  return text;
}

}  // namespace

CStringW CExtractionLimits::Describe(Limit which) const {
  CStringW text;
  switch (which) {
    case DepthLimit: text.Format(u"container depth limit (%d levels)", MaxDepth); break;
    case FileCountLimit: text.Format(u"file count limit (%d files per run)", MaxFiles); break;
    case ByteBudgetLimit: text.Format(u"byte budget (%s per run)", Megabytes(MaxBytes).GetString()); break;
    case FreeSpaceLimit:
      text.Format(u"free space reserve (%s of free space is always left)", Megabytes(FreeSpaceReserve).GetString());
      break;
    case BombLimit:
      text.Format(u"expansion limit (over %llu times its stored size beyond 100 MB)",
                  static_cast<unsigned long long>(BombRatio));
      break;
    case InputBudgetLimit:
      text.Format(
          u"input expansion budget (%llu bytes for this input: %llu times its size, at least 100 MB, at most %s)",
          static_cast<unsigned long long>(InputBudget), static_cast<unsigned long long>(InputRatio),
          Megabytes(InputCap).GetString());
      break;
    case OverlapLimit:
      text = u"overlapping entries (an entry whose data lies inside another entry's is not unpacked)";
      break;
    case WriteFailure: text = u"the file cannot be written"; break;
    case EntryCountLimit: text.Format(u"entry count limit (%d entries per archive)", MaxArchiveEntries); break;
    default: break;
  }
  return text;
}

void CExtractionLimits::Record(const CStringW& path, Limit which, const CStringW& detail) {
  CHit hit;
  hit.Path = path;
  hit.Which = which;
  hit.Text = Describe(which);
  if (!detail.IsEmpty()) hit.Text += u" (" + detail + u")";
  Hits.Add(hit);
  CStringW line;
  line.Format(which == WriteFailure ? u"Extracted file not written: %s: %s" : u"Extraction limit reached: %s: %s",
              path.GetString(), hit.Text.GetString());
  LogLine(line);
}

void CExtractionLimits::MakeUniquePath(CStringW& path) {
  auto taken = [this](const CStringW& name) {
    return FileExists(name) || IsFolder(name) || (RunNames && RunNames->Took(name));
  };
  if (!taken(path)) return;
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
  } while (taken(candidate));
  m_lastSuffix.SetAt(path, n);
  path = candidate;
}

// ---- temporary folders

bool GetTemporaryFolder(CStringW& folder) {
  folder.Empty();
  CStringW path;
  if (!GetLocalAppDataFolder(path)) return false;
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
    m_fd = open((parent + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
  m_path = WinPathFromFsW(name.data());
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
    if (!DeleteTempFolder(WinPathFromFsW(path))) all = false;
  return all;
}

void LoadExtractionLimitSettings(CExtractionLimits& limits) {
  CQuirnelApp& app = GetQuirnelApp();
  if (app.GetSettingsFilePath().IsEmpty()) app.SetUpPaths();
  HostCab file(ReadCabFromFile(app.GetSettingsFilePath()));
  if (!file) return;
  if (ASCabGetType(file.get(), "ExtractionLimits") == kASValueCabinet)
    limits.LoadSettings(ASCabGetCab(file.get(), "ExtractionLimits"));
}

size_t Utf8Bytes(const CStringW& name) { return static_cast<size_t>(ToNarrow(name).GetLength()); }
