// The temporary files of saves that a process left when it died: listed in
// its journal, removed by the next start (a forked child stands for the
// process that dies). Files a journal names but a save does not make, and
// the files of a process still at work, are left alone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "TestSupport.h"
#include "av/HostApp.h"
#include "pd/Engine.h"

namespace {

class SaveTempsTest : public ::testing::Test {
 protected:
  testsupport::TempDir home, dir;
  testsupport::ScopedEnv configHome{"XDG_CONFIG_HOME", home.path()};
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
  EXPECT_EQ(testsupport::FolderNames(home / "Corvantis/Folinar/saves-in-progress").size(), 1u)
      << "the dead journal is gone, the live one stays";
  EXPECT_EQ(host::RemoveLeftoverSaveTemps(), 0);

  const std::string journals = home / "Corvantis/Folinar/saves-in-progress";
  host::ForgetSaveTemp(live);
  auto kept = testsupport::FolderNames(journals);
  ASSERT_EQ(kept.size(), 1u) << "an emptied journal is kept for the next save";
  EXPECT_EQ(testsupport::ReadFile(journals + "/" + kept[0]).find_first_not_of('\n'), std::string::npos)
      << "it lists nothing";
  pid_t forked = fork();
  if (forked == 0) {
    host::CloseSaveJournal();  // a child's end
    _exit(0);
  }
  ASSERT_EQ(waitpid(forked, &status, 0), forked);
  EXPECT_EQ(testsupport::FolderNames(journals), kept) << "a forked child's end leaves the parent's journal";
  host::NoteSaveTemp(live);
  EXPECT_EQ(testsupport::FolderNames(journals), kept) << "the next save uses it again";
  host::CloseSaveJournal();
  EXPECT_EQ(testsupport::FolderNames(journals), kept) << "a journal that lists a save stays";
  host::ForgetSaveTemp(live);
  host::CloseSaveJournal();  // as the process's end does
  EXPECT_TRUE(testsupport::FolderNames(journals).empty()) << "the journal goes with the process";
}

}  // namespace
