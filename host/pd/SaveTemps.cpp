// The temporary files of saves, found again after a crash.
//
// A save writes beside its target and renames into place; a process that
// dies meanwhile (a crash, a kill) leaves the temporary file behind, and
// nothing else knows where it is. So each process keeps a journal of the
// temporary files it is writing, in the per-user data folder, and holds a
// lock on it while it lists any: the kernel drops the lock when the process
// ends, however it ends. At start the host takes every journal whose lock
// it can get (its process is gone), removes the temporary files it lists
// and then the journal. A journal is made under a name no other process
// reads and renamed once locked, so none is ever taken from a live process.
// It is emptied when its last save ends and kept for the next save (a run
// of many small saves paid more for making and removing a journal per save
// than for writing the files), and removed when the process ends.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/HostLog.h"
#include "pd/Engine.h"
#include "pd/SaveTemps.h"
#include "win/FsPath.h"
#include "win/System.h"

namespace {

constexpr const char* kJournalSuffix = ".saves";

std::string JournalFolder() { return win::DataFolder() + "/saves-in-progress"; }

// This process's journal and the paths it lists.
struct Journal {
  int fd = -1;
  std::string folder;     // where it was made
  std::string name;       // its path while it exists
  bool unusable = false;  // no journal can be kept: saves go on without one
  std::set<std::string> paths;
  size_t written = 0;  // the bytes it holds
  pid_t owner = 0;     // the process that made it
  // A normal exit removes the journal; one that still lists saves is left
  // for the next start, as a crash leaves it.
  ~Journal() { CloseIfEmpty(); }

  void CloseIfEmpty() {
    // A child forked from this process shares the journal but never owns
    // it: its exit leaves it to the parent.
    if (fd < 0 || !paths.empty() || owner != ::getpid()) return;
    // Removed while still locked: no other process takes it meanwhile.
    ::unlink(name.c_str());
    ::close(fd);
    fd = -1;
    written = 0;
    name.clear();
    folder.clear();
  }
};

Journal& Own() {
  static Journal journal;
  return journal;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Only names a save or a replacement makes are removed, whatever a
// journal says: "<name><marker>XXXXXX" of a save (hidden or not) and
// ".<name>.folinar-tmp-XXXXXX" of a replacement.
bool IsSaveTempName(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (const std::string_view marker : {std::string_view(host::kSaveTempMarker), std::string_view(".folinar-tmp-")}) {
    size_t at = name.rfind(marker);
    if (at != std::string::npos && at > 0 && name.size() == at + marker.size() + 6) return true;
  }
  return false;
}

bool OpenOwn(Journal& j) {
  std::string folder = JournalFolder();
  if (j.fd >= 0) {
    // The data folder moved (tests point it elsewhere): an empty journal
    // moves with it, one still listing saves stays where they are listed.
    if (j.folder == folder || !j.paths.empty()) return true;
    j.CloseIfEmpty();
  }
  if (j.unusable) return false;
  std::string tmpl = folder + "/.new-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back(0);
  // The folder is made only when missing: a run of many saves opens a
  // journal for each, and asking for every folder of the path each time
  // cost more than the journal.
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && win::MakeFolders(folder)) {
    std::copy(tmpl.begin(), tmpl.end(), name.begin());
    fd = ::mkostemp(name.data(), O_CLOEXEC);
  }
  if (fd < 0) {
    j.unusable = true;
    return false;
  }
  std::string made(name.data());
  std::string final = folder + "/" + made.substr(made.size() - 6) + kJournalSuffix;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(made.c_str(), final.c_str()) != 0) {
    ::unlink(made.c_str());
    ::close(fd);
    j.unusable = true;
    return false;
  }
  j.fd = fd;
  j.owner = ::getpid();
  j.folder = folder;
  j.name = final;
  return true;
}

// The journal rewritten whole: a path a line, in one write from its
// start. It is never cut shorter (each cut is a metadata change of its
// own, one for every save): what an earlier, longer list left beyond the
// new one is overwritten with empty lines, which name nothing.
void WriteOwn(Journal& j) {
  std::string text;
  for (const auto& p : j.paths) text += p + "\n";
  if (text.size() < j.written) text.append(j.written - text.size(), '\n');
  j.written = text.size();
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::pwrite(j.fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

namespace host {

// The hidden names the platform's replacements and output names make for a
// moment are this journal's too.
// The journal object is made first, so that it ends after the holds of
// output names, which take their folders out of it at the end.
[[maybe_unused]] const bool kHiddenNamesJournalled =
    (Own(), SetHiddenNameJournal(&NoteSaveTemp, &ForgetSaveTemp), true);

void NoteSaveTemp(const std::string& path) {
  Journal& j = Own();
  if (!OpenOwn(j)) return;
  j.paths.insert(path);
  WriteOwn(j);
}

void ForgetSaveTemp(const std::string& path) {
  Journal& j = Own();
  if (j.fd < 0 || !j.paths.erase(path)) return;
  WriteOwn(j);
}

void CloseSaveJournal() { Own().CloseIfEmpty(); }

int RemoveLeftoverSaveTemps() {
  std::string folder = JournalFolder();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> journals;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (EndsWith(name, kJournalSuffix)) journals.push_back(folder + "/" + name);
  }
  ::closedir(dir);
  int removed = 0;
  for (const auto& journal : journals) {
    int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st;
    // A journal another process still holds is its own business.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    std::ifstream in(journal);
    for (std::string path; std::getline(in, path);) {
      struct stat file;
      // The marks of names held by a run that did not end, in a folder
      // it held names in.
      if (RemoveStaleMark(path)) continue;
      if (!IsSaveTempName(path) || ::lstat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) continue;
      if (::unlink(path.c_str()) == 0) {
        ++removed;
        HostLog("removed the temporary file of a save that did not end: " + path);
      }
    }
    ::unlink(journal.c_str());
    ::close(fd);
  }
  return removed;
}

}  // namespace host
