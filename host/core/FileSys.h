// The host's one file system (POSIX), its path names, open files and
// streams, as the host's own code sees them.
//
// An ASPathName holds a Linux path in UTF-8. The plug-in hands in paths in
// its Windows form ("Cstring" and "ASTextPath" path specs); they are mapped
// to the file system once, when the path name is made.
#pragma once
#include <functional>
#include <string>

#include "HostImpl.h"

struct _t_ASPathNameRec {
  std::string path;  // Linux path, UTF-8
};

namespace host {

ASFileSys DefaultFileSys();

// The Linux path of a path name ("" for NULL).
std::string PathOf(ASPathName path);

// A new path name for a Linux path; release it with ASFileSysReleasePath.
ASPathName MakePath(const std::string& linuxPath);

// The file-system error code for an errno value (0 for 0).
ASErrorCode FileErrorFromErrno(int err);

// The error of a file that could not be written for the system's reason
// `err` (an errno value): the error number is the system's, so that the
// text says it, "The file could not be written: REASON." (a full disk).
// fileErrWrite when there is no reason.
constexpr ASUns32 kFileWriteErrorSystem = 12;
ASErrorCode FileWriteError(int err);

// The descriptor behind an open host file, or -1 when the handle is not open.
int FileDescriptor(ASFile file);

// A write stream that appends to the string, which must outlive it. Closed
// with ASStmClose like any other stream.
ASStm StringStmWrOpen(std::string* out);

// A read stream over bytes that it owns. Closed with ASStmClose.
ASStm OwnedMemStmRdOpen(std::string bytes);

// A read stream whose bytes come from the reader as they are asked for (a
// short answer ends the stream); the closer runs once, when the stream is
// closed. Lets large data pass through in blocks instead of whole.
ASStm ReaderStmRdOpen(std::function<size_t(char*, size_t)> reader, std::function<void()> closer);

}  // namespace host
