// The interactive rename run: every proposed name shown in the review grid,
// one row per input file, and the names the user confirmed applied to the
// files. The job record lives for the whole run and collects the messages
// and counters the report tells.
#pragma once

#include "base/CString.h"
#include "mfc/Collections.h"
#include "pageops/AutoRenameSettings.h"
#include "pageops/DlgSpreadsheet.h"

class CRun;

// The settings are those of the auto-rename dialog, copied at the start of
// the run; the job holds its run (whose claims name the files and which
// keeps what it renamed) for its life.
class CRenameJob : public CAutoRenameSettings {
 public:
  explicit CRenameJob(CRun& run) : Run(run) {}

  CRun& Run;
  CStringArrayW Files;
  CStringArrayW Renamed;   // one message per file renamed
  CStringArrayW Problems;  // one message per file skipped or failed
  int Total = 0;
  int Skipped = 0;
  int Failed = 0;
};

// The row procedure of the review grid (data: the CRenameJob): the input
// path, read-only, and the proposed name; a file whose components give no
// name gets an empty, red cell.
bool GetRenameReviewRow(int row, CSpreadsheetColumnArray& cells, void* job);
// The apply procedure: renames the row's file to the name its second cell
// holds, with the input's own extension, as PlaceRenamedFile places every
// renamed file: a taken name gets " (1)", " (2)", ...; with overwriting a
// file that was there may be replaced, but never a file this run renamed
// or an input still waiting (ShowRenameReview lists the grid's files as
// waiting). A move that fails is counted.
bool ApplyRenameReviewRow(int row, const CSpreadsheetColumnArray& cells, void* job);

// Gives the grid dialog the rename run's title, button, two columns and
// row procedures over the job's files.
void SetUpRenameReview(CDlgSpreadsheet& dialog, CRenameJob& job);
// The review grid of a run over the job's files; true when the user
// confirmed it with "Rename".
bool ShowRenameReview(CRenameJob& job);
