// libtiff, opened when the first TIFF is read or written: it and the six
// codec libraries behind it are otherwise mapped and relocated by every
// run at start-up. One table for the host and the plug-in.
#pragma once

#include <tiffio.h>

#include "win/LateLibrary.h"

namespace win {

// The list stays as written: the formatter cannot settle on one layout of it.
// clang-format off
#define FOLINAR_TIFF_FUNCTIONS(X)                                                                                 \
  X(TIFFOpen) X(TIFFClose) X(TIFFSetField) X(TIFFGetField) X(TIFFDefaultStripSize) X(TIFFWriteScanline)           \
  X(TIFFWriteDirectory) X(TIFFReadDirectory) X(TIFFIsTiled) X(TIFFNumberOfStrips) X(TIFFReadRawStrip)            \
  X(TIFFWriteRawStrip)
// clang-format on

struct TiffLibrary {
  FOLINAR_TIFF_FUNCTIONS(FOLINAR_LATE_POINTER)
};

// Loaded once per process; null when libtiff (or one of these functions)
// is missing.
const TiffLibrary* Tiff();

}  // namespace win
