#include "selection/SeparatorPages.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/ActivityLog.h"
#include "common/LanguageTable.h"
#include "common/RegularExpression.h"
#include "common/StringParser.h"
#include "common/StringUtils.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/Geometry.h"
#include "document/ScopedMonitor.h"
#include "selection/TextFinder.h"
#include "selection/WordFinderHolder.h"

namespace {

ASFixedRect QueryArea(const CTextQuery& query) {
  return ASFixedRect{query.AreaLeft, query.AreaTop, query.AreaRight, query.AreaBottom};
}

// The first match of the pattern in the text, trimmed; false (with a log
// line) when the pattern failed on it rather than found nothing.
bool FirstMatch(const CRegularExpression& regex, const CStringA& text, CStringA& match) {
  match.Empty();
  int start = 0, length = 0;
  if (!regex.FindNext(text, 0, 0, start, length, match)) {
    if (regex.GetLastExecError() == 0) return true;
    LogLine(CStringW(u"Separator search stopped: the pattern \"") + regex.GetPattern() +
            u"\" failed on a page's text: " + regex.GetLastExecErrorText());
    return false;
  }
  match.Trim();
  return true;
}

// A keyword hit: its text joins the page's list once. A keyword found
// twice on a page names one output, not two of the same pages; texts are
// compared as the search compared them (in lower case unless case counts).
struct KeywordHits {
  bool matchCase = false;
  std::set<std::u16string> seen;
  CStringArray texts;
};

void KeywordHit(CAcrobatPage*, const TextMatch&, const CStringW& matched, const CStringW&, const CStringW&,
                void* context) {
  auto* hits = static_cast<KeywordHits*>(context);
  CStringW key = matched;
  if (!hits->matchCase) MakeLowerInvariant(key);
  if (!hits->seen.insert(key.GetStdString()).second) return;
  hits->texts.Add(ToNarrow(matched));
}

// One search for separator pages: what the method needs is made once (its
// pattern, the word finder, the keyword finder), then each page is tested
// and a separator added with the text that names its part.
class SeparatorSearch {
 public:
  SeparatorSearch(CAcrobatDoc& doc, int type, double tolerance, const CTextQuery& query, CDWordArray& pages,
                  CStringArray& texts)
      : m_doc(doc),
        m_type(type),
        m_tolerance(tolerance),
        m_query(query),
        m_pages(pages),
        m_texts(texts),
        m_area(QueryArea(query)),
        m_tolPoints(MillimetersToUnits(tolerance * 10000.0, 3)),
        // A tolerance of 0 separates at any change; names then count whole points.
        m_nameUnit(m_tolPoints > 0 ? m_tolPoints : 1.0) {}

  // False (with a log line) when the method's pattern does not compile.
  bool CompilePattern() {
    if (m_type != kSeparatorMatchingText && m_type != kSeparatorPatternChange) return true;
    if (m_regex.CompileQueryPattern(m_query.Pattern, m_query.UseRegExp, m_query.MatchCase, m_query.WholeWords))
      return true;
    LogLine(CStringW(u"Separator search: the pattern \"") + m_query.Pattern + u"\" does not compile: " +
            m_regex.GetErrorText());
    return false;
  }

  void OpenFinders() {
    if (m_type >= kSeparatorMatchingText && m_type <= kSeparatorPatternChange)
      m_words = std::make_unique<CWordFinderHolder>(m_doc.GetPDDoc());
    if (m_type != kSeparatorKeywords) return;
    CStringArrayW lines;
    SplitString(m_query.Pattern, u"\r\n", lines);
    m_keywords.SetKeywords(lines);
    m_keywords.MatchCase = m_query.MatchCase;
    m_keywords.WholeWords = m_query.WholeWords;
    m_keywords.CountLineEnds = false;
    m_keywords.OpenDocument(m_doc.GetPDDoc(), WXE_XY_SORT);
  }

  void CloseFinders() {
    m_words.reset();
    m_keywords.ReleaseDocument();
  }

  // False when the search must stop (the pattern failed on the page's text).
  bool TestPage(int i, CAcrobatPage& page) {
    switch (m_type) {
      case kSeparatorBlank:
        if (page.IsBlankStrict()) Add(i, CStringA());
        return true;
      case kSeparatorAlmostBlank:
        if (page.IsBlank(m_tolerance)) Add(i, CStringA());
        return true;
      case kSeparatorMatchingText: return TestMatchingText(i, page);
      case kSeparatorTextChange:
      case kSeparatorPatternChange: return TestTextChange(i, page);
      case kSeparatorSizeChange: TestSizeChange(i, page); return true;
      case kSeparatorStamp: TestStamp(i, page); return true;
      case kSeparatorKeywords: TestKeywords(i); return true;
      default: return true;
    }
  }

 private:
  void Add(int i, const CStringA& text) {
    m_pages.Add(static_cast<DWORD>(i));
    m_texts.Add(text);
  }

  // A page whose text holds the pattern, named by its first match.
  bool TestMatchingText(int i, CAcrobatPage& page) {
    CStringA text, match;
    page.GetTextA(m_words->get(), m_area, m_query.UseAreaFilter, text, true);
    if (text.IsEmpty()) return true;
    if (!FirstMatch(m_regex, text, match)) return false;
    if (!match.IsEmpty()) Add(i, match);
    return true;
  }

  // A page whose text (or the pattern's match in it) differs from the last
  // page that had one.
  bool TestTextChange(int i, CAcrobatPage& page) {
    CStringA text, found;
    const bool textChange = m_type == kSeparatorTextChange;
    page.GetTextA(m_words->get(), m_area, textChange || m_query.UseAreaFilter, text, true);
    if (textChange) {
      found = text;
      found.Trim();
    } else if (!text.IsEmpty() && !FirstMatch(m_regex, text, found)) {
      return false;
    }
    if (found.IsEmpty()) return true;
    if (!(i > 0 && found == m_last)) Add(i, found);
    m_last = found;
    return true;
  }

  // A page whose shown size differs from the page before by more than the
  // tolerance, named by its size.
  void TestSizeChange(int i, CAcrobatPage& page) {
    ASFixedRect crop;
    page.GetCropBox(crop);
    double w = std::fabs(GetRectWidth(crop) / 65536.0), h = std::fabs(GetRectHeight(crop) / 65536.0);
    int rotation = page.GetRotation();
    if (rotation == 90 || rotation == 270) std::swap(w, h);
    if (std::fabs(w - m_prevW) > m_tolPoints || std::fabs(h - m_prevH) > m_tolPoints) {
      CStringA name;
      name.Format("Size %d by %d", static_cast<int>(w / m_nameUnit), static_cast<int>(h / m_nameUnit));
      Add(i, name);
    }
    m_prevW = w;
    m_prevH = h;
  }

  // A page with stamp annotations in the area, named by their text.
  void TestStamp(int i, CAcrobatPage& page) {
    CStringA text;
    CArray<ASAtom, ASAtom> subtypes;
    subtypes.Add(ASAtomFromString("Stamp"));
    page.GetAnnotTextBySubtype(text, m_area, false, subtypes);
    if (!text.IsEmpty()) Add(i, text);
  }

  // A page with keywords: a separator for each keyword found on it.
  void TestKeywords(int i) {
    KeywordHits hits;
    hits.matchCase = m_query.MatchCase;
    if (!m_keywords.FindKeywords(i, KeywordHit, &hits)) return;  // as a page not read
    for (INT_PTR k = 0; k < hits.texts.GetSize(); ++k) Add(i, hits.texts[k]);
  }

  CAcrobatDoc& m_doc;
  const int m_type;
  const double m_tolerance;
  const CTextQuery& m_query;
  CDWordArray& m_pages;
  CStringArray& m_texts;
  const ASFixedRect m_area;
  const double m_tolPoints;
  const double m_nameUnit;
  CRegularExpression m_regex;
  std::unique_ptr<CWordFinderHolder> m_words;
  CTextFinder m_keywords;
  CStringA m_last;
  double m_prevW = 0, m_prevH = 0;
};

}  // namespace

bool FindSeparatorPages(CAcrobatDoc& doc, CDWordArray& pages, CStringArray& texts, int type, double tolerance,
                        const CTextQuery& query) {
  pages.RemoveAll();
  texts.RemoveAll();
  if (type < 0 || type > kSeparatorKeywords) return false;
  SeparatorSearch search(doc, type, tolerance, query, pages, texts);
  if (!search.CompilePattern()) return false;
  int count = doc.GetPageCount();
  ScopedMonitor monitor(doc, true);
  // The monitor takes narrow text.
  monitor.Begin(count, GetLangString("IDS_SEARCHING_PAGES_", u""));
  search.OpenFinders();
  bool failed = false;
  for (int i = 0; i < count && !failed; ++i) {
    monitor.SetValue(i);
    CAcrobatPage page;
    if (!doc.GetPage(page, i)) continue;
    DURING
      failed = !search.TestPage(i, page);
      HANDLER
      LogNumber(u"A page could not be searched for a separator; it counts as none", static_cast<int>(i), 1);
    END_HANDLER
  }
  search.CloseFinders();
  monitor.End();
  return !failed;
}

bool AddSeparatorRange(CGroupOfPageRangesArray& outputs, int first, int last, int pageCount, const CStringA& name,
                       bool combineByName) {
  if (first < 0 || first > last || last >= pageCount) return false;
  if (combineByName && !name.IsEmpty()) {
    for (INT_PTR g = 0; g < outputs.GetSize(); ++g) {
      CStringA text;
      if (outputs[g].Properties.Lookup("SearchText", text) && text == name) {
        AddPageRange(outputs[g].Ranges, first, last - first + 1, kRangeOddPages | kRangeEvenPages);
        return true;
      }
    }
  }
  CGroupOfPageRanges group;
  AddPageRange(group.Ranges, first, last - first + 1, kRangeOddPages | kRangeEvenPages);
  group.Properties.SetAt("SearchText", name);
  outputs.Add(group);
  return true;
}

namespace {

// Turns the separator pages found (P, with their texts T) into output
// documents of the page count c: one step for each way the separators
// divide the document.
class SeparatorRanges {
 public:
  SeparatorRanges(CGroupOfPageRangesArray& outputs, int pageCount, const CTextQuery& query, const CDWordArray& found,
                  const CStringArray& names)
      : m_outputs(outputs), m_pageCount(pageCount), m_query(query) {
    for (INT_PTR k = 0; k < found.GetSize(); ++k) {
      P.push_back(static_cast<int>(found[k]));
      T.push_back(names[k]);
    }
  }

  // Blank separators are left out: the pages between them form the outputs.
  void BetweenBlankSeparators() {
    int s = 0;
    for (int p : P) {
      if (p > s) Add(s, p - 1, CStringA());
      s = p + 1;
    }
    if (s <= m_pageCount - 1) Add(s, m_pageCount - 1, CStringA());
  }

  // A page found twice in a row (two texts on one page) starts one output.
  void DropRepeatedPages() {
    for (size_t k = P.size(); k-- > 1;)
      if (P[k] == P[k - 1]) {
        P.erase(P.begin() + static_cast<long>(k));
        T.erase(T.begin() + static_cast<long>(k));
      }
  }

  // No separator at all: the whole document is one output.
  bool AddWholeWhenNone() {
    if (!P.empty()) return false;
    Add(0, m_pageCount - 1, CStringA());
    return true;
  }

  // The separator pages themselves go into no output.
  void ExcludingSeparators() {
    AddLeadingPages();
    int r = 1;
    for (size_t k = 1; k < P.size(); ++k) {
      if (P[k] - P[k - 1] < 2) {
        ++r;
      } else {
        AddRun(P[k - 1] + 1, P[k] - 1, k - 1, r);
        r = 1;
      }
    }
    if (P.back() + 1 <= m_pageCount - 1) AddRun(P.back() + 1, m_pageCount - 1, P.size() - 1, r);
  }

  // Each separator starts its output, or ends it when the break comes
  // after the separator page.
  void IncludingSeparators() {
    if (m_query.PrevBreakPage) {
      for (int& p : P) ++p;
      P.insert(P.begin(), 0);
      T.insert(T.begin(), T[0]);
    } else {
      AddLeadingPages();
    }
    int r = 1;
    for (size_t k = 1; k < P.size(); ++k) {
      if (P[k] <= P[k - 1]) {
        ++r;
      } else {
        AddRun(P[k - 1], P[k] - 1, k - 1, r);
        r = 1;
      }
    }
    if (P.back() <= m_pageCount - 1) AddRun(P.back(), m_pageCount - 1, P.size() - 1, r);
  }

 private:
  void Add(int first, int last, const CStringA& name) {
    AddSeparatorRange(m_outputs, first, last, m_pageCount, name, m_query.CombineIntoOneDocumentBasedOnText);
  }

  // The pages from..to added r times, named by the texts k, k-1, ... k-r+1.
  void AddRun(int from, int to, size_t k, int r) {
    for (int j = 0; j < r && static_cast<long>(k) - j >= 0; ++j) Add(from, to, T[k - static_cast<size_t>(j)]);
  }

  // Pages before the first separator form an output of their own, also a
  // single page: none may be left out of every output.
  void AddLeadingPages() {
    if (m_query.IncludePagesBeforeFirstMatch && P[0] > 0) Add(0, P[0] - 1, CStringA());
  }

  CGroupOfPageRangesArray& m_outputs;
  const int m_pageCount;
  const CTextQuery& m_query;
  std::vector<int> P;
  std::vector<CStringA> T;
};

}  // namespace

bool GetSeparatorPageRanges(CAcrobatDoc& doc, CGroupOfPageRangesArray& outputs, int type, double tolerance,
                            const CTextQuery& query, bool allowDuplicates) {
  if (type < 0 || type > kSeparatorKeywords) return false;
  CDWordArray found;
  CStringArray names;
  if (!FindSeparatorPages(doc, found, names, type, tolerance, query)) return false;
  SeparatorRanges ranges(outputs, doc.GetPageCount(), query, found, names);
  if (type == kSeparatorBlank || type == kSeparatorAlmostBlank) {
    ranges.BetweenBlankSeparators();
    return true;
  }
  if (!allowDuplicates) ranges.DropRepeatedPages();
  if (ranges.AddWholeWhenNone()) return true;
  if (query.ExcludeSeparatorPages) ranges.ExcludingSeparators();
  else ranges.IncludingSeparators();
  return true;
}
