// MD5 digests for the class library's callers (in place of the platform's
// cryptography provider). MD5 here names and compares contents; it guards
// nothing, so it is computed in place rather than through a cryptography
// library that every program would load at start-up for six calls.
#pragma once

#include <cstddef>
#include <cstdint>

class MD5Digest {
 public:
  enum { DIGEST_SIZE = 16 };

  MD5Digest();
  ~MD5Digest();
  MD5Digest(const MD5Digest&) = delete;
  MD5Digest& operator=(const MD5Digest&) = delete;

  // False when the platform offers no MD5.
  bool IsAvailable() const;
  // Adds bytes; the first call starts a digest. False on failure.
  bool Update(const void* data, size_t size);
  // Writes the 16 bytes of the digest of all bytes added since the last
  // Finish (of none, when nothing was added) and starts over.
  bool Finish(unsigned char digest[DIGEST_SIZE]);
  // Drops a digest begun: the next Update starts a new one.
  void Reset() { m_started = false; }

 private:
  bool Start();
  void Block(const unsigned char* block);

  uint32_t m_state[4] = {};
  uint64_t m_length = 0;        // bytes added
  unsigned char m_pending[64];  // the bytes of an unfinished block
  bool m_started = false;
};
