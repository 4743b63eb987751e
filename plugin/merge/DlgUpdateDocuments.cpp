/*
 * Lets the user list PDF files and write update instructions against them, with m_job as the state
 * both grids share. The two halves flow in opposite directions: handlers change the job's file map
 * at once and the file grid is redrawn from it, while the instruction grid itself holds the
 * current instructions, which reach the job only through GridToJob. That is why saving, loading
 * and OK each call GridToJob first. After a change to the file map the drop lists of the
 * instruction rows must be refreshed as well, since each row carries its own copy of the document
 * IDs.
 */
#include "merge/DlgUpdateDocuments.h"

#include <cstdlib>

#include "DialogIds.h"
#include "common/Filename.h"
#include "common/LanguageTable.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "win/WinUser.h"

namespace {

constexpr COLORREF kHeadingBack = 0x848484;
constexpr COLORREF kWhite = 0xFFFFFF;
// COLORREF keeps red in its lowest byte, so 0x3232FF is red 255, green 50, blue 50: a strong red,
// not a blue.
constexpr COLORREF kFailedBack = 0x3232FF;
const char kUpdateFileFilter[] = "Folinar Update Instructions (*.upd)|*.upd; *.upd|All Files (*.*)|*.*||";
// A placeholder, not a choice: read back as an operation it matches none of the three names and
// becomes OpNone, which validation refuses.
const char16_t kClickToSelect[] = u"Click to Select";
// The names must stay equal to those in ShowInstruction and ReadInstructionRow, because the cell's
// text is all that records the operation. Each choice ends with a newline.
const char kOperationChoices[] = "Replace Pages\nInsert Pages\nDelete Pages\n";

CStringA WithNumber(const char* format, int number) {
  CStringA text;
  text.Format(format, number);
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgUpdateDocuments, CDialog)
ON_BN_CLICKED(IDC_UD_ADD_FILES, &CDlgUpdateDocuments::OnAddFiles)
ON_BN_CLICKED(IDC_UD_DELETE_FILE, &CDlgUpdateDocuments::OnDeleteFile)
ON_BN_CLICKED(IDC_UD_DELETE_ALL_FILES, &CDlgUpdateDocuments::OnDeleteAllFiles)
ON_BN_CLICKED(IDC_UD_ADD_INSTRUCTION, &CDlgUpdateDocuments::OnAddInstruction)
ON_BN_CLICKED(IDC_UD_DELETE_INSTRUCTION, &CDlgUpdateDocuments::OnDeleteInstruction)
ON_BN_CLICKED(IDC_UD_DELETE_ALL_INSTRUCTIONS, &CDlgUpdateDocuments::OnDeleteAllInstructions)
ON_BN_CLICKED(IDC_UD_SAVE_SETTINGS, &CDlgUpdateDocuments::OnSaveSettings)
ON_BN_CLICKED(IDC_UD_LOAD_SETTINGS, &CDlgUpdateDocuments::OnLoadSettings)
END_MESSAGE_MAP()

CDlgUpdateDocuments::CDlgUpdateDocuments(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

// Runs from within CDialog::OnInitDialog and ties the members to their controls. The instruction
// grid is not among them; OnInitDialog attaches it separately.
void CDlgUpdateDocuments::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_UD_FILES_GROUP, m_filesGroup);
  DDX_Control(dx, IDC_UD_INSTRUCTIONS_GROUP, m_instructionsGroup);
  DDX_Control(dx, IDC_UD_FILE_GRID, m_fileGrid);
  DDX_Control(dx, IDC_UD_DELETE_FILE, m_deleteFile);
  DDX_Control(dx, IDC_UD_DELETE_ALL_FILES, m_deleteAllFiles);
  DDX_Control(dx, IDC_UD_ADD_INSTRUCTION, m_addInstruction);
  DDX_Control(dx, IDC_UD_ADD_FILES, m_addFiles);
  DDX_Control(dx, IDC_UD_DELETE_INSTRUCTION, m_deleteInstruction);
  DDX_Control(dx, IDC_UD_DELETE_ALL_INSTRUCTIONS, m_deleteAllInstructions);
  DDX_Control(dx, IDC_UD_HOW_LINK, m_howLink);
  DDX_Control(dx, IDC_UD_WHAT_LINK, m_whatLink);
}

// The base call comes first because the controls used below are attached by its data exchange.
BOOL CDlgUpdateDocuments::OnInitDialog() {
  CDialog::OnInitDialog();

  m_instructionGrid.AttachGrid(this, IDC_UD_INSTRUCTION_GRID);
  m_instructionGrid.FitColumns();

  RECT deleteButton{};
  ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_UD_DELETE_FILE), &deleteButton);
  // The icon size follows the real button width in pixels: a button 32 wide or less takes 16-pixel
  // icons, one of 33 takes 32-pixel icons.
  int size = deleteButton.right - deleteButton.left <= 32 ? 16 : 32;
  const int icons[][2] = {{IDC_UD_DELETE_FILE, 185},
                          {IDC_UD_DELETE_INSTRUCTION, 185},
                          {IDC_UD_DELETE_ALL_FILES, 184},
                          {IDC_UD_DELETE_ALL_INSTRUCTIONS, 184}};
  for (const auto& icon : icons) {
    // With LR_SHARED the system owns the icon, so it must not be destroyed here, and two buttons
    // can show the same one.
    HANDLE picture = LoadImageA(GetModuleInstance(), MAKEINTRESOURCEA(icon[1]), IMAGE_ICON, size, size, LR_SHARED);
    ::SendMessageA(::GetDlgItem(m_hWnd, icon[0]), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(picture));
  }
  const struct {
    CIconButton* button;
    WORD icon;
  } iconButtons[] = {{&m_addInstruction, 187}, {&m_addFiles, 186}};
  for (const auto& b : iconButtons) {
    b.button->m_nIconID = b.icon;
    b.button->m_nIconWidth = size;
    b.button->m_nIconHeight = size;
    b.button->m_strFaceName = "Tahoma";
    b.button->RecreateFont();
    b.button->Invalidate();
  }

  // Both links are attached by the data exchange.
  SetUpLink(this, {.link = &m_howLink,
                   .tip = "Click to open a help topic that explains how to use this operation to update PDF documents",
                   .url = "WhatIsUpdateDocuments.htm",
                   .colour = RGB(0x20, 0x20, 0x20)});
  SetUpLink(this, {.link = &m_whatLink,
                   .tip = "Click to open a help topic that explains all details about different update instructions",
                   .url = "WhatAreUpdateInstructions.htm",
                   .colour = RGB(0x20, 0x20, 0x20)});

  // A control does not take ownership of the font it is given, so the font is a member that lives
  // as long as the two group boxes.
  if (CreateBoldFont(::GetDlgItem(m_hWnd, IDC_UD_FILES_GROUP), m_boldFont, 0, "Tahoma")) {
    m_filesGroup.SetFont(&m_boldFont);
    m_instructionsGroup.SetFont(&m_boldFont);
  }

  // The file grid: a heading row over name, page count and location.
  RECT area{};
  m_fileGrid.GetClientRect(&area);
  int width = area.right - area.left;
  m_fileGrid.SetEditable(FALSE);
  m_fileGrid.SetColumnCount(3);
  m_fileGrid.SetRowCount(1);
  // Row 0 is the heading, so files start at row 1, and code that handles file rows compares
  // against the fixed row count.
  m_fileGrid.SetFixedRowCount(1);
  m_fileGrid.SetColumnWidth(0, width * 3 / 10);
  m_fileGrid.SetColumnWidth(1, width / 10);
  // The shares are rounded down: a width of 505 gives 151, 50 and 303, one pixel short.
  // ExpandLastColumn below deals with what is left over.
  m_fileGrid.SetColumnWidth(2, width * 6 / 10);
  m_fileGrid.SetListMode(TRUE);
  m_fileGrid.SetSingleRowSelection(TRUE);
  m_fileGrid.SetSortOnHeaderClick(TRUE);
  m_fileGrid.EnableTips(TRUE);
  if (CGridDefaultCell* heading = m_fileGrid.GetDefaultCell(TRUE, FALSE)) {
    heading->SetBackClr(kHeadingBack);
    heading->SetTextClr(kWhite);
  }
  const char* headings[] = {"Document Name", "Page Count", "Document Location"};
  for (int col = 0; col < 3; ++col) m_fileGrid.SetItemText(0, col, headings[col]);
  m_fileGrid.ExpandLastColumn();

  UpdateButtons();
  return TRUE;
}

// Changes only the map; the caller redraws the grid and the drop lists. With an ID given, only the
// ID is checked, so one path may be listed under two IDs.
bool CDlgUpdateDocuments::AddFile(const CStringW& id, const CStringW& path) {
  CStringW existing;
  if (!id.IsEmpty()) {
    if (m_job.FileMap.Lookup(id, existing)) return false;
    m_job.FileMap.SetAt(id, path);
    return true;
  }
  POSITION pos = m_job.FileMap.GetStartPosition();
  while (pos) {
    CStringW key, value;
    m_job.FileMap.GetNextAssoc(pos, key, value);
    // Letter case is ignored, so "C:\A.pdf" and "c:\a.pdf" count as one file.
    if (value.CompareNoCase(path) == 0) return false;
  }
  // Two files of the same name in different folders each keep an ID of
  // their own, so that instructions for one never reach the other.
  const CStringW base = GetFileNameWithoutExt(path);
  CStringW name = base;
  // Each try starts again from the base name: with "Report" and "Report (2)" taken, n = 2 fails
  // and n = 3 gives "Report (3)", never "Report (2) (3)".
  for (int n = 2; m_job.FileMap.Lookup(name, existing); ++n) name.Format(u"%s (%d)", base.GetString(), n);
  m_job.FileMap.SetAt(name, path);
  return true;
}

// Opens the document just to count its pages. A file that does not open still gets a row, in red
// and with a message in place of its ID; its map entry stays, so instructions can still name it.
void CDlgUpdateDocuments::AddFileRow(const CStringW& id, const CStringW& path) {
  int row = m_fileGrid.GetRowCount();
  m_fileGrid.SetRowCount(row + 1);
  CStringW count;
  bool opened = false;
  {
    CAcrobatDoc doc;
    if (doc.Open(path)) {
      opened = true;
      count.Format(u"%d", doc.GetPageCount());
    }
  }
  m_fileGrid.SetItemTextW(row, 0, opened ? id.GetString() : u"Cannot open file");
  m_fileGrid.SetItemTextW(row, 1, opened ? count.GetString() : u"?");
  m_fileGrid.SetItemTextW(row, 2, path);
  for (int col = 0; col < 3; ++col) {
    m_fileGrid.SetItemState(row, col, GVIS_READONLY);
    if (!opened) {
      m_fileGrid.SetItemBkColor(row, col, kFailedBack);
      m_fileGrid.SetItemTextColor(row, col, kWhite);
    }
  }
}

// Rebuilds all rows in the map's own order, which need not be the order of adding, and opens every
// file again for its page count. The drop lists are left to the caller.
void CDlgUpdateDocuments::FillFileGrid() {
  m_fileGrid.DeleteNonFixedRows();
  POSITION pos = m_job.FileMap.GetStartPosition();
  while (pos) {
    CStringW id, path;
    m_job.FileMap.GetNextAssoc(pos, id, path);
    AddFileRow(id, path);
  }
  m_fileGrid.ExpandLastColumn();
  m_fileGrid.Invalidate();
  UpdateButtons();
}

void CDlgUpdateDocuments::AddInstructionRow(const CStringW& operation, const CStringW& destId, const CStringW& destPage,
                                            const CStringW& sourceId, const CStringW& sourcePage,
                                            const CStringW& pageCount) {
  // The new row is the last one, hence the count less one. Each cell is fetched, changed and put
  // back, so settings not touched here are kept.
  MyCug& grid = m_instructionGrid;
  grid.AppendRow();
  long row = grid.GetNumberRows() - 1;
  struct {
    int col;
    const CStringW& text;
    bool dropList;
  } cells[] = {{1, destId, true},      {2, destPage, false},  {3, sourceId, true},
               {4, sourcePage, false}, {5, pageCount, false}, {0, operation, true}};
  for (const auto& c : cells) {
    CUGCell cell;
    grid.GetCell(c.col, row, &cell);
    if (c.dropList) cell.SetCellType(UGCT_DROPLIST);
    if (c.col == 0) cell.SetLabelText(kOperationChoices);
    if (c.col == 5) {
      cell.SetDataType(UGCELLDATA_NUMBER);
      cell.SetMask("09999");
    }
    cell.SetText(ToNarrow(c.text));
    grid.SetCell(c.col, row, &cell);
  }
  // Comes after the cells are stored, and gives the row its number and the document choices for
  // columns 1 and 3.
  FillDocumentChoices(row);
  grid.FitColumns();
  grid.GotoRow(row);
}

void CDlgUpdateDocuments::FillDocumentChoices(long row) {
  CStringA number;
  number.Format("%ld", row + 1);
  // Column -1 is the side heading. Rows count from 0 but are shown from 1, so row 0 is headed "1".
  m_instructionGrid.QuickSetText(-1, row, number);
  CStringW choices;
  POSITION pos = m_job.FileMap.GetStartPosition();
  while (pos) {
    CStringW id, path;
    m_job.FileMap.GetNextAssoc(pos, id, path);
    choices += id + u"\n";
  }
  const CStringA shown = ToNarrow(choices);
  m_instructionGrid.QuickSetLabelText(1, row, shown);
  m_instructionGrid.QuickSetLabelText(3, row, shown);
}

// Needed after files are added or removed, and after a row is deleted. Only the choices change: a
// cell that names a removed file keeps its text, and its path is then not found when the row is
// read.
void CDlgUpdateDocuments::RefreshDocumentChoices() {
  for (long row = 0; row < m_instructionGrid.GetNumberRows(); ++row) FillDocumentChoices(row);
  m_instructionGrid.RedrawAll();
}

void CDlgUpdateDocuments::ShowInstruction(const CDocumentUpdateInstruction& instruction) {
  // An operation that is none of the three shows as an empty cell, which reads back as OpNone.
  const char16_t* operation = u"";
  switch (instruction.Operation) {
    case CDocumentUpdateInstruction::OpDelete: operation = u"Delete Pages"; break;
    case CDocumentUpdateInstruction::OpInsert: operation = u"Insert Pages"; break;
    case CDocumentUpdateInstruction::OpReplace: operation = u"Replace Pages"; break;
    default: break;
  }
  CStringW count;
  count.Format(u"%d", instruction.SourcePageCount);
  AddInstructionRow(operation, instruction.DestDocID, instruction.DestStartPage, instruction.SourceDocID,
                    instruction.SourceStartPage, count);
}

// Fills the instruction from the cells, taking the paths from the current file map rather than
// from an earlier load. It returns false just for a row outside the grid; unfinished rows are read
// too and left to validation.
bool CDlgUpdateDocuments::ReadInstructionRow(long row, CDocumentUpdateInstruction& instruction) {
  if (row < 0 || row >= m_instructionGrid.GetNumberRows()) return false;
  auto narrowText = [&](int col) { return CStringA(m_instructionGrid.QuickGetText(col, row)); };
  auto text = [&](int col) { return ToWide(narrowText(col)); };
  const CStringW operation = text(0);
  if (operation.CompareNoCase(u"Replace Pages") == 0) instruction.Operation = CDocumentUpdateInstruction::OpReplace;
  else if (operation.CompareNoCase(u"Insert Pages") == 0) instruction.Operation = CDocumentUpdateInstruction::OpInsert;
  else if (operation.CompareNoCase(u"Delete Pages") == 0) instruction.Operation = CDocumentUpdateInstruction::OpDelete;
  else instruction.Operation = CDocumentUpdateInstruction::OpNone;
  instruction.DestDocID = text(1);
  // Emptied before the lookup so that an unknown ID leaves no old path behind; validation then
  // reports the empty path.
  instruction.DestDocPath.Empty();
  m_job.LookupPath(instruction.DestDocID, instruction.DestDocPath);
  instruction.DestStartPage = text(2);
  instruction.SourceDocID = text(3);
  instruction.SourceDocPath.Empty();
  m_job.LookupPath(instruction.SourceDocID, instruction.SourceDocPath);
  instruction.SourceStartPage = text(4);
  // Text without a leading number, such as "?", gives 0, which validation refuses because it
  // accepts 1 to 10000. A typed 5000000 is cut to 1000000 and refused as well.
  long count = std::strtol(narrowText(5), nullptr, 10);
  // Out-of-range counts are refused by the checks, not wrapped around.
  if (count > 1000000) count = 1000000;
  if (count < -1000000) count = -1000000;
  // One cell feeds both counts. Deletion works with DestPageCount, insertion and replacement with
  // SourcePageCount, and validation tests SourcePageCount even for a deletion.
  instruction.DestPageCount = int(count);
  instruction.SourcePageCount = int(count);
  return true;
}

// Replaces the job's instructions as a whole, so they match the grid only until the next edit. The
// file map needs no such step.
void CDlgUpdateDocuments::GridToJob() {
  m_job.Instructions.RemoveAll();
  for (long row = 0; row < m_instructionGrid.GetNumberRows(); ++row) {
    CDocumentUpdateInstruction instruction;
    if (ReadInstructionRow(row, instruction)) m_job.Instructions.Add(instruction);
  }
}

// The job must already hold its final file map, because each row added here takes its choices from
// that map.
void CDlgUpdateDocuments::ShowJob() {
  m_instructionGrid.SetNumberRows(0);
  for (INT_PTR i = 0; i < m_job.Instructions.GetSize(); ++i) ShowInstruction(m_job.Instructions[i]);
  FillFileGrid();
  m_instructionGrid.RedrawAll();
  UpdateButtons();
}

void CDlgUpdateDocuments::UpdateButtons() {
  // The file grid counts its heading row, so files are present only when there are more rows than
  // fixed ones. An instruction can be added only once a file is listed.
  bool files = m_fileGrid.GetSafeHwnd() && m_fileGrid.GetRowCount() > m_fileGrid.GetFixedRowCount();
  bool instructions = m_instructionGrid.GetNumberRows() > 0;
  for (int id : {IDC_UD_DELETE_FILE, IDC_UD_DELETE_ALL_FILES, IDC_UD_ADD_INSTRUCTION}) EnableDlgItem(m_hWnd, id, files);
  for (int id : {IDC_UD_DELETE_INSTRUCTION, IDC_UD_DELETE_ALL_INSTRUCTIONS}) EnableDlgItem(m_hWnd, id, instructions);
}

void CDlgUpdateDocuments::OnAddFiles() {
  if (m_job.FileMap.GetCount() >= kMaxUpdateFiles) {
    AVAlertNote(WithNumber("Cannot add more files. The maximum allowed number of files is %d.", kMaxUpdateFiles));
    return;
  }
  CStringArrayW paths;
  if (!OpenPdfFilesDialog(paths, m_hWnd)) return;
  // The job file holds no more than the bound its reader accepts: files past
  // it are left out and counted, so that a saved job always loads back.
  int notAdded = 0;
  for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
    if (m_job.FileMap.GetCount() >= kMaxUpdateFiles) {
      ++notAdded;
      continue;
    }
    // A path already listed is passed over silently and is not part of the count. With room for
    // two and five new files chosen, two are added and three counted.
    AddFile(CStringW(), paths[i]);
  }
  FillFileGrid();
  RefreshDocumentChoices();
  if (notAdded > 0) {
    CStringA note;
    note.Format("%d file(s) were not added. The maximum allowed number of files is %d.", notAdded, kMaxUpdateFiles);
    AVAlertNote(note);
  }
}

void CDlgUpdateDocuments::OnDeleteFile() {
  CellRange selection = m_fileGrid.GetSelectedCellRange();
  int row = selection.GetMinRow();
  if (!selection.IsValid() || row < m_fileGrid.GetFixedRowCount() || row >= m_fileGrid.GetRowCount()) return;
  // The row's path finds its entry: a file that could not be opened shows
  // no ID.
  const CStringW shownId = m_fileGrid.GetItemText(row, 0);
  const CStringW path = m_fileGrid.GetItemText(row, 2);
  CStringW listed;
  // Both ID and path must match, so the "Cannot open file" text of a failed row cannot remove a
  // document that happens to have that name as its ID.
  if (m_job.FileMap.Lookup(shownId, listed) && listed == path) {
    m_job.FileMap.RemoveKey(shownId);
  } else {
    POSITION pos = m_job.FileMap.GetStartPosition();
    while (pos) {
      CStringW id, value;
      m_job.FileMap.GetNextAssoc(pos, id, value);
      if (value == path) {
        m_job.FileMap.RemoveKey(id);
        break;
      }
    }
  }
  m_fileGrid.DeleteRow(row);
  int rows = m_fileGrid.GetRowCount();
  if (rows > m_fileGrid.GetFixedRowCount()) {
    // Keeps the selection in place, or moves it up when the last row went: with a heading and
    // three files, deleting row 3 leaves 3 rows and selects row 2.
    int next = row < rows ? row : rows - 1;
    m_fileGrid.SetSelectedRange(next, 0, next, 2);
    m_fileGrid.SetFocusCell(next, 0);
  }
  m_fileGrid.Invalidate();
  UpdateButtons();
  RefreshDocumentChoices();
}

void CDlgUpdateDocuments::OnDeleteAllFiles() {
  if (!AVAlertConfirm("Do you really want to delete all file records?")) return;
  m_fileGrid.DeleteNonFixedRows();
  // Instructions are kept, but their IDs resolve to no path until files with those IDs are listed
  // again.
  m_job.FileMap.RemoveAll();
  m_fileGrid.Invalidate();
  UpdateButtons();
  RefreshDocumentChoices();
}

void CDlgUpdateDocuments::OnAddInstruction() {
  if (m_instructionGrid.GetNumberRows() >= kMaxUpdateInstructions) {
    AVAlertNote(WithNumber("Cannot add more instructions. The maximum allowed number of instructions is %d.",
                           kMaxUpdateInstructions));
    return;
  }
  // The new row is incomplete on purpose: its operation reads as OpNone and its count of 0 is out
  // of range, so OK is refused until the user fills it in.
  AddInstructionRow(kClickToSelect, kClickToSelect, u"?", kClickToSelect, u"?", u"0");
  UpdateButtons();
}

void CDlgUpdateDocuments::OnDeleteInstruction() {
  int col = 0;
  long row = -1;
  // Without a selection the current row is taken; the message appears only when that is not a
  // valid row either.
  if (m_instructionGrid.EnumFirstSelected(&col, &row) != UG_SUCCESS) row = m_instructionGrid.GetCurrentRow();
  if (row < 0 || row >= m_instructionGrid.GetNumberRows()) {
    AfxMessageBox(
        "Please select an instruction row you want to delete. Click on the first column of the row to select it.",
        MB_OK);
    UpdateButtons();
    return;
  }
  m_instructionGrid.DeleteRow(row);
  // The rows below move up and take their new numbers.
  RefreshDocumentChoices();
  UpdateButtons();
}

void CDlgUpdateDocuments::OnDeleteAllInstructions() {
  if (m_instructionGrid.GetNumberRows() > 0 && AVAlertConfirm("Do you want to delete all instructions?")) {
    m_instructionGrid.SetNumberRows(0);
    m_instructionGrid.RedrawAll();
  }
  UpdateButtons();
}

void CDlgUpdateDocuments::OnSaveSettings() {
  // No validation here, so unfinished work can be saved. A row still showing "Click to Select" as
  // its operation is stored as OpNone and comes back with that cell empty.
  GridToJob();
  CFileDialog chooser(FALSE, "upd", GetLangString("IDS_DEFAULT", u""), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                      kUpdateFileFilter, this);
  if (chooser.DoModal() != IDOK) return;
  if (!m_job.SaveToFile(chooser.GetPathName())) AVAlertNote("An error occured while trying to save the settings file.");
}

void CDlgUpdateDocuments::OnLoadSettings() {
  CFileDialog chooser(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kUpdateFileFilter, this);
  if (chooser.DoModal() != IDOK) return;
  // The grids are rebuilt from the job whether or not the file was read:
  // the job first takes the rows typed so far, so that a file that cannot
  // be read loses none of them.
  GridToJob();
  // A failed read returns before the job is touched, so ShowJob then redraws the user's own files
  // and rows.
  if (!m_job.LoadFromFile(chooser.GetPathName()))
    AVAlertNote("An error occured while trying to load the settings file.");
  ShowJob();
}

void CDlgUpdateDocuments::OnOK() {
  GridToJob();
  CStringW message;
  // Checks the instructions just copied from the grid. On failure the base OnOK is not reached, so
  // the dialog stays open with the rows as typed.
  if (!m_job.Validate(message)) {
    AlertNote(message);
    return;
  }
  CDialog::OnOK();
}
