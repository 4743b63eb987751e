// CAcrobatDoc operations that make pages out of other pages or out of text:
// duplicating pages, dividing a page into parts, appending a page of text
// lines, and stamping a centred text on pages.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/Geometry.h"
#include "document/TextStamp.h"

namespace {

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

// A part of the page as displayed (fractions of the shown width from the
// left and of the shown height from the top) as a rectangle of the page's
// own space, for the page's crop box and rotation: the shown top is the
// page's left for /Rotate 90, its bottom for 180 and its right for 270.
ASFixedRect PageRectOfShownPart(const ASFixedRect& crop, int rotation, double left, double top, double right,
                                double bottom) {
  const double l = crop.left / 65536.0, b = crop.bottom / 65536.0, r = crop.right / 65536.0, t = crop.top / 65536.0;
  const double w = r - l, h = t - b;
  auto point = [&](double u, double v, double& x, double& y) {
    switch (rotation) {
      case 90:
        x = l + v * w;
        y = b + u * h;
        break;
      case 180:
        x = r - u * w;
        y = b + v * h;
        break;
      case 270:
        x = r - v * w;
        y = t - u * h;
        break;
      default:
        x = l + u * w;
        y = t - v * h;
        break;
    }
  };
  double x1, y1, x2, y2;
  point(left, top, x1, y1);
  point(right, bottom, x2, y2);
  return ASFixedRect{FixedOf(std::min(x1, x2)), FixedOf(std::max(y1, y2)), FixedOf(std::max(x1, x2)),
                     FixedOf(std::min(y1, y2))};
}

// The parts of a page for division types 1 (halves) and 2 (quarters), in
// reading order of the page as displayed: a page shown wide is cut into a
// left and a right half, any other into a top and a bottom half, and for
// quarters each half again by its own longer shown side.
bool AutomaticPieces(CAcrobatPage& page, const ASFixedRect& crop, int type,
                     CArray<ASFixedRect, const ASFixedRect&>& pieces) {
  if (type != 1 && type != 2) return false;
  const int rotation = page.GetRotation();
  const bool sideways = rotation == 90 || rotation == 270;
  double shownWidth = std::fabs((crop.right - crop.left) / 65536.0);
  double shownHeight = std::fabs((crop.top - crop.bottom) / 65536.0);
  if (sideways) std::swap(shownWidth, shownHeight);
  struct Part {
    double left, top, right, bottom;
  };
  // Halves of a shown part, first the one read first.
  auto halves = [&](const Part& p, Part& first, Part& second) {
    first = second = p;
    if ((p.right - p.left) * shownWidth > (p.bottom - p.top) * shownHeight) {
      first.right = second.left = (p.left + p.right) / 2;
    } else {
      first.bottom = second.top = (p.top + p.bottom) / 2;
    }
  };
  Part first, second;
  halves(Part{0, 0, 1, 1}, first, second);
  std::vector<Part> parts = {first, second};
  if (type == 2) {
    Part a1, a2, b1, b2;
    halves(first, a1, a2);
    halves(second, b1, b2);
    parts = {a1, a2, b1, b2};
  }
  for (const Part& p : parts) pieces.Add(PageRectOfShownPart(crop, rotation, p.left, p.top, p.right, p.bottom));
  return true;
}

// A part of a divided page shows its area through its crop box; the media
// box stays whole, so the part can be widened again by changing its crop
// box. Trim, bleed and art boxes the page had are cut to the part too.
void ShowPart(CAcrobatPage& part, const ASFixedRect& area, const ASFixedRect* trim, const ASFixedRect* bleed,
              const ASFixedRect* art) {
  auto cut = [&](const ASFixedRect& box) {
    return ASFixedRect{std::max(box.left, area.left), std::min(box.top, area.top), std::min(box.right, area.right),
                       std::max(box.bottom, area.bottom)};
  };
  part.SetCropBox(area);
  if (trim) part.SetTrimBox(cut(*trim));
  if (bleed) part.SetBleedBox(cut(*bleed));
  if (art) part.SetArtBox(cut(*art));
}

void BeginProgress(ProgressMonitor monitor, void* data, int duration, LPCWSTR text) {
  if (!monitor) return;
  if (monitor->beginOperation) monitor->beginOperation(data);
  if (monitor->setDuration) monitor->setDuration(duration, data);
  if (monitor->setText) {
    HostTextOwner t(ASTextFromUnicode(reinterpret_cast<const ASUTF16Val*>(text), kUTF16HostEndian));
    monitor->setText(t.get(), data);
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
  BeginProgress(monitor, m_progressClientData, (lastPage - firstPage + 1) * copies, u"Duplicating pages...");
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

    // The boxes the page itself has (not the ones a reader would default).
    ASFixedRect boxes[3];
    bool has[3] = {};
    const char* names[3] = {"TrimBox", "BleedBox", "ArtBox"};
    for (int b = 0; b < 3; ++b) has[b] = PDPageGetBox(page.GetPage(), ASAtomFromString(names[b]), &boxes[b]);
    auto show = [&](CAcrobatPage& part, const ASFixedRect& area) {
      ShowPart(part, area, has[0] ? &boxes[0] : nullptr, has[1] ? &boxes[1] : nullptr, has[2] ? &boxes[2] : nullptr);
    };
    for (INT_PTR i = 1; i < pieces.GetSize(); ++i) {
      CAcrobatPage part;
      if (!CreatePage(part, afterPage + static_cast<int>(i) - 1, media)) E_RETURN(false);
      CopyPageLook(page, part);
      show(part, pieces[i]);
      if (!part.CopyContentFrom(page)) E_RETURN(false);
    }
    if (pieces.GetSize() > 0) show(page, pieces[0]);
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
  ASFixedRect box{0, 0, 0, 0};
  {
    HostElement element(PDETextCreate());
    ASFixedMatrix size{fontSize * fixedOne, 0, 0, fontSize * fixedOne, 0, 0};
    PDETextAdd(element.get(), kPDETextRun, 0, reinterpret_cast<const ASUns8*>(static_cast<LPCSTR>(text)),
               text.GetLength(), font, &state, sizeof state, nullptr, 0, &size, nullptr);
    PDETextGetBBox(element.get(), kPDETextRun, 0, &box);
  }
  double w = (box.right - box.left) / 65536.0, h = (box.top - box.bottom) / 65536.0;
  double a = std::atan2(h, w) + angle;
  double half = std::sqrt(w * w + h * h) / 2;
  x = static_cast<int>(std::cos(a) * half);
  y = static_cast<int>(std::sin(a) * half);
}

// Always true: the callers stamp as a courtesy and go on whatever happens;
// a host error is shown to the user instead.
bool CAcrobatDoc::AddTextStamp(bool allPages, int pageNumber, const CStringW& text, int fontSize, int rotation,
                               int colorMode, float opacity, bool behind) {
  if (text.IsEmpty()) return true;
  if (opacity < 0) opacity = 0;
  if (opacity > 0.999f) opacity = 1.0f;
  if (!m_doc) return true;

  HostElement font;
  HostElement space;
  HostElement ext;
  HostElement element;
  CStringA error;
  DURING
    ASFixedRect crop;
    PDPageGetCropBox(HostPage(PDDocAcquirePage(m_doc, pageNumber)).get(), &crop);

    // The font reads Windows Latin-1 bytes, so the text goes in as those
    // and the font says so.
    PDEFontAttrs attrs;
    std::memset(&attrs, 0, sizeof attrs);
    attrs.name = ASAtomFromString("Times-Roman");
    attrs.type = ASAtomFromString("Type1");
    attrs.encoding = ASAtomFromString("WinAnsiEncoding");
    font.reset(PDEFontCreate(&attrs, sizeof attrs, 0, 255, nullptr, nullptr, attrs.encoding, nullptr, 0, 0, 0));
    space.reset(PDEColorSpaceCreateFromName(ASAtomFromString(colorMode == 0 ? "DeviceGray" : "DeviceRGB")));
    ext.reset(PDEExtGStateCreateNew(PDDocGetCosDoc(m_doc)));
    PDEExtGStateSetOpacityFill(ext.get(), FixedOf(opacity));
    PDEExtGStateSetOpacityStroke(ext.get(), fixedOne);

    PDEGraphicState state;
    std::memset(&state, 0, sizeof state);
    state.fillColorSpec.space = space.get();
    state.strokeColorSpec.space = space.get();
    if (colorMode >= 1 && colorMode <= 3) {
      state.fillColorSpec.value.color[colorMode - 1] = FixedOf(0.9);
      state.strokeColorSpec.value.color[colorMode - 1] = FixedOf(0.9);
    }
    state.lineWidth = fixedOne;
    state.miterLimit = 10 * fixedOne;
    state.flatness = fixedOne;
    state.extGState = ext.get();

    double angle = rotation * 3.14 / 180.0;
    CStringA bytes = ToWinAnsi(text);
    int dx = 0, dy = 0;
    MeasureStampTextOffset(bytes, font.get(), fontSize, angle, state, dx, dy);
    ASFixed h = (crop.right - crop.left) / 2 + crop.left - dx * fixedOne;
    ASFixed v = (crop.top - crop.bottom) / 2 + crop.bottom - dy * fixedOne;
    ASFixedMatrix move{fixedOne, 0, 0, fixedOne, h, v};
    ASFixedMatrix turn{
        FixedOf(std::cos(angle)), FixedOf(std::sin(angle)), FixedOf(-std::sin(angle)), FixedOf(std::cos(angle)), 0, 0};
    ASFixedMatrix size{fontSize * fixedOne, 0, 0, fontSize * fixedOne, 0, 0};
    ASFixedMatrix placed, matrix;
    ASFixedMatrixConcat(&placed, &move, &turn);
    ASFixedMatrixConcat(&matrix, &placed, &size);

    element.reset(PDETextCreate());
    PDETextAdd(element.get(), kPDETextRun, 0, reinterpret_cast<const ASUns8*>(static_cast<LPCSTR>(bytes)),
               bytes.GetLength(), font.get(), &state, sizeof state, nullptr, 0, &matrix, nullptr);

    int from = allPages ? 0 : pageNumber;
    int to = allPages ? PDDocGetNumPages(m_doc) - 1 : pageNumber;
    for (int i = from; i <= to; ++i) {
      // A page that fails half-way gives its content and itself back too.
      HostPage page(PDDocAcquirePage(m_doc, i));
      HostPageContent content(page.get(), SelfId());
      PDEContentAddElem(content.get(), behind ? kPDEBeforeFirst : kPDEAfterLast, element.get());
      PDPageSetPDEContent(page.get(), SelfId());
      content.reset();
      PDPageNotifyContentsDidChange(page.get());
    }
    HANDLER
    GetHostExceptionText(error);
    if (error.IsEmpty()) error = "An error occurred.";
  END_HANDLER
  if (!error.IsEmpty()) AVAlertNote(error);
  return true;
}
