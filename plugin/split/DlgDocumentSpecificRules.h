// The rules that pick a split profile for each input document: a text
// pattern found on the document selects the profile file paired with it.
#pragma once

#include "DialogIds.h"
#include "controls/HyperLink.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "selection/TextSearchRule.h"

class CDlgDocumentSpecificRules : public CDialog {
 public:
  enum { IDD = IDD_DOCUMENT_RULES };
  explicit CDlgDocumentSpecificRules(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnAddRule();
  void OnEditRule();
  void OnDeleteRule();
  void OnDeleteAll();
  void OnHelp();

  // The profile file dialog's starting file, kept for the whole process:
  // the profile of the rule edited last.
  static CStringW& RememberedProfilePath();

  CTextSearchRuleArray m_rules;
  CListCtrl m_list;
  CHyperLink m_helpLink;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  int SelectedRow() const;
  void SelectRow(int row);
  void FillRows();
  void WriteRow(int row, int ruleIndex, bool insert);
  void UpdateButtons();
  // Asks for the pattern and the profile; false when either is cancelled.
  bool AskForRule(const CTextSearchRule* current, CTextSearchRule& rule);
  DECLARE_MESSAGE_MAP()
};
