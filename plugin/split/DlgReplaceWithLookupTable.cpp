/*
 * Edits a lookup table together with the patterns and fallback text that go with it. Simple fields
 * pass through DoDataExchange, while the entries live in a rich edit box and are moved by hand
 * through m_entries. Pasting and loading only add lines to that box; the table's entries are
 * replaced in OnOK, once the patterns have been checked. The two check boxes are mirrored in int
 * members, because DDX_Check works on int and the public flags are bool.
 */
#include "split/DlgReplaceWithLookupTable.h"

#include "DialogIds.h"
#include "HostAPI.h"
#include "common/HelpFile.h"
#include "common/RegularExpression.h"
#include "common/StringUtils.h"
#include "common/SystemUtils.h"
#include "common/TextFile.h"
#include "mfc/Controls.h"

namespace {

constexpr int kPattern = IDC_LT_SEARCH_PATTERN, kPreReplace = IDC_LT_PRE_REPLACE, kPreSearch = IDC_LT_PRE_SEARCH,
              kPreReplaceWith = IDC_LT_PRE_REPLACE_WITH;
constexpr int kReplaceMissing = IDC_LT_REPLACE_MISSING, kMissingText = IDC_LT_MISSING_TEXT, kEntries = IDC_LT_ENTRIES;

// Compiles into a temporary expression that is then dropped; only whether the syntax is accepted
// matters here.
bool CompilesNoCase(const CStringW& pattern) {
  CRegularExpression expression;
  return expression.CompileNoCaseW(pattern.GetString());
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgReplaceWithLookupTable, CDialogEx)
ON_BN_CLICKED(IDC_LT_PASTE, &CDlgReplaceWithLookupTable::OnPaste)
ON_BN_CLICKED(IDC_LT_LOAD, &CDlgReplaceWithLookupTable::OnLoadFromFile)
ON_BN_CLICKED(IDC_LT_PATTERN_HELP, &CDlgReplaceWithLookupTable::OnHelp)
ON_BN_CLICKED(IDC_LT_PRE_HELP, &CDlgReplaceWithLookupTable::OnHelp)
ON_BN_CLICKED(kPreReplace, &CDlgReplaceWithLookupTable::OnCheckBoxes)
ON_BN_CLICKED(kReplaceMissing, &CDlgReplaceWithLookupTable::OnCheckBoxes)
END_MESSAGE_MAP()

CDlgReplaceWithLookupTable::CDlgReplaceWithLookupTable(CWnd* parent) : CDialogEx(static_cast<UINT>(IDD), parent) {}

void CDlgReplaceWithLookupTable::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, kPattern, SearchPattern);
  DDX_Check(dx, kPreReplace, m_preReplace);
  DDX_Text(dx, kPreSearch, Table.SearchRegexBeforeLookup);
  DDX_Text(dx, kPreReplaceWith, Table.ReplaceRegexBeforeLookup);
  DDX_Check(dx, kReplaceMissing, m_replaceMissing);
  DDX_Text(dx, kMissingText, MissingValuesText);
}

BOOL CDlgReplaceWithLookupTable::OnInitDialog() {
  // The members are filled before the base call because that call runs the exchange that copies
  // them into the controls.
  Table.GetSortedText(m_entries);
  // The entry box ends its paragraphs with CR.
  m_entries.Replace(u"\n", u"\r");
  m_preReplace = Table.SearchAndReplaceBeforeLookup;
  m_replaceMissing = ReplaceMissingValues;
  CDialog::OnInitDialog();
  // The entry box has no DDX line, so its text is set directly. The limit message after it raises
  // what the user can type or paste to 10,000,000 characters, as a rich edit control otherwise
  // stops at about 32K.
  SetRichEditText(::GetDlgItem(m_hWnd, kEntries), m_entries.GetString());
  ::SendMessageA(::GetDlgItem(m_hWnd, kEntries), EM_EXLIMITTEXT, 0, 10000000);
  OnCheckBoxes();
  return TRUE;
}

// Reads the boxes from the controls, not from m_preReplace and m_replaceMissing, which are not
// updated by a click. OnInitDialog calls it as well to set the starting state.
void CDlgReplaceWithLookupTable::OnCheckBoxes() {
  bool pre = IsDlgButtonChecked(kPreReplace) == BST_CHECKED;
  bool missing = IsDlgButtonChecked(kReplaceMissing) == BST_CHECKED;
  if (CWnd* w = GetDlgItem(kMissingText)) w->EnableWindow(missing);
  if (CWnd* w = GetDlgItem(kPreSearch)) w->EnableWindow(pre);
  if (CWnd* w = GetDlgItem(kPreReplaceWith)) w->EnableWindow(pre);
}

void CDlgReplaceWithLookupTable::AppendEntries(const CStringW& lines) {
  CStringW text;
  GetRichEditText(::GetDlgItem(m_hWnd, kEntries), text);
  // The break keeps the first new line from running into the last existing one: "A,1" plus "B,2"
  // becomes two lines instead of "A,1B,2". When the box was empty or already ended in a break,
  // this leaves a blank line, which RemoveBlankLines takes out.
  text += u"\r\n";
  text += lines;
  RemoveBlankLines(text);
  SetRichEditText(::GetDlgItem(m_hWnd, kEntries), text.GetString());
}

void CDlgReplaceWithLookupTable::OnPaste() {
  CStringW clip;
  if (!GetClipboardText(clip)) return;
  clip.Trim();
  AppendEntries(clip);
}

void CDlgReplaceWithLookupTable::OnLoadFromFile() {
  CFileDialog chooser(TRUE, "txt", nullptr, OFN_HIDEREADONLY,
                      "Comma-delimited Text File (*.csv)|*.csv|Text File (*.txt)|*.txt|All Files (*.*)|*.*||", this);
  if (chooser.DoModal() != IDOK) return;
  CTextFileRead file;
  if (!file.Open(chooser.GetPathName().GetString())) {
    AVAlertNote("Cannot open input file.");
    return;
  }
  CStringW lines;
  int count = 0;
  CStringW line;
  while (file.ReadLine(line)) {
    // Lines are trimmed and blank ones dropped before counting, so a file with three entries and
    // two empty lines reports 3.
    line.Remove(u'\r');
    line.Trim();
    if (line.IsEmpty()) continue;
    lines += line + u"\r\n";
    ++count;
  }
  AppendEntries(lines);
  CStringA message;
  message.Format("%d line(s) of text loaded.", count);
  AfxMessageBox(message, MB_OK);
}

void CDlgReplaceWithLookupTable::OnHelp() { OpenHelpTopic("LookupTable.htm"); }

// Each failed check returns without EndDialog, leaving the dialog open for correction. UpdateData
// has by then already written the text fields into SearchPattern, MissingValuesText and Table, so
// an owner should take the values only when the dialog ended with IDOK.
void CDlgReplaceWithLookupTable::OnOK() {
  if (!UpdateData(TRUE)) return;
  GetRichEditText(::GetDlgItem(m_hWnd, kEntries), m_entries);
  if (SearchPattern.IsEmpty()) {
    AVAlertNote("Please enter a search pattern");
    return;
  }
  if (!CompilesNoCase(SearchPattern)) {
    AVAlertNote("Incorrect search pattern syntax.");
    return;
  }
  // The pattern applied before lookup is checked only while its box is ticked; unticked, whatever
  // was typed is still kept in Table.
  if (m_preReplace) {
    if (Table.SearchRegexBeforeLookup.IsEmpty()) {
      AVAlertNote("Please enter a search and replace pattern");
      return;
    }
    if (!CompilesNoCase(Table.SearchRegexBeforeLookup)) {
      AVAlertNote("Incorrect search and replace pattern syntax.");
      return;
    }
  }
  // The flags and entries are stored last, after every check has passed.
  Table.SearchAndReplaceBeforeLookup = m_preReplace != 0;
  ReplaceMissingValues = m_replaceMissing != 0;
  Table.SetText(m_entries);
  EndDialog(IDOK);
}
