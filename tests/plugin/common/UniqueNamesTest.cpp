// Valid and unique names, on disk and within a run; and one long path
// through every file utility.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/TextFile.h"
#include "common/UniqueNames.h"
#include "frame/AnsiEntryPoints.h"
#include "win/FsPath.h"
#include "win/IcuLibrary.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

CStringW W(const std::string& utf8) { return ToWide(CStringA(utf8)); }
std::string N(const CStringW& wide) { return ToNarrow(wide).GetStdString(); }

TEST(ValidNames, FileNameRule) {
  struct Case {
    std::u16string in, out;
    bool clean;
  };
  std::u16string bell = u"a";
  bell += char16_t(7);
  bell += u"b";
  std::u16string lone = u"x";
  lone += char16_t(0xDC00);
  const std::vector<Case> cases = {
      {u"a:b/c", u"a_b_c", false},
      {u"a\\b", u"a_b", false},
      {u"x?", u"x_", false},
      {u"x?_", u"x_", false},
      {u"a??b", u"a_b", false},
      {u"a?_b", u"a_b", false},
      {u"ab?", u"ab_", false},
      {u"a<>", u"a_", false},
      {bell, u"a_b", false},
      {lone, u"x_", false},
      {u"..", u"__", false},
      {u".", u"_", false},
      {u"..a", u"..a", true},
      {u"caf\u00E9 \u65E5\u672C \U0001F600 \u200D ok.pdf", u"caf\u00E9 \u65E5\u672C \U0001F600 \u200D ok.pdf", true},
      {u"", u"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(N(CStringW(c.in)));
    CStringW name(c.in);
    EXPECT_EQ(MakeValidFileName(name), c.clean);
    EXPECT_EQ(name.GetStdString(), c.out);
  }
}

// Plain ASCII is judged without the Unicode library: its answer must be
// the library's, controls, separators and lone surrogates alike.
TEST(ValidNames, UnprintableAsTheUnicodeLibrarySays) {
  std::vector<char32_t> points;
  for (char32_t c = 0; c < 0x100; ++c) points.push_back(c);
  for (char32_t c : {0x2028u, 0x2029u, 0x200Du, 0xD800u, 0xDFFFu, 0xFEFFu, 0x1F600u}) points.push_back(c);
  for (char32_t c : points) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    const int8_t type = win::Icu().u_charType(static_cast<UChar32>(c));
    const bool expected = (c >= 0xD800 && c < 0xE000) || type == U_CONTROL_CHAR || type == U_LINE_SEPARATOR ||
                          type == U_PARAGRAPH_SEPARATOR;
    EXPECT_EQ(IsNotPrintable(c), expected);
  }
}

TEST(ValidNames, LengthLimits) {
  CStringW ascii(u'n', 300);
  MakeValidFileName(ascii);
  EXPECT_EQ(ascii.GetLength(), 240);
  // 240 UTF-16 units of CJK would be 720 bytes, more than a Linux name
  // takes; the cut counts bytes too and never splits a character.
  CStringW cjk(u'\u65E5', 300);
  MakeValidFileName(cjk);
  EXPECT_EQ(cjk.GetLength(), 80);
  std::u16string emoji;
  for (int i = 0; i < 100; ++i) emoji += u"\U0001F600";
  CStringW e(emoji);
  MakeValidFileName(e);
  EXPECT_EQ(e.GetLength(), 120);  // 60 characters, 240 bytes
  EXPECT_EQ(N(e), std::string(N(CStringW(emoji))).substr(0, 240));
}

TEST(ValidNames, NarrowRuleAndPaths) {
  struct Case {
    std::string in, out;
    bool clean;
  };
  for (const Case& c :
       std::vector<Case>{{"a\\b?", "a\\b_", false},
                         {"tab\there", "tab_here", false},
                         {"del\x7f", "del_", false},
                         {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", true},
                         {"..", "__", false}}) {
    CStringA name(c.in);
    EXPECT_EQ(MakeValidFileNameA(name), c.clean);
    EXPECT_EQ(name.GetStdString(), c.out);
  }
  EXPECT_EQ(GetInvalidFileNameCharsA(), CStringA("\"/*?<>:|\t\n\r"));

  CStringW path = u"C:\\in<1>\\f?.pdf";
  EXPECT_FALSE(MakeValidPath(path, u'_', 2024));
  EXPECT_EQ(path, CStringW(u"C:\\in_1_\\f_.pdf"));
  CStringW kept = u"\\\\?\\C:\\\u00E9\\\U0001F600|x";
  EXPECT_FALSE(MakeValidPath(kept, u'_', 2024));
  EXPECT_EQ(kept, CStringW(u"\\\\?\\C:\\\u00E9\\\U0001F600_x"));
  CStringW cut = u"/o/abcdef";
  EXPECT_TRUE(MakeValidPath(cut, u'_', 5));
  EXPECT_EQ(cut, CStringW(u"/o/ab"));
}

class UniqueNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
  TempDir dir;
};

TEST_F(UniqueNamesTest, OnDisk) {
  const std::string o = dir.path() + "/";
  WriteFile(o + "a.pdf", "1");
  WriteFile(o + "a_1.pdf", "2");
  WriteFile(o + "x", "3");
  WriteFile(o + "\xE6\x97\xA5.pdf", "4");

  struct Case {
    std::string in, unique, copy;
  };
  for (const Case& c : std::vector<Case>{{"a.pdf", "a_2.pdf", "a (1).pdf"},
                                         {"x", "x_1", "x (1)"},
                                         {"\xE6\x97\xA5.pdf", "\xE6\x97\xA5_1.pdf", "\xE6\x97\xA5 (1).pdf"},
                                         {"free.pdf", "free.pdf", "free.pdf"}}) {
    SCOPED_TRACE(c.in);
    CStringW w = W(o + c.in), copy = W(o + c.in);
    CStringA narrow(o + c.in), narrowCopy(o + c.in);
    EXPECT_TRUE(MakeUniqueFileName(w));
    EXPECT_EQ(N(w), o + c.unique);
    EXPECT_TRUE(MakeUniqueCopyName(copy));
    EXPECT_EQ(N(copy), o + c.copy);
    EXPECT_TRUE(MakeUniqueFileNameA(narrow));
    EXPECT_EQ(narrow.GetStdString(), o + c.unique);
    EXPECT_TRUE(MakeUniqueCopyNameA(narrowCopy));
    EXPECT_EQ(narrowCopy.GetStdString(), o + c.copy);
  }
  EXPECT_EQ(ReadFile(o + "a.pdf"), "1");  // nothing on disk changes
}

// A folder name is taken by making the folder: what stands under a name,
// folder or file, passes it over, each call takes a new one, and a folder
// left empty is given back while one holding anything stays.
TEST_F(UniqueNamesTest, FolderNamesAreTakenByMakingTheFolder) {
  const std::string o = dir.path() + "/";
  std::filesystem::create_directories(o + "run");
  WriteFile(o + "run_1", "a file, not a folder");
  CStringW folder = W(o + "run\\");
  EXPECT_TRUE(MakeUniqueFolderName(folder));
  EXPECT_EQ(N(folder), o + "run_2/");
  EXPECT_TRUE(std::filesystem::is_directory(o + "run_2"));
  EXPECT_EQ(ReadFile(o + "run_1"), "a file, not a folder");
  CStringW again = W(o + "run");
  EXPECT_TRUE(MakeUniqueFolderName(again));
  EXPECT_EQ(N(again), o + "run_3/");
  // Missing parents are made with it.
  CStringW fresh = W(o + "deep/new");
  EXPECT_TRUE(MakeUniqueFolderName(fresh));
  EXPECT_EQ(N(fresh), o + "deep/new/");
  EXPECT_TRUE(std::filesystem::is_directory(o + "deep/new"));
  // A link standing under a name is passed over, never followed.
  std::filesystem::create_directories(o + "elsewhere");
  std::filesystem::create_directory_symlink(o + "elsewhere", o + "linked");
  CStringW linked = W(o + "linked");
  EXPECT_TRUE(MakeUniqueFolderName(linked));
  EXPECT_EQ(N(linked), o + "linked_1/");
  for (const char* bad : {"", "/"}) {
    CStringW none = W(bad);
    EXPECT_FALSE(MakeUniqueFolderName(none)) << bad;
  }
  // A folder that cannot be made: the name tried, and false.
  WriteFile(o + "plain", "x");
  CStringW inside = W(o + "plain/sub");
  EXPECT_FALSE(MakeUniqueFolderName(inside));

  WriteFile(o + "run_3/kept.txt", "kept");
  EXPECT_FALSE(ReleaseFolderName(W(o + "run_3/")));
  EXPECT_EQ(ReadFile(o + "run_3/kept.txt"), "kept");
  EXPECT_TRUE(ReleaseFolderName(W(o + "run_2/")));
  EXPECT_FALSE(std::filesystem::exists(o + "run_2"));
  CStringW reused = W(o + "run");
  EXPECT_TRUE(MakeUniqueFolderName(reused));
  EXPECT_EQ(N(reused), o + "run_2/");
}

// A file moved to a free name never replaces what stands there: files,
// folders and links that point nowhere are passed over, the names are
// those MakeUniqueFileName and MakeUniqueCopyName give, and a move that
// cannot be made leaves the file where it was.
TEST_F(UniqueNamesTest, MovesToAFreeNameReplaceNothing) {
  const std::string o = dir.path() + "/";
  WriteFile(o + "a.pdf", "kept");
  std::filesystem::create_directories(o + "a_1.pdf");
  std::filesystem::create_symlink(o + "nowhere/x", o + "a_2.pdf");
  std::filesystem::create_symlink(o + "nowhere/y", o + "a (1).pdf");
  struct Case {
    bool copyNames;
    const char* taken;
  } cases[] = {{false, "a_3.pdf"}, {false, "a_4.pdf"}, {true, "a (2).pdf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taken);
    WriteFile(o + "moving", c.taken);
    CStringW path = W(o + "a.pdf");
    std::vector<std::string> told;
    DWORD error = 0;
    EXPECT_TRUE(MoveToFreeName(W(o + "moving"), path, c.copyNames, error,
                               [&](const CStringW& next) { told.push_back(N(next)); }));
    EXPECT_EQ(N(path), o + c.taken);
    EXPECT_EQ(told, std::vector<std::string>{o + c.taken});
    EXPECT_EQ(ReadFile(o + c.taken), c.taken);
    EXPECT_FALSE(std::filesystem::exists(o + "moving"));
  }
  EXPECT_EQ(ReadFile(o + "a.pdf"), "kept");
  EXPECT_TRUE(std::filesystem::is_symlink(o + "a_2.pdf"));
  EXPECT_TRUE(std::filesystem::is_symlink(o + "a (1).pdf"));
  EXPECT_FALSE(std::filesystem::exists(o + "nowhere"));
  // Nothing to move: false, and no name taken.
  CStringW path = W(o + "b.pdf");
  DWORD error = 0;
  EXPECT_FALSE(MoveToFreeName(W(o + "missing"), path, false, error));
  EXPECT_NE(error, 0u);
  EXPECT_FALSE(std::filesystem::exists(o + "b.pdf"));
}

TEST_F(UniqueNamesTest, WithinARun) {
  CMapStringToStringW names;
  CStringW out;
  MakeUniqueNameInRun(names, out, u"A.PDF");
  EXPECT_EQ(out, CStringW(u"A.PDF"));
  MakeUniqueNameInRun(names, out, u"a.pdf");
  EXPECT_EQ(out, CStringW(u"a (1).pdf"));
  MakeUniqueNameInRun(names, out, u"a.pdf");
  EXPECT_EQ(out, CStringW(u"a (2).pdf"));
  MakeUniqueNameInRun(names, out, u"\u00C9T\u00C9");
  MakeUniqueNameInRun(names, out, u"\u00E9t\u00E9");
  EXPECT_EQ(out, CStringW(u"\u00E9t\u00E9 (1)"));
  EXPECT_TRUE(HasLowerCaseKey(names, u"A (2).PDF"));
  EXPECT_FALSE(HasLowerCaseKey(names, u"a (3).pdf"));

  // Overwriting: only the run counts; insertions accumulate.
  CMapStringToStringW run;
  AddLowerCaseKey(run, W(dir / "a.pdf"));
  AddLowerCaseKey(run, W(dir / "a (1).pdf"));
  MakeUniqueNameOnDiskAndInRun(run, out, W(dir / "a.pdf"), true);
  EXPECT_EQ(N(out), dir / "a (1) (2).pdf");
  CStringW value, key = out;
  key.MakeLower();  // keys are lower case, values as produced
  ASSERT_TRUE(run.Lookup(key, value));
  EXPECT_EQ(value, out);
}

// The search for a free copy resumes where the last one for the same name
// stopped; names taken in between, by another spelling or given outright,
// are still skipped, and no free number is passed over.
TEST(UniqueNamesInRun, RemembersWhereEachNameStopped) {
  const std::vector<std::pair<std::u16string, std::u16string>> steps = {
      {u"a.pdf", u"a.pdf"},
      {u"a (2).pdf", u"a (2).pdf"},
      {u"a.pdf", u"a (1).pdf"},
      {u"a.pdf", u"a (3).pdf"},
      {u"A.pdf", u"A (4).pdf"},
      {u"a.pdf", u"a (5).pdf"},
      {u"a (6).PDF", u"a (6).PDF"},
      {u"a.pdf", u"a (7).pdf"},
      {u"a (1).pdf", u"a (1) (1).pdf"},
      {u"x|1.pdf", u"x|1.pdf"},
      {u"x|1.pdf", u"x|1 (1).pdf"},
      {u"x|1.pdf", u"x|1 (2).pdf"},
      {u"b", u"b"},
      {u"b", u"b (1)"},
      {u"b (1)", u"b (1) (1)"},
  };
  CMapStringToStringW names;
  for (const auto& [in, expected] : steps) {
    CStringW out;
    MakeUniqueNameInRun(names, out, CStringW(in));
    EXPECT_EQ(out, CStringW(expected)) << N(CStringW(in));
  }
  // Many outputs of one name: each gets the next number, none twice.
  CStringW out;
  for (int k = 1; k <= 3000; ++k) MakeUniqueNameInRun(names, out, u"doc");
  EXPECT_EQ(out, CStringW(u"doc (2999)"));
}

TEST_F(UniqueNamesTest, OnDiskAndInRunNeverPicksAnExistingFile) {
  // a.pdf is on disk, so the first name is a_1.pdf; a_1.pdf is already in
  // the run, and a_1 (1).pdf was left on disk by an earlier run.
  WriteFile(dir / "a.pdf", "old");
  WriteFile(dir / "a_1 (1).pdf", "earlier run");
  CMapStringToStringW run;
  AddLowerCaseKey(run, W(dir / "A_1.PDF"));
  CStringW out;
  MakeUniqueNameOnDiskAndInRun(run, out, W(dir / "a.pdf"), false);
  EXPECT_EQ(N(out), dir / "a_1 (1) (2).pdf");
  EXPECT_EQ(ReadFile(dir / "a_1 (1).pdf"), "earlier run");
}

// Outputs are written as they are named: a file the run itself wrote since
// choosing its name counts as the disk stood then, so the names of a run do
// not depend on how far its writing has got. Each row names twice with
// nothing written, then twice with each output written as soon as named;
// the names must be the same.
TEST_F(UniqueNamesTest, FilesTheRunWroteDoNotChangeItsNames) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> before;  // on disk at the start
    std::vector<std::string> asked;
    bool overwrite;
  } cases[] = {
      {"the same name twice", {}, {"a.pdf", "a.pdf", "a.pdf"}, false},
      {"a name on disk, then its first free one asked outright",
       {{"b.pdf", "old"}},
       {"b.pdf", "b_1.pdf", "b.pdf"},
       false},
      {"overwriting: a file kept (not a PDF) and a PDF replaced",
       {{"c.pdf", "not a pdf"}, {"c_1.pdf", "%PDF-1.4"}},
       {"c_1.pdf", "c.pdf", "c.pdf"},
       true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names[2];
    for (int written = 0; written < 2; ++written) {
      TempDir folder;
      for (const auto& [name, bytes] : c.before) WriteFile(folder / name, bytes);
      CMapStringToStringW run;
      for (const std::string& asked : c.asked) {
        CStringW out;
        MakeUniqueNameOnDiskAndInRun(run, out, W(folder / asked), c.overwrite);
        names[written].push_back(N(out).substr(folder.path().size()));
        if (written) WriteFile(N(out), "%PDF-1.4 output");
      }
    }
    EXPECT_EQ(names[0], names[1]) << c.what;
  }
}

// Every name an operation makes fits in a file name's 255 bytes, its
// extension and any counter kept, never cut inside a character; names of
// that length are then written to disk, each a file of its own.
TEST_F(UniqueNamesTest, NamesFitInAFileName) {
  const std::string cjk90 = [] {
    std::string s;
    for (int i = 0; i < 90; ++i) s += "\xE6\x97\xA5";  // 270 bytes
    return s;
  }();
  const std::string emoji70 = [] {
    std::string s;
    for (int i = 0; i < 70; ++i) s += "\xF0\x9F\x98\x80";  // 280 bytes, pairs in UTF-16
    return s;
  }();
  struct Case {
    std::string in, suffix, out;
  } cases[] = {
      {"short.pdf", "", "short.pdf"},
      {"dir\\" + std::string(300, 'a') + ".pdf", "", "dir\\" + std::string(251, 'a') + ".pdf"},
      {"/o/" + std::string(300, 'a') + ".pdf", " (12)", "/o/" + std::string(246, 'a') + " (12).pdf"},
      {cjk90 + ".pdf", "", cjk90.substr(0, 249) + ".pdf"},               // 83 whole characters
      {cjk90 + ".pdf", "_1", cjk90.substr(0, 249) + "_1.pdf"},           // 249 + 2 + 4
      {emoji70 + ".pdf", "", emoji70.substr(0, 248) + ".pdf"},           // 62 whole characters
      {std::string(300, 'b'), "", std::string(255, 'b')},                // no extension
      {"x." + std::string(300, 'e'), "", "x." + std::string(253, 'e')},  // an extension too long to keep
  };
  for (const Case& c : cases) {
    CStringW name = W(c.in);
    FitFileName(name, W(c.suffix));
    EXPECT_EQ(N(name), c.out) << c.in.size() << " bytes, suffix " << c.suffix;
  }

  // On disk: the unique names of 255-byte names stay names a file can have.
  const std::string o = dir.path() + "/";
  const std::string base = cjk90;  // with ".pdf", more than a name holds
  for (int round = 0; round < 3; ++round) {
    for (bool (*makeUnique)(CStringW&) : {MakeUniqueFileName, MakeUniqueCopyName}) {
      CStringW made = W(o + base + ".pdf");
      makeUnique(made);
      std::string name = N(made).substr(o.size());
      EXPECT_LE(name.size(), 255u) << name;
      EXPECT_EQ(name.substr(name.size() - 4), ".pdf");
      WriteFile(N(made), "x");
      EXPECT_TRUE(std::filesystem::exists(N(made))) << name;
    }
  }
  EXPECT_EQ(testsupport::FolderNames(o).size(), 6u) << "three plain and three copy names, all different";
  CMapStringToStringW run;
  std::vector<std::string> outs;
  for (int i = 0; i < 3; ++i) {
    CStringW out;
    MakeUniqueNameOnDiskAndInRun(run, out, W(o + "run" + emoji70 + ".pdf"), true);
    outs.push_back(N(out).substr(o.size()));
    EXPECT_LE(outs.back().size(), 255u);
  }
  EXPECT_NE(outs[0], outs[1]);
  EXPECT_NE(outs[1], outs[2]);
  EXPECT_NE(outs[2].find(" (2).pdf"), std::string::npos) << outs[2];
}

// A path of more than 260 characters with accents, CJK and emoji: created,
// written, read, copied, moved, named uniquely and deleted.
TEST_F(UniqueNamesTest, LongPathEndToEnd) {
  std::string folder = dir.path();
  for (int i = 0; i < 3; ++i)
    folder += "/" + std::string(80, char('k' + i)) + " caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80";
  CStringW file = W(folder + "/r\xC3\xA9sum\xC3\xA9 \xF0\x9F\x8E\x89.txt");
  ASSERT_GT(file.GetLength(), 260);

  ASSERT_TRUE(CreateParentFolder(file));
  {
    CTextFileWrite out(file, 3);
    ASSERT_TRUE(out.IsOpen());
    out.WriteLine(u"\u65E5\u672C \U0001F600");
  }
  CStringW text;
  ASSERT_TRUE(ReadTextFile(file, text));
  EXPECT_EQ(text, CStringW(u"\u65E5\u672C \U0001F600\r\n"));

  CStringW copy = file;
  MakeUniqueFileName(copy);
  EXPECT_EQ(GetFileName(copy), W("r\xC3\xA9sum\xC3\xA9 \xF0\x9F\x8E\x89_1.txt"));
  DWORD error = 0;
  ASSERT_TRUE(CopyFileLongPath(file, copy, error));
  CStringW moved = copy;
  MakeUniqueCopyName(moved);
  EXPECT_EQ(GetFileName(moved), W("r\xC3\xA9sum\xC3\xA9 \xF0\x9F\x8E\x89_1 (1).txt"));
  ASSERT_TRUE(MoveFileLongPath(copy, moved, error));
  EXPECT_FALSE(FileExists(copy));
  ASSERT_TRUE(ReadTextFile(moved, text));
  EXPECT_EQ(text, CStringW(u"\u65E5\u672C \U0001F600\r\n"));

  CStringArrayW found;
  FindFilesRecursive(W(dir.path()), u"txt", found, true);
  ASSERT_EQ(found.GetSize(), 2);
  EXPECT_EQ(found[0], file);

  EXPECT_TRUE(DeleteFileLongPath(moved));
  EXPECT_TRUE(DeleteFolderTree(W(dir / std::string(80, 'k') + " caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80")));
  EXPECT_FALSE(FileExists(file));
  EXPECT_TRUE(FileExists(W(dir.path())));
}

}  // namespace

// Claimed names are the names a search from the start would give at that
// moment, each held before it is given, so that another run passes it over;
// nothing is made under the name itself, only a hidden mark beside it; a
// link is never followed; a released name loses its mark and is given
// again, an output placed under a claimed name stays.
TEST_F(UniqueNamesTest, ClaimsGiveTheSearchedNamesAndHoldThemHidden) {
  const std::string o = dir.path() + "/";
  WriteFile(o + "a.pdf", "1");
  WriteFile(o + "a (2).pdf", "2");
  COutputNameClaims claims;
  auto mark = [&](const std::string& path) {
    const size_t slash = path.rfind('/');
    return path.substr(0, slash + 1) + NameMarkLeaf(path.substr(slash + 1));
  };
  // The names a search from the start gives, the run's own holds counted
  // as taken (nothing of them is on disk for a search to see).
  auto claim = [&](const std::string& name) {
    CStringW claimed = W(o + name);
    EXPECT_TRUE(claims.ClaimCopyName(claimed));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(N(claimed)))) << N(claimed);
    EXPECT_TRUE(std::filesystem::is_symlink(mark(N(claimed)))) << N(claimed);
    return N(claimed);
  };
  EXPECT_EQ(claim("a.pdf"), o + "a (1).pdf");
  EXPECT_EQ(claim("a.pdf"), o + "a (3).pdf");
  // Another run takes the next name in between.
  WriteFile(o + "a (4).pdf", "other run");
  EXPECT_EQ(claim("a.pdf"), o + "a (5).pdf");
  // The output is placed under one claim; an unused one goes.
  ASSERT_EQ(ReplaceFileContents(o + "a (3).pdf", std::string_view("%PDF-1.4 saved")), 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(mark(o + "a (3).pdf"))));
  claims.Release(W(o + "a (3).pdf"));
  claims.Release(W(o + "a (1).pdf"));
  EXPECT_EQ(ReadFile(o + "a (3).pdf"), "%PDF-1.4 saved");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(mark(o + "a (1).pdf"))));
  EXPECT_EQ(claim("a.pdf"), o + "a (1).pdf");
  EXPECT_EQ(claim("a.pdf"), o + "a (6).pdf");
  EXPECT_EQ(ReadFile(o + "a.pdf"), "1");
  EXPECT_EQ(ReadFile(o + "a (2).pdf"), "2");
  EXPECT_EQ(ReadFile(o + "a (4).pdf"), "other run");
  // Names the run took count whatever their case and separators.
  EXPECT_TRUE(claims.Took(W(o + "A (5).PDF")));
  EXPECT_TRUE(claims.Took(W(o + "\\a (6).pdf")));
  EXPECT_FALSE(claims.Took(W(o + "a (2).pdf")));
  // The other numbering keeps its own count.
  CStringW report = W(o + "a.pdf"), searched = report;
  MakeUniqueFileName(searched);
  EXPECT_TRUE(claims.ClaimFileName(report));
  EXPECT_EQ(N(report), N(searched));
  EXPECT_EQ(N(report), o + "a_1.pdf");

  // A link under the name, even one leading nowhere, is passed over and
  // not followed; a missing folder is made.
  std::filesystem::create_symlink(o + "target.pdf", o + "link.pdf");
  CStringW linked = W(o + "link.pdf");
  EXPECT_TRUE(claims.ClaimCopyName(linked));
  EXPECT_EQ(N(linked), o + "link (1).pdf");
  EXPECT_FALSE(std::filesystem::exists(o + "target.pdf"));
  CStringW deep = W(o + "new/sub/c.pdf");
  EXPECT_TRUE(claims.ClaimCopyName(deep));
  EXPECT_EQ(N(deep), o + "new/sub/c.pdf");
  EXPECT_TRUE(std::filesystem::is_directory(o + "new/sub"));
  for (const char* name : {"a (1).pdf", "a (5).pdf", "a (6).pdf", "a_1.pdf", "link (1).pdf", "new/sub/c.pdf"})
    claims.Release(W(o + name));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(o))
    EXPECT_EQ(entry.path().filename().string().find(".folinar-"), std::string::npos) << entry.path();
}

// A run that gives up every name it holds at once: each hold goes, on disk
// too, whatever the letter case the name was claimed in and however it was
// claimed; an output placed under a claim stays; the names are given again.
TEST_F(UniqueNamesTest, ReleasingAllGivesUpEveryHeldName) {
  const std::string o = dir.path() + "/";
  WriteFile(o + "Report.pdf", "stood");
  COutputNameClaims claims;
  CStringW copy = W(o + "Report.pdf"), numbered = W(o + "Sub/Ledger.pdf"), placed = W(o + "Placed.PDF");
  ASSERT_TRUE(claims.ClaimCopyName(copy));
  ASSERT_TRUE(claims.ClaimFileName(numbered));
  ASSERT_TRUE(claims.TryClaim(placed));
  ASSERT_EQ(ReplaceFileContents(N(placed), std::string_view("%PDF-1.4 placed")), 0);
  claims.ReleaseAll();
  for (const CStringW& name : {copy, numbered, placed}) EXPECT_FALSE(claims.Took(name)) << N(name);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(o))
    EXPECT_EQ(entry.path().filename().string().find(".folinar-"), std::string::npos) << entry.path();
  EXPECT_EQ(ReadFile(o + "Report.pdf"), "stood");
  EXPECT_EQ(ReadFile(N(placed)), "%PDF-1.4 placed");
  // Another run's claims see the names free again.
  COutputNameClaims next;
  CStringW again = W(o + "Report.pdf");
  EXPECT_TRUE(next.ClaimCopyName(again));
  EXPECT_EQ(N(again), N(copy));
  next.ReleaseAll();
}

// Where a claimed output may be placed, on both roads a file takes to its
// name (written without a name, or under a hidden one): a free name, the
// next one where a name is taken, never over a file that appeared after the
// choice, never over a file another run wrote after this run began, over a
// file that stood before the run only while it is that very file; a name
// another run holds is passed over, one a killed run held is taken back.
TEST_F(UniqueNamesTest, ClaimedOutputsArePlacedOnlyWhereTheRunMayPlaceThem) {
  // A run that lives, and one that has ended, for the marks of a running
  // and a killed run.
  testsupport::OtherRun running, gone;
  ASSERT_FALSE(running.Identity().empty());
  const std::string dead = gone.Identity();
  gone.End();
  enum class Claim { Copy, Replace };
  struct Case {
    const char* what;
    std::string before;  // a.pdf standing before the run began ("" none)
    std::string after;   // a.pdf written by another run after it began
    std::string markTo;  // a mark of another run on a.pdf, naming its run
    Claim claim;
    bool claimed;          // the claim's answer
    std::string name;      // the name given
    std::string between;   // a file put under the name between the claim and the placing
    int placed;            // the placing's answer
    std::string contents;  // a.pdf at the end
  };
  const std::string live = running.Identity();
  const std::vector<Case> cases = {
      {"a free name", "", "", "", Claim::Copy, true, "a.pdf", "", 0, "new"},
      {"a taken name gives the next", "old", "", "", Claim::Copy, true, "a (1).pdf", "", 0, "old"},
      {"a name taken between the choice and the link", "", "", "", Claim::Copy, true, "a.pdf", "foreign", EEXIST,
       "foreign"},
      {"a file another run wrote after the start", "", "%PDF other run", "", Claim::Replace, false, "a.pdf", "", 0,
       "%PDF other run"},
      {"a file standing before the run is replaced", "%PDF old", "", "", Claim::Replace, true, "a.pdf", "", 0, "new"},
      {"... unless another run replaced it meanwhile", "%PDF old", "", "", Claim::Replace, true, "a.pdf", "%PDF other",
       EEXIST, "%PDF other"},
      {"a name another run holds", "", "", live, Claim::Copy, true, "a (1).pdf", "", 0, ""},
      {"a name another run holds is not replaced either", "", "", live, Claim::Replace, false, "a.pdf", "", 0, ""},
      {"a name a killed run held is taken back", "", "", dead, Claim::Copy, true, "a.pdf", "", 0, "new"},
  };
  for (const auto road : {FileReplacement::Temp::UnnamedIfPossible, FileReplacement::Temp::Named}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (road == FileReplacement::Temp::Named ? ", named" : ", unnamed"));
      TempDir folder;
      const std::string o = folder.path() + "/";
      if (!c.before.empty()) {
        WriteFile(o + "a.pdf", c.before);
        testsupport::WaitUntilTheClockPasses(o + "a.pdf");
      }
      if (!c.markTo.empty()) std::filesystem::create_symlink(c.markTo, o + NameMarkLeaf("a.pdf"));
      COutputNameClaims claims;
      if (!c.after.empty()) WriteFile(o + "a.pdf", c.after);
      CStringW path = W(o + "a.pdf");
      EXPECT_EQ(c.claim == Claim::Copy ? claims.ClaimCopyName(path) : claims.ClaimToReplace(path), c.claimed);
      if (!c.claimed) {
        EXPECT_FALSE(claims.Took(path));
        if (!c.after.empty()) {
          EXPECT_EQ(ReadFile(o + "a.pdf"), c.contents);
        }
        continue;
      }
      EXPECT_EQ(N(path), o + c.name);
      if (!c.between.empty()) {
        WriteFile(o + "other", c.between);
        ASSERT_EQ(::rename((o + "other").c_str(), N(path).c_str()), 0);
      }
      {
        FileReplacement file(N(path), 0600, {}, road, 0644);
        ASSERT_EQ(file.error(), 0);
        ASSERT_TRUE(WriteAllToFd(file.fd(), "new", 3));
        EXPECT_EQ(file.CommitWithTargetMode(0644, false), c.placed);
      }
      if (c.placed != 0) claims.Release(path);
      if (c.contents.empty()) EXPECT_FALSE(std::filesystem::exists(o + "a.pdf"));
      else EXPECT_EQ(ReadFile(o + "a.pdf"), c.contents);
      if (N(path) != o + "a.pdf") {
        EXPECT_EQ(ReadFile(N(path)), "new");
      }
      // Nothing else is left: no hidden name, no mark of this run.
      for (const auto& entry : std::filesystem::directory_iterator(o)) {
        const std::string name = entry.path().filename().string();
        if (name == NameMarkLeaf("a.pdf") && c.markTo == live) continue;
        EXPECT_EQ(name.find(".folinar-"), std::string::npos) << name;
      }
    }
  }
}

// A folder is listed at its first question and answered from the listing
// after that: names that stood then are not free, letter case aside, and
// names outside ASCII, folders not made yet and names found taken later
// are never answered free. What came after the listing is not seen.
TEST_F(UniqueNamesTest, FolderListingsAnswerFromWhatStoodWhenListed) {
  const std::string o = dir.path() + "/";
  WriteFile(o + "Report.pdf", "1");
  std::filesystem::create_directory(o + "sub");
  FolderListings listed;
  const struct {
    std::string path;
    bool free;
  } first[] = {
      {o + "Report.pdf", false},    {o + "report.PDF", false},
      {o + "sub", false},           {o + "part.pdf", true},
      {o + "Report (1).pdf", true}, {o + "r\xC3\xA9sum\xC3\xA9.pdf", false},
      {o + "new/a.pdf", false},     {o, false},
  };
  for (const auto& c : first) EXPECT_EQ(listed.SawFree(c.path), c.free) << c.path;
  WriteFile(o + "part.pdf", "2");
  std::filesystem::create_directory(o + "new");
  EXPECT_TRUE(listed.SawFree(o + "part.pdf"));
  EXPECT_TRUE(listed.SawFree(o + "new/a.pdf"));
  listed.NoteTaken(o + "part.pdf");
  EXPECT_FALSE(listed.SawFree(o + "part.pdf"));
  EXPECT_FALSE(listed.SawFree(o + "PART.pdf"));
  EXPECT_TRUE(listed.SawFree(o + "part (1).pdf"));
}

// A name held on its folder's listing alone is not looked at again, but a
// mark of a run that lives still keeps it off the name, and a file that
// came under it since is never replaced: the placing says EEXIST.
TEST_F(UniqueNamesTest, NamesHeldOnAListingStillMeetMarksAndPlaceExclusively) {
  testsupport::OtherRun running;
  ASSERT_FALSE(running.Identity().empty());
  const std::string o = dir.path() + "/";
  std::filesystem::create_symlink(running.Identity(), o + NameMarkLeaf("held.pdf"));
  COutputNameClaims claims;
  EXPECT_FALSE(claims.ClaimIfFree(W(o + "held.pdf"), HoldKind::TableOnlyListed));
  EXPECT_FALSE(claims.Took(W(o + "held.pdf")));
  for (const auto road : {FileReplacement::Temp::UnnamedIfPossible, FileReplacement::Temp::Named}) {
    SCOPED_TRACE(road == FileReplacement::Temp::Named ? "named" : "unnamed");
    const std::string came = o + (road == FileReplacement::Temp::Named ? "came-named.pdf" : "came.pdf");
    WriteFile(came, "came since");
    ASSERT_TRUE(claims.ClaimIfFree(W(came), HoldKind::TableOnlyListed));
    {
      FileReplacement file(came, 0600, {}, road, 0644);
      ASSERT_EQ(file.error(), 0);
      ASSERT_TRUE(WriteAllToFd(file.fd(), "new", 3));
      EXPECT_EQ(file.CommitWithTargetMode(0644, false), EEXIST);
    }
    claims.Release(W(came));
    EXPECT_EQ(ReadFile(came), "came since");
  }
  for (const auto& entry : std::filesystem::directory_iterator(o)) {
    const std::string name = entry.path().filename().string();
    if (name == NameMarkLeaf("held.pdf")) continue;
    EXPECT_EQ(name.find(".folinar-"), std::string::npos) << name;
  }
}

// A run's key of a name: letter case (ASCII or not) and how the separators
// between its folders are spelled do not count, anything else does.
TEST(UniqueNamesInRun, KeysIgnoreCaseAndHowSeparatorsAreSpelled) {
  CMapStringToStringW names;
  AddLowerCaseKey(names, u"C:\\Out\\\\Sub\\Report.PDF");
  AddLowerCaseKey(names, u"/out/\u00C9T\u00C9//a.pdf");
  for (const char16_t* same :
       {u"c:/out/sub/report.pdf", u"C:\\\\OUT/\\sub\\\\\\REPORT.pdf", u"/OUT\\\u00E9t\u00E9\\A.PDF"})
    EXPECT_TRUE(HasLowerCaseKey(names, same)) << N(same);
  for (const char16_t* other : {u"c:/out/sub/report .pdf", u"c:/outsub/report.pdf", u"/out/ete/a.pdf"})
    EXPECT_FALSE(HasLowerCaseKey(names, other)) << N(other);
}
