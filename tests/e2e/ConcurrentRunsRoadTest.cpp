// Runs of one kind started at once into one folder with overwriting on:
// splits, control-file merges, extractions of pages and renames, four at
// once, five rounds each. Overwriting replaces what stood there before the
// runs, never what another run wrote meanwhile: every run's outputs are
// there, each holding its own run's pages or bytes, no two runs' logs name
// one file, and the file that stood there before is replaced at most once.
// (ParallelOutputsRoadTest holds the same kinds of runs with overwriting
// off, which must find free names.)
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CommandModeSupport.h"
#include "TestSupport.h"

using testsupport::TempDir;
using namespace commandmode;
namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 4, kRounds = 5;
// Pages of each run's input: enough that the runs overlap.
constexpr int kPages = 120;

// A kind of run: its variables for run i (its input in `in`, the shared
// folder `out`), the label its log names each written file with, the name
// a run alone writes first (where the file from before stands), and the
// words run i's outputs hold (of which a split's parts hold two).
struct Kind {
  const char* name;
  std::function<std::vector<std::string>(const TempDir& dir, int i, const std::string& in, const std::string& out)>
      variables;
  const char* label;
  const char* first;
  bool split;
};

// Run i's words: "RunI-J" on page J. A run's output holds only words of
// its own run: "RunI-" is never in another run's (nor in the file from
// before, which says "Before").
std::vector<std::string> Words(int i) {
  std::vector<std::string> words;
  for (int j = 0; j < kPages; ++j) words.push_back("Run" + std::to_string(i) + "-" + std::to_string(j));
  return words;
}

// The runs of which the text holds words.
std::set<int> RunsIn(const std::string& text) {
  std::set<int> runs;
  for (int i = 0; i < kRuns; ++i)
    if (text.find("Run" + std::to_string(i) + "-") != std::string::npos) runs.insert(i);
  return runs;
}

std::string FilePath(const TempDir& dir, const std::string& name, const std::string& text) {
  testsupport::WriteFile(dir / name, text);
  return dir / name;
}

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"split, two pages a part",
       [](const TempDir& dir, int, const std::string& in, const std::string& out) {
         const std::string settings = FilePath(dir, "split.cfs",
                                               Settings(R"("SplitMode": { "int": 0 },
           "Settings": { "cab": { "SecuritySettings": { "cab": {} },
             "FilenameSettings": { "cab": { "OutPutFolderW": { "text": ")" +
                                                        out + R"(" },
               "OverwriteExistingFiles": { "bool": true } } },
             "OutputSettings": { "cab": { "EqualPagesNumber": { "int": 2 } } } } })"));
         return std::vector<std::string>{"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + settings,
                                         "FOLINAR_INPUT_FILE=" + in};
       },
       "Saved as: ", "_.pdf", true},
      {"control file, overwrite=yes",
       [](const TempDir& dir, int i, const std::string& in, const std::string& out) {
         const std::string control = FilePath(dir, "jobs" + std::to_string(i) + ".txt",
                                              "overwrite=yes\ninputfolder=" + fs::path(in).parent_path().string() +
                                                  "\noutputfolder=" + out + "\nreport.pdf,>merged\n");
         return std::vector<std::string>{"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + control};
       },
       "Saved as: ", "merged.pdf", false},
      {"extraction of pages",
       [](const TempDir& dir, int, const std::string& in, const std::string& out) {
         const std::string settings = FilePath(dir, "extract.cfs", Settings(R"("SearchList": { "text": "Run" },
           "Prefix": { "text": "" }, "OverwriteExistingFiles": { "bool": true })"));
         return std::vector<std::string>{"FOLINAR_MODE=ExtractPages", "FOLINAR_CONFIG_FILE=" + settings,
                                         "FOLINAR_INPUT_FILE=" + in, "FOLINAR_OUTPUT_FOLDER=" + out};
       },
       "Saved as: ", "report.pdf", false},
      {"rename, moved into the folder",
       [](const TempDir& dir, int, const std::string& in, const std::string& out) {
         const std::string settings = FilePath(dir, "rename.cfs", Settings(R"(
           "NamePart0": { "cab": { "FileConstructionMode": { "int": 6 }, "CustomTextW": { "text": "Invoice" } } },
           "OverwriteExisting": { "bool": true }, "MoveOnSuccess": { "bool": true },
           "OutputFolderW": { "text": ")" + out + R"(" })"));
         return std::vector<std::string>{"FOLINAR_MODE=RenameFile", "FOLINAR_CONFIG_FILE=" + settings,
                                         "FOLINAR_INPUT_FILE=" + in};
       },
       // The rename's own label ends in a blank: two blanks follow its colon.
       "File renamed to:  ", "Invoice.pdf", false},
  };
  return kinds;
}

TEST(ConcurrentRuns, OverwritingRunsKeepEachOthersOutputs) {
  for (const Kind& kind : Kinds()) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(std::string(kind.name) + ", round " + std::to_string(round));
      TempDir dir;
      const std::string out = dir / "out";
      fs::create_directories(out);
      // The file that stood there before all runs, under the name a run
      // alone writes first.
      const std::string before = MakeWordsPdf(out + "/" + kind.first, {"Before"});
      const std::string beforeBytes = testsupport::ReadFile(before);
      std::vector<std::vector<std::string>> runs;
      std::vector<std::string> inputs, inputBytes;
      for (int i = 0; i < kRuns; ++i) {
        const std::string folder = dir / ("in" + std::to_string(i));
        fs::create_directories(folder);
        inputs.push_back(MakeWordsPdf(folder + "/report.pdf", Words(i)));
        inputBytes.push_back(testsupport::ReadFile(inputs.back()));
        runs.push_back(kind.variables(dir, i, inputs.back(), out));
        runs.back().push_back("FOLINAR_LOG_FILE=" + dir / ("run" + std::to_string(i) + ".log"));
      }
      const auto results = RunAtOnce(dir, runs);

      std::map<std::string, int> named;  // each file a log names, and the run
      for (int i = 0; i < kRuns; ++i) {
        EXPECT_EQ(results[i].status, kDone) << results[i].err;
        const auto lines = LogLines(dir / ("run" + std::to_string(i) + ".log"));
        const auto paths = Values(lines, kind.label);
        EXPECT_FALSE(paths.empty()) << "run " << i << " names no file:\n" << Joined(lines);
        std::set<std::string> pages;
        for (const std::string& path : paths) {
          const auto [at, fresh] = named.emplace(path, i);
          EXPECT_TRUE(fresh) << "runs " << at->second << " and " << i << " both name " << path;
          // The file under the name is this run's own, whole.
          ASSERT_TRUE(QpdfCheck(path)) << path;
          const std::string text = Text(path);
          EXPECT_EQ(RunsIn(text), std::set<int>{i}) << path << " is not run " << i << "'s own: " << text;
          EXPECT_EQ(text.find("Before"), std::string::npos) << path;
          if (kind.split) {
            EXPECT_EQ(Pages(path), 2) << path;
            for (const std::string& word : Words(i)) {
              if (text.find(word + "\n") != std::string::npos) pages.insert(word);
            }
          }
        }
        // Every page of the run is in one of its parts.
        if (kind.split) {
          EXPECT_EQ(pages.size(), static_cast<size_t>(kPages)) << "run " << i;
        }
        // The rename moves its input, whole; the others leave it as it was.
        if (std::string(kind.label) == "File renamed to:  ") {
          EXPECT_FALSE(testsupport::FileExists(inputs[i]));
          for (const std::string& path : paths) {
            EXPECT_TRUE(testsupport::ReadFile(path) == inputBytes[i]) << path;
          }
        } else {
          EXPECT_EQ(testsupport::ReadFile(inputs[i]), inputBytes[i]) << inputs[i];
        }
      }
      // The folder holds the runs' outputs and, unless one run replaced
      // it, the file from before: nothing another run's output took the
      // place of, and nothing else.
      std::set<std::string> expected;
      for (const auto& [path, run] : named) expected.insert(fs::path(path).filename().string());
      if (!named.count(before)) {
        EXPECT_TRUE(testsupport::FileExists(before) && testsupport::ReadFile(before) == beforeBytes)
            << "the file from before was replaced, and no run's log names it";
        expected.insert(kind.first);
      }
      std::set<std::string> pdfs;
      for (const std::string& name : Files(out))
        if (name.size() > 4 && name.substr(name.size() - 4) == ".pdf") pdfs.insert(name);
      EXPECT_EQ(pdfs, expected);
      // A control file's report is the run's own too: one a run, each
      // naming its run's input folder.
      if (std::string(kind.first) == "merged.pdf") {
        std::set<int> told;
        for (const std::string& name : Files(out)) {
          if (name.size() <= 4 || name.substr(name.size() - 4) != ".htm") continue;
          const std::string report = testsupport::HtmlText(out + "/" + name);
          for (int i = 0; i < kRuns; ++i)
            if (report.find(dir / ("in" + std::to_string(i)) + "/") != std::string::npos) {
              EXPECT_TRUE(told.insert(i).second) << name << ": a second report of run " << i;
            }
        }
        EXPECT_EQ(told, (std::set<int>{0, 1, 2, 3})) << Joined(Files(out));
      }
    }
  }
}

}  // namespace
