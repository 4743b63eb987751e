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
void SearchFolder(const CStringA& folder, const CStringArray& extensions, CStringArray& files, bool recurse) {
  const INT_PTR before = files.GetCount();
  for (int i = 0; i < extensions.GetSize(); ++i) FindFilesRecursiveA(folder, extensions[i], files, recurse);
  for (INT_PTR i = files.GetCount(); i-- > before;)
    if (IsFolderA(files[i])) files.RemoveAt(i);
}

// A host path from a device-independent path, as its display string.
bool DisplayPathFromDI(const CStringA& di, CStringA& display) {
  HostPath path(nullptr, ASFileSysCreatePathName(nullptr, ASAtomFromString("DIPath"), di.GetString(), nullptr));
  if (!path) return false;
  char* text = ASFileSysDisplayStringFromPath(nullptr, path.get());
  display = text ? text : "";
  if (text) ASfree(text);
  return true;
}

// The program (a path) is started detached with the input as its one
// argument: no shell ever reads the path.
// A final action's target name claimed, not merely found free (runs beside
// this one may put files of the same name into the folder): the first free
// copy name, in target and claimed. Only in a folder that exists, since a
// claim would make a missing folder, which a move or copy never does.
bool ClaimTargetName(COutputNameClaims& claims, const CStringA& destination, CStringA& target, CStringW& claimed) {
  claimed = ToWide(target);
  if (!IsFolderA(destination)) return false;
  const bool held = claims.ClaimCopyName(claimed);
  target = ToNarrow(claimed);
  return held;
}

bool StartProgram(const CStringA& program, const CStringA& argument) {
  return win::Spawn({FsPathFromWin(program.GetString()), FsPathFromWin(argument.GetString())}, std::string(),
                    std::string());
}

// The text of the last error a command reported, which the host keeps in
// the command's "LastError" cabinet; empty when there is none.
CStringA LastCommandError(AVCommand command) {
  CStringA text;
  DURING
    if (ASCab record = AVCommandGetCab(command, "LastError"))
      if (const char* value = ASCabGetString(record, "Text")) text = value;
    HANDLER
    // No text: the caller names the host's error instead.
  END_HANDLER
  return text;
}

}  // namespace

CSequencePlayer::CSequencePlayer() {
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
  return ProcessInputFiles(sequence, 0, CStringA(), monitor);
}

bool CSequencePlayer::LoadSequenceInfo(CAcrobatCab& sequence, CAcrobatCab& commands, CAcrobatCab& input,
                                       CAcrobatCab& output, CStringArray& inputFiles, CStringArray& converterIds) {
  ASUns16 hostMinor = 0;
  AVAppGetVersion(&m_hostMajor, &hostMinor);
  if (m_hostMajor < 6) return false;
  CStringA source = m_useAlternativeSource ? m_alternativeSource : CStringA();
  LogMemoryStatus(1, true);
  if (!sequence.GetCab("Commands", commands) || !sequence.GetCab("Input", input) || !sequence.GetCab("Output", output))
    return false;
  LogValue("Sequence information has been successfully loaded.", "", 1);
  CStringArray extensions;
  if (m_inputFormats.GetSize() == 0) {
    extensions.Add("PDF");
  } else {
    for (int i = 0; i < m_inputFormats.GetSize(); ++i) extensions.Add(m_inputFormats[i]);
  }
  LoadInputFileTypes(input, converterIds, extensions);
  ASInt32 variation = -1;
  input.GetInt("FileVariation", variation, -1);
  if (!source.IsEmpty()) {
    LogValue(variation == kInputFolder ? "Alternative source folder path" : "Source file path", source, 1);
    ListAlternativeSource(source, extensions, inputFiles);
    return true;
  }
  switch (variation) {
    case kInputListedFiles: {
      CAcrobatCab paths(1);
      if (!input.GetCab("PreselectedFilesPaths", paths)) return false;
      if (!ListPreselectedFiles(paths, extensions, inputFiles)) {
        LogValue("No pre-selected file paths available", "", 1);
        return false;
      }
      return true;
    }
    case kInputFolder:
      if (!ListPreselectedFolder(input, extensions, inputFiles)) {
        LogValue("No pre-selected folder/file paths available", "", 1);
        return false;
      }
      return true;
    case kInputAskUser:
      // Files chosen in a dialog: nobody is there to choose them.
      LogValue("Prompting user for the input document.", "", 1);
      LogValue("ERROR: The sequence asks for its input files in a dialog, which an unattended run cannot show", "", 1);
      return false;
    default: LogNumber("ERROR: Unknown input option", 1780, 1); return false;
  }
}

bool CSequencePlayer::ListPreselectedFiles(CAcrobatCab& paths, const CStringArray& extensions, CStringArray& files) {
  INT_PTR before = files.GetSize();
  ASInt32 count = paths.GetNumEntries();
  for (ASInt32 i = 0; i < count; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "%d", i);
    CAcrobatCab entry(1);
    if (!paths.GetCab(key, entry)) continue;
    CStringA di, display;
    if (!entry.GetString("DI", di) || !DisplayPathFromDI(di, display)) continue;
    if (IsFolderA(display)) SearchFolder(display, extensions, files, !m_noRecursion);
    else files.Add(display);
  }
  return files.GetSize() > before;
}

bool CSequencePlayer::ListPreselectedFolder(CAcrobatCab& input, const CStringArray& extensions, CStringArray& files) {
  CAcrobatCab folder(1);
  if (!input.GetCab("PreselectedFolderPath", folder)) {
    CAcrobatCab paths(1);
    return input.GetCab("PreselectedFilesPaths", paths) && ListPreselectedFiles(paths, extensions, files);
  }
  CStringA di, display;
  if (!folder.GetString("DI", di)) {
    LogValue("Missing DI in pre-selected folder path", "", 1);
    return false;
  }
  LogValue("Source folder path", di, 1);
  if (!DisplayPathFromDI(di, display)) return false;
  if (IsFolderA(display)) SearchFolder(display, extensions, files, !m_noRecursion);
  else files.Add(display);
  return true;
}

bool CSequencePlayer::ListAlternativeSource(const CStringA& source, const CStringArray& extensions,
                                            CStringArray& files) {
  INT_PTR before = files.GetSize();
  if (IsFolderA(source)) SearchFolder(source, extensions, files, !m_noRecursion);
  else files.Add(source);
  return files.GetSize() > before;
}

bool CSequencePlayer::ProcessInputFiles(CAcrobatCab& sequence, int finalAction, const CStringA& destination,
                                        CProgressMonitorWrapper* monitor) {
  m_loaded = m_foundNoInput = m_aborted = false;
  m_outcomes.clear();
  CAcrobatCab commands(1), input(1), output(1);
  CStringArray files, converterIds;
  if (!LoadSequenceInfo(sequence, commands, input, output, files, converterIds)) return false;
  m_loaded = true;
  int count = static_cast<int>(files.GetSize());
  LogNumber("Number of input files", count, 1);
  if (count == 0) {
    LogValue("No input files have been found at specified location, processing is terminated", "", 1);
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
  const CStringA& inputPath;
  CAcrobatDoc& doc;
  CStringA baseName;     // of the document's temporary saves
  CStringA inputFolder;  // where the save command saves unless told otherwise
  CProgressMonitorWrapper* monitor;
  CSequenceFileOutcome& outcome;

  // Names the command among the file's failures, with its error text.
  void CommandFailed(ASAtom name, const CStringA& text) const {
    CStringA what = ASAtomGetString(name);
    outcome.failures.push_back(text.IsEmpty() ? what : what + ": " + text);
  }
};

void CSequencePlayer::PlayOneFile(const CStringA& inputPath, CAcrobatCab& commands, CAcrobatCab& output,
                                  const CStringArray& converterIds, int fileNumber, int fileCount, int finalAction,
                                  const CStringA& destination, CProgressMonitorWrapper* monitor,
                                  CSequenceFileOutcome& outcome) {
  outcome.saved = false;
  outcome.failures.clear();
  CAcrobatDoc doc;
  if (!OpenFileToPlay(inputPath, doc, converterIds)) {
    if (doc.LastOpenError()) outcome.notOpened = HostErrorText(doc.LastOpenError());
    return;
  }
  CStringA docPath;
  doc.GetFilePathA(docPath);
  FilePlay play{inputPath,
                doc,
                GetFileNameWithoutExtA(docPath.IsEmpty() ? inputPath : docPath),
                GetFolderPathNoSlashA(inputPath),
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
    if (fileFailed) LogValue("The file failed: its output is not saved", inputPath, 1);
    doc.Close();
    PostflightSequence(prepared);
    return;
  }
  outcome.saved = SaveFileOutput(play, output, prepared, finalAction, destination);
}

bool CSequencePlayer::OpenFileToPlay(const CStringA& inputPath, CAcrobatDoc& doc, const CStringArray& converterIds) {
  LogSeparator();
  LogValue("Opening input document", inputPath, 1);
  FlushLog();
  if (OpenInputDocument(inputPath, doc, converterIds)) return true;
  LogValue("Can't open input document", inputPath, 1);
  if (doc.LastOpenError()) LogValue(u"Reason", HostErrorText(doc.LastOpenError()), 1);
  return false;
}

void CSequencePlayer::PrepareFileCommands(CAcrobatCab& commands, CPreparedCommands& prepared) {
  if (commands.GetNumEntries() == 0) {
    LogValue("Batch sequence does not contain any commands.", "", 1);
  } else if (!PrepareCommands(commands, prepared)) {
    LogValue("Error preparing commands", "", 1);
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
               GetFileNameWithoutExt(ToWide(play.inputPath)).GetString());
  play.monitor->SetTitle(title);
  play.monitor->SetPosition(fileNumber);
}

bool CSequencePlayer::PlayCommands(FilePlay& play, CPreparedCommands& prepared, int commandCount) {
  LogNumber("Number of commands to execute", commandCount, 1);
  bool fileFailed = false;
  for (size_t c = 0; c < prepared.size() && !fileFailed && !m_aborted; ++c)
    fileFailed = PlayCommand(play, prepared[c], c, prepared.size());
  return fileFailed;
}

bool CSequencePlayer::PlayCommand(FilePlay& play, CPreparedCommand& slot, size_t index, size_t count) {
  LogNumber("Processing command", static_cast<int>(index + 1), 1);
  if (slot.needsAnswer) {
    LogValue("ERROR: Command needs an answer that an unattended run cannot give", ASAtomGetString(slot.name), 2);
    play.CommandFailed(slot.name, "it needs an answer that an unattended run cannot give");
    return true;
  }
  if (!slot.command) {
    LogValue("Skipping command because it is not available", "", 2);
    return false;
  }
  LogValue("Command handler name", ASAtomGetString(slot.name), 2);
  if (AVCommandGetStatus(slot.command) != kAVCommandReady) LogNumber("Command is not ready. ", 1951, 2);
  if (play.monitor) {
    HostCab props(ASCabNew());
    AVCommandGetProps(slot.command, props.get());
    CStringW text;
    text.Format(u"Executing command: %s (%d out of %d). Please wait...",
                ToWide(GetCommandTitle(props.get())).GetString(), static_cast<int>(index + 1), static_cast<int>(count));
    props.reset();
    play.monitor->SetText(text);
    LogValue(u"Status", text, 2);
  }
  const bool fileFailed = ExecuteOnFile(play, slot);
  if (play.monitor && play.monitor->IsCancelled()) {
    LogNumber("ERROR: Command execution failed without an exception.", 2030, 2);
    LogValue("Command execution is aborted", "", 2);
    m_aborted = true;
  }
  return fileFailed;
}

bool CSequencePlayer::ExecuteOnFile(FilePlay& play, CPreparedCommand& slot) {
  bool raised = false;
  CStringA errorText;
  DURING
    CStringA path;
    play.doc.GetFilePathA(path);
    if (SetCommandInputs(slot.command, play.doc.GetPDDoc(), path) == kAVCommandInError)
      LogNumber("ERROR: Setting input file failed", 1971, 2);
    if (!m_alternativeDestinationMode && m_hostMajor > 10) SetSaveFolderOfSaveCommand(slot.command, play.inputFolder);
    AVCommandStatus status = ExecuteCommand(slot.command);
    SaveTemporaryDocument(play.doc, play.baseName);
    if (status == kAVCommandDone) {
      LogValue("Batch command is successfully completed.", "", 2);
    } else if (status == kAVCommandInError) {
      LogNumber("Batch command is finished with an error.", status, 2);
      CStringA text = LastCommandError(slot.command);
      if (text.IsEmpty()) GetHostExceptionText(text);
      LogValue("Last error", text, 3);
      play.CommandFailed(slot.name, text);
    } else {
      LogNumber("Batch command is finished without kAVCommandDone.", status, 2);
      CStringA text;
      text.Format("it ended with status %d, not done", static_cast<int>(status));
      play.CommandFailed(slot.name, text);
    }
    HANDLER
    raised = true;
    errorText = HostErrorText(ERRORCODE);
  END_HANDLER
  if (raised) {
    LogNumber("ERROR: Command execution failed", 2012, 2);
    LogValue("Last error", errorText, 3);
    FlushLog();
    play.CommandFailed(slot.name, errorText);
  }
  return raised;
}

bool CSequencePlayer::SaveFileOutput(FilePlay& play, CAcrobatCab& output, CPreparedCommands& prepared, int finalAction,
                                     const CStringA& destination) {
  bool saved = false;
  bool raised = false;
  DURING
    if (play.monitor) play.monitor->SetText(u"Saving document...");
    saved = SaveOutputDocument(play.inputPath, play.doc, output);
    if (saved) {
      LogValue("Document has been saved successfully", "", 1);
      PostflightInputFile(play.doc, prepared);
    } else {
      LogNumber("Document did not save correctly", 2, 0);
    }
    FlushLog();
    DURING
      play.doc.Close();
      HANDLER
      CStringA text;
      GetHostExceptionText(text);
      LogValue("Exception occured during a document closing", text, 1);
    END_HANDLER
    PostflightSequence(prepared);
    ApplyFinalFileAction(play.inputPath, destination, false, finalAction);
    FlushLog();
    HANDLER
    raised = true;
  END_HANDLER
  if (!raised) return saved;
  CStringA text;
  GetHostExceptionText(text);
  LogValue("Error saving document:", text, 2);
  play.doc.Close();
  PostflightSequence(prepared);
  return false;
}

namespace {

// The final actions, one step each: each logs what it did or could not do;
// none retries.

void CopyToTarget(const CStringA& inputPath, const CStringA& target, bool failIfExists) {
  DWORD error = 0;
  bool ok = !(failIfExists && FileExistsA(target)) && CopyFileLongPath(ToWide(inputPath), ToWide(target), error);
  LogValue(ok ? "File is copied to" : "Can't copy file to", target, 1);
}

// A move that keeps a file already at the target, or one that replaces it.
void MoveToTarget(const CStringA& inputPath, const CStringA& destination, const CStringA& target, bool overwrite) {
  DWORD error = 0;
  bool ok = overwrite ? MoveFileOverwriteLongPath(ToWide(inputPath), ToWide(target), error)
                      : MoveFileLongPathA(inputPath, target, error);
  LogValue(ok ? "File is moved to" : "Can't move file to", target, 1);
  if (!ok && overwrite) {
    if (!IsFolderA(destination)) LogValue("Missing output folder", destination, 1);
    LogNumber("Error code", static_cast<int>(error), 1);
  }
}

void DeleteInput(const CStringA& inputPath) {
  bool ok = DeleteFileLongPath(ToWide(inputPath));
  LogValue(ok ? "File is deleted" : "Can't delete file", inputPath, 1);
}

// The destination is the new name, in the input's own folder.
void RenameInPlace(const CStringA& inputPath, const CStringA& destination) {
  CStringA drive, dir, name, ext;
  SplitPathA(inputPath, drive, dir, name, ext);
  CStringA target = drive + dir + destination;
  DWORD error = 0;
  bool ok = MoveFileLongPathA(inputPath, target, error);
  LogValue(ok ? "File is renamed to" : "Can't rename file to", target, 1);
}

void RunProgramOnInput(const CStringA& inputPath, const CStringA& destination) {
  bool ok = StartProgram(destination, inputPath);
  LogValue(ok ? "File is executed" : "An error occured while trying to execute file", destination, 1);
}

// The move never replaces a file: the name is held, and nothing stands
// under it. Done or not, the hold goes.
void MoveToClaimedName(const CStringA& inputPath, const CStringA& destination, CStringA target) {
  COutputNameClaims claims;
  CStringW claimed;
  const bool held = ClaimTargetName(claims, destination, target, claimed);
  DWORD error = 0;
  bool ok = MoveFileLongPathA(inputPath, target, error);
  if (held) claims.Release(claimed);
  LogValue(ok ? "File is moved to" : "Can't move file to", target, 1);
  if (!ok) {
    if (!IsFolderA(destination)) LogValue("Missing output folder", destination, 1);
    LogNumber("Error code", static_cast<int>(error), 1);
    LogValue("Input file location", inputPath, 1);
  }
}

// The copy is placed under the name it holds; done or not, the hold goes.
void CopyToClaimedName(const CStringA& inputPath, const CStringA& destination, CStringA target) {
  COutputNameClaims claims;
  CStringW claimed;
  const bool held = ClaimTargetName(claims, destination, target, claimed);
  DWORD error = 0;
  bool ok = CopyFileLongPath(ToWide(inputPath), ToWide(target), error);
  if (held) claims.Release(claimed);
  LogValue(ok ? "File is copied to" : "Can't copy file to", target, 1);
}

}  // namespace

bool CSequencePlayer::ApplyFinalFileAction(const CStringA& inputPath, const CStringA& destination, bool failIfExists,
                                           int finalAction) {
  // The actions that put the input into a folder name it there by its own name.
  CStringA target = destination;
  AddTrailingSlashA(target);
  target += GetFileNameA(inputPath);
  switch (finalAction) {
    case 0: return true;
    case 1: CopyToTarget(inputPath, target, failIfExists); return true;
    case 2:
    case 6: MoveToTarget(inputPath, destination, target, finalAction == 6); return true;
    case 3: DeleteInput(inputPath); return true;
    case 4: RenameInPlace(inputPath, destination); return true;
    case 5: RunProgramOnInput(inputPath, destination); return true;
    case 7: MoveToClaimedName(inputPath, destination, target); return true;
    case 8: CopyToClaimedName(inputPath, destination, target); return true;
    default: LogNumber("ERROR: Unknown final action", finalAction, 1); return false;
  }
}
