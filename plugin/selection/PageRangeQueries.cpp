#include "selection/PageRangeQueries.h"

#include <algorithm>
#include <vector>

#include "common/ActivityLog.h"
#include "common/LanguageTable.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/ScopedMonitor.h"
#include "common/RegularExpression.h"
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
    LogLine(CStringA("Page query stopped: the pattern \"") + ToNarrow(query.Pattern) + "\" failed: " +
            regex.GetLastExecErrorText());
    ASRaise(genErrGeneral);
  }
  return match;
}

}  // namespace

bool ResolvePageRangeQueries(CAcrobatDoc& doc, CGroupOfPageRangesArray& outputs, int firstPage, int lastPage) {
  if (!doc.GetPDDoc() || outputs.GetSize() == 0) return false;
  std::vector<std::vector<std::vector<int>>> found(static_cast<size_t>(outputs.GetSize()));
  bool any = false;
  for (INT_PTR g = 0; g < outputs.GetSize(); ++g) {
    found[static_cast<size_t>(g)].resize(static_cast<size_t>(outputs[g].Ranges.GetSize()));
    for (INT_PTR r = 0; r < outputs[g].Ranges.GetSize(); ++r) any = any || outputs[g].Ranges[r].Query.Enable;
  }
  if (!any) return true;
  int count = doc.GetPageCount();
  if (firstPage < 0) firstPage = 0;
  if (lastPage < 0) lastPage = count - 1;
  if (firstPage > count) return true;
  int last = std::min(lastPage, count - 1);
  ScopedMonitor monitor(doc, true);
  monitor.Begin(count, GetLangString("IDS_SEARCHING_PAGES_", ""));
  CWordFinderHolder words(doc.GetPDDoc());
  ASErrorCode error = 0;
  DURING
    for (int j = firstPage; j <= last; ++j) {
      monitor.SetValue(j);
      CAcrobatPage page;
      bool acquired = doc.GetPage(page, j);
      CDWordArray census;
      ResetElementKindCounts(census);
      bool censusTaken = false, censusOk = false, read = false;
      CStringW text;
      for (INT_PTR g = 0; g < outputs.GetSize(); ++g)
        for (INT_PTR r = 0; r < outputs[g].Ranges.GetSize(); ++r) {
          const CPageRangeQuery& query = outputs[g].Ranges[r].Query;
          if (!query.Enable || !query.IsValid()) continue;
          std::vector<int>& pages = found[static_cast<size_t>(g)][static_cast<size_t>(r)];
          switch (query.Target) {
            case kQueryTargetSinglePage:
            case kQueryTargetSetOfPages:
              if (query.Target == kQueryTargetSinglePage && !pages.empty()) break;
              if (acquired && QueryMatches(query.FirstPageQuery, page, words.get(), read, text)) pages.push_back(j);
              break;
            case kQueryTargetPageElements: {
              if (!censusTaken) {
                censusOk = acquired && page.CountElementKinds(census);
                censusTaken = true;
              }
              if (!censusOk) break;
              bool all = true;
              for (INT_PTR k = 0; k < query.PageAttributeArray.GetSize() && all; ++k)
                all = GetElementKindCount(census, static_cast<int>(query.PageAttributeArray[k])) >= 1;
              if (all) pages.push_back(j);
              break;
            }
            case kQueryTargetPageRanges: {
              if (!acquired) break;
              bool opening = pages.size() % 2 == 0;
              if (!QueryMatches(opening ? query.FirstPageQuery : query.LastPageQuery, page, words.get(), read, text))
                break;
              pages.push_back(j);
              // A page that opens a range and also matches the last-page
              // query is a range of its own, not the start of one that
              // takes in the next item.
              if (opening && QueryMatches(query.LastPageQuery, page, words.get(), read, text)) pages.push_back(j);
              break;
            }
          }
        }
    }
  HANDLER
    error = ERRORCODE;
  END_HANDLER
  if (error) {
    monitor.End();
    ASRaise(error);
  }
  CGroupOfPageRangesArray resolved;
  for (INT_PTR g = 0; g < outputs.GetSize(); ++g) {
    CGroupOfPageRanges group;
    group.Copy(outputs[g]);
    group.Ranges.RemoveAll();
    for (INT_PTR r = 0; r < outputs[g].Ranges.GetSize(); ++r) {
      const CRangeOfPages& range = outputs[g].Ranges[r];
      const std::vector<int>& pages = found[static_cast<size_t>(g)][static_cast<size_t>(r)];
      if (!range.Query.Enable) {
        group.Ranges.Add(range);
      } else if (range.Query.Target == kQueryTargetPageRanges) {
        for (size_t i = 0; i + 1 < pages.size(); i += 2) {
          int n = pages[i + 1] - pages[i] + (range.Query.ExcludeLastPage ? 0 : 1);
          if (n <= 0) continue;
          CRangeOfPages span = NewRange(pages[i], n, kRangeOddPages | kRangeEvenPages);
          span.PadToEvenNumberOfPages = range.PadToEvenNumberOfPages;
          group.Ranges.Add(span);
        }
      } else {
        for (int p : pages) group.Ranges.Add(NewRange(p, 1, kRangeOddPages | kRangeEvenPages));
        if (range.PadToEvenNumberOfPages && pages.size() % 2 == 1)
          group.Ranges[group.Ranges.GetSize() - 1].PadToEvenNumberOfPages = true;
      }
    }
    if (group.Ranges.GetSize() > 0) resolved.Add(group);
  }
  outputs.RemoveAll();
  for (INT_PTR g = 0; g < resolved.GetSize(); ++g) outputs.Add(resolved[g]);
  monitor.End();
  return true;
}
