// Merge control files: a text file of comma-separated records describing
// many merge jobs at once (inputs, pages, bookmarks, properties, password,
// script, contents pages, merge mode), read into plain merge jobs and run
// one after the other with one processing report.
//
// A control file is user input: every record the parser cannot take as
// written (an unknown keyword, a flag that is neither yes nor no, a number
// keyword without a number, a page mode outside 0-7, a page range of
// another form, an open quotation mark, an input file that is not there)
// gives an error "line N: ..." naming the field, and any error makes the
// parse fail, so that nothing runs on a half-understood file.
#pragma once

#include <functional>

#include "base/CString.h"
#include "merge/MergeCommand.h"
#include "mfc/Collections.h"

class CProgressMonitorWrapper;

class CMergeControlFile {
 public:
  CMergeControlFile() = default;
  ~CMergeControlFile();
  CMergeControlFile(const CMergeControlFile&) = delete;
  CMergeControlFile& operator=(const CMergeControlFile&) = delete;

  void SetDefaults();
  void DeleteCommands();

  CTypedPtrArray<CPtrArray, MergeCommand*> Commands;
  CStringW ReportFilePath;
  CStringW FirstOutputFolder;
  bool CreateReport = true;
  MergeCommand DefaultCommand;
  bool KeepExistingFiles = true;
  int NumMerged = 0;
  // The outputs the last run wrote and kept, in the order of their jobs.
  CStringArrayW MergedOutputs;
  // The jobs the last run met (the file's jobs unless it was cancelled),
  // and the inputs its jobs left out ("PATH: REASON"), kept once the jobs
  // are gone.
  int NumJobs = 0;
  // The jobs of the file, run or not, once a run has started.
  int JobsInFile = 0;
  bool Cancelled = false;
  CStringArrayW DroppedInputs;
  // What the last run's report holds and a log must say too: each error of
  // a job that failed ("OUTPUT: ERROR"), and why the report asked for was
  // not written ("The report could not be written: PATH: REASON", empty
  // when it was). A report not written fails the run.
  CStringArrayW JobErrors;
  CStringW ReportFailure;
  // Set by CheckMergeControlFile: the file the run reads its jobs from
  // again, one at a time, instead of holding them all.
  CStringW CheckedPath;
  // Seconds a job's "script=" or "scriptfile=" may run: the jobs run
  // unattended, so a script that never ends must not hold up the run.
  int ScriptTimeLimit = kControlFileScriptSeconds;

  static constexpr int kControlFileScriptSeconds = 30;
};

// Reads the control file into the object. True when it defines at least
// one job and no error was met; the check stops at the first error (or a
// cancel), which is appended to the errors, and after it the object holds
// no job.
bool ParseMergeControlFile(CMergeControlFile& file, const CStringW& path, CStringArrayW& errors);
// The same check without keeping the jobs: a file of a million jobs costs
// one job's memory. RunMergeControlFile then reads the jobs again one at a
// time and runs each as it is read.
bool CheckMergeControlFile(CMergeControlFile& file, const CStringW& path, CStringArrayW& errors);
// "3-7", "{3}-{Last}": the two page texts; false for any other form (the
// texts are then "1" and "Last").
bool ParseControlPageRange(const CStringW& value, CStringA& startPage, CStringA& lastPage);
// "5", "{5}": the page text; false for an empty value (the text is "1").
bool ParseControlPage(const CStringW& value, CStringA& startPage);

// Runs every job of a parsed or checked file in order with the processing
// report, until the user cancels or a stop signal arrives (Cancelled).
// False only when the file holds no job.
bool RunMergeControlFile(CMergeControlFile& file, CProgressMonitorWrapper* monitor = nullptr);
// Whether a run merged every job of the file; the run answers true whatever
// the single jobs did, so its unattended callers judge it by this.
bool MergedEveryJob(const CMergeControlFile& file);

// What the run of a file needs while it reads the jobs again.
namespace controlfile {
using JobSink = std::function<bool(MergeCommand* job)>;
// Parses the file handing each job to the sink, which owns it from then
// on; a sink answering false stops the reading. The file-wide settings
// are set in the object as they are met.
bool ReadJobs(CMergeControlFile& file, const CStringW& path, CStringArrayW& errors, const JobSink& sink);
}  // namespace controlfile
