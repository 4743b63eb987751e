// The one regular-expression type of the plug-in, over PCRE 8.x.
//
// Narrow text is UTF-8 here, so narrow and wide patterns alike compile in
// PCRE's UTF-8 mode: "." takes a whole character and no match cuts one.
// Narrow positions are byte offsets; wide positions are UTF-16 unit
// indexes into the wide string, as every caller indexes it. A pattern that
// begins with "!" inverts what Match and MatchW answer.
//
// Patterns come from users and settings files, so every exec runs under a
// match limit and a recursion limit (PCRE recurses on the C stack). A limit
// hit, or any other exec failure, is kept as the last exec error with its
// text and is never taken for an answer: Match answers false on it even for
// a negated pattern.
#pragma once

#include <memory>

#include "base/CString.h"
#include "mfc/Collections.h"

struct real_pcre;
struct pcre_extra;

struct CRegexpMatchW {
  int Start = 0;   // UTF-16 index of the match
  int Length = 0;  // in UTF-16 units
  CStringW Text;
};
typedef CArray<CRegexpMatchW, const CRegexpMatchW&> CRegexpMatchWArray;

class CRegularExpression {
 public:
  CRegularExpression();
  CRegularExpression(const CRegularExpression&) = delete;
  CRegularExpression& operator=(const CRegularExpression&) = delete;
  virtual ~CRegularExpression();

  bool Compile(LPCSTR pattern, int options);
  bool CompileW(LPCWSTR pattern, int options);
  bool CompileNoCase(LPCSTR pattern);
  bool CompileNoCaseW(LPCWSTR pattern);
  // A user's search text: escaped unless it is an expression, bounded by
  // word boundaries (Unicode letters, marks, digits and "_" are word
  // characters) for whole words, case-blind unless matchCase.
  bool CompileSearchTextW(LPCWSTR text, bool isRegex, bool matchCase, bool wholeWords);
  // A query's pattern: escaped unless UseRegExp; for WholeWords bounded by
  // white space or the ends of the text.
  bool CompileQueryPattern(const CStringW& pattern, bool useRegExp, bool matchCase, bool wholeWords);

  bool Match(LPCSTR text, int execOptions) const;
  bool MatchW(LPCWSTR text, int execOptions) const;

  // One non-empty match from a start position; false on none.
  bool FindNext(LPCSTR text, int startByte, int execOptions, int& outStart, int& outLength, CStringA& outText) const;
  bool FindNextW(LPCWSTR text, int startChar, int execOptions, int& outStart, int& outLength, CStringW& outText) const;
  bool FindW(LPCWSTR text, int startChar, int execOptions, int& outStart, int& outLength) const;

  // Every non-empty match, each search starting where the last ended;
  // true when at least one was collected.
  bool FindAll(LPCSTR text, CStringArray& out) const;
  bool FindAllW(LPCWSTR text, CStringArrayW& out) const;
  bool FindAllMatchesW(LPCWSTR text, CRegexpMatchWArray& out) const;

  // Group 0 is the whole match.
  bool GetGroup(LPCSTR text, int execOptions, int group, CStringA& out) const;
  bool GetGroupW(LPCWSTR text, int execOptions, int group, CStringW& out) const;
  bool GetGroupFromW(LPCWSTR text, int startChar, int execOptions, int group, CStringW& out) const;
  // Every group from 1 on that captured text, empty ones left out.
  bool GetGroups(LPCSTR text, int execOptions, CStringArray& out) const;
  bool GetGroupsW(LPCWSTR text, int execOptions, CStringArrayW& out) const;

  // Replaces every match by the template ("\0".."\9" groups, "\1>" upper
  // case, "\1<" lower case, "\n", "\r", "\t", "\\"); the text after each
  // match is searched afresh, as if it stood alone.
  bool ReplaceW(LPCWSTR templ, LPCWSTR text, CStringW& out) const;
  int ExpandTemplateEscape(char16_t escape, char16_t next, LPCWSTR text, CStringW& result, int startChar,
                           int execOptions) const;

  bool IsCompiled() const { return m_regex != nullptr; }
  const CStringW& GetPattern() const { return m_pattern; }
  int GetOptions() const { return m_options; }
  const CStringW& GetErrorText() const { return m_error; }
  // The PCRE code of the last exec that failed other than by finding no
  // match (0 when the last exec matched or found nothing), and its text.
  int GetLastExecError() const { return m_execError; }
  CStringW GetLastExecErrorText() const;
  // The log line for the last exec's failure on a page:
  // "<what>: the pattern "<pattern>" failed on the text of page <page>: <why>".
  CStringW ExecFailureOnPage(LPCWSTR what, const CStringW& pattern, int page) const;
  bool HitLimit() const;

  bool Negate = false;
  bool EscapeCommas = false;

  // The limits every exec runs under: the match limit, and the recursion
  // limit derived from the stack left to the calling thread.
  static const unsigned long kMatchLimit;
  static unsigned long RecursionLimitForStack();

 private:
  friend bool RegexReplaceFirstW(LPCWSTR, LPCWSTR, int, LPCWSTR, CStringW&);
  bool CompileUtf8(const std::string& pattern, int options, const CStringW& stored);
  void Release();
  // One exec on UTF-8 bytes (a piece of them: the piece is a subject of
  // its own); the result of pcre_exec, errors recorded.
  int Exec(const char* subject, size_t length, size_t startByte, int execOptions, int* ovector) const;
  bool FindNextUtf8(const std::string& subject, size_t startByte, int execOptions, int& start, int& end) const;
  // Expands a template for one match whose groups are in the vector.
  CStringW ExpandTemplate(const std::u16string& tmpl, const char* subject, const int* ovector, int count,
                          bool escapeCommas) const;

  real_pcre* m_regex = nullptr;
  std::unique_ptr<pcre_extra> m_extra;  // the limits
  CStringW m_pattern;
  int m_options = 0;
  CStringW m_error;
  mutable int m_execError = 0;
};

// One-shot capture group of the first match of a case-sensitive pattern.
bool ExtractRegexGroup(LPCSTR pattern, LPCSTR text, int group, CStringA& out);
bool ExtractRegexGroupW(LPCWSTR pattern, LPCWSTR text, int group, CStringW& out);
// The format a search pattern carries in a "(?#format=...)" comment group.
bool GetFormatDirective(LPCWSTR pattern, CStringW& out);
// Replaces only the first match; true when the result is not empty.
bool RegexReplaceFirstW(LPCWSTR pattern, LPCWSTR templ, int options, LPCWSTR text, CStringW& out);
bool IsValidRegularExpression(LPCWSTR pattern);
// A backslash before each of "[]\^$.|?*+(){}:".
CStringA EscapeRegexChars(LPCSTR text);
CStringW EscapeRegexCharsW(LPCWSTR text);

// UTF-8 forms of wide text. WideToUtf8 gives a zero-filled buffer of
// 4 * length + 2 bytes and its used byte count; a lone surrogate becomes
// U+FFFD, so every UTF-16 unit keeps a place in the bytes. Utf8ToWide
// answers true when at least one character came out (the result ends at
// the first zero character).
std::unique_ptr<char[]> WideToUtf8(LPCWSTR text, int length, int& byteCount);
bool Utf8ToWide(const char* bytes, int byteCount, CStringW& out);
// Number of bytes taken by the first n characters of UTF-8 text, and the
// number of characters that begin within its first n bytes; both stop at a
// zero byte.
int Utf8CharsToBytes(const char* bytes, int n);
int Utf8BytesToChars(const char* bytes, int n);
// The same two counts with UTF-16 units for characters: a character of
// four UTF-8 bytes takes two units.
int Utf16UnitsToUtf8Bytes(const char* bytes, int length, int units);
int Utf8BytesToUtf16Units(const char* bytes, int n);
