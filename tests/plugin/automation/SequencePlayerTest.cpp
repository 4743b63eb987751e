// The sequence player over a folder of real PDF files, with host commands
// registered by the test: commands by name and by alias, a command that
// never stops working, one that raises a host error, a security command
// that would need a password, the host's save-files command, and the
// outcomes a run reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "BatchTestSupport.h"
#include "TestSupport.h"
#include "automation/AcrobatCab.h"
#include "automation/SequenceFiles.h"
#include "automation/SequencePlayer.h"
#include "av/HostApp.h"
#include "common/ActivityLog.h"
#include "common/CabinetAccess.h"
#include "common/ProgressMonitor.h"
#include "common/Run.h"
#include "core/HostCore.h"
#include "document/TextConversion.h"

namespace fs = std::filesystem;

namespace {

struct Seen {
  int works = 0;
  int doneWorks = 0;
  int preflightSequence = 0;
  int preflightFile = 0;
  int postflightFile = 0;
  int postflightSequence = 0;
};
Seen gSeen;

AVCommandStatus DoneWork(AVCommand) {
  ++gSeen.doneWorks;
  ++gSeen.works;
  return kAVCommandDone;
}
AVCommandStatus StuckWork(AVCommand) {
  ++gSeen.works;
  return kAVCommandWorking;
}
// Asks to be cancelled during its first step and would go on working.
AVCommandStatus CancellingWork(AVCommand cmd) {
  ++gSeen.works;
  AVCommandCancel(cmd);
  return kAVCommandWorking;
}
AVCommandStatus RaisingWork(AVCommand) {
  ++gSeen.works;
  ASRaise(genErrGeneral);
  return kAVCommandDone;
}
// Leaves the document in a temporary file, as some host commands do.
std::string gTmpPath;
AVCommandStatus TmpWork(AVCommand cmd) {
  ++gSeen.works;
  ASPathName path = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), gTmpPath.c_str(), nullptr);
  PDDocSave(AVCommandGetPDDoc(cmd), PDSaveFull, path, nullptr, nullptr, nullptr);
  ASFileSysReleasePath(nullptr, path);
  return kAVCommandDone;
}

ASBool PreSeq(AVCommand) { return ++gSeen.preflightSequence, true; }
ASBool PreFile(AVCommand, PDDoc) { return ++gSeen.preflightFile, true; }
ASBool PostFile(AVCommand, PDDoc) { return ++gSeen.postflightFile, true; }
void PostSeq(AVCommand) { ++gSeen.postflightSequence; }

// 150 parameter descriptions, the first one empty.
void DescribedProps(AVCommand, ASCab props) {
  ASCabPutText(props, "Title", CreateASTextA("Described"));
  ASCab desc = ASCabNew();
  for (int i = 0; i < 150; ++i)
    ASCabPutText(desc, std::to_string(i).c_str(), CreateASTextA(i == 0 ? "" : ("entry " + std::to_string(i)).c_str()));
  ASCabPutCab(props, "ParamsDesc", desc);
}

void Register(const char* name, AVCommandWorkProc work, AVCommandGetProc props = nullptr) {
  AVCommandHandlerRec rec{};
  rec.GetProps = props;
  rec.size = sizeof rec;
  rec.Work = work;
  rec.PreflightSequence = PreSeq;
  rec.PreflightFile = PreFile;
  rec.PostflightFile = PostFile;
  rec.PostflightSequence = PostSeq;
  AVAppRegisterCommandHandler(ASAtomFromString(name), &rec);
}

// A command entry of a sequence: its name and parameters.
struct Step {
  std::string name;
  std::function<void(ASCab)> params;
};

// A sequence over the folder's files (or the one file) saved beside them
// with a prefix and a suffix.
ASCab MakeSequence(const std::vector<Step>& steps, const std::string& folder, int outputVariation = 2) {
  ASCab seq = ASCabNew();
  ASCab commands = ASCabNew();
  for (size_t i = 0; i < steps.size(); ++i) {
    ASCab entry = ASCabNew();
    ASCabPutAtom(entry, "HandlerName", ASAtomFromString(steps[i].name.c_str()));
    ASCabPutCab(entry, "Config", ASCabNew());
    ASCab params = ASCabNew();
    if (steps[i].params) steps[i].params(params);
    ASCabPutCab(entry, "Params", params);
    ASCabPutCab(commands, std::to_string(i).c_str(), entry);
  }
  ASCabPutCab(seq, "Commands", commands);
  ASCab input = ASCabNew();
  ASCabPutInt(input, "FileVariation", 1);
  ASCab folderCab = ASCabNew();
  ASCabPutText(folderCab, "DI", CreateASTextA(folder.c_str()));
  ASCabPutCab(input, "PreselectedFolderPath", folderCab);
  ASCabPutCab(seq, "Input", input);
  ASCab output = ASCabNew();
  ASCabPutInt(output, "FileVariation", outputVariation);
  ASCabPutBool(output, "AddToBaseName", true);
  ASCabPutText(output, "InsertBeforeBaseName", CreateASTextA("A_"));
  ASCabPutText(output, "InsertAfterBaseName", CreateASTextA("_B"));
  ASCabPutCab(seq, "Output", output);
  return seq;
}

class SequencePlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    ASSERT_TRUE(LoadPluginInProcess(&why)) << why;
    Register("FolinarTestDone", DoneWork);
    Register("FolinarTestStuck", StuckWork);
    Register("FolinarTestRaise", RaisingWork);
    Register("WatermarkCmd", DoneWork);  // what "COMP:AddWatermark" stands for
    Register("DocSecurity", DoneWork);
    Register("FolinarTestDescribed", DoneWork, DescribedProps);
    Register("FolinarTestTmp", TmpWork);
    Register("FolinarTestCancels", CancellingWork);
  }
  void SetUp() override {
    gSeen = Seen{};
    in = dir / "in";
    fs::create_directories(in);
    for (const char* name : {"one.pdf", "two.pdf", "three.pdf"}) testsupport::MakePdf(in + "/" + name, 2);
    // No converter of the host reads this type, so it is never an input
    // (a text file would be: a sequence allows every converter by default).
    testsupport::WriteFile(in + "/notes.xyz", "not a pdf");
    log = dir / "run.log";
    ASSERT_TRUE(OpenLogFile(ToWide(log.c_str()), false));
  }
  void TearDown() override { CloseLogFile(); }

  std::string Play(CSequencePlayer& player, ASCab seq) {
    CAcrobatCab cab;
    cab.Attach(seq);
    player.Run(cab, nullptr);
    FlushLog();
    return testsupport::ReadFile(log);
  }
  std::vector<std::string> Outputs() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(in))
      if (e.path().filename().string().rfind("A_", 0) == 0) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testsupport::TempDir dir;
  std::string in, log;
};

TEST_F(SequencePlayerTest, CommandsRunOnEveryFileAndOutputsPassQpdf) {
  std::string before = testsupport::ReadFile(in + "/one.pdf");
  CRun run;
  CSequencePlayer player(run);
  std::string text = Play(
      player, MakeSequence({{"FolinarTestDone", {}}, {"COMP:AddWatermark", {}}, {"NoSuchCommandAnywhere", {}}}, in));
  EXPECT_TRUE(player.Succeeded()) << text;
  ASSERT_EQ(player.FileOutcomes().size(), 3u);
  EXPECT_EQ(Outputs(), (std::vector<std::string>{"A_one_B.pdf", "A_three_B.pdf", "A_two_B.pdf"}));
  for (const auto& name : Outputs()) {
    auto check = testsupport::Run({"qpdf", "--check", in + "/" + name});
    EXPECT_EQ(check.status, 0) << name << check.out;
  }
  EXPECT_EQ(testsupport::ReadFile(in + "/one.pdf"), before);
  // Two commands were made (one by its alias) on three files; the unknown
  // one is an empty slot each time.
  EXPECT_EQ(gSeen.works, 6);
  EXPECT_EQ(gSeen.preflightSequence, 6);
  EXPECT_EQ(gSeen.preflightFile, 6);
  EXPECT_EQ(gSeen.postflightFile, 6);
  EXPECT_EQ(gSeen.postflightSequence, 6);
  EXPECT_NE(text.find("Trying to load alternative command : WatermarkCmd"), std::string::npos) << text;
  EXPECT_NE(text.find("Skipping command because it is not available"), std::string::npos);
  EXPECT_NE(text.find("Number of commands to execute : 3"), std::string::npos);
}

// A command that ends in error is logged with its name and error text,
// the commands after it still run and the file is saved with their work;
// the file and the run count as failed.
TEST_F(SequencePlayerTest, FailingCommandsAreLoggedAndTheRestStillRuns) {
  struct Case {
    const char* command;
    const char* line;
    const char* failure;  // the file outcome's failure line, after "COMMAND: "
    int works;            // steps over the three files
  } cases[] = {
      {"FolinarTestStuck", "still working", "The command was still working after",
       3 * static_cast<int>(kMaxCommandWorkSteps)},
      {"FolinarTestRaise", "Batch command is finished with an error.", "", 3},
      // Stopped after its first step, with that step's status.
      {"FolinarTestCancels", "Batch command is finished without kAVCommandDone. : 1", "it ended with status 1", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    fs::remove_all(log);
    CloseLogFile();
    ASSERT_TRUE(OpenLogFile(ToWide(log.c_str()), false));
    for (const auto& name : Outputs()) fs::remove(in + "/" + name);
    gSeen = Seen{};
    CRun run;
    CSequencePlayer player(run);
    std::string text = Play(player, MakeSequence({{c.command, {}}, {"FolinarTestDone", {}}}, in));
    EXPECT_FALSE(player.Succeeded());
    EXPECT_EQ(gSeen.doneWorks, 3);
    EXPECT_EQ(gSeen.works, c.works + 3);
    ASSERT_EQ(player.FileOutcomes().size(), 3u);
    for (const auto& outcome : player.FileOutcomes()) {
      EXPECT_FALSE(outcome.succeeded);
      EXPECT_TRUE(outcome.saved);
      ASSERT_EQ(outcome.failures.size(), 1u);
      const std::string failure(ToNarrow(outcome.failures[0]).GetString());
      EXPECT_EQ(failure.rfind(std::string(c.command) + ": " + c.failure, 0), 0u) << failure;
    }
    EXPECT_EQ(Outputs().size(), 3u);
    for (const auto& name : Outputs()) EXPECT_EQ(testsupport::Run({"qpdf", "--check", in + "/" + name}).status, 0);
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
  }
}

TEST_F(SequencePlayerTest, PasswordSecurityFailsWithALineNamingIt) {
  CRun run;
  CSequencePlayer player(run);
  auto standard = [](ASCab params) { ASCabPutAtom(params, "CryptHandler", ASAtomFromString("Standard")); };
  std::string text = Play(player, MakeSequence({{"DocSecurity", standard}}, in));
  EXPECT_FALSE(player.Succeeded());
  EXPECT_TRUE(Outputs().empty());
  EXPECT_EQ(gSeen.works, 0);
  EXPECT_NE(text.find("\"Set Security\" command requires a password"), std::string::npos) << text;
}

// Sequences that cannot run, or find nothing, are failures of the run.
TEST_F(SequencePlayerTest, UnplayableSequencesAndEmptyInputsAreFailures) {
  struct Case {
    const char* what;
    std::function<void(ASCab)> change;
    bool loads;
    const char* line;
  } cases[] = {
      {"asks for files", [](ASCab s) { ASCabPutInt(ASCabGetCab(s, "Input"), "FileVariation", 2); }, false,
       "unattended run cannot show"},
      {"unknown input", [](ASCab s) { ASCabPutInt(ASCabGetCab(s, "Input"), "FileVariation", 7); }, false,
       "ERROR: Unknown input option : 1780"},
      {"no output", [](ASCab s) { ASCabRemove(s, "Output"); }, false, ""},
      {"empty folder",
       [&](ASCab s) {
         fs::create_directories(dir / "empty");
         ASCab f = ASCabNew();
         ASCabPutText(f, "DI", CreateASTextA((dir / "empty").c_str()));
         ASCabPutCab(ASCabGetCab(s, "Input"), "PreselectedFolderPath", f);
       },
       true, "No input files have been found at specified location"},
      {"missing input",
       [&](ASCab s) {
         ASCab f = ASCabNew();
         ASCabPutText(f, "DI", CreateASTextA((dir / "missing.pdf").c_str()));
         ASCabPutCab(ASCabGetCab(s, "Input"), "PreselectedFolderPath", f);
       },
       true, "Can't open input document"},
      {"output folder asked", [](ASCab s) { ASCabPutInt(ASCabGetCab(s, "Output"), "FileVariation", 1); }, true,
       "Document did not save correctly"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseLogFile();
    ASSERT_TRUE(OpenLogFile(ToWide(log.c_str()), false));
    ASCab seq = MakeSequence({{"FolinarTestDone", {}}}, in);
    c.change(seq);
    CRun run;
    CSequencePlayer player(run);
    CAcrobatCab cab;
    cab.Attach(seq);
    EXPECT_EQ(player.ProcessInputFiles(cab, 0, CStringW(), nullptr), c.loads);
    FlushLog();
    EXPECT_FALSE(player.Succeeded());
    EXPECT_NE(testsupport::ReadFile(log).find(c.line), std::string::npos) << testsupport::ReadFile(log);
  }
}

// The host's save command saves into a folder under the document's name,
// made unique; the sequence's own output step saves nothing (variation 3).
// On a current host a destination of another kind becomes the input's
// folder; an older host keeps the command's own, which saves nothing.
TEST_F(SequencePlayerTest, HostSaveCommandDestinations) {
  std::string out = dir / "out";
  fs::create_directories(out);
  testsupport::WriteFile(in + "/one (1).pdf", "taken");
  struct Case {
    const char* what;
    ASUns16 hostMajor;
    const char* kind;
    std::string expected;  // "" when nothing may be written
    const char* line;
  } cases[] = {
      // "one.pdf" and "one (1).pdf" are taken: the next free name.
      {"other kind", 11, "SomeOtherKind", in + "/one (2).pdf", "Setting save path"},
      {"folder kept", 11, "WorkflowPlaybackSaveInAFolder", out + "/one.pdf", "Save path : "},
      {"older host", 10, "SomeOtherKind", "", "Batch command is finished with an error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseLogFile();
    ASSERT_TRUE(OpenLogFile(ToWide(log.c_str()), false));
    host::SetAppVersion(c.hostMajor, 0);
    auto params = [&](ASCab cab) {
      char* kind = static_cast<char*>(ASmalloc(std::strlen(c.kind) + 1));
      std::strcpy(kind, c.kind);
      ASCabPutString(cab, "DocSaveDestType", kind);
      ASCabPutText(cab, "PreselectedFolderPath", CreateASTextA(out.c_str()));
    };
    CRun run;
    CSequencePlayer player(run);
    std::string text = Play(player, MakeSequence({{"WorkflowPlaybackSaveFiles", params}}, in + "/one.pdf", 3));
    host::SetAppVersion(11, 0);
    EXPECT_EQ(player.Succeeded(), !c.expected.empty()) << text;
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    if (!c.expected.empty()) {
      ASSERT_TRUE(fs::exists(c.expected)) << text;
      EXPECT_EQ(testsupport::Run({"qpdf", "--check", c.expected}).status, 0);
      fs::remove(c.expected);
    }
    EXPECT_FALSE(fs::exists(in + "/one (2).pdf"));
    EXPECT_FALSE(fs::exists(out + "/one.pdf"));
  }
}

// The sequence preflight runs for every command but "AccessibilityCheck";
// the parameter descriptions a command offers are logged, at most 100,
// an empty first one included.
TEST_F(SequencePlayerTest, PreparationPreflightAndParameterDescriptions) {
  Register("AccessibilityCheck", DoneWork);
  fs::remove(in + "/two.pdf");
  fs::remove(in + "/three.pdf");
  CRun run;
  CSequencePlayer player(run);
  std::string text = Play(player, MakeSequence({{"AccessibilityCheck", {}}, {"FolinarTestDescribed", {}}}, in));
  EXPECT_TRUE(player.Succeeded()) << text;
  EXPECT_EQ(gSeen.preflightSequence, 1);  // the described command's only
  EXPECT_NE(text.find("Command's parameters description: : Described"), std::string::npos) << text;
  EXPECT_NE(text.find("\t\t1 : \r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t\t100 : entry 99"), std::string::npos);
  EXPECT_EQ(text.find("101 : "), std::string::npos);
}

// The final actions move, copy, rename and delete; action 5 starts a
// program with the input as one argument, never through a shell.
TEST_F(SequencePlayerTest, FinalActions) {
  std::string out = dir / "out";
  fs::create_directories(out);
  CRun run;
  CSequencePlayer player(run);
  std::string odd = in + "/a;b $(touch " + dir.path() + "/pwned).pdf";
  testsupport::WriteFile(odd, "x");
  EXPECT_TRUE(player.ApplyFinalFileAction(ToWide(odd.c_str()), u"/bin/true", false, 5));
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_TRUE(player.ApplyFinalFileAction(ToWide((in + "/one.pdf").c_str()), ToWide(out.c_str()), false, 8));
  EXPECT_TRUE(player.ApplyFinalFileAction(ToWide((in + "/one.pdf").c_str()), ToWide(out.c_str()), false, 8));
  EXPECT_TRUE(fs::exists(out + "/one.pdf"));
  EXPECT_TRUE(fs::exists(out + "/one (1).pdf"));
  EXPECT_TRUE(player.ApplyFinalFileAction(ToWide((in + "/two.pdf").c_str()), ToWide(out.c_str()), false, 2));
  EXPECT_FALSE(fs::exists(in + "/two.pdf"));
  EXPECT_TRUE(fs::exists(out + "/two.pdf"));
  // Deleting a file already gone is logged and still counts as done.
  EXPECT_TRUE(player.ApplyFinalFileAction(ToWide((in + "/gone.pdf").c_str()), u"", false, 3));
  EXPECT_FALSE(player.ApplyFinalFileAction(ToWide((in + "/three.pdf").c_str()), u"", false, 42));
  FlushLog();
  std::string text = testsupport::ReadFile(log);
  EXPECT_NE(text.find("Can't delete file"), std::string::npos);
  EXPECT_NE(text.find("ERROR: Unknown final action : 42"), std::string::npos);
}

// Moves and copies that give the file a name of its own (actions 7 and 8):
// a taken name is passed over, and a move or copy that fails leaves no file
// under the name it would have taken, nor a folder it would have gone to.
TEST_F(SequencePlayerTest, FinalActionsWithANameOfTheirOwn) {
  const std::string out = dir / "out", other = dir / "other";
  fs::create_directories(out);
  fs::create_directories(other);
  testsupport::WriteFile(out + "/one.pdf", "stood there");
  testsupport::WriteFile(other + "/one.pdf", "the other one");
  const std::string first = testsupport::ReadFile(in + "/one.pdf");
  CRun run;
  CSequencePlayer player(run);
  const CStringW target = ToWide(out.c_str());
  EXPECT_TRUE(player.ApplyFinalFileAction(ToWide((in + "/one.pdf").c_str()), target, false, 8));
  EXPECT_TRUE(player.ApplyFinalFileAction(ToWide((other + "/one.pdf").c_str()), target, false, 7));
  EXPECT_FALSE(fs::exists(other + "/one.pdf"));
  // Neither reaches a file that stands: missing inputs, and a folder missing.
  for (int action : {7, 8}) {
    SCOPED_TRACE(action);
    EXPECT_TRUE(player.ApplyFinalFileAction(ToWide((in + "/gone.pdf").c_str()), target, false, action));
    EXPECT_TRUE(
        player.ApplyFinalFileAction(ToWide((in + "/two.pdf").c_str()), ToWide((dir / "none").c_str()), false, action));
    EXPECT_FALSE(fs::exists(dir / "none"));
  }
  EXPECT_EQ(testsupport::ReadFile(out + "/one.pdf"), "stood there");
  EXPECT_EQ(testsupport::ReadFile(out + "/one (1).pdf"), first);
  EXPECT_EQ(testsupport::ReadFile(out + "/one (2).pdf"), "the other one");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one (1).pdf", "one (2).pdf", "one.pdf"}));
  EXPECT_TRUE(fs::exists(in + "/two.pdf"));
  FlushLog();
  const std::string text = testsupport::ReadFile(log);
  EXPECT_NE(text.find("Can't move file to"), std::string::npos) << text;
  EXPECT_NE(text.find("Can't copy file to"), std::string::npos) << text;
}

// The host's own execute stops a command that never finishes.
TEST_F(SequencePlayerTest, HostExecuteStopsACommandThatStaysWorking) {
  auto cmd = batchtest::NewCommand("FolinarTestStuck");
  ASSERT_TRUE(cmd);
  EXPECT_EQ(AVCommandExecute(cmd.get()), kAVCommandInError);
  EXPECT_NE(AVAppFindCommandHandlerByName(ASAtomFromString("FolinarTestStuck")), nullptr);
  EXPECT_EQ(AVAppFindCommandHandlerByName(ASAtomFromString("NoSuchCommandAnywhere")), nullptr);
}

}  // namespace

namespace {

// A sequence file in XML form over a folder: a host script, then the
// host's save command into another folder. The XML form saves nothing of
// its own, so the save command writes every output.
TEST_F(SequencePlayerTest, XmlSequenceFileSavesThroughTheHostSaveCommand) {
  std::string out = dir / "out";
  fs::create_directories(out);
  std::string xml = dir / "tidy.xml";
  testsupport::WriteFile(xml, R"(<?xml version="1.0" encoding="UTF-8"?>
<Workflow title="Tidy" description="Title and save">
  <Sources><Folder path=")" + in + R"("/></Sources>
  <Group label="All">
    <Command name="JavaScript">
      <Items>
        <Item name="ScriptName" type="text" value="Title"/>
        <Item name="ScriptCode" type="text" value="this.info.Title = 'Scan';"/>
      </Items>
    </Command>
    <Command name="WorkflowPlaybackSaveFiles">
      <Items>
        <Item name="DocSaveDestType" type="string" value="WorkflowPlaybackSaveInAFolder"/>
        <Item name="PreselectedFolderPath" type="text" value=")" +
                                  out + R"("/>
      </Items>
    </Command>
  </Group>
</Workflow>
)");
  std::vector<std::string> inputs = {"one.pdf", "three.pdf", "two.pdf"};
  std::string before = testsupport::ReadFile(in + "/two.pdf");
  CAcrobatCab cab;
  CStringW why;
  ASSERT_TRUE(LoadSequenceFile(cab, ToWide(CStringA(xml.c_str())), &why)) << ToNarrow(why).GetString();
  CRun run;
  CSequencePlayer player(run);
  player.Run(cab, nullptr);
  FlushLog();
  std::string text = testsupport::ReadFile(log);
  // notes.xyz is no input: only the PDFs are found.
  EXPECT_TRUE(player.Succeeded()) << text;
  EXPECT_EQ(player.FileOutcomes().size(), 3u);
  for (const auto& name : inputs) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(out + "/" + name)) << text;
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", out + "/" + name}).status, 0);
    EXPECT_NE(testsupport::Run({"pdfinfo", out + "/" + name}).out.find("Scan"), std::string::npos);
  }
  EXPECT_EQ(testsupport::ReadFile(in + "/two.pdf"), before);
  EXPECT_TRUE(Outputs().empty());
}

}  // namespace

namespace {

// A sequence saved to a file and read back keeps its paths as they are:
// folders and files named in any script (é, 日本, an emoji) are found,
// processed and saved where the sequence names, and the log names them in
// the same letters; a device-independent path may be kept as a text or as
// a string of UTF-8 bytes.
TEST_F(SequencePlayerTest, NonAsciiPathsRoundTripThroughASavedSequence) {
  const std::string name = "r\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x80";  // résumé 日本 🚀
  const std::string source = dir / ("entr\xC3\xA9"
                                    "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x80");
  const std::string out = dir / ("sortie \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x80");
  const std::string kept = dir / ("gard\xC3\xA9 \xF0\x9F\x9A\x80");
  for (const bool diAsString : {false, true}) {
    SCOPED_TRACE(diAsString ? "DI as a string" : "DI as a text");
    fs::remove_all(source);
    fs::remove_all(out);
    fs::remove_all(kept);
    fs::create_directories(source);
    fs::create_directories(out);
    fs::create_directories(kept);
    testsupport::MakePdf(source + "/" + name + ".pdf", 2);
    const std::string before = testsupport::ReadFile(source + "/" + name + ".pdf");
    ASCab seq = MakeSequence({{"FolinarTestDone", {}}}, source, kOutputPreselectedFolder);
    auto putDI = [&](ASCab cab, const std::string& path) {
      if (diAsString) {
        char* bytes = static_cast<char*>(ASmalloc(path.size() + 1));
        std::memcpy(bytes, path.c_str(), path.size() + 1);
        ASCabPutString(cab, "DI", bytes);
      } else {
        ASCabPutText(cab, "DI", CreateASTextA(path.c_str()));
      }
    };
    putDI(ASCabGetCab(ASCabGetCab(seq, "Input"), "PreselectedFolderPath"), source);
    ASCab outputFolder = ASCabNew();
    putDI(outputFolder, out);
    ASCab output = ASCabGetCab(seq, "Output");
    ASCabPutCab(output, "PreselectedFolderPath", outputFolder);
    ASCabPutText(output, "InsertBeforeBaseName", CreateASTextA("n\xC3\xA9_"));
    const std::string saved = dir / ("s\xC3\xA9quence \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x80.json");
    ASSERT_TRUE(WriteCabToFile(ToWide(saved.c_str()), seq));
    ASCabDestroy(seq);

    CAcrobatCab cab;
    CStringW why;
    ASSERT_TRUE(LoadSequenceFile(cab, ToWide(saved.c_str()), &why)) << ToNarrow(why).GetString();
    CloseLogFile();
    ASSERT_TRUE(OpenLogFile(ToWide(log.c_str()), false));
    CRun run;
    CSequencePlayer player(run);
    // Copied into the folder the run is given once processed.
    EXPECT_TRUE(player.ProcessInputFiles(cab, 1, ToWide(kept.c_str()), nullptr));
    FlushLog();
    const std::string text = testsupport::ReadFile(log);
    EXPECT_TRUE(player.Succeeded()) << text;
    ASSERT_EQ(player.FileOutcomes().size(), 1u);
    EXPECT_EQ(std::string(ToNarrow(player.FileOutcomes()[0].path).GetString()), source + "/" + name + ".pdf");

    const std::string written = out + "/n\xC3\xA9_" + name + "_B.pdf";
    ASSERT_TRUE(fs::exists(written)) << text;
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", written}).status, 0);
    EXPECT_EQ(testsupport::ReadFile(kept + "/" + name + ".pdf"), before);
    EXPECT_EQ(testsupport::ReadFile(source + "/" + name + ".pdf"), before);
    // Nothing else, under any other spelling of the names.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(kept), fs::directory_iterator()), 1);
    EXPECT_NE(text.find("Opening input document : " + source + "/" + name + ".pdf"), std::string::npos) << text;
    EXPECT_NE(text.find("Saving output file: : " + written), std::string::npos) << text;
    EXPECT_NE(text.find("File is copied to : " + kept + "/" + name + ".pdf"), std::string::npos) << text;
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << text;  // no replacement character
    EXPECT_EQ(text.find("\\x"), std::string::npos) << text;           // no escaped byte
  }
}

// A document a command left in a ".tmp" file is written again beside it
// under the input's name with ".pdf", the first free numbered variant when
// that name is taken; the sequence's output is saved as usual.
TEST_F(SequencePlayerTest, DocumentLeftInATemporaryFileIsSavedUnderTheInputName) {
  std::string work = dir / "work";
  fs::create_directories(work);
  testsupport::WriteFile(work + "/one.pdf", "taken");
  gTmpPath = work + "/scan.tmp";
  CRun run;
  CSequencePlayer player(run);
  std::string text = Play(player, MakeSequence({{"FolinarTestTmp", {}}}, in + "/one.pdf"));
  EXPECT_TRUE(player.Succeeded()) << text;
  ASSERT_TRUE(fs::exists(work + "/one (1).pdf")) << text;
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", work + "/one (1).pdf"}).status, 0);
  EXPECT_EQ(testsupport::ReadFile(work + "/one.pdf"), "taken");
  EXPECT_NE(text.find("Saving temporary file as"), std::string::npos);
  EXPECT_TRUE(fs::exists(in + "/A_one_B.pdf"));
}

}  // namespace

namespace {

// A monitor whose user cancels at once: the run ends after the first
// command of the first file, nothing is saved and no later file is opened.
class CancellingMonitor final : public CProgressMonitorWrapper {
 public:
  BOOL Show() override { return TRUE; }
  void Hide() override {}
  void SetText(LPCWSTR text) override { texts.push_back(ToNarrow(text).GetString()); }
  void SetTitle(LPCWSTR text) override { titles.push_back(ToNarrow(text).GetString()); }
  BOOL SetRange(int) override { return TRUE; }
  BOOL SetPosition(int) override { return TRUE; }
  bool IsCancelled() override { return true; }
  std::vector<std::string> texts, titles;
};

TEST_F(SequencePlayerTest, CancelFromTheMonitorAbortsTheRun) {
  CancellingMonitor monitor;
  CRun run;
  CSequencePlayer player(run);
  CAcrobatCab cab;
  cab.Attach(MakeSequence({{"FolinarTestDone", {}}, {"FolinarTestDone", {}}}, in));
  EXPECT_TRUE(player.Run(cab, &monitor));
  FlushLog();
  std::string text = testsupport::ReadFile(log);
  EXPECT_TRUE(player.Aborted());
  EXPECT_FALSE(player.Succeeded());
  EXPECT_EQ(player.FileOutcomes().size(), 1u);
  EXPECT_EQ(gSeen.doneWorks, 1);
  EXPECT_TRUE(Outputs().empty());
  EXPECT_NE(text.find("Command execution is aborted"), std::string::npos) << text;
  ASSERT_FALSE(monitor.titles.empty());
  EXPECT_EQ(monitor.titles[0], "Processing file 1 out 3 (one)");
}

}  // namespace
