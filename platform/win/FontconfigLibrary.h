// Fontconfig, opened the first time a font is looked up by name or by the
// characters it must hold (and then by the thread that readies the dialog
// font): it and the XML parser behind it are otherwise mapped and relocated
// by every run at start-up. One table for the class library and the host.
#pragma once

#include <fontconfig/fontconfig.h>

#include "win/LateLibrary.h"

namespace win {

// The list stays as written: the formatter cannot settle on one layout of it.
// clang-format off
#define FOLINAR_FONTCONFIG_FUNCTIONS(X)                                                                            \
  X(FcInit) X(FcCharSetAddChar) X(FcCharSetCreate) X(FcCharSetDestroy) X(FcCharSetIsSubset) X(FcConfigSubstitute) \
  X(FcDefaultSubstitute) X(FcFontList) X(FcFontSetDestroy) X(FcFontSort) X(FcObjectSetBuild)                     \
  X(FcObjectSetDestroy) X(FcPatternAddBool) X(FcPatternAddString) X(FcPatternCreate) X(FcPatternDestroy)         \
  X(FcPatternGetCharSet) X(FcPatternGetInteger) X(FcPatternGetString)
// clang-format on

struct FontconfigLibrary {
  FOLINAR_FONTCONFIG_FUNCTIONS(FOLINAR_LATE_POINTER)
};

// Loaded once per process; a run that cannot load it ends (see
// RequireLateTable).
const FontconfigLibrary& Fontconfig();

}  // namespace win
