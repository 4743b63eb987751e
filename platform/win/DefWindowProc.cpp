// What a window does with the messages its procedure leaves to the default.
#include "base/CString.h"
#include "win/Unicode.h"
#include "win/WindowManager.h"

using namespace win::detail;

namespace {

// Answers window messages from the Window record that Find returns for the handle. DefWindowProcW
// looks the record up once and picks the case: short ones read or write its text, font and redraw
// flag, longer ones go to the helpers here. Wheel, context-menu and cursor messages climb from a
// child to its parent, and a close command is sent back to the window as WM_CLOSE, whose default
// destroys it.
LRESULT DefPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  BeginPaint(hwnd, &ps);
  EndPaint(hwnd, &ps);
  return 0;
}

// The class's background brush fills the client area.
LRESULT DefEraseBackground(HWND hwnd, const Window* w, WPARAM wParam) {
  HBRUSH brush = w->cls ? w->cls->background : nullptr;
  // Zero tells the sender that the background was not erased; that happens without a class brush
  // or without a device context in wParam.
  if (!brush || !wParam) return 0;
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
  return 1;
}

LRESULT DefSetCursor(HWND hwnd, Window* w, WPARAM wParam, LPARAM lParam) {
  // The parent has the first say, as on the platform.
  HWND parent = w->parent;
  if (parent && (w->style & WS_CHILD) && SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
  // The parent's procedure may have destroyed this window during the send, so the record is looked
  // up again before it is read.
  if ((w = Find(hwnd)) == nullptr) return FALSE;
  if (LOWORD(lParam) == HTCLIENT && w->cls && w->cls->cursor) {
    SetCursor(w->cls->cursor);
    return TRUE;
  }
  return FALSE;
}

LRESULT DefHitTest(Window* w, LPARAM lParam) {
  // These macros sign-extend, so screen points left of or above the origin stay negative.
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  RECT wr = ScreenRect(w);
  if (p.x < wr.left || p.x >= wr.right || p.y < wr.top || p.y >= wr.bottom) return HTNOWHERE;
  RECT c = ClientInWindow(*w);
  int x = p.x - wr.left, y = p.y - wr.top;
  if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) return HTCLIENT;
  // Where both bars meet, a point right of and below the client area counts as the vertical bar,
  // as this test comes first.
  if ((w->style & WS_VSCROLL) && x >= c.right) return HTVSCROLL;
  if ((w->style & WS_HSCROLL) && y >= c.bottom) return HTHSCROLL;
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain border is no
  // caption.
  if ((w->style & WS_CAPTION) == WS_CAPTION && y < c.top) return HTCAPTION;
  return HTBORDER;
}

// WM_CTLCOLOR*: edit boxes and list boxes on the window colour, the rest
// on the dialog face.
LRESULT DefControlColour(UINT msg, WPARAM wParam) {
  HDC dc = reinterpret_cast<HDC>(wParam);
  bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  if (dc) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
  }
  // The system owns this brush, so the receiver must not delete it.
  return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE));
}

}  // namespace

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_SETTEXT:
      w->text = lParam ? std::u16string(reinterpret_cast<const char16_t*>(lParam)) : std::u16string();
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case WM_GETTEXT: return CopyOut(w->text, reinterpret_cast<char16_t*>(lParam), int(wParam));
    case WM_GETTEXTLENGTH: return LRESULT(w->text.size());
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_SETREDRAW:
      w->redraw = wParam != 0;
      if (w->redraw) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_PAINT: return DefPaint(hwnd);
    case WM_ERASEBKGND: return DefEraseBackground(hwnd, w, wParam);
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
      // The system uses the low four bits itself, so they are masked: 0xF063 still matches
      // SC_CLOSE, 0xF060.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageW(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_SETCURSOR: return DefSetCursor(hwnd, w, wParam, lParam);
    case WM_NCHITTEST: return DefHitTest(w, lParam);
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
      // The climb ends at the first window that is not a child.
      if (w->parent && (w->style & WS_CHILD)) return SendMessageW(w->parent, msg, wParam, lParam);
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return DefControlColour(msg, wParam);
    case WM_GETMINMAXINFO:
    case WM_GETDLGCODE:
    case WM_NOTIFY:
    case WM_COMMAND:
    default: return 0;
  }
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
