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

}  // namespace host
