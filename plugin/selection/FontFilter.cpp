/*
 * Decides whether a word's font name and size meet the chosen criteria, and stores those criteria
 * in a cabinet. MatchesStyle tests one style; MatchWord applies it to a word's first style,
 * MatchWordStyles to the style at each transition, also reporting where the match lies. With the
 * filter disabled or no word given, both accept. A host exception during the test counts as no
 * match.
 */
#include "selection/FontFilter.h"

#include <algorithm>
#include <cmath>

#include "common/CabinetAccess.h"
#include "common/SettingsFields.h"

namespace {

// Style transitions read from the host per word.
constexpr ASInt16 kMaxTransitions = 255;

// Saving and loading share this table; changing a key leaves values stored under the old one
// unread.
const auto kFontFilterFields = std::tuple{
    BoolField("MatchFontName", &CFontFilter::MatchFontName, false),
    BoolField("MatchFontSize", &CFontFilter::MatchFontSize, false),
    DoubleField("FontSize", &CFontFilter::FontSize, 10.0),
    DoubleField("FontSizeTolerance", &CFontFilter::FontSizeTolerance, 0.5),
    NarrowTextField("FontName", &CFontFilter::FontName, ""),
};

}  // namespace

ASAtom CFontFilter::GetFontName(PDFont font, CStringA& name) {
  char buffer[64] = {};
  PDFontGetName(font, buffer, sizeof buffer);
  name = buffer;
  // Drops a subset prefix: "ABCDEF+Arial" becomes "Arial".
  int plus = name.Find('+');
  if (plus > 1) name = name.Mid(plus + 1);
  return ASAtomFromString(name);
}

bool CFontFilter::MatchesStyle(PDStyle style) const {
  if (MatchFontName) {
    CStringA fontName;
    GetFontName(PDStyleGetFont(style), fontName);
    CStringA wanted = FontName;
    fontName.MakeLower();
    wanted.MakeLower();
    // A part of the name is enough, in either case: "arial" accepts "Arial-BoldMT".
    if (fontName.Find(wanted) < 0) return false;
  }
  if (MatchFontSize) {
    // The host gives sizes as 16.16 fixed point: 786432 / 65536 is 12.0.
    double size = static_cast<double>(PDStyleGetFontSize(style)) / 65536.0;
    // The 0.001 floor absorbs rounding when the tolerance is zero.
    if (std::fabs(FontSize - size) > std::max(0.001, FontSizeTolerance)) return false;
  }
  return true;
}

bool CFontFilter::MatchWord(PDWordFinder finder, PDWord word) const {
  if (!IsEnabled() || !word) return true;
  bool result = false;
  DURING
    if (PDWordHasCharStyles(finder, word)) result = MatchesStyle(PDWordGetNthCharStyle(finder, word, 0));
    HANDLER
    result = false;
  END_HANDLER
  return result;
}

bool CFontFilter::MatchWordStyles(PDWordFinder finder, PDWord word, int& first, int& end) const {
  first = 0;
  end = -1;
  if (!IsEnabled() || !word) return true;
  first = -1;
  bool result = false;
  DURING
    ASInt16 transitions[kMaxTransitions];
    ASInt16 count = std::min(PDWordGetStyleTransition(word, transitions, kMaxTransitions), kMaxTransitions);
    for (ASInt16 i = 0; i < count; ++i) {
      int index = transitions[i];
      PDStyle style = PDWordGetNthCharStyle(finder, word, static_cast<ASInt16>(index));
      if (!style) continue;
      if (MatchesStyle(style)) {
        result = true;
        if (first == -1) {
          first = index;
          // An end found before the first match is dropped: with styles failing at 0, matching at
          // 3 and failing at 6, the result is first 3, end 6. It stays -1 when no failing style
          // follows.
          if (end != -1 && end < index) end = -1;
        }
      } else {
        end = index;
      }
    }
    HANDLER
    result = false;
  END_HANDLER
  return result;
}

bool CFontFilter::SaveToCab(ASCab parent, const char* key) const {
  if (!parent || !key) return false;
  ASCab cab = ASCabNew();
  if (!cab) return false;
  SaveFields(kFontFilterFields, *this, cab);
  // The parent owns the new cabinet from here, so it is not destroyed.
  ASCabPutCab(parent, key, cab);
  return true;
}

bool CFontFilter::LoadFromCab(ASConstCab parent, const char* key) {
  // Resetting first means a missing cabinet does not leave the previous criteria in force.
  Reset();
  ASConstCab cab = parent && key ? ASCabGetCab(parent, key) : nullptr;
  if (!cab) return false;
  LoadFields(kFontFilterFields, *this, cab);
  return true;
}
