/*
 * Fills a tree with ready-made regular-expression fragments and hands back the one picked. One
 * static table serves both ends: OnInitDialog turns its rows into a two-level tree, and OnOK finds
 * the row again by the label of the selected item, so the tree itself holds no patterns. The
 * choice is left in m_pattern, and the dialog closes with OK only when that is not empty. A
 * double-click goes through the same check.
 */
#include "selection/DlgAddRegExpElement.h"

#include "DialogIds.h"
#include "win/CommCtrl.h"

namespace {

constexpr int kTreeId = IDC_REGEXP_TREE;

struct Element {
  // True starts a category at the root; the false rows after it become its children, so row order
  // shapes the tree.
  bool topLevel;
  const char* label;
  // Empty for a category that only groups, such as "Punctuation"; "Numbers" can be picked itself
  // and gives \d+.
  const char16_t* pattern;
};

const Element kElements[] = {
    {true, "Numbers", u"\\d+"},
    {false, "Single Digit", u"\\d"},
    {false, "Two Digits", u"\\d{2}"},
    {false, "Three Digits", u"\\d{3}"},
    {false, "Ten Digits", u"\\d{10}"},
    {false, "One to Three Digits", u"\\d{1,3}"},
    {false, "One or More Digits", u"\\d+"},
    {false, "Zero or One Digit", u"\\d?"},
    {false, "Dollar Amount With Cents: XXXX.XX", u"\\d+[.]\\d{2}"},
    {false, "US Phone Number With Area Code: (XXX)-XXX-XXXX", u"\\(\\d{3}\\)-\\d{3}-\\d{4}"},
    {false, "US SSN Number: XXX-XX-XXXX", u"\\d{3}-\\d{2}-\\d{4}"},
    {false, "US ZIP+4 Code: XXXXX-XXXX", u"\\d{5}-\\d{4}"},
    {true, "Letters", u"\\w+"},
    {false, "Single Letter", u"[a-zA-Z]"},
    {false, "One or More Letters", u"[a-zA-Z]+"},
    {false, "Single Letter, Digit or Underscore", u"\\w"},
    {false, "One or More Letters, Digits or Underscores", u"\\w+"},
    {false, "Single Word (No Digits Allowed)", u"\\b[a-zA-Z]+\\b"},
    {false, "Single Word (Digits and Underscores Allowed)", u"\\b\\w+\\b"},
    {true, "Whitespace", u"\\s+"},
    {false, "Single Whitespace", u"\\s"},
    {false, "One or More Whitespaces", u"\\s+"},
    {false, "Zero or One Whitespace", u"\\s?"},
    {true, "Punctuation", u""},
    {false, "Period Character - .", u"\\."},
    {false, "Question Mark - ?", u"\\?"},
    {false, "Exclamation Mark - !", u"\\!"},
    {false, "* Character", u"\\*"},
    {false, "Left Round Parenthesis - (", u"\\("},
    {false, "Right Round Parenthesis - )", u"\\)"},
    {false, "Left Square Bracket - [", u"\\["},
    {false, "Right Square Bracket - ]", u"\\]"},
    {false, "Left Curly Bracket - {", u"\\{"},
    {false, "Right Curly Bracket - }", u"\\}"},
    {true, "Special Categories", u""},
    {false, "Single Non-Digit Character", u"\\D"},
    {false, "One or More Non-Digit Character", u"\\D+"},
    {false, "Single Non-Letter/Digit Character", u"\\W"},
    {false, "One or More Non-Letter/Digit Character", u"\\W+"},
    {false, "Single Non-Space Character", u"\\S"},
    {false, "One or More Non-Space Character", u"\\S+"},
};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgAddRegExpElement, CDialog)
ON_NOTIFY(NM_DBLCLK, kTreeId, &CDlgAddRegExpElement::OnTreeDoubleClick)
END_MESSAGE_MAP()

CDlgAddRegExpElement::CDlgAddRegExpElement(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgAddRegExpElement::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kTreeId, m_tree);
}

BOOL CDlgAddRegExpElement::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_tree; inserting items before it would have
  // no control to act on.
  CDialog::OnInitDialog();
  HTREEITEM parent = TVI_ROOT;
  for (const Element& e : kElements) {
    HTREEITEM item = m_tree.InsertItem(e.label, e.topLevel ? TVI_ROOT : parent, TVI_LAST);
    if (e.topLevel) parent = item;
  }
  return TRUE;
}

void CDlgAddRegExpElement::OnOK() {
  HTREEITEM item = m_tree.GetSelectedItem();
  if (item) {
    // The labels are unique; a category's own pattern may be empty.
    const CStringA label = m_tree.GetItemText(item);
    // Cleared first, so that a pattern from an earlier attempt cannot pass the check below.
    m_pattern.Empty();
    for (const Element& e : kElements)
      if (label == e.label) m_pattern = e.pattern;
    if (!m_pattern.IsEmpty()) {
      CDialog::OnOK();
      return;
    }
  }
  // Reached with nothing selected or with a category whose pattern is empty; the base OnOK was not
  // called, so the dialog stays open.
  AfxMessageBox("Please select an item from the list.");
}

void CDlgAddRegExpElement::OnTreeDoubleClick(NMHDR*, LRESULT* result) {
  if (result) *result = 0;
  OnOK();
}
