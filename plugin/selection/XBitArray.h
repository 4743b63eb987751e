// A fixed-size set of bits, least significant bit of each byte first. The
// page-text search keeps one per searched text, a bit per position, to
// remember which positions a reported match already covers.
#pragma once

#include <cstdint>
#include <memory>

class CXBitArray {
 public:
  CXBitArray();
  virtual ~CXBitArray();
  CXBitArray(const CXBitArray&) = delete;
  CXBitArray& operator=(const CXBitArray&) = delete;

  // Room for at least `bits` bits (rounded up to whole bytes), all clear.
  void Create(uint64_t bits);
  // True for a clear bit and for any index beyond the array.
  bool IsBitClear(uint64_t index) const;
  // Sets (value non-zero) or clears the bits first .. first + count - 1,
  // cut at the end of the array; a count of 0 changes nothing.
  void SetRange(uint64_t first, uint64_t count, int value);
  void ClearAll();

  uint64_t GetBitCount() const { return m_bitCount; }
  uint64_t GetByteSize() const { return m_byteSize; }

 private:
  void Free();

  std::unique_ptr<uint8_t[]> m_bits;
  uint64_t m_byteSize = 0;
  uint64_t m_bitCount = 0;
};
