// The heap as a program tunes it at its start (app::TuneHeapForTheEngine,
// made by this test program's environment before any test): what it grows
// into is advised as huge pages before anything touches it, whoever
// allocates (the plug-in's own allocations come before the engine's), and
// the little a run that opens nothing allocates stays in small pages.
// Each test runs in a process of its own, so the heap is as the start left
// it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pd/Engine.h"

namespace {

bool AdviceTakesEffect() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return false;  // the sanitizer's allocator is not the heap
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
  return false;
#endif
#endif
  // Only where huge pages come on request does advice decide.
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string text((std::istreambuf_iterator<char>(mode)), std::istreambuf_iterator<char>());
  return text.find("[madvise]") != std::string::npos;
}

struct Mapping {
  bool advised = false;  // advised as huge pages
  size_t hugeKiB = 0;    // in huge pages now
  bool found = false;
};

// The mapping that holds an address, as /proc/self/smaps says.
Mapping MappingOf(const void* address) {
  auto at = reinterpret_cast<uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  Mapping m;
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (line.find(':') > line.find(' ') && (head >> std::hex >> from >> dash >> to) && dash == '-') {
      if (inside) break;
      inside = at >= from && at < to;
      m.found = inside;
    } else if (inside && line.rfind("AnonHugePages:", 0) == 0) {
      m.hugeKiB = std::stoul(line.substr(14));
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      m.advised = (line + " ").find(" hg ") != std::string::npos;
    }
  }
  return m;
}

TEST(HeapAdvice, GrowthIsAdvisedBeforeAnyAllocationAndLittleStaysInSmallPages) {
  if (!AdviceTakesEffect()) GTEST_SKIP() << "huge pages are not given on request here";
  // What a run that opens nothing allocates, written as it is used: no
  // huge page is faulted for it.
  std::vector<void*> small;
  for (int i = 0; i < 64; ++i) {
    small.push_back(std::malloc(2048));
    std::memset(small.back(), 1, 2048);
  }
  for (void* block : small) {
    Mapping m = MappingOf(block);
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.hugeKiB, 0u);
  }
  // A plain allocation, as the plug-in makes, before the engine has made
  // any: the memory past the small start is advised already.
  auto* large = static_cast<char*>(std::malloc(1 << 20));
  ASSERT_NE(large, nullptr);
  Mapping far = MappingOf(large + (1 << 20) - 1);
  ASSERT_TRUE(far.found);
  EXPECT_TRUE(far.advised);
  std::free(large);
  for (void* block : small) std::free(block);
}

TEST(HeapAdvice, AThreadsOwnHeapIsAdvisedAndItsBlocksComeFromHugePages) {
  if (!AdviceTakesEffect()) GTEST_SKIP() << "huge pages are not given on request here";
  // Two threads one after the other, the second taking over the first's
  // heap: what each writes after the advice is in huge pages.
  auto work = [](Mapping* seen) {
    host::AdviseThreadHeap();
    host::AdviseThreadHeap();  // once is enough; again changes nothing
    std::vector<char*> blocks;
    for (int i = 0; i < 48; ++i) {
      blocks.push_back(static_cast<char*>(std::malloc(64 << 10)));
      std::memset(blocks.back(), 1, 64 << 10);
    }
    *seen = MappingOf(blocks.back());
    for (char* block : blocks) std::free(block);
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Mapping seen;
    std::thread(work, &seen).join();
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.advised);
    EXPECT_GT(seen.hugeKiB, 0u);
  }
}

}  // namespace
