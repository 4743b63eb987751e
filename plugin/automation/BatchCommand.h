// The base of the plug-in's batch-sequence commands. The host keeps one
// handler record per command name and calls its procedures to create a
// command, give it parameters, ask for its properties, show its settings
// dialog, run it on one document, cancel and reset it. CBatchCommand
// answers all of these once; a command class supplies its defaults, an
// optional check and description of a parameter cabinet, its settings
// dialog and the processing of one document.
//
// Each command class has one process-wide instance. Its host procedures
// are made by CBatchCommandProcs from one template, and
// RegisterBatchCommand<instance>(name, title) registers them.
#pragma once
#include "HostAPI.h"
#include "base/CString.h"
#include "common/HostOwners.h"

// What the host is told about a command.
struct CBatchCommandProps {
  bool CanDescribeParams = true;
  bool CanBatch = true;
  bool CanShowDialog = true;
  CStringW GroupTitle = u"Document";
  CStringW GenericTitle = u"Unknown";  // also answered as "ScreenName"
  CStringW Title = u"Undefined";
};

class CBatchCommand {
 public:
  CBatchCommand() = default;
  virtual ~CBatchCommand();
  CBatchCommand(const CBatchCommand&) = delete;
  CBatchCommand& operator=(const CBatchCommand&) = delete;

  // Reached through the handler record.
  // Destroys the default parameters and frees the handler record.
  virtual void Release();
  virtual bool Terminate();
  // Adds to the cabinet every default entry whose key it lacks.
  virtual void MergeDefaultParams(ASCab params);
  virtual void GetParams(AVCommand cmd, ASCab params);
  virtual AVCommandStatus SetParams(AVCommand cmd, ASCab params);
  virtual void GetProps(AVCommand cmd, ASCab props);
  virtual void OnCreated(AVCommand cmd);
  virtual void RegisterCommands();
  virtual AVCommandStatus ShowDialog(AVCommand cmd);
  virtual AVCommandStatus Work(AVCommand cmd);
  // Ends the work state (restores the cursor kept by Work) and answers
  // the given status: cancel passes 3, reset 0.
  virtual AVCommandStatus SetStatus(AVCommand cmd, AVCommandStatus status);

  // What a command class supplies.
  // Builds the default parameters: start with ResetDefaultParams(). Called
  // when they are first needed after the handler was initialised (most
  // runs never make a command, so their start builds no defaults).
  virtual void InitDefaultParams() = 0;
  // Accepts or rejects a parameter cabinet before it is stored.
  virtual bool ValidateParams(ASCab params);
  // Writes description lines ("1", "2", ... as texts) for the parameters
  // into desc. Most commands describe nothing.
  virtual void DescribeParams(ASCab params, ASCab desc);
  // Modal settings dialog over *params, which it may change in place or
  // replace (destroying the old cabinet); answers 1 for OK.
  virtual int ShowSettingsDialog(ASCab* params) = 0;
  // Processes one document. params is the command's stored parameter
  // cabinet, null when it has none; monitor may be null. Answers success.
  virtual bool ProcessDocument(AVCommand cmd, PDDoc doc, ASCab params, ProgressMonitor monitor) = 0;

  // Registration steps.
  // Clears the defaults, names the command "CRVT:NoName" and allocates a
  // zeroed handler record whose size field holds its size.
  void CreateHandlerRecord();
  void SetName(const char* name);
  // Sets "Title" and "GenericTitle".
  void SetTitles(const char16_t* title);
  // Registers the record with the host under the name; false without one.
  bool RegisterHandler();

  ASAtom GetName() const { return m_name; }
  const CBatchCommandProps& GetProperties() const { return m_props; }
  AVCommandHandlerRec* GetHandlerRecord() const { return m_handler; }
  // The default parameters, built when first asked for after the handler
  // was initialised; null once released.
  ASCab GetDefaultParams();
  // The handler is initialised: the defaults are built again when next
  // asked for.
  void DefaultParamsDue() { m_defaultParamsDue = true; }

  // Tests: called inside Work's host exception frame just before
  // ProcessDocument, so a test can raise a host error there.
  using WorkHook = void (*)(AVCommand cmd);
  static void SetWorkHookForTests(WorkHook hook);

 protected:
  // Empties the default-parameters cabinet, or creates it when there is
  // none, and answers it.
  ASCab ResetDefaultParams();
  // Why ProcessDocument is about to answer false, said after "TITLE
  // failed." in the error the command reports (one sentence or more).
  void SetFailureReason(const CStringW& reason) { m_failureReason = reason; }

  CBatchCommandProps m_props;

 private:
  // The cursor to show again when the command's work state ends.
  void RestoreKeptCursor(AVCommand cmd, ASCab state);

  ASAtom m_name = ASAtomNull;
  AVCommandHandlerRec* m_handler = nullptr;
  HostCab m_defaultParams;
  bool m_defaultParamsDue = false;
  CStringW m_failureReason;  // of the document being processed
};

// Makes a host callback of a procedure with the plug-in's identity.
ASCallback CreateBatchCallback(ASCallback proc);

// The 11 host procedures of one command class, each forwarding to the
// class's one instance. No exception leaves them: a host error or any
// other failure answers the error status (initialise only notes that the
// defaults are due, and cannot fail).
template <auto& Command>
struct CBatchCommandProcs {
  static CBatchCommand& Self() { return Command; }

  template <class F>
  static AVCommandStatus Guard(F&& call) noexcept {
    try {
      return call();
    } catch (...) {
      return kAVCommandInError;
    }
  }
  template <class F>
  static void GuardVoid(F&& call) noexcept {
    try {
      call();
    } catch (...) {
    }
  }

  static ASBool Initialize(ASAtom) {
    Self().DefaultParamsDue();
    return true;
  }
  static void Terminate(ASAtom) {
    GuardVoid([] {
      DURING
        Self().Terminate();
        HANDLER
        // Unloading: what is not given back now the host frees at exit.
      END_HANDLER
    });
  }
  static void RegisterCommands(ASAtom) {
    GuardVoid([] { Self().RegisterCommands(); });
  }
  static void Created(AVCommand cmd) {
    GuardVoid([cmd] { Self().OnCreated(cmd); });
  }
  static AVCommandStatus SetParams(AVCommand cmd, ASCab params) {
    return Guard([=] { return Self().SetParams(cmd, params); });
  }
  static void GetParams(AVCommand cmd, ASCab params) {
    GuardVoid([=] { Self().GetParams(cmd, params); });
  }
  static void GetProps(AVCommand cmd, ASCab props) {
    GuardVoid([=] { Self().GetProps(cmd, props); });
  }
  static AVCommandStatus ShowDialog(AVCommand cmd) {
    return Guard([=] { return Self().ShowDialog(cmd); });
  }
  static AVCommandStatus Work(AVCommand cmd) {
    return Guard([=] { return Self().Work(cmd); });
  }
  static AVCommandStatus Cancel(AVCommand cmd) {
    return Guard([=] { return Self().SetStatus(cmd, kAVCommandCanceled); });
  }
  static AVCommandStatus Reset(AVCommand cmd) {
    return Guard([=] { return Self().SetStatus(cmd, kAVCommandReady); });
  }

  template <class Proc>
  static Proc Callback(Proc proc) {
    return reinterpret_cast<Proc>(CreateBatchCallback(reinterpret_cast<ASCallback>(proc)));
  }

  // Stores the 11 callbacks in the record; destroy and everything after
  // reset stay empty.
  static void Fill(AVCommandHandlerRec& rec) {
    rec.Initialize = Callback(&Initialize);
    rec.Terminate = Callback(&Terminate);
    rec.RegisterCommands = Callback(&RegisterCommands);
    rec.Created = Callback(&Created);
    rec.SetParams = Callback(&SetParams);
    rec.GetParams = Callback(&GetParams);
    rec.GetProps = Callback(&GetProps);
    rec.ShowDialog = Callback(&ShowDialog);
    rec.Work = Callback(&Work);
    rec.Cancel = Callback(&Cancel);
    rec.Reset = Callback(&Reset);
  }
};

// The registration steps of every command: a new record, the host command
// name, the titles, the callbacks, registration with the host. Answers
// true when the handler was registered.
template <auto& Command>
bool RegisterBatchCommand(const char* hostName, const char16_t* title) noexcept {
  CBatchCommand& command = Command;
  bool registered = false;
  try {
    DURING
      command.CreateHandlerRecord();
      command.SetName(hostName);
      command.SetTitles(title);
      if (AVCommandHandlerRec* rec = command.GetHandlerRecord()) CBatchCommandProcs<Command>::Fill(*rec);
      registered = command.RegisterHandler();
      HANDLER
      registered = false;
    END_HANDLER
  } catch (...) {
    registered = false;
  }
  return registered;
}
