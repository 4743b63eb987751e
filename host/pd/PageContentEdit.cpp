// Page calls used when page content is edited: the page's resources, and
// annotations made, placed, dated and titled for copied pages.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "pd/Engine.h"
#include "pde/PdeModel.h"

namespace {

// Raises unless the page has its object, its document and an open engine document, since the page
// calls below dereference page->doc->doc unchecked.
void NeedPage(PDPage page) {
  if (!page || !page->obj || !page->doc || !page->doc->doc) host::Raise(genErrBadParm);
}

// Gives the annotation's dictionary, borrowed, or raises pdModelErrBadObject. The annotation calls
// run it first, so a bad annotation is reported before a bad argument.
pdf_obj* AnnotDict(PDAnnot annot) {
  pdf_obj* o = host::CosPdf(annot);
  if (!o || !pdf_is_dict(host::Engine(), o)) host::Raise(pdModelErrBadObject);
  return o;
}

// Called after the engine frame, so a change that raised leaves the flags as they were.
void Touched(CosDoc doc) {
  if (doc && doc->pd) doc->pd->flags |= PDDocNeedsSave | PDDocIsModified;
}

// The new array belongs to the caller; both uses pass it to pdf_dict_put_drop, which takes that
// reference over.
pdf_obj* RectArray(fz_context* ctx, pdf_document* doc, const ASFixedRect& r) {
  float l = pde::FloatFromFixed(r.left), b = pde::FloatFromFixed(r.bottom), rt = pde::FloatFromFixed(r.right),
        t = pde::FloatFromFixed(r.top);
  pdf_obj* arr = pdf_new_array(ctx, doc, 4);
  // Sorted into PDF order (lower left, then upper right) whichever way round the corners came:
  // left 300 and right 100 are written as 100 and 300.
  pdf_array_push_real(ctx, arr, std::fmin(l, rt));
  pdf_array_push_real(ctx, arr, std::fmin(b, t));
  pdf_array_push_real(ctx, arr, std::fmax(l, rt));
  pdf_array_push_real(ctx, arr, std::fmax(b, t));
  return arr;
}

// A PDF date ("D:YYYYMMDDHHmmSSOHH'mm'") read leniently: fields that are
// missing keep their defaults.
bool ParseDate(const std::string& s, ASTimeRec* t) {
  size_t i = s.compare(0, 2, "D:") == 0 ? 2 : 0;
  // Takes up to `digits` digits and moves `i` past them even when there are too few: in
  // "D:2024057" the day finds only "7" and falls back to 1.
  auto field = [&](int digits, int fallback) {
    int v = 0, n = 0;
    while (n < digits && i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0'), ++n;
    return n == digits ? v : fallback;
  };
  std::memset(t, 0, sizeof *t);
  t->year = static_cast<ASInt16>(field(4, 0));
  // An empty string ends here too, with the record all zero.
  if (!t->year) return false;
  t->month = static_cast<ASInt16>(field(2, 1));
  t->date = static_cast<ASInt16>(field(2, 1));
  t->hour = static_cast<ASInt16>(field(2, 0));
  t->minute = static_cast<ASInt16>(field(2, 0));
  t->second = static_cast<ASInt16>(field(2, 0));
  // A "Z" or no zone at all skips this and leaves the offset 0.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    int sign = s[i++] == '-' ? -1 : 1;
    int h = field(2, 0);
    if (i < s.size() && s[i] == '\'') ++i;
    int m = field(2, 0);
    // The offset is kept in whole hours: "-08'00'" gives -(8 * 60 + 0) / 60 = -8.
    t->gmtOffset = static_cast<ASInt16>(sign * (h * 60 + m) / 60);
  }
  return true;
}

}  // namespace

namespace hostimpl {

CosObj PDPageGetCosResources(PDPage page) {
  NeedPage(page);
  pdf_obj* res = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { res = pdf_dict_get_inheritable(ctx, page->obj, PDF_NAME(Resources)); });
  // The engine lends the inherited entry without a reference, hence CosBorrow and not CosAdopt.
  // Missing or non-dictionary resources give a null object, not an error.
  return res && pdf_is_dict(host::Engine(), res) ? host::CosBorrow(&page->doc->cos, res) : CosNewNull();
}

// Makes the annotation as an object of the page's document but does not list it in the page's
// /Annots; that is left to the caller.
PDAnnot PDPageCreateAnnot(PDPage page, ASAtom subType, const ASFixedRect* initialRect) {
  NeedPage(page);
  if (!subType || !initialRect) host::Raise(genErrBadParm);
  pdf_obj* made = nullptr;
  const char* subtype = ASAtomGetString(subType);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    made = pdf_add_new_dict(ctx, page->doc->doc, 4);
    pdf_dict_put(ctx, made, PDF_NAME(Type), PDF_NAME(Annot));
    pdf_dict_put_name(ctx, made, PDF_NAME(Subtype), subtype);
    pdf_dict_put_drop(ctx, made, PDF_NAME(Rect), RectArray(ctx, page->doc->doc, *initialRect));
  });
  page->doc->flags |= PDDocNeedsSave | PDDocIsModified;
  return host::CosAdopt(&page->doc->cos, made);
}

void PDAnnotSetRect(PDAnnot annot, const ASFixedRect* rect) {
  pdf_obj* a = AnnotDict(annot);
  if (!rect) host::Raise(genErrBadParm);
  pdf_document* doc = host::EngineDocOf(annot.docRef);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) { pdf_dict_put_drop(ctx, a, PDF_NAME(Rect), RectArray(ctx, doc, *rect)); });
  Touched(annot.docRef);
}

ASBool PDAnnotGetDate(PDAnnot annot, ASTimeRec* date) {
  pdf_obj* a = AnnotDict(annot);
  if (!date) host::Raise(genErrBadParm);
  std::string s;
  // Only a raw pointer leaves the engine frame; the string is filled outside it, as its allocation
  // may throw. Without /M the text is empty and ParseDate answers false.
  const char* text = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { text = pdf_to_str_buf(ctx, pdf_dict_get(ctx, a, PDF_NAME(M))); });
  if (text) s = text;
  return ParseDate(s, date);
}

void PDAnnotSetDate(PDAnnot annot, const ASTimeRec* date) {
  pdf_obj* a = AnnotDict(annot);
  if (!date) host::Raise(genErrBadParm);
  char buf[96];
  int off = date->gmtOffset;
  // The sign is written apart from the hours so that they keep two digits: -5 becomes "-05'00'",
  // which ParseDate reads back as -5.
  if (off == 0)
    std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02dZ", date->year, date->month, date->date, date->hour,
                  date->minute, date->second);
  else
    std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d%c%02d'00'", date->year, date->month, date->date,
                  date->hour, date->minute, date->second, off < 0 ? '-' : '+', off < 0 ? -off : off);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) { pdf_dict_put_text_string(ctx, a, PDF_NAME(M), buf); });
  Touched(annot.docRef);
}

// Without a buffer, answers the title's full length in bytes; with one, the bytes copied. Without
// a title it answers 0 and leaves the buffer untouched.
ASInt32 PDAnnotGetTitle(PDAnnot annot, char* buffer, ASInt32 bufSize) {
  pdf_obj* a = AnnotDict(annot);
  const char* bytes = nullptr;
  size_t len = 0;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* t = pdf_dict_get(ctx, a, PDF_NAME(T));
    if (pdf_is_string(ctx, t)) bytes = pdf_to_string(ctx, t, &len);
  });
  if (!bytes) return 0;
  ASInt32 n = static_cast<ASInt32>(len);
  if (buffer && bufSize > 0) {
    // One byte is kept for the terminator: a 10-byte title and a bufSize of 8 copy 7 bytes, put
    // the zero at index 7 and answer 7.
    ASInt32 copy = n < bufSize - 1 ? n : bufSize - 1;
    std::memcpy(buffer, bytes, static_cast<size_t>(copy));
    buffer[copy] = 0;
    return copy;
  }
  return n;
}

void PDAnnotSetTitle(PDAnnot annot, const char* str, ASInt32 nBytes) {
  pdf_obj* a = AnnotDict(annot);
  if (!str || nBytes < 0) host::Raise(genErrBadParm);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    // The bytes are stored as given, with no text conversion. The length comes from nBytes, so the
    // string needs no terminator, and 0 stores an empty title.
    pdf_dict_put_drop(ctx, a, PDF_NAME(T), pdf_new_string(ctx, str, static_cast<size_t>(nBytes)));
  });
  Touched(annot.docRef);
}

}  // namespace hostimpl
