#include "automation/BatchCommand.h"

#include <cstring>

#include "document/TextConversion.h"
#include "common/PIMain.h"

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
  }
}

void CBatchCommand::Release() {
  if (m_defaultParams) {
    ASCab defaults = m_defaultParams;
    m_defaultParams = nullptr;
    ASCabDestroy(defaults);
  }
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

void CBatchCommand::MergeDefaultParams(ASCab params) {
  if (m_defaultParams) ASCabMunge(params, m_defaultParams, kASMungeCopyOnlyNew);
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
    END_HANDLER
  END_HANDLER
}

AVCommandStatus CBatchCommand::SetParams(AVCommand cmd, ASCab params) {
  ASCab copy = nullptr;
  AVCommandStatus status = kAVCommandInError;
  DURING
    // The host keeps the cabinet it passed.
    copy = ASCabDup(params);
    if (ValidateParams(copy)) {
      MergeDefaultParams(copy);
      AVCommandPutCab(cmd, kParams, copy);
      copy = nullptr;
      AVCommandPutCab(cmd, kParamsDesc, nullptr);
      status = kAVCommandReady;
    }
  HANDLER
    status = kAVCommandInError;
  END_HANDLER
  if (copy) ASCabDestroy(copy);
  return status;
}

void CBatchCommand::GetProps(AVCommand cmd, ASCab props) {
  ASCab params = nullptr;
  ASCab desc = nullptr;
  DURING
    // An empty cabinet asks for everything, otherwise only for the keys it
    // holds.
    const bool all = ASCabNumEntries(props) == 0;
    auto wanted = [&](const char* key) { return all || ASCabKnown(props, key); };
    auto putText = [&](const char* key, const CStringA& text) {
      if (wanted(key)) ASCabPutText(props, key, CreateASTextA(text));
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
        params = ASCabNew();
        AVCommandGetParams(cmd, params);
        desc = ASCabNew();
        DescribeParams(params, desc);
        AVCommandPutCab(cmd, kParamsDesc, ASCabDup(desc));
        ASCabPutCab(props, kParamsDesc, desc);
        desc = nullptr;
      }
    }
  HANDLER
  END_HANDLER
  if (params) ASCabDestroy(params);
  if (desc) ASCabDestroy(desc);
}

void CBatchCommand::OnCreated(AVCommand cmd) {
  // Setting an empty cabinet reaches SetParams, so a new command starts
  // with its defaults.
  ASCab empty = nullptr;
  DURING
    empty = ASCabNew();
    AVCommandSetParams(cmd, empty);
  HANDLER
  END_HANDLER
  if (empty) ASCabDestroy(empty);
}

void CBatchCommand::RegisterCommands() {
  DURING
    if (!AVAppFindGlobalCommandByName(m_name)) {
      if (AVCommand cmd = AVCommandNew(m_name)) AVAppRegisterGlobalCommand(cmd);
    }
  HANDLER
  END_HANDLER
}

AVCommandStatus CBatchCommand::ShowDialog(AVCommand cmd) {
  ASCab params = nullptr;
  DURING
    params = ASCabNew();
    AVCommandGetParams(cmd, params);
  HANDLER
    // The dialog then starts from what was read, or from nothing.
  END_HANDLER
  if (!params) return kAVCommandInError;

  int answer = 0;
  bool failed = false;
  try {
    answer = ShowSettingsDialog(&params);
  } catch (...) {
    failed = true;
  }

  AVCommandStatus status = failed ? kAVCommandInError : kAVCommandCanceled;
  if (!failed && answer == 1 && params) {
    DURING
      // Parameters the command rejects are not stored: the dialog did not
      // give the command settings it can run with.
      status = AVCommandSetParams(cmd, params) == kAVCommandReady ? kAVCommandReady : kAVCommandInError;
    HANDLER
      status = kAVCommandInError;
    END_HANDLER
  }
  if (params) ASCabDestroy(params);
  return status;
}

AVCommandStatus CBatchCommand::Work(AVCommand cmd) {
  ASCab params = nullptr;
  PDDoc doc = nullptr;
  ProgressMonitor monitor = nullptr;
  bool ready = false;
  DURING
    params = AVCommandGetCab(cmd, kParams);
    doc = AVCommandGetPDDoc(cmd);
    void* monitorData = nullptr;
    monitor = AVCommandGetProgressMonitor(cmd, &monitorData);
    ASCab state = AVCommandGetCab(cmd, kCommandState);
    if (!state) {
      state = ASCabNew();
      AVCommandPutCab(cmd, kCommandState, state);
    }
    if (doc && AVCommandGetStatus(cmd) == kAVCommandReady && AVCommandGetAVDoc(cmd)) {
      ASCabPutPointer(state, kCursorKey, kCursorType, AVSysGetCursor(), nullptr);
      AVSysSetCursor(AVSysGetStandardCursor(kAVBusyCursorNumber));
    }
    ready = true;
  HANDLER
  END_HANDLER
  if (!ready || !doc) return kAVCommandInError;

  bool processed = false;
  bool raised = false;
  ASErrorCode code = 0;
  try {
    DURING
      if (gWorkHook) gWorkHook(cmd);
      processed = ProcessDocument(cmd, doc, params, monitor);
    HANDLER
      raised = true;
      code = ERRORCODE;
    END_HANDLER
  } catch (...) {
    raised = true;
    code = genErrGeneral;
  }

  if (raised) {
    // The busy cursor stays until the host cancels or resets the command.
    DURING
      ReportError(cmd, code, nullptr);
    HANDLER
    END_HANDLER
    return kAVCommandInError;
  }

  AVCommandStatus status = kAVCommandDone;
  ASText message = nullptr;
  DURING
    RestoreKeptCursor(cmd, AVCommandGetCab(cmd, kCommandState));
    if (!processed) {
      // A failed operation is an error of the command, not a done one:
      // a sequence must not count a failed split or merge as done.
      status = kAVCommandInError;
      message = CreateASTextA(m_props.Title + " failed.");
      ReportError(cmd, genErrGeneral, message);
    }
  HANDLER
    status = kAVCommandInError;
  END_HANDLER
  if (message) ASTextDestroy(message);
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

void CBatchCommand::SetTitles(const char* title) {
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
  if (m_defaultParams)
    ASCabMakeEmpty(m_defaultParams);
  else
    m_defaultParams = ASCabNew();
  return m_defaultParams;
}
