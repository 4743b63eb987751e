// The class library's string classes on Linux.
//
// CStringA holds narrow text as UTF-8 bytes: the stand-in's "ANSI" code page
// is UTF-8, so converting between the two kinds never loses a character.
// CStringW holds UTF-16 code units (char16_t), because the plug-in counts,
// stores and reads UTF-16. Lengths and indexes are in code units of the
// string's own kind (bytes for CStringA), as in the class library.
//
// Where this differs from the class library:
// - CStringA's Left, Mid, Right and Truncate never cut a UTF-8 character in
//   two: an end that falls inside a character moves back to its start, a
//   start that falls inside one moves on to the next character. Byte limits
//   therefore cut at character boundaries.
// - Operations taking a set of characters (FindOneOf, SpanIncluding,
//   SpanExcluding, Trim with a set, Tokenize) compare whole characters
//   (UTF-8 sequences, surrogate pairs), so a set containing "é" does not
//   match half of another character.
// - MakeReverse reverses characters, not code units, so surrogate pairs and
//   UTF-8 sequences survive.
// - Case changes and CompareNoCase use ICU's root locale, never the user's.
// - Tokenize with an empty delimiter set returns the rest of the text and
//   then ends the iteration (the class library leaves the position unchanged,
//   which makes a caller's loop spin forever).
// - Format reads "%l" integers as 32 bits, as Windows' long is; "%ll",
//   "%I64", "%z", "%j" and "%t" take 64-bit values.
// - Strings are plain values (no shared, reference-counted buffers).
#pragma once

#include <compare>
#include <cstdarg>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/WinTypes.h"

template <typename T>
class CStringT;

typedef CStringT<char> CStringA;
typedef CStringT<char16_t> CStringW;
typedef CStringA CString;

// UTF-8 <-> UTF-16. Invalid UTF-8 becomes U+FFFD (one per maximal invalid
// subsequence); a lone surrogate becomes U+FFFD in UTF-8.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);
CStringW ToWide(const CStringA& text);
CStringA ToNarrow(const CStringW& text);

// With FOLINAR_NO_CROSS_KIND_TEXT defined (scripts/check-hidden-conversions.py
// only, never in a build that links), the members that convert from the
// other kind of text are deleted, so that every use of one shows as an error.
template <typename T>
class CStringT {
 public:
  static_assert(std::is_same_v<T, char> || std::is_same_v<T, char16_t>, "CStringT holds UTF-8 or UTF-16 code units");

  typedef T XCHAR;
  typedef T* PXSTR;
  typedef const T* PCXSTR;
  typedef std::conditional_t<std::is_same_v<T, char>, char16_t, char> YCHAR;
  typedef YCHAR* PYSTR;
  typedef const YCHAR* PCYSTR;
  typedef std::basic_string<T> StdString;

  CStringT() = default;
  CStringT(const CStringT&) = default;
  CStringT(CStringT&&) noexcept = default;
  CStringT(PCXSTR text);  // null gives an empty string
  CStringT(PCXSTR text, int length);
#ifdef FOLINAR_NO_CROSS_KIND_TEXT
  CStringT(PCYSTR text) = delete;
  CStringT(PCYSTR text, int length) = delete;
  CStringT(const CStringT<YCHAR>& other) = delete;
#else
  CStringT(PCYSTR text);
  CStringT(PCYSTR text, int length);
  CStringT(const CStringT<YCHAR>& other);
#endif
  CStringT(const std::string& text);
  CStringT(const std::u16string& text);
  CStringT(StdString&& text) noexcept : m_text(std::move(text)) {}
  CStringT(const unsigned char* text) : CStringT(reinterpret_cast<const char*>(text)) {}
  CStringT(T ch, int repeat = 1);
#ifdef FOLINAR_NO_CROSS_KIND_TEXT
  CStringT(YCHAR ch, int repeat = 1) = delete;
#else
  CStringT(YCHAR ch, int repeat = 1);
#endif
  ~CStringT() = default;

  CStringT& operator=(const CStringT&) = default;
  CStringT& operator=(CStringT&&) noexcept = default;
  CStringT& operator=(PCXSTR text);
#ifdef FOLINAR_NO_CROSS_KIND_TEXT
  CStringT& operator=(PCYSTR text) = delete;
  CStringT& operator=(const CStringT<YCHAR>& other) = delete;
#else
  CStringT& operator=(PCYSTR text);
  CStringT& operator=(const CStringT<YCHAR>& other);
#endif
  CStringT& operator=(const StdString& text);
  CStringT& operator=(T ch);
#ifdef FOLINAR_NO_CROSS_KIND_TEXT
  CStringT& operator=(YCHAR ch) = delete;
#else
  CStringT& operator=(YCHAR ch);
#endif

  CStringT& operator+=(const CStringT& text);
  CStringT& operator+=(PCXSTR text);
#ifdef FOLINAR_NO_CROSS_KIND_TEXT
  CStringT& operator+=(PCYSTR text) = delete;
  CStringT& operator+=(const CStringT<YCHAR>& text) = delete;
#else
  CStringT& operator+=(PCYSTR text);
  CStringT& operator+=(const CStringT<YCHAR>& text);
#endif
  CStringT& operator+=(T ch);
#ifdef FOLINAR_NO_CROSS_KIND_TEXT
  CStringT& operator+=(YCHAR ch) = delete;
#else
  CStringT& operator+=(YCHAR ch);
#endif

  // Access.
  int GetLength() const noexcept { return static_cast<int>(m_text.size()); }
  bool IsEmpty() const noexcept { return m_text.empty(); }
  void Empty() noexcept { m_text.clear(); }
  PCXSTR GetString() const noexcept { return m_text.c_str(); }
  operator PCXSTR() const noexcept { return m_text.c_str(); }
  // Not in the class library: the text as a standard string.
  const StdString& GetStdString() const noexcept { return m_text; }
  // Out-of-range indexes throw std::out_of_range (the class library asserts).
  T GetAt(int index) const;
  T operator[](int index) const { return GetAt(index); }
  void SetAt(int index, T ch);

  void SetString(PCXSTR text);
  void SetString(PCXSTR text, int length);
  void Append(PCXSTR text);
  void Append(PCXSTR text, int length);
  void Append(const CStringT& text);
  void AppendChar(T ch);

  // Comparison: Compare is by code unit (byte order of UTF-8 equals code
  // point order); results are -1, 0 or 1.
  int Compare(PCXSTR text) const;
  int CompareNoCase(PCXSTR text) const;
  int Collate(PCXSTR text) const { return Compare(text); }
  int CollateNoCase(PCXSTR text) const { return CompareNoCase(text); }

  // Searching; results are indexes or -1.
  int Find(T ch, int start = 0) const;
  int Find(PCXSTR sub, int start = 0) const;
  int ReverseFind(T ch) const;
  int FindOneOf(PCXSTR charSet) const;

  // Extraction, clamped as in the class library.
  CStringT Mid(int first) const;
  CStringT Mid(int first, int count) const;
  CStringT Left(int count) const;
  CStringT Right(int count) const;
  CStringT SpanIncluding(PCXSTR charSet) const;
  CStringT SpanExcluding(PCXSTR charSet) const;
  CStringT Tokenize(PCXSTR delimiters, int& position) const;

  // Modification.
  CStringT& Trim();
  CStringT& Trim(T target);
  CStringT& Trim(PCXSTR targets);
  CStringT& TrimLeft();
  CStringT& TrimLeft(T target);
  CStringT& TrimLeft(PCXSTR targets);
  CStringT& TrimRight();
  CStringT& TrimRight(T target);
  CStringT& TrimRight(PCXSTR targets);
  int Replace(T oldChar, T newChar);
  int Replace(PCXSTR oldText, PCXSTR newText);
  int Remove(T ch);
  int Insert(int index, T ch);
  int Insert(int index, PCXSTR text);
  int Delete(int index, int count = 1);
  void Truncate(int length);
  CStringT& MakeLower();
  CStringT& MakeUpper();
  CStringT& MakeReverse();

  // Formatting with printf semantics; see FormatV for the conversions.
  void Format(PCXSTR format, ...);
  void AppendFormat(PCXSTR format, ...);
  void FormatV(PCXSTR format, va_list args);
  void AppendFormatV(PCXSTR format, va_list args);

  // Direct buffer access. The buffer holds at least minLength code units
  // plus a terminating zero; ReleaseBuffer(-1) takes the text up to the
  // first zero.
  PXSTR GetBuffer();
  PXSTR GetBuffer(int minLength);
  PXSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);
  void ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength); }
  void Preallocate(int length);
  void FreeExtra() { m_text.shrink_to_fit(); }
  int GetAllocLength() const noexcept { return static_cast<int>(m_text.capacity()); }

  // Comparison and concatenation operators.
  friend bool operator==(const CStringT& a, const CStringT& b) noexcept { return a.m_text == b.m_text; }
  friend bool operator==(const CStringT& a, PCXSTR b) { return a.Compare(b) == 0; }
  friend bool operator==(const CStringT& a, T b) { return a.m_text.size() == 1 && a.m_text[0] == b; }
  friend std::strong_ordering operator<=>(const CStringT& a, const CStringT& b) {
    return a.Compare(b.GetString()) <=> 0;
  }
  friend std::strong_ordering operator<=>(const CStringT& a, PCXSTR b) { return a.Compare(b) <=> 0; }

  friend CStringT operator+(const CStringT& a, const CStringT& b) {
    CStringT r(a);
    r += b;
    return r;
  }
  friend CStringT operator+(CStringT&& a, const CStringT& b) {
    a += b;
    return std::move(a);
  }
  friend CStringT operator+(const CStringT& a, PCXSTR b) {
    CStringT r(a);
    r += b;
    return r;
  }
  friend CStringT operator+(CStringT&& a, PCXSTR b) {
    a += b;
    return std::move(a);
  }
  friend CStringT operator+(PCXSTR a, const CStringT& b) {
    CStringT r(a);
    r += b;
    return r;
  }
  friend CStringT operator+(const CStringT& a, T b) {
    CStringT r(a);
    r += b;
    return r;
  }
  friend CStringT operator+(CStringT&& a, T b) {
    a += b;
    return std::move(a);
  }
  friend CStringT operator+(T a, const CStringT& b) {
    CStringT r(a);
    r += b;
    return r;
  }

 private:
  StdString m_text;
};

extern template class CStringT<char>;
extern template class CStringT<char16_t>;

namespace std {
template <typename T>
struct hash<CStringT<T>> {
  size_t operator()(const CStringT<T>& s) const noexcept {
    return hash<basic_string_view<T>>()(basic_string_view<T>(s.GetStdString()));
  }
};
}  // namespace std
