// The engine's heap is advised as huge pages only once it has grown large:
// a huge page is zeroed and held whole however little of it is used, so a
// small run's heap stays in small pages, while a large one gets them. This
// program tunes the heap as the host program does (HeapAtStart.cpp).
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "pd/Engine.h"

namespace {

// Whether any part of the heap carries the huge-page advice ("hg" among
// the flags of a mapping the system names [heap]).
bool HeapAdvised() {
  std::ifstream maps("/proc/self/smaps");
  std::string line;
  bool inHeap = false;
  while (std::getline(maps, line)) {
    if (line.find(" [heap]") != std::string::npos) inHeap = true;
    else if (line.rfind("VmFlags:", 0) == 0) {
      if (inHeap && (line + " ").find(" hg ") != std::string::npos) return true;
      inHeap = false;
    }
  }
  return false;
}

uintptr_t HeapEnd() { return reinterpret_cast<uintptr_t>(::sbrk(0)); }

TEST(HeapAdvice, SmallHeapStaysInSmallPagesLargeHeapGetsHugeOnes) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator has no heap of its own";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's allocator has no heap of its own";
#endif
#endif
  if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0)
    GTEST_SKIP() << "the system has no transparent huge pages";
  // Another test in this process may have grown the heap already.
  if (HeapAdvised()) GTEST_SKIP() << "the heap is large already";
  fz_context* ctx = host::Engine();
  std::vector<void*> blocks;
  // Some megabytes in blocks the heap gives (under the mapping threshold),
  // enough for the heap to grow past its top pad: still small.
  const uintptr_t before = HeapEnd();
  while (HeapEnd() - before < (24u << 20)) blocks.push_back(fz_malloc(ctx, 256 * 1024));
  EXPECT_FALSE(HeapAdvised()) << "a heap of " << ((HeapEnd() - before) >> 20) << " MiB more";
  // Well past the size at which the heap counts as large.
  while (HeapEnd() - before < (160u << 20)) blocks.push_back(fz_malloc(ctx, 256 * 1024));
  EXPECT_TRUE(HeapAdvised());
  for (void* b : blocks) fz_free(ctx, b);
}

}  // namespace
