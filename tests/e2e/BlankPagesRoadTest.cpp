// Finding and deleting blank pages through the host program, by its menu
// item and its toolbar button, on reportlab, qpdf and raw-object files;
// the result read by qpdf, pdfinfo and pdftotext.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

using testsupport::TempDir;

namespace {

// Shared ground for the tests: Use puts a private copy of a PDF in place, Run drives the host
// program on it with scripted dialog answers, and Pages and PageNumbers then read the file back
// from disk. Because they read the disk, they see a deletion only after a "Save" command. Call
// Use, or set input, before Run. The generated PDFs are shared by the whole suite, while both
// folders and the answer counter are new for each test.
class BlankPagesRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixtures = new TempDir;
    // The script writes its PDFs into the folder given as its argument, once for all tests. If it
    // fails, its error text is shown here.
    auto r = testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/blank_page_fixtures.py", fixtures->path()});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void TearDownTestSuite() {
    delete fixtures;
    fixtures = nullptr;
  }

  // A fresh copy of a fixture as the input; its bytes are kept.
  void Use(const std::string& name) {
    input = dir / name;
    // The host gets the copy, not the shared fixture, so a save in one case cannot alter the input
    // of the next.
    original = testsupport::ReadFile(*fixtures / name);
    testsupport::WriteFile(input, original);
  }

  testsupport::CommandResult Run(const std::vector<std::string>& commands, const std::string& answers) {
    // Counting up gives each run its own answers file: answers1.json, then answers2.json. The exit
    // status is left to the caller, since some cases check only the messages.
    const std::string file = dir / ("answers" + std::to_string(++runs) + ".json");
    testsupport::WriteFile(file, answers);
    std::vector<std::string> args = {"--open", input};
    args.insert(args.end(), commands.begin(), commands.end());
    args.insert(args.end(), {"--answers", file, "--quit"});
    return testsupport::RunHost(args, home.path());
  }

  // The number each page prints ("Page N carries..."), "-" for a page
  // without it, joined by blanks.
  std::string PageNumbers() {
    // pdftotext ends each page with a form feed, so the last piece of the split is empty and is
    // dropped. A page whose text lacks the phrase still takes a place: pages 1, blank, 3 give "1 -
    // 3".
    const char* script =
        "import re, subprocess, sys\n"
        "t = subprocess.run(['pdftotext', sys.argv[1], '-'], capture_output=True, text=True).stdout\n"
        "print(' '.join((re.findall(r'Page (\\d+) carries', p) or ['-'])[0] for p in t.split('\\f')[:-1]))\n";
    auto r = testsupport::Run({testsupport::Python(), "-c", script, input});
    // Drops the final newline. With no output at all, npos + 1 wraps to 0 and the result is an
    // empty string.
    return r.out.substr(0, r.out.find_last_not_of('\n') + 1);
  }

  // stoi throws when qpdf prints no number, so an unreadable file fails the test instead of
  // counting as zero pages.
  int Pages() { return std::stoi(testsupport::Run({"qpdf", "--show-npages", input}).out); }

  static TempDir* fixtures;
  TempDir dir;
  TempDir home;
  std::string input;
  std::string original;
  int runs = 0;
};
TempDir* BlankPagesRoad::fixtures = nullptr;

// The settings dialog with the given actions before OK, the review list
// confirmed as it opens.
std::string Answers(const std::string& settings, const std::string& review = "") {
  // Both arguments are pasted in front of an OK click, so a non-empty one must end with a comma to
  // keep the JSON valid.
  return R"({ "dialogs": [ { "dialog": "IDD_DELETE_BLANK_PAGES", "actions": [ )" + settings +
         R"({ "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_PAGES", "actions": [ )" +
         review + R"({ "click": "IDOK" } ] } ] })";
}

// The blank pages of ten.pdf are 3, 4 and 9. The printed numbers reveal a wrong page going: if 3
// were deleted first and then position 4, the old page 5 would be lost. With odd pages only, 3 and
// 9 go and page 4 remains as the "-" between 2 and 5.
TEST_F(BlankPagesRoad, BlankPagesGoFromTheHighestDown) {
  struct Case {
    const char* what;
    const char* file;
    std::vector<std::string> commands;
    std::string answers;
    int deleted;
    // Empty skips the check of printed numbers; the page count is still compared.
    std::string left;  // the pages left, as PageNumbers gives them
  } cases[] = {
      {"menu, all pages", "ten.pdf", {"--menu", "CRVT:FolinarDeleteBlankPages"}, Answers(""), 3, "1 2 5 6 7 8 10"},
      {"button, odd pages only",
       "ten.pdf",
       {"--button", "CRVT:FolinarDeleteBlankPages"},
       Answers(R"({ "select": "IDC_DBP_SUBSET", "text": "Odd Pages Only" }, )"),
       2,
       "1 2 - 5 6 7 8 10"},
      {"one page unticked",
       "ten.pdf",
       {"--menu", "CRVT:FolinarDeleteBlankPages"},
       Answers("", R"({ "checkItem": "IDC_SP_PAGES", "index": 1, "state": false }, )"),
       2,
       "1 2 - 5 6 7 8 10"},
      {"current page",
       "ten.pdf",
       {"--page", "4", "--menu", "CRVT:FolinarDeleteBlankPages"},
       Answers(R"({ "check": "IDC_DBP_CURRENT_PAGE" }, )"),
       1,
       "1 2 - 5 6 7 8 - 10"},
      {"level 10 on a scan", "scan.pdf", {"--menu", "CRVT:FolinarDeleteBlankPages"}, Answers(""), 1, ""},
      {"raw objects", "raw.pdf", {"--menu", "CRVT:FolinarDeleteBlankPages"}, Answers(""), 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Use(c.file);
    std::vector<std::string> commands = c.commands;
    // Without this save the checks below would read the untouched copy.
    commands.insert(commands.end(), {"--menu", "Save"});
    auto run = Run(commands, c.answers);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Total number of blank pages deleted: " + std::to_string(c.deleted)), std::string::npos)
        << run.err;
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", input}).status, 0);
    // Counted on the shared fixture, because the input has already been overwritten. For ten.pdf
    // with three deletions, 10 - 3 = 7 pages must remain.
    const int before = std::stoi(testsupport::Run({"qpdf", "--show-npages", *fixtures / c.file}).out);
    EXPECT_EQ(Pages(), before - c.deleted);
    if (!c.left.empty()) {
      EXPECT_EQ(PageNumbers(), c.left);
    }
  }
}

TEST_F(BlankPagesRoad, InkLevelsOnAScanAndADarkPage) {
  // Level 40 also takes the scan with twenty specks; the printed page and
  // the almost black page stay whatever the level.
  // The sensitivity dialog opens from the settings dialog; its slider goes
  // from 10 to 40.
  std::string answers = R"({ "dialogs": [
      { "dialog": "IDD_DELETE_BLANK_PAGES", "actions": [ { "click": "IDC_DBP_SENSITIVITY" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_BLANK_IMAGE_SETTINGS", "actions": [ { "spin": "IDD_BLANK_IMAGE_SETTINGS_SLIDER", "by": 30 }, { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_PAGES", "actions": [ { "click": "IDOK" } ] } ] })";
  Use("scan.pdf");
  auto run = Run({"--menu", "CRVT:FolinarDeleteBlankPages", "--menu", "Save"}, answers);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Total number of blank pages deleted: 2"), std::string::npos) << run.err;
  // Two of the three pages go, one more than the default level takes in the test above.
  EXPECT_EQ(Pages(), 1);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", input}).status, 0);

  Use("dark.pdf");
  run = Run({"--menu", "CRVT:FolinarDeleteBlankPages"}, answers);
  EXPECT_NE(run.err.find("No blank pages have been found. Please change processing parameters and try again."),
            std::string::npos)
      << run.err;
  // Comparing inside EXPECT_TRUE keeps the PDF's raw bytes out of the failure message.
  EXPECT_TRUE(testsupport::ReadFile(input) == original);
}

TEST_F(BlankPagesRoad, RefusalsAndCancelsChangeNothing) {
  // Every page blank: the review offers them all, and nothing is deleted.
  Use("blank.pdf");
  // Save is requested even so, so that a wrongly deleted page would show in the count on disk.
  auto run = Run({"--menu", "CRVT:FolinarDeleteBlankPages", "--menu", "Save"}, Answers(""));
  EXPECT_NE(run.err.find("All pages are marked for deletion. Cannot delete all pages from the document."),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("Total number of blank pages deleted"), std::string::npos) << run.err;
  EXPECT_EQ(Pages(), 3);

  // One copy serves all three cases, since none of them saves; the bytes are compared after each
  // run.
  Use("ten.pdf");
  struct Case {
    const char* what;
    std::string answers;
  } cases[] = {
      {"settings cancelled",
       R"({ "dialogs": [ { "dialog": "IDD_DELETE_BLANK_PAGES", "actions": [ { "click": "IDCANCEL" } ] } ] })"},
      {"review cancelled", R"({ "dialogs": [ { "dialog": "IDD_DELETE_BLANK_PAGES", "actions": [ { "click": "IDOK" } ] },
                                            { "dialog": "IDD_SELECT_PAGES", "actions": [ { "click": "IDCANCEL" } ] } ] })"},
      {"deleted but not saved", Answers("")},
  };
  for (const Case& c : cases) {
    auto r = Run({"--menu", "CRVT:FolinarDeleteBlankPages"}, c.answers);
    EXPECT_EQ(r.status, 0) << c.what << r.err;
    EXPECT_TRUE(testsupport::ReadFile(input) == original) << c.what;
  }

  const std::string one = dir / "one.pdf";
  testsupport::MakePdf(one, 1);
  const std::string locked = dir / "locked.pdf";
  // With --modify=none qpdf withholds permission to change the document, which the second refusal
  // below depends on.
  ASSERT_EQ(
      testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--modify=none", "--", *fixtures / "ten.pdf", locked})
          .status,
      0);
  struct Refusal {
    std::string file;
    std::string alert;
  } refusals[] = {
      {one,
       "The current document contains only one page. This operation requires an input document with 2 or more pages."},
      {locked, "Security settings do not permit deleting pages from this document."},
  };
  for (const Refusal& c : refusals) {
    const std::string before = testsupport::ReadFile(c.file);
    // These files are made here, not copied by Use, so each is compared with its own earlier bytes
    // and not with original.
    input = c.file;
    auto r = Run({"--button", "CRVT:FolinarDeleteBlankPages"}, "{}");
    EXPECT_NE(r.err.find(c.alert), std::string::npos) << c.file << r.err;
    // The refusal must come before the settings dialog, so the dialog's name may not appear in the
    // output.
    EXPECT_EQ(r.err.find("IDD_DELETE_BLANK_PAGES"), std::string::npos);
    EXPECT_TRUE(testsupport::ReadFile(c.file) == before) << c.file;
  }
  // Calls RunHost directly because Run always opens a document, and this case needs none open.
  auto r = testsupport::RunHost({"--menu", "CRVT:FolinarDeleteBlankPages", "--quit"}, home.path());
  EXPECT_NE(r.err.find("Please open a document for processing. There are no open documents to work on."),
            std::string::npos)
      << r.err;
}

}  // namespace
