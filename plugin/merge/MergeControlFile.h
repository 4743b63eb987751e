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

#include "merge/MergeCommand.h"
#include "mfc/CString.h"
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
  // Seconds a job's "script=" or "scriptfile=" may run: the jobs run
  // unattended, so a script that never ends must not hold up the run.
  int ScriptTimeLimit = kControlFileScriptSeconds;

  static constexpr int kControlFileScriptSeconds = 30;
};

// Reads the control file into the object. True when it defines at least
// one job and no error was collected; errors are appended in the order met,
// and after any error the object holds no job.
bool ParseMergeControlFile(CMergeControlFile& file, const CStringW& path, CStringArrayW& errors);
// "3-7", "{3}-{Last}": the two page texts; false for any other form (the
// texts are then "1" and "Last").
bool ParseControlPageRange(const CStringW& value, CStringA& startPage, CStringA& lastPage);
// "5", "{5}": the page text; false for an empty value (the text is "1").
bool ParseControlPage(const CStringW& value, CStringA& startPage);

// Runs every job of a parsed file in order with the processing report.
// False only when the file holds no job.
bool RunMergeControlFile(CMergeControlFile& file, CProgressMonitorWrapper* monitor = nullptr);
// Whether a run merged every job of the file; the run answers true whatever
// the single jobs did, so its unattended callers judge it by this.
bool MergedEveryJob(const CMergeControlFile& file);
