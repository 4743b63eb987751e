// Damaged files as every road opens them, through the host program: a file
// whose repair leaves no catalog or no page is refused with its reason and
// nothing is written; a file cut inside a page's dictionary opens with the
// pages before the cut and says what it lost. Outputs are read with qpdf,
// pdfinfo and pdftotext; inputs are unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "CommandModeSupport.h"
#include "TestSupport.h"

using testsupport::TempDir;
using namespace commandmode;

namespace {

namespace fs = std::filesystem;

// The host program's statuses of its own.
constexpr int kCannotOpen = 1, kMenuItemFailed = 6, kPagesLost = 7;

using testsupport::Contains;

class DamagedOpenRoad : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& [file, bytes] : inputs) EXPECT_EQ(testsupport::ReadFile(file), bytes) << file << " is unchanged";
  }
  // The fixture of that name (damaged_open_fixtures.py), kept as an input.
  std::string Fixture(const std::string& name) {
    auto made =
        testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/damaged_open_fixtures.py",
                          dir.path(), name});
    EXPECT_EQ(made.status, 0) << made.err;
    inputs[dir / name] = testsupport::ReadFile(dir / name);
    return dir / name;
  }
  std::string Folder(const std::string& name) {
    fs::create_directories(dir / name);
    return dir / name;
  }
  // The host program with these arguments and answers, its user folders in
  // `home`, ended at the tests' wait limit.
  testsupport::CommandResult Folinar(std::vector<std::string> args, const std::string& answers) {
    return commandmode::RunHostAnswered(home.path(), std::move(args),
                                        dir / ("answers" + std::to_string(++runs) + ".json"), answers);
  }

  TempDir dir, home;
  std::map<std::string, std::string> inputs;
  int runs = 0;
};

// ---- a repair that leaves nothing to work on ------------------------------------

TEST_F(DamagedOpenRoad, ARepairThatLeavesNoCatalogOrNoPageIsRefusedOnEveryRoad) {
  const std::string good = MakeWordsPdf(dir / "good.pdf", {"One", "Two", "Three"});
  inputs[good] = testsupport::ReadFile(good);
  struct Case {
    const char* file;
    const char* reason;
  } cases[] = {
      {"no-catalog.pdf", "The file is damaged: it has no document catalog with a page tree."},
      {"no-pages.pdf", "The file is damaged: its repair found not one page that could be read."},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string input = Fixture(c.file);
    const std::string out = Folder("out" + std::to_string(++run));
    const std::string runLog = dir / ("run" + std::to_string(run) + ".log");

    // Opened by the host program itself.
    auto opened = Folinar({"--open", input}, "{}");
    EXPECT_EQ(opened.status, kCannotOpen) << opened.err;
    EXPECT_TRUE(Contains(opened.err, "folinar: cannot open " + input + ": " + c.reason)) << opened.err;

    // The command mode's page deletion and split.
    const std::string search = dir / "search.cfs";
    testsupport::WriteFile(search, Settings(R"("SearchList": { "text": "NOTHERE" })"));
    auto deleted = RunFolinar(
        home.path(), {"FOLINAR_MODE=DeletePages", "FOLINAR_INPUT_FILE=" + input, "FOLINAR_CONFIG_FILE=" + search,
                      "FOLINAR_OUTPUT_FOLDER=" + out, "FOLINAR_LOG_FILE=" + runLog});
    EXPECT_EQ(deleted.status, kFailed) << deleted.err;
    auto lines = LogLines(runLog);
    EXPECT_TRUE(Has(lines, "Failed to open input file: " + input)) << Joined(lines);
    EXPECT_TRUE(Has(lines, std::string("Reason: ") + c.reason)) << Joined(lines);
    EXPECT_FALSE(Contains(Joined(lines), "Saved as:")) << Joined(lines);

    const std::string split = dir / "split.cfs";
    testsupport::WriteFile(split, SplitEveryPageSettings(out));
    fs::remove(runLog);
    auto splitRun = RunFolinar(home.path(), {"FOLINAR_MODE=Split", "FOLINAR_INPUT_FILE=" + input,
                                             "FOLINAR_CONFIG_FILE=" + split, "FOLINAR_LOG_FILE=" + runLog});
    EXPECT_EQ(splitRun.status, kFailed) << splitRun.err;
    lines = LogLines(runLog);
    EXPECT_TRUE(Has(lines, "Failed to open input PDF file: " + input)) << Joined(lines);
    EXPECT_TRUE(Has(lines, std::string("Reason: ") + c.reason)) << Joined(lines);

    // A sequence deleting the first page.
    const std::string sequence = dir / "delete.sequ";
    testsupport::WriteFile(sequence, Settings(R"(
      "Commands": { "cab": { "0": { "cab": { "HandlerName": { "atom": "CRVT_Folinar_DeletePageRanges" },
        "Params": { "cab": { "Ranges": { "text": "1" } } }, "Config": { "cab": {} } } } } },
      "Input": { "cab": { "FileVariation": { "int": 0 }, "PreselectedFilesPaths": { "cab": {
        "0": { "cab": { "DI": { "string": ")" +
                                              input + R"(" } } } } } } },
      "Output": { "cab": { "FileVariation": { "int": 0 },
        "PreselectedFolderPath": { "cab": { "DI": { "string": ")" +
                                              out + R"(" } } } } })"));
    fs::remove(runLog);
    auto played = RunFolinar(home.path(), {"FOLINAR=" + sequence, "FOLINAR_LOG_FILE=" + runLog});
    EXPECT_EQ(played.status, kFailed) << played.err;
    lines = LogLines(runLog);
    EXPECT_TRUE(Has(lines, "Sequence failed on file: " + input)) << Joined(lines);
    EXPECT_TRUE(Has(lines, std::string("Reason: ") + c.reason)) << Joined(lines);
    EXPECT_FALSE(Contains(Joined(lines), "Sequence processed file")) << Joined(lines);

    // The menu's split of files chosen in its dialog: the report names the
    // file and the reason, and the menu item fails.
    auto menu = Folinar({"--open", good, "--menu", "CRVT:Folinar"}, R"({ "dialogs": [
        { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, { "click": "IDC_SS_MODE_EQUAL" },
          { "set": "IDC_SS_PAGES_EACH", "text": "1" }, { "click": "IDOK" } ] },
        { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDC_SIT_MULTIPLE" }, { "click": "IDOK" } ] },
        { "dialog": "IDD_ADD_FILES", "actions": [ { "click": "IDC_ADD_FILES_FILES" }, { "click": "IDOK" } ] } ],
      "files": [ [ ")" + input + R"(" ] ],
      "folders": [ ")" + out + R"(" ] })");
    EXPECT_EQ(menu.status, kMenuItemFailed) << menu.err;
    EXPECT_TRUE(Contains(menu.err, "Total number of documents splitted: 0 out of 1.")) << menu.err;
    auto report = testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/report_text.py",
                                    out + "/Document Splitting Processing Report.htm"});
    EXPECT_TRUE(Contains(report.out, "Cannot open input file " + input + ". " + c.reason)) << report.out;

    // Nothing but the menu's report was written.
    EXPECT_EQ(Files(out), std::vector<std::string>{"Document Splitting Processing Report.htm"});
  }
}

// ---- a file cut inside a page's dictionary ----------------------------------------

// Ten pages ("Page N" each), cut inside the dictionary of one page: the
// engine's repair stops on that broken object, and the open reads the
// objects before it. Each opens with the whole pages before the cut, says
// how many of the ten it read, and its Save As holds exactly those.
TEST_F(DamagedOpenRoad, AFileCutInsideAPageDictionaryOpensWithThePagesBeforeTheCut) {
  struct Case {
    int page, percent;  // the cut: inside this page's dictionary, this far into it
  } cases[] = {{2, 1}, {3, 50}, {5, 10}, {7, 95}, {10, 60}};
  for (const Case& c : cases) {
    const std::string name = "cut-" + std::to_string(c.page) + "-" + std::to_string(c.percent) + ".pdf";
    SCOPED_TRACE(name);
    const std::string input = Fixture(name);
    const std::string saved = dir / ("saved-" + name);
    const int read = c.page - 1;
    auto r = Folinar({"--open", input, "--menu", "SaveAs"}, R"({ "files": [ ")" + saved + R"(" ] })");
    EXPECT_EQ(r.status, kPagesLost) << r.err;
    EXPECT_TRUE(Contains(r.out, "Opened " + input + ": " + std::to_string(read) + " page" + (read == 1 ? "" : "s") +
                                    " (the file was damaged and has been repaired; " + std::to_string(read) +
                                    " of 10 pages could be read)"))
        << r.out << r.err;
    ASSERT_TRUE(testsupport::FileExists(saved)) << r.err;
    EXPECT_TRUE(QpdfCheck(saved)) << testsupport::Run({"qpdf", "--check", saved}).out;
    EXPECT_EQ(Pages(saved), read);
    const std::string text = Text(saved);
    for (int page = 1; page <= 10; ++page)
      EXPECT_EQ(Contains(text, "Page " + std::to_string(page) + "\n"), page <= read) << "Page " << page << "\n" << text;
  }
}

}  // namespace
