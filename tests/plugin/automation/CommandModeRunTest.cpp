// The command mode's run inside the test process, where a host error can be
// raised inside a runner: it fails that file only, the run still writes its
// log, sets the host-error status and quits; and the run happens once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "automation/CommandMode.h"
#include "av/HostApp.h"
#include "core/HostCore.h"

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

class CommandModeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    host::ResetMenus();
    ResetCommandModeForTests();
  }
  void TearDown() override {
    SetCommandModeFileHookForTests(nullptr);
    ResetCommandModeForTests();
    host::ResetMenus();
  }
  TempDir dir;
};

TEST(StripQuotes, QuotesAtTheEndsBecomeBlanksThenTrimmed) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\"/tmp/a b.pdf\"", "/tmp/a b.pdf"},
      {"  /tmp/x  ", "/tmp/x"},
      {"\"", "\""},
      {" ", " "},
      {"\"\"", ""},
      {"\"/tmp/x", "/tmp/x"},
      {"a\"b", "a\"b"},
      {"", ""},
  };
  for (const auto& c : cases) {
    CStringW text = ToWide(c.in);
    StripQuotes(text);
    EXPECT_STREQ(ToNarrow(text).GetString(), c.out) << c.in;
  }
}

TEST_F(CommandModeRun, HostErrorInOneFileFailsThatFileOnly) {
  const std::string folder = dir / "in";
  std::filesystem::create_directory(folder);
  testsupport::MakePdf(folder + "/a.pdf", 1);
  testsupport::MakePdf(folder + "/b.pdf", 1);
  testsupport::WriteFile(dir / "empty.cfs", R"({ "FolinarCabinet": 1, "entries": {} })");
  const std::string out = dir / "out";
  std::filesystem::create_directory(out);
  testsupport::WriteFile(dir / "settings.cfs",
                         R"({ "FolinarCabinet": 1, "entries": { "SearchList": { "text": "nowhere" } } })");
  ScopedEnv mode("FOLINAR_MODE", "DeletePages");
  ScopedEnv settings("FOLINAR_CONFIG_FILE", dir / "settings.cfs");
  ScopedEnv input("FOLINAR_INPUT_FOLDER", folder);
  ScopedEnv output("FOLINAR_OUTPUT_FOLDER", out);
  ScopedEnv log("FOLINAR_LOG_FILE", dir / "run.log");
  ScopedEnv armed("FOLINAR_BAT_ENABLE", "1");
  SetCommandModeFileHookForTests([](const CStringW& path) {
    if (ToNarrow(path).Right(5) == "a.pdf") ASRaise(pdErrBadFile);
  });
  RunEnvironmentBatchMode(nullptr);
  EXPECT_TRUE(host::QuitRequested());
  EXPECT_EQ(host::ExitStatus(), kBatchModeHostError);
  const std::string text = testsupport::ReadFile(dir / "run.log");
  EXPECT_NE(text.find("Exception during Folinar execution "), std::string::npos) << text;
  // The second file ran after the first one's error.
  EXPECT_TRUE(testsupport::FileExists(out + "/b.pdf")) << text;
  EXPECT_FALSE(testsupport::FileExists(out + "/a.pdf")) << text;

  // Later idle calls of the same process return at once.
  host::ResetMenus();
  RunEnvironmentBatchMode(nullptr);
  EXPECT_FALSE(host::QuitRequested());
}

// A run stuck where no cancel check comes is ended once the time it has to
// stop after its limit has passed, with the host-error status; its log
// holds its lines, the limit's and the one saying it was ended.
TEST_F(CommandModeRun, StuckRunEndsAtTheTimeLimit) {
  // Forked without a new exec, so the child writes into this test's folder.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string folder = dir / "in";
  std::filesystem::create_directory(folder);
  testsupport::MakePdf(folder + "/a.pdf", 1);
  testsupport::WriteFile(dir / "empty.cfs", R"({ "FolinarCabinet": 1, "entries": {} })");
  ScopedEnv mode("FOLINAR_MODE", "FindDuplicatePages");
  ScopedEnv settings("FOLINAR_CONFIG_FILE", dir / "empty.cfs");
  ScopedEnv input("FOLINAR_INPUT_FOLDER", folder);
  ScopedEnv log("FOLINAR_LOG_FILE", dir / "run.log");
  ScopedEnv limit("FOLINAR_TIME_LIMIT", "1");
  SetCommandModeFileHookForTests([](const CStringW&) {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  });
  EXPECT_EXIT(RunEnvironmentBatchMode(nullptr), ::testing::ExitedWithCode(kBatchModeHostError),
              "Time limit reached, seconds: 1");
  GTEST_FLAG_SET(death_test_style, style);
  const std::string text = testsupport::ReadFile(dir / "run.log");
  EXPECT_NE(text.find("Batch processing mode: FindDuplicatePages\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Time limit reached, seconds: 1\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Run did not stop after the time limit and was ended, seconds: 10\r\n"), std::string::npos)
      << text;
}

}  // namespace
