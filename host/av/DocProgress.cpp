// The host's document progress monitor. Headless: when standard error is a
// terminal every change of the value or the text prints one line there,
// "[value/duration] text"; otherwise it stays quiet. Once the host's cancel
// check answers true the monitor says "Cancelled." once and takes no more
// values or texts until the next operation begins; the operation itself
// learns of the cancel through the host's cancel check.
#include "av/DocProgress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/ASTextImpl.h"

namespace {

struct DocProgress {
  ASInt32 duration = 0;
  ASInt32 current = 0;
  std::string text;
  bool cancelled = false;
  // Whether standard error is a terminal: asked at the first line of an
  // operation, kept until the next begins (0 not asked yet, 1 yes, -1 no).
  // Asking at every line cost a system call per file of a 10,000-file run.
  int terminal = 0;
};

DocProgress& State() {
  static DocProgress state;
  return state;
}

DocProgress& Of(void* clientData) { return clientData ? *static_cast<DocProgress*>(clientData) : State(); }

// Asked once per operation, so a terminal attached later is seen from the
// next operation on.
bool OnTerminal(DocProgress& p) {
  if (p.terminal == 0) p.terminal = isatty(STDERR_FILENO) ? 1 : -1;
  return p.terminal > 0;
}

void Echo(DocProgress& p, const std::string& line) {
  if (!OnTerminal(p)) return;
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void Show(DocProgress& p) {
  if (!OnTerminal(p)) return;
  Echo(p, "[" + std::to_string(p.current) + "/" + std::to_string(p.duration) + "] " + p.text);
}

// True when the user cancelled; the first time also says so.
bool Cancelled(DocProgress& p) {
  if (p.cancelled) return true;
  void* data = nullptr;
  CancelProc cancel = hostimpl::AVAppGetCancelProc(&data);
  if (!cancel || !cancel(data)) return false;
  p.cancelled = true;
  Echo(p, "Cancelled.");
  return true;
}

void Begin(void* clientData) {
  DocProgress& p = Of(clientData);
  p = DocProgress{};
}

void End(void* clientData) { Of(clientData).text.clear(); }

void SetDuration(ASInt32 duration, void* clientData) {
  DocProgress& p = Of(clientData);
  if (!Cancelled(p)) p.duration = duration;
}

void SetCurrValue(ASInt32 value, void* clientData) {
  DocProgress& p = Of(clientData);
  if (Cancelled(p) || value == p.current) return;
  p.current = value;
  Show(p);
}

ASInt32 GetDuration(void* clientData) { return Of(clientData).duration; }

ASInt32 GetCurrValue(void* clientData) { return Of(clientData).current; }

void SetText(ASText text, void* clientData) {
  DocProgress& p = Of(clientData);
  if (Cancelled(p)) return;
  p.text = text ? host::TextToUtf8(text) : std::string();
  Show(p);
}

_t_ProgressMonitorRec& Monitor() {
  static _t_ProgressMonitorRec monitor{sizeof(_t_ProgressMonitorRec), Begin, End, SetDuration, SetCurrValue,
                                       GetDuration, GetCurrValue, SetText};
  return monitor;
}

}  // namespace

namespace host {
void ResetDocProgress() { State() = DocProgress{}; }
}  // namespace host

namespace hostimpl {

ProgressMonitor AVAppGetDocProgressMonitor(void** progMonClientData) {
  if (progMonClientData) *progMonClientData = &State();
  return &Monitor();
}

}  // namespace hostimpl
