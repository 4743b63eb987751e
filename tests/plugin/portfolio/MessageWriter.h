// A small writer of message files for the tests: the streams and storages
// of a message laid out through libgsf's compound-file writer.
#pragma once

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace msgwriter {

struct Node {
  std::string name;
  bool storage = false;
  std::string data;
  std::vector<Node> kids;
};

inline void WriteKids(GsfOutfile* parent, const std::vector<Node>& kids) {
  for (const Node& kid : kids) {
    GsfOutput* child = gsf_outfile_new_child(parent, kid.name.c_str(), kid.storage);
    if (kid.storage) WriteKids(GSF_OUTFILE(child), kid.kids);
    else gsf_output_write(child, kid.data.size(), reinterpret_cast<const guint8*>(kid.data.data()));
    gsf_output_close(child);
    g_object_unref(child);
  }
}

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
inline std::string Tag(int id, int type) {
  std::string s = "__substg1.0_";
  for (int shift : {12, 8, 4, 0}) s.push_back(Hex(id >> shift));
  for (int shift : {12, 8, 4, 0}) s.push_back(Hex(type >> shift));
  return s;
}

struct Fixed { int type, id; uint64_t value; };

struct Msg {
  std::vector<Node> kids;
  Msg& Text(int id, const std::u16string& v) { return Add(Tag(id, 0x1F), Utf16(v)); }
  Msg& Text8(int id, const std::string& v) { return Add(Tag(id, 0x1E), v); }
  Msg& Bin(int id, const std::string& v) { return Add(Tag(id, 0x102), v); }
  Msg& Add(const std::string& name, const std::string& data) {
    kids.push_back({name, false, data, {}});
    return *this;
  }
  Msg& Props(size_t header, const std::vector<Fixed>& entries) {
    std::string s(header, '\0');
    for (const Fixed& e : entries) s += Le(e.type, 2) + Le(e.id, 2) + Le(6, 4) + Le(e.value, 8);
    return Add("__properties_version1.0", s);
  }
  Msg& Recipient(const std::u16string& name, const std::u16string& address, int type, bool typeAsStream = false) {
    Msg r;
    r.Text(0x3001, name).Text(0x39FE, address);
    if (typeAsStream) r.Add(Tag(0x0C15, 3), Le(uint32_t(type), 4));
    else if (type) r.Props(8, {{3, 0x0C15, uint64_t(type)}});
    char name8[32];
    std::snprintf(name8, sizeof name8, "__recip_version1.0_#%08X", recipients++);
    kids.push_back({name8, true, "", r.kids});
    return *this;
  }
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

}  // namespace msgwriter
