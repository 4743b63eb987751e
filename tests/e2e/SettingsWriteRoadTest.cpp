// Settings that cannot be written (here: a file size limit, with the limit's
// signal ignored, so each write past it fails with EFBIG as on a full disk)
// are said and fail the run, instead of the change being dropped in
// silence: the settings file stored as the program ends, in a run of its
// own and after a command-mode run, and the profile a dialog writes. The
// files that could not be replaced stay as they were. The program ignores
// the limit's signal itself: started with it at its default, a write past
// the limit is said just the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CommandModeSupport.h"
#include "TestSupport.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using namespace commandmode;

namespace {

namespace fs = std::filesystem;

constexpr int kMenuItemFailed = 6;

using testsupport::Contains;

class SettingsWriteRoad : public ::testing::Test {
 protected:
  std::string Data() { return home / "Corvantis/Folinar"; }
  std::string Settings() { return Data() + "/Folinar.cfs"; }
  std::string Profile() { return Data() + "/Profile.ini"; }
  std::string HostLog() { return ReadFile(Data() + "/folinar-host.log"); }
  std::vector<std::string> Env() {
    return {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
            "XDG_DOCUMENTS_DIR=" + (home / "Documents")};
  }
  // The host program with these arguments; with `limited`, no file it
  // writes may grow past 100 KB, and a write past that fails with EFBIG
  // (the limit's signal is ignored, as the program inherits that).
  testsupport::CommandResult Folinar(const std::vector<std::string>& args, bool limited,
                                     const std::vector<std::string>& moreEnv = {}) {
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     limited ? "trap '' XFSZ; ulimit -f 200; exec \"$0\" \"$@\"" : "exec \"$0\" \"$@\"",
                                     testsupport::BinDir() + "/folinar"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = Env();
    env.insert(env.end(), moreEnv.begin(), moreEnv.end());
    auto r = testsupport::Run(testsupport::UnderLimit(argv), env);
    EXPECT_NE(r.status, testsupport::kTimedOut) << "the host did not end by itself";
    return r;
  }
  // The host program under a file size limit of `blocks` KiB, the limit's
  // signal left at its default (which ends a process at the first write
  // past the limit): the program itself has to keep a write past it from
  // ending the run without a word.
  testsupport::CommandResult FolinarUnderSizeLimit(const std::vector<std::string>& args, int blocks) {
    std::vector<std::string> argv = {"/bin/bash", "-c",
                                     "trap - XFSZ; ulimit -f " + std::to_string(blocks) + "; exec \"$0\" \"$@\"",
                                     testsupport::BinDir() + "/folinar"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = testsupport::Run(testsupport::UnderLimit(argv), Env());
    EXPECT_NE(r.status, testsupport::kTimedOut) << "the host did not end by itself";
    return r;
  }
  // A settings file that the next run has to write again (one of its
  // records holds a key the run's own record no longer has) and that has
  // grown past the limit with a person's own entry.
  void SettingsThatCannotBeRewritten() {
    ASSERT_EQ(Folinar({"--quit"}, false).status, 0);
    std::string text = ReadFile(Settings());
    const size_t entries = text.find("\"entries\": {");
    ASSERT_NE(entries, std::string::npos);
    text.insert(entries + 12, "\"Notes\": {\"text\": \"" + std::string(300000, 'n') + "\"},");
    const size_t record = text.find("\"cab\": {", text.find("\"DeleteDuplicatePages\""));
    ASSERT_NE(record, std::string::npos);
    text.insert(record + 8, "\"Retired\": {\"int\": 1},");
    testsupport::WriteFile(Settings(), text);
  }

  TempDir dir, home;
};

TEST_F(SettingsWriteRoad, SettingsStoredAsTheProgramEndsFailTheRunWhenNotWritten) {
  SettingsThatCannotBeRewritten();
  const std::string before = ReadFile(Settings());
  const std::string said = "Settings could not be written to " + Settings() + "; the changes are not kept.";

  // A run of its own: the host program's failure status.
  auto quit = Folinar({"--quit"}, true);
  EXPECT_EQ(quit.status, kMenuItemFailed) << quit.err;
  EXPECT_TRUE(Contains(quit.err, "folinar: alert: " + said)) << quit.err;
  EXPECT_TRUE(Contains(HostLog(), "alert: " + said)) << HostLog();
  EXPECT_EQ(ReadFile(Settings()), before);

  // After a command-mode run that did all it was asked: the command mode's
  // own status for a failure, its outputs whole.
  const std::string input = MakeWordsPdf(dir / "in.pdf", {"Alpha", "Beta", "Gamma"});
  const std::string inputBytes = ReadFile(input);
  const std::string mode = dir / "delete.cfs";
  testsupport::WriteFile(mode, commandmode::Settings(R"("SearchList": { "text": "Beta" })"));
  fs::create_directories(dir / "out");
  const std::string log = dir / "run.log";
  auto run =
      Folinar({}, true,
              {"FOLINAR_BAT_ENABLE=1", "FOLINAR_MODE=DeletePages", "FOLINAR_CONFIG_FILE=" + mode,
               "FOLINAR_INPUT_FILE=" + input, "FOLINAR_OUTPUT_FOLDER=" + (dir / "out"), "FOLINAR_LOG_FILE=" + log});
  EXPECT_EQ(run.status, kFailed) << run.err;
  EXPECT_TRUE(Contains(run.err, said)) << run.err;
  EXPECT_EQ(ReadFile(Settings()), before);
  EXPECT_EQ(ReadFile(input), inputBytes);
  ASSERT_EQ(Files(dir / "out"), std::vector<std::string>{"in.pdf"});
  EXPECT_TRUE(QpdfCheck(dir / "out/in.pdf"));
  EXPECT_EQ(Pages(dir / "out/in.pdf"), 2);
  EXPECT_FALSE(Contains(Text(dir / "out/in.pdf"), "Beta"));

  // With room again, the same run stores the settings and succeeds.
  auto again = Folinar({"--quit"}, false);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_FALSE(Contains(again.err, "could not be written")) << again.err;
  EXPECT_NE(ReadFile(Settings()), before);
}

TEST_F(SettingsWriteRoad, AProfileTheSplitDialogCannotWriteFailsTheMenuItemAndTheSplitStands) {
  fs::create_directories(Data());
  const std::string profile = "[Notes]\nText=" + std::string(300000, 'n') + "\n";
  testsupport::WriteFile(Profile(), profile);
  const std::string input = MakeWordsPdf(dir / "in.pdf", {"Alpha", "Beta", "Gamma", "Delta"});
  const std::string inputBytes = ReadFile(input);
  fs::create_directories(dir / "out");
  const std::string answers = dir / "answers.json";
  testsupport::WriteFile(answers, R"({ "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, { "click": "IDC_SS_MODE_EQUAL" },
          { "set": "IDC_SS_PAGES_EACH", "text": "2" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
    "folders": [ ")" + (dir / "out") + R"(" ] })");

  auto r = Folinar({"--open", input, "--menu", "CRVT:Folinar", "--answers", answers, "--quit"}, true);
  EXPECT_EQ(r.status, kMenuItemFailed) << r.err;
  EXPECT_TRUE(Contains(r.err, "folinar: alert: Settings could not be written to " + Profile() +
                                  ": File too large; the changes are not kept."))
      << r.err;
  EXPECT_TRUE(Contains(r.err, "menu item 'CRVT:Folinar' failed (status 6)")) << r.err;
  // Said once for the dialog's many entries.
  EXPECT_EQ(HostLog().find("alert: Settings could not be written to " + Profile()),
            HostLog().rfind("alert: Settings could not be written to " + Profile()));
  EXPECT_EQ(ReadFile(Profile()), profile);
  EXPECT_EQ(ReadFile(input), inputBytes);
  // The split itself ran with the settings chosen.
  const std::vector<std::string> outputs = Files(dir / "out");
  ASSERT_EQ(outputs.size(), 2u) << Joined(outputs);
  for (const std::string& name : outputs) {
    EXPECT_TRUE(QpdfCheck(dir / ("out/" + name))) << name;
    EXPECT_EQ(Pages(dir / ("out/" + name)), 2) << name;
  }
}

// A write past a file size limit fails the menu item or the run that made
// it (6) and says why, though the program was started with the limit's
// signal at its default, which would end it on the spot: the settings
// stored as the program ends, and a split whose one part outgrows the
// limit. Nothing is left of the writes that failed: no temporary file
// beside the settings, no part or hidden name in the output folder.
TEST_F(SettingsWriteRoad, AFileSizeLimitIsSaidWithItsSignalAtItsDefault) {
  SettingsThatCannotBeRewritten();
  const std::string input = dir / "long.pdf";
  testsupport::MakePdf(input, 2000);
  const std::string out = dir / "out";
  fs::create_directories(out);
  const std::string answers = dir / "answers.json";
  testsupport::WriteFile(answers, R"({ "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, { "click": "IDC_SS_MODE_EQUAL" },
          { "set": "IDC_SS_PAGES_EACH", "text": "2000" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
    "folders": [ ")" + out + R"(" ] })");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int blocks;                     // the limit, in KiB
    std::vector<std::string> said;  // what standard error holds
    std::string folder;             // where nothing of the failed write is left
    std::string kept;               // a file that keeps its bytes
  };
  const std::vector<Case> cases = {
      {"the settings stored as the program ends",
       {"--quit"},
       200,
       {"folinar: alert: Settings could not be written to " + Settings() + "; the changes are not kept."},
       Data(),
       Settings()},
      {"a split into one part larger than the limit",
       {"--open", input, "--menu", "CRVT:Folinar", "--answers", answers, "--quit"},
       400,
       {"File too large", "menu item 'CRVT:Folinar' failed (status 6)"},
       out,
       input},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> before = testsupport::FolderNames(c.folder);
    const std::string keptBytes = ReadFile(c.kept);
    auto r = FolinarUnderSizeLimit(c.args, c.blocks);
    EXPECT_EQ(r.status, kMenuItemFailed) << r.err;
    for (const std::string& want : c.said) EXPECT_TRUE(Contains(r.err, want)) << want << "\n" << r.err;
    std::vector<std::string> after = testsupport::FolderNames(c.folder);
    // The split's log of its errors is the one file it may add.
    std::erase_if(after, [](const std::string& name) { return name.find("_split_errors") != std::string::npos; });
    EXPECT_EQ(after, before) << Joined(after);
    EXPECT_EQ(ReadFile(c.kept), keptBytes);
  }
}

}  // namespace
