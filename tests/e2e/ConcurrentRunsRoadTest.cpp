// Runs of one kind started at once into one folder with overwriting on:
// splits, control-file merges, extractions of pages and renames, four at
// once, five rounds each. Overwriting replaces what stood there before the
// runs, never what another run wrote meanwhile: every run's outputs are
// there, each holding its own run's pages or bytes, no two runs' logs name
// one file, and the file that stood there before is replaced at most once.
// A file a run keeps though overwriting is on (it may be newer than the
// run) is named in its log with the name written instead. All of it on the
// ordinary file system and on one that stamps whole seconds, where a file
// another run wrote just after a run began carries an older time than the
// run's start. (ParallelOutputsRoadTest holds runs at once with overwriting
// off, which must find free names.)
#include <gtest/gtest.h>

#include <algorithm>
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

// A kind of run: its variables for run i (its input in `in`, the shared
// folder `out`), the label its log names each written file with, the name
// a run alone writes first (where the file from before stands), and the
// pages of each run's input: enough that the runs overlap (fewer for the
// split, whose parts of two pages are each read back).
struct Kind {
  const char* name;
  std::function<std::vector<std::string>(const TempDir& dir, int i, const std::string& in, const std::string& out)>
      variables;
  const char* label;
  const char* first;
  int pages;
  bool split;
};

// Run i's words: "RunI-J" on page J. A run's output holds only words of
// its own run: "RunI-" is never in another run's (nor in the file from
// before, which says "Before").
std::vector<std::string> Words(int i, int pages) {
  std::vector<std::string> words;
  for (int j = 0; j < pages; ++j) words.push_back("Run" + std::to_string(i) + "-" + std::to_string(j));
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
       "Saved as: ", "_.pdf", 40, true},
      {"control file, overwrite=yes",
       [](const TempDir& dir, int i, const std::string& in, const std::string& out) {
         const std::string control = FilePath(dir, "jobs" + std::to_string(i) + ".txt",
                                              "overwrite=yes\ninputfolder=" + fs::path(in).parent_path().string() +
                                                  "\noutputfolder=" + out + "\nreport.pdf,>merged\n");
         return std::vector<std::string>{"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + control};
       },
       "Saved as: ", "merged.pdf", 120, false},
      {"extraction of pages",
       [](const TempDir& dir, int, const std::string& in, const std::string& out) {
         const std::string settings = FilePath(dir, "extract.cfs", Settings(R"("SearchList": { "text": "Run" },
           "Prefix": { "text": "" }, "OverwriteExistingFiles": { "bool": true })"));
         return std::vector<std::string>{"FOLINAR_MODE=ExtractPages", "FOLINAR_CONFIG_FILE=" + settings,
                                         "FOLINAR_INPUT_FILE=" + in, "FOLINAR_OUTPUT_FOLDER=" + out};
       },
       "Saved as: ", "report.pdf", 120, false},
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
       "File renamed to:  ", "Invoice.pdf", 120, false},
  };
  return kinds;
}

// Some of the names, for a message.
std::string Some(const std::vector<std::string>& names) {
  std::string text = std::to_string(names.size()) + ":";
  for (size_t i = 0; i < names.size() && i < 4; ++i) text += " " + names[i];
  return text + (names.size() > 4 ? " ..." : "");
}

// The bytes of the documents a round starts from: run i's input of the
// given page count, and the file from before.
struct Documents {
  std::map<int, std::vector<std::string>> inputs;
  std::string before;
};

// The lines of a log that say a file was kept though overwriting is on:
// the file kept -> the name written instead.
std::map<std::string, std::string> KeptFiles(const std::vector<std::string>& lines) {
  static const std::string kSaid = "Not replaced, as it may have been written after this run began: ",
                           kInstead = "; written instead: ";
  std::map<std::string, std::string> kept;
  for (const std::string& line : lines) {
    const size_t instead = line.find(kInstead);
    if (line.rfind(kSaid, 0) == 0 && instead != std::string::npos)
      kept[line.substr(kSaid.size(), instead - kSaid.size())] = line.substr(instead + kInstead.size());
  }
  return kept;
}

// One round of the kind: four runs at once into a folder (under `place`,
// "" for $TMPDIR) where a file stood before them. The runs start within
// milliseconds of each other and write their first output far later
// (after the program's start), so a file one run finds written by another
// was written after it began.
void Round(const Kind& kind, const Documents& documents, const std::string& place) {
  TempDir dir(place);
  const std::string out = dir / "out";
  fs::create_directories(out);
  const std::string before = out + "/" + kind.first;
  const std::string& beforeBytes = documents.before;
  testsupport::WriteFile(before, beforeBytes);
  std::vector<std::vector<std::string>> runs;
  std::vector<std::string> inputs, inputBytes;
  for (int i = 0; i < kRuns; ++i) {
    const std::string folder = dir / ("in" + std::to_string(i));
    fs::create_directories(folder);
    inputs.push_back(folder + "/report.pdf");
    inputBytes.push_back(documents.inputs.at(kind.pages)[i]);
    testsupport::WriteFile(inputs.back(), inputBytes.back());
    runs.push_back(kind.variables(dir, i, inputs.back(), out));
    runs.back().push_back("FOLINAR_LOG_FILE=" + dir / ("run" + std::to_string(i) + ".log"));
  }
  const auto results = RunAtOnce(dir, runs);

  std::map<std::string, int> named;  // each file a log names, and the run
  const bool renames = std::string(kind.label) == "File renamed to:  ";
  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    EXPECT_EQ(results[i].status, kDone) << results[i].err;
    const auto lines = LogLines(dir / ("run" + std::to_string(i) + ".log"));
    const auto paths = Values(lines, kind.label);
    EXPECT_FALSE(paths.empty()) << "the log names no file:\n" << Joined(lines);
    std::vector<std::string> shared, others;
    std::set<std::string> pages;
    for (const std::string& path : paths) {
      if (!named.emplace(path, i).second) shared.push_back(path);
      // The file under the name is this run's own: its words alone, and
      // (a rename's) its input's bytes.
      const std::string text = Text(path);
      if (RunsIn(text) != std::set<int>{i} || text.find("Before") != std::string::npos ||
          (renames && testsupport::ReadFile(path) != inputBytes[i]))
        others.push_back(fs::path(path).filename().string());
      for (const std::string& word : Words(i, kind.pages))
        if (text.find(word + "\n") != std::string::npos) pages.insert(word);
    }
    EXPECT_TRUE(shared.empty()) << "files another run's log names too, " << Some(shared);
    // A file kept is one that stands, and the name written instead one the
    // log names as written.
    for (const auto& [kept, written] : KeptFiles(lines)) {
      EXPECT_TRUE(testsupport::FileExists(kept)) << kept;
      EXPECT_NE(std::find(paths.begin(), paths.end(), written), paths.end())
          << "said written instead of " << kept << ": " << written << "\n"
          << Joined(lines);
    }
    EXPECT_TRUE(others.empty()) << "files its log names that hold what it did not write, " << Some(others);
    // Every page of the run is in what it wrote; a split's parts hold two.
    EXPECT_EQ(pages.size(), static_cast<size_t>(kind.pages));
    if (kind.split) {
      EXPECT_EQ(paths.size(), static_cast<size_t>(kind.pages / 2));
    }
    // The rename moves its input; the others leave it as it was.
    if (renames) {
      EXPECT_FALSE(testsupport::FileExists(inputs[i]));
    } else {
      EXPECT_EQ(testsupport::ReadFile(inputs[i]), inputBytes[i]) << inputs[i];
    }
  }
  // The folder holds the runs' outputs and, unless one run replaced it,
  // the file from before, as it was; nothing else.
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
  // A control file's report is its run's own too: one a run, each naming
  // its run's input folder.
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
    EXPECT_EQ(told, (std::set<int>{0, 1, 2, 3})) << "the runs with a report of their own; in the folder:\n"
                                                 << Joined(Files(out));
  }
}

TEST(ConcurrentRuns, OverwritingRunsKeepEachOthersOutputs) {
  WholeSecondMount wholeSeconds;
  TempDir made;
  Documents documents;
  documents.before = testsupport::ReadFile(MakeWordsPdf(made / "before.pdf", {"Before"}));
  for (const Kind& kind : Kinds())
    for (int i = 0; documents.inputs[kind.pages].size() < kRuns; ++i) {
      const std::string path = made / (std::to_string(kind.pages) + "-" + std::to_string(i) + ".pdf");
      documents.inputs[kind.pages].push_back(testsupport::ReadFile(MakeWordsPdf(path, Words(i, kind.pages))));
    }
  const struct {
    const char* name;
    bool wholeSeconds;
  } places[] = {{"the ordinary file system", false}, {"a file system of whole seconds", true}};
  for (const auto& place : places) {
    if (place.wholeSeconds && !wholeSeconds.failure().empty()) {
      ADD_FAILURE() << wholeSeconds.failure();
      continue;
    }
    for (const Kind& kind : Kinds()) {
      for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(std::string(kind.name) + " on " + place.name + ", round " + std::to_string(round + 1) + " of " +
                     std::to_string(kRounds));
        const int failedBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        Round(kind, documents, place.wholeSeconds ? wholeSeconds.path() : std::string());
        // A round that failed says what the rounds after it would say again.
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failedBefore)
          break;
      }
    }
  }
}

}  // namespace
