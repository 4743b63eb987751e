// Annotations: a page's "Annots" array, annotations made, placed, dated,
// titled, flagged and coloured, and read from their dictionaries.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "pd/Engine.h"
#include "pde/PdeModel.h"

namespace {

// The functions that take a page call this first and then use page->obj and page->doc->doc without
// looking again, so a test dropped here would have to be made in each of them.
void NeedPage(PDPage page) {
  if (!page || !page->obj || !page->doc || !page->doc->doc) host::Raise(genErrBadParm);
}

// May answer nullptr, or something that is no array. The lookup can load objects and throw, so
// call it only inside an engine frame; the result is borrowed and must not be dropped.
pdf_obj* Annots(fz_context* ctx, PDPage page) { return pdf_dict_get(ctx, page->obj, PDF_NAME(Annots)); }

CosDoc CosDocOfPage(PDPage page) { return &page->doc->cos; }

pdf_obj* DictOf(CosObj obj) {
  pdf_obj* o = host::CosPdf(obj);
  return o && pdf_is_dict(host::Engine(), o) ? o : nullptr;
}

pdf_obj* AnnotDict(PDAnnot annot) {
  pdf_obj* o = host::CosPdf(annot);
  if (!o || !pdf_is_dict(host::Engine(), o)) host::Raise(pdModelErrBadObject);
  return o;
}

// A Cos document without a PD document behind it has no flags to set and is passed over.
void Touched(CosDoc doc) {
  if (doc && doc->pd) doc->pd->flags |= PDDocNeedsSave | PDDocIsModified;
}

// The two corners may come in any order: left 200 and right 100 are written as 100 and 200. The
// caller owns the new array, and both uses hand it over with pdf_dict_put_drop.
pdf_obj* RectArray(fz_context* ctx, pdf_document* doc, const ASFixedRect& r) {
  float l = pde::FloatFromFixed(r.left), b = pde::FloatFromFixed(r.bottom), rt = pde::FloatFromFixed(r.right),
        t = pde::FloatFromFixed(r.top);
  pdf_obj* arr = pdf_new_array(ctx, doc, 4);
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
  // Reads exactly `digits` digits from position i on, or answers the fallback. "D:2023" gives the
  // year 2023, then month 1, day 1 and time 0, because nothing is left for the later fields.
  auto field = [&](int digits, int fallback) {
    int v = 0, n = 0;
    while (n < digits && i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0'), ++n;
    return n == digits ? v : fallback;
  };
  std::memset(t, 0, sizeof *t);
  t->year = static_cast<ASInt16>(field(4, 0));
  // The year is the one field that must be there. Without it the answer is false and the record
  // stays all zero.
  if (!t->year) return false;
  t->month = static_cast<ASInt16>(field(2, 1));
  t->date = static_cast<ASInt16>(field(2, 1));
  t->hour = static_cast<ASInt16>(field(2, 0));
  t->minute = static_cast<ASInt16>(field(2, 0));
  t->second = static_cast<ASInt16>(field(2, 0));
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    int sign = s[i++] == '-' ? -1 : 1;
    int h = field(2, 0);
    if (i < s.size() && s[i] == '\'') ++i;
    int m = field(2, 0);
    // The offset is kept in whole hours, and the division cuts toward zero: +05'30' is 330 minutes
    // and becomes 5. A "Z" or no zone at all leaves the 0 from the memset.
    t->gmtOffset = static_cast<ASInt16>(sign * (h * 60 + m) / 60);
  }
  return true;
}

// Unlike DictOf, this wants a document behind the value and asks inside an engine frame, because
// finding out what a reference leads to may load the object and fail. Such a failure answers
// nullptr, like any other value that is no dictionary.
pdf_obj* DictObj(CosObj obj) {
  pdf_obj* o = host::CosPdf(obj);
  if (!o || !obj.docRef) return nullptr;
  bool dict = false;
  if (host::EngineTry(pdErrBadFile, [&](fz_context* ctx) { dict = pdf_is_dict(ctx, o); })) return nullptr;
  return dict ? o : nullptr;
}

void MarkModified(CosDoc doc) {
  if (doc && doc->pd) doc->pd->flags |= PDDocNeedsSave | PDDocIsModified;
}

pdf_obj* NeedDict(CosObj obj) {
  pdf_obj* d = DictObj(obj);
  if (!d) host::Raise(pdModelErrBadObject);
  return d;
}

}  // namespace

namespace hostimpl {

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
    // The index is only tested here; raising for a bad one waits until the engine frame has ended.
    if (index >= 0 && index < n) a = pdf_array_get(ctx, arr, index);
  });
  if (index < 0 || index >= n) host::Raise(pdErrBadPageNumber);
  return a ? host::CosBorrow(CosDocOfPage(page), a) : CosNewNull();
}

// Only the entry in the page's array goes; the annotation's own dictionary is not changed. Later
// annotations move down by one index, so remove several from the highest index to the lowest. A
// page without the array counts 0, so every index raises.
void PDPageRemoveAnnot(PDPage page, ASInt32 index) {
  NeedPage(page);
  int n = PDPageGetNumAnnots(page);
  if (index < 0 || index >= n) host::Raise(genErrBadParm);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) { pdf_array_delete(ctx, Annots(ctx, page), index); });
  page->doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

void PDPageAddAnnot(PDPage page, ASInt32 addAfter, PDAnnot annot) {
  NeedPage(page);
  pdf_obj* a = DictOf(annot);
  if (!a) host::Raise(genErrBadParm);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    pdf_obj* arr = Annots(ctx, page);
    // A missing "Annots", or one that is not an array, is replaced by a new array.
    if (!pdf_is_array(ctx, arr)) arr = pdf_dict_put_array(ctx, page->obj, PDF_NAME(Annots), 4);
    int n = pdf_array_len(ctx, arr);
    // With three annotations, -1 inserts at index 0, 0 at index 1 and 1 at index 2; 2 or more
    // appends, and so does anything below -1. In an empty array -1 appends too.
    if (addAfter < -1 || addAfter >= n - 1) pdf_array_push(ctx, arr, a);
    else pdf_array_insert(ctx, arr, a, addAfter + 1);
    pdf_dict_put(ctx, a, PDF_NAME(P), page->obj);
  });
  page->doc->flags |= PDDocNeedsSave | PDDocIsModified;
}

ASBool PDAnnotIsValid(PDAnnot annot) { return DictOf(annot) != nullptr; }

ASAtom PDAnnotGetSubtype(PDAnnot annot) {
  pdf_obj* a = DictOf(annot);
  if (!a) host::Raise(pdModelErrBadObject);
  return host::DictNameAtom(a, PDF_NAME(Subtype));
}

void PDAnnotGetRect(PDAnnot annot, ASFixedRect* rect) {
  pdf_obj* a = DictOf(annot);
  if (!a || !rect) host::Raise(pdModelErrBadObject);
  fz_rect r;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { r = pdf_dict_get_rect(ctx, a, PDF_NAME(Rect)); });
  // Opposite corners in either order come out with left <= right and bottom <= top.
  r = fz_make_rect(std::fmin(r.x0, r.x1), std::fmin(r.y0, r.y1), std::fmax(r.x0, r.x1), std::fmax(r.y0, r.y1));
  rect->left = pde::FixedFromFloat(r.x0);
  rect->bottom = pde::FixedFromFloat(r.y0);
  rect->right = pde::FixedFromFloat(r.x1);
  rect->top = pde::FixedFromFloat(r.y1);
}

CosObj PDAnnotGetCosObj(PDAnnot annot) { return DictOf(annot) ? annot : CosNewNull(); }

// Being a dictionary is enough here: neither "Type" nor "Subtype" is looked at.
PDAnnot PDAnnotFromCosObj(CosObj obj) {
  if (!DictObj(obj)) host::Raise(pdModelErrBadObject);
  return obj;
}

// Called with a link or widget right before a new action is set on it:
// the annotation must be usable, and its document now has changes.
void PDAnnotWillChangeAction(PDAnnot annot) {
  if (!DictObj(annot)) host::Raise(pdModelErrBadObject);
  MarkModified(annot.docRef);
}

// The new annotation is an object of its own in the document but is not on the page yet:
// PDPageAddAnnot puts it into "Annots" and sets its "P".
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
  host::EngineRun(pdErrGeneral,
                  [&](fz_context* ctx) { pdf_dict_put_drop(ctx, a, PDF_NAME(Rect), RectArray(ctx, doc, *rect)); });
  Touched(annot.docRef);
}

// Without a usable "M" the text is empty, so the answer is false and *date is zeroed.
ASBool PDAnnotGetDate(PDAnnot annot, ASTimeRec* date) {
  pdf_obj* a = AnnotDict(annot);
  if (!date) host::Raise(genErrBadParm);
  std::string s;
  const char* text = nullptr;
  host::EngineRun(pdErrBadFile,
                  [&](fz_context* ctx) { text = pdf_to_str_buf(ctx, pdf_dict_get(ctx, a, PDF_NAME(M))); });
  if (text) s = text;
  return ParseDate(s, date);
}

void PDAnnotSetDate(PDAnnot annot, const ASTimeRec* date) {
  pdf_obj* a = AnnotDict(annot);
  if (!date) host::Raise(genErrBadParm);
  char buf[96];
  // Offset 0 is written as "Z", others as a sign and whole hours: -5 ends the string with -05'00'.
  // ParseDate reads both forms back to the same offset.
  int off = date->gmtOffset;
  if (off == 0)
    std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02dZ", date->year, date->month, date->date, date->hour,
                  date->minute, date->second);
  else
    std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d%c%02d'00'", date->year, date->month, date->date,
                  date->hour, date->minute, date->second, off < 0 ? '-' : '+', off < 0 ? -off : off);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) { pdf_dict_put_text_string(ctx, a, PDF_NAME(M), buf); });
  Touched(annot.docRef);
}

// Without a buffer the answer is the full length in bytes, so a caller needs that plus one for the
// closing zero. With a buffer it is the number of bytes copied: a title of 10 bytes and bufSize 6
// copies 5 and answers 5. The bytes are given as stored and may contain zeros, so go by the
// answer, not by strlen. A missing title answers 0 and leaves the buffer untouched.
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
    ASInt32 copy = n < bufSize - 1 ? n : bufSize - 1;
    std::memcpy(buffer, bytes, static_cast<size_t>(copy));
    buffer[copy] = 0;
    return copy;
  }
  return n;
}

// Exactly nBytes bytes are stored as they are, without conversion; 0 stores an empty title and
// keeps the entry.
void PDAnnotSetTitle(PDAnnot annot, const char* str, ASInt32 nBytes) {
  pdf_obj* a = AnnotDict(annot);
  if (!str || nBytes < 0) host::Raise(genErrBadParm);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    pdf_dict_put_drop(ctx, a, PDF_NAME(T), pdf_new_string(ctx, str, static_cast<size_t>(nBytes)));
  });
  Touched(annot.docRef);
}

// The annotation flags ("F").
ASUns32 PDAnnotGetFlags(PDAnnot annot) {
  pdf_obj* a = NeedDict(annot);
  int f = 0;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { f = pdf_dict_get_int(ctx, a, PDF_NAME(F)); });
  return static_cast<ASUns32>(f);
}

// Replaces the whole set: to change one flag, start from what PDAnnotGetFlags answers, which is 0
// when there is no "F".
void PDAnnotSetFlags(PDAnnot annot, ASUns32 flags) {
  pdf_obj* a = NeedDict(annot);
  host::EngineRun(pdErrGeneral,
                  [&](fz_context* ctx) { pdf_dict_put_int(ctx, a, PDF_NAME(F), static_cast<int>(flags)); });
  MarkModified(annot.docRef);
}

// The colour ("C"): one, three or four components for gray, RGB and CMYK;
// false when the annotation has none (an empty array is transparent).
ASBool PDAnnotGetColor(PDAnnot annot, PDColorValue color) {
  pdf_obj* a = NeedDict(annot);
  if (!color) host::Raise(genErrBadParm);
  int n = 0;
  float v[4] = {0, 0, 0, 0};
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* c = pdf_dict_get(ctx, a, PDF_NAME(C));
    n = pdf_array_len(ctx, c);
    // n stays the array's true length while v takes at most four numbers, so an array of five is
    // refused below and not cut to CMYK.
    for (int i = 0; i < n && i < 4; ++i) v[i] = pdf_to_real(ctx, pdf_array_get(ctx, c, i));
  });
  if (n != 1 && n != 3 && n != 4) return false;
  *color = PDColorValueRec{};
  color->space = static_cast<ASInt16>(n == 1 ? PDDeviceGray : n == 3 ? PDDeviceRGB : PDDeviceCMYK);
  for (int i = 0; i < n; ++i) color->value[i] = FixedFromDouble(v[i]);
  return true;
}

void PDAnnotSetColor(PDAnnot annot, const PDColorValue color) {
  pdf_obj* a = NeedDict(annot);
  // The range test relies on gray, RGB and CMYK being consecutive values in that order, and the
  // choice of n takes whatever is left as CMYK.
  if (!color || color->space < PDDeviceGray || color->space > PDDeviceCMYK) host::Raise(genErrBadParm);
  int n = color->space == PDDeviceGray ? 1 : color->space == PDDeviceRGB ? 3 : 4;
  PDColorValueRec c = *color;
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    // Takes the place of any earlier "C". At least one component is written, so this function
    // cannot make a colour transparent.
    pdf_obj* arr = pdf_dict_put_array(ctx, a, PDF_NAME(C), n);
    // Components are 16.16 fixed numbers: 32768 is written as 0.5.
    for (int i = 0; i < n; ++i) pdf_array_push_real(ctx, arr, c.value[i] / 65536.0);
  });
  MarkModified(annot.docRef);
}

}  // namespace hostimpl
