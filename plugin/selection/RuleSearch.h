// The pages of a document found by lists of text search rules, with each
// rule's hits, and the searches the page operations run from lists of
// search lines.
#pragma once

#include "base/CString.h"
#include "mfc/Collections.h"
#include "selection/TextSearchRule.h"

class CAcrobatDoc;

// Runs every rule over the pages of its selection, appending its hits to
// the rule (the formatted text when its pattern carries a format). False
// without document or rules, and when a host error or a pattern failing
// on a page's text (a limit error, logged) ends the search; the hits found
// until then stay.
bool SearchPagesByTextRules(CAcrobatDoc& doc, CTextSearchRuleArray& rules, bool countLineEnds);

// Every line of the search list (line feeds and carriage returns split it;
// empty lines and lines of blanks alone give no term) searched over the
// document: every hit's page in `allHits` (term by term, hit by hit) and
// the distinct pages ascending in `distinct`. False when there is no term
// or the search fails.
bool FindPagesByTextSearchAll(CAcrobatDoc& doc, const CStringW& searchList, bool useRegex, bool matchCase,
                              bool wholeWords, bool ignoreLineBreaks, CDWordArray& allHits, CDWordArray& distinct);
// The same, each term stopping at its first hit on a page.
bool FindPagesByTextSearch(CAcrobatDoc& doc, const CStringW& searchList, bool useRegex, bool matchCase, bool wholeWords,
                           bool ignoreLineBreaks, CDWordArray& distinct);
