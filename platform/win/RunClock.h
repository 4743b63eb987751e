// Whether a file stood in a folder before a run began. File times cannot
// simply be compared with this machine's clock: a file system may stamp
// whole seconds (or two), a shared folder's files carry another machine's
// clock, and a clock may be set back. So a run keeps its start on the
// monotonic clock, and reads each folder's own clock (the change time of a
// probe it makes there) the first time it asks about that folder; a file
// counts as older than the run only when its change time lies before the
// folder's start by more than the folder's granularity. Where that cannot
// be known, the answer says so and the caller does not replace the file.
#pragma once

#include <ctime>
#include <map>
#include <mutex>
#include <string>

#include "win/FsPath.h"

class RunClock {
 public:
  // The run begins now.
  RunClock();
  // The run began when this process started (a process that is one run).
  static RunClock FromProcessStart();
  // A copy counts from the same start and knows the folders read so far.
  RunClock(const RunClock& other);
  RunClock& operator=(const RunClock& other);

  enum class Stood { Before, NotBefore, CannotKnow };
  // Whether the file stamped (at fsPath) stood there before the run began.
  // NotBefore also for a file changed so near the start that the folder's
  // clock cannot tell; CannotKnow where the folder's clock cannot be read
  // (no file can be made there, its answer makes no sense) or this
  // machine's clock was set since the run began.
  Stood StoodBeforeRun(const std::string& fsPath, const FileStamp& stamp);

 private:
  // A moment on a folder's clock (seconds and nanoseconds, kept apart: a
  // time read from a file system is not trusted to fit in nanoseconds).
  struct Moment {
    long long seconds = 0;
    long nanoseconds = 0;
  };
  // What the run knows of a folder: its clock at the run's start, less
  // the folder's granularity and a margin.
  struct Folder {
    bool known = false;
    Moment start;
  };
  explicit RunClock(long long startBootNs);
  Folder ReadFolder(const std::string& folder) const;
  bool ClockWasSet() const;

  long long m_startBootNs = 0;  // the start on the boot clock (monotonic, counts suspends)
  long long m_offsetNs = 0;     // the realtime clock less the boot clock, when made
  mutable std::mutex m_lock;
  std::map<std::string, Folder> m_folders;
};
