// The grid's in-place editing, clipboard, and drag and drop.
#include <algorithm>
#include <memory>

#include "controls/GridCtrl.h"
#include "controls/InPlaceEdit.h"
#include "win/WinUser.h"
#include "win/WindowImpl.h"

// ---------------------------------------------------------------------------
// Editing

void CGridCtrl::OnEditCell(int row, int col, CPoint point, UINT ch) {
  m_TitleTip.Hide();
  // Both tests come before the owner is asked, so no GVN_BEGINLABELEDIT goes out for a cell that
  // is outside the grid or not editable.
  if (!IsValid(row, col) || !IsCellEditable(row, col)) return;
  CGridCellBase* cell = GetCell(row, col);
  if (!cell) return;
  // Scrolling can move the cell, so its rectangle is read only afterwards; one taken earlier could
  // place the editor over the wrong spot.
  EnsureVisible(row, col);
  CRect rect;
  if (!IsCellVisible(row, col) || !GetCellRect(row, col, &rect)) return;
  // A negative answer from the parent vetoes the edit, and no editor is opened.
  if (SendMessageToParent(row, col, GVN_BEGINLABELEDIT) < 0) return;
  cell->Edit(row, col, rect, point, IDC_INPLACE_CONTROL, ch);
}

void CGridCtrl::EndEditing() {
  CGridCellBase* cell = GetCell(m_idCurrentCell.row, m_idCurrentCell.col);
  if (cell) cell->EndEdit();
}

BOOL CGridCtrl::ValidateEdit(int row, int col, LPCWSTR text) {
  CGridCellBase* cell = GetCell(row, col);
  // A position with no cell object accepts any text; otherwise the cell itself decides.
  return !cell || cell->ValidateEdit(text);
}

void CGridCtrl::OnEndEditCell(int row, int col, CStringW text) {
  CGridCellBase* cell = GetCell(row, col);
  if (!cell) return;
  CStringW old = cell->GetText();
  // Unchanged text skips the store, so the parent gets no GVN_ENDLABELEDIT and nothing is marked
  // modified.
  if (text != old) StoreEditedText(row, col, old, text);
  // The cell is looked up again because StoreEditedText calls the parent, whose handler may have
  // replaced or removed it.
  if ((cell = GetCell(row, col)) != nullptr) cell->OnEndEdit();
}

void CGridCtrl::OnEndInPlaceEdit(NMHDR* header, LRESULT* result) {
  *result = 0;
  if (!::IsWindow(GetSafeHwnd())) return;
  auto* info = reinterpret_cast<GridDispInfo*>(header);
  OnEndEditCell(info->item.row, info->item.col, info->item.strText);
  // lParam carries the key that ended the edit. A navigation key is replayed below so that the
  // current cell moves; another key, such as Enter, just ends the editing.
  UINT key = UINT(info->item.lParam);
  switch (key) {
    case VK_TAB:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      OnKeyDown(key, 0, 0);
      // Editing resumes at wherever OnKeyDown left the current cell. OnEditCell repeats its own
      // checks, so landing on a read-only cell ends the chain. The point (-1, -1) stands for no
      // mouse position.
      OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), key);
      break;
    default: break;
  }
}

// The responder's cell edit (row and column counted from 0 past the fixed
// ones) goes the way a person's does: the cell is brought into view and
// double-clicked, the text typed into the in-place editor and Enter pressed,
// so the owner hears the same notifications. A read-only cell, a hidden or
// disabled grid, or an edit the cell refuses is not taken.
LRESULT CGridCtrl::OnUserSetText(WPARAM where, LPARAM text) {
  using win::detail::kUserInputRefused;
  using win::detail::kUserInputTaken;
  if (where == 0 || !text || !IsWindowEnabled() || !IsWindowVisible()) return kUserInputRefused;
  // The high word holds the row plus 1 and the low word the column plus 1, so the first cell is
  // never packed as 0. With one fixed row and one fixed column, 0x00030002 gives row 3 - 1 + 1 = 3
  // and column 2 - 1 + 1 = 2.
  int row = int(HIWORD(where)) - 1 + m_nFixedRows, col = int(LOWORD(where)) - 1 + m_nFixedCols;
  if (!IsValid(row, col) || !m_bEditable || !IsCellEditable(row, col)) return kUserInputRefused;
  EnsureVisible(row, col);
  CRect rect;
  if (!GetCellRect(row, col, &rect)) return kUserInputRefused;
  LPARAM at = MAKELPARAM(rect.CenterPoint().x, rect.CenterPoint().y);
  // SendMessage returns only once each message is handled, so an editor opened by the double-click
  // already exists when GetDlgItem looks for it.
  SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessage(WM_LBUTTONUP, 0, at);
  SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessage(WM_LBUTTONUP, 0, at);
  HWND editor = ::GetDlgItem(m_hWnd, IDC_INPLACE_CONTROL);
  // The string still belongs to the sender and is read again on the last line, so it must stay
  // alive until this message returns.
  const auto& typed = *reinterpret_cast<const std::u16string*>(text);
  if (!editor || !win::UserSetText(editor, typed)) return kUserInputRefused;
  win::UserKey(editor, VK_RETURN);
  // Enter may have destroyed the editor, so the handle is tested before use. If it is still the
  // grid's in-place control, the edit is ended through the current cell.
  if (::IsWindow(editor) && ::GetDlgItem(m_hWnd, IDC_INPLACE_CONTROL) == editor) EndEditing();
  // Success is judged by reading the cell back: a refusal in StoreEditedText restores the old
  // text, which then differs from what was typed.
  return GetItemText(row, col) == CStringW(typed.c_str()) ? kUserInputTaken : kUserInputRefused;
}

// Changes a cell without opening an editor, as pasting and clearing do, yet sends the parent the
// same begin and end notifications as an edit by hand.
void CGridCtrl::ValidateAndSetCellText(int row, int col, LPCWSTR text) {
  if (!m_bEditable || !IsCellEditable(row, col)) return;
  if (SendMessageToParent(row, col, GVN_BEGINLABELEDIT) < 0) return;
  CGridCellBase* cell = GetCell(row, col);
  if (!cell) return;
  CStringW old = cell->GetText();
  CStringW now(text);
  if (now != old) StoreEditedText(row, col, old, now);
}

void CGridCtrl::StoreEditedText(int row, int col, const CStringW& old, const CStringW& text) {
  // The cell is marked modified only when the change stands; a refused one
  // puts the old text back and leaves the cell's mark as it was.
  UINT stateBefore = GetItemState(row, col);
  BOOL gridModifiedBefore = m_bModified;
  // The new text goes in before anyone judges it, so a parent handling GVN_ENDLABELEDIT already
  // finds it in the grid. The cell's own check runs first; if it refuses, the parent is not asked.
  SetItemTextW(row, col, text);
  if (ValidateEdit(row, col, text) && SendMessageToParent(row, col, GVN_ENDLABELEDIT) >= 0) {
    SetModified(TRUE, row, col);
    RedrawCell(row, col);
  } else {
    SetItemTextW(row, col, old);
    // The state follows the text, so that whatever storing the old text does to the cell's flags
    // is overwritten too.
    SetItemState(row, col, stateBefore);
    m_bModified = gridModifiedBefore;
  }
}

void CGridCtrl::ClearSelectedText() {
  if (!m_bEditable) return;
  // The selection is copied out first because each clearing notifies the parent, and a handler
  // that changes the selection would upset a walk over the live map.
  std::vector<CCellID> cells;
  for (POSITION pos = m_SelectedCellMap.GetStartPosition(); pos;) {
    ULONGLONG key;
    CCellID cell;
    m_SelectedCellMap.GetNextAssoc(pos, key, cell);
    cells.push_back(cell);
  }
  for (const CCellID& cell : cells) ValidateAndSetCellText(cell.row, cell.col, u"");
}

// ---------------------------------------------------------------------------
// Clipboard

std::unique_ptr<COleDataSource> CGridCtrl::CopySelectionToDataSource() {
  // The range is the rectangle around the selection. Unselected cells inside it give empty fields,
  // which keeps the columns aligned: with only A at top left and B at bottom right of a 2 by 2
  // block, the text is "A\t\r\n\tB".
  CellRange range = GetSelectedCellRange();
  if (!IsValid(range)) return nullptr;
  CSharedFile file(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT);
  for (int row = range.GetMinRow(); row <= range.GetMaxRow(); ++row) {
    // Hidden rows and columns have no size and are left out altogether, without even an empty line
    // or field.
    if (GetRowHeight(row) <= 0) continue;
    CStringW line;
    for (int col = range.GetMinCol(); col <= range.GetMaxCol(); ++col) {
      if (GetColumnWidth(col) <= 0) continue;
      if (CGridCellBase* cell = GetCell(row, col); cell && cell->IsSelected()) line += cell->GetText();
      if (col != range.GetMaxCol()) line += u"\t";
    }
    if (row != range.GetMaxRow()) line += u"\r\n";
    // The clipboard's text form is narrow (UTF-8 here).
    const CStringA bytes = ToNarrow(line);
    if (!file.Write(bytes.GetString(), UINT(bytes.GetLength()))) return nullptr;
  }
  // CF_TEXT is a nul-terminated format, so the terminator is part of the data.
  char nul = 0;
  if (!file.Write(&nul, 1)) return nullptr;
  auto source = std::make_unique<COleDataSource>();
  // Detach gives up the file's hold on the memory block, which the data source then owns.
  source->CacheGlobalData(CF_TEXT, file.Detach());
  return source;
}

void CGridCtrl::OnEditCopy() {
  // The clipboard keeps the source it is given until the next one replaces it.
  if (auto source = CopySelectionToDataSource()) source.release()->SetClipboard();
}

void CGridCtrl::OnEditCut() {
  if (!m_bEditable) return;
  auto source = CopySelectionToDataSource();
  // Without a copy nothing is cleared, so a failed cut leaves the cells as they were.
  if (!source) return;
  // The clipboard keeps the source it is given until the next one replaces it.
  source.release()->SetClipboard();
  ClearSelectedText();
}

void CGridCtrl::OnEditPaste() {
  if (!m_bEditable) return;
  CCellID target;
  CellRange range = GetSelectedCellRange();
  // The paste starts at the selection's top left, else at the current cell, else at the first cell
  // past the fixed ones.
  if (IsValid(range)) target = range.GetTopLeft();
  else if (IsValid(m_idCurrentCell)) target = m_idCurrentCell;
  else target = GetTopLeftNonFixedCell();
  if (!IsValid(target)) return;
  CGridCellBase* cell = GetCell(target.row, target.col);
  // With an editor open in the target cell, the clipboard goes into that editor as ordinary text
  // and is not spread over cells.
  if (cell && cell->IsEditing()) {
    if (CWnd* editor = cell->GetEditWnd()) editor->SendMessage(WM_PASTE, 0, 0);
    return;
  }
  COleDataObject data;
  if (!data.AttachClipboard()) return;
  PasteFromDataObject(target, &data, TRUE);
}

// Lines at "\n"; a final line break ends the last line rather than starting
// an empty one.
static std::vector<CStringW> PastedLines(const CStringW& text) {
  std::vector<CStringW> lines;
  int start = 0;
  // The "<=" allows one more, empty piece at the end of the text: "a\nb\n" gives "a", "b" and "".
  // The last is dropped below, while empty text keeps its single empty line.
  while (start <= text.GetLength()) {
    int end = text.Find(u'\n', start);
    if (end < 0) end = text.GetLength();
    lines.push_back(text.Mid(start, end - start));
    start = end + 1;
  }
  if (lines.size() > 1 && lines.back().IsEmpty()) lines.pop_back();
  return lines;
}

BOOL CGridCtrl::PasteFromDataObject(CCellID cell, COleDataObject* data, BOOL selectPasted) {
  // Only the starting cell is tested here, and failing it refuses the whole paste. The other cells
  // are tested one at a time, so TRUE does not mean that each of them took its text.
  if (!IsValid(cell) || !m_bEditable || !IsCellEditable(cell) || !data->IsDataAvailable(CF_TEXT)) return FALSE;
  HGLOBAL block = data->GetGlobalData(CF_TEXT);
  if (!block) return FALSE;
  size_t size = GlobalSize(block);
  auto* bytes = static_cast<const char*>(GlobalLock(block));
  // The block can be larger than its text or lack a terminator, so the length search stops at the
  // block's size.
  std::string narrow(bytes ? bytes : "", bytes ? strnlen(bytes, size) : 0);
  GlobalUnlock(block);
  // GetGlobalData hands the block to the caller, who must free it.
  GlobalFree(block);
  CStringW text = ToWide(CStringA(narrow.c_str()));

  // Fields at Tab only. A comma belongs to the text (file names and titles
  // hold commas).
  std::vector<CStringW> lines = PastedLines(text);

  int maxRow = -1, maxCol = -1;
  int rowOffset = 0;
  for (const CStringW& line : lines) {
    int row = cell.row + rowOffset;
    // Hidden rows are stepped over, and the step is kept in rowOffset for later lines. Pasting
    // three lines at row 2 with row 3 hidden fills rows 2, 4 and 5. Columns work the same way.
    while (row < m_nRows && GetRowHeight(row) == 0) {
      ++row;
      ++rowOffset;
    }
    ++rowOffset;
    int colOffset = 0, fieldStart = 0;
    // The "<=" keeps an empty last field, so "A\t" writes A and then blanks the next cell.
    while (fieldStart <= line.GetLength()) {
      int fieldEnd = line.Find(u'\t', fieldStart);
      if (fieldEnd < 0) fieldEnd = line.GetLength();
      CStringW field = line.Mid(fieldStart, fieldEnd - fieldStart);
      fieldStart = fieldEnd + 1;
      int col = cell.col + colOffset;
      while (col < m_nCols && GetColumnWidth(col) == 0) {
        ++col;
        ++colOffset;
      }
      ++colOffset;
      // Fields beyond the last row or column are dropped; the grid does not grow to hold them.
      if (!IsValid(row, col)) continue;
      // Trimming also removes the "\r" that PastedLines leaves at the end of a line.
      field.Trim();
      ValidateAndSetCellText(row, col, field);
      SetItemState(row, col, GetItemState(row, col) & ~GVIS_SELECTED);
      // A cell counts towards the pasted area even if it refused the text.
      maxRow = std::max(maxRow, row);
      maxCol = std::max(maxCol, col);
    }
  }
  if (selectPasted && maxRow >= 0) {
    SetSelectedRange(cell.row, cell.col, maxRow, maxCol, TRUE, TRUE);
  } else {
    ResetSelectedRange();
    Refresh();
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// Drag and drop

void CGridCtrl::OnBeginDrag() {
  if (!m_bAllowDragAndDrop) return;
  auto source = CopySelectionToDataSource();
  if (!source) return;
  CellRange range = GetSelectedCellRange();
  SendMessageToParent(range.GetMinRow(), range.GetMinCol(), GVN_BEGINDRAG);
  // DoDragDrop returns only when the drag is over. A drop on this same grid resets the mode
  // meanwhile in OnDrop, hence the test before it is reset below.
  m_MouseMode = MOUSE_DRAGGING;
  m_bLMouseButtonDown = FALSE;
  DROPEFFECT effect = source->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
  if (effect & DROPEFFECT_MOVE) ClearSelectedText();
  if (m_MouseMode == MOUSE_DRAGGING) m_MouseMode = MOUSE_NOTHING;
  if (GetCapture() == this) ReleaseCapture();
}

DROPEFFECT CGridCtrl::OnDragEnter(COleDataObject* data, DWORD keyState, CPoint point) {
  if (!m_bAllowDragAndDrop || !data->IsDataAvailable(CF_TEXT)) return DROPEFFECT_NONE;
  // This cell is shared by the drag handlers: it carries the drop highlight and is where OnDrop
  // pastes.
  m_LastDragOverCell = GetCellFromPoint(point, FALSE);
  if (!IsValid(m_LastDragOverCell) || !IsCellEditable(m_LastDragOverCell)) return DROPEFFECT_NONE;
  SetItemState(m_LastDragOverCell.row, m_LastDragOverCell.col,
               GetItemState(m_LastDragOverCell.row, m_LastDragOverCell.col) | GVIS_DROPHILITED);
  RedrawCell(m_LastDragOverCell);
  return (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

DROPEFFECT CGridCtrl::OnDragOver(COleDataObject* data, DWORD keyState, CPoint point) {
  if (!m_bAllowDragAndDrop || !data->IsDataAvailable(CF_TEXT)) return DROPEFFECT_NONE;
  CCellID cell = GetCellFromPoint(point, FALSE);
  if (!IsValid(cell)) {
    // The highlight must go before the cell is forgotten, since OnDragLeave finds it through
    // m_LastDragOverCell.
    OnDragLeave();
    m_LastDragOverCell = CCellID();
    return DROPEFFECT_NONE;
  }
  if (!IsCellEditable(cell)) return DROPEFFECT_NONE;
  // Drag-over calls repeat while the mouse rests, so states change and cells are redrawn only when
  // the target cell does.
  if (cell != m_LastDragOverCell) {
    if (IsValid(m_LastDragOverCell)) {
      SetItemState(m_LastDragOverCell.row, m_LastDragOverCell.col,
                   GetItemState(m_LastDragOverCell.row, m_LastDragOverCell.col) & ~GVIS_DROPHILITED);
      RedrawCell(m_LastDragOverCell);
    }
    m_LastDragOverCell = cell;
    SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GVIS_DROPHILITED);
    RedrawCell(cell);
  }
  return (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

// Removes the highlight but keeps m_LastDragOverCell, which OnDrop still needs after calling this.
void CGridCtrl::OnDragLeave() {
  if (!m_bAllowDragAndDrop || !IsValid(m_LastDragOverCell)) return;
  SetItemState(m_LastDragOverCell.row, m_LastDragOverCell.col,
               GetItemState(m_LastDragOverCell.row, m_LastDragOverCell.col) & ~GVIS_DROPHILITED);
  RedrawCell(m_LastDragOverCell);
}

BOOL CGridCtrl::OnDrop(COleDataObject* data, DROPEFFECT, CPoint) {
  if (!m_bAllowDragAndDrop) return FALSE;
  m_MouseMode = MOUSE_NOTHING;
  if (!m_bEditable || !IsValid(m_LastDragOverCell) || !IsCellEditable(m_LastDragOverCell)) return FALSE;
  OnDragLeave();
  // The paste goes to the last cell accepted during the drag, not to the drop point, and leaves no
  // cells selected.
  return PasteFromDataObject(m_LastDragOverCell, data, FALSE);
}

std::unique_ptr<CImageList> CGridCtrl::CreateDragImage(CPoint* hotSpot) {
  CRect rect;
  if (!GetCellRect(m_idCurrentCell, &rect)) return nullptr;
  if (hotSpot) *hotSpot = CPoint(0, 0);
  auto list = std::make_unique<CImageList>();
  if (!list->Create(rect.Width(), rect.Height(), ILC_COLOR | ILC_MASK, 1, 1)) return nullptr;
  CDC* dc = GetDC();
  CDC memDC;
  memDC.CreateCompatibleDC(dc);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(dc, rect.Width(), rect.Height());
  CBitmap* old = memDC.SelectObject(&bitmap);
  if (CGridCellBase* cell = GetCell(m_idCurrentCell.row, m_idCurrentCell.col))
    cell->Draw(&memDC, m_idCurrentCell.row, m_idCurrentCell.col, CRect(0, 0, rect.Width(), rect.Height()), TRUE);
  // The bitmap must be out of the memory DC before the image list can use it.
  memDC.SelectObject(old);
  ReleaseDC(dc);
  // Pixels in the default cell's background colour become the transparent part of the image.
  list->Add(&bitmap, m_cellDefault.GetBackClr());
  return list;
}

// ---------------------------------------------------------------------------
// CGridDropTarget

BOOL CGridDropTarget::Register(CGridCtrl* grid) {
  // m_registering turns away a nested call that arrives while the base class is still registering
  // and m_bRegistered is not yet set.
  if (m_bRegistered || m_registering || !grid || !grid->IsKindOf(RUNTIME_CLASS(CGridCtrl))) return FALSE;
  m_registering = true;
  m_pGridCtrl = grid;
  m_bRegistered = COleDropTarget::Register(grid);
  m_registering = false;
  return m_bRegistered;
}

void CGridDropTarget::Revoke() {
  // Clearing the flag lets Register be called again; the grid pointer is kept.
  m_bRegistered = FALSE;
  COleDropTarget::Revoke();
}

DROPEFFECT CGridDropTarget::OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) {
  // Calls for a window other than the registered grid are turned down, here and in the handlers
  // below.
  if (!m_pGridCtrl || wnd != m_pGridCtrl) return DROPEFFECT_NONE;
  return m_pGridCtrl->OnDragEnter(data, keyState, point);
}

DROPEFFECT CGridDropTarget::OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) {
  if (!m_pGridCtrl || wnd != m_pGridCtrl) return DROPEFFECT_NONE;
  return m_pGridCtrl->OnDragOver(data, keyState, point);
}

void CGridDropTarget::OnDragLeave(CWnd* wnd) {
  if (m_pGridCtrl && wnd == m_pGridCtrl) m_pGridCtrl->OnDragLeave();
}

BOOL CGridDropTarget::OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) {
  if (!m_pGridCtrl || wnd != m_pGridCtrl) return FALSE;
  return m_pGridCtrl->OnDrop(data, effect, point);
}

DROPEFFECT CGridDropTarget::OnDragScroll(CWnd* wnd, DWORD keyState, CPoint) {
  if (!m_pGridCtrl || wnd != m_pGridCtrl) return DROPEFFECT_NONE;
  // Scrolling only reports the effect, by the same Ctrl rule as the grid's handlers, and leaves
  // the highlight alone.
  return (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}
