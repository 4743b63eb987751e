/*
 * Computes an MD5 digest over bytes that arrive in pieces of arbitrary length. Update hands whole
 * 64-byte blocks to Block and keeps the remainder in m_pending; m_length counts the bytes taken,
 * and its remainder by 64 is the fill of m_pending. Finish feeds the padding through Update,
 * writes out the four state words and clears m_started, so the next Update or Finish starts
 * afresh. The state has no lock, so one object must not be used by two threads at once.
 */
#include "win/MD5Digest.h"

#include <bit>
#include <cstring>

namespace {

// n must lie between 1 and 31, as a shift by 32 would be undefined. The steps use 4 to 23.
uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// One step of each of the four rounds: the round's function of b, c and d,
// the message word, the sine-derived constant and the shift.
#define MD5_STEP(f, a, b, c, d, word, constant, shift) a = b + RotateLeft(a + f(b, c, d) + (word) + (constant), shift)
// Takes the bits of y where x is set and those of z elsewhere, without computing ~x.
#define MD5_F(x, y, z) (z ^ (x & (y ^ z)))
// Here z is the selector: the bits of x where z is set, those of y elsewhere.
#define MD5_G(x, y, z) (y ^ (z & (x ^ y)))
#define MD5_H(x, y, z) (x ^ y ^ z)
#define MD5_I(x, y, z) (y ^ (x | ~z))

}  // namespace

MD5Digest::MD5Digest() = default;

MD5Digest::~MD5Digest() = default;

bool MD5Digest::IsAvailable() const { return true; }

// m_pending needs no clearing, because a length of zero marks it as empty.
bool MD5Digest::Start() {
  m_state[0] = 0x67452301;
  m_state[1] = 0xefcdab89;
  m_state[2] = 0x98badcfe;
  m_state[3] = 0x10325476;
  m_length = 0;
  m_started = true;
  return true;
}

void MD5Digest::Block(const unsigned char* block) {
  // The block's sixteen words, little-endian.
  uint32_t m[16];
  // Copying also serves input that is not aligned for uint32_t, which Update may pass straight
  // from its caller's buffer.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(m, block, sizeof m);
  } else {
    for (int i = 0; i < 16; ++i)
      m[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
             uint32_t(block[4 * i + 3]) << 24;
  }
  uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];

  // Each step overwrites one variable from the other three, and the target moves from a to d, c
  // and b, so the steps cannot be reordered. This round takes the words in sequence.
  MD5_STEP(MD5_F, a, b, c, d, m[0], 0xd76aa478, 7);
  MD5_STEP(MD5_F, d, a, b, c, m[1], 0xe8c7b756, 12);
  MD5_STEP(MD5_F, c, d, a, b, m[2], 0x242070db, 17);
  MD5_STEP(MD5_F, b, c, d, a, m[3], 0xc1bdceee, 22);
  MD5_STEP(MD5_F, a, b, c, d, m[4], 0xf57c0faf, 7);
  MD5_STEP(MD5_F, d, a, b, c, m[5], 0x4787c62a, 12);
  MD5_STEP(MD5_F, c, d, a, b, m[6], 0xa8304613, 17);
  MD5_STEP(MD5_F, b, c, d, a, m[7], 0xfd469501, 22);
  MD5_STEP(MD5_F, a, b, c, d, m[8], 0x698098d8, 7);
  MD5_STEP(MD5_F, d, a, b, c, m[9], 0x8b44f7af, 12);
  MD5_STEP(MD5_F, c, d, a, b, m[10], 0xffff5bb1, 17);
  MD5_STEP(MD5_F, b, c, d, a, m[11], 0x895cd7be, 22);
  MD5_STEP(MD5_F, a, b, c, d, m[12], 0x6b901122, 7);
  MD5_STEP(MD5_F, d, a, b, c, m[13], 0xfd987193, 12);
  MD5_STEP(MD5_F, c, d, a, b, m[14], 0xa679438e, 17);
  MD5_STEP(MD5_F, b, c, d, a, m[15], 0x49b40821, 22);

  // The word index starts at 1 and rises by 5 modulo 16: 1, 6, 11, 0.
  MD5_STEP(MD5_G, a, b, c, d, m[1], 0xf61e2562, 5);
  MD5_STEP(MD5_G, d, a, b, c, m[6], 0xc040b340, 9);
  MD5_STEP(MD5_G, c, d, a, b, m[11], 0x265e5a51, 14);
  MD5_STEP(MD5_G, b, c, d, a, m[0], 0xe9b6c7aa, 20);
  MD5_STEP(MD5_G, a, b, c, d, m[5], 0xd62f105d, 5);
  MD5_STEP(MD5_G, d, a, b, c, m[10], 0x02441453, 9);
  MD5_STEP(MD5_G, c, d, a, b, m[15], 0xd8a1e681, 14);
  MD5_STEP(MD5_G, b, c, d, a, m[4], 0xe7d3fbc8, 20);
  MD5_STEP(MD5_G, a, b, c, d, m[9], 0x21e1cde6, 5);
  MD5_STEP(MD5_G, d, a, b, c, m[14], 0xc33707d6, 9);
  MD5_STEP(MD5_G, c, d, a, b, m[3], 0xf4d50d87, 14);
  MD5_STEP(MD5_G, b, c, d, a, m[8], 0x455a14ed, 20);
  MD5_STEP(MD5_G, a, b, c, d, m[13], 0xa9e3e905, 5);
  MD5_STEP(MD5_G, d, a, b, c, m[2], 0xfcefa3f8, 9);
  MD5_STEP(MD5_G, c, d, a, b, m[7], 0x676f02d9, 14);
  MD5_STEP(MD5_G, b, c, d, a, m[12], 0x8d2a4c8a, 20);

  // The word index starts at 5 and rises by 3 modulo 16: 5, 8, 11, 14, 1.
  MD5_STEP(MD5_H, a, b, c, d, m[5], 0xfffa3942, 4);
  MD5_STEP(MD5_H, d, a, b, c, m[8], 0x8771f681, 11);
  MD5_STEP(MD5_H, c, d, a, b, m[11], 0x6d9d6122, 16);
  MD5_STEP(MD5_H, b, c, d, a, m[14], 0xfde5380c, 23);
  MD5_STEP(MD5_H, a, b, c, d, m[1], 0xa4beea44, 4);
  MD5_STEP(MD5_H, d, a, b, c, m[4], 0x4bdecfa9, 11);
  MD5_STEP(MD5_H, c, d, a, b, m[7], 0xf6bb4b60, 16);
  MD5_STEP(MD5_H, b, c, d, a, m[10], 0xbebfbc70, 23);
  MD5_STEP(MD5_H, a, b, c, d, m[13], 0x289b7ec6, 4);
  MD5_STEP(MD5_H, d, a, b, c, m[0], 0xeaa127fa, 11);
  MD5_STEP(MD5_H, c, d, a, b, m[3], 0xd4ef3085, 16);
  MD5_STEP(MD5_H, b, c, d, a, m[6], 0x04881d05, 23);
  MD5_STEP(MD5_H, a, b, c, d, m[9], 0xd9d4d039, 4);
  MD5_STEP(MD5_H, d, a, b, c, m[12], 0xe6db99e5, 11);
  MD5_STEP(MD5_H, c, d, a, b, m[15], 0x1fa27cf8, 16);
  MD5_STEP(MD5_H, b, c, d, a, m[2], 0xc4ac5665, 23);

  // The word index starts at 0 and rises by 7 modulo 16: 0, 7, 14, 5.
  MD5_STEP(MD5_I, a, b, c, d, m[0], 0xf4292244, 6);
  MD5_STEP(MD5_I, d, a, b, c, m[7], 0x432aff97, 10);
  MD5_STEP(MD5_I, c, d, a, b, m[14], 0xab9423a7, 15);
  MD5_STEP(MD5_I, b, c, d, a, m[5], 0xfc93a039, 21);
  MD5_STEP(MD5_I, a, b, c, d, m[12], 0x655b59c3, 6);
  MD5_STEP(MD5_I, d, a, b, c, m[3], 0x8f0ccc92, 10);
  MD5_STEP(MD5_I, c, d, a, b, m[10], 0xffeff47d, 15);
  MD5_STEP(MD5_I, b, c, d, a, m[1], 0x85845dd1, 21);
  MD5_STEP(MD5_I, a, b, c, d, m[8], 0x6fa87e4f, 6);
  MD5_STEP(MD5_I, d, a, b, c, m[15], 0xfe2ce6e0, 10);
  MD5_STEP(MD5_I, c, d, a, b, m[6], 0xa3014314, 15);
  MD5_STEP(MD5_I, b, c, d, a, m[13], 0x4e0811a1, 21);
  MD5_STEP(MD5_I, a, b, c, d, m[4], 0xf7537e82, 6);
  MD5_STEP(MD5_I, d, a, b, c, m[11], 0xbd3af235, 10);
  MD5_STEP(MD5_I, c, d, a, b, m[2], 0x2ad7d2bb, 15);
  MD5_STEP(MD5_I, b, c, d, a, m[9], 0xeb86d391, 21);

  // Adding to the old state chains this block to the ones before it.
  m_state[0] += a;
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
}

bool MD5Digest::Update(const void* data, size_t size) {
  if (!m_started) Start();
  if (size == 0) return true;
  if (!data) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  // Taken before m_length grows, since it says where in m_pending the new bytes go. With 60 held
  // and 10 arriving, 4 complete the block and 6 are left to begin the next.
  size_t held = size_t(m_length % 64);
  m_length += size;
  if (held) {
    size_t take = 64 - held < size ? 64 - held : size;
    std::memcpy(m_pending + held, bytes, take);
    bytes += take;
    size -= take;
    if (held + take < 64) return true;
    Block(m_pending);
  }
  // m_pending is free by now, so whole blocks are read from the caller's memory without a copy.
  for (; size >= 64; bytes += 64, size -= 64) Block(bytes);
  if (size) std::memcpy(m_pending, bytes, size);
  return true;
}

bool MD5Digest::Finish(unsigned char digest[DIGEST_SIZE]) {
  if (!m_started) Start();
  // Padding: one 0x80 byte, zeros up to 56 bytes into a block, then the
  // length in bits, little-endian.
  uint64_t bits = m_length * 8;
  unsigned char tail[72] = {0x80};
  size_t held = size_t(m_length % 64);
  // With 3 bytes held, pad is 53 and 61 bytes are added, ending at 64. With 60 held the length no
  // longer fits, so pad is 60 and the data ends at 128. The largest pad, 64 for 56 held, fills
  // tail exactly.
  size_t pad = held < 56 ? 56 - held : 120 - held;
  for (int i = 0; i < 8; ++i) tail[pad + size_t(i)] = static_cast<unsigned char>(bits >> (8 * i));
  // This raises m_length again, which is why bits is computed beforehand. The total is now a
  // multiple of 64, so nothing stays pending.
  Update(tail, pad + 8);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<unsigned char>(m_state[i] >> (8 * j));
  m_started = false;
  return true;
}
