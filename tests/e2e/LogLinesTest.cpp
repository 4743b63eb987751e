// What a run writes into its logs stays one line per record, whatever the
// names of the files it met hold: a file name may carry any byte but "/"
// and NUL, a line break among them, and must not add a line of its own to
// the run log, the activity log, the host's log or the lines on stderr.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CommandModeSupport.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using namespace commandmode;

namespace {

// The pieces of a text between any CR or LF.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == '\r' || c == '\n') pieces.emplace_back();
    else pieces.back() += c;
  }
  return pieces;
}

// The pieces that begin with the text.
std::vector<std::string> Starting(const std::string& text, const std::string& start) {
  std::vector<std::string> found;
  for (const auto& piece : Pieces(text))
    if (piece.compare(0, start.size(), start) == 0) found.push_back(piece);
  return found;
}

// A sequence in cabinet form that deletes the first page of every PDF of a
// folder and saves each result as "cut-NAME-v2.pdf".
std::string DeleteFirstPageSequence(const std::string& in, const std::string& out) {
  return Settings(R"(
    "Commands": { "cab": { "0": { "cab": {
      "HandlerName": { "atom": "CRVT_Folinar_DeletePageRanges" },
      "Params": { "cab": { "Ranges": { "text": "1" } } },
      "Config": { "cab": {} } } } } },
    "Input": { "cab": { "FileVariation": { "int": 1 },
      "PreselectedFolderPath": { "cab": { "DI": { "string": ")" +
                  in + R"(" } } } } },
    "Output": { "cab": { "FileVariation": { "int": 0 },
      "PreselectedFolderPath": { "cab": { "DI": { "string": ")" +
                  out + R"(" } } },
      "AddToBaseName": { "bool": true }, "InsertBeforeBaseName": { "string": "cut-" },
      "InsertAfterBaseName": { "string": "-v2" }, "DontOverwrite": { "bool": true } } })");
}

TEST(LogLines, AFileNameWithLineBreaksForgesNoLine) {
  TempDir dir;
  const std::string in = dir / "in", out = dir / "out", runLog = dir / "run.log";
  fs::create_directories(in);
  // A name with CR LF, made to read as a line of its own that claims an
  // output the run never made.
  const std::string evil = "evil\r\nSaved as: fake.pdf", shown = "evil\\x0D\\x0ASaved as: fake";
  const std::string input = MakeWordsPdf(in + "/" + evil, {"Alpha", "Beta", "Gamma"});
  const std::string before = ReadFile(input);
  testsupport::WriteFile(dir / "settings.cfs", Settings(R"("SearchList": { "text": "Beta" })"));
  testsupport::WriteFile(dir / "cut.sequ", DeleteFirstPageSequence(in, out));

  struct Case {
    const char* what;
    std::vector<std::string> variables;  // the command mode's; none: the host opens the file
    std::string output;                  // what the run makes; empty: nothing
    std::string named;                   // a line of the run log that must name the file, shown escaped
    size_t naming;                       // how many logs name it
  } cases[] = {
      {"an operation over a folder",
       {"FOLINAR_MODE=DeletePages", "FOLINAR_CONFIG_FILE=" + dir / "settings.cfs", "FOLINAR_INPUT_FOLDER=" + in,
        "FOLINAR_OUTPUT_FOLDER=" + out, "FOLINAR_LOG_FILE=" + runLog},
       out + "/" + evil,
       "Saved as: " + out + "/" + shown + ".pdf",
       2},
      {"a sequence over a folder",
       {"FOLINAR=" + dir / "cut.sequ", "FOLINAR_LOG_FILE=" + runLog},
       out + "/cut-" + evil.substr(0, evil.size() - 4) + "-v2.pdf",
       "Sequence processed file: " + in + "/" + shown + ".pdf",
       3},
      {"the host opening it", {}, "", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home;
    fs::remove_all(out);
    fs::create_directories(out);
    fs::remove(runLog);
    auto run = c.variables.empty() ? testsupport::RunHost({"--open", input, "--quit"}, home.path())
                                   : RunFolinar(home.path(), c.variables);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(input), before);
    // The work itself was done, under the file's own name.
    if (!c.output.empty()) {
      EXPECT_EQ(Files(out), std::vector<std::string>{fs::path(c.output).filename().string()});
      EXPECT_TRUE(QpdfCheck(c.output));
      EXPECT_EQ(Pages(c.output), 2);
    }
    // Every log the run wrote: the run log, stderr, and each log file in
    // the user's folders (the activity log, the host's log).
    std::vector<std::pair<std::string, std::string>> logs = {{"stderr", run.err}};
    if (!c.variables.empty()) logs.emplace_back("run log", ReadFile(runLog));
    for (const auto& entry : fs::recursive_directory_iterator(home.path()))
      if (entry.is_regular_file() && entry.path().extension() == ".log")
        logs.emplace_back(entry.path().filename().string(), ReadFile(entry.path().string()));
    size_t naming = 0;
    for (const auto& [name, text] : logs) {
      SCOPED_TRACE(name);
      EXPECT_EQ(Starting(text, "Saved as: fake"), std::vector<std::string>{}) << text;
      naming += text.find(shown) != std::string::npos;
    }
    EXPECT_GE(naming, c.naming) << "the logs name the file, its line break shown";
    if (!c.variables.empty()) {
      auto lines = LogLines(runLog);
      EXPECT_TRUE(Has(lines, c.named)) << Joined(lines);
      EXPECT_NE(run.err.find(c.named + "\n"), std::string::npos) << run.err;
    } else {
      EXPECT_NE(testsupport::HostLog(home.path()).find("opened " + in + "/" + shown + ".pdf\n"), std::string::npos)
          << testsupport::HostLog(home.path());
    }
  }
}

}  // namespace
