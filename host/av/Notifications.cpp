// Notifications and idle procedures.
#include <algorithm>
#include <vector>

#include "av/DocProgress.h"
#include "av/HostApp.h"
#include "core/HostImpl.h"

namespace {

struct Notification {
  NSelector nsel;
  ASExtension owner;
  ASCallback proc;
  void* clientData;
};

struct IdleProc {
  AVIdleProc proc;
  void* clientData;
  std::chrono::milliseconds period;
  std::chrono::steady_clock::time_point lastRun;
  bool removed = false;
  unsigned number = 0;  // in the order of registration, from 1
  unsigned long long runs = 0;
};

std::vector<Notification>& NotificationList() {
  static std::vector<Notification> list;
  return list;
}

std::vector<IdleProc>& IdleList() {
  static std::vector<IdleProc> list;
  return list;
}

}  // namespace

namespace host {

void SendNotification(NSelector nsel) {
  // Copy first: a receiver may register or unregister others.
  std::vector<Notification> receivers;
  for (const auto& n : NotificationList())
    if (n.nsel == nsel) receivers.push_back(n);
  for (const auto& n : receivers) {
    try {
      reinterpret_cast<void (*)(void*)>(n.proc)(n.clientData);
    } catch (const ASHostError& e) {
      HostLog("a notification receiver raised error " + ErrorText(e.code));
    } catch (...) {
      HostLog("a notification receiver failed");
    }
  }
}

std::chrono::milliseconds RunIdleProcs() {
  using namespace std::chrono;
  auto now = steady_clock::now();
  auto& list = IdleList();
  // Index loop: a procedure may register another while it runs.
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].removed || now - list[i].lastRun < list[i].period) continue;
    list[i].lastRun = now;
    AVIdleProc proc = list[i].proc;
    void* data = list[i].clientData;
    const unsigned number = list[i].number;
    const unsigned long long runs = ++list[i].runs;
    try {
      proc(data);
    } catch (const ASHostError& e) {
      HostLog("an idle procedure raised error " + ErrorText(e.code));
    } catch (...) {
      HostLog("an idle procedure failed");
    }
    if (!CommandRunning()) FinishProgress();
    // That a procedure keeps running shows in the log without a line a run:
    // after its 1st, 2nd, 4th, 8th... run (a few dozen lines in a year).
    if ((runs & (runs - 1)) == 0)
      HostLog("idle procedure " + std::to_string(number) + " has run " + std::to_string(runs) +
              (runs == 1 ? " time" : " times"));
  }
  list.erase(std::remove_if(list.begin(), list.end(), [](const IdleProc& p) { return p.removed; }), list.end());
  milliseconds wait = seconds(3600);
  now = steady_clock::now();
  for (const auto& p : list) {
    auto due = duration_cast<milliseconds>(p.lastRun + p.period - now);
    wait = std::min(wait, std::max(due, milliseconds(0)));
  }
  return wait;
}

size_t IdleProcCount() {
  return std::count_if(IdleList().begin(), IdleList().end(), [](const IdleProc& p) { return !p.removed; });
}

}  // namespace host

namespace hostimpl {

void AVAppRegisterNotification(NSelector nsel, ASExtension owner, ASCallback proc, void* clientData) {
  if (!proc) host::Raise(genErrBadParm);
  NotificationList().push_back({nsel, owner, proc, clientData});
}

void AVAppUnregisterNotification(NSelector nsel, ASExtension /*owner*/, ASCallback proc, void* clientData) {
  auto& list = NotificationList();
  list.erase(std::remove_if(
                 list.begin(), list.end(),
                 [&](const Notification& n) { return n.nsel == nsel && n.proc == proc && n.clientData == clientData; }),
             list.end());
}

void AVAppRegisterIdleProc(AVIdleProc idleProc, void* clientData, ASUns32 period) {
  if (!idleProc) host::Raise(genErrBadParm);
  auto ms = std::chrono::milliseconds(static_cast<long long>(period) * 1000 / host::kTicksPerSecond);
  // A new procedure runs at the first idle moment, then every period.
  static unsigned registered = 0;
  IdleList().push_back({idleProc, clientData, ms, std::chrono::steady_clock::time_point{}, false, ++registered});
}

void AVAppUnregisterIdleProc(AVIdleProc idleProc, void* clientData) {
  for (auto& p : IdleList())
    if (p.proc == idleProc && p.clientData == clientData) p.removed = true;
}

}  // namespace hostimpl
