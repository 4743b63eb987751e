// The host program's own log.
#include "core/HostLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "win/FsPath.h"
#include "win/Unicode.h"

namespace {

// The host's log stays open while its path stands, as the plug-in's
// activity log does: a run that shows a list of 20,000 outputs logs 20,000
// lines, and opening the file for each cost a tenth of such a run. Each
// line is flushed as written, so other processes read it whole at once.
struct HostLogFile {
  std::mutex lock;
  std::string path;
  FILE* file = nullptr;
  void Close() {
    if (file) std::fclose(file);
    file = nullptr;
  }
  ~HostLogFile() { Close(); }
};

// The log is appended to where it stands: never through a symbolic link,
// and only a regular file; anything else leaves the host unlogged.
FILE* OpenAppending(const std::string& path) {
  int fd = OpenRegularFile(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0666);
  if (fd < 0) return nullptr;
  FILE* file = ::fdopen(fd, "a");
  if (!file) ::close(fd);
  return file;
}

HostLogFile& Log() {
  static HostLogFile log;
  return log;
}

thread_local host::HostLogHeld* tHeld = nullptr;

}  // namespace

namespace host {

void SetHostLogPath(const std::string& path) {
  HostLogFile& log = Log();
  std::lock_guard<std::mutex> hold(log.lock);
  log.Close();
  log.path = path;
}

void HostLog(const std::string& line) { HostLogLines({line}); }

HostLogHeld::HostLogHeld() : outer_(tHeld) { tHeld = this; }
HostLogHeld::~HostLogHeld() { tHeld = outer_; }

void HostLogLines(const std::vector<std::string>& lines) {
  if (tHeld) {
    tHeld->lines_ += lines.size();
    return;
  }
  HostLogFile& log = Log();
  std::lock_guard<std::mutex> hold(log.lock);
  if (log.path.empty()) return;
  if (!log.file && !(log.file = OpenAppending(log.path))) return;
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", localtime_r(&now, &local));
  // Lines name files and quote texts from documents and scripts: escaped,
  // so that each record stays one line. They go out in one write, which
  // the file's append mode keeps whole beside another process's lines.
  std::string text;
  for (const std::string& line : lines) text += std::string(stamp) + " " + win::unicode::EscapeLineText(line) + "\n";
  std::fflush(log.file);
  WriteAllToFd(::fileno(log.file), text.data(), text.size());
}

}  // namespace host
