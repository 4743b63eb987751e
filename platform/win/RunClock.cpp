#include "win/RunClock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long long kNs = 1000000000LL;

long long Nanoseconds(const struct timespec& t) { return static_cast<long long>(t.tv_sec) * kNs + t.tv_nsec; }

long long ClockNow(clockid_t clock) {
  struct timespec now {};
  ::clock_gettime(clock, &now);
  return Nanoseconds(now);
}

long long BootNow() { return ClockNow(CLOCK_BOOTTIME); }

// What two clocks may drift apart by over a run that has lasted `elapsed`
// (a folder on another machine keeps its own, each kept in step to well
// under a thousandth), and the slack of reading them at all.
long long Margin(long long elapsedNs) { return kClockMarginNs + elapsedNs / 1000; }

// This process's start on the boot clock, from /proc/self/stat (in the
// system's clock ticks, so rounded down: the run counts from no later than
// it began); -1 when it cannot be read.
long long ProcessStartBootNs() {
  char text[1024];
  const int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  const ssize_t n = fd < 0 ? -1 : ::read(fd, text, sizeof text - 1);
  if (fd >= 0) ::close(fd);
  if (n <= 0) return -1;
  text[n] = 0;
  // The fields after the command's ")": the start is the 20th of them.
  const char* at = std::strrchr(text, ')');
  for (int field = 0; at && field < 20; ++field) at = std::strchr(at + 1, ' ');
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  if (!at || perSecond <= 0) return -1;
  const unsigned long long ticks = std::strtoull(at + 1, nullptr, 10);
  // No machine has been up for thirty years.
  if (ticks / static_cast<unsigned long long>(perSecond) > 1000000000ULL) return -1;
  const long long started =
      static_cast<long long>(ticks / static_cast<unsigned long long>(perSecond)) * kNs +
      static_cast<long long>(ticks % static_cast<unsigned long long>(perSecond)) * (kNs / perSecond);
  return started;
}

// Makes a file in the folder and reads the change time the file system
// gave it: the folder's clock now, to its granularity. A file without a
// name where the file system makes one (nothing is ever seen in the
// folder), else a hidden one made exclusively and removed at once (named as
// part files are, so a run killed in between leaves what the next start
// clears away). False when no file can be made there.
bool ReadFolderClock(const std::string& folder, struct timespec& stamp) {
  const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return false;
  struct stat st {};
  bool read = false;
  int fd = CreateUnnamedFileAt(dirFd, 0600);
  if (fd >= 0) {
    read = ::fstat(fd, &st) == 0;
    ::close(fd);
  } else {
    static std::atomic<unsigned> count{0};
    const std::string leaf = PartFileLeaf("folinar-clock-" + std::to_string(count++));
    fd = ::openat(dirFd, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      read = ::fstat(fd, &st) == 0;
      ::close(fd);
      ::unlinkat(dirFd, leaf.c_str(), 0);
    }
  }
  ::close(dirFd);
  if (read) stamp = st.st_ctim;
  return read;
}

// The folder of a path ("" for a bare name: the working folder).
std::string FolderOf(const std::string& fsPath) {
  const size_t slash = fsPath.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : fsPath.substr(0, slash);
}

}  // namespace

RunClock::RunClock() : RunClock(BootNow()) {}

RunClock::RunClock(long long startBootNs)
    : m_startBootNs(startBootNs), m_offsetNs(ClockNow(CLOCK_REALTIME) - BootNow()) {}

RunClock RunClock::FromProcessStart() {
  const long long now = BootNow();
  const long long started = ProcessStartBootNs();
  return RunClock(started < 0 || started > now ? now : started);
}

RunClock::RunClock(const RunClock& other) {
  std::lock_guard<std::mutex> guard(other.m_lock);
  m_startBootNs = other.m_startBootNs;
  m_offsetNs = other.m_offsetNs;
  m_folders = other.m_folders;
}

RunClock& RunClock::operator=(const RunClock& other) {
  if (this == &other) return *this;
  std::scoped_lock guard(m_lock, other.m_lock);
  m_startBootNs = other.m_startBootNs;
  m_offsetNs = other.m_offsetNs;
  m_folders = other.m_folders;
  return *this;
}

// The realtime clock moves with the boot clock but for a step (set by
// hand, or by a time service that steps): then the times files were
// stamped with before and after it do not tell order.
bool RunClock::ClockWasSet() const {
  const long long boot = BootNow();
  const long long offset = ClockNow(CLOCK_REALTIME) - BootNow();
  const long long drift = offset > m_offsetNs ? offset - m_offsetNs : m_offsetNs - offset;
  return drift > Margin(boot - m_startBootNs);
}

// Every time the folder stamps after the run began is later than its clock
// at the start less its granularity (a stamp is its clock cut down to
// it). That clock is at least the probe's stamp less the time since the
// start (measured to after the probe, so no shorter than it was).
RunClock::Folder RunClock::ReadFolder(const std::string& folder) const {
  Folder known;
  struct timespec probe {};
  if (!ReadFolderClock(folder, probe)) return known;
  const long long elapsed = BootNow() - m_startBootNs;
  // A clock before 1970 or past any date a file system keeps is no clock.
  if (probe.tv_sec <= 0 || probe.tv_sec > (1LL << 40) || probe.tv_nsec < 0 || probe.tv_nsec >= kNs || elapsed < 0)
    return known;
  const long long back = elapsed + StampGranularityNs(probe) + Margin(elapsed);
  long long seconds = static_cast<long long>(probe.tv_sec) - back / kNs;
  long long nanoseconds = probe.tv_nsec - back % kNs;
  if (nanoseconds < 0) {
    nanoseconds += kNs;
    --seconds;
  }
  known.known = true;
  known.start = {seconds, static_cast<long>(nanoseconds)};
  return known;
}

RunClock::Stood RunClock::StoodBeforeRun(const std::string& fsPath, const FileStamp& stamp) {
  if (ClockWasSet()) return Stood::CannotKnow;
  const std::string folder = FolderOf(fsPath);
  Folder known;
  {
    // Read once a folder: a split asks about thousands of names in one.
    std::lock_guard<std::mutex> guard(m_lock);
    auto at = m_folders.find(folder);
    if (at == m_folders.end()) at = m_folders.emplace(folder, ReadFolder(folder)).first;
    known = at->second;
  }
  if (!known.known) return Stood::CannotKnow;
  const bool before = stamp.changedSeconds != known.start.seconds ? stamp.changedSeconds < known.start.seconds
                                                                  : stamp.changedNanoseconds < known.start.nanoseconds;
  return before ? Stood::Before : Stood::NotBefore;
}
