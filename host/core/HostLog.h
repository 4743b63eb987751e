// The host program's own log: one line a record, each line escaped and
// stamped. Every layer of the host logs here; the program sets the path.
#pragma once
#include <string>
#include <vector>

namespace host {

// Where the host writes its own log lines (besides stderr for alerts); an
// empty path leaves the host unlogged.
void SetHostLogPath(const std::string& path);
void HostLog(const std::string& line);
// Lines logged together, in one write.
void HostLogLines(const std::vector<std::string>& lines);

// While one lives, the lines the calling thread logs are counted and not
// written: for a thread that does ahead of time what another's call will
// do, and keeps the result only where that call would have said nothing.
class HostLogHeld {
 public:
  HostLogHeld();
  ~HostLogHeld();
  HostLogHeld(const HostLogHeld&) = delete;
  HostLogHeld& operator=(const HostLogHeld&) = delete;
  size_t Lines() const { return lines_; }

 private:
  friend void HostLogLines(const std::vector<std::string>& lines);
  HostLogHeld* outer_;
  size_t lines_ = 0;
};

}  // namespace host
