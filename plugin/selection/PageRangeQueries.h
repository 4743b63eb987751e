// Output documents from page counts and from page queries: a document cut
// into equal parts, and ranges whose pages are found at split time by text
// or page content turned into plain ranges.
#pragma once

#include "document/PageRanges.h"

class CAcrobatDoc;

// Output documents of a fixed number of pages each (the last may be
// shorter); false without document or for fewer than one page.
bool GetEqualPageRanges(CAcrobatDoc& doc, CGroupOfPageRangesArray& outputs, int pagesPerDocument, unsigned options);

// Ranges with an enabled page query become plain ranges of the pages found
// from the first page to the last (-1: the document's last page): single
// pages for targets 0 to 2, first-to-last spans for target 3; an output
// document left without ranges disappears. False without document or
// outputs. A host error leaves the outputs unchanged and is raised again.
bool ResolvePageRangeQueries(CAcrobatDoc& doc, CGroupOfPageRangesArray& outputs, int firstPage, int lastPage);
