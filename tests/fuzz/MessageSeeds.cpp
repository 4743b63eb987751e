// Writes the seeds of the message and rtf fuzz targets into a folder: a few
// message files (header, recipients, plain and compressed RTF bodies,
// attachments with hostile names, an attached message) and compressed RTF
// bodies, made with the message tests' own writer and compressor.
#include <cstdio>
#include <string>

#include "MessageWriter.h"

using namespace msgwriter;

namespace {

void Save(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s message|rtf FOLDER\n", argv[0]);
    return 2;
  }
  const std::string kind = argv[1], folder = std::string(argv[2]) + "/";
  const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Hello hello {\\b bold} text\\par}";
  if (kind == "rtf") {
    Save(folder + "lzfu.bin", Compress(rtf));
    Save(folder + "lzfu-long.bin", Compress(std::string(600, 'a') + rtf + rtf));
    std::string stored = Le(rtf.size() + 12, 4) + Le(rtf.size(), 4) + "MELA" + Le(0, 4) + rtf;
    Save(folder + "mela.bin", stored);
    return 0;
  }
  std::string small = "tiny";
  Msg plain;
  plain.Props(32, {{0x40, 0x0039, 116444736000000000ull}, {3, 0x3FFD, 1252}})
      .Text(0x0037, u"Subject")
      .Text(0x1000, u"Body line\r\n")
      .Text(0x0C1A, u"Sender")
      .Text(0x39FE, u"sender@example.com")
      .Recipient(u"Ann", u"ann@example.com", 1)
      .Recipient(u"Bob", u"bob@example.com", 2, true);
  WriteCompound(folder + "plain.msg", plain.kids);

  Msg packed;
  packed.Props(32, {})
      .Text(0x0037, u"Packed")
      .Text(0x1000, u"plain version")
      .Bin(0x1009, Compress(rtf))
      .Text8(0x007D, "Date: Tue, 1 Mar 2022 10:00:00 +0000\r\nSubject: Packed\r\n");
  WriteCompound(folder + "rtf.msg", packed.kids);

  Msg inner;
  inner.Props(24, {}).Text(0x0037, u"Inner").Text(0x1000, u"inner body").Attachment(u"a.txt", u"a.txt", &small);
  Msg attached;
  attached.Props(32, {})
      .Text(0x0037, u"Attachments")
      .Text(0x1000, u"see attached")
      .Attachment(u"UP~1.TXT", u"../../up.txt", &small)
      .Attachment(u"ABS~1.TXT", u"/tmp/abs.txt", &small)
      .Attachment(u"DIR~1.BIN", u"dir/sub:name..bin", &small)
      .Attachment(u"inner.msg", u"inner.msg", nullptr, &inner);
  WriteCompound(folder + "attachments.msg", attached.kids);
  return 0;
}
