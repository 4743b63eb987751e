// The control-file dialogs, the merge-by-name dialogs with their output
// options, the sub-folder dialog and the processing options, driven through
// the scripted responder and written to PNG files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "../split/SplitDialogTestSupport.h"
#include "DialogIds.h"
#include "HostAPI.h"
#include "TestSupport.h"
#include "common/CabinetAccess.h"
#include "common/Run.h"
#include "controls/UltraPadWnd.h"
#include "merge/DlgControlFile.h"
#include "merge/DlgMergeByName.h"
#include "merge/DlgMergeSubFolders.h"
#include "merge/MergeControlFile.h"
#include "win/CommCtrl.h"
#include "win/Profile.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerFolderDialog;
using win::responder::AnswerMessageBox;

namespace {

using MergeDialogsTest = SplitDialogTest;
namespace fs = std::filesystem;

// Presses OK in a dialog after the changes; with a message, OK must show
// it and keep the dialog open (which is then cancelled), else OK closes it.
void ExpectOkAnswer(CDialog& dialog, int templateId, const std::function<void(win::DialogAnswer&)>& change,
                    const char* message, const std::string& what) {
  // Messages recorded by an earlier case would satisfy the check below, so the record is emptied
  // before each run.
  ClearShown();
  // The answer must be held by reference: the steps added below go into the queued script itself,
  // and a copy would leave that script empty. Everything is queued before DoModal, which does not
  // return until the dialog has closed.
  auto& answer = AnswerDialog(templateId);
  change(answer);
  answer.Click(IDOK);
  // A refused OK leaves the dialog open, so a second click is needed to end it. An accepted OK has
  // already closed the dialog, and no cancel is queued for it.
  if (message) answer.Click(IDCANCEL);
  // The return code tells the two outcomes apart. If OK went through where a refusal was expected,
  // DoModal would return IDOK instead of IDCANCEL and the check would fail.
  EXPECT_EQ(dialog.DoModal(), message ? IDCANCEL : IDOK) << what;
  if (message) {
    EXPECT_TRUE(Shown(message)) << what;
  }
}

// Goes from the child window's handle to the C++ object attached to it. FromHandlePermanent gives
// null when no object is attached and the cast gives null for another class, so callers test the
// result before using it.
CUltraPadWnd* Editor(HWND dialog) {
  return dynamic_cast<CUltraPadWnd*>(CWnd::FromHandlePermanent(::GetDlgItem(dialog, CDlgEditControlFile::kEditorId)));
}

// ---- control files

TEST_F(MergeDialogsTest, ControlFileMadeInTheEditorRuns) {
  // Two inputs of 2 and 3 pages are made, so the merged file can be recognised by its 5 pages at
  // the end.
  const std::string in = dir / "in";
  fs::create_directories(in);
  fs::create_directories(in + "/out");
  testsupport::MakePdf(in + "/a.pdf", 2);
  testsupport::MakePdf(in + "/b.pdf", 3);
  const std::string control = dir / "jobs.mergefile";
  // Two lines name the folders, then a line starting with ">" gives the output name followed by
  // its inputs. The plain file names are looked up in those folders, so the result is expected at
  // in/out/Both.pdf.
  const std::string text = "inputfolder=" + in + "\r\noutputfolder=" + in + "/out\r\n>Both.pdf, a.pdf, b.pdf\r\n";

  // The editor opens from inside this dialog, yet its answer is queued first. Answers are matched
  // by template id, so only the order among answers of the same kind matters.
  CDlgMergeFromControlFile chooser;
  // "Edit Control File" without a file starts a new one from the template.
  AnswerDialog(IDD_EDIT_CONTROL_FILE)
      .Call([&](HWND h) {
        // A failed ASSERT inside a lambda leaves just the lambda. Here that is enough to keep the
        // next lines from using a null editor.
        ASSERT_NE(Editor(h), nullptr);
        EXPECT_EQ(Editor(h)->GetContent(), ToUtf8(kNewControlFileTemplate));
        EXPECT_EQ(Editor(h)->GetSyntaxType(), 6);
        WritePng(h, dir, "edit-control-file.png");
      })
      .SetText(CDlgEditControlFile::kEditorId, text)  // what an answers file does: the editor takes typed text
      .Click(IDOK);
  // This answers the question where to save, which the editor asks when its OK is clicked. The
  // chosen path is the one the chooser shows afterwards.
  AnswerFileDialog({control});
  AnswerDialog(IDD_MERGE_CONTROL_FILE)
      .Call([](HWND h) {
        // This is the state without a file: a placeholder stands for the path, and the caption has
        // no character count yet. OK is refused in this state, and only the edit button brings a
        // path in.
        EXPECT_EQ(Text(h, IDC_MCF_PATH), "No file selected");
        EXPECT_EQ(Text(h, IDC_MCF_PREVIEW_CAPTION), "Control File Preview");
      })
      .Click(IDOK)
      .Call([](HWND) { EXPECT_TRUE(Shown("Please select control file to run.")); })
      .Click(IDC_MCF_EDIT)
      .Call([&](HWND h) {
        // By now the editor has been opened, filled, saved and closed by the single click on the
        // edit button, and the chooser has taken over the saved path.
        EXPECT_EQ(Text(h, IDC_MCF_PATH), control);
        // The key with its equals sign is 12 characters long (5 + 6 + 1). Comparing just this
        // start shows that the saved text was loaded into the preview.
        EXPECT_EQ(RichText(h, IDC_MCF_PREVIEW).substr(0, 12), "inputfolder=");
        WritePng(h, dir, "merge-control-file.png");
      })
      .Click(IDOK);
  // The later steps need the saved path, so the test stops here if the dialogs did not end with
  // OK.
  ASSERT_EQ(chooser.DoModal(), IDOK);
  EXPECT_EQ(ToUtf8(chooser.m_controlFilePath.GetStdString()), control);
  // The comparison covers the length of the typed text, so the file has to begin with it exactly,
  // CR LF pairs included.
  EXPECT_EQ(testsupport::ReadFile(control).substr(0, text.size()), text);

  CMergeControlFile file;
  // Parsing starts from an object that holds its defaults. The control text itself gives only the
  // two folders and one merge.
  file.SetDefaults();
  CStringArrayW errors;
  ASSERT_TRUE(ParseMergeControlFile(file, chooser.m_controlFilePath, errors));
  CRun run;
  // The run needs the parsed file, so parsing is asserted first. This closes the path from typed
  // text to saved file, parsed jobs and merged PDF.
  ASSERT_TRUE(RunMergeControlFile(run, file));
  const std::string out = in + "/out/Both.pdf";
  // qpdf ends with status 0 only when it finds neither errors nor warnings in the file.
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out}).status, 0);
  // 2 pages from a.pdf and 3 from b.pdf make 5. The line break belongs to what qpdf prints.
  EXPECT_EQ(testsupport::Run({"qpdf", "--show-npages", out}).out, "5\n");
}

TEST_F(MergeDialogsTest, ControlFilePreviewAndEditorSaving) {
  // Unix line ends are shown with CR LF; the caption counts the characters.
  const std::string unix = dir / "unix.txt";
  // The text has 12 characters, two of them LF. Shown with CR LF it grows by two, which gives the
  // 14 in the caption below.
  testsupport::WriteFile(unix, "a.pdf\nb.pdf\n");
  CDlgMergeFromControlFile chooser;
  // A path set before DoModal makes the dialog open with the preview already filled, so no file
  // dialog is needed here.
  chooser.m_controlFilePath = ToWide(unix.c_str());
  AnswerDialog(IDD_MERGE_CONTROL_FILE)
      .Call([](HWND h) {
        // Reading the control back gives one CR for each line, so its text is 12 characters long
        // while the caption says 14. The caption therefore cannot be checked against the length of
        // the control's text.
        EXPECT_EQ(RichText(h, IDC_MCF_PREVIEW), "a.pdf\rb.pdf\r") << "the rich edit keeps CR for a line end";
        EXPECT_EQ(Text(h, IDC_MCF_PREVIEW_CAPTION), "Control File Preview: 14 characters");
      })
      .Click(IDOK);
  EXPECT_EQ(chooser.DoModal(), IDOK);
  // The member keeps the CR LF form, 14 characters, and not the form read back from the control.
  EXPECT_EQ(std::string(CStringA(chooser.m_controlFileText)), "a.pdf\r\nb.pdf\r\n");
  EXPECT_EQ(testsupport::ReadFile(unix), "a.pdf\nb.pdf\n") << "the dialog does not change its input";

  // The editor always asks where to save; a place that cannot be written
  // is refused and the file already there stays whole.
  const std::string existing = dir / "keep.mergefile";
  // One line of known content stands in the target file, so that a failed save can be told from
  // one that damaged the file.
  testsupport::WriteFile(existing, "a.pdf\r\n");
  ClearShown();
  CDlgEditControlFile editor;
  // The path, text and caption are handed over as members before the dialog opens. The path does
  // not replace the question where to save: both OK clicks below use up a file answer.
  editor.m_path = ToWide(existing.c_str());
  editor.m_text = u"a.pdf\nb.pdf";
  editor.m_caption = u"Edit Control File - keep.mergefile";
  // The first OK gets a path in a folder that does not exist, so saving fails there. The second OK
  // gets the existing file. Swapping these two answers would overwrite the file before the refusal
  // could be checked.
  AnswerFileDialog({dir / "no-such-folder/x.mergefile"});
  AnswerFileDialog({existing});
  // Only the second path names a file that exists, so one answer to the overwrite question is
  // enough for the two saves.
  AnswerMessageBox(IDYES, "already exists");
  AnswerDialog(IDD_EDIT_CONTROL_FILE)
      .Call([](HWND h) { EXPECT_EQ(win::GetWindowTextUtf8(h), "Edit Control File - keep.mergefile"); })
      .Click(IDOK)
      .Call([&](HWND) {
        // This step runs between the two OK clicks. The failed save has been reported, the editor
        // is still open, and the existing file must hold its old line.
        EXPECT_TRUE(Shown("Cannot save control file to selected location."));
        EXPECT_EQ(testsupport::ReadFile(existing), "a.pdf\r\n");
      })
      .Click(IDOK);
  ASSERT_EQ(editor.DoModal(), IDOK);
  // The 11 characters with a lone LF become 12 with CR LF. Both a missing conversion and an extra
  // final line break would show up here.
  EXPECT_EQ(testsupport::ReadFile(existing), "a.pdf\r\nb.pdf") << "line ends become CR LF; no line is added at the end";
  EXPECT_EQ(ToUtf8(editor.m_path.GetStdString()), existing);
  // Opened and saved again, with or without a final line break, the file
  // stays as it was.
  for (const std::string text : {"a.pdf\r\nb.pdf", "a.pdf\r\nb.pdf\r\n"}) {
    testsupport::WriteFile(existing, text);
    // The second round opens what the first one saved. A save that added or dropped a line break
    // would change the 12 or 14 bytes in the first round or drift further in the second.
    for (int round = 0; round < 2; ++round) {
      CDlgEditControlFile again;
      again.m_path = existing.c_str();
      // The test reads the file and passes its text in, as the editor is given its text by the
      // caller along with the path.
      again.m_text = FromUtf8(testsupport::ReadFile(existing)).c_str();
      AnswerFileDialog({existing});
      AnswerMessageBox(IDYES, "already exists");
      AnswerDialog(IDD_EDIT_CONTROL_FILE).Click(IDOK);
      ASSERT_EQ(again.DoModal(), IDOK);
      EXPECT_EQ(testsupport::ReadFile(existing), text) << "save " << round + 1;
    }
  }
  // The search covers the test folder itself, where the successful saves went. It does not descend
  // into sub-folders.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << "no temporary file is left";

  // A cancelled file dialog leaves the editor open.
  CDlgEditControlFile cancelled;
  // No file answer is queued, so the file dialog opened by OK counts as cancelled. The window must
  // still exist after that, and the last click closes it.
  AnswerDialog(IDD_EDIT_CONTROL_FILE).Click(IDOK).Call([](HWND h) { EXPECT_TRUE(::IsWindow(h)); }).Click(IDCANCEL);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

TEST_F(MergeDialogsTest, EditorKeepsItsPlacementAndIgnoresOneOfAnotherSize) {
  // The corners give a width of 700 (740 - 40) and a height of 600 (650 - 50). MoveWindow takes
  // the size and not the far corner, hence the other numbers in the call.
  RECT moved{40, 50, 740, 650};
  {
    // The block ends the life of the first editor before the profile is read, so the values below
    // come from the stored record and not from a live window.
    CDlgEditControlFile editor;
    AnswerDialog(IDD_EDIT_CONTROL_FILE)
        .Call([&](HWND h) { ::MoveWindow(h, moved.left, moved.top, 700, 600, TRUE); })
        .Call([](HWND h) {
          // This is a separate step after the move, so the measurements are those of the layout
          // made for the new size.
          RECT client{}, editorRect{}, ok{}, cancel{};
          ::GetClientRect(h, &client);
          ::GetWindowRect(::GetDlgItem(h, CDlgEditControlFile::kEditorId), &editorRect);
          ::GetWindowRect(::GetDlgItem(h, IDOK), &ok);
          ::GetWindowRect(::GetDlgItem(h, IDCANCEL), &cancel);
          // The editor fills the client width apart from a margin on each side of half a button
          // height. The division comes before the doubling to match whole-pixel margins: a button
          // 23 high gives 11 on each side, so 22 and not 23.
          EXPECT_EQ(editorRect.right - editorRect.left, client.right - (ok.bottom - ok.top) / 2 * 2);
          EXPECT_LT(ok.right, cancel.left);
          EXPECT_EQ(ok.top, cancel.top);
        })
        .Click(IDCANCEL);
    // The dialog ends with Cancel, and the placement has to be stored all the same.
    editor.DoModal();
  }
  BYTE* bytes = nullptr;
  UINT size = 0;
  // The call allocates the bytes and the caller has to release them with delete[]. The size is all
  // that is needed here, so they are released at once.
  ASSERT_TRUE(win::GetProfileBinary("ControlFileEdit", "WP", &bytes, &size));
  delete[] bytes;
  // 44 bytes is the size of a Win32 WINDOWPLACEMENT: 12 for three 4-byte fields, 16 for two points
  // and 16 for a rectangle.
  EXPECT_EQ(size, 44u);
  // A new editor (as after a restart: the profile is a file) opens there.
  CDlgEditControlFile again;
  AnswerDialog(IDD_EDIT_CONTROL_FILE)
      .Call([&](HWND h) {
        RECT r{};
        ::GetWindowRect(h, &r);
        // The window must open at 40, 50 with a width of 700, although this object was never
        // moved. The values can only have come from the profile.
        EXPECT_EQ(r.left, moved.left);
        EXPECT_EQ(r.top, moved.top);
        EXPECT_EQ(r.right - r.left, 700);
      })
      .Click(IDCANCEL);
  again.DoModal();
  // A placement record of another size is not used.
  const BYTE junk[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // These 10 bytes replace the 44-byte record, so the stored placement is gone as well. Reading
  // them as a placement would use memory past their end, which is why the size has to be compared
  // first.
  win::WriteProfileBinary("ControlFileEdit", "WP", junk, sizeof junk);
  CDlgEditControlFile fresh;
  AnswerDialog(IDD_EDIT_CONTROL_FILE)
      .Call([&](HWND h) {
        RECT r{};
        ::GetWindowRect(h, &r);
        // With the record ignored, the editor opens at a size of its own. The width of 700 set
        // earlier serves as the mark that an old placement was used.
        EXPECT_NE(r.right - r.left, 700);
      })
      .Click(IDCANCEL);
  fresh.DoModal();
}

// ---- sub-folders and processing options

TEST_F(MergeDialogsTest, SubFolderDialogChecksFoldersAndReport) {
  // One folder has no children and the other has one sub-folder. They stand for an input that
  // draws a warning and one that is in order.
  const std::string flat = dir / "flat";
  const std::string tree = dir / "tree";
  fs::create_directories(flat);
  fs::create_directories(tree + "/one");
  const std::string out = dir / "out";
  fs::create_directories(out);
  // A refused row spoils one setting and leaves the others valid, so its message can come from one
  // check only. The third and fifth rows both have an empty output folder and differ in the
  // save-in-input flag, which alone makes the fifth acceptable. The report file in the last row
  // does not exist yet, and that is no reason to refuse it.
  struct Case {
    const char* what;
    std::string input, output;
    bool inInput, report;
    std::string reportFile;
    const char* message;  // null: accepted
  } cases[] = {
      {"no input", "", out, false, false, "", "Please select an input folder location."},
      {"missing input", dir / "gone", out, false, false, "",
       "Please select a different input folder. The currently selected folder does not exist."},
      {"no output", tree, "", false, false, "", "Please select output folder location where to save merged PDF files."},
      {"missing output", tree, dir / "gone", false, false, "",
       "Please select a different output folder. The currently selected folder does not exist."},
      {"into the inputs, output not needed", tree, "", true, false, "", nullptr},
      {"report without file", tree, out, false, true, "", "Please select a report file."},
      {"all set", tree, out, false, true, dir / "r.htm", nullptr},
  };
  for (const Case& c : cases) {
    ClearShown();
    CDlgMergeSubFolders dialog;
    // The values are set on the members before the dialog opens, so nothing has to be typed. The
    // change passed below is therefore empty, and OK checks what the dialog was given.
    dialog.m_inputFolder = ToWide(CStringA(c.input.c_str()));
    dialog.m_outputFolder = ToWide(CStringA(c.output.c_str()));
    dialog.m_saveInInputFolders = c.inInput;
    dialog.m_createReport = c.report;
    dialog.m_reportFile = c.reportFile.c_str();
    ExpectOkAnswer(
        dialog, IDD_MERGE_SUBFOLDERS, [](win::DialogAnswer&) {}, c.message, c.what);
  }

  // A folder without sub-folders is warned about but kept; the buttons
  // follow their boxes.
  ClearShown();
  // This dialog starts with its default options and is filled through its buttons, unlike the ones
  // in the loop.
  CDlgMergeSubFolders dialog;
  AnswerFolderDialog(flat);
  AnswerFileDialog({dir / "report.htm"});
  AnswerDialog(IDD_MERGE_SUBFOLDERS)
      .Call([](HWND h) {
        // With saving into the input folders off, an output folder is needed and can be chosen.
        // The report button waits for its box.
        EXPECT_TRUE(Enabled(h, IDC_MSF_SELECT_OUTPUT));
        EXPECT_FALSE(Enabled(h, IDC_MSF_SELECT_REPORT));
      })
      .Click(IDC_MSF_SELECT_INPUT)
      .Call([&](HWND h) {
        // The warning comes when the folder is chosen, before OK. The path is still put into the
        // field, and the OK at the end accepts it.
        EXPECT_TRUE(
            Shown("The selected folder does not contain any subfolders. Please select a different input folder."));
        EXPECT_EQ(RichText(h, IDC_MSF_INPUT), flat);
      })
      .Check(IDC_MSF_SAVE_IN_INPUT)
      .Check(IDC_MSF_REPORT)
      .Check(IDC_MSF_OVERWRITE)
      .Click(IDC_MSF_SELECT_REPORT)
      .Call([&](HWND h) {
        // The two boxes work in opposite directions: ticking the first takes the output button
        // away, while ticking the second makes the report button usable. The report button could
        // not have been clicked before its box was ticked.
        EXPECT_FALSE(Enabled(h, IDC_MSF_SELECT_OUTPUT));
        EXPECT_TRUE(Enabled(h, IDC_MSF_SELECT_REPORT));
        EXPECT_EQ(RichText(h, IDC_MSF_REPORT_FILE), dir / "report.htm");
        WritePng(h, dir, "merge-subfolders.png");
      })
      .Click(IDOK);
  // No output folder was ever given. OK still succeeds because the files go into the input
  // folders.
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(std::string(CStringA(dialog.m_inputFolder)), flat);
  EXPECT_TRUE(dialog.m_saveInInputFolders && dialog.m_overwriteExistingFiles && dialog.m_createReport);
  EXPECT_EQ(ToUtf8(dialog.m_reportFile.GetString()), dir / "report.htm");
}

TEST_F(MergeDialogsTest, ProcessingOptionsRangeAndRememberedFileList) {
  // Both ends of the range are tried together with the nearest number outside each of them.
  struct Case {
    const char* repeat;
    bool accepted;
  } cases[] = {{"0", true}, {"10000", true}, {"10001", false}, {"-1", false}};
  for (const Case& c : cases) {
    ClearShown();
    // Each row gets a new job, so a value accepted in one row cannot pass for the result of the
    // next.
    MergeCommand job;
    CDlgMoreMergeOptions dialog;
    dialog.m_command = &job;
    // The calls return the queued answer, so the cancel for a refused number can still be added to
    // the same script afterwards.
    auto& answer = AnswerDialog(IDD_MORE_MERGE_OPTIONS).SetText(IDC_MMO_REPEAT, c.repeat).Click(IDOK);
    if (!c.accepted) answer.Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), c.accepted ? IDOK : IDCANCEL) << c.repeat;
    // This checks both directions: the message has to appear for 10001 and -1, and must stay away
    // for 0 and 10000.
    EXPECT_EQ(Shown("Value outside of the 0...10000 range. Please enter a correct number."), !c.accepted) << c.repeat;
    // A refused number leaves the job at its initial 0, and an accepted one arrives as typed, such
    // as 10000.
    EXPECT_EQ(job.Output.RepeatPages, c.accepted ? std::stoi(c.repeat) : 0) << c.repeat;
  }

  // The fields go into the job on OK; the script edit follows its box.
  MergeCommand job;
  // The script and its flag are put into the job first, so the dialog has to show values that it
  // did not set itself.
  job.Output.JavaScript = u"app.alert(1);";
  job.Output.RunScript = true;
  CDlgMoreMergeOptions dialog;
  dialog.m_command = &job;
  AnswerDialog(IDD_MORE_MERGE_OPTIONS)
      .Call([&](HWND h) {
        EXPECT_EQ(RichText(h, IDC_MMO_SCRIPT), "app.alert(1);");
        EXPECT_TRUE(Enabled(h, IDC_MMO_SCRIPT));
        EXPECT_FALSE(Checked(h, IDC_MMO_REMEMBER_FILES)) << "the file list is not remembered by default";
        WritePng(h, dir, "processing-options.png");
      })
      .Check(IDC_MMO_RUN_SCRIPT, false)
      .Call([](HWND h) { EXPECT_FALSE(Enabled(h, IDC_MMO_SCRIPT)); })
      .Check(IDC_MMO_CARBON_COPY)
      .SetText(IDC_MMO_REPEAT, "3")
      .Click(IDOK);
  // The job is changed through the pointer given to the dialog, so it can be read directly once OK
  // has closed it.
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(job.Output.RepeatPages, 3);
  EXPECT_TRUE(job.Output.CarbonCopy);
  EXPECT_FALSE(job.Output.RunScript);
  // Switching the script off disables the edit but keeps its text, so the job still holds the
  // script while RunScript is false.
  EXPECT_EQ(std::string(CStringA(job.Output.JavaScript)), "app.alert(1);");

  // Ticking "Save input file list" holds even when the dialog is cancelled;
  // the job is not touched.
  MergeCommand untouched;
  CDlgMoreMergeOptions cancelled;
  cancelled.m_command = &untouched;
  // Two changes are made before the cancel. The number 7 must be lost, while the box must be
  // remembered.
  AnswerDialog(IDD_MORE_MERGE_OPTIONS).SetText(IDC_MMO_REPEAT, "7").Check(IDC_MMO_REMEMBER_FILES).Click(IDCANCEL);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  // The stored value is the opposite of the box: ticked is 0. The fallback of 1 differs from the
  // expected result, so a missing entry fails the check.
  EXPECT_EQ(win::GetProfileInt("MergeSettings", "DoNotRememberFiles", 1), 0u);
  EXPECT_EQ(untouched.Output.RepeatPages, 0);
  CDlgMoreMergeOptions clear;
  // The next dialog has to show the box ticked. Its state comes from the profile, because the job
  // was left as it was.
  clear.m_command = &untouched;
  AnswerDialog(IDD_MORE_MERGE_OPTIONS)
      .Call([](HWND h) { EXPECT_TRUE(Checked(h, IDC_MMO_REMEMBER_FILES)); })
      .Check(IDC_MMO_REMEMBER_FILES, false)
      .Click(IDCANCEL);
  clear.DoModal();
  // Here 1 is expected and the fallback is 0, again so that an entry that was never written cannot
  // pass.
  EXPECT_EQ(win::GetProfileInt("MergeSettings", "DoNotRememberFiles", 0), 1u);
}

// ---- merges by name

TEST_F(MergeDialogsTest, FoldersDialogChecksAndListsItsInputs) {
  // Folder b stays empty and is still accepted as an input below.
  const std::string a = dir / "a";
  const std::string b = dir / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  testsupport::MakePdf(a + "/x.pdf", 1);
  testsupport::MakePdf(a + "/y.pdf", 1);
  const std::string single = testsupport::MakePdf(dir / "single.pdf", 1);

  // The limits 0 and 64 are accepted, and their neighbours -1 and 65 give one and the same
  // message.
  struct Case {
    const char* length;
    const char* message;
  } cases[] = {
      {"65", "Maximum allowed difference between two filenames is out of a valid range 0...64."},
      {"-1", "Maximum allowed difference between two filenames is out of a valid range 0...64."},
      {"0", nullptr},
      {"64", nullptr},
  };
  for (const Case& c : cases) {
    ClearShown();
    CDlgMergeFromFolders dialog;
    // OK is disabled while the list is empty, as the first step of the later script shows, so the
    // inputs must be there before OK can check the length.
    dialog.m_settings.InputFolders.Add(ToWide(CStringA(a.c_str())));
    dialog.m_settings.InputFolders.Add(ToWide(CStringA(b.c_str())));
    ExpectOkAnswer(
        dialog, IDD_MERGE_FROM_FOLDERS, [&](win::DialogAnswer& x) { x.SetText(IDC_MFF_LENGTH, c.length); }, c.message,
        c.length);
  }

  ClearShown();
  // Now the list is built up through the buttons, starting from nothing.
  CDlgMergeFromFolders dialog;
  AnswerFolderDialog(a);
  // "Add File" is clicked twice but has one answer. The first click is refused before a file is
  // asked for, which leaves the answer for the second click.
  AnswerFileDialog({single});
  AnswerDialog(IDD_MERGE_FROM_FOLDERS)
      .Call([](HWND h) {
        // Without entries there is nothing to merge, remove or move.
        EXPECT_FALSE(Enabled(h, IDOK));
        EXPECT_FALSE(Enabled(h, IDC_MFF_REMOVE_ALL));
        EXPECT_FALSE(Enabled(h, IDC_MFF_UP));
        EXPECT_FALSE(Enabled(h, IDC_MFF_DOWN));
      })
      .Click(IDC_MFF_ADD_FILE)
      .Call([](HWND) {
        // The list is still empty at this point. The click on "Add Folder" that follows makes the
        // same "Add File" click succeed.
        EXPECT_TRUE(
            Shown("The first input entry should be a folder. Press \"Add Folder\" button to select an input folder."));
      })
      .Click(IDC_MFF_ADD_FOLDER)
      .Click(IDC_MFF_ADD_FILE)
      .Call([&](HWND h) {
        // The list is now the folder, then the file. The new last entry is selected, so it can go
        // up but not down.
        EXPECT_TRUE(Enabled(h, IDOK));
        EXPECT_TRUE(Enabled(h, IDC_MFF_UP)) << "the added file is selected";
        EXPECT_FALSE(Enabled(h, IDC_MFF_DOWN));
        WritePng(h, dir, "merge-from-folders.png");
      })
      .Click(IDC_MFF_UP)
      .Call([](HWND h) {
        // The file has moved to the top. The rule that a folder comes first holds for adding, and
        // not for the order afterwards: OK accepts this list.
        EXPECT_FALSE(Enabled(h, IDC_MFF_UP));
        EXPECT_TRUE(Enabled(h, IDC_MFF_DOWN));
      })
      .SetText(IDC_MFF_OUTPUT, "")
      .Click(IDOK)
      .Call([](HWND) { EXPECT_TRUE(Shown("Please select output folder.")); })
      .SetText(IDC_MFF_OUTPUT, std::string(dir / "out"))
      .Click(IDOK);
  // The first OK was refused for the empty output folder. This result comes from the second one,
  // after a path was typed.
  ASSERT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(dialog.m_settings.InputFolders.GetSize(), 2);
  // The settings follow the order on screen: the file moved up comes first and the folder second,
  // the reverse of the order in which they were added.
  EXPECT_EQ(std::string(CStringA(dialog.m_settings.InputFolders[0])), single);
  EXPECT_EQ(std::string(CStringA(dialog.m_settings.InputFolders[1])), a);
  EXPECT_EQ(std::string(CStringA(dialog.m_settings.FilenameSettings.OutputFolder)), dir / "out");
}

TEST_F(MergeDialogsTest, SettingsSavedFromADialogLoadBackEqual) {
  const std::string a = dir / "a";
  fs::create_directories(a);
  const std::string saved = dir / "s.mfmf";
  CDlgMergeFromFolders first;
  first.m_settings.InputFolders.Add(ToWide(CStringA(a.c_str())));
  // A path that does not exist is saved along with a real one. The two dialogs that load the file
  // below treat it differently.
  first.m_settings.InputFolders.Add(u"/nowhere/missing");
  first.m_settings.AddBookmarks = true;
  // The first save goes to a folder that does not exist and must be reported. The second writes
  // the file that the rest of the test loads.
  AnswerFileDialog({dir / "no-such-folder/s.mfmf"});
  AnswerFileDialog({saved});
  AnswerDialog(IDD_MERGE_FROM_FOLDERS)
      .SetText(IDC_MFF_LENGTH, "7")
      .SetText(IDC_MFF_OUTPUT, std::string(dir / "out"))
      .Click(IDC_MFF_SAVE)
      .Call([](HWND) { EXPECT_TRUE(Shown("Can't save settings to a file.")); })
      .Click(IDC_MFF_SAVE)
      .Click(IDCANCEL);
  // The dialog is cancelled, so the file can hold 7 and the output folder only if saving reads the
  // fields itself without waiting for OK.
  first.DoModal();
  ASSERT_TRUE(fs::exists(saved));

  // The folders dialog keeps and shows a missing entry; a file that is not
  // a settings file changes nothing.
  const std::string bad = dir / "bad.mfmf";
  testsupport::WriteFile(bad, "not settings");
  ClearShown();
  CDlgMergeFromFolders second;
  // The bad file is loaded first, while the dialog still has its initial values. After the good
  // file, an unwanted change would be hidden.
  AnswerFileDialog({bad});
  AnswerFileDialog({saved});
  AnswerDialog(IDD_MERGE_FROM_FOLDERS)
      .Click(IDC_MFF_LOAD)
      .Call([](HWND h) {
        EXPECT_TRUE(Shown("Can't load settings from a file."));
        // The length still shows its initial 0 after the failed load.
        EXPECT_EQ(Text(h, IDC_MFF_LENGTH), "0");
      })
      .Click(IDC_MFF_LOAD)
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, IDC_MFF_LENGTH), "7");
        EXPECT_EQ(Text(h, IDC_MFF_OUTPUT), dir / "out");
      })
      .Click(IDCANCEL);
  second.DoModal();
  // Both entries are there, the missing one included. The dialog was cancelled, so loading puts
  // the values straight into the settings and does not wait for OK.
  EXPECT_EQ(second.m_settings.InputFolders.GetSize(), 2);
  EXPECT_TRUE(second.m_settings.AddBookmarks);
  // The 7 was typed into the length field of the first dialog and has made the whole trip through
  // the file.
  EXPECT_EQ(second.m_settings.MinMaxLength, 7);

  // The similar-names dialog drops the missing entry and says so.
  ClearShown();
  // The same file is read by the other dialog, so the two share one format. Of the two entries,
  // the one that does not exist is dropped and one remains.
  CDlgMergeSimilar similar;
  AnswerFileDialog({saved});
  AnswerDialog(IDD_MERGE_SIMILAR).Click(IDC_MSM_LOAD).Click(IDCANCEL);
  similar.DoModal();
  EXPECT_TRUE(Shown("1 input files are missing or not accessible on this computer."));
  EXPECT_EQ(similar.m_settings.InputFolders.GetSize(), 1);
}

TEST_F(MergeDialogsTest, SimilarNamesDialogChecksItsComparison) {
  const std::string a = dir / "a";
  fs::create_directories(a);
  // The change is a function because some rows take two steps: the pattern edit is disabled until
  // its radio button is clicked.
  struct Case {
    const char* what;
    std::function<void(win::DialogAnswer&)> change;
    const char* message;
  } cases[] = {
      {"length 0", [](win::DialogAnswer& x) { x.SetText(IDC_MSM_LENGTH, "0"); },
       "Minumal required length of the common part of the filenames should be between 1..128"},
      {"length 129", [](win::DialogAnswer& x) { x.SetText(IDC_MSM_LENGTH, "129"); },
       "Minumal required length of the common part of the filenames should be between 1..128"},
      {"length 128", [](win::DialogAnswer& x) { x.SetText(IDC_MSM_LENGTH, "128"); }, nullptr},
      {"empty pattern", [](win::DialogAnswer& x) { x.Click(IDC_MSM_BY_PATTERN).SetText(IDC_MSM_PATTERN, "  "); },
       "Please specify text pattern for comparing filenames."},
      {"bad pattern", [](win::DialogAnswer& x) { x.Click(IDC_MSM_BY_PATTERN).SetText(IDC_MSM_PATTERN, "(ab"); },
       "Text pattern is incorrect. Please check syntax."},
      {"good pattern", [](win::DialogAnswer& x) { x.Click(IDC_MSM_BY_PATTERN).SetText(IDC_MSM_PATTERN, "^[a-z]+"); },
       nullptr},
  };
  for (const Case& c : cases) {
    ClearShown();
    CDlgMergeSimilar dialog;
    // The folder has to exist. A missing one would be dropped on opening, and OK would then be
    // disabled for lack of inputs.
    dialog.m_settings.InputFolders.Add(ToWide(CStringA(a.c_str())));
    // The length rows keep the initial comparison by length, and the others switch to the pattern
    // first. A pattern of blanks counts as empty, and "(ab" is refused for its unclosed group.
    ExpectOkAnswer(dialog, IDD_MERGE_SIMILAR, c.change, c.message, c.what);
  }

  // A file may be the first entry; a missing input is dropped on opening
  // with a count; the radio buttons switch the length and pattern edits.
  const std::string file = testsupport::MakePdf(dir / "one.pdf", 1);
  ClearShown();
  CDlgMergeSimilar dialog;
  // This is the only entry. Once it is dropped the list is empty, which is why OK is disabled in
  // the first step.
  dialog.m_settings.InputFolders.Add(u"/nowhere/missing");
  // 0 lies below the allowed 1 to 128, so the dialog opens with 1 in the field.
  dialog.m_settings.MinMaxLength = 0;
  AnswerFileDialog({file});
  AnswerDialog(IDD_MERGE_SIMILAR)
      .Call([](HWND h) {
        EXPECT_TRUE(Shown("1 input files are missing or not accessible on this computer."));
        EXPECT_FALSE(Enabled(h, IDOK));
        EXPECT_EQ(Text(h, IDC_MSM_LENGTH), "1");
        EXPECT_TRUE(Enabled(h, IDC_MSM_LENGTH));
        EXPECT_FALSE(Enabled(h, IDC_MSM_PATTERN));
      })
      .Click(IDC_MSM_ADD_FILE)
      .Call([&](HWND h) {
        // A single file is enough to enable OK here, while the folders dialog wants a folder as
        // its first entry.
        EXPECT_TRUE(Enabled(h, IDOK));
        WritePng(h, dir, "merge-similar.png");
      })
      .Click(IDC_MSM_BY_PATTERN)
      .Call([](HWND h) {
        // Clicking the radio button swaps the two edits, so the length can no longer be typed and
        // the pattern can.
        EXPECT_FALSE(Enabled(h, IDC_MSM_LENGTH));
        EXPECT_TRUE(Enabled(h, IDC_MSM_PATTERN));
      })
      .SetText(IDC_MSM_PATTERN, "^x")
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // The missing path is gone from the settings too, and not just from the list on screen.
  ASSERT_EQ(dialog.m_settings.InputFolders.GetSize(), 1);
  EXPECT_EQ(std::string(CStringA(dialog.m_settings.InputFolders[0])), file);
  EXPECT_TRUE(dialog.m_settings.UseRegexToCompareFilename);
  EXPECT_EQ(std::string(CStringA(dialog.m_settings.RegexToCompareFilenames)), "^x");
}

// Files whose permissions forbid changes are refused with a report; the
// rest are added. Entries are edited, moved and removed in place.
TEST_F(MergeDialogsTest, SimilarNamesDialogRefusesLockedFilesAndEditsEntries) {
  const std::string open = testsupport::MakePdf(dir / "open.pdf", 1);
  const std::string locked = dir / "locked.pdf";
  // qpdf writes an encrypted copy in which --modify=none takes away the right to change the
  // document. The "--" ends the encryption options, so the names after it are the source and the
  // target.
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--modify=none", "--", open, locked}).status, 0);
  const std::string other = testsupport::MakePdf(dir / "other.pdf", 1);
  const std::string folder = dir / "folder";
  // The folder is added as one entry, whatever files it holds.
  fs::create_directories(folder);
  testsupport::MakePdf(folder + "/f.pdf", 1);
  testsupport::WriteFile(folder + "/notes.txt", "x");

  CDlgMergeSimilar dialog;
  // The refused file comes first in the selection, so the test also shows that the files after it
  // are still handled.
  AnswerFileDialog({locked, open});
  AnswerDialog(IDD_ERROR_REPORT).Call([&](HWND h) {
    // The report lists one file. The other one was added without a remark.
    EXPECT_EQ(::SendMessageA(::GetDlgItem(h, IDC_ERROR_REPORT_LIST), LVM_GETITEMCOUNT, 0, 0), 1);
    WritePng(h, dir, "merge-similar-refused.png");
  });
  AnswerFolderDialog(folder);
  // This second file answer serves the edit button, which asks for a replacement when the selected
  // entry is a file.
  AnswerFileDialog({other});
  AnswerMessageBox(IDNO, "clear all input folder");
  // The list goes through these states: open; open, folder; after Up folder, open; after Down
  // open, folder. Row 0 is then open.pdf, and editing replaces it with other.pdf in the same
  // place. "Remove All" is answered with no and changes nothing.
  AnswerDialog(IDD_MERGE_SIMILAR)
      .Click(IDC_MSM_ADD_FILE)
      .Call([](HWND h) { EXPECT_TRUE(Enabled(h, IDC_MSM_EDIT)) << "the added file is selected"; })
      .Click(IDC_MSM_ADD_FOLDER)
      .Click(IDC_MSM_UP)  // the folder first
      .Call([](HWND h) {
        EXPECT_FALSE(Enabled(h, IDC_MSM_UP));
        EXPECT_TRUE(Enabled(h, IDC_MSM_DOWN));
      })
      .Click(IDC_MSM_DOWN)
      .Select(IDC_MSM_LIST, 0)
      .Click(IDC_MSM_EDIT)        // the file, first again: replaced by another
      .Click(IDC_MSM_REMOVE_ALL)  // "Remove All" answered no
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(dialog.m_settings.InputFolders.GetSize(), 2);
  // The replacement stands where the edited file stood, and the folder has kept its place after
  // it.
  EXPECT_EQ(std::string(CStringA(dialog.m_settings.InputFolders[0])), other);
  EXPECT_EQ(std::string(CStringA(dialog.m_settings.InputFolders[1])), folder);
  // Nothing is left in the queue, so the error report and the question about removing all entries
  // really came up.
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
}

TEST_F(MergeDialogsTest, OutputOptionsEnableRulesAndExtensions) {
  CMapStringToStringW map;
  // The extensions are the keys of the map, and the values stay empty.
  map.SetAt(u"doc", u"");
  CDlgOutputOptionsMergeFolders options;
  // The dialog works on the caller's map through this pointer, so the map has to outlive the
  // dialog.
  options.m_extensionsMap = &map;
  options.m_postProcessing = 0;
  AnswerDialog(IDD_OUTPUT_OPTIONS_MERGE_FOLDERS)
      .Call([](HWND h) {
        // The order of the items matters: the index of the selected one becomes m_outputType, so
        // the portfolio is 1.
        EXPECT_EQ(ComboItems(h, IDC_OOMF_TYPE), (std::vector<std::string>{"Regular PDF Document", "PDF Portfolio"}));
        EXPECT_TRUE(Enabled(h, IDC_OOMF_ADD_BOOKMARKS));
        EXPECT_FALSE(Enabled(h, IDC_OOMF_SELECT_DESTINATION));
        EXPECT_TRUE(Enabled(h, IDC_OOMF_EXTENSIONS));
      })
      .Select(IDC_OOMF_TYPE, "PDF Portfolio")
      .Call([](HWND h) {
        // A portfolio has no use for the bookmark and transfer options, so choosing it disables
        // both.
        EXPECT_FALSE(Enabled(h, IDC_OOMF_ADD_BOOKMARKS));
        EXPECT_FALSE(Enabled(h, IDC_OOMF_TRANSFER));
      })
      .Check(IDC_OOMF_MOVE)
      .Call([&](HWND h) {
        // The destination can be chosen only while moving is ticked.
        EXPECT_TRUE(Enabled(h, IDC_OOMF_SELECT_DESTINATION));
        WritePng(h, dir, "output-options-merge-folders.png");
      })
      .Click(IDC_OOMF_DEFAULTS)
      .Click(IDOK);
  ASSERT_EQ(options.DoModal(), IDOK);
  // The portfolio stayed selected, as the defaults button reset just the extensions. The ticked
  // move box gives a post-processing value of 2.
  EXPECT_EQ(options.m_outputType, 1);
  EXPECT_EQ(options.m_postProcessing, 2u);
  // The single entry has given way to the 14 default extensions, written into the caller's map on
  // OK.
  EXPECT_EQ(map.GetCount(), 14);
  CStringW value;
  EXPECT_TRUE(map.Lookup(u"psd", value));

  // In the folder mode the extensions cannot be edited and no map is
  // touched; clearing "move" sets no post-processing.
  CDlgOutputOptionsMergeFolders folderOptions;
  // No map is given here, so in this mode the dialog has to work without one.
  folderOptions.m_folderMode = true;
  folderOptions.m_postProcessing = 2;
  AnswerDialog(IDD_OUTPUT_OPTIONS_MERGE_FOLDERS)
      .Call([](HWND h) {
        EXPECT_TRUE(Checked(h, IDC_OOMF_MOVE));
        // All three controls are shut off together in the folder mode.
        for (int id : {IDC_OOMF_EXTENSIONS, IDC_OOMF_DEFAULTS, IDC_OOMF_SUBFOLDERS}) EXPECT_FALSE(Enabled(h, id)) << id;
      })
      .Check(IDC_OOMF_MOVE, false)
      .Click(IDOK);
  ASSERT_EQ(folderOptions.DoModal(), IDOK);
  // The value went in as 2, which ticked the box, and clearing the box brings it back as 0.
  EXPECT_EQ(folderOptions.m_postProcessing, 0u);

  // The parents fill the options from their settings and take them back
  // on OK; only the similar-names dialog passes sub-folders and the
  // extensions.
  CDlgMergeSimilar similar;
  // The test folder serves as an input that exists, so it is not dropped when the dialog opens.
  similar.m_settings.InputFolders.Add(ToWide(CStringA(dir.path().c_str())));
  // A value of 1 shows the box ticked just as 2 does. The dialog has only one box for both, so OK
  // turns the 1 into 2.
  similar.m_settings.PostProcessing = 1;
  AnswerDialog(IDD_OUTPUT_OPTIONS_MERGE_FOLDERS)
      .Call([](HWND h) {
        EXPECT_TRUE(Enabled(h, IDC_OOMF_SUBFOLDERS));
        EXPECT_TRUE(Checked(h, IDC_OOMF_MOVE)) << "a copy of the inputs counts as moving them";
      })
      .Check(IDC_OOMF_SUBFOLDERS)
      .Select(IDC_OOMF_TYPE, "PDF Portfolio")
      .SetText(IDC_OOMF_EXTENSIONS, "TIFF\r\n png \r\n")
      .Click(IDOK);
  // The options open from inside this dialog, so their answer has to be in the queue already when
  // the button is clicked.
  AnswerDialog(IDD_MERGE_SIMILAR).Click(IDC_MSM_OUTPUT_OPTIONS).Click(IDCANCEL);
  similar.DoModal();
  // The parent was cancelled, yet the options are kept: they are taken over as soon as the options
  // dialog closes with OK.
  EXPECT_TRUE(similar.m_settings.ProcessSubfolders);
  EXPECT_TRUE(similar.m_settings.CreatePortfolio);
  EXPECT_EQ(similar.m_settings.PostProcessing, 2u);
  EXPECT_TRUE(similar.m_settings.AllowedFileExtensions.Lookup(u"png", value));
  // The text has two lines with content. The blanks around "png" are trimmed and the final line
  // break adds no empty entry, so there are 2.
  EXPECT_EQ(similar.m_settings.AllowedFileExtensions.GetCount(), 2);

  CDlgMergeFromFolders parent;
  parent.m_settings.ProcessSubfolders = false;
  // One extension is put in as a mark. It must still be the only one afterwards, since this parent
  // does not pass its extensions on.
  parent.m_settings.AllowedFileExtensions.SetAt(u"doc", u"");
  AnswerDialog(IDD_OUTPUT_OPTIONS_MERGE_FOLDERS)
      .Call([](HWND h) { EXPECT_FALSE(Enabled(h, IDC_OOMF_SUBFOLDERS)); })
      .Check(IDC_OOMF_OVERWRITE, false)
      .Click(IDOK);
  AnswerDialog(IDD_MERGE_FROM_FOLDERS).Click(IDC_MFF_OUTPUT_OPTIONS).Click(IDCANCEL);
  parent.DoModal();
  // Unticking the overwrite box reaches the settings although the parent itself was cancelled.
  EXPECT_FALSE(parent.m_settings.FilenameSettings.OverwriteExistingFiles);
  EXPECT_FALSE(parent.m_settings.ProcessSubfolders);
  EXPECT_EQ(parent.m_settings.AllowedFileExtensions.GetCount(), 1);
}

}  // namespace
