// The ledger of what merges wrote into a folder, and the run's input set.
#include "merge/MergeOutputSafety.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "common/UniqueNames.h"
#include "win/FsPath.h"

const char kMergeLedgerName[] = ".folinar-merged";

namespace {

// A ledger holds a line per file written; anything bigger than this is not
// one of ours and is read no further.
constexpr std::streamsize kMaxLedgerBytes = 16 << 20;
// A ledger is appended to, one line per file written, and rewritten without
// its stale lines once it has doubled since it was last rewritten (and has
// grown past this): recording stays constant work per file on average.
constexpr long long kLedgerCompactFloor = 64 << 10;

struct LedgerStamp {
  long long size = -1;
  long long mtimeNs = 0;
  bool operator==(const LedgerStamp&) const = default;
};

bool StatFile(const std::string& fsPath, LedgerStamp& stamp) {
  struct stat st;
  if (stat(fsPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp.size = static_cast<long long>(st.st_size);
  stamp.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return true;
}

std::string FolderOf(const std::string& fsPath) {
  size_t slash = fsPath.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : fsPath.substr(0, slash == 0 ? 1 : slash);
}

std::string NameOf(const std::string& fsPath) {
  size_t slash = fsPath.find_last_of('/');
  return slash == std::string::npos ? fsPath : fsPath.substr(slash + 1);
}

std::string LedgerPath(const std::string& folder) { return folder + "/" + kMergeLedgerName; }

// name -> stamp; lines "size<TAB>mtime<TAB>name", a later line for a name
// replacing an earlier one. The first line of a rewritten ledger is
// "#<bytes>", the size it was rewritten with. Malformed lines are left out.
using Ledger = std::map<std::string, LedgerStamp>;

long long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

Ledger ReadLedger(const std::string& folder) {
  Ledger ledger;
  std::string path = LedgerPath(folder);
  // Only a ledger of ours is read: a symbolic link or a FIFO under its name
  // is not followed (and is replaced when the next line is written).
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return ledger;
  long long fileSize = FileSize(path);
  std::ifstream in(path, std::ios::binary);
  if (!in || fileSize <= 0) return ledger;
  std::string data(static_cast<size_t>(std::min<long long>(fileSize, kMaxLedgerBytes)), '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  data.resize(static_cast<size_t>(in.gcount()));
  std::istringstream lines(data);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] == '#') continue;
    size_t t1 = line.find('\t');
    size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos || t2 + 1 >= line.size()) continue;
    LedgerStamp stamp;
    char* end = nullptr;
    std::string size = line.substr(0, t1), mtime = line.substr(t1 + 1, t2 - t1 - 1);
    stamp.size = std::strtoll(size.c_str(), &end, 10);
    if (size.empty() || *end || stamp.size < 0) continue;
    stamp.mtimeNs = std::strtoll(mtime.c_str(), &end, 10);
    if (mtime.empty() || *end) continue;
    ledger[line.substr(t2 + 1)] = stamp;
  }
  return ledger;
}

std::string LedgerLine(const std::string& name, const LedgerStamp& stamp) {
  return std::to_string(stamp.size) + '\t' + std::to_string(stamp.mtimeNs) + '\t' + name + '\n';
}

// The ledger written whole in place of whatever stood under its name. It
// is an output of the run like the files it lists: made new, it has an
// output's mode whatever the umask; rewritten, it keeps its own.
bool ReplaceLedger(const std::string& ledgerPath, std::string_view bytes) {
  FileReplacement file(ledgerPath);
  return !file.error() && WriteAllToFd(file.fd(), bytes.data(), bytes.size()) &&
         file.CommitWithTargetMode(kOutputFileMode) == 0;
}

// Rewrites the ledger with only the lines of files that are still there
// unchanged.
bool CompactLedger(const std::string& folder) {
  Ledger ledger = ReadLedger(folder);
  std::string lines;
  for (const auto& entry : ledger) {
    LedgerStamp now;
    if (StatFile(folder + "/" + entry.first, now) && now == entry.second)
      lines += LedgerLine(entry.first, entry.second);
  }
  return ReplaceLedger(LedgerPath(folder), '#' + std::to_string(lines.size()) + '\n' + lines);
}

// Appends a line to the ledger, never through a symbolic link: the ledger
// is ours, so whatever else stands under its name (a link to a file
// elsewhere, a FIFO) is first replaced by an empty ledger.
bool AppendToLedger(const std::string& ledgerPath, const std::string& line) {
  struct stat st;
  if (lstat(ledgerPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !ReplaceLedger(ledgerPath, std::string_view()))
    return false;
  // A ledger this line makes is given an output's mode; one that stands
  // keeps its own.
  int fd = OpenRegularFile(ledgerPath, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW, kOutputFileMode);
  if (fd >= 0) fchmod(fd, kOutputFileMode);
  else if (errno == EEXIST) fd = OpenRegularFile(ledgerPath, O_WRONLY | O_APPEND | O_NOFOLLOW);
  if (fd < 0) return false;
  bool ok = WriteAllToFd(fd, line.data(), line.size());
  return close(fd) == 0 && ok;
}

bool IsListedUnchanged(const Ledger& ledger, const std::string& fsPath) {
  auto it = ledger.find(NameOf(fsPath));
  if (it == ledger.end()) return false;
  LedgerStamp now;
  return StatFile(fsPath, now) && now == it->second;
}

}  // namespace

bool RecordMergeOutput(const CStringW& path) {
  std::string fsPath = FsPathFromWin(path);
  LedgerStamp stamp;
  if (!StatFile(fsPath, stamp)) return false;
  std::string folder = FolderOf(fsPath);
  std::string ledgerPath = LedgerPath(folder);
  if (!AppendToLedger(ledgerPath, LedgerLine(NameOf(fsPath), stamp))) return false;
  long long size = FileSize(ledgerPath);
  long long rewritten = 0;
  if (size > kLedgerCompactFloor) {
    // Only the first line is wanted here, not the whole ledger.
    std::ifstream in(ledgerPath, std::ios::binary);
    std::string first;
    if (in && std::getline(in, first) && !first.empty() && first[0] == '#')
      rewritten = std::strtoll(first.c_str() + 1, nullptr, 10);
    if (size > 2 * rewritten + kLedgerCompactFloor) CompactLedger(folder);
  }
  return true;
}

bool IsRecordedMergeOutput(const CStringW& path) {
  std::string fsPath = FsPathFromWin(path);
  return IsListedUnchanged(ReadLedger(FolderOf(fsPath)), fsPath);
}

void RemoveRecordedMergeOutputs(CStringArrayW& files) {
  std::map<std::string, Ledger> ledgers;
  for (INT_PTR i = files.GetSize() - 1; i >= 0; --i) {
    std::string fsPath = FsPathFromWin(files[i]);
    std::string folder = FolderOf(fsPath);
    auto it = ledgers.find(folder);
    if (it == ledgers.end()) it = ledgers.emplace(folder, ReadLedger(folder)).first;
    if (!it->second.empty() && IsListedUnchanged(it->second, fsPath)) files.RemoveAt(i);
  }
}

bool GetFileIdentity(const CStringW& path, FileIdentity& id) {
  return !path.IsEmpty() && GetFileId(FsPathFromWin(path), id);
}

void CMergeInputSet::Add(const CStringW& path) {
  FileIdentity id;
  if (GetFileIdentity(path, id)) m_files.insert(id);
}

void CMergeInputSet::AddAll(const CStringArrayW& paths) {
  for (INT_PTR i = 0; i < paths.GetSize(); ++i) Add(paths[i]);
}

bool CMergeInputSet::Contains(const CStringW& path) const {
  FileIdentity id;
  return !m_files.empty() && GetFileIdentity(path, id) && m_files.count(id) > 0;
}

bool PrepareMergeOutputPath(CStringW& path, bool overwrite, const CMergeInputSet& inputs, COutputNameClaims& claims) {
  // An input under the output's name is reported whatever kind of file the
  // name reaches (a link to an input is not a regular file, so it would
  // otherwise quietly get a free name).
  if (overwrite && inputs.Contains(path)) return false;
  // Only a file that stood there before the run is replaced: one another
  // run wrote since (or holds the name for) sends the output to a copy name.
  if (overwrite && MayReplaceWithOutput(path) && claims.ClaimToReplace(path)) return true;
  claims.ClaimCopyName(path);
  return true;
}
