// Listing a folder's files for a run that names what it cannot open.
#pragma once

#include "base/CString.h"
#include "mfc/Collections.h"

// As FindFilesRecursive (FileOps.h), except that a file whose name is not
// UTF-8, which no path of ours reaches without losing bytes, is not listed
// in `files` but in `notUtf8`: its folder's path joined to its name with
// those bytes written \xNN.
void FindFilesNamingNonUtf8(const CStringW& folder, const CStringW& extension, CStringArrayW& files, bool recurse,
                            CStringArrayW& notUtf8);
