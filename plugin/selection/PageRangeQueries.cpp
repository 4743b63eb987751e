#include "selection/PageRangeQueries.h"

#include <algorithm>
#include <vector>

#include "common/ActivityLog.h"
#include "common/LanguageTable.h"
#include "common/RegularExpression.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/ScopedMonitor.h"
#include "selection/WordFinderHolder.h"

bool GetEqualPageRanges(CAcrobatDoc& doc, CGroupOfPageRangesArray& outputs, int pagesPerDocument, unsigned options) {
  if (!doc.GetPDDoc() || pagesPerDocument < 1) return false;
  outputs.RemoveAll();
  int count = doc.GetPageCount();
  if (count <= 0) return true;
  // The outputs made in place: a single-page split of a large document has
  // as many outputs as pages, and copying each into a growing array cost
  // more than making them.
  const int parts = count / pagesPerDocument + (count % pagesPerDocument != 0 ? 1 : 0);
  outputs.SetSize(parts);
  for (int k = 0; k < parts; ++k) {
    const int s = k * pagesPerDocument;  // below count: no overflow
    AddPageRange(outputs[k].Ranges, s, std::min(pagesPerDocument, count - s), options);
  }
  return true;
}

namespace {

CRangeOfPages NewRange(int start, int count, unsigned options) {
  CRangeOfPages range;
  range.SetWatermarkDefaults();
  range.Reset();
  range.StartPage = start;
  range.NumPages = count;
  range.Options = options;
  range.Calculate();
  return range;
}

// Whether the query's pattern matches the page text (read once per page,
// with the area of the first query that needs it). A pattern failing on
// the text (a limit error) is raised as a host error.
bool QueryMatches(const CTextQuery& query, CAcrobatPage& page, PDWordFinder words, bool& read, CStringW& text) {
  CRegularExpression regex;
  if (!CompileQueryW(regex, query)) return false;
  if (!read) {
    ASFixedRect area{query.AreaLeft, query.AreaTop, query.AreaRight, query.AreaBottom};
    page.GetText(words, area, query.UseAreaFilter, text, true, 0.5);
    read = true;
  }
  bool match = regex.MatchW(text, 0);
  if (regex.GetLastExecError() != 0) {
    LogLine(CStringW(u"Page query stopped: the pattern \"") + query.Pattern + u"\" failed: " +
            regex.GetLastExecErrorText());
    ASRaise(genErrGeneral);
  }
  return match;
}

// Per output, per range: the pages its query found, in page order.
using FoundPages = std::vector<std::vector<std::vector<int>>>;

// Sizes the found pages to the outputs; whether any range has a query.
bool PrepareFound(const CGroupOfPageRangesArray& outputs, FoundPages& found) {
  found.resize(static_cast<size_t>(outputs.GetSize()));
  bool any = false;
  for (INT_PTR g = 0; g < outputs.GetSize(); ++g) {
    found[static_cast<size_t>(g)].resize(static_cast<size_t>(outputs[g].Ranges.GetSize()));
    for (INT_PTR r = 0; r < outputs[g].Ranges.GetSize(); ++r) any = any || outputs[g].Ranges[r].Query.Enable;
  }
  return any;
}

// One page as the queries see it: its text read at most once and its
// census of element kinds taken at most once, whatever the number of
// queries asking.
struct PageReading {
  CAcrobatPage page;
  bool acquired = false;
  PDWordFinder words = nullptr;
  CDWordArray census;
  bool censusTaken = false;
  bool censusOk = false;
  bool read = false;
  CStringW text;

  bool Matches(const CTextQuery& query) { return QueryMatches(query, page, words, read, text); }
  bool HasAllElements(const CPageRangeQuery& query) {
    if (!censusTaken) {
      censusOk = acquired && page.CountElementKinds(census);
      censusTaken = true;
    }
    if (!censusOk) return false;
    bool all = true;
    for (INT_PTR k = 0; k < query.PageAttributeArray.GetSize() && all; ++k)
      all = GetElementKindCount(census, static_cast<int>(query.PageAttributeArray[k])) >= 1;
    return all;
  }
};

// Adds page j to the pages of one query when the page answers it.
void AskQuery(const CPageRangeQuery& query, PageReading& reading, int j, std::vector<int>& pages) {
  switch (query.Target) {
    case kQueryTargetSinglePage:
    case kQueryTargetSetOfPages:
      if (query.Target == kQueryTargetSinglePage && !pages.empty()) return;
      if (reading.acquired && reading.Matches(query.FirstPageQuery)) pages.push_back(j);
      return;
    case kQueryTargetPageElements:
      if (reading.HasAllElements(query)) pages.push_back(j);
      return;
    case kQueryTargetPageRanges: {
      if (!reading.acquired) return;
      bool opening = pages.size() % 2 == 0;
      if (!reading.Matches(opening ? query.FirstPageQuery : query.LastPageQuery)) return;
      pages.push_back(j);
      // A page that opens a range and also matches the last-page
      // query is a range of its own, not the start of one that
      // takes in the next item.
      if (opening && reading.Matches(query.LastPageQuery)) pages.push_back(j);
      return;
    }
  }
}

// Asks every enabled query about the pages from firstPage to last. A
// pattern failing on a page's text is raised as a host error.
void SearchPages(CAcrobatDoc& doc, const CGroupOfPageRangesArray& outputs, FoundPages& found, int firstPage, int last,
                 ScopedMonitor& monitor, PDWordFinder words) {
  for (int j = firstPage; j <= last; ++j) {
    monitor.SetValue(j);
    PageReading reading;
    reading.words = words;
    reading.acquired = doc.GetPage(reading.page, j);
    ResetElementKindCounts(reading.census);
    for (INT_PTR g = 0; g < outputs.GetSize(); ++g)
      for (INT_PTR r = 0; r < outputs[g].Ranges.GetSize(); ++r) {
        const CPageRangeQuery& query = outputs[g].Ranges[r].Query;
        if (!query.Enable || !query.IsValid()) continue;
        AskQuery(query, reading, j, found[static_cast<size_t>(g)][static_cast<size_t>(r)]);
      }
  }
}

// The ranges a range with a query stands for: its pages found, paired
// into spans for a range query, one range a page otherwise.
void AddFoundRanges(const CRangeOfPages& range, const std::vector<int>& pages, CGroupOfPageRanges& group) {
  if (range.Query.Target == kQueryTargetPageRanges) {
    for (size_t i = 0; i + 1 < pages.size(); i += 2) {
      int n = pages[i + 1] - pages[i] + (range.Query.ExcludeLastPage ? 0 : 1);
      if (n <= 0) continue;
      CRangeOfPages span = NewRange(pages[i], n, kRangeOddPages | kRangeEvenPages);
      span.PadToEvenNumberOfPages = range.PadToEvenNumberOfPages;
      group.Ranges.Add(span);
    }
    return;
  }
  for (int p : pages) group.Ranges.Add(NewRange(p, 1, kRangeOddPages | kRangeEvenPages));
  if (range.PadToEvenNumberOfPages && pages.size() % 2 == 1)
    group.Ranges[group.Ranges.GetSize() - 1].PadToEvenNumberOfPages = true;
}

// Each output's ranges with queries replaced by what they found; an output
// left without a range goes.
void ReplaceWithFound(CGroupOfPageRangesArray& outputs, const FoundPages& found) {
  CGroupOfPageRangesArray resolved;
  for (INT_PTR g = 0; g < outputs.GetSize(); ++g) {
    CGroupOfPageRanges group;
    group.Copy(outputs[g]);
    group.Ranges.RemoveAll();
    for (INT_PTR r = 0; r < outputs[g].Ranges.GetSize(); ++r) {
      const CRangeOfPages& range = outputs[g].Ranges[r];
      if (!range.Query.Enable) group.Ranges.Add(range);
      else AddFoundRanges(range, found[static_cast<size_t>(g)][static_cast<size_t>(r)], group);
    }
    if (group.Ranges.GetSize() > 0) resolved.Add(group);
  }
  outputs.RemoveAll();
  for (INT_PTR g = 0; g < resolved.GetSize(); ++g) outputs.Add(resolved[g]);
}

}  // namespace

bool ResolvePageRangeQueries(CAcrobatDoc& doc, CGroupOfPageRangesArray& outputs, int firstPage, int lastPage) {
  if (!doc.GetPDDoc() || outputs.GetSize() == 0) return false;
  FoundPages found;
  if (!PrepareFound(outputs, found)) return true;
  int count = doc.GetPageCount();
  if (firstPage < 0) firstPage = 0;
  if (lastPage < 0) lastPage = count - 1;
  if (firstPage > count) return true;
  int last = std::min(lastPage, count - 1);
  ScopedMonitor monitor(doc, true);
  // The monitor takes narrow text.
  monitor.Begin(count, GetLangString("IDS_SEARCHING_PAGES_", u""));
  CWordFinderHolder words(doc.GetPDDoc());
  ASErrorCode error = 0;
  DURING
    SearchPages(doc, outputs, found, firstPage, last, monitor, words.get());
    HANDLER
    error = ERRORCODE;
  END_HANDLER
  if (error) {
    monitor.End();
    ASRaise(error);
  }
  ReplaceWithFound(outputs, found);
  monitor.End();
  return true;
}
