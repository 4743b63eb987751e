// Renaming PDF files from their content through the host program, by the
// menu item and by the toolbar button: the components composed through the
// answers file, the files picked, one proposed name corrected in the review
// grid, and "Rename"; the files on disk checked by name and by md5sum, the
// settings file written and opening the next run, and runs cancelled at
// each step renaming nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// Each file says its invoice number at the top of page 1; the two "dup"
// files say the same one.
const char kFixture[] =
    "import sys\n"
    "from reportlab.pdfgen import canvas\n"
    "for path, number in zip(sys.argv[1::2], sys.argv[2::2]):\n"
    "    c = canvas.Canvas(path)\n"
    "    c.drawString(72, 760, 'Invoice INV-%s' % number)\n"
    "    c.drawString(72, 700, 'Body of ' + path.split('/')[-1])\n"
    "    c.showPage()\n"
    "    c.save()\n";

const std::vector<std::pair<std::string, std::string>> kInputs = {
    {"a.pdf", "1001"}, {"b.pdf", "1002"}, {"dup1.pdf", "2000"}, {"dup2.pdf", "2000"}, {"report.pdf", "3000"}};

class RenameRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    in = dir / "in";
    fs::create_directory(in);
    std::vector<std::string> argv = {testsupport::Python(), "-c", kFixture};
    for (const auto& [name, number] : kInputs) {
      argv.push_back(in + "/" + name);
      argv.push_back(number);
    }
    auto made = testsupport::Run(argv);
    ASSERT_EQ(made.status, 0) << made.err;
    before = Md5s();
  }

  std::string FilesAnswer() const {
    std::string list;
    for (const auto& [name, number] : kInputs)
      list += std::string(list.empty() ? "" : ", ") + "\"" + in + "/" + name + "\"";
    return "[" + list + "]";
  }

  testsupport::CommandResult Run(const std::vector<std::string>& commands, const std::string& answers) {
    const std::string file = dir / ("answers" + std::to_string(++runs) + ".json");
    testsupport::WriteFile(file, answers);
    std::vector<std::string> argv = {testsupport::BinDir() + "/folinar"};
    argv.insert(argv.end(), commands.begin(), commands.end());
    argv.insert(argv.end(), {"--answers", file, "--quit"});
    return testsupport::Run(argv, {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                                   "XDG_DOCUMENTS_DIR=" + (home / "Documents")});
  }

  std::map<std::string, std::string> Md5s() const {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(in)) {
      auto r = testsupport::Run({"md5sum", entry.path().string()});
      out[entry.path().filename().string()] = r.out.substr(0, 32);
    }
    return out;
  }
  static std::multiset<std::string> Values(const std::map<std::string, std::string>& m) {
    std::multiset<std::string> out;
    for (const auto& [k, v] : m) out.insert(v);
    return out;
  }

  std::string HostLog() { return testsupport::ReadFile(home / "Corvantis/Folinar/folinar-host.log"); }
  std::string SettingsFile() const { return home / "Corvantis/Folinar/AutoRenameFiles.cfg"; }

  TempDir dir;
  TempDir home;
  std::string in;
  std::map<std::string, std::string> before;
  int runs = 0;
};

// The search component is composed through the dialogs; the picker gets the
// five files; row 4 (report.pdf) is corrected to "Report.txt".
std::string FullRun(const std::string& files, const char* finalQuestionAnswer = "IDNO") {
  return std::string(R"json({
  "dialogs": [
    { "dialog": "IDD_AUTO_RENAME", "actions": [ { "click": "IDC_AR_ADD" }, { "click": "IDOK" } ] },
    { "dialog": "IDD_SELECT_NAME_PART_RENAME", "actions": [ { "check": "IDC_ADD_KIND_1258" }, { "click": "IDOK" } ] },
    { "dialog": "IDD_TEXT_SEARCH_FORMAT",
      "actions": [ { "set": "IDC_TS_PATTERN_1531", "text": "INV-[0-9]+" }, { "check": "IDC_TS_REGEX" }, { "click": "IDOK" } ] },
    { "dialog": "IDD_ADD_FILES", "actions": [ { "click": "IDC_ADD_FILES_FILES" }, { "click": "IDOK" } ] },
    { "dialog": "IDD_SPREADSHEET",
      "actions": [ { "set": "IDC_SPREADSHEET_GRID", "row": 4, "column": 1, "text": "Report.txt" }, { "click": "IDOK" } ] }
  ],
  "files": [ )json") +
         files + R"json( ],
  "messages": [ { "answer": ")json" +
         finalQuestionAnswer + R"json(", "contains": "have been renamed" } ]
})json";
}

TEST_F(RenameRoad, NamesFromContentCorrectedInTheGridAreApplied) {
  for (const char* how : {"--menu", "--button"}) {
    SCOPED_TRACE(how);
    if (std::string(how) == "--button") {
      // Put the inputs back and start without remembered settings.
      for (const auto& entry : fs::directory_iterator(in)) fs::remove(entry.path());
      fs::remove(SettingsFile());
      SetUp();
    }
    const std::string command = std::string(how) == "--menu" ? "CRVT:FolinarAutoRename" : "CRVT:FolinarRenameFiles";
    auto run = Run({how, command}, FullRun(FilesAnswer()));
    ASSERT_EQ(run.status, 0) << run.err << HostLog();

    auto after = Md5s();
    std::vector<std::string> names;
    for (const auto& [k, v] : after) names.push_back(k);
    // Two inputs with one name lose nothing: the second one gets " (1)",
    // as every rename numbers a taken name (docs/auto-rename-settings.md).
    EXPECT_EQ(names, (std::vector<std::string>{"INV-1001.pdf", "INV-1002.pdf", "INV-2000 (1).pdf", "INV-2000.pdf",
                                               "Report.pdf"}))
        << HostLog();
    EXPECT_EQ(Values(after), Values(before));
    EXPECT_EQ(after["INV-1001.pdf"], before["a.pdf"]);
    EXPECT_EQ(after["Report.pdf"], before["report.pdf"]);
    // The renamed files are the inputs, readable as before.
    auto text = testsupport::Run({"pdftotext", in + "/Report.pdf", "-"});
    EXPECT_NE(text.out.find("Body of report.pdf"), std::string::npos);
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", in + "/INV-2000 (1).pdf"}).status, 0);

    const std::string log = HostLog();
    EXPECT_NE(log.find("5 file(s) out of 5 have been renamed."), std::string::npos) << log;
    EXPECT_NE(log.find("0 document(s) have been skipped or failed."), std::string::npos);
    EXPECT_TRUE(testsupport::FileExists(SettingsFile()));
  }
}

TEST_F(RenameRoad, SettingsFileOpensTheNextRunAndCancelRenamesNothing) {
  auto first = Run({"--menu", "CRVT:FolinarAutoRename"}, FullRun(FilesAnswer()));
  ASSERT_EQ(first.status, 0) << first.err;
  // Put the inputs back; the settings file stays.
  for (const auto& entry : fs::directory_iterator(in)) fs::remove(entry.path());
  SetUp();
  const std::string settings = testsupport::ReadFile(SettingsFile());
  EXPECT_NE(settings.find("INV-[0-9]+"), std::string::npos) << settings;

  // The dialog opens with the remembered component: OK is enabled at once.
  const std::string okOnly = R"json({ "dialog": "IDD_AUTO_RENAME", "actions": [ { "click": "IDOK" } ] })json";
  struct Case {
    const char* what;
    std::string answers;
    const char* lastDialog;  // the last dialog the run shows
  } cases[] = {
      {"settings cancelled",
       R"json({ "dialogs": [ { "dialog": "IDD_AUTO_RENAME", "actions": [ { "click": "IDCANCEL" } ] } ] })json",
       "IDD_AUTO_RENAME"},
      {"picker cancelled",
       R"json({ "dialogs": [ )json" + okOnly +
           R"json(, { "dialog": "IDD_ADD_FILES", "actions": [ { "click": "IDCANCEL" } ] } ] })json",
       "IDD_ADD_FILES"},
      {"grid cancelled",
       R"json({ "dialogs": [ )json" + okOnly +
           R"json(, { "dialog": "IDD_ADD_FILES", "actions": [ { "click": "IDC_ADD_FILES_FILES" }, { "click": "IDOK" } ] },
                { "dialog": "IDD_SPREADSHEET", "actions": [
                    { "set": "IDC_SPREADSHEET_GRID", "row": 0, "column": 1, "text": "Changed.pdf" }, { "click": "IDCANCEL" } ] } ],
             "files": [ )json" +
           FilesAnswer() + R"json( ] })json",
       "IDD_SPREADSHEET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t logged = HostLog().size();
    auto run = Run({"--button", "CRVT:FolinarRenameFiles"}, c.answers);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Md5s(), before);
    std::string log = HostLog();
    log = log.size() >= logged ? log.substr(logged) : log;
    EXPECT_NE(log.find(std::string("(") + c.lastDialog + ")"), std::string::npos) << log;
    EXPECT_EQ(log.find("have been renamed"), std::string::npos);
    EXPECT_EQ(log.find("(no answer"), std::string::npos) << log;
  }
  // The settings file is rewritten only by OK, with the same components.
  EXPECT_NE(testsupport::ReadFile(SettingsFile()).find("INV-[0-9]+"), std::string::npos);
}

}  // namespace
