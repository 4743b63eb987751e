// The short HTML report of one merge run, kept with a PDF copy beside it.
#pragma once

#include "mfc/CString.h"
#include "mfc/Collections.h"

// A file URI for a path of the plug-in ("file://" and the file-system path
// with every byte outside the unreserved characters and "/" written as
// %XX), so that "#", "%", "?" and blanks in names keep the link whole.
CStringW FileUriFromPath(const CStringW& path);

// Writes the report (heading, facts, links to the inputs and the output
// folder), converts it into a PDF saved beside it (made unique on disk) and,
// with show set, opens the PDF in the host. FALSE when the report cannot be
// written or converted; TRUE otherwise, also when saving the PDF failed.
BOOL WriteProcessingReport(const CStringW& reportPath, const CStringW& heading, const CStringArrayW& inputs,
                           const CStringW& outputFolder, int show);

// Converts an HTML report into a PDF saved beside it (made unique on disk)
// and, with show set, opens the PDF in the host. False when it cannot be
// converted; saved tells whether the PDF was written.
bool SaveReportAsPdf(const CStringW& reportPath, bool show, bool& saved);
