// The user's script run on each PDF a run produces, with that file's
// metadata defined before it as the object Metadata.
#pragma once

#include "base/CString.h"
#include "mfc/Collections.h"
#include "portfolio/EmbeddedFileInfo.h"

class CPortfolioExtractor;

// The text of a single-quoted script string: \ ' LF CR escaped.
CStringW EscapeScriptString(const CStringW& text);
// The lines that define Metadata for the record.
CStringW BuildMetadataScript(const CEmbeddedFileInfo& record, const CStringArrayW& columns);
// Runs the definitions and the script on the record's file and saves it
// back; false when the file does not open or the save fails.
bool AddMetadataByScript(CPortfolioExtractor& extractor, const CEmbeddedFileInfo& record, const CStringArrayW& columns,
                         const CStringW& script);
