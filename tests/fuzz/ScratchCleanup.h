// The files a fuzz target keeps in the system's temporary folder go when
// its process ends, however it ends. libFuzzer leaves by _Exit after a
// finding, a timeout, an interrupt or the memory limit, where neither
// destructors nor exit handlers run; a process killed runs nothing at all.
// So a small shell, started when the path is first used, waits on a pipe
// whose writing end only the target holds, and removes the path once that
// pipe closes: at the target's end, whatever ended it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace fuzz {

inline void RemoveWhenProcessEnds(const std::string& path) {
  int ends[2];
  // The writing end is closed on exec: a program the target starts does not
  // hold the pipe open after the target has gone.
  if (pipe2(ends, O_CLOEXEC) != 0) std::abort();
  const char* target = path.c_str();
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    // Only calls safe between fork and exec: the target may have threads.
    // A session of its own, so that an interrupt typed at the terminal
    // ends the target but not its cleaner.
    setsid();
    dup2(ends[0], 0);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execl("/bin/sh", "sh", "-c", "trap '' HUP INT TERM; while read -r _; do :; done; rm -rf -- \"$0\"", target,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[0]);
  // ends[1] stays open for the life of the process: its close is the signal.
}

}  // namespace fuzz
