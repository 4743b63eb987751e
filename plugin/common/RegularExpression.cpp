/*
 * Compiles patterns and runs them over narrow and wide text through PCRE, always on UTF-8 bytes.
 * Wide calls convert the text first, search its bytes, and turn byte offsets back into UTF-16
 * indexes with the counting functions defined here. Every compile ends in CompileUtf8 and every
 * search or replacement in Exec, which sets the limits and records the error. An object must have
 * compiled before it searches; until then its searches answer false. Const searches still write
 * the limits and the last error, so an object serves one thread at a time.
 */
#include "common/RegularExpression.h"

#include <pcre.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "win/LateLibrary.h"
#include "win/System.h"
#include "win/Unicode.h"

namespace {

// PCRE is opened when the first expression is compiled, not by every run at
// start-up. pcre_free is the library's variable holding its free function.
#define FOLINAR_PCRE_FUNCTIONS(X) X(pcre_compile) X(pcre_exec) X(pcre_free)

// Built from the same list as the lookups in Pcre(), so a function added to the list gets both its
// pointer and its lookup.
struct PcreLibrary {
  FOLINAR_PCRE_FUNCTIONS(FOLINAR_LATE_POINTER)
};

const PcreLibrary& Pcre() {
  return win::RequireLateTable<PcreLibrary>("libpcre.so.3", [](void* library, PcreLibrary& table) {
    return FOLINAR_PCRE_FUNCTIONS(FOLINAR_LATE_RESOLVE) true;
  });
}

// 300 integers: at most 99 groups are reported, as the callers expect.
constexpr int kVectorSize = 300;

// A stray continuation byte (0x80 to 0xBF) counts as a character of one byte, so a walk over
// damaged text still moves on.
int Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Bytes of the character at pos: its lead byte and the continuation bytes
// that really follow it.
int Utf8StepAt(const char* bytes, int pos) {
  // The lead byte only sets the upper bound. For E2 82 followed by the closing zero, len is 3 but
  // step ends at 2, because zero is no continuation byte; so the walk does not run past the end of
  // a terminated string.
  int len = Utf8SequenceLength(static_cast<unsigned char>(bytes[pos]));
  int step = 1;
  while (step < len && (static_cast<unsigned char>(bytes[pos + step]) & 0xC0) == 0x80) ++step;
  return step;
}

// The UTF-8 subject of wide text: pairs become one four-byte character,
// a lone surrogate U+FFFD, so byte offsets map back to UTF-16 indexes.
std::string Utf8Of(std::u16string_view text) { return win::unicode::Utf16ToUtf8(text); }

std::string Utf8Of(LPCWSTR text) { return Utf8Of(std::u16string_view(text ? text : u"")); }

// Both offsets must lie on character boundaries, as those of a UTF-8 match do.
CStringW WideOf(const char* subject, int start, int end) {
  return CStringW(FromUtf8(std::string_view(subject + start, static_cast<size_t>(end - start))));
}

// Word characters for whole-word searches, as PCRE's Unicode "\w" sees
// them, plus combining marks so that decomposed accents stay in a word.
const char* const kWordClass = "[\\p{L}\\p{M}\\p{N}_]";

// Either a word character behind and none ahead, or the reverse. Both branches only look around,
// so the boundary adds nothing to the match or its length, and each lookbehind is one character
// wide, as PCRE needs a fixed width there.
std::string WordBoundary() {
  std::string w = kWordClass;
  return "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))";
}

template <typename Char>
bool IsRegexSpecial(Char c) {
  // The 0x80 test comes before the cast, which would cut a wide character to its low byte: U+012A
  // would become 0x2A, "*", and be escaped. The test against zero is needed because strchr also
  // finds the string's own terminator.
  return c < 0x80 && std::strchr("[]\\^$.|?*+(){}:", static_cast<char>(c)) != nullptr && c != 0;
}

// A group's value as a template puts it in: "\1>" upper case, "\1<"
// lower case, commas escaped when asked.
void AppendGroupValue(CStringW value, char16_t next, bool escapeCommas, CStringW& result) {
  if (next == u'>') value.MakeUpper();
  if (next == u'<') value.MakeLower();
  if (escapeCommas) value.Replace(u",", u"&#44;");
  result += value;
}

// Bytes of stack one level of PCRE's recursion takes, as the library
// measures it (a negative answer to an exec without a pattern).
size_t PcreFrameSize() {
  // Measured once per process, on first use; an answer outside the expected range is replaced by
  // 1024 bytes.
  static const size_t size = [] {
    int r = Pcre().pcre_exec(nullptr, nullptr, nullptr, -999, -999, 0, nullptr, 0);
    return r < 0 && r > -100000 ? static_cast<size_t>(-r) : size_t(1024);
  }();
  return size;
}

}  // namespace

const unsigned long CRegularExpression::kMatchLimit = 10000000;

// With 8 MB left, 2 MB are reserved; at a frame size of 500 bytes the other 6291456 bytes give a
// limit of 6291. The result depends on how deep the caller already is, so it is worked out anew
// for each exec and not stored.
unsigned long CRegularExpression::RecursionLimitForStack() {
  size_t left = win::StackLeft();
  if (left == 0) left = 256 * 1024;  // a cautious guess when the stack is unknown
  // A quarter of the stack's use is kept for the callers and the library's
  // own frames above match(), the rest is shared out at twice the
  // measured frame size.
  const size_t reserve = std::max<size_t>(64 * 1024, left / 4);
  // Reached only with 64 KB or less left, since the reserve is otherwise smaller than the rest. It
  // also keeps the unsigned subtraction below from wrapping round.
  if (left <= reserve) return 10;
  size_t limit = (left - reserve) / (2 * PcreFrameSize());
  return static_cast<unsigned long>(std::clamp<size_t>(limit, 10, 10000000));
}

int Utf8CharsToBytes(const char* bytes, int n) {
  int pos = 0;
  for (int i = 0; i < n && bytes[pos] != 0; ++i) pos += Utf8StepAt(bytes, pos);
  return pos;
}

int Utf8BytesToChars(const char* bytes, int n) {
  int chars = 0;
  for (int pos = 0; pos < n && bytes[pos] != 0; pos += Utf8StepAt(bytes, pos)) ++chars;
  return chars;
}

// A unit index inside a surrogate pair moves on to the end of the pair: for "a", a four-byte
// character and "b", 2 units give byte 5. The result is thus a character start, which PCRE demands
// of a start offset. An index past the end gives the length.
int Utf16UnitsToUtf8Bytes(const char* bytes, int length, int units) {
  int pos = 0;
  for (int u = 0; u < units && pos < length;) {
    int step = Utf8StepAt(bytes, pos);
    u += step == 4 ? 2 : 1;
    pos += step;
  }
  return std::min(pos, length);
}

// Unlike Utf8BytesToChars this counts through zero bytes, and n must end on a character boundary.
// FindAllMatchesW relies on it for the stretch between two matches.
int Utf8BytesToUtf16Units(const char* bytes, int n) {
  int units = 0;
  for (int pos = 0; pos < n;) {
    int step = Utf8StepAt(bytes, pos);
    units += step == 4 ? 2 : 1;
    pos += step;
  }
  return units;
}

// One UTF-16 unit gives at most three UTF-8 bytes, so the copy fits and at least two zero bytes
// follow it. A negative length counts as 0, and a null text gives a byte count of 0.
std::unique_ptr<char[]> WideToUtf8(LPCWSTR text, int length, int& byteCount) {
  if (length < 0) length = 0;
  std::string utf8 = Utf8Of(std::u16string_view(text ? text : u"", text ? static_cast<size_t>(length) : 0));
  auto buffer = std::make_unique<char[]>(4 * static_cast<size_t>(length) + 2);  // zero-filled
  std::memcpy(buffer.get(), utf8.data(), utf8.size());
  byteCount = static_cast<int>(utf8.size());
  return buffer;
}

bool Utf8ToWide(const char* bytes, int byteCount, CStringW& out) {
  out.Empty();
  if (!bytes || byteCount <= 0) return false;
  std::u16string wide = FromUtf8(std::string_view(bytes, static_cast<size_t>(byteCount)));
  size_t zero = wide.find(u'\0');
  if (zero != std::u16string::npos) wide.resize(zero);
  out = CStringW(std::move(wide));
  return !out.IsEmpty();
}

CRegularExpression::CRegularExpression() = default;

CRegularExpression::~CRegularExpression() { Release(); }

// Keeps m_extra for the next compile. With no expression held it does not touch the library, so
// destroying an object that never compiled does not load PCRE.
void CRegularExpression::Release() {
  if (m_regex) (*Pcre().pcre_free)(m_regex);
  m_regex = nullptr;
  m_pattern.Empty();
  m_execError = 0;
}

// The old expression goes first, so a failed compile leaves the object uncompiled and not with its
// former pattern. Release also empties m_pattern, so stored must not refer to that member; the
// callers pass a copy of their own.
bool CRegularExpression::CompileUtf8(const std::string& pattern, int options, const CStringW& stored) {
  Release();
  // The "!" is cut off before PCRE sees the pattern but stays in m_pattern: "!abc" compiles as
  // "abc" with Negate set, and GetPattern still gives "!abc".
  Negate = !pattern.empty() && pattern[0] == '!';
  const char* body = pattern.c_str() + (Negate ? 1 : 0);
  const char* error = nullptr;
  int offset = 0;
  // Every pattern is UTF-8 and multi-line.
  m_regex = Pcre().pcre_compile(body, options | PCRE_UTF8 | PCRE_MULTILINE, &error, &offset, nullptr);
  if (!m_regex) {
    // PCRE's message is its own narrow text.
    m_error = ToWide(CStringA(error));
    return false;
  }
  if (!m_extra) m_extra = std::make_unique<pcre_extra>();
  m_pattern = stored;
  m_options = options;
  return true;
}

bool CRegularExpression::Compile(LPCSTR pattern, int options) {
  std::string text = pattern ? pattern : "";
  return CompileUtf8(text, options, CStringW(FromUtf8(text)));
}

bool CRegularExpression::CompileW(LPCWSTR pattern, int options) {
  return CompileUtf8(Utf8Of(pattern), options, CStringW(pattern ? pattern : u""));
}

bool CRegularExpression::CompileNoCase(LPCSTR pattern) { return Compile(pattern, PCRE_CASELESS); }

bool CRegularExpression::CompileNoCaseW(LPCWSTR pattern) { return CompileW(pattern, PCRE_CASELESS); }

bool CRegularExpression::CompileSearchTextW(LPCWSTR text, bool isRegex, bool matchCase, bool wholeWords) {
  CStringW pattern = isRegex ? CStringW(text ? text : u"") : EscapeRegexCharsW(text);
  if (wholeWords) {
    // "\b" in PCRE knows only ASCII letters, so "café" would never be a
    // whole word; the boundary is spelt out over Unicode classes.
    CStringW b(FromUtf8(WordBoundary()));
    pattern = b + pattern + b;
  }
  return matchCase ? CompileW(pattern, 0) : CompileNoCaseW(pattern);
}

// Stricter than the whole words of CompileSearchTextW: "cat" is not found in "cat, dog", as a
// comma is not white space. "^" and "$" also hold at line breaks, since every pattern is
// multi-line.
bool CRegularExpression::CompileQueryPattern(const CStringW& pattern, bool useRegExp, bool matchCase, bool wholeWords) {
  CStringW text = useRegExp ? pattern : EscapeRegexCharsW(pattern);
  // A query's whole word is bounded by white space or the text's ends.
  if (wholeWords) text = CStringW(u"(?<=^|\\s)") + text + CStringW(u"(?=$|\\s)");
  return matchCase ? CompileW(text, 0) : CompileNoCaseW(text);
}

// Needs a compiled expression, which the callers check first, and a vector of kVectorSize
// integers. PCRE fills its first two thirds with start and end pairs and uses the last third as
// work space.
int CRegularExpression::Exec(const char* subject, size_t length, size_t startByte, int execOptions,
                             int* ovector) const {
  // PCRE takes its lengths as int, so anything longer is refused before the casts below and
  // recorded like an error of its own.
  if (length > static_cast<size_t>(INT_MAX) || startByte > length) {
    m_execError = PCRE_ERROR_BADLENGTH;
    return m_execError;
  }
  m_extra->flags = PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
  m_extra->match_limit = kMatchLimit;
  m_extra->match_limit_recursion = RecursionLimitForStack();
  int r = Pcre().pcre_exec(m_regex, m_extra.get(), subject, static_cast<int>(length), static_cast<int>(startByte),
                           execOptions, ovector, kVectorSize);
  // Only codes below "no match" (-1) are failures. A plain miss sets the error back to 0, so the
  // stored code always belongs to the latest exec.
  m_execError = r < PCRE_ERROR_NOMATCH ? r : 0;
  return r;
}

CStringW CRegularExpression::ExecFailureOnPage(LPCWSTR what, const CStringW& pattern, int page) const {
  CStringW line;
  line.Format(u"%s: the pattern \"%s\" failed on the text of page %d: ", what, pattern.GetString(), page);
  return line + GetLastExecErrorText();
}

CStringW CRegularExpression::GetLastExecErrorText() const {
  switch (m_execError) {
    case 0: return CStringW();
    case PCRE_ERROR_MATCHLIMIT:
      return u"The search pattern needs more steps than allowed on this text (match limit reached).";
    case PCRE_ERROR_RECURSIONLIMIT:
      return u"The search pattern nests deeper than the stack allows on this text (recursion limit reached).";
    case PCRE_ERROR_BADUTF8:
    case PCRE_ERROR_SHORTUTF8: return u"The text to search is not valid UTF-8.";
    case PCRE_ERROR_BADUTF8_OFFSET: return u"The search started inside a character.";
    case PCRE_ERROR_NOMEMORY: return u"Not enough memory to run the search pattern.";
    default: {
      CStringW text;
      text.Format(u"The search pattern failed on this text (error %d).", m_execError);
      return text;
    }
  }
}

bool CRegularExpression::HitLimit() const {
  return m_execError == PCRE_ERROR_MATCHLIMIT || m_execError == PCRE_ERROR_RECURSIONLIMIT;
}

// Null text is searched as an empty string, so a negated pattern can answer true for it.
bool CRegularExpression::Match(LPCSTR text, int execOptions) const {
  if (!m_regex) return false;
  int ovector[kVectorSize];
  const char* s = text ? text : "";
  int r = Exec(s, std::strlen(s), 0, execOptions, ovector);
  // Must come before the negation: a limit hit under "!abc" would otherwise count as "not found"
  // and answer true.
  if (r < PCRE_ERROR_NOMATCH) return false;
  // A result of 0 is a match too; it only says that the vector had no room for every group. For
  // "!abc" on "xyz", r is -1, and false != true answers true.
  return (r >= 0) != Negate;
}

bool CRegularExpression::MatchW(LPCWSTR text, int execOptions) const {
  if (!m_regex) return false;
  int ovector[kVectorSize];
  std::string subject = Utf8Of(text);
  int r = Exec(subject.data(), subject.size(), 0, execOptions, ovector);
  if (r < PCRE_ERROR_NOMATCH) return false;
  return (r >= 0) != Negate;
}

// The whole text stays the subject, so lookbehinds and "^" see what stands before startByte, and
// the offsets count from the text's beginning.
bool CRegularExpression::FindNextUtf8(const std::string& subject, size_t startByte, int execOptions, int& start,
                                      int& end) const {
  int ovector[kVectorSize];
  if (Exec(subject.data(), subject.size(), startByte, execOptions, ovector) < 0) return false;
  // An empty match counts as none. The collecting loops depend on this: they go on from the
  // match's end, and an empty one would keep them at the same place for ever.
  if (ovector[1] <= ovector[0]) return false;
  start = ovector[0];
  end = ovector[1];
  return true;
}

// The outputs are reset first, so every false leaves -1, 0 and an empty text. A start past the end
// is an exec error here, whereas FindNextW limits it to the end.
bool CRegularExpression::FindNext(LPCSTR text, int startByte, int execOptions, int& outStart, int& outLength,
                                  CStringA& outText) const {
  outStart = -1;
  outLength = 0;
  outText.Empty();
  if (!m_regex || !text || !*text || startByte < 0) return false;
  std::string subject = text;
  int start = 0, end = 0;
  if (!FindNextUtf8(subject, static_cast<size_t>(startByte), execOptions, start, end)) return false;
  outText = CStringA(subject.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)).c_str());
  outLength = end - start;
  outStart = start;
  return true;
}

bool CRegularExpression::FindNextW(LPCWSTR text, int startChar, int execOptions, int& outStart, int& outLength,
                                   CStringW& outText) const {
  outStart = -1;
  outLength = 0;
  outText.Empty();
  if (!m_regex || !text || !*text || startChar < 0) return false;
  std::string subject = Utf8Of(text);
  const int size = static_cast<int>(subject.size());
  int startByte = Utf16UnitsToUtf8Bytes(subject.data(), size, startChar);
  int start = 0, end = 0;
  if (!FindNextUtf8(subject, static_cast<size_t>(startByte), execOptions, start, end)) return false;
  outText = WideOf(subject.data(), start, end);
  outLength = outText.GetLength();
  outStart = Utf8BytesToUtf16Units(subject.data(), start);
  return true;
}

bool CRegularExpression::FindW(LPCWSTR text, int startChar, int execOptions, int& outStart, int& outLength) const {
  CStringW ignored;
  return FindNextW(text, startChar, execOptions, outStart, outLength, ignored);
}

// The collecting loops convert the text once and walk it, so that their
// cost grows with the text and not with text times matches.
bool CRegularExpression::FindAll(LPCSTR text, CStringArray& out) const {
  out.RemoveAll();
  if (!m_regex || !text || !*text) return false;
  std::string subject = text;
  int start = 0, end = 0;
  for (size_t pos = 0; FindNextUtf8(subject, pos, 0, start, end); pos = static_cast<size_t>(end))
    out.Add(CStringA(subject.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)).c_str()));
  return out.GetSize() > 0;
}

bool CRegularExpression::FindAllW(LPCWSTR text, CStringArrayW& out) const {
  out.RemoveAll();
  CRegexpMatchWArray matches;
  if (!FindAllMatchesW(text, matches)) return false;
  for (INT_PTR i = 0; i < matches.GetSize(); ++i) out.Add(matches[i].Text);
  return true;
}

// An exec failure ends the loop just as a miss does, and matches found before it are kept with a
// true answer; GetLastExecError tells the two apart.
bool CRegularExpression::FindAllMatchesW(LPCWSTR text, CRegexpMatchWArray& out) const {
  out.RemoveAll();
  if (!m_regex || !text || !*text) return false;
  std::string subject = Utf8Of(text);
  int start = 0, end = 0;
  int units = 0;  // UTF-16 index of byte `counted`
  int counted = 0;
  for (size_t pos = 0; FindNextUtf8(subject, pos, 0, start, end); pos = static_cast<size_t>(end)) {
    CRegexpMatchW m;
    // Counts only the bytes since the last match's start. For "\d" on "é1 é2" the matches are at
    // bytes 2 and 6: the first two bytes give index 1, the next four add 3, so the second Start is
    // 4.
    units += Utf8BytesToUtf16Units(subject.data() + counted, start - counted);
    counted = start;
    m.Start = units;
    m.Text = WideOf(subject.data(), start, end);
    m.Length = m.Text.GetLength();
    out.Add(m);
  }
  return out.GetSize() > 0;
}

// True means that the pattern matched, not that the group captured: a group that is unset, empty
// or out of range leaves out empty and still answers true. Negate plays no part.
bool CRegularExpression::GetGroup(LPCSTR text, int execOptions, int group, CStringA& out) const {
  out.Empty();
  if (!m_regex || !text || !*text) return false;
  int ovector[kVectorSize];
  int count = Exec(text, std::strlen(text), 0, execOptions, ovector);
  if (count < 0) return false;
  // On 0 the vector is full, so all its 100 pairs, group 0 and 99 others, can be read.
  if (count == 0) count = kVectorSize / 3;
  if (group >= 0 && group < count) {
    int start = ovector[2 * group], end = ovector[2 * group + 1];
    if (start >= 0 && end > start) out = CStringA(std::string(text + start, static_cast<size_t>(end - start)).c_str());
  }
  return true;
}

bool CRegularExpression::GetGroupW(LPCWSTR text, int execOptions, int group, CStringW& out) const {
  return GetGroupFromW(text, 0, execOptions, group, out);
}

bool CRegularExpression::GetGroupFromW(LPCWSTR text, int startChar, int execOptions, int group, CStringW& out) const {
  out.Empty();
  if (!m_regex || !text || !*text || startChar < 0) return false;
  std::string subject = Utf8Of(text);
  int ovector[kVectorSize];
  int startByte = Utf16UnitsToUtf8Bytes(subject.data(), static_cast<int>(subject.size()), startChar);
  int count = Exec(subject.data(), subject.size(), static_cast<size_t>(startByte), execOptions, ovector);
  if (count < 0) return false;
  if (count == 0) count = kVectorSize / 3;
  if (group >= 0 && group < count) {
    int start = ovector[2 * group], end = ovector[2 * group + 1];
    if (start >= 0 && end > start) out = WideOf(subject.data(), start, end);
  }
  return true;
}

// Skipped groups leave no gap, so an index in out is not a group number: "(a)?(b)" on "b" gives
// one entry, and it is group 2.
bool CRegularExpression::GetGroups(LPCSTR text, int execOptions, CStringArray& out) const {
  out.RemoveAll();
  if (!m_regex || !text || !*text) return false;
  int ovector[kVectorSize];
  int count = Exec(text, std::strlen(text), 0, execOptions, ovector);
  if (count < 0) return false;
  if (count == 0) count = kVectorSize / 3;
  for (int i = 1; i < count; ++i) {
    int start = ovector[2 * i], end = ovector[2 * i + 1];
    if (start >= 0 && end > start)
      out.Add(CStringA(std::string(text + start, static_cast<size_t>(end - start)).c_str()));
  }
  return true;
}

bool CRegularExpression::GetGroupsW(LPCWSTR text, int execOptions, CStringArrayW& out) const {
  out.RemoveAll();
  if (!m_regex || !text || !*text) return false;
  std::string subject = Utf8Of(text);
  int ovector[kVectorSize];
  int count = Exec(subject.data(), subject.size(), 0, execOptions, ovector);
  if (count < 0) return false;
  if (count == 0) count = kVectorSize / 3;
  for (int i = 1; i < count; ++i) {
    int start = ovector[2 * i], end = ovector[2 * i + 1];
    if (start >= 0 && end > start) out.Add(WideOf(subject.data(), start, end));
  }
  return true;
}

// Returns the state for the template's next character: 0 for plain, 1 for after a backslash, 2 to
// skip it because it was the ">" or "<" already used here. A digit runs the pattern again from
// startChar to get its group; an unknown escape gives the character without its backslash.
int CRegularExpression::ExpandTemplateEscape(char16_t escape, char16_t next, LPCWSTR text, CStringW& result,
                                             int startChar, int execOptions) const {
  if (escape >= u'0' && escape <= u'9') {
    CStringW value;
    GetGroupFromW(text, startChar, execOptions, escape - u'0', value);
    AppendGroupValue(value, next, EscapeCommas, result);
    return (next == u'>' || next == u'<') ? 2 : 0;
  }
  switch (escape) {
    case u'n': result += u'\n'; break;
    case u'r': result += u'\r'; break;
    case u't': result += u'\t'; break;
    case u'\\': return 1;
    default: result += escape; break;
  }
  return 0;
}

// Walks the template with the states of ExpandTemplateEscape. With groups "ab" and "c", "\1>-\2"
// gives "AB", skips the ">", then adds "-" and "c". A group number is one digit, so "\12" is group
// 1 followed by "2", and a single backslash at the end is dropped.
CStringW CRegularExpression::ExpandTemplate(const std::u16string& tmpl, const char* subject, const int* ovector,
                                            int count, bool escapeCommas) const {
  CStringW expanded;
  int state = 0;
  for (size_t i = 0; i < tmpl.size(); ++i) {
    char16_t c = tmpl[i];
    if (state == 2) {
      state = 0;
    } else if (state == 0) {
      if (c == u'\\') state = 1;
      else expanded += c;
    } else if (c == u'\\') {
      expanded += u'\\';
      state = 0;
    } else if (c >= u'0' && c <= u'9') {
      // The groups of the match in hand are the ones a fresh exec of
      // the same text would give, without running it again.
      char16_t next = i + 1 < tmpl.size() ? tmpl[i + 1] : u'\0';
      int g = c - u'0';
      CStringW value;
      if (g < count && ovector[2 * g] >= 0 && ovector[2 * g + 1] > ovector[2 * g])
        value = WideOf(subject, ovector[2 * g], ovector[2 * g + 1]);
      AppendGroupValue(value, next, escapeCommas, expanded);
      state = (next == u'>' || next == u'<') ? 2 : 0;
    } else {
      // Digits and backslashes are handled above, so the empty text passed here is not searched.
      state = ExpandTemplateEscape(c, u'\0', u"", expanded, 0, 0);
    }
  }
  return expanded;
}

// With "^a" and the template "x", "aab" becomes "xxb": after the first match the piece "ab" starts
// afresh and "^" holds again. When nothing matches, out is the unchanged text and the answer
// false; it is also false when the replacements leave nothing, and out is then empty.
bool CRegularExpression::ReplaceW(LPCWSTR templ, LPCWSTR text, CStringW& out) const {
  out = text ? text : u"";
  if (!m_regex || !text || !*text) return false;
  std::string subject = Utf8Of(text);
  std::u16string tmpl = templ ? templ : u"";
  std::u16string result;
  bool any = false;
  // Each remaining piece of the text is a subject of its own, so anchors
  // such as "^" and "\A" apply at the start of every piece.
  size_t piece = 0;
  while (piece < subject.size()) {
    int ovector[kVectorSize];
    const char* s = subject.data() + piece;
    int count = Exec(s, subject.size() - piece, 0, 0, ovector);
    // A failure, a miss and an empty match all end the loop; what was replaced so far stays, and
    // the rest is copied as it is. Stopping at an empty match also ensures that piece grows on
    // every round.
    if (count < 0 || ovector[1] <= ovector[0]) break;
    if (count == 0) count = kVectorSize / 3;
    any = true;
    result += FromUtf8(std::string_view(s, static_cast<size_t>(ovector[0])));
    result += ExpandTemplate(tmpl, s, ovector, count, EscapeCommas).GetStdString();
    piece += static_cast<size_t>(ovector[1]);
  }
  if (!any) return false;
  result += FromUtf8(std::string_view(subject).substr(piece));
  out = CStringW(std::move(result));
  return !out.IsEmpty();
}

// Like GetGroup, true says only that the pattern compiled and matched; out may still be empty.
bool ExtractRegexGroup(LPCSTR pattern, LPCSTR text, int group, CStringA& out) {
  out.Empty();
  CRegularExpression regex;
  return regex.Compile(pattern, 0) && regex.GetGroup(text, 0, group, out);
}

bool ExtractRegexGroupW(LPCWSTR pattern, LPCWSTR text, int group, CStringW& out) {
  out.Empty();
  CRegularExpression regex;
  return regex.CompileW(pattern, 0) && regex.GetGroupW(text, 0, group, out);
}

// The given pattern is the text searched here: "\d+(?#format=0000)" gives "0000". The value ends
// at the first ")".
bool GetFormatDirective(LPCWSTR pattern, CStringW& out) {
  return ExtractRegexGroupW(u"[(][?][#]format=([^)]+)[)]", pattern, 1, out);
}

// Uses Exec and ExpandTemplate directly on the whole text, without the piecewise search of
// ReplaceW. On a pattern that does not compile, or no match, out keeps a copy of the text. Commas
// in groups are not escaped.
bool RegexReplaceFirstW(LPCWSTR pattern, LPCWSTR templ, int options, LPCWSTR text, CStringW& out) {
  out = text ? text : u"";
  CRegularExpression regex;
  if (!regex.CompileW(pattern, options) || !text || !*text) return false;
  std::string subject = Utf8Of(text);
  int ovector[kVectorSize];
  int count = regex.Exec(subject.data(), subject.size(), 0, 0, ovector);
  if (count < 0 || ovector[1] <= ovector[0]) return false;
  if (count == 0) count = kVectorSize / 3;
  std::u16string result = FromUtf8(std::string_view(subject.data(), static_cast<size_t>(ovector[0])));
  result += regex.ExpandTemplate(templ ? templ : u"", subject.data(), ovector, count, false).GetStdString();
  result += FromUtf8(std::string_view(subject).substr(static_cast<size_t>(ovector[1])));
  out = CStringW(std::move(result));
  return !out.IsEmpty();
}

bool IsValidRegularExpression(LPCWSTR pattern) {
  CRegularExpression regex;
  return regex.CompileW(pattern, 0);
}

CStringA EscapeRegexChars(LPCSTR text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (IsRegexSpecial(*p)) out += '\\';
    out += *p;
  }
  return CStringA(out.c_str());
}

CStringW EscapeRegexCharsW(LPCWSTR text) {
  std::u16string out;
  for (const char16_t* p = text ? text : u""; *p; ++p) {
    if (IsRegexSpecial(*p)) out += u'\\';
    out += *p;
  }
  return CStringW(std::move(out));
}
