// The laned digest that tells a settings file unchanged: the same
// digest however the bytes are fed, and another one for any change of a
// byte (in any lane or in the bytes after the last whole group), of the
// length (zeros added), or of the order of the lanes' blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "win/LanedMD5.h"

namespace {

std::string Digest(const std::string& bytes, size_t piece = 0, int way = 0) {
  LanedMD5 d;
  d.UseWay(way);
  if (piece == 0) piece = bytes.size() ? bytes.size() : 1;
  for (size_t at = 0; at < bytes.size(); at += piece) d.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
  unsigned char out[LanedMD5::DIGEST_SIZE];
  d.Finish(out);
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + (i >> 8)) & 0xFF);
  return s;
}

TEST(LanedMD5Test, FedInAnyPiecesTheSameAndStartedOverAfterFinish) {
  for (size_t n : {0u, 1u, 63u, 511u, 512u, 513u, 1024u, 4096u + 17u}) {
    const std::string bytes = Bytes(n);
    const std::string whole = Digest(bytes);
    for (size_t piece : {1u, 7u, 64u, 511u, 513u}) EXPECT_EQ(Digest(bytes, piece), whole) << n << " by " << piece;
  }
  LanedMD5 d;
  unsigned char first[LanedMD5::DIGEST_SIZE], second[LanedMD5::DIGEST_SIZE];
  d.Update("something else", 14);
  d.Finish(first);
  const std::string bytes = Bytes(600);
  d.Update(bytes.data(), bytes.size());
  d.Finish(second);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(second), sizeof second), Digest(bytes));
}

TEST(LanedMD5Test, AnyChangeGivesAnotherDigest) {
  // Two whole groups and a tail: every lane twice, and bytes after them.
  const std::string bytes = Bytes(2 * LanedMD5::GROUP + 100);
  std::set<std::string> seen = {Digest(bytes)};
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    EXPECT_TRUE(seen.insert(Digest(changed)).second) << "byte " << at;
  }
  for (size_t n : {0u, 1u, 100u, 511u, 512u, 513u}) {
    EXPECT_TRUE(seen.insert(Digest(std::string(n, '\0'))).second) << n << " zeros";
  }
  // Lane 0's and lane 1's blocks swapped: the same bytes, in another order.
  std::string swapped = bytes;
  std::memcpy(swapped.data(), bytes.data() + 64, 64);
  std::memcpy(swapped.data() + 64, bytes.data(), 64);
  EXPECT_TRUE(seen.insert(Digest(swapped)).second);
}

// Each way the processor can run the lanes (wider registers, larger
// batches, and the baseline's) gives the one digest: a way that dropped or
// mixed up a lane's word would let a changed file pass for unchanged.
TEST(LanedMD5Test, EveryWayOfRunningTheLanesGivesTheSameDigest) {
  ASSERT_GE(LanedMD5::Ways(), 2);
  for (size_t n : {size_t{0}, size_t{100}, size_t{LanedMD5::GROUP}, size_t{3 * LanedMD5::GROUP + 77}}) {
    const std::string bytes = Bytes(n);
    const std::string chosen = Digest(bytes);
    for (int way = 1; way < LanedMD5::Ways(); ++way) {
      EXPECT_EQ(Digest(bytes, 0, way), chosen) << n << " bytes, way " << way;
      EXPECT_EQ(Digest(bytes, 333, way), chosen) << n << " bytes in pieces, way " << way;
    }
  }
}

}  // namespace
