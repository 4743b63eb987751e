/*
 * Finds, compares and adds entries in a document's "Dests" name tree, and holds host texts in an
 * owning object. A lookup turns the name into key bytes, either UTF-16 with a byte order mark or
 * the host's PDF text form, and the value found under them becomes a view destination. Two
 * destinations are compared by resolving each to a place. CDestinationNames builds on all of this:
 * it walks a base name and its numbered variants, remembers what it met per base and per place,
 * and adds an entry once a name is free, so one such object must stay with one document.
 */
#include "document/NamedDestinations.h"

#include <cstring>

#include "document/TextConversion.h"

namespace {

// The atom is made at the first call and kept, so nothing asks the host for it while the plug-in
// is still being loaded.
const ASAtom& DestsAtom() {
  static const ASAtom atom = ASAtomFromString("Dests");
  return atom;
}

// Never creates the tree. A null document gives a null object, so callers test the result with
// PDNameTreeIsValid before using it.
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
  // A raised error is turned into the null object here, so the key buffer below is freed on both
  // paths. The caller cannot tell an error from an absent name.
  DURING
    value = LookUp(tree, key, length);
    HANDLER
    value = CosNewNull();
  END_HANDLER
  ASfree(key);
  return value;
}

// By the name's bytes in the host's encoding, as PDFDocEncoding.
CosObj LookUpNarrow(PDNameTree tree, const CStringW& name) {
  ASInt32 length = 0;
  char* key = HostStringToPDText(name, false, length);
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
    // "D" is only checked for presence; the whole dictionary is what goes to the host call. On
    // failure `dest` keeps what the caller had in it.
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

bool HasNamedDestination(PDDoc doc, const CStringW& name, bool narrowFallback) {
  if (name.IsEmpty()) return false;
  PDNameTree tree = DestsTree(doc);
  if (!PDNameTreeIsValid(tree)) return false;
  // This tells that the key exists, not that its value is usable: a dictionary without "D" counts
  // as present here, while FindNamedDestinationW fails on it. NameFor relies on that to step over
  // such a name instead of replacing it.
  if (CosObjGetType(LookUpWide(tree, name)) != CosNull) return true;
  // The fallback looks the name up by its host text bytes.
  return narrowFallback && CosObjGetType(LookUpNarrow(tree, name)) != CosNull;
}

bool FindNamedDestination(PDDoc doc, const CStringW& name, PDViewDestination& dest) {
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
      // Only an absent wide key leads to the lookup by bytes. A key that is there with an unusable
      // value ends the search as not found.
      if (CosObjGetType(value) != CosNull) found = ValueToDestination(value, dest);
      else fallback = true;
    }
    HANDLER
    found = false;
  END_HANDLER
  if (fallback) return FindNamedDestination(doc, name, dest);
  return found;
}

// Resets `place` first, so the coordinates a fit does not use compare as 0. After a false return
// its contents mean nothing.
bool GetViewDestinationPlace(PDDoc doc, PDViewDestination dest, ViewDestinationPlace& place) {
  place = ViewDestinationPlace{};
  bool valid = false;
  DURING
    PDViewDestination resolved = PDViewDestResolve(dest, doc);
    if (PDViewDestIsValid(resolved)) {
      ASFixedRect r{};
      ASFixed zoom = 0;
      PDViewDestGetAttr(resolved, &place.page, &place.fit, &r, &zoom);
      // An unspecified zoom and a zoom of 0 both mean that the zoom stays as it is, so they must
      // count as the same place.
      if (zoom == PDViewDestNULL) zoom = 0;
      // Only the coordinates the fit uses tell two places apart.
      const char* fit = ASAtomGetString(place.fit);
      if (std::strcmp(fit, "XYZ") == 0) {
        place.zoom = zoom;
        place.top = r.top;
        if (zoom != 0) place.left = r.left;
      } else if (std::strcmp(fit, "FitR") == 0) {
        place.left = r.left;
        place.right = r.right;
        place.top = r.top;
        place.bottom = r.bottom;
      } else if (std::strcmp(fit, "FitH") == 0 || std::strcmp(fit, "FitBH") == 0) {
        place.top = r.top;
      } else if (std::strcmp(fit, "FitV") == 0 || std::strcmp(fit, "FitBV") == 0) {
        place.left = r.left;
      }
      valid = true;
    }
    HANDLER
    valid = false;
  END_HANDLER
  return valid;
}

// A destination that cannot be resolved equals nothing, not even itself.
bool CompareViewDestinations(PDDoc doc, PDViewDestination first, PDViewDestination second) {
  ViewDestinationPlace a, b;
  return GetViewDestinationPlace(doc, first, a) && GetViewDestinationPlace(doc, second, b) && a == b;
}

bool IsNamedDestinationAt(PDDoc doc, const CStringW& name, PDViewDestination dest) {
  PDViewDestination found = CosNewNull();
  if (!FindNamedDestinationW(doc, name, found)) return false;
  return CompareViewDestinations(doc, found, dest);
}

// A place already met answers from m_named at once, whatever the base. Otherwise the chain of the
// base is walked until a name is free or already leads here. With "Next" and "Next_1" taken by
// other places, the call adds and returns "Next_2".
CStringW CDestinationNames::NameFor(PDDoc doc, const CStringW& base, PDViewDestination here) {
  ViewDestinationPlace place;
  bool placed = GetViewDestinationPlace(doc, here, place);
  // A destination that cannot be resolved has no place to remember, so each call for it goes on to
  // a further name.
  if (placed) {
    auto known = m_named.find(place);
    if (known != m_named.end()) return known->second;
  }
  Chain& chain = m_chains[base];
  // Past the names already known, each looked up once.
  for (int i = chain.known;; ++i) {
    CStringW name = Numbered(base, i);
    chain.known = i + 1;
    if (!HasNamedDestination(doc, name, true)) {
      // When adding fails the name is still free, so the counter steps back and the next call
      // tries it again.
      if (!AddNamedDestination(doc, name, here, false)) chain.known = i;
      else if (placed) m_named.emplace(place, name);
      return name;
    }
    PDViewDestination found = CosNewNull();
    ViewDestinationPlace there;
    if (FindNamedDestinationW(doc, name, found) && GetViewDestinationPlace(doc, found, there)) {
      // emplace keeps an earlier entry, so a place stays with the first name found for it.
      m_named.emplace(there, name);
      if (placed && there == place) return name;
    }
  }
}

CStringW CDestinationNames::Numbered(const CStringW& base, int counter) {
  if (counter == 0) return base;
  CStringW name;
  name.Format(u"%s_%d", base.GetString(), counter);
  return name;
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
      // An explicit destination array is wrapped in a new indirect dictionary under "D", one of
      // the two forms ValueToDestination reads back.
      if (CosObjGetType(value) == CosArray) {
        CosObj dict = CosNewDict(cosDoc, true, 1);
        CosDictPutKeyString(dict, "D", value);
        value = dict;
      }
      CosObj key = CosNewNull();
      if (narrowKey) {
        // The key in the form the narrow lookups search for (PDFDocEncoding).
        ASInt32 length = 0;
        char* bytes = HostStringToPDText(name, false, length);
        DURING
          key = CosNewString(cosDoc, false, bytes, length);
          HANDLER
          ASfree(bytes);
          // Raised again once the buffer is freed, so that the outer handler reports the failure
          // as false.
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

HostText::~HostText() = default;

// The pointer belongs to the host text and holds only until that text is changed or destroyed.
const ASUTF16Val* HostText::HostTextGetWide() const { return ASTextGetUnicode(m_text.get()); }

void HostText::HostTextSetWide(const CStringW& text) {
  // The local copy supplies the terminating zero the host call reads up to, and must live until
  // that call returns.
  std::u16string units = text.GetStdString();
  ASTextSetUnicode(m_text.get(), units.c_str(), kUTF16HostEndian);
}

bool HostText::HostTextSetFromCosString(CosObj obj) {
  if (CosObjGetType(obj) != CosString) {
    // Emptied so that text from an earlier call is not taken for this object's.
    ASTextMakeEmpty(m_text.get());
    return false;
  }
  ASTArraySize n = 0;
  const char* bytes = CosStringValue(obj, &n);
  // The length is passed along because UTF-16 strings contain zero bytes, which would otherwise
  // end the text early.
  ASTextSetSizedPDText(m_text.get(), bytes, n);
  return true;
}
