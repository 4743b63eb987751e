#include "common/RunLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "TestSupport.h"

using testsupport::TempDir;

namespace {

CStringW W(const std::string& utf8) { return ToWide(CStringA(utf8.c_str())); }

const std::string kMark = "\xEF\xBB\xBF";

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

// A new log appears with its mark and its first line together: before the
// first line there is no file under the name (a run killed then leaves
// none, not an empty or unended one); a log that got no line is named at
// the end all the same.
TEST(RunLogFile, ANewLogAppearsWithItsFirstLine) {
  TempDir dir;
  const std::string path = dir / "run.log";
  {
    RunLog log;
    ASSERT_TRUE(log.OpenFile(W(path)));
    EXPECT_FALSE(testsupport::FileExists(path));
    AddLogLine(log, u"First:", u"one");
    ASSERT_TRUE(testsupport::FileExists(path));
    const std::string text = testsupport::ReadFile(path);
    EXPECT_EQ(text.substr(0, 3), kMark);
    EXPECT_NE(text.find("First: one\r\n"), std::string::npos) << text;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
  }
  const std::string quiet = dir / "quiet.log";
  {
    RunLog log;
    ASSERT_TRUE(log.OpenFile(W(quiet)));
  }
  EXPECT_EQ(testsupport::ReadFile(quiet), kMark);
}

// Two runs that open one new log at the same moment write into one file,
// one mark at its start, every line of both.
TEST(RunLogFile, TwoRunsMakingOneLogShareIt) {
  TempDir dir;
  const std::string path = dir / "shared.log";
  RunLog first, second;
  ASSERT_TRUE(first.OpenFile(W(path)));
  ASSERT_TRUE(second.OpenFile(W(path)));
  AddLogLine(first, u"A:", u"1");
  AddLogLine(second, u"B:", u"1");
  AddLogLine(first, u"A:", u"2");
  AddLogLine(second, u"B:", u"2");
  EXPECT_FALSE(first.FileFailed());
  EXPECT_FALSE(second.FileFailed());
  const std::string text = testsupport::ReadFile(path);
  EXPECT_EQ(text.substr(0, 3), kMark);
  EXPECT_EQ(Count(text, kMark), 1u) << text;
  for (const char* line : {"A: 1\r\n", "A: 2\r\n", "B: 1\r\n", "B: 2\r\n"})
    EXPECT_EQ(Count(text, line), 1u) << line << " in:\n" << text;
}

// An existing log is appended to where it stands, its mark not repeated.
TEST(RunLogFile, AnExistingLogIsAppendedTo) {
  TempDir dir;
  const std::string path = dir / "old.log";
  testsupport::WriteFile(path, kMark + "01/01/2026 , 00:00:00: Old: line\r\n");
  {
    RunLog log;
    ASSERT_TRUE(log.OpenFile(W(path)));
    AddLogLine(log, u"New:", u"line");
  }
  const std::string text = testsupport::ReadFile(path);
  EXPECT_EQ(Count(text, kMark), 1u);
  EXPECT_EQ(text.find("Old: line"), 26u);
  EXPECT_NE(text.find("New: line\r\n"), std::string::npos);
}
