// Page transitions ("Trans") and display durations ("Dur").
#include "pd/Engine.h"
#include "pde/PdeModel.h"

namespace {

// Checks the whole chain down to the engine document, since the getters and setters below use the
// page's dictionary and its document's flags without further tests.
void NeedPage(PDPage page) {
  if (!page || !page->obj || !page->doc || !page->doc->doc) host::Raise(genErrBadParm);
}

CosDoc CosDocOfPage(PDPage page) { return &page->doc->cos; }

}  // namespace

namespace hostimpl {

// A missing entry, or one that is not a dictionary, answers a null Cos object instead of raising.
PDTrans PDPageGetTransition(PDPage page) {
  NeedPage(page);
  pdf_obj* t = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { t = pdf_dict_get(ctx, page->obj, PDF_NAME(Trans)); });
  return t && pdf_is_dict(host::Engine(), t) ? host::CosBorrow(CosDocOfPage(page), t) : CosNewNull();
}

void PDPageSetTransition(PDPage page, PDTrans trans) {
  NeedPage(page);
  pdf_obj* t = host::CosPdf(trans);
  // A null transition deletes the entry, so passing PDTransNull() clears it.
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    if (t) pdf_dict_put(ctx, page->obj, PDF_NAME(Trans), t);
    else pdf_dict_del(ctx, page->obj, PDF_NAME(Trans));
  });
  page->doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

PDTrans PDTransNull(void) { return CosNewNull(); }

// Compares object identity, not content: two separate dictionaries with the same entries are
// unequal.
ASBool PDTransEqual(PDTrans trans1, PDTrans trans2) { return host::CosPdf(trans1) == host::CosPdf(trans2); }

// No duration is -1 (shown until the user moves on).
ASFixed PDPageGetDuration(PDPage page) {
  NeedPage(page);
  pdf_obj* d = nullptr;
  float v = 0;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    d = pdf_dict_get(ctx, page->obj, PDF_NAME(Dur));
    v = pdf_to_real(ctx, d);
  });
  // Presence is judged by the object, not the number, so a stored 0 answers 0 and not -1.
  return d ? pde::FixedFromFloat(v) : -fixedOne;
}

void PDPageSetDuration(PDPage page, ASFixed duration) {
  NeedPage(page);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    // Every negative duration removes the entry, so the getter's -1 can be passed back unchanged.
    if (duration < 0) pdf_dict_del(ctx, page->obj, PDF_NAME(Dur));
    else pdf_dict_put_real(ctx, page->obj, PDF_NAME(Dur), pde::FloatFromFixed(duration));
  });
  page->doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

}  // namespace hostimpl
