#include "win/FsPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "win/RunIdentity.h"
#include "win/UnnamedLinkRoad.h"

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string FsPathFromWin(const char* utf8) { return FsPathFromWin(std::string(utf8 ? utf8 : "")); }

std::string FsPathFromWin(const CStringA& path) { return FsPathFromWin(path.GetStdString()); }

std::string FsPathFromWin(const CStringW& path) { return FsPathFromWin(ToUtf8(path.GetStdString())); }

std::string FsPathFromWin(const std::string& utf8) {
  std::string path(utf8);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }

  std::string_view rest(path);
  bool unc = false;
  if (StartsWith(rest, "//?/UNC/")) {
    rest.remove_prefix(8);
    unc = true;
  } else if (StartsWith(rest, "//?/")) {
    rest.remove_prefix(4);
  } else if (StartsWith(rest, "//")) {
    rest.remove_prefix(2);
    unc = true;
  }

  std::string out = unc ? "//" : "";
  out.reserve(out.size() + rest.size());
  if (!unc && rest.size() >= 2 && IsDriveLetter(rest[0]) && rest[1] == ':') {
    rest.remove_prefix(2);
    if (rest.empty()) return "/";
  }
  for (char c : rest) {
    // Skip a separator that follows one (or follows the UNC "//").
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  return out;
}

CStringA WinPathFromFs(const std::string& path) { return CStringA(path); }

CStringW WinPathFromFsW(const std::string& path) { return ToWide(CStringA(path)); }

int OpenRegularFile(const std::string& fsPath, int flags, unsigned mode) {
  struct stat st {};
  return OpenRegularFile(fsPath, flags, mode, st);
}

int OpenRegularFile(const std::string& fsPath, int flags, unsigned mode, struct stat& st) {
  int fd;
  // O_NOCTTY: a terminal named by mistake is refused, never made the
  // controlling terminal of a program started in a session of its own.
  do fd = ::open(fsPath.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode));
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A FIFO opened for writing with no reader answers ENXIO.
    if (errno == ENXIO) errno = ENODEV;
    return -1;
  }
  st = {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    ::close(fd);
    errno = err;
    return -1;
  }
  // The status flags are the caller's and O_NONBLOCK: they are set without
  // asking for them first. F_SETFL takes only the flags it may change
  // (O_APPEND, O_DIRECT, O_NOATIME, O_ASYNC, O_NONBLOCK) and leaves the
  // access mode and the open-only flags as they are, and an open that
  // succeeded with O_DIRECT or O_NOATIME has them already, so setting the
  // caller's flags leaves exactly O_NONBLOCK cleared. The call stays even
  // for a regular file, where O_NONBLOCK mostly does nothing: a FUSE file
  // system is handed the flag with every read and may answer EAGAIN.
  if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, flags);
  return fd;
}

std::string NotRegularFileReason(const std::string& fsPath) {
  struct stat st {};
  if (::stat(fsPath.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::string();
  if (S_ISDIR(st.st_mode)) return "is a folder";
  if (S_ISFIFO(st.st_mode)) return "is a FIFO";
  if (S_ISSOCK(st.st_mode)) return "is a socket";
  return "is a device";
}

SmallFileRead ReadSmallFile(const std::string& fsPath, size_t limit, std::string& bytes, std::string* why) {
  bytes.clear();
  auto answer = [&](SmallFileRead result, const std::string& reason) {
    if (why) *why = reason;
    if (result != SmallFileRead::Read) bytes.clear();
    return result;
  };
  int fd = OpenRegularFile(fsPath, O_RDONLY);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT) return answer(SmallFileRead::Missing, std::strerror(err));
    std::string reason = NotRegularFileReason(fsPath);
    if (err == ENODEV || err == EISDIR || !reason.empty())
      return answer(SmallFileRead::NotRegular,
                    (reason.empty() ? "is not" : reason + ", not") + std::string(" a regular file"));
    return answer(SmallFileRead::Failed, std::strerror(err));
  }
  const std::string tooLarge = "is larger than " + std::to_string(limit) + " bytes";
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 0) {
    int err = errno;
    ::close(fd);
    return answer(SmallFileRead::Failed, std::strerror(err));
  }
  if (static_cast<unsigned long long>(st.st_size) > limit) {
    ::close(fd);
    return answer(SmallFileRead::TooLarge, tooLarge);
  }
  // The size said may be wrong (a file still growing, a file of the proc
  // file system that says 0): read until the end, one byte past the
  // limit at most. The bytes the size says go straight into the buffer,
  // sized once; only what comes past them is read a piece at a time.
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  char piece[65536];
  for (;;) {
    const bool within = got < bytes.size();
    ssize_t n = within ? ::read(fd, &bytes[got], bytes.size() - got) : ::read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return answer(SmallFileRead::Failed, std::strerror(err));
    }
    if (n == 0) break;
    if (got + static_cast<size_t>(n) > limit) {
      ::close(fd);
      return answer(SmallFileRead::TooLarge, tooLarge);
    }
    if (!within) bytes.append(piece, static_cast<size_t>(n));
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return answer(SmallFileRead::Read, std::string());
}

namespace {

constexpr std::string_view kPartMark = ".folinar-part-";
// The longest leaf most Linux file systems take, in bytes.
constexpr size_t kMaxLeafBytes = 255;

}  // namespace

namespace {

// "." + leaf + tail, the leaf shortened when that would pass 255 bytes: it
// keeps its start, cut at a character boundary, and a digest of the whole
// leaf, so the name fits and two long leaves sharing a start stay apart.
std::string HiddenLeaf(const std::string& leaf, const std::string& tail) {
  if (1 + leaf.size() + tail.size() <= kMaxLeafBytes) return "." + leaf + tail;
  uint32_t digest = 2166136261u;
  for (unsigned char c : leaf) digest = (digest ^ c) * 16777619u;
  char hex[10];
  std::snprintf(hex, sizeof hex, "~%08x", digest);
  size_t keep = kMaxLeafBytes - 1 - tail.size() - (sizeof hex - 1);
  while (keep > 0 && (static_cast<unsigned char>(leaf[keep]) & 0xC0) == 0x80) --keep;
  return "." + leaf.substr(0, keep) + hex + tail;
}

}  // namespace

std::string PartFileLeaf(const std::string& leaf) {
  return HiddenLeaf(leaf, std::string(kPartMark) + ThisProcessIdentity().Text());
}

std::string PartFolderLeaf(const RunIdentity& owner) { return std::string(kPartMark) + owner.Text(); }

std::string PartFilePath(const std::string& target) {
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + PartFileLeaf(leaf);
}

int RenameFileAt(int dirFd, const std::string& from, const std::string& to, bool replace) {
  if (replace) return ::renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0 ? 0 : errno;
  if (::renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: test, then rename.
  struct stat st {};
  if (::fstatat(dirFd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0 ? 0 : errno;
}

namespace {

constexpr std::string_view kNameMark = ".folinar-name";

void (*g_noteHidden)(const std::string&, const FileId&) = nullptr;
void (*g_forgetHidden)(const std::string&) = nullptr;
void (*g_say)(const std::string&) = nullptr;

void NoteHidden(const std::string& path, const FileId& id) {
  if (g_noteHidden) g_noteHidden(path, id);
}

void ForgetHidden(const std::string& path) {
  if (g_forgetHidden) g_forgetHidden(path);
}

// Says a line once in the process: a folder holding thousands of another
// run's hidden files, or a name met again and again, is said once.
void SayOnce(const std::string& key, const std::string& line) {
  if (!g_say) return;
  static std::mutex lock;
  static std::set<std::string> said;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!said.insert(key).second) return;
  }
  g_say(line);
}

std::string Shown(const std::string& folder) { return folder.empty() ? std::string(".") : folder; }

void SayRemoved(const std::string& folder, const std::string& owner) {
  SayOnce("removed\n" + folder + "\n" + owner,
          "removed in " + Shown(folder) + " the hidden names of run " + owner + ", which has ended");
}

void SayLeftAlone(const std::string& folder, const std::string& owner, RunLiveness liveness) {
  SayOnce("alone\n" + folder + "\n" + owner,
          "left alone in " + Shown(folder) + " the hidden names of run " + owner +
              (liveness == RunLiveness::Foreign ? ", of another machine, boot or container"
                                                : ", which this process cannot look up"));
}

// What stands under a hidden name of ours and is no run's.
void SayNotOfARun(const std::string& key, const std::string& path, const std::string& what) {
  SayOnce("not\n" + key, "left alone: " + path + " is " + what + ", not a hidden name a run made");
}

bool IsNameMarkLeaf(std::string_view leaf) {
  return leaf.size() > 1 + kNameMark.size() && leaf[0] == '.' &&
         leaf.compare(leaf.size() - kNameMark.size(), kNameMark.size(), kNameMark) == 0;
}

std::string FolderPrefix(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string MarkPathOf(const std::string& target) {
  std::string folder = FolderPrefix(target);
  return folder + NameMarkLeaf(target.substr(folder.size()));
}

std::string WhatStands(mode_t mode) {
  if (S_ISLNK(mode)) return "a link that names no run";
  if (S_ISREG(mode)) return "a file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

// What stands under a mark's name (relative to dirFd). Only a link naming a
// run is a mark; a run that may live (this machine's running, another
// machine's, one that cannot be looked up) holds the name by it.
struct MarkLook {
  enum Kind { None, Hold, DeadRun, NotAMark } kind = None;
  std::string owner;  // the identity a mark names
  RunLiveness liveness = RunLiveness::Unknown;
  std::string what;  // what stands there when it is no mark
};

// A mark's target: an identity's text is far shorter.
constexpr size_t kMarkTextBytes = 64;

std::string MarkTarget(int dirFd, const std::string& path) {
  char text[kMarkTextBytes];
  ssize_t n = ::readlinkat(dirFd, path.c_str(), text, sizeof text);
  return n > 0 && static_cast<size_t>(n) < sizeof text ? std::string(text, static_cast<size_t>(n)) : std::string();
}

MarkLook LookAtMark(int dirFd, const std::string& path) {
  MarkLook look;
  struct stat st {};
  if (::fstatat(dirFd, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return look;
  RunIdentity owner;
  const std::string target = S_ISLNK(st.st_mode) ? MarkTarget(dirFd, path) : std::string();
  // A link naming a process id alone (an earlier form of the mark) says
  // nothing of the run: it holds nothing, and is left alone.
  if (!RunIdentity::Parse(target, owner)) {
    look.kind = MarkLook::NotAMark;
    look.what = WhatStands(st.st_mode);
    return look;
  }
  look.owner = target;
  look.liveness = JudgeRun(owner);
  look.kind = look.liveness == RunLiveness::Dead ? MarkLook::DeadRun : MarkLook::Hold;
  return look;
}

// Removes a dead run's mark (path relative to dirFd). It is taken aside
// first, under a name of this process's own: of two runs meeting one dead
// run's mark only one moves it, and a fresh mark made in between is put
// back, never removed. True when removed.
bool RemoveDeadMark(int dirFd, const std::string& path, const std::string& owner) {
  static std::atomic<unsigned> count{0};
  const std::string aside = FolderPrefix(path) + ".stale-" + ThisProcessIdentity().Text() + "-" +
                            std::to_string(count++) + std::string(kNameMark);
  if (::renameat(dirFd, path.c_str(), dirFd, aside.c_str()) != 0) return false;
  if (MarkTarget(dirFd, aside) == owner) return ::unlinkat(dirFd, aside.c_str(), 0) == 0;
  RenameFileAt(dirFd, aside, path, false);
  return false;
}

// A name held by this process: what it expects to find when its output is
// placed, and its mark (empty when none could be made).
struct Hold {
  bool replace = false;
  FileStamp stamp;
  std::string mark;
};

// The holds of this process, and the folders it made marks in (each in
// the journal once: a split makes and removes thousands of marks in one
// folder, and two journal writes for each cost it more than the marks). A
// normal end gives up those still held (a run that named an output and
// never wrote it) and takes the folders out of the journal; a child forked
// from the process leaves them to their owner.
struct Holds {
  std::mutex lock;
  std::unordered_map<std::string, Hold> held;
  std::set<std::string> folders;
  pid_t owner = ::getpid();
  ~Holds() {
    if (owner != ::getpid()) return;
    for (const auto& entry : held)
      if (!entry.second.mark.empty()) ::unlink(entry.second.mark.c_str());
    for (const auto& folder : folders) ForgetHidden(folder);
  }
};

Holds& TheHolds() {
  static Holds holds;
  return holds;
}

// The journal's entry for the marks of a folder, noted before the first
// mark there, so that a run killed at any moment after it leaves no mark
// the next start does not look for. The folder's own id goes with it: the
// next start clears only that very folder, whatever its path leads to by
// then.
void NoteMarkFolder(const std::string& mark) {
  const std::string folder = FolderPrefix(mark);
  const std::string entry = folder + std::string(kNameMark);
  Holds& holds = TheHolds();
  {
    std::lock_guard<std::mutex> guard(holds.lock);
    if (holds.folders.count(entry) > 0) return;
  }
  FileId id;
  if (!GetFileId(folder.empty() ? std::string(".") : folder, id)) return;
  std::lock_guard<std::mutex> guard(holds.lock);
  if (holds.folders.insert(entry).second) NoteHidden(entry, id);
}

// What stands under a mark's name that is no mark of a run: MakeMark's
// answer when it made none for that reason.
constexpr int kNotAMark = -1;

// Makes the mark exclusively; a dead run's mark under its name is removed
// first. 0, kNotAMark, EEXIST when a run that may live holds the name, or
// another errno value.
int MakeMark(const std::string& mark) {
  NoteMarkFolder(mark);
  const std::string owner = ThisProcessIdentity().Text();
  const std::string folder = FolderPrefix(mark);
  for (int attempt = 0;; ++attempt) {
    if (::symlink(owner.c_str(), mark.c_str()) == 0) return 0;
    const int error = errno;
    if (error != EEXIST || attempt > 1) return error;
    const MarkLook look = LookAtMark(AT_FDCWD, mark);
    switch (look.kind) {
      case MarkLook::None:  // gone meanwhile
        break;
      case MarkLook::NotAMark: SayNotOfARun(mark, mark, look.what); return kNotAMark;
      case MarkLook::Hold:
        if (look.liveness != RunLiveness::Alive) SayLeftAlone(folder, look.owner, look.liveness);
        return EEXIST;
      case MarkLook::DeadRun:
        if (!RemoveDeadMark(AT_FDCWD, mark, look.owner)) return EEXIST;
        SayRemoved(folder, look.owner);
        break;
    }
  }
}

// A hold without a mark of its own still passes over a name a run that may
// live holds by its mark (its output may be placed any moment); a dead
// run's mark goes. EEXIST, or EOPNOTSUPP (no mark is made).
int LookBeforeTableHold(const std::string& mark) {
  struct stat st {};
  if (::lstat(mark.c_str(), &st) != 0) return EOPNOTSUPP;
  const MarkLook look = LookAtMark(AT_FDCWD, mark);
  const std::string folder = FolderPrefix(mark);
  if (look.kind == MarkLook::Hold) {
    if (look.liveness != RunLiveness::Alive) SayLeftAlone(folder, look.owner, look.liveness);
    return EEXIST;
  }
  if (look.kind == MarkLook::DeadRun && RemoveDeadMark(AT_FDCWD, mark, look.owner)) SayRemoved(folder, look.owner);
  if (look.kind == MarkLook::NotAMark) SayNotOfARun(mark, mark, look.what);
  return EOPNOTSUPP;
}

bool HeldName(const std::string& target, Hold& hold) {
  Holds& holds = TheHolds();
  std::lock_guard<std::mutex> guard(holds.lock);
  auto it = holds.held.find(target);
  if (it == holds.held.end()) return false;
  hold = it->second;
  return true;
}

// What placing a held output may do: 0 with replace set when the file the
// hold expects stands there, 0 without it when nothing stands, EEXIST when
// anything else does. A hold that expects nothing needs no look: the link
// (or the rename that replaces nothing) says EEXIST itself.
int PlacingHeld(const std::string& target, const Hold& hold, bool& replace) {
  replace = false;
  if (!hold.replace) return 0;
  FileStamp standing;
  replace = GetFileStamp(target, standing);
  return !replace || standing == hold.stamp ? 0 : EEXIST;
}

}  // namespace

std::string NameMarkLeaf(const std::string& leaf) { return HiddenLeaf(leaf, std::string(kNameMark)); }

bool GetFileStamp(const std::string& fsPath, FileStamp& stamp) {
  struct stat st {};
  if (fsPath.empty() || ::lstat(fsPath.c_str(), &st) != 0) return false;
  stamp.device = static_cast<unsigned long long>(st.st_dev);
  stamp.inode = static_cast<unsigned long long>(st.st_ino);
  stamp.changedSeconds = static_cast<long long>(st.st_ctim.tv_sec);
  stamp.changedNanoseconds = static_cast<long>(st.st_ctim.tv_nsec);
  return true;
}

struct timespec CoarseNow() {
  struct timespec now {};
  if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

long long StampGranularityNs(const struct timespec& changed) {
  constexpr long long kSecond = 1000000000LL;
  if (changed.tv_nsec == 0) return changed.tv_sec % 2 == 0 ? 2 * kSecond : kSecond;
  // A Linux kernel ticks at least 100 times a second; a Windows server
  // stamps on its clock's tick of about 16 ms.
  long long granularity = 20000000;
  struct timespec tick {};
  if (::clock_getres(CLOCK_REALTIME_COARSE, &tick) == 0 && tick.tv_sec == 0 && tick.tv_nsec > granularity)
    granularity = tick.tv_nsec;
  return granularity;
}

bool FileStatus::SameAs(const FileStatus& other) const {
  auto same = [](const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  return device == other.device && inode == other.inode && size == other.size && same(modified, other.modified) &&
         same(changed, other.changed);
}

namespace {

// Whether the file system's granularity and the margin have surely passed
// between the change and now (times compared in seconds first: a time
// read from a file is not trusted to fit in nanoseconds).
bool LongPast(const struct timespec& changed, const struct timespec& now) {
  constexpr long long kSecond = 1000000000LL;
  const long long wait = StampGranularityNs(changed) + kClockMarginNs;
  if (changed.tv_sec > now.tv_sec) return false;
  if (changed.tv_sec < now.tv_sec - wait / kSecond - 2) return true;
  const long long since =
      (static_cast<long long>(now.tv_sec) - changed.tv_sec) * kSecond + now.tv_nsec - changed.tv_nsec;
  return since > wait;
}

}  // namespace

FileStatus FileStatusOf(const struct stat& st) {
  FileStatus status;
  status.device = static_cast<unsigned long long>(st.st_dev);
  status.inode = static_cast<unsigned long long>(st.st_ino);
  status.size = static_cast<long long>(st.st_size);
  status.modified = st.st_mtim;
  status.changed = st.st_ctim;
  status.steady = LongPast(st.st_ctim, CoarseNow());
  return status;
}

bool GetFileStatus(const std::string& fsPath, FileStatus& status) {
  struct stat st {};
  if (::stat(fsPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  status = FileStatusOf(st);
  return true;
}

int HoldOutputName(const std::string& fsPath, const FileStamp* replacing, HoldKind kind) {
  Holds& holds = TheHolds();
  {
    std::lock_guard<std::mutex> guard(holds.lock);
    if (holds.held.count(fsPath) > 0) return EEXIST;
  }
  const bool marked = kind == HoldKind::Marked || replacing;
  const std::string mark = MarkPathOf(fsPath);
  int error = marked ? MakeMark(mark) : LookBeforeTableHold(mark);
  // Something that is no run's mark stands under the mark's name: it holds
  // nothing, and the name is held in the table alone, unless the output
  // would replace a file: without a mark two runs could both replace it,
  // so the output takes another name.
  if (error == kNotAMark) error = replacing ? EEXIST : EOPNOTSUPP;
  if (error == EEXIST || error == ENOENT) return error;
  // A folder that takes no link, or a hold without a mark: the name is
  // held in the table only, and the placing still never replaces what it
  // did not expect.
  Hold hold;
  if (error == 0) hold.mark = mark;
  // Looked at only once the mark stands: a run that placed its output
  // under the name and gave its mark up before this one was made is seen
  // here. A name the caller listed free is not looked at again: without a
  // mark of its own the hold keeps no other run off the name, and what
  // came there since is met by the exclusive placing all the same.
  FileStamp standing;
  const bool look = replacing || kind != HoldKind::TableOnlyListed;
  if (look && GetFileStamp(fsPath, standing)) {
    if (!replacing || !(standing == *replacing)) {
      if (!hold.mark.empty()) ::unlink(mark.c_str());
      return EEXIST;
    }
    hold.replace = true;
    hold.stamp = standing;
  }
  std::lock_guard<std::mutex> guard(holds.lock);
  holds.held.emplace(fsPath, std::move(hold));
  return 0;
}

void ReleaseOutputName(const std::string& fsPath) {
  Holds& holds = TheHolds();
  std::string mark;
  {
    std::lock_guard<std::mutex> guard(holds.lock);
    auto it = holds.held.find(fsPath);
    if (it == holds.held.end()) return;
    mark = std::move(it->second.mark);
    holds.held.erase(it);
  }
  // Made exclusively by this process, and moved by another only once this
  // one has ended: the mark is still this process's own.
  if (!mark.empty()) ::unlink(mark.c_str());
}

bool RemoveStaleMark(const std::string& fsPath) {
  const std::string folder = FolderPrefix(fsPath);
  if (!IsNameMarkLeaf(std::string_view(fsPath).substr(folder.size()))) return false;
  const MarkLook look = LookAtMark(AT_FDCWD, fsPath);
  if (look.kind != MarkLook::DeadRun || !RemoveDeadMark(AT_FDCWD, fsPath, look.owner)) return false;
  SayRemoved(folder, look.owner);
  return true;
}

void SetHiddenNameJournal(void (*note)(const std::string&, const FileId&), void (*forget)(const std::string&)) {
  g_noteHidden = note;
  g_forgetHidden = forget;
}

void SetHiddenNameNotice(void (*say)(const std::string&)) { g_say = say; }

namespace {

// How deep a dead run's part folder is cleared: its outputs lie flat in it,
// and nothing a run makes goes deeper.
constexpr size_t kMostPartFolderDepth = 16;

// Removes the folder `name` in dirFd with everything in it, never through
// a link (a link in it is removed as a name). A level deeper than the
// bound is left, and so its folders. True when the folder is gone.
bool RemoveTreeAt(int dirFd, const std::string& name) {
  struct Level {
    DIR* dir;
    std::string name;
  };
  std::vector<Level> levels;
  auto enter = [&](int parent, const char* leaf) {
    int fd = ::openat(parent, leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
      if (fd >= 0) ::close(fd);
      return;
    }
    levels.push_back({dir, leaf});
  };
  enter(dirFd, name.c_str());
  if (levels.empty()) return false;
  bool removed = false;
  while (!levels.empty()) {
    Level& level = levels.back();
    const int fd = ::dirfd(level.dir);
    dirent* entry = ::readdir(level.dir);
    if (!entry) {
      const std::string leaf = level.name;
      ::closedir(level.dir);
      levels.pop_back();
      const int parent = levels.empty() ? dirFd : ::dirfd(levels.back().dir);
      removed = ::unlinkat(parent, leaf.c_str(), AT_REMOVEDIR) == 0;
      continue;
    }
    const std::string_view leaf(entry->d_name);
    if (leaf == "." || leaf == "..") continue;
    if (::unlinkat(fd, entry->d_name, 0) == 0) continue;
    if (errno == EISDIR && levels.size() < kMostPartFolderDepth) enter(fd, entry->d_name);
  }
  return removed;
}

}  // namespace

void RemoveStalePartFilesIn(int dirFd, const std::string& folder) {
  // A description of its own: the caller's descriptor keeps its place.
  int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!dir) {
    if (fd >= 0) ::close(fd);
    return;
  }
  while (dirent* entry = ::readdir(dir)) {
    const std::string name(entry->d_name);
    if (IsNameMarkLeaf(name)) {
      const MarkLook look = LookAtMark(dirFd, name);
      if (look.kind == MarkLook::DeadRun && RemoveDeadMark(dirFd, name, look.owner)) SayRemoved(folder, look.owner);
      if (look.kind == MarkLook::Hold && look.liveness != RunLiveness::Alive)
        SayLeftAlone(folder, look.owner, look.liveness);
      if (look.kind == MarkLook::NotAMark) SayNotOfARun(folder, Shown(folder) + "/" + name, look.what);
      continue;
    }
    // A part file, "." + leaf + ".folinar-part-" + its run, or a run's own
    // folder of outputs being saved, ".folinar-part-" + its run.
    const size_t mark = name.rfind(kPartMark);
    if (name.size() < 2 || name[0] != '.' || mark == std::string::npos) continue;
    RunIdentity owner;
    if (!RunIdentity::Parse(std::string_view(name).substr(mark + kPartMark.size()), owner)) {
      SayNotOfARun(folder, Shown(folder) + "/" + name, "named by no run (an earlier form, or not ours)");
      continue;
    }
    const RunLiveness liveness = JudgeRun(owner);
    if (liveness == RunLiveness::Alive) continue;
    if (liveness != RunLiveness::Dead) {
      SayLeftAlone(folder, owner.Text(), liveness);
      continue;
    }
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool partFolder = mark == 0;
    const bool removed = partFolder ? S_ISDIR(st.st_mode) && RemoveTreeAt(dirFd, name)
                                    : S_ISREG(st.st_mode) && ::unlinkat(dirFd, name.c_str(), 0) == 0;
    if (removed) SayRemoved(folder, owner.Text());
  }
  ::closedir(dir);
}

void RemoveStalePartFiles(const std::string& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  RemoveStalePartFilesIn(fd, folder);
  ::close(fd);
}

namespace {

constexpr std::string_view kTempMark = ".folinar-tmp-";
constexpr std::string_view kFill = "XXXXXX";

// The default template for a target: its hidden name with a mark, the leaf
// cut at a character boundary so the filled-in name still fits.
std::string DefaultTempTemplate(const std::string& target) {
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
  size_t room = kMaxLeafBytes - 1 - kTempMark.size() - kFill.size();
  if (leaf.size() > room) {
    size_t keep = room;
    while (keep > 0 && (static_cast<unsigned char>(leaf[keep]) & 0xC0) == 0x80) --keep;
    leaf.resize(keep);
  }
  return folder + "." + leaf + std::string(kTempMark) + std::string(kFill);
}

// Fills the template's trailing "XXXXXX" with random letters.
void FillTemplate(std::string& name, int attempt) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6];
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    uint64_t mixed = static_cast<uint64_t>(::getpid()) * 2654435761u + static_cast<uint64_t>(attempt);
    for (unsigned char& r : random) r = static_cast<unsigned char>(mixed >>= 7);
  }
  for (size_t i = 0; i < sizeof random; ++i)
    name[name.size() - kFill.size() + i] = kLetters[random[i] % (sizeof kLetters - 1)];
}

bool IsTemplate(const std::string& name) {
  return name.size() >= kFill.size() && name.compare(name.size() - kFill.size(), kFill.size(), kFill) == 0;
}

// Creates a new file from a template ending in "XXXXXX", never opening one
// that exists. The descriptor, or -1 with errno.
int CreateExclusive(std::string& name, unsigned mode) {
  if (!IsTemplate(name)) {
    errno = EINVAL;
    return -1;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    FillTemplate(name, attempt);
    int fd;
    do fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A file without a name is given one through its entry under
// /proc/self/fd, which any process may link; without /proc none is made.
bool CanNameUnnamedFiles();

// A file without a name in the folder (relative to dirFd), or -1.
int CreateUnnamedIn(int dirFd, const char* folder, unsigned mode) {
  if (!CanNameUnnamedFiles()) {
    errno = EOPNOTSUPP;
    return -1;
  }
  int fd;
  do fd = ::openat(dirFd, folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Set once a link of a descriptor itself was refused to this process; the
// answer holds for the whole run.
std::atomic<bool> emptyPathRefused{false};

// Gives the file without a name the name (relative to dirFd); never
// replaces anything (EEXIST). 0 or an errno value.
int LinkUnnamedIn(int fd, int dirFd, const std::string& name) {
  // A process allowed to link a descriptor itself saves the look-up of
  // its /proc entry. The kernel refuses one without CAP_DAC_READ_SEARCH
  // with ENOENT (or EPERM), as a missing folder does too: the first way is
  // given up only once the second got further than it.
  int refused = 0;
  if (!emptyPathRefused.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return errno;
    refused = errno;
  }
  char entry[40];
  std::snprintf(entry, sizeof entry, "/proc/self/fd/%d", fd);
  const int error = ::linkat(AT_FDCWD, entry, dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
  if (refused && error != refused) emptyPathRefused.store(true, std::memory_order_relaxed);
  return error;
}

bool CanNameUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

// A file without a name in the target's folder, or -1 where the kernel or
// the file system makes none (the caller then makes a named one).
int CreateUnnamed(const std::string& target, unsigned mode) {
  return CreateUnnamedIn(AT_FDCWD, FolderOf(target).c_str(), mode);
}

// Gives the file without a name the name; never replaces anything (EEXIST).
// 0 or an errno value.
int LinkUnnamed(int fd, const std::string& name) { return LinkUnnamedIn(fd, AT_FDCWD, name); }

// Makes a rename in the folder last: failures are not reported, since the
// target is already in place (and some file systems refuse to sync a
// folder).
void SyncFolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

UnnamedLinkRoad NextUnnamedLinkRoad() {
  return emptyPathRefused.load(std::memory_order_relaxed) ? UnnamedLinkRoad::ProcEntry : UnnamedLinkRoad::Descriptor;
}

int CreateUnnamedFileAt(int dirFd, unsigned mode) { return CreateUnnamedIn(dirFd, ".", mode); }

int LinkUnnamedFileAt(int fd, int dirFd, const std::string& name) { return LinkUnnamedIn(fd, dirFd, name); }

FileReplacement::FileReplacement(std::string target, unsigned mode, std::string tempTemplate, Temp temp,
                                 int unnamedMode)
    : m_target(std::move(target)),
      m_temp(tempTemplate.empty() ? DefaultTempTemplate(m_target) : std::move(tempTemplate)) {
  if (temp == Temp::UnnamedIfPossible && IsTemplate(m_temp)) {
    const unsigned made = unnamedMode >= 0 ? static_cast<unsigned>(unnamedMode) : mode;
    m_fd = CreateUnnamed(m_target, made);
    if (m_fd >= 0) {
      // What the umask (or the folder's default access list) left of the
      // mode: a commit that asks for it changes nothing.
      struct stat st {};
      if (unnamedMode >= 0 && ::fstat(m_fd, &st) == 0) m_madeMode = static_cast<int>(st.st_mode & 07777);
      m_unnamed = true;
      m_temp.clear();
      return;
    }
  }
  m_fd = CreateExclusive(m_temp, mode);
  if (m_fd < 0) {
    m_error = errno;
    m_temp.clear();
  }
}

FileReplacement::~FileReplacement() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_placed && !m_temp.empty()) ::unlink(m_temp.c_str());
}

int FileReplacement::Commit(bool sync) {
  if (m_fd < 0) return m_error ? m_error : EBADF;
  if (m_unnamed) return CommitUnnamed(sync, false);
  int error = !sync || ::fsync(m_fd) == 0 ? 0 : errno;
  if (::close(m_fd) != 0 && !error) error = errno;
  m_fd = -1;
  Hold hold;
  bool replace = true;
  if (!error && HeldName(m_target, hold)) error = PlacingHeld(m_target, hold, replace);
  if (!error) error = RenameFileAt(AT_FDCWD, m_temp, m_target, replace);
  if (error) {
    ::unlink(m_temp.c_str());
    m_temp.clear();
  }
  return Finish(error, sync);
}

int FileReplacement::Finish(int error, bool sync) {
  if (error) {
    m_error = error;
    return error;
  }
  m_placed = true;
  ReleaseOutputName(m_target);
  if (sync) SyncFolderOf(m_target);
  return 0;
}

int FileReplacement::CommitWithTargetMode(unsigned newFileMode, bool sync) {
  if (m_fd < 0) return m_error ? m_error : EBADF;
  if (m_unnamed) {
    if (m_madeMode != static_cast<int>(newFileMode)) ::fchmod(m_fd, static_cast<mode_t>(newFileMode));
    return CommitUnnamed(sync, true);
  }
  struct stat st {};
  ::fchmod(m_fd, ::stat(m_target.c_str(), &st) == 0 ? st.st_mode & 07777 : static_cast<mode_t>(newFileMode));
  return Commit(sync);
}

int FileReplacement::CommitUnnamed(bool sync, bool keepTargetMode) {
  int error = !sync || ::fsync(m_fd) == 0 ? 0 : errno;
  Hold hold;
  const bool held = HeldName(m_target, hold);
  bool replace = false;
  if (!error && held) error = PlacingHeld(m_target, hold, replace);
  if (!error && !replace) error = LinkUnnamed(m_fd, m_target);
  // The target stands (the file a held name expects, or, for a name not
  // held, whatever appeared while the file was written): it is replaced
  // in one step, as a named temporary file replaces it.
  if ((!error && replace) || (error == EEXIST && !held)) error = ReplaceByUnnamed(keepTargetMode);
  // Closed only now: the descriptor is what names the file. What a write
  // could not do was said by the write (and the sync), on the local file
  // systems that make files without a name.
  ::close(m_fd);
  m_fd = -1;
  return Finish(error, sync);
}

int FileReplacement::ReplaceByUnnamed(bool keepTargetMode) {
  struct stat st {};
  if (keepTargetMode && ::stat(m_target.c_str(), &st) == 0) ::fchmod(m_fd, st.st_mode & 07777);
  // The name it has for a moment is hidden and in the journal, so a
  // process killed in between leaves nothing the next start keeps.
  std::string folder = FolderPrefix(m_target);
  std::string hidden = folder + HiddenLeaf(m_target.substr(folder.size()), std::string(kTempMark) + std::string(kFill));
  // Noted with the file's own id: the next start removes the name only
  // while it is still this very file.
  FileId id;
  if (!GetFileId(m_fd, id)) return errno;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    FillTemplate(hidden, attempt);
    NoteHidden(hidden, id);
    error = LinkUnnamed(m_fd, hidden);
    if (error) ForgetHidden(hidden);
  }
  if (error) return error;
  if (::rename(hidden.c_str(), m_target.c_str()) != 0) {
    error = errno;
    ::unlink(hidden.c_str());
  }
  ForgetHidden(hidden);
  return error;
}

int CreateInPlaceOf(const std::string& target, unsigned mode) {
  std::string temp = DefaultTempTemplate(target);
  int fd = CreateExclusive(temp, mode);
  if (fd < 0) return -1;
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool WriteAllToFd(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int ReplaceFileContents(const std::string& target, std::string_view bytes, unsigned mode) {
  return ReplaceFileContents(
      target, [bytes](int fd) { return WriteAllToFd(fd, bytes.data(), bytes.size()); }, mode);
}

int ReplaceFileContents(const std::string& target, const std::function<bool(int fd)>& writeBytes, unsigned mode) {
  FileReplacement file(target, mode);
  if (file.error()) return file.error();
  errno = 0;
  if (!writeBytes(file.fd())) return errno ? errno : EIO;
  return file.Commit();
}

namespace {

FileId IdOf(const struct stat& st) {
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

}  // namespace

bool GetFileId(const std::string& fsPath, FileId& id) {
  struct stat st {};
  if (fsPath.empty() || ::stat(fsPath.c_str(), &st) != 0) return false;
  id = IdOf(st);
  return true;
}

bool GetFileId(int fd, FileId& id) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return false;
  id = IdOf(st);
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  FileId ia, ib;
  return GetFileId(a, ia) && GetFileId(b, ib) && ia == ib;
}

bool SameFile(int fd, const std::string& fsPath) {
  FileId ia, ib;
  return GetFileId(fd, ia) && GetFileId(fsPath, ib) && ia == ib;
}
