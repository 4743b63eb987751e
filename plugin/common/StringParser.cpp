/*
 * Cuts text into tokens in two independent ways. The parser class honours quotes and escapes and
 * keeps empty tokens: it scans the text twice with the same code, once to measure and once to fill
 * a single block that holds both the pointers and the characters. The split functions know no
 * quotes and drop empty tokens; the wide and the narrow one share a template that works through
 * small array adapters. The map filler at the end is built on the parser, so a blank item reaches
 * it too.
 */
#include "common/StringParser.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "common/StringUtils.h"
#include "win/System.h"
#include "win/Unicode.h"

const StringParserOptions DefaultStringParserOptions = {u',', u'"', 0, 0, 1, 0};

// The pointer table lies at the start of the block, so one free releases everything, and every
// token pointer handed out earlier dies with it.
void CStringParser::Free() {
  std::free(m_block);
  m_block = nullptr;
  m_tokens = nullptr;
  m_count = 0;
  m_inQuotes = false;
}

LPCWSTR CStringParser::GetToken(int index) const { return index >= 0 && index < m_count ? m_tokens[index] : nullptr; }

// The previous result is freed first, so text must not be a token of this same parser. Null or
// empty text gives 0 tokens.
int CStringParser::Parse(LPCWSTR text, const StringParserOptions& options) {
  Free();
  if (!text || !*text) return 0;
  int tokens = 0;
  int chars = 0;
  Scan(text, options, nullptr, nullptr, tokens, chars);
  size_t size = sizeof(char16_t*) * size_t(tokens) + sizeof(char16_t) * size_t(chars);
  m_block = std::malloc(size);
  if (!m_block) {
    SetLastError(ERROR_OUTOFMEMORY);
    return 0;
  }
  m_tokens = static_cast<char16_t**>(m_block);
  // The characters follow the pointers, which need the stricter alignment and so come first.
  char16_t* texts = reinterpret_cast<char16_t*>(m_tokens + tokens);
  Scan(text, options, m_tokens, texts, tokens, chars);
  m_count = tokens;
  return m_count;
}

// Both passes must take the same branches, since the first one's counts size the block the second
// fills; pointers and chars are both null or both set.
void CStringParser::Scan(LPCWSTR text, const StringParserOptions& o, char16_t** pointers, char16_t* chars,
                         int& tokenCount, int& charCount) {
  tokenCount = 0;
  charCount = 0;
  m_inQuotes = false;
  auto put = [&](char16_t c) {
    if (chars) chars[charCount] = c;
    ++charCount;
  };
  const char16_t* p = text;
  for (;;) {
    if (pointers) pointers[tokenCount] = chars + charCount;
    bool endedBySeparator = false;
    while (*p) {
      char16_t c = *p;
      bool realQuote = false;
      if (o.Escape && c == o.Escape) {
        // Escapes count only right before a quote: each pair gives one, and an odd one left over
        // makes the quote literal. With backslash as Escape, three before a quote give one
        // backslash and a plain quote; two give one backslash and a quote that opens or closes.
        // Elsewhere the run is copied unchanged.
        int run = 0;
        while (p[run] == o.Escape) ++run;
        if (o.Quote && p[run] == o.Quote) {
          for (int i = 0; i < run / 2; ++i) put(o.Escape);
          p += run;
          if (run % 2 == 1) {
            put(o.Quote);
            ++p;
            continue;
          }
          c = *p;
          realQuote = true;
        } else {
          for (int i = 0; i < run; ++i) put(o.Escape);
          p += run;
          continue;
        }
      }
      if (o.Quote && (realQuote || c == o.Quote)) {
        if (!m_inQuotes) {
          m_inQuotes = true;
          if (o.KeepQuotes) put(c);
          ++p;
        } else if (p[1] == o.Quote) {
          // A doubled quote inside quotes stands for one character and leaves the quoting open.
          put(c);
          p += 2;
        } else {
          m_inQuotes = false;
          if (o.KeepQuotes) put(c);
          ++p;
        }
        continue;
      }
      if (!m_inQuotes && c == o.Separator) {
        ++p;
        if (o.CollapseSeparators)
          while (*p == o.Separator) ++p;
        endedBySeparator = true;
        break;
      }
      put(c);
      ++p;
    }
    put(0);
    ++tokenCount;
    if (!*p) {
      // Text that ends in a separator has one more, empty token: "a," gives "a" and "".
      if (endedBySeparator && !o.SkipEmptyLastToken) {
        if (pointers) pointers[tokenCount] = chars + charCount;
        put(0);
        ++tokenCount;
      }
      break;
    }
  }
}

namespace {

// Length of the character at s[i]: a surrogate pair or a UTF-8 sequence is
// one character, so a delimiter never matches half of one.
size_t CharLength(const std::u16string_view s, size_t i) { return win::unicode::DecodeUtf16(s, i).units; }

size_t CharLength(const std::string_view s, size_t i) {
  unsigned char lead = static_cast<unsigned char>(s[i]);
  size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A sequence cut short counts only the continuation bytes present, and at least 1, so callers'
  // loops advance.
  size_t n = 1;
  while (n < len && i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

template <class Char, class Array>
bool SplitAt(std::basic_string_view<Char> text, std::basic_string_view<Char> delimiters, Array& out) {
  out.RemoveAll();
  // The delimiter set as whole characters.
  std::basic_string<Char> token;
  auto isDelimiter = [&](std::basic_string_view<Char> ch) {
    for (size_t i = 0; i < delimiters.size();) {
      size_t n = CharLength(delimiters, i);
      if (delimiters.substr(i, n) == ch) return true;
      i += n;
    }
    return false;
  };
  for (size_t i = 0; i < text.size();) {
    size_t n = CharLength(text, i);
    auto ch = text.substr(i, n);
    if (isDelimiter(ch)) {
      if (!token.empty()) out.Add(typename Array::BaseElement(std::move(token)));
      // A moved-from string has an unspecified value; clearing makes it usable again.
      token.clear();
    } else {
      token.append(ch);
    }
    i += n;
  }
  if (!token.empty()) out.Add(typename Array::BaseElement(std::move(token)));
  return out.GetSize() > 0;
}

struct WideArray {
  typedef CStringW BaseElement;
  CStringArrayW& array;
  void RemoveAll() { array.RemoveAll(); }
  void Add(const CStringW& s) { array.Add(s); }
  INT_PTR GetSize() const { return array.GetSize(); }
};

struct NarrowArray {
  typedef CString BaseElement;
  CStringArray& array;
  void RemoveAll() { array.RemoveAll(); }
  void Add(const CString& s) { array.Add(s); }
  INT_PTR GetSize() const { return array.GetSize(); }
};

}  // namespace

bool SplitString(const CStringW& text, LPCWSTR delimiters, CStringArrayW& out) {
  // Null delimiters act as none: nonempty text comes back as one token.
  WideArray array{out};
  return SplitAt<char16_t>(text.GetStdString(), delimiters ? delimiters : u"", array);
}

bool SplitStringA(const CString& text, LPCSTR delimiters, CStringArray& out) {
  NarrowArray array{out};
  return SplitAt<char>(text.GetStdString(), delimiters ? delimiters : "", array);
}

void AddDelimitedItemsToMap(LPCWSTR text, CMapStringToStringW& map, WCHAR separator, bool clear) {
  if (clear) {
    map.RemoveAll();
    map.InitHashTable(1024);
  }
  StringParserOptions options = DefaultStringParserOptions;
  options.Separator = separator;
  CStringParser parser;
  int count = parser.Parse(text, options);
  for (int i = 0; i < count; ++i) {
    CStringW item = parser[i];
    ControlCharsToSpaces(item);
    item.Trim();
    // Only the key matters: duplicates merge, a blank item is stored under the empty key, and a
    // value already under the key is replaced by an empty one.
    map[item] = CStringW();
  }
}
