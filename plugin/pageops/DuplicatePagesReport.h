// The body of the HTML report of a duplicate-page search, written into the
// reports the duplicate-pages command writes (beside the document, into the
// common report file) and into a file the review dialog's user chooses.
#pragma once

#include "pageops/DuplicatePages.h"

class CAcrobatDoc;
class CDuplicatePagesSettings;
class CHtmlReportFile;

// Writes the body into an open report; nothing when the report is not
// open. The caller closes it, and so learns whether it was written.
void WriteDuplicatePagesReportBody(CHtmlReportFile& report, CAcrobatDoc& doc, const CDuplicatePagesSettings& settings,
                                   const DuplicatePageEntries& entries);

// The list line of one entry, as the report and the review dialog word it.
CStringW FormatDuplicatePageLine(const DuplicatePageEntry& entry);
