// File-system operations on real files: tests, copy, move, delete,
// creating, host paths and searches.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "common/FileOps.h"
#include "frame/AnsiEntryPoints.h"
#include "win/WinError.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

CStringW W(const std::string& utf8) { return ToWide(CStringA(utf8)); }

// A folder path of more than 300 characters with accents, CJK and emoji.
std::string LongFolder(const TempDir& dir) {
  std::string folder = dir.path();
  for (int i = 0; i < 3; ++i) folder += "/" + std::string(90, char('a' + i)) + " \xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";
  return folder;
}

std::vector<std::string> Narrow(const CStringArrayW& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetSize(); ++i) out.push_back(ToNarrow(list[i]).GetStdString());
  return out;
}

class FileOpsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
  TempDir dir;
};

TEST_F(FileOpsTest, ExistenceAndFolders) {
  std::string longFolder = LongFolder(dir);
  std::filesystem::create_directories(longFolder);
  std::string longFile = longFolder + "/f.txt";
  WriteFile(longFile, "x");
  ASSERT_GT(longFile.size(), 300u);
  // Links are followed to what they name, by every form of both questions;
  // a dangling link and a file standing where a folder is asked are no
  // folder.
  std::string folderLink = dir / "to folder \xE6\x97\xA5", fileLink = dir / "to file", dangling = dir / "dangling";
  std::filesystem::create_directory_symlink(longFolder, folderLink);
  std::filesystem::create_symlink(longFile, fileLink);
  std::filesystem::create_symlink(dir / "missing", dangling);
  struct Case {
    std::string path;
    bool exists, folder;
  };
  const std::vector<Case> cases = {
      {dir.path(), true, true},
      {longFile, true, false},
      {longFolder, true, true},
      {dir / "missing", false, false},
      {"", false, false},
      {folderLink, true, true},
      {folderLink + "/f.txt", true, false},
      {fileLink, true, false},
      {dangling, false, false},
      {longFile + "/below", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileExists(W(c.path)), c.exists);
    EXPECT_EQ(FileExistsA(CStringA(c.path)), c.exists);
    EXPECT_EQ(IsFolder(W(c.path)), c.folder);
    EXPECT_EQ(IsFolderA(CStringA(c.path)), c.folder);
    // The host's item properties answer as the plug-in's questions do.
    ASFileSysItemPropsRec props{};
    EXPECT_EQ(GetHostItemProps(W(c.path), &props), c.exists);
    EXPECT_EQ(GetHostItemPropsA(CStringA(c.path), &props) && props.type == kASFileSysFolder, c.folder);
  }
  // The Windows form of the same path, with backslashes.
  CStringW windowsForm = W(longFile);
  windowsForm.Replace(u'/', u'\\');
  EXPECT_TRUE(FileExists(windowsForm));
  ASFileSysItemPropsRec props{};
  ASSERT_TRUE(GetHostItemProps(windowsForm, &props));
  EXPECT_TRUE(props.isThere);
  EXPECT_EQ(props.type, kASFileSysFile);
  EXPECT_FALSE(GetHostItemProps(W(dir / "missing"), &props));
  EXPECT_FALSE(GetHostItemProps(windowsForm, nullptr));
}

// Many paths asked at once answer as each asked alone: in a folder read
// once (regular files, links to files and to nothing, a folder, missing
// names, a path below a file), in a folder too crowded to read for the
// paths asked, and in folders asked for a few paths.
TEST_F(FileOpsTest, ManyPathsAskedAtOnceAnswerAsEachAlone) {
  struct Case {
    std::string path;
    bool exists;
  };
  std::vector<Case> cases;
  const std::string many = dir / "many \xE6\x97\xA5", crowded = dir / "crowded";
  std::filesystem::create_directories(many);
  std::filesystem::create_directories(crowded);
  for (int i = 0; i < 100; ++i) {
    const std::string name = "part (" + std::to_string(i) + ").pdf";
    WriteFile(many + "/" + name, "x");
    cases.push_back({many + "/" + name, true});
    cases.push_back({many + "/missing (" + std::to_string(i) + ").pdf", false});
  }
  std::filesystem::create_symlink(many + "/part (1).pdf", many + "/link.pdf");
  std::filesystem::create_symlink(many + "/gone.pdf", many + "/dangling.pdf");
  std::filesystem::create_directories(many + "/sub.pdf");
  cases.insert(cases.end(), {{many + "/link.pdf", true},
                             {many + "/dangling.pdf", false},
                             {many + "/sub.pdf", true},
                             {many + "/part (2).pdf/below", false},
                             {many + "/", true},
                             {"", false},
                             {dir / "alone.pdf", false},
                             {"/", true}});
  for (int i = 0; i < 1400; ++i) WriteFile(crowded + "/" + std::to_string(i), "");
  for (int i = 0; i < 70; ++i) cases.push_back({crowded + "/" + std::to_string(i * 30), i * 30 < 1400});

  CStringArrayW paths;
  for (const Case& c : cases) paths.Add(W(c.path));
  // The Windows form of a path is the same path.
  CStringW windowsForm = W(many + "/part (3).pdf");
  windowsForm.Replace(u'/', u'\\');
  paths.Add(windowsForm);
  cases.push_back({many + "/part (3).pdf", true});

  const std::vector<bool> exists = FilesExist(paths);
  ASSERT_EQ(exists.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].path);
    EXPECT_EQ(exists[i], cases[i].exists);
    EXPECT_EQ(FileExists(paths[static_cast<INT_PTR>(i)]), cases[i].exists);
  }
  EXPECT_TRUE(FilesExist(CStringArrayW()).empty());
}

TEST_F(FileOpsTest, CopyMoveAndDeleteFiles) {
  std::string a = dir / "\xC3\xA9t\xC3\xA9.pdf", b = dir / "\xE6\x97\xA5\xE6\x9C\xAC.pdf";
  WriteFile(a, "first");
  WriteFile(b, "second");
  DWORD error = 99;

  // Copy replaces the target.
  ASSERT_TRUE(CopyFileLongPath(W(a), W(b), error));
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(ReadFile(b), "first");
  EXPECT_FALSE(CopyFileLongPath(W(dir / "missing"), W(b), error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // Move refuses an existing target and changes neither file.
  WriteFile(b, "second");
  EXPECT_FALSE(MoveFileLongPath(W(a), W(b), error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(ReadFile(a), "first");
  EXPECT_EQ(ReadFile(b), "second");
  EXPECT_FALSE(MoveFileLongPathA(CStringA(a), CStringA(b), error));

  // Overwriting move replaces it.
  ASSERT_TRUE(MoveFileOverwriteLongPath(W(a), W(b), error));
  EXPECT_FALSE(testsupport::FileExists(a));
  EXPECT_EQ(ReadFile(b), "first");

  std::string c = dir / "\xF0\x9F\x98\x80.pdf";
  ASSERT_TRUE(MoveFileLongPathA(CStringA(b), CStringA(c), error));
  EXPECT_EQ(ReadFile(c), "first");

  EXPECT_TRUE(DeleteFileLongPath(W(c)));
  EXPECT_FALSE(DeleteFileLongPath(W(c)));
  EXPECT_FALSE(DeleteFileLongPath(W(dir.path())));  // folders are not files
  EXPECT_TRUE(testsupport::FileExists(dir.path()));
}

TEST_F(FileOpsTest, MovesAcrossVolumes) {
  struct stat here {
  }, shm{};
  if (::stat(dir.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
    GTEST_SKIP() << "no second volume";
  std::string other = "/dev/shm/folinar-h3a-move-" + std::to_string(::getpid());
  std::string a = dir / "a.pdf";
  WriteFile(a, "across");
  WriteFile(other, "old");
  DWORD error = 0;
  EXPECT_FALSE(MoveFileLongPath(W(a), W(other), error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(MoveFileOverwriteLongPath(W(a), W(other), error));
  EXPECT_EQ(ReadFile(other), "across");
  EXPECT_FALSE(testsupport::FileExists(a));
  EXPECT_TRUE(MoveFileLongPath(W(other), W(a), error));
  EXPECT_EQ(ReadFile(a), "across");
  EXPECT_FALSE(testsupport::FileExists(other));
}

TEST_F(FileOpsTest, FolderTrees) {
  std::string longFolder = LongFolder(dir) + "/" + std::string(100, 'q');
  std::filesystem::create_directories(longFolder + "/sub");
  WriteFile(longFolder + "/sub/x.txt", "x");
  std::string top = dir / std::string(90, 'a') + " \xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";

  std::string renamed = dir / "renamed \xE6\x97\xA5";
  std::filesystem::create_directories(dir / "taken");
  EXPECT_FALSE(RenameFolder(W(top), W(dir / "taken")));  // never onto an existing one
  ASSERT_TRUE(RenameFolder(W(top), W(renamed)));
  EXPECT_FALSE(testsupport::FileExists(top));

  std::string moved = renamed + longFolder.substr(top.size());
  ASSERT_TRUE(testsupport::FileExists(moved + "/sub/x.txt"));
  ASSERT_GT(moved.size(), 259u);
  EXPECT_TRUE(DeleteFolderTree(W(moved)));
  EXPECT_FALSE(testsupport::FileExists(moved));
  EXPECT_TRUE(testsupport::FileExists(renamed));

  // Nothing is deleted for an empty or missing folder.
  EXPECT_FALSE(DeleteFolderTree(u""));
  EXPECT_FALSE(DeleteFolderTree(W(dir / "missing")));
  EXPECT_FALSE(DeleteFolderTreeA(""));
  EXPECT_TRUE(DeleteFolderTreeA(CStringA(renamed)));
  EXPECT_FALSE(testsupport::FileExists(renamed));
  EXPECT_TRUE(testsupport::FileExists(dir / "taken"));
}

TEST_F(FileOpsTest, ShellCopyAndCreating) {
  std::string src = dir / "s \xC3\xA9.txt";
  WriteFile(src, "data");
  std::filesystem::create_directories(dir / "into");
  EXPECT_TRUE(ShellCopyFileA(src.c_str(), (dir / "into").c_str()));
  EXPECT_EQ(ReadFile(dir / "into/s \xC3\xA9.txt"), "data");
  EXPECT_TRUE(ShellCopyFileA(src.c_str(), (dir / "copy.txt").c_str()));
  EXPECT_EQ(ReadFile(dir / "copy.txt"), "data");
  EXPECT_FALSE(ShellCopyFileA(nullptr, "x"));
  EXPECT_FALSE(ShellCopyFileA(src.c_str(), nullptr));

  EXPECT_TRUE(CreateEmptyFile(W(dir / "copy.txt")));
  EXPECT_EQ(ReadFile(dir / "copy.txt"), "");
  EXPECT_FALSE(CreateEmptyFile(u""));
  EXPECT_FALSE(CreateEmptyFile(W(dir / "no/such/f.txt")));

  std::string deep = LongFolder(dir) + "/\xF0\x9F\x98\x80/f.pdf";
  CStringW deepWindows = W(deep);
  deepWindows.Replace(u'/', u'\\');
  EXPECT_TRUE(CreateParentFolder(deepWindows));
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(deep).parent_path()));
  EXPECT_TRUE(CreateParentFolder(deepWindows));  // already there
  EXPECT_TRUE(CreateParentFolderA(CStringA(dir / "n1/n2/f.pdf")));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "n1/n2"));
  // Trailing separators belong to the last name: its folder is made, not
  // the name itself.
  EXPECT_TRUE(CreateParentFolder(W(dir / "t1/t2//")));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "t1"));
  EXPECT_FALSE(std::filesystem::exists(dir / "t1/t2"));
  // A folder that cannot be made (a file stands in its way) is left to the
  // save that follows; nothing is put in the file's place.
  EXPECT_TRUE(CreateParentFolder(W(src + "/sub/f.pdf")));
  EXPECT_EQ(ReadFile(src), "data");
  EXPECT_FALSE(CreateParentFolder(u""));
  EXPECT_TRUE(CreateFolderPath(W(dir / "m1/m2")));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "m1/m2"));
  EXPECT_TRUE(CreateFolderPath(W(dir / "m1/m2")));  // already there
  EXPECT_FALSE(CreateFolderPath(W(src)));           // a file is no folder
  EXPECT_FALSE(CreateFolderPath(W(src + "/m3")));
  EXPECT_FALSE(CreateFolderPath(u""));
  EXPECT_TRUE(CreateEmptyFile(deepWindows));
  EXPECT_TRUE(FileExists(deepWindows));
}

TEST_F(FileOpsTest, HostPaths) {
  // A long path that does not exist yet still gets a host path.
  std::string path = LongFolder(dir) + "/new \xE6\x97\xA5.pdf";
  ASPathName hostPath = ToHostPath(W(path));
  ASSERT_NE(hostPath, nullptr);
  CStringW back;
  EXPECT_TRUE(HostPathToString(hostPath, back));
  EXPECT_EQ(back, W(path));
  ASFileSysReleasePath(ASGetDefaultFileSys(), hostPath);
  EXPECT_EQ(ToHostPath(nullptr), nullptr);
  EXPECT_FALSE(HostPathToString(nullptr, back));
  EXPECT_TRUE(back.IsEmpty());

  ASFileSys fileSys = nullptr;
  hostPath = ToHostPath(W(path), &fileSys);
  ASSERT_NE(hostPath, nullptr);
  EXPECT_EQ(fileSys, GetHostFileSys());
  EXPECT_TRUE(HostPathToString(hostPath, back));
  EXPECT_EQ(back, W(path));
  ASFileSysReleasePath(fileSys, hostPath);

  CStringW temp;
  EXPECT_TRUE(GetHostTempFilePath(temp));
  EXPECT_FALSE(temp.IsEmpty());
  EXPECT_FALSE(FileExists(temp));
}

TEST_F(FileOpsTest, Searches) {
  // F: a.pdf, .b.pdf (hidden), C.PDF, notes.txt, folder d with e.pdf,
  // hidden folder .h with h.pdf, folder z.pdf (a folder that matches).
  std::string f = dir / "F \xC3\xA9";
  std::filesystem::create_directories(f + "/d");
  std::filesystem::create_directories(f + "/.h");
  std::filesystem::create_directories(f + "/z.pdf");
  for (const char* name : {"a.pdf", ".b.pdf", "C.PDF", "notes.txt", "d/e.pdf", ".h/h.pdf", "d/\xF0\x9F\x98\x80.pdf"})
    WriteFile(f + "/" + name, "");
  const std::string F = f + "/";

  CStringArrayW found;
  FindFilesRecursive(W(f), u"pdf", found, false);
  EXPECT_EQ(Narrow(found), (std::vector<std::string>{F + "a.pdf", F + "C.PDF", F + "z.pdf"}));

  found.RemoveAll();
  found.Add(W(F + "a.pdf"));
  found.Add(W(F + "A.pdf"));  // other letter case: not the same text
  FindFilesRecursive(W(f + "   "), u"pdf", found, true);
  EXPECT_EQ(Narrow(found), (std::vector<std::string>{F + "a.pdf", F + "A.pdf", F + "C.PDF", F + "z.pdf", F + "d/e.pdf",
                                                     F + "d/\xF0\x9F\x98\x80.pdf"}));

  CStringArray narrow;
  FindFilesByPatternA(CStringA(f), "*", narrow, false);
  std::vector<std::string> names;
  for (int i = 0; i < narrow.GetSize(); ++i) names.push_back(narrow[i].GetStdString());
  EXPECT_EQ(names, (std::vector<std::string>{F + "a.pdf", F + "C.PDF", F + "d", F + "notes.txt", F + "z.pdf"}));

  found.RemoveAll();
  FindFilesByPattern(W(f), u"?.p*", found, true);
  EXPECT_EQ(Narrow(found), (std::vector<std::string>{F + "a.pdf", F + "C.PDF", F + "z.pdf", F + "d/e.pdf"}));

  narrow.RemoveAll();
  FindFilesRecursiveA(CStringA(f), "txt", narrow, true);
  ASSERT_EQ(narrow.GetSize(), 1);
  EXPECT_EQ(narrow[0].GetStdString(), F + "notes.txt");

  found.RemoveAll();
  FindFilesRecursive(W(f + "/a.pdf"), u"pdf", found, true);  // not a folder
  FindFilesRecursive(W(dir / "missing"), u"pdf", found, true);
  FindFilesRecursive(u"", u"pdf", found, true);
  EXPECT_EQ(found.GetSize(), 0);

  ListSubfolders(W(f), found);
  EXPECT_EQ(Narrow(found), (std::vector<std::string>{F + "d", F + "z.pdf"}));
  found.RemoveAll();
  ListSubfolders(W(f + "/a.pdf"), found);
  ListSubfolders(u"", found);
  EXPECT_EQ(found.GetSize(), 0);
}

TEST_F(FileOpsTest, FolderNamesOfBlanksAreNames) {
  // X: c.pdf, "  "/a.pdf, "  "/"  "/b.pdf, " d "/e.pdf. A folder of blanks
  // is searched once as itself, never as the folder above it again (which
  // entered the same folder without end).
  const std::string x = dir / "X";
  std::filesystem::create_directories(x + "/  /  ");
  std::filesystem::create_directories(x + "/ d ");
  for (const char* name : {"c.pdf", "  /a.pdf", "  /  /b.pdf", " d /e.pdf"}) WriteFile(x + "/" + name, "");
  const std::string X = x + "/";

  CStringArrayW found;
  FindFilesRecursive(W(x), u"pdf", found, true);
  EXPECT_EQ(Narrow(found), (std::vector<std::string>{X + "c.pdf", X + "  /a.pdf", X + "  /  /b.pdf", X + " d /e.pdf"}));

  // Given as the start, with or without its separator, the folder of blanks
  // is itself.
  for (const std::string& start : {X + "  ", X + "  /"}) {
    found.RemoveAll();
    FindFilesByPattern(W(start), u"*", found, true);
    EXPECT_EQ(Narrow(found), (std::vector<std::string>{X + "  /  ", X + "  /a.pdf", X + "  /  /b.pdf"})) << start;
  }
  ListSubfolders(W(X + "  "), found);
  EXPECT_EQ(Narrow(found).back(), X + "  /  ");
}

TEST_F(FileOpsTest, EmbeddedFileStreams) {
  std::string bytes("%PDF-like\0binary\xFF\r\n", 20);
  std::string path = dir / "\xE6\x97\xA5 \xF0\x9F\x98\x80.bin";
  WriteFile(path, bytes);
  PDDoc pdDoc = PDDocCreate();
  CosDoc doc = PDDocGetCosDoc(pdDoc);

  CosObj stream = CreateEmbeddedFileStream(doc, W(path));
  ASSERT_EQ(CosObjGetType(stream), CosStream);
  EXPECT_TRUE(CosObjIsIndirect(stream));
  ASStm stm = CosStreamOpenStm(stream, cosOpenFiltered);
  std::string read(64, '\0');
  read.resize(ASStmRead(read.data(), 1, 64, stm));
  ASStmClose(stm);
  EXPECT_EQ(read, bytes);

  CosObj params = CosDictGetKeyString(CosStreamDict(stream), "Params");
  ASSERT_EQ(CosObjGetType(params), CosDict);
  EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(params, "Size")), 20);
  CosObj modDate = CosDictGetKeyString(params, "ModDate");
  ASSERT_EQ(CosObjGetType(modDate), CosString);
  ASTArraySize length = 0;
  const char* value = CosStringValue(modDate, &length);
  std::string date(value, length);
  EXPECT_EQ(date.size(), 16u);
  EXPECT_EQ(date.substr(0, 2), "D:");

  EXPECT_EQ(CosObjGetType(CreateEmbeddedFileStream(doc, W(dir / "missing.bin"))), CosNull);
  EXPECT_EQ(CosObjGetType(CreateEmbeddedFileStream(doc, W(dir.path()))), CosNull);
  PDDocClose(pdDoc);
}

}  // namespace
