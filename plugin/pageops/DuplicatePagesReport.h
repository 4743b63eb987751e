// The HTML report of a duplicate-page search: beside the document, into
// the common report file that runs append to, or into a file the review
// dialog's user chooses.
#pragma once

#include "pageops/DuplicatePages.h"

class CAcrobatDoc;
class CDuplicatePagesSettings;
class CHtmlReportFile;

// Writes zero, one or two reports as the settings ask; a report file that
// cannot be opened is skipped without a message.
void WriteDuplicatePagesReport(CAcrobatDoc& doc, const CDuplicatePagesSettings& settings,
                               const DuplicatePageEntries& entries);

// Writes the body into an open report and closes it; nothing when the
// report is not open.
void WriteDuplicatePagesReportBody(CHtmlReportFile& report, CAcrobatDoc& doc,
                                   const CDuplicatePagesSettings& settings,
                                   const DuplicatePageEntries& entries);

// The list line of one entry, as the report and the review dialog word it.
CStringW FormatDuplicatePageLine(const DuplicatePageEntry& entry);
