/*
 * Turns a run of source pages with odd, even, reverse or from-last options into bounds, a step and
 * a count, and maps pages both ways between source and output documents. Calculate must run again
 * after StartPage, NumPages or Options change, because the lookups rely on what it derives. A
 * group chains its ranges, so a position in it is the position within one range plus the counts of
 * the ranges before.
 */
#include "selection/PageRanges.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

void CRangeOfPages::Reset() {
  StartPage = NumPages = 0;
  Options = 0;
  FirstPage = LastPage = NumActualPages = Step = 0;
}

void CRangeOfPages::Calculate() {
  // The document's length is unknown here, so FirstPage stays as set and GetBounds counts it back
  // from the end: FirstPage 0 of 10 pages becomes page 9.
  if (Options & kRangeFromLast) {
    NumActualPages = std::abs(StartPage - LastPage);
    Step = 1;
    return;
  }
  // p and end count pages from one, the stored bounds from zero. StartPage 2, NumPages 5 and even
  // pages give p 4, end 7, FirstPage 3, LastPage 5 and two pages.
  int p = StartPage + 1;
  if ((Options & kRangeOddPages) && (Options & kRangeEvenPages)) Options &= ~(kRangeOddPages | kRangeEvenPages);
  if (Options & kRangeEvenPages) p = p + p % 2;
  Step = (Options & kRangeEvenPages) ? 2 : 1;
  if (Options & kRangeOddPages) {
    p = p + 1 - p % 2;
    Step = 2;
  }
  int end = StartPage + NumPages;
  // No page of the wanted parity is left; bounds that cross make GetOutputIndex answer -1 for
  // every page.
  if (end < p) {
    FirstPage = p;
    LastPage = end;
    NumActualPages = 0;
    return;
  }
  int r = end - p;
  LastPage = (r - r % Step) + p - 1;
  FirstPage = p - 1;
  NumActualPages = (Step + LastPage - FirstPage) / Step;
}

void CRangeOfPages::GetBounds(int pageCount, int& first, int& last) const {
  first = FirstPage;
  last = LastPage;
  if (Options & kRangeFromLast) {
    first = pageCount - FirstPage - 1;
    if (first < 0 || first >= pageCount) first = -1;
    last = NumActualPages + first - 1;
  }
}

int CRangeOfPages::GetOutputIndex(int page, int pageCount) const {
  int first, last;
  GetBounds(pageCount, first, last);
  // Step is 0 until Calculate has run; the test keeps the modulo below from dividing by zero.
  if (page < first || page > last || Step == 0) return -1;
  int offset = (Options & kRangeReverse) ? last - page : page - first;
  return offset % Step == 0 ? offset / Step : -1;
}

int CRangeOfPages::GetSourcePage(int index, int pageCount) const {
  if (Step == 0) return -1;
  int first, last;
  GetBounds(pageCount, first, last);
  if (index < 0 || index >= NumActualPages) return -1;
  return (Options & kRangeReverse) ? last - index * Step : first + index * Step;
}

void CGroupOfPageRanges::Clear() {
  Ranges.RemoveAll();
  FilenameW.Empty();
  TitleW.Empty();
}

void CGroupOfPageRanges::Copy(const CGroupOfPageRanges& other) {
  // Clear would empty the source too if a group were copied onto itself.
  if (&other == this) return;
  Clear();
  FilenameW = other.FilenameW;
  TitleW = other.TitleW;
  for (INT_PTR i = 0; i < other.Ranges.GetSize(); ++i) Ranges.Add(other.Ranges[i]);
  Properties = other.Properties;
}

int CGroupOfPageRanges::GetOutputPageIndex(int page, int pageCount) const {
  int sum = 0;
  for (INT_PTR i = 0; i < Ranges.GetSize(); ++i) {
    int d = Ranges[i].GetOutputIndex(page, pageCount);
    if (d >= 0) return sum + d;
    sum += Ranges[i].NumActualPages;
  }
  return -1;
}

int CGroupOfPageRanges::GetSourcePage(int index, int pageCount) const {
  for (INT_PTR i = 0; i < Ranges.GetSize() && index >= 0; ++i) {
    int page = Ranges[i].GetSourcePage(index, pageCount);
    if (page != -1) return page;
    index -= Ranges[i].NumActualPages;
  }
  return -1;
}

void AddPageRange(CArray<CRangeOfPages, const CRangeOfPages&>& ranges, int start, int count, unsigned options) {
  CRangeOfPages range;
  range.StartPage = start >= 0 ? start : 0;
  range.NumPages = count >= 1 ? count : 0;
  range.Options = options;
  range.Calculate();
  ranges.Add(range);
}

// On entry group names the preferred output document, which wins if it holds the page; otherwise
// the last one holding it is taken. Without a hit group becomes -1 and position is untouched.
bool FindOutputDocumentForPage(const CGroupOfPageRangesArray& groups, int page, int pageCount, int& position,
                               int& group) {
  int found = -1;
  for (INT_PTR i = 0; i < groups.GetSize(); ++i) {
    int d = groups[i].GetOutputPageIndex(page, pageCount);
    if (d < 0) continue;
    position = d;
    if (i == group) return true;
    found = static_cast<int>(i);
  }
  group = found;
  return found >= 0;
}

// The sort puts the longest of the ranges sharing a first page last, and only that one is added
// back: 0-3, 0-7, 5-6 become 0-7, 5-6.
void SortPageRangesUnique(CArray<CRangeOfPages, const CRangeOfPages&>& ranges) {
  std::vector<CRangeOfPages> v;
  v.reserve(static_cast<size_t>(ranges.GetSize()));
  for (INT_PTR i = 0; i < ranges.GetSize(); ++i) v.push_back(ranges[i]);
  std::sort(v.begin(), v.end(), [](const CRangeOfPages& a, const CRangeOfPages& b) {
    return a.FirstPage != b.FirstPage ? a.FirstPage < b.FirstPage : a.LastPage < b.LastPage;
  });
  ranges.RemoveAll();
  for (size_t j = 0; j < v.size(); ++j)
    if (j + 1 >= v.size() || v[j + 1].FirstPage != v[j].FirstPage) ranges.Add(v[j]);
}
