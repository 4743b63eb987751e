// The run log of the command mode: wide lines, each a label, a blank and a
// value, written out as each is added: to stderr as shown, and appended,
// time-stamped when it is written, to the log file the caller names. A run
// stopped, killed or cut short by its time limit has so said everything up
// to its end.
#pragma once

#include <mutex>
#include <string>

#include "base/CString.h"
#include "mfc/Collections.h"

class RunLog {
 public:
  RunLog() = default;
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // From now on every line goes to the file at path too, appended where it
  // stands: a regular file (made 0644 when new, with the byte-order mark
  // that a new or empty file starts with) or a device such as /dev/null,
  // never through a symbolic link. A new file appears with its mark and
  // its first line together, so a run killed at any moment leaves no
  // empty or unended log. False when it cannot be opened; the lines still
  // go to stderr, and FileFailed says so.
  bool OpenFile(const CStringW& path);
  // A file was named and could not be opened, or a line could not be
  // written to it whole.
  bool FileFailed() const { return m_fileFailed; }

  void Add(const CStringW& line);
  // The lines so far. Engines that take a list of lines append theirs here;
  // those go out at the next Add or Flush.
  CStringArrayW& Lines() { return m_lines; }
  const CStringArrayW& Lines() const { return m_lines; }
  // Writes out the lines appended since the last line written.
  void Flush();
  // Writes one line at once from another thread than the one that adds
  // lines (the time limit's), without keeping it among the lines.
  void WriteFromAnotherThread(const CStringW& line);

 private:
  // Writes one line to stderr and the file; the caller holds m_mutex.
  void WriteOut(const CStringW& line);
  // Names the new log its first line went into; a log a run beside this
  // one made under the name meanwhile is appended to instead, the first
  // line (when there is one) written there again.
  void NameNewFile(const CStringW* firstLine);

  CStringArrayW m_lines;
  INT_PTR m_written = 0;
  // Guards the two outputs, which two threads may write.
  std::mutex m_mutex;
  int m_fd = -1;
  // A new log still without its name (written, unnamed, in its folder):
  // its path, named when its first line is in.
  std::string m_unnamedPath;
  bool m_fileFailed = false;
};

void AddLogLine(RunLog& log, const char16_t* label, const CStringW& value);
// "Reason: TEXT": a reason written over several lines (an error log's
// message, an alert's text) is said on one, its line breaks made spaces.
void AddLogReason(RunLog& log, const CStringW& reason);
// When the path names a FIFO, a socket or a device, which is refused rather
// than waited on, a line says so ("Not a regular file: PATH (is a FIFO)");
// true then.
bool LogNotRegularFile(RunLog& log, const CStringW& path);
// The number formatted "%d".
void AddLogNumber(RunLog& log, const char16_t* label, int number);

// The label of a line that names a file a run wrote.
extern const char16_t kSavedAsLabel[];
// A "Saved as:" line for each path that names a file on disk (one a
// post-processing step moved away is not claimed), then "Number of output
// files:" with how many were named. Answers that number.
int AddSavedOutputs(RunLog& log, const CStringArrayW& paths);

// A line as the log shows it: names of files and texts from documents may
// hold any character, and each control character (and anything that is
// not a character) is escaped, so that one line stays one line.
CStringW ShownLogLine(const CStringW& text);
