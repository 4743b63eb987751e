// The process-wide activity log: one file of numbered lines, "N: text" and
// CR LF, opened at start-up and closed at exit. Records are a label and a
// value indented by tabs; every record function does nothing while no log
// is open.
#pragma once

#include "base/CString.h"

// A log larger than this many bytes is moved aside when reopened with
// rollover.
constexpr long long kLogRolloverLimit = 2000000;

// Opens (or reopens) the log. Without rollover an existing log is emptied;
// with rollover it is appended to, unless it is above the limit, when it is
// first renamed to its name with "-day-month-year-second-minute-hour.log".
// The log's folder is created when it is missing. Other processes may read
// the log while it is open, not write it. False when no log could be opened.
bool OpenLogFile(LPCWSTR path, bool rollOver);
// Writes the closing lines (with the plug-in and host lines when a plug-in
// name is given) and closes the log; true.
bool CloseLogFile(LPCWSTR pluginName = nullptr);
bool IsLogOpen();
void FlushLog();
// The path given to the last open.
CStringW GetLogFilePath();

// One numbered line, written as UTF-8. A failed write throws
// std::system_error.
void LogLine(LPCWSTR text);
void LogValue(LPCWSTR label, LPCWSTR text, int indent = 0);
// A value that arrives as bytes of no known encoding (a name read raw from
// an archive): bytes that are not UTF-8 show escaped one by one, as they
// are, instead of as a replacement character.
void LogValueBytes(LPCWSTR label, const char* bytes, int indent = 0);
void LogNumber(LPCWSTR label, int number, int indent = 0);
void LogTimeStamp(LPCWSTR label, int indent = 0);
void LogTime(LPCWSTR label);
void LogSeparator();
void LogMemoryStatus(int indent, bool enabled);
