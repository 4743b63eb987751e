#include "win/RunClock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

namespace {

using testsupport::TempDir;
using Stood = RunClock::Stood;

// Waits until this machine's clock has passed the file's change by far
// more than any granularity of a file system with fractions of a second.
void WaitWellPast(const std::string& path) {
  FileStamp stamp;
  ASSERT_TRUE(GetFileStamp(path, stamp));
  for (;;) {
    const struct timespec now = CoarseNow();
    if ((now.tv_sec - stamp.changedSeconds) * 1000000000LL + now.tv_nsec - stamp.changedNanoseconds > 200000000LL)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A file stood before a run only when its folder's clock says so: one
// written well before the run began did, one written after it began did
// not (nor for a copy of the run's clock made later, which counts from the
// same start), and where no file can be made to read the folder's clock
// its age cannot be known. The folder's clock leaves nothing behind.
TEST(RunClock, AFileStoodBeforeTheRunOnlyWhenItsFolderSaysSo) {
  TempDir dir;
  const std::string old = dir / "old.pdf", fresh = dir / "fresh.pdf", missing = dir / "gone/a.pdf";
  testsupport::WriteFile(old, "old");
  WaitWellPast(old);
  RunClock clock;
  testsupport::WriteFile(fresh, "fresh");
  WaitWellPast(fresh);
  RunClock copy(clock);
  FileStamp oldStamp, freshStamp;
  ASSERT_TRUE(GetFileStamp(old, oldStamp));
  ASSERT_TRUE(GetFileStamp(fresh, freshStamp));
  // A file stamped in a whole second just before the start: the folder
  // stamps finer, and it is the folder's clock that tells.
  const struct timespec now = CoarseNow();
  FileStamp wholeSecond = freshStamp;
  wholeSecond.changedSeconds = now.tv_sec - 1;
  wholeSecond.changedNanoseconds = 0;
  struct Case {
    const char* what;
    RunClock& clock;
    const std::string& path;
    const FileStamp& stamp;
    Stood stood;
  } cases[] = {
      {"written well before", clock, old, oldStamp, Stood::Before},
      {"written after the start", clock, fresh, freshStamp, Stood::NotBefore},
      {"the same, asked of a copy made later", copy, fresh, freshStamp, Stood::NotBefore},
      {"stamped a whole second before the start", copy, fresh, wholeSecond, Stood::Before},
      {"in a folder where nothing can be made", clock, missing, freshStamp, Stood::CannotKnow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.clock.StoodBeforeRun(c.path, c.stamp), c.stood);
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"fresh.pdf", "old.pdf"}));
}

// Whole seconds (two where the second is even, as FAT stamps) for a stamp
// without a fraction; any other no finer than a server's clock tick.
TEST(RunClock, TheGranularityOfAStampFollowsItsFraction) {
  EXPECT_EQ(StampGranularityNs({1001, 0}), 1000000000LL);
  EXPECT_EQ(StampGranularityNs({1000, 0}), 2000000000LL);
  EXPECT_GE(StampGranularityNs({1000, 1}), 16000000LL);
  EXPECT_LT(StampGranularityNs({1000, 1}), 1000000000LL);
}

}  // namespace
