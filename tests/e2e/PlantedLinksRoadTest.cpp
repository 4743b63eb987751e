// Symbolic links that someone put in an output folder under the names a run
// writes (index files, the split's error log, the merge ledger, reports,
// the run log), each pointing at a user's file elsewhere: the run never
// writes, empties or appends to that file. A file the run writes anew
// replaces the link with a file of its own; the run log, which is appended
// to, is refused with a reason and a failing status. Through the host
// program, in its command mode and from the split dialog; the inputs and
// the links' targets keep their bytes, the PDF outputs pass qpdf --check.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CommandModeSupport.h"
#include "TestSupport.h"

using testsupport::TempDir;
using namespace commandmode;
namespace fs = std::filesystem;

namespace {

using testsupport::Contains;

// The names a split of in.pdf with "Create HTML index file" writes into its
// output folder besides the parts.
const std::vector<std::string> kIndexNames = {
    "in.pdf_index.htm", "in.pdf_treeindex.htm", "in.pdf_index.txt", "in.pdf_filelist.txt",
    "folinar.css",      "folinar.js",           "oopen.png",        "oclose.png"};

class PlantedLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    input = MakeWordsPdf(cfg / "in.pdf", {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"});
    inputBytes = testsupport::ReadFile(input);
  }
  void TearDown() override {
    EXPECT_EQ(testsupport::ReadFile(input), inputBytes) << "the input is unchanged";
    for (const auto& [target, bytes] : targets)
      EXPECT_EQ(testsupport::ReadFile(target), bytes) << target << ", a planted link's target, is unchanged";
  }

  std::string Folder(const std::string& name) {
    fs::create_directories(cfg / name);
    return cfg / name;
  }
  // A link at folder/name to a user's file of its own outside the folder.
  void Plant(const std::string& folder, const std::string& name) {
    const std::string target = elsewhere / (folder.substr(folder.rfind('/') + 1) + "-" + name + ".thesis");
    testsupport::WriteFile(target, "a user's thesis, not to be touched: " + name + "\n");
    targets[target] = testsupport::ReadFile(target);
    ASSERT_EQ(::symlink(target.c_str(), (folder + "/" + name).c_str()), 0) << name;
    // A run does not replace what changed after it began; the link was
    // there before.
    testsupport::WaitUntilAProcessStartedNowBeginsAfter(folder + "/" + name);
  }
  // Each name is now a regular file of the run's, and no temporary file of
  // a write is left beside it.
  void ExpectReplaced(const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      struct stat st {};
      ASSERT_EQ(::lstat((folder + "/" + name).c_str(), &st), 0) << name;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << name << " is a file of the run, no longer the link";
      EXPECT_GT(st.st_size, 0) << name;
    }
    for (const std::string& name : Files(folder))
      EXPECT_FALSE(Contains(name, ".folinar-tmp-") || Contains(name, ".folinar-part-")) << name << " is left";
  }
  std::vector<std::string> Pdfs(const std::string& folder) {
    std::vector<std::string> pdfs;
    for (const std::string& name : Files(folder))
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) pdfs.push_back(name);
    return pdfs;
  }
  // The split profile of the manual into `out`, with the index files on
  // and, when given, entries added to its first output document.
  std::string Profile(const std::string& out, const std::string& docEntries = "") {
    std::string profile = Replaced(Blocks("split-settings.md", "json").at(0), "/home/zoe/Split", out);
    profile = Replaced(profile, R"("TransferBookmarks": { "bool": true })",
                       R"("TransferBookmarks": { "bool": true }, "CreateHTMLIndex": { "bool": true })");
    if (!docEntries.empty())
      profile = Replaced(profile, R"("TitleW": { "text": "Cover letter" },)",
                         R"("TitleW": { "text": "Cover letter" }, )" + docEntries + ",");
    const std::string path = cfg / ("profile" + std::to_string(++profiles) + ".cfs");
    testsupport::WriteFile(path, profile);
    return path;
  }

  TempDir cfg;        // input, settings and the output folders
  TempDir elsewhere;  // the users' files the links point at
  TempDir home;
  std::string input, inputBytes;
  std::map<std::string, std::string> targets;
  int profiles = 0;
};

// The index files of a command-mode split, each standing as a link.
TEST_F(PlantedLinks, SplitIndexFilesReplaceLinksInTheOutputFolder) {
  const std::string out = Folder("out");
  for (const std::string& name : kIndexNames) Plant(out, name);
  auto r = RunFolinar(home.path(),
                      {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + Profile(out), "FOLINAR_INPUT_FILE=" + input});
  EXPECT_EQ(r.status, kDone) << r.err;
  ExpectReplaced(out, kIndexNames);
  const std::vector<std::string> pdfs = Pdfs(out);
  ASSERT_EQ(pdfs.size(), 2u) << Joined(Files(out));
  for (const std::string& pdf : pdfs) EXPECT_TRUE(QpdfCheck(out + "/" + pdf)) << pdf;
  EXPECT_TRUE(Contains(testsupport::ReadFile(out + "/in.pdf_index.htm"), "Output documents:"));
  EXPECT_EQ(testsupport::ReadFile(out + "/in.pdf_filelist.txt"), "\xEF\xBB\xBF" + pdfs[0] + "\n" + pdfs[1] + "\n");
  for (const char* support : {"folinar.css", "folinar.js", "oopen.png", "oclose.png"})
    EXPECT_EQ(testsupport::ReadFile(out + "/" + support),
              testsupport::ReadFile(testsupport::SourceDir() + "/plugin/resources/" + support))
        << support << " is the installed file";
}

// The split's error log (an e-mail that cannot go out: its To holds a line
// break) standing as a link.
TEST_F(PlantedLinks, SplitErrorLogReplacesALinkInTheOutputFolder) {
  fs::create_directories(home / "Corvantis/Folinar");
  testsupport::WriteFile(home / "Corvantis/Folinar/Profile.ini",
                         "[Mail]\nFrom=Records <records@example.org>\nSmtpServer=127.0.0.1\nSmtpSecurity=none\n"
                         "SmtpPort=9\nSmtpTimeout=5\n");
  const std::string out = Folder("out");
  Plant(out, "in_split_errors.txt");
  const std::string mail = R"("Properties": { "cab": { "NumItems": { "int": 6 },
      "0": { "text": "email:enable" }, "1": { "text": "yes" }, "2": { "text": "email:gui" }, "3": { "text": "no" },
      "4": { "text": "email:to" }, "5": { "text": "boss@example.org\r\nBcc: spy@example.org" } } })";
  auto r = RunFolinar(
      home.path(), {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + Profile(out, mail), "FOLINAR_INPUT_FILE=" + input});
  EXPECT_EQ(r.status, kFailed) << r.err;
  ExpectReplaced(out, {"in_split_errors.txt"});
  EXPECT_TRUE(Contains(testsupport::ReadFile(out + "/in_split_errors.txt"), "was not sent:"))
      << testsupport::ReadFile(out + "/in_split_errors.txt");
  const std::vector<std::string> pdfs = Pdfs(out);
  ASSERT_EQ(pdfs.size(), 2u) << Joined(Files(out));
  for (const std::string& pdf : pdfs) EXPECT_TRUE(QpdfCheck(out + "/" + pdf)) << pdf;
}

// A person's split from the dialog, "Create HTML index file" ticked, into a
// folder with the links.
TEST_F(PlantedLinks, SplitFromTheDialogReplacesLinksInTheOutputFolder) {
  const std::string out = Folder("chosen");
  for (const std::string& name : kIndexNames) Plant(out, name);
  const std::string answers = cfg / "answers.json";
  testsupport::WriteFile(answers, R"({ "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, { "click": "IDC_SS_MODE_EQUAL" },
          { "set": "IDC_SS_PAGES_EACH", "text": "3" }, { "click": "IDC_SS_OUTPUT_OPTIONS" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_OUTPUT_OPTIONS", "actions": [ { "check": "IDC_OO_1131" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
      "folders": [ ")" + out + R"(" ] })");
  auto r = testsupport::Run(testsupport::UnderLimit({testsupport::BinDir() + "/folinar", "--open", input, "--menu",
                                                     "CRVT:Folinar", "--answers", answers, "--quit"}),
                            {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                             "XDG_DOCUMENTS_DIR=" + (home / "Documents")});
  EXPECT_EQ(r.status, 0) << r.err;
  ExpectReplaced(out, kIndexNames);
  const std::vector<std::string> pdfs = Pdfs(out);
  ASSERT_EQ(pdfs.size(), 2u) << Joined(Files(out));
  for (const std::string& pdf : pdfs) EXPECT_TRUE(QpdfCheck(out + "/" + pdf)) << pdf;
  EXPECT_TRUE(Contains(testsupport::ReadFile(out + "/in.pdf_treeindex.htm"), "Output documents:"));
}

// A control-file merge whose folder holds the ledger of merged outputs and
// the report as links, under run logs of several kinds: the ledger and the
// report replace their links; a run log that is a link is not appended to,
// the run says so and fails; a log sent to /dev/null is taken.
TEST_F(PlantedLinks, MergeLedgerAndReportReplaceLinksAndALinkedRunLogFails) {
  struct Case {
    const char* what;
    bool logIsLink;
    std::string log;  // empty: a link in the output folder
    int status;
  } cases[] = {
      {"a run log of its own", false, "", kDone},
      {"a run log sent to /dev/null", false, "/dev/null", kDone},
      {"a run log that is a link", true, "", kFailed},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = Folder("merged" + std::to_string(++run));
    Plant(out, ".folinar-merged");
    Plant(out, "ReportFile.htm");
    std::string log = c.log.empty() ? out + "/run.log" : c.log;
    if (c.logIsLink) Plant(out, "run.log");
    const std::string control = cfg / ("jobs" + std::to_string(run) + ".txt");
    testsupport::WriteFile(control, "overwrite=yes\r\ninputfolder=" + cfg.path() + "\r\noutputfolder=" + out +
                                        "\r\nreportfile=" + out + "/ReportFile.htm\r\n>Both.pdf, in.pdf, in.pdf\r\n");
    auto r = RunFolinar(home.path(),
                        {"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + control, "FOLINAR_LOG_FILE=" + log});
    EXPECT_EQ(r.status, c.status) << r.err;
    ExpectReplaced(out, {".folinar-merged", "ReportFile.htm"});
    EXPECT_TRUE(Contains(testsupport::ReadFile(out + "/.folinar-merged"), "\tBoth.pdf\n"))
        << testsupport::ReadFile(out + "/.folinar-merged");
    EXPECT_TRUE(Contains(testsupport::HtmlText(out + "/ReportFile.htm"), "Merge Files Using Control File"));
    EXPECT_TRUE(QpdfCheck(out + "/Both.pdf"));
    EXPECT_EQ(Pages(out + "/Both.pdf"), 12);
    if (c.logIsLink) {
      EXPECT_TRUE(Contains(r.err, "Failed to write the log file: " + log)) << r.err;
      struct stat st {};
      EXPECT_TRUE(::lstat(log.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << "the link stays as it was";
    } else if (c.log.empty()) {
      EXPECT_TRUE(Has(LogLines(log), "Batch processing mode: MergeControlFile")) << testsupport::ReadFile(log);
    }
  }
}

}  // namespace
