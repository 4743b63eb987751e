// The review grid of the interactive rename: the proposed name of each row
// (rules, case, length, free names, a missing name), the applied rows
// (edited names keep the input's extension, collisions and existing files
// lose nothing, skipped rows), and the grid dialog driven through the
// responder, written to PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <vector>

#include <unistd.h>

#include "../split/SplitDialogTestSupport.h"
#include "DialogIds.h"
#include "TestSupport.h"
#include "common/Run.h"
#include "pageops/AutoRenameSettings.h"
#include "pageops/DlgSpreadsheet.h"
#include "pageops/RenameFile.h"
#include "pageops/RenameReview.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
namespace fs = std::filesystem;

namespace {

using RenameReviewTest = SplitDialogTest;

CStringW W(const std::string& utf8) { return CStringW(CStringA(utf8.c_str())); }
std::string U(const CStringW& wide) { return CStringA(wide).GetString(); }

CFileNamePart Part(int kind, const char16_t* text = u"") {
  CFileNamePart part;
  part.FileConstructionMode = kind;
  part.CustomTextW = text;
  return part;
}

// Every file of a folder with the MD5 of its bytes (md5sum, not ours).
std::map<std::string, std::string> Md5s(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    auto r = testsupport::Run({"md5sum", entry.path().string()});
    out[entry.path().filename().string()] = r.out.substr(0, 32);
  }
  return out;
}
std::multiset<std::string> Values(const std::map<std::string, std::string>& m) {
  std::multiset<std::string> out;
  for (const auto& [k, v] : m) out.insert(v);
  return out;
}

std::vector<std::string> Proposed(CRenameJob& job) {
  std::vector<std::string> out;
  for (int i = 0; i < job.Files.GetSize(); ++i) {
    CSpreadsheetColumnArray cells;
    EXPECT_TRUE(GetRenameReviewRow(i, cells, &job));
    EXPECT_EQ(cells.GetSize(), 2);
    EXPECT_EQ(U(cells[0].Text), U(job.Files[i]));
    EXPECT_TRUE(cells[0].ReadOnly);
    EXPECT_FALSE(cells[1].ReadOnly);
    // A row with no name is shown red; the others white.
    EXPECT_EQ(cells[1].BackColor, cells[1].Text.IsEmpty() ? COLORREF(0x3232FF) : COLORREF(0xFFFFFF));
    out.push_back(U(cells[1].Text));
  }
  return out;
}

TEST_F(RenameReviewTest, ProposedNamesFollowRulesCaseAndLength) {
  std::string a = testsupport::MakePdf(dir / "Annual Report.pdf", 1);
  testsupport::MakePdf(dir / "Taken.pdf", 1);
  CFileRenameRule spaces;
  spaces.SearchW = u" ";
  spaces.ReplaceW = u"_";
  struct Case {
    const char* name;
    std::vector<CFileNamePart> parts;
    bool rules;
    int textCase;
    int maxLength;
    bool overwrite;
    const char* expected;
  };
  const Case cases[] = {
      {"own name, unchanged", {Part(NamePartOriginalFilename)}, false, 0, 120, true, "Annual Report.pdf"},
      // The unchanged name exists (it is the input): a copy name is offered.
      {"own name, free name sought", {Part(NamePartOriginalFilename)}, false, 0, 120, false, "Annual Report (1).pdf"},
      {"rules before case", {Part(NamePartOriginalFilename)}, true, 2, 120, true, "ANNUAL_REPORT.PDF"},
      {"rules off", {Part(NamePartOriginalFilename)}, false, 1, 120, true, "annual report.pdf"},
      // Cut last, extension and all.
      {"cut to the length", {Part(NamePartOriginalFilename)}, true, 0, 8, true, "Annual_R"},
      {"existing name gets a copy number", {Part(NamePartCustomText, u"Taken")}, false, 0, 120, false, "Taken (1).pdf"},
      {"existing name kept when overwriting", {Part(NamePartCustomText, u"Taken")}, false, 0, 120, true, "Taken.pdf"},
      {"a slash is no folder", {Part(NamePartCustomText, u"a/../b")}, false, 0, 120, true, "a_.._b.pdf"},
      {"nothing to name the file by", {Part(NamePartCustomText, u"  ")}, false, 0, 120, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRun run;
    CRenameJob job(run);
    job.Files.Add(W(a));
    for (const CFileNamePart& p : c.parts) job.NameParts.Add(p);
    job.RenameRules.Add(spaces);
    job.UseReplaceRules = c.rules;
    job.TextCase = c.textCase;
    job.MaxFilename = c.maxLength;
    job.OverwriteExisting = c.overwrite;
    EXPECT_EQ(Proposed(job), std::vector<std::string>{c.expected});
  }
}

// One confirmed row: the second cell's base with the input's extension.
struct ApplyCase {
  const char* name;
  const char* cell;
  bool overwrite;
  bool move;
  const char* renamedTo;  // file name after the run, in the folder it went to; null: kept its name
  int skipped, failed;
};

TEST_F(RenameReviewTest, AppliedRowsKeepTheExtensionAndLoseNothing) {
  const ApplyCase cases[] = {
      {"edited to another extension", "Report.txt", false, false, "Report.pdf", 0, 0},
      {"extension edited away", "Report", false, false, "Report.pdf", 0, 0},
      {"collision gets a number", "Other.pdf", false, false, "Other (1).pdf", 0, 0},
      {"empty cell is skipped", "  ", false, false, nullptr, 1, 0},
      {"only an extension is skipped", ".pdf", false, false, nullptr, 1, 0},
      {"moved into the output folder", "Moved.pdf", false, true, "Moved.pdf", 0, 0},
      // Folders typed into the cell are dropped: the file stays in its folder.
      {"present name kept", "a.pdf", false, false, "a.pdf", 0, 0},
      {"present name kept when overwriting", "a", true, false, "a.pdf", 0, 0},
      {"unsafe characters", "..\\x/y:\"z\"\n", false, false, "y_z_.pdf", 0, 0},
  };
  std::string cjk, cjkCut;
  for (int i = 0; i < 300; ++i) cjk += "\xE6\x96\x87";  // U+6587, three bytes each
  cjkCut = cjk.substr(0, 240) + ".pdf";                 // a name of at most 255 bytes
  const std::string cjkCell = cjk + ".pdf";
  std::vector<ApplyCase> all(std::begin(cases), std::end(cases));
  all.push_back({"300 CJK characters", cjkCell.c_str(), false, false, cjkCut.c_str(), 0, 0});
  for (const ApplyCase& c : all) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir work;
    std::string in = testsupport::MakePdf(work / "a.pdf", 1);
    testsupport::MakePdf(work / "Other.pdf", 2);
    fs::create_directory(work / "out");
    auto before = Values(Md5s(work.path()));
    std::string inMd5 = Md5s(work.path())["a.pdf"];

    CRun run;
    CRenameJob job(run);
    job.OverwriteExisting = c.overwrite;
    job.MoveOnSuccess = c.move;
    job.OutputFolder = W(work / "out");
    CSpreadsheetColumnArray cells;
    CSpreadsheetColumn cell;
    cell.Text = W(in);
    cells.Add(cell);
    cell.Text = W(c.cell);
    cells.Add(cell);
    EXPECT_TRUE(ApplyRenameReviewRow(0, cells, &job));
    EXPECT_EQ(job.Total, 1);
    EXPECT_EQ(job.Skipped, c.skipped);
    EXPECT_EQ(job.Failed, c.failed);
    EXPECT_EQ(job.Renamed.GetSize(), c.renamedTo ? 1 : 0);
    EXPECT_EQ(job.Problems.GetSize(), c.skipped + c.failed);

    auto after = Md5s(work.path());
    auto moved = Md5s(work / "out");
    for (const auto& [k, v] : moved) after["out/" + k] = v;
    EXPECT_EQ(Values(after), before);
    if (c.renamedTo) {
      std::string where = c.move ? std::string("out/") + c.renamedTo : c.renamedTo;
      EXPECT_EQ(after[where], inMd5) << where;
      if (std::string(c.renamedTo) != "a.pdf") {
        EXPECT_FALSE(testsupport::FileExists(in));
      }
      // The message keeps the system's path text; both separators name the same file.
      std::string message = U(job.Renamed[0]);
      std::replace(message.begin(), message.end(), '\\', '/');
      EXPECT_EQ(message, in + " has been renamed to " + (work / where));
    } else {
      EXPECT_EQ(after["a.pdf"], inMd5);
    }
    if (c.skipped) {
      EXPECT_EQ(U(job.Problems[0]), in + " has been skipped - no valid output filename specified");
    }
    if (c.failed) {
      EXPECT_NE(U(job.Problems[0]).find(in + " failed to be renamed to "), std::string::npos);
    }
  }
}

// With overwriting, a confirmed name may replace a file that was there,
// never one this run renamed nor an input still waiting: those names get
// " (1)" as without overwriting.
TEST_F(RenameReviewTest, OverwritingReplacesOnlyFilesThatWereThere) {
  testsupport::TempDir work;
  const std::string a = testsupport::MakePdf(work / "a.pdf", 1), b = testsupport::MakePdf(work / "b.pdf", 2),
                    c = testsupport::MakePdf(work / "c.pdf", 3), waiting = testsupport::MakePdf(work / "d.pdf", 4);
  testsupport::MakePdf(work / "Old.pdf", 5);
  auto before = Md5s(work.path());
  CRun run;
  CRenameJob job(run);
  job.OverwriteExisting = true;
  AddPendingRenameInput(run, W(waiting));
  struct Row {
    std::string input;
    const char* cell;
    const char* renamedTo;
  } rows[] = {{a, "Old", "Old.pdf"}, {b, "Old", "Old (1).pdf"}, {c, "d", "d (1).pdf"}};
  for (const Row& row : rows) {
    CSpreadsheetColumnArray cells;
    CSpreadsheetColumn cell;
    cell.Text = W(row.input);
    cells.Add(cell);
    cell.Text = W(row.cell);
    cells.Add(cell);
    EXPECT_TRUE(ApplyRenameReviewRow(0, cells, &job));
    EXPECT_EQ(Md5s(work.path())[row.renamedTo], before[fs::path(row.input).filename().string()]) << row.renamedTo;
  }
  RemovePendingRenameInput(run, W(waiting));
  EXPECT_EQ(job.Failed, 0);
  EXPECT_EQ(job.Renamed.GetSize(), 3);
  auto after = Md5s(work.path());
  EXPECT_EQ(after.size(), 4u) << "Old.pdf alone was replaced";
  EXPECT_EQ(after["d.pdf"], before["d.pdf"]);
}

// The grid dialog: rows filled by the procedure, the title with the record
// count, one cell corrected through the responder (shown red), and the
// confirmed rows as the grid then shows them; Cancel applies nothing.
TEST_F(RenameReviewTest, GridShowsEditsAndAppliesTheShownNames) {
  for (bool confirm : {true, false}) {
    SCOPED_TRACE(confirm ? "Rename" : "Cancel");
    testsupport::TempDir work;
    CRun run;
    CRenameJob job(run);
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) job.Files.Add(W(testsupport::MakePdf(work / name, 1)));
    // Every input gets one computed name.
    job.NameParts.Add(Part(NamePartCustomText, u"Invoice"));
    auto before = Values(Md5s(work.path()));

    CDlgSpreadsheet dialog;
    SetUpRenameReview(dialog, job);
    auto& answer = AnswerDialog(IDD_SPREADSHEET);
    answer.Call([&](HWND h) {
      EXPECT_EQ(win::GetWindowTextUtf8(h), "Review and Confirm New Filenames - 3 record(s)");
      EXPECT_EQ(Text(h, IDOK), "Rename");
      for (int id = IDC_SPREADSHEET_EDITABLE_SAMPLE; id <= IDC_SPREADSHEET_READONLY_TEXT; ++id)
        EXPECT_FALSE(Visible(h, id)) << id;
      EXPECT_EQ(U(dialog.m_grid.GetItemText(0, 0)), "Input File");
      EXPECT_EQ(U(dialog.m_grid.GetItemText(0, 1)), "Output Filename (double-click on the cell to edit)");
      EXPECT_EQ(dialog.m_grid.GetCell(0, 1)->GetBackClr(), COLORREF(0x5C5C5C));
      EXPECT_EQ(dialog.m_grid.GetCell(0, 1)->GetTextClr(), COLORREF(0xFFFFFF));
      // The input column cannot be edited.
      EXPECT_FALSE(dialog.m_grid.IsCellEditable(1, 0));
      EXPECT_TRUE(dialog.m_grid.IsCellEditable(1, 1));
      for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(U(dialog.m_grid.GetItemText(row, 1)), "Invoice.pdf");
        EXPECT_FALSE(dialog.m_grid.GetModified(row, 1));
      }
    });
    answer.SetCell(IDC_SPREADSHEET_GRID, 2, 1, "Report.txt");
    answer.Call([&](HWND h) {
      EXPECT_EQ(U(dialog.m_grid.GetItemText(3, 1)), "Report.txt");
      EXPECT_EQ(dialog.m_grid.GetCell(3, 1)->GetTextClr(), COLORREF(0x0000FF));
      if (confirm) {
        // The first row selected, so that the corrected name shows its red.
        dialog.m_grid.SetFocusCell(1, 0);
        dialog.m_grid.SetSelectedRange(1, 0, 1, 1, TRUE);
        WritePng(h, dir, "IDD_SPREADSHEET.png");
      }
    });
    answer.Click(confirm ? IDOK : IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), confirm ? IDOK : IDCANCEL);
    if (!confirm) {
      EXPECT_EQ(job.Total, 0);
      EXPECT_EQ(Md5s(work.path()).count("a.pdf"), 1u);
      EXPECT_EQ(Md5s(work.path()).size(), 3u);
      continue;
    }
    EXPECT_EQ(job.Total, 3);
    EXPECT_EQ(job.Renamed.GetSize(), 3);
    auto after = Md5s(work.path());
    std::vector<std::string> names;
    for (const auto& [k, v] : after) names.push_back(k);
    EXPECT_EQ(names, (std::vector<std::string>{"Invoice (1).pdf", "Invoice.pdf", "Report.pdf"}));
    EXPECT_EQ(Values(after), before);
  }
}

TEST_F(RenameReviewTest, ResponderCannotEditTheInputColumn) {
  testsupport::TempDir work;
  CRun run;
  CRenameJob job(run);
  job.Files.Add(W(testsupport::MakePdf(work / "a.pdf", 1)));
  job.NameParts.Add(Part(NamePartOriginalFilename));
  CDlgSpreadsheet dialog;
  CSpreadsheetColumn column;
  dialog.Columns.Add(column);
  dialog.Columns.Add(column);
  dialog.RowCallback = GetRenameReviewRow;
  dialog.RowCallbackData = &job;
  dialog.ApplyCallback = ApplyRenameReviewRow;
  dialog.ApplyCallbackData = &job;
  dialog.RowCount = 1;
  // The refused edit stops the answer: the dialog is cancelled.
  AnswerDialog(IDD_SPREADSHEET).SetCell(IDC_SPREADSHEET_GRID, 0, 0, "x.pdf").Click(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(job.Total, 0);
  EXPECT_TRUE(testsupport::FileExists(work / "a.pdf"));
}

// A confirmed row runs the user's script with both paths handed over as
// data: a name holding shell syntax runs nothing.
TEST_F(RenameReviewTest, ScriptAfterARenameGetsBothPaths) {
  testsupport::TempDir work;
  std::string in = testsupport::MakePdf(work / "a.pdf", 1);
  std::string record = work / "env.txt";
  CRun run;
  CRenameJob job(run);
  job.ExecuteScript = true;
  job.Script = CStringA(("printf '%s|%s' \"$INPUTDOCUMENT\" \"$OUTPUTDOCUMENT\" > '" + record + "'\n").c_str());
  CSpreadsheetColumnArray cells;
  CSpreadsheetColumn cell;
  cell.Text = W(in);
  cells.Add(cell);
  cell.Text = W("$(touch pwned) `touch pwned2`.pdf");
  cells.Add(cell);
  ASSERT_TRUE(ApplyRenameReviewRow(0, cells, &job));
  ASSERT_EQ(job.Renamed.GetSize(), 1);
  std::string expected = in + "|" + (work / "$(touch pwned) `touch pwned2`.pdf");
  // The script runs detached and writes its record in one go.
  testsupport::WaitUntil([&] { return testsupport::ReadFile(record) == expected; });
  EXPECT_EQ(testsupport::ReadFile(record), expected);
  EXPECT_TRUE(testsupport::FileExists(work / "$(touch pwned) `touch pwned2`.pdf"));
  for (const char* stray : {"pwned", "pwned2"}) {
    EXPECT_FALSE(testsupport::FileExists(work / stray));
    EXPECT_FALSE(testsupport::FileExists(dir / stray));
  }
}

// Cancelling the progress while the grid fills leaves the remaining rows
// empty; confirming counts each of them, as skipped, and renames only the
// filled row.
TEST_F(RenameReviewTest, CancelledFillLeavesRowsThatAreSkipped) {
  testsupport::TempDir work;
  CRun run;
  CRenameJob job(run);
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) job.Files.Add(W(testsupport::MakePdf(work / name, 1)));
  job.NameParts.Add(Part(NamePartCustomText, u"Letter"));
  CDlgSpreadsheet dialog;
  SetUpRenameReview(dialog, job);
  // The person presses the progress window's Cancel while the first row fills.
  dialog.RowCallback = [](int row, CSpreadsheetColumnArray& cells, void* data) {
    if (row == 0) {
      HWND progress = FindWindowA(nullptr, "Progress Status");
      EXPECT_NE(progress, nullptr);
      if (progress) win::UserClick(GetDlgItem(progress, IDCANCEL));
    }
    return GetRenameReviewRow(row, cells, data);
  };
  AnswerDialog(IDD_SPREADSHEET)
      .Call([&](HWND) {
        EXPECT_EQ(U(dialog.m_grid.GetItemText(1, 1)), "Letter.pdf");
        EXPECT_EQ(U(dialog.m_grid.GetItemText(2, 0)), "");
        EXPECT_EQ(U(dialog.m_grid.GetItemText(3, 1)), "");
      })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(job.Total, 3);
  EXPECT_EQ(job.Skipped, 2);
  EXPECT_EQ(job.Renamed.GetSize(), 1);
  EXPECT_TRUE(testsupport::FileExists(work / "Letter.pdf"));
  EXPECT_TRUE(testsupport::FileExists(work / "b.pdf"));
  EXPECT_TRUE(testsupport::FileExists(work / "c.pdf"));
}

}  // namespace
