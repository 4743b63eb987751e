// Names of files and folders that operations write: first made valid
// (characters no file system takes, and characters that cannot be printed,
// are replaced), then made unique on disk or within one run.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/CString.h"
#include "mfc/Collections.h"
#include "win/FsPath.h"
#include "win/RunClock.h"

// ---- valid names
// Cuts the name to 240 characters (and 240 UTF-8 bytes, which is what a
// Linux file system counts), then replaces invalid characters by '_' (a run
// of them becomes one '_'). "." and ".." become "_" and "__". True when no
// character was replaced or deleted.
bool MakeValidFileName(CStringW& name);
// Cuts the name (whole characters, never half a pair) to at most maxBytes
// UTF-8 bytes; a Linux file name holds at most 255.
void CutNameToBytes(CStringW& name, size_t maxBytes);
// The bytes a file name holds.
constexpr size_t kFileNameBytes = 255;
// Makes the last part of a path (its file name) fit in kFileNameBytes UTF-8
// bytes with `suffix` inserted before its extension: the name before the
// extension is cut (whole characters), the extension and the suffix are
// kept whenever they fit with one character of it; then the suffix is
// inserted. Every name an operation makes goes through here, also in the
// functions below that make names unique.
void FitFileName(CStringW& path, const CStringW& suffix = CStringW());
// The narrow rule, for a base name being typed: '\' stays; no cut.
bool MakeValidFileNameA(CStringA& name);
// Cuts the path to maxLength, then replaces the characters not allowed in
// paths (< > ? * | " and unprintable ones) by the replacement; drive,
// folders and a long-path prefix survive. True when nothing was replaced.
bool MakeValidPath(CStringW& path, char16_t replacement, int maxLength);
// '"', '/', '*', '?', '<', '>', ':', '|', TAB, LF, CR.
CStringA GetInvalidFileNameCharsA();
// Controls, line and paragraph separators, and surrogate code points
// standing alone.
bool IsNotPrintable(char32_t ch);

// ---- names read from files and documents
// A name that comes from a file or a document (an import file, a profile, a
// control file, page text, a bookmark title, a property) is a name, never a
// path: it becomes one valid file name (no separator, control character,
// "." or ".." survives, and no leading dot hides it), cut to fit, ending in
// ".pdf" (an existing ".pdf" is kept, any other extension stays part of the
// name). False when nothing of it is left.
bool MakeSafeOutputName(CStringW& name);
// Such a name placed in the folder: folder (a separator added when it has
// none) + the safe name, "_.pdf" when nothing of the name is left. Only a
// path the user typed or chose in a dialog's path field may lie elsewhere.
CStringW SafeOutputPath(const CStringW& folder, const CStringW& name);
// Whether an output may be written over what the path names: nothing, or a
// regular file of the output's kind (for a ".pdf" path one that starts as a
// PDF does). A folder, a device, a FIFO or a user's text file that merely
// shares an output's name is never replaced: the output takes a free name.
bool MayReplaceWithOutput(const CStringW& path);

// ---- unique on disk (each changes the path only when it exists)
// report.pdf -> report_1.pdf, report_2.pdf ...; x -> x_1.
bool MakeUniqueFileName(CStringW& path);
// report.pdf -> report (1).pdf ...; x -> x (1).
bool MakeUniqueCopyName(CStringW& path);
// Out\ -> Out_1\ ...; the result always ends in '\'. The folder is made
// (its parents too when missing): a name is taken by making it, so runs
// beside each other never share one, and anything standing under a name
// (a folder or a file) passes it over. False for an empty folder or the
// root, or when the folder cannot be made (the folder then names the one
// tried).
bool MakeUniqueFolderName(CStringW& folder);
// Moves the file at `source` to the first name of `path` that is free on
// disk (copyNames: " (1)", " (2)" ... as MakeUniqueCopyName gives, else
// "_1", "_2" ... as MakeUniqueFileName gives) and never replaces anything:
// a name taken since it was found free (by a run beside this one), and a
// link that points nowhere, send the file to the next name. `beforeMove`,
// when given, is told each name before the move to it is tried. True with
// the path set to the name taken; false with the error of the move (the
// file stays where it was, the path names the name tried).
bool MoveToFreeName(const CStringW& source, CStringW& path, bool copyNames, DWORD& error,
                    const std::function<void(const CStringW&)>& beforeMove = {});
// A folder that MakeUniqueFolderName made for a run that then wrote
// nothing into it is removed; one that holds anything stays. True when it
// was removed.
bool ReleaseFolderName(const CStringW& folder);

// ---- unique within a run; the map belongs to the caller for one run
// a.pdf, then a (1).pdf, a (2).pdf; letter case does not count.
void MakeUniqueNameInRun(CMapStringToStringW& names, CStringW& out, const CStringW& name);
// Unless overwriting (and an existing file may be replaced by an output,
// MayReplaceWithOutput), first unique on disk (a_1.pdf); then " (N)" is
// inserted until the name is new to the run (a (1).pdf, a (1) (2).pdf) and,
// unless overwriting, free on disk too.
void MakeUniqueNameOnDiskAndInRun(CMapStringToStringW& names, CStringW& out, const CStringW& name, bool overwrite);
bool HasLowerCaseKey(const CMapStringToStringW& names, const CStringW& name);
void AddLowerCaseKey(CMapStringToStringW& names, const CStringW& name);
void RemoveLowerCaseKey(CMapStringToStringW& names, const CStringW& name);
// Takes a name the run chose as MakeUniqueNameOnDiskAndInRun takes the one
// it gives without overwriting, for a caller that found it free on disk
// itself (by claiming it): the path (already fitted) is new to the run.
void NoteChosenNameInRun(CMapStringToStringW& names, const CStringW& path);

// ---- what a writer saw in its folders
// The names each folder held when a writer first asked about it, listed
// once: a name not among them was free then, so a writer that names
// thousands of outputs in one folder looks at the folder once, not at
// every name. Letter case does not count (a file system may not tell it
// apart), and a name outside ASCII is never answered from a listing. A
// folder that cannot be listed, or holds more than kMostListedNames
// entries, is not known, and every name in it is looked at as before.
// What comes into a folder after its listing is not seen: a writer keeps
// one only while it writes one batch of outputs, and places each output
// exclusively all the same.
class FolderListings {
 public:
  static constexpr size_t kMostListedNames = size_t{1} << 18;
  // True when the path's folder was listed and held nothing under the
  // path's name.
  bool SawFree(const std::string& fsPath);
  // The name was found taken after all: it is no longer answered free.
  void NoteTaken(const std::string& fsPath);

 private:
  struct Listing {
    bool known = false;
    std::vector<unsigned long long> names;  // digests of the names, sorted
  };
  std::unordered_map<std::string, Listing> m_folders;
};

// ---- names claimed for one run
// Runs started at once may write into one folder: a name found free and
// written later could be chosen by two of them, and the second save would
// replace the first. So a name is held before the output is written
// (HoldOutputName: in the process's table, and on disk only under a hidden
// mark beside it, never under the name itself); a name another run holds
// or wrote in between is passed over for the next. The output, written
// without a name, is then placed under the name only when whole, and only
// where nothing stands (or over the file the hold expects): nothing ever
// stands under an output's name that is not the whole output.
//
// The object also keeps what one run took, so that the run never replaces
// its own outputs, and, per name asked for, the copy number it reached:
// every smaller number is taken (by this run or found existing), so the
// k-th output of one name costs one probe, not k, and the names given are
// those a search from the start would give. It is made when its run
// begins, with the run's clock (RunClock): overwriting replaces only a
// file its folder's clock shows was changed before that, never one that
// may have been written since, nor one whose age cannot be told.
class COutputNameClaims {
 public:
  COutputNameClaims();
  // The path, or the first copy name of it that is free on disk (" (1)",
  // " (2)" ... before the extension, as MakeUniqueCopyName gives), claimed
  // for this run. A missing folder is made first. False, with the path
  // left at the name tried, when no file can be made there (the save
  // then fails with its own reason).
  bool ClaimCopyName(CStringW& path);
  // The same with the names of MakeUniqueFileName ("_1", "_2" ...).
  bool ClaimFileName(CStringW& path);
  // Claims the path itself, for a caller that numbers names its own way.
  // False only when something stands under the name or another run holds
  // it: the caller picks another name. When no file can be made there for
  // another reason, nothing is claimed and the answer is true: the save
  // fails with its own reason.
  bool TryClaim(const CStringW& path, HoldKind kind = HoldKind::Marked);
  // Claims the path itself only when it is free: true when it was held now
  // (so nothing stood under the name), false otherwise, with nothing
  // claimed (the caller then searches as usual). Held as
  // HoldKind::TableOnlyListed, "free" is what the caller's listing of the
  // folder said (FolderListings).
  bool ClaimIfFree(const CStringW& path, HoldKind kind = HoldKind::Marked);
  // Claims the path for an output that replaces the file standing there,
  // when that file stood there before the run began and no other run holds
  // the name (or, when nothing stands there, as TryClaim). False, with
  // nothing claimed, otherwise: the caller takes another name.
  bool ClaimToReplace(const CStringW& path, HoldKind kind = HoldKind::Marked);
  // The line for the run's log when ClaimToReplace kept the file standing
  // at `kept` because the run cannot tell it stood there before the run
  // began, and the output went to `written` instead: it names both. Empty
  // when the path was not kept so.
  CStringW KeptLine(const CStringW& kept, const CStringW& written) const;
  // (Each of the three holds the name as `kind` says, HoldOutputName: a
  // name held in the table only may turn out taken when the output is
  // placed, and the caller then names the output again.)
  // Whether the run claimed or wrote the path (names compared as in a run:
  // letter case and the separators between folders do not count).
  bool Took(const CStringW& path) const;
  // The run gives the name up (its output was not written, or removed):
  // the name's hold goes, and the name may be given again.
  void Release(const CStringW& path);
  // The same for every name the run still holds.
  void ReleaseAll();

 private:
  bool ClaimName(CStringW& path, char16_t kind, const char16_t* format);
  // Holds the name (its folder made when missing, replacing the file
  // stamped when given) and records the claim; the errno of the hold when
  // it fails.
  int CreateClaim(const CStringW& path, const std::u16string* asked, int number, bool& folderMade,
                  const FileStamp* replacing = nullptr, HoldKind kind = HoldKind::Marked);

  struct Claim {
    CStringW path;  // the name as claimed (the key is compared without case)
    // The path the name was found for (after a mark of the kind of
    // numbering): the key of its entry in m_next
    // (entries of an unordered map stay where they are); none for a note.
    const std::u16string* asked = nullptr;
    int number = 0;  // its copy number, 0 for the path itself
  };
  RunClock m_clock;
  // Names ClaimToReplace kept for the clock's sake -> whether their age
  // could not be told at all (else: they may be newer than the run).
  std::unordered_map<std::u16string, bool> m_kept;
  std::unordered_map<std::u16string, int> m_next;     // path asked for -> first number not yet known taken
  std::unordered_map<std::u16string, Claim> m_taken;  // name in the run -> how it was taken
};

// A process that is one run (the command mode) began it when the process
// started: every COutputNameClaims made after this counts from then, not
// from when it is made, so that a file another run started at once wrote
// while this one was still starting up is not taken for one that stood
// there before the run.
void CountRunsFromLoad();

// Gives up the hold of a name claimed by a run whose claims are gone (the
// output will not be written).
void ReleaseClaimedName(const CStringW& path);
