// The end of an interactive rename: the post-rename script gets both paths
// as data and nothing else, removes itself and never shares a name with one
// still running; the report counts and lists the run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../split/SplitDialogTestSupport.h"
#include "DialogIds.h"
#include "TestSupport.h"
#include "common/AcrobatDialog.h"
#include "common/Run.h"
#include "mfc/CTime.h"
#include "pageops/RenameReport.h"
#include "pageops/RenameReview.h"
#include "win/Responder.h"
#include "win/System.h"

using namespace splitdialogs;
using testsupport::ReadFile;
using win::responder::AnswerDialog;

namespace {

// Checks the two closing steps of an interactive rename, with real shell scripts and a scripted
// user. The first test starts scripts through RunPostRenameScript and follows them only by the
// files they write and delete, while a gate file keeps the first one running. The second fills a
// CRenameJob by hand, compares the whole text of BuildRenameReport and then lets WriteRenameReport
// consume answers queued beforehand.
class RenameReportTest : public SplitDialogTest {};

TEST_F(RenameReportTest, ScriptGetsBothPathsAsDataRemovesItselfAndNeverSharesAName) {
  std::string documents = dir / "Documents";
  std::string seen = dir / "seen.txt";
  // The first script polls for this file, so the test decides when it may end.
  std::string gate = dir / "gate";
  // Paths as document text may make them.
  const std::string input = dir / "in $(touch x1) `touch x2`.pdf";
  // Pasted into script text, the quotes could end a quoted string, and the line break or semicolon
  // could start a new command such as touch x3.
  const std::string output = dir / "it's \"new\"\nname; touch x3.pdf";
  CStringA script;
  // Format turns each %% into a single %. The record is written under a .tmp name and then moved,
  // so the wait below cannot see it half written. Since the script changes folder first, $0 has to
  // be an absolute path for stat to find it.
  script.Format(
      "cd '%s' || exit 1\r\n"
      "printf '%%s|%%s|%%s' \"$INPUTDOCUMENT\" \"$OUTPUTDOCUMENT\" \"$(stat -c %%a \"$0\")\" > '%s.tmp'\n"
      "mv '%s.tmp' '%s'\n"
      "while [ ! -e '%s' ]; do sleep 0.05; done",  // no final line break
      dir.path().c_str(), seen.c_str(), seen.c_str(), seen.c_str(), gate.c_str());
  CStringW first;
  ASSERT_TRUE(RunPostRenameScript(ToWide(script), input.c_str(), output.c_str(), &first));
  EXPECT_EQ(ToNarrow(first), CStringA((documents + "/_batch.sh").c_str()));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return testsupport::FileExists(seen); }));
  // Mode 700 lets only the owner read, write or run the script file.
  EXPECT_EQ(ReadFile(seen), input + "|" + output + "|700");

  // While the first still runs, a second script takes the next name.
  std::string firstText = ReadFile(documents + "/_batch.sh");
  // The script text came without a final line break, so one has to be added before the rm line;
  // otherwise rm would run into the word done and the loop would not parse.
  EXPECT_NE(firstText.find("sleep 0.05; done\nrm -f -- \"$0\"\n"), std::string::npos) << firstText;
  CStringW second;
  ASSERT_TRUE(RunPostRenameScript(u"true", "/a.pdf", "/b.pdf", &second));
  EXPECT_EQ(ToNarrow(second), CStringA((documents + "/_batch_1.sh").c_str()));
  // This script ends at once and deletes only its own file; the first stays because its gate is
  // not there yet.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return !testsupport::FileExists(documents + "/_batch_1.sh"); }));
  EXPECT_TRUE(testsupport::FileExists(documents + "/_batch.sh"));

  testsupport::WriteFile(gate, "");
  EXPECT_TRUE(testsupport::WaitUntil([&] { return !testsupport::FileExists(documents + "/_batch.sh"); }))
      << "the script removes itself";
  // x1 and x2 would come from the input name, x3 from the output name. A relative touch lands in
  // the current folder, so both likely folders are searched.
  for (const char* f : {"x1", "x2", "x3"}) {
    EXPECT_FALSE(testsupport::FileExists(dir / f)) << f;
    EXPECT_FALSE(testsupport::FileExists(documents + "/" + f)) << f;
  }

  // No documents folder can be made: nothing runs.
  testsupport::WriteFile(dir / "plain", "");
  // A folder cannot be created below a plain file, whatever rights the test runs with.
  testsupport::ScopedEnv docs("XDG_DOCUMENTS_DIR", dir / "plain/Documents");
  EXPECT_FALSE(RunPostRenameScript(u"touch x4", "/a.pdf", "/b.pdf"));
}

TEST_F(RenameReportTest, ReportCountsAndListsTheRun) {
  time_t fixed = CTime(2024, 1, 5, 9, 5, 3).GetTime();
  // With the clock fixed, the time in the report and the one in the expected text cannot differ by
  // a second.
  CTime::FixCurrentTime(&fixed);
  std::string when = CTime::GetCurrentTime().Format("%c").GetString();

  CRun run;
  CRenameJob job(run);
  // The counts agree with the lists: 4 selected, less 1 skipped and 1 failed, leaves the 2 entries
  // in Renamed.
  job.Total = 4;
  job.Skipped = 1;
  job.Failed = 1;
  job.Problems.Add(u"/in/a.pdf has been skipped - no valid output filename specified");
  job.Problems.Add(u"/in/b.pdf failed to be renamed to /in/B.pdf (error code: 13)");
  job.Renamed.Add(u"/in/c.pdf has been renamed to /in/C \u00e9.pdf");
  job.Renamed.Add(u"/in/d.pdf has been renamed to /in/D.pdf");
  // The text is compared whole, so line breaks and blank lines count too. Numbering starts again
  // at 1 in the second list.
  std::string expected = std::string("FOLINAR - FILE PROCESSING REPORT\r\n\r\n") +
                         "Software Build Date: " + kFolinarBuildDate + "\r\nProcessing Date: " + when +
                         "\r\n"
                         "Total number of input files selected: 4\r\n"
                         "Number of files renamed: 2\r\n"
                         "Number of files skipped (no valid filename generated): 1\r\n"
                         "Number of files failed (files may be locked by another application): 1\r\n\r\n"
                         "List of files that were skipped or failed to be renamed:\r\n\r\n"
                         "1. /in/a.pdf has been skipped - no valid output filename specified\r\n"
                         "2. /in/b.pdf failed to be renamed to /in/B.pdf (error code: 13)\r\n\r\n\r\n"
                         "List of files that have been renamed:\r\n\r\n"
                         "1. /in/c.pdf has been renamed to /in/C \u00e9.pdf\r\n"
                         "2. /in/d.pdf has been renamed to /in/D.pdf\r\n"
                         "\r\n------ END OF REPORT ------";
  EXPECT_EQ(std::string(ToNarrow(BuildRenameReport(job)).GetString()), expected);

  // Yes shows the report; No shows nothing more.
  std::string shown;
  win::responder::AnswerMessageBox(IDYES);
  AnswerDialog(IDD_PLAIN_REPORT)
      .Call([&](HWND h) { shown = RichText(h, IDC_PLAIN_REPORT_TEXT) + Text(h, IDC_PLAIN_REPORT_TEXT); })
      .Click(IDOK);
  WriteRenameReport(job);
  // The message adds skipped and failed together: 1 + 1 = 2.
  EXPECT_TRUE(
      Shown("2 file(s) out of 4 have been renamed.\n2 document(s) have been skipped or failed.\n"
            "Do you want to open a processing log for review?"));
  EXPECT_NE(shown.find("Number of files renamed: 2"), std::string::npos) << shown;
  // No answer left over means that both the question and the report dialog appeared.
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);

  // Every row skipped: nothing renamed, no list of renamed files.
  CRun skippedRun;
  CRenameJob skipped(skippedRun);
  skipped.Total = 2;
  skipped.Skipped = 2;
  skipped.Problems.Add(u"/in/a.pdf has been skipped - no valid output filename specified");
  skipped.Problems.Add(u"/in/b.pdf has been skipped - no valid output filename specified");
  std::string text = ToNarrow(BuildRenameReport(skipped)).GetString();
  EXPECT_NE(text.find("Number of files renamed: 0\r\n"), std::string::npos);
  EXPECT_EQ(text.find("List of files that have been renamed"), std::string::npos);
  ClearShown();
  win::responder::AnswerMessageBox(IDNO);
  WriteRenameReport(skipped);
  EXPECT_TRUE(Shown("0 file(s) out of 2 have been renamed."));
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
  // Ends the fixed time for whatever runs next. The checks above are all EXPECT, which carry on
  // after a failure; a failing ASSERT would return before this line.
  CTime::FixCurrentTime(nullptr);
}

}  // namespace
