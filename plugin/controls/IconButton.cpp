/*
 * Draws a push button with a label and an icon, and shows a tip for it by painting straight onto
 * the owner window instead of opening another window. DrawItem measures the label, has it placed
 * with the icon, then draws both, the edges and the mnemonic underline. Separately, a hit test
 * shows the tip and a mouse move outside the button, a press or destruction takes it away. ShowTip
 * saves the pixels it covers and HideTip puts them back, and m_bTipShown tells whether that saved
 * copy exists.
 */
#include "controls/IconButton.h"

#include "common/SystemUtils.h"
#include "win/WinUser.h"

// Deletes the first "&" and returns where it stood, which is then the index of the marked
// character: "Sa&ve" becomes "Save" and gives 2, the "v". Without a marker the result is -1.
int RemoveMnemonicMarker(CString& text) {
  int pos = text.Find('&');
  if (pos >= 0) text.Delete(pos, 1);
  return pos;
}

BEGIN_MESSAGE_MAP(CIconButton, CButton)
ON_WM_MOUSEMOVE()
ON_WM_NCHITTEST()
END_MESSAGE_MAP()

CIconButton::CIconButton()
    : m_nIconWidth(GetSystemMetrics(SM_CXICON)),
      m_nIconHeight(GetSystemMetrics(SM_CYICON)),
      m_crText(GetSysColor(COLOR_BTNTEXT)) {}

CIconButton::~CIconButton() {
  // Also frees the saved bitmap and its DC if the tip is still up.
  HideTip();
  m_Font.DeleteObject();
}

void CIconButton::RecreateFont() {
  // A CFont must let go of its old font before it can hold a new one.
  m_Font.DeleteObject();
  m_Font.CreateFont(m_nFontHeight, m_nFontWidth, 0, 0, m_nFontWeight, m_bItalic, m_bUnderline, m_bStrikeOut, m_nCharSet,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, m_nPitchAndFamily, m_strFaceName);
}

void CIconButton::DrawItem(LPDRAWITEMSTRUCT item) {
  CDC* dc = CDC::FromHandle(item->hDC);
  CRect rect(item->rcItem);
  UINT state = item->itemState;
  bool pressed = (state & ODS_SELECTED) != 0;
  bool disabled = (state & ODS_DISABLED) != 0;
  // Hidden before any drawing, since restoring the saved pixels later could paint over the fresh
  // button.
  if (pressed && m_bTipEnabled && m_bTipShown) HideTip();

  dc->FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE));
  dc->DrawFrameControl(&rect, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));

  // Without a font of its own the button draws in whatever font the DC carries. The previous font
  // is selected back at the end because the DC is only lent to this call.
  CFont* oldFont = m_Font.GetSafeHandle() ? dc->SelectObject(&m_Font) : nullptr;
  CString text;
  GetWindowText(text);
  int marker = -1;
  CSize extent(0, 0);
  if (!text.IsEmpty()) {
    // The marker goes before measuring, otherwise its width would push the label off centre and
    // TextOut would draw it.
    marker = RemoveMnemonicMarker(text);
    extent = dc->GetTextExtent(text);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_crText);
  }
  CPoint textAt(0, 0), iconAt(0, 0);
  PlaceTextAndIcon(rect, extent, !text.IsEmpty(), &textAt, &iconAt);
  // A pressed button's content moves one pixel right and down, so that it seems to sink with the
  // frame.
  if (pressed) {
    textAt.Offset(1, 1);
    iconAt.Offset(1, 1);
  }
  textAt.Offset(rect.left, rect.top);
  iconAt.Offset(rect.left, rect.top);
  DrawTextAndIcon(dc, text, extent, textAt, iconAt, disabled);
  DrawFocusAndPressedEdges(dc, rect, state, pressed);
  // The length check covers a marker at the very end: "Save&" gives 4 with only 4 characters left,
  // so there is nothing to underline.
  if (marker >= 0 && !text.IsEmpty() && marker < text.GetLength() && !disabled)
    UnderlineMnemonic(dc, text, marker, textAt);
  if (oldFont) dc->SelectObject(oldFont);
}

// A size of 0 draws the icon at 32 pixels, and it is placed at the size it is
// drawn at, so that it sits centred.
int CIconButton::DrawnIconWidth() const { return m_nIconWidth ? m_nIconWidth : 32; }
int CIconButton::DrawnIconHeight() const { return m_nIconHeight ? m_nIconHeight : 32; }

// With a label the icon sits at one side and the label is centred in what
// is left; without one the icon is centred. Positions are relative to rect.
void CIconButton::PlaceTextAndIcon(const CRect& rect, CSize extent, bool hasText, CPoint* textAt,
                                   CPoint* iconAt) const {
  // For a button 120 by 40 with a 32 pixel icon and a label of 50 by 16, the icon goes to x = 6
  // and the label to (120 - 32) / 2 - 25 + 32 = 51, the centre of the space from 32 to 120. With
  // the icon at the right, the label goes to 19 and the icon to 82.
  const int iconWidth = DrawnIconWidth();
  const int iconHeight = DrawnIconHeight();
  if (hasText) {
    textAt->y = rect.bottom / 2 - extent.cy / 2;
    // Without an icon the label is centred over the full width. The icon position is still
    // computed but nothing is drawn there.
    if (m_nIconID) {
      textAt->x = (rect.right - iconWidth) / 2 - extent.cx / 2 + (m_bIconAtRight ? 0 : iconWidth);
    } else {
      textAt->x = rect.right / 2 - extent.cx / 2;
    }
    iconAt->y = (rect.bottom - rect.top - iconHeight + 1) / 2;
    iconAt->x = m_bIconAtRight ? rect.right - iconWidth - 6 : 6;
  } else {
    iconAt->y = (rect.bottom - iconHeight) / 2;
    iconAt->x = (rect.right - iconWidth) / 2;
  }
}

// Draws the label and the icon, greyed when the button is disabled.
void CIconButton::DrawTextAndIcon(CDC* dc, const CString& text, CSize extent, CPoint textAt, CPoint iconAt,
                                  bool disabled) {
  const int iconWidth = DrawnIconWidth();
  const int iconHeight = DrawnIconHeight();
  // Read at the size it is drawn at, not shared: a shared icon keeps the size
  // of its first load, and another window may have loaded this one smaller.
  HICON icon = m_nIconID ? static_cast<HICON>(LoadImageA(GetModuleInstance(), MAKEINTRESOURCEA(m_nIconID), IMAGE_ICON,
                                                         iconWidth, iconHeight, 0))
                         : nullptr;
  if (disabled) {
    // The length of 0 tells DrawStateA to take the text up to its terminating null.
    if (!text.IsEmpty())
      DrawStateA(dc->m_hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text)), 0, textAt.x,
                 textAt.y, extent.cx, extent.cy, DST_PREFIXTEXT | DSS_DISABLED);
    if (icon) {
      // The monochrome copy is a separate icon with its own handle, so it is destroyed here and
      // the loaded one at the end.
      auto mono = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, iconWidth, iconHeight, LR_MONOCHROME));
      DrawStateA(dc->m_hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(mono), 0, iconAt.x, iconAt.y, iconWidth,
                 iconHeight, DST_ICON | DSS_DISABLED);
      DestroyIcon(mono);
    }
  } else {
    if (!text.IsEmpty()) dc->TextOut(textAt.x, textAt.y, text);
    if (icon) DrawIconEx(dc->m_hDC, iconAt.x, iconAt.y, icon, iconWidth, iconHeight, 0, nullptr, DI_NORMAL);
  }
  // The icon is loaded anew on each draw and is not shared, so leaving it would lose a handle with
  // every repaint.
  if (icon) DestroyIcon(icon);
}

// The focus frame and rectangle, and the sunken edge of a pressed button.
void CIconButton::DrawFocusAndPressedEdges(CDC* dc, const CRect& rect, UINT state, bool pressed) {
  // The dark frame lies on the outermost pixels, and the dotted focus rectangle 4 pixels further
  // in.
  if (state & ODS_FOCUS) {
    CBrush frame;
    frame.CreateSolidBrush(GetSysColor(COLOR_3DDKSHADOW));
    dc->FrameRect(&rect, &frame);
    CRect focus = rect;
    focus.DeflateRect(4, 4);
    dc->DrawFocusRect(&focus);
  }
  if (pressed) {
    CPen dark(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    CPen light(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    CPen* oldPen = dc->SelectObject(&dark);
    // One continuous path: up the left side and along the top in the dark colour, then down the
    // right side and back along the bottom in the light one. Each LineTo starts where the last
    // ended, so the order and the pen change between them matter.
    dc->MoveTo(rect.left, rect.bottom - 1);
    dc->LineTo(rect.left, rect.top);
    dc->LineTo(rect.right - 1, rect.top);
    dc->SelectObject(&light);
    dc->LineTo(rect.right - 1, rect.bottom - 1);
    dc->LineTo(rect.left, rect.bottom - 1);
    dc->SelectObject(oldPen);
  }
}

// Underlines the character the removed "&" marked.
void CIconButton::UnderlineMnemonic(CDC* dc, const CString& text, int marker, CPoint textAt) {
  // The width of the text before the marked character gives the start of the line: for "Save" with
  // marker 2, the width of "Sa".
  CSize before = dc->GetTextExtent(text.Left(marker));
  // The marked character, whole even when it takes several bytes.
  int length = 1;
  while (marker + length < text.GetLength() && (BYTE(text[marker + length]) & 0xC0) == 0x80) ++length;
  CSize marked = dc->GetTextExtent(text.Mid(marker, length));
  CPen pen(PS_SOLID, 1, m_crText);
  CPen* oldPen = dc->SelectObject(&pen);
  int y = textAt.y + marked.cy;
  dc->MoveTo(textAt.x + before.cx, y);
  dc->LineTo(textAt.x + before.cx + marked.cx, y);
  // The old pen must be back in the DC before the local pen is destroyed.
  dc->SelectObject(oldPen);
}

// The window the tip is painted on. Showing and hiding must get the same one, because the saved
// rectangle is in its client coordinates.
CWnd* CIconButton::TipOwner() const {
  CWnd* owner = GetOwner();
  return owner ? owner : GetParent();
}

// While the tip holds the capture, moves outside the button arrive here too, with points beyond
// the client area. That is how the button notices that the pointer has left.
void CIconButton::OnMouseMove(UINT flags, CPoint point) {
  CRect client;
  GetClientRect(&client);
  if (!client.PtInRect(point)) {
    HideTip();
    // Releases the capture only if this button holds it, so another window's capture is left
    // alone.
    if (GetCapture() == this) ReleaseCapture();
  }
  CButton::OnMouseMove(flags, point);
}

// The hit test comes before the mouse move and carries screen coordinates, which ShowTip expects
// in m_ptMouse. The answer itself is the base class's.
LRESULT CIconButton::OnNcHitTest(CPoint point) {
  if (m_bTipEnabled && !m_bTipShown) {
    m_ptMouse = point;
    ShowTip();
  }
  return CButton::OnNcHitTest(point);
}

void CIconButton::ShowTip() {
  CWnd* owner = TipOwner();
  CWnd* parent = GetParent();
  if (!owner || !parent || m_bTipShown) return;
  SetCapture();
  CDC* parentDC = parent->GetDC();
  CSize size = parentDC->GetTextExtent(m_strTipText);
  parent->ReleaseDC(parentDC);
  // Leaves 4 spare pixels each way for the frame: text of 60 by 16 gives a tip of 64 by 20.
  m_nTipWidth = size.cx + 4;
  m_nTipHeight = size.cy + 4;

  CRect tip(0, 0, m_nTipWidth, m_nTipHeight);
  tip.OffsetRect(m_ptMouse);
  CRect parentRect;
  parent->GetWindowRect(&parentRect);
  // Keeps the tip 5 pixels inside the parent's right edge. With that edge at 500, a tip from 460
  // to 540 shifts by 540 - 495 = 45 and ends at 495.
  if (tip.right > parentRect.right) {
    int shift = tip.right - (parentRect.right - 5);
    tip.OffsetRect(-shift, 0);
  }
  // From here on the rectangle is in the owner's client coordinates, which both the drawing and
  // the later restore use.
  owner->ScreenToClient(&tip);
  m_rcTip = tip;

  // Keep what lies under the tip, then draw it.
  CDC* ownerDC = owner->GetDC();
  m_hSaveDC = CreateCompatibleDC(ownerDC->m_hDC);
  m_hSaveBitmap = CreateCompatibleBitmap(ownerDC->m_hDC, tip.Width(), tip.Height());
  m_hOldBitmap = SelectObject(m_hSaveDC, m_hSaveBitmap);
  BitBlt(m_hSaveDC, 0, 0, tip.Width(), tip.Height(), ownerDC->m_hDC, tip.left, tip.top, SRCCOPY);

  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  CBrush brush(RGB(255, 255, 0));
  CPen* oldPen = ownerDC->SelectObject(&pen);
  CBrush* oldBrush = ownerDC->SelectObject(&brush);
  ownerDC->Rectangle(&tip);
  ownerDC->SetBkMode(TRANSPARENT);
  ownerDC->DrawText(m_strTipText, &tip, DT_CENTER);
  ownerDC->SelectObject(oldPen);
  ownerDC->SelectObject(oldBrush);
  owner->ReleaseDC(ownerDC);
  // Set last, once the saved handles exist for HideTip to use and free.
  m_bTipShown = TRUE;
}

// Does nothing when no tip is up, so callers need not check first.
void CIconButton::HideTip() {
  if (!m_bTipShown) return;
  CWnd* owner = TipOwner();
  // If the owner's window is already gone there is nothing to repaint, but the saved bitmap and DC
  // are still freed.
  if (owner && owner->GetSafeHwnd()) {
    CDC* ownerDC = owner->GetDC();
    BitBlt(ownerDC->m_hDC, m_rcTip.left, m_rcTip.top, m_rcTip.Width(), m_rcTip.Height(), m_hSaveDC, 0, 0, SRCCOPY);
    owner->ReleaseDC(ownerDC);
  }
  // A bitmap can't be deleted while selected into a DC, so the original one goes back first.
  SelectObject(m_hSaveDC, m_hOldBitmap);
  DeleteObject(m_hSaveBitmap);
  DeleteDC(m_hSaveDC);
  m_hSaveDC = nullptr;
  m_hSaveBitmap = nullptr;
  m_hOldBitmap = nullptr;
  m_bTipShown = FALSE;
}
