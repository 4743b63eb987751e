/*
 * Answers a Windows memory query from Linux's /proc: two text files become maps from name to
 * bytes, and the status fields are looked up or subtracted from them. A name absent from a map
 * reads as zero, so apart from a null argument only a missing MemTotal makes the query fail.
 */
#include "win/MemoryStatus.h"

#include <sys/resource.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// "Name:   1234 kB" lines as bytes by name.
std::map<std::string, ULONGLONG> ReadKbFile(const char* path) {
  std::map<std::string, ULONGLONG> values;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream rest(line.substr(colon + 1));
    ULONGLONG number = 0;
    std::string unit;
    if (!(rest >> number)) continue;
    rest >> unit;
    values[line.substr(0, colon)] = unit == "kB" ? number * 1024 : number;
  }
  return values;
}

// Committed_AS can exceed CommitLimit when the kernel overcommits, and a plain unsigned
// subtraction would then wrap to a huge figure.
ULONGLONG Less(ULONGLONG a, ULONGLONG b) { return a > b ? a - b : 0; }

}  // namespace

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status) {
  if (!status) return FALSE;
  auto mem = ReadKbFile("/proc/meminfo");
  auto self = ReadKbFile("/proc/self/status");
  if (!mem.count("MemTotal")) return FALSE;
  ULONGLONG total = mem["MemTotal"];
  ULONGLONG avail = mem.count("MemAvailable") ? mem["MemAvailable"] : mem["MemFree"];
  status->ullTotalPhys = total;
  status->ullAvailPhys = avail;
  // Multiplying first keeps the integer division useful: 8 GB total with 2 GB available gives 100
  // * 6 / 8 = 75.
  status->dwMemoryLoad = total ? static_cast<DWORD>(100 * Less(total, avail) / total) : 0;
  status->ullTotalPageFile = mem["CommitLimit"];
  status->ullAvailPageFile = Less(mem["CommitLimit"], mem["Committed_AS"]);
  // A 64-bit process has 128 TiB of user address space unless limited.
  ULONGLONG space = 1ULL << 47;
  struct rlimit limit = {};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < space)
    space = limit.rlim_cur;
  status->ullTotalVirtual = space;
  status->ullAvailVirtual = Less(space, self["VmSize"]);
  status->ullAvailExtendedVirtual = 0;
  return TRUE;
}
