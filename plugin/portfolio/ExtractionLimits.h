// What one extraction run may write. Files are untrusted: a PDF may hold
// PDFs without end, name one stream from thousands of places, or hold a
// small compressed stream that expands to gigabytes. The run stops each
// such file at a limit, removes what it had written of it, records which
// file met which limit, and goes on with the rest. Bytes are counted as
// they are written, never taken from what a file claims.
#pragma once

#include <cstdint>

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"

class COutputNameClaims;

class CExtractionLimits {
 public:
  enum Limit {
    NoLimit = 0,
    DepthLimit,
    FileCountLimit,
    ByteBudgetLimit,
    FreeSpaceLimit,
    BombLimit,
    // Bytes written for one input, at every nesting level, past its budget.
    InputBudgetLimit,
    // Zip entries whose data overlaps an earlier entry's: unpacked once.
    OverlapLimit,
    // The file could not be created or written (not a limit, but it stops
    // the file all the same and fails the run).
    WriteFailure,
    // Entries of an archive beyond the number one may hold: not unpacked.
    EntryCountLimit
  };

  // The limits of a run (docs/extraction-limits.md).
  static constexpr int kMaxDepth = 16;
  static constexpr int kMaxFiles = 100000;
  static constexpr int kMaxArchiveEntries = 10000;
  static constexpr uint64_t kByteBudget = 20ull << 30;
  static constexpr uint64_t kFreeSpaceReserve = 1ull << 30;
  static constexpr uint64_t kBombFloor = 100ull * 1000 * 1000;
  static constexpr uint64_t kBombRatio = 200;
  // What one input may write, over all its nesting levels: its size times
  // the ratio, at least the floor, at most the cap.
  static constexpr uint64_t kInputRatio = 100;
  static constexpr uint64_t kInputFloor = 100ull * 1000 * 1000;
  static constexpr uint64_t kInputCap = 16ull << 30;

  struct CHit {
    CStringW Path;
    Limit Which = NoLimit;
    CStringW Text;  // the limit as the report and the log name it
  };

  // Counters, hits and name hints back to the start of a run; the limits
  // themselves stay.
  void Reset();
  // The budget of the next input, from its size in bytes (0 when unknown:
  // the floor); what was written for the input before goes back to 0 and a
  // stop of the input before ends.
  void BeginInput(uint64_t inputBytes);
  // Reads the settings a user may give (sub-cabinet "ExtractionLimits" of
  // the settings file, docs/extraction-limits.md); a missing or unusable
  // key keeps its default.
  void LoadSettings(ASConstCab cab);
  // True once the run or its input may write nothing more: a budget, the
  // free-space reserve or the file count was met.
  bool Stopped() const { return m_stoppedRun != NoLimit || m_stoppedInput != NoLimit; }

  // Containers: Depth is how many containers enclose what is being
  // written (0 for files of the input itself).
  bool CanEnterContainer() const { return Depth < MaxDepth; }

  // Before a file is written: false (and the hit recorded, once) when the
  // run has written its number of files, when the file system is down to
  // its reserve, or when the run or the input has spent its bytes.
  bool StartFile(const CStringW& path);
  // Before a block is written: the limit the file meets with it, or NoLimit
  // (the block is then counted). stored is what the file occupies in its
  // container (0 when unknown: no ratio applies).
  Limit AddBytes(const CStringW& path, uint64_t fileBytesSoFar, uint64_t blockBytes, uint64_t stored);
  // A digest or other read of decoded data that writes nothing: only the
  // expansion ratio applies.
  bool IsBomb(uint64_t decodedBytes, uint64_t stored) const;
  // Records a hit and writes its log line; detail (a system error) is
  // added to the text.
  void Record(const CStringW& path, Limit which, const CStringW& detail = CStringW());

  // The path made unique ("_N" before the extension) on disk and among the
  // names the run took (RunNames), probing on from the last suffix this run
  // gave the same name, so thousands of equal names cost no more than
  // thousands of different ones.
  void MakeUniquePath(CStringW& path);

  // The text naming a limit in rows and log lines, with the values in force.
  CStringW Describe(Limit which) const;

  // The names the run holds for outputs it writes later (its report and
  // load file stand only at its end): an extracted file never takes one.
  // None outside a run.
  const COutputNameClaims* RunNames = nullptr;

  int MaxDepth = kMaxDepth;
  int MaxFiles = kMaxFiles;
  int MaxArchiveEntries = kMaxArchiveEntries;
  uint64_t MaxBytes = kByteBudget;
  uint64_t FreeSpaceReserve = kFreeSpaceReserve;
  uint64_t BombFloor = kBombFloor;
  uint64_t BombRatio = kBombRatio;
  uint64_t InputRatio = kInputRatio;
  uint64_t InputCap = kInputCap;

  int Depth = 0;
  // Size of the file of the container being read (0 when unknown): no
  // stream inside it can have been stored in more.
  uint64_t ContainerBytes = 0;
  int FilesStarted = 0;
  uint64_t BytesWritten = 0;
  // Written for the current input, and what it may write.
  uint64_t InputBytesWritten = 0;
  uint64_t InputBudget = kInputCap;
  CArray<CHit, const CHit&> Hits;
  // Hits already named in a report.
  INT_PTR HitsReported = 0;

 private:
  bool FreeSpaceBelowReserve(const CStringW& path);
  // Records the limit that ends writing for the run or the input.
  void Stop(const CStringW& path, Limit which);

  Limit m_stoppedRun = NoLimit;
  Limit m_stoppedInput = NoLimit;

  // Bytes written, and files started (each counted as an allowance), since
  // the file system was last asked for its free space.
  uint64_t m_sinceSpaceCheck = UINT64_MAX / 2;
  CMapStringWToInt m_lastSuffix;
};

// Enters one container level for its lifetime.
class CContainerLevel {
 public:
  explicit CContainerLevel(CExtractionLimits& limits) : m_limits(limits) { ++m_limits.Depth; }
  ~CContainerLevel() { --m_limits.Depth; }
  CContainerLevel(const CContainerLevel&) = delete;
  CContainerLevel& operator=(const CContainerLevel&) = delete;

 private:
  CExtractionLimits& m_limits;
};

// A run's own temporary folder: a fresh folder (mode 0700) below the shared
// temporary folder, locked while the run holds it, so that no other run,
// in this process or another, deletes it; folders of runs that ended are
// free and may be deleted by anyone.
class CRunTempFolder {
 public:
  CRunTempFolder() = default;
  ~CRunTempFolder() { Release(); }
  CRunTempFolder(const CRunTempFolder&) = delete;
  CRunTempFolder& operator=(const CRunTempFolder&) = delete;

  // Makes and locks a new folder; its path (with a trailing separator).
  bool Acquire(CStringW& folder);
  // Deletes the folder with its contents and drops the lock.
  bool Release();
  bool IsHeld() const { return m_fd >= 0; }
  const CStringW& Path() const { return m_path; }

 private:
  int m_fd = -1;
  CStringW m_path;
};

// The shared temporary folder ("Corvantis/QNTemp/" in the local
// application-data folder, made when missing) with a trailing separator.
bool GetTemporaryFolder(CStringW& folder);
// Deletes the folders of ended runs below the shared temporary folder,
// never a folder a run holds and never the shared folder itself. False
// when there is no temporary folder or a free folder could not be deleted.
bool CleanTempFolder();
// Deletes the folder with its contents; failing that, its contents.
bool DeleteTempFolder(const CStringW& folder);

// The limits of extraction runs a user set under "ExtractionLimits" in the
// settings file (docs/extraction-limits.md); the defaults stay for keys that
// are not there.
void LoadExtractionLimitSettings(CExtractionLimits& limits);

// The bytes the name takes on disk, where it is UTF-8: a file name holds
// at most 255 of them.
size_t Utf8Bytes(const CStringW& name);
