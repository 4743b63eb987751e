// The update documents dialog driven through the responder: the file grid
// and its IDs, the instruction grid's cells, row selection and refusals,
// ".upd" files written and read back, and instructions set in the dialog
// that change their destination as written.
#include <gtest/gtest.h>

#include <map>

#include "../split/SplitDialogTestSupport.h"
#include "DialogIds.h"
#include "MergeTestSupport.h"
#include "TestSupport.h"
#include "merge/DlgUpdateDocuments.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerMessageBox;

namespace {

CStringA A(const std::string& text) { return CStringA(text.c_str()); }
CStringW W(const std::string& text) { return ToWide(A(text)); }

using DlgUpdateDocumentsTest = SplitDialogTest;

// Row 0 of the file grid is its heading, so the files start at row 1 and GetRowCount is one more
// than the number of files.
std::string Cell(const CGridCtrl& grid, int row, int col) {
  return std::string(CStringA(grid.GetItemText(row, col)).GetString());
}

// QuickGetText takes the column before the row, so the arguments are swapped here to give both
// overloads the same order. Row -1 is the heading and column -1 the row number. A null text
// becomes empty, since a std::string must not be built from null.
std::string Cell(const MyCug& grid, long row, int col) {
  const char* text = grid.QuickGetText(col, row);
  return text ? text : "";
}

// Every instruction row as "op|dest|page|source|page|count".
std::vector<std::string> Rows(const MyCug& grid) {
  std::vector<std::string> rows;
  for (long r = 0; r < grid.GetNumberRows(); ++r) {
    std::string row;
    // The parentheses are needed because + binds tighter than ?:. Column 0 gets no separator, so a
    // row reads "Delete Pages|dest|5|Click to Select|?|1".
    for (int c = 0; c < 6; ++c) row += (c ? "|" : "") + Cell(grid, r, c);
    rows.push_back(row);
  }
  return rows;
}

// Types one instruction row as a person would, column by column; an empty
// text leaves that cell alone.
win::DialogAnswer& SetRow(win::DialogAnswer& answer, long row, const std::vector<std::string>& cells) {
  // The cells are queued from left to right, so the operation in column 0 is in place before the
  // cells that depend on it. Rows for "Delete Pages" pass empty texts for columns 3 and 4, because
  // that operation makes the source cells read-only and setting them would stop the whole answer.
  for (size_t col = 0; col < cells.size(); ++col)
    if (!cells[col].empty()) answer.SetCell(IDC_UD_INSTRUCTION_GRID, int(row), int(col), cells[col]);
  return answer;
}

// Adds two real PDFs to the dialog fixture: dest with pages D1 to D5 and source with pages S1 to
// S4. The different page counts tell the two apart in the file grid, and the labels show where
// each page ends up after an update.
class UpdateDialogFiles : public DlgUpdateDocumentsTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, before its directory receives the two files.
    DlgUpdateDocumentsTest::SetUp();
    dest = mergetest::MakeLabelled(dir / "dest.pdf", 5, "D");
    source = mergetest::MakeLabelled(dir / "source.pdf", 4, "S");
  }
  std::string dest, source;
};

TEST_F(UpdateDialogFiles, FilesAndInstructionsAreShownAndDrawn) {
  std::string damaged = dir / "damaged.pdf";
  // The first line looks like a PDF and the rest is not, so the file can be picked and listed but
  // not opened.
  testsupport::WriteFile(damaged, "%PDF-1.4\nthis is no PDF\n");
  std::string destBefore = testsupport::ReadFile(dest);
  CDlgUpdateDocuments dlg;
  // Answers are queued before DoModal and used while it runs; this one serves the picker that the
  // click on IDC_UD_ADD_FILES opens.
  AnswerFileDialog({dest, source, damaged});
  // Held by reference because SetRow goes on adding steps further down. The steps run inside
  // DoModal, so the lambdas may capture dlg by reference as long as it outlives that call.
  win::DialogAnswer& answer = AnswerDialog(IDD_UPDATE_DOCUMENTS);
  answer
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Update Documents by Inserting and/or Replacing Pages");
        EXPECT_EQ(Text(h, IDC_UD_FILES_GROUP), "Select Source and Destination Files");
        EXPECT_EQ(Text(h, IDC_UD_INSTRUCTIONS_GROUP), "Specify Update Instructions");
        // Without files nothing can be deleted and no instruction added.
        for (int id : {IDC_UD_DELETE_FILE, IDC_UD_DELETE_ALL_FILES, IDC_UD_ADD_INSTRUCTION, IDC_UD_DELETE_INSTRUCTION,
                       IDC_UD_DELETE_ALL_INSTRUCTIONS})
          EXPECT_FALSE(Enabled(h, id)) << id;
        EXPECT_TRUE(Enabled(h, IDC_UD_ADD_FILES));
      })
      .Click(IDC_UD_ADD_FILES)
      .Call([&](HWND h) {
        const CGridCtrl& files = dlg.m_fileGrid;
        // Three files and the heading row. A failed ASSERT leaves only this lambda, not the test,
        // and the steps queued after it still run.
        ASSERT_EQ(files.GetRowCount(), 4);
        EXPECT_EQ(Cell(files, 0, 0), "Document Name");
        EXPECT_EQ(Cell(files, 0, 1), "Page Count");
        EXPECT_EQ(Cell(files, 0, 2), "Document Location");
        // Keyed by path, so that the check does not depend on the order in which the grid lists
        // the files.
        std::map<std::string, std::pair<std::string, std::string>> shown;
        for (int r = 1; r < 4; ++r) shown[Cell(files, r, 2)] = {Cell(files, r, 0), Cell(files, r, 1)};
        EXPECT_EQ(shown[dest], std::make_pair(std::string("dest"), std::string("5")));
        EXPECT_EQ(shown[source], std::make_pair(std::string("source"), std::string("4")));
        EXPECT_EQ(shown[damaged], std::make_pair(std::string("Cannot open file"), std::string("?")));
        for (int id : {IDC_UD_DELETE_FILE, IDC_UD_DELETE_ALL_FILES, IDC_UD_ADD_INSTRUCTION})
          EXPECT_TRUE(Enabled(h, id)) << id;
        EXPECT_FALSE(Enabled(h, IDC_UD_DELETE_INSTRUCTION));
      })
      .Click(IDC_UD_ADD_INSTRUCTION)
      .Click(IDC_UD_ADD_INSTRUCTION);
  // Row 1 is given an operation and nothing else, so the step below can check what an untouched
  // cell shows: "Click to Select" for a document, "?" for a page and 0 for the count.
  SetRow(answer, 0, {"Insert Pages", "dest", "2", "source", "1", "2"})
      .SetCell(IDC_UD_INSTRUCTION_GRID, 1, 0, "Delete Pages")
      .Select(IDC_UD_INSTRUCTION_GRID, 1)
      .Call([&](HWND h) {
        const MyCug& grid = dlg.m_instructionGrid;
        EXPECT_EQ(Cell(grid, -1, 0), "Operation");
        EXPECT_EQ(Cell(grid, -1, 5), "Page Count");
        EXPECT_EQ(Cell(grid, 0, -1), "1");
        EXPECT_EQ(Cell(grid, 1, -1), "2");
        EXPECT_EQ(Rows(grid), (std::vector<std::string>{"Insert Pages|dest|2|source|1|2",
                                                        "Delete Pages|Click to Select|?|Click to Select|?|0"}));
        CUGCell cell;
        // GetCell also takes the column first: this is the destination document of row 0.
        grid.GetCell(1, 0, &cell);
        // The document choices are the listed IDs, each closed by "\n".
        std::string choices = cell.GetLabelText();
        EXPECT_NE(choices.find("dest\n"), std::string::npos);
        EXPECT_NE(choices.find("source\n"), std::string::npos);
        EXPECT_TRUE(Enabled(h, IDC_UD_DELETE_INSTRUCTION));
        WritePng(h, dir, "update-documents.png");
      })
      .Click(IDCANCEL);
  // The test ends with Cancel, after files were listed and a complete instruction was typed, to
  // show that neither reaches the document or the job.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(testsupport::ReadFile(dest), destBefore);
  // Cancel leaves the job's instructions as they were: none.
  EXPECT_EQ(dlg.m_job.Instructions.GetSize(), 0);
}

TEST_F(UpdateDialogFiles, DeletingFilesAndInstructions) {
  std::string damaged = dir / "damaged.pdf";
  testsupport::WriteFile(damaged, "no PDF");
  CDlgUpdateDocuments dlg;
  // Finds the row by path, since a file that could not be opened has "Cannot open file" where the
  // others show their ID. It has to run inside a step, once the files are in the grid, and it
  // selects all three columns of the row.
  auto selectFile = [&](const std::string& path) {
    for (int r = 1; r < dlg.m_fileGrid.GetRowCount(); ++r)
      if (Cell(dlg.m_fileGrid, r, 2) == path) dlg.m_fileGrid.SetSelectedRange(r, 0, r, 2);
  };
  AnswerFileDialog({dest, source, damaged});
  // Answers the question that IDC_UD_DELETE_ALL_FILES asks further down; the deletions of single
  // files have no such answer queued.
  AnswerMessageBox(IDYES, "delete all file records");
  win::DialogAnswer& answer = AnswerDialog(IDD_UPDATE_DOCUMENTS)
                                  .Click(IDC_UD_ADD_FILES)
                                  .Click(IDC_UD_ADD_INSTRUCTION)
                                  .Click(IDC_UD_ADD_INSTRUCTION)
                                  .Click(IDC_UD_ADD_INSTRUCTION);
  SetRow(answer, 0, {"Insert Pages", "dest", "2", "source", "1", "1"});
  SetRow(answer, 1, {"Delete Pages", "dest", "4", "", "", "1"});
  SetRow(answer, 2, {"Delete Pages", "dest", "5", "", "", "1"});
  answer
      // The file that could not be opened shows no ID; its row still finds it.
      .Call([&](HWND) { selectFile(damaged); })
      .Click(IDC_UD_DELETE_FILE)
      .Call([&](HWND) {
        // Two files are left in the job, and with the heading the grid has three rows.
        EXPECT_EQ(dlg.m_job.FileMap.GetCount(), 2);
        EXPECT_EQ(dlg.m_fileGrid.GetRowCount(), 3);
        selectFile(source);
      })
      .Click(IDC_UD_DELETE_FILE)
      .Call([&](HWND) {
        CStringW path;
        EXPECT_FALSE(dlg.m_job.LookupPath(u"source", path));
        CUGCell cell;
        // Column 3 of row 0 is the source document, which names the file that was just deleted.
        dlg.m_instructionGrid.GetCell(3, 0, &cell);
        EXPECT_STREQ(cell.GetLabelText(), "dest\n");
        // The instruction that names the deleted file keeps its ID.
        EXPECT_STREQ(cell.GetText(), "source");
      })
      // The selected row goes; the rows below take its number.
      .Select(IDC_UD_INSTRUCTION_GRID, 1)
      .Click(IDC_UD_DELETE_INSTRUCTION)
      .Call([&](HWND) {
        // The row for page 4 is gone and the one for page 5 has moved from index 2 to index 1. Its
        // heading now reads "2", because the numbers shown start at 1.
        EXPECT_EQ(Rows(dlg.m_instructionGrid), (std::vector<std::string>{"Insert Pages|dest|2|source|1|1",
                                                                         "Delete Pages|dest|5|Click to Select|?|1"}));
        EXPECT_EQ(Cell(dlg.m_instructionGrid, 1, -1), "2");
      })
      .Click(IDOK)  // the source of row 1 is no longer listed
      .Click(IDC_UD_DELETE_ALL_FILES)
      .Call([&](HWND h) {
        EXPECT_EQ(dlg.m_job.FileMap.GetCount(), 0);
        for (int id : {IDC_UD_DELETE_FILE, IDC_UD_DELETE_ALL_FILES, IDC_UD_ADD_INSTRUCTION})
          EXPECT_FALSE(Enabled(h, id)) << id;
        EXPECT_TRUE(Enabled(h, IDC_UD_DELETE_INSTRUCTION));  // the instructions stay
      })
      .Click(IDCANCEL);
  // IDCANCEL also proves that the earlier click on OK was refused: had it been accepted, the
  // dialog would have closed with IDOK before the remaining steps.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(Shown("Source file path is empty."));
  // Deleting a file in the dialog removes its record only; the file on disk stays.
  EXPECT_TRUE(testsupport::FileExists(damaged));
}

TEST_F(DlgUpdateDocumentsTest, AddFileGivesEveryFileAnIdOfItsOwn) {
  struct Case {
    const char* id;
    const char* path;
    bool added;
  };
  // In order, on one dialog.
  const Case cases[] = {
      {"", "/a/Report.pdf", true},     {"", "/A/report.PDF", false},  // the same path in other letter case
      {"", "/b/Report.pdf", true},                                    // the same name elsewhere: "Report (2)"
      {"", "/c/Report.pdf", true},                                    // "Report (3)"
      {"Report", "/d/x.pdf", false},                                  // an ID that is listed
      {"Mine", "/a/Report.pdf", true},                                // an explicit ID may name a listed path
  };
  CDlgUpdateDocuments dlg;
  // With an empty ID the path must be new, and the ID is made from the file name, with a number
  // added when that name is taken. With an explicit ID only the ID must be new. AddFile works here
  // without the dialog being shown.
  for (const Case& c : cases) EXPECT_EQ(dlg.AddFile(W(c.id), W(c.path)), c.added) << c.id << " " << c.path;
  const std::pair<const char*, const char*> expected[] = {{"Report", "/a/Report.pdf"},
                                                          {"Report (2)", "/b/Report.pdf"},
                                                          {"Report (3)", "/c/Report.pdf"},
                                                          {"Mine", "/a/Report.pdf"}};
  // Two of the six calls are refused, which leaves four entries, two of them for the same path.
  EXPECT_EQ(dlg.m_job.FileMap.GetCount(), 4);
  for (const auto& [id, path] : expected) {
    CStringW found;
    EXPECT_TRUE(dlg.m_job.LookupPath(W(id), found)) << id;
    EXPECT_EQ(std::string(ToNarrow(found).GetString()), path) << id;
  }
}

// The job never lists more files than a ".upd" file may hold: a full list
// refuses before the picker, and picked files past the bound are counted and
// left out, so that the saved job loads back.
TEST_F(DlgUpdateDocumentsTest, FileLimitHoldsForTheListAndThePickedFiles) {
  struct Case {
    int listed;
    int picked;
    int expected;
    const char* shown;
  };
  // The three cases lie on both sides of the bound. With 200 listed there is no room at all; with
  // 199 listed one of five picked files fits and four are left out; with 195 listed the five
  // picked files fill the list to exactly 200, and no message may appear.
  for (const Case& c : {Case{200, 1, 200, "Cannot add more files. The maximum allowed number of files is 200."},
                        Case{199, 5, 200, "4 file(s) were not added. The maximum allowed number of files is 200."},
                        Case{195, 5, 200, nullptr}}) {
    SCOPED_TRACE(c.listed);
    // Messages are cleared for each case, since a text left from the one before could satisfy or
    // break the checks on Shown.
    ClearShown();
    // The first case leaves its picker answer unused, and the next case would take it in place of
    // its own.
    win::responder::Clear();
    CDlgUpdateDocuments dlg;
    std::vector<std::string> picked;
    for (int i = 0; i < c.picked; ++i) {
      picked.push_back(dir / ("new" + std::to_string(i) + ".pdf"));
      // The content does not matter for the limit: a file that cannot be opened is listed and
      // counted like any other.
      testsupport::WriteFile(picked.back(), "not a pdf");
    }
    AnswerFileDialog(picked);
    AnswerDialog(IDD_UPDATE_DOCUMENTS)
        .Call([&](HWND) {
          // The entries go straight into the job's map, whose count the limit is about. Their
          // paths need not exist.
          for (int i = 0; i < c.listed; ++i)
            dlg.m_job.FileMap.SetAt(W("f" + std::to_string(i)), W("/x/f" + std::to_string(i) + ".pdf"));
        })
        .Click(IDC_UD_ADD_FILES)
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_EQ(dlg.m_job.FileMap.GetCount(), c.expected);
    if (c.shown) {
      EXPECT_TRUE(Shown(c.shown)) << c.shown;
    } else {
      EXPECT_FALSE(Shown("were not added")) << "nothing was left out";
    }
    // A refusal before the picker leaves its answer unused.
    EXPECT_EQ(win::responder::PendingAnswers(), c.listed >= 200 ? 1u : 0u);
    // Saving at the full count checks that the dialog and the settings file agree on the bound; a
    // lower one in the loader would make a full job impossible to reopen.
    const std::string upd = dir / "full.upd";
    ASSERT_TRUE(dlg.m_job.SaveToFile(W(upd)));
    CDocumentUpdateJob loaded;
    ASSERT_TRUE(loaded.LoadFromFile(W(upd))) << "a job the dialog made loads back";
    EXPECT_EQ(loaded.FileMap.GetCount(), c.expected);
  }
}

TEST_F(DlgUpdateDocumentsTest, InstructionGridEdgeCases) {
  CDlgUpdateDocuments dlg;
  // The empty ID becomes "one", from the file name, and the cells below choose the file by it. The
  // file was added before the dialog was shown, so the first step calls FillFileGrid to bring it
  // into the grid.
  dlg.AddFile(u"", u"/x/one.pdf");
  AnswerDialog(IDD_UPDATE_DOCUMENTS)
      .Call([&](HWND) { dlg.FillFileGrid(); })
      .Click(IDC_UD_ADD_INSTRUCTION)
      .SetCell(IDC_UD_INSTRUCTION_GRID, 0, 3, "one")
      .SetCell(IDC_UD_INSTRUCTION_GRID, 0, 4, "7")
      // Delete Pages: the source cells go read-only and blank.
      .SetCell(IDC_UD_INSTRUCTION_GRID, 0, 0, "Delete Pages")
      .Call([&](HWND) {
        CUGCell cell;
        for (int col : {3, 4}) {
          dlg.m_instructionGrid.GetCell(col, 0, &cell);
          EXPECT_TRUE(cell.GetReadOnly()) << col;
          // White text is what makes the cell look blank. The text itself stays in the cell, which
          // is why the "7" is back once another operation is chosen.
          EXPECT_EQ(cell.GetTextColor(), COLORREF(0xFFFFFF)) << col;
        }
      })
      // Another operation: editable, the old contents visible again.
      .SetCell(IDC_UD_INSTRUCTION_GRID, 0, 0, "Replace Pages")
      .Call([&](HWND) {
        CUGCell cell;
        dlg.m_instructionGrid.GetCell(4, 0, &cell);
        EXPECT_FALSE(cell.GetReadOnly());
        EXPECT_EQ(cell.GetTextColor(), COLORREF(0x404040));
        EXPECT_STREQ(cell.GetText(), "7");
      })
      // The page count takes one to five digits.
      .SetCell(IDC_UD_INSTRUCTION_GRID, 0, 5, "10000")
      // Clicking the row number selects the row, again clears it, again selects.
      .Select(IDC_UD_INSTRUCTION_GRID, 0)
      .Call([&](HWND) { EXPECT_TRUE(dlg.m_instructionGrid.IsRowSelected(0)); })
      .Select(IDC_UD_INSTRUCTION_GRID, 0)
      .Call([&](HWND) { EXPECT_FALSE(dlg.m_instructionGrid.IsRowSelected(0)); })
      .Select(IDC_UD_INSTRUCTION_GRID, 0)
      .Call([&](HWND) { EXPECT_TRUE(dlg.m_instructionGrid.IsRowSelected(0)); })
      .Click(IDCANCEL);
  dlg.DoModal();
  // The grid still holds its cells after the dialog has closed, even by Cancel, so the rows can be
  // read here. The untouched destination cells keep their placeholders.
  EXPECT_EQ(Rows(dlg.m_instructionGrid), std::vector<std::string>{"Replace Pages|Click to Select|?|one|7|10000"});

  // Entries a cell does not take stop the answer (and so cancel the dialog).
  struct Refused {
    int col;
    const char* text;
    const char* operation;
  };
  const Refused refused[] = {
      {5, "123456", "Insert Pages"},                                     // more digits than the mask
      {5, "12a", "Insert Pages"},    {0, "Move Pages", "Insert Pages"},  // not one of the choices
      {1, "two", "Insert Pages"},                                        // an ID that is not listed
      {3, "one", "Delete Pages"},                                        // read-only for a delete
  };
  for (const Refused& r : refused) {
    // Each entry starts with an empty queue and a dialog of its own, so nothing left over from a
    // stopped answer can reach the next one.
    win::responder::Clear();
    CDlgUpdateDocuments other;
    other.AddFile(u"", u"/x/one.pdf");
    AnswerDialog(IDD_UPDATE_DOCUMENTS)
        .Call([&](HWND) { other.FillFileGrid(); })
        .Click(IDC_UD_ADD_INSTRUCTION)
        .SetCell(IDC_UD_INSTRUCTION_GRID, 0, 0, r.operation)
        .SetCell(IDC_UD_INSTRUCTION_GRID, 0, r.col, r.text)
        .Click(IDOK);
    // The click on OK is queued after the bad entry and is not reached, so the result is IDCANCEL
    // together with the "not usable" message.
    EXPECT_EQ(other.DoModal(), IDCANCEL) << r.text;
    EXPECT_TRUE(Shown("not usable")) << r.text;
  }
}

// IDs and page labels beyond ASCII come back from the instruction grid as
// they went in, and the ID still finds its file.
TEST_F(DlgUpdateDocumentsTest, TextsBeyondAsciiCrossTheInstructionGrid) {
  CDlgUpdateDocuments dlg;
  ASSERT_TRUE(dlg.AddFile(u"", u"/x/\u00c9t\u00e9 \u6587.pdf"));
  CDocumentUpdateInstruction shown;
  shown.Operation = CDocumentUpdateInstruction::OpReplace;
  // Both sides name the same document. Validate refuses that for an instruction, but showing and
  // reading a row does not check it, so one ID is enough to test both columns.
  shown.DestDocID = shown.SourceDocID = u"\u00c9t\u00e9 \u6587";
  shown.DestStartPage = u"\u2163";
  shown.SourceStartPage = u"\u00fcber";
  shown.SourcePageCount = 3;
  // Declared outside the step so that the values read from the grid can be compared after the
  // dialog has closed.
  CDocumentUpdateInstruction read;
  AnswerDialog(IDD_UPDATE_DOCUMENTS)
      .Call([&](HWND) {
        dlg.FillFileGrid();
        dlg.ShowInstruction(shown);
        // The expected text is UTF-8, so U+2163 appears as the three bytes E2 85 A3. The literal
        // is broken before "ber" because b and e are hex digits and would be taken into the \xBC
        // escape.
        EXPECT_EQ(Rows(dlg.m_instructionGrid),
                  std::vector<std::string>{"Replace Pages|\xC3\x89t\xC3\xA9 \xE6\x96\x87|\xE2\x85\xA3|"
                                           "\xC3\x89t\xC3\xA9 \xE6\x96\x87|\xC3\xBC"
                                           "ber|3"});
        EXPECT_TRUE(dlg.ReadInstructionRow(0, read));
      })
      .Click(IDCANCEL);
  dlg.DoModal();
  EXPECT_EQ(ToUtf8(read.DestDocID.GetString()), ToUtf8(shown.DestDocID.GetString()));
  EXPECT_EQ(ToUtf8(read.SourceDocID.GetString()), ToUtf8(shown.SourceDocID.GetString()));
  EXPECT_EQ(ToUtf8(read.DestStartPage.GetString()), ToUtf8(shown.DestStartPage.GetString()));
  EXPECT_EQ(ToUtf8(read.SourceStartPage.GetString()), ToUtf8(shown.SourceStartPage.GetString()));
  // No path was set in the instruction that was shown; ReadInstructionRow finds it through the ID
  // in the row.
  EXPECT_EQ(ToUtf8(read.DestDocPath.GetString()), "/x/\xC3\x89t\xC3\xA9 \xE6\x96\x87.pdf");
  EXPECT_EQ(read.SourceDocPath, read.DestDocPath);
}

TEST_F(DlgUpdateDocumentsTest, RefusalsKeepTheDialogOpen) {
  CDlgUpdateDocuments dlg;
  dlg.AddFile(u"", u"/x/one.pdf");
  AnswerMessageBox(IDYES, "delete all instructions");
  AnswerDialog(IDD_UPDATE_DOCUMENTS)
      .Call([&](HWND) { dlg.FillFileGrid(); })
      .Click(IDC_UD_ADD_INSTRUCTION)
      .Click(IDOK)  // no operation chosen
      .SetCell(IDC_UD_INSTRUCTION_GRID, 0, 0, "Delete Pages")
      .Click(IDOK)  // the destination ID is not chosen
      .Call([&](HWND) {
        // The loop starts at 1 because the click on IDC_UD_ADD_INSTRUCTION has already made one
        // row; 999 more bring the grid to 1000.
        for (long i = 1; i < 1000; ++i) dlg.AddInstructionRow(u"", u"", u"", u"", u"", u"0");
      })
      .Click(IDC_UD_ADD_INSTRUCTION)  // the thousandth row is the last
      .Call([&](HWND) { EXPECT_EQ(dlg.m_instructionGrid.GetNumberRows(), 1000); })
      .Click(IDC_UD_DELETE_ALL_INSTRUCTIONS)
      .Call([&](HWND h) {
        // Deleting everything goes through the message box answered above, and with no rows left
        // the delete button is disabled again.
        EXPECT_EQ(dlg.m_instructionGrid.GetNumberRows(), 0);
        EXPECT_FALSE(Enabled(h, IDC_UD_DELETE_INSTRUCTION));
      })
      .Click(IDCANCEL);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The texts come from three separate refusals, and since the script reached its Cancel step,
  // none of them closed the dialog.
  for (const char* text : {"Please select document processing operation.", "Destination file path is empty.",
                           "Cannot add more instructions. The maximum allowed number of instructions is 1000."})
    EXPECT_TRUE(Shown(text)) << text;
}

TEST_F(UpdateDialogFiles, UpdFileWrittenFromTheDialogLoadsBackEqual) {
  std::string upd = dir / "job.upd";
  {
    CDlgUpdateDocuments dlg;
    AnswerFileDialog({dest, source});
    // Picker answers are used in the order they were queued: the first for adding files, this one
    // for the name to save under.
    AnswerFileDialog({upd});
    win::DialogAnswer& answer =
        AnswerDialog(IDD_UPDATE_DOCUMENTS).Click(IDC_UD_ADD_FILES).Click(IDC_UD_ADD_INSTRUCTION);
    // A row must exist before its cells can be set, so the second click on IDC_UD_ADD_INSTRUCTION
    // is queued before the texts for row 1.
    SetRow(answer, 0, {"Replace Pages", "dest", "3", "source", "2", "2"}).Click(IDC_UD_ADD_INSTRUCTION);
    SetRow(answer, 1, {"Delete Pages", "dest", "5", "", "", "1"}).Click(IDC_UD_SAVE_SETTINGS).Click(IDCANCEL);
    dlg.DoModal();
    ASSERT_TRUE(testsupport::FileExists(upd));
  }
  // A new dialog without files or rows, so whatever it shows after loading comes from the settings
  // file.
  CDlgUpdateDocuments fresh;
  AnswerFileDialog({upd});
  AnswerDialog(IDD_UPDATE_DOCUMENTS)
      .Click(IDC_UD_LOAD_SETTINGS)
      .Call([&](HWND h) {
        // The delete row was saved without a source, and on loading its source cells show the
        // placeholders again.
        EXPECT_EQ(Rows(fresh.m_instructionGrid), (std::vector<std::string>{"Replace Pages|dest|3|source|2|2",
                                                                           "Delete Pages|dest|5|Click to Select|?|1"}));
        EXPECT_EQ(fresh.m_fileGrid.GetRowCount(), 3);
        EXPECT_TRUE(Enabled(h, IDC_UD_DELETE_INSTRUCTION));
      })
      .Click(IDCANCEL);
  fresh.DoModal();
  // Loading fills the job itself, so the instructions are there although the dialog ends with
  // Cancel. Typed rows, by contrast, do not reach the job when the dialog is cancelled.
  ASSERT_EQ(fresh.m_job.Instructions.GetSize(), 2);
  // The grid has a single page count column, so the two counts of an instruction have to come back
  // equal.
  for (INT_PTR i = 0; i < 2; ++i)
    EXPECT_EQ(fresh.m_job.Instructions[i].DestPageCount, fresh.m_job.Instructions[i].SourcePageCount);
  CStringW path;
  EXPECT_TRUE(fresh.m_job.LookupPath(u"dest", path));
  EXPECT_EQ(std::string(ToNarrow(path).GetString()), dest);

  // A file that is no settings file is refused; the rows typed before it
  // are still there.
  std::string bad = dir / "bad.upd";
  testsupport::WriteFile(bad, "not a settings file");
  CDlgUpdateDocuments typed;
  AnswerFileDialog({dest});
  // Queued second, for the load that follows adding dest; in the other order the settings file
  // would be picked as a document.
  AnswerFileDialog({bad});
  win::DialogAnswer& answer = AnswerDialog(IDD_UPDATE_DOCUMENTS).Click(IDC_UD_ADD_FILES).Click(IDC_UD_ADD_INSTRUCTION);
  SetRow(answer, 0, {"Delete Pages", "dest", "1", "", "", "1"})
      .Click(IDC_UD_LOAD_SETTINGS)
      .Call([&](HWND) {
        EXPECT_EQ(Rows(typed.m_instructionGrid), std::vector<std::string>{"Delete Pages|dest|1|Click to Select|?|1"});
        // The heading and dest: the refused load has left the file list alone as well.
        EXPECT_EQ(typed.m_fileGrid.GetRowCount(), 2);
      })
      .Click(IDCANCEL);
  typed.DoModal();
  EXPECT_TRUE(Shown("An error occured while trying to load the settings file."));
  EXPECT_EQ(testsupport::ReadFile(bad), "not a settings file");
}

TEST_F(UpdateDialogFiles, InstructionsSetInTheDialogChangeTheDestination) {
  std::string sourceBefore = testsupport::ReadFile(source);
  CDlgUpdateDocuments dlg;
  // Through the answers file, as a user would write it.
  std::string answers = R"({"files": [[")" + dest + R"(", ")" + source + R"("]],
    "dialogs": [{"dialog": "IDD_UPDATE_DOCUMENTS", "actions": [
      {"click": "IDC_UD_ADD_FILES"},
      {"click": "IDC_UD_ADD_INSTRUCTION"},
      {"set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 0, "text": "Insert Pages"},
      {"set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 1, "text": "dest"},
      {"set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 2, "text": "2"},
      {"set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 3, "text": "source"},
      {"set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 4, "text": "3"},
      {"set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 5, "text": "2"},
      {"click": "IDC_UD_ADD_INSTRUCTION"},
      {"set": "IDC_UD_INSTRUCTION_GRID", "row": 1, "column": 0, "text": "Delete Pages"},
      {"set": "IDC_UD_INSTRUCTION_GRID", "row": 1, "column": 1, "text": "dest"},
      {"set": "IDC_UD_INSTRUCTION_GRID", "row": 1, "column": 2, "text": "4"},
      {"set": "IDC_UD_INSTRUCTION_GRID", "row": 1, "column": 5, "text": "2"},
      {"click": "IDOK"}]}]})";
  std::string error;
  // One call queues both the picker answer and the dialog's steps. The two paths are pasted into
  // the JSON unescaped, so they must contain no quotes or backslashes. Columns 3 and 4 are not set
  // for the delete row, where they are read-only.
  ASSERT_TRUE(win::responder::LoadAnswersJson(answers, &error)) << error;
  ASSERT_EQ(dlg.DoModal(), IDOK);
  // The dialog changes no file; the run does.
  EXPECT_EQ(mergetest::Order(dest), "D1 D2 D3 D4 D5");
  CStringArrayW errors;
  ASSERT_TRUE(UpdateDocuments(dlg.m_job, W(dir / "report.htm"), errors, nullptr));
  EXPECT_EQ(errors.GetSize(), 0);
  // Counts documents, not instructions: both instructions change dest.
  EXPECT_EQ(dlg.m_job.NumUpdated, 1);
  // S3 and S4 go before D2, and the delete takes two pages from page 4 of the document as it was,
  // D4 and D5. Counted after the insertion, page 4 would have been D2 and the result wrong.
  EXPECT_EQ(mergetest::Order(dest), "D1 S3 S4 D2 D3");
  auto check = testsupport::Run({"qpdf", "--check", dest});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(testsupport::ReadFile(source), sourceBefore);
}

TEST(MyCugTest, SortEvaluationAndIntegerFormat) {
  // A null argument leaves the cell without a text being set, which is a different case from an
  // empty text; both occur in the table.
  auto text = [](const char* t) {
    CUGCell c;
    if (t) c.SetText(t);
    return c;
  };
  auto number = [](double n) {
    CUGCell c;
    c.SetNumber(n);
    return c;
  };
  struct Case {
    CUGCell a, b;
    int flags;
    int sign;
  };
  // As text "10" would come before "9", so the first case fails if numbers are compared by their
  // digits. Descending order turns the sign round, and equal cells give 0 in either direction.
  const Case cases[] = {
      {number(9), number(10), UG_SORT_ASCENDING, -1},  // by value, not by text
      {number(9), number(10), UG_SORT_DESCENDING, 1},
      {text("b"), text("B"), UG_SORT_ASCENDING, 1},  // case-sensitive
      {text(""), text("a"), UG_SORT_ASCENDING, 1},   // no text sorts last
      {text(nullptr), text(nullptr), UG_SORT_ASCENDING, 0},
      {text("x"), text("x"), UG_SORT_DESCENDING, 0},
  };
  MyCug grid;
  for (const Case& c : cases) {
    // OnSortEvaluate takes pointers to cells it may change, and the table is const, so it gets
    // copies.
    CUGCell a = c.a, b = c.b;
    int r = grid.OnSortEvaluate(&a, &b, c.flags);
    // Reduced to -1, 0 or 1, because only the sign of the result matters, not its size.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << a.GetText() << " " << b.GetText() << " " << c.flags;
  }
  CUGCell present = text("a");
  EXPECT_EQ(grid.OnSortEvaluate(nullptr, &present, 0), 1);  // a missing cell sorts last

  CIntegerFormat format;
  // The fraction is cut off, not rounded, so 42.7 shows as 42. The value 10000 is still shown,
  // 10001 and -1 become "?", and a cell that holds text keeps it, blanks included.
  const std::pair<CUGCell, const char*> shown[] = {
      {number(42.7), "42"}, {number(10000), "10000"}, {number(10001), "?"}, {number(-1), "?"}, {text(" ? "), " ? "}};
  for (const auto& [cell, expected] : shown) {
    CUGCell c = cell;
    format.ApplyDisplayFormat(&c);
    EXPECT_STREQ(c.GetText(), expected);
  }
}

}  // namespace
