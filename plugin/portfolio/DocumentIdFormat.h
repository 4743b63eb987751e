// Document ids of the load files: a prefix, a zero-padded number and a
// suffix.
#pragma once

#include "base/CString.h"

class CDocumentIdFormat {
 public:
  CDocumentIdFormat() = default;

  // Prefix + (index + StartNumber) padded with zeros to NumDigits + Suffix.
  // NumDigits is kept within 1..10 (the clamped value is stored back).
  CStringW Format(int index);

  int NumDigits = 6;
  int StartNumber = 1;
  CStringW Prefix;
  CStringW Suffix;
};
