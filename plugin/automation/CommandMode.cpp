#include "automation/CommandMode.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "automation/AcrobatCab.h"
#include "automation/FindDuplicatePagesCommand.h"
#include "automation/SequenceFiles.h"
#include "automation/SequencePlayer.h"
#include "common/ActivityLog.h"
#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/FolderListing.h"
#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "common/Run.h"
#include "common/RunLog.h"
#include "common/SystemUtils.h"
#include "common/UniqueNames.h"
#include "document/AcrobatDoc.h"
#include "merge/MergeByName.h"
#include "merge/MergeByNameSettings.h"
#include "merge/MergeCommand.h"
#include "merge/MergeControlFile.h"
#include "pageops/RenameFile.h"
#include "pageops/SeparatePagesBySize.h"
#include "pageops/TextSearchPageOps.h"
#include "split/SplitCommand.h"
#include "win/FsPath.h"

namespace {

bool gRan = false;
CommandModeFileHook gFileHook = nullptr;

constexpr char16_t kExceptionLabel[] = u"Exception during Folinar execution";
// How the by-name merges list an input they left out among their problems.
constexpr char16_t kNotMergedLabel[] = u"Input file was not merged: ";

// The variables are bytes, taken as UTF-8: they become wide text here.
CStringW GetEnv(const char* name) {
  const char* value = std::getenv(name);
  return ToWide(value ? value : "");
}

// Runs one piece of work inside its own host exception frame, so that a
// host error ends that piece only: the run log gets the error's line and
// the piece counts as a host error. Nothing else escapes either.
template <class Work>
RunOutcome Guarded(RunLog& log, Work&& work) {
  RunOutcome outcome = RunOutcome::HostError;
  try {
    DURING
      outcome = work();
      HANDLER
      CStringW text = HostErrorText(ERRORCODE);
      AddLogLine(log, kExceptionLabel, text);
      LogValue(kExceptionLabel, text, 0);
      outcome = RunOutcome::HostError;
    END_HANDLER
  } catch (const std::exception& e) {
    // What the standard library says, narrow.
    const CStringW what = ToWide(e.what());
    AddLogLine(log, kExceptionLabel, what);
    LogValue(kExceptionLabel, what, 0);
  } catch (...) {
    AddLogLine(log, kExceptionLabel, u"");
    LogValue(kExceptionLabel, u"", 0);
  }
  return outcome;
}

// Opens an input document for a mode and says in the log what became of
// it: a file that does not open gets its reason (a password, not a PDF,
// damaged beyond repair), a damaged one that was repaired is named so.
bool OpenInputDocument(CAcrobatDoc& document, const CStringW& input, RunLog& log, const char16_t* failedLabel) {
  if (!document.OpenDocument(input)) {
    AddLogLine(log, failedLabel, input);
    if (document.LastOpenError()) AddLogLine(log, u"Reason:", HostErrorText(document.LastOpenError()));
    return false;
  }
  if (document.WasRepaired()) AddLogLine(log, u"Input file was damaged and has been repaired:", input);
  // The pages read are processed; those the file could not give (in a
  // repair, or a page a sound table leads to that does not read) are
  // named, and the run ends with the host's status for lost pages.
  if (const ASInt32 lost = PDDocGetNumPagesLost(document.GetPDDoc()); lost > 0) {
    const int read = document.GetPageCount();
    CStringW text;
    text.Format(u"%d of %d pages could be read", read, read + static_cast<int>(lost));
    AddLogLine(log, u"Pages lost in the repair:", text);
  }
  return true;
}

// The outputs a job cut short had written, removed and each named.
void RemoveOutputs(const CStringArrayW& outputs, RunLog& log) {
  for (INT_PTR i = 0; i < outputs.GetSize(); ++i)
    if (FileExists(outputs[i]) && DeleteFileLongPath(outputs[i])) AddLogLine(log, u"Output file removed:", outputs[i]);
}

void CallFileHook(const CStringW& input) {
  if (gFileHook) gFileHook(input);
}

// The settings-file steps shared by the four file runners with a settings
// cabinet. Answers the cabinet or none with the outcome set.
HostCab OpenSettingsForFile(const CStringW& input, const CStringW& settings, RunLog& log, RunOutcome& outcome) {
  const bool inputExists = FileExists(input);
  if (!inputExists) AddLogLine(log, u"Input file does not exist:", input);
  if (!FileExists(settings)) {
    AddLogLine(log, u"Settings file does not exist:", settings);
    outcome = RunOutcome::NothingRan;
    return nullptr;
  }
  AddLogLine(log, u"Using settings file:", settings);
  AddLogLine(log, u"Using input file:", input);
  HostCab cab(ReadCabFromFile(settings.GetString()));
  if (!cab) {
    AddLogLine(log, u"Failed to load a settings file:", settings);
    outcome = RunOutcome::NothingRan;
    return nullptr;
  }
  if (!inputExists) {
    outcome = RunOutcome::Failed;
    return nullptr;
  }
  return cab;
}

// A file runner over its settings cabinet: the step answers success.
template <class Step>
RunOutcome RunFileWithSettings(const CStringW& input, const CStringW& settings, RunLog& log, Step&& step) {
  return Guarded(log, [&] {
    RunOutcome outcome = RunOutcome::Done;
    HostCab cab = OpenSettingsForFile(input, settings, log, outcome);
    if (!cab) return outcome;
    CallFileHook(input);
    return step(cab.get()) ? RunOutcome::Done : RunOutcome::Failed;
  });
}

// A folder runner: every "*.pdf" directly in the folder. withLines names
// the folder and counts its files; without it, only an empty folder is
// named.
template <class FileRunner>
RunOutcome RunFolder(const CStringW& folder, RunLog& log, bool withLines, FileRunner&& runFile) {
  CStringArrayW files, notUtf8;
  FindFilesNamingNonUtf8(folder, u"pdf", files, false, notUtf8);
  // The listing takes a sub-folder named like "x.pdf" as it takes a file;
  // it is no input file, so it is neither counted nor opened.
  for (INT_PTR i = files.GetCount(); i-- > 0;)
    if (IsFolder(files[i])) files.RemoveAt(i);
  if (withLines) AddLogLine(log, u"Input folder: ", folder);
  if (!IsFolder(folder)) {
    AddLogLine(log, u"Input folder does not exist:", folder);
    return RunOutcome::NothingRan;
  }
  if (withLines) AddLogNumber(log, u"Number of PDF files: ", static_cast<int>(files.GetCount()));
  else if (files.GetCount() == 0 && notUtf8.IsEmpty()) AddLogLine(log, u"No PDF files in folder:", folder);
  // A file no path reaches is named and fails the run; the others are
  // processed all the same.
  for (INT_PTR i = 0; i < notUtf8.GetCount(); ++i) AddLogLine(log, u"Input file name is not UTF-8:", notUtf8[i]);
  // A folder with nothing to process is a failed input, as a missing file is.
  if (files.GetCount() == 0) return RunOutcome::Failed;
  RunOutcome outcome = notUtf8.IsEmpty() ? RunOutcome::Done : RunOutcome::Failed;
  for (INT_PTR i = 0; i < files.GetCount(); ++i)
    outcome = Worse(outcome, LogNotRegularFile(log, files[i]) ? RunOutcome::Failed : runFile(files[i]));
  return outcome;
}

// ---- the whole-run time limit

// Set once the run's time limit has passed: the run is being stopped, and
// the job it cut short has failed, so what that job wrote goes (a stop from
// outside leaves what was finished). The watchdog sets it from its thread.
struct TimeLimitPassed {
  std::atomic<bool> passed{false};
};

bool TimeLimitHasPassed(CRun& run) { return run.Cache<TimeLimitPassed>().passed; }

// How long a run has to stop once its limit has passed (the operation
// under way stops at its next cancel check, between two outputs of a
// split, and its job removes what it wrote) before it is ended at once.
constexpr int kSecondsToStop = 10;

// Watches the whole run's time limit. When it passes before the run ends,
// the log says so and every operation is cancelled as a stop signal
// cancels it, so the run ends by its own steps: the job cut short removes
// its outputs, the last lines are written, the host quits, with the
// host-error status. A run stuck where no cancel check comes is ended
// kSecondsToStop seconds later, with that status; what it held under
// hidden names then goes at the next start, as a killed run's does.
class RunTimeLimit {
 public:
  RunTimeLimit(int seconds, CRun& run, RunLog& log) : m_passed(run.Cache<TimeLimitPassed>().passed), m_log(log) {
    if (seconds > 0) m_thread = std::thread([this, seconds] { Watch(seconds); });
  }
  ~RunTimeLimit() { Finish(); }

  // The run has ended: the limit no longer applies.
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_done = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  void Watch(int seconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto done = [this] { return m_done; };
    if (m_wake.wait_for(lock, std::chrono::seconds(seconds), done)) return;
    m_passed = true;
    CStringW text;
    text.Format(u"Time limit reached, seconds: %d", seconds);
    m_log.WriteFromAnotherThread(text);
    AVAppCancelOperations();
    if (m_wake.wait_for(lock, std::chrono::seconds(kSecondsToStop), done)) return;
    text.Format(u"Run did not stop after the time limit and was ended, seconds: %d", kSecondsToStop);
    m_log.WriteFromAnotherThread(text);
    std::fflush(stderr);
    std::_Exit(kBatchModeHostError);
  }

  std::atomic<bool>& m_passed;  // the run's, which outlives the watchdog
  RunLog& m_log;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_done = false;
  std::thread m_thread;
};

// "FOLINAR_TIME_LIMIT": whole seconds, 1 or more; empty means none.
// A "+" may lead the digits.
bool ParseTimeLimit(const CStringW& text, int& seconds) {
  constexpr long kMostSeconds = 24 * 60 * 60 * 366;
  seconds = 0;
  if (text.IsEmpty()) return true;
  int i = text[0] == u'+' ? 1 : 0;
  if (i == text.GetLength()) return false;
  long value = 0;
  for (; i < text.GetLength(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    value = value * 10 + (text[i] - u'0');
    if (value > kMostSeconds) return false;
  }
  if (value < 1) return false;
  seconds = static_cast<int>(value);
  return true;
}

void QuitHost() {
  AVMenubar bar = AVAppGetMenubar();
  if (!bar) return;
  HostMenuItem quit(AVMenubarAcquireMenuItemByName(bar, "Quit"));
  if (quit) AVMenuItemExecute(quit.get());
}

}  // namespace

RunOutcome Worse(RunOutcome a, RunOutcome b) { return static_cast<int>(a) >= static_cast<int>(b) ? a : b; }

int StatusOfOutcome(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Done: return kBatchModeDone;
    case RunOutcome::NothingRan: return kBatchModeNothingRan;
    case RunOutcome::Failed: return kBatchModeFailed;
    case RunOutcome::HostError: break;
  }
  return kBatchModeHostError;
}

void StripQuotes(CStringW& text) {
  if (text.GetLength() > 1) {
    if (text[0] == u'"') text.SetAt(0, u' ');
    if (text[text.GetLength() - 1] == u'"') text.SetAt(text.GetLength() - 1, u' ');
    text.Trim();
  }
}

// ---- sequence files

RunOutcome RunSequenceFile(CRun& run, const CStringW& path, RunLog& log) {
  if (LogNotRegularFile(log, path)) return RunOutcome::NothingRan;
  if (path.IsEmpty() || !FileExists(path)) {
    AddLogLine(log, u"Sequence file does not exist:", path);
    return RunOutcome::NothingRan;
  }
  CAcrobatCab sequence;
  if (LoadSequenceCab(sequence, path)) {
    LogValue(u"Sequence file is loaded from Cab format", u"", 1);
    AddLogLine(log, u"Sequence file is loaded from Cab format:", path);
  } else {
    CSEQUWorkflow workflow;
    if (!LoadSequenceXML(workflow, path)) {
      LogValue(u"Sequence file failed to load from XML format", u"", 1);
      AddLogLine(log, u"Sequence file failed to load:", path);
      if (!workflow.m_errorText.IsEmpty()) AddLogLine(log, u"Reason:", workflow.m_errorText);
      return RunOutcome::NothingRan;
    }
    ConvertSequenceToCab(workflow, sequence);
    LogValue(u"Sequence file is loaded from XML format", u"", 1);
    AddLogLine(log, u"Sequence file is loaded from XML format:", path);
  }
  CSequencePlayer player(run);
  player.Run(sequence, nullptr);
  // One line per input file, from what the player did with it, named as
  // the file system names it.
  for (const CSequenceFileOutcome& outcome : player.FileOutcomes()) {
    // A file saved after a command's error is processed, with each failed
    // command and its error named after it (and the run counts as failed).
    AddLogLine(log, outcome.saved ? u"Sequence processed file:" : u"Sequence failed on file:",
               WinPathFromFsW(FsPathFromWin(outcome.path)));
    if (!outcome.notOpened.IsEmpty()) AddLogLine(log, u"Reason:", outcome.notOpened);
    for (const CStringW& failure : outcome.failures) AddLogLine(log, u"Sequence command failed:", failure);
  }
  if (player.FoundNoInput()) AddLogLine(log, u"Sequence found no input file:", path);
  if (player.Aborted()) AddLogLine(log, u"Sequence run was aborted:", path);
  return player.Succeeded() ? RunOutcome::Done : RunOutcome::Failed;
}

// ---- split and rename

RunOutcome CommandModeSplit(CRun& run, const CStringW& input, const CStringW& settings, RunLog& log) {
  return Guarded(log, [&] {
    const bool inputExists = FileExists(input);
    if (!inputExists) AddLogLine(log, u"Input file does not exist:", input);
    if (!FileExists(settings)) {
      AddLogLine(log, u"Settings file does not exist:", settings);
      return RunOutcome::NothingRan;
    }
    if (!inputExists) return RunOutcome::Failed;
    AddLogLine(log, u"Using settings file:", settings);
    AddLogLine(log, u"Using input file:", input);
    CallFileHook(input);
    CAcrobatDoc document;
    if (!OpenInputDocument(document, input, log, u"Failed to open input PDF file:")) return RunOutcome::Failed;
    CSplitCommand command;
    bool loaded = false;
    if (HostCab cab{ReadCabFromFile(settings)}) loaded = command.LoadFromCab(cab.get());
    // Each part is named as soon as it stands whole, so that a run cut
    // short, or killed, names what it left.
    CStringArrayW placed;
    command.OutputPlaced = [&](const CStringW& path) {
      placed.Add(path);
      AddLogLine(log, kSavedAsLabel, path);
    };
    RunOutcome outcome = RunOutcome::Done;
    if (!loaded) {
      // A half-read split command would write outputs nobody asked for.
      AddLogLine(log, u"Failed to load a settings file:", settings);
      outcome = RunOutcome::NothingRan;
    } else if (!command.SplitDocument(run, document)) {
      if (command.Cancelled && TimeLimitHasPassed(run)) {
        // Cut short by the time limit, the split has failed: no part of it
        // stays to look like a whole split.
        RemoveOutputs(placed, log);
        outcome = RunOutcome::HostError;
      } else if (command.Cancelled) {
        // A stop is no failure: the host ends with the signal's status.
        AddLogLine(log, u"Split stopped by the user:", input);
      } else {
        AddLogLine(log, u"Operation failed to split", input);
        // Why: the method's own reason, else what the split logged (an
        // output that could not be written, and the system's reason).
        if (!command.FailureReason.IsEmpty()) AddLogReason(log, command.FailureReason);
        else
          for (INT_PTR i = 0; i < document.GetMessageLog().GetSize(); ++i)
            AddLogReason(log, document.GetMessageLog()[i]);
        outcome = RunOutcome::Failed;
      }
    } else {
      AddLogNumber(log, u"Number of output files:", static_cast<int>(placed.GetSize()));
      for (INT_PTR i = 0; i < command.KeptFiles.GetSize(); ++i) log.Add(command.KeptFiles[i]);
      // The outputs are written and stay; a message that did not go out
      // fails the file all the same.
      for (INT_PTR i = 0; i < command.MailFailures.GetSize(); ++i)
        AddLogLine(log, u"E-mail failed:", command.MailFailures[i]);
      if (!command.MailFailures.IsEmpty()) outcome = RunOutcome::Failed;
    }
    document.Close();
    return outcome;
  });
}

RunOutcome CommandModeSplitFolder(CRun& run, const CStringW& folder, const CStringW& settings, RunLog& log) {
  return RunFolder(folder, log, false,
                   [&](const CStringW& file) { return CommandModeSplit(run, file, settings, log); });
}

RunOutcome CommandModeRenameFile(CRun& run, const CStringW& input, const CStringW& settings, RunLog& log) {
  return Guarded(log, [&] {
    const bool inputExists = FileExists(input);
    if (!inputExists) AddLogLine(log, u"PDF file does not exist:", input);
    if (!FileExists(settings)) {
      AddLogLine(log, u"Settings file does not exist:", settings);
      return RunOutcome::NothingRan;
    }
    if (!inputExists) return RunOutcome::Failed;
    AddLogLine(log, u"Using settings file:", settings);
    AddLogLine(log, u"Input PDF file:", input);
    HostCab cab(ReadCabFromFile(settings));
    if (!cab) {
      AddLogLine(log, u"Failed to open input settings file:", settings);
      return RunOutcome::NothingRan;
    }
    CallFileHook(input);
    CAcrobatDoc document;
    if (!OpenInputDocument(document, input, log, u"Failed to open input file:")) return RunOutcome::Failed;
    // The document is closed before its file is moved.
    return RenameDocumentFile(run, document, cab.get(), true, log.Lines()) ? RunOutcome::Done : RunOutcome::Failed;
  });
}

RunOutcome CommandModeRenameFilesInFolder(CRun& run, const CStringW& folder, const CStringW& settings, RunLog& log) {
  return RunFolder(folder, log, true,
                   [&](const CStringW& file) { return CommandModeRenameFile(run, file, settings, log); });
}

// ---- merges

RunOutcome CommandModeMerge(CRun& run, const CStringW& settings, RunLog& log) {
  return Guarded(log, [&] {
    if (!FileExists(settings)) {
      AddLogLine(log, u"Settings file does not exist:", settings);
      return RunOutcome::NothingRan;
    }
    AddLogLine(log, u"Using settings file:", settings);
    HostCab cab(ReadCabFromFile(settings));
    if (!cab) {
      AddLogLine(log, u"Failed to load a settings file:", settings);
      return RunOutcome::NothingRan;
    }
    MergeCommand command;
    const bool loaded = command.LoadFromCab(cab.get());
    cab.reset();
    if (!loaded) {
      AddLogLine(log, u"Failed to load a settings file:", settings);
      return RunOutcome::NothingRan;
    }
    command.Output.OpenInViewer = false;
    const bool merged = command.Run(run, false);
    // An input left out is named with its reason, and the run is not a
    // success even when the others were merged.
    for (INT_PTR i = 0; i < command.Report.DroppedInputs.GetSize(); ++i)
      AddLogLine(log, u"Input file was not merged:", command.Report.DroppedInputs[i]);
    if (merged && command.Report.DroppedInputs.IsEmpty()) {
      // Without SaveToFile the merged document is only shown: nothing saved.
      CStringArrayW outputs;
      if (command.Output.SaveToFile) outputs.Add(command.Output.OutputFilePath);
      AddSavedOutputs(log, outputs);
      return RunOutcome::Done;
    }
    AddLogLine(log, u"Failed to execute a merge operation:", settings);
    // A merge reported failed leaves no output behind.
    if (merged && command.Output.SaveToFile && FileExists(command.Output.OutputFilePath) &&
        DeleteFileLongPath(command.Output.OutputFilePath))
      AddLogLine(log, u"Output file removed:", command.Output.OutputFilePath);
    return RunOutcome::Failed;
  });
}

namespace {

template <class Settings, class Merge>
RunOutcome RunMergeByName(CRun& run, const CStringW& settings, RunLog& log, const char16_t* missingLabel,
                          const char16_t* usingLabel, Merge&& merge) {
  return Guarded(log, [&] {
    if (!FileExists(settings)) {
      AddLogLine(log, missingLabel, settings);
      return RunOutcome::NothingRan;
    }
    AddLogLine(log, usingLabel, settings);
    Settings record;
    if (!LoadMergeSettingsFile(record, settings)) {
      AddLogLine(log, u"Failed to load a settings file:", settings);
      return RunOutcome::NothingRan;
    }
    CStringArrayW problems;
    // The merges answer true also when a job failed (an output refused or
    // not written, an input left out) or nothing was merged: the run
    // counts that as failed, and names the inputs left out.
    const bool ran = merge(run, record, problems);
    for (INT_PTR i = 0; i < problems.GetSize(); ++i)
      if (problems[i].Find(kNotMergedLabel) == 0)
        AddLogLine(log, u"Input file was not merged:", problems[i].Mid(CStringW(kNotMergedLabel).GetLength()));
    // Each job that succeeded keeps its output, whatever became of the
    // others; a run that made none and failed has nothing to name.
    const bool done = ran && MergedEverything(record);
    if (done || !record.LastOutputFiles.IsEmpty()) AddSavedOutputs(log, record.LastOutputFiles);
    if (done) return RunOutcome::Done;
    AddLogLine(log, u"Failed to execute a merge operation:", settings);
    if (!record.ReportFailure.IsEmpty()) AddLogReason(log, record.ReportFailure);
    return RunOutcome::Failed;
  });
}

}  // namespace

RunOutcome CommandModeMergeFolders(CRun& run, const CStringW& settings, RunLog& log) {
  return RunMergeByName<CMergeByNameSettings>(run, settings, log, u"Settings file does not exist",
                                              u"Using settings file",
                                              [](CRun& jobRun, CMergeByNameSettings& record, CStringArrayW& problems) {
                                                return MergeFromFolders(jobRun, record, problems, 0);
                                              });
}

RunOutcome CommandModeMergeSimilar(CRun& run, const CStringW& settings, RunLog& log) {
  return RunMergeByName<CMergeSimilarSettings>(
      run, settings, log, u"Settings file does not exist:", u"Using settings file:",
      [](CRun& jobRun, CMergeSimilarSettings& record, CStringArrayW& problems) {
        return MergeSimilarFiles(jobRun, record, problems, 0);
      });
}

RunOutcome CommandModeMergeControlFile(CRun& run, const CStringW& settings, RunLog& log) {
  return Guarded(log, [&] {
    if (!FileExists(settings)) {
      AddLogLine(log, u"Settings file does not exist:", settings);
      return RunOutcome::NothingRan;
    }
    AddLogLine(log, u"Using settings file:", settings);
    CMergeControlFile control;
    control.SetDefaults();
    CStringArrayW errors;
    // Checked whole first, then read again job by job: the jobs are never
    // all held at once.
    if (!CheckMergeControlFile(control, settings, errors)) {
      AddLogLine(log, u"Failed to load control file:", settings);
      for (INT_PTR i = 0; i < errors.GetCount(); ++i) log.Add(errors[i]);
      return RunOutcome::NothingRan;
    }
    // A job that failed (an output refused or not written, an input left
    // out) fails the run.
    const bool ran = RunMergeControlFile(run, control, nullptr);
    for (INT_PTR i = 0; i < control.DroppedInputs.GetSize(); ++i)
      AddLogLine(log, u"Input file was not merged:", control.DroppedInputs[i]);
    // The names the outputs got, which runs beside this one may have made
    // differ from the names asked for.
    if (!control.MergedOutputs.IsEmpty()) AddSavedOutputs(log, control.MergedOutputs);
    for (INT_PTR i = 0; i < control.KeptFiles.GetSize(); ++i) log.Add(control.KeptFiles[i]);
    // A run stopped by the user has not failed for the jobs it did not
    // reach: the status is the signal's.
    const bool jobsDone = control.Cancelled ? control.JobErrors.IsEmpty() : MergedEveryJob(control);
    if (ran && jobsDone && control.ReportFailure.IsEmpty()) {
      if (control.Cancelled && !TimeLimitHasPassed(run))
        AddLogLine(log, u"Control file stopped by the user:", settings);
      return RunOutcome::Done;
    }
    AddLogLine(log, u"Failed to execute control file:", settings);
    // The reasons, which the report holds too: the log is read first.
    for (INT_PTR i = 0; i < control.JobErrors.GetSize(); ++i) AddLogReason(log, control.JobErrors[i]);
    if (!control.ReportFailure.IsEmpty()) AddLogReason(log, control.ReportFailure);
    else if (control.CreateReport && FileExists(control.ReportFilePath))
      AddLogLine(log, u"Processing report:", control.ReportFilePath);
    return RunOutcome::Failed;
  });
}

// ---- the four modes with a settings cabinet

RunOutcome CommandModeDeletePages(CRun& run, const CStringW& input, const CStringW& settings,
                                  const CStringW& outputFolder, RunLog& log) {
  return RunFileWithSettings(input, settings, log, [&](ASCab cab) {
    CAcrobatDoc document;
    if (!OpenInputDocument(document, input, log, u"Failed to open input file:")) return false;
    bool done = false;
    if (DeletePagesBySearch(document.GetPDDoc(), cab, log.Lines())) {
      // Runs beside this one may save inputs of the same name into the
      // folder: the name is claimed before the save, never merely found free.
      CStringW output = outputFolder;
      AddTrailingSlash(output);
      output += GetFileName(input);
      COutputNameClaims& claims = run.Claims();
      claims.ClaimCopyName(output);
      done = document.SaveAs(output);
      if (!done) claims.Release(output);
      AddLogLine(log, done ? kSavedAsLabel : u"Failed to save as:", output);
    } else {
      AddLogLine(log, u"Failed to delete pages in:", input);
    }
    document.Close();
    return done;
  });
}

RunOutcome CommandModeExtractPages(CRun& run, const CStringW& input, const CStringW& settings,
                                   const CStringW& outputFolder, RunLog& log) {
  return RunFileWithSettings(input, settings, log, [&](ASCab cab) {
    CabPutText("OutputFolder", cab, outputFolder.GetString());
    CAcrobatDoc document;
    if (!OpenInputDocument(document, input, log, u"Failed to open input file:")) return false;
    CStringW saved;
    const bool done = ExtractPagesBySearch(run, document.GetPDDoc(), cab, log.Lines(), &saved);
    if (!done) AddLogLine(log, u"Failed to extract pages from:", input);
    // The name the extract got, which runs beside this one may have made
    // differ from the one asked for.
    if (done && !saved.IsEmpty()) AddLogLine(log, kSavedAsLabel, saved);
    document.Close();
    return done;
  });
}

RunOutcome CommandModeSeparateByPageSize(CRun& run, const CStringW& input, const CStringW& settings, RunLog& log) {
  return RunFileWithSettings(input, settings, log, [&](ASCab cab) {
    CAcrobatDoc document;
    if (!OpenInputDocument(document, input, log, u"Failed to open input file:")) return false;
    CStringArrayW outputs;
    const bool done = SeparateDocumentPagesBySize(run, document, cab, log.Lines(), &outputs);
    document.Close();
    if (done) {
      // Each output by name and their number, as a split names its own.
      AddSavedOutputs(log, outputs);
      return true;
    }
    AddLogLine(log, u"Failed to process:", input);
    return false;
  });
}

RunOutcome CommandModeFindDuplicatePages(CRun& /*run*/, const CStringW& input, const CStringW& settings, RunLog& log) {
  return RunFileWithSettings(input, settings, log, [&](ASCab cab) {
    CBatchCommandFindDuplicatePages command;
    CAcrobatDoc document;
    if (!OpenInputDocument(document, input, log, u"Failed to open input file:")) return false;
    const bool done = command.FindDuplicatePagesInDocument(nullptr, document.GetPDDoc(), cab, log.Lines());
    document.Close();
    if (done) return true;
    AddLogLine(log, u"Failed to process:", input);
    return false;
  });
}

RunOutcome CommandModeDeletePagesInFolder(CRun& run, const CStringW& folder, const CStringW& settings,
                                          const CStringW& outputFolder, RunLog& log) {
  return RunFolder(folder, log, true, [&](const CStringW& file) {
    return CommandModeDeletePages(run, file, settings, outputFolder, log);
  });
}

RunOutcome CommandModeExtractPagesInFolder(CRun& run, const CStringW& folder, const CStringW& settings,
                                           const CStringW& outputFolder, RunLog& log) {
  return RunFolder(folder, log, true, [&](const CStringW& file) {
    return CommandModeExtractPages(run, file, settings, outputFolder, log);
  });
}

RunOutcome CommandModeSeparateByPageSizeInFolder(CRun& run, const CStringW& folder, const CStringW& settings,
                                                 RunLog& log) {
  return RunFolder(folder, log, true,
                   [&](const CStringW& file) { return CommandModeSeparateByPageSize(run, file, settings, log); });
}

RunOutcome CommandModeFindDuplicatePagesInFolder(CRun& run, const CStringW& folder, const CStringW& settings,
                                                 RunLog& log) {
  return RunFolder(folder, log, true,
                   [&](const CStringW& file) { return CommandModeFindDuplicatePages(run, file, settings, log); });
}

// ---- the run

namespace {

// The paths are converted to wide once, here; every runner takes them so.
struct Environment {
  CStringW sequence, settings, inputFile, inputFolder, outputFolder, logFile;
  CStringW mode, timeLimit;
};

// The variables the command mode reads, each once, into the environment:
// the paths with their quotes dropped where a script may quote them (the
// sequence file is used exactly as given), the rest as text without the
// blanks around it.
struct PathVariable {
  const char* name;
  CStringW Environment::*value;
  bool stripQuotes;
};
constexpr PathVariable kPathVariables[] = {
    {"FOLINAR", &Environment::sequence, false},
    {"FOLINAR_CONFIG_FILE", &Environment::settings, true},
    {"FOLINAR_INPUT_FILE", &Environment::inputFile, true},
    {"FOLINAR_INPUT_FOLDER", &Environment::inputFolder, true},
    {"FOLINAR_OUTPUT_FOLDER", &Environment::outputFolder, true},
    {"FOLINAR_LOG_FILE", &Environment::logFile, true},
};
struct TextVariable {
  const char* name;
  CStringW Environment::*value;
};
constexpr TextVariable kTextVariables[] = {
    {"FOLINAR_MODE", &Environment::mode},
    {"FOLINAR_TIME_LIMIT", &Environment::timeLimit},
};

// What a mode must be given besides its settings file before it runs.
enum class ModeNeeds {
  Nothing,
  Input,         // an input file or folder
  OutputFolder,  // an existing output folder
};

using ModeRunner = RunOutcome (*)(const Environment& env, CRun& run, RunLog& log);

// A mode of FOLINAR_MODE: its name (any case), what it must be given, the
// variables it reads besides those of every run (FOLINAR_MODE,
// FOLINAR_CONFIG_FILE, FOLINAR_LOG_FILE, FOLINAR_TIME_LIMIT) and what it
// runs. docs/command-line.md lists the same modes with the same variables;
// scripts/check-command-modes.py fails CI when the two differ.
struct CommandModeRow {
  const char16_t* name;
  ModeNeeds needs;
  const char* reads[3];
  ModeRunner run;
};

// The runners of the table, by what they take: the settings file alone,
// an input file or folder with it, and an output folder besides.
template <RunOutcome (*Run)(CRun&, const CStringW&, RunLog&)>
RunOutcome RunWithSettings(const Environment& env, CRun& run, RunLog& log) {
  return Run(run, env.settings, log);
}

template <RunOutcome (*RunFile)(CRun&, const CStringW&, const CStringW&, RunLog&),
          RunOutcome (*RunFolder)(CRun&, const CStringW&, const CStringW&, RunLog&)>
RunOutcome RunOnInput(const Environment& env, CRun& run, RunLog& log) {
  return env.inputFolder.IsEmpty() ? RunFile(run, env.inputFile, env.settings, log)
                                   : RunFolder(run, env.inputFolder, env.settings, log);
}

template <RunOutcome (*RunFile)(CRun&, const CStringW&, const CStringW&, const CStringW&, RunLog&),
          RunOutcome (*RunFolder)(CRun&, const CStringW&, const CStringW&, const CStringW&, RunLog&)>
RunOutcome RunOnInputIntoFolder(const Environment& env, CRun& run, RunLog& log) {
  return env.inputFolder.IsEmpty() ? RunFile(run, env.inputFile, env.settings, env.outputFolder, log)
                                   : RunFolder(run, env.inputFolder, env.settings, env.outputFolder, log);
}

constexpr CommandModeRow kModes[] = {
    {u"Split",
     ModeNeeds::Input,
     {"FOLINAR_INPUT_FILE", "FOLINAR_INPUT_FOLDER"},
     RunOnInput<CommandModeSplit, CommandModeSplitFolder>},
    {u"MergeControlFile", ModeNeeds::Nothing, {}, RunWithSettings<CommandModeMergeControlFile>},
    {u"MergeSimilar", ModeNeeds::Nothing, {}, RunWithSettings<CommandModeMergeSimilar>},
    {u"MergeFolders", ModeNeeds::Nothing, {}, RunWithSettings<CommandModeMergeFolders>},
    {u"Merge", ModeNeeds::Nothing, {}, RunWithSettings<CommandModeMerge>},
    {u"DeletePages",
     ModeNeeds::OutputFolder,
     {"FOLINAR_INPUT_FILE", "FOLINAR_INPUT_FOLDER", "FOLINAR_OUTPUT_FOLDER"},
     RunOnInputIntoFolder<CommandModeDeletePages, CommandModeDeletePagesInFolder>},
    {u"ExtractPages",
     ModeNeeds::OutputFolder,
     {"FOLINAR_INPUT_FILE", "FOLINAR_INPUT_FOLDER", "FOLINAR_OUTPUT_FOLDER"},
     RunOnInputIntoFolder<CommandModeExtractPages, CommandModeExtractPagesInFolder>},
    {u"RenameFile",
     ModeNeeds::Input,
     {"FOLINAR_INPUT_FILE", "FOLINAR_INPUT_FOLDER"},
     RunOnInput<CommandModeRenameFile, CommandModeRenameFilesInFolder>},
    {u"SeparateByPageSize",
     ModeNeeds::Input,
     {"FOLINAR_INPUT_FILE", "FOLINAR_INPUT_FOLDER"},
     RunOnInput<CommandModeSeparateByPageSize, CommandModeSeparateByPageSizeInFolder>},
    {u"FindDuplicatePages",
     ModeNeeds::Input,
     {"FOLINAR_INPUT_FILE", "FOLINAR_INPUT_FOLDER"},
     RunOnInput<CommandModeFindDuplicatePages, CommandModeFindDuplicatePagesInFolder>},
};

constexpr bool SameName(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

constexpr bool IsReadVariable(const char* name) {
  for (const PathVariable& v : kPathVariables)
    if (SameName(v.name, name)) return true;
  return false;
}

constexpr bool ModeReads(const CommandModeRow& mode, const char* name) {
  for (const char* read : mode.reads)
    if (read && SameName(read, name)) return true;
  return false;
}

// Every variable a mode reads is one the reader reads, and a mode reads
// what it must be given.
constexpr bool ModesMatchTheirVariables() {
  for (const CommandModeRow& mode : kModes) {
    for (const char* read : mode.reads)
      if (read && !IsReadVariable(read)) return false;
    if (mode.needs == ModeNeeds::Input &&
        !(ModeReads(mode, "FOLINAR_INPUT_FILE") && ModeReads(mode, "FOLINAR_INPUT_FOLDER")))
      return false;
    if (mode.needs == ModeNeeds::OutputFolder && !ModeReads(mode, "FOLINAR_OUTPUT_FOLDER")) return false;
  }
  return true;
}
static_assert(ModesMatchTheirVariables(), "a mode reads a variable the command mode does not read");

// A mode is named in any case.
const CommandModeRow* FindMode(const CStringW& name) {
  for (const CommandModeRow& mode : kModes)
    if (name.CompareNoCase(mode.name) == 0) return &mode;
  return nullptr;
}

// Whether what a mode needs is given; the log says what is missing.
bool InputGiven(const Environment& env, RunLog& log) {
  if (!env.inputFile.IsEmpty() || !env.inputFolder.IsEmpty()) return true;
  AddLogLine(log, u"Input file or folder is not specified", u"");
  return false;
}

bool OutputFolderGiven(const Environment& env, RunLog& log) {
  if (env.outputFolder.IsEmpty()) {
    AddLogLine(log, u"Output folder is not specified", u"");
    return false;
  }
  if (!IsFolder(env.outputFolder)) {
    AddLogLine(log, u"Output folder does not exist:", env.outputFolder);
    return false;
  }
  return true;
}

RunOutcome RunMode(const Environment& env, CRun& run, RunLog& log) {
  const CommandModeRow* mode = FindMode(env.mode);
  if (mode && mode->needs == ModeNeeds::Input && !InputGiven(env, log)) return RunOutcome::NothingRan;
  // A FIFO or a device would hold the run: named, and nothing runs.
  if (LogNotRegularFile(log, env.settings)) return RunOutcome::NothingRan;
  if (env.inputFolder.IsEmpty() && LogNotRegularFile(log, env.inputFile)) return RunOutcome::Failed;
  if (!mode) {
    AddLogLine(log, u"Unknown batch processing mode:", env.mode);
    return RunOutcome::NothingRan;
  }
  if (mode->needs == ModeNeeds::OutputFolder && !OutputFolderGiven(env, log)) return RunOutcome::NothingRan;
  return mode->run(env, run, log);
}

// A path variable without its quotes, as a wide path.
CStringW GetPathEnv(const char* name, bool stripQuotes) {
  CStringW value = GetEnv(name);
  if (stripQuotes) StripQuotes(value);
  return value;
}

Environment ReadEnvironment() {
  Environment env;
  for (const PathVariable& v : kPathVariables) env.*v.value = GetPathEnv(v.name, v.stripQuotes);
  for (const TextVariable& v : kTextVariables) {
    env.*v.value = GetEnv(v.name);
    (env.*v.value).Trim();
  }
  return env;
}

// What the environment asks: the sequence file, then the mode with its
// settings file, both in the job's run.
RunOutcome RunWhatIsAsked(const Environment& env, CRun& run, RunLog& log) {
  RunOutcome result = RunOutcome::Done;
  bool asked = false;
  if (!env.sequence.IsEmpty()) {
    asked = true;
    result = Worse(result, RunSequenceFile(run, env.sequence, log));
  }
  if (!env.settings.IsEmpty()) {
    asked = true;
    result = Worse(result, RunMode(env, run, log));
  } else if (!env.mode.IsEmpty()) {
    AddLogLine(log, u"Settings file is not specified", u"");
    result = Worse(result, RunOutcome::NothingRan);
  }
  if (!asked && env.mode.IsEmpty()) {
    AddLogLine(log, u"Nothing to do: neither a sequence file nor a settings file is given", u"");
    result = RunOutcome::NothingRan;
  }
  return result;
}

RunOutcome RunWithinTimeLimit(const Environment& env, RunLog& log) {
  int seconds = 0;
  if (!ParseTimeLimit(env.timeLimit, seconds)) {
    AddLogLine(log, u"Time limit is not a number of seconds:", env.timeLimit);
    return RunOutcome::NothingRan;
  }
  // The job is one run: the sequence and the mode it asks for, every input
  // of them, with the run's log and its time limit.
  CRun run;
  run.SetLog(&log);
  RunTimeLimit limit(seconds, run, log);
  RunOutcome outcome = Guarded(log, [&] { return RunWhatIsAsked(env, run, log); });
  limit.Finish();
  // Stopped at its limit, the run has not done what was asked.
  return TimeLimitHasPassed(run) ? Worse(outcome, RunOutcome::HostError) : outcome;
}

// Every run ends alike: its last lines written, the status set, and the
// host told to quit, so a calling script never waits for ever.
void EndRun(RunLog& log, const CStringW& logFile, RunOutcome outcome) {
  log.Flush();
  if (log.FileFailed()) {
    PrintToStandardError(u"Failed to write the log file: " + ShownLogLine(logFile));
    LogValue(u"Failed to write the log file:", logFile, 0);
    outcome = Worse(outcome, RunOutcome::Failed);
  }
  std::fflush(stderr);
  SetCommandModeExitStatus(StatusOfOutcome(outcome));
}

}  // namespace

void RunEnvironmentBatchMode(void*) {
  if (gRan) return;
  gRan = true;
  // The process is this one run: it began when the process started.
  CountRunsFromLoad();
  try {
    const Environment env = ReadEnvironment();
    RunLog log;
    if (!env.logFile.IsEmpty()) log.OpenFile(env.logFile);
    AddLogLine(log, u"Batch processing mode:", env.mode);
    if (!env.logFile.IsEmpty()) AddLogLine(log, u"Using log file:", env.logFile);
    const RunOutcome outcome = RunWithinTimeLimit(env, log);
    EndRun(log, env.logFile, outcome);
  } catch (...) {
    SetCommandModeExitStatus(kBatchModeHostError);
  }
  try {
    DURING
      QuitHost();
      HANDLER
      // The exit status is set: the host ends with it when its loop ends.
    END_HANDLER
  } catch (...) {
  }
}

void ResetCommandModeForTests() { gRan = false; }

void SetCommandModeFileHookForTests(CommandModeFileHook hook) { gFileHook = hook; }
