// Long runs stopped by SIGTERM, and files that ask for more work or memory
// than they are worth, through the host program as a script or a person
// runs it: a control file of many jobs, a portfolio naming one stream from
// thousands of places, a profile that is a FIFO or a device, a document
// whose cross-reference stream claims millions of objects. Every run ends
// by itself within the tests' limit, with the status the documents give;
// inputs stay as they were and nothing half-written keeps a final name.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CommandModeSupport.h"
#include "TestSupport.h"
#include "TextMatch.h"

namespace fs = std::filesystem;

namespace {

std::string Fixture() { return testsupport::SourceDir() + "/tests/fixtures/amplifier_fixtures.py"; }

// The names in a folder that end in the suffix.
std::vector<std::string> NamesEndingIn(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> out;
  for (const std::string& name : testsupport::FolderNames(folder))
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      out.push_back(name);
  return out;
}

using testsupport::Started;

class StopAndBoundsRoad : public ::testing::Test {
 protected:
  std::string Folder(const std::string& name) {
    std::string path = dir / name;
    fs::create_directories(path);
    return path;
  }
  // A control file's text: its head, then one job a line merging in.pdf
  // into o100000.pdf, o100001.pdf and on.
  static std::string ManyJobs(std::string head, int jobs) {
    for (int i = 0; i < jobs; ++i) head += ">o" + std::to_string(100000 + i) + ".pdf,in.pdf\n";
    return head;
  }
  // The outputs with bytes in the folder: they show that jobs are running.
  static size_t OutputsWritten(const std::string& out) {
    size_t n = 0;
    for (const std::string& name : NamesEndingIn(out, ".pdf")) {
      std::error_code error;
      if (fs::file_size(fs::path(out) / name, error) > 0 && !error) ++n;
    }
    return n;
  }
  testsupport::TempDir dir, home;
};

// A run killed (SIGKILL: nothing of it runs after) while its report is
// being written leaves the report that stood under the name before, whole,
// never the head of a new one, and nothing of the new one beside it once
// the program has started again.
TEST_F(StopAndBoundsRoad, KilledRunLeavesTheOldReportWhole) {
  const int kJobs = 20000;
  std::string in = testsupport::MakePdf(dir / "in.pdf", 1);
  std::string out = Folder("out");
  const std::string report = dir / "report.htm";
  const std::string oldReport = "<html><body><p>The report of last night's run, whole.</p></body></html>\n";
  testsupport::WriteFile(report, oldReport);
  // Overwriting: the report is written in place of the old one, not
  // beside it under a free name.
  std::string text = ManyJobs(
      "overwrite=yes\ninputfolder=" + dir.path() + "\noutputfolder=" + out + "\nreportfile=" + report + "\n", kJobs);
  std::string control = dir / "jobs.txt";
  testsupport::WriteFile(control, text);
  const std::string inBefore = testsupport::ReadFile(in);

  Started run({}, home.path(),
              {"FOLINAR_BAT_ENABLE=1", "FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + control,
               "FOLINAR_LOG_FILE=" + (dir / "run.log")});
  ASSERT_TRUE(run.Running());
  // Jobs are running once outputs with bytes show: the report is open.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return OutputsWritten(out) >= 3 || run.Ended(); }));
  ASSERT_EQ(run.Stop(SIGKILL), 128 + SIGKILL) << "the run ended before it could be killed: " << run.Err();

  EXPECT_EQ(testsupport::ReadFile(report), oldReport) << "a half report stands in place of the old one";
  EXPECT_EQ(NamesEndingIn(dir.path(), ".htm"), std::vector<std::string>{"report.htm"}) << "no report beside it";
  // Nor, once the program has started again, anything of the new report
  // under a hidden name (its bytes, or the mark that held its name).
  ASSERT_EQ(testsupport::RunHost({"--quit"}, home.path()).status, 0);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_NE(entry.path().filename().string().rfind(".report.htm", 0), 0u) << entry.path() << " is left";
  EXPECT_EQ(testsupport::ReadFile(in), inBefore);
  EXPECT_EQ(testsupport::ReadFile(control), text);
}

// Runs killed (SIGKILL) in the middle of a control file of many jobs, each
// with its report: nothing stands under an output's or the report's name
// that is not whole (a name is held beside it, never made empty under it),
// and the next start of the program clears what the killed runs held.
TEST_F(StopAndBoundsRoad, KilledRunsLeaveNoEmptyOutputAndTheNextStartClearsTheirNames) {
  const int kJobs = 20000;
  std::string in = testsupport::MakePdf(dir / "in.pdf", 1);
  const std::string inBefore = testsupport::ReadFile(in);
  std::vector<std::string> outs;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string out = Folder("out" + std::to_string(round));
    outs.push_back(out);
    std::string control = dir / ("jobs" + std::to_string(round) + ".txt");
    testsupport::WriteFile(control, ManyJobs("inputfolder=" + dir.path() + "\noutputfolder=" + out + "\n", kJobs));
    Started run({}, home.path(),
                {"FOLINAR_BAT_ENABLE=1", "FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + control});
    ASSERT_TRUE(run.Running());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return OutputsWritten(out) >= 3 || run.Ended(); }));
    ASSERT_EQ(run.Stop(SIGKILL), 128 + SIGKILL) << "the run ended before it could be killed: " << run.Err();
    for (const std::string& name : testsupport::FolderNames(out)) {
      if (name[0] == '.') continue;
      std::error_code error;
      EXPECT_GT(fs::file_size(fs::path(out) / name, error), 0u) << name << " stands empty";
      if (name.size() > 4 && name.substr(name.size() - 4) == ".pdf") {
        EXPECT_TRUE(commandmode::QpdfCheck(out + "/" + name)) << name;
      }
    }
  }
  ASSERT_EQ(testsupport::RunHost({"--quit"}, home.path()).status, 0);
  for (const std::string& out : outs)
    for (const std::string& name : testsupport::FolderNames(out))
      EXPECT_TRUE(name[0] != '.' || name == ".folinar-merged") << name << " is left in " << out;
  EXPECT_EQ(testsupport::ReadFile(in), inBefore);
}

// SIGTERM during a control file of 20,000 jobs stops it between two jobs:
// status 143 within the limit (it used to run every job first), the report
// says the run was cancelled, the outputs written are whole, no temporary
// file is left, the input and the control file are as they were.
TEST_F(StopAndBoundsRoad, SigtermStopsAControlFileOfManyJobs) {
  const int kJobs = 20000;
  std::string in = testsupport::MakePdf(dir / "in.pdf", 1);
  std::string out = Folder("out");
  std::string text = ManyJobs(
      "inputfolder=" + dir.path() + "\noutputfolder=" + out + "\nreportfile=" + (dir / "report.htm") + "\n", kJobs);
  std::string control = dir / "jobs.txt";
  testsupport::WriteFile(control, text);
  const std::string inBefore = testsupport::ReadFile(in);

  Started run({}, home.path(),
              {"FOLINAR_BAT_ENABLE=1", "FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + control,
               "FOLINAR_LOG_FILE=" + (dir / "run.log")});
  ASSERT_TRUE(run.Running());
  // Once the first outputs are written the jobs are running.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return OutputsWritten(out) >= 3 || run.Ended(); }));
  EXPECT_EQ(run.Stop(SIGTERM), 143) << run.Err();

  std::vector<std::string> outputs = NamesEndingIn(out, ".pdf");
  EXPECT_GE(outputs.size(), 3u);
  EXPECT_LT(outputs.size(), static_cast<size_t>(kJobs)) << "the run went on after SIGTERM";
  for (const std::string& name : testsupport::FolderNames(out))
    EXPECT_TRUE(name == ".folinar-merged" || (name.size() == 11 && name.substr(7) == ".pdf"))
        << name << ": nothing but whole outputs is left";
  // The last outputs written, the ones a stop could have cut, are whole.
  std::sort(outputs.begin(), outputs.end());
  for (size_t i = outputs.size() >= 2 ? outputs.size() - 2 : 0; i < outputs.size(); ++i) {
    EXPECT_TRUE(commandmode::QpdfCheck(out + "/" + outputs[i])) << outputs[i];
    EXPECT_EQ(commandmode::Pages(out + "/" + outputs[i]), 1);
  }
  EXPECT_NE(testsupport::HtmlText(dir / "report.htm").find("Processing has been canceled by the user"),
            std::string::npos);
  // A stop is no failure: the log says the run was stopped, not that it failed.
  const auto lines = commandmode::LogLines(dir / "run.log");
  EXPECT_TRUE(commandmode::Has(lines, "Control file stopped by the user: " + control)) << commandmode::Joined(lines);
  EXPECT_FALSE(commandmode::Has(lines, "Failed to execute control file: " + control));
  EXPECT_EQ(testsupport::ReadFile(in), inBefore);
  EXPECT_EQ(testsupport::ReadFile(control), text);
}

// A split of thousands of single pages under FOLINAR_TIME_LIMIT: the limit
// stops it as SIGTERM would, between two parts, and the split then counts
// as failed (status 5), so no part of it stays, and no hidden name is left,
// neither after the run nor after the next start. (The limit ended the
// process where it stood: thousands of parts and marks were left.)
TEST_F(StopAndBoundsRoad, ASplitStoppedByTheTimeLimitLeavesNothing) {
  // The limit is whole seconds: a machine that splits the whole document
  // within one (a quiet machine's plain build split 6,000 pages in 0.7 s)
  // is given a longer one, where a slow one (a sanitizer build opens
  // 30,000 pages in more than a second) stops within the first.
  const std::string out = Folder("parts");
  const std::string settings = dir / "split.cfs";
  testsupport::WriteFile(settings, commandmode::SplitEveryPageSettings(out));
  std::string in, inBefore;
  testsupport::CommandResult run;
  for (int pages : {6000, 30000}) {
    in = testsupport::MakePdf(dir / "in.pdf", pages);
    inBefore = testsupport::ReadFile(in);
    fs::remove_all(out);
    fs::remove(dir / "run.log");
    fs::create_directories(out);
    run = commandmode::RunFolinar(home.path(),
                                  {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + settings, "FOLINAR_INPUT_FILE=" + in,
                                   "FOLINAR_LOG_FILE=" + (dir / "run.log"), "FOLINAR_TIME_LIMIT=1"});
    if (run.status != 0) break;
  }
  EXPECT_EQ(run.status, commandmode::kHostError) << run.err;
  const auto lines = commandmode::LogLines(dir / "run.log");
  EXPECT_TRUE(commandmode::Has(lines, "Time limit reached, seconds: 1")) << commandmode::Joined(lines);
  // The parts it had named are removed, each said so.
  const auto named = commandmode::Values(lines, "Saved as: ");
  EXPECT_FALSE(named.empty()) << "the limit came before the first part: make the split longer";
  EXPECT_EQ(commandmode::Values(lines, "Output file removed: "), named);
  EXPECT_EQ(testsupport::FolderNames(out), std::vector<std::string>{}) << "parts or hidden names are left";
  ASSERT_EQ(testsupport::RunHost({"--quit"}, home.path()).status, 0);
  EXPECT_EQ(testsupport::FolderNames(out), std::vector<std::string>{}) << "after the next start";
  EXPECT_EQ(testsupport::ReadFile(in), inBefore);
}

// A long split's log is written as the run goes: while it runs, the log
// file names parts, each standing whole under its name; killed (SIGKILL,
// nothing of the program runs after it), the log names what it left. (The
// log was written only at the end: nothing while the run went, nothing
// after a kill.)
TEST_F(StopAndBoundsRoad, ASplitsLogNamesItsPartsWhileItRuns) {
  constexpr int kPages = 6000;
  const std::string in = testsupport::MakePdf(dir / "in.pdf", kPages);
  const std::string out = Folder("parts");
  const std::string settings = dir / "split.cfs";
  testsupport::WriteFile(settings, commandmode::SplitEveryPageSettings(out));
  const std::string log = dir / "run.log";
  // The first part the log names, once it names one.
  const auto firstNamed = [&]() -> std::string {
    const std::string text = testsupport::FileExists(log) ? testsupport::ReadFile(log) : "";
    const std::string label = ": Saved as: ";
    const size_t at = text.find(label);
    const size_t end = at == std::string::npos ? at : text.find("\r\n", at);
    return end == std::string::npos ? "" : text.substr(at + label.size(), end - at - label.size());
  };
  Started run({}, home.path(),
              {"FOLINAR_BAT_ENABLE=1", "FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + settings,
               "FOLINAR_INPUT_FILE=" + in, "FOLINAR_LOG_FILE=" + log});
  ASSERT_TRUE(run.Running());
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !firstNamed().empty() || run.Ended(); })) << run.Err();
  const std::string first = firstNamed();
  ASSERT_FALSE(first.empty()) << "the log named no part";
  EXPECT_LT(NamesEndingIn(out, ".pdf").size(), static_cast<size_t>(kPages)) << "the log came only at the end";
  // Killed at once: a fast machine splits the rest while the part is read.
  ASSERT_EQ(run.Stop(SIGKILL), 128 + SIGKILL) << "the run ended before it could be killed: " << run.Err();
  EXPECT_TRUE(commandmode::QpdfCheck(first)) << first;
  EXPECT_EQ(commandmode::Pages(first), 1);

  // Every line whole; every part named stands, and every part that stands
  // is named, but the one a kill may have caught between placing it and
  // naming it.
  const auto named = commandmode::Values(commandmode::LogLines(log), "Saved as: ");
  const auto parts = NamesEndingIn(out, ".pdf");
  EXPECT_LT(parts.size(), static_cast<size_t>(kPages));
  for (const std::string& path : named) EXPECT_TRUE(testsupport::FileExists(path)) << path << " is named, not there";
  size_t unnamed = 0;
  for (const std::string& name : parts)
    if (std::find(named.begin(), named.end(), out + "/" + name) == named.end()) ++unnamed;
  EXPECT_LE(unnamed, 1u) << named.size() << " parts named, " << parts.size() << " stand";
}

// A control file's check stops at its first error: 200,000 missing files
// give one error (they gave 200,000, read to the end), status 3, and no job.
TEST_F(StopAndBoundsRoad, TheCheckOfAControlFileStopsAtItsFirstError) {
  std::string out = Folder("out");
  std::string text = "inputfolder=" + dir.path() + "\noutputfolder=" + out + "\n";
  for (int i = 0; i < 200000; ++i) text += "missing" + std::to_string(i) + ".pdf\n";
  std::string control = dir / "missing.txt";
  testsupport::WriteFile(control, text);
  auto r = commandmode::RunFolinar(home.path(), {"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + control,
                                                 "FOLINAR_LOG_FILE=" + (dir / "run.log")});
  EXPECT_EQ(r.status, commandmode::kNothingRan) << r.err;
  std::vector<std::string> log = commandmode::LogLines(dir / "run.log");
  std::string all = commandmode::Joined(log);
  EXPECT_NE(all.find("line 3: \"missing0.pdf\": File " + dir.path() + "/missing0.pdf does not exist."),
            std::string::npos)
      << all;
  EXPECT_EQ(all.find("line 4:"), std::string::npos) << "the check went on after its first error";
  EXPECT_TRUE(testsupport::FolderNames(out).empty());
  EXPECT_EQ(testsupport::ReadFile(control), text);
}

// A control file that is a FIFO or a device is refused at once, and one
// larger than 64 MiB before it is read: status 3 with the reason.
TEST_F(StopAndBoundsRoad, AControlFileMustBeARegularFileOfBoundedSize) {
  std::string fifo = dir / "fifo.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string big = dir / "big.txt";
  {
    std::string line = "// " + std::string(1020, 'x') + "\n";
    std::string chunk;
    for (int i = 0; i < 1024; ++i) chunk += line;
    std::FILE* f = std::fopen(big.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 65; ++i) std::fwrite(chunk.data(), 1, chunk.size(), f);
    std::fclose(f);
  }
  struct Case {
    std::string path, says;
  } cases[] = {
      {fifo, "Not a regular file: " + fifo + " (is a FIFO)"},
      {"/dev/zero", "Not a regular file: /dev/zero (is a device)"},
      {big, "The control file is larger than 67108864 bytes: " + big + "."},
  };
  for (const Case& c : cases) {
    std::string log = dir / "refused.log";
    fs::remove(log);
    auto r = commandmode::RunFolinar(
        home.path(), {"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + c.path, "FOLINAR_LOG_FILE=" + log});
    EXPECT_EQ(r.status, commandmode::kNothingRan) << c.path << "\n" << r.err;
    EXPECT_TRUE(commandmode::Has(commandmode::LogLines(log), c.says))
        << commandmode::Joined(commandmode::LogLines(log));
  }
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The extraction menu item on a portfolio of 20,000 names for one small
// stream: SIGTERM once the first files are written stops it between two
// files (it used to write all 20,000 first), with status 143; every file
// left is whole, and the input is as it was.
TEST_F(StopAndBoundsRoad, SigtermStopsAnExtractionOfManyNames) {
  const int kNames = 20000, kBytes = 4096;
  std::string in = dir / "names.pdf";
  auto made =
      testsupport::Run({testsupport::Python(), Fixture(), "names", in, std::to_string(kNames), std::to_string(kBytes)});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string inBefore = testsupport::ReadFile(in);
  std::string out = Folder("extracted");
  std::string answers = dir / "answers.json";
  testsupport::WriteFile(
      answers, R"({ "files": [ [ ")" + in + R"(" ] ], "folders": [ ")" + out + R"(" ], "messages": [ "IDNO" ] })");
  Started run({"--menu", "CRVT:AutoExtractPackage", "--answers", answers, "--quit"}, home.path(), {});
  ASSERT_TRUE(run.Running());
  ASSERT_TRUE(testsupport::WaitUntil([&] { return NamesEndingIn(out, ".bin").size() >= 3 || run.Ended(); }));
  EXPECT_EQ(run.Stop(SIGTERM), 143) << run.Err();
  std::vector<std::string> files = NamesEndingIn(out, ".bin");
  EXPECT_LT(files.size(), static_cast<size_t>(kNames)) << "the run went on after SIGTERM";
  for (const std::string& name : files)
    EXPECT_EQ(fs::file_size(out + "/" + name), static_cast<uintmax_t>(kBytes)) << name << " is not whole";
  for (const std::string& name : testsupport::FolderNames(out))
    EXPECT_EQ(name.find(".part"), std::string::npos) << name << ": a part file is left";
  EXPECT_EQ(testsupport::ReadFile(in), inBefore);
}

// 3,000 names for one stream that expands to 50 MB: the digests of the
// listing cost one decoding (they cost 3,000, past the tests' limit), the
// files written stop at the input's budget (100 MB for this input), the run
// fails with the limit named and leaves nothing behind.
TEST_F(StopAndBoundsRoad, ManyNamesForOneLargeStreamKeepToTheBudget) {
  std::string in = dir / "bomb.pdf";
  auto made = testsupport::Run({testsupport::Python(), Fixture(), "names", in, "3000", std::to_string(50 << 20)});
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_LT(fs::file_size(in), 1u << 20);
  const std::string inBefore = testsupport::ReadFile(in);
  std::string out = Folder("extracted");
  std::string answers = dir / "answers.json";
  testsupport::WriteFile(
      answers, R"({ "files": [ [ ")" + in + R"(" ] ], "folders": [ ")" + out + R"(" ], "messages": [ "IDNO" ] })");
  auto r = testsupport::Run(testsupport::UnderLimit({testsupport::BinDir() + "/folinar", "--menu",
                                                     "CRVT:AutoExtractPackage", "--answers", answers, "--quit"}),
                            {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin"});
  ASSERT_NE(r.status, testsupport::kTimedOut) << "one digest per name";
  EXPECT_EQ(r.status, 6) << r.err;
  std::string report = testsupport::ReadFile(out + "/PDF Portfolio Extraction Report.htm");
  EXPECT_NE(report.find("input expansion budget"), std::string::npos) << report;
  EXPECT_NE(report.find("The extraction failed: the files it wrote have been removed"), std::string::npos);
  EXPECT_TRUE(NamesEndingIn(out, ".bin").empty()) << "a failed run leaves what it wrote";
  EXPECT_FALSE(testsupport::FileExists(out + "/bomb.pdf")) << "nor the input's copy";
  for (const std::string& name : testsupport::FolderNames(out))
    EXPECT_TRUE(testsupport::RegexSearch(name, "Report\\.(htm|csv)$|\\.report\\.(csv|xml)$|^CoverPage\\.(htm|pdf)$"))
        << name;
  EXPECT_EQ(testsupport::ReadFile(in), inBefore);
}

// A document whose cross-reference stream claims 6,500,000 objects in a
// file of 600 bytes: its copy made by a page operation holds the objects
// the file has, not a table of millions (it was 130 MB).
TEST_F(StopAndBoundsRoad, ACrossReferenceSizeIsNotTakenAtItsWord) {
  std::string in = dir / "said.pdf";
  auto made = testsupport::Run({testsupport::Python(), Fixture(), "size", in, "6500000"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string inBefore = testsupport::ReadFile(in);
  std::string out = Folder("out");
  std::string settings = dir / "delete.cfs";
  testsupport::WriteFile(settings, commandmode::Settings(R"("SearchList": { "text": "NOTHERE" })"));
  auto r = commandmode::RunFolinar(
      home.path(), {"FOLINAR_MODE=DeletePages", "FOLINAR_INPUT_FILE=" + in, "FOLINAR_CONFIG_FILE=" + settings,
                    "FOLINAR_OUTPUT_FOLDER=" + out, "FOLINAR_LOG_FILE=" + (dir / "run.log")});
  EXPECT_EQ(r.status, commandmode::kDone) << r.err;
  std::string copy = out + "/said.pdf";
  ASSERT_TRUE(testsupport::FileExists(copy));
  EXPECT_LT(fs::file_size(copy), 64u << 10);
  EXPECT_TRUE(commandmode::QpdfCheck(copy));
  EXPECT_EQ(commandmode::Pages(copy), 1);
  EXPECT_EQ(testsupport::ReadFile(in), inBefore);
}

// The copy of the input an extraction writes counts against the input's
// budget before it is written: with 1 MB to spend, a 3 MB input's copy is
// not made (it was, past the budget, and the run said nothing), the run
// fails naming the budget, and what it wrote is removed.
TEST_F(StopAndBoundsRoad, TheInputsCopyKeepsToTheBudget) {
  std::string in = dir / "heavy.pdf";
  auto made = testsupport::Run({testsupport::Python(), Fixture(), "heavy", in, "3000000"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string inBefore = testsupport::ReadFile(in);
  fs::create_directories(home / "Corvantis/Folinar");
  testsupport::WriteFile(home / "Corvantis/Folinar/Folinar.cfs",
                         commandmode::Settings(R"("ExtractionLimits": { "cab": { "InputBudgetMB": { "int": 1 } } })"));
  std::string out = Folder("extracted");
  std::string answers = dir / "answers.json";
  testsupport::WriteFile(
      answers, R"({ "files": [ [ ")" + in + R"(" ] ], "folders": [ ")" + out + R"(" ], "messages": [ "IDNO" ] })");
  auto r = testsupport::Run(testsupport::UnderLimit({testsupport::BinDir() + "/folinar", "--menu",
                                                     "CRVT:AutoExtractPackage", "--answers", answers, "--quit"}),
                            {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin"});
  EXPECT_EQ(r.status, 6) << r.err;
  std::string report = testsupport::ReadFile(out + "/PDF Portfolio Extraction Report.htm");
  EXPECT_NE(report.find("Stopped: "), std::string::npos) << report;
  EXPECT_NE(report.find("input expansion budget"), std::string::npos) << report;
  EXPECT_FALSE(testsupport::FileExists(out + "/heavy.pdf"));
  EXPECT_FALSE(testsupport::FileExists(out + "/note.txt"));
  EXPECT_EQ(testsupport::ReadFile(in), inBefore);
}

// A profile that is a FIFO, a link to /dev/zero or larger than 4 MiB is
// never waited on nor read: the program says why and ends with status 2
// before any menu item runs (a FIFO hung the merge dialog, the link read
// gigabytes). What stands there is left as it was.
TEST_F(StopAndBoundsRoad, AProfileMustBeARegularFileOfBoundedSize) {
  std::string folder = home.path() + "/Corvantis/Folinar";
  fs::create_directories(folder);
  std::string profile = folder + "/Profile.ini";
  std::string big = "[MergeSettings]\n" + std::string(5 << 20, ';') + "\n";
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string says;
  } cases[] = {
      {"fifo", [&] { ASSERT_EQ(::mkfifo(profile.c_str(), 0600), 0); }, "is a FIFO, not a regular file"},
      {"device", [&] { fs::create_symlink("/dev/zero", profile); }, "is a device, not a regular file"},
      {"large", [&] { testsupport::WriteFile(profile, big); }, "is larger than 4194304 bytes"},
  };
  std::string answers = dir / "answers.json";
  testsupport::WriteFile(
      answers, R"({ "dialogs": [ { "dialog": "IDD_COMBINE_DOCUMENTS", "actions": [ { "click": "IDCANCEL" } ] } ] })");
  for (const Case& c : cases) {
    fs::remove(profile);
    c.make();
    auto r = testsupport::Run(testsupport::UnderLimit({testsupport::BinDir() + "/folinar", "--menu", "CRVT:AutoMerge",
                                                       "--answers", answers, "--quit"}),
                              {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin"});
    EXPECT_EQ(r.status, 2) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find("folinar: the profile cannot be read: " + profile + ": " + c.says), std::string::npos)
        << c.name << "\n"
        << r.err;
  }
  // The last one stays as it was: nothing was written over it.
  EXPECT_EQ(testsupport::ReadFile(profile), big);
}

}  // namespace

namespace {

// SIGTERM during a split that names every part before writing any (links
// between the parts are kept), overwrite off: the names of the parts not
// written are given back, so no empty file stands under them; the parts
// written are whole and the input is as it was.
TEST_F(StopAndBoundsRoad, SigtermDuringASplitLeavesNoNameTaken) {
  // Enough parts that the signal, sent once three are written, still
  // finds the run at work on a machine under load.
  const int kPages = 3000;
  std::string in = testsupport::MakePdf(dir / "in.pdf", kPages);
  const std::string inBefore = testsupport::ReadFile(in);
  std::string out = Folder("out");
  testsupport::WriteFile(dir / "split.cfs", commandmode::Settings(R"("SplitMode": { "int": 0 }, "Settings": { "cab": {
      "SecuritySettings": { "cab": {} },
      "FilenameSettings": { "cab": { "OutPutFolderW": { "text": ")" +
                                                                  out + R"(" },
        "OverwriteExistingFiles": { "bool": false } } },
      "OutputSettings": { "cab": { "EqualPagesNumber": { "int": 1 }, "UpdateLinks": { "bool": true } } } } })"));
  Started run({}, home.path(),
              {"FOLINAR_BAT_ENABLE=1", "FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + dir / "split.cfs",
               "FOLINAR_INPUT_FILE=" + in});
  ASSERT_TRUE(run.Running());
  ASSERT_TRUE(testsupport::WaitUntil([&] { return OutputsWritten(out) >= 3 || run.Ended(); }));
  EXPECT_EQ(run.Stop(SIGTERM), 143) << run.Err();

  std::vector<std::string> outputs = NamesEndingIn(out, ".pdf");
  EXPECT_GE(outputs.size(), 3u);
  EXPECT_LT(outputs.size(), static_cast<size_t>(kPages)) << "the run went on after SIGTERM";
  for (const std::string& name : testsupport::FolderNames(out)) {
    EXPECT_GT(fs::file_size(out + "/" + name), 0u) << name << ": a name taken and not written";
    EXPECT_EQ(name.substr(name.size() - 4), ".pdf") << name << ": nothing half-made is left";
  }
  // The newest parts, the ones a stop could have cut, are whole.
  std::sort(outputs.begin(), outputs.end(), [&](const std::string& a, const std::string& b) {
    return fs::last_write_time(out + "/" + a) < fs::last_write_time(out + "/" + b);
  });
  for (size_t i = outputs.size() >= 2 ? outputs.size() - 2 : 0; i < outputs.size(); ++i)
    EXPECT_TRUE(commandmode::QpdfCheck(out + "/" + outputs[i])) << outputs[i];
  EXPECT_EQ(testsupport::ReadFile(in), inBefore);
}

}  // namespace

namespace {

// A stop is no failure: SIGINT or SIGTERM during a split, from the command
// mode or from the menu, says "Cancelled." once, nothing that calls the run
// failed, writes no error log, and ends with the signal's status; the parts
// written stay whole and the input is as it was.
TEST_F(StopAndBoundsRoad, AStoppedSplitIsCancelledNotFailed) {
  // Enough parts that a loaded machine does not finish them all between the
  // third part and the signal.
  const int kPages = 3000;
  std::string in = testsupport::MakePdf(dir / "in.pdf", kPages);
  const std::string inBefore = testsupport::ReadFile(in);
  struct Case {
    const char* what;
    bool menu;
    int signal;
  } cases[] = {
      {"command mode, SIGTERM", false, SIGTERM},
      {"command mode, SIGINT", false, SIGINT},
      {"menu, SIGINT", true, SIGINT},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out = Folder("out" + std::to_string(++n));
    testsupport::WriteFile(dir / "split.cfs", commandmode::SplitEveryPageSettings(out));
    testsupport::WriteFile(dir / "split.json", R"({ "dialogs": [
        { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, { "click": "IDC_SS_MODE_EQUAL" },
          { "set": "IDC_SS_PAGES_EACH", "text": "1" }, { "click": "IDOK" } ] },
        { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
        { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
      "folders": [ ")" + out + R"(" ] })");
    Started run(c.menu ? std::vector<std::string>{"--open", in, "--menu", "CRVT:Folinar", "--answers",
                                                  dir / "split.json", "--quit"}
                       : std::vector<std::string>{},
                home.path(),
                c.menu ? std::vector<std::string>{}
                       : std::vector<std::string>{"FOLINAR_BAT_ENABLE=1", "FOLINAR_MODE=Split",
                                                  "FOLINAR_CONFIG_FILE=" + dir / "split.cfs",
                                                  "FOLINAR_INPUT_FILE=" + in, "FOLINAR_LOG_FILE=" + dir / "run.log"});
    ASSERT_TRUE(run.Running());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return OutputsWritten(out) >= 3 || run.Ended(); }));
    EXPECT_EQ(run.Stop(c.signal), 128 + c.signal) << run.Err();
    const std::string err = run.Err();
    size_t said = 0;
    for (size_t at = err.find("Cancelled.\n"); at != std::string::npos; at = err.find("Cancelled.\n", at + 1)) ++said;
    EXPECT_EQ(said, 1u) << err;
    for (const char* failure : {"did not complete", "failed", "Failed", "rror"})
      EXPECT_EQ(err.find(failure), std::string::npos) << failure << " in:\n" << err;
    const std::vector<std::string> names = testsupport::FolderNames(out);
    EXPECT_GE(names.size(), 3u);
    EXPECT_LT(names.size(), static_cast<size_t>(kPages)) << "the run went on after the signal";
    for (const std::string& name : names) EXPECT_EQ(name.substr(name.size() - 4), ".pdf") << name << ": no error log";
    EXPECT_EQ(testsupport::ReadFile(in), inBefore);
  }
}

}  // namespace
