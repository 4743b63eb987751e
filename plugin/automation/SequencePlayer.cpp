// The sequence player: the sequence's inputs collected, each file opened,
// its commands run, the result saved, the file's final action applied.
#include "automation/SequencePlayer.h"

#include <cstdio>

#include "automation/SequenceFiles.h"
#include "common/ActivityLog.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "common/ProgressMonitor.h"
#include "common/Run.h"
#include "common/SystemUtils.h"
#include "common/UniqueNames.h"
#include "win/FsPath.h"
#include "win/System.h"

namespace {

const char* const kAliases[][2] = {
    {"COMP:AddHeadFoot", "HeadFootCmd"},
    {"COMP:RemoveHeadFoot", "RemoveHeadFootCmd"},
    {"COMP:UpdateHeadFoot", "UpdateHeadFootCmd"},
    {"COMP:AddBackground", "BackgroundCmd"},
    {"COMP:RemoveBackground", "RemoveBackgroundCmd"},
    {"COMP:UpdateBackground", "UpdateBackgroundCmd"},
    {"COMP:AddWatermark", "WatermarkCmd"},
    {"COMP:RemoveWatermark", "RemoveWatermarkCmd"},
    {"COMP:UpdateWatermark", "UpdateWatermarkCmd"},
    {"COMP:AddBates", "BatesCmd"},
    {"COMP:RemoveBates", "RemoveBatesCmd"},
    {"Cpt:CapturePages", "PaperCapture"},
    {"CALS:Preflight", "CALS_PREFLIGHT_CMD"},
    {"Adobe:FindsFormFields", "FindsFormFields"},
    {"DIGSIG:SanitizeDocument", "SanitizeDocument"},
    {"Scan:OPT", "OptimizeScan"},
    {"Annots:Tool:ApplyRedactionsMenuItem", "ApplyRedactionsCmd"},
    {"RemoveHiddenInfo", "ExamineDocCmd"},
    {"AddFileAttachment", "AttachFilesCmd"},
    {"AccCheck:DoCheck", "AccessibilityCheck"},
    {"Adobe:MakeAccessible", "MakeAccessible"},
    {"FlattenLayers", "FlattenOCGs"},
    {"ImportAsLayer", "OptContImport"},
};

// Each extension searched in the folder, with or without its sub-folders.
// The listing takes a sub-folder named like "x.pdf" as it takes a file; it
// is no input file (its files are found by the recursion, or not at all),
// so it is dropped rather than failed as a document that does not open.
void SearchFolder(const CStringW& folder, const CStringArrayW& extensions, CStringArrayW& files, bool recurse) {
  const INT_PTR before = files.GetCount();
  for (int i = 0; i < extensions.GetSize(); ++i) FindFilesRecursive(folder, extensions[i], files, recurse);
  for (INT_PTR i = files.GetCount(); i-- > before;)
    if (IsFolder(files[i])) files.RemoveAt(i);
}

// The program (a path) is started detached with the input as its one
// argument: no shell ever reads the path.
// A final action's target name claimed, not merely found free (runs beside
// this one may put files of the same name into the folder): the first free
// copy name, in target and claimed. Only in a folder that exists, since a
// claim would make a missing folder, which a move or copy never does.
bool ClaimTargetName(COutputNameClaims& claims, const CStringW& destination, CStringW& target) {
  return IsFolder(destination) && claims.ClaimCopyName(target);
}

bool StartProgram(const CStringW& program, const CStringW& argument) {
  return win::Spawn({FsPathFromWin(program), FsPathFromWin(argument)}, std::string(), std::string());
}

// The text of the last error a command reported, which the host keeps in
// the command's "LastError" cabinet; empty when there is none.
CStringW LastCommandError(AVCommand command) {
  CStringW text;
  DURING
    if (ASCab record = AVCommandGetCab(command, "LastError"))
      if (ASCabGetType(record, "Text") == kASValueString) text = CabEntryText(record, "Text");
    HANDLER
    // No text: the caller names the host's error instead.
  END_HANDLER
  return text;
}

}  // namespace

CSequencePlayer::CSequencePlayer(CRun& run) : m_run(run) {
  for (const auto& pair : kAliases) m_aliases[ASAtomFromString(pair[0])] = ASAtomFromString(pair[1]);
}

CSequencePlayer::~CSequencePlayer() = default;

bool CSequencePlayer::Succeeded() const {
  if (!m_loaded || m_foundNoInput || m_aborted || m_outcomes.empty()) return false;
  for (const auto& outcome : m_outcomes)
    if (!outcome.succeeded) return false;
  return true;
}

ASAtom CSequencePlayer::FindAlternativeCommand(ASAtom name) const {
  auto it = m_aliases.find(name);
  return it == m_aliases.end() ? ASAtomNull : it->second;
}

bool CSequencePlayer::Run(CAcrobatCab& sequence, CProgressMonitorWrapper* monitor) {
  return ProcessInputFiles(sequence, 0, CStringW(), monitor);
}

bool CSequencePlayer::LoadSequenceInfo(CAcrobatCab& sequence, CAcrobatCab& commands, CAcrobatCab& input,
                                       CAcrobatCab& output, CStringArrayW& inputFiles, CStringArrayW& converterIds) {
  ASUns16 hostMinor = 0;
  AVAppGetVersion(&m_hostMajor, &hostMinor);
  if (m_hostMajor < 6) return false;
  CStringW source = m_useAlternativeSource ? m_alternativeSource : CStringW();
  LogMemoryStatus(1, true);
  if (!sequence.GetCab("Commands", commands) || !sequence.GetCab("Input", input) || !sequence.GetCab("Output", output))
    return false;
  LogValue(u"Sequence information has been successfully loaded.", u"", 1);
  CStringArrayW extensions;
  if (m_inputFormats.GetSize() == 0) {
    extensions.Add(u"PDF");
  } else {
    for (int i = 0; i < m_inputFormats.GetSize(); ++i) extensions.Add(m_inputFormats[i]);
  }
  LoadInputFileTypes(input, converterIds, extensions);
  ASInt32 variation = -1;
  input.GetInt("FileVariation", variation, -1);
  if (!source.IsEmpty()) {
    LogValue(variation == kInputFolder ? u"Alternative source folder path" : u"Source file path", source, 1);
    ListAlternativeSource(source, extensions, inputFiles);
    return true;
  }
  switch (variation) {
    case kInputListedFiles: {
      CAcrobatCab paths(1);
      if (!input.GetCab("PreselectedFilesPaths", paths)) return false;
      if (!ListPreselectedFiles(paths, extensions, inputFiles)) {
        LogValue(u"No pre-selected file paths available", u"", 1);
        return false;
      }
      return true;
    }
    case kInputFolder:
      if (!ListPreselectedFolder(input, extensions, inputFiles)) {
        LogValue(u"No pre-selected folder/file paths available", u"", 1);
        return false;
      }
      return true;
    case kInputAskUser:
      // Files chosen in a dialog: nobody is there to choose them.
      LogValue(u"Prompting user for the input document.", u"", 1);
      LogValue(u"ERROR: The sequence asks for its input files in a dialog, which an unattended run cannot show", u"",
               1);
      return false;
    default: LogNumber(u"ERROR: Unknown input option", 1780, 1); return false;
  }
}

bool CSequencePlayer::ListPreselectedFiles(CAcrobatCab& paths, const CStringArrayW& extensions, CStringArrayW& files) {
  INT_PTR before = files.GetSize();
  ASInt32 count = paths.GetNumEntries();
  for (ASInt32 i = 0; i < count; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "%d", i);
    CAcrobatCab entry(1);
    if (!paths.GetCab(key, entry)) continue;
    CStringW di, display;
    if (!entry.GetString("DI", di) || !DisplayPathFromDI(di, display)) continue;
    if (IsFolder(display)) SearchFolder(display, extensions, files, !m_noRecursion);
    else files.Add(display);
  }
  return files.GetSize() > before;
}

bool CSequencePlayer::ListPreselectedFolder(CAcrobatCab& input, const CStringArrayW& extensions, CStringArrayW& files) {
  CAcrobatCab folder(1);
  if (!input.GetCab("PreselectedFolderPath", folder)) {
    CAcrobatCab paths(1);
    return input.GetCab("PreselectedFilesPaths", paths) && ListPreselectedFiles(paths, extensions, files);
  }
  CStringW di, display;
  if (!folder.GetString("DI", di)) {
    LogValue(u"Missing DI in pre-selected folder path", u"", 1);
    return false;
  }
  LogValue(u"Source folder path", di, 1);
  if (!DisplayPathFromDI(di, display)) return false;
  if (IsFolder(display)) SearchFolder(display, extensions, files, !m_noRecursion);
  else files.Add(display);
  return true;
}

bool CSequencePlayer::ListAlternativeSource(const CStringW& source, const CStringArrayW& extensions,
                                            CStringArrayW& files) {
  INT_PTR before = files.GetSize();
  if (IsFolder(source)) SearchFolder(source, extensions, files, !m_noRecursion);
  else files.Add(source);
  return files.GetSize() > before;
}

bool CSequencePlayer::ProcessInputFiles(CAcrobatCab& sequence, int finalAction, const CStringW& destination,
                                        CProgressMonitorWrapper* monitor) {
  m_loaded = m_foundNoInput = m_aborted = false;
  m_outcomes.clear();
  CAcrobatCab commands(1), input(1), output(1);
  CStringArrayW files, converterIds;
  if (!LoadSequenceInfo(sequence, commands, input, output, files, converterIds)) return false;
  m_loaded = true;
  int count = static_cast<int>(files.GetSize());
  LogNumber(u"Number of input files", count, 1);
  if (count == 0) {
    LogValue(u"No input files have been found at specified location, processing is terminated", u"", 1);
    m_foundNoInput = true;
  } else {
    if (monitor) {
      monitor->SetText(u"Start processing a batch sequence...");
      monitor->SetPosition(1);
      monitor->SetRange(count);
    }
    for (int i = 0; i < count && !m_aborted; ++i) {
      CSequenceFileOutcome outcome;
      outcome.path = files[i];
      PlayOneFile(files[i], commands, output, converterIds, i + 1, count, finalAction, destination, monitor, outcome);
      outcome.succeeded = outcome.saved && outcome.failures.empty();
      m_outcomes.push_back(std::move(outcome));
    }
  }
  LogMemoryStatus(1, true);
  FlushLog();
  return true;
}

// What the steps of playing one file share.
struct CSequencePlayer::FilePlay {
  const CStringW& inputPath;
  CAcrobatDoc& doc;
  CStringW baseName;     // of the document's temporary saves
  CStringW inputFolder;  // where the save command saves unless told otherwise
  CProgressMonitorWrapper* monitor;
  CSequenceFileOutcome& outcome;

  // Names the command among the file's failures, with its error text.
  void CommandFailed(ASAtom name, const CStringW& text) const {
    CStringW what = AtomText(name);
    outcome.failures.push_back(text.IsEmpty() ? what : what + u": " + text);
  }
};

void CSequencePlayer::PlayOneFile(const CStringW& inputPath, CAcrobatCab& commands, CAcrobatCab& output,
                                  const CStringArrayW& converterIds, int fileNumber, int fileCount, int finalAction,
                                  const CStringW& destination, CProgressMonitorWrapper* monitor,
                                  CSequenceFileOutcome& outcome) {
  outcome.saved = false;
  outcome.failures.clear();
  CAcrobatDoc doc;
  if (!OpenFileToPlay(inputPath, doc, converterIds)) {
    if (doc.LastOpenError()) outcome.notOpened = HostErrorText(doc.LastOpenError());
    return;
  }
  CStringW docPath;
  doc.GetFilePath(docPath);
  FilePlay play{inputPath,
                doc,
                GetFileNameWithoutExt(docPath.IsEmpty() ? inputPath : docPath),
                GetFolderPathNoSlash(inputPath),
                monitor,
                outcome};

  CPreparedCommands prepared;
  PrepareFileCommands(commands, prepared);
  ShowFileProgress(play, fileNumber, fileCount);
  PreflightInputFile(doc, prepared);

  // A command that ends in error is logged with its text and the next one
  // runs; the file is saved with what they did, and counts as failed. A
  // command that cannot run unattended, or a host error raised between
  // the commands (which may leave the document half changed), fails the
  // file without saving it; the next file still runs.
  const bool fileFailed = PlayCommands(play, prepared, commands.GetNumEntries());
  FlushLog();
  if (m_aborted || fileFailed) {
    if (fileFailed) LogValue(u"The file failed: its output is not saved", inputPath, 1);
    doc.Close();
    PostflightSequence(prepared);
    return;
  }
  outcome.saved = SaveFileOutput(play, output, prepared, finalAction, destination);
}

bool CSequencePlayer::OpenFileToPlay(const CStringW& inputPath, CAcrobatDoc& doc, const CStringArrayW& converterIds) {
  LogSeparator();
  LogValue(u"Opening input document", inputPath, 1);
  FlushLog();
  if (OpenInputDocument(inputPath, doc, converterIds)) return true;
  LogValue(u"Can't open input document", inputPath, 1);
  if (doc.LastOpenError()) LogValue(u"Reason", HostErrorText(doc.LastOpenError()), 1);
  return false;
}

void CSequencePlayer::PrepareFileCommands(CAcrobatCab& commands, CPreparedCommands& prepared) {
  if (commands.GetNumEntries() == 0) {
    LogValue(u"Batch sequence does not contain any commands.", u"", 1);
  } else if (!PrepareCommands(commands, prepared)) {
    LogValue(u"Error preparing commands", u"", 1);
  }
  FlushLog();
}

void CSequencePlayer::ShowFileProgress(FilePlay& play, int fileNumber, int fileCount) {
  // The host's document windows keep the documents shown in them, and
  // nothing closes one from here: the document is processed without a
  // window, which the headless host never shows anyway.
  if (m_hostMajor > 10 && play.doc.GetPDDoc() && !play.monitor) HideHostWindow();
  if (!play.monitor) return;
  CStringW title;
  title.Format(u"Processing file %d out %d (%s)", fileNumber, fileCount,
               GetFileNameWithoutExt(play.inputPath).GetString());
  play.monitor->SetTitle(title);
  play.monitor->SetPosition(fileNumber);
}

bool CSequencePlayer::PlayCommands(FilePlay& play, CPreparedCommands& prepared, int commandCount) {
  LogNumber(u"Number of commands to execute", commandCount, 1);
  bool fileFailed = false;
  for (size_t c = 0; c < prepared.size() && !fileFailed && !m_aborted; ++c)
    fileFailed = PlayCommand(play, prepared[c], c, prepared.size());
  return fileFailed;
}

bool CSequencePlayer::PlayCommand(FilePlay& play, CPreparedCommand& slot, size_t index, size_t count) {
  LogNumber(u"Processing command", static_cast<int>(index + 1), 1);
  if (slot.needsAnswer) {
    LogValue(u"ERROR: Command needs an answer that an unattended run cannot give", AtomText(slot.name), 2);
    play.CommandFailed(slot.name, u"it needs an answer that an unattended run cannot give");
    return true;
  }
  if (!slot.command) {
    LogValue(u"Skipping command because it is not available", u"", 2);
    return false;
  }
  LogValue(u"Command handler name", AtomText(slot.name), 2);
  if (AVCommandGetStatus(slot.command) != kAVCommandReady) LogNumber(u"Command is not ready. ", 1951, 2);
  if (play.monitor) {
    HostCab props(ASCabNew());
    AVCommandGetProps(slot.command, props.get());
    CStringW text;
    text.Format(u"Executing command: %s (%d out of %d). Please wait...", GetCommandTitle(props.get()).GetString(),
                static_cast<int>(index + 1), static_cast<int>(count));
    props.reset();
    play.monitor->SetText(text);
    LogValue(u"Status", text, 2);
  }
  const bool fileFailed = ExecuteOnFile(play, slot);
  if (play.monitor && play.monitor->IsCancelled()) {
    LogNumber(u"ERROR: Command execution failed without an exception.", 2030, 2);
    LogValue(u"Command execution is aborted", u"", 2);
    m_aborted = true;
  }
  return fileFailed;
}

bool CSequencePlayer::ExecuteOnFile(FilePlay& play, CPreparedCommand& slot) {
  bool raised = false;
  CStringW errorText;
  DURING
    CStringW path;
    play.doc.GetFilePath(path);
    if (SetCommandInputs(slot.command, play.doc.GetPDDoc(), path) == kAVCommandInError)
      LogNumber(u"ERROR: Setting input file failed", 1971, 2);
    if (!m_alternativeDestinationMode && m_hostMajor > 10) SetSaveFolderOfSaveCommand(slot.command, play.inputFolder);
    AVCommandStatus status = ExecuteCommand(slot.command);
    SaveTemporaryDocument(m_run, play.doc, play.baseName);
    if (status == kAVCommandDone) {
      LogValue(u"Batch command is successfully completed.", u"", 2);
    } else if (status == kAVCommandInError) {
      LogNumber(u"Batch command is finished with an error.", status, 2);
      CStringW text = LastCommandError(slot.command);
      if (text.IsEmpty()) GetHostExceptionText(text);
      LogValue(u"Last error", text, 3);
      play.CommandFailed(slot.name, text);
    } else {
      LogNumber(u"Batch command is finished without kAVCommandDone.", status, 2);
      CStringW text;
      text.Format(u"it ended with status %d, not done", static_cast<int>(status));
      play.CommandFailed(slot.name, text);
    }
    HANDLER
    raised = true;
    errorText = HostErrorText(ERRORCODE);
  END_HANDLER
  if (raised) {
    LogNumber(u"ERROR: Command execution failed", 2012, 2);
    LogValue(u"Last error", errorText, 3);
    FlushLog();
    play.CommandFailed(slot.name, errorText);
  }
  return raised;
}

bool CSequencePlayer::SaveFileOutput(FilePlay& play, CAcrobatCab& output, CPreparedCommands& prepared, int finalAction,
                                     const CStringW& destination) {
  bool saved = false;
  bool raised = false;
  DURING
    if (play.monitor) play.monitor->SetText(u"Saving document...");
    saved = SaveOutputDocument(play.inputPath, play.doc, output);
    if (saved) {
      LogValue(u"Document has been saved successfully", u"", 1);
      PostflightInputFile(play.doc, prepared);
    } else {
      LogNumber(u"Document did not save correctly", 2, 0);
    }
    FlushLog();
    DURING
      play.doc.Close();
      HANDLER
      CStringW text;
      GetHostExceptionText(text);
      LogValue(u"Exception occured during a document closing", text, 1);
    END_HANDLER
    PostflightSequence(prepared);
    ApplyFinalFileAction(play.inputPath, destination, false, finalAction);
    FlushLog();
    HANDLER
    raised = true;
  END_HANDLER
  if (!raised) return saved;
  CStringW text;
  GetHostExceptionText(text);
  LogValue(u"Error saving document:", text, 2);
  play.doc.Close();
  PostflightSequence(prepared);
  return false;
}

namespace {

// The final actions, one step each: each logs what it did or could not do;
// none retries.

void CopyToTarget(const CStringW& inputPath, const CStringW& target, bool failIfExists) {
  DWORD error = 0;
  bool ok = !(failIfExists && FileExists(target)) && CopyFileLongPath(inputPath, target, error);
  LogValue(ok ? u"File is copied to" : u"Can't copy file to", target, 1);
}

// A move that keeps a file already at the target, or one that replaces it.
void MoveToTarget(const CStringW& inputPath, const CStringW& destination, const CStringW& target, bool overwrite) {
  DWORD error = 0;
  bool ok =
      overwrite ? MoveFileOverwriteLongPath(inputPath, target, error) : MoveFileLongPath(inputPath, target, error);
  LogValue(ok ? u"File is moved to" : u"Can't move file to", target, 1);
  if (!ok && overwrite) {
    if (!IsFolder(destination)) LogValue(u"Missing output folder", destination, 1);
    LogNumber(u"Error code", static_cast<int>(error), 1);
  }
}

void DeleteInput(const CStringW& inputPath) {
  bool ok = DeleteFileLongPath(inputPath);
  LogValue(ok ? u"File is deleted" : u"Can't delete file", inputPath, 1);
}

// The destination is the new name, in the input's own folder.
void RenameInPlace(const CStringW& inputPath, const CStringW& destination) {
  CStringW target = FolderPartOf(inputPath) + destination;
  DWORD error = 0;
  bool ok = MoveFileLongPath(inputPath, target, error);
  LogValue(ok ? u"File is renamed to" : u"Can't rename file to", target, 1);
}

void RunProgramOnInput(const CStringW& inputPath, const CStringW& destination) {
  bool ok = StartProgram(destination, inputPath);
  LogValue(ok ? u"File is executed" : u"An error occured while trying to execute file", destination, 1);
}

// The move never replaces a file: the name is held (for the run), and
// nothing stands under it. Done or not, the hold goes.
void MoveToClaimedName(COutputNameClaims& claims, const CStringW& inputPath, const CStringW& destination,
                       CStringW target) {
  const bool held = ClaimTargetName(claims, destination, target);
  DWORD error = 0;
  bool ok = MoveFileLongPath(inputPath, target, error);
  if (held) claims.Release(target);
  LogValue(ok ? u"File is moved to" : u"Can't move file to", target, 1);
  if (!ok) {
    if (!IsFolder(destination)) LogValue(u"Missing output folder", destination, 1);
    LogNumber(u"Error code", static_cast<int>(error), 1);
    LogValue(u"Input file location", inputPath, 1);
  }
}

// The copy is placed under the name it holds; done or not, the hold goes.
void CopyToClaimedName(COutputNameClaims& claims, const CStringW& inputPath, const CStringW& destination,
                       CStringW target) {
  const bool held = ClaimTargetName(claims, destination, target);
  DWORD error = 0;
  bool ok = CopyFileLongPath(inputPath, target, error);
  if (held) claims.Release(target);
  LogValue(ok ? u"File is copied to" : u"Can't copy file to", target, 1);
}

}  // namespace

bool CSequencePlayer::ApplyFinalFileAction(const CStringW& inputPath, const CStringW& destination, bool failIfExists,
                                           int finalAction) {
  // The actions that put the input into a folder name it there by its own name.
  CStringW target = destination;
  AddTrailingSlash(target);
  target += GetFileName(inputPath);
  switch (finalAction) {
    case 0: return true;
    case 1: CopyToTarget(inputPath, target, failIfExists); return true;
    case 2:
    case 6: MoveToTarget(inputPath, destination, target, finalAction == 6); return true;
    case 3: DeleteInput(inputPath); return true;
    case 4: RenameInPlace(inputPath, destination); return true;
    case 5: RunProgramOnInput(inputPath, destination); return true;
    case 7: MoveToClaimedName(m_run.Claims(), inputPath, destination, target); return true;
    case 8: CopyToClaimedName(m_run.Claims(), inputPath, destination, target); return true;
    default: LogNumber(u"ERROR: Unknown final action", finalAction, 1); return false;
  }
}
