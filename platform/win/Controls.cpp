// The standard controls: static text, buttons (push, check box, radio, group
// box, owner-drawn), edit boxes, combo boxes, list boxes and scroll bars.
// Each is a state machine behind its class procedure that sends its parent
// the notifications the platform's controls send.
#include <algorithm>
#include <cwctype>

#include "base/CString.h"
#include "win/ControlPaint.h"
#include "win/WindowImpl.h"

namespace win::detail {
// EnsureBuiltinClasses calls these registration functions once and hands DialogClassProc to the
// dialog class, next to the classes implemented below.
void RegisterListViewClass();
void RegisterTreeViewClass();
void RegisterUpDownClass();
void RegisterProgressBarClass();
void RegisterTrackbarClass();
void RegisterTabControlClass();
void RegisterTooltipClass();
void RegisterRichEditClass();
LRESULT DialogClassProc(HWND, UINT, WPARAM, LPARAM);
}  // namespace win::detail

using namespace win::detail;

namespace {

// Gate for simulated input: a person can neither click a disabled control nor reach a hidden one.
// BM_CLICK is a program's request and tests only IsWindowEnabled.
bool Enabled(HWND h) { return IsWindowEnabled(h) && IsWindowVisible(h); }

// Read afresh for each message, because BM_SETSTYLE, EM_SETREADONLY and others change the style
// while the control lives. A copy held by a caller is stale once SetWindowLongPtrW has run.
DWORD StyleOf(HWND h) { return DWORD(GetWindowLongPtrW(h, GWL_STYLE)); }

// ---------------------------------------------------------------------------
// Radio groups: the siblings from the last WS_GROUP control at or before
// this one up to the next WS_GROUP control.

std::vector<HWND> GroupMembers(HWND control) {
  // The result holds the control itself, in sibling order. With siblings A (WS_GROUP), B, C, D
  // (WS_GROUP) and control C, the start walks back from 2 to 0, A, B and C are collected, and D
  // ends the group.
  std::vector<HWND> out;
  HWND parent = GetParent(control);
  // Without a parent there are no siblings to share a group with, so the control is a group of
  // one. The same answer covers a control its parent does not list.
  if (!parent) return {control};
  std::vector<HWND> sib;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) sib.push_back(c);
  auto it = std::find(sib.begin(), sib.end(), control);
  if (it == sib.end()) return {control};
  // The walk back stops at a sibling with WS_GROUP, or at index 0 when none before the control has
  // it, so the first sibling can open a group without the style.
  size_t start = size_t(it - sib.begin());
  while (start > 0 && !(StyleOf(sib[start]) & WS_GROUP)) --start;
  for (size_t i = start; i < sib.size(); ++i) {
    // The start is exempt from the test: it normally has WS_GROUP itself, and testing it would end
    // the group before it had a member.
    if (i > start && (StyleOf(sib[i]) & WS_GROUP)) break;
    out.push_back(sib[i]);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Static

struct StaticState : ControlState {
  // Only the handle is stored and nothing here frees it. A set message hands the old handle back,
  // so the sender can dispose of it.
  HANDLE image = nullptr;
};

// SS_NOTIFY decides whether the control takes part in input at all: hit tests, clicks, enable
// changes and simulated clicks depend on it. Without it the text is only painted.
LRESULT StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<StaticState>(h);
  if (!st) return 0;
  DWORD style = StyleOf(h);
  switch (msg) {
    case STM_SETICON:
    case STM_SETIMAGE: {
      HANDLE old = st->image;
      // The two messages carry the handle in different places: STM_SETICON in wParam, STM_SETIMAGE
      // in lParam, where wParam names the kind of image.
      st->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wp : WPARAM(lp));
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(st->image);
    case WM_NCHITTEST:
      // HTTRANSPARENT passes the mouse on to the window beneath, so a plain label does not swallow
      // clicks meant for what lies under it.
      if (!(style & SS_NOTIFY)) return HTTRANSPARENT;
      break;
    case WM_LBUTTONUP:
      if (style & SS_NOTIFY) NotifyCommand(h, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (style & SS_NOTIFY) NotifyCommand(h, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (style & SS_NOTIFY) NotifyCommand(h, wp ? STN_ENABLE : STN_DISABLE);
      return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_PAINT: PaintControl(h, PaintKind::Static); return 0;
    // A simulated click goes straight to the notification, without mouse messages. It is refused
    // where a real click would fall through the control.
    case WMX_USERCLICK:
      if (!Enabled(h) || !(style & SS_NOTIFY)) return kUserInputRefused;
      NotifyCommand(h, STN_CLICKED);
      return kUserInputTaken;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// Button

struct ButtonState : ControlState {
  // One of BST_UNCHECKED (0), BST_CHECKED (1) and BST_INDETERMINATE (2) in normal use; the
  // three-state cycle in ButtonClicked counts on these values.
  int check = BST_UNCHECKED;
  // True between a press and its release, by mouse or space bar. A release without it is no click,
  // and losing the focus clears it. BM_SETSTATE sets it for looks alone.
  bool pushed = false;
  bool focused = false;
  HANDLE image = nullptr;
};

// The bits under BS_TYPEMASK hold one type number, not separate flags, so types must be compared
// for equality and not tested bit by bit.
DWORD ButtonType(HWND h) { return StyleOf(h) & BS_TYPEMASK; }
// Covers the automatic and the plain types: both hold a check state, but only the automatic ones
// change it by themselves on a click.
bool IsCheckType(DWORD t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }
bool IsRadioType(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// Mouse, space bar, BM_CLICK and simulated clicks all end here. The check state changes before
// BN_CLICKED goes out, so a parent asking BM_GETCHECK in its handler reads the new state. The
// parent may destroy the button in that handler, so nothing may touch the state after the
// notification.
void ButtonClicked(HWND h) {
  auto* st = StateOf<ButtonState>(h);
  if (!st) return;
  DWORD type = ButtonType(h);
  switch (type) {
    case BS_AUTOCHECKBOX:
      // Two states suffice here, because ButtonSetCheck turns BST_INDETERMINATE into BST_CHECKED
      // for this type.
      st->check = st->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      InvalidateRect(h, nullptr, TRUE);
      break;
    case BS_AUTO3STATE:
      // Steps through unchecked, checked, indeterminate and back: 0, 1, 2, 0.
      st->check = (st->check + 1) % 3;
      InvalidateRect(h, nullptr, TRUE);
      break;
    case BS_AUTORADIOBUTTON:
      // A group can hold siblings of other classes, so the others are asked and cleared by message
      // instead of reading their state as a ButtonState. Only automatic radio buttons are cleared,
      // and one that is already clear gets no BM_SETCHECK.
      for (HWND other : GroupMembers(h)) {
        if (other == h) continue;
        if ((StyleOf(other) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
            SendMessageW(other, BM_GETCHECK, 0, 0) != BST_UNCHECKED)
          SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
      }
      st->check = BST_CHECKED;
      InvalidateRect(h, nullptr, TRUE);
      break;
  }
  NotifyCommand(h, BN_CLICKED);
}

// Setting the check from a program sends the parent no notification; only clicks do. Types without
// a check state ignore the message.
LRESULT ButtonSetCheck(HWND h, ButtonState* st, DWORD type, WPARAM wp) {
  if (!IsCheckType(type) && !IsRadioType(type)) return 0;
  int v = int(wp);
  // Only the three-state types can show the indeterminate state; for the others 2 becomes 1, so
  // they appear checked.
  if (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) v = BST_CHECKED;
  if (v != st->check) {
    st->check = v;
    InvalidateRect(h, nullptr, TRUE);
  }
  if (IsRadioType(type)) {
    // A checked radio button is the group's tab stop.
    DWORD style = StyleOf(h);
    SetWindowLongPtrW(h, GWL_STYLE, v ? (style | WS_TABSTOP) : style);
  }
  return 0;
}

// Button styles live in the low 16 bits and window styles such as WS_VISIBLE above them, so only
// the low word is replaced: 0x50010000 with wParam 1 becomes 0x50010001.
LRESULT ButtonSetStyle(HWND h, WPARAM wp, LPARAM lp) {
  DWORD style = StyleOf(h);
  SetWindowLongPtrW(h, GWL_STYLE, LONG_PTR((style & ~0xFFFFu) | (DWORD(wp) & 0xFFFF)));
  // The low word of lParam says whether the sender wants a redraw now.
  if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
  return 0;
}

// There is one slot for whatever kind of image is set. The replaced handle goes back to the
// sender, as nothing here frees it.
LRESULT ButtonSetImage(HWND h, ButtonState* st, LPARAM lp) {
  HANDLE old = st->image;
  st->image = reinterpret_cast<HANDLE>(lp);
  InvalidateRect(h, nullptr, TRUE);
  return reinterpret_cast<LRESULT>(old);
}

// WM_LBUTTONDOWN and WM_LBUTTONDBLCLK: the button is held down until the
// button comes up.
LRESULT ButtonMouseDown(HWND h, ButtonState* st, DWORD type, UINT msg) {
  // A group box is a frame and cannot be pressed.
  if (type == BS_GROUPBOX) return 0;
  st->pushed = true;
  // With the capture, the release reaches this button even when the pointer has left it; otherwise
  // pushed could stay set with nothing to clear it.
  SetCapture(h);
  SetFocus(h);
  InvalidateRect(h, nullptr, TRUE);
  // The second press of a double click counts as a press like the first. BN_DOUBLECLICKED is
  // extra, sent for radio and owner-drawn buttons and for others that ask with BS_NOTIFY.
  if (msg == WM_LBUTTONDBLCLK && (IsRadioType(type) || type == BS_OWNERDRAW || (StyleOf(h) & BS_NOTIFY)))
    NotifyCommand(h, BN_DOUBLECLICKED);
  return 0;
}

LRESULT ButtonMouseUp(HWND h, ButtonState* st, LPARAM lp) {
  // A release counts only if the press began on this button; dragging onto it from elsewhere and
  // letting go does nothing.
  if (!st->pushed) return 0;
  // The press is ended and the capture given up before ButtonClicked, since the parent's handler
  // may open a dialog or destroy the button and must not find the mouse still captured.
  st->pushed = false;
  if (GetCapture() == h) ReleaseCapture();
  InvalidateRect(h, nullptr, TRUE);
  RECT r;
  GetClientRect(h, &r);
  // The signed macros matter: with the capture held, the pointer may be left of or above the
  // button, which gives negative coordinates.
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  // Letting go outside the button cancels the click.
  if (PtInRect(&r, p)) ButtonClicked(h);
  return 0;
}

// WM_KEYDOWN and WM_KEYUP: the space bar presses the button.
LRESULT ButtonKey(HWND h, ButtonState* st, UINT msg, WPARAM wp) {
  if (msg == WM_KEYDOWN) {
    if (wp == VK_SPACE) {
      // Holding the key down repeats this message, which only sets the flag again. The click waits
      // for the key to come up.
      st->pushed = true;
      InvalidateRect(h, nullptr, TRUE);
    }
    return 0;
  }
  // The key-up clicks only if its key-down was seen here and the focus has stayed since, so a
  // space pressed in another control does not click this one.
  if (wp == VK_SPACE && st->pushed) {
    st->pushed = false;
    ButtonClicked(h);
  }
  return 0;
}

// WM_SETFOCUS and WM_KILLFOCUS.
LRESULT ButtonFocus(HWND h, ButtonState* st, UINT msg) {
  bool gained = msg == WM_SETFOCUS;
  st->focused = gained;
  // The key-up of a held space bar would go to the newly focused window, so the press is dropped
  // here instead of waiting for it.
  if (!gained) st->pushed = false;
  InvalidateRect(h, nullptr, TRUE);
  if (StyleOf(h) & BS_NOTIFY) NotifyCommand(h, gained ? BN_SETFOCUS : BN_KILLFOCUS);
  return 0;
}

// The answer tells the dialog manager how to treat the button: radio buttons are moved through
// with the arrow keys, and the default and ordinary push button codes let it move the default mark
// as the focus changes.
LRESULT ButtonDialogCode(DWORD type) {
  if (type == BS_GROUPBOX) return DLGC_STATIC;
  if (IsRadioType(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
  if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
  if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  return DLGC_BUTTON;
}

// The focus moves before the click, as with the mouse. Moving it can run parent code, and
// ButtonClicked then looks the state up again for itself.
LRESULT ButtonUserClick(HWND h, DWORD type) {
  if (!Enabled(h) || type == BS_GROUPBOX) return kUserInputRefused;
  SetFocus(h);
  ButtonClicked(h);
  return kUserInputTaken;
}

LRESULT ButtonUserSetCheck(HWND h, ButtonState* st, DWORD type, WPARAM wp) {
  if (!Enabled(h) || !(IsCheckType(type) || IsRadioType(type))) return kUserInputRefused;
  int want = int(wp);
  // A three-state box needs at most two clicks to reach another state, for example checked to
  // unchecked by way of indeterminate (1, 2, 0). The bound also ends the loop for a state the type
  // cannot show.
  if (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON) {
    // A person clicks until the box shows the wanted state (a radio
    // button cannot be cleared by clicking it).
    for (int i = 0; i < 3 && IsWindow(h) && st->check != want; ++i) {
      // Tested only while the state differs from the wanted one, so asking for an already clear
      // radio button to be clear is accepted.
      if (type == BS_AUTORADIOBUTTON && want == BST_UNCHECKED) return kUserInputRefused;
      SetFocus(h);
      ButtonClicked(h);
      // The parent's BN_CLICKED handler may have destroyed the button, so the state is fetched
      // again. The click did happen, so the input counts as taken even then.
      st = StateOf<ButtonState>(h);
      if (!st) return kUserInputTaken;
    }
    return kUserInputTaken;
  }
  // Plain check boxes and radio buttons only tell the parent, which sets
  // the state itself.
  if (st->check != want) NotifyCommand(h, BN_CLICKED);
  return kUserInputTaken;
}

LRESULT ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<ButtonState>(h);
  if (!st) return 0;
  DWORD type = ButtonType(h);
  switch (msg) {
    // Push buttons, group boxes and owner-drawn buttons have no check state and report unchecked.
    case BM_GETCHECK: return (IsCheckType(type) || IsRadioType(type)) ? st->check : BST_UNCHECKED;
    case BM_SETCHECK: return ButtonSetCheck(h, st, type, wp);
    // The check value fills the low two bits and the flags lie above it: checked, pushed and
    // focused gives 1 + 4 + 8 = 13.
    case BM_GETSTATE: return st->check | (st->pushed ? BST_PUSHED : 0) | (st->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      // Changes the look only: no BN_CLICKED is sent, and the capture is left alone.
      st->pushed = wp != 0;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case BM_SETSTYLE: return ButtonSetStyle(h, wp, lp);
    case BM_CLICK:
      // A program may click a hidden button this way, and the focus stays where it is, unlike a
      // simulated click.
      if (IsWindowEnabled(h)) ButtonClicked(h);
      return 0;
    case BM_SETIMAGE: return ButtonSetImage(h, st, lp);
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(st->image);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return ButtonMouseDown(h, st, type, msg);
    case WM_LBUTTONUP: return ButtonMouseUp(h, st, lp);
    case WM_KEYDOWN:
    case WM_KEYUP: return ButtonKey(h, st, msg, wp);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return ButtonFocus(h, st, msg);
    case WM_GETDLGCODE: return ButtonDialogCode(type);
    case WM_NCHITTEST:
      // Lets the mouse through to the controls the frame surrounds.
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      break;
    case WM_PAINT: PaintControl(h, PaintKind::Button); return 0;
    case WMX_USERCLICK: return ButtonUserClick(h, type);
    case WMX_USERSETCHECK: return ButtonUserSetCheck(h, st, type, wp);
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// Edit

struct EditState : ControlState {
  // The fixed end of the selection, while selEnd is the moving end and the caret. After Shift+Left
  // the start can be greater than the end, so code that needs a range takes the smaller and the
  // larger of the two. Both count UTF-16 units.
  int selStart = 0;
  int selEnd = 0;
  // Longest text that insertion may produce, in UTF-16 units. WM_CREATE lowers it for a
  // single-line box; WM_SETTEXT does not look at it.
  int limit = 0x7FFFFFFE;
  bool modified = false;
  char16_t passwordChar = 0x25CF;
  // The whole text as it was before the last undoable change, not a list of steps. It means
  // something only while canUndo is set.
  std::u16string undoText;
  bool canUndo = false;
  // Moved by EM_LINESCROLL alone and kept from going below 0; typing and caret moves leave it as
  // it is.
  int firstLine = 0;
};

// The text lives in the window record, not in EditState. The window must exist, as the lookup is
// not checked, and the reference must not be used after a call that could destroy it.
std::u16string& EditText(HWND h) { return Find(h)->text; }

// Parent code runs inside both notifications and may change or destroy the box. Callers therefore
// finish text, selection and flags first and do not touch the state afterwards.
void EditNotifyChange(HWND h) {
  InvalidateRect(h, nullptr, TRUE);
  NotifyCommand(h, EN_UPDATE);
  NotifyCommand(h, EN_CHANGE);
}

// Lines of a multi-line edit end with CR LF; a single-line edit is one line.
std::vector<std::pair<int, int>> EditLines(HWND h) {
  // Each pair is a line's start and its length without the line break. "ab", CR LF, "cd" gives {0,
  // 2} and {4, 2}. A lone LF also ends a line; a lone CR is ordinary text.
  std::vector<std::pair<int, int>> lines;
  const std::u16string& t = EditText(h);
  if (!(StyleOf(h) & ES_MULTILINE)) return {{0, int(t.size())}};
  int start = 0;
  for (int i = 0; i < int(t.size()); ++i) {
    if (t[i] == u'\r' && i + 1 < int(t.size()) && t[i + 1] == u'\n') {
      lines.push_back({start, i - start});
      start = i + 2;
      // Skips the LF of the pair, which would otherwise end a second, empty line.
      ++i;
    } else if (t[i] == u'\n') {
      lines.push_back({start, i - start});
      start = i + 1;
    }
  }
  // The last line is added even when empty, so the result has at least one entry and a text ending
  // in a line break has an empty line after it.
  lines.push_back({start, int(t.size()) - start});
  return lines;
}

int LineOfChar(const std::vector<std::pair<int, int>>& lines, int ch) {
  for (int i = int(lines.size()) - 1; i >= 0; --i)
    if (ch >= lines[size_t(i)].first) return i;
  return 0;
}

// Applies the style's rules to what a person enters by typing, pasting or simulated text.
// WM_SETTEXT and EM_REPLACESEL do not come through here, so a program can place text that the user
// could not type.
std::u16string FilterTyped(HWND h, const std::u16string& text) {
  DWORD style = StyleOf(h);
  std::u16string out;
  for (char16_t c : text) {
    if ((style & ES_NUMBER) && !(c >= u'0' && c <= u'9')) continue;
    if (!(style & ES_MULTILINE) && (c == u'\r' || c == u'\n')) continue;
    if (style & ES_UPPERCASE) c = char16_t(std::towupper(c));
    if (style & ES_LOWERCASE) c = char16_t(std::towlower(c));
    out.push_back(c);
  }
  return out;
}

// Replaces the selection with `text` as typing or EM_REPLACESEL does:
// within the limit (EN_MAXTEXT when cut), caret after the insertion.
void EditReplaceSel(HWND h, EditState* st, std::u16string text, bool canUndo, bool notify) {
  std::u16string& t = EditText(h);
  // The selection may run backwards, so it is put in order before use.
  int a = std::min(st->selStart, st->selEnd), b = std::max(st->selStart, st->selEnd);
  a = std::clamp(a, 0, int(t.size()));
  b = std::clamp(b, 0, int(t.size()));
  // Room is what the limit leaves once the selection is gone. With limit 10, 8 units of text and 3
  // selected it is 10 - (8 - 3) = 5, so 7 new units are cut to 5. If the limit was set below the
  // present length, room is negative and nothing is inserted.
  int room = st->limit - (int(t.size()) - (b - a));
  bool cut = false;
  if (int(text.size()) > room) {
    text.resize(size_t(std::max(room, 0)));
    cut = true;
  }
  if (canUndo) {
    // Taken before the replacement, so that EM_UNDO can bring back the text as it was.
    st->undoText = t;
    st->canUndo = true;
  }
  t.replace(size_t(a), size_t(b - a), text);
  // The selection collapses to a caret behind the inserted text. With empty text this is where the
  // deleted range began.
  st->selStart = st->selEnd = a + int(text.size());
  st->modified = true;
  if (notify) EditNotifyChange(h);
  // Sent after the change notifications. Only the handle is used here, since the parent may have
  // destroyed the box by now.
  if (cut) NotifyCommand(h, EN_MAXTEXT);
}

// Replaces everything without filter or limit; a null pointer empties the box. The selection goes
// to the start, and both the modified flag and undo are cleared, because this counts as a fresh
// text and not as an edit.
LRESULT EditSetText(HWND h, EditState* st, LPARAM lp) {
  std::u16string& t = EditText(h);
  t = lp ? std::u16string(reinterpret_cast<const char16_t*>(lp)) : std::u16string();
  st->selStart = st->selEnd = 0;
  st->modified = false;
  st->canUndo = false;
  EditNotifyChange(h);
  return TRUE;
}

// The full positions go through the optional pointers. The return value has 16 bits for each and
// stops at 65535, so position 70000 is exact only through a pointer.
LRESULT EditGetSel(EditState* st, WPARAM wp, LPARAM lp) {
  int a = std::min(st->selStart, st->selEnd), b = std::max(st->selStart, st->selEnd);
  if (wp) *reinterpret_cast<DWORD*>(wp) = DWORD(a);
  if (lp) *reinterpret_cast<DWORD*>(lp) = DWORD(b);
  return MAKELRESULT(std::min(a, 0xFFFF), std::min(b, 0xFFFF));
}

LRESULT EditSetSel(HWND h, EditState* st, WPARAM wp, LPARAM lp) {
  int n = int(EditText(h).size());
  int a = int(LONG_PTR(wp)), b = int(lp);
  // A start of -1 removes the selection and leaves the caret at its far end.
  if (a == -1) {
    st->selStart = st->selEnd = std::max(st->selStart, st->selEnd);
  } else {
    // An end that is negative or past the text means the end of the text, so (0, -1) in a box of 5
    // units selects 0 to 5. The end may lie before the start; readers put the two in order.
    if (b < 0 || b > n) b = n;
    a = std::clamp(a, 0, n);
    st->selStart = a;
    st->selEnd = b;
  }
  InvalidateRect(h, nullptr, FALSE);
  return 0;
}

LRESULT EditUndo(HWND h, EditState* st) {
  if (!st->canUndo) return FALSE;
  std::u16string& t = EditText(h);
  // Swapping keeps the undone text as the next undo, so a second undo restores the change. For
  // that reason canUndo stays set.
  std::swap(t, st->undoText);
  st->selStart = st->selEnd = int(t.size());
  EditNotifyChange(h);
  return TRUE;
}

LRESULT EditSetPasswordChar(HWND h, EditState* st, DWORD style, WPARAM wp) {
  // The character and the ES_PASSWORD style change together: zero removes the style and the box
  // shows its text. EditCopy and EM_GETPASSWORDCHAR go by the style, not by this field.
  st->passwordChar = char16_t(wp);
  SetWindowLongPtrW(h, GWL_STYLE, wp ? (style | ES_PASSWORD) : (style & ~DWORD(ES_PASSWORD)));
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

// EM_LINEINDEX, EM_LINELENGTH, EM_LINEFROMCHAR and EM_GETLINE: questions
// about the lines of the text.
LRESULT EditLineMessage(HWND h, EditState* st, UINT msg, WPARAM wp, LPARAM lp) {
  // The lines are computed from the text for each message; there is no stored table that an edit
  // would have to update.
  auto lines = EditLines(h);
  switch (msg) {
    case EM_LINEINDEX: {
      int line = int(LONG_PTR(wp));
      // A negative line number asks about the line that holds the caret.
      if (line < 0) line = LineOfChar(lines, st->selEnd);
      if (line >= int(lines.size())) return -1;
      return lines[size_t(line)].first;
    }
    case EM_LINELENGTH:
    case EM_LINEFROMCHAR: {
      // EM_LINELENGTH takes a character position, not a line number: the length returned is that
      // of the line containing it. A negative position means the caret.
      int ch = int(LONG_PTR(wp));
      if (ch < 0) ch = st->selEnd;
      int line = LineOfChar(lines, ch);
      return msg == EM_LINEFROMCHAR ? line : lines[size_t(line)].second;
    }
    default: {  // EM_GETLINE
      if (!lp || wp >= lines.size()) return 0;
      // On entry the first WORD of the buffer holds its size in characters. It must be read before
      // the copy, which overwrites it.
      int size = *reinterpret_cast<WORD*>(lp);
      auto [start, len] = lines[wp];
      int n = std::min(len, size);
      const std::u16string& t = EditText(h);
      // No terminating zero is written; the caller goes by the count returned, which is cut to the
      // buffer size.
      std::copy(t.begin() + start, t.begin() + start + n, reinterpret_cast<char16_t*>(lp));
      return n;
    }
  }
}

// WM_COPY and WM_CUT.
LRESULT EditCopy(HWND h, EditState* st, DWORD style, UINT msg) {
  // A password never leaves its box, not even by cutting it out.
  if (style & ES_PASSWORD) return 0;
  int a = std::min(st->selStart, st->selEnd), b = std::max(st->selStart, st->selEnd);
  const std::u16string& t = EditText(h);
  a = std::clamp(a, 0, int(t.size()));
  b = std::clamp(b, 0, int(t.size()));
  if (a == b) return 0;
  // If the clipboard does not accept the text, the function stops before the cut, so the selected
  // text is not lost.
  if (!PutClipboardText(h, t.substr(size_t(a), size_t(b - a)))) return 0;
  // A read-only box gives a copy and keeps its text.
  if (msg == WM_CUT && !(style & ES_READONLY)) EditReplaceSel(h, st, u"", true, true);
  return 0;
}

LRESULT EditPaste(HWND h, EditState* st, DWORD style) {
  if (style & ES_READONLY) return 0;
  std::u16string text;
  // Without text to paste the box stays untouched, selection included.
  if (!TakeClipboardText(h, &text)) return 0;
  text = PasteText(text, (style & ES_MULTILINE) != 0, u"\r\n");
  // A number box refuses the whole paste rather than keep some of its
  // digits: "12-34" is not 1234.
  if ((style & ES_NUMBER) && std::any_of(text.begin(), text.end(), [](char16_t c) { return c < u'0' || c > u'9'; })) {
    MessageBeep(0);
    return 0;
  }
  // Comes after the digit test, because this filter would silently drop the wrong characters. Here
  // it applies the case styles and, in a single-line box, removes line breaks.
  text = FilterTyped(h, text);
  // When nothing is left, the selection stays: an empty replacement would delete it.
  if (text.empty()) return 0;
  EditReplaceSel(h, st, text, true, true);
  return 0;
}

LRESULT EditChar(HWND h, EditState* st, DWORD style, WPARAM wp) {
  // Shortcuts are offered the character before the read-only test, so they are looked at in a
  // read-only box too.
  if (EditKeyChord(h, WM_CHAR, wp)) return 0;
  if (style & ES_READONLY) return 0;
  char16_t c = char16_t(wp);
  if (c == u'\b') {
    // Without a selection, Backspace selects the unit before the caret and then deletes the
    // selection: a caret at 3 becomes the range 2 to 3.
    if (st->selStart == st->selEnd && st->selStart > 0) --st->selStart;
    EditReplaceSel(h, st, u"", true, true);
    return 0;
  }
  if (c == u'\r') {
    // Return makes a new line only in a multi-line box that asks for it with ES_WANTRETURN;
    // otherwise it is dropped without a beep.
    if ((style & ES_MULTILINE) && (style & ES_WANTRETURN)) EditReplaceSel(h, st, u"\r\n", true, true);
    return 0;
  }
  // Other control characters are ignored quietly, whereas a printable character the style forbids
  // beeps below.
  if (c < 0x20) return 0;
  std::u16string typed = FilterTyped(h, std::u16string(1, c));
  if (typed.empty()) {
    MessageBeep(0);
    return 0;
  }
  EditReplaceSel(h, st, typed, true, true);
  return 0;
}

LRESULT EditKeyDown(HWND h, EditState* st, DWORD style, WPARAM wp) {
  if (EditKeyChord(h, WM_KEYDOWN, wp)) return 0;
  int n = int(EditText(h).size());
  bool shift = GetKeyState(VK_SHIFT) < 0;
  // Arrow keys, Home and End move the selection's moving end; the fixed end stays while Shift is
  // held.
  int caret = st->selEnd;
  switch (wp) {
    case VK_DELETE:
      if (style & ES_READONLY) return 0;
      // The mirror image of Backspace: without a selection, the unit after the caret is selected
      // first.
      if (st->selStart == st->selEnd && st->selEnd < n) ++st->selEnd;
      EditReplaceSel(h, st, u"", true, true);
      return 0;
    case VK_LEFT: caret = std::max(0, caret - 1); break;
    case VK_RIGHT: caret = std::min(n, caret + 1); break;
    // Home and End go to the ends of the whole text, in a multi-line box too.
    case VK_HOME: caret = 0; break;
    case VK_END: caret = n; break;
    default: return 0;
  }
  st->selEnd = caret;
  // Without Shift the fixed end follows the caret, which leaves an empty selection.
  if (!shift) st->selStart = caret;
  InvalidateRect(h, nullptr, FALSE);
  return 0;
}

// WM_SETFOCUS and WM_KILLFOCUS.
LRESULT EditFocus(HWND h, UINT msg) {
  InvalidateRect(h, nullptr, FALSE);
  // Sent whatever the style, unlike a button's focus notifications, which need BS_NOTIFY.
  NotifyCommand(h, msg == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
  return 0;
}

LRESULT EditUserSetText(HWND h, EditState* st, DWORD style, LPARAM lp) {
  // Here lParam points to a std::u16string, not to a zero-terminated string as in WM_SETTEXT.
  // UserSetText sends it.
  if (!Enabled(h) || (style & ES_READONLY) || !lp) return kUserInputRefused;
  SetFocus(h);
  // Moving the focus notifies parents, whose code may destroy the box, so the state is looked up
  // again. The focus did move, so the input counts as taken.
  if (!(st = StateOf<EditState>(h))) return kUserInputTaken;
  std::u16string typed = FilterTyped(h, *reinterpret_cast<const std::u16string*>(lp));
  // Selecting everything first makes the new text replace the old as typing over it would, with
  // the limit, undo and notifications of EditReplaceSel.
  st->selStart = 0;
  st->selEnd = int(EditText(h).size());
  EditReplaceSel(h, st, typed, true, true);
  return kUserInputTaken;
}

// Text already longer than a new limit is kept; the limit is applied when something is inserted
// later. Zero asks for the largest limit.
LRESULT EditLimitText(EditState* st, DWORD style, WPARAM wp) {
  st->limit = wp ? int(wp) : ((style & ES_MULTILINE) ? 0x7FFFFFFE : 0x7FFFFFFE);
  return 0;
}

LRESULT EditClear(HWND h, EditState* st, DWORD style) {
  if (style & ES_READONLY) return 0;
  // Deletes the selection without touching the clipboard. With nothing selected no notification
  // goes out.
  if (st->selStart != st->selEnd) EditReplaceSel(h, st, u"", true, true);
  return 0;
}

LRESULT EditUserClick(HWND h) {
  if (!Enabled(h)) return kUserInputRefused;
  SetFocus(h);
  return kUserInputTaken;
}

// The groups of messages EditProc hands on: each answers whether the message
// was one of its own.

// Text, selection, limit, read-only and password character.
bool EditTextMessages(HWND h, EditState* st, UINT msg, WPARAM wp, LPARAM lp, DWORD style, LRESULT* answer) {
  switch (msg) {
    case WM_CREATE:
      // A single-line box starts with the smaller limit; a multi-line box keeps the large default
      // of EditState until EM_LIMITTEXT arrives.
      if (!(style & ES_MULTILINE)) st->limit = 0x7FFE;
      return Answer(answer, 0);
    case WM_SETTEXT: return Answer(answer, EditSetText(h, st, lp));
    case EM_GETSEL: return Answer(answer, EditGetSel(st, wp, lp));
    case EM_SETSEL: return Answer(answer, EditSetSel(h, st, wp, lp));
    case EM_REPLACESEL:
      // A program may replace text in a read-only box, and the typing filter is not applied.
      // wParam says whether the change can be undone.
      EditReplaceSel(h, st, lp ? std::u16string(reinterpret_cast<const char16_t*>(lp)) : u"", wp != 0, true);
      return Answer(answer, 0);
    case EM_LIMITTEXT: return Answer(answer, EditLimitText(st, style, wp));
    case EM_GETLIMITTEXT: return Answer(answer, st->limit);
    case EM_SETREADONLY:
      SetWindowLongPtrW(h, GWL_STYLE, wp ? (style | ES_READONLY) : (style & ~DWORD(ES_READONLY)));
      return Answer(answer, TRUE);
    case EM_SETPASSWORDCHAR: return Answer(answer, EditSetPasswordChar(h, st, style, wp));
    case EM_GETPASSWORDCHAR: return Answer(answer, (style & ES_PASSWORD) ? st->passwordChar : 0);
  }
  return false;
}

// Undo and the modified flag.
bool EditUndoMessages(HWND h, EditState* st, UINT msg, WPARAM wp, LPARAM, DWORD, LRESULT* answer) {
  switch (msg) {
    case EM_GETMODIFY: return Answer(answer, st->modified);
    // A program clears the flag after saving, for instance; EditReplaceSel sets it again with the
    // next edit.
    case EM_SETMODIFY: st->modified = wp != 0; return Answer(answer, 0);
    case EM_CANUNDO: return Answer(answer, st->canUndo);
    case EM_UNDO:
    case WM_UNDO: return Answer(answer, EditUndo(h, st));
    case EM_EMPTYUNDOBUFFER:
      st->canUndo = false;
      st->undoText.clear();
      return Answer(answer, 0);
  }
  return false;
}

// Lines, scrolling and the formatting rectangle.
bool EditScrollMessages(HWND h, EditState* st, UINT msg, WPARAM wp, LPARAM lp, DWORD, LRESULT* answer) {
  switch (msg) {
    case EM_GETLINECOUNT: return Answer(answer, LRESULT(EditLines(h).size()));
    case EM_LINEINDEX:
    case EM_LINELENGTH:
    case EM_LINEFROMCHAR:
    case EM_GETLINE: return Answer(answer, EditLineMessage(h, st, msg, wp, lp));
    case EM_GETFIRSTVISIBLELINE: return Answer(answer, st->firstLine);
    // lParam is a number of lines to add, negative to scroll up. Only the lower end is bounded.
    case EM_LINESCROLL: st->firstLine = std::max(0, st->firstLine + int(lp)); return Answer(answer, TRUE);
    case EM_SCROLLCARET:
    case EM_SETMARGINS:
    case EM_SETTABSTOPS:
    case EM_SETRECT: return Answer(answer, TRUE);
    case EM_GETRECT:
      // The formatting rectangle is the whole client area, because EM_SETRECT is acknowledged but
      // stores nothing.
      if (lp) GetClientRect(h, reinterpret_cast<RECT*>(lp));
      return Answer(answer, 0);
  }
  return false;
}

// Keyboard, mouse, clipboard, focus, painting and simulated input.
bool EditInputMessages(HWND h, EditState* st, UINT msg, WPARAM wp, LPARAM lp, DWORD style, LRESULT* answer) {
  switch (msg) {
    case WM_CLEAR: return Answer(answer, EditClear(h, st, style));
    case WM_COPY:
    case WM_CUT: return Answer(answer, EditCopy(h, st, style, msg));
    case WM_PASTE: return Answer(answer, EditPaste(h, st, style));
    case WM_CHAR: return Answer(answer, EditChar(h, st, style, wp));
    case WM_KEYDOWN: return Answer(answer, EditKeyDown(h, st, style, wp));
    case WM_LBUTTONDOWN: SetFocus(h); return Answer(answer, 0);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return Answer(answer, EditFocus(h, msg));
    case WM_GETDLGCODE:
    case WM_SETCURSOR: return EditCommonMessage(h, msg, lp, answer);
    case WM_PAINT: PaintControl(h, PaintKind::Edit); return Answer(answer, 0);
    case WMX_USERSETTEXT: return Answer(answer, EditUserSetText(h, st, style, lp));
    case WMX_USERCLICK: return Answer(answer, EditUserClick(h));
  }
  return false;
}

LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<EditState>(h);
  if (!st) return 0;
  DWORD style = StyleOf(h);
  LRESULT answer = 0;
  // No message appears in two groups, so their order does not affect the result. A message that no
  // group claims goes on to DefWindowProcW.
  for (auto group : {EditTextMessages, EditUndoMessages, EditScrollMessages, EditInputMessages})
    if (group(h, st, msg, wp, lp, style, &answer)) return answer;
  return DefWindowProcW(h, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// List items shared by combo boxes and list boxes

struct ListItem {
  std::u16string text;
  // In a box without strings this is all an item has, taken from lParam when the item is added.
  ULONG_PTR data = 0;
  // Used by list boxes with multiple selection. Combo boxes and single-selection list boxes keep
  // one index in their state instead.
  bool selected = false;
};

// Expects the items to be in case-insensitive order already. An item equal to existing ones goes
// after them, so equal texts keep the order in which they were added. Adding "banana" to "apple",
// "Pear" gives index 1.
int InsertSorted(std::vector<ListItem>& items, ListItem item) {
  std::u16string key = Lower(item.text);
  auto it = std::upper_bound(items.begin(), items.end(), key,
                             [](const std::u16string& k, const ListItem& i) { return k < Lower(i.text); });
  // Worked out before the insertion, which may invalidate the iterator.
  int index = int(it - items.begin());
  items.insert(it, std::move(item));
  return index;
}

// LB_GETTEXT / CB_GETLBTEXT: the text (or, without strings, the data).
LRESULT ItemTextOut(const std::vector<ListItem>& items, int i, bool strings, LPARAM lp, LRESULT err) {
  // The caller passes its own error value, so that list and combo boxes can share the function.
  if (i < 0 || i >= int(items.size())) return err;
  if (!strings) {
    if (lp) *reinterpret_cast<ULONG_PTR*>(lp) = items[size_t(i)].data;
    return sizeof(ULONG_PTR);
  }
  // The message carries no buffer size: the receiver must have room for the text and its zero, and
  // learns the length from LB_GETTEXTLEN or CB_GETLBTEXTLEN. With a null buffer only the length is
  // returned.
  const std::u16string& t = items[size_t(i)].text;
  if (lp) {
    auto* out = reinterpret_cast<char16_t*>(lp);
    std::copy(t.begin(), t.end(), out);
    out[t.size()] = 0;
  }
  return LRESULT(t.size());
}

// The length excludes the terminating zero. Without strings it is the size of the data value that
// ItemTextOut would write.
LRESULT ItemTextLength(const std::vector<ListItem>& items, int i, bool strings, LRESULT err) {
  if (i < 0 || i >= int(items.size())) return err;
  return strings ? LRESULT(items[size_t(i)].text.size()) : LRESULT(sizeof(ULONG_PTR));
}

// The string a list or combo box message carries in lParam: empty in a box
// without strings, whose lParam is the item's data.
std::u16string StringArgument(bool strings, LPARAM lp) {
  if (!strings) return u"";
  return lp ? std::u16string(reinterpret_cast<const char16_t*>(lp)) : u"";
}

int FindItem(const std::vector<ListItem>& items, int start, const std::u16string& text, bool exact) {
  int n = int(items.size());
  if (n == 0) return -1;
  // The search starts after `start`, wraps round and tries `start` last: with 3 items and start 1
  // the order is 2, 0, 1. A start of -1 or outside the list begins at item 0, so repeated calls
  // with the last hit step through the matches.
  int first = (start < -1 || start >= n) ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    int i = (first + k) % n;
    const std::u16string& t = items[size_t(i)].text;
    if (exact ? EqualsNoCase(t, text) : StartsWithNoCase(t, text)) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Combo box

struct ComboState : ControlState {
  std::vector<ListItem> items;
  // Index into items, or -1 for none. Code that inserts or removes items has to move it along, or
  // it would point at a different item.
  int sel = -1;
  bool dropped = false;
  // Zero means no limit. It is applied to text that a simulated user types, not to WM_SETTEXT.
  int limit = 0;
  bool extendedUI = false;
  int itemHeight = 16;
  int droppedWidth = 0;
  // The edit field's selection is only stored and reported back; it is not clamped to the text.
  int editSelStart = 0;
  int editSelEnd = 0;
};

// The low two bits are one number, not flags: simple, drop-down or drop-down list.
DWORD ComboKind(HWND h) { return StyleOf(h) & 0x3; }
bool ComboHasStrings(HWND h) {
  DWORD s = StyleOf(h);
  // An owner-drawn box keeps only a data value per item unless CBS_HASSTRINGS asks for texts too.
  return !(s & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (s & CBS_HASSTRINGS);
}

// The text a combo box shows is its window text, so a changed selection has to be copied there.
// With no valid selection the text is emptied. The parent is not told; callers send what fits.
void ComboShowSelection(HWND h, ComboState* st) {
  Window* w = Find(h);
  if (!w) return;
  w->text = (st->sel >= 0 && st->sel < int(st->items.size())) ? st->items[size_t(st->sel)].text : u"";
  InvalidateRect(h, nullptr, TRUE);
}

// Plays a person's pick from start to end: the list drops down, the item is chosen, the list
// closes, and then CBN_SELENDOK and CBN_SELCHANGE follow. A simple combo box has no list to open
// or close and skips those steps.
void ComboUserPick(HWND h, int index) {
  auto* st = StateOf<ComboState>(h);
  if (ComboKind(h) != CBS_SIMPLE) {
    st->dropped = true;
    NotifyCommand(h, CBN_DROPDOWN);
    // The CBN_DROPDOWN handler may destroy the box, so the old pointer is not used after it.
    if (!(st = StateOf<ComboState>(h))) return;
  }
  // Set, and copied to the text, before the remaining notifications, so a parent asking in
  // CBN_SELCHANGE finds the new item.
  st->sel = index;
  ComboShowSelection(h, st);
  if (ComboKind(h) != CBS_SIMPLE) {
    st->dropped = false;
    NotifyCommand(h, CBN_CLOSEUP);
  }
  NotifyCommand(h, CBN_SELENDOK);
  NotifyCommand(h, CBN_SELCHANGE);
}

LRESULT ComboAddString(HWND h, ComboState* st, DWORD style, bool strings, LPARAM lp) {
  ListItem item{StringArgument(strings, lp), strings ? 0 : ULONG_PTR(lp)};
  if ((style & CBS_SORT) && strings) return InsertSorted(st->items, item);
  st->items.push_back(item);
  InvalidateRect(h, nullptr, TRUE);
  return int(st->items.size()) - 1;
}

LRESULT ComboInsertString(ComboState* st, bool strings, WPARAM wp, LPARAM lp) {
  int i = int(LONG_PTR(wp));
  // An index equal to the count appends, a larger one is an error, and any negative one appends
  // too.
  if (i > int(st->items.size())) return CB_ERR;
  if (i < 0) i = int(st->items.size());
  st->items.insert(st->items.begin() + i, ListItem{StringArgument(strings, lp), strings ? 0 : ULONG_PTR(lp)});
  // An insertion at or before the selected item pushes it down: with item 2 selected, inserting at
  // 1 makes the selection 3, the same item as before.
  if (st->sel >= i) ++st->sel;
  return i;
}

LRESULT ComboDeleteString(HWND h, ComboState* st, WPARAM wp) {
  int i = int(LONG_PTR(wp));
  if (i < 0 || i >= int(st->items.size())) return CB_ERR;
  st->items.erase(st->items.begin() + i);
  // In a drop-down list the shown text is the selected item's and goes with it. The other kinds
  // have an edit field, whose text stays.
  if (st->sel == i) {
    st->sel = -1;
    if (ComboKind(h) == CBS_DROPDOWNLIST) ComboShowSelection(h, st);
  } else if (st->sel > i) {
    // The selected item moved up by one, so its index follows.
    --st->sel;
  }
  return LRESULT(st->items.size());
}

LRESULT ComboResetContent(HWND h, ComboState* st) {
  st->items.clear();
  st->sel = -1;
  Find(h)->text.clear();
  InvalidateRect(h, nullptr, TRUE);
  return CB_OKAY;
}

LRESULT ComboSetCurSel(HWND h, ComboState* st, WPARAM wp) {
  int i = int(LONG_PTR(wp));
  // -1 is the usual way to clear the selection, and it answers CB_ERR like an index out of range.
  // Setting the selection from a program sends no CBN_SELCHANGE.
  if (i < 0 || i >= int(st->items.size())) {
    st->sel = -1;
    ComboShowSelection(h, st);
    return CB_ERR;
  }
  st->sel = i;
  ComboShowSelection(h, st);
  return i;
}

// CB_FINDSTRING and CB_FINDSTRINGEXACT: without strings, the item data is
// what is looked for.
LRESULT ComboFindString(ComboState* st, bool strings, UINT msg, WPARAM wp, LPARAM lp) {
  if (!strings) {
    // Compares the data values from the first item on; the start index in wParam is not used here.
    for (size_t i = 0; i < st->items.size(); ++i)
      if (st->items[i].data == ULONG_PTR(lp)) return LRESULT(i);
    return CB_ERR;
  }
  return FindItem(st->items, int(LONG_PTR(wp)), StringArgument(strings, lp), msg == CB_FINDSTRINGEXACT);
}

LRESULT ComboSelectString(HWND h, ComboState* st, bool strings, WPARAM wp, LPARAM lp) {
  int i = FindItem(st->items, int(LONG_PTR(wp)), StringArgument(strings, lp), false);
  // When nothing begins with the text, the selection and the shown text stay as they are.
  if (i < 0) return CB_ERR;
  st->sel = i;
  ComboShowSelection(h, st);
  return i;
}

// CB_GETITEMDATA and CB_SETITEMDATA.
LRESULT ComboItemData(ComboState* st, UINT msg, WPARAM wp, LPARAM lp) {
  int i = int(LONG_PTR(wp));
  if (i < 0 || i >= int(st->items.size())) return CB_ERR;
  if (msg == CB_GETITEMDATA) return LRESULT(st->items[size_t(i)].data);
  st->items[size_t(i)].data = ULONG_PTR(lp);
  return TRUE;
}

LRESULT ComboShowDropDown(HWND h, ComboState* st, WPARAM wp) {
  // Asking for the state the list is already in sends no second CBN_DROPDOWN or CBN_CLOSEUP. The
  // flag is changed before the notification, so the parent sees the new state.
  if (ComboKind(h) == CBS_SIMPLE || bool(wp) == st->dropped) return TRUE;
  st->dropped = wp != 0;
  NotifyCommand(h, st->dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
  return TRUE;
}

LRESULT ComboSetEditSel(HWND h, ComboState* st, LPARAM lp) {
  // A drop-down list has no edit field to select in.
  if (ComboKind(h) == CBS_DROPDOWNLIST) return CB_ERR;
  // The cast to short keeps the sign, so 0xFFFF is stored as -1 and not as 65535.
  st->editSelStart = short(LOWORD(lp));
  st->editSelEnd = short(HIWORD(lp));
  return TRUE;
}

LRESULT ComboGetEditSel(ComboState* st, WPARAM wp, LPARAM lp) {
  if (wp) *reinterpret_cast<DWORD*>(wp) = DWORD(st->editSelStart);
  if (lp) *reinterpret_cast<DWORD*>(lp) = DWORD(st->editSelEnd);
  return MAKELRESULT(st->editSelStart, st->editSelEnd);
}

LRESULT ComboDroppedWidth(HWND h, ComboState* st) {
  RECT r;
  GetWindowRect(h, &r);
  // The list is at least as wide as the box, whatever CB_SETDROPPEDWIDTH asked for.
  return std::max<int>(st->droppedWidth, Width(r));
}

LRESULT ComboDroppedControlRect(HWND h, ComboState* st, LPARAM lp) {
  if (lp) {
    GetWindowRect(h, reinterpret_cast<RECT*>(lp));
    // The rectangle covers the box and room for eight items below it: a box 24 high with items of
    // 16 gives 24 + 8 * 16 = 152.
    reinterpret_cast<RECT*>(lp)->bottom += st->itemHeight * 8;
  }
  return TRUE;
}

LRESULT ComboSetText(HWND h, ComboState* st, LPARAM lp) {
  std::u16string t = lp ? std::u16string(reinterpret_cast<const char16_t*>(lp)) : u"";
  if (ComboKind(h) == CBS_DROPDOWNLIST) {
    // In a drop-down list a text can only be chosen, not typed: the item with exactly this text is
    // selected, ignoring case. If there is none, nothing changes.
    int i = FindItem(st->items, -1, t, true);
    if (i < 0) return CB_ERR;
    st->sel = i;
    ComboShowSelection(h, st);
    return TRUE;
  }
  // With an edit field any text is taken, and the selected index is left as it was.
  Find(h)->text = t;
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT ComboKillFocus(HWND h, ComboState* st) {
  if (st->dropped) {
    // The list closes first and is reported closed before the parent hears that the focus has
    // gone.
    st->dropped = false;
    NotifyCommand(h, CBN_CLOSEUP);
  }
  NotifyCommand(h, CBN_KILLFOCUS);
  return 0;
}

LRESULT ComboKeyDown(HWND h, ComboState* st, WPARAM wp) {
  int n = int(st->items.size());
  int i = st->sel;
  if (wp == VK_DOWN) i = std::min(n - 1, i + 1);
  else if (wp == VK_UP) i = std::max(0, i - 1);
  else return 0;
  // At the end of the list the index does not change, and the parent is not told of a selection
  // that stayed the same.
  if (i != st->sel && i >= 0) {
    st->sel = i;
    ComboShowSelection(h, st);
    NotifyCommand(h, CBN_SELCHANGE);
  }
  return 0;
}

LRESULT ComboUserSelect(HWND h, ComboState* st, WPARAM wp) {
  int i = int(LONG_PTR(wp));
  if (!Enabled(h) || i < 0 || i >= int(st->items.size())) return kUserInputRefused;
  SetFocus(h);
  ComboUserPick(h, i);
  return kUserInputTaken;
}

// WMX_USERSELECTTEXT picks an item by its text; WMX_USERSETTEXT types the
// text, which picks the item of that text in a drop-down list.
LRESULT ComboUserText(HWND h, ComboState* st, UINT msg, LPARAM lp) {
  if (!Enabled(h) || !lp) return kUserInputRefused;
  // A reference to the caller's string, which stays alive because the message is sent and not
  // posted.
  const std::u16string& t = *reinterpret_cast<const std::u16string*>(lp);
  int i = FindItem(st->items, -1, t, true);
  if (i >= 0 && (msg == WMX_USERSELECTTEXT || ComboKind(h) == CBS_DROPDOWNLIST)) {
    SetFocus(h);
    ComboUserPick(h, i);
    return kUserInputTaken;
  }
  // Text that matches no item cannot be entered in a drop-down list.
  if (ComboKind(h) == CBS_DROPDOWNLIST) return kUserInputRefused;
  SetFocus(h);
  // The box may have gone while the focus moved. The reference t is the caller's and remains
  // usable.
  if (!(st = StateOf<ComboState>(h))) return kUserInputTaken;
  std::u16string typed = t;
  if (st->limit > 0 && int(typed.size()) > st->limit) typed.resize(size_t(st->limit));
  Find(h)->text = typed;
  // Typed text is no longer the selected item's, even if it happens to match an item.
  st->sel = -1;
  InvalidateRect(h, nullptr, TRUE);
  NotifyCommand(h, CBN_EDITUPDATE);
  NotifyCommand(h, CBN_EDITCHANGE);
  return kUserInputTaken;
}

LRESULT ComboProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<ComboState>(h);
  if (!st) return 0;
  DWORD style = StyleOf(h);
  bool strings = ComboHasStrings(h);
  switch (msg) {
    case CB_ADDSTRING: return ComboAddString(h, st, style, strings, lp);
    case CB_INSERTSTRING: return ComboInsertString(st, strings, wp, lp);
    case CB_DELETESTRING: return ComboDeleteString(h, st, wp);
    case CB_RESETCONTENT: return ComboResetContent(h, st);
    case CB_GETCOUNT: return LRESULT(st->items.size());
    case CB_GETCURSEL: return st->sel;
    case CB_SETCURSEL: return ComboSetCurSel(h, st, wp);
    case CB_GETLBTEXT: return ItemTextOut(st->items, int(LONG_PTR(wp)), strings, lp, CB_ERR);
    case CB_GETLBTEXTLEN: return ItemTextLength(st->items, int(LONG_PTR(wp)), strings, CB_ERR);
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: return ComboFindString(st, strings, msg, wp, lp);
    case CB_SELECTSTRING: return ComboSelectString(h, st, strings, wp, lp);
    case CB_GETITEMDATA:
    case CB_SETITEMDATA: return ComboItemData(st, msg, wp, lp);
    // Affects later typing only; text already in the box is not shortened.
    case CB_LIMITTEXT: st->limit = int(wp); return TRUE;
    case CB_SHOWDROPDOWN: return ComboShowDropDown(h, st, wp);
    case CB_GETDROPPEDSTATE: return st->dropped;
    case CB_SETEDITSEL: return ComboSetEditSel(h, st, lp);
    case CB_GETEDITSEL: return ComboGetEditSel(st, wp, lp);
    case CB_SETITEMHEIGHT: st->itemHeight = int(lp); return 0;
    case CB_GETITEMHEIGHT: return st->itemHeight;
    case CB_SETEXTENDEDUI: st->extendedUI = wp != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return st->extendedUI;
    case CB_SETDROPPEDWIDTH: st->droppedWidth = int(wp); return st->droppedWidth;
    case CB_GETDROPPEDWIDTH: return ComboDroppedWidth(h, st);
    case CB_GETDROPPEDCONTROLRECT: return ComboDroppedControlRect(h, st, lp);
    case WM_SETTEXT: return ComboSetText(h, st, lp);
    case WM_SETFOCUS: NotifyCommand(h, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS: return ComboKillFocus(h, st);
    case WM_LBUTTONDOWN:
      SetFocus(h);
      // Sent as a message instead of calling the function, so that a procedure a program has put
      // in front of this one sees the change as well.
      SendMessageW(h, CB_SHOWDROPDOWN, !st->dropped, 0);
      return 0;
    case WM_KEYDOWN: return ComboKeyDown(h, st, wp);
    // Asks the dialog manager to leave characters and arrow keys to the box; otherwise the arrows
    // would move between controls.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_PAINT: PaintControl(h, PaintKind::Combo); return 0;
    case WMX_USERSELECT: return ComboUserSelect(h, st, wp);
    case WMX_USERSELECTTEXT:
    case WMX_USERSETTEXT: return ComboUserText(h, st, msg, lp);
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// List box

struct ListBoxState : ControlState {
  std::vector<ListItem> items;
  int sel = -1;  // single selection
  // The item last acted on, or -1. In a multiple-selection box the keyboard moves from here, and
  // LB_GETCURSEL reports it.
  int caret = -1;
  int anchor = -1;
  // Index of the first item shown. Item rectangles and hit tests count from it.
  int top = 0;
  int itemHeight = 16;
  int horizontalExtent = 0;
};

// Decides where the selection is kept: with multiple or extended selection in each item's
// `selected` flag, otherwise in the single index `sel`. Code that reads or sets the selection must
// ask this first.
bool MultiSel(HWND h) { return (StyleOf(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool ListBoxHasStrings(HWND h) {
  DWORD s = StyleOf(h);
  return !(s & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (s & LBS_HASSTRINGS);
}

// A person's choice of an item. A multiple-selection box toggles it, an extended one selects it
// alone and anchors there, and a plain one moves the single selection. The index is not checked
// here. The state is complete before LBN_SELCHANGE, which goes out only with LBS_NOTIFY.
void ListBoxUserSelect(HWND h, int index) {
  auto* st = StateOf<ListBoxState>(h);
  DWORD style = StyleOf(h);
  if (style & LBS_MULTIPLESEL) {
    st->items[size_t(index)].selected = !st->items[size_t(index)].selected;
  } else if (style & LBS_EXTENDEDSEL) {
    for (auto& it : st->items) it.selected = false;
    st->items[size_t(index)].selected = true;
    st->anchor = index;
  } else {
    st->sel = index;
  }
  st->caret = index;
  InvalidateRect(h, nullptr, TRUE);
  if (style & LBS_NOTIFY) NotifyCommand(h, LBN_SELCHANGE);
}

bool ListBoxValid(const ListBoxState* st, int i) { return i >= 0 && i < int(st->items.size()); }

LRESULT ListBoxAddString(HWND h, ListBoxState* st, DWORD style, bool strings, LPARAM lp) {
  int n = int(st->items.size());
  ListItem item{StringArgument(strings, lp), strings ? 0 : ULONG_PTR(lp)};
  InvalidateRect(h, nullptr, TRUE);
  if ((style & LBS_SORT) && strings) {
    int i = InsertSorted(st->items, item);
    // A sorted insertion can land above the selected item, whose index then grows by one.
    if (st->sel >= i) ++st->sel;
    return i;
  }
  st->items.push_back(item);
  // The count from before the insertion is the index of the appended item.
  return n;
}

LRESULT ListBoxInsertString(HWND h, ListBoxState* st, bool strings, WPARAM wp, LPARAM lp) {
  int n = int(st->items.size());
  int i = int(LONG_PTR(wp));
  if (i > n) return LB_ERR;
  if (i < 0) i = n;
  st->items.insert(st->items.begin() + i, ListItem{StringArgument(strings, lp), strings ? 0 : ULONG_PTR(lp)});
  if (st->sel >= i) ++st->sel;
  InvalidateRect(h, nullptr, TRUE);
  return i;
}

LRESULT ListBoxDeleteString(HWND h, ListBoxState* st, WPARAM wp) {
  int i = int(LONG_PTR(wp));
  if (!ListBoxValid(st, i)) return LB_ERR;
  st->items.erase(st->items.begin() + i);
  if (st->sel == i) st->sel = -1;
  else if (st->sel > i) --st->sel;
  // Keeps the caret inside the list: with three items and the caret on 2, removing one moves it to
  // 1; removing the only item gives -1.
  if (st->caret >= int(st->items.size())) st->caret = int(st->items.size()) - 1;
  InvalidateRect(h, nullptr, TRUE);
  return LRESULT(st->items.size());
}

LRESULT ListBoxResetContent(HWND h, ListBoxState* st) {
  st->items.clear();
  st->sel = st->caret = st->anchor = -1;
  st->top = 0;
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

// LB_GETITEMDATA and LB_SETITEMDATA.
LRESULT ListBoxItemData(ListBoxState* st, UINT msg, WPARAM wp, LPARAM lp) {
  int i = int(LONG_PTR(wp));
  if (!ListBoxValid(st, i)) return LB_ERR;
  if (msg == LB_GETITEMDATA) return LRESULT(st->items[size_t(i)].data);
  st->items[size_t(i)].data = ULONG_PTR(lp);
  return TRUE;
}

LRESULT ListBoxSelectString(HWND h, ListBoxState* st, bool strings, WPARAM wp, LPARAM lp) {
  // In a multiple-selection box the selection is in the item flags, so the messages for a single
  // selection are refused.
  if (MultiSel(h)) return LB_ERR;
  int i = FindItem(st->items, int(LONG_PTR(wp)), StringArgument(strings, lp), false);
  if (i < 0) return LB_ERR;
  st->sel = st->caret = i;
  InvalidateRect(h, nullptr, TRUE);
  return i;
}

LRESULT ListBoxSetCurSel(HWND h, ListBoxState* st, WPARAM wp) {
  if (MultiSel(h)) return LB_ERR;
  int i = int(LONG_PTR(wp));
  // -1 clears the selection and answers LB_ERR, just as an index out of range does. The caret
  // stays.
  if (!ListBoxValid(st, i)) {
    st->sel = -1;
    InvalidateRect(h, nullptr, TRUE);
    return LB_ERR;
  }
  st->sel = st->caret = i;
  InvalidateRect(h, nullptr, TRUE);
  return i;
}

LRESULT ListBoxSetSel(HWND h, ListBoxState* st, WPARAM wp, LPARAM lp) {
  if (!MultiSel(h)) return LB_ERR;
  int i = int(lp);
  // -1 selects or clears all items at once and leaves the caret where it is.
  if (i == -1) {
    for (auto& it : st->items) it.selected = wp != 0;
  } else {
    if (!ListBoxValid(st, i)) return LB_ERR;
    st->items[size_t(i)].selected = wp != 0;
    st->caret = i;
  }
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

// LB_SELITEMRANGE and LB_SELITEMRANGEEX.
LRESULT ListBoxSelItemRange(HWND h, ListBoxState* st, UINT msg, WPARAM wp, LPARAM lp) {
  if (!MultiSel(h)) return LB_ERR;
  // LB_SELITEMRANGE packs both ends into lParam and has the on/off flag in wParam.
  // LB_SELITEMRANGEEX uses a parameter for each end, and their order is the flag: (2, 5) selects
  // items 2 to 5, (5, 2) clears them.
  int a = msg == LB_SELITEMRANGE ? LOWORD(lp) : int(wp);
  int b = msg == LB_SELITEMRANGE ? HIWORD(lp) : int(lp);
  bool on = msg == LB_SELITEMRANGE ? wp != 0 : a <= b;
  // Indexes outside the list are passed over, so a range may reach beyond its end.
  for (int i = std::min(a, b); i <= std::max(a, b); ++i)
    if (ListBoxValid(st, i)) st->items[size_t(i)].selected = on;
  return 0;
}

LRESULT ListBoxGetSel(HWND h, ListBoxState* st, WPARAM wp) {
  int i = int(LONG_PTR(wp));
  if (!ListBoxValid(st, i)) return LB_ERR;
  return MultiSel(h) ? (st->items[size_t(i)].selected ? 1 : 0) : (st->sel == i ? 1 : 0);
}

LRESULT ListBoxGetSelItems(HWND h, ListBoxState* st, WPARAM wp, LPARAM lp) {
  if (!MultiSel(h)) return LB_ERR;
  int count = 0;
  auto* out = reinterpret_cast<int*>(lp);
  // Writes indexes in ascending order and stops after wParam of them, which is the room the caller
  // says its array has.
  for (int i = 0; i < int(st->items.size()) && count < int(wp); ++i)
    if (st->items[size_t(i)].selected) out[count++] = i;
  return count;
}

LRESULT ListBoxGetItemRect(HWND h, ListBoxState* st, WPARAM wp, LPARAM lp) {
  int i = int(LONG_PTR(wp));
  // The rectangle is worked out from the top item and the item height: with item 5, top 3 and
  // height 16 it runs from 32 to 48. Items above the top get negative positions.
  if (!ListBoxValid(st, i) || !lp) return LB_ERR;
  RECT c;
  GetClientRect(h, &c);
  *reinterpret_cast<RECT*>(lp) = RECT{0, (i - st->top) * st->itemHeight, c.right, (i - st->top + 1) * st->itemHeight};
  return 0;
}

LRESULT ListBoxItemFromPoint(ListBoxState* st, LPARAM lp) {
  int n = int(st->items.size());
  int y = GET_Y_LPARAM(lp);
  // A point above the client area counts as the top item. The divisor is kept at 1 or more, since
  // an item height of 0 can be set.
  int i = st->top + (y >= 0 ? y / std::max(st->itemHeight, 1) : 0);
  bool outside = i >= n;
  // Below the last item the answer is that item, with 1 in the high word to say the point was
  // outside. An empty list gives index 0 with the same mark.
  if (outside) i = std::max(n - 1, 0);
  return MAKELRESULT(i, outside ? 1 : 0);
}

LRESULT ListBoxMouseDown(HWND h, ListBoxState* st, LPARAM lp) {
  // The count from before the focus moves: the parent may hear of the focus.
  int n = int(st->items.size());
  SetFocus(h);
  int i = st->top + GET_Y_LPARAM(lp) / std::max(st->itemHeight, 1);
  if (i >= 0 && i < n) ListBoxUserSelect(h, i);
  return 0;
}

LRESULT ListBoxKeyDown(HWND h, ListBoxState* st, WPARAM wp) {
  int n = int(st->items.size());
  // A multiple-selection box has no single selected item, so movement starts from the caret.
  int cur = MultiSel(h) ? st->caret : st->sel;
  int i = cur;
  if (wp == VK_DOWN) i = std::min(n - 1, cur + 1);
  else if (wp == VK_UP) i = std::max(0, cur - 1);
  else if (wp == VK_HOME) i = 0;
  else if (wp == VK_END) i = n - 1;
  else return 0;
  // The validity test covers an empty list, where Down and End give -1 and Home gives 0. A key
  // that leads to the same item sends nothing.
  if (ListBoxValid(st, i) && i != cur) ListBoxUserSelect(h, i);
  return 0;
}

LRESULT ListBoxUserSelectIndex(HWND h, ListBoxState* st, DWORD style, WPARAM wp) {
  int i = int(LONG_PTR(wp));
  // A box with LBS_NOSEL shows its items but lets nobody pick one.
  if (!Enabled(h) || !ListBoxValid(st, i) || (style & LBS_NOSEL)) return kUserInputRefused;
  SetFocus(h);
  ListBoxUserSelect(h, i);
  return kUserInputTaken;
}

LRESULT ListBoxUserSelectText(HWND h, ListBoxState* st, LPARAM lp) {
  if (!Enabled(h) || !lp) return kUserInputRefused;
  // The whole text must match, ignoring case; the first matching item is taken.
  int i = FindItem(st->items, -1, *reinterpret_cast<const std::u16string*>(lp), true);
  if (i < 0) return kUserInputRefused;
  SetFocus(h);
  ListBoxUserSelect(h, i);
  return kUserInputTaken;
}

LRESULT ListBoxGetSelCount(HWND h, ListBoxState* st) {
  if (!MultiSel(h)) return LB_ERR;
  return std::count_if(st->items.begin(), st->items.end(), [](const ListItem& i) { return i.selected; });
}

LRESULT ListBoxSetTopIndex(HWND h, ListBoxState* st, WPARAM wp) {
  // Zero is accepted even in an empty list, where it is not a valid index, so a caller can reset
  // the scroll position at any time.
  if (!ListBoxValid(st, int(wp)) && wp != 0) return LB_ERR;
  st->top = int(wp);
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT ListBoxSetCaretIndex(ListBoxState* st, WPARAM wp) {
  if (!ListBoxValid(st, int(wp))) return LB_ERR;
  st->caret = int(wp);
  return 0;
}

// Double clicks and focus changes reach the parent only when the box asks
// for notifications.
LRESULT ListBoxNotify(HWND h, DWORD style, UINT code) {
  if (style & LBS_NOTIFY) NotifyCommand(h, code);
  return 0;
}

// The groups of messages ListBoxProc hands on: each answers whether the
// message was one of its own. `strings` tells whether the items hold texts.

// Items, their texts and data, and finding them.
bool ListBoxItemMessages(HWND h, ListBoxState* st, UINT msg, WPARAM wp, LPARAM lp, DWORD style, bool strings,
                         LRESULT* answer) {
  switch (msg) {
    case LB_ADDSTRING: return Answer(answer, ListBoxAddString(h, st, style, strings, lp));
    case LB_INSERTSTRING: return Answer(answer, ListBoxInsertString(h, st, strings, wp, lp));
    case LB_DELETESTRING: return Answer(answer, ListBoxDeleteString(h, st, wp));
    case LB_RESETCONTENT: return Answer(answer, ListBoxResetContent(h, st));
    case LB_GETCOUNT: return Answer(answer, LRESULT(st->items.size()));
    case LB_GETTEXT: return Answer(answer, ItemTextOut(st->items, int(LONG_PTR(wp)), strings, lp, LB_ERR));
    case LB_GETTEXTLEN: return Answer(answer, ItemTextLength(st->items, int(LONG_PTR(wp)), strings, LB_ERR));
    case LB_GETITEMDATA:
    case LB_SETITEMDATA: return Answer(answer, ListBoxItemData(st, msg, wp, lp));
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return Answer(answer,
                    FindItem(st->items, int(LONG_PTR(wp)), StringArgument(strings, lp), msg == LB_FINDSTRINGEXACT));
  }
  return false;
}

// The selection, the caret and the anchor.
bool ListBoxSelectionMessages(HWND h, ListBoxState* st, UINT msg, WPARAM wp, LPARAM lp, DWORD, bool strings,
                              LRESULT* answer) {
  switch (msg) {
    case LB_SELECTSTRING: return Answer(answer, ListBoxSelectString(h, st, strings, wp, lp));
    case LB_SETCURSEL: return Answer(answer, ListBoxSetCurSel(h, st, wp));
    case LB_GETCURSEL: return Answer(answer, MultiSel(h) ? st->caret : st->sel);
    case LB_SETSEL: return Answer(answer, ListBoxSetSel(h, st, wp, lp));
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: return Answer(answer, ListBoxSelItemRange(h, st, msg, wp, lp));
    case LB_GETSEL: return Answer(answer, ListBoxGetSel(h, st, wp));
    case LB_GETSELCOUNT: return Answer(answer, ListBoxGetSelCount(h, st));
    case LB_GETSELITEMS: return Answer(answer, ListBoxGetSelItems(h, st, wp, lp));
    case LB_SETCARETINDEX: return Answer(answer, ListBoxSetCaretIndex(st, wp));
    case LB_GETCARETINDEX: return Answer(answer, st->caret);
    case LB_SETANCHORINDEX: st->anchor = int(wp); return Answer(answer, 0);
    case LB_GETANCHORINDEX: return Answer(answer, st->anchor);
  }
  return false;
}

// Scrolling and geometry: the top item, item heights, extents and hit tests.
bool ListBoxLayoutMessages(HWND h, ListBoxState* st, UINT msg, WPARAM wp, LPARAM lp, DWORD, bool, LRESULT* answer) {
  switch (msg) {
    case LB_SETTOPINDEX: return Answer(answer, ListBoxSetTopIndex(h, st, wp));
    case LB_GETTOPINDEX: return Answer(answer, st->top);
    // One height serves all items; the item index in wParam is not used.
    case LB_SETITEMHEIGHT: st->itemHeight = LOWORD(lp); return Answer(answer, 0);
    case LB_GETITEMHEIGHT: return Answer(answer, st->itemHeight);
    case LB_SETHORIZONTALEXTENT: st->horizontalExtent = int(wp); return Answer(answer, 0);
    case LB_GETHORIZONTALEXTENT: return Answer(answer, st->horizontalExtent);
    case LB_SETTABSTOPS:
    case LB_SETCOLUMNWIDTH: return Answer(answer, TRUE);
    case LB_GETITEMRECT: return Answer(answer, ListBoxGetItemRect(h, st, wp, lp));
    case LB_ITEMFROMPOINT: return Answer(answer, ListBoxItemFromPoint(st, lp));
  }
  return false;
}

// Mouse, keyboard, focus, painting and simulated input.
bool ListBoxInputMessages(HWND h, ListBoxState* st, UINT msg, WPARAM wp, LPARAM lp, DWORD style, bool,
                          LRESULT* answer) {
  switch (msg) {
    case WM_LBUTTONDOWN: return Answer(answer, ListBoxMouseDown(h, st, lp));
    case WM_LBUTTONDBLCLK: return Answer(answer, ListBoxNotify(h, style, LBN_DBLCLK));
    case WM_SETFOCUS: return Answer(answer, ListBoxNotify(h, style, LBN_SETFOCUS));
    case WM_KILLFOCUS: return Answer(answer, ListBoxNotify(h, style, LBN_KILLFOCUS));
    case WM_KEYDOWN: return Answer(answer, ListBoxKeyDown(h, st, wp));
    case WM_GETDLGCODE: return Answer(answer, DLGC_WANTARROWS | DLGC_WANTCHARS);
    case WM_PAINT: PaintControl(h, PaintKind::ListBox); return Answer(answer, 0);
    case WMX_USERSELECT: return Answer(answer, ListBoxUserSelectIndex(h, st, style, wp));
    case WMX_USERSELECTTEXT: return Answer(answer, ListBoxUserSelectText(h, st, lp));
  }
  return false;
}

LRESULT ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<ListBoxState>(h);
  if (!st) return 0;
  DWORD style = StyleOf(h);
  bool strings = ListBoxHasStrings(h);
  LRESULT answer = 0;
  // The groups have no message in common, so their order does not matter. The first to claim the
  // message has put its result in `answer`.
  for (auto group : {ListBoxItemMessages, ListBoxSelectionMessages, ListBoxLayoutMessages, ListBoxInputMessages})
    if (group(h, st, msg, wp, lp, style, strings, &answer)) return answer;
  return DefWindowProcW(h, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// Scroll bar control: holds its position; the parent moves it in answer to
// WM_HSCROLL / WM_VSCROLL, as on the platform.

struct ScrollBarState : ControlState {
  // Range, page, position and track position together. A thumb drop sets only the track position;
  // the position itself changes when a set message arrives.
  SCROLLINFO info;
};

}  // namespace

namespace win::detail {
int ApplyScrollInfo(SCROLLINFO& target, const SCROLLINFO& info);
void ReadScrollInfo(const SCROLLINFO& source, SCROLLINFO* info);
// GroupMembers is local to this file; this wrapper makes the same rule for radio groups available
// under win::detail.
std::vector<HWND> RadioGroupMembers(HWND control) { return GroupMembers(control); }
}  // namespace win::detail

namespace {

LRESULT ScrollBarSetPos(HWND h, ScrollBarState* st, WPARAM wp, LPARAM lp) {
  int old = st->info.nPos;
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = int(wp);
  ApplyScrollInfo(st->info, si);
  if (lp) InvalidateRect(h, nullptr, TRUE);
  // The answer is the position before the change.
  return old;
}

// SBM_SETRANGE and SBM_SETRANGEREDRAW.
LRESULT ScrollBarSetRange(ScrollBarState* st, WPARAM wp, LPARAM lp) {
  int old = st->info.nPos;
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = int(wp);
  si.nMax = int(lp);
  ApplyScrollInfo(st->info, si);
  return old;
}

LRESULT ScrollBarGetRange(ScrollBarState* st, WPARAM wp, LPARAM lp) {
  // Either pointer may be null when the caller wants only one end of the range.
  if (wp) *reinterpret_cast<int*>(wp) = st->info.nMin;
  if (lp) *reinterpret_cast<int*>(lp) = st->info.nMax;
  return 0;
}

// Arrow clicks as a person makes them: a line each, then the end of the
// scroll, all told to the parent.
LRESULT ScrollBarUserSpin(HWND h, WPARAM wp) {
  // The bar does not move its own position: the parent gets the scroll messages and sets the
  // position if it agrees, as with real arrow clicks.
  if (!Enabled(h)) return kUserInputRefused;
  int delta = int(LONG_PTR(wp));
  bool vertical = (StyleOf(h) & SBS_VERT) != 0;
  HWND parent = GetParent(h);
  UINT code = delta > 0 ? SB_LINEDOWN : SB_LINEUP;
  // A delta of 3 sends SB_LINEDOWN three times, and -2 sends SB_LINEUP twice. The loop ends early
  // if the parent destroys the bar on the way.
  for (int i = 0; i < std::abs(delta) && IsWindow(h); ++i)
    SendMessageW(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(h));
  SendMessageW(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(h));
  return kUserInputTaken;
}

// The thumb dropped at a position by a person.
LRESULT ScrollBarUserSelect(HWND h, ScrollBarState* st, WPARAM wp) {
  if (!Enabled(h)) return kUserInputRefused;
  bool vertical = (StyleOf(h) & SBS_VERT) != 0;
  int pos = int(LONG_PTR(wp));
  // The message has only 16 bits for the position, so 70000 would arrive as 4464. The full value
  // is kept here, in the track position.
  st->info.nTrackPos = pos;
  SendMessageW(GetParent(h), vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, WORD(pos)),
               reinterpret_cast<LPARAM>(h));
  return kUserInputTaken;
}

LRESULT ScrollBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<ScrollBarState>(h);
  if (!st) return 0;
  switch (msg) {
    case SBM_SETPOS: return ScrollBarSetPos(h, st, wp, lp);
    case SBM_GETPOS: return st->info.nPos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: return ScrollBarSetRange(st, wp, lp);
    case SBM_GETRANGE: return ScrollBarGetRange(st, wp, lp);
    case SBM_SETSCROLLINFO:
      // Without a structure there is nothing to apply or fill in, so a null pointer is answered
      // with 0.
      if (!lp) return 0;
      return ApplyScrollInfo(st->info, *reinterpret_cast<const SCROLLINFO*>(lp));
    case SBM_GETSCROLLINFO:
      if (!lp) return FALSE;
      ReadScrollInfo(st->info, reinterpret_cast<SCROLLINFO*>(lp));
      return TRUE;
    case SBM_ENABLE_ARROWS: return TRUE;
    case WM_PAINT: PaintControl(h, PaintKind::ScrollBar); return 0;
    case WMX_USERSPIN: return ScrollBarUserSpin(h, wp);
    case WMX_USERSELECT: return ScrollBarUserSelect(h, st, wp);
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

namespace win::detail {

// May be called as often as needed; only the first call registers. The flag is set before the
// work, so a call made during registration returns at once instead of starting over.
void EnsureBuiltinClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // CS_DBLCLKS is what makes the platform send WM_LBUTTONDBLCLK. Without it the double-click cases
  // in the procedures above would not be reached.
  RegisterBuiltinClass(u"Static", StaticProc, CS_PARENTDC | CS_DBLCLKS, nullptr, -1);
  RegisterBuiltinClass(u"Button", ButtonProc, CS_PARENTDC | CS_DBLCLKS, nullptr, -1);
  RegisterBuiltinClass(u"Edit", EditProc, CS_PARENTDC | CS_DBLCLKS, IDC_IBEAM, -1);
  RegisterBuiltinClass(u"ComboBox", ComboProc, CS_PARENTDC | CS_DBLCLKS, nullptr, -1);
  RegisterBuiltinClass(u"ListBox", ListBoxProc, CS_PARENTDC | CS_DBLCLKS, nullptr, -1);
  RegisterBuiltinClass(u"ScrollBar", ScrollBarProc, CS_PARENTDC | CS_DBLCLKS, nullptr, -1);
  // "#32770" is the platform's class name for dialogs; programs look for it, so it must stay
  // exactly this.
  RegisterBuiltinClass(u"#32770", DialogClassProc, CS_SAVEBITS | CS_DBLCLKS, nullptr, COLOR_BTNFACE);
  RegisterListViewClass();
  RegisterTreeViewClass();
  RegisterUpDownClass();
  RegisterProgressBarClass();
  RegisterTrackbarClass();
  RegisterTabControlClass();
  RegisterTooltipClass();
  RegisterRichEditClass();
}

}  // namespace win::detail

void InitCommonControls() { EnsureBuiltinClasses(); }
// The classes asked for in the structure are not looked at: the whole set is registered, and the
// call reports success.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) {
  EnsureBuiltinClasses();
  return TRUE;
}

// ---------------------------------------------------------------------------
// Simulated user input

namespace win {

namespace {
// Only the exact answer kUserInputTaken counts as success, so a refusal gives false, as does a
// window that no longer exists.
bool Take(HWND control, UINT msg, WPARAM wp, LPARAM lp) {
  if (!IsWindow(control)) return false;
  return SendMessageW(control, msg, wp, lp) == kUserInputTaken;
}
}  // namespace

bool UserClick(HWND control) { return Take(control, WMX_USERCLICK, 0, 0); }
// lParam carries the address of the caller's string. That works because SendMessageW returns only
// after the control has handled the message.
bool UserSetText(HWND control, const std::u16string& text) {
  return Take(control, WMX_USERSETTEXT, 0, reinterpret_cast<LPARAM>(&text));
}
bool UserSetCellText(HWND control, int row, int column, const std::u16string& text) {
  // One is added to both numbers, and each must fit in 16 bits, so 0xFFFE is the largest accepted.
  if (row < 0 || column < 0 || row >= 0xFFFF || column >= 0xFFFF) return false;
  // Counting from 1 keeps cell (0, 0) apart from a plain UserSetText, whose wParam is 0: the cell
  // is sent as column 1, row 1.
  return Take(control, WMX_USERSETTEXT, MAKEWPARAM(column + 1, row + 1), reinterpret_cast<LPARAM>(&text));
}
bool UserSetCheck(HWND control, int state) { return Take(control, WMX_USERSETCHECK, WPARAM(state), 0); }
// The detour through LONG_PTR keeps the sign of a negative index; the controls turn it back in the
// same way and refuse it.
bool UserSelectIndex(HWND control, int index) { return Take(control, WMX_USERSELECT, WPARAM(LONG_PTR(index)), 0); }
bool UserSelectText(HWND control, const std::u16string& text) {
  return Take(control, WMX_USERSELECTTEXT, 0, reinterpret_cast<LPARAM>(&text));
}
bool UserCheckItem(HWND control, int index, bool checked) {
  return Take(control, WMX_USERCHECKITEM, WPARAM(LONG_PTR(index)), checked ? 1 : 0);
}
// The sign is the direction and the size the number of steps; a scroll bar takes positive as down.
bool UserSpin(HWND control, int delta) { return Take(control, WMX_USERSPIN, WPARAM(LONG_PTR(delta)), 0); }

namespace {
// Input goes to its window as the message loop would deliver it: offered to
// the pre-translation step first.
// False when the pre-translation step took the message.
bool Deliver(HWND target, UINT message, WPARAM wp, LPARAM lp) {
  MSG m;
  m.hwnd = target;
  m.message = message;
  m.wParam = wp;
  m.lParam = lp;
  m.time = Now();
  // The message carries the cursor position as a queued one would. UserMouse therefore sets the
  // cursor before it delivers.
  GetCursorPos(&m.pt);
  if (PreTranslate(&m)) return false;
  // The pre-translation step runs program code that may destroy the target, so it is checked
  // again. The result is true even then, as the step did not take the message.
  if (IsWindow(target)) SendMessageW(target, message, wp, lp);
  return true;
}
}  // namespace

bool UserKey(HWND control, UINT virtualKey, UINT modifiers) {
  if (!IsWindow(control) || !IsWindowEnabled(control)) return false;
  SetFocus(control);
  // Only modifiers that are not already down are pressed here, and only those are released at the
  // end, so a key the caller holds down stays down.
  bool shift = (modifiers & MK_SHIFT) && GetKeyState(VK_SHIFT) >= 0;
  bool ctrl = (modifiers & MK_CONTROL) && GetKeyState(VK_CONTROL) >= 0;
  // Set before the key is delivered, because handlers such as EditKeyDown ask GetKeyState for
  // Shift. The modifiers change the key state only and send no messages of their own.
  if (shift) detail::SetKeyDown(VK_SHIFT, true);
  if (ctrl) detail::SetKeyDown(VK_CONTROL, true);
  // The character follows only if the pre-translation step let the key-down through, so a key used
  // as a shortcut does not also type. The control may also have closed on the key-down.
  if (Deliver(control, WM_KEYDOWN, virtualKey, 1) && IsWindow(control)) {
    if (char16_t ch = detail::CharOfKey(virtualKey)) Deliver(control, WM_CHAR, ch, 1);
  }
  // Goes out even when the key-down was taken or produced no character: a button, for one, clicks
  // when the space bar comes up. The two top bits with a repeat count of 1 are what the platform
  // puts in a key-up.
  Deliver(control, WM_KEYUP, virtualKey, LPARAM(0xC0000001));
  if (shift) detail::SetKeyDown(VK_SHIFT, false);
  if (ctrl) detail::SetKeyDown(VK_CONTROL, false);
  return true;
}

// Sends the character alone, without key-down and key-up, so it also works for characters that no
// single key produces.
bool UserChar(HWND control, char16_t ch) {
  if (!IsWindow(control) || !IsWindowEnabled(control)) return false;
  SetFocus(control);
  Deliver(control, WM_CHAR, ch, 1);
  return true;
}

bool UserMouse(HWND control, UINT message, int x, int y, UINT keys) {
  if (!IsWindow(control) || !IsWindowEnabled(control)) return false;
  // x and y are relative to the control. The screen position is kept as the common base, because
  // the message may go to another window below.
  POINT screen{x, y};
  ClientToScreen(control, &screen);
  detail::SetCursorPosition(screen);
  // The button state changes before the message is delivered, so a handler asking GetKeyState sees
  // the button as it is at that moment.
  if (message == WM_LBUTTONDOWN) detail::SetKeyDown(VK_LBUTTON, true);
  if (message == WM_LBUTTONUP) detail::SetKeyDown(VK_LBUTTON, false);
  if (message == WM_RBUTTONDOWN) detail::SetKeyDown(VK_RBUTTON, true);
  if (message == WM_RBUTTONUP) detail::SetKeyDown(VK_RBUTTON, false);
  // The wheel is left out because its message carries screen coordinates, while the other mouse
  // messages carry coordinates of the receiving window.
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL) {
    // A window that holds the capture gets the input wherever the pointer is, so a button pressed
    // earlier receives its release even when the caller names another control.
    HWND target = GetCapture() ? GetCapture() : control;
    // The hit test and WM_SETCURSOR come before the mouse message, as on the platform. The result
    // only goes into WM_SETCURSOR; it does not send the input to another window.
    LRESULT hit = SendMessageW(control, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    SendMessageW(control, WM_SETCURSOR, reinterpret_cast<WPARAM>(control), MAKELPARAM(WORD(hit), WORD(message)));
    POINT p = screen;
    // Converted for the window that really receives the message. Negative coordinates survive the
    // cut to 16 bits, since receivers read them back as signed.
    ScreenToClient(target, &p);
    Deliver(target, message, keys, MAKELPARAM(WORD(p.x), WORD(p.y)));
    return true;
  }
  // The wheel, and messages outside the mouse range, go to the control itself with the screen
  // position, whoever holds the capture.
  Deliver(control, message, keys, MAKELPARAM(WORD(screen.x), WORD(screen.y)));
  return true;
}

}  // namespace win
