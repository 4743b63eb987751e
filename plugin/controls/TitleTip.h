// CTitleTip: the small pop-up that shows a grid cell's whole text when it
// does not fit in the cell. While shown it holds the mouse capture; clicks
// and keys hide it and go on to the window beneath.
#pragma once

#include "mfc/GdiObjects.h"
#include "mfc/Wnd.h"

#define TITLETIP_CLASSNAME "ZTitleTip"

class CTitleTip : public CWnd {
 public:
  CTitleTip();
  ~CTitleTip() override;

  virtual BOOL Create(CWnd* parent);
  void Show(CRect rectTitle, LPCWSTR title, int xoffset = 0, LPRECT hover = nullptr, const LOGFONT* font = nullptr,
            COLORREF textColor = CLR_DEFAULT, COLORREF backColor = CLR_DEFAULT);
  void Hide();
  void SetParentWnd(CWnd* parent) { m_pParentWnd = parent; }
  BOOL IsCreated() const { return m_bCreated; }
  // The text shown last (with its padding spaces).
  const CStringW& GetShownText() const { return m_shown; }

  BOOL PreTranslateMessage(MSG* msg) override;
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnDestroy();

 protected:
  DECLARE_MESSAGE_MAP()

  CWnd* m_pParentWnd = nullptr;
  CRect m_rectTitle;
  CRect m_rectHover;
  DWORD m_dwLastLButtonDown = DWORD(-1);
  DWORD m_dwDblClickMsecs;
  BOOL m_bCreated = FALSE;
  CStringW m_shown;
};
