#include "win/ZipKit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>

#include "win/FsPath.h"
#include "win/LateLibrary.h"

namespace {

// libzip (and the cryptography library behind it) is loaded when the first
// archive is opened.
#define FOLINAR_ZIP_FUNCTIONS(X)                                                                                  \
  X(zip_open) X(zip_discard) X(zip_error_init_with_code) X(zip_error_strerror) X(zip_error_fini) X(zip_strerror) \
  X(zip_get_num_entries) X(zip_get_name) X(zip_stat_init) X(zip_stat_index) X(zip_file_get_external_attributes)   \
  X(zip_fopen_index) X(zip_fread) X(zip_file_strerror) X(zip_fclose)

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

}  // namespace

CkZip::~CkZip() { Close(); }

void CkZip::Close() {
  // An archive is only ever open once the library was loaded.
  if (m_zip) Zip()->zip_discard(m_zip);
  m_zip = nullptr;
}

bool CkZip::OpenZip(const char* path) {
  Close();
  m_refusals.clear();
  const ZipLibrary* lib = Zip();
  if (!lib) {
    m_error = std::string("Cannot open the archive ") + path + ": the zip library (libzip) is not installed";
    return false;
  }
  int code = 0;
  m_zip = lib->zip_open(path, ZIP_RDONLY, &code);
  if (!m_zip) {
    zip_error_t error;
    lib->zip_error_init_with_code(&error, code);
    m_error = std::string("Cannot open the archive ") + path + ": " + lib->zip_error_strerror(&error);
    lib->zip_error_fini(&error);
    return false;
  }
  struct stat st {};
  m_archiveBytes = stat(path, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  return true;
}

std::string CkZip::SafeEntryPath(const std::string& name, std::string& reason) {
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
  if (text.size() >= 2 && text[1] == ':' && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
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
    if (!out.empty()) out += '/';
    out += part;
  }
  if (out.empty()) reason = "empty name";
  return out;
}

int CkZip::Unzip(const char* folder) {
  if (!m_zip) {
    m_error = "No archive is open";
    return -1;
  }
  m_refusals.clear();
  std::string base = folder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  mkdir(base.c_str(), 0755);
  int dirFd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    m_error = "Cannot open the folder " + base + ": " + std::strerror(errno);
    return -1;
  }
  int written = 0;
  bool ok = true;
  int64_t count = Zip()->zip_get_num_entries(m_zip, 0);
  for (int64_t i = 0; i < count && ok; ++i) {
    if (i >= MaxEntries) {
      m_refusals.push_back({std::to_string(count - i) + " entries",
                            "entry count limit (" + std::to_string(MaxEntries) + " entries per archive)"});
      break;
    }
    ok = UnzipEntry(dirFd, i, base, written);
  }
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
  std::string rel = SafeEntryPath(name, reason);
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

  // Folders one by one below the base, each opened without following links.
  std::vector<std::string> parts = SplitPath(rel);
  std::string leaf = isFolder ? std::string() : parts.back();
  if (!isFolder) parts.pop_back();
  int fd = dup(dirFd);
  for (const std::string& part : parts) {
    int next = fd < 0 ? -1 : OpenOrMakeFolder(fd, part);
    if (fd >= 0) close(fd);
    fd = next;
  }
  if (fd < 0) {
    m_refusals.push_back({name, "its folder cannot be made"});
    return true;
  }
  if (isFolder) {
    close(fd);
    return true;
  }
  std::string path = folder + "/" + rel;
  if (OnStartFile && !OnStartFile(path)) {
    close(fd);
    return true;
  }
  // Exclusive: a second entry of the same name, or anything planted there,
  // is never overwritten or followed. The bytes go to a hidden part file
  // that takes the entry's name only when whole.
  struct stat existing {};
  const std::string part = PartFileLeaf(leaf);
  int out = fstatat(fd, leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0
                ? (errno = EEXIST, -1)
                : openat(fd, part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) {
    int err = errno;
    close(fd);
    m_refusals.push_back({name, err == EEXIST ? "a file of that name exists" : std::strerror(err)});
    return true;
  }
  uint64_t stored = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  if (m_archiveBytes && (stored == 0 || stored > m_archiveBytes)) stored = m_archiveBytes;
  zip_file_t* in = lib->zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
  std::string failure;
  if (!in) {
    failure = lib->zip_strerror(m_zip);
  } else {
    std::vector<char> buffer(kBlock);
    uint64_t soFar = 0;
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
      soFar += static_cast<uint64_t>(n);
    }
    lib->zip_fclose(in);
  }
  if (close(out) != 0 && failure.empty()) failure = std::strerror(errno);
  if (failure.empty()) {
    int err = RenameFileAt(fd, part, leaf, false);
    if (err) failure = err == EEXIST ? "a file of that name exists" : std::strerror(err);
  }
  if (!failure.empty()) {
    unlinkat(fd, part.c_str(), 0);
    // A limit is recorded by the hook itself.
    if (failure != "limit") m_refusals.push_back({name, failure});
  } else {
    ++written;
  }
  close(fd);
  return true;
}
