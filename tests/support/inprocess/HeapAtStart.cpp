// The host program tunes the heap for the engine as it starts
// (host/app/ProcessSettings.h); a test program that runs the host in its
// own process does the same before its first test, so the engine works
// here as it works there.
#include <gtest/gtest.h>

#include "app/ProcessSettings.h"

namespace {

class HeapAtStart : public ::testing::Environment {
 public:
  void SetUp() override { app::TuneHeapForTheEngine(); }
};

[[maybe_unused]] ::testing::Environment* const gHeapAtStart = ::testing::AddGlobalTestEnvironment(new HeapAtStart);

}  // namespace
