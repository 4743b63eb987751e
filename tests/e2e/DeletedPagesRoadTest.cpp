// Deleted pages leave the saved file, by the roads that delete pages and
// save: the menu items, the update of documents and the command mode, on a document
// written by hand whose outline, named destinations (name tree and the
// catalog's old dictionary), links and open action lead to the pages
// deleted. Checked with qpdf alone: the file's uncompressed objects hold no
// text and no page object of a deleted page, nothing leads to a page that
// is not one of the document's, and the pages left keep their labels.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CommandModeSupport.h"
#include "TestSupport.h"

using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

// Pages 2, 3, 4 and 12 of the fixture are deleted; what is left of it, as
// describe_links.py --names reads it. Items that led to a deleted page lead
// to the first page kept after it (page 5, now 2), by name or not; "End"
// (page 12, nothing kept after it, no children) is gone. Links to deleted
// pages are gone; article threads keep only their beads on pages left.
#define OUTLINE_LEFT \
  "Front@1\n  Preface@2\n    Preface note@2\nChapter@2\n  Section@2\nNamed gone@2\nNamed kept@3\nOld gone@2\n"
#define KEPT_LINKS_AND_NAMES \
  "link p1: GoTo (Kept)\nlink p1: GoTo 2\nlink p1: /URI\ndest Kept@3\ndest OldKept@4\nthread Story: 1 2 3\n"
const char kTargetsLeft[] = OUTLINE_LEFT KEPT_LINKS_AND_NAMES;
// As above when only pages 2 to 4 are deleted: page 12 (now 9) stays.
const char kTargetsLeftWithLastPage[] = OUTLINE_LEFT "End@9\nlink p1: GoTo 9\n" KEPT_LINKS_AND_NAMES;

std::string Script(const std::string& name) { return testsupport::SourceDir() + "/tests/fixtures/" + name; }

std::string Trimmed(std::string text) { return text.substr(0, text.find_last_not_of('\n') + 1); }

class DeletedPagesRoad : public ::testing::Test {
 protected:
  // The fixture in its own folder; `mode` as kept_pages_fixtures.py takes it.
  std::string MakeInput(const std::string& mode) {
    const std::string folder = dir / ("in" + std::to_string(++made));
    fs::create_directories(folder);
    auto r = testsupport::Run({testsupport::Python(), Script("kept_pages_fixtures.py"), folder, mode});
    EXPECT_EQ(r.status, 0) << r.err;
    return folder + "/labelled.pdf";
  }

  testsupport::CommandResult Host(const std::vector<std::string>& args, const std::string& answers) {
    const std::string file = dir / ("answers" + std::to_string(++made) + ".json");
    testsupport::WriteFile(file, answers);
    std::vector<std::string> argv = {testsupport::BinDir() + "/folinar"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--answers", file, "--quit"});
    return testsupport::Run(
        argv, {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin", "TMPDIR=" + tmp.path()});
  }
  std::string HostLog() { return testsupport::ReadFile(home / "Corvantis/Folinar/folinar-host.log"); }

  TempDir dir, home, tmp;
  int made = 0;
};

// What a saved file must hold, and must not, after its pages `gone` were
// deleted (their text is checked unless they shared another page's).
void ExpectPagesGone(const std::string& file, const std::vector<int>& gone, bool ownText, const std::string& targets,
                     const std::string& labels) {
  SCOPED_TRACE(file);
  auto check = testsupport::Run({"qpdf", "--check", file});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  auto qdf = testsupport::Run({"qpdf", "--qdf", "--object-streams=disable", file, "-"});
  ASSERT_EQ(qdf.status, 0) << qdf.err;
  for (int p : gone) {
    char leak[16];
    std::snprintf(leak, sizeof leak, "leak-%02d", p);
    if (ownText) {
      EXPECT_EQ(qdf.out.find(leak), std::string::npos) << leak << " is still in the file";
    }
  }
  // Every page object written is a page of the document.
  std::istringstream lines(qdf.out);
  int pageObjects = 0;
  for (std::string line; std::getline(lines, line);)
    if (line == "  /Type /Page") ++pageObjects;
  EXPECT_EQ(pageObjects, 12 - static_cast<int>(gone.size()));
  auto described = testsupport::Run({testsupport::Python(), Script("describe_links.py"), file, "--names"});
  EXPECT_EQ(described.out, targets) << described.err;
  auto labelled = testsupport::Run({testsupport::Python(), Script("page_labels.py"), file});
  EXPECT_EQ(Trimmed(labelled.out), labels) << labelled.err;
  EXPECT_EQ(testsupport::Run({"qpdf", "--json", "--json-key=qpdf", file}).out.find("/OpenAction"), std::string::npos)
      << "the open action led to page 2";
  // The information dictionary is untouched: UTF-16 text stays whole.
  auto info = testsupport::Run({"pdfinfo", "-enc", "UTF-8", file});
  EXPECT_NE(info.out.find("Title:           Ελληνικά και 中文 文档\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Author:          Jürgen Ø Müller\n"), std::string::npos) << info.out;
}

TEST_F(DeletedPagesRoad, MenuItemsThatDeleteAndSave) {
  const std::string review = R"({ "dialog": "IDD_SELECT_PAGES", "actions": [ { "click": "IDOK" } ] })";
  struct Road {
    const char* what;
    const char* mode;  // of the fixture
    std::vector<std::string> commands;
    std::string answers;
  } roads[] = {
      {"page ranges",
       "",
       {"--menu", "CRVT:FolinarDeletePages"},
       R"({ "dialogs": [ { "dialog": "IDD_DELETE_PAGES", "actions": [ { "set": "IDC_DP_PAGES", "text": "12, 2-4" }, { "click": "IDOK" } ] } ] })"},
      {"text search",
       "",
       {"--button", "CRVT:FolinarDeletePagesByTextSearch"},
       R"({ "dialogs": [ { "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [ { "set": "IDC_FPT_SEARCH_LIST", "text": "doomed" }, { "click": "IDOK" } ] }, )" +
           review + "] }"},
      {"blank pages",
       "blank",
       {"--menu", "CRVT:FolinarDeleteBlankPages"},
       R"({ "dialogs": [ { "dialog": "IDD_DELETE_BLANK_PAGES", "actions": [ { "click": "IDOK" } ] }, )" + review +
           "] }"},
      {"duplicate pages",
       "duplicate",
       {"--menu", "CRVT:FolinarDeleteDuplicatePages"},
       R"json({ "dialogs": [ { "dialog": "IDD_FIND_DUPLICATE_PAGES", "actions": [ { "check": "IDC_FDP_SEPARATE_REPORTS" }, { "click": "IDOK" } ] },
                         { "dialog": "IDD_DELETE_DUPLICATE_PAGES", "actions": [ { "click": "IDOK" } ] } ],
           "messages": [ { "answer": "IDYES", "contains": "Do you want to delete 4 page(s)" } ] })json"},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    const std::string input = MakeInput(road.mode);
    std::vector<std::string> args = {"--open", input};
    args.insert(args.end(), road.commands.begin(), road.commands.end());
    args.insert(args.end(), {"--menu", "Save"});
    auto run = Host(args, road.answers);
    ASSERT_EQ(run.status, 0) << run.err << HostLog();
    ExpectPagesGone(input, {2, 3, 4, 12}, std::string(road.mode) != "duplicate", kTargetsLeft, "i 3 4 5 6 7 8 9");
  }
}

TEST_F(DeletedPagesRoad, UpdateDocumentsDeletesPages) {
  const std::string input = MakeInput("");
  auto run = Host({"--menu", "CRVT:AutoMergeUpdateDocuments"},
                  R"({ "messages": [ { "answer": "IDYES", "contains": "start updating" } ], "dialogs": [
      { "dialog": "IDD_UPDATE_DOCUMENTS", "actions": [
        { "click": "IDC_UD_ADD_FILES" },
        { "click": "IDC_UD_ADD_INSTRUCTION" },
        { "set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 0, "text": "Delete Pages" },
        { "set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 1, "text": "labelled" },
        { "set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 2, "text": "2" },
        { "set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 5, "text": "3" },
        { "click": "IDOK" } ] } ],
    "files": [ [")" + input +
                      R"("] ] })");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_NE(HostLog().find("1 documents has been updated."), std::string::npos) << HostLog();
  ExpectPagesGone(input, {2, 3, 4}, true, kTargetsLeftWithLastPage, "i 3 4 5 6 7 8 9 10");
}

// Extracting by search with the extracted pages deleted, in a sequence run
// by the command mode: the extract holds the pages, the saved source none
// of them. (From the menus the extract's window becomes the active one, so
// the source is not saved there.)
TEST_F(DeletedPagesRoad, ExtractThenDeleteInASequence) {
  const std::string input = MakeInput("");
  const std::string out = dir / "out", extracts = dir / "extracts", sequence = dir / "extract.sequ";
  fs::create_directories(out);
  fs::create_directories(extracts);
  testsupport::WriteFile(sequence, commandmode::Settings(R"(
    "Commands": { "cab": { "0": { "cab": { "HandlerName": { "atom": "CRVT_Folinar_ExtractPagesBySearch" },
      "Params": { "cab": { "SearchList": { "text": "doomed" }, "DeleteExtractedPages": { "bool": true },
                           "OutputFolder": { "text": ")" +
                                                         extracts + R"(" } } },
      "Config": { "cab": {} } } } } },
    "Input": { "cab": { "FileVariation": { "int": 0 }, "PreselectedFilesPaths": { "cab": {
      "0": { "cab": { "DI": { "text": ")" + input + R"(" } } } } } } },
    "Output": { "cab": { "FileVariation": { "int": 0 },
      "PreselectedFolderPath": { "cab": { "DI": { "text": ")" +
                                                         out + R"(" } } } } })"));
  const std::string before = testsupport::ReadFile(input);
  auto run = commandmode::RunFolinar(home.path(), {"FOLINAR=" + sequence});
  ASSERT_EQ(run.status, commandmode::kDone) << run.err << run.out;
  EXPECT_EQ(testsupport::ReadFile(input), before) << "the input is never changed";
  ExpectPagesGone(out + "/labelled.pdf", {2, 3, 4, 12}, true, kTargetsLeft, "i 3 4 5 6 7 8 9");
  const std::vector<std::string> written = commandmode::Files(extracts);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(testsupport::FirstWordsOfPages(extracts + "/" + written[0]), "Page Page Page Page");
}

TEST_F(DeletedPagesRoad, CommandModeDeletePages) {
  const std::string input = MakeInput("");
  const std::string out = dir / "out", settings = dir / "delete.cfs";
  fs::create_directories(out);
  testsupport::WriteFile(settings, R"({ "FolinarCabinet": 1, "entries": { "SearchList": { "text": "doomed" } } })");
  const std::string before = testsupport::ReadFile(input);
  auto run = commandmode::RunFolinar(home.path(), {"FOLINAR_MODE=DeletePages", "FOLINAR_CONFIG_FILE=" + settings,
                                                   "FOLINAR_INPUT_FILE=" + input, "FOLINAR_OUTPUT_FOLDER=" + out});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_EQ(testsupport::ReadFile(input), before) << "the input is never changed";
  ExpectPagesGone(out + "/labelled.pdf", {2, 3, 4, 12}, true, kTargetsLeft, "i 3 4 5 6 7 8 9");
}

// The rule the merge gives pages its filters drop, on every road that
// deletes pages: pages 3-5 and 9-10 of ten go. A bookmark of a deleted page
// leads to the first page kept after it; with none kept after it, it stays
// (without a destination) while it has children and goes otherwise.
TEST_F(DeletedPagesRoad, BookmarksOfDeletedPagesFollowTheMergeRule) {
  const char kBefore[] =
      "Intro@1\nPart A@3\n  A.1@4\n  A.2@7\nPart B@5\nAppendix@9\n  App note@8\n  App gone@10\nTail@10\n"
      "  Tail child@9\nLast kept@8\n";
  const char kAfter[] = "Intro@1\nPart A@3\n  A.1@3\n  A.2@4\nPart B@3\nAppendix@-\n  App note@5\nLast kept@5\n";
  const std::string search = dir / "doomed.cfs", ranges = dir / "ranges.sequ";
  testsupport::WriteFile(search, R"({ "FolinarCabinet": 1, "entries": { "SearchList": { "text": "doomed" } } })");
  struct Road {
    const char* what;
    std::vector<std::string> commands;  // menu items; none: the command mode
    std::string answers;
  } roads[] = {
      {"page ranges",
       {"--menu", "CRVT:FolinarDeletePages"},
       R"({ "dialog": "IDD_DELETE_PAGES", "actions": [ { "set": "IDC_DP_PAGES", "text": "3-5, 9-10" }, { "click": "IDOK" } ] })"},
      {"text search",
       {"--button", "CRVT:FolinarDeletePagesByTextSearch"},
       R"({ "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [ { "set": "IDC_FPT_SEARCH_LIST", "text": "doomed" }, { "click": "IDOK" } ] },
          { "dialog": "IDD_SELECT_PAGES", "actions": [ { "click": "IDOK" } ] })"},
      {"command mode", {}, ""},
      {"batch command in a sequence", {}, "ranges"},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    const std::string folder = dir / ("bm" + std::to_string(++made));
    fs::create_directories(folder + "/out");
    const std::string input = folder + "/marks.pdf", out = folder + "/out/marks.pdf";
    auto r = testsupport::Run({testsupport::Python(), Script("deleted_page_bookmarks.py"), input});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(testsupport::Run({testsupport::Python(), Script("describe_links.py"), input, "--names"}).out, kBefore);
    const std::string before = testsupport::ReadFile(input);
    if (!road.commands.empty()) {
      std::vector<std::string> args = {"--open", input};
      args.insert(args.end(), road.commands.begin(), road.commands.end());
      args.insert(args.end(), {"--menu", "SaveAs"});
      auto run = Host(args, R"({ "dialogs": [ )" + road.answers + R"( ], "files": [ ")" + out + R"(" ] })");
      ASSERT_EQ(run.status, 0) << run.err << HostLog();
    } else if (road.answers.empty()) {
      auto run = commandmode::RunFolinar(
          home.path(), {"FOLINAR_MODE=DeletePages", "FOLINAR_CONFIG_FILE=" + search, "FOLINAR_INPUT_FILE=" + input,
                        "FOLINAR_OUTPUT_FOLDER=" + folder + "/out"});
      ASSERT_EQ(run.status, commandmode::kDone) << run.err << run.out;
    } else {
      testsupport::WriteFile(ranges, commandmode::Settings(R"(
        "Commands": { "cab": { "0": { "cab": { "HandlerName": { "atom": "CRVT_Folinar_DeletePageRanges" },
          "Params": { "cab": { "Ranges": { "text": "3-5,9-10" } } }, "Config": { "cab": {} } } } } },
        "Input": { "cab": { "FileVariation": { "int": 0 }, "PreselectedFilesPaths": { "cab": {
          "0": { "cab": { "DI": { "text": ")" + input + R"(" } } } } } } },
        "Output": { "cab": { "FileVariation": { "int": 0 },
          "PreselectedFolderPath": { "cab": { "DI": { "text": ")" +
                                                           folder + R"(/out" } } } } })"));
      auto run = commandmode::RunFolinar(home.path(), {"FOLINAR=" + ranges});
      ASSERT_EQ(run.status, commandmode::kDone) << run.err << run.out;
    }
    EXPECT_EQ(testsupport::ReadFile(input), before) << "the input is never changed";
    auto check = testsupport::Run({"qpdf", "--check", out});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(testsupport::FirstWordsOfPages(out), "Page Page Page Page Page");
    EXPECT_EQ(testsupport::Run({"pdftotext", out, "-"}).out.find("doomed"), std::string::npos);
    EXPECT_EQ(testsupport::Run({testsupport::Python(), Script("describe_links.py"), out, "--names"}).out, kAfter);
  }
}

}  // namespace
