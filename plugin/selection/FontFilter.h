// The font criterion of a text search: the font name and font size of the
// matched words, tested on the host word finder's text styles.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"

class CFontFilter {
 public:
  CFontFilter() = default;
  void Reset() { *this = CFontFilter(); }

  bool IsEnabled() const { return MatchFontName || MatchFontSize; }
  bool MatchesStyle(PDStyle style) const;
  // True when no criterion is on or no word is given; otherwise the style
  // of the word's first character decides (false when the host has no
  // styles for the word or fails).
  bool MatchWord(PDWordFinder finder, PDWord word) const;
  // The characters first .. end - 1 of the word (end -1: to its end) are
  // the ones in a matching style; false when none is.
  bool MatchWordStyles(PDWordFinder finder, PDWord word, int& first, int& end) const;
  // The font's name without a subset prefix, and the atom of that name.
  static ASAtom GetFontName(PDFont font, CStringA& name);

  bool SaveToCab(ASCab parent, const char* key) const;
  bool LoadFromCab(ASConstCab parent, const char* key);

  bool MatchFontName = false;
  CStringA FontName;
  bool MatchFontSize = false;
  double FontSize = 10.0;
  double FontSizeTolerance = 0.5;
};
