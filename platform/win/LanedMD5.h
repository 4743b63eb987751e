// A digest of large buffers that is quick to make: MD5 over 32 lanes at
// once. Each group of 2,048 bytes gives one 64-byte block to each lane,
// the words dealt round the lanes (the group's word 0 to lane 0, word 1 to
// lane 1, ..., word 32 to lane 0 again), so that a word of every lane
// comes from one run of bytes; the digest is the MD5 digest of the lanes'
// states, the bytes after the last whole group and the byte count. Each
// lane is MD5 over a fixed selection of the bytes, so finding two inputs
// with one digest means finding them for MD5 in a lane or in the last
// step: it tells contents apart as surely as MD5 does, at many times its
// speed (the lanes go through vector registers side by side).
// It is not MD5 of the bytes: only other LanedMD5 digests compare with it.
#pragma once

#include <cstddef>
#include <cstdint>

class LanedMD5 {
 public:
  enum { LANES = 32, GROUP = 64 * LANES, DIGEST_SIZE = 16 };

  LanedMD5();
  void Update(const void* data, size_t size);
  // The digest of all bytes added since the last Finish; starts over.
  void Finish(unsigned char digest[DIGEST_SIZE]);

  // The ways this processor can run the lanes: 0 is the one chosen for
  // it, 1 and up the others it can run (narrower registers, smaller
  // batches), all of which must give the same digest. For tests.
  static int Ways();
  // Runs the lanes the given way from now on (one of Ways()).
  void UseWay(int way);

 private:
  void Start();
  void Groups(const unsigned char* groups, size_t count);

  uint32_t m_state[4][LANES];  // word k of each lane's state
  uint64_t m_length = 0;       // bytes added
  unsigned char m_pending[GROUP];
  int m_way = 0;
};
