// A page's text for the word finder, gathered by a device of its own: the
// engine's structured-text device also converts every text object's colour,
// keeps and drops a font reference per character, links each character in
// a pool and walks the whole page again when it closes, none of which the
// word finder uses. This device keeps the characters in two flat arrays and
// works out what stays the same along a span (direction, size, the font's
// ascent and descent) once per span; lines, synthetic spaces and quads come
// out as the engine's device makes them, with the same float arithmetic.
#include "pd/PageText.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "pd/Engine.h"

extern "C" {
#include <mupdf/ucdn.h>
}

namespace host {

PageTextReader pageTextReader = RunPageText;

void PageText::Clear() {
  fz_context* ctx = Engine();
  for (fz_font* f : fonts) fz_drop_font(ctx, f);
  fonts.clear();
  fontIndex.clear();
  lastFont = 0;
  if (advancesUsed && ++generation == 0) {
    // Once in four billion pages the generations come round: every slot is
    // emptied so that none left from long ago passes for this page's.
    advances.fill(Advance{});
    generation = 1;
  }
  advancesUsed = false;
  lines.clear();
  chars.clear();
}

namespace {

// The line-making distances, in units of the glyph size.
constexpr float kSpaceDist = 0.15f;    // a smaller gap joins the characters
constexpr float kSpaceMaxDist = 0.8f;  // a larger one starts a new line
constexpr float kBaselineDist = 0.8f;  // off the baseline by less: the same line

// What stays the same along a span: its matrix but for the translation.
struct SpanShape {
  int font;
  int wmode;
  fz_matrix trm;  // but for e and f, which each glyph has its own
  fz_point dir;   // the writing direction through the matrix
  fz_point ndir;  // and as a unit vector
  float size;
  fz_point up, down;  // the ascent and descent vectors of its characters
};

struct TextDevice {
  fz_device super;
  PageText* out;
  const fz_text* lastText;  // kept: the same text shown again at once (fill, then clip) is read once
  fz_point pen;
  int lastChar;
  int curDir;  // 1 left to right or neutral, -1 right to left, 0 unknown
};

// The direction a character gives the text: strong characters set it,
// weak and neutral ones keep it, embeddings and overrides unset it.
int DirectionOf(int c, int curDir) {
  if (c >= 0 && c < 128) return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ? 1 : curDir;
  switch (ucdn_get_bidi_class(static_cast<uint32_t>(c))) {
    case UCDN_BIDI_CLASS_L: return 1;
    case UCDN_BIDI_CLASS_R:
    case UCDN_BIDI_CLASS_AL: return -1;
    case UCDN_BIDI_CLASS_EN:
    case UCDN_BIDI_CLASS_ES:
    case UCDN_BIDI_CLASS_ET:
    case UCDN_BIDI_CLASS_AN:
    case UCDN_BIDI_CLASS_CS:
    case UCDN_BIDI_CLASS_NSM:
    case UCDN_BIDI_CLASS_BN:
    case UCDN_BIDI_CLASS_B:
    case UCDN_BIDI_CLASS_S:
    case UCDN_BIDI_CLASS_WS:
    case UCDN_BIDI_CLASS_ON: return curDir;
    default: return 0;
  }
}

bool IsWhiteSpace(int c) {
  switch (c) {
    case 0x0009:
    case 0x0020:
    case 0x00A0:
    case 0x1680:
    case 0x180E:
    case 0x2000:
    case 0x2001:
    case 0x2002:
    case 0x2003:
    case 0x2004:
    case 0x2005:
    case 0x2006:
    case 0x2007:
    case 0x2008:
    case 0x2009:
    case 0x200A:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return false;
  }
}

// Room in the arrays is made before a span is read, so appending never
// allocates inside the engine's frames.
inline void Append(PageText* out, const SpanShape& s, int c, fz_point p, fz_point q) {
  TextChar& ch = out->chars.emplace_back();
  ch.c = c;
  ch.font = s.font;
  ch.size = s.size;
  ch.origin = p;
  ch.quad.ll = fz_make_point(p.x + s.down.x, p.y + s.down.y);
  ch.quad.ul = fz_make_point(p.x + s.up.x, p.y + s.up.y);
  ch.quad.lr = fz_make_point(q.x + s.down.x, q.y + s.down.y);
  ch.quad.ur = fz_make_point(q.x + s.up.x, q.y + s.up.y);
  TextLine& line = out->lines.back();
  line.box = UnionOf(line.box, RectOfQuad(ch.quad));
  ++line.count;
}

// One character at the glyph's matrix: into the current line, after a
// synthetic space when the gap asks for one, or starting a new line. A
// glyph < 0 is a further character of the glyph before (no pen motion).
void AddChar(TextDevice* dev, const SpanShape& s, int c, int glyph, float e, float f, float adv) {
  PageText* out = dev->out;
  dev->curDir = DirectionOf(c, dev->curDir);
  fz_point p, q;
  if (s.wmode == 0) {
    p = fz_make_point(e, f);
    q = fz_make_point(e + adv * s.dir.x, f + adv * s.dir.y);
  } else {
    p = fz_make_point(e - adv * s.dir.x, f - adv * s.dir.y);
    q = fz_make_point(e, f);
  }
  const bool haveLine = !out->lines.empty();
  if (haveLine && glyph < 0) {
    Append(out, s, c, dev->pen, dev->pen);
    dev->lastChar = c;
    return;
  }
  bool newLine = true, addSpace = false;
  if (haveLine) {
    const TextLine& cur = out->lines.back();
    // (Written so that a direction that is not a number continues the line.)
    if (cur.wmode == s.wmode && !(s.ndir.x * cur.dir.x + s.ndir.y * cur.dir.y < 0.999f)) {
      // Text printed twice in the same place (fake bold) is read once.
      if (std::fabs(q.x - dev->pen.x) < FLT_EPSILON && std::fabs(q.y - dev->pen.y) < FLT_EPSILON && c == dev->lastChar)
        return;
      fz_point delta = fz_make_point(p.x - dev->pen.x, p.y - dev->pen.y);
      float spacing = s.ndir.x * delta.x + s.ndir.y * delta.y;
      float baseOffset = -s.ndir.y * delta.x + s.ndir.x * delta.y;
      if (std::fabs(baseOffset) < s.size * kBaselineDist) {
        if (dev->curDir >= 0) {
          if (std::fabs(spacing) < s.size * kSpaceDist) {
            newLine = false;
          } else if (std::fabs(spacing) > s.size * kSpaceMaxDist) {
            newLine = true;
          } else if (spacing < 0) {
            newLine = false;  // a step back along the line
          } else {
            addSpace = dev->lastChar != ' ' && s.wmode == 0;
            newLine = false;
          }
        } else {
          newLine = false;  // right to left: no space or column guessing
        }
      }
    }
  }
  if (newLine)
    out->lines.push_back(TextLine{s.ndir, s.wmode, static_cast<uint32_t>(out->chars.size()), 0, fz_empty_rect});
  if (addSpace) Append(out, s, ' ', dev->pen, p);
  Append(out, s, c, p, q);
  dev->lastChar = c;
  dev->pen = q;
}

// A character as shown: ligatures spelled out, white space as a space, and
// nothing for the further glyphs of one character (-1).
void AddShown(TextDevice* dev, const SpanShape& s, int c, int glyph, float e, float f, float adv) {
  if (c == -1) return;
  const char* parts = nullptr;
  switch (c) {
    case 0xFB00: parts = "ff"; break;
    case 0xFB01: parts = "fi"; break;
    case 0xFB02: parts = "fl"; break;
    case 0xFB03: parts = "ffi"; break;
    case 0xFB04: parts = "ffl"; break;
    case 0xFB05:
    case 0xFB06: parts = "st"; break;
    default: break;
  }
  if (parts) {
    AddChar(dev, s, parts[0], glyph, e, f, adv);
    for (const char* r = parts + 1; *r; ++r) AddChar(dev, s, *r, -1, e, f, 0);
    return;
  }
  AddChar(dev, s, IsWhiteSpace(c) ? ' ' : c, glyph, e, f, adv);
}

template <class T>
void MakeRoom(std::vector<T>& v, size_t more) {
  size_t need = v.size() + more;
  if (need > v.capacity()) v.reserve(std::max(need, v.capacity() * 2));
}

// The font's index on the page, keeping one reference to each. Spans
// mostly follow one another in one font.
int FontIndex(fz_context* ctx, PageText* out, fz_font* font) {
  if (!out->fonts.empty() && out->fonts[static_cast<size_t>(out->lastFont)] == font) return out->lastFont;
  auto found = out->fontIndex.find(font);
  if (found != out->fontIndex.end()) return out->lastFont = found->second;
  MakeRoom(out->fonts, 1);
  int index = static_cast<int>(out->fonts.size());
  out->fontIndex.emplace(font, index);
  out->fonts.push_back(fz_keep_font(ctx, font));
  return out->lastFont = index;
}

// A glyph's advance, asked of the engine once per page for each glyph of a
// font: a page shows a few dozen glyphs thousands of times.
float Advance(fz_context* ctx, PageText* out, fz_font* font, int fontIndex, int gid, int wmode) {
  if (gid < 0) return 0;
  uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(fontIndex)) << 33) |
                 (static_cast<uint64_t>(wmode != 0) << 32) | static_cast<uint32_t>(gid);
  PageText::Advance& slot =
      out->advances[(static_cast<uint32_t>(gid) * 31u + static_cast<uint32_t>(fontIndex)) % PageText::kAdvances];
  if (slot.key != key || slot.generation != out->generation) {
    slot.advance = fz_advance_glyph(ctx, font, gid, wmode);
    slot.key = key;
    slot.generation = out->generation;
  }
  return slot.advance;
}

void ReadSpan(fz_context* ctx, TextDevice* dev, const fz_text_span* span, fz_matrix ctm) {
  if (span->len <= 0) return;
  SpanShape s;
  s.wmode = span->wmode;
  // A glyph's matrix is the span's with the glyph's position, through the
  // transformation: all but its translation is the span's own.
  s.trm = fz_concat(span->trm, ctm);
  s.dir = fz_transform_vector(s.wmode == 0 ? fz_make_point(1, 0) : fz_make_point(0, -1), s.trm);
  s.ndir = fz_normalize_vector(s.dir);
  s.size = fz_matrix_expansion(s.trm);
  fz_point a, d;
  if (s.wmode == 0) {
    a = fz_make_point(0, fz_font_ascender(ctx, span->font));
    d = fz_make_point(0, fz_font_descender(ctx, span->font));
  } else {
    a = fz_make_point(1, 0);
    d = fz_make_point(0, 0);
  }
  s.up = fz_transform_vector(a, s.trm);
  s.down = fz_transform_vector(d, s.trm);
  PageText* out = dev->out;
  // At most four characters per glyph (a spelled-out ligature after a
  // synthetic space) and a line each.
  EngineGuard(ctx, [&] {
    s.font = FontIndex(ctx, out, span->font);
    out->advancesUsed = true;
    MakeRoom(out->chars, static_cast<size_t>(span->len) * 4);
    MakeRoom(out->lines, static_cast<size_t>(span->len));
  });
  for (int i = 0; i < span->len; ++i) {
    const fz_text_item& item = span->items[i];
    float e = item.x * ctm.a + item.y * ctm.c + ctm.e;
    float f = item.x * ctm.b + item.y * ctm.d + ctm.f;
    float adv = Advance(ctx, out, span->font, s.font, item.gid, span->wmode);
    AddShown(dev, s, item.ucs, item.gid, e, f, adv);
  }
}

void ReadText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm) {
  auto* dev = reinterpret_cast<TextDevice*>(d);
  if (text == dev->lastText) return;
  for (const fz_text_span* span = text->head; span; span = span->next) ReadSpan(ctx, dev, span, ctm);
  fz_drop_text(ctx, dev->lastText);
  dev->lastText = fz_keep_text(ctx, text);
}

void FillText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm, fz_colorspace*, const float*, float,
              fz_color_params) {
  ReadText(ctx, d, text, ctm);
}

void StrokeText(fz_context* ctx, fz_device* d, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                fz_colorspace*, const float*, float, fz_color_params) {
  ReadText(ctx, d, text, ctm);
}

void ClipText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm, fz_rect) {
  ReadText(ctx, d, text, ctm);
}

void ClipStrokeText(fz_context* ctx, fz_device* d, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                    fz_rect) {
  ReadText(ctx, d, text, ctm);
}

void IgnoreText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm) { ReadText(ctx, d, text, ctm); }

void DropDevice(fz_context* ctx, fz_device* d) {
  auto* dev = reinterpret_cast<TextDevice*>(d);
  fz_drop_text(ctx, dev->lastText);
  dev->lastText = nullptr;
}

}  // namespace

void RunPageText(fz_context* ctx, pdf_page* page, PageText* out) {
  auto* dev = fz_new_derived_device(ctx, TextDevice);
  dev->super.drop_device = DropDevice;
  dev->super.fill_text = FillText;
  dev->super.stroke_text = StrokeText;
  dev->super.clip_text = ClipText;
  dev->super.clip_stroke_text = ClipStrokeText;
  dev->super.ignore_text = IgnoreText;
  // Nothing else is taken: with no image calls the interpreter does not
  // even load the page's images.
  dev->out = out;
  dev->lastText = nullptr;
  dev->pen = fz_make_point(0, 0);
  dev->lastChar = ' ';
  dev->curDir = 1;
  fz_try(ctx) {
    pdf_run_page_contents(ctx, page, &dev->super, fz_identity, nullptr);
    fz_close_device(ctx, &dev->super);
  }
  fz_always(ctx) fz_drop_device(ctx, &dev->super);
  fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace host
