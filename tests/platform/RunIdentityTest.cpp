// Whose a hidden name is, and whether its run still lives: the one rule
// (JudgeRun), the marks that hold names by it, and the clean-up of what
// runs left in a folder. What a run of another machine or container left,
// or one this process cannot look up, is never removed; what is no mark of
// a run holds nothing.
#include "win/RunIdentity.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "win/FsPath.h"

namespace fs = std::filesystem;
using testsupport::OtherRun;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::vector<std::string>& Said() {
  static std::vector<std::string> said;
  return said;
}

void Say(const std::string& line) { Said().push_back(line); }

bool SaidAbout(const std::string& part) {
  for (const auto& line : Said())
    if (line.find(part) != std::string::npos) return true;
  return false;
}

RunIdentity Identity(const std::string& text) {
  RunIdentity identity;
  EXPECT_TRUE(RunIdentity::Parse(text, identity)) << text;
  return identity;
}

// The same process id under another start: a process that took a dead
// one's id.
std::string OtherStart(const std::string& text) {
  RunIdentity identity = Identity(text);
  ++identity.startTicks;
  return identity.Text();
}

// Pid 1 lives, and began before this process: never under this start.
std::string Pid1() {
  RunIdentity identity = ThisProcessIdentity();
  identity.pid = 1;
  ++identity.startTicks;
  return identity.Text();
}

// A run of this machine before it booted again, under this very id.
std::string EarlierBoot() {
  RunIdentity identity = ThisProcessIdentity();
  identity.boot = identity.boot == "01234567" ? "76543210" : "01234567";
  return identity.Text();
}

std::string ForeignRun() {
  RunIdentity identity = ThisProcessIdentity();
  identity.machine = identity.machine == "0123456789ab" ? "ba9876543210" : "0123456789ab";
  return identity.Text();
}

TEST(RunIdentity, TextsAreReadBackAndOtherFormsAreNone) {
  const RunIdentity& own = ThisProcessIdentity();
  EXPECT_EQ(own.pid, static_cast<long>(::getpid()));
  EXPECT_GT(own.startTicks, 0u);
  RunIdentity back;
  ASSERT_TRUE(RunIdentity::Parse(own.Text(), back));
  EXPECT_EQ(back, own);
  EXPECT_EQ(own.Text().find_first_not_of("0123456789abcdef-"), std::string::npos) << own.Text();
  for (const char* text :
       {"", "12345", "12345-678", "0123456789ab-12", "0123456789ab-12-34-56", "0123456789AB-12-34", "0123456789a-12-34",
        "0123456789ab-0-34", "0123456789ab-012-34", "0123456789ab-12-", "0123456789ab-12-3x", "0123456789ab-99999999-1",
        "0123456789ab-1-99999999999999999999", "../../etc-1-1", "0123456789ab-0123456-12-34",
        "0123456789ab-0123456G-12-34", "0123456789ab-01234567-12", "0123456789ab-01234567-12-34-5"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(RunIdentity::Parse(text, back));
  }
}

TEST(RunIdentity, OnlyARunOfThisMachineThatIsGoneIsDead) {
  OtherRun live, ended;
  ASSERT_FALSE(live.Identity().empty());
  ASSERT_FALSE(ended.Identity().empty());
  ended.End();
  const struct {
    const char* what;
    std::string identity;
    RunLiveness judged;
  } cases[] = {
      {"this process", ThisProcessIdentity().Text(), RunLiveness::Alive},
      {"another process that runs", live.Identity(), RunLiveness::Alive},
      {"a process that has ended", ended.Identity(), RunLiveness::Dead},
      {"its id taken by another process", OtherStart(live.Identity()), RunLiveness::Dead},
      {"pid 1, alive for another reason", Pid1(), RunLiveness::Dead},
      {"this machine's before it booted again", EarlierBoot(), RunLiveness::Dead},
      {"another machine's", ForeignRun(), RunLiveness::Foreign},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(JudgeRun(Identity(c.identity)), c.judged);
  }
  // A forked child is a run of its own.
  pid_t child = ::fork();
  if (child == 0) _exit(ThisProcessIdentity().pid == static_cast<long>(::getpid()) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class HiddenNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Said().clear();
    SetHiddenNameNotice(&Say);
  }
  void TearDown() override { SetHiddenNameNotice(nullptr); }
  TempDir dir;
};

enum class Planted { Nothing, Link, File, Folder, Fifo };

void Plant(const std::string& path, Planted kind, const std::string& target) {
  switch (kind) {
    case Planted::Nothing: break;
    case Planted::Link: fs::create_symlink(target, path); break;
    case Planted::File: WriteFile(path, "a person's file"); break;
    case Planted::Folder: fs::create_directory(path); break;
    case Planted::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
  }
}

// What stands under a path, a link not followed: its kind and, for a link,
// its target.
std::string Standing(const std::string& path) {
  std::error_code error;
  const auto status = fs::symlink_status(path, error);
  if (error || !fs::exists(status)) return "nothing";
  if (fs::is_symlink(status)) return "link to " + fs::read_symlink(path).string();
  if (fs::is_directory(status)) return "folder";
  if (fs::is_fifo(status)) return "fifo";
  return "file: " + ReadFile(path);
}

// A name is held by a mark only while the mark is a link naming a run that
// may live; a dead run's mark goes, and anything else under the mark's name
// is left alone and holds nothing (the name is held in this run's table).
TEST_F(HiddenNamesTest, OnlyALiveRunsMarkHoldsAName) {
  OtherRun live, ended;
  ASSERT_FALSE(live.Identity().empty());
  const std::string dead = ended.Identity();
  ended.End();
  const std::string own = ThisProcessIdentity().Text();
  const struct Case {
    const char* what;
    Planted kind;
    std::string target;
    bool replacing;
    int held;           // HoldOutputName's answer
    std::string after;  // what stands under the mark's name then
    const char* said;   // part of the line said, when one is
  } cases[] = {
      {"nothing", Planted::Nothing, "", false, 0, "link to " + own, nullptr},
      {"a live run's mark", Planted::Link, live.Identity(), false, EEXIST, "link to " + live.Identity(), nullptr},
      {"an ended run's mark", Planted::Link, dead, false, 0, "link to " + own, "removed in"},
      {"a reused pid's", Planted::Link, OtherStart(live.Identity()), false, 0, "link to " + own, "removed in"},
      {"pid 1's", Planted::Link, Pid1(), true, 0, "link to " + own, "removed in"},
      {"another machine's", Planted::Link, ForeignRun(), false, EEXIST, "link to " + ForeignRun(), "left alone in"},
      {"an earlier form (a pid alone)", Planted::Link, "1", false, 0, "link to 1", "a link that names no run"},
      {"a file", Planted::File, "", false, 0, "file: a person's file", "is a file"},
      {"a folder", Planted::Folder, "", false, 0, "folder", "is a folder"},
      {"a FIFO", Planted::Fifo, "", false, 0, "fifo", "is a FIFO"},
      {"a file, for a hold that replaces", Planted::File, "", true, EEXIST, "file: a person's file", "is a file"},
  };
  for (const auto kind : {HoldKind::Marked, HoldKind::TableOnly}) {
    for (const Case& c : cases) {
      // A hold that replaces always tries to make its mark.
      if (kind == HoldKind::TableOnly && c.replacing) continue;
      SCOPED_TRACE(std::string(c.what) + (kind == HoldKind::TableOnly ? ", table only" : ""));
      Said().clear();
      TempDir folder;
      const std::string target = folder / "a.pdf", mark = folder / NameMarkLeaf("a.pdf");
      Plant(mark, c.kind, c.target);
      FileStamp stamp;
      if (c.replacing) {
        WriteFile(target, "old");
        ASSERT_TRUE(GetFileStamp(target, stamp));
      }
      EXPECT_EQ(HoldOutputName(target, c.replacing ? &stamp : nullptr, kind), c.held);
      const bool madeOurs = c.after == "link to " + own;
      EXPECT_EQ(Standing(mark), kind == HoldKind::TableOnly && madeOurs ? "nothing" : c.after);
      if (c.said) {
        EXPECT_TRUE(SaidAbout(c.said)) << testing::PrintToString(Said());
      }
      if (c.held != 0) continue;
      // Held: placing is still exclusive, and gives the hold up.
      {
        FileReplacement file(target);
        ASSERT_EQ(file.error(), 0);
        ASSERT_TRUE(WriteAllToFd(file.fd(), "new", 3));
        EXPECT_EQ(file.Commit(false), 0);
      }
      EXPECT_EQ(ReadFile(target), "new");
      EXPECT_EQ(HoldOutputName(target), EEXIST) << "the name is taken now";
      EXPECT_EQ(Standing(mark), madeOurs ? "nothing" : c.after) << "our mark goes with the placing, the rest stays";
    }
  }
}

// The clean-up of a folder removes only what a run JudgeRun calls dead left
// there (its marks, part files and part folder), never through a link.
TEST_F(HiddenNamesTest, FolderCleanUpRemovesOnlyWhatDeadRunsLeft) {
  OtherRun live, ended;
  ASSERT_FALSE(live.Identity().empty());
  const std::string dead = ended.Identity();
  ended.End();
  const std::string o = dir.path() + "/", outside = dir / "outside";
  fs::create_directory(outside);
  WriteFile(outside + "/keep.pdf", "elsewhere");
  const std::string foreign = ForeignRun();
  const std::string reused = OtherStart(live.Identity());
  const std::string out = dir / "out";
  fs::create_directory(out);
  auto in = [&](const std::string& name) { return out + "/" + name; };
  struct Item {
    std::string name;
    bool stays;
  };
  std::vector<Item> items = {
      {".a.pdf.folinar-name", false},          // an ended run's mark
      {".b.pdf.folinar-name", true},           // a live run's
      {".c.pdf.folinar-name", true},           // another machine's
      {".d.pdf.folinar-name", false},          // a reused pid's
      {".e.pdf.folinar-name", true},           // a FIFO
      {".f.pdf.folinar-part-" + dead, false},  // an ended run's part file
      {".g.pdf.folinar-part-" + live.Identity(), true},
      {".h.pdf.folinar-part-" + foreign, true},
      {".i.pdf.folinar-part-12345", true},  // an earlier form
      {".folinar-part-" + dead, false},     // an ended run's part folder
      {".folinar-part-" + live.Identity(), true},
      {".folinar-part-" + foreign, true},
      {".folinar-part-" + reused, true},        // named as a dead run's part folder, a link
      {".j.pdf.folinar-part-" + reused, true},  // a folder named as a part file
      {"report.pdf", true},
  };
  fs::create_symlink(dead, in(".a.pdf.folinar-name"));
  fs::create_symlink(live.Identity(), in(".b.pdf.folinar-name"));
  fs::create_symlink(foreign, in(".c.pdf.folinar-name"));
  fs::create_symlink(reused, in(".d.pdf.folinar-name"));
  ASSERT_EQ(::mkfifo(in(".e.pdf.folinar-name").c_str(), 0600), 0);
  for (const auto& name : {items[5].name, items[6].name, items[7].name, items[8].name, items[14].name})
    WriteFile(in(name), "bytes");
  for (const auto& name : {items[9].name, items[10].name, items[11].name}) {
    fs::create_directories(in(name + "/sub"));
    WriteFile(in(name + "/out.pdf"), "half");
    // A link inside leads out of the folder: removed as a link, never followed.
    fs::create_symlink(outside, in(name + "/sub/away"));
  }
  // Named as a dead run's part folder, but a link to a folder elsewhere.
  fs::create_symlink(outside, in(items[12].name));
  fs::create_directory(in(items[13].name));

  RemoveStalePartFiles(out);
  std::set<std::string> expected;
  for (const Item& item : items)
    if (item.stays) expected.insert(item.name);
  const auto names = testsupport::FolderNames(out);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
  EXPECT_EQ(ReadFile(outside + "/keep.pdf"), "elsewhere");
  EXPECT_EQ(ReadFile(in(items[10].name + "/out.pdf")), "half") << "the live run's output";
  EXPECT_TRUE(SaidAbout("left alone in " + out + " the hidden names of run " + foreign))
      << testing::PrintToString(Said());
  EXPECT_TRUE(SaidAbout("removed in " + out + " the hidden names of run " + dead)) << testing::PrintToString(Said());
}

// A process of a second namespace of process ids, whose /proc is still the
// first's (`unshare --pid --fork` without a new /proc), as a container or
// another machine sees a shared folder: it cannot tell whether a run of
// the first namespace lives, and removes nothing of it. Its own kind it
// cannot look up either.
TEST_F(HiddenNamesTest, ARunOfAnotherNamespaceRemovesNothingOfALiveRun) {
  const std::string o = dir.path() + "/";
  // This process's mark, made by hand: a forked child inherits its table
  // of holds, which would answer for the mark.
  fs::create_symlink(ThisProcessIdentity().Text(), o + NameMarkLeaf("held.pdf"));
  const std::string part = o + PartFileLeaf("part.pdf");
  const std::string partFolder = o + PartFolderLeaf();
  WriteFile(part, "being written");
  fs::create_directory(partFolder);
  WriteFile(partFolder + "/out.pdf", "being written");
  const std::string before = testing::PrintToString(testsupport::PathsUnder(dir.path()));

  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    if (::unshare(CLONE_NEWPID) != 0) {
      const std::string why = std::string("unshare(CLONE_NEWPID) was refused: ") + std::strerror(errno);
      ssize_t ignored = ::write(report[1], why.data(), why.size());
      (void)ignored;
      _exit(1);
    }
    pid_t inner = ::fork();
    if (inner == 0) {
      std::string wrong;
      const RunIdentity& own = ThisProcessIdentity();
      if (own.pid != 1) wrong += "not the namespace's first process; ";
      RunIdentity gone = own;
      gone.pid = 4242;
      if (JudgeRun(gone) != RunLiveness::Unknown) wrong += "its own kind judged; ";
      RemoveStalePartFiles(dir.path());
      if (HoldOutputName(o + "held.pdf") != EEXIST) wrong += "the held name was taken; ";
      ssize_t ignored = ::write(report[1], wrong.data(), wrong.size());
      (void)ignored;
      _exit(0);
    }
    int status = 0;
    _exit(inner > 0 && ::waitpid(inner, &status, 0) == inner && WIFEXITED(status) ? WEXITSTATUS(status) : 2);
  }
  ::close(report[1]);
  std::string wrong;
  char buffer[256];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) wrong.append(buffer, static_cast<size_t>(n));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << wrong;
  EXPECT_EQ(wrong, "");
  EXPECT_EQ(testing::PrintToString(testsupport::PathsUnder(dir.path())), before) << "nothing of the live run went";
  EXPECT_EQ(ReadFile(part), "being written");
}

}  // namespace
