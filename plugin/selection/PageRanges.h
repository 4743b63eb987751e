// Page ranges and output documents: one run of source pages with its step
// and order, and one output document as an ordered list of such runs with
// its file name and title, and the mapping between source pages and
// positions in output documents.
//
// Only the mapping the document model needs is here so far; descriptions,
// queries, properties and cabinet forms join with the page-range grammar.
#pragma once

#include "mfc/CString.h"
#include "mfc/Collections.h"

enum {
  kRangeOddPages = 0x01,
  kRangeEvenPages = 0x02,
  kRangeReverse = 0x04,
  kRangeWatermark = 0x08,
  kRangeFromLast = 0x10
};

class CRangeOfPages {
 public:
  CRangeOfPages() { Reset(); }

  void Reset();
  void Calculate();
  // Position of the source page within the range; -1 when outside.
  int GetOutputIndex(int page, int pageCount) const;
  // Source page at the position within the range; -1 when outside.
  int GetSourcePage(int index, int pageCount) const;

  int StartPage = 0;
  int NumPages = 0;
  unsigned int Options = 0;
  int FirstPage = 0;
  int LastPage = 0;
  int NumActualPages = 0;
  int Step = 0;

 private:
  void GetBounds(int pageCount, int& first, int& last) const;
};

class CGroupOfPageRanges {
 public:
  void Clear();
  void Copy(const CGroupOfPageRanges& other);
  int GetOutputPageIndex(int page, int pageCount) const;
  int GetSourcePage(int index, int pageCount) const;

  CArray<CRangeOfPages, const CRangeOfPages&> Ranges;
  CStringW FilenameW;
  CStringW TitleW;
  CMapStringToString Properties;
};

typedef CArray<CGroupOfPageRanges, const CGroupOfPageRanges&> CGroupOfPageRangesArray;

void AddPageRange(CArray<CRangeOfPages, const CRangeOfPages&>& ranges, int start, int count, unsigned options);
// Sorted by first page, then last page; of ranges sharing a first page only
// the one with the largest last page stays.
void SortPageRangesUnique(CArray<CRangeOfPages, const CRangeOfPages&>& ranges);
bool FindOutputDocumentForPage(const CGroupOfPageRangesArray& groups, int page, int pageCount, int& position,
                               int& group);
