// The batch command "Find Duplicate Pages": the duplicate-page search over
// the sequence's document with the settings in its parameter cabinet, and
// the reports the settings ask for. The menu's find-and-delete procedure
// writes its reports through the same operation.
#pragma once

#include "automation/BatchCommand.h"
#include "mfc/Collections.h"
#include "pageops/DuplicatePages.h"

class CAcrobatDoc;

class CBatchCommandFindDuplicatePages : public CBatchCommand {
 public:
  CBatchCommandFindDuplicatePages();

  void InitDefaultParams() override;
  int ShowSettingsDialog(ASCab* params) override;
  bool ProcessDocument(AVCommand cmd, PDDoc doc, ASCab params, ProgressMonitor monitor) override;

  // The search with the parameters; the log gets "Number of duplicate
  // pages found: N". False when the search did not run to its end or a
  // report asked for was not written (the log says which, and why).
  bool FindDuplicatePagesInDocument(AVCommand cmd, PDDoc doc, ASConstCab params, CStringArrayW& log) const;

  // Writes zero, one or two reports as the settings ask: one beside the
  // document, one into the common report file (appended to when it
  // exists). False when one of them could not be written; `failures` then
  // gets a line for each, naming the file and the reason.
  bool WriteDuplicatePagesReport(CAcrobatDoc& doc, const CDuplicatePagesSettings& settings,
                                 const DuplicatePageEntries& entries, CStringArrayW& failures) const;
};
