// The PDF417 symbol of a byte string: text, byte and numeric compaction,
// Reed-Solomon error correction over the 929-element field, and the module
// bitmap of the rows.
#pragma once

#include <cstdint>

class PDF417Encoder {
 public:
  PDF417Encoder();
  ~PDF417Encoder();
  PDF417Encoder(const PDF417Encoder&) = delete;
  PDF417Encoder& operator=(const PDF417Encoder&) = delete;

  // Puts back the default settings and drops any bitmap.
  void SetDefaults();
  // Encodes `text` into the bitmap, or sets `error`.
  void Encode();
  void ReleaseBitmap();

  std::uint8_t* bitmap = nullptr;  // rows of whole bytes; the high bit is the leftmost module
  int bitmapLength = 0;
  int bitColumns = 0;  // modules per row: 17 x columns + 69
  int codeRows = 0;
  int codeColumns = 0;
  int codewords[928] = {};
  int codewordCount = 0;  // data codewords, the length descriptor and padding included
  int errorLevel = 0;
  const char* text = nullptr;
  int textLength = -1;  // -1: up to the terminating zero
  std::uint32_t options = 0;
  float aspectRatio = 0.5f;
  float yHeight = 3.0f;
  int error = 0;  // 1: the text does not fit a symbol

  // Bytes of one bitmap row.
  int RowBytes() const { return (bitColumns - 1) / 8 + 1; }
  bool Module(int row, int column) const { return (bitmap[row * RowBytes() + column / 8] >> (7 - column % 8)) & 1; }
};
