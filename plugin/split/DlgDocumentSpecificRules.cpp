/*
 * Edits a list of rules, each pairing a search expression with a settings profile file, in a
 * two-column list. Adding and editing both go through AskForRule, which runs the search dialog and
 * then a file dialog and fills the rule once both are confirmed. Each row carries its rule's index
 * in m_rules as item data, so a deletion rebuilds the rows to renumber them. m_rules changes with
 * each edit, not at OK; OnOK checks the files and expressions and closes the dialog when all of
 * them pass.
 */
#include "split/DlgDocumentSpecificRules.h"

#include "DialogIds.h"
#include "HostAPI.h"
#include "common/FileOps.h"
#include "common/HelpFile.h"
#include "common/QuirnelApp.h"
#include "common/SystemUtils.h"
#include "split/DlgTextSearch.h"
#include "win/WinUser.h"

namespace {

constexpr char16_t kProfileFilter[] = u"Splitting Profile (*.apr)|*.apr; *.apr|All Files (*.*)|*.*||";

// The file's name: the text after the last separator.
CStringW FileNameOf(const CStringW& path) {
  // Either separator may come last: in "C:\a/b.apr" they are at 2 and 4, so the name starts at 5.
  // With no separator both searches give -1, and Mid(0) returns the whole text.
  int slash = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
  return path.Mid(slash + 1);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgDocumentSpecificRules, CDialog)
ON_BN_CLICKED(IDC_DSR_ADD, &CDlgDocumentSpecificRules::OnAddRule)
ON_BN_CLICKED(IDC_DSR_EDIT, &CDlgDocumentSpecificRules::OnEditRule)
ON_BN_CLICKED(IDC_DSR_DELETE, &CDlgDocumentSpecificRules::OnDeleteRule)
ON_BN_CLICKED(IDC_DSR_DELETE_ALL, &CDlgDocumentSpecificRules::OnDeleteAll)
ON_BN_CLICKED(IDC_DSR_HELP, &CDlgDocumentSpecificRules::OnHelp)
END_MESSAGE_MAP()

CDlgDocumentSpecificRules::CDlgDocumentSpecificRules(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

namespace {
// GetRemembered is selected by type, so this separate type gives the dialog's path an entry of its
// own.
struct DocumentRulesProfile {
  CStringW path;
};
}  // namespace

CStringW& CDlgDocumentSpecificRules::RememberedProfilePath() { return GetRemembered<DocumentRulesProfile>().path; }

void CDlgDocumentSpecificRules::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_DSR_LIST, m_list);
}

BOOL CDlgDocumentSpecificRules::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_helpLink.SubclassDlgItem(IDC_DSR_LINK, this))
    SetUpHelpLink(m_helpLink, "DocumentSpecificRules.htm", "Click to read help documentation...");
  CRect client;
  m_list.GetClientRect(&client);
  // Half the width less one pixel lets both columns fit without horizontal scrolling: a client
  // width of 401 gives 199 each, 398 together.
  int width = client.Width() / 2 - 1;
  m_list.InsertColumn(0, "Search Pattern:", LVCFMT_LEFT, width);
  m_list.InsertColumn(1, "Settings Profile:", LVCFMT_LEFT, width);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_ONECLICKACTIVATE);
  FillRows();
  SelectRow(0);
  return TRUE;
}

int CDlgDocumentSpecificRules::SelectedRow() const { return m_list.GetNextItem(-1, LVNI_SELECTED); }

void CDlgDocumentSpecificRules::SelectRow(int row) {
  // Callers rely on this check: OnInitDialog asks for row 0 even when the list is empty, and
  // OnDeleteRule may ask for a row that is gone.
  if (row < 0 || row >= m_list.GetItemCount()) return;
  m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CDlgDocumentSpecificRules::WriteRow(int row, int ruleIndex, bool insert) {
  const CTextSearchRule& rule = m_rules[ruleIndex];
  // InsertItem returns the row it really used, and the texts and item data below must go to that
  // one.
  if (insert) row = m_list.InsertItem(row, "");
  m_list.SetItemText(row, 0, rule.RegExp.GetString());
  m_list.SetItemText(row, 1, rule.Description.GetString());
  // Edit and delete find the rule through this index, so it must be rewritten whenever positions
  // in m_rules shift.
  m_list.SetItemData(row, DWORD_PTR(ruleIndex));
}

void CDlgDocumentSpecificRules::FillRows() {
  m_list.DeleteAllItems();
  for (int i = 0; i < m_rules.GetSize(); ++i) WriteRow(i, i, true);
}

void CDlgDocumentSpecificRules::UpdateButtons() {
  bool selected = SelectedRow() >= 0;
  for (int id : {IDC_DSR_EDIT, IDC_DSR_DELETE})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(selected);
  if (CWnd* w = GetDlgItem(IDC_DSR_DELETE_ALL)) w->EnableWindow(m_list.GetItemCount() > 0);
}

// Fills the rule only after both dialogs are confirmed, so a cancelled edit leaves the caller's
// rule untouched. Given a current rule, its pattern, case option and area are offered as starting
// values.
bool CDlgDocumentSpecificRules::AskForRule(const CTextSearchRule* current, CTextSearchRule& rule) {
  CDlgTextSearch search(this);
  search.m_instruction = "Enter a search expression to search for:";
  search.m_forceRegex = true;
  search.m_showPageNumber = false;
  if (current) {
    search.m_query.Pattern = current->RegExp;
    search.m_query.MatchCase = current->MatchCase;
    search.m_query.AreaLeft = current->Area.left;
    search.m_query.AreaTop = current->Area.top;
    search.m_query.AreaRight = current->Area.right;
    search.m_query.AreaBottom = current->Area.bottom;
    search.m_query.UseAreaFilter = current->UseArea;
    // Makes the file dialog below start at this rule's profile. It is set before the search dialog
    // runs, so it remains even if that is cancelled. When adding, the remembered path is used as
    // it stands.
    RememberedProfilePath() = current->Description;
  }
  if (search.DoModal() != IDOK) return false;
  CStringW path;
  if (!HostOpenFileDialog(u"Select Splitting Profile:", path, kProfileFilter, RememberedProfilePath()) ||
      path.IsEmpty())
    return false;
  // Whatever is not assigned below, such as page range, font filter and script, takes its default
  // value.
  rule.Reset();
  rule.UseRegExp = true;
  rule.RegExp = search.m_query.Pattern;
  rule.MatchCase = search.m_query.MatchCase;
  rule.WholeWords = false;
  rule.Area =
      ASFixedRect{search.m_query.AreaLeft, search.m_query.AreaTop, search.m_query.AreaRight, search.m_query.AreaBottom};
  rule.UseArea = search.m_query.UseAreaFilter;
  rule.StopSearchOnMatch = true;
  // For these rules Description holds the path of the profile: the second column shows it and OnOK
  // checks that the file exists.
  rule.Description = path;
  return true;
}

void CDlgDocumentSpecificRules::OnAddRule() {
  CTextSearchRule rule;
  if (!AskForRule(nullptr, rule)) return;
  int index = int(m_rules.Add(rule));
  int row = m_list.GetItemCount();
  WriteRow(row, index, true);
  SelectRow(row);
  UpdateButtons();
}

void CDlgDocumentSpecificRules::OnEditRule() {
  int row = SelectedRow();
  if (row < 0) return;
  auto index = int(m_list.GetItemData(row));
  // The index comes from item data, so it is checked against the array before it is used.
  if (index < 0 || index >= m_rules.GetSize()) return;
  CTextSearchRule rule;
  if (!AskForRule(&m_rules[index], rule)) return;
  m_rules[index] = rule;
  WriteRow(row, index, false);
  SelectRow(row);
  UpdateButtons();
}

void CDlgDocumentSpecificRules::OnDeleteRule() {
  int row = SelectedRow();
  if (row < 0) return;
  auto index = int(m_list.GetItemData(row));
  if (index >= 0 && index < m_rules.GetSize()) m_rules.RemoveAt(index);
  // Removing a rule shifts the later ones down: after deleting index 0 of 3, the old 1 and 2
  // become 0 and 1. Rebuilding all rows brings their stored indexes back in line.
  FillRows();
  // The same row now shows the rule that followed the deleted one. If the last row was deleted,
  // nothing is selected and UpdateButtons disables Edit and Delete.
  SelectRow(row);
  UpdateButtons();
}

void CDlgDocumentSpecificRules::OnDeleteAll() {
  if (!AVAlertConfirm("Do you want to remove all rules?")) return;
  m_rules.RemoveAll();
  m_list.DeleteAllItems();
  UpdateButtons();
}

void CDlgDocumentSpecificRules::OnHelp() { OpenHelpTopic("DocumentSpecificRules.htm"); }

// Stops at the first rule that fails, reports it and stays open. A missing file is reported ahead
// of an invalid expression in the same rule, and an empty list passes.
void CDlgDocumentSpecificRules::OnOK() {
  for (int i = 0; i < m_rules.GetSize(); ++i) {
    const CTextSearchRule& rule = m_rules[i];
    CStringW message;
    if (!FileExists(rule.Description))
      message.Format(u"File does not exist: %s", FileNameOf(rule.Description).GetString());
    else if (!IsValidRegularExpression(rule.RegExp)) message.Format(u"Invalid expression: %s", rule.RegExp.GetString());
    if (!message.IsEmpty()) {
      AlertConfirm(message);
      return;
    }
  }
  EndDialog(IDOK);
}
