// MD5 digests of data, texts and files, checked against RFC 1321's test
// suite and md5sum.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/MD5.h"

using testsupport::ReadFile;
using testsupport::Run;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

CStringW W(const std::string& utf8) { return ToWide(CStringA(utf8)); }

std::string Md5sum(const std::string& path) {
  auto result = Run({"/usr/bin/md5sum", path});
  EXPECT_EQ(result.status, 0);
  return result.out.substr(0, 32);
}

TEST(MD5, DataAndTexts) {
  struct Case {
    std::string data, digest;
  };
  const std::vector<Case> rfc = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  CKVLMD5 md5;
  for (const Case& c : rfc) {
    SCOPED_TRACE(c.data);
    CStringA out = "stale";
    EXPECT_TRUE(md5.GetDataMD5(reinterpret_cast<const BYTE*>(c.data.data()), static_cast<DWORD>(c.data.size()), out));
    EXPECT_EQ(out.GetStdString(), c.digest);
  }

  // Texts are digested as UTF-16LE bytes.
  struct Text {
    std::u16string text;
    std::string digest;
  };
  for (const Text& t : std::vector<Text>{{u"abc", "ce1473cf80c6b3fda8e3dfc006adc315"},
                                         {u"abd", "7877c399a3f3fa63423ed9831e6eb12d"},
                                         {u"caf\u00E9 \U0001F600", "58c0017dc26883c57fe1aeed99fb6cc5"},
                                         {u"", "d41d8cd98f00b204e9800998ecf8427e"}}) {
    CStringA out = "stale";
    EXPECT_TRUE(md5.GetStringMD5(CStringW(t.text), out));
    EXPECT_EQ(out.GetStdString(), t.digest);
  }

  const BYTE bytes[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                          0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  CStringA text;
  EXPECT_EQ(md5.FormatMD5Hash(bytes, text, true), CStringA("900150983CD24FB0D6963F7D28E17F72"));
  EXPECT_EQ(text, CStringA("900150983CD24FB0D6963F7D28E17F72"));
  EXPECT_EQ(md5.FormatMD5Hash(bytes, text, false), CStringA("900150983cd24fb0d6963f7d28e17f72"));
}

TEST(MD5, Files) {
  TempDir dir;
  std::string big;
  for (int i = 0; i < 10000; ++i) big += static_cast<char>((i * 7919) & 0xFF);
  const std::string folder = dir / "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
  std::filesystem::create_directories(folder);
  WriteFile(folder + "/a.pdf", big);
  WriteFile(folder + "/a.txt", "other");
  WriteFile(folder + "/empty.bin", "");

  CKVLMD5 md5;
  CStringW out;
  ULONGLONG count = 0;
  CStringW pdf = W(folder + "\\a.pdf");  // the plug-in's form of the path
  ASSERT_TRUE(md5.GetFileMD5(pdf, out, true, &count));
  EXPECT_EQ(count, 10000u);
  EXPECT_EQ(ToNarrow(out).GetStdString(), Md5sum(folder + "/a.pdf"));
  CStringW txtOut;
  ASSERT_TRUE(md5.GetFileMD5(W(folder + "/a.txt"), txtOut, true));
  EXPECT_EQ(ToNarrow(txtOut).GetStdString(), Md5sum(folder + "/a.txt"));

  // Each file has a side file of its own, holding just the digits.
  EXPECT_EQ(ReadFile(folder + "/a.pdf.md5"), ToNarrow(out).GetStdString());
  EXPECT_EQ(ReadFile(folder + "/a.txt.md5"), ToNarrow(txtOut).GetStdString());
  EXPECT_EQ(ReadFile(folder + "/a.pdf"), big);  // the input is only read

  // An empty file has the digest of no bytes: a reused text never keeps
  // the previous file's digest.
  ASSERT_TRUE(md5.GetFileMD5(W(folder + "/empty.bin"), out, false, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(out, CStringW(u"d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/empty.bin.md5"));

  // Nothing to read: false and no digest.
  count = 5;
  EXPECT_FALSE(md5.GetFileMD5(W(folder + "/missing.pdf"), out, true, &count));
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(std::filesystem::exists(folder + "/missing.pdf.md5"));
  out = u"stale";
  EXPECT_FALSE(md5.GetFileMD5(W(folder), out, false));
  EXPECT_TRUE(out.IsEmpty());
  // A failed read leaves nothing behind for the next digest.
  CStringA data;
  ASSERT_TRUE(md5.GetDataMD5(reinterpret_cast<const BYTE*>("abc"), 3, data));
  EXPECT_EQ(data, CStringA("900150983cd24fb0d6963f7d28e17f72"));
}

}  // namespace
