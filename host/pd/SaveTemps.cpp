// The temporary files of saves, found again after a crash.
//
// A save writes beside its target and renames into place; a process that
// dies meanwhile (a crash, a kill) leaves the temporary file behind, and
// nothing else knows where it is. So each process keeps a journal of the
// temporary files it is writing, in the per-user data folder, named by the
// process's identity (RunIdentity), and holds a lock on it while it lists
// any. At start the host takes every journal whose run JudgeRun calls dead
// and whose lock it gets (two starts never clear one journal), removes what
// it lists and then the journal. A journal of a run that lives, of another
// machine or container sharing the data folder, or of a run that cannot be
// looked up, is left alone.
//
// The journal is followed only as far as it proves: each line carries the
// id (device, inode) of the file it names, or of the folder for a folder's
// marks, taken when it was noted. A file goes only when it is still that
// very file and named as a save or a replacement names its temporary file;
// a folder is cleared only when it is still that very folder, and then only
// of what dead runs left (RemoveStalePartFilesIn). Whatever a path leads to
// by now (a folder replaced by a link, a file of the same name made since)
// is never touched.
//
// It is emptied when its last save ends and kept for the next save (a run
// of many small saves paid more for making and removing a journal per save
// than for writing the files), and removed when the process ends.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/HostLog.h"
#include "pd/SaveTemps.h"
#include "win/FsPath.h"
#include "win/RunIdentity.h"
#include "win/System.h"

namespace {

constexpr std::string_view kJournalSuffix = ".saves";
// A journal lists the saves under way at one moment: a few lines. One
// larger than this is not one of ours, and is left alone.
constexpr size_t kMostJournalBytes = 1 << 20;

std::string JournalFolder() { return win::DataFolder() + "/saves-in-progress"; }

// This process's journal and the paths it lists, each with its file's id.
struct Journal {
  int fd = -1;
  std::string folder;     // where it was made
  std::string name;       // its path while it exists
  bool unusable = false;  // no journal can be kept: saves go on without one
  std::map<std::string, FileId> paths;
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

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Only names a save or a replacement makes are removed, whatever a
// journal says: "<name><marker>XXXXXX" of a save (hidden or not) and
// ".<name>.folinar-tmp-XXXXXX" of a replacement.
bool IsSaveTempLeaf(std::string_view name) {
  for (const std::string_view marker : {std::string_view(host::kSaveTempMarker), std::string_view(".folinar-tmp-")}) {
    size_t at = name.rfind(marker);
    if (at != std::string::npos && at > 0 && name.size() == at + marker.size() + 6) return true;
  }
  return false;
}

// A path in a journal line: a line end and the escape itself escaped, so
// that every name is one line.
std::string Escaped(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

bool Unescaped(std::string_view text, std::string& path) {
  path.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      path += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    if (text[i] == 'n') path += '\n';
    else if (text[i] == '\\') path += '\\';
    else return false;
  }
  return !path.empty();
}

bool Number(std::string_view text, unsigned long long& value) {
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  errno = 0;
  value = std::strtoull(std::string(text).c_str(), nullptr, 10);
  return errno == 0;
}

// A journal line: "DEVICE INODE PATH".
bool ParseLine(std::string_view line, std::string& path, FileId& id) {
  const size_t first = line.find(' ');
  const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  return second != std::string_view::npos && Number(line.substr(0, first), id.first) &&
         Number(line.substr(first + 1, second - first - 1), id.second) && Unescaped(line.substr(second + 1), path);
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
  // Made under its final name: a start that meets it before it is locked
  // finds its run alive by its name, and one that finds its run dead (killed
  // at once) removes it.
  const std::string name = folder + "/" + ThisProcessIdentity().Text() + std::string(kJournalSuffix);
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  // The folder is made only when missing: a run of many saves opens a
  // journal for each, and asking for every folder of the path each time
  // cost more than the journal.
  int fd = ::open(name.c_str(), flags, 0600);
  if (fd < 0 && errno == ENOENT && win::MakeFolders(folder)) fd = ::open(name.c_str(), flags, 0600);
  if (fd < 0) {
    j.unusable = true;
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::unlink(name.c_str());
    ::close(fd);
    j.unusable = true;
    return false;
  }
  j.fd = fd;
  j.owner = ::getpid();
  j.folder = folder;
  j.name = name;
  return true;
}

// The journal rewritten whole: an entry a line, in one write from its
// start. It is never cut shorter (each cut is a metadata change of its
// own, one for every save): what an earlier, longer list left beyond the
// new one is overwritten with empty lines, which name nothing.
void WriteOwn(Journal& j) {
  std::string text;
  for (const auto& [path, id] : j.paths)
    text += std::to_string(id.first) + " " + std::to_string(id.second) + " " + Escaped(path) + "\n";
  if (text.size() < j.written) text.append(j.written - text.size(), '\n');
  j.written = text.size();
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::pwrite(j.fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void Note(const std::string& path, const FileId& id) {
  Journal& j = Own();
  if (!OpenOwn(j)) return;
  j.paths[path] = id;
  WriteOwn(j);
}

// Said once a process: a journal of the data folder left alone.
void SayJournalLeftAlone(const std::string& name, const std::string& why) {
  static std::mutex lock;
  static std::set<std::string> said;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!said.insert(name).second) return;
  }
  host::HostLog("left alone the journal of saves " + name + ": " + why);
}

FileId IdOf(const struct stat& st) {
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// Clears what one entry of a dead run's journal names, as far as the
// entry proves it is what the run made; answers whether a temporary file
// was removed.
bool ClearEntry(const std::string& path, const FileId& id) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  const bool marks = leaf == ".folinar-name";
  if (!marks && !IsSaveTempLeaf(leaf)) return false;
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return false;
  struct stat st {};
  bool removed = false;
  if (marks) {
    // The folder the run held names in, and no other.
    if (::fstat(dirFd, &st) == 0 && IdOf(st) == id) RemoveStalePartFilesIn(dirFd, folder);
  } else if (::fstatat(dirFd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && IdOf(st) == id) {
    removed = ::unlinkat(dirFd, leaf.c_str(), 0) == 0;
    if (removed) host::HostLog("removed the temporary file of a save that did not end: " + path);
  }
  ::close(dirFd);
  return removed;
}

// Takes a dead run's journal, when no other start has it: clears what it
// lists, then removes it. Answers how many temporary files went.
int TakeJournal(int folderFd, const std::string& name) {
  int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > kMostJournalBytes ||
      ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return 0;
  }
  std::string text;
  char piece[8192];
  for (ssize_t n; text.size() <= kMostJournalBytes && (n = ::read(fd, piece, sizeof piece)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(piece, static_cast<size_t>(n));
  }
  int removed = 0;
  size_t at = 0;
  while (at < text.size() && text.size() <= kMostJournalBytes) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string path;
    FileId id;
    if (ParseLine(std::string_view(text).substr(at, end - at), path, id) && ClearEntry(path, id)) ++removed;
    at = end + 1;
  }
  ::unlinkat(folderFd, name.c_str(), 0);
  ::close(fd);
  return removed;
}

}  // namespace

namespace host {

// The hidden names the platform's replacements and output names make for a
// moment are this journal's too, and what the platform leaves alone or
// removes of other runs' hidden names is said in the host's log.
// The journal object is made first, so that it ends after the holds of
// output names, which take their folders out of it at the end.
[[maybe_unused]] const bool kHiddenNamesJournalled =
    (Own(), SetHiddenNameJournal(&Note, &ForgetSaveTemp), SetHiddenNameNotice(&HostLog), true);

void NoteSaveTemp(const std::string& path) {
  // Noted once it is made, with the id it was made with.
  FileId id;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  id = IdOf(st);
  Note(path, id);
}

void ForgetSaveTemp(const std::string& path) {
  Journal& j = Own();
  if (j.fd < 0 || !j.paths.erase(path)) return;
  WriteOwn(j);
}

void CloseSaveJournal() { Own().CloseIfEmpty(); }

int RemoveLeftoverSaveTemps() {
  const std::string folder = JournalFolder();
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return 0;
  std::vector<std::string> journals;
  if (DIR* dir = ::fdopendir(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))) {
    while (dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") journals.push_back(name);
    }
    ::closedir(dir);
  }
  int removed = 0;
  for (const auto& name : journals) {
    RunIdentity owner;
    if (!EndsWith(name, kJournalSuffix) ||
        !RunIdentity::Parse(std::string_view(name).substr(0, name.size() - kJournalSuffix.size()), owner)) {
      // An earlier form of the journal, or anything else: nothing says
      // whose it is.
      SayJournalLeftAlone(folder + "/" + name, "it names no run");
      continue;
    }
    switch (JudgeRun(owner)) {
      case RunLiveness::Alive: break;
      case RunLiveness::Foreign:
        SayJournalLeftAlone(folder + "/" + name, "its run is of another machine, boot or container");
        break;
      case RunLiveness::Unknown: SayJournalLeftAlone(folder + "/" + name, "its run cannot be looked up"); break;
      case RunLiveness::Dead: removed += TakeJournal(folderFd, name); break;
    }
  }
  ::close(folderFd);
  return removed;
}

}  // namespace host
