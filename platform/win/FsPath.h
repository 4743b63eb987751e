// The one place where a path text of the plug-in (a Windows path, kept with
// its own joins and string rules everywhere else) becomes a Linux file-system
// path.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "base/CString.h"
#include "win/RunIdentity.h"

// Maps a Windows path text (UTF-8) to a Linux path:
// - "\" becomes "/";
// - the long-path prefixes go: "\\?\C:\x" is "C:\x", "\\?\UNC\server\share"
//   is "\\server\share";
// - a drive letter stands for the root, since on Linux an absolute path
//   starts with "/": "C:\x" is "/x", "C:" and "C:\" are "/"; a drive-relative
//   "C:x" is the relative "x";
// - repeated separators collapse to one, except that a leading "\\" (a UNC
//   path) stays "//".
// A short (8.3) name is simply the name it is. "." and ".." parts and a
// trailing separator are kept.
std::string FsPathFromWin(const char* utf8);
std::string FsPathFromWin(const std::string& utf8);
std::string FsPathFromWin(const CStringA& path);
std::string FsPathFromWin(const CStringW& path);

// Opens a file-system path (one FsPathFromWin gave) as open(2) would, but
// never waits on it and keeps only a regular file: the open itself is
// non-blocking, so a FIFO without a writer, a terminal or a device cannot
// hold the run, and anything that is not a regular file is closed again and
// refused. The descriptor kept is blocking again and closed on exec. -1 with
// errno on failure: EISDIR for a folder, ENODEV for a FIFO, socket or
// device (NotRegularFileReason names which).
int OpenRegularFile(const std::string& fsPath, int flags, unsigned mode = 0666);
// The same, with what fstat said of the file opened in `st` (a caller that
// needs its size or times asks the system once).
int OpenRegularFile(const std::string& fsPath, int flags, unsigned mode, struct stat& st);
// Why the path is not a regular file, for messages ("is a FIFO", "is a
// socket", "is a device", "is a folder"); empty for a regular file or a
// path that cannot be looked at.
std::string NotRegularFileReason(const std::string& fsPath);

// The one reader of small files a person may hand the program (settings,
// profile, answers, control and sequence files): only a regular file,
// opened as OpenRegularFile does so a FIFO or a device is never waited on,
// and only up to `limit` bytes, checked before anything is read and again
// while reading (a file that grows is refused, not followed). On any
// answer but Read, `why` holds the reason for a message ("is a FIFO, not a
// regular file", "is larger than 1048576 bytes", the system's error).
enum class SmallFileRead { Read, Missing, NotRegular, TooLarge, Failed };
SmallFileRead ReadSmallFile(const std::string& fsPath, size_t limit, std::string& bytes, std::string* why = nullptr);

// Files written whole or not at all (extracted files, copies across
// volumes): the bytes go to a hidden part file beside the target, which is
// renamed to the target only once it is complete, as saves are. A run killed
// half-way leaves no truncated file under the final name, so a rerun finds
// the name free instead of making a "_1" copy beside the remains.
// The part file's leaf for a target leaf: "." + leaf + ".folinar-part-" +
// this process's identity (RunIdentity::Text), the leaf shortened (with a
// digest of it) when that would pass 255 bytes.
std::string PartFileLeaf(const std::string& leaf);
// The part file's path beside a target path.
std::string PartFilePath(const std::string& target);
// The leaf of a run's own hidden folder, in an output folder, that it saves
// outputs in before moving them into place whole: ".folinar-part-" + the
// run's identity.
std::string PartFolderLeaf(const RunIdentity& owner = ThisProcessIdentity());
// Renames a file (a complete part file to its target), names relative to
// the folder dirFd (AT_FDCWD for paths): replacing an existing target, or
// not (EEXIST, and the file stays under its old name). 0 or an errno value.
int RenameFileAt(int dirFd, const std::string& from, const std::string& to, bool replace);
// A file without a name in the folder dirFd (a file that a killed process
// leaves nothing of), for writing; -1 with errno where the system or the
// file system makes none, and the caller then writes a part file.
int CreateUnnamedFileAt(int dirFd, unsigned mode);
// Gives such a file the name, relative to the folder dirFd; never replaces
// anything (EEXIST). 0 or an errno value.
int LinkUnnamedFileAt(int fd, int dirFd, const std::string& name);
// Removes the part files, part folders and name marks in the folder that
// runs which have ended left behind (a killed run): only those whose run
// JudgeRun calls dead. Those of a running process stay; those of another
// machine, boot or container, those whose run cannot be looked up, and
// whatever names no run (an earlier form of the names, a file a person put
// there) are left alone and said once (SetHiddenNameNotice).
void RemoveStalePartFiles(const std::string& folder);
// The same in the folder open as dirFd (`folder` only names it in what is
// said).
void RemoveStalePartFilesIn(int dirFd, const std::string& folder);

// ---- names held for outputs
// A run names an output before it writes it (a log line, an index, a report
// may say the name first), and runs at once may write into one folder. The
// name is held, not taken: in this process's table, and on disk only by a
// hidden mark beside it, "." + leaf + ".folinar-name" (shortened as part
// files are), a symbolic link to the holder's identity (RunIdentity::Text),
// made exclusively, so no two runs hold one name. Only such a link is a
// hold, and only while JudgeRun does not call its run dead: a dead run's
// mark is removed, and anything else under the mark's name (a file, a
// folder, a FIFO, a link naming no run) holds nothing and is left alone. Nothing stands under the name itself until
// the output is whole: a FileReplacement committed to a held name never
// replaces a file it was not meant to (EEXIST), and placing it gives the
// hold up. A run killed meanwhile leaves only the mark, which a run that
// meets it, the next start (through the journal) and RemoveStalePartFiles
// remove once its process has ended.
//
// What a held name expects to find when the output is placed: nothing, or
// the very file that stood there before the run (device, inode and change
// time), which the output replaces. The same change time is enough: a file
// taken for one that stood there before was stamped further back than the
// file system's granularity, so any change since stamps it differently.
struct FileStamp {
  unsigned long long device = 0, inode = 0;
  long long changedSeconds = 0;
  long changedNanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};
// What lstat says of the path (a link is not followed); false when there
// is nothing. Whether such a file stood there before a run began is the
// run's clock's to say (RunClock, win/RunClock.h).
bool GetFileStamp(const std::string& fsPath, FileStamp& stamp);
// The realtime clock's coarse tick now, the clock this machine's file
// systems stamp files with.
struct timespec CoarseNow();
// How far apart two changes may be and still be stamped alike, judged
// from one change time of the file system: a stamp without a fraction of a
// second comes from one that keeps whole seconds (two, as FAT does, where
// the second is even); any other at least the coarse tick of the clock
// that stamps it, taken as no finer than any kernel's or server's tick.
long long StampGranularityNs(const struct timespec& changed);
// The slack allowed on top, for reading two clocks at all.
constexpr long long kClockMarginNs = 2000000;

// What a file's status says of its bytes: which file it is, its size and
// its times. A file whose last change lies further back than the file
// system's granularity (and the margin) when its status was taken
// ("steady") is known again by its status alone: any change after that, a
// rewrite in place of the same length with its times put back included,
// stamps a later change time. A file changed more recently could be
// changed again under the same times (on a file system of whole seconds,
// for the rest of that second): it is compared by its bytes.
struct FileStatus {
  unsigned long long device = 0, inode = 0;
  long long size = 0;
  struct timespec modified {};
  struct timespec changed {};
  bool steady = false;
  // The same file, size and times (steadiness aside).
  bool SameAs(const FileStatus& other) const;
};
// What stat says of the path (a link followed) in `status`; false when
// there is nothing, or it is not a plain file.
bool GetFileStatus(const std::string& fsPath, FileStatus& status);
// The same from what fstat or stat gave.
FileStatus FileStatusOf(const struct stat& st);
// Holds the name for an output of this process, expecting nothing under it
// (replacing null) or exactly the file stamped. 0 when held; EEXIST when
// something else stands there or another run holds it; ENOENT when its
// folder is missing; another errno value when no file can be made there.
// Where the folder takes no mark (a file system without symbolic links),
// or something that is no mark stands under the mark's name, the name is
// held in the table only; a hold that replaces a file then answers EEXIST.
//
// A name only this run's own table needs to know before the output is
// placed (a split's part that nothing points to by name) may be held
// without a mark (HoldKind::TableOnly): the placing is still exclusive,
// and fails with EEXIST when another run placed a file under the name
// first, so the caller names the output again. A hold that replaces a
// file always has its mark: two runs never both replace one file.
//
// A caller that saw the name free itself, in a listing of its folder taken
// during its run, holds it so without a second look at the name
// (HoldKind::TableOnlyListed): only the mark's name is looked at, and a
// file placed under the name since the listing is met by the placing,
// which answers EEXIST as above.
enum class HoldKind { Marked, TableOnly, TableOnlyListed };
int HoldOutputName(const std::string& fsPath, const FileStamp* replacing = nullptr, HoldKind kind = HoldKind::Marked);
// Gives the hold up (the output was not written): the mark goes.
void ReleaseOutputName(const std::string& fsPath);
// The mark's leaf for a target leaf.
std::string NameMarkLeaf(const std::string& leaf);
// Removes the mark at the path when it is a dead run's. True when removed.
bool RemoveStaleMark(const std::string& fsPath);
// The process's journal of the hidden names a killed run would leave, so
// that the next start removes them: the name a replacement gives a file
// for a moment, noted while it stands with the id of the file, and each
// folder this process holds names in, "FOLDER/.folinar-name" with the
// folder's id, noted once (a split holds thousands of names in one
// folder, one after the other) and forgotten when the process ends. None
// by default.
using FileId = std::pair<unsigned long long, unsigned long long>;
void SetHiddenNameJournal(void (*note)(const std::string&, const FileId&), void (*forget)(const std::string&));
// Where the hidden names of other runs that are left alone, and those of
// ended runs that are removed, are said (once each). Nowhere by default.
void SetHiddenNameNotice(void (*say)(const std::string&));

// The one rule for an output's mode, whatever writes it (a saved
// document, a report, a listing) and whatever the umask: a new output is
// 0644 (readable by all, as the documents a user hands on are); one that
// replaces a file keeps the mode of the file it replaces
// (FileReplacement::CommitWithTargetMode).
constexpr unsigned kOutputFileMode = 0644;

// The one way a file is replaced by new contents: the bytes go to a
// temporary file made exclusively beside the target, which is synced to the
// disk and renamed over the target, and the folder is synced so the new
// name lasts. A write that fails or is cut off (a full disk, a file-size
// limit, an exception) leaves the old file whole and no temporary behind.
class FileReplacement {
 public:
  // The temporary file has a hidden name beside the target, or, for a
  // target that does not exist yet, none at all where the file system
  // makes such files in the target's folder (elsewhere it has a name):
  // nothing is then ever seen beside the target, a process that dies
  // while writing leaves nothing to find and remove, and Commit only
  // links the finished file under the target's name, one step instead of
  // making, renaming and removing a name.
  enum class Temp { Named, UnnamedIfPossible };

  // Makes the temporary file (created with mode, less the umask). Its
  // name is tempTemplate with the trailing "XXXXXX" filled in, or, when
  // that is empty, a hidden name beside the target. error() says whether
  // it was made. A file without a name, which no other user can open
  // while it is written, is made with unnamedMode instead where that is given
  // (not -1): made with the mode it will keep, it needs no change of mode
  // when committed.
  explicit FileReplacement(std::string target, unsigned mode = 0666, std::string tempTemplate = {},
                           Temp temp = Temp::Named, int unnamedMode = -1);
  // Removes the temporary file unless it became the target.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // 0 once the temporary file is made, else the errno value.
  int error() const { return m_error; }
  // The temporary file, open for writing (also when something else
  // writes to it by its path, the descriptor stays open until Commit).
  int fd() const { return m_fd; }
  // Empty for a temporary file without a name.
  const std::string& tempPath() const { return m_temp; }
  const std::string& target() const { return m_target; }

  // Syncs (when sync) and closes the temporary file, renames it over the
  // target and syncs the folder (when sync). 0 or an errno value; on
  // failure the temporary file is gone and the target untouched. Without
  // sync the old file still stays whole if the process dies, but not
  // necessarily if the machine does. A file without a name is linked
  // under the target's name; a target that appeared meanwhile is
  // replaced as by a named file (linked for a moment under a hidden name
  // the journal lists). A target held for an output (HoldOutputName) is
  // placed only as the hold expects: where nothing stands (else EEXIST,
  // nothing replaced), or over the very file that stood there; placed,
  // its hold is given up.
  int Commit(bool sync = true);
  // Commit, the file first given the mode of the file it replaces (the
  // target followed if it is a link), or newFileMode (as given, whatever
  // the umask) where there is none. A file without a name asks only once
  // the target's name turns out to be taken.
  int CommitWithTargetMode(unsigned newFileMode, bool sync = true);

 private:
  int CommitUnnamed(bool sync, bool keepTargetMode);
  // Links the file without a name under a hidden name and renames it over
  // the target. 0 or an errno value.
  int ReplaceByUnnamed(bool keepTargetMode);
  // The end of a commit: the error kept, or the file placed (and its
  // folder synced when sync).
  int Finish(int error, bool sync);

  std::string m_target;
  std::string m_temp;
  bool m_unnamed = false;
  // The mode a file without a name made with unnamedMode has, or -1.
  int m_madeMode = -1;
  int m_fd = -1;
  int m_error = 0;
  bool m_placed = false;
};

// A new empty file put under the target's name at once, for a writer that
// writes it where it stands: made exclusively beside the target (created
// with mode, less the umask) and renamed over it, so whatever stood there,
// a symbolic link too, is replaced and never written through. The
// descriptor, open for writing and closed on exec, or -1 with errno.
int CreateInPlaceOf(const std::string& target, unsigned mode = 0666);

// Replaces the target by bytes, through a FileReplacement. 0 or an errno.
int ReplaceFileContents(const std::string& target, std::string_view bytes, unsigned mode = 0666);
// Replaces the target by what write puts in the descriptor it is given;
// writeBytes answers false when it could not write everything (EIO is returned).
int ReplaceFileContents(const std::string& target, const std::function<bool(int fd)>& writeBytes, unsigned mode = 0666);
// Writes all bytes to a descriptor, going on after short writes and
// interruptions. False with errno on failure.
bool WriteAllToFd(int fd, const void* data, size_t size);

// A file as the file system knows it (device, inode): every name and link
// of one file gives the same id (FileId, above).
// The id of the file a path reaches (links followed) or of an open file;
// false when there is none.
bool GetFileId(const std::string& fsPath, FileId& id);
bool GetFileId(int fd, FileId& id);
// The one way to ask whether two paths, or an open file and a path, are one
// file: the same device and inode, so hard links, symbolic links and other
// spellings of a path all count. False when either is missing.
bool SameFile(const std::string& a, const std::string& b);
bool SameFile(int fd, const std::string& fsPath);

// A file-system path as a path text for the plug-in. "/" stays as it is: the
// plug-in's path parsing accepts both separators.
CStringA WinPathFromFs(const std::string& path);
CStringW WinPathFromFsW(const std::string& path);
