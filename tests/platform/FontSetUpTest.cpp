// The dialog font readied ahead of the first text measured: each case runs
// in a fresh process (this program again, running only the hidden case
// below), since a process sets its fonts up once.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "win/Gdi.h"

namespace {

struct Sample {
  const char16_t* face;
  int height;
  int weight;
  const char* text;
};

// The dialog font and others beside it, texts of several scripts, no text.
const Sample kSamples[] = {
    {u"MS Shell Dlg", -11, FW_NORMAL, "Find Duplicate Pages"},
    {u"MS Shell Dlg", -11, FW_NORMAL, ""},
    {u"MS Shell Dlg", -11, FW_BOLD, "Extract Pages..."},
    {u"Arial", 16, FW_NORMAL, "Page 12 of 2000"},
    {u"Times New Roman", -14, FW_NORMAL, "\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac"},
    {u"Courier New", -12, FW_NORMAL, "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"},
};

// One line per sample: its extent and the font's height and width.
std::string Measure() {
  std::ostringstream out;
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Sample& s : kSamples) {
    LOGFONTW log{};
    log.lfHeight = s.height;
    log.lfWeight = s.weight;
    for (size_t i = 0; s.face[i] && i + 1 < LF_FACESIZE; ++i) log.lfFaceName[i] = s.face[i];
    HFONT font = CreateFontIndirectW(&log);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, s.text, static_cast<int>(std::strlen(s.text)), &size);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    out << "extent " << size.cx << "x" << size.cy << " height " << tm.tmHeight << " width " << tm.tmAveCharWidth
        << "\n";
    SelectObject(dc, old);
    DeleteObject(font);
  }
  DeleteDC(dc);
  return out.str();
}

// Runs the hidden case in a new process of this program, as `how` says.
testsupport::CommandResult RunChild(const std::string& how) {
  return testsupport::Run(
      {"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=FontSetUpChild.DISABLED_Run"},
      {"FOLINAR_FONT_SETUP_CASE=" + how});
}

// The extent lines of a child's output.
std::string Extents(const std::string& out) {
  std::istringstream in(out);
  std::string line, lines;
  while (std::getline(in, line))
    if (line.rfind("extent ", 0) == 0) lines += line + "\n";
  return lines;
}

// The measured extents are the same whether the fonts were set up ahead
// (still running, or finished: a fork waits for it) or when first needed,
// and a child forked while the set-up runs measures text too.
TEST(FontSetUp, MeasuresAsWithoutIt) {
  auto plain = RunChild("plain");
  ASSERT_EQ(plain.status, 0) << plain.err;
  std::string expected = Extents(plain.out);
  ASSERT_EQ(size_t(std::count(expected.begin(), expected.end(), '\n')), std::size(kSamples)) << plain.out;
  for (const char* how : {"early", "settled", "forked"}) {
    SCOPED_TRACE(how);
    auto r = RunChild(how);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Extents(r.out), expected);
  }
}

// A process that starts the set-up and ends at once, or forks a child that
// ends at once, neither hangs nor fails at exit while the set-up runs.
TEST(FontSetUp, EndingAtOnceNeitherHangsNorFails) {
  for (int i = 0; i < 5; ++i) {
    for (const char* how : {"exit", "forkexit"}) {
      SCOPED_TRACE(how);
      auto r = RunChild(how);
      EXPECT_EQ(r.status, 0) << r.err;
    }
  }
}

// The body the cases above run in a process of their own; skipped when the
// variable is not set.
TEST(FontSetUpChild, DISABLED_Run) {
  const char* how = std::getenv("FOLINAR_FONT_SETUP_CASE");
  if (!how) GTEST_SKIP();
  std::string c = how;
  if (c != "plain") win::StartFontSetUp();
  if (c == "exit") std::exit(0);  // exit handlers run beside the set-up
  if (c == "settled" || c == "forked" || c == "forkexit") {
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (c == "forked") std::fputs(Measure().c_str(), stdout);
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (c == "forked" || c == "forkexit") return;
  }
  std::fputs(Measure().c_str(), stdout);
}

}  // namespace
