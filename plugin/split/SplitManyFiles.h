// Splitting files chosen in the input-file picker, each with its own fresh
// copy of the split command, with one HTML processing report.
#pragma once

#include "base/CString.h"
#include "mfc/Collections.h"

class CRun;
class CSplitCommand;

// Splits every file of the list in order and writes "Document Splitting
// Processing Report.htm" (made unique with " (N)") into the command's
// output folder; its path goes to reportPath. No output of one file may
// take the path of an input of the list or of an output of an earlier file.
// Answers the number of files split. Outputs written but not sent by
// e-mail as asked are in the report as errors, and their lines are added to
// `mailFailures` when given.
// The files are split in the run (their outputs and the report are its
// claims); without a run the batch is a run of its own.
int SplitFilesWithReport(CRun& run, const CStringArrayW& files, CSplitCommand& command, CStringW& reportPath,
                         CStringArrayW* mailFailures = nullptr);
int SplitFilesWithReport(const CStringArrayW& files, CSplitCommand& command, CStringW& reportPath,
                         CStringArrayW* mailFailures = nullptr);
