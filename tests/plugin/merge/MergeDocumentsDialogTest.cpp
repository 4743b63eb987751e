// The "Merge Documents" dialog through the scripted responder: its list of
// inputs on the job, refusals, enable rules, the profile section and merge
// profiles, the input-list text file, and a merge set up through the
// dialogs and checked with qpdf.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../split/SplitDialogTestSupport.h"
#include "DialogIds.h"
#include "MergeTestSupport.h"
#include "common/CabinetAccess.h"
#include "common/Run.h"
#include "merge/DlgCombineDocuments.h"
#include "merge/MergeCommand.h"
#include "win/Profile.h"
#include "win/Responder.h"

using namespace splitdialogs;
using namespace mergetest;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerFolderDialog;
using win::responder::AnswerMessageBox;

namespace {

CStringW W(const std::string& text) { return ToWide(CStringA(text.c_str())); }

int ListCount(HWND h) { return int(SendMessageW(GetDlgItem(h, IDC_MD_INPUTS), LVM_GETITEMCOUNT, 0, 0)); }

// The row travels in the message parameter and the column in the item. The control copies the text
// into the local buffer, at most 1023 characters and the final zero, and the zeroed buffer reads
// as empty if nothing is copied.
std::string ListText(HWND h, int row, int column) {
  char buffer[1024] = {};
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = sizeof buffer;
  SendMessageA(GetDlgItem(h, IDC_MD_INPUTS), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  return buffer;
}

// Puts both columns of a row into one string, such as "1 : a.pdf | All Pages", so a test can
// compare the whole list at once.
std::vector<std::string> Rows(HWND h) {
  std::vector<std::string> rows;
  for (int i = 0; i < ListCount(h); ++i) rows.push_back(ListText(h, i, 0) + " | " + ListText(h, i, 1));
  return rows;
}

// Gives the first selected row counted from 0, or -1 if no row is selected.
int SelectedRow(HWND h) {
  for (int i = 0; i < ListCount(h); ++i)
    if (SendMessageW(GetDlgItem(h, IDC_MD_INPUTS), LVM_GETITEMSTATE, i, LVIS_SELECTED) & LVIS_SELECTED) return i;
  return -1;
}

// Keeps what follows the last slash of each path. Without a slash the search gives npos, and
// adding 1 wraps it to 0, so the whole text is kept.
std::vector<std::string> Names(const MergeCommand& job) {
  std::vector<std::string> names;
  for (INT_PTR i = 0; i < job.Inputs.GetSize(); ++i) {
    std::string path = ToNarrow(job.Inputs[i].InputDocument).GetString();
    names.push_back(path.substr(path.find_last_of('/') + 1));
  }
  return names;
}

// Gives each test an empty job, labelled input files and a profile in which the inputs are
// remembered. The dialogs work directly on the job they are given, so the tests read their results
// from it.
class MergeDocumentsDialogTest : public SplitDialogTest {
 protected:
  // The base class is set up first. The profile entry is written after that, so it holds when the
  // test starts.
  void SetUp() override {
    SplitDialogTest::SetUp();
    // Inputs shown again when the dialog opens, unless a test says not.
    win::WriteProfileInt("MergeSettings", "DoNotRememberFiles", 0);
  }
  // The prefix marks the pages of a file, so pages in a merged result can be traced back as A2 or
  // B1.
  std::string Pdf(const std::string& name, int pages, const std::string& prefix) {
    return MakeLabelled(dir / name, pages, prefix);
  }
  MergeCommand job;
};

TEST_F(MergeDocumentsDialogTest, OpensWithTheJobsInputsAndItsRules) {
  std::string a = Pdf("a.pdf", 6, "A");
  std::filesystem::create_directories(dir / "scans");
  job.AddInput(Input(a));
  CCombineEntry ranged = Input(a);
  // Pages count from 0 in the entry and from 1 on screen: 1 to 4 is shown as "Pages 2 to 5".
  ranged.StartPage = 1;
  ranged.LastPage = 4;
  job.AddInput(ranged);
  job.AddInput(Input(dir / "scans"));
  // The operation and the flattening come from the profile when the dialog opens, and not from the
  // job. Here 1 selects the second operation in the list.
  win::WriteProfileInt("MergeSettings", "MergeOperation", 1);
  win::WriteProfileInt("MergeSettings", "FlattenForms", 1);

  CDlgCombineDocuments dialog(nullptr, &job);
  AnswerDialog(IDD_MERGE_DOCUMENTS)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Merge Documents Settings Ver. 6.7");
        EXPECT_EQ(Rows(h), (std::vector<std::string>{"1 : a.pdf | All Pages", "2 : a.pdf | Pages 2 to 5",
                                                     "3 : Folder \"scans\" | All Pages"}));
        // The last of the three rows is selected on opening, so Up is enabled and Down is not.
        EXPECT_EQ(SelectedRow(h), 2);
        EXPECT_EQ(ComboItems(h, IDC_MD_OPERATION), (std::vector<std::string>{"Append Pages", "Interleave Pages"}));
        EXPECT_EQ(ComboSelection(h, IDC_MD_OPERATION), "Interleave Pages");
        // Duplicating pages goes with interleaving: the same control is disabled once "Append
        // Pages" is selected below.
        EXPECT_TRUE(Enabled(h, IDC_MD_DUPLICATE_PAGES));
        EXPECT_TRUE(Checked(h, IDC_MD_FLATTEN));
        EXPECT_FALSE(Enabled(h, IDC_MD_RENAME_FIELDS));  // renaming is moot when fields are flattened
        EXPECT_TRUE(Enabled(h, IDC_MD_UP));
        EXPECT_FALSE(Enabled(h, IDC_MD_DOWN));
        // There is no output name to look for until saving to a file is ticked.
        EXPECT_FALSE(Enabled(h, IDC_MD_BROWSE));
        WritePng(h, dir, "merge_documents.png");
      })
      .Select(IDC_MD_INPUTS, 0)
      .Call([](HWND h) {
        EXPECT_FALSE(Enabled(h, IDC_MD_UP));
        EXPECT_TRUE(Enabled(h, IDC_MD_DOWN));
        EXPECT_TRUE(Enabled(h, IDC_MD_REMOVE));
      })
      .Select(IDC_MD_OPERATION, "Append Pages")
      .Check(IDC_MD_FLATTEN, false)
      .Check(IDC_MD_SAVE_TO_FILE)
      .Call([](HWND h) {
        EXPECT_FALSE(Enabled(h, IDC_MD_DUPLICATE_PAGES));
        EXPECT_TRUE(Enabled(h, IDC_MD_RENAME_FIELDS));
        EXPECT_TRUE(Enabled(h, IDC_MD_BROWSE));
      })
      .Click(IDCANCEL);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);

  // "DoNotRememberFiles" at its default: the list starts empty, and so do
  // the buttons that need an input.
  win::WriteProfileString("MergeSettings", "DoNotRememberFiles", nullptr);
  // Writing null removed the entry, so this dialog uses its default. It is given the same job,
  // which still has three inputs.
  CDlgCombineDocuments fresh(nullptr, &job);
  AnswerDialog(IDD_MERGE_DOCUMENTS)
      .Call([](HWND h) {
        EXPECT_EQ(ListCount(h), 0);
        for (int id : {IDOK, IDC_MD_EXPORT, IDC_MD_REMOVE, IDC_MD_PAGE_RANGE, IDC_MD_DUPLICATE, IDC_MD_REMOVE_ALL,
                       IDC_MD_SORT_UP, IDC_MD_SORT_DOWN, IDC_MD_UP, IDC_MD_DOWN})
          EXPECT_FALSE(Enabled(h, id)) << id;
        EXPECT_TRUE(Enabled(h, IDC_MD_ADD_FILES));
      })
      .Click(IDCANCEL);
  fresh.DoModal();
  // The inputs are removed from the job itself, even though the dialog was cancelled.
  EXPECT_EQ(job.Inputs.GetSize(), 0);
}

TEST_F(MergeDocumentsDialogTest, ListEditsWorkOnTheJobAndStayAfterCancel) {
  std::vector<std::string> files;
  // The names differ in case and are out of order, so sorting has something to do. All of them
  // have one page, because only their order matters here.
  for (const char* name : {"c.pdf", "d.pdf", "e.pdf", "B.pdf", "a.pdf"}) files.push_back(Pdf(name, 1, "X"));
  // A dialog made without a job works on this shared one. Other tests may have left inputs in it,
  // so it is emptied first.
  MergeCommand& global = GetGlobalMergeCommand();
  global.Inputs.RemoveAll();
  global.AddInput(Input(files[0]));
  global.AddInput(Input(files[1]));
  std::string unreadable = dir / "locked.pdf";
  // The header looks like that of a PDF but nothing usable follows, so the file cannot be opened.
  testsupport::WriteFile(unreadable, "%PDF-1.4 nothing");

  CDlgCombineDocuments dialog;
  AnswerDialog(IDD_MERGE_DOCUMENTS)
      // Three files while the second input is selected: inputs 3, 4, 5.
      .Select(IDC_MD_INPUTS, 1)
      .Click(IDC_MD_ADD_FILES)
      .Call([](HWND h) {
        // Two inputs and the three good files of the four chosen make 5. The last one added
        // becomes the selected row.
        EXPECT_EQ(ListCount(h), 5);
        EXPECT_EQ(SelectedRow(h), 4);
        EXPECT_EQ(ListText(h, 2, 0), "3 : e.pdf");
        EXPECT_EQ(ListText(h, 4, 0), "5 : a.pdf");
      })
      .Click(IDC_MD_SORT_UP)
      .Call([](HWND h) {
        // Code units: upper case before lower case.
        EXPECT_EQ(ListText(h, 0, 0), "1 : B.pdf");
        // The order is now B, a, c, d, e: the code of "B" is 66 and that of "a" is 97.
        EXPECT_EQ(ListText(h, 1, 0), "2 : a.pdf");
      })
      .Click(IDC_MD_SORT_DOWN)
      .Call([](HWND h) { EXPECT_EQ(ListText(h, 0, 0), "1 : e.pdf"); })
      .Select(IDC_MD_INPUTS, 1)
      .Click(IDC_MD_UP)
      .Call([](HWND h) {
        // After sorting down the order is e, d, c, a, B. Moving row 1 up gives d, e, c, a, B, and
        // the selection goes along with the moved input.
        EXPECT_EQ(ListText(h, 0, 0), "1 : d.pdf");
        EXPECT_EQ(SelectedRow(h), 0);
      })
      .Click(IDC_MD_DOWN)
      .Click(IDC_MD_DUPLICATE)
      .Call([](HWND h) {
        // Moving down restores e, d, c, a, B with d still selected. The duplicate is put right
        // after it, so rows 1 and 2 are both d, and removing one of them brings back five inputs.
        EXPECT_EQ(ListText(h, 1, 0), "2 : d.pdf");
        EXPECT_EQ(ListText(h, 2, 0), "3 : d.pdf");
      })
      .Click(IDC_MD_REMOVE)
      .Click(IDCANCEL);
  // The damaged file stands second, so the two files after it show that adding goes on.
  AnswerFileDialog({files[2], unreadable, files[3], files[4]});
  AnswerDialog(IDD_PLAIN_REPORT)
      .Call([&](HWND h) {
        std::string text = RichText(h, IDC_PLAIN_REPORT_TEXT);
        // A file that does not open is said so, not as a matter of permissions.
        EXPECT_NE(text.find("The following 1 document(s) cannot be merged:"), std::string::npos) << text;
        EXPECT_NE(text.find("locked.pdf: The file is damaged and could not be repaired."), std::string::npos) << text;
        EXPECT_EQ(text.find("permission"), std::string::npos) << text;
      })
      .Click(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // Cancel does not undo the edits. The order is that of sorting down, with one d left after the
  // duplicate and the removal.
  EXPECT_EQ(Names(global), (std::vector<std::string>{"e.pdf", "d.pdf", "c.pdf", "a.pdf", "B.pdf"}));
  // Index 3 is a.pdf. Its bookmark title is its own file name, so the titles moved together with
  // their entries.
  EXPECT_EQ(ToNarrow(global.Inputs[3].BookmarkTitle), CStringA("a.pdf"));

  // Remove all asks first: "no" keeps the list, "yes" empties it.
  CDlgCombineDocuments again;
  AnswerDialog(IDD_MERGE_DOCUMENTS)
      .Click(IDC_MD_REMOVE_ALL)
      .Call([](HWND h) { EXPECT_EQ(ListCount(h), 5); })
      .Click(IDC_MD_REMOVE_ALL)
      .Click(IDCANCEL);
  // The two answers are used in this order. With yes first, the list would already be empty when
  // the step between the clicks counts 5 rows.
  AnswerMessageBox(IDNO, "remove all input files");
  AnswerMessageBox(IDYES, "remove all input files");
  again.DoModal();
  EXPECT_EQ(global.Inputs.GetSize(), 0);
}

TEST_F(MergeDocumentsDialogTest, RefusalsOnOk) {
  std::string a = Pdf("a.pdf", 2, "A");
  // A row spoils one condition. The third leaves saving to a file unticked, so batch mode alone
  // has to make the output name necessary.
  struct Case {
    const char* what;
    bool withInput, batch, saveToFile;
    int mode;
    const char* refusal;
  } cases[] = {
      {"no input", false, false, false, 0, "You need to select at least one document for merging."},
      {"no output name", true, false, true, 0, "Please specify output file name."},
      {"batch needs a name", true, true, false, 0, "Please specify output file name."},
      {"portfolio mode", true, false, false, 2, "Please select a merge operation to perform."},
  };
  for (const Case& c : cases) {
    ClearShown();
    MergeCommand local;
    if (c.withInput) local.AddInput(Input(a));
    // The dialog reads the mode from here when it opens. Mode 2 is not among the two operations it
    // offers, so nothing is selected and OK has no operation to run.
    win::WriteProfileInt("MergeSettings", "MergeOperation", c.mode);
    CDlgCombineDocuments dialog(nullptr, &local);
    dialog.BatchMode = c.batch;
    auto& answer = AnswerDialog(IDD_MERGE_DOCUMENTS);
    if (c.mode == 2) answer.Call([](HWND h) { EXPECT_EQ(ComboSelection(h, IDC_MD_OPERATION), ""); });
    // The path is cleared so that a name the dialog opened with cannot hide the refusal.
    answer.Check(IDC_MD_SAVE_TO_FILE, c.saveToFile).SetText(IDC_MD_OUTPUT_PATH, "");
    // OK is disabled without inputs; Save runs the same checks.
    answer.Click(c.withInput ? IDOK : IDC_MD_SAVE_PROFILE).Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.what;
    EXPECT_TRUE(Shown(c.refusal)) << c.what;
    if (c.batch) {
      // Batch mode switches the viewer off in the job, and this holds after Cancel too.
      EXPECT_FALSE(local.Output.OpenInViewer);
    }
  }
}

TEST_F(MergeDocumentsDialogTest, ProfilesAndSettingsLoadBackEqual) {
  std::string a = Pdf("a.pdf", 3, "A"), b = Pdf("b.pdf", 2, "B");
  std::string profile = dir / "mine.ams";
  std::string output = dir / "merged.pdf";
  job.AddInput(Input(a, "First"));
  job.AddInput(Input(b, "Second"));
  // The title is set on the job and not through the dialog, so the profile must also carry values
  // that no control of this dialog shows.
  job.Output.Properties.m_title = u"Joined";
  CDlgCombineDocuments first(nullptr, &job);
  // The save button is clicked twice. The first click writes the profile and the second one fails,
  // as the queue below gives it a folder that does not exist.
  AnswerDialog(IDD_MERGE_DOCUMENTS)
      .Select(IDC_MD_OPERATION, "Interleave Pages")
      .Check(IDC_MD_PAD)
      .Check(IDC_MD_DUPLICATE_PAGES, false)
      .Check(IDC_MD_FLATTEN, false)
      .Check(IDC_MD_RENAME_FIELDS)
      .Check(IDC_MD_SAVE_TO_FILE)
      .SetText(IDC_MD_OUTPUT_PATH, output)
      .Click(IDC_MD_SAVE_PROFILE)
      .Click(IDC_MD_SAVE_PROFILE)
      .Click(IDCANCEL);
  AnswerFileDialog({profile});
  AnswerFileDialog({dir / "missing/folder/x.ams"});
  first.DoModal();
  // The rest of the test loads this file, so there is no point in going on without it.
  ASSERT_TRUE(testsupport::FileExists(profile));
  EXPECT_TRUE(Shown("Merge settings could not be saved into the selected file."));

  // A fresh job, after the profile section was written anew: loading the
  // file gives the same job.
  win::WriteProfileInt("MergeSettings", "MergeOperation", 0);
  MergeCommand loaded;
  CDlgCombineDocuments second(nullptr, &loaded);
  AnswerDialog(IDD_MERGE_DOCUMENTS)
      .Call([](HWND h) { EXPECT_EQ(ComboSelection(h, IDC_MD_OPERATION), "Append Pages"); })
      .Click(IDC_MD_LOAD_PROFILE)
      .Call([&](HWND h) {
        // The dialog opened with "Append Pages" from the profile section, so the values seen now
        // must come from the loaded file.
        EXPECT_EQ(ComboSelection(h, IDC_MD_OPERATION), "Interleave Pages");
        EXPECT_TRUE(Checked(h, IDC_MD_PAD));
        EXPECT_FALSE(Checked(h, IDC_MD_FLATTEN));
        EXPECT_TRUE(Checked(h, IDC_MD_SAVE_TO_FILE));
        EXPECT_EQ(Text(h, IDC_MD_OUTPUT_PATH), output);
        EXPECT_EQ(ListCount(h), 2);
      })
      .Click(IDC_MD_LOAD_PROFILE)
      .Click(IDCANCEL);
  AnswerFileDialog({profile});
  // The junk file is loaded after the good one. The byte comparison further down then also shows
  // that the failed load left the job as it was.
  testsupport::WriteFile(dir / "junk.ams", "junk");
  AnswerFileDialog({dir / "junk.ams"});
  second.DoModal();
  EXPECT_TRUE(Shown("Can't load merge settings from a file. File is invalid."));
  // Both jobs written the same way give the same bytes.
  std::string paths[2] = {dir / "written.ams", dir / "read.ams"};
  const MergeCommand* jobs[2] = {&job, &loaded};
  for (int i = 0; i < 2; ++i) {
    // The cabinet belongs to the loop and is destroyed after it has been written. Each job gets a
    // new one, so the two files share nothing.
    ASCab cab = ASCabNew();
    ASSERT_TRUE(jobs[i]->SaveToCab(cab));
    ASSERT_TRUE(WriteCabToFile(ToWide(paths[i].c_str()), cab));
    ASCabDestroy(cab);
  }
  // Comparing the bytes covers every value the job saves, including the titles that were not
  // checked one by one.
  EXPECT_EQ(testsupport::ReadFile(paths[0]), testsupport::ReadFile(paths[1]));

  // The section was written on Cancel and is read by a fresh dialog.
  std::string ini = testsupport::ReadFile(win::ProfilePath());
  EXPECT_NE(ini.find("[MergeSettings]"), std::string::npos);
  // This job is empty, and the answer just cancels the dialog. Its settings can therefore come
  // only from the profile section.
  MergeCommand restarted;
  CDlgCombineDocuments third(nullptr, &restarted);
  AnswerDialog(IDD_MERGE_DOCUMENTS).Click(IDCANCEL);
  third.DoModal();
  // The entry had been set to 0 before the second dialog. That dialog loaded the interleave mode
  // from the file and wrote it back when it was cancelled.
  EXPECT_EQ(restarted.Pages.Mode, MergeMode::Interleave);
  EXPECT_TRUE(restarted.Pages.PadToEvenPages);
  EXPECT_FALSE(restarted.Pages.FlattenForms);
  EXPECT_TRUE(restarted.Output.SaveToFile);
  EXPECT_EQ(restarted.Output.OutputFilePath, W(output));
}

TEST_F(MergeDocumentsDialogTest, InputListExportAndImportThroughTheButtons) {
  std::string a = Pdf("a.pdf", 5, "A");
  std::filesystem::create_directories(dir / "scans");
  CCombineEntry ranged = Input(a, "Chapter A");
  // Pages 1 to 3 counted from 0 must read "Pages 2 to 4" after the export and the import.
  ranged.StartPage = 1;
  ranged.LastPage = 3;
  job.AddInput(ranged);
  CCombineEntry folder = Input(dir / "scans");
  folder.IncludeSubfolders = true;
  job.AddInput(folder);
  std::string list = dir / "list.txt";
  CDlgCombineDocuments first(nullptr, &job);
  AnswerDialog(IDD_MERGE_DOCUMENTS).Click(IDC_MD_EXPORT).Click(IDCANCEL);
  AnswerFileDialog({list});
  first.DoModal();

  MergeCommand fresh;
  // The only line names a file that does not exist, so this list can add nothing.
  testsupport::WriteFile(dir / "bad.txt", "missing.pdf,1,2\n");
  CDlgCombineDocuments second(nullptr, &fresh);
  AnswerDialog(IDD_MERGE_DOCUMENTS)
      .Click(IDC_MD_IMPORT)
      .Call([](HWND h) {
        EXPECT_EQ(Rows(h), (std::vector<std::string>{"1 : a.pdf | Pages 2 to 4", "2 : Folder \"scans\" | All Pages"}));
      })
      .Click(IDC_MD_IMPORT)
      .Click(IDCANCEL);
  // The good list is imported first. The bad one then has to leave the two rows that are already
  // there untouched.
  AnswerFileDialog({list});
  AnswerFileDialog({dir / "bad.txt"});
  AnswerDialog(IDD_ERROR_REPORT)
      .Call([](HWND h) { EXPECT_NE(Text(h, IDC_ERROR_REPORT_HEADING).find("bad.txt"), std::string::npos); })
      .Click(IDOK);
  second.DoModal();
  EXPECT_TRUE(Shown("No new documents have been added."));
  // There are still two inputs after the failed import.
  ASSERT_EQ(fresh.Inputs.GetSize(), 2);
  // The title and the sub-folder flag do not show in the rows, so they are checked on the job.
  EXPECT_EQ(fresh.Inputs[0].BookmarkTitle, CStringW(u"Chapter A"));
  EXPECT_TRUE(fresh.Inputs[1].IncludeSubfolders);
}

TEST_F(MergeDocumentsDialogTest, MergeSetUpThroughTheDialogs) {
  std::string a = Pdf("a.pdf", 4, "A"), b = Pdf("b.pdf", 2, "B");
  std::filesystem::create_directories(dir / "folder");
  Pdf("folder/f1.pdf", 1, "F");
  Pdf("folder/f2.pdf", 2, "G");
  // The input files are kept as bytes and compared after the merge, which must not write to its
  // sources.
  std::string before = testsupport::ReadFile(a) + testsupport::ReadFile(b);
  std::string output = dir / "out.pdf";

  CDlgCombineDocuments dialog(nullptr, &job);
  // Three inputs are added, giving the rows a.pdf, b.pdf and folder. Row 1 is then b.pdf, whose
  // settings open a second time through the page range button.
  AnswerDialog(IDD_MERGE_DOCUMENTS)
      .Click(IDC_MD_ADD_FILES)
      .Click(IDC_MD_ADD_FILES)
      .Click(IDC_MD_ADD_FOLDER)
      .Select(IDC_MD_INPUTS, 1)
      .Click(IDC_MD_PAGE_RANGE)
      .Click(IDC_MD_TOC_LINK)
      .Select(IDC_MD_OPERATION, "Append Pages")
      .Check(IDC_MD_SAVE_TO_FILE)
      .SetText(IDC_MD_OUTPUT_PATH, output)
      .Click(IDOK);
  // a.pdf: pages 2 to 3 with its title; b.pdf: all, bookmarked "Part B".
  AnswerFileDialog({a});
  // Three answers are queued for this template and are used in order: for adding a.pdf, for adding
  // b.pdf and for the later change of b.pdf.
  AnswerDialog(IDD_INPUT_DOCUMENT_SETTINGS)
      .Check(IDC_IDS_ALL, false)
      .SetText(IDC_IDS_START, "2")
      .SetText(IDC_IDS_LAST, "3")
      .SetText(IDC_IDS_TITLE, "Part A")
      .Click(IDOK);
  AnswerFileDialog({b});
  AnswerDialog(IDD_INPUT_DOCUMENT_SETTINGS).Click(IDOK);
  AnswerFolderDialog(dir / "folder");
  // Sorting fixes the order inside the folder as f1 and f2. Without it, the page order checked
  // below would hang on the order in which the folder is read.
  AnswerDialog(IDD_INPUT_FOLDER_SETTINGS).Check(IDC_IFS_SORT).Click(IDOK);
  AnswerDialog(IDD_INPUT_DOCUMENT_SETTINGS).SetText(IDC_IDS_TITLE, "Part B").Click(IDOK);
  AnswerDialog(IDD_TOC_SETTINGS).Check(IDC_TOC_CREATE).SetText(IDC_TOC_BOOKMARK, "Contents").Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // The folder counts as one input here. Its two files are picked up by the run.
  ASSERT_EQ(job.Inputs.GetSize(), 3);
  EXPECT_TRUE(job.Contents.CreateTOC);
  EXPECT_EQ(job.Contents.TOCBookmark, CStringW(u"Contents"));

  CRun run;
  // The dialog only sets the job up. The merge itself starts here.
  ASSERT_TRUE(job.Run(run, false)) << Join(job.Report.Messages);
  QpdfChecks(output);
  std::string order = Order(output);
  // Pages 2 and 3 of a.pdf come first, then both of b.pdf, then F1 and the two G pages. The
  // sequence is searched for within the whole order, because the output also has a table of
  // contents.
  EXPECT_NE(order.find("A2 A3 B1 B2 F1 G1 G2"), std::string::npos) << order;
  std::string outline = Outline(output);
  // The table of contents stands at the front, so its bookmark leads to page 1. For the parts,
  // only the titles are checked.
  EXPECT_NE(outline.find("Contents@1"), std::string::npos) << outline;
  EXPECT_NE(outline.find("Part A@"), std::string::npos) << outline;
  EXPECT_NE(outline.find("Part B@"), std::string::npos) << outline;
  EXPECT_EQ(testsupport::ReadFile(a) + testsupport::ReadFile(b), before);
}

TEST_F(MergeDocumentsDialogTest, EachInputKindOpensItsOwnSettings) {
  std::string a = Pdf("a.pdf", 4, "A");
  testsupport::WriteFile(dir / "letter.docx", "words");
  std::filesystem::create_directories(dir / "scans");
  // The rows are a Word document, a folder and a PDF. Each of them answers the page range button
  // or an activation in its own way.
  job.AddInput(Input(dir / "letter.docx"));
  job.AddInput(Input(dir / "scans"));
  job.AddInput(Input(a));
  job.Output.Properties.m_author = u"Ann";
  // The fit type 1 has to show as "Fit Page" in the properties dialog. Choosing "Actual Size"
  // there brings it back as 4.
  job.Bookmarks.BookmarksFitType = 1;
  CDlgCombineDocuments dialog(nullptr, &job);
  AnswerDialog(IDD_MERGE_DOCUMENTS)
      .Call([](HWND h) {
        // The tooltip request is sent by hand, as no mouse rests on the button. The dialog finds
        // the text by the control id in the header and puts a pointer to it into the structure.
        NMTTDISPINFOA tip{};
        tip.hdr = NMHDR{GetDlgItem(h, IDC_MD_REMOVE_ALL), IDC_MD_REMOVE_ALL, UINT(TTN_NEEDTEXT)};
        SendMessageA(h, WM_NOTIFY, 1025, reinterpret_cast<LPARAM>(&tip));
        // The string comparison below needs a text, so a null pointer has to stop the step here.
        ASSERT_NE(tip.lpszText, nullptr);
        EXPECT_STREQ(tip.lpszText, "Remove all input files");
      })
      .Select(IDC_MD_OPERATION, "Interleave Pages")
      .Select(IDC_MD_INPUTS, 0)
      .Click(IDC_MD_PAGE_RANGE)  // a Word document has no page range here
      .Select(IDC_MD_INPUTS, 1)
      .Click(IDC_MD_PAGE_RANGE)
      .Select(IDC_MD_INPUTS, 2)
      .Call([](HWND h) {
        // Activating a row, as a double click does, is also sent by hand. It must open the
        // settings of the selected PDF just as the button would.
        NMHDR activate{GetDlgItem(h, IDC_MD_INPUTS), IDC_MD_INPUTS, UINT(LVN_ITEMACTIVATE)};
        SendMessageA(h, WM_NOTIFY, 1141, reinterpret_cast<LPARAM>(&activate));
      })
      .Click(IDC_MD_PROPERTIES)
      .Click(IDC_MD_ADD_FOLDER)
      .Click(IDC_MD_MORE_LINK)
      .Check(IDC_MD_SAVE_TO_FILE)
      .SetText(IDC_MD_OUTPUT_PATH, "")
      .Click(IDC_MD_BROWSE)
      .Call([&](HWND h) { EXPECT_EQ(Text(h, IDC_MD_OUTPUT_PATH), dir / "chosen.pdf"); })
      .Click(IDCANCEL);
  // The answers below stand in another order than the clicks. That is fine between templates,
  // while the two folder answers must keep theirs: first the existing folder, then the newly added
  // one.
  AnswerDialog(IDD_MORE_MERGE_OPTIONS).Click(IDCANCEL);
  AnswerFileDialog({dir / "chosen.pdf"});
  AnswerDialog(IDD_INPUT_FOLDER_SETTINGS).Check(IDC_IFS_SUBFOLDERS).Click(IDOK);
  // The number of pages per insert matters for interleaving only, so the script selects that
  // operation before this dialog opens.
  AnswerDialog(IDD_INPUT_DOCUMENT_SETTINGS)
      .Call([](HWND h) { EXPECT_TRUE(Enabled(h, IDC_IDS_PER_INSERT)); })
      .SetText(IDC_IDS_PER_INSERT, "2")
      .Click(IDOK);
  AnswerDialog(IDD_OUTPUT_DOCUMENT_PROPERTIES)
      .Call([](HWND h) {
        EXPECT_EQ(Text(h, IDC_ODP_AUTHOR), "Ann");
        EXPECT_EQ(ComboSelection(h, IDC_ODP_ZOOM), "Fit Page");
      })
      .SetText(IDC_ODP_TITLE, "Book")
      .Select(IDC_ODP_ZOOM, "Actual Size")
      .Click(IDOK);
  // A folder whose settings are cancelled is not added.
  AnswerFolderDialog(dir / "scans");
  AnswerDialog(IDD_INPUT_FOLDER_SETTINGS).Click(IDCANCEL);
  dialog.DoModal();
  // The fourth input was given up in its settings dialog, so the job still has the three from the
  // start.
  ASSERT_EQ(job.Inputs.GetSize(), 3);
  EXPECT_TRUE(job.Inputs[1].IncludeSubfolders);
  // The 2 was typed in the settings opened by the activation, which shows that they belonged to
  // row 2.
  EXPECT_EQ(job.Inputs[2].NumPagesPerInsert, 2);
  EXPECT_EQ(job.Output.Properties.m_title, CStringW(u"Book"));
  EXPECT_EQ(job.Bookmarks.BookmarksFitType, 4);
  // An empty queue shows that each prepared dialog came up, including the one opened by the
  // activation.
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
}

}  // namespace
