// One merge job: its inputs, the output and what is done to it, the
// contents pages, document properties, security, and what happens to the
// input files afterwards; with its cabinet form (also the ".ams" profile
// and the "MergeIntoSingle" settings), its run, and the process-wide job.
#pragma once

#include <functional>
#include <memory>

#include "HostAPI.h"
#include "base/CString.h"
#include "common/Run.h"
#include "document/AcrobatDoc.h"
#include "document/SecuritySettings.h"
#include "merge/CombineEntry.h"
#include "mfc/Collections.h"

class CHtmlReportFile;
class CMergeInputSet;
struct FileStatus;

// How a job takes its inputs' pages. Stored as its number; a number of no
// mode appends.
enum class MergeMode : int { Append = 0, Interleave = 1, Portfolio = 2 };

// What a successful run does with its input files. Stored as its number;
// any other number moves them.
enum class AfterwardsAction : int { None = 0, Copy = 1, Move = 2 };

// The parts of a merge job, each read by one stage of its run.

// How the engine takes the inputs' pages.
struct MergeJobPages {
  MergeMode Mode = MergeMode::Append;
  int NumPagesToInterleave = 1;
  bool DuplicatePages = true;
  bool PadToEvenPages = false;
  bool FlattenForms = false;
  bool RenameFormFields = true;
};

// The bookmarks made for the inputs and how the output shows them.
struct MergeJobBookmarks {
  bool BookmarkEachFile = true;
  int BookmarksFitType = 0;
  short PageMode = 3;
};

// The contents pages put into the output.
struct MergeJobContents {
  bool CreateTOC = false;
  CStringW TOCCSS, TOCHeader, TOCFooter;
  CStringW TOCBookmark;
  int TOCInsertAt = 0;
  CStringW TOCCoverPageFile;
  CStringW TOCProfile;
};

// The output document: where it goes, what is written into it and what is
// done to it once merged.
struct MergeJobOutput {
  bool OpenInViewer = true;
  bool SaveToFile = false;
  CStringW OutputFilePath;
  bool OverwriteExistingFiles = false;
  CDocumentProperties Properties;
  CSecuritySettings Security;
  bool CreateDocumentIndexFile = false;
  int RepeatPages = 0;
  bool CarbonCopy = false;
  bool RunScript = false;
  CStringW JavaScript;
  // Above 0: seconds the script may take, for jobs that run unattended; a
  // script that would take longer is not run. Not stored.
  int ScriptTimeLimit = 0;
  // The output (and page index) is noted as written by a merge, so that a
  // later folder scan leaves it out (merge/MergeOutputSafety.h). Set by the
  // merges that write into folders they may read again; a job with a folder
  // input does it anyway.
  bool RecordOutputs = false;
};

// What happens to the input files after a successful run.
struct MergeJobAfterwards {
  bool DeleteConvertedPDF = true;
  // Copies or moves the inputs into DestFolder.
  AfterwardsAction Action = AfterwardsAction::None;
  CStringW DestFolder;
};

// What a run reports: its report file and the results it leaves.
struct MergeJobReport {
  CStringW ReportFile;
  int MergedInputCount = 0;
  int OutputPageCount = 0;
  CStringArrayW Messages;
  // The inputs the last Run left out, each "PATH: REASON" (missing, not
  // readable, not a PDF, protected, failed to convert or to open).
  CStringArrayW DroppedInputs;
};

// Where a run sends its messages and progress while it goes.
struct MergeJobFeedback {
  AcrobatDocMessageProc MessageProc = nullptr;
  intptr_t MessageUserData = 0;
  ProgressMonitor Monitor = nullptr;
  void* MonitorClientData = nullptr;
};

class MergeCommand {
 public:
  MergeCommand();
  ~MergeCommand() = default;
  MergeCommand(const MergeCommand&) = delete;
  MergeCommand& operator=(const MergeCommand&) = delete;

  void AddInput(const CCombineEntry& entry) { Inputs.Add(entry); }
  bool SaveToCab(ASCab cab) const;
  bool LoadFromCab(ASConstCab cab);
  // LoadFromCab leaving the inputs empty, their sub-cabinets unread.
  bool LoadFromCabWithoutInputs(ASConstCab cab);
  // Only the inputs of the cabinet (as LoadFromCab reads them).
  bool LoadInputsFromCab(ASConstCab cab);
  // A new job loaded from the cabinet with no output path.
  static std::unique_ptr<MergeCommand> CreateFromCab(ASConstCab cab);
  CStringW GetMergeModeName() const;
  void AddMessage(const CStringW& text);
  void DropInput(const CStringW& path, const CStringW& reason);

  // True when an output with at least one page was built; a failed save is
  // a failure too (the inputs are then neither copied nor moved). The names
  // the job takes (converted inputs, the page index, the inputs copied or
  // moved) are claimed in the run's claims; the output's own name is the
  // caller's to choose and claim.
  bool Run(CRun& run, bool interactive);
  bool MergeIntoPortfolio(CRun& run, bool interactive);
  bool WriteDocPageIndex(CRun& run, CAcrobatDoc& output);
  bool PostProcessInputs(CRun& run, const CCombineEntryArray& inputs, CStringArrayW& messages);
  // Output.RecordOutputs, or any input is a folder.
  bool ShouldRecordOutputs() const;

  CCombineEntryArray Inputs;
  MergeJobPages Pages;
  MergeJobBookmarks Bookmarks;
  MergeJobContents Contents;
  MergeJobOutput Output;
  MergeJobAfterwards Afterwards;
  MergeJobReport Report;
  MergeJobFeedback Feedback;

 private:
  bool LoadFromCab(ASConstCab cab, bool inputs);
  bool WalkInputsOfCab(ASConstCab cab, bool read);
  // listed receives every user's file the inputs name or the folder scans
  // find, merged or not.
  bool ExpandInputs(CRun& run, bool interactive, const CStringArrayW& extensions, CCombineEntryArray& expanded,
                    CStringArrayW& converted, CMergeInputSet& listed);
  struct InputExpansion;
  void AddExpanded(InputExpansion& expansion, CCombineEntry entry) const;
  void ExpandFolderInput(InputExpansion& expansion, const CCombineEntry& input);
  // `looked`: what GetFileStatus said of the input's file, when it is a
  // regular file.
  void ExpandFileInput(InputExpansion& expansion, CCombineEntry& input, const FileStatus* looked);
  bool ConvertInput(CRun& run, const CStringW& path, CStringW& pdfPath, int& pageCount,
                    const CStringArrayW& extensions);
  void ShowResult(CAcrobatDoc& output, bool saved);
};

// The most pages a run makes by repeating its output: more copies than this
// are cut, so a profile cannot make the output grow without bound.
constexpr int kMaxRepeatedPages = 100000;

// True for a PDF that opens and may be changed, or for a file whose
// extension is one of the convertible ones (compared without case).
bool IsMergeableInputFile(CRun& run, const CStringW& path, const CStringArrayW& extensions);
// Why an input that is not mergeable is left out, as far as can be told:
// the file is missing, the reason it does not open (a password, no PDF,
// damaged past repair, a repair that found no page), its security
// settings, or no converter for it.
CStringW WhyNotMergeable(const CStringW& path);

// "<folder>ReportFile.htm", made unique and claimed in the run's claims,
// created as the control-file report; false for an empty folder or a
// report that cannot be created (its name is then given back).
bool CreateControlFileReport(CRun& run, const CStringW& folder, CHtmlReportFile& report, CStringW& path);

// Process-wide objects of merging: the last-used job and the remembered
// input folders of the merge dialogs.
MergeCommand& GetGlobalMergeCommand();
// The last-used job with its remembered inputs not read yet, for a dialog
// that may start without them: it then forgets them, otherwise reads them
// (and so does anyone who asks for the job by GetGlobalMergeCommand).
MergeCommand& GetGlobalMergeCommandInputsUnread();
// The remembered inputs of the last-used job read into it when still
// unread; or forgotten, the job's inputs emptied (any job's).
void ReadRememberedInputs(MergeCommand& job);
void ForgetRememberedInputs(MergeCommand& job);
// The last-used job is read on its first use, from the record this
// procedure answers (nullptr for none): most runs never merge, and the job
// of a merge of thousands of files is worth reading only when it is wanted.
void LoadGlobalMergeCommandWhenUsed(std::function<ASCab()> readRecord);
// Whether anything asked for the last-used job since the procedure was set.
bool GlobalMergeCommandWasUsed();
// The input folder chosen last in the merge dialog.
CStringW& LastMergeInputFolder();

// The counter of the "MergeResults %d" titles of unsaved outputs shown in
// the viewer; the next title's number.
int NextMergeResultsNumber();
// Shows the document in a host window: under its own name when it was
// saved, otherwise titled "MergeResults %d". The window keeps the document.
bool ShowMergeResultInViewer(CAcrobatDoc& output, bool saved);
// A run's message about one file: `format` holds one %s, for the path.
CStringW FormattedWithPath(const char16_t* format, const CStringW& path);
