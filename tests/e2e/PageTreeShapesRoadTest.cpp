// Page trees of odd shapes (tests/fixtures/page_tree_shapes.py) through
// every road that deletes, inserts or extracts pages, and files cut short
// saved as they were read. One rule for what the pages of a tree are: a page
// object listed twice is two pages; a null, a number, a reference to a
// missing object is no page; a kid keeps its place whatever its /Parent
// says; /Count is corrected, never taken for a loss; a tree of any depth is
// read whole; a page dictionary written into /Kids is a page with its text;
// a page listed under several nodes shows at each place what that place
// gives it (an invalid inherited value passed over); a page listed
// thousands of times opens, or the file is refused with its reason.
// Each saved file is read by qpdf (--check, its page tree through --json,
// its bytes after --qdf) and pdftotext, never by our own reader; the inputs
// keep their bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CommandModeSupport.h"
#include "TestSupport.h"

using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

std::string Script(const std::string& name) { return testsupport::SourceDir() + "/tests/fixtures/" + name; }

struct Shape {
  const char* name;
  Names pages;  // the page names, in order, every reader's rule applied
};

const Shape kShapes[] = {
    {"twice-parent", {"SECRET", "Cover", "Body", "SECRET"}},
    {"twice-no-parent", {"Cover", "Body", "Cover", "SECRET"}},
    {"null-kid", {"Cover", "Body", "SECRET"}},
    {"missing-kid", {"Cover", "Body", "SECRET"}},
    {"number-kid", {"Cover", "Body", "SECRET"}},
    {"shared-kid", {"Cover", "SECRET", "SECRET", "Body"}},
    {"deep-100", {"Cover", "SECRET"}},
    {"deep-70000", {"Cover", "SECRET"}},
    {"wrong-count", {"Cover", "SECRET", "Body", "Tail", "SECRET"}},
    {"wrong-count-repaired", {"Cover", "SECRET", "Body", "Tail", "SECRET"}},
    {"inline", {"Cover", "SECRET", "Body"}},
};

Names Without(Names pages, const std::string& name) {
  pages.erase(std::remove(pages.begin(), pages.end(), name), pages.end());
  return pages;
}
Names Only(const Names& pages, const std::string& name) {
  return Names(std::count(pages.begin(), pages.end(), name), name);
}
// The pages holding SECRET as a page list ("1,4").
std::string SecretRanges(const Names& pages) {
  std::string ranges;
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i] == "SECRET") ranges += (ranges.empty() ? "" : ",") + std::to_string(i + 1);
  return ranges;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \n");
  return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \n") - first + 1);
}

// The text of each page as pdftotext reads it, page by page (it ends each
// page with a form feed).
Names PageTexts(const std::string& pdf) {
  auto r = testsupport::Run({"pdftotext", pdf, "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  Names texts;
  for (size_t start = 0, end; (end = r.out.find('\f', start)) != std::string::npos; start = end + 1)
    texts.push_back(Trimmed(r.out.substr(start, end - start)));
  return texts;
}

std::string Lines(const Names& names) {
  std::string text;
  for (const auto& n : names) text += n + "\n";
  return text;
}

// A saved file holds exactly `pages`: qpdf finds nothing wrong, its page
// tree lists each page once under a node whose /Count is right and which
// its /Parent names, and pdftotext reads the pages in order. With
// `secretGone`, no byte of the file says SECRET, neither as written nor
// as qpdf rewrites it uncompressed (what is left of a deleted page).
void ExpectPages(const std::string& pdf, const Names& pages, bool secretGone) {
  SCOPED_TRACE(pdf);
  ASSERT_TRUE(testsupport::FileExists(pdf)) << "nothing was saved";
  auto check = testsupport::Run({"qpdf", "--check", pdf});
  EXPECT_EQ(check.status, 0) << "qpdf --check: " << (check.out + check.err).substr(0, 1000);
  auto tree = testsupport::Run({testsupport::Python(), Script("page_tree_shapes.py"), "--tree", pdf});
  EXPECT_EQ(tree.out, "pages " + std::to_string(pages.size()) + "\n")
      << "the page tree as qpdf --json reads it" << tree.err;
  EXPECT_EQ(Lines(PageTexts(pdf)), Lines(pages)) << "pdftotext, page by page";
  if (!secretGone) return;
  EXPECT_EQ(testsupport::ReadFile(pdf).find("SECRET"), std::string::npos) << "the saved bytes say SECRET";
  auto qdf = testsupport::Run({"qpdf", "--qdf", "--object-streams=disable", pdf, "-"});
  EXPECT_EQ(qdf.status, 0) << qdf.err;
  EXPECT_EQ(qdf.out.find("SECRET"), std::string::npos) << "a deleted page's text is still in the file";
}

class PageTreeShapesRoad : public ::testing::Test {
 protected:
  // The shapes are written once for all tests of a process: the deepest
  // tree takes a while.
  static void SetUpTestSuite() {
    shapes = new TempDir;
    auto made = testsupport::Run({testsupport::Python(), Script("page_tree_shapes.py"), shapes->path()});
    ASSERT_EQ(made.status, 0) << made.err;
  }
  static void TearDownTestSuite() {
    delete shapes;
    shapes = nullptr;
  }

  void TearDown() override {
    for (const auto& [file, bytes] : inputs) EXPECT_TRUE(testsupport::ReadFile(file) == bytes) << file << " changed";
  }

  // A copy of the shape in a folder of its own (`road`/input/NAME.pdf),
  // and an empty folder `road`/out for what the run writes.
  std::string Input(const Shape& shape, const std::string& road) {
    const std::string folder = dir / (road + "-" + shape.name);
    fs::create_directories(folder + "/input");
    fs::create_directories(folder + "/out");
    const std::string input = folder + "/input/" + shape.name + ".pdf";
    fs::copy_file(shapes->path() + "/" + shape.name + ".pdf", input);
    inputs[input] = testsupport::ReadFile(input);
    return input;
  }
  static std::string Folder(const std::string& input) { return fs::path(input).parent_path().parent_path().string(); }
  static std::string Out(const std::string& input) { return Folder(input) + "/out"; }

  // The host program with these arguments and answers, then Quit.
  testsupport::CommandResult Host(const std::vector<std::string>& args, const std::string& answers) {
    const std::string file = dir / ("answers" + std::to_string(++runs) + ".json");
    testsupport::WriteFile(file, answers);
    std::vector<std::string> argv = {testsupport::BinDir() + "/folinar"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--answers", file, "--quit"});
    const size_t logged = HostLog().size();
    auto r = testsupport::Run(testsupport::UnderLimit(argv),
                              {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                               "XDG_DOCUMENTS_DIR=" + (home / "Documents"), "TMPDIR=" + tmp.path()});
    EXPECT_NE(r.status, testsupport::kTimedOut) << "the host did not end by itself";
    log = HostLog().substr(logged);
    return r;
  }
  std::string HostLog() { return testsupport::ReadFile(home / "Corvantis/Folinar/folinar-host.log"); }

  static TempDir* shapes;
  TempDir dir, home, tmp;
  std::map<std::string, std::string> inputs;
  std::string log;  // the host log of the last run
  int runs = 0;
};
TempDir* PageTreeShapesRoad::shapes = nullptr;

// No road calls a tree of these shapes a damaged file that lost pages.
void ExpectNoLoss(const testsupport::CommandResult& run) {
  EXPECT_EQ(run.err.find("could be read"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("could be read"), std::string::npos) << run.out;
}

TEST_F(PageTreeShapesRoad, CommandModeDeletesEveryPageOfTheTextAndNoOther) {
  const std::string settings = dir / "secret.cfs";
  testsupport::WriteFile(settings, commandmode::Settings(R"("SearchList": { "text": "SECRET" })"));
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const std::string input = Input(shape, "command"), runLog = Folder(input) + "/run.log";
    auto run = commandmode::RunFolinar(
        home.path(), {"FOLINAR_MODE=DeletePages", "FOLINAR_CONFIG_FILE=" + settings, "FOLINAR_INPUT_FILE=" + input,
                      "FOLINAR_OUTPUT_FOLDER=" + Out(input), "FOLINAR_LOG_FILE=" + runLog});
    EXPECT_EQ(run.status, commandmode::kDone) << run.err;
    ExpectNoLoss(run);
    const auto lines = commandmode::LogLines(runLog);
    EXPECT_TRUE(
        commandmode::Has(lines, "Number of pages deleted: " + std::to_string(Only(shape.pages, "SECRET").size())))
        << commandmode::Joined(lines);
    ExpectPages(Out(input) + "/" + shape.name + ".pdf", Without(shape.pages, "SECRET"), true);
  }
}

TEST_F(PageTreeShapesRoad, MenuDeletePagesRemovesThePagesNamedAndSavesASoundTree) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const std::string input = Input(shape, "menu"), saved = Out(input) + "/saved.pdf";
    auto run = Host({"--open", input, "--menu", "CRVT:FolinarDeletePages", "--menu", "SaveAs"},
                    R"({ "dialogs": [ { "dialog": "IDD_DELETE_PAGES", "actions": [
                           { "set": "IDC_DP_PAGES", "text": ")" +
                        SecretRanges(shape.pages) + R"(" }, { "click": "IDOK" } ] } ],
                         "files": [ ")" +
                        saved + R"(" ] })");
    EXPECT_EQ(run.status, 0) << run.err << log;
    ExpectNoLoss(run);
    EXPECT_NE(run.out.find("Opened " + input + ": " + std::to_string(shape.pages.size()) + " pages"), std::string::npos)
        << run.out;
    EXPECT_NE(log.find("Total number of pages deleted: " + std::to_string(Only(shape.pages, "SECRET").size())),
              std::string::npos)
        << log;
    ExpectPages(saved, Without(shape.pages, "SECRET"), true);
  }
}

TEST_F(PageTreeShapesRoad, SequenceDeletesPageRanges) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const std::string input = Input(shape, "sequence"), sequence = dir / (std::string(shape.name) + ".sequ");
    testsupport::WriteFile(sequence, commandmode::Settings(R"(
      "Commands": { "cab": { "0": { "cab": { "HandlerName": { "atom": "CRVT_Folinar_DeletePageRanges" },
        "Params": { "cab": { "Ranges": { "text": ")" + SecretRanges(shape.pages) +
                                                           R"(" } } }, "Config": { "cab": {} } } } } },
      "Input": { "cab": { "FileVariation": { "int": 0 }, "PreselectedFilesPaths": { "cab": {
        "0": { "cab": { "DI": { "text": ")" + input + R"(" } } } } } } },
      "Output": { "cab": { "FileVariation": { "int": 0 },
        "PreselectedFolderPath": { "cab": { "DI": { "text": ")" +
                                                           Out(input) + R"(" } } } } })"));
    const std::string runLog = Folder(input) + "/run.log";
    auto run = commandmode::RunFolinar(home.path(), {"FOLINAR=" + sequence, "FOLINAR_LOG_FILE=" + runLog});
    EXPECT_EQ(run.status, commandmode::kDone) << run.err;
    ExpectNoLoss(run);
    EXPECT_TRUE(commandmode::Has(commandmode::LogLines(runLog), "Sequence processed file: " + input))
        << commandmode::Joined(commandmode::LogLines(runLog));
    ExpectPages(Out(input) + "/" + shape.name + ".pdf", Without(shape.pages, "SECRET"), true);
  }
}

// Insert Pages into Multiple Documents, after page 2 of each shape: the
// page lands there, every page of the shape stays, and the saved tree's
// counts are its pages.
TEST_F(PageTreeShapesRoad, InsertIntoMultipleDocumentsLandsWhereAsked) {
  const std::string source = commandmode::MakeWordsPdf(dir / "insert.pdf", {"Inserted"});
  inputs[source] = testsupport::ReadFile(source);
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const std::string input = Input(shape, "insert");
    auto run = Host({"--menu", "CRVT:AutoMergeInsertIntoMultiple"}, R"({ "dialogs": [
        { "dialog": "IDD_ADD_FILES", "actions": [ { "click": "IDC_ADD_FILES_FILES" }, { "click": "IDOK" } ] },
        { "dialog": "IDD_INSERT_PAGES_FROM_FILE", "actions": [
          { "click": "IDC_IPF_SOURCE_BROWSE" }, { "select": "IDC_IPF_MODE", "text": "At specific page location" },
          { "set": "IDC_IPF_PAGE", "text": "2" }, { "click": "IDC_IPF_FOLDER_BROWSE" },
          { "check": "IDC_IPF_REPORT", "state": false }, { "click": "IDOK" } ] } ],
      "files": [ [")" + input + R"("], ")" + source + R"(" ], "folders": [ ")" +
                                                                        Out(input) + R"(" ] })");
    EXPECT_EQ(run.status, 0) << run.err << log;
    ExpectNoLoss(run);
    EXPECT_NE(log.find("1 files out of 1 have been successfully processed."), std::string::npos) << log;
    Names expected = shape.pages;
    expected.insert(expected.begin() + 2, "Inserted");
    ExpectPages(Out(input) + "/" + shape.name + ".pdf", expected, false);
  }
}

TEST_F(PageTreeShapesRoad, CommandModeExtractsEveryPageOfTheText) {
  const std::string settings = dir / "secret.cfs";
  testsupport::WriteFile(settings, commandmode::Settings(R"("SearchList": { "text": "SECRET" })"));
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const std::string input = Input(shape, "extract");
    auto run =
        commandmode::RunFolinar(home.path(), {"FOLINAR_MODE=ExtractPages", "FOLINAR_CONFIG_FILE=" + settings,
                                              "FOLINAR_INPUT_FILE=" + input, "FOLINAR_OUTPUT_FOLDER=" + Out(input)});
    EXPECT_EQ(run.status, commandmode::kDone) << run.err;
    ExpectNoLoss(run);
    const Names written = commandmode::Files(Out(input));
    ASSERT_EQ(written.size(), 1u) << commandmode::Joined(written) << run.err;
    ExpectPages(Out(input) + "/" + written[0], Only(shape.pages, "SECRET"), false);
  }
}

// ---- pages that take their look from their place ----

using Looks = std::vector<std::string>;

// Each page's look as poppler reads a file, "TEXT WxH rR": pdftotext's text
// page by page, pdfinfo's size and rotation.
Looks PopplerLooks(const std::string& pdf) {
  const Names texts = PageTexts(pdf);
  auto info = testsupport::Run({"pdfinfo", "-f", "1", "-l", "1000000", pdf});
  EXPECT_EQ(info.status, 0) << info.err;
  Looks looks;
  std::istringstream lines(info.out);
  std::string line;
  double width = 0, height = 0;
  while (std::getline(lines, line)) {
    int page = 0, rotate = 0;
    if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &page, &width, &height) == 3) continue;
    if (std::sscanf(line.c_str(), "Page %d rot: %d", &page, &rotate) != 2) continue;
    const size_t at = static_cast<size_t>(page - 1);
    looks.push_back((at < texts.size() ? texts[at] : "?") + " " + std::to_string(static_cast<int>(width)) + "x" +
                    std::to_string(static_cast<int>(height)) + " r" + std::to_string(rotate));
  }
  return looks;
}

// Looks said in runs ("20000 x Look MANY 300x300 r0"), one a line: a
// difference in twenty thousand pages reads in a few lines.
std::string Runs(const Looks& looks) {
  std::string text;
  for (size_t i = 0, j; i < looks.size(); i = j) {
    for (j = i; j < looks.size() && looks[j] == looks[i]; ++j) {
    }
    text += std::to_string(j - i) + " x " + looks[i] + "\n";
  }
  return text;
}

Looks Joined(Looks a, const Looks& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A split profile of parts of `pages` pages each, into `folder`.
std::string SplitSettings(const std::string& folder, int pages) {
  return commandmode::Settings(R"("SplitMode": { "int": 0 }, "Settings": { "cab": {
      "SecuritySettings": { "cab": {} },
      "FilenameSettings": { "cab": { "OutPutFolderW": { "text": ")" +
                               folder + R"(" } } },
      "OutputSettings": { "cab": { "EqualPagesNumber": { "int": )" +
                               std::to_string(pages) + R"( } } } } })");
}

// A file checked as qpdf and poppler read it: no fault, these looks.
void ExpectLooks(const std::string& pdf, const Looks& looks) {
  SCOPED_TRACE(pdf);
  ASSERT_TRUE(testsupport::FileExists(pdf)) << "nothing was saved";
  auto check = testsupport::Run({"qpdf", "--check", pdf});
  EXPECT_EQ(check.status, 0) << "qpdf --check: " << (check.out + check.err).substr(0, 1000);
  EXPECT_EQ(Runs(PopplerLooks(pdf)), Runs(looks));
}

struct LookShape {
  const char* name;
  Looks looks;  // the pages before SECRET, the last page
  const char* secret;
  int splitPages;  // pages a part of the split
};

const std::string kAlpha = "Look ALPHA 300x200 r90", kBravo = "Look BRAVO 600x400 r0";
const LookShape kLookShapes[] = {
    {"looks-two", {kAlpha, kBravo}, "SECRET 300x300 r0", 1},
    {"looks-three", {kAlpha, kBravo, "Look CHARLIE 400x500 r180"}, "SECRET 300x300 r0", 1},
    {"looks-objstm", {kAlpha, kBravo}, "SECRET 300x300 r0", 1},
    {"looks-invalid", {kAlpha, kBravo}, "SECRET 300x300 r90", 1},
    {"looks-invalid-once", {kAlpha}, "SECRET 300x300 r90", 1},
};

// Every listing of a page keeps its own look through every road: the split
// (single pages, or parts of 10,000 for the page listed 20,000 times), the
// deletion of the SECRET page (by its text in the command mode, by its
// number from the menu) and the extraction of the pages that say "Look".
// Each output holds the input's pages with their text, size and rotation
// as poppler reads them, and qpdf finds no fault in it.
TEST_F(PageTreeShapesRoad, EveryListingKeepsItsLookOnEveryRoad) {
  const std::string secret = dir / "secret.cfs", looks = dir / "looks.cfs";
  testsupport::WriteFile(secret, commandmode::Settings(R"("SearchList": { "text": "SECRET" })"));
  testsupport::WriteFile(looks, commandmode::Settings(R"("SearchList": { "text": "Look" })"));
  for (const LookShape& shape : kLookShapes) {
    SCOPED_TRACE(shape.name);
    const Looks all = Joined(shape.looks, {shape.secret});
    const bool many = shape.looks.size() > 100;
    if (!many) {
      EXPECT_EQ(Runs(PopplerLooks(shapes->path() + "/" + shape.name + ".pdf")), Runs(all)) << "the input";
    }

    // The split: each part holds its pages as they were.
    const std::string split = Input({shape.name, {}}, "split"), runLog = Folder(split) + "/run.log";
    const std::string profile = Folder(split) + "/split.cfs";
    testsupport::WriteFile(profile, SplitSettings(Out(split), shape.splitPages));
    auto run = commandmode::RunFolinar(home.path(), {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + profile,
                                                     "FOLINAR_INPUT_FILE=" + split, "FOLINAR_LOG_FILE=" + runLog});
    EXPECT_EQ(run.status, commandmode::kDone) << run.err;
    const Names parts = commandmode::Values(commandmode::LogLines(runLog), "Saved as: ");
    const size_t size = static_cast<size_t>(shape.splitPages);
    ASSERT_EQ(parts.size(), (all.size() + size - 1) / size) << commandmode::Joined(parts);
    for (size_t p = 0; p < parts.size(); ++p)
      ExpectLooks(parts[p], Looks(all.begin() + static_cast<long>(p * size),
                                  all.begin() + static_cast<long>(std::min(all.size(), (p + 1) * size))));

    // The SECRET page deleted: by its text, or from the menu by its number.
    const std::string deleted = Input({shape.name, {}}, "delete");
    if (!many) {
      run = commandmode::RunFolinar(
          home.path(), {"FOLINAR_MODE=DeletePages", "FOLINAR_CONFIG_FILE=" + secret, "FOLINAR_INPUT_FILE=" + deleted,
                        "FOLINAR_OUTPUT_FOLDER=" + Out(deleted)});
      EXPECT_EQ(run.status, commandmode::kDone) << run.err;
      ExpectLooks(Out(deleted) + "/" + shape.name + ".pdf", shape.looks);
    } else {
      const std::string saved = Out(deleted) + "/saved.pdf";
      run =
          Host({"--open", deleted, "--menu", "CRVT:FolinarDeletePages", "--menu", "SaveAs"},
               R"({ "dialogs": [ { "dialog": "IDD_DELETE_PAGES", "actions": [
                      { "set": "IDC_DP_PAGES", "text": ")" +
                   std::to_string(all.size()) + R"(" }, { "click": "IDOK" } ] } ], "files": [ ")" + saved + R"(" ] })");
      EXPECT_EQ(run.status, 0) << run.err << log;
      EXPECT_NE(run.out.find("Opened " + deleted + ": " + std::to_string(all.size()) + " pages"), std::string::npos)
          << run.out;
      ExpectLooks(saved, shape.looks);
      continue;  // a search of its twenty thousand pages is the search's own cost
    }

    // The pages that say "Look" extracted.
    const std::string extracted = Input({shape.name, {}}, "extract");
    run = commandmode::RunFolinar(
        home.path(), {"FOLINAR_MODE=ExtractPages", "FOLINAR_CONFIG_FILE=" + looks, "FOLINAR_INPUT_FILE=" + extracted,
                      "FOLINAR_OUTPUT_FOLDER=" + Out(extracted)});
    EXPECT_EQ(run.status, commandmode::kDone) << run.err;
    const Names written = commandmode::Files(Out(extracted));
    ASSERT_EQ(written.size(), 1u) << commandmode::Joined(written) << run.err;
    ExpectLooks(Out(extracted) + "/" + written[0], shape.looks);
  }
}

// A small page listed 150,000 times in a file of 1 MB: copying it for each
// listing would build more than a file of that size may make the program
// build, so it is refused as it opens, with that reason, on every road;
// nothing is written.
TEST_F(PageTreeShapesRoad, APageListedBeyondTheBudgetIsRefused) {
  const std::string reason =
      "The file is refused: its page tree lists its pages more often than a file of its size may make the program "
      "copy.";
  const std::string input = Input({"many-150000", {}}, "refused"), runLog = Folder(input) + "/run.log";
  auto opened = Host({"--open", input}, "{}");
  EXPECT_EQ(opened.status, 1) << opened.err;
  EXPECT_NE(opened.err.find("folinar: cannot open " + input + ": " + reason), std::string::npos) << opened.err;
  EXPECT_NE(log.find("many-150000.pdf: the page tree lists 150001 pages"), std::string::npos) << log;

  const std::string secret = dir / "secret.cfs";
  testsupport::WriteFile(secret, commandmode::Settings(R"("SearchList": { "text": "SECRET" })"));
  auto deleted = commandmode::RunFolinar(
      home.path(), {"FOLINAR_MODE=DeletePages", "FOLINAR_CONFIG_FILE=" + secret, "FOLINAR_INPUT_FILE=" + input,
                    "FOLINAR_OUTPUT_FOLDER=" + Out(input), "FOLINAR_LOG_FILE=" + runLog});
  EXPECT_EQ(deleted.status, commandmode::kFailed) << deleted.err;
  auto lines = commandmode::LogLines(runLog);
  EXPECT_TRUE(commandmode::Has(lines, "Failed to open input file: " + input)) << commandmode::Joined(lines);
  EXPECT_TRUE(commandmode::Has(lines, "Reason: " + reason)) << commandmode::Joined(lines);

  const std::string profile = Folder(input) + "/split.cfs";
  testsupport::WriteFile(profile, commandmode::SplitEveryPageSettings(Out(input)));
  std::filesystem::remove(runLog);
  auto split = commandmode::RunFolinar(home.path(), {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + profile,
                                                     "FOLINAR_INPUT_FILE=" + input, "FOLINAR_LOG_FILE=" + runLog});
  EXPECT_EQ(split.status, commandmode::kFailed) << split.err;
  lines = commandmode::LogLines(runLog);
  EXPECT_TRUE(commandmode::Has(lines, "Failed to open input PDF file: " + input)) << commandmode::Joined(lines);
  EXPECT_TRUE(commandmode::Has(lines, "Reason: " + reason)) << commandmode::Joined(lines);
  EXPECT_TRUE(commandmode::Files(Out(input)).empty()) << commandmode::Joined(commandmode::Files(Out(input)));
}

// A ten-page document ("Page N" each) cut at every tenth of its bytes from
// 30 to 70 %, wherever that falls (between objects, inside a page's
// dictionary, inside a content stream): it opens with the pages whose
// objects lie whole before the cut (a page whose content is cut short shows
// what is left of it), says how many of the ten could be read, ends with
// the status of lost pages, and its Save As holds exactly those pages.
TEST_F(PageTreeShapesRoad, AFileCutShortSavesThePagesItHolds) {
  constexpr int kPagesLost = 7;
  for (int percent = 30; percent <= 70; percent += 10) {
    SCOPED_TRACE(std::to_string(percent) + " %");
    const std::string folder = dir / ("cut" + std::to_string(percent));
    fs::create_directories(folder);
    const std::string input = folder + "/cut.pdf", saved = folder + "/saved.pdf";
    auto made = testsupport::Run(
        {testsupport::Python(), Script("cut_file_fixtures.py"), input, "10", "--at", std::to_string(percent)});
    ASSERT_EQ(made.status, 0) << made.err;
    // The pages whose objects are whole, then those whose text the cut left.
    std::istringstream counts(made.out);
    int whole = 0, texts = 0;
    counts >> whole >> texts;
    inputs[input] = testsupport::ReadFile(input);
    auto run = Host({"--open", input, "--menu", "SaveAs"}, R"({ "files": [ ")" + saved + R"(" ] })");
    EXPECT_EQ(run.status, kPagesLost) << run.err << log;
    const std::string said = input + ": " + std::to_string(whole) + " of 10 pages could be read";
    EXPECT_NE(run.err.find("folinar: " + said), std::string::npos) << run.err;
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_NE(run.out.find("Opened " + input + ": " + std::to_string(whole) + " page"), std::string::npos) << run.out;
    Names pages;
    for (int p = 1; p <= whole; ++p) pages.push_back(p <= texts ? "Page " + std::to_string(p) : "");
    ExpectPages(saved, pages, false);
  }
}

}  // namespace
