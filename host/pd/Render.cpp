// Drawing a page's contents into the pixels of a device context.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pd/Engine.h"
#include "pd/PageMap.h"
#include "pde/PdeModel.h"
#include "win/Gdi.h"

namespace {

// The engine asks this before shrinking an image with its smoothing
// scaler; a null argument means the pixels are to be sampled, not blended.
int ScaleImages(void* smooth, int dstW, int dstH, int srcW, int srcH) {
  return smooth != nullptr && dstW < srcW && dstH < srcH;
}

// Images sampled at their nearest pixel for one drawing, not blended by
// the engine's smoothing scaler; the engine's own test (by a function of
// the same rule) comes back on the way out. Edges of shapes and text keep
// their smoothing: a coarse drawing without it loses thin strokes and
// small text altogether.
class SampledImages {
 public:
  SampledImages(fz_context* ctx, bool sampled) : ctx_(sampled ? ctx : nullptr) {
    if (ctx_) fz_tune_image_scale(ctx_, ScaleImages, nullptr);
  }
  ~SampledImages() {
    static int smooth = 1;
    if (ctx_) fz_tune_image_scale(ctx_, ScaleImages, &smooth);
  }
  SampledImages(const SampledImages&) = delete;
  SampledImages& operator=(const SampledImages&) = delete;

 private:
  fz_context* ctx_;
};

// The engine reads an image much larger than its drawn size at a half, a
// quarter, ... of its size, each pixel the average of a block. For a
// sampled drawing the image is read at no less than this many times its
// drawn size (blocks of at most a quarter of a drawn pixel, and the memory
// bounded by the drawing, not by the scan), then one pixel is taken for
// each drawn pixel. A large drawing reads less than that, never more
// pixels than the bound below, and never less than its own size.
constexpr float kSampledReadScale = 4.0f;
constexpr double kMaxSampledReadPixels = 8.0 * 1024 * 1024;

// The draw device's own image calls, kept while a sampled drawing replaces
// them (every draw device has the same ones, whichever thread made it).
using FillImage = void (*)(fz_context*, fz_device*, fz_image*, fz_matrix, float, fz_color_params);
using FillImageMask = void (*)(fz_context*, fz_device*, fz_image*, fz_matrix, fz_colorspace*, const float*, float,
                               fz_color_params);
std::atomic<FillImage> drawImage{nullptr};
std::atomic<FillImageMask> drawImageMask{nullptr};

// The image at its drawn size (rounded up), each pixel taken from the
// nearest pixel of the image read at a few times that size; null when the
// image is drawn at or above its own size, over too many pixels, or is of
// a kind left to the engine (a soft mask, an orientation, vector content).
fz_image* NearestPixelImage(fz_context* ctx, fz_image* image, fz_matrix ctm) {
  float dw = std::hypot(ctm.a, ctm.b), dh = std::hypot(ctm.c, ctm.d);
  if (image->mask || image->orientation > 1 || image->scalable || !(dw < image->w) || !(dh < image->h) ||
      !(dw >= 0.5f) || !(dh >= 0.5f))
    return nullptr;
  const int tw = static_cast<int>(std::ceil(dw)), th = static_cast<int>(std::ceil(dh));
  // An image drawn over more pixels than this (most of them off the
  // bitmap, as a rule) is left to the engine, which reads only what shows.
  const double drawn = static_cast<double>(tw) * th;
  if (drawn > kMaxSampledReadPixels) return nullptr;
  const float k =
      static_cast<float>(std::max(1.0, std::min<double>(kSampledReadScale, std::sqrt(kMaxSampledReadPixels / drawn))));
  fz_matrix read = ctm;
  read.a *= k, read.b *= k, read.c *= k, read.d *= k;
  int rw = 0, rh = 0;
  fz_pixmap* src = fz_get_pixmap_from_image(ctx, image, nullptr, &read, &rw, &rh);
  fz_pixmap* out = nullptr;
  fz_image* sampled = nullptr;
  fz_var(out);
  fz_try(ctx) {
    out = fz_new_pixmap(ctx, src->colorspace, tw, th, nullptr, src->alpha);
    const int n = src->n;
    for (int y = 0; y < th; ++y) {
      const int sy = std::min(src->h - 1, static_cast<int>((y + 0.5) * src->h / th));
      unsigned char* dst = out->samples + static_cast<size_t>(y) * out->stride;
      const unsigned char* row = src->samples + static_cast<size_t>(sy) * src->stride;
      for (int x = 0; x < tw; ++x) {
        const int sx = std::min(src->w - 1, static_cast<int>((x + 0.5) * src->w / tw));
        std::memcpy(dst + static_cast<size_t>(x) * n, row + static_cast<size_t>(sx) * n, static_cast<size_t>(n));
      }
    }
    sampled = fz_new_image_from_pixmap(ctx, out, nullptr);
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, out);
    fz_drop_pixmap(ctx, src);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return sampled;
}

void DrawSampledImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
                      fz_color_params params) {
  fz_image* sampled = NearestPixelImage(ctx, image, ctm);
  fz_try(ctx) { drawImage.load(std::memory_order_relaxed)(ctx, dev, sampled ? sampled : image, ctm, alpha, params); }
  fz_always(ctx) { fz_drop_image(ctx, sampled); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

void DrawSampledImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                          const float* color, float alpha, fz_color_params params) {
  fz_image* sampled = NearestPixelImage(ctx, image, ctm);
  fz_try(ctx) {
    drawImageMask.load(std::memory_order_relaxed)(ctx, dev, sampled ? sampled : image, ctm, cs, color, alpha, params);
  }
  fz_always(ctx) { fz_drop_image(ctx, sampled); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// Makes the draw device take one pixel of each image for a drawn pixel.
void SampleImagesOn(fz_device* dev) {
  if (dev->fill_image && dev->fill_image != DrawSampledImage) {
    drawImage.store(dev->fill_image, std::memory_order_relaxed);
    dev->fill_image = DrawSampledImage;
  }
  if (dev->fill_image_mask && dev->fill_image_mask != DrawSampledImageMask) {
    drawImageMask.store(dev->fill_image_mask, std::memory_order_relaxed);
    dev->fill_image_mask = DrawSampledImageMask;
  }
}

// ---- Text of a few pixels
//
// At a coarse scale a page of text is hundreds of glyphs of a few pixels,
// and the engine's draw device spends most of a drawing on each glyph's
// way to the pixels rather than on the pixels: a lookup in its glyph cache
// by a hash of a long key and a list kept in order of use, then two clips
// per glyph. Text filled straight onto the target (no clip, mask, group or
// tile open), in an opaque colour, with glyphs the engine makes from a
// font program's pixels, is painted here instead: each glyph's pixels come
// from a table of this thread's context, made once by the engine, and are
// painted as the engine's painter does, so every pixel is the engine's.
// Any other text goes to the engine whole, before anything is painted.

// A glyph as the engine would place it: its font, its number, the matrix
// the engine draws it with after moving it to a quarter of a pixel or
// finer (its subpixel position), and the anti-aliasing level.
struct GlyphKey {
  fz_font* font;
  int gid, aa;
  float a, b, c, d, e, f;
  bool operator==(const GlyphKey& o) const {
    return font == o.font && gid == o.gid && aa == o.aa && std::memcmp(&a, &o.a, 6 * sizeof(float)) == 0;
  }
};
struct GlyphKeyHash {
  size_t operator()(const GlyphKey& k) const {
    uint32_t bits[6];
    std::memcpy(bits, &k.a, sizeof bits);
    uint64_t h = reinterpret_cast<uintptr_t>(k.font) ^ (static_cast<uint64_t>(k.gid) << 32) ^ k.aa;
    for (uint32_t v : bits) h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// One glyph's coverage, one byte a pixel, and its offset from the point
// the engine places it at. Not usable: the engine draws it another way
// (colour glyphs, or none from the font's pixels).
struct GlyphPixels {
  bool usable = false;
  int x = 0, y = 0, w = 0, h = 0;
  std::vector<unsigned char> coverage;
};

// The glyphs one context drew, with a reference to each font they came
// from (a font freed and another made at its address must not find them).
// Emptied when it passes the bounds below, as the engine's own cache is.
class KeptGlyphs : public host::EngineDrawingKept {
 public:
  explicit KeptGlyphs(fz_context* ctx) : ctx_(ctx) {}
  ~KeptGlyphs() override {
    Clear();
    ForgetColour();
  }
  KeptGlyphs(const KeptGlyphs&) = delete;
  KeptGlyphs& operator=(const KeptGlyphs&) = delete;

  // A font it refers to stays in memory: a few documents' worth.
  static constexpr size_t kMaxGlyphs = 8192, kMaxBytes = 1 << 20, kMaxFonts = 64;
  bool Full() const { return glyphs_.size() >= kMaxGlyphs || bytes_ >= kMaxBytes || fonts_.size() >= kMaxFonts; }
  void Clear() {
    front_.clear();
    glyphs_.clear();
    bytes_ = 0;
    for (fz_font* f : fonts_) fz_drop_font(ctx_, f);
    fonts_.clear();
  }
  // The glyph's pixels, made by the engine when not kept; null when the
  // engine could not make them (or no memory): the caller leaves the text
  // to the engine. May throw std::bad_alloc.
  const GlyphPixels* Find(const GlyphKey& key, fz_matrix trm) {
    if (front_.empty()) front_.resize(kFrontSlots);
    Front& front = front_[FrontSlot(key)];
    if (front.glyph && front.key == key) return front.glyph;
    const GlyphPixels* found = FindOrMake(key, trm);
    if (found) front = Front{key, found};
    return found;
  }

 private:
  // The glyphs found last, one for each of a few thousand slots by a
  // cheap hash of the key: most glyphs of a page are found there, before
  // the table's own hash and lookup.
  struct Front {
    GlyphKey key;
    const GlyphPixels* glyph = nullptr;
  };
  static constexpr size_t kFrontSlots = 4096;
  static size_t FrontSlot(const GlyphKey& k) {
    uint32_t a, e, f;
    std::memcpy(&a, &k.a, 4);
    std::memcpy(&e, &k.e, 4);
    std::memcpy(&f, &k.f, 4);
    const uint32_t h = (static_cast<uint32_t>(k.gid) * 0x9E3779B1u) ^ a ^ (e >> 7) ^ (f >> 13) ^
                       static_cast<uint32_t>(reinterpret_cast<uintptr_t>(k.font) >> 4);
    return (h * 0x85EBCA6Bu) >> 20;
  }

  const GlyphPixels* FindOrMake(const GlyphKey& key, fz_matrix trm) {
    auto found = glyphs_.find(key);
    if (found != glyphs_.end()) return &found->second;
    GlyphPixels made;
    fz_pixmap* pix = nullptr;
    fz_var(pix);
    bool failed = false;
    fz_try(ctx_) { pix = fz_render_glyph_pixmap(ctx_, key.font, key.gid, &trm, &fz_infinite_irect, key.aa); }
    fz_catch(ctx_) { failed = true; }
    if (failed) return nullptr;
    if (pix && pix->n == 1 && pix->w >= 0 && pix->h >= 0) {
      made.usable = true;
      made.x = pix->x, made.y = pix->y, made.w = pix->w, made.h = pix->h;
      try {
        made.coverage.resize(static_cast<size_t>(pix->w) * static_cast<size_t>(pix->h));
      } catch (...) {
        fz_drop_pixmap(ctx_, pix);
        throw;
      }
      for (int y = 0; y < pix->h; ++y)
        std::memcpy(made.coverage.data() + static_cast<size_t>(y) * pix->w,
                    pix->samples + static_cast<size_t>(y) * pix->stride, static_cast<size_t>(pix->w));
    }
    fz_drop_pixmap(ctx_, pix);
    if (fonts_.insert(key.font).second) fz_keep_font(ctx_, key.font);
    bytes_ += made.coverage.size() + sizeof(GlyphPixels) + sizeof(GlyphKey);
    return &glyphs_.emplace(key, std::move(made)).first->second;
  }

 public:
  // The colour last painted and what decides its bytes: its colour space,
  // its values, the rendering parameters and the default colour spaces
  // the page set (each space kept while remembered).
  struct Colour {
    fz_colorspace* spaces[5] = {};  // the colour's, then the default grey, RGB, CMYK and output intent
    float values[FZ_MAX_COLORS] = {};
    fz_color_params params{};
    unsigned char bytes[3] = {};
    bool known = false;
  };
  static void SpacesOf(fz_context* ctx, fz_colorspace* cs, fz_default_colorspaces* defaults, fz_colorspace* out[5]) {
    out[0] = cs;
    out[1] = defaults ? fz_default_gray(ctx, defaults) : nullptr;
    out[2] = defaults ? fz_default_rgb(ctx, defaults) : nullptr;
    out[3] = defaults ? fz_default_cmyk(ctx, defaults) : nullptr;
    out[4] = defaults ? fz_default_output_intent(ctx, defaults) : nullptr;
  }
  const unsigned char* KnownColour(fz_colorspace* const spaces[5], const float* values, int n,
                                   fz_color_params params) const {
    if (!colour_.known || std::memcmp(colour_.spaces, spaces, sizeof colour_.spaces) != 0 ||
        std::memcmp(colour_.values, values, n * sizeof(float)) != 0 ||
        std::memcmp(&colour_.params, &params, sizeof params) != 0)
      return nullptr;
    return colour_.bytes;
  }
  void KeepColour(fz_colorspace* const spaces[5], const float* values, int n, fz_color_params params,
                  const unsigned char bytes[3]) {
    ForgetColour();
    for (int i = 0; i < 5; ++i) colour_.spaces[i] = fz_keep_colorspace(ctx_, spaces[i]);
    std::memcpy(colour_.values, values, n * sizeof(float));
    colour_.params = params;
    std::memcpy(colour_.bytes, bytes, 3);
    colour_.known = true;
  }

 private:
  void ForgetColour() {
    for (fz_colorspace*& cs : colour_.spaces) {
      fz_drop_colorspace(ctx_, cs);
      cs = nullptr;
    }
    colour_ = Colour{};
  }

  fz_context* ctx_;
  Colour colour_;
  std::vector<Front> front_;  // empty until the first glyph
  std::unordered_map<GlyphKey, GlyphPixels, GlyphKeyHash> glyphs_;
  std::unordered_set<fz_font*> fonts_;  // one reference each
  size_t bytes_ = 0;
};

KeptGlyphs& GlyphsOf(fz_context* ctx) {
  auto& kept = host::DrawingKept(ctx);
  if (!kept) kept = std::make_unique<KeptGlyphs>(ctx);
  return static_cast<KeptGlyphs&>(*kept);
}

// The glyphs the engine draws from a font program's pixels at sizes up to
// this (in pixels); larger text is left to it.
constexpr float kSmallGlyphSize = 64.0f;

// What the one drawing under way on this thread needs besides the device:
// the target, and the default colour spaces the page set (they decide the
// colour of text in a device colour space).
struct SmallTextDrawing {
  fz_pixmap* target = nullptr;
  fz_default_colorspaces* defaults = nullptr;  // kept
  unsigned char bytes[3] = {};                 // the colour of the text being painted
  std::vector<std::pair<const GlyphPixels*, std::pair<int, int>>> placed;
};
thread_local SmallTextDrawing* tSmallText = nullptr;

using FillText = void (*)(fz_context*, fz_device*, const fz_text*, fz_matrix, fz_colorspace*, const float*, float,
                          fz_color_params);
using SetDefaults = void (*)(fz_context*, fz_device*, fz_default_colorspaces*);
std::atomic<FillText> drawText{nullptr};
std::atomic<SetDefaults> setDefaults{nullptr};

// The bytes the engine paints for the colour on the target: a pixel
// filled whole with it by the engine's own draw device. False when it
// would not be opaque there.
bool ColourBytes(fz_context* ctx, SmallTextDrawing& d, fz_colorspace* cs, const float* colour, fz_color_params params) {
  const int n = cs ? fz_colorspace_n(ctx, cs) : 0;
  if (n < 1 || n > FZ_MAX_COLORS) return false;
  KeptGlyphs& kept = GlyphsOf(ctx);
  fz_colorspace* spaces[5];
  KeptGlyphs::SpacesOf(ctx, cs, d.defaults, spaces);
  if (const unsigned char* known = kept.KnownColour(spaces, colour, n, params)) {
    std::memcpy(d.bytes, known, 3);
    return true;
  }
  fz_pixmap* pix = nullptr;
  fz_device* dev = nullptr;
  fz_path* path = nullptr;
  bool opaque = false;
  fz_var(pix);
  fz_var(dev);
  fz_var(path);
  fz_try(ctx) {
    pix = fz_new_pixmap(ctx, fz_device_bgr(ctx), 1, 1, nullptr, 1);
    fz_clear_pixmap(ctx, pix);
    dev = fz_new_draw_device(ctx, fz_identity, pix);
    if (d.defaults) fz_set_default_colorspaces(ctx, dev, d.defaults);
    path = fz_new_path(ctx);
    fz_rectto(ctx, path, -1, -1, 2, 2);
    fz_fill_path(ctx, dev, path, 0, fz_identity, cs, colour, 1.0f, params);
    fz_close_device(ctx, dev);
    opaque = pix->samples[3] == 255;
    std::memcpy(d.bytes, pix->samples, 3);
  }
  fz_always(ctx) {
    fz_drop_path(ctx, path);
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, pix);
  }
  fz_catch(ctx) { return false; }
  if (!opaque) return false;
  kept.KeepColour(spaces, colour, n, params, d.bytes);
  return true;
}

// The engine's painting of one glyph's coverage in an opaque colour over
// pixels of blue, green, red and alpha: full coverage puts the colour,
// partial coverage blends by the coverage taken to 0..256.
void PaintGlyph(fz_pixmap* target, const GlyphPixels& g, int ox, int oy, const unsigned char colour[3]) {
  const int x0 = std::max(ox + g.x, target->x), y0 = std::max(oy + g.y, target->y);
  const int x1 = std::min(ox + g.x + g.w, target->x + target->w), y1 = std::min(oy + g.y + g.h, target->y + target->h);
  for (int y = y0; y < y1; ++y) {
    const unsigned char* m = g.coverage.data() + static_cast<size_t>(y - oy - g.y) * g.w + (x0 - ox - g.x);
    unsigned char* p =
        target->samples + static_cast<size_t>(y - target->y) * target->stride + static_cast<size_t>(x0 - target->x) * 4;
    for (int x = x0; x < x1; ++x, ++m, p += 4) {
      const int a = *m + (*m >> 7);
      if (a == 0) continue;
      if (a == 256) {
        p[0] = colour[0], p[1] = colour[1], p[2] = colour[2], p[3] = 255;
        continue;
      }
      for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>(((colour[k] - p[k]) * a + (p[k] << 8)) >> 8);
      p[3] = static_cast<unsigned char>(((255 - p[3]) * a + (p[3] << 8)) >> 8);
    }
  }
}

// Places every glyph of the text, or says the engine must draw it.
bool PlaceGlyphs(fz_context* ctx, SmallTextDrawing& d, const fz_text* text, fz_matrix ctm) {
  KeptGlyphs& kept = GlyphsOf(ctx);
  if (kept.Full()) kept.Clear();
  const int aa = fz_text_aa_level(ctx);
  d.placed.clear();
  for (const fz_text_span* span = text->head; span; span = span->next) {
    if (!span->font || !fz_font_ft_face(ctx, span->font) || fz_font_t3_procs(ctx, span->font)) return false;
    fz_matrix tm = span->trm;
    for (int i = 0; i < span->len; ++i) {
      const int gid = span->items[i].gid;
      if (gid < 0) continue;
      if (gid > 65535) return false;
      tm.e = span->items[i].x;
      tm.f = span->items[i].y;
      fz_matrix trm = fz_concat(tm, ctm), subpix;
      const fz_matrix asked = trm;
      unsigned char qe, qf;
      if (!(fz_subpixel_adjust(ctx, &trm, &subpix, &qe, &qf) <= kSmallGlyphSize)) return false;
      const GlyphPixels* g =
          kept.Find(GlyphKey{span->font, gid, aa, subpix.a, subpix.b, subpix.c, subpix.d, subpix.e, subpix.f}, asked);
      if (!g || !g->usable) return false;
      d.placed.push_back({g, {static_cast<int>(std::floor(trm.e)), static_cast<int>(std::floor(trm.f))}});
    }
  }
  return true;
}

void DrawSmallText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                   const float* colour, float alpha, fz_color_params params) {
  SmallTextDrawing* d = tSmallText;
  bool placed = false;
  if (d && dev->container_len == 0 && alpha == 1.0f && text && colour) {
    try {
      placed = ColourBytes(ctx, *d, cs, colour, params) && PlaceGlyphs(ctx, *d, text, fz_concat(ctm, fz_identity));
    } catch (...) {
      placed = false;  // no memory for the table: the engine draws it
    }
  }
  if (!placed) {
    drawText.load(std::memory_order_relaxed)(ctx, dev, text, ctm, cs, colour, alpha, params);
    return;
  }
  for (const auto& [g, at] : d->placed) PaintGlyph(d->target, *g, at.first, at.second, d->bytes);
}

void SetSmallTextDefaults(fz_context* ctx, fz_device* dev, fz_default_colorspaces* defaults) {
  setDefaults.load(std::memory_order_relaxed)(ctx, dev, defaults);
  if (SmallTextDrawing* d = tSmallText) {
    fz_drop_default_colorspaces(ctx, d->defaults);
    d->defaults = fz_keep_default_colorspaces(ctx, defaults);
  }
}

// Small text filled by the table above for one drawing on this thread.
class SmallText {
 public:
  explicit SmallText(fz_context* ctx) : ctx_(ctx), outer_(tSmallText) {}
  // Made outside the engine's error handling, attached inside it: the
  // thread's pointer to it is put back however the drawing ends.
  void Attach(fz_device* dev, fz_pixmap* target) {
    if (!dev->fill_text || !dev->set_default_colorspaces || target->n != 4 || !target->alpha) return;
    drawing_.target = target;
    if (dev->fill_text != DrawSmallText) drawText.store(dev->fill_text, std::memory_order_relaxed);
    if (dev->set_default_colorspaces != SetSmallTextDefaults)
      setDefaults.store(dev->set_default_colorspaces, std::memory_order_relaxed);
    dev->fill_text = DrawSmallText;
    dev->set_default_colorspaces = SetSmallTextDefaults;
    tSmallText = &drawing_;
  }
  ~SmallText() {
    tSmallText = outer_;
    fz_drop_default_colorspaces(ctx_, drawing_.defaults);
  }
  SmallText(const SmallText&) = delete;
  SmallText& operator=(const SmallText&) = delete;

 private:
  fz_context* ctx_;
  SmallTextDrawing* outer_;
  SmallTextDrawing drawing_;
};

// The target's pixels over the area, lent to the engine as its pixmap:
// the engine takes each pixel for blue, green, red and alpha, so while it
// draws the fourth bytes read 255 (opaque, as the page is drawn over what
// is there), and after it they get their own values back. A drawing that
// fails leaves the area as it was. Pixels are little-endian 32-bit words,
// the fourth byte the top one. Without memory for the copy, nothing is
// lent (held() is false).
class LentArea {
 public:
  LentArea(const win::PixelBuffer& pb, const fz_irect& area)
      : first_(pb.data + static_cast<size_t>(area.y0) * pb.stride + static_cast<size_t>(area.x0) * 4),
        stride_(static_cast<size_t>(pb.stride)),
        w_(static_cast<size_t>(area.x1 - area.x0)),
        h_(static_cast<size_t>(area.y1 - area.y0)),
        saved_(new (std::nothrow) uint32_t[w_ * h_]) {
    if (!saved_) return;
    for (size_t y = 0; y < h_; ++y) {
      unsigned char* row = first_ + y * stride_;
      std::memcpy(saved_.get() + y * w_, row, w_ * 4);
      size_t x = 0;
      for (; x + kAtOnce <= w_; x += kAtOnce) PutMany(row, x, GetMany(row, x) | kFourth);
      for (; x < w_; ++x) Put(row, x, Get(row, x) | kFourth);
    }
  }
  bool held() const { return saved_ != nullptr; }
  unsigned char* first() const { return first_; }
  // After a drawing: the colours stay, the fourth bytes are put back.
  void KeepColours() {
    for (size_t y = 0; y < h_; ++y) {
      unsigned char* row = first_ + y * stride_;
      const uint32_t* was = saved_.get() + y * w_;
      size_t x = 0;
      for (; x + kAtOnce <= w_; x += kAtOnce) {
        Pixels old;
        std::memcpy(&old, was + x, sizeof old);
        PutMany(row, x, (GetMany(row, x) & ~kFourth) | (old & kFourth));
      }
      for (; x < w_; ++x) Put(row, x, (Get(row, x) & ~kFourth) | (was[x] & kFourth));
    }
  }
  // After a failed drawing: every byte as it was.
  void PutBack() {
    for (size_t y = 0; y < h_; ++y) std::memcpy(first_ + y * stride_, saved_.get() + y * w_, w_ * 4);
  }

 private:
  static_assert(std::endian::native == std::endian::little);
  static constexpr uint32_t kFourth = 0xFF000000u;
  static uint32_t Get(const unsigned char* row, size_t x) {
    uint32_t v;
    std::memcpy(&v, row + x * 4, 4);
    return v;
  }
  static void Put(unsigned char* row, size_t x, uint32_t v) { std::memcpy(row + x * 4, &v, 4); }
  // Four pixels at a time: one at a time, the two passes over every pixel
  // were a twentieth of drawing a page of small text at a coarse scale.
  static constexpr size_t kAtOnce = 4;
  using Pixels = uint32_t __attribute__((vector_size(kAtOnce * sizeof(uint32_t))));
  static Pixels GetMany(const unsigned char* row, size_t x) {
    Pixels v;
    std::memcpy(&v, row + x * 4, sizeof v);
    return v;
  }
  static void PutMany(unsigned char* row, size_t x, Pixels v) { std::memcpy(row + x * 4, &v, sizeof v); }

  unsigned char* first_;
  size_t stride_, w_, h_;
  std::unique_ptr<uint32_t[]> saved_;
};

// Draws the page into the target's pixels over the area.
ASErrorCode Draw(pdf_document* doc, int number, const host::EnginePageNumbers& numbers, const fz_matrix& userToDevice,
                 const fz_irect& area, const win::PixelBuffer& pb, bool sampled) {
  fz_context* ctx = host::Engine();
  SampledImages images(ctx, sampled);
  LentArea lent(pb, area);
  if (!lent.held()) return genErrNoMemory;
  SmallText text(ctx);
  pdf_page* page = nullptr;
  fz_pixmap* pix = nullptr;
  fz_device* dev = nullptr;
  fz_var(page);
  fz_var(pix);
  fz_var(dev);
  fz_try(ctx) {
    page = host::LoadEnginePage(ctx, doc, number, numbers);
    fz_matrix pageCtm;
    pdf_page_transform(ctx, page, nullptr, &pageCtm);
    pix = fz_new_pixmap_with_data(ctx, fz_device_bgr(ctx), area.x1 - area.x0, area.y1 - area.y0, nullptr, 1, pb.stride,
                                  lent.first());
    pix->x = area.x0;
    pix->y = area.y0;
    dev = fz_new_draw_device(ctx, fz_identity, pix);
    if (sampled) SampleImagesOn(dev);
    text.Attach(dev, pix);
    // The engine puts its own page transformation first; undo it so that the
    // caller's matrix maps user space straight to the pixels.
    pdf_run_page_contents(ctx, page, dev, fz_concat(fz_invert_matrix(pageCtm), userToDevice), nullptr);
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, pix);
    fz_drop_page(ctx, page ? &page->super : nullptr);  // null when loading failed
  }
  fz_catch(ctx) {
    lent.PutBack();
    return host::EngineErrorCode(ctx, pdErrBadFile);
  }
  lent.KeepColours();
  return 0;
}

}  // namespace

namespace hostimpl {

// Draws the page's contents (not its annotations) into the bitmap selected
// into the memory device context, through the matrix from user space to
// pixels, inside the context's clipping and the update rectangle. A
// context whose stretching mode drops pixels (COLORONCOLOR) gets the
// pixels of shrunk images dropped too: sampled, not blended.
void PDPageDrawContentsToWindow(PDPage page, void*, void* displayContext, ASBool, ASFixedMatrix* matrix,
                                ASFixedRect* updateRect, CancelProc cancelProc, void* cancelProcClientData) {
  if (!page || !page->obj || !page->doc || !page->doc->doc || !displayContext || !matrix) host::Raise(genErrBadParm);
  HDC dc = static_cast<HDC>(displayContext);
  win::PixelBuffer pb;
  if (!win::GetDCPixels(dc, &pb) || !pb.data) host::Raise(genErrBadParm);
  RECT clip;
  fz_irect area = fz_make_irect(0, 0, pb.width, pb.height);
  if (GetClipBox(dc, &clip) != 0 /* ERROR */) {
    area = fz_intersect_irect(area, fz_make_irect(std::min(clip.left, clip.right), std::min(clip.top, clip.bottom),
                                                  std::max(clip.left, clip.right), std::max(clip.top, clip.bottom)));
  }
  fz_matrix m = pde::ToFz(*matrix);
  if (updateRect) {
    fz_rect u = fz_make_rect(pde::FloatFromFixed(std::min(updateRect->left, updateRect->right)),
                             pde::FloatFromFixed(std::min(updateRect->top, updateRect->bottom)),
                             pde::FloatFromFixed(std::max(updateRect->left, updateRect->right)),
                             pde::FloatFromFixed(std::max(updateRect->top, updateRect->bottom)));
    area = fz_intersect_irect(area, fz_round_rect(fz_transform_rect(u, m)));
  }
  if (fz_is_empty_irect(area)) return;
  if (cancelProc && cancelProc(cancelProcClientData)) host::Raise(genErrCancelled);
  int number = host::PageIndexOf(page->doc, page->obj);
  if (number < 0) host::Raise(pdErrBadPageNumber);
  host::EnginePageNumbers numbers = host::PageNumbersForEngine(page->doc);
  const bool sampled = GetStretchBltMode(dc) == COLORONCOLOR;
  if (ASErrorCode error = Draw(page->doc->doc, number, numbers, m, area, pb, sampled)) host::Raise(error);
  if (HBITMAP bitmap = reinterpret_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP))) win::MarkPixelsDirty(bitmap);
}

}  // namespace hostimpl
