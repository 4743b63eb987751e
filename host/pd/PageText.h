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
  int c;       // unicode
  int font;    // index into PageText::fonts
  float size;  // the expansion of the glyph's matrix
  fz_point origin;
  fz_quad quad;  // from the pen position to the next, spanning the font's ascent and descent
};

// Characters that share a baseline, in the order they were shown.
struct TextLine {
  fz_point dir;    // unit vector along the baseline
  int wmode;       // 0 horizontal, 1 vertical
  uint32_t first;  // its first character in PageText::chars
  uint32_t count;
  fz_rect box;  // the union of its characters' quads' rectangles
};

// The engine's rectangle of a quad and union of two rectangles, written
// out (the same comparisons in the same order, an invalid rectangle giving
// way to the other): they run for every character of every page.
inline fz_rect RectOfQuad(const fz_quad& q) {
  auto lo = [](float a, float b) { return a < b ? a : b; };
  auto hi = [](float a, float b) { return a > b ? a : b; };
  return fz_rect{lo(lo(q.ll.x, q.lr.x), lo(q.ul.x, q.ur.x)), lo(lo(q.ll.y, q.lr.y), lo(q.ul.y, q.ur.y)),
                 hi(hi(q.ll.x, q.lr.x), hi(q.ul.x, q.ur.x)), hi(hi(q.ll.y, q.lr.y), hi(q.ul.y, q.ur.y))};
}

inline fz_rect UnionOf(fz_rect a, const fz_rect& b) {
  if (!(b.x0 <= b.x1 && b.y0 <= b.y1)) return a;
  if (!(a.x0 <= a.x1 && a.y0 <= a.y1)) return b;
  if (fz_is_infinite_rect(a)) return a;
  if (fz_is_infinite_rect(b)) return b;
  if (a.x0 > b.x0) a.x0 = b.x0;
  if (a.y0 > b.y0) a.y0 = b.y0;
  if (a.x1 < b.x1) a.x1 = b.x1;
  if (a.y1 < b.y1) a.y1 = b.y1;
  return a;
}

// One page's text. Kept by its reader and cleared between pages, so the
// arrays' room is made once.
struct PageText {
  std::vector<TextLine> lines;
  std::vector<TextChar> chars;  // each line's characters in a row
  std::vector<fz_font*> fonts;  // one reference each
  std::unordered_map<fz_font*, int> fontIndex;
  int lastFont = 0;
  // Advances already asked for on this page, by font, writing mode and
  // glyph. A slot holds this page's advance only when it carries the page's
  // generation: a new page moves the generation on instead of emptying
  // the whole table, which cost more than a short page's own glyphs.
  struct Advance {
    uint64_t key = 0;
    uint32_t generation = 0;  // 0: never filled
    float advance = 0;
  };
  static constexpr size_t kAdvances = 1024;
  std::array<Advance, kAdvances> advances{};
  // What a font gives a code of its text (its width, glyph and advance
  // from the font, its character from the font's mappings), asked once for
  // each code that stands for one character, and kept from page to page:
  // pages of a line or two show few codes twice, but the next pages show
  // the same ones in the same fonts. The fonts are held here while their
  // codes are (so that no other font comes to the same address), a few at
  // most: a page that sets another font when all are held lets them all
  // go, moving glyphGeneration on.
  struct Glyph {
    const void* font = nullptr;
    int cid = -1;
    uint32_t generation = 0;  // 0: never filled
    int width = 0;
    int gid = 0;
    int c = 0;
    float advance = 0;
    bool advanced = false;  // advance holds the glyph's
  };
  static constexpr size_t kGlyphs = 1024;
  std::array<Glyph, kGlyphs> glyphs{};
  static constexpr int kGlyphFonts = 8;
  pdf_font_desc* glyphFonts[kGlyphFonts] = {};  // one reference each
  int glyphFontCount = 0;
  uint32_t glyphGeneration = 1;
  uint32_t generation = 1;
  bool advancesUsed = false;  // a slot of the advances filled for this page
  // The page's transformation where the reader's caller worked it out
  // already (the word finder does, for its words' boxes), else null: the
  // reader then works it out itself. Set around one reading only.
  const fz_matrix* pageCtm = nullptr;

  PageText() = default;
  PageText(const PageText&) = delete;
  PageText& operator=(const PageText&) = delete;
  ~PageText() {
    Clear();
    ForgetGlyphs();
  }
  // Forgets the page (dropping its fonts) and keeps the room, and the
  // codes of the fonts held for them.
  void Clear();
  // Forgets every code kept and lets their fonts go.
  void ForgetGlyphs();
};

// Reads the page's contents (not its annotations) and gathers their text
// into `out`, which must be empty: directly where it can, else through the
// engine's run, the same characters either way. Characters are split into lines and
// synthetic spaces added where the gaps ask for them, the way the engine's
// own structured-text device does it with no options set. Raises engine
// errors (call it inside an engine frame).
void RunPageText(fz_context* ctx, pdf_page* page, PageText* out);

// The two ways RunPageText reads a page, for tests that put them side by
// side. Directly: the engine's interpreter parses the content and loads its
// fonts while the host follows only what places text; false when the page
// holds what that reading does not follow as the engine does, or an error
// (`out` then holds part of the page and must be cleared). Through the
// engine: the engine's own run of the content, feeding a device that takes
// only text.
bool ReadPageTextDirect(fz_context* ctx, pdf_page* page, PageText* out);
void RunPageTextThroughEngine(fz_context* ctx, pdf_page* page, PageText* out);

// What the word finder runs to read a page's text: RunPageText. A test may
// put another reader here to compare the words both give.
using PageTextReader = void (*)(fz_context* ctx, pdf_page* page, PageText* out);
extern PageTextReader pageTextReader;

}  // namespace host
