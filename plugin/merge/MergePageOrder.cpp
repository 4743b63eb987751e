/*
 * Both orders are made in place by moving single pages towards the front.
 */
#include "merge/MergePageOrder.h"

#include "document/AcrobatDoc.h"

bool ReversePageRange(CAcrobatDoc& doc, int firstPage, int lastPage) {
  PDDoc pdDoc = doc.GetPDDoc();
  if (!pdDoc || firstPage < 0 || lastPage >= doc.GetPageCount()) return false;
  // Pages ABC at 0..2 become CAB, then CBA: the next page to move is at lastPage each time.
  DURING
    for (int i = 0; i < lastPage - firstPage; ++i) PDDocMovePage(pdDoc, firstPage + i - 1, lastPage);
    HANDLER
    return false;
  END_HANDLER
  return true;
}

bool InterleavePages(CAcrobatDoc& doc, int start, int step, int firstMoved, int lastMoved, int groupSize) {
  if (groupSize < 1) return true;
  int pos = start + step;
  int src = firstMoved;
  while (pos + 1 < src && src <= lastMoved) {
    for (int g = 0; g < groupSize && src <= lastMoved && pos + 1 < src; ++g) {
      doc.MovePage(pos, src);
      // The move left the pages past src where they were, so the block's next page is one further.
      ++src;
      ++pos;
    }
    pos += step;
  }
  return true;
}
