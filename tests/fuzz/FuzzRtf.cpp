// Fuzz target: the decoder of compressed RTF message bodies ("LZFu" and
// "MELA"). Each input is decoded as it is, then with its size and checksum
// fields made right, so that mutations reach the decoding itself rather
// than stopping at the checksum. What the decoder answers must be what the
// header says the body holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "portfolio/MSGFile.h"

namespace {

void Decode(const std::vector<BYTE>& compressed) {
  std::vector<BYTE> out;
  if (!DecompressRTF(compressed, out)) {
    if (!out.empty()) std::abort();  // a refusal leaves nothing behind
    return;
  }
  const size_t raw =
      compressed[4] | (compressed[5] << 8) | (compressed[6] << 16) | (static_cast<size_t>(compressed[7]) << 24);
  if (out.size() != raw) std::abort();
}

void PutLe32(std::vector<BYTE>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<BYTE>(value >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> compressed(data, data + size);
  Decode(compressed);
  if (size < 16) return 0;
  PutLe32(compressed, 0, static_cast<uint32_t>(size - 4));
  PutLe32(compressed, 12, ComputeRtfCrc(compressed.data() + 16, size - 16));
  Decode(compressed);
  return 0;
}
