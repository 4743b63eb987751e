// Cabinets in streams: one JSON document, described for users in
// docs/settings-file-format.md.
//
//   {
//     "FolinarCabinet": 1,
//     "entries": { "<key>": { "<type>": <value> }, ... }
//   }
//
// Every entry is an object of one member whose name is the entry's type, so
// each type reads back as itself, and keys come out sorted, so the same
// cabinet always gives the same bytes. Pointers are not written. Reading
// raises fileErrBadFile for anything that is not such a document; the
// readers of settings files take that as "no cabinet".
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <locale.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ASTextImpl.h"
#include "Cabinet.h"
#include "HostCore.h"

namespace {

using nlohmann::json;

constexpr const char* kSignature = "FolinarCabinet";
constexpr int kFormatVersion = 1;
constexpr size_t kMaxStreamBytes = 64u << 20;

[[noreturn]] void Bad() { host::Raise(fileErrBadFile); }

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const unsigned char* p, size_t n) {
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  for (size_t i = 0; i < n; i += 3) {
    unsigned v = p[i] << 16 | (i + 1 < n ? p[i + 1] << 8 : 0) | (i + 2 < n ? p[i + 2] : 0);
    out.push_back(kB64[v >> 18]);
    out.push_back(kB64[(v >> 12) & 63]);
    out.push_back(i + 1 < n ? kB64[(v >> 6) & 63] : '=');
    out.push_back(i + 2 < n ? kB64[v & 63] : '=');
  }
  return out;
}

// Whitespace (a person may wrap long values) and missing padding are fine;
// any other character, or padding before the end, is not. Whether the text
// reads, and its bytes in out when given.
bool ReadBase64(const std::string& s, std::string* out) {
  unsigned acc = 0;
  int bits = 0;
  bool padding = false;
  for (char c : s) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    const char* at = c ? std::strchr(kB64, c) : nullptr;
    if (!at || padding) return false;
    acc = (acc << 6) | static_cast<unsigned>(at - kB64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      if (out) out->push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return bits < 6;  // a lone trailing character carries no whole byte
}

std::string FromBase64(const std::string& s) {
  std::string out;
  if (!ReadBase64(s, &out)) Bad();
  return out;
}

std::string Hex(const unsigned char* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) out.push_back(digits[p[i] >> 4]), out.push_back(digits[p[i] & 15]);
  return out;
}

std::string FromHex(const std::string& s) {
  auto nibble = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    Bad();
  };
  if (s.size() % 2) Bad();
  std::string out;
  for (size_t i = 0; i < s.size(); i += 2) out.push_back(static_cast<char>(nibble(s[i]) << 4 | nibble(s[i + 1])));
  return out;
}

char* HostString(const std::string& s) {
  if (s.find('\0') != std::string::npos) Bad();  // a C string cannot hold it
  char* out = static_cast<char*>(hostimpl::ASmalloc(s.size() + 1));
  if (!out) host::Raise(genErrNoMemory);
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

// The text of a cabinet is written directly, laid out as the JSON library
// lays out a tree with an indent of 2 (the files written before read the
// same, byte for byte), without building the tree: a remembered job of
// thousands of files would otherwise be held twice over in memory.
//
// When `verbatim` is set, a sub-cabinet not yet read is written as the
// text it was read from: what a comparison with that text needs, not what
// a file is given.
//
// With a `sink`, the text is handed on in pieces as it is made (an entry
// at a time, once some tens of kilobytes are waiting) rather than kept
// whole: the settings of a remembered job of thousands of files are
// megabytes of text, which a write to a file or a comparison with the
// file's text needs only a piece at a time.
struct TextSink {
  virtual void Put(std::string_view piece) = 0;

 protected:
  ~TextSink() = default;
};

struct TextWriter {
  std::string& out;
  bool verbatim = false;
  TextSink* sink = nullptr;

  static constexpr size_t kPieceBytes = 64 << 10;
  // Hands what is waiting to the sink (with none, the text stays whole).
  void Spill() {
    if (sink && !out.empty()) {
      sink->Put(out);
      out.clear();
    }
  }

  void Indent(int n) { out.append(static_cast<size_t>(n), ' '); }
  void Scalar(const json& j) { out += j.dump(); }
  // A string of valid UTF-8 quoted as the JSON library quotes it (the
  // bytes of files written before stay the same): the two-character
  // escapes, \u00XX for other control characters, every other byte as it
  // is. A tree value and an output of the library's per string were most
  // of the comparison of the settings with their file at every unload.
  void Quoted(std::string_view s) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += '"';
    size_t plain = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      out.append(s.data() + plain, i - plain);
      plain = i + 1;
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          out += "\\u00";
          out += kDigits[c >> 4];
          out += kDigits[c & 15];
      }
    }
    out.append(s.data() + plain, s.size() - plain);
    out += '"';
  }
  // A one-member object, {"type": value}, the value written by `value`.
  template <typename Value>
  void Typed(const char* type, int indent, Value value) {
    out += "{\n";
    Indent(indent + 2);
    out += '"';
    out += type;
    out += "\": ";
    value();
    out += '\n';
    Indent(indent);
    out += '}';
  }

  void Value(const host::CabValue& v, int depth, int indent) {
    switch (v.type) {
      case kASValueBool: return Typed("bool", indent, [&] { out += v.b ? "true" : "false"; });
      case kASValueInteger: return Typed("int", indent, [&] { out += std::to_string(v.i); });
      case kASValueDouble:
        if (std::isnan(v.d)) return Typed("double", indent, [&] { out += "\"nan\""; });
        if (std::isinf(v.d)) return Typed("double", indent, [&] { out += v.d > 0 ? "\"inf\"" : "\"-inf\""; });
        return Typed("double", indent, [&] { Scalar(json(v.d)); });
      case kASValueAtom: {
        const char* name = v.atom == ASAtomNull ? nullptr : hostimpl::ASAtomGetString(v.atom);
        if (!name) return Typed("atom", indent, [&] { out += "null"; });
        if (!host::IsValidUtf8(name)) host::Raise(genErrBadParm);
        return Typed("atom", indent, [&] { Quoted(name); });
      }
      case kASValueString:
        if (host::IsValidUtf8(v.str)) return Typed("string", indent, [&] { Quoted(v.str); });
        return Typed("stringHex", indent,
                     [&] { Quoted(Hex(reinterpret_cast<const unsigned char*>(v.str), std::strlen(v.str))); });
      case kASValueText: {
        const std::u16string& u = v.text->units;
        if (host::HasOnlyPairedSurrogates(u)) return Typed("text", indent, [&] { Quoted(host::Utf16ToUtf8(u)); });
        std::string be;
        for (char16_t c : u) be.push_back(static_cast<char>(c >> 8)), be.push_back(static_cast<char>(c & 0xFF));
        return Typed("textHex", indent,
                     [&] { Quoted(Hex(reinterpret_cast<const unsigned char*>(be.data()), be.size())); });
      }
      case kASValueBinary:
        return Typed("binary", indent, [&] {
          Quoted(Base64(static_cast<const unsigned char*>(v.blob), static_cast<size_t>(v.blobSize)));
        });
      case kASValueCabinet: return Typed("cab", indent, [&] { Entries(v.cab, depth + 1, indent + 2); });
      case kASValueNull:
      default: return Typed("null", indent, [&] { out += "null"; });
    }
  }

  void Entries(ASConstCab cab, int depth, int indent) {
    if (depth > host::kMaxCabDepth) host::Raise(genErrBadParm);  // it could not be read back
    if (verbatim && cab->deferred) {
      std::string_view text(cab->deferred->data() + cab->deferredBegin, cab->deferredEnd - cab->deferredBegin);
      if (sink) {
        Spill();
        sink->Put(text);
      } else {
        out.append(text);
      }
      return;
    }
    bool first = true;
    for (const auto& [key, value] : cab->Entries()) {
      if (value.type == kASValuePointer) {
        if (verbatim) host::Raise(genErrBadParm);  // a text cannot say it holds one
        continue;
      }
      if (!host::IsValidUtf8(key)) host::Raise(genErrBadParm);
      out += first ? "{\n" : ",\n";
      first = false;
      Indent(indent + 2);
      Quoted(key);
      out += ": ";
      Value(value, depth, indent + 2);
      if (out.size() >= kPieceBytes) Spill();
    }
    if (first) {
      out += "{}";
      return;
    }
    out += '\n';
    Indent(indent);
    out += '}';
  }
};

// Where the entries object of a cabinet at this depth stands in a stream:
// the top one is the document's "entries" (indent 2), and each level
// below sits inside {"cab": ...} inside its key (4 more).
int EntriesIndent(int depth) { return 4 * depth - 2; }

struct CabDeleter {
  void operator()(ASCab cab) const { hostimpl::ASCabDestroy(cab); }
};
using CabHolder = std::unique_ptr<_t_ASCabinetRec, CabDeleter>;

// The entry types a stream names, and the one a name stands for.
enum class EntryType { Bool, Int, Double, Atom, String, StringHex, Text, TextHex, Binary, Null, Cab, Unknown };

EntryType TypeNamed(std::string_view name) {
  // By length first: every entry names its type, so this runs once an entry.
  switch (name.size()) {
    case 3:
      if (name == "int") return EntryType::Int;
      if (name == "cab") return EntryType::Cab;
      break;
    case 4:
      if (name == "bool") return EntryType::Bool;
      if (name == "atom") return EntryType::Atom;
      if (name == "text") return EntryType::Text;
      if (name == "null") return EntryType::Null;
      break;
    case 6:
      if (name == "double") return EntryType::Double;
      if (name == "string") return EntryType::String;
      if (name == "binary") return EntryType::Binary;
      break;
    case 7:
      if (name == "textHex") return EntryType::TextHex;
      break;
    case 9:
      if (name == "stringHex") return EntryType::StringHex;
      break;
    default: break;
  }
  return EntryType::Unknown;
}

// A value that is not an object nor an array, as the reader met it.
struct Scalar {
  enum Kind { Null, False, True, Number, String } kind = Null;
  std::string_view number;              // Number: its text
  bool integer = false;                 // Number: without fraction or exponent
  const std::string* string = nullptr;  // String: its characters, escapes resolved
  bool holdsZero = false;               // String: a zero among them (from an escape)
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether FromHex takes the text, and whether what it gives holds a zero
// byte (which no C string can).
bool HexReads(const std::string& s, bool* holdsZero) {
  if (s.size() % 2) return false;
  *holdsZero = false;
  for (size_t i = 0; i < s.size(); i += 2) {
    int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    if (hi == 0 && lo == 0) *holdsZero = true;
  }
  return true;
}

// An integer's value as the format reads it: a negative one that a 64-bit
// signed number holds, or another that a 64-bit unsigned one holds; any
// other number reads as a floating-point one.
struct IntegerValue {
  bool fits = false, negative = false;
  int64_t i = 0;
  uint64_t u = 0;
};

IntegerValue ReadInteger(std::string_view text) {
  IntegerValue v;
  const char* end = text.data() + text.size();
  v.negative = !text.empty() && text[0] == '-';
  auto r = v.negative ? std::from_chars(text.data(), end, v.i) : std::from_chars(text.data(), end, v.u);
  v.fits = r.ec == std::errc() && r.ptr == end;
  return v;
}

double NumberValue(const Scalar& s) {
  if (s.integer) {
    IntegerValue v = ReadInteger(s.number);
    if (v.fits) return v.negative ? static_cast<double>(v.i) : static_cast<double>(v.u);
  }
  // Read in the C locale, whatever the process's locale says a decimal
  // point is.
  static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  std::string text(s.number);
  return c ? strtod_l(text.c_str(), nullptr, c) : std::strtod(text.c_str(), nullptr);
}

// Checks one entry's value against its type and, given a cabinet, puts it
// there under the key. False for a value its type cannot hold.
bool PutScalar(ASCab into, const char* key, EntryType type, const Scalar& v) {
  const bool isString = v.kind == Scalar::String;
  switch (type) {
    case EntryType::Bool:
      if (v.kind != Scalar::True && v.kind != Scalar::False) return false;
      if (into) hostimpl::ASCabPutBool(into, key, v.kind == Scalar::True);
      return true;
    case EntryType::Int: {
      if (v.kind != Scalar::Number || !v.integer) return false;
      IntegerValue n = ReadInteger(v.number);
      if (!n.fits || (n.negative ? n.i < INT32_MIN : n.u > INT32_MAX)) return false;
      if (into) hostimpl::ASCabPutInt(into, key, n.negative ? static_cast<ASInt32>(n.i) : static_cast<ASInt32>(n.u));
      return true;
    }
    case EntryType::Double: {
      double d;
      if (v.kind == Scalar::Number) {
        if (!into) return true;
        d = NumberValue(v);
      } else if (isString && *v.string == "nan") {
        d = std::numeric_limits<double>::quiet_NaN();
      } else if (isString && *v.string == "inf") {
        d = std::numeric_limits<double>::infinity();
      } else if (isString && *v.string == "-inf") {
        d = -std::numeric_limits<double>::infinity();
      } else {
        return false;
      }
      if (into) hostimpl::ASCabPutDouble(into, key, d);
      return true;
    }
    case EntryType::Atom:
      if (v.kind != Scalar::Null && !isString) return false;
      if (into)
        hostimpl::ASCabPutAtom(into, key, isString ? hostimpl::ASAtomFromString(v.string->c_str()) : ASAtomNull);
      return true;
    case EntryType::String:
      if (!isString || v.holdsZero) return false;
      if (into) hostimpl::ASCabPutString(into, key, HostString(*v.string));
      return true;
    case EntryType::StringHex: {
      bool zero = false;
      if (!isString || !HexReads(*v.string, &zero) || zero) return false;
      if (into) hostimpl::ASCabPutString(into, key, HostString(FromHex(*v.string)));
      return true;
    }
    case EntryType::Text:
      if (!isString) return false;
      if (into) hostimpl::ASCabPutText(into, key, host::TextFromUtf8(*v.string));
      return true;
    case EntryType::TextHex: {
      bool zero = false;
      if (!isString || !HexReads(*v.string, &zero) || v.string->size() % 4) return false;
      if (!into) return true;
      std::string be = FromHex(*v.string);
      ASText t = hostimpl::ASTextNew();
      for (size_t i = 0; i < be.size(); i += 2)
        t->units.push_back(
            static_cast<char16_t>(static_cast<unsigned char>(be[i]) << 8 | static_cast<unsigned char>(be[i + 1])));
      hostimpl::ASCabPutText(into, key, t);
      return true;
    }
    case EntryType::Binary: {
      if (!isString || !ReadBase64(*v.string, nullptr)) return false;
      if (!into) return true;
      std::string bytes = FromBase64(*v.string);
      void* blob = hostimpl::ASmalloc(bytes.size() ? bytes.size() : 1);
      if (!blob) host::Raise(genErrNoMemory);
      std::memcpy(blob, bytes.data(), bytes.size());
      hostimpl::ASCabPutBinary(into, key, blob, static_cast<ASTArraySize>(bytes.size()));
      return true;
    }
    case EntryType::Null:
      if (v.kind != Scalar::Null) return false;
      if (into) hostimpl::ASCabPutNull(into, key);
      return true;
    case EntryType::Cab:
    case EntryType::Unknown: return false;
  }
  return false;
}

// Reads a cabinet's text in one pass over it, without copying it: the JSON
// (comments allowed) and every entry at every depth are checked as they
// would be built, and one level is built. Each sub-cabinet of that level
// keeps the place of its text and is built when first asked for
// (host::ReadDeferredCab), by a reader of that text alone. A large settings
// file thus costs one scan at start, not a tree of it. The walk keeps its
// own stack, so no nesting of the text can exhaust the program's; the
// nesting of a member passed over (any JSON at all) costs one bit a level
// on it, since all a level needs is whether it is an object or an array.
class TextReader {
 public:
  TextReader(std::shared_ptr<const host::StreamText> text, size_t begin, size_t end)
      : m_text(std::move(text)), m_p(m_text->data() + begin), m_end(m_text->data() + end) {}

  // The whole stream: the document, its signature, and the top cabinet's
  // entries built into `top` (which the caller gives empty).
  bool ReadDocument(ASCab top) {
    m_into = top;
    if (m_p < m_end && static_cast<unsigned char>(*m_p) == 0xEF) {
      if (m_end - m_p < 3 || static_cast<unsigned char>(m_p[1]) != 0xBB || static_cast<unsigned char>(m_p[2]) != 0xBF)
        return false;
      m_p += 3;
    }
    if (!Space() || Next() != '{') return false;
    ++m_p;
    m_stack.push_back({Kind::Document});
    return Walk();
  }

  // One cabinet's entries object, at `depth`, built into `into`.
  bool ReadEntries(ASCab into, int depth) {
    m_into = into;
    if (depth > host::kMaxCabDepth || !Space() || Next() != '{') return false;
    ++m_p;
    m_stack.push_back({Kind::Entries, true, depth});
    return Walk();
  }

 private:
  enum class Kind : unsigned char { Document, Entries, Entry };
  enum class Member : unsigned char { Other, Signature, Entries };
  struct Frame {
    Kind kind;
    bool build = false;                   // Entries, Entry: the level being built
    int depth = 0;                        // Entries, Entry: the cabinet's depth
    unsigned types = 0;                   // Entry: the types it names, one bit each
    EntryType type = EntryType::Unknown;  // Entry: the last named
    Member member = Member::Other;        // Document: the last member named
    std::string key;                      // Entries being built: the last key
  };
  enum class State { First, Next, After };  // in a container: just opened, after a comma, after a value

  bool Skipping() const { return !m_skipped.empty(); }
  // The innermost container is an object (not an array).
  bool InObject() const { return Skipping() ? !m_skipped.back() : true; }

  int Next() const { return m_p < m_end && *m_p ? static_cast<unsigned char>(*m_p) : -1; }
  size_t Offset() const { return static_cast<size_t>(m_p - m_text->data()); }

  // Whitespace. Most of it is short (none or one space between tokens),
  // passed a byte at a time; the rest is a written file's indentation,
  // most of its bytes, which follows a line break and is passed sixteen
  // bytes at a time (eight where the processor has no vector instructions
  // for it).
  void SkipWhite() {
    const char* p = m_p;
    while (p < m_end) {
      const char c = *p;
      if (c != '\n') {
        if (c != ' ' && c != '\t' && c != '\r') break;
        ++p;
        continue;
      }
      ++p;
#if defined(__SSE2__)
      const __m128i spaces = _mm_set1_epi8(' ');
      while (m_end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, spaces))) & 0xFFFFu;
        if (others) {
          p += std::countr_zero(others);
          break;
        }
        p += 16;
      }
#else
      while (m_end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        const uint64_t others = word ^ 0x2020202020202020ull;  // a byte other than a space is not zero
        if (others) {
          if constexpr (std::endian::native == std::endian::little) p += std::countr_zero(others) / 8;
          else p += std::countl_zero(others) / 8;
          break;
        }
        p += 8;
      }
#endif
    }
    m_p = p;
  }

  // Whitespace and comments; false for a comment that is not one. Most
  // calls meet a token at once (a quote after a brace, a colon after a
  // name), one space before one (between a name and its value), or a line
  // break and the indentation of a written file before one: those are
  // looked at in place, from `p`, which is left after them.
  [[gnu::always_inline]] bool SpaceFrom(const char*& p) {
    auto token = [this](const char* at) {
      const int c = at < m_end ? static_cast<unsigned char>(*at) : 0;
      return c > ' ' && c != '/';
    };
    const int first = p < m_end ? static_cast<unsigned char>(*p) : 0;
    if (first > ' ') {
      if (first != '/') return true;
    } else if (first == ' ') {
      if (token(p + 1)) {
        ++p;
        return true;
      }
    }
#if defined(__SSE2__)
    else if (first == '\n') {
      for (const char* q = p + 1; m_end - q >= 16; q += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const unsigned others =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')))) & 0xFFFFu;
        if (others) {
          q += std::countr_zero(others);
          if (!token(q)) break;
          p = q;
          return true;
        }
      }
    }
#endif
    m_p = p;
    const bool ok = SpaceAndComments();
    p = m_p;
    return ok;
  }

  [[gnu::always_inline]] bool Space() {
    const char* p = m_p;
    const bool ok = SpaceFrom(p);
    m_p = p;
    return ok;
  }

  [[gnu::noinline]] bool SpaceAndComments() {
    for (;;) {
      SkipWhite();
      if (m_p >= m_end || *m_p != '/') return true;
      ++m_p;
      if (m_p < m_end && *m_p == '/') {
        while (++m_p < m_end && *m_p != '\n' && *m_p != '\r' && *m_p != '\0') {
        }
        if (m_p < m_end) ++m_p;
      } else if (m_p < m_end && *m_p == '*') {
        ++m_p;
        for (;;) {
          if (m_p >= m_end || *m_p == '\0') return false;
          if (*m_p++ != '*') continue;
          if (m_p < m_end && *m_p == '/') {
            ++m_p;
            break;
          }
        }
      } else {
        return false;
      }
    }
  }

  bool Continuation(unsigned char low, unsigned char high) {
    if (m_p >= m_end) return false;
    auto c = static_cast<unsigned char>(*m_p);
    if (c < low || c > high) return false;
    ++m_p;
    return true;
  }

  bool CodeUnit(int* unit) {
    if (m_end - m_p < 4) return false;
    int v = 0;
    for (int k = 0; k < 4; ++k) {
      int d = HexDigit(m_p[k]);
      if (d < 0) return false;
      v = v << 4 | d;
    }
    m_p += 4;
    *unit = v;
    return true;
  }

  static void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Passes the bytes of a string that stand for themselves, sixteen or
  // eight at a time, and stops at or before the first that does not (a
  // quote, a backslash, a control character, or a byte of a longer UTF-8
  // sequence).
  void SkipPlain() { m_p = PlainEnd(m_p); }

  [[gnu::always_inline]] const char* PlainEnd(const char* p) const {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(' ');
    while (m_end - p >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // Signed bytes: those of 0x80 and above are below a space too.
      const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                         _mm_cmplt_epi8(bytes, space));
      const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(stops));
      if (found) return p + std::countr_zero(found);
      p += 16;
    }
#endif
    // Per byte b, (b - k) & ~b has its top bit set when b < k; a borrow
    // carries only towards later bytes (on a little-endian machine), so
    // the first byte it marks is exact.
    if constexpr (std::endian::native == std::endian::little) {
      constexpr uint64_t kOnes = 0x0101010101010101ull, kTops = 0x8080808080808080ull;
      while (m_end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        const uint64_t quotes = word ^ (kOnes * '"'), backslashes = word ^ (kOnes * '\\');
        const uint64_t stops = (((quotes - kOnes) & ~quotes) | ((backslashes - kOnes) & ~backslashes) |
                                ((word - kOnes * 0x20) & ~word) | word) &
                               kTops;
        if (stops) {
          p += std::countr_zero(stops) / 8;
          break;
        }
        p += 8;
      }
    }
    return p;
  }

  // A string at its opening quote, into `out` with escapes resolved: well
  // formed UTF-8, no control character, escapes of paired surrogates only.
  bool ReadString(std::string& out) {
    out.clear();
    m_zero = false;
    ++m_p;
    for (;;) {
      const char* run = m_p;
      SkipPlain();
      while (m_p < m_end) {
        auto c = static_cast<unsigned char>(*m_p);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++m_p;
      }
      out.append(run, static_cast<size_t>(m_p - run));
      if (m_p >= m_end) return false;
      auto c = static_cast<unsigned char>(*m_p);
      const char* start = m_p++;
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c == '\\') {
        if (m_p >= m_end) return false;
        switch (*m_p++) {
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          case '/': out += '/'; break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          case 'u': {
            int first = 0, second = 0;
            if (!CodeUnit(&first)) return false;
            unsigned cp = static_cast<unsigned>(first);
            if (first >= 0xD800 && first <= 0xDBFF) {
              if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u') return false;
              m_p += 2;
              if (!CodeUnit(&second) || second < 0xDC00 || second > 0xDFFF) return false;
              cp = 0x10000 + ((static_cast<unsigned>(first) - 0xD800) << 10) + (static_cast<unsigned>(second) - 0xDC00);
            } else if (first >= 0xDC00 && first <= 0xDFFF) {
              return false;
            }
            if (cp == 0) m_zero = true;
            AppendUtf8(out, cp);
            break;
          }
          default: return false;
        }
        continue;
      }
      bool ok;
      if (c >= 0xC2 && c <= 0xDF) ok = Continuation(0x80, 0xBF);
      else if (c == 0xE0) ok = Continuation(0xA0, 0xBF) && Continuation(0x80, 0xBF);
      else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        ok = Continuation(0x80, 0xBF) && Continuation(0x80, 0xBF);
      else if (c == 0xED) ok = Continuation(0x80, 0x9F) && Continuation(0x80, 0xBF);
      else if (c == 0xF0) ok = Continuation(0x90, 0xBF) && Continuation(0x80, 0xBF) && Continuation(0x80, 0xBF);
      else if (c >= 0xF1 && c <= 0xF3)
        ok = Continuation(0x80, 0xBF) && Continuation(0x80, 0xBF) && Continuation(0x80, 0xBF);
      else if (c == 0xF4) ok = Continuation(0x80, 0x8F) && Continuation(0x80, 0xBF) && Continuation(0x80, 0xBF);
      else ok = false;
      if (!ok) return false;
      out.append(start, static_cast<size_t>(m_p - start));
    }
  }

  bool Digits() {
    if (m_p >= m_end || *m_p < '0' || *m_p > '9') return false;
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
    return true;
  }

  // A number, a string or a literal at the current character.
  bool ReadScalar(Scalar& s) {
    int c = Next();
    if (c == '"') {
      s.kind = Scalar::String;
      s.string = &m_value;
      const bool read = ReadString(m_value);
      s.holdsZero = m_zero;
      return read;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      const char* start = m_p;
      if (*m_p == '-') ++m_p;
      if (m_p < m_end && *m_p == '0') ++m_p;
      else if (!Digits()) return false;
      s.integer = true;
      if (m_p < m_end && *m_p == '.') {
        ++m_p;
        s.integer = false;
        if (!Digits()) return false;
      }
      if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
        ++m_p;
        s.integer = false;
        if (m_p < m_end && (*m_p == '+' || *m_p == '-')) ++m_p;
        if (!Digits()) return false;
      }
      s.kind = Scalar::Number;
      s.number = std::string_view(start, static_cast<size_t>(m_p - start));
      // A number no double holds is no number, wherever it stands.
      return (s.integer && ReadInteger(s.number).fits) || std::isfinite(NumberValue(s));
    }
    auto literal = [&](std::string_view word, Scalar::Kind kind) {
      if (static_cast<size_t>(m_end - m_p) < word.size() || std::string_view(m_p, word.size()) != word) return false;
      m_p += word.size();
      s.kind = kind;
      return true;
    };
    if (c == 't') return literal("true", Scalar::True);
    if (c == 'f') return literal("false", Scalar::False);
    if (c == 'n') return literal("null", Scalar::Null);
    return false;
  }

  // A member's name in the innermost object.
  bool OnKey(const std::string& name) {
    if (Skipping()) return true;
    Frame& f = m_stack.back();
    switch (f.kind) {
      case Kind::Document:
        f.member = name == "entries" ? Member::Entries : name == kSignature ? Member::Signature : Member::Other;
        return true;
      case Kind::Entries:
        if (m_zero) return false;  // the name just read holds a zero
        if (f.build) f.key = name;
        return true;
      case Kind::Entry:
        f.type = TypeNamed(name);
        f.types |= 1u << static_cast<unsigned>(f.type);
        return true;
    }
    return false;
  }

  // An object or array opened where the innermost container takes a value.
  bool Open(bool object) {
    Frame& f = m_stack.back();
    if (Skipping() || (f.kind == Kind::Document && f.member != Member::Entries)) {
      m_skipped.push_back(!object);
      return true;
    }
    switch (f.kind) {
      case Kind::Document:
        if (!object) return false;
        // A second entries object replaces the first.
        hostimpl::ASCabMakeEmpty(m_into);
        m_stack.push_back({Kind::Entries, true, 1});
        return true;
      case Kind::Entries:
        if (!object) return false;
        m_stack.push_back({Kind::Entry, f.build, f.depth});
        return true;
      case Kind::Entry: return false;  // an array (a sub-cabinet is SubCabinet's)
    }
    return false;
  }

  // A scalar where the innermost container takes a value.
  bool OnScalar(const Scalar& s) {
    if (Skipping()) return true;
    Frame& f = m_stack.back();
    switch (f.kind) {
      case Kind::Document:
        if (f.member == Member::Entries) return false;
        if (f.member == Member::Signature) {
          IntegerValue n = s.kind == Scalar::Number && s.integer ? ReadInteger(s.number) : IntegerValue{};
          m_signed = n.fits && !n.negative && n.u == static_cast<uint64_t>(kFormatVersion);
        }
        return true;
      case Kind::Entries: return false;
      case Kind::Entry: {
        ASCab into = f.build ? m_into : nullptr;
        return PutScalar(into, into ? m_stack[m_stack.size() - 2].key.c_str() : nullptr, f.type, s);
      }
    }
    return false;
  }

  // The innermost container closed (the character after it is current).
  bool Close() {
    if (Skipping()) {
      m_skipped.pop_back();
      return true;
    }
    Frame done = std::move(m_stack.back());
    m_stack.pop_back();
    switch (done.kind) {
      case Kind::Document: return m_signed;
      case Kind::Entry: return done.types != 0 && (done.types & (done.types - 1)) == 0;
      case Kind::Entries: return true;
    }
    return false;
  }

  // The levels below the one being built are checked here, not by Walk:
  // they are most of a large file (a remembered job of thousands of files),
  // and their shape is fixed (objects of entries, each an object naming
  // its type, the only containers sub-cabinets), so they are checked as
  // that grammar reads, without a frame per container, without copying the
  // strings that need no more than a look, and with the number checks that
  // need no conversion taking none. What they accept and refuse is exactly
  // what Walk would (the tests read every case through both). Recursion
  // is bounded by the depth a cabinet may have.

  // The checker keeps its place in a local pointer, not in m_p: the text
  // is read as characters, which may alias any member, so a place kept in
  // one is stored again before every byte read. The rare paths that read
  // through the members (a string with escapes, a comment) are handed the
  // place and give it back.

  // A string at its opening quote, passed over when it holds nothing but
  // plain characters; else read whole. False for a string that does not
  // read; `zero` tells whether it holds a zero.
  [[gnu::always_inline]] bool PassString(const char*& p, bool* zero) {
    const char* end = PlainEnd(p + 1);
    if (end < m_end && *end == '"') {
      p = end + 1;
      *zero = false;
      return true;
    }
    m_p = p;
    const bool read = ReadString(m_value);
    p = m_p;
    *zero = m_zero;
    return read;
  }

  // An entry's type name at its opening quote.
  [[gnu::always_inline]] bool ReadTypeName(const char*& p, EntryType* type) {
    const char* end = PlainEnd(p + 1);
    if (end < m_end && *end == '"') {
      *type = TypeNamed(std::string_view(p + 1, static_cast<size_t>(end - p - 1)));
      p = end + 1;
      return true;
    }
    m_p = p;
    const bool read = ReadString(m_name);
    p = m_p;
    if (read) *type = TypeNamed(m_name);
    return read;
  }

  int NextAt(const char* p) const { return p < m_end && *p ? static_cast<unsigned char>(*p) : -1; }

  // The character `c`, after any space (most often none), passed.
  [[gnu::always_inline]] bool Expect(const char*& p, char c) {
    if (p >= m_end || *p != c) {
      if (!SpaceFrom(p) || NextAt(p) != static_cast<unsigned char>(c)) return false;
    }
    ++p;
    return true;
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  // A number at its first character, for an entry of `type`: what
  // ReadScalar and then PutScalar answer.
  bool CheckNumber(const char*& p, EntryType type) {
    const char* start = p;
    const bool negative = *p == '-';
    if (negative) ++p;
    const char* digits = p;
    auto run = [&] {
      if (p >= m_end || !IsDigit(*p)) return false;
      while (p < m_end && IsDigit(*p)) ++p;
      return true;
    };
    if (p < m_end && *p == '0') ++p;
    else if (!run()) return false;
    const size_t integerDigits = static_cast<size_t>(p - digits);
    bool integer = true;
    if (p < m_end && *p == '.') {
      ++p;
      integer = false;
      if (!run()) return false;
    }
    long exponent = 0;
    if (p < m_end && (*p == 'e' || *p == 'E')) {
      ++p;
      integer = false;
      bool below = false;
      if (p < m_end && (*p == '+' || *p == '-')) below = *p++ == '-';
      const char* e = p;
      if (!run()) return false;
      // Past six digits only its sign counts here.
      for (const char* d = e; d < p && exponent < 1000000; ++d) exponent = exponent * 10 + (*d - '0');
      if (below) exponent = -exponent;
    }
    if (type == EntryType::Int) {
      // No leading zeros: more than ten digits are past any 32-bit value.
      if (!integer || integerDigits > 10) return false;
      int64_t v = 0;
      for (const char* d = digits; d < p; ++d) v = v * 10 + (*d - '0');
      return negative ? -v >= INT32_MIN : v <= INT32_MAX;
    }
    if (type != EntryType::Double) return false;
    // Below 10^301 a number is a finite double (a small one may round to
    // zero, which is finite too); only larger ones need the conversion.
    if (static_cast<long>(integerDigits) + exponent <= 300) return true;
    Scalar s;
    s.kind = Scalar::Number;
    s.integer = integer;
    s.number = std::string_view(start, static_cast<size_t>(p - start));
    return (s.integer && ReadInteger(s.number).fits) || std::isfinite(NumberValue(s));
  }

  // An entry's value that is not a container, for an entry of `type`.
  [[gnu::always_inline]] bool CheckScalar(const char*& p, EntryType type) {
    const int c = NextAt(p);
    if (c == '"') {
      bool zero = false;
      switch (type) {
        case EntryType::Text:
        case EntryType::Atom: return PassString(p, &zero);
        case EntryType::String: return PassString(p, &zero) && !zero;
        default: break;
      }
      // The types whose strings say more than themselves.
      Scalar s;
      m_p = p;
      const bool read = ReadScalar(s);
      p = m_p;
      return read && PutScalar(nullptr, nullptr, type, s);
    }
    if (c == '-' || (c >= '0' && c <= '9')) return CheckNumber(p, type);
    auto word = [&](std::string_view w) {
      if (static_cast<size_t>(m_end - p) < w.size() || std::memcmp(p, w.data(), w.size()) != 0) return false;
      p += w.size();
      return true;
    };
    if (c == 't') return type == EntryType::Bool && word("true");
    if (c == 'f') return type == EntryType::Bool && word("false");
    if (c == 'n') return (type == EntryType::Null || type == EntryType::Atom) && word("null");
    return false;
  }

  // An entries object at `depth` at its opening brace, through its closing
  // one: where it ends, or nullptr when it does not read. Each entry's
  // object is checked in the same loop.
  const char* CheckEntries(const char* p, int depth) {
    if (depth > host::kMaxCabDepth) return nullptr;
    ++p;
    if (!SpaceFrom(p)) return nullptr;
    if (NextAt(p) == '}') return p + 1;
    for (;;) {
      bool zero = false;
      if (NextAt(p) != '"' || !PassString(p, &zero) || zero || !Expect(p, ':') || !Expect(p, '{')) return nullptr;
      // The entry's object: one type, named once or more.
      unsigned types = 0;
      if (!SpaceFrom(p) || NextAt(p) != '"') return nullptr;
      for (;;) {
        EntryType type = EntryType::Unknown;
        if (!ReadTypeName(p, &type) || !Expect(p, ':') || !SpaceFrom(p)) return nullptr;
        types |= 1u << static_cast<unsigned>(type);
        const int v = NextAt(p);
        if (v == '{') {
          if (type != EntryType::Cab || !(p = CheckEntries(p, depth + 1))) return nullptr;
        } else if (v == '[' || !CheckScalar(p, type)) {
          return nullptr;
        }
        if (!SpaceFrom(p)) return nullptr;
        const int c = NextAt(p);
        ++p;
        if (c == '}') break;
        if (c != ',' || !SpaceFrom(p) || NextAt(p) != '"') return nullptr;
      }
      if ((types & (types - 1)) != 0 || !SpaceFrom(p)) return nullptr;
      const int c = NextAt(p);
      ++p;
      if (c == '}') return p;
      if (c != ',' || !SpaceFrom(p)) return nullptr;
    }
  }

  // A sub-cabinet at its opening brace, where the innermost frame is its
  // entry: checked, and kept as its text when its entry is being built.
  bool SubCabinet() {
    const Frame& f = m_stack.back();
    if (f.type != EntryType::Cab) return false;
    const size_t begin = Offset();
    const int depth = f.depth + 1;
    const char* end = CheckEntries(m_p, depth);
    if (!end) return false;
    m_p = end;
    if (f.build) {
      host::CabValue value;
      value.type = kASValueCabinet;
      value.cab = hostimpl::ASCabNew();
      value.cab->deferred = m_text;
      value.cab->deferredBegin = begin;
      value.cab->deferredEnd = Offset();
      value.cab->deferredDepth = depth;
      host::CabPut(m_into, m_stack[m_stack.size() - 2].key.c_str(), std::move(value));
    }
    return true;
  }

  bool Walk() {
    State state = State::First;
    while (!m_stack.empty()) {
      if (!Space()) return false;
      const bool object = InObject();
      const int c = Next();
      if (state == State::After) {
        if (c == ',') {
          ++m_p;
          state = State::Next;
          continue;
        }
        if (c != (object ? '}' : ']')) return false;
        ++m_p;
        if (!Close()) return false;
        continue;
      }
      if (state == State::First && c == (object ? '}' : ']')) {
        ++m_p;
        if (!Close()) return false;
        state = State::After;
        continue;
      }
      if (object) {
        if (c != '"' || !ReadString(m_name) || !OnKey(m_name) || !Space() || Next() != ':') return false;
        ++m_p;
        if (!Space()) return false;
      }
      const int v = Next();
      if (v == '{' && !Skipping() && m_stack.back().kind == Kind::Entry) {
        if (!SubCabinet()) return false;
        state = State::After;
        continue;
      }
      if (v == '{' || v == '[') {
        ++m_p;
        if (!Open(v == '{')) return false;
        state = State::First;
        continue;
      }
      Scalar s;
      if (!ReadScalar(s) || !OnScalar(s)) return false;
      state = State::After;
    }
    // Nothing may follow but space and comments (a zero byte ends the text).
    return Space() && Next() == -1;
  }

  std::shared_ptr<const host::StreamText> m_text;
  const char* m_p;
  const char* m_end;
  ASCab m_into = nullptr;
  std::vector<Frame> m_stack;
  std::vector<bool> m_skipped;  // the containers passed over, innermost last: true for an array
  std::string m_name, m_value;  // the last member name and string read
  bool m_zero = false;          // the last string read holds a zero (only an escape gives one)
  bool m_signed = false;
};

}  // namespace

namespace host {

void ReadDeferredCab(ASCab cab) {
  std::shared_ptr<const host::StreamText> text = std::move(cab->deferred);
  cab->deferred.reset();
  // One level at a time, as the whole stream was read: a sub-cabinet of
  // many sub-cabinets (a remembered job of thousands of files) costs no
  // tree of all of them at once, only of those asked for.
  CabHolder built(hostimpl::ASCabNew());
  bool ok = false;
  try {
    ok = TextReader(text, cab->deferredBegin, cab->deferredEnd).ReadEntries(built.get(), cab->deferredDepth);
  } catch (const ASHostError&) {
    ok = false;
  }
  // The text was checked when the stream was read.
  if (!ok) Raise(fileErrBadFile);
  std::swap(cab->Entries(), built->Entries());
}

bool SameAsDeferredText(ASConstCab built, ASConstCab unread) {
  if (!unread->deferred || built->deferred) return false;
  // Compared a piece at a time as the text is made, and given up at the
  // first piece that differs.
  struct Differs {};
  struct Comparer final : TextSink {
    std::string_view expected;
    void Put(std::string_view piece) override {
      if (piece.size() > expected.size() || std::memcmp(piece.data(), expected.data(), piece.size()) != 0)
        throw Differs{};
      expected.remove_prefix(piece.size());
    }
  } comparer;
  comparer.expected =
      std::string_view(unread->deferred->data() + unread->deferredBegin, unread->deferredEnd - unread->deferredBegin);
  std::string waiting;
  try {
    TextWriter writer{waiting, /*verbatim=*/true, &comparer};
    writer.Entries(built, unread->deferredDepth, EntriesIndent(unread->deferredDepth));
    writer.Spill();
  } catch (const ASHostError&) {
    return false;
  } catch (const Differs&) {
    return false;
  }
  return comparer.expected.empty();
}

}  // namespace host

namespace hostimpl {

void ASCabWriteToStream(ASConstCab theCab, ASStm stm) {
  if (!theCab || !stm) host::Raise(genErrBadParm);
  // Written a piece at a time; a cabinet that cannot be written (see
  // TextWriter) raises with part of its text in the stream, which its
  // writer then does not take for a settings file written.
  struct ToStream final : TextSink {
    ASStm stm;
    void Put(std::string_view piece) override {
      if (ASStmWrite(piece.data(), 1, static_cast<ASTArraySize>(piece.size()), stm) !=
          static_cast<ASTArraySize>(piece.size()))
        host::Raise(fileErrWrite);
    }
  } toStream;
  toStream.stm = stm;
  std::string text = "{\n  \"";
  text += kSignature;
  text += "\": " + std::to_string(kFormatVersion) + ",\n  \"entries\": ";
  TextWriter writer{text, false, &toStream};
  writer.Entries(theCab, 1, EntriesIndent(1));
  text += "\n}\n";
  writer.Spill();
}

// Comments (// and /* */) are allowed, for people who write settings by
// hand; so are members other than the signature and "entries" at the top.
ASCab ASCabReadFromStream(ASStm stm) {
  if (!stm) host::Raise(genErrBadParm);
  auto text = std::make_shared<host::StreamText>();
  // A settings file (or its bytes in memory) is taken whole, in one read.
  if (!host::TakeWholeStream(stm, kMaxStreamBytes, *text)) {
    std::string read;
    char buf[65536];
    for (;;) {
      ASTArraySize n = ASStmRead(buf, 1, sizeof buf, stm);
      if (n <= 0) break;
      read.append(buf, static_cast<size_t>(n));
      if (read.size() > kMaxStreamBytes) Bad();
    }
    text->Allocate(read.size());
    if (!read.empty()) std::memcpy(text->bytes.get(), read.data(), read.size());
    text->size = read.size();
  }
  std::shared_ptr<const host::StreamText> kept = std::move(text);
  CabHolder top(ASCabNew());
  bool ok = false;
  try {
    ok = TextReader(kept, 0, kept->size).ReadDocument(top.get());
  } catch (const ASHostError&) {
    ok = false;
  }
  if (!ok) Bad();
  return top.release();
}

}  // namespace hostimpl
