// Documents opened ahead: a caller that will open a file next (a merge
// going through its inputs) has it opened, and read, on a thread of its
// own meanwhile, and its own open takes the document from there.
#pragma once

#include <string>

#include "core/HostCore.h"

namespace host {

// The file at the path (a file-system path) is opened on the thread that
// opens ahead, with the calling thread's next PDDocOpen of the same path in
// mind, and every object of a document of modest size is read as well. A
// thread's last two asks are kept (the file it is about to open and the
// next); an earlier one it has not taken is dropped. Nothing happens where
// the process may run on one CPU only.
void OpenAhead(const std::string& path);

// The document opened ahead for the calling thread under the path, now the
// caller's; null when none was asked, when it was not yet begun (the
// caller opens sooner itself), or when the open ahead would not certainly
// give what the caller's own open gives now: it failed, needed a
// password, a repair or a word to the log, or the file is no longer the
// one it opened. Waits for an open under way.
PDDoc TakeOpenedAhead(const std::string& path);

// Ends the thread, closing what it holds; before the process exits.
void EndOpensAhead();

// For tests: how many documents opened ahead were taken, a wait until the
// thread has done every open asked of it, and whether opening ahead is done
// at all (on unless a test compares both ways).
unsigned long long OpenedAheadTaken();
void SettleOpensAhead();
extern bool opensAheadAllowed;

// The open the thread does (pd/Document.cpp): PDDocOpen's, on the calling
// thread's engine, saying nothing; null wherever PDDocOpen would have
// said something, asked for a password, repaired the file or failed. Every
// object of a document of modest size is read too, and a document whose
// reading needed a repair or gave a warning is none.
PDDoc OpenQuietly(const std::string& path);

}  // namespace host
