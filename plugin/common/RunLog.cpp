#include "common/RunLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "common/FileOps.h"
#include "common/StringUtils.h"
#include "common/SystemUtils.h"
#include "win/FsPath.h"
#include "win/Unicode.h"

namespace {

// Opens the log where it stands, to append to it: made exclusively when
// new, with an output's mode whatever the umask; else only a regular file
// or a character device, never through a link, and never waiting on a
// FIFO. The descriptor, or -1.
int OpenLogForAppending(const std::string& path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOutputFileMode);
    if (fd >= 0) {
      ::fchmod(fd, kOutputFileMode);
      return fd;
    }
    if (errno != EEXIST) return -1;
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      // Removed between the two opens: made anew.
      if (errno == ENOENT) continue;
      return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
      ::close(fd);
      return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  return -1;
}

// A new or empty log starts with the byte-order mark, once however many
// runs open it at the same moment: each looks and writes under the lock.
bool StartWithByteOrderMark(int fd) {
  const bool locked = ::flock(fd, LOCK_EX) == 0;
  struct stat st {};
  bool ok = true;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) ok = ::write(fd, "\xEF\xBB\xBF", 3) == 3;
  if (locked) ::flock(fd, LOCK_UN);
  return ok;
}

// The local time of now as "dd/mm/yyyy , hh:mm:ss" and ": ".
CStringW TimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  CStringW stamp;
  stamp.Format(u"%02d/%02d/%d , %02d:%02d:%02d: ", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, local.tm_hour,
               local.tm_min, local.tm_sec);
  return stamp;
}

// On a terminal a line may come while the host's progress line stands in
// the row: the row is blanked first, so the line starts at its left edge
// and nothing of the progress is left beside it.
void BlankTerminalRow() {
  if (!::isatty(STDERR_FILENO)) return;
  struct winsize size {};
  const int width = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col : 80;
  std::string blank(static_cast<size_t>(width), ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  (void)!::write(STDERR_FILENO, blank.data(), blank.size());
}

}  // namespace

RunLog::~RunLog() {
  // A log that got no line is named all the same: the file was asked for.
  if (m_fd >= 0 && !m_unnamedPath.empty()) NameNewFile(nullptr);
  if (m_fd >= 0) ::close(m_fd);
}

bool RunLog::OpenFile(const CStringW& path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::string fsPath = FsPathFromWin(path);
  // A log that does not stand yet is written without a name, its mark
  // first, and named once its first line is in: a run killed between the
  // making of the file and its first line leaves none rather than an
  // empty or unended one.
  struct stat st {};
  if (::lstat(fsPath.c_str(), &st) != 0 && errno == ENOENT) {
    const size_t slash = fsPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : fsPath.substr(0, slash);
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = dirFd >= 0 ? CreateUnnamedFileAt(dirFd, kOutputFileMode) : -1;
    if (dirFd >= 0) ::close(dirFd);
    // Appending, as a log opened by its name: once named, runs beside this
    // one may add to it, and no line may go where another's stands.
    if (fd >= 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_APPEND) == 0 && ::write(fd, "\xEF\xBB\xBF", 3) == 3) {
      ::fchmod(fd, kOutputFileMode);
      m_fd = fd;
      m_unnamedPath = fsPath;
      m_fileFailed = false;
      return true;
    }
    // Where the file system makes no unnamed file, the log is made by
    // its name.
    if (fd >= 0) ::close(fd);
  }
  m_fd = OpenLogForAppending(fsPath);
  if (m_fd >= 0 && !StartWithByteOrderMark(m_fd)) {
    ::close(m_fd);
    m_fd = -1;
  }
  m_fileFailed = m_fd < 0;
  return !m_fileFailed;
}

void RunLog::NameNewFile(const CStringW* firstLine) {
  const int error = LinkUnnamedFileAt(m_fd, AT_FDCWD, m_unnamedPath);
  if (error != 0) {
    ::close(m_fd);
    // A run beside this one made the log first: this one appends to it,
    // its first line again.
    m_fd = error == EEXIST ? OpenLogForAppending(m_unnamedPath) : -1;
    if (m_fd >= 0 && !(StartWithByteOrderMark(m_fd) && (!firstLine || WriteTextLine(m_fd, *firstLine, "\r\n")))) {
      ::close(m_fd);
      m_fd = -1;
    }
    m_fileFailed = m_fd < 0;
  }
  m_unnamedPath.clear();
}

void RunLog::Add(const CStringW& line) {
  m_lines.Add(line);
  Flush();
}

void RunLog::Flush() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (; m_written < m_lines.GetCount(); ++m_written) WriteOut(m_lines[m_written]);
}

void RunLog::WriteFromAnotherThread(const CStringW& line) {
  std::lock_guard<std::mutex> lock(m_mutex);
  WriteOut(line);
}

void RunLog::WriteOut(const CStringW& line) {
  const CStringW shown = ShownLogLine(line);
  BlankTerminalRow();
  PrintToStandardError(shown);
  if (m_fd < 0) return;
  // One write a line: runs that append to one log at once never cut into
  // each other's lines.
  const CStringW text = TimeStamp() + shown;
  if (!WriteTextLine(m_fd, text, "\r\n")) {
    // Said once, as the run ends; the lines still go to stderr.
    ::close(m_fd);
    m_fd = -1;
    m_fileFailed = true;
    return;
  }
  if (!m_unnamedPath.empty()) NameNewFile(&text);
}

bool LogNotRegularFile(RunLog& log, const CStringW& path) {
  if (path.IsEmpty()) return false;
  const std::string reason = NotRegularFileReason(FsPathFromWin(path));
  if (reason.empty() || reason == "is a folder") return false;
  // The reason is the platform's ASCII text.
  AddLogLine(log, u"Not a regular file:", path + u" (" + ToWide(CStringA(reason.c_str())) + u")");
  return true;
}

void AddLogLine(RunLog& log, const char16_t* label, const CStringW& value) {
  CStringW line = label;
  line += u' ';
  line += value;
  log.Add(line);
}

void AddLogReason(RunLog& log, const CStringW& reason) {
  CStringW line;
  bool brk = false;
  for (int i = 0; i < reason.GetLength(); ++i) {
    const char16_t c = reason[i];
    if (c == u'\n' || c == u'\r') {
      brk = true;
      continue;
    }
    if (brk) {
      // The blanks that indent the next line go with the break.
      if (c == u' ' || c == u'\t') continue;
      line.TrimRight();
      if (!line.IsEmpty()) line += u' ';
      brk = false;
    }
    line += c;
  }
  line.TrimRight();
  AddLogLine(log, u"Reason:", line);
}

void AddLogNumber(RunLog& log, const char16_t* label, int number) {
  CStringW value;
  value.Format(u"%d", number);
  AddLogLine(log, label, value);
}

const char16_t kSavedAsLabel[] = u"Saved as:";

int AddSavedOutputs(RunLog& log, const CStringArrayW& paths) {
  int count = 0;
  for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
    if (paths[i].IsEmpty() || !FileExists(paths[i])) continue;
    AddLogLine(log, kSavedAsLabel, paths[i]);
    ++count;
  }
  AddLogNumber(log, u"Number of output files:", count);
  return count;
}

CStringW ShownLogLine(const CStringW& text) {
  return CStringW(win::unicode::EscapeLineText(std::u16string_view(text.GetString(), text.GetLength())));
}
