// The grid kit stand-in in a dialog: cells a person may and may not edit
// through the responder, the notifications a derived grid hears, row
// deletion with selections, and sorting through the derived comparison.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "mfc/Dialog.h"
#include "mfc/UGCtrl.h"
#include "win/Responder.h"

namespace {

const char* kTemplate = R"({
  "id": 9301, "name": "IDD_TEST_GRID", "caption": "Grid", "rect": [0, 0, 220, 120],
  "controls": [
    {"id": 1401, "class": "Static", "text": "grid here", "rect": [7, 7, 200, 80]},
    {"id": 2, "name": "IDCANCEL", "class": "Button", "text": "Cancel", "rect": [163, 99, 50, 14]}
  ]})";

// Column 0 a drop list, column 1 text edited on a click, column 2 a masked
// number never edited on a click.
class TestGrid : public CUGCtrl {
 public:
  void OnSetup() override {
    SetNumberCols(3);
    SetNumberRows(3);
    SetMultiSelectMode(UG_MULTISELECT_ROW);
    for (long row = 0; row < 3; ++row) {
      QuickSetCellType(0, row, UGCT_DROPLIST);
      QuickSetLabelText(0, row, "Red\nGreen\n");
      QuickSetMask(1, row, "0-99");
    }
  }
  void OnLClicked(int col, long row, int updn, RECT*, POINT*, int) override {
    if (!updn && col == 1) StartEdit(col, row, 0);
  }
  void OnSH_LClicked(int, long row, int updn, RECT*, POINT*, BOOL) override {
    if (!updn) SelectRange(-1, row, GetNumberCols() - 1, row);
  }
  void OnSetCell(int col, long row, CUGCell* /*cell*/) override { stored.push_back({col, row}); }
  int OnSortEvaluate(CUGCell* a, CUGCell* b, int flags) override {
    int r = int(a->GetNumber() - b->GetNumber());
    return (flags & UG_SORT_DESCENDING) ? -r : r;
  }
  std::vector<std::pair<int, long>> stored;
};

class CDlgGrid : public CDialog {
 public:
  CDlgGrid() : CDialog(9301u) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    attached = grid.AttachGrid(this, 1401);
    return TRUE;
  }
  TestGrid grid;
  int attached = UG_ERROR;
};

TEST(UGCtrlTest, PersonEditsOnlyWhatTheGridAllows) {
  std::string error;
  ASSERT_TRUE(win::RegisterDialogTemplateJson(kTemplate, &error)) << error;
  struct Case {
    int col;
    const char* text;
    bool readOnly;
    bool taken;
  };
  const Case cases[] = {
      {0, "Green", false, true}, {0, "Blue", false, false},  // drop list: its choices only
      {1, "7-12", false, true},  {1, "712", false, false},   // the mask's literal is needed
      {1, "7-1x", false, false}, {1, "7-12", true, false},   // read-only cells take nothing
      {2, "5", false, false},                                // no edit was started
  };
  for (const Case& c : cases) {
    win::responder::Clear();
    CDlgGrid dlg;
    win::responder::AnswerDialog(9301)
        .Call([&](HWND h) {
          ASSERT_EQ(dlg.attached, UG_SUCCESS);
          // The grid answers to the placeholder's id.
          EXPECT_EQ(GetDlgItem(h, 1401), dlg.grid.GetSafeHwnd());
          if (c.readOnly) dlg.grid.QuickSetReadOnly(c.col, 1, TRUE);
          dlg.grid.stored.clear();
        })
        .SetCell(1401, 1, c.col, c.text)
        .Call([&](HWND) {
          // Only a taken text reaches the cell, and the grid hears of it first.
          EXPECT_EQ(std::string(dlg.grid.QuickGetText(c.col, 1)), c.taken ? c.text : "") << c.text;
          EXPECT_EQ(dlg.grid.stored.size(), c.taken ? 1u : 0u) << c.text;
        })
        .Click(IDCANCEL);
    dlg.DoModal();
    bool refused = false;
    for (const auto& line : win::responder::Log()) refused |= line.find("not usable") != std::string::npos;
    EXPECT_EQ(refused, !c.taken) << c.col << " " << c.text;
  }
}

TEST(UGCtrlTest, DeletingAndSortingRowsKeepsSelectionsInStep) {
  TestGrid grid;
  grid.OnSetup();
  const double values[] = {30, 10, 20};
  for (long row = 0; row < 3; ++row) grid.QuickSetNumber(2, row, values[row]);
  grid.SelectRange(-1, 2, 2, 2);
  grid.GotoCell(0, 2);
  ASSERT_EQ(grid.DeleteRow(0), UG_SUCCESS);
  // The selected row moved up with its cells.
  int col = -1;
  long row = -1;
  ASSERT_EQ(grid.EnumFirstSelected(&col, &row), UG_SUCCESS);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 0);  // the row-number cell is no data cell
  EXPECT_EQ(grid.GetCurrentRow(), 1);
  ASSERT_EQ(grid.DeleteRow(1), UG_SUCCESS);
  EXPECT_EQ(grid.EnumFirstSelected(&col, &row), UG_ERROR);
  EXPECT_EQ(grid.GetCurrentRow(), 0);
  EXPECT_EQ(grid.DeleteRow(5), UG_ERROR);

  TestGrid sorted;
  sorted.OnSetup();
  for (long r = 0; r < 3; ++r) sorted.QuickSetNumber(2, r, values[r]);
  for (int flags : {UG_SORT_ASCENDING, UG_SORT_DESCENDING}) {
    ASSERT_EQ(sorted.SortBy(2, flags), UG_SUCCESS);
    std::string order;
    for (long r = 0; r < 3; ++r) order += sorted.QuickGetText(2, r) + std::string(" ");
    EXPECT_EQ(order, flags == UG_SORT_ASCENDING ? "10 20 30 " : "30 20 10 ");
  }
}

}  // namespace
