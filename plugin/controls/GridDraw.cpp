// The grid's drawing, cell geometry, scrolling and printing.
#include <algorithm>
#include <ctime>

#include "controls/GridCtrl.h"
#include "controls/MemDC2.h"
#include "win/Print.h"

// ---------------------------------------------------------------------------
// CMemDC2

CMemDC2::CMemDC2(CDC* dc) : m_pDC(dc) {
  // A printing context is drawn to directly and anything else goes through an off-screen bitmap.
  // The destructor tests the same flag to know which clean-up applies.
  m_bMemDC = !dc->IsPrinting();
  if (m_bMemDC) {
    // The bitmap covers just the clip box, so a small update allocates and copies a small area.
    dc->GetClipBox(&m_rect);
    CreateCompatibleDC(dc);
    m_bitmap.CreateCompatibleBitmap(dc, m_rect.Width(), m_rect.Height());
    m_oldBitmap = SelectObject(&m_bitmap);
    // The bitmap's own origin is (0, 0), but callers draw in the coordinates of the target. With a
    // clip box starting at (100, 40), this makes logical point (100, 40) land on the bitmap's
    // first pixel.
    SetWindowOrg(m_rect.left, m_rect.top);
    FillSolidRect(&m_rect, dc->GetBkColor());
  } else {
    // Borrow the caller's handles, so drawing on this object reaches the printer itself.
    m_bPrinting = dc->m_bPrinting;
    m_hDC = dc->m_hDC;
    m_hAttribDC = dc->m_hAttribDC;
  }
}

// Destruction is what puts the picture on the target, so drawing must be finished and the target
// context must still exist. Source and target share m_rect's corner because the constructor moved
// the window origin.
CMemDC2::~CMemDC2() {
  if (m_bMemDC) {
    m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
    // The bitmap has to be out of the context before the member that owns it is destroyed, since
    // GDI won't delete a selected bitmap.
    SelectObject(m_oldBitmap);
  } else {
    // The handles belong to the caller. CDC's destructor deletes whatever handle it still holds,
    // so they are cleared first.
    m_hDC = m_hAttribDC = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Painting

void CGridCtrl::OnPaint() {
  // The paint context is created even when OnDraw returns early, because it is what validates the
  // update region. Without it Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  if (m_bDoubleBuffer) {
    // The inner scope matters: memDC is destroyed at its end and copies its bitmap to dc while dc
    // is still alive.
    CMemDC2 memDC(&dc);
    OnDraw(&memDC);
  } else {
    OnDraw(&dc);
  }
}

// Tells Windows the background is done. OnDraw fills it through EraseBkgnd just before the cells,
// so nothing is wiped on screen ahead of the painting.
BOOL CGridCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CGridCtrl::Refresh() {
  if (GetSafeHwnd() && m_bAllowDraw) Invalidate();
}

// Fills the background in up to five pieces, each skipped when the clip box doesn't reach it. The
// rectangle from GetVisibleNonFixedCellRange starts at (0, 0), so its right and bottom are the
// outer edges of the shown cells, fixed ones included.
void CGridCtrl::EraseBkgnd(CDC* dc) {
  CRect visible, clip;
  GetVisibleNonFixedCellRange(&visible);
  if (dc->GetClipBox(&clip) == ERROR) return;
  int fixedWidth = GetFixedColumnWidth(), fixedHeight = GetFixedRowHeight();
  // (a) the fixed columns, (b) the fixed rows, (c) the scrolled cells,
  // (d) right of them and (e) below them.
  if (clip.left < fixedWidth)
    dc->FillSolidRect(CRect(clip.left, clip.top, fixedWidth, visible.bottom), m_cellFixedColDef.GetBackClr());
  if (clip.top < fixedHeight && clip.right > fixedWidth)
    dc->FillSolidRect(CRect(fixedWidth - 1, clip.top, visible.right, fixedHeight), m_cellFixedRowDef.GetBackClr());
  CRect cells(fixedWidth, fixedHeight, visible.right, visible.bottom), both;
  // Only the overlap of the scrolled cells with the clip box is filled; an empty overlap makes
  // IntersectRect return FALSE.
  if (both.IntersectRect(&cells, &clip)) dc->FillSolidRect(&both, m_cellDefault.GetBackClr());
  if (clip.right > visible.right)
    dc->FillSolidRect(CRect(visible.right, clip.top, clip.right, clip.bottom), m_crGridBkColour);
  if (clip.bottom > visible.bottom)
    dc->FillSolidRect(CRect(clip.left, visible.bottom, visible.right, clip.bottom), m_crGridBkColour);
}

// Collects the geometry of one paint in a PaintArea, so the three drawing passes work from the
// same cell range. The background must come first, as it would cover the cells, and the grid lines
// last, so that cells can't paint over them.
void CGridCtrl::OnDraw(CDC* dc) {
  if (!m_bAllowDraw) return;
  PaintArea area;
  if (dc->GetClipBox(&area.clip) == ERROR) return;
  EraseBkgnd(dc);
  area.fixedWidth = GetFixedColumnWidth();
  area.fixedHeight = GetFixedRowHeight();
  CCellID topLeft = GetTopLeftNonFixedCell();
  // The first row and column can lie outside the grid when nothing is scrollable. The range then
  // ends before it starts and the loops over it don't run.
  area.minRow = topLeft.row;
  area.minCol = topLeft.col;
  CellRange range = GetVisibleNonFixedCellRange(&area.visible);
  area.maxRow = range.GetMaxRow();
  area.maxCol = range.GetMaxCol();

  DrawHeaderCells(dc, area);
  DrawScrolledCells(dc, area);
  DrawGridLines(dc, area);
}

// Draws one cell if the grid has an object for it; otherwise the background from EraseBkgnd stays
// visible. The cell is told its coordinates before it is asked to draw.
void CGridCtrl::DrawCellAt(CDC* dc, int row, int col, const CRect& rect) {
  if (CGridCellBase* cell = GetCell(row, col)) {
    cell->SetCoords(row, col);
    cell->Draw(dc, row, col, rect, FALSE);
  }
}

// The fixed cells: those in both fixed rows and fixed columns, then the
// scrolled rows' fixed columns, then the fixed rows' scrolled columns.
void CGridCtrl::DrawHeaderCells(CDC* dc, const PaintArea& area) {
  const CRect& clip = area.clip;
  int y = 0;
  // The corner cells don't move with scrolling, so x and y simply add up from 0. Unlike the two
  // passes below, this one draws them without testing the clip box.
  for (int row = 0; row < m_nFixedRows; ++row) {
    int h = GetRowHeight(row);
    if (h <= 0) continue;
    int x = 0;
    for (int col = 0; col < m_nFixedCols; ++col) {
      int w = GetColumnWidth(col);
      if (w <= 0) continue;
      // Right and bottom stop one pixel short of the next cell. A column at x = 50 with width 20
      // gets 50 to 69, and DrawGridLines puts its vertical line at 69 for scrolled cells.
      DrawCellAt(dc, row, col, CRect(x, y, x + w - 1, y + h - 1));
      x += w;
    }
    y += h;
  }
  y = area.fixedHeight;
  for (int row = area.minRow; row >= 0 && row <= area.maxRow; ++row) {
    int h = GetRowHeight(row);
    if (h <= 0) continue;
    if (y >= clip.bottom) break;
    // A row above the clip box draws nothing but must still add its height to y, or the rows after
    // it would be drawn too high.
    if (y + h - 1 >= clip.top) {
      int x = 0;
      for (int col = 0; col < m_nFixedCols; ++col) {
        int w = GetColumnWidth(col);
        if (w <= 0) continue;
        if (x >= clip.right) break;
        CRect rect(x, y, x + w - 1, y + h - 1);
        if (rect.right >= clip.left) DrawCellAt(dc, row, col, rect);
        x += w;
      }
    }
    y += h;
  }
  y = 0;
  // The fixed rows again, now for their scrolled columns. These start at the fixed width with the
  // first shown column, so the headings stay lined up with the cells below them.
  for (int row = 0; row < m_nFixedRows; ++row) {
    int h = GetRowHeight(row);
    if (h <= 0) continue;
    if (y >= clip.bottom) break;
    int x = area.fixedWidth;
    for (int col = area.minCol; col >= 0 && col <= area.maxCol; ++col) {
      int w = GetColumnWidth(col);
      if (w <= 0) continue;
      if (x >= clip.right) break;
      CRect rect(x, y, x + w - 1, y + h - 1);
      if (rect.right >= clip.left && rect.bottom >= clip.top) DrawCellAt(dc, row, col, rect);
      x += w;
    }
    y += h;
  }
}

// The scrolled rows in the scrolled columns, only those the clip box meets.
void CGridCtrl::DrawScrolledCells(CDC* dc, const PaintArea& area) {
  const CRect& clip = area.clip;
  // Positions are summed from the first shown row, not from the scroll position, so that row sits
  // flush against the fixed rows. Hidden rows and columns, with size 0, are skipped and take no
  // space.
  int y = area.fixedHeight;
  for (int row = area.minRow; row >= 0 && row <= area.maxRow; ++row) {
    int h = GetRowHeight(row);
    if (h <= 0) continue;
    // Rows only go further down, so the first one starting below the clip box ends the pass.
    // Columns are cut off at the right in the same way.
    if (y >= clip.bottom) break;
    if (y + h - 1 >= clip.top) {
      int x = area.fixedWidth;
      for (int col = area.minCol; col >= 0 && col <= area.maxCol; ++col) {
        int w = GetColumnWidth(col);
        if (w <= 0) continue;
        if (x >= clip.right) break;
        CRect rect(x, y, x + w - 1, y + h - 1);
        if (rect.right >= clip.left) DrawCellAt(dc, row, col, rect);
        x += w;
      }
    }
    y += h;
  }
}

// Draws lines along the right and bottom edges of the scrolled cells, on each cell's last pixel: a
// first column of width 20 after a fixed width of 50 gets its line at x = 69. RedrawCell uses the
// same pixels, so the two must change together.
void CGridCtrl::DrawGridLines(CDC* dc, const PaintArea& area) {
  // A pen of width 0 is one pixel wide whatever the mapping mode.
  CPen pen(PS_SOLID, 0, m_crGridLineColour);
  CPen* old = dc->SelectObject(&pen);
  if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT) {
    int x = area.fixedWidth;
    for (int col = area.minCol; col >= 0 && col <= area.maxCol; ++col) {
      int w = GetColumnWidth(col);
      if (w <= 0) continue;
      x += w;
      dc->MoveTo(x - 1, area.fixedHeight);
      dc->LineTo(x - 1, area.visible.bottom);
    }
  }
  if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ) {
    int y = area.fixedHeight;
    for (int row = area.minRow; row >= 0 && row <= area.maxRow; ++row) {
      int h = GetRowHeight(row);
      if (h <= 0) continue;
      y += h;
      dc->MoveTo(area.fixedWidth, y - 1);
      dc->LineTo(area.visible.right, y - 1);
    }
  }
  // The pen must be deselected before its destructor runs at the end of the method.
  dc->SelectObject(old);
}

// Paints one cell at once instead of waiting for WM_PAINT. It returns FALSE when drawing is off or
// the cell is out of view, and otherwise what the cell's Draw returned, or FALSE if there is no
// cell object. The caller may pass a context; if not, one is borrowed from the window.
BOOL CGridCtrl::RedrawCell(int row, int col, CDC* dc) {
  if (!m_bAllowDraw || !IsCellVisible(row, col)) return FALSE;
  CRect rect;
  if (!GetCellRect(row, col, &rect)) return FALSE;
  CDC* borrowed = nullptr;
  if (!dc) {
    dc = borrowed = GetDC();
    if (!dc) {
      // With no context to draw on, the cell is left to the next WM_PAINT and the request counts
      // as done.
      InvalidateRect(&rect, TRUE);
      return TRUE;
    }
  }
  BOOL result = FALSE;
  if (CGridCellBase* cell = GetCell(row, col)) {
    cell->SetCoords(row, col);
    result = cell->Draw(dc, row, col, rect, TRUE);
    // DrawGridLines doesn't run here, so a scrolled cell's two lines are put back after the cell
    // is drawn. Fixed cells get none, as in a full paint.
    if (!cell->IsFixed()) {
      CPen pen(PS_SOLID, 0, m_crGridLineColour);
      CPen* old = dc->SelectObject(&pen);
      if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ) {
        dc->MoveTo(rect.left, rect.bottom);
        // LineTo leaves out its end point, hence the extra pixel to reach the corner.
        dc->LineTo(rect.right + 1, rect.bottom);
      }
      if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT) {
        dc->MoveTo(rect.right, rect.top);
        dc->LineTo(rect.right, rect.bottom + 1);
      }
      dc->SelectObject(old);
    }
  }
  // Only a context obtained here is released; one passed in stays with the caller.
  if (borrowed) ReleaseDC(borrowed);
  return result;
}

BOOL CGridCtrl::InvalidateCell(int row, int col) {
  if (!GetSafeHwnd() || !m_bAllowDraw || !IsValid(row, col) || !IsCellVisible(row, col)) return FALSE;
  CRect rect;
  if (!GetCellRect(row, col, &rect)) return FALSE;
  // GetCellRect gives the last pixel inside the cell, while InvalidateRect leaves out the right
  // and bottom edges. For a cell from 50 to 69 the edge becomes 70, so pixel 69 with its grid line
  // is repainted too.
  rect.right++;
  rect.bottom++;
  InvalidateRect(&rect, TRUE);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Geometry

CCellID CGridCtrl::GetTopLeftNonFixedCell(BOOL force) {
  // The answer is cached until SetScrollPos32 or ResetScrollBars clears it, or the caller forces a
  // new search. Code that changes the scroll position by another route would leave a stale cell
  // here.
  if (m_idTopLeftCell.IsValid() && !force) return m_idTopLeftCell;
  int vpos = GetScrollPos32(SB_VERT), hpos = GetScrollPos32(SB_HORZ);
  m_idTopLeftCell.col = m_nFixedCols;
  // Turns the scroll position into a whole column, rounding up: with position 25 and widths 10 and
  // 20, x goes 10, 30 and the third scrolled column comes first. The search stops at the last
  // column, so a large position can't run past the grid. Rows below work alike.
  int x = 0;
  while (x < hpos && m_idTopLeftCell.col < m_nCols - 1) x += GetColumnWidth(m_idTopLeftCell.col++);
  m_idTopLeftCell.row = m_nFixedRows;
  int y = 0;
  while (y < vpos && m_idTopLeftCell.row < m_nRows - 1) y += GetRowHeight(m_idTopLeftCell.row++);
  return m_idTopLeftCell;
}

// Walks from the top-left scrolled cell until the client area is full and returns the rows and
// columns met. The last ones may be cut off by the window edge. The optional rectangle runs from
// (0, 0) to the far edge of those cells, so it can exceed the client area.
CellRange CGridCtrl::GetVisibleNonFixedCellRange(LPRECT rect, BOOL force) {
  CRect client;
  if (GetSafeHwnd()) GetClientRect(&client);
  CCellID topLeft = GetTopLeftNonFixedCell(force);
  int bottom = GetFixedRowHeight();
  // Starting one before the first row makes the range empty if no scrolled row fits. With fixed
  // height 20, client height 100 and rows of 30, bottom goes 50, 80, 110, so three rows count and
  // the third is partly shown.
  int maxRow = topLeft.row - 1;
  for (int r = topLeft.row; r >= 0 && r < m_nRows; ++r) {
    if (bottom >= client.bottom) break;
    bottom += GetRowHeight(r);
    maxRow = r;
  }
  int right = GetFixedColumnWidth();
  int maxCol = topLeft.col - 1;
  for (int c = topLeft.col; c >= 0 && c < m_nCols; ++c) {
    if (right >= client.right) break;
    right += GetColumnWidth(c);
    maxCol = c;
  }
  if (rect) *rect = CRect(0, 0, right, bottom);
  return CellRange(topLeft.row, topLeft.col, maxRow, maxCol);
}

// Finds a cell's upper left corner in client coordinates. It fails for an invalid cell and for one
// scrolled off above or to the left. A cell beyond the right or bottom edge still gets an origin,
// which IsCellVisible then compares with the client area.
BOOL CGridCtrl::GetCellOrigin(int row, int col, LPPOINT point) {
  if (!IsValid(row, col)) return FALSE;
  CCellID topLeft;
  // A cell in both fixed rows and fixed columns doesn't depend on scrolling, so the search for the
  // top-left cell is skipped.
  if (col >= m_nFixedCols || row >= m_nFixedRows) topLeft = GetTopLeftNonFixedCell();
  if ((row >= m_nFixedRows && row < topLeft.row) || (col >= m_nFixedCols && col < topLeft.col)) return FALSE;
  point->x = 0;
  if (col < m_nFixedCols) {
    for (int c = 0; c < col; ++c) point->x += GetColumnWidth(c);
  } else {
    point->x = GetFixedColumnWidth();
    for (int c = topLeft.col; c < col; ++c) point->x += GetColumnWidth(c);
  }
  point->y = 0;
  if (row < m_nFixedRows) {
    for (int r = 0; r < row; ++r) point->y += GetRowHeight(r);
  } else {
    point->y = GetFixedRowHeight();
    for (int r = topLeft.row; r < row; ++r) point->y += GetRowHeight(r);
  }
  return TRUE;
}

BOOL CGridCtrl::GetCellRect(int row, int col, LPRECT rect) {
  CPoint origin;
  if (!GetCellOrigin(row, col, &origin)) return FALSE;
  rect->left = origin.x;
  rect->top = origin.y;
  // The right and bottom edges are the cell's last pixels, not the first ones beyond it. A cell at
  // x = 50 with width 20 ends at 69, and a hidden one of width 0 ends at 49, left of its start.
  rect->right = origin.x + GetColumnWidth(col) - 1;
  rect->bottom = origin.y + GetRowHeight(row) - 1;
  return TRUE;
}

BOOL CGridCtrl::GetTextRect(int row, int col, LPRECT rect) {
  CGridCellBase* cell = GetCell(row, col);
  if (!cell || !GetCellRect(row, col, rect)) return FALSE;
  return cell->GetTextRect(rect);
}

namespace {

// The row or column at a position along one axis: among the fixed ones from
// 0, or among the scrolled ones from the first shown; -1 outside them (and
// in the fixed band when it may not be chosen).
template <class SizeOf>
int IndexAtPosition(int pos, BOOL allowFixed, int fixedSize, int fixedCount, int firstScrolled, int count,
                    SizeOf sizeOf) {
  // A position in the fixed band is refused here when the caller allows no fixed cells, so the
  // search below it can assume they are wanted.
  if (pos < 0 || (!allowFixed && pos < fixedSize)) return -1;
  if (pos < fixedSize) {
    int edge = 0, i = 0;
    for (; i < fixedCount; ++i) {
      edge += sizeOf(i);
      if (edge > pos) break;
    }
    return i;
  }
  // Size 0 entries never match, because they don't move the edge. With a fixed size of 30, first
  // scrolled index 4 and sizes 10 and 20, position 45 sees edges 40 and 60 and gives 5. Position
  // 40 also gives 5, as an edge belongs to the next entry.
  int edge = fixedSize, i = firstScrolled;
  for (; i < count; ++i) {
    edge += sizeOf(i);
    if (edge > pos) break;
  }
  return i >= count ? -1 : i;
}

}  // namespace

// The two axes are searched separately, so a point beside the last column but level with a row
// yields a valid row and column -1. Callers have to check both.
CCellID CGridCtrl::GetCellFromPoint(CPoint point, BOOL allowFixed) {
  CCellID cell;
  CCellID topLeft = GetTopLeftNonFixedCell();
  // Without scrolled cells nothing can be hit unless fixed cells are allowed, in which case the
  // search goes on and can still find a heading.
  if (!allowFixed && !IsValid(topLeft)) return cell;
  cell.col = IndexAtPosition(point.x, allowFixed, GetFixedColumnWidth(), m_nFixedCols, topLeft.col, m_nCols,
                             [this](int col) { return GetColumnWidth(col); });
  cell.row = IndexAtPosition(point.y, allowFixed, GetFixedRowHeight(), m_nFixedRows, topLeft.row, m_nRows,
                             [this](int row) { return GetRowHeight(row); });
  return cell;
}

// A cell counts as visible if its upper left corner is inside the client area, even when the rest
// of it is cut off. EnsureVisible does the finer work of bringing in the remainder.
BOOL CGridCtrl::IsCellVisible(int row, int col) {
  if (!GetSafeHwnd()) return FALSE;
  if (row >= m_nFixedRows || col >= m_nFixedCols) {
    CCellID topLeft = GetTopLeftNonFixedCell();
    if ((row >= m_nFixedRows && row < topLeft.row) || (col >= m_nFixedCols && col < topLeft.col)) return FALSE;
  }
  CPoint origin;
  if (!GetCellOrigin(row, col, &origin)) return FALSE;
  CRect client;
  GetClientRect(&client);
  return origin.x < client.right && origin.y < client.bottom;
}

// Scrolls in two stages by sending the window its own scroll messages, so the positions, the
// editor and the repainting are handled in Scroll as for a user's click. The first stage brings
// the cell into the visible range; the second deals with a cell cut off at the right or bottom.
void CGridCtrl::EnsureVisible(int row, int col) {
  if (!m_bAllowDraw || !GetSafeHwnd()) return;
  // Remembered because the scroll messages end any cell edit, which can move the focus.
  CWnd* focus = GetFocus();
  CellRange visible = GetVisibleNonFixedCellRange();
  int right = col - visible.GetMaxCol(), left = visible.GetMinCol() - col;
  int down = row - visible.GetMaxRow(), up = visible.GetMinRow() - row;
  // One line scroll for each column between the visible range and the target, hidden ones
  // excepted, since a line scroll passes over them anyway. If column 6 is the last visible one,
  // column 9 takes three.
  for (int c = col; c > visible.GetMaxCol() && right > 0; --c)
    if (GetColumnWidth(c) > 0) SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
  for (int c = col; c < visible.GetMinCol() && left > 0; ++c)
    if (GetColumnWidth(c) > 0) SendMessage(WM_HSCROLL, SB_LINELEFT, 0);
  for (int r = row; r > visible.GetMaxRow() && down > 0; --r)
    if (GetRowHeight(r) > 0) SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  for (int r = row; r < visible.GetMinRow() && up > 0; ++r)
    if (GetRowHeight(r) > 0) SendMessage(WM_VSCROLL, SB_LINEUP, 0);

  // A cell wider or taller than the client area may still stick out; scroll
  // on while that helps, and stop when the bar can go no further (the cell
  // can never fit then).
  CRect client, rect;
  GetClientRect(&client);
  // Stops once the cell has reached the fixed columns, since scrolling further would push it out
  // of view. The guard bounds the loop by the number of columns.
  for (int guard = 0; guard < m_nCols && GetCellRect(row, col, &rect) && rect.right > client.right &&
                      IsVisibleHScroll() && rect.left > GetFixedColumnWidth();
       ++guard) {
    int before = GetScrollPos32(SB_HORZ);
    SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
    if (GetScrollPos32(SB_HORZ) == before) break;
  }
  for (int guard = 0; guard < m_nRows && GetCellRect(row, col, &rect) && rect.bottom > client.bottom &&
                      IsVisibleVScroll() && rect.top > GetFixedRowHeight();
       ++guard) {
    int before = GetScrollPos32(SB_VERT);
    SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    if (GetScrollPos32(SB_VERT) == before) break;
  }
  // The window that had the focus may have been destroyed while scrolling, so its handle is
  // checked before the focus goes back.
  if (focus && focus->GetSafeHwnd() && ::IsWindow(focus->GetSafeHwnd())) focus->SetFocus();
}

// ---------------------------------------------------------------------------
// Scroll bars

int CGridCtrl::GetScrollPos32(int bar, BOOL getTrackPos) {
  // GetScrollInfo returns full 32-bit positions, whereas the scroll messages carry just 16 bits.
  // Without a window, or if the call fails, the position is taken as 0.
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = getTrackPos ? SIF_TRACKPOS : SIF_POS;
  if (!GetSafeHwnd() || !::GetScrollInfo(m_hWnd, bar, &si)) return 0;
  return getTrackPos ? si.nTrackPos : si.nPos;
}

BOOL CGridCtrl::SetScrollPos32(int bar, int pos, BOOL redraw) {
  // The cached top-left cell follows from the scroll position, so it is dropped before the
  // position changes and worked out again on the next request.
  m_idTopLeftCell = CCellID();
  if (!GetSafeHwnd()) return FALSE;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_POS;
  si.nPos = pos;
  // The window layer answers a bar redraw by repainting the whole window;
  // the grid invalidates exactly the area that moved itself, so the bar is
  // set without one.
  (void)redraw;
  ::SetScrollInfo(m_hWnd, bar, &si, FALSE);
  return TRUE;
}

// Decides which bars are needed from the content size and the room beside the fixed cells, then
// sets their ranges and page sizes. The cached top-left cell is dropped first, even if drawing is
// off, because row and column sizes may have changed.
void CGridCtrl::ResetScrollBars() {
  m_idTopLeftCell = CCellID();
  if (!m_bAllowDraw || !GetSafeHwnd()) return;
  CRect rect;
  GetClientRect(&rect);
  if (rect.IsRectEmpty()) return;
  // The client area excludes bars already shown. Adding their size back gives the room without any
  // bars, so the decision doesn't depend on the present state. In m_nBarState, bit 1 is the
  // horizontal bar and bit 2 the vertical one.
  if (m_nBarState & 2) rect.right += ::GetSystemMetrics(SM_CXVSCROLL);
  if (m_nBarState & 1) rect.bottom += ::GetSystemMetrics(SM_CYHSCROLL);
  rect.left += GetFixedColumnWidth();
  rect.top += GetFixedRowHeight();
  // The fixed cells fill the window, so there is nothing left to scroll in.
  if (rect.left >= rect.right || rect.top >= rect.bottom) {
    ShowScrollBar(SB_BOTH, FALSE);
    m_nBarState = 0;
    m_nVScrollMax = m_nHScrollMax = 0;
    return;
  }
  CRect visible(rect.left, rect.top, rect.right, rect.bottom);
  long scrollHeight = GetVirtualHeight() - GetFixedRowHeight();
  long scrollWidth = GetVirtualWidth() - GetFixedColumnWidth();
  bool vert = false, horz = false;
  // Each bar takes room from the other direction. With bars of 17, an area of 200 by 100 and
  // content of 190 by 110, the vertical bar leaves a width of 183, so the horizontal bar is needed
  // too. The inner test covers the opposite case.
  if (visible.Height() < scrollHeight) {
    vert = true;
    visible.right -= ::GetSystemMetrics(SM_CXVSCROLL);
  }
  if (visible.Width() < scrollWidth) {
    horz = true;
    visible.bottom -= ::GetSystemMetrics(SM_CYHSCROLL);
    if (!vert && visible.Height() < scrollHeight) {
      vert = true;
      visible.right -= ::GetSystemMetrics(SM_CXVSCROLL);
    }
  }
  // The range starts at 0 and includes its maximum, hence the minus 1. Content of 1000 with a page
  // of 300 gives a maximum of 999, and Windows then limits the position to 999 - 300 + 1 = 700.
  m_nVScrollMax = vert ? int(scrollHeight) - 1 : 0;
  m_nHScrollMax = horz ? int(scrollWidth) - 1 : 0;
  m_nBarState = (horz ? 1 : 0) | (vert ? 2 : 0);
  ShowScrollBar(SB_HORZ, horz);
  ShowScrollBar(SB_VERT, vert);

  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_PAGE | SIF_RANGE;
  si.nMin = 0;
  si.nMax = m_nHScrollMax;
  si.nPage = m_nHScrollMax > 0 ? UINT(visible.Width()) : 0;
  ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
  si.fMask |= SIF_DISABLENOSCROLL;
  si.nMax = m_nVScrollMax;
  si.nPage = m_nVScrollMax > 0 ? UINT(visible.Height()) : 0;
  ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
}

void CGridCtrl::OnVScroll(UINT code, UINT thumb, CScrollBar*) { Scroll(SB_VERT, code, thumb); }

void CGridCtrl::OnHScroll(UINT code, UINT thumb, CScrollBar*) { Scroll(SB_HORZ, code, thumb); }

// One scroll request on either bar; the horizontal bar is the mirror image of
// the vertical one, with columns and widths for rows and heights.
void CGridCtrl::Scroll(int bar, UINT code, UINT thumb) {
  // The cell editor and the title tip belong to a cell's place on screen, so both go before the
  // cells move.
  EndEditing();
  m_TitleTip.Hide();
  const bool vert = bar == SB_VERT;
  CCellID topLeft = GetTopLeftNonFixedCell();
  const int first = vert ? topLeft.row : topLeft.col;
  const int fixedCount = vert ? m_nFixedRows : m_nFixedCols;
  const int maxPos = vert ? m_nVScrollMax : m_nHScrollMax;
  int pos = GetScrollPos32(bar);
  CRect client;
  GetClientRect(&client);
  // The scrolled area: below the fixed rows, or right of the fixed columns.
  CRect moved = client;
  if (vert) moved.top = GetFixedRowHeight();
  else moved.left = GetFixedColumnWidth();
  // A page is what fits beside the fixed cells, as they don't scroll.
  int page = vert ? client.Height() - GetFixedRowHeight() : client.Width() - GetFixedColumnWidth();
  // Windows may limit the new position, so it is read back and nothing is repainted if it didn't
  // change. This happens at the end of the bar: maxPos is the end of the range, which lies beyond
  // the last position the bar can reach.
  auto moveTo = [&](int target, bool whole) {
    SetScrollPos32(bar, target);
    if (GetScrollPos32(bar) == pos) return;
    if (whole) Invalidate();
    else InvalidateRect(&moved);
  };
  switch (code) {
    case SB_LINEDOWN:  // = SB_LINERIGHT
      // The step is the first shown row's size, so the next visible row comes to the top. At
      // position 45 with rows of 20, the fourth scrolled row is first; 65 then makes it the fifth.
      if (pos < maxPos) moveTo(std::min(pos + ScrollLineStep(vert, true, first), maxPos), false);
      break;
    case SB_LINEUP:  // = SB_LINELEFT
      // The second test stops at the first scrolled row, where there is no earlier one to measure.
      if (pos > 0 && first > fixedCount) moveTo(std::max(0, pos - ScrollLineStep(vert, false, first)), false);
      break;
    case SB_PAGEDOWN:
      if (pos < maxPos) moveTo(std::min(pos + page, maxPos), false);
      break;
    case SB_PAGEUP:
      if (pos > 0) moveTo(std::max(0, pos - page), false);
      break;
    case SB_TOP:
      if (pos > 0) moveTo(0, true);
      break;
    case SB_BOTTOM:
      if (pos < maxPos) moveTo(maxPos, true);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollToThumb(bar, thumb, pos, topLeft, moved); break;
    default: break;
  }
}

// One line's scroll: the size of the first row (or column) that has one,
// from the top-left one forward or from the one before it backward.
int CGridCtrl::ScrollLineStep(bool vert, bool forward, int first) {
  auto size = [&](int i) { return vert ? GetRowHeight(i) : GetColumnWidth(i); };
  int step = 0;
  if (forward) {
    const int count = vert ? m_nRows : m_nCols;
    // The work is done in the condition, so the body is empty. If the remaining rows are all
    // hidden, the step stays 0 and the caller's position doesn't change.
    for (int i = first; i < count && (step = size(i)) == 0; ++i) {
    }
  } else {
    const int fixedCount = vert ? m_nFixedRows : m_nFixedCols;
    for (int i = first - 1; i >= fixedCount && (step = size(i)) == 0; --i) {
    }
  }
  return step;
}

void CGridCtrl::ScrollToThumb(int bar, UINT thumb, int pos, const CCellID& topLeft, const CRect& moved) {
  // Without a drag of the bar itself (no tracking position beyond the
  // current one) the message carries the position.
  int track = GetScrollPos32(bar, TRUE);
  // The tracking position has all 32 bits, while thumb comes from the message and is limited to
  // 16, so thumb is the fallback.
  if (track == pos) track = int(thumb);
  SetScrollPos32(bar, track);
  // The grid shows whole rows, so a small drag may change nothing. With rows of 20, positions 41
  // and 55 both round up to 60 and no repaint is needed.
  if (GetTopLeftNonFixedCell() != topLeft) InvalidateRect(&moved);
}

void CGridCtrl::OnSize(UINT type, int cx, int cy) {
  // ResetScrollBars shows or hides bars, which changes the client area and can send WM_SIZE again
  // from inside this handler. The flag ends that recursion.
  if (m_bInSize) return;
  m_bInSize = true;
  m_DropTarget.Register(this);
  EndEditing();
  CWnd::OnSize(type, cx, cy);
  ResetScrollBars();
  m_bInSize = false;
}

LRESULT CGridCtrl::OnSetFont(WPARAM font, LPARAM redraw) {
  LOGFONTA lf;
  // The font's description is copied into the four default cells, so the caller's handle isn't
  // kept. A null or invalid font leaves the old settings alone.
  if (font && ::GetObjectA(reinterpret_cast<HGDIOBJ>(font), sizeof(lf), &lf)) {
    m_cellDefault.SetFont(&lf);
    m_cellFixedColDef.SetFont(&lf);
    m_cellFixedRowDef.SetFont(&lf);
    m_cellFixedRowColDef.SetFont(&lf);
    if (redraw) Refresh();
  }
  return 0;
}

LRESULT CGridCtrl::OnGetFont(WPARAM, LPARAM) {
  // The grid answers with the font of the default scrolled cell, which OnSetFont sets along with
  // the other three.
  CFont* font = m_cellDefault.GetFontObject();
  return font ? reinterpret_cast<LRESULT>(font->m_hObject) : 0;
}

// Lets default colours follow a change of the system colours. A colour counts as a default if it
// still equals the system colour recorded last time; one set to something else is kept.
LRESULT CGridCtrl::OnSysColorChange(WPARAM, LPARAM) {
  COLORREF text = ::GetSysColor(COLOR_WINDOWTEXT), window = ::GetSysColor(COLOR_WINDOW);
  COLORREF face = ::GetSysColor(COLOR_3DFACE), shadow = ::GetSysColor(COLOR_3DSHADOW);
  CGridDefaultCell* all[] = {&m_cellDefault, &m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef};
  for (CGridDefaultCell* cell : all)
    if (cell->GetTextClr() == m_crWindowText) cell->SetTextClr(text);
  if (m_cellDefault.GetBackClr() == m_crWindowColour) m_cellDefault.SetBackClr(window);
  for (CGridDefaultCell* cell : {&m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef})
    if (cell->GetBackClr() == m_cr3DFace) cell->SetBackClr(face);
  if (m_crGridBkColour == m_crShadow) m_crGridBkColour = shadow;
  // The recorded colours are replaced last, because the comparisons above need the old values.
  m_crWindowText = text;
  m_crWindowColour = window;
  m_cr3DFace = face;
  m_crShadow = shadow;
  return 0;
}

// ---------------------------------------------------------------------------
// Printing

BOOL CGridCtrl::PrintToPdf(LPCSTR pdfPath) {
  HDC hdc = win::CreatePdfPrinterDC(pdfPath);
  if (!hdc) return FALSE;
  CDC dc;
  dc.Attach(hdc);
  // Attaching a handle doesn't mark the object as printing, and CMemDC2 relies on that mark to
  // leave out its bitmap.
  dc.m_bPrinting = TRUE;
  CPrintInfo info;
  DOCINFOA doc;
  doc.lpszDocName = "Grid";
  BOOL ok = ::StartDoc(hdc, &doc) > 0;
  if (ok) {
    // This has to precede the loop, since it sets the last page number that the loop reads.
    OnBeginPrinting(&dc, &info);
    for (UINT page = info.GetMinPage(); ok && page <= info.GetMaxPage(); ++page) {
      info.m_nCurPage = page;
      ok = ::StartPage(hdc) > 0;
      if (!ok) break;
      // OnPrint changes the mapping mode, extents and origin. Restoring them gives the next page
      // the same starting state.
      int saved = dc.SaveDC();
      OnPrint(&dc, &info);
      dc.RestoreDC(saved);
      ok = ::EndPage(hdc) > 0;
    }
    OnEndPrinting(&dc, &info);
    // A failed page aborts the document instead of ending it. The final test keeps the result
    // FALSE then, even if AbortDoc itself succeeds.
    ok = (ok ? ::EndDoc(hdc) : ::AbortDoc(hdc)) > 0 && ok;
  }
  // The handle is deleted explicitly on the next line, so the CDC object must let go of it or its
  // destructor would delete it a second time.
  dc.Detach();
  ::DeleteDC(hdc);
  return ok;
}

// Computes the values the other print methods share: font, character size, logical page size, room
// for cells and number of pages. Margins are counted in characters and header, footer and gap in
// text lines, so the character size must be known first.
void CGridCtrl::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
  m_PrinterFont.DeleteObject();
  m_PrinterFont.CreateFont(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                           CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
  CFont* old = dc->SelectObject(&m_PrinterFont);
  CSize letters = dc->GetTextExtent(CStringA("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ"));
  m_CharSize = CSize(letters.cx / 52, letters.cy);
  dc->SelectObject(old);
  m_PaperSize = CSize(dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));

  if (m_bPrintToScale) {
    // Converts the paper size to screen pixels so that cells keep a fixed printed size. Paper 4800
    // dots wide at 600 dpi is 8 inches, or 768 pixels at 96 dpi; three quarters of that is 576
    // units, which prints cells a third larger than on screen.
    HDC screen = ::CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    int screenDpiX = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    int screenDpiY = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ::DeleteDC(screen);
    m_LogicalPageSize.cx = m_PaperSize.cx * screenDpiX / dc->GetDeviceCaps(LOGPIXELSX) * 3 / 4;
    m_LogicalPageSize.cy = m_PaperSize.cy * screenDpiY / dc->GetDeviceCaps(LOGPIXELSY) * 3 / 4;
  } else {
    // Without scaling, the page is as wide as the whole grid plus margins, so the columns fit on
    // one page and the print shrinks as the grid grows. The height keeps the paper's proportions:
    // a width of 1000 on 4800 by 6600 paper gives 1375.
    m_LogicalPageSize.cx = (m_nLeftMargin + m_nRightMargin) * m_CharSize.cx + GetVirtualWidth();
    m_LogicalPageSize.cy = ::MulDiv(m_LogicalPageSize.cx, m_PaperSize.cy, m_PaperSize.cx);
  }
  m_nPageHeight =
      m_LogicalPageSize.cy - (m_nHeaderHeight + m_nFooterHeight + 2 * m_nGap) * m_CharSize.cy - GetFixedRowHeight();
  // A row that no longer fits starts the next page and is the first in its sum. With a page height
  // of 100 and rows of 40, the sum goes 40, 80, 120, so the third row opens page two.
  // FindPrintPageStart repeats this split and must be changed with it.
  int pagesDown = 1, sum = 0;
  for (int r = m_nFixedRows; r < m_nRows; ++r) {
    int h = GetRowHeight(r);
    sum += h;
    if (sum > m_nPageHeight) {
      ++pagesDown;
      sum = h;
    }
  }
  m_nPageWidth = m_LogicalPageSize.cx - GetFixedColumnWidth() - (m_nLeftMargin + m_nRightMargin) * m_CharSize.cx;
  int pagesAcross = 1;
  if (m_bPrintToScale) {
    sum = 0;
    for (int c = m_nFixedCols; c < m_nCols; ++c) {
      int w = GetColumnWidth(c);
      sum += w;
      if (sum > m_nPageWidth) {
        ++pagesAcross;
        sum = w;
      }
    }
  }
  m_nPageMultiplier = pagesAcross;
  m_nNumPages = pagesDown * pagesAcross;
  info->SetMaxPage(UINT(m_nNumPages));
}

// Draws one page. The header and footer are placed from the top of the page, the cells from an
// origin moved down to the first body row, so that the cell methods can count from y = 0.
void CGridCtrl::OnPrint(CDC* dc, CPrintInfo* info) {
  CFont* oldFont = dc->SelectObject(&m_PrinterFont);
  // Logical units are stretched over the whole paper: the window extent is the logical page, the
  // viewport extent its size in dots. The negative origin makes x = 0 the left margin.
  dc->SetMapMode(MM_ANISOTROPIC);
  dc->SetWindowExt(m_LogicalPageSize.cx, m_LogicalPageSize.cy);
  dc->SetViewportExt(m_PaperSize.cx, m_PaperSize.cy);
  dc->SetWindowOrg(-m_nLeftMargin * m_CharSize.cx, 0);

  info->m_rectDraw = CRect(0, 0, m_LogicalPageSize.cx - (m_nLeftMargin + m_nRightMargin) * m_CharSize.cx,
                           m_nHeaderHeight * m_CharSize.cy);
  // After the header the origin moves down past header, gap and fixed rows. With 2 header lines, a
  // gap of 1, text 12 high and fixed rows of 20, y = 0 lies 56 units down and the column headings
  // start at y = -20.
  PrintHeader(dc, info);
  ::OffsetWindowOrgEx(dc->m_hDC, 0, -((m_nHeaderHeight + m_nGap) * m_CharSize.cy + GetFixedRowHeight()), nullptr);

  // Sets the first row and column of the page, which the three cell methods below read.
  FindPrintPageStart(int(info->m_nCurPage));

  PrintFixedColumnCells(dc, info);
  PrintColumnHeadings(dc, info);

  PrintBodyCells(dc);

  // Undoes the vertical shift, because the footer rectangle is measured from the top of the page.
  dc->SetWindowOrg(-m_nLeftMargin * m_CharSize.cx, 0);
  info->m_rectDraw =
      CRect(0, m_LogicalPageSize.cy - m_nFooterHeight * m_CharSize.cy,
            m_LogicalPageSize.cx - (m_nLeftMargin + m_nRightMargin) * m_CharSize.cx, m_LogicalPageSize.cy);
  PrintFooter(dc, info);
  dc->SelectObject(oldFont);
}

// Where a page starts: the page split repeated up to it, as the first row
// and column to print.
void CGridCtrl::FindPrintPageStart(int page) {
  // Pages run across first, then down. With 3 pages across, page 5 gives row page 4 / 3 = 1 and
  // column page 4 % 3 = 1, so it is the middle page of the second band.
  int rowPage = (page - 1) / m_nPageMultiplier, colPage = (page - 1) % m_nPageMultiplier;
  m_nCurrPrintRow = m_nFixedRows;
  for (int r = m_nFixedRows, p = 0, sum = 0; r < m_nRows && p < rowPage; ++r) {
    int h = GetRowHeight(r);
    sum += h;
    if (sum > m_nPageHeight) {
      ++p;
      sum = h;
      m_nCurrPrintRow = r;
    }
  }
  m_nPrintColumn = m_nFixedCols;
  for (int c = m_nFixedCols, p = 0, sum = 0; c < m_nCols && p < colPage; ++c) {
    int w = GetColumnWidth(c);
    sum += w;
    if (sum > m_nPageWidth) {
      ++p;
      sum = w;
      m_nPrintColumn = c;
    }
  }
}

// The page's scrolled cells with their grid lines, as many rows and
// columns as fit.
void CGridCtrl::PrintBodyCells(CDC* dc) {
  CPen* oldPen = static_cast<CPen*>(dc->SelectStockObject(BLACK_PEN));
  int y = 0, used = 0;
  for (int row = m_nCurrPrintRow; row < m_nRows; ++row) {
    int h = GetRowHeight(row);
    // The test on used lets a row taller than the page be printed as the first one, rather than
    // leaving the page without rows. Columns are treated the same way below.
    if (used + h > m_nPageHeight && used > 0) break;
    used += h;
    if (h <= 0) continue;
    int x = GetFixedColumnWidth(), width = 0;
    for (int col = m_nPrintColumn; col < m_nCols; ++col) {
      int w = GetColumnWidth(col);
      if (w <= 0) continue;
      if (width + w > m_nPageWidth && width > 0) break;
      width += w;
      // Printed cells include the full width and height, so neighbours share an edge. Each cell
      // draws its bottom and right lines; the page's first row and column add the top and left
      // ones.
      CRect rect(x, y, x + w, y + h);
      if (CGridCellBase* cell = GetCell(row, col)) cell->PrintCell(dc, row, col, rect);
      if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ) {
        dc->MoveTo(rect.left, rect.bottom);
        dc->LineTo(rect.right, rect.bottom);
        if (row == m_nCurrPrintRow) {
          dc->MoveTo(rect.left, rect.top);
          dc->LineTo(rect.right, rect.top);
        }
      }
      if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT) {
        dc->MoveTo(rect.right, rect.top);
        dc->LineTo(rect.right, rect.bottom);
        if (col == m_nPrintColumn) {
          dc->MoveTo(rect.left, rect.top);
          dc->LineTo(rect.left, rect.bottom);
        }
      }
      x += w;
    }
    y += h;
  }
  dc->SelectObject(oldPen);
}

// Prints one row's cells from startCol to stopCol inclusive and moves rect.left along as it goes.
// While first is set, a line is also drawn along the top; it is cleared on return, so a caller
// that wants the top line again must set it again.
void CGridCtrl::PrintFixedRowCells(int startCol, int stopCol, int& row, CRect& rect, CDC* dc, BOOL& first) {
  for (int col = startCol; col <= stopCol; ++col) {
    int w = GetColumnWidth(col);
    if (w <= 0) continue;
    rect.right = rect.left + w;
    if (CGridCellBase* cell = GetCell(row, col)) cell->PrintCell(dc, row, col, rect);
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ) {
      int top = first ? rect.top : rect.bottom;
      dc->MoveTo(rect.left, top);
      dc->LineTo(rect.right, top);
      dc->MoveTo(rect.left, rect.bottom);
      dc->LineTo(rect.right, rect.bottom);
    }
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT) {
      dc->MoveTo(rect.right, rect.top);
      dc->LineTo(rect.right, rect.bottom);
      if (col == startCol) {
        dc->MoveTo(rect.left, rect.top);
        dc->LineTo(rect.left, rect.bottom);
      }
    }
    rect.left = rect.right;
  }
  first = FALSE;
}

void CGridCtrl::PrintColumnHeadings(CDC* dc, CPrintInfo*) {
  CPen* oldPen = static_cast<CPen*>(dc->SelectStockObject(BLACK_PEN));
  // The headings lie above the body's origin, so they start at a negative y and end at 0, where
  // the first body row begins.
  int y = -GetFixedRowHeight();
  // The page's last column: as many as fit in the page width.
  int lastCol = m_nPrintColumn, width = 0;
  // The same fitting rule as in PrintBodyCells, so that the headings end at the same column as the
  // cells below them.
  for (int col = m_nPrintColumn; col < m_nCols; ++col) {
    int w = GetColumnWidth(col);
    if (width + w > m_nPageWidth && width > 0) break;
    width += w;
    lastCol = col;
  }
  BOOL first = TRUE;
  for (int row = 0; row < m_nFixedRows; ++row) {
    int h = GetRowHeight(row);
    if (h <= 0) continue;
    CRect rect(0, y, 0, y + h);
    PrintFixedRowCells(0, m_nFixedCols - 1, row, rect, dc, first);
    // The call for the corner cells cleared the flag; without this the scrolled columns' headings
    // would lack their top line.
    first = TRUE;
    rect.left = GetFixedColumnWidth();
    PrintFixedRowCells(m_nPrintColumn, lastCol, row, rect, dc, first);
    y += h;
  }
  dc->SelectObject(oldPen);
}

// Prints the fixed columns beside the page's scrolled cells. Rows are chosen by the same rule as
// in PrintBodyCells; if the two differed, row headings would no longer match their rows.
void CGridCtrl::PrintFixedColumnCells(CDC* dc, CPrintInfo*) {
  if (m_nFixedCols == 0) return;
  CPen* oldPen = static_cast<CPen*>(dc->SelectStockObject(BLACK_PEN));
  int y = 0, used = 0;
  for (int row = m_nCurrPrintRow; row < m_nRows; ++row) {
    int h = GetRowHeight(row);
    if (used + h > m_nPageHeight && used > 0) break;
    used += h;
    if (h <= 0) continue;
    CRect rect(0, y, 0, y + h);
    // Only the page's first row needs a top line, as later rows share the bottom line of the one
    // above.
    BOOL first = row == m_nCurrPrintRow;
    PrintFixedRowCells(0, m_nFixedCols - 1, row, rect, dc, first);
    y += h;
  }
  dc->SelectObject(oldPen);
}

void CGridCtrl::PrintHeader(CDC* dc, CPrintInfo* info) {
  LOGFONTA lf;
  // The bold font is a copy of the printer font with another weight, so it has the same height
  // that the header rectangle was computed from.
  m_PrinterFont.GetLogFont(&lf);
  lf.lfWeight = FW_BOLD;
  CFont bold;
  bold.CreateFontIndirect(&lf);
  CFont* old = dc->SelectObject(&bold);
  dc->SetTextColor(RGB(0, 0, 0));
  dc->SetBkMode(TRANSPARENT);
  CRect rect = info->m_rectDraw;
  CStringW title;
  // The title is that of the nearest ancestor window with a text, since a grid's direct parent may
  // have none.
  for (CWnd* wnd = GetParent(); wnd; wnd = wnd->GetParent()) {
    wnd->GetWindowText(title);
    if (!title.IsEmpty()) break;
  }
  if (!title.IsEmpty()) dc->DrawText(title, &rect, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
  const CStringW app = ToWide(CStringA(AfxGetAppName()));
  dc->DrawText(app, &rect, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
  CPen pen(PS_SOLID, 0, RGB(0, 0, 0));
  CPen* oldPen = dc->SelectObject(&pen);
  dc->MoveTo(rect.left, rect.bottom);
  dc->LineTo(rect.right, rect.bottom);
  dc->SelectObject(oldPen);
  // The bold font is a local object and has to be deselected before it is destroyed.
  dc->SelectObject(old);
}

// Prints the page number at the left and the current local date and time at the right, under a
// line along the top of the rectangle that OnPrint set. The page total is the one OnBeginPrinting
// stored in info.
void CGridCtrl::PrintFooter(CDC* dc, CPrintInfo* info) {
  LOGFONTA lf;
  m_PrinterFont.GetLogFont(&lf);
  lf.lfWeight = FW_BOLD;
  CFont bold;
  bold.CreateFontIndirect(&lf);
  CFont* old = dc->SelectObject(&bold);
  dc->SetTextColor(RGB(0, 0, 0));
  dc->SetBkMode(TRANSPARENT);
  CRect rect = info->m_rectDraw;
  CStringA pages;
  pages.Format("Page %d of %d", int(info->m_nCurPage), int(info->GetMaxPage()));
  dc->DrawText(pages, &rect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
  char date[128] = {};
  std::time_t now = std::time(nullptr);
  // The format "%c" writes date and time in the form of the C library's current locale.
  std::strftime(date, sizeof(date), "%c", std::localtime(&now));
  dc->DrawText(CStringA(date), &rect, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
  CPen pen(PS_SOLID, 0, RGB(0, 0, 0));
  CPen* oldPen = dc->SelectObject(&pen);
  dc->MoveTo(rect.left, rect.top);
  dc->LineTo(rect.right, rect.top);
  dc->SelectObject(oldPen);
  dc->SelectObject(old);
}

// The font lives from OnBeginPrinting to here, so pages can't be printed after this without
// beginning again.
void CGridCtrl::OnEndPrinting(CDC*, CPrintInfo*) { m_PrinterFont.DeleteObject(); }
