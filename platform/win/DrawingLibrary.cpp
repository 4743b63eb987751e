/*
 * Binds the cairo and pangocairo function tables separately, so drawing without text need not load
 * pango.
 */
#include "win/DrawingLibrary.h"

namespace win {

const DrawingLibrary& Drawing() {
  return RequireLateTable<DrawingLibrary>("libcairo.so.2", [](void* library, DrawingLibrary& table) {
    // The closing true completes the expression each name's expansion leaves open.
    return FOLINAR_DRAWING_FUNCTIONS(FOLINAR_LATE_RESOLVE) true;
  });
}

const TextDrawingLibrary& TextDrawing() {
  return RequireLateTable<TextDrawingLibrary>("libpangocairo-1.0.so.0", [](void* library, TextDrawingLibrary& table) {
    return FOLINAR_TEXT_DRAWING_FUNCTIONS(FOLINAR_LATE_RESOLVE) true;
  });
}

}  // namespace win
