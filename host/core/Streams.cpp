// Streams: sequential reading or writing over an open file, over memory,
// or (for the host's own code) into a string.
//
// File streams start at the file's current position and move it as they
// go; closing a stream leaves the file open, its owner closes it. They
// read and write straight through the file, so a write error raises
// fileErrWrite at the call that meets it (the buffer size is accepted and
// not needed). A memory read stream borrows the caller's bytes, which must
// outlive it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include <sys/mman.h>

#include "FileSys.h"
#include "HostCore.h"

struct _t_ASStmRec {
  virtual ~_t_ASStmRec() = default;
  // Each answers the bytes moved; reading short means the end was reached.
  virtual size_t Read(char*, size_t) { host::Raise(genErrBadParm); }
  virtual size_t Write(const char*, size_t) { host::Raise(genErrBadParm); }
};

namespace {

struct FileReadStm : _t_ASStmRec {
  explicit FileReadStm(ASFile f) : file(f) {}
  size_t Read(char* p, size_t n) override {
    size_t done = 0;
    while (done < n) {
      auto chunk = static_cast<ASTArraySize>(std::min<size_t>(n - done, 1u << 30));
      ASTArraySize got = hostimpl::ASFileRead(file, p + done, chunk);
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  }
  ASFile file;
};

struct FileWriteStm : _t_ASStmRec {
  explicit FileWriteStm(ASFile f) : file(f) {}
  size_t Write(const char* p, size_t n) override {
    size_t done = 0;
    while (done < n) {
      auto chunk = static_cast<ASTArraySize>(std::min<size_t>(n - done, 1u << 30));
      if (hostimpl::ASFileWrite(file, p + done, chunk) != chunk) host::Raise(fileErrWrite);
      done += static_cast<size_t>(chunk);
    }
    return done;
  }
  ASFile file;
};

struct MemReadStm : _t_ASStmRec {
  MemReadStm(const char* d, size_t n) : data(d), size(n) {}
  size_t Read(char* p, size_t n) override {
    size_t take = std::min(n, size - pos);
    if (take) std::memcpy(p, data + pos, take);
    pos += take;
    return take;
  }
  const char* data;
  size_t size, pos = 0;
};

// A read stream over bytes it owns (the decoded data of a Cos stream).
struct OwnedMemReadStm : MemReadStm {
  explicit OwnedMemReadStm(std::string d) : MemReadStm(nullptr, 0), bytes(std::move(d)) {
    data = bytes.data();
    size = bytes.size();
  }
  std::string bytes;
};

struct ReaderStm : _t_ASStmRec {
  ReaderStm(std::function<size_t(char*, size_t)> r, std::function<void()> c)
      : reader(std::move(r)), closer(std::move(c)) {}
  ~ReaderStm() override {
    if (closer) closer();
  }
  size_t Read(char* p, size_t n) override { return ended ? 0 : Note(reader(p, n), n); }
  size_t Note(size_t got, size_t asked) {
    if (got < asked) ended = true;
    return got;
  }
  std::function<size_t(char*, size_t)> reader;
  std::function<void()> closer;
  bool ended = false;
};

struct StringWriteStm : _t_ASStmRec {
  explicit StringWriteStm(std::string* o) : out(o) {}
  size_t Write(const char* p, size_t n) override {
    try {
      out->append(p, n);
    } catch (const std::bad_alloc&) {
      host::Raise(genErrNoMemory);
    }
    return n;
  }
  std::string* out;
};

template <class T, class... Args>
ASStm NewStm(Args... args) {
  try {
    return new T(args...);
  } catch (const std::bad_alloc&) {
    host::Raise(genErrNoMemory);
  }
}

// The byte count of nItems items, or a bad parameter when it cannot be one.
size_t ByteCount(ASTArraySize itemSize, ASTArraySize nItems) {
  if (itemSize < 0 || nItems < 0) host::Raise(genErrBadParm);
  if (itemSize && static_cast<size_t>(nItems) > std::numeric_limits<size_t>::max() / static_cast<size_t>(itemSize))
    host::Raise(genErrBadParm);
  return static_cast<size_t>(itemSize) * static_cast<size_t>(nItems);
}

void NeedOpenFile(ASFile f) {
  if (host::FileDescriptor(f) < 0) host::Raise(genErrBadParm);
}

}  // namespace

namespace host {

ASStm StringStmWrOpen(std::string* out) {
  if (!out) Raise(genErrBadParm);
  return NewStm<StringWriteStm>(out);
}

ASStm OwnedMemStmRdOpen(std::string bytes) {
  try {
    return new OwnedMemReadStm(std::move(bytes));
  } catch (const std::bad_alloc&) {
    Raise(genErrNoMemory);
  }
}

ASStm ReaderStmRdOpen(std::function<size_t(char*, size_t)> reader, std::function<void()> closer) {
  if (!reader) Raise(genErrBadParm);
  try {
    return new ReaderStm(std::move(reader), std::move(closer));
  } catch (const std::bad_alloc&) {
    if (closer) closer();
    Raise(genErrNoMemory);
  }
}

}  // namespace host

namespace host {

void StreamText::Free::operator()(char* p) const { std::free(p); }

void StreamText::Allocate(size_t n) {
  constexpr size_t kHugePage = 2u << 20;
  char* p = nullptr;
  if (n >= kHugePage) {
    size_t whole = (n + kHugePage - 1) / kHugePage * kHugePage;
    p = static_cast<char*>(std::aligned_alloc(kHugePage, whole));
    // Only advice: without it the pages are ordinary ones.
    if (p) ::madvise(p, whole, MADV_HUGEPAGE);
  }
  if (!p) p = static_cast<char*>(std::malloc(n ? n : 1));
  if (!p) Raise(genErrNoMemory);
  bytes.reset(p);
  size = 0;
}

bool TakeWholeStream(ASStm stm, size_t limit, StreamText& out) {
  if (auto* memory = dynamic_cast<MemReadStm*>(stm)) {
    size_t n = memory->size - memory->pos;
    if (n > limit) Raise(fileErrBadFile);
    out.Allocate(n);
    if (n) std::memcpy(out.bytes.get(), memory->data + memory->pos, n);
    out.size = n;
    memory->pos = memory->size;
    return true;
  }
  auto* file = dynamic_cast<FileReadStm*>(stm);
  if (!file) return false;
  ASFilePos at = hostimpl::ASFileGetPos(file->file);
  ASFilePos end = hostimpl::ASFileGetEOF(file->file);
  size_t n = end > at ? static_cast<size_t>(end - at) : 0;
  if (n > limit) Raise(fileErrBadFile);
  // One more byte than the file holds: reading it tells a file that grew
  // meanwhile, whose end this read has not reached.
  StreamText read;
  read.Allocate(n + 1);
  size_t got = file->Read(read.bytes.get(), n + 1);
  if (got > n) {
    // Rare: give back what was read as the start of a stream read on.
    hostimpl::ASFileSetPos(file->file, at);
    return false;
  }
  read.size = got;
  out = std::move(read);
  return true;
}

}  // namespace host

namespace hostimpl {

ASStm ASFileStmRdOpen(ASFile afile, ASSize_t) {
  NeedOpenFile(afile);
  return NewStm<FileReadStm>(afile);
}

ASStm ASFileStmWrOpen(ASFile afile, ASSize_t) {
  NeedOpenFile(afile);
  return NewStm<FileWriteStm>(afile);
}

ASStm ASMemStmRdOpen(const char* data, ASSize_t len) {
  if (!data && len) host::Raise(genErrBadParm);
  return NewStm<MemReadStm>(data, static_cast<size_t>(len));
}

// Answers the number of whole items read.
ASTArraySize ASStmRead(char* ptr, ASTArraySize itemSize, ASTArraySize nItems, ASStm stm) {
  size_t n = ByteCount(itemSize, nItems);
  if (!stm || (!ptr && n)) host::Raise(genErrBadParm);
  if (n == 0) return 0;
  return static_cast<ASTArraySize>(stm->Read(ptr, n) / static_cast<size_t>(itemSize));
}

ASTArraySize ASStmWrite(const char* ptr, ASTArraySize itemSize, ASTArraySize nItems, ASStm stm) {
  size_t n = ByteCount(itemSize, nItems);
  if (!stm || (!ptr && n)) host::Raise(genErrBadParm);
  if (n == 0) return 0;
  return static_cast<ASTArraySize>(stm->Write(ptr, n) / static_cast<size_t>(itemSize));
}

void ASStmClose(ASStm stm) { delete stm; }

}  // namespace hostimpl
