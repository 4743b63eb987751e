/*
 * Keeps a grid of cells in memory and shows it in a child window that draws itself and takes mouse
 * input. Rows and columns count from 0, and -1 means the heading row or column; CellAt turns such
 * a pair into a cell. The quick setters change a copy and store it through SetCell, which calls
 * OnSetCell first. Real clicks and the user-input messages both end in MouseButton, which moves
 * the current cell and calls the click hooks. The widths, the top heading and each row must have
 * equal lengths, which SetNumberCols and SetNumberRows maintain.
 */
#include "mfc/UGCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <numeric>

#include "win/WinUser.h"
#include "win/WindowImpl.h"

namespace {

const char kClassName[] = "UGCtrlWindow";

void RegisterGridClass() {
  WNDCLASSA wc{};
  // Each grid's constructor comes here, so a class already registered is left alone; registering
  // the name twice would fail and throw.
  if (::GetClassInfoA(nullptr, kClassName, &wc)) return;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ::DefWindowProcA;
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  if (!::RegisterClassA(&wc)) throw std::bad_alloc();
}

// True when the text fits the mask: "0" a required digit, "9" an optional
// one, any other character itself.
bool FitsMask(const CStringA& mask, const CStringA& text) {
  if (mask.IsEmpty()) return true;
  if (text.GetLength() > mask.GetLength()) return false;
  for (int i = 0; i < mask.GetLength(); ++i) {
    char m = mask[i];
    // Past the end of the text only required digits matter: "9-9" takes "1", but "0-0" refuses it.
    // Matching goes position by position, so an optional digit cannot be skipped midway: "99-0"
    // refuses "1-2".
    if (i >= text.GetLength()) {
      if (m == '0') return false;
      continue;
    }
    char c = text[i];
    if (m == '0' || m == '9') {
      if (c < '0' || c > '9') return false;
    } else if (c != m) {
      return false;
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Cells

void CUGCellFormat::ApplyDisplayFormat(CUGCell*) {}

// In a cell that is not of string type the number follows the text, and becomes 0 when the text
// does not start with a number. Null empties the text and marks the cell as having none.
int CUGCell::SetText(LPCSTR text) {
  m_text = text ? text : "";
  m_hasText = text != nullptr;
  if (m_dataType != UGCELLDATA_STRING) m_number = std::atof(m_text);
  return UG_SUCCESS;
}

int CUGCell::SetNumber(double number) {
  m_number = number;
  m_dataType = UGCELLDATA_NUMBER;
  // "%g" keeps six significant digits, so 1234567 reads "1.23457e+06" while m_number stays exact.
  m_text.Format("%g", number);
  m_hasText = true;
  return UG_SUCCESS;
}

int CUGCell::SetBool(BOOL value) {
  m_number = value ? 1 : 0;
  m_dataType = UGCELLDATA_BOOL;
  m_text = value ? "1" : "0";
  m_hasText = true;
  return UG_SUCCESS;
}

// Splits the label at newlines. "A\nB\n" gives A and B, since a closing newline adds no choice,
// but "A\n\nB" has an empty one in the middle.
std::vector<CStringA> CUGCell::Choices() const {
  std::vector<CStringA> out;
  int start = 0;
  for (int i = 0; i < m_label.GetLength(); ++i) {
    if (m_label[i] != '\n') continue;
    out.push_back(m_label.Mid(start, i - start));
    start = i + 1;
  }
  if (start < m_label.GetLength()) out.push_back(m_label.Mid(start));
  return out;
}

// ---------------------------------------------------------------------------
// The grid's model

CUGCtrl::CUGCtrl() {
  RegisterGridClass();
  m_headingDefault.SetBackColor(RGB(192, 192, 192));
}

CUGCtrl::~CUGCtrl() {
  if (GetSafeHwnd() && ::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CUGCtrl::CreateGrid(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CWnd::Create(kClassName, nullptr, style | WS_CHILD, rect, parent, id)) return FALSE;
  if (parent)
    if (HFONT font = reinterpret_cast<HFONT>(::SendMessageA(parent->GetSafeHwnd(), WM_GETFONT, 0, 0)))
      ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Runs last, so a derived grid's setup already has a window and the parent's font.
  OnSetup();
  return TRUE;
}

int CUGCtrl::AttachGrid(CWnd* parent, UINT id) {
  if (!parent) return UG_ERROR;
  HWND placeholder = ::GetDlgItem(parent->GetSafeHwnd(), int(id));
  if (!placeholder) return UG_ERROR;
  RECT area{};
  ::GetWindowRect(placeholder, &area);
  // The window rectangle is in screen coordinates, while a child is placed in its parent's client
  // coordinates.
  POINT corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
  ::ScreenToClient(parent->GetSafeHwnd(), &corners[0]);
  ::ScreenToClient(parent->GetSafeHwnd(), &corners[1]);
  DWORD style =
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | (::GetWindowLong(placeholder, GWL_STYLE) & WS_DISABLED);
  // The placeholder keeps its place in the dialog but no longer answers to
  // the id, so that the dialog finds the grid by it.
  ::ShowWindow(placeholder, SW_HIDE);
  ::SetWindowLong(placeholder, GWL_ID, 0);
  RECT rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return CreateGrid(style, rect, parent, id) ? UG_SUCCESS : UG_ERROR;
}

int CUGCtrl::SetNumberCols(int cols) {
  if (cols < 0) return UG_ERROR;
  m_widths.resize(size_t(cols), 75);
  m_topHeading.resize(size_t(cols), m_headingDefault);
  // Existing rows are resized along with the widths and headings; otherwise CellAt would index
  // past the end of a row.
  for (auto& row : m_rows) row.resize(size_t(cols), m_gridDefault);
  // With no columns left this becomes -1, which matches no data cell.
  if (m_currentCol >= cols) m_currentCol = cols - 1;
  return UG_SUCCESS;
}

int CUGCtrl::SetNumberRows(long rows) {
  if (rows < 0) return UG_ERROR;
  // New rows take the present column count, so rows and columns may be set in either order.
  m_rows.resize(size_t(rows), std::vector<CUGCell>(m_widths.size(), m_gridDefault));
  m_sideHeading.resize(size_t(rows), m_headingDefault);
  if (m_currentRow >= rows) m_currentRow = rows - 1;
  std::erase_if(m_selected, [rows](const auto& s) { return s.first >= rows; });
  return UG_SUCCESS;
}

int CUGCtrl::AppendRow() { return SetNumberRows(GetNumberRows() + 1); }

int CUGCtrl::DeleteRow(long row) {
  if (row < 0 || row >= GetNumberRows()) return UG_ERROR;
  m_rows.erase(m_rows.begin() + row);
  m_sideHeading.erase(m_sideHeading.begin() + row);
  std::set<std::pair<long, int>> kept;
  for (const auto& s : m_selected)
    if (s.first != row) kept.insert({s.first > row ? s.first - 1 : s.first, s.second});
  m_selected.swap(kept);
  if (m_currentRow >= GetNumberRows()) m_currentRow = GetNumberRows() - 1;
  // The edit position is also a row number and could now name another row, so the edit is dropped.
  m_editRow = -1;
  m_editCol = -1;
  return UG_SUCCESS;
}

int CUGCtrl::SetColWidth(int col, int width) {
  if (col == -1) return SetSH_Width(width);
  if (col < 0 || col >= GetNumberCols()) return UG_ERROR;
  // A width of 0 hides the column: HitTest passes over it.
  m_widths[size_t(col)] = std::max(width, 0);
  return UG_SUCCESS;
}

int CUGCtrl::GetColWidth(int col, int* width) const {
  if (col == -1) {
    *width = m_sideWidth;
    return UG_SUCCESS;
  }
  if (col < 0 || col >= GetNumberCols()) return UG_ERROR;
  *width = m_widths[size_t(col)];
  return UG_SUCCESS;
}

// Gives 0 for a column that does not exist, the same as for a hidden one.
int CUGCtrl::GetColWidth(int col) const {
  int width = 0;
  GetColWidth(col, &width);
  return width;
}

CUGCell* CUGCtrl::CellAt(int col, long row) {
  return const_cast<CUGCell*>(static_cast<const CUGCtrl*>(this)->CellAt(col, row));
}

// Null when out of range. (-1, -1) is the corner, (2, -1) the heading of column 2 and (-1, 3) the
// heading of row 3. The pointer goes into the grid's vectors, so do not keep it across a change of
// rows or columns.
const CUGCell* CUGCtrl::CellAt(int col, long row) const {
  if (col < -1 || col >= GetNumberCols() || row < -1 || row >= GetNumberRows()) return nullptr;
  if (row == -1) return col == -1 ? &m_corner : &m_topHeading[size_t(col)];
  if (col == -1) return &m_sideHeading[size_t(row)];
  return &m_rows[size_t(row)][size_t(col)];
}

int CUGCtrl::GetCell(int col, long row, CUGCell* cell) const {
  const CUGCell* c = CellAt(col, row);
  if (!c || !cell) return UG_ERROR;
  *cell = *c;
  return UG_SUCCESS;
}

int CUGCtrl::SetCell(int col, long row, CUGCell* cell) {
  if (!cell || !CellAt(col, row)) return UG_ERROR;
  // Called before the store, so the grid still holds the old cell here.
  OnSetCell(col, row, cell);
  // The notification may have changed the grid's rows.
  CUGCell* target = CellAt(col, row);
  if (!target) return UG_ERROR;
  *target = *cell;
  return UG_SUCCESS;
}

namespace {
// Reads a copy, changes it and writes it back through SetCell, so the quick setters also raise
// OnSetCell. A bad position fails before the change runs.
template <typename Change>
int QuickChange(CUGCtrl& grid, int col, long row, Change change) {
  CUGCell cell;
  if (grid.GetCell(col, row, &cell) != UG_SUCCESS) return UG_ERROR;
  change(cell);
  return grid.SetCell(col, row, &cell);
}
}  // namespace

int CUGCtrl::QuickSetText(int col, long row, LPCSTR text) {
  return QuickChange(*this, col, row, [&](CUGCell& c) { c.SetText(text); });
}
int CUGCtrl::QuickSetNumber(int col, long row, double number) {
  return QuickChange(*this, col, row, [&](CUGCell& c) { c.SetNumber(number); });
}
int CUGCtrl::QuickSetCellType(int col, long row, int type) {
  return QuickChange(*this, col, row, [&](CUGCell& c) { c.SetCellType(type); });
}
int CUGCtrl::QuickSetLabelText(int col, long row, LPCSTR text) {
  return QuickChange(*this, col, row, [&](CUGCell& c) { c.SetLabelText(text); });
}
int CUGCtrl::QuickSetMask(int col, long row, LPCSTR mask) {
  return QuickChange(*this, col, row, [&](CUGCell& c) { c.SetMask(mask); });
}
int CUGCtrl::QuickSetReadOnly(int col, long row, BOOL on) {
  return QuickChange(*this, col, row, [&](CUGCell& c) { c.SetReadOnly(on); });
}
int CUGCtrl::QuickSetTextColor(int col, long row, COLORREF color) {
  return QuickChange(*this, col, row, [&](CUGCell& c) { c.SetTextColor(color); });
}
int CUGCtrl::QuickSetHTextColor(int col, long row, COLORREF color) {
  return QuickChange(*this, col, row, [&](CUGCell& c) { c.SetHTextColor(color); });
}
int CUGCtrl::QuickSetBackColor(int col, long row, COLORREF color) {
  return QuickChange(*this, col, row, [&](CUGCell& c) { c.SetBackColor(color); });
}

int CUGCtrl::QuickGetText(int col, long row, CStringA* text) const {
  const CUGCell* c = CellAt(col, row);
  if (!c || !text) return UG_ERROR;
  *text = c->GetText();
  return UG_SUCCESS;
}

LPCSTR CUGCtrl::QuickGetText(int col, long row) const {
  const CUGCell* c = CellAt(col, row);
  return c ? c->GetText() : nullptr;
}

CStringA CUGCtrl::GetDisplayText(int col, long row) const {
  const CUGCell* c = CellAt(col, row);
  if (!c) return CStringA();
  // The format works on a copy, so the stored text stays raw; sorting and QuickGetText use the raw
  // text.
  CUGCell shown = *c;
  if (shown.GetFormatClass()) shown.GetFormatClass()->ApplyDisplayFormat(&shown);
  return CStringA(shown.GetText());
}

// ---------------------------------------------------------------------------
// Current cell and selection

int CUGCtrl::GotoCell(int col, long row) {
  if (col < 0 || col >= GetNumberCols() || row < 0 || row >= GetNumberRows()) return UG_ERROR;
  m_currentCol = col;
  m_currentRow = row;
  if (::IsWindow(m_hWnd)) Invalidate();
  return UG_SUCCESS;
}

// Adds to the selection already there. The corners may come in any order and are clipped to the
// grid: with 10 columns and 5 rows, (3, 7) to (-4, 2) selects columns -1 to 3 of rows 2 to 4.
// Column -1 is allowed, so a row number can be selected.
int CUGCtrl::SelectRange(int startCol, long startRow, int endCol, long endRow) {
  if (m_multiSelect == UG_MULTISELECT_OFF) return UG_ERROR;
  if (startCol > endCol) std::swap(startCol, endCol);
  if (startRow > endRow) std::swap(startRow, endRow);
  startCol = std::max(startCol, -1);
  endCol = std::min(endCol, GetNumberCols() - 1);
  startRow = std::max(startRow, 0L);
  endRow = std::min(endRow, GetNumberRows() - 1);
  if (startCol > endCol || startRow > endRow) return UG_ERROR;
  for (long r = startRow; r <= endRow; ++r)
    for (int c = startCol; c <= endCol; ++c) m_selected.insert({r, c});
  return UG_SUCCESS;
}

int CUGCtrl::ClearSelections() {
  m_selected.clear();
  return UG_SUCCESS;
}

// The set is ordered by row, then column, so this finds the leftmost selected data cell of the
// topmost row that has one.
int CUGCtrl::EnumFirstSelected(int* col, long* row) const {
  for (const auto& s : m_selected) {
    if (s.second < 0) continue;  // the row-number cell alone is no cell of the data
    if (col) *col = s.second;
    if (row) *row = s.first;
    return UG_SUCCESS;
  }
  return UG_ERROR;
}

BOOL CUGCtrl::IsSelected(int col, long row) const { return m_selected.count({row, col}) != 0; }

bool CUGCtrl::IsRowSelected(long row) const {
  // -2 sorts before the lowest possible column, -1, so the search lands on the row's first
  // selected cell, or on a later row when it has none.
  auto it = m_selected.lower_bound({row, -2});
  return it != m_selected.end() && it->first == row;
}

// ---------------------------------------------------------------------------
// Editing and sorting

int CUGCtrl::StartEdit(int col, long row, int) {
  const CUGCell* c = CellAt(col, row);
  if (!c || col < 0 || row < 0 || c->GetReadOnly()) return UG_ERROR;
  m_editCol = col;
  m_editRow = row;
  return UG_SUCCESS;
}

int CUGCtrl::SortBy(int col, int flags) {
  if (col < 0 || col >= GetNumberCols()) return UG_ERROR;
  std::vector<size_t> order(m_rows.size());
  std::iota(order.begin(), order.end(), size_t(0));
  // Sorts row indices and moves the rows afterwards. The sort is stable, so sorting by one column
  // and then another keeps the first order among equal rows. Side headings stay where they are.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    // The hook takes non-const pointers, so it gets copies and cannot alter rows during the sort.
    CUGCell first = m_rows[a][size_t(col)], second = m_rows[b][size_t(col)];
    return OnSortEvaluate(&first, &second, flags) < 0;
  });
  std::vector<std::vector<CUGCell>> sorted;
  sorted.reserve(m_rows.size());
  for (size_t i : order) sorted.push_back(std::move(m_rows[i]));
  m_rows.swap(sorted);
  // Selections name row numbers and would not follow their rows to the new places.
  m_selected.clear();
  RedrawAll();
  return UG_SUCCESS;
}

// Compares text byte by byte, so "10" comes before "9". An override must not return a negative
// value for equal cells, or the sort loses its strict order.
int CUGCtrl::OnSortEvaluate(CUGCell* cell1, CUGCell* cell2, int flags) {
  if (flags & UG_SORT_DESCENDING) std::swap(cell1, cell2);
  return strcmp(cell1->GetText(), cell2->GetText());
}

COLORREF CUGCtrl::OnGetDefBackColor(int) { return ::GetSysColor(COLOR_WINDOW); }

void CUGCtrl::OnDrawFocusRect(CDC* dc, RECT* rect) { dc->DrawFocusRect(rect); }

void CUGCtrl::RedrawAll() {
  if (::IsWindow(m_hWnd)) Invalidate();
}

// ---------------------------------------------------------------------------
// Geometry, input and drawing

RECT CUGCtrl::CellRect(int col, long row) const {
  RECT r{};
  r.left = col == -1 ? 0 : m_sideWidth;
  for (int c = 0; c < col; ++c) r.left += m_widths[size_t(c)];
  r.right = r.left + (col == -1 ? m_sideWidth : m_widths[size_t(col)]);
  r.top = row == -1 ? 0 : m_topHeight + int(row) * m_rowHeight;
  r.bottom = r.top + (row == -1 ? m_topHeight : m_rowHeight);
  return r;
}

// Points above or left of the data count as headings; points beyond the last row or column give
// false. Use the outputs only on true, since the row may already be written when the column fails.
bool CUGCtrl::HitTest(POINT p, int* col, long* row, RECT* cell) const {
  if (p.y < m_topHeight) {
    *row = -1;
  } else {
    // The floor of 1 prevents a division by zero when the row height is 0.
    long r = (p.y - m_topHeight) / std::max(m_rowHeight, 1);
    if (r >= GetNumberRows()) return false;
    *row = r;
  }
  int x = m_sideWidth;
  if (p.x < x) {
    *col = -1;
  } else {
    int c = 0;
    for (; c < GetNumberCols(); ++c) {
      if (p.x < x + m_widths[size_t(c)]) break;
      x += m_widths[size_t(c)];
    }
    if (c == GetNumberCols()) return false;
    *col = c;
  }
  *cell = CellRect(*col, *row);
  return true;
}

// A nonzero updn is a press, zero a release. Clicks on the top heading are ignored; clicks on a
// row number go only to OnSH_LClicked, which decides about selecting.
void CUGCtrl::MouseButton(POINT p, int updn) {
  int col = 0;
  long row = 0;
  RECT cell{};
  if (!HitTest(p, &col, &row, &cell) || row < 0) return;
  if (col == -1) {
    OnSH_LClicked(col, row, updn, &cell, &p, FALSE);
    return;
  }
  // The press ends an edit and moves the current cell before OnLClicked runs, so a handler may
  // call StartEdit and the release will not undo it.
  if (updn) {
    m_editCol = -1;
    m_editRow = -1;
    // A click on a cell moves the current cell; only the row numbers
    // select.
    m_selected.clear();
    GotoCell(col, row);
  }
  OnLClicked(col, row, updn, &cell, &p, FALSE);
  RedrawAll();
}

bool CUGCtrl::PersonClicksRowNumber(long row) {
  if (row < 0 || row >= GetNumberRows() || !::IsWindowEnabled(m_hWnd)) return false;
  RECT cell = CellRect(-1, row);
  POINT p{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  // Sends a press and a release at the cell's centre, so the same hooks run as for a real mouse.
  MouseButton(p, TRUE);
  MouseButton(p, FALSE);
  return true;
}

bool CUGCtrl::PersonSetsCell(int col, long row, const CStringA& text) {
  if (col < 0 || col >= GetNumberCols() || row < 0 || row >= GetNumberRows() || !::IsWindowEnabled(m_hWnd))
    return false;
  RECT cell = CellRect(col, row);
  POINT p{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  // The click comes first because its hooks may start the edit that typing needs, or change the
  // cell, which is read only afterwards.
  MouseButton(p, TRUE);
  MouseButton(p, FALSE);
  CUGCell c;
  if (GetCell(col, row, &c) != UG_SUCCESS || c.GetReadOnly()) return false;
  if (c.GetCellType() == UGCT_DROPLIST) {
    // A drop list opens by itself; the person picks one of its choices
    // (named without regard to letter case).
    CStringA picked;
    bool found = false;
    for (const CStringA& choice : c.Choices())
      if (!found && choice.CompareNoCase(text) == 0) {
        // Stores the choice in its own spelling: "yes" picks "Yes". The first match wins.
        picked = choice;
        found = true;
      }
    if (!found) return false;
    c.SetText(picked);
  } else {
    // Other cells take typing only while the grid edits them.
    if (m_editCol != col || m_editRow != row) return false;
    if (!FitsMask(CStringA(c.GetMask()), text)) return false;
    c.SetText(text);
  }
  // Closed before SetCell, so an edit that OnSetCell starts is not cancelled here.
  m_editCol = -1;
  m_editRow = -1;
  SetCell(col, row, &c);
  RedrawAll();
  return true;
}

void CUGCtrl::Paint() {
  CPaintDC dc(this);
  RECT client{};
  GetClientRect(&client);
  dc.FillSolidRect(&client, OnGetDefBackColor(UG_GRID));
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? dc.SelectObject(font) : nullptr;
  dc.SetBkMode(TRANSPARENT);
  CPen line(PS_SOLID, 1, RGB(128, 128, 128));
  CPen* oldPen = dc.SelectObject(&line);
  // Bit 2 of m_currentCellMode highlights the current cell and bit 1 gives it a focus rectangle,
  // so 3 does both. With m_highlightRow set, one selected cell lights the whole row.
  auto drawCell = [&](int col, long row) {
    const CUGCell* c = CellAt(col, row);
    RECT r = CellRect(col, row);
    if (r.top >= client.bottom || r.left >= client.right) return;
    bool heading = col == -1 || row == -1;
    bool current = !heading && row == m_currentRow && col == m_currentCol;
    bool currentRow = row == m_currentRow && (m_currentCellMode & 2);
    bool highlighted = !heading && ((m_highlightRow && (IsRowSelected(row) || currentRow)) || IsSelected(col, row) ||
                                    (current && (m_currentCellMode & 2)));
    dc.FillSolidRect(&r, highlighted ? c->GetHBackColor() : c->GetBackColor());
    // LineTo leaves out its end point, so the last line runs to one above the top to cover the
    // full right edge.
    dc.MoveTo(r.left, r.bottom - 1);
    dc.LineTo(r.right - 1, r.bottom - 1);
    dc.LineTo(r.right - 1, r.top - 1);
    RECT text = r;
    text.left += 3;
    text.right -= 3;
    if (c->GetCellType() == UGCT_DROPLIST && !heading) {
      // The drop button: a raised square with a small arrow.
      int size = std::min(int(r.bottom - r.top) - 2, 16);
      RECT button{r.right - size - 2, r.top + 1, r.right - 2, r.top + 1 + size};
      dc.FillSolidRect(&button, ::GetSysColor(COLOR_BTNFACE));
      int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
      CPen arrow(PS_SOLID, 1, RGB(0, 0, 0));
      CPen* before = dc.SelectObject(&arrow);
      // Four shrinking lines, 7, 5, 3 and 1 pixels wide, form a triangle that points down.
      for (int i = 0; i < 4; ++i) {
        dc.MoveTo(cx - 3 + i, cy - 1 + i);
        dc.LineTo(cx + 4 - i, cy - 1 + i);
      }
      dc.SelectObject(before);
      text.right = button.left - 1;
    }
    dc.SetTextColor(highlighted ? c->GetHTextColor() : c->GetTextColor());
    dc.DrawText(GetDisplayText(col, row), &text,
                UINT((heading ? DT_CENTER : DT_LEFT) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS));
    if (current && (m_currentCellMode & 1)) {
      // Kept one pixel short so that it stays off the grid lines on the right and bottom.
      RECT focus = r;
      focus.right -= 1;
      focus.bottom -= 1;
      OnDrawFocusRect(&dc, &focus);
    }
  };
  drawCell(-1, -1);
  for (int c = 0; c < GetNumberCols(); ++c) drawCell(c, -1);
  for (long r = 0; r < GetNumberRows(); ++r)
    for (int c = -1; c < GetNumberCols(); ++c) drawCell(c, r);
  // The pen must leave the device context before line is destroyed at the end of the method.
  dc.SelectObject(oldPen);
  if (oldFont) dc.SelectObject(oldFont);
}

LRESULT CUGCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  using namespace win::detail;
  switch (msg) {
    case WM_PAINT: Paint(); return 0;
    // Paint fills the whole client area itself, so erasing first would only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
      m_font = reinterpret_cast<HFONT>(wParam);
      if (lParam) RedrawAll();
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(m_font);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      // The casts to short keep negative coordinates: 0xFFFF becomes -1, not 65535.
      POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
      MouseButton(p, msg == WM_LBUTTONDOWN);
      return 0;
    }
    case WMX_USERSETTEXT: {
      // The column is in the low word and the row in the high word, each plus one, so that 0 can
      // mean no cell: 0x00030002 is column 1, row 2. lParam points at the sender's string, which
      // must live until the call returns.
      if (wParam == 0 || !lParam) return kUserInputRefused;
      int col = int(LOWORD(wParam)) - 1;
      long row = long(HIWORD(wParam)) - 1;
      const auto* text = reinterpret_cast<const std::u16string*>(lParam);
      CStringW wide(text->c_str());
      return PersonSetsCell(col, row, CStringA(wide)) ? kUserInputTaken : kUserInputRefused;
    }
    case WMX_USERSELECT: return PersonClicksRowNumber(long(LONG_PTR(wParam))) ? kUserInputTaken : kUserInputRefused;
    default: break;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}
