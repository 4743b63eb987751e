// "Insert Pages into Multiple Documents": all pages of one or more source
// files go into each of many target documents (at the start, the end or
// after a page), optionally with a bookmark, and each result is saved
// under a name made from the target's, with an HTML processing report and
// a plain-text error report.
#pragma once

#include "base/CString.h"
#include "mfc/Collections.h"

class CHtmlReportFile;
class CProgressMonitorWrapper;
class CRun;

struct InsertPagesSettings {
  int InsertPosition = 1;  // 0 before the first page, 2 after Page, else after the last
  int Page = 0;            // 0-based page after which position 2 inserts
  CStringW OutputFolder;   // "Common output folder"
  CStringW Prefix;         // "Insert Before"
  CStringW Suffix;         // "Insert After"
  bool KeepNames = true;
  bool AllowOverwrite = false;
  bool SameFolder = false;
  bool CreateReport = false;
  bool AddBookmark = false;
  CStringW BookmarkText;
};

// The process-wide settings and list of source files ("File to insert
// pages from"), made on first use.
InsertPagesSettings& GetInsertPagesSettings();
CStringArrayW& GetInsertPagesSources();

// One target: false with the message at the first failure (the target is
// then not saved). The output's name is claimed in the run's claims: with
// overwriting, only a file that stood there before the run is replaced (the
// target itself, say), never an output the run wrote; otherwise, and where
// the run's clock cannot tell, the output takes a copy name (" (1)").
bool InsertPagesIntoDocument(CRun& run, const CStringW& target, const CStringArrayW& sources,
                             const InsertPagesSettings& settings, CHtmlReportFile& report, CStringW& message);

// What a run over many targets gave.
struct InsertPagesResult {
  int targets = 0;
  int succeeded = 0;
  CStringArrayW failures;  // one message per failed target
  CStringW reportPath;     // empty without a report
};

// The report path ("Insert Pages Report.htm" in the output folder, else
// beside the first source), made unique and claimed in the run's claims;
// empty when there is no folder.
CStringW GetInsertPagesReportPath(CRun& run, const InsertPagesSettings& settings, const CStringArrayW& sources);
// The plain-text error report of the failures.
CStringW FormatInsertPagesErrorReport(const InsertPagesResult& result);
// Runs every target with the progress monitor (none: no progress, no
// cancel) and the report when the settings ask for one.
void InsertPagesIntoTargets(CRun& run, const CStringArrayW& targets, const CStringArrayW& sources,
                            const InsertPagesSettings& settings, CProgressMonitorWrapper* monitor,
                            InsertPagesResult& result);
// The menu's run once targets, sources and settings are chosen: progress
// window, then the error report or the success note, and the report
// opened when there is one.
void InsertPagesIntoMultipleDocuments(CRun& run, const CStringArrayW& targets, const CStringArrayW& sources,
                                      const InsertPagesSettings& settings);
