#include "win/LanedMD5.h"

#include <bit>
#include <cstring>
#include <vector>

#include "win/MD5Digest.h"

namespace lanedmd5 {

// A little-endian word of the input. Outside the unnamed namespace: the
// batches that read it are inlined into every way of running the lanes,
// and clang takes an internal function read only there for one never used.
inline uint32_t Word(const unsigned char* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  if constexpr (std::endian::native != std::endian::little)
    w = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return w;
}

}  // namespace lanedmd5

namespace {

using lanedmd5::Word;

#define ROTL(x, n) (((x) << (n)) | ((x) >> (32 - (n))))
#define STEP(f, a, b, c, d, word, constant, shift) a = b + ROTL(a + f(b, c, d) + (word) + (constant), shift)
#define F(x, y, z) (z ^ (x & (y ^ z)))
#define G(x, y, z) (y ^ (z & (x ^ y)))
#define H(x, y, z) (x ^ y ^ z)
#define I(x, y, z) (y ^ (x | ~z))

// The lanes' states, word k of lane j at [k][j].
typedef uint32_t LaneStates[4][LanedMD5::LANES];

// A vector of n words (a template's own typedef loses the size).
template <int n>
struct VectorOf;
template <>
struct VectorOf<16> {
  typedef uint32_t Type __attribute__((vector_size(64)));
};
template <>
struct VectorOf<32> {
  typedef uint32_t Type __attribute__((vector_size(128)));
};

// MD5's 64 steps over whole groups for the lanes [first, first + BATCH).
// GCC's vector types: the same expression works on a batch of lanes at
// once, in whatever vector registers the caller's target has. Word i of
// lane j is the group's word LANES * i + j, so word i of a batch's lanes
// lies in one run of bytes: one load, no gathering.
template <int BATCH>
[[gnu::always_inline]] inline void Batch(LaneStates& state, int first, const unsigned char* groups, size_t count) {
  typedef typename VectorOf<BATCH>::Type Lanes;
  Lanes a, b, c, d;
  std::memcpy(&a, &state[0][first], sizeof a);
  std::memcpy(&b, &state[1][first], sizeof b);
  std::memcpy(&c, &state[2][first], sizeof c);
  std::memcpy(&d, &state[3][first], sizeof d);
  for (; count; --count, groups += LanedMD5::GROUP) {
    Lanes m[16];
    for (int i = 0; i < 16; ++i) {
      const unsigned char* words = groups + 4 * (LanedMD5::LANES * i + first);
      if constexpr (std::endian::native == std::endian::little) std::memcpy(&m[i], words, sizeof(Lanes));
      else
        for (int lane = 0; lane < BATCH; ++lane) m[i][lane] = Word(words + 4 * lane);
    }
    Lanes aa = a, bb = b, cc = c, dd = d;
    STEP(F, a, b, c, d, m[0], 0xd76aa478, 7);
    STEP(F, d, a, b, c, m[1], 0xe8c7b756, 12);
    STEP(F, c, d, a, b, m[2], 0x242070db, 17);
    STEP(F, b, c, d, a, m[3], 0xc1bdceee, 22);
    STEP(F, a, b, c, d, m[4], 0xf57c0faf, 7);
    STEP(F, d, a, b, c, m[5], 0x4787c62a, 12);
    STEP(F, c, d, a, b, m[6], 0xa8304613, 17);
    STEP(F, b, c, d, a, m[7], 0xfd469501, 22);
    STEP(F, a, b, c, d, m[8], 0x698098d8, 7);
    STEP(F, d, a, b, c, m[9], 0x8b44f7af, 12);
    STEP(F, c, d, a, b, m[10], 0xffff5bb1, 17);
    STEP(F, b, c, d, a, m[11], 0x895cd7be, 22);
    STEP(F, a, b, c, d, m[12], 0x6b901122, 7);
    STEP(F, d, a, b, c, m[13], 0xfd987193, 12);
    STEP(F, c, d, a, b, m[14], 0xa679438e, 17);
    STEP(F, b, c, d, a, m[15], 0x49b40821, 22);
    STEP(G, a, b, c, d, m[1], 0xf61e2562, 5);
    STEP(G, d, a, b, c, m[6], 0xc040b340, 9);
    STEP(G, c, d, a, b, m[11], 0x265e5a51, 14);
    STEP(G, b, c, d, a, m[0], 0xe9b6c7aa, 20);
    STEP(G, a, b, c, d, m[5], 0xd62f105d, 5);
    STEP(G, d, a, b, c, m[10], 0x02441453, 9);
    STEP(G, c, d, a, b, m[15], 0xd8a1e681, 14);
    STEP(G, b, c, d, a, m[4], 0xe7d3fbc8, 20);
    STEP(G, a, b, c, d, m[9], 0x21e1cde6, 5);
    STEP(G, d, a, b, c, m[14], 0xc33707d6, 9);
    STEP(G, c, d, a, b, m[3], 0xf4d50d87, 14);
    STEP(G, b, c, d, a, m[8], 0x455a14ed, 20);
    STEP(G, a, b, c, d, m[13], 0xa9e3e905, 5);
    STEP(G, d, a, b, c, m[2], 0xfcefa3f8, 9);
    STEP(G, c, d, a, b, m[7], 0x676f02d9, 14);
    STEP(G, b, c, d, a, m[12], 0x8d2a4c8a, 20);
    STEP(H, a, b, c, d, m[5], 0xfffa3942, 4);
    STEP(H, d, a, b, c, m[8], 0x8771f681, 11);
    STEP(H, c, d, a, b, m[11], 0x6d9d6122, 16);
    STEP(H, b, c, d, a, m[14], 0xfde5380c, 23);
    STEP(H, a, b, c, d, m[1], 0xa4beea44, 4);
    STEP(H, d, a, b, c, m[4], 0x4bdecfa9, 11);
    STEP(H, c, d, a, b, m[7], 0xf6bb4b60, 16);
    STEP(H, b, c, d, a, m[10], 0xbebfbc70, 23);
    STEP(H, a, b, c, d, m[13], 0x289b7ec6, 4);
    STEP(H, d, a, b, c, m[0], 0xeaa127fa, 11);
    STEP(H, c, d, a, b, m[3], 0xd4ef3085, 16);
    STEP(H, b, c, d, a, m[6], 0x04881d05, 23);
    STEP(H, a, b, c, d, m[9], 0xd9d4d039, 4);
    STEP(H, d, a, b, c, m[12], 0xe6db99e5, 11);
    STEP(H, c, d, a, b, m[15], 0x1fa27cf8, 16);
    STEP(H, b, c, d, a, m[2], 0xc4ac5665, 23);
    STEP(I, a, b, c, d, m[0], 0xf4292244, 6);
    STEP(I, d, a, b, c, m[7], 0x432aff97, 10);
    STEP(I, c, d, a, b, m[14], 0xab9423a7, 15);
    STEP(I, b, c, d, a, m[5], 0xfc93a039, 21);
    STEP(I, a, b, c, d, m[12], 0x655b59c3, 6);
    STEP(I, d, a, b, c, m[3], 0x8f0ccc92, 10);
    STEP(I, c, d, a, b, m[10], 0xffeff47d, 15);
    STEP(I, b, c, d, a, m[1], 0x85845dd1, 21);
    STEP(I, a, b, c, d, m[8], 0x6fa87e4f, 6);
    STEP(I, d, a, b, c, m[15], 0xfe2ce6e0, 10);
    STEP(I, c, d, a, b, m[6], 0xa3014314, 15);
    STEP(I, b, c, d, a, m[13], 0x4e0811a1, 21);
    STEP(I, a, b, c, d, m[4], 0xf7537e82, 6);
    STEP(I, d, a, b, c, m[11], 0xbd3af235, 10);
    STEP(I, c, d, a, b, m[2], 0x2ad7d2bb, 15);
    STEP(I, b, c, d, a, m[9], 0xeb86d391, 21);

    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  std::memcpy(&state[0][first], &a, sizeof a);
  std::memcpy(&state[1][first], &b, sizeof b);
  std::memcpy(&state[2][first], &c, sizeof c);
  std::memcpy(&state[3][first], &d, sizeof d);
}

// All lanes, BATCH at a time: as many as the target's registers hold
// with room for the steps (a batch's lanes are one chain of dependent
// steps; two registers' worth in a batch gives the processor two chains
// to overlap).
template <int BATCH>
[[gnu::always_inline]] inline void AllLanes(LaneStates& state, const unsigned char* groups, size_t count) {
  static_assert(LanedMD5::LANES % BATCH == 0);
  for (int first = 0; first < LanedMD5::LANES; first += BATCH) Batch<BATCH>(state, first, groups, count);
}

void GroupsPlain(LaneStates& state, const unsigned char* groups, size_t count) { AllLanes<16>(state, groups, count); }

typedef void (*GroupsProc)(LaneStates&, const unsigned char*, size_t);

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// Wider registers where the processor has them: the same steps, about
// twice as fast with AVX2 and four times as fast with AVX-512 as in the
// baseline's registers. Each gives the same digest.
[[gnu::target("avx2")]] void GroupsAVX2(LaneStates& state, const unsigned char* groups, size_t count) {
  AllLanes<32>(state, groups, count);
}

[[gnu::target("avx512f,avx512vl")]] void GroupsAVX512(LaneStates& state, const unsigned char* groups, size_t count) {
  AllLanes<32>(state, groups, count);
}

#endif

// Two batches of the widest registers' size in the baseline's registers:
// the same steps as the widest ways, on any processor (tests compare them).
void GroupsPlainWide(LaneStates& state, const unsigned char* groups, size_t count) {
  AllLanes<32>(state, groups, count);
}

// The ways this processor can run, the widest first; the first is used.
std::vector<GroupsProc> AvailableWays() {
  std::vector<GroupsProc> ways;
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")) ways.push_back(GroupsAVX512);
  if (__builtin_cpu_supports("avx2")) ways.push_back(GroupsAVX2);
#endif
  ways.push_back(GroupsPlain);
  ways.push_back(GroupsPlainWide);
  return ways;
}

const std::vector<GroupsProc>& Ways() {
  static const std::vector<GroupsProc> ways = AvailableWays();
  return ways;
}

}  // namespace

LanedMD5::LanedMD5() { Start(); }

void LanedMD5::Start() {
  const uint32_t initial[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  for (int k = 0; k < 4; ++k)
    for (int lane = 0; lane < LANES; ++lane) m_state[k][lane] = initial[k];
  m_length = 0;
}

int LanedMD5::Ways() { return static_cast<int>(::Ways().size()); }

void LanedMD5::UseWay(int way) {
  if (way >= 0 && way < Ways()) m_way = way;
}

void LanedMD5::Groups(const unsigned char* groups, size_t count) {
  if (count) ::Ways()[static_cast<size_t>(m_way)](m_state, groups, count);
}

void LanedMD5::Update(const void* data, size_t size) {
  if (size == 0 || !data) return;
  const auto* bytes = static_cast<const unsigned char*>(data);
  size_t held = size_t(m_length % GROUP);
  m_length += size;
  if (held) {
    size_t take = GROUP - held < size ? GROUP - held : size;
    std::memcpy(m_pending + held, bytes, take);
    bytes += take;
    size -= take;
    if (held + take < GROUP) return;
    Groups(m_pending, 1);
  }
  Groups(bytes, size / GROUP);
  bytes += size / GROUP * GROUP;
  size %= GROUP;
  if (size) std::memcpy(m_pending, bytes, size);
}

void LanedMD5::Finish(unsigned char digest[DIGEST_SIZE]) {
  unsigned char states[4 * 4 * LANES];
  for (int lane = 0; lane < LANES; ++lane)
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 4; ++j)
        states[16 * lane + 4 * k + j] = static_cast<unsigned char>(m_state[k][lane] >> (8 * j));
  unsigned char count[8];
  for (int j = 0; j < 8; ++j) count[j] = static_cast<unsigned char>(m_length >> (8 * j));
  MD5Digest last;
  last.Update(states, sizeof states);
  last.Update(m_pending, size_t(m_length % GROUP));
  last.Update(count, sizeof count);
  last.Finish(digest);
  Start();
}
