// The tip window that shows a grid cell's cut-off text.
#include "controls/TitleTip.h"

#include <new>

// Pops up a cell's whole text over the cell when it does not fit, and passes input on. Show
// measures the text, places and paints the window and takes the mouse capture, so mouse input
// reaches OnMouseMove and PreTranslateMessage first. These hide the tip and post the message to
// the window beneath, or to the parent. A parent must be set through Create or SetParentWnd before
// Show has any visible effect.
BEGIN_MESSAGE_MAP(CTitleTip, CWnd)
ON_WM_MOUSEMOVE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CTitleTip::CTitleTip() {
  WNDCLASSA wc{};
  if (!::GetClassInfoA(nullptr, TITLETIP_CLASSNAME, &wc)) {
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1);
    wc.lpszClassName = TITLETIP_CLASSNAME;
    if (!::RegisterClassA(&wc)) throw std::bad_alloc();  // the class library's resource exception
  }
  m_dwDblClickMsecs = ::GetDoubleClickTime();
}

CTitleTip::~CTitleTip() {
  if (GetSafeHwnd() && ::IsWindow(m_hWnd)) DestroyWindow();
}

// A second call while the window lives changes nothing, not even the parent. A failed creation
// leaves the flag FALSE, so a later call tries again.
BOOL CTitleTip::Create(CWnd* parent) {
  if (m_bCreated) return TRUE;
  m_pParentWnd = parent;
  m_bCreated = CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, TITLETIP_CLASSNAME, nullptr, WS_POPUP | WS_BORDER,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr);
  return m_bCreated;
}

// Clearing the flag lets Create, and so Show, make a new window after this one is gone.
void CTitleTip::OnDestroy() {
  m_bCreated = FALSE;
  CWnd::OnDestroy();
}

void CTitleTip::Show(CRect rectTitle, LPCWSTR title, int xoffset, LPRECT hover, const LOGFONT* font, COLORREF textColor,
                     COLORREF backColor) {
  if (!::IsWindow(GetSafeHwnd())) Create(m_pParentWnd);
  // A visible tip is left as it is: it must be hidden before another can be shown.
  if (rectTitle.IsRectEmpty() || IsWindowVisible() || !m_pParentWnd) return;

  m_rectHover = hover ? CRect(*hover) : rectTitle;
  // PtInRect leaves out the right and bottom edges, so one pixel more takes them in.
  m_rectHover.right++;
  m_rectHover.bottom++;
  m_pParentWnd->ClientToScreen(&m_rectHover);
  ScreenToClient(&m_rectHover);

  if (!GetFocus()) return;

  m_rectTitle = CRect(-xoffset - 1, -1, rectTitle.Width() - xoffset, rectTitle.Height() + 1);
  m_pParentWnd->ClientToScreen(&rectTitle);

  CClientDC dc(this);
  CStringW text = CStringW(u" ") + CStringW(title) + CStringW(u" ");
  CFont tipFont;
  CFont* old;
  if (font) {
    tipFont.CreateFontIndirect(font);
    old = dc.SelectObject(&tipFont);
  } else {
    old = dc.SelectObject(m_pParentWnd->GetFont());
  }
  CSize size = dc.GetTextExtent(text);
  TEXTMETRICA tm;
  dc.GetTextMetrics(&tm);
  size.cx += tm.tmOverhang;

  CRect display = rectTitle;
  display.left += xoffset;
  display.right = display.left + size.cx + xoffset;
  // With a cell from 0 to 100, an offset of 4 and text 90 wide, the tip would end at 98, past 96,
  // so it shows; text 88 wide ends at 96 and does not.
  if (display.right > rectTitle.right - xoffset) {
    m_shown = text;
    ::SetWindowPos(m_hWnd, HWND_TOP, display.left, display.top, display.Width(), display.Height(),
                   SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // The message map has no paint handler, so the text is drawn here, once the window is shown.
    CClientDC tipDC(this);
    CFont* tipOld = tipDC.SelectObject(font ? &tipFont : m_pParentWnd->GetFont());
    if (backColor != CLR_DEFAULT) {
      CRect client;
      GetClientRect(&client);
      tipDC.FillSolidRect(&client, backColor);
    }
    if (textColor != CLR_DEFAULT) tipDC.SetTextColor(textColor);
    tipDC.SetBkMode(TRANSPARENT);
    tipDC.TextOut(0, 0, text);
    tipDC.SelectObject(tipOld);
    SetCapture();
  }
  // The old font goes back before tipFont is destroyed, as a font should not be deleted while a DC
  // has it selected.
  dc.SelectObject(old);
}

void CTitleTip::Hide() {
  if (!::IsWindow(GetSafeHwnd())) return;
  if (GetCapture() == this) ReleaseCapture();
  ShowWindow(SW_HIDE);
}

namespace {

// The window under a screen point, the tip's parent standing in for the tip.
HWND WindowBeneath(HWND tip, HWND parent, POINT screen) {
  HWND under = ::WindowFromPoint(screen);
  if (!under || under == tip) under = parent;
  return under;
}

}  // namespace

void CTitleTip::OnMouseMove(UINT flags, CPoint point) {
  if (m_rectHover.PtInRect(point)) return;
  Hide();
  if (!m_pParentWnd) return;
  ClientToScreen(&point);
  HWND under = WindowBeneath(m_hWnd, m_pParentWnd->GetSafeHwnd(), point);
  if (!under) return;
  LRESULT hit = ::SendMessageA(under, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
  // A client hit takes client coordinates; a non-client message takes screen coordinates and the
  // hit code.
  if (hit == HTCLIENT) {
    ::ScreenToClient(under, &point);
    ::PostMessageA(under, WM_MOUSEMOVE, flags, MAKELPARAM(point.x, point.y));
  } else {
    ::PostMessageA(under, WM_NCMOUSEMOVE, WPARAM(hit), MAKELPARAM(point.x, point.y));
  }
}

BOOL CTitleTip::PreTranslateMessage(MSG* msg) {
  switch (msg->message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      bool dblClick = false;
      if (msg->message == WM_LBUTTONDOWN) {
        DWORD now = ::GetTickCount();
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms. DWORD(-1) stands for no click so far.
        dblClick = m_dwLastLButtonDown != DWORD(-1) && now - m_dwLastLButtonDown <= m_dwDblClickMsecs;
        m_dwLastLButtonDown = now;
      }
      POINT point{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
      ::ClientToScreen(msg->hwnd, &point);
      HWND under = WindowBeneath(m_hWnd, m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr, point);
      if (!under) break;
      Hide();
      LRESULT hit = ::SendMessageA(under, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
      UINT message = msg->message;
      if (hit == HTCLIENT) {
        ::ScreenToClient(under, &point);
        if (dblClick) message = WM_LBUTTONDBLCLK;
      } else {
        message = message == WM_LBUTTONDOWN   ? WM_NCLBUTTONDOWN
                  : message == WM_RBUTTONDOWN ? WM_NCRBUTTONDOWN
                                              : WM_NCMBUTTONDOWN;
        ::PostMessageA(under, message, WPARAM(hit), MAKELPARAM(point.x, point.y));
        return TRUE;
      }
      ::PostMessageA(under, message, msg->wParam, MAKELPARAM(point.x, point.y));
      return TRUE;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      Hide();
      if (m_pParentWnd) m_pParentWnd->PostMessage(msg->message, msg->wParam, msg->lParam);
      return TRUE;
    default: break;
  }
  if (!GetFocus()) {
    Hide();
    return TRUE;
  }
  return CWnd::PreTranslateMessage(msg);
}
