// The page wrapper: lifetime, content, page facts, annotations, view space
// and content walks.
#include "document/AcrobatPage.h"

#include <cstdint>
#include <cstdlib>

#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "document/Geometry.h"

namespace {

// Wraps one host page and tracks whether its content is held, through m_page, m_content and
// m_contentAcquired. Content must be acquired before use; committing writes it back and ends the
// hold. The crop box and rotation drive the conversions between page and view rectangles. The
// walks acquire the content, descend through containers, groups and optionally forms, pass
// elements to a callback, and release the content.
ASFixedMatrix Identity() { return ASFixedMatrix{fixedOne, 0, 0, fixedOne, 0, 0}; }

}  // namespace

CAcrobatPage::CAcrobatPage() = default;

CAcrobatPage::~CAcrobatPage() { Release(); }

void CAcrobatPage::Attach(PDPage page) {
  Release();
  m_page = page;
}

// Content goes before the page, because ReleaseContent needs m_page. The fields are then cleared,
// so the destructor or a later Attach finds nothing held.
void CAcrobatPage::Release() {
  DURING
    if (m_contentAcquired) ReleaseContent();
    HANDLER
    // Only for a page no longer there, whose content went with it.
  END_HANDLER
  HostPage released(m_page);
  m_page = nullptr;
  m_content = nullptr;
  m_contentAcquired = false;
}

// Holds are not counted: a second call returns true without asking the host, and a single
// ReleaseContent ends the hold for everyone using it.
bool CAcrobatPage::AcquireContent() {
  if (!m_page) return false;
  if (m_contentAcquired) return true;
  m_content = PDPageAcquirePDEContent(m_page, SelfId());
  // Null content counts as not acquired, so ReleaseContent will not try to give it back.
  m_contentAcquired = m_content != nullptr;
  return m_contentAcquired;
}

bool CAcrobatPage::ReleaseContent() {
  if (!m_page || !m_contentAcquired) return false;
  // Cleared first so that a host error cannot leave a released content held.
  m_content = nullptr;
  m_contentAcquired = false;
  PDPageReleasePDEContent(m_page, SelfId());
  return true;
}

// Edits to the held content reach the page only through the set call, which must come before the
// release. The hold ends here even if the caller had acquired it earlier, so GetContent then
// returns null.
bool CAcrobatPage::CommitContent() {
  if (!AcquireContent()) return false;
  PDPageSetPDEContent(m_page, SelfId());
  PDPageNotifyContentsDidChange(m_page);
  ReleaseContent();
  return true;
}

int CAcrobatPage::GetNumContentElements() {
  // A hold that already exists is used and left in place; otherwise the content is held just for
  // the count. An empty page gives 0, and -1 means the content could not be had.
  if (m_contentAcquired) return PDEContentGetNumElems(m_content);
  if (!AcquireContent()) return -1;
  int n = PDEContentGetNumElems(m_content);
  ReleaseContent();
  return n;
}

int CAcrobatPage::GetPageNumber() { return m_page ? PDPageGetNumber(m_page) : -1; }

PDDoc CAcrobatPage::GetDoc() { return m_page ? PDPageGetDoc(m_page) : nullptr; }

CosDoc CAcrobatPage::GetCosDoc() { return m_page ? CosObjGetDoc(PDPageGetCosObj(m_page)) : nullptr; }

int CAcrobatPage::GetRotation() { return PDPageGetRotate(m_page); }

void CAcrobatPage::SetRotation(int angle) { PDPageSetRotate(m_page, static_cast<PDRotate>(angle)); }

bool CAcrobatPage::GetMediaBox(ASFixedRect& box) {
  if (!m_page) return false;
  PDPageGetMediaBox(m_page, &box);
  return true;
}

bool CAcrobatPage::GetCropBox(ASFixedRect& box) {
  if (!m_page) return false;
  PDPageGetCropBox(m_page, &box);
  return true;
}

// Sides are turned but not put in order. A box 612 wide and 792 high with its corner at the origin
// gives, at 90 degrees, left 0, top 0, right 792, bottom 612, so top is less than bottom.
bool CAcrobatPage::GetRotatedCropBox(ASFixedRect& out) {
  ASFixedRect c;
  if (!GetCropBox(c)) return false;
  switch (GetRotation()) {
    case 0: out = c; break;
    case 90: out = ASFixedRect{c.bottom, c.left, c.top, c.right}; break;
    case 180: out = ASFixedRect{c.right, c.bottom, c.left, c.top}; break;
    case 270: out = ASFixedRect{c.top, c.right, c.bottom, c.left}; break;
    default: break;
  }
  return true;
}

// Absolute sizes are compared because a box's sides may come in either order. A 612 by 792 box
// turned by 90 degrees is landscape. A square one counts as landscape only when turned by 90 or
// 270.
bool CAcrobatPage::IsLandscape() {
  ASFixedRect c;
  if (!GetCropBox(c)) return false;
  ASFixed w = std::abs(GetRectWidth(c)), h = std::abs(GetRectHeight(c));
  int r = GetRotation();
  bool sideways = r == 90 || r == 270;
  return w > h ? !sideways : sideways;
}

bool CAcrobatPage::SetCropBox(const ASFixedRect& box) {
  if (!m_page) return false;
  PDPageSetCropBox(m_page, box);
  return true;
}

bool CAcrobatPage::SetTrimBox(const ASFixedRect& box) {
  if (!m_page) return false;
  PDPageSetBox(m_page, ASAtomFromString("TrimBox"), box);
  return true;
}

bool CAcrobatPage::SetArtBox(const ASFixedRect& box) {
  if (!m_page) return false;
  PDPageSetBox(m_page, ASAtomFromString("ArtBox"), box);
  return true;
}

bool CAcrobatPage::SetBleedBox(const ASFixedRect& box) {
  if (!m_page) return false;
  PDPageSetBox(m_page, ASAtomFromString("BleedBox"), box);
  return true;
}

bool CAcrobatPage::SetBoxes(const ASFixedRect& box) {
  if (!m_page) return false;
  // The media box is set first, as the other boxes are meant to lie within it.
  PDPageSetMediaBox(m_page, box);
  SetCropBox(box);
  SetTrimBox(box);
  SetArtBox(box);
  SetBleedBox(box);
  return true;
}

void CAcrobatPage::GetTransition(PDTrans& trans) { trans = PDPageGetTransition(m_page); }

void CAcrobatPage::SetTransition(PDTrans trans) { PDPageSetTransition(m_page, trans); }

bool CAcrobatPage::HasTransition() {
  if (!m_page) return false;
  return !PDTransEqual(PDPageGetTransition(m_page), PDTransNull());
}

ASFixed CAcrobatPage::GetDuration() { return PDPageGetDuration(m_page); }

void CAcrobatPage::SetDuration(ASFixed duration) { PDPageSetDuration(m_page, duration); }

int CAcrobatPage::GetNumAnnots() { return m_page ? PDPageGetNumAnnots(m_page) : -1; }

void CAcrobatPage::GetAnnot(int index, PDAnnot& annot) { annot = PDPageGetAnnot(m_page, index); }

bool CAcrobatPage::RemoveAnnot(int index) {
  if (!m_page) return false;
  PDPageRemoveAnnot(m_page, index);
  return true;
}

bool CAcrobatPage::AddAnnotAtEnd(PDAnnot annot) {
  if (!m_page) return false;
  PDPageAddAnnot(m_page, PDAnnotAddAfterLast, annot);
  return true;
}

// View space starts at the top left of the crop box as displayed, with y growing downwards.
// Unrotated, with crop left 10 and top 800, a page rectangle of left 110, top 700, right 210,
// bottom 650 becomes 100, 100, 200, 150.
bool CAcrobatPage::PageToViewRect(const ASFixedRect& p, ASFixedRect& v) {
  ASFixedRect c;
  if (!GetCropBox(c)) return false;
  switch (GetRotation()) {
    // At 90 degrees page y becomes view x, and page x becomes view y.
    case 90: v = ASFixedRect{p.bottom - c.bottom, p.left - c.left, p.top - c.bottom, p.right - c.left}; break;
    case 180: v = ASFixedRect{c.right - p.right, p.bottom - c.bottom, c.right - p.left, p.top - c.bottom}; break;
    case 270: v = ASFixedRect{c.top - p.top, c.right - p.right, c.top - p.bottom, c.right - p.left}; break;
    default: v = ASFixedRect{p.left - c.left, c.top - p.top, p.right - c.left, c.top - p.bottom}; break;
  }
  return true;
}

// Solves the equations of PageToViewRect for the page rectangle, case by case, so a change to one
// function needs the matching change in the other.
bool CAcrobatPage::ViewToPageRect(const ASFixedRect& v, ASFixedRect& p) {
  ASFixedRect c;
  if (!GetCropBox(c)) return false;
  switch (GetRotation()) {
    case 90: p = ASFixedRect{v.top + c.left, v.right + c.bottom, v.bottom + c.left, v.left + c.bottom}; break;
    case 180: p = ASFixedRect{c.right - v.right, v.bottom + c.bottom, c.right - v.left, v.top + c.bottom}; break;
    case 270: p = ASFixedRect{c.right - v.bottom, c.top - v.left, c.right - v.top, c.top - v.right}; break;
    default: p = ASFixedRect{v.left + c.left, c.top - v.top, v.right + c.left, c.top - v.bottom}; break;
  }
  return true;
}

bool CAcrobatPage::Walk(PDEContent content, const ASFixedMatrix& matrix, bool enterForms, PageElementProc proc,
                        void* clientData) {
  // The count is taken once, so elements added by the callback do not lengthen this loop.
  int n = PDEContentGetNumElems(content);
  for (int i = 0; i < n; ++i) {
    PDEElement e = PDEContentGetElem(content, i);
    if (!e) continue;
    int type = PDEObjectGetType(e);
    // The reference lives on the stack; a callback may not keep its pointer after returning.
    CPageElementRef ref{content, i, matrix, e};
    // A form's contents are reported before the form itself. They carry the form's own matrix, not
    // one combined with the outer matrix, while the form carries the outer one.
    if (type == kPDEForm && enterForms) {
      ASFixedMatrix formMatrix;
      PDEElementGetMatrix(e, &formMatrix);
      HostElement inner(PDEFormGetContent(e));
      Walk(inner.get(), formMatrix, enterForms, proc, clientData);
      // The form's content is let go before the callback receives the form.
      inner.reset();
      if (!proc(&ref, e, type, clientData)) return false;
    } else if (type == kPDEContainer) {
      Walk(PDEContainerGetContent(e), matrix, enterForms, proc, clientData);
    } else if (type == kPDEGroup) {
      Walk(PDEGroupGetContent(e), matrix, enterForms, proc, clientData);
    } else if (!proc(&ref, e, type, clientData)) {
      return false;
    }
  }
  return true;
}

// True means that the content could be acquired, whatever the callback returned. Nothing is
// written back, and a hold the caller already had ends here too.
bool CAcrobatPage::WalkContent(PageElementProc proc, void* clientData) {
  if (!AcquireContent()) return false;
  Walk(m_content, Identity(), true, proc, clientData);
  ReleaseContent();
  return true;
}

// Forms are reported without being opened, but containers and groups are still entered.
bool CAcrobatPage::WalkContentFlat(PageElementProc proc, void* clientData) {
  if (!AcquireContent()) return false;
  Walk(m_content, Identity(), false, proc, clientData);
  ReleaseContent();
  return true;
}
