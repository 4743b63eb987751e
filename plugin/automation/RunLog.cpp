/*
 * Builds the log of a run as an array of text lines, then prints it to standard error or writes it
 * to a UTF-8 file with a time stamp on each line. The Add functions only append to the caller's
 * array, so nothing reaches a file before WriteBatchModeLog. Lines stay raw in the array and pass
 * through ShownLogLine on both ways out.
 */
#include "automation/RunLog.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "common/FileOps.h"
#include "common/StringUtils.h"
#include "common/SystemUtils.h"
#include "common/TextFile.h"
#include "win/FsPath.h"
#include "win/Unicode.h"

// True means a line was added. An empty path and a folder both give false, so false does not prove
// that the path is a regular file.
bool LogNotRegularFile(CStringArrayW& log, const CStringW& path) {
  if (path.IsEmpty()) return false;
  const std::string reason = NotRegularFileReason(FsPathFromWin(path));
  if (reason.empty() || reason == "is a folder") return false;
  // The reason is the platform's ASCII text.
  AddLogLine(log, u"Not a regular file:", path + u" (" + ToWide(CStringA(reason.c_str())) + u")");
  return true;
}

void AddLogLine(CStringArrayW& log, const char16_t* label, const CStringW& value) {
  CStringW line = label;
  line += u' ';
  line += value;
  log.Add(line);
}

// Folds a reason of several lines into one log line: "Cannot open\r\n  file.\n" gives "Reason:
// Cannot open file.". A break is only remembered until the next visible character, so a run of
// breaks leaves one blank and a closing break none.
void AddLogReason(CStringArrayW& log, const CStringW& reason) {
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

void AddLogNumber(CStringArrayW& log, const char16_t* label, int number) {
  CStringW value;
  value.Format(u"%d", number);
  AddLogLine(log, label, value);
}

const char16_t kSavedAsLabel[] = u"Saved as:";

// Counts the paths that exist now, not those given; the count line is written even for zero.
int AddSavedOutputs(CStringArrayW& log, const CStringArrayW& paths) {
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

void PrintLogLines(const CStringArrayW& log) {
  for (INT_PTR i = 0; i < log.GetCount(); ++i) PrintToStandardError(ShownLogLine(log[i]));
}

void WriteTimeStampedLine(CTextFileWrite& file, const CStringW& text) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  CStringW stamp;
  // Day first; tm_mon counts from 0 and tm_year from 1900, so 0 and 125 print as 01 and 2025.
  stamp.Format(u"%02d/%02d/%d , %02d:%02d:%02d: ", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, local.tm_hour,
               local.tm_min, local.tm_sec);
  file.WriteLine(stamp + ShownLogLine(text));
}

namespace {

bool WriteLogLines(const CStringW& path, const CStringArrayW& log, CTextFileWrite::Mode mode) {
  CTextFileWrite file;
  if (!file.Open(path.GetString(), CTextFileBase::UTF_8, mode)) return false;
  try {
    for (INT_PTR i = 0; i < log.GetCount(); ++i) WriteTimeStampedLine(file, log[i]);
    // Closing counts as part of the write: a zero result here makes the whole log a failure.
    return file.Close() != 0;
  } catch (const CTextFileException&) {
    return false;
  }
}

}  // namespace

bool WriteBatchModeLog(const CStringW& path, const CStringArrayW& log) {
  // A new log appears whole, or not at all when the run is killed while
  // writing it: written without a name and linked under its own, never over
  // a log another run began meanwhile, which is then appended to as any
  // log that stands (a device too).
  const std::string fsPath = FsPathFromWin(path);
  struct stat st {};
  // lstat does not follow links, so a dangling link counts as a standing name and goes to the
  // append below.
  if (::lstat(fsPath.c_str(), &st) != 0 && errno == ENOENT &&
      HoldOutputName(fsPath, nullptr, HoldKind::TableOnly) == 0) {
    const bool written = WriteLogLines(path, log, CTextFileWrite::Mode::WholeFile);
    ReleaseOutputName(fsPath);
    if (written) return true;
    // With the name still absent the write itself failed; if it exists by now, the lines are
    // appended to it.
    if (::lstat(fsPath.c_str(), &st) != 0) return false;
  }
  return WriteLogLines(path, log, CTextFileWrite::Mode::AppendLog);
}
