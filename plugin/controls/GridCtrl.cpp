// The grid's model: construction, the cell store, counts, sizes, states and
// the modified tracking.
#include "controls/GridCtrl.h"

#include <algorithm>
#include <new>

#include "controls/InPlaceEdit.h"

// Keeps the grid's table: a vector of rows, each a vector of owned cells, beside arrays of row
// heights, column widths and sort types whose lengths follow the counts. The constructor sets
// colours, cell class and default cells, then builds the table through the count setters. Those
// make cells with CreateCell() and drop them with DestroyCell(), which also takes them out of the
// selection map. Text changes pass through SetModified(), which marks the cell, tells the owner's
// callback and ends the sorted state when the sorted column is touched. Changes of the row or
// column count also forget the cached top-left cell and reset the scroll bars.
IMPLEMENT_DYNCREATE(CGridCtrl, CWnd)

BOOL CGridCtrl::RegisterWindowClass() {
  WNDCLASSA wc{};
  // When the lookup finds the name, the class is used as it stands and nothing is registered
  // again.
  if (::GetClassInfoA(nullptr, GRIDCTRL_CLASSNAME, &wc)) return TRUE;
  // Without CS_DBLCLKS Windows sends no double-click messages, and OnLButtonDblClk() would not be
  // reached. The two redraw styles repaint the whole client area when its size changes.
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ::DefWindowProcA;
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  // Windows takes a system colour in place of a brush if it is given as the colour index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = GRIDCTRL_CLASSNAME;
  // Failure leaves by exception, so a return from here means TRUE; the constructor relies on that
  // and does not look at the result.
  if (!::RegisterClassA(&wc)) throw std::bad_alloc();  // the class library's resource exception
  return TRUE;
}

CGridCtrl::CGridCtrl(int rows, int cols, int fixedRows, int fixedCols) {
  RegisterWindowClass();
  // Drag and drop and the clipboard objects need OLE. A failure is reported, but the grid is still
  // built.
  if (!AfxOleInit())
    AfxMessageBox("OLE initialization failed. Make sure that the OLE libraries are the correct version");

  m_crWindowText = ::GetSysColor(COLOR_WINDOWTEXT);
  m_crWindowColour = ::GetSysColor(COLOR_WINDOW);
  m_cr3DFace = ::GetSysColor(COLOR_3DFACE);
  m_crShadow = ::GetSysColor(COLOR_3DSHADOW);
  m_crGridLineColour = RGB(192, 192, 192);

  UINT lines = 3;
  // If the system setting cannot be read, m_nRowsPerWheelNotch keeps its initial 3.
  if (::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) m_nRowsPerWheelNotch = lines;

  // Has to come before the counts are set, because CreateCell() returns null while there is no
  // cell class.
  m_pRtcDefault = RUNTIME_CLASS(CGridCell);
  struct {
    CGridDefaultCell* cell;
    COLORREF back;
  } defaults[] = {{&m_cellDefault, m_crWindowColour},
                  {&m_cellFixedColDef, m_cr3DFace},
                  {&m_cellFixedRowDef, m_cr3DFace},
                  {&m_cellFixedRowColDef, m_cr3DFace}};
  for (auto& d : defaults) {
    d.cell->SetGrid(this);
    d.cell->SetTextClr(m_crWindowText);
    d.cell->SetBackClr(d.back);
  }
  m_crGridBkColour = m_crShadow;

  // Rows come first and are empty while there are no columns. For (10, 3, 1, 0) this makes 10
  // empty rows, the next call fills them with 30 cells, and the fixed row count then flags the 3
  // cells of row 0. Virtual calls made during construction reach CGridCtrl's own CreateCell(),
  // even in a derived grid. For another cell class, construct the grid empty, call
  // SetDefCellClass() and then set the counts.
  SetRowCount(rows);
  SetColumnCount(cols);
  SetFixedRowCount(fixedRows);
  SetFixedColumnCount(fixedCols);
  m_crTTipBackClr = CLR_DEFAULT;
  m_crTTipFgClr = CLR_DEFAULT;
  m_SelectedCellMap.RemoveAll();
  m_PrevSelectedCellMap.RemoveAll();
  m_pfnCellModified = nullptr;
  m_lCellModifiedData = 0;
}

CGridCtrl::~CGridCtrl() {
  DeleteAllItems();
  if (m_bTitleTips && ::IsWindow(m_TitleTip.GetSafeHwnd())) m_TitleTip.DestroyWindow();
  // The drop target is a member of this object, so it has to be withdrawn from OLE while the
  // window still exists and before the member goes.
  m_DropTarget.Revoke();
  if (GetSafeHwnd() && ::IsWindow(m_hWnd)) DestroyWindow();
  // Text copied from a grid stays on the clipboard after the grid has gone.
  if (COleDataSource::GetClipboardOwner()) COleDataSource::FlushClipboard();
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* parent, UINT id, DWORD style) {
  if (!CWnd::Create(GRIDCTRL_CLASSNAME, nullptr, style, rect, parent, id)) return FALSE;
  Initialise();
  ResetScrollBars();
  return TRUE;
}

void CGridCtrl::PreSubclassWindow() {
  CWnd::PreSubclassWindow();
  Initialise();
}

void CGridCtrl::Initialise() {
  // Create() and PreSubclassWindow() both lead here, and one window can pass through both; the
  // flag makes the second call do nothing.
  if (m_bInitialised) return;
  m_bInitialised = true;
  m_TitleTip.SetParentWnd(this);
  ModifyStyleEx(0, WS_EX_CLIENTEDGE);
  // Moving the window out and back makes the new edge drawn.
  CRect rect;
  GetWindowRect(&rect);
  CWnd* parent = GetParent();
  // GetWindowRect() gives screen coordinates, while MoveWindow() expects those of the parent's
  // client area for a child window.
  if (parent) parent->ScreenToClient(&rect);
  rect.InflateRect(1, 1);
  MoveWindow(&rect);
  rect.DeflateRect(1, 1);
  MoveWindow(&rect);
}

void CGridCtrl::SetDefCellClass(CRuntimeClass* cls) {
  // A null or unrelated class is ignored and the earlier choice stays. Cells that exist keep their
  // class; the new one applies to cells created later.
  if (cls && cls->IsDerivedFrom(RUNTIME_CLASS(CGridCellBase))) m_pRtcDefault = cls;
}

// ---------------------------------------------------------------------------
// Cells

CGridCellBase* CGridCtrl::CreateCell(int row, int col) {
  // Null is a permitted result: it leaves the slot empty, and GetCell() then returns null for that
  // address.
  if (!m_pRtcDefault || !m_pRtcDefault->IsDerivedFrom(RUNTIME_CLASS(CGridCellBase))) return nullptr;
  // The check above tests descent, not whether objects can be created. CreateObject() returns null
  // for a class declared with DECLARE_DYNAMIC alone, such as CGridCellBase.
  auto* cell = static_cast<CGridCellBase*>(m_pRtcDefault->CreateObject());
  if (!cell) return nullptr;
  cell->SetGrid(this);
  cell->SetCoords(row, col);
  if (col < m_nFixedCols) cell->SetState(cell->GetState() | GVIS_FIXED | GVIS_FIXEDCOL);
  if (row < m_nFixedRows) cell->SetState(cell->GetState() | GVIS_FIXED | GVIS_FIXEDROW);
  // GetDefaultCell() takes no arguments and can go only by what the cell holds, so the grid and
  // the fixed flags are set before it. The format is copied here, so changing the default cell's
  // format later does not reach this cell.
  if (CGridCellBase* def = cell->GetDefaultCell()) cell->SetFormat(def->GetFormat());
  return cell;
}

void CGridCtrl::DestroyCell(int row, int col) {
  // Clearing the state first removes a selected cell's key from m_SelectedCellMap; otherwise the
  // map would go on naming a cell that is gone. The slot itself stays, empty, until the caller
  // shrinks or erases the row.
  SetItemState(row, col, 0);
  if (row < 0 || row >= static_cast<int>(m_RowData.size())) return;
  GRID_ROW& data = m_RowData[row];
  if (col < 0 || col >= static_cast<int>(data.size())) return;
  data[col].reset();
}

CGridCellBase* CGridCtrl::GetCell(int row, int col) const {
  // The store's own length is checked besides the counts, so a row or slot that is not there gives
  // null instead of a read past the end.
  if (!IsValid(row, col) || row >= static_cast<int>(m_RowData.size())) return nullptr;
  const GRID_ROW& data = m_RowData[row];
  if (col >= static_cast<int>(data.size())) return nullptr;
  return data[col].get();
}

BOOL CGridCtrl::IsValid(const CellRange& range) const {
  return range.GetMinRow() >= 0 && range.GetMinCol() >= 0 && range.GetMaxRow() >= 0 && range.GetMaxCol() >= 0 &&
         range.GetMaxRow() < m_nRows && range.GetMaxCol() < m_nCols && range.GetMinRow() <= range.GetMaxRow() &&
         range.GetMinCol() <= range.GetMaxCol();
}

CGridDefaultCell* CGridCtrl::GetDefaultCell(BOOL fixedRow, BOOL fixedCol) const {
  // The default cells are meant to be changed by callers, even those holding a const grid, hence
  // the cast. The pointer is to a member of the grid and must not be deleted.
  auto* self = const_cast<CGridCtrl*>(this);
  if (fixedRow && fixedCol) return &self->m_cellFixedRowColDef;
  if (fixedRow) return &self->m_cellFixedRowDef;
  if (fixedCol) return &self->m_cellFixedColDef;
  return &self->m_cellDefault;
}

BOOL CGridCtrl::SetItemText(int row, int col, LPCSTR text) {
  CGridCellBase* cell = GetCell(row, col);
  if (!cell) return FALSE;
  cell->SetText(text);
  // Comes after the text is stored, so the callback run by SetModified() already sees the new
  // text.
  SetModified(TRUE, row, col);
  return TRUE;
}

BOOL CGridCtrl::SetItemTextW(int row, int col, LPCWSTR text) {
  CGridCellBase* cell = GetCell(row, col);
  if (!cell) return FALSE;
  cell->SetTextW(text);
  SetModified(TRUE, row, col);
  return TRUE;
}

CStringW CGridCtrl::GetItemText(int row, int col) const {
  CGridCellBase* cell = GetCell(row, col);
  // A missing cell and an empty one give the same result; use GetCell() to tell them apart.
  return cell ? cell->GetText() : CStringW();
}

BOOL CGridCtrl::SetItemState(int row, int col, UINT state) {
  CGridCellBase* cell = GetCell(row, col);
  if (!cell) return FALSE;
  // Reads the old flag before SetState() overwrites it, since the map must change exactly when the
  // selected bit does. A move from GVIS_SELECTED | GVIS_FOCUSED (3) to GVIS_FOCUSED (1) removes
  // the key, while one from 3 to 2 leaves the map alone.
  bool selectedNow = m_bEnableSelection && (cell->GetState() & GVIS_SELECTED);
  if (selectedNow && !(state & GVIS_SELECTED)) {
    m_SelectedCellMap.RemoveKey(SelectionKey(row, col));
  } else if (!selectedNow && (state & GVIS_SELECTED)) {
    // SetAt() takes its value as a non-const reference, so it needs a named object and not a
    // temporary.
    CCellID id(row, col);
    m_SelectedCellMap.SetAt(SelectionKey(row, col), id);
  }
  cell->SetState(state);
  return TRUE;
}

UINT CGridCtrl::GetItemState(int row, int col) const {
  CGridCellBase* cell = GetCell(row, col);
  return cell ? UINT(cell->GetState()) : 0;
}

BOOL CGridCtrl::SetItemBkColor(int row, int col, COLORREF color) {
  CGridCellBase* cell = GetCell(row, col);
  if (!cell) return FALSE;
  cell->SetBackClr(color);
  return TRUE;
}

BOOL CGridCtrl::SetItemTextColor(int row, int col, COLORREF color) {
  CGridCellBase* cell = GetCell(row, col);
  if (!cell) return FALSE;
  cell->SetTextClr(color);
  return TRUE;
}

BOOL CGridCtrl::SetItemFormat(int row, int col, UINT format) {
  CGridCellBase* cell = GetCell(row, col);
  if (!cell) return FALSE;
  cell->SetFormat(format);
  return TRUE;
}

BOOL CGridCtrl::IsCellEditable(int row, int col) const {
  if (!m_bEditable) return FALSE;
  CGridCellBase* cell = GetCell(row, col);
  // An address without a cell counts as editable as long as the grid is.
  return !cell || !cell->IsReadOnly();
}

void CGridCtrl::ResetSortState() {
  // The header cell is invalidated before the column number is forgotten, so that its sort arrow
  // gets painted away.
  if (m_nSortColumn >= 0) InvalidateCell(0, m_nSortColumn);
  m_nSortColumn = -1;
}

void CGridCtrl::SetSortColumn(int col) {
  // Sets the mark and sorts nothing. Both the old and the new header cell need repainting.
  if (m_nSortColumn >= 0) InvalidateCell(0, m_nSortColumn);
  m_nSortColumn = col;
  if (col >= 0) InvalidateCell(0, col);
}

void CGridCtrl::SetModified(BOOL modified, int row, int col) {
  // A change in the sorted column ends the sorted state.
  if (col < 0 || col == m_nSortColumn) ResetSortState();
  // With a negative row or column the call is about the whole grid and no callback runs. With an
  // address, TRUE marks both the cell and the grid, while FALSE clears the cell and leaves the
  // grid's flag, since other cells may still be modified.
  if (row < 0 || col < 0) {
    m_bModified = modified;
  } else if (modified) {
    SetItemState(row, col, GetItemState(row, col) | GVIS_MODIFIED);
    m_bModified = TRUE;
    if (m_pfnCellModified) m_pfnCellModified(this, row, col, m_lCellModifiedData);
  } else {
    SetItemState(row, col, GetItemState(row, col) & ~GVIS_MODIFIED);
  }
  // An unmodified grid has no modified cells, so SetModified(FALSE) sweeps the flag off all of
  // them. SetState() can be called directly here because the selected bit does not change and the
  // map stays right.
  if (!m_bModified) {
    for (int r = 0; r < m_nRows; ++r)
      for (int c = 0; c < m_nCols; ++c)
        if (CGridCellBase* cell = GetCell(r, c)) cell->SetState(cell->GetState() & ~GVIS_MODIFIED);
  }
}

BOOL CGridCtrl::GetModified(int row, int col) const {
  if (row < 0 || col < 0) return m_bModified;
  CGridCellBase* cell = GetCell(row, col);
  return cell && (cell->GetState() & GVIS_MODIFIED);
}

// ---------------------------------------------------------------------------
// Counts

BOOL CGridCtrl::SetRowCount(int rows) {
  if (rows < 0) return FALSE;
  if (rows == m_nRows) return TRUE;
  // The cached first cell in view may not exist under the new count, so it is made invalid.
  m_idTopLeftCell = CCellID();
  if (rows < m_nFixedRows) m_nFixedRows = rows;
  if (m_idCurrentCell.row >= rows) SetFocusCell(-1, -1);
  int added = rows - m_nRows;
  if (added < 0) {
    // m_nRows still has its old value here. GetCell() refuses rows beyond the count, so lowering
    // it first would leave the keys of selected cells in the map.
    for (int r = rows; r < m_nRows; ++r) {
      for (int c = 0; c < m_nCols; ++c) DestroyCell(r, c);
    }
    m_nRows = rows;
  }
  bool ok = true;
  try {
    m_arRowHeights.SetSize(rows);
    if (static_cast<int>(m_RowData.size()) > rows) m_RowData.resize(rows);
    for (int r = m_nRows; r < rows; ++r) {
      m_arRowHeights[r] = UINT(m_cellDefault.GetHeight());
      GRID_ROW data(m_nCols);
      for (int c = 0; c < m_nCols; ++c) data[c].reset(CreateCell(r, c));
      m_RowData.push_back(std::move(data));
      // Counted up row by row, so m_nRows is right whenever an allocation fails. Growing from 5 to
      // 10 rows and failing on row 7 leaves 7 rows, and FALSE is returned.
      ++m_nRows;
    }
  } catch (const std::bad_alloc&) {
    AfxMessageBox("Out of memory.", MB_OK | MB_ICONSTOP);
    // Counts and arrays stay in step with the rows added so far.
    m_arRowHeights.SetSize(m_nRows);
    m_RowData.resize(m_nRows);
    ok = false;
  }
  ResetSortState();
  // The default arguments mark the whole grid modified, so a change of count counts as a
  // modification.
  SetModified();
  ResetScrollBars();
  Refresh();
  return ok;
}

BOOL CGridCtrl::SetColumnCount(int cols) {
  if (cols < 0) return FALSE;
  if (cols == m_nCols) return TRUE;
  m_idTopLeftCell = CCellID();
  if (cols < m_nFixedCols) m_nFixedCols = cols;
  if (m_idCurrentCell.col >= cols) SetFocusCell(-1, -1);
  int old = m_nCols;
  bool ok = true;
  if (cols < old) {
    // As with rows, the cells go while m_nCols still covers them, so that their selection keys go
    // too.
    for (int r = 0; r < m_nRows; ++r)
      for (int c = cols; c < old; ++c) DestroyCell(r, c);
  }
  try {
    for (int r = 0; r < m_nRows; ++r) m_RowData[r].resize(cols);
    m_arColWidths.SetSize(cols);
    m_arColumnSortTypes.SetSize(cols);
    for (int c = old; c < cols; ++c) {
      // Fixed and scrolled columns alike take their first width from the fixed-column default
      // cell.
      m_arColWidths[c] = UINT(m_cellFixedColDef.GetWidth());
      m_arColumnSortTypes[c] = GVST_TEXT;
    }
    // New cells are made with the new column count in force, so that their
    // fixed state is known.
    m_nCols = cols;
    for (int r = 0; r < m_nRows; ++r)
      for (int c = old; c < cols; ++c) m_RowData[r][c].reset(CreateCell(r, c));
  } catch (const std::bad_alloc&) {
    AfxMessageBox("Out of memory.", MB_OK | MB_ICONSTOP);
    ok = false;
  }
  m_nCols = cols;
  ResetSortState();
  SetModified();
  ResetScrollBars();
  Refresh();
  return ok;
}

BOOL CGridCtrl::SetFixedRowCount(int fixedRows) {
  if (fixedRows < 0) return FALSE;
  if (fixedRows == m_nFixedRows) return TRUE;
  ResetSelectedRange();
  // Asking for more fixed rows than there are grows the grid. m_nFixedRows is still the old count,
  // so CreateCell() does not flag the added rows and the loop below does.
  if (fixedRows > m_nRows && !SetRowCount(fixedRows)) return FALSE;
  if (m_idCurrentCell.row < fixedRows) SetFocusCell(-1, -1);
  if (fixedRows > m_nFixedRows) {
    for (int r = m_nFixedRows; r < fixedRows; ++r)
      for (int c = 0; c < m_nCols; ++c)
        if (CGridCellBase* cell = GetCell(r, c)) cell->SetState(cell->GetState() | GVIS_FIXED | GVIS_FIXEDROW);
  } else {
    for (int r = fixedRows; r < m_nFixedRows; ++r)
      for (int c = 0; c < m_nCols; ++c)
        if (CGridCellBase* cell = GetCell(r, c)) {
          // A cell that is also in a fixed column stays fixed. Going from 2 fixed rows to 1 with 1
          // fixed column, cell (1, 0) goes from 0x70 to 0x50, while cell (1, 1) goes from 0x30 to
          // 0.
          DWORD lose = c < m_nFixedCols ? GVIS_FIXEDROW : (GVIS_FIXED | GVIS_FIXEDROW);
          cell->SetState(cell->GetState() & ~lose);
        }
  }
  m_nFixedRows = fixedRows;
  Refresh();
  return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int fixedCols) {
  if (fixedCols < 0) return FALSE;
  if (fixedCols == m_nFixedCols) return TRUE;
  ResetSelectedRange();
  if (fixedCols > m_nCols && !SetColumnCount(fixedCols)) return FALSE;
  if (m_idCurrentCell.col < fixedCols) SetFocusCell(-1, -1);
  if (fixedCols > m_nFixedCols) {
    for (int r = 0; r < m_nRows; ++r)
      for (int c = m_nFixedCols; c < fixedCols; ++c)
        if (CGridCellBase* cell = GetCell(r, c)) cell->SetState(cell->GetState() | GVIS_FIXED | GVIS_FIXEDCOL);
  } else {
    for (int r = 0; r < m_nRows; ++r)
      for (int c = fixedCols; c < m_nFixedCols; ++c)
        if (CGridCellBase* cell = GetCell(r, c)) {
          // The mirror of the row case: with 1 fixed row and fixed columns going from 2 to 1, cell
          // (0, 1) goes from 0x70 to 0x30.
          DWORD lose = r < m_nFixedRows ? GVIS_FIXEDCOL : (GVIS_FIXED | GVIS_FIXEDCOL);
          cell->SetState(cell->GetState() & ~lose);
        }
  }
  m_nFixedCols = fixedCols;
  Refresh();
  return TRUE;
}

BOOL CGridCtrl::DeleteRow(int row) {
  if (row < 0 || row >= m_nRows) return FALSE;
  // Selection keys contain row numbers, and the rows below are about to move up by one, so the
  // selection is cleared first. The focus is put right further down.
  ResetSelectedRangeKeepFocus();
  for (int c = 0; c < m_nCols; ++c) DestroyCell(row, c);
  m_RowData.erase(m_RowData.begin() + row);
  m_arRowHeights.RemoveAt(row);
  --m_nRows;
  if (row < m_nFixedRows) --m_nFixedRows;
  if (row == m_idCurrentCell.row) m_idCurrentCell = CCellID();
  else if (row < m_idCurrentCell.row) --m_idCurrentCell.row;
  m_idTopLeftCell = CCellID();
  ResetScrollBars();
  ResetSortState();
  SetModified();
  return TRUE;
}

BOOL CGridCtrl::DeleteNonFixedRows() {
  // Runs from the bottom up, so a deletion does not shift the rows still to be deleted.
  for (int r = m_nRows - 1; r >= m_nFixedRows; --r) DeleteRow(r);
  return TRUE;
}

BOOL CGridCtrl::DeleteAllItems() {
  ResetSelectedRange();
  m_arColWidths.RemoveAll();
  m_arRowHeights.RemoveAll();
  m_arColumnSortTypes.RemoveAll();
  // The cells are freed here without DestroyCell(), which is why the selection maps are emptied by
  // hand.
  m_RowData.clear();
  m_SelectedCellMap.RemoveAll();
  m_PrevSelectedCellMap.RemoveAll();
  m_idCurrentCell = CCellID();
  m_nRows = m_nFixedRows = m_nCols = m_nFixedCols = 0;
  m_idTopLeftCell = CCellID();
  ResetScrollBars();
  ResetSortState();
  SetModified();
  return TRUE;
}

// ---------------------------------------------------------------------------
// Sizes

BOOL CGridCtrl::SetColumnWidth(int col, int width) {
  if (col < 0 || col >= m_nCols || width < 0) return FALSE;
  // A width of 0 hides the column: the fitting methods below pass over it and AutoSizeColumn()
  // refuses it.
  m_arColWidths[col] = UINT(width);
  ResetScrollBars();
  return TRUE;
}

BOOL CGridCtrl::SetRowHeight(int row, int height) {
  if (row < 0 || row >= m_nRows || height < 0) return FALSE;
  m_arRowHeights[row] = UINT(height);
  ResetScrollBars();
  return TRUE;
}

int CGridCtrl::GetColumnWidth(int col) const { return col < 0 || col >= m_nCols ? -1 : int(m_arColWidths[col]); }

int CGridCtrl::GetRowHeight(int row) const { return row < 0 || row >= m_nRows ? -1 : int(m_arRowHeights[row]); }

BOOL CGridCtrl::SetColumnSortType(int col, int type) {
  if (col < 0 || col >= m_arColumnSortTypes.GetSize() || type < 0) return FALSE;
  m_arColumnSortTypes[col] = UINT(type);
  return TRUE;
}

int CGridCtrl::GetColumnSortType(int col) const {
  return col < 0 || col >= m_arColumnSortTypes.GetSize() ? -1 : int(m_arColumnSortTypes[col]);
}

int CGridCtrl::GetFixedColumnWidth() const {
  int width = 0;
  for (int c = 0; c < m_nFixedCols; ++c) width += GetColumnWidth(c);
  return width;
}

int CGridCtrl::GetFixedRowHeight() const {
  int height = 0;
  for (int r = 0; r < m_nFixedRows; ++r) height += GetRowHeight(r);
  return height;
}

long CGridCtrl::GetVirtualWidth() const {
  long width = 0;
  for (int c = 0; c < m_nCols; ++c) width += long(m_arColWidths[c]);
  return width;
}

long CGridCtrl::GetVirtualHeight() const {
  long height = 0;
  for (int r = 0; r < m_nRows; ++r) height += long(m_arRowHeights[r]);
  return height;
}

BOOL CGridCtrl::AutoSizeColumn(int col, UINT style, BOOL resetScroll) {
  if (col < 0 || col >= m_nCols || GetColumnWidth(col) <= 0) return FALSE;
  if (style == 0) style = UINT(m_nAutoSizeColumnStyle);
  // With 10 rows, 1 of them fixed, GVS_HEADER measures row 0, GVS_DATA rows 1 to 9 and GVS_BOTH
  // rows 0 to 9. If the chosen rows are none, the width becomes 0.
  int first = (style & GVS_HEADER) ? 0 : m_nFixedRows;
  int last = (style & GVS_DATA) ? m_nRows - 1 : m_nFixedRows - 1;
  CDC* dc = GetSafeHwnd() ? GetDC() : nullptr;
  int width = 0;
  for (int r = first; r <= last; ++r)
    if (CGridCellBase* cell = GetCell(r, col)) width = std::max<int>(width, cell->GetCellExtent(dc).cx);
  if (dc) ReleaseDC(dc);
  m_arColWidths[col] = UINT(width);
  if (resetScroll) ResetScrollBars();
  return TRUE;
}

BOOL CGridCtrl::AutoSizeRow(int row, BOOL resetScroll) {
  if (row < 0 || row >= m_nRows || GetRowHeight(row) <= 0) return FALSE;
  CDC* dc = GetSafeHwnd() ? GetDC() : nullptr;
  int height = 0;
  for (int c = 0; c < m_nCols; ++c)
    if (CGridCellBase* cell = GetCell(row, c)) height = std::max<int>(height, cell->GetCellExtent(dc).cy);
  if (dc) ReleaseDC(dc);
  m_arRowHeights[row] = UINT(height);
  if (resetScroll) ResetScrollBars();
  return TRUE;
}

void CGridCtrl::ExpandColumnsToFit(BOOL expandFixed) {
  int first = expandFixed ? 0 : m_nFixedCols;
  if (m_nCols <= 0 || first >= m_nCols) return;
  ShowScrollBar(SB_HORZ, FALSE);
  int visible = 0;
  for (int c = first; c < m_nCols; ++c)
    if (m_arColWidths[c] > 0) ++visible;
  if (visible == 0) return;
  CRect client;
  GetClientRect(&client);
  long difference = long(client.Width()) - GetVirtualWidth();
  // With three visible columns of 100 in a client width of 400, the difference is 100, the share
  // 33 and the remainder 1, giving 134, 133 and 133. At a client width of 250 the difference is
  // -50, the share -16 and the remainder 2, giving 83, 83 and 84. Fixed columns count in the
  // virtual width even when they are not to be stretched, so the others take up the whole
  // difference.
  long share = difference / visible;
  // Widths are unsigned: a share larger than a column (shrinking a grid
  // wider than its window) stops at width 1 instead of wrapping around.
  auto add = [&](int c, long delta) {
    long width = long(m_arColWidths[c]) + delta;
    m_arColWidths[c] = UINT(std::max(width, 1L));
  };
  for (int c = first; c < m_nCols; ++c)
    if (m_arColWidths[c] > 0) add(c, share);
  long remainder = difference >= 0 ? difference % visible : (-difference) % visible;
  for (int c = first; c < m_nCols && remainder > 0; ++c, --remainder)
    if (m_arColWidths[c] > 0) add(c, difference >= 0 ? 1 : -1);
  Refresh();
  ResetScrollBars();
}

void CGridCtrl::ExpandLastColumn() {
  int last = -1;
  for (int c = m_nCols - 1; c >= 0; --c)
    if (m_arColWidths[c] > 0) {
      last = c;
      break;
    }
  if (last <= 0) return;
  ShowScrollBar(SB_HORZ, FALSE);
  CRect client;
  GetClientRect(&client);
  long difference = long(client.Width()) - GetVirtualWidth();
  // The column is widened but not narrowed: three columns of 100 in a client width of 400 make the
  // last one 200, while a grid wider than its window keeps its widths.
  if (difference > 0) {
    m_arColWidths[last] += UINT(difference);
    Refresh();
  }
  ResetScrollBars();
}

// ---------------------------------------------------------------------------
// Behaviour

void CGridCtrl::SetGridLines(int mode) {
  m_nGridLines = mode;
  Refresh();
}

void CGridCtrl::SetListMode(BOOL on) {
  ResetSelectedRange();
  ResetSortState();
  m_bListMode = on;
  // Done whichever way the mode is switched; a caller leaving list mode who wants fixed column
  // selection has to turn it on again.
  SetFixedColumnSelection(FALSE);
  Refresh();
}

CInPlaceEdit* CGridCtrl::GetInPlaceEdit() const {
  CGridCellBase* cell = GetCell(m_idCurrentCell.row, m_idCurrentCell.col);
  // Finds the editor through the focus cell, so the result is null without a focus cell or an edit
  // window. The cast requires that a cell class return a CInPlaceEdit from GetEditWnd().
  return cell ? static_cast<CInPlaceEdit*>(cell->GetEditWnd()) : nullptr;
}
