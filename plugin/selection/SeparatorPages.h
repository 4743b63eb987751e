// Separator pages: the pages of a document that open (or close) an output
// document of a split, found by one of eight tests, and the output
// documents they make, each named by the text its separator page gave.
#pragma once

#include "base/CString.h"
#include "document/PageRanges.h"
#include "document/TextQuery.h"
#include "mfc/Collections.h"

class CAcrobatDoc;

enum {
  kSeparatorBlank = 0,
  kSeparatorAlmostBlank = 1,
  kSeparatorMatchingText = 2,
  kSeparatorTextChange = 3,
  kSeparatorPatternChange = 4,
  kSeparatorSizeChange = 5,
  kSeparatorStamp = 6,
  kSeparatorKeywords = 7
};

// The separator pages in ascending order with the text each gave (a page
// of keywords once per distinct keyword found on it). False when the
// pattern does not compile or fails on a page's text, or the type is
// unknown.
bool FindSeparatorPages(CAcrobatDoc& doc, CDWordArray& pages, CStringArray& texts, int type, double tolerance,
                        const CTextQuery& query);
// Appends the output documents the separators make.
bool GetSeparatorPageRanges(CAcrobatDoc& doc, CGroupOfPageRangesArray& outputs, int type, double tolerance,
                            const CTextQuery& query, bool allowDuplicates);
// Pages first .. last as an output document named by the text (its
// "SearchText"), or, combining by name, added to the first one of that
// name. False (nothing added) unless 0 <= first <= last < page count.
bool AddSeparatorRange(CGroupOfPageRangesArray& outputs, int first, int last, int pageCount, const CStringA& name,
                       bool combineByName);
