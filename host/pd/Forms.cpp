// Form fields over their Cos dictionaries.
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/ASTextImpl.h"
#include "pd/Engine.h"

namespace {

fz_context* Ctx() { return host::Engine(); }

pdf_obj* FieldDict(AFPDField fld) {
  pdf_obj* o = host::CosPdf(fld);
  if (!o || !pdf_is_dict(Ctx(), o)) return nullptr;
  return o;
}

// An inherited field entry: the field's own, else its ancestors' (a loop
// in the "Parent" chain ends the search).
pdf_obj* Inherited(fz_context* ctx, pdf_obj* field, pdf_obj* key) {
  for (int depth = 0; field && depth < 64; ++depth) {
    pdf_obj* v = pdf_dict_get(ctx, field, key);
    if (v) return v;
    field = pdf_dict_get(ctx, field, PDF_NAME(Parent));
  }
  return nullptr;
}

bool IsWidgetOnly(fz_context* ctx, pdf_obj* kid) {
  return !pdf_dict_get(ctx, kid, PDF_NAME(T)) && !pdf_dict_get(ctx, kid, PDF_NAME(FT));
}

}  // namespace

namespace hostimpl {

AFPDField AFPDFieldFromCosObj(CosObj fieldObj) {
  if (!FieldDict(fieldObj)) return CosObj{};
  return fieldObj;
}

CosObj AFPDFieldGetCosObj(AFPDField fld) { return fld; }

// A dictionary that names a field, carries a type, or has kids.
ASBool AFPDFieldIsValid(AFPDField fld) {
  pdf_obj* o = FieldDict(fld);
  if (!o) return false;
  fz_context* ctx = Ctx();
  return pdf_dict_get(ctx, o, PDF_NAME(T)) || Inherited(ctx, o, PDF_NAME(FT)) || pdf_dict_get(ctx, o, PDF_NAME(Kids));
}

// No kids, or only kids that are bare widget annotations.
ASBool AFPDFieldIsTerminal(AFPDField fld) {
  pdf_obj* o = FieldDict(fld);
  if (!o) return false;
  fz_context* ctx = Ctx();
  pdf_obj* kids = pdf_dict_get(ctx, o, PDF_NAME(Kids));
  for (int i = 0; i < pdf_array_len(ctx, kids); ++i)
    if (!IsWidgetOnly(ctx, pdf_array_get(ctx, kids, i))) return false;
  return true;
}

// The field is also its own widget annotation.
ASBool AFPDFieldIsAnnot(AFPDField fld) {
  pdf_obj* o = FieldDict(fld);
  return o && pdf_name_eq(Ctx(), pdf_dict_get(Ctx(), o, PDF_NAME(Subtype)), PDF_NAME(Widget));
}

// The full name ("a.b.c" from the partial names up the "Parent" chain) as
// PDF text, valid until the next call; NULL for a field without a name.
const char* AFPDFieldGetName(AFPDField fld) {
  static std::string name;
  pdf_obj* o = FieldDict(fld);
  if (!o) return nullptr;
  fz_context* ctx = Ctx();
  // The partial names from the field up, joined once from the top down: a
  // name built by putting each parent's part in front would copy the whole
  // name again at every level of a deep tree.
  std::vector<std::u16string> parts;
  std::unordered_set<pdf_obj*> seen;
  size_t length = 0;
  for (pdf_obj* f = o; f && seen.insert(pdf_resolve_indirect(ctx, f)).second;
       f = pdf_dict_get(ctx, f, PDF_NAME(Parent))) {
    pdf_obj* t = pdf_dict_get(ctx, f, PDF_NAME(T));
    if (!pdf_is_string(ctx, t)) continue;
    ASText part = ASTextFromSizedPDText(pdf_to_str_buf(ctx, t), static_cast<ASTArraySize>(pdf_to_str_len(ctx, t)));
    length += part->units.size() + 1;
    parts.push_back(std::move(part->units));
    ASTextDestroy(part);
  }
  // Empty parts below the lowest named level add nothing, not even a dot.
  size_t lowest = 0;
  while (lowest < parts.size() && parts[lowest].empty()) ++lowest;
  if (lowest == parts.size()) return nullptr;
  std::u16string full;
  full.reserve(length);
  for (size_t i = parts.size(); i-- > lowest;) {
    full += parts[i];
    if (i > lowest) full += u'.';
  }
  ASText t = ASTextFromSizedUnicode(full.data(), kUTF16HostEndian, static_cast<ASTArraySize>(full.size() * 2));
  ASTArraySize n = 0;
  char* pd = ASTextGetPDTextCopy(t, &n);
  name.assign(pd, n);
  name.append(2, '\0');
  ASfree(pd);
  ASTextDestroy(t);
  return name.c_str();
}

CosObj AFPDFieldGetValue(AFPDField fld) {
  pdf_obj* o = FieldDict(fld);
  if (!o) return CosObj{};
  return host::CosBorrow(fld.docRef, Inherited(Ctx(), o, PDF_NAME(V)));
}

// Field_flags: the field flags "Ff" (inherited); Annot_flags: the widget
// annotation flags "F".
ASUns32 AFPDFieldGetFlags(AFPDField fld, ASInt16 flagType) {
  pdf_obj* o = FieldDict(fld);
  if (!o) return 0;
  fz_context* ctx = Ctx();
  if (flagType == Field_flags) return static_cast<ASUns32>(pdf_to_int(ctx, Inherited(ctx, o, PDF_NAME(Ff))));
  pdf_obj* widget = o;
  pdf_obj* kids = pdf_dict_get(ctx, o, PDF_NAME(Kids));
  if (!AFPDFieldIsAnnot(fld) && pdf_array_len(ctx, kids) > 0) widget = pdf_array_get(ctx, kids, 0);
  return static_cast<ASUns32>(pdf_to_int(ctx, pdf_dict_get(ctx, widget, PDF_NAME(F))));
}

ASBool AFPDDocHasForm(PDDoc doc) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  bool has = false;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc->doc), PDF_NAME(Root));
    // A form described only in XFA is a form too, without fields.
    has = pdf_array_len(ctx, pdf_dict_getp(ctx, root, "AcroForm/Fields")) > 0 ||
          pdf_dict_getp(ctx, root, "AcroForm/XFA") != nullptr;
  });
  return has;
}

}  // namespace hostimpl
