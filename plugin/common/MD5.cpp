#include "MD5.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "Filename.h"
#include "StringUtils.h"
#include "win/FsPath.h"
#include "win/MD5Digest.h"

namespace {

// Blocks of 4098 bytes, as the digest has always been read.
constexpr size_t kBlockSize = 4098;

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};

std::string FsOf(const CStringW& path) {
  CStringW longPath;
  ToLongPath(path, longPath);
  return FsPathFromWin(longPath);
}

}  // namespace

CKVLMD5::CKVLMD5() {
  auto provider = std::make_unique<MD5Digest>();
  if (provider->IsAvailable()) m_provider = std::move(provider);
}

CKVLMD5::~CKVLMD5() = default;

CStringA CKVLMD5::FormatMD5Hash(const BYTE* digest, CStringA& out, bool upperCase) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  for (int i = 0; digest && i < MD5Digest::DIGEST_SIZE; ++i) {
    text += digits[digest[i] >> 4];
    text += digits[digest[i] & 0x0F];
  }
  out = CStringA(text);
  return out;
}

bool CKVLMD5::Digest(const BYTE* data, size_t count, CStringA& out) {
  out.Empty();
  BYTE digest[MD5Digest::DIGEST_SIZE];
  if (!m_provider) return false;
  if (!m_provider->Update(data, count) || !m_provider->Finish(digest)) {
    m_provider->Reset();
    return false;
  }
  FormatMD5Hash(digest, out, false);
  return true;
}

bool CKVLMD5::GetStringMD5(const CStringW& text, CStringA& out) {
  std::string bytes;
  bytes.reserve(text.GetLength() * 2);
  for (char16_t u : text.GetStdString()) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return Digest(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), out);
}

bool CKVLMD5::GetDataMD5(const BYTE* data, DWORD count, CStringA& out) {
  if (!data && count) {
    out.Empty();
    return false;
  }
  return Digest(data, count, out);
}

bool CKVLMD5::GetFileMD5(const CStringW& path, CStringW& out, bool sideFile, ULONGLONG* byteCount) {
  out.Empty();
  if (byteCount) *byteCount = 0;
  if (path.IsEmpty()) return false;
  int fd = OpenRegularFile(FsOf(path), O_RDONLY);
  std::unique_ptr<FILE, FileCloser> file(fd < 0 ? nullptr : fdopen(fd, "rb"));
  if (!file) {
    if (fd >= 0) close(fd);
    return false;
  }
  auto block = std::make_unique_for_overwrite<BYTE[]>(kBlockSize);
  ULONGLONG total = 0;
  bool hashing = m_provider != nullptr;
  for (;;) {
    size_t got = std::fread(block.get(), 1, kBlockSize, file.get());
    if (got == 0) break;
    total += got;
    if (hashing) hashing = m_provider->Update(block.get(), got);
  }
  // A read that failed part-way (or a folder) is not a digest of the file.
  if (std::ferror(file.get())) {
    if (m_provider) m_provider->Reset();
    return false;
  }
  file.reset();
  if (byteCount) *byteCount = total;

  BYTE digest[MD5Digest::DIGEST_SIZE];
  if (!hashing || !m_provider->Finish(digest)) {
    if (m_provider) m_provider->Reset();
    return true;  // read, but no digest
  }
  out = HexDigits(digest, sizeof digest);
  if (sideFile) {
    // Written beside and renamed into place: a symbolic link standing under
    // the side file's name is replaced, not written through. It holds the
    // same digits, formatted as the ASCII bytes they are there.
    FileReplacement side(FsOf(path + u".md5"));
    CStringA digits;
    FormatMD5Hash(digest, digits, false);
    if (!side.error() && WriteAllToFd(side.fd(), digits.GetString(), static_cast<size_t>(digits.GetLength())))
      side.Commit(false);
  }
  return true;
}
