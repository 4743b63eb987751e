// The end of an interactive rename run: the user's shell commands run once
// for every file renamed, and the count of renamed files with an optional
// plain-text processing report.
#pragma once

#include "base/CString.h"

class CRenameJob;

// Runs the commands with INPUTDOCUMENT (the old path) and OUTPUTDOCUMENT
// (the new path) exported as file-system paths, through the shared script
// writer (a "_batch.sh" of its own that removes itself). Not waited for.
// False when the script cannot be written or started. scriptPath receives
// the script's path.
bool RunPostRenameScript(const CStringW& script, const CStringW& inputPath, const CStringW& outputPath,
                         CStringW* scriptPath = nullptr);

// The text of the processing report of a run, local time as the locale
// writes it.
CStringW BuildRenameReport(const CRenameJob& job);
// Tells how many files were renamed and, when the user asks, shows the
// report in the plain report dialog.
void WriteRenameReport(const CRenameJob& job);
