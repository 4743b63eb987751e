/*
 * Turns a static text control into a link that sizes itself to its text, reacts to the mouse, and
 * on a click opens a help topic or shell address or runs a callback. Attaching the window makes
 * the fonts, cursor and tooltip, and SetUpLink then applies one dialog's settings. A mouse move
 * starts the hover state and a polling timer ends it; the hover flag and underline mode they share
 * decide colour and font. The window should be attached before the tooltip text is set, since
 * without a tooltip window that call does nothing.
 */
#include "controls/HyperLink.h"

#include "common/HelpFile.h"
#include "common/SystemUtils.h"

#include "win/System.h"
#include "win/WinUser.h"

namespace {

// How far below the text a hover repaint reaches: the underline of a large
// font can sit below the client rectangle of a control sized to its text.
constexpr int kUnderlineSlack = 10;

}  // namespace

// The colour request and the click notification go to the parent, which MFC reflects back to the
// control, so a dialog needs no handlers of its own for its links.
BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_SETCURSOR()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
ON_CONTROL_REFLECT(STN_CLICKED, &CHyperLink::OnClicked)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CHyperLink::CHyperLink() = default;

CHyperLink::~CHyperLink() {
  m_UnderlineFont.DeleteObject();
  m_StdFont.DeleteObject();
  if (m_ToolTip.GetSafeHwnd()) m_ToolTip.DestroyWindow();
}

// The tooltip learns about the mouse only from messages relayed to it, so this runs before the
// normal translation.
BOOL CHyperLink::PreTranslateMessage(MSG* msg) {
  if (m_ToolTip.GetSafeHwnd()) m_ToolTip.RelayEvent(msg);
  return CStatic::PreTranslateMessage(msg);
}

BOOL CHyperLink::DestroyWindow() {
  // The timer belongs to the window, so it is stopped while the handle still exists.
  KillTimer(m_nTimerID);
  return CStatic::DestroyWindow();
}

// Runs as the control is attached. The address and the caption fill in for each other when one is
// empty; after that the order matters, because sizing needs the fonts and the tooltip needs the
// final size.
void CHyperLink::PreSubclassWindow() {
  // Without SS_NOTIFY a static control reports no clicks and lets mouse messages pass to the
  // window beneath.
  ModifyStyle(0, SS_NOTIFY);
  if (m_strURL.IsEmpty()) GetWindowText(m_strURL);
  CString text;
  GetWindowText(text);
  if (text.IsEmpty()) SetWindowText(m_strURL);

  CFont* font = GetFont();
  if (!font) font = CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  if (!font || !font->GetSafeHandle()) font = CFont::FromHandle(static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT)));
  // The flag keeps a second attachment from creating fonts in objects that already hold them.
  if (font && font->GetSafeHandle() && !m_bFontsMade) {
    LOGFONTA log{};
    font->GetLogFont(&log);
    m_StdFont.CreateFontIndirect(&log);
    // Only the underline differs between the two fonts, so switching them on hover keeps the
    // typeface and size.
    log.lfUnderline = TRUE;
    m_UnderlineFont.CreateFontIndirect(&log);
    m_bFontsMade = true;
  }
  PositionWindow();
  SetDefaultCursor();
  SetUnderline(-1);

  // Read after PositionWindow, so the tooltip's area matches the resized control. Tool number 1 is
  // the one SetToolTipText updates.
  CRect rect;
  GetClientRect(&rect);
  m_ToolTip.Create(this);
  m_ToolTip.AddTool(this, m_strURL, &rect, 1);
  CStatic::PreSubclassWindow();
}

// The caption is left alone, and the fit is measured on the caption, not on the address.
void CHyperLink::SetURL(const CString& url) {
  m_strURL = url;
  if (GetSafeHwnd()) {
    PositionWindow();
    if (!m_bHelpTopic) SetToolTipText(url);
  }
}

void CHyperLink::SetColors(COLORREF link, COLORREF visited, COLORREF hover) {
  m_crLinkColour = link;
  m_crVisitedColour = visited;
  // COLORREF(-1) is no RGB value, so it can mean that no hover colour was given.
  m_crHoverColour = hover == COLORREF(-1) ? GetSysColor(COLOR_HIGHLIGHT) : hover;
  if (GetSafeHwnd()) Invalidate();
}

// Mode 1 underlines at all times and -1 only while the mouse is over the link; with 0 neither the
// hover nor its end brings the underline in. The window merely borrows the font handle, so the
// font members must outlive its use.
void CHyperLink::SetUnderline(int mode) {
  if (mode == m_nUnderline) return;
  if (GetSafeHwnd()) {
    SendMessage(WM_SETFONT,
                reinterpret_cast<WPARAM>(mode == 1 ? m_UnderlineFont.GetSafeHandle() : m_StdFont.GetSafeHandle()),
                TRUE);
    Invalidate();
  }
  m_nUnderline = mode;
}

void CHyperLink::SetLinkCursor(HCURSOR cursor) {
  m_hLinkCursor = cursor;
  // Passing null therefore brings back the hand cursor.
  if (!m_hLinkCursor) SetDefaultCursor();
}

void CHyperLink::SetToolTipText(LPCSTR text) {
  if (m_ToolTip.GetSafeHwnd()) m_ToolTip.UpdateTipText(text, this, 1);
}

void CHyperLink::SetVisited(BOOL visited) {
  m_bVisited = visited;
  if (GetSafeHwnd()) Invalidate();
}

// The platform's own hand cursor stands in for the help viewer's.
void CHyperLink::SetDefaultCursor() {
  if (!m_hLinkCursor) m_hLinkCursor = LoadCursor(nullptr, IDC_HAND);
}

// Hover takes precedence over visited. The text is drawn transparently with a null brush because
// OnEraseBkgnd has already filled the background.
HBRUSH CHyperLink::CtlColor(CDC* dc, UINT) {
  if (m_bOverControl) dc->SetTextColor(m_crHoverColour);
  else if (m_bVisited) dc->SetTextColor(m_crVisitedColour);
  else dc->SetTextColor(m_crLinkColour);
  dc->SetBkMode(TRANSPARENT);
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

BOOL CHyperLink::OnEraseBkgnd(CDC* dc) {
  CRect rect;
  GetClientRect(&rect);
  dc->FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE));
  return TRUE;
}

BOOL CHyperLink::OnSetCursor(CWnd*, UINT, UINT) {
  if (!m_hLinkCursor) return FALSE;
  ::SetCursor(m_hLinkCursor);
  return TRUE;
}

void CHyperLink::OnMouseMove(UINT flags, CPoint point) {
  // Only the first move starts the hover. Later moves find the flag set and leave the font and the
  // timer alone.
  if (!m_bOverControl) {
    m_bOverControl = TRUE;
    if (m_nUnderline == -1) SetFont(&m_UnderlineFont);
    Invalidate();
    SetTimer(m_nTimerID, 100, nullptr);
  }
  CStatic::OnMouseMove(flags, point);
}

// Ends the hover. A control gets no mouse moves once the pointer has left it, so the position is
// polled every 100 ms.
void CHyperLink::OnTimer(UINT_PTR id) {
  DWORD pos = ::GetMessagePos();
  // The packed screen coordinates are signed: on a monitor left of the primary one, 0xFFF6 must
  // become -10, not 65526.
  CPoint p(short(LOWORD(pos)), short(HIWORD(pos)));
  ScreenToClient(&p);
  CRect rect;
  GetClientRect(&rect);
  if (!rect.PtInRect(p)) {
    m_bOverControl = FALSE;
    KillTimer(m_nTimerID);
    // In mode 1 the underlined font stays on.
    if (m_nUnderline != 1) SetFont(&m_StdFont);
    rect.bottom += kUnderlineSlack;
    InvalidateRect(&rect);
  }
  CStatic::OnTimer(id);
}

// An empty address selects the callback, ahead of the help topic and the shell. Since attaching
// copies the caption into an empty address, a callback link with a caption needs its address
// cleared afterwards through SetURL.
void CHyperLink::OnClicked() {
  m_bOverControl = FALSE;
  if (m_strURL.IsEmpty()) {
    if (m_pfnClickCallback) m_pfnClickCallback(m_hWnd, m_pClickCallbackData);
    return;
  }
  if (m_bHelpTopic) {
    OpenHelpTopic(m_strURL);
    SetVisited(TRUE);
    return;
  }
  auto result = int(reinterpret_cast<INT_PTR>(GotoURL(m_strURL, SW_SHOW)));
  // ShellExecute reports success with a value above 32; anything lower is an error code. Only
  // success marks the link as visited.
  if (result > 32) {
    m_bVisited = TRUE;
    SetVisited(TRUE);
  } else {
    MessageBeep(MB_ICONEXCLAMATION);
    ReportError(result);
  }
}

// Shrinks or grows the window to its caption plus borders. With a window 104 wide, a client area
// 100 wide and text of 60, the width becomes 64; a centred link then moves right by (104 - 64) / 2
// = 20.
void CHyperLink::PositionWindow() {
  if (!GetSafeHwnd() || !m_bAdjustToFit) return;
  CRect windowRect, clientRect;
  GetWindowRect(&windowRect);
  GetClientRect(&clientRect);
  ClientToScreen(&clientRect);
  if (CWnd* parent = GetParent()) {
    // SetWindowPos takes a child's position in its parent's client coordinates, so the screen
    // rectangle is converted first.
    parent->ScreenToClient(&windowRect);
    parent->ScreenToClient(&clientRect);
  }
  CString text;
  GetWindowText(text);
  CDC* dc = GetDC();
  // The old font goes back before the DC is released.
  CFont* old = dc->SelectObject(&m_UnderlineFont);
  CSize extent = dc->GetTextExtent(text);
  dc->SelectObject(old);
  ReleaseDC(dc);

  extent.cx += windowRect.Width() - clientRect.Width();
  extent.cy += windowRect.Height() - clientRect.Height();
  DWORD style = GetStyle();
  // With SS_CENTERIMAGE the text sits in the vertical middle, so the window shrinks around its
  // centre. Otherwise the top edge stays.
  if (style & SS_CENTERIMAGE) {
    int dy = (windowRect.Height() - extent.cy) / 2;
    windowRect.top += dy;
    windowRect.bottom = windowRect.top + extent.cy;
  } else {
    windowRect.bottom = windowRect.top + extent.cy;
  }
  // The alignment types are values, not separate bits, so they are masked and compared whole.
  DWORD align = style & SS_TYPEMASK;
  if (align == SS_CENTER) {
    int dx = (windowRect.Width() - extent.cx) / 2;
    windowRect.left += dx;
    windowRect.right = windowRect.left + extent.cx;
  } else if (align == SS_RIGHT) {
    windowRect.left = windowRect.right - extent.cx;
  } else {
    windowRect.right = windowRect.left + extent.cx;
  }
  SetWindowPos(nullptr, windowRect.left, windowRect.top, windowRect.Width(), windowRect.Height(), SWP_NOZORDER);
}

// The shell opens the address (through xdg-open). Its registry fallback of
// looking up the ".htm" handler and running its command line is not taken:
// no handler is registered here, and a command line built around an
// outside address would run whatever the address carries.
HINSTANCE CHyperLink::GotoURL(LPCSTR url, int showCommand) {
  return ShellExecuteA(nullptr, "open", url, nullptr, nullptr, showCommand);
}

void CHyperLink::ReportError(int error) {
  static const struct {
    int code;
    const char* text;
  } kTexts[] = {
      {0, "The operating system is out\nof memory or resources."},
      {2, "The specified file was not found."},
      {3, "The specified path was not found."},
      {5, "The operating system denied\naccess to the specified file."},
      {8, "There was not enough memory to complete the operation."},
      {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
      {26, "A sharing violation occurred. "},
      {27, "The filename association is\nincomplete or invalid."},
      {28, "The DDE transaction could not\nbe completed because the request timed out."},
      {29, "The DDE transaction failed."},
      {30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
      {31, "There is no application associated\nwith the given filename extension."},
      {32, "The specified dynamic-link library was not found."},
  };
  CString text;
  // The general message stands unless the table has the code: 5 gives the access text, 7 gives
  // "Unknown Error (7) occurred."
  text.Format("Unknown Error (%d) occurred.", error);
  for (const auto& entry : kTexts)
    if (entry.code == error) text = entry.text;
  AfxMessageBox("Unable to open hyperlink:\n\n" + text, MB_ICONEXCLAMATION);
}

bool SetUpLink(CWnd* dialog, const LinkSetup& setup) {
  CHyperLink& link = *setup.link;
  // A failed attachment returns before any setting changes. With an id of 0 the dialog is not used
  // and may be null, as in SetUpHelpLink.
  if (setup.id && !link.SubclassDlgItem(UINT(setup.id), dialog)) return false;
  // The kind is set before the address, and the tooltip after it: an
  // address the shell opens would otherwise become the tooltip.
  link.m_bHelpTopic = setup.helpTopic ? TRUE : FALSE;
  link.SetURL(setup.url);
  link.SetToolTipText(setup.tip);
  link.SetUnderline(1);
  // If the cursor can't be loaded, the null result makes SetLinkCursor fall back to the hand.
  link.SetLinkCursor(LoadCursorA(GetModuleInstance(), MAKEINTRESOURCEA(197)));
  link.SetColors(setup.colour, setup.colour, RGB(62, 62, 62));
  link.m_pfnClickCallback = setup.click;
  link.m_pClickCallbackData = setup.data;
  return true;
}

void SetUpHelpLink(CHyperLink& link, const char* topic, const char* tooltip) {
  // Fields not named here keep LinkSetup's defaults, among them the help topic kind and no
  // callback.
  SetUpLink(nullptr, {.link = &link, .tip = tooltip, .url = topic});
}
