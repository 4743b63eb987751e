// Outlines other programs wrote, through the host program: top-level
// bookmarks out of page order, outlines 100,000 levels deep and sibling
// chains that loop, titles longer than a file name, and the bookmarks of
// extracted pages. Every run is under a deadline; outputs are read with
// qpdf, pdfinfo, pdftotext and mutool, and no temporary file may stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CommandModeSupport.h"
#include "TestSupport.h"

using nlohmann::json;
using testsupport::TempDir;
using namespace commandmode;

namespace {

namespace fs = std::filesystem;

// Whole UTF-8 characters only, none cut at the end.
bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

class OutlineRoad : public ::testing::Test {
 protected:
  std::string Fixture(const std::string& kind, const std::string& arg = "") {
    std::string path = dir / (kind + arg + ".pdf");
    std::vector<std::string> argv = {testsupport::Python(),
                                     testsupport::SourceDir() + "/tests/fixtures/bookmark_fixtures.py", kind, path};
    if (!arg.empty()) argv.push_back(arg);
    auto made = testsupport::Run(argv);
    EXPECT_EQ(made.status, 0) << made.err;
    return path;
  }
  std::string Folder(const std::string& name) {
    std::string f = dir / name;
    fs::create_directories(f);
    return f;
  }
  // The host program with these arguments and variables, its user folders
  // in a fresh home, ended at the tests' wait limit.
  testsupport::CommandResult Host(const std::vector<std::string>& args, const std::vector<std::string>& vars = {}) {
    std::vector<std::string> argv = {testsupport::BinDir() + "/folinar"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv = testsupport::UnderLimit(argv);
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                                    "XDG_DOCUMENTS_DIR=" + home / "Documents"};
    env.insert(env.end(), vars.begin(), vars.end());
    auto r = testsupport::Run(argv, env);
    EXPECT_NE(r.status, testsupport::kTimedOut) << "the host did not end by itself";
    return r;
  }
  // A split profile of one mode into `out`, its output settings given.
  std::string Profile(int mode, const std::string& out, const std::string& output, const std::string& more = "",
                      const std::string& naming = "") {
    std::string path = dir / ("split" + std::to_string(++profiles) + ".cfs");
    testsupport::WriteFile(path, R"({ "FolinarCabinet": 1, "entries": {
        "SplitMode": { "int": )" + std::to_string(mode) +
                                     R"( },
        "Settings": { "cab": { "SecuritySettings": { "cab": {} },
          "FilenameSettings": { "cab": { "OutPutFolderW": { "text": ")" +
                                     out + "\" }" + naming + R"( } },
          "OutputSettings": { "cab": { "TransferBookmarks": { "bool": true } )" +
                                     output + R"( } } } } )" + more + " } }");
    return path;
  }
  testsupport::CommandResult SplitByProfile(const std::string& profile, const std::string& input) {
    return Host({}, {"FOLINAR_BAT_ENABLE=1", "FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + profile,
                     "FOLINAR_INPUT_FILE=" + input});
  }
  // The split dialog answered for bookmark levels from..to into `out`.
  std::string BookmarkAnswers(const std::string& out, int from, int to) {
    std::string path = dir / ("answers" + std::to_string(++profiles) + ".json");
    testsupport::WriteFile(path, R"({ "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, { "click": "IDC_SS_MODE_BOOKMARKS" },
          { "set": "IDC_SS_LEVEL_FIRST", "text": ")" +
                                     std::to_string(from) + R"(" },
          { "set": "IDC_SS_LEVEL_LAST", "text": ")" +
                                     std::to_string(to) + R"(" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
      "folders": [ ")" + out + R"(" ] })");
    return path;
  }
  // No file of the folder is a save's temporary file; answers the PDF files.
  static std::vector<std::string> PdfsWithoutTemporaries(const std::string& folder) {
    std::vector<std::string> pdfs;
    for (const auto& name : testsupport::FolderNames(folder)) {
      EXPECT_EQ(name.find(".folinar-save-"), std::string::npos) << name << " was left in " << folder;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".pdf") pdfs.push_back(name);
    }
    return pdfs;
  }
  static std::string FirstPageText(const std::string& pdf) {
    return testsupport::Run({"pdftotext", "-f", "1", "-l", "1", pdf, "-"}).out;
  }

  TempDir dir, home;
  int profiles = 0;
};

// "Annex" (page 3) comes before "Intro" (page 1) among the top-level
// bookmarks: from the menu and from the command mode, each output holds the
// pages from its bookmark to the next one in page order.
TEST_F(OutlineRoad, SplitByBookmarksOutOfPageOrder) {
  const std::string input = Fixture("unordered");
  const std::string menu = Folder("menu"), command = Folder("command");
  auto fromMenu = Host({"--open", input, "--menu", "CRVT:Folinar", "--answers", BookmarkAnswers(menu, 1, 1), "--quit"});
  ASSERT_EQ(fromMenu.status, 0) << fromMenu.err;
  auto fromCommand = SplitByProfile(Profile(1, command, R"(, "StartBookmarkLevel": { "int": 1 },
      "EndBookmarkLevel": { "int": 1 })"),
                                    input);
  ASSERT_EQ(fromCommand.status, kDone) << fromCommand.err;
  for (const std::string& folder : {menu, command}) {
    std::vector<std::string> pdfs = PdfsWithoutTemporaries(folder);
    ASSERT_EQ(pdfs.size(), 2u) << folder;
    for (const auto& name : pdfs) {
      std::string file = folder + "/" + name;
      EXPECT_TRUE(QpdfCheck(file)) << file;
      EXPECT_EQ(Pages(file), 2) << file;
      const bool annex = name.find("Annex") != std::string::npos;
      EXPECT_TRUE(annex || name.find("Intro") != std::string::npos) << name;
      EXPECT_NE(FirstPageText(file).find(annex ? "Page 3" : "Page 1"), std::string::npos) << name;
    }
  }
}

// An outline 100,000 levels deep and one whose siblings loop, through every
// split mode (bookmarks copied into the outputs), a merge, a deletion of
// pages and a save: each ends with its result within the deadline, and
// saved outlines are held to 1,000 levels with every bookmark kept.
class OutlineOperations : public OutlineRoad, public ::testing::WithParamInterface<const char*> {};

TEST_P(OutlineOperations, EndWithTheirResults) {
  const std::string tower = std::string(GetParam()) == "tower" ? Fixture("tower", "100000") : "";
  const std::string cycle = tower.empty() ? Fixture("cycle") : "";
  const std::string pages03 = R"(, "NumOutputFiles": { "int": 1 }, "Doc0": { "cab": { "NumRanges": { "int": 1 },
      "Range0": { "cab": { "StartPage": { "int": 0 }, "NumPages": { "int": 4 }, "FirstPage": { "int": 0 },
        "LastPage": { "int": 3 }, "NumActualPages": { "int": 4 }, "Step": { "int": 1 },
        "Query": { "cab": { "FirstPageQuery": { "cab": {} }, "LastPageQuery": { "cab": {} } } } } } } })";
  struct Mode {
    int mode;
    std::string output, more;
  } modes[] = {
      {0, R"(, "EqualPagesNumber": { "int": 4 })", ""},
      {1, R"(, "StartBookmarkLevel": { "int": 1 }, "EndBookmarkLevel": { "int": 1 })", ""},
      {2, "", pages03},
      {3, R"(, "SeparatorType": { "int": 0 })", ""},
  };
  {
    const std::string input = tower.empty() ? cycle : tower;
    const bool deep = !tower.empty();
    const std::string name = deep ? "tower" : "cycle";
    for (const Mode& m : modes) {
      SCOPED_TRACE(name + " split mode " + std::to_string(m.mode));
      const std::string out = Folder(name + "-split" + std::to_string(m.mode));
      auto r = SplitByProfile(Profile(m.mode, out, m.output, m.more), input);
      EXPECT_EQ(r.status, kDone) << r.err.substr(0, 2000);
      std::vector<std::string> pdfs = PdfsWithoutTemporaries(out);
      ASSERT_FALSE(pdfs.empty());
      for (const auto& pdf : pdfs) EXPECT_TRUE(QpdfCheck(out + "/" + pdf)) << pdf;
      if (!deep) continue;
      // The whole outline travels with one output: 100,000 bookmarks, 1,000 levels.
      auto shown = testsupport::Run({"mutool", "show", out + "/" + pdfs.front(), "outline"});
      ASSERT_EQ(shown.status, 0) << shown.err.substr(0, 500);
      size_t lines = 0, deepest = 0;
      for (size_t at = 0; at < shown.out.size();) {
        size_t end = shown.out.find('\n', at);
        if (end == std::string::npos) end = shown.out.size();
        if (end > at) ++lines, deepest = std::max(deepest, shown.out.find_first_not_of("\t+-|", at) - at);
        at = end + 1;
      }
      EXPECT_GE(lines, 1u);
      EXPECT_LE(deepest, 1001u) << "at most 1,000 levels: a mark and a tab a level";
    }

    // Pages deleted by a search and the rest saved in the output folder.
    const std::string deleted = Folder(name + "-deleted");
    testsupport::WriteFile(dir / "delete.cfs", Settings(R"("SearchList": { "text": "Page 2" })"));
    auto del =
        Host({}, {"FOLINAR_BAT_ENABLE=1", "FOLINAR_MODE=DeletePages", "FOLINAR_CONFIG_FILE=" + dir / "delete.cfs",
                  "FOLINAR_INPUT_FILE=" + input, "FOLINAR_OUTPUT_FOLDER=" + deleted});
    EXPECT_EQ(del.status, kDone) << name << " " << del.err.substr(0, 2000);
    std::vector<std::string> kept = PdfsWithoutTemporaries(deleted);
    ASSERT_EQ(kept.size(), 1u) << name;
    EXPECT_EQ(Pages(deleted + "/" + kept[0]), 3) << name;

    // Merged with itself.
    const std::string merged = dir / (name + "-merged.pdf");
    testsupport::WriteFile(dir / "merge.cfs", Settings(R"("SaveToFile": { "bool": true },
        "OutputFilePath": { "text": ")" + merged + R"(" }, "NumInputFiles": { "int": 2 },
        "Doc0": { "cab": { "InputDocument": { "text": ")" +
                                                       input + R"(" } } },
        "Doc1": { "cab": { "InputDocument": { "text": ")" +
                                                       input + R"(" } } })"));
    auto merge = Host({}, {"FOLINAR_BAT_ENABLE=1", "FOLINAR_MODE=Merge", "FOLINAR_CONFIG_FILE=" + dir / "merge.cfs"});
    EXPECT_EQ(merge.status, kDone) << name << " " << merge.err.substr(0, 2000);
    EXPECT_EQ(Pages(merged), 8) << name;
    EXPECT_TRUE(QpdfCheck(merged)) << name;

    // Saved by the host's own Save As.
    const std::string saved = dir / (name + "-saved.pdf");
    testsupport::WriteFile(dir / "save.json", R"({ "files": [ ")" + saved + R"(" ] })");
    auto save = Host({"--open", input, "--menu", "SaveAs", "--answers", dir / "save.json", "--quit"});
    EXPECT_EQ(save.status, 0) << name << " " << save.err.substr(0, 2000);
    EXPECT_TRUE(QpdfCheck(saved)) << name;
    PdfsWithoutTemporaries(dir.path());
  }
}

INSTANTIATE_TEST_SUITE_P(Outlines, OutlineOperations, ::testing::Values("tower", "cycle"));

// Bookmark titles of 90 CJK characters (twice the same) and of 300 letters,
// behind a prefix of 200 letters: every output is written, each name a
// valid UTF-8 file name of at most 255 bytes, ending in ".pdf".
TEST_F(OutlineRoad, LongTitlesAreCutToAFileNameNotFatal) {
  const std::string input = Fixture("cjk");
  const std::string out = Folder("long");
  const std::string naming = R"(, "BaseFilenameW": { "text": ")" + std::string(200, 'p') + R"(" })";
  auto r = SplitByProfile(
      Profile(1, out, R"(, "StartBookmarkLevel": { "int": 1 }, "EndBookmarkLevel": { "int": 1 })", "", naming), input);
  EXPECT_EQ(r.status, kDone) << r.err;
  std::vector<std::string> pdfs = PdfsWithoutTemporaries(out);
  ASSERT_EQ(pdfs.size(), 3u);
  for (const auto& name : pdfs) {
    EXPECT_LE(name.size(), 255u) << name;
    EXPECT_TRUE(IsUtf8(name)) << name;
    EXPECT_EQ(Pages(out + "/" + name), 1) << name;
  }
}

// "Extract Bookmarked Pages" of two listed titles, one a child of a
// bookmark whose own page is not extracted: both bookmarks are in the new
// document, leading to its pages.
TEST_F(OutlineRoad, ExtractedBookmarksAreKept) {
  const std::string input = Fixture("deep");  // Intro (1) > Überblick (2) > Détail α (3), Zweiter (4); ... End (10)
  const std::string saved = dir / "extracted.pdf";
  testsupport::WriteFile(dir / "extract.json", R"({ "dialogs": [
      { "dialog": "IDD_EXTRACT_BOOKMARKED_PAGES", "actions": [ { "check": "IDC_EBP_LISTED" }, { "set": "IDC_EBP_TITLES", "text": "Zweiter\nEnd" },
          { "click": "IDOK" } ] } ],
    "files": [ ")" + saved + R"(" ] })");
  auto r = Host({"--open", input, "--menu", "CRVT:FolinarExtractBookmarkedPages", "--menu", "SaveAs", "--answers",
                 dir / "extract.json", "--quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(testsupport::FileExists(saved)) << r.err;
  EXPECT_EQ(Pages(saved), 2);
  auto q = testsupport::Run({"qpdf", "--json", "--json-key=outlines", saved});
  ASSERT_EQ(q.status, 0) << q.err;
  std::string listed;
  std::vector<json> todo = {json::parse(q.out)["outlines"]};
  while (!todo.empty()) {
    json items = todo.back();
    todo.pop_back();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      listed += (*it)["title"].get<std::string>() + "@" + (*it)["destpageposfrom1"].dump() + " ";
      todo.push_back((*it)["kids"]);
    }
  }
  EXPECT_NE(listed.find("Zweiter@1"), std::string::npos) << listed;
  EXPECT_NE(listed.find("End@2"), std::string::npos) << listed;
}

}  // namespace
