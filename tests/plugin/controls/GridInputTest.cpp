// The grid's mouse, keyboard, selection and notifications, driven through
// window messages.
#include "GridTestSupport.h"

namespace gridtest {
namespace {

using GridInput = GridFixture;
using Cells = std::vector<std::pair<int, int>>;

// Cells come out row by row with columns ascending, the same order as Selected(), so the two
// vectors compare directly as long as rows is given in ascending order. Rows({3, 5}, 1, 3) gives
// (3,1), (3,2), (3,3), (5,1), (5,2), (5,3).
Cells Rows(std::initializer_list<int> rows, int firstCol, int lastCol) {
  Cells out;
  for (int r : rows)
    for (int c = firstCol; c <= lastCol; ++c) out.emplace_back(r, c);
  return out;
}

TEST_F(GridInput, ListModeClicksSelectWholeRows) {
  // Row 0 and column 0 are fixed, so a whole row here means columns 1 to 3.
  MakeGrid(8, 4, 1, 1);
  grid->SetListMode(TRUE);
  CPoint p3 = Centre(3, 2), p5 = Centre(5, 2), p4 = Centre(4, 1);
  Click(p3.x, p3.y);
  EXPECT_EQ(Selected(), Rows({3}, 1, 3));
  // The focus keeps the clicked column even though the selection covers the whole row.
  EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 2));
  // The owner hears: changing, changed, click; and gets the command.
  EXPECT_EQ(owner.notes, (std::vector<Note>{{-100, 3, 2}, {-101, 3, 2}, {int(NM_CLICK), 3, 2}}));
  // The notes are compared before the queue is drained, so they have to arrive during the click
  // itself. The command is only looked for after pumping.
  Pump();
  EXPECT_EQ(owner.commands, std::vector<UINT>{kGridId});

  // The range starts at row 3, left by the plain click above, and runs to row 5.
  Click(p5.x, p5.y, MK_SHIFT);
  EXPECT_EQ(Selected(), Rows({3, 4, 5}, 1, 3));
  Click(p4.x, p4.y, MK_CONTROL);  // a selected row: deselected, the rest kept
  EXPECT_EQ(Selected(), Rows({3, 5}, 1, 3));

  // With single row selection on, Shift no longer extends: the same two clicks that gave rows 3 to
  // 5 now leave row 5 alone.
  grid->SetSingleRowSelection(TRUE);
  Click(p3.x, p3.y);
  Click(p5.x, p5.y, MK_SHIFT);
  EXPECT_EQ(Selected(), Rows({5}, 1, 3));
}

TEST_F(GridInput, CellModeSelectsRectangles) {
  MakeGrid(8, 5, 1, 1);
  CPoint a = Centre(2, 1), b = Centre(3, 3);
  Click(a.x, a.y);
  Click(b.x, b.y, MK_SHIFT);
  // The block spans the first click and the Shift-click as opposite corners: rows 2 to 3 by
  // columns 1 to 3, six cells.
  EXPECT_EQ(Selected(), (Cells{{2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}}));
  EXPECT_EQ(grid->GetSelectedCellRange(), CellRange(2, 1, 3, 3));
  // Dragging extends from the start cell.
  CPoint c = Centre(4, 2);
  // Pressing without Shift starts a new range, so column 3 of the earlier block has to drop out:
  // the drag ends in column 2. The focus follows the end of the drag, not its start.
  Mouse(WM_LBUTTONDOWN, a.x, a.y, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, c.x, c.y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, c.x, c.y);
  EXPECT_EQ(grid->GetSelectedCellRange(), CellRange(2, 1, 4, 2));
  EXPECT_EQ(grid->GetFocusCell(), CCellID(4, 2));
}

TEST_F(GridInput, HeaderClickSortsThenSelectsTheColumn) {
  MakeGrid(5, 3, 1, 1);
  grid->SetListMode(TRUE);
  grid->SetSortOnHeaderClick(TRUE);
  const char16_t* names[] = {u"pear", u"apple", u"fig", u"banana"};
  // Row 0 is the header and keeps its text, so names[0] goes to row 1.
  for (int r = 1; r <= 4; ++r) grid->SetItemTextW(r, 2, names[r - 1]);
  CPoint h = Centre(0, 2);
  Click(h.x, h.y);
  EXPECT_EQ(grid->GetSortColumn(), 2);
  EXPECT_TRUE(grid->GetSortAscending());
  EXPECT_EQ(grid->GetItemText(1, 2), CStringW(u"apple"));
  EXPECT_EQ(grid->GetItemText(4, 2), CStringW(u"pear"));
  // Despite list mode, a header click selects only the clicked column's cells below the header,
  // not whole rows.
  EXPECT_EQ(Selected(), (Cells{{1, 2}, {2, 2}, {3, 2}, {4, 2}}));
  // A repeated click on the same header reverses the direction: descending on the second click,
  // ascending again on the third.
  Click(h.x, h.y);
  EXPECT_FALSE(grid->GetSortAscending());
  EXPECT_EQ(grid->GetItemText(1, 2), CStringW(u"pear"));
  Click(h.x, h.y);
  EXPECT_TRUE(grid->GetSortAscending());
  EXPECT_EQ(grid->GetItemText(1, 2), CStringW(u"apple"));
}

TEST_F(GridInput, DividerDragsAndDoubleClicks) {
  // The dropped width is the cursor's distance from the column's left edge, with a lower limit.
  // Dropping 25 pixels to the right gives 25; dropping 10 to the left gives 0 where columns may be
  // hidden and 1 where they may not.
  struct Case {
    bool allowHide;
    int dropX;  // relative to column 2's left edge
    int width;
  } cases[] = {{true, -10, 0}, {false, -10, 1}, {true, 25, 25}};
  for (const Case& c : cases) {
    MakeGrid(5, 4, 1, 1);
    grid->EnableColumnHide(c.allowHide);
    CRect col2;
    // Taken before the drag, because both the divider position and the drop point are computed
    // from the undisturbed column.
    grid->GetCellRect(0, 2, &col2);
    int divider = col2.right;  // the right edge of column 2
    // The move comes first so that the mode is seen twice: 8 while the cursor only rests on the
    // divider, 9 once the button is down.
    Mouse(WM_MOUSEMOVE, divider, 10);
    EXPECT_EQ(grid->GetMouseMode(), 8);
    Mouse(WM_LBUTTONDOWN, divider, 10, MK_LBUTTON);
    EXPECT_EQ(grid->GetMouseMode(), 9);
    RECT clip;
    GetClipCursor(&clip);
    EXPECT_LT(clip.right - clip.left, GetSystemMetrics(SM_CXSCREEN));  // the cursor is confined
    Mouse(WM_MOUSEMOVE, col2.left + c.dropX, 10, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, col2.left + c.dropX, 10);
    EXPECT_EQ(grid->GetColumnWidth(2), c.width) << c.allowHide << " " << c.dropX;
    // Releasing the button must give the cursor the full screen width again.
    GetClipCursor(&clip);
    EXPECT_EQ(clip.right - clip.left, GetSystemMetrics(SM_CXSCREEN));
  }
  // Double-clicking a divider sizes the column to its widest cell, headers
  // included.
  MakeGrid(5, 4, 1, 1);
  // The other cells of the column hold short texts such as "1,2", so the header is the widest cell
  // and decides the result.
  grid->SetItemTextW(0, 2, u"A much longer header text");
  CRect col2;
  grid->GetCellRect(0, 2, &col2);
  Mouse(WM_MOUSEMOVE, col2.right, 10);
  Mouse(WM_LBUTTONDBLCLK, col2.right, 10, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, col2.right, 10);
  int expected = grid->GetCell(0, 2)->GetCellExtent(nullptr).cx;
  EXPECT_EQ(grid->GetColumnWidth(2), expected);
  // MakeGrid sets each column to 60, so a larger extent shows that the column really grew.
  EXPECT_GT(expected, 60);
}

TEST_F(GridInput, TabMovesAndStopsAtTheEnds) {
  MakeGrid(4, 4, 1, 1);
  // With one fixed row and column in a 4 by 4 grid, Tab moves within (1,1) to (3,3). At either end
  // it leaves the focus where it is.
  grid->SetFocusCell(3, 3);
  Key(VK_TAB);
  EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 3));
  grid->SetFocusCell(1, 1);
  Key(VK_TAB, MK_SHIFT);
  EXPECT_EQ(grid->GetFocusCell(), CCellID(1, 1));
  grid->SetFocusCell(1, 3);
  Key(VK_TAB);  // wraps to the next row's first column
  EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 1));
  Key(VK_TAB, MK_SHIFT);
  EXPECT_EQ(grid->GetFocusCell(), CCellID(1, 3));
  // Without DLGC_WANTTAB a dialog would use Tab to move to its next control and the grid would
  // never see the key.
  EXPECT_EQ(grid->OnGetDlgCode(), UINT(DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB));
}

TEST_F(GridInput, ArrowsSkipHiddenRowsAndNotify) {
  MakeGrid(6, 4, 1, 1);
  // A height of 0 hides the row, so the step down from row 2 has to land on row 4.
  grid->SetRowHeight(3, 0);
  grid->SetFocusCell(2, 2);
  Key(VK_DOWN);
  EXPECT_EQ(grid->GetFocusCell(), CCellID(4, 2));
  // MakeGrid cleared the notes, so this list shows that SetFocusCell sent none and that the hidden
  // row 3 was not reported on the way.
  EXPECT_EQ(owner.notes, (std::vector<Note>{{-100, 4, 2}, {-101, 4, 2}}));
  // Two steps from row 4 pass over the hidden row again: 4 to 2, then 2 to 1.
  Key(VK_UP);
  Key(VK_UP);
  EXPECT_EQ(grid->GetFocusCell(), CCellID(1, 2));
  Key(VK_UP);  // not into the fixed row
  EXPECT_EQ(grid->GetFocusCell(), CCellID(1, 2));
  // Ctrl+End goes to the last cell and Ctrl+Home to the first cell that is not fixed, here (1,1)
  // and not (0,0).
  Key(VK_END, MK_CONTROL);
  EXPECT_EQ(grid->GetFocusCell(), CCellID(5, 3));
  Key(VK_HOME, MK_CONTROL);
  EXPECT_EQ(grid->GetFocusCell(), CCellID(1, 1));
}

TEST_F(GridInput, RightClickMovesTheFocusButNotTheSelection) {
  MakeGrid(6, 4, 1, 1);
  grid->SetSelectedRange(1, 1, 2, 2);
  CPoint p = Centre(4, 3);
  Mouse(WM_RBUTTONDOWN, p.x, p.y);
  Mouse(WM_RBUTTONUP, p.x, p.y);
  EXPECT_EQ(grid->GetFocusCell(), CCellID(4, 3));
  EXPECT_EQ(grid->GetSelectedCellRange(), CellRange(1, 1, 2, 2));
  // Only the last note is compared, so notes about the focus change may come before it.
  EXPECT_EQ(owner.notes.back(), (Note{int(NM_RCLICK), 4, 3}));
  // Six rows of 20 and four columns of 60 end at y 120 and x 240, so this point hits no cell and
  // the note carries -1 for both.
  Mouse(WM_RBUTTONUP, 295, 195);  // outside every cell
  EXPECT_EQ(owner.notes.back(), (Note{int(NM_RCLICK), -1, -1}));
}

TEST_F(GridInput, WheelNotchesPostLinesOrPages) {
  // One wheel notch is a delta of 120, and a positive delta scrolls up. With 3 lines per notch,
  // -240 is two notches and posts 6 line messages. A setting of -1 means one page message per
  // notch.
  struct Case {
    int lines;
    short delta;
    size_t posted;
    UINT code;
  } cases[] = {{3, 120, 3, SB_LINEUP}, {3, -240, 6, SB_LINEDOWN}, {-1, -120, 1, SB_PAGEDOWN}};
  for (const Case& c : cases) {
    // Set before the grid is built, so a grid that reads the setting on construction gets this
    // case's value.
    SystemParametersInfo(SPI_SETWHEELSCROLLLINES, UINT(c.lines), nullptr, 0);
    MakeGrid(60, 3, 1, 1);
    Pump();
    grid->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, c.delta), 0);
    std::vector<UINT> codes;
    // PM_REMOVE takes the scroll messages off the queue without dispatching them, so they are
    // counted but never scroll the grid.
    MSG msg;
    while (PeekMessageW(&msg, grid->m_hWnd, WM_VSCROLL, WM_VSCROLL, PM_REMOVE)) codes.push_back(LOWORD(msg.wParam));
    EXPECT_EQ(codes, std::vector<UINT>(c.posted, c.code)) << c.lines << " " << c.delta;
  }
  // The setting outlives the test; later tests rely on 3 lines.
  SystemParametersInfo(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0);
}

TEST_F(GridInput, DraggingPastTheBottomScrollsOnTheTimer) {
  // Forty rows of 20 pixels need 800 in a window 200 high, which leaves plenty to scroll.
  MakeGrid(40, 3, 1, 1, 300, 200);
  CPoint start = Centre(2, 1);
  Mouse(WM_LBUTTONDOWN, start.x, start.y, MK_LBUTTON);
  // The cursor leaves the grid below its client area.
  POINT below{start.x, 260};
  // SetCursorPos takes screen coordinates. No WM_MOUSEMOVE is sent here, so the scrolling has to
  // come from the timer reading the cursor.
  ClientToScreen(grid->m_hWnd, &below);
  SetCursorPos(below.x, below.y);
  int before = grid->GetScrollPos32(SB_VERT);
  // Each tick moves the focus one row down; past the bottom the grid scrolls.
  for (int tick = 0; tick < 15; ++tick) {
    // Fifteen ticks of 25 ms at one row each take the focus from row 2 to row 17.
    win::AdvanceClock(25);
    Pump();
  }
  EXPECT_GT(grid->GetScrollPos32(SB_VERT), before);
  EXPECT_EQ(grid->GetFocusCell(), CCellID(17, 1));
  EXPECT_EQ(grid->GetSelectedCellRange().GetMinRow(), 2);
  // The selection may end one row behind the focus, so 16 is accepted as well as 17.
  EXPECT_GE(grid->GetSelectedCellRange().GetMaxRow(), 16);
  Mouse(WM_LBUTTONUP, start.x, 199);
  int after = grid->GetScrollPos32(SB_VERT);
  // 100 ms would be four more ticks if the timer were still running.
  win::AdvanceClock(100);
  Pump();
  EXPECT_EQ(grid->GetScrollPos32(SB_VERT), after);  // the timer stopped with the button
}

TEST_F(GridInput, SelectAllAndCommandRules) {
  MakeGrid(4, 3, 1, 1);
  EXPECT_FALSE(grid->CanCopy());
  Key('A', MK_CONTROL);
  // Select all leaves out the fixed row and column: rows 1 to 3 by columns 1 to 2.
  EXPECT_EQ(grid->GetSelectedCellRange(), CellRange(1, 1, 3, 2));
  // One changing and one changed note cover all six cells, rather than a pair for each.
  EXPECT_EQ(owner.Codes(), (std::vector<int>{-100, -101}));
  EXPECT_TRUE(grid->CanCopy());
  EXPECT_TRUE(grid->CanCut());
  // The selection is untouched, so only the loss of editing can turn cutting off.
  grid->SetEditable(FALSE);
  EXPECT_FALSE(grid->CanCut());
}

}  // namespace
}  // namespace gridtest
