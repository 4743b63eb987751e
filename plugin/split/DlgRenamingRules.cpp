/*
 * Lets the user build the ordered list of renaming rules and edit the texts of a
 * search-and-replace rule. The rules dialog shows two lists: the kinds on offer, and the rules
 * held in m_rules. Every change goes to m_rules first, then RefreshSelected rebuilds the second
 * list from it and UpdateButtons sets the delete buttons from the result, so handlers that alter
 * rules call them in that order. The find-and-replace dialog is opened through EditFindAndReplace,
 * both for a new rule and for one already in the list.
 */
#include "split/DlgRenamingRules.h"

#include "DialogIds.h"
#include "HostAPI.h"
#include "common/RegularExpression.h"
#include "win/WinUser.h"

namespace {

// These numbers are compared with a rule's RuleIndex and also close the range of kinds that
// OnInitDialog offers, which runs from 1 to kKindSearchReplaceRegex. A kind numbered above 9 would
// not be listed unless that loop's end moves too.
constexpr int kKindSearchReplace = 8;
constexpr int kKindSearchReplaceRegex = 9;

bool HasFindAndReplaceTexts(int kind) { return kind == kKindSearchReplace || kind == kKindSearchReplaceRegex; }

// Opens the find-and-replace dialog on the rule's texts; on OK the texts and
// the state of the expression box go back into the rule. The box starts
// ticked only for the expression kind, whatever the rule held before.
bool EditFindAndReplace(CWnd* parent, CFileRenameRule& rule) {
  CDlgFindAndReplaceText dialog(parent);
  dialog.m_find = rule.SearchW;
  dialog.m_replace = rule.ReplaceW;
  dialog.m_regex = rule.RuleIndex == kKindSearchReplaceRegex ? 1 : 0;
  // Cancel returns before anything is written, so the rule passed in keeps its texts and its
  // UseRegex flag.
  if (dialog.DoModal() != IDOK) return false;
  rule.SearchW = dialog.m_find;
  rule.ReplaceW = dialog.m_replace;
  rule.UseRegex = dialog.m_regex != 0;
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgFindAndReplaceText, CDialog)
END_MESSAGE_MAP()

CDlgFindAndReplaceText::CDlgFindAndReplaceText(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgFindAndReplaceText::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_FIND_TEXT, m_find);
  DDX_Text(dx, IDC_REPLACE_TEXT, m_replace);
  DDX_Check(dx, IDC_FIND_USE_REGEX, m_regex);
}

// The expression is test-compiled only when the box is ticked, since plain search text need not be
// valid syntax. A refused expression leaves the dialog open with the typed texts in place.
void CDlgFindAndReplaceText::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (m_regex) {
    CRegularExpression regex;
    if (!regex.CompileSearchTextW(m_find, true, false, false)) {
      AfxMessageBox("The regular expression entered is invalid. Please verify expression syntax.", MB_OK);
      return;
    }
  }
  EndDialog(IDOK);
}

BEGIN_MESSAGE_MAP(CDlgSpecifyRenamingRules, CDialog)
ON_BN_CLICKED(IDC_RULES_ADD, &CDlgSpecifyRenamingRules::OnAdd)
ON_BN_CLICKED(IDC_RULES_DELETE, &CDlgSpecifyRenamingRules::OnDeleteRule)
ON_BN_CLICKED(IDC_RULES_DELETE_ALL, &CDlgSpecifyRenamingRules::OnDeleteAll)
ON_LBN_SELCHANGE(IDC_RULES_SELECTED, &CDlgSpecifyRenamingRules::OnSelectedChanged)
ON_LBN_DBLCLK(IDC_RULES_SELECTED, &CDlgSpecifyRenamingRules::OnSelectedDoubleClick)
END_MESSAGE_MAP()

CDlgSpecifyRenamingRules::CDlgSpecifyRenamingRules(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgSpecifyRenamingRules::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_RULES_AVAILABLE, m_available);
  DDX_Control(dx, IDC_RULES_SELECTED, m_selected);
}

BOOL CDlgSpecifyRenamingRules::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_available and m_selected to their
  // controls; filling the lists before it would have no window to work on.
  CDialog::OnInitDialog();
  m_available.ResetContent();
  for (int kind = 1; kind <= kKindSearchReplaceRegex; ++kind) {
    CStringW text;
    if (kind == kKindSearchReplace) {
      text = u"Search and replace characters";
    } else if (kind == kKindSearchReplaceRegex) {
      text = u"Search and replace using regular expression";
    } else {
      // A temporary rule is set to the kind just to borrow its description, so the wording here
      // matches what the selected list shows for the same kind.
      CFileRenameRule preset;
      preset.SetRuleIndex(kind);
      text = preset.GetDescription();
    }
    int item = m_available.AddString(text.GetString());
    // The kind travels as item data, so OnAdd does not depend on the item's position: the first
    // item, at position 0, carries kind 1.
    m_available.SetItemData(item, DWORD_PTR(kind));
  }
  m_available.SetCurSel(0);
  RefreshSelected();
  UpdateButtons();
  return TRUE;
}

// Rebuilds the whole list from m_rules, giving each item its array index as data. The last rule
// ends up selected; with no rules the count is 0, SetCurSel gets -1 and nothing is selected, which
// makes UpdateButtons disable the delete button.
void CDlgSpecifyRenamingRules::RefreshSelected() {
  m_selected.ResetContent();
  for (int i = 0; i < m_rules.GetSize(); ++i) {
    int item = m_selected.AddString(m_rules[i].GetDescription().GetString());
    m_selected.SetItemData(item, DWORD_PTR(i));
  }
  m_selected.SetCurSel(m_selected.GetCount() - 1);
}

void CDlgSpecifyRenamingRules::UpdateButtons() {
  if (CWnd* w = GetDlgItem(IDC_RULES_DELETE)) w->EnableWindow(m_selected.GetCurSel() >= 0);
  if (CWnd* w = GetDlgItem(IDC_RULES_DELETE_ALL)) w->EnableWindow(m_rules.GetSize() > 0);
}

void CDlgSpecifyRenamingRules::OnAdd() {
  int item = m_available.GetCurSel();
  if (item < 0) {
    AfxMessageBox("Please select a rule to add.", MB_OK);
    return;
  }
  auto kind = int(m_available.GetItemData(item));
  CFileRenameRule rule;
  rule.SetRuleIndex(kind);
  // The texts are asked for before the rule joins m_rules, so cancelling adds nothing.
  if (HasFindAndReplaceTexts(kind) && !EditFindAndReplace(this, rule)) return;
  m_rules.Add(rule);
  RefreshSelected();
  UpdateButtons();
}

void CDlgSpecifyRenamingRules::OnDeleteRule() {
  int item = m_selected.GetCurSel();
  if (item >= 0 && item < m_rules.GetSize()) m_rules.RemoveAt(item);
  RefreshSelected();
  UpdateButtons();
}

void CDlgSpecifyRenamingRules::OnDeleteAll() {
  // With no rules the question is skipped, as the size is tested first.
  if (m_rules.GetSize() > 0 && AVAlertConfirm("Do you want to remove all currently selected rules?"))
    m_rules.RemoveAll();
  RefreshSelected();
  UpdateButtons();
}

void CDlgSpecifyRenamingRules::OnSelectedChanged() { UpdateButtons(); }

void CDlgSpecifyRenamingRules::OnSelectedDoubleClick() {
  int item = m_selected.GetCurSel();
  if (item < 0) return;
  auto index = int(m_selected.GetItemData(item));
  if (index < 0 || index >= m_rules.GetSize()) return;
  // The rule is edited in place in the array, keeping its position in the order; a double click on
  // a ready-made rule opens nothing.
  if (HasFindAndReplaceTexts(m_rules[index].RuleIndex)) EditFindAndReplace(this, m_rules[index]);
  RefreshSelected();
  UpdateButtons();
}
