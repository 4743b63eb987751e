// The four merge batch commands through the host's framework: their
// defaults, their dialogs through the responder, and their work on
// reportlab files with parameters from hand-written settings files. A merge
// takes its inputs from its parameters: the document it is given stays as
// it was, and so do the inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../merge/MergeTestSupport.h"
#include "BatchRunSupport.h"
#include "DialogIds.h"
#include "av/Commands.h"
#include "common/CabinetAccess.h"
#include "merge/MergeByNameSettings.h"
#include "merge/MergeCommand.h"
#include "win/Responder.h"

using namespace batchtest;
using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;

namespace {

// These names are looked up exactly as written; NewCommand gives null for one no handler has,
// which is why the tests assert the command before using it.
constexpr char kMerge[] = "CRVT_Umbrivo_MergeCommand";
constexpr char kControl[] = "CRVT_Folinar_MergeFromControlFile";
constexpr char kFolders[] = "CRVT_Folinar_MergeFromFolders";
constexpr char kSimilar[] = "CRVT_Folinar_MergeFilesWithSimilarNames";

// Writes a nested cabinet with a count and the items under their indexes from 0. For the key
// "InputFolders" and the items x and y it gives "InputFolders": {"cab": {"NumItems": {"int": 2},
// "0": {"text": "x"}, "1": {"text": "y"}}}. There are no outer braces, so the text can be joined
// to other entries with a comma.
std::string TextList(const char* key, const std::vector<std::string>& items) {
  std::string list =
      "\"" + std::string(key) + R"(": {"cab": {"NumItems": {"int": )" + std::to_string(items.size()) + "}";
  for (size_t i = 0; i < items.size(); ++i)
    list += ", \"" + std::to_string(i) + R"(": {"text": )" + Quoted(items[i]) + "}";
  return list + "}}";
}

// The entries of a merge job ("Merge Documents", ".ams") of the inputs.
std::string MergeEntries(const std::vector<std::string>& inputs, const std::string& output, int count = -1) {
  // A negative count means the real number of inputs. A test passes its own count to make the two
  // disagree: 3 with two inputs announces a Doc2 that is not written.
  if (count < 0) count = int(inputs.size());
  std::string entries = R"("NumInputFiles": {"int": )" + std::to_string(count) + "}";
  for (size_t i = 0; i < inputs.size(); ++i)
    entries += ", \"Doc" + std::to_string(i) + R"(": {"cab": {"InputDocument": {"text": )" + Quoted(inputs[i]) + "}}}";
  return entries + R"(, "OutputFilePath": {"text": )" + Quoted(output) + "}";
}

// The entries of a merge by names over the inputs into the folder.
std::string ByNameEntries(const std::vector<std::string>& inputs, const std::string& out, int length,
                          const std::string& lengthType = "int") {
  // The same number is written either as a JSON number or, for any other type name, as a quoted
  // string: 6 becomes {"int": 6} or {"text": "6"}. This lets a test give the length under the
  // wrong type.
  std::string value = lengthType == "int" ? std::to_string(length) : Quoted(std::to_string(length));
  return R"("SecuritySettings": {"cab": {}}, "FilenameSettings": {"cab": {"OutPutFolderW": {"text": )" + Quoted(out) +
         R"(}}}, "MinMaxLength": {")" + lengthType + "\": " + value + "}, " + TextList("InputFolders", inputs);
}

// Gives each test an empty output folder and a two-page document to hand to the command. Pdf()
// records the bytes of every input it makes, and Work() compares them again after the run, so
// input files should be made through Pdf() to be covered by that check.
class MergeBatchTest : public BatchRunTest {
 protected:
  void SetUp() override {
    BatchRunTest::SetUp();
    out = dir / "out";
    std::filesystem::create_directories(out);
    // The global merge job outlives a single test, and a dialog closed with OK leaves its inputs
    // there. It is emptied before and after each test so that no inputs carry over.
    GetGlobalMergeCommand().Inputs.RemoveAll();
    given = mergetest::MakeLabelled(dir / "given.pdf", 2, "G");
  }
  void TearDown() override {
    GetGlobalMergeCommand().Inputs.RemoveAll();
    BatchRunTest::TearDown();
  }
  std::string Pdf(const std::string& path, int pages, const std::string& prefix) {
    // The parent folder is made first, so a test can name a path such as in/a.pdf without creating
    // the folder itself.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::string made = mergetest::MakeLabelled(path, pages, prefix);
    // The bytes are kept under the path that was returned, as the reference Work() compares with.
    inputs[made] = testsupport::ReadFile(made);
    return made;
  }
  // Works on the given document, which stays as it was, as do the inputs.
  AVCommandStatus Work(AVCommand command) {
    std::string givenBytes = testsupport::ReadFile(given);
    // Opened without a view, so it is not closed with the host's open documents and has to be
    // closed here.
    PDDoc doc = OpenDocument(given, false);
    EXPECT_NE(doc, nullptr);
    AVCommandStatus status = WorkOn(command, doc);
    // The page count and the save flag are read while the document is still open: they show a
    // change made in memory, which the byte comparison after closing would miss.
    EXPECT_EQ(PDDocGetNumPages(doc), 2);
    EXPECT_FALSE(PDDocGetFlags(doc) & PDDocNeedsSave);
    PDDocClose(doc);
    EXPECT_EQ(testsupport::ReadFile(given), givenBytes);
    for (const auto& [path, bytes] : inputs) EXPECT_EQ(testsupport::ReadFile(path), bytes) << path;
    return status;
  }
  std::string out, given;
  std::map<std::string, std::string> inputs;
};

// Compares the parameters of a command nobody has configured with those a newly constructed
// settings object saves. The control-file command has no such object and is checked on its own
// below.
TEST_F(MergeBatchTest, DefaultsAreNewRecords) {
  MergeCommand job;
  CMergeByNameSettings byName;
  const struct {
    const char* name;
    // Each function writes a default record into the cabinet it is given. The folders and
    // similar-names commands share one settings class, so both are held against the same record.
    std::function<void(ASCab)> fill;
  } cases[] = {{kMerge, [&](ASCab c) { job.SaveToCab(c); }},
               {kFolders, [&](ASCab c) { byName.SaveToCab(c); }},
               {kSimilar, [&](ASCab c) { byName.SaveToCab(c); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandPtr command = NewCommand(c.name);
    ASSERT_NE(command, nullptr);
    CabPtr params = ParamsOf(command.get());
    ASCab expected = ASCabNew();
    c.fill(expected);
    EXPECT_TRUE(ASCabEqual(params.get(), expected));
    ASCabDestroy(expected);
    // Three empty strings: a command with default parameters has nothing to describe.
    EXPECT_EQ(Description(command.get()), std::vector<std::string>(3));
  }

  // The control-file command holds nothing until it is given a path.
  CommandPtr control = NewCommand(kControl);
  ASSERT_NE(control, nullptr);
  CabPtr params = ParamsOf(control.get());
  EXPECT_EQ(ASCabNumEntries(params.get()), 0);
  // A missing path, an empty one and one of the wrong type are all refused when the parameters are
  // set. The rows run in order on the same command, and the accepted path comes last so that it is
  // the one read back afterwards.
  const struct {
    const char* entries;
    AVCommandStatus status;
  } paths[] = {{"", kAVCommandInError},
               {R"("Path": {"text": ""})", kAVCommandInError},
               {R"("Path": {"bool": true})", kAVCommandInError},
               {R"("Path": {"text": "/jobs/merge.txt"})", kAVCommandReady}};
  for (const auto& p : paths) {
    SCOPED_TRACE(p.entries);
    EXPECT_EQ(SetParamsFromFile(control.get(), WriteSettings(dir / "control.cfg", p.entries)), p.status);
  }
  params = ParamsOf(control.get());
  CStringA path;
  CabGetString(path, "Path", params.get());
  EXPECT_EQ(std::string(path.GetString()), "/jobs/merge.txt");
}

// Each page label is the prefix and the page number, so the order string shows which pages were
// taken and in what sequence: three pages of A and two of B give "A1 A2 A3 B1 B2". The given
// document's pages are labelled G and would show up if they were merged in.
TEST_F(MergeBatchTest, MergeDocumentsMergesItsInputsNotTheDocument) {
  std::string a = Pdf(dir / "a.pdf", 3, "A"), b = Pdf(dir / "b.pdf", 2, "B");
  std::string merged = out + "/merged.pdf";
  CommandPtr command = NewCommand(kMerge);
  ASSERT_NE(command, nullptr);
  ASSERT_EQ(SetParamsFromFile(command.get(), WriteSettings(dir / "job.ams", MergeEntries({a, b}, merged))),
            kAVCommandReady);
  EXPECT_EQ(Work(command.get()), kAVCommandDone);
  mergetest::QpdfChecks(merged);
  EXPECT_EQ(PdfPages(merged), 5);
  EXPECT_EQ(mergetest::Order(merged), "A1 A2 A3 B1 B2");
}

// In each case the parameters are accepted and the failure comes only from the work step, with the
// command's report and with no PDF left in the output folder.
TEST_F(MergeBatchTest, MergeDocumentsFailuresAndWrongTypes) {
  std::string a = Pdf(dir / "a.pdf", 3, "A"), b = Pdf(dir / "b.pdf", 2, "B");
  std::string merged = out + "/merged.pdf";
  const std::string good = MergeEntries({a, b}, merged);
  const struct {
    const char* what;
    std::string entries;
  } cases[] = {
      {"every input missing", MergeEntries({dir / "gone1.pdf", dir / "gone2.pdf"}, merged)},
      {"more inputs than Doc entries", MergeEntries({a, b}, merged, 3)},
      {"an input count as text", R"("NumInputFiles": {"text": "2"}, "Doc0": {"cab": {"InputDocument": {"text": )" +
                                     Quoted(a) + R"(}}}, "OutputFilePath": {"text": )" + Quoted(merged) + "}"},
      {"a boolean where an input belongs",
       R"("NumInputFiles": {"int": 1}, "Doc0": {"bool": true}, "OutputFilePath": {"text": )" + Quoted(merged) + "}"},
      {"no output file", MergeEntries({a, b}, "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new command for each case keeps the parameters of the previous one out of the result.
    CommandPtr command = NewCommand(kMerge);
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(SetParamsFromFile(command.get(), WriteSettings(dir / "job.ams", c.entries)), kAVCommandReady);
    EXPECT_EQ(Work(command.get()), kAVCommandInError);
    EXPECT_EQ(host::LastCommandReport(command.get()), "Merge Documents failed.");
    EXPECT_TRUE(PdfFiles(out).empty());
  }
}

// Follows one set of parameters through the dialog: cancelled, changed and confirmed, saved as a
// profile, loaded into a second command, and finally run by a third.
TEST_F(MergeBatchTest, MergeDocumentsDialogAndItsProfile) {
  std::string a = Pdf(dir / "a.pdf", 3, "A"), b = Pdf(dir / "b.pdf", 2, "B"), c = Pdf(dir / "c.pdf", 1, "C");
  std::string merged = out + "/merged.pdf";
  CommandPtr command = NewCommand(kMerge);
  ASSERT_NE(command, nullptr);
  ASSERT_EQ(SetParamsFromFile(command.get(), WriteSettings(dir / "job.ams", MergeEntries({a, b}, merged))),
            kAVCommandReady);

  // The answer is set up before the dialog is shown, since the test cannot act while
  // AVCommandShowDialog is running. The callback looks at the controls while the dialog is open,
  // and the click on Cancel then closes it.
  AnswerDialog(IDD_MERGE_DOCUMENTS)
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, IDC_MD_OUTPUT_PATH), merged);
        WritePng(h, dir, "batch-merge-documents.png");
      })
      .Click(IDCANCEL);
  ExpectCancelKeepsParams(command.get());

  // A third input added, a profile saved, then OK.
  std::string profile = dir / "saved.ams";
  AnswerDialog(IDD_MERGE_DOCUMENTS).Click(IDC_MD_ADD_FILES).Click(IDC_MD_SAVE_PROFILE).Click(IDOK);
  // The file dialog answers are given in the order of the clicks above: the first is the file to
  // add, the second the profile to save. The settings dialog for the added document comes between
  // them and needs its own OK.
  AnswerFileDialog({c});
  AnswerDialog(IDD_INPUT_DOCUMENT_SETTINGS).Click(IDOK);
  AnswerFileDialog({profile});
  EXPECT_EQ(AVCommandShowDialog(command.get()), kAVCommandReady);
  CabPtr after = ParamsOf(command.get());
  EXPECT_EQ(ASCabGetInt(after.get(), "NumInputFiles", 0), 3);
  // The fallback in each of these reads is the opposite of the expected value, so an entry missing
  // from the cabinet fails the check.
  EXPECT_FALSE(ASCabGetBool(after.get(), "OpenInViewer", true));
  EXPECT_TRUE(ASCabGetBool(after.get(), "SaveToFile", false));
  ASCab saved = ReadCabFromFile(ToWide(profile.c_str()));
  ASSERT_NE(saved, nullptr);
  EXPECT_TRUE(ASCabEqual(saved, after.get()));
  ASCabDestroy(saved);
  // The parameters written as a file load in another command's dialog as
  // a profile, and OK gives them back unchanged.
  std::string written = dir / "written.ams";
  ASSERT_TRUE(WriteCabToFile(ToWide(written.c_str()), after.get()));
  // Emptied so that the three inputs found after the next dialog can only have come from the
  // loaded profile, not from the job the first dialog left behind.
  GetGlobalMergeCommand().Inputs.RemoveAll();
  CommandPtr other = NewCommand(kMerge);
  ASSERT_NE(other, nullptr);
  AnswerDialog(IDD_MERGE_DOCUMENTS).Click(IDC_MD_LOAD_PROFILE).Click(IDOK);
  AnswerFileDialog({written});
  EXPECT_EQ(AVCommandShowDialog(other.get()), kAVCommandReady);
  // The temporary cabinet lives until the end of the full expression, so the pointer taken from it
  // stays valid during the comparison.
  EXPECT_TRUE(ASCabEqual(ParamsOf(other.get()).get(), after.get()));
  // The menu's job keeps the dialog's values.
  EXPECT_EQ(GetGlobalMergeCommand().Inputs.GetSize(), 3);

  // The profile is the parameters of another command.
  CommandPtr fromProfile = NewCommand(kMerge);
  ASSERT_NE(fromProfile, nullptr);
  ASSERT_EQ(SetParamsFromFile(fromProfile.get(), profile), kAVCommandReady);
  EXPECT_EQ(Work(fromProfile.get()), kAVCommandDone);
  // The input added in the dialog comes last, after the two from the settings file: 3 + 2 + 1
  // pages.
  EXPECT_EQ(mergetest::Order(merged), "A1 A2 A3 B1 B2 C1");
}

// Runs the control-file command on a good file, on two that fail outright and on one that fails
// halfway. The first control file lists its inputs in a block, the later ones name the output and
// its inputs on one line.
TEST_F(MergeBatchTest, ControlFileRunsItsJobsOrFails) {
  std::string a = Pdf(dir / "in/a.pdf", 2, "A"), b = Pdf(dir / "in/b.pdf", 1, "B");
  std::string control = dir / "jobs.txt";
  // The slash binds tighter than the plus, so each path is complete before it is joined to the
  // text around it.
  testsupport::WriteFile(control, "inputfolder=" + dir / "in" + "\noutputfolder=" + out +
                                      "\n<begindoc>\n>joined.pdf\nfilename=a.pdf\nfilename=b.pdf\n<enddoc>\n");
  std::string controlBytes = testsupport::ReadFile(control);
  CommandPtr command = NewCommand(kControl);
  ASSERT_NE(command, nullptr);
  ASSERT_EQ(
      SetParamsFromFile(command.get(), WriteSettings(dir / "c.cfg", R"("Path": {"text": )" + Quoted(control) + "}")),
      kAVCommandReady);
  EXPECT_EQ(Work(command.get()), kAVCommandDone);
  std::string joined = out + "/joined.pdf";
  mergetest::QpdfChecks(joined);
  EXPECT_EQ(mergetest::Order(joined), "A1 A2 B1");
  EXPECT_EQ(testsupport::ReadFile(control), controlBytes);

  // A control file that is not there, or names an input that is not.
  testsupport::WriteFile(dir / "bad.txt",
                         "inputfolder=" + dir / "in" + "\noutputfolder=" + out + "\n>x.pdf,missing.pdf\n");
  // Setting the parameters succeeds for both paths: the command accepts a path without requiring
  // that the file exists, and the error appears only when it works.
  for (const std::string& path : {dir / "nowhere.txt", dir / "bad.txt"}) {
    SCOPED_TRACE(path);
    CommandPtr failing = NewCommand(kControl);
    ASSERT_NE(failing, nullptr);
    ASSERT_EQ(
        SetParamsFromFile(failing.get(), WriteSettings(dir / "c.cfg", R"("Path": {"text": )" + Quoted(path) + "}")),
        kAVCommandReady);
    EXPECT_EQ(Work(failing.get()), kAVCommandInError);
    EXPECT_EQ(host::LastCommandReport(failing.get()), "Merge With Control File failed.");
    EXPECT_FALSE(testsupport::FileExists(out + "/x.pdf"));
  }

  // Two jobs, the second into a folder that cannot be made (a file is in
  // its way): the first is merged, and the command still fails.
  testsupport::WriteFile(dir / "blocker", "a file, not a folder");
  // The second outputfolder line applies to the job after it. The first job therefore writes into
  // the ordinary output folder, and only the second is sent below the blocking file.
  testsupport::WriteFile(dir / "half.txt", "inputfolder=" + dir / "in" + "\noutputfolder=" + out +
                                               "\n>first.pdf,a.pdf\noutputfolder=" + dir / "blocker/sub" +
                                               "\n>second.pdf,b.pdf\n");
  CommandPtr half = NewCommand(kControl);
  ASSERT_NE(half, nullptr);
  ASSERT_EQ(SetParamsFromFile(half.get(),
                              WriteSettings(dir / "c.cfg", R"("Path": {"text": )" + Quoted(dir / "half.txt") + "}")),
            kAVCommandReady);
  EXPECT_EQ(Work(half.get()), kAVCommandInError);
  // A failed status does not mean that nothing was written: the output of the job that succeeded
  // stays in place.
  EXPECT_EQ(mergetest::Order(out + "/first.pdf"), "A1 A2");
}

// Cancelling has to keep the path from the settings file; choosing another file and confirming has
// to replace it.
TEST_F(MergeBatchTest, ControlFileDialog) {
  // The two files hold different text, but only their paths matter here, since the command is not
  // worked.
  std::string control = dir / "jobs.txt", other = dir / "other.txt";
  testsupport::WriteFile(control, "// first\n");
  testsupport::WriteFile(other, "// second\n");
  CommandPtr command = NewCommand(kControl);
  ASSERT_NE(command, nullptr);
  ASSERT_EQ(
      SetParamsFromFile(command.get(), WriteSettings(dir / "c.cfg", R"("Path": {"text": )" + Quoted(control) + "}")),
      kAVCommandReady);
  AnswerDialog(IDD_MERGE_CONTROL_FILE)
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, IDC_MCF_PATH), control);
        WritePng(h, dir, "batch-merge-control-file.png");
      })
      .Click(IDCANCEL);
  ExpectCancelKeepsParams(command.get());

  AnswerDialog(IDD_MERGE_CONTROL_FILE).Click(IDC_MCF_SELECT).Click(IDOK);
  AnswerFileDialog({other});
  EXPECT_EQ(AVCommandShowDialog(command.get()), kAVCommandReady);
  CabPtr after = ParamsOf(command.get());
  CStringA path;
  CabGetString(path, "Path", after.get());
  EXPECT_EQ(std::string(path.GetString()), other);
}

// Runs both merges by name over small folders and compares the whole set of outputs, so a surplus
// file fails a case just as a missing one does.
TEST_F(MergeBatchTest, FoldersAndSimilarNamesMergeOrFail) {
  std::string north = dir / "A", south = dir / "B", similar = dir / "S";
  Pdf(north + "/north.pdf", 1, "N");
  Pdf(north + "/south.pdf", 1, "S");
  Pdf(south + "/north_2024.pdf", 1, "NB");
  Pdf(south + "/south_2024.pdf", 1, "SB");
  // The prefixes end in a letter so that the page number stays readable: page 2 made with "R22p"
  // is labelled R22p2.
  Pdf(similar + "/Report-2021.pdf", 1, "R21p");
  Pdf(similar + "/report-2022.pdf", 2, "R22p");
  Pdf(similar + "/Summary.pdf", 1, "Sp");
  const struct {
    const char* what;
    const char* name;
    std::string entries;
    AVCommandStatus status;
    std::map<std::string, std::string> outputs;  // name: first words of its pages
  } cases[] = {
      {"folders",
       kFolders,
       ByNameEntries({north, south}, out, 5),
       kAVCommandDone,
       {{"north.pdf", "N1 NB1"}, {"south.pdf", "S1 SB1"}}},
      {"similar names",
       kSimilar,
       ByNameEntries({similar}, out, 6),
       kAVCommandDone,
       {{"Report.pdf", "R21p1 R22p1 R22p2"}, {"Summar.pdf", "Sp1"}}},
      {"similar names, the length as text: its own default of 4",
       kSimilar,
       ByNameEntries({similar}, out, 6, "text"),
       kAVCommandDone,
       {{"Repo.pdf", "R21p1 R22p1 R22p2"}, {"Summ.pdf", "Sp1"}}},
      {"folders, every input missing",
       kFolders,
       ByNameEntries({dir / "gone1", dir / "gone2"}, out, 5),
       kAVCommandInError,
       {}},
      {"similar names, every input missing", kSimilar, ByNameEntries({dir / "gone"}, out, 6), kAVCommandInError, {}},
      {"similar names, no characters to compare", kSimilar, ByNameEntries({similar}, out, 0), kAVCommandInError, {}},
      {"folders, a boolean where the naming settings belong",
       kFolders,
       R"("SecuritySettings": {"cab": {}}, "FilenameSettings": {"bool": true}, )" +
           TextList("InputFolders", {north, south}),
       kAVCommandInError,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one output folder. Without clearing it, the files of an earlier case would
    // be counted among the outputs of the next, and the cases that expect none would fail.
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    CommandPtr command = NewCommand(c.name);
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(SetParamsFromFile(command.get(), WriteSettings(dir / "byname.mfmf", c.entries)), kAVCommandReady);
    EXPECT_EQ(Work(command.get()), c.status);
    std::map<std::string, std::string> outputs;
    for (const std::string& pdf : PdfFiles(out)) {
      std::string name = std::filesystem::path(pdf).filename().string();
      // A cover page may lie in the output folder, but it is not one of the merged results and is
      // left out of the comparison.
      if (name == "CoverPage.pdf") continue;
      mergetest::QpdfChecks(pdf);
      outputs[name] = mergetest::Order(pdf);
    }
    EXPECT_EQ(outputs, c.outputs);
  }
}

// One pass per command: the dialog shows the folder and length from the settings file, Cancel
// changes nothing, and OK stores an edited length.
TEST_F(MergeBatchTest, FoldersAndSimilarNamesDialogs) {
  std::string north = dir / "A", south = dir / "B";
  std::filesystem::create_directories(north);
  std::filesystem::create_directories(south);
  const struct {
    const char* name;
    int dialog;
    const char* png;
  } cases[] = {{kFolders, IDD_MERGE_FROM_FOLDERS, "batch-merge-folders.png"},
               {kSimilar, IDD_MERGE_SIMILAR, "batch-merge-similar.png"}};
  // The two dialogs share one class and give its controls the same numbers.
  static_assert(IDC_MFF_LENGTH == IDC_MSM_LENGTH);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandPtr command = NewCommand(c.name);
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(
        SetParamsFromFile(command.get(), WriteSettings(dir / "byname.mfmf", ByNameEntries({north, south}, out, 5))),
        kAVCommandReady);
    AnswerDialog(c.dialog)
        .Call([&](HWND h) {
          EXPECT_EQ(Text(h, IDC_IDS_START), out);
          EXPECT_EQ(Text(h, IDC_MFF_LENGTH), "5");
          WritePng(h, dir, c.png);
        })
        .Click(IDCANCEL);
    ExpectCancelKeepsParams(command.get());

    // The length goes from 5 to 3, so the value read back can only be the typed one. The input
    // folders were not touched and must still number two.
    AnswerDialog(c.dialog).SetText(IDC_MFF_LENGTH, "3").Click(IDOK);
    EXPECT_EQ(AVCommandShowDialog(command.get()), kAVCommandReady);
    CabPtr after = ParamsOf(command.get());
    EXPECT_EQ(ASCabGetInt(after.get(), "MinMaxLength", 0), 3);
    CStringArrayW inputFolders;
    ASSERT_TRUE(CabGetTextArray("InputFolders", after.get(), inputFolders));
    EXPECT_EQ(inputFolders.GetSize(), 2);
  }
}

}  // namespace
