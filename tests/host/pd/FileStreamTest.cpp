// The cached file stream the engine reads documents through: every mix of
// seeks and reads gives the file's bytes at the right offsets whatever the
// block size and count, the cache spares the reads it should and no more
// memory than its blocks, and a missing or shrunken file is an error or an
// end of file, never a crash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "pd/Engine.h"
#include "pd/FileStream.h"

namespace {

std::string Bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

// Engine calls, each in a frame of its own with plain results.
// With a head (headBytes not -1), the stream is opened on a descriptor and
// given the file's first headBytes as read already (all of the file when
// they are as many as it has).
fz_stream* Open(const std::string& path, size_t blockSize, size_t blocks, std::string* error, long headBytes = -1,
                const host::FileMask* mask = nullptr) {
  fz_context* ctx = host::Engine();
  fz_stream* stm = nullptr;
  std::string head;
  int fd = -1;
  if (headBytes >= 0) {
    head = testsupport::ReadFile(path);
    const bool whole = static_cast<size_t>(headBytes) >= head.size();
    head.resize(std::min(head.size(), static_cast<size_t>(headBytes)));
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    fz_try(ctx) {
      stm = host::OpenCachedFileStreamOn(ctx, fd, reinterpret_cast<const unsigned char*>(head.data()), head.size(),
                                         whole, blockSize, blocks, mask);
    }
    fz_catch(ctx) {
      *error = fz_caught_message(ctx);
      stm = nullptr;
    }
    return stm;
  }
  fz_try(ctx) { stm = host::OpenCachedFileStream(ctx, path.c_str(), blockSize, blocks, mask); }
  fz_catch(ctx) {
    *error = fz_caught_message(ctx);
    stm = nullptr;
  }
  return stm;
}

bool Seek(fz_stream* stm, int64_t offset, int whence) {
  fz_context* ctx = host::Engine();
  bool ok = true;
  fz_try(ctx) { fz_seek(ctx, stm, offset, whence); }
  fz_catch(ctx) { ok = false; }
  return ok;
}

size_t Read(fz_stream* stm, char* out, size_t n) {
  fz_context* ctx = host::Engine();
  size_t got = 0;
  fz_try(ctx) { got = fz_read(ctx, stm, reinterpret_cast<unsigned char*>(out), n); }
  fz_catch(ctx) { got = SIZE_MAX; }
  return got;
}

int ReadByte(fz_stream* stm) { return fz_read_byte(host::Engine(), stm); }
int64_t Tell(fz_stream* stm) { return fz_tell(host::Engine(), stm); }
void Drop(fz_stream* stm) { fz_drop_stream(host::Engine(), stm); }

// What a read from `offset` of `n` bytes must give.
std::string Expected(const std::string& data, int64_t offset, size_t n) {
  if (offset >= static_cast<int64_t>(data.size())) return "";
  return data.substr(static_cast<size_t>(offset), n);
}

TEST(FileStreamTest, EverySeekAndReadGivesTheFilesBytes) {
  testsupport::TempDir dir;
  const std::string data = Bytes(200003, 7);
  const std::string path = dir / "data.bin";
  testsupport::WriteFile(path, data);
  struct Shape {
    size_t blockSize, blocks;
    long head = -1;
  };
  // One byte per block; blocks that split every read; a cache smaller than
  // the file; one holding all of it. Opened with the file's start read
  // already: less than the first block, exactly it, more, the whole file
  // in a block larger than the file.
  for (Shape shape : {Shape{1, 1}, Shape{7, 2}, Shape{4096, 3}, Shape{65536, 32}, Shape{4096, 3, 1000},
                      Shape{4096, 3, 4096}, Shape{4096, 3, 5000}, Shape{262144, 1, 200003}}) {
    SCOPED_TRACE(testing::Message() << shape.blockSize << " x " << shape.blocks << ", head " << shape.head);
    std::string error;
    fz_stream* stm = Open(path, shape.blockSize, shape.blocks, &error, shape.head);
    ASSERT_TRUE(stm) << error;
    int64_t at = 0;  // where the stream should be
    std::mt19937 gen(11);
    const int64_t size = static_cast<int64_t>(data.size());
    for (int step = 0; step < 400; ++step) {
      // Jumps of every kind: from the start, from here, from the end, back
      // into the bytes just read, to the end and past it.
      switch (step % 6) {
        case 0:
          at = gen() % (size + 10);
          ASSERT_TRUE(Seek(stm, at, SEEK_SET));
          break;
        case 1: {
          int64_t d = static_cast<int64_t>(gen() % 2000) - 1000;
          if (at + d < 0) d = -at;
          ASSERT_TRUE(Seek(stm, d, SEEK_CUR));
          at += d;
          break;
        }
        case 2: {
          int64_t back = gen() % 3000;
          ASSERT_TRUE(Seek(stm, -back, SEEK_END));
          at = size - back;
          break;
        }
        case 3:
          at = at > 5 ? at - 5 : 0;
          ASSERT_TRUE(Seek(stm, at, SEEK_SET));
          break;
        case 4:
          at = size;
          ASSERT_TRUE(Seek(stm, 0, SEEK_END));
          break;
        default: break;  // read on from where the last read stopped
      }
      ASSERT_EQ(Tell(stm), at);
      size_t n = gen() % 5000;
      std::string got(n, '\0');
      size_t read = Read(stm, got.data(), n);
      ASSERT_NE(read, SIZE_MAX);
      got.resize(read);
      ASSERT_EQ(got, Expected(data, at, n)) << "step " << step << " at " << at;
      at += static_cast<int64_t>(read);
      ASSERT_EQ(Tell(stm), at);
      int byte = ReadByte(stm);
      if (at < size) {
        ASSERT_EQ(byte, static_cast<unsigned char>(data[static_cast<size_t>(at)]));
        ++at;
      } else {
        ASSERT_EQ(byte, EOF);
      }
    }
    // A seek before the start is refused and leaves the stream usable.
    EXPECT_FALSE(Seek(stm, -1, SEEK_SET));
    ASSERT_TRUE(Seek(stm, 3, SEEK_SET));
    EXPECT_EQ(ReadByte(stm), static_cast<unsigned char>(data[3]));
    // Given the whole file, the stream never reads it.
    if (shape.head >= static_cast<long>(data.size())) {
      EXPECT_EQ(host::CachedFileStreamReads(stm), 0u);
    }
    Drop(stm);
  }
}

// Masked bytes read as spaces and every other byte as the file has it,
// whether the stream reads the blocks itself or is given the file's start.
TEST(FileStreamTest, MaskedBytesReadAsSpacesAtTheirOffsets) {
  testsupport::TempDir dir;
  const std::string data = Bytes(10000, 9);
  const std::string path = dir / "data.bin";
  testsupport::WriteFile(path, data);
  host::FileMask mask;
  ASSERT_TRUE(mask.Add(100, 110));
  ASSERT_TRUE(mask.Add(4090, 4100));  // across the first blocks' border
  ASSERT_TRUE(mask.Add(9990, 10000));
  std::string want = data;
  for (int i = 0; i < mask.count; ++i) {
    const host::FileMask::Range& r = mask.ranges[i];
    want.replace(static_cast<size_t>(r.from), static_cast<size_t>(r.to - r.from), static_cast<size_t>(r.to - r.from),
                 ' ');
  }
  struct Shape {
    size_t blockSize;
    long head;
  };
  for (Shape shape : {Shape{4096, -1}, Shape{4096, 4096}, Shape{4096, 1000}, Shape{16384, 10000}}) {
    SCOPED_TRACE(testing::Message() << shape.blockSize << ", head " << shape.head);
    std::string error;
    fz_stream* stm = Open(path, shape.blockSize, 2, &error, shape.head, &mask);
    ASSERT_TRUE(stm) << error;
    std::string got(data.size() + 10, '\0');
    got.resize(Read(stm, got.data(), got.size()));
    EXPECT_EQ(got, want);
    Drop(stm);
  }
}

TEST(FileStreamTest, TheCacheSparesReadsWithinItsBlocksOnly) {
  testsupport::TempDir dir;
  const std::string data = Bytes(1 << 20, 3);  // 16 blocks of 64 KiB
  const std::string path = dir / "data.bin";
  testsupport::WriteFile(path, data);
  std::string error, buffer(1 << 20, '\0');

  // Read through twice with room for every block: each block once.
  fz_stream* stm = Open(path, 65536, 32, &error);
  ASSERT_TRUE(stm) << error;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(Seek(stm, 0, SEEK_SET));
    ASSERT_EQ(Read(stm, buffer.data(), buffer.size()), data.size());
    EXPECT_EQ(buffer, data);
  }
  EXPECT_EQ(host::CachedFileStreamReads(stm), 16u);
  Drop(stm);

  // Two places far apart, visited in turn: two blocks hold both; one block
  // must read again at every change, and a small cache keeps no more.
  struct Case {
    size_t blocks, reads;
  };
  for (Case c : {Case{2, 2}, Case{1, 20}}) {
    stm = Open(path, 65536, c.blocks, &error);
    ASSERT_TRUE(stm) << error;
    for (int i = 0; i < 20; ++i) {
      int64_t at = i % 2 ? 900000 : 100;
      ASSERT_TRUE(Seek(stm, at, SEEK_SET));
      char two[2];
      ASSERT_EQ(Read(stm, two, 2), 2u);
      EXPECT_EQ(std::string(two, 2), data.substr(static_cast<size_t>(at), 2));
    }
    EXPECT_EQ(host::CachedFileStreamReads(stm), c.reads) << c.blocks << " block(s)";
    Drop(stm);
  }
  // Streams of other kinds have no count.
  fz_stream* memory = fz_open_memory(host::Engine(), reinterpret_cast<const unsigned char*>(data.data()), 10);
  EXPECT_EQ(host::CachedFileStreamReads(memory), 0u);
  Drop(memory);
}

TEST(FileStreamTest, MissingShrunkenAndRemovedFiles) {
  testsupport::TempDir dir;
  std::string error;
  EXPECT_EQ(Open(dir / "missing.pdf", 64, 2, &error), nullptr);
  EXPECT_NE(error.find("missing.pdf"), std::string::npos) << error;

  const std::string data = Bytes(10000, 5);
  const std::string path = dir / "data.bin";
  testsupport::WriteFile(path, data);
  fz_stream* stm = Open(path, 1024, 2, &error);
  ASSERT_TRUE(stm) << error;
  char buf[100];
  ASSERT_EQ(Read(stm, buf, 100), 100u);
  // Cut short behind the stream's back: what was read stays right, what is
  // gone reads as the end of the file.
  ASSERT_EQ(::truncate(path.c_str(), 3000), 0);
  ASSERT_TRUE(Seek(stm, 2990, SEEK_SET));
  ASSERT_EQ(Read(stm, buf, 100), 10u);
  EXPECT_EQ(std::string(buf, 10), data.substr(2990, 10));
  ASSERT_TRUE(Seek(stm, 8000, SEEK_SET));
  EXPECT_EQ(Read(stm, buf, 100), 0u);
  ASSERT_TRUE(Seek(stm, -10, SEEK_END));
  EXPECT_EQ(Tell(stm), 2990);
  // Removed: the open file is still read.
  ASSERT_EQ(std::remove(path.c_str()), 0);
  ASSERT_TRUE(Seek(stm, 0, SEEK_SET));
  ASSERT_EQ(Read(stm, buf, 100), 100u);
  EXPECT_EQ(std::string(buf, 100), data.substr(0, 100));
  Drop(stm);
}

// The engine's lexer steps back over the byte it last read even where that
// read met the end of the file, and after a seek; a short damaged file took
// that path and faulted. Stepping back is safe in each state, and a read
// after it goes on at the right place.
TEST(FileStreamTest, AByteSteppedBackAtTheEndOrAfterASeekIsSafe) {
  testsupport::TempDir dir;
  const std::string path = dir / "short.pdf";
  testsupport::WriteFile(path, "%PDF-\322g ");
  std::string error;
  for (size_t blockSize : {size_t(4), size_t(64)}) {
    fz_stream* stm = Open(path, blockSize, 1, &error);
    ASSERT_TRUE(stm) << error;
    fz_context* ctx = host::Engine();
    // Just opened: nothing read yet.
    fz_unread_byte(ctx, stm);
    EXPECT_EQ(ReadByte(stm), 0);
    ASSERT_TRUE(Seek(stm, 0, SEEK_SET));
    char buf[32];
    ASSERT_EQ(Read(stm, buf, sizeof buf), 8u);
    EXPECT_EQ(ReadByte(stm), EOF);
    fz_unread_byte(ctx, stm);
    EXPECT_EQ(ReadByte(stm), 0);
    ASSERT_TRUE(Seek(stm, 5, SEEK_SET));
    fz_unread_byte(ctx, stm);
    ReadByte(stm);
    EXPECT_EQ(ReadByte(stm), 0322) << blockSize;
    Drop(stm);
  }
}

}  // namespace
