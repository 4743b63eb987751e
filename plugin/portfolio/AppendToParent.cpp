// Appending attachments to the PDF they came from: a merge job of the
// parent followed by the attachments whose output replaces the parent.
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/StringUtils.h"
#include "common/UniqueNames.h"
#include "merge/MergeCommand.h"
#include "portfolio/AttachmentProcessing.h"
#include "portfolio/PortfolioExtractor.h"

bool AppendAttachmentsToParentDocument(CPortfolioExtractor& x, const CCombineEntry& parentEntry,
                                       const CCombineEntryArray& attachmentEntries, CTextFileWrite& report,
                                       bool deleteFiles) {
  MergeCommand job;
  job.AddInput(parentEntry);
  for (INT_PTR i = 0; i < attachmentEntries.GetSize(); ++i) job.AddInput(attachmentEntries[i]);
  job.Output.SaveToFile = true;
  job.Output.OpenInViewer = false;
  // The merged document is written beside the parent and then takes its
  // place, so the parent is read whole before it is replaced, and a merge
  // that fails leaves it as it was.
  CStringW target = parentEntry.InputDocument;
  CStringW merged = target;
  InsertBeforeExtension(merged, u".merged");
  // Claimed, so that no run beside this one writes the same name between
  // the merge and the move; what stands there is then this run's own.
  COutputNameClaims& claims = x.Claims();
  const bool claimed = claims.ClaimFileName(merged);
  job.Output.OutputFilePath = merged;
  DWORD error = 0;
  bool ok = claimed && job.Run(x.GetRun(), false) && MoveFileOverwriteLongPath(merged, target, error);
  if (!ok) {
    if (claimed) {
      DeleteFileLongPath(merged);
      claims.Release(merged);
    }
    CStringW row;
    row.Format(u"<tr><td bgcolor=\"Red\" colspan=\"7\">An error occured while appending attachments to %s.</td></tr>",
               EscapeHtml(GetFileName(target)).GetString());
    report.Write(row);
    return false;
  }
  if (deleteFiles) {
    for (INT_PTR i = 0; i < attachmentEntries.GetSize(); ++i) {
      const CStringW& path = attachmentEntries[i].InputDocument;
      if (DeleteFolderTree(path)) continue;
      CStringW row;
      row.Format(u"<tr><td bgcolor=\"Red\" colspan=\"7\">Cannot delete %s.</td></tr>",
                 EscapeHtml(GetFileName(path)).GetString());
      report.Write(row);
    }
  }
  return true;
}
