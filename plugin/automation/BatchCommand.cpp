#include "automation/BatchCommand.h"

#include <cstring>

#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "document/TextConversion.h"

namespace {

// The cabinets the framework keeps on each host command.
constexpr char kParams[] = "Params";
constexpr char kParamsDesc[] = "ParamsDesc";
constexpr char kCommandState[] = "CommandState";
// The cursor showing before the work began, kept in "CommandState".
constexpr char kCursorKey[] = "AVCursor";
constexpr char kCursorType[] = "AVCursor";

CBatchCommand::WorkHook gWorkHook = nullptr;

// Sends an error report through the command's report procedure, when it
// has one. The message may be null: the host then says what the code
// means.
void ReportError(AVCommand cmd, ASErrorCode code, ASText message) {
  void* data = nullptr;
  ASReportProc report = AVCommandGetReportProc(cmd, &data);
  if (report) report(kASReportError, code, message, nullptr, nullptr, cmd);
}

}  // namespace

ASCallback CreateBatchCallback(ASCallback proc) { return ASCallbackCreate(gExtensionID, proc); }

CBatchCommand::~CBatchCommand() {
  try {
    Release();
  } catch (...) {
    // Going away: what was not given back is the host's to free at exit.
  }
}

void CBatchCommand::Release() {
  m_defaultParams.reset();
  m_defaultParamsDue = false;
  if (m_handler) {
    AVCommandHandlerRec* rec = m_handler;
    m_handler = nullptr;
    ASfree(rec);
  }
}

bool CBatchCommand::Terminate() {
  Release();
  return true;
}

ASCab CBatchCommand::GetDefaultParams() {
  if (m_defaultParamsDue && m_handler) {
    InitDefaultParams();
    m_defaultParamsDue = false;
  }
  return m_defaultParams.get();
}

void CBatchCommand::MergeDefaultParams(ASCab params) {
  if (ASCab defaults = GetDefaultParams()) ASCabMunge(params, defaults, kASMungeCopyOnlyNew);
}

void CBatchCommand::GetParams(AVCommand cmd, ASCab params) {
  DURING
    ASCabMakeEmpty(params);
    ASCab stored = AVCommandGetCab(cmd, kParams);
    if (!stored) {
      stored = ASCabNew();
      AVCommandPutCab(cmd, kParams, stored);
    }
    ASCabMunge(params, stored, kASMungeCopy);
    HANDLER
    DURING
      ASCabMakeEmpty(params);
      HANDLER
      // The cabinet stays as it was left; the caller reads what is there.
    END_HANDLER
  END_HANDLER
}

AVCommandStatus CBatchCommand::SetParams(AVCommand cmd, ASCab params) {
  AVCommandStatus status = kAVCommandInError;
  DURING
    // The host keeps the cabinet it passed.
    HostCab copy(ASCabDup(params));
    if (ValidateParams(copy.get())) {
      MergeDefaultParams(copy.get());
      AVCommandPutCab(cmd, kParams, copy.release());
      AVCommandPutCab(cmd, kParamsDesc, nullptr);
      status = kAVCommandReady;
    }
    HANDLER
    status = kAVCommandInError;
  END_HANDLER
  return status;
}

void CBatchCommand::GetProps(AVCommand cmd, ASCab props) {
  DURING
    // An empty cabinet asks for everything, otherwise only for the keys it
    // holds.
    const bool all = ASCabNumEntries(props) == 0;
    auto wanted = [&](const char* key) { return all || ASCabKnown(props, key); };
    auto putText = [&](const char* key, const CStringW& text) {
      if (wanted(key)) ASCabPutText(props, key, CreateASText(text));
    };
    auto putBool = [&](const char* key, bool value) {
      if (wanted(key)) ASCabPutBool(props, key, value);
    };
    putText("GroupTitle", m_props.GroupTitle);
    putBool("CanBatch", m_props.CanBatch);
    putBool("CanDescribeParams", m_props.CanDescribeParams);
    putBool("CanShowDialog", m_props.CanShowDialog);
    putText("GenericTitle", m_props.GenericTitle);
    putText("ScreenName", m_props.GenericTitle);
    putText("Title", m_props.Title);
    if (wanted(kParamsDesc)) {
      // The description is made once and kept until new parameters come.
      if (ASCab cached = AVCommandGetCab(cmd, kParamsDesc)) {
        ASCabPutCab(props, kParamsDesc, ASCabDup(cached));
      } else {
        HostCab params(ASCabNew());
        AVCommandGetParams(cmd, params.get());
        HostCab desc(ASCabNew());
        DescribeParams(params.get(), desc.get());
        AVCommandPutCab(cmd, kParamsDesc, ASCabDup(desc.get()));
        ASCabPutCab(props, kParamsDesc, desc.release());
      }
    }
    HANDLER
    // The properties put so far are answered; the others stay unanswered.
  END_HANDLER
}

void CBatchCommand::OnCreated(AVCommand cmd) {
  // Setting an empty cabinet reaches SetParams, so a new command starts
  // with its defaults.
  DURING
    HostCab empty(ASCabNew());
    AVCommandSetParams(cmd, empty.get());
    HANDLER
    // The command then starts with no parameters, as the host made it.
  END_HANDLER
}

void CBatchCommand::RegisterCommands() {
  DURING
    if (!AVAppFindGlobalCommandByName(m_name)) {
      if (AVCommand cmd = AVCommandNew(m_name)) AVAppRegisterGlobalCommand(cmd);
    }
    HANDLER
    // A command the host cannot register is simply not offered in sequences.
  END_HANDLER
}

AVCommandStatus CBatchCommand::ShowDialog(AVCommand cmd) {
  HostCab params;
  DURING
    params.reset(ASCabNew());
    AVCommandGetParams(cmd, params.get());
    HANDLER
    // The dialog then starts from what was read, or from nothing.
  END_HANDLER
  if (!params) return kAVCommandInError;

  int answer = 0;
  bool failed = false;
  try {
    // The dialogs edit the cabinet in place.
    ASCab edited = params.get();
    answer = ShowSettingsDialog(&edited);
  } catch (...) {
    failed = true;
  }

  AVCommandStatus status = failed ? kAVCommandInError : kAVCommandCanceled;
  if (!failed && answer == 1 && params) {
    DURING
      // Parameters the command rejects are not stored: the dialog did not
      // give the command settings it can run with.
      status = AVCommandSetParams(cmd, params.get()) == kAVCommandReady ? kAVCommandReady : kAVCommandInError;
      HANDLER
      status = kAVCommandInError;
    END_HANDLER
  }
  return status;
}

namespace {

// What the work of a command runs on, read from the command.
struct WorkInputs {
  ASCab params = nullptr;
  PDDoc doc = nullptr;
  ProgressMonitor monitor = nullptr;
};

// Reads the command's parameters, document and progress monitor, makes its
// state cabinet and, on a shown document, keeps the cursor and shows the
// busy one. False when the host raised on the way.
bool PrepareWork(AVCommand cmd, WorkInputs& inputs) {
  bool ready = false;
  DURING
    inputs.params = AVCommandGetCab(cmd, kParams);
    inputs.doc = AVCommandGetPDDoc(cmd);
    void* monitorData = nullptr;
    inputs.monitor = AVCommandGetProgressMonitor(cmd, &monitorData);
    ASCab state = AVCommandGetCab(cmd, kCommandState);
    if (!state) {
      state = ASCabNew();
      AVCommandPutCab(cmd, kCommandState, state);
    }
    if (inputs.doc && AVCommandGetStatus(cmd) == kAVCommandReady && AVCommandGetAVDoc(cmd)) {
      ASCabPutPointer(state, kCursorKey, kCursorType, AVSysGetCursor(), nullptr);
      AVSysSetCursor(AVSysGetStandardCursor(kAVBusyCursorNumber));
    }
    ready = true;
    HANDLER
    // Not ready: answered as an error of the command by the caller.
  END_HANDLER
  return ready;
}

// The busy cursor stays until the host cancels or resets the command.
AVCommandStatus AnswerRaised(AVCommand cmd, ASErrorCode code) {
  DURING
    ReportError(cmd, code, nullptr);
    HANDLER
    // The error status answered below says it all the same.
  END_HANDLER
  return kAVCommandInError;
}

}  // namespace

AVCommandStatus CBatchCommand::Work(AVCommand cmd) {
  WorkInputs inputs;
  if (!PrepareWork(cmd, inputs) || !inputs.doc) return kAVCommandInError;

  bool processed = false;
  bool raised = false;
  ASErrorCode code = 0;
  try {
    DURING
      if (gWorkHook) gWorkHook(cmd);
      m_failureReason.Empty();
      processed = ProcessDocument(cmd, inputs.doc, inputs.params, inputs.monitor);
      HANDLER
      raised = true;
      code = ERRORCODE;
    END_HANDLER
  } catch (...) {
    raised = true;
    code = genErrGeneral;
  }

  if (raised) return AnswerRaised(cmd, code);

  AVCommandStatus status = kAVCommandDone;
  DURING
    RestoreKeptCursor(cmd, AVCommandGetCab(cmd, kCommandState));
    if (!processed) {
      // A failed operation is an error of the command, not a done one:
      // a sequence must not count a failed split or merge as done.
      status = kAVCommandInError;
      CStringW text = m_props.Title + u" failed.";
      if (!m_failureReason.IsEmpty()) text += u" " + m_failureReason;
      HostTextOwner message(CreateASText(text));
      ReportError(cmd, genErrGeneral, message.get());
    }
    HANDLER
    status = kAVCommandInError;
  END_HANDLER
  return status;
}

AVCommandStatus CBatchCommand::SetStatus(AVCommand cmd, AVCommandStatus status) {
  AVCommandStatus answer = status;
  DURING
    if (ASCab state = AVCommandGetCab(cmd, kCommandState)) {
      void* monitorData = nullptr;
      ProgressMonitor monitor = AVCommandGetProgressMonitor(cmd, &monitorData);
      if (monitor && monitor->endOperation) monitor->endOperation(cmd);
      RestoreKeptCursor(cmd, state);
    }
    AVCommandPutCab(cmd, kCommandState, nullptr);
    HANDLER
    answer = kAVCommandInError;
  END_HANDLER
  return answer;
}

void CBatchCommand::RestoreKeptCursor(AVCommand, ASCab state) {
  if (!state || !ASCabKnown(state, kCursorKey)) return;
  auto kept = static_cast<AVCursor>(ASCabGetPointer(state, kCursorKey, kCursorType));
  if (kept) AVSysSetCursor(kept);
  ASCabRemove(state, kCursorKey);
}

bool CBatchCommand::ValidateParams(ASCab) { return true; }

void CBatchCommand::DescribeParams(ASCab, ASCab) {}

void CBatchCommand::CreateHandlerRecord() {
  Release();
  SetName("CRVT:NoName");
  auto* rec = static_cast<AVCommandHandlerRec*>(ASmalloc(sizeof(AVCommandHandlerRec)));
  if (!rec) return;
  std::memset(rec, 0, sizeof *rec);
  rec->size = sizeof *rec;
  m_handler = rec;
}

void CBatchCommand::SetName(const char* name) { m_name = ASAtomFromString(name); }

void CBatchCommand::SetTitles(const char16_t* title) {
  m_props.Title = title;
  m_props.GenericTitle = title;
}

bool CBatchCommand::RegisterHandler() {
  if (!m_handler) return false;
  AVAppRegisterCommandHandler(m_name, m_handler);
  return true;
}

void CBatchCommand::SetWorkHookForTests(WorkHook hook) { gWorkHook = hook; }

ASCab CBatchCommand::ResetDefaultParams() {
  if (m_defaultParams) ASCabMakeEmpty(m_defaultParams.get());
  else m_defaultParams.reset(ASCabNew());
  return m_defaultParams.get();
}
