// The batch-command base as the host's command framework drives it: the
// handler record and registration, properties, parameters completed from
// the defaults, the cached description, the settings dialog, and the work
// with its status, error report and busy cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "BatchTestSupport.h"
#include "TestSupport.h"
#include "automation/BatchCommand.h"
#include "automation/BatchCommands.h"
#include "av/Commands.h"
#include "av/HostApp.h"
#include "common/PIMain.h"
#include "core/HostCore.h"
#include "document/TextConversion.h"

using batchtest::CabPtr;
using batchtest::NewCab;
using batchtest::TextEntry;

namespace {

// Shares the "CRVT_" prefix with the plug-in's own commands, so the test of their order has to
// leave this name out explicitly.
constexpr char kTestName[] = "CRVT_Test_SortCommand";
constexpr char kTestTitle[] = "Sort Test Pages";
constexpr char16_t kTestTitleW[] = u"Sort Test Pages";
// The cursor set before the work and expected back after it; it has to differ from
// kAVBusyCursorNumber, or the checks could not tell the two apart.
constexpr int kEarlierCursor = 7;

// What the test command saw and what it is told to do.
struct Script {
  // Parameters without a non-empty "Path" are rejected.
  bool needPath = false;
  // 1 stands for OK; the dialog test expects 0 and 2 to count as cancelled.
  int dialogAnswer = 1;
  std::function<void(ASCab)> dialogEdit;
  bool processAnswer = true;
  // Seen.
  int describeCalls = 0;
  int processCalls = 0;
  // This and countSeen keep -1 when ProcessDocument is not reached, which is what the "no
  // document" case expects of the cursor.
  int cursorDuringWork = -1;
  int countSeen = -1;
};
// The channel between the tests and the command objects, which are globals and reached only
// through the host. SetUp resets it, and tests that loop over cases reset it again for each one.
Script gScript;

// A minimal command whose overrides take their answers from gScript and note there what they were
// called with, so a test can tell which steps the base class took.
class CTestSortCommand : public CBatchCommand {
 public:
  CTestSortCommand() {
    m_props.Title = kTestTitleW;
    m_props.GenericTitle = kTestTitleW;
    m_props.GroupTitle = u"Folinar Plug-in";
  }
  void InitDefaultParams() override {
    // Counts builds over the whole run, as the command object is global; tests therefore compare
    // differences and not totals.
    ++m_defaultsBuilt;
    // ResetDefaultParams hands back the cabinet to fill and drops the earlier defaults, so a
    // second call of this method leaves three entries and not more.
    ASCab defaults = ResetDefaultParams();
    ASCabPutInt(defaults, "Count", 3);
    ASCabPutBool(defaults, "Reverse", false);
    ASCabPutText(defaults, "Label", CreateASTextA("Sorted"));
  }
  bool ValidateParams(ASCab params) override {
    if (!gScript.needPath) return true;
    ASText path = ASCabGetText(params, "Path");
    // An absent entry gives a null text, which has to be ruled out before ASTextIsEmpty looks at
    // it.
    return path && !ASTextIsEmpty(path);
  }
  void DescribeParams(ASCab params, ASCab desc) override {
    ++gScript.describeCalls;
    CStringA line;
    // The count shows which parameters were described: 3 from the defaults gives "Sort 3 pages",
    // 12 set by a test gives "Sort 12 pages".
    line.Format("Sort %d pages", ASCabGetInt(params, "Count", -1));
    ASCabPutText(desc, "1", CreateASTextA(line));
  }
  int ShowSettingsDialog(ASCab* params) override {
    // The edit is made whatever the answer will be, so a cancelled dialog has changes that the
    // base class must throw away.
    if (gScript.dialogEdit) gScript.dialogEdit(*params);
    return gScript.dialogAnswer;
  }
  bool ProcessDocument(AVCommand, PDDoc doc, ASCab params, ProgressMonitor) override {
    ++gScript.processCalls;
    // Read here because the busy cursor is expected only while the work runs; after it the earlier
    // one is back.
    gScript.cursorDuringWork = host::CurrentCursorNumber();
    // -2 means no parameters were passed at all, -1 that they came without a count.
    gScript.countSeen = params ? ASCabGetInt(params, "Count", -1) : -2;
    EXPECT_GT(PDDocGetNumPages(doc), 0);
    return gScript.processAnswer;
  }
  int DefaultsBuilt() const { return m_defaultsBuilt; }

 private:
  int m_defaultsBuilt = 0;
};

// Needs static storage, since RegisterBatchCommand takes the object itself as a template argument.
CTestSortCommand gTestCommand;
// Registered by one test only, after the others: its global command is made
// in that test.
CTestSortCommand gLaterCommand;
// Lacks the "CRVT_" prefix, so the test of the plug-in's command order skips it whichever test
// runs first.
constexpr char kLaterName[] = "Test_LaterSortCommand";

// Collects the names through the enumerator's data pointer, as a lambda with captures would not
// convert to the host's callback type. Sorting makes comparisons independent of the cabinet's own
// order, so expected lists have to be written sorted too.
std::vector<std::string> Keys(ASConstCab cab) {
  std::vector<std::string> keys;
  ASCabEnum(
      cab,
      [](ASConstCab, const char* key, ASCabValueType, void* data) -> ASBool {
        static_cast<std::vector<std::string>*>(data)->push_back(key);
        // True keeps the enumeration going to the next entry.
        return true;
      },
      &keys);
  std::sort(keys.begin(), keys.end());
  return keys;
}

class BatchCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    gScript = Script();
    // Registered for each test because the first one ends by terminating the handler, which leaves
    // gTestCommand without a record. Where a registration already exists, another makes no second
    // global command.
    ASSERT_TRUE(RegisterBatchCommand<gTestCommand>(kTestName, kTestTitleW));
    host::ResetCursor();
  }
  void TearDown() override {
    // The hook is static and would outlast its test; clearing it here also covers a test that an
    // ASSERT ended early.
    CBatchCommand::SetWorkHookForTests(nullptr);
    host::CloseAllDocuments();
    host::ResetCursor();
  }
  batchtest::CommandPtr NewTestCommand() {
    batchtest::CommandPtr cmd = batchtest::NewCommand(kTestName);
    EXPECT_NE(cmd, nullptr);
    return cmd;
  }
  // Made anew for each test, as the test framework builds a fresh fixture object every time.
  testsupport::TempDir dir;
};

TEST_F(BatchCommandTest, RegistrationFillsOurRecordAndMakesOneGlobalCommand) {
  AVCommandHandlerRec* rec = gTestCommand.GetHandlerRecord();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->size, sizeof(AVCommandHandlerRec));
  const bool filled[] = {rec->Initialize != nullptr, rec->Terminate != nullptr,  rec->RegisterCommands != nullptr,
                         rec->Created != nullptr,    rec->SetParams != nullptr,  rec->GetParams != nullptr,
                         rec->GetProps != nullptr,   rec->ShowDialog != nullptr, rec->Work != nullptr,
                         rec->Cancel != nullptr,     rec->Reset != nullptr};
  for (bool f : filled) EXPECT_TRUE(f);
  // These slots stay null, so the host has no procedure of ours to call for them.
  EXPECT_EQ(rec->Destroy, nullptr);
  EXPECT_EQ(rec->PreflightSequence, nullptr);
  EXPECT_EQ(rec->PreflightFile, nullptr);
  EXPECT_EQ(rec->PostflightFile, nullptr);
  EXPECT_EQ(rec->PostflightSequence, nullptr);
  EXPECT_STREQ(ASAtomGetString(gTestCommand.GetName()), kTestName);

  AVCommand global = AVAppFindGlobalCommandByName(ASAtomFromString(kTestName));
  ASSERT_NE(global, nullptr);
  // Registering again makes no second global command, and the global one
  // started with the defaults.
  ASSERT_TRUE(RegisterBatchCommand<gTestCommand>(kTestName, kTestTitleW));
  EXPECT_EQ(AVAppFindGlobalCommandByName(ASAtomFromString(kTestName)), global);
  // The count of 3 can only come from the defaults, as no test sets parameters on the global
  // command.
  EXPECT_EQ(ASCabGetInt(batchtest::ParamsOf(global).get(), "Count", -1), 3);

  // Terminating releases the defaults and the record; without a record
  // nothing is registered.
  AVCmdHandlerTermProc terminate = gTestCommand.GetHandlerRecord()->Terminate;
  terminate(ASAtomFromString(kTestName));
  EXPECT_EQ(gTestCommand.GetHandlerRecord(), nullptr);
  EXPECT_EQ(gTestCommand.GetDefaultParams(), nullptr);
  EXPECT_FALSE(gTestCommand.RegisterHandler());
}

// Registering builds nothing a run may never use: a command's defaults are
// built when its first command is made, its global command when the global
// commands are first looked at.
TEST_F(BatchCommandTest, RegistrationBuildsNothingUntilACommandIsNeeded) {
  // The handler may have built defaults in earlier tests, so the count is taken relative to this
  // point. Registering adds nothing, the first new command adds one, and the second shares those
  // defaults: built + 1 after both.
  const int built = gTestCommand.DefaultsBuilt();
  ASSERT_TRUE(RegisterBatchCommand<gTestCommand>(kTestName, kTestTitleW));
  EXPECT_EQ(gTestCommand.DefaultsBuilt(), built);
  auto first = NewTestCommand();
  auto second = NewTestCommand();
  EXPECT_EQ(gTestCommand.DefaultsBuilt(), built + 1);
  EXPECT_EQ(ASCabGetInt(batchtest::ParamsOf(second.get()).get(), "Count", -1), 3);

  const int laterBuilt = gLaterCommand.DefaultsBuilt();
  // Tells whether the global command is there already, as when the tests are repeated in one
  // process. The look-up comes after laterBuilt is taken and before the registration, so the sum
  // below holds for both cases.
  const bool made = AVAppFindGlobalCommandByName(ASAtomFromString(kLaterName)) != nullptr;
  ASSERT_TRUE(RegisterBatchCommand<gLaterCommand>(kLaterName, kTestTitleW));
  EXPECT_EQ(gLaterCommand.DefaultsBuilt(), laterBuilt);
  AVCommand global = AVAppFindGlobalCommandByName(ASAtomFromString(kLaterName));
  ASSERT_NE(global, nullptr);
  // On a first run the look-up above makes the global command and with it the defaults, one build;
  // if the command existed, nothing is built.
  EXPECT_EQ(gLaterCommand.DefaultsBuilt(), laterBuilt + (made ? 0 : 1));
  EXPECT_EQ(ASCabGetInt(batchtest::ParamsOf(global).get(), "Count", -1), 3);
}

TEST_F(BatchCommandTest, PropertiesFillAnEmptyCabinetOrOnlyTheKeysAskedFor) {
  auto cmd = NewTestCommand();
  const std::vector<std::string> all = {"CanBatch",   "CanDescribeParams", "CanShowDialog", "GenericTitle",
                                        "GroupTitle", "ParamsDesc",        "ScreenName",    "Title"};
  // An empty cabinet asks for every property. A cabinet with keys asks for just those, and a key
  // the command doesn't know, such as "Unknown", stays in it without bringing in others.
  struct Case {
    std::vector<std::string> asked;
    std::vector<std::string> answered;
  } cases[] = {
      {{}, all},
      {{"Title"}, {"Title"}},
      {{"ScreenName", "CanBatch", "Unknown"}, {"CanBatch", "ScreenName", "Unknown"}},
  };
  for (const Case& c : cases) {
    CabPtr props = NewCab();
    // The false values only mark the keys as asked for; the command replaces those it knows,
    // whatever type they had.
    for (const auto& key : c.asked) ASCabPutBool(props.get(), key.c_str(), false);
    AVCommandGetProps(cmd.get(), props.get());
    EXPECT_EQ(Keys(props.get()), c.answered) << c.asked.size();
  }
  CabPtr props = NewCab();
  AVCommandGetProps(cmd.get(), props.get());
  EXPECT_EQ(TextEntry(props.get(), "Title"), kTestTitle);
  EXPECT_EQ(TextEntry(props.get(), "GenericTitle"), kTestTitle);
  EXPECT_EQ(TextEntry(props.get(), "ScreenName"), kTestTitle);
  EXPECT_EQ(TextEntry(props.get(), "GroupTitle"), "Folinar Plug-in");
  EXPECT_TRUE(ASCabGetBool(props.get(), "CanBatch", false));
  EXPECT_TRUE(ASCabGetBool(props.get(), "CanDescribeParams", false));
  EXPECT_TRUE(ASCabGetBool(props.get(), "CanShowDialog", false));
  // No parameters were set, so the description is made from the default count of 3.
  EXPECT_EQ(TextEntry(ASCabGetCab(props.get(), "ParamsDesc"), "1"), "Sort 3 pages");
}

TEST_F(BatchCommandTest, NewParametersAreCompletedFromTheDefaultsAndKeepTheirOwnValues) {
  auto cmd = NewTestCommand();
  CabPtr params = batchtest::ParamsOf(cmd.get());
  EXPECT_EQ(Keys(params.get()), (std::vector<std::string>{"Count", "Label", "Reverse"}));

  // Completion goes by whether a key is present, not by its value. Count 7 and the empty Label
  // stay as given, Extra is kept though the defaults lack it, and only Reverse is filled in.
  CabPtr given = NewCab();
  ASCabPutInt(given.get(), "Count", 7);
  ASCabPutText(given.get(), "Label", CreateASTextA(""));
  ASCabPutInt(given.get(), "Extra", 1);
  EXPECT_EQ(AVCommandSetParams(cmd.get(), given.get()), kAVCommandReady);
  // The caller keeps its cabinet as it gave it.
  EXPECT_EQ(Keys(given.get()), (std::vector<std::string>{"Count", "Extra", "Label"}));
  params = batchtest::ParamsOf(cmd.get());
  EXPECT_EQ(Keys(params.get()), (std::vector<std::string>{"Count", "Extra", "Label", "Reverse"}));
  EXPECT_EQ(ASCabGetInt(params.get(), "Count", -1), 7);
  EXPECT_EQ(TextEntry(params.get(), "Label"), "");
  // Asks with true as the fallback, so a missing Reverse would fail here just as a wrong value
  // would.
  EXPECT_FALSE(ASCabGetBool(params.get(), "Reverse", true));

  // Initialising again replaces the defaults rather than adding to them.
  ASSERT_TRUE(gTestCommand.GetHandlerRecord()->Initialize(ASAtomFromString(kTestName)));
  EXPECT_EQ(ASCabNumEntries(gTestCommand.GetDefaultParams()), 3);
}

TEST_F(BatchCommandTest, RejectedParametersAreNotStored) {
  // Has to be set before the command is made, because the refusal under test happens while the new
  // command gets its first parameters; the defaults hold no "Path".
  gScript.needPath = true;
  auto cmd = NewTestCommand();
  // The empty cabinet of a new command is refused: nothing stored, and the
  // host reads no parameters.
  EXPECT_EQ(AVCommandGetCab(cmd.get(), "Params"), nullptr);
  EXPECT_EQ(ASCabNumEntries(batchtest::ParamsOf(cmd.get()).get()), 0);

  // Covers a path that is empty and one that is absent. The casts give both elements one type,
  // without which the list's type could not be deduced.
  for (const char* path : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
    CabPtr given = NewCab();
    if (path) ASCabPutText(given.get(), "Path", CreateASTextA(path));
    EXPECT_EQ(AVCommandSetParams(cmd.get(), given.get()), kAVCommandInError);
    EXPECT_EQ(ASCabNumEntries(batchtest::ParamsOf(cmd.get()).get()), 0);
  }
  // A refusal is not final: the same command accepts good parameters afterwards, and they are
  // completed with the default count of 3.
  CabPtr given = NewCab();
  ASCabPutText(given.get(), "Path", CreateASTextA("/tmp/control.txt"));
  EXPECT_EQ(AVCommandSetParams(cmd.get(), given.get()), kAVCommandReady);
  CabPtr params = batchtest::ParamsOf(cmd.get());
  EXPECT_EQ(TextEntry(params.get(), "Path"), "/tmp/control.txt");
  EXPECT_EQ(ASCabGetInt(params.get(), "Count", -1), 3);
}

TEST_F(BatchCommandTest, DescriptionIsMadeOnceAndAgainAfterNewParameters) {
  auto cmd = NewTestCommand();
  // Asks for the description alone, in a fresh cabinet each time, so an answer cannot be left over
  // from the previous call.
  auto describe = [&] {
    CabPtr props = NewCab();
    ASCabPutBool(props.get(), "ParamsDesc", false);
    AVCommandGetProps(cmd.get(), props.get());
    return TextEntry(ASCabGetCab(props.get(), "ParamsDesc"), "1");
  };
  EXPECT_EQ(describe(), "Sort 3 pages");
  EXPECT_EQ(describe(), "Sort 3 pages");
  // Two requests but one DescribeParams call: the second answer came from the kept description.
  EXPECT_EQ(gScript.describeCalls, 1);

  CabPtr given = NewCab();
  ASCabPutInt(given.get(), "Count", 12);
  ASSERT_EQ(AVCommandSetParams(cmd.get(), given.get()), kAVCommandReady);
  EXPECT_EQ(describe(), "Sort 12 pages");
  // New parameters dropped the kept description, which costs exactly one more call.
  EXPECT_EQ(gScript.describeCalls, 2);
}

TEST_F(BatchCommandTest, DialogStoresOnOkAndLeavesTheParametersOtherwise) {
  // 9 differs from the default 3, so the count alone shows whether the dialog's settings were
  // stored.
  auto setCount = [](ASCab params) { ASCabPutInt(params, "Count", 9); };
  auto dropPath = [](ASCab params) { ASCabRemove(params, "Path"); };
  struct Case {
    const char* what;
    bool needPath;
    int answer;
    std::function<void(ASCab)> edit;
    AVCommandStatus status;
    int count;
  } cases[] = {
      {"OK", false, 1, setCount, kAVCommandReady, 9},
      {"Cancel", false, 2, setCount, kAVCommandCanceled, 3},
      {"closed", false, 0, setCount, kAVCommandCanceled, 3},
      // OK with settings the command refuses: not stored, an error.
      {"OK without a path", true, 1, dropPath, kAVCommandInError, 3},
  };
  for (const Case& c : cases) {
    gScript = Script();
    // Set before the command is made. In the last case the new command is refused at first and
    // becomes ready only through the start parameters, which carry a path for dropPath to remove.
    gScript.needPath = c.needPath;
    auto cmd = NewTestCommand();
    CabPtr start = NewCab();
    ASCabPutText(start.get(), "Path", CreateASTextA("/tmp/in.txt"));
    ASSERT_EQ(AVCommandSetParams(cmd.get(), start.get()), kAVCommandReady);
    CabPtr before = batchtest::ParamsOf(cmd.get());
    gScript.dialogAnswer = c.answer;
    gScript.dialogEdit = c.edit;
    EXPECT_EQ(AVCommandShowDialog(cmd.get()), c.status) << c.what;
    CabPtr after = batchtest::ParamsOf(cmd.get());
    EXPECT_EQ(ASCabGetInt(after.get(), "Count", -1), c.count) << c.what;
    // A count of 3 marks the cases that store nothing; there the whole cabinet must be unchanged,
    // including the path that dropPath took out of the dialog's parameters.
    if (c.count == 3) {
      EXPECT_TRUE(ASCabEqual(before.get(), after.get())) << c.what;
    }
  }
}

TEST_F(BatchCommandTest, WorkAnswersDoneOrErrorAndShowsTheBusyCursorMeanwhile) {
  const std::string pdf = testsupport::MakePdf(dir / "two.pdf", 2);
  // Without a view the work runs under the earlier cursor. Without a document it fails before
  // ProcessDocument, so no calls are counted, the cursor seen stays -1 and the report is empty;
  // only work that ran and failed reports the title with "failed.".
  struct Case {
    const char* what;
    bool document, view, answer;
    AVCommandStatus status;
    int processCalls, cursorDuring;
    const char* report;
  } cases[] = {
      {"done with a view", true, true, true, kAVCommandDone, 1, kAVBusyCursorNumber, ""},
      {"done without a view", true, false, true, kAVCommandDone, 1, kEarlierCursor, ""},
      {"failed", true, true, false, kAVCommandInError, 1, kAVBusyCursorNumber, "Sort Test Pages failed."},
      {"no document", false, false, true, kAVCommandInError, 0, -1, ""},
  };
  for (const Case& c : cases) {
    gScript = Script();
    gScript.processAnswer = c.answer;
    CabPtr given = NewCab();
    ASCabPutInt(given.get(), "Count", 5);
    PDDoc doc = c.document ? batchtest::OpenDocument(pdf, c.view) : nullptr;
    ASSERT_EQ(doc != nullptr, c.document) << c.what;
    // The cursor that has to be back once the run ends, in the failing cases as well.
    AVSysSetCursor(AVSysGetStandardCursor(kEarlierCursor));

    batchtest::RunResult run = batchtest::RunOnDocument(kTestName, given.get(), doc);
    EXPECT_EQ(run.setParams, kAVCommandReady) << c.what;
    EXPECT_EQ(run.work, c.status) << c.what;
    EXPECT_EQ(gScript.processCalls, c.processCalls) << c.what;
    EXPECT_EQ(gScript.cursorDuringWork, c.cursorDuring) << c.what;
    // Only work that ran has seen a count; 5 shows it got the parameters given here and not the
    // default 3.
    if (c.processCalls) {
      EXPECT_EQ(gScript.countSeen, 5) << c.what;
    }
    EXPECT_EQ(host::CurrentCursorNumber(), kEarlierCursor) << c.what;
    EXPECT_EQ(run.report, c.report) << c.what;
    // A document opened without a view is closed by hand, before the host closes the rest.
    if (doc && !c.view) PDDocClose(doc);
    host::CloseAllDocuments();
  }
}

TEST_F(BatchCommandTest, HostErrorInTheWorkIsReportedAndCancelOrResetRestoresTheCursor) {
  const std::string pdf = testsupport::MakePdf(dir / "one.pdf", 1);
  // Both ways of ending take the same path up to the failed work and differ in the status they
  // answer; function pointers suffice, as neither lambda captures anything.
  struct Case {
    const char* what;
    AVCommandStatus (*end)(AVCommand);
    AVCommandStatus status;
  } cases[] = {
      {"cancel", [](AVCommand cmd) { return AVCommandCancel(cmd); }, kAVCommandCanceled},
      {"reset", [](AVCommand cmd) { return AVCommandReset(cmd); }, kAVCommandReady},
  };
  for (const Case& c : cases) {
    gScript = Script();
    auto cmd = NewTestCommand();
    PDDoc doc = batchtest::OpenDocument(pdf, true);
    ASSERT_NE(doc, nullptr);
    // The document is handed over and the work started in separate steps, so the command is still
    // at hand between the failure and its end.
    batchtest::GiveDocument(cmd.get(), doc);
    AVSysSetCursor(AVSysGetStandardCursor(kEarlierCursor));
    // Raises ahead of ProcessDocument, which is why processCalls stays 0. The base class has to
    // catch the error and turn it into a status and a report with the host's own text.
    CBatchCommand::SetWorkHookForTests([](AVCommand) { ASRaise(pdErrBadFile); });

    EXPECT_EQ(AVCommandWork(cmd.get()), kAVCommandInError) << c.what;
    EXPECT_EQ(gScript.processCalls, 0) << c.what;
    EXPECT_EQ(host::LastCommandReport(cmd.get()), host::ErrorText(pdErrBadFile)) << c.what;
    // The work state stays until the host ends it.
    EXPECT_EQ(host::CurrentCursorNumber(), kAVBusyCursorNumber) << c.what;
    EXPECT_NE(AVCommandGetCab(cmd.get(), "CommandState"), nullptr) << c.what;

    // Ending the command is what restores the cursor and removes "CommandState"; the failed work
    // alone did neither.
    EXPECT_EQ(c.end(cmd.get()), c.status) << c.what;
    EXPECT_EQ(host::CurrentCursorNumber(), kEarlierCursor) << c.what;
    EXPECT_EQ(AVCommandGetCab(cmd.get(), "CommandState"), nullptr) << c.what;
    CBatchCommand::SetWorkHookForTests(nullptr);
    host::CloseAllDocuments();
  }
}

// All thirteen of the plug-in's commands are registered at init, in the
// host's order.
TEST_F(BatchCommandTest, InitRegistersThePluginsCommandsInOrder) {
  ASSERT_TRUE(PluginInit());
  // The order is compared as a whole, so a command that is added, dropped or moved in the plug-in
  // has to be changed here too.
  const std::vector<std::string> order = {
      "CRVT_FolinarCommand",
      "CRVT_Umbrivo_MergeCommand",
      "CRVT_Folinar_ExtractPackageCommand",
      "CRVT_Folinar_MergeFromFolders",
      "CRVT_Folinar_MergeFromControlFile",
      "CRVT_Folinar_MergeFilesWithSimilarNames",
      "CRVT_Folinar_DeletePageRanges",
      "CRVT_Folinar_AutoRename",
      "CRVT_Folinar_DeletePagesBySearch",
      "CRVT_Folinar_ExtractPagesBySearch",
      "CRVT_FolinarDividePagesCommand",
      "CRVT_FolinarSeparatePagesBySize",
      "CRVT_Folinar_FindDuplicatePages",
  };
  std::vector<std::string> registered;
  // Keeps the host's order and filters by prefix, leaving out the test command that SetUp
  // registered.
  for (const std::string& name : host::CommandHandlerNames())
    if (name.rfind("CRVT_", 0) == 0 && name != kTestName) registered.push_back(name);
  EXPECT_EQ(registered, order);
  host::ResetMenus();
  host::ResetToolBars();
}

}  // namespace
