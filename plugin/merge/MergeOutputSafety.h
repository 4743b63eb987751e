// What keeps merges that write into folders from eating their own inputs:
//
// - An output, report or cover page is never written over an input of the
//   run. Paths are compared as files (links resolved, hard links too), so a
//   second name for an input is still that input.
// - A re-run never takes in what an earlier merge wrote. Every file a merge
//   writes into a folder is listed, with its size and modification time, in
//   a hidden ledger file of that folder (".folinar-merged"); folder scans
//   leave out the files the ledger lists as long as they are unchanged. The
//   outputs themselves carry nothing extra. A user's file that later takes
//   such a name (other size or time) is an ordinary input again.
// - A user's file that only shares an output's name is replaced only when
//   the job's overwrite option says so, and only when it is a PDF (a file
//   of another kind, a folder or a FIFO is never replaced); otherwise the
//   output gets a free name.
#pragma once

#include <set>
#include <string>
#include <utility>

#include "base/CString.h"
#include "common/UniqueNames.h"
#include "mfc/Collections.h"
#include "win/FsPath.h"

// The hidden file of a folder that lists what merges wrote there; a name
// in the file system, kept as its bytes.
extern const char kMergeLedgerName[];

// Adds the written file to its folder's ledger (replacing an older line for
// the same name, and dropping lines of files that are gone or changed).
// False when the file does not exist or the ledger cannot be written.
bool RecordMergeOutput(const CStringW& path);
// True when the file is listed in its folder's ledger and is unchanged
// since it was written.
bool IsRecordedMergeOutput(const CStringW& path);
// Removes from a folder listing every file an earlier merge wrote (the
// ledger of each folder is read once).
void RemoveRecordedMergeOutputs(CStringArrayW& files);

// A file as the file system knows it (device, inode): every name and link
// of one file gives the same identity. False when nothing is there.
using FileIdentity = FileId;
bool GetFileIdentity(const CStringW& path, FileIdentity& id);

// The inputs of one run, as files: a path names an input when it is the
// same file as one of them, whatever name or link it is reached by.
class CMergeInputSet {
 public:
  // A path that does not exist is not kept (nothing can be written over it
  // that was read from it).
  void Add(const CStringW& path);
  // The file of an input already looked at.
  void Add(const FileIdentity& id) { m_files.insert(id); }
  void AddAll(const CStringArrayW& paths);
  bool Contains(const CStringW& path) const;
  bool IsEmpty() const { return m_files.empty(); }

 private:
  std::set<FileIdentity> m_files;
};

// The path an output, report or cover page of a run is written to: made
// unique with " (1)", " (2)" ... unless overwrite is set and what the path
// names may be replaced by an output (MayReplaceWithOutput). False when, with
// overwrite set, the path is one of the inputs: the caller reports the job
// and does not run it.
//
// The name is claimed in `claims`, the run's (held, never made under the
// name before the output is whole), so that runs writing into one folder
// at once never take the same one. Overwriting replaces only files that
// stood there before the run: a name the run itself took, one another run
// wrote after this run began, and one another run holds are made unique
// too. A job that did not write its output gives the name back
// (COutputNameClaims::Release).
bool PrepareMergeOutputPath(CStringW& path, bool overwrite, const CMergeInputSet& inputs, COutputNameClaims& claims);
