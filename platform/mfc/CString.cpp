/*
 * Text operations for narrow (UTF-8) and wide (UTF-16) strings, written once as templates over the
 * code unit type and instantiated for both at the end. The members are thin: pointers are first
 * turned into views, and shared helpers decode characters, convert between the kinds, snap cut
 * positions, match character sets, map case and format. Cutting, trimming and set searches on
 * narrow text work on whole characters through the decoder, while plain finding, replacing and
 * deleting work on code units. ICU is called only for case mapping, caseless comparison and space
 * tests that involve non-ASCII text. Lengths cross the interface as int, and internal arithmetic
 * uses size_t or wider after clamping.
 */
#include "base/CString.h"

#include "win/IcuLibrary.h"
#include "win/Unicode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using win::unicode::kReplacement;
// Code a set operation gives to an invalid UTF-8 byte, so that it matches
// only the same byte and never a real character.
constexpr char32_t kInvalidByteBase = 0x110000;

using win::unicode::AppendUtf16;
using win::unicode::AppendUtf8;
using win::unicode::Decoded;

// One character at s[0] of either kind of text.
Decoded DecodeAt(const char* s, size_t len) { return win::unicode::DecodeUtf8(std::string_view(s, len)); }

Decoded DecodeAt(const char16_t* s, size_t len) { return win::unicode::DecodeUtf16(std::u16string_view(s, len)); }

// Conversions into either kind; the identity for the same kind.
template <typename To, typename From>
std::basic_string<To> Convert(std::basic_string_view<From> text) {
  // A same-kind conversion is a plain copy, so malformed input is kept as it is; it is replaced
  // only when the text changes kind.
  if constexpr (std::is_same_v<To, From>) {
    return std::basic_string<To>(text);
  } else {
    std::basic_string<To> out;
    // Only a first guess: one UTF-16 unit can need three bytes of UTF-8, and the string then grows
    // by itself.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
      // Where char is signed, a byte such as 0xC3 is negative and would pass the ASCII test
      // without the cast to unsigned.
      if (static_cast<std::make_unsigned_t<From>>(text[i]) < 0x80) {  // ASCII is itself in both forms
        out.push_back(static_cast<To>(text[i++]));
        continue;
      }
      Decoded d = DecodeAt(text.data() + i, text.size() - i);
      // Invalid UTF-8 is replaced here. An unpaired surrogate from UTF-16 is handed on as decoded,
      // and the append function deals with it.
      char32_t cp = (d.valid || std::is_same_v<From, char16_t>) ? d.cp : kReplacement;
      if constexpr (std::is_same_v<To, char>) AppendUtf8(out, cp);
      else AppendUtf16(out, cp);
      i += d.units;
    }
    return out;
  }
}

template <typename T>
size_t Length(const T* s) {
  return s ? std::char_traits<T>::length(s) : 0;
}

// Null reads as empty text. The constructors, SetString, Append, Compare and the set operations
// accept a null pointer because they go through here.
template <typename T>
std::basic_string_view<T> View(const T* s) {
  return s ? std::basic_string_view<T>(s) : std::basic_string_view<T>();
}

// A count argument may exceed the text it describes only up to its first
// zero, as the class library reads at most that far.
template <typename T>
std::basic_string_view<T> View(const T* s, int length) {
  // A zero or negative length gives an empty view without touching the pointer.
  if (!s || length <= 0) return {};
  // With length 10 the text "abc" gives 3 units. A zero inside the counted range ends the text, so
  // pointer and length cannot bring embedded zeros into a string; the std::string constructors
  // can.
  size_t n = 0;
  while (n < size_t(length) && s[n]) ++n;
  return {s, n};
}

// UTF-8 continuation bytes have the bit form 10xxxxxx: for 0xA9, masking with 0xC0 leaves 0x80,
// whereas the lead byte 0xC3 leaves 0xC0.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Start of the UTF-8 character that contains byte `index`, or `index` itself
// when it starts one (or the bytes around it are not valid UTF-8).
size_t CharStart(const std::string& s, size_t index) {
  // The end of the text counts as a boundary, so index == size comes back unchanged and no byte
  // past the end is examined.
  if (index == 0 || index >= s.size() || !IsContinuation(s[index])) return index;
  // A UTF-8 character has at most three continuation bytes, so its lead byte is never more than
  // three back.
  for (size_t back = 1; back <= 3 && back <= index; ++back) {
    size_t start = index - back;
    if (!IsContinuation(s[start])) {
      Decoded d = DecodeAt(s.data() + start, s.size() - start);
      // The character found must really reach over index. In "aé" (61 C3 A9) index 2 goes back to
      // 1, as 1 + 2 > 2. A stray continuation byte after a complete "é" keeps its own index, as 0
      // + 2 is not greater than 2.
      return (d.valid && start + d.units > index) ? start : index;
    }
  }
  return index;
}

// Both snaps shrink the selected range: an end moves back to the start of its character, a start
// moves on past it. A character cut by either edge is therefore dropped, not returned in part.
size_t SnapEnd(const std::string& s, size_t end) { return CharStart(s, end); }
size_t SnapStart(const std::string& s, size_t start) {
  size_t begin = CharStart(s, start);
  if (begin == start) return start;
  return begin + DecodeAt(s.data() + begin, s.size() - begin).units;
}
// Wide text is cut exactly where asked, even between the halves of a surrogate pair. These
// overloads let Mid and Truncate be written once for both kinds.
size_t SnapEnd(const std::u16string&, size_t end) { return end; }
size_t SnapStart(const std::u16string&, size_t start) { return start; }

// The character at text[i] for set operations: an invalid UTF-8 byte is a
// character of its own that only the same byte matches.
template <typename T>
Decoded SetCharAt(std::basic_string_view<T> text, size_t i) {
  Decoded d = DecodeAt(text.data() + i, text.size() - i);
  // Byte 0xFF becomes 0x1100FF, above the highest code point 0x10FFFF. The length is forced to 1,
  // so each invalid byte is matched separately.
  if (!d.valid && std::is_same_v<T, char>) return {kInvalidByteBase + static_cast<unsigned char>(text[i]), 1, false};
  return d;
}

// A set of characters for FindOneOf, Span*, Trim and Tokenize.
template <typename T>
class CharSet {
 public:
  // The set is decoded once into code points. An empty set matches nothing, which the callers rely
  // on for null or empty arguments.
  explicit CharSet(std::basic_string_view<T> set) {
    for (size_t i = 0; i < set.size();) {
      Decoded d = SetCharAt(set, i);
      m_codes.push_back(d.cp);
      i += d.units;
    }
  }
  // Length of the character at text[i] and whether it is in the set.
  size_t Match(std::basic_string_view<T> text, size_t i, bool& inSet) const {
    Decoded d = SetCharAt(text, i);
    inSet = std::find(m_codes.begin(), m_codes.end(), d.cp) != m_codes.end();
    return d.units;
  }

 private:
  std::vector<char32_t> m_codes;
};

// Length of the leading run of characters that are (or are not) in the set.
template <typename T>
size_t Span(std::basic_string_view<T> text, size_t from, std::basic_string_view<T> set, bool including) {
  // With an empty set an including run has length 0 and an excluding run reaches the end of the
  // text. The result is a length counted from `from`, not an index into the text.
  CharSet<T> cs(set);
  size_t i = from;
  while (i < text.size()) {
    bool in;
    size_t n = cs.Match(text, i, in);
    if (in != including) break;
    i += n;
  }
  return i - from;
}

template <typename T>
bool IsTrimSpace(char32_t c) {
  // The range from tab to carriage return is codes 9 to 13. ICU is asked only about wide
  // characters from 0x80 up, so trimming ASCII text never calls it.
  if (c == ' ' || (c >= '\t' && c <= '\r')) return true;
  // Narrow text follows the C locale's isspace; wide text also trims the
  // Unicode spaces (no-break space, ideographic space, ...).
  return std::is_same_v<T, char16_t> && c >= 0x80 && win::Icu().u_isUWhiteSpace(UChar32(c));
}

template <typename T>
std::u16string ToU16(const std::basic_string<T>& s) {
  if constexpr (std::is_same_v<T, char>) return FromUtf8(s);
  else return s;
}

enum class CaseMap { Lower, Upper };

// Returns the input unchanged when ICU reports an error, so a failed mapping never loses text.
std::u16string CaseMapped(const std::u16string& in, CaseMap which) {
  if (in.empty()) return in;
  // ASCII text maps within ASCII, letter for letter, as ICU maps it in the
  // root locale: most names and paths are mapped without ICU (which is then
  // not even loaded).
  if (std::all_of(in.begin(), in.end(), [](char16_t c) { return c < 0x80; })) {
    std::u16string out(in);
    for (char16_t& c : out) {
      if (which == CaseMap::Lower && c >= u'A' && c <= u'Z') c = char16_t(c + 32);
      else if (which == CaseMap::Upper && c >= u'a' && c <= u'z') c = char16_t(c - 32);
    }
    return out;
  }
  // Mapping can lengthen text ("ß" becomes "SS" in upper case), so a little room is added to save
  // a second call in common cases.
  std::u16string out(in.size() + 8, u'\0');
  // The second pass runs only after an overflow, when n holds the size needed. Nine "ß" give a
  // buffer of 17 units but need 18, so the first call overflows and the second gets exactly 18.
  // The error code must start afresh in each pass, because ICU functions do nothing when handed a
  // failure code.
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = which == CaseMap::Lower
                    ? win::Icu().u_strToLower(out.data(), int32_t(out.size()), in.data(), int32_t(in.size()), "", &err)
                    : win::Icu().u_strToUpper(out.data(), int32_t(out.size()), in.data(), int32_t(in.size()), "", &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(size_t(n), u'\0');
      continue;
    }
    if (U_FAILURE(err)) return in;
    out.resize(size_t(n));
    return out;
  }
  return in;
}

void MapCase(std::u16string& s, CaseMap which) { s = CaseMapped(s, which); }

// Narrow text: ASCII keeps the class library's byte behaviour; valid UTF-8
// runs go through ICU; invalid bytes stay as they are.
void MapCase(std::string& s, CaseMap which) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (which == CaseMap::Lower && c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
      else if (which == CaseMap::Upper && c >= 'a' && c <= 'z') c = c - 'a' + 'A';
      out += char(c);
      ++i;
      continue;
    }
    // Neighbouring non-ASCII characters are mapped together, not one by one, so that ICU sees the
    // context it needs for letters such as the Greek final sigma.
    size_t run = i;
    while (run < s.size() && static_cast<unsigned char>(s[run]) >= 0x80) {
      Decoded d = DecodeAt(s.data() + run, s.size() - run);
      if (!d.valid) break;
      run += d.units;
    }
    // No progress means the byte at i starts no valid character. It is copied alone and the scan
    // resumes at the next byte, which also guarantees that the outer loop advances.
    if (run == i) {
      out += s[i++];
      continue;
    }
    out += ToUtf8(CaseMapped(FromUtf8(std::string_view(s).substr(i, run - i)), which));
    i = run;
  }
  s.swap(out);
}

// The standard compare functions promise only the sign of their result; this reduces it to the -1,
// 0 or 1 that Compare returns.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// ---- printf formatting ----------------------------------------------------

// Formats into either kind. Numbers go through the C library's snprintf;
// strings and characters of both kinds are converted here, because the C
// library's wide conversions take wchar_t (32 bits on Linux), not char16_t.
//   narrow target: %s narrow, %S %ls %ws wide;  %c narrow, %C %lc %wc wide
//   wide target:   %s %ls %ws wide, %S %hs narrow; %c %lc wide, %C %hc narrow
template <typename T>
class Formatter {
 public:
  // Arguments are read from a private copy of the list, so the caller still owns its own list and
  // must end it. Copying a Formatter is disabled because each va_copy needs exactly one va_end.
  Formatter(std::basic_string<T>& out, va_list args) : m_out(out) { va_copy(m_args, args); }
  ~Formatter() { va_end(m_args); }
  Formatter(const Formatter&) = delete;
  Formatter& operator=(const Formatter&) = delete;

  // Literal text is copied unit by unit. That is sound for UTF-8, because no byte of a multi-byte
  // character equals '%'. A null format produces nothing.
  void Run(const T* fmt) {
    if (!fmt) return;
    while (*fmt) {
      if (*fmt != '%') {
        m_out += *fmt++;
        continue;
      }
      fmt = Conversion(fmt + 1);
    }
  }

 private:
  enum class Size { Default, Char, Short, Long32, Long64, LongDouble, Wide, Narrow };

  // A width or precision of -1 means none was given. The flags are kept as text for snprintf,
  // while leftAlign serves the strings and characters that Pad lays out.
  struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    Size size = Size::Default;
    bool leftAlign = false;
  };

  // Takes p just after the '%' and returns the position after the conversion letter. Arguments
  // must be read in the order width, precision, value, since each va_arg moves the list on.
  const T* Conversion(const T* p) {
    Spec spec;
    // The range test comes first because strchr also finds the terminating zero, and because it
    // looks only at the low byte: a wide U+012D would otherwise pass for '-'.
    for (; *p > 0 && *p < 0x80 && std::strchr("-+ #0", int(*p)); ++p) {
      spec.flags += char(*p);
      if (*p == '-') spec.leftAlign = true;
    }
    if (*p == '*') {
      spec.width = va_arg(m_args, int);
      // As in C, a negative width from '*' means left alignment: -8 becomes the flag '-' and width
      // 8.
      if (spec.width < 0) {
        spec.leftAlign = true;
        spec.flags += '-';
        spec.width = -spec.width;
      }
      ++p;
    } else {
      p = ReadNumber(p, spec.width);
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        // A negative precision from '*' counts as none given, since both EmitNumber and Limit test
        // for it.
        spec.precision = va_arg(m_args, int);
        ++p;
      } else {
        // A point without digits means precision 0, so "%.f" prints no decimals.
        spec.precision = 0;
        p = ReadNumber(p, spec.precision);
      }
    }
    p = SizePrefix(p, spec.size);
    T conv = *p;
    // The format ended inside a conversion. Returning p at the zero, not after it, lets the loop
    // in Run stop there.
    if (!conv) return p;
    ++p;
    switch (conv) {
      case '%': m_out += T('%'); break;
      case 'd':
      case 'i': Signed(spec, char(conv)); break;
      case 'u':
      case 'o':
      case 'x':
      case 'X': Unsigned(spec, char(conv)); break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A': Floating(spec, char(conv)); break;
      case 'p': EmitNumber(spec, "p", va_arg(m_args, void*)); break;
      // The pointer is still taken from the list, so later conversions read their own arguments.
      case 'n':
        (void)va_arg(m_args, void*);  // writing through it is refused, as the Windows C library does
        break;
      case 'c':
      case 'C': Character(spec, WantsWide(spec.size, conv == 'C')); break;
      case 's':
      case 'S': String(spec, WantsWide(spec.size, conv == 'S')); break;
      // Flags, width, precision and size are dropped from the copy: "%5y" comes out as "%y".
      default:  // unknown conversions are copied as they are
        m_out += T('%');
        m_out += conv;
        break;
    }
    return p;
  }

  static const T* ReadNumber(const T* p, int& value) {
    if (*p < '0' || *p > '9') return p;
    value = 0;
    // The cap at 1048576 is applied after every digit, so value * 10 + 9 stays far within int
    // however many digits follow. Without a digit the value is left alone: a width stays -1 and a
    // precision stays 0.
    for (; *p >= '0' && *p <= '9'; ++p) value = std::min(value * 10 + int(*p - '0'), 1 << 20);
    return p;
  }

  static const T* SizePrefix(const T* p, Size& size) {
    // Moves p only on a full match. A mismatch ends the comparison, so it never reads past the
    // format's terminating zero.
    auto at = [&](const char* s) {
      size_t i = 0;
      for (; s[i]; ++i)
        if (p[i] != T(s[i])) return false;
      p += i;
      return true;
    };
    // Windows sizes: long is 32 bits, I is pointer-sized.
    static const std::pair<const char*, Size> prefixes[] = {
        {"hh", Size::Char},   {"h", Size::Short},  {"I64", Size::Long64},   {"I32", Size::Long32}, {"I", Size::Long64},
        {"ll", Size::Long64}, {"l", Size::Long32}, {"L", Size::LongDouble}, {"q", Size::Long64},   {"j", Size::Long64},
        {"z", Size::Long64},  {"t", Size::Long64}, {"w", Size::Wide},
    };
    // The first match wins, so longer prefixes must stand before their own beginnings: "hh" before
    // "h", "I64" and "I32" before "I", "ll" before "l".
    for (const auto& [text, value] : prefixes) {
      if (at(text)) {
        size = value;
        break;
      }
    }
    return p;
  }

  // The kind of a %s or %c argument.
  static bool WantsWide(Size size, bool swapped) {
    // An explicit size decides first. Otherwise the lower-case letter means the target's own kind
    // and the capital the other: "%S" reads wide text in a narrow format and narrow text in a wide
    // one.
    if (size == Size::Long32 || size == Size::Wide) return true;
    if (size == Size::Short) return false;
    bool targetWide = std::is_same_v<T, char16_t>;
    return swapped ? !targetWide : targetWide;
  }

  void Signed(const Spec& spec, char conv) {
    long long v;
    // Types smaller than int arrive promoted, so they are read as int and then cut down: "%hd"
    // with 70000 prints 4464. Everything is widened to long long, which lets EmitNumber use one
    // "ll" form.
    switch (spec.size) {
      case Size::Long64:
      case Size::LongDouble: v = va_arg(m_args, long long); break;
      case Size::Char: v = static_cast<signed char>(va_arg(m_args, int)); break;
      case Size::Short: v = static_cast<short>(va_arg(m_args, int)); break;
      default: v = va_arg(m_args, int); break;
    }
    EmitNumber(spec, std::string("ll") + conv, v);
  }

  void Unsigned(const Spec& spec, char conv) {
    unsigned long long v;
    switch (spec.size) {
      case Size::Long64:
      case Size::LongDouble: v = va_arg(m_args, unsigned long long); break;
      case Size::Char: v = static_cast<unsigned char>(va_arg(m_args, unsigned)); break;
      case Size::Short: v = static_cast<unsigned short>(va_arg(m_args, unsigned)); break;
      default: v = va_arg(m_args, unsigned); break;
    }
    EmitNumber(spec, std::string("ll") + conv, v);
  }

  void Floating(const Spec& spec, char conv) {
    if (spec.size == Size::LongDouble) EmitNumber(spec, std::string("L") + conv, va_arg(m_args, long double));
    else EmitNumber(spec, std::string(1, conv), va_arg(m_args, double));
  }

  template <typename V>
  void EmitNumber(const Spec& spec, const std::string& conv, V value) {
    // Builds a fresh narrow format from the parsed parts, so the caller's size prefix never
    // reaches snprintf. "%-5hd" turns into "%-5lld", matching the widened value.
    std::string f = "%" + spec.flags;
    if (spec.width >= 0) f += std::to_string(spec.width);
    if (spec.precision >= 0) f += "." + std::to_string(spec.precision);
    f += conv;
    char small[128];
    // snprintf returns the full length even when it had to cut the output. Results of 128
    // characters or more are therefore formatted again into a buffer of n + 1 bytes.
    int n = std::snprintf(small, sizeof small, f.c_str(), value);
    if (n < 0) return;
    if (size_t(n) < sizeof small) {
      // Appending by iterator range widens each char to the target's unit, so the same call works
      // for wide output.
      m_out.append(small, small + n);
      return;
    }
    std::string big(size_t(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), f.c_str(), value);
    m_out.append(big.begin(), big.begin() + n);
  }

  void Character(const Spec& spec, bool wide) {
    // One code unit is read, not one character. A narrow byte from 0x80 up is copied unchanged
    // into narrow text, but becomes the replacement character in wide text because it is
    // incomplete alone.
    int v = va_arg(m_args, int);
    std::basic_string<T> text;
    if (wide) {
      char16_t c = char16_t(v);
      text = Convert<T, char16_t>(std::u16string_view(&c, 1));
    } else {
      char c = char(v);
      text = Convert<T, char>(std::string_view(&c, 1));
    }
    Pad(spec, text);
  }

  void String(const Spec& spec, bool wide) {
    const void* arg = va_arg(m_args, const void*);
    std::basic_string<T> text;
    // A null argument prints as "(null)", and the precision does not shorten it.
    if (!arg) text = Convert<T, char>("(null)");
    else if (wide) text = Convert<T, char16_t>(Limit(static_cast<const char16_t*>(arg), spec.precision));
    else text = Convert<T, char>(Limit(static_cast<const char*>(arg), spec.precision));
    Pad(spec, text);
  }

  // The first `precision` code units of a string, not cutting a character.
  template <typename C>
  static std::basic_string_view<C> Limit(const C* s, int precision) {
    if (precision < 0) return std::basic_string_view<C>(s);
    size_t n = 0;
    while (n < size_t(precision) && s[n]) ++n;
    size_t ahead = n;  // enough of what follows to see the cut character whole
    while (ahead < n + 4 && s[ahead]) ++ahead;
    std::basic_string<C> probe(s, ahead);
    // With "aé" and precision 2, n is 2 and the probe holds all three bytes, so the end snaps back
    // to 1 and only "a" is printed. For wide text the end moves back by one if the last unit kept
    // and the next form a surrogate pair.
    size_t end = n;
    if constexpr (std::is_same_v<C, char>) end = SnapEnd(probe, n);
    else if (n > 0 && DecodeAt(probe.data() + n - 1, probe.size() - n + 1).units == 2) end = n - 1;
    return std::basic_string_view<C>(s, end);
  }

  void Pad(const Spec& spec, const std::basic_string<T>& text) {
    // Width counts code units of the target: "é" with width 3 gets one space in narrow text (two
    // bytes) and two in wide text.
    size_t fill = spec.width > 0 && size_t(spec.width) > text.size() ? size_t(spec.width) - text.size() : 0;
    if (!spec.leftAlign) m_out.append(fill, T(' '));
    m_out += text;
    if (spec.leftAlign) m_out.append(fill, T(' '));
  }

  std::basic_string<T>& m_out;
  va_list m_args;
};

}  // namespace

// ---- free conversions -------------------------------------------------------

std::string ToUtf8(std::u16string_view text) { return Convert<char, char16_t>(text); }
std::u16string FromUtf8(std::string_view text) { return Convert<char16_t, char>(text); }
CStringW ToWide(const CStringA& text) { return CStringW(text); }
CStringA ToNarrow(const CStringW& text) { return CStringA(text); }

// ---- construction and assignment --------------------------------------------

template <typename T>
CStringT<T>::CStringT(PCXSTR text) : m_text(View(text)) {}

template <typename T>
CStringT<T>::CStringT(PCXSTR text, int length) : m_text(View(text, length)) {}

template <typename T>
CStringT<T>::CStringT(PCYSTR text) : m_text(Convert<T, YCHAR>(View(text))) {}

template <typename T>
CStringT<T>::CStringT(PCYSTR text, int length) : m_text(Convert<T, YCHAR>(View(text, length))) {}

template <typename T>
CStringT<T>::CStringT(const CStringT<YCHAR>& other)
    : m_text(Convert<T, YCHAR>(std::basic_string_view<YCHAR>(other.GetStdString()))) {}

// Takes the length from the std::string, so embedded zeros survive, unlike in the pointer
// constructors.
template <typename T>
CStringT<T>::CStringT(const std::string& text) : m_text(Convert<T, char>(text)) {}

template <typename T>
CStringT<T>::CStringT(const std::u16string& text) : m_text(Convert<T, char16_t>(text)) {}

// A negative repeat count gives an empty string.
template <typename T>
CStringT<T>::CStringT(T ch, int repeat) : m_text(size_t(std::max(repeat, 0)), ch) {}

template <typename T>
CStringT<T>::CStringT(YCHAR ch, int repeat) {
  // The unit is converted once and the result repeated: three wide "é" become six bytes of narrow
  // text. Half a surrogate pair cannot be converted alone and becomes U+FFFD.
  std::basic_string<T> one = Convert<T, YCHAR>(std::basic_string_view<YCHAR>(&ch, 1));
  for (int i = 0; i < repeat; ++i) m_text += one;
}

template <typename T>
CStringT<T>& CStringT<T>::operator=(PCXSTR text) {
  SetString(text);
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator=(PCYSTR text) {
  m_text = Convert<T, YCHAR>(View(text));
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator=(const CStringT<YCHAR>& other) {
  m_text = Convert<T, YCHAR>(std::basic_string_view<YCHAR>(other.GetStdString()));
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator=(const StdString& text) {
  m_text = text;
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator=(T ch) {
  m_text.assign(1, ch);
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator=(YCHAR ch) {
  return *this = CStringT(ch);
}

template <typename T>
CStringT<T>& CStringT<T>::operator+=(const CStringT& text) {
  m_text += text.m_text;
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator+=(PCXSTR text) {
  Append(text);
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator+=(PCYSTR text) {
  m_text += Convert<T, YCHAR>(View(text));
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator+=(const CStringT<YCHAR>& text) {
  m_text += Convert<T, YCHAR>(std::basic_string_view<YCHAR>(text.GetStdString()));
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator+=(T ch) {
  m_text += ch;
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator+=(YCHAR ch) {
  m_text += CStringT(ch).m_text;
  return *this;
}

// ---- access -------------------------------------------------------------------

template <typename T>
T CStringT<T>::GetAt(int index) const {
  // The index GetLength() is refused too, so the terminating zero cannot be read this way.
  if (index < 0 || index >= GetLength()) throw std::out_of_range("CString::GetAt index out of range");
  return m_text[size_t(index)];
}

template <typename T>
void CStringT<T>::SetAt(int index, T ch) {
  // Replaces a single code unit. In narrow text the caller must not overwrite part of a multi-byte
  // character, or the text stops being valid UTF-8.
  if (index < 0 || index >= GetLength()) throw std::out_of_range("CString::SetAt index out of range");
  m_text[size_t(index)] = ch;
}

template <typename T>
void CStringT<T>::SetString(PCXSTR text) {
  m_text.assign(View(text));
}

template <typename T>
void CStringT<T>::SetString(PCXSTR text, int length) {
  m_text.assign(View(text, length));
}

template <typename T>
void CStringT<T>::Append(PCXSTR text) {
  m_text.append(View(text));
}

template <typename T>
void CStringT<T>::Append(PCXSTR text, int length) {
  m_text.append(View(text, length));
}

template <typename T>
void CStringT<T>::Append(const CStringT& text) {
  m_text += text.m_text;
}

template <typename T>
void CStringT<T>::AppendChar(T ch) {
  m_text += ch;
}

// ---- comparison ---------------------------------------------------------------

template <typename T>
int CStringT<T>::Compare(PCXSTR text) const {
  return Sign(std::basic_string_view<T>(m_text).compare(View(text)));
}

template <typename T>
int CStringT<T>::CompareNoCase(PCXSTR text) const {
  std::basic_string_view<T> other = View(text);
  auto ascii = [](std::basic_string_view<T> v) {
    return std::all_of(v.begin(), v.end(), [](T c) { return static_cast<std::make_unsigned_t<T>>(c) < 0x80; });
  };
  // Pure ASCII on both sides is compared without ICU. Letters are folded to lower case, which also
  // fixes their order against other signs: 'B' counts as 98 and so sorts after '_' (95).
  if (ascii(m_text) && ascii(other)) {
    auto lower = [](T c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : int(c); };
    for (size_t i = 0; i < m_text.size() && i < other.size(); ++i)
      if (lower(m_text[i]) != lower(other[i])) return lower(m_text[i]) < lower(other[i]) ? -1 : 1;
    // Reached when the shorter text is a prefix of the longer, which then sorts later: "abc"
    // against "ABCD" gives 0 - 1 = -1.
    return Sign(int(m_text.size() > other.size()) - int(m_text.size() < other.size()));
  }
  // Narrow text is widened because ICU compares UTF-16. The order option matters above U+FFFF: by
  // code unit U+1F600 (D83D DE00) sorts before U+FF5E, by code point after it.
  std::u16string a = ToU16(m_text), b = ToU16(StdString(other));
  UErrorCode err = U_ZERO_ERROR;
  // Narrow text compares in code point order, as its bytes do; wide text in
  // code unit order, as Compare does.
  uint32_t options = U_FOLD_CASE_DEFAULT | (std::is_same_v<T, char> ? U_COMPARE_CODE_POINT_ORDER : 0);
  int r = win::Icu().u_strCaseCompare(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), options, &err);
  // If ICU fails, the result is the case-sensitive order.
  return U_FAILURE(err) ? Compare(text) : Sign(r);
}

// ---- searching ----------------------------------------------------------------

template <typename T>
int CStringT<T>::Find(T ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  size_t at = m_text.find(ch, size_t(start));
  return at == StdString::npos ? -1 : int(at);
}

template <typename T>
int CStringT<T>::Find(PCXSTR sub, int start) const {
  // Unlike the character search, this accepts a start equal to the length, so an empty text is
  // found there: Find("", 3) in "abc" returns 3. A null text is never found.
  if (start < 0 || start > GetLength() || !sub) return -1;
  size_t at = m_text.find(View(sub), size_t(start));
  return at == StdString::npos ? -1 : int(at);
}

template <typename T>
int CStringT<T>::ReverseFind(T ch) const {
  size_t at = m_text.rfind(ch);
  return at == StdString::npos ? -1 : int(at);
}

template <typename T>
int CStringT<T>::FindOneOf(PCXSTR charSet) const {
  // The run of characters outside the set ends at the first match. If it spans the whole text
  // there is none, which also covers an empty text and an empty set.
  size_t n = Span<T>(m_text, 0, View(charSet), false);
  return n == m_text.size() ? -1 : int(n);
}

// ---- extraction -----------------------------------------------------------------

template <typename T>
CStringT<T> CStringT<T>::Mid(int first) const {
  return Mid(first, GetLength());
}

template <typename T>
CStringT<T> CStringT<T>::Mid(int first, int count) const {
  // The sum of start and count is formed in 64 bits, so a count as large as INT_MAX cannot
  // overflow before it is clamped.
  long long len = GetLength();
  long long from = std::clamp<long long>(first, 0, len);
  long long to = std::clamp<long long>(from + std::max(count, 0), from, len);
  // In "aéb" (61 C3 A9 62), Mid(2, 2) starts inside "é", so the start moves on to 3 and the result
  // is "b".
  size_t a = SnapStart(m_text, size_t(from));
  // Snapping can put the end before the start: Mid(2, 0) on that text gives start 3 and end 1.
  // Without the max, b - a would wrap round to a huge count and return the rest of the text.
  size_t b = std::max(a, SnapEnd(m_text, size_t(to)));
  return CStringT(m_text.substr(a, b - a));
}

template <typename T>
CStringT<T> CStringT<T>::Left(int count) const {
  return Mid(0, count);
}

template <typename T>
CStringT<T> CStringT<T>::Right(int count) const {
  // Clamping first keeps the start within the text. On narrow "aé", Right(1) starts inside "é" and
  // so returns an empty string.
  int n = std::clamp(count, 0, GetLength());
  return Mid(GetLength() - n, n);
}

template <typename T>
CStringT<T> CStringT<T>::SpanIncluding(PCXSTR charSet) const {
  return CStringT(m_text.substr(0, Span<T>(m_text, 0, View(charSet), true)));
}

template <typename T>
CStringT<T> CStringT<T>::SpanExcluding(PCXSTR charSet) const {
  return CStringT(m_text.substr(0, Span<T>(m_text, 0, View(charSet), false)));
}

template <typename T>
CStringT<T> CStringT<T>::Tokenize(PCXSTR delimiters, int& position) const {
  // The position is the caller's cursor: 0 before the first call, -1 once no token is left.
  // Leading delimiters are skipped, so "a,,b" split at "," gives "a", then "b", then an empty
  // string with -1. An empty result alone should not be taken for a token; test the position.
  if (position >= 0 && position < GetLength()) {
    std::basic_string_view<T> set = View(delimiters);
    if (set.empty()) {
      CStringT rest(m_text.substr(size_t(position)));
      position = GetLength();
      return rest;
    }
    size_t from = size_t(position) + Span<T>(m_text, size_t(position), set, true);
    if (from < m_text.size()) {
      size_t n = Span<T>(m_text, from, set, false);
      position = int(from + n + 1);
      return CStringT(m_text.substr(from, n));
    }
  }
  position = -1;
  return CStringT();
}

// ---- modification -------------------------------------------------------------

namespace {

// Trims characters for which `drop` holds from either end.
template <typename T, typename Pred>
void TrimWhere(std::basic_string<T>& s, bool left, bool right, Pred drop) {
  if (right) {
    size_t end = s.size();
    // Steps back by whole characters and only records the new end; the text is cut once after the
    // loop. An invalid byte counts as a character of its own.
    while (end > 0) {
      size_t start = end - 1;
      if constexpr (std::is_same_v<T, char>) start = CharStart(s, start);
      else start = end - win::unicode::Utf16CharBefore(s, end);
      if (!drop(std::basic_string_view<T>(s), start)) break;
      end = start;
    }
    s.erase(end);
  }
  if (left) {
    size_t begin = 0;
    while (begin < s.size()) {
      if (!drop(std::basic_string_view<T>(s), begin)) break;
      begin += DecodeAt(s.data() + begin, s.size() - begin).units;
    }
    s.erase(0, begin);
  }
}

template <typename T>
void TrimSpace(std::basic_string<T>& s, bool left, bool right) {
  // Malformed input is never taken for space, so trimming stops at it.
  TrimWhere(s, left, right, [](std::basic_string_view<T> v, size_t i) {
    Decoded d = DecodeAt(v.data() + i, v.size() - i);
    return d.valid && IsTrimSpace<T>(d.cp);
  });
}

template <typename T>
void TrimSet(std::basic_string<T>& s, std::basic_string_view<T> set, bool left, bool right) {
  // An empty set matches nothing and leaves the text as it is.
  CharSet<T> cs(set);
  TrimWhere(s, left, right, [&cs](std::basic_string_view<T> v, size_t i) {
    bool in;
    cs.Match(v, i, in);
    return in;
  });
}

}  // namespace

template <typename T>
CStringT<T>& CStringT<T>::Trim() {
  TrimSpace(m_text, true, true);
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::Trim(T target) {
  // The target becomes a set of one code unit. A zero target gives an empty set, since the set is
  // read only up to its first zero, and nothing is trimmed.
  return Trim(CStringT(target).GetString());
}

template <typename T>
CStringT<T>& CStringT<T>::Trim(PCXSTR targets) {
  TrimSet<T>(m_text, View(targets), true, true);
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::TrimLeft() {
  TrimSpace(m_text, true, false);
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::TrimLeft(T target) {
  return TrimLeft(CStringT(target).GetString());
}

template <typename T>
CStringT<T>& CStringT<T>::TrimLeft(PCXSTR targets) {
  TrimSet<T>(m_text, View(targets), true, false);
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::TrimRight() {
  TrimSpace(m_text, false, true);
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::TrimRight(T target) {
  return TrimRight(CStringT(target).GetString());
}

template <typename T>
CStringT<T>& CStringT<T>::TrimRight(PCXSTR targets) {
  TrimSet<T>(m_text, View(targets), false, true);
  return *this;
}

template <typename T>
int CStringT<T>::Replace(T oldChar, T newChar) {
  int count = 0;
  for (T& c : m_text) {
    if (c == oldChar) {
      c = newChar;
      ++count;
    }
  }
  return count;
}

template <typename T>
int CStringT<T>::Replace(PCXSTR oldText, PCXSTR newText) {
  std::basic_string_view<T> from = View(oldText), to = View(newText);
  // An empty search text would match at every position without moving i forward, and the loop
  // below would never end.
  if (from.empty()) return 0;
  StdString out;
  int count = 0;
  size_t i = 0;
  // The search goes on after the match in the old text, so inserted text is not searched again:
  // replacing "a" by "aa" in "aXa" gives "aaXaa" and returns 2.
  for (size_t at; (at = m_text.find(from, i)) != StdString::npos; i = at + from.size()) {
    out.append(m_text, i, at - i);
    out += to;
    ++count;
  }
  // Without a match the text and its buffer stay untouched. The result is built apart, so either
  // argument may point into this string.
  if (count) {
    out.append(m_text, i, StdString::npos);
    m_text.swap(out);
  }
  return count;
}

template <typename T>
int CStringT<T>::Remove(T ch) {
  size_t before = m_text.size();
  m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
  return int(before - m_text.size());
}

template <typename T>
int CStringT<T>::Insert(int index, T ch) {
  // An index outside the text is clamped: a negative one inserts at the start, one past the end
  // appends.
  m_text.insert(size_t(std::clamp(index, 0, GetLength())), 1, ch);
  return GetLength();
}

template <typename T>
int CStringT<T>::Insert(int index, PCXSTR text) {
  m_text.insert(size_t(std::clamp(index, 0, GetLength())), View(text));
  return GetLength();
}

template <typename T>
int CStringT<T>::Delete(int index, int count) {
  // A negative index moves to 0 without shortening the count: Delete(-2, 3) removes the first
  // three units. A count beyond the end removes what is left.
  index = std::max(index, 0);
  if (count > 0 && index < GetLength()) m_text.erase(size_t(index), size_t(count));
  return GetLength();
}

template <typename T>
void CStringT<T>::Truncate(int length) {
  // Only ever shortens the text. Narrow text may end up shorter than asked: "aé" truncated to 2
  // bytes keeps only "a".
  if (length >= 0 && length < GetLength()) m_text.resize(SnapEnd(m_text, size_t(length)));
}

template <typename T>
CStringT<T>& CStringT<T>::MakeLower() {
  MapCase(m_text, CaseMap::Lower);
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::MakeUpper() {
  MapCase(m_text, CaseMap::Upper);
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::MakeReverse() {
  StdString out;
  out.reserve(m_text.size());
  // Takes whole characters from the end and appends each in its own unit order, so narrow "aé"
  // becomes "éa" with the two bytes of "é" still in sequence.
  for (size_t end = m_text.size(); end > 0;) {
    size_t start = end - 1;
    if constexpr (std::is_same_v<T, char>) {
      start = CharStart(m_text, start);
    } else if (start > 0 && DecodeAt(m_text.data() + start - 1, 2).units == 2) {
      --start;
    }
    out.append(m_text, start, end - start);
    end = start;
  }
  m_text.swap(out);
  return *this;
}

// ---- formatting -----------------------------------------------------------------

template <typename T>
void CStringT<T>::Format(PCXSTR format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

template <typename T>
void CStringT<T>::AppendFormat(PCXSTR format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}

template <typename T>
void CStringT<T>::FormatV(PCXSTR format, va_list args) {
  // The result is built in a separate string and swapped in at the end, so an argument may point
  // to this string's own text, as in s.Format("%s!", s.GetString()).
  StdString out;
  Formatter<T>(out, args).Run(format);
  m_text.swap(out);
}

template <typename T>
void CStringT<T>::AppendFormatV(PCXSTR format, va_list args) {
  Formatter<T>(m_text, args).Run(format);
}

// ---- buffers --------------------------------------------------------------------

template <typename T>
T* CStringT<T>::GetBuffer() {
  return m_text.data();
}

template <typename T>
T* CStringT<T>::GetBuffer(int minLength) {
  // The string is resized, not just reserved, because only units within its size may be written.
  // Until ReleaseBuffer is called, GetLength counts the added zeros as text.
  if (minLength > GetLength()) m_text.resize(size_t(minLength));
  return m_text.data();
}

template <typename T>
T* CStringT<T>::GetBufferSetLength(int length) {
  // Sets the length exactly, so it can also shorten the text; a negative length empties it.
  m_text.resize(size_t(std::max(length, 0)));
  return m_text.data();
}

template <typename T>
void CStringT<T>::ReleaseBuffer(int newLength) {
  // Without a length the text ends at its first zero, which drops the zero padding GetBuffer
  // added. An explicit length may not exceed the current size, because nothing beyond it was
  // handed out for writing.
  if (newLength < 0) m_text.resize(std::char_traits<T>::length(m_text.c_str()));
  else if (size_t(newLength) <= m_text.size()) m_text.resize(size_t(newLength));
  else throw std::out_of_range("CString::ReleaseBuffer length beyond the buffer");
}

template <typename T>
void CStringT<T>::Preallocate(int length) {
  if (length > 0) m_text.reserve(size_t(length));
}

// The header declares both instantiations extern and holds no bodies for the larger members, so
// the code that other sources link to comes from these two lines. They must stay after all member
// definitions.
template class CStringT<char>;
template class CStringT<char16_t>;
