// Testing, copying, moving, deleting, creating and listing files and
// folders, and handing paths to the host's file system.
//
// The one place the plug-in asks about files: every question and change
// (exists, is a folder, same file, make a folder, list, remove, move) takes
// a wide path and goes to the platform's file calls on the long-path form
// of that path, so paths of any length work. A host path (ASPathName) is
// made only for a host call that needs one (item properties, reading a
// file, embedding). The narrow (...A) forms are forwarders in
// frame/AnsiEntryPoints.h. Error codes are the platform's
// (ERROR_ALREADY_EXISTS, ERROR_FILE_NOT_FOUND ... of win/WinError.h).
// Hidden entries are those whose names begin with '.'.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "HostAPI.h"
#include "base/CString.h"
#include "common/HostOwners.h"
#include "mfc/Collections.h"

// Shell functions and flags of ShellFileOperation.
#ifndef FO_MOVE
#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004
#endif
#define FOLINAR_SHELL_FLAGS_DELETE 0x2214
#define FOLINAR_SHELL_FLAGS_COPY 0x22D4

// ---- tests
bool FileExists(const CStringW& path);
// FileExists of each path, in order, for a caller that asks of thousands:
// a folder holding many of them is read once, and a name it lists as a
// regular file needs no look of its own. Anything else (a name not so
// listed, a folder read for a few paths or too large to read for them) is
// looked at as FileExists looks.
std::vector<bool> FilesExist(const CStringArrayW& paths);
// The host's properties of the item (props->size is set here).
bool GetHostItemProps(const CStringW& path, ASFileSysItemProps props);
// FileExists and IsFolder follow a symbolic link to what it names; a
// dangling link is no file.
bool IsFolder(const CStringW& path);
// Whether two paths name one file: the same normalised text, or one file
// on disk reached by both (SameFile: device and inode, so hard and
// symbolic links and ".." spellings count).
bool IsSameFile(const CStringW& a, const CStringW& b);

// ---- copy, move, delete
// Replaces an existing target.
bool CopyFileLongPath(const CStringW& source, const CStringW& target, DWORD& error);
// Replaces the target by a copy of the source in one step: the copy is
// written and synced beside the target and renamed over it, so the target
// is either the old file or the whole copy, also after a crash.
bool ReplaceFileByCopy(const CStringW& source, const CStringW& target, DWORD& error);
// Fails (ERROR_ALREADY_EXISTS) when the target exists; files also move across volumes.
bool MoveFileLongPath(const CStringW& source, const CStringW& target, DWORD& error);
// Replaces an existing target, also across volumes, and writes through.
bool MoveFileOverwriteLongPath(const CStringW& source, const CStringW& target, DWORD& error);
bool DeleteFileLongPath(const CStringW& path);
// Deletes the folder and everything in it. Never deletes anything for an
// empty, missing or root folder.
bool DeleteFolderTree(const CStringW& folder);
// Fails when the new name exists.
bool RenameFolder(const CStringW& oldFolder, const CStringW& newFolder);
// Copies a file over an existing one, or into a target that is a folder.
bool ShellCopyFile(const char16_t* source, const char16_t* target);
// The shared step of the four above: FO_DELETE (target unused), FO_RENAME,
// FO_COPY, FO_MOVE. True on success.
bool ShellFileOperation(const char16_t* source, const char16_t* target, UINT function,
                        WORD flags = FOLINAR_SHELL_FLAGS_DELETE);

// ---- creating
// Creates or empties the file.
bool CreateEmptyFile(const CStringW& path);
// Creates the folder of the file with every missing folder above it; false
// only for an empty path (a folder that cannot be made shows at the save).
bool CreateParentFolder(const CStringW& path);
// Creates the folder itself with every missing folder above it; true when
// it exists afterwards.
bool CreateFolderPath(const CStringW& folder);
bool GetHostTempFilePath(CStringW& path);
// Writes every byte to an open descriptor, again after an interrupted or
// short write; false when a write fails.
bool WriteAllToFd(int fd, const std::string& bytes);

// ---- host paths (the caller holds them in a HostPath)
// The one way a path becomes the host's: its wide text as the host's text
// path (a host before version 8 is given its narrow path), on the file
// system the host names for it, which is set in *fileSys when asked (null
// with no host path). Null for no path or one the host refuses.
ASPathName ToHostPath(const char16_t* path, ASFileSys* fileSys = nullptr);
// Opens the file for reading and lends `read` a stream over it from its
// start; stream and file are closed again, also when the host raises.
// False when there is no path, the file cannot be opened, the host raises,
// or `read` answers false.
bool ReadHostFile(const HostPath& path, const std::function<bool(ASStm)>& read);
ASFileSys GetHostFileSys();
bool HostPathToString(ASPathName path, CStringW& text);

// ---- searching
// Appends folder + name of every entry matching "*.<extension>" (and, with
// recurse, of every sub-folder's, depth-first), skipping hidden entries and
// paths already in the array.
void FindFilesRecursive(const CStringW& folder, const CStringW& extension, CStringArrayW& files, bool recurse);
// As FindFilesRecursive with a wildcard pattern ("*.pdf", "*", "a?c*").
void FindFilesByPattern(const CStringW& folder, const CStringW& pattern, CStringArrayW& files, bool recurse);
// Appends the direct, not hidden sub-folders (no trailing separator).
void ListSubfolders(const CStringW& folder, CStringArrayW& folders);

// ---- embedded files
// A new indirect stream of the document holding the file's bytes as they
// are, with "Params" << /Size /CreationDate /ModDate >> (dates only when
// the host knows them); the Cos null object when the file cannot be read.
CosObj CreateEmbeddedFileStream(CosDoc doc, const CStringW& path);
