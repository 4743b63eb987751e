// A static text control that acts as a link: help topic, web address, file
// or a command of its dialog run through a callback.
#pragma once

#include "mfc/Controls.h"
#include "mfc/GdiObjects.h"
#include "mfc/Wnd.h"

class CHyperLink : public CStatic {
 public:
  CHyperLink();
  ~CHyperLink() override;

  // A click shows the URL as a help topic; cleared: opened through the shell.
  BOOL m_bHelpTopic = TRUE;
  // Called on a click when the URL is empty.
  void (*m_pfnClickCallback)(HWND control, void* data) = nullptr;
  void* m_pClickCallbackData = nullptr;

  void SetURL(const CString& url);
  CString GetURL() const { return m_strURL; }
  void SetColors(COLORREF link, COLORREF visited, COLORREF hover = COLORREF(-1));
  void SetUnderline(int mode);
  int GetUnderline() const { return m_nUnderline; }
  void SetLinkCursor(HCURSOR cursor);
  HCURSOR GetLinkCursor() const { return m_hLinkCursor; }
  void SetToolTipText(LPCSTR text);
  void SetVisited(BOOL visited = TRUE);
  BOOL GetVisited() const { return m_bVisited; }
  BOOL IsHovering() const { return m_bOverControl; }
  void SetAutoSize(BOOL autoSize = TRUE) { m_bAdjustToFit = autoSize; }
  void PositionWindow();
  void SetDefaultCursor();

  // Opens the URL through the shell; the shell's result code.
  static HINSTANCE GotoURL(LPCSTR url, int showCommand);
  void ReportError(int error);

  BOOL DestroyWindow() override;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void PreSubclassWindow() override;

  afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlColor);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnClicked();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()

 private:
  COLORREF m_crLinkColour = RGB(0, 0, 128);
  COLORREF m_crVisitedColour = RGB(0, 0, 128);
  COLORREF m_crHoverColour = RGB(62, 62, 62);
  BOOL m_bOverControl = FALSE;
  BOOL m_bVisited = FALSE;
  int m_nUnderline = -1;
  BOOL m_bAdjustToFit = TRUE;
  CString m_strURL;
  CFont m_UnderlineFont;
  CFont m_StdFont;
  HCURSOR m_hLinkCursor = nullptr;
  CToolTipCtrl m_ToolTip;
  UINT_PTR m_nTimerID = 100;
  bool m_bFontsMade = false;
};

// What a dialog's link is: every dialog with links says only this, and
// SetUpLink makes each link the same way (underlined, the module's hand
// cursor, the colours, the tooltip).
struct LinkSetup {
  CHyperLink* link = nullptr;
  // The dialog's control the link attaches to; 0 when it is attached
  // already (a DDX_Control, or a subclass of the dialog's own).
  int id = 0;
  const char* tip = "";
  // A help topic or, when helpTopic is false, an address the shell opens;
  // empty: a click runs `click` with `data`.
  const char* url = "";
  bool helpTopic = true;
  void (*click)(HWND control, void* data) = nullptr;
  void* data = nullptr;
  // Unvisited and visited; the hover colour is the class's.
  COLORREF colour = RGB(0, 0, 128);
};
// Attaches the link (when it names a control) and sets it up. False when
// the dialog has no such control; the link is then left as it was.
bool SetUpLink(CWnd* dialog, const LinkSetup& setup);
// A link to a help topic on a control attached already: the tooltip,
// underlined, the module's hand cursor.
void SetUpHelpLink(CHyperLink& link, const char* topic, const char* tooltip);
