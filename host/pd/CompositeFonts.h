// Text beyond what a standard font's one-byte encoding holds: an installed
// TrueType font that covers the text, written into a document as a
// composite font. Its codes are two-byte glyph numbers (Identity-H), only
// the glyphs used are embedded (a subset keeping their numbers), with their
// widths and a ToUnicode map so that readers extract the text as written.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "pd/Engine.h"

namespace host {

// One installed font face, measured in thousandths of the font size.
class CompositeFontFace {
 public:
  ~CompositeFontFace();
  CompositeFontFace(const CompositeFontFace&) = delete;
  CompositeFontFace& operator=(const CompositeFontFace&) = delete;

  // The installed TrueType font that shows every character of the text:
  // the font of that name when it does, else the first font fontconfig
  // ranks for the kind of face the name suggests (serif, monospace or
  // sans-serif) among those that do. Null when no installed font covers
  // the whole text.
  static std::unique_ptr<CompositeFontFace> Covering(const std::string& name, const std::u32string& text);

  // The glyph number of the character (0 when the face has none) and its
  // advance.
  int Glyph(char32_t c) const;
  double Advance(int glyph) const;
  double Ascent() const { return ascent_; }
  double Descent() const { return descent_; }  // below the baseline: negative
  const std::string& PostScriptName() const { return name_; }

  // The codes that show the text in the composite font: two bytes per
  // character, the glyph number high byte first.
  std::string Codes(const std::u32string& text) const;

  // Adds the composite font for the characters to the document, a subset
  // of their glyphs embedded; answers the font dictionary (the caller
  // owns one reference). Raises a host error when the font cannot be
  // written.
  pdf_obj* AddToDocument(pdf_document* doc, const std::u32string& characters) const;

 private:
  CompositeFontFace() = default;
  struct Handles;
  Handles* hb_ = nullptr;
  std::string name_;
  unsigned upem_ = 1000;
  double ascent_ = 800, descent_ = -200;
  int bbox_[4] = {0, -200, 1000, 800};
};

}  // namespace host
