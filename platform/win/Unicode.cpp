/*
 * Converts text between UTF-8 and UTF-16 and rewrites text so that it stays on one line. Each
 * conversion loop decodes the character at its index, appends it in the other coding and advances
 * by the units the decoder reports, which is at least one, so the loop ends. Malformed input does
 * not stop a loop: it comes out as U+FFFD or, from EscapeLineText, as an escape. The functions
 * share no state.
 */
#include "win/Unicode.h"

#include <cstdio>

namespace win::unicode {

Decoded DecodeUtf16(std::u16string_view s, size_t i) {
  char16_t u = s[i];
  // The bound is tested before s[i + 1] is read, so a high surrogate at the very end counts as a
  // lone one. The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  if (IsHighSurrogate(u) && i + 1 < s.size() && IsLowSurrogate(s[i + 1]))
    return {0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00), 2, true};
  return {u, 1, !IsSurrogate(u)};
}

Decoded DecodeUtf8(std::string_view text, size_t i) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + i;
  size_t len = text.size() - i;
  unsigned b0 = s[0];
  if (b0 < 0x80) return {b0, 1, true};
  size_t need;
  // These bounds narrow the second byte only; the loop widens them to 80..BF once that byte is
  // accepted. E0 80 80 thus fails at its second byte, since E0 asks for at least A0.
  unsigned lo = 0x80, hi = 0xBF;
  char32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;       // no overlong forms
    else if (b0 == 0xED) hi = 0x9F;  // no encoded surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    else if (b0 == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return {kReplacement, 1, false};
  }
  // k counts the bytes accepted so far, the lead included, and is the length to skip on failure.
  // For E2 82 41 it stops at 2, so 41 is decoded next as a character of its own.
  size_t k = 1;
  for (; k <= need && k < len; ++k) {
    unsigned b = s[k];
    if (b < lo || b > hi) break;
    cp = (cp << 6) | (b & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  if (k == need + 1) return {cp, k, true};
  return {kReplacement, k, false};
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp > 0x10FFFF || IsSurrogate(cp)) cp = kReplacement;
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += char16_t(0xD800 + (cp >> 10));
    out += char16_t(0xDC00 + (cp & 0x3FF));
  } else {
    out += char16_t(cp);
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || IsSurrogate(cp)) cp = kReplacement;
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    Decoded d = DecodeUtf16(s, i);
    AppendUtf8(out, d.cp);  // a lone surrogate becomes U+FFFD there
    i += d.units;
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  // Enough for any input: no sequence, valid or not, yields more UTF-16 units than it has bytes.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    Decoded d = DecodeUtf8(s, i);
    AppendUtf16(out, d.cp);
    i += d.units;
  }
  return out;
}

size_t Utf16CharBefore(std::u16string_view s, size_t end) {
  if (end >= 2 && IsLowSurrogate(s[end - 1]) && IsHighSurrogate(s[end - 2])) return 2;
  return end ? 1 : 0;
}

size_t Utf8FittingLength(std::string_view s, size_t maxBytes) {
  // Past this test s[maxBytes] exists, so the byte at the cut can be examined. With 61 C3 A9 and a
  // limit of 2, A9 moves the cut back to 1 and the split character is dropped whole.
  if (s.size() <= maxBytes) return s.size();
  // A continuation byte at the cut belongs to a character begun before it.
  size_t n = maxBytes;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

namespace {

// Characters that end a line or move or reorder what is shown.
bool BreaksLine(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// "\xNN" below U+0080, "\uNNNN" above.
template <class Str>
void AppendEscape(Str& out, char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, c < 0x80 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(c));
  for (const char* b = buffer; *b; ++b) out += static_cast<typename Str::value_type>(*b);
}

}  // namespace

std::string EscapeLineText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const Decoded d = DecodeUtf8(text, i);
    if (!d.valid) {
      // One byte at a time: what follows a bad byte may start a good character.
      char buffer[8];
      // The byte is taken from the text because d.cp holds only U+FFFD here.
      std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(text[i]));
      out += buffer;
      ++i;
      continue;
    }
    if (BreaksLine(d.cp)) AppendEscape(out, d.cp);
    else out.append(text, i, d.units);
    i += d.units;
  }
  return out;
}

std::u16string EscapeLineText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const Decoded d = DecodeUtf16(text, i);
    if (!d.valid || BreaksLine(d.cp)) AppendEscape(out, d.cp);  // a lone surrogate is its own unit, \uD8xx
    else out.append(text, i, d.units);
    i += d.units;
  }
  return out;
}

}  // namespace win::unicode
