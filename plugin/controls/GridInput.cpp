// The grid's mouse, keyboard, selection and notifications.
#include <algorithm>
#include <cstdlib>

#include "controls/GridCtrl.h"
#include "controls/InPlaceEdit.h"
#include "win/WindowImpl.h"

// Turns mouse, keyboard and timer messages into focus moves, cell selection, divider resizing,
// in-place editing and owner notifications. m_MouseMode ties the handlers together: hovering or a
// press sets it, moves act on it, and OnLButtonUp finishes the operation and returns it to
// MOUSE_NOTHING. Drag selection and arrow keys both go through OnSelecting, which picks a range
// shape from the mode and ends in SetSelectedRange. That range stretches from
// m_SelectionStartCell, so the mode and the anchor must be set before OnSelecting is called.
BEGIN_MESSAGE_MAP(CGridCtrl, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_GETDLGCODE()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONUP()
ON_WM_MOUSEWHEEL()
ON_WM_SETCURSOR()
ON_WM_TIMER()
ON_WM_CAPTURECHANGED()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_SYSKEYDOWN()
ON_MESSAGE(WM_IME_CHAR, &CGridCtrl::OnImeChar)
ON_MESSAGE(WM_SETFONT, &CGridCtrl::OnSetFont)
ON_MESSAGE(WM_GETFONT, &CGridCtrl::OnGetFont)
ON_MESSAGE(WM_SYSCOLORCHANGE, &CGridCtrl::OnSysColorChange)
ON_NOTIFY(GVN_ENDLABELEDIT, IDC_INPLACE_CONTROL, &CGridCtrl::OnEndInPlaceEdit)
ON_MESSAGE(win::detail::WMX_USERSETTEXT, &CGridCtrl::OnUserSetText)
ON_COMMAND(ID_EDIT_COPY, &CGridCtrl::OnEditCopy)
ON_COMMAND(ID_EDIT_CUT, &CGridCtrl::OnEditCut)
ON_COMMAND(ID_EDIT_PASTE, &CGridCtrl::OnEditPaste)
ON_COMMAND(ID_EDIT_SELECT_ALL, &CGridCtrl::OnEditSelectAll)
END_MESSAGE_MAP()

namespace {
// A held key sets the top bit of the SHORT, making it negative; the toggle bit does not affect the
// sign. The state belongs to the message being handled, not to the instant of the call.
bool KeyHeld(int key) { return ::GetKeyState(key) < 0; }
}  // namespace

// ---------------------------------------------------------------------------
// Notifications

LRESULT CGridCtrl::SendMessageToParent(int row, int col, int code) const {
  // With no window, or an owner whose window is gone, the result is 0 and nothing is sent.
  if (!GetSafeHwnd()) return 0;
  CWnd* owner = GetOwner();
  if (!owner || !::IsWindow(owner->GetSafeHwnd())) return 0;
  GridNotify nm;
  nm.hdr.hwndFrom = m_hWnd;
  nm.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
  nm.hdr.code = UINT(code);
  nm.iRow = row;
  nm.iColumn = col;
  // Sent rather than posted because nm lives on this stack frame; the owner has to read it before
  // the call returns. Its answer is passed back.
  return owner->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// ---------------------------------------------------------------------------
// Focus and selection

CCellID CGridCtrl::SetFocusCell(CCellID cell) {
  // Setting the cell that already has the focus does nothing, not even a redraw. OnRButtonUp
  // clears the focus first to get around this.
  if (cell == m_idCurrentCell) return m_idCurrentCell;
  CCellID previous = m_idCurrentCell;
  // A row of -1 means no focus and is kept; a header row is moved to the first scrolled one. With
  // one fixed row, row 0 becomes row 1.
  if (cell.row != -1 && cell.row < m_nFixedRows) cell.row = m_nFixedRows;
  if (cell.col != -1 && cell.col < m_nFixedCols) cell.col = m_nFixedCols;
  m_idCurrentCell = cell;
  // Repaints the header cells on the axis that changed. Moving from (3,2) to (3,5) repaints the
  // headers of columns 2 and 5 but no row header.
  auto headers = [&](const CCellID& at, const CCellID& other) {
    if (!m_bTrackFocusCell) return;
    if (at.col != other.col)
      for (int r = 0; r < m_nFixedRows; ++r) RedrawCell(r, at.col);
    if (at.row != other.row)
      for (int c = 0; c < m_nFixedCols; ++c) RedrawCell(at.row, c);
  };
  // The previous cell may be -1 or may lie outside the grid by now, so its state is touched only
  // when it is valid.
  if (IsValid(previous)) {
    // Clears just the focus bit, so a selected cell stays selected when the focus leaves it.
    SetItemState(previous.row, previous.col, GetItemState(previous.row, previous.col) & ~GVIS_FOCUSED);
    RedrawCell(previous);
    headers(previous, cell);
  }
  if (IsValid(cell)) {
    SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GVIS_FOCUSED);
    RedrawCell(cell);
    headers(cell, previous);
  }
  return previous;
}

// With selection switched off this answers FALSE even for a cell that still carries the selected
// state.
BOOL CGridCtrl::IsCellSelected(int row, int col) const {
  if (!m_bEnableSelection) return FALSE;
  CGridCellBase* cell = GetCell(row, col);
  return cell && cell->IsSelected();
}

// Gives the bounding box of the selection, not the exact set: cells (2,1) and (5,3) give rows 2 to
// 5 and columns 1 to 3. With nothing selected the minimums are the row and column counts and the
// maximums -1, so min is greater than max.
CellRange CGridCtrl::GetSelectedCellRange() const {
  CellRange range(m_nRows, m_nCols, -1, -1);
  int minRow = m_nRows, minCol = m_nCols, maxRow = -1, maxCol = -1;
  for (POSITION pos = m_SelectedCellMap.GetStartPosition(); pos;) {
    ULONGLONG key;
    CCellID cell;
    m_SelectedCellMap.GetNextAssoc(pos, key, cell);
    minRow = std::min(minRow, cell.row);
    minCol = std::min(minCol, cell.col);
    maxRow = std::max(maxRow, cell.row);
    maxCol = std::max(maxCol, cell.col);
  }
  range.Set(minRow, minCol, maxRow, maxCol);
  return range;
}

// Selecting replaces the old selection with the rectangle, plus whatever m_PrevSelectedCellMap
// holds. Bounds of -1 skip the loop, so such a call just deselects. With selectCells FALSE the
// cells of the rectangle are cleared and the rest keep their state.
void CGridCtrl::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, BOOL forceRepaint, BOOL selectCells) {
  if (!m_bEnableSelection) return;
  HCURSOR oldCursor = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  // Header rows and columns are pulled to the first scrolled one, while negative bounds stay
  // negative so that "no range" survives.
  if (minRow >= 0 && minRow < m_nFixedRows) minRow = m_nFixedRows;
  if (maxRow >= 0 && maxRow < m_nFixedRows) maxRow = m_nFixedRows;
  if (minCol >= 0 && minCol < m_nFixedCols) minCol = m_nFixedCols;
  if (maxCol >= 0 && maxCol < m_nFixedCols) maxCol = m_nFixedCols;
  CellRange wanted(minRow, minCol, maxRow, maxCol);
  // A DC is borrowed only for painting at once; otherwise the changed cells are invalidated and
  // wait for the next paint.
  CDC* dc = forceRepaint && GetSafeHwnd() ? GetDC() : nullptr;
  // Skipped when deselecting, so that a Ctrl-click can take one cell out and leave the others
  // selected.
  if (selectCells) DeselectForRange(wanted, dc, forceRepaint);
  if (minRow >= 0 && minCol >= 0 && maxRow >= 0 && maxCol >= 0) {
    // The grid's own counts also bound the loops, so a range reaching past the last row or column
    // is cut short.
    for (int row = minRow; row <= maxRow && row < m_nRows; ++row)
      for (int col = minCol; col <= maxCol && col < m_nCols; ++col) {
        CGridCellBase* cell = GetCell(row, col);
        if (!cell) continue;
        bool selected = cell->IsSelected();
        // Cells already in the wanted state are left alone, which avoids needless redraws, for
        // example of cells DeselectForRange has just selected again.
        if (selected == bool(selectCells)) continue;
        SetItemState(row, col, selectCells ? (cell->GetState() | GVIS_SELECTED) : (cell->GetState() & ~GVIS_SELECTED));
        RedrawSelectionCell(row, col, dc, forceRepaint);
      }
  }
  if (dc) ReleaseDC(dc);
  ::SetCursor(oldCursor);
}

void CGridCtrl::RedrawSelectionCell(int row, int col, CDC* dc, BOOL forceRepaint) {
  // Scrolled-out cells need no painting; their state has already been changed by the caller.
  if (!IsCellVisible(row, col)) return;
  if (forceRepaint && dc) RedrawCell(row, col, dc);
  else InvalidateCell(row, col);
}

// Deselects what is selected now (entries of cells that went away are
// dropped), redrawing those that leave the selection, then selects again
// what was selected before a Ctrl-click.
void CGridCtrl::DeselectForRange(const CellRange& wanted, CDC* dc, BOOL forceRepaint) {
  // Works on a copy of the entries, because the loop below removes keys and the map must not
  // change while a POSITION walks it.
  std::vector<std::pair<ULONGLONG, CCellID>> current;
  for (POSITION pos = m_SelectedCellMap.GetStartPosition(); pos;) {
    ULONGLONG key;
    CCellID cell;
    m_SelectedCellMap.GetNextAssoc(pos, key, cell);
    current.emplace_back(key, cell);
  }
  for (auto& [key, cell] : current) {
    // There is no cell left to change, so just the stale map entry goes.
    if (!IsValid(cell)) {
      m_SelectedCellMap.RemoveKey(key);
      continue;
    }
    SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) & ~GVIS_SELECTED);
    // Cells inside the wanted range are not drawn here: their state is now clear, so
    // SetSelectedRange selects and draws them once itself. This keeps them from flickering while a
    // drag grows the range.
    if (!wanted.InRange(cell)) RedrawSelectionCell(cell.row, cell.col, dc, forceRepaint);
  }
  // Bringing earlier cells back would leave several rows selected, so a list limited to a single
  // row skips it.
  if (!(m_bListMode && m_bSingleRowSelection)) {
    // BeginClickSelection fills this map on a Ctrl press and leaves it empty otherwise. It is
    // applied again at each step of a drag, so cells the range has swept over and left get their
    // old selection back.
    for (POSITION pos = m_PrevSelectedCellMap.GetStartPosition(); pos;) {
      ULONGLONG key;
      CCellID cell;
      m_PrevSelectedCellMap.GetNextAssoc(pos, key, cell);
      if (!IsValid(cell)) continue;
      SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GVIS_SELECTED);
      RedrawSelectionCell(cell.row, cell.col, dc, forceRepaint);
    }
  }
}

void CGridCtrl::ResetSelectedRange() {
  // Must be emptied first, or DeselectForRange would select these cells again.
  m_PrevSelectedCellMap.RemoveAll();
  SetSelectedRange(-1, -1, -1, -1, FALSE, TRUE);
  // Also runs when selection is disabled, in which case SetSelectedRange has returned without
  // doing anything.
  SetFocusCell(-1, -1);
}

// Clears the selection as ResetSelectedRange does but leaves the focus cell, so the arrow keys
// still have a starting point.
void CGridCtrl::ResetSelectedRangeKeepFocus() {
  m_PrevSelectedCellMap.RemoveAll();
  SetSelectedRange(-1, -1, -1, -1, FALSE, TRUE);
}

void CGridCtrl::SelectAllCells() {
  if (!m_bEnableSelection) return;
  // Header cells are left out. When there are no scrolled rows, SetSelectedRange raises the last
  // row to m_nFixedRows but its loop stops at m_nRows, so nothing is selected.
  SetSelectedRange(m_nFixedRows, m_nFixedCols, m_nRows - 1, m_nCols - 1);
}

// Spans the rectangle between the anchor and the cell, whichever way the pointer went: anchor
// (5,4) and cell (2,6) give rows 2 to 5 and columns 4 to 6. Header cells are refused. An anchor of
// -1 gives a negative bound, so the call selects no new range.
void CGridCtrl::SelectCells(CCellID cell, BOOL forceRedraw, BOOL selectCells) {
  if (!m_bEnableSelection || !IsValid(cell) || cell.row < m_nFixedRows || cell.col < m_nFixedCols) return;
  SetSelectedRange(std::min(m_SelectionStartCell.row, cell.row), std::min(m_SelectionStartCell.col, cell.col),
                   std::max(m_SelectionStartCell.row, cell.row), std::max(m_SelectionStartCell.col, cell.col),
                   forceRedraw, selectCells);
}

void CGridCtrl::SelectRows(CCellID cell, BOOL forceRedraw, BOOL selectCells) {
  // The column is not tested against the fixed columns, because a press on a row header selects
  // rows through here too.
  if (!m_bEnableSelection || !IsValid(cell) || cell.row < m_nFixedRows) return;
  // A single-row list ignores the anchor, so dragging moves the selected row instead of growing a
  // block.
  if (m_bListMode && m_bSingleRowSelection)
    SetSelectedRange(cell.row, m_nFixedCols, cell.row, m_nCols - 1, forceRedraw, selectCells);
  else
    SetSelectedRange(std::min(m_SelectionStartCell.row, cell.row), m_nFixedCols,
                     std::max(m_SelectionStartCell.row, cell.row), m_nCols - 1, forceRedraw, selectCells);
}

void CGridCtrl::SelectColumns(CCellID cell, BOOL forceRedraw, BOOL selectCells) {
  // The row may be a header row, since column selection starts from a click there.
  if (!m_bEnableSelection || !IsValid(cell) || cell.col < m_nFixedCols) return;
  // With single-column selection the anchor is ignored and the selection follows the pointer from
  // column to column.
  if (m_bSingleColSelection) SetSelectedRange(m_nFixedRows, cell.col, m_nRows - 1, cell.col, forceRedraw, selectCells);
  else
    SetSelectedRange(m_nFixedRows, std::min(m_SelectionStartCell.col, cell.col), m_nRows - 1,
                     std::max(m_SelectionStartCell.col, cell.col), forceRedraw, selectCells);
}

// The mode alone decides the shape of the selection; in modes not listed here the call has no
// effect. Redrawing is left to the next paint, so a fast drag does not paint at each step.
void CGridCtrl::OnSelecting(const CCellID& cell) {
  if (!m_bEnableSelection) return;
  switch (m_MouseMode) {
    case MOUSE_SELECT_ALL: SelectAllCells(); break;
    case MOUSE_SELECT_COL: SelectColumns(cell, FALSE); break;
    case MOUSE_SELECT_ROW: SelectRows(cell, FALSE); break;
    case MOUSE_SELECT_CELLS: SelectCells(cell, FALSE); break;
    default: break;
  }
}

void CGridCtrl::OnEditSelectAll() {
  // The owner hears of the change before and after it. The first notice names the cell last
  // pressed, the second the focus cell.
  SendMessageToParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, GVN_SELCHANGING);
  SelectAllCells();
  SendMessageToParent(m_idCurrentCell.row, m_idCurrentCell.col, GVN_SELCHANGED);
}

// ---------------------------------------------------------------------------
// Dividers

BOOL CGridCtrl::MouseOverColumnResizeArea(CPoint point) {
  if (point.y >= GetFixedRowHeight()) return FALSE;
  CCellID cell = GetCellFromPoint(point);
  CPoint start;
  if (!GetCellOrigin(cell.row, cell.col, &start)) return FALSE;
  int end = start.x + GetColumnWidth(cell.col);
  return (point.x - start.x < m_nResizeCaptureRange && cell.col != 0) || end - point.x < m_nResizeCaptureRange;
}

// The same test for rows, live in the fixed columns only; row 0 has no divider at its top edge.
BOOL CGridCtrl::MouseOverRowResizeArea(CPoint point) {
  if (point.x >= GetFixedColumnWidth()) return FALSE;
  CCellID cell = GetCellFromPoint(point);
  CPoint start;
  if (!GetCellOrigin(cell.row, cell.col, &start)) return FALSE;
  int end = start.y + GetRowHeight(cell.row);
  return (point.y - start.y < m_nResizeCaptureRange && cell.row != 0) || end - point.y < m_nResizeCaptureRange;
}

// Inverting the same pixels twice restores them, so each band drawn must be inverted once more at
// exactly the same point. The sizing start draws it, TrackPressedMove moves it and FinishSizing
// removes it.
void CGridCtrl::InvertBand(CPoint point, bool vertical) {
  CDC* dc = GetDC();
  if (!dc) return;
  CRect client;
  GetClientRect(&client);
  // Right and bottom edges are exclusive, so the band is two pixels thick.
  CRect band = vertical ? CRect(point.x, client.top, point.x + 2, client.bottom)
                        : CRect(client.left, point.y, client.right, point.y + 2);
  dc->InvertRect(&band);
  ReleaseDC(dc);
}

// ---------------------------------------------------------------------------
// Mouse

void CGridCtrl::OnLButtonDown(UINT flags, CPoint point) {
  SetFocus();
  m_bLMouseButtonDown = TRUE;
  // Kept so that FinishSizing can tell a real drag from a click that never moved.
  m_LeftClickDownPoint = point;
  m_LeftClickDownCell = GetCellFromPoint(point);
  // A press outside the cells leaves the anchor and selection alone. The invalid cell stored above
  // also keeps later moves from being treated as a drag.
  if (!IsValid(m_LeftClickDownCell)) return;

  // Shift keeps the old anchor so the range extends from it, falling back to the focus cell when
  // there is none. This must come before SettleClickOnCell, which moves the focus to the clicked
  // cell.
  if (flags & MK_SHIFT) {
    if (!IsValid(m_SelectionStartCell)) m_SelectionStartCell = m_idCurrentCell;
  } else {
    m_SelectionStartCell = m_LeftClickDownCell;
  }
  EndEditing();

  // Runs before the capture is taken, so a press settled here has nothing to release.
  if (SettleClickOnCell(flags, point)) return;

  // With the capture, moves and the release still arrive when the pointer leaves the window.
  SetCapture();
  // Hovering normally sets the divider mode; this covers a press that arrives without a move over
  // the divider first.
  if (m_MouseMode == MOUSE_NOTHING) EnterDividerModeAt(point);

  CRect client;
  GetClientRect(&client);
  CRect visible;
  GetVisibleNonFixedCellRange(&visible);
  if (m_MouseMode == MOUSE_OVER_COL_DIVIDE) {
    if (!BeginColumnSizing(point, client, visible)) return;
  } else if (m_MouseMode == MOUSE_OVER_ROW_DIVIDE) {
    // On failure the mode and the capture have already been reset, so there is nothing to undo.
    if (!BeginRowSizing(point, client, visible)) return;
  } else if (m_MouseMode != MOUSE_PREPARE_DRAG) {
    BeginClickSelection(flags);
  }
  // The band has just been drawn at this point, and the next move erases it at m_LastMousePoint,
  // so the two must agree.
  m_LastMousePoint = point;
}

// Lets the clicked cell see the press, then decides between editing the
// current cell, keeping or toggling a selected one, or moving the focus.
// Returns true when the press is fully handled.
bool CGridCtrl::SettleClickOnCell(UINT flags, CPoint point) {
  CRect cellRect;
  GetCellRect(m_LeftClickDownCell, &cellRect);
  CGridCellBase* clicked = GetCell(m_LeftClickDownCell.row, m_LeftClickDownCell.col);
  // The cell receives coordinates relative to its own top left corner.
  if (clicked) clicked->OnClickDown(CPoint(point.x - cellRect.left, point.y - cellRect.top));
  CRect textRect = cellRect;
  if (clicked) clicked->GetTextRect(&textRect);
  bool inText = textRect.PtInRect(point);

  bool ctrl = (flags & MK_CONTROL) != 0;
  // A press on the text of the cell that already has the focus asks for editing. The editor opens
  // on release, in OnLButtonUp; moving first turns the press into a drag instead.
  if (m_LeftClickDownCell == m_idCurrentCell && !ctrl && inText && IsCellEditable(m_LeftClickDownCell)) {
    m_MouseMode = MOUSE_PREPARE_EDIT;
    return true;
  }
  if (IsCellSelected(m_LeftClickDownCell.row, m_LeftClickDownCell.col)) {
    SetFocusCell(m_LeftClickDownCell);
    if (ctrl) {
      SetFocusCell(m_LeftClickDownCell);
      // Ctrl on a selected cell takes it out of the selection. Without Shift the anchor is the
      // clicked cell itself, so this clears one cell, or one row in list mode.
      if (m_bListMode) SelectRows(m_LeftClickDownCell, TRUE, FALSE);
      else SelectCells(m_LeftClickDownCell, TRUE, FALSE);
      return true;
    }
    if (m_bAllowDragAndDrop) m_MouseMode = MOUSE_PREPARE_DRAG;
  } else if (m_MouseMode != MOUSE_OVER_COL_DIVIDE && m_MouseMode != MOUSE_OVER_ROW_DIVIDE) {
    bool fixed = m_LeftClickDownCell.row < m_nFixedRows || m_LeftClickDownCell.col < m_nFixedCols;
    // A header cell is replaced by a default CCellID, because SetFocusCell would otherwise shift
    // it to the first scrolled row or column.
    SetFocusCell(fixed ? CCellID() : m_LeftClickDownCell);
  }
  return false;
}

void CGridCtrl::EnterDividerModeAt(CPoint point) {
  // Columns are tried first, so where both kinds of divider meet in the corner the column is the
  // one resized.
  if (m_bAllowColumnResize && MouseOverColumnResizeArea(point)) {
    ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEWE));
    m_MouseMode = MOUSE_OVER_COL_DIVIDE;
  } else if (m_bAllowRowResize && MouseOverRowResizeArea(point)) {
    ::SetCursor(::LoadCursorA(nullptr, IDC_SIZENS));
    m_MouseMode = MOUSE_OVER_ROW_DIVIDE;
  }
}

// Picks the column whose right edge is under the pointer and confines the
// cursor while it is dragged. Returns false (capture released) when there is
// no such column.
bool CGridCtrl::BeginColumnSizing(CPoint point, const CRect& client, const CRect& visible) {
  m_MouseMode = MOUSE_SIZING_COL;
  CCellID cell = GetCellFromPoint(point);
  CPoint start;
  bool lastNarrow = GetColumnWidth(m_nCols - 1) < m_nResizeCaptureRange;
  // A last column narrower than the capture range, perhaps of width 0, offers little or nothing to
  // point at, so a press near the visible right edge picks it directly.
  if (lastNarrow && std::abs(point.x - visible.right) < m_nResizeCaptureRange) {
    cell.col = m_nCols - 1;
  } else {
    if (!GetCellOrigin(0, cell.col, &start)) cell.col = -1;
    // Near its left edge the pointer is on the previous column's divider. With a capture range of
    // 3 and column 4 starting at 200, a press at 202 sizes column 3 and one at 205 sizes column 4.
    if (cell.col >= 0 && point.x - start.x < m_nResizeCaptureRange) --cell.col;
    // Unless hidden columns may be pulled open, zero-width ones are passed over and the nearest
    // shown column to the left is sized.
    if (!m_bHiddenColUnhide)
      while (cell.col > 0 && GetColumnWidth(cell.col) == 0) --cell.col;
  }
  // Fetches the origin again because the column may have changed above; the confining rectangle
  // needs the left edge of the column finally chosen.
  if (cell.col < 0 || !GetCellOrigin(0, cell.col, &start)) {
    m_MouseMode = MOUSE_NOTHING;
    ReleaseCapture();
    return false;
  }
  // FinishSizing resizes this column, which may differ from the one under the press.
  m_LeftClickDownCell.col = cell.col;
  InvertBand(point, true);
  // Starting one pixel past the column's left edge keeps the pointer where the width is at least
  // 1.
  CRect confine(start.x + 1, client.top, client.right, client.bottom);
  // With a client right of 400, fixed columns 60 wide and the column starting at 60, the limit is
  // 400. The max keeps the rectangle at least one pixel wide when the subtraction gives less.
  confine.right = std::max(confine.left + 1, LONG(client.right - GetFixedColumnWidth() + start.x));
  // ClipCursor takes screen coordinates and holds until OnLButtonUp lifts it with a null
  // rectangle.
  ClientToScreen(&confine);
  ::ClipCursor(&confine);
  return true;
}

// The row counterpart of BeginColumnSizing.
bool CGridCtrl::BeginRowSizing(CPoint point, const CRect& client, const CRect& visible) {
  m_MouseMode = MOUSE_SIZING_ROW;
  CCellID cell = GetCellFromPoint(point);
  CPoint start;
  bool lastNarrow = GetRowHeight(m_nRows - 1) < m_nResizeCaptureRange;
  // Lets a last row too thin to hit be picked from the visible bottom edge.
  if (lastNarrow && std::abs(point.y - visible.bottom) < m_nResizeCaptureRange) {
    cell.row = m_nRows - 1;
  } else {
    if (!GetCellOrigin(cell.row, 0, &start)) cell.row = -1;
    // A press just under a row's top edge belongs to the row above; from row 0 this gives -1,
    // which the check below turns into a cancelled resize.
    if (cell.row >= 0 && point.y - start.y < m_nResizeCaptureRange) --cell.row;
    if (!m_bHiddenRowUnhide)
      while (cell.row > 0 && GetRowHeight(cell.row) == 0) --cell.row;
  }
  if (cell.row < 0 || !GetCellOrigin(cell.row, 0, &start)) {
    m_MouseMode = MOUSE_NOTHING;
    ReleaseCapture();
    return false;
  }
  // Remembered for FinishSizing, which measures the new height from this row's top.
  m_LeftClickDownCell.row = cell.row;
  InvertBand(point, false);
  CRect confine(client.left, start.y + 1, client.right, client.bottom);
  ClientToScreen(&confine);
  ::ClipCursor(&confine);
  return true;
}

// Tells the owner a selection is starting, keeps the old selection when
// Ctrl adds to it, and starts selecting (or hands a fixed cell its click).
void CGridCtrl::BeginClickSelection(UINT flags) {
  // Goes out before the selection changes, so the owner can still look at the old one.
  SendMessageToParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, GVN_SELCHANGING);
  m_PrevSelectedCellMap.RemoveAll();
  if (flags & MK_CONTROL) {
    // The copy must be taken before OnSelecting deselects everything. DeselectForRange then
    // restores it at each step of the drag.
    for (POSITION pos = m_SelectedCellMap.GetStartPosition(); pos;) {
      ULONGLONG key;
      CCellID cell;
      m_SelectedCellMap.GetNextAssoc(pos, key, cell);
      m_PrevSelectedCellMap.SetAt(key, cell);
    }
  }
  // Rows are tested first, so the corner cell, fixed both ways, counts as a column header click.
  if (m_LeftClickDownCell.row < m_nFixedRows) {
    OnFixedRowClick(m_LeftClickDownCell);
  } else if (m_LeftClickDownCell.col < m_nFixedCols) {
    OnFixedColumnClick(m_LeftClickDownCell);
  } else {
    // Set before OnSelecting, which chooses the shape of the range from it.
    m_MouseMode = m_bListMode ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
    OnSelecting(m_LeftClickDownCell);
    // Drives the scrolling in OnTimer while the pointer is held outside the scrolled area. Header
    // presses do not start it.
    m_nTimerID = SetTimer(GRID_TIMER_ID, UINT(m_nTimerInterval));
  }
}

void CGridCtrl::OnFixedRowClick(CCellID& cell) {
  if (!IsValid(cell)) return;
  if (m_bSortOnClick) {
    HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    // Only the column already sorted ascending turns descending. With column 2 in that state, a
    // click on 2 sorts descending and a click on 3 ascending.
    bool ascending = !(cell.col == m_nSortColumn && m_bAscending);
    SortOnColumn(cell.col, ascending);
    ::SetCursor(old);
    Refresh();
  }
  // Independent of sorting: one click can both sort and select. The corner cell selects the whole
  // grid.
  if (m_bFixedRowSelection) {
    m_MouseMode = cell.col < m_nFixedCols ? MOUSE_SELECT_ALL : MOUSE_SELECT_COL;
    OnSelecting(cell);
  }
}

void CGridCtrl::OnFixedColumnClick(CCellID& cell) {
  if (!IsValid(cell) || !m_bFixedColumnSelection) return;
  m_MouseMode = cell.row < m_nFixedRows ? MOUSE_SELECT_ALL : MOUSE_SELECT_ROW;
  OnSelecting(cell);
}

void CGridCtrl::OnMouseMove(UINT flags, CPoint point) {
  CRect client;
  GetClientRect(&client);
  // While captured, moves outside the client area are ignored, leaving OnTimer to scroll.
  // m_LastMousePoint is not updated either, so it still names the place where a resize band is
  // drawn.
  if (!client.PtInRect(point) && m_MouseMode != MOUSE_DRAGGING) return;

  if (m_bLMouseButtonDown && m_MouseMode != MOUSE_NOTHING && IsValid(m_LeftClickDownCell)) TrackPressedMove(point);
  else TrackHover(point);
  m_LastMousePoint = point;
  (void)flags;
}

// A move with the button down extends the selection, moves a resize band
// or starts a drag.
void CGridCtrl::TrackPressedMove(CPoint point) {
  switch (m_MouseMode) {
    case MOUSE_SELECT_COL:
    case MOUSE_SELECT_ROW:
    case MOUSE_SELECT_CELLS: {
      CCellID cell = GetCellFromPoint(point);
      // The focus follows the pointer, so movement within one cell causes no new work.
      if (!IsValid(cell) || cell == m_idCurrentCell) break;
      OnSelecting(cell);
      bool fixed = cell.row < m_nFixedRows || cell.col < m_nFixedCols;
      // In row and column mode a header cell is accepted too and SetFocusCell adjusts it: with one
      // fixed row, (0,3) puts the focus on (1,3). In cell mode the focus does not follow the
      // pointer onto a header.
      if (!fixed || m_MouseMode == MOUSE_SELECT_COL || m_MouseMode == MOUSE_SELECT_ROW) SetFocusCell(cell);
      break;
    }
    case MOUSE_SIZING_COL:
      // Erases the band at its old place, then draws the new one. OnMouseMove stores the new point
      // only afterwards.
      InvertBand(m_LastMousePoint, true);
      InvertBand(point, true);
      break;
    case MOUSE_SIZING_ROW:
      InvertBand(m_LastMousePoint, false);
      InvertBand(point, false);
      break;
    // Moving before the release gives up the pending edit in favour of a drag.
    case MOUSE_PREPARE_EDIT:
    case MOUSE_PREPARE_DRAG:
      m_MouseMode = MOUSE_PREPARE_DRAG;
      OnBeginDrag();
      break;
    default: break;
  }
}

// A move without a press shows the resize cursor over a divider, or lets
// the cell under the pointer know and shows its title tip.
void CGridCtrl::TrackHover(CPoint point) {
  if (m_bAllowColumnResize && MouseOverColumnResizeArea(point)) {
    // The mode is tested so the cursor changes only on entering the divider strip. OnLButtonDown
    // later reads the same mode to start the resize.
    if (m_MouseMode != MOUSE_OVER_COL_DIVIDE) {
      ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEWE));
      m_MouseMode = MOUSE_OVER_COL_DIVIDE;
    }
  } else if (m_bAllowRowResize && MouseOverRowResizeArea(point)) {
    if (m_MouseMode != MOUSE_OVER_ROW_DIVIDE) {
      ::SetCursor(::LoadCursorA(nullptr, IDC_SIZENS));
      m_MouseMode = MOUSE_OVER_ROW_DIVIDE;
    }
  } else {
    if (m_MouseMode != MOUSE_NOTHING) {
      ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
      m_MouseMode = MOUSE_NOTHING;
    }
    CCellID cell = GetCellFromPoint(point);
    if (CGridCellBase* over = GetCell(cell.row, cell.col)) {
      over->OnMouseOver();
      CRect textRect, cellRect;
      // No tip appears while the right button is down or the cell is being edited. textRect starts
      // as the cell's rectangle for GetTipTextRect to work on, while cellRect stays the full cell.
      if (m_bTitleTips && !over->GetTipText().IsEmpty() && !m_bRMouseButtonDown && !over->IsEditing() &&
          over->IsTipAllowed() && GetCellRect(cell, &textRect) && GetCellRect(cell, &cellRect) &&
          over->GetTipTextRect(&textRect)) {
        m_TitleTip.Show(textRect, over->GetTipText(), 0, &cellRect, over->GetFont(), m_crTTipFgClr, m_crTTipBackClr);
      }
    }
  }
}

void CGridCtrl::OnLButtonUp(UINT flags, CPoint point) {
  Default();
  m_bLMouseButtonDown = FALSE;
  ::ClipCursor(nullptr);
  // A press settled by SettleClickOnCell took no capture and started no timer. ReleaseCapture
  // triggers OnCaptureChanged at once, and that handler leaves the selecting and sizing modes
  // intact for the switch below.
  if (GetCapture() == this) {
    ReleaseCapture();
    KillTimer(m_nTimerID);
    m_nTimerID = 0;
  }
  CRect cellRect;
  switch (m_MouseMode) {
    case MOUSE_PREPARE_EDIT:
      if (GetCellRect(m_idCurrentCell, &cellRect))
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(point.x - cellRect.left, point.y - cellRect.top),
                   VK_LBUTTON);
      break;
    // The press on a selected cell never became a drag, so it ends as a click and the selection
    // that was kept for dragging is cleared.
    case MOUSE_PREPARE_DRAG: {
      if (CGridCellBase* cell = GetCell(m_idCurrentCell.row, m_idCurrentCell.col)) cell->OnClick(point);
      SendMessageToParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, NM_CLICK);
      SendMessageToParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, GVN_SELCHANGING);
      CCellID keep = m_idCurrentCell;
      ResetSelectedRange();
      (void)keep;
      SendMessageToParent(m_idCurrentCell.row, m_idCurrentCell.col, GVN_SELCHANGED);
      break;
    }
    case MOUSE_SIZING_COL: FinishSizing(point, true); break;
    case MOUSE_SIZING_ROW: FinishSizing(point, false); break;
    default:
      SendMessageToParent(m_idCurrentCell.row, m_idCurrentCell.col, GVN_SELCHANGED);
      if (CGridCellBase* cell = GetCell(m_idCurrentCell.row, m_idCurrentCell.col)) cell->OnClick(point);
      SendMessageToParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, NM_CLICK);
      break;
  }
  // Reset after the switch, which still needs the mode. Typing and keyboard selection work only in
  // MOUSE_NOTHING.
  m_MouseMode = MOUSE_NOTHING;
  ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
  if (IsValid(m_LeftClickDownCell)) {
    CWnd* owner = GetOwner();
    // Posted, so the owner handles it after this release has been fully processed.
    if (owner && ::IsWindow(owner->GetSafeHwnd()))
      owner->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(m_hWnd));
  }
  (void)flags;
}

// Ends a column (or row) resize: the band is taken away and, when the
// pointer moved, the size follows it (0 only where hiding is allowed).
void CGridCtrl::FinishSizing(CPoint point, bool column) {
  // The second inversion at the last drawn position restores the pixels, and must come before the
  // size changes what lies beneath.
  InvertBand(m_LastMousePoint, column);
  CPoint start;
  if (column) {
    // A release at the press point changes nothing, and neither does one at exactly (0,0).
    if (m_LeftClickDownPoint != point && (point.x != 0 || point.y != 0) &&
        GetCellOrigin(0, m_LeftClickDownCell.col, &start)) {
      int width = point.x - start.x;
      // A column starting at 120 and released at 200 becomes 80 wide. A zero or negative result
      // becomes 1, or 0 where columns may be hidden.
      width = std::max(width, m_bAllowColHide ? 0 : 1);
      SetColumnWidth(m_LeftClickDownCell.col, width);
      // The total width has changed, so the scroll bars are recomputed before repainting.
      ResetScrollBars();
      Invalidate();
    }
  } else if (m_LeftClickDownPoint != point && (point.x != 0 || point.y != 0) &&
             GetCellOrigin(m_LeftClickDownCell.row, 0, &start)) {
    int height = point.y - start.y;
    height = std::max(height, m_bAllowRowHide ? 0 : 1);
    SetRowHeight(m_LeftClickDownCell.row, height);
    ResetScrollBars();
    Invalidate();
  }
}

void CGridCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
  CCellID cell = GetCellFromPoint(point);
  if (!IsValid(cell)) {
    Default();
    return;
  }
  CPoint start;
  if (m_MouseMode == MOUSE_OVER_COL_DIVIDE) {
    if (GetCellOrigin(cell.row, cell.col, &start)) {
      int col = cell.col;
      // The left strip belongs to the column before. Hidden columns are then skipped, and -1, from
      // the left edge of column 0, sizes nothing.
      if (point.x - start.x < m_nResizeCaptureRange) --col;
      while (col > 0 && GetColumnWidth(col) == 0) --col;
      if (col >= 0) {
        AutoSizeColumn(col, UINT(m_nAutoSizeColumnStyle));
        Invalidate();
      }
    }
  } else if (m_MouseMode == MOUSE_OVER_ROW_DIVIDE) {
    if (GetCellOrigin(cell.row, cell.col, &start)) {
      int row = cell.row;
      if (point.y - start.y < m_nResizeCaptureRange) --row;
      while (row > 0 && GetRowHeight(row) == 0) --row;
      if (row >= 0) {
        AutoSizeRow(row);
        Invalidate();
      }
    }
  } else if (m_MouseMode == MOUSE_NOTHING) {
    CRect cellRect;
    GetCellRect(cell, &cellRect);
    CGridCellBase* target = GetCell(cell.row, cell.col);
    CRect textRect = cellRect;
    if (target) target->GetTextRect(&textRect);
    // Editing needs a scrolled cell hit on its text. Outside list mode the preceding press must
    // have landed on a cell as well.
    if (cell.row >= m_nFixedRows && cell.col >= m_nFixedCols && textRect.PtInRect(point) &&
        (IsValid(m_LeftClickDownCell) || m_bListMode))
      OnEditCell(cell.row, cell.col, CPoint(point.x - cellRect.left, point.y - cellRect.top), VK_LBUTTON);
    // Looked up again after OnEditCell rather than reusing the earlier pointer, so the double
    // click goes to the cell object now in place.
    if ((target = GetCell(cell.row, cell.col)) != nullptr)
      target->OnDblClick(CPoint(point.x - cellRect.left, point.y - cellRect.top));
    // Double clicks on a divider autosize and are not reported to the owner.
    SendMessageToParent(cell.row, cell.col, NM_DBLCLK);
  }
  Default();
  (void)flags;
}

void CGridCtrl::OnRButtonUp(UINT flags, CPoint point) {
  Default();
  EndEditing();
  CCellID cell = GetCellFromPoint(point);
  if (!IsValid(cell)) {
    // A right click on empty space is still reported, with -1 for both row and column.
    SendMessageToParent(-1, -1, NM_RCLICK);
    return;
  }
  // Clearing first makes the next call take effect even when the clicked cell already has the
  // focus.
  SetFocusCell(-1, -1);
  // A header click focuses the nearest scrolled cell: with one fixed row and column, (0,0) gives
  // (1,1). The notification below still names the cell really hit.
  SetFocusCell(std::max(cell.row, m_nFixedRows), std::max(cell.col, m_nFixedCols));
  CRect cellRect;
  GetCellRect(cell, &cellRect);
  if (CGridCellBase* target = GetCell(cell.row, cell.col))
    target->OnRClick(CPoint(point.x - cellRect.left, point.y - cellRect.top));
  SendMessageToParent(cell.row, cell.col, NM_RCLICK);
  (void)flags;
}

BOOL CGridCtrl::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  if (hitTest != HTCLIENT) return CWnd::OnSetCursor(wnd, hitTest, message);
  switch (m_MouseMode) {
    case MOUSE_OVER_ROW_DIVIDE: ::SetCursor(::LoadCursorA(nullptr, IDC_SIZENS)); break;
    case MOUSE_OVER_COL_DIVIDE: ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEWE)); break;
    // During a drag the cursor is left as it is.
    case MOUSE_DRAGGING: break;
    default: {
      // The message carries no position, so the pointer is asked for and converted to client
      // coordinates.
      CPoint point;
      ::GetCursorPos(&point);
      ScreenToClient(&point);
      CCellID cell = GetCellFromPoint(point);
      if (CGridCellBase* target = GetCell(cell.row, cell.col)) target->OnSetCursor();
      else ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    }
  }
  return TRUE;
}

// Scrolls while a selecting drag is held past an edge. Each tick sends an arrow key, which moves
// the focus and the view, then extends the selection to the edge cell. The mode is not
// MOUSE_NOTHING, so MoveFocusByKey leaves the anchor and selection alone.
void CGridCtrl::OnTimer(UINT_PTR id) {
  if (id != GRID_TIMER_ID) return;
  CPoint point, origin;
  if (!::GetCursorPos(&origin)) return;
  point = origin;
  ScreenToClient(&point);
  CRect client;
  GetClientRect(&client);
  int fixedHeight = GetFixedRowHeight(), fixedWidth = GetFixedColumnWidth();
  CPoint probe = point;
  // Held inside the client width, so the lookup does not miss when the pointer is beyond a side
  // edge too.
  probe.x = std::clamp<LONG>(probe.x, client.left, client.right - 1);
  if (point.y > client.bottom) {
    // Sent, not posted, so the view has already scrolled when the cell at the edge is looked up.
    SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    probe.y = client.bottom;
    OnSelecting(GetCellFromPoint(probe));
  } else if (point.y < fixedHeight) {
    SendMessage(WM_KEYDOWN, VK_UP, 0);
    probe.y = fixedHeight + 1;
    OnSelecting(GetCellFromPoint(probe));
  }
  // Starts again from the real pointer, so holding it beyond a corner scrolls both ways in one
  // tick.
  probe = point;
  probe.y = std::clamp<LONG>(probe.y, client.top, client.bottom - 1);
  if (point.x > client.right) {
    SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    probe.x = client.right;
    OnSelecting(GetCellFromPoint(probe));
  } else if (point.x < fixedWidth) {
    SendMessage(WM_KEYDOWN, VK_LEFT, 0);
    probe.x = fixedWidth + 1;
    OnSelecting(GetCellFromPoint(probe));
  }
}

void CGridCtrl::OnCaptureChanged(CWnd* wnd) {
  // Taking the capture ourselves is no loss and must not stop the timer.
  if (wnd == this) return;
  if (m_nTimerID) KillTimer(m_nTimerID);
  m_nTimerID = 0;
  // Other modes are kept, because OnLButtonUp releases the capture, and so comes through here,
  // before it acts on the mode.
  if (m_MouseMode == MOUSE_DRAGGING) m_MouseMode = MOUSE_NOTHING;
}

BOOL CGridCtrl::OnMouseWheel(UINT flags, short delta, CPoint point) {
  // Whole notches for page scrolling: a delta of 240 gives two pages, and 60 gives none.
  int notches = delta / WHEEL_DELTA;
  if (m_nRowsPerWheelNotch == WHEEL_PAGESCROLL) {
    for (int i = 0; i < std::abs(notches); ++i) PostMessage(WM_VSCROLL, notches > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
  } else {
    // Multiplies before dividing so part of a notch can count: at 3 lines per notch a delta of 40
    // gives 1 line, where dividing first would give 0. Turning forward is positive and scrolls up.
    int lines = int(m_nRowsPerWheelNotch) * delta / WHEEL_DELTA;
    for (int i = 0; i < std::abs(lines); ++i) PostMessage(WM_VSCROLL, lines > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
  }
  (void)flags;
  (void)point;
  return TRUE;
}

// ---------------------------------------------------------------------------
// Keyboard

UINT CGridCtrl::OnGetDlgCode() {
  // Keeps a dialog from using the arrow keys and characters for its own navigation.
  UINT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  // Ctrl+Tab is left to the dialog, so there is still a key that leaves the grid.
  if (m_bHandleTabKey && !KeyHeld(VK_CONTROL)) code |= DLGC_WANTTAB;
  return code;
}

// Works out the target cell, starting from the focus cell and skipping hidden rows or columns in
// single steps. When no move is possible the current cell comes back, which OnKeyDown takes as
// nothing to do. Page, Home and End also scroll the view.
CCellID CGridCtrl::NextCellForKey(UINT key, bool ctrl, bool* wrapped, int* wrapDirection) {
  CCellID next = m_idCurrentCell;
  *wrapped = false;
  *wrapDirection = 0;
  switch (key) {
    case VK_DOWN:
      // Rows of height 0 are hidden and passed over; if no shown row follows, the focus stays put.
      for (int r = next.row + 1; r < m_nRows; ++r)
        if (GetRowHeight(r) > 0) {
          next.row = r;
          break;
        }
      break;
    case VK_UP:
      for (int r = next.row - 1; r >= m_nFixedRows; --r)
        if (GetRowHeight(r) > 0) {
          next.row = r;
          break;
        }
      break;
    case VK_RIGHT:
    case VK_TAB: StepAcrossForKey(key, &next, wrapped, wrapDirection); break;
    case VK_LEFT: {
      int c = next.col - 1;
      while (c >= m_nFixedCols && GetColumnWidth(c) == 0) --c;
      if (c >= m_nFixedCols) next.col = c;
      break;
    }
    case VK_NEXT:
    case VK_PRIOR: StepByPageForKey(key, &next); break;
    case VK_HOME:
    case VK_END: JumpHomeOrEndForKey(key, ctrl, &next); break;
    default: break;
  }
  return next;
}

int CGridCtrl::FirstVisibleScrolledColumn() {
  // Stops at the last column even if that is hidden too, so the result does not run past the grid.
  int c = m_nFixedCols;
  while (c < m_nCols - 1 && GetColumnWidth(c) == 0) ++c;
  return c;
}

int CGridCtrl::LastVisibleScrolledColumn() {
  // Stops at the first scrolled column at the latest, so a header column is not returned.
  int c = m_nCols - 1;
  while (c > m_nFixedCols && GetColumnWidth(c) == 0) --c;
  return c;
}

// Right arrow and Tab move to the next visible column; Tab wraps to the
// next row's first column, Shift+Tab back to the previous row's last.
void CGridCtrl::StepAcrossForKey(UINT key, CCellID* next, bool* wrapped, int* wrapDirection) {
  // With columns 1 to 4 scrolled and all shown, Shift+Tab from (4,1) goes to (3,4), and Tab from
  // (3,4) goes to (4,1).
  if (key == VK_TAB && KeyHeld(VK_SHIFT)) {
    int c = next->col - 1;
    while (c >= m_nFixedCols && GetColumnWidth(c) == 0) --c;
    if (c >= m_nFixedCols) {
      next->col = c;
    } else {
      int r = next->row - 1;
      while (r >= m_nFixedRows && GetRowHeight(r) == 0) --r;
      // With no shown row above, next is left unchanged and the key has no effect.
      if (r >= m_nFixedRows) {
        next->row = r;
        next->col = LastVisibleScrolledColumn();
        *wrapped = true;
        *wrapDirection = -1;
      }
    }
    return;
  }
  int c = next->col + 1;
  while (c < m_nCols && GetColumnWidth(c) == 0) ++c;
  if (c < m_nCols) {
    next->col = c;
  } else if (key == VK_TAB) {
    int r = next->row + 1;
    while (r < m_nRows && GetRowHeight(r) == 0) ++r;
    if (r < m_nRows) {
      next->row = r;
      next->col = FirstVisibleScrolledColumn();
      *wrapped = true;
      *wrapDirection = 1;
    }
  }
}

// Page Down/Up scroll a page and move the focus by as many rows as the view
// moved; when the view cannot move the focus goes to the last or first row.
void CGridCtrl::StepByPageForKey(UINT key, CCellID* next) {
  CCellID before = GetTopLeftNonFixedCell();
  // Sent, so the view has moved before its top row is read again.
  SendMessage(WM_VSCROLL, key == VK_NEXT ? SB_PAGEDOWN : SB_PAGEUP, 0);
  CCellID after = GetTopLeftNonFixedCell();
  int moved = after.row - before.row;
  // If the top row goes from 10 to 25, a focus on row 12 goes to 27. In a grid of 40 rows a focus
  // on 38 would reach 53 and is held at 39.
  if (moved != 0) next->row = std::clamp(next->row + moved, m_nFixedRows, m_nRows - 1);
  else next->row = key == VK_NEXT ? m_nRows - 1 : m_nFixedRows;
}

// Home and End go to the row's first or last visible column; with Ctrl to
// the grid's first or last row too.
void CGridCtrl::JumpHomeOrEndForKey(UINT key, bool ctrl, CCellID* next) {
  if (key == VK_HOME) {
    if (ctrl) {
      SendMessage(WM_VSCROLL, SB_TOP, 0);
      SendMessage(WM_HSCROLL, SB_LEFT, 0);
      next->row = m_nFixedRows;
    } else {
      // The row is kept unless it is hidden, in which case the focus slides down to the next shown
      // one.
      SendMessage(WM_HSCROLL, SB_LEFT, 0);
      while (next->row < m_nRows - 1 && GetRowHeight(next->row) == 0) ++next->row;
    }
    next->col = FirstVisibleScrolledColumn();
    return;
  }
  if (ctrl) {
    SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    SendMessage(WM_HSCROLL, SB_RIGHT, 0);
    next->row = m_nRows - 1;
  } else {
    // The mirror of Home: from a hidden row the focus slides up instead.
    SendMessage(WM_HSCROLL, SB_RIGHT, 0);
    while (next->row > m_nFixedRows && GetRowHeight(next->row) == 0) --next->row;
  }
  next->col = LastVisibleScrolledColumn();
}

void CGridCtrl::MoveFocusByKey(UINT key, CCellID next, bool shift, bool wrappedTab, int wrapDirection) {
  // While a mouse operation is running only the focus and the view move. OnTimer relies on this
  // when it sends arrow keys during a drag.
  if (m_MouseMode == MOUSE_NOTHING) {
    // Otherwise cells kept from an earlier Ctrl-click would be selected again.
    m_PrevSelectedCellMap.RemoveAll();
    // Borrowed so that OnSelecting chooses a shape; it must be set back below, or typing and
    // hovering would believe a drag is on.
    m_MouseMode = m_bListMode ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
    // Shift keeps the anchor: with it at (2,2), Shift+Down from (4,2) selects rows 2 to 5. With
    // Tab, Shift means backwards, so Tab moves the anchor either way.
    if (!shift || key == VK_TAB) m_SelectionStartCell = next;
    SendMessageToParent(next.row, next.col, GVN_SELCHANGING);
    OnSelecting(next);
    SendMessageToParent(next.row, next.col, GVN_SELCHANGED);
    m_MouseMode = MOUSE_NOTHING;
  }
  SetFocusCell(next);
  // Remembered so the end-of-scroll messages below go out only for a bar that really moved.
  int vBefore = GetScrollPos32(SB_VERT), hBefore = GetScrollPos32(SB_HORZ);
  if (!IsCellVisible(next)) {
    switch (key) {
      case VK_RIGHT: SendMessage(WM_HSCROLL, SB_LINERIGHT, 0); break;
      case VK_LEFT: SendMessage(WM_HSCROLL, SB_LINELEFT, 0); break;
      case VK_DOWN: SendMessage(WM_VSCROLL, SB_LINEDOWN, 0); break;
      case VK_UP: SendMessage(WM_VSCROLL, SB_LINEUP, 0); break;
      case VK_TAB:
        if (wrappedTab) {
          SendMessage(WM_VSCROLL, wrapDirection > 0 ? SB_LINEDOWN : SB_LINEUP, 0);
          // After wrapping forward the view jumps to the far left, after wrapping backward to the
          // far right.
          SetScrollPos32(SB_HORZ, wrapDirection > 0 ? 0 : m_nHScrollMax);
        } else {
          SendMessage(WM_HSCROLL, KeyHeld(VK_SHIFT) ? SB_LINELEFT : SB_LINERIGHT, 0);
        }
        break;
      default: break;
    }
    // One line of scrolling may not be enough, for instance with a tall row, so this brings the
    // cell fully into reach.
    EnsureVisible(next);
    Invalidate();
  }
  EnsureVisible(next);
  // Ends the move as a drag of the scroll bar would end.
  if (GetScrollPos32(SB_VERT) != vBefore) SendMessage(WM_VSCROLL, SB_ENDSCROLL, 0);
  if (GetScrollPos32(SB_HORZ) != hBefore) SendMessage(WM_HSCROLL, SB_ENDSCROLL, 0);
}

void CGridCtrl::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  bool ctrl = KeyHeld(VK_CONTROL), shift = KeyHeld(VK_SHIFT);
  // Without a focus cell only the clipboard keys and Ctrl+A go further; other keys take the
  // default path.
  if (!IsValid(m_idCurrentCell) && !(ctrl && (ch == 'C' || ch == 'X' || ch == 'V' || ch == 'A' || ch == VK_INSERT))) {
    CWnd::OnKeyDown(ch, repeat, flags);
    return;
  }
  if (ctrl) {
    // Virtual key codes of letters equal the capital letters whatever the state of Shift.
    switch (ch) {
      case 'C':
      case VK_INSERT: OnEditCopy(); return;
      case 'X': OnEditCut(); return;
      case 'V': OnEditPaste(); return;
      case 'A': OnEditSelectAll(); return;
      default: break;
    }
  }
  if (!IsValid(m_idCurrentCell)) {
    CWnd::OnKeyDown(ch, repeat, flags);
    return;
  }
  // Ctrl+Insert has already returned above, so this is the paste shortcut.
  if (shift && ch == VK_INSERT) {
    OnEditPaste();
    CWnd::OnKeyDown(ch, repeat, flags);
    return;
  }
  switch (ch) {
    case VK_DELETE: ClearSelectedText(); return;
    // No click position belongs to the key, so -1 is passed for both coordinates.
    case VK_F2: OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), VK_LBUTTON); return;
    case VK_TAB:
      // When the grid does not handle Tab, the key goes to the base class.
      if (!m_bHandleTabKey) break;
      [[fallthrough]];
    case VK_DOWN:
    case VK_UP:
    case VK_RIGHT:
    case VK_LEFT:
    case VK_NEXT:
    case VK_PRIOR:
    case VK_HOME:
    case VK_END: {
      bool wrapped = false;
      int direction = 0;
      CCellID next = NextCellForKey(ch, ctrl, &wrapped, &direction);
      // An unmoved focus causes no notifications, selection change or scrolling.
      if (next != m_idCurrentCell) MoveFocusByKey(ch, next, shift, wrapped, direction);
      return;
    }
    default: break;
  }
  CWnd::OnKeyDown(ch, repeat, flags);
}

void CGridCtrl::OnChar(UINT ch, UINT repeat, UINT flags) {
  bool tabHandled = ch == VK_TAB && m_bHandleTabKey;
  // Typing opens the editor and hands it the character. Ctrl combinations arrive as control
  // characters and are not text. Escape and Tab have the same value as a character and as a key
  // code, so the comparisons hold here too.
  if (!KeyHeld(VK_CONTROL) && m_MouseMode == MOUSE_NOTHING && ch != VK_ESCAPE && !tabHandled)
    OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), ch);
  CWnd::OnChar(ch, repeat, flags);
}

LRESULT CGridCtrl::OnImeChar(WPARAM ch, LPARAM) {
  // Mirrors OnChar for input method characters. Returning 0 without default processing keeps the
  // same character from arriving again as WM_CHAR.
  if (!KeyHeld(VK_CONTROL) && m_MouseMode == MOUSE_NOTHING && ch != VK_ESCAPE)
    OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), UINT(ch));
  return 0;
}

void CGridCtrl::OnSysKeyDown(UINT ch, UINT repeat, UINT flags) { CWnd::OnSysKeyDown(ch, repeat, flags); }

BOOL CGridCtrl::CanCopy() const { return GetSelectedCount() > 0; }
// Cutting also removes text, so the grid must be editable as well.
BOOL CGridCtrl::CanCut() const { return m_bEditable && GetSelectedCount() > 0; }
BOOL CGridCtrl::CanPaste() const {
  // Pasting is judged by the focus cell, not the selection: it must exist and be editable, and the
  // clipboard must offer text.
  return IsValid(m_idCurrentCell) && m_bEditable && IsCellEditable(m_idCurrentCell) &&
         ::IsClipboardFormatAvailable(CF_TEXT);
}
