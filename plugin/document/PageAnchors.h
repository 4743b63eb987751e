// Pages named by text: page numbers from the start or the end, keywords,
// and the pages that named destinations, bookmarks and page labels lead
// to, shifted by an offset; lists of such anchors and anchor ranges, and
// the deletion of the pages a list designates.
#pragma once

#include "base/CString.h"
#include "mfc/Collections.h"

class CAcrobatDoc;

class CPageRangeAnchors {
 public:
  CStringW m_first;
  CStringW m_second;  // empty for a single page
};

typedef CArray<CPageRangeAnchors, const CPageRangeAnchors&> CPageRangeAnchorsArray;

bool ParseAnchorOffset(const CStringW& reference, int start, CStringW& text, int& offset);
// A list of items separated by commas; false at the first item refused,
// which `refused` receives when given (the items before it stay in `out`).
bool ParsePageRangeAnchors(int unused, const CStringW& list, CPageRangeAnchorsArray& out, CStringW* refused = nullptr);
// One item: a range of two references joined by "-" (further pieces
// ignored) or one reference, each accepted by `isValid`.
bool ParseAnchorItem(const CStringW& item, CPageRangeAnchors& out, bool (*isValid)(const CStringW&) = nullptr);
// A page number counted from 1, "last", or "b:", "d:" or "l:" followed by
// a name.
bool IsValidAnchorItem(const CStringW& text);
// The pages the anchors designate, without deleting them; a reference
// that does not resolve adds a message. False without a document.
bool CollectPageReferences(CAcrobatDoc& doc, const CPageRangeAnchorsArray& anchors, CMap<int, int, int, int>& pages,
                           CStringArrayW& messages);
bool ResolvePageReferences(CAcrobatDoc& doc, const CPageRangeAnchorsArray& anchors, unsigned& deletedCount,
                           CStringArrayW& messages);
