// Assigning page labels by text search to the front document: the
// settings dialog over the process-wide choices, the search that labels
// the pages where it finds one, the summary and the report of the pages
// without a found label (they keep their own).
#pragma once

#include "base/CString.h"
#include "mfc/Collections.h"

class CAcrobatDoc;
class CPageLabelSettings;
class CRun;

// The execute procedure of the menu item.
void OnAssignPageLabelsByTextSearch(void* clientData);

// Writes the report of a run into the application-data folder (a new name
// when one exists, claimed for the run); false when it could not be
// written, with `failure` naming the file and the reason.
bool WritePageLabelsReport(CRun& run, CAcrobatDoc& doc, const CPageLabelSettings& settings,
                           const CStringArrayW& missing, CStringW& path, CStringW& failure);
