// A folder shared with a run this process cannot look at: the host program
// started in a second namespace of process ids (`unshare --pid --fork`,
// the /proc of the first namespace kept, as a container or another machine
// sees a shared folder) runs an extraction and a watch-folder job into a
// folder where a live run of the first namespace (this test's process)
// holds names by its marks, writes a part file and saves in its part
// folder. Nothing of the live run is removed or replaced, and the second
// run's outputs land whole beside it. CI runs as root; where the second
// namespace is refused, the test says so and fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CommandModeSupport.h"
#include "TestSupport.h"
#include "win/FsPath.h"
#include "win/RunIdentity.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

extern char** environ;

namespace {

const char* const kUnshare[] = {"unshare", "--pid", "--fork", "--kill-child"};

// The host program in the second namespace, in the background: the
// process of `unshare`, whose child the program is.
class InSecondNamespace {
 public:
  InSecondNamespace(const std::vector<std::string>& args, const std::string& home, const std::string& err) {
    std::vector<std::string> argv(std::begin(kUnshare), std::end(kUnshare));
    argv.push_back(testsupport::BinDir() + "/folinar");
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + home, "HOME=" + home, "PATH=/usr/bin:/bin",
                                    "XDG_DOCUMENTS_DIR=" + home + "/Documents", "LC_ALL=C"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp, argp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawnp(&pid_, "unshare", &actions, nullptr, argp.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~InSecondNamespace() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Ends the program with SIGTERM, as a user ends a watch folder, and
  // answers its status (unshare passes it on); -1 when it did not end.
  int Stop() {
    pid_t program = -1;
    // The program is the one child of unshare once it has started.
    testsupport::WaitUntil([&] {
      const std::string children =
          ReadFile("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
      program = std::atoi(children.c_str());
      return program > 0;
    });
    if (program <= 0) return -1;
    ::kill(program, SIGTERM);
    int status = 0;
    if (!testsupport::WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; })) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
};

class ForeignRunsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"in", "out", "ok", "bad", "src"}) fs::create_directories(dir / folder);
    fs::create_directories(home / "Documents");
  }
  testsupport::TempDir dir, home;
};

TEST_F(ForeignRunsRoad, ASecondNamespaceLeavesALiveRunsNamesAndPartsAlone) {
  std::vector<std::string> probe(std::begin(kUnshare), std::end(kUnshare));
  probe.push_back("true");
  const auto refused = testsupport::Run(probe);
  ASSERT_EQ(refused.status, 0) << "a second namespace of process ids cannot be made here (the test needs root): "
                               << refused.err;

  const std::string out = dir / "out";
  const std::string own = ThisProcessIdentity().Text();
  // What this live run holds and writes in the output folder: the names
  // both jobs would give their outputs, a part file, and its part folder
  // with a document being saved in it.
  const std::map<std::string, std::string> marks = {{NameMarkLeaf("notes.txt"), own},
                                                    {NameMarkLeaf("report.pdf"), own}};
  for (const auto& [leaf, target] : marks) fs::create_symlink(target, out + "/" + leaf);
  const std::string part = out + "/" + PartFileLeaf("other.txt");
  WriteFile(part, "a part being written");
  const std::string partFolder = out + "/" + PartFolderLeaf();
  fs::create_directory(partFolder);
  WriteFile(partFolder + "/saving.pdf", "a document being saved");
  const auto before = testsupport::PathsUnder(out);

  // The extraction: a portfolio holding a text file.
  WriteFile(dir / "src/notes.txt", "the attached notes\n");
  testsupport::MakePdf(dir / "src/cover.pdf", 1);
  const std::string folio = dir / "folio.pdf";
  auto made = testsupport::Run({"qpdf", dir / "src/cover.pdf", "--add-attachment", dir / "src/notes.txt", "--", folio});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string answers = dir / "answers.json";
  WriteFile(answers, R"({"files": [[")" + folio + R"("]], "folders": [")" + out + R"("], "messages": ["IDNO"]})");
  std::vector<std::string> extract(std::begin(kUnshare), std::end(kUnshare));
  extract.insert(extract.end(), {testsupport::BinDir() + "/folinar", "--menu", "CRVT:AutoExtractPackage", "--answers",
                                 answers, "--quit"});
  const auto extracted = testsupport::Run(
      testsupport::UnderLimit(extract), {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                                         "XDG_DOCUMENTS_DIR=" + (home / "Documents")});
  EXPECT_EQ(extracted.status, 0) << extracted.err;

  // The watch folder: one document dropped, taken, saved and moved.
  fs::create_directories(home / "Corvantis/Folinar");
  WriteFile(home / "Corvantis/Folinar/Folinar.cfs",
            commandmode::WatchFolderSettings(dir / "in", out, dir / "ok", dir / "bad", dir / "report.txt"));
  commandmode::MakeWordsPdf(dir / "src/report.pdf", {"Watched", "Pages"});
  {
    InSecondNamespace watch({}, home.path(), dir / "watch.err");
    fs::rename(dir / "src/report.pdf", dir / "in/report.pdf");
    const bool moved = testsupport::WaitUntil([&] { return testsupport::FolderNames(dir / "ok").size() == 1; });
    EXPECT_EQ(watch.Stop(), 0) << ReadFile(dir / "watch.err");
    ASSERT_TRUE(moved) << ReadFile(dir / "watch.err") << ReadFile(dir / "report.txt");
  }

  // Nothing of the live run is gone or changed.
  for (const auto& [leaf, target] : marks) {
    SCOPED_TRACE(leaf);
    ASSERT_TRUE(fs::is_symlink(out + "/" + leaf));
    EXPECT_EQ(fs::read_symlink(out + "/" + leaf).string(), target);
  }
  EXPECT_EQ(ReadFile(part), "a part being written");
  EXPECT_EQ(ReadFile(partFolder + "/saving.pdf"), "a document being saved");
  EXPECT_EQ(testsupport::FolderNames(partFolder), std::vector<std::string>{"saving.pdf"});
  // The second run's outputs, whole (both move a finished file to a free
  // name without replacing: the live run's own placing stays exclusive).
  std::vector<std::string> outputs;
  for (const auto& name : testsupport::FolderNames(out))
    if (name[0] != '.') outputs.push_back(name);
  std::string notes, report;
  for (const auto& name : outputs) {
    if (name.rfind("notes", 0) == 0) notes = name;
    if (name.rfind("report", 0) == 0 && fs::path(name).extension() == ".pdf") report = name;
  }
  ASSERT_NE(notes, "") << commandmode::Joined(outputs);
  ASSERT_NE(report, "") << commandmode::Joined(outputs);
  EXPECT_EQ(ReadFile(out + "/" + notes), "the attached notes\n");
  EXPECT_TRUE(commandmode::QpdfCheck(out + "/" + report));
  EXPECT_NE(commandmode::Text(out + "/" + report).find("Watched"), std::string::npos);
  // And what it left of its own hidden names is gone.
  for (const auto& path : testsupport::PathsUnder(out)) {
    const bool planted = std::find(before.begin(), before.end(), path) != before.end();
    EXPECT_TRUE(planted || path[0] != '.') << path << " was left by the second run";
  }
}

}  // namespace
