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

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "base/CString.h"
#include "common/HostOwners.h"
#include "merge/MergeCommand.h"
#include "mfc/Collections.h"

class CProgressMonitorWrapper;

// The settings a job takes from the records before it: each stays in force
// from job to job until a record changes it.
struct ControlFileJobSettings {
  MergeMode Mode = MergeMode::Append;
  CStringW Title, Author, Subject, Keywords;
  CStringW Script;
  int PageMode = 3;
  bool CreateToc = false;
  int TocInsertAt = 0;
  bool PadToEven = false;
  bool FlattenForms = true;
  bool RenameFields = true;
  bool DuplicatePages = true;
  bool operator==(const ControlFileJobSettings&) const = default;
};

// The contents pages' look read from a "tocstyle=" file.
struct ControlFileTocStyle {
  CStringW Css, Header, Footer, Bookmark;
  bool operator==(const ControlFileTocStyle&) const = default;
};

// What the jobs that follow the same records have in common: held once and
// shared by them, not copied into each.
struct ControlFileSharedSettings {
  ControlFileJobSettings Settings;
  CStringW TocCoverPageFile;
  // Without a style file the job keeps the default job's contents pages.
  std::optional<ControlFileTocStyle> TocStyle;
  bool operator==(const ControlFileSharedSettings&) const = default;
};

// One input as a control file line gives it (a file, or without a path a
// bookmark heading), made into a merge input only when its job runs: a
// file of many jobs holds what its lines say and little more.
struct ControlFileInput {
  CStringW Path;
  // Empty for a file: its name without the extension, made when needed.
  CStringW BookmarkTitle;
  CStringW FirstPage, LastPage;  // page texts, such as "1" and "Last"
  int NthPage = 1;
  int PagesPerInsert = 0;
  int Indent = 0;
  int CopyBookmarksToLevel = 0;
  signed char PageSubset = 0;  // 0 all, 1 odd, 2 even page numbers
  bool CopyBookmarks = true;

  CCombineEntry ToEntry() const;
};

// One job of a control file as the check read it. It becomes a merge job
// only when it runs.
struct ControlFileJob {
  std::vector<ControlFileInput> Inputs;
  CStringW OutputFilePath;
  // Set by "password=", for this job alone.
  std::optional<CStringW> Password;
  std::shared_ptr<const ControlFileSharedSettings> Shared;
};

class CMergeControlFile {
 public:
  CMergeControlFile() = default;
  ~CMergeControlFile();
  CMergeControlFile(const CMergeControlFile&) = delete;
  CMergeControlFile& operator=(const CMergeControlFile&) = delete;

  void SetDefaults();
  void DeleteCommands();

  // The jobs the last check found, in the order of the file; the check
  // reads the file once and the run walks these. A deque: a file of many
  // jobs grows it without copying them all to a new block.
  std::deque<ControlFileJob> Jobs;
  // Made from Jobs by ParseMergeControlFile for a caller that looks at the
  // merge jobs before or after the run; the run then runs these.
  std::vector<std::unique_ptr<MergeCommand>> Commands;
  CStringW ReportFilePath;
  CStringW FirstOutputFolder;
  bool CreateReport = true;
  MergeCommand DefaultCommand;
  bool KeepExistingFiles = true;
  int NumMerged = 0;
  // The outputs the last run wrote and kept, in the order of their jobs.
  CStringArrayW MergedOutputs;
  // The lines that say which files standing under an output's or the
  // report's name the last run kept, as they may be newer than the run,
  // and the name it wrote instead.
  CStringArrayW KeptFiles;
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
  // Seconds a job's "script=" or "scriptfile=" may run: the jobs run
  // unattended, so a script that never ends must not hold up the run.
  int ScriptTimeLimit = kControlFileScriptSeconds;

  static constexpr int kControlFileScriptSeconds = 30;
};

// Reads the control file, once, into the object's checked jobs (Jobs) and
// file-wide settings. True when it defines at least one job and no error
// was met; the check stops at the first error (or a cancel), which is
// appended to the errors, and after it the object holds no job.
bool CheckMergeControlFile(CMergeControlFile& file, const CStringW& path, CStringArrayW& errors);
// The same check, which also makes every job into a merge job (Commands).
bool ParseMergeControlFile(CMergeControlFile& file, const CStringW& path, CStringArrayW& errors);
// "3-7", "{3}-{Last}": the two page texts; false for any other form (the
// texts are then "1" and "Last").
bool ParseControlPageRange(const CStringW& value, CStringW& startPage, CStringW& lastPage);
// "5", "{5}": the page text; false for an empty value (the text is "1").
bool ParseControlPage(const CStringW& value, CStringW& startPage);

// Runs every job of a parsed or checked file in order with the processing
// report, without reading the file again, until the user cancels or a stop
// signal arrives (Cancelled). False only when the file holds no job. The
// jobs' outputs and the report take their names in the run's claims.
bool RunMergeControlFile(CRun& run, CMergeControlFile& file, CProgressMonitorWrapper* monitor = nullptr);
// Whether a run merged every job of the file; the run answers true whatever
// the single jobs did, so its unattended callers judge it by this.
bool MergedEveryJob(const CMergeControlFile& file);

namespace controlfile {
// Makes the checked jobs into merge jobs on the file's default job.
class JobMaker {
 public:
  explicit JobMaker(const CMergeControlFile& file);
  std::unique_ptr<MergeCommand> Make(const ControlFileJob& job) const;

 private:
  HostCab m_defaults;
  int m_scriptTimeLimit;
};
}  // namespace controlfile
