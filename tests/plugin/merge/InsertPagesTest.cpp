// Inserting the pages of source files into many targets, on reportlab
// files: positions, the bookmark on the first inserted page, output names,
// failures and the error report.
#include <gtest/gtest.h>

#include <filesystem>

#include "../PluginTestSupport.h"
#include "DialogIds.h"
#include "MergeTestSupport.h"
#include "common/Run.h"
#include "common/SystemUtils.h"
#include "merge/InsertPages.h"
#include "reports/HtmlReportFile.h"
#include "win/Responder.h"
#include "win/WinUser.h"

using namespace mergetest;
using testsupport::ReadFile;

namespace {

// Runs the page inserting code on small PDFs in a temporary folder and reads the saved files back.
// MakeLabelled gives the pages of a file labels such as T1 and T2, so the string from Order shows
// both where a page came from and where it landed. The tests change the fixture's settings in
// place: a value set for one case stays for the next in that test, while gtest builds a new
// fixture for each test. Paths are narrow strings here and pass through W on their way to the
// plugin.
CStringW W(const std::string& path) { return ToWide(CStringA(path.c_str())); }

class InsertPagesTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without the
  // plugin loaded.
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    out = dir / "out";
    std::filesystem::create_directories(out);
    settings.OutputFolder = W(out);
  }
  std::string Path(const std::string& name) { return dir / name; }
  testsupport::TempDir dir;
  std::string out;
  InsertPagesSettings settings;
  // Handed to calls that want a report object; no test opens it or looks into it.
  CHtmlReportFile noReport;
};

TEST_F(InsertPagesTest, PositionsAndBookmarkOnTheFirstInsertedPage) {
  std::string target = MakeLabelled(Path("report.pdf"), 5, "T");
  std::string s1 = MakeLabelled(Path("s1.pdf"), 2, "S");
  std::string s2 = MakeLabelled(Path("s2.pdf"), 1, "U");
  // Compared at the end of the loop's work: the result goes to the output folder and the target
  // must keep its bytes.
  std::string targetBytes = ReadFile(target);
  settings.AddBookmark = true;
  settings.BookmarkText = u"Inserted";
  struct Case {
    int position, page;
    std::vector<std::string> sources;
    const char* order;
    const char* bookmark;  // title@1-based page of the first bookmark line
  } cases[] = {
      // Page 3 as entered, stored as index 2: the bookmark is on page 4.
      {2, 2, {s1}, "T1 T2 T3 S1 S2 T4 T5", "Inserted@4"},
      {1, 0, {s1}, "T1 T2 T3 T4 T5 S1 S2", "Inserted@6"},
      // Several sources at the start each go first: the later one leads.
      {0, 0, {s1, s2}, "U1 S1 S2 T1 T2 T3 T4 T5", "Inserted@1"},
  };
  // All cases write report.pdf, so overwriting has to be on. The run is new for each case, which
  // makes the previous case's output a file from before the run that may be replaced.
  for (const Case& c : cases) {
    settings.InsertPosition = c.position;
    settings.Page = c.page;
    settings.AllowOverwrite = true;
    CStringArrayW sources;
    for (const auto& s : c.sources) sources.Add(W(s));
    CStringW message;
    CRun run;
    ASSERT_TRUE(InsertPagesIntoDocument(run, W(target), sources, settings, noReport, message)) << ToNarrow(message);
    std::string result = out + "/report.pdf";
    EXPECT_EQ(Order(result), c.order) << c.position;
    QpdfChecks(result);
    std::string outline = Describe(result);
    // Only the first outline line counts. With two sources at the start it is Inserted@1, the page
    // of U1, which was inserted last.
    EXPECT_EQ(outline.substr(0, outline.find('\n')), c.bookmark) << outline;
  }
  EXPECT_EQ(ReadFile(target), targetBytes);

  // After a page the target does not have: a failure, nothing saved.
  std::filesystem::remove(out + "/report.pdf");
  // Page is zero-based: the target's five pages are 0 to 4, so 5 asks for a sixth. The old
  // report.pdf was removed first, or the check for a missing output would find that one.
  settings.InsertPosition = 2;
  settings.Page = 5;
  CStringArrayW one;
  one.Add(W(s1));
  CStringW message;
  CRun run;
  EXPECT_FALSE(InsertPagesIntoDocument(run, W(target), one, settings, noReport, message));
  EXPECT_EQ(ToNarrow(message), CStringA(("Failed to insert pages from: " + s1 + ".").c_str()));
  EXPECT_FALSE(testsupport::FileExists(out + "/report.pdf"));

  // Back to a position that works, so that the empty output folder is the only reason left to
  // fail.
  settings.InsertPosition = 1;
  settings.OutputFolder.Empty();
  CRun noFolder;
  EXPECT_FALSE(InsertPagesIntoDocument(noFolder, W(target), one, settings, noReport, message));
  EXPECT_EQ(ToNarrow(message), CStringA("Please select output folder."));
}

TEST_F(InsertPagesTest, OutputNames) {
  std::string target = MakeLabelled(Path("report.pdf"), 1, "T");
  std::string source = MakeLabelled(Path("s.pdf"), 1, "S");
  CStringArrayW sources;
  sources.Add(W(source));
  // The last row shows that keepNames wins: prefix x and suffix y are set, yet the name stays
  // report.pdf. In the row with sameFolder the file lands beside the target although OutputFolder
  // is still set.
  struct Case {
    bool keepNames;
    const char16_t *prefix, *suffix;
    bool overwrite, sameFolder;
    std::string expected;
  } cases[] = {
      {false, u"", u"_v2", false, false, out + "/report_v2.pdf"},
      {false, u"", u"_v2", false, false, out + "/report_v2 (1).pdf"},  // the first one exists now
      {false, u"", u"_v2", true, false, out + "/report_v2.pdf"},
      {false, u"new-", u"", false, true, Path("new-report.pdf")},
      {true, u"x", u"y", false, false, out + "/report.pdf"},
  };
  for (const Case& c : cases) {
    settings.KeepNames = c.keepNames;
    settings.Prefix = c.prefix;
    settings.Suffix = c.suffix;
    settings.AllowOverwrite = c.overwrite;
    settings.SameFolder = c.sameFolder;
    // Whatever stands under the expected name goes first, so the file read below is the one this
    // case wrote.
    std::filesystem::remove(c.expected);
    // A numbered name is due only when the plain one is taken. The text file takes it, and its
    // content shows afterwards that it was not written over.
    bool userFile = c.expected.find(" (1)") != std::string::npos;
    if (userFile) testsupport::WriteFile(out + "/report_v2.pdf", "user's file");
    CStringW message;
    CRun run;
    ASSERT_TRUE(InsertPagesIntoDocument(run, W(target), sources, settings, noReport, message)) << ToNarrow(message);
    // The position is left at its default, which puts S1 after the target's only page.
    EXPECT_EQ(Order(c.expected), "T1 S1") << c.expected;
    if (userFile) {
      EXPECT_EQ(ReadFile(out + "/report_v2.pdf"), "user's file");
    }
  }
}

// Targets of one name from two folders meet in the output folder. With
// overwriting on, the run replaces what stood there before it, never the
// output it wrote for the first target.
TEST_F(InsertPagesTest, OverwritingNeverReplacesTheRunsOwnOutput) {
  std::string source = MakeLabelled(Path("s.pdf"), 1, "S");
  std::filesystem::create_directories(Path("a"));
  std::filesystem::create_directories(Path("b"));
  CStringArrayW sources, targets;
  sources.Add(W(source));
  targets.Add(W(MakeLabelled(Path("a/x.pdf"), 1, "A")));
  targets.Add(W(MakeLabelled(Path("b/x.pdf"), 1, "B")));
  settings.AllowOverwrite = true;
  const std::string first = out + "/x.pdf", second = out + "/x (1).pdf";
  struct Case {
    const char* what;
    bool userFileStood;  // a PDF of the user's under the output's name
  } cases[] = {{"nothing stood there", false}, {"the user's file stood there", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both names are cleared, or the second case would start with the outputs of the first.
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    if (c.userFileStood) {
      MakeLabelled(first, 1, "U");
      // The clock has to move past the file's time before the run is made, so that the file counts
      // as older than the run and not as its own output.
      testsupport::WaitUntilTheClockPasses(first);
    }
    CRun run;
    InsertPagesResult result;
    InsertPagesIntoTargets(run, targets, sources, settings, nullptr, result);
    EXPECT_EQ(result.succeeded, 2);
    // Had the user's file survived, this would read U1. The first target takes the plain name in
    // both cases, and the second one moves on to the numbered name.
    EXPECT_EQ(Order(first), "A1 S1");
    EXPECT_EQ(Order(second), "B1 S1");
  }
}

TEST_F(InsertPagesTest, FailuresAndTheErrorReport) {
  std::string source = MakeLabelled(Path("s.pdf"), 1, "S");
  CStringArrayW sources;
  sources.Add(W(source));
  CStringArrayW targets;
  for (int i = 1; i <= 5; ++i) {
    std::string name = Path("t" + std::to_string(i) + ".pdf");
    // Two of the five targets cannot be opened. They stand between good ones, so the run has to
    // carry on after each failure.
    if (i == 2 || i == 4) testsupport::WriteFile(name, "not a PDF");
    else MakeLabelled(name, 1, "T");
    targets.Add(W(name));
  }
  std::string damagedBytes = ReadFile(Path("t2.pdf"));

  // A missing source: the target is not saved.
  CStringArrayW missing;
  missing.Add(W(Path("gone.pdf")));
  CStringW message;
  CRun missingSource;
  EXPECT_FALSE(InsertPagesIntoDocument(missingSource, targets[0], missing, settings, noReport, message));
  EXPECT_EQ(ToNarrow(message), CStringA(("Cannot open source file: " + Path("gone.pdf") + ".").c_str()));
  EXPECT_FALSE(testsupport::FileExists(out + "/t1.pdf"));

  settings.CreateReport = true;
  CStringW shown;
  // The answer is set up before the call, because the dialog opens inside it. The text is copied
  // out before the click on OK closes the window.
  win::responder::AnswerDialog(IDD_PLAIN_REPORT)
      .Call([&](HWND h) { GetRichEditText(GetDlgItem(h, IDC_PLAIN_REPORT_TEXT), shown); })
      .Click(IDOK);
  CRun run;
  InsertPagesIntoMultipleDocuments(run, targets, sources, settings);
  // Searching for the second CR from just after the first cuts the text to its first two lines,
  // the title and the count.
  std::string text = ToNarrow(shown).GetString();
  // The rich edit keeps one CR per line end.
  EXPECT_EQ(text.substr(0, text.find("\r", text.find("\r") + 1)),
            "FOLINAR ERROR REPORT\r2 out of 5 files did not process correctly.")
      << text;
  // The numbers count the failures, not the targets: t4 is the fourth target but the second entry.
  EXPECT_NE(text.find("1. Cannot open target file: " + Path("t2.pdf") + "."), std::string::npos) << text;
  EXPECT_NE(text.find("2. Cannot open target file: " + Path("t4.pdf") + "."), std::string::npos) << text;
  for (const char* made : {"t1", "t3", "t5"}) EXPECT_EQ(Order(out + "/" + made + ".pdf"), "T1 S1") << made;
  EXPECT_EQ(ReadFile(Path("t2.pdf")), damagedBytes);
  std::string report = ReadFile(out + "/Insert Pages Report.htm");
  EXPECT_NE(report.find("Insert into"), std::string::npos);
  EXPECT_NE(report.find("Error"), std::string::npos);
}

}  // namespace
