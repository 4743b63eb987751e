// The tooltip: tools (windows or rectangles of them) whose tip shows
// after the cursor rests on one and hides again after a while.
#include <utility>
#include <vector>

#include "base/CString.h"
#include "win/CommonControlsImpl.h"
#include "win/ControlPaint.h"

using namespace win::detail;

namespace {

// `hwnd` and `id` together identify a tool. With TTF_IDISHWND the id is itself a window handle and
// `rect` plays no part in hit testing. When `callback` is set the text is asked from `hwnd` each
// time it is needed.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect;
  std::u16string text;
  bool callback = false;
  LPARAM param = 0;
};

// `current` is the tool under the cursor, or -1, and is set already while its tip still waits;
// `shown` tells whether the tip is up. `delays` is indexed by the TTDT_ constants, in
// milliseconds.
struct TooltipState : ControlState {
  std::vector<Tool> tools;
  bool active = true;
  int current = -1;
  bool shown = false;
  int maxWidth = -1;
  int delays[4] = {500, 100, 5000, 500};  // automatic, reshow, autopop, initial
  COLORREF bk = 0, fg = 0;
};

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;

// A resource id in place of a string leaves the text empty, and TipShow shows no tip for an empty
// text.
template <typename Ch>
Tool ToolFrom(const TOOLINFO_T<Ch>* ti) {
  Tool t;
  t.flags = ti->uFlags;
  t.hwnd = ti->hwnd;
  t.id = ti->uId;
  t.rect = ti->rect;
  t.param = ti->lParam;
  if (IsCallback(ti->lpszText)) t.callback = true;
  else if (!IS_INTRESOURCE(ti->lpszText)) t.text = TextOf(ti->lpszText);
  return t;
}

template <typename Ch>
int FindTool(TooltipState* st, const TOOLINFO_T<Ch>* ti) {
  if (!ti) return -1;
  for (int i = 0; i < int(st->tools.size()); ++i)
    if (st->tools[size_t(i)].hwnd == ti->hwnd && st->tools[size_t(i)].id == ti->uId) return i;
  return -1;
}

// A callback tool's owner is asked with the narrow TTN_GETDISPINFOA, and its answer is read as
// UTF-8. `i` must be a valid index.
std::u16string ToolText(HWND h, TooltipState* st, int i) {
  Tool& t = st->tools[size_t(i)];
  if (!t.callback) return t.text;
  NMTTDISPINFOA di;
  di.lParam = t.param;
  di.uFlags = t.flags;
  di.hdr.hwndFrom = h;
  di.hdr.idFrom = t.id;
  di.hdr.code = TTN_GETDISPINFOA;
  SendMessageW(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&di));
  // A string the owner points to wins over the buffer inside the structure.
  if (di.lpszText && !IS_INTRESOURCE(di.lpszText)) return FromUtf8(di.lpszText);
  return FromUtf8(di.szText);
}

// Hides the tip and tells the tool's owner. It leaves `current` alone, so callers change that
// themselves, and only after this call, which still needs the old tool.
void TipPop(HWND h, TooltipState* st) {
  KillTimer(h, kShowTimer);
  KillTimer(h, kPopTimer);
  // Both timers are stopped before this test, because a tip that is still waiting has a timer
  // running but is not shown.
  if (!st->shown) return;
  st->shown = false;
  ShowWindow(h, SW_HIDE);
  if (st->current >= 0 && st->current < int(st->tools.size())) {
    NMHDR hdr{h, st->tools[size_t(st->current)].id, TTN_POP};
    SendMessageW(st->tools[size_t(st->current)].hwnd, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
  }
}

// Shows the tip of the current tool. The text is fetched first: when it is empty, the owner gets
// no TTN_SHOW and no timer starts.
void TipShow(HWND h, TooltipState* st) {
  if (st->current < 0 || st->current >= int(st->tools.size()) || !st->active) return;
  std::u16string text = ToolText(h, st, st->current);
  if (text.empty()) return;
  Find(h)->text = text;
  st->shown = true;
  NMHDR hdr{h, st->tools[size_t(st->current)].id, TTN_SHOW};
  SendMessageW(st->tools[size_t(st->current)].hwnd, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
  POINT p;
  GetCursorPos(&p);
  // The width is estimated from the text, 10 characters giving 78 pixels. The offset keeps the tip
  // clear of the cursor, and SWP_NOACTIVATE leaves activation with the window in use.
  SetWindowPos(h, HWND_TOP, p.x + 12, p.y + 20, int(text.size()) * 7 + 8, 20, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetTimer(h, kPopTimer, UINT(st->delays[TTDT_AUTOPOP]), nullptr);
}

// The tool a message names with its TOOLINFOA (when `msg` is `narrow`) or
// TOOLINFOW.
int FindToolOf(TooltipState* st, UINT msg, UINT narrow, LPARAM lp) {
  return msg == narrow ? FindTool(st, reinterpret_cast<const TOOLINFOA*>(lp))
                       : FindTool(st, reinterpret_cast<const TOOLINFOW*>(lp));
}

Tool ToolOf(UINT msg, UINT narrow, LPARAM lp) {
  return msg == narrow ? ToolFrom(reinterpret_cast<const TOOLINFOA*>(lp))
                       : ToolFrom(reinterpret_cast<const TOOLINFOW*>(lp));
}

// TTM_DELTOOLA and TTM_DELTOOLW.
LRESULT TipDelTool(HWND h, TooltipState* st, UINT msg, LPARAM lp) {
  int i = FindToolOf(st, msg, TTM_DELTOOLA, lp);
  if (i < 0) return 0;
  // The tip goes before the tool is erased, since TipPop sends TTN_POP to the tool that `current`
  // names.
  if (i == st->current) TipPop(h, st), st->current = -1;
  st->tools.erase(st->tools.begin() + i);
  // Keeps `current` on the same tool: with 3 current, deleting 1 makes it 2.
  if (st->current > i) --st->current;
  return 0;
}

// TTM_UPDATETIPTEXTA and TTM_UPDATETIPTEXTW.
LRESULT TipUpdateText(HWND h, TooltipState* st, UINT msg, LPARAM lp) {
  int i = FindToolOf(st, msg, TTM_UPDATETIPTEXTA, lp);
  if (i < 0) return 0;
  // Only the text and its callback mark are taken over; the stored flags, rectangle and parameter
  // stay.
  Tool t = ToolOf(msg, TTM_UPDATETIPTEXTA, lp);
  st->tools[size_t(i)].text = t.text;
  st->tools[size_t(i)].callback = t.callback;
  if (i == st->current && st->shown) Find(h)->text = ToolText(h, st, i);
  return 0;
}

// TTM_GETTEXTA and TTM_GETTEXTW: wParam is the buffer's size, 80 when not
// given.
LRESULT TipGetText(TooltipState* st, UINT msg, WPARAM wp, LPARAM lp) {
  int i = FindToolOf(st, msg, TTM_GETTEXTA, lp);
  if (i < 0) return 0;
  // A callback tool reports an empty text; its owner is not asked.
  std::u16string text = st->tools[size_t(i)].callback ? u"" : st->tools[size_t(i)].text;
  int size = wp ? int(wp) : 80;
  if (msg == TTM_GETTEXTA) CopyOut(text, reinterpret_cast<TOOLINFOA*>(lp)->lpszText, size);
  else CopyOut(text, reinterpret_cast<TOOLINFOW*>(lp)->lpszText, size);
  return 0;
}

// TTDT_AUTOMATIC sets the three delays from one; a negative delay restores
// the defaults.
LRESULT TipSetDelay(TooltipState* st, WPARAM wp, LPARAM lp) {
  // Read as a signed 16-bit value, so a low word of 0xFFFF is -1.
  int v = int(short(LOWORD(lp)));
  if (wp == TTDT_AUTOMATIC) {
    st->delays[TTDT_INITIAL] = v < 0 ? 500 : v;
    // A value of 200 gives 200 before the tip shows, 2000 until it hides and 40 for the reshow
    // delay.
    st->delays[TTDT_AUTOPOP] = v < 0 ? 5000 : v * 10;
    st->delays[TTDT_RESHOW] = v < 0 ? 100 : v / 5;
  } else if (wp < 4) {
    st->delays[wp] = v;
  }
  return 0;
}

LRESULT TipTrackActivate(HWND h, TooltipState* st, WPARAM wp, LPARAM lp) {
  int i = FindTool(st, reinterpret_cast<const TOOLINFOA*>(lp));
  if (wp && i >= 0) {
    st->current = i;
    TipShow(h, st);
    // TipShow has just started the timer that hides the tip; a tracked tip stays until it is
    // deactivated.
    KillTimer(h, kPopTimer);
  } else {
    TipPop(h, st);
  }
  return 0;
}

// A press hides the tip; a move onto another tool starts the wait before
// its tip shows.
LRESULT TipRelayEvent(HWND h, TooltipState* st, LPARAM lp) {
  auto* m = reinterpret_cast<const MSG*>(lp);
  if (!m) return 0;
  if (m->message == WM_LBUTTONDOWN || m->message == WM_RBUTTONDOWN || m->message == WM_MBUTTONDOWN) {
    TipPop(h, st);
    return 0;
  }
  if (m->message != WM_MOUSEMOVE) return 0;
  POINT p{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
  int hit = -1;
  for (int i = 0; i < int(st->tools.size()); ++i) {
    const Tool& t = st->tools[size_t(i)];
    if (t.flags & TTF_IDISHWND) {
      // The search runs on after a hit, so where tools overlap the one added last wins.
      if (reinterpret_cast<HWND>(t.id) == m->hwnd) hit = i;
    } else if (t.hwnd == m->hwnd && PtInRect(&t.rect, p)) {
      hit = i;
    }
  }
  // Moves within one tool restart neither the wait nor the tip. A press or the timeout leaves
  // `current` set, so the tip does not return until the cursor has left the tool.
  if (hit != st->current) {
    TipPop(h, st);
    st->current = hit;
    if (hit >= 0) SetTimer(h, kShowTimer, UINT(st->delays[TTDT_INITIAL]), nullptr);
  }
  return 0;
}

LRESULT TipTimer(HWND h, TooltipState* st, WPARAM wp) {
  if (wp == kShowTimer) {
    // Timers repeat until killed; the wait must end only once.
    KillTimer(h, kShowTimer);
    TipShow(h, st);
  } else if (wp == kPopTimer) {
    TipPop(h, st);
  }
  return 0;
}

LRESULT TooltipProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<TooltipState>(h);
  if (!st) return 0;
  switch (msg) {
    case TTM_ADDTOOLA:
    case TTM_ADDTOOLW:
      if (!lp) return FALSE;
      st->tools.push_back(ToolOf(msg, TTM_ADDTOOLA, lp));
      return TRUE;
    case TTM_DELTOOLA:
    case TTM_DELTOOLW: return TipDelTool(h, st, msg, lp);
    case TTM_UPDATETIPTEXTA:
    case TTM_UPDATETIPTEXTW: return TipUpdateText(h, st, msg, lp);
    case TTM_NEWTOOLRECTA:
    case TTM_NEWTOOLRECTW: {
      int i = FindToolOf(st, msg, TTM_NEWTOOLRECTA, lp);
      // The narrow type serves both messages: the two structures differ only in the character type
      // of a pointer, so `rect` has the same offset.
      if (i >= 0) st->tools[size_t(i)].rect = reinterpret_cast<const TOOLINFOA*>(lp)->rect;
      return 0;
    }
    case TTM_GETTEXTA:
    case TTM_GETTEXTW: return TipGetText(st, msg, wp, lp);
    case TTM_GETTOOLCOUNT: return LRESULT(st->tools.size());
    case TTM_ACTIVATE:
      st->active = wp != 0;
      // Also ends a wait that has not yet led to a tip.
      if (!st->active) TipPop(h, st);
      return 0;
    case TTM_SETDELAYTIME: return TipSetDelay(st, wp, lp);
    case TTM_GETDELAYTIME: return wp < 4 ? st->delays[wp] : 0;
    case TTM_SETMAXTIPWIDTH: return std::exchange(st->maxWidth, int(lp));
    case TTM_GETMAXTIPWIDTH: return st->maxWidth;
    case TTM_SETTIPBKCOLOR: st->bk = COLORREF(wp); return 0;
    case TTM_SETTIPTEXTCOLOR: st->fg = COLORREF(wp); return 0;
    case TTM_POP: TipPop(h, st); return 0;
    case TTM_UPDATE:
      if (st->shown && st->current >= 0) Find(h)->text = ToolText(h, st, st->current);
      return 0;
    case TTM_TRACKACTIVATE: return TipTrackActivate(h, st, wp, lp);
    case TTM_TRACKPOSITION:
      SetWindowPos(h, nullptr, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    case TTM_RELAYEVENT: return TipRelayEvent(h, st, lp);
    case WM_TIMER: return TipTimer(h, st, wp);
    // Lets the mouse through to the window beneath, so the tip does not catch moves meant for the
    // tools.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_PAINT: PaintControl(h, PaintKind::Tooltip); return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

namespace win::detail {
void RegisterTooltipClass() {
  RegisterBuiltinClass(u"tooltips_class32", TooltipProc, CS_SAVEBITS, nullptr, COLOR_INFOBK);
}
}  // namespace win::detail
