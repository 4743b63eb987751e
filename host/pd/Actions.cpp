// Actions, view destinations held by actions, file specifications, and the
// actions and borders of link annotations.
//
// Actions and file specifications are Cos objects underneath. New actions
// are indirect dictionaries (an action may be the target of several links
// and "Next" chains); new file specifications are direct dictionaries with
// "F" and "UF", both the device-independent path as a PDF text string
// (PDFDocEncoding where it fits, so "F" stays plain bytes for plain paths).
#include <cstring>
#include <string>

#include "core/ASTextImpl.h"
#include "core/FileSys.h"
#include "pd/Engine.h"
#include "pd/PageMap.h"

namespace {

PDDoc NeedDoc(PDDoc doc) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  return doc;
}

pdf_obj* DictOf(CosObj obj) {
  pdf_obj* o = host::CosPdf(obj);
  if (!o || !obj.docRef) return nullptr;
  bool dict = false;
  if (host::EngineTry(pdErrBadFile, [&](fz_context* ctx) { dict = pdf_is_dict(ctx, o); })) return nullptr;
  return dict ? o : nullptr;
}

pdf_obj* NeedDict(CosObj obj) {
  pdf_obj* d = DictOf(obj);
  if (!d) host::Raise(pdModelErrBadObject);
  return d;
}

void Touch(CosDoc doc) {
  if (doc && doc->pd) doc->pd->flags |= PDDocNeedsSave | PDDocIsModified;
}

const char* AtomText(ASAtom atom) {
  const char* s = atom == ASAtomNull ? nullptr : hostimpl::ASAtomGetString(atom);
  if (!s || !*s) host::Raise(genErrBadParm);
  return s;
}

// The path text a file specification holds: "UF" (text) first, then "F",
// "Unix", "DOS" and "Mac"; a plain string is the path itself. "" when none.
std::string FileSpecText(CosObj fileSpec) {
  pdf_obj* o = host::CosPdf(fileSpec);
  if (!o) return "";
  std::string text;
  bool dos = false;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* s = nullptr;
    if (pdf_is_string(ctx, o)) {
      s = o;
    } else if (pdf_is_dict(ctx, o)) {
      for (const char* key : {"UF", "F", "Unix", "DOS", "Mac"}) {
        pdf_obj* v = pdf_dict_gets(ctx, o, key);
        if (pdf_is_string(ctx, v)) {
          s = v;
          dos = std::strcmp(key, "DOS") == 0;
          break;
        }
      }
    }
    if (s) text = pdf_to_text_string(ctx, s);
  });
  if (dos)
    for (char& c : text)
      if (c == '\\') c = '/';
  return text;
}

// A copy of a destination value for another container: arrays and
// dictionaries are copied one level deep so that later changes to either
// side stay apart; indirect objects stay shared.
pdf_obj* DestValueCopy(fz_context* ctx, pdf_obj* d) {
  if (pdf_is_indirect(ctx, d)) return pdf_keep_obj(ctx, d);
  if (pdf_is_array(ctx, d)) return pdf_copy_array(ctx, d);
  if (pdf_is_dict(ctx, d)) return pdf_copy_dict(ctx, d);
  return pdf_keep_obj(ctx, d);
}

// The page object a destination array of a value leads to, if any.
pdf_obj* DestPageObj(fz_context* ctx, pdf_obj* d) {
  pdf_obj* a = pdf_is_dict(ctx, d) ? pdf_dict_get(ctx, d, PDF_NAME(D)) : d;
  pdf_obj* page = pdf_is_array(ctx, a) ? pdf_array_get(ctx, a, 0) : nullptr;
  return pdf_is_dict(ctx, page) ? page : nullptr;
}

// A destination array of another document becomes one with the number of
// its page there (what a remote "GoToR" destination holds).
pdf_obj* RemoteDestArray(fz_context* ctx, int page, pdf_obj* d) {
  pdf_obj* a = pdf_is_dict(ctx, d) ? pdf_dict_get(ctx, d, PDF_NAME(D)) : d;
  if (!pdf_is_array(ctx, a) || !pdf_is_dict(ctx, pdf_array_get(ctx, a, 0))) return DestValueCopy(ctx, d);
  pdf_obj* copy = pdf_copy_array(ctx, a);
  pdf_array_put_drop(ctx, copy, 0, pdf_new_int(ctx, page));
  return copy;
}

// Any dictionary, whether or not it belongs to a document.
pdf_obj* AnyDictOf(CosObj obj) {
  pdf_obj* o = host::CosPdf(obj);
  return o && pdf_is_dict(host::Engine(), o) ? o : nullptr;
}

}  // namespace

namespace hostimpl {

PDAction PDActionNew(PDDoc doc, ASAtom type) {
  NeedDoc(doc);
  const char* subtype = AtomText(type);
  pdf_obj* made = nullptr;
  host::EngineRun(genErrNoMemory, [&](fz_context* ctx) {
    pdf_obj* dict = pdf_new_dict(ctx, doc->doc, 4);
    fz_try(ctx) {
      pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Action));
      pdf_dict_put_name(ctx, dict, PDF_NAME(S), subtype);
      made = pdf_add_object(ctx, doc->doc, dict);
    }
    fz_always(ctx) pdf_drop_obj(ctx, dict);
    fz_catch(ctx) fz_rethrow(ctx);
  });
  Touch(&doc->cos);
  return host::CosAdopt(&doc->cos, made);
}

// A "GoTo" action to the destination. A destination of another document
// (destDoc) is written with its page number.
PDAction PDActionNewFromDest(PDDoc doc, PDViewDestination dest, PDDoc destDoc) {
  NeedDoc(doc);
  pdf_obj* d = host::CosPdf(dest);
  if (!d) host::Raise(genErrBadParm);
  PDAction action = PDActionNew(doc, ASAtomFromString("GoTo"));
  PDActionSetDest(action, dest, destDoc ? destDoc : doc);
  return action;
}

PDAction PDActionNewFromFileSpec(PDDoc doc, ASAtom type, PDFileSpec fileSpec) {
  NeedDoc(doc);
  AtomText(type);
  if (!PDFileSpecIsValid(fileSpec)) host::Raise(genErrBadParm);
  PDAction action = PDActionNew(doc, type);
  PDActionSetFileSpec(action, fileSpec);
  return action;
}

CosObj PDActionGetCosObj(PDAction action) { return DictOf(action) ? action : CosObj{}; }

PDAction PDActionFromCosObj(CosObj obj) { return DictOf(obj) ? obj : CosObj{}; }

ASBool PDActionEqual(PDAction action1, PDAction action2) {
  pdf_obj* a = DictOf(action1);
  pdf_obj* b = DictOf(action2);
  if (!a || !b) return false;
  bool same = a == b;
  if (!same && action1.docRef == action2.docRef)
    host::EngineTry(pdErrBadFile, [&](fz_context* ctx) {
      same = pdf_is_indirect(ctx, a) && pdf_is_indirect(ctx, b) && pdf_to_num(ctx, a) == pdf_to_num(ctx, b);
    });
  return same;
}

// The "D" entry as it is stored (array, name or string); the null object
// when there is none.
PDViewDestination PDActionGetDest(PDAction action) {
  pdf_obj* a = NeedDict(action);
  pdf_obj* d = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    d = pdf_dict_get(ctx, a, PDF_NAME(D));
    if (pdf_is_null(ctx, d)) d = nullptr;
  });
  return host::CosBorrow(action.docRef, d);
}

void PDActionSetDest(PDAction action, PDViewDestination dest, PDDoc destDoc) {
  pdf_obj* a = NeedDict(action);
  pdf_obj* d = host::CosPdf(dest);
  if (!d) host::Raise(genErrBadParm);
  CosDoc own = action.docRef;
  CosDoc other = dest.docRef ? dest.docRef : (destDoc ? &destDoc->cos : own);
  pdf_document* otherDoc = other && other->pd ? other->pd->doc : nullptr;
  int remotePage = -1;
  if (other != own && otherDoc) {
    pdf_obj* pageObj = nullptr;
    host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { pageObj = DestPageObj(ctx, d); });
    remotePage = host::PageIndexOf(other->pd, pageObj);
  }
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    pdf_obj* value = other != own && otherDoc ? RemoteDestArray(ctx, remotePage, d) : DestValueCopy(ctx, d);
    if (other != own && pdf_is_indirect(ctx, value)) {
      pdf_drop_obj(ctx, value);
      value = pdf_graft_object(ctx, own->pd->doc, pdf_resolve_indirect(ctx, d));
    }
    pdf_dict_put_drop(ctx, a, PDF_NAME(D), value);
  });
  Touch(own);
}

PDFileSpec PDActionGetFileSpec(PDAction action) {
  pdf_obj* a = NeedDict(action);
  pdf_obj* f = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    f = pdf_dict_get(ctx, a, PDF_NAME(F));
    if (!pdf_is_string(ctx, f) && !pdf_is_dict(ctx, f)) f = nullptr;
  });
  return host::CosBorrow(action.docRef, f);
}

void PDActionSetFileSpec(PDAction action, PDFileSpec fileSpec) {
  pdf_obj* a = NeedDict(action);
  pdf_obj* f = host::CosPdf(fileSpec);
  if (!f || (fileSpec.docRef && fileSpec.docRef != action.docRef)) host::Raise(genErrBadParm);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) { pdf_dict_put(ctx, a, PDF_NAME(F), f); });
  Touch(action.docRef);
}

// Destinations are Cos objects of their document and go with it.
void PDViewDestDestroy(PDViewDestination) {}

// A string, or a dictionary holding a path under one of the path keys.
ASBool PDFileSpecIsValid(PDFileSpec fileSpec) {
  pdf_obj* o = host::CosPdf(fileSpec);
  if (!o) return false;
  bool valid = false;
  host::EngineTry(pdErrBadFile, [&](fz_context* ctx) {
    if (pdf_is_string(ctx, o)) {
      valid = true;
    } else if (pdf_is_dict(ctx, o)) {
      for (const char* key : {"F", "UF", "DOS", "Mac", "Unix"})
        valid = valid || pdf_is_string(ctx, pdf_dict_gets(ctx, o, key));
    }
  });
  return valid;
}

CosObj PDFileSpecGetCosObj(PDFileSpec fileSpec) { return PDFileSpecIsValid(fileSpec) ? fileSpec : CosObj{}; }

PDFileSpec PDFileSpecFromCosObj(CosObj obj) { return PDFileSpecIsValid(obj) ? obj : CosObj{}; }

// A file specification dictionary for the path, written relative to
// relativeToThisPath when one is given.
PDFileSpec PDFileSpecNewFromASPath(PDDoc doc, ASFileSys fileSys, ASPathName path, ASPathName relativeToThisPath) {
  NeedDoc(doc);
  if (!path) host::Raise(genErrBadParm);
  _t_ASTextRec diText;
  if (ASErrorCode error = ASFileSysDIPathFromPathEx(fileSys, path, relativeToThisPath, &diText)) host::Raise(error);
  std::string di = host::TextToUtf8(&diText);
  if (di.empty()) host::Raise(genErrBadParm);
  pdf_obj* made = nullptr;
  host::EngineRun(genErrNoMemory, [&](fz_context* ctx) {
    made = pdf_new_dict(ctx, doc->doc, 3);
    fz_try(ctx) {
      pdf_dict_put(ctx, made, PDF_NAME(Type), PDF_NAME(Filespec));
      pdf_dict_put_text_string(ctx, made, PDF_NAME(F), di.c_str());
      pdf_dict_put_text_string(ctx, made, PDF_NAME(UF), di.c_str());
    }
    fz_catch(ctx) {
      pdf_drop_obj(ctx, made);
      fz_rethrow(ctx);
    }
  });
  return host::CosAdopt(&doc->cos, made);
}

// The host path the file specification names, read against relativeToThisPath
// when it is relative; NULL when it names none.
ASPathName PDFileSpecAcquireASPath(PDFileSpec fileSpec, ASPathName relativeToThisPath) {
  std::string text = FileSpecText(fileSpec);
  if (text.empty()) return nullptr;
  _t_ASTextRec t;
  t.units = host::Utf8ToUtf16(text);
  return ASFileSysPathFromDIPathEx(host::DefaultFileSys(), &t, relativeToThisPath);
}

// The path as device-independent UTF-8 text; answers its length in bytes
// and copies what fits with a terminator.
ASInt32 PDFileSpecGetDIPath(PDFileSpec fileSpec, char* buffer, ASInt32 bufSize) {
  std::string text = FileSpecText(fileSpec);
  if (buffer && bufSize > 0) {
    size_t n = std::min(text.size(), static_cast<size_t>(bufSize - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
  }
  return static_cast<ASInt32>(text.size());
}

ASFileSys PDFileSpecGetFileSys(PDFileSpec fileSpec) {
  return PDFileSpecIsValid(fileSpec) ? host::DefaultFileSys() : nullptr;
}

// The action of a link; the "Dest" a link may carry instead goes, as an
// action replaces it.
void PDLinkAnnotSetAction(PDLinkAnnot linkAnnot, PDAction action) {
  pdf_obj* l = NeedDict(linkAnnot);
  pdf_obj* a = DictOf(action);
  if (a && action.docRef != linkAnnot.docRef) host::Raise(genErrBadParm);
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    if (a) {
      pdf_dict_put(ctx, l, PDF_NAME(A), a);
      pdf_dict_del(ctx, l, PDF_NAME(Dest));
    } else {
      pdf_dict_del(ctx, l, PDF_NAME(A));
    }
  });
  Touch(linkAnnot.docRef);
}

// The "Border" array [h v width [dash]]; a link without one has the PDF
// default [0 0 1].
void PDLinkAnnotGetBorder(PDLinkAnnot linkAnnot, PDLinkAnnotBorder* border) {
  pdf_obj* l = NeedDict(linkAnnot);
  if (!border) host::Raise(genErrBadParm);
  PDLinkAnnotBorder b{0, 0, 1, 0, {}};
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    pdf_obj* arr = pdf_dict_get(ctx, l, PDF_NAME(Border));
    if (pdf_array_len(ctx, arr) < 3) return;
    b.hCornerRadius = pdf_to_int(ctx, pdf_array_get(ctx, arr, 0));
    b.vCornerRadius = pdf_to_int(ctx, pdf_array_get(ctx, arr, 1));
    b.width = pdf_to_int(ctx, pdf_array_get(ctx, arr, 2));
    pdf_obj* dash = pdf_array_get(ctx, arr, 3);
    int n = pdf_array_len(ctx, dash);
    if (n > PDLinkAnnotBorderMaxDashes) n = PDLinkAnnotBorderMaxDashes;
    b.dashArrayLen = n;
    for (int i = 0; i < n; ++i) b.dashArray[i] = FixedFromDouble(pdf_to_real(ctx, pdf_array_get(ctx, dash, i)));
  });
  *border = b;
}

// Writes "Border"; a border-style dictionary ("BS"), which viewers prefer
// to "Border", gets the same width and dashes so both say the same.
void PDLinkAnnotSetBorder(PDLinkAnnot linkAnnot, const PDLinkAnnotBorder* border) {
  pdf_obj* l = NeedDict(linkAnnot);
  if (!border || border->width < 0 || border->dashArrayLen < 0 || border->dashArrayLen > PDLinkAnnotBorderMaxDashes)
    host::Raise(genErrBadParm);
  PDLinkAnnotBorder b = *border;
  host::EngineRun(pdErrGeneral, [&](fz_context* ctx) {
    pdf_obj* arr = pdf_dict_put_array(ctx, l, PDF_NAME(Border), 4);
    pdf_array_push_int(ctx, arr, b.hCornerRadius);
    pdf_array_push_int(ctx, arr, b.vCornerRadius);
    pdf_array_push_int(ctx, arr, b.width);
    pdf_obj* dash = nullptr;
    if (b.dashArrayLen > 0) {
      dash = pdf_array_push_array(ctx, arr, b.dashArrayLen);
      for (int i = 0; i < b.dashArrayLen; ++i) pdf_array_push_real(ctx, dash, b.dashArray[i] / 65536.0);
    }
    pdf_obj* bs = pdf_dict_get(ctx, l, PDF_NAME(BS));
    if (pdf_is_dict(ctx, bs)) {
      pdf_dict_put_int(ctx, bs, PDF_NAME(W), b.width);
      if (dash) pdf_dict_put(ctx, bs, PDF_NAME(D), dash);
    }
  });
  Touch(linkAnnot.docRef);
}

void CosDocSetDirty(CosDoc dP, ASBool isDirty) {
  PDDoc doc = host::PDDocOfCos(dP);
  if (isDirty) doc->flags |= PDDocNeedsSave | PDDocIsModified;
  else doc->flags &= ~PDDocNeedsSave;
}

PDAction PDLinkAnnotGetAction(PDLinkAnnot linkAnnot) {
  pdf_obj* a = AnyDictOf(linkAnnot);
  if (!a) host::Raise(pdModelErrBadObject);
  pdf_obj* act = nullptr;
  pdf_obj* made = nullptr;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) {
    act = pdf_dict_get(ctx, a, PDF_NAME(A));
    if (pdf_is_dict(ctx, act)) return;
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
  if (made) return host::CosAdopt(linkAnnot.docRef, made);
  return act ? host::CosBorrow(linkAnnot.docRef, act) : CosNewNull();
}

ASBool PDActionIsValid(PDAction action) { return AnyDictOf(action) != nullptr; }

ASAtom PDActionGetSubtype(PDAction action) {
  pdf_obj* a = AnyDictOf(action);
  if (!a) host::Raise(pdModelErrBadObject);
  return host::DictNameAtom(a, PDF_NAME(S));
}

}  // namespace hostimpl
