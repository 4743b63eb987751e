// Separating the pages of a document into one output file per page size
// and orientation, written by the split engine, for the batch command, the
// command mode and the menu command (which keeps one process-wide command,
// saved under "SeparatePagesBySize" in the settings file).
#pragma once

#include "base/CString.h"
#include "split/SplitCommand.h"

class CAcrobatDoc;
class CRun;

constexpr char kSeparatePagesBySizeKey[] = "SeparatePagesBySize";

// The separate-by-size naming and the groups of the document's pages put
// into the command: page ranges, the file version kept, the base name " -"
// before the group's paper name, the Documents folder (made when missing)
// when the command names no folder.
void PrepareSeparateBySize(CSplitCommand& command, CAcrobatDoc& document);

// The settings read from the parameter cabinet; false (with the line "An
// error occured while processing NAME." in the log, then the split's
// reasons) when the split fails. `outputs`, when given, gets the path of
// every output written. A stop (a cancel, a stop signal) is no failure: the
// log says the run was stopped, and the outputs written stay. The outputs'
// names are the run's.
bool SeparateDocumentPagesBySize(CRun& run, CAcrobatDoc& document, ASConstCab parameters, CStringArrayW& log,
                                 CStringArrayW* outputs = nullptr);
// The same on a file, opened for the run and closed after it; false when
// it cannot be opened.
bool SeparateFilePagesBySize(CRun& run, const CStringW& path, ASConstCab parameters, CStringArrayW& log,
                             CStringArrayW* outputs = nullptr);

// The last-used settings of the menu command.
CSplitCommand& GetSeparateBySizeCommand();

// One run of the menu command works on a command of its own: the last-used
// settings copied in, and what the run made of them (the naming it gave,
// what the split changed) copied back when the run ends, however it ends.
// The groups of pages belong to the run's document and never reach the
// last-used settings.
class CSeparateBySizeRun {
 public:
  CSeparateBySizeRun();
  ~CSeparateBySizeRun();
  CSeparateBySizeRun(const CSeparateBySizeRun&) = delete;
  CSeparateBySizeRun& operator=(const CSeparateBySizeRun&) = delete;

  CSplitCommand& Command() { return m_command; }

 private:
  CSplitCommand m_command;
};
