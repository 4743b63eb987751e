// The run log of the command mode: wide lines, each a label, a blank and a
// value, that the runners and the engines they call append to, and the
// time-stamped text file it ends in.
#pragma once

#include "base/CString.h"
#include "mfc/Collections.h"

class CTextFileWrite;

void AddLogLine(CStringArrayW& log, const char16_t* label, const CStringW& value);
// "Reason: TEXT": a reason written over several lines (an error log's
// message, an alert's text) is said on one, its line breaks made spaces.
void AddLogReason(CStringArrayW& log, const CStringW& reason);
// When the path names a FIFO, a socket or a device, which is refused rather
// than waited on, a line says so ("Not a regular file: PATH (is a FIFO)");
// true then.
bool LogNotRegularFile(CStringArrayW& log, const CStringW& path);
// The number formatted "%d".
void AddLogNumber(CStringArrayW& log, const char16_t* label, int number);

// The label of a line that names a file a run wrote.
extern const char16_t kSavedAsLabel[];
// A "Saved as:" line for each path that names a file on disk (one a
// post-processing step moved away is not claimed), then "Number of output
// files:" with how many were named. Answers that number.
int AddSavedOutputs(CStringArrayW& log, const CStringArrayW& paths);

// A line as the log shows it: names of files and texts from documents may
// hold any character, and each control character (and anything that is
// not a character) is escaped, so that one line stays one line.
CStringW ShownLogLine(const CStringW& text);

// Every line, as shown, on stderr.
void PrintLogLines(const CStringArrayW& log);

// The local time as "dd/mm/yyyy , hh:mm:ss", then ": " and the line as
// shown, ended by CR LF.
void WriteTimeStampedLine(CTextFileWrite& file, const CStringW& text);

// Appends every line, time-stamped, to the UTF-8 file at path (a new or
// empty file first gets the byte-order mark). False when the file cannot
// be opened or written; nothing is written then.
bool WriteBatchModeLog(const CStringW& path, const CStringArrayW& log);
