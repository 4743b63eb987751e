#include "selection/PageRangeQueries.h"

#include <algorithm>

#include "document/AcrobatDoc.h"

bool CAcrobatDoc::GetEqualPageRanges(CGroupOfPageRangesArray& outputs, int pagesPerDocument, unsigned options) {
  if (!m_doc || pagesPerDocument < 1) return false;
  outputs.RemoveAll();
  int count = GetPageCount();
  for (int s = 0; s < count; s += pagesPerDocument) {
    CGroupOfPageRanges group;
    AddPageRange(group.Ranges, s, std::min(pagesPerDocument, count - s), options);
    outputs.Add(group);
    if (s > count - pagesPerDocument) break;  // no overflow past the last page
  }
  return true;
}
