#include "selection/DlgAddRegExpElement.h"

#include "DialogIds.h"
#include "win/CommCtrl.h"

namespace {

constexpr int kTreeId = IDC_REGEXP_TREE;

struct Element {
  bool topLevel;
  const char* label;
  const char* pattern;
};

const Element kElements[] = {
    {true, "Numbers", "\\d+"},
    {false, "Single Digit", "\\d"},
    {false, "Two Digits", "\\d{2}"},
    {false, "Three Digits", "\\d{3}"},
    {false, "Ten Digits", "\\d{10}"},
    {false, "One to Three Digits", "\\d{1,3}"},
    {false, "One or More Digits", "\\d+"},
    {false, "Zero or One Digit", "\\d?"},
    {false, "Dollar Amount With Cents: XXXX.XX", "\\d+[.]\\d{2}"},
    {false, "US Phone Number With Area Code: (XXX)-XXX-XXXX", "\\(\\d{3}\\)-\\d{3}-\\d{4}"},
    {false, "US SSN Number: XXX-XX-XXXX", "\\d{3}-\\d{2}-\\d{4}"},
    {false, "US ZIP+4 Code: XXXXX-XXXX", "\\d{5}-\\d{4}"},
    {true, "Letters", "\\w+"},
    {false, "Single Letter", "[a-zA-Z]"},
    {false, "One or More Letters", "[a-zA-Z]+"},
    {false, "Single Letter, Digit or Underscore", "\\w"},
    {false, "One or More Letters, Digits or Underscores", "\\w+"},
    {false, "Single Word (No Digits Allowed)", "\\b[a-zA-Z]+\\b"},
    {false, "Single Word (Digits and Underscores Allowed)", "\\b\\w+\\b"},
    {true, "Whitespace", "\\s+"},
    {false, "Single Whitespace", "\\s"},
    {false, "One or More Whitespaces", "\\s+"},
    {false, "Zero or One Whitespace", "\\s?"},
    {true, "Punctuation", ""},
    {false, "Period Character - .", "\\."},
    {false, "Question Mark - ?", "\\?"},
    {false, "Exclamation Mark - !", "\\!"},
    {false, "* Character", "\\*"},
    {false, "Left Round Parenthesis - (", "\\("},
    {false, "Right Round Parenthesis - )", "\\)"},
    {false, "Left Square Bracket - [", "\\["},
    {false, "Right Square Bracket - ]", "\\]"},
    {false, "Left Curly Bracket - {", "\\{"},
    {false, "Right Curly Bracket - }", "\\}"},
    {true, "Special Categories", ""},
    {false, "Single Non-Digit Character", "\\D"},
    {false, "One or More Non-Digit Character", "\\D+"},
    {false, "Single Non-Letter/Digit Character", "\\W"},
    {false, "One or More Non-Letter/Digit Character", "\\W+"},
    {false, "Single Non-Space Character", "\\S"},
    {false, "One or More Non-Space Character", "\\S+"},
};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgAddRegExpElement, CDialog)
ON_NOTIFY(NM_DBLCLK, kTreeId, &CDlgAddRegExpElement::OnTreeDoubleClick)
END_MESSAGE_MAP()

CDlgAddRegExpElement::CDlgAddRegExpElement(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent), m_patterns(10) {}

void CDlgAddRegExpElement::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kTreeId, m_tree);
}

BOOL CDlgAddRegExpElement::OnInitDialog() {
  CDialog::OnInitDialog();
  HTREEITEM parent = TVI_ROOT;
  for (const Element& e : kElements) {
    HTREEITEM item = m_tree.InsertItem(e.label, e.topLevel ? TVI_ROOT : parent, TVI_LAST);
    if (e.topLevel) parent = item;
    m_patterns.SetAt(e.label, e.pattern);
  }
  return TRUE;
}

void CDlgAddRegExpElement::OnOK() {
  HTREEITEM item = m_tree.GetSelectedItem();
  if (item) {
    m_pattern.Empty();
    if (m_patterns.Lookup(m_tree.GetItemText(item), m_pattern) && !m_pattern.IsEmpty()) {
      CDialog::OnOK();
      return;
    }
  }
  AfxMessageBox("Please select an item from the list.");
}

void CDlgAddRegExpElement::OnTreeDoubleClick(NMHDR*, LRESULT* result) {
  if (result) *result = 0;
  OnOK();
}
