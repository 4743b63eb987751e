#include "win/FsPath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "win/UnnamedLinkRoad.h"

namespace {

TEST(FsPath, MapsWindowsPathTextsToLinuxPaths) {
  struct Case {
    const char* win;
    const char* fs;
  } cases[] = {
      {"", ""},
      {"/tmp/a.pdf", "/tmp/a.pdf"},
      {"\\tmp\\a.pdf", "/tmp/a.pdf"},
      {"dir\\sub\\", "dir/sub/"},
      {"dir/mixed\\sep", "dir/mixed/sep"},
      {"a\\\\b//c\\/d", "a/b/c/d"},
      {"C:\\Users\\x.pdf", "/Users/x.pdf"},  // a drive letter stands for the root
      {"d:/x", "/x"},
      {"C:", "/"},
      {"C:\\", "/"},
      {"C:rel\\x", "rel/x"},  // drive-relative: relative
      {"\\\\?\\C:\\very\\long", "/very/long"},
      {"\\\\?\\\\tmp\\x", "/tmp/x"},
      {"\\\\?\\UNC\\server\\share\\f.pdf", "//server/share/f.pdf"},
      {"\\\\server\\share\\\\f", "//server/share/f"},
      {"\\\\\\x", "//x"},
      {"..\\up\\.\\here", "../up/./here"},
      {"1:\\x", "1:/x"},  // not a drive letter
      {"C:\\\xE6\x96\x87\xE6\x9B\xB8\\\xC3\xA9.pdf", "/\xE6\x96\x87\xE6\x9B\xB8/\xC3\xA9.pdf"},
      {"LONGNA~1.PDF", "LONGNA~1.PDF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.win);
    EXPECT_EQ(FsPathFromWin(c.win), c.fs);
    EXPECT_EQ(FsPathFromWin(CStringA(c.win)), c.fs);
    EXPECT_EQ(FsPathFromWin(CStringW(c.win)), c.fs);
  }
  EXPECT_EQ(FsPathFromWin(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(FsPathFromWin(std::string("a\\b")), "a/b");
}

TEST(FsPath, FileSystemPathsComeBackUnchanged) {
  EXPECT_EQ(WinPathFromFs("/home/u/\xC3\xA9.pdf"), "/home/u/\xC3\xA9.pdf");
  EXPECT_EQ(FsPathFromWin(WinPathFromFs("/a/b")), "/a/b");
}

TEST(FsPath, PartFileLeavesFitTheFileSystem) {
  const std::string tail = ".folinar-part-" + ThisProcessIdentity().Text();
  EXPECT_EQ(PartFileLeaf("a.pdf"), ".a.pdf" + tail);
  // Leaves near the limit: ASCII, and two-byte characters that a cut
  // must not split; two leaves sharing their start keep apart.
  std::string cyrillic;
  for (int i = 0; i < 125; ++i) cyrillic += "\xD0\x96";
  const std::string leaves[] = {std::string(251, 'a') + ".txt", std::string(251, 'a') + ".pdf", cyrillic + ".txt",
                                cyrillic + ".pdf"};
  std::vector<std::string> parts;
  for (const std::string& leaf : leaves) {
    SCOPED_TRACE(leaf);
    std::string part = PartFileLeaf(leaf);
    EXPECT_LE(part.size(), 255u);
    EXPECT_EQ(part[0], '.');
    ASSERT_GT(part.size(), tail.size());
    EXPECT_EQ(part.substr(part.size() - tail.size()), tail);
    size_t digest = part.rfind('~');
    ASSERT_NE(digest, std::string::npos);
    EXPECT_EQ(leaf.compare(0, digest - 1, part, 1, digest - 1), 0) << "the part name keeps the leaf's start";
    EXPECT_NE(static_cast<unsigned char>(leaf[digest - 1]) & 0xC0, 0x80) << "cut inside a character";
    for (const std::string& other : parts) EXPECT_NE(part, other);
    parts.push_back(part);
  }
}

// Replacing a file: the new bytes arrive whole, and every way a write can
// fail leaves the old file as it was and no temporary file in the folder.
TEST(FsPath, ReplacingAFileLeavesTheOldOneWholeOnFailure) {
  testsupport::TempDir dir;
  const std::string target = dir / "settings.txt";
  const std::string old(5000, 'o');
  testsupport::WriteFile(target, old);

  ASSERT_EQ(ReplaceFileContents(target, std::string_view("new")), 0);
  EXPECT_EQ(testsupport::ReadFile(target), "new");
  EXPECT_EQ(testsupport::FolderNames(dir.path()), std::vector<std::string>{"settings.txt"});

  testsupport::WriteFile(target, old);
  // The writer gives up half-way, or throws.
  EXPECT_EQ(ReplaceFileContents(target, [](int fd) { return WriteAllToFd(fd, "ne", 2) && false; }), EIO);
  EXPECT_THROW(ReplaceFileContents(target,
                                   [](int fd) -> bool {
                                     WriteAllToFd(fd, "ne", 2);
                                     throw std::runtime_error("stopped");
                                   }),
               std::runtime_error);
  EXPECT_EQ(testsupport::ReadFile(target), old);
  EXPECT_EQ(testsupport::FolderNames(dir.path()), std::vector<std::string>{"settings.txt"});
  // No folder to write in: the error, and nothing made.
  EXPECT_EQ(ReplaceFileContents(dir / "missing/settings.txt", std::string_view("x")), ENOENT);

  // The process runs into its file-size limit mid-write (signal ignored,
  // so the write fails with EFBIG instead of the process dying).
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string bigger(64 * 1024, 'n');
    ::_exit(ReplaceFileContents(target, bigger) == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail with EFBIG";
  EXPECT_EQ(testsupport::ReadFile(target), old);
  EXPECT_EQ(testsupport::FolderNames(dir.path()), std::vector<std::string>{"settings.txt"});
}

// A new file takes the mode asked for, less the umask; a temporary name
// given by the caller is used, and long target names still fit.
TEST(FsPath, ReplacingAFileMakesNamesAndModesAsAsked) {
  testsupport::TempDir dir;
  mode_t kept = ::umask(022);
  const std::string target = dir / "message.eml";
  ASSERT_EQ(ReplaceFileContents(target, std::string_view("m"), 0600), 0);
  ASSERT_EQ(ReplaceFileContents(dir / "shared.txt", std::string_view("s"), 0666), 0);
  ::umask(kept);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((dir / "shared.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  {
    FileReplacement file(dir / "doc.pdf", 0666, dir / "doc.pdf.save-XXXXXX");
    ASSERT_EQ(file.error(), 0);
    EXPECT_EQ(file.tempPath().rfind(dir / "doc.pdf.save-", 0), 0u);
    EXPECT_EQ(file.tempPath().size(), (dir / "doc.pdf.save-XXXXXX").size());
    EXPECT_TRUE(testsupport::FileExists(file.tempPath()));
    ASSERT_TRUE(WriteAllToFd(file.fd(), "%PDF", 4));
    ASSERT_EQ(file.Commit(), 0);
  }
  EXPECT_EQ(testsupport::ReadFile(dir / "doc.pdf"), "%PDF");

  const std::string longLeaf = std::string(250, 'a') + ".txt";
  ASSERT_EQ(ReplaceFileContents(dir / longLeaf, std::string_view("l")), 0);
  EXPECT_EQ(testsupport::ReadFile(dir / longLeaf), "l");
}

// A file written without a name is seen in its folder only once whole,
// under the target's name, with a new file's mode or the mode of the target
// it replaces; a target that appeared while it was written is replaced in
// one step, and a file never committed leaves nothing.
TEST(FsPath, AFileWithoutANameAppearsOnlyWhole) {
  enum class End { Commit, TargetAppears, Dropped };
  for (End end : {End::Commit, End::TargetAppears, End::Dropped}) {
    SCOPED_TRACE(static_cast<int>(end));
    testsupport::TempDir dir;
    const std::string target = dir / "part.pdf";
    {
      FileReplacement file(target, 0600, dir / "part.pdf.save-XXXXXX", FileReplacement::Temp::UnnamedIfPossible);
      ASSERT_EQ(file.error(), 0);
      if (!file.tempPath().empty()) GTEST_SKIP() << "this file system makes no files without a name";
      ASSERT_TRUE(WriteAllToFd(file.fd(), "%PDF-1.7", 8));
      EXPECT_TRUE(testsupport::FolderNames(dir.path()).empty()) << "nothing is seen while it is written";
      if (end == End::TargetAppears) {
        testsupport::WriteFile(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
      }
      if (end != End::Dropped) {
        ASSERT_EQ(file.CommitWithTargetMode(0644, false), 0);
      }
    }
    if (end == End::Dropped) {
      EXPECT_TRUE(testsupport::FolderNames(dir.path()).empty());
    } else {
      EXPECT_EQ(testsupport::FolderNames(dir.path()), std::vector<std::string>{"part.pdf"});
      EXPECT_EQ(testsupport::ReadFile(target), "%PDF-1.7");
      struct stat st {};
      ASSERT_EQ(::stat(target.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, end == End::TargetAppears ? 0640u : 0644u);
    }
  }
  // A file without a name made with a new file's mode ends with exactly
  // that mode whatever the umask took from it; the named file of the same
  // replacement would still be made private.
  for (mode_t mask : {022, 077, 0}) {
    SCOPED_TRACE(mask);
    testsupport::TempDir dir;
    const std::string target = dir / "part.pdf";
    mode_t kept = ::umask(mask);
    {
      FileReplacement file(target, 0600, dir / "part.pdf.save-XXXXXX", FileReplacement::Temp::UnnamedIfPossible, 0644);
      ::umask(kept);
      ASSERT_EQ(file.error(), 0);
      if (!file.tempPath().empty()) GTEST_SKIP() << "this file system makes no files without a name";
      ASSERT_TRUE(WriteAllToFd(file.fd(), "%PDF-1.7", 8));
      ASSERT_EQ(file.CommitWithTargetMode(0644, false), 0);
    }
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(testsupport::ReadFile(target), "%PDF-1.7");
  }
  // A folder that is missing is said as for a named file.
  testsupport::TempDir dir;
  FileReplacement missing(dir / "gone/part.pdf", 0600, {}, FileReplacement::Temp::UnnamedIfPossible);
  EXPECT_EQ(missing.error(), ENOENT);
}

// Gives up CAP_DAC_READ_SEARCH, the capability that lets a process link
// any descriptor itself; false when it is still held.
bool GiveUpLinkingDescriptors() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, caps) != 0) return false;
  auto& word = caps[CAP_TO_INDEX(CAP_DAC_READ_SEARCH)];
  word.effective &= ~CAP_TO_MASK(CAP_DAC_READ_SEARCH);
  word.permitted &= ~CAP_TO_MASK(CAP_DAC_READ_SEARCH);
  return ::syscall(SYS_capset, &header, caps) == 0;
}

// Runs the body in a child process (which starts with the way of linking
// not yet chosen, whatever this process did before) and gives back what it
// said: empty when all went well.
std::string InChild(const std::function<std::string()>& body) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe";
  pid_t child = ::fork();
  if (child < 0) return "no child";
  if (child == 0) {
    ::close(pipeFds[0]);
    const std::string said = body();
    const bool told = said.empty() || WriteAllToFd(pipeFds[1], said.data(), said.size());
    ::_exit(told ? 0 : 1);
  }
  ::close(pipeFds[1]);
  std::string said;
  char piece[512];
  for (ssize_t n; (n = ::read(pipeFds[0], piece, sizeof piece)) != 0;) {
    if (n > 0) said.append(piece, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) said += "; the child ended badly";
  return said;
}

// A file without a name made in a folder given by its descriptor (as an
// archive's entries are written) takes its name only when linked, by either
// way of linking it: a free name is taken; a name that stands is never
// replaced, and the file standing there keeps its bytes and its inode; a
// missing folder is said as ENOENT, and is no sign that the first way is
// refused to the process.
TEST(FsPath, AFileWithoutANameIsLinkedOnlyUnderAFreeNameByEitherWay) {
  struct Case {
    const char* name;
    int error;
  };
  const Case cases[] = {{"gone/entry.txt", ENOENT}, {"free.txt", 0}, {"taken.txt", EEXIST}};
  std::string notRun;
  for (UnnamedLinkRoad road : {UnnamedLinkRoad::Descriptor, UnnamedLinkRoad::ProcEntry}) {
    const bool byDescriptor = road == UnnamedLinkRoad::Descriptor;
    SCOPED_TRACE(byDescriptor ? "by the descriptor" : "by its /proc entry");
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "taken.txt", "standing");
    struct stat standing {};
    ASSERT_EQ(::stat((dir / "taken.txt").c_str(), &standing), 0);
    const std::string said = InChild([&]() -> std::string {
      int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (folder < 0) return "no folder";
      // The files (and one to probe the kernel with) are made first: a
      // process without the capability is refused a link of a descriptor
      // opened before its credentials changed (of any descriptor, on
      // kernels before 6.10).
      std::vector<int> fds;
      for (size_t i = 0; i <= std::size(cases); ++i) {
        fds.push_back(CreateUnnamedFileAt(folder, 0644));
        if (fds.back() < 0) return "skip";
        if (!WriteAllToFd(fds.back(), "entry", 5)) return "not written";
      }
      if (!byDescriptor && !GiveUpLinkingDescriptors()) return "the capability could not be given up";
      // The kernel's own answer is what sends a process one way or the other.
      const bool linked = ::linkat(fds.back(), "", folder, "probe", AT_EMPTY_PATH) == 0;
      if (linked) ::unlinkat(folder, "probe", 0);
      if (linked != byDescriptor) return "not-this-way";
      if (testsupport::FolderNames(dir.path()) != std::vector<std::string>{"taken.txt"})
        return "files seen while they were written";
      std::string wrong;
      for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        int error = LinkUnnamedFileAt(fds[i], folder, c.name);
        if (error != c.error)
          wrong +=
              std::string(c.name) + ": " + std::strerror(error) + " where " + std::strerror(c.error) + " was meant; ";
        struct stat made {};
        struct stat named {};
        if (c.error == 0 &&
            (::fstat(fds[i], &made) != 0 || ::fstatat(folder, c.name, &named, 0) != 0 || made.st_ino != named.st_ino))
          wrong += std::string(c.name) + ": not the file written; ";
      }
      for (int fd : fds) ::close(fd);
      ::close(folder);
      if (NextUnnamedLinkRoad() != road) wrong += "the next link would take the other way; ";
      return wrong;
    });
    if (said == "skip") GTEST_SKIP() << "this file system makes no files without a name";
    if (said == "not-this-way") {
      notRun += byDescriptor ? "this process may not link a descriptor itself (run the tests as root); "
                             : "this kernel lets a process without the capability link a descriptor; ";
      continue;
    }
    EXPECT_EQ(said, "");
    EXPECT_EQ(testsupport::FolderNames(dir.path()), (std::vector<std::string>{"free.txt", "taken.txt"}));
    EXPECT_EQ(testsupport::ReadFile(dir / "free.txt"), "entry");
    EXPECT_EQ(testsupport::ReadFile(dir / "taken.txt"), "standing");
    struct stat after {};
    ASSERT_EQ(::stat((dir / "taken.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, standing.st_ino);
  }
  if (!notRun.empty()) GTEST_SKIP() << "one way not tried: " << notRun;
}

// One file under other names (a hard link, a symbolic link, a spelling
// with "." and "..") is the same file; a copy and a missing path are not.
TEST(FsPath, SameFileComparesDeviceAndInode) {
  testsupport::TempDir dir;
  const std::string file = dir / "in.pdf";
  testsupport::WriteFile(file, "x");
  testsupport::WriteFile(dir / "copy.pdf", "x");
  ASSERT_EQ(::link(file.c_str(), (dir / "hard.pdf").c_str()), 0);
  ASSERT_EQ(::symlink("in.pdf", (dir / "soft.pdf").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  const struct {
    std::string other;
    bool same;
  } cases[] = {
      {file, true},
      {dir / "hard.pdf", true},
      {dir / "soft.pdf", true},
      {dir / "sub/../in.pdf", true},
      {dir / "./in.pdf", true},
      {dir / "copy.pdf", false},
      {dir / "missing.pdf", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.other);
    EXPECT_EQ(SameFile(file, c.other), c.same);
    EXPECT_EQ(SameFile(c.other, file), c.same);
  }
  EXPECT_FALSE(SameFile(dir / "missing.pdf", dir / "missing.pdf")) << "nothing there is no file";
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(SameFile(fd, dir / "hard.pdf"));
  EXPECT_FALSE(SameFile(fd, dir / "copy.pdf"));
  ::close(fd);
}

}  // namespace

namespace {

// A regular file's descriptor is blocking (unless asked otherwise), closed
// on exec and has the access mode and status flags asked for, and the file
// is described as fstat does; anything else is refused with its reason.
TEST(FsPath, RegularFilesOpenWithTheFlagsAskedFor) {
  testsupport::TempDir dir;
  const std::string file = dir / "file", fifo = dir / "fifo";
  testsupport::WriteFile(file, "12345");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    int flags;
  } cases[] = {{O_RDONLY}, {O_WRONLY | O_APPEND}, {O_RDWR | O_NONBLOCK}, {O_WRONLY | O_CREAT | O_NOFOLLOW}};
  for (const Case& c : cases) {
    struct stat st {
    }, want{};
    int fd = OpenRegularFile(file, c.flags, 0644, st);
    ASSERT_GE(fd, 0) << c.flags;
    const int status = ::fcntl(fd, F_GETFL);
    EXPECT_EQ(status & O_ACCMODE, c.flags & O_ACCMODE) << c.flags;
    EXPECT_EQ(status & (O_APPEND | O_NONBLOCK), c.flags & (O_APPEND | O_NONBLOCK)) << c.flags;
    EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << c.flags;
    ASSERT_EQ(::fstat(fd, &want), 0);
    EXPECT_EQ(st.st_ino, want.st_ino);
    EXPECT_EQ(st.st_size, 5);
    ::close(fd);
  }
  struct Refused {
    std::string path;
    int error;
  } refused[] = {{dir.path(), EISDIR}, {fifo, ENODEV}, {dir / "missing", ENOENT}};
  for (const Refused& r : refused) {
    errno = 0;
    EXPECT_EQ(OpenRegularFile(r.path, O_RDONLY), -1) << r.path;
    EXPECT_EQ(errno, r.error) << r.path;
  }
}

// The one reader of small files: a regular file up to its limit, byte for
// byte; at the limit plus one, a FIFO (never waited on), a device and a
// folder are refused with the reason, and nothing is handed back.
TEST(FsPath, SmallFilesAreReadOnlyWhenRegularAndWithinTheirLimit) {
  testsupport::TempDir dir;
  const std::string exact = dir / "exact", over = dir / "over", fifo = dir / "fifo";
  testsupport::WriteFile(exact, std::string(1000, 'a') + std::string("\0\r\n", 3));
  testsupport::WriteFile(over, std::string(1004, 'b'));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    SmallFileRead answer;
    std::string why;
  } cases[] = {
      {exact, SmallFileRead::Read, ""},
      {over, SmallFileRead::TooLarge, "is larger than 1003 bytes"},
      {fifo, SmallFileRead::NotRegular, "is a FIFO, not a regular file"},
      {"/dev/zero", SmallFileRead::NotRegular, "is a device, not a regular file"},
      {dir.path(), SmallFileRead::NotRegular, "is a folder, not a regular file"},
      {dir / "missing", SmallFileRead::Missing, std::strerror(ENOENT)},
  };
  for (const Case& c : cases) {
    std::string bytes = "left over", why;
    EXPECT_EQ(ReadSmallFile(c.path, 1003, bytes, &why), c.answer) << c.path;
    EXPECT_EQ(why, c.why) << c.path;
    EXPECT_EQ(bytes, c.answer == SmallFileRead::Read ? testsupport::ReadFile(exact) : std::string()) << c.path;
  }
  // A file that says it is empty but is not (as those of /proc do) is
  // still read to its end, and held to the limit.
  std::string bytes;
  EXPECT_EQ(ReadSmallFile("/proc/self/status", 1 << 20, bytes), SmallFileRead::Read);
  EXPECT_NE(bytes.find("Name:"), std::string::npos);
  EXPECT_EQ(ReadSmallFile("/proc/self/status", 10, bytes), SmallFileRead::TooLarge);
}

}  // namespace
