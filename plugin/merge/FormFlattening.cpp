// Flattening draws each widget's normal appearance into the page content
// where the widget shows it, then removes the widgets and the form; renaming
// prefixes the top-level field names, so every full name below them gets
// the prefix once.
#include "merge/FormFlattening.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"

namespace {

// Annotation flag: the widget is not shown or printed.
constexpr ASUns32 kAnnotHidden = 2;
// How far up a field's parents an inherited entry is looked for.
constexpr int kMaxFieldDepth = 64;

bool IsDict(CosObj obj) { return CosObjGetType(obj) == CosDict; }

// ASFixed holds 16 fraction bits, so a raw value of 98304 is 1.5 points.
double Points(ASFixed value) { return value / 65536.0; }

// A field name's bytes with text before and after it, in the name's own
// encoding: UTF-16BE after its byte-order mark, otherwise the text's bytes.
std::string AffixName(const std::string& name, const CStringW& prefix, const CStringW& suffix) {
  // The two mark bytes have to stay in front, so the prefix goes in behind them: FE FF 00 41 with
  // the prefix "x" becomes FE FF 00 78 00 41. A name shorter than two bytes cannot hold the mark
  // and takes the byte route below.
  if (name.size() >= 2 && name[0] == '\xFE' && name[1] == '\xFF') {
    auto be = [](const CStringW& text) {
      std::string out;
      // Each 16-bit unit goes out high byte first; a surrogate pair is simply two units, kept in
      // order.
      for (int i = 0; i < text.GetLength(); ++i) {
        out += static_cast<char>(text[i] >> 8);
        out += static_cast<char>(text[i] & 0xFF);
      }
      return out;
    };
    return name.substr(0, 2) + be(prefix) + name.substr(2) + be(suffix);
  }
  auto bytes = [](const CStringW& text) { return ToNarrow(text).GetStdString(); };
  return bytes(prefix) + name + bytes(suffix);
}

// The widget's field type, its own or inherited from its parents: radio
// buttons and other kids of a field carry it only on the parent.
bool HasFieldType(CosObj widget) {
  // The walk starts at the widget itself and stops at the first node that is not a dictionary,
  // such as a missing Parent. The depth limit also ends it when Parent entries form a loop.
  CosObj node = widget;
  for (int depth = 0; depth < kMaxFieldDepth && IsDict(node); ++depth) {
    if (CosDictKnownKeyString(node, "FT")) return true;
    node = CosDictGetKeyString(node, "Parent");
  }
  return false;
}

// A PDF number may be stored as an integer or a real, so both are accepted; anything else counts
// as 0.
double Number(CosObj obj) {
  int type = CosObjGetType(obj);
  if (type == CosInteger) return CosIntegerValue(obj);
  if (type == CosFixed) return CosFloatValue(obj);
  return 0;
}

// The matrix that puts the appearance, as its own /Matrix turns its
// bounding box, onto the widget's rectangle (the rule viewers follow when
// they draw an appearance).
ASFixedMatrix PlaceAppearance(CosObj appearance, const ASFixedRect& rect) {
  CosObj dict = CosStreamDict(appearance);
  double box[4] = {0, 0, 0, 0};
  CosObj bbox = CosDictGetKeyString(dict, "BBox");
  if (CosObjGetType(bbox) == CosArray && CosArrayLength(bbox) >= 4)
    for (int i = 0; i < 4; ++i) box[i] = Number(CosArrayGet(bbox, i));
  double m[6] = {1, 0, 0, 1, 0, 0};
  CosObj matrix = CosDictGetKeyString(dict, "Matrix");
  if (CosObjGetType(matrix) == CosArray && CosArrayLength(matrix) >= 6)
    for (int i = 0; i < 6; ++i) m[i] = Number(CosArrayGet(matrix, i));
  // After a rotation any corner can become the leftmost or lowest one, so all four are transformed
  // before the extent is taken. With the matrix 0 1 -1 0 20 0 a box of 100 by 20 at the origin
  // turns into one 20 wide and 100 high.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (double x : {box[0], box[2]})
    for (double y : {box[1], box[3]}) {
      double tx = m[0] * x + m[2] * y + m[4];
      double ty = m[1] * x + m[3] * y + m[5];
      x0 = std::min(x0, tx), x1 = std::max(x1, tx);
      y0 = std::min(y0, ty), y1 = std::max(y1, ty);
    }
  double left = Points(std::min(rect.left, rect.right));
  double right = Points(std::max(rect.left, rect.right));
  double bottom = Points(std::min(rect.bottom, rect.top));
  double top = Points(std::max(rect.bottom, rect.top));
  // A box without width or height, as when BBox is missing, would divide by zero here, so that
  // axis keeps the scale 1.
  double sx = (x1 - x0) > 1e-9 ? (right - left) / (x1 - x0) : 1;
  double sy = (y1 - y0) > 1e-9 ? (top - bottom) / (y1 - y0) : 1;
  if (!std::isfinite(x0)) x0 = y0 = 0;
  // The drawn form still applies its own Matrix, so only the remaining scale and shift are
  // returned. If the turned box runs from x 10 to 110 and the rectangle from 50 to 250, the scale
  // is 2 and the shift 50 - 2 * 10 = 30, which puts x 10 at 50 and x 110 at 250.
  return ASFixedMatrix{FixedFromDouble(sx),
                       0,
                       0,
                       FixedFromDouble(sy),
                       FixedFromDouble(left - sx * x0),
                       FixedFromDouble(bottom - sy * y0)};
}

// Whether the page holds a widget of a field: read from /Annots alone, so
// that a page without one (most pages of most inputs) is never parsed.
bool HasFieldWidget(PDPage page) {
  CosObj annots = CosDictGetKeyString(PDPageGetCosObj(page), "Annots");
  if (CosObjGetType(annots) != CosArray) return false;
  const ASAtom widget = ASAtomFromString("Widget");
  for (ASInt32 i = 0, n = CosArrayLength(annots); i < n; ++i) {
    CosObj annot = CosArrayGet(annots, i);
    if (!IsDict(annot)) continue;
    CosObj subtype = CosDictGetKeyString(annot, "Subtype");
    if (CosObjGetType(subtype) == CosName && CosNameValue(subtype) == widget && HasFieldType(annot)) return true;
  }
  return false;
}

}  // namespace

// Answers a stream or a null object, nothing else, so callers need only test for CosStream.
CosObj GetWidgetNormalAppearance(CosObj widget) {
  if (!IsDict(widget)) return CosNewNull();
  CosObj ap = CosDictGetKeyString(widget, "AP");
  if (!IsDict(ap) || !CosDictKnownKeyString(ap, "N")) return CosNewNull();
  CosObj normal = CosDictGetKeyString(ap, "N");
  if (CosObjGetType(normal) == CosStream) return normal;
  // Check boxes and radio buttons keep one stream per state under N, and AS names the one showing:
  // with AS set to Yes, the stream N/Yes is chosen. A state that N does not list gives null, and
  // the widget is then removed without being drawn.
  if (IsDict(normal) && CosDictKnownKeyString(widget, "AS")) {
    CosObj state = CosDictGetKeyString(widget, "AS");
    if (CosObjGetType(state) == CosName && CosDictKnown(normal, CosNameValue(state))) {
      CosObj chosen = CosDictGet(normal, CosNameValue(state));
      if (CosObjGetType(chosen) == CosStream) return chosen;
    }
  }
  return CosNewNull();
}

// The appearance's own Resources win; otherwise the page's are used, which may themselves be
// inherited from a node further up the page tree.
CosObj GetAppearanceResources(CosObj appearance, PDPage page) {
  if (CosObjGetType(appearance) != CosStream) return CosNewNull();
  CosObj dict = CosStreamDict(appearance);
  if (CosDictKnownKeyString(dict, "Resources")) return CosDictGetKeyString(dict, "Resources");
  if (!page) return CosNewNull();
  CosObj node = PDPageGetCosObj(page);
  for (int depth = 0; depth < kMaxFieldDepth && IsDict(node); ++depth) {
    if (CosDictKnownKeyString(node, "Resources")) return CosDictGetKeyString(node, "Resources");
    node = CosDictGetKeyString(node, "Parent");
  }
  return CosNewNull();
}

// True means the page holds no field widget or all of its field widgets were handled. The cheap
// check comes before AcquireContent, which is paired with the ReleaseContent at the end, reached
// after a host exception too.
bool FlattenWidgetAppearances(CAcrobatDoc& doc, int pageIndex) {
  CAcrobatPage page;
  if (!doc.GetPage(page, pageIndex)) return false;
  if (!HasFieldWidget(page.GetPage())) return true;
  if (!page.AcquireContent()) return false;
  bool ok = true;
  DURING
    PDEContent content = page.GetContent();
    bool drawn = false;
    // RemoveAnnot shifts the annotations behind the removed one down, so the loop runs from the
    // last to the first and the indexes still to come stay valid.
    for (int a = page.GetNumAnnots() - 1; a >= 0; --a) {
      PDAnnot annot;
      page.GetAnnot(a, annot);
      if (!PDAnnotIsValid(annot) || PDAnnotGetSubtype(annot) != ASAtomFromString("Widget")) continue;
      CosObj widget = PDAnnotGetCosObj(annot);
      // Widgets that belong to no field stay on the page as annotations.
      if (!HasFieldType(widget)) continue;
      // A hidden widget shows nothing: it goes without being drawn.
      CosObj appearance = GetWidgetNormalAppearance(widget);
      if (!(PDAnnotGetFlags(annot) & kAnnotHidden) && CosObjGetType(appearance) == CosStream) {
        CosObj resources = GetAppearanceResources(appearance, page.GetPage());
        ASFixedRect rect{};
        PDAnnotGetRect(annot, &rect);
        ASFixedMatrix matrix = PlaceAppearance(appearance, rect);
        CosObj dict = CosStreamDict(appearance);
        // A form drawn from page content is an XObject of subtype Form, but an appearance stream
        // may leave these entries out. They are added only where missing.
        if (!CosDictKnownKeyString(dict, "Type"))
          CosDictPutKeyString(dict, "Type", CosNewName(page.GetCosDoc(), false, ASAtomFromString("XObject")));
        if (!CosDictKnownKeyString(dict, "Subtype"))
          CosDictPutKeyString(dict, "Subtype", CosNewName(page.GetCosDoc(), false, ASAtomFromString("Form")));
        HostElement form(reinterpret_cast<PDEObject>(
            PDEFormCreateFromCosObj(&appearance, CosObjGetType(resources) == CosNull ? nullptr : &resources, &matrix)));
        // The element goes in after the last one, on top of the existing content. On an empty page
        // the index is -1, which the host reads as before the first element.
        PDEContentAddElem(content, PDEContentGetNumElems(content) - 1, reinterpret_cast<PDEElement>(form.get()));
        drawn = true;
      }
      page.RemoveAnnot(a);
    }
    // When no widget was drawn, the page content is unchanged and need not be written back.
    if (drawn) page.CommitContent();
    // A host exception lands here. The blocks set ok and never return from inside DURING, because
    // that would leave the host's exception frame in place.
    HANDLER
    ok = false;
  END_HANDLER
  page.ReleaseContent();
  return ok;
}

// False also when there was no form to remove, so it need not mean a failure; FlattenFormFields
// ignores the answer.
bool RemoveAcroForm(CAcrobatDoc& doc) {
  if (!doc.GetPDDoc()) return false;
  CosObj catalog = doc.GetCatalog();
  if (!IsDict(catalog) || !CosDictKnownKeyString(catalog, "AcroForm")) return false;
  CosDictRemoveKeyString(catalog, "AcroForm");
  return true;
}

// Both page numbers are 0-based and inclusive, as the script method takes them. A document without
// a form counts as done, while a refused permission gives false.
bool FlattenPagesByScript(CAcrobatDoc& doc, int firstPage, int lastPage) {
  if (!doc.GetPDDoc()) return false;
  // The AF calls go through this function table, so it has to be present before the first of them.
  if (!gFormsHFT) return false;
  bool ok = false;
  DURING
    if (!AFPDDocHasForm(doc.GetPDDoc())) {
      ok = true;
    } else if (doc.RequestFormPermission(PDPermReqOprCopy) == 0) {
      CStringA script;
      script.Format("this.flattenPages(%d,%d);", firstPage, lastPage);
      ok = AFExecuteThisScript(doc.GetPDDoc(), script, nullptr);
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

// The last page is inclusive, hence the - 1: five pages give flattenPages(0,4).
bool FlattenAllPagesByScript(CAcrobatDoc& doc) { return FlattenPagesByScript(doc, 0, doc.GetPageCount() - 1); }

bool FlattenFormFields(CAcrobatDoc& doc) {
  // Permission is asked before anything is changed, so a refusal leaves the document as it was.
  if (doc.RequestFormPermission(PDPermReqOprCopy) != 0) return false;
  if (HasXFAForm(doc)) return FlattenAllPagesByScript(doc);
  bool ok = true;
  // The call stands before "&& ok" so that it runs for every page; the other way round, the first
  // failure would skip all later pages.
  for (int i = 0; i < doc.GetPageCount(); ++i) ok = FlattenWidgetAppearances(doc, i) && ok;
  RemoveAcroForm(doc);
  return ok;
}

bool PrefixFormFieldNames(CAcrobatDoc& doc, const CStringW& prefix, const CStringW& suffix) {
  if (!doc.GetPDDoc() || !gFormsHFT) return false;
  bool ok = false;
  DURING
    if (AFPDDocHasForm(doc.GetPDDoc())) {
      CosObj form = CosDictGetKeyString(doc.GetCatalog(), "AcroForm");
      CosObj fields = IsDict(form) ? CosDictGetKeyString(form, "Fields") : CosNewNull();
      if (CosObjGetType(fields) == CosArray) {
        CosDoc cos = doc.GetCosDoc();
        for (ASTArraySize i = 0, n = CosArrayLength(fields); i < n; ++i) {
          CosObj field = CosArrayGet(fields, i);
          // A field without a text name has nothing to rename and is passed over.
          if (!IsDict(field) || CosObjGetType(CosDictGetKeyString(field, "T")) != CosString) continue;
          ASTArraySize length = 0;
          // The length comes from the host because a UTF-16BE name contains zero bytes, at which a
          // plain C string would end.
          const char* bytes = CosStringValue(CosDictGetKeyString(field, "T"), &length);
          std::string name = AffixName(std::string(bytes ? bytes : "", bytes ? length : 0), prefix, suffix);
          // Only this top-level name changes. With the prefix "A_", the field Address.City is then
          // reached as A_Address.City, though the City entry itself is untouched.
          CosDictPutKeyString(field, "T",
                              CosNewString(cos, false, name.data(), static_cast<ASTArraySize>(name.size())));
        }
        // Reached once the Fields array has been walked, even if it was empty; a document without
        // a form keeps the answer false.
        ok = true;
      }
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

bool HasXFAForm(CAcrobatDoc& doc) {
  if (!doc.GetPDDoc() || !gFormsHFT) return false;
  bool has = false;
  DURING
    CosObj catalog = doc.GetCatalog();
    if (AFPDDocHasForm(doc.GetPDDoc()) && CosObjGetType(catalog) != CosNull) {
      CosObj form = CosDictGetKeyString(catalog, "AcroForm");
      has = CosObjGetType(form) == CosDict && CosDictKnownKeyString(form, "XFA");
    }
    HANDLER
    has = false;
  END_HANDLER
  return has;
}
