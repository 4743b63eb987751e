// Page text through the host's word finder, annotation text, Bates marks
// and the census of a page's content elements, annotations and actions.
#include <cstring>
#include <vector>

#include "common/HostOwners.h"
#include "common/LanguageTable.h"
#include "document/AcrobatElement.h"
#include "document/AcrobatPage.h"
#include "document/Geometry.h"
#include "document/TextConversion.h"

void GetWordText(PDWord word, ASUns32 flags, CStringW& text) {
  // Cleared first, so a word without text gives an empty string and not the caller's old one.
  text.Empty();
  HostTextOwner t(ASTextNew());
  PDWordGetASText(word, flags, t.get());
  if (!ASTextIsEmpty(t.get())) text = ASTextGetUnicode(t.get());
}

namespace {

// Takes a word when the bounds of at least one of its quads reach the threshold with at least one
// area, or without any test when areas are not used. Both loops stop at the first hit, so a word
// lying in two areas is added once. The answer is true even for a word left out, so that the
// enumeration goes on.
bool WordProc(PDWordFinder, PDWord word, ASInt32, void* data) {
  auto* f = static_cast<CPageWordFilter*>(data);
  bool take = !f->useRects;
  for (ASInt16 q = 0, n = PDWordGetNumQuads(word); q < n && !take; ++q) {
    ASFixedQuad quad;
    if (!PDWordGetNthQuad(word, q, &quad)) continue;
    ASFixedRect bounds;
    GetQuadBounds(quad, bounds);
    for (INT_PTR r = 0; r < f->rects.GetSize() && !take; ++r)
      take = GetRectOverlapRatio(f->rects[r], bounds) >= f->threshold;
  }
  if (take) {
    // One host text object is made for the first word taken and then reused for the later ones;
    // the filter keeps it between calls.
    if (!f->wordText) f->wordText.reset(ASTextNew());
    PDWordGetASText(word, 0x40, f->wordText.get());
    f->text += ASTextGetUnicode(f->wordText.get());
    // The two attribute bits are tested separately: a word with both set is followed by a space
    // and then a line break.
    ASUns16 attr = PDWordGetAttr(word);
    if (attr & 0x800) f->text += u' ';
    if (attr & 0x8000) f->text += u'\n';
  }
  return true;
}

// Gives the host a callback with its own ASBool result type, while WordProc itself returns bool.
ASBool WordProcCallback(PDWordFinder wf, PDWord word, ASInt32 page, void* data) {
  return WordProc(wf, word, page, data);
}

ASBool FirstPlacedWord(PDWordFinder, PDWord word, ASInt32, void* data) {
  if (PDWordGetNumQuads(word) > 0) {
    *static_cast<bool*>(data) = true;
    // False ends the enumeration: one word with a quad settles the question for HasText, and words
    // without quads are passed over.
    return false;
  }
  return true;
}

// Appends the annotation's "Subj" and "Contents" strings.
void AppendAnnotText(PDAnnot annot, CStringW& text) {
  CosObj dict = PDAnnotGetCosObj(annot);
  // A value that is missing or not a string is skipped, and the line break goes in only before
  // further text. Subj "A" and Contents "B" give "A", a line break, "B"; Contents alone gives no
  // leading break.
  for (const char* key : {"Subj", "Contents"}) {
    CosObj value = CosDictGetKeyString(dict, key);
    if (CosObjGetType(value) != CosString) continue;
    CStringW s;
    if (CosStringOrNameToText(value, s, false, true) && !s.IsEmpty()) {
      if (!text.IsEmpty()) text += u"\r\n";
      text += s;
    }
  }
}

bool CountKind(CPageElementRef*, PDEElement, int type, void* data) {
  if (type == kPDEImage) ++*static_cast<int*>(data);
  return true;
}

// CollectFormText empties the buffer before it fills it, so after a walk over several marks the
// buffer holds the text of the last one met.
bool BatesProc(CPageElementRef*, PDEElement element, int type, void* data) {
  if (type == kPDEForm && IsBatesForm(element)) CollectFormText(element, *static_cast<CStringA*>(data));
  return true;
}

// Kinds outside the census are dropped without an error. The array must already have its full
// size, which ResetElementKindCounts sees to.
void Bump(CDWordArray& census, int kind) {
  if (kind >= 0 && kind < kElementKindCount) census[kind] = census[kind] + 1;
}

void CountContent(PDEContent content, CDWordArray& census) {
  for (int i = 0, n = PDEContentGetNumElems(content); i < n; ++i) {
    PDEElement e = PDEContentGetElem(content, i);
    if (!e) continue;
    int type = PDEObjectGetType(e);
    // A container is opened and not counted itself, at any depth. Forms and groups are not opened
    // here: each counts as one element of its own type.
    if (type == kPDEContainer) CountContent(PDEContainerGetContent(e), census);
    else Bump(census, type);
  }
}

}  // namespace

// The choice of host call only narrows the words offered; WordProc still applies the threshold to
// each. At a threshold of 0 a word outside all areas could pass too, so then the whole page has to
// be enumerated.
bool CAcrobatPage::EnumWords(PDWordFinder wordFinder, CPageWordFilter& filter) {
  // A word the filter takes meets one of its areas: the host need not make
  // the words of the rest of the page.
  if (filter.useRects && filter.threshold > 0) {
    std::vector<ASFixedRect> rects(filter.rects.GetSize());
    for (INT_PTR i = 0; i < filter.rects.GetSize(); ++i) rects[static_cast<size_t>(i)] = filter.rects[i];
    return PDWordFinderEnumWordsInRects(wordFinder, GetPageNumber(), rects.data(), static_cast<ASInt32>(rects.size()),
                                        WordProcCallback, &filter);
  }
  return PDWordFinderEnumWords(wordFinder, GetPageNumber(), WordProcCallback, &filter);
}

// Collects the words first and then, if asked, the annotation text, leaving out FreeText
// annotations. The rectangle comes in view coordinates: it is converted to page space for the
// words, while GetAnnotsText gets it unconverted because it does its own conversion. A host error
// answers false; if it comes while annotations are read, the page's words are already in the text.
bool CAcrobatPage::GetText(PDWordFinder wordFinder, const ASFixedRect& viewRect, bool useRect, CStringW& text,
                           bool withAnnots, double threshold) {
  text.Empty();
  if (!wordFinder) return false;
  CPageWordFilter filter;
  filter.threshold = threshold;
  filter.useRects = useRect;
  if (useRect) {
    ASFixedRect pageRect;
    ViewToPageRect(viewRect, pageRect);
    filter.rects.Add(pageRect);
  }
  bool result = false;
  DURING
    result = EnumWords(wordFinder, filter);
    text = filter.text;
    if (withAnnots) {
      if (!text.IsEmpty()) text += u"\r\n";
      CStringW annots;
      if (GetAnnotsText(annots, viewRect, useRect, true)) text += annots;
    }
    HANDLER
    return false;
  END_HANDLER
  return result;
}

// Byte version of GetText with the threshold fixed at 0.5. The text is converted even when the
// result is false, so it always replaces what the caller passed in.
bool CAcrobatPage::GetTextA(PDWordFinder wordFinder, const ASFixedRect& viewRect, bool useRect, CStringA& text,
                            bool withAnnots) {
  CStringW wide;
  bool result = GetText(wordFinder, viewRect, useRect, wide, withAnnots, 0.5);
  text = ToNarrow(wide);
  return result;
}

// Like GetText for several areas, all put into one filter, so the words keep the order of the
// enumeration and are not grouped by area. There is no handler here: a host error goes on to the
// caller, who has to be ready for it.
bool CAcrobatPage::GetTextInRects(PDWordFinder wordFinder, const CArray<ASFixedRect, const ASFixedRect&>& viewRects,
                                  bool useRects, CStringW& text, bool withAnnots, double threshold) {
  text.Empty();
  if (!wordFinder) return false;
  CPageWordFilter filter;
  filter.threshold = threshold;
  filter.useRects = useRects;
  if (useRects)
    for (INT_PTR i = 0; i < viewRects.GetSize(); ++i) {
      ASFixedRect pageRect;
      ViewToPageRect(viewRects[i], pageRect);
      filter.rects.Add(pageRect);
    }
  bool result = EnumWords(wordFinder, filter);
  text = filter.text;
  if (withAnnots) {
    if (!text.IsEmpty()) text += u"\r\n";
    for (INT_PTR i = 0; i < viewRects.GetSize(); ++i) {
      CStringW annots;
      if (GetAnnotsText(annots, viewRects[i], useRects, true)) text += annots;
    }
  }
  return result;
}

// Looks for a word with a place on the page and asks the annotations only when there is none. A
// page whose only text is in FreeText annotations answers false unless the word finder reports
// that text, as those annotations are skipped.
bool CAcrobatPage::HasText(PDWordFinder wordFinder) {
  if (!wordFinder || !m_page) return false;
  bool found = false;
  PDWordFinderEnumWords(wordFinder, GetPageNumber(), FirstPlacedWord, &found);
  if (found) return true;
  CStringW annots;
  // Only fills the parameter; with useRect false GetAnnotsText does not read it.
  ASFixedRect none{};
  return GetAnnotsText(annots, none, false, true);
}

// True needs content that could be read, at least one element and no image met on the walk. An
// empty page and a host error both answer false, so false does not prove that an image exists. The
// rectangle is only marked undefined and carries no position.
bool CAcrobatPage::HasNoImages(ASFixedRect& rect) {
  if (!AcquireContent()) return false;
  SetRectUndefined(rect);
  if (PDEContentGetNumElems(m_content) == 0) {
    ReleaseContent();
    return false;
  }
  int images = 0;
  DURING
    WalkContent(CountKind, &images);
    HANDLER
    ReleaseContent();
    return false;
  END_HANDLER
  return images == 0;
}

// Joins the text of all valid annotations, or of those whose rectangle meets the given one;
// touching the area is enough here, with no threshold as for words. The result tells whether any
// text was found, so annotations without text answer false.
bool CAcrobatPage::GetAnnotsText(CStringW& text, const ASFixedRect& viewRect, bool useRect, bool skipFreeText) {
  text.Empty();
  if (!m_page) return false;
  ASFixedRect pageRect{};
  if (useRect) ViewToPageRect(viewRect, pageRect);
  ASAtom freeText = ASAtomFromString("FreeText");
  for (int i = 0, n = GetNumAnnots(); i < n; ++i) {
    PDAnnot annot = PDPageGetAnnot(m_page, i);
    if (!PDAnnotIsValid(annot)) continue;
    if (skipFreeText && PDAnnotGetSubtype(annot) == freeText) continue;
    if (useRect) {
      ASFixedRect r;
      PDAnnotGetRect(annot, &r);
      if (!RectsIntersect(r, pageRect)) continue;
    }
    AppendAnnotText(annot, text);
  }
  return !text.IsEmpty();
}

// Takes only annotations whose subtype is in the list, so an empty list finds nothing and FreeText
// counts when it is listed. Otherwise the area test and the joining work as in GetAnnotsText.
bool CAcrobatPage::GetAnnotTextBySubtype(CStringA& text, const ASFixedRect& viewRect, bool useRect,
                                         const CArray<ASAtom, ASAtom>& subtypes) {
  text.Empty();
  if (!m_page) return false;
  CStringW found;
  ASFixedRect pageRect{};
  if (useRect) ViewToPageRect(viewRect, pageRect);
  for (int i = 0, n = GetNumAnnots(); i < n; ++i) {
    PDAnnot annot = PDPageGetAnnot(m_page, i);
    if (!PDAnnotIsValid(annot)) continue;
    ASAtom subtype = PDAnnotGetSubtype(annot);
    bool listed = false;
    for (INT_PTR k = 0; k < subtypes.GetSize() && !listed; ++k) listed = subtypes[k] == subtype;
    if (!listed) continue;
    if (useRect) {
      ASFixedRect r;
      PDAnnotGetRect(annot, &r);
      if (!RectsIntersect(r, pageRect)) continue;
    }
    AppendAnnotText(annot, found);
  }
  // Its callers match it with a regular expression, which reads bytes.
  text = ToNarrow(found);
  return !text.IsEmpty();
}

// Searches two places in order: marked forms in the page content, and only if these give no text,
// the appearance of a BatesN annotation. An error in either ends the search but keeps the text
// collected so far.
bool CAcrobatPage::GetBatesNumberText(CStringW& wide) {
  wide.Empty();
  if (!m_page) return false;
  // The mark's text elements give their text as host char text.
  CStringA text;
  DURING
    WalkContent(BatesProc, &text);
    if (text.IsEmpty()) {
      ASAtom bates = ASAtomFromString("BatesN");
      for (int i = 0, n = GetNumAnnots(); i < n; ++i) {
        PDAnnot annot = PDPageGetAnnot(m_page, i);
        if (!PDAnnotIsValid(annot) || PDAnnotGetSubtype(annot) != bates) continue;
        CosObj dict = PDAnnotGetCosObj(annot);
        // An annotation without an appearance is passed over and the search goes on. The first one
        // that has an appearance dictionary ends it, whether or not it has a normal appearance.
        if (!CosDictKnownKeyString(dict, "AP")) continue;
        CosObj ap = CosDictGetKeyString(dict, "AP");
        if (CosDictKnownKeyString(ap, "N")) {
          CosObj normal = CosDictGetKeyString(ap, "N");
          CosObj resources = CosDictGetKeyString(CosStreamDict(normal), "Resources");
          // The form is built only to read its text and is never put on the page, so an identity
          // matrix is enough.
          ASFixedMatrix identity{fixedOne, 0, 0, fixedOne, 0, 0};
          HostElement form(PDEFormCreateFromCosObj(&normal, &resources, &identity));
          CollectFormText(form.get(), text);
        }
        break;
      }
    }
    HANDLER
    // The text read so far is answered: a mark whose form cannot be read adds none.
  END_HANDLER
  wide = ToWide(text);
  return !wide.IsEmpty();
}

// A form is a Bates mark when its stream dictionary leads through PieceInfo and ADBE_CompoundType
// to a Private entry that is the name BatesN. Each key is checked before it is followed, and a
// missing one answers false. The function has its own handler, so a form that cannot be read
// counts as no mark and does not break off the caller's walk over the page.
bool IsBatesForm(PDEElement element) {
  bool result = false;
  DURING
    if (PDEObjectGetType(element) == kPDEForm) {
      CosObj obj;
      PDEFormGetCosObj(element, &obj);
      if (CosObjGetType(obj) == CosStream) {
        CosObj dict = CosStreamDict(obj);
        if (CosDictKnownKeyString(dict, "PieceInfo")) {
          CosObj piece = CosDictGetKeyString(dict, "PieceInfo");
          if (CosDictKnownKeyString(piece, "ADBE_CompoundType")) {
            CosObj compound = CosDictGetKeyString(piece, "ADBE_CompoundType");
            if (CosDictKnownKeyString(compound, "Private")) {
              CosObj priv = CosDictGetKeyString(compound, "Private");
              // The type is tested first because CosNameValue may only be asked of a name object.
              result = CosObjGetType(priv) == CosName && CosNameValue(priv) == ASAtomFromString("BatesN");
            }
          }
        }
      }
    }
    HANDLER
    result = false;
  END_HANDLER
  return result;
}

namespace {

// The form's text elements, in the order met, each contributing its runs;
// the elements' texts are joined without separators.
void CollectContentText(PDEContent content, CStringA& text) {
  for (int i = 0, n = PDEContentGetNumElems(content); i < n; ++i) {
    PDEElement e = PDEContentGetElem(content, i);
    if (!e) continue;
    int type = PDEObjectGetType(e);
    if (type == kPDEForm) {
      // The content of a form is acquired and has to be released, hence the owner. The content of
      // containers and groups still belongs to its element and is passed on without one.
      HostElement inner(PDEFormGetContent(e));
      CollectContentText(inner.get(), text);
    } else if (type == kPDEContainer) {
      CollectContentText(PDEContainerGetContent(e), text);
    } else if (type == kPDEGroup) {
      CollectContentText(PDEGroupGetContent(e), text);
    } else if (type == kPDEText) {
      // The space depends on the whole buffer, so it also separates text elements from different
      // nesting levels. Runs within one element are joined directly: an element with runs "AB" and
      // "C" followed by one with "001" gives "ABC 001".
      if (!text.IsEmpty()) text += " ";
      for (int r = 0, runs = PDETextGetNumRuns(e); r < runs; ++r) text += GetTextRunText(e, r);
    }
  }
}

}  // namespace

// Every text element of the mark counts: a mark drawn as a prefix and a
// number in two text objects reads as both, in drawing order, separated by
// a space.
void CollectFormText(PDEElement form, CStringA& text) {
  ASFixedMatrix matrix;
  PDEElementGetMatrix(form, &matrix);
  HostElement content(PDEFormGetContent(form));
  // Starting empty keeps text of an earlier form out and stops the first text element from getting
  // a leading space.
  text.Empty();
  CollectContentText(content.get(), text);
}

void ResetElementKindCounts(CDWordArray& census) {
  census.SetSize(kElementKindCount);
  // Resizing alone would keep the counts of an array that is used again, so each one is set to
  // zero.
  for (int i = 0; i < kElementKindCount; ++i) census[i] = 0;
}

// Checks the array's real size as well as the kind limit, so a census that was never reset reads
// as 0 for every kind.
DWORD GetElementKindCount(const CDWordArray& census, int kind) {
  if (kind < 0 || kind >= kElementKindCount || kind >= census.GetSize()) return 0;
  return census[kind];
}

// Fills one census from three sources: content elements under the host's type numbers, annotations
// with their actions, and properties of the page itself. The census is reset before the content is
// acquired, so a failure there leaves zeros and not the counts of an earlier page.
bool CAcrobatPage::CountElementKinds(CDWordArray& census) {
  ResetElementKindCounts(census);
  if (!AcquireContent()) return false;
  CountContent(m_content, census);
  int annots = GetNumAnnots();
  struct Kind {
    const char* name;
    int kind;
  };
  // The numbers are census slots and must agree with the table in GetElementKindName. Text and
  // FreeText share slot 37, and Widget goes to slot 4, which is named Form there.
  static const Kind kAnnotKinds[] = {{"Text", 37},      {"FreeText", 37}, {"Popup", 44},
                                     {"Highlight", 51}, {"Stamp", 52},    {"Widget", 4}};
  static const Kind kActionKinds[] = {{"GoTo", 38},       {"GoToR", 39},     {"URI", 43},       {"Launch", 48},
                                      {"SubmitForm", 45}, {"ResetForm", 46}, {"JavaScript", 47}};
  for (int i = 0; i < annots; ++i) {
    PDAnnot annot = PDPageGetAnnot(m_page, i);
    if (!PDAnnotIsValid(annot)) continue;
    const char* subtype = ASAtomGetString(PDAnnotGetSubtype(annot));
    for (const Kind& k : kAnnotKinds)
      if (std::strcmp(subtype, k.name) == 0) Bump(census, k.kind);
    // The action is asked for on every valid annotation whatever its subtype, so one annotation
    // can count twice: a Widget with a JavaScript action adds one to slot 4 and one to slot 47.
    PDAction action = PDLinkAnnotGetAction(annot);
    if (!PDActionIsValid(action)) continue;
    const char* actionType = ASAtomGetString(PDActionGetSubtype(action));
    for (const Kind& k : kActionKinds)
      if (std::strcmp(actionType, k.name) == 0) {
        Bump(census, k.kind);
        break;
      }
  }
  // These describe the page as a whole, so each adds at most one however many elements are
  // involved.
  if (HasTransition()) Bump(census, 40);
  if (PDPageHasTransparency(m_page, true)) Bump(census, 41);
  if (GetRotation() != 0) Bump(census, 42);
  ReleaseContent();
  return true;
}

// Looks the kind up by number, so the table may have gaps and its order does not matter. A kind
// without an entry gets the general name, so a new census slot still shows something until it is
// added here.
CStringW GetElementKindName(int kind) {
  struct Name {
    int kind;
    const char* key;
    const char16_t* fallback;
  };
  static const Name kNames[] = {
      {3, "IDS_IMAGE", u"Image"},
      {4, "IDS_FORM", u"Form"},
      {5, "IDS_POSTSCRIPT_OBJECT", u"PostScript Object"},
      {16, "IDS_SHADING", u"Shading"},
      {37, "IDS_TEXT_ANNOTATION", u"Annotation"},
      {38, "IDS_LINK_TO_PAGE", u"Link to page"},
      {39, "IDS_EXTERNAL_LINK", u"External Link"},
      {40, "IDS_PAGE_TRANSITION", u"Page Transition"},
      {41, "IDS_TRANSPARENCY", u"Transparency"},
      {42, "IDS_ROTATED_PAGE", u"Rotated Page"},
      {43, "IDS_WEB_LINK", u"Web Link"},
      {44, "IDS_POPUP_COMMENT", u"Popup Comment"},
      {45, "IDS_SUBMIT_FORM", u"Submit Form Action"},
      {46, "IDS_RESET_FORM", u"Reset Form Action"},
      {47, "IDS_JAVASCRIPT_CODE", u"JavaScript Code"},
      {48, "IDS_LAUNCH_ACTION", u"Launch Action"},
      {49, "IDS_PLAY_SOUND", u"Play Sound"},
      {50, "IDS_PLAY_MOVIE", u"Play Movie"},
      {51, "IDS_HIGHLIGHT", u"Highlight"},
      {52, "IDS_RUBBER_STAMP", u"Rubber Stamp"},
  };
  for (const Name& n : kNames)
    if (n.kind == kind) return GetLangString(n.key, n.fallback);
  return GetLangString("IDS_ELEMENT", u"Element");
}
