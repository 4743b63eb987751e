#include "win/TiffLibrary.h"

#include "win/LateLibrary.h"

namespace win {

const TiffLibrary* Tiff() {
  static const TiffLibrary* loaded = []() -> const TiffLibrary* {
    void* library = OpenLateLibrary("libtiff.so.6");
    if (!library) return nullptr;
    static TiffLibrary t;
#define FOLINAR_TIFF_RESOLVE(name) ResolveLate(library, #name, t.name) &&
    if (!(FOLINAR_TIFF_FUNCTIONS(FOLINAR_TIFF_RESOLVE) true)) {
      dlclose(library);
      return nullptr;
    }
#undef FOLINAR_TIFF_RESOLVE
    return &t;
  }();
  return loaded;
}

}  // namespace win
