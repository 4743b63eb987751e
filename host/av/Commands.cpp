// The host's batch-command framework: handlers registered by name, the
// commands made from them with their configuration, parameter and input
// cabinets, global commands, and the host's own commands.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "av/Commands.h"
#include "av/HostApp.h"
#include "core/ASTextImpl.h"
#include "core/HostCore.h"

struct _t_AVCommandRec {
  ASAtom name = ASAtomNull;
  AVCommandHandlerRec handler{};
  AVCommandStatus status = kAVCommandReady;
  ASCab config = nullptr;
  ASCab inputs = nullptr;
  std::map<std::string, ASCab> cabs;  // named cabinets the command keeps
  bool cancelRequested = false;
  std::string lastReport;
};

namespace {

std::map<ASAtom, AVCommandHandlerRec>& Handlers() {
  static std::map<ASAtom, AVCommandHandlerRec> handlers;
  return handlers;
}

std::vector<AVCommand>& Globals() {
  static std::vector<AVCommand> globals;
  return globals;
}

std::set<AVCommand>& Live() {
  static std::set<AVCommand> live;
  return live;
}

// Handler names in the order they were first registered.
std::vector<ASAtom>& HandlerOrder() {
  static std::vector<ASAtom> order;
  return order;
}

// Handlers registered whose global commands are still to be made, in the
// order they were registered. Making a command runs its handler's
// procedures (its defaults, its parameters), which most runs never need:
// the commands are made when the global commands are first looked at.
std::vector<ASAtom>& PendingGlobalCommands() {
  static std::vector<ASAtom> pending;
  return pending;
}

// Calls the pending handlers' RegisterCommands, in their order. A handler
// that looks at the global commands meanwhile sees those made so far.
void MakePendingGlobalCommands() {
  static bool making = false;
  if (making) return;
  struct Making {
    Making() { making = true; }
    ~Making() { making = false; }
  } scope;
  auto& pending = PendingGlobalCommands();
  while (!pending.empty()) {
    const ASAtom name = pending.front();
    pending.erase(pending.begin());
    auto it = Handlers().find(name);
    if (it != Handlers().end() && it->second.RegisterCommands) it->second.RegisterCommands(name);
  }
}

void RegisterHandler(ASAtom name, const AVCommandHandlerRec& given) {
  AVCommandHandlerRec rec{};
  static_assert(std::is_trivially_copyable_v<AVCommandHandlerRec>);  // copied as bytes, as far as given
  std::memcpy(&rec, &given, std::min<size_t>(given.size ? given.size : sizeof rec, sizeof rec));
  rec.size = sizeof rec;
  if (rec.Initialize && !rec.Initialize(name)) return;
  if (!Handlers().count(name)) HandlerOrder().push_back(name);
  Handlers()[name] = rec;
  if (!rec.RegisterCommands) return;
  auto& pending = PendingGlobalCommands();
  if (std::find(pending.begin(), pending.end(), name) == pending.end()) pending.push_back(name);
}

// The host's own commands are there before any plug-in asks.
void EnsureHostCommands() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterHandler(hostimpl::ASAtomFromString("JavaScript"), host::JavaScriptCommandHandler());
  RegisterHandler(hostimpl::ASAtomFromString("PaperCapture"), host::PaperCaptureCommandHandler());
  RegisterHandler(hostimpl::ASAtomFromString("ReduceFileSize"), host::ReduceFileSizeCommandHandler());
  RegisterHandler(hostimpl::ASAtomFromString("WaterBackCmd"), host::WaterBackCommandHandler());
  RegisterHandler(hostimpl::ASAtomFromString("WorkflowPlaybackSaveFiles"), host::SaveFilesCommandHandler());
}

AVCommand Check(AVCommand cmd) {
  if (!cmd || !Live().count(cmd)) host::Raise(genErrBadParm);
  return cmd;
}

void ReplaceCab(ASCab& slot, ASCab cab) {
  if (slot == cab) return;
  if (slot) hostimpl::ASCabDestroy(slot);
  slot = cab;
}

// Copies every entry of the source into the emptied target.
void CopyInto(ASCab source, ASCab target) {
  hostimpl::ASCabMakeEmpty(target);
  if (source) hostimpl::ASCabCopy(source, target);
}

// Runs a handler procedure; a host error it raises puts the command in
// error and is reported, so it never reaches the caller of the framework.
template <class F>
AVCommandStatus Guarded(AVCommand cmd, F&& call) {
  try {
    return call();
  } catch (const ASHostError& e) {
    host::ReportCommandError(cmd, e.code, host::ErrorText(e.code));
  } catch (const std::exception& e) {
    host::ReportCommandError(cmd, genErrGeneral, e.what());
  }
  return kAVCommandInError;
}

ASBool HostCancelProc(void* clientData) {
  auto cmd = static_cast<AVCommand>(clientData);
  return host::CancelForStopSignal() || host::OperationsCancelled() || (Live().count(cmd) && cmd->cancelRequested);
}

void HostReportProc(ASReportType reportType, ASErrorCode errorCode, ASText message, ASText, ASText,
                    void* reportProcData) {
  auto cmd = static_cast<AVCommand>(reportProcData);
  std::string text = message ? host::TextToUtf8(message) : host::ErrorText(errorCode);
  if (text.empty()) text = "error " + std::to_string(errorCode);
  std::string name = cmd && Live().count(cmd) ? hostimpl::ASAtomGetString(cmd->name) : "?";
  if (cmd && Live().count(cmd)) {
    cmd->lastReport = text;
    // The last error is also kept where whoever runs the command can read
    // it through the command's cabinets: "LastError", key "Text".
    if (reportType == kASReportError) {
      // The cabinet takes over a string of the host's memory.
      char* copy = static_cast<char*>(hostimpl::ASmalloc(text.size() + 1));
      if (copy) {
        std::memcpy(copy, text.c_str(), text.size() + 1);
        ASCab record = hostimpl::ASCabNew();
        hostimpl::ASCabPutString(record, "Text", copy);
        hostimpl::AVCommandPutCab(cmd, "LastError", record);
      }
    }
  }
  host::HostLog("command " + name + (reportType == kASReportError ? " error: " : " report: ") + text);
}

}  // namespace

namespace host {

void ReportCommandError(AVCommand cmd, ASErrorCode code, const std::string& message) {
  ASText text = TextFromUtf8(message);
  HostReportProc(kASReportError, code, text, nullptr, nullptr, cmd);
  hostimpl::ASTextDestroy(text);
}

std::vector<std::string> CommandHandlerNames() {
  EnsureHostCommands();
  std::vector<std::string> names;
  for (ASAtom name : HandlerOrder()) names.push_back(hostimpl::ASAtomGetString(name));
  return names;
}

std::string LastCommandReport(AVCommand cmd) { return cmd && Live().count(cmd) ? cmd->lastReport : ""; }

void DestroyGlobalCommands() {
  // Commands never made are not made now: their plug-ins are about to go.
  PendingGlobalCommands().clear();
  // A copy: each destroyed command leaves the list.
  const std::vector<AVCommand> globals = Globals();
  for (AVCommand cmd : globals) hostimpl::AVCommandDestroy(cmd);
}

}  // namespace host

namespace hostimpl {

void AVAppRegisterCommandHandler(ASAtom name, AVCommandHandler handler) {
  if (name == ASAtomNull || !handler) host::Raise(genErrBadParm);
  EnsureHostCommands();
  RegisterHandler(name, *handler);
}

void AVAppRegisterGlobalCommand(AVCommand cmd) {
  Check(cmd);
  // After those of the handlers registered before it.
  MakePendingGlobalCommands();
  auto& g = Globals();
  if (std::find(g.begin(), g.end(), cmd) == g.end()) g.push_back(cmd);
}

void AVAppUnregisterGlobalCommand(AVCommand cmd) {
  MakePendingGlobalCommands();
  auto& g = Globals();
  g.erase(std::remove(g.begin(), g.end(), cmd), g.end());
}

// The record stays the host's: the map keeps it in place while the
// handler is registered.
AVCommandHandler AVAppFindCommandHandlerByName(ASAtom name) {
  EnsureHostCommands();
  auto it = Handlers().find(name);
  return it == Handlers().end() ? nullptr : &it->second;
}

AVCommand AVAppFindGlobalCommandByName(ASAtom name) {
  EnsureHostCommands();
  MakePendingGlobalCommands();
  for (AVCommand cmd : Globals())
    if (cmd->name == name) return cmd;
  return nullptr;
}

// No handler of that name: no command.
AVCommand AVCommandNew(ASAtom name) {
  EnsureHostCommands();
  auto it = Handlers().find(name);
  if (it == Handlers().end()) return nullptr;
  AVCommand cmd = new _t_AVCommandRec;
  cmd->name = name;
  cmd->handler = it->second;
  Live().insert(cmd);
  if (cmd->handler.Created) {
    try {
      cmd->handler.Created(cmd);
    } catch (const ASHostError&) {
      AVCommandDestroy(cmd);
      throw;
    }
  }
  return cmd;
}

void AVCommandDestroy(AVCommand cmd) {
  if (!cmd || !Live().count(cmd)) return;
  if (cmd->handler.Destroy) {
    try {
      cmd->handler.Destroy(cmd);
    } catch (const ASHostError&) {
    }
  }
  AVAppUnregisterGlobalCommand(cmd);
  Live().erase(cmd);
  ReplaceCab(cmd->config, nullptr);
  ReplaceCab(cmd->inputs, nullptr);
  for (auto& [key, cab] : cmd->cabs) ASCabDestroy(cab);
  delete cmd;
}

ASAtom AVCommandGetName(AVCommand cmd) { return Check(cmd)->name; }

AVCommandStatus AVCommandGetStatus(AVCommand cmd) { return Check(cmd)->status; }

AVCommandStatus AVCommandSetConfig(AVCommand cmd, ASCab config) {
  Check(cmd);
  ReplaceCab(cmd->config, config ? ASCabDup(config) : nullptr);
  return cmd->status;
}

void AVCommandGetConfig(AVCommand cmd, ASCab config) {
  if (!config) host::Raise(genErrBadParm);
  CopyInto(Check(cmd)->config, config);
}

AVCommandUIPolicy AVCommandGetUIPolicy(AVCommand cmd) {
  Check(cmd);
  return cmd->config ? ASCabGetInt(cmd->config, "UIPolicy", kAVCommandUIInteractive) : kAVCommandUIInteractive;
}

// Without a handler procedure of its own, a command keeps its parameters
// under "Params".
AVCommandStatus AVCommandSetParams(AVCommand cmd, ASCab params) {
  Check(cmd);
  if (!params) host::Raise(genErrBadParm);
  if (cmd->handler.SetParams) return Guarded(cmd, [&] { return cmd->handler.SetParams(cmd, params); });
  AVCommandPutCab(cmd, "Params", ASCabDup(params));
  return kAVCommandReady;
}

void AVCommandGetParams(AVCommand cmd, ASCab params) {
  Check(cmd);
  if (!params) host::Raise(genErrBadParm);
  if (cmd->handler.GetParams) {
    cmd->handler.GetParams(cmd, params);
    return;
  }
  auto it = cmd->cabs.find("Params");
  CopyInto(it == cmd->cabs.end() ? nullptr : it->second, params);
}

AVCommandStatus AVCommandSetInputs(AVCommand cmd, ASCab inputs) {
  Check(cmd);
  ReplaceCab(cmd->inputs, inputs ? ASCabDup(inputs) : nullptr);
  return kAVCommandReady;
}

void AVCommandGetInputs(AVCommand cmd, ASCab inputs) {
  if (!inputs) host::Raise(genErrBadParm);
  CopyInto(Check(cmd)->inputs, inputs);
}

void AVCommandGetProps(AVCommand cmd, ASCab props) {
  Check(cmd);
  if (!props) host::Raise(genErrBadParm);
  if (cmd->handler.GetProps) cmd->handler.GetProps(cmd, props);
}

// The headless host shows a command's dialog only when its policy is
// interactive; the dialog itself answers through the scripted responder.
AVCommandStatus AVCommandShowDialog(AVCommand cmd) {
  Check(cmd);
  if (!cmd->handler.ShowDialog || AVCommandGetUIPolicy(cmd) != kAVCommandUIInteractive) return cmd->status;
  return Guarded(cmd, [&] { return cmd->handler.ShowDialog(cmd); });
}

// One step of work. A finished command (done, cancelled, in error) must be
// reset before it works again.
AVCommandStatus AVCommandWork(AVCommand cmd) {
  Check(cmd);
  if (cmd->status != kAVCommandReady && cmd->status != kAVCommandWorking) return cmd->status;
  if (!cmd->handler.Work) {
    host::ReportCommandError(cmd, genErrMethodNotImplemented, "The command cannot work.");
    return cmd->status = kAVCommandInError;
  }
  AVCommandStatus status = Guarded(cmd, [&] { return cmd->handler.Work(cmd); });
  if (Live().count(cmd)) cmd->status = status;
  return status;
}

// Works until the command is no longer working, or it was cancelled. A
// command still working after the step bound never finishes on its own:
// it is cancelled and reported, and ends in error.
AVCommandStatus AVCommandExecute(AVCommand cmd) {
  AVCommandStatus status = AVCommandWork(cmd);
  long steps = 1;
  while (status == kAVCommandWorking) {
    if (cmd->cancelRequested) return AVCommandCancel(cmd);
    if (steps >= host::kMaxCommandSteps) {
      AVCommandCancel(cmd);
      host::ReportCommandError(cmd, genErrGeneral,
                               "The command was still working after " + std::to_string(host::kMaxCommandSteps) +
                                   " steps and was cancelled.");
      return cmd->status = kAVCommandInError;
    }
    status = AVCommandWork(cmd);
    ++steps;
  }
  return status;
}

AVCommandStatus AVCommandCancel(AVCommand cmd) {
  Check(cmd);
  cmd->cancelRequested = true;
  AVCommandStatus status =
      cmd->handler.Cancel ? Guarded(cmd, [&] { return cmd->handler.Cancel(cmd); }) : kAVCommandCanceled;
  return cmd->status = status;
}

AVCommandStatus AVCommandReset(AVCommand cmd) {
  Check(cmd);
  cmd->cancelRequested = false;
  AVCommandStatus status = cmd->handler.Reset ? Guarded(cmd, [&] { return cmd->handler.Reset(cmd); }) : kAVCommandReady;
  return cmd->status = status;
}

PDDoc AVCommandGetPDDoc(AVCommand cmd) {
  Check(cmd);
  return cmd->inputs ? static_cast<PDDoc>(ASCabGetPointer(cmd->inputs, "PDDoc", "PDDoc")) : nullptr;
}

AVDoc AVCommandGetAVDoc(AVCommand cmd) {
  Check(cmd);
  return cmd->inputs ? static_cast<AVDoc>(ASCabGetPointer(cmd->inputs, "AVDoc", "AVDoc")) : nullptr;
}

// The command's own cabinet of that name, or null; it stays the command's.
ASCab AVCommandGetCab(AVCommand cmd, const char* cabName) {
  Check(cmd);
  if (!cabName) host::Raise(genErrBadParm);
  auto it = cmd->cabs.find(cabName);
  return it == cmd->cabs.end() ? nullptr : it->second;
}

// The command takes the cabinet over; null removes the one kept.
void AVCommandPutCab(AVCommand cmd, const char* cabName, ASCab cab) {
  Check(cmd);
  if (!cabName) host::Raise(genErrBadParm);
  auto it = cmd->cabs.find(cabName);
  if (it != cmd->cabs.end()) {
    if (it->second == cab) return;
    ASCabDestroy(it->second);
    cmd->cabs.erase(it);
  }
  if (cab) cmd->cabs[cabName] = cab;
}

// The headless host runs commands without a progress display.
ProgressMonitor AVCommandGetProgressMonitor(AVCommand cmd, void** progMonClientData) {
  Check(cmd);
  if (progMonClientData) *progMonClientData = nullptr;
  return nullptr;
}

CancelProc AVCommandGetCancelProc(AVCommand cmd, void** cancelProcClientData) {
  Check(cmd);
  if (cancelProcClientData) *cancelProcClientData = cmd;
  return HostCancelProc;
}

ASReportProc AVCommandGetReportProc(AVCommand cmd, void** reportProcClientData) {
  Check(cmd);
  if (reportProcClientData) *reportProcClientData = cmd;
  return HostReportProc;
}

}  // namespace hostimpl
