// Driving the host commands of a sequence: creating and configuring them
// from their cabinet entries, the pre- and postflight steps of their
// handlers, running them to an end, redirecting the host's save command
// and saving a document a command left in a temporary file.
#include <cstdio>
#include <cstring>

#include "automation/SequencePlayer.h"
#include "common/ActivityLog.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "common/Run.h"
#include "common/SystemUtils.h"
#include "common/UniqueNames.h"
#include "document/HostBatchCommands.h"
#include "document/TextConversion.h"

namespace {

constexpr char kSaveCommand[] = "WorkflowPlaybackSaveFiles";
constexpr char kSaveInAFolder[] = "WorkflowPlaybackSaveInAFolder";

// Host names are ASCII: their case is compared byte by byte.
bool SameName(ASAtom name, const char* text) {
  return name != ASAtomNull && CStringA(ASAtomGetString(name)).CompareNoCase(text) == 0;
}

// Whether a string or atom entry is the name (case counts).
bool EntryIsName(ASConstCab cab, const char* key, const char* name) {
  switch (ASCabGetType(cab, key)) {
    case kASValueString: {
      const char* s = ASCabGetString(cab, key);
      return std::strcmp(s ? s : "", name) == 0;
    }
    case kASValueAtom: return std::strcmp(ASAtomGetString(ASCabGetAtom(cab, key, ASAtomNull)), name) == 0;
    default: return false;
  }
}

// Stores the folder as the save command's destination.
void PutSaveFolder(ASCab params, const CStringW& folder) {
  char* kind = static_cast<char*>(ASmalloc(sizeof kSaveInAFolder));
  std::memcpy(kind, kSaveInAFolder, sizeof kSaveInAFolder);
  ASCabPutString(params, "DocSaveDestType", kind);
  HostTextOwner di(ASTextNew());
  {
    ASFileSys fs = nullptr;
    HostPath path(nullptr, ToHostPath(folder.GetString(), &fs));
    if (path) ASFileSysDIPathFromPathEx(fs, path.get(), nullptr, di.get());
  }
  ASCabPutText(params, "PreselectedFolderPath", di.release());
}

typedef ASBool (*FileProc)(AVCommand, PDDoc);

// The host command a sequence entry names, or the one that stands in for
// a command this host no longer has; `name` becomes the stand-in's.
HostCommand CreateCommand(const CSequencePlayer& player, ASAtom& name) {
  HostCommand held(AVCommandNew(name));
  if (held) return held;
  LogValue(u"Batch command does not exists", AtomText(name), 1);
  ASAtom alternative = player.FindAlternativeCommand(name);
  if (alternative != ASAtomNull) {
    held.reset(AVCommandNew(alternative));
    LogValue(u"Trying to load alternative command", AtomText(alternative), 1);
    name = alternative;
  }
  if (!held) LogValue(u"Error creating a batch command", AtomText(name), 1);
  return held;
}

// The descriptions of a command's parameters, one line each.
void LogParamsDescription(AVCommand command) {
  HostCab props(ASCabNew());
  AVCommandGetProps(command, props.get());
  CStringW title = GetCommandTitle(props.get());
  if (!ASCabKnown(props.get(), "ParamsDesc")) {
    LogValue(u"Command does not support parameter descriptions", title, 1);
    return;
  }
  LogValue(u"Command's parameters description:", title, 1);
  ASConstCab desc = ASCabGetCab(props.get(), "ParamsDesc");
  for (int j = 0; desc && j < 100; ++j) {
    char key[16];
    std::snprintf(key, sizeof key, "%d", j);
    CStringW text = CabEntryText(desc, key);
    if (text.IsEmpty() && j > 0) break;
    CStringW label;
    label.Format(u"%d", j + 1);
    LogValue(label, text, 2);
  }
}

// The command runs without its dialogs, with the entry's parameters and
// configuration; false when the entry lacks either.
bool ConfigureCommand(AVCommand command, CAcrobatCab& entry, const CStringW* redirectedSaveFolder) {
  CAcrobatCab config(1), params(1);
  if (!entry.GetCab("Config", config) || !entry.GetCab("Params", params)) return false;
  {
    HostCab policy(ASCabNew());
    ASCabPutInt(policy.get(), "UIPolicy", 1);
    AVCommandSetConfig(command, policy.get());
  }
  if (redirectedSaveFolder) RedirectSaveToAlternativeFolder(params.GetCabinet(), *redirectedSaveFolder);
  ASInt32 paramCount = params.GetNumEntries();
  LogNumber(u"Params cab entries", paramCount, 1);
  if (paramCount > 0 && AVCommandSetParams(command, params.GetCabinet()) == kAVCommandInError)
    LogNumber(u"ERROR: Setting parameters failed", 1432, 1);
  LogParamsDescription(command);
  if (AVCommandSetConfig(command, config.GetCabinet()) == kAVCommandInError)
    LogNumber(u"ERROR: Setting command configuration failed", 1467, 1);
  return true;
}

// A password no one can type: the command cannot do what the sequence
// asks, so the files it would process fail instead of being saved without
// it.
bool NeedsPassword(AVCommand command, ASAtom name) {
  if (!SameName(name, "DocSecurity")) return false;
  HostCab current(ASCabNew());
  AVCommandGetParams(command, current.get());
  if (ASCabGetAtom(current.get(), "CryptHandler", ASAtomFromString("none")) != ASAtomFromString("Standard"))
    return false;
  LogLine(
      u"\tERROR: \"Set Security\" command requires a password, which an unattended run cannot ask for; "
      "the files of this sequence fail.");
  return true;
}

}  // namespace

void CSequencePlayer::PreflightPreparedCommand(const CPreparedCommand& slot) const {
  AVCommandHandler handler = AVAppFindCommandHandlerByName(slot.name);
  if (slot.needsAnswer) {
    // It never runs, so it is not prepared either.
  } else if (!handler) {
    LogValue(u"\tCommand handler is not available", AtomText(slot.name), 0);
  } else if (handler->PreflightSequence && ShouldPreflightCommand(slot.command, slot.name)) {
    LogValue(u"Preflighting the sequence", AtomText(slot.name), 1);
    ASBool status = handler->PreflightSequence(slot.command);
    LogValue(status == kAVCommandInError ? u"Preflighting the sequence returned an error"
                                         : u"Preflighting the sequence is completed",
             u"", 1);
  } else {
    LogValue(u"No Sequence preflighting callback", AtomText(slot.name), 1);
  }
}

bool CSequencePlayer::PrepareCommands(CAcrobatCab& commands, CPreparedCommands& prepared) {
  ASInt32 count = commands.GetNumEntries();
  LogNumber(u"Number of batch commands in the sequence", count, 1);
  PumpPendingMessages(nullptr);
  for (ASInt32 i = 0; i < count; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "%d", i);
    CAcrobatCab entry(1);
    if (!commands.GetCab(key, entry)) {
      LogNumber(u"Error reading batch command from a cab", i, 1);
      return false;
    }
    ASAtom name = entry.GetAtom("HandlerName", "");
    // Held here until the list of prepared commands takes it over.
    HostCommand held = CreateCommand(*this, name);
    if (!held) {
      prepared.push_back(CPreparedCommand{nullptr, name, false});
      continue;
    }
    const bool redirect = m_alternativeDestinationMode && m_hostMajor > 10 && SameName(name, kSaveCommand);
    if (!ConfigureCommand(held.get(), entry, redirect ? &m_alternativeDestination : nullptr)) return false;
    CPreparedCommand slot{held.get(), name, NeedsPassword(held.get(), name)};
    PreflightPreparedCommand(slot);
    prepared.push_back(slot);
    held.release();
  }
  return !prepared.empty();
}

CStringW GetCommandTitle(ASConstCab properties) {
  CStringW title = properties ? CabEntryText(properties, "Title") : CStringW();
  if (!properties || !ASCabKnown(properties, "Title")) title = u"Unknown";
  title.TrimRight();
  if (title.IsEmpty()) {
    title = properties && ASCabKnown(properties, "GenericTitle") ? CabEntryText(properties, "GenericTitle")
                                                                 : CStringW(u"Unknown");
  }
  return title;
}

// The "DocSecurity" command's password check is made in preparation; its
// dialog is never shown here.
bool CSequencePlayer::ShouldPreflightCommand(AVCommand, ASAtom name) const {
  if (SameName(name, "AccessibilityCheck")) return false;
  if (SameName(name, "DocSecurity")) return m_hostMajor > 5;
  return true;
}

bool CSequencePlayer::ShouldPostflightCommand(AVCommand, ASAtom name) const {
  if (SameName(name, "DocSecurity")) return m_hostMajor > 5;
  return true;
}

void CSequencePlayer::PreflightInputFile(CAcrobatDoc& doc, CPreparedCommands& prepared) {
  CStringW path;
  doc.GetFilePath(path);
  for (CPreparedCommand& slot : prepared) {
    if (!slot.command || slot.needsAnswer) continue;
    AVCommandStatus status = AVCommandGetStatus(slot.command);
    if (status != kAVCommandReady && status != kAVCommandDone) {
      LogNumber(u"Command is not ready before execution and is going to be reset. Current state: ", status, 1);
      AVCommandReset(slot.command);
    }
    if (SetCommandInputs(slot.command, doc.GetPDDoc(), path) == kAVCommandInError)
      LogNumber(u"ERROR: Cannot assign input file to a command handler", 2137, 1);
    AVCommandHandler handler = AVAppFindCommandHandlerByName(slot.name);
    if (!handler) {
      LogValue(u"No command handler found", AtomText(slot.name), 1);
    } else if (handler->PreflightFile) {
      LogValue(u"Preflighting input file", AtomText(slot.name), 1);
      if (handler->PreflightFile(slot.command, doc.GetPDDoc()) == kAVCommandInError)
        LogValue(u"Preflighting input file returned an error", u"", 1);
    } else {
      LogValue(u"No Preflighting callback for input file", u"", 1);
    }
  }
}

// The view is handed over when the document has one.
AVCommandStatus CSequencePlayer::SetCommandInputs(AVCommand command, PDDoc doc, const CStringW& filePath) {
  return RunHostBatchCommandWithView(command, doc, filePath);
}

AVCommandStatus ExecuteCommand(AVCommand command) {
  LogTimeStamp(u"Command starting time", 2);
  if (AVCommandGetStatus(command) != kAVCommandReady) {
    LogLine(u"\tWARNING: Command is not ready.");
    AVCommandReset(command);
    LogLine(u"\tWARNING: Command is RESET.");
  }
  bool canShowDialog = false;
  {
    HostCab props(ASCabNew());
    ASCabPutBool(props.get(), "CanShowDialog", false);
    AVCommandGetProps(command, props.get());
    canShowDialog = ASCabGetBool(props.get(), "CanShowDialog", false);
  }
  // Nobody answers a dialog here: the command runs on the sequence's
  // parameters.
  if (canShowDialog && AVCommandGetUIPolicy(command) <= 1)
    LogLine(u"\tCommand's settings dialog is skipped: the command runs on the sequence's parameters.");
  void* cancelData = nullptr;
  CancelProc cancel = AVCommandGetCancelProc(command, &cancelData);
  AVCommandStatus status = kAVCommandInError;
  DURING
    long steps = 0;
    for (;;) {
      status = AVCommandWork(command);
      ++steps;
      if (cancel && cancel(cancelData)) {
        LogNumber(u"Processing has been canceled", 2, 0);
        break;
      }
      if (status != kAVCommandWorking) break;
      if (steps >= kMaxCommandWorkSteps) {
        LogNumber(u"ERROR: Command is still working after this many steps and is cancelled", steps, 2);
        status = kAVCommandInError;
        // Reported as the command's error, so the run log can name it.
        void* reportData = nullptr;
        if (ASReportProc report = AVCommandGetReportProc(command, &reportData)) {
          CStringW text;
          text.Format(u"The command was still working after %lld steps and was cancelled.",
                      static_cast<long long>(steps));
          HostTextOwner message(CreateASText(text));
          report(kASReportError, genErrGeneral, message.get(), nullptr, nullptr, reportData);
        }
        break;
      }
    }
    HANDLER
    LogNumber(u"Exeption occured in ExecuteCommand() function", 1, 0);
    status = kAVCommandInError;
  END_HANDLER
  if (status == kAVCommandInError) {
    DURING
      AVCommandCancel(command);
      HANDLER
      // Already in error: a command that will not cancel is reset before its next use.
    END_HANDLER
  }
  LogTimeStamp(u"Command ending time", 2);
  return status;
}

void CSequencePlayer::PostflightInputFile(CAcrobatDoc& doc, CPreparedCommands& prepared) {
  DURING
    for (CPreparedCommand& slot : prepared) {
      if (!slot.command) continue;
      AVCommandHandler handler = AVAppFindCommandHandlerByName(slot.name);
      if (!handler) continue;
      if (handler->PostflightFile) {
        LogValue(u"Postflighting input file", AtomText(slot.name), 1);
        if (handler->PostflightFile(slot.command, doc.GetPDDoc()) == kAVCommandInError)
          LogValue(u"Postflighting input file returned an error", u"", 1);
      } else {
        LogValue(u"No Postflighting callback for input file", u"", 1);
      }
    }
    HANDLER
    CStringW text;
    GetHostExceptionText(text);
    LogValue(u"Exception occuring during file postflight", text, 1);
  END_HANDLER
}

bool CSequencePlayer::PostflightSequence(CPreparedCommands& prepared) {
  bool ok = true;
  size_t next = 0;
  DURING
    for (; next < prepared.size(); ++next) {
      CPreparedCommand& slot = prepared[next];
      if (!slot.command) continue;
      AVCommandHandler handler = AVAppFindCommandHandlerByName(slot.name);
      if (handler && !slot.needsAnswer && handler->PostflightSequence &&
          ShouldPostflightCommand(slot.command, slot.name)) {
        LogValue(u"Postflighting the sequence", AtomText(slot.name), 1);
        handler->PostflightSequence(slot.command);
      } else {
        LogValue(u"No sequence postflighting callback", u"", 1);
      }
      AVCommand command = slot.command;
      slot.command = nullptr;
      AVCommandDestroy(command);
    }
    HANDLER
    CStringW text;
    GetHostExceptionText(text);
    LogValue(u"Exception during command postflight", text, 1);
    ok = false;
  END_HANDLER
  // Whatever happened, every command is released.
  for (CPreparedCommand& slot : prepared) {
    if (!slot.command) continue;
    DURING
      AVCommandDestroy(slot.command);
      HANDLER
      // Nothing more to do with it: the host frees what is left at exit.
    END_HANDLER
  }
  prepared.clear();
  return ok;
}

bool SetSaveFolderOfSaveCommand(AVCommand command, const CStringW& inputFolder) {
  if (!SameName(AVCommandGetName(command), kSaveCommand)) return false;
  HostCab owned(ASCabNew());
  ASCab params = owned.get();
  AVCommandGetParams(command, params);
  if (!ASCabKnown(params, "DocSaveDestType")) return false;
  if (EntryIsName(params, "DocSaveDestType", kSaveInAFolder)) {
    LogValue(u"Save path", CabEntryText(params, "PreselectedFolderPath"), 2);
  } else {
    CStringW folder = inputFolder;
    if (!IsFolder(folder)) folder = GetFolderPathNoSlash(folder);
    LogValue(u"Setting save path", folder, 2);
    PutSaveFolder(params, folder);
    AVCommandSetParams(command, params);
  }
  return true;
}

bool RedirectSaveToAlternativeFolder(ASCab params, const CStringW& alternativeDestination) {
  if (!params || !ASCabKnown(params, "DocSaveDestType")) return false;
  CStringW folder = alternativeDestination;
  if (!IsFolder(folder)) folder = GetFolderPathNoSlash(folder);
  LogValue(u"Saving to alternative path", folder, 1);
  PutSaveFolder(params, folder);
  return true;
}

void SaveTemporaryDocument(CRun& run, CAcrobatDoc& doc, const CStringW& baseName) {
  CStringW path;
  if (!doc.GetPDDoc() || !doc.GetFilePath(path)) return;
  CStringW extension = GetFileExtension(path);
  extension.MakeLower();
  if (extension != u"tmp") return;
  CStringW target = GetFolderPath(path);
  AddTrailingSlash(target);
  target += baseName + u".pdf";
  // Claimed, not merely found free: a run beside this one may save a
  // converted file of the same name into the folder.
  COutputNameClaims& claims = run.Claims();
  claims.ClaimCopyName(target);
  doc.SetSaveFlags(PDSaveForceIncremental);
  LogValue(u"Saving temporary file as", target, 2);
  if (doc.SaveToPath(target, false)) PDDocSetFlags(doc.GetPDDoc(), 9);
  else claims.Release(target);
}

void HideHostWindow() { LogValue(u"The host window is not hidden: the host shows none", u"", 1); }
