// A damaged file whose name holds terminal control sequences (ESC [ 2 J
// clears the screen, OSC 52 ... BEL writes the clipboard), met by the host
// program on every road that names it, with standard output and standard
// error on a pseudo-terminal as an operator's are: nothing of the sequences
// reaches the terminal (no ESC, no BEL byte), and each line still names the
// file, escaped as the logs escape it. Inputs keep their bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CommandModeSupport.h"
#include "TestSupport.h"

using testsupport::TempDir;
using namespace commandmode;

namespace {

namespace fs = std::filesystem;

constexpr int kCannotOpen = 1, kBadCommandLine = 2, kMenuItemFailed = 6, kPagesLost = 7;

// Clears the screen, then sets the clipboard to "Hello" (base64), ended by
// BEL: what a name may hold, and how the logs show it.
const std::string kSequences = "\x1b[2J\x1b]52;c;SGVsbG8=\x07";
const std::string kShown = "\\x1B[2J\\x1B]52;c;SGVsbG8=\\x07";

using testsupport::Contains;

// The text as a JSON string's contents: a control character as \u00NN.
std::string Json(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
    if (c < 0x20) out += buffer;
    else if (c == '"' || c == '\\') out += std::string("\\") + char(c);
    else out += char(c);
  }
  return out;
}

std::vector<std::string> Environment(const std::string& home) {
  return {"XDG_CONFIG_HOME=" + home, "HOME=" + home, "PATH=/usr/bin:/bin", "XDG_DOCUMENTS_DIR=" + home + "/Documents"};
}

class EscapedNamesRoad : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& [file, bytes] : inputs) EXPECT_EQ(testsupport::ReadFile(file), bytes) << "an input is unchanged";
  }
  // A ten-page document cut short after page 6 (its repair reads 6 of the
  // 10 pages its tree lists), at `path`.
  std::string CutFile(const std::string& path) {
    auto made = testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/cut_file_fixtures.py", path, "10", "6"});
    EXPECT_EQ(made.status, 0) << made.err;
    return path;
  }
  std::string Keep(const std::string& file) {
    inputs[file] = testsupport::ReadFile(file);
    return file;
  }
  std::string Folder(const std::string& name) {
    fs::create_directories(dir / name);
    return dir / name;
  }
  // What the terminal received from the run, both streams on it; the bytes
  // are checked for escapes before the screen is read.
  std::vector<std::string> Screen(const testsupport::CommandResult& run) {
    EXPECT_NE(run.status, testsupport::kTimedOut) << "the host did not end by itself";
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "an ESC reached the terminal:\n" << run.err;
    EXPECT_EQ(run.err.find('\x07'), std::string::npos) << "a BEL reached the terminal:\n" << run.err;
    return testsupport::TerminalScreen(run.err);
  }
  testsupport::CommandResult OnTerminal(const std::vector<std::string>& argv,
                                        const std::vector<std::string>& variables = {}) {
    std::vector<std::string> env = Environment(home.path());
    env.insert(env.end(), variables.begin(), variables.end());
    return testsupport::RunOnTerminal(testsupport::UnderLimit(argv), env, 100, /*outputToo=*/true);
  }

  TempDir dir, home;
  std::map<std::string, std::string> inputs;
};

// The host program's own lines: opening, paging, refusing; a menu item's
// results, question and alert; the command mode's run log.
TEST_F(EscapedNamesRoad, TheHostProgramsLinesShowTheNameEscaped) {
  const std::string folinar = testsupport::BinDir() + "/folinar";
  const std::string cut = Keep(CutFile(dir / ("report" + kSequences + ".pdf")));
  const std::string shownCut = dir / ("report" + kShown + ".pdf");
  const std::string broken = dir / ("broken" + kSequences + ".pdf");
  testsupport::WriteFile(broken, "%PDF-1.4\nnothing of a PDF\n");
  Keep(broken);
  const std::string shownBroken = dir / ("broken" + kShown + ".pdf");
  const std::string gone = dir / ("gone" + kSequences + ".pdf"), shownGone = dir / ("gone" + kShown + ".pdf");
  const std::string lost = "6 of 10 pages could be read";

  const std::string menuOut = Folder("menu");
  testsupport::WriteFile(dir / "split.json", R"({ "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, { "click": "IDC_SS_MODE_EQUAL" },
        { "set": "IDC_SS_PAGES_EACH", "text": "3" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
    "folders": [ ")" + menuOut + R"(" ] })");
  // A listing asked to replace its own input: a question names the file,
  // then the refusal's alert does.
  testsupport::WriteFile(dir / "listing.json", R"({"files": [[")" + Json(cut) + R"("], ")" + Json(cut) + R"("],
      "messages": [{"answer": "IDYES", "contains": "already exists"}]})");
  const std::string batchOut = Folder("batch");
  testsupport::WriteFile(dir / "split.cfs", Settings(R"("SplitMode": { "int": 0 }, "Settings": { "cab": {
      "SecuritySettings": { "cab": {} },
      "FilenameSettings": { "cab": { "OutPutFolderW": { "text": ")" +
                                                     batchOut + R"(" } } },
      "OutputSettings": { "cab": { "EqualPagesNumber": { "int": 3 } } } } })"));
  const std::string runLog = dir / "run.log";

  struct Case {
    const char* what;
    std::vector<std::string> argv;
    std::vector<std::string> variables;  // the command mode's
    int status;
    std::vector<std::string> lines;  // rows the terminal shows, in part
  };
  const std::vector<Case> cases = {
      {"opened",
       {folinar, "--open", cut, "--quit"},
       {},
       kPagesLost,
       {"Opened " + shownCut + ": 6 pages (the file was damaged and has been repaired; " + lost + ")",
        "folinar: " + shownCut + ": " + lost}},
      {"a page it does not have",
       {folinar, "--open", cut, "--page", "99", "--quit"},
       {},
       kBadCommandLine,
       {"folinar: there is no page 99 in " + shownCut + " (6 pages)"}},
      {"a file that cannot be opened",
       {folinar, "--open", broken, "--quit"},
       {},
       kCannotOpen,
       {"folinar: cannot open " + shownBroken + ": "}},
      {"a file that is not there",
       {folinar, "--open", gone, "--quit"},
       {},
       kCannotOpen,
       {"folinar: cannot open " + shownGone + ": no such file"}},
      {"a split from the menu",
       {folinar, "--open", cut, "--menu", "CRVT:Folinar", "--answers", dir / "split.json", "--quit"},
       {},
       kPagesLost,
       {"folinar: " + shownCut + ": " + lost, "Opened " + shownCut + ": 6 pages"}},
      {"a listing refused onto its input",
       {folinar, "--menu", "CRVT:AutoExportMetadataPackage", "--answers", dir / "listing.json", "--quit"},
       {},
       kMenuItemFailed,
       {"The listing would replace one of its inputs: " + shownCut, "already exists"}},
      {"a split in the command mode",
       {folinar},
       {"FOLINAR_BAT_ENABLE=1", "FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + dir / "split.cfs",
        "FOLINAR_INPUT_FILE=" + cut, "FOLINAR_LOG_FILE=" + runLog},
       kPagesLost,
       {"folinar: " + shownCut + ": " + lost, "Input file was damaged and has been repaired: " + shownCut}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = OnTerminal(c.argv, c.variables);
    EXPECT_EQ(run.status, c.status) << run.err;
    const auto screen = Screen(run);
    for (const std::string& line : c.lines) {
      bool shown = false;
      for (const auto& row : screen) shown = shown || Contains(row, line);
      EXPECT_TRUE(shown) << line << "\n" << Joined(screen);
    }
  }
  // What the runs wrote is there, under the names they were given.
  EXPECT_EQ(Files(menuOut).size(), 2u) << Joined(Files(menuOut));
  EXPECT_EQ(Files(batchOut).size(), 2u) << Joined(Files(batchOut));
}

// The watch folder: the damaged file dropped into it is taken, and what
// became of it (the pages its repair lost, where it went) is said on the
// operator's terminal with its name escaped.
TEST_F(EscapedNamesRoad, AWatchFolderSaysWhatBecameOfTheFileWithItsNameEscaped) {
  const std::string in = Folder("in"), out = Folder("out"), ok = Folder("ok"), bad = Folder("bad");
  const std::string data = home / "Corvantis/Folinar";
  fs::create_directories(data);
  testsupport::WriteFile(data + "/Folinar.cfs", WatchFolderSettings(in, out, ok, bad, dir / "report.txt"));
  const std::string name = "scan" + kSequences + ".pdf", shown = "scan" + kShown + ".pdf";
  const std::string made = CutFile(dir / name);
  const std::string bytes = testsupport::ReadFile(made);
  fs::rename(made, in + "/" + name);
  // Ended as an operator ends it once the file has left the input folder
  // and no lock is left.
  auto run = OnTerminal({"/bin/sh", "-c",
                         "\"$0\" & pid=$!; until [ -n \"$(ls -A \"$1\")$(ls -A \"$2\")\" ] && ! ls \"$3\" | grep -q "
                         "'\\.lock$'; do sleep 0.05; done; kill -TERM $pid; wait $pid",
                         testsupport::BinDir() + "/folinar", ok, bad, in});
  const auto screen = Screen(run);
  std::string where;
  for (const auto& folder : {ok, bad})
    if (fs::exists(folder + "/" + name)) where = folder;
  ASSERT_FALSE(where.empty()) << Joined(screen);
  EXPECT_EQ(testsupport::ReadFile(where + "/" + name), bytes) << "the file moved keeps its bytes";
  for (const std::string& line : {"folinar: " + in + "/" + shown + ": 6 of 10 pages could be read",
                                  "File " + in + "/" + shown + " has been moved to " + where + "/" + shown + "."}) {
    bool said = false;
    for (const auto& row : screen) said = said || Contains(row, line);
    EXPECT_TRUE(said) << line << "\n" << Joined(screen);
  }
}

}  // namespace
