// One rule for an output's mode, whatever writes it and whatever the umask:
// a new output is 0644, one that replaces a file keeps that file's mode.
// Each road an output takes (a split's part and its index files with what
// they need beside them, a merge's output and its ledger, a control file's
// report, an extraction's files unpacked from an archive, its report,
// listings and load file) is run under umask 022, 077 and 0; no hidden
// name is left beside the outputs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CommandModeSupport.h"
#include "TestSupport.h"

using testsupport::TempDir;
using namespace commandmode;
namespace fs = std::filesystem;

namespace {

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A file that stood in the folder before the run: private, and older than
// a run started after this by what the folder's clock can tell.
void MakeStanding(const std::string& path, const std::string& words) {
  MakeWordsPdf(path, {words});
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  testsupport::WaitUntilAProcessStartedNowBeginsAfter(path);
}

// Every file below the folder, at any depth, has the mode asked for it
// (0644 unless named in `kept`, which keep 0600); nothing hidden is left
// but the merge ledger, which is an output too.
void ExpectModes(const std::string& folder, const std::vector<std::string>& kept, size_t atLeast) {
  size_t seen = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name[0] != '.' || name == ".folinar-merged") << name << " left in " << folder;
    if (entry.is_directory()) continue;
    const bool keeps = std::find(kept.begin(), kept.end(), name) != kept.end();
    EXPECT_EQ(ModeOf(entry.path().string()), keeps ? 0600u : 0644u) << entry.path();
    EXPECT_GT(fs::file_size(entry.path()), 0u) << name;
    ++seen;
  }
  EXPECT_GE(seen, atLeast) << Joined(Files(folder));
}

class OutputModes : public ::testing::TestWithParam<mode_t> {
 protected:
  // The program run under the umask of the case.
  testsupport::CommandResult Run(const std::vector<std::string>& variables) {
    const mode_t kept = ::umask(GetParam());
    auto result = RunFolinar(dir / "home", variables);
    ::umask(kept);
    return result;
  }
  void SetUp() override { fs::create_directories(dir / "home/Documents"); }
  TempDir dir;
};

TEST_P(OutputModes, SplitPartsOneRule) {
  const std::string out = dir / "out";
  fs::create_directories(out);
  const std::string input = MakeWordsPdf(dir / "report.pdf", {"One", "Two", "Three"});
  MakeStanding(out + "/(1).pdf", "Old");
  testsupport::WriteFile(dir / "split.cfs", SplitEveryPageSettings(out, true));
  auto run = Run({"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + dir / "split.cfs", "FOLINAR_INPUT_FILE=" + input});
  ASSERT_EQ(run.status, kDone) << run.err;
  EXPECT_EQ(Files(out), (std::vector<std::string>{"(1).pdf", "(2).pdf", "_.pdf"}));
  EXPECT_EQ(testsupport::FirstWordsOfPages(out + "/(1).pdf"), "Two");
  ExpectModes(out, {"(1).pdf"}, 3);
}

// The index files of a split and what they need beside them (a style
// sheet, a script and two pictures copied from the plug-in's folder); a
// style sheet that stood there is replaced and keeps its mode.
TEST_P(OutputModes, SplitIndexFilesOneRule) {
  const std::string out = dir / "out";
  fs::create_directories(out);
  const std::string input = MakeWordsPdf(dir / "report.pdf", {"One", "Two"});
  testsupport::WriteFile(out + "/folinar.css", "/* a user's own */\n");
  ASSERT_EQ(::chmod((out + "/folinar.css").c_str(), 0600), 0);
  testsupport::WriteFile(dir / "split.cfs", Settings(R"("SplitMode": { "int": 0 }, "Settings": { "cab": {
      "SecuritySettings": { "cab": {} },
      "FilenameSettings": { "cab": { "OutPutFolderW": { "text": ")" +
                                                     out + R"(" } } },
      "OutputSettings": { "cab": { "EqualPagesNumber": { "int": 1 }, "CreateHTMLIndex": { "bool": true } } } } })"));
  auto run = Run({"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + dir / "split.cfs", "FOLINAR_INPUT_FILE=" + input});
  ASSERT_EQ(run.status, kDone) << run.err;
  const auto names = Files(out);
  for (const char* name : {"report.pdf_treeindex.htm", "folinar.css", "folinar.js", "oopen.png", "oclose.png"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " in " << Joined(names);
  EXPECT_NE(testsupport::ReadFile(out + "/folinar.css"), "/* a user's own */\n");
  ExpectModes(out, {"folinar.css"}, 10);
}

TEST_P(OutputModes, ControlFileOutputAndReportOneRule) {
  const std::string out = dir / "out", in = dir / "in";
  fs::create_directories(out);
  fs::create_directories(in);
  MakeWordsPdf(in + "/report.pdf", {"Merged"});
  MakeStanding(out + "/old.pdf", "Old");
  testsupport::WriteFile(dir / "jobs.txt", "inputfolder=" + in + "\noutputfolder=" + out +
                                               "\noverwrite=yes\nreport.pdf,>merged\nreport.pdf,>old\n");
  auto run = Run({"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + dir / "jobs.txt"});
  ASSERT_EQ(run.status, kDone) << run.err;
  EXPECT_EQ(Files(out), (std::vector<std::string>{".folinar-merged", "ReportFile.htm", "merged.pdf", "old.pdf"}));
  EXPECT_EQ(testsupport::FirstWordsOfPages(out + "/old.pdf"), "Merged");
  ExpectModes(out, {"old.pdf"}, 3);
}

TEST_P(OutputModes, ExtractionReportsAndListingsOneRule) {
  const std::string out = dir / "out";
  fs::create_directories(out);
  testsupport::WriteFile(dir / "a.txt", "note\n");
  MakeWordsPdf(dir / "cover.pdf", {"Cover"});
  // An archive, whose files are unpacked beside it, in folders of their own.
  auto zipped = testsupport::Run({testsupport::Python(), "-c",
                                  "import sys, zipfile\n"
                                  "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                  "  z.writestr('top.txt', 'top\\n'); z.writestr('in/deep/down.txt', 'down\\n')\n",
                                  dir / "b.zip"});
  ASSERT_EQ(zipped.status, 0) << zipped.err;
  auto made = testsupport::Run({"qpdf", dir / "cover.pdf", "--add-attachment", dir / "a.txt", "--", "--add-attachment",
                                dir / "b.zip", "--", dir / "folio.pdf"});
  ASSERT_EQ(made.status, 0) << made.err;
  testsupport::WriteFile(dir / "answers.json", R"({"files": [[")" + dir / "folio.pdf" + R"("]], "folders": [")" + out +
                                                   R"("], "messages": ["IDNO"]})");
  const mode_t kept = ::umask(GetParam());
  auto run =
      testsupport::Run(testsupport::UnderLimit({testsupport::BinDir() + "/folinar", "--menu", "CRVT:AutoExtractPackage",
                                                "--answers", dir / "answers.json", "--quit"}),
                       {"XDG_CONFIG_HOME=" + dir / "home", "HOME=" + dir / "home", "PATH=/usr/bin:/bin",
                        "XDG_DOCUMENTS_DIR=" + dir / "home/Documents"});
  ::umask(kept);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto names = Files(out);
  for (const char* name : {"PDF Portfolio Extraction Report.htm", "PDF Portfolio Extraction Report.csv", "LoadFile.txt",
                           "folio.pdf.report.csv", "folio.pdf.report.xml"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " in " << Joined(names);
  EXPECT_EQ(testsupport::ReadFile(out + "/b.zip.fld/in/deep/down.txt"), "down\n");
  ExpectModes(out, {}, 9);
}

INSTANTIATE_TEST_SUITE_P(Umasks, OutputModes, ::testing::Values(022, 077, 0));

}  // namespace
