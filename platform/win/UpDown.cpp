// The up-down (spin) control and its buddy window, whose text shows the
// position.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/CString.h"
#include "win/CommonControlsImpl.h"
#include "win/ControlPaint.h"

using namespace win::detail;

namespace {

struct UpDownState : ControlState {
  int lower = 100;  // the platform's default range runs from 100 down to 0
  int upper = 0;
  int pos = 0;
  HWND buddy = nullptr;
  int base = 10;
  std::vector<UDACCEL> accel{UDACCEL{0, 1}};
};

// Base 16 gives at least four digits after 0x, without sign or grouping. In base 10 the digits are
// grouped before the sign goes on, so -123 does not become -,123; 1234567 gets its commas where
// six and three digits remain.
std::u16string UdFormat(HWND h, UpDownState* st, int pos) {
  char buf[48];
  if (st->base == 16) {
    std::snprintf(buf, sizeof buf, "0x%04X", unsigned(pos));
    return FromUtf8(buf);
  }
  std::snprintf(buf, sizeof buf, "%d", pos < 0 ? -pos : pos);
  std::string digits = buf, out;
  bool thousands = !(StyleOf(h) & UDS_NOTHOUSANDS);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (thousands && i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return FromUtf8((pos < 0 ? "-" : "") + out);
}

// Takes the number shown in the buddy as the position. With no buddy text to follow it reports
// success; unreadable text leaves pos as it was; a number just outside the range is clamped and
// still reported as false, so 150 in 0..100 sets 100.
bool UdReadBuddy(HWND h, UpDownState* st) {
  if (!st->buddy || !(StyleOf(h) & UDS_SETBUDDYINT)) return true;
  std::u16string t = win::GetWindowTextString(st->buddy);
  std::string digits;
  for (char16_t c : t)
    if (c != u',' && c != u' ') digits.push_back(char(c < 0x80 ? c : '?'));
  if (digits.empty()) return false;
  char* end = nullptr;
  // In base 16 strtol itself accepts the 0x that UdFormat writes.
  long v = std::strtol(digits.c_str(), &end, st->base == 16 ? 16 : 10);
  if (!end || *end) return false;
  int lo = std::min(st->lower, st->upper), hi = std::max(st->lower, st->upper);
  st->pos = std::clamp(int(v), lo, hi);
  return v >= lo && v <= hi;
}

void UdSetPos(HWND h, UpDownState* st, int pos) {
  // lower may exceed upper, as in the default range, so the limits are sorted before clamping.
  int lo = std::min(st->lower, st->upper), hi = std::max(st->lower, st->upper);
  st->pos = std::clamp(pos, lo, hi);
  if (st->buddy && (StyleOf(h) & UDS_SETBUDDYINT)) {
    std::u16string t = UdFormat(h, st, st->pos);
    SetWindowTextW(st->buddy, t.c_str());
  }
  InvalidateRect(h, nullptr, TRUE);
}

void UdAttachBuddy(HWND h, UpDownState* st, HWND buddy) {
  st->buddy = buddy;
  if (!buddy) return;
  DWORD style = StyleOf(h);
  if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    Window* b = Find(buddy);
    Window* w = Find(h);
    if (b && w && b->parent == w->parent) {
      int width = Width(w->rect);
      // A copy, because the first move resizes the buddy and the second still needs its old edges.
      // For a buddy from 10 to 110 and a control 16 wide, UDS_ALIGNRIGHT leaves the buddy 84 wide
      // and puts the control at 94.
      RECT br = b->rect;
      if (style & UDS_ALIGNRIGHT) {
        MoveWindow(buddy, br.left, br.top, Width(br) - width, Height(br), TRUE);
        MoveWindow(h, br.right - width, br.top, width, Height(br), TRUE);
      } else {
        MoveWindow(buddy, br.left + width, br.top, Width(br) - width, Height(br), TRUE);
        MoveWindow(h, br.left, br.top, width, Height(br), TRUE);
      }
    }
  }
  if (style & UDS_SETBUDDYINT) UdSetPos(h, st, st->pos);
}

// One press of the up (delta > 0) or down arrow.
void UdStep(HWND h, int direction) {
  auto* st = StateOf<UpDownState>(h);
  // Read first, so that the step starts from a number just typed; if the text can't be read, it
  // starts from the stored pos.
  UdReadBuddy(h, st);
  int inc = int(st->accel.empty() ? 1 : st->accel.front().nInc);
  // Up means towards upper: in the default range, from 100 to 0, an up press gives a delta of -1.
  int delta = (st->upper >= st->lower ? 1 : -1) * direction * inc;
  NMUPDOWN nm;
  nm.iPos = st->pos;
  nm.iDelta = delta;
  // A nonzero answer cancels the step. Otherwise the parent may have changed nm.iDelta, which is
  // what gets added below, or destroyed the control, hence the fresh lookup of st.
  if (NotifyParent(h, &nm.hdr, UDN_DELTAPOS)) return;
  if (!(st = StateOf<UpDownState>(h))) return;
  int lo = std::min(st->lower, st->upper), hi = std::max(st->lower, st->upper);
  int next = st->pos + nm.iDelta;
  // Wrapping jumps to the opposite limit and drops the excess: in 0..10, 9 plus 3 gives 0, not 1.
  if (next > hi) next = (StyleOf(h) & UDS_WRAP) ? lo : hi;
  if (next < lo) next = (StyleOf(h) & UDS_WRAP) ? hi : lo;
  if (next == st->pos) return;
  UdSetPos(h, st, next);
  bool horizontal = (StyleOf(h) & UDS_HORZ) != 0;
  HWND parent = GetParent(h);
  // The position travels as 16 bits; a parent using a wider range has to ask with UDM_GETPOS32.
  SendMessageW(parent, horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, WORD(next)),
               reinterpret_cast<LPARAM>(h));
  SendMessageW(parent, horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, WORD(next)),
               reinterpret_cast<LPARAM>(h));
}

// UDM_SETRANGE and UDM_SETRANGE32.
LRESULT UdSetRange(UpDownState* st, UINT msg, WPARAM wp, LPARAM lp) {
  // The short casts keep negative limits: a word of FFFF is -1. pos is not clamped here but at the
  // next UdSetPos or readable buddy text.
  if (msg == UDM_SETRANGE) {
    st->upper = short(LOWORD(lp));
    st->lower = short(HIWORD(lp));
  } else {
    st->lower = int(LONG_PTR(wp));
    st->upper = int(lp);
  }
  return 0;
}

LRESULT UdGetRange32(UpDownState* st, WPARAM wp, LPARAM lp) {
  if (wp) *reinterpret_cast<int*>(wp) = st->lower;
  if (lp) *reinterpret_cast<int*>(lp) = st->upper;
  return 0;
}

// UDM_SETPOS and UDM_SETPOS32.
LRESULT UdSetPosMessage(HWND h, UpDownState* st, UINT msg, LPARAM lp) {
  int old = st->pos;
  UdSetPos(h, st, msg == UDM_SETPOS ? short(LOWORD(lp)) : int(lp));
  return old;
}

// UDM_GETPOS and UDM_GETPOS32: the position the buddy's text shows, and
// whether that text could be read as one.
LRESULT UdGetPos(HWND h, UpDownState* st, UINT msg, LPARAM lp) {
  bool ok = UdReadBuddy(h, st);
  // UDM_GETPOS puts 1 in the high word on failure, above the low 16 bits of pos. UDM_GETPOS32
  // likewise stores TRUE through lp for failure, not for success.
  if (msg == UDM_GETPOS) return MAKELRESULT(WORD(st->pos), ok ? 0 : 1);
  if (lp) *reinterpret_cast<BOOL*>(lp) = ok ? FALSE : TRUE;
  return st->pos;
}

LRESULT UdSetBuddy(HWND h, UpDownState* st, WPARAM wp) {
  HWND old = st->buddy;
  UdAttachBuddy(h, st, reinterpret_cast<HWND>(wp));
  return reinterpret_cast<LRESULT>(old);
}

LRESULT UdSetAccel(UpDownState* st, WPARAM wp, LPARAM lp) {
  auto* a = reinterpret_cast<const UDACCEL*>(lp);
  if (!a || wp == 0) return FALSE;
  st->accel.assign(a, a + wp);
  return TRUE;
}

LRESULT UdGetAccel(UpDownState* st, WPARAM wp, LPARAM lp) {
  auto* a = reinterpret_cast<UDACCEL*>(lp);
  // At most wp entries are written, but the full count is returned, so a call with a null lp can
  // ask for the size.
  size_t n = std::min<size_t>(wp, st->accel.size());
  if (a) std::copy(st->accel.begin(), st->accel.begin() + LONG_PTR(n), a);
  return LRESULT(st->accel.size());
}

LRESULT UdSetBase(UpDownState* st, WPARAM wp) {
  int old = st->base;
  if (wp != 10 && wp != 16) return 0;
  st->base = int(wp);
  return old;
}

// A click steps up in the upper (or, laid flat, the right) half.
LRESULT UdMouseDown(HWND h, LPARAM lp) {
  RECT r;
  GetClientRect(h, &r);
  bool horizontal = (StyleOf(h) & UDS_HORZ) != 0;
  bool up = horizontal ? GET_X_LPARAM(lp) >= r.right / 2 : GET_Y_LPARAM(lp) < r.bottom / 2;
  UdStep(h, up ? 1 : -1);
  return 0;
}

LRESULT UdUserSpin(HWND h, WPARAM wp) {
  if (!Enabled(h)) return kUserInputRefused;
  int delta = int(LONG_PTR(wp));
  // IsWindow is asked before each step because the messages sent by the previous one may have
  // destroyed the control.
  for (int i = 0; i < std::abs(delta) && IsWindow(h); ++i) UdStep(h, delta > 0 ? 1 : -1);
  return kUserInputTaken;
}

LRESULT UpDownProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<UpDownState>(h);
  if (!st) return 0;
  switch (msg) {
    case WM_CREATE:
      // The buddy is the sibling just before this control in z-order, so it must already exist
      // when the control is created.
      if (StyleOf(h) & UDS_AUTOBUDDY) UdAttachBuddy(h, st, GetWindow(h, GW_HWNDPREV));
      return 0;
    case UDM_SETRANGE:
    case UDM_SETRANGE32: return UdSetRange(st, msg, wp, lp);
    case UDM_GETRANGE: return MAKELRESULT(WORD(st->upper), WORD(st->lower));
    case UDM_GETRANGE32: return UdGetRange32(st, wp, lp);
    case UDM_SETPOS:
    case UDM_SETPOS32: return UdSetPosMessage(h, st, msg, lp);
    case UDM_GETPOS:
    case UDM_GETPOS32: return UdGetPos(h, st, msg, lp);
    case UDM_SETBUDDY: return UdSetBuddy(h, st, wp);
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(st->buddy);
    case UDM_SETACCEL: return UdSetAccel(st, wp, lp);
    case UDM_GETACCEL: return UdGetAccel(st, wp, lp);
    case UDM_SETBASE: return UdSetBase(st, wp);
    case UDM_GETBASE: return st->base;
    case WM_LBUTTONDOWN: return UdMouseDown(h, lp);
    case WM_PAINT: PaintControl(h, PaintKind::UpDown); return 0;
    case WMX_USERSPIN: return UdUserSpin(h, wp);
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

namespace win::detail {
void RegisterUpDownClass() { RegisterBuiltinClass(u"msctls_updown32", UpDownProc, 0, nullptr, COLOR_BTNFACE); }
}  // namespace win::detail
