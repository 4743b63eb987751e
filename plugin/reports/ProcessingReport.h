// The short HTML report of one merge run, kept with a PDF copy beside it.
#pragma once

#include "base/CString.h"
#include "common/Run.h"
#include "mfc/Collections.h"

// A file URI for a path of the plug-in ("file://" and the file-system path
// with every byte outside the unreserved characters and "/" written as
// %XX), so that "#", "%", "?" and blanks in names keep the link whole.
CStringW FileUriFromPath(const CStringW& path);
// The link from a page to a file by its path from the page's folder ("/"
// or "\\" between its parts), its bytes escaped alike: "#", "?" and "%" in
// a name stay part of it.
CStringW UriFromRelativePath(const CStringW& relativePath);
// The same for a file given by its full path (GetRelativePath from the
// page's folder).
CStringW RelativeUriFromPath(const CStringW& path, const CStringW& pageFolder);

// Writes the report (heading, facts, links to the inputs and the output
// folder), converts it into a PDF saved beside it (made unique on disk) and,
// with show set, opens the PDF in the host. FALSE when the report cannot be
// written or converted; TRUE otherwise, also when saving the PDF failed.
// pdfPath, when given, receives the path the PDF was saved under (empty
// when it was not saved).
BOOL WriteProcessingReport(CRun& run, const CStringW& reportPath, const CStringW& heading, const CStringArrayW& inputs,
                           const CStringW& outputFolder, int show, CStringW* pdfPath = nullptr);

// Converts an HTML report into a PDF saved beside it (under a name made
// unique and claimed in the run's claims, so that runs beside this one keep
// their own) and, with show set, opens the PDF in the host. False when it
// cannot be converted; saved tells whether the PDF was written, pdfPath
// (when given) where.
bool SaveReportAsPdf(CRun& run, const CStringW& reportPath, bool show, bool& saved, CStringW* pdfPath = nullptr);
