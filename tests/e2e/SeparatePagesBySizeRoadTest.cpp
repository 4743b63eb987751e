// Separating pages of different size through the host program: the files
// written into the Documents folder, read by pdfinfo -box and pdftotext;
// one size refused; refusals and Cancel change nothing; the settings kept
// for the next process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

using testsupport::TempDir;

namespace {

// Pages by the sizes given as "WxH" arguments, each with "PageN".
const char kSizes[] =
    "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
    "for i, s in enumerate(sys.argv[2:], 1):\n"
    "    w, h = map(float, s.split('x')); c.setPageSize((w, h)); c.drawString(20, 20, 'Page%d' % i); c.showPage()\n"
    "c.save()\n";

// Gives the entry names in sorted order, since directory iteration has no fixed order and the
// tests compare whole lists. A folder that doesn't exist yields an empty list, so a Documents
// folder that was never created counts as zero files.
std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(folder)) return names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Finds each "Page" in the extracted text and takes it up to the next space, newline or form feed,
// the mark pdftotext puts after a page. Pages 1 and 2 of a file thus come back as "Page1 Page2",
// which shows both which source pages it holds and their order.
std::string Words(const std::string& pdf) {
  auto text = testsupport::Run({"pdftotext", pdf, "-"}).out;
  std::string out;
  for (size_t at = text.find("Page"); at != std::string::npos; at = text.find("Page", at + 1))
    out += (out.empty() ? "" : " ") + text.substr(at, text.find_first_of(" \n\f", at) - at);
  return out;
}

// Make has to come before Run, because Run opens whatever input names. Each test gets its own dir
// and home, while runs within one test share home, so settings written by one process are there
// for the next.
class SeparateBySizeRoad : public ::testing::Test {
 protected:
  // Writes over the same report.pdf on every call and keeps its bytes in original for a later
  // comparison.
  void Make(const std::vector<std::string>& sizes) {
    input = dir / "report.pdf";
    std::vector<std::string> argv = {testsupport::Python(), "-c", kSizes, input};
    argv.insert(argv.end(), sizes.begin(), sizes.end());
    ASSERT_EQ(testsupport::Run(argv).status, 0);
    original = testsupport::ReadFile(input);
  }
  // Numbers the answers file by run, answers1.json, then answers2.json, so an earlier one is not
  // overwritten. The environment keeps both the configuration and the Documents folder inside
  // home.
  testsupport::CommandResult Run(const std::vector<std::string>& commands, const std::string& answers) {
    const std::string file = dir / ("answers" + std::to_string(++runs) + ".json");
    testsupport::WriteFile(file, answers);
    std::vector<std::string> argv = {testsupport::BinDir() + "/folinar", "--open", input};
    argv.insert(argv.end(), commands.begin(), commands.end());
    argv.insert(argv.end(), {"--answers", file, "--quit"});
    return testsupport::Run(argv, {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                                   "XDG_DOCUMENTS_DIR=" + documents()});
  }
  std::string documents() const { return home / "Documents"; }
  std::string HostLog() { return testsupport::ReadFile(home / "Corvantis/Folinar/folinar-host.log"); }

  TempDir dir;
  TempDir home;
  std::string input;
  std::string original;
  int runs = 0;
};

// Accepts the settings as the dialog opens with them, so what a run does depends on what home
// already holds.
const char kSeparate[] = R"json({ "dialogs": [
    { "dialog": "IDD_SEPARATE_PAGES", "actions": [ { "click": "IDOK" } ] },
    { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ] })json";

TEST_F(SeparateBySizeRoad, LetterAndLandscapeMakeTwoNamedFiles) {
  Make({"612x792", "612x792", "612x792", "792x612", "612x792"});
  auto run = Run({"--menu", "CRVT:FolinarSeparatePagesByPageSize"}, kSeparate);
  ASSERT_EQ(run.status, 0) << run.err << HostLog();
  const std::string portrait = "report - Letter (8.5 x 11 in).pdf";
  const std::string landscape = "report - Letter (8.5 x 11 in) Landscape.pdf";
  // The landscape name sorts first: after the shared "in)" it has a space, which comes before the
  // dot of ".pdf". Page 5 is expected in the portrait file although page 4 stands between, so
  // pages are gathered over the whole document, not by consecutive runs.
  ASSERT_EQ(Files(documents()), (std::vector<std::string>{landscape, portrait}));
  for (const auto& [name, words, box] :
       {std::tuple<std::string, std::string, std::string>{portrait, "Page1 Page2 Page3 Page5", "612.00"},
        std::tuple<std::string, std::string, std::string>{landscape, "Page4", "792.00"}}) {
    const std::string path = documents() + "/" + name;
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", path}).status, 0) << name;
    EXPECT_EQ(Words(path), words) << name;
    auto info = testsupport::Run({"pdfinfo", "-box", path}).out;
    const size_t at = info.find("CropBox:");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_NE(info.substr(at, 80).find(box), std::string::npos) << info;
  }
  // Compared inside EXPECT_TRUE so that a failure doesn't print the bytes of two PDFs.
  EXPECT_TRUE(testsupport::ReadFile(input) == original);
}

TEST_F(SeparateBySizeRoad, FivePointsApartIsOneSizeSixIsTwo) {
  // Against 612x792, 617x797 is 5 points off in both directions and must give no files; 618x792 is
  // 6 points off in width alone and must give two.
  struct Case {
    std::string second;
    size_t files;
  } cases[] = {{"617x797", 0}, {"618x792", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    // Both cases write to the same folder, so files left by one would be counted in the next.
    std::filesystem::remove_all(documents());
    Make({"612x792", c.second, "612x792"});
    auto run = Run({"--menu", "CRVT:FolinarSeparatePagesByPageSize"}, kSeparate);
    ASSERT_EQ(run.status, 0) << run.err;
    if (c.files == 0) {
      EXPECT_NE(run.err.find("This document contains pages of the same size. It cannot be separated by page size."),
                std::string::npos)
          << run.err;
    }
    EXPECT_EQ(Files(documents()).size(), c.files);
  }
}

TEST_F(SeparateBySizeRoad, RefusalsAndCancelChangeNothing) {
  Make({"612x792", "792x612"});
  const std::string one = dir / "one.pdf";
  testsupport::MakePdf(one, 1);
  const std::string locked = dir / "locked.pdf";
  // The user password is empty, so the file opens without asking, but its permissions deny
  // extraction. It is made from input, so this must run before the loop points input elsewhere.
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--extract=n", "--", input, locked}).status, 0);
  struct Case {
    std::string file;
    std::string answers;
    std::string alert;  // empty: no alert expected, the dialog cancelled
  } cases[] = {
      {input,
       R"json({ "dialogs": [ { "dialog": "IDD_SEPARATE_PAGES", "actions": [ { "click": "IDCANCEL" } ] } ] })json", ""},
      {one, "{}", ""},
      {locked, "{}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Run opens input, so each case replaces it; the comparison then needs the bytes read here, as
    // original still holds those of report.pdf.
    input = c.file;
    const std::string before = testsupport::ReadFile(c.file);
    auto run = Run({"--menu", "CRVT:FolinarSeparatePagesByPageSize"}, c.answers);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(testsupport::ReadFile(c.file) == before);
    EXPECT_TRUE(Files(documents()).empty());
    // The report.pdf case is left out because its answers do open a dialog and cancel it.
    if (c.file != dir / "report.pdf") {
      EXPECT_EQ(run.err.find("dialog 293"), std::string::npos) << run.err;
    }
  }
}

TEST_F(SeparateBySizeRoad, TheNextProcessKeepsTheSettings) {
  Make({"612x792", "612x792", "792x612"});
  const std::string out = dir / "out";
  auto run = Run({"--menu", "CRVT:FolinarSeparatePagesByPageSize"},
                 R"json({ "dialogs": [
      { "dialog": "IDD_SEPARATE_PAGES", "actions": [ { "set": "IDC_SPS_OUTPUT_FOLDER", "text": ")json" +
                     out +
                     R"json(/" }, { "check": "IDC_SPS_PAD" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ] })json");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(Files(out).size(), 2u);
  // With the first run's files gone, the two counted below can only come from the second process.
  std::filesystem::remove_all(out);
  // The second process is only told OK: the folder and the padding it
  // uses come from the settings file.
  run = Run({"--menu", "CRVT:FolinarSeparatePagesByPageSize"}, kSeparate);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(Files(out).size(), 2u) << run.err;
  // Only one of the three source pages is landscape, so two pages in this file show that the
  // padding ticked in the first run was still in force.
  auto info = testsupport::Run({"pdfinfo", out + "/report - Letter (8.5 x 11 in) Landscape.pdf"}).out;
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  // Neither run may fall back to Documents, which shows that the second one used the remembered
  // folder.
  EXPECT_TRUE(Files(documents()).empty());
}

}  // namespace
