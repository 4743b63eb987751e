// A small writer of message files for the tests: the streams and storages
// of a message laid out through libgsf's compound-file writer, and a
// compressor of RTF bodies of the tests' own.
#pragma once

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace msgwriter {

// A node is either a storage or a stream: WriteKids descends into kids when storage is true and
// writes data when it is false, and the other member is ignored.
struct Node {
  std::string name;
  bool storage = false;
  std::string data;
  std::vector<Node> kids;
};

// Works depth first. Each child is closed and released before its next sibling starts, so a
// storage is closed only once everything inside it has been written. The cast to GsfOutfile holds
// only for children created as storages.
inline void WriteKids(GsfOutfile* parent, const std::vector<Node>& kids) {
  for (const Node& kid : kids) {
    GsfOutput* child = gsf_outfile_new_child(parent, kid.name.c_str(), kid.storage);
    if (kid.storage) WriteKids(GSF_OUTFILE(child), kid.kids);
    else gsf_output_write(child, kid.data.size(), reinterpret_cast<const guint8*>(kid.data.data()));
    gsf_output_close(child);
    g_object_unref(child);
  }
}

// When the file cannot be opened, the assertion marks the test as failed and returns from this
// function only; the caller runs on without a file unless it checks for the failure itself.
inline void WriteCompound(const std::string& path, const std::vector<Node>& kids) {
  gsf_init();
  GsfOutput* out = gsf_output_stdio_new(path.c_str(), nullptr);
  ASSERT_NE(out, nullptr);
  GsfOutfile* ole = gsf_outfile_msole_new(out);
  WriteKids(ole, kids);
  gsf_output_close(GSF_OUTPUT(ole));  // closes the file under it too
  g_object_unref(ole);
  g_object_unref(out);
}

// Low byte first, so Le(0x1E, 2) gives the bytes 1E 00. At most 8 bytes may be asked for, because
// a shift by 64 is undefined.
inline std::string Le(uint64_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
  return s;
}
inline std::string Utf16(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += Le(c, 2);
  return out;
}
inline char Hex(int v) { return "0123456789ABCDEF"[v & 15]; }
// Hex masks its argument to four bits, so the shifted values need no masking here. Tag(0x3001,
// 0x1F) gives "__substg1.0_3001001F".
inline std::string Tag(int id, int type) {
  std::string s = "__substg1.0_";
  for (int shift : {12, 8, 4, 0}) s.push_back(Hex(id >> shift));
  for (int shift : {12, 8, 4, 0}) s.push_back(Hex(type >> shift));
  return s;
}

// Member order matters, since callers fill this by position; type comes before id, as in the
// record that Props writes.
struct Fixed {
  int type, id;
  uint64_t value;
};

// A builder whose calls chain: each one appends to kids and returns the message. The finished kids
// serve as the root of WriteCompound or, through Attachment, as a storage inside another message.
struct Msg {
  std::vector<Node> kids;
  Msg& Text(int id, const std::u16string& v) { return Add(Tag(id, 0x1F), Utf16(v)); }
  Msg& Text8(int id, const std::string& v) { return Add(Tag(id, 0x1E), v); }
  Msg& Bin(int id, const std::string& v) { return Add(Tag(id, 0x102), v); }
  Msg& Add(const std::string& name, const std::string& data) {
    kids.push_back({name, false, data, {}});
    return *this;
  }
  // Writes a zeroed header and then 16 bytes per entry: 2 of type, 2 of id, 4 of flags and 8 of
  // value. The caller gives the header length. Call it once per message, since a second call adds
  // another stream of the same name instead of extending the first.
  Msg& Props(size_t header, const std::vector<Fixed>& entries) {
    std::string s(header, '\0');
    for (const Fixed& e : entries) s += Le(e.type, 2) + Le(e.id, 2) + Le(6, 4) + Le(e.value, 8);
    return Add("__properties_version1.0", s);
  }
  // The type goes into a stream of its own or into the property stream. Type 0 without
  // typeAsStream writes neither, which gives a recipient with no type at all.
  Msg& Recipient(const std::u16string& name, const std::u16string& address, int type, bool typeAsStream = false) {
    Msg r;
    r.Text(0x3001, name).Text(0x39FE, address);
    if (typeAsStream) r.Add(Tag(0x0C15, 3), Le(uint32_t(type), 4));
    else if (type) r.Props(8, {{3, 0x0C15, uint64_t(type)}});
    char name8[32];
    // The storages are numbered from zero in eight hex digits, so the eleventh recipient ends in
    // #0000000A.
    std::snprintf(name8, sizeof name8, "__recip_version1.0_#%08X", recipients++);
    kids.push_back({name8, true, "", r.kids});
    return *this;
  }
  // A null data pointer leaves the content stream out, while an empty string writes an empty one.
  // The embedded message's kids are copied, so later changes to it do not show here.
  Msg& Attachment(const std::u16string& shortName, const std::u16string& longName, const std::string* data,
                  const Msg* embedded = nullptr) {
    Msg a;
    a.Text(0x3704, shortName).Text(0x3707, longName).Props(8, {});
    if (data) a.Bin(0x3701, *data);
    if (embedded) a.kids.push_back({"__substg1.0_3701000D", true, "", embedded->kids});
    char name8[32];
    std::snprintf(name8, sizeof name8, "__attach_version1.0_#%08X", attachments++);
    kids.push_back({name8, true, "", a.kids});
    return *this;
  }
  int recipients = 0, attachments = 0;
};

// ---- a compressor of the tests' own ----------------------------------
inline const std::string kPrefix =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern "
    "\\fscript \\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0"
    "\\blue0\r\n\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";

inline uint32_t RtfCrc(const std::string& s) {
  // zlib inverts before and after; undoing both gives the plain update from 0.
  return ~uint32_t(crc32(0xFFFFFFFFu, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())));
}

// Greedy: the longest match (up to 17) anywhere in the dictionary, copies
// allowed to run into the bytes they produce; ends with the end marker.
inline std::string Compress(const std::string& raw, const char* kind = "LZFu") {
  // The dictionary is a ring of 4096 bytes that starts with the known prefix, so even the first
  // input bytes can be matches.
  std::string dict(4096, '\0');
  std::memcpy(&dict[0], kPrefix.data(), kPrefix.size());
  size_t write = kPrefix.size(), filled = kPrefix.size();
  std::string body;
  size_t pos = 0;
  bool ended = false;
  while (!ended) {
    size_t controlAt = body.size();
    body.push_back('\0');
    unsigned control = 0;
    for (int bit = 0; bit < 8; ++bit) {
      // The end marker is a reference to the current write position. Empty input therefore gives a
      // body of three bytes: the control byte 01 and the marker.
      if (pos >= raw.size()) {
        control |= 1u << bit;
        unsigned token = unsigned(write) << 4;
        body.push_back(char(token >> 8));
        body.push_back(char(token & 0xFF));
        ended = true;
        break;
      }
      size_t bestLen = 0, bestOff = 0;
      size_t limit = std::min<size_t>(17, raw.size() - pos);
      for (size_t off = 0; off < 4096; ++off) {
        if (filled < 4096 && off >= filled) break;
        // A real match may not start at the write position, because that offset means the end of
        // the stream.
        if (off == write) continue;
        std::string shadow = dict;  // simulate the copy writing into the dictionary
        size_t w = write, n = 0;
        while (n < limit && shadow[(off + n) & 0xFFF] == raw[pos + n]) {
          shadow[w] = raw[pos + n];
          w = (w + 1) & 0xFFF;
          ++n;
        }
        if (n > bestLen) bestLen = n, bestOff = off;
        if (bestLen == limit) break;
      }
      // Four bits hold the length less 2, hence matches of 2 to 17 bytes. Offset 0x123 with length
      // 5 gives the token 0x1233.
      if (bestLen >= 2) {
        control |= 1u << bit;
        unsigned token = unsigned(bestOff) << 4 | unsigned(bestLen - 2);
        body.push_back(char(token >> 8));
        body.push_back(char(token & 0xFF));
      } else {
        bestLen = 1;
        body.push_back(raw[pos]);
      }
      for (size_t i = 0; i < bestLen; ++i) {
        dict[write] = raw[pos + i];
        write = (write + 1) & 0xFFF;
        filled = std::min<size_t>(filled + 1, 4096);
      }
      pos += bestLen;
    }
    body[controlAt] = char(control);
  }
  // The first size leaves out its own four bytes but counts the other 12 of the header, so a
  // 3-byte body gives 15. The checksum covers the body alone. The kind must have at least four
  // characters.
  return Le(body.size() + 12, 4) + Le(raw.size(), 4) + std::string(kind, 4) + Le(RtfCrc(body), 4) + body;
}

}  // namespace msgwriter
