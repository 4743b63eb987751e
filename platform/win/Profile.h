// The application's registry profile: the settings a class-library
// application keeps with GetProfileString / WriteProfileString and their
// integer and binary forms, stored as a text file in the per-user data
// folder (DataFolder() + "/Profile.ini").
//
// File form: "[section]" lines followed by "entry=value" lines; in names
// and values a backslash escapes "\\", "\n" (line feed), "\r", "\t", and in
// entry names also "\=" and a leading "\[". Binary values are upper-case
// hexadecimal text. Section and entry names compare without regard to case,
// as registry keys do. Every change (every batch of changes, below) reads
// the file, changes it in memory, writes a temporary file beside it and
// renames it into place, so a failed write leaves the old file as it was.
#pragma once

#include <string>
#include <vector>

#include "base/CString.h"

namespace win {

// The profile file; the folder is not made by asking.
std::string ProfilePath();
// A profile is read only when it is a regular file of at most this many
// bytes (4 MiB); anything else (a FIFO, a link to a device, a larger file)
// gives no settings and is never written over.
constexpr size_t kProfileLargest = 4u << 20;
// True when the profile is missing or can be read; otherwise false with
// "PATH: REASON" ("is a FIFO, not a regular file", "is larger than N
// bytes"), for the program to refuse to start on it.
bool ProfileReadable(std::string* why);

CStringA GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = nullptr);
// A null entry removes the whole section; a null value removes the entry.
BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);
// The same values as wide text; the file keeps them as UTF-8, so either
// form reads what the other wrote.
CStringW GetProfileStringW(LPCSTR section, LPCSTR entry, LPCWSTR defaultValue = nullptr);
BOOL WriteProfileStringW(LPCSTR section, LPCSTR entry, LPCWSTR value);
// Why the first write of the profile that failed since the last call did
// not happen ("FILE: reason"), or "" when every write went through; the
// record is then cleared. A dialog stores its settings in many writes and
// says a failure once, after the last.
std::string TakeProfileWriteFailure();
// While one lives, the profile's writes are made in memory (reads see
// them) and the file is replaced once, as the last one ends: a dialog
// stores each of its settings as a write of its own, and one replacement
// of the file (with its syncs) per setting made storing a fresh profile
// dozens of file replacements. A write that fails then is kept for
// TakeProfileWriteFailure like any other; a profile that cannot be read
// is not written over, as outside a batch. For one thread at a time (the
// dialogs' own): a batch holds the writes of the whole process.
class ProfileWriteBatch {
 public:
  ProfileWriteBatch();
  ~ProfileWriteBatch();
  ProfileWriteBatch(const ProfileWriteBatch&) = delete;
  ProfileWriteBatch& operator=(const ProfileWriteBatch&) = delete;
};
// The default when the entry is missing or does not start with an integer.
UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue);
BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
// On success *data is a new[] block the caller deletes with delete[].
BOOL GetProfileBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* bytes);
BOOL WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT bytes);

}  // namespace win
