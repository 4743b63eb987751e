// Sorting the grid's rows on one column.
#include <charconv>
#include <string>

#include "common/DateTime.h"
#include "controls/GridCtrl.h"
#include "win/ShellString.h"

namespace {

// The C runtime's wide-to-double reading: white space skipped, the longest
// number at the start read with "." as the decimal point, 0.0 without one.
double WideToDouble(const CStringW& text) {
  std::string narrow;
  for (int i = 0; i < text.GetLength(); ++i) {
    char16_t c = text[i];
    // A character outside ASCII becomes 0x7f, which is neither white space nor part of a number,
    // so reading stops there: "12€" gives 12.
    narrow.push_back(c < 0x80 ? char(c) : '\x7f');
  }
  size_t start = narrow.find_first_not_of(" \t\n\r\f\v");
  if (start == std::string::npos) return 0.0;
  const char* first = narrow.c_str() + start;
  const char* last = narrow.c_str() + narrow.size();
  bool negative = false;
  // std::from_chars refuses a leading "+", so the sign is consumed here and applied to the result
  // at the end.
  if (*first == '+' || *first == '-') {
    negative = *first == '-';
    ++first;
  }
  double value = 0.0;
  auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec != std::errc()) return 0.0;
  return negative ? -value : value;
}

// The sort hands cells over as LPARAM to fit PFNLVCOMPARE. A missing cell arrives as null, so each
// comparison tests for it before reading any text.
CGridCellBase* CellOf(LPARAM cell) { return reinterpret_cast<CGridCellBase*>(cell); }

int CompareNoCase(const CStringW& a, const CStringW& b) {
  CStringW la = a, lb = b;
  la.MakeLower();
  lb.MakeLower();
  int c = la.Compare(lb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// StrCmpLogicalW compares runs of digits by value, so "item2" comes before "item10". A missing
// cell on either side counts as equal.
int CompareCellsAsText(LPARAM cell1, LPARAM cell2, LPARAM) {
  CGridCellBase *a = CellOf(cell1), *b = CellOf(cell2);
  if (!a || !b) return 0;
  return StrCmpLogicalW(a->GetText(), b->GetText());
}

int CompareCellsAsNumbers(LPARAM cell1, LPARAM cell2, LPARAM) {
  CGridCellBase *a = CellOf(cell1), *b = CellOf(cell2);
  if (!a || !b) return 0;
  // "," is a thousands separator in the numbers the grid shows.
  CStringW ta = a->GetText(), tb = b->GetText();
  // The separators must go before the conversion, which would stop at the first one and read
  // "1,234" as 1.
  ta.Remove(u',');
  tb.Remove(u',');
  double da = WideToDouble(ta), db = WideToDouble(tb);
  return da < db ? -1 : (da > db ? 1 : 0);
}

// Compares as times only when both texts parse. If either fails, the pair is compared as text
// without regard to case.
int CompareCellsAsDates(LPARAM cell1, LPARAM cell2, LPARAM) {
  CGridCellBase *a = CellOf(cell1), *b = CellOf(cell2);
  if (!a || !b) return 0;
  CStringW ta = a->GetText(), tb = b->GetText();
  CTime timeA, timeB;
  if (ParseDateTime(ta, timeA) && ParseDateTime(tb, timeB)) return timeA < timeB ? -1 : (timeB < timeA ? 1 : 0);
  return CompareNoCase(ta, tb);
}

BOOL CGridCtrl::SortOnColumn(int col, BOOL ascending, LPARAM data) {
  SetSortColumn(col);
  m_bAscending = ascending;
  ResetSelectedRange();
  SetFocusCell(-1, -1);
  PFNLVCOMPARE compare = CompareCellsAsText;
  // A column without an entry in the sort types, or with another type, keeps the text comparison.
  if (col >= 0 && col < m_arColumnSortTypes.GetSize()) {
    if (m_arColumnSortTypes[col] == GVST_NUMBER) compare = CompareCellsAsNumbers;
    if (m_arColumnSortTypes[col] == GVST_DATE) compare = CompareCellsAsDates;
  }
  return SortOnColumnWith(compare, col, ascending, data);
}

// Clears the selection and focus first, because the rows are about to change places. Sorting
// starts below the fixed rows, and -1 stands for the last row.
BOOL CGridCtrl::SortOnColumnWith(PFNLVCOMPARE compare, int col, BOOL ascending, LPARAM data) {
  SetSortColumn(col);
  m_bAscending = ascending;
  ResetSelectedRange();
  SetFocusCell(-1, -1);
  return QuickSortRows(compare, col, ascending, data, m_nFixedRows, -1);
}

// Quicksort that partitions around the middle row's cell. Rows 3, 1, 2 ascending: the pivot is 1,
// the scans stop at rows 0 and 1, and the swap gives 1, 3, 2; the range 1 to 2 is then sorted the
// same way. Rows that compare equal may change their relative order. FALSE means a bad column or
// range, or fewer than two rows.
BOOL CGridCtrl::QuickSortRows(PFNLVCOMPARE compare, int col, BOOL ascending, LPARAM data, int low, int high) {
  if (col < 0 || col >= m_nCols) return FALSE;
  if (high == -1) high = m_nRows - 1;
  if (high <= low || low < 0 || high >= m_nRows) return FALSE;
  // An explicit stack of ranges keeps deep, unlucky partitions off the call
  // stack.
  std::vector<std::pair<int, int>> ranges{{low, high}};
  while (!ranges.empty()) {
    auto [lo0, hi0] = ranges.back();
    ranges.pop_back();
    if (hi0 <= lo0) continue;
    // The pivot is held as a cell pointer, not a row number. Swaps exchange pointers between rows,
    // so it still means the same cell after its row has moved.
    LPARAM pivot = reinterpret_cast<LPARAM>(GetCell((lo0 + hi0) / 2, col));
    int lo = lo0, hi = hi0;
    auto cell = [&](int row) { return reinterpret_cast<LPARAM>(GetCell(row, col)); };
    while (lo <= hi) {
      if (ascending) {
        while (lo < hi0 && compare(cell(lo), pivot, data) < 0) ++lo;
        while (hi > lo0 && compare(cell(hi), pivot, data) > 0) --hi;
      } else {
        while (lo < hi0 && compare(cell(lo), pivot, data) > 0) ++lo;
        while (hi > lo0 && compare(cell(hi), pivot, data) < 0) --hi;
      }
      if (lo <= hi) {
        // Equal cells stay where they are, but both indexes must still advance below or the loop
        // would not end.
        if (compare(cell(lo), cell(hi), data) != 0) {
          for (int c = 0; c < m_nCols; ++c) {
            std::swap(m_RowData[lo][c], m_RowData[hi][c]);
            // Each cell stores its own position, so it has to be told its new row after the swap.
            if (m_RowData[lo][c]) m_RowData[lo][c]->SetCoords(lo, c);
            if (m_RowData[hi][c]) m_RowData[hi][c]->SetCoords(hi, c);
          }
          // The row height travels with the row's cells.
          UINT height = m_arRowHeights[lo];
          m_arRowHeights[lo] = m_arRowHeights[hi];
          m_arRowHeights[hi] = height;
        }
        ++lo;
        --hi;
      }
    }
    if (lo0 < hi) ranges.emplace_back(lo0, hi);
    if (lo < hi0) ranges.emplace_back(lo, hi0);
  }
  return TRUE;
}
