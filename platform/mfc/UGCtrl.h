// A small stand-in for the third-party grid kit that dialogs derive their
// tables from: a child window of cells with a heading row and a row-number
// heading column, drop-list, text and masked-number cells, read-only cells,
// multiple selection with whole-row highlight, sorting through the
// derived class's comparison, and the notifications derived classes
// override. It draws through the window layer and takes the responder's
// input: a text set into a cell (row and column from 0) clicks the cell and
// types or picks the text; "select" with an index clicks that row's number.
//
// Cells are addressed (column, row); column -1 is the row-number heading
// column, row -1 the heading row.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "base/CString.h"
#include "mfc/GdiObjects.h"
#include "mfc/Wnd.h"

#define UG_SUCCESS 0
#define UG_ERROR 1

// Cell types.
#define UGCT_NORMAL 0
#define UGCT_DROPLIST 1

// Cell data types.
#define UGCELLDATA_STRING 1
#define UGCELLDATA_NUMBER 2
#define UGCELLDATA_BOOL 3
#define UGCELLDATA_TIME 4
#define UGCELLDATA_CURRENCY 5

// Parts of the grid (OnGetDefBackColor).
#define UG_GRID 1
#define UG_TOPHEADING 2
#define UG_SIDEHEADING 3
#define UG_CORNERBUTTON 4

// Multiple selection.
#define UG_MULTISELECT_OFF 0
#define UG_MULTISELECT_CELL 1
#define UG_MULTISELECT_ROW 2

// Sort flags.
#define UG_SORT_ASCENDING 0
#define UG_SORT_DESCENDING 1

class CUGCell;

// Turns a cell's value into the text shown.
class CUGCellFormat {
 public:
  virtual ~CUGCellFormat() = default;
  virtual void ApplyDisplayFormat(CUGCell* cell);
};

class CUGCell {
 public:
  int SetText(LPCSTR text);
  LPCSTR GetText() const { return m_text; }
  int GetTextLength() const { return m_text.GetLength(); }
  bool HasText() const { return m_hasText; }
  int SetNumber(double number);
  double GetNumber() const { return m_number; }
  int SetBool(BOOL value);
  BOOL GetBool() const { return m_number != 0; }
  int SetDataType(int type) {
    m_dataType = type;
    return UG_SUCCESS;
  }
  int GetDataType() const { return m_dataType; }
  int SetCellType(int type) {
    m_cellType = type;
    return UG_SUCCESS;
  }
  int GetCellType() const { return m_cellType; }
  // A drop list's choices: one text with "\n" after every choice.
  int SetLabelText(LPCSTR text) {
    m_label = text ? text : "";
    return UG_SUCCESS;
  }
  LPCSTR GetLabelText() const { return m_label; }
  // Input mask: "0" a required digit, "9" an optional digit, any other
  // character itself.
  int SetMask(LPCSTR mask) {
    m_mask = mask ? mask : "";
    return UG_SUCCESS;
  }
  LPCSTR GetMask() const { return m_mask; }
  int SetReadOnly(BOOL on) {
    m_readOnly = on != FALSE;
    return UG_SUCCESS;
  }
  BOOL GetReadOnly() const { return m_readOnly; }
  int SetTextColor(COLORREF c) {
    m_textColor = c;
    return UG_SUCCESS;
  }
  COLORREF GetTextColor() const { return m_textColor; }
  int SetHTextColor(COLORREF c) {
    m_hTextColor = c;
    return UG_SUCCESS;
  }
  COLORREF GetHTextColor() const { return m_hTextColor; }
  int SetBackColor(COLORREF c) {
    m_backColor = c;
    return UG_SUCCESS;
  }
  COLORREF GetBackColor() const { return m_backColor; }
  int SetHBackColor(COLORREF c) {
    m_hBackColor = c;
    return UG_SUCCESS;
  }
  COLORREF GetHBackColor() const { return m_hBackColor; }
  int SetFormatClass(CUGCellFormat* format) {
    m_format = format;
    return UG_SUCCESS;
  }
  CUGCellFormat* GetFormatClass() const { return m_format; }
  // The choices of a drop list, in order.
  std::vector<CStringA> Choices() const;

 private:
  CStringA m_text;
  bool m_hasText = false;
  double m_number = 0;
  int m_dataType = UGCELLDATA_STRING;
  int m_cellType = UGCT_NORMAL;
  CStringA m_label;
  CStringA m_mask;
  bool m_readOnly = false;
  COLORREF m_textColor = RGB(0, 0, 0);
  COLORREF m_hTextColor = RGB(255, 255, 255);
  COLORREF m_backColor = RGB(255, 255, 255);
  COLORREF m_hBackColor = RGB(0, 0, 128);
  CUGCellFormat* m_format = nullptr;
};

class CUGCtrl : public CWnd {
 public:
  CUGCtrl();
  ~CUGCtrl() override;

  // Creates the grid in place of the dialog control `id` (which is hidden)
  // and runs OnSetup.
  int AttachGrid(CWnd* parent, UINT id);
  BOOL CreateGrid(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // ---- layout ----------------------------------------------------------
  int SetNumberCols(int cols);
  int GetNumberCols() const { return int(m_widths.size()); }
  int SetNumberRows(long rows);
  long GetNumberRows() const { return long(m_rows.size()); }
  int AppendRow();
  int DeleteRow(long row);
  int SetColWidth(int col, int width);
  int GetColWidth(int col, int* width) const;
  int GetColWidth(int col) const;
  int SetSH_Width(int width) {
    m_sideWidth = width;
    return UG_SUCCESS;
  }
  int GetSH_Width() const { return m_sideWidth; }
  int SetTH_Height(int height) {
    m_topHeight = height;
    return UG_SUCCESS;
  }
  int GetTH_Height() const { return m_topHeight; }
  int SetDefRowHeight(int height) {
    m_rowHeight = height;
    return UG_SUCCESS;
  }
  int GetDefRowHeight() const { return m_rowHeight; }

  // ---- cells -----------------------------------------------------------
  int GetCell(int col, long row, CUGCell* cell) const;
  // Stores a cell; OnSetCell hears of it first.
  int SetCell(int col, long row, CUGCell* cell);
  int GetGridDefault(CUGCell* cell) const {
    *cell = m_gridDefault;
    return UG_SUCCESS;
  }
  int SetGridDefault(CUGCell* cell) {
    m_gridDefault = *cell;
    return UG_SUCCESS;
  }
  int GetHeadingDefault(CUGCell* cell) const {
    *cell = m_headingDefault;
    return UG_SUCCESS;
  }
  int SetHeadingDefault(CUGCell* cell) {
    m_headingDefault = *cell;
    return UG_SUCCESS;
  }
  int QuickSetText(int col, long row, LPCSTR text);
  int QuickGetText(int col, long row, CStringA* text) const;
  LPCSTR QuickGetText(int col, long row) const;
  int QuickSetNumber(int col, long row, double number);
  int QuickSetCellType(int col, long row, int type);
  int QuickSetLabelText(int col, long row, LPCSTR text);
  int QuickSetMask(int col, long row, LPCSTR mask);
  int QuickSetReadOnly(int col, long row, BOOL on);
  int QuickSetTextColor(int col, long row, COLORREF c);
  int QuickSetHTextColor(int col, long row, COLORREF c);
  int QuickSetBackColor(int col, long row, COLORREF c);
  // The text a cell shows (after its format).
  CStringA GetDisplayText(int col, long row) const;

  // ---- current cell and selection ---------------------------------------
  int GotoCell(int col, long row);
  int GotoRow(long row) { return GotoCell(m_currentCol < 0 ? 0 : m_currentCol, row); }
  int GetCurrentCol() const { return m_currentCol; }
  long GetCurrentRow() const { return m_currentRow; }
  int SetMultiSelectMode(int mode) {
    m_multiSelect = mode;
    return UG_SUCCESS;
  }
  int SetHighlightRow(BOOL on) {
    m_highlightRow = on != FALSE;
    return UG_SUCCESS;
  }
  int SetCurrentCellMode(int mode) {
    m_currentCellMode = mode;
    return UG_SUCCESS;
  }
  int SelectRange(int startCol, long startRow, int endCol, long endRow);
  int ClearSelections();
  // The first selected cell (top row first); UG_ERROR when none is.
  int EnumFirstSelected(int* col, long* row) const;
  BOOL IsSelected(int col, long row) const;
  bool IsRowSelected(long row) const;

  // ---- editing and sorting ----------------------------------------------
  // Starts editing a cell; the text then comes from the person (the
  // responder). UG_ERROR for a read-only cell or one out of range.
  int StartEdit(int col, long row, int key);
  int SortBy(int col, int flags = UG_SORT_ASCENDING);
  void RedrawAll();

  // ---- notifications ----------------------------------------------------
  virtual void OnSetup() {}
  virtual void OnLClicked(int /*col*/, long /*row*/, int /*updn*/, RECT* /*rect*/, POINT* /*point*/,
                          int /*processed*/) {}
  virtual void OnSH_LClicked(int /*col*/, long /*row*/, int /*updn*/, RECT* /*rect*/, POINT* /*point*/,
                             BOOL /*processed*/) {}
  virtual void OnSetCell(int /*col*/, long /*row*/, CUGCell* /*cell*/) {}
  virtual int OnSortEvaluate(CUGCell* cell1, CUGCell* cell2, int flags);
  virtual COLORREF OnGetDefBackColor(int section);
  virtual void OnDrawFocusRect(CDC* dc, RECT* rect);

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  int m_currentCellMode = 1;

 private:
  CUGCell* CellAt(int col, long row);
  const CUGCell* CellAt(int col, long row) const;
  bool HitTest(POINT p, int* col, long* row, RECT* cell) const;
  RECT CellRect(int col, long row) const;
  void MouseButton(POINT p, int updn);
  bool PersonSetsCell(int col, long row, const CStringA& text);
  bool PersonClicksRowNumber(long row);
  void Paint();

  std::vector<std::vector<CUGCell>> m_rows;
  std::vector<CUGCell> m_topHeading;
  std::vector<CUGCell> m_sideHeading;
  CUGCell m_corner;
  std::vector<int> m_widths;
  CUGCell m_gridDefault;
  CUGCell m_headingDefault;
  int m_sideWidth = 30;
  int m_topHeight = 20;
  int m_rowHeight = 20;
  int m_currentCol = -1;
  long m_currentRow = -1;
  int m_multiSelect = UG_MULTISELECT_OFF;
  bool m_highlightRow = false;
  std::set<std::pair<long, int>> m_selected;  // (row, col)
  int m_editCol = -1;
  long m_editRow = -1;
  HFONT m_font = nullptr;  // not owned
};
