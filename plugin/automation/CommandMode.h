// The command mode: environment variables name a sequence file to play or
// one operation with its settings file and inputs; the run is unattended,
// writes a log file of the caller's choice and quits the host with a status
// that tells the calling script how it went.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"

class CRun;
class RunLog;

// The host program's exit status after a run. Values 1 and 2 are the host
// program's own (a document or menu item it could not use, a bad command
// line).
enum BatchModeStatus : int {
  kBatchModeDone = 0,
  kBatchModeNothingRan = 3,  // no settings file, unknown mode, no output folder, sequence missing or unreadable
  kBatchModeFailed = 4,      // a file or a command failed, or the log file could not be written
  kBatchModeHostError = 5,   // a host error, or the whole-run time limit ran out
};

// What one runner came to; a run's outcome is the worst of its runners'.
enum class RunOutcome : int { Done = 0, NothingRan = 1, Failed = 2, HostError = 3 };
RunOutcome Worse(RunOutcome a, RunOutcome b);
int StatusOfOutcome(RunOutcome outcome);

// The host idle procedure. Runs once per process; later calls return at once.
void RunEnvironmentBatchMode(void* clientData);

// Replaces a double quote in the first and in the last place by a blank
// (texts longer than one character), then trims white space at both ends.
void StripQuotes(CStringW& text);

// The runners of one job, each in the job's run (its names, its log, its
// time limit), which the command mode makes for the job.
RunOutcome RunSequenceFile(CRun& run, const CStringW& path, RunLog& log);

RunOutcome CommandModeSplit(CRun& run, const CStringW& input, const CStringW& settings, RunLog& log);
RunOutcome CommandModeSplitFolder(CRun& run, const CStringW& folder, const CStringW& settings, RunLog& log);
RunOutcome CommandModeRenameFile(CRun& run, const CStringW& input, const CStringW& settings, RunLog& log);
RunOutcome CommandModeRenameFilesInFolder(CRun& run, const CStringW& folder, const CStringW& settings, RunLog& log);
RunOutcome CommandModeMerge(CRun& run, const CStringW& settings, RunLog& log);
RunOutcome CommandModeMergeFolders(CRun& run, const CStringW& settings, RunLog& log);
RunOutcome CommandModeMergeSimilar(CRun& run, const CStringW& settings, RunLog& log);
RunOutcome CommandModeMergeControlFile(CRun& run, const CStringW& settings, RunLog& log);
RunOutcome CommandModeDeletePages(CRun& run, const CStringW& input, const CStringW& settings,
                                  const CStringW& outputFolder, RunLog& log);
RunOutcome CommandModeDeletePagesInFolder(CRun& run, const CStringW& folder, const CStringW& settings,
                                          const CStringW& outputFolder, RunLog& log);
RunOutcome CommandModeExtractPages(CRun& run, const CStringW& input, const CStringW& settings,
                                   const CStringW& outputFolder, RunLog& log);
RunOutcome CommandModeExtractPagesInFolder(CRun& run, const CStringW& folder, const CStringW& settings,
                                           const CStringW& outputFolder, RunLog& log);
RunOutcome CommandModeSeparateByPageSize(CRun& run, const CStringW& input, const CStringW& settings, RunLog& log);
RunOutcome CommandModeSeparateByPageSizeInFolder(CRun& run, const CStringW& folder, const CStringW& settings,
                                                 RunLog& log);
RunOutcome CommandModeFindDuplicatePages(CRun& run, const CStringW& input, const CStringW& settings, RunLog& log);
RunOutcome CommandModeFindDuplicatePagesInFolder(CRun& run, const CStringW& folder, const CStringW& settings,
                                                 RunLog& log);

// Tests: lets RunEnvironmentBatchMode run again in the same process.
void ResetCommandModeForTests();
// Tests: called inside each input file's host exception frame before its
// operation, so a test can raise a host error there.
using CommandModeFileHook = void (*)(const CStringW& input);
void SetCommandModeFileHookForTests(CommandModeFileHook hook);
