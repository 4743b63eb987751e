// Fingerprints of page texts and how similar two of them are. A fingerprint
// is the table of the page's distinct words with their counts, or for the
// exact metric the MD5 digest of the whole normalised text. Words are held
// as ids of a dictionary shared by the fingerprints of one search, so that
// thousands of pages cost a few bytes per distinct word each.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "HostAPI.h"
#include "mfc/CString.h"
#include "mfc/Collections.h"
#include "pageops/DuplicatePagesSettings.h"

class CAcrobatDoc;

// Words to small ids and back; one per search.
class CWordDictionary {
 public:
  uint32_t Add(std::u16string_view word);
  // The id of a known word, or -1.
  int64_t Find(std::u16string_view word) const;
  const std::u16string& Word(uint32_t id) const { return m_words[id]; }
  size_t Size() const { return m_words.size(); }

 private:
  std::deque<std::u16string> m_words;  // stable addresses for the map's views
  std::unordered_map<std::u16string_view, uint32_t> m_ids;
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
  // (word id, count), sorted by id.
  using WordCounts = std::vector<std::pair<uint32_t, int32_t>>;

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
  const WordCounts& GetWords() const { return m_words; }
  const CWordDictionary& GetDictionary() const { return *m_dictionary; }

 private:
  // The other fingerprint's words in this one's ids; words this dictionary
  // lacks get ids past its end (they are missing from this page anyway).
  WordCounts Translate(const CPageFingerprint& other, std::vector<std::u16string>& unknown) const;

  int m_metric;
  std::shared_ptr<CWordDictionary> m_dictionary;
  int m_length = 0;
  WordCounts m_words;
  CStringA m_digest;
  int m_distinctWords = 0;
  double m_sumOfSquares = 0;
};

// The two word lists of a result: "|w" for each word missing from the
// second page, "|   ", then "|w" for each missing from the first.
void JoinComparisonWordLists(const CPageComparisonResult& result, CStringW& out);

// The fingerprint of one page, or nothing when the page cannot be read.
std::unique_ptr<CPageFingerprint> GetPageFingerprint(CAcrobatDoc& doc, int page,
                                                     const CDuplicatePagesSettings& settings,
                                                     std::shared_ptr<CWordDictionary> dictionary = nullptr);
