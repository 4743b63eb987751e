// Cells of the grid: state, text, colours, font, drawing and measuring.
#include "controls/GridCell.h"

#include <algorithm>
#include <cstring>

#include "controls/GridCtrl.h"
#include "controls/InPlaceEdit.h"

// Draws, prints and measures grid cells, and lets a cell that leaves a format, margin, font or
// colour unset take it from a default cell. Draw and PrintCell paint in layers (background, header
// edge, text, with image and sort arrow on screen only), each step shrinking one shared rect so
// that the next keeps clear of it. The measuring methods add up the same margins and image width
// to size a cell. The default cell comes from the grid, so a cell needs its grid before it can be
// drawn or measured. Device state is saved first and put back at the end.
IMPLEMENT_DYNAMIC(CGridCellBase, CObject)
IMPLEMENT_DYNCREATE(CGridCell, CGridCellBase)
IMPLEMENT_DYNAMIC(CGridDefaultCell, CGridCell)

// ---------------------------------------------------------------------------
// CGridCellBase

CGridCellBase& CGridCellBase::operator=(const CGridCellBase& cell) {
  if (this != &cell) CopyFrom(cell);
  return *this;
}

// The grid keeps its defaults by fixed row and fixed column, so the answer follows the cell's own
// flags. Null for a cell without a grid; callers here check for it.
CGridCellBase* CGridCellBase::GetDefaultCell() const {
  CGridCtrl* grid = GetGrid();
  if (!grid) return nullptr;
  return grid->GetDefaultCell(IsFixedRow(), IsFixedCol());
}

void CGridCellBase::CopyFrom(const CGridCellBase& cell) {
  if (this == &cell) return;
  SetGrid(cell.GetGrid());
  SetTextW(cell.GetText());
  SetImage(cell.GetImage());
  SetData(cell.GetData());
  SetState(cell.GetState());
  SetFormat(cell.GetFormat());
  SetTextClr(cell.GetTextClr());
  SetBackClr(cell.GetBackClr());
  // A cell that uses the default font passes null, so the copy goes on following the default
  // instead of holding its own copy of that font.
  SetFont(cell.IsDefaultFont() ? nullptr : cell.GetFont());
  SetMargin(cell.GetMargin());
}

BOOL CGridCellBase::OnSetCursor() {
  ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
  return TRUE;
}

namespace {

void FillSolid(CDC* dc, const CRect& r, COLORREF color) { dc->FillSolidRect(&r, color); }

// LineTo leaves out its end pixel; in a closed outline the next line, starting there, draws it.
void Line(CDC* dc, int x1, int y1, int x2, int y2) {
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
}

// The raised look of a header cell.
void RaisedEdge(CDC* dc, const CRect& rect) {
  // The light pen runs along the top and left sides, the dark one along the right and bottom. The
  // old pen goes back in at the end because the two pens are destroyed on return, and GDI does not
  // delete an object still selected.
  CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_3DHIGHLIGHT));
  CPen dark(PS_SOLID, 1, ::GetSysColor(COLOR_3DDKSHADOW));
  CPen* old = dc->SelectObject(&light);
  dc->MoveTo(rect.right, rect.top);
  dc->LineTo(rect.left, rect.top);
  dc->LineTo(rect.left, rect.bottom);
  dc->SelectObject(&dark);
  dc->MoveTo(rect.right, rect.top);
  dc->LineTo(rect.right, rect.bottom);
  dc->LineTo(rect.left, rect.bottom);
  dc->SelectObject(old);
}

// The size of an image of the list; false when there is no such image.
bool ImageSize(CImageList* images, int image, CSize* size) {
  // This also turns away -1, the image number Reset gives a cell.
  if (!images || image < 0 || image >= images->GetImageCount()) return false;
  int cx = 0, cy = 0;
  if (!::ImageList_GetIconSize(images->GetSafeHandle(), &cx, &cy)) return false;
  *size = CSize(cx, cy);
  return true;
}

}  // namespace

// Fills the cell for its state (focused, selected or plain) and sets the
// text colour; a focused cell gets its frame. Leaves rect as the cell's area.
void CGridCellBase::PaintStateBackground(CDC* dc, CGridCtrl* grid, CRect& rect, COLORREF textClr, COLORREF backClr,
                                         BOOL eraseBkgnd, bool gridLines) {
  // Fills leave out the right and bottom edge of a rectangle, so rect grows by one pixel for the
  // fill and shrinks back once. With grid lines it shrinks before the frame is drawn, without them
  // after: for a rect from 0 to 10 the frame's last pixel is 9 with lines and 10 without.
  if (IsFocused() || IsDropHighlighted()) {
    rect.right++;
    rect.bottom++;
    if (IsSelected()) {
      backClr = ::GetSysColor(COLOR_HIGHLIGHT);
      textClr = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
      // The highlight colour has to be painted even when the caller asked for no erasing.
      eraseBkgnd = TRUE;
    }
    if (eraseBkgnd) FillSolid(dc, rect, backClr);
    if (gridLines) {
      rect.right--;
      rect.bottom--;
    }
    if (grid->m_bFrameFocus) {
      CBrush frame(textClr);
      dc->FrameRect(&rect, &frame);
    }
    if (!gridLines) {
      rect.right--;
      rect.bottom--;
    }
    dc->SetTextColor(textClr);
  } else if (IsSelected()) {
    rect.right++;
    rect.bottom++;
    FillSolid(dc, rect, ::GetSysColor(COLOR_HIGHLIGHT));
    rect.right--;
    rect.bottom--;
    dc->SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    if (eraseBkgnd) {
      rect.right++;
      rect.bottom++;
      FillSolid(dc, rect, backClr);
      rect.right--;
      rect.bottom--;
    }
    dc->SetTextColor(textClr);
  }
}

// A header cell looks pressed in the focus cell's row or column and raised
// elsewhere; either way the edge is taken off rect.
void CGridCellBase::DrawHeaderEdge(CDC* dc, CGridCtrl* grid, int row, int col, CRect& rect) {
  // The focus may name no cell, hence the IsValid test before its row and column count. DrawEdge
  // leaves out the right and bottom coordinates, so rect is widened for it; RaisedEdge draws on
  // those coordinates themselves and needs no widening.
  CCellID focus = grid->GetFocusCell();
  if (grid->m_bTrackFocusCell && grid->IsValid(focus) && (focus.row == row || focus.col == col)) {
    rect.right++;
    rect.bottom++;
    dc->DrawEdge(&rect, BDR_SUNKENINNER, BF_RECT);
    rect.DeflateRect(1, 1);
  } else {
    RaisedEdge(dc, rect);
    rect.DeflateRect(1, 1);
  }
}

// The triangle of the sorted column's header, pointing up when ascending;
// the room it takes is taken off rect unless the text runs vertically.
void CGridCellBase::DrawSortArrow(CDC* dc, CGridCtrl* grid, CRect& rect) {
  // The arrow's size comes from the font now selected, so Draw selects the cell's font first. With
  // text 16 high it is 12; in a rect only 10 high it becomes 6. A column too narrow for it gets no
  // arrow and loses no room.
  CSize size = dc->GetTextExtent(u"M", 1);
  int s = size.cy - 4;
  if (s >= rect.Height()) s = rect.Height() - 4;
  if (rect.left + s < rect.right) {
    const LOGFONT* lf = GetFont();
    // Escapement counts tenths of a degree, so 900 is text turned by 90 degrees. The arrow is then
    // centred at the bottom instead of standing at the right.
    bool vertical = lf && lf->lfEscapement == 900;
    int y = rect.bottom - 2 - s;
    int x = vertical ? (rect.left + rect.right - s) / 2 : rect.right - s;
    CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_3DHIGHLIGHT));
    CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_3DSHADOW));
    CPen* old = dc->SelectObject(&light);
    auto triangle = [&](int dx, int dy) {
      if (grid->GetSortAscending()) {
        Line(dc, x + dx, y + s + dy, x + s / 2 + dx, y + dy);
        Line(dc, x + s / 2 + dx, y + dy, x + s + dx, y + s + dy);
        Line(dc, x + s + dx, y + s + dy, x + dx, y + s + dy);
      } else {
        Line(dc, x + dx, y + dy, x + s / 2 + dx, y + s + dy);
        Line(dc, x + s / 2 + dx, y + s + dy, x + s + dx, y + dy);
        Line(dc, x + s + dx, y + dy, x + dx, y + dy);
      }
    };
    // The light outline goes first, one pixel down and right, so that the shadow outline drawn
    // next lies over it.
    triangle(1, 1);
    dc->SelectObject(&shadow);
    triangle(0, 0);
    dc->SelectObject(old);
    if (!vertical) rect.right -= s;
  }
}

// FALSE, with nothing painted, when the grid, the device, a default cell or a rect with some area
// is lacking. Past SaveDC the way out must go through RestoreDC, which also takes the cell's font
// out of the device.
BOOL CGridCellBase::Draw(CDC* dc, int row, int col, CRect rect, BOOL eraseBkgnd) {
  CGridCtrl* grid = GetGrid();
  if (!grid || !dc) return FALSE;
  if (rect.Width() <= 0 || rect.Height() <= 0) return FALSE;
  CGridCellBase* def = GetDefaultCell();
  if (!def) return FALSE;

  int saved = dc->SaveDC();
  dc->SetBkMode(TRANSPARENT);

  COLORREF textClr = GetTextClr() == CLR_DEFAULT ? def->GetTextClr() : GetTextClr();
  COLORREF backClr = GetBackClr() == CLR_DEFAULT ? def->GetBackClr() : GetBackClr();
  // A cell with its own background is filled even when the caller asked for no erasing, or its
  // colour would not show.
  if (GetBackClr() != CLR_DEFAULT) eraseBkgnd = TRUE;

  bool gridLines = grid->GetGridLines() != GVL_NONE;
  PaintStateBackground(dc, grid, rect, textClr, backClr, eraseBkgnd, gridLines);
  if (IsFixed() && gridLines) DrawHeaderEdge(dc, grid, row, col, rect);

  if (!dc->IsPrinting())
    if (CFont* font = GetFontObject()) dc->SelectObject(font);

  // For a rect of 0, 0, 60, 20 and a margin of 3 this leaves 3, 3, 58, 18: the one pixel added
  // back allows for the right and bottom edge that drawing leaves out.
  int margin = int(GetMargin());
  rect.DeflateRect(margin, margin);
  rect.right++;
  rect.bottom++;

  CImageList* images = grid->m_pImageList;
  CSize imageSize;
  // An image that does not fit whole is left out, not cut.
  if (ImageSize(images, GetImage(), &imageSize) && imageSize.cx <= rect.Width() && imageSize.cy <= rect.Height())
    images->Draw(dc, GetImage(), rect.TopLeft(), ILD_NORMAL);

  // Comes before the text is placed, because the arrow takes its room off the right of rect.
  if (grid->GetSortColumn() == col && row == 0) DrawSortArrow(dc, grid, rect);

  GetTextRect(&rect);
  rect.right++;
  rect.bottom++;
  CStringW text = GetText();
  dc->DrawText(text, &rect, GetFormat() | DT_NOPREFIX);

  dc->RestoreDC(saved);
  return TRUE;
}

// Moves only the left edge: an image 16 wide with a margin of 3 pushes the text 20 pixels to the
// right.
BOOL CGridCellBase::GetTextRect(LPRECT rect) {
  CGridCtrl* grid = GetGrid();
  CSize imageSize;
  if (grid && ImageSize(grid->m_pImageList, GetImage(), &imageSize)) rect->left += imageSize.cx + int(GetMargin()) + 1;
  return TRUE;
}

// Measures with the cell's own font and adds the margins. Without a device it borrows the grid's,
// which has to be released on each way out. With no text or no device the answer is the default
// cell's size.
CSize CGridCellBase::GetTextExtent(LPCWSTR text, CDC* dc) {
  CGridCtrl* grid = GetGrid();
  CGridDefaultCell* def = static_cast<CGridDefaultCell*>(GetDefaultCell());
  if (!def) return CSize(0, 0);
  CDC* borrowed = nullptr;
  if (!dc && grid && grid->GetSafeHwnd()) dc = borrowed = grid->GetDC();
  if (!text || !dc) {
    if (borrowed) grid->ReleaseDC(borrowed);
    return CSize(def->GetWidth(), def->GetHeight());
  }
  CFont* old = nullptr;
  if (CFont* font = GetFontObject()) old = dc->SelectObject(font);
  CSize size;
  DWORD format = GetFormat();
  int margin = int(GetMargin());
  // DrawText needs a width to break lines in, so the widest line between line feeds is measured
  // first. With that width only the text's own line feeds break it, and DT_CALCRECT gives the
  // height without drawing.
  if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
    CStringW all(text);
    int widest = 0, start = 0;
    while (start <= all.GetLength()) {
      int end = all.Find(u'\n', start);
      if (end < 0) end = all.GetLength();
      CStringW line = all.Mid(start, end - start);
      widest = std::max<int>(widest, dc->GetTextExtent(line).cx);
      start = end + 1;
    }
    CRect r(0, 0, widest + 1, 0);
    dc->DrawText(all, &r, format | DT_CALCRECT);
    size = CSize(r.Width(), r.Height());
  } else {
    size = dc->GetTextExtent(text, int(std::char_traits<char16_t>::length(text)));
  }
  size.cx += 2 * margin;
  size.cy += 2 * margin;
  const LOGFONT* lf = GetFont();
  // Turned text swaps its sides: 60 by 16 with a margin of 3 is 66 by 22, then 22 by 66, and the
  // extra four margins make it 22 by 78.
  if (lf && (lf->lfEscapement == 900 || lf->lfEscapement == -900)) {
    std::swap(size.cx, size.cy);
    size.cy += 4 * margin;
  }
  if (old) dc->SelectObject(old);
  if (borrowed) grid->ReleaseDC(borrowed);
  return size;
}

CSize CGridCellBase::GetCellExtent(CDC* dc) {
  CSize text = GetTextExtent(GetText(), dc);
  CSize image(0, 0);
  CGridCtrl* grid = GetGrid();
  int margin = int(GetMargin());
  CSize imageSize;
  if (grid && ImageSize(grid->m_pImageList, GetImage(), &imageSize)) {
    image.cx = imageSize.cx;
    // The text's width already holds two margins, so more than that means there is text, and only
    // then is a gap needed between image and text. Text of 46 by 22 beside a 16 by 16 image,
    // margin 3, gives 66 by 23, or 67 by 24 in a fixed cell.
    if (text.cx > 2 * margin) image.cx += margin;
    image.cy = imageSize.cy + 2 * margin;
  }
  CSize size(text.cx + image.cx + 1, std::max(text.cy, image.cy) + 1);
  if (IsFixed()) {
    size.cx++;
    size.cy++;
  }
  return size;
}

BOOL CGridCellBase::PrintCell(CDC* dc, int /*row*/, int /*col*/, CRect rect) {
  CGridCtrl* grid = GetGrid();
  CGridCellBase* def = GetDefaultCell();
  if (!grid || !dc || !def) return FALSE;
  if (rect.Width() <= 0 || rect.Height() <= 0) return FALSE;
  int saved = dc->SaveDC();
  dc->SetBkMode(TRANSPARENT);
  if (grid->m_bShadedPrintOut) {
    // CLR_DEFAULT stands for no fill here. A fixed cell takes the default's colour when it has
    // none; a plain cell is filled only when its own colour differs from the default's, which
    // leaves the paper bare elsewhere.
    COLORREF back = CLR_DEFAULT;
    if (IsFixed()) back = GetBackClr() != CLR_DEFAULT ? GetBackClr() : def->GetBackClr();
    else if (GetBackClr() != CLR_DEFAULT && GetBackClr() != def->GetBackClr()) back = GetBackClr();
    if (back != CLR_DEFAULT) {
      CRect fill = rect;
      fill.right++;
      fill.bottom++;
      dc->FillSolidRect(&fill, back);
    }
    // The cell's own text colour counts only together with its own background; otherwise the
    // default's is used.
    COLORREF text = GetBackClr() != CLR_DEFAULT && GetTextClr() != CLR_DEFAULT ? GetTextClr() : def->GetTextClr();
    if (dc->GetDeviceCaps(NUMCOLORS) == 2 && dc->GetDeviceCaps(TECHNOLOGY) != DT_RASPRINTER) {
      // Each channel is scaled by its share of brightness, so white becomes 76, 150, 28: light
      // text turns dark on a device with two colours.
      text = RGB(GetRValue(text) * 0.30, GetGValue(text) * 0.59, GetBValue(text) * 0.11);
    }
    dc->SetTextColor(text);
  } else {
    dc->SetTextColor(RGB(0, 0, 0));
  }
  if (IsFixed() && grid->GetGridLines() != GVL_NONE) {
    RaisedEdge(dc, rect);
    rect.DeflateRect(1, 1);
  }
  int margin = int(GetMargin());
  rect.left += margin;
  rect.right -= margin;
  GetTextRect(&rect);
  CStringW text = GetText();
  dc->DrawText(text, &rect, GetFormat() | DT_NOPREFIX);
  dc->RestoreDC(saved);
  return TRUE;
}

// ---------------------------------------------------------------------------
// CGridCell

CGridCell::CGridCell() = default;

CGridCell::~CGridCell() = default;

void CGridCell::SetText(LPCSTR text) {
  // Narrow text is the layer's code page (UTF-8), so nothing is lost.
  m_strText = (text && *text) ? ToWide(CStringA(text)) : CStringW();
}

void CGridCell::SetTextW(LPCWSTR text) { m_strText = text ? CStringW(text) : CStringW(); }

// Keeps a copy of the caller's LOGFONT. Null drops it, and GetFont and GetFontObject then answer
// with the default's.
void CGridCell::SetFont(const LOGFONT* font) {
  if (font) m_plfFont = std::make_unique<LOGFONT>(*font);
  else m_plfFont.reset();
}

// -1 marks a format never set. The default is asked on each call, so a change to it shows at once;
// without a grid the answer is 0. GetMargin works the same way.
DWORD CGridCell::GetFormat() const {
  if (m_nFormat != DWORD(-1)) return m_nFormat;
  CGridCellBase* def = GetDefaultCell();
  return def ? def->GetFormat() : 0;
}

UINT CGridCell::GetMargin() const {
  if (m_nMargin != UINT(-1)) return m_nMargin;
  CGridCellBase* def = GetDefaultCell();
  return def ? def->GetMargin() : 0;
}

const LOGFONT* CGridCell::GetFont() const {
  if (m_plfFont) return m_plfFont.get();
  CGridCellBase* def = GetDefaultCell();
  return def ? def->GetFont() : nullptr;
}

CFont* CGridCell::GetFontObject() const {
  if (m_plfFont) {
    // One shared object, made again on each call from this cell's font.
    static CFont shared;
    // The next call, for whichever cell, destroys the font handed out before. A caller must
    // therefore take it out of its device before asking again, as Draw does by RestoreDC and
    // GetTextExtent by selecting the old font.
    shared.DeleteObject();
    shared.CreateFontIndirect(m_plfFont.get());
    return &shared;
  }
  CGridCellBase* def = GetDefaultCell();
  return def ? def->GetFontObject() : nullptr;
}

// Puts back the marks for "not set" (-1 and CLR_DEFAULT), so the getters fall back to the default
// cell. The grid pointer goes too, so the cell must be given its grid again before use.
void CGridCell::Reset() {
  CGridCellBase::Reset();
  m_strText.Empty();
  m_lParam = 0;
  m_nImage = -1;
  m_nFormat = DWORD(-1);
  m_crFgClr = CLR_DEFAULT;
  m_crBkClr = CLR_DEFAULT;
  m_plfFont.reset();
  m_nMargin = UINT(-1);
  m_pGrid = nullptr;
  m_bEditing = FALSE;
  m_pEditWnd = nullptr;
}

BOOL CGridCell::Edit(int row, int col, CRect rect, CPoint, UINT id, UINT ch) {
  // While an edit is open, another call sends the typed character to it instead of opening a
  // second one.
  if (m_bEditing) {
    if (m_pEditWnd) m_pEditWnd->SendMessage(WM_CHAR, ch);
    return TRUE;
  }
  // Set before the edit opens, so a call arriving meanwhile does not open another; taken back when
  // no window results.
  m_bEditing = TRUE;
  m_pEditWnd = CInPlaceEdit::Open(GetGrid(), rect, 0, id, row, col, GetEditText(), ch);
  if (!m_pEditWnd) {
    m_bEditing = FALSE;
    return FALSE;
  }
  return TRUE;
}

// Only tells the edit window to finish. The cell stays in its editing state until OnEndEdit clears
// it.
void CGridCell::EndEdit() {
  if (m_pEditWnd) static_cast<CInPlaceEdit*>(m_pEditWnd)->EndEdit();
}

void CGridCell::OnEndEdit() {
  m_bEditing = FALSE;
  m_pEditWnd = nullptr;
}

// ---------------------------------------------------------------------------
// CGridDefaultCell

CGridDefaultCell::CGridDefaultCell() {
  m_nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
  m_crFgClr = CLR_DEFAULT;
  m_crBkClr = CLR_DEFAULT;
  // Size and margin are starting values: SetFont below replaces them with measured ones when it
  // gets a screen device.
  m_Size = CSize(40, 16);
  m_nMargin = 3;
  NONCLIENTMETRICS ncm;
  // The system call reads the structure's size from here and fails without it.
  ncm.cbSize = sizeof(ncm);
  ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0);
  SetFont(&ncm.lfMessageFont);
}

CGridDefaultCell::~CGridDefaultCell() { m_Font.DeleteObject(); }

// Null is ignored, so the default cell keeps the font it has. A new font also sets the margin and
// size anew, so a margin of one's own must be set after the font.
void CGridDefaultCell::SetFont(const LOGFONT* font) {
  if (!font) return;
  CGridCell::SetFont(font);
  m_Font.DeleteObject();
  m_Font.CreateFontIndirect(font);
  HDC screen = ::CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  if (!screen) {
    m_nMargin = 3;
    m_Size = CSize(40, 16);
    return;
  }
  HGDIOBJ old = ::SelectObject(screen, m_Font.m_hObject);
  SIZE space{}, wide{};
  ::GetTextExtentPoint32W(screen, u" ", 1, &space);
  ::GetTextExtentPoint32W(screen, u" XXXXXXXXXXXX ", 14, &wide);
  ::SelectObject(screen, old);
  ::DeleteDC(screen);
  // The margin is one space wide and the height one and a half lines: a space 4 wide and a sample
  // of 120 by 16 give a margin of 4 and a size of 120 by 24.
  m_nMargin = UINT(space.cx);
  m_Size = CSize(wide.cx, wide.cy * 3 / 2);
}

// This cell's own font object, not the shared one of CGridCell, so it stays valid until SetFont or
// the cell's end.
CFont* CGridDefaultCell::GetFontObject() const { return &m_Font; }
