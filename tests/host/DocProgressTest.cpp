// The host's document progress monitor and its line on the terminal: one
// line redrawn in place and blanked at the end, nested operations, the
// user's cancel said once, texts escaped and cut to the terminal's width,
// and nothing at all when standard error is not a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "av/DocProgress.h"
#include "av/HostApp.h"
#include "av/ProgressLine.h"
#include "core/ASTextImpl.h"

namespace {

// A pseudo-terminal of the given width: what the program writes to
// terminal, read at master.
struct Pty {
  explicit Pty(int columns = 100) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
      terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (terminal >= 0) {
      // Output as written: no "\n" made "\r\n" on the way.
      winsize size{};
      size.ws_row = 24;
      size.ws_col = static_cast<unsigned short>(columns);
      ioctl(terminal, TIOCSWINSZ, &size);
      termios modes{};
      tcgetattr(terminal, &modes);
      modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      tcsetattr(terminal, TCSANOW, &modes);
    }
  }
  ~Pty() {
    if (terminal >= 0) close(terminal);
    if (master >= 0) close(master);
  }
  int master = -1;
  int terminal = -1;
};

// Runs the body with standard error on fd (the host asked afresh whether
// it is a terminal) and answers what could be read back from reader.
std::string WithStderr(int fd, int reader, const std::function<void()>& body) {
  std::fflush(stderr);
  int saved = dup(STDERR_FILENO);
  dup2(fd, STDERR_FILENO);
  host::ResetDocProgress();
  body();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) | O_NONBLOCK);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  return out;
}

std::string Blank(size_t columns) { return "\r" + std::string(columns, ' ') + "\r"; }

class DocProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::SetUserCancel(false);
    monitor = hostimpl::AVAppGetDocProgressMonitor(&data);
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(data);
  }
  void TearDown() override {
    host::SetUserCancel(false);
    host::ResetDocProgress();
  }
  void Text(const char* utf8) {
    ASText text = host::TextFromUtf8(utf8);
    monitor->setText(text, data);
    hostimpl::ASTextDestroy(text);
  }
  ProgressMonitor monitor = nullptr;
  void* data = nullptr;
};

TEST_F(DocProgressTest, OneLineRedrawnInPlaceAndBlankedAtTheEnd) {
  auto run = [&] {
    host::SetProgressRedrawGapForTests(0);
    monitor->beginOperation(data);
    monitor->setDuration(4, data);
    Text("Saving «report»");
    monitor->setCurrValue(1, data);
    monitor->setCurrValue(2, data);
    monitor->setCurrValue(2, data);  // unchanged: not drawn again
    Text("Saved");
    monitor->endOperation(data);
  };
  Pty pty;
  ASSERT_GE(pty.terminal, 0);
  // «» take one column each: the longest line is 21 columns wide, and the
  // shorter one after it blanks what it does not cover.
  EXPECT_EQ(WithStderr(pty.terminal, pty.master, run),
            "\rSaving «report»\r[1/4] Saving «report»\r[2/4] Saving «report»\r[2/4] Saved" + std::string(10, ' ') +
                Blank(11));
  EXPECT_EQ(monitor->getDuration(data), 4);
  EXPECT_EQ(monitor->getCurrValue(data), 2);

  // Not a terminal: not a byte, the values kept all the same.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_EQ(WithStderr(pipeEnds[1], pipeEnds[0], run), "");
  EXPECT_EQ(monitor->getCurrValue(data), 2);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

// A split begins its operation with a text per output, and each page copy
// inside it begins one of its own that only counts.
TEST_F(DocProgressTest, NestedOperationsShowTheInnermostTextWithACount) {
  Pty pty;
  ASSERT_GE(pty.terminal, 0);
  std::string shown = WithStderr(pty.terminal, pty.master, [&] {
    host::SetProgressRedrawGapForTests(0);
    struct Step {
      std::function<void()> call;
      const char* line;
    } steps[] = {
        {[&] { monitor->beginOperation(data), monitor->setDuration(3, data); }, ""},
        {[&] { Text("Writing output 1 of 3"); }, "Writing output 1 of 3"},
        {[&] { monitor->beginOperation(data), monitor->setDuration(5, data); }, "Writing output 1 of 3"},
        {[&] { monitor->setCurrValue(2, data); }, "[2/5] Writing output 1 of 3"},
        {[&] { monitor->endOperation(data); }, "Writing output 1 of 3"},
        {[&] { monitor->setCurrValue(1, data); }, "[1/3] Writing output 1 of 3"},
        // An inner count does not hide the count of the text's own operation.
        {[&] { monitor->beginOperation(data), monitor->setDuration(9, data), monitor->setCurrValue(4, data); },
         "[1/3] Writing output 1 of 3"},
        {[&] { Text("Copying links"); }, "[4/9] Copying links"},
        {[&] { monitor->setCurrValue(5, data); }, "[5/9] Copying links"},
        {[&] { monitor->endOperation(data); }, "[1/3] Writing output 1 of 3"},
        {[&] { monitor->endOperation(data); }, ""},
    };
    for (const Step& s : steps) {
      s.call();
      EXPECT_EQ(host::DocProgressLine(), s.line);
    }
  });
  // Drawn from the first text on, blanked at the outermost end.
  EXPECT_EQ(shown.rfind("\rWriting output 1 of 3", 0), 0u) << shown;
  EXPECT_EQ(shown.substr(shown.size() - Blank(27).size()), Blank(27)) << shown;
}

// Thousands of changes a second make a handful of drawings.
TEST_F(DocProgressTest, ManyChangesMakeFewDrawings) {
  Pty pty;
  ASSERT_GE(pty.terminal, 0);
  constexpr int kChanges = 10000;
  std::string shown = WithStderr(pty.terminal, pty.master, [&] {
    monitor->beginOperation(data);
    monitor->setDuration(kChanges, data);
    Text("Counting");
    for (int i = 1; i <= kChanges; ++i) monitor->setCurrValue(i, data);
    monitor->endOperation(data);
  });
  const auto drawings = std::count(shown.begin(), shown.end(), '\r');
  EXPECT_GE(drawings, 2) << "the first text and the blank at the end";
  // A drawing every fifth of a second: more than a thousand would take the
  // loop above over three minutes.
  EXPECT_LT(drawings, 1000);
}

TEST_F(DocProgressTest, ACancelIsSaidOnceOnACleanLineAndStopsTheMonitor) {
  Pty pty;
  ASSERT_GE(pty.terminal, 0);
  std::string shown = WithStderr(pty.terminal, pty.master, [&] {
    monitor->beginOperation(data);
    monitor->setDuration(10, data);
    Text("Working");
    host::SetUserCancel(true);
    monitor->setCurrValue(4, data);
    monitor->setCurrValue(5, data);
    monitor->setDuration(20, data);
    Text("Ignored");
  });
  EXPECT_EQ(shown, "\rWorking" + Blank(7) + "Cancelled.\n");
  EXPECT_EQ(monitor->getCurrValue(data), 0);
  EXPECT_EQ(monitor->getDuration(data), 10);
  // The next outermost operation starts afresh once the cancel is over.
  host::SetUserCancel(false);
  monitor->endOperation(data);
  monitor->beginOperation(data);
  monitor->setCurrValue(1, data);
  EXPECT_EQ(monitor->getCurrValue(data), 1);
  monitor->endOperation(data);

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_EQ(WithStderr(pipeEnds[1], pipeEnds[0],
                       [&] {
                         monitor->beginOperation(data);
                         host::SetUserCancel(true);
                         monitor->setCurrValue(1, data);
                       }),
            "")
      << "no Cancelled. in a log";
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

// A command that left its operation begun does not leave its line behind,
// nor its depth: the next operation's end blanks its own line.
TEST_F(DocProgressTest, TheEndOfACommandBlanksTheLineAndForgetsOpenOperations) {
  Pty pty;
  ASSERT_GE(pty.terminal, 0);
  std::string shown = WithStderr(pty.terminal, pty.master, [&] {
    host::SetProgressRedrawGapForTests(0);
    monitor->beginOperation(data);
    monitor->beginOperation(data);
    Text("Left open");
    host::FinishProgress();
    monitor->beginOperation(data);
    Text("Next");
    monitor->endOperation(data);
  });
  EXPECT_EQ(shown, "\rLeft open" + Blank(9) + "\rNext" + Blank(4));
}

TEST(ProgressLine, TextsAreEscapedMeasuredAndCutToTheTerminal) {
  struct Case {
    std::string text, escaped;
    size_t columns;
  } cases[] = {
      {"plain", "plain", 5},
      {"tab\there\x1b[2Jcleared\rback\n", "tab\\x09here\\x1B[2Jcleared\\x0Dback\\x0A", 37},
      {"del\x7f c1\xc2\x85 bidi\xe2\x80\xae", "del\\x7F c1\\u0085 bidi\\u202E", 27},
      {"bad\xff\xc0\xafutf8", "bad\\xFF\\xC0\\xAFutf8", 19},
      {"日本語 wide", "日本語 wide", 11},
      {"e\xcc\x81t\xc3\xa9", "e\xcc\x81t\xc3\xa9", 3},  // a combining accent takes no column
      // Emoji of every block, wide (two columns) where Unicode says so.
      {"🚀🛑🤖😀⌚", "🚀🛑🤖😀⌚", 10},
      {"❤ ☺", "❤ ☺", 3},  // narrow symbols stay one column
      // Combining marks beyond the Latin block, joiners and direction marks
      // take none.
      {"б\u0483 ש\u05b0 क\u0901", "б\u0483 ש\u05b0 क\u0901", 5},
      {"👩\u200d💻", "👩\u200d💻", 4},
      {"한국어 ＡＢ ｶﾅ", "한국어 ＡＢ ｶﾅ", 14},  // Hangul and fullwidth wide, halfwidth kana narrow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escaped);
    EXPECT_EQ(host::EscapeForTerminal(c.text), c.escaped);
    EXPECT_EQ(host::TerminalColumns(c.escaped), c.columns);
  }

  // Cut to one column less than the terminal's width, never inside a
  // character, the cut shown.
  Pty pty(12);
  ASSERT_GE(pty.terminal, 0);
  std::string shown = WithStderr(pty.terminal, pty.master, [] {
    host::SetProgressRedrawGapForTests(0);
    host::DrawProgressLine("日本語の長いテキスト");
    host::DrawProgressLine("abcdefghijklmnop");
    host::DrawProgressLine("a\x1b");
    host::ClearProgressLine();
  });
  EXPECT_EQ(shown, "\r日本語の...\rabcdefgh...\ra\\x1B" + std::string(6, ' ') + Blank(5));

  // A name of emoji, CJK and combining marks: each line fits the terminal,
  // so each is drawn over the last on one line, blanked as wide as it was.
  shown = WithStderr(pty.terminal, pty.master, [] {
    host::SetProgressRedrawGapForTests(0);
    host::DrawProgressLine("🚀🚀🚀🚀🚀🚀🚀");
    host::DrawProgressLine("a\u0301b\u0483c\u05b0d🛑文");
    host::ClearProgressLine();
  });
  EXPECT_EQ(shown, "\r🚀🚀🚀🚀...\ra\u0301b\u0483c\u05b0d🛑文" + std::string(3, ' ') + Blank(8));
}

}  // namespace
