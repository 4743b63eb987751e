// The host program answers questions and dialogs from `--answers FILE`, and
// without answers cancels them instead of waiting.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "TestSupport.h"

namespace {

// Runs the host program with the asker plug-in in a fresh temporary home for each test, so that
// settings and logs of one test can't reach another or touch the user's own.
class AnswersFile : public ::testing::Test {
 protected:
  testsupport::CommandResult Folinar(std::vector<std::string> args) {
    // The program and plug-in folder go in front and --quit at the end, so a test passes just the
    // arguments it is about, and the program ends by itself.
    args.insert(args.begin(), {testsupport::BinDir() + "/folinar", "--plugins", FOLINAR_ASKER_PLUGIN_DIR});
    args.push_back("--quit");
    return testsupport::Run(args, {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path()});
  }
  // The log lies under the folder given as XDG_CONFIG_HOME, so it is the one written by this
  // test's run; read it after Folinar() has returned.
  std::string HostLog() { return testsupport::ReadFile(home / "Corvantis/Folinar/folinar-host.log"); }
  testsupport::TempDir home;
};

// Checks both sides of an answer: what the plug-in received, printed on standard output, and what
// the host logged about giving it.
TEST_F(AnswersFile, AnswersTheQuestionAndTheDialogOfARun) {
  std::string answers = home / "answers.json";
  testsupport::WriteFile(answers, R"({
    "messages": [ {"answer": "IDYES", "contains": "processing report"} ],
    "dialogs": [ {"dialog": "IDD_ASKER", "actions": [ {"set": "IDC_ASKER_NAME", "text": "Quarterly"}, {"click": "IDOK"} ]} ]
  })");
  auto r = Folinar({"--answers", answers});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("question: yes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("dialog: ok name=Quarterly"), std::string::npos) << r.out;
  std::string log = HostLog();
  EXPECT_NE(log.find("question answered Yes: Do you want to display a processing report?"), std::string::npos) << log;
  // Both the message and the dialog entry must have been consumed; a leftover answer would be
  // reported in the log with these words.
  EXPECT_EQ(log.find("were not used"), std::string::npos) << log;
}

// The run has to end by itself with status 0: the question falls back to No, and the dialog is
// cancelled with its name field unchanged.
TEST_F(AnswersFile, WithoutAnswersNothingWaits) {
  auto r = Folinar({});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("question: no"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("dialog: cancel name=unchanged"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("has no answer left: cancelled"), std::string::npos) << r.err;
  EXPECT_NE(HostLog().find("question answered No for lack of an answer"), std::string::npos);
}

// Covers a file with an unknown button name and a file that does not exist; both end with status 2
// and a message on standard error.
TEST_F(AnswersFile, BadAnswersFileStopsBeforeAnythingRuns) {
  std::string answers = home / "answers.json";
  testsupport::WriteFile(answers, R"({"messages": ["IDPERHAPS"]})");
  auto r = Folinar({"--answers", answers});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown button \"IDPERHAPS\""), std::string::npos) << r.err;
  // The plug-in prints this once its question is answered, so its absence shows that the run
  // stopped before asking.
  EXPECT_EQ(r.out.find("question:"), std::string::npos) << r.out;
  auto missing = Folinar({"--answers", home / "none.json"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

// The examples of docs/answers-file.md, run as written there: each
// subsection's command in a folder holding the inputs it names, with its
// answers file saved under the name the command gives.
TEST(AnswersFileExamples, EachJobRunsAsTheDocumentationShowsIt) {
  // The expectations below follow the document's order and titles, so adding, moving or renaming
  // an example there means changing them here too.
  std::string doc = testsupport::ReadFile(testsupport::SourceDir() + "/docs/answers-file.md");
  size_t start = doc.find("\n## Examples\n");
  ASSERT_NE(start, std::string::npos);
  // The space after the two marks keeps "\n### " subsections from ending the section. With no
  // later section, end is npos and substr runs to the end of the text.
  size_t end = doc.find("\n## ", start + 1);
  std::string examples = doc.substr(start, end - start);
  struct Example {
    std::string title, command, answers;
  };
  std::vector<Example> found;
  for (size_t at = examples.find("\n### "); at != std::string::npos; at = examples.find("\n### ", at + 1)) {
    Example e;
    // The 5 skipped characters are the line break, three marks and a space, which leaves the bare
    // heading text.
    e.title = examples.substr(at + 5, examples.find('\n', at + 5) - at - 5);
    size_t next = examples.find("\n### ", at + 1);
    // Cut at the next heading, so an example that lacks a block fails the checks below instead of
    // borrowing the block of the one after it.
    std::string part = examples.substr(at, next == std::string::npos ? std::string::npos : next - at);
    size_t sh = part.find("```sh\n"), js = part.find("```json\n");
    ASSERT_NE(sh, std::string::npos) << e.title;
    ASSERT_NE(js, std::string::npos) << e.title;
    // The offsets are the lengths of the opening fences, 6 for the shell block and 8 for the JSON
    // block; each text ends before its closing fence.
    e.command = part.substr(sh + 6, part.find("```", sh + 6) - sh - 6);
    e.answers = part.substr(js + 8, part.find("```", js + 8) - js - 8);
    found.push_back(e);
  }
  // What each job must leave, checked with poppler.
  struct Expect {
    const char* title;
    std::vector<std::pair<std::string, std::string>> files;  // a file and text its first page holds ("" any)
    // Files that must no longer exist after the job, such as the old name of a renamed input.
    std::vector<std::string> gone;
  };
  const Expect expects[] = {
      {"Split", {{"out/parts/report-part-1.pdf", ""}, {"out/parts/report-part-3.pdf", ""}}, {}},
      {"Merge", {{"out/merged.pdf", "A page 1"}}, {}},
      {"Page operation", {{"out/b-short.pdf", "B page 1"}}, {}},
      {"Extraction", {{"out/extracted/note.txt", ""}}, {}},
      {"Rename", {{"in/INV-1001.pdf", "INV-1001"}, {"in/INV-1002.pdf", "INV-1002"}}, {"in/scan-1.pdf"}},
      // The sample document is asked for first, and takes a `files` answer.
      {"Rename by an area",
       {{"in/Invoice INV-1001.pdf", "INV-1001"}, {"in/Invoice INV-1002.pdf", "INV-1002"}},
       {"in/scan-1.pdf", "in/scan-2.pdf"}},
      // Updated in place: its first page is the other file's second.
      {"Update", {{"in/a.pdf", "B page 2"}}, {}},
  };
  // Has to stop the test on a mismatch, because the loop indexes expects with positions of found.
  ASSERT_EQ(found.size(), std::size(expects));
  // One home serves all the examples, while each gets its own work folder, so files left by one
  // job can't satisfy the checks of another.
  testsupport::TempDir home;
  for (size_t i = 0; i < found.size(); ++i) {
    const Example& e = found[i];
    const Expect& x = expects[i];
    SCOPED_TRACE(e.title);
    ASSERT_EQ(e.title, x.title);
    testsupport::TempDir work;
    // Fills the work folder with the inputs the examples name, before the answers file is added
    // and the command runs.
    auto made = testsupport::Run({testsupport::Python(),
                                  testsupport::SourceDir() + "/tests/fixtures/answers_examples_fixtures.py",
                                  work.path(), testsupport::SourceDir() + "/examples/sample.pdf"});
    ASSERT_EQ(made.status, 0) << made.err;
    size_t flag = e.command.find("--answers ");
    ASSERT_NE(flag, std::string::npos);
    // The name starts after the 10 characters of "--answers " and ends at the next space:
    // "--answers a.json --quit" gives "a.json".
    std::string name = e.command.substr(flag + 10, e.command.find(' ', flag + 10) - flag - 10);
    testsupport::WriteFile(work / name, e.answers);
    // The shell starts in the work folder, so relative paths resolve there, and the program's
    // folder comes first in PATH, so the command can name the program without a path.
    auto r = testsupport::Run(
        {"/bin/sh", "-c", "cd '" + work.path() + "' && " + e.command},
        {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=" + testsupport::BinDir() + ":/usr/bin:/bin"});
    ASSERT_EQ(r.status, 0) << e.command << "\n" << r.err;
    for (const auto& [file, text] : x.files) {
      ASSERT_TRUE(testsupport::FileExists(work / file)) << file << "\n" << r.err;
      if (!text.empty()) {
        // "-l 1" ends the extraction after the first page, so text found on a later page does not
        // count; "-" sends it to standard output.
        auto page = testsupport::Run({"pdftotext", "-l", "1", work / file, "-"});
        EXPECT_NE(page.out.find(text), std::string::npos) << file << ": " << page.out;
      }
    }
    for (const auto& file : x.gone) EXPECT_FALSE(testsupport::FileExists(work / file)) << file;
  }
}

// The import file of docs/page-range-import.md, as written there, imported
// into the split settings of a 10-page document with no name prefix, base
// name or name parts: the two documents it describes, with their pages,
// title and author, read back with poppler.
TEST(PageRangeImportExample, TheDocumentedFileGivesTheDocumentedDocuments) {
  const std::string doc = testsupport::ReadFile(testsupport::SourceDir() + "/docs/page-range-import.md");
  const size_t example = doc.find("\nExample:\n\n```\n");
  ASSERT_NE(example, std::string::npos);
  // Moves past the heading and the opening fence, so the import file starts with the first line
  // inside the block.
  const size_t body = example + std::string("\nExample:\n\n```\n").size();
  testsupport::TempDir work, home;
  testsupport::WriteFile(work / "ranges.txt", doc.substr(body, doc.find("```", body) - body));
  // Made before the run, since the answers pick "out" as an existing folder.
  std::filesystem::create_directories(work / "out");
  testsupport::MakePdf(work / "report.pdf", 10);
  // The relative names under "files" and "folders" rely on the command below changing to the work
  // folder first.
  testsupport::WriteFile(work / "import.json", R"({
    "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [
          { "click": "IDC_SS_MODE_MANUAL" },
          { "click": "IDC_SS_IMPORT" },
          { "select": "IDC_SS_PREFIX", "text": "None" },
          { "set": "IDC_SS_BASE_NAME", "text": "" },
          { "click": "IDC_SS_BROWSE" },
          { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_INPUT_TEXT_FILE", "actions": [ { "click": "IDC_BROWSE" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] }
    ],
    "files": [ [ "ranges.txt" ] ],
    "folders": [ "out" ]
  })");
  auto r = testsupport::Run(
      {"/bin/sh", "-c",
       "cd '" + work.path() +
           "' && folinar --open report.pdf --menu CRVT:Folinar --answers "
           "import.json --quit"},
      {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=" + testsupport::BinDir() + ":/usr/bin:/bin"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Between them the two documents hold each of the ten pages once: 1 to 3 and 7 in the first, 4
  // to 6 and 8 to 10 in the second.
  const std::pair<const char*, const char*> expected[] = {
      {"A.pdf", "Page 1 Page 2 Page 3 Page 7"},
      {"B.pdf", "Page 4 Page 5 Page 6 Page 8 Page 9 Page 10"},
  };
  for (const auto& [name, pages] : expected) {
    const std::string file = work / "out/" + name;
    ASSERT_TRUE(testsupport::FileExists(file)) << name << "\n" << r.err;
    std::string text = testsupport::Run({"pdftotext", file, "-"}).out, words;
    std::istringstream in(text);
    // Joins the words with single spaces, so line and page breaks don't matter: "Page 1\n\n\fPage
    // 2" becomes "Page 1 Page 2". The comparison then covers the whole text, so an extra, missing
    // or misplaced page fails.
    for (std::string w; in >> w;) words += (words.empty() ? "" : " ") + w;
    EXPECT_EQ(words, pages) << name;
    const std::string info = testsupport::Run({"pdfinfo", file}).out;
    // The blanks match pdfinfo's column layout, and the closing line break makes sure that nothing
    // follows the value.
    EXPECT_NE(info.find("Title:           Quarterly report\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Zoe\n"), std::string::npos) << info;
  }
}

}  // namespace
