/*
 * Reduces the text of a page to a compact fingerprint and measures how alike two fingerprints are.
 * Page text is extracted, normalised and split into words; a dictionary turns each word into a
 * number, and the fingerprint keeps the sorted numbers with their counts. Metric 3 keeps a digest
 * of the whole text instead, so there word order matters. Fingerprints that share one dictionary
 * are compared number by number, while those with different dictionaries are first brought to one
 * numbering. Two fingerprints should be made with the same metric and the same normalisation
 * switches, since the comparison goes by the metric of the first.
 */
#include "pageops/PageFingerprint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/HostOwners.h"
#include "common/MD5.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "win/IcuLibrary.h"

// Linear probing: returns the slot that holds the word, or the empty slot where it belongs. A slot
// holds id + 1, and 0 means empty. The table must not be empty, its size must be a power of two
// for the mask to work, and at least one slot must be free or an absent word would be sought
// forever.
size_t CWordDictionary::Slot(std::u16string_view word, size_t hash) const {
  const size_t mask = m_slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask)
    if (m_slots[i] == 0 || Word(m_slots[i] - 1) == word) return i;
}

// Sizes run 64, 128, 256 and so on. Only the slots are rebuilt, so ids given out earlier stay
// valid. The stored words are all different, so the first free slot will do without comparing
// text.
void CWordDictionary::Grow() {
  std::vector<uint32_t> old(m_slots.empty() ? 64 : m_slots.size() * 2, 0);
  old.swap(m_slots);
  const size_t mask = m_slots.size() - 1;
  for (uint32_t entry : old) {
    if (!entry) continue;
    size_t i = std::hash<std::u16string_view>()(Word(entry - 1)) & mask;
    while (m_slots[i]) i = (i + 1) & mask;
    m_slots[i] = entry;
  }
}

// Returns the word's id, giving a new word the next number from 0 up. Growth has to come before
// the look-up, because it moves the slots: with 64 slots and 32 words stored, the next call
// doubles the table first.
uint32_t CWordDictionary::Add(std::u16string_view word) {
  // At most half the slots in use keeps the probes short.
  if (2 * (Size() + 1) > m_slots.size()) Grow();
  size_t slot = Slot(word, std::hash<std::u16string_view>()(word));
  if (m_slots[slot]) return m_slots[slot] - 1;
  // Taken before the word is stored, since storing it raises Size().
  uint32_t id = static_cast<uint32_t>(Size());
  m_chars.append(word);
  m_starts.push_back(m_chars.size());
  m_slots[slot] = id + 1;
  return id;
}

int64_t CWordDictionary::Find(std::u16string_view word) const {
  // Without slots the mask in Slot would wrap round and the probe would read outside the table.
  if (m_slots.empty()) return -1;
  size_t slot = Slot(word, std::hash<std::u16string_view>()(word));
  return m_slots[slot] ? static_cast<int64_t>(m_slots[slot] - 1) : -1;
}

namespace {

// Which ASCII characters part words, asked of the same test once: a page
// of plain ASCII text is split without a Unicode look-up per character.
struct AsciiSpaces {
  bool space[0x80];
  AsciiSpaces() {
    for (UChar32 c = 0; c < 0x80; ++c) space[c] = win::Icu().u_isspace(c);
  }
};

const AsciiSpaces& Spaces() {
  static const AsciiSpaces spaces;
  return spaces;
}

// Looks at single UTF-16 units. Unicode has no spaces beyond the 16-bit range, so surrogate halves
// count as word characters and a pair is never split.
inline bool IsWordSpace(const AsciiSpaces& ascii, char16_t c) {
  return c < 0x80 ? ascii.space[c] : win::Icu().u_isspace(c) != 0;
}

// Sorted (id, count) pairs, packed.
CPageFingerprint::PackedWords Pack(const std::vector<std::pair<uint32_t, int32_t>>& words) {
  // A count of 1 is implied and takes no room: (3, 1), (7, 4) packs to 3, 7 with the flag, 4. Ids
  // therefore have to leave the flag bit free, and the input must be in id order because the merge
  // walks in Compare rely on it.
  size_t n = words.size();
  for (const auto& w : words) n += w.second != 1;
  CPageFingerprint::PackedWords out;
  out.reserve(n);
  for (const auto& [id, count] : words) {
    if (count == 1) {
      out.push_back(id);
    } else {
      out.push_back(id | CPageFingerprint::kHasCount);
      out.push_back(static_cast<uint32_t>(count));
    }
  }
  return out;
}

}  // namespace

// Leaves collectWords as it is, which is why Compare sets it after each call.
void CPageComparisonResult::Clear() {
  similarity = 0;
  commonWords = mismatchingWords = totalWords = 0;
  missingFromSecond.RemoveAll();
  missingFromFirst.RemoveAll();
}

// Without a dictionary the fingerprint gets a private one, and comparing it with another page then
// costs a translation.
CPageFingerprint::CPageFingerprint(int metric, std::shared_ptr<CWordDictionary> dictionary)
    : m_metric(metric), m_dictionary(dictionary ? std::move(dictionary) : std::make_shared<CWordDictionary>()) {}

void CPageFingerprint::SetText(const CStringW& text) {
  m_length = text.GetLength();
  m_words.clear();
  m_digest.Empty();
  if (m_metric == 3) {
    CKVLMD5 md5;
    md5.GetStringMD5(text, m_digest);
    // Fixed at 1 so that two digests pass the check on distinct words in Compare and are judged by
    // the digest alone.
    m_distinctWords = 1;
    m_sumOfSquares = 1.0;
    return;
  }
  const std::u16string& s = text.GetStdString();
  std::vector<uint32_t> ids;
  const AsciiSpaces& spaces = Spaces();
  for (size_t i = 0; i < s.size();) {
    while (i < s.size() && IsWordSpace(spaces, s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !IsWordSpace(spaces, s[i])) ++i;
    if (i > start) ids.push_back(m_dictionary->Add(std::u16string_view(s).substr(start, i - start)));
  }
  // Sorting brings equal ids together for counting and loses the word order. "to be or not to be"
  // gives 4 distinct words with counts 2, 2, 1, 1 and a sum of squares of 10.
  std::sort(ids.begin(), ids.end());
  std::vector<std::pair<uint32_t, int32_t>> counted;
  m_sumOfSquares = 0;
  for (size_t i = 0; i < ids.size();) {
    size_t j = i;
    while (j < ids.size() && ids[j] == ids[i]) ++j;
    int32_t count = static_cast<int32_t>(j - i);
    counted.emplace_back(ids[i], count);
    m_sumOfSquares += static_cast<double>(count) * count;
    i = j;
  }
  m_words = Pack(counted);
  m_distinctWords = static_cast<int>(counted.size());
}

// Renumbers the other page's words by this dictionary without adding to it. Words it lacks get
// numbers from Size() up, matching their place in unknown: with 100 words known, the second
// unknown word is 101 and unknown[1]. The views point into the other dictionary, so it has to
// outlive their use, and this one must not grow meanwhile.
CPageFingerprint::PackedWords CPageFingerprint::Translate(const CPageFingerprint& other,
                                                          std::vector<std::u16string_view>& unknown) const {
  std::vector<std::pair<uint32_t, int32_t>> out;
  out.reserve(static_cast<size_t>(other.m_distinctWords));
  uint32_t next = static_cast<uint32_t>(m_dictionary->Size());
  for (WordCursor c = other.Words(); c.Next();) {
    std::u16string_view word = other.m_dictionary->Word(c.id);
    int64_t mine = m_dictionary->Find(word);
    if (mine >= 0) {
      out.emplace_back(static_cast<uint32_t>(mine), c.count);
    } else {
      unknown.push_back(word);
      out.emplace_back(next++, c.count);
    }
  }
  // Known words come in the order of the other dictionary's ids, so the new ids must be sorted
  // again.
  std::sort(out.begin(), out.end());
  return Pack(out);
}

// True does not mean alike: it is also returned when a limit ends the comparison early, with
// similarity 0, so the caller has to look at the result. False means an unknown metric or, for
// metric 3, digests that differ.
bool CPageFingerprint::Compare(const CPageFingerprint& other, double, int maxDistinctDifference, int maxMissingWords,
                               CPageComparisonResult& result) const {
  result.Clear();
  result.collectWords = true;
  if (m_metric < 1 || m_metric > 4) return false;
  if (std::abs(static_cast<int64_t>(m_distinctWords) - other.m_distinctWords) > maxDistinctDifference) return true;
  if (m_metric == 3) {
    // An empty digest matches nothing, so a fingerprint that was never given text is not equal to
    // another such one.
    bool same = !m_digest.IsEmpty() && m_digest == other.m_digest;
    result.similarity = same ? 1.0 : 0.0;
    return same;
  }
  std::vector<std::u16string_view> unknown;
  PackedWords translated;
  const PackedWords* b = &other.m_words;
  if (other.m_dictionary != m_dictionary) {
    translated = Translate(other, unknown);
    b = &translated;
  }
  auto wordOf = [&](uint32_t id) {
    std::u16string_view w = id < m_dictionary->Size() ? m_dictionary->Word(id) : unknown[id - m_dictionary->Size()];
    return CStringW(w.data(), static_cast<int>(w.size()));
  };
  const WordCursor bWords{b->data(), b->data() + b->size()};
  // Both tables are sorted by id, so one merge walk finds the common words.
  int common = 0, missing = 0;
  double dot = 0;
  WordCursor bc = bWords;
  bool bMore = bc.Next();
  int ai = 0;
  // The other page's cursor stays on a match and moves on when the next id passes it, so each
  // table is read once.
  for (WordCursor ac = Words(); ac.Next(); ++ai) {
    while (bMore && bc.id < ac.id) bMore = bc.Next();
    if (bMore && bc.id == ac.id) {
      ++common;
      if (m_metric == 2) dot += static_cast<double>(ac.count) * bc.count;
      // Counts 3 and 5 of one word add 9 here, against 15 for metric 2. For pages of one word
      // repeated 2 and 4 times, metric 2 gives 8 / 8 = 1 and metric 4 gives 4 / 8 = 0.5, so metric
      // 4 also penalises unequal repetition.
      if (m_metric == 4) {
        double low = std::min(ac.count, bc.count);
        dot += low * low;
      }
      continue;
    }
    ++missing;
    result.missingFromSecond.Add(wordOf(ac.id));
    // Only words of this page that the other lacks count towards the limit, so swapping the pages
    // can change the outcome. A limit of 2 stops at the third such word; the totals then cover
    // just the part walked.
    if (missing > maxMissingWords) {
      if (m_metric == 1) {
        result.Clear();
        result.collectWords = true;
      } else {
        result.mismatchingWords = missing;
        result.commonWords = common;
        result.totalWords = ai;
      }
      return true;
    }
  }
  // Words of B that A lacks: a second merge walk.
  WordCursor ac = Words();
  bool aMore = ac.Next();
  for (bc = bWords; bc.Next();) {
    while (aMore && ac.id < bc.id) aMore = ac.Next();
    if (aMore && ac.id == bc.id) continue;
    result.missingFromFirst.Add(wordOf(bc.id));
  }
  const int na = m_distinctWords, nb = other.m_distinctWords;
  result.commonWords = common;
  // Words {1, 4, 9} against {4, 9, 12} have 2 in common: 1 + 1 mismatching, 3 + 3 - 2 = 4 in
  // total, and a similarity of 0.5 under metric 1.
  result.mismatchingWords = (na - common) + (nb - common);
  result.totalWords = na + nb - common;
  if (m_metric == 1) {
    result.similarity = result.totalWords > 0 ? static_cast<double>(common) / result.totalWords : 0.0;
  } else {
    double norm = std::sqrt(m_sumOfSquares) * std::sqrt(other.m_sumOfSquares);
    // A page with any word has a norm of at least 1, so the threshold catches only pages without
    // words; two such pages get similarity 0, not 1.
    result.similarity = norm > 0.00001 ? dot / norm : 0.0;
  }
  return true;
}

// Missing "cat" and "dog" on the second page and "fox" on the first gives "|cat|dog|   |fox". The
// blank part stays even when one side is empty, so the sides can be told apart.
void JoinComparisonWordLists(const CPageComparisonResult& result, CStringW& out) {
  out.Empty();
  if (result.missingFromSecond.IsEmpty() && result.missingFromFirst.IsEmpty()) return;
  for (int i = 0; i < result.missingFromSecond.GetSize(); ++i) out += u"|" + result.missingFromSecond[i];
  out += u"|   ";
  for (int i = 0; i < result.missingFromFirst.GetSize(); ++i) out += u"|" + result.missingFromFirst[i];
}

bool GetNormalizedPageText(CAcrobatDoc& doc, int page, PDWordFinder wordFinder, CDuplicatePagesSettings settings,
                           CStringW& text) {
  CAcrobatPage acrobatPage;
  if (!doc.GetPage(acrobatPage, page)) return false;
  ASFixedRect none{};
  // A page whose text cannot be read still returns true; the text is then left without
  // normalisation.
  if (acrobatPage.GetText(wordFinder, none, false, text, false, 0.5)) settings.NormalizeText(text);
  return true;
}

// Returns null when the document, the word finder or the page cannot be had. Passing the same
// dictionary for every page of a search keeps the ids comparable without translation.
std::unique_ptr<CPageFingerprint> GetPageFingerprint(CAcrobatDoc& doc, int page,
                                                     const CDuplicatePagesSettings& settings,
                                                     std::shared_ptr<CWordDictionary> dictionary) {
  PDDoc pdDoc = doc.GetPDDoc();
  if (!pdDoc) return nullptr;
  HostWordFinder finder(PDDocCreateWordFinder(pdDoc, nullptr, nullptr, nullptr, 0, 4, nullptr));
  if (!finder) return nullptr;
  CStringW text;
  if (!GetNormalizedPageText(doc, page, finder.get(), settings, text)) return nullptr;
  auto result = std::make_unique<CPageFingerprint>(static_cast<int>(settings.Metric), std::move(dictionary));
  result->SetText(text);
  return result;
}
