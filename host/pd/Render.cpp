// Drawing a page's contents into the pixels of a device context.
#include <algorithm>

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

// Draws into a scratch pixmap holding a copy of the target area (opaque),
// then copies the colour bytes back; the fourth byte of the target stays
// as the drawing layer keeps it.
ASErrorCode Draw(pdf_document* doc, int number, const host::EnginePageNumbers& numbers, const fz_matrix& userToDevice,
                 const fz_irect& area, const win::PixelBuffer& pb, bool sampled) {
  fz_context* ctx = host::Engine();
  SampledImages images(ctx, sampled);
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
    pix = fz_new_pixmap_with_bbox(ctx, fz_device_bgr(ctx), area, nullptr, 1);
    for (int y = area.y0; y < area.y1; ++y) {
      const unsigned char* src = pb.data + static_cast<size_t>(y) * pb.stride + static_cast<size_t>(area.x0) * 4;
      unsigned char* dst = pix->samples + static_cast<size_t>(y - area.y0) * pix->stride;
      for (int x = area.x0; x < area.x1; ++x, src += 4, dst += 4) {
        dst[0] = src[0], dst[1] = src[1], dst[2] = src[2], dst[3] = 255;
      }
    }
    dev = fz_new_draw_device(ctx, fz_identity, pix);
    // The engine puts its own page transformation first; undo it so that the
    // caller's matrix maps user space straight to the pixels.
    pdf_run_page_contents(ctx, page, dev, fz_concat(fz_invert_matrix(pageCtm), userToDevice), nullptr);
    fz_close_device(ctx, dev);
    for (int y = area.y0; y < area.y1; ++y) {
      unsigned char* dst = pb.data + static_cast<size_t>(y) * pb.stride + static_cast<size_t>(area.x0) * 4;
      const unsigned char* src = pix->samples + static_cast<size_t>(y - area.y0) * pix->stride;
      for (int x = area.x0; x < area.x1; ++x, src += 4, dst += 4) dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
    }
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, pix);
    fz_drop_page(ctx, page ? &page->super : nullptr);  // null when loading failed
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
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
