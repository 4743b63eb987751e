// The temporary files of saves that a process left when it died: listed in
// its journal, removed by the next start (a forked child stands for the
// process that dies). Files a journal names but a save does not make, and
// the files of a process still at work, are left alone.
#include "pd/SaveTemps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "av/HostApp.h"
#include "pd/Engine.h"
#include "win/FsPath.h"
#include "win/RunIdentity.h"

namespace fs = std::filesystem;

namespace {

class SaveTempsTest : public ::testing::Test {
 protected:
  testsupport::TempDir home, dir;
  testsupport::ScopedEnv configHome{"XDG_CONFIG_HOME", home.path()};
  std::string journals() const { return home / "Corvantis/Folinar/saves-in-progress"; }
};

TEST_F(SaveTempsTest, ADeadProcessesTemporaryFilesAreRemovedAtTheNextStart) {
  const std::string dead = dir / "out.pdf.folinar-save-Ab3xYz", bystander = dir / "notes.txt",
                    live = dir / "mine.pdf.folinar-save-Qw9rTe";
  for (const auto& f : {dead, bystander, live}) testsupport::WriteFile(f, "bytes");
  pid_t child = fork();
  if (child == 0) {
    host::NoteSaveTemp(dead);
    host::NoteSaveTemp(bystander);
    _exit(0);  // as a crash would: its journal is never emptied
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  host::NoteSaveTemp(live);  // this process is still saving

  EXPECT_EQ(host::RemoveLeftoverSaveTemps(), 1);
  EXPECT_FALSE(testsupport::FileExists(dead));
  EXPECT_TRUE(testsupport::FileExists(bystander)) << "not a name a save makes";
  EXPECT_TRUE(testsupport::FileExists(live)) << "its process lives";
  EXPECT_EQ(testsupport::FolderNames(journals()).size(), 1u) << "the dead journal is gone, the live one stays";
  EXPECT_EQ(host::RemoveLeftoverSaveTemps(), 0);

  host::ForgetSaveTemp(live);
  auto kept = testsupport::FolderNames(journals());
  ASSERT_EQ(kept.size(), 1u) << "an emptied journal is kept for the next save";
  EXPECT_EQ(kept[0], ThisProcessIdentity().Text() + ".saves") << "named by its run";
  EXPECT_EQ(testsupport::ReadFile(journals() + "/" + kept[0]).find_first_not_of('\n'), std::string::npos)
      << "it lists nothing";
  pid_t forked = fork();
  if (forked == 0) {
    host::CloseSaveJournal();  // a child's end
    _exit(0);
  }
  ASSERT_EQ(waitpid(forked, &status, 0), forked);
  EXPECT_EQ(testsupport::FolderNames(journals()), kept) << "a forked child's end leaves the parent's journal";
  host::NoteSaveTemp(live);
  EXPECT_EQ(testsupport::FolderNames(journals()), kept) << "the next save uses it again";
  host::CloseSaveJournal();
  EXPECT_EQ(testsupport::FolderNames(journals()), kept) << "a journal that lists a save stays";
  host::ForgetSaveTemp(live);
  host::CloseSaveJournal();  // as the process's end does
  EXPECT_TRUE(testsupport::FolderNames(journals()).empty()) << "the journal goes with the process";
}

// A dead run's journal is followed only as far as it proves what the run
// made: a file goes only while it is the very file the run noted, a folder
// is cleared only while it is the folder the run held names in. Whatever a
// path leads to by the next start (a folder swapped for a link, a person's
// file under a temporary's name, another folder under the old name) stays,
// and so do the journals of runs that live or are another machine's, and
// journals of an earlier form. A run killed as it made its journal leaves
// nothing for good.
TEST_F(SaveTempsTest, ADeadRunsJournalIsFollowedOnlyAsFarAsItProves) {
  struct Case {
    const char* what;
    std::string folder, leaf;
    // After the run died: what the test changes, and whether the file
    // under the path (or, for a folder's marks, the dead run's mark in
    // it) is gone after the next start.
    std::function<void(const std::string& folder, const std::string& path)> then;
    bool gone;
  };
  const std::string marks = NameMarkLeaf("held.pdf");
  std::vector<Case> cases = {
      {"a save's temporary file", "plain", ".a.pdf.folinar-save-Aa1111", nullptr, true},
      {"a replacement's temporary file", "plain", ".b.pdf.folinar-tmp-Bb2222", nullptr, true},
      {"a folder reached through a link by now", "linked", ".c.pdf.folinar-save-Cc3333",
       [&](const std::string& folder, const std::string& path) {
         fs::rename(folder, folder + "-moved");
         fs::create_directory(dir / "elsewhere");
         testsupport::WriteFile(dir / "elsewhere/" + fs::path(path).filename().string(), "a person's");
         fs::create_symlink(dir / "elsewhere", folder);
       },
       false},
      {"a file under a temporary's name that the run did not make", "plain", ".d.pdf.folinar-save-Dd4444",
       [](const std::string&, const std::string& path) {
         testsupport::WriteFile(path + "~", "a person's");
         fs::rename(path + "~", path);
       },
       false},
      {"the folder the run held names in", "held", marks, nullptr, true},
      {"another folder under its name by now", "swapped", marks,
       [&](const std::string& folder, const std::string& path) {
         // The same dead run's mark, but in a folder the run never saw.
         const std::string target = fs::read_symlink(path).string();
         fs::rename(folder, folder + "-moved");
         fs::create_directory(folder);
         fs::create_symlink(target, path);
       },
       false},
  };
  for (const Case& c : cases) fs::create_directories(dir / c.folder);
  int status = 0;
  pid_t child = fork();
  if (child == 0) {
    // The run: makes each file as a save would, notes it, then dies.
    for (const Case& c : cases) {
      const std::string path = dir / c.folder + "/" + c.leaf;
      if (c.leaf == marks) {
        if (HoldOutputName(dir / c.folder + "/held.pdf") != 0) _exit(2);
        continue;
      }
      testsupport::WriteFile(path, "the run's");
      host::NoteSaveTemp(path);
    }
    _exit(0);
  }
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const Case& c : cases)
    if (c.then) c.then(dir / c.folder, dir / c.folder + "/" + c.leaf);

  // Other journals: a live run's, another machine's, one a run killed as
  // it made it left empty, and earlier forms.
  testsupport::OtherRun live, killed;
  killed.End();
  RunIdentity foreign = ThisProcessIdentity();
  foreign.machine = foreign.machine == "0123456789ab" ? "ba9876543210" : "0123456789ab";
  const std::string listed = dir / "plain/.e.pdf.folinar-save-Ee5555";
  testsupport::WriteFile(listed, "another run's");
  struct stat st {};
  ASSERT_EQ(::stat(listed.c_str(), &st), 0);
  const std::string line = std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + listed + "\n";
  const std::vector<std::string> others = {live.Identity() + ".saves", foreign.Text() + ".saves", ".new-Xy12Zw",
                                           "Ab12Cd.saves"};
  for (const auto& name : others) testsupport::WriteFile(journals() + "/" + name, line);
  testsupport::WriteFile(journals() + "/" + killed.Identity() + ".saves", "");

  EXPECT_EQ(host::RemoveLeftoverSaveTemps(), 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / c.folder + "/" + c.leaf;
    EXPECT_EQ(fs::exists(fs::symlink_status(path)), !c.gone);
    if (c.then && c.leaf != marks) {
      EXPECT_EQ(testsupport::ReadFile(path), "a person's");
    }
  }
  EXPECT_EQ(testsupport::ReadFile(listed), "another run's") << "listed by journals that are not a dead run's";
  auto left = testsupport::FolderNames(journals());
  auto expected = others;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

}  // namespace
