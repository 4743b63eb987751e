// The progress bar: a position in a range, moved by steps.
#include <algorithm>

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

LRESULT ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<ProgressState>(h);
  if (!st) return 0;
  auto setPos = [&](int p) {
    int old = st->pos;
    st->pos = std::clamp(p, std::min(st->lo, st->hi), std::max(st->lo, st->hi));
    if (st->pos != old) InvalidateRect(h, nullptr, FALSE);
    return old;
  };
  switch (msg) {
    case PBM_SETRANGE: {
      LRESULT old = MAKELRESULT(WORD(st->lo), WORD(st->hi));
      st->lo = LOWORD(lp);
      st->hi = HIWORD(lp);
      setPos(st->pos);
      return old;
    }
    case PBM_SETRANGE32: {
      LRESULT old = MAKELRESULT(WORD(st->lo), WORD(st->hi));
      st->lo = int(LONG_PTR(wp));
      st->hi = int(lp);
      setPos(st->pos);
      return old;
    }
    case PBM_GETRANGE: {
      if (auto* r = reinterpret_cast<PBRANGE*>(lp)) {
        r->iLow = st->lo;
        r->iHigh = st->hi;
      }
      return wp ? st->lo : st->hi;
    }
    case PBM_SETPOS:
      return setPos(int(LONG_PTR(wp)));
    case PBM_GETPOS:
      return st->pos;
    case PBM_DELTAPOS:
      return setPos(st->pos + int(LONG_PTR(wp)));
    case PBM_SETSTEP: {
      int old = st->step;
      st->step = int(LONG_PTR(wp));
      return old;
    }
    case PBM_GETSTEP:
      return st->step;
    case PBM_STEPIT: {
      int old = st->pos;
      int next = st->pos + st->step;
      // Past the end the bar starts over from the beginning.
      if (next > st->hi) next = st->lo + (next - st->hi);
      if (next < st->lo) next = st->hi - (st->lo - next);
      st->pos = next;
      InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case PBM_SETBARCOLOR: {
      COLORREF old = st->bar;
      st->bar = COLORREF(lp);
      return old;
    }
    case PBM_SETBKCOLOR: {
      COLORREF old = st->bk;
      st->bk = COLORREF(lp);
      return old;
    }
    case WM_PAINT:
      PaintControl(h, PaintKind::Progress);
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

namespace win::detail {
void RegisterProgressBarClass() {
  RegisterBuiltinClass(u"msctls_progress32", ProgressProc, 0, nullptr, COLOR_BTNFACE);
}
}  // namespace win::detail
