// A small diagram of labelled rectangles in page units (y upward), scaled to
// fit the control and centred: custom page sizes, or the parts a page is
// divided into.
#pragma once

#include "mfc/Collections.h"
#include "mfc/Controls.h"
#include "mfc/GdiObjects.h"
#include "mfc/Object.h"
#include "mfc/Wnd.h"

struct PAPER_RECTANGLE {
  int left = 0, top = 0, right = 0, bottom = 0;
  CString label;
  COLORREF fillColor = RGB(255, 255, 255);
  COLORREF borderColor = RGB(0, 0, 0);
  BYTE filled = FALSE;
  BYTE shadow = FALSE;
  COLORREF shadowColor = RGB(128, 128, 128);
};

class CPaperSizeControl : public CStatic {
  DECLARE_DYNAMIC(CPaperSizeControl)

 public:
  CPaperSizeControl();
  ~CPaperSizeControl() override;

  CArray<PAPER_RECTANGLE, const PAPER_RECTANGLE&> m_Items;
  BOOL m_bShowIcon = TRUE;

  double GetScale() const { return m_dScale; }
  CPoint GetOffset() const { return CPoint(m_nOffsetX, m_nOffsetY); }
  // A page point in client coordinates, with the scale of the last paint.
  CPoint PageToClient(int x, int y) const;
  // An item's rectangle in client coordinates, sides ordered.
  CRect ItemRect(const PAPER_RECTANGLE& item) const;

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  void ComputeScale();

  CBitmap m_Bitmap;
  CRect m_rcBounds;
  CRect m_rcClient;
  double m_dScale = 1.0;
  int m_nOffsetX = 0;
  int m_nOffsetY = 0;
};
