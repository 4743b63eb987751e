/*
 * Builds the versioned ICU library name and fills the function table from that library.
 */
#include "win/IcuLibrary.h"

namespace win {

const IcuLibrary& Icu() {
  return RequireLateTable<IcuLibrary>("libicuuc.so." U_ICU_VERSION_SHORT, [](void* library, IcuLibrary& table) {
    return FOLINAR_ICU_FUNCTIONS(FOLINAR_LATE_RESOLVE_EXPANDED) true;
  });
}

}  // namespace win
