// Fingerprints of page texts and how similar two of them are. A fingerprint
// is the table of the page's distinct words with their counts, or for the
// exact metric the MD5 digest of the whole normalised text. Words are held
// as ids of a dictionary shared by the fingerprints of one search, so that
// thousands of pages cost a few bytes per distinct word each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"
#include "pageops/DuplicatePagesSettings.h"

class CAcrobatDoc;

// Words to small ids and back; one per search. The words lie one after
// another in one buffer and the table of ids is open-addressed, so a word
// costs its characters and a few bytes.
class CWordDictionary {
 public:
  uint32_t Add(std::u16string_view word);
  // The id of a known word, or -1.
  int64_t Find(std::u16string_view word) const;
  std::u16string_view Word(uint32_t id) const {
    return std::u16string_view(m_chars).substr(m_starts[id], m_starts[id + 1] - m_starts[id]);
  }
  size_t Size() const { return m_starts.size() - 1; }

 private:
  // The slot holding the word, or the empty slot where it would go.
  size_t Slot(std::u16string_view word, size_t hash) const;
  void Grow();

  std::u16string m_chars;           // every word, one after another
  std::vector<size_t> m_starts{0};  // where each word begins; the end last
  std::vector<uint32_t> m_slots;    // id + 1 of a word, or 0 when empty
};

struct CPageComparisonResult {
  void Clear();

  double similarity = 0;
  int commonWords = 0;
  int mismatchingWords = 0;
  int totalWords = 0;
  bool collectWords = false;
  CStringArrayW missingFromSecond;
  CStringArrayW missingFromFirst;
};

class CPageFingerprint {
 public:
  // A page's distinct words as ids in increasing order, one 32-bit entry
  // each; an entry with kHasCount set is followed by the word's count,
  // which is 1 otherwise (most words of a page occur once).
  static constexpr uint32_t kHasCount = 0x80000000u;
  static constexpr uint32_t kIdMask = 0x7FFFFFFFu;
  using PackedWords = std::vector<uint32_t>;

  // Walks packed words: while (c.Next()) use c.id and c.count.
  struct WordCursor {
    const uint32_t* at;
    const uint32_t* end;
    uint32_t id = 0;
    int32_t count = 0;
    bool Next() {
      if (at == end) return false;
      uint32_t e = *at++;
      id = e & kIdMask;
      count = 1;
      if ((e & kHasCount) && at != end) count = static_cast<int32_t>(*at++);
      return true;
    }
  };

  // Fingerprints compared with each other should share one dictionary;
  // without one the fingerprint makes its own.
  explicit CPageFingerprint(int metric, std::shared_ptr<CWordDictionary> dictionary = nullptr);

  // Builds the fingerprint of a normalised page text. Only the text's
  // length is kept, not the text.
  void SetText(const CStringW& text);
  // The minimum similarity has no effect on the result. False for the
  // exact metric with different digests and for an unknown metric.
  bool Compare(const CPageFingerprint& other, double minSimilarity, int maxDistinctDifference, int maxMissingWords,
               CPageComparisonResult& result) const;

  int GetMetric() const { return m_metric; }
  int GetTextLength() const { return m_length; }
  int GetDistinctWords() const { return m_distinctWords; }
  double GetSumOfSquares() const { return m_sumOfSquares; }
  const CStringA& GetDigest() const { return m_digest; }
  WordCursor Words() const { return WordCursor{m_words.data(), m_words.data() + m_words.size()}; }
  const CWordDictionary& GetDictionary() const { return *m_dictionary; }

 private:
  // The other fingerprint's words in this one's ids; words this dictionary
  // lacks get ids past its end (they are missing from this page anyway).
  PackedWords Translate(const CPageFingerprint& other, std::vector<std::u16string_view>& unknown) const;

  int m_metric;
  std::shared_ptr<CWordDictionary> m_dictionary;
  int m_length = 0;
  PackedWords m_words;
  CStringA m_digest;
  int m_distinctWords = 0;
  double m_sumOfSquares = 0;
};

// The two word lists of a result: "|w" for each word missing from the
// second page, "|   ", then "|w" for each missing from the first.
void JoinComparisonWordLists(const CPageComparisonResult& result, CStringW& out);

// The page's whole text through the word finder, normalised as the
// settings say; empty when the page has none. False, the text as it was,
// when the page cannot be acquired.
bool GetNormalizedPageText(CAcrobatDoc& doc, int page, PDWordFinder wordFinder, CDuplicatePagesSettings settings,
                           CStringW& text);

// The fingerprint of one page, or nothing when the page cannot be read.
std::unique_ptr<CPageFingerprint> GetPageFingerprint(CAcrobatDoc& doc, int page,
                                                     const CDuplicatePagesSettings& settings,
                                                     std::shared_ptr<CWordDictionary> dictionary = nullptr);
