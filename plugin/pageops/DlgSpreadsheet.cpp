/*
 * Shows records in an editable grid and passes them back on OK. Opening builds the header row from
 * Columns, then asks RowCallback for each data row behind a progress window that can be cancelled.
 * OK walks the grid and gives each row to ApplyCallback, so the grid itself holds the edits in
 * between. Grid row 0 is the header throughout: data row r sits in grid row r + 1, and the
 * callbacks get r.
 */
#include "pageops/DlgSpreadsheet.h"

#include "DialogIds.h"
#include "common/ProgressMonitor.h"

namespace {

constexpr int kGrid = IDC_SPREADSHEET_GRID;
constexpr int kMargin = 10;
// A COLORREF keeps red in its lowest byte, so this is pure red, not blue.
constexpr COLORREF kEditedText = 0x0000FF;

// A cell the user changed shows its text in red.
void MarkEditedCell(CGridCtrl* grid, int row, int col, LPARAM) {
  grid->SetItemTextColor(row, col, kEditedText);
  grid->RedrawCell(row, col);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSpreadsheet, CDialog)
ON_WM_SIZE()
END_MESSAGE_MAP()

CDlgSpreadsheet::CDlgSpreadsheet(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgSpreadsheet::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kGrid, m_grid);
}

void CDlgSpreadsheet::SetupColumns() {
  int count = int(Columns.GetSize());
  m_grid.SetColumnCount(count);
  m_grid.SetFixedRowCount(1);
  if (m_grid.GetRowCount() < 1) m_grid.SetRowCount(1);
  CRect area;
  m_grid.GetClientRect(&area);
  for (int col = 0; col < count; ++col) {
    const CSpreadsheetColumn& column = Columns[col];
    // With a client width of 600 and four columns, a Width of 0 gives 150 pixels. The loop does
    // not run for zero columns, so the division is never by zero.
    m_grid.SetColumnWidth(col, column.Width < 1 ? area.Width() / count : column.Width);
    m_grid.SetColumnSortType(col, column.NumericSort ? GVST_NUMBER : GVST_TEXT);
    m_grid.SetItemTextW(0, col, column.Text);
    m_grid.SetItemBkColor(0, col, column.BackColor);
    m_grid.SetItemTextColor(0, col, column.TextColor);
  }
  m_grid.SetListMode(TRUE);
  m_grid.ExpandLastColumn();
}

void CDlgSpreadsheet::FillRows() {
  m_grid.SetRowCount(RowCount + 1);
  CCustomMonitor monitor;
  monitor.Create(this);
  monitor.SetRange(RowCount);
  monitor.Show();
  CSpreadsheetColumnArray cells;
  for (int i = 1; i <= RowCount; ++i) {
    CStringW text;
    text.Format(u"Processing file %d out of %d...", i, RowCount);
    monitor.SetText(text);
    monitor.SetPosition(i);
    // Rows not yet filled stay empty.
    if (monitor.IsCancelled()) break;
    cells.RemoveAll();
    RowCallback(i - 1, cells, RowCallbackData);
    // Stops at the shorter of the two: surplus cells are ignored, and columns without a cell keep
    // what the grid has.
    for (int j = 0; j < cells.GetSize() && j < m_grid.GetColumnCount(); ++j) {
      const CSpreadsheetColumn& cell = cells[j];
      m_grid.SetItemTextW(i, j, cell.Text);
      UINT state = m_grid.GetItemState(i, j);
      // Changes only the read-only bit and leaves the cell's other state flags as they are.
      m_grid.SetItemState(i, j, cell.ReadOnly ? state | GVIS_READONLY : state & ~GVIS_READONLY);
      m_grid.SetItemBkColor(i, j, cell.BackColor);
      m_grid.SetItemTextColor(i, j, cell.TextColor);
    }
  }
  monitor.Hide();
}

BOOL CDlgSpreadsheet::OnInitDialog() {
  CDialog::OnInitDialog();
  SetupColumns();
  if (RowCallback) FillRows();
  // Filling is not editing, so the modified marks are cleared before the user starts.
  for (int i = 0; i < m_grid.GetRowCount(); ++i)
    for (int j = 0; j < m_grid.GetColumnCount(); ++j) m_grid.SetModified(FALSE, i, j);
  m_grid.SetModified(FALSE, -1, -1);
  if (!OkText.IsEmpty()) SetDlgItemText(IDOK, OkText);
  if (!CancelText.IsEmpty()) SetDlgItemText(IDCANCEL, CancelText);
  for (int id = IDC_SPREADSHEET_EDITABLE_SAMPLE; id <= IDC_SPREADSHEET_READONLY_TEXT; ++id)
    if (CWnd* legend = GetDlgItem(id)) legend->ShowWindow(SW_HIDE);
  CStringW title;
  title.Format(u"%s - %d record(s)", Caption.GetString(), m_grid.GetRowCount() - 1);
  SetWindowText(title);
  // Set only after the filling, so that cells turn red for later changes and not for the initial
  // texts.
  m_grid.SetCellModifiedCallback(MarkEditedCell, 0);
  LayOut();
  return TRUE;
}

void CDlgSpreadsheet::LayOut() {
  // Size messages can arrive while the dialog is being created, before the grid is attached;
  // OnInitDialog lays out again once it is.
  if (!m_grid.GetSafeHwnd()) return;
  CWnd* ok = GetDlgItem(IDOK);
  if (!ok) return;
  CRect client, button;
  GetClientRect(&client);
  ok->GetWindowRect(&button);
  ScreenToClient(&button);
  int bottom = button.top - kMargin;
  // Skips windows too small to leave the grid any area. With a client width of 400 and the
  // button's top at 300, the grid gets 380 by 280 pixels at (10, 10).
  if (bottom <= kMargin || client.Width() <= 2 * kMargin) return;
  m_grid.MoveWindow(kMargin, kMargin, client.Width() - 2 * kMargin, bottom - kMargin);
  m_grid.ExpandColumnsToFit(TRUE);
}

void CDlgSpreadsheet::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  LayOut();
}

void CDlgSpreadsheet::OnOK() {
  if (ApplyCallback) {
    CSpreadsheetColumnArray cells;
    for (int i = 1; i < m_grid.GetRowCount(); ++i) {
      cells.RemoveAll();
      for (int j = 0; j < m_grid.GetColumnCount(); ++j) {
        // The cell starts as a copy of its column header, so width, colours and Tag come from
        // Columns, not from what RowCallback supplied. Only the text and the read-only flag are
        // taken from the grid.
        CSpreadsheetColumn cell = j < Columns.GetSize() ? Columns[j] : CSpreadsheetColumn();
        cell.Text = m_grid.GetItemText(i, j);
        cell.ReadOnly = !m_grid.IsCellEditable(i, j);
        cells.Add(cell);
      }
      ApplyCallback(i - 1, cells, ApplyCallbackData);
    }
  }
  EndDialog(IDOK);
}
