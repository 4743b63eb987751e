// A file stream for the engine with a bounded cache of the blocks it read.
//
// Everything here runs inside the engine's error frames, whose errors are
// long jumps: the functions hold nothing with a destructor, and the state
// is plain memory from the engine's allocator.
#include "pd/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "win/FsPath.h"

namespace {

struct Block {
  int64_t index;        // the block's number in the file, -1 while it holds nothing
  size_t length;        // bytes read; less than the block size at the end of the file
  unsigned char* data;  // allocated on first use
  uint64_t lastUse;
};

struct CachedFile {
  int fd;
  size_t blockSize;
  size_t count;
  Block* blocks;
  Block* current;  // the block the stream's read pointers are in, if any
  uint64_t clock;
  size_t reads;
  host::FileMask mask;
  // The file's size when the stream was given all of it already read; -1
  // when the file is asked.
  int64_t knownSize;
  // Where the read pointers rest when there are no bytes to read (at the
  // end of the file, after a seek). They must point into memory: the
  // engine's lexer steps back over the byte it last read even when the
  // read met the end of the file, as its own file streams allow, and a
  // step back from a null pointer is a wild one. A byte stepped back to
  // here reads as 0.
  unsigned char rest[1];
};

void PointAtRest(fz_stream* stm, CachedFile* file) {
  file->rest[0] = 0;
  stm->rp = stm->wp = file->rest + 1;
}

void DropCachedFile(fz_context* ctx, void* state) {
  CachedFile* file = static_cast<CachedFile*>(state);
  if (file->fd >= 0) ::close(file->fd);
  for (size_t i = 0; i < file->count; ++i) fz_free(ctx, file->blocks[i].data);
  fz_free(ctx, file->blocks);
  fz_free(ctx, file);
}

// The block as holding `got` bytes of the file from the block number on,
// with the masked ones blanked.
void Fill(CachedFile* file, Block* block, int64_t index, size_t got) {
  const int64_t offset = index * static_cast<int64_t>(file->blockSize);
  for (int i = 0; i < file->mask.count; ++i) {
    const host::FileMask::Range& r = file->mask.ranges[i];
    const int64_t from = r.from > offset ? r.from : offset;
    const int64_t to = r.to < offset + static_cast<int64_t>(got) ? r.to : offset + static_cast<int64_t>(got);
    if (from < to) std::memset(block->data + (from - offset), ' ', static_cast<size_t>(to - from));
  }
  block->index = index;
  block->length = got;
  block->lastUse = ++file->clock;
}

// The block holding the given block number, read from the file unless it
// is in the cache already.
Block* FetchBlock(fz_context* ctx, CachedFile* file, int64_t index) {
  Block* victim = nullptr;
  for (size_t i = 0; i < file->count; ++i) {
    Block* b = &file->blocks[i];
    if (b->index == index) {
      b->lastUse = ++file->clock;
      return b;
    }
    // An empty slot first, else the one used longest ago.
    if (!victim || (victim->index >= 0 && (b->index < 0 || b->lastUse < victim->lastUse))) victim = b;
  }
  // The victim's old contents are gone from here on, whatever the read
  // gives: the stream's pointers into it are replaced by the caller.
  victim->index = -1;
  victim->length = 0;
  if (file->current == victim) file->current = nullptr;
  if (!victim->data) victim->data = static_cast<unsigned char*>(fz_malloc(ctx, file->blockSize));
  const int64_t offset = index * static_cast<int64_t>(file->blockSize);
  size_t got = 0;
  while (got < file->blockSize) {
    ssize_t n = ::pread(file->fd, victim->data + got, file->blockSize - got, offset + static_cast<int64_t>(got));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      fz_throw(ctx, FZ_ERROR_GENERIC, "cannot read from file: %s", std::strerror(errno));
    }
    got += static_cast<size_t>(n);
  }
  ++file->reads;
  Fill(file, victim, index, got);
  return victim;
}

// Points the stream at the block holding the offset, from the offset on.
bool PointInto(fz_stream* stm, Block* b, size_t blockSize, int64_t offset) {
  const int64_t start = b->index * static_cast<int64_t>(blockSize);
  if (b->index < 0 || offset < start || offset >= start + static_cast<int64_t>(b->length)) return false;
  stm->rp = b->data + (offset - start);
  stm->wp = b->data + b->length;
  stm->pos = start + static_cast<int64_t>(b->length);
  return true;
}

int NextFromCache(fz_context* ctx, fz_stream* stm, size_t) {
  CachedFile* file = static_cast<CachedFile*>(stm->state);
  // Here the read pointers are used up: stm->pos is the offset of the
  // next byte wanted.
  const int64_t offset = stm->pos;
  if (offset < 0) return EOF;
  Block* b = FetchBlock(ctx, file, offset / static_cast<int64_t>(file->blockSize));
  if (!PointInto(stm, b, file->blockSize, offset)) {
    // Beyond the end of the file.
    PointAtRest(stm, file);
    return EOF;
  }
  file->current = b;
  return *stm->rp++;
}

void SeekInCache(fz_context* ctx, fz_stream* stm, int64_t offset, int whence) {
  CachedFile* file = static_cast<CachedFile*>(stm->state);
  if (whence == SEEK_END && file->knownSize >= 0) {
    offset += file->knownSize;
  } else if (whence == SEEK_END) {
    struct stat st;
    if (::fstat(file->fd, &st) != 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek: %s", std::strerror(errno));
    offset += st.st_size;
  } else if (whence == SEEK_CUR) {
    offset += stm->pos - (stm->wp - stm->rp);
  }
  if (offset < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek to before the start of the file");
  // A jump within the block at hand costs nothing.
  if (file->current && PointInto(stm, file->current, file->blockSize, offset)) return;
  PointAtRest(stm, file);
  stm->pos = offset;
}

}  // namespace

namespace host {

bool FileMask::Add(int64_t from, int64_t to) {
  if (count == kMostRanges || from >= to) return false;
  ranges[count++] = Range{from, to};
  return true;
}

bool FileMask::Covers(int64_t offset) const {
  for (int i = 0; i < count; ++i)
    if (offset >= ranges[i].from && offset < ranges[i].to) return true;
  return false;
}

fz_stream* OpenCachedFileStream(fz_context* ctx, const char* path, size_t blockSize, size_t blocks,
                                const FileMask* mask) {
  int fd = OpenRegularFile(path, O_RDONLY);
  if (fd < 0)
    fz_throw(ctx, FZ_ERROR_GENERIC, "cannot open %s: %s", path,
             errno == ENODEV ? "not a regular file" : std::strerror(errno));
  return OpenCachedFileStreamOn(ctx, fd, nullptr, 0, false, blockSize, blocks, mask);
}

fz_stream* OpenCachedFileStreamOn(fz_context* ctx, int fd, const unsigned char* head, size_t headBytes, bool whole,
                                  size_t blockSize, size_t blocks, const FileMask* mask) {
  if (blockSize == 0) blockSize = 1;
  if (blocks == 0) blocks = 1;
  CachedFile* file = nullptr;
  fz_var(file);
  fz_try(ctx) {
    file = static_cast<CachedFile*>(fz_calloc(ctx, 1, sizeof(CachedFile)));
    file->fd = fd;
    file->knownSize = head && whole ? static_cast<int64_t>(headBytes) : -1;
    file->blockSize = blockSize;
    file->blocks = static_cast<Block*>(fz_calloc(ctx, blocks, sizeof(Block)));
    file->count = blocks;
    if (mask) file->mask = *mask;
    for (size_t i = 0; i < blocks; ++i) file->blocks[i].index = -1;
    // The first block, when the bytes read already make all of it (or
    // all the file there is), is not read again.
    if (head && (headBytes >= blockSize || whole)) {
      const size_t got = headBytes < blockSize ? headBytes : blockSize;
      Block* first = &file->blocks[0];
      first->data = static_cast<unsigned char*>(fz_malloc(ctx, blockSize));
      std::memcpy(first->data, head, got);
      Fill(file, first, 0, got);
    }
  }
  fz_catch(ctx) {
    if (file) {
      if (file->blocks) fz_free(ctx, file->blocks[0].data);
      fz_free(ctx, file->blocks);
      fz_free(ctx, file);
    }
    ::close(fd);
    fz_rethrow(ctx);
  }
  // The stream drops the state (closing the file) should it fail itself.
  fz_stream* stm = fz_new_stream(ctx, file, NextFromCache, DropCachedFile);
  stm->seek = SeekInCache;
  PointAtRest(stm, file);
  return stm;
}

size_t CachedFileStreamReads(fz_stream* stm) {
  if (!stm || stm->next != NextFromCache) return 0;
  return static_cast<CachedFile*>(stm->state)->reads;
}

}  // namespace host
