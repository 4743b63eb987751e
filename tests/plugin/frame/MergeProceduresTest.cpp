// The merge command procedures as the menu runs them: the host version
// guard before anything, and a merge into one document through its dialog
// on real files, reported with the numbers the run made.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "../merge/MergeTestSupport.h"
#include "../split/SplitDialogTestSupport.h"
#include "DialogIds.h"
#include "av/HostApp.h"
#include "common/LanguageTable.h"
#include "common/QuirnelApp.h"
#include "document/AcrobatDoc.h"
#include "frame/CommandProcedures.h"
#include "merge/MergeByNameSettings.h"
#include "merge/MergeCommand.h"
#include "win/Profile.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerFolderDialog;
using win::responder::AnswerMessageBox;

namespace {

// Runs the merge, update and control file procedures by calling them directly with a null
// argument. A test makes small labelled PDFs, queues answers for the dialogs and message boxes,
// calls the procedure, and then checks the alerts, the reports and the page order of the outputs.
// Answers must be queued before the call, because the dialogs open and close inside it; a pending
// count of zero afterwards shows that the script was used up. The settings records, host version,
// alert list and answer queue outlive a test, so the fixture and the tests reset what they touch.
class MergeProceduresTest : public SplitDialogTest {
 protected:
  void SetUp() override {
    SplitDialogTest::SetUp();
    win::WriteProfileInt("MergeSettings", "DoNotRememberFiles", 0);
    GetGlobalMergeCommand().Inputs.RemoveAll();
    host::ClearAlertsShown();
  }
  void TearDown() override {
    // The version test leaves the host at 4.0, which would make later tests stop at the version
    // alert.
    host::SetAppVersion(11, 0);
    // The merge command is one process-wide object, so inputs added by a test would otherwise be
    // merged again by the next one.
    GetGlobalMergeCommand().Inputs.RemoveAll();
    SplitDialogTest::TearDown();
  }
};

TEST_F(MergeProceduresTest, AnOldHostGetsTheVersionAlertOnly) {
  SetLangString("IDS_BAD_VIEWER_VERSION", u"This viewer is too old.");
  host::SetAppVersion(4, 0);
  for (auto proc : {SplitDocumentProc, MergeIntoSingleProc, MergeFromFoldersProc, MergeSimilarProc,
                    MergeLinkedFilesProc, UpdateDocumentsProc}) {
    // Emptied for each procedure, so the single alert and the log lines checked below belong to
    // this call alone.
    host::ClearAlertsShown();
    win::responder::ClearLog();
    proc(nullptr);
    // A fatal check, because the next line reads element 0.
    ASSERT_EQ(host::AlertsShown().size(), 1u);
    EXPECT_NE(host::AlertsShown()[0].find("This viewer is too old."), std::string::npos);
    // No answer is queued in this test; a log line with "dialog" in it would mean the procedure
    // went past the guard.
    for (const auto& line : win::responder::Log()) EXPECT_EQ(line.find("dialog"), std::string::npos) << line;
  }
}

TEST_F(MergeProceduresTest, MergeIntoSingleReportsPagesAndInputs) {
  std::string a = mergetest::MakeLabelled(dir / "a.pdf", 3, "A");
  std::string b = mergetest::MakeLabelled(dir / "b.pdf", 2, "B");
  // The bytes of both inputs before the merge; the last check compares them again, so a merge that
  // wrote to its sources fails.
  std::string before = testsupport::ReadFile(a) + testsupport::ReadFile(b);
  std::string output = dir / "merged.pdf";
  // Each click on the add button asks for a file and then shows that input's settings, so the two
  // clicks use up two file answers and two settings answers. File a is answered first, which puts
  // its pages before those of b.
  AnswerDialog(IDD_MERGE_DOCUMENTS)
      .Click(IDC_MD_ADD_FILES)
      .Click(IDC_MD_ADD_FILES)
      .Check(IDC_MD_SAVE_TO_FILE)
      .SetText(IDC_MD_OUTPUT_PATH, output)
      .Click(IDOK);
  AnswerFileDialog({a});
  AnswerDialog(IDD_INPUT_DOCUMENT_SETTINGS).Click(IDOK);
  AnswerFileDialog({b});
  AnswerDialog(IDD_INPUT_DOCUMENT_SETTINGS).Click(IDOK);
  // Set on the shared record itself, since the scripted dialog does not touch this choice.
  GetGlobalMergeCommand().Output.OpenInViewer = false;
  MergeIntoSingleProc(nullptr);
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
  EXPECT_FALSE(host::WaitCursorShown());
  ASSERT_FALSE(host::AlertsShown().empty());
  // The summary must be the last alert, though others may come before it. Its numbers are 3 + 2 =
  // 5 pages from 2 files.
  EXPECT_NE(host::AlertsShown().back().find("5 page(s) from 2 input documents have been successfully merged."),
            std::string::npos)
      << host::AlertsShown().back();
  mergetest::QpdfChecks(output);
  EXPECT_NE(mergetest::Order(output).find("A1 A2 A3 B1 B2"), std::string::npos) << mergetest::Order(output);
  EXPECT_EQ(testsupport::ReadFile(a) + testsupport::ReadFile(b), before);
}

TEST_F(MergeProceduresTest, EachSubfolderMergedAndCountedByItsOutputs) {
  // R/A holds two files and R/A/B one more: A and B each become a
  // document in their own folder; R itself gets none.
  std::string root = dir / "R";
  std::filesystem::create_directories(root + "/A/B");
  mergetest::MakeLabelled(root + "/A/a1.pdf", 1, "A");
  mergetest::MakeLabelled(root + "/A/a2.pdf", 2, "C");
  mergetest::MakeLabelled(root + "/A/B/b1.pdf", 2, "B");
  std::string report = dir / "report.htm";
  // The folder answer serves the click that selects the input, and the file answer the click that
  // selects the report.
  AnswerFolderDialog(root);
  AnswerFileDialog({report});
  AnswerDialog(IDD_MERGE_SUBFOLDERS)
      .Click(IDC_MSF_SELECT_INPUT)
      .Check(IDC_MSF_SAVE_IN_INPUT)
      .Check(IDC_MSF_REPORT)
      .Check(IDC_MSF_OVERWRITE)
      .Click(IDC_MSF_SELECT_REPORT)
      .Click(IDOK);
  ClearShown();
  MergeSubfoldersProc(nullptr);
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
  // The number is of documents made, not of files read: three inputs give 2. The question has no
  // queued answer here; only its text matters.
  EXPECT_TRUE(Shown("2 files have been merged. Do you want to display a report file?"));
  EXPECT_TRUE(testsupport::FileExists(report));
  size_t outputs = 0;
  // Walks every level below the root and picks the outputs by name, so the inputs a1, a2 and b1
  // are passed over.
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    std::string name = e.path().filename().string();
    if (name != "A.pdf" && name != "B.pdf") continue;
    ++outputs;
    mergetest::QpdfChecks(e.path().string());
  }
  EXPECT_EQ(outputs, 2u);
}

// The bytes of every PDF under the folder outside the output folders
// ("out..."), by path.
std::map<std::string, std::string> InputBytes(const testsupport::TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
    std::string path = e.path().string();
    // A position of 0 means that the path begins with the folder's "/out", which leaves out both
    // out1 and out2. Comparing two such maps catches a changed input as well as one added or
    // removed.
    if (e.path().extension() == ".pdf" && path.find(dir.path() + "/out") != 0)
      files[path] = testsupport::ReadFile(path);
  }
  return files;
}

// Sets a process-wide merge-by-name record for a run and puts back a fresh
// one afterwards, so that no other test sees this one's inputs.
class ScopedByNameRecord {
 public:
  // Only keeps the reference; the test fills the record itself after this.
  explicit ScopedByNameRecord(CMergeByNameSettings& record) : record_(record) {}
  // Also runs when a fatal check leaves the test early. The list of last outputs is emptied
  // separately, after the defaults are copied over the record.
  ~ScopedByNameRecord() {
    CMergeByNameSettings fresh;
    CopySettingsThroughCab(record_, fresh);
    record_.LastOutputFiles.RemoveAll();
  }
  // A copy would reset the same record a second time, perhaps in the middle of another run.
  ScopedByNameRecord(const ScopedByNameRecord&) = delete;
  ScopedByNameRecord& operator=(const ScopedByNameRecord&) = delete;

 private:
  CMergeByNameSettings& record_;
};

TEST_F(MergeProceduresTest, MergesByNameShowTheirResultsAndRememberTheReportChoice) {
  // Similar names: "inv-001 ..." and "inv-002 ..." share their first seven
  // characters within each group. Folders: F1/alpha with F2/alpha2, F1/beta with F2/beta2.
  std::string similar = dir / "similar";
  std::string f1 = dir / "F1", f2 = dir / "F2";
  for (const std::string& d : {similar, f1, f2, std::string(dir / "out1"), std::string(dir / "out2")})
    std::filesystem::create_directories(d);
  mergetest::MakeLabelled(similar + "/inv-001 a.pdf", 2, "P");
  mergetest::MakeLabelled(similar + "/inv-001 b.pdf", 1, "Q");
  mergetest::MakeLabelled(similar + "/inv-002 a.pdf", 1, "R");
  mergetest::MakeLabelled(similar + "/inv-002 b.pdf", 3, "S");
  mergetest::MakeLabelled(f1 + "/alpha.pdf", 1, "A");
  mergetest::MakeLabelled(f1 + "/beta.pdf", 2, "B");
  mergetest::MakeLabelled(f2 + "/alpha2.pdf", 2, "C");
  mergetest::MakeLabelled(f2 + "/beta2.pdf", 1, "D");
  // Taken once all inputs exist and before the first merge, for the comparison at the end.
  const auto before = InputBytes(dir);

  struct Case {
    CMergeByNameSettings& record;
    void (*proc)(void*);
    int dialog;
    std::vector<std::string> inputs;
    // Goes into MinMaxLength. For the similar names it is 7, the length of "inv-001", which is
    // also the output's name.
    int length;
    std::string out;
    std::map<std::string, std::string> orders;  // output name -> page texts in order
  } cases[] = {
      {GetMergeSimilarSettings(),
       MergeSimilarProc,
       IDD_MERGE_SIMILAR,
       {similar},
       7,
       dir / "out1",
       {{"inv-001.pdf", "P1 P2 Q1"}, {"inv-002.pdf", "R1 S1 S2 S3"}}},
      {GetMergeFromFoldersSettings(),
       MergeFromFoldersProc,
       IDD_MERGE_FROM_FOLDERS,
       {f1, f2},
       2,
       dir / "out2",
       {{"alpha.pdf", "A1 C1 C2"}, {"beta.pdf", "B1 B2 D1"}}},
  };
  testsupport::ScopedOpener opener(dir);
  // Counts the reports opened over both cases, not per case, because the opener's list keeps
  // growing through all four runs.
  size_t opened = 0;
  for (Case& c : cases) {
    // Made inside the loop, so each record is reset as its case ends.
    ScopedByNameRecord restore(c.record);
    // The order of the folders decides the order of the pages: F1's alpha.pdf comes before F2's
    // alpha2.pdf, giving A1 C1 C2.
    for (const std::string& input : c.inputs) c.record.InputFolders.Add(ToWide(CStringA(input.c_str())));
    c.record.MinMaxLength = c.length;
    c.record.FilenameSettings.OutputFolder = ToWide(CStringA(c.out.c_str()));
    c.record.CreateReportFile = true;

    // The first results tick the report choice; later ones find it ticked.
    for (int run = 0; run < 2; ++run) {
      ClearShown();
      AnswerDialog(c.dialog).Click(IDOK);
      AnswerDialog(IDD_SPLIT_RESULTS)
          .Call([&](HWND h) {
            EXPECT_EQ(Text(h, IDC_RESULTS_SUMMARY), "2 output document(s) have been successfully merged.");
            EXPECT_TRUE(Enabled(h, IDC_RESULTS_OPEN_REPORT));
            // One choice for both merges: ticked from the second showing on.
            EXPECT_EQ(Checked(h, IDC_RESULTS_OPEN_REPORT), opened > 0);
            // The dialog's number in the name keeps the two cases from writing over each other's
            // picture.
            if (run == 0) WritePng(h, dir, "merge-by-name-results-" + std::to_string(c.dialog) + ".png");
          })
          .Check(IDC_RESULTS_OPEN_REPORT)
          .Click(IDOK);
      c.proc(nullptr);
      EXPECT_EQ(win::responder::PendingAnswers(), 0u);
      EXPECT_FALSE(host::WaitCursorShown());
      // Still 2 after the second run, so a run replaces the list rather than adding to it.
      ASSERT_EQ(c.record.LastOutputFiles.GetSize(), 2);
      auto lines = opener.Opened(++opened);
      ASSERT_EQ(lines.size(), opened);
      // The record may hold backslashes while the opener's line has forward slashes, so they are
      // made alike before comparing.
      std::string report(CStringA(c.record.LastReportFile));
      std::replace(report.begin(), report.end(), '\\', '/');
      EXPECT_EQ(lines.back(), report);
    }
    for (const auto& [name, order] : c.orders) {
      std::string output = c.out + "/" + name;
      ASSERT_TRUE(testsupport::FileExists(output)) << output;
      EXPECT_TRUE(mergetest::QpdfChecks(output));
      EXPECT_NE(mergetest::Order(output).find(order), std::string::npos) << mergetest::Order(output);
    }
  }
  EXPECT_EQ(InputBytes(dir), before);
}

TEST_F(MergeProceduresTest, ControlFileJobsRunAndTheirReportIsOffered) {
  std::string in = dir / "in", out = dir / "out";
  std::filesystem::create_directories(in);
  std::filesystem::create_directories(out);
  std::string a = mergetest::MakeLabelled(in + "/a.pdf", 2, "A");
  std::string b = mergetest::MakeLabelled(in + "/b.pdf", 3, "B");
  const std::string inputsBefore = testsupport::ReadFile(a) + testsupport::ReadFile(b);
  std::string jobs = dir / "jobs.csv", bad = dir / "bad.csv";
  // Both jobs name their inputs relative to the input folder. The first joins a.pdf and b.pdf, the
  // second takes b.pdf alone.
  testsupport::WriteFile(jobs, "inputfolder=" + in + "\noutputfolder=" + out + "\nreportfile=" + out +
                                   "/log.htm\n>First.pdf,a.pdf,b.pdf\n>Second.pdf,b.pdf\n");
  testsupport::WriteFile(bad, "inputfolder=" + in + "\nreport=maybe\na.pdf\n");
  // Process-wide, so it is emptied for a known start, and again at the end for the tests that
  // follow.
  GetLastUsedControlFile().Empty();
  testsupport::ScopedOpener opener(dir);

  // The file chosen in the dialog runs, becomes the last used one, and
  // its report opens on yes.
  AnswerFileDialog({jobs});
  AnswerDialog(IDD_MERGE_CONTROL_FILE).Click(IDC_MCF_SELECT).Click(IDOK);
  AnswerMessageBox(IDYES,
                   "2 out of 2 output file(s) have been merged.\nDo you want to display a processing report in "
                   "web browser?");
  MergeControlFileProc(nullptr);
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
  EXPECT_EQ(std::string(CStringA(GetLastUsedControlFile())), jobs);
  EXPECT_EQ(opener.Opened(1), std::vector<std::string>{out + "/log.htm"});
  const std::pair<const char*, const char*> outputs[] = {{"First.pdf", "A1 A2 B1 B2 B3"}, {"Second.pdf", "B1 B2 B3"}};
  for (const auto& [name, order] : outputs) {
    EXPECT_TRUE(mergetest::QpdfChecks(out + "/" + name)) << name;
    EXPECT_EQ(mergetest::Order(out + "/" + name), order) << name;
  }

  // A file with an error says its first line, runs nothing and leaves the
  // last used file alone; the next dialog starts from that file.
  const std::string outputsBefore = testsupport::ReadFile(out + "/First.pdf");
  ClearShown();
  AnswerFileDialog({bad});
  // The path is read before the select click, while it still shows the remembered file.
  AnswerDialog(IDD_MERGE_CONTROL_FILE)
      .Call([&](HWND h) { EXPECT_EQ(Text(h, IDC_MCF_PATH), jobs); })
      .Click(IDC_MCF_SELECT)
      .Click(IDOK);
  MergeControlFileProc(nullptr);
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
  ASSERT_EQ(Alerts().size(), 1u);
  // Searching backwards from position 0 can only match at the very start, so this tests the
  // prefix.
  EXPECT_EQ(Alerts()[0].rfind("line 2: ", 0), 0u) << Alerts()[0];
  EXPECT_EQ(std::string(CStringA(GetLastUsedControlFile())), jobs);
  EXPECT_EQ(testsupport::ReadFile(out + "/First.pdf"), outputsBefore);
  EXPECT_FALSE(testsupport::FileExists(out + "/a.pdf"));
  EXPECT_EQ(testsupport::ReadFile(a) + testsupport::ReadFile(b), inputsBefore);
  GetLastUsedControlFile().Empty();
}

TEST_F(MergeProceduresTest, UpdateChangesTheDestinationAndOffersItsReport) {
  std::string dest = mergetest::MakeLabelled(dir / "dest.pdf", 5, "D");
  std::string source = mergetest::MakeLabelled(dir / "source.pdf", 4, "S");
  const std::string sourceBefore = testsupport::ReadFile(source);
  testsupport::ScopedOpener opener(dir);
  // The grid row replaces 2 pages of dest from page 2 with those of source from page 3, so D2 and
  // D3 give way to S3 and S4. In the raw string "\n" stays two characters until the JSON reader
  // turns it into a line break.
  std::string answers = R"({"files": [[")" + dest + R"(", ")" + source + R"("]],
    "dialogs": [{"dialog": "IDD_UPDATE_DOCUMENTS", "actions": [
      {"click": "IDC_UD_ADD_FILES"},
      {"click": "IDC_UD_ADD_INSTRUCTION"},
      {"set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 0, "text": "Replace Pages"},
      {"set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 1, "text": "dest"},
      {"set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 2, "text": "2"},
      {"set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 3, "text": "source"},
      {"set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 4, "text": "3"},
      {"set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 5, "text": "2"},
      {"click": "IDOK"}]}],
    "messages": [{"answer": "IDYES", "contains": "Do you want to start updating document(s)?"},
                 {"answer": "IDYES", "contains": "1 documents has been updated.\nDo you want to open processing report?"}]})";
  std::string error;
  ASSERT_TRUE(win::responder::LoadAnswersJson(answers, &error)) << error;
  UpdateDocumentsProc(nullptr);
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
  EXPECT_TRUE(mergetest::QpdfChecks(dest));
  EXPECT_EQ(mergetest::Order(dest), "D1 S3 S4 D4 D5");
  EXPECT_EQ(testsupport::ReadFile(source), sourceBefore);
  // The report sits in the user's data folder.
  std::string report = dir / "config/Document Update Report.htm";
  EXPECT_TRUE(testsupport::FileExists(report));
  EXPECT_EQ(opener.Opened(1), std::vector<std::string>{report});
}

TEST_F(MergeProceduresTest, LinkedFilesAreAppendedToTheOpenDocumentAndReported) {
  // A two-page document whose first page links to a.pdf and b.pdf.
  mergetest::MakeLabelled(dir / "a.pdf", 2, "A");
  mergetest::MakeLabelled(dir / "b.pdf", 1, "B");
  std::string main = dir / "main.pdf";
  // Only the first page gets links, one rectangle per file, the second 30 points below the first.
  std::string script =
      "import sys\n"
      "from reportlab.pdfgen import canvas\n"
      "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
      "for i in range(2):\n"
      "    c.drawString(72, 700, 'M%d' % (i + 1))\n"
      "    if i == 0:\n"
      "        for k, f in enumerate(['a.pdf', 'b.pdf']):\n"
      "            c.linkURL(f, (72, 600 - 30 * k, 200, 620 - 30 * k), relative=0)\n"
      "    c.showPage()\n"
      "c.save()\n";
  ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c", script, main}).status, 0);
  const std::string before = testsupport::ReadFile(main);
  // Leaves main.pdf as the only open document, the one the procedure will work on.
  host::CloseAllDocuments();
  PDDoc pd = OpenPdf(main);
  ASSERT_NE(pd, nullptr);
  host::AddOpenDocument(pd);
  std::string report;
  AnswerDialog(IDD_MERGE_LINKED_FILES).Click(IDOK);
  // The text is copied out while the dialog is up, since its window is gone once the procedure
  // returns.
  AnswerDialog(IDD_PLAIN_REPORT)
      .Call([&](HWND h) { report = RichText(h, IDC_PLAIN_REPORT_TEXT) + Text(h, IDC_PLAIN_REPORT_TEXT); })
      .Click(IDOK);
  MergeLinkedFilesProc(nullptr);
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
  EXPECT_TRUE(Alerts().empty()) << Alerts()[0];
  // Pages are those of the grown document: a.pdf starts after the 2 pages of main, at 3, and b.pdf
  // after 2 more, at 5.
  EXPECT_NE(report.find("a.pdf (at page 3)"), std::string::npos) << report;
  EXPECT_NE(report.find("b.pdf (at page 5)"), std::string::npos) << report;
  // The document is changed in place; its file only when saved.
  EXPECT_EQ(testsupport::ReadFile(main), before);
  std::string out = dir / "out.pdf";
  {
    // Takes the open document rather than a file, to save the changed pages under a new name.
    CAcrobatDoc front(true);
    ASSERT_TRUE(front.SaveAs(ToWide(CStringA(out.c_str()))));
  }
  EXPECT_TRUE(mergetest::QpdfChecks(out));
  EXPECT_EQ(mergetest::Order(out), "M1 M2 A1 A2 B1");
  host::CloseAllDocuments();
}

}  // namespace
