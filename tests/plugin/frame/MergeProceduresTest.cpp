// The merge command procedures as the menu runs them: the host version
// guard before anything, and a merge into one document through its dialog
// on real files, reported with the numbers the run made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../split/SplitDialogTestSupport.h"
#include "../merge/MergeTestSupport.h"
#include "av/HostApp.h"
#include "common/LanguageTable.h"
#include "frame/CommandProcedures.h"
#include "merge/MergeCommand.h"
#include "win/Profile.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerFolderDialog;

namespace {

class MergeProceduresTest : public SplitDialogTest {
 protected:
  void SetUp() override {
    SplitDialogTest::SetUp();
    win::WriteProfileInt("MergeSettings", "DoNotRememberFiles", 0);
    GetGlobalMergeCommand().Inputs.RemoveAll();
    host::ClearAlertsShown();
  }
  void TearDown() override {
    host::SetAppVersion(11, 0);
    GetGlobalMergeCommand().Inputs.RemoveAll();
    SplitDialogTest::TearDown();
  }
};

TEST_F(MergeProceduresTest, AnOldHostGetsTheVersionAlertOnly) {
  SetLangString("IDS_BAD_VIEWER_VERSION", "This viewer is too old.");
  host::SetAppVersion(4, 0);
  for (auto proc : {SplitDocumentProc, MergeIntoSingleProc, MergeLinkedFilesProc, UpdateDocumentsProc}) {
    host::ClearAlertsShown();
    win::responder::ClearLog();
    proc(nullptr);
    ASSERT_EQ(host::AlertsShown().size(), 1u);
    EXPECT_NE(host::AlertsShown()[0].find("This viewer is too old."), std::string::npos);
    for (const auto& line : win::responder::Log()) EXPECT_EQ(line.find("dialog"), std::string::npos) << line;
  }
}

TEST_F(MergeProceduresTest, MergeIntoSingleReportsPagesAndInputs) {
  std::string a = mergetest::MakeLabelled(dir / "a.pdf", 3, "A");
  std::string b = mergetest::MakeLabelled(dir / "b.pdf", 2, "B");
  std::string before = testsupport::ReadFile(a) + testsupport::ReadFile(b);
  std::string output = dir / "merged.pdf";
  AnswerDialog(143).Click(1142).Click(1142).Check(1176).SetText(1174, output).Click(IDOK);
  AnswerFileDialog({a});
  AnswerDialog(144).Click(IDOK);
  AnswerFileDialog({b});
  AnswerDialog(144).Click(IDOK);
  GetGlobalMergeCommand().OpenInViewer = false;
  MergeIntoSingleProc(nullptr);
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
  EXPECT_FALSE(host::WaitCursorShown());
  ASSERT_FALSE(host::AlertsShown().empty());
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
  AnswerFolderDialog(root);
  AnswerFileDialog({report});
  AnswerDialog(280).Click(1468).Check(1375).Check(1470).Check(1226).Click(1252).Click(IDOK);
  ClearShown();
  MergeSubfoldersProc(nullptr);
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
  EXPECT_TRUE(Shown("2 files have been merged. Do you want to display a report file?"));
  EXPECT_TRUE(testsupport::FileExists(report));
  size_t outputs = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    std::string name = e.path().filename().string();
    if (name != "A.pdf" && name != "B.pdf") continue;
    ++outputs;
    mergetest::QpdfChecks(e.path().string());
  }
  EXPECT_EQ(outputs, 2u);
}

}  // namespace
