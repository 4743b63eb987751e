// The host's document progress monitor: values kept for the operation,
// lines on a terminal, silence elsewhere, and the user's cancel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "av/DocProgress.h"
#include "av/HostApp.h"
#include "core/ASTextImpl.h"

namespace {

// Runs the body with standard error on the given descriptor and answers
// what could be read back from reader.
std::string WithStderr(int fd, int reader, const std::function<void()>& body) {
  std::fflush(stderr);
  int saved = dup(STDERR_FILENO);
  dup2(fd, STDERR_FILENO);
  body();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) | O_NONBLOCK);
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  std::string plain;
  for (char c : out)
    if (c != '\r') plain += c;
  return plain;
}

// A pseudo-terminal: what the program writes to terminal, read at master.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
      terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (terminal >= 0) close(terminal);
    if (master >= 0) close(master);
  }
  int master = -1;
  int terminal = -1;
};

class DocProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::ResetDocProgress();
    host::SetUserCancel(false);
    monitor = hostimpl::AVAppGetDocProgressMonitor(&data);
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(data);
  }
  void TearDown() override { host::SetUserCancel(false); }
  void Run() {
    monitor->beginOperation(data);
    monitor->setDuration(4, data);
    ASText text = host::TextFromUtf8("Saving «report»");
    monitor->setText(text, data);
    hostimpl::ASTextDestroy(text);
    for (int i = 1; i <= 2; ++i) monitor->setCurrValue(i, data);
    monitor->setCurrValue(2, data);  // unchanged: no new line
  }
  ProgressMonitor monitor = nullptr;
  void* data = nullptr;
};

TEST_F(DocProgressTest, LinesOnATerminalOnly) {
  Pty pty;
  ASSERT_GE(pty.terminal, 0);
  std::string shown = WithStderr(pty.terminal, pty.master, [&] { Run(); });
  EXPECT_EQ(shown, "[0/4] Saving «report»\n[1/4] Saving «report»\n[2/4] Saving «report»\n");
  EXPECT_EQ(monitor->getDuration(data), 4);
  EXPECT_EQ(monitor->getCurrValue(data), 2);

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_EQ(WithStderr(pipeEnds[1], pipeEnds[0], [&] { Run(); }), "");
  EXPECT_EQ(monitor->getCurrValue(data), 2);  // kept all the same
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST_F(DocProgressTest, ACancelStopsTheMonitorUntilTheNextOperation) {
  Pty pty;
  ASSERT_GE(pty.terminal, 0);
  std::string shown = WithStderr(pty.terminal, pty.master, [&] {
    monitor->beginOperation(data);
    monitor->setDuration(10, data);
    monitor->setCurrValue(3, data);
    host::SetUserCancel(true);
    monitor->setCurrValue(4, data);
    monitor->setCurrValue(5, data);
    monitor->setDuration(20, data);
  });
  EXPECT_EQ(shown, "[3/10] \nCancelled.\n");
  EXPECT_EQ(monitor->getCurrValue(data), 3);
  EXPECT_EQ(monitor->getDuration(data), 10);
  // A new operation starts afresh once the cancel is over.
  host::SetUserCancel(false);
  monitor->beginOperation(data);
  monitor->setCurrValue(1, data);
  EXPECT_EQ(monitor->getCurrValue(data), 1);
}

}  // namespace
