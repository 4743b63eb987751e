/*
 * Edits the details of a merge: the pages taken from one document or from a folder's documents,
 * the output properties, pages inserted into many files, and the merging of linked files. The
 * dialogs load their controls from members the caller sets before DoModal, grey dependent controls
 * with ApplyEnableRules where they have such rules, and hand results back through the same members
 * after OK. Page entries count from 0 with -1 as an open end, while the dialogs show pages from 1.
 * The insert and linked-file functions also run the whole job, from remembered choices through the
 * dialog to the merge.
 */
#include "merge/DlgMergeSettings.h"

#include <algorithm>

#include "DialogIds.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HelpFile.h"
#include "common/QuirnelApp.h"
#include "common/Run.h"
#include "common/SystemUtils.h"
#include "controls/HyperLink.h"
#include "document/AcrobatDoc.h"
#include "document/Conversion.h"
#include "document/PageSelection.h"
#include "reports/DlgAddFiles.h"
#include "reports/ReportDialogs.h"
#include "win/WinUser.h"

namespace {

// Asks the control itself, so the enable rules see a click at once, before UpdateData has brought
// the members up to date.
bool Ticked(const CWnd& dialog, int id) { return dialog.IsDlgButtonChecked(id) == BST_CHECKED; }

// The page count of a PDF; 0 when it cannot be opened (or has no pages).
int CountPdfPages(const CStringW& path) {
  int pages = 0;
  // These macros catch exceptions raised by the Acrobat API. The count leaves through the
  // variable, because a plain return from inside the DURING block would bypass the restoring of
  // Acrobat's exception frame.
  DURING
    CAcrobatDoc document;
    // A document that does not open leaves the count at 0, the same result as an exception, so
    // callers need to test only one value.
    if (document.OpenDocument(path)) pages = document.GetPageCount();
    HANDLER
    pages = 0;
  END_HANDLER
  return pages;
}

}  // namespace

// ---------------------------------------------------------------------------
// Input document settings

BEGIN_MESSAGE_MAP(CDlgCombineDocumentSettings, CDialog)
ON_BN_CLICKED(IDC_IDS_ALL, &CDlgCombineDocumentSettings::ApplyEnableRules)
ON_BN_CLICKED(IDC_IDS_BOOKMARK_ON, &CDlgCombineDocumentSettings::ApplyEnableRules)
END_MESSAGE_MAP()

CDlgCombineDocumentSettings::CDlgCombineDocumentSettings(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgCombineDocumentSettings::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_IDS_SUBSET, m_subset);
  DDX_Text(dx, IDC_IDS_PATH, m_path);
  DDX_Text(dx, IDC_IDS_TOTAL, m_totalText);
  DDX_Text(dx, IDC_IDS_START, m_startPage);
  DDX_Text(dx, IDC_IDS_LAST, m_lastPage);
  DDX_Check(dx, IDC_IDS_ALL, m_allPages);
  DDX_Check(dx, IDC_IDS_REVERSE, m_reverse);
  DDX_Check(dx, IDC_IDS_BOOKMARK_ON, m_bookmarkOn);
  DDX_Text(dx, IDC_IDS_TITLE, m_title);
  DDX_Text(dx, IDC_IDS_INDENT, m_indent);
  DDX_Check(dx, IDC_IDS_TRANSFER, m_transfer);
  DDX_Text(dx, IDC_IDS_PER_INSERT, m_perInsert);
}

// Folders and files that are not PDF end with 0 and no message, while a PDF that yields no pages
// is reported. DoModal treats both cases as cancelled.
void CDlgCombineDocumentSettings::CountInputPages() {
  TotalPages = 0;
  if (IsFolder(m_entry.InputDocument) || !IsPdfFile(m_entry.InputDocument)) return;
  TotalPages = CountPdfPages(m_entry.InputDocument);
  if (TotalPages == 0) {
    CStringW text;
    text.Format(u"Document %s does not exists or can't be accessed.", m_entry.InputDocument.GetString());
    AfxMessageBox(text, MB_OK);
  }
}

// The caller must set m_entry before this call, since the page count is taken from its path.
// OnInitDialog and OnOK rely on that count as well.
INT_PTR CDlgCombineDocumentSettings::DoModal() {
  // Only a PDF with pages has a range to edit here: for anything else the
  // dialog ends as cancelled before it is shown.
  CountInputPages();
  if (TotalPages == 0) return IDCANCEL;
  return CDialog::DoModal();
}

// The entry counts pages from 0 and the boxes from 1, so a stored range of 1 to 4 is shown as 2 to
// 5.
BOOL CDlgCombineDocumentSettings::OnInitDialog() {
  CDialog::OnInitDialog();
  SetBoldFont(*this, m_boldFont, {IDC_IDS_PAGES_GROUP, IDC_IDS_INTERLEAVE_GROUP, IDC_IDS_BOOKMARK_GROUP});
  FillPageSubsetCombo(m_subset);
  SelectComboItemByData(m_subset, DWORD_PTR(m_entry.PageSubset));
  m_startPage = m_entry.StartPage + 1;
  m_lastPage = m_entry.LastPage + 1;
  m_allPages = 0;
  // A range that starts at the first page and reaches or passes the end counts as all pages. In a
  // document of 10 pages, 0 to 9 or 0 to -1 ticks the box and shows 10 as the last page; 0 to 4
  // does not.
  if (m_entry.StartPage == 0 && (m_entry.LastPage < 0 || m_entry.LastPage + 1 >= TotalPages)) {
    m_allPages = 1;
    m_lastPage = TotalPages;
  }
  m_path = m_entry.InputDocument;
  m_title = m_entry.BookmarkTitle;
  m_transfer = m_entry.TransferBookmarks ? 1 : 0;
  m_reverse = m_entry.ReversePageOrder ? 1 : 0;
  m_indent = m_entry.Indent;
  // There is no separate flag in the entry: an empty title means no bookmark, which is also how
  // OnOK stores an unticked box.
  m_bookmarkOn = m_title.IsEmpty() ? 0 : 1;
  m_totalText.Format("(Total number of pages: %d)", TotalPages);
  m_perInsert = m_entry.NumPagesPerInsert;
  // ApplyEnableRules reads the ticks from the controls, so the members must be transferred before
  // it runs.
  UpdateData(FALSE);
  ApplyEnableRules();
  return TRUE;
}

// Greyed boxes keep their contents, so unticking and ticking again brings back what was typed. The
// pages-per-insert box depends on InterleaveMode, which the user cannot change here.
void CDlgCombineDocumentSettings::ApplyEnableRules() {
  EnableDlgItem(m_hWnd, IDC_IDS_START, !Ticked(*this, IDC_IDS_ALL));
  EnableDlgItem(m_hWnd, IDC_IDS_LAST, !Ticked(*this, IDC_IDS_ALL));
  EnableDlgItem(m_hWnd, IDC_IDS_TITLE, Ticked(*this, IDC_IDS_BOOKMARK_ON));
  EnableDlgItem(m_hWnd, IDC_IDS_INDENT, Ticked(*this, IDC_IDS_BOOKMARK_ON));
  EnableDlgItem(m_hWnd, IDC_IDS_PER_INSERT, InterleaveMode);
}

void CDlgCombineDocumentSettings::OnOK() {
  // Text that is not a number in one of the number boxes makes the exchange fail; the dialog then
  // stays open and the entry is untouched.
  if (!UpdateData(TRUE)) return;
  // The conditions are tried in order and only the first that fails is reported. The entry is
  // written after all of them, so a refusal leaves it unchanged.
  const char* refusal = nullptr;
  if (TotalPages > 0 && m_lastPage > TotalPages) refusal = "Last page number is greater than total number of pages.";
  else if (m_startPage <= 0) refusal = "Starting page number should equal or greater than 1.";
  else if (m_lastPage < m_startPage && !m_allPages) refusal = "Starting page number is greater than last page number.";
  else if (m_indent < 0 || m_indent > 20) refusal = "Bookmark indent is outside of the valid range (0...20).";
  if (refusal) {
    AfxMessageBox(refusal, MB_OK);
    return;
  }
  // All pages is stored as 0 and -1, not as the present count, so the open end is kept. Otherwise
  // the boxes go back to counting from 0: 2 to 5 becomes 1 to 4.
  m_entry.StartPage = m_allPages ? 0 : std::max(m_startPage - 1, 0);
  m_entry.LastPage = m_allPages ? -1 : std::min(m_lastPage, TotalPages) - 1;
  m_entry.ReversePageOrder = m_reverse != 0;
  if (m_bookmarkOn) {
    m_entry.BookmarkTitle = m_title;
    m_entry.Indent = m_indent;
  } else {
    // Emptying the title is what turns the bookmark off, since OnInitDialog derives the tick from
    // it. The indent has no use without a title and is reset with it.
    m_entry.BookmarkTitle.Empty();
    m_entry.Indent = 0;
  }
  m_entry.TransferBookmarks = m_transfer != 0;
  m_entry.PageSubset = int(GetComboSelItemData(m_subset, 0));
  // Outside the interleave mode the box is greyed and the stored value is left alone.
  if (InterleaveMode) m_entry.NumPagesPerInsert = m_perInsert;
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// Processing page range of a folder's documents

BEGIN_MESSAGE_MAP(CDlgMergePages, CDialogEx)
ON_BN_CLICKED(IDC_MP_ALL, &CDlgMergePages::ApplyEnableRules)
ON_BN_CLICKED(IDC_MP_TO_END, &CDlgMergePages::ApplyEnableRules)
END_MESSAGE_MAP()

CDlgMergePages::CDlgMergePages(CWnd* parent) : CDialogEx(static_cast<UINT>(IDD), parent) {}

void CDlgMergePages::DoDataExchange(CDataExchange* dx) {
  CDialogEx::DoDataExchange(dx);
  DDX_Control(dx, IDC_MP_SUBSET, m_subset);
  DDX_Check(dx, IDC_MP_ALL, m_all);
  DDX_Text(dx, IDC_MP_FIRST, m_first);
  DDX_Text(dx, IDC_MP_LAST, m_last);
  DDX_Check(dx, IDC_MP_TO_END, m_toEnd);
  DDX_Check(dx, IDC_MP_REVERSE, m_reverse);
  DDX_Check(dx, IDC_MP_TRANSFER, m_transfer);
}

BOOL CDlgMergePages::OnInitDialog() {
  CDialogEx::OnInitDialog();
  FillPageSubsetCombo(m_subset);
  SelectComboItemByData(m_subset, DWORD_PTR(m_entry.PageSubset));
  m_first = m_entry.StartPage + 1;
  m_reverse = m_entry.ReversePageOrder ? 1 : 0;
  m_transfer = m_entry.TransferBookmarks ? 1 : 0;
  // The boxes follow the stored range, so that opening and confirming
  // keeps a range such as pages 2 to 5 (or 3 to the end) as it was.
  if (m_entry.LastPage < 0) {
    // An open end starting at the first page is all pages, and then both boxes are ticked. A start
    // of 2 with -1 ticks only the to-end box and shows 3 as the first page.
    m_all = m_entry.StartPage <= 0 ? 1 : 0;
    m_toEnd = 1;
    // The last-page box is greyed while the to-end box is ticked; 1 gives it a valid number to
    // start from if the user clears the tick.
    m_last = 1;
  } else {
    m_all = 0;
    m_toEnd = 0;
    m_last = m_entry.LastPage + 1;
  }
  UpdateData(FALSE);
  ApplyEnableRules();
  return TRUE;
}

// The last page can be edited only when neither the all-pages box nor the to-end box is ticked, as
// each of them already settles where the range ends.
void CDlgMergePages::ApplyEnableRules() {
  bool all = Ticked(*this, IDC_MP_ALL), toEnd = Ticked(*this, IDC_MP_TO_END);
  for (int id : {IDC_MP_TRANSFER, IDC_MP_TO_END, IDC_MP_FIRST}) EnableDlgItem(m_hWnd, id, !all);
  EnableDlgItem(m_hWnd, IDC_MP_LAST, !all && !toEnd);
}

// The entry is written only after the range has passed, so a refused range changes nothing and the
// dialog stays open.
void CDlgMergePages::OnOK() {
  if (!UpdateData(TRUE)) return;
  bool all = m_all != 0;
  // With all pages ticked the boxes are ignored, so odd numbers left in them must not block OK.
  if (m_first <= 0 && !all) {
    AfxMessageBox("Starting page number should be equal or greater than 1.", MB_OK);
    return;
  }
  // With the to-end box ticked the last-page number has no meaning and is not compared. Pages 5 to
  // 2 are refused, but 5 with the to-end box passes.
  if (!m_toEnd) {
    if (m_last < m_first) {
      if (!all) {
        AfxMessageBox("Starting page number is greater than last page number.", MB_OK);
        return;
      }
    } else if (!all && m_last <= 0) {
      AfxMessageBox("Ending page number should be equal or greater than 1.", MB_OK);
      return;
    }
  }
  // Turns the boxes back into the stored form: all pages gives 0 and -1, 3 to the end gives 2 and
  // -1, and 2 to 5 gives 1 and 4.
  if (all) {
    m_entry.StartPage = 0;
    m_entry.LastPage = -1;
  } else {
    m_entry.StartPage = std::max(m_first - 1, 0);
    m_entry.LastPage = m_toEnd ? -1 : std::max(m_last - 1, 0);
  }
  m_entry.ReversePageOrder = m_reverse != 0;
  m_entry.PageSubset = int(GetComboSelItemData(m_subset, 0));
  m_entry.TransferBookmarks = m_transfer != 0;
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// Input folder settings

BEGIN_MESSAGE_MAP(CDlgInputFolderInformation, CDialog)
ON_BN_CLICKED(IDC_IFS_SORT, &CDlgInputFolderInformation::ApplyEnableRules)
ON_BN_CLICKED(IDC_IFS_SUBFOLDERS, &CDlgInputFolderInformation::ApplyEnableRules)
ON_BN_CLICKED(IDC_IFS_SUBFOLDER_BOOKMARKS, &CDlgInputFolderInformation::ApplyEnableRules)
ON_BN_CLICKED(IDC_IFS_PAGE_RANGE, &CDlgInputFolderInformation::OnPageRange)
END_MESSAGE_MAP()

CDlgInputFolderInformation::CDlgInputFolderInformation(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgInputFolderInformation::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_IFS_SORT_ORDER, m_sortOrder);
  DDX_Text(dx, IDC_IFS_PATH, m_path);
  DDX_Check(dx, IDC_IFS_SORT, m_sort);
  DDX_Check(dx, IDC_IFS_SUBFOLDERS, m_subfolders);
  DDX_Check(dx, IDC_IFS_SUBFOLDER_BOOKMARKS, m_subfolderBookmarks);
  DDX_Check(dx, IDC_IFS_PDF_ONLY, m_pdfOnly);
  DDX_Check(dx, IDC_IFS_POINT_FIRST, m_pointFirst);
  DDX_Check(dx, IDC_IFS_TRANSFER, m_transfer);
  DDX_Check(dx, IDC_IFS_EXTENSION, m_extension);
}

// The combo is filled and selected by item data, 0 for ascending and 1 for descending, the same
// numbers that SortOrder holds. The ticks must reach the controls before ApplyEnableRules looks at
// them.
BOOL CDlgInputFolderInformation::OnInitDialog() {
  CDialog::OnInitDialog();
  AddComboBoxItem(m_sortOrder, "Ascending", 0);
  AddComboBoxItem(m_sortOrder, "Descending", 1);
  SelectComboItemByData(m_sortOrder, DWORD_PTR(m_entry.SortOrder));
  m_path = m_entry.InputDocument;
  m_sort = m_entry.SortFilesInFolder;
  m_subfolders = m_entry.IncludeSubfolders;
  m_subfolderBookmarks = m_entry.HierarchicalFolderBookmarks;
  m_pdfOnly = m_entry.UsePDFOnly;
  m_pointFirst = m_entry.PointFolderBookmarkToFirstFile;
  m_transfer = m_entry.TransferBookmarks;
  m_extension = m_entry.UseFileExtensionInBookmarkName;
  UpdateData(FALSE);
  ApplyEnableRules();
  return TRUE;
}

// The sort order matters only when files are sorted, and the sub-folder bookmarks only when
// sub-folders are included. Greyed controls keep their state and OnOK still stores it.
void CDlgInputFolderInformation::ApplyEnableRules() {
  EnableDlgItem(m_hWnd, IDC_IFS_SORT_ORDER, Ticked(*this, IDC_IFS_SORT));
  EnableDlgItem(m_hWnd, IDC_IFS_SUBFOLDER_BOOKMARKS, Ticked(*this, IDC_IFS_SUBFOLDERS));
}

// The page dialog works on a copy of the entry, which replaces m_entry only after OK. The range
// and the page subset have no controls in this dialog, so they live in m_entry alone.
void CDlgInputFolderInformation::OnPageRange() {
  CDlgMergePages dialog(this);
  dialog.m_entry = m_entry;
  if (dialog.DoModal() == IDOK) m_entry = dialog.m_entry;
}

// Writes only the fields this dialog shows; the page range, subset and page order chosen through
// OnPageRange stay in the entry as they are.
void CDlgInputFolderInformation::OnOK() {
  if (!UpdateData(TRUE)) return;
  m_entry.SortFilesInFolder = m_sort != 0;
  m_entry.SortOrder = int(GetComboSelItemData(m_sortOrder, 0));
  m_entry.IncludeSubfolders = m_subfolders != 0;
  m_entry.HierarchicalFolderBookmarks = m_subfolderBookmarks != 0;
  m_entry.UsePDFOnly = m_pdfOnly != 0;
  m_entry.PointFolderBookmarkToFirstFile = m_pointFirst != 0;
  m_entry.TransferBookmarks = m_transfer != 0;
  m_entry.UseFileExtensionInBookmarkName = m_extension != 0;
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// Output document properties

CDlgMergeDocumentProperties::CDlgMergeDocumentProperties(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgMergeDocumentProperties::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_ODP_ZOOM, m_zoomCombo);
  DDX_Text(dx, IDC_ODP_TITLE, m_title);
  DDX_Text(dx, IDC_ODP_AUTHOR, m_author);
  DDX_Text(dx, IDC_ODP_SUBJECT, m_subject);
  DDX_Text(dx, IDC_ODP_KEYWORDS, m_keywords);
}

// The four texts need no step here: the base call transfers them from the members the caller has
// set. Only the zoom combo has to be filled by hand.
BOOL CDlgMergeDocumentProperties::OnInitDialog() {
  CDialog::OnInitDialog();
  const char* zooms[] = {"Inherit Zoom", "Fit Page", "Fit Width", "Fit Visible", "Actual Size"};
  // The stored zoom is the index into this array, so changing the order of the texts would give
  // saved values another meaning.
  for (int i = 0; i < 5; ++i) AddComboBoxItem(m_zoomCombo, zooms[i], DWORD_PTR(i));
  SelectComboItemByData(m_zoomCombo, DWORD_PTR(m_zoom));
  return TRUE;
}

void CDlgMergeDocumentProperties::OnOK() {
  if (!UpdateData(TRUE)) return;
  m_zoom = int(GetComboSelItemData(m_zoomCombo, 0));
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// Insert pages from a file into many documents

namespace {

// The item data of the third choice in the mode combo. ApplyEnableRules compares with it to decide
// whether a page number can be entered.
constexpr int kModeAtPage = 2;
// The folder chosen last in this dialog while the plug-in is loaded.
struct InsertOutputFolder {
  CStringW folder;
};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgInsertPagesFromFile, CDialogEx)
ON_BN_CLICKED(IDC_IPF_SOURCE_BROWSE, &CDlgInsertPagesFromFile::OnBrowseSource)
ON_BN_CLICKED(IDC_IPF_FOLDER_BROWSE, &CDlgInsertPagesFromFile::OnBrowseFolder)
ON_BN_CLICKED(IDC_IPF_SAME_FOLDER, &CDlgInsertPagesFromFile::ApplyEnableRules)
ON_BN_CLICKED(IDC_IPF_KEEP_NAMES, &CDlgInsertPagesFromFile::ApplyEnableRules)
ON_BN_CLICKED(IDC_IPF_ADD_TO_NAMES, &CDlgInsertPagesFromFile::ApplyEnableRules)
ON_BN_CLICKED(IDC_IPF_ADD_BOOKMARK, &CDlgInsertPagesFromFile::ApplyEnableRules)
ON_CBN_SELCHANGE(IDC_IPF_MODE, &CDlgInsertPagesFromFile::ApplyEnableRules)
END_MESSAGE_MAP()

CDlgInsertPagesFromFile::CDlgInsertPagesFromFile(CWnd* parent) : CDialogEx(static_cast<UINT>(IDD), parent) {}

// Loads the members before DoModal, whose first data exchange shows them. GetSettings is the
// counterpart, so a new setting has to be added to both.
void CDlgInsertPagesFromFile::SetSettings(const InsertPagesSettings& settings, const CStringArrayW& sources) {
  SourceFiles.Copy(sources);
  OutputFolder = settings.OutputFolder;
  InsertMode = settings.InsertPosition;
  KeepFileNames = settings.KeepNames;
  BookmarkText = settings.BookmarkText;
  AllowOverwrite = settings.AllowOverwrite;
  SaveInInputFolder = settings.SameFolder;
  NamePrefix = settings.Prefix;
  NameSuffix = settings.Suffix;
  CreateReport = settings.CreateReport;
  // The settings count pages from 0 and the box from 1: a stored 4 is shown as 5, and GetSettings
  // turns it back into 4.
  InsertAfterPage = settings.Page + 1;
  AddBookmark = settings.AddBookmark;
}

// To be called after the dialog ended with OK, when the mode, the naming choice and the bookmark
// text have been read from their controls.
void CDlgInsertPagesFromFile::GetSettings(InsertPagesSettings& settings, CStringArrayW& sources) const {
  sources.Copy(SourceFiles);
  settings.OutputFolder = OutputFolder;
  settings.InsertPosition = InsertMode;
  settings.KeepNames = KeepFileNames;
  settings.BookmarkText = BookmarkText;
  settings.AllowOverwrite = AllowOverwrite != 0;
  settings.SameFolder = SaveInInputFolder != 0;
  settings.Prefix = NamePrefix;
  settings.Suffix = NameSuffix;
  settings.CreateReport = CreateReport != 0;
  // The lower limit keeps the stored page from becoming negative, even if this is called without
  // the check in OnOK.
  settings.Page = std::max(InsertAfterPage - 1, 0);
  settings.AddBookmark = AddBookmark != 0;
}

// The rich edit boxes, the naming buttons and the selected mode are not exchanged here;
// OnInitDialog sets them and OnOK reads back those the user can change.
void CDlgInsertPagesFromFile::DoDataExchange(CDataExchange* dx) {
  CDialogEx::DoDataExchange(dx);
  DDX_Control(dx, IDC_IPF_MODE, m_mode);
  DDX_Check(dx, IDC_IPF_OVERWRITE, AllowOverwrite);
  DDX_Check(dx, IDC_IPF_SAME_FOLDER, SaveInInputFolder);
  DDX_Text(dx, IDC_IPF_PREFIX, NamePrefix);
  DDX_Text(dx, IDC_IPF_SUFFIX, NameSuffix);
  DDX_Check(dx, IDC_IPF_REPORT, CreateReport);
  DDX_Text(dx, IDC_IPF_PAGE, InsertAfterPage);
  DDX_Check(dx, IDC_IPF_ADD_BOOKMARK, AddBookmark);
}

// Describes only the first source file. It touches the controls only on success, and returns false
// when there is no file, it cannot be opened or it has no pages, so the caller decides what to
// show or say instead.
bool CDlgInsertPagesFromFile::ShowSource() {
  if (SourceFiles.GetSize() == 0) return false;
  int pages = CountPdfPages(SourceFiles[0]);
  if (pages <= 0) return false;
  CStringA count;
  count.Format("Number of pages to insert: %d", pages);
  SetDlgItemTextA(m_hWnd, IDC_IPF_PAGE_COUNT, count);
  SetRichEditText(::GetDlgItem(m_hWnd, IDC_IPF_SOURCE), GetFileName(SourceFiles[0]).GetString());
  return true;
}

// Mixes two ways of filling: the base call shows the exchanged members, and the rich edit boxes,
// the combo and the radio buttons are set one by one. ApplyEnableRules comes last because it reads
// their state.
BOOL CDlgInsertPagesFromFile::OnInitDialog() {
  CDialogEx::OnInitDialog();
  SetRichEditText(::GetDlgItem(m_hWnd, IDC_IPF_SOURCE),
                  SourceFiles.GetSize() ? SourceFiles[0].GetString() : u"Press Browse button to select input file...");
  SetRichEditText(::GetDlgItem(m_hWnd, IDC_IPF_FOLDER), OutputFolder.IsEmpty()
                                                            ? u"Press Browse button to select output folder..."
                                                            : OutputFolder.GetString());
  AddComboBoxItem(m_mode, "Before first page of each document", 0);
  AddComboBoxItem(m_mode, "After last page of each document", 1);
  AddComboBoxItem(m_mode, "At specific page location", kModeAtPage);
  SelectComboItemByData(m_mode, DWORD_PTR(InsertMode));
  // The stored naming choice is shown: a prefix or suffix chosen before
  // must not silently turn into keeping the original names.
  CheckRadioButton(IDC_IPF_KEEP_NAMES, IDC_IPF_ADD_TO_NAMES, KeepFileNames ? IDC_IPF_KEEP_NAMES : IDC_IPF_ADD_TO_NAMES);
  // Without a source the prompt set above stays. With one that cannot be read, as when a
  // remembered file was moved, a question mark stands for the page count and the box asks for a
  // new file.
  if (SourceFiles.GetSize() && !ShowSource()) {
    SetDlgItemTextA(m_hWnd, IDC_IPF_PAGE_COUNT, "Number of pages to insert: ?");
    SetRichEditText(::GetDlgItem(m_hWnd, IDC_IPF_SOURCE), u"Press [Browse...] button to select a file:");
  }
  SetRichEditText(::GetDlgItem(m_hWnd, IDC_IPF_BOOKMARK_TEXT), BookmarkText.GetString());
  ApplyEnableRules();
  return TRUE;
}

// A prefix and suffix apply only when text is added to the names, the folder button only when
// files are not saved beside their inputs, and the page number only in the mode for a specific
// page.
void CDlgInsertPagesFromFile::ApplyEnableRules() {
  bool addToNames = Ticked(*this, IDC_IPF_ADD_TO_NAMES);
  EnableDlgItem(m_hWnd, IDC_IPF_PREFIX, addToNames);
  EnableDlgItem(m_hWnd, IDC_IPF_SUFFIX, addToNames);
  EnableDlgItem(m_hWnd, IDC_IPF_FOLDER_BROWSE, !Ticked(*this, IDC_IPF_SAME_FOLDER));
  EnableDlgItem(m_hWnd, IDC_IPF_PAGE, GetComboSelItemData(m_mode, 1) == DWORD_PTR(kModeAtPage));
  EnableDlgItem(m_hWnd, IDC_IPF_BOOKMARK_TEXT, Ticked(*this, IDC_IPF_ADD_BOOKMARK));
}

// The chosen files replace the earlier ones as a whole; they are not added to them. Cancelling or
// choosing nothing keeps the earlier source.
void CDlgInsertPagesFromFile::OnBrowseSource() {
  CStringArrayW chosen;
  if (!HostOpenPdfFilesDialog(u"Select PDF File", chosen, nullptr) || chosen.GetSize() == 0) return;
  SourceFiles.Copy(chosen);
  if (!ShowSource()) AfxMessageBox("Cannot open input PDF document for reading.", MB_OK);
}

void CDlgInsertPagesFromFile::OnBrowseFolder() {
  // A reference to the remembered folder, with a copy below it for the chooser, so that cancelling
  // leaves the remembered one unchanged. It is kept apart from OutputFolder, which comes from the
  // settings.
  CStringW& last = GetRemembered<InsertOutputFolder>().folder;
  CStringW folder = last;
  if (!HostChooseFolderDialog(u"Select Output Folder", folder)) return;
  last = folder;
  if (folder.IsEmpty()) return;
  OutputFolder = folder;
  SetRichEditText(::GetDlgItem(m_hWnd, IDC_IPF_FOLDER), OutputFolder.GetString());
}

// An output folder is required only when files are not saved in their input folders. The page
// number must be at least 1 in every mode, even where its box is greyed.
void CDlgInsertPagesFromFile::OnOK() {
  if (!UpdateData(TRUE)) return;
  const char* refusal = nullptr;
  if (SourceFiles.GetSize() == 0) refusal = "Please select PDF file to insert pages from.";
  else if (!SaveInInputFolder && OutputFolder.IsEmpty())
    refusal = "Please select a common output folder where to store merged files.";
  else if (InsertAfterPage <= 0) refusal = "Page number should be greater than 0.";
  if (refusal) {
    AfxMessageBox(refusal, MB_OK);
    return;
  }
  // Read only after the checks have passed, as these three lie outside the data exchange.
  // InsertMode takes the item data, so it holds the same 0, 1 or 2 that OnInitDialog selects by.
  InsertMode = int(GetComboSelItemData(m_mode, 1));
  KeepFileNames = Ticked(*this, IDC_IPF_KEEP_NAMES);
  GetRichEditText(::GetDlgItem(m_hWnd, IDC_IPF_BOOKMARK_TEXT), BookmarkText);
  EndDialog(IDOK);
}

// First asks for the documents to change, then for the pages and options, and passes both to the
// overload that takes a run. Cancelling either dialog, or picking no documents, ends it before any
// work starts.
void InsertPagesIntoMultipleDocuments(void*) {
  CDlgAddFiles picker;
  picker.m_hintText = u"Press \"Add Files\" button to select PDF files to insert pages into.";
  if (picker.DoModal() != IDOK || picker.m_entries.GetSize() == 0) return;
  // Both are references to records kept outside this function, so the choices written back after
  // OK are the ones offered next time. Cancelling the options dialog leaves them as they were.
  InsertPagesSettings& settings = GetInsertPagesSettings();
  CStringArrayW& sources = GetInsertPagesSources();
  CDlgInsertPagesFromFile dialog;
  dialog.SetSettings(settings, sources);
  if (dialog.DoModal() != IDOK) return;
  dialog.GetSettings(settings, sources);
  CRun run;
  InsertPagesIntoMultipleDocuments(run, picker.m_entries, sources, settings);
}

// ---------------------------------------------------------------------------
// Merge linked files

BEGIN_MESSAGE_MAP(CDlgMergeLinkedFiles, CDialogEx)
ON_BN_CLICKED(IDC_MLF_HELP, &CDlgMergeLinkedFiles::OnHelp)
END_MESSAGE_MAP()

CDlgMergeLinkedFiles::CDlgMergeLinkedFiles(CWnd* parent) : CDialogEx(static_cast<UINT>(IDD), parent) {}

void CDlgMergeLinkedFiles::DoDataExchange(CDataExchange* dx) {
  CDialogEx::DoDataExchange(dx);
  DDX_Check(dx, IDC_MLF_PDF_ONLY, MergePdfOnly);
  DDX_Check(dx, IDC_MLF_ADJUST, AdjustLinks);
  DDX_Check(dx, IDC_MLF_BOOKMARK, BookmarkInsertedFiles);
}

void CDlgMergeLinkedFiles::OnHelp() { OpenHelpTopic("MergeLinkedFiles.htm"); }

namespace {
// The choices of the last merge of linked files, made as InitLinkedFilesMergeInfo says.
struct LinkedFilesChoices {
  // GetRemembered is given only the type, so the constructor is where the starting choices are
  // set. Without it the first dialog would not show the defaults of InitLinkedFilesMergeInfo.
  LinkedFilesChoices() { InitLinkedFilesMergeInfo(info); }
  LinkedFilesMergeInfo info;
};
}  // namespace

LinkedFilesMergeInfo& GetLinkedFilesMergeInfo() { return GetRemembered<LinkedFilesChoices>().info; }

// Returns true only when the merge was carried out; cancelling the dialog and a failed merge both
// return false, the latter after its message has been shown.
bool MergeLinkedFilesWithDialog(CAcrobatDoc& document) {
  LinkedFilesMergeInfo& info = GetLinkedFilesMergeInfo();
  CDlgMergeLinkedFiles dialog;
  dialog.MergePdfOnly = info.pdfOnly;
  dialog.AdjustLinks = info.adjustLinks;
  dialog.BookmarkInsertedFiles = info.addBookmarks;
  if (dialog.DoModal() != IDOK) return false;
  // Stored before the merge starts, so the choices are remembered even if it fails. Cancelling
  // leaves the remembered record unchanged.
  info.pdfOnly = dialog.MergePdfOnly != 0;
  info.adjustLinks = dialog.AdjustLinks != 0;
  info.addBookmarks = dialog.BookmarkInsertedFiles != 0;
  CStringW message;
  if (!MergeLinkedFiles(document, info, message)) {
    AlertNote(message);
    return false;
  }
  CDlgPlainReport report;
  // The text is taken from the same record that was passed to the merge, so it must be read after
  // the merge has returned.
  report.m_text = info.report;
  report.DoModal();
  return true;
}
