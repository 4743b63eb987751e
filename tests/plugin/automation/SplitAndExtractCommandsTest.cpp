// The "Split Document" and "Extract Embedded Files" batch commands through
// the host's framework: their names and defaults, the description of a
// split's parameters, their dialogs through the responder, and their work
// on reportlab and qpdf files with parameters from hand-written settings
// files, checked with qpdf, pdfinfo, pdftotext and pdfdetach.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../merge/MergeTestSupport.h"
#include "BatchRunSupport.h"
#include "DialogIds.h"
#include "av/Commands.h"
#include "common/CabinetAccess.h"
#include "document/TextConversion.h"
#include "split/SplitCommand.h"
#include "win/Responder.h"
#include "win/WinUser.h"

using namespace batchtest;
using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerFolderDialog;

namespace {

constexpr char kSplit[] = "CRVT_FolinarCommand";
constexpr char kExtract[] = "CRVT_Folinar_ExtractPackageCommand";

// One page range of a split profile, pages counted from 0.
std::string Range(int first, int count) {
  // LastPage is inclusive, hence the minus one: Range(3, 3) gives StartPage 3 and LastPage 5,
  // which are the fourth to sixth pages of the document. NumPages and NumActualPages get the same
  // count, and the two page queries are empty cabinets.
  std::string f = std::to_string(first), n = std::to_string(count), l = std::to_string(first + count - 1);
  return R"("NumRanges": {"int": 1}, "Range0": {"cab": {"StartPage": {"int": )" + f + R"(}, "NumPages": {"int": )" + n +
         R"(}, "FirstPage": {"int": )" + f + R"(}, "LastPage": {"int": )" + l + R"(}, "NumActualPages": {"int": )" + n +
         R"(}, "Step": {"int": 1}, "Query": {"cab": {"FirstPageQuery": {"cab": {}}, "LastPageQuery": {"cab": {}}}}}})";
}

// The parts of a split command's settings file.
struct SplitFile {
  // Mode 2 is the split by page ranges. The strings here are raw fragments of the settings text,
  // so a fragment with several entries brings its own commas between them but none at either end.
  std::string mode = R"("SplitMode": {"int": 2})";
  std::string security;
  std::string naming;
  // Mode 2 does not need this number, but it is there for a run that ends up in mode 0: six pages
  // then come out as three files of two.
  std::string output = R"("EqualPagesNumber": {"int": 2})";
  // NumOutputFiles counts the DocN entries, numbered from 0. Doc0 has a title and takes pages 0 to
  // 2, Doc1 has none and takes pages 3 to 5, so together they cover the six-page input exactly
  // once.
  std::string documents = R"("NumOutputFiles": {"int": 2}, "Doc0": {"cab": {"TitleW": {"text": "First"}, )" +
                          Range(0, 3) + R"(}}, "Doc1": {"cab": {)" + Range(3, 3) + "}}";
  std::string Entries() const {
    // The mode is written first and without a comma in front, so it must never be empty. Security,
    // naming and output each sit in a sub-cabinet of their own, where an empty string simply
    // leaves an empty cabinet.
    std::string entries = mode + R"(, "Settings": {"cab": {"SecuritySettings": {"cab": {)" + security +
                          R"(}}, "FilenameSettings": {"cab": {)" + naming + R"(}}, "OutputSettings": {"cab": {)" +
                          output + "}}}}";
    // The comma is added only when documents follow, as a trailing one would spoil the list of
    // entries.
    return documents.empty() ? entries : entries + ", " + documents;
  }
};

// Outputs named after the input, "-part-" and a three-digit number, in
// the folder.
std::string NamingInto(const std::string& folder) {
  // Quoted makes the folder a string of the settings text, so paths with backslashes or quotes can
  // be passed as they are. NumFileSuffixes has to match the FileSuffixN entries: the first adds
  // the custom text, the second the padded number, so statement.pdf gives statement-part-001.pdf.
  return R"("OutPutFolderW": {"text": )" + Quoted(folder) +
         R"(}, "FileAutoPrefix": {"int": 1}, "NumFileSuffixes": {"int": 2}, "FileSuffix0": {"cab": {"FileConstructionMode": {"int": 6}, "CustomTextW": {"text": "-part-"}}}, "FileSuffix1": {"cab": {"FileConstructionMode": {"int": 0}, "NumPadWithZeroes": {"int": 3}}})";
}

// Gives each test an empty output folder and a six-page input whose pages read P1 to P6, so the
// text of an output tells which pages went into it.
class SplitBatchTest : public BatchRunTest {
 protected:
  void SetUp() override {
    // This override hides the base version, which therefore has to be called by hand, and before
    // dir is used.
    BatchRunTest::SetUp();
    out = dir / "out";
    std::filesystem::create_directories(out);
    input = mergetest::MakeLabelled(dir / "statement.pdf", 6, "P");
    // The bytes are kept from before any command runs; Work compares the file with them
    // afterwards.
    inputBytes = testsupport::ReadFile(input);
  }
  std::string SettingsFile(const SplitFile& file, const std::string& name = "split.apr") {
    return WriteSettings(dir / name, file.Entries());
  }
  // Works on the input opened as a host document; the input stays as it
  // was, on disk and in the host.
  AVCommandStatus Work(AVCommand command) {
    PDDoc doc = OpenDocument(input, false);
    // EXPECT and not ASSERT, because the fatal macros return without a value and do not compile in
    // a function that returns a status.
    EXPECT_NE(doc, nullptr);
    AVCommandStatus status = WorkOn(command, doc);
    // Counted after the command has run and before the close, so a command that removed or added
    // pages in the open document is noticed even if it never saved them. An input put in place of
    // the usual one must have six pages too.
    EXPECT_EQ(PDDocGetNumPages(doc), 6);
    PDDocClose(doc);
    EXPECT_EQ(testsupport::ReadFile(input), inputBytes);
    return status;
  }
  // A split command whose parameters are the settings file of two page
  // ranges written into the output folder.
  CommandPtr SplitIntoOut() {
    CommandPtr command = NewCommand(kSplit);
    SplitFile file;
    file.naming = NamingInto(out);
    // A null command is handed back instead of being used here; the callers stop on it with
    // ASSERT_NE, which this function cannot do because it returns a value.
    if (command) {
      EXPECT_EQ(SetParamsFromFile(command.get(), SettingsFile(file)), kAVCommandReady);
    }
    return command;
  }
  // input and inputBytes belong together: a test that points input at another file must read
  // inputBytes again, or the comparison in Work fails.
  std::string out, input, inputBytes;
};

TEST_F(SplitBatchTest, NamesTitlesAndGroups) {
  const struct {
    const char* name;
    const char* title;
  } cases[] = {{kSplit, "Split Document"},
               {kExtract, "Extract Embedded Files"},
               {"CRVT_Umbrivo_MergeCommand", "Merge Documents"},
               {"CRVT_Folinar_MergeFromControlFile", "Merge With Control File"},
               {"CRVT_Folinar_MergeFromFolders", "Merge Files From Folders"},
               {"CRVT_Folinar_MergeFilesWithSimilarNames", "Merge Files With Similar Names"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandPtr command = NewCommand(c.name);
    ASSERT_NE(command, nullptr);
    ASSERT_NE(command.get(), nullptr);
    EXPECT_EQ(Property(command.get(), "Title"), c.title);
    EXPECT_EQ(Property(command.get(), "GenericTitle"), c.title);
    EXPECT_EQ(Property(command.get(), "ScreenName"), c.title);
    EXPECT_EQ(Property(command.get(), "GroupTitle"), "Document");
  }
}

TEST_F(SplitBatchTest, DefaultsAreANewSplitCommand) {
  CommandPtr command = NewCommand(kSplit);
  ASSERT_NE(command, nullptr);
  CabPtr params = ParamsOf(command.get());
  // A plain cabinet handle with no owner object, so it is destroyed by hand once compared.
  ASCab expected = ASCabNew();
  CSplitCommand fresh;
  ASSERT_TRUE(fresh.SaveToCab(expected));
  // Whole cabinets are compared, so an entry that is missing, extra or different on either side
  // fails the test without being named here.
  EXPECT_TRUE(ASCabEqual(params.get(), expected));
  ASCabDestroy(expected);
  // A new command starts in the page range mode with no documents, unlike a settings file with an
  // unreadable SplitMode, which runs as equal parts.
  EXPECT_EQ(Description(command.get())[0], "Split by page ranges (0 output files defined)");
}

TEST_F(SplitBatchTest, DescriptionFollowsModeSeparatorFolderAndSecurity) {
  // Both queries are present in each separator case, so the line has to be chosen by SeparatorType
  // and not by which query exists. The second literal needs the J delimiter because its pattern
  // contains a parenthesis followed by a quote, which would end a plain raw string. Its doubled
  // backslash is an escape of the settings text and reads back as one, as in the expected line.
  const std::string separator = R"(, "SeparatorQuery": {"cab": {"Pattern": {"text": "INVOICE №"}}})"
                                R"J(, "TextChangeQuery": {"cab": {"Pattern": {"text": "Account: (\\d+)"}}})J";
  const struct {
    int mode;
    std::string output;
    // Empty for a mode or separator type outside the known ones: the description then has a blank
    // first line, not a missing one.
    const char* line;
  } cases[] = {
      {0, R"("EqualPagesNumber": {"int": 5})", "Split by equal number of pages (5 pages per file)"},
      {1, R"("StartBookmarkLevel": {"int": 2}, "EndBookmarkLevel": {"int": 3})",
       "Split by bookmarks (from level 2 to 3)"},
      {2, "", "Split by page ranges (2 output files defined)"},
      {3, R"("SeparatorType": {"int": 0})" + separator, "Split by blank page"},
      {3, R"("SeparatorType": {"int": 1})" + separator, "Split by blank image page"},
      {3, R"("SeparatorType": {"int": 2})" + separator, "Split by separator page with matching text: INVOICE №"},
      {3, R"("SeparatorType": {"int": 3})" + separator, "Split at the page where text changes"},
      {3, R"("SeparatorType": {"int": 4})" + separator, "Split where pattern changes: Account: (\\d+)"},
      {3, R"("SeparatorType": {"int": 5})" + separator, ""},
      {4, "", ""},
  };
  CommandPtr command = NewCommand(kSplit);
  ASSERT_NE(command, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    SplitFile file;
    // Documents keep their default from SplitFile, which is where the two output files in the line
    // for mode 2 come from.
    file.mode = R"("SplitMode": {"int": )" + std::to_string(c.mode) + "}";
    file.output = c.output;
    // The folder has a blank and a letter outside ASCII, to show that such text survives the way
    // from the settings file to the description.
    file.naming = R"("OutPutFolderW": {"text": "/data/Split Ü"})";
    ASSERT_EQ(SetParamsFromFile(command.get(), SettingsFile(file)), kAVCommandReady);
    std::vector<std::string> lines = Description(command.get());
    EXPECT_EQ(lines[0], c.line);
    EXPECT_EQ(lines[1], "Output folder: /data/Split Ü");
    // Without security settings the third line is still there but blank, so the lines can be read
    // by fixed position.
    EXPECT_EQ(lines[2], "");
  }
  // The input's own folder, and password protection.
  SplitFile file;
  // A folder is given as well, to show that the flag wins over it.
  file.naming = R"("UseInputFolder": {"bool": true}, "OutPutFolderW": {"text": "/unused"})";
  file.security = R"("PasswordProtect": {"bool": true}, "Password": {"text": "s3cret"})";
  ASSERT_EQ(SetParamsFromFile(command.get(), SettingsFile(file)), kAVCommandReady);
  std::vector<std::string> lines = Description(command.get());
  EXPECT_EQ(lines[1], "Output folder: use input document folder");
  // The line is matched in full, so the password itself cannot appear in it.
  EXPECT_EQ(lines[2], "Password protect output files / Restrict file access");
}

TEST_F(SplitBatchTest, WorkSplitsByTheSettingsFile) {
  CommandPtr command = SplitIntoOut();
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(Work(command.get()), kAVCommandDone);
  std::vector<std::string> outputs = PdfFiles(out);
  // Fatal on a wrong count, since the checks below index the list.
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(std::filesystem::path(outputs[0]).filename(), "statement-part-001.pdf");
  EXPECT_EQ(std::filesystem::path(outputs[1]).filename(), "statement-part-002.pdf");
  // Ranges count from 0 and labels from 1: pages 0 to 2 read P1 P2 P3, pages 3 to 5 read P4 P5 P6.
  const char* texts[] = {"P1 P2 P3", "P4 P5 P6"};
  for (size_t i = 0; i < outputs.size(); ++i) {
    mergetest::QpdfChecks(outputs[i]);
    EXPECT_EQ(PdfPages(outputs[i]), 3);
    EXPECT_EQ(PdfText(outputs[i]), texts[i]);
  }
}

TEST_F(SplitBatchTest, WrongTypedEntriesRunWithDefaultsOrFail) {
  const struct {
    const char* what;
    // Changes a sound SplitFile in one place. The lambdas capture nothing, so they convert to this
    // plain function pointer. Those that raise the document count replace the first "int": 2 in
    // documents, which is NumOutputFiles because that entry comes first.
    void (*damage)(SplitFile&);
    AVCommandStatus status;
    // An empty list means that no PDF may be left in the output folder. For the mode given as
    // text, equal parts of two pages make 2, 2, 2 out of six.
    std::vector<int> pages;  // of the outputs, in name order
  } cases[] = {
      {"a number as text: the mode's default, equal parts",
       [](SplitFile& f) { f.mode = R"("SplitMode": {"text": "2"})"; },
       kAVCommandDone,
       {2, 2, 2}},
      {"a mode outside the known ones",
       [](SplitFile& f) { f.mode = R"("SplitMode": {"int": 99})"; },
       kAVCommandInError,
       {}},
      {"a boolean where the settings' sub-cabinet belongs",
       [](SplitFile& f) {
         f = SplitFile();
         f.mode = R"("SplitMode": {"int": 2}, "Settings": {"bool": true})";
         f.documents = R"("NumOutputFiles": {"int": 0})";
       },
       kAVCommandInError,
       {}},
      {"more output documents than Doc entries",
       [](SplitFile& f) { f.documents.replace(f.documents.find("\"int\": 2"), 8, "\"int\": 3"); },
       kAVCommandInError,
       {}},
      {"an absurd count of output documents",
       [](SplitFile& f) { f.documents.replace(f.documents.find("\"int\": 2"), 8, "\"int\": 2147483647"); },
       kAVCommandInError,
       {}},
      {"a boolean where an output document belongs",
       [](SplitFile& f) {
         // The 14 characters replaced end just after the "cab" key, so the old contents of Doc1
         // move under the name X and the braces still balance. The file stays readable and only
         // the type of Doc1 is wrong.
         f.documents.replace(f.documents.find("\"Doc1\": {\"cab\""), 14, "\"Doc1\": {\"bool\": true}, \"X\": {\"cab\"");
       },
       kAVCommandInError,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, or the outputs of an earlier one would be counted again.
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    SplitFile file;
    file.naming = NamingInto(out);
    c.damage(file);
    // A damage function that starts over from a new SplitFile also drops the naming, so it is put
    // back to keep the run pointed at the output folder.
    if (file.naming.empty()) file.naming = NamingInto(out);
    CommandPtr command = NewCommand(kSplit);
    ASSERT_NE(command, nullptr);
    // Even damaged parameters are accepted at this stage; the error shows only when the command
    // works.
    ASSERT_EQ(SetParamsFromFile(command.get(), SettingsFile(file)), kAVCommandReady);
    EXPECT_EQ(Work(command.get()), c.status);
    std::vector<std::string> outputs = PdfFiles(out);
    ASSERT_EQ(outputs.size(), c.pages.size());
    for (size_t i = 0; i < outputs.size(); ++i) EXPECT_EQ(PdfPages(outputs[i]), c.pages[i]) << outputs[i];
    if (c.status == kAVCommandInError) {
      EXPECT_EQ(host::LastCommandReport(command.get()), "Split Document failed.");
    }
  }
}

TEST_F(SplitBatchTest, DialogOverTheHostWindowStoresOnOkAndKeepsOnCancel) {
  CommandPtr command = SplitIntoOut();
  ASSERT_NE(command, nullptr);
  // Stands for a window that had the mouse capture before the dialog came up. It is never shown.
  HWND holder = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The host's main window, which the dialog is to sit over.
  WNDCLASSW hostClass{};
  // The dialog is expected to find its owner among the open windows, so the test registers this
  // class and opens one window of it. The default window procedure is enough, as the window only
  // has to exist.
  hostClass.lpfnWndProc = DefWindowProcW;
  hostClass.lpszClassName = u"AcrobatSDIWIndow";
  RegisterClassW(&hostClass);
  HWND hostWindow = CreateWindowExW(0, u"AcrobatSDIWIndow", u"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                    nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(hostWindow);

  // Cancel: the parameters stay, the capture comes back.
  SetCapture(holder);
  // Set from inside the dialog and checked after it closes. It starts as false, so the test also
  // fails if the dialog never opens.
  bool released = false;
  // The answer is queued before the dialog is opened, because the call that opens it does not
  // return until the dialog is closed.
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Call([&](HWND h) {
        released = GetCapture() == nullptr;
        EXPECT_TRUE(GetParent(h) == hostWindow || GetWindow(h, GW_OWNER) == hostWindow);
        EXPECT_TRUE(Checked(h, IDC_SS_MODE_MANUAL)) << "page ranges, as the parameters say";
        EXPECT_EQ(Text(h, IDC_SS_OUTPUT_FOLDER), out);
        WritePng(h, dir, "batch-split-settings.png");
      })
      .Click(IDCANCEL);
  ExpectCancelKeepsParams(command.get());
  EXPECT_TRUE(released);
  EXPECT_EQ(GetCapture(), holder);

  // OK: equal parts of two pages, stored and used by the work.
  AnswerDialog(IDD_SPLIT_SETTINGS).Click(IDC_SS_MODE_EQUAL).SetText(IDC_SS_PAGES_EACH, "2").Click(IDOK);
  EXPECT_EQ(AVCommandShowDialog(command.get()), kAVCommandReady);
  EXPECT_EQ(GetCapture(), holder);
  CabPtr after = ParamsOf(command.get());
  // The fallback is -1 because 0 is the expected mode: a missing entry must not pass for equal
  // parts.
  EXPECT_EQ(ASCabGetInt(after.get(), "SplitMode", -1), 0);
  // This cabinet lies inside after and lives no longer than it, so it is not destroyed separately.
  ASCab settings = ASCabGetCab(after.get(), "Settings");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(ASCabGetInt(ASCabGetCab(settings, "OutputSettings"), "EqualPagesNumber", 0), 2);
  EXPECT_EQ(Description(command.get())[0], "Split by equal number of pages (2 pages per file)");
  EXPECT_EQ(Work(command.get()), kAVCommandDone);
  std::vector<std::string> outputs = PdfFiles(out);
  // Parts of two pages make three files of the six pages, and the last holds pages five and six.
  // The output folder and naming are those loaded before the dialog, which OK has kept.
  ASSERT_EQ(outputs.size(), 3u);
  EXPECT_EQ(PdfText(outputs[2]), "P5 P6");

  ReleaseCapture();
  DestroyWindow(holder);
  DestroyWindow(hostWindow);
}

TEST_F(SplitBatchTest, ProfileOfTheDialogAndParametersAreOneForm) {
  CommandPtr command = SplitIntoOut();
  ASSERT_NE(command, nullptr);
  // The dialog saves a profile, then OK stores the same settings.
  std::string profile = dir / "saved.apr";
  // Saving a profile opens a file dialog on top of this one, so two answers are queued before the
  // command shows anything: this one and the path below.
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Click(IDC_SS_MODE_EQUAL)
      .SetText(IDC_SS_PAGES_EACH, "4")
      .Click(IDC_SS_SAVE_PROFILE)
      .Click(IDOK);
  AnswerFileDialog({profile});
  ASSERT_EQ(AVCommandShowDialog(command.get()), kAVCommandReady);
  // Read back from disk and compared with the stored parameters as a whole, so the profile may
  // neither lack an entry nor have one more. The handle is destroyed by hand below.
  ASCab saved = ReadCabFromFile(ToWide(profile.c_str()));
  ASSERT_NE(saved, nullptr);
  CabPtr params = ParamsOf(command.get());
  EXPECT_TRUE(ASCabEqual(saved, params.get()));
  ASCabDestroy(saved);

  // The parameters written as a file load in the dialog as a profile, and
  // OK gives them back unchanged.
  std::string written = dir / "written.apr";
  ASSERT_TRUE(WriteCabToFile(ToWide(written.c_str()), params.get()));
  // A second command with default parameters, so that what it holds after OK has come through the
  // loaded file and not from the first command.
  CommandPtr other = NewCommand(kSplit);
  ASSERT_NE(other, nullptr);
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Click(IDC_SS_LOAD_PROFILE)
      .Call([](HWND h) { EXPECT_EQ(Text(h, IDC_SS_PAGES_EACH), "4"); })
      .Click(IDOK);
  AnswerFileDialog({written});
  ASSERT_EQ(AVCommandShowDialog(other.get()), kAVCommandReady);
  CabPtr loaded = ParamsOf(other.get());
  EXPECT_TRUE(ASCabEqual(loaded.get(), params.get()));

  // The profile runs as the parameters of a command.
  CommandPtr fromProfile = NewCommand(kSplit);
  ASSERT_NE(fromProfile, nullptr);
  // The output folder and file naming travel in the profile too, which is why the results are
  // looked for in the same folder.
  ASSERT_EQ(SetParamsFromFile(fromProfile.get(), profile), kAVCommandReady);
  EXPECT_EQ(Work(fromProfile.get()), kAVCommandDone);
  std::vector<std::string> outputs = PdfFiles(out);
  // Six pages in parts of four: a full file of four and a last one with the remaining two.
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(PdfText(outputs[0]), "P1 P2 P3 P4");
  EXPECT_EQ(PdfText(outputs[1]), "P5 P6");
}

// ---- Extract Embedded Files

class ExtractBatchTest : public SplitBatchTest {};

TEST_F(ExtractBatchTest, DefaultFolderAndItsDescription) {
  CommandPtr command = NewCommand(kExtract);
  ASSERT_NE(command, nullptr);
  // The slash operator binds tighter than the plus, so this is the Documents folder under dir with
  // a separator at its end.
  const std::string expected = dir / "Documents" + "/";
  CabPtr params = ParamsOf(command.get());
  CStringA folder;
  CabGetString(folder, "OutputFolder", params.get());
  EXPECT_EQ(std::string(folder.GetString()), expected);
  EXPECT_EQ(Description(command.get())[0], "Extract File to Folder: " + expected);
}

TEST_F(ExtractBatchTest, ChosenFolderGainsItsSeparatorAndCancelKeepsTheOld) {
  CommandPtr command = NewCommand(kExtract);
  ASSERT_NE(command, nullptr);
  // No answer: the folder chooser is cancelled.
  ExpectCancelKeepsParams(command.get());

  std::string chosen = dir / "chosen";
  std::filesystem::create_directories(chosen);
  AnswerFolderDialog(chosen);
  EXPECT_EQ(AVCommandShowDialog(command.get()), kAVCommandReady);
  CabPtr after = ParamsOf(command.get());
  CStringA folder;
  CabGetString(folder, "OutputFolder", after.get());
  // The chooser was answered without a separator at the end; the command stores the folder with
  // one.
  EXPECT_EQ(std::string(folder.GetString()), chosen + "/");
  EXPECT_EQ(Description(command.get())[0], "Extract File to Folder: " + chosen + "/");
}

TEST_F(ExtractBatchTest, WorkExtractsWhatPdfdetachSaves) {
  // Two files attached by qpdf to a reportlab document: a text and a PDF.
  std::string data = dir / "data";
  std::filesystem::create_directories(data);
  testsupport::WriteFile(data + "/notes.txt", "attached notes\n");
  mergetest::MakeLabelled(data + "/annex.pdf", 2, "A");
  std::string carrier = dir / "carrier.pdf";
  // Each qpdf run attaches one file and writes a new document, so the second run starts from the
  // result of the first and its output carries both.
  auto q = testsupport::Run({"qpdf", input, "--add-attachment", data + "/notes.txt", "--", carrier});
  ASSERT_EQ(q.status, 0) << q.err;
  std::string carrier2 = dir / "carrier2.pdf";
  q = testsupport::Run({"qpdf", carrier, "--add-attachment", data + "/annex.pdf", "--", carrier2});
  ASSERT_EQ(q.status, 0) << q.err;
  // Work opens whatever input names, so the file and its bytes are exchanged together. Attachments
  // add no pages, and the count of six in Work still holds.
  input = carrier2;
  inputBytes = testsupport::ReadFile(input);

  std::string theirs = dir / "theirs";
  std::filesystem::create_directories(theirs);
  ASSERT_EQ(testsupport::Run({"pdfdetach", "-saveall", "-o", theirs, input}).status, 0);
  std::vector<std::pair<std::string, std::string>> expected = FolderContents(theirs);
  // Guards the loop below, which would pass without checking anything if pdfdetach had saved
  // nothing.
  ASSERT_EQ(expected.size(), 2u);

  CommandPtr command = NewCommand(kExtract);
  ASSERT_NE(command, nullptr);
  // The folder is given with a backslash at its end, yet the files are looked for under the
  // forward slash path: the command has to take the backslash as a separator and not as part of a
  // name.
  ASSERT_EQ(SetParamsFromFile(command.get(), WriteSettings(dir / "extract.cfg",
                                                           R"("OutputFolder": {"text": )" + Quoted(out + "\\") + "}")),
            kAVCommandReady);
  EXPECT_EQ(Work(command.get()), kAVCommandDone);
  for (const auto& [name, bytes] : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(testsupport::FileExists(out + "/" + name));
    // Compared byte for byte with what pdfdetach saved, so the extraction may not convert or
    // rewrite the attachments; the conversion goes into a document of its own.
    EXPECT_EQ(testsupport::ReadFile(out + "/" + name), bytes);
  }
  // The merged document holds the converted text and the attached PDF.
  std::string merged = out + "/Converted To PDF.pdf";
  ASSERT_TRUE(testsupport::FileExists(merged));
  mergetest::QpdfChecks(merged);
  std::string text = PdfText(merged);
  EXPECT_NE(text.find("attached notes"), std::string::npos) << text;
  // A1 is the label on the first page of annex.pdf, so finding it shows that the attached PDF was
  // merged in beside the converted notes.
  EXPECT_NE(text.find("A1"), std::string::npos) << text;

  // A folder that is not text reads as none, and a folder of separators
  // only is no folder either (not the root of the file system): nothing is
  // extracted, and the command says it failed.
  for (const char* entry :
       {R"("OutputFolder": {"int": 7})", R"("OutputFolder": {"text": "\\"})", R"("OutputFolder": {"text": " / "})"}) {
    SCOPED_TRACE(entry);
    CommandPtr wrong = NewCommand(kExtract);
    ASSERT_NE(wrong, nullptr);
    // The doubled backslash in the entry is one backslash once read. Loading succeeds for all
    // three entries, since the folder is judged only when the command works.
    ASSERT_EQ(SetParamsFromFile(wrong.get(), WriteSettings(dir / "wrong.cfg", entry)), kAVCommandReady);
    // Work also checks that the input is unchanged, so a failed run is held to that rule as well.
    EXPECT_EQ(Work(wrong.get()), kAVCommandInError);
    EXPECT_EQ(host::LastCommandReport(wrong.get()), "Extract Embedded Files failed.");
  }
}

}  // namespace
