/*
 * Turns a PDF page into searchable UTF-16 text and leads matches in that text back to the host's
 * words and character quads. Opening a document creates the word finder and builds the keyword
 * tree; building a page then fills a text buffer and a parallel index, entry for entry. An
 * expression search works on a page loaded beforehand, while a keyword search builds and releases
 * its own page. Both pass their matches through one filter step that collects characters and quads
 * before the callback is called. The free function at the end searches a range of pages with text
 * taken from the page object and does not use this index.
 */
#include "selection/TextFinder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/ActivityLog.h"
#include "common/RegularExpression.h"
#include "document/AcrobatDoc.h"
#include "document/Geometry.h"
#include "selection/WordFinderHolder.h"
#include "selection/XBitArray.h"
#include "win/IcuLibrary.h"

namespace {

// Least growth of the index: with fewer than 10240 entries this step is larger than doubling,
// beyond that doubling takes over.
constexpr size_t kIndexGrowth = 10240;
constexpr ASUns8 kCharLeftOut = 0x40;
constexpr ASUns8 kCharMultiByte = 0x80;
constexpr ASUns16 kAttrSpaceFollows = 0x0800;
constexpr ASUns16 kAttrLineEnd = 0x8000;

// Leaves box untouched when it returns false, so a caller that ignores the result keeps the
// earlier box.
bool FirstQuadBox(PDWord word, bool last, ASFixedRect& box) {
  ASInt16 n = PDWordGetNumQuads(word);
  if (n <= 0) return false;
  ASFixedQuad quad;
  if (!PDWordGetNthQuad(word, last ? static_cast<ASInt16>(n - 1) : 0, &quad)) return false;
  GetQuadBounds(quad, box);
  return true;
}

// ASFixed is 16.16 fixed point: 0x18000 gives 1.5.
double Pt(ASFixed v) { return v / 65536.0; }

// The byte offset of the word's character n (counted in characters, a pair
// of surrogates being one).
int ByteOffsetOfChar(PDWord word, int n) {
  // An n beyond the last character gives the word's byte length. A step of zero or less ends the
  // walk, which would otherwise not advance.
  int offset = 0, length = PDWordGetByteLength(word);
  for (int k = 0; k < n && offset < length; ++k) {
    int step = PDWordGetCharByteLength(word, static_cast<ASInt16>(offset));
    if (step <= 0) break;
    offset += step;
  }
  return offset;
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The character whose units hold position pos (a pair of surrogates is one
// character), and the position of its first unit.
char32_t CharAt(const std::u16string& t, int pos, int& first) {
  first = pos;
  char16_t u = t[static_cast<size_t>(pos)];
  if (IsLowSurrogate(u) && pos > 0 && IsHighSurrogate(t[static_cast<size_t>(pos) - 1])) {
    first = pos - 1;
    // D83D DE00, for example: (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(t[static_cast<size_t>(pos) - 1]) - 0xD800) << 10) + (u - 0xDC00);
  }
  if (IsHighSurrogate(u) && static_cast<size_t>(pos) + 1 < t.size() && IsLowSurrogate(t[static_cast<size_t>(pos) + 1]))
    return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (t[static_cast<size_t>(pos) + 1] - 0xDC00);
  // A surrogate without its partner is returned as it is, so malformed text still yields one
  // character per position.
  return u;
}

// A letter, mark or digit of any script, or "_": the whole character is
// classified, so that Cyrillic and Greek words are words too.
bool IsWordChar(char32_t c) {
  return c == U'_' ||
         (win::GeneralCategoryMask(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool IsDigit(char32_t c) { return win::Icu().u_isdigit(static_cast<UChar32>(c)) != 0; }

bool IsLineBreak(char16_t u) { return u == u'\n' || u == u'\v' || u == u'\r'; }

// Lower case character by character, each keeping its length: positions in
// the lowered copy are positions in the page text. (A full mapping turns
// some characters into two, which would shift every later match.)
void LowerKeepingPositions(std::u16string& t) {
  // Advances by whole characters, so i is at the first unit of a pair each time and CharAt does
  // not step back.
  for (size_t i = 0; i < t.size();) {
    int first;
    char32_t c = CharAt(t, static_cast<int>(i), first);
    size_t units = c > 0xFFFF ? 2 : 1;
    char32_t lower = static_cast<char32_t>(win::Icu().u_tolower(static_cast<UChar32>(c)));
    // A lower case form that needs a different number of units is not applied; the character then
    // stays as it was and matches only itself.
    if (lower != c && (lower > 0xFFFF ? 2u : 1u) == units) {
      if (units == 1) {
        t[i] = static_cast<char16_t>(lower);
      } else {
        t[i] = static_cast<char16_t>(0xD800 + ((lower - 0x10000) >> 10));
        t[i + 1] = static_cast<char16_t>(0xDC00 + ((lower - 0x10000) & 0x3FF));
      }
    }
    i += units;
  }
}

// Whether the occurrence at s..e stands as a whole word of the text: no
// word character touches it, and a number is not part of a longer one
// ("5" in "1.5" or "3-5").
bool StandsAsWholeWord(const std::u16string& t, int s, int e) {
  // Both s and e are inclusive, so the neighbours are s - 1 and e + 1, and a side without a
  // neighbour passes.
  int n = static_cast<int>(t.size()), first;
  if (s > 0) {
    char32_t before = CharAt(t, s - 1, first);
    if (IsWordChar(before)) return false;
    int dummy;
    // For "5" at position 2 of "3-5", before is "-" at 1 and "3" at 0 is a digit, so it is
    // refused. In "x-5" the character before the hyphen is no digit and "5" stands.
    if ((before == U'.' || before == U'-') && first > 0 && IsDigit(CharAt(t, s, dummy)) &&
        IsDigit(CharAt(t, first - 1, dummy)))
      return false;
  }
  if (e + 1 < n) {
    char32_t after = CharAt(t, e + 1, first);
    if (IsWordChar(after)) return false;
    int last;
    // A full stop that ends a sentence does not count against a number: "5. " has no digit after
    // the point.
    if ((after == U'.' || after == U'-') && e + 2 < n && IsDigit(CharAt(t, e, last)) &&
        IsDigit(CharAt(t, e + 2, first)))
      return false;
  }
  return true;
}

// Whether the occurrence at s..e fills its line: a line break (or the
// text's end) before it, and one after it or after a single space.
bool FillsItsLine(const std::u16string& t, int s, int e) {
  int n = static_cast<int>(t.size());
  if (s > 0 && !IsLineBreak(t[static_cast<size_t>(s) - 1])) return false;
  if (e + 1 >= n) return true;
  char16_t after = t[static_cast<size_t>(e) + 1];
  if (IsLineBreak(after)) return true;
  // AddWordToText can write a space and then a line end after one word, so the last word of a line
  // may be followed by both.
  return after == u' ' && e + 2 < n && IsLineBreak(t[static_cast<size_t>(e) + 2]);
}

}  // namespace

// The word list has to go back to the finder before the finder itself is destroyed; destroying the
// members alone would not do that.
CTextFinder::~CTextFinder() { ReleaseDocument(); }

void CTextFinder::SetKeywords(const CStringArrayW& keywords) {
  Keywords.RemoveAll();
  for (INT_PTR i = 0; i < keywords.GetSize(); ++i) AddKeyword(keywords[i], CStringW());
}

void CTextFinder::AddKeyword(const CStringW& keyword, const CStringW& value) {
  CStringW k = keyword;
  k.Trim();
  std::u16string out;
  // A space is kept only if the one before it was not a space: "a   b" becomes "a b". This matches
  // page text, where words are separated by a single space.
  for (int i = 0; i < k.GetLength(); ++i)
    if (k[i] != u' ' || out.empty() || out.back() != u' ') out.push_back(k[i]);
  if (out.empty()) return;
  // The map holds a keyword once, so adding it again replaces its value.
  Keywords.SetAt(CStringW(out.data(), static_cast<int>(out.size())), value);
}

// The result tells only whether a document was given. If the word finder could not be created it
// stays empty, and LoadPage and the searches return false on finding it so.
bool CTextFinder::OpenDocument(PDDoc doc, ASUns16 flags) {
  ReleaseDocument();
  if (!doc) return false;
  m_doc = doc;
  DURING
    m_wordFinder.reset(PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, flags, nullptr));
    HANDLER
    m_wordFinder.reset();
  END_HANDLER
  POSITION pos = Keywords.GetStartPosition();
  while (pos) {
    CStringW keyword, value;
    Keywords.GetNextAssoc(pos, keyword, value);
    // Appending to a deque does not move its elements, so the addresses given to the tree below
    // stay valid; in a vector they could dangle after the next append.
    m_keywordEntries.emplace_back(keyword, value);
    std::u16string key = keyword.GetStdString();
    // FindKeywords lowers the page text by the same function and the same flag. MatchCase must
    // therefore not change between OpenDocument and the search, or keys and text would differ in
    // case.
    if (!MatchCase) LowerKeepingPositions(key);
    m_keywordTree.AddKeyword(CStringW(key), &m_keywordEntries.back());
  }
  m_keywordTree.Build();
  return true;
}

bool CTextFinder::ReleaseDocument() {
  // Comes first because giving back the word list needs the finder that the next line destroys.
  ReleasePage(m_pageNumber);
  m_wordFinder.reset();
  m_wordText.reset();
  m_doc = nullptr;
  // The tree points into the entries, so it is emptied before they are.
  m_keywordTree.Empty();
  m_keywordEntries.clear();
  return true;
}

// The three are cleared together because a position is valid in all of them or in none. The vector
// keeps its capacity, so the next page can fill it without growing again.
void CTextFinder::ClearPageText() {
  m_text.Empty();
  m_buffer.clear();
  m_index.clear();
}

void CTextFinder::Append(char16_t ch, PDWord word, int offset) {
  // At least doubling: growing by a fixed step copies the index once per
  // step, which is quadratic on a page with a great deal of text.
  if (m_index.size() == m_index.capacity())
    m_index.reserve(std::max(m_index.size() + kIndexGrowth, 2 * m_index.size()));
  // One push to each container per call keeps them equally long: m_index[i] describes m_buffer[i].
  // A separator has a null word and Char 0, its actual character being only in the buffer.
  m_buffer.push_back(ch);
  m_index.push_back(CWordCharIndex{word, offset, word ? ch : char16_t(0)});
}

void CTextFinder::AddWordToText(PDWord word, bool fromLoadPage) {
  // The byte offsets of the word's characters in matching fonts.
  int fontFirst = 0, fontEnd = -1;
  if (FontFilter.IsEnabled()) {
    int first = 0, end = -1;
    // A word without matching characters adds nothing at all, not even the space or line end that
    // follows it.
    if (!FontFilter.MatchWordStyles(m_wordFinder.get(), word, first, end)) return;
    // The filter counts characters while the loop below walks bytes, so both ends are converted; a
    // negative end means up to the end of the word.
    fontFirst = ByteOffsetOfChar(word, first);
    fontEnd = end < 0 ? -1 : ByteOffsetOfChar(word, end);
  }
  if (TabBetweenColumns) {
    ASFixedRect box;
    if (FirstQuadBox(word, false, box)) {
      // No tab opens a page or follows a line end already in the text. FindKeywords builds its
      // text without tabs, since it passes false for fromLoadPage.
      if (fromLoadPage && !m_buffer.empty() && m_buffer.back() != u'\n' && m_rotation == 0) {
        double h = std::fabs(Pt(box.top) - Pt(box.bottom));
        double d = std::fabs(Pt(std::min(box.bottom, box.top)) - Pt(std::min(m_prevWordBox.bottom, m_prevWordBox.top)));
        double g = GetHorizontalGap(m_prevWordBox, box);
        // A tab goes in when the bottoms differ by more than a tenth of the word's height, or when
        // the gap on the same line exceeds the height. With a height of 10, a bottom shift of 0.5
        // and a gap of 12 give a tab; a gap of 4 gives none.
        if (d > 0.1 * h || (g > h && d <= 0.1 * h)) Append(u'\t', nullptr, 0);
      }
      // The last quad is kept, not the first: a word split over two lines ends at its last quad,
      // and the next gap is measured from there.
      FirstQuadBox(word, true, m_prevWordBox);
    }
  }
  if (!m_wordText) m_wordText.reset(ASTextNew());
  PDWordGetASText(word, 0, m_wordText.get());
  const char16_t* units = ASTextGetUnicode(m_wordText.get());
  int unitCount = static_cast<int>(std::char_traits<char16_t>::length(units));
  ASUns16 attr = PDWordGetAttr(word);
  int byteLength = PDWordGetByteLength(word);
  // The range is half open: fontFirst belongs to it, fontEnd does not.
  auto inFonts = [&](int offset) { return offset >= fontFirst && (fontEnd < 0 || offset < fontEnd); };
  int offset = 0, ti = 0;
  while (offset < byteLength) {
    int length = PDWordGetCharByteLength(word, static_cast<ASInt16>(offset));
    if (length <= 0) break;
    ASUns8 flags = PDWordGetCharEncFlags(word, static_cast<ASInt16>(offset));
    // A character of several bytes stands for length / 2 units of the
    // word's text, whether it is searched or left out, so the index always
    // follows the text (a character outside the basic plane is two units).
    int span = (flags & kCharMultiByte) ? std::max(1, length / 2) : 1;
    // Units of one character share its byte offset, so both halves of a surrogate pair lead to the
    // same quad. A multi-byte character of 4 bytes has a span of 2, one of 2 bytes a span of 1.
    if (!(flags & kCharLeftOut) && inFonts(offset))
      for (int u = 0; u < span && ti + u < unitCount; ++u) Append(units[ti + u], word, offset);
    offset += length;
    ti += span;
  }
  bool spaced = false;
  if (attr & kAttrSpaceFollows) {
    Append(u' ', nullptr, 0);
    spaced = true;
  }
  // With CountLineEnds the line end is added after any space. Without it a line end counts as a
  // space, and spaced prevents a second one, so a phrase running over two lines still matches.
  if (attr & kAttrLineEnd) {
    if (CountLineEnds) Append(u'\n', nullptr, 0);
    else if (!spaced) Append(u' ', nullptr, 0);
  }
}

bool CTextFinder::BuildPageText(int pageNumber, bool fromLoadPage) {
  ClearPageText();
  PDPage page = PDDocAcquirePage(m_doc, pageNumber);
  m_page.Attach(page);
  // For a keyword search the page number and rotation stay at the values ReleasePage set, -1 and
  // 0.
  if (fromLoadPage) {
    m_pageNumber = pageNumber;
    m_rotation = m_page.GetRotation();
  }
  m_prevWordBox = ASFixedRect{};
  PDWord* words = nullptr;
  PDWord* sorted = nullptr;
  ASInt32 count = 0;
  PDWordFinderAcquireWordList(m_wordFinder.get(), pageNumber, &words, &sorted, &count);
  // Set only once the acquire call has returned: if the host raises an error there, ReleasePage
  // must not give back a list that was never acquired.
  m_wordListAcquired = true;
  m_wordListPage = pageNumber;
  PDWord* list = UseSortedWordOrder ? sorted : words;
  for (ASInt32 i = 0; i < count; ++i) AddWordToText(list[i], fromLoadPage);
  m_text = CStringW(m_buffer.data(), static_cast<int>(m_buffer.size()));
  return true;
}

bool CTextFinder::LoadPage(int pageNumber) {
  if (!m_doc || !m_wordFinder) return false;
  // The host's word finder allows one word list at a time, so the previous page's list is given
  // back before the next is acquired.
  ReleasePage(m_pageNumber);
  // The result travels through ok because a return between DURING and HANDLER would skip restoring
  // the host's exception frame.
  bool ok = false;
  DURING
    ok = BuildPageText(pageNumber, true);
    HANDLER
    ok = false;
  END_HANDLER
  if (!ok) ReleasePage(pageNumber);
  return ok;
}

// The argument is not used: the page to release is the one noted in m_wordListPage. A second call
// finds the flag cleared and only resets fields again.
bool CTextFinder::ReleasePage(int) {
  ClearPageText();
  if (m_wordListAcquired && m_wordFinder) {
    DURING
      PDWordFinderReleaseWordList(m_wordFinder.get(), m_wordListPage);
      HANDLER
      // The list is the finder's: it goes with the finder at the latest.
    END_HANDLER
  }
  m_wordListAcquired = false;
  m_wordListPage = -1;
  m_page.Release();
  m_rotation = 0;
  m_pageNumber = -1;
  return true;
}

bool CTextFinder::PassesFilters(const ASFixedQuad& quad, const CLocationFilterArray& filters, int& filterIndex) const {
  filterIndex = -1;
  if (filters.GetSize() == 0) return true;
  ASFixedRect bounds;
  GetQuadBounds(quad, bounds);
  bool pass = false;
  // Filters are tried in order and the first one hit decides: an include accepts, an exclude
  // refuses. If none is hit the last filter decides, a missed include refusing and a missed
  // exclude accepting.
  for (INT_PTR f = 0; f < filters.GetSize(); ++f) {
    const CLocationFilter& filter = filters[f];
    // From a threshold of 1.0 the character's bounds must lie wholly inside the area; below that
    // the overlap ratio has to reach the threshold.
    bool hit = OverlapThreshold >= 1.0 ? IsRectInside(bounds, filter.Area)
                                       : GetRectOverlapRatio(filter.Area, bounds) >= OverlapThreshold;
    if (filter.Include) {
      if (hit) {
        filterIndex = static_cast<int>(f);
        return true;
      }
      pass = false;
    } else {
      if (hit) return false;
      pass = true;
      filterIndex = static_cast<int>(f);
    }
  }
  return pass;
}

void CTextFinder::AcceptPositions(int first, int last, const CLocationFilterArray& filters, TextMatch& match,
                                  std::vector<int>& positions, std::vector<int>& filterIndexes) const {
  for (int i = first; i <= last && i < static_cast<int>(m_index.size()); ++i) {
    const CWordCharIndex& entry = m_index[static_cast<size_t>(i)];
    if (entry.Word) {
      ASFixedQuad quad;
      if (PDWordGetCharQuadAtByte(entry.Word, static_cast<ASInt16>(entry.Offset), &quad)) {
        int fi;
        // A refused character leaves a hole in positions, which FindExpression later uses to cut
        // the match into runs.
        if (!PassesFilters(quad, filters, fi)) continue;
        positions.push_back(i);
        filterIndexes.push_back(fi);
        match.Characters.push_back(entry);
        match.Quads.push_back(quad);
      } else {
        // Without a quad there is nothing to test against the areas, so the position is accepted
        // with no deciding filter and adds neither character nor quad to the match.
        positions.push_back(i);
        filterIndexes.push_back(-1);
      }
    } else if (!positions.empty() && positions.back() == i - 1) {
      // A separator has no place on the page and follows the character before it, filter index
      // included. One at the start of a match, or after a refused character, is dropped.
      positions.push_back(i);
      filterIndexes.push_back(filterIndexes.back());
    }
  }
}

bool CTextFinder::FindExpression(const CRegularExpression& regex, int pageNumber, TextHitProc proc,
                                 const CLocationFilterArray& filters, void* context) {
  if (!m_doc || !m_wordFinder || !proc) return false;
  (void)pageNumber;
  if (m_text.IsEmpty()) return true;
  bool ok = true;
  DURING
    // The page's text is converted for the pattern once, and every match
    // found in one walk: a search from each match's end converted the
    // whole text again for each match.
    CRegexpMatchWArray found;
    regex.FindAllMatchesW(m_text, found);
    const bool failed = regex.GetLastExecError() != 0;
    const CStringW failure =
        failed ? regex.ExecFailureOnPage(u"Text search stopped", regex.GetPattern(), pageNumber + 1) : CStringW();
    for (INT_PTR m = 0; m < found.GetSize(); ++m) {
      const int start = found[m].Start, length = found[m].Length;
      TextMatch match;
      match.WordFinder = m_wordFinder.get();
      std::vector<int> positions, indexes;
      // The last position is inclusive, so an empty match gives a range that ends before it
      // starts, yields no positions and is not reported.
      AcceptPositions(start, start + length - 1, filters, match, positions, indexes);
      size_t runStart = 0;
      for (size_t k = 0; k < positions.size(); ++k) {
        // A run ends at a gap or where the deciding filter changes. Accepted positions 4, 5, 6, 9,
        // 10 under one filter give two hits, of length 3 at 4 and of length 2 at 9. The test for
        // the last position comes first and keeps k + 1 in range.
        bool end = k + 1 == positions.size() || positions[k + 1] > positions[k] + 1 ||
                   (indexes[k] >= 0 && indexes[k + 1] >= 0 && indexes[k] != indexes[k + 1]);
        if (!end) continue;
        // Start and Length are set anew for each run, while Characters and Quads remain those of
        // the whole match.
        match.Start = positions[runStart];
        match.Length = positions[k] - positions[runStart] + 1;
        proc(&m_page, match, m_text.Mid(match.Start, match.Length), CStringW(), m_text, context);
        runStart = k + 1;
      }
    }
    // Matches found before the expression failed have been reported by now; the false result tells
    // the caller that the page was not searched to its end.
    if (failed) {
      LogLine(failure);
      ok = false;
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

bool CTextFinder::FindKeywords(int pageNumber, TextHitProc proc, void* context) {
  if (!m_doc || !m_wordFinder || !proc) return false;
  ReleasePage(m_pageNumber);
  bool ok = true;
  DURING
    BuildPageText(pageNumber, false);
    const std::u16string& text = m_buffer;
    // Only this copy is lowered. The line, word and exclusion tests read the original text, which
    // works because lowering keeps every position.
    std::u16string searched = text;
    if (!MatchCase) LowerKeepingPositions(searched);
    CSearchMatchArray found;
    if (!searched.empty() && m_keywordTree.Search(searched.c_str(), found)) {
      SortSearchMatches(found);
      CXBitArray reported;
      reported.Create(searched.size());
      static const CLocationFilterArray kNoFilters;
      for (INT_PTR k = 0; k < found.GetSize(); ++k) {
        const CSearchMatch& occurrence = found[k];
        // End is inclusive: an occurrence of length 4 ending at 9 starts at 6.
        int e = occurrence.End, s = std::max(e - occurrence.Length + 1, 0);
        if (MatchWholeLines && !FillsItsLine(text, s, e)) continue;
        if (WholeWords && !StandsAsWholeWord(text, s, e)) continue;
        TextMatch match;
        match.WordFinder = m_wordFinder.get();
        std::vector<int> positions, indexes;
        AcceptPositions(s, e, kNoFilters, match, positions, indexes);
        if (positions.empty()) continue;
        match.Start = positions.front();
        match.Length = positions.back() - positions.front() + 1;
        CStringW matched = m_text.Mid(match.Start, match.Length);
        CStringW ignored;
        // Excluded texts are compared with the text as the page has it, not lowered. An excluded
        // occurrence is skipped before its positions are marked, so a shorter keyword inside it
        // can still be reported.
        if (UseExclusionList && ExcludedTexts.Lookup(matched, ignored)) continue;
        // Only the start is tested. Once "annual report" is reported at 0 to 12, "report" at 7 is
        // dropped, but an occurrence that starts before a marked stretch and runs into it is still
        // reported. This relies on the sort above putting longer ones first.
        if (!reported.IsBitClear(static_cast<uint64_t>(match.Start))) continue;
        reported.SetRange(static_cast<uint64_t>(match.Start), static_cast<uint64_t>(match.Length), 1);
        const auto* entry = static_cast<const std::pair<CStringW, CStringW>*>(occurrence.Value);
        // The page, the match and the page text are lent for the call only; ReleasePage clears
        // them or they go out of scope, so a callback must copy what it keeps.
        proc(&m_page, match, matched, entry ? entry->second : CStringW(), m_text, context);
      }
    }
    HANDLER
    ok = false;
  END_HANDLER
  ReleasePage(pageNumber);
  return ok;
}

bool FindTextOnPage(CAcrobatDoc& doc, int firstPage, int lastPage, const ASFixedRect* viewArea, bool withAnnots,
                    const CSearchStringArray& terms, CFindTextEntryWArray& hits) {
  hits.RemoveAll();
  if (!doc.GetPDDoc()) return false;
  CWordFinderHolder words(doc.GetPDDoc());
  // Pages past the end are not searched; a host error ends the search with
  // the word finder released.
  int last = std::min(lastPage, doc.GetPageCount() - 1);
  bool ok = true;
  // One slot per term, so index j serves both arrays. A slot stays null for an empty pattern or
  // one that does not compile, and that term is passed over without failing the search.
  std::vector<std::unique_ptr<CRegularExpression>> compiled(static_cast<size_t>(terms.GetSize()));
  for (INT_PTR j = 0; j < terms.GetSize(); ++j) {
    if (terms[j].Pattern.IsEmpty()) continue;
    auto regex = std::make_unique<CRegularExpression>();
    if (regex->CompileSearchTextW(terms[j].Pattern, true, terms[j].MatchCase, terms[j].WholeWords))
      compiled[static_cast<size_t>(j)] = std::move(regex);
  }
  DURING
    for (int p = std::max(firstPage, 0); p <= last && ok; ++p) {
      CAcrobatPage page;
      // A page that cannot be fetched is skipped and does not make the result false.
      if (!doc.GetPage(page, p)) continue;
      CStringW text;
      ASFixedRect none{};
      page.GetText(words.get(), viewArea ? *viewArea : none, viewArea != nullptr, text, withAnnots, 0.5);
      if (text.IsEmpty()) continue;
      for (INT_PTR j = 0; j < terms.GetSize() && ok; ++j) {
        const CRegularExpression* regex = compiled[static_cast<size_t>(j)].get();
        if (!regex) continue;
        CStringArrayW found;
        regex->FindAllW(text, found);
        // Checked before any match is copied, so a term that fails adds nothing for this page,
        // while hits collected earlier stay in the array. Clearing ok ends the page loop as well,
        // which break alone would not.
        if (regex->GetLastExecError() != 0) {
          LogLine(regex->ExecFailureOnPage(u"Text search stopped", terms[j].Pattern, int(p + 1)));
          ok = false;
          break;
        }
        for (INT_PTR k = 0; k < found.GetSize(); ++k) {
          CFindTextEntryW hit;
          // Page numbers in hits count from 0, whereas the logged message counts from 1.
          hit.Page = p;
          hit.Text = found[k];
          hit.Source = terms[j].Pattern;
          hit.ItemIndex = static_cast<int>(j);
          hit.UserValue = terms[j].UserValue;
          hits.Add(hit);
        }
      }
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}
