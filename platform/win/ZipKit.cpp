#include "win/ZipKit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "win/FsPath.h"
#include "win/LateLibrary.h"
#include "win/MD5Digest.h"

namespace {

// libzip (and the cryptography library behind it) is loaded when the first
// archive is opened.
// The list stays as written: the formatter cannot settle on one layout of it.
// clang-format off
#define FOLINAR_ZIP_FUNCTIONS(X)                                                                                  \
  X(zip_open) X(zip_discard) X(zip_error_init_with_code) X(zip_error_strerror) X(zip_error_fini) X(zip_strerror) \
  X(zip_get_num_entries) X(zip_get_name) X(zip_stat_init) X(zip_stat_index) X(zip_file_get_external_attributes)   \
  X(zip_fopen_index) X(zip_fread) X(zip_file_strerror) X(zip_fclose) X(zip_error_init) X(zip_source_buffer_create) \
  X(zip_open_from_source) X(zip_source_free)
// clang-format on

struct ZipLibrary {
  FOLINAR_ZIP_FUNCTIONS(FOLINAR_LATE_POINTER)
};

// Null when the library or one of its functions is missing.
const ZipLibrary* Zip() {
  static const ZipLibrary* loaded = win::LoadLateTable<ZipLibrary>(
      "libzip.so.4", [](void* library, ZipLibrary& table) { return FOLINAR_ZIP_FUNCTIONS(FOLINAR_LATE_RESOLVE) true; });
  return loaded;
}

constexpr size_t kBlock = 64 * 1024;
// Folders kept open while unpacking, at most: a quarter of the descriptors
// the process may open, up to 4,096 (and one, however low the limit).
// Archives spread their entries over their folders in turns, so a folder
// closed to make room is soon walked to again: the room is sized for the
// folders archives hold, but never past what the limit leaves the rest of
// the process.
size_t OpenFolderRoom() {
  struct rlimit limit {};
  size_t quarter = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                       ? static_cast<size_t>(limit.rlim_cur / 4)
                       : 4096;
  return std::clamp<size_t>(quarter, 1, 4096);
}

bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Opens (making it when missing) the folder below dirFd, never through a link.
int OpenOrMakeFolder(int dirFd, const std::string& name) {
  if (mkdirat(dirFd, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
  return openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The name cut to at most `bytes` bytes at a character boundary, its
// extension kept (when it is short beside the rest); blanks and dots the
// cut leaves at the end go too, so the name still names itself.
std::string CutName(const std::string& name, size_t bytes) {
  if (name.size() <= bytes) return name;
  size_t dot = name.rfind('.');
  std::string ext = dot != std::string::npos && dot > 0 && name.size() - dot <= bytes / 4 ? name.substr(dot) : "";
  size_t keep = bytes - ext.size();
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  std::string stem = name.substr(0, std::min(keep, name.size() - ext.size()));
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
  return stem.empty() ? std::string() : stem + ext;
}

// The leaf with "_N" before its extension, cut so that it stays a name.
std::string NumberedName(const std::string& leaf, int n) {
  const std::string suffix = "_" + std::to_string(n);
  size_t dot = leaf.rfind('.');
  std::string ext = dot != std::string::npos && dot > 0 ? leaf.substr(dot) : "";
  std::string stem = leaf.substr(0, leaf.size() - ext.size());
  std::string named = stem + suffix + ext;
  if (named.size() <= CkZip::kNameBytes) return named;
  std::string cut = CutName(stem, CkZip::kNameBytes - suffix.size() - std::min(ext.size(), CkZip::kNameBytes / 4));
  return cut + suffix + ext.substr(0, CkZip::kNameBytes - cut.size() - suffix.size());
}

uint32_t Le(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

uint64_t Le64(const unsigned char* p) { return Le(p, 4) | (static_cast<uint64_t>(Le(p + 4, 4)) << 32); }

bool ReadAt(int fd, uint64_t offset, void* into, size_t count) {
  auto* out = static_cast<unsigned char*>(into);
  while (count > 0) {
    ssize_t n = pread(fd, out, count, static_cast<off_t>(offset));
    if (n <= 0) return false;
    out += n;
    offset += static_cast<uint64_t>(n);
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

namespace {

// The archive's bytes through `readAt(offset, into, count)`, of `size` bytes
// in all.
template <class Read>
std::vector<bool> OverlappingEntries(uint64_t size, const Read& readAt, size_t maxEntries) {
  if (size < 22) return {};
  // The end record lies in the last 22 bytes plus a comment of at most 64 KiB.
  uint64_t tailStart = size > 22 + 65535 ? size - 22 - 65535 : 0;
  std::vector<unsigned char> tail(size - tailStart);
  if (!readAt(tailStart, tail.data(), tail.size())) return {};
  size_t end = std::string::npos;
  for (size_t i = tail.size() - 22 + 1; i-- > 0;)
    if (Le(&tail[i], 4) == 0x06054b50) {
      end = i;
      break;
    }
  if (end == std::string::npos) return {};
  uint64_t count = Le(&tail[end + 10], 2);
  uint64_t dirSize = Le(&tail[end + 12], 4);
  uint64_t dirOffset = Le(&tail[end + 16], 4);
  if (count == 0xFFFF || dirSize == 0xFFFFFFFF || dirOffset == 0xFFFFFFFF) {
    // Zip64: the locator just before the end record names the zip64 end record.
    uint64_t at = tailStart + end;
    unsigned char locator[20], record[56];
    if (at < 20 || !readAt(at - 20, locator, sizeof locator) || Le(locator, 4) != 0x07064b50) return {};
    uint64_t recordAt = Le64(locator + 8);
    if (size < sizeof record || recordAt > size - sizeof record || !readAt(recordAt, record, sizeof record) ||
        Le(record, 4) != 0x06064b50)
      return {};
    count = Le64(record + 32);
    dirSize = Le64(record + 40);
    dirOffset = Le64(record + 48);
  }
  if (dirOffset > size || dirSize > size - dirOffset) return {};
  if (count > maxEntries) count = maxEntries;
  std::vector<unsigned char> dir(static_cast<size_t>(dirSize));
  if (!readAt(dirOffset, dir.data(), dir.size())) return {};

  struct Span {
    uint64_t start, end;
    size_t index;
  };
  std::vector<Span> spans;
  size_t pos = 0;
  for (size_t index = 0; index < count; ++index) {
    if (pos + 46 > dir.size() || Le(&dir[pos], 4) != 0x02014b50) return {};
    uint64_t compressed = Le(&dir[pos + 20], 4);
    uint64_t uncompressed = Le(&dir[pos + 24], 4);
    size_t nameLen = Le(&dir[pos + 28], 2), extraLen = Le(&dir[pos + 30], 2), commentLen = Le(&dir[pos + 32], 2);
    uint64_t local = Le(&dir[pos + 42], 4);
    if (pos + 46 + nameLen + extraLen + commentLen > dir.size()) return {};
    // Zip64 sizes and offset, each present only when its field is full.
    for (size_t x = pos + 46 + nameLen, xEnd = x + extraLen; x + 4 <= xEnd;) {
      size_t id = Le(&dir[x], 2), len = Le(&dir[x + 2], 2);
      if (x + 4 + len > xEnd) break;
      if (id == 0x0001) {
        size_t f = x + 4, fEnd = f + len;
        for (uint64_t* field : {&uncompressed, &compressed, &local}) {
          if (*field != 0xFFFFFFFF) continue;
          if (f + 8 > fEnd) break;
          *field = Le64(&dir[f]);
          f += 8;
        }
      }
      x += 4 + len;
    }
    // The local header's own name and extra field lengths place the data.
    unsigned char header[30];
    uint64_t dataStart = local + 30;
    if (local <= size - 30 && readAt(local, header, sizeof header) && Le(header, 4) == 0x04034b50)
      dataStart += Le(header + 26, 2) + Le(header + 28, 2);
    uint64_t dataEnd = compressed > size ? size : dataStart + compressed;
    spans.push_back({local, dataEnd, index});
    pos += 46 + nameLen + extraLen + commentLen;
  }
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.start != b.start ? a.start < b.start : a.index < b.index; });
  std::vector<bool> overlapping(count, false);
  uint64_t reached = 0;
  for (const Span& span : spans) {
    if (span.start < reached) overlapping[span.index] = true;
    else reached = std::max(reached, span.end);
  }
  return overlapping;
}

}  // namespace

std::vector<bool> CkZip::FindOverlappingEntries(int fd, size_t maxEntries) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size < 0) return {};
  auto read = [fd](uint64_t offset, void* into, size_t count) { return ReadAt(fd, offset, into, count); };
  return OverlappingEntries(static_cast<uint64_t>(st.st_size), read, maxEntries);
}

CkZip::~CkZip() {
  CloseFolders();
  Close();
}

void CkZip::CloseFolders() {
  for (const auto& [path, fd] : m_folders) close(fd);
  m_folders.clear();
  m_folderOrder.clear();
}

namespace {

// The free names tried for a folder whose name a file takes.
constexpr int kFolderNamesTried = 1000;

// The folder of an entry below the base, walked to folder by folder from
// it; -1 with errno when one cannot be made or opened.
int WalkToFolder(int dirFd, std::vector<std::string>& parts) {
  int fd = dup(dirFd);
  int error = fd < 0 ? errno : 0;
  for (std::string& part : parts) {
    int next = fd < 0 ? -1 : OpenOrMakeFolder(fd, part);
    // A file or a link of the folder's name: the next free "_N" name.
    const std::string original = part;
    for (int n = 1; next < 0 && fd >= 0 && (errno == ENOTDIR || errno == ELOOP) && n <= kFolderNamesTried; ++n) {
      part = NumberedName(original, n);
      next = OpenOrMakeFolder(fd, part);
    }
    if (next < 0 && fd >= 0) error = errno;
    if (fd >= 0) close(fd);
    fd = next;
  }
  if (fd < 0) errno = error;
  return fd;
}

}  // namespace

int CkZip::EntryFolder(int dirFd, std::vector<std::string>& parts) {
  std::string key;
  for (const std::string& part : parts) key += part + '/';
  auto renamed = m_folderNames.find(key);
  auto found = m_folders.find(key);
  if (found != m_folders.end()) {
    if (renamed != m_folderNames.end()) parts = renamed->second;
    return found->second;
  }
  // Folders one by one below the base, each opened without following links.
  const std::vector<std::string> asked = parts;
  int fd = WalkToFolder(dirFd, parts);
  // Out of descriptors (others of the process hold them): the folders kept
  // open give theirs up, and the walk is made once more.
  if (fd < 0 && OutOfDescriptors(errno) && !m_folders.empty()) {
    CloseFolders();
    parts = asked;
    fd = WalkToFolder(dirFd, parts);
  }
  if (fd < 0) return -1;
  if (parts != asked) m_folderNames.emplace(key, parts);
  // Full: the folder opened longest ago makes room, the others stay open.
  if (m_folders.size() >= m_folderRoom && !m_folderOrder.empty()) {
    auto oldest = m_folders.find(m_folderOrder.front());
    close(oldest->second);
    m_folders.erase(oldest);
    m_folderOrder.pop_front();
  }
  m_folderOrder.push_back(key);
  m_folders.emplace(std::move(key), fd);
  return fd;
}

void CkZip::Close() {
  // An archive is only ever open once the library was loaded.
  if (m_zip) Zip()->zip_discard(m_zip);
  m_zip = nullptr;
  m_archive.reset();
}

namespace {

// The whole file read into memory when it is a regular file of at least
// an end record and at most `limit` bytes, read to its end; null otherwise
// (the archive is then read through the file).
std::unique_ptr<unsigned char[]> ReadArchive(int fd, uint64_t limit, uint64_t& bytes) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 22 || static_cast<uint64_t>(st.st_size) > limit)
    return nullptr;
  bytes = static_cast<uint64_t>(st.st_size);
  auto data = std::make_unique_for_overwrite<unsigned char[]>(static_cast<size_t>(bytes));
  if (!ReadAt(fd, 0, data.get(), static_cast<size_t>(bytes))) return nullptr;
  // Grown since: read through the file, which sees all of it.
  unsigned char more;
  if (pread(fd, &more, 1, static_cast<off_t>(bytes)) != 0) return nullptr;
  return data;
}

}  // namespace

bool CkZip::OpenZip(const char* path) {
  Close();
  m_refusals.clear();
  const ZipLibrary* lib = Zip();
  if (!lib) {
    m_error = std::string("Cannot open the archive ") + path + ": the zip library (libzip) is not installed";
    return false;
  }
  m_overlapping.clear();
  uint64_t bytes = 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    m_archive = ReadArchive(fd, MemoryBytes, bytes);
    if (!m_archive) m_overlapping = FindOverlappingEntries(fd, static_cast<size_t>(MaxEntries));
    close(fd);
  }
  if (m_archive) {
    const unsigned char* data = m_archive.get();
    auto read = [data, bytes](uint64_t offset, void* into, size_t count) {
      if (offset > bytes || count > bytes - offset) return false;
      // An empty central directory comes as an empty buffer, whose data
      // may be null: nothing is copied to it.
      if (count > 0) std::memcpy(into, data + offset, count);
      return true;
    };
    m_overlapping = OverlappingEntries(bytes, read, static_cast<size_t>(MaxEntries));
    zip_error_t error;
    lib->zip_error_init(&error);
    zip_source_t* source = lib->zip_source_buffer_create(data, bytes, 0, &error);
    if (source) {
      m_zip = lib->zip_open_from_source(source, ZIP_RDONLY, &error);
      if (!m_zip) lib->zip_source_free(source);
    }
    if (!m_zip) {
      m_error = std::string("Cannot open the archive ") + path + ": " + lib->zip_error_strerror(&error);
      lib->zip_error_fini(&error);
      m_archive.reset();
      m_overlapping.clear();
      return false;
    }
    lib->zip_error_fini(&error);
    m_archiveBytes = bytes;
    return true;
  }
  int code = 0;
  m_zip = lib->zip_open(path, ZIP_RDONLY, &code);
  if (!m_zip) {
    zip_error_t error;
    lib->zip_error_init_with_code(&error, code);
    m_error = std::string("Cannot open the archive ") + path + ": " + lib->zip_error_strerror(&error);
    lib->zip_error_fini(&error);
    m_overlapping.clear();
    return false;
  }
  struct stat st {};
  m_archiveBytes = stat(path, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  return true;
}

std::string CkZip::SafeEntryPath(const std::string& name, std::string& reason, bool* shortened) {
  std::string text = name;
  for (char& c : text)
    if (c == '\\') c = '/';
  if (text.empty()) {
    reason = "empty name";
    return {};
  }
  if (text[0] == '/') {
    reason = "absolute name";
    return {};
  }
  if (text.size() >= 2 && text[1] == ':' &&
      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    reason = "drive letter";
    return {};
  }
  std::string out;
  for (const std::string& part : SplitPath(text)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      reason = "\"..\" in the name";
      return {};
    }
    for (unsigned char c : part)
      if (c < 0x20 || c == 0x7F) {
        reason = "control character in the name";
        return {};
      }
    // A name the file system would show as another one is not unpacked:
    // blanks and dots at the end of a name are dropped where names are
    // shown the Windows way, so its path could not name it again (a name of
    // blanks alone would be no name, its path the folder above it). Names
    // are UTF-8 text here: the library converts code-page names and refuses
    // an archive whose UTF-8 names are not.
    if (part.back() == ' ' || part.back() == '.') {
      reason = "a name ending in a blank or a dot";
      return {};
    }
    // A name longer than the file system takes would fail the entry (and
    // with it the run): it is unpacked under its start, as extracted files
    // are named.
    std::string kept = CutName(part, kNameBytes);
    if (kept.empty()) {
      reason = "a name longer than a file name may be";
      return {};
    }
    if (shortened && kept.size() != part.size()) *shortened = true;
    if (!out.empty()) out += '/';
    out += kept;
  }
  if (out.empty()) reason = "empty name";
  return out;
}

namespace {

// The process's umask, read without changing it (umask(2) sets it, which
// another thread making a file meanwhile would see); -1 when unknown.
int CurrentUmask() {
  FILE* status = std::fopen("/proc/self/status", "re");
  if (!status) return -1;
  int mask = -1;
  char line[256];
  while (std::fgets(line, sizeof line, status)) {
    unsigned value = 0;
    if (std::sscanf(line, "Umask: %o", &value) == 1) {
      mask = static_cast<int>(value & 0777);
      break;
    }
  }
  std::fclose(status);
  return mask;
}

// Whether the folder holds nothing yet.
bool IsEmptyFolder(int dirFd) {
  const int fd = dup(dirFd);
  if (fd < 0) return false;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return false;
  }
  bool empty = true;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  closedir(dir);
  return empty;
}

// Whether every file unpacked into the folder, made with an output's mode,
// has that mode: the umask takes none of its bits, and no default ACL
// decides it instead, neither the folder's nor (the folder being empty,
// every folder below it is made here and inherits from it) one below.
bool MakesOutputMode(int dirFd) {
  const int mask = CurrentUmask();
  if (mask < 0 || (static_cast<unsigned>(mask) & kOutputFileMode) != 0) return false;
  errno = 0;
  if (fgetxattr(dirFd, "system.posix_acl_default", nullptr, 0) >= 0) return false;
  if (errno != ENODATA && errno != ENOTSUP) return false;
  return IsEmptyFolder(dirFd);
}

}  // namespace

int CkZip::Unzip(const char* folder) {
  if (!m_zip) {
    m_error = "No archive is open";
    return -1;
  }
  m_refusals.clear();
  m_renamings.clear();
  m_lastSuffix.clear();
  m_written.clear();
  std::string base = folder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  mkdir(base.c_str(), 0755);
  int dirFd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    m_error = "Cannot open the folder " + base + ": " + std::strerror(errno);
    return -1;
  }
  m_folderRoom = OpenFolderRoom();
  m_madeWithOutputMode = MakesOutputMode(dirFd);
  int written = 0;
  bool ok = true;
  int64_t count = Zip()->zip_get_num_entries(m_zip, 0);
  // A file per entry at most, and no more than the entry limit.
  if (count > 0) m_written.reserve(static_cast<size_t>(std::min<int64_t>(count, std::max(MaxEntries, 0))));
  for (int64_t i = 0; i < count && ok; ++i) {
    if (i >= MaxEntries) {
      m_refusals.push_back({std::to_string(count - i) + " entries",
                            "entry count limit (" + std::to_string(MaxEntries) + " entries per archive)",
                            Refusal::TooMany});
      break;
    }
    ok = UnzipEntry(dirFd, i, base, written);
  }
  CloseFolders();
  close(dirFd);
  return ok ? written : -1;
}

// One entry; false only when the archive itself cannot be read on.
bool CkZip::UnzipEntry(int dirFd, int64_t index, const std::string& folder, int& written) {
  const ZipLibrary* lib = Zip();
  // Names are CP437 unless the entry is flagged UTF-8.
  const char* raw = lib->zip_get_name(m_zip, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_STRICT);
  std::string name = raw ? raw : "";
  zip_stat_t st;
  lib->zip_stat_init(&st);
  if (lib->zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &st) != 0) {
    m_error = std::string("Cannot read entry ") + std::to_string(index) + ": " + lib->zip_strerror(m_zip);
    return false;
  }
  std::string reason;
  bool shortened = false;
  std::string rel = SafeEntryPath(name, reason, &shortened);
  if (rel.empty()) {
    m_refusals.push_back({name, reason});
    return true;
  }
  bool isFolder = !name.empty() && (name.back() == '/' || name.back() == '\\');
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (lib->zip_file_get_external_attributes(m_zip, static_cast<zip_uint64_t>(index), 0, &opsys, &attributes) == 0 &&
      opsys == ZIP_OPSYS_UNIX) {
    // Writers often leave the type bits out: no type is a regular file.
    mode_t mode = attributes >> 16;
    if ((mode & S_IFMT) == 0) {
    } else if (S_ISDIR(mode)) {
      isFolder = true;
    } else if (S_ISLNK(mode)) {
      m_refusals.push_back({name, "symbolic link"});
      return true;
    } else if (!S_ISREG(mode)) {
      m_refusals.push_back({name, "not a regular file"});
      return true;
    }
  }
  if (!isFolder && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
    m_refusals.push_back({name, "encrypted"});
    return true;
  }
  // One compressed stream named from many entries would be written once
  // per entry: only the first of them is unpacked.
  if (!isFolder && static_cast<size_t>(index) < m_overlapping.size() && m_overlapping[static_cast<size_t>(index)]) {
    m_refusals.push_back({name, "its data overlaps another entry's", Refusal::Overlapping});
    return true;
  }

  std::string path = folder + "/" + rel;
  // The entry is written through folder handles, which reach any depth; a
  // path that the system cannot take would leave a file nothing can name.
  if (path.size() >= PATH_MAX) {
    m_refusals.push_back({name, "a path longer than the system takes"});
    return true;
  }
  // Asked before anything is made for the entry, its folders included.
  if (!isFolder && OnStartFile && !OnStartFile(path)) return true;
  std::vector<std::string> parts = SplitPath(rel);
  std::string leaf = isFolder ? std::string() : parts.back();
  if (!isFolder) parts.pop_back();
  const size_t folderCount = parts.size();
  int fd = EntryFolder(dirFd, parts);
  if (fd < 0) {
    // Running out of descriptors is no fault of the folder: said as what
    // it is.
    const int error = errno;
    m_refusals.push_back(
        {name, OutOfDescriptors(error) ? std::strerror(error) : "its folder cannot be made", Refusal::NotWritten});
    return true;
  }
  if (isFolder) return true;
  // Under a folder that took another name: the entry's path says it.
  bool folderMoved = false;
  if (parts.size() == folderCount) {
    std::string moved;
    for (const std::string& part : parts) moved += part + '/';
    moved += leaf;
    folderMoved = moved != rel;
    if (folderMoved) path = folder + "/" + moved;
  }
  // Exclusive: a second entry of the same name, or anything planted there,
  // is never overwritten or followed. The bytes go to a file without a name
  // in the folder, linked under the entry's name only when whole (one step
  // in the folder, and nothing left by a killed run); where the file system
  // makes none, to a hidden part file renamed then. The link and the rename
  // refuse a name that exists, so the name is not probed first (a probe per
  // entry was a system call per file for the rare duplicate); a name taken
  // gives the file the next free "_N" name, as extracted files get.
  int out = CreateUnnamedFileAt(fd, kOutputFileMode);
  const bool unnamed = out >= 0;
  const std::string part = unnamed ? std::string() : PartFileLeaf(leaf);
  if (!unnamed) out = openat(fd, part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kOutputFileMode);
  if (out < 0) {
    m_refusals.push_back({name, std::strerror(errno), Refusal::NotWritten});
    return true;
  }
  // Every file unpacked is a new output, and has an output's mode whatever
  // the umask took from it (it took nothing when made so).
  if (!m_madeWithOutputMode) fchmod(out, kOutputFileMode);
  MD5Digest digest;
  uint64_t stored = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  if (m_archiveBytes && (stored == 0 || stored > m_archiveBytes)) stored = m_archiveBytes;
  zip_file_t* in = lib->zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
  std::string failure;
  uint64_t soFar = 0;
  if (!in) {
    failure = lib->zip_strerror(m_zip);
  } else {
    std::vector<char>& buffer = m_buffer;
    if (buffer.size() != kBlock) buffer.resize(kBlock);
    for (;;) {
      zip_int64_t n = lib->zip_fread(in, buffer.data(), buffer.size());
      if (n < 0) {
        failure = lib->zip_file_strerror(in);
        break;
      }
      if (n == 0) break;
      if (OnBytes && !OnBytes(path, soFar, static_cast<uint64_t>(n), stored)) {
        failure = "limit";
        break;
      }
      for (zip_int64_t done = 0; done < n;) {
        ssize_t w = write(out, buffer.data() + done, static_cast<size_t>(n - done));
        if (w <= 0) {
          failure = std::strerror(errno);
          break;
        }
        done += w;
      }
      if (!failure.empty()) break;
      digest.Update(buffer.data(), static_cast<size_t>(n));
      soFar += static_cast<uint64_t>(n);
    }
    lib->zip_fclose(in);
  }
  // A file without a name is named while still open (the descriptor is
  // what names it); a part file is closed before it is renamed.
  if (!unnamed && close(out) != 0 && failure.empty()) failure = std::strerror(errno);
  std::string placed = leaf;
  if (failure.empty()) {
    auto place = [&](const std::string& as) {
      return unnamed ? LinkUnnamedFileAt(out, fd, as) : RenameFileAt(fd, part, as, false);
    };
    int err = place(placed);
    if (err == EEXIST) {
      // Probing on from the last number this archive gave the name, so
      // thousands of entries of one name cost no more than as many names.
      int& n = m_lastSuffix[rel];
      do {
        placed = NumberedName(leaf, ++n);
        err = place(placed);
      } while (err == EEXIST && n < INT_MAX);
    }
    if (err) failure = std::strerror(err);
  }
  if (unnamed && close(out) != 0 && failure.empty()) {
    failure = std::strerror(errno);
    unlinkat(fd, placed.c_str(), 0);
  }
  if (!failure.empty()) {
    if (!unnamed) unlinkat(fd, part.c_str(), 0);
    // A limit is recorded by the hook itself.
    if (failure != "limit") m_refusals.push_back({name, failure, Refusal::NotWritten});
  } else {
    std::string why = placed != leaf ? "a file of that name exists" : "";
    if (folderMoved) why += std::string(why.empty() ? "" : "; ") + "a file of its folder's name exists";
    if (shortened)
      why += std::string(why.empty() ? "" : "; ") + "a name longer than " + std::to_string(kNameBytes) + " bytes";
    if (placed != leaf) path.replace(path.size() - leaf.size(), leaf.size(), placed);
    if (!why.empty()) m_renamings.push_back({name, path.substr(folder.size() + 1), why});
    Written file;
    file.Path = path;
    file.Bytes = soFar;
    digest.Finish(file.Md5);
    m_written.push_back(std::move(file));
    ++written;
  }
  return true;
}
