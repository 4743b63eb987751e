// An owner-drawn push button with an icon of the module's resources beside
// its caption, in a font of its own, and an optional drawn tip.
#pragma once

#include "mfc/Controls.h"
#include "mfc/GdiObjects.h"
#include "mfc/Wnd.h"

// Removes the first '&' from the text; its position, or -1 without one.
int RemoveMnemonicMarker(CString& text);

class CIconButton : public CButton {
 public:
  CIconButton();
  ~CIconButton() override;

  BOOL m_bIconAtRight = FALSE;
  int m_nFontHeight = 0, m_nFontWidth = 0, m_nFontWeight = 0;
  BYTE m_bItalic = 0, m_bUnderline = 0, m_bStrikeOut = 0, m_nCharSet = 0, m_nPitchAndFamily = 0;
  int m_nIconWidth;
  int m_nIconHeight;
  WORD m_nIconID = 0;
  COLORREF m_crText;
  CFont m_Font;
  CString m_strFaceName;
  BOOL m_bTipEnabled = FALSE;
  BOOL m_bTipShown = FALSE;
  CString m_strTipText;

  void RecreateFont();
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  // Where the drawn tip is, in the owner's client coordinates.
  CRect GetTipRect() const { return m_rcTip; }

 protected:
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowTip();
  void HideTip();
  CWnd* TipOwner() const;
  // Steps of DrawItem.
  int DrawnIconWidth() const;
  int DrawnIconHeight() const;
  void PlaceTextAndIcon(const CRect& rect, CSize extent, bool hasText, CPoint* textAt, CPoint* iconAt) const;
  void DrawTextAndIcon(CDC* dc, const CString& text, CSize extent, CPoint textAt, CPoint iconAt, bool disabled);
  void DrawFocusAndPressedEdges(CDC* dc, const CRect& rect, UINT state, bool pressed);
  void UnderlineMnemonic(CDC* dc, const CString& text, int marker, CPoint textAt);

  int m_nTipWidth = 0, m_nTipHeight = 0;
  CPoint m_ptMouse;
  CRect m_rcTip;
  // The pixels under the tip, and the owner's context they were read from
  // (released, not deleted, when the tip goes).
  HDC m_hSaveDC = nullptr;
  HBITMAP m_hSaveBitmap = nullptr;
  HGDIOBJ m_hOldBitmap = nullptr;
};
