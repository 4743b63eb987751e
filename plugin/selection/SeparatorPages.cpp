#include "selection/SeparatorPages.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "common/ActivityLog.h"
#include "common/LanguageTable.h"
#include "common/StringParser.h"
#include "common/StringUtils.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/Geometry.h"
#include "document/ScopedMonitor.h"
#include "common/RegularExpression.h"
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
    LogLine(CStringA("Separator search stopped: the pattern \"") + ToNarrow(regex.GetPattern()) +
            "\" failed on a page's text: " + regex.GetLastExecErrorText());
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

}  // namespace

bool FindSeparatorPages(CAcrobatDoc& doc, CDWordArray& pages, CStringArray& texts, int type, double tolerance,
                        const CTextQuery& query) {
  pages.RemoveAll();
  texts.RemoveAll();
  if (type < 0 || type > kSeparatorKeywords) return false;
  CRegularExpression regex;
  if (type == kSeparatorMatchingText || type == kSeparatorPatternChange) {
    if (!regex.CompileQuery(ToNarrow(query.Pattern), query.UseRegExp, query.MatchCase, query.WholeWords)) {
      LogLine(CStringA("Separator search: the pattern \"") + ToNarrow(query.Pattern) +
              "\" does not compile: " + regex.GetErrorText());
      return false;
    }
  }
  int count = doc.GetPageCount();
  ScopedMonitor monitor(doc, true);
  monitor.Begin(count, GetLangString("IDS_SEARCHING_PAGES_", ""));

  std::unique_ptr<CWordFinderHolder> words;
  if (type >= kSeparatorMatchingText && type <= kSeparatorPatternChange) words.reset(new CWordFinderHolder(doc.GetPDDoc()));
  CTextFinder keywords;
  if (type == kSeparatorKeywords) {
    CStringArrayW lines;
    SplitString(query.Pattern, u"\r\n", lines);
    keywords.SetKeywords(lines);
    keywords.MatchCase = query.MatchCase;
    keywords.WholeWords = query.WholeWords;
    keywords.CountLineEnds = false;
    keywords.OpenDocument(doc.GetPDDoc(), WXE_XY_SORT);
  }
  ASFixedRect area = QueryArea(query);
  CStringA last;
  double prevW = 0, prevH = 0;
  double tolPoints = MillimetersToUnits(tolerance * 10000.0, 3);
  // A tolerance of 0 separates at any change; names then count whole points.
  double nameUnit = tolPoints > 0 ? tolPoints : 1.0;
  bool failed = false;
  for (int i = 0; i < count && !failed; ++i) {
    monitor.SetValue(i);
    CAcrobatPage page;
    if (!doc.GetPage(page, i)) continue;
    // A page whose test raises (damaged content) counts as a page that
    // could not be read: not a separator.
    DURING
      switch (type) {
        case kSeparatorBlank:
          if (page.IsBlankStrict()) {
            pages.Add(static_cast<DWORD>(i));
            texts.Add(CStringA());
          }
          break;
        case kSeparatorAlmostBlank:
          if (page.IsBlank(tolerance)) {
            pages.Add(static_cast<DWORD>(i));
            texts.Add(CStringA());
          }
          break;
        case kSeparatorMatchingText: {
          CStringA text, match;
          page.GetTextA(words->get(), area, query.UseAreaFilter, text, true);
          if (text.IsEmpty()) break;
          if (!FirstMatch(regex, text, match)) {
            failed = true;
            break;
          }
          if (!match.IsEmpty()) {
            pages.Add(static_cast<DWORD>(i));
            texts.Add(match);
          }
          break;
        }
        case kSeparatorTextChange:
        case kSeparatorPatternChange: {
          CStringA text, found;
          page.GetTextA(words->get(), area, type == kSeparatorTextChange || query.UseAreaFilter, text, true);
          if (type == kSeparatorTextChange) {
            found = text;
            found.Trim();
          } else if (!text.IsEmpty() && !FirstMatch(regex, text, found)) {
            failed = true;
            break;
          }
          if (found.IsEmpty()) break;
          if (!(i > 0 && found == last)) {
            pages.Add(static_cast<DWORD>(i));
            texts.Add(found);
          }
          last = found;
          break;
        }
        case kSeparatorSizeChange: {
          ASFixedRect crop;
          page.GetCropBox(crop);
          double w = std::fabs(GetRectWidth(crop) / 65536.0), h = std::fabs(GetRectHeight(crop) / 65536.0);
          int rotation = page.GetRotation();
          if (rotation == 90 || rotation == 270) std::swap(w, h);
          if (std::fabs(w - prevW) > tolPoints || std::fabs(h - prevH) > tolPoints) {
            CStringA name;
            name.Format("Size %d by %d", static_cast<int>(w / nameUnit), static_cast<int>(h / nameUnit));
            pages.Add(static_cast<DWORD>(i));
            texts.Add(name);
          }
          prevW = w;
          prevH = h;
          break;
        }
        case kSeparatorStamp: {
          CStringA text;
          CArray<ASAtom, ASAtom> subtypes;
          subtypes.Add(ASAtomFromString("Stamp"));
          page.GetAnnotTextBySubtype(text, area, false, subtypes);
          if (!text.IsEmpty()) {
            pages.Add(static_cast<DWORD>(i));
            texts.Add(text);
          }
          break;
        }
        case kSeparatorKeywords: {
          KeywordHits hits;
          hits.matchCase = query.MatchCase;
          if (!keywords.FindKeywords(i, KeywordHit, &hits)) break;  // as a page not read
          for (INT_PTR k = 0; k < hits.texts.GetSize(); ++k) {
            pages.Add(static_cast<DWORD>(i));
            texts.Add(hits.texts[k]);
          }
          break;
        }
      }
    HANDLER
      LogNumber("A page could not be searched for a separator; it counts as none", static_cast<int>(i), 1);
    END_HANDLER
  }
  words.reset();
  keywords.ReleaseDocument();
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

bool GetSeparatorPageRanges(CAcrobatDoc& doc, CGroupOfPageRangesArray& outputs, int type, double tolerance,
                            const CTextQuery& query, bool allowDuplicates) {
  if (type < 0 || type > kSeparatorKeywords) return false;
  CDWordArray found;
  CStringArray names;
  if (!FindSeparatorPages(doc, found, names, type, tolerance, query)) return false;
  int c = doc.GetPageCount();
  bool combine = query.CombineIntoOneDocumentBasedOnText;
  std::vector<int> P;
  std::vector<CStringA> T;
  for (INT_PTR k = 0; k < found.GetSize(); ++k) {
    P.push_back(static_cast<int>(found[k]));
    T.push_back(names[k]);
  }
  auto add = [&](int first, int last, const CStringA& name) { AddSeparatorRange(outputs, first, last, c, name, combine); };

  if (type == kSeparatorBlank || type == kSeparatorAlmostBlank) {
    int s = 0;
    for (int p : P) {
      if (p > s) add(s, p - 1, CStringA());
      s = p + 1;
    }
    if (s <= c - 1) add(s, c - 1, CStringA());
    return true;
  }

  if (!allowDuplicates)
    for (size_t k = P.size(); k-- > 1;)
      if (P[k] == P[k - 1]) {
        P.erase(P.begin() + static_cast<long>(k));
        T.erase(T.begin() + static_cast<long>(k));
      }
  if (P.empty()) {
    add(0, c - 1, CStringA());
    return true;
  }
  // The pages from..to added r times, named by the texts k, k-1, ... k-r+1.
  auto addRun = [&](int from, int to, size_t k, int r) {
    for (int j = 0; j < r && static_cast<long>(k) - j >= 0; ++j) add(from, to, T[k - static_cast<size_t>(j)]);
  };
  // Pages before the first separator form an output of their own, also a
  // single page: none may be left out of every output.
  bool leading = query.IncludePagesBeforeFirstMatch;
  if (query.ExcludeSeparatorPages) {
    if (leading && P[0] > 0) add(0, P[0] - 1, CStringA());
    int r = 1;
    for (size_t k = 1; k < P.size(); ++k) {
      if (P[k] - P[k - 1] < 2) {
        ++r;
      } else {
        addRun(P[k - 1] + 1, P[k] - 1, k - 1, r);
        r = 1;
      }
    }
    if (P.back() + 1 <= c - 1) addRun(P.back() + 1, c - 1, P.size() - 1, r);
    return true;
  }
  if (query.PrevBreakPage) {
    for (int& p : P) ++p;
    P.insert(P.begin(), 0);
    T.insert(T.begin(), T[0]);
  } else if (leading && P[0] > 0) {
    add(0, P[0] - 1, CStringA());
  }
  int r = 1;
  for (size_t k = 1; k < P.size(); ++k) {
    if (P[k] <= P[k - 1]) {
      ++r;
    } else {
      addRun(P[k - 1], P[k] - 1, k - 1, r);
      r = 1;
    }
  }
  if (P.back() <= c - 1) addRun(P.back(), c - 1, P.size() - 1, r);
  return true;
}
