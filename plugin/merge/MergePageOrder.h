// The page orders a merge makes in its output: an input's pages reversed,
// and a block of pages spread through the pages before it.
#pragma once

class CAcrobatDoc;

// Reverses the 0-based pages firstPage..lastPage in place; false without
// document, for a range outside the document or on a host error.
bool ReversePageRange(CAcrobatDoc& doc, int firstPage, int lastPage);
// Spreads the block firstMoved..lastMoved through the pages before it: a
// group of pages after every step pages, starting after page start + step.
// A group size below 1 moves nothing (it would never get anywhere).
bool InterleavePages(CAcrobatDoc& doc, int start, int step, int firstMoved, int lastMoved, int groupSize);
