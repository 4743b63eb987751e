// Turns a list of name parts into a file name for one input file, and
// expands the placeholders ("<title>", "<year>", ...) custom text may hold.
// The renaming of files by their content calls MakeOutputFileName once per
// file with a running counter; the split names its outputs with the same
// per-kind rules (BuildSplitOutputName) over the pages of each output.
#pragma once

#include "base/CString.h"
#include "split/FileNaming.h"

class CAcrobatDoc;
class CGroupOfPageRanges;

// The name built from the parts, made a valid file name, in the input's
// folder with the input's extension. With makeUnique an existing file is
// not named again. With renameFolder (and no document) the input is a
// folder that is renamed to the new name here. False only with a message
// for a folder that could not be renamed.
bool MakeOutputFileName(int counter, const CStringW& inputPath, const CFileNamePartArray& parts, bool renameFolder,
                        CStringW& outputPath, CStringW& message, CAcrobatDoc* document, bool makeUnique);
// Appends every part's text; the input is opened when a part needs it and
// no document is given (and closed again at the end). True when the name
// is not empty.
bool BuildFileNameFromParts(int counter, const CStringW& inputPath, const CFileNamePartArray& parts, CStringW& name,
                            CStringW& message, CAcrobatDoc* document);
// Replaces every tag of the text by its value; without a document the text
// stays as it is.
void ExpandFileNamePlaceholders(CAcrobatDoc* document, const CGroupOfPageRanges& group, const CStringW& text,
                                CStringW& out);
CStringW GetPlaceholderValue(CAcrobatDoc* document, const CGroupOfPageRanges& group, const CStringW& tag);

// The current local time as the names spell it; on a failed conversion the
// year, month and day are 0 and the hour, minute and second -1.
struct NamingTime {
  int year = 0, month = 0, day = 0, hour = -1, minute = -1, second = -1;
};
NamingTime GetNamingTime();

// The texts of single kinds, shared by the renaming and the split.
CStringW GetNumberPartText(const CFileNamePart& part, int counter);
CStringW GetLetterPartText(int counter);
// Words inside the part's rectangle on the page, annotation text included;
// counter + 1 when the page cannot be read. Trimmed.
CStringW GetAreaPartText(CAcrobatDoc& document, int page, const CFileNamePart& part, int counter);
// The first text on the page that matches the query's pattern, formatted
// when asked; false without a hit.
bool FindPartTextOnPage(CAcrobatDoc& document, int page, const CTextQuery& query, bool applyFormat, CStringW& text);
// Rewrites the first match of the part's pattern in the name through its
// lookup table.
void ApplyLookupPart(const CFileNamePart& part, CStringW& name);
