// The instruction grid of the update documents dialog: six columns
// (operation, destination document and first page, source document and
// first page, page count) with row numbers, whole-row selection by the row
// number, and source cells that go blank and read-only for "Delete Pages".
#pragma once

#include "mfc/UGCtrl.h"

class MyCug : public CUGCtrl {
 public:
  // The columns' headings and widths before they are fitted to the window.
  static constexpr int kColumns = 6;
  static const char* const kHeadings[kColumns];
  static const int kWidths[kColumns];

  void OnSetup() override;
  void OnLClicked(int col, long row, int updn, RECT* rect, POINT* point, int processed) override;
  void OnSH_LClicked(int col, long row, int updn, RECT* rect, POINT* point, BOOL processed) override;
  void OnSetCell(int col, long row, CUGCell* cell) override;
  int OnSortEvaluate(CUGCell* cell1, CUGCell* cell2, int flags) override;
  COLORREF OnGetDefBackColor(int section) override;
  void OnDrawFocusRect(CDC* dc, RECT* rect) override;

  // Fits columns 0 to 5 to the window's width in proportion to kWidths.
  void FitColumns();

 private:
  COLORREF m_highlightBack = RGB(0, 0, 128);
};

// Shows a cell's value as a whole number, "?" above 10000 or below 0; a
// cell whose text is "?" keeps it.
class CIntegerFormat : public CUGCellFormat {
 public:
  void ApplyDisplayFormat(CUGCell* cell) override;
};
