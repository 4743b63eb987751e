// Focus, activation, capture, the cursor and the keyboard state, and the
// stock cursors and icons.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/CString.h"
#include "win/Unicode.h"
#include "win/WindowManager.h"

using namespace win::detail;

// Focus, active window, capture, cursor and pressed keys are kept in the object S() returns. The
// functions that change focus, activation or capture store the new handle first and then send
// messages, so a handler sees the new state and may change it again or destroy a window; hence the
// IsWindow checks before sending. SetFocus also activates the root of the window it focuses. The
// matching getters clear a handle whose window is gone. Stock cursors and icons are made once per
// key and then reused.
HWND SetFocus(HWND hwnd) {
  WindowManagerState& s = S();
  HWND old = s.focus;
  if (hwnd == old) return old;
  if (hwnd && !IsWindow(hwnd)) return nullptr;
  s.focus = hwnd;
  if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have moved the focus elsewhere or destroyed the new window; then
  // neither the activation nor WM_SETFOCUS may follow.
  if (hwnd && s.focus == hwnd && IsWindow(hwnd)) {
    HWND root = GetAncestor(hwnd, GA_ROOT);
    if (root != s.active) SetActiveWindow(root);
    SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return old;
}

HWND GetFocus() {
  WindowManagerState& s = S();
  if (s.focus && !IsWindow(s.focus)) s.focus = nullptr;
  return s.focus;
}

HWND SetActiveWindow(HWND hwnd) {
  WindowManagerState& s = S();
  HWND old = s.active;
  if (hwnd == old) return old;
  if (hwnd && !IsWindow(hwnd)) return nullptr;
  s.active = hwnd;
  if (old && IsWindow(old)) SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
  if (hwnd && IsWindow(hwnd)) SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  return old;
}

HWND GetActiveWindow() {
  WindowManagerState& s = S();
  if (s.active && !IsWindow(s.active)) s.active = nullptr;
  return s.active;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  SetActiveWindow(GetAncestor(hwnd, GA_ROOT));
  return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetCapture(HWND hwnd) {
  WindowManagerState& s = S();
  HWND old = s.capture;
  // A null or dead handle leaves the capture as it is; ReleaseCapture is what clears it.
  if (!IsWindow(hwnd)) return old;
  s.capture = hwnd;
  if (old && old != hwnd && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

HWND GetCapture() {
  WindowManagerState& s = S();
  if (s.capture && !IsWindow(s.capture)) s.capture = nullptr;
  return s.capture;
}

BOOL ReleaseCapture() {
  WindowManagerState& s = S();
  HWND old = s.capture;
  s.capture = nullptr;
  if (old && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = S().cursor;
  S().cursor = cursor;
  return old;
}

HCURSOR GetCursor() { return S().cursor; }

namespace {
// Cursors, and the icons of the system, are tokens: they are compared and
// handed around, and the drawing layer draws nothing for them.
HICON StockHandle(std::map<uintptr_t, std::unique_ptr<HICON__>>& table, uintptr_t key) {
  // The first request for a key makes the token. The map holds it by pointer, so the handle stays
  // the same as more keys are added, and equal requests compare equal.
  auto& slot = table[key];
  if (!slot) slot = std::make_unique<HICON__>();
  return slot.get();
}
}  // namespace

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  static std::map<uintptr_t, std::unique_ptr<HICON__>> cursors;
  uintptr_t key = IS_INTRESOURCE(name) ? reinterpret_cast<uintptr_t>(name) : std::hash<std::string>()(name ? name : "");
  // Keeps a module's cursors apart from the system's: number 1 has key 1 without an instance and
  // 0x40000001 with one.
  if (instance) key ^= 0x40000000;
  return StockHandle(cursors, key);
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  // A numeric id is a small number in a pointer's place, so it is passed on unread; only a real
  // name is converted to UTF-8.
  if (IS_INTRESOURCE(name)) return LoadCursorA(instance, reinterpret_cast<LPCSTR>(name));
  std::string n = ToUtf8(name ? name : u"");
  return LoadCursorA(instance, n.c_str());
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  // A module's icons are its pictures; the system's are tokens.
  if (instance) {
    // Only numbered icons are looked up in a module; asking by name gives null.
    if (!IS_INTRESOURCE(name)) return nullptr;
    return win::detail::SharedModuleIcon(instance, reinterpret_cast<uintptr_t>(name), 0, 0);
  }
  static std::map<uintptr_t, std::unique_ptr<HICON__>> icons;
  uintptr_t key = IS_INTRESOURCE(name) ? reinterpret_cast<uintptr_t>(name) : std::hash<std::string>()(name ? name : "");
  return StockHandle(icons, key);
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return LoadIconA(instance, reinterpret_cast<LPCSTR>(name));
  std::string n = ToUtf8(name ? name : u"");
  return LoadIconA(instance, n.c_str());
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  *point = S().cursorPos;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Held inside the cursor clip here, while SetCursorPosition below stores the point it is given.
  S().cursorPos = win::detail::ClampToCursorClip(POINT{x, y});
  return TRUE;
}

// A counter, not a switch: two hides need two shows to undo them, and the new count is returned.
int ShowCursor(BOOL show) { return show ? ++S().cursorShow : --S().cursorShow; }

SHORT GetKeyState(int key) {
  auto& keys = S().keysDown;
  auto it = keys.find(key);
  // A pressed key sets the top bit, which makes the SHORT negative. A key not yet recorded counts
  // as up, and looking it up with find adds no entry.
  return (it != keys.end() && it->second) ? SHORT(0x8000) : SHORT(0);
}

SHORT GetAsyncKeyState(int key) { return GetKeyState(key); }

namespace win::detail {
void SetKeyDown(int key, bool down) { S().keysDown[key] = down; }
void SetCursorPosition(POINT p) { S().cursorPos = p; }
}  // namespace win::detail

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) { return track ? TRUE : FALSE; }
UINT GetDoubleClickTime() { return 500; }
BOOL MessageBeep(UINT) { return TRUE; }
