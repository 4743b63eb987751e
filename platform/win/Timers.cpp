// Timers and the clock that drives them.
#include <algorithm>

#include "base/CString.h"
#include "win/Unicode.h"
#include "win/WindowManager.h"

namespace win::detail {
namespace {

// The pointer goes into the timer vector, so adding or erasing a timer may invalidate it.
TimerRec* FindTimer(HWND h, UINT_PTR id) {
  for (auto& t : S().timers)
    if (t.hwnd == h && t.id == id) return &t;
  return nullptr;
}

}  // namespace
}  // namespace win::detail

using namespace win::detail;

// A known pair of window and id restarts that timer with the new period and procedure, counted
// from now.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (hwnd && !IsWindow(hwnd)) return 0;
  WindowManagerState& s = S();
  if (elapse < 10) elapse = 10;  // the platform's minimum (USER_TIMER_MINIMUM)
  // Without a window the caller's id is ignored and a fresh one is issued.
  if (!hwnd) id = s.nextTimerId++;
  TimerRec* t = FindTimer(hwnd, id);
  if (!t) {
    s.timers.push_back(TimerRec{});
    t = &s.timers.back();
  }
  t->hwnd = hwnd;
  t->id = id;
  t->elapse = elapse;
  t->proc = proc;
  t->due = s.clock + elapse;
  t->fired = false;
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto& timers = S().timers;
  auto it = std::find_if(timers.begin(), timers.end(), [&](const TimerRec& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end()) return FALSE;
  timers.erase(it);
  return TRUE;
}

namespace win {

DWORD Now() { return S().clock; }

void AdvanceClock(DWORD milliseconds) {
  WindowManagerState& s = S();
  s.clock += milliseconds;
  for (auto& t : s.timers) {
    if (t.due > s.clock) continue;
    t.fired = true;
    // The next period starts now; periods that passed meanwhile coalesce.
    DWORD periods = (s.clock - t.due) / t.elapse + 1;
    // With `due` 100, `elapse` 30 and the clock at 170, periods is 70 / 30 + 1 = 3 and `due`
    // becomes 190, past the clock; `fired` is set once for all three.
    t.due += periods * t.elapse;
  }
}

}  // namespace win
