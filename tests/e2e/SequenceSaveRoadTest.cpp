// A sequence whose output cannot be saved, played by the command mode: the
// activity log names the permissions the document's security refuses, and
// only those (modifying asked as modifying, a full save as a full save).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CommandModeSupport.h"
#include "TestSupport.h"

using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

TEST(SequenceSaveRoad, AFailedSaveLogsTheRefusedPermissionsByName) {
  const char kModify[] = "Warning : Security permissions do not allow document modification";
  const char kFullSave[] = "Warning : Security permissions do not allow full save of this document";
  struct Case {
    const char* what;
    const char* restriction;  // qpdf's, for an owner password with an empty user password
    bool modifyRefused;
  } cases[] = {
      // Copying allowed: the old code asked for copying and logged nothing
      // about modifying, and took importing for a full save.
      {"modifying refused", "--modify=none", true},
      // Copying refused, modifying allowed: no warning is due.
      {"copying refused", "--extract=n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir, home;
    const std::string plain = dir / "plain.pdf", in = dir / "in", out = dir / "out";
    fs::create_directories(in);
    commandmode::MakeWordsPdf(plain, {"hello"});
    const std::string input = in + "/locked.pdf";
    auto q = testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", c.restriction, "--", plain, input});
    ASSERT_EQ(q.status, 0) << q.err;
    const std::string before = testsupport::ReadFile(input);
    // The output's name is taken by a folder: the save fails.
    fs::create_directories(out + "/locked.pdf");
    const std::string sequence = dir / "save.sequ";
    testsupport::WriteFile(sequence, commandmode::Settings(R"(
      "Commands": { "cab": {} },
      "Input": { "cab": { "FileVariation": { "int": 0 }, "PreselectedFilesPaths": { "cab": {
        "0": { "cab": { "DI": { "text": ")" + input + R"(" } } } } } } },
      "Output": { "cab": { "FileVariation": { "int": 0 }, "DontOverwrite": { "bool": false },
        "PreselectedFolderPath": { "cab": { "DI": { "text": ")" +
                                                           out + R"(" } } } } })"));
    const std::string runLog = dir / "run.log";
    auto run = commandmode::RunFolinar(home.path(), {"FOLINAR=" + sequence, "FOLINAR_LOG_FILE=" + runLog});
    EXPECT_EQ(run.status, commandmode::kFailed) << run.err;
    EXPECT_TRUE(commandmode::Has(commandmode::LogLines(runLog), "Sequence failed on file: " + input))
        << commandmode::Joined(commandmode::LogLines(runLog));
    const std::string activity = testsupport::ReadFile(home / "Corvantis/Folinar/Folinar.log");
    EXPECT_NE(activity.find("File Saving Error"), std::string::npos) << activity;
    EXPECT_EQ(activity.find(kModify) != std::string::npos, c.modifyRefused) << activity;
    // The security of these files never refuses a full save.
    EXPECT_EQ(activity.find(kFullSave), std::string::npos) << activity;
    EXPECT_TRUE(fs::is_directory(out + "/locked.pdf"));
    EXPECT_TRUE(testsupport::ReadFile(input) == before) << "the input keeps its bytes";
  }
}

}  // namespace
