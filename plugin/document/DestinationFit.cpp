// The change of a destination's fit type, keeping the place of the page it
// shows, and destination arrays with a page number for remote actions.
#include <cstring>

#include "common/HostOwners.h"
#include "document/AcrobatAction.h"
#include "document/Geometry.h"

namespace {

// The fit names ChangeRemoteDestFit accepts; a name outside this list is refused there before the
// array is touched.
const char* const kFitNames[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};

// A null `a` matches nothing, so a null fit name falls through every comparison; `b` must not be
// null.
bool Is(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }
bool IsAny(const char* fit, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (Is(fit, n)) return true;
  return false;
}

// The null atom becomes an empty string, which matches none of the fit names, so callers can
// compare without testing the atom first.
const char* FitText(ASAtom fit) { return fit == ASAtomNull ? "" : ASAtomGetString(fit); }

// PDViewDestNULL marks a coordinate that is not set. It has to be written as the Cos null object,
// since as a fixed number it would be read as a real position.
CosObj FixedOrNull(CosDoc doc, ASFixed value) {
  return value == PDViewDestNULL ? CosNewNull() : CosNewFixed(doc, false, value);
}

// One row of the keep-position tables: for each rotation (0, 90, 180, 270)
// the letters of the coordinates to take: L T R B from the reference box,
// l t from the old destination; "*" copies the old rectangle whole.
struct FitRow {
  std::initializer_list<const char*> oldFits;
  const char* byRotation[4];
};

// The coordinates each table sets, in the order its letters are written.
struct FitTable {
  std::initializer_list<const char*> newFits;
  const char* sides;  // "t", "l", "lt" or "lrtb"
  std::initializer_list<FitRow> rows;
};

// A rotated page shows another of its edges at the top, hence one column per rotation. Example:
// "Fit" to "XYZ" at 90 degrees has the letters "LB" against the sides "lt", so left = box.left and
// top = box.bottom, the corner that a quarter turn clockwise brings to the upper left. "Fit" and
// "FitB" have no table as new fits because they take no coordinates.
const FitTable kTables[] = {
    {{"FitH", "FitBH"},
     "t",
     {{{"Fit", "FitB"}, {"T", "L", "B", "R"}},
      {{"FitV", "FitBV"}, {"T", "R", "B", "L"}},
      {{"XYZ"}, {"t", "l", "t", "l"}},
      {{"FitR", "FitH", "FitBH"}, {"*", "*", "*", "*"}}}},
    {{"FitV", "FitBV"},
     "l",
     {{{"Fit", "FitB", "FitH", "FitBH"}, {"L", "B", "R", "T"}},
      {{"XYZ"}, {"l", "t", "l", "t"}},
      {{"FitR", "FitV", "FitBV"}, {"*", "*", "*", "*"}}}},
    {{"XYZ"},
     "lt",
     {{{"Fit", "FitB"}, {"LT", "LB", "RB", "RT"}},
      {{"FitH", "FitBH"}, {"Lt", "tB", "Rt", "tT"}},
      {{"FitV", "FitBV"}, {"lT", "Ll", "lB", "Rl"}},
      {{"FitR", "XYZ"}, {"*", "*", "*", "*"}}}},
    {{"FitR"},
     "lrtb",
     {{{"Fit", "FitB"}, {"LRTB", "BTLR", "RLBT", "TBRL"}},
      {{"FitH", "FitBH"}, {"LRtB", "BTtR", "RLtT", "TBtL"}},
      {{"FitV", "FitBV"}, {"lRTB", "lTLR", "lLBT", "lBRL"}},
      {{"XYZ"}, {"lRtB", "lTtR", "lLtT", "lBtL"}},
      {{"FitR"}, {"*", "*", "*", "*"}}}},
};

ASFixed Pick(char letter, const ASFixedRect& box, const ASFixedRect& old) {
  switch (letter) {
    case 'L': return box.left;
    case 'T': return box.top;
    case 'R': return box.right;
    case 'B': return box.bottom;
    case 'l': return old.left;
    case 't': return old.top;
    default: return PDViewDestNULL;
  }
}

// The rectangle that keeps the old destination's place; false when the
// tables have no answer (the given rectangle then stays).
bool KeepPosition(const char* newFit, const char* oldFit, int rotation, const ASFixedRect& box, const ASFixedRect& old,
                  ASFixedRect& out) {
  // Also keeps rotation / 90 within the four columns of byRotation.
  if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270) return false;
  for (const FitTable& table : kTables) {
    if (!IsAny(newFit, table.newFits)) continue;
    for (const FitRow& row : table.rows) {
      if (!IsAny(oldFit, row.oldFits)) continue;
      const char* letters = row.byRotation[rotation / 90];
      if (Is(letters, "*")) {
        out = old;
        return true;
      }
      // Sides the table does not name stay unset: a change to "FitH" fills in top alone.
      ASFixedRect r{PDViewDestNULL, PDViewDestNULL, PDViewDestNULL, PDViewDestNULL};
      // Letter i gives the value of side i. "FitH" to "FitR" at rotation 0 pairs "lrtb" with
      // "LRtB": left, right and bottom come from the box, top from the old destination.
      for (size_t i = 0; table.sides[i] && letters[i]; ++i) {
        ASFixed v = Pick(letters[i], box, old);
        switch (table.sides[i]) {
          case 'l': r.left = v; break;
          case 'r': r.right = v; break;
          case 't': r.top = v; break;
          case 'b': r.bottom = v; break;
        }
      }
      out = r;
      return true;
    }
    return false;
  }
  return false;
}

}  // namespace

// Removes from the end, so the entries that stay keep their indexes. The second test ends the loop
// at an empty array even if count is negative.
void TruncateCosArray(CosObj array, int count) {
  while (CosArrayLength(array) > count && CosArrayLength(array) > 0)
    CosArrayRemoveNth(array, CosArrayLength(array) - 1);
}

// Builds a new destination array and stores it as the action's "D" entry. The page is written as a
// number, not as a page object, because it lies in another file. "Fit" and "FitB" add nothing
// after the fit name.
bool CAcrobatAction::SetRemoteDest(int page, ASAtom fit, const ASFixedRect& rect, ASFixed zoom) {
  if (!IsValid()) return false;
  CosDoc cosDoc = GetCosDoc();
  CosObj array = CosNewArray(cosDoc, false, 2);
  CosArrayPut(array, 0, CosNewInteger(cosDoc, false, page));
  CosArrayPut(array, 1, CosNewName(cosDoc, false, fit));
  const char* f = FitText(fit);
  auto put = [&](int index, ASFixed value) { CosArrayPut(array, index, FixedOrNull(cosDoc, value)); };
  if (Is(f, "XYZ")) {
    put(2, rect.left);
    put(3, rect.top);
    put(4, zoom);
  } else if (IsAny(f, {"FitH", "FitBH"})) {
    put(2, rect.top);
  } else if (IsAny(f, {"FitV", "FitBV"})) {
    put(2, rect.left);
  } else if (Is(f, "FitR")) {
    // The array order is left, bottom, right, top, unlike the member order of ASFixedRect.
    put(2, rect.left);
    put(3, rect.bottom);
    put(4, rect.right);
    put(5, rect.top);
  }
  return PutEntry("D", array);
}

// Every fit name is checked before anything is written, so an unknown one
// leaves the destination as it was; "FitR" gets its four sides.
bool CAcrobatAction::ChangeRemoteDestFit(const char* fitName, const ASFixedRect& rect, ASFixed zoom,
                                         bool keepPosition) {
  if (!IsValid() || std::strcmp(ASAtomGetString(GetSubtype()), "GoToR") != 0) return false;
  bool known = false;
  for (const char* f : kFitNames) known = known || Is(fitName, f);
  if (!known) return false;
  PDDoc doc = GetDoc();
  (void)doc;
  CosDoc cosDoc = GetCosDoc();
  PDViewDestination dest = PDActionGetDest(m_action);
  if (!PDViewDestIsValid(dest)) return false;
  ASInt32 oldPage = -1;
  ASAtom oldFit = ASAtomNull;
  ASFixedRect old{PDViewDestNULL, PDViewDestNULL, PDViewDestNULL, PDViewDestNULL};
  ASFixed oldZoom = 0;
  PDViewDestGetAttr(dest, &oldPage, &oldFit, &old, &oldZoom);
  // Keeping the position here means reusing the old coordinates as they are, without the rotation
  // tables. The zoom written for "XYZ" is the caller's in either case.
  const ASFixedRect& r = keepPosition ? old : rect;
  CosObj array = PDViewDestGetCosObj(dest);
  if (CosObjGetType(array) != CosArray) return false;
  CosArrayPut(array, 1, CosNewName(cosDoc, false, ASAtomFromString(fitName)));
  // The length the array must have for the new fit. Going from "FitR" (6 entries) to "FitH" (3),
  // entries 5, 4 and 3 are left over and have to be cut off.
  int keep = 2;
  auto put = [&](int index, ASFixed value) { CosArrayPut(array, index, FixedOrNull(cosDoc, value)); };
  if (Is(fitName, "XYZ")) {
    put(2, r.left);
    put(3, r.top);
    put(4, zoom);
    keep = 5;
  } else if (IsAny(fitName, {"FitH", "FitBH"})) {
    put(2, r.top);
    keep = 3;
  } else if (IsAny(fitName, {"FitV", "FitBV"})) {
    put(2, r.left);
    keep = 3;
  } else if (Is(fitName, "FitR")) {
    put(2, r.left);
    put(3, r.bottom);
    put(4, r.right);
    put(5, r.top);
    keep = 6;
  }
  TruncateCosArray(array, keep);
  return true;
}

// The result arrives in one of two ways. For "GoTo" the new destination is returned in `out` and
// the action is not changed here; for "GoToR" and "GoToE" the action itself is rewritten and `out`
// is not set.
bool ChangeDestinationFit(PDDoc doc, PDAction action, ASAtom fit, const ASFixedRect& rect, bool keepPosition,
                          ASFixed zoom, PDViewDestination& out) {
  ASAtom subtype = PDActionGetSubtype(action);
  const char* s = FitText(subtype);
  bool isGoTo = Is(s, "GoTo");
  if (!isGoTo && !Is(s, "GoToR") && !Is(s, "GoToE")) return false;
  ASFixedRect newRect = rect;
  ASFixed newZoom = zoom;
  PDViewDestination dest = PDActionGetDest(action);
  // A local destination may be a named one and is looked up in doc; a remote one refers to another
  // file, so it is taken as it stands.
  if (isGoTo) dest = PDViewDestResolve(dest, doc);
  if (!PDViewDestIsValid(dest)) return false;
  ASInt32 oldPage = -1;
  ASAtom oldFit = ASAtomNull;
  ASFixedRect old;
  ASFixed oldZoom = 0;
  PDViewDestGetAttr(dest, &oldPage, &oldFit, &old, &oldZoom);

  ASFixedRect box;
  SetRectUndefined(box);
  int rotation = 0;
  if (isGoTo && oldPage >= 0) {
    HostPage page(PDDocAcquirePage(doc, oldPage));
    PDPageGetCropBox(page.get(), &box);
    rotation = PDPageGetRotate(page.get());
  } else if (!isGoTo) {
    // The target page is in another file, so a fixed paper size serves as the reference box, and
    // rotation stays 0, which selects the first column of the tables.
    GetPaperSizeRect(6, box);
  }

  const char* f = FitText(fit);
  // These fits show the whole page or its contents, so position and zoom are dropped even when
  // keepPosition is set.
  if (IsAny(f, {"Fit", "FitB"})) {
    SetRectUndefined(newRect);
    newZoom = PDViewDestNULL;
  } else {
    // Of the known fits only "XYZ" carries a zoom.
    if (IsAny(f, {"FitH", "FitBH", "FitV", "FitBV", "FitR"})) newZoom = PDViewDestNULL;
    // The result can be ignored: on false newRect still holds the caller's rectangle.
    if (keepPosition) KeepPosition(f, FitText(oldFit), rotation, box, old, newRect);
  }

  if (isGoTo) {
    out = MakeViewDestination(doc, oldPage, fit, newRect, newZoom);
    return PDViewDestIsValid(out) != 0;
  }
  CAcrobatAction wrapper;
  wrapper.m_action = action;
  wrapper.m_doc = doc;
  return wrapper.SetRemoteDest(oldPage, fit, newRect, newZoom);
}
