#include "common/StringUtils.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "common/RegularExpression.h"
#include "win/IcuLibrary.h"
#include "win/ShellString.h"
#include "win/Unicode.h"

namespace {

// The code point at index i and the number of code units it takes; a lone
// surrogate is taken as itself.
char32_t CodePointAt(const std::u16string& s, size_t i, size_t& units) {
  win::unicode::Decoded d = win::unicode::DecodeUtf16(s, i);
  units = d.units;
  return d.cp;
}

using win::unicode::AppendUtf16;

void AppendEntity(std::u16string& out, char32_t cp) {
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned>(cp)).ptr;
  out += u"&#";
  for (const char* d = digits; d < end; ++d) out += char16_t(*d);
  out += u';';
}

// White space for title case: what isspace accepts; nothing above 255.
bool IsTitleSpace(char16_t c) { return c <= 255 && std::isspace(static_cast<unsigned char>(c)); }

void ReplaceAll(std::u16string& s, std::u16string_view from, std::u16string_view to) {
  if (from.empty()) return;
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::u16string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
}

// A plain number cannot be taken for a formula by a spreadsheet.
bool IsPlainNumber(const std::u16string& s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= u'0' && s[i] <= u'9') ++digits;
    else if (s[i] == u'.' && !point) point = true;
    else return false;
  }
  return digits > 0;
}

const CStringW& AsString(const void* p) { return *static_cast<const CStringW*>(p); }

void SortWith(CStringArrayW& array, int (*compare)(const void*, const void*)) {
  std::sort(array.begin(), array.end(),
            [compare](const CStringW& a, const CStringW& b) { return compare(&a, &b) < 0; });
}

}  // namespace

// ---- Letter case ----------------------------------------------------------

void MakeLowerInvariant(CStringW& text) {
  if (!text.IsEmpty()) text.MakeLower();
}

void MakeUpperInvariant(CStringW& text) {
  if (!text.IsEmpty()) text.MakeUpper();
}

WCHAR ToUpperInvariant(WCHAR ch) {
  UChar32 upper = win::Icu().u_toupper(ch);
  return upper > 0xFFFF ? ch : static_cast<WCHAR>(upper);
}

void ChangeCase(CStringW& text, int mode) {
  switch (mode) {
    case 1: MakeLowerInvariant(text); break;
    case 2: MakeUpperInvariant(text); break;
    case 3: {
      MakeLowerInvariant(text);
      std::u16string s = text.GetStdString();
      std::u16string out;
      out.reserve(s.size());
      for (size_t i = 0; i < s.size();) {
        size_t units = 1;
        char32_t cp = CodePointAt(s, i, units);
        if (i == 0 || IsTitleSpace(s[i - 1])) cp = static_cast<char32_t>(win::Icu().u_toupper(cp));
        if (win::unicode::IsSurrogate(cp)) out += char16_t(cp);  // a lone surrogate stays as it was
        else AppendUtf16(out, cp);
        i += units;
      }
      text = CStringW(std::move(out));
      break;
    }
    default: break;
  }
}

// ---- Quoting and escaping -------------------------------------------------

bool IsSpreadsheetFormula(std::u16string_view s) {
  if (s.empty()) return false;
  char16_t first = s[0];
  return first == u'=' || first == u'@' || first == u'\t' ||
         ((first == u'+' || first == u'-') && s.size() > 1 && !IsPlainNumber(std::u16string(s)));
}

CStringW GuardSpreadsheetFormula(const CStringW& text) {
  // A field that a spreadsheet would run as a formula is kept as text by a
  // leading apostrophe.
  return IsSpreadsheetFormula(text.GetStdString()) ? CStringW(u"'") + text : text;
}

CStringW QuoteCsvField(const CStringW& text) {
  std::u16string out;
  AppendQuotedCsvField(out, text.GetStdString());
  return CStringW(std::move(out));
}

// One pass, no copies (a report writes ten such fields a row): line breaks
// as blanks, the formula guard, quotation marks doubled, and the quotes
// around a field that holds a comma or a quotation mark.
void AppendQuotedCsvField(std::u16string& out, std::u16string_view text) {
  bool quoted = text.find_first_of(u",\"") != std::u16string_view::npos;
  if (quoted) out += u'"';
  // The guard looks at the text with its line breaks made blanks (a
  // first one is no formula; a sign followed by one is no number).
  if (!text.empty() && text[0] != u'\n' && text[0] != u'\r') {
    bool formula;
    if (text.find_first_of(u"\r\n") == std::u16string_view::npos) {
      formula = IsSpreadsheetFormula(text);
    } else {
      std::u16string blanked(text);
      std::replace(blanked.begin(), blanked.end(), u'\n', u' ');
      std::replace(blanked.begin(), blanked.end(), u'\r', u' ');
      formula = IsSpreadsheetFormula(blanked);
    }
    if (formula) out += u'\'';
  }
  // Nearly every field has nothing to change and is copied whole.
  if (text.find_first_of(u"\r\n\"") == std::u16string_view::npos) {
    out += text;
  } else {
    for (char16_t c : text) {
      if (c == u'\n' || c == u'\r') out += u' ';
      else if (c == u'"') out += u"\"\"";
      else out += c;
    }
  }
  if (quoted) out += u'"';
}

void QuoteDelimitedField(CStringW& text, WCHAR delimiter) {
  int doubled = text.Replace(u"\"", u"\"\"");
  const char16_t specials[] = {u'\r', u'\n', delimiter, 0};
  if (doubled > 0 || text.GetStdString().find_first_of(specials) != std::u16string::npos) text = u"\"" + text + u"\"";
}

void EscapeJsonString(CStringW& text) {
  // Every control character goes out as \u00XX, so that no reader meets a
  // raw one inside a string.
  static const char hex[] = "0123456789ABCDEF";
  const std::u16string& s = text.GetStdString();
  std::u16string out;
  out.reserve(s.size());
  for (char16_t c : s) {
    if (c == u'\\' || c == u'"') {
      out += u'\\';
      out += c;
    } else if (c < 0x20 || c == 0x7F) {
      out += u"\\u00";
      out += char16_t(hex[c >> 4]);
      out += char16_t(hex[c & 0xF]);
    } else {
      out += c;
    }
  }
  text = CStringW(std::move(out));
}

// The XML replacements of the narrow form, in their order; the typographic
// quotes, apostrophe and dash of the Windows Latin code page are these
// characters. XmlEntityOf makes the same ones for wide text.
const char* const kXmlReplacements[][2] = {
    {"&", "&amp;"},
    {"<", "&lt;"},
    {">", "&gt;"},
    {"\"", "&quot;"},
    {"\xE2\x80\x9C", "&quot;"},
    {"\xE2\x80\x9D", "&quot;"},
    {"\xE2\x80\x99", "&apos;"},
    {"'", "&apos;"},
    {"\xE2\x80\x94", "-"},
};

// What a character becomes in XML text: the replacements of
// kXmlReplacements, and line breaks as character references; null for a
// character that stays (or, where XML cannot hold it, is left out).
static const char16_t* XmlEntityOf(char32_t cp) {
  switch (cp) {
    case U'\r':
    case U'\v': return u"&#13;";
    case U'\n': return u"&#10;";
    case U'&': return u"&amp;";
    case U'<': return u"&lt;";
    case U'>': return u"&gt;";
    case U'"':
    case U'\u201C':
    case U'\u201D': return u"&quot;";
    case U'\'':
    case U'\u2019': return u"&apos;";
    case U'\u2014': return u"-";
    default: return nullptr;
  }
}

// One pass over the text (it runs for every cell of a spreadsheet): the
// replacements of kXmlReplacements, line breaks as character references,
// and characters XML cannot hold left out.
void EscapeXml(CStringW& text) {
  const std::u16string& s = text.GetStdString();
  std::u16string out;
  out.reserve(s.size() + s.size() / 8);
  AppendEscapedXml(out, s);
  text = CStringW(std::move(out));
}

// Printable ASCII that XML keeps as it is: no markup, no quote.
bool IsPlainXml(char16_t c) {
  return c >= 0x20 && c < 0x7F && c != u'&' && c != u'<' && c != u'>' && c != u'"' && c != u'\'';
}

void AppendEscapedXml(std::u16string& out, std::u16string_view s) {
  for (size_t i = 0; i < s.size();) {
    // Runs of plain characters, nearly all of a listing of thousands of
    // rows, are copied whole.
    size_t plain = i;
    while (plain < s.size() && IsPlainXml(s[plain])) ++plain;
    if (plain > i) {
      out.append(s, i, plain - i);
      i = plain;
      continue;
    }
    // ASCII, nearly every character of a listing, needs no decoding.
    const win::unicode::Decoded d =
        s[i] < 0x80 ? win::unicode::Decoded{s[i], 1, true} : win::unicode::DecodeUtf16(s, i);
    const char32_t cp = d.cp;
    if (const char16_t* entity = XmlEntityOf(cp)) {
      out += entity;
    } else if (cp == 0x9 || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000) {
      out.append(s, i, d.units);
    }
    i += d.units;
  }
}

CString EscapeXmlA(const CString& text) {
  CString out = text;
  for (const auto& r : kXmlReplacements) out.Replace(r[0], r[1]);
  return out;
}

void UnescapeXml(CStringW& text) {
  text.Replace(u"&lt;", u"<");
  text.Replace(u"&gt;", u">");
  text.Replace(u"&quot;", u"\"");
  text.Replace(u"&apos;", u"'");
  text.Replace(u"&amp;", u"&");
}

void AppendEscapedHtmlKeeping(std::u16string& out, std::u16string_view s, const char16_t* kept) {
  // ASCII without the decoding and the library's call: its letters and
  // digits are the only ones it has. A run that stays is copied whole.
  bool keep[0x80] = {};
  for (char16_t c = u'0'; c <= u'9'; ++c) keep[c] = true;
  for (char16_t c = u'A'; c <= u'Z'; ++c) keep[c] = keep[c + 0x20] = true;
  for (const char16_t* k = kept; k && *k; ++k)
    if (*k < 0x80) keep[*k] = true;
  for (size_t i = 0; i < s.size();) {
    size_t plain = i;
    while (plain < s.size() && s[plain] < 0x80 && keep[s[plain]]) ++plain;
    out.append(s, i, plain - i);
    i = plain;
    if (i == s.size()) break;
    if (s[i] < 0x80) {
      AppendEntity(out, s[i++]);
      continue;
    }
    win::unicode::Decoded d = win::unicode::DecodeUtf16(s, i);
    size_t units = d.units;
    char32_t cp = d.cp;
    if (!d.valid) AppendEntity(out, 0xFFFD);  // half a character stands for nothing
    else if (win::Icu().u_isalnum(cp)) out.append(s, i, units);
    else AppendEntity(out, cp);
    i += units;
  }
}

CStringW EscapeHtmlKeeping(const CStringW& text, const char16_t* kept) {
  std::u16string out;
  out.reserve(text.GetLength());
  AppendEscapedHtmlKeeping(out, text.GetStdString(), kept);
  return CStringW(std::move(out));
}

// Quotes are escaped too, so that the result is safe inside attribute
// values as well as in element text.
constexpr char16_t kHtmlKept[] = u"?,!+-[]. ():";

CStringW EscapeHtml(const CStringW& text) { return EscapeHtmlKeeping(text, kHtmlKept); }

void AppendEscapedHtml(std::u16string& out, std::u16string_view text) {
  AppendEscapedHtmlKeeping(out, text, kHtmlKept);
}

// Percent forms are of UTF-8 bytes: the text is walked as those bytes.
CStringW EscapeUrl(const CStringW& text) {
  static const std::string kept = ",+;/?:@=#&._$*'()";
  static const char hex[] = "0123456789abcdef";
  const CStringA bytes = ToNarrow(text);
  const std::string& s = bytes.GetStdString();
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isalnum(c) || (c != 0 && kept.find(char(c)) != std::string::npos)) {
      out += char16_t(c);
    } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(s[i + 2]) == 0x9C || static_cast<unsigned char>(s[i + 2]) == 0x9D)) {
      // The typographic double quotes stay as they are.
      out += static_cast<unsigned char>(s[i + 2]) == 0x9C ? u'\u201C' : u'\u201D';
      i += 2;
    } else {
      // Characters beyond ASCII go as the percent forms of their UTF-8
      // bytes, always two digits so the next character is never read
      // as part of the code.
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return CStringW(std::move(out));
}

int EncodeCharAsEntity(WCHAR ch, CStringW& text) {
  CStringW entity;
  entity.Format(u"&#%u;", static_cast<unsigned>(ch));
  return text.Replace(CStringW(ch).GetString(), entity.GetString());
}

int EncodeCharAsEntityA(char ch, CString& text) {
  // Only a single-byte character is a whole character in UTF-8.
  if (static_cast<unsigned char>(ch) >= 0x80 || ch == 0) return 0;
  CString entity;
  entity.Format("&#%u;", static_cast<unsigned>(static_cast<unsigned char>(ch)));
  return text.Replace(CString(ch).GetString(), entity.GetString());
}

int DecodeCharEntities(CStringW& text) {
  std::u16string s = text.GetStdString();
  int count = 0;
  size_t pos = 0;
  while ((pos = s.find(u"&#", pos)) != std::u16string::npos) {
    // "&#" digits ";": the number must be a character (not NUL, not
    // beyond U+10FFFF) and the ';' must close the digits, so that text
    // between a stray "&#1" and a later ';' is never swallowed.
    size_t i = pos + 2;
    char32_t value = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
      if (value <= 0x10FFFF) value = value * 10 + (s[i] - u'0');  // stays above, never wraps
      ++i;
    }
    if (i == pos + 2 || i >= s.size() || s[i] != u';' || value == 0 || value > 0x10FFFF) {
      pos += 2;
      continue;
    }
    std::u16string entity = s.substr(pos, i + 1 - pos);
    std::u16string ch;
    if (win::unicode::IsSurrogate(value)) ch += char16_t(value);  // half of a pair written as two entities
    else AppendUtf16(ch, value);
    ReplaceAll(s, entity, ch);
    ++count;
    pos += 1;
  }
  if (count > 0) text = CStringW(std::move(s));
  return count;
}

// ---- Clean-ups ------------------------------------------------------------

void RemoveBlankLines(CStringW& text) {
  CRegularExpression runs;
  CRegularExpression ends;
  if (!runs.Compile("((\\r\\n)+[ \\t]*(\\r\\n)+)+|(\\r+[ \\t]*\\r+)|(\\n+[ \\t]*\\n+)", 0) ||
      !ends.Compile("(\\A[ \\t]*[\\r\\n]+)|([\\r\\n]+[ \\t]*\\z)", 0))
    return;
  CStringW out;
  runs.ReplaceW(u"\r", text, out);
  CStringW second;
  ends.ReplaceW(u"", out, second);
  text = second;
}

void RemoveInvalidXmlChars(const CStringW& text, CStringW& out) {
  const std::u16string& s = text.GetStdString();
  std::u16string kept;
  kept.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t units = 1;
    char32_t cp = CodePointAt(s, i, units);
    bool valid = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                 (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
    if (valid) kept.append(s, i, units);
    i += units;
  }
  out = CStringW(std::move(kept));
}

bool ContainsNoCase(const CStringArrayW& list, const CStringW& text) {
  for (INT_PTR i = 0; i < list.GetSize(); ++i)
    if (list[i].CompareNoCase(text) == 0) return true;
  return false;
}

CStringW HexDigits(const unsigned char* bytes, size_t count) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  std::u16string text;
  text.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return CStringW(std::move(text));
}

bool RemoveNonAlphanumericChars(CStringW& text) {
  const std::u16string& s = text.GetStdString();
  std::u16string kept;
  for (size_t i = 0; i < s.size();) {
    size_t units = 1;
    char32_t cp = CodePointAt(s, i, units);
    if (win::Icu().u_isalnum(cp) || win::Icu().u_isspace(cp)) kept.append(s, i, units);
    i += units;
  }
  text = CStringW(std::move(kept));
  return true;
}

bool ReplaceNonPrintableChars(CStringW& text, WCHAR replacement) {
  const std::u16string& s = text.GetStdString();
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    size_t units = 1;
    char32_t cp = CodePointAt(s, i, units);
    bool lone = win::unicode::IsSurrogate(cp);
    if (!lone && win::Icu().u_isprint(cp)) out.append(s, i, units);
    else out += replacement;
    i += units;
  }
  text = CStringW(std::move(out));
  return true;
}

void ControlCharsToSpaces(CStringW& text) {
  std::u16string s = text.GetStdString();
  for (char16_t& c : s)
    if (c < 32) c = u' ';
  text = CStringW(std::move(s));
}

bool KeepFirstLine(CStringW& text) {
  int end = text.FindOneOf(u"\r\n");
  if (end > 0) text.Truncate(end);
  return true;
}

CStringW FirstWords(const CStringW& text, int maxCharacters) {
  const std::u16string_view s(text.GetString(), static_cast<size_t>(text.GetLength()));
  auto isSpace = [](char32_t c) { return win::Icu().u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; };
  auto isMark = [](char32_t c) { return (win::GeneralCategoryMask(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0; };
  size_t wordEnd = 0;  // where the last word begun before the limit ends
  bool inWord = false;
  int count = 0;
  for (size_t i = 0; i < s.size();) {
    const win::unicode::Decoded d = win::unicode::DecodeUtf16(s, i);
    const bool space = isSpace(d.cp);
    if (space && inWord) wordEnd = i;
    if (count == maxCharacters) {
      // The character at i does not fit: the words before it do, else the
      // first word up to i, less a character whose marks are cut off.
      size_t cut = wordEnd;
      if (cut == 0) {
        cut = i;
        while (cut > 0 && isMark(win::unicode::DecodeUtf16(s, cut).cp)) cut -= win::unicode::Utf16CharBefore(s, cut);
      }
      size_t end = cut;
      while (end > 0 && isSpace(win::unicode::DecodeUtf16(s, end - win::unicode::Utf16CharBefore(s, end)).cp))
        end -= win::unicode::Utf16CharBefore(s, end);
      return CStringW(std::u16string(s.substr(0, end)));
    }
    inWord = !space;
    ++count;
    i += d.units;
  }
  return text;
}

// ---- Tests ----------------------------------------------------------------

bool IsControlChar(BYTE ch) { return ch < 32 || ch == 127; }

bool IsAsciiString(const CStringW& text) {
  for (char16_t c : text.GetStdString())
    if (c >= 128) return false;
  return true;
}

bool IsAllDigitsA(const CString& text) {
  if (text.IsEmpty()) return false;
  for (char c : text.GetStdString())
    if (c < '0' || c > '9') return false;
  return true;
}

bool EqualFirstChars(LPCWSTR a, LPCWSTR b, int count) {
  std::u16string_view va(a ? a : u"");
  std::u16string_view vb(b ? b : u"");
  size_t n = std::min(va.size(), static_cast<size_t>(std::max(count, 0)));
  if (n == 0) return true;
  if (vb.size() < n) return false;
  return va.substr(0, n) == vb.substr(0, n);
}

bool MapHasKey(const CMapStringToStringW& map, LPCWSTR key) { return map.PLookup(key ? key : u"") != nullptr; }

// ---- Sorting --------------------------------------------------------------

int CompareOrdinalAscending(const void* a, const void* b) {
  int r = AsString(a).GetStdString().compare(AsString(b).GetStdString());
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CompareOrdinalDescending(const void* a, const void* b) { return CompareOrdinalAscending(b, a); }

int CompareNaturalAscending(const void* a, const void* b) {
  return StrCmpLogicalW(AsString(a).GetString(), AsString(b).GetString());
}

int CompareNaturalDescending(const void* a, const void* b) {
  return StrCmpLogicalW(AsString(b).GetString(), AsString(a).GetString());
}

void SortStringArray(CStringArrayW& array, int order) {
  SortWith(array, order == 1 ? CompareOrdinalDescending : CompareOrdinalAscending);
}

void SortStringArrayNatural(CStringArrayW& array, int order) {
  SortWith(array, order == 1 ? CompareNaturalDescending : CompareNaturalAscending);
}

bool ReadWholeNumber(const CStringW& text, int& number) {
  CStringW t = text;
  t.Trim();
  int i = 0;
  bool negative = false;
  if (i < t.GetLength() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
  if (i >= t.GetLength()) return false;
  long long n = 0;
  for (; i < t.GetLength(); ++i) {
    WCHAR c = t[i];
    if (c < u'0' || c > u'9') return false;
    n = n * 10 + (c - u'0');
    if (n > INT_MAX) return false;
  }
  number = static_cast<int>(negative ? -n : n);
  return true;
}
