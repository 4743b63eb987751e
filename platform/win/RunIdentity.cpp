#include "win/RunIdentity.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

// The machine's digest in the text: 12 hexadecimal digits (48 bits), short
// enough for part-file leaves, long enough that two machines sharing a
// folder never meet one digest.
constexpr size_t kMachineDigits = 12;
constexpr size_t kBootDigits = 8;

uint64_t Digest(std::string_view text) {
  uint64_t digest = 14695981039346656037ull;
  for (unsigned char c : text) digest = (digest ^ c) * 1099511628211ull;
  return digest;
}

// The first bytes of a small file of /proc or /sys, without the line end;
// empty when it cannot be read.
std::string ReadShort(const char* path) {
  char text[256];
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  ssize_t n;
  do n = ::read(fd, text, sizeof text);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return {};
  std::string line(text, static_cast<size_t>(n));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

std::string LinkText(const char* path) {
  char text[128];
  ssize_t n = ::readlink(path, text, sizeof text);
  return n > 0 && static_cast<size_t>(n) < sizeof text ? std::string(text, static_cast<size_t>(n)) : std::string();
}

enum class StartRead { Read, NoProcess, Unreadable };

// The start of a process (field 22 of its stat line, in clock ticks after
// the boot). The process's name, field 2, may hold any byte, ')' and
// blanks too: the fields are counted from its last ')'.
StartRead ReadStart(const std::string& statPath, unsigned long long& ticks) {
  char text[1024];
  int fd = ::open(statPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ESRCH ? StartRead::NoProcess : StartRead::Unreadable;
  ssize_t n;
  do n = ::read(fd, text, sizeof text - 1);
  while (n < 0 && errno == EINTR);
  const int error = errno;
  ::close(fd);
  // A process that ended between the open and the read answers ESRCH.
  if (n < 0) return error == ESRCH ? StartRead::NoProcess : StartRead::Unreadable;
  const std::string_view line(text, static_cast<size_t>(n));
  size_t at = line.rfind(')');
  if (at == std::string_view::npos) return StartRead::Unreadable;
  ++at;
  // Fields 3 to 22, each after one blank.
  for (int field = 3; field <= 22; ++field) {
    if (at >= line.size() || line[at] != ' ') return StartRead::Unreadable;
    const size_t begin = ++at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\n') ++at;
    if (field == 22) {
      const std::string digits(line.substr(begin, at - begin));
      if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return StartRead::Unreadable;
      ticks = std::strtoull(digits.c_str(), nullptr, 10);
      return StartRead::Read;
    }
  }
  return StartRead::Unreadable;
}

// Whether this process's /proc is its own namespace's: a process of a
// namespace made without a new /proc (`unshare --pid --fork`) sees there
// the ids of another namespace, under which none of its own can be found.
bool ProcShowsOurIds() { return LinkText("/proc/self") == std::to_string(static_cast<long>(::getpid())); }

RunIdentity MakeOwn() {
  RunIdentity own;
  char host[HOST_NAME_MAX + 1] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = 0;
  // Two machines may share a host name, a container its host's; the
  // installation's id and the namespace of process ids tell them apart.
  // The boot is kept apart: what a run of this machine left before it
  // booted again was surely left by a run that ended.
  const std::string seen =
      ReadShort("/etc/machine-id") + "\n" + std::string(host) + "\n" + LinkText("/proc/self/ns/pid");
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Digest(seen)));
  own.machine.assign(hex, kMachineDigits);
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(Digest(ReadShort("/proc/sys/kernel/random/boot_id"))));
  own.boot.assign(hex, kBootDigits);
  own.pid = static_cast<long>(::getpid());
  // Through /proc/self, which names this process in whatever namespace
  // the /proc was made for.
  if (ReadStart("/proc/self/stat", own.startTicks) != StartRead::Read) own.startTicks = 0;
  return own;
}

// This process's identity, made once and again in a forked child (the
// fork holds the lock, so a child never inherits it held).
struct Own {
  std::mutex lock;
  std::atomic<bool> made{false};
  RunIdentity identity;
};

Own& TheOwn() {
  static Own own;
  static std::once_flag hook;
  std::call_once(hook, [] {
    ::pthread_atfork([] { TheOwn().lock.lock(); }, [] { TheOwn().lock.unlock(); },
                     [] {
                       TheOwn().lock.unlock();
                       TheOwn().made.store(false, std::memory_order_relaxed);
                     });
  });
  return own;
}

bool AllDigits(std::string_view text, size_t most) {
  return !text.empty() && text.size() <= most && text.find_first_not_of("0123456789") == std::string_view::npos &&
         (text.size() == 1 || text[0] != '0');
}

}  // namespace

std::string RunIdentity::Text() const {
  return machine + "-" + boot + "-" + std::to_string(pid) + "-" + std::to_string(startTicks);
}

namespace {

bool HexDigits(std::string_view text, size_t size) {
  return text.size() == size && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

bool RunIdentity::Parse(std::string_view text, RunIdentity& identity) {
  const size_t first = text.find('-');
  const size_t second = first == std::string_view::npos ? first : text.find('-', first + 1);
  const size_t third = second == std::string_view::npos ? second : text.find('-', second + 1);
  if (third == std::string_view::npos) return false;
  const std::string_view machine = text.substr(0, first), boot = text.substr(first + 1, second - first - 1),
                         pid = text.substr(second + 1, third - second - 1), start = text.substr(third + 1);
  if (!HexDigits(machine, kMachineDigits) || !HexDigits(boot, kBootDigits)) return false;
  // A process id is at most 2^22 on Linux; a start fits 64 bits.
  if (!AllDigits(pid, 7) || !AllDigits(start, 19)) return false;
  const long id = std::strtol(std::string(pid).c_str(), nullptr, 10);
  if (id <= 0) return false;
  identity.machine = std::string(machine);
  identity.boot = std::string(boot);
  identity.pid = id;
  identity.startTicks = std::strtoull(std::string(start).c_str(), nullptr, 10);
  return true;
}

const RunIdentity& ThisProcessIdentity() {
  Own& own = TheOwn();
  if (own.made.load(std::memory_order_acquire)) return own.identity;
  std::lock_guard<std::mutex> guard(own.lock);
  if (!own.made.load(std::memory_order_relaxed)) {
    own.identity = MakeOwn();
    own.made.store(true, std::memory_order_release);
  }
  return own.identity;
}

RunLiveness JudgeRun(const RunIdentity& identity) {
  const RunIdentity& own = ThisProcessIdentity();
  if (identity == own) return RunLiveness::Alive;
  if (identity.machine != own.machine) return RunLiveness::Foreign;
  // The machine booted again since: every process of that boot has ended.
  if (identity.boot != own.boot) return RunLiveness::Dead;
  if (identity.pid <= 0 || !ProcShowsOurIds()) return RunLiveness::Unknown;
  unsigned long long start = 0;
  switch (ReadStart("/proc/" + std::to_string(identity.pid) + "/stat", start)) {
    case StartRead::Read:
      // Another start: the id was given again, to a process that is not
      // the run (pid 1 is always alive, and never a run that left a mark).
      return start == identity.startTicks ? RunLiveness::Alive : RunLiveness::Dead;
    case StartRead::NoProcess:
      // A /proc mounted to hide other users' processes shows none of
      // them: the kernel still knows whether the id is in use.
      if (::kill(static_cast<pid_t>(identity.pid), 0) != 0 && errno == ESRCH) return RunLiveness::Dead;
      return RunLiveness::Unknown;
    case StartRead::Unreadable: break;
  }
  return RunLiveness::Unknown;
}
