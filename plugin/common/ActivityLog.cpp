#include "common/ActivityLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <system_error>

#include "HostAPI.h"
#include "common/AcrobatDialog.h"
#include "common/Filename.h"
#include "common/PIMain.h"
#include "mfc/CTime.h"
#include "win/FsPath.h"
#include "win/MemoryStatus.h"
#include "win/System.h"
#include "win/Unicode.h"

namespace {

struct LogState {
  int fd = -1;
  CStringW path;
  int lineNumber = 1;  // never reset by a reopen
  bool closingDetails = true;
};

LogState& State() {
  static LogState state;
  return state;
}

struct tm Now() {
  time_t now = time(nullptr);
  struct tm t = {};
  localtime_r(&now, &t);
  return t;
}

void CloseFile() {
  LogState& s = State();
  // Not synced: see FlushLog.
  if (s.fd >= 0) ::close(s.fd);  // closing also drops the lock
  s.fd = -1;
}

void WriteAll(const std::string& bytes) {
  LogState& s = State();
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(s.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::system_error(errno ? errno : EIO, std::generic_category(), "activity log");
    done += size_t(n);
  }
}

// Creates every missing folder above the file, so that a first run, whose
// data folder does not exist yet, still gets its log; false when one cannot
// be made.
bool CreateFoldersAbove(const std::string& file) {
  size_t slash = file.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  return win::MakeFolders(file.substr(0, slash));
}

template <class Char>
bool IsPrintableAscii(std::basic_string_view<Char> text) {
  for (Char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// A record as its line shows it: the tabs it starts with are its
// indentation; in the rest (names of files, texts of documents) every
// control character and byte that is not UTF-8 is escaped, so that one
// record stays one line.
template <class Char>
std::basic_string<Char> Shown(std::basic_string_view<Char> text) {
  size_t tabs = text.find_first_not_of(Char('\t'));
  if (tabs == text.npos) return std::basic_string<Char>(text);
  // Printable ASCII is shown as it is (an archive's entries log a line
  // each, nearly always of it).
  if (IsPrintableAscii(text.substr(tabs))) return std::basic_string<Char>(text);
  return std::basic_string<Char>(text.substr(0, tabs)) + win::unicode::EscapeLineText(text.substr(tabs));
}

// The one place a record becomes the log file's bytes, which are UTF-8:
// its text, escaped already, then any bytes (escaped as bytes) after it.
void WriteNumberedLine(const std::u16string& shown, const std::string& shownBytes = std::string()) {
  // "N: " and the text, its bytes, the line's end. Escaped, neither holds
  // a NUL that would cut it short.
  std::string line = std::to_string(State().lineNumber);
  line += ": ";
  if (IsPrintableAscii(std::u16string_view(shown))) line.append(shown.begin(), shown.end());
  else line += ToNarrow(CStringW(shown)).GetStdString();
  line += shownBytes;
  line += "\r\n";
  WriteAll(line);
  ++State().lineNumber;
}

CStringW Tabs(int indent) { return indent > 0 ? CStringW(u'\t', indent) : CStringW(); }

// "label : " after the indentation, the start of every record with a value.
CStringW LabelOf(LPCWSTR label, int indent) {
  CStringW line = Tabs(indent);
  line += label ? label : u"";
  line += u" : ";
  return line;
}

}  // namespace

bool IsLogOpen() { return State().fd >= 0; }

CStringW GetLogFilePath() { return State().path; }

// Lines go to the file with write(2) as they are logged, so nothing waits in
// a buffer of ours and a crash of the process loses none of them. The log
// is never synced to the disk: a sync per flush made every caller that
// flushes per file (an archive of 10,000 entries) wait on the disk 10,000
// times, and the one sync at close was the largest part of a bare start
// (the log is emptied and rewritten by every run, whose sync waits on the
// file system's journal). A sync at the end would keep only what a power
// cut in the seconds after a run could take; one during the run takes the
// lines the system has not yet written out either way, so the log promises
// what it did before: every line a run wrote, whatever ends the process,
// and after a power cut the lines the system had written out.
void FlushLog() {}

bool OpenLogFile(LPCWSTR path, bool rollOver) {
  if (!path || !*path) return false;
  if (IsLogOpen()) CloseLogFile(nullptr);
  LogState& s = State();
  std::string fsPath = FsPathFromWin(CStringW(path));
  if (!CreateFoldersAbove(fsPath)) return false;

  if (rollOver) {
    struct stat st = {};
    if (::stat(fsPath.c_str(), &st) == 0 && st.st_size > kLogRolloverLimit) {
      struct tm t = Now();
      CStringW moved = RemoveFileExtension(CStringW(path));
      moved.AppendFormat(u"-%d-%d-%d-%d-%d-%d.log", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_sec, t.tm_min,
                         t.tm_hour);
      if (::rename(fsPath.c_str(), FsPathFromWin(moved).c_str()) != 0) return false;
    }
  }

  s.path = path;
  // The log is written where it stands, so never through a symbolic link
  // and only into a regular file: anything else leaves the run unlogged.
  int fd = OpenRegularFile(fsPath, O_RDWR | O_CREAT | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  // Another process that has the log open for writing keeps it: the lock
  // is taken before anything is emptied.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || (!rollOver && ::ftruncate(fd, 0) != 0) ||
      ::lseek(fd, 0, rollOver ? SEEK_END : SEEK_SET) < 0) {
    ::close(fd);
    return false;
  }
  s.fd = fd;
  try {
    struct tm t = Now();
    CStringW line;
    line.Format(u"LOG STARTED: %d/%d/%d , TIME: %d:%d:%d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour,
                t.tm_min, t.tm_sec);
    LogLine(line);
    FlushLog();
  } catch (const std::system_error&) {
    CloseFile();
    return false;
  }
  return true;
}

bool CloseLogFile(LPCWSTR pluginName) {
  if (!IsLogOpen()) return true;
  try {
    // The lines naming the plug-in, the host and the build come before
    // the stop line, so that "LOG STOPPED" is the last line of a run.
    // The host lines need the host's tables, which are gone (or never
    // came) when the library unloads without a handshake.
    if (State().closingDetails && gAcroViewHFT) {
      if (pluginName) LogValue(u"Plugin", pluginName, 0);
      CStringW hostName;
      char language[8] = {};
      ASUns16 major = 0;
      ASUns16 minor = 0;
      DURING
        hostName = AtomText(AVAppGetName());
        AVAppGetLanguage(language);
        AVAppGetVersion(&major, &minor);
        HANDLER
        // The host's name and version are then logged empty.
      END_HANDLER
      LogValue(u"Acrobat viewer host application", hostName, 0);
      // The host gives its language code in its own narrow text.
      LogValue(u"Language", ToWide(CStringA(language)), 0);
      CStringW line;
      line.Format(u"Software build date: %s, Adobe Acrobat version: %d.%d ", kFolinarBuildDateW, major, minor);
      LogLine(line);
    }
    struct tm t = Now();
    CStringW line;
    line.Format(u"LOG STOPPED: %d/%d/%d , TIME: %d:%d:%d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour,
                t.tm_min, t.tm_sec);
    LogLine(line);
  } catch (const std::system_error&) {
    // The log is closed below whatever the last lines met.
  }
  CloseFile();
  return true;
}

void LogLine(LPCWSTR text) {
  if (!IsLogOpen()) return;
  // Escaped while wide, so that a lone surrogate shows as what it is.
  WriteNumberedLine(Shown(std::u16string_view(text ? text : u"")));
}

void LogValue(LPCWSTR label, LPCWSTR text, int indent) {
  if (!IsLogOpen()) return;
  CStringW line = LabelOf(label, indent);
  line += text ? text : u"";
  LogLine(line);
}

void LogValueBytes(LPCWSTR label, const char* bytes, int indent) {
  if (!IsLogOpen()) return;
  // The bytes are escaped as bytes, so nothing of them is lost to a
  // replacement character; the label ends in " : ", so they start no
  // indentation of their own.
  const CStringW head = LabelOf(label, indent);
  WriteNumberedLine(Shown(std::u16string_view(head.GetStdString())),
                    win::unicode::EscapeLineText(std::string_view(bytes ? bytes : "")));
}

void LogNumber(LPCWSTR label, int number, int indent) {
  if (!IsLogOpen()) return;
  CStringW line = LabelOf(label, indent);
  line.AppendFormat(u"%d", number);
  LogLine(line);
}

void LogTimeStamp(LPCWSTR label, int indent) {
  if (!IsLogOpen()) return;
  struct tm t = Now();
  CStringW line = LabelOf(label, indent);
  line.AppendFormat(u"%02d/%02d/%d , %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min,
                    t.tm_sec);
  LogLine(line);
}

void LogTime(LPCWSTR label) { LogTimeStamp(label, 0); }

void LogSeparator() { LogLine(CStringW(u'-', 76)); }

void LogMemoryStatus(int indent, bool enabled) {
  if (!enabled || !IsLogOpen()) return;
  LogValue(u"Global memory usage", u"", indent);
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  GlobalMemoryStatusEx(&status);
  auto mb = [](ULONGLONG bytes) { return static_cast<int>(bytes / 1000000); };
  LogNumber(u"Total physical memory (MB) ", mb(status.ullTotalPhys), indent + 1);
  LogNumber(u"Total virtual memory (MB) ", mb(status.ullTotalVirtual), indent + 1);
  LogNumber(u"Total page file (MB) ", mb(status.ullTotalPageFile), indent + 1);
  LogNumber(u"Memory load (percents) ", static_cast<int>(status.dwMemoryLoad), indent + 1);
  LogNumber(u"Available physical memory (MB) ", mb(status.ullAvailPhys), indent + 1);
  LogNumber(u"Available virtual memory (MB) ", mb(status.ullAvailVirtual), indent + 1);
  LogNumber(u"Available page file memory (MB) ", mb(status.ullAvailPageFile), indent + 1);
}
