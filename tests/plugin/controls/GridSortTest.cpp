// Sorting the grid's rows.
#include "GridTestSupport.h"

namespace gridtest {
namespace {

using GridSort = GridFixture;

// Fixed rows are left out, so element 0 is the first row that takes part in sorting.
std::vector<CStringW> Column(CGridCtrl& grid, int col) {
  std::vector<CStringW> out;
  for (int r = grid.GetFixedRowCount(); r < grid.GetRowCount(); ++r) out.push_back(grid.GetItemText(r, col));
  return out;
}

TEST_F(GridSort, EachTypeOrdersItsWay) {
  // Text order ignores case and compares digits as numbers, so File2 comes before file10. In
  // number order "abc" counts as 0, between -5 and 2.5, and the comma in "1,234" is skipped. In
  // date order, texts that are not dates follow the dates and are sorted as text.
  struct Case {
    int type;
    std::vector<const char16_t*> in;
    std::vector<const char16_t*> ascending;
  } cases[] = {
      {GVST_TEXT, {u"file10", u"File2", u"file1"}, {u"file1", u"File2", u"file10"}},
      {GVST_NUMBER, {u"1,234", u"999", u"abc", u"-5", u"2.5"}, {u"-5", u"abc", u"2.5", u"999", u"1,234"}},
      {GVST_DATE,
       {u"2024-03-01 10:00:00", u"2023-12-31 23:59:00", u"zeta", u"Alpha"},
       {u"2023-12-31 23:59:00", u"2024-03-01 10:00:00", u"Alpha", u"zeta"}},
  };
  for (const Case& c : cases) {
    MakeGrid(int(c.in.size()) + 1, 2, 1, 0);
    grid->SetColumnSortType(1, c.type);
    for (size_t i = 0; i < c.in.size(); ++i) grid->SetItemTextW(int(i) + 1, 1, c.in[i]);
    // Set up so that the checks after the sort can show that it clears both the selection and the
    // focus.
    grid->SetSelectedRange(1, 0, 2, 1);
    grid->SetFocusCell(1, 1);
    ASSERT_TRUE(grid->SortOnColumn(1, TRUE));
    std::vector<CStringW> expected(c.ascending.begin(), c.ascending.end());
    EXPECT_EQ(Column(*grid, 1), expected) << "type " << c.type;
    EXPECT_EQ(grid->GetSelectedCount(), 0);
    EXPECT_EQ(grid->GetFocusCell(), CCellID());
    grid->SortOnColumn(1, FALSE);
    std::reverse(expected.begin(), expected.end());
    if (c.type != GVST_NUMBER) {
      EXPECT_EQ(Column(*grid, 1), expected) << "type " << c.type;
    }
  }
}

TEST_F(GridSort, EqualTextsAndTheCompareFunctions) {
  CGridCell a, b;
  a.SetTextW(u"a");
  b.SetTextW(u"A");
  // Texts that differ only in case compare equal.
  EXPECT_EQ(CompareCellsAsText(LPARAM(&a), LPARAM(&b), 0), 0);
  a.SetTextW(u"0");
  b.SetTextW(u"abc");
  EXPECT_EQ(CompareCellsAsNumbers(LPARAM(&a), LPARAM(&b), 0), 0);
  EXPECT_EQ(CompareCellsAsNumbers(LPARAM(&a), 0, 0), 0);  // a missing cell compares equal
  // Leading blanks and exponents are read: 35 is greater than 34.9, so the result is 1.
  a.SetTextW(u" 3.5e1");
  b.SetTextW(u"34.9");
  EXPECT_EQ(CompareCellsAsNumbers(LPARAM(&a), LPARAM(&b), 0), 1);
}

TEST_F(GridSort, RowsTravelWithTheirHeightsAndCells) {
  MakeGrid(5, 3, 1, 0);
  const char16_t* keys[] = {u"d", u"b", u"c", u"a"};
  // Each row gets its own height, 11 to 14, so a height can be traced to its row. Key "a" starts
  // in row 4 with height 14 and ends in row 1; "d" goes from row 1 to row 4 with height 11.
  for (int r = 1; r <= 4; ++r) {
    grid->SetItemTextW(r, 1, keys[r - 1]);
    grid->SetRowHeight(r, 10 + r);
  }
  grid->SortOnColumn(1, TRUE);
  EXPECT_EQ(Column(*grid, 1), (std::vector<CStringW>{u"a", u"b", u"c", u"d"}));
  EXPECT_EQ(Column(*grid, 0), (std::vector<CStringW>{u"4,0", u"2,0", u"3,0", u"1,0"}));
  EXPECT_EQ(grid->GetRowHeight(1), 14);
  EXPECT_EQ(grid->GetRowHeight(4), 11);
  EXPECT_EQ(grid->GetItemText(0, 1), CStringW(u"0,1"));  // the fixed row stays
}

TEST_F(GridSort, SmallGridsAreLeftAlone) {
  // One header and one data row leave nothing to reorder. The second grid has only its header.
  MakeGrid(2, 2, 1, 0);
  EXPECT_FALSE(grid->QuickSortRows(CompareCellsAsText, 1, TRUE, 0, 1, -1));
  EXPECT_EQ(grid->GetItemText(1, 1), CStringW(u"1,1"));
  MakeGrid(1, 2, 1, 0);
  grid->SortOnColumn(1, TRUE);
  EXPECT_EQ(grid->GetRowCount(), 1);
}

TEST_F(GridSort, OnlyChangesInTheSortColumnRemoveTheArrow) {
  MakeGrid(5, 3, 1, 0);
  grid->SortOnColumn(2, TRUE);
  grid->SetItemTextW(3, 1, u"x");
  EXPECT_EQ(grid->GetSortColumn(), 2);
  // This marks a cell in column 1, outside the sort column, so the arrow stays.
  grid->SetModified(TRUE, 2, 1);
  EXPECT_EQ(grid->GetSortColumn(), 2);
  grid->SetItemTextW(3, 2, u"y");
  EXPECT_EQ(grid->GetSortColumn(), -1);
  grid->SortOnColumn(2, TRUE);
  // Switching to list mode drops the sort mark even though no cell has changed.
  grid->SetListMode(TRUE);
  EXPECT_EQ(grid->GetSortColumn(), -1);
}

}  // namespace
}  // namespace gridtest
