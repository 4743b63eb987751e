// Setting up the watch folder through the host program: the setup sheet
// answered from an answers file by the menu command, the job written into
// the settings file of a fresh configuration folder at unload, loaded and
// started at the next start and written back unchanged; a cancelled sheet
// and a refused one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

using testsupport::ReadFile;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

class WatchFolderSetupRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"in", "out", "ok", "bad"}) fs::create_directory(dir / name);
  }
  // The host program under a time limit: a hang fails the test.
  testsupport::CommandResult Folinar(std::vector<std::string> args, const std::string& answers = "") {
    if (!answers.empty()) {
      const std::string file = dir / ("answers" + std::to_string(++runs) + ".json");
      testsupport::WriteFile(file, answers);
      args.insert(args.end(), {"--answers", file});
    }
    args.insert(args.begin(), testsupport::BinDir() + "/folinar");
    args.push_back("--quit");
    return testsupport::Run(testsupport::UnderLimit(args),
                            {"XDG_CONFIG_HOME=" + (home / "config"), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                             "XDG_DOCUMENTS_DIR=" + (home / "Documents")});
  }
  std::string Data() { return home / "config/Corvantis/Folinar"; }
  // The job's record in the settings file, one "key=value" line per entry
  // in key order, the extensions (kept in no particular order) as a sorted
  // list; empty when there is none.
  std::string Record() {
    auto r = testsupport::Run({testsupport::Python(), "-c",
                               "import json,sys\n"
                               "e=json.load(open(sys.argv[1]))['entries'].get('WatchFolderAutoRename')\n"
                               "if e:\n"
                               "  c=e['cab']\n"
                               "  x=c.pop('AllowedExtensions')['cab']\n"
                               "  print('AllowedExtensions=' + ' '.join(sorted(x[str(i)]['text'] for i in range(0, "
                               "x['NumItems']['int'], 2))))\n"
                               "  for k in sorted(c): print(k + '=' + json.dumps(c[k], sort_keys=True))\n",
                               Data() + "/Folinar.cfs"});
    return r.out;
  }
  std::string Report() { return testsupport::FileExists(dir / "report.txt") ? ReadFile(dir / "report.txt") : ""; }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  // The sheet: start flag, pacing, the four folders and the report file
  // chosen, a script and the formats to convert.
  std::string SetupAnswers(const std::string& output) {
    return R"({
  "dialogs": [ { "dialog": "Watch Folder Setup", "actions": [
    { "check": "IDC_WF_RUN" },
    { "select": "IDC_WF_INTERVAL", "text": "5 seconds" },
    { "click": "IDC_WF_INPUT_BROWSE" }, { "click": "IDC_WF_OUTPUT_BROWSE" },
    { "click": "IDC_WF_SUCCESS_BROWSE" }, { "click": "IDC_WF_FAILED_BROWSE" },
    { "click": "IDC_WF_REPORT_BROWSE" },
    { "select": "AFX_IDC_TAB_CONTROL", "text": "Convert to PDF" },
    { "set": "IDC_WC_FORMATS", "text": "JPG; png, TIFF" },
    { "select": "AFX_IDC_TAB_CONTROL", "text": "Scripting" },
    { "check": "IDC_WS_RUN_SCRIPT" },
    { "set": "IDC_WS_SCRIPT", "text": "this.info.Subject = 'watched';" },
    { "click": "IDOK" } ] } ],
  "folders": [ ")" +
           (dir / "in") + R"(", ")" + output + R"(", ")" + (dir / "ok") + R"(", ")" + (dir / "bad") + R"(" ],
  "files": [ ")" +
           (dir / "report.txt") + R"(" ]
})";
  }

  TempDir dir;
  TempDir home;
  int runs = 0;
};

TEST_F(WatchFolderSetupRoad, SetupIsSavedAtUnloadAndLoadedAtTheNextStart) {
  auto first = Folinar({"--menu", "CRVT:FolinarAutoRenameWatchFolder"}, SetupAnswers(dir / "out"));
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string record = Record();
  for (const std::string& line : std::vector<std::string>{
           "Run={\"bool\": true}", "TimeInterval={\"int\": 5}", "InputFolder={\"text\": \"" + (dir / "in") + "\"}",
           "OutputFolder={\"text\": \"" + (dir / "out") + "/\"}", "SuccessFolder={\"text\": \"" + (dir / "ok") + "\"}",
           "FailedFolder={\"text\": \"" + (dir / "bad") + "\"}",
           "ReportFile={\"text\": \"" + (dir / "report.txt") + "\"}", std::string("RunScript={\"bool\": true}"),
           std::string("Script={\"text\": \"this.info.Subject = 'watched';\"}")})
    EXPECT_NE(record.find(line + "\n"), std::string::npos) << line << "\n" << record;
  EXPECT_NE(record.find("AllowedExtensions=jpg png tiff\n"), std::string::npos) << record;
  // Valid and with the start flag: the job started after the sheet.
  EXPECT_EQ(Count(Report(), "WatchFolder Job (Auto-Rename PDF Files) started."), 1u) << Report();

  // The next start loads the job and starts it; unload writes it back as
  // it was.
  auto second = Folinar({});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(Count(Report(), "WatchFolder Job (Auto-Rename PDF Files) started."), 2u) << Report();
  // Loading points the job at its renaming settings file; nothing else
  // changes.
  const std::string renaming = "AutoRenameSettings={\"text\": \"\"}\n";
  const std::string loaded = Record();
  std::string expected = record;
  ASSERT_NE(expected.find(renaming), std::string::npos) << record;
  expected.replace(
      expected.find(renaming), renaming.size(),
      "AutoRenameSettings={\"text\": \"" + home.path() + "/config/Corvantis/Folinar/WatchFolderAutoRename.cfg\"}\n");
  EXPECT_EQ(loaded, expected);

  // A sheet changed and then cancelled leaves the job as it was.
  auto cancelled = Folinar({"--menu", "CRVT:FolinarAutoRenameWatchFolder"}, R"({
  "dialogs": [ { "dialog": "Watch Folder Setup", "actions": [
    { "check": "IDC_WF_RUN", "state": false },
    { "select": "IDC_WF_INTERVAL", "text": "60 seconds" },
    { "click": "IDC_WF_DEFAULTS" },
    { "click": "IDCANCEL" } ] } ] })");
  ASSERT_EQ(cancelled.status, 0) << cancelled.err;
  EXPECT_EQ(Record(), loaded);
}

TEST_F(WatchFolderSetupRoad, OutputInsideTheInputIsRefusedAndNothingStarts) {
  fs::create_directory(dir / "in/converted");
  auto r = Folinar({"--menu", "CRVT:FolinarAutoRenameWatchFolder"}, SetupAnswers(dir / "in/converted"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string message = "Folders " + (dir / "in") + " and " + (dir / "in/converted") +
                              "/ must not be the same folder or lie inside one another.";
  EXPECT_NE(testsupport::HostLog(home / "config").find(message), std::string::npos)
      << testsupport::HostLog(home / "config");
  EXPECT_EQ(Count(Report(), "started."), 0u) << Report();
}

// The answers file of docs/watch-folder.md run by the command the page
// gives, its folders moved here: the job it describes is set up, started
// and kept.
TEST_F(WatchFolderSetupRoad, TheDocumentedAnswersSetUpTheJob) {
  const std::string page = ReadFile(testsupport::SourceDir() + "/docs/watch-folder.md");
  const size_t intro = page.find("Without a person at the screen");
  ASSERT_NE(intro, std::string::npos);
  const size_t start = page.find("```json\n", intro);
  ASSERT_NE(start, std::string::npos);
  std::string answers = page.substr(start + 8, page.find("```", start + 8) - start - 8);
  ASSERT_NE(page.find("    folinar --menu CRVT:FolinarAutoRenameWatchFolder --answers setup.json --quit\n", start),
            std::string::npos);
  const std::pair<std::string, std::string> moved[] = {{"/srv/scan/in", dir / "in"},
                                                       {"/srv/scan/out", dir / "out"},
                                                       {"/srv/scan/done", dir / "ok"},
                                                       {"/srv/scan/failed", dir / "bad"},
                                                       {"/srv/scan/report.txt", dir / "report.txt"}};
  for (const auto& [from, to] : moved) {
    const size_t at = answers.find("\"" + from + "\"");
    ASSERT_NE(at, std::string::npos) << from;
    answers.replace(at + 1, from.size(), to);
  }
  auto r = Folinar({"--menu", "CRVT:FolinarAutoRenameWatchFolder"}, answers);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string record = Record();
  for (const std::string& line : std::vector<std::string>{
           "AllowedExtensions=jpg png tif tiff", "Run={\"bool\": true}", "TimeInterval={\"int\": 5}",
           "InputFolder={\"text\": \"" + (dir / "in") + "\"}", "OutputFolder={\"text\": \"" + (dir / "out") + "/\"}",
           "SuccessFolder={\"text\": \"" + (dir / "ok") + "\"}", "FailedFolder={\"text\": \"" + (dir / "bad") + "\"}",
           "ReportFile={\"text\": \"" + (dir / "report.txt") + "\"}"})
    EXPECT_NE(record.find(line + "\n"), std::string::npos) << line << "\n" << record;
  EXPECT_EQ(Count(Report(), "WatchFolder Job (Auto-Rename PDF Files) started."), 1u) << Report();
}

}  // namespace
