// The temporary files of saves, and what a crash left of them.
#pragma once
#include <string>

namespace host {

// A save writes to ".<target><marker>XXXXXX" beside its target (the
// target's name cut to fit) and renames it into place. The temporary files
// being written are listed in a journal of the process while they exist; a
// crash leaves the journal, and the next start removes what it lists
// (RemoveLeftoverSaveTemps). The journal is kept, empty, between saves.
constexpr const char* kSaveTempMarker = ".folinar-save-";
void NoteSaveTemp(const std::string& path);
void ForgetSaveTemp(const std::string& path);
// Removes this process's journal when it lists no save (a normal exit does).
void CloseSaveJournal();
// Removes the temporary files of saves that a run which has ended (a
// crash, a kill) left beside their targets, as its journal lists them and
// only while each is still the very file the run made, and clears the
// folders it held names in of what ended runs left; answers how many
// temporary files went. The journals of runs that live, of other machines
// and of runs that cannot be looked up are left alone. The host program
// calls it at start.
int RemoveLeftoverSaveTemps();

}  // namespace host
