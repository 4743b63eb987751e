// Deleting and extracting the pages of one document on which the search
// terms of the settings occur.
#pragma once

#include "mfc/Collections.h"

class CAcrobatDoc;
class CRun;
class CTextSearchExtractSettings;

// Pages found by the search terms of the settings: deleted (with stub
// pages when asked), or extracted into a new file beside the source or in
// the output folder, never over the source; count = the distinct pages
// found. False when the search fails (nothing changes) or the save fails.
bool FindPagesBySearchSettings(CAcrobatDoc& doc, const CTextSearchExtractSettings& settings, CDWordArray& pages);
bool DeletePagesBySearch(CAcrobatDoc& doc, const CTextSearchExtractSettings& settings, unsigned& count);
// The extract's name is claimed for the run before it is saved; saved
// receives the path written, and notes (when given) the line that says a
// file overwriting kept instead (COutputNameClaims::KeptLine).
bool ExtractPagesBySearchToFile(CRun& run, CAcrobatDoc& doc, const CTextSearchExtractSettings& settings,
                                unsigned& count, CStringW* saved = nullptr, CStringArrayW* notes = nullptr);
