/*
 * Resolves the listed Fontconfig functions by name from the shared library into one table.
 */
#include "win/FontconfigLibrary.h"

namespace win {

const FontconfigLibrary& Fontconfig() {
  return RequireLateTable<FontconfigLibrary>("libfontconfig.so.1", [](void* library, FontconfigLibrary& table) {
    return FOLINAR_FONTCONFIG_FUNCTIONS(FOLINAR_LATE_RESOLVE) true;
  });
}

}  // namespace win
