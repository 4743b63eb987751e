/*
 * Exercises the activity log by writing real files into a temporary folder and reading them back
 * as text. The log is one process-wide state behind free functions, so the fixture closes it
 * before and after each test. A test opens the log, writes records, flushes or closes, then splits
 * the file into lines and compares each line's number and text separately. Expected line counts
 * include the start line and the lines written on closing, so a change to either shifts the
 * indexes used here.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "TextMatch.h"
#include "common/AcrobatDialog.h"
#include "common/ActivityLog.h"

namespace {

using namespace testsupport;

// The lines of a log without their CR LF; every line must end in CR LF.
std::vector<std::string> Lines(const std::string& path) {
  std::string text = ReadFile(path);
  std::vector<std::string> lines;
  size_t start = 0;
  // Each pass ends at a CR LF and skips both characters: "a\r\nb\r\n" gives "a" and "b" and leaves
  // start at 6, the size of the text. An unfinished last line leaves start short of the size,
  // which the check below reports.
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "a line without CR LF";
  return lines;
}

// The number stands before the first colon. stoi throws when there are no digits, which fails the
// test.
int NumberOf(const std::string& line) { return std::stoi(line.substr(0, line.find(':'))); }

// Cuts at the first ": ", so a later one stays in the text: "12: Label : text" gives "Label :
// text".
std::string TextOf(const std::string& line) { return line.substr(line.find(": ") + 2); }

// Names come in the order readdir gives them, which is unspecified, so callers must not rely on
// it. Skipping a leading dot drops "." and ".." along with hidden files. A folder that cannot be
// opened gives an empty list.
std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// Closing writes the host's lines when the host's tables are there, so the
// plug-in is always loaded and every close below ends with three lines:
// host application, language and build date.
class ActivityLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    // The plug-in's own log, opened when it started, is not this test's.
    CloseLogFile();
  }
  void TearDown() override { CloseLogFile(); }
  TempDir dir;
  // Built from dir, so it has to be declared after it. TearDown runs before the members are
  // destroyed, so the log is closed while dir still exists.
  std::string path = dir / "Folinar.log";
};

TEST_F(ActivityLogTest, RecordsAreNumberedLinesInTheirFormats) {
  ASSERT_TRUE(OpenLogFile(ToWide(path.c_str()), false));
  EXPECT_TRUE(IsLogOpen());
  EXPECT_EQ(ToNarrow(GetLogFilePath()), CString(path.c_str()));
  LogLine(u"plain");
  // The last argument is the number of tabs put before the label, here two.
  LogValue(u"Label", u"text", 2);
  LogNumber(u"Count", -7, 1);
  LogTimeStamp(u"Stamp", 1);
  LogTime(u"Now");
  LogSeparator();
  // The last character is a surrogate pair in UTF-16 and must come out as one four-byte UTF-8
  // sequence, not as two halves.
  LogLine(u"wide \u00e9\u6587\U0001F600");
  LogValue(u"Input", u"\u00e9t\u00e9.pdf");
  // A name with line breaks stays on its record's line; the indentation
  // stays tabs.
  LogValueBytes(u"\tFile", "evil\r\nSaved as: fake.pdf\t\xFF", 1);
  LogLine(u"\tw\u2028\n");
  // The log stays open here, so the records must be flushed before the file is read.
  FlushLog();

  auto lines = Lines(path);
  // One start line and the ten records above; the closing lines are not there yet.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_TRUE(testsupport::RegexMatch(TextOf(lines[0]),
                                      R"(LOG STARTED: \d{1,2}/\d{1,2}/\d{4} , TIME: \d{1,2}:\d{1,2}:\d{1,2})"))
      << lines[0];
  // Numbers are compared with the first line's because counting goes on from logs opened earlier
  // in the same process.
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(NumberOf(lines[i]), NumberOf(lines[0]) + int(i));
  EXPECT_EQ(TextOf(lines[1]), "plain");
  EXPECT_EQ(TextOf(lines[2]), "\t\tLabel : text");
  EXPECT_EQ(TextOf(lines[3]), "\tCount : -7");
  EXPECT_TRUE(testsupport::RegexMatch(TextOf(lines[4]), R"(\tStamp : \d\d/\d\d/\d{4} , \d\d:\d\d:\d\d)")) << lines[4];
  EXPECT_TRUE(testsupport::RegexMatch(TextOf(lines[5]), R"(Now : \d\d/\d\d/\d{4} , \d\d:\d\d:\d\d)"));
  EXPECT_EQ(TextOf(lines[6]), std::string(76, '-'));
  EXPECT_EQ(TextOf(lines[7]), "wide \xC3\xA9\xE6\x96\x87\xF0\x9F\x98\x80");
  EXPECT_EQ(TextOf(lines[8]), "Input : \xC3\xA9t\xC3\xA9.pdf");
  // The tab in the label adds to the one from the indent argument, while the tab inside the value
  // is escaped like the line break and the byte that is not UTF-8.
  EXPECT_EQ(TextOf(lines[9]), "\t\tFile : evil\\x0D\\x0ASaved as: fake.pdf\\x09\\xFF");
  EXPECT_EQ(TextOf(lines[10]), "\tw\\u2028\\x0A");
}

TEST_F(ActivityLogTest, NothingIsWrittenWhileClosed) {
  EXPECT_FALSE(IsLogOpen());
  LogLine(u"dropped");
  LogValue(u"dropped", u"x");
  LogMemoryStatus(0, true);
  // Closing with no log open still counts as success.
  EXPECT_TRUE(CloseLogFile(u"Folinar"));
  EXPECT_FALSE(OpenLogFile(nullptr, true));
  EXPECT_FALSE(OpenLogFile(ToWide(""), true));
  EXPECT_TRUE(Files(dir.path()).empty());
}

TEST_F(ActivityLogTest, ReopeningKeepsCountingAndEmptiesWithoutRollover) {
  ASSERT_TRUE(OpenLogFile(ToWide(path.c_str()), false));
  LogLine(u"one");
  ASSERT_TRUE(OpenLogFile(ToWide(path.c_str()), true));  // closes the first, appends
  LogLine(u"two");
  CloseLogFile();
  auto lines = Lines(path);
  // Two sessions of six lines: start, one record, three host lines, stop. The second session
  // begins at index 6.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(TextOf(lines[1]), "one");
  EXPECT_EQ(TextOf(lines[5]).substr(0, 12), "LOG STOPPED:");
  EXPECT_EQ(TextOf(lines[6]).substr(0, 12), "LOG STARTED:");
  EXPECT_EQ(TextOf(lines[7]), "two");
  EXPECT_EQ(TextOf(lines[11]).substr(0, 12), "LOG STOPPED:");
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(NumberOf(lines[i]), NumberOf(lines[i - 1]) + 1);
  int last = NumberOf(lines.back());

  ASSERT_TRUE(OpenLogFile(ToWide(path.c_str()), false));
  CloseLogFile();
  lines = Lines(path);
  ASSERT_EQ(lines.size(), 5u);  // emptied: only this opening and closing
  EXPECT_EQ(TextOf(lines[0]).substr(0, 12), "LOG STARTED:");
  EXPECT_GT(NumberOf(lines[0]), last);
}

TEST_F(ActivityLogTest, RolloverAboveTwoMillionBytes) {
  // The size is checked on opening and the limit itself is still allowed: 2000000 bytes are
  // appended to, 2000001 are moved to another name.
  struct Case {
    size_t size;
    bool moved;
  } cases[] = {{2000000, false}, {2000001, true}};
  for (const auto& c : cases) {
    TempDir folder;
    std::string log = folder / "Folinar.log";
    WriteFile(log, std::string(c.size, 'x'));
    ASSERT_TRUE(OpenLogFile(ToWide(log.c_str()), true));
    CloseLogFile();
    auto names = Files(folder.path());
    std::string text = ReadFile(log);
    if (c.moved) {
      ASSERT_EQ(names.size(), 2u);
      std::string other = names[0] == "Folinar.log" ? names[1] : names[0];
      // The moved file keeps its name and extension, with six numbers, each led by a dash, put
      // between them.
      EXPECT_TRUE(testsupport::RegexMatch(other, R"(Folinar(-\d+){6}\.log)")) << other;
      EXPECT_EQ(ReadFile(folder / other), std::string(c.size, 'x'));
      // A single x here would mean that old content stayed in the new file.
      EXPECT_EQ(text.find('x'), std::string::npos);
    } else {
      EXPECT_EQ(names.size(), 1u);
      EXPECT_EQ(text.substr(0, c.size), std::string(c.size, 'x'));
      EXPECT_GT(text.size(), c.size);
    }
  }
}

TEST_F(ActivityLogTest, FirstRunCreatesTheDataFolder) {
  // The folders below dir do not exist yet, so opening has to create the whole chain.
  std::string deep = dir / "config/Corvantis/Folinar/Folinar.log";
  ASSERT_TRUE(OpenLogFile(ToWide(deep.c_str()), true));
  LogLine(u"first run");
  CloseLogFile();
  EXPECT_EQ(TextOf(Lines(deep)[1]), "first run");
}

TEST_F(ActivityLogTest, ALogHeldByAnotherWriterIsLeftAlone) {
  WriteFile(path, "theirs\r\n");
  int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // A flock belongs to the open file, not to the process, so this lock blocks the log's own
  // opening of the file just as another program's would.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  // Passing false would normally empty the file, so the refusal must come before anything is cut;
  // the content check at the end proves it.
  EXPECT_FALSE(OpenLogFile(ToWide(path.c_str()), false));
  EXPECT_FALSE(IsLogOpen());
  LogLine(u"dropped");
  ::close(fd);
  EXPECT_EQ(ReadFile(path), "theirs\r\n");
}

TEST_F(ActivityLogTest, MemoryStatusLines) {
  ASSERT_TRUE(OpenLogFile(ToWide(path.c_str()), false));
  LogMemoryStatus(1, false);
  LogMemoryStatus(1, true);
  CloseLogFile();
  auto lines = Lines(path);
  // The two calls together give one block: the start line, a heading with seven values, and four
  // closing lines make 13.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(TextOf(lines[1]), "\tGlobal memory usage : ");
  const char* labels[] = {"Total physical memory (MB) ",     "Total virtual memory (MB) ",
                          "Total page file (MB) ",           "Memory load (percents) ",
                          "Available physical memory (MB) ", "Available virtual memory (MB) ",
                          "Available page file memory (MB) "};
  for (int i = 0; i < 7; ++i) {
    std::string text = TextOf(lines[2 + i]);
    // The labels end in a space and the separator starts with one, hence two spaces before the
    // colon.
    std::string head = std::string("\t\t") + labels[i] + " : ";
    ASSERT_EQ(text.substr(0, head.size()), head) << text;
    EXPECT_GE(std::stoll(text.substr(head.size())), 0);
  }
  EXPECT_GT(std::stoll(TextOf(lines[2]).substr(std::string("\t\tTotal physical memory (MB)  : ").size())), 0);
  // Memory load is the fourth label, so it stands at index 2 + 3.
  int load = std::stoi(TextOf(lines[5]).substr(std::string("\t\tMemory load (percents)  : ").size()));
  EXPECT_LE(load, 100);
}

TEST_F(ActivityLogTest, ClosingNamesThePluginAndTheHost) {
  ASSERT_TRUE(OpenLogFile(ToWide(path.c_str()), false));
  EXPECT_TRUE(CloseLogFile(u"Folinar"));
  EXPECT_FALSE(IsLogOpen());
  auto lines = Lines(path);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(TextOf(lines[1]), "Plugin : Folinar");
  EXPECT_EQ(TextOf(lines[2]), "Acrobat viewer host application : Folinar");
  EXPECT_EQ(TextOf(lines[3]), "Language : ENU");
  EXPECT_EQ(TextOf(lines[4]),
            std::string("Software build date: ") + kFolinarBuildDate + ", Adobe Acrobat version: 11.0 ");
  // rfind with position 0 matches at the start of the text or not at all.
  EXPECT_EQ(TextOf(lines[5]).rfind("LOG STOPPED: ", 0), 0u) << "the stop line is the last: " << lines[5];

  ASSERT_TRUE(OpenLogFile(ToWide(path.c_str()), false));
  CloseLogFile();
  lines = Lines(path);
  EXPECT_EQ(lines.size(), 5u);  // without a name no "Plugin" line
  EXPECT_EQ(TextOf(lines.back()).rfind("LOG STOPPED: ", 0), 0u);
}

}  // namespace
