// Private parts of the window layer shared by its source files: the window
// object behind a handle, window classes, and helpers the standard controls
// use to keep their state and notify their parents.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win/CommCtrl.h"
#include "win/WinUser.h"

namespace win::detail {

// Per-window state of a built-in control class.
struct ControlState {
  virtual ~ControlState() = default;
};

struct WindowClass {
  std::u16string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  HICON icon = nullptr;
  int wndExtra = 0;
  bool builtin = false;
};

struct Window {
  HWND handle = nullptr;
  const WindowClass* cls = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  UINT_PTR id = 0;
  HWND parent = nullptr;  // null for top-level windows
  HWND owner = nullptr;
  RECT rect;  // in the parent's client coordinates, or the screen's
  std::u16string text;
  HFONT font = nullptr;
  WNDPROC proc = nullptr;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  std::map<int, LONG_PTR> extra;  // dialog data (DWLP_*) and cbWndExtra slots
  std::map<std::string, HANDLE> props;
  std::vector<HWND> children;  // creation (tab) order
  bool invalid = false;
  bool erase = false;
  RECT invalidRect;
  bool redraw = true;
  SCROLLINFO scroll[2];
  bool destroying = false;
  std::unique_ptr<ControlState> state;
};

Window* Find(HWND hwnd);
const WindowClass* FindClass(const std::u16string& name);
void RegisterBuiltinClass(const char16_t* name, WNDPROC proc, UINT style, LPCSTR cursor, int background);
void EnsureBuiltinClasses();

// The control state of `hwnd`, created on first use.
template <typename T>
T* StateOf(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (!w->state) w->state = std::make_unique<T>();
  return dynamic_cast<T*>(w->state.get());
}

// The client rectangle in window coordinates (non-client parts removed).
RECT ClientInWindow(const Window& w);
inline int Width(const RECT& r) { return r.right - r.left; }
inline int Height(const RECT& r) { return r.bottom - r.top; }

// Notifications to the parent: WM_COMMAND with the control's id and code, and
// WM_NOTIFY with a header filled in from the control.
LRESULT NotifyCommand(HWND control, UINT code);
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code);
// True when the parent may hear of this control (WS_EX_NOPARENTNOTIFY aside).
HWND ParentOf(HWND control);

// Text helpers.
std::u16string Lower(const std::u16string& text);
bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix);
bool EqualsNoCase(const std::u16string& a, const std::u16string& b);
// Copies text into a caller's buffer of `size` units with a terminating zero,
// cutting at a character boundary; returns the units copied (without zero).
int CopyOut(const std::u16string& text, char16_t* buffer, int size);
int CopyOut(const std::u16string& text, char* buffer, int size);
template <typename Ch>
std::u16string TextIn(const Ch* text);

// Internal messages of simulated user input (see win::User*).
enum : UINT {
  WMX_USERCLICK = 0x03A0,
  WMX_USERSETTEXT =
      0x03A1,  // lParam: const std::u16string*; wParam: 0, or MAKEWPARAM(column + 1, row + 1) for a table cell
  WMX_USERSETCHECK = 0x03A2,    // wParam: state
  WMX_USERSELECT = 0x03A3,      // wParam: index
  WMX_USERSELECTTEXT = 0x03A4,  // lParam: const std::u16string*
  WMX_USERCHECKITEM = 0x03A5,   // wParam: index, lParam: checked
  WMX_USERSPIN = 0x03A6,        // wParam: delta (signed)
};
// Result of an internal message a control does not handle.
constexpr LRESULT kUserInputRefused = 0;
constexpr LRESULT kUserInputTaken = 1;
// A control procedure hands its messages to a few groups of cases, each of
// which says whether the message was its own; this puts a group's result
// where the procedure will return it.
inline bool Answer(LRESULT* answer, LRESULT value) {
  *answer = value;
  return true;
}

// Simulated input state (keys held, cursor position).
void SetKeyDown(int key, bool down);
// The character a key press gives with the keys now held (0 for none), as
// the message loop's translation makes it: Ctrl with a letter gives its
// control character (Ctrl+C = 3).
char16_t CharOfKey(UINT virtualKey);

// The edit controls' text on the process clipboard (CF_UNICODETEXT, which
// the clipboard also offers as CF_TEXT). False when the clipboard cannot be
// opened or, for taking, holds no text.
bool PutClipboardText(HWND owner, const std::u16string& text);
bool TakeClipboardText(HWND owner, std::u16string* text);
bool ClipboardHasText();
// Clipboard text as a paste inserts it: a single-line control takes it up
// to the first line end; a multi-line one gets every line end (CR LF, CR or
// LF) as `lineEnd`.
std::u16string PasteText(const std::u16string& text, bool multiLine, const std::u16string& lineEnd);
// The edit controls' keyboard chords: Ctrl+A (select all), Ctrl+C and
// Ctrl+Insert (copy), Ctrl+X and Shift+Delete (cut), Ctrl+V and Shift+Insert
// (paste), Ctrl+Z (undo; not in a read-only box). Ctrl with a letter arrives
// as its control character (WM_CHAR), the Insert and Delete chords as key
// presses (WM_KEYDOWN). Sends `control` the message the chord stands for
// and returns true; false when `msg` is no such chord.
bool EditKeyChord(HWND control, UINT msg, WPARAM wp);
// What edit and rich edit boxes answer alike: WM_GETDLGCODE (characters,
// arrows and selection; every key in a multi-line box) and WM_SETCURSOR
// (the I-beam over the client area). Returns true with the answer in
// *result; false when the message is left to the default procedure.
bool EditCommonMessage(HWND control, UINT msg, LPARAM lp, LRESULT* result);
void SetCursorPosition(POINT screen);
// The point moved into the rectangle ClipCursor confines the cursor to.
POINT ClampToCursorClip(POINT screen);
// The radio group a control belongs to (WS_GROUP boundaries).
std::vector<HWND> RadioGroupMembers(HWND control);
// Scroll information arithmetic shared by windows and scroll-bar controls.
int ApplyScrollInfo(SCROLLINFO& target, const SCROLLINFO& info);
void ReadScrollInfo(const SCROLLINFO& source, SCROLLINFO* info);
// The class library's creation hook: called with the new window before its
// first message.
using CreateHook = void (*)(HWND, void*);
void SetCreateHook(CreateHook hook, void* data);

// Whether a window's paint lands anywhere: without a window surface (set by
// SetWindowDCFactory while a window is drawn to an image) each paint gets a
// scratch surface that EndPaint drops unseen.
bool PaintsAreSeen();

// Dialog bookkeeping shared by the dialog manager and the control classes.
bool IsDialogWindow(HWND hwnd);
void LogLine(const std::string& line);

// One icon per module and resource id, read once at width x height (0 x 0:
// the picture's own size) and kept for the life of the process.
HICON SharedModuleIcon(HINSTANCE instance, uintptr_t id, int width, int height);

}  // namespace win::detail
