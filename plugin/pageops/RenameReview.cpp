#include "pageops/RenameReview.h"

#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/StringUtils.h"
#include "common/UniqueNames.h"
#include "pageops/RenameFile.h"
#include "pageops/RenameReport.h"
#include "split/NamingEngine.h"

namespace {

constexpr COLORREF kHeaderBack = 0x5C5C5C;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kInputBack = 0xFFE8E8;
constexpr COLORREF kMissingBack = 0x3232FF;
constexpr int kCellWidth = 350;

// The first `count` characters; a character of two UTF-16 units is kept
// whole or dropped, never halved.
CStringW LeftCharacters(const CStringW& text, int count) {
  if (count < 0) count = 0;
  if (text.GetLength() <= count) return text;
  int cut = count;
  if (cut > 0 && (text[cut - 1] & 0xFC00) == 0xD800) --cut;
  return text.Left(cut);
}

// The folder's own closing separator is kept ('/' in a Linux path); one is
// added only where it has none.
CStringW JoinPath(const CStringW& folder, const CStringW& name) {
  char16_t last = folder.IsEmpty() ? 0 : folder[folder.GetLength() - 1];
  return folder + (last == u'/' || last == u'\\' ? u"" : u"\\") + name;
}

}  // namespace

bool GetRenameReviewRow(int row, CSpreadsheetColumnArray& cells, void* data) {
  auto& job = *static_cast<CRenameJob*>(data);
  cells.RemoveAll();
  if (row < 0 || row >= job.Files.GetSize()) return true;
  const CStringW& input = job.Files[row];
  CStringW fullPath, message;
  MakeOutputFileName(row, input, job.NameParts, false, fullPath, message, nullptr, false);

  CSpreadsheetColumn first;
  first.Text = input;
  first.Width = kCellWidth;
  first.ReadOnly = true;
  first.BackColor = kInputBack;
  first.TextColor = 0;
  cells.Add(first);

  CStringW name = GetFileName(fullPath);
  name.Trim();
  if (job.UseReplaceRules) {
    for (int i = 0; i < job.RenameRules.GetSize(); ++i) {
      CStringW next;
      job.RenameRules[i].Apply(name, next);
      name = next;
    }
  }
  ChangeCase(name, job.TextCase);
  name = LeftCharacters(name, job.MaxFilename);

  // Components that give no text leave only the dot and the extension: no
  // name to offer (a file named ".pdf" would be hidden).
  CStringW base = GetFileNameWithoutExt(name);
  base.Trim();
  CStringW proposed;
  if (!base.IsEmpty()) {
    proposed = JoinPath(GetFolderPath(fullPath), name);
    if (!job.OverwriteExisting) MakeUniqueCopyName(proposed);
  }
  CSpreadsheetColumn second;
  second.Width = kCellWidth;
  second.ReadOnly = false;
  second.Text = proposed.IsEmpty() ? CStringW() : GetFileName(proposed);
  second.BackColor = proposed.IsEmpty() ? kMissingBack : kWhite;
  second.TextColor = proposed.IsEmpty() ? kWhite : 0;
  cells.Add(second);
  return true;
}

bool ApplyRenameReviewRow(int, const CSpreadsheetColumnArray& cells, void* data) {
  auto& job = *static_cast<CRenameJob*>(data);
  job.Total += 1;
  CStringW oldPath = cells.GetSize() > 0 ? cells[0].Text : CStringW();
  CStringW folder = job.MoveOnSuccess ? job.OutputFolder : GetFolderPath(oldPath);
  CStringW base = GetFileNameWithoutExt(cells.GetSize() > 1 ? cells[1].Text : CStringW());
  base.Trim();
  if (base.IsEmpty() || oldPath.IsEmpty()) {
    job.Skipped += 1;
    CStringW message;
    message.Format(u"%s has been skipped - no valid output filename specified", oldPath.GetString());
    job.Problems.Add(message);
    return true;
  }
  MakeValidFileName(base);
  CStringW newPath = JoinPath(folder, base + u"." + GetFileExtension(oldPath));
  CollapseDoubleSlashes(newPath);
  // A confirmed name that is the file's present one leaves the file as it
  // is, neither numbered nor failed. Any other name is placed as every
  // rename places it: " (1)", " (2)", ... when taken, and with overwriting
  // never over a file this run renamed or an input still waiting.
  bool same = IsSameFile(oldPath, newPath);
  DWORD error = 0;
  if (same || PlaceRenamedFile(job.Run, oldPath, newPath, job.OverwriteExisting, true, error)) {
    CStringW message;
    message.Format(u"%s has been renamed to %s", oldPath.GetString(), newPath.GetString());
    job.Renamed.Add(message);
    if (job.ExecuteScript && !job.Script.IsEmpty()) RunPostRenameScript(job.Script, oldPath, newPath);
  } else {
    job.Failed += 1;
    CStringW message;
    message.Format(u"%s failed to be renamed to %s (error code: %d)", oldPath.GetString(), newPath.GetString(),
                   int(error));
    job.Problems.Add(message);
  }
  return true;
}

void SetUpRenameReview(CDlgSpreadsheet& dialog, CRenameJob& job) {
  CSpreadsheetColumn column;
  column.Width = -1;
  column.BackColor = kHeaderBack;
  column.TextColor = kWhite;
  column.Text = u"Input File";
  dialog.Columns.Add(column);
  column.Text = u"Output Filename (double-click on the cell to edit)";
  dialog.Columns.Add(column);
  dialog.Caption = u"Review and Confirm New Filenames";
  dialog.OkText = u"Rename";
  dialog.RowCallback = GetRenameReviewRow;
  dialog.RowCallbackData = &job;
  dialog.ApplyCallback = ApplyRenameReviewRow;
  dialog.ApplyCallbackData = &job;
  dialog.RowCount = int(job.Files.GetSize());
}

bool ShowRenameReview(CRenameJob& job) {
  CDlgSpreadsheet dialog;
  SetUpRenameReview(dialog, job);
  // The files of the grid wait for their rows: no row's name replaces one.
  for (INT_PTR i = 0; i < job.Files.GetSize(); ++i) AddPendingRenameInput(job.Run, job.Files[i]);
  const bool confirmed = dialog.DoModal() == IDOK;
  for (INT_PTR i = 0; i < job.Files.GetSize(); ++i) RemovePendingRenameInput(job.Run, job.Files[i]);
  return confirmed;
}
