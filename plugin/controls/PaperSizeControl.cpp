/*
 * Draws a list of labelled rectangles, given in page units with y upward, scaled to the control
 * and centred in it. Each paint first works out the common bounds, the scale and the offsets, then
 * places the items with them in an off-screen bitmap and copies that to the screen. PageToClient
 * and ItemRect use the same stored values, so their answers match the last paint.
 */
#include "controls/PaperSizeControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/SystemUtils.h"

// The class library's static control has no run-time class record of its
// own; the chain goes on at the window class.
IMPLEMENT_DYNAMIC(CPaperSizeControl, CWnd)

BEGIN_MESSAGE_MAP(CPaperSizeControl, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

CPaperSizeControl::CPaperSizeControl() = default;
CPaperSizeControl::~CPaperSizeControl() { m_Bitmap.DeleteObject(); }

void CPaperSizeControl::ComputeScale() {
  if (m_Items.GetSize() == 0) {
    m_rcBounds = CRect(0, 0, 10, 10);
    m_dScale = 1.0;
    m_nOffsetX = m_nOffsetY = 0;
    return;
  }
  const PAPER_RECTANGLE& first = m_Items[0];
  // With y upward the top is the larger value, the reverse of a usual CRect. Its Height() is
  // therefore negative, and the extents below are taken with abs.
  m_rcBounds = CRect(std::min(first.left, first.right), std::max(first.top, first.bottom),
                     std::max(first.left, first.right), std::min(first.top, first.bottom));
  for (INT_PTR i = 0; i < m_Items.GetSize(); ++i) {
    const PAPER_RECTANGLE& item = m_Items[i];
    m_rcBounds.top = std::max<LONG>(m_rcBounds.top, item.top);
    m_rcBounds.left = std::min<LONG>(m_rcBounds.left, item.left);
    m_rcBounds.right = std::max<LONG>(m_rcBounds.right, item.right);
    m_rcBounds.bottom = std::min<LONG>(m_rcBounds.bottom, item.bottom);
  }
  GetClientRect(&m_rcClient);
  // Ten pixels are left free, and the + 1 avoids a division by zero for bounds of no extent. For a
  // 210 by 110 control and bounds of 612 by 792, sx is 200 / 613 = 0.326 and sy is 100 / 793 =
  // 0.126; the smaller fits both ways and keeps the proportions.
  double sx = double(std::abs(m_rcClient.Width()) - 10) / (std::abs(m_rcBounds.right - m_rcBounds.left) + 1);
  double sy = double(std::abs(m_rcClient.Height()) - 10) / (std::abs(m_rcBounds.bottom - m_rcBounds.top) + 1);
  m_dScale = std::min(sx, sy);
  // The offsets put the middle of the bounds on the middle of the control. In that example the
  // middle x, 306, scales to 38, and 105 - 38 gives an offset of 67.
  m_nOffsetX =
      (m_rcClient.right + m_rcClient.left) / 2 - int(std::trunc(((m_rcBounds.left + m_rcBounds.right) / 2) * m_dScale));
  m_nOffsetY = m_rcClient.bottom - (m_rcClient.bottom + m_rcClient.top) / 2 -
               int(std::trunc(((m_rcBounds.bottom + m_rcBounds.top) / 2) * m_dScale));
}

// y is counted up from the bottom of the client area, which turns the page's upward axis into the
// screen's downward one.
CPoint CPaperSizeControl::PageToClient(int x, int y) const {
  return CPoint(int(std::trunc(x * m_dScale)) + m_nOffsetX,
                m_rcClient.bottom - int(std::trunc(y * m_dScale)) - m_nOffsetY);
}

CRect CPaperSizeControl::ItemRect(const PAPER_RECTANGLE& item) const {
  CPoint a = PageToClient(item.left, item.top);
  CPoint b = PageToClient(item.right, item.bottom);
  CRect r(a, b);
  r.NormalizeRect();
  return r;
}

void CPaperSizeControl::OnPaint() {
  CPaintDC paintDC(this);
  CRect client;
  GetClientRect(&client);
  if (!m_Bitmap.GetSafeHandle()) m_Bitmap.CreateCompatibleBitmap(&paintDC, client.Width(), client.Height());
  // ItemRect below depends on this, so it has to come before the items are drawn.
  ComputeScale();
  CDC dc;
  dc.CreateCompatibleDC(&paintDC);
  CBitmap* oldBitmap = dc.SelectObject(&m_Bitmap);
  dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  CWnd* parent = GetParent();
  CFont* oldFont = parent && parent->GetFont() ? dc.SelectObject(parent->GetFont()) : nullptr;

  for (INT_PTR i = 0; i < m_Items.GetSize(); ++i) {
    const PAPER_RECTANGLE& item = m_Items[i];
    CRect r = ItemRect(item);
    if (item.filled) {
      // The shadow goes first, so the fill covers all of it but a strip two pixels wide at the
      // right and bottom. An unfilled item gets no shadow.
      if (item.shadow) {
        CRect shadow = r;
        shadow.OffsetRect(2, 2);
        dc.FillSolidRect(&shadow, item.shadowColor);
      }
      dc.FillSolidRect(&r, item.fillColor);
    }
    CPen pen(PS_SOLID, 1, item.borderColor);
    CPen* oldPen = dc.SelectObject(&pen);
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&r);
    dc.SelectObject(oldPen);
    if (oldBrush) dc.SelectObject(oldBrush);
    dc.SetBkMode(TRANSPARENT);
    UINT oldAlign = dc.SetTextAlign(TA_CENTER | TA_BASELINE);
    // The y given is that of the baseline, so 5 pixels below the centre brings the letters
    // themselves near the middle.
    dc.TextOut(r.CenterPoint().x, r.CenterPoint().y + 5, item.label);
    dc.SetTextAlign(oldAlign);
  }
  if (m_bShowIcon) {
    if (HICON icon = LoadIcon(GetModuleInstance(), MAKEINTRESOURCE(292))) dc.DrawIcon(0, client.bottom - 32, icon);
  }
  paintDC.BitBlt(0, 0, client.Width(), client.Height(), &dc, 0, 0, SRCCOPY);
  // The parent's font and the member bitmap are selected out before the memory context goes away.
  if (oldFont) dc.SelectObject(oldFont);
  dc.SelectObject(oldBitmap);
}
