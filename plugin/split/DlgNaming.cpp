/*
 * Provides small, independent dialogs that collect how output files are named: the kind of name
 * part, custom text with placeholder tags, numbering, and folder, prefix and suffix. The two
 * dialogs for the kind share a base class and differ in their template and in the table that pairs
 * radio buttons with kinds. Each dialog holds its values in members, which the controls show at
 * the start and which take over the user's input by the time OK closes it. The numbering dialog
 * also checks its values and stays open when one is out of range.
 */
#include "split/DlgNaming.h"

#include <iterator>

#include "DialogIds.h"
#include "common/SystemUtils.h"
#include "split/FileNaming.h"
#include "win/WinUser.h"

namespace {

const NamePartKindChoice kSplitChoices[] = {
    {IDC_ADD_KIND_1254, NamePartNumber},       {IDC_ADD_KIND_1255, NamePartLetter},
    {IDC_ADD_KIND_1256, NamePartPageRange},    {IDC_ADD_KIND_1257, NamePartTextFromArea},
    {IDC_ADD_KIND_1258, NamePartTextBySearch}, {IDC_ADD_KIND_1259, NamePartPageLabel},
    {IDC_ADD_KIND_1260, NamePartCustomText},   {IDC_ADD_KIND_1261, NamePartOriginalFilename},
    {IDC_ADD_KIND_1262, NamePartLookup},
};

// Reuses the control ids of the split table with other meanings: 1256 stands for the original file
// name here but for the page range there, and 1261 has no entry. A kind must therefore be looked
// up through the table, not derived from the id.
const NamePartKindChoice kRenameChoices[] = {
    {IDC_ADD_KIND_1254, NamePartNumber},           {IDC_ADD_KIND_1255, NamePartLetter},
    {IDC_ADD_KIND_1256, NamePartOriginalFilename}, {IDC_ADD_KIND_1257, NamePartTextFromArea},
    {IDC_ADD_KIND_1258, NamePartTextBySearch},     {IDC_ADD_KIND_1259, NamePartPageLabel},
    {IDC_ADD_KIND_1260, NamePartCustomText},       {IDC_ADD_KIND_1262, NamePartLookup},
};

// The range spans the buttons of both tables. An id in it may be absent from a template, which is
// why the font loop tests each control before using it.
constexpr int kFirstKindRadio = IDC_ADD_KIND_1254;
constexpr int kLastKindRadio = IDC_ADD_KIND_1262;

struct PlaceholderTag {
  const char* text;
  int data;
  const char16_t* tag;
};

// The data numbers must stay distinct, because OnAddKeyword appends the tag of each entry that
// matches. They need not follow the row order: 14 and 15 stand between 4 and 5.
const PlaceholderTag kTags[] = {
    {"Document Title", 1, u"<title>"},
    {"Document Author", 2, u"<author>"},
    {"Document Subject", 3, u"<subject>"},
    {"Document Page Count", 4, u"<pagecount>"},
    {"Starting Bates Number", 14, u"<bates_start>"},
    {"Ending Bates Number", 15, u"<bates_end>"},
    {"Current Year", 5, u"<year>"},
    {"Current Month", 6, u"<month>"},
    {"Current Day", 7, u"<day>"},
    {"Current Hour", 8, u"<hour>"},
    {"Current Minute", 9, u"<minute>"},
    {"Current Second", 10, u"<second>"},
    {"User Name", 11, u"<user>"},
    {"Computer Name", 12, u"<computer>"},
};

// The message in CDlgFileNumberingSettings::OnOK spells this limit out, so the two must be changed
// together.
constexpr int kMaxDigits = 40;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSelectNamePartKind, CDialog)
END_MESSAGE_MAP()

CDlgSelectNamePartKind::CDlgSelectNamePartKind(UINT templateId, const NamePartKindChoice* choices, int count,
                                               CWnd* parent)
    : CDialog(templateId, parent), m_choices(choices), m_count(count) {}

BOOL CDlgSelectNamePartKind::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CreateBoldFont(::GetDlgItem(m_hWnd, kFirstKindRadio), m_boldFont, -3, "Tahoma")) {
    for (int id = kFirstKindRadio; id <= kLastKindRadio; ++id)
      if (CWnd* radio = GetDlgItem(id)) radio->SetFont(&m_boldFont);
  }
  // The first button stays the choice when m_kind is not in the table, for example a page range
  // passed to the rename dialog.
  int checked = kFirstKindRadio;
  for (int i = 0; i < m_count; ++i)
    if (m_choices[i].kind == m_kind) checked = m_choices[i].control;
  CheckRadioButton(kFirstKindRadio, kLastKindRadio, checked);
  return TRUE;
}

// Translates the checked button back into a kind through the same table. If none of the listed
// buttons is checked, m_kind keeps its earlier value.
void CDlgSelectNamePartKind::OnOK() {
  for (int i = 0; i < m_count; ++i)
    if (IsDlgButtonChecked(m_choices[i].control) == BST_CHECKED) m_kind = m_choices[i].kind;
  EndDialog(IDOK);
}

// The base class keeps a pointer to the table, not a copy, so the table must outlive the dialog;
// these have static storage.
CDlgSelectWhatToAddToFilename::CDlgSelectWhatToAddToFilename(CWnd* parent)
    : CDlgSelectNamePartKind(IDD, kSplitChoices, int(std::size(kSplitChoices)), parent) {}

CDlgSelectWhatToAddToFilenameRename::CDlgSelectWhatToAddToFilenameRename(CWnd* parent)
    : CDlgSelectNamePartKind(IDD, kRenameChoices, int(std::size(kRenameChoices)), parent) {}

// Custom text.

BEGIN_MESSAGE_MAP(CDlgEnterCustomText, CDialog)
ON_BN_CLICKED(IDC_CUSTOM_TEXT_ADD_KEYWORD, &CDlgEnterCustomText::OnAddKeyword)
END_MESSAGE_MAP()

CDlgEnterCustomText::CDlgEnterCustomText(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgEnterCustomText::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_CUSTOM_TEXT, m_text);
  DDX_Control(dx, IDC_CUSTOM_TEXT_TAG, m_tags);
}

BOOL CDlgEnterCustomText::OnInitDialog() {
  CDialog::OnInitDialog();
  // The base OnInitDialog has attached m_tags through the data exchange, so the combo box can be
  // filled from here on. Emptying it first drops items that came with the template.
  m_tags.ResetContent();
  for (const PlaceholderTag& t : kTags) AddComboBoxItem(m_tags, t.text, DWORD_PTR(t.data));
  SelectComboItemByData(m_tags, 1);
  return TRUE;
}

void CDlgEnterCustomText::OnAddKeyword() {
  // Fetches the typed text before adding to it; otherwise the UpdateData(FALSE) below would
  // overwrite it with the older member. The tag goes to the end of the text, not to the caret:
  // "Report " with the title selected becomes "Report <title>".
  if (!UpdateData(TRUE)) return;
  int selected = m_tags.GetCurSel();
  if (selected >= 0) {
    auto data = int(m_tags.GetItemData(selected));
    for (const PlaceholderTag& t : kTags)
      if (t.data == data) m_text += t.tag;
  }
  UpdateData(FALSE);
}

// Numbering.

BEGIN_MESSAGE_MAP(CDlgFileNumberingSettings, CDialog)
ON_BN_CLICKED(IDC_NUMBERING_PAD, &CDlgFileNumberingSettings::OnPadClicked)
END_MESSAGE_MAP()

CDlgFileNumberingSettings::CDlgFileNumberingSettings(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgFileNumberingSettings::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_NUMBERING_START, m_start);
  DDX_Text(dx, IDC_NUMBERING_INCREMENT, m_increment);
  DDX_Text(dx, IDC_NUMBERING_DIGITS, m_digits);
  DDX_Check(dx, IDC_NUMBERING_PAD, m_pad);
  DDX_Check(dx, IDC_NUMBERING_SPACE, m_space);
}

BOOL CDlgFileNumberingSettings::OnInitDialog() {
  CDialog::OnInitDialog();
  // Padding has no stored flag of its own: a digit count of 0 means it is off. A count above the
  // limit is cut, so 60 shows as 40.
  m_pad = m_digits > 0 ? 1 : 0;
  if (m_digits > kMaxDigits) m_digits = kMaxDigits;
  UpdateData(FALSE);
  // Reads the check box from its control, so it has to follow the UpdateData that sets it.
  OnPadClicked();
  return TRUE;
}

void CDlgFileNumberingSettings::OnPadClicked() {
  if (CWnd* digits = GetDlgItem(IDC_NUMBERING_DIGITS))
    digits->EnableWindow(IsDlgButtonChecked(IDC_NUMBERING_PAD) == BST_CHECKED);
}

void CDlgFileNumberingSettings::OnOK() {
  // Input that does not convert to a number makes the exchange fail, and the dialog stays open.
  if (!UpdateData(TRUE)) return;
  if (m_start < 0) {
    // A refused value is replaced before the message and then shown, so pressing OK again passes
    // this check.
    m_start = 0;
    AfxMessageBox("Starting number should be equal or greater then zero.", MB_OK);
    UpdateData(FALSE);
    return;
  }
  if (!m_pad) {
    // Stores 0 whatever the disabled edit still contains, which is how the next OnInitDialog knows
    // that padding is off.
    m_digits = 0;
  } else if (m_digits < 2 || m_digits > kMaxDigits) {
    // With padding on, 2 to 40 are accepted; 1 or 41 is replaced by 2 and the dialog stays open
    // for another look.
    m_digits = 2;
    AfxMessageBox("Number of digits should be between 2 and 40.", MB_OK);
    UpdateData(FALSE);
    return;
  }
  EndDialog(IDOK);
}

// Naming options of extracted pages.

BEGIN_MESSAGE_MAP(CDlgFileNamingOptions, CDialog)
ON_BN_CLICKED(IDC_NAMING_BROWSE, &CDlgFileNamingOptions::OnBrowse)
END_MESSAGE_MAP()

CDlgFileNamingOptions::CDlgFileNamingOptions(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgFileNamingOptions::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Check(dx, IDC_NAMING_OVERWRITE, m_overwrite);
}

BOOL CDlgFileNamingOptions::OnInitDialog() {
  CDialog::OnInitDialog();
  // The three texts are set by hand because DoDataExchange covers just the check box; OnOK reads
  // them back the same way.
  SetRichEditText(::GetDlgItem(m_hWnd, IDC_NAMING_FOLDER), m_outputFolder);
  SetRichEditText(::GetDlgItem(m_hWnd, IDC_NAMING_SUFFIX), m_suffix);
  SetRichEditText(::GetDlgItem(m_hWnd, IDC_NAMING_PREFIX), m_prefix);
  return TRUE;
}

void CDlgFileNamingOptions::OnBrowse() {
  // The folder dialog works on a copy, so cancelling it leaves the member and the control as they
  // were.
  CStringW folder = m_outputFolder;
  if (HostChooseFolderDialog(u"Select Output Folder", folder)) {
    m_outputFolder = folder;
    SetRichEditText(::GetDlgItem(m_hWnd, IDC_NAMING_FOLDER), folder);
  }
}

void CDlgFileNamingOptions::OnOK() {
  GetRichEditText(::GetDlgItem(m_hWnd, IDC_NAMING_FOLDER), m_outputFolder);
  GetRichEditText(::GetDlgItem(m_hWnd, IDC_NAMING_SUFFIX), m_suffix);
  GetRichEditText(::GetDlgItem(m_hWnd, IDC_NAMING_PREFIX), m_prefix);
  // Must go through the base class instead of EndDialog: its data exchange is what brings the
  // overwrite check box into m_overwrite.
  CDialog::OnOK();
}
