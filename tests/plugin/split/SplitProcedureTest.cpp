// The split document procedure run in-process on the host's active
// document: the refusals before any dialog, and a split whose results
// dialog lists the outputs (written to PNG).
#include <gtest/gtest.h>

#include "DialogIds.h"
#include "SplitDialogTestSupport.h"
#include "SplitTestSupport.h"
#include "TestSupport.h"
#include "av/HostApp.h"
#include "common/CabinetAccess.h"
#include "common/QuirnelApp.h"
#include "frame/CommandProcedures.h"
#include "win/CommCtrl.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFolderDialog;

namespace {

// The host's documents belong to the process, not to one test, so each test has to leave none open
// for the next.
class SplitProcedureTest : public SplitDialogTest {
 protected:
  // The documents are closed first, while everything the base class set up still stands.
  void TearDown() override {
    host::CloseAllDocuments();
    SplitDialogTest::TearDown();
  }
  // Has the script make a PDF in the test's folder and returns its path. Without a page number the
  // script gets no such argument and uses its own default. A failure is only expected against,
  // since a fatal assertion cannot be used in a function that returns a value; the path comes back
  // either way.
  std::string Road(const std::string& kind, const std::string& name, const std::string& pages = "") {
    std::string path = dir / name;
    std::vector<std::string> args = {testsupport::Python(), splittest::Fixture("road_fixtures.py"), kind, path};
    if (!pages.empty()) args.push_back(pages);
    auto made = testsupport::Run(args);
    EXPECT_EQ(made.status, 0) << made.err;
    return path;
  }
};

TEST_F(SplitProcedureTest, RefusalsComeBeforeAnyDialog) {
  std::string road = Road("main", "road.pdf");
  std::string locked = dir / "locked.pdf";
  // The empty user password lets the file open, while extraction is denied, so the refusal comes
  // from the permissions and not from opening.
  auto encrypted = testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--extract=n", "--", road, locked});
  ASSERT_EQ(encrypted.status, 0) << encrypted.err;
  struct Case {
    std::string file;  // empty: no document
    const char* key;
  } cases[] = {
      {"", "IDS_SECURITY_NOT_PERMITING"},  // no document grants nothing
      {Road("small", "one.pdf", "1"), "IDS_LESS_THAN_2_PAGES"},
      {locked, "IDS_SECURITY_NOT_PERMITING"},
  };
  // Closing the documents before each case makes the case's own file the active one, or leaves
  // none at all for the empty name.
  for (const Case& c : cases) {
    host::CloseAllDocuments();
    if (!c.file.empty()) {
      PDDoc pd = OpenPdf(c.file);
      ASSERT_NE(pd, nullptr) << c.file;
      host::AddOpenDocument(pd);
    }
    // Cleared just before the call, so that the comparison with a list of one demands exactly one
    // message from this run.
    ClearShown();
    SplitDocumentProc(nullptr);
    EXPECT_EQ(Alerts(), std::vector<std::string>{Lang(c.key)}) << c.file;
  }
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
}

TEST_F(SplitProcedureTest, ASplitShowsItsOutputsAndKeepsTheSettings) {
  PDDoc pd = OpenPdf(Road("main", "road.pdf"));
  ASSERT_NE(pd, nullptr);
  host::AddOpenDocument(pd);
  std::string out = dir / "out";
  testsupport::Run({"mkdir", "-p", out});
  // The answers are queued before the call because the dialogs open and close inside
  // SplitDocumentProc. The folder answer is used when the browse button is clicked.
  AnswerFolderDialog(out);
  // Five pages to a document and three documents expected below: this holds for a source of 11 to
  // 15 pages.
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Click(IDC_SS_BROWSE)
      .Click(IDC_SS_MODE_EQUAL)
      .SetText(IDC_SS_PAGES_EACH, "5")
      .Click(IDOK);
  AnswerDialog(IDD_SELECT_INPUT_TYPE).Click(IDOK);
  // The checks run in a callback while the results dialog is still open; the click on OK after
  // them closes it.
  AnswerDialog(IDD_SPLIT_RESULTS)
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, IDC_RESULTS_SUMMARY), "Operation completed successfully.\nNumber of documents created: 3");
        EXPECT_TRUE(Visible(h, IDC_RESULTS_OPEN_FOLDER));
        EXPECT_FALSE(Visible(h, IDC_RESULTS_VIEW_ERRORS));
        EXPECT_FALSE(Enabled(h, IDC_RESULTS_OPEN_REPORT));
        EXPECT_EQ(int(SendMessageA(GetDlgItem(h, IDC_RESULTS_LIST), LVM_GETITEMCOUNT, 0, 0)), 3);
        WritePng(h, dir, "split-results-of-a-split.png");
      })
      .Click(IDOK);
  SplitDocumentProc(nullptr);
  // Nothing left in the queue means that every dialog expected here did appear.
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
  // The settings file holds the dialog's state for the next run.
  ASCab file = ReadCabFromFile(GetQuirnelApp().GetSettingsFilePath());
  ASSERT_NE(file, nullptr) << ToNarrow(GetQuirnelApp().GetSettingsFilePath()).GetString();
  ASConstCab split = ASCabGetCab(file, "SplitSettings");
  ASSERT_NE(split, nullptr);
  // The default of -1 tells an entry that is absent from a stored 0, the value the equal mode
  // leaves. The inner cabinet belongs to the file's cabinet, so it is read before that one is
  // destroyed.
  EXPECT_EQ(ASCabGetInt(split, "SplitMode", -1), 0);
  ASCabDestroy(file);
}

TEST_F(SplitProcedureTest, AFailedSplitSaysSo) {
  PDDoc pd = OpenPdf(Road("main", "road.pdf"));
  ASSERT_NE(pd, nullptr);
  host::AddOpenDocument(pd);
  // The output folder is a file: no output can be written.
  std::string notAFolder = dir / "file";
  // A plain file where a folder is needed makes every write fail, whoever runs the test; denied
  // permissions would not stop an administrator.
  testsupport::WriteFile(notAFolder, "x");
  AnswerFolderDialog(notAFolder);
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Click(IDC_SS_BROWSE)
      .Click(IDC_SS_MODE_EQUAL)
      .SetText(IDC_SS_PAGES_EACH, "5")
      .Click(IDOK);
  AnswerDialog(IDD_SELECT_INPUT_TYPE).Click(IDOK);
  ClearShown();
  SplitDocumentProc(nullptr);
  std::vector<std::string> alerts = Alerts();
  // Asserted because back() on an empty list is undefined.
  ASSERT_FALSE(alerts.empty());
  // The failure text first, then why: the split's error log cannot be
  // written where the outputs could not be.
  EXPECT_EQ(alerts.back().rfind("Operation did not complete successfully.\n", 0), 0u) << alerts.back();
  // The slash after the path shows that the message names an output inside the chosen folder, not
  // just the folder.
  EXPECT_NE(alerts.back().find("Output that could not be written: " + notAFolder + "/"), std::string::npos)
      << alerts.back();
  EXPECT_EQ(testsupport::ReadFile(notAFolder), "x");
}

}  // namespace
