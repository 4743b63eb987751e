// Documents built to break a reader: structures nested far deeper than any
// real file, and structures that lead back to themselves. Each is opened,
// walked, copied and closed; the host answers with an error or a result and
// never crashes, also on a thread with a stack of 1 MB. (The engine itself
// stops parsing objects nested deeper than its frame stack.)
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <stdexcept>
#include <string>

#include "../DocumentWalk.h"
#include "TestSupport.h"

namespace {

struct Fixtures {
  testsupport::TempDir dir;
  Fixtures() {
    auto r = testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/hostile_fixtures.py", dir.path()});
    if (r.status != 0) throw std::runtime_error(r.err);
  }
};

const Fixtures& Files() {
  static Fixtures f;
  return f;
}

// Walks the file on a new thread whose stack is 1 MB, in a child process,
// and answers how the child ended: its exit status, or -signal.
int WalkInSmallStack(const std::string& path) {
  pid_t child = fork();
  if (child == 0) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1 << 20);
    pthread_t thread;
    auto run = [](void* p) -> void* {
      docwalk::WalkFile(*static_cast<const std::string*>(p));
      return nullptr;
    };
    if (pthread_create(&thread, &attr, run, const_cast<std::string*>(&path)) != 0) _exit(3);
    pthread_join(thread, nullptr);
    _exit(0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1000;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

class HostileFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(HostileFiles, OpenWalkCopyAndCloseWithoutACrash) {
  std::string path = Files().dir / GetParam();
  ASSERT_TRUE(testsupport::FileExists(path));
  docwalk::WalkFile(path);
  EXPECT_EQ(WalkInSmallStack(path), 0) << "the walk on a 1 MB stack did not end normally";
}

INSTANTIATE_TEST_SUITE_P(Documents, HostileFiles,
                         ::testing::Values("deep-outline.pdf", "nested-arrays.pdf", "name-loop.pdf", "many-names.pdf",
                                           "deep-pages.pdf", "kids-loop.pdf", "field-loop.pdf", "deep-object.pdf",
                                           "huge-numbers.pdf", "long-tokens.pdf"),
                         [](const ::testing::TestParamInfo<const char*>& file) {
                           std::string name;
                           for (const char* c = file.param; *c && *c != '.'; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// Numbers far beyond what a fixed-point value holds are held at its ends
// (converting them unchecked is undefined); a dash array read from a file
// is one such number.
TEST(FixedPoint, NumbersBeyondTheRangeAreClamped) {
  struct Case {
    double in;
    ASFixed out;
  } cases[] = {{1.5, 0x18000},
               {-1.5, -0x18000},
               {1e9, 0x7FFFFFFF},
               {-1e9, static_cast<ASFixed>(0x80000000u)},
               {32767.99999, 0x7FFFFFFF},
               {std::nan(""), 0},
               {1e300, 0x7FFFFFFF}};
  for (const Case& c : cases) EXPECT_EQ(FixedFromDouble(c.in), c.out) << c.in;

  std::string path = Files().dir / "huge-numbers.pdf";
  ASPathName name = host::MakePath(path);
  PDDoc doc = hostimpl::PDDocOpen(name, nullptr, nullptr, true);
  hostimpl::ASFileSysReleasePath(nullptr, name);
  PDPage page = hostimpl::PDDocAcquirePage(doc, 0);
  PDLinkAnnotBorder border;
  hostimpl::PDLinkAnnotGetBorder(hostimpl::PDPageGetAnnot(page, 0), &border);
  ASSERT_EQ(border.dashArrayLen, 3);
  EXPECT_EQ(border.dashArray[0], 0x7FFFFFFF);
  EXPECT_EQ(border.dashArray[1], static_cast<ASFixed>(0x80000000u));
  EXPECT_EQ(border.dashArray[2], 0x28000);
  hostimpl::PDPageRelease(page);
  hostimpl::PDDocClose(doc);
}

}  // namespace
