/*
 * Keeps a set of bits in one heap block that Create replaces as a whole, dropping the old
 * contents. Reads beyond the block give a clear bit and writes there are ignored, so callers need
 * no bounds check.
 */
#include "selection/XBitArray.h"

#include <cstring>
#include <new>

CXBitArray::CXBitArray() { Create(65536); }

CXBitArray::~CXBitArray() { Free(); }

void CXBitArray::Free() {
  m_bits.reset();
  m_byteSize = m_bitCount = 0;
}

void CXBitArray::Create(uint64_t bits) {
  Free();
  if (bits < 1) bits = 1;
  // Rounds up: 10 bits need 2 bytes, which makes the usable bit count 16.
  uint64_t bytes = (bits + 7) / 8;
  try {
    m_bits = std::make_unique<uint8_t[]>(bytes);
  } catch (const std::bad_alloc&) {
    return;  // no room: every bit reads clear, nothing is set
  }
  m_byteSize = bytes;
  m_bitCount = bytes * 8;
}

bool CXBitArray::IsBitClear(uint64_t index) const {
  if (!m_bits || index / 8 >= m_byteSize) return true;
  return (m_bits[index / 8] & (1u << (index % 8))) == 0;
}

void CXBitArray::SetRange(uint64_t first, uint64_t count, int value) {
  if (!m_bits || count == 0 || first >= m_bitCount) return;
  // Comparing with the room left avoids an overflow in first + count. With 16 bits, first 12 and
  // count 10, only 4 fit, so last is 15.
  uint64_t last = count > m_bitCount - first ? m_bitCount - 1 : first + count - 1;
  for (uint64_t i = first; i <= last; ++i) {
    uint8_t mask = static_cast<uint8_t>(1u << (i % 8));
    if (value) m_bits[i / 8] |= mask;
    else m_bits[i / 8] &= static_cast<uint8_t>(~mask);
  }
}

void CXBitArray::ClearAll() {
  if (m_bits) std::memset(m_bits.get(), 0, m_byteSize);
}
