// The window manager's own records, shared by the source files of the
// window layer: the windows behind their handles, the classes, the message
// queue, timers, the caret, focus, capture and the simulated keys and
// cursor.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "win/WindowImpl.h"

namespace win::detail {

struct TimerRec {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  DWORD due = 0;
  bool fired = false;
};

struct WindowManagerState {
  std::unordered_map<uintptr_t, std::unique_ptr<Window>> windows;
  std::map<std::u16string, std::unique_ptr<WindowClass>> classes;  // key: lower-case name
  std::map<std::u16string, UINT> registeredMessages;
  uintptr_t nextHandle = 0x10010;
  std::unique_ptr<Window> desktop;
  std::deque<MSG> queue;
  bool quitPending = false;
  int quitCode = 0;
  std::vector<TimerRec> timers;
  UINT_PTR nextTimerId = 0x7FF0;
  DWORD clock = 0;
  LONG lastMessageTime = 0;
  POINT lastMessagePos{960, 540};
  struct Caret {
    HWND owner = nullptr;
    int width = 0, height = 0;
    POINT pos{0, 0};
    int hideLevel = 1;  // a new caret is hidden until ShowCaret
  } caret;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  HCURSOR cursor = nullptr;
  POINT cursorPos{960, 540};
  int cursorShow = 0;
  std::map<int, bool> keysDown;
  WindowDCFactory dcFactory = nullptr;
  PreTranslateHook preTranslate = nullptr;
};

WindowManagerState& S();

// The desktop: the parent of every top-level window.
Window* Desktop();
// The list `w` is in: its parent's children, or the top-level windows.
std::vector<HWND>& SiblingsOf(Window* w);
void RemoveFrom(std::vector<HWND>& list, HWND h);
// The window's rectangle in screen coordinates.
RECT ScreenRect(Window* w);
bool IsSelfOrDescendant(HWND h, HWND ancestor);
// The window's text as its procedure gives it (WM_GETTEXT).
std::u16string WideWindowText(HWND hwnd);

}  // namespace win::detail
