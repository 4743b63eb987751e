/*
 * Runs the dialog that edits the output options of a split, holding the settings in public fields
 * until OK. OnInitDialog fills the controls from the fields; OnOK reads them back, checks them and
 * closes the dialog only if the checks pass. DoDataExchange carries the check boxes and number
 * edits, while the text case, the two document paths and the renaming rules are moved by code of
 * their own. Clicks on the options that others depend on end in EnableControls, which works from
 * the state on screen.
 */
#include "split/DlgOutputOptions.h"

#include "DialogIds.h"
#include "HostAPI.h"
#include "common/FileOps.h"
#include "common/HelpFile.h"
#include "common/LanguageTable.h"
#include "common/SystemUtils.h"
#include "split/DlgRenamingRules.h"
#include "win/WinUser.h"

namespace {

// These two controls are filled through SetRichEditText and take no part in DoDataExchange. OnOK
// checks the path fields, not the text on screen.
constexpr int kCoverEdit = IDC_OO_COVER_PATH;
constexpr int kAppendedEdit = IDC_OO_APPEND_PATH;
constexpr int kDefaultPageLimit = 100;

// A chosen document to insert or append: refused with its message when it
// is empty or missing.
bool DocumentPathAccepted(const CStringW& path, const char* emptyMessage) {
  // Tested before the file check, so that an unset path gets the caller's own message instead of
  // an invalid path message with nothing in it.
  if (path.IsEmpty()) {
    AVAlertNote(emptyMessage);
    return false;
  }
  if (!FileExists(path)) {
    CStringW message;
    message.Format(u"File path is invalid: %s.\nPlease select a different file.", path.GetString());
    AlertNote(message);
    return false;
  }
  return true;
}

}  // namespace

void AddTextCaseItems(HWND combo) {
  const struct {
    const char* key;
    int value;
  } cases[] = {{"IDS_TEXT_CASE_ORIGINAL", 0}, {"IDS_TEXT_CASE_LOWERCASE", 1}, {"IDS_TEXT_CASE_UPPERCASE", 2}};
  // The value travels as item data, so a case is selected and read back by its number, whatever
  // its position or its wording in the current language.
  for (const auto& c : cases) AddComboBoxItem(combo, GetLangString(c.key, u""), DWORD_PTR(c.value));
}

// An option that a rule in EnableControls depends on needs an entry here, or the control it
// governs would keep its old state after a click.
BEGIN_MESSAGE_MAP(CDlgOutputOptions, CDialog)
ON_BN_CLICKED(IDC_OO_1130, &CDlgOutputOptions::OnOptionClicked)
ON_BN_CLICKED(IDC_OO_LIMIT_PAGES, &CDlgOutputOptions::OnOptionClicked)
ON_BN_CLICKED(IDC_OO_INSERT, &CDlgOutputOptions::OnOptionClicked)
ON_BN_CLICKED(IDC_OO_APPEND, &CDlgOutputOptions::OnOptionClicked)
ON_BN_CLICKED(IDC_OO_REMOVE_NON_ALNUM, &CDlgOutputOptions::OnOptionClicked)
ON_BN_CLICKED(IDC_OO_1354, &CDlgOutputOptions::OnOptionClicked)
ON_BN_CLICKED(IDC_OO_USE_RULES, &CDlgOutputOptions::OnOptionClicked)
ON_BN_CLICKED(IDC_OO_COVER_BROWSE, &CDlgOutputOptions::OnBrowseCover)
ON_BN_CLICKED(IDC_OO_APPEND_BROWSE, &CDlgOutputOptions::OnBrowseAppended)
ON_BN_CLICKED(IDC_OO_RULES, &CDlgOutputOptions::OnRenamingRules)
ON_BN_CLICKED(IDC_OO_HELP, &CDlgOutputOptions::OnHelp)
END_MESSAGE_MAP()

CDlgOutputOptions::CDlgOutputOptions(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgOutputOptions::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_OO_TEXT_CASE, m_textCaseCombo);
  DDX_Check(dx, IDC_OO_1130, m_createFolders);
  DDX_Check(dx, IDC_OO_1226, m_overwriteExistingFiles);
  DDX_Check(dx, IDC_OO_1271, m_preserveFileVersion);
  DDX_Check(dx, IDC_OO_1280, m_deleteFirstPage);
  DDX_Check(dx, IDC_OO_1281, m_deleteLastPage);
  DDX_Check(dx, IDC_OO_1325, m_deleteNonLocalBookmarks);
  DDX_Check(dx, IDC_OO_1279, m_padToEvenNumberOfPages);
  DDX_Check(dx, IDC_OO_1365, m_useBookmarkTitlesToNameFiles);
  DDX_Check(dx, IDC_OO_1354, m_useParentBookmarkTitles);
  DDX_Check(dx, IDC_OO_LIMIT_PAGES, m_extractNPagesPerDocument);
  DDX_Text(dx, IDC_OO_PAGE_LIMIT, m_maxPagesPerDocument);
  DDX_Check(dx, IDC_OO_1011, m_linearize);
  DDX_Check(dx, IDC_OO_1012, m_updateLinks);
  DDX_Check(dx, IDC_OO_1013, m_removePageLabels);
  DDX_Check(dx, IDC_OO_1016, m_transferBookmarks);
  DDX_Check(dx, IDC_OO_1131, m_createHTMLIndex);
  DDX_Check(dx, IDC_OO_1156, m_openOutputDocumentsInViewer);
  DDX_Text(dx, IDC_OO_MAX_LENGTH, m_maxLength);
  DDX_Check(dx, IDC_OO_REMOVE_NON_ALNUM, m_removeNonAlphaNumericChars);
  DDX_Check(dx, IDC_OO_USE_RULES, m_useRenamingRules);
  DDX_Check(dx, IDC_OO_INSERT, m_insertCoverDocument);
  DDX_Check(dx, IDC_OO_APPEND, m_appendDocument);
}

BOOL CDlgOutputOptions::OnInitDialog() {
  CDialog::OnInitDialog();
  SetBoldFont(*this, m_boldFont, {IDC_OO_OUTPUT_GROUP, IDC_OO_INSERT_GROUP});
  m_textCaseCombo.ResetContent();
  AddTextCaseItems(m_textCaseCombo);
  SelectComboItemByData(m_textCaseCombo, DWORD_PTR(m_textCase));
  SetRichEditText(::GetDlgItem(m_hWnd, kCoverEdit), m_coverDocumentPath);
  SetRichEditText(::GetDlgItem(m_hWnd, kAppendedEdit), m_appendDocumentPath);
  // A negative limit is shown as 100. The base OnInitDialog has already filled the edits, so
  // UpdateData(FALSE) must run again to show the replacement, and EnableControls comes after it
  // because it reads the check boxes.
  if (m_maxPagesPerDocument < 0) m_maxPagesPerDocument = kDefaultPageLimit;
  UpdateData(FALSE);
  EnableControls();
  return TRUE;
}

// Disabling a control does not clear it: if IDC_OO_1130 is ticked and then IDC_OO_1354, the first
// turns grey but stays ticked. OnOK therefore still has to refuse the pair.
void CDlgOutputOptions::EnableControls() {
  auto checked = [this](int id) { return IsDlgButtonChecked(id) == BST_CHECKED; };
  const struct {
    int control;
    bool enabled;
  } rules[] = {{IDC_OO_PAGE_LIMIT, checked(IDC_OO_LIMIT_PAGES)},
               {IDC_OO_COVER_BROWSE, checked(IDC_OO_INSERT)},
               {IDC_OO_APPEND_BROWSE, checked(IDC_OO_APPEND)},
               {IDC_OO_1130, !checked(IDC_OO_1354)},
               {IDC_OO_RULES, checked(IDC_OO_USE_RULES)}};
  for (const auto& r : rules)
    if (CWnd* w = GetDlgItem(r.control)) w->EnableWindow(r.enabled);
}

void CDlgOutputOptions::OnOptionClicked() { EnableControls(); }

bool CDlgOutputOptions::ChooseDocument(const char16_t* title, int richEdit, CStringW& path) {
  CStringArrayW paths;
  if (!HostOpenFilesDialog(title, paths, u"Adobe Acrobat Files (*.pdf)|*.pdf||", nullptr, true) || paths.GetSize() == 0)
    return false;
  // The field is set at once, together with the text on screen. Cancelling the file dialog or
  // choosing nothing leaves both as they were, and only the first path returned is used.
  path = paths[0];
  SetRichEditText(::GetDlgItem(m_hWnd, richEdit), paths[0]);
  return true;
}

void CDlgOutputOptions::OnBrowseCover() { ChooseDocument(u"Select File to Insert", kCoverEdit, m_coverDocumentPath); }

void CDlgOutputOptions::OnBrowseAppended() {
  ChooseDocument(u"Select File to Append", kAppendedEdit, m_appendDocumentPath);
}

void CDlgOutputOptions::OnRenamingRules() {
  CDlgSpecifyRenamingRules rules(this);
  // The rules dialog works on a copy, so leaving it without OK keeps the present rules.
  rules.m_rules.Copy(m_renameRules);
  if (rules.DoModal() == IDOK) m_renameRules.Copy(rules.m_rules);
}

void CDlgOutputOptions::OnHelp() { OpenHelpTopic("OutputOptions.htm"); }

void CDlgOutputOptions::OnOK() {
  if (!UpdateData(TRUE)) return;
  m_textCase = int(GetComboSelItemData(m_textCaseCombo, 0));
  if (m_createFolders && m_useParentBookmarkTitles) {
    AVAlertNote(
        "Please unselect either \"Create sub-folders...\" or \"Use bookmarks parent titles..\" option. These two "
        "options cannot be used together.");
    return;
  }
  if (m_insertCoverDocument) {
    if (!DocumentPathAccepted(m_coverDocumentPath, "Please select a document to insert.")) return;
  } else {
    // An option that is off hands back an empty path, so a document chosen earlier does not remain
    // in the result.
    m_coverDocumentPath.Empty();
  }
  if (m_maxLength < 1 || m_maxLength > 200) {
    AVAlertNote("Maximum file name length should be between 1 and 200.");
    return;
  }
  // The limit is checked only while its option is on, so an unused number out of this range does
  // not block OK.
  if (m_extractNPagesPerDocument && (m_maxPagesPerDocument < 1 || m_maxPagesPerDocument > 1000000)) {
    AVAlertNote("Number of pages per file should be between 1 and 1000000.");
    return;
  }
  if (m_appendDocument) {
    if (!DocumentPathAccepted(m_appendDocumentPath, "Please select a document to append.")) return;
  } else {
    m_appendDocumentPath.Empty();
  }
  EndDialog(IDOK);
}
