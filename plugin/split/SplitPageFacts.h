// What the split asks of a document's pages beyond the wrapper's own
// surface: the text in an area of a page, for output names, and the page
// labels an output carries over from its input.
#pragma once

#include <vector>

#include "HostAPI.h"
#include "base/CString.h"

class CAcrobatDoc;

// The text of the words in the area of the 0-based page (annotations'
// text too when withAnnots is not 0); false without document, for a page
// outside it, or on a host error.
bool GetTextInPageArea(CAcrobatDoc& doc, int page, const ASFixedRect& rect, CStringW& text, int withAnnots);
// Labels the document's pages as their source pages are labelled:
// origin[i] is the page of `source` that page i was copied from, -1 for a
// page of its own (which carries on the numbering before it). Nothing when
// the source has no labels.
bool CopyPageLabelsFrom(CAcrobatDoc& doc, CAcrobatDoc& source, const std::vector<int>& origin);
