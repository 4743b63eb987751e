// Page settings beyond the basics: box and rotation setters, transitions,
// display duration, annotations and their actions, transparency, and the
// fixed-point matrix helpers.
#include <cmath>
#include <cstring>

#include "pd/Engine.h"
#include "pde/PdeModel.h"

namespace {

// Raises genErrBadParm unless the page, its dictionary, its document and the engine document under
// it are all set. The page functions call this first, because they then follow page->obj and
// page->doc with no further test.
void NeedPage(PDPage page) {
  if (!page || !page->obj || !page->doc || !page->doc->doc) host::Raise(genErrBadParm);
}

// Builds the array as left, bottom, right, top with the smaller value first on each axis, so a box
// given upside down is still stored in order: left 612, right 0 becomes 0 and 612. The caller owns
// the new array.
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
    // The drop form takes over the reference RectArray returned, so the array must not be dropped
    // again here.
    pdf_dict_puts_drop(ctx, page->obj, name, RectArray(ctx, page->doc->doc, r));
  });
  // Reached only once EngineRun has returned, so the document is marked changed after the box is
  // in the page dictionary.
  page->doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

pdf_obj* Annots(fz_context* ctx, PDPage page) { return pdf_dict_get(ctx, page->obj, PDF_NAME(Annots)); }

// The address of a member inside page->doc, good only as long as that document object lives.
CosDoc CosDocOfPage(PDPage page) { return &page->doc->cos; }

// Gives nullptr for anything but a dictionary, so callers can use one null test as their validity
// check. An indirect reference to a dictionary passes too, and is returned as the reference
// itself.
pdf_obj* DictOf(CosObj obj) {
  pdf_obj* o = host::CosPdf(obj);
  return o && pdf_is_dict(host::Engine(), o) ? o : nullptr;
}

ASAtom NameAtom(pdf_obj* dict, pdf_obj* key) {
  const char* s = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { s = pdf_to_name(ctx, pdf_dict_get(ctx, dict, key)); });
  // pdf_to_name gives an empty string for a missing key or a value that is not a name, so both end
  // up as ASAtomNull.
  return s && *s ? hostimpl::ASAtomFromString(s) : ASAtomNull;
}

bool UsesTransparency(fz_context* ctx, pdf_obj* resources, int depth);

// Works on a page, a form or an appearance stream alike, since each keeps its group under the same
// Group key.
bool GroupIsTransparency(fz_context* ctx, pdf_obj* obj) {
  return pdf_name_eq(ctx, pdf_dict_getp(ctx, obj, "Group/S"), PDF_NAME(Transparency));
}

// Soft masks, constant alpha below 1, blend modes other than normal and
// transparency groups, in the page's resources and the forms they hold.
bool UsesTransparency(fz_context* ctx, pdf_obj* resources, int depth) {
  // Forms can hold forms, even themselves, so the depth limit is what ends the recursion. Depths 0
  // to 8 are scanned; anything deeper counts as having no transparency.
  if (!resources || depth > 8) return false;
  pdf_obj* gs = pdf_dict_get(ctx, resources, PDF_NAME(ExtGState));
  // The length of a missing dictionary is 0, so resources without ExtGState go straight on to the
  // XObjects.
  for (int i = 0, n = pdf_dict_len(ctx, gs); i < n; ++i) {
    pdf_obj* g = pdf_dict_get_val(ctx, gs, i);
    pdf_obj* smask = pdf_dict_get(ctx, g, PDF_NAME(SMask));
    // The name None switches a soft mask off, so it must not count as one.
    if (smask && !pdf_name_eq(ctx, smask, PDF_NAME(None))) return true;
    pdf_obj* ca = pdf_dict_get(ctx, g, PDF_NAME(ca));
    pdf_obj* CA = pdf_dict_get(ctx, g, PDF_NAME(CA));
    // Presence is tested first because pdf_to_real gives 0 for a missing key, which would make
    // each state without an alpha look transparent.
    if ((ca && pdf_to_real(ctx, ca) < 1) || (CA && pdf_to_real(ctx, CA) < 1)) return true;
    pdf_obj* bm = pdf_dict_get(ctx, g, PDF_NAME(BM));
    if (pdf_is_name(ctx, bm) && !pdf_name_eq(ctx, bm, PDF_NAME(Normal)) && std::string(pdf_to_name(ctx, bm)) != "Compatible")
      return true;
  }
  pdf_obj* xo = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
  for (int i = 0, n = pdf_dict_len(ctx, xo); i < n; ++i) {
    pdf_obj* x = pdf_dict_get_val(ctx, xo, i);
    // Catches images with a soft mask of their own, before the test for forms.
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

void PDPageSetRotate(PDPage page, PDRotate angle) {
  NeedPage(page);
  // Brings any angle into 0 to 359, negative ones included: -90 gives 270 and 450 gives 90. A
  // result that is no quarter turn, such as 45, raises before the page is touched.
  int a = ((angle % 360) + 360) % 360;
  if (a % 90) host::Raise(genErrBadParm);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) { pdf_dict_put_int(ctx, page->obj, PDF_NAME(Rotate), a); });
  page->doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

void PDPageSetMediaBox(PDPage page, ASFixedRect mediaBox) { PutBox(page, "MediaBox", mediaBox); }
void PDPageSetCropBox(PDPage page, ASFixedRect cropBox) { PutBox(page, "CropBox", cropBox); }
void PDPageSetBox(PDPage page, ASAtom boxName, ASFixedRect box) { PutBox(page, ASAtomGetString(boxName), box); }

PDTrans PDPageGetTransition(PDPage page) {
  NeedPage(page);
  pdf_obj* t = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { t = pdf_dict_get(ctx, page->obj, PDF_NAME(Trans)); });
  return t && pdf_is_dict(host::Engine(), t) ? host::CosBorrow(CosDocOfPage(page), t) : CosNewNull();
}

void PDPageSetTransition(PDPage page, PDTrans trans) {
  NeedPage(page);
  pdf_obj* t = host::CosPdf(trans);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    // A transition with no object behind it removes the entry.
    if (t)
      pdf_dict_put(ctx, page->obj, PDF_NAME(Trans), t);
    else
      pdf_dict_del(ctx, page->obj, PDF_NAME(Trans));
  });
  page->doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

PDTrans PDTransNull(void) { return CosNewNull(); }

// Compares the objects' identity, not their content: two separate dictionaries with the same
// entries are not equal.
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
  // The entry's presence decides, not its value, since v is 0 both for a missing Dur and for a
  // stored 0.
  return d ? pde::FixedFromFloat(v) : -fixedOne;
}

void PDPageSetDuration(PDPage page, ASFixed duration) {
  NeedPage(page);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    // Any negative duration removes the entry, so the -1 that PDPageGetDuration returns can be
    // passed back unchanged. Zero is stored.
    if (duration < 0)
      pdf_dict_del(ctx, page->obj, PDF_NAME(Dur));
    else
      pdf_dict_put_real(ctx, page->obj, PDF_NAME(Dur), pde::FloatFromFixed(duration));
  });
  page->doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

ASInt32 PDPageGetNumAnnots(PDPage page) {
  NeedPage(page);
  int n = 0;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { n = pdf_array_len(ctx, Annots(ctx, page)); });
  return n;
}

PDAnnot PDPageGetAnnot(PDPage page, ASInt32 index) {
  NeedPage(page);
  pdf_obj* a = nullptr;
  int n = 0;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* arr = Annots(ctx, page);
    n = pdf_array_len(ctx, arr);
    // The count is known only inside the run, so a bad index just leaves a null here and is raised
    // after the run ends.
    if (index >= 0 && index < n) a = pdf_array_get(ctx, arr, index);
  });
  if (index < 0 || index >= n) host::Raise(pdErrBadPageNumber);
  return a ? host::CosBorrow(CosDocOfPage(page), a) : CosNewNull();
}

void PDPageRemoveAnnot(PDPage page, ASInt32 index) {
  NeedPage(page);
  int n = PDPageGetNumAnnots(page);
  if (index < 0 || index >= n) host::Raise(genErrBadParm);
  // Later annotations move down by one, so a caller removing several by index should go from the
  // highest to the lowest.
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) { pdf_array_delete(ctx, Annots(ctx, page), index); });
  page->doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

void PDPageAddAnnot(PDPage page, ASInt32 addAfter, PDAnnot annot) {
  NeedPage(page);
  pdf_obj* a = DictOf(annot);
  if (!a) host::Raise(genErrBadParm);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    pdf_obj* arr = Annots(ctx, page);
    // A missing or malformed Annots entry is replaced by a new array that the page dictionary
    // owns.
    if (!pdf_is_array(ctx, arr)) arr = pdf_dict_put_array(ctx, page->obj, PDF_NAME(Annots), 4);
    int n = pdf_array_len(ctx, arr);
    // With three annotations, addAfter -1 inserts at the front, 0 inserts at index 1, and 2 or
    // more appends. Values below -1 append too, as does any value when the array is empty.
    if (addAfter < -1 || addAfter >= n - 1)
      pdf_array_push(ctx, arr, a);
    else
      pdf_array_insert(ctx, arr, a, addAfter + 1);
    // Points the annotation back at this page, replacing any page it named before.
    pdf_dict_put(ctx, a, PDF_NAME(P), page->obj);
  });
  page->doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

ASBool PDAnnotIsValid(PDAnnot annot) { return DictOf(annot) != nullptr; }

ASAtom PDAnnotGetSubtype(PDAnnot annot) {
  pdf_obj* a = DictOf(annot);
  if (!a) host::Raise(pdModelErrBadObject);
  return NameAtom(a, PDF_NAME(Subtype));
}

void PDAnnotGetRect(PDAnnot annot, ASFixedRect* rect) {
  pdf_obj* a = DictOf(annot);
  if (!a || !rect) host::Raise(pdModelErrBadObject);
  fz_rect r;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { r = pdf_dict_get_rect(ctx, a, PDF_NAME(Rect)); });
  // Puts the corners in order, so a Rect of 100 200 50 80 comes back as left 50, bottom 80, right
  // 100, top 200.
  r = fz_make_rect(std::fmin(r.x0, r.x1), std::fmin(r.y0, r.y1), std::fmax(r.x0, r.x1), std::fmax(r.y0, r.y1));
  rect->left = pde::FixedFromFloat(r.x0);
  rect->bottom = pde::FixedFromFloat(r.y0);
  rect->right = pde::FixedFromFloat(r.x1);
  rect->top = pde::FixedFromFloat(r.y1);
}

CosObj PDAnnotGetCosObj(PDAnnot annot) { return DictOf(annot) ? annot : CosNewNull(); }

PDAction PDLinkAnnotGetAction(PDLinkAnnot linkAnnot) {
  pdf_obj* a = DictOf(linkAnnot);
  if (!a) host::Raise(pdModelErrBadObject);
  pdf_obj* act = nullptr;
  pdf_obj* made = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    act = pdf_dict_get(ctx, a, PDF_NAME(A));
    if (pdf_is_dict(ctx, act)) return;
    // An A entry that is not a dictionary is ignored, and the link falls back to Dest.
    act = nullptr;
    // A link that names its destination directly ("Dest") acts as a GoTo
    // to it; the action is made aside and the link stays as it is until a
    // new action is set on it.
    pdf_obj* dest = pdf_dict_get(ctx, a, PDF_NAME(Dest));
    if (!dest) return;
    made = pdf_new_dict(ctx, pdf_get_bound_document(ctx, a), 2);
    pdf_dict_put(ctx, made, PDF_NAME(S), PDF_NAME(GoTo));
    pdf_dict_put(ctx, made, PDF_NAME(D), dest);
  });
  // The made dictionary is a new reference handed over to the handle, while an action found in the
  // link stays owned by the link and is only borrowed. Each call on a Dest link makes another
  // dictionary, so two results are different objects.
  if (made) return host::CosAdopt(linkAnnot.docRef, made);
  return act ? host::CosBorrow(linkAnnot.docRef, act) : CosNewNull();
}

ASBool PDActionIsValid(PDAction action) { return DictOf(action) != nullptr; }

ASAtom PDActionGetSubtype(PDAction action) {
  pdf_obj* a = DictOf(action);
  if (!a) host::Raise(pdModelErrBadObject);
  return NameAtom(a, PDF_NAME(S));
}

// Changes nothing on the page itself; it only marks the document as modified and in need of
// saving.
void PDPageNotifyContentsDidChange(PDPage page) {
  NeedPage(page);
  page->doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

ASBool PDPageHasTransparency(PDPage page, ASBool includeAppearances) {
  NeedPage(page);
  bool has = false;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    // Resources may be inherited from a parent node of the page tree, so a plain lookup on the
    // page could miss them.
    has = GroupIsTransparency(ctx, page->obj) ||
          UsesTransparency(ctx, pdf_dict_get_inheritable(ctx, page->obj, PDF_NAME(Resources)), 0);
    if (!has && includeAppearances) {
      pdf_obj* annots = Annots(ctx, page);
      for (int i = 0, n = pdf_array_len(ctx, annots); i < n && !has; ++i) {
        pdf_obj* a = pdf_array_get(ctx, annots, i);
        pdf_obj* ca = pdf_dict_get(ctx, a, PDF_NAME(CA));
        // An annotation's own opacity counts even without an appearance stream: a CA of 0.5 is
        // enough.
        if (ca && pdf_to_real(ctx, ca) < 1) has = true;
        pdf_obj* ap = pdf_dict_getp(ctx, a, "AP/N");
        if (pdf_is_stream(ctx, ap))
          has = has || GroupIsTransparency(ctx, ap) ||
                UsesTransparency(ctx, pdf_dict_get(ctx, ap, PDF_NAME(Resources)), 1);
      }
    }
  });
  return has;
}

// --- fixed-point matrices ------------------------------------------------------

// m2 applies first, then m1.
void ASFixedMatrixConcat(ASFixedMatrix* result, const ASFixedMatrix* m1, const ASFixedMatrix* m2) {
  // The order matters: with m2 scaling by 2 and m1 moving by 10, x = 3 becomes 16, where the other
  // order gives 26. The product is complete before it is stored, so result may be m1 or m2 itself.
  if (!result || !m1 || !m2) host::Raise(genErrBadParm);
  *result = pde::FromFz(fz_concat(pde::ToFz(*m2), pde::ToFz(*m1)));
}

void ASFixedMatrixTransform(ASFixedPoint* result, const ASFixedMatrix* m, const ASFixedPoint* p) {
  if (!result || !m || !p) host::Raise(genErrBadParm);
  // The point is read in full before result is written, so both may be the same object.
  fz_point q = fz_transform_point_xy(pde::FloatFromFixed(p->h), pde::FloatFromFixed(p->v), pde::ToFz(*m));
  result->h = pde::FixedFromFloat(q.x);
  result->v = pde::FixedFromFloat(q.y);
}

// The bounds of the transformed rectangle, top above bottom.
void ASFixedMatrixTransformRect(ASFixedRect* result, const ASFixedMatrix* m, const ASFixedRect* r) {
  if (!result || !m || !r) host::Raise(genErrBadParm);
  // Sorts the edges first, as fz_rect expects its smaller corner in x0 and y0.
  fz_rect f = fz_make_rect(pde::FloatFromFixed(std::min(r->left, r->right)), pde::FloatFromFixed(std::min(r->top, r->bottom)),
                           pde::FloatFromFixed(std::max(r->left, r->right)), pde::FloatFromFixed(std::max(r->top, r->bottom)));
  // A quarter turn (0 1 -1 0 0 0) takes left 0, bottom 0, right 2, top 1 to left -1, bottom 0,
  // right 0, top 2. At angles between quarter turns the bounds are larger than the turned shape.
  f = fz_transform_rect(f, pde::ToFz(*m));
  result->left = pde::FixedFromFloat(f.x0);
  result->bottom = pde::FixedFromFloat(f.y0);
  result->right = pde::FixedFromFloat(f.x1);
  result->top = pde::FixedFromFloat(f.y1);
}

}  // namespace hostimpl
