// Documents built to break a reader: structures nested far deeper than any
// real file, and structures that lead back to themselves. Each is opened,
// walked, copied and closed; the host answers with an error or a result and
// never crashes, also on a thread with a stack of 1 MB.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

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
                         ::testing::Values("deep-outline.pdf", "nested-arrays.pdf", "name-loop.pdf",
                                           "many-names.pdf", "deep-pages.pdf", "kids-loop.pdf",
                                           "field-loop.pdf"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* c = info.param; *c && *c != '.'; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
