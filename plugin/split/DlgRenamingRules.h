// Editing the clean-up rules applied to finished output names: a list of
// ready-made and search-and-replace rules in the order they apply, and the
// find-and-replace dialog of one search-and-replace rule.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "split/FileRenameRule.h"

class CDlgFindAndReplaceText : public CDialog {
 public:
  enum { IDD = IDD_FIND_AND_REPLACE };
  explicit CDlgFindAndReplaceText(CWnd* parent = nullptr);

  void OnOK() override;

  CStringW m_find;
  CStringW m_replace;
  int m_regex = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()
};

class CDlgSpecifyRenamingRules : public CDialog {
 public:
  enum { IDD = IDD_RENAMING_RULES };
  explicit CDlgSpecifyRenamingRules(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnAdd();
  void OnDeleteRule();
  void OnDeleteAll();
  void OnSelectedChanged();
  void OnSelectedDoubleClick();

  CFileRenameRuleArray m_rules;
  CListBox m_available;
  CListBox m_selected;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void RefreshSelected();
  void UpdateButtons();
  DECLARE_MESSAGE_MAP()
};
