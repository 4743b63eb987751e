#include "document/NamedDestinations.h"

#include <cstring>

#include "document/TextConversion.h"

namespace {

const ASAtom& DestsAtom() {
  static const ASAtom atom = ASAtomFromString("Dests");
  return atom;
}

PDNameTree DestsTree(PDDoc doc) {
  if (!doc) return CosNewNull();
  PDNameTree tree = PDDocGetNameTree(doc, DestsAtom());
  return tree;
}

// The value under the key bytes; the null object when absent.
CosObj LookUp(PDNameTree tree, const char* key, ASInt32 length) { return PDNameTreeGet(tree, key, length); }

CosObj LookUpWide(PDNameTree tree, const CStringW& name) {
  ASInt32 length = 0;
  char* key = ToUtf16BEWithBOM(name.GetString(), name.GetLength(), length);
  CosObj value = CosNewNull();
  DURING
    value = LookUp(tree, key, length);
  HANDLER
    value = CosNewNull();
  END_HANDLER
  ASfree(key);
  return value;
}

CosObj LookUpNarrow(PDNameTree tree, const CStringA& name) {
  ASInt32 length = 0;
  char* key = HostStringToPDText(name.GetString(), false, length);
  CosObj value = CosNewNull();
  DURING
    value = LookUp(tree, key, length);
  HANDLER
    value = CosNewNull();
  END_HANDLER
  ASfree(key);
  return value;
}

// A dictionary value with a "D" entry, or an array value, as a destination.
bool ValueToDestination(CosObj value, PDViewDestination& dest) {
  CosType type = CosObjGetType(value);
  if (type == CosDict) {
    CosObj d = CosDictGetKeyString(value, "D");
    if (CosObjGetType(d) == CosNull) return false;
    dest = PDViewDestFromCosObj(value);
    return true;
  }
  if (type == CosArray) {
    dest = PDViewDestFromCosObj(value);
    return true;
  }
  return false;
}

}  // namespace

bool HasNamedDestinationA(PDDoc doc, const CStringA& name) {
  if (name.IsEmpty()) return false;
  PDNameTree tree = DestsTree(doc);
  if (!PDNameTreeIsValid(tree)) return false;
  return CosObjGetType(LookUpNarrow(tree, name)) != CosNull;
}

bool HasNamedDestination(PDDoc doc, const CStringW& name, bool narrowFallback) {
  if (name.IsEmpty()) return false;
  PDNameTree tree = DestsTree(doc);
  if (!PDNameTreeIsValid(tree)) return false;
  if (CosObjGetType(LookUpWide(tree, name)) != CosNull) return true;
  return narrowFallback && HasNamedDestinationA(doc, ToNarrow(name));
}

bool FindNamedDestination(PDDoc doc, const CStringA& name, PDViewDestination& dest) {
  if (name.IsEmpty()) return false;
  bool found = false;
  DURING
    PDNameTree tree = DestsTree(doc);
    if (PDNameTreeIsValid(tree)) found = ValueToDestination(LookUpNarrow(tree, name), dest);
  HANDLER
    found = false;
  END_HANDLER
  return found;
}

bool FindNamedDestinationW(PDDoc doc, const CStringW& name, PDViewDestination& dest) {
  if (name.IsEmpty()) return false;
  bool found = false, fallback = false;
  DURING
    PDNameTree tree = DestsTree(doc);
    if (PDNameTreeIsValid(tree)) {
      CosObj value = LookUpWide(tree, name);
      if (CosObjGetType(value) != CosNull) found = ValueToDestination(value, dest);
      else fallback = true;
    }
  HANDLER
    found = false;
  END_HANDLER
  if (fallback) return FindNamedDestination(doc, ToNarrow(name), dest);
  return found;
}

bool CompareViewDestinations(PDDoc doc, PDViewDestination first, PDViewDestination second) {
  bool equal = false;
  DURING
    PDViewDestination a = PDViewDestResolve(first, doc);
    PDViewDestination b = PDViewDestResolve(second, doc);
    if (PDViewDestIsValid(a) && PDViewDestIsValid(b)) {
      ASInt32 pageA = 0, pageB = 0;
      ASAtom fitA = ASAtomNull, fitB = ASAtomNull;
      ASFixedRect rA{}, rB{};
      ASFixed zA = 0, zB = 0;
      PDViewDestGetAttr(a, &pageA, &fitA, &rA, &zA);
      PDViewDestGetAttr(b, &pageB, &fitB, &rB, &zB);
      if (zA == PDViewDestNULL) zA = 0;
      if (zB == PDViewDestNULL) zB = 0;
      if (pageA == pageB && fitA == fitB) {
        const char* fit = ASAtomGetString(fitA);
        if (std::strcmp(fit, "XYZ") == 0)
          equal = zA == zB && rA.top == rB.top && (zA == 0 || rA.left == rB.left);
        else if (std::strcmp(fit, "FitR") == 0)
          equal = rA.left == rB.left && rA.right == rB.right && rA.top == rB.top && rA.bottom == rB.bottom;
        else if (std::strcmp(fit, "FitH") == 0 || std::strcmp(fit, "FitBH") == 0)
          equal = rA.top == rB.top;
        else if (std::strcmp(fit, "FitV") == 0 || std::strcmp(fit, "FitBV") == 0)
          equal = rA.left == rB.left;
        else
          equal = true;
      }
    }
  HANDLER
    equal = false;
  END_HANDLER
  return equal;
}

bool IsNamedDestinationAt(PDDoc doc, const CStringW& name, PDViewDestination dest) {
  PDViewDestination found = CosNewNull();
  if (!FindNamedDestinationW(doc, name, found)) return false;
  return CompareViewDestinations(doc, found, dest);
}

// An empty name or a null destination is refused before the tree is
// made, so a refused call leaves the document as it was.
bool AddNamedDestination(PDDoc doc, const CStringW& name, PDViewDestination dest, bool narrowKey) {
  if (!doc || name.IsEmpty() || CosObjGetType(PDViewDestGetCosObj(dest)) == CosNull) return false;
  bool added = false;
  DURING
    PDNameTree tree = DestsTree(doc);
    if (!PDNameTreeIsValid(tree)) tree = PDDocCreateNameTree(doc, DestsAtom());
    CosObj value = PDViewDestGetCosObj(dest);
    if (PDNameTreeIsValid(tree) && !name.IsEmpty() && CosObjGetType(value) != CosNull) {
      CosDoc cosDoc = PDDocGetCosDoc(doc);
      if (CosObjGetType(value) == CosArray) {
        CosObj dict = CosNewDict(cosDoc, true, 1);
        CosDictPutKeyString(dict, "D", value);
        value = dict;
      }
      CosObj key = CosNewNull();
      if (narrowKey) {
        // The key in the form the narrow lookups search for (PDFDocEncoding).
        ASInt32 length = 0;
        char* bytes = HostStringToPDText(ToNarrow(name).GetString(), false, length);
        DURING
          key = CosNewString(cosDoc, false, bytes, length);
        HANDLER
          ASfree(bytes);
          ASRaise(ERRORCODE);
        END_HANDLER
        ASfree(bytes);
      } else {
        key = NewCosTextString(cosDoc, name);
      }
      PDNameTreePut(tree, key, value);
      added = true;
    }
  HANDLER
    added = false;
  END_HANDLER
  return added;
}

void TransformRectByMatrix(const ASFixedRect& rect, ASFixedRect& out, const ASFixedMatrix& matrix) {
  ASFixedMatrixTransformRect(&out, &matrix, &rect);
}

HostText::HostText() : m_text(ASTextNew()) {}

HostText::HostText(const CStringW& text) : m_text(ASTextNew()) { HostTextSetWide(text); }

HostText::HostText(ASConstText text) : m_text(ASTextDup(text)) {}

HostText::~HostText() {
  if (m_text) ASTextDestroy(m_text);
}

const ASUTF16Val* HostText::HostTextGetWide() const { return ASTextGetUnicode(m_text); }

void HostText::HostTextSetWide(const CStringW& text) {
  std::u16string units = text.GetStdString();
  ASTextSetUnicode(m_text, units.c_str(), kUTF16HostEndian);
}

bool HostText::HostTextSetFromCosString(CosObj obj) {
  if (CosObjGetType(obj) != CosString) {
    ASTextMakeEmpty(m_text);
    return false;
  }
  ASTArraySize n = 0;
  const char* bytes = CosStringValue(obj, &n);
  ASTextSetSizedPDText(m_text, bytes, n);
  return true;
}
