/*
 * Searches a document page by page with a list of rules and collects the hits in the rules
 * themselves. SearchPagesByTextRules prepares the rules, opens one text finder for all of them and
 * passes each page to SearchPageByRules; the finder calls RuleHit for each match, which filters it
 * and appends it to its rule. The two public searches at the end build one rule per line through
 * SearchLines and reduce the hits to page numbers.
 */
#include "selection/RuleSearch.h"

#include <set>
#include <string>

#include "common/ActivityLog.h"
#include "common/StringParser.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/Geometry.h"
#include "document/ScopedMonitor.h"
#include "selection/TextFinder.h"

namespace {

// Travels through the finder's void pointer to RuleHit. It lives on the stack of FindByRule, so it
// is valid only during that FindExpression call.
struct RuleContext {
  CTextSearchRule* rule;
  CStringW path;
};

// One word that fails the font filter drops the whole match; characters without a word are not
// tested.
void RuleHit(CAcrobatPage* page, const TextMatch& match, const CStringW& matched, const CStringW&, const CStringW&,
             void* data) {
  auto* context = static_cast<RuleContext*>(data);
  CTextSearchRule& rule = *context->rule;
  if (rule.FontFilter.IsEnabled())
    for (const CWordCharIndex& c : match.Characters)
      if (c.Word && !rule.FontFilter.MatchWord(match.WordFinder, c.Word)) return;
  CFindTextEntryW hit;
  hit.Page = page->GetPageNumber();
  hit.Text = matched;
  hit.Source = context->path;
  // The first quad sets the box and later ones widen it, so a match in several parts gets one
  // rectangle around them all.
  for (size_t q = 0; q < match.Quads.size(); ++q) {
    ASFixedRect box;
    GetQuadBounds(match.Quads[q], box);
    if (q == 0) hit.Location = box;
    else UnionRects(hit.Location, box, hit.Location);
  }
  if (!rule.Format.IsEmpty()) {
    CStringW formatted;
    // When ReplaceW answers false, the hit keeps the matched text.
    if (rule.Expression.ReplaceW(rule.Format, hit.Text, formatted)) hit.Text = formatted;
  }
  rule.Hits.Add(hit);
}

// Each rule's pages resolved, its pattern compiled (one that does not is
// logged) and its format directive read.
void PrepareRules(PDDoc pd, CTextSearchRuleArray& rules) {
  for (INT_PTR r = 0; r < rules.GetSize(); ++r) {
    CTextSearchRule& rule = rules[r];
    rule.ResolvePageRange(pd);
    CStringW pattern = rule.RegExp;
    // A rule that does not compile stays in the list, so the other rules still run. An empty
    // pattern is not logged.
    if (!rule.Expression.CompileSearchTextW(pattern, rule.UseRegExp, rule.MatchCase, rule.WholeWords) &&
        !pattern.IsEmpty())
      LogLine(CStringW(u"Text search: the pattern \"") + pattern + u"\" does not compile: " +
              rule.Expression.GetErrorText());
    CStringW format;
    // A directive in the pattern takes precedence over a Format set before; without one that
    // Format stays.
    if (GetFormatDirective(rule.RegExp, format)) rule.Format = format;
  }
}

// Updates on every fourth page only: indexes 0, 4 and 8 show as pages 1, 5 and 9.
void ShowPageProgress(ScopedMonitor& monitor, int i, int count) {
  if (i % 4 != 0) return;
  monitor.Report(i + 1);
  CStringW text;
  text.Format(u"Processing page %d out of %d", i + 1, count);
  monitor.SetText(text);
}

// One rule on the loaded page i, within its area when it has one; false
// when the search failed.
bool FindByRule(CTextFinder& finder, CTextSearchRule& rule, int i, const CStringW& path) {
  CLocationFilterArray filters;
  if (rule.UseArea) {
    CLocationFilter filter;
    filter.Include = true;
    // The area is converted through the loaded page, so this is done anew for each page and needs
    // LoadPage first.
    finder.GetPage().ViewToPageRect(rule.Area, filter.Area);
    filters.Add(filter);
  }
  // A rule without a compiled pattern finds nothing but is no failure; false here would end the
  // search for all rules.
  if (!rule.Expression.IsCompiled()) return true;
  RuleContext context{&rule, path};
  return finder.FindExpression(rule.Expression, i, RuleHit, filters, &context);
}

// The rules whose pages take in page i, in order, until one fails or one
// that stops on a match found something. The page is loaded only when a
// rule asks for it.
bool SearchPageByRules(CTextFinder& finder, CTextSearchRuleArray& rules, int i, const CStringW& path) {
  bool ok = true;
  bool loaded = false;
  for (INT_PTR r = 0; r < rules.GetSize() && ok; ++r) {
    CTextSearchRule& rule = rules[r];
    if (!rule.PageRange.ContainsPage(i)) continue;
    if (!loaded) {
      // ASRaise jumps to the handler in SearchPagesByTextRules, so a page that cannot be loaded
      // ends the whole search.
      if (!finder.LoadPage(i)) ASRaise(pdErrBadPageNumber);
      loaded = true;
    }
    INT_PTR before = rule.Hits.GetSize();
    if (!FindByRule(finder, rule, i, path)) ok = false;
    // Hits from earlier pages are in the list too, so only growth on this page counts. The break
    // skips the remaining rules for this page alone; the next page begins with the first rule
    // again.
    if (rule.StopSearchOnMatch && rule.Hits.GetSize() > before) break;
  }
  if (loaded) finder.ReleasePage(i);
  return ok;
}

}  // namespace

bool SearchPagesByTextRules(CAcrobatDoc& doc, CTextSearchRuleArray& rules, bool countLineEnds) {
  if (!doc.GetPDDoc() || rules.GetSize() == 0) return false;
  PDDoc pd = doc.GetPDDoc();
  PrepareRules(pd, rules);
  int count = doc.GetPageCount();
  CTextFinder finder;
  ScopedMonitor monitor(doc, true);
  monitor.Begin(count, u"Searching text...");
  // Case and whole words were compiled into each rule's pattern by PrepareRules; the finder is
  // shared, so its own settings are the same for all rules.
  finder.MatchCase = true;
  finder.WholeWords = false;
  finder.CountLineEnds = countLineEnds;
  finder.OpenDocument(pd, WXE_XY_SORT);
  CStringW path;
  doc.GetFilePath(path);
  bool ok = true;
  // The block must not be left by return, which would leave the host's handler in place; failure
  // travels in ok, and the cleanup after END_HANDLER runs on both paths.
  DURING
    for (int i = 0; i < count && ok; ++i) {
      ShowPageProgress(monitor, i, count);
      // A fresh host word finder every 15 pages keeps its memory bounded.
      if (i > 0 && i % 15 == 0) finder.OpenDocument(pd, WXE_XY_SORT);
      ok = SearchPageByRules(finder, rules, i, path);
    }
    HANDLER
    ok = false;
  END_HANDLER
  finder.ReleaseDocument();
  finder.Keywords.RemoveAll();
  monitor.End();
  return ok;
}

namespace {

// Both outputs are emptied first and filled only after a successful search, so they are empty
// whenever the answer is false.
bool SearchLines(CAcrobatDoc& doc, const CStringW& searchList, bool useRegex, bool matchCase, bool wholeWords,
                 bool ignoreLineBreaks, bool stopOnMatch, CDWordArray* allHits, CDWordArray& distinct) {
  distinct.RemoveAll();
  if (allHits) allHits->RemoveAll();
  CStringArrayW lines;
  SplitString(searchList, u"\r\n", lines);
  CTextSearchRuleArray rules;
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    // A line of blanks alone is no term: as a pattern it would find every
    // page with a space.
    CStringW trimmed = lines[i];
    trimmed.Trim();
    if (trimmed.IsEmpty()) continue;
    CTextSearchRule rule;
    rule.Reset();
    // The untrimmed line becomes the pattern, so blanks around a term are part of what is
    // searched.
    rule.RegExp = lines[i];
    rule.UseRegExp = useRegex;
    rule.MatchCase = matchCase;
    rule.WholeWords = wholeWords;
    rule.CountLineEnds = !ignoreLineBreaks;
    rule.StopSearchOnMatch = stopOnMatch;
    rules.Add(rule);
  }
  if (rules.GetSize() == 0) return false;
  // All rules got the same CountLineEnds, so the first one speaks for the list.
  if (!SearchPagesByTextRules(doc, rules, rules[0].CountLineEnds)) return false;
  // The set removes repeats and sorts. Hits on pages 2, 2, 5 for one term and 1, 2 for the next
  // give allHits 2, 2, 5, 1, 2 and distinct 1, 2, 5.
  std::set<int> pages;
  for (INT_PTR r = 0; r < rules.GetSize(); ++r)
    for (INT_PTR h = 0; h < rules[r].Hits.GetSize(); ++h) {
      pages.insert(rules[r].Hits[h].Page);
      if (allHits) allHits->Add(static_cast<DWORD>(rules[r].Hits[h].Page));
    }
  int count = doc.GetPageCount();
  // The range is tested before the cast, as a negative page would become a huge DWORD.
  for (int p : pages)
    if (p >= 0 && p < count) distinct.Add(static_cast<DWORD>(p));
  return true;
}

}  // namespace

bool FindPagesByTextSearchAll(CAcrobatDoc& doc, const CStringW& searchList, bool useRegex, bool matchCase,
                              bool wholeWords, bool ignoreLineBreaks, CDWordArray& allHits, CDWordArray& distinct) {
  return SearchLines(doc, searchList, useRegex, matchCase, wholeWords, ignoreLineBreaks, false, &allHits, distinct);
}

bool FindPagesByTextSearch(CAcrobatDoc& doc, const CStringW& searchList, bool useRegex, bool matchCase, bool wholeWords,
                           bool ignoreLineBreaks, CDWordArray& distinct) {
  // Stopping at the first hit loses no page here: one hit already puts the page into distinct,
  // whichever term found it.
  return SearchLines(doc, searchList, useRegex, matchCase, wholeWords, ignoreLineBreaks, true, nullptr, distinct);
}
