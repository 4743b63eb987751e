// One page of a PDF document drawn by the host into the control, upright as
// the page's rotation shows it, with a rectangle dragged over it marking an
// area or zooming to it; a second view mode fits the page's width and
// scrolls along it.
#pragma once

#include "HostAPI.h"
#include "mfc/Controls.h"
#include "mfc/GdiObjects.h"
#include "mfc/Object.h"
#include "mfc/Wnd.h"

class CPageViewControl : public CStatic {
  DECLARE_DYNAMIC(CPageViewControl)

 public:
  CPageViewControl();
  ~CPageViewControl() override;

  PDDoc m_pdDoc = nullptr;
  BOOL m_bShowMarkedArea = FALSE;
  BOOL m_bSelectionAllowed = FALSE;
  BOOL m_bZoomMode = FALSE;
  HCURSOR m_hZoomCursor;
  ASFixedRect m_MarkedArea{};
  ASFixedRect m_VisiblePageArea;
  int m_nViewMode = 0;
  double m_dScrollPos = 0.0;
  double m_dVisibleFraction = 0.0;
  void (*m_pfnSelectionCallback)(const ASFixedRect& area, int pageIndex, void* data) = nullptr;
  void (*m_pfnPaintCallback)(int pageIndex, void* data) = nullptr;
  void* m_pSelectionClientData = nullptr;
  void* m_pPaintClientData = nullptr;
  int m_nPageIndex = 0;

  void Refresh();
  void ClearSelection();
  BOOL PageHasText();
  // The page's crop box in client pixels after the last paint.
  CRect GetPageRect() const { return m_rcPage; }
  const ASFixedMatrix& GetPageToViewMatrix() const { return m_PageToView; }

 protected:
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  DECLARE_MESSAGE_MAP()

 private:
  PDDoc DocumentShown() const;
  // Draws the page into `dc`; false when there is no page to show or it
  // cannot be drawn.
  bool DrawPage(CDC& dc, const CRect& client);
  ASFixedRect AreaInView(const CRect& client, int rotation);
  void DrawMarkedArea(CDC& dc);
  void DrawNoPreview(CDC& dc, const CRect& client);
  CRect ToPixels(const ASFixedRect& r) const;

  CBitmap m_Bitmap;
  CRect m_rcRubberBand;
  CPoint m_ptDragStart;
  BOOL m_bDragging = FALSE;
  CBrush m_DragBrush;
  CRect m_rcPage;
  ASFixedRect m_CropBox;
  ASFixedRect m_ViewArea;
  ASFixedMatrix m_PageToView{};
  ASFixedMatrix m_ViewToPage{};
};
