/*
 * Paints one page of a document through an off-screen bitmap and turns a rectangle dragged over it
 * back into page coordinates. Each paint picks the part of the page to show, derives the
 * page-to-view matrix and its inverse from it, and records where the page lies in pixels. The
 * mouse handlers work from those results, so they describe the page as last painted. A finished
 * drag becomes either the area that the next paint zooms to or the marked area reported to the
 * selection callback. The bitmap is kept between paints until Refresh drops it.
 */
#include "controls/PageViewControl.h"

#include <algorithm>
#include <cmath>

#include "common/HostOwners.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/Geometry.h"

IMPLEMENT_DYNAMIC(CPageViewControl, CWnd)

BEGIN_MESSAGE_MAP(CPageViewControl, CStatic)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

namespace {

// The band spans the page from side to side but is this thin along the scroll, so that the side
// across decides the fit.
constexpr double kBandDepth = 10.0;  // points

// ASFixed holds 16 fraction bits: 0x00018000 is 1.5.
double ToDouble(ASFixed f) { return f / 65536.0; }

// A side in view space to whole pixels: rounded, negatives become 0.
int ToPixel(ASFixed f) {
  // Halves round up, so 2.5 gives 3. What lies left of or above the control is pulled to its edge:
  // -3 gives 0.
  double v = std::floor(ToDouble(f) + 0.5);
  return v < 0 ? 0 : int(v);
}

}  // namespace

CPageViewControl::CPageViewControl() : m_hZoomCursor(LoadCursor(nullptr, IDC_ARROW)) {
  // An undefined rectangle means "not set"; AreaInView tests m_ViewArea this way to tell whether a
  // zoom is in force.
  SetRectUndefined(m_VisiblePageArea);
  SetRectUndefined(m_CropBox);
  SetRectUndefined(m_ViewArea);
  m_DragBrush.CreateSolidBrush(RGB(255, 0, 255));
}

CPageViewControl::~CPageViewControl() {
  m_DragBrush.DeleteObject();
  m_Bitmap.DeleteObject();
}

// Dropping the bitmap makes the next paint create one at the current client size. This may be
// called before the window exists.
void CPageViewControl::Refresh() {
  m_Bitmap.DeleteObject();
  if (GetSafeHwnd()) Invalidate();
}

// This ends a zoom but leaves m_MarkedArea alone. It does not repaint, so the change shows at the
// next paint.
void CPageViewControl::ClearSelection() { SetRectUndefined(m_ViewArea); }

PDDoc CPageViewControl::DocumentShown() const {
  if (m_pdDoc) return m_pdDoc;
  AVDoc active = AVAppGetActiveDoc();
  return active ? AVDocGetPDDoc(active) : nullptr;
}

// FALSE also covers a negative page index, no document and a page that cannot be obtained or
// counted. The size test guards the read of entry 1.
BOOL CPageViewControl::PageHasText() {
  if (m_nPageIndex < 0) return FALSE;
  PDDoc doc = DocumentShown();
  if (!doc) return FALSE;
  CAcrobatDoc wrapper(doc, true);
  CAcrobatPage page;
  if (!wrapper.GetPage(page, m_nPageIndex)) return FALSE;
  CDWordArray census;
  if (!page.CountElementKinds(census)) return FALSE;
  return census.GetSize() > 1 && census[1] > 0;
}

// This uses the matrix of the moment, so DrawPage must set m_PageToView first. Page y grows upward
// and view y downward, so the sides are put in order afterwards.
CRect CPageViewControl::ToPixels(const ASFixedRect& r) const {
  ASFixedRect v;
  ASFixedMatrixTransformRect(&v, &m_PageToView, &r);
  CRect out(ToPixel(v.left), ToPixel(v.top), ToPixel(v.right), ToPixel(v.bottom));
  out.NormalizeRect();
  return out;
}

// The part of the page to fit in the control: the chosen view area, a
// band of the crop box at the scroll position in band mode, or else the
// whole crop box. Sets how much of the page the band shows.
ASFixedRect CPageViewControl::AreaInView(const CRect& client, int rotation) {
  m_dVisibleFraction = 0;
  ASFixedRect area = m_CropBox;
  if (IsRectDefined(m_ViewArea)) {
    area = m_ViewArea;
  } else if (m_nViewMode == 1 && client.Width() > 0) {
    // k is the control's height for each unit of width. With the page's width W fitted, k * W of
    // its height is visible and the rest, e, has to be scrolled; p runs from 0 at the start of the
    // page to 1 at its end.
    double k = double(client.Height()) / client.Width();
    double L = ToDouble(m_CropBox.left), T = ToDouble(m_CropBox.top);
    double R = ToDouble(m_CropBox.right), B = ToDouble(m_CropBox.bottom);
    double W = R - L, H = T - B, p = m_dScrollPos;
    // A crop box of no height (or no width) has no band to scroll: it is
    // shown whole, all of it visible.
    auto fraction = [](double e, double length) { return length > 0 ? 1 - e / length : 1.0; };
    switch (rotation) {
      // For a 600 by 800 page in a 300 by 200 control, k * W is 400 and e is 400. At p = 0.5 the
      // band starts at 800 - 200 = 600 and ends at 590, and the visible fraction is 1 - 400 / 800
      // = 0.5.
      case 0: {
        double e = std::max(0.0, H - k * W);
        double top = T - e * p;
        area = {m_CropBox.left, FixedFromDouble(top), m_CropBox.right, FixedFromDouble(top - kBandDepth)};
        m_dVisibleFraction = fraction(e, H);
        break;
      }
      // On a page turned sideways the width runs down the view, so W and H change places and the
      // scroll moves along x from the left edge.
      case 90: {
        double e = std::max(0.0, W - k * H);
        double left = L + e * p;
        area = {FixedFromDouble(left), m_CropBox.top, FixedFromDouble(left + kBandDepth), m_CropBox.bottom};
        m_dVisibleFraction = fraction(e, W);
        break;
      }
      // Upside down, the view starts at the page's bottom edge and scrolls towards larger y.
      case 180: {
        double e = std::max(0.0, H - k * W);
        double top = B + e * p;
        area = {m_CropBox.left, FixedFromDouble(top), m_CropBox.right, FixedFromDouble(top + kBandDepth)};
        m_dVisibleFraction = fraction(e, H);
        break;
      }
      // Here the view starts at the page's right edge and scrolls towards smaller x.
      case 270: {
        double e = std::max(0.0, W - k * H);
        double left = R - e * p;
        area = {FixedFromDouble(left), m_CropBox.top, FixedFromDouble(left - kBandDepth), m_CropBox.bottom};
        m_dVisibleFraction = fraction(e, W);
        break;
      }
      default: break;
    }
    if ((rotation == 0 || rotation == 180) && !(H > 0)) area = m_CropBox;
    if ((rotation == 90 || rotation == 270) && !(W > 0)) area = m_CropBox;
  }
  return area;
}

// Frames the marked area in red.
void CPageViewControl::DrawMarkedArea(CDC& dc) {
  CRect marked = ToPixels(m_MarkedArea);
  CPen red(PS_SOLID, 1, RGB(255, 0, 0));
  CPen* oldPen = dc.SelectObject(&red);
  // An empty brush keeps Rectangle from filling over the page. The old pen goes back before `red`
  // is destroyed, since a pen must not be deleted while selected.
  CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
  dc.Rectangle(&marked);
  dc.SelectObject(oldPen);
  if (oldBrush) dc.SelectObject(oldBrush);
}

bool CPageViewControl::DrawPage(CDC& dc, const CRect& client) {
  PDDoc doc = DocumentShown();
  if (!doc || m_nPageIndex < 0) return false;
  bool drawn = false;
  HostPage page;
  // A damaged page raises inside the frame: the page is released and the
  // control shows that there is nothing to show instead of failing to paint.
  DURING
    int count = PDDocGetNumPages(doc);
    if (count > 0) {
      // The corrected index is stored, so the callbacks report the page really shown: index 12 in
      // a document of 10 pages becomes 9.
      m_nPageIndex = std::clamp(m_nPageIndex, 0, count - 1);
      page.reset(PDDocAcquirePage(doc, m_nPageIndex));
      PDPageGetCropBox(page.get(), &m_CropBox);
      int rotation = PDPageGetRotate(page.get());
      ASFixedRect view{0, 0, FixedFromDouble(client.Width()), FixedFromDouble(client.Height())};
      ASFixedRect area = AreaInView(client, rotation);
      if (::GetPageToViewMatrix(view, area, rotation, m_PageToView)) {
        ASFixedMatrixInvert(&m_ViewToPage, &m_PageToView);
        m_rcPage = ToPixels(m_CropBox);
        // The saved state undoes the clip to the page, so that it does not cut the frame of the
        // marked area drawn later.
        dc.SaveDC();
        // Only a page that shows is drawn (a paint nobody sees shows nothing).
        if (dc.IntersectClipRect(&m_rcPage) != NULLREGION)
          PDPageDrawContentsToWindow(page.get(), nullptr, dc.m_hDC, false, &m_PageToView, nullptr, nullptr, nullptr);
        dc.RestoreDC(-1);
        ASFixedRect clientFixed{0, 0, FixedFromDouble(client.Width()), FixedFromDouble(client.Height())};
        // The whole client area is mapped back, so the result reaches beyond the page where the
        // control shows margins around it.
        ASFixedMatrixTransformRect(&m_VisiblePageArea, &m_ViewToPage, &clientFixed);
        if (m_bShowMarkedArea) DrawMarkedArea(dc);
        drawn = true;
      }
    }
    HANDLER
    drawn = false;
  END_HANDLER
  return drawn;
}

void CPageViewControl::DrawNoPreview(CDC& dc, const CRect& client) {
  SetRectUndefined(m_VisiblePageArea);
  CWnd* parent = GetParent();
  CFont* oldFont = parent && parent->GetFont() ? dc.SelectObject(parent->GetFont()) : nullptr;
  const CString text("No Preview Available");
  CRect measured(0, 0, 0, 0);
  dc.DrawText(text, &measured, DT_CALCRECT);
  // A text 120 wide in a control 200 wide is moved right by 40. DT_CALCRECT above only measured
  // it.
  measured.OffsetRect(client.left + (client.Width() - measured.Width()) / 2, client.top + client.Height() / 2 - 4);
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText(text, &measured, DT_LEFT | DT_NOCLIP);
  if (oldFont) dc.SelectObject(oldFont);
}

void CPageViewControl::OnPaint() {
  CPaintDC paintDC(this);
  CRect client;
  GetClientRect(&client);
  // The bitmap is made from the paint context because a new memory context is monochrome, and so
  // would be a bitmap compatible with it.
  if (!m_Bitmap.GetSafeHandle()) m_Bitmap.CreateCompatibleBitmap(&paintDC, client.Width(), client.Height());
  CDC dc;
  dc.CreateCompatibleDC(&paintDC);
  CBitmap* oldBitmap = dc.SelectObject(&m_Bitmap);
  // The off-screen copy is drawn where the paint shows, no further.
  CRect shown;
  if (paintDC.GetClipBox(&shown) != ERROR) dc.IntersectClipRect(&shown);
  dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  // A page that failed midway may have left marks, so the background is filled again before the
  // message is drawn.
  if (!DrawPage(dc, client)) {
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    DrawNoPreview(dc, client);
  }
  paintDC.BitBlt(0, 0, client.Width(), client.Height(), &dc, 0, 0, SRCCOPY);
  dc.SelectObject(oldBitmap);
  // The callback runs after the copy to the screen, and also when no page could be shown.
  if (m_pfnPaintCallback) m_pfnPaintCallback(m_nPageIndex, m_pPaintClientData);
}

void CPageViewControl::OnLButtonDown(UINT flags, CPoint point) {
  if (!m_bDragging && m_bSelectionAllowed) {
    // Capture keeps the moves and the button release coming here when the mouse leaves the
    // control.
    SetCapture();
    m_bDragging = TRUE;
    m_ptDragStart = point;
    m_rcRubberBand = CRect(point, point);
    CDC* dc = GetDC();
    dc->DrawDragRect(&m_rcRubberBand, CSize(1, 1), nullptr, CSize(1, 1), &m_DragBrush, &m_DragBrush);
    ReleaseDC(dc);
  }
  CStatic::OnLButtonDown(flags, point);
}

void CPageViewControl::OnMouseMove(UINT flags, CPoint point) {
  if ((flags & MK_LBUTTON) && m_bDragging) {
    CRect r(m_ptDragStart, point);
    r.NormalizeRect();
    CRect client;
    GetClientRect(&client);
    r.IntersectRect(&r, &m_rcPage);
    r.IntersectRect(&r, &client);
    if (r != m_rcRubberBand) {
      CDC* dc = GetDC();
      // DrawDragRect erases the previous frame by drawing it again, so it needs exactly the
      // rectangle drawn last; m_rcRubberBand keeps it.
      dc->DrawDragRect(&r, CSize(1, 1), &m_rcRubberBand, CSize(1, 1), &m_DragBrush, &m_DragBrush);
      ReleaseDC(dc);
      m_rcRubberBand = r;
    }
  }
  CStatic::OnMouseMove(flags, point);
}

void CPageViewControl::OnLButtonUp(UINT flags, CPoint point) {
  if (m_bDragging) {
    CRect r(m_ptDragStart, point);
    r.NormalizeRect();
    r.IntersectRect(&r, &m_rcPage);
    ReleaseCapture();
    m_bDragging = FALSE;
    // A plain click or a drag one pixel thin changes no area, though the selection callback below
    // still runs, with the marked area as it was.
    if (r.Width() > 1 && r.Height() > 1) {
      ASFixedRect view{FixedFromDouble(r.left), FixedFromDouble(r.top), FixedFromDouble(r.right),
                       FixedFromDouble(r.bottom)};
      ASFixedRect area;
      ASFixedMatrixTransformRect(&area, &m_ViewToPage, &view);
      if (m_bZoomMode) m_ViewArea = area;
      else m_MarkedArea = area;
    }
    // The repaint also wipes the last drag frame, which is not erased here.
    Invalidate();
    if (!m_bZoomMode && m_pfnSelectionCallback)
      m_pfnSelectionCallback(m_MarkedArea, m_nPageIndex, m_pSelectionClientData);
  }
  CStatic::OnLButtonUp(flags, point);
}

BOOL CPageViewControl::OnMouseWheel(UINT flags, short delta, CPoint point) {
  return CStatic::OnMouseWheel(flags, delta, point);
}

BOOL CPageViewControl::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  if (hitTest == HTCLIENT && m_nPageIndex >= 0 && m_bSelectionAllowed) {
    ::SetCursor(m_bZoomMode ? m_hZoomCursor : LoadCursor(nullptr, IDC_CROSS));
    return TRUE;
  }
  return CStatic::OnSetCursor(wnd, hitTest, message);
}
