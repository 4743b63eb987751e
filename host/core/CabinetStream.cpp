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
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <iterator>
#include <memory>
#include <set>
#include <utility>
#include <vector>
#include <nlohmann/json.hpp>
#include <string>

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
// any other character, or padding before the end, is not.
std::string FromBase64(const std::string& s) {
  std::string out;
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
    if (!at || padding) Bad();
    acc = (acc << 6) | static_cast<unsigned>(at - kB64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  if (bits >= 6) Bad();  // a lone trailing character carries no whole byte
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
struct TextWriter {
  std::string& out;
  bool verbatim = false;

  void Indent(int n) { out.append(static_cast<size_t>(n), ' '); }
  void Scalar(const json& j) { out += j.dump(); }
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
      case kASValueBool:
        return Typed("bool", indent, [&] { out += v.b ? "true" : "false"; });
      case kASValueInteger:
        return Typed("int", indent, [&] { out += std::to_string(v.i); });
      case kASValueDouble:
        if (std::isnan(v.d)) return Typed("double", indent, [&] { out += "\"nan\""; });
        if (std::isinf(v.d)) return Typed("double", indent, [&] { out += v.d > 0 ? "\"inf\"" : "\"-inf\""; });
        return Typed("double", indent, [&] { Scalar(json(v.d)); });
      case kASValueAtom: {
        const char* name = v.atom == ASAtomNull ? nullptr : hostimpl::ASAtomGetString(v.atom);
        if (!name) return Typed("atom", indent, [&] { out += "null"; });
        if (!host::IsValidUtf8(name)) host::Raise(genErrBadParm);
        return Typed("atom", indent, [&] { Scalar(json(name)); });
      }
      case kASValueString:
        if (host::IsValidUtf8(v.str)) return Typed("string", indent, [&] { Scalar(json(v.str)); });
        return Typed("stringHex", indent, [&] {
          Scalar(json(Hex(reinterpret_cast<const unsigned char*>(v.str), std::strlen(v.str))));
        });
      case kASValueText: {
        const std::u16string& u = v.text->units;
        if (host::HasOnlyPairedSurrogates(u)) return Typed("text", indent, [&] { Scalar(json(host::Utf16ToUtf8(u))); });
        std::string be;
        for (char16_t c : u) be.push_back(static_cast<char>(c >> 8)), be.push_back(static_cast<char>(c & 0xFF));
        return Typed("textHex", indent, [&] {
          Scalar(json(Hex(reinterpret_cast<const unsigned char*>(be.data()), be.size())));
        });
      }
      case kASValueBinary:
        return Typed("binary", indent, [&] {
          Scalar(json(Base64(static_cast<const unsigned char*>(v.blob), static_cast<size_t>(v.blobSize))));
        });
      case kASValueCabinet:
        return Typed("cab", indent, [&] { Entries(v.cab, depth + 1, indent + 2); });
      case kASValueNull:
      default:
        return Typed("null", indent, [&] { out += "null"; });
    }
  }

  void Entries(ASConstCab cab, int depth, int indent) {
    if (depth > host::kMaxCabDepth) host::Raise(genErrBadParm);  // it could not be read back
    if (verbatim && cab->deferred) {
      out.append(cab->deferred->data() + cab->deferredBegin, cab->deferredEnd - cab->deferredBegin);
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
      Scalar(json(key));
      out += ": ";
      Value(value, depth, indent + 2);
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

const std::string& NeedString(const json& j) {
  if (!j.is_string()) Bad();
  return j.get_ref<const std::string&>();
}

void PutEntryFromJson(ASCab cab, const std::string& key, const json& entry, int depth);

void FillCabFromJson(ASCab cab, const json& entries, int depth) {
  if (!entries.is_object() || depth > host::kMaxCabDepth) Bad();
  for (const auto& [key, entry] : entries.items()) PutEntryFromJson(cab, key, entry, depth);
}

CabHolder CabFromJson(const json& entries, int depth) {
  CabHolder cab(hostimpl::ASCabNew());
  FillCabFromJson(cab.get(), entries, depth);
  return cab;
}

void PutEntryFromJson(ASCab cab, const std::string& key, const json& entry, int depth) {
  if (!entry.is_object() || entry.size() != 1 || key.find('\0') != std::string::npos) Bad();
  const std::string& type = entry.begin().key();
  const json& val = entry.begin().value();
  const char* k = key.c_str();
  if (type == "bool") {
    if (!val.is_boolean()) Bad();
    hostimpl::ASCabPutBool(cab, k, val.get<bool>());
  } else if (type == "int") {
    if (!val.is_number_integer()) Bad();
    if (val.is_number_unsigned() ? val.get<uint64_t>() > INT32_MAX
                                 : (val.get<int64_t>() < INT32_MIN || val.get<int64_t>() > INT32_MAX))
      Bad();
    hostimpl::ASCabPutInt(cab, k, static_cast<ASInt32>(val.get<int64_t>()));
  } else if (type == "double") {
    double d;
    if (val.is_number()) {
      d = val.get<double>();
    } else {
      const std::string& s = NeedString(val);
      if (s == "nan") d = std::numeric_limits<double>::quiet_NaN();
      else if (s == "inf") d = std::numeric_limits<double>::infinity();
      else if (s == "-inf") d = -std::numeric_limits<double>::infinity();
      else Bad();
    }
    hostimpl::ASCabPutDouble(cab, k, d);
  } else if (type == "atom") {
    hostimpl::ASCabPutAtom(cab, k, val.is_null() ? ASAtomNull : hostimpl::ASAtomFromString(NeedString(val).c_str()));
  } else if (type == "string" || type == "stringHex") {
    hostimpl::ASCabPutString(cab, k, HostString(type == "string" ? NeedString(val) : FromHex(NeedString(val))));
  } else if (type == "text") {
    hostimpl::ASCabPutText(cab, k, host::TextFromUtf8(NeedString(val)));
  } else if (type == "textHex") {
    std::string be = FromHex(NeedString(val));
    if (be.size() % 2) Bad();
    ASText t = hostimpl::ASTextNew();
    for (size_t i = 0; i < be.size(); i += 2)
      t->units.push_back(static_cast<char16_t>(static_cast<unsigned char>(be[i]) << 8 | static_cast<unsigned char>(be[i + 1])));
    hostimpl::ASCabPutText(cab, k, t);
  } else if (type == "binary") {
    std::string bytes = FromBase64(NeedString(val));
    void* blob = hostimpl::ASmalloc(bytes.size() ? bytes.size() : 1);
    if (!blob) host::Raise(genErrNoMemory);
    std::memcpy(blob, bytes.data(), bytes.size());
    hostimpl::ASCabPutBinary(cab, k, blob, static_cast<ASTArraySize>(bytes.size()));
  } else if (type == "null") {
    if (!val.is_null()) Bad();
    hostimpl::ASCabPutNull(cab, k);
  } else if (type == "cab") {
    hostimpl::ASCabPutCab(cab, k, CabFromJson(val, depth + 1).release());
  } else {
    Bad();
  }
}

// A walk over the text that checks every entry at every depth as
// PutEntryFromJson would, but builds only the top cabinet: each of its
// sub-cabinets keeps the place of its text, and is built when first
// asked for (host::ReadDeferredCab). Reading a large settings file thus
// costs a scan of it, not a tree of it.
class StreamReader : public nlohmann::json_sax<json> {
 public:
  StreamReader(std::shared_ptr<const std::string> text, const char* const* cursor)
      : m_text(std::move(text)), m_cursor(cursor), m_top(hostimpl::ASCabNew()), m_scratch(hostimpl::ASCabNew()) {}
  // Reads one sub-cabinet's entries object at the given depth, the same
  // way: its entries built, its own sub-cabinets kept as their text.
  StreamReader(std::shared_ptr<const std::string> text, const char* const* cursor, int depth)
      : StreamReader(std::move(text), cursor) {
    m_entriesDepth = depth;
  }

  bool null() override { return Scalar(json(nullptr)); }
  bool boolean(bool value) override { return Scalar(json(value)); }
  bool number_integer(number_integer_t value) override { return Scalar(json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return Scalar(json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return Scalar(json(value)); }
  bool string(string_t& value) override { return Scalar(json(value)); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override {
    if (m_stack.empty() && m_entriesDepth) {
      if (m_entriesDepth > host::kMaxCabDepth) return false;
      return Push({Kind::Entries, 0, m_entriesDepth, true, {}, {}, Offset() - 1});
    }
    if (m_stack.empty()) return Push({Kind::Document});
    Level& up = m_stack.back();
    switch (up.kind) {
      case Kind::Skip:
        ++up.nesting;
        return true;
      case Kind::Document:
        if (up.key != "entries") return Push({Kind::Skip, 1});
        hostimpl::ASCabMakeEmpty(m_top);
        return Push({Kind::Entries, 0, 1, true});
      case Kind::Entries:
        return Push({Kind::Entry, 0, up.depth, up.build});
      case Kind::Entry: {
        if (up.key != "cab" || up.depth + 1 > host::kMaxCabDepth) return false;
        Level sub{Kind::Entries, 0, up.depth + 1, false};
        sub.begin = Offset() - 1;
        return Push(std::move(sub));
      }
    }
    return false;
  }

  bool end_object() override {
    if (m_stack.back().kind == Kind::Skip) {
      if (--m_stack.back().nesting == 0) m_stack.pop_back();
      return true;
    }
    Level done = std::move(m_stack.back());
    m_stack.pop_back();
    if (done.kind == Kind::Document) return m_signed;
    if (m_stack.empty()) return true;  // a sub-cabinet's entries, read whole
    if (done.kind == Kind::Entries && !m_stack.empty() && m_stack.back().kind == Kind::Entry) {
      Level& entry = m_stack.back();
      if (entry.build) {
        // A sub-cabinet of the top one: kept as its text.
        ASCab sub = hostimpl::ASCabNew();
        sub->deferred = m_text;
        sub->deferredBegin = done.begin;
        sub->deferredEnd = Offset();
        sub->deferredDepth = done.depth;
        entry.value = host::CabValue();
        entry.value.type = kASValueCabinet;
        entry.value.cab = sub;
      }
      return true;
    }
    if (done.kind == Kind::Entry) {
      if (done.types.size() != 1) return false;
      Level& entries = m_stack.back();
      if (done.build) host::CabPut(m_top, entries.key.c_str(), std::move(done.value));
    }
    return true;
  }

  bool start_array(std::size_t) override {
    if (m_stack.empty()) return false;
    Level& up = m_stack.back();
    if (up.kind == Kind::Skip) return ++up.nesting, true;
    if (up.kind == Kind::Document && up.key != "entries") return Push({Kind::Skip, 1});
    return false;
  }

  bool end_array() override {
    if (--m_stack.back().nesting == 0) m_stack.pop_back();
    return true;
  }

  bool key(string_t& name) override {
    Level& up = m_stack.back();
    if (up.kind == Kind::Skip) return true;
    if (up.kind == Kind::Entries && name.find('\0') != std::string::npos) return false;
    if (up.kind == Kind::Entry) up.types.insert(name);
    up.key = name;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  ASCab Take() { return std::exchange(m_top, nullptr); }
  ~StreamReader() override {
    if (m_top) hostimpl::ASCabDestroy(m_top);
    hostimpl::ASCabDestroy(m_scratch);
  }

 private:
  enum class Kind { Document, Skip, Entries, Entry };
  struct Level {
    Kind kind;
    int nesting = 0;  // Skip: open objects and arrays
    int depth = 0;    // Entries, Entry: the cabinet's depth
    bool build = false;
    std::string key;  // the last key met at this level
    std::set<std::string> types;  // Entry: the types it names
    size_t begin = 0;  // Entries: where its text starts
    host::CabValue value;
  };

  bool Push(Level level) {
    m_stack.push_back(std::move(level));
    return true;
  }

  size_t Offset() const { return static_cast<size_t>(*m_cursor - m_text->data()); }

  // A value where the level takes one: the signature, or an entry's value
  // checked (and, at the top, kept) as PutEntryFromJson takes it.
  bool Scalar(json value) {
    if (m_stack.empty()) return false;
    Level& up = m_stack.back();
    switch (up.kind) {
      case Kind::Skip:
        return true;
      case Kind::Document:
        if (up.key == "entries") return false;
        if (up.key == kSignature)
          m_signed = value.is_number_integer() && value.get<int64_t>() == kFormatVersion;
        return true;
      case Kind::Entries:
        return false;
      case Kind::Entry: {
        try {
          PutEntryFromJson(m_scratch, "v", json{{up.key, std::move(value)}}, up.depth);
        } catch (const ASHostError&) {
          return false;
        }
        if (up.build) up.value = std::move(m_scratch->Entries().find("v")->second);
        return true;
      }
    }
    return false;
  }

  std::shared_ptr<const std::string> m_text;
  const char* const* m_cursor;
  ASCab m_top;
  ASCab m_scratch;
  std::vector<Level> m_stack;
  bool m_signed = false;
  int m_entriesDepth = 0;  // reading a sub-cabinet's entries: their depth
};

// Walks the text a character at a time and says where it is, so that the
// reader can note where a sub-cabinet's text begins and ends.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  CountingIterator(const char* at, const char** cursor) : m_at(at), m_cursor(cursor) {}
  reference operator*() const { return *m_at; }
  CountingIterator& operator++() {
    *m_cursor = ++m_at;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return m_at == other.m_at; }
  bool operator!=(const CountingIterator& other) const { return m_at != other.m_at; }

 private:
  const char* m_at;
  const char** m_cursor;
};

}  // namespace

namespace host {

void ReadDeferredCab(ASCab cab) {
  std::shared_ptr<const std::string> text = std::move(cab->deferred);
  cab->deferred.reset();
  // One level at a time, as the whole stream was read: a sub-cabinet of
  // many sub-cabinets (a remembered job of thousands of files) costs no
  // tree of all of them at once, only of those asked for.
  const char* cursor = text->data() + cab->deferredBegin;
  StreamReader reader(text, &cursor, cab->deferredDepth);
  CountingIterator first(cursor, &cursor), last(text->data() + cab->deferredEnd, &cursor);
  bool ok = false;
  try {
    ok = json::sax_parse(first, last, &reader, nlohmann::detail::input_format_t::json, /*strict=*/true,
                         /*ignore_comments=*/true);
  } catch (const ASHostError&) {
    ok = false;
  }
  // The text was checked when the stream was read.
  if (!ok) Raise(fileErrBadFile);
  CabHolder built(reader.Take());
  std::swap(cab->Entries(), built->Entries());
}

bool SameAsDeferredText(ASConstCab built, ASConstCab unread) {
  if (!unread->deferred || built->deferred) return false;
  std::string text;
  try {
    TextWriter{text, /*verbatim=*/true}.Entries(built, unread->deferredDepth, EntriesIndent(unread->deferredDepth));
  } catch (const ASHostError&) {
    return false;
  }
  return text.size() == unread->deferredEnd - unread->deferredBegin &&
         std::memcmp(text.data(), unread->deferred->data() + unread->deferredBegin, text.size()) == 0;
}

}  // namespace host

namespace hostimpl {

void ASCabWriteToStream(ASConstCab theCab, ASStm stm) {
  if (!theCab || !stm) host::Raise(genErrBadParm);
  std::string text = "{\n  \"";
  text += kSignature;
  text += "\": " + std::to_string(kFormatVersion) + ",\n  \"entries\": ";
  TextWriter{text}.Entries(theCab, 1, EntriesIndent(1));
  text += "\n}\n";
  if (ASStmWrite(text.data(), 1, static_cast<ASTArraySize>(text.size()), stm) != static_cast<ASTArraySize>(text.size()))
    host::Raise(fileErrWrite);
}

// Comments (// and /* */) are allowed, for people who write settings by
// hand; so are members other than the signature and "entries" at the top.
ASCab ASCabReadFromStream(ASStm stm) {
  if (!stm) host::Raise(genErrBadParm);
  std::string text;
  // Read from memory (a settings file), the text is sized once.
  if (size_t left = host::StreamBytesLeft(stm)) text.reserve(std::min(left, kMaxStreamBytes + 1));
  char buf[65536];
  for (;;) {
    ASTArraySize n = ASStmRead(buf, 1, sizeof buf, stm);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > kMaxStreamBytes) Bad();
  }
  auto kept = std::make_shared<const std::string>(std::move(text));
  const char* cursor = kept->data();
  StreamReader reader(kept, &cursor);
  CountingIterator first(kept->data(), &cursor), last(kept->data() + kept->size(), &cursor);
  bool ok = false;
  try {
    ok = json::sax_parse(first, last, &reader, nlohmann::detail::input_format_t::json, /*strict=*/true,
                         /*ignore_comments=*/true);
  } catch (const ASHostError&) {
    ok = false;
  }
  if (!ok) Bad();
  return reader.Take();
}

}  // namespace hostimpl
