// Host text objects: UTF-16 text with conversions to and from UTF-8 (the
// stand-in's host encoding), UTF-16 in either byte order, UCS-4, and PDF
// text strings (PDFDocEncoding or UTF-16BE with a byte-order mark).
//
// Lengths. Every "Sized" call takes its length in bytes, whatever the
// format: bytes of UTF-8, bytes of UTF-16 (two per code unit, an odd last
// byte is ignored), bytes of UCS-4, bytes of a PDF text string. A negative
// length is a bad parameter. The unsized calls read up to a terminator of
// the format's width (one, two or four zero bytes). A NULL data pointer
// reads as empty text. ASTextGetSize answers the size in bytes of the
// text's UTF-16 form, without terminator.
//
// Byte-order marks. Reading UTF-16 or UCS-4 drops one leading mark that
// matches the stated byte order, reading UTF-8 drops a leading EF BB BF;
// the Get calls never add one, except ASTextGetPDTextCopy, whose UTF-16BE
// form always starts with FE FF as PDF text strings must.
#include "ASTextImpl.h"

#include <array>
#include <cstring>
#include <new>

#include "HostCore.h"
#include "win/Unicode.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// PDFDocEncoding bytes 0x18-0x1F and 0x80-0xFF; the rest map to the same
// code point. 0 marks a byte with no character (0x7F, 0x9F, 0xAD), which
// reads as U+FFFD.
constexpr char16_t kDocLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr char16_t kDocHigh[32] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,  // 80-87
    0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,  // 88-8F
    0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,  // 90-97
    0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000,  // 98-9F
};

char16_t DocToUnicode(unsigned char b) {
  if (b >= 0x18 && b <= 0x1F) return kDocLow[b - 0x18];
  if (b == 0x7F || b == 0xAD) return kReplacement;
  if (b >= 0x80 && b <= 0x9F) return kDocHigh[b - 0x80] ? kDocHigh[b - 0x80] : kReplacement;
  if (b == 0xA0) return 0x20AC;
  return b;
}

// The PDFDocEncoding byte of a code unit, or -1 when it has none.
int UnicodeToDoc(char16_t u) {
  if (u < 0x18 || (u >= 0x20 && u < 0x7F) || (u >= 0xA1 && u <= 0xFF && u != 0xAD)) return u;
  for (int i = 0; i < 8; ++i)
    if (kDocLow[i] == u) return 0x18 + i;
  for (int i = 0; i < 32; ++i)
    if (kDocHigh[i] == u && u != 0) return 0x80 + i;
  if (u == 0x20AC) return 0xA0;
  return -1;
}

using win::unicode::AppendUtf16;

// Calls fn(codePoint) for each character; unpaired surrogates give U+FFFD.
template <class Fn>
void ForEachCodePoint(std::u16string_view s, Fn fn) {
  for (size_t i = 0; i < s.size();) {
    win::unicode::Decoded d = win::unicode::DecodeUtf16(s, i);
    fn(d.valid ? d.cp : kReplacement);
    i += d.units;
  }
}

ASText Need(ASConstText text) {
  if (!text) host::Raise(genErrBadParm);
  return const_cast<ASText>(text);
}

size_t CheckedLength(ASTArraySize len) {
  if (len < 0) host::Raise(genErrBadParm);
  return static_cast<size_t>(len);
}

const unsigned char* Bytes(const void* p) { return static_cast<const unsigned char*>(p); }

// Length in bytes of zero-terminated data made of units of the given width.
size_t TerminatedLength(const void* data, size_t width) {
  const unsigned char* p = Bytes(data);
  size_t n = 0;
  for (;;) {
    bool zero = true;
    for (size_t k = 0; k < width; ++k) zero = zero && p[n + k] == 0;
    if (zero) return n;
    n += width;
  }
}

size_t UnitWidth(ASUnicodeFormat format) {
  switch (format) {
    case kUTF16BigEndian:
    case kUTF16HostEndian: return 2;
    case kUTF8: return 1;
    case kUCS4BigEndian:
    case kUCS4HostEndian: return 4;
  }
  host::Raise(genErrBadParm);
}

std::u16string DecodeUnicode(const void* data, size_t nBytes, ASUnicodeFormat format) {
  std::u16string out;
  if (!data) return out;
  const unsigned char* p = Bytes(data);
  switch (format) {
    case kUTF8: {
      if (nBytes >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3, nBytes -= 3;
      return host::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(p), nBytes));
    }
    case kUTF16BigEndian:
    case kUTF16HostEndian: {
      size_t n = nBytes / 2;
      out.resize(n);
      for (size_t i = 0; i < n; ++i) {
        if (format == kUTF16BigEndian) out[i] = static_cast<char16_t>((p[2 * i] << 8) | p[2 * i + 1]);
        else std::memcpy(&out[i], p + 2 * i, 2);
      }
      if (!out.empty() && out[0] == 0xFEFF) out.erase(0, 1);
      return out;
    }
    case kUCS4BigEndian:
    case kUCS4HostEndian: {
      size_t n = nBytes / 4;
      for (size_t i = 0; i < n; ++i) {
        char32_t cp;
        if (format == kUCS4BigEndian)
          cp = (char32_t(p[4 * i]) << 24) | (char32_t(p[4 * i + 1]) << 16) | (char32_t(p[4 * i + 2]) << 8) |
               p[4 * i + 3];
        else std::memcpy(&cp, p + 4 * i, 4);
        if (i == 0 && cp == 0xFEFF) continue;
        AppendUtf16(out, cp);
      }
      return out;
    }
  }
  host::Raise(genErrBadParm);
}

// A PDF text string: UTF-16BE after FE FF, UTF-8 after EF BB BF, otherwise
// PDFDocEncoding.
std::u16string DecodePDText(const char* data, size_t nBytes) {
  const unsigned char* p = Bytes(data);
  if (nBytes >= 2 && p[0] == 0xFE && p[1] == 0xFF) return DecodeUnicode(p, nBytes, kUTF16BigEndian);
  if (nBytes >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return DecodeUnicode(p, nBytes, kUTF8);
  std::u16string out(nBytes, u'\0');
  for (size_t i = 0; i < nBytes; ++i) out[i] = DocToUnicode(p[i]);
  return out;
}

size_t PDTextTerminatedLength(const char* data) {
  const unsigned char* p = Bytes(data);
  if (p[0] == 0xFE && p[1] == 0xFF) return 2 + TerminatedLength(p + 2, 2);
  return std::strlen(data);
}

// Allocates with the host allocator, so the plug-in frees it with ASfree.
template <class T>
T* HostCopy(const void* bytes, size_t nBytes, size_t terminatorBytes) {
  void* mem = hostimpl::ASmalloc(nBytes + terminatorBytes);
  if (!mem) host::Raise(genErrNoMemory);
  if (nBytes) std::memcpy(mem, bytes, nBytes);
  std::memset(static_cast<char*>(mem) + nBytes, 0, terminatorBytes);
  return static_cast<T*>(mem);
}

ASText NewText(std::u16string units) {
  try {
    ASText t = new _t_ASTextRec;
    t->units = std::move(units);
    return t;
  } catch (const std::bad_alloc&) {
    host::Raise(genErrNoMemory);
  }
}

}  // namespace

namespace host {

namespace {
// Decodes UTF-8; counts the ill-formed sequences it replaced.
std::u16string DecodeUtf8(std::string_view s, size_t* bad) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    win::unicode::Decoded d = win::unicode::DecodeUtf8(s, i);
    if (!d.valid) ++*bad;
    AppendUtf16(out, d.cp);
    i += d.units;
  }
  return out;
}
}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
  size_t bad = 0;
  return DecodeUtf8(s, &bad);
}

std::string Utf16ToUtf8(std::u16string_view s) { return win::unicode::Utf16ToUtf8(s); }

bool IsValidUtf8(std::string_view bytes) {
  // Checked without making the wide text: every key and string of the
  // settings is checked each time they are written or compared with the
  // file, and nearly all of them are plain ASCII.
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    win::unicode::Decoded d = win::unicode::DecodeUtf8(bytes, i);
    if (!d.valid) return false;
    i += d.units;
  }
  return true;
}

bool HasOnlyPairedSurrogates(std::u16string_view s) {
  for (size_t i = 0; i < s.size();) {
    win::unicode::Decoded d = win::unicode::DecodeUtf16(s, i);
    if (!d.valid) return false;
    i += d.units;
  }
  return true;
}

std::string TextToUtf8(ASConstText text) { return text ? Utf16ToUtf8(text->units) : std::string(); }

ASText TextFromUtf8(std::string_view utf8) { return NewText(Utf8ToUtf16(utf8)); }

}  // namespace host

namespace hostimpl {

ASText ASTextNew(void) { return NewText({}); }

ASText ASTextFromUnicode(const ASUTF16Val* ucsValue, ASUnicodeFormat format) {
  size_t width = UnitWidth(format);
  return NewText(DecodeUnicode(ucsValue, ucsValue ? TerminatedLength(ucsValue, width) : 0, format));
}

ASText ASTextFromSizedUnicode(const ASUTF16Val* ucsValue, ASUnicodeFormat format, ASTArraySize len) {
  UnitWidth(format);
  return NewText(DecodeUnicode(ucsValue, CheckedLength(len), format));
}

ASText ASTextFromEncoded(const char* str, ASHostEncoding) {
  return NewText(DecodeUnicode(str, str ? std::strlen(str) : 0, kUTF8));
}

ASText ASTextFromSizedEncoded(const char* str, ASTArraySize len, ASHostEncoding) {
  return NewText(DecodeUnicode(str, CheckedLength(len), kUTF8));
}

// Script text of the Unicode script is a UTF-16BE string with its mark;
// every other script is host text, that is UTF-8.
ASText ASTextFromScriptText(const char* str, ASScript script) {
  if (str && script == kASEUnicodeScript && Bytes(str)[0] == 0xFE && Bytes(str)[1] == 0xFF)
    return NewText(DecodeUnicode(str, 2 + TerminatedLength(str + 2, 2), kUTF16BigEndian));
  return ASTextFromEncoded(str, kASUTF8HostEncoding);
}

ASText ASTextFromPDText(const char* pdText) {
  return NewText(pdText ? DecodePDText(pdText, PDTextTerminatedLength(pdText)) : std::u16string());
}

ASText ASTextFromSizedPDText(const char* pdText, ASTArraySize length) {
  size_t n = CheckedLength(length);
  return NewText(pdText ? DecodePDText(pdText, n) : std::u16string());
}

void ASTextSetUnicode(ASText str, const ASUTF16Val* ucsValue, ASUnicodeFormat format) {
  if (format == kUTF16HostEndian) {  // the host's own texts (every word of a search): a plain copy
    std::u16string& units = Need(str)->units;
    if (ucsValue) units.assign(ucsValue);
    else units.clear();
    if (!units.empty() && units[0] == 0xFEFF) units.erase(0, 1);  // as DecodeUnicode: no byte-order mark
    return;
  }
  size_t width = UnitWidth(format);
  Need(str)->units = DecodeUnicode(ucsValue, ucsValue ? TerminatedLength(ucsValue, width) : 0, format);
}

void ASTextSetSizedUnicode(ASText str, const ASUTF16Val* ucsValue, ASUnicodeFormat format, ASTArraySize len) {
  UnitWidth(format);
  Need(str)->units = DecodeUnicode(ucsValue, CheckedLength(len), format);
}

void ASTextSetEncoded(ASText str, const char* text, ASHostEncoding) {
  Need(str)->units = DecodeUnicode(text, text ? std::strlen(text) : 0, kUTF8);
}

void ASTextSetSizedEncoded(ASText str, const char* text, ASTArraySize len, ASHostEncoding) {
  Need(str)->units = DecodeUnicode(text, CheckedLength(len), kUTF8);
}

void ASTextSetPDText(ASText str, const char* pdText) {
  Need(str)->units = pdText ? DecodePDText(pdText, PDTextTerminatedLength(pdText)) : std::u16string();
}

void ASTextSetSizedPDText(ASText str, const char* pdText, ASTArraySize length) {
  size_t n = CheckedLength(length);
  Need(str)->units = pdText ? DecodePDText(pdText, n) : std::u16string();
}

const ASUTF16Val* ASTextGetUnicode(ASConstText str) { return Need(str)->units.c_str(); }

ASUTF16Val* ASTextGetUnicodeCopy(ASConstText str, ASUnicodeFormat format) {
  const std::u16string& u = Need(str)->units;
  std::string bytes;
  switch (format) {
    case kUTF8: bytes = host::Utf16ToUtf8(u); return HostCopy<ASUTF16Val>(bytes.data(), bytes.size(), 1);
    case kUTF16HostEndian: return HostCopy<ASUTF16Val>(u.data(), u.size() * 2, 2);
    case kUTF16BigEndian:
      for (char16_t c : u) bytes.push_back(static_cast<char>(c >> 8)), bytes.push_back(static_cast<char>(c & 0xFF));
      return HostCopy<ASUTF16Val>(bytes.data(), bytes.size(), 2);
    case kUCS4BigEndian:
    case kUCS4HostEndian:
      ForEachCodePoint(u, [&](char32_t cp) {
        if (format == kUCS4HostEndian) {
          bytes.append(reinterpret_cast<const char*>(&cp), 4);
        } else {
          for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((cp >> shift) & 0xFF));
        }
      });
      return HostCopy<ASUTF16Val>(bytes.data(), bytes.size(), 4);
  }
  host::Raise(genErrBadParm);
}

const char* ASTextGetEncoded(ASConstText str, ASHostEncoding) {
  Need(str)->encoded = host::Utf16ToUtf8(str->units);
  return str->encoded.c_str();
}

char* ASTextGetEncodedCopy(ASConstText str, ASHostEncoding) {
  std::string s = host::Utf16ToUtf8(Need(str)->units);
  return HostCopy<char>(s.data(), s.size(), 1);
}

char* ASTextGetPDTextCopy(ASConstText str, ASTArraySize* length) {
  const std::u16string& u = Need(str)->units;
  std::string bytes;
  bool doc = true;
  for (char16_t c : u) {
    int b = UnicodeToDoc(c);
    if (b < 0) {
      doc = false;
      break;
    }
    bytes.push_back(static_cast<char>(b));
  }
  if (!doc) {
    bytes.assign("\xFE\xFF");
    for (char16_t c : u) bytes.push_back(static_cast<char>(c >> 8)), bytes.push_back(static_cast<char>(c & 0xFF));
  }
  if (length) *length = static_cast<ASTArraySize>(bytes.size());
  return HostCopy<char>(bytes.data(), bytes.size(), 2);
}

ASTArraySize ASTextGetSize(ASConstText str) { return static_cast<ASTArraySize>(Need(str)->units.size() * 2); }

ASBool ASTextIsEmpty(ASConstText str) { return !str || str->units.empty(); }

ASText ASTextDup(ASConstText str) { return NewText(Need(str)->units); }

void ASTextCopy(ASText to, ASConstText from) {
  if (Need(to) != Need(from)) to->units = from->units;
}

void ASTextCat(ASText to, ASConstText from) {
  std::u16string tail = Need(from)->units;  // `from` may be `to`
  Need(to)->units += tail;
}

ASInt32 ASTextCmp(ASConstText str1, ASConstText str2) {
  int c = Need(str1)->units.compare(Need(str2)->units);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void ASTextMakeEmpty(ASText str) { Need(str)->units.clear(); }

void ASTextDestroy(ASText str) { delete str; }

ASHostEncoding ASScriptToHostEncoding(ASScript) { return kASUTF8HostEncoding; }

ASHostEncoding ASGetHostEncoding(void) { return kASUTF8HostEncoding; }

}  // namespace hostimpl
