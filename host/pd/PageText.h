// The characters of a page as the word finder reads them: lines of
// characters with their unicode, origin, quad, size and font, gathered by a
// device that takes only the page's text (no path, image or shading is
// looked at, and images are never loaded).
#pragma once
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace host {

struct TextChar {
  int c;         // unicode
  int font;      // index into PageText::fonts
  float size;    // the expansion of the glyph's matrix
  fz_point origin;
  fz_quad quad;  // from the pen position to the next, spanning the font's ascent and descent
};

// Characters that share a baseline, in the order they were shown.
struct TextLine {
  fz_point dir;    // unit vector along the baseline
  int wmode;       // 0 horizontal, 1 vertical
  uint32_t first;  // its first character in PageText::chars
  uint32_t count;
};

// One page's text. Kept by its reader and cleared between pages, so the
// arrays' room is made once.
struct PageText {
  std::vector<TextLine> lines;
  std::vector<TextChar> chars;  // each line's characters in a row
  std::vector<fz_font*> fonts;  // one reference each
  std::unordered_map<fz_font*, int> fontIndex;
  int lastFont = 0;
  // Advances already asked for on this page, by font, writing mode and
  // glyph (key 0: none).
  struct Advance {
    uint64_t key = 0;
    float advance = 0;
  };
  static constexpr size_t kAdvances = 1024;
  std::array<Advance, kAdvances> advances{};
  bool advancesUsed = false;

  PageText() = default;
  PageText(const PageText&) = delete;
  PageText& operator=(const PageText&) = delete;
  ~PageText() { Clear(); }
  // Forgets the page (dropping its fonts) and keeps the room.
  void Clear();
};

// Runs the page's contents (not its annotations) and gathers their text
// into `out`, which must be empty. Characters are split into lines and
// synthetic spaces added where the gaps ask for them, the way the engine's
// own structured-text device does it with no options set. Raises engine
// errors (call it inside an engine frame).
void RunPageText(fz_context* ctx, pdf_page* page, PageText* out);

// What the word finder runs to read a page's text: RunPageText. A test may
// put another reader here to compare the words both give.
using PageTextReader = void (*)(fz_context* ctx, pdf_page* page, PageText* out);
extern PageTextReader pageTextReader;

}  // namespace host
