// CGridCtrl: the table control of the renaming review and the document
// update dialogs. A child window of class "MFCGridCtrl" showing rows and
// columns of cells, the first rows and columns optionally fixed.
//
// GridCtrl.cpp    model: cells, counts, sizes, states, modified tracking
// GridDraw.cpp    drawing, geometry, scrolling, printing
// GridInput.cpp   mouse, keyboard, selection, notifications
// GridSort.cpp    sorting
// GridEdit.cpp    in-place editing, clipboard, drag and drop
#pragma once

#include <memory>
#include <vector>

#include "controls/GridCell.h"
#include "controls/TitleTip.h"
#include "mfc/Collections.h"
#include "mfc/Controls.h"
#include "mfc/Ole.h"
#include "mfc/PrintInfo.h"

// Declares a window that shows a table of cells, with the records and callbacks through which it
// talks to its owner. Public calls and window messages work on the same protected fields: the rows
// of owned cells, the size arrays, the selection map, the focus cell and the mouse mode. The
// counts govern the rest, since valid addresses, array lengths and the cached first cell in view
// depend on them. Derived classes can change how cells are made, dragged, printed and edited
// through the virtual methods. The drop target and the title tip are members and live as long as
// the grid.
class CGridCtrl;
class CInPlaceEdit;

// Registration and Create() both use this name; a change made in one place alone would leave
// Create() without a window class.
#define GRIDCTRL_CLASSNAME "MFCGridCtrl"
#define IDC_INPLACE_CONTROL 8
#define GRID_TIMER_ID 513

// Grid lines.
#define GVL_NONE 0
#define GVL_HORZ 1
#define GVL_VERT 2
// The two line bits combined, 1 + 2, so horizontal and vertical lines can be tested separately
// with &.
#define GVL_BOTH 3

// Auto-size styles.
#define GVS_HEADER 1
#define GVS_DATA 2
// Header and data are separate bits, and AutoSizeColumn() tests them one by one to find its first
// and last row. A style of 0 has neither bit and there means the grid's own setting.
#define GVS_BOTH 3

// Column sort types.
#define GVST_TEXT 0
// New columns start as GVST_TEXT. SetColumnSortType() refuses negative values but takes numbers
// beyond these three.
#define GVST_NUMBER 1
#define GVST_DATE 2

// Notification codes (the list view's).
#define GVN_SELCHANGING (-100)
#define GVN_SELCHANGED (-101)
#define GVN_BEGINLABELEDIT (-105)
#define GVN_ENDLABELEDIT (-106)
#define GVN_BEGINDRAG (-109)

#ifndef ID_EDIT_COPY
// The guard looks at ID_EDIT_COPY alone, so a header that defines it earlier has to define the
// other three as well.
#define ID_EDIT_COPY 0xE122
#define ID_EDIT_CUT 0xE123
#define ID_EDIT_PASTE 0xE125
#define ID_EDIT_SELECT_ALL 0xE12A
#endif

// The notification record: the header, then the cell.
struct GridNotify {
  // Must stay the first field: WM_NOTIFY carries a pointer to an NMHDR, and the receiver casts
  // that pointer to the full record.
  NMHDR hdr;
  int iRow;
  int iColumn;
};

// What the in-place editor sends when editing ends.
struct GV_ITEM {
  int row = 0;
  int col = 0;
  // Tells the receiver which of the fields below carry a value, as a combination of the GVIF_
  // bits.
  UINT mask = 0;
  UINT nState = 0;
  UINT nFormat = 0;
  int iImage = 0;
  COLORREF crBkClr = 0;
  COLORREF crFgClr = 0;
  LPARAM lParam = 0;
  // The one field without an initial value; read it only if the sender has filled it.
  LOGFONT lfFont;
  CStringW strText;
};
#define GVIF_TEXT 0x0001
#define GVIF_PARAM 0x0004
struct GridDispInfo {
  // First for the same reason as in GridNotify, since the record travels by the address of its
  // header.
  NMHDR hdr;
  GV_ITEM item;
};

// The compare function of a sort: (cell 1, cell 2, data).
typedef int (*PFNLVCOMPARE)(LPARAM cell1, LPARAM cell2, LPARAM data);
// The cells arrive as plain LPARAM values, so a compare function has to cast them back before it
// can read them.
int CompareCellsAsText(LPARAM cell1, LPARAM cell2, LPARAM data);
int CompareCellsAsNumbers(LPARAM cell1, LPARAM cell2, LPARAM data);
int CompareCellsAsDates(LPARAM cell1, LPARAM cell2, LPARAM data);

// Called when a cell is marked modified: (grid, row, column, user data).
typedef void (*GRIDCELLMODIFIEDPROC)(CGridCtrl* grid, int row, int col, LPARAM data);

// The grid's drop target.
class CGridDropTarget : public COleDropTarget {
 public:
  // Points back at the grid that contains this object, and does not own it.
  CGridCtrl* m_pGridCtrl = nullptr;
  BOOL m_bRegistered = FALSE;

  BOOL Register(CGridCtrl* grid);
  // Has to happen before the object goes, as OLE keeps hold of a registered target. The grid's
  // destructor calls it ahead of destroying the window.
  void Revoke();
  DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  void OnDragLeave(CWnd* wnd) override;
  BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override;
  DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point) override;

 private:
  bool m_registering = false;
};

class CGridCtrl : public CWnd {
  DECLARE_DYNCREATE(CGridCtrl)
  friend class CGridCell;
  // Friendship lets the two cell classes reach the grid's protected fields, such as its colours.
  // It is not inherited, so a cell type derived from them has to use the public methods.
  friend class CGridCellBase;

 public:
  CGridCtrl(int rows = 0, int cols = 0, int fixedRows = 0, int fixedCols = 0);
  ~CGridCtrl() override;

  // The default style contains WS_CHILD, so a parent window is needed.
  BOOL Create(const RECT& rect, CWnd* parent, UINT id, DWORD style = WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VISIBLE);

  // ---- counts ---------------------------------------------------------
  int GetRowCount() const { return m_nRows; }
  int GetColumnCount() const { return m_nCols; }
  int GetFixedRowCount() const { return m_nFixedRows; }
  int GetFixedColumnCount() const { return m_nFixedCols; }
  BOOL SetRowCount(int rows = 10);
  BOOL SetColumnCount(int cols = 10);
  BOOL SetFixedRowCount(int fixedRows = 1);
  BOOL SetFixedColumnCount(int fixedCols = 1);
  BOOL DeleteRow(int row);
  // Keeps the fixed rows and the columns with their widths, whereas DeleteAllItems() also drops
  // those and sets the four counts to 0.
  BOOL DeleteNonFixedRows();
  BOOL DeleteAllItems();
  // The result goes straight into a unique_ptr in the row store, so an override must return an
  // object made with new that nothing else owns, or null for an empty slot.
  virtual CGridCellBase* CreateCell(int row, int col);
  // An override should still call this version, which keeps the selection map in step and frees
  // the cell.
  virtual void DestroyCell(int row, int col);
  void SetDefCellClass(CRuntimeClass* cls);

  // ---- cells ----------------------------------------------------------
  CGridCellBase* GetCell(int row, int col) const;
  // Row and column are checked against the counts, not the store, so a valid address can still
  // have no cell.
  BOOL IsValid(int row, int col) const { return row >= 0 && row < m_nRows && col >= 0 && col < m_nCols; }
  BOOL IsValid(const CCellID& cell) const { return IsValid(cell.row, cell.col); }
  BOOL IsValid(const CellRange& range) const;
  BOOL SetItemText(int row, int col, LPCSTR text);
  BOOL SetItemTextW(int row, int col, LPCWSTR text);
  CStringW GetItemText(int row, int col) const;
  BOOL SetItemState(int row, int col, UINT state);
  UINT GetItemState(int row, int col) const;
  BOOL SetItemBkColor(int row, int col, COLORREF color = CLR_DEFAULT);
  BOOL SetItemTextColor(int row, int col, COLORREF color = CLR_DEFAULT);
  BOOL SetItemFormat(int row, int col, UINT format);
  BOOL IsCellEditable(int row, int col) const;
  BOOL IsCellEditable(const CCellID& cell) const { return IsCellEditable(cell.row, cell.col); }
  // Does not check the address. The address (-1, -1) counts as fixed, since -1 is below even a
  // fixed count of 0.
  BOOL IsCellFixed(int row, int col) const { return row < m_nFixedRows || col < m_nFixedCols; }
  void SetModified(BOOL modified = TRUE, int row = -1, int col = -1);
  BOOL GetModified(int row = -1, int col = -1) const;
  // The callback and its data are replaced together, so one never runs with the data of another. A
  // null callback turns the calls off.
  void SetCellModifiedCallback(GRIDCELLMODIFIEDPROC proc, LPARAM data) {
    m_pfnCellModified = proc;
    m_lCellModifiedData = data;
  }
  CGridDefaultCell* GetDefaultCell(BOOL fixedRow, BOOL fixedCol) const;

  // ---- sizes ----------------------------------------------------------
  BOOL SetColumnWidth(int col, int width);
  BOOL SetRowHeight(int row, int height);
  int GetColumnWidth(int col) const;
  int GetRowHeight(int row) const;
  BOOL SetColumnSortType(int col, int type);
  int GetColumnSortType(int col) const;
  int GetFixedColumnWidth() const;
  int GetFixedRowHeight() const;
  long GetVirtualWidth() const;
  long GetVirtualHeight() const;
  // Pass FALSE for resetScroll when sizing several columns in a row, then call ResetScrollBars()
  // once at the end.
  BOOL AutoSizeColumn(int col, UINT autoSizeStyle = 0, BOOL resetScroll = TRUE);
  BOOL AutoSizeRow(int row, BOOL resetScroll = TRUE);
  void ExpandColumnsToFit(BOOL expandFixed = TRUE);
  void ExpandLastColumn();

  // ---- behaviour ------------------------------------------------------
  void SetGridLines(int mode);
  int GetGridLines() const { return m_nGridLines; }
  void SetEditable(BOOL on = TRUE) { m_bEditable = on; }
  BOOL IsEditable() const { return m_bEditable; }
  void EnableDragAndDrop(BOOL on = TRUE) { m_bAllowDragAndDrop = on; }
  BOOL GetDragAndDrop() const { return m_bAllowDragAndDrop; }
  void SetListMode(BOOL on = TRUE);
  BOOL GetListMode() const { return m_bListMode; }
  void SetSingleRowSelection(BOOL on = TRUE) { m_bSingleRowSelection = on; }
  BOOL GetSingleRowSelection() const { return m_bSingleRowSelection; }
  void SetSingleColSelection(BOOL on = TRUE) { m_bSingleColSelection = on; }
  void SetAllowDraw(BOOL on = TRUE) { m_bAllowDraw = on; }
  BOOL GetAllowDraw() const { return m_bAllowDraw; }
  // SetItemState() takes a key out of the selection map only while m_bEnableSelection is set, so
  // the selection has to be cleared before the flag goes off.
  void EnableSelection(BOOL on = TRUE) {
    ResetSelectedRange();
    m_bEnableSelection = on;
    ResetSelectedRange();
  }
  BOOL IsSelectable() const { return m_bEnableSelection; }
  void SetFixedColumnSelection(BOOL on) { m_bFixedColumnSelection = on; }
  BOOL GetFixedColumnSelection() const { return m_bFixedColumnSelection; }
  void SetFixedRowSelection(BOOL on) { m_bFixedRowSelection = on; }
  void SetSortOnHeaderClick(BOOL on = TRUE) { m_bSortOnClick = on; }
  BOOL GetSortOnHeaderClick() const { return m_bSortOnClick; }
  void SetHandleTabKey(BOOL on = TRUE) { m_bHandleTabKey = on; }
  void SetDoubleBuffering(BOOL on = TRUE) { m_bDoubleBuffer = on; }
  void EnableTips(BOOL on = TRUE) { m_bTitleTips = on; }
  BOOL GetTips() const { return m_bTitleTips; }
  void SetPrintToScale(BOOL on) { m_bPrintToScale = on; }
  void EnableHiddenColUnhide(BOOL on = TRUE) { m_bHiddenColUnhide = on; }
  void EnableHiddenRowUnhide(BOOL on = TRUE) { m_bHiddenRowUnhide = on; }
  void EnableColumnHide(BOOL on = TRUE) { m_bAllowColHide = on; }
  void EnableRowHide(BOOL on = TRUE) { m_bAllowRowHide = on; }
  void SetTrackFocusCell(BOOL on) { m_bTrackFocusCell = on; }
  void SetFrameFocusCell(BOOL on) { m_bFrameFocus = on; }
  void SetAutoSizeStyle(int style = GVS_BOTH) { m_nAutoSizeColumnStyle = style; }
  void SetRowResize(BOOL on = TRUE) { m_bAllowRowResize = on; }
  void SetColumnResize(BOOL on = TRUE) { m_bAllowColumnResize = on; }
  // The colour setters from here on just store the value. Call Refresh() to have it shown, unlike
  // with SetGridLines(), which refreshes by itself.
  void SetGridLineColor(COLORREF color) { m_crGridLineColour = color; }
  COLORREF GetGridLineColor() const { return m_crGridLineColour; }
  void SetGridBkColor(COLORREF color) { m_crGridBkColour = color; }
  COLORREF GetGridBkColor() const { return m_crGridBkColour; }
  void SetTitleTipTextClr(COLORREF color) { m_crTTipFgClr = color; }
  void SetTitleTipBackClr(COLORREF color) { m_crTTipBackClr = color; }
  // Windows reports UINT_MAX when a notch should scroll a whole page, which comes out here as -1.
  int GetMouseWheelLines() const { return int(m_nRowsPerWheelNotch); }
  CTitleTip& GetTitleTip() { return m_TitleTip; }
  CInPlaceEdit* GetInPlaceEdit() const;
  CGridDropTarget& GetDropTarget() { return m_DropTarget; }

  // ---- selection and focus (GridInput.cpp) ----------------------------
  CCellID GetFocusCell() const { return m_idCurrentCell; }
  CCellID SetFocusCell(CCellID cell);
  // SetFocusCell(-1, -1) is how the grid drops its focus cell, for instance before the row or
  // column holding it goes.
  CCellID SetFocusCell(int row, int col) { return SetFocusCell(CCellID(row, col)); }
  CellRange GetSelectedCellRange() const;
  void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, BOOL forceRepaint = FALSE,
                        BOOL selectCells = TRUE);
  void SetSelectedRange(const CellRange& range, BOOL forceRepaint = FALSE, BOOL selectCells = TRUE) {
    SetSelectedRange(range.GetMinRow(), range.GetMinCol(), range.GetMaxRow(), range.GetMaxCol(), forceRepaint,
                     selectCells);
  }
  void ResetSelectedRange();
  BOOL IsCellSelected(int row, int col) const;
  // Counts the map's keys and not the cells' flags. The number is right as long as the selected
  // bit is changed through SetItemState() and not on the cell directly.
  int GetSelectedCount() const { return int(m_SelectedCellMap.GetCount()); }
  void SelectAllCells();
  void SelectCells(CCellID cell, BOOL forceRedraw = FALSE, BOOL selectCells = TRUE);
  void SelectRows(CCellID cell, BOOL forceRedraw = FALSE, BOOL selectCells = TRUE);
  void SelectColumns(CCellID cell, BOOL forceRedraw = FALSE, BOOL selectCells = TRUE);
  void OnSelecting(const CCellID& cell);
  LRESULT SendMessageToParent(int row, int col, int code) const;
  BOOL MouseOverColumnResizeArea(CPoint point);
  BOOL MouseOverRowResizeArea(CPoint point);
  // Returned as int because the enumeration of modes is protected and callers outside cannot name
  // it.
  int GetMouseMode() const { return m_MouseMode; }

  // ---- drawing, geometry, scrolling (GridDraw.cpp) --------------------
  BOOL RedrawCell(int row, int col, CDC* dc = nullptr);
  BOOL RedrawCell(const CCellID& cell, CDC* dc = nullptr) { return RedrawCell(cell.row, cell.col, dc); }
  BOOL InvalidateCell(int row, int col);
  BOOL GetCellOrigin(int row, int col, LPPOINT point);
  BOOL GetCellRect(int row, int col, LPRECT rect);
  BOOL GetCellRect(const CCellID& cell, LPRECT rect) { return GetCellRect(cell.row, cell.col, rect); }
  BOOL GetTextRect(int row, int col, LPRECT rect);
  CCellID GetCellFromPoint(CPoint point, BOOL allowFixedCellCheck = TRUE);
  CCellID GetTopLeftNonFixedCell(BOOL forceRecalculation = FALSE);
  CellRange GetVisibleNonFixedCellRange(LPRECT rect = nullptr, BOOL forceRecalculation = FALSE);
  BOOL IsCellVisible(int row, int col);
  BOOL IsCellVisible(const CCellID& cell) { return IsCellVisible(cell.row, cell.col); }
  void EnsureVisible(int row, int col);
  void EnsureVisible(const CCellID& cell) { EnsureVisible(cell.row, cell.col); }
  void ResetScrollBars();
  BOOL SetScrollPos32(int bar, int pos, BOOL redraw = TRUE);
  int GetScrollPos32(int bar, BOOL getTrackPos = FALSE);
  // Bit 1 of m_nBarState stands for the horizontal bar and bit 2 for the vertical one, so 3 means
  // that both are shown.
  BOOL IsVisibleVScroll() const { return (m_nBarState & 2) != 0; }
  BOOL IsVisibleHScroll() const { return (m_nBarState & 1) != 0; }
  void Refresh();

  // ---- printing (GridDraw.cpp) -----------------------------------------
  // Prints the grid to a PDF file: OnBeginPrinting, OnPrint for each page,
  // OnEndPrinting. False when the file cannot be written.
  BOOL PrintToPdf(LPCSTR pdfPath);
  void SetShadedPrintOut(BOOL on = TRUE) { m_bShadedPrintOut = on; }

  // ---- sorting (GridSort.cpp) ------------------------------------------
  BOOL SortOnColumn(int col, BOOL ascending, LPARAM data = 0);
  BOOL SortOnColumnWith(PFNLVCOMPARE compare, int col, BOOL ascending, LPARAM data = 0);
  BOOL QuickSortRows(PFNLVCOMPARE compare, int col, BOOL ascending, LPARAM data, int low, int high);
  int GetSortColumn() const { return m_nSortColumn; }
  BOOL GetSortAscending() const { return m_bAscending; }
  void SetSortColumn(int col);

  // ---- editing (GridEdit.cpp) -----------------------------------------
  void ValidateAndSetCellText(int row, int col, LPCWSTR text);

  // ---- virtual operations, in the class's slot order -------------------
  virtual void ClearSelectedText();
  // The caller owns the returned data source; the unique_ptr frees it unless it is released to
  // another owner.
  virtual std::unique_ptr<COleDataSource> CopySelectionToDataSource();
  virtual BOOL PasteFromDataObject(CCellID cell, COleDataObject* data, BOOL selectPasted);
  virtual void OnBeginDrag();
  virtual DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keyState, CPoint point);
  virtual DROPEFFECT OnDragOver(COleDataObject* data, DWORD keyState, CPoint point);
  virtual void OnDragLeave();
  virtual BOOL OnDrop(COleDataObject* data, DROPEFFECT effect, CPoint point);
  virtual void OnEditCut();
  virtual void OnEditCopy();
  virtual void OnEditPaste();
  virtual void OnEditSelectAll();
  virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
  virtual void OnPrint(CDC* dc, CPrintInfo* info);
  virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
  // The row, the rectangle and the first flag are references, so what this method changes in them
  // carries over to the caller's next step.
  virtual void PrintFixedRowCells(int startCol, int stopCol, int& row, CRect& rect, CDC* dc, BOOL& first);
  virtual void PrintColumnHeadings(CDC* dc, CPrintInfo* info);
  virtual void PrintHeader(CDC* dc, CPrintInfo* info);
  virtual void PrintFooter(CDC* dc, CPrintInfo* info);
  virtual void PrintFixedColumnCells(CDC* dc, CPrintInfo* info);
  // As with the copied data source, the image list belongs to the caller; the hot spot comes back
  // through the pointer.
  virtual std::unique_ptr<CImageList> CreateDragImage(CPoint* hotSpot);
  virtual void OnFixedColumnClick(CCellID& cell);
  virtual void OnFixedRowClick(CCellID& cell);
  virtual void OnEditCell(int row, int col, CPoint point, UINT ch);
  // The text is passed by value, so it stays intact even if the edit window it came from is
  // destroyed during the call.
  virtual void OnEndEditCell(int row, int col, CStringW text);
  virtual BOOL ValidateEdit(int row, int col, LPCWSTR text);
  virtual void EndEditing();
  virtual void OnDraw(CDC* dc);

  // ---- messages -------------------------------------------------------
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnRButtonUp(UINT flags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnCaptureChanged(CWnd* wnd);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnSysKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg LRESULT OnImeChar(WPARAM ch, LPARAM flags);
  afx_msg LRESULT OnSetFont(WPARAM font, LPARAM redraw);
  afx_msg LRESULT OnGetFont(WPARAM, LPARAM);
  afx_msg LRESULT OnSysColorChange(WPARAM, LPARAM);
  afx_msg void OnEndInPlaceEdit(NMHDR* header, LRESULT* result);
  // A person's edit of one cell from the scripted responder.
  afx_msg LRESULT OnUserSetText(WPARAM cell, LPARAM text);
  // Command-update answers without a CCmdUI (the rules of the Edit menu).
  BOOL CanCopy() const;
  BOOL CanCut() const;
  BOOL CanPaste() const;
  BOOL CanSelectAll() const { return m_bEnableSelection; }

 protected:
  // Leads to Initialise(), so a grid attached to an existing window gets the same setup as one
  // made by Create().
  void PreSubclassWindow() override;
  DECLARE_MESSAGE_MAP()

  // Mouse modes.
  enum eMouseModes {
    // One mode holds at a time, in m_MouseMode. Being 0, this is the state at rest with which a
    // new grid starts.
    MOUSE_NOTHING,
    MOUSE_SELECT_ALL,
    MOUSE_SELECT_COL,
    MOUSE_SELECT_ROW,
    MOUSE_SELECT_CELLS,
    MOUSE_SCROLLING_CELLS,
    MOUSE_OVER_ROW_DIVIDE,
    MOUSE_SIZING_ROW,
    MOUSE_OVER_COL_DIVIDE,
    MOUSE_SIZING_COL,
    MOUSE_PREPARE_EDIT,
    MOUSE_PREPARE_DRAG,
    MOUSE_DRAGGING
  };

  static BOOL RegisterWindowClass();
  void Initialise();
  void ResetSortState();
  void EraseBkgnd(CDC* dc);
  void Scroll(int bar, UINT code, UINT thumb);
  // Stores an edited or pasted text; when the cell or the owner refuses it
  // the old text, the cell's state and the grid's flag are put back.
  void StoreEditedText(int row, int col, const CStringW& old, const CStringW& text);
  void InvertBand(CPoint point, bool vertical);
  void MoveFocusByKey(UINT key, CCellID next, bool shift, bool wrappedTab, int wrapDirection);
  CCellID NextCellForKey(UINT key, bool ctrl, bool* wrapped, int* wrapDirection);
  CellRange PrintRange() const;
  // For callers that correct the focus themselves, as DeleteRow() does after its rows have moved
  // up.
  void ResetSelectedRangeKeepFocus();

  // Cells.
  using GRID_ROW = std::vector<std::unique_ptr<CGridCellBase>>;
  // Indexed by row, then column, and the owner of the cells; an empty pointer is a slot without a
  // cell. Deleting a row erases one element here, while a change of the column count has to resize
  // each row.
  std::vector<GRID_ROW> m_RowData;
  CRuntimeClass* m_pRtcDefault = nullptr;
  // Members are destroyed in reverse order, so these would go before m_RowData. The destructor
  // empties the store first, so no stored cell outlives them.
  CGridDefaultCell m_cellDefault, m_cellFixedColDef, m_cellFixedRowDef, m_cellFixedRowColDef;

  // Counts and sizes.
  int m_nRows = 0, m_nFixedRows = 0, m_nCols = 0, m_nFixedCols = 0;
  // The lengths follow m_nRows and m_nCols, and the summing methods index up to those counts
  // without further checks, so counts and arrays must change together. The entries are unsigned: a
  // subtraction below zero would wrap round to a huge size.
  CUIntArray m_arRowHeights, m_arColWidths;
  // One entry for each column. The sort type methods check against this array's own length instead
  // of m_nCols.
  CUIntArray m_arColumnSortTypes;

  // Colours.
  COLORREF m_crWindowText, m_crWindowColour, m_cr3DFace, m_crShadow;
  COLORREF m_crGridBkColour, m_crGridLineColour;
  // CLR_DEFAULT means that no tip colour has been chosen.
  COLORREF m_crTTipBackClr = CLR_DEFAULT, m_crTTipFgClr = CLR_DEFAULT;

  // Flags.
  int m_nGridLines = GVL_BOTH;
  BOOL m_bEditable = TRUE;
  BOOL m_bModified = FALSE;
  BOOL m_bAllowDragAndDrop = FALSE;
  BOOL m_bListMode = FALSE;
  BOOL m_bSingleRowSelection = FALSE;
  BOOL m_bSingleColSelection = FALSE;
  BOOL m_bAllowDraw = TRUE;
  BOOL m_bEnableSelection = TRUE;
  BOOL m_bFixedColumnSelection = TRUE;
  BOOL m_bFixedRowSelection = TRUE;
  BOOL m_bSortOnClick = FALSE;
  BOOL m_bHandleTabKey = TRUE;
  BOOL m_bDoubleBuffer = TRUE;
  BOOL m_bTitleTips = TRUE;
  BOOL m_bPrintToScale = FALSE;
  BOOL m_bHiddenColUnhide = TRUE;
  BOOL m_bHiddenRowUnhide = TRUE;
  BOOL m_bAllowColHide = TRUE;
  BOOL m_bAllowRowHide = TRUE;
  BOOL m_bTrackFocusCell = TRUE;
  BOOL m_bFrameFocus = TRUE;
  // Stands in when AutoSizeColumn() is called with style 0.
  int m_nAutoSizeColumnStyle = GVS_BOTH;
  BOOL m_bAllowRowResize = TRUE;
  BOOL m_bAllowColumnResize = TRUE;

  // Callback.
  GRIDCELLMODIFIEDPROC m_pfnCellModified = nullptr;
  // Handed back to the callback unchanged; the grid does not look into it or free what it may
  // point to.
  LPARAM m_lCellModifiedData = 0;

  // Selection and focus. The maps are keyed by (row, column) as a 64-bit
  // value so that no two cells share a key however large the grid grows.
  CMap<ULONGLONG, ULONGLONG, CCellID, CCellID&> m_SelectedCellMap, m_PrevSelectedCellMap;
  // The column fills the upper 32 bits and the row the lower ones: row 2, column 3 gives 3 *
  // 4294967296 + 2 = 12884901890. The casts to UINT keep a negative row from spreading its sign
  // over the column half.
  static ULONGLONG SelectionKey(int row, int col) { return (ULONGLONG(UINT(col)) << 32) | UINT(row); }
  // These start at (-1, -1) through the default constructor, which stands for no cell.
  CCellID m_idCurrentCell, m_LeftClickDownCell, m_SelectionStartCell, m_LastDragOverCell;

  // Sorting.
  BOOL m_bAscending = TRUE;
  // -1 means that the rows are not known to be in order. An edit in the sorted column or a change
  // of the row or column count puts it back to that.
  int m_nSortColumn = -1;

  // Mouse.
  int m_MouseMode = MOUSE_NOTHING;
  BOOL m_bLMouseButtonDown = FALSE;
  BOOL m_bRMouseButtonDown = FALSE;
  CPoint m_LeftClickDownPoint, m_LastMousePoint;
  UINT_PTR m_nTimerID = 0;
  int m_nTimerInterval = 25;
  int m_nResizeCaptureRange = 3;
  // A fallback, replaced in the constructor when the system's own setting can be read.
  UINT m_nRowsPerWheelNotch = 3;

  // Scrolling.
  int m_nVScrollMax = 0, m_nHScrollMax = 0;
  int m_nBarState = 0;
  // Remembers the first scrolled cell in view. Changes of the row or column count set it to (-1,
  // -1), because an old address may then name another cell or none.
  CCellID m_idTopLeftCell;
  bool m_bInSize = false;
  bool m_bInitialised = false;

  // Printing.
  BOOL m_bShadedPrintOut = TRUE;
  int m_nHeaderHeight = 2, m_nFooterHeight = 2, m_nLeftMargin = 4, m_nRightMargin = 4;
  int m_nTopMargin = 1, m_nBottomMargin = 1, m_nGap = 1;
  CFont m_PrinterFont;
  CSize m_CharSize, m_PaperSize, m_LogicalPageSize;
  int m_nPageHeight = 0, m_nPageWidth = 0, m_nPageMultiplier = 1;
  int m_nPrintColumn = 0, m_nCurrPrintRow = 0, m_nNumPages = 0;

  // Parts.
  CTitleTip m_TitleTip;
  CGridDropTarget m_DropTarget;
  // Not freed by the grid's destructor, so whoever supplies the list has to keep it alive and
  // release it.
  CImageList* m_pImageList = nullptr;

 private:
  // Steps of a left-button press.
  bool SettleClickOnCell(UINT flags, CPoint point);
  void EnterDividerModeAt(CPoint point);
  bool BeginColumnSizing(CPoint point, const CRect& client, const CRect& visible);
  bool BeginRowSizing(CPoint point, const CRect& client, const CRect& visible);
  void BeginClickSelection(UINT flags);
  // Steps of a release and of a move of the mouse.
  void FinishSizing(CPoint point, bool column);
  void TrackPressedMove(CPoint point);
  void TrackHover(CPoint point);
  // Steps of changing the selected range.
  void RedrawSelectionCell(int row, int col, CDC* dc, BOOL forceRepaint);
  void DeselectForRange(const CellRange& wanted, CDC* dc, BOOL forceRepaint);

  // Steps of painting: what is in view and where, then cells and lines.
  struct PaintArea {
    // Held in one record that is handed as const to the three drawing steps, so that header cells,
    // scrolled cells and grid lines work from the same figures and meet at the same edges.
    CRect clip, visible;
    int fixedWidth = 0, fixedHeight = 0;
    int minRow = 0, minCol = 0, maxRow = 0, maxCol = 0;
  };
  void DrawCellAt(CDC* dc, int row, int col, const CRect& rect);
  void DrawHeaderCells(CDC* dc, const PaintArea& area);
  void DrawScrolledCells(CDC* dc, const PaintArea& area);
  void DrawGridLines(CDC* dc, const PaintArea& area);
  // Steps of printing a page.
  void FindPrintPageStart(int page);
  void PrintBodyCells(CDC* dc);
  // Steps of scrolling.
  int ScrollLineStep(bool vert, bool forward, int first);
  void ScrollToThumb(int bar, UINT thumb, int pos, const CCellID& topLeft, const CRect& moved);

  // Steps of choosing the cell a key moves to.
  int FirstVisibleScrolledColumn();
  int LastVisibleScrolledColumn();
  // The results come back through the pointers. The wrapped flag and its direction have the same
  // form as the outputs of NextCellForKey(), and MoveFocusByKey() takes the like as inputs.
  void StepAcrossForKey(UINT key, CCellID* next, bool* wrapped, int* wrapDirection);
  void StepByPageForKey(UINT key, CCellID* next);
  void JumpHomeOrEndForKey(UINT key, bool ctrl, CCellID* next);

  friend class CGridDropTarget;
  // Gives the in-place editor access to the protected members, as the line above does for the drop
  // target.
  friend class CInPlaceEdit;
};
