// The watch-folder job: files that users or other programs drop into a
// folder while the host runs are each opened or converted to PDF, processed,
// saved into an output folder, and then moved into a success or a failed
// folder, every step written to a rolling report log.
//
// The job runs on the host's thread from an idle procedure and is written so
// that no file is ever lost or processed twice, also across crashes and with
// several host processes watching one folder:
// - a file is taken only once it has stopped changing (settle time) and no
//   process holds it open for writing (read lease);
// - its companion ".lock" file is created exclusively and names the machine,
//   process, process start time and planned output before anything is saved;
// - the output is saved under a temporary name and renamed into place, then
//   the input moves away, then the lock goes; a lock left by a dead process
//   of this machine is taken over.
// docs/watch-folder.md describes the rules for users and for programs that
// drop files.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>

#include "HostAPI.h"
#include "base/CString.h"
#include "common/LookupTable.h"
#include "document/AcrobatDoc.h"
#include "mfc/Collections.h"

class CWatchFolderJobItem {
 public:
  CWatchFolderJobItem();
  virtual ~CWatchFolderJobItem();
  CWatchFolderJobItem(const CWatchFolderJobItem&) = delete;
  CWatchFolderJobItem& operator=(const CWatchFolderJobItem&) = delete;

  // Sets the four paths, then Valid = Validate(message).
  virtual bool SetFolders(const CStringW& input, const CStringW& success, const CStringW& failed,
                          const CStringW& report, CStringW& message);
  // At most one file: picked, locked, processed, moved and unlocked within
  // the call. True when a file was handled.
  virtual bool Poll();
  // False with its message when a folder or the report file is missing,
  // a folder does not exist, or the folders coincide or nest (links
  // resolved), or the report file lies inside the input folder.
  virtual bool Validate(CStringW& message);
  virtual bool IsSucceeded() { return Succeeded; }
  // One line in the report log; false when there is no report file.
  virtual bool Log(const CStringW& message);
  virtual bool ProcessFile() = 0;
  virtual bool AcceptFile(const CStringW& path);
  virtual void SetValid(bool valid) { Valid = valid; }
  virtual bool PickNext();
  virtual bool FinishFile();
  virtual bool FindNext(CStringW& path);
  void SweepOrphanLocks();

  // Starts the job when it is not running and Run is set; logs the start.
  void Start();
  // Stops a running job; logs the stop.
  void Stop();
  bool IsRunning() const { return Running; }
  bool IsValid() const { return Valid; }

  // The companion lock file of a path: the path without its extension
  // followed by ".lock".
  static CStringW GetLockFilePath(const CStringW& path);

  // ---- settings
  CStringW InputFolder;
  CStringW SuccessFolder;
  CStringW FailedFolder;
  CStringW ReportFile;
  int64_t TimeInterval = 60;  // seconds from the end of one file to the pick of the next
  // Seconds a file's size and modification time must stay unchanged before
  // it is taken. Stored under "SettleTime".
  int64_t SettleTime = 2;

  // ---- state
  CLookupTable GivenUpFiles;  // input path -> message; never picked again in this process
  bool Run = false;           // the job may be started
  bool Succeeded = false;     // result of the current file
  bool Valid = false;         // result of the last validation
  CStringW CurrentFile;       // the input file being processed
  time_t LastFinish = 0;      // when the last file was finished
  bool Running = false;
  CStringW JobName = u"Watch Folder Job";

 public:
  struct Engine;  // the engine's memory between polls; defined with the engine

 protected:
  // The output folder, where the job has one: Validate keeps it apart from
  // the other folders.
  virtual const CStringW* GetOutputFolderToValidate() const { return nullptr; }

  std::unique_ptr<Engine> m_engine;  // scan state, locks and logging memory of the engine
  friend struct WatchFolderEngineAccess;
};

class CWatchFolderConvertToPDF : public CWatchFolderJobItem {
 public:
  CWatchFolderConvertToPDF();

  bool ProcessFile() override;
  bool AcceptFile(const CStringW& path) override;
  virtual bool ApplyReduceFileSize(CAcrobatDoc& document);
  virtual bool ApplyTextRecognition(CAcrobatDoc& document);
  // The output's file name (no folder); false when none can be made.
  virtual bool GetOutputName(CAcrobatDoc& document, const CStringW& inputPath, CStringW& name);

  // Trims OutputFolder at both ends; true when it is not empty.
  bool HasOutputFolder();
  // False for an empty (after trimming) path; else stores it with a
  // trailing separator and answers whether the folder exists.
  bool SetOutputFolder(const CStringW& path);
  // The extensions of the host's to-PDF converters plus "csv".
  void LoadConverterExtensions();
  // Each entry trimmed and lower-cased; empty entries dropped.
  void SetExtensions(const CStringArrayW& extensions);
  // The extensions sorted by code unit, each followed by "\n".
  void GetExtensionsText(CStringW& text) const;

  CMapStringWToInt AllowedExtensions;
  CStringArrayW DoNotConvertExtensions;
  bool AllowPDFFiles = true;
  bool ConvertNonPDFFiles = true;
  CDocumentProperties DocProperties;
  bool SetProperties = false;
  bool RunScript = false;
  CStringW Script;
  CStringW OutputFolder;  // outputs are joined to it whether or not it ends in a separator

 protected:
  const CStringW* GetOutputFolderToValidate() const override { return &OutputFolder; }
};

class CWatchFolderConvertAndRename : public CWatchFolderConvertToPDF {
 public:
  CWatchFolderConvertAndRename();

  bool ApplyReduceFileSize(CAcrobatDoc& document) override;
  bool ApplyTextRecognition(CAcrobatDoc& document) override;
  bool GetOutputName(CAcrobatDoc& document, const CStringW& inputPath, CStringW& name) override;

  CStringW AutoRenameSettings;  // path of the auto-rename settings file
  bool ReduceFileSize = false;
  bool RunTextRecognition = false;
  bool RenameFiles = false;
};

// The job's cabinet (the "WatchFolderAutoRename" record of the settings
// file). Both are false only when the cabinet is missing. Loading takes
// paths as stored and neither validates nor starts the job.
bool SaveWatchFolderSettings(const CWatchFolderConvertAndRename& job, ASCab cab);
bool LoadWatchFolderSettings(CWatchFolderConvertAndRename& job, ASConstCab cab);

// The settings-file key of the job.
inline constexpr const char kWatchFolderAutoRenameKey[] = "WatchFolderAutoRename";
// The auto-rename settings file of the job, in the per-user data folder.
inline constexpr const char16_t kWatchFolderAutoRenameFile[] = u"WatchFolderAutoRename.cfg";

// The process-wide job of the plug-in.
CWatchFolderConvertAndRename& GetWatchFolderJob();
// Whether the job was loaded from the settings file or set up by the user
// in this process: only such a job is written back at unload, so a run that
// never looked at the job (the command mode) leaves the user's record as
// it was.
bool IsWatchFolderJobInUse();
void SetWatchFolderJobInUse(bool inUse);

// The host idle procedure of the watch folder: one Poll, or, with
// TimeInterval 0, Poll after Poll for up to 0.9 s while files are there.
void PollWatchFolder(void* clientData);
// The watch flag the idle procedure obeys.
void SetWatchFolderFlag(bool watch);

// Tests: called after an output has been saved and before its input moves
// (the input path and the output path); a test may end the process there.
using WatchFolderSavedHook = void (*)(const CStringW& input, const CStringW& output);
void SetWatchFolderSavedHookForTests(WatchFolderSavedHook hook);
