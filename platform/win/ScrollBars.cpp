// Scroll bars of a window (SB_HORZ, SB_VERT) and scroll-bar controls (SB_CTL).
#include <algorithm>

#include "base/CString.h"
#include "win/Unicode.h"
#include "win/WindowManager.h"

using namespace win::detail;

namespace {
// The highest position leaves the last page in full view: with a range of 0 to 99 and a page of 10
// the limit is 90, so 95 becomes 90. A page of 0 counts like a page of 1 and lets the position
// reach nMax. The lower bound is applied last, so nMin wins when the range is empty.
int ClampPos(const SCROLLINFO& si, int pos) {
  int maxPos = si.nMax - std::max(int(si.nPage) - 1, 0);
  if (pos > maxPos) pos = maxPos;
  if (pos < si.nMin) pos = si.nMin;
  return pos;
}
}  // namespace

namespace win::detail {
// Range, page and position are taken in this order because each is limited by the one before. The
// clamp runs even without SIF_POS: a position of 90 under a page of 10 becomes 40 when the range
// shrinks to 0 to 49. Returns the position as stored, not as asked for.
int ApplyScrollInfo(SCROLLINFO& target, const SCROLLINFO& info) {
  if (info.fMask & SIF_RANGE) {
    target.nMin = info.nMin;
    target.nMax = info.nMax;
  }
  if (info.fMask & SIF_PAGE) {
    int range = target.nMax - target.nMin + 1;
    target.nPage = std::min<UINT>(info.nPage, UINT(std::max(range, 0)));
  }
  if (info.fMask & SIF_POS) target.nPos = info.nPos;
  target.nPos = ClampPos(target, target.nPos);
  return target.nPos;
}
void ReadScrollInfo(const SCROLLINFO& source, SCROLLINFO* info) {
  if (info->fMask & SIF_RANGE) {
    info->nMin = source.nMin;
    info->nMax = source.nMax;
  }
  if (info->fMask & SIF_PAGE) info->nPage = source.nPage;
  if (info->fMask & SIF_POS) info->nPos = source.nPos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = source.nTrackPos ? source.nTrackPos : source.nPos;
}
}  // namespace win::detail

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  if (!info) return 0;
  // A control is asked by message and not through the window's scroll array, so the same structure
  // travels as the message's parameter.
  if (bar == SB_CTL) return int(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
  Window* w = Find(hwnd);
  // The bar is used directly as the index into w->scroll, so other values must be turned away
  // first.
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  int pos = ApplyScrollInfo(w->scroll[bar], *info);
  if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  if (!info) return FALSE;
  if (bar == SB_CTL) return SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
  Window* w = Find(hwnd);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
  ReadScrollInfo(w->scroll[bar], info);
  return TRUE;
}

// Returns the position before the call, so it is read first. A window's own bar clamps the new one
// in ApplyScrollInfo.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  SCROLLINFO old;
  old.fMask = SIF_POS;
  GetScrollInfo(hwnd, bar, &old);
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old.nPos;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si;
  si.fMask = SIF_POS;
  // A failed query answers 0, which a caller cannot tell from a real position of 0.
  if (!GetScrollInfo(hwnd, bar, &si)) return 0;
  return si.nPos;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = minPos;
  si.nMax = maxPos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  if (!GetScrollInfo(hwnd, bar, &si)) return FALSE;
  if (minPos) *minPos = si.nMin;
  if (maxPos) *maxPos = si.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL);
  // ShowWindow answers the earlier visibility, so its result is dropped in favour of TRUE.
  if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
  RECT before = ClientInWindow(*w);
  if (show) w->style |= bits;
  else w->style &= ~bits;
  RECT after = ClientInWindow(*w);
  // WM_SIZE goes out only when the bar's change altered the client area; showing a bar already
  // shown sends nothing.
  if (Width(before) != Width(after) || Height(before) != Height(after))
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(after), Height(after)));
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT, UINT) { return IsWindow(hwnd); }

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* rect, const RECT* clip) {
  return ScrollWindowEx(hwnd, dx, dy, rect, clip, nullptr, nullptr, SW_INVALIDATE | SW_SCROLLCHILDREN) != ERROR;
}

// Moves no pixels: children are shifted by the offset and the whole client area is invalidated, to
// be painted again at the new scroll position. That is why the update rectangle is the full client
// area.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT*, const RECT*, HRGN, RECT* updateRect, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return ERROR;
  if (flags & SW_SCROLLCHILDREN) {
    // Walks a copy and looks each child up again, since a handler run during a move may change the
    // list or destroy a sibling.
    for (HWND c : std::vector<HWND>(w->children)) {
      Window* cw = Find(c);
      if (!cw) continue;
      SetWindowPos(c, nullptr, cw->rect.left + dx, cw->rect.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  RECT client;
  GetClientRect(hwnd, &client);
  if (updateRect) *updateRect = client;
  InvalidateRect(hwnd, nullptr, (flags & SW_ERASE) ? TRUE : FALSE);
  return SIMPLEREGION;
}
