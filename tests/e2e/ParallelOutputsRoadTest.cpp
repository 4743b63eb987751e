// Runs that write into one folder at the same time, and jobs of one run
// that give their outputs one name: no output may take the place of
// another. Each run's log names the file it wrote, and the file under that
// name is the one it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CommandModeSupport.h"
#include "TestSupport.h"

using testsupport::TempDir;
using namespace commandmode;
namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 4;

std::string Value(const std::vector<std::string>& lines, const std::string& label) {
  const auto values = Values(lines, label);
  return values.empty() ? std::string() : values.front();
}

// Four inputs all named report.pdf, each with its own words ("RunN" on the
// first page, "DropN" on the second) and enough pages that the runs
// overlap, written by the command mode into one output folder.
TEST(ParallelOutputs, RunsIntoOneFolderKeepEachOthersOutputs) {
  struct Mode {
    const char* mode;
    const char* settings;
    const char* word;  // the word of run i that its output holds
    const char* gone;  // the word of run i that its output lacks
  };
  const std::vector<Mode> modes = {
      {"DeletePages", R"("SearchList": { "text": "Drop" })", "Run", "Drop"},
      {"ExtractPages", R"("SearchList": { "text": "Drop" }, "Prefix": { "text": "" })", "Drop", "Run"},
  };
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    TempDir dir;
    const std::string out = dir / "out";
    fs::create_directories(out);
    testsupport::WriteFile(dir / "settings.cfs", Settings(m.settings));
    std::vector<std::vector<std::string>> runs;
    std::vector<std::string> inputs, before;
    for (int i = 0; i < kRuns; ++i) {
      const std::string folder = dir / ("in" + std::to_string(i));
      fs::create_directories(folder);
      std::vector<std::string> words = {"Run" + std::to_string(i), "Drop" + std::to_string(i)};
      words.resize(120, "Filler");
      inputs.push_back(MakeWordsPdf(folder + "/report.pdf", words));
      before.push_back(testsupport::ReadFile(inputs.back()));
      runs.push_back({std::string("FOLINAR_MODE=") + m.mode, "FOLINAR_CONFIG_FILE=" + dir / "settings.cfs",
                      "FOLINAR_INPUT_FILE=" + inputs.back(), "FOLINAR_OUTPUT_FOLDER=" + out,
                      "FOLINAR_LOG_FILE=" + dir / ("run" + std::to_string(i) + ".log")});
    }
    auto results = RunAtOnce(dir, runs);
    std::set<std::string> saved;
    for (int i = 0; i < kRuns; ++i) {
      EXPECT_EQ(results[i].status, kDone) << results[i].err;
      auto lines = LogLines(dir / ("run" + std::to_string(i) + ".log"));
      const std::string path = Value(lines, "Saved as: ");
      ASSERT_FALSE(path.empty()) << Joined(lines);
      EXPECT_TRUE(saved.insert(path).second) << "two runs name " << path;
      // The file the log names is this run's own.
      ASSERT_TRUE(QpdfCheck(path)) << path;
      const std::string text = Text(path);
      EXPECT_NE(text.find(m.word + std::to_string(i)), std::string::npos) << path << ": " << text;
      EXPECT_EQ(text.find(m.gone), std::string::npos) << path;
      for (int k = 0; k < kRuns; ++k)
        if (k != i) {
          EXPECT_EQ(text.find(m.word + std::to_string(k)), std::string::npos) << path;
        }
      EXPECT_EQ(testsupport::ReadFile(inputs[i]), before[i]);
    }
    // Four outputs, named as one run after another would name them, and
    // nothing else: no empty name left taken, no part file.
    EXPECT_EQ(Files(out),
              (std::vector<std::string>{"report (1).pdf", "report (2).pdf", "report (3).pdf", "report.pdf"}))
        << Joined(Files(out));
  }
}

// Control files run at once into one folder, each job naming its output
// "merged": every run keeps its own output and its own report, with
// overwriting too (a file another run wrote after this one began did not
// stand there before it).
TEST(ParallelOutputs, ControlFilesIntoOneFolderKeepEachOthersOutputs) {
  for (const std::string overwrite : {"", "overwrite=yes\n"}) {
    SCOPED_TRACE(overwrite);
    TempDir dir;
    const std::string out = dir / "out";
    fs::create_directories(out);
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < kRuns; ++i) {
      const std::string folder = dir / ("in" + std::to_string(i));
      fs::create_directories(folder);
      std::vector<std::string> words = {"Run" + std::to_string(i)};
      words.resize(120, "Filler");
      MakeWordsPdf(folder + "/report.pdf", words);
      const std::string control = dir / ("jobs" + std::to_string(i) + ".txt");
      testsupport::WriteFile(control,
                             overwrite + "inputfolder=" + folder + "\noutputfolder=" + out + "\nreport.pdf,>merged\n");
      runs.push_back({"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + control,
                      "FOLINAR_LOG_FILE=" + dir / ("run" + std::to_string(i) + ".log")});
    }
    auto results = RunAtOnce(dir, runs);
    std::set<std::string> saved;
    for (int i = 0; i < kRuns; ++i) {
      EXPECT_EQ(results[i].status, kDone) << results[i].err;
      auto lines = LogLines(dir / ("run" + std::to_string(i) + ".log"));
      const std::string path = Value(lines, "Saved as: ");
      ASSERT_FALSE(path.empty()) << Joined(lines);
      EXPECT_TRUE(saved.insert(path).second) << "two runs name " << path;
      ASSERT_TRUE(QpdfCheck(path)) << path;
      EXPECT_EQ(testsupport::FirstWordsOfPages(path).substr(0, 5), "Run" + std::to_string(i) + " ") << path;
    }
    std::vector<std::string> pdfs, reports;
    for (const auto& name : Files(out)) {
      if (name.size() > 4 && name.substr(name.size() - 4) == ".pdf") pdfs.push_back(name);
      if (name.size() > 4 && name.substr(name.size() - 4) == ".htm") reports.push_back(name);
    }
    EXPECT_EQ(pdfs, (std::vector<std::string>{"merged (1).pdf", "merged (2).pdf", "merged (3).pdf", "merged.pdf"}))
        << Joined(Files(out));
    EXPECT_EQ(reports,
              (std::vector<std::string>{"ReportFile.htm", "ReportFile_1.htm", "ReportFile_2.htm", "ReportFile_3.htm"}))
        << Joined(Files(out));
    for (const auto& name : reports)
      EXPECT_NE(testsupport::HtmlText(out + "/" + name).find("1 out of 1 file(s) have been merged succesfully."),
                std::string::npos)
          << name;
  }
}

// Splits run at once, each of an input named report.pdf into one folder,
// overwriting off and on: the parts of all runs get names of their own
// (a part another run wrote after this one began is never replaced).
// Every page ("RunI-J") is in exactly one output, no empty name is left
// taken, and no two logs name one file.
TEST(ParallelOutputs, SplitsIntoOneFolderKeepEachOthersParts) {
  constexpr int kPages = 6;
  for (const bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "overwriting" : "not overwriting");
    TempDir dir;
    const std::string out = dir / "out";
    fs::create_directories(out);
    testsupport::WriteFile(dir / "split.cfs", SplitEveryPageSettings(out, overwrite));
    std::vector<std::vector<std::string>> runs;
    std::vector<std::string> inputs, before;
    for (int i = 0; i < kRuns; ++i) {
      const std::string folder = dir / ("in" + std::to_string(i));
      fs::create_directories(folder);
      std::vector<std::string> words;
      for (int j = 0; j < kPages; ++j) words.push_back("Run" + std::to_string(i) + "-" + std::to_string(j));
      inputs.push_back(MakeWordsPdf(folder + "/report.pdf", words));
      before.push_back(testsupport::ReadFile(inputs.back()));
      runs.push_back({"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + dir / "split.cfs",
                      "FOLINAR_INPUT_FILE=" + inputs.back(),
                      "FOLINAR_LOG_FILE=" + dir / ("run" + std::to_string(i) + ".log")});
    }
    auto results = RunAtOnce(dir, runs);
    std::set<std::string> logged;
    for (int i = 0; i < kRuns; ++i) {
      EXPECT_EQ(results[i].status, kDone) << results[i].err;
      EXPECT_EQ(testsupport::ReadFile(inputs[i]), before[i]);
      for (const std::string& line : LogLines(dir / ("run" + std::to_string(i) + ".log")))
        if (line.rfind("Saved as: ", 0) == 0) {
          EXPECT_TRUE(logged.insert(line).second) << "two logs say " << line;
        }
    }
    std::map<std::string, int> seen;
    const auto names = Files(out);
    for (const auto& name : names) {
      const std::string path = out + "/" + name;
      EXPECT_GT(fs::file_size(path), 0u) << name << " left empty";
      ASSERT_TRUE(QpdfCheck(path)) << path;
      const std::string words = testsupport::FirstWordsOfPages(path);
      EXPECT_EQ(words.find(' '), std::string::npos) << name << " holds more than one page: " << words;
      ++seen[words];
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kRuns * kPages)) << Joined(names);
    for (int i = 0; i < kRuns; ++i)
      for (int j = 0; j < kPages; ++j) {
        const std::string word = "Run" + std::to_string(i) + "-" + std::to_string(j);
        EXPECT_EQ(seen[word], 1) << word << " in " << seen[word] << " outputs: " << Joined(names);
      }
    if (overwrite) continue;
    // Alone, the splits name their parts as ever: the second split's parts
    // take "_1" where the first one's stand.
    const std::string alone = dir / "alone";
    testsupport::WriteFile(dir / "alone.cfs", Replaced(testsupport::ReadFile(dir / "split.cfs"), out, alone));
    for (int i = 0; i < 2; ++i) {
      auto run = RunFolinar(dir / "home0", {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + dir / "alone.cfs",
                                            "FOLINAR_INPUT_FILE=" + inputs[i]});
      EXPECT_EQ(run.status, kDone) << run.err;
    }
    EXPECT_EQ(Files(alone),
              (std::vector<std::string>{"(1).pdf", "(1)_1.pdf", "(2).pdf", "(2)_1.pdf", "(3).pdf", "(3)_1.pdf",
                                        "(4).pdf", "(4)_1.pdf", "(5).pdf", "(5)_1.pdf", "_.pdf", "__1.pdf"}));
    EXPECT_EQ(testsupport::FirstWordsOfPages(alone + "/__1.pdf"), "Run1-0");
  }
}

// Pages inserted at once by several runs into targets all named t.pdf, the
// outputs and reports going to one folder, overwrite off: every run keeps
// its output and its report.
TEST(ParallelOutputs, InsertsIntoOneFolderKeepEachOthersOutputs) {
  TempDir dir;
  const std::string out = dir / "out";
  fs::create_directories(out);
  const std::string source = MakeWordsPdf(dir / "source.pdf", {"Inserted"});
  const std::string sourceBytes = testsupport::ReadFile(source);
  std::vector<std::string> targets, before, answers;
  for (int i = 0; i < kRuns; ++i) {
    const std::string folder = dir / ("in" + std::to_string(i));
    const std::string home = dir / ("home" + std::to_string(i));
    fs::create_directories(folder);
    fs::create_directories(home + "/Documents");
    // Enough pages that the saves of the runs overlap.
    std::vector<std::string> words = {"Target" + std::to_string(i)};
    words.resize(600, "Filler");
    targets.push_back(MakeWordsPdf(folder + "/t.pdf", words));
    before.push_back(testsupport::ReadFile(targets.back()));
    answers.push_back(dir / ("answers" + std::to_string(i) + ".json"));
    testsupport::WriteFile(answers.back(), R"({ "dialogs": [
        { "dialog": "IDD_ADD_FILES", "actions": [ { "click": "IDC_ADD_FILES_FILES" }, { "click": "IDOK" } ] },
        { "dialog": "IDD_INSERT_PAGES_FROM_FILE", "actions": [
          { "click": "IDC_IPF_SOURCE_BROWSE" }, { "click": "IDC_IPF_FOLDER_BROWSE" },
          { "check": "IDC_IPF_REPORT" }, { "click": "IDOK" } ] } ],
      "files": [ [")" + targets.back() + R"("], ")" +
                                               source + R"(" ], "folders": [ ")" + out + R"(" ] })");
  }
  // Started together once every input is there.
  std::vector<testsupport::CommandResult> results(kRuns);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i) {
    const std::string home = dir / ("home" + std::to_string(i));
    threads.emplace_back([&results, &answers, home, i] {
      results[i] = testsupport::Run(
          testsupport::UnderLimit({testsupport::BinDir() + "/folinar", "--menu", "CRVT:AutoMergeInsertIntoMultiple",
                                   "--answers", answers[i], "--quit"}),
          {"XDG_CONFIG_HOME=" + home, "HOME=" + home, "PATH=/usr/bin:/bin",
           "XDG_DOCUMENTS_DIR=" + home + "/Documents"});
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<int> found;
  std::vector<std::string> pdfs, reports;
  for (const auto& name : Files(out)) {
    const std::string path = out + "/" + name;
    EXPECT_GT(fs::file_size(path), 0u) << name << " left empty";
    if (name.size() > 4 && name.substr(name.size() - 4) == ".htm") reports.push_back(name);
    if (name.size() <= 4 || name.substr(name.size() - 4) != ".pdf") continue;
    pdfs.push_back(name);
    ASSERT_TRUE(QpdfCheck(path)) << path;
    const std::string text = Text(path);
    EXPECT_NE(text.find("Inserted"), std::string::npos) << name;
    int targetsIn = 0;
    for (int i = 0; i < kRuns; ++i)
      if (text.find("Target" + std::to_string(i)) != std::string::npos) {
        ++targetsIn;
        found.insert(i);
      }
    EXPECT_EQ(targetsIn, 1) << name << ": " << text;
  }
  for (int i = 0; i < kRuns; ++i) {
    EXPECT_EQ(results[i].status, 0) << results[i].err;
    EXPECT_EQ(testsupport::ReadFile(targets[i]), before[i]);
  }
  EXPECT_EQ(testsupport::ReadFile(source), sourceBytes);
  EXPECT_EQ(found.size(), static_cast<size_t>(kRuns)) << Joined(Files(out));
  EXPECT_EQ(pdfs, (std::vector<std::string>{"t (1).pdf", "t (2).pdf", "t (3).pdf", "t.pdf"})) << Joined(Files(out));
  EXPECT_EQ(reports, (std::vector<std::string>{"Insert Pages Report (1).htm", "Insert Pages Report (2).htm",
                                               "Insert Pages Report (3).htm", "Insert Pages Report.htm"}))
      << Joined(Files(out));
  // Each report tells of its own run's target, and every run has one.
  std::set<int> told;
  for (const auto& name : reports) {
    const std::string report = testsupport::HtmlText(out + "/" + name);
    EXPECT_NE(report.find("Saved as:"), std::string::npos) << name;
    for (int i = 0; i < kRuns; ++i)
      if (report.find(targets[i]) != std::string::npos) {
        EXPECT_TRUE(told.insert(i).second) << name;
      }
  }
  EXPECT_EQ(told.size(), static_cast<size_t>(kRuns));
}

// Portfolios extracted at once, each into the same folder: every run keeps
// its report, its listing, its load file and the files it extracted, each
// under a name of its own, and no file is left empty.
TEST(ParallelOutputs, ExtractionsIntoOneFolderKeepEachOthersFiles) {
  TempDir dir;
  const std::string out = dir / "out";
  fs::create_directories(out);
  // Each run's portfolio is its own: a text and a PDF whose words name the run.
  std::vector<std::string> folios, before, answers;
  for (int i = 0; i < kRuns; ++i) {
    const std::string folder = dir / ("in" + std::to_string(i));
    fs::create_directories(folder);
    const std::string run = "Run" + std::to_string(i);
    testsupport::WriteFile(folder + "/a.txt", run + "\n");
    MakeWordsPdf(folder + "/inner.pdf", {run});
    MakeWordsPdf(folder + "/cover.pdf", {"Cover"});
    auto made = testsupport::Run({"qpdf", folder + "/cover.pdf", "--add-attachment", folder + "/inner.pdf", "--",
                                  "--add-attachment", folder + "/a.txt", "--", folder + "/folio.pdf"});
    ASSERT_EQ(made.status, 0) << made.err;
    folios.push_back(folder + "/folio.pdf");
    before.push_back(testsupport::ReadFile(folios.back()));
    answers.push_back(dir / ("answers" + std::to_string(i) + ".json"));
    testsupport::WriteFile(answers.back(), R"({"files": [[")" + folios.back() + R"("]], "folders": [")" + out +
                                               R"("], "messages": ["IDNO"]})");
  }
  std::vector<testsupport::CommandResult> results(kRuns);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i) {
    const std::string home = dir / ("home" + std::to_string(i));
    fs::create_directories(home + "/Documents");
    threads.emplace_back([&results, &answers, home, i] {
      results[i] =
          testsupport::Run(testsupport::UnderLimit({testsupport::BinDir() + "/folinar", "--menu",
                                                    "CRVT:AutoExtractPackage", "--answers", answers[i], "--quit"}),
                           {"XDG_CONFIG_HOME=" + home, "HOME=" + home, "PATH=/usr/bin:/bin",
                            "XDG_DOCUMENTS_DIR=" + home + "/Documents"});
    });
  }
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kRuns; ++i) {
    EXPECT_EQ(results[i].status, 0) << results[i].err;
    EXPECT_EQ(testsupport::ReadFile(folios[i]), before[i]);
  }
  // Of every kind of output, one a run; the extracted files each hold
  // one run's words, and every run's are there.
  std::map<std::string, int> kinds;
  std::set<std::string> texts, pdfs;
  for (const auto& name : Files(out)) {
    const std::string path = out + "/" + name;
    EXPECT_GT(fs::file_size(path), 0u) << name << " left empty";
    std::string kind = name;
    for (const char* suffix : {"_1", "_2", "_3"}) {
      const size_t at = kind.find(suffix);
      if (at != std::string::npos) kind.erase(at, 2);
    }
    ++kinds[kind];
    if (kind == "a.txt") texts.insert(testsupport::ReadFile(path));
    if (kind == "inner.pdf") {
      EXPECT_TRUE(QpdfCheck(path)) << name;
      pdfs.insert(Text(path).substr(0, 4));
    }
  }
  for (const auto& [kind, count] : kinds) EXPECT_EQ(count, kRuns) << kind << " in " << Joined(Files(out));
  for (const char* kind : {"PDF Portfolio Extraction Report.htm", "PDF Portfolio Extraction Report.csv", "LoadFile.txt",
                           "folio.pdf.report.csv", "folio.pdf.report.xml", "a.txt", "inner.pdf"})
    EXPECT_EQ(kinds[kind], kRuns) << kind << " in " << Joined(Files(out));
  EXPECT_EQ(texts, (std::set<std::string>{"Run0\n", "Run1\n", "Run2\n", "Run3\n"}));
  EXPECT_EQ(pdfs, (std::set<std::string>{"Run0", "Run1", "Run2", "Run3"}));
}

// Sequences played at once, each extracting the files of its own
// carrier.pdf (pages, and a note attached) into one folder: every run keeps
// its copy of the input, its merged document and that document's text,
// each under a name of its own, and no file is left empty.
TEST(ParallelOutputs, SequenceExtractionsIntoOneFolderKeepEachOthersDocuments) {
  TempDir dir;
  const std::string out = dir / "extracted";
  fs::create_directories(out);
  std::vector<std::vector<std::string>> runs;
  std::vector<std::string> inputs, before;
  for (int i = 0; i < kRuns; ++i) {
    const std::string folder = dir / ("in" + std::to_string(i));
    fs::create_directories(folder);
    std::vector<std::string> words = {"Run" + std::to_string(i)};
    words.resize(80, "Filler");
    MakeWordsPdf(folder + "/pages.pdf", words);
    testsupport::WriteFile(folder + "/note.txt", "Note" + std::to_string(i) + "\n");
    auto made = testsupport::Run(
        {"qpdf", folder + "/pages.pdf", "--add-attachment", folder + "/note.txt", "--", folder + "/carrier.pdf"});
    ASSERT_EQ(made.status, 0) << made.err;
    inputs.push_back(folder + "/carrier.pdf");
    before.push_back(testsupport::ReadFile(inputs.back()));
    const std::string saved = dir / ("saved" + std::to_string(i));
    fs::create_directories(saved);
    const std::string sequence = dir / ("extract" + std::to_string(i) + ".sequ");
    testsupport::WriteFile(sequence, Settings(R"(
      "Commands": { "cab": {
        "0": { "cab": { "HandlerName": { "atom": "CRVT_Folinar_ExtractPackageCommand" },
          "Params": { "cab": { "OutputFolder": { "text": ")" +
                                              out + R"(/" } } }, "Config": { "cab": {} } } } } },
      "Input": { "cab": { "FileVariation": { "int": 0 }, "PreselectedFilesPaths": { "cab": {
        "0": { "cab": { "DI": { "text": ")" + inputs.back() +
                                              R"(" } } } } } } },
      "Output": { "cab": { "FileVariation": { "int": 0 }, "DontOverwrite": { "bool": true },
        "PreselectedFolderPath": { "cab": { "DI": { "text": ")" +
                                              saved + R"(" } } } } })"));
    runs.push_back({"FOLINAR=" + sequence});
  }
  auto results = RunAtOnce(dir, runs);
  for (int i = 0; i < kRuns; ++i) {
    EXPECT_EQ(results[i].status, kDone) << results[i].err;
    EXPECT_EQ(testsupport::ReadFile(inputs[i]), before[i]);
  }
  // Of every kind of output, one a run, none empty ("_1" ... and " (1)" ...
  // are what a run beside another adds to a name).
  const std::string text = out + "/TEXT";
  std::map<std::string, int> kinds;
  std::set<std::string> copies, merged, texts;
  for (const std::string& folder : {out, text}) {
    for (const auto& name : Files(folder)) {
      const std::string path = folder + "/" + name;
      // The merges' ledger is the folder's, one for all runs.
      if (fs::is_directory(path) || name == ".folinar-merged") continue;
      EXPECT_GT(fs::file_size(path), 0u) << name << " left empty";
      std::string kind = (folder == text ? "TEXT/" : "") + name;
      for (const char* suffix : {"_1", "_2", "_3", " (1)", " (2)", " (3)"}) {
        const size_t at = kind.find(suffix);
        if (at != std::string::npos) kind.erase(at, std::string(suffix).size());
      }
      ++kinds[kind];
      if (kind == "carrier.pdf") {
        EXPECT_TRUE(QpdfCheck(path)) << name;
        copies.insert(testsupport::FirstWordsOfPages(path).substr(0, 4));
      }
      if (kind == "Converted To PDF.pdf") {
        EXPECT_TRUE(QpdfCheck(path)) << name;
        const std::string words = Text(path);
        for (int i = 0; i < kRuns; ++i)
          if (words.find("Run" + std::to_string(i)) != std::string::npos) merged.insert("Run" + std::to_string(i));
      }
      if (kind == "TEXT/Converted To PDF.txt") {
        const std::string words = testsupport::ReadFile(path);
        for (int i = 0; i < kRuns; ++i)
          if (words.find("Run" + std::to_string(i)) != std::string::npos) texts.insert("Run" + std::to_string(i));
      }
    }
  }
  std::string listing;
  for (const auto& [kind, count] : kinds) listing += kind + " x" + std::to_string(count) + "\n";
  for (const auto& [kind, count] : kinds) EXPECT_EQ(count, kRuns) << kind << " in\n" << listing;
  for (const char* kind : {"carrier.pdf", "Converted To PDF.pdf", "TEXT/Converted To PDF.txt"})
    EXPECT_EQ(kinds[kind], kRuns) << kind << " in\n" << listing;
  const std::set<std::string> all = {"Run0", "Run1", "Run2", "Run3"};
  EXPECT_EQ(copies, all);
  EXPECT_EQ(merged, all);
  EXPECT_EQ(texts, all);
}

// Sequences played at once, each saving its input report.pdf into one
// folder without overwriting: every run keeps its output.
TEST(ParallelOutputs, SequencesIntoOneFolderKeepEachOthersOutputs) {
  TempDir dir;
  const std::string out = dir / "out";
  fs::create_directories(out);
  std::vector<std::vector<std::string>> runs;
  std::vector<std::string> inputs, before;
  for (int i = 0; i < kRuns; ++i) {
    const std::string folder = dir / ("in" + std::to_string(i));
    fs::create_directories(folder);
    std::vector<std::string> words = {"Run" + std::to_string(i)};
    words.resize(600, "Filler");
    inputs.push_back(MakeWordsPdf(folder + "/report.pdf", words));
    before.push_back(testsupport::ReadFile(inputs.back()));
    const std::string sequence = dir / ("save" + std::to_string(i) + ".sequ");
    testsupport::WriteFile(sequence, Settings(R"(
      "Commands": { "cab": {} },
      "Input": { "cab": { "FileVariation": { "int": 0 }, "PreselectedFilesPaths": { "cab": {
        "0": { "cab": { "DI": { "text": ")" + inputs.back() +
                                              R"(" } } } } } } },
      "Output": { "cab": { "FileVariation": { "int": 0 }, "DontOverwrite": { "bool": true },
        "PreselectedFolderPath": { "cab": { "DI": { "text": ")" +
                                              out + R"(" } } } } })"));
    runs.push_back({"FOLINAR=" + sequence});
  }
  auto results = RunAtOnce(dir, runs);
  for (int i = 0; i < kRuns; ++i) {
    EXPECT_EQ(results[i].status, kDone) << results[i].err;
    EXPECT_EQ(testsupport::ReadFile(inputs[i]), before[i]);
  }
  EXPECT_EQ(Files(out), (std::vector<std::string>{"report (1).pdf", "report (2).pdf", "report (3).pdf", "report.pdf"}))
      << Joined(Files(out));
  std::set<std::string> runsSaved;
  for (const auto& name : Files(out)) {
    ASSERT_TRUE(QpdfCheck(out + "/" + name)) << name;
    runsSaved.insert(testsupport::FirstWordsOfPages(out + "/" + name).substr(0, 4));
  }
  EXPECT_EQ(runsSaved, (std::set<std::string>{"Run0", "Run1", "Run2", "Run3"}));
}

// The run whose word ("RunN") the text holds; -1 when it holds none or
// more than one.
int RunOf(const std::string& text) {
  int found = -1;
  for (int i = 0; i < kRuns; ++i)
    if (text.find("Run" + std::to_string(i)) != std::string::npos) {
      if (found >= 0) return -1;
      found = i;
    }
  return found;
}

// Sequences played at once, each converting its input report.pdf to text
// into one folder without overwriting, and copying the input into another
// by the rename command (copy mode, original name): every run keeps its
// text and its copy, each under a name of its own.
TEST(ParallelOutputs, SequenceConversionsAndCopiesIntoOneFolderKeepEachOthersFiles) {
  TempDir dir;
  const std::string out = dir / "out", copies = dir / "copies";
  fs::create_directories(out);
  fs::create_directories(copies);
  std::vector<std::vector<std::string>> runs;
  std::vector<std::string> inputs, before;
  for (int i = 0; i < kRuns; ++i) {
    const std::string folder = dir / ("in" + std::to_string(i));
    fs::create_directories(folder);
    // Enough pages that the conversions of the runs overlap.
    std::vector<std::string> words = {"Run" + std::to_string(i)};
    words.resize(600, "Filler");
    inputs.push_back(MakeWordsPdf(folder + "/report.pdf", words));
    before.push_back(testsupport::ReadFile(inputs.back()));
    const std::string sequence = dir / ("convert" + std::to_string(i) + ".sequ");
    testsupport::WriteFile(sequence, Settings(R"(
      "Commands": { "cab": { "0": { "cab": {
        "HandlerName": { "atom": "CRVT_Folinar_AutoRename" },
        "Params": { "cab": { "NamePart0": { "cab": { "FileConstructionMode": { "int": 7 } } },
          "MoveOnSuccess": { "bool": true }, "OutputFolderW": { "text": ")" +
                                              copies + R"(" } } },
        "Config": { "cab": {} } } } } },
      "Input": { "cab": { "FileVariation": { "int": 0 }, "PreselectedFilesPaths": { "cab": {
        "0": { "cab": { "DI": { "text": ")" + inputs.back() +
                                              R"(" } } } } } } },
      "Output": { "cab": { "FileVariation": { "int": 0 }, "DontOverwrite": { "bool": true },
        "HandlerUniqueID": { "string": "com.adobe.acrobat.plain-text" },
        "PreselectedFolderPath": { "cab": { "DI": { "text": ")" +
                                              out + R"(" } } } } })"));
    runs.push_back({"FOLINAR=" + sequence});
  }
  auto results = RunAtOnce(dir, runs);
  for (int i = 0; i < kRuns; ++i) {
    EXPECT_EQ(results[i].status, kDone) << results[i].err;
    EXPECT_EQ(testsupport::ReadFile(inputs[i]), before[i]);
  }
  EXPECT_EQ(Files(out), (std::vector<std::string>{"report (1).txt", "report (2).txt", "report (3).txt", "report.txt"}))
      << Joined(Files(out));
  std::set<int> converted, copied;
  for (const auto& name : Files(out)) {
    const int run = RunOf(testsupport::ReadFile(out + "/" + name));
    EXPECT_GE(run, 0) << name << " holds no one run's text";
    converted.insert(run);
  }
  EXPECT_EQ(converted, (std::set<int>{0, 1, 2, 3}));
  // The rename makes the name unique beside the input first (where the
  // input itself stands), then in the folder it copies to.
  EXPECT_EQ(Files(copies), (std::vector<std::string>{"report (1) (1).pdf", "report (1) (2).pdf", "report (1) (3).pdf",
                                                     "report (1).pdf"}))
      << Joined(Files(copies));
  for (const auto& name : Files(copies)) {
    const std::string bytes = testsupport::ReadFile(copies + "/" + name);
    const auto at = std::find(before.begin(), before.end(), bytes);
    ASSERT_NE(at, before.end()) << name << " is no run's input";
    copied.insert(static_cast<int>(at - before.begin()));
  }
  EXPECT_EQ(copied, (std::set<int>{0, 1, 2, 3}));
}

// A conversion that fails after its name was taken (no TIFF library) gives
// the name back: no empty file is left where its output would have gone,
// and the file that stood under the first name keeps its bytes.
TEST(ParallelOutputs, AFailedConversionLeavesNoEmptyFile) {
  TempDir dir, home;
  const std::string out = dir / "out";
  fs::create_directories(out);
  const std::string input = MakeWordsPdf(dir / "report.pdf", {"Run0"});
  const std::string before = testsupport::ReadFile(input);
  testsupport::WriteFile(out + "/report.tif", "stood there");
  const std::string sequence = dir / "tiff.sequ";
  testsupport::WriteFile(sequence, Settings(R"(
      "Commands": { "cab": {} },
      "Input": { "cab": { "FileVariation": { "int": 0 }, "PreselectedFilesPaths": { "cab": {
        "0": { "cab": { "DI": { "text": ")" +
                                            input + R"(" } } } } } } },
      "Output": { "cab": { "FileVariation": { "int": 0 }, "DontOverwrite": { "bool": true },
        "HandlerUniqueID": { "string": "com.adobe.acrobat.tiff" },
        "PreselectedFolderPath": { "cab": { "DI": { "text": ")" +
                                            out + R"(" } } } } })"));
  auto run = RunFolinar(home.path(), {"FOLINAR=" + sequence, "FOLINAR_MISSING_LIBRARY=libtiff.so.6"});
  EXPECT_EQ(run.status, kFailed) << run.err;
  EXPECT_EQ(Files(out), (std::vector<std::string>{"report.tif"}));
  EXPECT_EQ(testsupport::ReadFile(out + "/report.tif"), "stood there");
  EXPECT_EQ(testsupport::ReadFile(input), before);
}

// Merges of similar names run at once, each of its own folder, into one
// output folder, with their report and cover page, the inputs copied into
// one folder afterwards: every run keeps its output, report, cover page
// (and its PDF) and copies, each under a name of its own, none empty.
TEST(ParallelOutputs, MergesByNameIntoOneFolderKeepEachOthersFiles) {
  TempDir dir;
  const std::string out = dir / "out", copies = dir / "copies";
  fs::create_directories(out);
  fs::create_directories(copies);
  std::vector<std::vector<std::string>> runs;
  std::vector<std::string> folders, before;
  for (int i = 0; i < kRuns; ++i) {
    folders.push_back(dir / ("in" + std::to_string(i)));
    fs::create_directories(folders.back());
    std::vector<std::string> words = {"Run" + std::to_string(i)};
    words.resize(300, "Filler");
    before.push_back(testsupport::ReadFile(MakeWordsPdf(folders.back() + "/report.pdf", words)));
    const std::string settings = dir / ("similar" + std::to_string(i) + ".mfmf");
    testsupport::WriteFile(settings, Settings(R"("SecuritySettings": { "cab": {} },
        "FilenameSettings": { "cab": { "OutPutFolderW": { "text": ")" +
                                              out + R"(" },
                                       "OverwriteExistingFiles": { "bool": false } } },
        "InputFolders": { "cab": { "NumItems": { "int": 1 }, "0": { "text": ")" +
                                              folders.back() + R"(" } } },
        "MinMaxLength": { "int": 1 }, "CreateReportFile": { "bool": true }, "CreateCoverPage": { "bool": true },
        "PostProcessing": { "int": 1 }, "DestinationFolder": { "text": ")" +
                                              copies + R"(" })"));
    runs.push_back({"FOLINAR_MODE=MergeSimilar", "FOLINAR_CONFIG_FILE=" + settings,
                    "FOLINAR_LOG_FILE=" + dir / ("run" + std::to_string(i) + ".log")});
  }
  auto results = RunAtOnce(dir, runs);
  for (int i = 0; i < kRuns; ++i) {
    EXPECT_EQ(results[i].status, kDone) << results[i].err;
    EXPECT_EQ(testsupport::ReadFile(folders[i] + "/report.pdf"), before[i]);
  }
  // Of each kind one file a run, named as runs one after another name them.
  std::map<std::string, std::vector<std::string>> kinds;
  for (const auto& name : Files(out)) {
    if (name[0] == '.') continue;  // the folder's record of merge outputs
    EXPECT_GT(fs::file_size(out + "/" + name), 0u) << name << " left empty";
    std::string kind = name;
    for (const char* mark : {" (1)", " (2)", " (3)", "_1", "_2", "_3"}) {
      const size_t at = kind.find(mark);
      if (at != std::string::npos) kind.erase(at, std::strlen(mark));
    }
    kinds[kind].push_back(name);
  }
  const std::map<std::string, std::vector<std::string>> expected = {
      // The output is named by the part of the names compared: one character.
      {"r.pdf", {"r (1).pdf", "r (2).pdf", "r (3).pdf", "r.pdf"}},
      {"ReportFile.htm", {"ReportFile.htm", "ReportFile_1.htm", "ReportFile_2.htm", "ReportFile_3.htm"}},
      {"CoverPage.htm", {"CoverPage.htm", "CoverPage_1.htm", "CoverPage_2.htm", "CoverPage_3.htm"}},
      {"CoverPage.pdf", {"CoverPage.pdf", "CoverPage_1.pdf", "CoverPage_2.pdf", "CoverPage_3.pdf"}},
  };
  EXPECT_EQ(kinds, expected) << Joined(Files(out));
  // Each output, report and cover page tells of one run, and every run has one.
  std::map<std::string, std::set<int>> told;
  for (const auto& [kind, names] : kinds)
    for (const auto& name : names) {
      const std::string path = out + "/" + name;
      std::string text;
      if (kind == "r.pdf") {
        ASSERT_TRUE(QpdfCheck(path)) << name;
        text = testsupport::FirstWordsOfPages(path).substr(0, 5);
      } else if (kind == "CoverPage.pdf") {
        EXPECT_TRUE(QpdfCheck(path)) << name;
        text = Text(path);
      } else {
        text = testsupport::HtmlText(path);
      }
      int run = -1;
      for (int i = 0; i < kRuns; ++i)
        if (text.find(kind == "r.pdf" ? "Run" + std::to_string(i) + " " : folders[i]) != std::string::npos) {
          EXPECT_EQ(run, -1) << name << " tells of two runs";
          run = i;
        }
      EXPECT_GE(run, 0) << name << ": " << text;
      told[kind].insert(run);
    }
  for (const auto& [kind, runsTold] : told) EXPECT_EQ(runsTold, (std::set<int>{0, 1, 2, 3})) << kind;
  // The copies of the inputs, one of each run's.
  EXPECT_EQ(Files(copies),
            (std::vector<std::string>{"report (1).pdf", "report (2).pdf", "report (3).pdf", "report.pdf"}))
      << Joined(Files(copies));
  std::set<int> copied;
  for (const auto& name : Files(copies)) {
    const auto at = std::find(before.begin(), before.end(), testsupport::ReadFile(copies + "/" + name));
    ASSERT_NE(at, before.end()) << name << " is no run's input";
    copied.insert(static_cast<int>(at - before.begin()));
  }
  EXPECT_EQ(copied, (std::set<int>{0, 1, 2, 3}));
}

// With overwrite=yes, jobs of one control file whose outputs come to one
// name replace only what stood there before the run, never each other:
// each output is kept under a name of its own, the report says what was
// written and how, and the log names every file.
TEST(ParallelOutputs, OverwriteNeverReplacesTheRunsOwnOutputs) {
  struct Case {
    const char* what;
    std::vector<std::string> names;    // the jobs' output fields, one job per input
    std::vector<std::string> outputs;  // the files the run leaves, sorted
  };
  const std::vector<Case> cases = {
      {"one name twice", {">same", ">same"}, {"same (1).pdf", "same.pdf"}},
      {"names that become _.pdf", {">..", ">.", ">/"}, {"_ (1).pdf", "_ (2).pdf", "_.pdf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir, home;
    const std::string in = dir / "in", out = dir / "out";
    fs::create_directories(in);
    fs::create_directories(out);
    // A file from before the run under the first name is what overwrite
    // may replace.
    testsupport::MakePdf(out + "/" + c.outputs.back(), 1);
    std::string control = "overwrite=yes\nreport=yes\nreportfile=" + dir / "report.htm" + "\ninputfolder=" + in +
                          "\noutputfolder=" + out + "\n";
    std::vector<std::string> before;
    for (size_t i = 0; i < c.names.size(); ++i) {
      const std::string name = "in" + std::to_string(i) + ".pdf";
      MakeWordsPdf(in + "/" + name, {"Job" + std::to_string(i)});
      before.push_back(testsupport::ReadFile(in + "/" + name));
      control += name + "," + c.names[i] + "\n";
    }
    testsupport::WriteFile(dir / "jobs.txt", control);
    auto run = RunFolinar(home.path(), {"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + dir / "jobs.txt",
                                        "FOLINAR_LOG_FILE=" + dir / "run.log"});
    EXPECT_EQ(run.status, kDone) << run.err;
    std::vector<std::string> pdfs;
    for (const auto& name : Files(out))
      if (name.size() > 4 && name.substr(name.size() - 4) == ".pdf") pdfs.push_back(name);
    EXPECT_EQ(pdfs, c.outputs) << Joined(Files(out));
    // Job i wrote the i-th name, as a run without the file from before
    // would have named them; the file from before was replaced by job 0.
    std::vector<std::string> order = c.outputs;
    std::rotate(order.rbegin(), order.rbegin() + 1, order.rend());
    auto lines = LogLines(dir / "run.log");
    const std::string report = testsupport::HtmlText(dir / "report.htm");
    for (size_t i = 0; i < c.names.size(); ++i) {
      const std::string path = out + "/" + order[i];
      ASSERT_TRUE(QpdfCheck(path)) << path;
      EXPECT_EQ(testsupport::FirstWordsOfPages(path), "Job" + std::to_string(i)) << path;
      EXPECT_TRUE(Has(lines, "Saved as: " + path)) << Joined(lines);
      EXPECT_NE(report.find("Document has been merged successfully: " + path), std::string::npos) << report;
      EXPECT_EQ(testsupport::ReadFile(in + "/in" + std::to_string(i) + ".pdf"), before[i]);
    }
    EXPECT_NE(report.find("Overwrite existing files: Yes"), std::string::npos) << report;
    EXPECT_EQ(report.find("Overwrite existing files: No"), std::string::npos) << report;
    const std::string summary = std::to_string(c.names.size()) + " out of " + std::to_string(c.names.size()) +
                                " file(s) have been merged succesfully.";
    EXPECT_NE(report.find(summary), std::string::npos) << report;
  }
}

}  // namespace
