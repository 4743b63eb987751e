// The host's cancel check and the view of a given document.
#include <signal.h>

#include <atomic>
#include <cstdio>

#include "av/HostApp.h"
#include "av/ProgressLine.h"
#include "core/HostImpl.h"
#include "core/HostLog.h"

namespace {

bool g_userCancelled = false;
volatile sig_atomic_t g_stopSignal = 0;
bool g_operationStopped = false;
bool g_userCancelSaid = false;
// Set from any thread (the command mode's time limit watches on one of its
// own), read by the cancel checks of the thread that works.
std::atomic<bool> g_operationsCancelled{false};

// The terminal hears of a cancel once, when the cancel check first answers
// yes: "Cancelled." over the progress line.
ASBool CancelRequested(void*) {
  if (host::CancelForStopSignal() || host::OperationsCancelled()) return true;
  if (g_userCancelled && !g_userCancelSaid) host::PrintOverProgressLine("Cancelled.");
  g_userCancelSaid = g_userCancelled;
  return g_userCancelled;
}

}  // namespace

namespace host {
void SetUserCancel(bool cancelled) { g_userCancelled = cancelled; }
void NoteStopSignal(int signal) { g_stopSignal = signal; }
int StopSignal() { return g_stopSignal; }
bool CancelForStopSignal() {
  if (!g_stopSignal) return false;
  if (!g_operationStopped) {
    // A stop is said once, and as a stop: on a terminal over the progress
    // line, else as a line of its own, for a script reads stderr too.
    if (ProgressOnTerminal()) PrintOverProgressLine("Cancelled.");
    else std::fputs("Cancelled.\n", stderr);
    HostLog("Cancelled.");
  }
  g_operationStopped = true;
  return true;
}
bool OperationStoppedBySignal() { return g_operationStopped; }
bool OperationsCancelled() { return g_operationsCancelled.load(); }
}  // namespace host

namespace hostimpl {

// The host shows one document at a time: only the active document has a
// view.
AVDoc AVDocFromPDDoc(PDDoc pdDoc) {
  if (!pdDoc) return nullptr;
  AVDoc active = AVAppGetActiveDoc();
  return active && AVDocGetPDDoc(active) == pdDoc ? active : nullptr;
}

// True once the user asked to stop (tests ask through host::SetUserCancel).
// A plug-in stops its own run: the operation under way ends as a cancel
// would, and so does every one after it, but nothing is said and the
// status stays the plug-in's own, for this is no stop from outside.
void AVAppCancelOperations() { g_operationsCancelled = true; }

CancelProc AVAppGetCancelProc(void** cancelProcClientDataP) {
  if (cancelProcClientDataP) *cancelProcClientDataP = nullptr;
  return CancelRequested;
}

}  // namespace hostimpl
