// A page's text for the word finder, gathered by a device of its own: the
// engine's structured-text device also converts every text object's colour,
// keeps and drops a font reference per character, links each character in
// a pool and walks the whole page again when it closes, none of which the
// word finder uses. This device keeps the characters in two flat arrays and
// works out what stays the same along a span (direction, size, the font's
// ascent and descent) once per span; lines, synthetic spaces and quads come
// out as the engine's device makes them, with the same float arithmetic.
// Most pages do not even go through the engine's run of their content: a
// processor of our own, further down, follows the text operators over the
// engine's interpreter and hands the characters to the same line maker.
#include "pd/PageText.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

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

void PageText::ForgetGlyphs() {
  if (glyphFontCount == 0) return;
  fz_context* ctx = Engine();
  for (int i = 0; i < glyphFontCount; ++i) pdf_drop_font(ctx, glyphFonts[i]);
  glyphFontCount = 0;
  if (++glyphGeneration == 0) {
    // As for the advances: no slot of long ago passes for a code of now.
    glyphs.fill(Glyph{});
    glyphGeneration = 1;
  }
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

// Where the characters go and what the line-making remembers between them.
struct LineMaker {
  PageText* out;
  fz_point pen;
  int lastChar;
  int curDir;  // 1 left to right or neutral, -1 right to left, 0 unknown
};

struct TextDevice {
  fz_device super;
  LineMaker lines;
  const fz_text* lastText;  // kept: the same text shown again at once (fill, then clip) is read once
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
void AddChar(LineMaker* dev, const SpanShape& s, int c, int glyph, float e, float f, float adv) {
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
void AddShown(LineMaker* dev, const SpanShape& s, int c, int glyph, float e, float f, float adv) {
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

// The span's shape: what every glyph of a run of one font, writing mode
// and glyph matrix (but for its translation) shares, under `ctm`.
SpanShape ShapeOf(fz_context* ctx, fz_font* font, int wmode, fz_matrix trm, fz_matrix ctm) {
  SpanShape s;
  s.wmode = wmode;
  // A glyph's matrix is the span's with the glyph's position, through the
  // transformation: all but its translation is the span's own.
  s.trm = fz_concat(trm, ctm);
  s.dir = fz_transform_vector(s.wmode == 0 ? fz_make_point(1, 0) : fz_make_point(0, -1), s.trm);
  s.ndir = fz_normalize_vector(s.dir);
  s.size = fz_matrix_expansion(s.trm);
  fz_point a, d;
  if (s.wmode == 0) {
    a = fz_make_point(0, fz_font_ascender(ctx, font));
    d = fz_make_point(0, fz_font_descender(ctx, font));
  } else {
    a = fz_make_point(1, 0);
    d = fz_make_point(0, 0);
  }
  s.up = fz_transform_vector(a, s.trm);
  s.down = fz_transform_vector(d, s.trm);
  s.font = 0;
  return s;
}

void ReadSpan(fz_context* ctx, TextDevice* dev, const fz_text_span* span, fz_matrix ctm) {
  if (span->len <= 0) return;
  SpanShape s = ShapeOf(ctx, span->font, span->wmode, span->trm, ctm);
  PageText* out = dev->lines.out;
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
    AddShown(&dev->lines, s, item.ucs, item.gid, e, f, adv);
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

// The page's content read for its text alone. The engine's interpreter
// parses the content and loads fonts, encodings and character maps; this
// processor keeps only what places text (the transformation, the text state
// and the text object's matrices) and hands each character to the line
// maker as the engine's run, feeding the device above, would. It skips the
// run's per-page set-up (a deep stack of full graphics states cleared on
// every page) and its text objects built only to be read once.
//
// Wherever a page leaves what this reader follows exactly (text drawn by
// a pattern, a soft mask or a Type 3 glyph, hidden layers, text shown
// outside a text object or moved while it waits to be drawn, deep nesting,
// any error), it gives up and the page is read through the engine's run.

constexpr int kMaxSaved = 64;  // q depth followed; deeper pages go to the engine
constexpr int kMaxForms = 16;  // forms within forms
constexpr int kMaxFonts = 64;  // distinct fonts set on one page

struct SavedState {
  fz_matrix ctm;
  pdf_text_state text;  // its font held in TextRun::fonts until the page ends
};

struct TextRun {
  pdf_processor super;
  LineMaker lines;
  pdf_text_object_state tos;
  SavedState states[kMaxSaved];
  int top;   // the current state
  int base;  // the first state of the content stream being read: Q goes no lower
  pdf_obj* forms[kMaxForms];
  int formDepth;
  pdf_font_desc* fonts[kMaxFonts];
  int fontCount;
  bool inText;   // between BT and ET
  bool pending;  // characters shown since the text object began, not yet ended
  bool gaveUp;
  // The shape of the last character's span, and what it was made from.
  bool haveShape;
  SpanShape shape;
  fz_font* shapeFont;
  fz_matrix shapeTrm, shapeCtm;
};

TextRun* RunOf(pdf_processor* proc) { return reinterpret_cast<TextRun*>(proc); }

// Stops reading: the page goes to the engine's run. The interpreter is
// left at once; should it carry on, every operator is ignored from here.
[[noreturn]] void GiveUp(fz_context* ctx, TextRun* run) {
  run->gaveUp = true;
  fz_throw(ctx, FZ_ERROR_ABORT, "page text read through the engine");
}

SavedState& Current(TextRun* run) { return run->states[run->top]; }

void SaveState(fz_context* ctx, pdf_processor* proc) {
  TextRun* run = RunOf(proc);
  if (run->gaveUp) return;
  if (run->top + 1 >= kMaxSaved) GiveUp(ctx, run);
  run->states[run->top + 1] = run->states[run->top];
  ++run->top;
}

void RestoreState(fz_context* ctx, pdf_processor* proc) {
  TextRun* run = RunOf(proc);
  if (run->gaveUp || run->top <= run->base) return;
  const fz_matrix& now = run->states[run->top].ctm;
  const fz_matrix& then = run->states[run->top - 1].ctm;
  // Text waiting to be drawn is placed by the transformation it is drawn
  // under, which this reader does not follow.
  if (run->pending && std::memcmp(&now, &then, sizeof now) != 0) GiveUp(ctx, run);
  --run->top;
}

void Concat(fz_context* ctx, pdf_processor* proc, float a, float b, float c, float d, float e, float f) {
  TextRun* run = RunOf(proc);
  if (run->gaveUp) return;
  if (run->pending) GiveUp(ctx, run);
  SavedState& st = Current(run);
  st.ctm = fz_concat(fz_matrix{a, b, c, d, e, f}, st.ctm);
}

void BeginText(fz_context*, pdf_processor* proc) {
  TextRun* run = RunOf(proc);
  if (run->gaveUp) return;
  run->inText = true;
  run->tos.tm = fz_identity;
  run->tos.tlm = fz_identity;
}

void EndText(fz_context*, pdf_processor* proc) {
  TextRun* run = RunOf(proc);
  run->inText = false;
  run->pending = false;
}

void CharSpace(fz_context*, pdf_processor* proc, float v) { Current(RunOf(proc)).text.char_space = v; }
void WordSpace(fz_context*, pdf_processor* proc, float v) { Current(RunOf(proc)).text.word_space = v; }
void Scale(fz_context*, pdf_processor* proc, float v) { Current(RunOf(proc)).text.scale = v / 100; }
void Leading(fz_context*, pdf_processor* proc, float v) { Current(RunOf(proc)).text.leading = v; }
void Render(fz_context*, pdf_processor* proc, int v) { Current(RunOf(proc)).text.render = v; }
void Rise(fz_context*, pdf_processor* proc, float v) { Current(RunOf(proc)).text.rise = v; }

void SetFont(fz_context* ctx, pdf_processor* proc, const char*, pdf_font_desc* font, float size) {
  TextRun* run = RunOf(proc);
  if (run->gaveUp) return;
  // Type 3 glyphs may be drawn by running their own content, text included.
  if (!font || !font->font || fz_font_t3_procs(ctx, font->font)) GiveUp(ctx, run);
  if (font->wmode != 0 && font->wmode != 1) GiveUp(ctx, run);
  int i = 0;
  while (i < run->fontCount && run->fonts[i] != font) ++i;
  if (i == run->fontCount) {
    if (run->fontCount == kMaxFonts) GiveUp(ctx, run);
    run->fonts[run->fontCount++] = pdf_keep_font(ctx, font);
  }
  SavedState& st = Current(run);
  st.text.font = font;
  st.text.size = size;
}

void Move(fz_context*, pdf_processor* proc, float tx, float ty) {
  TextRun* run = RunOf(proc);
  if (!run->gaveUp) pdf_tos_translate(&run->tos, tx, ty);
}

void MoveSetLeading(fz_context*, pdf_processor* proc, float tx, float ty) {
  TextRun* run = RunOf(proc);
  if (run->gaveUp) return;
  Current(run).text.leading = -ty;
  pdf_tos_translate(&run->tos, tx, ty);
}

void SetTextMatrix(fz_context*, pdf_processor* proc, float a, float b, float c, float d, float e, float f) {
  TextRun* run = RunOf(proc);
  if (!run->gaveUp) pdf_tos_set_matrix(&run->tos, a, b, c, d, e, f);
}

void NextLine(fz_context*, pdf_processor* proc) {
  TextRun* run = RunOf(proc);
  if (!run->gaveUp) pdf_tos_newline(&run->tos, Current(run).text.leading);
}

// Room for one glyph's characters (each at most four, a line each) before
// any is added, so that adding never allocates.
void RoomFor(fz_context* ctx, PageText* out, size_t characters) {
  if (out->chars.capacity() - out->chars.size() >= characters * 4 &&
      out->lines.capacity() - out->lines.size() >= characters * 4)
    return;
  EngineGuard(ctx, [&] {
    MakeRoom(out->chars, characters * 4);
    MakeRoom(out->lines, characters * 4);
  });
}

// The glyph's matrix, and the step of the text matrix after it, as the
// engine's text object state makes them but for the glyph's bounds, which
// it works out for drawing and nothing here reads.
// The characters a code stands for, as the engine gives them: from the
// font's ToUnicode map, else its own table, else the replacement
// character. Their count, 0 for more than a code may map to.
int CharactersOf(pdf_font_desc* font, int cid, int (&ucs)[PDF_MRANGE_CAP]) {
  int count = 0;
  if (font->to_unicode) count = pdf_lookup_cmap_full(font->to_unicode, static_cast<unsigned int>(cid), ucs);
  if (count == 0 && static_cast<size_t>(cid) < font->cid_to_ucs_len) {
    ucs[0] = font->cid_to_ucs[cid];
    count = 1;
  }
  if (count <= 0 || (count == 1 && ucs[0] == 0)) {
    ucs[0] = FZ_REPLACEMENT_CHARACTER;
    count = 1;
  }
  return count > PDF_MRANGE_CAP ? 0 : count;
}

// Holds the font for the codes kept of it (the page holds it already, so
// this neither fails nor allocates).
void HoldGlyphFont(fz_context* ctx, PageText* out, pdf_font_desc* font) {
  for (int i = 0; i < out->glyphFontCount; ++i)
    if (out->glyphFonts[i] == font) return;
  if (out->glyphFontCount == PageText::kGlyphFonts) out->ForgetGlyphs();
  out->glyphFonts[out->glyphFontCount++] = pdf_keep_font(ctx, font);
}

void ShowChar(fz_context* ctx, TextRun* run, pdf_font_desc* font, int cid) {
  SavedState& st = Current(run);
  const pdf_text_state& text = st.text;
  PageText* out = run->lines.out;
  fz_matrix tsm{text.size * text.scale, 0, 0, text.size, 0, text.rise};
  fz_point step;
  int gid;
  int ucs[PDF_MRANGE_CAP];
  int count;
  PageText::Glyph* slot = nullptr;  // the code's kept slot, where its advance goes
  if (font->wmode == 0) {
    // Horizontal text, the most of it: the width, glyph, character and
    // advance of each code once.
    PageText::Glyph& g =
        out->glyphs[(static_cast<uint32_t>(cid) * 31u + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(font) >> 4)) %
                    PageText::kGlyphs];
    int width;
    if (g.font == font && g.cid == cid && g.generation == out->glyphGeneration) {
      width = g.width;
      gid = g.gid;
      ucs[0] = g.c;
      count = 1;
      slot = &g;
    } else {
      width = pdf_lookup_hmtx(ctx, font, cid).w;
      gid = pdf_font_cid_to_gid(ctx, font, cid);
      count = CharactersOf(font, cid, ucs);
      // Only a code of one character is kept.
      if (count == 1) {
        HoldGlyphFont(ctx, out, font);
        g = PageText::Glyph{font, cid, out->glyphGeneration, width, gid, ucs[0], 0, false};
        slot = &g;
      }
    }
    float w0 = width * 0.001f;
    step = fz_make_point((w0 * text.size + text.char_space) * text.scale, 0);
  } else {
    pdf_vmtx v = pdf_lookup_vmtx(ctx, font, cid);
    float w1 = v.w * 0.001f;
    tsm.e -= v.x * std::fabs(text.size) * 0.001f;
    tsm.f -= v.y * text.size * 0.001f;
    step = fz_make_point(0, w1 * text.size + text.char_space);
    gid = pdf_font_cid_to_gid(ctx, font, cid);
    count = CharactersOf(font, cid, ucs);
  }
  const fz_matrix trm = fz_concat(tsm, run->tos.tm);
  if (count == 0) GiveUp(ctx, run);

  const fz_matrix& ctm = st.ctm;
  fz_matrix shapeTrm = trm;
  shapeTrm.e = 0;
  shapeTrm.f = 0;
  // A span runs on while the font, the writing mode and the glyph matrix
  // but for its translation stay; its shape comes from its first glyph.
  if (!run->haveShape || run->shapeFont != font->font || run->shape.wmode != font->wmode || run->shapeTrm.a != trm.a ||
      run->shapeTrm.b != trm.b || run->shapeTrm.c != trm.c || run->shapeTrm.d != trm.d ||
      std::memcmp(&run->shapeCtm, &ctm, sizeof ctm) != 0) {
    run->shape = ShapeOf(ctx, font->font, font->wmode, shapeTrm, ctm);
    EngineGuard(ctx, [&] { run->shape.font = FontIndex(ctx, out, font->font); });
    out->advancesUsed = true;
    run->shapeFont = font->font;
    run->shapeTrm = trm;
    run->shapeCtm = ctm;
    run->haveShape = true;
  }
  RoomFor(ctx, out, static_cast<size_t>(count));
  float e = trm.e * ctm.a + trm.f * ctm.c + ctm.e;
  float f = trm.e * ctm.b + trm.f * ctm.d + ctm.f;
  float adv;
  if (slot && slot->advanced) {
    adv = slot->advance;
  } else {
    adv = Advance(ctx, out, font->font, run->shape.font, gid, font->wmode);
    if (slot) {
      slot->advance = adv;
      slot->advanced = true;
    }
  }
  AddShown(&run->lines, run->shape, ucs[0], gid, e, f, adv);
  // The further characters of a glyph that stands for several.
  for (int i = 1; i < count; ++i) AddShown(&run->lines, run->shape, ucs[i], -1, e, f, 0);
  run->tos.tm = fz_pre_translate(run->tos.tm, step.x, step.y);
}

void ShowSpace(TextRun* run, float tadj) {
  const pdf_text_state& text = Current(run).text;
  if (text.font->wmode == 0) run->tos.tm = fz_pre_translate(run->tos.tm, tadj * text.scale, 0);
  else run->tos.tm = fz_pre_translate(run->tos.tm, 0, tadj);
}

// The font shows text only inside a text object, after a font was set, in
// a layer that is shown.
pdf_font_desc* FontToShow(fz_context* ctx, TextRun* run) {
  pdf_font_desc* font = Current(run).text.font;
  if (!run->inText || !font || run->super.hidden) GiveUp(ctx, run);
  run->pending = true;
  return font;
}

void ShowString(fz_context* ctx, TextRun* run, const unsigned char* buf, size_t len) {
  pdf_font_desc* font = Current(run).text.font;
  const unsigned char* end = buf + len;
  while (buf < end) {
    unsigned int cpt = 0;
    int w = pdf_decode_cmap(font->encoding, const_cast<unsigned char*>(buf), const_cast<unsigned char*>(end), &cpt);
    if (w <= 0) GiveUp(ctx, run);
    buf += w;
    int cid = pdf_lookup_cmap(font->encoding, cpt);
    if (cid >= 0) ShowChar(ctx, run, font, cid);
    if (cpt == 32 && w == 1) ShowSpace(run, Current(run).text.word_space);
  }
}

void ShowText(fz_context* ctx, pdf_processor* proc, char* str, size_t len) {
  TextRun* run = RunOf(proc);
  if (run->gaveUp) return;
  FontToShow(ctx, run);
  ShowString(ctx, run, reinterpret_cast<unsigned char*>(str), len);
}

void ShowArray(fz_context* ctx, pdf_processor* proc, pdf_obj* array) {
  TextRun* run = RunOf(proc);
  if (run->gaveUp) return;
  FontToShow(ctx, run);
  if (!pdf_is_array(ctx, array)) GiveUp(ctx, run);
  int n = pdf_array_len(ctx, array);
  for (int i = 0; i < n; ++i) {
    pdf_obj* item = pdf_array_get(ctx, array, i);
    if (pdf_is_string(ctx, item))
      ShowString(ctx, run, reinterpret_cast<const unsigned char*>(pdf_to_str_buf(ctx, item)),
                 pdf_to_str_len(ctx, item));
    else if (pdf_is_number(ctx, item)) ShowSpace(run, -pdf_to_real(ctx, item) * Current(run).text.size * 0.001f);
    else GiveUp(ctx, run);
  }
}

void NextLineShow(fz_context* ctx, pdf_processor* proc, char* str, size_t len) {
  TextRun* run = RunOf(proc);
  if (run->gaveUp) return;
  FontToShow(ctx, run);
  pdf_tos_newline(&run->tos, Current(run).text.leading);
  ShowString(ctx, run, reinterpret_cast<unsigned char*>(str), len);
}

void SpacedNextLineShow(fz_context* ctx, pdf_processor* proc, float aw, float ac, char* str, size_t len) {
  TextRun* run = RunOf(proc);
  if (run->gaveUp) return;
  FontToShow(ctx, run);
  SavedState& st = Current(run);
  st.text.word_space = aw;
  st.text.char_space = ac;
  pdf_tos_newline(&run->tos, st.text.leading);
  ShowString(ctx, run, reinterpret_cast<unsigned char*>(str), len);
}

void ShowForm(fz_context* ctx, pdf_processor* proc, const char*, pdf_obj* form, pdf_obj* pageResources) {
  TextRun* run = RunOf(proc);
  if (run->gaveUp) return;
  if (run->inText || run->pending || run->super.hidden || run->formDepth == kMaxForms ||
      pdf_dict_get(ctx, form, PDF_NAME(OC)))
    GiveUp(ctx, run);
  for (int i = 0; i < run->formDepth; ++i)
    if (pdf_objcmp(ctx, run->forms[i], form) == 0) GiveUp(ctx, run);
  const int top = run->top, base = run->base;
  SaveState(ctx, proc);
  SavedState& st = Current(run);
  fz_matrix transform = fz_concat(pdf_xobject_matrix(ctx, form), fz_identity);
  st.ctm = fz_concat(transform, st.ctm);
  pdf_obj* resources = pdf_xobject_resources(ctx, form);
  if (!resources) resources = pageResources;
  run->base = run->top;
  run->forms[run->formDepth++] = form;
  fz_try(ctx) {
    pdf_process_contents(ctx, proc, pdf_get_bound_document(ctx, form), resources, form, nullptr);
    if (run->pending) GiveUp(ctx, run);  // text left waiting at the form's end
  }
  fz_always(ctx) {
    --run->formDepth;
    run->top = top;
    run->base = base;
    run->inText = false;
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// Marked content whose showing depends on a layer.
void BeginMarked(fz_context* ctx, pdf_processor* proc, const char* tag, pdf_obj*, pdf_obj*) {
  TextRun* run = RunOf(proc);
  if (!run->gaveUp && tag && std::strcmp(tag, "OC") == 0) GiveUp(ctx, run);
}

// A graphics state that sets a font or a soft mask: the mask's content is
// drawn, text included, as what it masks is painted.
void BeginExtState(fz_context* ctx, pdf_processor* proc, const char*, pdf_obj* state) {
  TextRun* run = RunOf(proc);
  if (!run->gaveUp && pdf_dict_get(ctx, state, PDF_NAME(Font))) GiveUp(ctx, run);
}

void SoftMask(fz_context* ctx, pdf_processor* proc, pdf_obj* smask, pdf_obj*, float*, int) {
  TextRun* run = RunOf(proc);
  if (!run->gaveUp && smask) GiveUp(ctx, run);
}

// A pattern's cell may hold text, drawn wherever the pattern paints.
void Pattern(fz_context* ctx, pdf_processor* proc, const char*, pdf_pattern*, int, float*) {
  TextRun* run = RunOf(proc);
  if (!run->gaveUp) GiveUp(ctx, run);
}

}  // namespace

bool ReadPageTextDirect(fz_context* ctx, pdf_page* page, PageText* out) {
  TextRun run;
  std::memset(static_cast<void*>(&run), 0, sizeof run);
  pdf_processor& p = run.super;
  p.refs = 1;
  p.usage = "View";
  p.op_q = SaveState;
  p.op_Q = RestoreState;
  p.op_cm = Concat;
  p.op_BT = BeginText;
  p.op_ET = EndText;
  p.op_Tc = CharSpace;
  p.op_Tw = WordSpace;
  p.op_Tz = Scale;
  p.op_TL = Leading;
  p.op_Tf = SetFont;
  p.op_Tr = Render;
  p.op_Ts = Rise;
  p.op_Td = Move;
  p.op_TD = MoveSetLeading;
  p.op_Tm = SetTextMatrix;
  p.op_Tstar = NextLine;
  p.op_TJ = ShowArray;
  p.op_Tj = ShowText;
  p.op_squote = NextLineShow;
  p.op_dquote = SpacedNextLineShow;
  p.op_Do_form = ShowForm;
  p.op_BDC = BeginMarked;
  p.op_gs_begin = BeginExtState;
  p.op_gs_SMask = SoftMask;
  p.op_sc_pattern = Pattern;
  p.op_SC_pattern = Pattern;
  run.lines = LineMaker{out, fz_make_point(0, 0), ' ', 1};
  SavedState& first = run.states[0];
  first.text.scale = 1;
  first.text.size = -1;
  bool done = false;
  fz_var(done);
  fz_try(ctx) {
    fz_matrix pageCtm;
    if (out->pageCtm) {
      pageCtm = *out->pageCtm;
    } else {
      fz_rect mediabox;
      pdf_page_transform(ctx, page, &mediabox, &pageCtm);
    }
    first.ctm = fz_concat(pageCtm, fz_identity);
    pdf_process_contents(ctx, &p, page->doc, pdf_page_resources(ctx, page), pdf_page_contents(ctx, page), nullptr);
    done = !run.gaveUp;
  }
  fz_always(ctx) {
    for (int i = 0; i < run.fontCount; ++i) pdf_drop_font(ctx, run.fonts[i]);
  }
  fz_catch(ctx) done = false;
  return done;
}

void RunPageTextThroughEngine(fz_context* ctx, pdf_page* page, PageText* out) {
  auto* dev = fz_new_derived_device(ctx, TextDevice);
  dev->super.drop_device = DropDevice;
  dev->super.fill_text = FillText;
  dev->super.stroke_text = StrokeText;
  dev->super.clip_text = ClipText;
  dev->super.clip_stroke_text = ClipStrokeText;
  dev->super.ignore_text = IgnoreText;
  // Nothing else is taken: with no image calls the interpreter does not
  // even load the page's images.
  dev->lines = LineMaker{out, fz_make_point(0, 0), ' ', 1};
  dev->lastText = nullptr;
  fz_try(ctx) {
    pdf_run_page_contents(ctx, page, &dev->super, fz_identity, nullptr);
    fz_close_device(ctx, &dev->super);
  }
  fz_always(ctx) fz_drop_device(ctx, &dev->super);
  fz_catch(ctx) fz_rethrow(ctx);
}

void RunPageText(fz_context* ctx, pdf_page* page, PageText* out) {
  if (ReadPageTextDirect(ctx, page, out)) return;
  out->Clear();
  RunPageTextThroughEngine(ctx, page, out);
}

}  // namespace host
