// The sub-folder merge on a real tree: a damaged file, a link back to the
// parent, re-runs into the input folders, a destination folder given
// without its separator, and a cancel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "../PluginTestSupport.h"
#include "MergeTestSupport.h"
#include "common/ProgressMonitor.h"
#include "common/Run.h"
#include "merge/SubfolderMerge.h"
#include "win/FsPath.h"

using namespace mergetest;
using testsupport::ReadFile;

namespace {

CStringW W(const std::string& path) { return ToWide(CStringA(path.c_str())); }
std::string N(const CStringW& path) { return FsPathFromWin(path); }

class SubfolderMergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    root = dir / "R";
    std::filesystem::create_directories(root + "/A/B");
    std::filesystem::create_directories(root + "/C");
    MakeLabelled(root + "/A/a1.pdf", 2, "A");
    testsupport::WriteFile(root + "/A/damaged.pdf", "this is no PDF at all");
    MakeLabelled(root + "/A/B/b.pdf", 1, "B");
    MakeLabelled(root + "/C/c.pdf", 1, "C");
    ASSERT_EQ(symlink(root.c_str(), (root + "/A/loop").c_str()), 0);
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
      if (e.is_regular_file()) inputs[e.path().string()] = ReadFile(e.path());
    job.Bookmarks.BookmarkEachFile = true;
    job.Output.SaveToFile = true;
    job.Output.OpenInViewer = false;
  }
  void ExpectInputsUnchanged() {
    for (const auto& [path, bytes] : inputs) EXPECT_EQ(ReadFile(path), bytes) << path;
  }
  testsupport::TempDir dir;
  std::string root;
  std::map<std::string, std::string> inputs;
  MergeCommand job;
};

TEST_F(SubfolderMergeTest, EachFolderItsOwnDocumentAgainAndAgain) {
  std::string report = dir / "report.htm";
  job.Report.ReportFile = W(report);
  struct Run {
    bool overwrite;
    const char* output;
  } runs[] = {{false, "/A/A.pdf"}, {true, "/A/A.pdf"}, {false, "/A/A (1).pdf"}};
  for (const Run& r : runs) {
    bool overwrite = r.overwrite;
    job.Output.OverwriteExistingFiles = overwrite;
    CStringArrayW outputs;
    CRun run;
    ASSERT_EQ(MergeSubfolders(run, job, nullptr, W(root), true, outputs), 3);
    std::string a = N(outputs[0]);
    EXPECT_EQ(a, root + r.output) << overwrite;
    EXPECT_EQ(Order(a), "A1 A2");
    EXPECT_EQ(Order(N(outputs[1])), "B1");
    EXPECT_EQ(Order(N(outputs[2])), "C1");
    QpdfChecks(a);
    std::string html = ReadFile(report);
    EXPECT_NE(html.find("damaged.pdf"), std::string::npos) << html;
    EXPECT_NE(html.find("Errors"), std::string::npos);
  }
  // The first run made A.pdf; runs without overwrite add one copy each.
  EXPECT_TRUE(testsupport::FileExists(root + "/A/A (1).pdf"));
  EXPECT_FALSE(testsupport::FileExists(root + "/A/A (2).pdf"));
  EXPECT_FALSE(testsupport::FileExists(root + "/R.pdf"));
  ExpectInputsUnchanged();
}

TEST_F(SubfolderMergeTest, DestinationFolderWithoutSeparatorAndNoPostProcessing) {
  std::string out = dir / "out";
  std::filesystem::create_directories(out);
  job.Afterwards.DestFolder = W(out);
  job.Afterwards.Action = AfterwardsAction::Move;
  CStringArrayW outputs;
  CRun run;
  ASSERT_EQ(MergeSubfolders(run, job, nullptr, W(root), false, outputs), 3);
  EXPECT_EQ(Order(out + "/A.pdf"), "A1 A2");
  EXPECT_EQ(Order(out + "/B.pdf"), "B1");
  EXPECT_EQ(Order(out + "/C.pdf"), "C1");
  EXPECT_FALSE(testsupport::FileExists(out + "/a1.pdf"));
  EXPECT_EQ(job.Afterwards.Action, AfterwardsAction::Move);
  ExpectInputsUnchanged();
}

// Outputs into a folder that is itself merged, overwriting allowed: a
// user's file there that shares an output's name is an input of the run,
// so that folder's job is not run; the report never replaces an input.
TEST_F(SubfolderMergeTest, NothingIsWrittenOverAnInputOfTheRun) {
  std::string user = MakeLabelled(root + "/C/A.pdf", 1, "U");
  inputs[user] = ReadFile(user);
  job.Afterwards.DestFolder = W(root + "/C/");
  job.Output.OverwriteExistingFiles = true;
  job.Report.ReportFile = W(root + "/C/c.pdf");
  CStringArrayW outputs;
  CRun run;
  EXPECT_EQ(MergeSubfolders(run, job, nullptr, W(root), false, outputs), 2);
  EXPECT_EQ(Order(root + "/C/B.pdf"), "B1");
  EXPECT_EQ(Order(root + "/C/C.pdf"), "U1 C1");
  ExpectInputsUnchanged();
  EXPECT_EQ(N(job.Report.ReportFile), root + "/C/c_1.pdf");
  std::string html = ReadFile(root + "/C/c_1.pdf");
  EXPECT_NE(html.find("The output file is one of the inputs:"), std::string::npos) << html;
}

TEST_F(SubfolderMergeTest, CancelKeepsTheFirstOutputAndWritesTheReport) {
  std::string report = dir / "report.htm";
  job.Report.ReportFile = W(report);
  CancelAtSecond monitor;
  CStringArrayW outputs;
  // A and its sub-folder B are merged before the cancel; C is not.
  CRun run;
  EXPECT_EQ(MergeSubfolders(run, job, &monitor, W(root), true, outputs), 2);
  EXPECT_TRUE(monitor.hidden);
  EXPECT_FALSE(testsupport::FileExists(root + "/C/C.pdf"));
  EXPECT_NE(ReadFile(report).find("A.pdf"), std::string::npos);
}

}  // namespace
