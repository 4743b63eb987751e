// What a person at a terminal sees of a long run, and what a script that
// reads standard error or the log sees of the same run: the progress on one
// line redrawn in place and gone at the end, only when standard error is a
// terminal; the command mode's logs naming every output it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "CommandModeSupport.h"
#include "TestSupport.h"

using testsupport::TempDir;
using namespace commandmode;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> Environment(const std::string& home) {
  return {"XDG_CONFIG_HOME=" + home, "HOME=" + home, "PATH=/usr/bin:/bin", "XDG_DOCUMENTS_DIR=" + home + "/Documents"};
}

// The command mode armed as RunFolinar arms it, standard error on a
// terminal.
testsupport::CommandResult RunFolinarOnTerminal(const std::string& home, const std::vector<std::string>& variables) {
  std::vector<std::string> env = Environment(home);
  env.push_back("FOLINAR_BAT_ENABLE=1");
  env.insert(env.end(), variables.begin(), variables.end());
  auto result = testsupport::RunOnTerminal(testsupport::UnderLimit({testsupport::BinDir() + "/folinar"}), env);
  EXPECT_NE(result.status, testsupport::kTimedOut) << "the host did not end by itself";
  return result;
}

// A split profile: parts of one page each into the folder, named
// "<input>-part-NNN.pdf".
std::string OnePagePartsProfile(const std::string& folder) {
  return Settings(R"("SplitMode": { "int": 0 }, "NumOutputFiles": { "int": 0 },
      "Settings": { "cab": {
        "SecuritySettings": { "cab": {} },
        "FilenameSettings": { "cab": {
          "OutPutFolderW": { "text": ")" +
                  folder + R"(" }, "BaseFilenameW": { "text": "" },
          "FileAutoPrefix": { "int": 1 }, "NumFileSuffixes": { "int": 2 },
          "FileSuffix0": { "cab": { "FileConstructionMode": { "int": 6 }, "CustomTextW": { "text": "-part-" } } },
          "FileSuffix1": { "cab": { "FileConstructionMode": { "int": 0 }, "NumPadWithZeroes": { "int": 3 } } } } },
        "OutputSettings": { "cab": { "EqualPagesNumber": { "int": 1 } } } } })");
}

// The paths of the "Saved as: " lines, which must each name a file.
std::set<std::string> SavedPaths(const std::vector<std::string>& lines) {
  std::set<std::string> paths;
  for (const auto& l : lines) {
    if (l.rfind("Saved as: ", 0) != 0) continue;
    EXPECT_TRUE(paths.insert(l.substr(10)).second) << "named twice: " << l;
  }
  return paths;
}

std::set<std::string> PathsIn(const std::string& folder) {
  std::set<std::string> paths;
  for (const auto& name : Files(folder)) paths.insert(folder + "/" + name);
  return paths;
}

// The progress line of a split: the plug-in's own text, drawn from the
// start of the line.
const std::regex kSplitProgress(R"(\rWriting 1 page\(s\) to output document [0-9]+ of 300\.\.\.)");

TEST(ProgressOnTerminal, ACommandModeSplitShowsItsProgressOnATerminalOnlyAndNamesEachOutput) {
  TempDir dir, home;
  const std::string input = testsupport::MakePdf(dir / "big.pdf", 300);
  const std::string before = testsupport::ReadFile(input);
  struct Case {
    bool terminal;
    std::string out;
  } cases[] = {{true, dir / "on-terminal"}, {false, dir / "to-file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal ? "on a terminal" : "to a file");
    fs::create_directories(c.out);
    const std::string profile = dir / "parts.cfs", log = dir / "run.log";
    testsupport::WriteFile(profile, OnePagePartsProfile(c.out));
    fs::remove(log);
    const std::vector<std::string> variables = {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + profile,
                                                "FOLINAR_INPUT_FILE=" + input, "FOLINAR_LOG_FILE=" + log};
    auto run = c.terminal ? RunFolinarOnTerminal(home.path(), variables) : RunFolinar(home.path(), variables);
    ASSERT_EQ(run.status, kDone) << run.err;
    const auto lines = LogLines(log);
    if (c.terminal) {
      EXPECT_TRUE(std::regex_search(run.err, kSplitProgress)) << run.err.substr(0, 400);
      // Once drawn over, nothing of the progress is left: the screen holds
      // the log's lines, each from the start of its row.
      EXPECT_EQ(Joined(testsupport::TerminalScreen(run.err)), Joined(lines));
    } else {
      // Standard error as it always was: the log's lines, nothing else.
      EXPECT_EQ(run.err.find('\r'), std::string::npos);
      EXPECT_EQ(Joined(Lines(run.err)), Joined(lines));
    }
    // Every output named once, and every name an output.
    EXPECT_EQ(SavedPaths(lines), PathsIn(c.out));
    EXPECT_EQ(PathsIn(c.out).size(), 300u);
    EXPECT_TRUE(Has(lines, "Number of output files: 300")) << Joined(lines);
    EXPECT_EQ(lines.back(), "Number of output files: 300");
    for (const char* part : {"/big-part-001.pdf", "/big-part-300.pdf"}) {
      EXPECT_TRUE(QpdfCheck(c.out + part)) << part;
      EXPECT_EQ(Pages(c.out + part), 1) << part;
    }
    EXPECT_EQ(testsupport::FirstWordsOfPages(c.out + "/big-part-300.pdf"), "Page");
    EXPECT_EQ(testsupport::ReadFile(input), before);
  }
}

// The menu item run from an answers file: the same progress on a
// terminal, and standard error without a trace of it otherwise.
TEST(ProgressOnTerminal, AnAnswersFileSplitShowsItsProgressOnATerminalOnly) {
  TempDir dir, home;
  const std::string input = testsupport::MakePdf(dir / "big.pdf", 300);
  const std::string before = testsupport::ReadFile(input);
  const std::string out = dir / "parts", answers = dir / "answers.json";
  testsupport::WriteFile(answers, R"({ "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, { "click": "IDC_SS_MODE_EQUAL" },
        { "set": "IDC_SS_PAGES_EACH", "text": "1" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
    "folders": [ ")" + out + R"(" ] })");
  const std::vector<std::string> argv = testsupport::UnderLimit(
      {testsupport::BinDir() + "/folinar", "--open", input, "--menu", "CRVT:Folinar", "--answers", answers, "--quit"});
  std::vector<std::string> seen[2];
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "on a terminal" : "to a file");
    fs::remove_all(out);
    fs::create_directories(out);
    auto run = terminal ? testsupport::RunOnTerminal(argv, Environment(home.path()))
                        : testsupport::Run(argv, Environment(home.path()));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Files(out).size(), 300u);
    if (terminal) {
      EXPECT_TRUE(std::regex_search(run.err, kSplitProgress)) << run.err.substr(0, 400);
      seen[0] = testsupport::TerminalScreen(run.err);
    } else {
      EXPECT_EQ(run.err.find('\r'), std::string::npos);
      EXPECT_EQ(run.err.find("Writing"), std::string::npos);
      seen[1] = Lines(run.err);
    }
  }
  // What stays on the screen is what a file receives: the dialogs and the
  // results, no remains of the progress line.
  EXPECT_EQ(Joined(seen[0]), Joined(seen[1]));
  EXPECT_NE(Joined(seen[1]).find("Number of documents created: 300"), std::string::npos) << Joined(seen[1]);
  EXPECT_EQ(testsupport::ReadFile(input), before);
}

// The merges of the command mode name what they wrote, and how many.
TEST(ProgressOnTerminal, CommandModeMergesNameEachOutputAndTheCount) {
  TempDir dir, home;
  const std::string one = dir / "one", two = dir / "two", out = dir / "out", log = dir / "run.log";
  for (const auto& folder : {one, two, out}) fs::create_directories(folder);
  MakeWordsPdf(one + "/Invoice.pdf", {"Alpha"});
  MakeWordsPdf(two + "/Invoice.pdf", {"Beta"});
  MakeWordsPdf(one + "/Letter.pdf", {"Gamma"});
  MakeWordsPdf(two + "/Letter.pdf", {"Delta"});
  std::set<std::string> inputs = {one + "/Invoice.pdf", two + "/Invoice.pdf", one + "/Letter.pdf", two + "/Letter.pdf"};
  std::vector<std::string> bytes;
  for (const auto& i : inputs) bytes.push_back(testsupport::ReadFile(i));

  testsupport::WriteFile(dir / "merge.cfs", Settings(R"("SaveToFile": { "bool": true },
      "OutputFilePath": { "text": ")" + out + R"(/single.pdf" },
      "NumInputFiles": { "int": 2 },
      "Doc0": { "cab": { "InputDocument": { "text": ")" +
                                                     one + R"(/Invoice.pdf" } } },
      "Doc1": { "cab": { "InputDocument": { "text": ")" +
                                                     two + R"(/Letter.pdf" } } })"));
  testsupport::WriteFile(dir / "folders.mfmf", Settings(R"("SecuritySettings": { "cab": {} },
      "FilenameSettings": { "cab": { "OutPutFolderW": { "text": ")" +
                                                        out + R"(/by-name" } } },
      "InputFolders": { "cab": { "NumItems": { "int": 2 }, "0": { "text": ")" +
                                                        one + R"(" },
                                 "1": { "text": ")" + two +
                                                        R"(" } } },
      "MinMaxLength": { "int": 1 })"));
  fs::create_directories(out + "/by-name");
  struct Case {
    const char* mode;
    std::string settings, folder;
    std::map<std::string, std::string> made;  // output: first words of its pages
  } cases[] = {
      {"Merge", dir / "merge.cfs", out, {{"single.pdf", "Alpha Delta"}}},
      {"MergeFolders",
       dir / "folders.mfmf",
       out + "/by-name",
       {{"Invoice.pdf", "Alpha Beta"}, {"Letter.pdf", "Gamma Delta"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    fs::remove(log);
    auto run = RunFolinar(home.path(), {std::string("FOLINAR_MODE=") + c.mode, "FOLINAR_CONFIG_FILE=" + c.settings,
                                        "FOLINAR_LOG_FILE=" + log});
    EXPECT_EQ(run.status, kDone) << run.err;
    const auto lines = LogLines(log);
    std::set<std::string> written;
    for (const auto& [name, words] : c.made) {
      written.insert(c.folder + "/" + name);
      EXPECT_TRUE(QpdfCheck(c.folder + "/" + name)) << name;
      EXPECT_EQ(testsupport::FirstWordsOfPages(c.folder + "/" + name), words) << name;
    }
    // The merged documents; side files (the report, the cover page) are
    // not outputs.
    EXPECT_EQ(SavedPaths(lines), written) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Number of output files: " + std::to_string(c.made.size()))) << Joined(lines);
  }
  size_t k = 0;
  for (const auto& i : inputs) EXPECT_EQ(testsupport::ReadFile(i), bytes[k++]) << i;
}

// The watch folder: the file it works on shows on the progress line, and
// what became of each file stays on the terminal, one line for what was
// made or why not and one for where the file went. Nothing of it when
// standard error is a file.
TEST(ProgressOnTerminal, AWatchFolderSaysWhatBecameOfEachFileOnATerminalOnly) {
  TempDir dir;
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "on a terminal" : "to a file");
    TempDir home, run;
    const std::string in = run / "in", out = run / "out", ok = run / "ok", bad = run / "bad";
    for (const auto& folder : {in, out, ok, bad}) fs::create_directories(folder);
    const std::string data = home / "Corvantis/Folinar";
    fs::create_directories(data);
    testsupport::WriteFile(data + "/Folinar.cfs", WatchFolderSettings(in, out, ok, bad, run / "report.txt"));
    MakeWordsPdf(run / "report.pdf", {"Alpha", "Beta"});
    fs::rename(run / "report.pdf", in + "/report.pdf");
    testsupport::WriteFile(in + "/broken.pdf", "%PDF-1.4\nthis is no PDF at all\n");
    // Ended as a user ends it once both files are where they go and no
    // lock is left.
    const std::vector<std::string> argv = testsupport::UnderLimit(
        {"/bin/sh", "-c",
         "\"$0\" & pid=$!; until [ -e \"$1\" ] && [ -e \"$2\" ] && ! ls \"$3\" | grep -q '\\.lock$'; do sleep 0.05; "
         "done; kill -TERM $pid; wait $pid",
         testsupport::BinDir() + "/folinar", ok + "/report.pdf", bad + "/broken.pdf", in});
    auto result = terminal ? testsupport::RunOnTerminal(argv, Environment(home.path()))
                           : testsupport::Run(argv, Environment(home.path()));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(QpdfCheck(out + "/report.pdf"));
    const std::vector<std::string> said = {
        "File " + in + "/report.pdf converted to " + out + "/report.pdf. (Number of pages: 2).",
        "File " + in + "/report.pdf has been moved to " + ok + "/report.pdf.",
        "Error: File " + in + "/broken.pdf is not a PDF document.",
        "File " + in + "/broken.pdf has been moved to " + bad + "/broken.pdf.",
    };
    if (terminal) {
      EXPECT_NE(result.err.find("\rProcessing "), std::string::npos) << result.err;
      const auto screen = testsupport::TerminalScreen(result.err);
      for (const auto& line : said) EXPECT_TRUE(Has(screen, line)) << line << "\n" << Joined(screen);
      for (const auto& row : screen) EXPECT_EQ(row.find("Processing "), std::string::npos) << Joined(screen);
    } else {
      EXPECT_EQ(result.err.find('\r'), std::string::npos) << result.err;
      for (const auto& line : said) EXPECT_EQ(result.err.find(line), std::string::npos) << result.err;
    }
  }
}

}  // namespace
