// Whether a page uses transparency: soft masks, constant alpha, blend
// modes and transparency groups, in its resources and the forms they hold.
#include <string>

#include "pd/Engine.h"

namespace {

// Looks for the first sign of transparency and stops there. The exported function tests the page's
// own group, then walks its resources down through nested forms, and turns to annotations only
// when asked and nothing was found yet. The walk reads dictionaries and never the content streams,
// so a graphics state that is listed but not used still counts.
void NeedPage(PDPage page) {
  if (!page || !page->obj || !page->doc || !page->doc->doc) host::Raise(genErrBadParm);
}

pdf_obj* Annots(fz_context* ctx, PDPage page) { return pdf_dict_get(ctx, page->obj, PDF_NAME(Annots)); }

bool UsesTransparency(fz_context* ctx, pdf_obj* resources, int depth);

bool GroupIsTransparency(fz_context* ctx, pdf_obj* obj) {
  return pdf_name_eq(ctx, pdf_dict_getp(ctx, obj, "Group/S"), PDF_NAME(Transparency));
}

// Soft masks, constant alpha below 1, blend modes other than normal and
// transparency groups, in the page's resources and the forms they hold.
bool UsesTransparency(fz_context* ctx, pdf_obj* resources, int depth) {
  // Forms can refer back to themselves and no visited set is kept, so the depth limit is what ends
  // the recursion: from the page at 0, levels 0 to 8 are read.
  if (!resources || depth > 8) return false;
  pdf_obj* gs = pdf_dict_get(ctx, resources, PDF_NAME(ExtGState));
  for (int i = 0, n = pdf_dict_len(ctx, gs); i < n; ++i) {
    pdf_obj* g = pdf_dict_get_val(ctx, gs, i);
    pdf_obj* smask = pdf_dict_get(ctx, g, PDF_NAME(SMask));
    // The name None switches masking off, so it does not count as a soft mask.
    if (smask && !pdf_name_eq(ctx, smask, PDF_NAME(None))) return true;
    pdf_obj* ca = pdf_dict_get(ctx, g, PDF_NAME(ca));
    pdf_obj* CA = pdf_dict_get(ctx, g, PDF_NAME(CA));
    // The null tests matter: a missing entry would read as 0, which is below 1, though its default
    // is opaque.
    if ((ca && pdf_to_real(ctx, ca) < 1) || (CA && pdf_to_real(ctx, CA) < 1)) return true;
    pdf_obj* bm = pdf_dict_get(ctx, g, PDF_NAME(BM));
    // Compatible is an older equivalent of Normal.
    if (pdf_is_name(ctx, bm) && !pdf_name_eq(ctx, bm, PDF_NAME(Normal)) &&
        std::string(pdf_to_name(ctx, bm)) != "Compatible")
      return true;
  }
  pdf_obj* xo = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
  for (int i = 0, n = pdf_dict_len(ctx, xo); i < n; ++i) {
    pdf_obj* x = pdf_dict_get_val(ctx, xo, i);
    if (pdf_dict_get(ctx, x, PDF_NAME(SMask))) return true;
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, x, PDF_NAME(Subtype)), PDF_NAME(Form))) {
      if (GroupIsTransparency(ctx, x)) return true;
      if (UsesTransparency(ctx, pdf_dict_get(ctx, x, PDF_NAME(Resources)), depth + 1)) return true;
    }
  }
  return false;
}

}  // namespace

namespace hostimpl {

ASBool PDPageHasTransparency(PDPage page, ASBool includeAppearances) {
  NeedPage(page);
  bool has = false;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    has = GroupIsTransparency(ctx, page->obj) ||
          UsesTransparency(ctx, pdf_dict_get_inheritable(ctx, page->obj, PDF_NAME(Resources)), 0);
    if (!has && includeAppearances) {
      pdf_obj* annots = Annots(ctx, page);
      for (int i = 0, n = pdf_array_len(ctx, annots); i < n && !has; ++i) {
        pdf_obj* a = pdf_array_get(ctx, annots, i);
        pdf_obj* ca = pdf_dict_get(ctx, a, PDF_NAME(CA));
        if (ca && pdf_to_real(ctx, ca) < 1) has = true;
        pdf_obj* ap = pdf_dict_getp(ctx, a, "AP/N");
        // An appearance stream is itself a form, hence the walk starts at depth 1.
        if (pdf_is_stream(ctx, ap))
          has = has || GroupIsTransparency(ctx, ap) ||
                UsesTransparency(ctx, pdf_dict_get(ctx, ap, PDF_NAME(Resources)), 1);
      }
    }
  });
  return has;
}

}  // namespace hostimpl
