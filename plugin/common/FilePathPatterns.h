// Telling local file paths from web addresses, and absolute paths from
// relative ones, in link targets.
#pragma once

#include "base/CString.h"

// True when the trimmed text starts with a drive ("C:") or, since on Linux
// an absolute path stands where a drive path would, with a separator.
bool HasDriveLetterPrefix(const CStringW& text);

// True when the text is a file path with an extension and not a web
// address ("http:", "https:", "ftp:", "mailto:", "www.").
bool IsLocalFilePath(const CStringW& text);
