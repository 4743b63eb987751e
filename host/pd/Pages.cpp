// Pages: acquire and release, boxes and rotation read and set, the page's
// Cos object and resources.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "pd/Engine.h"
#include "pd/PageMap.h"
#include "pde/PdeModel.h"

namespace {

PDDoc NeedDoc(PDDoc doc) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  return doc;
}

PDPage NeedPage(PDPage page) {
  if (!page || !page->obj || !page->doc || !page->doc->doc) host::Raise(genErrBadParm);
  return page;
}

ASFixed ToFixed(float v) { return FixedFromDouble(v); }

void ToFixedRect(const fz_rect& r, ASFixedRect* out) {
  out->left = ToFixed(r.x0);
  out->bottom = ToFixed(r.y0);
  out->right = ToFixed(r.x1);
  out->top = ToFixed(r.y1);
}

// The page's box as stored (inherited through the page tree), normalised;
// answers false when the page has no such entry.
bool ReadBox(fz_context* ctx, pdf_obj* page, pdf_obj* name, fz_rect* out) {
  pdf_obj* box = pdf_dict_get_inheritable(ctx, page, name);
  if (!pdf_is_array(ctx, box) || pdf_array_len(ctx, box) < 4) return false;
  fz_rect r = pdf_to_rect(ctx, box);
  *out = fz_make_rect(std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1));
  return true;
}

// The boxes the way viewers read them: a missing or unusable media box is
// US Letter; the crop box defaults to the media box and is clipped by it;
// bleed, trim and art boxes default to the crop box and are clipped by it.
bool PageBox(fz_context* ctx, pdf_obj* page, const char* which, fz_rect* out) {
  fz_rect media;
  if (!ReadBox(ctx, page, PDF_NAME(MediaBox), &media) || fz_is_empty_rect(media)) media = fz_make_rect(0, 0, 612, 792);
  if (std::string_view(which) == "MediaBox") {
    *out = media;
    return true;
  }
  fz_rect crop;
  bool hasCrop = ReadBox(ctx, page, PDF_NAME(CropBox), &crop);
  crop = hasCrop ? fz_intersect_rect(crop, media) : media;
  if (fz_is_empty_rect(crop)) crop = media;
  if (std::string_view(which) == "CropBox") {
    *out = crop;
    return hasCrop;
  }
  pdf_obj* name = pdf_new_name(ctx, which);
  fz_rect box;
  bool has = false;
  fz_try(ctx) { has = ReadBox(ctx, page, name, &box); }
  fz_always(ctx) { pdf_drop_obj(ctx, name); }
  fz_catch(ctx) { fz_rethrow(ctx); }
  if (has) box = fz_intersect_rect(box, crop);
  *out = has && !fz_is_empty_rect(box) ? box : crop;
  return has;
}

pdf_obj* RectArray(fz_context* ctx, pdf_document* doc, const ASFixedRect& r) {
  fz_rect f = fz_make_rect(pde::FloatFromFixed(r.left), pde::FloatFromFixed(r.bottom), pde::FloatFromFixed(r.right),
                           pde::FloatFromFixed(r.top));
  pdf_obj* arr = pdf_new_array(ctx, doc, 4);
  pdf_array_push_real(ctx, arr, std::fmin(f.x0, f.x1));
  pdf_array_push_real(ctx, arr, std::fmin(f.y0, f.y1));
  pdf_array_push_real(ctx, arr, std::fmax(f.x0, f.x1));
  pdf_array_push_real(ctx, arr, std::fmax(f.y0, f.y1));
  return arr;
}

void PutBox(PDPage page, const char* name, const ASFixedRect& r) {
  NeedPage(page);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    pdf_dict_puts_drop(ctx, page->obj, name, RectArray(ctx, page->doc->doc, r));
  });
  page->doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

}  // namespace

namespace host {

void ReleaseAllPages(PDDoc doc) {
  if (!doc) return;
  for (auto& [obj, page] : doc->pages) {
    pdf_drop_obj(Engine(), page->obj);
    delete page;
  }
  doc->pages.clear();
  ForgetPageMap(doc);
}

}  // namespace host

namespace hostimpl {

// A page acquired twice is the same record; each acquire needs its release.
PDPage PDDocAcquirePage(PDDoc doc, ASInt32 pageNum) {
  NeedDoc(doc);
  int count = PDDocGetNumPages(doc);
  if (pageNum < 0 || pageNum >= count) host::Raise(pdErrBadPageNumber);
  pdf_obj* obj = host::PageRef(doc, pageNum);
  if (!obj) host::Raise(pdErrBadPageNumber);
  auto found = doc->pages.find(obj);
  if (found != doc->pages.end()) {
    ++found->second->refs;
    return found->second;
  }
  auto* page = new _t_PDPageRec;
  page->doc = doc;
  page->obj = pdf_keep_obj(host::Engine(), obj);
  page->refs = 1;
  doc->pages[obj] = page;
  return page;
}

void PDPageRelease(PDPage page) {
  if (!page || !page->doc) return;
  if (--page->refs > 0) return;
  page->doc->pages.erase(page->obj);
  pdf_drop_obj(host::Engine(), page->obj);
  delete page;
}

PDDoc PDPageGetDoc(PDPage page) { return NeedPage(page)->doc; }

// The page's current place: pages move when others are inserted or deleted.
ASInt32 PDPageGetNumber(PDPage page) {
  NeedPage(page);
  return host::PageIndexOf(page->doc, page->obj);
}

CosObj PDPageGetCosObj(PDPage page) {
  NeedPage(page);
  return host::CosBorrow(&page->doc->cos, page->obj);
}

void PDPageGetMediaBox(PDPage page, ASFixedRect* mediaBox) {
  NeedPage(page);
  if (!mediaBox) host::Raise(genErrBadParm);
  fz_rect r;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { PageBox(ctx, page->obj, "MediaBox", &r); });
  ToFixedRect(r, mediaBox);
}

void PDPageGetCropBox(PDPage page, ASFixedRect* cropBox) {
  NeedPage(page);
  if (!cropBox) host::Raise(genErrBadParm);
  fz_rect r;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { PageBox(ctx, page->obj, "CropBox", &r); });
  ToFixedRect(r, cropBox);
}

// Fills the box (with its default when the page lacks it) and answers
// whether the page has the entry itself.
ASBool PDPageGetBox(PDPage page, ASAtom boxName, ASFixedRect* box) {
  NeedPage(page);
  const char* name = ASAtomGetString(boxName);
  if (!box || !name || !*name) host::Raise(genErrBadParm);
  fz_rect r;
  bool has = false;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { has = PageBox(ctx, page->obj, name, &r); });
  ToFixedRect(r, box);
  return has;
}

PDRotate PDPageGetRotate(PDPage page) {
  NeedPage(page);
  int rotate = 0;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page->obj, PDF_NAME(Rotate)));
  });
  rotate = ((rotate % 360) + 360) % 360;
  return static_cast<PDRotate>(rotate - rotate % 90);
}

CosDoc PDDocGetCosDoc(PDDoc doc) { return host::CosDocOf(doc); }

PDDoc PDDocFromCosDoc(CosDoc cosDoc) { return host::PDDocOfCos(cosDoc); }

// The 0-based number of the page whose dictionary this is; -1 for an
// object that is no page of its document.
ASInt32 PDPageNumFromCosObj(CosObj pageObj) {
  pdf_obj* o = host::CosPdf(pageObj);
  if (!o || !pageObj.docRef) return -1;
  PDDoc doc = host::PDDocOfCos(pageObj.docRef);
  try {
    return host::PageIndexOf(doc, o);
  } catch (const ASHostError&) {
    return -1;
  }
}

void PDPageSetRotate(PDPage page, PDRotate angle) {
  NeedPage(page);
  int a = ((angle % 360) + 360) % 360;
  if (a % 90) host::Raise(genErrBadParm);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) { pdf_dict_put_int(ctx, page->obj, PDF_NAME(Rotate), a); });
  page->doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

void PDPageSetMediaBox(PDPage page, ASFixedRect mediaBox) { PutBox(page, "MediaBox", mediaBox); }
void PDPageSetCropBox(PDPage page, ASFixedRect cropBox) { PutBox(page, "CropBox", cropBox); }
void PDPageSetBox(PDPage page, ASAtom boxName, ASFixedRect box) { PutBox(page, ASAtomGetString(boxName), box); }

void PDPageNotifyContentsDidChange(PDPage page) {
  NeedPage(page);
  page->doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

CosObj PDPageGetCosResources(PDPage page) {
  NeedPage(page);
  pdf_obj* res = nullptr;
  host::EngineRun(pdErrBadFile,
                  [&](fz_context* ctx) { res = pdf_dict_get_inheritable(ctx, page->obj, PDF_NAME(Resources)); });
  return res && pdf_is_dict(host::Engine(), res) ? host::CosBorrow(&page->doc->cos, res) : CosNewNull();
}

}  // namespace hostimpl
