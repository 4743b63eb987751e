// The system's memory figures, from /proc.
#pragma once

#include "base/WinTypes.h"

struct MEMORYSTATUSEX {
  DWORD dwLength;
  DWORD dwMemoryLoad;          // percent of physical memory in use
  ULONGLONG ullTotalPhys;      // MemTotal
  ULONGLONG ullAvailPhys;      // MemAvailable
  ULONGLONG ullTotalPageFile;  // the commit limit
  ULONGLONG ullAvailPageFile;  // the commit limit less what is committed
  ULONGLONG ullTotalVirtual;   // the process's address-space limit
  ULONGLONG ullAvailVirtual;   // that limit less the process's virtual size
  ULONGLONG ullAvailExtendedVirtual;
};

// False when /proc cannot be read.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);
