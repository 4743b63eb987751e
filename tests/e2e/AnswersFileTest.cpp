// The host program answers questions and dialogs from `--answers FILE`, and
// without answers cancels them instead of waiting.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

class AnswersFile : public ::testing::Test {
protected:
  testsupport::CommandResult Folinar(std::vector<std::string> args) {
    args.insert(args.begin(), {testsupport::BinDir() + "/folinar", "--plugins", FOLINAR_ASKER_PLUGIN_DIR});
    args.push_back("--quit");
    return testsupport::Run(args, {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path()});
  }
  std::string HostLog() { return testsupport::ReadFile(home / "Corvantis/Folinar/folinar-host.log"); }
  testsupport::TempDir home;
};

TEST_F(AnswersFile, AnswersTheQuestionAndTheDialogOfARun) {
  std::string answers = home / "answers.json";
  testsupport::WriteFile(answers, R"({
    "messages": [ {"answer": "IDYES", "contains": "processing report"} ],
    "dialogs": [ {"dialog": "IDD_ASKER", "actions": [ {"set": 100, "text": "Quarterly"}, {"click": "IDOK"} ]} ]
  })");
  auto r = Folinar({"--answers", answers});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("question: yes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("dialog: ok name=Quarterly"), std::string::npos) << r.out;
  std::string log = HostLog();
  EXPECT_NE(log.find("question answered Yes: Do you want to display a processing report?"), std::string::npos) << log;
  EXPECT_EQ(log.find("were not used"), std::string::npos) << log;
}

TEST_F(AnswersFile, WithoutAnswersNothingWaits) {
  auto r = Folinar({});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("question: no"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("dialog: cancel name=unchanged"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("has no answer left: cancelled"), std::string::npos) << r.err;
  EXPECT_NE(HostLog().find("question answered No for lack of an answer"), std::string::npos);
}

TEST_F(AnswersFile, BadAnswersFileStopsBeforeAnythingRuns) {
  std::string answers = home / "answers.json";
  testsupport::WriteFile(answers, R"({"messages": ["IDPERHAPS"]})");
  auto r = Folinar({"--answers", answers});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown button \"IDPERHAPS\""), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("question:"), std::string::npos) << r.out;
  auto missing = Folinar({"--answers", home / "none.json"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

}  // namespace
