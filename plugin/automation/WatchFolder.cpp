// The watch-folder job engine. The header tells the rules; the pieces here:
// - Engine: what the job remembers between polls (the files seen with their
//   size and time, the queue of settled files, the held lock, messages
//   already logged once);
// - the lock file: created exclusively, flock()ed while its owner lives,
//   holding the owner's machine, process and start time, the planned output
//   and, once known, the result and a failed move's reason;
// - scanning, processing, finishing and the report log.
#include "automation/WatchFolder.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/AcrobatDialog.h"
#include "common/ActivityLog.h"
#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "common/Run.h"
#include "common/SystemUtils.h"
#include "common/UniqueNames.h"
#include "document/Conversion.h"
#include "document/HostBatchCommands.h"
#include "mfc/CTime.h"
#include "pageops/RenameFile.h"
#include "win/FsPath.h"
#include "win/RunIdentity.h"
#include "win/Unicode.h"
#include "win/WinError.h"

namespace fs = std::filesystem;

namespace {

// Why a file named as a PDF did not open, when it is a PDF all the same: it
// is locked by a password or a security method the host does not know, its
// repair left no catalog or no page, or the file system would not give its
// bytes. Every other failure (no PDF header, a body beyond repair) means
// the file is no PDF document.
bool IsUnreadablePdf(ASErrorCode error) {
  return error == pdErrNeedPassword || error == pdErrBadPassword || error == pdErrUnsupportedSecurity ||
         error == pdErrNoCatalog || error == pdErrNoPages || error == pdErrPageTreeTooLarge ||
         (error != 0 && ErrGetSystem(error) == ErrSysMDSystem);
}

// Messages name files, and a file name may hold any character but "/":
// what the report and the terminal show is escaped so that each record
// stays one line and shows what it holds.
CStringW EscapeControlChars(const CStringW& text) {
  return CStringW(win::unicode::EscapeLineText(std::u16string_view(text.GetString(), text.GetLength())));
}

// A watch folder runs for hours: what became of each file it took is one
// line on the terminal, when standard error is one, so that the person at it
// can read back what was done (a line redrawn in place would keep only the
// last file). Nothing otherwise: logs and pipes stay as they were.
void SayOnTerminal(const CStringW& message) {
  static const bool terminal = isatty(STDERR_FILENO) != 0;
  if (!terminal || message.IsEmpty()) return;
  CStringW line = EscapeControlChars(message);
  std::string bytes = ToUtf8(std::u16string_view(line.GetString(), line.GetLength()));
  std::fprintf(stderr, "%s\n", bytes.c_str());
  std::fflush(stderr);
}

// The file being processed, as the text of an operation of the host's
// document progress monitor while it lasts: the host shows it on its
// progress line when standard error is a terminal. Ended before the file's
// lines are said.
class FileInProgress {
 public:
  explicit FileInProgress(const CStringW& path) : m_monitor(AVAppGetDocProgressMonitor(&m_data)) {
    if (!m_monitor) return;
    if (m_monitor->beginOperation) m_monitor->beginOperation(m_data);
    if (!m_monitor->setText) return;
    CStringW text = u"Processing " + GetFileName(path);
    HostTextOwner hostText(ASTextFromUnicode(reinterpret_cast<const ASUTF16Val*>(text.GetString()), kUTF16HostEndian));
    m_monitor->setText(hostText.get(), m_data);
  }
  ~FileInProgress() {
    if (m_monitor && m_monitor->endOperation) m_monitor->endOperation(m_data);
  }
  FileInProgress(const FileInProgress&) = delete;
  FileInProgress& operator=(const FileInProgress&) = delete;

 private:
  void* m_data = nullptr;
  ProgressMonitor m_monitor;
};

constexpr char kLockText[] = "Folinar lock file";
// A lock that names no owner (its writer died between creating and filling
// it) is stale after this long.
constexpr int kOwnerlessLockSeconds = 5;
// How often the folder may be listed while nothing is queued.
constexpr auto kRelistPause = std::chrono::milliseconds(250);

WatchFolderSavedHook gSavedHook = nullptr;
bool gWatchFlag = false;

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  if (in) std::getline(in, text);
  return Trimmed(text);
}

const std::string& HostName() {
  static const std::string name = [] {
    char buffer[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return std::string("localhost");
    return std::string(buffer);
  }();
  return name;
}

const std::string& BootId() {
  static const std::string id = ReadSmallFile("/proc/sys/kernel/random/boot_id");
  return id;
}

// The fields of a lock file, one "key: value" per line after the first.
// "run" is its owner's identity; "host", "boot", "pid" and "start" say the
// same for people, and for locks written before the identity was.
struct LockInfo {
  bool ours = false;  // written by this program
  std::string run, host, boot, pid, start, input, output, result, moveFailed;
  CStringW reason;  // a message this program wrote, as the lock's UTF-8 holds it
};

// The run a lock of this program names. A lock that gives no identity
// names a process of this machine and boot when its host and boot are
// ours (in this namespace, as such locks were judged), else another
// machine's. False when it names none (its writer died before naming
// itself).
bool LockOwner(const LockInfo& info, RunIdentity& owner) {
  if (RunIdentity::Parse(info.run, owner)) return true;
  if (info.host.empty() || info.pid.empty()) return false;
  // Such a lock's host stands for the machine, as it did when it was
  // written; one of an earlier boot was left by a run that has ended.
  const bool here = info.host == HostName() && !info.boot.empty();
  owner.machine = here ? ThisProcessIdentity().machine : std::string();
  owner.boot = info.boot == BootId() ? ThisProcessIdentity().boot : std::string();
  owner.pid = std::strtol(info.pid.c_str(), nullptr, 10);
  owner.startTicks = std::strtoull(info.start.c_str(), nullptr, 10);
  return true;
}

LockInfo ParseLock(const std::string& text) {
  LockInfo info;
  std::istringstream in(text);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    line = Trimmed(line);
    if (first) {
      info.ours = line == kLockText;
      first = false;
      continue;
    }
    size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon), value = line.substr(colon + 2);
    if (key == "run") info.run = value;
    else if (key == "host") info.host = value;
    else if (key == "boot") info.boot = value;
    else if (key == "pid") info.pid = value;
    else if (key == "start") info.start = value;
    else if (key == "output") info.output = value;
    else if (key == "input") info.input = value;
    else if (key == "result") info.result = value;
    else if (key == "reason") info.reason = ToWide(CStringA(value.c_str()));
    else if (key == "move failed") info.moveFailed = value;
  }
  return info;
}

std::string ReadFd(int fd) {
  std::string text;
  char buffer[4096];
  if (::lseek(fd, 0, SEEK_SET) < 0) return text;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > 65536) break;  // a lock is a few lines; never read more
  }
  return text;
}

// A path with its links resolved: the longest existing head goes through
// realpath, the rest is appended as written, "." and ".." folded.
std::string ResolvedPath(const CStringW& path) {
  std::string p = FsPathFromWin(path);
  if (p.empty()) return p;
  std::error_code ec;
  fs::path absolute = fs::absolute(fs::path(p), ec);
  if (ec) return p;
  absolute = absolute.lexically_normal();
  fs::path head = absolute, tail;
  while (!head.empty() && !fs::exists(head, ec)) {
    fs::path name = head.filename();
    if (name.empty()) {  // trailing separator
      head = head.parent_path();
      continue;
    }
    tail = tail.empty() ? name : name / tail;
    fs::path parent = head.parent_path();
    if (parent == head) break;
    head = parent;
  }
  fs::path resolved = fs::canonical(head, ec);
  if (ec) resolved = head;
  if (!tail.empty()) resolved /= tail;
  std::string s = resolved.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Whether inner is the folder outer or lies inside it.
bool IsSameOrInside(const std::string& inner, const std::string& outer) {
  if (inner == outer) return true;
  if (outer == "/") return true;
  return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 && inner[outer.size()] == '/';
}

CStringW BuildDate() { return kFolinarBuildDateW; }

// The local time in the locale's short forms.
CStringW LocalTimeText() { return CTime(time(nullptr)).Format(u"%x %X"); }

// Where a process writes an output before renaming it into place: a hidden
// folder of its own in the output folder, so two processes never write one
// file, and whatever a process killed while saving left there (the save's
// own temporary files too) goes with the folder.
// Named by the run's identity (PartFolderLeaf): a process that reuses a
// dead one's id never shares its folder, and the clean-up of an output
// folder knows whose it is.
CStringW TempOutputFolder(const CStringW& output, const std::string& leaf) {
  return GetFolderPath(output) + WinPathFromFsW(leaf) + kPathSeparator;
}

// Which file a path names now (device, inode, size, modification time);
// empty when there is none. A lock keeps it so that a later run can tell
// the file its dead owner worked on from a new one of the same name.
std::string FileIdentity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace

// ---------------------------------------------------------------- Engine

// What a file looked like the last time the folder was listed.
struct FileLook {
  off_t size = -1;
  struct timespec mtime {};
  std::chrono::steady_clock::time_point since;  // when it last changed (or was first seen)
  bool seenThisListing = false;
};

// The output folders the watch folder's run cleared of what killed runs
// left (by file-system path).
struct ClearedFolders {
  std::set<std::string> folders;
};

struct CWatchFolderJobItem::Engine {
  // The watch folder's run: from the engine's first poll to its end.
  CRun run;
  std::unordered_map<std::string, FileLook> looks;  // by file name
  std::deque<std::string> ready;                    // settled names, in listing order
  std::vector<std::string> orphanLocks;             // locks whose file was not listed
  std::chrono::steady_clock::time_point lastListing{};
  std::string listedFolder;
  int lockFd = -1;  // the held lock of the current file
  CStringW lockPath;
  CStringW plannedOutput;            // of the current file
  bool onlyMove = false;             // the current file was done by a dead owner: move only
  std::set<std::string> loggedOnce;  // messages logged once per process
  CStringW invalidMessage;           // the last validation message logged
  CStringW failReason;               // why the current file failed
  CStringW lastMessage;              // the last report line about the current file
  std::string inputIdentity;         // of the current file when its lock was taken
  // When the last file was finished, for the pacing: LastFinish counts
  // whole seconds (a file finished at 10.9 s would let the next start at
  // 12.0 s, 1.1 s later, under a 2 s interval) and follows clock changes.
  std::chrono::steady_clock::time_point finished = std::chrono::steady_clock::now();
};

struct WatchFolderEngineAccess {
  static CWatchFolderJobItem::Engine& Of(CWatchFolderJobItem& job) { return *job.m_engine; }
};

namespace {

// Takes, holds and releases the lock of one input file.
class LockFile {
 public:
  // Creates the lock exclusively, with the owner's lines; -1 when it exists
  // or cannot be made.
  static int Create(const CStringW& lockPath, int& error) {
    std::string path = FsPathFromWin(lockPath);
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644);
    if (fd < 0) {
      error = errno;
      return -1;
    }
    // The kernel drops this lock when the process dies, whatever the way:
    // that is how a later process knows the owner is gone.
    ::flock(fd, LOCK_EX);
    WriteOwner(fd);
    error = 0;
    return fd;
  }
  // The owner's lines: its identity, then machine, boot, process and its
  // start time as people (and earlier versions) read them.
  static void WriteOwner(int fd) {
    const RunIdentity& own = ThisProcessIdentity();
    std::string text = std::string(kLockText) + "\r\nrun: " + own.Text() + "\r\nhost: " + HostName() +
                       "\r\nboot: " + BootId() + "\r\npid: " + std::to_string(own.pid) +
                       "\r\nstart: " + std::to_string(own.startTicks) + "\r\n";
    WriteAllToFd(fd, text);
  }
  static void Append(int fd, const std::string& key, const CStringW& value) {
    // Paths as the file system names them, for the people and programs who read locks.
    Append(fd, key,
           key == "output" ? FsPathFromWin(value) : ToUtf8(std::u16string_view(value.GetString(), value.GetLength())));
  }
  static void Append(int fd, const std::string& key, std::string value) {
    if (fd < 0) return;
    ::lseek(fd, 0, SEEK_END);
    std::replace(value.begin(), value.end(), '\n', ' ');
    std::replace(value.begin(), value.end(), '\r', ' ');
    WriteAllToFd(fd, key + ": " + value + "\r\n");
  }
};

}  // namespace

// ---------------------------------------------------------------- job item

CWatchFolderJobItem::CWatchFolderJobItem() : LastFinish(time(nullptr)), m_engine(std::make_unique<Engine>()) {}

CWatchFolderJobItem::~CWatchFolderJobItem() {
  Stop();
  if (m_engine->lockFd >= 0) ::close(m_engine->lockFd);
}

// A lock's name is its input's, cut so that ".lock" fits: an input of a
// name as long as a file name can be still gets its lock.
CStringW CWatchFolderJobItem::GetLockFilePath(const CStringW& path) {
  CStringW lock = RemoveFileExtension(path) + u".lock";
  FitFileName(lock);
  return lock;
}

bool CWatchFolderJobItem::SetFolders(const CStringW& input, const CStringW& success, const CStringW& failed,
                                     const CStringW& report, CStringW& message) {
  InputFolder = input;
  SuccessFolder = success;
  FailedFolder = failed;
  ReportFile = report;
  Valid = Validate(message);
  return Valid;
}

bool CWatchFolderJobItem::Validate(CStringW& message) {
  message = u"One of the folders or report file is not specified.";
  if (InputFolder.IsEmpty() || SuccessFolder.IsEmpty() || FailedFolder.IsEmpty() || ReportFile.IsEmpty()) return false;
  for (const CStringW* folder : {&InputFolder, &SuccessFolder, &FailedFolder}) {
    if (!IsFolder(*folder)) {
      message.Format(u"%s folder does not exist.", folder->GetString());
      return false;
    }
  }
  // Folders that coincide or nest would feed the job its own files: outputs
  // or moved inputs would be picked again for ever.
  struct Named {
    const CStringW* path;
    std::string resolved;
  };
  std::vector<Named> folders = {{&InputFolder, ResolvedPath(InputFolder)},
                                {&SuccessFolder, ResolvedPath(SuccessFolder)},
                                {&FailedFolder, ResolvedPath(FailedFolder)}};
  if (const CStringW* outputFolder = GetOutputFolderToValidate()) {
    CStringW output = *outputFolder;
    output.Trim();
    if (!output.IsEmpty()) folders.push_back({outputFolder, ResolvedPath(output)});
  }
  for (size_t i = 0; i < folders.size(); ++i) {
    for (size_t j = i + 1; j < folders.size(); ++j) {
      if (IsSameOrInside(folders[i].resolved, folders[j].resolved) ||
          IsSameOrInside(folders[j].resolved, folders[i].resolved)) {
        message.Format(u"Folders %s and %s must not be the same folder or lie inside one another.",
                       folders[i].path->GetString(), folders[j].path->GetString());
        return false;
      }
    }
  }
  if (IsSameOrInside(ResolvedPath(ReportFile), folders[0].resolved)) {
    message.Format(u"Report file %s must not lie inside the input folder %s.", ReportFile.GetString(),
                   InputFolder.GetString());
    return false;
  }
  message.Empty();
  return true;
}

void CWatchFolderJobItem::Start() {
  if (Running || !Run) return;
  Running = true;
  CStringW line;
  line.Format(u"WatchFolder Job (%s) started. Build date: %s", JobName.GetString(), BuildDate().GetString());
  Log(line);
}

void CWatchFolderJobItem::Stop() {
  if (!Running) return;
  Running = false;
  CStringW line;
  line.Format(u"WatchFolder Job (%s) stopped. Build date: %s", JobName.GetString(), BuildDate().GetString());
  Log(line);
}

bool CWatchFolderJobItem::Log(const CStringW& message) {
  if (m_engine && !CurrentFile.IsEmpty()) m_engine->lastMessage = message;
  if (ReportFile.IsEmpty()) return false;
  std::string path = FsPathFromWin(ReportFile);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && st.st_size > 1000000) {
    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    CStringW rolled;
    rolled.Format(u"%s-%d-%d-%d-%d-%d-%d.log", RemoveFileExtension(ReportFile).GetString(), t.tm_mday, t.tm_mon + 1,
                  t.tm_year + 1900, t.tm_sec, t.tm_min, t.tm_hour);
    // Two rollovers in one second, or two processes sharing the report,
    // must not overwrite the first one's file: the move never replaces.
    DWORD error = 0;
    MoveToFreeName(ReportFile, rolled, true, error);
  }
  CStringW line;
  // Messages name files, and a file name may hold any character but "/":
  // control characters are escaped so that each record stays one line.
  line.Format(u"%s : %s\r\n", LocalTimeText().GetString(), EscapeControlChars(message).GetString());
  std::string bytes = ToUtf8(std::u16string_view(line.GetString(), line.GetLength()));
  // One write on an appending descriptor: lines of several processes
  // sharing a report never interleave.
  // Never through a symbolic link, nor into anything but a regular file.
  int fd = OpenRegularFile(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0644);
  if (fd < 0) return true;  // the line is lost; the job goes on
  struct stat now {};
  if (::fstat(fd, &now) == 0 && now.st_size == 0) bytes.insert(0, "\xEF\xBB\xBF");
  WriteAllToFd(fd, bytes);
  ::close(fd);
  return true;
}

bool CWatchFolderJobItem::AcceptFile(const CStringW&) { return true; }

bool CWatchFolderJobItem::Poll() {
  if (!Running) return false;
  CStringW message;
  Valid = Validate(message);
  if (!Valid) {
    // An invalid job says so once, not at every poll.
    if (message != m_engine->invalidMessage) {
      m_engine->invalidMessage = message;
      Log(message);
      LogLine(message.GetString());
    }
    return false;
  }
  m_engine->invalidMessage.Empty();
  if (std::chrono::steady_clock::now() - m_engine->finished < std::chrono::seconds(TimeInterval)) return false;
  if (!PickNext()) return false;
  // PickNext holds the lock of the file it picked. Whatever happens while
  // the file is processed, it is finished: moved and unlocked, or kept with
  // its lock, never left current (which would stall the job).
  if (!m_engine->onlyMove) {
    ASErrorCode hostError = 0;
    bool failed = false;
    try {
      FileInProgress shown(CurrentFile);
      DURING
        ProcessFile();
        HANDLER
        hostError = ERRORCODE;
      END_HANDLER
    } catch (...) {
      failed = true;
    }
    if (hostError || failed) {
      Succeeded = false;
      m_engine->failReason.Format(u"Error: File %s could not be processed (error %d).", CurrentFile.GetString(),
                                  static_cast<int>(hostError));
      LockFile::Append(m_engine->lockFd, "reason", m_engine->failReason);
      Log(m_engine->failReason);
    }
  }
  FinishFile();
  return true;
}

// A file name without its extension, as lock names are made.
static std::string Stem(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

static bool IsLockName(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot != std::string::npos && strcasecmp(name.c_str() + dot + 1, "lock") == 0;
}

// Lists the folder, updates what each file looked like and queues those
// that have settled. Called only when the queue is empty.
static void ListFolder(CWatchFolderJobItem::Engine& engine, const std::string& folder, int64_t settleSeconds) {
  auto now = std::chrono::steady_clock::now();
  engine.lastListing = now;
  if (engine.listedFolder != folder) {
    engine.looks.clear();
    engine.listedFolder = folder;
  }
  for (auto& [name, look] : engine.looks) look.seenThisListing = false;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) return;
  const auto settle = std::chrono::seconds(settleSeconds);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    struct stat st {};
    if (::stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    auto found = engine.looks.find(name);
    if (found == engine.looks.end()) {
      FileLook look;
      look.size = st.st_size;
      look.mtime = st.st_mtim;
      look.since = now;
      look.seenThisListing = true;
      engine.looks.emplace(name, look);
      continue;
    }
    FileLook& look = found->second;
    look.seenThisListing = true;
    if (look.size != st.st_size || look.mtime.tv_sec != st.st_mtim.tv_sec || look.mtime.tv_nsec != st.st_mtim.tv_nsec) {
      look.size = st.st_size;
      look.mtime = st.st_mtim;
      look.since = now;
      continue;
    }
    if (now - look.since >= settle) engine.ready.push_back(name);
  }
  for (auto it2 = engine.looks.begin(); it2 != engine.looks.end();) {
    if (!it2->second.seenThisListing) it2 = engine.looks.erase(it2);
    else ++it2;
  }
  // A lock is named after its file without the extension; a lock no listed
  // file could own may have been left by a process that died after moving
  // its file away (see SweepOrphanLocks).
  std::unordered_set<std::string> stems;
  engine.orphanLocks.clear();
  for (const auto& [name, look] : engine.looks)
    if (!IsLockName(name)) stems.insert(Stem(name));
  for (const auto& [name, look] : engine.looks)
    if (IsLockName(name) && !stems.count(Stem(name))) engine.orphanLocks.push_back(name);
}

namespace {

enum class LeaseResult { Free, Busy, Unavailable };

// Whether some process has the file open for writing: a read lease is
// refused then. Released at once.
LeaseResult TestReadLease(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return LeaseResult::Busy;
  LeaseResult result = LeaseResult::Free;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
  } else if (errno == EAGAIN || errno == EBUSY) {
    result = LeaseResult::Busy;
  } else {
    result = LeaseResult::Unavailable;
  }
  ::close(fd);
  return result;
}

}  // namespace

// Whether a lock nobody holds was left by a run JudgeRun calls dead, or by
// a writer that died before naming itself.
static bool IsStaleLock(const LockInfo& info, const struct stat& held) {
  RunIdentity owner;
  if (info.ours && LockOwner(info, owner)) return JudgeRun(owner) == RunLiveness::Dead;
  return (info.ours || held.st_size == 0) && info.host.empty() && held.st_size < 64 &&
         time(nullptr) - held.st_mtime > kOwnerlessLockSeconds;
}

// Removes the stale locks whose file has gone: a process killed after
// moving its file to the success or failed folder, before deleting the
// lock, leaves one that no file of the folder would ever lead to.
void CWatchFolderJobItem::SweepOrphanLocks() {
  Engine& engine = *m_engine;
  std::vector<std::string> names;
  names.swap(engine.orphanLocks);
  // A file of a lock's name may have been dropped since the listing: its
  // lock is left for PickNext, which knows what to do with it. The folder
  // is read again once for the whole sweep, and only when there is one.
  std::unordered_set<std::string> stems;
  bool listed = false;
  for (const std::string& name : names) {
    std::string lp = engine.listedFolder + "/" + name;
    int fd = ::open(lp.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat held {};
    bool remove = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
                  SameFile(fd, lp) && IsStaleLock(ParseLock(ReadFd(fd)), held);
    if (remove && !listed) {
      listed = true;
      std::error_code ec;
      for (fs::directory_iterator it(engine.listedFolder, ec); !ec && it != fs::directory_iterator();
           it.increment(ec)) {
        std::string other = it->path().filename().string();
        if (!IsLockName(other)) stems.insert(Stem(other));
      }
      // An unreadable folder proves nothing: no lock goes on a guess.
      if (ec) {
        ::close(fd);
        break;
      }
    }
    if (remove && stems.count(Stem(name))) remove = false;
    if (remove && ::unlink(lp.c_str()) == 0) {
      CStringW line;
      line.Format(u"Stale lock %s removed: its file has gone.", WinPathFromFsW(lp).GetString());
      Log(line);
    }
    ::close(fd);
  }
}

bool CWatchFolderJobItem::FindNext(CStringW& path) {
  Engine& engine = *m_engine;
  path.Empty();
  std::string folder = FsPathFromWin(InputFolder);
  while (!folder.empty() && folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (engine.listedFolder != folder) engine.ready.clear();
  if (engine.ready.empty()) {
    auto now = std::chrono::steady_clock::now();
    if (engine.listedFolder == folder && now - engine.lastListing < kRelistPause) return false;
    ListFolder(engine, folder, SettleTime);
    SweepOrphanLocks();
  }
  while (!engine.ready.empty()) {
    std::string name = engine.ready.front();
    engine.ready.pop_front();
    auto look = engine.looks.find(name);
    if (look == engine.looks.end()) continue;
    CStringW candidate = PathInFolder(InputFolder, WinPathFromFsW(name));
    CStringW unused;
    if (GivenUpFiles.m_Map.Lookup(candidate, unused)) continue;
    if (GetFileExtension(candidate).CompareNoCase(u"lock") == 0) continue;
    if (!AcceptFile(candidate)) continue;
    // Still as it was when it settled?
    std::string full = folder + "/" + name;
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0) {
      engine.looks.erase(look);
      continue;
    }
    if (st.st_size != look->second.size || st.st_mtim.tv_sec != look->second.mtime.tv_sec ||
        st.st_mtim.tv_nsec != look->second.mtime.tv_nsec) {
      look->second.size = st.st_size;
      look->second.mtime = st.st_mtim;
      look->second.since = std::chrono::steady_clock::now();
      continue;
    }
    LeaseResult lease = TestReadLease(full);
    if (lease == LeaseResult::Busy) {
      look->second.since = std::chrono::steady_clock::now();
      continue;
    }
    if (lease == LeaseResult::Unavailable && engine.loggedOnce.insert("lease:" + folder).second) {
      CStringW line;
      line.Format(u"No read lease can be taken in %s: files are taken once their size and time stay unchanged.",
                  InputFolder.GetString());
      Log(line);
    }
    path = candidate;
    Succeeded = false;
    return true;
  }
  return false;
}

namespace {

// What the lock protocol gave for a picked file.
enum class LockClaim {
  Created,    // the lock was made anew: the file is ours to process
  TakenOver,  // a dead owner's lock is ours now, with what it had written
  Skipped,    // held by a live owner, foreign, gone meanwhile or not makeable
};

// Opens an existing lock and holds it, when its owner is gone: -1 while it
// lives, or when the lock was replaced or removed meanwhile.
int HoldAbandonedLock(const std::string& lp, struct stat& held) {
  int existing = ::open(lp.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (existing < 0) return -1;
  if (::flock(existing, LOCK_EX | LOCK_NB) != 0) {
    ::close(existing);
    return -1;  // its owner lives
  }
  if (::fstat(existing, &held) != 0 || !SameFile(existing, lp)) {
    ::close(existing);  // replaced or removed meanwhile
    return -1;
  }
  return existing;
}

// A lock whose owner may live, or that another program or machine wrote,
// is left alone; said once per lock.
void NoteLockLeftAlone(CWatchFolderJobItem& job, CWatchFolderJobItem::Engine& engine, const CStringW& path,
                       const std::string& lp, const LockInfo& info) {
  // Said only of a lock whose owner this process cannot judge: another
  // program's, another machine's (or container's), or one it cannot look up.
  RunIdentity owner;
  if (info.ours && (!LockOwner(info, owner) || JudgeRun(owner) == RunLiveness::Alive)) return;
  if (!engine.loggedOnce.insert("foreign:" + lp).second) return;
  CStringW line;
  line.Format(u"File %s is locked by %s; it is left alone.", path.GetString(),
              info.host.empty() ? u"another program" : WinPathFromFsW(info.host).GetString());
  job.Log(line);
}

void NoteLockNotMade(CWatchFolderJobItem& job, CWatchFolderJobItem::Engine& engine, const CStringW& lockPath,
                     int error) {
  if (!engine.loggedOnce.insert("lockfail:" + FsPathFromWin(lockPath)).second) return;
  CStringW line;
  line.Format(u"Error: cannot create lock file %s: %s", lockPath.GetString(), ErrnoText(error).GetString());
  job.Log(line);
}

// What a dead owner left decides the job: when it got as far as a result or
// an output of this very file, only the move is left; otherwise the file is
// processed again.
struct DeadOwnersWork {
  bool onlyMove = false;
  bool succeeded = false;
  CStringW output;  // the output it planned, as its lock names it
  CStringW reason;  // why it failed, as its lock says
};

DeadOwnersWork JudgeDeadOwnersWork(const LockInfo& info, const std::string& identity) {
  DeadOwnersWork work;
  // Its work concerned this file, not one dropped later under its name.
  bool sameInput = info.input.empty() || info.input == identity;
  work.output = info.output.empty() ? CStringW() : WinPathFromFsW(info.output);
  bool outputExists = sameInput && !work.output.IsEmpty() && FileExists(work.output);
  work.onlyMove = (sameInput && !info.result.empty()) || outputExists;
  if (!work.onlyMove) return work;
  work.succeeded = info.result.empty() ? true : info.result == "success";
  work.reason = info.reason;
  return work;
}

// Carries a dead owner's lock over as ours: our owner lines, the input it
// concerns, and what is left of the dead owner's work.
void AdoptDeadOwnersLock(CWatchFolderJobItem& job, CWatchFolderJobItem::Engine& engine, int fd, const CStringW& path,
                         const LockInfo& info, const std::string& identity) {
  ::ftruncate(fd, 0);
  ::lseek(fd, 0, SEEK_SET);
  LockFile::WriteOwner(fd);
  LockFile::Append(fd, "input", identity);
  engine.inputIdentity = identity;
  DeadOwnersWork work = JudgeDeadOwnersWork(info, identity);
  CStringW line;
  if (work.onlyMove) {
    engine.onlyMove = true;
    engine.plannedOutput = work.output;
    job.Succeeded = work.succeeded;
    engine.failReason = work.reason;
    if (!info.reason.IsEmpty()) LockFile::Append(fd, "reason", engine.failReason);
    if (!info.output.empty()) LockFile::Append(fd, "output", work.output);
    LockFile::Append(fd, "result", job.Succeeded ? CStringW(u"success") : CStringW(u"failed"));
    line.Format(u"Stale lock of %s taken over (process %s on %s is gone): only the move is left.", path.GetString(),
                WinPathFromFsW(info.pid).GetString(), WinPathFromFsW(info.host).GetString());
  } else {
    // The dead owner's half-written output, if any, goes.
    // Named by its identity, or, by an earlier version, by process and
    // start: digits only, never a path the lock's text makes up.
    RunIdentity owner;
    auto digits = [](const std::string& t) { return !t.empty() && t.find_first_not_of("0123456789") == t.npos; };
    if (!work.output.IsEmpty() && RunIdentity::Parse(info.run, owner))
      DeleteFolderTree(TempOutputFolder(work.output, PartFolderLeaf(owner)));
    else if (!work.output.IsEmpty() && digits(info.pid) && digits(info.start))
      DeleteFolderTree(TempOutputFolder(work.output, ".folinar-part-" + info.pid + "-" + info.start));
    line.Format(u"Stale lock of %s taken over (process %s on %s is gone): the file is processed again.",
                path.GetString(), WinPathFromFsW(info.pid).GetString(),
                WinPathFromFsW(info.host.empty() ? "?" : info.host).GetString());
  }
  job.Log(line);
  LogLine(line.GetString());
}

// A lock that exists: someone holds it (another process at work, a file
// waiting for its move), or a process that died left it.
LockClaim ClaimExistingLock(CWatchFolderJobItem& job, CWatchFolderJobItem::Engine& engine, const CStringW& path,
                            const CStringW& lockPath, int& fd) {
  std::string lp = FsPathFromWin(lockPath);
  struct stat held {};
  int existing = HoldAbandonedLock(lp, held);
  if (existing < 0) return LockClaim::Skipped;
  LockInfo info = ParseLock(ReadFd(existing));
  if (!IsStaleLock(info, held)) {
    NoteLockLeftAlone(job, engine, path, lp, info);
    ::close(existing);
    return LockClaim::Skipped;
  }
  std::string identity = FileIdentity(FsPathFromWin(path));
  if (identity.empty()) {
    // The owner died after the move: only its lock was left.
    ::unlink(lp.c_str());
    ::close(existing);
    return LockClaim::Skipped;
  }
  AdoptDeadOwnersLock(job, engine, existing, path, info, identity);
  fd = existing;
  return LockClaim::TakenOver;
}

LockClaim ClaimLock(CWatchFolderJobItem& job, CWatchFolderJobItem::Engine& engine, const CStringW& path,
                    const CStringW& lockPath, int& fd) {
  int error = 0;
  fd = LockFile::Create(lockPath, error);
  if (fd >= 0) return LockClaim::Created;
  if (error == EEXIST) return ClaimExistingLock(job, engine, path, lockPath, fd);
  NoteLockNotMade(job, engine, lockPath, error);
  return LockClaim::Skipped;
}

// The decisions about one file start afresh with each candidate.
void ForgetFileDecisions(CWatchFolderJobItem::Engine& engine) {
  engine.onlyMove = false;
  engine.plannedOutput.Empty();
  engine.failReason.Empty();
  engine.inputIdentity.clear();
}

}  // namespace

// Picks the next settled file and claims its lock; a file whose lock is
// not ours to take is passed over for the one after it.
bool CWatchFolderJobItem::PickNext() {
  if (!CurrentFile.IsEmpty()) return false;
  Engine& engine = *m_engine;
  for (;;) {
    CStringW path;
    if (!FindNext(path)) {
      CurrentFile.Empty();
      Succeeded = false;
      return false;
    }
    CStringW lockPath = GetLockFilePath(path);
    ForgetFileDecisions(engine);
    int fd = -1;
    if (ClaimLock(*this, engine, path, lockPath, fd) == LockClaim::Skipped) continue;
    // The file may have been finished by another process between our look
    // and our lock: its input is gone then.
    if (!FileExists(path)) {
      ::close(fd);
      if (!engine.onlyMove) DeleteFileLongPath(lockPath);
      continue;
    }
    if (!engine.onlyMove) {
      engine.inputIdentity = FileIdentity(FsPathFromWin(path));
      LockFile::Append(fd, "input", engine.inputIdentity);
    }
    engine.lockFd = fd;
    engine.lockPath = lockPath;
    engine.lastMessage.Empty();
    CurrentFile = path;
    if (!engine.onlyMove) Succeeded = false;
    return true;
  }
}

namespace {

using Engine = CWatchFolderJobItem::Engine;

// The engine forgets the file it finished and starts the pacing to the next.
void ForgetFinishedFile(CWatchFolderJobItem& job, Engine& engine) {
  engine.lockFd = -1;
  engine.lockPath.Empty();
  engine.plannedOutput.Empty();
  engine.onlyMove = false;
  job.CurrentFile.Empty();
  engine.finished = std::chrono::steady_clock::now();
}

// A file written anew under its name since its lock was taken is not the
// file that was processed: it is not moved as done, its output of the old
// content goes, and the next poll takes it as a new file.
bool ChangedSinceLocked(CWatchFolderJobItem& job, const Engine& engine) {
  const std::string identity = FileIdentity(FsPathFromWin(job.CurrentFile));
  return !identity.empty() && !engine.inputIdentity.empty() && identity != engine.inputIdentity;
}

void LeaveForNextPoll(CWatchFolderJobItem& job, Engine& engine) {
  CStringW message;
  message.Format(u"File %s changed while it was processed; it is left for the next poll.", job.CurrentFile.GetString());
  job.Log(message);
  SayOnTerminal(message);
  if (!engine.plannedOutput.IsEmpty()) DeleteFileLongPath(engine.plannedOutput);
  DeleteFileLongPath(engine.lockPath);
  ::close(engine.lockFd);
  ForgetFinishedFile(job, engine);
  engine.inputIdentity.clear();
  job.Succeeded = false;
}

// The lock stays, with its reason: a later run only retries the move.
void KeepLockedAfterFailedMove(CWatchFolderJobItem& job, Engine& engine, const CStringW& target, DWORD error) {
  CStringW message;
  message.Format(u"Error (%d) while moving file %s to %s.", static_cast<int>(error), job.CurrentFile.GetString(),
                 target.GetString());
  job.GivenUpFiles.m_Map.SetAt(job.CurrentFile, message);
  job.Succeeded = false;
  job.Log(message);
  SayOnTerminal(message);
  LockFile::Append(engine.lockFd, "move failed", message);
  ::close(engine.lockFd);
}

// The reason travels with the failed file.
void WriteFailReason(Engine& engine, const CStringW& target) {
  CStringW reasonPath = target + u".reason.txt";
  // Claimed for the watch folder's run (its name fitted to a file name's
  // bytes too), so that the write replaces only the empty file this
  // process made, never a file another one or a user put there.
  COutputNameClaims& claims = engine.run.Claims();
  claims.ClaimCopyName(reasonPath);
  std::string reason = ToUtf8(std::u16string_view(engine.failReason.GetString(), engine.failReason.GetLength()));
  if (reason.empty()) reason = "The file could not be processed.";
  if (ReplaceFileContents(FsPathFromWin(reasonPath), reason + "\r\n") != 0) claims.Release(reasonPath);
}

void UnlockMovedFile(CWatchFolderJobItem& job, Engine& engine, const CStringW& target) {
  CStringW message;
  message.Format(u"File %s has been moved to %s.", job.CurrentFile.GetString(), target.GetString());
  job.Log(message);
  SayOnTerminal(message);
  if (!job.Succeeded) WriteFailReason(engine, target);
  bool unlocked = DeleteFileLongPath(engine.lockPath);
  ::close(engine.lockFd);
  if (!unlocked) {
    message.Format(u"Failed to unlock file after processing: %s.", job.CurrentFile.GetString());
    job.Log(message);
  }
}

}  // namespace

bool CWatchFolderJobItem::FinishFile() {
  if (CurrentFile.IsEmpty()) return false;
  Engine& engine = *m_engine;
  LastFinish = time(nullptr);
  if (gSavedHook && Succeeded && !engine.plannedOutput.IsEmpty()) gSavedHook(CurrentFile, engine.plannedOutput);
  // What processing said last (the output made, or why it failed), then
  // where the file went.
  SayOnTerminal(engine.lastMessage);
  if (ChangedSinceLocked(*this, engine)) {
    LeaveForNextPoll(*this, engine);
    return true;
  }
  LockFile::Append(engine.lockFd, "result", Succeeded ? CStringW(u"success") : CStringW(u"failed"));
  AddTrailingSlash(Succeeded ? SuccessFolder : FailedFolder);
  CStringW target = PathInFolder(Succeeded ? SuccessFolder : FailedFolder, GetFileName(CurrentFile));
  DWORD error = 0;
  // Never over a file that stands there: one another process moved there,
  // or a user's, sends this one to the next free name.
  if (MoveToFreeName(CurrentFile, target, true, error)) UnlockMovedFile(*this, engine, target);
  else KeepLockedAfterFailedMove(*this, engine, target, error);
  ForgetFinishedFile(*this, engine);
  return true;
}

// ---------------------------------------------------------------- convert

CWatchFolderConvertToPDF::CWatchFolderConvertToPDF() {
  JobName = u"Convert To PDF";
  AllowedExtensions.InitHashTable(10);
  if (GetDocumentsFolder(OutputFolder)) AddTrailingSlash(OutputFolder);
}

bool CWatchFolderConvertToPDF::AcceptFile(const CStringW& path) {
  CStringW extension = GetFileExtension(path);
  extension.MakeLower();
  int unused = 0;
  if (ConvertNonPDFFiles && AllowedExtensions.Lookup(extension, unused)) return true;
  return AllowPDFFiles && extension == u"pdf";
}

bool CWatchFolderConvertToPDF::ApplyReduceFileSize(CAcrobatDoc&) { return true; }
bool CWatchFolderConvertToPDF::ApplyTextRecognition(CAcrobatDoc&) { return true; }

bool CWatchFolderConvertToPDF::GetOutputName(CAcrobatDoc&, const CStringW& inputPath, CStringW& name) {
  name = GetFileNameWithoutExt(inputPath);
  if (name.IsEmpty()) return false;
  name += u".pdf";
  return true;
}

namespace {

// Opens a PDF as it is, or converts any other file; a host error while
// doing so is a file that did not open.
bool OpenOrConvert(CAcrobatDoc& document, const CStringW& input, bool isPdf, const CStringArrayW& doNotConvert) {
  bool opened = false;
  DURING
    if (isPdf) opened = document.OpenDocument(input);
    else opened = ConvertFileToPdfW(document, input, u"txt", doNotConvert);
    HANDLER
    opened = false;
  END_HANDLER
  return opened;
}

CStringW NotOpenedMessage(const CAcrobatDoc& document, const CStringW& input, bool isPdf) {
  CStringW message;
  if (!isPdf) {
    message.Format(u"Error: File %s did not convert to PDF.", input.GetString());
  } else if (IsUnreadablePdf(document.LastOpenError())) {
    // A PDF that is locked or cannot be read is still a PDF: the host says why.
    message.Format(u"Error: File %s could not be opened: %s", input.GetString(),
                   HostErrorText(document.LastOpenError()).GetString());
  } else {
    message.Format(u"Error: File %s is not a PDF document.", input.GetString());
  }
  return message;
}

// The output's file name as the job's naming makes it, fit for a file
// name; a host error while naming is no name.
bool NameOutput(CWatchFolderConvertToPDF& job, CAcrobatDoc& document, const CStringW& input, CStringW& name) {
  bool named = false;
  DURING
    named = job.GetOutputName(document, input, name);
    HANDLER
    named = false;
  END_HANDLER
  return named && MakeSafeOutputName(name);
}

// The plan goes into the lock before anything is written, so a run that
// dies after the save knows the file is done.
void PlanOutput(Engine& engine, const CStringW& output) {
  LockFile::Append(engine.lockFd, "output", output);
  engine.plannedOutput = output;
}

// A script that fails is logged; the file goes on.
void RunJobScript(CWatchFolderConvertToPDF& job, CAcrobatDoc& document, const CStringW& output) {
  AVCommandStatus status = kAVCommandDone;
  DURING
    status = RunJavaScript(document, job.Script);
    HANDLER
    status = -1;
  END_HANDLER
  if (status != kAVCommandDone) {
    CStringW message;
    message.Format(u"Script failed to execute on %s.", output.GetString());
    job.Log(message);
  }
}

// Saved under a hidden temporary name and renamed into place: the output
// name never shows a half-written file, and a rename never replaces one.
// The document is closed either way.
bool SaveIntoPlace(CAcrobatDoc& document, const CStringW& asked, CStringW& output, Engine& engine) {
  CStringW tempFolder = TempOutputFolder(output, PartFolderLeaf());
  CStringW temp = tempFolder + GetFileName(output);
  CreateParentFolder(temp);
  bool saved = false;
  DURING
    saved = document.SaveAs(temp);
    HANDLER
    saved = false;
  END_HANDLER
  document.Close();
  if (saved) {
    // The move never replaces: a name another process (or a user) took
    // since it was planned sends the output to the next free one, which
    // goes into the lock before the move.
    DWORD error = 0;
    CStringW target = asked;
    saved = MoveToFreeName(temp, target, true, error, [&](const CStringW& next) {
      if (next == output) return;
      output = next;
      PlanOutput(engine, output);
    });
  }
  // Empty after the rename; what a failed save left goes with it.
  if (!saved || ::rmdir(FsPathFromWin(tempFolder).c_str()) != 0) DeleteFolderTree(tempFolder);
  return saved;
}

}  // namespace

bool CWatchFolderConvertToPDF::ProcessFile() {
  Engine& engine = WatchFolderEngineAccess::Of(*this);
  CStringW input = CurrentFile;
  auto fail = [&](const CStringW& reason) {
    Succeeded = false;
    engine.failReason = reason;
    LockFile::Append(engine.lockFd, "reason", reason);
    Log(reason);
    return false;
  };
  if (!HasOutputFolder()) return fail(u"Error: Output folder is not specified.");
  CAcrobatDoc document;
  CStringW extension = GetFileExtension(input);
  const bool isPdf = extension.CompareNoCase(u"pdf") == 0;
  Succeeded = OpenOrConvert(document, input, isPdf, DoNotConvertExtensions) && document.GetPDDoc() != nullptr;
  if (!Succeeded) return fail(NotOpenedMessage(document, input, isPdf));
  ApplyTextRecognition(document);
  // The folder itself, whether or not its path ends in a separator.
  CreateParentFolder(PathInFolder(OutputFolder, u"x"));
  // What runs killed while saving here left goes, once per output folder
  // in the watch folder's run.
  std::set<std::string>& cleared = engine.run.Cache<ClearedFolders>().folders;
  if (cleared.insert(FsPathFromWin(OutputFolder)).second) RemoveStalePartFiles(FsPathFromWin(OutputFolder));
  CStringW name;
  if (!NameOutput(*this, document, input, name)) {
    CStringW message;
    message.Format(u"ERROR: File naming settings are not generating a correct file name for %s.", input.GetString());
    document.Close();
    return fail(message);
  }
  const CStringW asked = PathInFolder(OutputFolder, name);
  CStringW output = asked;
  MakeUniqueCopyName(output);
  PlanOutput(engine, output);
  if (SetProperties) document.SetDocumentProperties(DocProperties);
  if (RunScript && !Script.IsEmpty()) RunJobScript(*this, document, output);
  ApplyReduceFileSize(document);
  int pages = document.GetPageCount();
  if (!SaveIntoPlace(document, asked, output, engine)) {
    engine.plannedOutput.Empty();
    CStringW message;
    message.Format(u"Error: File %s did not save to %s.", input.GetString(), output.GetString());
    return fail(message);
  }
  Succeeded = true;
  CStringW message;
  message.Format(u"File %s converted to %s. (Number of pages: %d).", input.GetString(), output.GetString(), pages);
  Log(message);
  return true;
}

bool CWatchFolderConvertToPDF::HasOutputFolder() {
  OutputFolder.Trim();
  return !OutputFolder.IsEmpty();
}

bool CWatchFolderConvertToPDF::SetOutputFolder(const CStringW& path) {
  if (path.IsEmpty()) return false;
  OutputFolder = path;
  OutputFolder.Trim();
  if (OutputFolder.IsEmpty()) return false;
  AddTrailingSlash(OutputFolder);
  return IsFolder(OutputFolder);
}

void CWatchFolderConvertToPDF::LoadConverterExtensions() {
  CStringArrayW found;
  GetToPdfConverterExtensions(found);
  CStringArrayW list;
  for (INT_PTR i = 0; i < found.GetSize(); ++i)
    if (!found[i].IsEmpty()) list.Add(found[i]);
  list.Add(u"csv");
  SetExtensions(list);
}

void CWatchFolderConvertToPDF::SetExtensions(const CStringArrayW& extensions) {
  AllowedExtensions.RemoveAll();
  for (INT_PTR i = 0; i < extensions.GetSize(); ++i) {
    CStringW extension = extensions[i];
    extension.Trim();
    extension.MakeLower();
    if (!extension.IsEmpty()) AllowedExtensions.SetAt(extension, 0);
  }
}

void CWatchFolderConvertToPDF::GetExtensionsText(CStringW& text) const {
  std::vector<CStringW> keys;
  POSITION pos = AllowedExtensions.GetStartPosition();
  while (pos) {
    CStringW key;
    int value = 0;
    AllowedExtensions.GetNextAssoc(pos, key, value);
    keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end(),
            [](const CStringW& a, const CStringW& b) { return a.Compare(b.GetString()) < 0; });
  text.Empty();
  for (const CStringW& key : keys) text += key + u"\n";
}

// ---------------------------------------------------------------- rename

CWatchFolderConvertAndRename::CWatchFolderConvertAndRename() { JobName = u"Auto-Rename PDF Files"; }

bool CWatchFolderConvertAndRename::ApplyTextRecognition(CAcrobatDoc& document) {
  if (!RunTextRecognition) return true;
  AVCommandStatus status = RunPaperCaptureCommand(document);
  if (status == kAVCommandDone) return true;
  CStringW message;
  message.Format(u"ERROR: Recognize Text command did not complete successfully - error code: %d.",
                 static_cast<int>(status));
  Log(message);
  return false;
}

bool CWatchFolderConvertAndRename::ApplyReduceFileSize(CAcrobatDoc& document) {
  if (!ReduceFileSize) return true;
  AVCommandStatus status = RunReduceFileSizeCommand(document);
  if (status == kAVCommandDone) return true;
  CStringW message;
  message.Format(u"ERROR: Reduce file size command did not complete successfully - %d.", static_cast<int>(status));
  Log(message);
  return false;
}

bool CWatchFolderConvertAndRename::GetOutputName(CAcrobatDoc& document, const CStringW& inputPath, CStringW& name) {
  if (!RenameFiles) return CWatchFolderConvertToPDF::GetOutputName(document, inputPath, name);
  CStringW message;
  if (AutoRenameSettings.IsEmpty() || !FileExists(AutoRenameSettings)) {
    message.Format(u"ERROR: Settings file does not exist - %s.", AutoRenameSettings.GetString());
    Log(message);
    return false;
  }
  HostCab cab(ReadCabFromFile(AutoRenameSettings.GetString()));
  if (!cab) {
    message.Format(u"ERROR: Failed to open settings file - %s.", AutoRenameSettings.GetString());
    Log(message);
    return false;
  }
  if (!ASCabKnown(cab.get(), "NamePart0")) {
    cab.reset();
    return CWatchFolderConvertToPDF::GetOutputName(document, inputPath, name);
  }
  CStringW fullPath;
  CStringArrayW messages;
  bool named = ComputeRenamedFileName(document, cab.get(), fullPath, name, messages);
  return named && !name.IsEmpty();
}

// ---------------------------------------------------------------- frame

void SetWatchFolderFlag(bool watch) { gWatchFlag = watch; }

void SetWatchFolderSavedHookForTests(WatchFolderSavedHook hook) { gSavedHook = hook; }

namespace {

void PollWatchFolderSlice() {
  CWatchFolderConvertAndRename& job = GetWatchFolderJob();
  if (job.TimeInterval > 0) {
    job.Poll();
    return;
  }
  // Without an interval the job keeps going for a slice of each idle call,
  // so a folder of many files drains quickly. The host calls every second;
  // the rest of the second (and the time between files) is the host's, so
  // it still answers its menus and signals.
  constexpr auto kSlice = std::chrono::milliseconds(900);
  auto end = std::chrono::steady_clock::now() + kSlice;
  while (job.Poll() && std::chrono::steady_clock::now() < end) {
  }
}

}  // namespace

void PollWatchFolder(void*) {
  if (!gWatchFlag) return;
  try {
    PollWatchFolderSlice();
  } catch (...) {
    LogLine(u"The watch folder's poll failed.");
  }
}
