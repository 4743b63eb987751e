// The caret: one per thread, owned by a window. It is a position and a size
// that the owner moves; nothing draws it.
#include "base/CString.h"
#include "win/Unicode.h"
#include "win/WindowManager.h"

using namespace win::detail;

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  if (!hwnd || !IsWindow(hwnd)) return FALSE;
  WindowManagerState::Caret& c = S().caret;
  c = WindowManagerState::Caret{};
  c.owner = hwnd;
  c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  return TRUE;
}

BOOL DestroyCaret() {
  WindowManagerState::Caret& c = S().caret;
  if (!c.owner) return FALSE;
  c = WindowManagerState::Caret{};
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  WindowManagerState::Caret& c = S().caret;
  if (!c.owner) return FALSE;
  c.pos = POINT{x, y};
  return TRUE;
}

BOOL GetCaretPos(POINT* point) {
  if (!point) return FALSE;
  *point = S().caret.pos;
  return TRUE;
}

// Show and hide count: a caret hidden twice needs two shows. Null means the
// caret of whichever window owns it.
BOOL ShowCaret(HWND hwnd) {
  WindowManagerState::Caret& c = S().caret;
  if (!c.owner || (hwnd && hwnd != c.owner) || c.hideLevel == 0) return FALSE;
  --c.hideLevel;
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  WindowManagerState::Caret& c = S().caret;
  if (!c.owner || (hwnd && hwnd != c.owner)) return FALSE;
  ++c.hideLevel;
  return TRUE;
}

namespace win {
CaretState GetCaretState() {
  const WindowManagerState::Caret& c = S().caret;
  return CaretState{c.owner, c.width, c.height, c.pos, c.owner && c.hideLevel == 0};
}
}  // namespace win
