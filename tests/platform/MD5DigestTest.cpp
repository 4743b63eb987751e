// The platform's MD5 digest against md5sum: lengths on each side of the
// 56- and 64-byte block limits (where the padding changes shape), bytes fed
// in uneven pieces, and a digest started over after Finish and Reset.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TestSupport.h"
#include "win/MD5Digest.h"

namespace {

std::string Hex(const unsigned char* digest) {
  std::string out;
  char two[3];
  for (int i = 0; i < MD5Digest::DIGEST_SIZE; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    out += two;
  }
  return out;
}

std::string Md5sum(const testsupport::TempDir& dir, const std::string& bytes) {
  const std::string path = dir / "data.bin";
  testsupport::WriteFile(path, bytes);
  auto result = testsupport::Run({"/usr/bin/md5sum", path});
  EXPECT_EQ(result.status, 0);
  return result.out.substr(0, 32);
}

TEST(MD5Digest, MatchesMd5sumAcrossBlockLimitsAndPieces) {
  testsupport::TempDir dir;
  std::string data;
  for (int i = 0; i < 70000; ++i) data += static_cast<char>((i * 7919 + i / 251) & 0xFF);

  MD5Digest md5;
  EXPECT_TRUE(md5.IsAvailable());
  unsigned char digest[MD5Digest::DIGEST_SIZE];
  for (size_t length : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 70000}) {
    SCOPED_TRACE(length);
    const std::string bytes = data.substr(0, length);
    const std::string want = Md5sum(dir, bytes);

    ASSERT_TRUE(md5.Update(bytes.data(), bytes.size()));
    ASSERT_TRUE(md5.Finish(digest));
    EXPECT_EQ(Hex(digest), want) << "in one piece";

    // Pieces of 1, 2, ... 9 bytes straddle every block limit.
    for (size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece % 9 + 1)
      ASSERT_TRUE(md5.Update(bytes.data() + at, std::min(piece, bytes.size() - at)));
    ASSERT_TRUE(md5.Finish(digest));
    EXPECT_EQ(Hex(digest), want) << "in pieces";
  }

  // A digest dropped halfway leaves nothing behind.
  ASSERT_TRUE(md5.Update("stale bytes", 11));
  md5.Reset();
  ASSERT_TRUE(md5.Update("abc", 3));
  ASSERT_TRUE(md5.Finish(digest));
  EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
