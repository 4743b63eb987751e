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

  enum class Stood { Before, NotBefore, CannotKnow };
  // Whether the file stamped (at fsPath) stood there before the run began.
  Stood StoodBeforeRun(const std::string& fsPath, const FileStamp& stamp);
};
