// The ledger of what merges wrote into a folder, and the run's input set.
#include "merge/MergeOutputSafety.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "common/UniqueNames.h"
#include "win/FsPath.h"

const char16_t kMergeLedgerName[] = u".folinar-merged";

namespace {

// A ledger is only ever a few lines per output; anything bigger is not one
// of ours and is read no further than this.
constexpr std::streamsize kMaxLedgerBytes = 4 << 20;

struct FileStamp {
  long long size = -1;
  long long mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

bool StatFile(const std::string& fsPath, FileStamp& stamp) {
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

std::string LedgerPath(const std::string& folder) {
  return folder + "/" + std::string(ToNarrow(CStringW(kMergeLedgerName)).GetString());
}

// name -> stamp; lines "size<TAB>mtime<TAB>name". Malformed lines are left out.
using Ledger = std::map<std::string, FileStamp>;

Ledger ReadLedger(const std::string& folder) {
  Ledger ledger;
  std::ifstream in(LedgerPath(folder), std::ios::binary);
  if (!in) return ledger;
  std::string data(static_cast<size_t>(kMaxLedgerBytes), '\0');
  in.read(data.data(), kMaxLedgerBytes);
  data.resize(static_cast<size_t>(in.gcount()));
  std::istringstream lines(data);
  for (std::string line; std::getline(lines, line);) {
    size_t t1 = line.find('\t');
    size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos || t2 + 1 >= line.size()) continue;
    FileStamp stamp;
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

bool WriteLedger(const std::string& folder, const Ledger& ledger) {
  std::string path = LedgerPath(folder);
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const auto& [name, stamp] : ledger) out << stamp.size << '\t' << stamp.mtimeNs << '\t' << name << '\n';
    out.flush();
    if (!out) {
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool IsListedUnchanged(const Ledger& ledger, const std::string& fsPath) {
  auto it = ledger.find(NameOf(fsPath));
  if (it == ledger.end()) return false;
  FileStamp now;
  return StatFile(fsPath, now) && now == it->second;
}

}  // namespace

bool RecordMergeOutput(const CStringW& path) {
  std::string fsPath = FsPathFromWin(path);
  FileStamp stamp;
  if (!StatFile(fsPath, stamp)) return false;
  std::string folder = FolderOf(fsPath);
  Ledger ledger = ReadLedger(folder);
  // Lines of files since removed or replaced by the user go.
  for (auto it = ledger.begin(); it != ledger.end();) {
    FileStamp now;
    if (!StatFile(folder + "/" + it->first, now) || !(now == it->second))
      it = ledger.erase(it);
    else
      ++it;
  }
  ledger[NameOf(fsPath)] = stamp;
  return WriteLedger(folder, ledger);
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

void CMergeInputSet::Add(const CStringW& path) {
  if (path.IsEmpty()) return;
  struct stat st;
  if (stat(FsPathFromWin(path).c_str(), &st) != 0) return;
  m_files.emplace(static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
}

void CMergeInputSet::AddAll(const CStringArrayW& paths) {
  for (INT_PTR i = 0; i < paths.GetSize(); ++i) Add(paths[i]);
}

bool CMergeInputSet::Contains(const CStringW& path) const {
  if (path.IsEmpty() || m_files.empty()) return false;
  struct stat st;
  if (stat(FsPathFromWin(path).c_str(), &st) != 0) return false;
  return m_files.count({static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)}) > 0;
}

bool PrepareMergeOutputPath(CStringW& path, bool overwrite, const CMergeInputSet& inputs) {
  if (!overwrite) {
    MakeUniqueCopyName(path);
    return true;
  }
  return !inputs.Contains(path);
}
