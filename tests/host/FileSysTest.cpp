// The default file system on real files: path names in the plug-in's
// forms, open files, streams, item properties, folders, moves, temporary
// names and device-independent paths.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "RaisedCode.h"
#include "TestSupport.h"
#include "core/FileSys.h"
#include "core/HostCore.h"

using namespace hostimpl;
namespace fs = std::filesystem;

namespace {

// Lets PathPtr own a path name, so that it is released at scope exit, also when a failed ASSERT
// returns early. A null path name never reaches this deleter, which is why calls that may answer
// null can be wrapped directly.
struct PathDeleter {
  void operator()(ASPathName p) const { ASFileSysReleasePath(nullptr, p); }
};
using PathPtr = std::unique_ptr<_t_ASPathNameRec, PathDeleter>;

// The same for texts: an ASText in a TextPtr is destroyed once, at the end of its scope.
struct TextDeleter {
  void operator()(ASText t) const { ASTextDestroy(t); }
};
using TextPtr = std::unique_ptr<_t_ASTextRec, TextDeleter>;

// Reads the whole file unchanged. A file that cannot be opened gives an empty string, so a
// comparison with "" would not tell a missing file from an empty one.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a new folder of its own on the real file system, with helpers that make path
// names and files in it.
class FileSysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "folinar-fs-XXXXXX").string();
    // mkdtemp creates the folder and writes its final name over the six X in place, so it needs a
    // writable buffer and tmpl holds the real name only after this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A path name made from the plug-in's Windows form of a Linux path.
  PathPtr WinPath(const std::string& linuxPath) {
    // Turns "/tmp/a/b.pdf" into "\tmp\a\b.pdf". The file system has to undo this, since the tests
    // expect the Linux spelling back from host::PathOf.
    std::string win = linuxPath;
    for (char& c : win)
      if (c == '/') c = '\\';
    return PathPtr(ASFileSysCreatePathName(ASGetDefaultFileSys(), ASAtomFromString("Cstring"), win.c_str(), nullptr));
  }
  PathPtr Path(const std::string& linuxPath) { return PathPtr(host::MakePath(linuxPath)); }

  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the caller's next line runs.
  void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  // Holds no trailing slash, so tests put "/" before each name they append.
  std::string dir_;
};

TEST_F(FileSysTest, FilesWithAnyNameAreWrittenReadAndDescribed) {
  // Grows by 42 bytes a turn until it has at least 300, beyond the 260 characters of a classic
  // Windows path, while each single folder name stays far below the 255 bytes Linux allows.
  std::string longFolder = dir_;
  while (longFolder.size() < 300) longFolder += "/folder-with-a-rather-long-name-0123456789";
  fs::create_directories(longFolder);
  struct Case {
    std::string folder, name;
  } cases[] = {
      {dir_, "plain.pdf"},
      {dir_, "r\xC3\xA9sum\xC3\xA9 d'\xC3\xA9t\xC3\xA9.pdf"},
      {dir_, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.pdf"},
      {dir_, "emoji \xF0\x9F\x98\x80.pdf"},
      {longFolder, "deep.pdf"},
  };
  ASFileSys fsys = ASGetDefaultFileSys();
  for (const Case& c : cases) {
    std::string full = c.folder + "/" + c.name;
    SCOPED_TRACE(full);
    PathPtr path = WinPath(full);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(host::PathOf(path.get()), full);

    ASFile f = 0;
    ASSERT_EQ(ASFileSysOpenFile(fsys, path.get(), ASFILE_WRITE | ASFILE_CREATE, &f), 0);
    EXPECT_EQ(ASFileWrite(f, "0123456789", 10), 10);
    // Going back to 2 makes "ab" replace "23" without inserting or cutting: the file is
    // "01ab456789", the position 4 and the length still 10. Setting the end to 8 then drops "89".
    ASFileSetPos(f, 2);
    EXPECT_EQ(ASFileWrite(f, "ab", 2), 2);
    EXPECT_EQ(ASFileGetPos(f), 4);
    EXPECT_EQ(ASFileGetEOF(f), 10);
    ASFileSetEOF(f, 8);
    ASFileFlush(f);
    // The caller owns an acquired path name; the PathPtr releases it at the end of the turn, after
    // the file itself has been closed.
    PathPtr acquired(ASFileAcquirePathName(f));
    EXPECT_EQ(host::PathOf(acquired.get()), full);
    EXPECT_EQ(ASFileGetFileSys(f), fsys);
    EXPECT_EQ(ASFileClose(f), 0);
    EXPECT_EQ(Slurp(full), "01ab4567");

    ASSERT_EQ(ASFileSysOpenFile(fsys, path.get(), ASFILE_READ, &f), 0);
    // Zeroed and twice as long as the file, so the eight bytes read are followed by a terminator
    // and can be compared as a string. Asking for 16 is no error: the count says 8, and 0 once the
    // end is reached.
    char buf[16] = {};
    EXPECT_EQ(ASFileRead(f, buf, 16), 8);
    EXPECT_EQ(std::string(buf), "01ab4567");
    EXPECT_EQ(ASFileRead(f, buf, 16), 0);
    ASFileClose(f);

    ASFileSysItemPropsRec props{};
    // The caller fills in the record's size before the call.
    props.size = sizeof props;
    EXPECT_EQ(ASFileSysGetItemProps(fsys, path.get(), &props), 0);
    EXPECT_TRUE(props.isThere);
    EXPECT_EQ(props.type, kASFileSysFile);
    EXPECT_EQ(props.fileSizeLow, 8u);
    EXPECT_FALSE(props.isHidden);
    EXPECT_TRUE(props.modDateKnown);
    EXPECT_GE(props.modDate.year, 2024);

    // The same file through the other path specs and back out as text.
    TextPtr text(ASTextFromEncoded(full.c_str(), 0));
    PathPtr fromText(ASFileSysCreatePathName(fsys, ASAtomFromString("ASTextPath"), text.get(), nullptr));
    PathPtr fromDI(ASFileSysCreatePathName(fsys, ASAtomFromString("DIPath"), full.c_str(), nullptr));
    EXPECT_EQ(host::PathOf(fromText.get()), full);
    EXPECT_EQ(host::PathOf(fromDI.get()), full);
    TextPtr name(ASTextNew()), display(ASTextNew());
    EXPECT_EQ(ASFileSysGetNameFromPathAsASText(fsys, path.get(), name.get()), 0);
    EXPECT_STREQ(ASTextGetEncoded(name.get(), 0), c.name.c_str());
    EXPECT_EQ(ASFileSysDisplayASTextFromPath(fsys, path.get(), display.get()), 0);
    EXPECT_STREQ(ASTextGetEncoded(display.get(), 0), full.c_str());
    // This form answers a newly allocated string, which the caller frees with ASfree.
    char* shown = ASFileSysDisplayStringFromPath(fsys, path.get());
    EXPECT_STREQ(shown, full.c_str());
    ASfree(shown);
    PathPtr parent(ASFileSysAcquireParent(fsys, path.get()));
    EXPECT_EQ(host::PathOf(parent.get()), c.folder);
  }
}

// Opening reports failure through its return value, unlike reads and writes on an open file, which
// raise.
TEST_F(FileSysTest, OpenFailuresAnswerCodesWithoutRaising) {
  WriteFile(dir_ + "/file", "x");
  fs::create_directory(dir_ + "/folder");
  struct Case {
    const char* name;
    std::string path;
    ASFileMode mode;
    ASErrorCode expected;
  } cases[] = {
      {"missing, read", dir_ + "/missing", ASFILE_READ, fileErrNotFound},
      {"missing, write without create", dir_ + "/missing", ASFILE_WRITE, fileErrNotFound},
      {"missing folder, create", dir_ + "/no/such.pdf", ASFILE_WRITE | ASFILE_CREATE, fileErrNotFound},
      {"folder, read", dir_ + "/folder", ASFILE_READ, fileErrIsFolder},
      {"folder, write", dir_ + "/folder", ASFILE_WRITE | ASFILE_CREATE, fileErrIsFolder},
      {"parent is a file", dir_ + "/file/child.pdf", ASFILE_WRITE | ASFILE_CREATE, fileErrBadPath},
      {"no mode", dir_ + "/file", 0, genErrBadParm},
  };
  for (const Case& c : cases) {
    PathPtr p = Path(c.path);
    // Starts at a value other than 0, so the check below proves that a failed open clears the
    // handle.
    ASFile f = 77;
    EXPECT_EQ(ASFileSysOpenFile(nullptr, p.get(), c.mode, &f), c.expected) << c.name;
    EXPECT_EQ(f, 0) << c.name;
  }
  // Neither failed open of this path, the one for writing included, may leave a file behind.
  EXPECT_FALSE(fs::exists(dir_ + "/missing"));
  EXPECT_EQ(ASFileSysOpenFile(nullptr, nullptr, ASFILE_READ, nullptr), genErrBadParm);
}

TEST_F(FileSysTest, CreateEmptiesAnExistingFileAndWriteKeepsIt) {
  WriteFile(dir_ + "/f", "old contents");
  PathPtr p = Path(dir_ + "/f");
  ASFile f = 0;
  ASSERT_EQ(ASFileSysOpenFile(nullptr, p.get(), ASFILE_WRITE, &f), 0);
  // Writing starts at position 0 and replaces three bytes only, so " contents" survives. Adding
  // ASFILE_CREATE to the mode below is what empties the file.
  ASFileWrite(f, "NEW", 3);
  ASFileClose(f);
  EXPECT_EQ(Slurp(dir_ + "/f"), "NEW contents");
  ASSERT_EQ(ASFileSysOpenFile(nullptr, p.get(), ASFILE_WRITE | ASFILE_CREATE, &f), 0);
  EXPECT_EQ(ASFileGetEOF(f), 0);
  ASFileClose(f);
}

TEST_F(FileSysTest, ClosedHandlesAndWriteFailuresRaise) {
  PathPtr p = Path(dir_ + "/f");
  ASFile f = 0;
  ASSERT_EQ(ASFileSysOpenFile(nullptr, p.get(), ASFILE_WRITE | ASFILE_CREATE, &f), 0);
  ASFileClose(f);
  // f still holds the old handle, as closing takes it by value. A second close answers a code,
  // while reading from it or opening a stream on it raises.
  EXPECT_EQ(ASFileClose(f), genErrBadParm);
  char c;
  EXPECT_EQ(RaisedCode([&] { ASFileRead(f, &c, 1); }), genErrBadParm);
  EXPECT_EQ(RaisedCode([&] { ASFileStmRdOpen(f, 0); }), genErrBadParm);

  // A file opened to read refuses writes, through the file and a stream.
  ASSERT_EQ(ASFileSysOpenFile(nullptr, p.get(), ASFILE_READ, &f), 0);
  EXPECT_EQ(RaisedCode([&] { ASFileWrite(f, "x", 1); }), fileErrWrite);
  // A write stream opens even on a file that is only readable; the error comes with the first
  // write.
  ASStm stm = ASFileStmWrOpen(f, 0);
  EXPECT_EQ(RaisedCode([&] { ASStmWrite("abc", 1, 3, stm); }), fileErrWrite);
  ASStmClose(stm);
  ASFileClose(f);

  // A full device: the write itself fails.
  PathPtr full = Path("/dev/full");
  // Linux fails each write to /dev/full for lack of space. Where the device cannot be opened, this
  // part is passed over.
  if (ASFileSysOpenFile(nullptr, full.get(), ASFILE_WRITE, &f) == 0) {
    stm = ASFileStmWrOpen(f, 4096);
    // Three bytes would fit into the 4096 asked for as a buffer, yet the error must come from this
    // write and not wait for the close.
    EXPECT_EQ(RaisedCode([&] { ASStmWrite("abc", 1, 3, stm); }), fileErrWrite);
    ASStmClose(stm);
    ASFileClose(f);
  }
}

TEST_F(FileSysTest, StreamsMoveWholeItemsAndLeaveTheFileOpen) {
  PathPtr p = Path(dir_ + "/s");
  ASFile f = 0;
  ASSERT_EQ(ASFileSysOpenFile(nullptr, p.get(), ASFILE_WRITE | ASFILE_CREATE, &f), 0);
  ASStm w = ASFileStmWrOpen(f, 0);
  // Five items of two bytes each; the result counts items, not bytes.
  EXPECT_EQ(ASStmWrite("abcdefghij", 2, 5, w), 5);
  ASStmClose(w);
  ASFileSetPos(f, 3);  // the file is still open, and a stream starts where it stands
  ASStm r = ASFileStmRdOpen(f, 0);
  char buf[16] = {};
  EXPECT_EQ(ASStmRead(buf, 3, 4, r), 2);  // seven bytes left: two whole items
  // The result counted two items of three bytes, but the seventh byte, "j", is copied to the
  // buffer as well.
  EXPECT_EQ(std::string(buf, 7), "defghij");
  ASStmClose(r);
  EXPECT_EQ(ASFileClose(f), 0);

  const char data[] = "0123456789";
  ASStm m = ASMemStmRdOpen(data, 10);
  EXPECT_EQ(ASStmRead(buf, 4, 2, m), 2);
  EXPECT_EQ(ASStmRead(buf, 4, 2, m), 0);  // two bytes are no whole item
  // The read before this one used up the last two bytes although it answered 0, so nothing is left
  // even for items of one byte.
  EXPECT_EQ(ASStmRead(buf, 1, 9, m), 0);
  ASStmClose(m);
  // The stream is assigned to m while the arguments are evaluated, before the call raises, so the
  // close below still gets it.
  EXPECT_EQ(RaisedCode([&] { ASStmRead(buf, -1, 2, m = ASMemStmRdOpen(data, 10)); }), genErrBadParm);
  ASStmClose(m);
}

TEST_F(FileSysTest, SettingsFileRoundTripAndDamagedFiles) {
  ASCab cab = ASCabNew();
  // The text passes to the cabinet with this call, so the test does not destroy it. Its
  // backslashes and its three-byte character must come back unchanged.
  ASCabPutText(cab, "LastFolder", ASTextFromEncoded("C:\\Users\\\xE6\x97\xA5", 0));
  PathPtr p = Path(dir_ + "/settings.json");
  ASFile f = 0;
  ASSERT_EQ(ASFileSysOpenFile(nullptr, p.get(), ASFILE_WRITE | ASFILE_CREATE, &f), 0);
  ASStm w = ASFileStmWrOpen(f, 0);
  ASCabWriteToStream(cab, w);
  ASStmClose(w);
  ASFileClose(f);

  // Answers the cabinet read from the file, owned by the caller, or null when reading raises.
  // RaisedCode takes the error, so stream and file are closed for damaged input too. The checks
  // are EXPECT because ASSERT returns without a value, which a lambda answering an ASCab cannot
  // do.
  auto readBack = [&](const std::string& path) -> ASCab {
    PathPtr rp = Path(path);
    ASFile rf = 0;
    EXPECT_EQ(ASFileSysOpenFile(nullptr, rp.get(), ASFILE_READ, &rf), 0);
    ASStm r = ASFileStmRdOpen(rf, 0);
    ASCab got = nullptr;
    ASErrorCode code = RaisedCode([&] { got = ASCabReadFromStream(r); });
    ASStmClose(r);
    ASFileClose(rf);
    EXPECT_TRUE(code == 0 || code == fileErrBadFile) << code;
    return got;
  };
  ASCab back = readBack(dir_ + "/settings.json");
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(ASCabEqual(cab, back));
  ASCabDestroy(back);

  std::string good = Slurp(dir_ + "/settings.json");
  WriteFile(dir_ + "/truncated.json", good.substr(0, good.size() / 2));
  // The length is given because the bytes begin with a zero, at which a plain C string would end.
  WriteFile(dir_ + "/binary.dat", std::string("\x00\x01\xFF\xFE garbage", 12));
  EXPECT_EQ(readBack(dir_ + "/truncated.json"), nullptr);
  EXPECT_EQ(readBack(dir_ + "/binary.dat"), nullptr);
  ASCabDestroy(cab);
}

TEST_F(FileSysTest, ItemPropertiesOfFoldersHiddenAndMissingItems) {
  fs::create_directories(dir_ + "/.hidden/a");
  WriteFile(dir_ + "/.hidden/b", "");
  ASFileSysItemPropsRec props{};
  props.size = sizeof props;
  // The trailing slash must not hide the name: the item counts as hidden for the dot that begins
  // ".hidden".
  PathPtr hidden = Path(dir_ + "/.hidden/");
  EXPECT_EQ(ASFileSysGetItemProps(nullptr, hidden.get(), &props), 0);
  EXPECT_EQ(props.type, kASFileSysFolder);
  EXPECT_TRUE(props.isHidden);
  // Counts the entries directly inside, the folder a and the empty file b.
  EXPECT_EQ(props.folderSize, 2);
  EXPECT_FALSE(props.isReadOnly);

  PathPtr missing = Path(dir_ + "/missing");
  // Must be true beforehand, so that the false below can only come from the failing call.
  props.isThere = true;
  EXPECT_EQ(ASFileSysGetItemProps(nullptr, missing.get(), &props), fileErrNotFound);
  EXPECT_FALSE(props.isThere);
  EXPECT_EQ(props.size, sizeof props);
}

TEST_F(FileSysTest, FoldersFilesAndMoves) {
  ASFileSys fsys = ASGetDefaultFileSys();
  PathPtr deep = Path(dir_ + "/a/b/c");
  // The last argument says whether missing parents are made too. With it, a folder that is already
  // there is a success; without it, the same folder is fileErrExists.
  EXPECT_EQ(ASFileSysCreateFolder(fsys, deep.get(), false), fileErrNotFound);
  EXPECT_EQ(ASFileSysCreateFolder(fsys, deep.get(), true), 0);
  EXPECT_TRUE(fs::is_directory(dir_ + "/a/b/c"));
  EXPECT_EQ(ASFileSysCreateFolder(fsys, deep.get(), true), 0);
  EXPECT_EQ(ASFileSysCreateFolder(fsys, deep.get(), false), fileErrExists);
  WriteFile(dir_ + "/file", "1");
  PathPtr file = Path(dir_ + "/file");
  // A file in the way is an error even when parents may be made.
  EXPECT_EQ(ASFileSysCreateFolder(fsys, file.get(), true), fileErrExists);

  PathPtr b = Path(dir_ + "/a/b");
  EXPECT_NE(ASFileSysRemoveFolder(fsys, b.get()), 0);  // not empty
  EXPECT_EQ(ASFileSysRemoveFolder(fsys, deep.get()), 0);
  // Removing a file refuses a folder, and the check below shows that a/b outlived both attempts.
  EXPECT_EQ(ASFileSysRemoveFile(fsys, b.get()), fileErrIsFolder);
  EXPECT_TRUE(fs::exists(dir_ + "/a/b"));

  // A move replaces the target, as writing settings beside it and moving
  // them into place needs.
  WriteFile(dir_ + "/target", "old");
  PathPtr target = Path(dir_ + "/target");
  EXPECT_EQ(ASFileSysMoveFile(fsys, file.get(), target.get()), 0);
  EXPECT_EQ(Slurp(dir_ + "/target"), "1");
  EXPECT_FALSE(fs::exists(dir_ + "/file"));
  // The path name outlives the file it named, so a second move finds no source, and the target
  // stays as it was.
  EXPECT_EQ(ASFileSysMoveFile(fsys, file.get(), target.get()), fileErrNotFound);
  EXPECT_EQ(ASFileSysRemoveFile(fsys, target.get()), 0);
  EXPECT_EQ(ASFileSysRemoveFile(fsys, target.get()), fileErrNotFound);
}

TEST_F(FileSysTest, MoveAcrossFileSystemsCopiesAndRemoves) {
  struct stat a {
  }, b{};
  std::string shm = "/dev/shm";
  // A plain rename works only within one device, so with equal device numbers the copy would not
  // be tested. Both stat calls must succeed before the numbers are compared, and access answers
  // nonzero when the folder is not writable.
  if (stat(shm.c_str(), &b) != 0 || stat(dir_.c_str(), &a) != 0 || a.st_dev == b.st_dev || access(shm.c_str(), W_OK))
    GTEST_SKIP() << "no second file system to move to";
  // The process id keeps test runs at the same time apart. This file lies outside dir_, so
  // TearDown does not remove it and the test must.
  std::string other = shm + "/folinar-move-" + std::to_string(getpid());
  WriteFile(dir_ + "/src", "payload");
  PathPtr src = Path(dir_ + "/src"), dst = Path(other);
  EXPECT_EQ(ASFileSysMoveFile(nullptr, src.get(), dst.get()), 0);
  EXPECT_EQ(Slurp(other), "payload");
  EXPECT_FALSE(fs::exists(dir_ + "/src"));
  fs::remove(other);
}

TEST_F(FileSysTest, TempNamesAreNewAndNotCreated) {
  PathPtr sibling = Path(dir_ + "/doc.pdf");
  PathPtr t1(ASFileSysGetTempPathName(nullptr, sibling.get()));
  PathPtr t2(ASFileSysGetTempPathName(nullptr, sibling.get()));
  ASSERT_NE(t1, nullptr);
  EXPECT_EQ(fs::path(host::PathOf(t1.get())).parent_path(), fs::path(dir_));
  // The two names differ although no file was created between the calls, so looking for a free
  // name on disk would not be enough.
  EXPECT_NE(host::PathOf(t1.get()), host::PathOf(t2.get()));
  EXPECT_FALSE(fs::exists(host::PathOf(t1.get())));

  PathPtr t3;
  {
    testsupport::ScopedEnv tmp("TMPDIR", dir_);
    // Without a sibling path the folder comes from TMPDIR. t3 is declared outside the block to be
    // checked after it.
    t3.reset(ASFileSysGetTempPathName(nullptr, nullptr));
  }
  EXPECT_EQ(fs::path(host::PathOf(t3.get())).parent_path(), fs::path(dir_));
}

TEST_F(FileSysTest, PathSpecsParentsAndDevicePaths) {
  ASFileSys fsys = ASGetDefaultFileSys();
  struct Spec {
    const char* type;
    const char* spec;
    const char* expected;  // NULL: no path name
  } specs[] = {
      {"Cstring", "\\\\?\\/tmp\\x\\y.pdf", "/tmp/x/y.pdf"},
      {"Cstring", "/tmp/a b/c.pdf", "/tmp/a b/c.pdf"},
      {"DIPath", "/tmp/x/y.pdf", "/tmp/x/y.pdf"},
      {"FSSpec", "/tmp/x", nullptr},
      {"Cstring", "", nullptr},
  };
  // The first spec mixes both kinds of slash after the "\\?\" prefix; the prefix goes and
  // "/tmp/x/y.pdf" remains. An unsupported type or an empty string gives null.
  for (const Spec& s : specs) {
    PathPtr p(ASFileSysCreatePathName(fsys, ASAtomFromString(s.type), s.spec, nullptr));
    if (s.expected) EXPECT_EQ(host::PathOf(p.get()), s.expected) << s.type << " " << s.spec;
    else EXPECT_EQ(p, nullptr) << s.type << " " << s.spec;
  }

  struct Parent {
    const char* path;
    const char* parent;
  } parents[] = {{"/a/b/c.pdf", "/a/b"}, {"/a/b/", "/a"}, {"/a", "/"}, {"/", nullptr}};
  // A trailing slash does not count as a level, so "/a/b/" has the parent "/a". The root has none
  // and gives null.
  for (const Parent& c : parents) {
    PathPtr p = Path(c.path);
    PathPtr parent(ASFileSysAcquireParent(fsys, p.get()));
    if (c.parent) EXPECT_EQ(host::PathOf(parent.get()), c.parent) << c.path;
    else EXPECT_EQ(parent, nullptr) << c.path;
  }

  // Relative device-independent paths are read against the folder of a file.
  fs::create_directories(dir_ + "/docs/sub");
  PathPtr base = Path(dir_ + "/docs/sub/base.pdf");
  PathPtr other = Path(dir_ + "/other/x.pdf");
  // base.pdf is not on disk and is taken as a file, so the path starts from docs/sub: two levels
  // up, then other/x.pdf. Reading it back needs the same base.
  char* di = ASFileSysDIPathFromPath(fsys, other.get(), base.get());
  EXPECT_STREQ(di, "../../other/x.pdf");
  PathPtr back(ASFileSysPathFromDIPath(fsys, di, base.get()));
  EXPECT_EQ(host::PathOf(back.get()), dir_ + "/other/x.pdf");
  ASfree(di);
  // docs exists as a folder, so it is itself the starting point, not its parent.
  PathPtr folderBase = Path(dir_ + "/docs");
  PathPtr inFolder(ASFileSysPathFromDIPath(fsys, "sub/y.pdf", folderBase.get()));
  EXPECT_EQ(host::PathOf(inFolder.get()), dir_ + "/docs/sub/y.pdf");
  TextPtr diText(ASTextNew());
  // With no base the result is the full path, which reads back without a base too.
  EXPECT_EQ(ASFileSysDIPathFromPathEx(fsys, other.get(), nullptr, diText.get()), 0);
  EXPECT_STREQ(ASTextGetEncoded(diText.get(), 0), (dir_ + "/other/x.pdf").c_str());
  PathPtr fromText(ASFileSysPathFromDIPathEx(fsys, diText.get(), nullptr));
  EXPECT_EQ(host::PathOf(fromText.get()), dir_ + "/other/x.pdf");
  PathPtr copy(ASFileSysCopyPathName(fsys, other.get()));
  // The copy must be a separate object, since both PathPtrs release what they hold.
  EXPECT_NE(copy.get(), other.get());
  EXPECT_EQ(host::PathOf(copy.get()), host::PathOf(other.get()));
}

}  // namespace
