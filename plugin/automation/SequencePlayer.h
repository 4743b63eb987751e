// Plays a host batch sequence without the host's batch user interface: the
// input files the sequence names are opened (or converted) one by one, the
// sequence's host commands run on each, the result is saved as the
// sequence's output options say. Every step goes to the activity log.
//
// The player runs unattended: nothing it does waits for a person. A
// command's settings dialog is skipped with a log line; a step that needs
// an answer (files chosen in a dialog, a password) fails with a line naming
// it. The outcome of a run comes from its results, not from its log.
#pragma once

#include <unordered_map>
#include <vector>

#include "HostAPI.h"
#include "automation/AcrobatCab.h"
#include "base/CString.h"
#include "document/AcrobatDoc.h"
#include "mfc/Collections.h"

class CProgressMonitorWrapper;
class CRun;

// The most work steps one execution of a command may take: a command still
// working after them is cancelled and counts as an error. A bound in steps,
// not time, so a stuck command ends at once on any machine; a command doing
// real work takes a step per page at most.
constexpr long kMaxCommandWorkSteps = 1000000;

// One prepared command of a sequence: a host command, or nothing when it
// could not be created or cannot run unattended.
struct CPreparedCommand {
  AVCommand command = nullptr;
  ASAtom name = ASAtomNull;
  // Set when the command needs an answer no one can give (a password): it
  // does not run, and every file it would have processed fails.
  bool needsAnswer = false;
};
typedef std::vector<CPreparedCommand> CPreparedCommands;

// What became of one input file: `saved` when its output was written;
// `failures` names each command that ended in error and why ("NAME: TEXT").
// A command in error does not stop the file: the commands after it run and
// the result is saved, but the file has not succeeded.
struct CSequenceFileOutcome {
  CStringW path;
  bool succeeded = false;
  bool saved = false;
  std::vector<CStringW> failures;
  CStringW notOpened;  // the host's reason when the file did not open
};

// A player plays the sequences of one run (the names its outputs and the
// files it moves take are the run's), which it holds for its life.
class CSequencePlayer {
 public:
  explicit CSequencePlayer(CRun& run);
  ~CSequencePlayer();
  CSequencePlayer(const CSequencePlayer&) = delete;
  CSequencePlayer& operator=(const CSequencePlayer&) = delete;

  bool Run(CAcrobatCab& sequence, CProgressMonitorWrapper* monitor);
  // False when the sequence information fails to load; true otherwise,
  // also when no file was found or the run aborted (see Succeeded).
  bool ProcessInputFiles(CAcrobatCab& sequence, int finalAction, const CStringW& destination,
                         CProgressMonitorWrapper* monitor);
  bool LoadSequenceInfo(CAcrobatCab& sequence, CAcrobatCab& commands, CAcrobatCab& input, CAcrobatCab& output,
                        CStringArrayW& inputFiles, CStringArrayW& converterIds);
  bool LoadInputFileTypes(CAcrobatCab& input, CStringArrayW& converterIds, CStringArrayW& extensions);
  bool ListPreselectedFiles(CAcrobatCab& paths, const CStringArrayW& extensions, CStringArrayW& files);
  bool ListPreselectedFolder(CAcrobatCab& input, const CStringArrayW& extensions, CStringArrayW& files);
  bool ListAlternativeSource(const CStringW& source, const CStringArrayW& extensions, CStringArrayW& files);
  ASAtom FindAlternativeCommand(ASAtom name) const;
  bool ApplyFinalFileAction(const CStringW& inputPath, const CStringW& destination, bool failIfExists, int finalAction);

  // Driving the host commands.
  bool PrepareCommands(CAcrobatCab& commands, CPreparedCommands& prepared);
  void PreflightInputFile(CAcrobatDoc& doc, CPreparedCommands& prepared);
  AVCommandStatus SetCommandInputs(AVCommand command, PDDoc doc, const CStringW& filePath);
  void PostflightInputFile(CAcrobatDoc& doc, CPreparedCommands& prepared);
  bool PostflightSequence(CPreparedCommands& prepared);
  // Whether the sequence preflight and postflight of a command may run on
  // the host of this run.
  bool ShouldPreflightCommand(AVCommand command, ASAtom name) const;
  bool ShouldPostflightCommand(AVCommand command, ASAtom name) const;

  // Opening input files and saving outputs.
  bool OpenInputDocument(const CStringW& path, CAcrobatDoc& doc, const CStringArrayW& converterIds);
  bool SaveOutputDocument(const CStringW& inputPath, CAcrobatDoc& doc, CAcrobatCab& output);

  // The last run: whether every input file was processed and saved (false
  // when no input was found, the sequence did not load or the run
  // aborted), and each file's outcome in order.
  bool Succeeded() const;
  bool FoundNoInput() const { return m_foundNoInput; }
  bool Aborted() const { return m_aborted; }
  const std::vector<CSequenceFileOutcome>& FileOutcomes() const { return m_outcomes; }

  // Options; the command mode keeps the initial values.
  bool m_useAlternativeSource = false;
  CStringW m_alternativeSource;
  bool m_alternativeDestinationMode = false;
  CStringW m_alternativeDestination;
  CStringArrayW m_inputFormats;
  bool m_noRecursion = false;

 private:
  // Plays the commands on one file; fills `outcome` (but its path).
  void PlayOneFile(const CStringW& inputPath, CAcrobatCab& commands, CAcrobatCab& output,
                   const CStringArrayW& converterIds, int fileNumber, int fileCount, int finalAction,
                   const CStringW& destination, CProgressMonitorWrapper* monitor, CSequenceFileOutcome& outcome);
  // The steps of PlayOneFile, in order. PlayCommands, PlayCommand and
  // ExecuteOnFile answer whether the file failed; the others whether they
  // succeeded.
  struct FilePlay;
  bool OpenFileToPlay(const CStringW& inputPath, CAcrobatDoc& doc, const CStringArrayW& converterIds);
  void PrepareFileCommands(CAcrobatCab& commands, CPreparedCommands& prepared);
  void ShowFileProgress(FilePlay& play, int fileNumber, int fileCount);
  bool PlayCommands(FilePlay& play, CPreparedCommands& prepared, int commandCount);
  bool PlayCommand(FilePlay& play, CPreparedCommand& slot, size_t index, size_t count);
  bool ExecuteOnFile(FilePlay& play, CPreparedCommand& slot);
  bool SaveFileOutput(FilePlay& play, CAcrobatCab& output, CPreparedCommands& prepared, int finalAction,
                      const CStringW& destination);
  // Logs and runs the sequence preflight of a prepared command, where it may run.
  void PreflightPreparedCommand(const CPreparedCommand& slot) const;
  // The steps of SaveOutputDocument that depend on the options.
  bool ChooseOutputPath(const CStringW& inputPath, CAcrobatCab& output, ASInt32 variation, CStringW& path);
  CStringW PathInAlternativeDestination(const CStringW& outputName) const;

  CRun& m_run;
  std::unordered_map<ASAtom, ASAtom> m_aliases;
  bool m_loaded = false;
  bool m_foundNoInput = false;
  bool m_aborted = false;
  std::vector<CSequenceFileOutcome> m_outcomes;
  ASUns16 m_hostMajor = 0;  // the host's version, asked at the start of every run
};

CStringW GetCommandTitle(ASConstCab properties);
// The display path of a device-independent path; false when the host makes
// no path of it.
bool DisplayPathFromDI(const CStringW& di, CStringW& display);
// The drive and folders of a path as the platform's splitter parts them:
// everything up to and with its last separator, else its drive ("C:"), else
// nothing.
CStringW FolderPartOf(const CStringW& path);
AVCommandStatus ExecuteCommand(AVCommand command);
bool SetSaveFolderOfSaveCommand(AVCommand command, const CStringW& inputFolder);
bool RedirectSaveToAlternativeFolder(ASCab params, const CStringW& alternativeDestination);
// A document a converter made into a temporary file saved beside it under
// the base name, the name claimed for the run.
void SaveTemporaryDocument(CRun& run, CAcrobatDoc& doc, const CStringW& baseName);
// The stand-in host has no main window to move away: logged, nothing else.
void HideHostWindow();
