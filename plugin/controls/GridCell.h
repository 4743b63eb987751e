// The grid's cells: addresses, ranges, the cell base class, the ordinary
// cell and the default cells that supply what a cell leaves at default.
#pragma once

#include <memory>

#include "base/CString.h"
#include "mfc/GdiObjects.h"
#include "mfc/Object.h"
#include "mfc/Wnd.h"

// Supplies the grid with its cells: value types for an address and a range, and three cell classes
// built one on another. The base class stores just a state word and answers the other questions
// with neutral values, so a cell type overrides no more than it keeps. The ordinary cell adds
// text, image, data, format, colours, font and margin, with links to its grid and its edit window.
// The default cell adds a size and a style, and the grid holds four of them as sources of starting
// values. The grid writes the selected, fixed and modified bits of the state word, and the cell's
// own tests read them back.
class CGridCtrl;

// Cell state bits.
#define GVIS_FOCUSED 0x0001
// The flags are single bits, so a state is an OR of them. A cell in both a fixed row and a fixed
// column has GVIS_FIXED, GVIS_FIXEDROW and GVIS_FIXEDCOL: 0x0010 + 0x0020 + 0x0040 = 0x0070.
#define GVIS_SELECTED 0x0002
#define GVIS_DROPHILITED 0x0004
#define GVIS_READONLY 0x0008
#define GVIS_FIXED 0x0010
#define GVIS_FIXEDROW 0x0020
#define GVIS_FIXEDCOL 0x0040
#define GVIS_MODIFIED 0x0080
#define GVIS_NOTIP 0x0100

#ifndef CLR_DEFAULT
// RGB() leaves the top byte at zero, so this value cannot be mistaken for a real colour, not even
// black.
#define CLR_DEFAULT 0xFF000000
#endif

// The address of a cell; (-1, -1) is no cell.
class CCellID {
 public:
  int row;
  int col;
  CCellID(int r = -1, int c = -1) : row(r), col(c) {}
  // Tests the lower bounds alone; whether the address lies inside a particular grid is for
  // CGridCtrl::IsValid() to say.
  bool IsValid() const { return row >= 0 && col >= 0; }
  bool operator==(const CCellID& other) const { return row == other.row && col == other.col; }
  bool operator!=(const CCellID& other) const { return !(*this == other); }
};

// A rectangle of cells; all four -1 is no range.
class CellRange {
 public:
  CellRange(int minRow = -1, int minCol = -1, int maxRow = -1, int maxCol = -1)
      : m_nMinRow(minRow), m_nMinCol(minCol), m_nMaxRow(maxRow), m_nMaxCol(maxCol) {}
  int GetMinRow() const { return m_nMinRow; }
  int GetMinCol() const { return m_nMinCol; }
  int GetMaxRow() const { return m_nMaxRow; }
  int GetMaxCol() const { return m_nMaxCol; }
  void Set(int minRow, int minCol, int maxRow, int maxCol) {
    m_nMinRow = minRow;
    m_nMinCol = minCol;
    m_nMaxRow = maxRow;
    m_nMaxCol = maxCol;
  }
  // The ends are included, so (2, 3, 2, 3) is a valid range of one cell. Swapped ends, such as
  // rows 5 to 2, are not put in order but make the range invalid.
  bool IsValid() const {
    return m_nMinRow >= 0 && m_nMinCol >= 0 && m_nMaxRow >= 0 && m_nMaxCol >= 0 && m_nMinRow <= m_nMaxRow &&
           m_nMinCol <= m_nMaxCol;
  }
  // Rows 1 to 3 contain 1, 2 and 3. The range itself is not checked, so call IsValid() first where
  // it may be unset.
  bool InRange(int row, int col) const {
    return row >= m_nMinRow && row <= m_nMaxRow && col >= m_nMinCol && col <= m_nMaxCol;
  }
  bool InRange(const CCellID& cell) const { return InRange(cell.row, cell.col); }
  CCellID GetTopLeft() const { return CCellID(m_nMinRow, m_nMinCol); }
  bool operator==(const CellRange& o) const {
    return m_nMinRow == o.m_nMinRow && m_nMinCol == o.m_nMinCol && m_nMaxRow == o.m_nMaxRow && m_nMaxCol == o.m_nMaxCol;
  }

 private:
  int m_nMinRow, m_nMinCol, m_nMaxRow, m_nMaxCol;
};

class CGridCellBase : public CObject {
  DECLARE_DYNAMIC(CGridCellBase)
 public:
  CGridCellBase() = default;
  ~CGridCellBase() override = default;
  CGridCellBase& operator=(const CGridCellBase& cell);

  // The empty setters let the grid treat cell types alike: a type without an image just ignores
  // SetImage(). The caller gets no sign that the value was dropped.
  virtual void SetText(LPCSTR) {}
  virtual void SetTextW(LPCWSTR) {}
  virtual void SetImage(int) {}
  virtual void SetData(LPARAM) {}
  // Replaces the whole word. To change one flag, OR it into GetState() or mask it out, or the
  // other flags are lost.
  virtual void SetState(DWORD state) { m_nState = state; }
  virtual void SetFormat(DWORD) {}
  virtual void SetTextClr(COLORREF) {}
  virtual void SetBackClr(COLORREF) {}
  virtual void SetFont(const LOGFONT*) {}
  virtual void SetMargin(UINT) {}
  virtual void SetGrid(CGridCtrl*) {}
  virtual void SetCoords(int, int) {}

  virtual CStringW GetText() const { return CStringW(); }
  // Goes through the virtual GetText(), so a type that overrides GetText() alone shows the same
  // text in its tip.
  virtual CStringW GetTipText() const { return GetText(); }
  virtual int GetImage() const { return -1; }
  virtual LPARAM GetData() const { return 0; }
  virtual DWORD GetState() const { return m_nState; }
  virtual DWORD GetFormat() const { return 0; }
  virtual COLORREF GetTextClr() const { return CLR_DEFAULT; }
  virtual COLORREF GetBackClr() const { return CLR_DEFAULT; }
  virtual const LOGFONT* GetFont() const { return nullptr; }
  virtual CFont* GetFontObject() const { return nullptr; }
  virtual CGridCtrl* GetGrid() const { return nullptr; }
  virtual CWnd* GetEditWnd() const { return nullptr; }
  virtual UINT GetMargin() const { return 0; }
  virtual CGridCellBase* GetDefaultCell() const;

  virtual BOOL IsDefaultFont() const { return FALSE; }
  virtual BOOL IsEditing() const { return FALSE; }
  // The flag tests read m_nState itself, not GetState(), so overriding GetState() alone leaves
  // their answers as they were.
  virtual BOOL IsFocused() const { return (m_nState & GVIS_FOCUSED) != 0; }
  virtual BOOL IsFixed() const { return (m_nState & GVIS_FIXED) != 0; }
  virtual BOOL IsFixedCol() const { return (m_nState & GVIS_FIXEDCOL) != 0; }
  virtual BOOL IsFixedRow() const { return (m_nState & GVIS_FIXEDROW) != 0; }
  virtual BOOL IsSelected() const { return (m_nState & GVIS_SELECTED) != 0; }
  virtual BOOL IsReadOnly() const { return (m_nState & GVIS_READONLY) != 0; }
  virtual BOOL IsModified() const { return (m_nState & GVIS_MODIFIED) != 0; }
  virtual BOOL IsDropHighlighted() const { return (m_nState & GVIS_DROPHILITED) != 0; }
  // This flag forbids rather than allows, so a cell with state 0 may show its tip.
  virtual BOOL IsTipAllowed() const { return (m_nState & GVIS_NOTIP) == 0; }

  virtual void CopyFrom(const CGridCellBase& cell);
  virtual void Reset() { m_nState = 0; }

  virtual BOOL Draw(CDC* dc, int row, int col, CRect rect, BOOL eraseBkgnd = TRUE);
  virtual BOOL GetTextRect(LPRECT rect);
  virtual BOOL GetTipTextRect(LPRECT rect) { return GetTextRect(rect); }
  virtual CSize GetTextExtent(LPCWSTR text, CDC* dc = nullptr);
  virtual CSize GetCellExtent(CDC* dc);

  virtual BOOL Edit(int, int, CRect, CPoint, UINT, UINT) { return FALSE; }
  virtual BOOL ValidateEdit(LPCWSTR) { return TRUE; }
  virtual void EndEdit() {}
  virtual BOOL PrintCell(CDC* dc, int row, int col, CRect rect);
  virtual void OnEndEdit() {}

  virtual void OnMouseEnter() {}
  virtual void OnMouseOver() {}
  virtual void OnMouseLeave() {}
  virtual void OnClick(CPoint) {}
  virtual void OnClickDown(CPoint) {}
  virtual void OnRClick(CPoint) {}
  virtual void OnDblClick(CPoint) {}
  virtual BOOL OnSetCursor();

 protected:
  DWORD m_nState = 0;

 private:
  // Steps of Draw.
  void PaintStateBackground(CDC* dc, CGridCtrl* grid, CRect& rect, COLORREF textClr, COLORREF backClr, BOOL eraseBkgnd,
                            bool gridLines);
  void DrawHeaderEdge(CDC* dc, CGridCtrl* grid, int row, int col, CRect& rect);
  void DrawSortArrow(CDC* dc, CGridCtrl* grid, CRect& rect);
};

class CGridCell : public CGridCellBase {
  DECLARE_DYNCREATE(CGridCell)
 public:
  CGridCell();
  ~CGridCell() override;
  // The font record is owned through a unique_ptr, and the edit window belongs to one cell, so a
  // plain member-by-member copy is ruled out.
  CGridCell(const CGridCell&) = delete;
  CGridCell& operator=(const CGridCell&) = delete;

  void SetText(LPCSTR text) override;
  void SetTextW(LPCWSTR text) override;
  void SetImage(int image) override { m_nImage = image; }
  void SetData(LPARAM data) override { m_lParam = data; }
  void SetFormat(DWORD format) override { m_nFormat = format; }
  void SetTextClr(COLORREF color) override { m_crFgClr = color; }
  void SetBackClr(COLORREF color) override { m_crBkClr = color; }
  void SetFont(const LOGFONT* font) override;
  void SetMargin(UINT margin) override { m_nMargin = margin; }
  void SetGrid(CGridCtrl* grid) override { m_pGrid = grid; }
  // A cell does not know its own address.
  void SetCoords(int, int) override {}

  CStringW GetText() const override { return m_strText; }
  int GetImage() const override { return m_nImage; }
  LPARAM GetData() const override { return m_lParam; }
  DWORD GetFormat() const override;
  COLORREF GetTextClr() const override { return m_crFgClr; }
  COLORREF GetBackClr() const override { return m_crBkClr; }
  const LOGFONT* GetFont() const override;
  CFont* GetFontObject() const override;
  CGridCtrl* GetGrid() const override { return m_pGrid; }
  CWnd* GetEditWnd() const override { return m_pEditWnd; }
  UINT GetMargin() const override;

  BOOL IsDefaultFont() const override { return m_plfFont == nullptr; }
  BOOL IsEditing() const override { return m_bEditing; }
  void Reset() override;

  BOOL Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT ch) override;
  void EndEdit() override;
  void OnEndEdit() override;

  virtual CStringW GetEditText() const { return GetText(); }

 protected:
  CStringW m_strText;
  LPARAM m_lParam = 0;
  int m_nImage = -1;
  // Starts with all bits set so that 0 stays usable as a real format. CGridCtrl::CreateCell() then
  // stores the default cell's format here.
  DWORD m_nFormat = DWORD(-1);
  COLORREF m_crFgClr = CLR_DEFAULT;
  COLORREF m_crBkClr = CLR_DEFAULT;
  std::unique_ptr<LOGFONT> m_plfFont;
  UINT m_nMargin = UINT(-1);
  // Not owned. The grid owns the cell through its row store and empties that store in its
  // destructor, so the pointer holds for as long as the cell sits in the grid.
  CGridCtrl* m_pGrid = nullptr;
  BOOL m_bEditing = FALSE;
  CWnd* m_pEditWnd = nullptr;
};

class CGridDefaultCell : public CGridCell {
  DECLARE_DYNAMIC(CGridDefaultCell)
 public:
  CGridDefaultCell();
  ~CGridDefaultCell() override;

  virtual DWORD GetStyle() const { return m_dwStyle; }
  virtual void SetStyle(DWORD style) { m_dwStyle = style; }
  virtual int GetWidth() const { return m_Size.cx; }
  virtual int GetHeight() const { return m_Size.cy; }
  virtual void SetWidth(int width) { m_Size.cx = width; }
  virtual void SetHeight(int height) { m_Size.cy = height; }

  // The default cell is always read-only and keeps no data or state.
  DWORD GetState() const override { return CGridCell::GetState() | GVIS_READONLY; }
  void SetData(LPARAM) override {}
  void SetState(DWORD) override {}
  void SetFont(const LOGFONT* font) override;
  CFont* GetFontObject() const override;
  DWORD GetFormat() const override { return m_nFormat; }
  UINT GetMargin() const override { return m_nMargin; }
  const LOGFONT* GetFont() const override { return m_plfFont.get(); }

 protected:
  // The width starts new columns and the height new rows: SetColumnCount() asks the fixed-column
  // default cell, SetRowCount() the plain one. A later change does not reach rows and columns that
  // exist.
  CSize m_Size;
  // Being mutable, it can be changed inside the const GetFontObject().
  mutable CFont m_Font;
  DWORD m_dwStyle = 0;
};
