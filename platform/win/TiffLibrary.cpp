/*
 * Resolves the listed libtiff functions once, on first call; a null result is kept too.
 */
#include "win/TiffLibrary.h"

namespace win {

const TiffLibrary* Tiff() {
  static const TiffLibrary* loaded = LoadLateTable<TiffLibrary>("libtiff.so.6", [](void* library, TiffLibrary& table) {
    return FOLINAR_TIFF_FUNCTIONS(FOLINAR_LATE_RESOLVE) true;
  });
  return loaded;
}

}  // namespace win
