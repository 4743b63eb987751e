// Editing a page's content as a whole: clearing it, copying another page's
// content or a region of it, moving everything by an offset, and removing
// tagged containers.
#include <cmath>
#include <cstdint>

#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "document/AcrobatElement.h"
#include "document/AcrobatPage.h"
#include "document/Geometry.h"

namespace {

ASFixed FixedOf(double v) { return FixedFromDouble(v); }

struct MoveBy {
  ASFixed dx, dy;
};

bool MoveElementProc(CPageElementRef*, PDEElement element, int, void* clientData) {
  auto* move = static_cast<MoveBy*>(clientData);
  CAcrobatElement wrapper;
  wrapper.Attach(element);
  wrapper.MoveBy(move->dx, move->dy);
  return true;
}

ASBool AddClipElementProc(PDEElement element, void* clientData) {
  static_cast<CClipElementSet*>(clientData)->SetAt(element, 1);
  return true;
}

bool CollectClipProc(CPageElementRef*, PDEElement element, int, void* clientData) {
  PDEClip clip = PDEElementGetClip(element);
  if (clip) PDEClipFlattenedEnum(clip, AddClipElementProc, clientData);
  return true;
}

struct PatternMove {
  ASFixedMatrix translation;
  CosDoc doc;
};

// Patterns are placed in the page's default space, so they move with the
// content: shading patterns (dictionaries) and tiling patterns (streams,
// whose dictionary holds the matrix) alike.
ASBool MovePatternProc(CosObj, CosObj value, void* clientData) {
  auto* move = static_cast<PatternMove*>(clientData);
  CosObj pattern;
  switch (CosObjGetType(value)) {
    case CosDict: pattern = value; break;
    case CosStream: pattern = CosStreamDict(value); break;
    default: return true;
  }
  ASFixedMatrix old{fixedOne, 0, 0, fixedOne, 0, 0};
  ASAtom matrixKey = ASAtomFromString("Matrix");
  if (CosDictKnown(pattern, matrixKey)) {
    CosObj m = CosDictGet(pattern, matrixKey);
    if (CosObjGetType(m) != CosArray || CosArrayLength(m) < 6) return true;
    ASFixed* f[6] = {&old.a, &old.b, &old.c, &old.d, &old.h, &old.v};
    for (int i = 0; i < 6; ++i) *f[i] = CosFixedValue(CosArrayGet(m, i));
  }
  ASFixedMatrix moved;
  ASFixedMatrixConcat(&moved, &move->translation, &old);
  CosObj arr = CosNewArray(move->doc, false, 6);
  const ASFixed values[6] = {moved.a, moved.b, moved.c, moved.d, moved.h, moved.v};
  for (int i = 0; i < 6; ++i) CosArrayInsert(arr, i, CosNewFixed(move->doc, false, values[i]));
  CosDictPut(pattern, matrixKey, arr);
  return true;
}

}  // namespace

bool CAcrobatPage::ClearContent() {
  if (!m_page || !AcquireContent()) return false;
  for (int i = PDEContentGetNumElems(m_content) - 1; i >= 0; --i) PDEContentRemoveElem(m_content, i);
  for (int i = PDPageGetNumAnnots(m_page) - 1; i >= 0; --i) {
    PDAnnot annot = PDPageGetAnnot(m_page, i);
    if (PDAnnotIsValid(annot)) PDPageRemoveAnnot(m_page, i);
  }
  return true;
}

namespace {

// The source's acquired content as new "Contents" and "Resources" of the
// target page.
void PutContentCopy(CAcrobatPage& target, CAcrobatPage& source) {
  PDEContentAttrs attrs;
  PDEContentGetAttrs(source.GetContent(), &attrs, sizeof attrs);
  CosDoc doc = target.GetCosDoc();
  CosObj contents, resources;
  PDEContentToCosObj(source.GetContent(), kPDEContentToPage, &attrs, sizeof attrs, doc, nullptr, &contents, &resources);
  CosObj pageDict = PDPageGetCosObj(target.GetPage());
  CosDictPut(pageDict, ASAtomFromString("Contents"), CosObjCopy(contents, doc, true));
  CosDictPut(pageDict, ASAtomFromString("Resources"), CosObjCopy(resources, doc, true));
}

}  // namespace

bool CAcrobatPage::CopyContentFrom(CAcrobatPage& source) {
  if (!m_page || !source.AcquireContent()) return false;
  PutContentCopy(*this, source);
  // A content held before the copy shows the old streams: read it again.
  if (m_contentAcquired) ReleaseContent();
  AcquireContent();
  ReleaseContent();
  source.ReleaseContent();
  CommitContent();
  return true;
}

bool CAcrobatPage::CopyRegionFrom(CAcrobatPage& source, const ASFixedRect& region, bool setCropBox) {
  if (!m_page || !source.AcquireContent()) return false;
  ASFixedRect sm, sc, tm;
  source.GetMediaBox(sm);
  ASFixed dx = sm.left - region.left, dy = sm.bottom - region.bottom;
  PutContentCopy(*this, source);
  if (m_contentAcquired) ReleaseContent();
  AcquireContent();
  GetMediaBox(tm);
  if (setCropBox) {
    source.GetCropBox(sc);
    ASFixedRect crop{tm.left + (sc.left - sm.left), tm.top + (sc.top - sm.top), tm.right + (sc.right - sm.right),
                     tm.bottom + (sc.bottom - sm.bottom)};
    SetCropBox(crop);
  }
  MoveContent(dx, dy, region, false);
  ReleaseContent();
  source.ReleaseContent();
  PDPage sourcePage = source.GetPage();
  int n = PDPageGetNumAnnots(sourcePage);
  for (int i = 0; i < n; ++i) {
    PDAnnot annot = PDPageGetAnnot(sourcePage, i);
    if (!PDAnnotIsValid(annot)) continue;
    ASFixedRect r;
    PDAnnotGetRect(annot, &r);
    OffsetRect(r, dx, dy);
    if (RectsIntersect(r, tm)) CopyAnnot(annot, dx, dy);
  }
  CommitContent();
  return true;
}

bool CAcrobatPage::MoveContent(ASFixed dx, ASFixed dy, const ASFixedRect&, bool) {
  if (!m_page) return false;
  // The walk ends by releasing the content; a reference of our own keeps
  // the moved elements until they are written to the page.
  HostPageContent held;
  DURING
    held = HostPageContent(m_page, SelfId());
    HANDLER
    // Nothing held: the moves below are not written to the page.
  END_HANDLER
  MoveBy move{dx, dy};
  bool walked = WalkContentFlat(MoveElementProc, &move);
  CClipElementSet clips;
  CollectClipElements(clips);
  POSITION pos = clips.GetStartPosition();
  while (pos) {
    PDEElement element = nullptr;
    int one = 0;
    clips.GetNextAssoc(pos, element, one);
    CAcrobatElement wrapper;
    wrapper.Attach(element);
    wrapper.MoveBy(dx, dy);
  }
  if (held) {
    if (walked) CommitContent();
    held.reset();
  }
  ASFixedMatrix translation{fixedOne, 0, 0, fixedOne, 0, 0};
  TranslateMatrix(translation, dx / 65536.0, dy / 65536.0);
  MovePatterns(translation);
  MoveAnnots(dx / 65536.0, dy / 65536.0);
  return walked;
}

bool CAcrobatPage::MovePatterns(const ASFixedMatrix& translation) {
  if (!m_page) return false;
  CosObj resources = PDPageGetCosResources(m_page);
  if (CosObjGetType(resources) == CosNull) return true;
  ASAtom key = ASAtomFromString("Pattern");
  if (!CosDictKnown(resources, key)) return true;
  PatternMove move{translation, GetCosDoc()};
  CosObjEnum(CosDictGet(resources, key), MovePatternProc, &move);
  return true;
}

bool CAcrobatPage::MoveAnnots(double dx, double dy) {
  if (!m_page) return false;
  int n = PDPageGetNumAnnots(m_page);
  for (int i = 0; i < n; ++i) MoveAnnot(i, dx, dy);
  return true;
}

bool CAcrobatPage::MoveAnnot(int index, double dx, double dy) {
  if (!m_page) return false;
  bool ok = true;
  DURING
    PDAnnot annot = PDPageGetAnnot(m_page, index);
    if (!PDAnnotIsValid(annot)) E_RETURN(false);
    CosObj dict = PDAnnotGetCosObj(annot);
    CosDoc doc = CosObjGetDoc(dict);
    CosObj quads = CosDictGet(dict, ASAtomFromString("QuadPoints"));
    if (CosObjGetType(quads) == CosArray) {
      ASTArraySize n = CosArrayLength(quads);
      for (ASTArraySize i = 0; i < n; ++i) {
        double value = CosFloatValue(CosArrayGet(quads, i)) + (i % 2 == 0 ? dx : dy);
        CosArrayPut(quads, i, CosNewFixed(doc, false, FixedOf(value)));
      }
    }
    ASFixedRect r;
    PDAnnotGetRect(annot, &r);
    OffsetRect(r, FixedOf(dx), FixedOf(dy));
    PDAnnotSetRect(annot, &r);
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

namespace {

// The index of `item` in the array, -1 when it is not there.
int IndexIn(CosObj array, CosObj item) {
  if (CosObjGetType(array) != CosArray) return -1;
  const int n = CosArrayLength(array);
  for (int i = 0; i < n; ++i)
    if (CosObjEqual(CosArrayGet(array, i), item)) return i;
  return -1;
}

// A copy of a form widget on a page of the same document is made another
// widget of the source's field, so that it shows the field and is reachable
// from the form. A source that is field and widget in one dictionary is
// split first: a new field takes its place (in its parent's kids or in the
// form's fields) with the field entries, and the two widgets become its kids.
void AttachWidgetCopy(CosObj source, CosObj copy) {
  CosDoc doc = CosObjGetDoc(source);
  if (doc != CosObjGetDoc(copy)) return;
  for (const char* key : {"AP", "AS", "MK", "DA", "Q", "BS", "H"})
    if (CosDictKnownKeyString(source, key)) CosDictPutKeyString(copy, key, CosDictGetKeyString(source, key));
  CosObj parent = CosDictGetKeyString(source, "Parent");
  const bool hasParent = CosObjGetType(parent) == CosDict;
  if (!CosDictKnownKeyString(source, "T")) {
    if (!hasParent) return;  // a widget of no field: nothing to join
    CosObj kids = CosDictGetKeyString(parent, "Kids");
    if (CosObjGetType(kids) != CosArray) return;
    CosArrayInsert(kids, CosArrayLength(kids), copy);
    CosDictPutKeyString(copy, "Parent", parent);
    return;
  }
  // The list that holds the source as a field.
  CosObj holder = hasParent ? CosDictGetKeyString(parent, "Kids")
                            : CosDictGetKeyString(CosDictGetKeyString(CosDocGetRoot(doc), "AcroForm"), "Fields");
  const int at = IndexIn(holder, source);
  if (at < 0) return;
  CosObj field = CosNewDict(doc, true, 12);
  for (const char* key : {"T", "TU", "TM", "FT", "Ff", "V", "DV", "Opt", "MaxLen", "TI", "I"}) {
    if (!CosDictKnownKeyString(source, key)) continue;
    CosDictPutKeyString(field, key, CosDictGetKeyString(source, key));
    CosDictRemoveKeyString(source, key);
  }
  if (hasParent) CosDictPutKeyString(field, "Parent", parent);
  CosObj kids = CosNewArray(doc, false, 2);
  CosArrayInsert(kids, 0, source);
  CosArrayInsert(kids, 1, copy);
  CosDictPutKeyString(field, "Kids", kids);
  CosDictPutKeyString(source, "Parent", field);
  CosDictPutKeyString(copy, "Parent", field);
  CosArrayPut(holder, at, field);
}

}  // namespace

bool CAcrobatPage::CopyAnnot(PDAnnot source, ASFixed dx, ASFixed dy) {
  if (!m_page || !PDAnnotIsValid(source)) return false;
  ASAtom subtype = PDAnnotGetSubtype(source);
  ASFixedRect r;
  PDAnnotGetRect(source, &r);
  OffsetRect(r, dx, dy);
  PDAnnot copy = PDPageCreateAnnot(m_page, subtype, &r);
  PDAnnotSetFlags(copy, PDAnnotGetFlags(source));
  PDColorValueRec color;
  if (PDAnnotGetColor(source, &color)) PDAnnotSetColor(copy, &color);
  ASTimeRec date;
  if (PDAnnotGetDate(source, &date)) PDAnnotSetDate(copy, &date);
  if (subtype == ASAtomFromString("Text")) {
    ASInt32 length = PDAnnotGetTitle(source, nullptr, 0);
    if (length > 0) {
      CStringA buffer;
      char* p = buffer.GetBuffer(length + 2);
      ASInt32 got = PDAnnotGetTitle(source, p, length + 2);
      PDAnnotSetTitle(copy, p, got);
      buffer.ReleaseBuffer(got);
    }
  } else if (subtype == ASAtomFromString("Link")) {
    PDAction action = PDLinkAnnotGetAction(source);
    if (PDActionIsValid(action)) {
      // Copied into this page's document, so that a copy from another
      // document does not point into that one.
      PDAction again = PDActionFromCosObj(CosObjCopy(PDActionGetCosObj(action), GetCosDoc(), false));
      if (PDActionIsValid(again)) PDLinkAnnotSetAction(copy, again);
    }
    PDLinkAnnotBorder border;
    PDLinkAnnotGetBorder(source, &border);
    PDLinkAnnotSetBorder(copy, &border);
  }
  AddAnnotAtEnd(copy);
  if (subtype == ASAtomFromString("Widget")) AttachWidgetCopy(PDAnnotGetCosObj(source), PDAnnotGetCosObj(copy));
  return true;
}

int CAcrobatPage::CollectClipElements(CClipElementSet& set) {
  if (!m_page) return 0;
  set.RemoveAll();
  WalkContentFlat(CollectClipProc, &set);
  return static_cast<int>(set.GetCount());
}

bool CAcrobatPage::RemoveContainersByTag(const CStringA& tag) {
  if (tag.IsEmpty()) return false;
  if (!AcquireContent()) return false;
  bool removed = false;
  for (int i = PDEContentGetNumElems(m_content) - 1; i >= 0; --i) {
    PDEElement e = PDEContentGetElem(m_content, i);
    if (!e || PDEObjectGetType(e) != kPDEContainer) continue;
    if (CStringA(ASAtomGetString(PDEContainerGetMCTag(e))) == tag) {
      PDEContentRemoveElem(m_content, i);
      removed = true;
    }
  }
  if (removed) CommitContent();
  else ReleaseContent();
  return true;
}
