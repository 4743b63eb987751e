// Renaming one PDF file from its content, without asking anything: the new
// name from the auto-rename settings, then the move (or copy) of the file.
// The batch command, the command mode, the watch folder and the review grid
// all go through here, so they share one document counter; the files a run
// renamed and the inputs it still has to rename are the run's.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"

class CAcrobatDoc;
class CAutoRenameSettings;
class CRun;

// The document index of the next name: 0 when the plug-in loads, one more
// after every name computed, never reset.
extern int RenameCounter;

// The name of the document from the settings: rules, then case, then
// length, in the document's folder with its extension. False, with
// "Filename is empty. ..." in the messages, when nothing is left of the
// name; the counter then does not move.
bool ComputeRenamedFileName(CAcrobatDoc& document, ASConstCab settings, CStringW& fullPath, CStringW& newName,
                            CStringArrayW& messages);
bool ComputeRenamedFileName(CAcrobatDoc& document, const CAutoRenameSettings& settings, CStringW& fullPath,
                            CStringW& newName, CStringArrayW& messages);

// Computes the name and renames the document's file (closeAndMove: the
// document is closed and the file moved) or copies it (the host keeps the
// document open), into the output folder when the settings ask. Every
// outcome is one message.
bool RenameDocumentFile(CRun& run, CAcrobatDoc& document, ASConstCab settings, bool closeAndMove,
                        CStringArrayW& messages);
// Opens the file and renames it; false without a message when it does not
// open.
bool RenameFileWithSettings(CRun& run, const CStringW& path, ASConstCab settings, CStringArrayW& messages);

// What is done to a name after its components: the rules when switched on,
// the case, characters no file name takes replaced, leading dots dropped
// (a renamed file never hides), then the cut to maxFilename characters and
// 255 UTF-8 bytes with the extension kept. False when the name before the
// extension is empty.
bool FinishRenamedFileName(const CAutoRenameSettings& settings, CStringW& name);
// The cut alone: at most maxChars code points, never inside a character,
// the extension kept whenever it fits with one character of the base.
void LimitFileNameLength(CStringW& name, int maxChars);

// Moves (or copies) a file to its new path. Without overwrite an existing
// target is never replaced: the name gets " (1)", " (2)", ... With
// overwrite a file that was there before may be replaced, but never a file
// the run renamed or one of its pending inputs (those too get " (N)"), and a
// target that is the file itself leaves it untouched. newPath receives the
// path used; error the system's code on failure. A file overwriting kept
// because it may be newer than the run is said in `notes`, when given
// (COutputNameClaims::KeptLine).
// The names are claimed with the run's claims, and each given up once the
// file is placed.
bool PlaceRenamedFile(CRun& run, const CStringW& oldPath, CStringW& newPath, bool overwrite, bool move, DWORD& error,
                      CStringArrayW* notes = nullptr);
// Inputs of a run that are still to be renamed: no other rename of the run
// overwrites them. An input leaves the list once renamed.
void AddPendingRenameInput(CRun& run, const CStringW& path);
void RemovePendingRenameInput(CRun& run, const CStringW& path);
