// Searching the text of one page at a time and telling where each hit lies.
// The page text is built word by word from the host's word finder together
// with an index that ties every character of it to its host word and its
// byte offset there, so a match in the text maps back to character quads.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "HostAPI.h"
#include "base/CString.h"
#include "common/HostOwners.h"
#include "document/AcrobatPage.h"
#include "mfc/Collections.h"
#include "selection/FontFilter.h"
#include "selection/KeywordTree.h"
#include "selection/TextSearchRule.h"

class CAcrobatDoc;
class CRegularExpression;

// One character of the page text: its host word and byte offset there, or
// no word for a separator (space, line end, tab) the finder put in.
struct CWordCharIndex {
  PDWord Word = nullptr;
  int Offset = 0;
  char16_t Char = 0;
};

// One page area of a search (page space): a character must lie in it
// (include) or must not (exclude).
struct CLocationFilter {
  bool Include = true;
  ASFixedRect Area{};
};
typedef CArray<CLocationFilter, const CLocationFilter&> CLocationFilterArray;

// A match handed to a hit callback.
struct TextMatch {
  int Start = 0;
  int Length = 0;  // UTF-16 units
  std::vector<CWordCharIndex> Characters;
  std::vector<ASFixedQuad> Quads;
  PDWordFinder WordFinder = nullptr;
};

// Called for every hit with the page, the match, the matched text, the
// keyword's value (keyword hits), the whole page text and the caller's
// context.
typedef void (*TextHitProc)(CAcrobatPage* page, const TextMatch& match, const CStringW& matched, const CStringW& value,
                            const CStringW& pageText, void* context);

// One term of FindTextOnPage.
struct CSearchString {
  CStringW Pattern;
  bool MatchCase = false;
  bool WholeWords = false;
  intptr_t UserValue = 0;
};
typedef CArray<CSearchString, const CSearchString&> CSearchStringArray;

class CTextFinder {
 public:
  CTextFinder() = default;
  ~CTextFinder();
  CTextFinder(const CTextFinder&) = delete;
  CTextFinder& operator=(const CTextFinder&) = delete;

  // Keywords are set before OpenDocument, which builds the search from
  // them. Each is trimmed and its runs of spaces made one; empty ones are
  // dropped.
  void SetKeywords(const CStringArrayW& keywords);
  void AddKeyword(const CStringW& keyword, const CStringW& value);

  bool OpenDocument(PDDoc doc, ASUns16 flags);
  bool ReleaseDocument();
  bool LoadPage(int pageNumber);
  bool ReleasePage(int pageNumber);
  // Every match of the expression on the loaded page inside the filters.
  // False without document or callback, and when the expression fails on
  // the text (a limit error) or a host error ends the search.
  bool FindExpression(const CRegularExpression& regex, int pageNumber, TextHitProc proc,
                      const CLocationFilterArray& filters, void* context);
  // Loads the page, reports every keyword occurrence on it (longest first;
  // one that starts inside an occurrence already reported is dropped) and
  // releases it. False without document, word finder or callback, and when
  // a host error ends the search.
  bool FindKeywords(int pageNumber, TextHitProc proc, void* context);

  const CStringW& GetPageText() const { return m_text; }
  const std::vector<CWordCharIndex>& GetCharIndex() const { return m_index; }
  CAcrobatPage& GetPage() { return m_page; }
  PDWordFinder GetWordFinder() const { return m_wordFinder.get(); }

  bool MatchCase = false;
  bool WholeWords = true;
  bool CountLineEnds = false;
  bool MatchWholeLines = false;
  bool TabBetweenColumns = false;
  bool UseSortedWordOrder = false;
  double OverlapThreshold = 1.0;
  // Only words, and characters of words, in matching fonts enter the text.
  CFontFilter FontFilter;
  bool UseExclusionList = false;
  CMapStringToStringW ExcludedTexts{10};
  CMapStringToStringW Keywords{1021};

 protected:
  void AddWordToText(PDWord word, bool fromLoadPage);
  bool BuildPageText(int pageNumber, bool fromLoadPage);
  void ClearPageText();
  void Append(char16_t ch, PDWord word, int offset);
  // Whether the quad passes the filters; the index of the deciding filter
  // (or -1) in filterIndex.
  bool PassesFilters(const ASFixedQuad& quad, const CLocationFilterArray& filters, int& filterIndex) const;
  // Maps text positions first..last to accepted characters (see the hit
  // rules); acceptSeparators takes every separator that directly follows
  // an accepted position.
  void AcceptPositions(int first, int last, const CLocationFilterArray& filters, TextMatch& match,
                       std::vector<int>& positions, std::vector<int>& filterIndexes) const;

  PDDoc m_doc = nullptr;
  CAcrobatPage m_page;
  int m_pageNumber = -1;
  int m_rotation = 0;
  ASFixedRect m_prevWordBox{};
  HostWordFinder m_wordFinder;
  // The keywords as OpenDocument found them, each with its value; the tree
  // refers to these entries, which stay where they are until the next
  // OpenDocument or ReleaseDocument.
  std::deque<std::pair<CStringW, CStringW>> m_keywordEntries;
  CKeywordTree m_keywordTree;
  bool m_wordListAcquired = false;
  int m_wordListPage = -1;
  CStringW m_text;
  std::u16string m_buffer;
  std::vector<CWordCharIndex> m_index;
  HostTextOwner m_wordText;  // one text object for every word read, freed with the document
};

// Every match of each term on the pages first .. last (pages past the end
// are not searched), in the page text inside the view-space area when one
// is given, with annotation text when asked. False without document, and
// when a host error or a term failing on a page's text (logged) ends it.
bool FindTextOnPage(CAcrobatDoc& doc, int firstPage, int lastPage, const ASFixedRect* viewArea, bool withAnnots,
                    const CSearchStringArray& terms, CFindTextEntryWArray& hits);
