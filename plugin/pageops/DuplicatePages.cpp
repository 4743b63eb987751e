#include "pageops/DuplicatePages.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "common/HostOwners.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/ScopedMonitor.h"
#include "pageops/PageFingerprint.h"

namespace {

constexpr double kTolerance = 0.000001;

void RaiseCancel() { ASRaise(UserCancelError()); }

bool Cancelled(CancelProc cancel, void* data) { return cancel && cancel(data); }

void Progress(ScopedMonitor& monitor, int value, LPCWSTR format, int page, int count) {
  if (!monitor.Has()) return;
  monitor.Report(value);
  CStringW text;
  text.Format(format, page, count);
  monitor.SetText(text);
}

// What one page brings to the text search.
struct PageInfo {
  CStringW label;
  std::unique_ptr<CPageFingerprint> fingerprint;  // none: the page could not be read
  int length = 0;
};

class TextSearch {
 public:
  TextSearch(const CDuplicatePagesSettings& s, std::vector<PageInfo>& pages, DuplicatePageEntries& result)
      : m_s(s), m_pages(pages), m_result(result), m_processed(pages.size(), false) {}

  void Index();
  void ComparePage(int j);

 private:
  void Blank(int j);
  void Test(int j, int g);
  void MarkProcessed(int g);
  std::vector<int> WindowCandidates(int j);
  bool UsesWordIndex() const;
  bool ChooseRareWords(int j, const std::vector<uint32_t>& pagesHolding, std::vector<uint32_t>& chosen);
  void IndexWords();
  void RareWordCandidates(int j, std::vector<int>& out);

  const CDuplicatePagesSettings& m_s;
  std::vector<PageInfo>& m_pages;
  DuplicatePageEntries& m_result;
  std::vector<bool> m_processed;
  // Readable pages not yet passed nor processed, by text length.
  std::map<int, std::set<int>> m_byLength;
  // Readable pages of empty text, in page order.
  std::vector<int> m_empty;
  // Exact metric: pages by digest.
  std::unordered_map<std::string, std::vector<int>> m_byDigest;
  // Word metrics: for each page, the few words of its own one of which
  // every later match holds (m_rare from m_rareStart[page]; none, when no
  // such set exists, and the length window serves); and for each of those
  // words the pages holding it, in page order (m_holders from
  // m_holderStart[m_slotOf[word] - 1]). Both are built once, each one
  // array: a page of a form holds tens of words, only a few of them rare.
  std::vector<bool> m_useRare;
  std::vector<uint32_t> m_rareStart, m_rare;
  std::vector<uint32_t> m_slotOf, m_holderStart, m_holders;
  std::vector<std::pair<uint32_t, int32_t>> m_wordsScratch;
  std::vector<std::pair<uint32_t, uint32_t>> m_orderScratch;
};

void TextSearch::Index() {
  for (int i = 0; i < static_cast<int>(m_pages.size()); ++i) {
    const PageInfo& p = m_pages[i];
    if (!p.fingerprint) continue;
    m_byLength[p.length].insert(i);
    if (p.length == 0) m_empty.push_back(i);
    if (m_s.Metric == 3) m_byDigest[std::string(p.fingerprint->GetDigest().GetString())].push_back(i);
  }
  if (UsesWordIndex()) IndexWords();
}

// Whether ComparePage takes candidates by rare words: a word metric, a
// minimum similarity above 0 that some page can reach.
bool TextSearch::UsesWordIndex() const {
  return m_s.Metric >= 1 && m_s.Metric <= 4 && m_s.Metric != 3 && m_s.MaxChars >= 0 && m_s.MinSimilarity > kTolerance &&
         m_s.MinSimilarity <= 1.0 + kTolerance;
}

void TextSearch::IndexWords() {
  const int n = static_cast<int>(m_pages.size());
  // Pages holding each word.
  std::vector<uint32_t> holding;
  for (const PageInfo& p : m_pages) {
    if (!p.fingerprint) continue;
    for (auto c = p.fingerprint->Words(); c.Next();) {
      if (c.id >= holding.size()) holding.resize(c.id + 1, 0);
      ++holding[c.id];
    }
  }
  m_useRare.assign(static_cast<size_t>(n), false);
  m_rareStart.assign(static_cast<size_t>(n) + 1, 0);
  m_rare.clear();
  std::vector<uint32_t> chosen;
  m_slotOf.assign(holding.size(), 0);
  m_holderStart.assign(1, 0);
  for (int i = 0; i < n; ++i) {
    const PageInfo& p = m_pages[i];
    if (p.fingerprint && p.length > 0 && ChooseRareWords(i, holding, chosen)) {
      m_useRare[i] = true;
      for (uint32_t id : chosen) {
        m_rare.push_back(id);
        if (m_slotOf[id]) continue;
        m_slotOf[id] = static_cast<uint32_t>(m_holderStart.size());
        m_holderStart.push_back(m_holderStart.back() + holding[id]);
      }
    }
    m_rareStart[i + 1] = static_cast<uint32_t>(m_rare.size());
  }
  m_rare.shrink_to_fit();
  std::vector<uint32_t>().swap(holding);
  m_holders.assign(m_holderStart.back(), 0);
  std::vector<uint32_t> filled(m_holderStart.begin(), m_holderStart.end() - 1);
  for (int i = 0; i < n; ++i) {
    if (!m_pages[i].fingerprint) continue;
    for (auto c = m_pages[i].fingerprint->Words(); c.Next();)
      if (uint32_t slot = m_slotOf[c.id]) m_holders[filled[slot - 1]++] = static_cast<uint32_t>(i);
  }
}

void TextSearch::MarkProcessed(int g) {
  m_processed[g] = true;
  auto it = m_byLength.find(m_pages[g].length);
  if (it != m_byLength.end()) {
    it->second.erase(g);
    if (it->second.empty()) m_byLength.erase(it);
  }
}

void TextSearch::Blank(int j) {
  if (m_s.IgnorePagesWithoutText || m_s.MaxChars < 0) return;
  for (auto it = std::upper_bound(m_empty.begin(), m_empty.end(), j); it != m_empty.end(); ++it) {
    int g = *it;
    if (m_processed[g]) continue;
    DuplicatePageEntry e;
    e.page = j;
    e.duplicatePage = g;
    e.pageLabel = m_pages[j].label;
    e.duplicateLabel = m_pages[g].label;
    e.similarity = 1.0;
    e.note = u" Blank Page";
    m_result.Add(e);
    MarkProcessed(g);
  }
}

void TextSearch::Test(int j, int g) {
  const PageInfo& a = m_pages[j];
  const PageInfo& b = m_pages[g];
  if (g <= j || m_processed[g] || !b.fingerprint) return;
  if (std::abs(static_cast<long long>(a.length) - b.length) > m_s.MaxChars) return;
  if (m_s.IgnorePagesWithoutText && b.length == 0) return;
  CPageComparisonResult r;
  a.fingerprint->Compare(*b.fingerprint, m_s.MinSimilarity, m_s.MaxChars, m_s.MaxWords, r);
  if (r.similarity - m_s.MinSimilarity < -kTolerance) return;
  DuplicatePageEntry e;
  e.page = j;
  e.duplicatePage = g;
  e.pageLabel = a.label;
  e.duplicateLabel = b.label;
  e.mismatchingWords = r.mismatchingWords;
  e.totalWords = r.totalWords;
  e.commonWords = r.commonWords;
  e.similarity = r.similarity;
  JoinComparisonWordLists(r, e.wordDifferences);
  m_result.Add(e);
  MarkProcessed(g);
}

std::vector<int> TextSearch::WindowCandidates(int j) {
  std::vector<int> out;
  long long lj = m_pages[j].length;
  for (auto it = m_byLength.lower_bound(static_cast<int>(std::max<long long>(0, lj - m_s.MaxChars)));
       it != m_byLength.end() && it->first <= lj + m_s.MaxChars; ++it)
    out.insert(out.end(), it->second.upper_bound(j), it->second.end());
  std::sort(out.begin(), out.end());
  return out;
}

// A later page can match page j only when it holds at least one word of
// some small set of j's words, taken rarest first:
// - a comparison ends at 0 once more than MaxWords words of j are missing,
//   so any MaxWords + 1 of them will do;
// - metric 1 is at most (common words) / (j's words), so at most
//   (1 - MinSimilarity) of j's words may be missing;
// - metrics 2 and 4 are at most the square root of the share of j's sum of
//   squares held by the common words, so the missing words may carry at
//   most (1 - MinSimilarity squared) of it.
// Pages of one form share most words: the similarity bounds keep their
// candidates to the pages that share their rare (filled-in) words.
bool TextSearch::ChooseRareWords(int j, const std::vector<uint32_t>& pagesHolding, std::vector<uint32_t>& chosen) {
  const CPageFingerprint& f = *m_pages[j].fingerprint;
  auto& words = m_wordsScratch;
  words.clear();
  for (auto c = f.Words(); c.Next();) words.emplace_back(c.id, c.count);
  if (words.empty()) return false;
  auto& order = m_orderScratch;  // (pages holding the word, word index)
  order.clear();
  for (size_t w = 0; w < words.size(); ++w) order.emplace_back(pagesHolding[words[w].first], static_cast<uint32_t>(w));
  std::sort(order.begin(), order.end());
  const double least = m_s.MinSimilarity - kTolerance - 1e-9;
  const size_t byMissing = m_s.MaxWords < 0 ? 1 : static_cast<size_t>(m_s.MaxWords) + 1;
  size_t k = std::min(byMissing, words.size() + 1);
  if (m_s.Metric == 1) {
    double allowed = (1.0 - least) * static_cast<double>(words.size()) + 1e-9;
    k = std::min(k, static_cast<size_t>(std::max(0.0, std::floor(allowed))) + 1);
  } else {
    double allowed = (1.0 - least * least) * f.GetSumOfSquares() * (1 + 1e-9) + 1e-9;
    double mass = 0;
    size_t n = 0;
    while (n < order.size() && mass <= allowed) {
      double c = words[order[n].second].second;
      mass += c * c;
      ++n;
    }
    if (mass > allowed) k = std::min(k, n);
  }
  if (k > words.size()) return false;  // no set of j's words rules a page out
  chosen.clear();
  for (size_t w = 0; w < k; ++w) chosen.push_back(words[order[w].second].first);
  return true;
}

void TextSearch::RareWordCandidates(int j, std::vector<int>& out) {
  out.clear();
  for (uint32_t r = m_rareStart[j]; r < m_rareStart[j + 1]; ++r) {
    uint32_t slot = m_slotOf[m_rare[r]] - 1;
    const uint32_t* first = m_holders.data() + m_holderStart[slot];
    const uint32_t* last = m_holders.data() + m_holderStart[slot + 1];
    for (auto it = std::upper_bound(first, last, static_cast<uint32_t>(j)); it != last; ++it)
      if (!m_processed[*it]) out.push_back(static_cast<int>(*it));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void TextSearch::ComparePage(int j) {
  PageInfo& p = m_pages[j];
  // The page leaves the candidates of later pages, which are all after it.
  if (p.fingerprint && !m_processed[j]) {
    auto it = m_byLength.find(p.length);
    if (it != m_byLength.end()) {
      it->second.erase(j);
      if (it->second.empty()) m_byLength.erase(it);
    }
  }
  if (m_processed[j]) return;
  if (m_s.IgnorePagesWithoutText && p.length == 0) return;
  if (p.length == 0) {
    Blank(j);
    return;
  }
  if (m_s.MaxChars < 0) return;
  const bool metricKnown = m_s.Metric >= 1 && m_s.Metric <= 4;
  const bool anyZeroMatches = m_s.MinSimilarity <= kTolerance;
  // Nothing reaches a similarity above 1, and unknown metrics give 0.
  if (m_s.MinSimilarity > 1.0 + kTolerance || (!metricKnown && !anyZeroMatches)) return;
  if (m_s.Metric == 3 && !anyZeroMatches) {
    // Equal digests are equal texts; any other pair measures 0.
    const std::vector<int>& group = m_byDigest[std::string(p.fingerprint->GetDigest().GetString())];
    for (auto it = std::upper_bound(group.begin(), group.end(), j); it != group.end(); ++it) Test(j, *it);
    return;
  }
  if (UsesWordIndex() && m_useRare[j]) {
    std::vector<int> candidates;
    RareWordCandidates(j, candidates);
    for (int g : candidates) Test(j, g);
    return;
  }
  for (int g : WindowCandidates(j)) Test(j, g);
}

}  // namespace

int ImageCellSize(double imageSimilarity) {
  double s = std::clamp(imageSimilarity, 0.1, 1.0);
  return std::max(1, static_cast<int>((1.0 - s) * 100 + 1));
}

bool FindDuplicatePages(CAcrobatDoc& doc, CDuplicatePagesSettings settings, DuplicatePageEntries& result) {
  result.RemoveAll();
  PDDoc pdDoc = doc.GetPDDoc();
  if (!pdDoc) return false;
  const int n = doc.GetPageCount();
  if (n < 2) return true;
  if (settings.Mode == 1) return ComparePagesBySimilarity(doc, settings, result);

  ScopedMonitor monitor(doc, true);
  monitor.Begin(n + 1, u"Comparing pages...");
  void* cancelData = nullptr;
  CancelProc cancel = AVAppGetCancelProc(&cancelData);
  HostWordFinder finder(PDDocCreateWordFinder(pdDoc, nullptr, nullptr, nullptr, 0, 4, nullptr));

  auto dictionary = std::make_shared<CWordDictionary>();
  std::vector<PageInfo> pages(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    if (i % 20 == 0) Progress(monitor, i + 1, u"Loading pages: %d out of %d pages ", i + 1, n);
    PageInfo& p = pages[i];
    doc.GetPageLabel(i, p.label);
    CStringW text;
    if (finder && GetNormalizedPageText(doc, i, finder.get(), settings, text)) {
      p.fingerprint = std::make_unique<CPageFingerprint>(static_cast<int>(settings.Metric), dictionary);
      p.fingerprint->SetText(text);
      p.length = text.GetLength();
    }
  }
  finder.reset();

  bool ok = true;
  TextSearch search(settings, pages, result);
  search.Index();
  DURING
    for (int j = 0; j < n; ++j) {
      if (j % 20 == 0) {
        Progress(monitor, j + 1, u"Comparing pages: %d out of %d pages ", j + 1, n);
        if (Cancelled(cancel, cancelData)) RaiseCancel();
      }
      search.ComparePage(j);
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

bool ComparePagesBySimilarity(CAcrobatDoc& doc, CDuplicatePagesSettings settings, DuplicatePageEntries& result) {
  result.RemoveAll();
  if (!doc.GetPDDoc()) return false;
  const int n = doc.GetPageCount();
  if (n < 2) return true;
  ScopedMonitor monitor(doc, true);
  monitor.Begin(n, u"Comparing pages...");
  void* cancelData = nullptr;
  CancelProc cancel = AVAppGetCancelProc(&cancelData);
  const int cell = ImageCellSize(settings.ImageSimilarity);

  std::vector<CStringW> labels(static_cast<size_t>(n));
  std::vector<int> groupOf(static_cast<size_t>(n), -1);
  std::vector<std::vector<int>> groups;
  std::unordered_map<std::string, int> groupIds;
  int step = 2;
  auto last = std::chrono::steady_clock::now();
  int sinceLast = 0;
  for (int t = 0; t < n; ++t) {
    if (t % step == 0) {
      Progress(monitor, t + 1, u"Loading pages: %d out of %d pages ", t + 1, n);
      // A cancel while rendering ends the search as a cancel: the monitor
      // is closed and the lists freed on the way out.
      if (Cancelled(cancel, cancelData)) return false;
    }
    doc.GetPageLabel(t, labels[t]);
    CAcrobatPage page;
    if (doc.GetPage(page, t)) {
      CStringA digest;
      // One bitmap at a time: only its digest is kept.
      if (!page.GetImageMD5(digest, cell, 8, 8)) return false;
      auto [it, added] = groupIds.emplace(std::string(digest.GetString()), static_cast<int>(groups.size()));
      if (added) groups.emplace_back();
      groups[it->second].push_back(t);
      groupOf[t] = it->second;
    }
    ++sinceLast;
    auto now = std::chrono::steady_clock::now();
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
    step = std::max<long long>(1, 500 / std::max<long long>(5, ms / sinceLast));
    last = now;
    sinceLast = 0;
  }

  std::vector<bool> processed(static_cast<size_t>(n), false);
  bool ok = true;
  DURING
    for (int j = 0; j < n; ++j) {
      if (j % 50 == 0) Progress(monitor, j + 1, u"Comparing pages: %d out of %d page(s) ", j + 1, n);
      if (Cancelled(cancel, cancelData)) RaiseCancel();
      if (processed[j] || groupOf[j] < 0) continue;
      for (int p : groups[groupOf[j]]) {
        if (p == j || processed[p]) continue;
        DuplicatePageEntry e;
        e.page = j;
        e.duplicatePage = p;
        e.pageLabel = labels[j];
        e.duplicateLabel = labels[p];
        e.similarity = settings.ImageSimilarity;
        result.Add(e);
        processed[p] = true;
      }
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}
