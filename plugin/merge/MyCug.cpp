/*
 * Sets up a grid of merge instructions and answers the grid library's callbacks for clicks, cell
 * changes, sorting and drawing. OnSetup fixes the colours, headings and starting widths and keeps
 * the default highlight colour, which OnSetCell later uses to hide text in highlighted cells.
 * Writing the operation in column 0 drives the state of columns 3 and 4 in the same row. The cell
 * format at the end stands apart, turning a cell's number into the text to show.
 */
#include "merge/MyCug.h"

#include <cmath>

#include "win/WinUser.h"

namespace {
constexpr COLORREF kCellText = 0x404040;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kHeadingBack = 0x848484;
}  // namespace

const char* const MyCug::kHeadings[kColumns] = {"Operation",       "Destination Document", "First Page",
                                                "Source Document", "First Page",           "Page Count"};
const int MyCug::kWidths[kColumns] = {110, 250, 75, 250, 75, 75};

void MyCug::OnSetup() {
  SetNumberCols(kColumns);
  SetNumberRows(0);
  int height = ::GetSystemMetrics(SM_CYMENU);
  SetDefRowHeight(height);
  SetTH_Height(height);

  CUGCell cell;
  GetGridDefault(&cell);
  cell.SetTextColor(kCellText);
  cell.SetHTextColor(kWhite);
  m_highlightBack = cell.GetHBackColor();
  SetGridDefault(&cell);

  SetMultiSelectMode(TRUE);
  SetHighlightRow(TRUE);
  SetCurrentCellMode(3);

  // Heading cells, the row numbers of rows still to come included.
  GetHeadingDefault(&cell);
  cell.SetBackColor(kHeadingBack);
  cell.SetTextColor(kWhite);
  SetHeadingDefault(&cell);
  // Column -1 is the corner above the row numbers: it takes the colours but no text or width, as
  // both tables start at column 0.
  for (int col = -1; col < kColumns; ++col) {
    GetCell(col, -1, &cell);
    cell.SetBackColor(kHeadingBack);
    cell.SetTextColor(kWhite);
    if (col >= 0) {
      cell.SetText(kHeadings[col]);
      SetColWidth(col, kWidths[col]);
    }
    SetCell(col, -1, &cell);
  }
}

void MyCug::FitColumns() {
  if (!::IsWindow(m_hWnd)) return;
  RECT client{};
  GetClientRect(&client);
  int available = int(client.right - client.left) - GetSH_Width();
  int total = 0;
  for (int w : kWidths) total += w;
  if (available <= 0 || total <= 0) return;
  // Multiplying before dividing keeps the integer result from falling to 0. The widths total 835,
  // so with 1000 available the 110 column becomes 131; rounding down leaves 4 pixels over.
  for (int col = 0; col < kColumns; ++col) SetColWidth(col, kWidths[col] * available / total);
  RedrawAll();
}

void MyCug::OnLClicked(int col, long row, int updn, RECT*, POINT*, int) {
  // The drop-list columns open by their own cell type.
  if (!updn && (col == 2 || col == 4 || col == 5)) StartEdit(col, row, 0);
}

void MyCug::OnSH_LClicked(int, long row, int updn, RECT*, POINT*, BOOL) {
  if (updn) return;
  // With nothing selected no row counts as noted, so that a second click
  // selects the row again even when it is the current one.
  int firstCol = 0;
  long first = -1;
  if (EnumFirstSelected(&firstCol, &first) != UG_SUCCESS) first = -1;
  // The first selected row had to be read before this call. With row 2 selected, a click on 2
  // leaves nothing selected and a click on 5 selects row 5 alone.
  ClearSelections();
  if (row != first) SelectRange(-1, row, kColumns - 1, row);
  RedrawAll();
}

void MyCug::OnSetCell(int col, long row, CUGCell* cell) {
  // The column test also ends any call that the SetCell below causes for columns 3 and 4.
  if (col != 0 || row < 0) return;
  bool deleting = CStringA(cell->GetText()).CompareNoCase("Delete Pages") == 0;
  for (int source : {3, 4}) {
    CUGCell other;
    if (GetCell(source, row, &other) != UG_SUCCESS) continue;
    other.SetReadOnly(deleting);
    // Blank, not emptied: choosing another operation shows the text again.
    other.SetTextColor(deleting ? kWhite : kCellText);
    other.SetHTextColor(deleting ? m_highlightBack : kWhite);
    SetCell(source, row, &other);
  }
}

int MyCug::OnSortEvaluate(CUGCell* cell1, CUGCell* cell2, int flags) {
  if (!cell1 && !cell2) return 0;
  if (!cell1) return 1;
  if (!cell2) return -1;
  // Null cells were ranked above, so they come last in either direction; the ranking of cells
  // without text is reversed by this swap.
  if (flags & UG_SORT_DESCENDING) std::swap(cell1, cell2);
  switch (cell1->GetDataType()) {
    case UGCELLDATA_NUMBER:
    case UGCELLDATA_BOOL:
    case UGCELLDATA_CURRENCY:
      if (cell1->GetNumber() < cell2->GetNumber()) return -1;
      if (cell1->GetNumber() > cell2->GetNumber()) return 1;
      return 0;
    default: break;
  }
  bool text1 = cell1->GetTextLength() > 0, text2 = cell2->GetTextLength() > 0;
  if (!text1 || !text2) return text1 == text2 ? 0 : (text1 ? -1 : 1);
  return strcmp(cell1->GetText(), cell2->GetText());
}

COLORREF MyCug::OnGetDefBackColor(int) { return 0xA2A2A2; }

void MyCug::OnDrawFocusRect(CDC* dc, RECT* rect) {
  RECT r = *rect;
  r.right -= 1;
  r.bottom -= 1;
  dc->DrawFocusRect(&r);
}

void CIntegerFormat::ApplyDisplayFormat(CUGCell* cell) {
  CStringA text(cell->GetText());
  text.Trim();
  if (text == "?") return;
  // The fraction goes before the range test: 10000.7 shows 10000, -0.5 shows 0 and 10001 shows a
  // question mark.
  double value = std::trunc(cell->GetNumber());
  CStringA shown;
  if (value > 10000 || value < 0) shown = "?";
  else shown.Format("%d", int(value));
  cell->SetText(shown);
}
