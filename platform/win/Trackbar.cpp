// The trackbar: a thumb on a range that the keyboard moves a line at a
// time, telling the parent with scroll messages.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "win/CommonControlsImpl.h"
#include "win/ControlPaint.h"

using namespace win::detail;

namespace {

struct TrackbarState : ControlState {
  int lo = 0;
  int hi = 100;
  int pos = 0;
  int page = 20;
  int line = 1;
  int ticFreq = 1;
};

// Moves the thumb as a person would and tells the parent: the scroll
// messages of the move, the end of the track, and the capture released.
void TbUserMove(HWND h, int steps) {
  auto* st = StateOf<TrackbarState>(h);
  bool vertical = (StyleOf(h) & TBS_VERT) != 0;
  HWND parent = GetParent(h);
  UINT scroll = vertical ? WM_VSCROLL : WM_HSCROLL;
  for (int i = 0; i < std::abs(steps) && st; ++i) {
    int next = std::clamp(st->pos + (steps > 0 ? st->line : -st->line), st->lo, st->hi);
    if (next == st->pos) break;
    st->pos = next;
    InvalidateRect(h, nullptr, TRUE);
    SendMessageW(parent, scroll, MAKEWPARAM(steps > 0 ? TB_LINEDOWN : TB_LINEUP, 0), reinterpret_cast<LPARAM>(h));
    st = StateOf<TrackbarState>(h);
  }
  if (!IsWindow(h)) return;
  SendMessageW(parent, scroll, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(h));
  NMHDR hdr;
  NotifyParent(h, &hdr, NM_RELEASEDCAPTURE);
}

// TBM_SETPOS, TBM_SETRANGE, TBM_SETRANGEMIN and TBM_SETRANGEMAX: the thumb
// stays in the range; the control is redrawn when wParam asks for it.
LRESULT TbSetPosOrRange(HWND h, TrackbarState* st, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case TBM_SETPOS: st->pos = int(lp); break;
    case TBM_SETRANGE:
      st->lo = short(LOWORD(lp));
      st->hi = short(HIWORD(lp));
      break;
    case TBM_SETRANGEMIN: st->lo = int(lp); break;
    default: st->hi = int(lp); break;  // TBM_SETRANGEMAX
  }
  st->pos = std::clamp(st->pos, st->lo, std::max(st->lo, st->hi));
  if (wp != 0) InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT TrackbarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<TrackbarState>(h);
  if (!st) return 0;
  switch (msg) {
    case TBM_GETPOS: return st->pos;
    case TBM_GETRANGEMIN: return st->lo;
    case TBM_GETRANGEMAX: return st->hi;
    case TBM_SETPOS:
    case TBM_SETRANGE:
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX: return TbSetPosOrRange(h, st, msg, wp, lp);
    case TBM_SETTICFREQ: st->ticFreq = std::max(1, int(LONG_PTR(wp))); return 0;
    case TBM_GETNUMTICS: return (StyleOf(h) & TBS_NOTICKS) ? 0 : std::max(st->hi - st->lo, 0) / st->ticFreq + 1;
    case TBM_SETPAGESIZE: return std::exchange(st->page, int(lp));
    case TBM_GETPAGESIZE: return st->page;
    case TBM_SETLINESIZE: return std::exchange(st->line, std::max(1, int(lp)));
    case TBM_GETLINESIZE: return st->line;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      if (wp == VK_RIGHT || wp == VK_DOWN) TbUserMove(h, 1);
      else if (wp == VK_LEFT || wp == VK_UP) TbUserMove(h, -1);
      return 0;
    case WM_PAINT: PaintControl(h, PaintKind::Trackbar); return 0;
    case WMX_USERSPIN: {
      if (!Enabled(h)) return kUserInputRefused;
      TbUserMove(h, int(LONG_PTR(wp)));
      return kUserInputTaken;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

namespace win::detail {
void RegisterTrackbarClass() { RegisterBuiltinClass(u"msctls_trackbar32", TrackbarProc, 0, nullptr, COLOR_BTNFACE); }
}  // namespace win::detail
