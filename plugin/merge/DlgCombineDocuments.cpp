/*
 * Runs the dialog in which a merge job is put together: its input files and folders, the page
 * operation and the output settings. On opening, the profile and the remembered inputs go into
 * m_job, and LoadFromJob then shows the job in the controls. The list commands change m_job.Inputs
 * at once, whereas the check boxes, the output path and the operation reach the job only through
 * ValidateAndStore. Each list row holds the index of its input as item data, so a change to the
 * array must be followed by FillInputList, and then by UpdateButtons if the count or the selection
 * may differ.
 */
#include "merge/DlgCombineDocuments.h"

#include <algorithm>
#include <vector>

#include "DialogIds.h"
#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HelpFile.h"
#include "common/HostOwners.h"
#include "common/Run.h"
#include "common/SettingsWrites.h"
#include "common/SystemUtils.h"
#include "controls/HyperLink.h"
#include "document/Conversion.h"
#include "merge/DlgMergeSettings.h"
#include "merge/DlgMergeSubFolders.h"
#include "merge/DlgTableOfContentsSettings.h"
#include "merge/MergeCommand.h"
#include "merge/MergeInputList.h"
#include "reports/ReportDialogs.h"
#include "win/Profile.h"
#include "win/WinUser.h"

const char kMergeTutorialsAddress[] = "https://www.corvantis.com/tutorials/";

namespace {

const char kSection[] = "MergeSettings";
// Labels and patterns alternate between single bars, and a double bar closes the list, as
// CFileDialog expects.
const char kProfileFilter[] = "Merge Settings (*.ams)|*.ams; *.ams|All Files (*.*)|*.*||";
const char kListFilter[] = "Comma-delimited Text File (*.txt)|*.txt||";
// The operations the dialog offers, as their combo box items hold them.
constexpr DWORD_PTR kAppend = DWORD_PTR(MergeMode::Append), kInterleave = DWORD_PTR(MergeMode::Interleave);

// Asks the control itself, so the answer is current even when the member variables have not been
// exchanged since the last click.
bool Ticked(const CWnd& dialog, int id) { return dialog.IsDlgButtonChecked(id) == BST_CHECKED; }

int ProfileInt(const char* key, int fallback) { return int(win::GetProfileInt(kSection, key, fallback)); }

// The defaults of CCombineEntry do not suit a fresh input: LastPage 0 would take the first page
// only, so -1 asks for the whole document, and NumPagesPerInsert 0 would defer to the job's
// number, so 1 is set.
CCombineEntry NewInput(const CStringW& path) {
  CCombineEntry entry;
  entry.InputDocument = path;
  entry.StartPage = 0;
  entry.LastPage = -1;
  entry.NumPagesPerInsert = 1;
  return entry;
}

// Bridges the plain function pointer of a link to a method of the dialog. The cast holds only if
// the link was set up with this dialog as its data.
void LinkClicked(HWND, void* data, void (CDlgCombineDocuments::*action)()) {
  (static_cast<CDlgCombineDocuments*>(data)->*action)();
}

}  // namespace

// The tooltip entry spans all ids because the notification does not arrive under the id of the
// control pointed at; OnToolTipText works that out itself. Only the save-to-file box and the
// operation refresh the buttons when changed, since no other setting decides what UpdateButtons
// enables.
BEGIN_MESSAGE_MAP(CDlgCombineDocuments, CDialog)
ON_BN_CLICKED(IDC_MD_ADD_FILES, &CDlgCombineDocuments::OnAddDocuments)
ON_BN_CLICKED(IDC_MD_ADD_FOLDER, &CDlgCombineDocuments::OnAddFolder)
ON_BN_CLICKED(IDC_MD_REMOVE, &CDlgCombineDocuments::OnRemove)
ON_BN_CLICKED(IDC_MD_REMOVE_ALL, &CDlgCombineDocuments::OnRemoveAll)
ON_BN_CLICKED(IDC_MD_SORT_UP, &CDlgCombineDocuments::OnSortAscending)
ON_BN_CLICKED(IDC_MD_SORT_DOWN, &CDlgCombineDocuments::OnSortDescending)
ON_BN_CLICKED(IDC_MD_UP, &CDlgCombineDocuments::OnMoveUp)
ON_BN_CLICKED(IDC_MD_DOWN, &CDlgCombineDocuments::OnMoveDown)
ON_BN_CLICKED(IDC_MD_DUPLICATE, &CDlgCombineDocuments::OnDuplicate)
ON_BN_CLICKED(IDC_MD_PAGE_RANGE, &CDlgCombineDocuments::OnSetPageRange)
ON_BN_CLICKED(IDC_MD_PROPERTIES, &CDlgCombineDocuments::OnProperties)
ON_BN_CLICKED(IDC_MD_IMPORT, &CDlgCombineDocuments::OnImport)
ON_BN_CLICKED(IDC_MD_EXPORT, &CDlgCombineDocuments::OnExport)
ON_BN_CLICKED(IDC_MD_BROWSE, &CDlgCombineDocuments::OnBrowse)
ON_BN_CLICKED(IDC_MD_SAVE_PROFILE, &CDlgCombineDocuments::OnSaveProfile)
ON_BN_CLICKED(IDC_MD_LOAD_PROFILE, &CDlgCombineDocuments::OnLoadProfile)
ON_BN_CLICKED(IDC_MD_HELP, &CDlgCombineDocuments::OnHelp)
ON_BN_CLICKED(IDC_MD_FLATTEN, &CDlgCombineDocuments::OnFlattenClicked)
ON_BN_CLICKED(IDC_MD_SAVE_TO_FILE, &CDlgCombineDocuments::OnStateChanged)
ON_CBN_SELCHANGE(IDC_MD_OPERATION, &CDlgCombineDocuments::OnStateChanged)
ON_NOTIFY(NM_CLICK, IDC_MD_INPUTS, &CDlgCombineDocuments::OnListClick)
ON_NOTIFY(LVN_ITEMACTIVATE, IDC_MD_INPUTS, &CDlgCombineDocuments::OnListActivate)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, &CDlgCombineDocuments::OnToolTipText)
END_MESSAGE_MAP()

CDlgCombineDocuments::CDlgCombineDocuments(CWnd* parent, MergeCommand* job)
    : CDialog(static_cast<UINT>(IDD), parent), m_job(job ? *job : GetGlobalMergeCommand()) {}

// DDX_Control attaches m_list and m_operation on the first exchange, so neither can be used
// earlier. The chosen operation is not exchanged here: it is read from the combo box item data
// when needed.
void CDlgCombineDocuments::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_MD_INPUTS, m_list);
  DDX_Control(dx, IDC_MD_OPERATION, m_operation);
  DDX_Check(dx, IDC_MD_PAD, m_pad);
  DDX_Check(dx, IDC_MD_SAVE_TO_FILE, m_saveToFile);
  DDX_Check(dx, IDC_MD_DUPLICATE_PAGES, m_duplicatePages);
  DDX_Check(dx, IDC_MD_FLATTEN, m_flatten);
  DDX_Check(dx, IDC_MD_RENAME_FIELDS, m_rename);
  DDX_Text(dx, IDC_MD_OUTPUT_PATH, m_outputPath);
}

// The order matters: the controls are attached first, then the combo box items and list columns
// are created, and only then can LoadFromJob select an operation and fill rows.
BOOL CDlgCombineDocuments::OnInitDialog() {
  CDialog::OnInitDialog();
  AppendVersionToCaption(m_hWnd);

  const char* tutorialsTip = "Click to visit online collection of step-by-step tutorials";
  for (const LinkSetup& link : {
           LinkSetup{.link = &m_tocLink,
          .id = IDC_MD_TOC_LINK,
          .tip = "Click to edit table of contents options...",
          .click = [](HWND w, void*d) { LinkClicked(w, d, &CDlgCombineDocuments::EditTableOfContents); },
          .data = this},
           LinkSetup{.link = &m_moreLink,
           .id = IDC_MD_MORE_LINK,
           .tip = "Click to edit processing options...",
           .click = [](HWND w, void*d) { LinkClicked(w, d, &CDlgCombineDocuments::EditMoreOptions); },
           .data = this},
           LinkSetup{.link = &m_tutorialsLink,
           .id = IDC_MD_TUTORIALS_LINK,
           .tip = tutorialsTip,
           .url = kMergeTutorialsAddress,
           .helpTopic = false},
           LinkSetup{.link = &m_tutorialsLink2,
           .id = IDC_MD_TUTORIALS_LINK2,
           .tip = tutorialsTip,
           .url = kMergeTutorialsAddress,
           .helpTopic = false},
       })
    SetUpLink(this, link);

  GetToPdfConverterExtensions(m_converterExtensions);
  RECT removeAll{};
  ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_MD_REMOVE_ALL), &removeAll);
  // The width of the Remove All button as laid out sets the icon size of all four icon buttons: 22
  // pixels gives 16-pixel icons, 23 gives 32.
  int size = removeAll.right - removeAll.left <= 22 ? 16 : 32;
  const int icons[][2] = {
      {IDC_MD_REMOVE_ALL, 155}, {IDC_MD_SORT_UP, 152}, {IDC_MD_SORT_DOWN, 153}, {IDC_MD_PROPERTIES, 154}};
  // The bound must match the rows of `icons`, and m_iconButtons needs at least as many elements.
  for (int i = 0; i < 4; ++i) {
    CIconButton& button = m_iconButtons[i];
    button.m_nIconID = WORD(icons[i][1]);
    button.m_nIconWidth = button.m_nIconHeight = size;
    button.SubclassDlgItem(UINT(icons[i][0]), this);
  }

  SetBoldFont(*this, m_boldFont,
              {IDC_MD_DOCUMENTS_GROUP, IDC_MD_SETTINGS_GROUP, IDC_MD_OUTPUT_GROUP, IDC_MD_APPLICATION_GROUP});

  // The portfolio mode of the job is not offered here.
  AddComboBoxItem(m_operation, "Append Pages", kAppend);
  // LoadFromJob finds an item by its data and ValidateAndStore reads the data back, so the order
  // of the items carries no meaning.
  AddComboBoxItem(m_operation, "Interleave Pages", kInterleave);

  m_images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  // LR_SHARED leaves the icon in the system's hands, so it is not destroyed here. It becomes image
  // 0, which FillInputList gives to every row.
  m_images.Add(
      static_cast<HICON>(LoadImageA(GetModuleInstance(), MAKEINTRESOURCEA(122), IMAGE_ICON, 16, 16, LR_SHARED)));
  m_list.SetImageList(&m_images, LVSIL_SMALL);
  RECT listRect{};
  m_list.GetClientRect(&listRect);
  int scroll = GetSystemMetrics(SM_CXVSCROLL);
  // The two columns together leave one scroll bar width and 4 pixels free, so a vertical scroll
  // bar fits without bringing up a horizontal one. With a client width of 400 and a scroll bar of
  // 17 they take 295 and 84, leaving 21.
  m_list.InsertColumn(0, " Files / Folders", LVCFMT_LEFT, (listRect.right - listRect.left) - 5 * scroll - 20);
  m_list.InsertColumn(1, " Pages", LVCFMT_LEFT, 4 * scroll + 16);

  // Has to come before LoadFromJob, which copies the job's values into the controls.
  LoadFromProfile();
  // The batch command's inputs are its parameters; only the interactive
  // dialog starts afresh when asked to, and then never reads the files the
  // last merge remembered.
  const bool afresh = !BatchMode && ProfileInt("DoNotRememberFiles", 1) != 0;
  if (afresh) ForgetRememberedInputs(m_job);
  else ReadRememberedInputs(m_job);
  LoadFromJob();
  // Inputs the job itself brought along are dropped as well, so the rows and buttons LoadFromJob
  // has just set up are done again.
  if (afresh) {
    m_job.Inputs.RemoveAll();
    FillInputList();
    UpdateButtons();
  }
  // TRUE lets the framework put the focus on the first control.
  return TRUE;
}

BOOL CDlgCombineDocuments::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
  auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
  UINT_PTR id = header->idFrom;
  // With TTF_IDISHWND set, idFrom holds the window handle of the control instead of its id.
  if (info->uFlags & TTF_IDISHWND) id = UINT_PTR(::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)));
  static const struct {
    UINT_PTR id;
    const char* text;
  } kTips[] = {
      {IDC_MD_REMOVE_ALL, "Remove all input files"},
      {IDC_MD_SORT_UP, "Sort input documents in ascending order"},
      {IDC_MD_SORT_DOWN, "Sort input documents in descending order"},
      {IDC_MD_PROPERTIES, "Set output document properties"},
      {IDC_MD_ADD_FILES, "Add input document(s) to the list of input files"},
      {IDC_MD_REMOVE, "Remove selected file from the input list"},
      {IDC_MD_PAGE_RANGE, "Edit input document settings"},
      {IDC_MD_ADD_FOLDER, "Add content of a folder to list of input files"},
      {IDC_MD_SAVE_PROFILE, "Save current processing parameters to a settings file"},
      {IDC_MD_LOAD_PROFILE, "Load processing parameters from a settings file"},
      {IDC_MD_UP, "Move selected file one entry up in the input list"},
      {IDC_MD_DOWN, "Move selected file one entry down in the input list"},
      {IDC_MD_DUPLICATE, "Duplicate a selected input element"},
      {IDC_MD_IMPORT, "Import input file defintions from a text file"},
      {IDC_MD_EXPORT, "Export input files defintion to a text file"},
  };
  *result = 0;
  for (const auto& tip : kTips)
    if (tip.id == id) {
      // The cast only satisfies the structure's type. The text is a literal and outlives the
      // notification, so no buffer is needed.
      info->lpszText = const_cast<char*>(tip.text);
      return TRUE;
    }
  // Leaves the notification unhandled, so that the search for a handler goes on.
  return FALSE;
}

void CDlgCombineDocuments::LoadFromProfile() {
  // A batch job keeps the page settings it was given. Only its output is forced: always to a file,
  // never into the viewer.
  if (BatchMode) {
    m_job.Output.OpenInViewer = false;
    m_job.Output.SaveToFile = true;
    return;
  }
  m_job.Pages.NumPagesToInterleave = ProfileInt("PageToInterleave", 1);
  // A stored number that matches no combo box item is kept in the job; LoadFromJob then leaves the
  // selection alone.
  m_job.Pages.Mode = static_cast<MergeMode>(ProfileInt("MergeOperation", 0));
  m_job.Pages.PadToEvenPages = ProfileInt("PadWithBlankPage", 0) != 0;
  m_job.Pages.FlattenForms = ProfileInt("FlattenForms", 1) != 0;
  m_job.Pages.RenameFormFields = ProfileInt("RenameFormFields", 1) != 0;
  m_job.Pages.DuplicatePages = ProfileInt("DuplicatePages", 0) != 0;
  m_job.Output.OpenInViewer = ProfileInt("OpenInViewer", 1) != 0;
  m_job.Output.SaveToFile = ProfileInt("SaveToFile", 0) != 0;
  m_job.Output.OutputFilePath = win::GetProfileStringW(kSection, "OutputFilePath", u"");
  // The function hands out a reference, so this sets the folder from which OnAddFolder starts.
  LastMergeInputFolder() = win::GetProfileStringW(kSection, "DefaultInputFolder", u"");
}

// Writes what the job holds, not what the controls show, so callers must store the controls first
// if those are to be remembered. Batch mode leaves the interactive user's profile untouched.
void CDlgCombineDocuments::SaveToProfile() {
  if (BatchMode) return;
  // The keys must match those read in LoadFromProfile. Flags are written as 0 or 1 and read back
  // by comparing with 0.
  const std::pair<const char*, int> values[] = {
      {"PageToInterleave", m_job.Pages.NumPagesToInterleave},
      {"MergeOperation", static_cast<int>(m_job.Pages.Mode)},
      {"PadWithBlankPage", m_job.Pages.PadToEvenPages},
      {"FlattenForms", m_job.Pages.FlattenForms},
      {"RenameFormFields", m_job.Pages.RenameFormFields},
      {"DuplicatePages", m_job.Pages.DuplicatePages},
      {"OpenInViewer", m_job.Output.OpenInViewer},
      {"SaveToFile", m_job.Output.SaveToFile},
  };
  {
    // The inner block ends the batch before CheckProfileWrites looks at the outcome.
    win::ProfileWriteBatch batch;
    for (const auto& [key, value] : values) win::WriteProfileInt(kSection, key, value);
    win::WriteProfileStringW(kSection, "OutputFilePath", m_job.Output.OutputFilePath);
    win::WriteProfileStringW(kSection, "DefaultInputFolder", LastMergeInputFolder());
  }
  CheckProfileWrites();
}

// Used on opening and again after a settings file is loaded.
void CDlgCombineDocuments::LoadFromJob() {
  // A mode this dialog does not offer (the portfolio) leaves the selection
  // as it was, so that OK asks for one.
  for (int i = 0; i < m_operation.GetCount(); ++i)
    if (m_operation.GetItemData(i) == DWORD_PTR(m_job.Pages.Mode)) m_operation.SetCurSel(i);
  m_pad = m_job.Pages.PadToEvenPages;
  m_duplicatePages = m_job.Pages.DuplicatePages;
  m_flatten = m_job.Pages.FlattenForms;
  m_rename = m_job.Pages.RenameFormFields;
  m_saveToFile = m_job.Output.SaveToFile;
  m_outputPath = m_job.Output.OutputFilePath;
  // Must follow the assignments above and precede UpdateButtons, which reads the save-to-file box
  // from the control.
  UpdateData(FALSE);
  // Flattening turns form fields into page content, leaving no fields to rename.
  EnableDlgItem(m_hWnd, IDC_MD_RENAME_FIELDS, !m_flatten);
  FillInputList();
  UpdateButtons();
}

// The gate shared by OK and by saving a settings file. It tells the user what is missing and
// returns false; only a complete job gets as far as the profile.
bool CDlgCombineDocuments::ValidateAndStore() {
  if (!UpdateData(TRUE)) return false;
  if (m_job.Inputs.GetSize() == 0) {
    AfxMessageBox("You need to select at least one document for merging.", MB_OK);
    return false;
  }
  // In batch mode the path is required whatever the check box says.
  if ((BatchMode || m_saveToFile) && m_outputPath.IsEmpty()) {
    AfxMessageBox("Please specify output file name.", MB_OK);
    return false;
  }
  m_job.Pages.PadToEvenPages = m_pad != 0;
  m_job.Pages.DuplicatePages = m_duplicatePages != 0;
  m_job.Pages.FlattenForms = m_flatten != 0;
  m_job.Pages.RenameFormFields = m_rename != 0;
  // Replaces whatever the profile or a settings file said: an interactive merge opens its result,
  // a batch merge does not.
  m_job.Output.OpenInViewer = !BatchMode;
  m_job.Output.SaveToFile = m_saveToFile != 0;
  m_job.Output.OutputFilePath = m_outputPath;
  // By now the flags and the path are in the job; the mode and the profile still wait for this
  // check.
  if (m_operation.GetCurSel() < 0) {
    AfxMessageBox("Please select a merge operation to perform.", MB_OK);
    return false;
  }
  m_job.Pages.Mode = static_cast<MergeMode>(GetComboSelItemData(m_operation, kAppend));
  SaveToProfile();
  return true;
}

void CDlgCombineDocuments::OnOK() {
  if (ValidateAndStore()) EndDialog(IDOK);
}

// Cancelling still writes the profile, which keeps the last input folder. The values come from the
// job, so check box changes that were never stored are not remembered, while edits to the input
// list have already been made in the job.
void CDlgCombineDocuments::OnCancel() {
  UpdateData(TRUE);
  SaveToProfile();
  EndDialog(IDCANCEL);
}

// Turns the first selected row into an index into m_job.Inputs by way of its item data. The result
// is -1 when nothing is selected or the index lies past the end of the array, so callers test for
// a negative value only.
int CDlgCombineDocuments::SelectedInput() const {
  POSITION pos = m_list.GetFirstSelectedItemPosition();
  if (!pos) return -1;
  int item = m_list.GetNextSelectedItem(pos);
  if (item < 0) return -1;
  int index = int(m_list.GetItemData(item));
  return index < m_job.Inputs.GetSize() ? index : -1;
}

// Looks at the combo box because m_job.Pages.Mode keeps the previous operation until
// ValidateAndStore runs.
bool CDlgCombineDocuments::InterleaveSelected() const {
  return m_operation.GetCurSel() >= 0 && GetComboSelItemData(m_operation, kAppend) == kInterleave;
}

// Rebuilds every row from the job and selects row `select`; a negative value stands for the row
// selected now.
void CDlgCombineDocuments::FillInputList(int select) {
  if (select < 0) {
    // The selection has to be read before DeleteAllItems discards it.
    POSITION pos = m_list.GetFirstSelectedItemPosition();
    select = pos ? m_list.GetNextSelectedItem(pos) : -1;
  }
  m_list.DeleteAllItems();
  const int count = int(m_job.Inputs.GetSize());
  for (int i = 0; i < count; ++i) {
    const CCombineEntry& input = m_job.Inputs[i];
    CStringW name = GetFileName(input.InputDocument);
    CStringW first, pages;
    if (IsFolder(input.InputDocument)) first.Format(u"%d : Folder \"%s\"", i + 1, name.GetString());
    else first.Format(u"%d : %s", i + 1, name.GetString());
    // Pages are stored from 0 and shown from 1: StartPage 0 with LastPage 4 reads "Pages 1 to 5".
    if (input.LastPage < 0) pages = u"All Pages";
    else pages.Format(u"Pages %d to %d", input.StartPage + 1, input.LastPage + 1);
    int item = m_list.InsertItem(i, "", 0);
    m_list.SetItemText(item, 0, first.GetString());
    m_list.SetItemText(item, 1, pages.GetString());
    m_list.SetItemData(item, DWORD_PTR(i));
  }
  // An empty list has no selection, so SelectedInput gives -1 and UpdateButtons disables the
  // commands that need a row.
  if (count == 0) return;
  // Removing the last of three inputs leaves row 2 wanted among two, and row 1 is selected
  // instead. The last row is also chosen when nothing was selected.
  if (select < 0 || select >= count) select = count - 1;
  m_list.SetItemState(select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_list.EnsureVisible(select, FALSE);
}

// Reads the selection from the list, so it belongs after FillInputList. Remove All and the sort
// buttons can depend on a selection because FillInputList selects a row whenever there is one.
void CDlgCombineDocuments::UpdateButtons() {
  int selected = SelectedInput();
  int count = int(m_job.Inputs.GetSize());
  for (int id :
       {IDC_MD_REMOVE, IDC_MD_PAGE_RANGE, IDC_MD_DUPLICATE, IDC_MD_REMOVE_ALL, IDC_MD_SORT_UP, IDC_MD_SORT_DOWN})
    EnableDlgItem(m_hWnd, id, selected >= 0);
  EnableDlgItem(m_hWnd, IDC_MD_UP, selected > 0);
  // With three inputs, rows 0 and 1 can move down and row 2 cannot.
  EnableDlgItem(m_hWnd, IDC_MD_DOWN, selected >= 0 && selected < count - 1);
  EnableDlgItem(m_hWnd, IDOK, count > 0);
  EnableDlgItem(m_hWnd, IDC_MD_EXPORT, count > 0);
  EnableDlgItem(m_hWnd, IDC_MD_DUPLICATE_PAGES, InterleaveSelected());
  EnableDlgItem(m_hWnd, IDC_MD_BROWSE, Ticked(*this, IDC_MD_SAVE_TO_FILE));
}

void CDlgCombineDocuments::OnStateChanged() { UpdateButtons(); }

void CDlgCombineDocuments::OnListClick(NMHDR*, LRESULT* result) {
  UpdateButtons();
  *result = 0;
}

// A double click or Enter on a row, which is selected by then, opens its settings.
void CDlgCombineDocuments::OnListActivate(NMHDR*, LRESULT* result) {
  OnSetPageRange();
  *result = 0;
}

void CDlgCombineDocuments::OnFlattenClicked() {
  // m_flatten still holds the value of the last exchange, so the box itself is asked.
  EnableDlgItem(m_hWnd, IDC_MD_RENAME_FIELDS, !Ticked(*this, IDC_MD_FLATTEN));
}

// Checks each chosen file on its own, so one refused file does not stop the others. The refused
// ones are reported together after the list has been refilled.
void CDlgCombineDocuments::OnAddDocuments() {
  CStringW filter(u"Supported Formats|*.pdf");
  // An extension "doc" turns the first pattern into "*.pdf;*.doc".
  for (INT_PTR i = 0; i < m_converterExtensions.GetSize(); ++i) filter += u";*." + m_converterExtensions[i];
  filter += u"|Adobe Acrobat Files (*.pdf)|*.pdf|Image files (*.tif;*.jpg)|*.tif;*.jpg||";
  CStringArrayW paths;
  if (!HostOpenFilesDialog(u"Select Input Files", paths, filter.GetString(), nullptr, true)) return;
  const int selected = SelectedInput();
  // New files go below the selected row in the order chosen: with row 1 selected, three files land
  // at 2, 3 and 4. Without a selection, -1 means they are appended.
  int insertAt = selected >= 0 ? selected + 1 : -1;
  int lastInserted = -1, added = 0;
  CStringArrayW refused;
  for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
    CCombineEntry input = NewInput(paths[i]);
    int pages = 0;
    if (!CanMergeInputFile(m_checks, paths[i], pages, m_converterExtensions)) {
      // Each with its own reason: a file that does not open is no matter
      // of permissions.
      refused.Add(paths[i] + u": " + WhyNotMergeable(paths[i]));
      continue;
    }
    // With an empty title the input would get no bookmark.
    input.BookmarkTitle = GetFileName(paths[i]);
    if (insertAt >= 0) {
      m_job.Inputs.InsertAt(insertAt, input);
      lastInserted = insertAt++;
    } else {
      m_job.Inputs.Add(input);
      lastInserted = int(m_job.Inputs.GetSize()) - 1;
    }
    ++added;
  }
  // Item -1 addresses all rows, so the old selection is cleared before the refill picks the row of
  // the last added file.
  m_list.SetItemState(-1, 0, LVIS_SELECTED);
  FillInputList(selected >= 0 ? lastInserted : int(m_job.Inputs.GetSize()) - 1);
  UpdateButtons();
  if (refused.GetSize() > 0) {
    CDlgPlainReport report(this);
    report.m_text.Format(u"The following %d document(s) cannot be merged:\n", int(refused.GetSize()));
    for (INT_PTR i = 0; i < refused.GetSize(); ++i) report.m_text += refused[i] + u"\n";
    report.DoModal();
  }
  // Works on the selected row, which FillInputList has just made the new input.
  if (added == 1) OnSetPageRange();
}

// A folder is appended at the end, wherever the selection is, and only once its settings have been
// confirmed.
void CDlgCombineDocuments::OnAddFolder() {
  CStringW folder = LastMergeInputFolder();
  if (!HostChooseFolderDialog(u"Select input folder", folder) || folder.IsEmpty()) {
    UpdateButtons();
    return;
  }
  // Remembered even if the settings dialog that follows is cancelled.
  LastMergeInputFolder() = folder;
  CDlgInputFolderInformation dialog(this);
  dialog.m_entry = NewInput(folder);
  if (dialog.DoModal() == IDOK) {
    m_job.Inputs.Add(dialog.m_entry);
    m_list.SetItemState(-1, 0, LVIS_SELECTED);
    FillInputList(int(m_job.Inputs.GetSize()) - 1);
  }
  UpdateButtons();
}

void CDlgCombineDocuments::OnRemove() {
  int selected = SelectedInput();
  if (selected < 0) return;
  m_job.Inputs.RemoveAt(selected);
  // The row number is kept, so the input that moved up into the gap is selected and Remove can be
  // pressed again.
  FillInputList();
  UpdateButtons();
}

void CDlgCombineDocuments::OnRemoveAll() {
  if (!AVAlertConfirm("Do you want to remove all input files and start over?")) return;
  m_job.Inputs.RemoveAll();
  FillInputList();
  UpdateButtons();
}

// Inputs with the same file name, such as two from different folders, keep their relative order in
// both directions, because descending swaps the comparison instead of reversing the result.
void CDlgCombineDocuments::SortInputs(bool descending) {
  std::vector<CCombineEntry> inputs(m_job.Inputs.GetData(), m_job.Inputs.GetData() + m_job.Inputs.GetSize());
  // By file name in UTF-16 code units: letter case matters.
  std::stable_sort(inputs.begin(), inputs.end(), [descending](const CCombineEntry& a, const CCombineEntry& b) {
    std::u16string x = GetFileName(a.InputDocument).GetStdString(), y = GetFileName(b.InputDocument).GetStdString();
    return descending ? y < x : x < y;
  });
  // Sorting keeps the count, so each element is overwritten in place. The selection stays on its
  // row number and does not follow the input.
  for (size_t i = 0; i < inputs.size(); ++i) m_job.Inputs[INT_PTR(i)] = inputs[i];
  FillInputList();
  UpdateButtons();
}

void CDlgCombineDocuments::OnSortAscending() { SortInputs(false); }
void CDlgCombineDocuments::OnSortDescending() { SortInputs(true); }

void CDlgCombineDocuments::OnMoveUp() {
  int selected = SelectedInput();
  // Covers both no selection (-1) and the top row, which has nothing above it.
  if (selected <= 0) return;
  std::swap(m_job.Inputs[selected], m_job.Inputs[selected - 1]);
  // Passing the new row keeps the moved input selected, so repeated clicks carry the same one
  // upwards.
  FillInputList(selected - 1);
  UpdateButtons();
}

void CDlgCombineDocuments::OnMoveDown() {
  int selected = SelectedInput();
  // The last row has no neighbour to swap with.
  if (selected < 0 || selected >= m_job.Inputs.GetSize() - 1) return;
  std::swap(m_job.Inputs[selected], m_job.Inputs[selected + 1]);
  FillInputList(selected + 1);
  UpdateButtons();
}

void CDlgCombineDocuments::OnDuplicate() {
  int selected = SelectedInput();
  if (selected < 0) return;
  // A separate copy is needed because InsertAt may move the array's storage, which would leave a
  // reference to the element dangling.
  CCombineEntry copy = m_job.Inputs[selected];
  m_job.Inputs.InsertAt(selected, copy);
  FillInputList();
  UpdateButtons();
}

// The settings dialogs work on their own m_entry, and the input is replaced only on OK. Neither
// the count nor the selected row changes, so refilling the list is enough and the buttons stay as
// they are.
void CDlgCombineDocuments::OnSetPageRange() {
  int selected = SelectedInput();
  if (selected < 0) return;
  const CCombineEntry& input = m_job.Inputs[selected];
  if (IsFolder(input.InputDocument)) {
    CDlgInputFolderInformation dialog(this);
    dialog.m_entry = input;
    if (dialog.DoModal() != IDOK) return;
    m_job.Inputs[selected] = dialog.m_entry;
  } else {
    CDlgCombineDocumentSettings dialog(this);
    dialog.m_entry = input;
    // Follows the operation shown now, which may not be in the job yet.
    dialog.InterleaveMode = InterleaveSelected();
    if (dialog.DoModal() != IDOK) return;
    m_job.Inputs[selected] = dialog.m_entry;
  }
  FillInputList();
}

void CDlgCombineDocuments::OnProperties() {
  CDlgMergeDocumentProperties dialog(this);
  dialog.m_title = m_job.Output.Properties.m_title;
  dialog.m_author = m_job.Output.Properties.m_author;
  dialog.m_subject = m_job.Output.Properties.m_subject;
  dialog.m_keywords = m_job.Output.Properties.m_keywords;
  // The zoom is edited along with the document properties but belongs to the job's bookmark
  // settings, so it is read from and stored there.
  dialog.m_zoom = m_job.Bookmarks.BookmarksFitType;
  if (dialog.DoModal() != IDOK) return;
  m_job.Output.Properties.m_title = dialog.m_title;
  m_job.Output.Properties.m_author = dialog.m_author;
  m_job.Output.Properties.m_subject = dialog.m_subject;
  m_job.Output.Properties.m_keywords = dialog.m_keywords;
  m_job.Bookmarks.BookmarksFitType = dialog.m_zoom;
}

// The job changes as soon as this dialog is confirmed, without waiting for OK in the main one.
void CDlgCombineDocuments::EditTableOfContents() {
  CDlgTableOfContentsSettings dialog(this);
  dialog.SetFromJob(m_job);
  if (dialog.DoModal() == IDOK) dialog.StoreIntoJob(m_job);
}

void CDlgCombineDocuments::EditMoreOptions() {
  CDlgMoreMergeOptions dialog(this);
  // This dialog gets the job itself, so nothing is copied back after it closes.
  dialog.m_command = &m_job;
  dialog.DoModal();
}

// Writes the inputs as they stand in the job. The other settings play no part, so ValidateAndStore
// is not needed first.
void CDlgCombineDocuments::OnExport() {
  CFileDialog chooser(FALSE, "txt", u"Document List", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kListFilter, this);
  if (chooser.DoModal() != IDOK) return;
  if (!WriteMergeInputListFile(chooser.GetPathName(), m_job.Inputs))
    AfxMessageBox("Error opening output file. Please select a different folder.", MB_OK);
}

void CDlgCombineDocuments::OnImport() {
  CFileDialog chooser(TRUE, "*.txt", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kListFilter, this);
  if (chooser.DoModal() != IDOK) return;
  const CStringW path = chooser.GetPathName();
  // Comparing the count after the read shows whether any input was added.
  INT_PTR before = m_job.Inputs.GetSize();
  CProblemDescriptionArray problems;
  if (!ReadMergeInputListFile(m_checks, path, m_job.Inputs, problems)) {
    AfxMessageBox("Error opening input file.", MB_OK);
    return;
  }
  FillInputList();
  UpdateButtons();
  // Problems do not undo the import: the inputs that could be read are already in the list when
  // the report appears.
  if (problems.GetSize() > 0) {
    CDlgErrorReport report(this);
    report.m_problems.Copy(problems);
    report.m_heading.Format(
        u"The following errors and warnings have been encountered while importing data from \"%s\" text file.",
        path.GetString());
    report.DoModal();
  }
  if (m_job.Inputs.GetSize() == before)
    AVAlertNote(
        "No new documents have been added. Please check input file format and verify existence of the "
        "referenced documents.");
}

void CDlgCombineDocuments::OnBrowse() {
  // Picks up a path typed by hand, so that the chooser starts from it.
  UpdateData(TRUE);
  // If the chooser is cancelled this suggestion stays in the member only; the edit box is still
  // empty and the next exchange reads that back.
  if (m_outputPath.IsEmpty()) m_outputPath = u"MergeResults";
  CFileDialog chooser(FALSE, "*.pdf", m_outputPath, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                      "Adobe Acrobat Files (*.pdf)|*.pdf||", this);
  if (chooser.DoModal() == IDOK) {
    m_outputPath = chooser.GetPathName();
    SetDlgItemTextW(m_hWnd, IDC_MD_OUTPUT_PATH, m_outputPath.GetString());
  }
  UpdateButtons();
}

// A settings file passes the same checks as OK, so an incomplete job is not written. The profile
// is updated too, even when the chooser is then cancelled.
void CDlgCombineDocuments::OnSaveProfile() {
  if (!ValidateAndStore()) return;
  HostCab cab(ASCabNew());
  if (!cab) return;
  if (!m_job.SaveToCab(cab.get())) return;
  CFileDialog chooser(FALSE, "ams", u"MergeSettings", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kProfileFilter, this);
  if (chooser.DoModal() == IDOK && !WriteCabToFile(chooser.GetPathName(), cab.get()))
    // A settings file that was not written must not look saved.
    AfxMessageBox("Merge settings could not be saved into the selected file.", MB_OK);
}

void CDlgCombineDocuments::OnLoadProfile() {
  CFileDialog chooser(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kProfileFilter, this);
  if (chooser.DoModal() != IDOK) return;
  HostCab cab(ReadCabFromFile(chooser.GetPathName()));
  // The job has not been touched yet, so an unreadable file leaves the dialog as it was.
  if (!cab) {
    AVAlertNote("Can't load merge settings from a file. File is invalid.");
    return;
  }
  m_job.LoadFromCab(cab.get());
  // Every control and row shows the old job until this runs. The profile keeps its values until
  // the next SaveToProfile.
  LoadFromJob();
}

void CDlgCombineDocuments::OnHelp() { OpenHelpTopic("Merge.htm"); }
