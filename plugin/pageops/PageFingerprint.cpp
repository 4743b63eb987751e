#include "pageops/PageFingerprint.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/MD5.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"

uint32_t CWordDictionary::Add(std::u16string_view word) {
  auto it = m_ids.find(word);
  if (it != m_ids.end()) return it->second;
  m_words.emplace_back(word);
  uint32_t id = static_cast<uint32_t>(m_words.size() - 1);
  m_ids.emplace(std::u16string_view(m_words.back()), id);
  return id;
}

int64_t CWordDictionary::Find(std::u16string_view word) const {
  auto it = m_ids.find(word);
  return it == m_ids.end() ? -1 : static_cast<int64_t>(it->second);
}

void CPageComparisonResult::Clear() {
  similarity = 0;
  commonWords = mismatchingWords = totalWords = 0;
  missingFromSecond.RemoveAll();
  missingFromFirst.RemoveAll();
}

CPageFingerprint::CPageFingerprint(int metric, std::shared_ptr<CWordDictionary> dictionary)
    : m_metric(metric), m_dictionary(dictionary ? std::move(dictionary) : std::make_shared<CWordDictionary>()) {}

void CPageFingerprint::SetText(const CStringW& text) {
  m_length = text.GetLength();
  m_words.clear();
  m_digest.Empty();
  if (m_metric == 3) {
    CKVLMD5 md5;
    md5.GetStringMD5(text, m_digest);
    m_distinctWords = 1;
    m_sumOfSquares = 1.0;
    return;
  }
  const std::u16string& s = text.GetStdString();
  std::vector<uint32_t> ids;
  for (size_t i = 0; i < s.size();) {
    while (i < s.size() && u_isspace(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !u_isspace(s[i])) ++i;
    if (i > start) ids.push_back(m_dictionary->Add(std::u16string_view(s).substr(start, i - start)));
  }
  std::sort(ids.begin(), ids.end());
  m_sumOfSquares = 0;
  for (size_t i = 0; i < ids.size();) {
    size_t j = i;
    while (j < ids.size() && ids[j] == ids[i]) ++j;
    int32_t count = static_cast<int32_t>(j - i);
    m_words.emplace_back(ids[i], count);
    m_sumOfSquares += static_cast<double>(count) * count;
    i = j;
  }
  m_words.shrink_to_fit();
  m_distinctWords = static_cast<int>(m_words.size());
}

CPageFingerprint::WordCounts CPageFingerprint::Translate(const CPageFingerprint& other,
                                                         std::vector<std::u16string>& unknown) const {
  WordCounts out;
  out.reserve(other.m_words.size());
  uint32_t next = static_cast<uint32_t>(m_dictionary->Size());
  for (const auto& [id, count] : other.m_words) {
    const std::u16string& word = other.m_dictionary->Word(id);
    int64_t mine = m_dictionary->Find(word);
    if (mine >= 0) {
      out.emplace_back(static_cast<uint32_t>(mine), count);
    } else {
      unknown.push_back(word);
      out.emplace_back(next++, count);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool CPageFingerprint::Compare(const CPageFingerprint& other, double, int maxDistinctDifference, int maxMissingWords,
                               CPageComparisonResult& result) const {
  result.Clear();
  result.collectWords = true;
  if (m_metric < 1 || m_metric > 4) return false;
  if (std::abs(static_cast<int64_t>(m_distinctWords) - other.m_distinctWords) > maxDistinctDifference) return true;
  if (m_metric == 3) {
    bool same = !m_digest.IsEmpty() && m_digest == other.m_digest;
    result.similarity = same ? 1.0 : 0.0;
    return same;
  }
  std::vector<std::u16string> unknown;
  WordCounts translated;
  const WordCounts* b = &other.m_words;
  if (other.m_dictionary != m_dictionary) {
    translated = Translate(other, unknown);
    b = &translated;
  }
  auto wordOfB = [&](uint32_t id) -> CStringW {
    const std::u16string& w =
        id < m_dictionary->Size() ? m_dictionary->Word(id) : unknown[id - m_dictionary->Size()];
    return CStringW(w.c_str(), static_cast<int>(w.size()));
  };
  auto wordOfA = [&](uint32_t id) {
    const std::u16string& w = m_dictionary->Word(id);
    return CStringW(w.c_str(), static_cast<int>(w.size()));
  };
  // Both tables are sorted by id, so one merge walk finds the common words.
  int common = 0, missing = 0;
  double dot = 0;
  size_t bi = 0;
  for (size_t ai = 0; ai < m_words.size(); ++ai) {
    const auto& [id, count] = m_words[ai];
    while (bi < b->size() && (*b)[bi].first < id) ++bi;
    if (bi < b->size() && (*b)[bi].first == id) {
      ++common;
      int32_t other_count = (*b)[bi].second;
      if (m_metric == 2) dot += static_cast<double>(count) * other_count;
      if (m_metric == 4) {
        double low = std::min(count, other_count);
        dot += low * low;
      }
      continue;
    }
    ++missing;
    result.missingFromSecond.Add(wordOfA(id));
    if (missing > maxMissingWords) {
      if (m_metric == 1) {
        result.Clear();
        result.collectWords = true;
      } else {
        result.mismatchingWords = missing;
        result.commonWords = common;
        result.totalWords = static_cast<int>(ai);
      }
      return true;
    }
  }
  // Words of B that A lacks: a second merge walk.
  size_t ai = 0;
  for (const auto& [id, count] : *b) {
    while (ai < m_words.size() && m_words[ai].first < id) ++ai;
    if (ai < m_words.size() && m_words[ai].first == id) continue;
    result.missingFromFirst.Add(wordOfB(id));
  }
  const int na = m_distinctWords, nb = other.m_distinctWords;
  result.commonWords = common;
  result.mismatchingWords = (na - common) + (nb - common);
  result.totalWords = na + nb - common;
  if (m_metric == 1) {
    result.similarity = result.totalWords > 0 ? static_cast<double>(common) / result.totalWords : 0.0;
  } else {
    double norm = std::sqrt(m_sumOfSquares) * std::sqrt(other.m_sumOfSquares);
    result.similarity = norm > 0.00001 ? dot / norm : 0.0;
  }
  return true;
}

void JoinComparisonWordLists(const CPageComparisonResult& result, CStringW& out) {
  out.Empty();
  if (result.missingFromSecond.IsEmpty() && result.missingFromFirst.IsEmpty()) return;
  for (int i = 0; i < result.missingFromSecond.GetSize(); ++i) out += u"|" + result.missingFromSecond[i];
  out += u"|   ";
  for (int i = 0; i < result.missingFromFirst.GetSize(); ++i) out += u"|" + result.missingFromFirst[i];
}

bool CAcrobatDoc::GetNormalizedPageText(int page, PDWordFinder wordFinder, CDuplicatePagesSettings settings,
                                        CStringW& text) {
  CAcrobatPage acrobatPage;
  if (!GetPage(acrobatPage, page)) return false;
  ASFixedRect none{};
  if (acrobatPage.GetText(wordFinder, none, false, text, false, 0.5)) settings.NormalizeText(text);
  return true;
}

std::unique_ptr<CPageFingerprint> GetPageFingerprint(CAcrobatDoc& doc, int page,
                                                     const CDuplicatePagesSettings& settings,
                                                     std::shared_ptr<CWordDictionary> dictionary) {
  PDDoc pdDoc = doc.GetPDDoc();
  if (!pdDoc) return nullptr;
  PDWordFinder finder = PDDocCreateWordFinder(pdDoc, nullptr, nullptr, nullptr, 0, 4, nullptr);
  if (!finder) return nullptr;
  std::unique_ptr<CPageFingerprint> result;
  CStringW text;
  if (doc.GetNormalizedPageText(page, finder, settings, text)) {
    result = std::make_unique<CPageFingerprint>(static_cast<int>(settings.Metric), std::move(dictionary));
    result->SetText(text);
  }
  PDWordFinderDestroy(finder);
  return result;
}
