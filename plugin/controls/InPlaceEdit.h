// CInPlaceEdit: the rich edit box that opens over a grid cell while its
// text is edited. It deletes itself when its window is destroyed.
#pragma once

#include "base/CString.h"
#include "mfc/Controls.h"

class CGridCtrl;

class CInPlaceEdit : public CRichEditCtrl {
 public:
  // Opens an editor over the cell; null when its window cannot be made.
  // The editor returned belongs to its window, which deletes it when it is
  // destroyed (the edit ends, the grid goes).
  static CInPlaceEdit* Open(CWnd* parent, CRect& rect, DWORD style, UINT id, int row, int col, CStringW initText,
                            UINT firstChar);

  CInPlaceEdit(CWnd* parent, CRect& rect, DWORD style, UINT id, int row, int col, CStringW initText, UINT firstChar);
  ~CInPlaceEdit() override;

  void EndEdit();
  CStringW GetEditTextW() const;
  void SetEditTextW(const CStringW& text);
  UINT GetLastKey() const { return m_nLastChar; }
  BOOL GetExitOnArrows() const { return m_bExitOnArrows; }

  afx_msg void OnKillFocus(CWnd* next);
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg UINT OnGetDlgCode();
  afx_msg LRESULT OnSysChar(WPARAM, LPARAM);

 protected:
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

  int m_nRow;
  int m_nColumn;
  CStringW m_sInitText;
  UINT m_nLastChar = 0;
  BOOL m_bExitOnArrows;
  CRect m_Rect;
  bool m_bAlreadyEnding = false;
  bool m_ownedByWindow = false;  // its window was made, and deletes it when destroyed
};
