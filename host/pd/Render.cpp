// Drawing a page's contents into the pixels of a device context.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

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
      for (size_t x = 0; x < w_; ++x) Put(row, x, Get(row, x) | kFourth);
    }
  }
  bool held() const { return saved_ != nullptr; }
  unsigned char* first() const { return first_; }
  // After a drawing: the colours stay, the fourth bytes are put back.
  void KeepColours() {
    for (size_t y = 0; y < h_; ++y) {
      unsigned char* row = first_ + y * stride_;
      const uint32_t* was = saved_.get() + y * w_;
      for (size_t x = 0; x < w_; ++x) Put(row, x, (Get(row, x) & ~kFourth) | (was[x] & kFourth));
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
