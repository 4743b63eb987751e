// ICU's common library, opened the first time a character is classified,
// case-mapped or converted: it and its 30 MB data library are otherwise
// mapped and relocated by every run at start-up. One table for the class
// library and the plug-in.
#pragma once

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include "win/LateLibrary.h"

namespace win {

// The list stays as written: the formatter cannot settle on one layout of it.
// clang-format off
#define FOLINAR_ICU_FUNCTIONS(X)                                                                                      \
  X(u_foldCase) X(u_isUWhiteSpace) X(u_strToLower) X(u_strToUpper) X(u_strCaseCompare) X(u_charType) X(u_toupper)  \
  X(u_tolower) X(u_isalnum) X(u_isspace) X(u_isdigit) X(u_isprint) X(ucnv_open) X(ucnv_toUChars) X(ucnv_close)  \
  X(u_getIntPropertyValue)
// clang-format on

struct IcuLibrary {
  FOLINAR_ICU_FUNCTIONS(FOLINAR_LATE_POINTER)
};

// Loaded once per process; a run that cannot load it ends (see
// RequireLateTable). The names are ICU's versioned ones (u_isspace is
// u_isspace_72), as its header spells them.
const IcuLibrary& Icu();

// U_GET_GC_MASK through the table: the character's general category as a
// mask to test against U_GC_*_MASK.
inline uint32_t GeneralCategoryMask(UChar32 c) { return U_MASK(Icu().u_charType(c)); }

}  // namespace win
