#include "win/DrawingLibrary.h"

namespace win {

const DrawingLibrary& Drawing() {
  return RequireLateTable<DrawingLibrary>("libpangocairo-1.0.so.0", [](void* library, DrawingLibrary& table) {
    return FOLINAR_DRAWING_FUNCTIONS(FOLINAR_LATE_RESOLVE) true;
  });
}

}  // namespace win
