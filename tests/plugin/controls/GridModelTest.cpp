// The grid's model: cells, counts, sizes, states, modified tracking.
#include "GridTestSupport.h"

namespace gridtest {
namespace {

// Collects the callback's arguments. The callback is a plain function without captured state, so
// the log is reached through its LPARAM.
struct CallbackLog {
  std::vector<std::tuple<CGridCtrl*, int, int, LPARAM>> calls;
};
// LPARAM is wide enough for a pointer, and here it carries the log's address. The value is also
// recorded, so a test can check that the grid passes it on unchanged.
void Record(CGridCtrl* grid, int row, int col, LPARAM data) {
  reinterpret_cast<CallbackLog*>(data)->calls.emplace_back(grid, row, col, data);
}

using GridModel = GridFixture;

TEST_F(GridModel, CountsCellsAndFixedStates) {
  CGridCtrl fresh;
  EXPECT_TRUE(fresh.SetRowCount(0));
  EXPECT_FALSE(fresh.GetModified());  // equal counts return at once

  MakeGrid(3, 3, 0, 0);
  // A fixed row count above the row count grows the rows first.
  EXPECT_TRUE(grid->SetFixedRowCount(5));
  EXPECT_EQ(grid->GetRowCount(), 5);
  EXPECT_TRUE(grid->SetFixedColumnCount(1));
  // All five rows are fixed at this point, so each cell carries the row flag while only column 0
  // carries the column flag. GVIS_FIXED is set with either of them.
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 3; ++c) {
      UINT s = grid->GetItemState(r, c);
      EXPECT_TRUE(s & GVIS_FIXEDROW) << r << "," << c;
      EXPECT_EQ(bool(s & GVIS_FIXEDCOL), c == 0);
      EXPECT_TRUE(s & GVIS_FIXED);
    }
  // Shrinking the fixed area has to clear flags on existing cells: (2,0) stays fixed through its
  // column alone, and (2,2) loses all three flags.
  EXPECT_TRUE(grid->SetFixedRowCount(1));
  EXPECT_EQ(grid->GetItemState(2, 0) & (GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL), UINT(GVIS_FIXED | GVIS_FIXEDCOL));
  EXPECT_EQ(grid->GetItemState(2, 2) & (GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL), 0u);

  // New columns take the fixed-column default width, new rows the normal
  // default height; cells are the default class.
  CGridDefaultCell* normal = grid->GetDefaultCell(FALSE, FALSE);
  CGridDefaultCell* fixedCol = grid->GetDefaultCell(FALSE, TRUE);
  grid->SetColumnCount(4);
  grid->SetRowCount(6);
  EXPECT_EQ(grid->GetColumnWidth(3), fixedCol->GetWidth());
  EXPECT_EQ(grid->GetRowHeight(5), normal->GetHeight());
  EXPECT_TRUE(grid->GetCell(5, 3)->IsKindOf(RUNTIME_CLASS(CGridCell)));
  EXPECT_TRUE(normal->IsKindOf(RUNTIME_CLASS(CGridDefaultCell)));
  EXPECT_EQ(normal->GetFormat(), 0x8824u);
  EXPECT_TRUE(normal->GetState() & GVIS_READONLY);
  EXPECT_GT(normal->GetMargin(), 0u);
  EXPECT_GT(normal->GetWidth(), normal->GetHeight());

  // Out-of-range addresses.
  struct Bad {
    int row, col;
  } bad[] = {{-1, 0}, {0, -1}, {6, 0}, {0, 4}};
  // The grid now has rows 0 to 5 and columns 0 to 3, so each address is just outside one edge.
  // Reads give null, empty or 0, and writes return FALSE.
  for (auto b : bad) {
    EXPECT_EQ(grid->GetCell(b.row, b.col), nullptr);
    EXPECT_TRUE(grid->GetItemText(b.row, b.col).IsEmpty());
    EXPECT_FALSE(grid->SetItemText(b.row, b.col, "x"));
    EXPECT_EQ(grid->GetItemState(b.row, b.col), 0u);
    // Two of the addresses have a valid column 0, for which setting the width may succeed. The
    // second half of the condition limits the check to bad columns.
    EXPECT_FALSE(grid->SetColumnWidth(b.col, 5) && (b.col < 0 || b.col >= 4));
  }
  // Sizes report -1 for a bad index because 0 is a real value, that of a hidden row or column.
  EXPECT_EQ(grid->GetColumnWidth(9), -1);
  EXPECT_EQ(grid->GetRowHeight(-1), -1);
  EXPECT_FALSE(grid->SetColumnWidth(1, -1));
  EXPECT_FALSE(grid->SetColumnSortType(1, -1));
  EXPECT_FALSE(grid->DeleteRow(6));
}

TEST_F(GridModel, TextIsStoredWithoutLoss) {
  MakeGrid(2, 2, 0, 0);
  // The literal is split because a hex escape takes in every hex digit that follows: "\x9Fe" would
  // be read as one escape including the letter e.
  const char* narrow =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE6\x97\xA5\xE6\x9C\xAC";  // "Grüße 日本" in UTF-8
  EXPECT_TRUE(grid->SetItemText(0, 0, narrow));
  EXPECT_EQ(grid->GetItemText(0, 0), CStringW(u"Gr\u00FC\u00DFe \u65E5\u672C"));
  // U+1F600 lies outside the 16-bit range and takes two UTF-16 units, so both halves must survive
  // storage.
  const char16_t wide[] = u"\U0001F600 wide \u00E9";
  EXPECT_TRUE(grid->SetItemTextW(0, 1, wide));
  EXPECT_EQ(grid->GetItemText(0, 1), CStringW(wide));
  // A null pointer is accepted and stores an empty text.
  grid->SetItemText(1, 0, nullptr);
  EXPECT_TRUE(grid->GetItemText(1, 0).IsEmpty());
}

TEST_F(GridModel, ModifiedMarksAndTheCallback) {
  MakeGrid(4, 3, 1, 0);
  CallbackLog log;
  // Installed after MakeGrid, so the texts written while filling the grid are not in the log.
  grid->SetCellModifiedCallback(&Record, reinterpret_cast<LPARAM>(&log));
  EXPECT_TRUE(grid->SetItemText(2, 1, "new"));
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0], std::make_tuple(grid.get(), 2, 1, reinterpret_cast<LPARAM>(&log)));
  EXPECT_TRUE(grid->GetModified(2, 1));
  EXPECT_TRUE(grid->GetModified());
  EXPECT_FALSE(grid->GetModified(1, 1));

  grid->SetItemTextW(3, 2, u"also");
  EXPECT_EQ(log.calls.size(), 2u);
  // The address -1, -1 means the whole grid: its own flag and the marks of all cells are cleared
  // together.
  grid->SetModified(FALSE, -1, -1);
  EXPECT_EQ(log.calls.size(), 2u);  // clearing calls nothing
  EXPECT_FALSE(grid->GetModified());
  EXPECT_FALSE(grid->GetModified(2, 1));
  EXPECT_FALSE(grid->GetModified(3, 2));

  // Clearing a single cell works the other way: the mark goes, but the grid still counts as
  // changed.
  grid->SetModified(TRUE, 1, 1);
  grid->SetModified(FALSE, 1, 1);
  EXPECT_FALSE(grid->GetModified(1, 1));
  EXPECT_TRUE(grid->GetModified());  // the grid's own flag stays
}

TEST_F(GridModel, SettingTextInTheSortColumnEndsTheSort) {
  MakeGrid(4, 3, 1, 0);
  grid->SortOnColumn(1, TRUE);
  EXPECT_EQ(grid->GetSortColumn(), 1);
  // Only a new text in the sorted column can break the order, so a change in column 2 keeps the
  // sort on column 1. After a change in column 1 the sort column is -1, meaning none.
  grid->SetItemTextW(2, 2, u"other column");
  EXPECT_EQ(grid->GetSortColumn(), 1);
  grid->SetItemTextW(2, 1, u"sorted column");
  EXPECT_EQ(grid->GetSortColumn(), -1);
}

TEST_F(GridModel, DeletingRowsMovesTheFocus) {
  MakeGrid(6, 2, 1, 0);
  grid->SetFocusCell(3, 1);
  // The focus stays on the same cell, not the same index: with row 1 gone, old row 3 is row 2, and
  // old row 2 with its text "2,0" is row 1.
  ASSERT_TRUE(grid->DeleteRow(1));  // above the focus: it moves up
  EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 1));
  EXPECT_EQ(grid->GetItemText(1, 0), CStringW(u"2,0"));
  ASSERT_TRUE(grid->DeleteRow(2));  // the focused row: no focus
  EXPECT_EQ(grid->GetFocusCell(), CCellID(-1, -1));
  EXPECT_EQ(grid->GetRowCount(), 4);
  // Deleting a fixed row lowers the fixed count as well. The three rows left are then all
  // ordinary, so DeleteNonFixedRows empties the grid.
  EXPECT_TRUE(grid->DeleteRow(0));  // a fixed row
  EXPECT_EQ(grid->GetFixedRowCount(), 0);
  EXPECT_TRUE(grid->DeleteNonFixedRows());
  EXPECT_EQ(grid->GetRowCount(), 0);
  // Unlike the row calls, this one removes the columns too.
  EXPECT_TRUE(grid->DeleteAllItems());
  EXPECT_EQ(grid->GetColumnCount(), 0);
}

TEST_F(GridModel, ExpandColumnsToFitNeverWrapsWidths) {
  // The difference between client width and total width is shared out. 160 - 150 leaves 10: 3 for
  // each column and 1 over for the first, so 54, 53, 53. For 200 - 300 the share is -33 with -1
  // over, so 66, 67, 67. The results need not add up to the client width: 1 + 163 + 164 is 328,
  // because the first column cannot shrink far enough.
  struct Case {
    std::vector<int> widths;
    int client;
    std::vector<int> expected;
  } cases[] = {
      // Growing: the remainder goes one pixel at a time from the first.
      {{50, 50, 50}, 160, {54, 53, 53}},
      // Shrinking a grid wider than its client area.
      {{100, 100, 100}, 200, {66, 67, 67}},
      // A column narrower than its share stops at 1 instead of wrapping.
      {{10, 300, 300}, 200, {1, 163, 164}},
      // A hidden column keeps width 0 but uses up its turn.
      {{0, 50, 50}, 103, {0, 51, 51}},
  };
  for (const Case& c : cases) {
    // The window is 6 pixels wider than its client area. The ASSERT_EQ below stops the test if
    // that frame size does not hold, since the expected widths would then mean nothing.
    MakeGrid(2, int(c.widths.size()), 0, 0, c.client + 6, 100);  // border and client edge
    for (size_t i = 0; i < c.widths.size(); ++i) grid->SetColumnWidth(int(i), c.widths[i]);
    CRect client;
    grid->GetClientRect(&client);
    ASSERT_EQ(client.Width(), c.client);
    grid->ExpandColumnsToFit();
    for (size_t i = 0; i < c.widths.size(); ++i)
      EXPECT_EQ(grid->GetColumnWidth(int(i)), c.expected[i]) << "column " << i << " of client " << c.client;
  }
}

TEST_F(GridModel, ExpandLastColumnFillsTheClientWidth) {
  // 306 less the 6 pixels of frame gives a client width of 300. Column 2 is hidden, so column 1 is
  // the last visible one and takes what column 0's 60 pixels leave: 240.
  MakeGrid(2, 3, 0, 0, 306, 100);
  grid->SetColumnWidth(2, 0);
  grid->ExpandLastColumn();
  EXPECT_EQ(grid->GetColumnWidth(1), 300 - 60);
  EXPECT_EQ(grid->GetColumnWidth(2), 0);
}

TEST_F(GridModel, SelectionBeyondSixteenBitsIsKeptWhole) {
  // Starting with no rows keeps MakeGrid from writing a text into each of the 70,001 rows.
  MakeGrid(0, 2, 0, 0);
  ASSERT_TRUE(grid->SetRowCount(70001));
  // Rows 4,464 and 70,000 share their low 16 bits.
  grid->SetItemState(4464, 1, grid->GetItemState(4464, 1) | GVIS_SELECTED);
  grid->SetItemState(70000, 1, grid->GetItemState(70000, 1) | GVIS_SELECTED);
  EXPECT_EQ(grid->GetSelectedCount(), 2);
  CellRange range = grid->GetSelectedCellRange();
  EXPECT_EQ(range, CellRange(4464, 1, 70000, 1));
  grid->ResetSelectedRange();
  EXPECT_FALSE(grid->IsCellSelected(4464, 1));
  EXPECT_FALSE(grid->IsCellSelected(70000, 1));
  EXPECT_EQ(grid->GetSelectedCount(), 0);
  // With nothing selected the range is inverted: the minimum is the row and column count, the
  // maximum is -1. Callers have to test for this before looping over it.
  EXPECT_EQ(grid->GetSelectedCellRange(), CellRange(70001, 2, -1, -1));
}

TEST_F(GridModel, CellsCopyAndResetThroughTheirSetters) {
  MakeGrid(2, 2, 0, 0);
  CGridCellBase* a = grid->GetCell(0, 0);
  CGridCellBase* b = grid->GetCell(1, 1);
  LOGFONT lf;
  lf.lfHeight = -20;
  a->SetFont(&lf);
  a->SetTextClr(RGB(1, 2, 3));
  a->SetData(77);
  *b = *a;
  // This cell held "1,1" before the assignment, so text, colour, data and font have all been
  // replaced by the source's.
  EXPECT_EQ(b->GetText(), CStringW(u"0,0"));
  EXPECT_EQ(b->GetTextClr(), RGB(1, 2, 3));
  EXPECT_EQ(b->GetData(), 77);
  EXPECT_FALSE(b->IsDefaultFont());
  EXPECT_EQ(b->GetFont()->lfHeight, -20);
  *a = *a;  // copying onto itself does nothing
  EXPECT_EQ(a->GetText(), CStringW(u"0,0"));
  b->Reset();
  EXPECT_TRUE(b->GetText().IsEmpty());
  // CLR_DEFAULT stands for no colour of the cell's own.
  EXPECT_EQ(b->GetTextClr(), CLR_DEFAULT);
  EXPECT_TRUE(b->IsDefaultFont());
  EXPECT_EQ(b->GetState(), 0u);
}

TEST_F(GridModel, MessageFontAndWheelLinesComeFromTheSystem) {
  NONCLIENTMETRICS ncm;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0));
  LOGFONTW dialog;
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(dialog), &dialog);
  EXPECT_EQ(ncm.lfMessageFont.lfHeight, dialog.lfHeight);
  MakeGrid(1, 1, 0, 0);
  EXPECT_EQ(grid->GetDefaultCell(FALSE, FALSE)->GetFont()->lfHeight, dialog.lfHeight);
  EXPECT_EQ(grid->GetMouseWheelLines(), 3);
  // A line count of UINT(-1) is the system's way of asking for page scrolling; the grid reports it
  // as -1.
  ASSERT_TRUE(SystemParametersInfo(SPI_SETWHEELSCROLLLINES, UINT(-1), nullptr, 0));
  // A new grid is made after the change, because the fixture's grid was built under the old
  // setting.
  CGridCtrl pages;
  EXPECT_EQ(pages.GetMouseWheelLines(), -1);
  // Restored because the setting is shared by the tests in this process.
  SystemParametersInfo(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0);
}

}  // namespace
}  // namespace gridtest
