// CAcrobatDoc operations that make pages out of other pages or out of text:
// duplicating pages, dividing a page into parts, appending a page of text
// lines, and stamping a centred text on pages.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/Geometry.h"
#include "document/TextStamp.h"
#include "frame/PIMain.h"

namespace {

ASExtensionID SelfId() { return static_cast<ASExtensionID>(reinterpret_cast<uintptr_t>(gExtensionID)); }

ASFixed FixedOf(double v) { return static_cast<ASFixed>(std::lround(v * 65536.0)); }

// Rotation, transition and display duration of one page given to another.
void CopyPageLook(CAcrobatPage& from, CAcrobatPage& to) {
  to.SetRotation(from.GetRotation());
  if (from.HasTransition()) {
    PDTrans trans;
    from.GetTransition(trans);
    to.SetTransition(trans);
  }
  to.SetDuration(from.GetDuration());
}

// The parts of a page for division types 1 (halves) and 2 (quarters), in
// reading order of the page as displayed.
bool AutomaticPieces(CAcrobatPage& page, const ASFixedRect& crop, int type,
                     CArray<ASFixedRect, const ASFixedRect&>& pieces) {
  ASFixedRect a, b;
  SplitRectInHalves(crop, a, b);
  bool landscape = page.IsLandscape();
  if (type == 1) {
    pieces.Add(landscape ? a : b);
    pieces.Add(landscape ? b : a);
    return true;
  }
  if (type != 2) return false;
  ASFixedRect a1, a2, b1, b2;
  SplitRectInHalves(a, a1, a2);
  SplitRectInHalves(b, b1, b2);
  const ASFixedRect order[4] = {landscape ? a2 : b1, landscape ? a1 : b2, landscape ? b2 : a1, landscape ? b1 : a2};
  for (const ASFixedRect& r : order) pieces.Add(r);
  return true;
}

void BeginProgress(ProgressMonitor monitor, void* data, int duration, const char* text) {
  if (!monitor) return;
  if (monitor->beginOperation) monitor->beginOperation(data);
  if (monitor->setDuration) monitor->setDuration(duration, data);
  if (monitor->setText) {
    ASText t = ASTextFromUnicode(reinterpret_cast<const ASUTF16Val*>(ToWide(CStringA(text)).GetString()),
                                 kUTF16HostEndian);
    monitor->setText(t, data);
    ASTextDestroy(t);
  }
}

}  // namespace

bool CAcrobatDoc::DuplicatePage(int afterPage, int sourcePage) {
  if (!m_doc) return false;
  bool ok = false;
  DURING
    CAcrobatPage source, copy;
    source.Attach(PDDocAcquirePage(m_doc, sourcePage));
    ASFixedRect media;
    source.GetMediaBox(media);
    if (!CreatePage(copy, afterPage, media)) E_RETURN(false);
    CopyPageLook(source, copy);
    ok = copy.CopyRegionFrom(source, media, true);
  HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

bool CAcrobatDoc::DuplicatePages(int copies, bool inPlace, int firstPage, int lastPage) {
  if (copies <= 0) return true;
  int count = GetPageCount();
  if (lastPage < 0 || lastPage >= count) lastPage = count - 1;
  if (firstPage < 0 || firstPage >= count) return false;

  ProgressMonitor monitor = GetProgressMonitor();
  BeginProgress(monitor, m_progressClientData, (lastPage - firstPage + 1) * copies, "Duplicating pages...");
  int done = 0;
  auto duplicate = [&](int after, int source) {
    DuplicatePage(after, source);
    if (monitor) UpdateProgress(++done);
  };
  if (inPlace) {
    for (int p = lastPage; p >= firstPage; --p)
      for (int k = 0; k < copies; ++k) duplicate(p, p);
  } else {
    for (int k = 0; k < copies; ++k)
      for (int i = firstPage; i <= lastPage; ++i) duplicate(GetPageCount() - 1, i);
  }
  if (monitor && monitor->endOperation) monitor->endOperation(m_progressClientData);
  return true;
}

bool CAcrobatDoc::DividePage(int pageNumber, int afterPage, const CArray<ASFixedRect, const ASFixedRect&>& rects,
                             int divisionType) {
  if (!m_doc || pageNumber < 0 || pageNumber >= GetPageCount()) return false;
  bool ok = true;
  DURING
    CAcrobatPage page;
    page.Attach(PDDocAcquirePage(m_doc, pageNumber));
    ASFixedRect crop, media;
    page.GetCropBox(crop);
    page.GetMediaBox(media);
    ASFixedMatrix toDisplay, toPage;
    PDPageGetDefaultMatrix(page.GetPage(), &toDisplay);
    ASFixedMatrixInvert(&toPage, &toDisplay);
    if (rects.GetSize() == 0 && divisionType < 2) E_RETURN(false);

    CArray<ASFixedRect, const ASFixedRect&> pieces;
    if (divisionType <= 0) {
      for (INT_PTR i = 0; i < rects.GetSize(); ++i) {
        ASFixedRect r;
        TransformRect(rects[i], r, toPage);
        pieces.Add(r);
      }
    } else if (!AutomaticPieces(page, crop, divisionType, pieces)) {
      E_RETURN(false);
    }

    for (INT_PTR i = 1; i < pieces.GetSize(); ++i) {
      CAcrobatPage part;
      if (!CreatePage(part, afterPage + static_cast<int>(i) - 1, media)) E_RETURN(false);
      CopyPageLook(page, part);
      part.SetBoxes(pieces[i]);
      if (!part.CopyContentFrom(page)) E_RETURN(false);
    }
    if (pieces.GetSize() > 0) page.SetBoxes(pieces[0]);
  HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

bool CAcrobatDoc::AppendPageWithText(const CStringArray& lines, const ASFixedRect& mediaBox, ASFixed /*unused*/,
                                     ASFixed y) {
  if (!m_doc && !CreateNew()) return false;
  CAcrobatPage page;
  if (!CreatePage(page, GetPageCount() - 1, mediaBox)) return false;
  return page.StampText(10 * fixedOne, y, lines);
}

void MeasureStampTextOffset(const CStringA& text, PDEFont font, int fontSize, double angle,
                            const PDEGraphicState& state, int& x, int& y) {
  PDEText element = PDETextCreate();
  ASFixedRect box{0, 0, 0, 0};
  DURING
    ASFixedMatrix size{fontSize * fixedOne, 0, 0, fontSize * fixedOne, 0, 0};
    PDETextAdd(element, kPDETextRun, 0, reinterpret_cast<const ASUns8*>(static_cast<LPCSTR>(text)),
               text.GetLength(), font, &state, sizeof state, nullptr, 0, &size, nullptr);
    PDETextGetBBox(element, kPDETextRun, 0, &box);
  HANDLER
    PDERelease(element);
    RERAISE();
  END_HANDLER
  PDERelease(element);
  double w = (box.right - box.left) / 65536.0, h = (box.top - box.bottom) / 65536.0;
  double a = std::atan2(h, w) + angle;
  double half = std::sqrt(w * w + h * h) / 2;
  x = static_cast<int>(std::cos(a) * half);
  y = static_cast<int>(std::sin(a) * half);
}

// Always true: the callers stamp as a courtesy and go on whatever happens;
// a host error is shown to the user instead.
bool CAcrobatDoc::AddTextStamp(bool allPages, int pageNumber, const CStringA& text, int fontSize, int rotation,
                               int colorMode, float opacity, bool behind) {
  if (text.IsEmpty()) return true;
  if (opacity < 0) opacity = 0;
  if (opacity > 0.999f) opacity = 1.0f;
  if (!m_doc) return true;

  PDEFont font = nullptr;
  PDEColorSpace space = nullptr;
  PDEExtGState ext = nullptr;
  PDEText element = nullptr;
  PDPage page = nullptr;
  bool contentHeld = false;
  CStringA error;
  DURING
    ASFixedRect crop;
    page = PDDocAcquirePage(m_doc, pageNumber);
    PDPageGetCropBox(page, &crop);
    PDPageRelease(page);
    page = nullptr;

    // Narrow text is UTF-8 here: the font reads Windows Latin-1 bytes, so
    // the text goes in as those and the font says so.
    PDEFontAttrs attrs;
    std::memset(&attrs, 0, sizeof attrs);
    attrs.name = ASAtomFromString("Times-Roman");
    attrs.type = ASAtomFromString("Type1");
    attrs.encoding = ASAtomFromString("WinAnsiEncoding");
    font = PDEFontCreate(&attrs, sizeof attrs, 0, 255, nullptr, nullptr, attrs.encoding, nullptr, 0, 0, 0);
    space = PDEColorSpaceCreateFromName(ASAtomFromString(colorMode == 0 ? "DeviceGray" : "DeviceRGB"));
    ext = PDEExtGStateCreateNew(PDDocGetCosDoc(m_doc));
    PDEExtGStateSetOpacityFill(ext, FixedOf(opacity));
    PDEExtGStateSetOpacityStroke(ext, fixedOne);

    PDEGraphicState state;
    std::memset(&state, 0, sizeof state);
    state.fillColorSpec.space = space;
    state.strokeColorSpec.space = space;
    if (colorMode >= 1 && colorMode <= 3) {
      state.fillColorSpec.value.color[colorMode - 1] = FixedOf(0.9);
      state.strokeColorSpec.value.color[colorMode - 1] = FixedOf(0.9);
    }
    state.lineWidth = fixedOne;
    state.miterLimit = 10 * fixedOne;
    state.flatness = fixedOne;
    state.extGState = ext;

    double angle = rotation * 3.14 / 180.0;
    CStringA bytes = ToWinAnsi(ToWide(text));
    int dx = 0, dy = 0;
    MeasureStampTextOffset(bytes, font, fontSize, angle, state, dx, dy);
    ASFixed h = (crop.right - crop.left) / 2 + crop.left - dx * fixedOne;
    ASFixed v = (crop.top - crop.bottom) / 2 + crop.bottom - dy * fixedOne;
    ASFixedMatrix move{fixedOne, 0, 0, fixedOne, h, v};
    ASFixedMatrix turn{FixedOf(std::cos(angle)), FixedOf(std::sin(angle)), FixedOf(-std::sin(angle)),
                       FixedOf(std::cos(angle)), 0, 0};
    ASFixedMatrix size{fontSize * fixedOne, 0, 0, fontSize * fixedOne, 0, 0};
    ASFixedMatrix placed, matrix;
    ASFixedMatrixConcat(&placed, &move, &turn);
    ASFixedMatrixConcat(&matrix, &placed, &size);

    element = PDETextCreate();
    PDETextAdd(element, kPDETextRun, 0, reinterpret_cast<const ASUns8*>(static_cast<LPCSTR>(bytes)),
               bytes.GetLength(), font, &state, sizeof state, nullptr, 0, &matrix, nullptr);

    int from = allPages ? 0 : pageNumber;
    int to = allPages ? PDDocGetNumPages(m_doc) - 1 : pageNumber;
    for (int i = from; i <= to; ++i) {
      page = PDDocAcquirePage(m_doc, i);
      PDEContent content = PDPageAcquirePDEContent(page, SelfId());
      contentHeld = true;
      PDEContentAddElem(content, behind ? kPDEBeforeFirst : kPDEAfterLast, element);
      PDPageSetPDEContent(page, SelfId());
      contentHeld = false;
      PDPageReleasePDEContent(page, SelfId());
      PDPageNotifyContentsDidChange(page);
      PDPageRelease(page);
      page = nullptr;
    }
  HANDLER
    GetHostExceptionText(error);
    if (error.IsEmpty()) error = "An error occurred.";
  END_HANDLER
  if (page) {
    // A page that failed half-way may still hold its content.
    DURING
      if (contentHeld) PDPageReleasePDEContent(page, SelfId());
      PDPageRelease(page);
    HANDLER
    END_HANDLER
  }
  for (PDEObject o : {PDEObject(element), PDEObject(space), PDEObject(font), PDEObject(ext)})
    if (o) PDERelease(o);
  if (!error.IsEmpty()) AVAlertNote(error);
  return true;
}
