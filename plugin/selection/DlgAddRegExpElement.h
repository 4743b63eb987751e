// Picking a ready-made regular-expression element (digits, letters, white
// space, escaped punctuation, negated classes) from a tree, for users who
// do not write expressions; the caller inserts the chosen pattern.
#pragma once

#include "DialogIds.h"
#include "mfc/Collections.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"

class CDlgAddRegExpElement : public CDialog {
 public:
  enum { IDD = IDD_ADD_REGEXP_ELEMENT };
  explicit CDlgAddRegExpElement(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  CStringW m_pattern;  // the chosen pattern, after OK
  CTreeCtrl m_tree;    // control 1232

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnTreeDoubleClick(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()
};
