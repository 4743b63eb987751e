// The progress bar: a position in a range, moved by steps.
#include <algorithm>
#include <utility>

#include "win/CommonControlsImpl.h"
#include "win/ControlPaint.h"

using namespace win::detail;

namespace {

struct ProgressState : ControlState {
  int lo = 0;
  int hi = 100;
  int pos = 0;
  int step = 10;
  COLORREF bar = CLR_DEFAULT;
  COLORREF bk = CLR_DEFAULT;
};

// Moves the bar within its range; returns the position it had.
int PbSetPos(HWND h, ProgressState* st, int p) {
  int old = st->pos;
  // The two ends are sorted first because std::clamp needs its lower bound not above its upper
  // one; with lo 100 and hi 0, a request for 120 still gives 100.
  st->pos = std::clamp(p, std::min(st->lo, st->hi), std::max(st->lo, st->hi));
  if (st->pos != old) InvalidateRect(h, nullptr, FALSE);
  return old;
}

// PBM_SETRANGE and PBM_SETRANGE32: the old range comes back as two words.
LRESULT PbSetRange(HWND h, ProgressState* st, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT old = MAKELRESULT(WORD(st->lo), WORD(st->hi));
  // The older message packs both ends into lParam as unsigned 16-bit words, so they lie in 0 to
  // 65535; the 32-bit form takes signed ends from wParam and lParam.
  if (msg == PBM_SETRANGE) {
    st->lo = LOWORD(lp);
    st->hi = HIWORD(lp);
  } else {
    st->lo = int(LONG_PTR(wp));
    st->hi = int(lp);
  }
  // The position is clamped again to the new range: at 80, a new range of 0 to 50 moves it to 50.
  PbSetPos(h, st, st->pos);
  return old;
}

LRESULT PbGetRange(ProgressState* st, WPARAM wp, LPARAM lp) {
  // A null lParam is allowed; the caller then gets just the end chosen by wParam.
  if (auto* r = reinterpret_cast<PBRANGE*>(lp)) {
    r->iLow = st->lo;
    r->iHigh = st->hi;
  }
  return wp ? st->lo : st->hi;
}

LRESULT PbStepIt(HWND h, ProgressState* st) {
  int old = st->pos;
  // With range 0 to 100 and step 10, 95 goes to 105 and wraps to 5, while 90 stops at 100, which
  // is not yet past the end.
  int next = st->pos + st->step;
  // Past the end the bar starts over from the beginning.
  if (next > st->hi) next = st->lo + (next - st->hi);
  // A negative step wraps the other way: 5 with step -10 gives -5, which becomes 95.
  if (next < st->lo) next = st->hi - (st->lo - next);
  st->pos = next;
  InvalidateRect(h, nullptr, FALSE);
  return old;
}

LRESULT ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<ProgressState>(h);
  if (!st) return 0;
  switch (msg) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: return PbSetRange(h, st, msg, wp, lp);
    case PBM_GETRANGE: return PbGetRange(st, wp, lp);
    case PBM_SETPOS: return PbSetPos(h, st, int(LONG_PTR(wp)));
    case PBM_GETPOS: return st->pos;
    case PBM_DELTAPOS: return PbSetPos(h, st, st->pos + int(LONG_PTR(wp)));
    case PBM_SETSTEP: return std::exchange(st->step, int(LONG_PTR(wp)));
    case PBM_GETSTEP: return st->step;
    case PBM_STEPIT: return PbStepIt(h, st);
    case PBM_SETBARCOLOR: return std::exchange(st->bar, COLORREF(lp));
    case PBM_SETBKCOLOR: return std::exchange(st->bk, COLORREF(lp));
    case WM_PAINT: PaintControl(h, PaintKind::Progress); return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

namespace win::detail {
void RegisterProgressBarClass() { RegisterBuiltinClass(u"msctls_progress32", ProgressProc, 0, nullptr, COLOR_BTNFACE); }
}  // namespace win::detail
