// A grid of records for the user to review and correct before an operation
// applies them. The dialog knows nothing of the operation: its owner gives
// the column headers, a procedure that fills the cells of one row and one
// that applies a confirmed row; the user edits the editable cells, and the
// confirming button hands every row, as the grid then shows it, to the
// apply procedure.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "controls/GridCtrl.h"
#include "mfc/Collections.h"
#include "mfc/Dialog.h"

// One column header or one cell.
class CSpreadsheetColumn {
 public:
  CStringW Text;
  // Pixels (headers only); below 1 the grid's width shared equally.
  int Width = 100;
  bool NumericSort = false;  // headers only
  bool ReadOnly = false;     // cells only
  COLORREF BackColor = 0xFFFFFF;
  COLORREF TextColor = 0;
  // Carried with the cell, not shown.
  CStringA Tag;
};
typedef CArray<CSpreadsheetColumn, const CSpreadsheetColumn&> CSpreadsheetColumnArray;

// Replaces the cells with those of data row `row` (from 0).
typedef bool (*SpreadsheetRowProc)(int row, CSpreadsheetColumnArray& cells, void* data);
// Applies one confirmed row; what it answers is not used.
typedef bool (*SpreadsheetApplyProc)(int row, const CSpreadsheetColumnArray& cells, void* data);

class CDlgSpreadsheet : public CDialog {
 public:
  enum { IDD = IDD_SPREADSHEET };
  explicit CDlgSpreadsheet(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void SetupColumns();

  CSpreadsheetColumnArray Columns;
  CStringW OkText;
  CStringW CancelText;
  CStringW Caption;
  SpreadsheetRowProc RowCallback = nullptr;
  void* RowCallbackData = nullptr;
  SpreadsheetApplyProc ApplyCallback = nullptr;
  void* ApplyCallbackData = nullptr;
  int RowCount = 0;

  CGridCtrl m_grid;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void FillRows();
  void LayOut();
  afx_msg void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};
