// The outputs of a merge job besides its merged pages: the page index file
// beside the output, and the portfolio a portfolio-mode job makes from its
// template.
#include "common/FileOps.h"
#include "common/Run.h"
#include "common/SystemUtils.h"
#include "common/TextFile.h"
#include "common/UniqueNames.h"
#include "document/AcrobatAction.h"
#include "document/Bookmarks.h"
#include "document/PasswordSecurity.h"
#include "merge/MergeCommand.h"
#include "merge/MergeOutputSafety.h"

namespace {

struct PageIndexWriter {
  CTextFileWrite* file = nullptr;
};

bool WriteDocPageIndexLine(PDBookmark bookmark, void* clientData) {
  auto* writer = static_cast<PageIndexWriter*>(clientData);
  if (!IsGoToBookmark(bookmark)) return true;
  CAcrobatAction action;
  action.m_doc = GetBookmarkDoc(bookmark);
  action.m_action = PDBookmarkGetAction(bookmark);
  int page = -1;
  if (!action.GetDestPage(page) || page < 0) return true;
  CStringW line = GetBookmarkTitle(bookmark);
  CStringW number;
  number.Format(u"\t%d", page + 1);
  line += number;
  writer->file->WriteLine(line);
  return true;
}

}  // namespace

bool MergeCommand::WriteDocPageIndex(CRun& run, CAcrobatDoc& output) {
  // Without an output path the index has no place beside it.
  if (Output.OutputFilePath.IsEmpty()) return false;
  CStringW path = Output.OutputFilePath + u".DocPageIndex.txt";
  // Claimed, not merely found free: a run beside this one may write the
  // index of an output of the same name.
  COutputNameClaims& claims = run.Claims();
  claims.ClaimCopyName(path);
  CTextFileWrite file;
  if (!file.Open(path, CTextFileBase::UTF_8)) {
    claims.Release(path);
    return true;
  }
  try {
    PageIndexWriter writer{&file};
    PDBookmark root;
    if (output.GetBookmarkRoot(root)) WalkBookmarks(root, WriteDocPageIndexLine, &writer, true);
    file.Close();
    if (ShouldRecordOutputs()) RecordMergeOutput(path);
  } catch (const CTextFileException&) {
    claims.Release(path);
  }
  return true;
}

bool MergeCommand::MergeIntoPortfolio(CRun& /*run*/, bool interactive) {
  if (Inputs.GetSize() == 0) return false;
  CStringW templatePath = GetModuleFolder() + u"Portfolio.pdf";
  if (!FileExists(templatePath)) {
    if (interactive) AVAlertNote("PDF Portfolio template does not exist.");
    AddMessage(CStringW(u"PDF Portfolio template does not exist."));
    return false;
  }
  // The template is read where it is shipped; only a save writes the
  // output path, so an unsaved or failed run leaves that file alone.
  CAcrobatDoc portfolio;
  if (!portfolio.OpenDocument(templatePath)) {
    if (interactive) AVAlertNote("Cannot open a PDF Portfolio template.");
    AddMessage(CStringW(u"Cannot opean a PDF Portfolio template."));
    return false;
  }
  bool overInput = false;
  for (INT_PTR i = 0; i < Inputs.GetSize(); ++i) {
    const CStringW& path = Inputs[i].InputDocument;
    if (path.IsEmpty()) continue;
    CStringArrayW files;
    if (IsFolder(path)) {
      FindFilesRecursive(path, Inputs[i].UsePDFOnly ? u"PDF" : u"*", files, Inputs[i].IncludeSubfolders);
      RemoveRecordedMergeOutputs(files);
    } else {
      files.Add(path);
    }
    for (INT_PTR f = 0; f < files.GetSize(); ++f) {
      if (IsFolder(files[f])) continue;
      if (!Output.OutputFilePath.IsEmpty() && IsSameFile(files[f], Output.OutputFilePath)) overInput = true;
      if (!portfolio.AttachFile(files[f]))
        AddMessage(FormattedWithPath(u"Failed to attach %s to portfolio.", files[f]));
    }
  }
  bool secured = ApplyPasswordSecurity(portfolio, Output.Security);
  if (!secured) AddMessage(FormattedWithPath(u"Failed to set security settings to %s.", Output.OutputFilePath));
  bool saved = false;
  if (Output.SaveToFile && !Output.OutputFilePath.IsEmpty()) {
    if (overInput) {
      // The portfolio holds copies of its inputs: it never replaces one.
      AddMessage(FormattedWithPath(u"The output file is one of the inputs: %s", Output.OutputFilePath));
    } else if (secured) {
      saved = portfolio.SaveAs(Output.OutputFilePath);
      if (saved && ShouldRecordOutputs()) RecordMergeOutput(Output.OutputFilePath);
      if (!saved) {
        CStringW text = FormattedWithPath(
            u"An error occurred while saving output document to:\n %s.\nMake sure this file is not open in Adobe "
            u"Acrobat.",
            Output.OutputFilePath);
        AddMessage(text);
        if (interactive) AlertNote(text);
      }
    }
  }
  if (Output.OpenInViewer) ShowMergeResultInViewer(portfolio, saved);
  return saved;
}
