// The stream the engine reads an open document through.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {
#include <mupdf/fitz.h>
}

namespace host {

// The engine reads a document lazily and jumps about in it: one object
// here, its stream there, back to the fonts at the start. Through a plain
// file every jump is a seek and a fresh read of a small buffer, three
// system calls per object. This stream keeps the blocks it has read (the
// least recently used one makes room when all are taken), so a document
// read in page order is read from the disk about once, while the memory
// held stays bounded whatever the file's size. The file stays open until
// the stream is dropped.
// A page's reading touches a few places of the file at once (its object,
// its contents, an object stream), and the engine keeps every object it
// parsed, so blocks are read again only for streams: eight blocks hold
// that. Every slot is filled before one is reused, so a larger cache was
// simply held whole for the life of the document (2 MiB for any file of
// that size or more, a tenth of a text search's memory).
constexpr size_t kFileStreamBlockSize = 64 * 1024;
constexpr size_t kFileStreamBlocks = 8;

// Byte ranges of the file the engine is not to see: each reads as spaces,
// so every other byte keeps its offset. A damaged file is opened through
// one: the end it would read its cross-reference from, the broken object
// its repair stopped in (pd/RawFile.h). Plain memory, as it is copied
// inside the engine's frames.
struct FileMask {
  static constexpr int kMostRanges = 16;
  struct Range {
    int64_t from, to;  // [from, to)
  };
  Range ranges[kMostRanges];
  int count = 0;
  // False when the mask is full or the range is empty.
  bool Add(int64_t from, int64_t to);
  bool Covers(int64_t offset) const;
};

// Raises the engine's error when the file cannot be opened. blockSize and
// blocks are at least 1. The mask, when given, is copied.
fz_stream* OpenCachedFileStream(fz_context* ctx, const char* path, size_t blockSize = kFileStreamBlockSize,
                                size_t blocks = kFileStreamBlocks, const FileMask* mask = nullptr);

// The same over a descriptor already open, which the stream takes (it is
// closed with the stream, and when this fails). `head` holds the first
// headBytes of the file, read already through the descriptor (all of it
// when `whole`): the first block is taken from them instead of being read
// again, when they fill it. Given all of the file, the stream reads
// nothing more of it, and takes its end from them.
fz_stream* OpenCachedFileStreamOn(fz_context* ctx, int fd, const unsigned char* head, size_t headBytes, bool whole,
                                  size_t blockSize = kFileStreamBlockSize, size_t blocks = kFileStreamBlocks,
                                  const FileMask* mask = nullptr);

// The number of reads from the file the stream has made so far; 0 for a
// stream of another kind.
size_t CachedFileStreamReads(fz_stream* stm);

}  // namespace host
