// UTF-16 and UTF-8 coding: the one place in the system where surrogate
// pairs and UTF-8 sequences are put together and taken apart.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace win::unicode {

inline constexpr char32_t kReplacement = 0xFFFD;

constexpr bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// One character read from a text: its code point, the code units it took,
// and whether it was well formed (a lone surrogate, or an invalid UTF-8
// sequence, is not; `cp` is then the lone unit or U+FFFD).
struct Decoded {
  char32_t cp;
  size_t units;
  bool valid;
};

// The character starting at s[i] (i < s.size()); a pair is one character.
Decoded DecodeUtf16(std::u16string_view s, size_t i = 0);
// The character starting at s[i] (i < s.size()); an invalid sequence gives
// U+FFFD for its maximal subpart, as Unicode recommends.
Decoded DecodeUtf8(std::string_view s, size_t i = 0);

// Appends one code point; a surrogate or a value beyond U+10FFFF is written
// as U+FFFD.
void AppendUtf16(std::u16string& out, char32_t cp);
void AppendUtf8(std::string& out, char32_t cp);

// Whole texts; lone surrogates and invalid sequences become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view s);
std::u16string Utf8ToUtf16(std::string_view s);

// The length in code units of the character that ends just before s[end].
size_t Utf16CharBefore(std::u16string_view s, size_t end);

// The length of the longest start of a UTF-8 text that ends on a character
// boundary and holds at most maxBytes bytes (a file name holds 255).
size_t Utf8FittingLength(std::string_view s, size_t maxBytes);

// The text as one line of a log, a report or a terminal, so that a name
// taken from a file cannot break a record in two or move what is shown:
// the C0 controls and DEL are written \xNN; the C1 controls, the line and
// paragraph separators and the direction controls \uNNNN; each byte that
// is not UTF-8 (each lone surrogate of UTF-16) \xNN (\uNNNN). The rest is
// kept as it is.
std::string EscapeLineText(std::string_view utf8);
std::u16string EscapeLineText(std::u16string_view text);

}  // namespace win::unicode
