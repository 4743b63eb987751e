// The watch folder's setup: the default folders (made, and valid at once),
// the four pages of the setup sheet driven through the responder and
// written to PNG, Cancel putting the job back, the renaming settings file
// edited and cleared from the sheet, "View Report File...", and the setup
// command refusing folders that coincide or nest, also through links.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../split/SplitDialogTestSupport.h"
#include "DialogIds.h"
#include "TestSupport.h"
#include "automation/WatchFolderSetup.h"
#include "common/CabinetAccess.h"
#include "common/QuirnelApp.h"
#include "frame/CommandProcedures.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerFolderDialog;
using win::responder::AnswerMessageBox;
namespace fs = std::filesystem;

namespace {

// The caption is the key by which the scripted answers pick out the sheet; the first sheet test
// also compares it with the real window title, so a renamed sheet fails there.
const char kSheet[] = "Watch Folder Setup";
// Selecting a caption on this control switches pages. The steps that follow address controls of
// the page just selected, so a page's Select must stand before its clicks.
constexpr int kTab = AFX_IDC_TAB_CONTROL;

// Separators stay as they are, so a path compared through this helper must match character for
// character; paths that may hold backslashes go through Fs instead.
std::string Utf8(const CStringW& text) { return std::string(CStringA(text)); }
// A path text of the job as a file-system path.
std::string Fs(const CStringW& text) {
  // Each backslash becomes a slash, so WatchFolder\Input compares equal to WatchFolder/Input. A
  // closing separator is kept, which lets the tests tell "Converted/" from "Input".
  std::string path = Utf8(text);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}
// The way back from Utf8: plain test strings become the wide text the job's fields hold.
// Separators are not changed.
CStringW Wide(const std::string& text) { return ToWide(CStringA(text.c_str())); }
// The entries are added exactly as given, in the order given; sorting and changes of case are left
// to the job's SetExtensions.
CStringArrayW Extensions(std::initializer_list<const char16_t*> list) {
  CStringArrayW out;
  for (const char16_t* e : list) out.Add(e);
  return out;
}

// A control belongs to the window of its page, not to the sheet, so the page holding the id is
// looked up first and the text then read from it.
std::string PageText(HWND sheet, int id) { return Text(PageOf(sheet, id), id); }

// Every test gets the folders in, out, ok and bad under the temporary dir, while the default
// folders are made under the data folder. Most tests use a job of their own; the setup command
// works on the process-wide job, and TearDown returns that one to rest.
class WatchFolderSetupTest : public SplitDialogTest {
 protected:
  void SetUp() override {
    SplitDialogTest::SetUp();
    data = Fs(GetQuirnelApp().GetDataFolder());
    for (const char* name : {"in", "out", "ok", "bad"}) fs::create_directories(dir / name);
  }
  void TearDown() override {
    // The process-wide job must not run or be written back after the test.
    CWatchFolderConvertAndRename& job = GetWatchFolderJob();
    // Stop comes first, so the job is at rest before its start flag is cleared and before the base
    // class takes down what the test ran on.
    job.Stop();
    job.Run = false;
    // The setup command leaves this mark set even after a refusal, so without the reset it would
    // carry over into the next test in the process.
    SetWatchFolderJobInUse(false);
    SplitDialogTest::TearDown();
  }
  // Four distinct folders and a report file beside them.
  void UseTestFolders(CWatchFolderConvertAndRename& job) {
    // SetFolders answers before the output folder is set, so its result and message say nothing
    // about the final combination and are dropped. Tests that care about validity ask the job
    // afterwards. The report file is only named here, not created.
    CStringW message;
    job.SetFolders(Wide(dir / "in"), Wide(dir / "ok"), Wide(dir / "bad"), Wide(dir / "report.txt"), message);
    job.SetOutputFolder(Wide(dir / "out"));
  }
  // The job's settings as the settings file would keep them.
  std::string Record(const CWatchFolderConvertAndRename& job) {
    // The settings are written out and read back as raw text, so comparing two records compares
    // every stored setting at once. Each call overwrites record.cfs, and the cabinet is owned here
    // and destroyed once written.
    ASCab cab = ASCabNew();
    SaveWatchFolderSettings(job, cab);
    const std::string path = dir / "record.cfs";
    WriteCabToFile(ToWide(path.c_str()), cab);
    ASCabDestroy(cab);
    return testsupport::ReadFile(path);
  }
  // Paths are built by plain concatenation, as in data + "WatchFolder/", so the closing slash must
  // be there.
  std::string data;  // the per-user data folder, with its closing '/'
};

TEST_F(WatchFolderSetupTest, DefaultFoldersAreMadeAndValidate) {
  CWatchFolderConvertAndRename job;
  // Every value set here differs from what is expected of the defaults or must survive them: the
  // interval goes from 3 to 20, AllowPDFFiles from false to true and SetProperties from true to
  // false, while the script and RenameFiles stay.
  job.Script = u"kept";
  job.RenameFiles = true;
  job.TimeInterval = 3;
  job.AllowPDFFiles = false;
  job.SetProperties = true;
  SetDefaultWatchFolders(job);
  const std::string base = data + "WatchFolder/";
  EXPECT_EQ(Fs(job.InputFolder), base + "Input");
  // Only the output folder carries a closing separator; the other three folders are stored without
  // one.
  EXPECT_EQ(Fs(job.OutputFolder), base + "Converted/");
  EXPECT_EQ(Fs(job.SuccessFolder), base + "Success");
  EXPECT_EQ(Fs(job.FailedFolder), base + "Failed");
  EXPECT_EQ(Fs(job.ReportFile), base + "ReportFile.txt");
  for (const char* folder : {"Input", "Converted", "Success", "Failed"})
    EXPECT_TRUE(fs::is_directory(base + folder)) << folder << " itself is made, not only its parent";
  EXPECT_FALSE(fs::exists(base + "ReportFile.txt")) << "the report file is made by the first line";
  CStringW message;
  EXPECT_TRUE(job.IsValid());
  EXPECT_TRUE(job.Validate(message)) << Utf8(message);
  EXPECT_TRUE(job.HasOutputFolder());
  EXPECT_EQ(job.TimeInterval, 20);
  EXPECT_TRUE(job.AllowPDFFiles);
  EXPECT_TRUE(job.ConvertNonPDFFiles);
  EXPECT_FALSE(job.SetProperties);
  EXPECT_EQ(Utf8(job.Script), "kept");
  EXPECT_TRUE(job.RenameFiles);

  // A second time over existing folders changes nothing on disk.
  fs::path marker = base + "Input/dropped.pdf";
  // The dropped file would vanish if setting the defaults emptied or remade a folder that is
  // already there.
  testsupport::WriteFile(marker.string(), "x");
  SetDefaultWatchFolders(job);
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_TRUE(job.IsValid());

  // Where the folders cannot be made the job is not valid, and says why.
  fs::remove_all(base);
  // A plain file now has the name of the parent folder, so no folder can be made beneath it,
  // whatever rights the test runs with.
  testsupport::WriteFile(data + "WatchFolder", "a file where the folder should be");
  CWatchFolderConvertAndRename blocked;
  SetDefaultWatchFolders(blocked);
  EXPECT_FALSE(blocked.IsValid());
  EXPECT_FALSE(blocked.Validate(message));
  EXPECT_NE(Utf8(message).find("folder does not exist."), std::string::npos) << Utf8(message);
  // As long as this plain file stands, default folders cannot be made under the data folder, so it
  // is taken away again.
  fs::remove(data + "WatchFolder");
}

TEST_F(WatchFolderSetupTest, SheetShowsTheJobAndTakesTheChangesOnOK) {
  CWatchFolderConvertAndRename job;
  job.SetExtensions(Extensions({u"jpg", u"png"}));
  job.Script = u"console.println(1);";
  // This is the precondition for the defaults checked below: the sheet fills them in only for a
  // job whose input folder is empty.
  ASSERT_TRUE(job.InputFolder.IsEmpty());
  const std::string in = dir / "in", out = dir / "out", report = dir / "log.txt";
  // The sheet is modal, so all answers are queued before it opens. The two folder answers are used
  // in the order of the Browse clicks: the first goes to the input, the second to the output.
  AnswerFolderDialog(in);
  AnswerFolderDialog(out);
  AnswerFileDialog({report});
  // Nothing of this chain runs yet; the steps run in order while ShowWatchFolderSetup is open
  // further down. The lambdas capture locals by reference, so these must live until that call
  // returns.
  AnswerDialog(kSheet)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), kSheet);
        EXPECT_EQ(GetDlgItem(h, ID_APPLY_NOW), nullptr) << "no Apply button";
        // An empty input folder opens on the defaults.
        EXPECT_EQ(PageText(h, IDC_WF_INPUT), Utf8(job.InputFolder));
        // The job itself already holds the defaults while the sheet is still open, so the sheet
        // works on the job directly and Cancel has something to undo.
        EXPECT_EQ(Fs(job.InputFolder), data + "WatchFolder/Input");
        EXPECT_EQ(PageText(h, IDC_WF_REPORT), Utf8(job.ReportFile));
        // Single seconds run up to 10, then steps of ten up to 60. A value such as 15 therefore
        // has no entry, a case with its own test below.
        EXPECT_EQ(ComboItems(PageOf(h, IDC_WF_INTERVAL), IDC_WF_INTERVAL),
                  (std::vector<std::string>{"1 second", "2 seconds", "3 seconds", "4 seconds", "5 seconds", "6 seconds",
                                            "7 seconds", "8 seconds", "9 seconds", "10 seconds", "20 seconds",
                                            "30 seconds", "40 seconds", "50 seconds", "60 seconds"}));
        EXPECT_EQ(ComboSelection(PageOf(h, IDC_WF_INTERVAL), IDC_WF_INTERVAL), "20 seconds");
        EXPECT_FALSE(Checked(PageOf(h, IDC_WF_RUN), IDC_WF_RUN));
      })
      .Click(IDC_WF_RUN)
      .Select(IDC_WF_INTERVAL, "30 seconds")
      .Click(IDC_WF_INPUT_BROWSE)
      .Click(IDC_WF_OUTPUT_BROWSE)
      .Click(IDC_WF_REPORT_BROWSE)
      .Call([&](HWND h) {
        EXPECT_EQ(PageText(h, IDC_WF_INPUT), in);
        // The folder was chosen without a closing slash; the sheet adds one for the output folder
        // but not for the input folder above.
        EXPECT_EQ(PageText(h, IDC_WF_OUTPUT), out + "/");
        EXPECT_EQ(PageText(h, IDC_WF_REPORT), report);
        WritePng(h, dir, "watch-folder-folders.png");
      })
      .Select(kTab, "Rename and Process")
      .Click(IDC_WP_RENAME)
      .Click(IDC_WP_REDUCE)
      .Click(IDC_WP_RECOGNIZE)
      .Call([&](HWND h) { WritePng(h, dir, "watch-folder-processing.png"); })
      .Select(kTab, "Convert to PDF")
      .Call([&](HWND h) {
        EXPECT_EQ(PageText(h, IDC_WC_FORMATS), "JPG\r\nPNG\r\n") << "the extensions sorted, upper-cased";
        EXPECT_TRUE(Checked(PageOf(h, IDC_WC_CONVERT), IDC_WC_CONVERT));
        WritePng(h, dir, "watch-folder-convert.png");
      })
      .SetText(IDC_WC_FORMATS, "DOC, docx;TIFF\r\n\r\n ;, jpg")
      .Select(kTab, "Scripting")
      .Call([&](HWND h) {
        EXPECT_EQ(RichText(PageOf(h, IDC_WS_SCRIPT), IDC_WS_SCRIPT), "console.println(1);");
        EXPECT_FALSE(Checked(PageOf(h, IDC_WS_RUN_SCRIPT), IDC_WS_RUN_SCRIPT));
      })
      .Click(IDC_WS_RUN_SCRIPT)
      .SetText(IDC_WS_SCRIPT, "this.info.Title = 'x';")
      .Call([&](HWND h) { WritePng(h, dir, "watch-folder-script.png"); })
      .Click(IDOK);
  // True means the sheet ended with OK. The empty queue checked next shows that each browse button
  // really opened its chooser, as an unused answer would be left over.
  EXPECT_TRUE(ShowWatchFolderSetup(job, nullptr));
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
  EXPECT_TRUE(job.Run);
  EXPECT_FALSE(job.IsRunning()) << "the sheet does not start the job";
  EXPECT_EQ(job.TimeInterval, 30);
  EXPECT_EQ(Utf8(job.InputFolder), in);
  EXPECT_EQ(Utf8(job.OutputFolder), out + "/");
  EXPECT_EQ(Utf8(job.ReportFile), report);
  // No step touched the success folder, so it keeps the default given on opening although its
  // neighbours were changed.
  EXPECT_EQ(Fs(job.SuccessFolder), data + "WatchFolder/Success");
  EXPECT_TRUE(job.RenameFiles);
  EXPECT_TRUE(job.ReduceFileSize);
  EXPECT_TRUE(job.RunTextRecognition);
  // The renaming settings lie directly in the data folder, beside the WatchFolder directory and
  // not inside it.
  EXPECT_EQ(Fs(job.AutoRenameSettings), data + "WatchFolderAutoRename.cfg");
  CStringW extensions;
  job.GetExtensionsText(extensions);
  // The typed text "DOC, docx;TIFF", an empty line, " ;," and "jpg" is split at commas, semicolons
  // and line breaks. Blanks are trimmed, empty pieces dropped, and the rest lower-cased and
  // sorted. It replaces the old list, so png is gone.
  EXPECT_EQ(Utf8(extensions), "doc\ndocx\njpg\ntiff\n");
  EXPECT_TRUE(job.ConvertNonPDFFiles);
  EXPECT_TRUE(job.RunScript);
  EXPECT_EQ(Utf8(job.Script), "this.info.Title = 'x';");
}

TEST_F(WatchFolderSetupTest, OnlyOpenedPagesGiveTheirTextsAndOptions) {
  CWatchFolderConvertAndRename job;
  UseTestFolders(job);
  job.SetExtensions(Extensions({u"jpg"}));
  job.Script = u"kept";
  // These flags sit on pages that are not opened in the first round. If OK also read pages that
  // were never created, it would clear them.
  job.RunScript = true;
  job.ReduceFileSize = true;
  // The formats page is opened and its check box cleared; the script page
  // is never opened, so its text and flag stay.
  AnswerDialog(kSheet).Select(kTab, "Convert to PDF").Click(IDC_WC_CONVERT).SetText(IDC_WC_FORMATS, "").Click(IDOK);
  EXPECT_TRUE(ShowWatchFolderSetup(job, nullptr));
  EXPECT_FALSE(job.ConvertNonPDFFiles);
  // An emptied list is stored as empty; OK does not fill it up again from the converters.
  EXPECT_EQ(job.AllowedExtensions.GetCount(), 0);
  EXPECT_EQ(Utf8(job.Script), "kept");
  EXPECT_TRUE(job.RunScript);
  EXPECT_TRUE(job.ReduceFileSize);

  // "Allow All Supported Formats" fills the list from the host's
  // converters; "Clear List of Formats" empties only the list.
  AnswerDialog(kSheet)
      .Select(kTab, "Convert to PDF")
      .Click(IDC_WC_ALLOW_ALL)
      .Call([&](HWND h) {
        const std::string list = PageText(h, IDC_WC_FORMATS);
        // "TIF" has no line end here, so it is satisfied by either TIF or TIFF; the other three
        // must be whole lines.
        for (const char* ext : {"CSV\r\n", "JPG\r\n", "PNG\r\n", "TIF"})
          EXPECT_NE(list.find(ext), std::string::npos) << ext;
      })
      .Click(IDC_WC_CLEAR)
      .Call([&](HWND h) { EXPECT_EQ(PageText(h, IDC_WC_FORMATS), ""); })
      .Click(IDC_WC_ALLOW_ALL)
      .Click(IDOK);
  EXPECT_TRUE(ShowWatchFolderSetup(job, nullptr));
  EXPECT_GT(job.AllowedExtensions.GetCount(), 3);
  int value = -1;
  // The list is a map keyed by lower-case extensions, although the page shows them in capitals.
  // Only the presence of the key matters; the value is not checked.
  EXPECT_TRUE(job.AllowedExtensions.Lookup(u"csv", value));
}

TEST_F(WatchFolderSetupTest, CancelLeavesTheJobAsItWas) {
  CWatchFolderConvertAndRename job;
  UseTestFolders(job);
  // The interval 7, the single png and the script "old" all differ from what the steps below set,
  // so any change that Cancel failed to undo would show in the record.
  job.TimeInterval = 7;
  job.SetExtensions(Extensions({u"png"}));
  job.Script = u"old";
  const std::string before = Record(job);
  const bool validBefore = job.IsValid();
  // This answers the one Browse click, which comes after "Set Defaults", so the input folder is
  // changed twice before Cancel.
  AnswerFolderDialog(dir / "ok");
  AnswerDialog(kSheet)
      .Click(IDC_WF_RUN)
      .Select(IDC_WF_INTERVAL, "2 seconds")
      .Click(IDC_WF_DEFAULTS)
      .Call([&](HWND h) {
        // "Set Defaults" shows the paths it set, and the pacing of 20 s.
        EXPECT_EQ(Fs(Wide(PageText(h, IDC_WF_INPUT))), data + "WatchFolder/Input");
        EXPECT_EQ(Fs(Wide(PageText(h, IDC_WF_OUTPUT))), data + "WatchFolder/Converted/");
        EXPECT_EQ(Fs(Wide(PageText(h, IDC_WF_REPORT))), data + "WatchFolder/ReportFile.txt");
        // The "2 seconds" picked just before is overwritten, so the button resets the interval as
        // well as the paths.
        EXPECT_EQ(ComboSelection(PageOf(h, IDC_WF_INTERVAL), IDC_WF_INTERVAL), "20 seconds");
      })
      .Click(IDC_WF_INPUT_BROWSE)
      .Select(kTab, "Rename and Process")
      .Click(IDC_WP_RENAME)
      .Click(IDC_WP_REDUCE)
      .Select(kTab, "Convert to PDF")
      .Click(IDC_WC_CONVERT)
      .Click(IDC_WC_ALLOW_ALL)
      .Select(kTab, "Scripting")
      .Click(IDC_WS_RUN_SCRIPT)
      .SetText(IDC_WS_SCRIPT, "new")
      .Click(IDCANCEL);
  EXPECT_FALSE(ShowWatchFolderSetup(job, nullptr));
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
  // The whole record is compared as text, covering the pages visited as well as the folders.
  // Validity is compared separately on the next line.
  EXPECT_EQ(Record(job), before);
  EXPECT_EQ(job.IsValid(), validBefore);
}

// The combo box must show something even for an interval it does not list, so what it shows cannot
// be taken as the user's choice. OK may change the interval only when an entry was picked.
TEST_F(WatchFolderSetupTest, IntervalOutsideTheListShowsTheFirstEntryAndIsKept) {
  struct Case {
    int64_t interval;
    const char* shown;
    const char* picked;  // nullptr: nothing picked
    int64_t after;
  } cases[] = {
      {15, "1 second", nullptr, 15},    {0, "1 second", nullptr, 0},       {60, "60 seconds", nullptr, 60},
      {15, "1 second", "2 seconds", 2}, {20, "20 seconds", "1 second", 1},
  };
  // With 15 the box shows "1 second", yet plain OK keeps 15, while picking "2 seconds" stores 2.
  // The last case picks "1 second" itself, which must be stored as 1 although it is also the entry
  // shown for unlisted values.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    CWatchFolderConvertAndRename job;
    UseTestFolders(job);
    job.TimeInterval = c.interval;
    // The reference to the queued answer is kept so that the pick can be added only for the cases
    // that have one, before the closing OK.
    auto& answer = AnswerDialog(kSheet).Call(
        [&](HWND h) { EXPECT_EQ(ComboSelection(PageOf(h, IDC_WF_INTERVAL), IDC_WF_INTERVAL), c.shown); });
    if (c.picked) answer.Select(IDC_WF_INTERVAL, c.picked);
    answer.Click(IDOK);
    EXPECT_TRUE(ShowWatchFolderSetup(job, nullptr));
    EXPECT_EQ(job.TimeInterval, c.after);
  }
}

TEST_F(WatchFolderSetupTest, ViewReportFileOpensOnlyAnExistingReport) {
  testsupport::ScopedOpener opener(dir);
  const std::string report = dir / "report.txt";
  struct Case {
    std::string path;
    bool exists;
    const char* message;  // nullptr: opened
  } cases[] = {{"", false, "Report file is not specified."},
               {report, false, "Report file does not exist."},
               {report, true, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A message left from the case before would otherwise satisfy or spoil this case's check.
    ClearShown();
    CWatchFolderConvertAndRename job;
    // The input folder must be set: with an empty one the sheet would load the defaults and
    // replace the empty report path of the first case. The report path is therefore overridden
    // only afterwards.
    UseTestFolders(job);
    job.ReportFile = Wide(c.path);
    // The order of the cases matters: the second needs the report to be absent, and the third
    // creates it at the same path.
    if (c.exists) testsupport::WriteFile(c.path, "line\r\n");
    AnswerDialog(kSheet).Click(IDC_WF_VIEW_REPORT).Click(IDCANCEL);
    ShowWatchFolderSetup(job, nullptr);
    if (c.message) {
      EXPECT_TRUE(Shown(c.message));
    } else {
      EXPECT_FALSE(Shown("Report file"));
      EXPECT_EQ(opener.Opened(1), std::vector<std::string>{report});
    }
  }
}

TEST_F(WatchFolderSetupTest, HelpLinksOpenTheirTopics) {
  testsupport::ScopedOpener opener(dir);
  const std::string manual = dir / "manual.html";
  testsupport::WriteFile(manual, "<html></html>");
  CQuirnelApp& app = GetQuirnelApp();
  // The help path belongs to the process-wide application object, so it is copied here and put
  // back as soon as the sheet has closed.
  const std::string kept = app.GetHelpFilePath();
  app.SetHelpFilePath(manual.c_str());
  CWatchFolderConvertAndRename job;
  UseTestFolders(job);
  // The second link is clicked only once the first has been opened, so
  // the lines come in this order.
  AnswerDialog(kSheet)
      .Click(IDC_WF_HELP_LINK)
      .Call([&](HWND) { opener.Opened(1); })
      .Select(kTab, "Scripting")
      .Click(IDC_WS_HELP_LINK)
      .Click(IDCANCEL);
  ShowWatchFolderSetup(job, nullptr);
  app.SetHelpFilePath(kept.c_str());
  // Each link opens the same manual at its own anchor: the folders page at WatchFolder, the script
  // page at JavaScript.
  EXPECT_EQ(opener.Opened(2),
            (std::vector<std::string>{"file://" + manual + "#WatchFolder", "file://" + manual + "#JavaScript"}));
}

TEST_F(WatchFolderSetupTest, RenamingSettingsAreEditedAndClearedInTheirOwnFile) {
  CWatchFolderConvertAndRename job;
  UseTestFolders(job);
  const std::string file = data + "WatchFolderAutoRename.cfg";
  // The file lies in the data folder, not in the test's own folder, so one left by earlier work is
  // removed to give the empty description expected first.
  fs::remove(file);
  // Edit: the auto-rename dialog in batch mode; its OK writes the file at
  // once and the description follows.
  auto composeOneComponent = [] {
    // Three answers for three nested dialogs: Add in the renaming dialog opens the choice of a
    // name part, and that leads to the text search format. They are used up by one Edit click, so
    // the lambda is called again for the second round.
    AnswerDialog("IDD_AUTO_RENAME")
        .Call([&](HWND h) {
          EXPECT_FALSE(Visible(h, IDC_AR_MOVE_ON_SUCCESS)) << "batch mode hides the move into a folder";
        })
        .Click(IDC_AR_ADD)
        .Click(IDOK);
    AnswerDialog("IDD_SELECT_NAME_PART_RENAME").Check(IDC_ADD_KIND_1258).Click(IDOK);
    AnswerDialog("IDD_TEXT_SEARCH_FORMAT").SetText(IDC_TS_PATTERN_1531, "INV-[0-9]+").Check(IDC_TS_REGEX).Click(IDOK);
  };
  composeOneComponent();
  // This answers the question raised by the Clear button, which is clicked after Edit.
  AnswerMessageBox(IDYES, "Do you want to clear current settings?");
  AnswerDialog(kSheet)
      .Select(kTab, "Rename and Process")
      .Call([&](HWND h) { EXPECT_EQ(PageText(h, IDC_WP_DESCRIPTION), "") << "no settings file yet"; })
      .Click(IDC_WP_EDIT)
      .Call([&](HWND h) {
        // The sheet is still open at this point, so the file can only come from the inner dialog's
        // OK and not from closing the sheet.
        EXPECT_TRUE(fs::exists(file));
        const std::string description = PageText(h, IDC_WP_DESCRIPTION);
        // Searching backwards from position 0 can match only at the very start, so this tests a
        // prefix.
        EXPECT_EQ(description.rfind("Settings Description:\r\n", 0), 0u) << description;
        EXPECT_NE(description.find("Number of filenaming components: 1\r\n"), std::string::npos) << description;
        WritePng(h, dir, "watch-folder-processing-described.png");
      })
      .Click(IDC_WP_CLEAR)
      .Call([&](HWND h) {
        // Clearing gives a description with a count of 0, unlike the empty text shown when no
        // settings file exists.
        EXPECT_NE(PageText(h, IDC_WP_DESCRIPTION).find("Number of filenaming components: 0"), std::string::npos);
      })
      .Click(IDCANCEL);
  EXPECT_FALSE(ShowWatchFolderSetup(job, nullptr));
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
  // The file stays as the last button left it, whatever the sheet's end.
  ASCab cleared = ReadCabFromFile(ToWide(file.c_str()));
  // Clear leaves a readable cabinet without entries and does not delete the file. The assertion is
  // fatal because the next lines use the cabinet.
  ASSERT_NE(cleared, nullptr);
  EXPECT_EQ(ASCabNumEntries(cleared), 0);
  ASCabDestroy(cleared);

  // A settings file that cannot be written is said so, for both buttons.
  ClearShown();
  // The parent in this path is a plain file, created on the next line, so writing beneath it fails
  // even for a privileged user. Removing write permission would not ensure that.
  job.AutoRenameSettings = Wide(dir / "report-is-a-file.txt/WatchFolderAutoRename.cfg");
  testsupport::WriteFile(dir / "report-is-a-file.txt", "x");
  composeOneComponent();
  AnswerMessageBox(IDYES, "Do you want to clear current settings?");
  AnswerDialog(kSheet).Select(kTab, "Rename and Process").Click(IDC_WP_EDIT).Click(IDC_WP_CLEAR).Click(IDCANCEL);
  ShowWatchFolderSetup(job, nullptr);
  EXPECT_TRUE(Shown("Error saving settings to the file."));
  EXPECT_TRUE(Shown("Error occured while saving settings."));
}

// The setup command: the job stops for the sheet, and after OK starts again
// only when its folders validate; a refusal is shown with its reason.
TEST_F(WatchFolderSetupTest, SetupCommandRefusesFoldersThatCoincideOrNest) {
  // The nested folder and both links really exist, so the refusals below come from how the folders
  // lie to one another and not from a missing folder.
  fs::create_directories(dir / "in/sub");
  fs::create_directory_symlink(dir / "in", dir / "in-link");
  fs::create_directory_symlink(dir / "out", dir / "out-link");
  struct Case {
    const char* name;
    int browse;        // the button whose chooser is answered
    std::string path;  // what is chosen
    const char* reason;
  } cases[] = {
      {"output is the input", IDC_WF_OUTPUT_BROWSE, dir / "in",
       "must not be the same folder or lie inside one another."},
      {"success inside the input", IDC_WF_SUCCESS_BROWSE, dir / "in/sub",
       "must not be the same folder or lie inside one another."},
      {"failed is the output", IDC_WF_FAILED_BROWSE, dir / "out",
       "must not be the same folder or lie inside one another."},
      {"report in the input", IDC_WF_REPORT_BROWSE, dir / "in/report.txt", "must not lie inside the input folder"},
      {"output is the input through a link", IDC_WF_OUTPUT_BROWSE, dir / "in-link", "must not be the same folder"},
      {"success inside the input through a link", IDC_WF_SUCCESS_BROWSE, dir / "in-link/sub",
       "must not be the same folder"},
      {"failed is the output through a link", IDC_WF_FAILED_BROWSE, dir / "out-link", "must not be the same folder"},
      {"report in the input through a link", IDC_WF_REPORT_BROWSE, dir / "in-link/report.txt",
       "must not lie inside the input"},
  };
  // The command takes no job as argument and works on the process-wide one, so the test must set
  // up and inspect that same object.
  CWatchFolderConvertAndRename& job = GetWatchFolderJob();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearShown();
    UseTestFolders(job);
    // Each case begins with valid folders and a running job, so finding it stopped afterwards
    // shows that the command stopped it and did not start it again.
    job.Run = true;
    job.Start();
    ASSERT_TRUE(job.IsRunning());
    // Choosing a file and choosing a folder need different kinds of answer. One queued for the
    // wrong kind would stay unused and show up in the count of pending answers.
    if (c.browse == 1505) AnswerFileDialog({c.path});
    else AnswerFolderDialog(c.path);
    AnswerDialog(kSheet).Click(c.browse).Click(IDOK);
    WatchFolderSetupProc(nullptr);
    EXPECT_EQ(win::responder::PendingAnswers(), 0u);
    CStringW message;
    // Validate is asked again to obtain its message, which the single alert must repeat word for
    // word. The reason is then looked for as a part of it, since the full text also names paths.
    EXPECT_FALSE(job.Validate(message));
    const std::vector<std::string> alerts = Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], Utf8(message));
    EXPECT_NE(alerts[0].find(c.reason), std::string::npos) << alerts[0];
    EXPECT_FALSE(job.IsRunning()) << "a refused job stays stopped";
    // Being in use is separate from running: the mark stays set although the job was refused and
    // stands still.
    EXPECT_TRUE(IsWatchFolderJobInUse());
  }

  // Valid folders: the job starts again after OK, and after Cancel.
  for (int button : {IDOK, IDCANCEL}) {
    ClearShown();
    UseTestFolders(job);
    job.Run = true;
    AnswerDialog(kSheet).Click(button);
    WatchFolderSetupProc(nullptr);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_TRUE(job.IsRunning()) << button;
  }
  // Without the start flag it stays stopped, with no alert.
  ClearShown();
  // The start flag is still true from the loop above, so this one click clears it. The valid
  // folders also carry over, which leaves the flag as the only reason for not starting.
  AnswerDialog(kSheet).Click(IDC_WF_RUN).Click(IDOK);
  WatchFolderSetupProc(nullptr);
  EXPECT_TRUE(Alerts().empty());
  EXPECT_FALSE(job.Run);
  EXPECT_FALSE(job.IsRunning());

  // An output folder of blanks only is refused after the folders pass.
  ClearShown();
  UseTestFolders(job);
  // The field is set directly, after the helper has set a proper folder, so that the blanks reach
  // the command as they are.
  job.OutputFolder = u"  ";
  job.Run = true;
  AnswerDialog(kSheet).Click(IDOK);
  WatchFolderSetupProc(nullptr);
  // The list must hold exactly this one alert, so the blank folder is reported once and with no
  // folder message beside it.
  EXPECT_EQ(Alerts(), std::vector<std::string>{"Output folder is not specified or does not exist."});
  EXPECT_FALSE(job.IsRunning());
}

}  // namespace
