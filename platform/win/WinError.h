// System error codes as the platform reports them, from POSIX errno values,
// so that callers compare against the usual ERROR_ names.
#pragma once

#include "base/WinTypes.h"
#include "win/System.h"

#ifndef ERROR_WRITE_FAULT
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_GEN_FAILURE 31L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_DISK_FULL 39L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_DISK_FULL 112L
#define ERROR_INVALID_NAME 123L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_BUSY 170L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_DIRECTORY 267L
#endif

// The platform's code for an errno value (0 for 0); EEXIST is
// ERROR_ALREADY_EXISTS, as moving onto an existing file reports it.
DWORD WinErrorFromErrno(int err);
