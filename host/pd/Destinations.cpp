// View destinations: made, checked, resolved through the "Dests" name tree
// or the catalog's old "Dests" dictionary, and read.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "pd/PageMap.h"
#include "pd/Trees.h"

namespace {

using namespace host::tree;

fz_context* Ctx() { return host::Engine(); }

PDDoc NeedDoc(PDDoc doc) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  return doc;
}

const char* const kFits[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};

ASFixed ToFixed(fz_context* ctx, pdf_obj* o) {
  if (!pdf_is_number(ctx, o)) return PDViewDestNULL;
  // Never the value that stands for a missing coordinate.
  return std::max(FixedFromDouble(pdf_to_real(ctx, o)), static_cast<ASFixed>(0x80000001u));
}

void PushFixed(fz_context* ctx, pdf_obj* a, ASFixed v) {
  if (v == PDViewDestNULL) pdf_array_push(ctx, a, PDF_NULL);
  else pdf_array_push_real(ctx, a, v / 65536.0);
}

// The destination array a value stands for (an array, or a dictionary's "D").
pdf_obj* DestArray(fz_context* ctx, pdf_obj* o) {
  if (pdf_is_dict(ctx, o)) o = pdf_dict_get(ctx, o, PDF_NAME(D));
  return pdf_is_array(ctx, o) ? o : nullptr;
}

// The two places named destinations live: the "Dests" name tree and the
// catalog's old "Dests" dictionary.
ASErrorCode ReadDestsRoots(fz_context* ctx, pdf_document* doc, pdf_obj** tree, pdf_obj** old) {
  fz_try(ctx) {
    *tree = pdf_dict_get(ctx, NamesDict(ctx, doc, false), PDF_NAME(Dests));
    *old = pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(Dests));
  }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

ASErrorCode LookupOldDest(fz_context* ctx, pdf_obj* old, const char* key, pdf_obj** out) {
  fz_try(ctx) { *out = pdf_dict_gets(ctx, old, key); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

ASErrorCode DestArrayOf(fz_context* ctx, pdf_obj* o, pdf_obj** out) {
  fz_try(ctx) { *out = DestArray(ctx, o); }
  fz_catch(ctx) { return host::EngineErrorCode(ctx, pdErrBadFile); }
  return 0;
}

}  // namespace

namespace hostimpl {

// A destination array [page /Fit ...]; the page is the given page or the
// page of the given number. Sides or zoom of PDViewDestNULL are written as
// null (unchanged by the viewer).
PDViewDestination PDViewDestCreate(PDDoc doc, PDPage initialPage, ASAtom initialFitType, const ASFixedRect* initialRect,
                                   ASFixed initialZoom, ASInt32 pageNumber) {
  NeedDoc(doc);
  std::string fit = ASAtomGetString(initialFitType) ? ASAtomGetString(initialFitType) : "";
  bool known = false;
  for (const char* f : kFits) known = known || fit == f;
  if (!known) host::Raise(genErrBadParm);
  pdf_obj* page = nullptr;
  if (initialPage) {
    if (initialPage->doc != doc) host::Raise(genErrBadParm);
    page = initialPage->obj;
  } else {
    page = host::PageRef(doc, pageNumber);
    if (!page) host::Raise(pdErrBadPageNumber);
  }
  ASFixedRect r =
      initialRect ? *initialRect : ASFixedRect{PDViewDestNULL, PDViewDestNULL, PDViewDestNULL, PDViewDestNULL};
  pdf_obj* dest = nullptr;
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    dest = pdf_new_array(ctx, doc->doc, 6);
    // A reference of its own: the engine counts the holders of an object in
    // 16 bits and keeps an object forever once it has had more than 32,767,
    // which a page shared by the destinations of a large outline reaches.
    if (pdf_is_indirect(ctx, page))
      pdf_array_push_drop(ctx, dest, pdf_new_indirect(ctx, doc->doc, pdf_to_num(ctx, page), pdf_to_gen(ctx, page)));
    else pdf_array_push(ctx, dest, page);
    pdf_array_push_name(ctx, dest, fit.c_str());
    if (fit == "XYZ") {
      PushFixed(ctx, dest, r.left);
      PushFixed(ctx, dest, r.top);
      PushFixed(ctx, dest, initialZoom);
    } else if (fit == "FitH" || fit == "FitBH") {
      PushFixed(ctx, dest, r.top);
    } else if (fit == "FitV" || fit == "FitBV") {
      PushFixed(ctx, dest, r.left);
    } else if (fit == "FitR") {
      PushFixed(ctx, dest, r.left);
      PushFixed(ctx, dest, r.bottom);
      PushFixed(ctx, dest, r.right);
      PushFixed(ctx, dest, r.top);
    }
  });
  return host::CosAdopt(&doc->cos, dest);
}

PDViewDestination PDViewDestFromCosObj(CosObj obj) { return obj; }

CosObj PDViewDestGetCosObj(PDViewDestination dest) { return dest; }

// A destination array whose first item is a page dictionary (or a page
// number, for other documents) and whose second is a known fit name; or a
// dictionary holding such an array under "D".
ASBool PDViewDestIsValid(PDViewDestination dest) {
  pdf_obj* o = host::CosPdf(dest);
  if (!o) return false;
  bool valid = false;
  ASErrorCode error = host::EngineTry(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* a = DestArray(ctx, o);
    if (!a || pdf_array_len(ctx, a) < 2) return;
    pdf_obj* page = pdf_array_get(ctx, a, 0);
    bool pageOk = pdf_is_int(ctx, page) ||
                  (pdf_is_dict(ctx, page) && pdf_name_eq(ctx, pdf_dict_get(ctx, page, PDF_NAME(Type)), PDF_NAME(Page)));
    const char* fit = pdf_to_name(ctx, pdf_array_get(ctx, a, 1));
    bool fitOk = false;
    for (const char* f : kFits) fitOk = fitOk || std::strcmp(fit, f) == 0;
    valid = pageOk && fitOk;
  });
  return !error && valid;
}

// A named destination (a name or a string) is looked up in the "Dests" name
// tree, then in the catalog's old "Dests" dictionary; an explicit one is
// itself. The null object when it leads nowhere.
PDViewDestination PDViewDestResolve(PDViewDestination dest, PDDoc doc) {
  NeedDoc(doc);
  pdf_obj* o = host::CosPdf(dest);
  if (!o) return CosObj{};
  fz_context* ctx = Ctx();
  pdf_obj* found = o;
  ASErrorCode error = 0;
  if (pdf_is_name(ctx, o) || pdf_is_string(ctx, o)) {
    found = nullptr;
    KeyBytes key;
    pdf_obj *tree = nullptr, *old = nullptr;
    error = ReadKey(ctx, o, &key);
    if (!error) error = ReadDestsRoots(ctx, doc->doc, &tree, &old);
    if (!error) {
      found = Find(Kind::Names, tree, KeyView{key.view(), 0}, &error);
    }
    if (!error && !found) {
      std::string k(key.view());
      error = LookupOldDest(ctx, old, k.c_str(), &found);
    }
  }
  if (!error) error = DestArrayOf(ctx, found, &found);
  if (error || !found) return CosObj{};
  PDViewDestination resolved = host::CosBorrow(&doc->cos, found);
  return PDViewDestIsValid(resolved) ? resolved : CosObj{};
}

// The page number (-1 when the destination's page is not one of its
// document's), fit type, rectangle and zoom; unset values are
// PDViewDestNULL, except the zoom of fits that have none, which is 0.
void PDViewDestGetAttr(PDViewDestination dest, ASInt32* pageNum, ASAtom* fitType, ASFixedRect* destRect,
                       ASFixed* zoom) {
  pdf_obj* o = host::CosPdf(dest);
  if (!o) host::Raise(genErrBadParm);
  ASFixedRect r{PDViewDestNULL, PDViewDestNULL, PDViewDestNULL, PDViewDestNULL};
  ASFixed z = PDViewDestNULL;
  int page = -1;
  const char* fit = "";
  PDDoc pd = dest.docRef ? host::PDDocOfCos(dest.docRef) : nullptr;
  pdf_obj* pageObj = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* a = DestArray(ctx, o);
    if (!a) return;
    pdf_obj* p = pdf_array_get(ctx, a, 0);
    if (pdf_is_int(ctx, p)) page = pdf_to_int(ctx, p);
    else if (pd && pdf_is_dict(ctx, p)) pageObj = p;
    fit = pdf_to_name(ctx, pdf_array_get(ctx, a, 1));
    auto at = [&](int i) { return ToFixed(ctx, pdf_array_get(ctx, a, i)); };
    std::string_view f(fit);
    // Only "XYZ" has a zoom; the others answer 0 (none).
    if (f != "XYZ") z = 0;
    if (f == "XYZ") {
      r.left = at(2);
      r.top = at(3);
      z = at(4);
      if (z == 0) z = PDViewDestNULL;
    } else if (f == "FitH" || f == "FitBH") {
      r.top = at(2);
    } else if (f == "FitV" || f == "FitBV") {
      r.left = at(2);
    } else if (f == "FitR") {
      r.left = at(2);
      r.bottom = at(3);
      r.right = at(4);
      r.top = at(5);
    }
  });
  if (pageObj) page = host::PageIndexOf(pd, pageObj);
  if (pageNum) *pageNum = page;
  if (fitType) *fitType = *fit ? ASAtomFromString(fit) : ASAtomNull;
  if (destRect) *destRect = r;
  if (zoom) *zoom = z;
}

}  // namespace hostimpl
