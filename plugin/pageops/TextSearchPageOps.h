// Deleting and extracting the pages on which search terms occur, on one
// document, with the settings in a parameter cabinet: what the batch
// commands and the command mode run.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"

class CRun;
class CTextSearchExtractSettings;

// The found pages deleted (or replaced by stubs); the log gets "Number of
// pages deleted: N". False, nothing changed, when the search fails.
bool DeletePagesBySearch(PDDoc doc, ASConstCab params, CStringArrayW& log);
// The found pages copied into a new file named from the source (the source
// is never written over), then deleted from the source when asked; the
// log gets "Number of pages extracted: N", after the line that says a file
// overwriting kept where one was (COutputNameClaims::KeptLine). False when the search or the
// save fails: the source then keeps every page. saved receives the path of
// the extract written (empty when none was). The extract's name is the
// run's.
bool ExtractPagesBySearch(CRun& run, PDDoc doc, ASConstCab params, CStringArrayW& log);
bool ExtractPagesBySearch(CRun& run, PDDoc doc, ASConstCab params, CStringArrayW& log, CStringW* saved);

// The process-wide settings the two menu commands share, for the life of
// the process.
CTextSearchExtractSettings& GetTextSearchExtractSettings();
