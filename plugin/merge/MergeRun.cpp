// Running a merge job: inputs expanded and converted, the engine, the
// output finished, saved, its inputs post-processed and the result shown.
#include <set>
#include <string>

#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "common/Run.h"
#include "common/StringUtils.h"
#include "common/SystemUtils.h"
#include "common/UniqueNames.h"
#include "document/AcrobatPage.h"
#include "document/Bookmarks.h"
#include "document/Conversion.h"
#include "document/HostBatchCommands.h"
#include "document/PasswordSecurity.h"
#include "merge/MergeCommand.h"
#include "merge/MergeEngine.h"
#include "merge/MergeInputList.h"
#include "merge/MergeOutputSafety.h"
#include "reports/TocPages.h"
#include "win/FsPath.h"

namespace {

void Alert(bool interactive, const CStringW& text) {
  if (interactive) AlertNote(text);
}

}  // namespace

CStringW FormattedWithPath(const char16_t* format, const CStringW& path) {
  CStringW text;
  text.Format(format, path.GetString());
  return text;
}

bool IsMergeableInputFile(CRun& run, const CStringW& path, const CStringArrayW& extensions) {
  PdfInputFacts facts;
  if (LookAtPdfInput(run, path, facts)) return facts.opens && facts.documentCopyable;
  return ContainsNoCase(extensions, GetFileExtension(path));
}

CStringW WhyNotMergeable(const CStringW& path) {
  if (!FileExists(path)) return u"the file does not exist";
  if (IsPdfFile(path)) {
    CAcrobatDoc doc;
    if (!doc.OpenDocument(path)) {
      if (!doc.LastOpenError()) return u"the file cannot be read";
      return HostErrorText(doc.LastOpenError());
    }
    return u"its security settings do not allow copying its pages";
  }
  return u"the file is not a PDF document and no converter takes it";
}

namespace {

// Why a file that is no PDF could not be taken in.
CStringW WhyNotConverted(const CStringW& path) {
  if (GetFileExtension(path).CompareNoCase(u"pdf") == 0) return u"the file is not a PDF document";
  return u"the file cannot be converted to PDF";
}

}  // namespace

void MergeCommand::DropInput(const CStringW& path, const CStringW& reason) {
  Report.DroppedInputs.Add(path + u": " + reason);
}

// The converted document saved beside its source under a free name.
bool MergeCommand::ConvertInput(CRun& run, const CStringW& path, CStringW& pdfPath, int& pageCount,
                                const CStringArrayW& /*extensions*/) {
  CAcrobatDoc converted;
  CStringArrayW noExclusions;
  if (!ConvertFileToPdfW(converted, path, nullptr, noExclusions)) return false;
  pdfPath = path;
  ReplaceFileExtension(pdfPath, u"pdf");
  // Claimed, not merely found free: a run beside this one may convert a
  // file of the same name in the same folder.
  COutputNameClaims& claims = run.Claims();
  claims.ClaimFileName(pdfPath);
  pageCount = converted.GetPageCount();
  if (converted.SaveAs(pdfPath)) return true;
  claims.Release(pdfPath);
  return false;
}

// What expanding a job's inputs gathers.
struct MergeCommand::InputExpansion {
  CRun& run;
  bool interactive;
  const CStringArrayW& extensions;
  CCombineEntryArray& expanded;
  CStringArrayW& converted;
  CMergeInputSet& listed;
};

// Every file entry gets its interleave group.
void MergeCommand::AddExpanded(InputExpansion& expansion, CCombineEntry entry) const {
  if (!entry.IsHeading() && entry.NumPagesPerInsert < 1) entry.NumPagesPerInsert = Pages.NumPagesToInterleave;
  expansion.expanded.Add(entry);
}

// Every mergeable file the folder entry finds, converted when it is not a
// PDF, each an entry of its own; the others are dropped with their reason.
// A folder that holds no file at all gives the job nothing: it is an input
// left out, as a missing file is.
void MergeCommand::ExpandFolderInput(InputExpansion& expansion, const CCombineEntry& input) {
  const CStringW& path = input.InputDocument;
  CStringArrayW files;
  FindFilesRecursive(path, input.UsePDFOnly ? u"PDF" : u"*", files, input.IncludeSubfolders);
  // What earlier merges wrote here is not an input of this one.
  RemoveRecordedMergeOutputs(files);
  bool anyFile = false;
  for (INT_PTR f = 0; f < files.GetSize() && !anyFile; ++f) anyFile = !IsFolder(files[f]);
  if (!anyFile) {
    AddMessage(FormattedWithPath(u"Folder holds no file to merge: %s", path));
    DropInput(path, u"the folder holds no file to merge");
    return;
  }
  expansion.listed.AddAll(files);
  if (input.SortFilesInFolder) SortStringArrayNatural(files, input.SortOrder);
  for (INT_PTR f = 0; f < files.GetSize(); ++f) {
    const CStringW& file = files[f];
    if (IsFolder(file)) continue;
    if (!IsMergeableInputFile(expansion.run, file, expansion.extensions)) {
      AddMessage(FormattedWithPath(u"File cannot be merged: %s. Please verify document access permissions.", file));
      DropInput(file, WhyNotMergeable(file));
      continue;
    }
    CCombineEntry entry = input;
    entry.SourceFolder = path;
    entry.InputDocument = file;
    if (!IsPdfFile(file)) {
      int pages = 0;
      if (!ConvertInput(expansion.run, file, entry.InputDocument, pages, expansion.extensions)) {
        AddMessage(FormattedWithPath(u"File cannot be converted to PDF: %s", file));
        DropInput(file, WhyNotConverted(file));
        continue;
      }
      expansion.converted.Add(entry.InputDocument);
      entry.ConvertedFrom = file;
    }
    if (Bookmarks.BookmarkEachFile)
      entry.BookmarkTitle = input.UseFileExtensionInBookmarkName ? GetFileName(entry.InputDocument)
                                                                 : GetFileNameWithoutExt(entry.InputDocument);
    AddExpanded(expansion, entry);
  }
}

// A PDF entry kept when it can be merged; any other file converted first.
// An input that cannot be taken is told (when interactive) and dropped.
void MergeCommand::ExpandFileInput(InputExpansion& expansion, CCombineEntry& input, const FileStatus* looked) {
  const CStringW& path = input.InputDocument;
  PdfInputFacts facts;
  if (LookAtPdfInput(expansion.run, path, facts, looked)) {
    if (facts.opens && facts.documentCopyable) {
      if (input.NumPagesPerInsert < 1) input.NumPagesPerInsert = Pages.NumPagesToInterleave;
      AddExpanded(expansion, input);
    } else {
      Alert(expansion.interactive,
            FormattedWithPath(u"Input document %s is missing or has restricted access rights.", GetFileName(path)));
      AddMessage(FormattedWithPath(u"File cannot be merged: %s, verify document access permissions.", path));
      DropInput(path, WhyNotMergeable(path));
    }
    return;
  }
  // A file that is not there is missing, not unconvertible.
  if (!FileExists(path)) {
    Alert(expansion.interactive,
          FormattedWithPath(u"Input document %s is missing or has restricted access rights.", GetFileName(path)));
    AddMessage(FormattedWithPath(u"File cannot be merged: %s, verify document access permissions.", path));
    DropInput(path, u"the file does not exist");
    return;
  }
  CCombineEntry entry = input;
  int pages = 0;
  if (!ConvertInput(expansion.run, path, entry.InputDocument, pages, expansion.extensions)) {
    Alert(expansion.interactive,
          FormattedWithPath(u"Input document %s did not properly convert into PDF format.", path));
    AddMessage(FormattedWithPath(u"File cannot be converted to PDF: %s", path));
    DropInput(path, WhyNotConverted(path));
    return;
  }
  // The job keeps naming the user's file: the converted copy is
  // temporary, and a later run converts again.
  input.TotalPages = pages;
  entry.TotalPages = pages;
  if (Bookmarks.BookmarkEachFile) entry.BookmarkTitle = GetFileNameWithoutExt(path);
  entry.ConvertedFrom = path;
  expansion.converted.Add(entry.InputDocument);
  AddExpanded(expansion, entry);
}

bool MergeCommand::ExpandInputs(CRun& run, bool interactive, const CStringArrayW& extensions,
                                CCombineEntryArray& expanded, CStringArrayW& converted, CMergeInputSet& listed) {
  InputExpansion expansion{run, interactive, extensions, expanded, converted, listed};
  for (INT_PTR i = 0; i < Inputs.GetSize(); ++i) {
    CCombineEntry& input = Inputs[i];
    const CStringW& path = input.InputDocument;
    // Each input's file is looked at once: a stat or a header read per
    // question adds up over thousands of inputs. A regular file, the usual
    // input, is known by that one look for what it is, which file it is
    // and whether it changed since it was checked.
    FileStatus status;
    const bool regular = !path.IsEmpty() && GetFileStatus(FsPathFromWin(path), status);
    const bool folder = !regular && IsFolder(path);
    if (regular) listed.Add(FileIdentity{status.device, status.inode});
    else if (!folder) listed.Add(path);
    if (path.IsEmpty()) {
      if (!input.BookmarkTitle.IsEmpty()) AddExpanded(expansion, input);
    } else if (folder) {
      ExpandFolderInput(expansion, input);
    } else {
      ExpandFileInput(expansion, input, regular ? &status : nullptr);
    }
  }
  return expanded.GetSize() > 0;
}

bool ShowMergeResultInViewer(CAcrobatDoc& output, bool saved) {
  PDDoc doc = output.GetPDDoc();
  if (!doc) return false;
  HostTextOwner title;
  if (!saved) {
    if (output.HasBookmarks()) PDDocSetPageMode(doc, PDUseBookmarks);
    CStringA text;
    text.Format("MergeResults %d", NextMergeResultsNumber());
    title.reset(ASTextFromScriptText(text, kASRomanScript));
  }
  bool shown = false;
  DURING
    shown = AVDocOpenFromPDDoc(doc, title.get()) != nullptr;
    HANDLER
    shown = false;
  END_HANDLER
  // The window keeps the document now.
  if (shown) output.SetKeepOpen(true);
  return shown;
}

bool MergeCommand::PostProcessInputs(CRun& run, const CCombineEntryArray& inputs, CStringArrayW& messages) {
  if (Afterwards.Action == AfterwardsAction::None) return true;
  if (Afterwards.DestFolder.IsEmpty()) return false;
  AddTrailingSlash(Afterwards.DestFolder);
  bool ok = true;
  // A file listed twice (two page ranges of it) is copied or moved once.
  std::set<std::u16string> done;
  // The names are claimed, not merely found free: a run beside this one may
  // copy or move a file of the same name into the folder, and the later one
  // would replace the earlier.
  COutputNameClaims& claims = run.Claims();
  for (INT_PTR i = 0; i < inputs.GetSize(); ++i) {
    const CStringW& path = inputs[i].InputDocument;
    if (path.IsEmpty() || !done.insert(path.GetString()).second) continue;
    CStringW target = Afterwards.DestFolder + GetFileName(path);
    // A claim would make a missing folder, which a copy or move never does.
    if (IsFolder(Afterwards.DestFolder)) claims.ClaimCopyName(target);
    DWORD error = 0;
    // Nothing stands under the name held: the move replaces nothing.
    bool copied = Afterwards.Action == AfterwardsAction::Copy ? CopyFileLongPath(path, target, error)
                                                              : MoveFileLongPath(path, target, error);
    // The file placed stays the run's (a later output of the run never
    // replaces it); only its hold goes. A name not written is given back.
    if (copied) ReleaseClaimedName(target);
    else claims.Release(target);
    if (!copied) {
      ok = false;
      CStringW text = FormattedWithPath(
          Afterwards.Action == AfterwardsAction::Copy ? u"Error copying file to %s" : u"Error moving file to %s",
          target);
      messages.Add(text);
      if (&messages == &Report.Messages && Feedback.MessageProc) Feedback.MessageProc(text, Feedback.MessageUserData);
    }
  }
  return ok;
}

bool MergeCommand::ShouldRecordOutputs() const {
  if (Output.RecordOutputs) return true;
  for (INT_PTR i = 0; i < Inputs.GetSize(); ++i)
    if (!Inputs[i].InputDocument.IsEmpty() && IsFolder(Inputs[i].InputDocument)) return true;
  return false;
}

namespace {

// The output starts with a tiny page to insert after; it goes once the
// inputs are in.
bool StartOutput(CAcrobatDoc& output) {
  output.CreateNew();
  if (output.GetPageCount() != 0) return true;
  ASFixedRect box{0, 1000000, 1000000, 0};
  CAcrobatPage placeholder;
  return output.CreatePage(placeholder, -1, box);
}

// The converted inputs removed. Their names are given back first (while
// the files still stand, so no run takes a name in between), for the run's
// later conversions of the same files.
void DeleteConverted(CRun& run, const CStringArrayW& files) {
  for (INT_PTR i = 0; i < files.GetSize(); ++i) {
    run.Claims().Release(files[i]);
    DeleteFileLongPath(files[i]);
  }
}

void ReportNoInputs(MergeCommand& job, bool interactive) {
  const CStringW text =
      u"No input documents are available for merging. Please verify input parameters and document access "
      u"permissions.";
  job.AddMessage(text);
  Alert(interactive, text);
}

// An output is never written over one of its own inputs: the job is
// reported and not run.
bool OutputIsAnInput(CRun& run, MergeCommand& job, const CMergeInputSet& inputFiles, const CStringArrayW& converted,
                     bool interactive) {
  if (!job.Output.SaveToFile || job.Output.OutputFilePath.IsEmpty() || !inputFiles.Contains(job.Output.OutputFilePath))
    return false;
  if (job.Afterwards.DeleteConvertedPDF) DeleteConverted(run, converted);
  CStringW text = FormattedWithPath(u"The output file is one of the inputs: %s", job.Output.OutputFilePath);
  job.AddMessage(text);
  Alert(interactive, text);
  return true;
}

// The engine on copies of the expanded inputs, where it writes its
// results; the inputs it could not merge are noted as dropped.
bool MergeExpandedInputs(MergeCommand& job, CAcrobatDoc& output, const CCombineEntryArray& expanded) {
  output.SetMessageCallback(job.Feedback.MessageProc, job.Feedback.MessageUserData);
  output.SetProgressMonitor(job.Feedback.Monitor, job.Feedback.MonitorClientData);
  CCombineEntryArray working;
  working.Copy(expanded);
  bool merged = MergeDocuments(output, job.Pages.Mode, 0, working, job.Pages.PadToEvenPages, job.Pages.DuplicatePages,
                               job.Bookmarks.BookmarksFitType, job.Pages.FlattenForms, job.Pages.RenameFormFields);
  output.SetProgressMonitor(nullptr, output.GetProgressClientData());
  for (INT_PTR i = 0; i < working.GetSize(); ++i)
    if (working[i].Failed && !working[i].InputDocument.IsEmpty())
      job.DropInput(
          working[i].ConvertedFrom.IsEmpty() ? working[i].InputDocument : working[i].ConvertedFrom,
          working[i].FailureReason.IsEmpty() ? CStringW(u"it could not be merged") : working[i].FailureReason);
  return merged;
}

// The PDF copies made of inputs that were no PDF: deleted, or, kept beside
// their sources, noted as a merge's files rather than new inputs.
void DisposeOfConvertedInputs(CRun& run, MergeCommand& job, const CStringArrayW& converted) {
  if (job.Afterwards.DeleteConvertedPDF) {
    DeleteConverted(run, converted);
  } else if (job.ShouldRecordOutputs()) {
    for (INT_PTR i = 0; i < converted.GetSize(); ++i) RecordMergeOutput(converted[i]);
  }
}

// Properties, bookmarks, the placeholder page removed, pages repeated and
// the contents pages; answers whether the output is empty.
bool FinishOutputPages(CRun& run, MergeCommand& job, CAcrobatDoc& output) {
  output.SetDocumentProperties(job.Output.Properties);
  PDBookmark root;
  if (output.GetBookmarkRoot(root)) SetAllBookmarksOpen(root, false);
  if (output.HasBookmarks()) PDDocSetPageMode(output.GetPDDoc(), job.Bookmarks.PageMode);
  // The placeholder cannot go while it is the only page: then no input
  // gave a page, and the output is empty whatever its page count says.
  bool empty = output.GetPageCount() <= 1;
  if (!empty) output.DeletePages(0, 0);
  int pages = empty ? 0 : output.GetPageCount();
  if (job.Output.RepeatPages > 0 && pages > 0) {
    // Bounded, so that a settings file cannot make the output unbounded.
    int copies = job.Output.RepeatPages;
    int most = kMaxRepeatedPages / pages - 1;
    if (copies > most) {
      copies = most < 0 ? 0 : most;
      job.AddMessage(CStringW(u"Too many repeated pages; the repetition is cut"));
    }
    if (copies > 0) output.DuplicatePages(copies, job.Output.CarbonCopy, 0, pages - 1);
  }
  if (job.Contents.CreateTOC && !empty)
    CreateTocDocument(run, output, job.Contents.TOCCSS, job.Contents.TOCHeader, job.Contents.TOCFooter,
                      job.Contents.TOCBookmark, job.Contents.TOCCoverPageFile, job.Pages.PadToEvenPages);
  return empty;
}

// A run that gave no page: the expansion's messages stay, the engine's log
// follows them. Always false.
bool ReportNothingMerged(MergeCommand& job, CAcrobatDoc& output, bool merged, bool empty, bool interactive) {
  job.Report.Messages.Append(output.GetMessageLog());
  if (merged)
    Alert(interactive,
          u"An error occurred during document merging. Some input parameters may be invalid. Please "
          u"verify input page numbers.");
  else if (empty || output.GetPageCount() == 0) Alert(interactive, u"Output document does not contain any pages.");
  return false;
}

// The security settings, then the script; false when the security could
// not be set, and the output is then never written without it.
bool SecureAndRunScript(MergeCommand& job, CAcrobatDoc& output, bool interactive) {
  bool secured = ApplyPasswordSecurity(output, job.Output.Security);
  if (!secured) {
    CStringW text = FormattedWithPath(u"Failed to set security settings to %s.", job.Output.OutputFilePath);
    job.AddMessage(text);
    Alert(interactive, text);
  }
  if (job.Output.RunScript &&
      RunJavaScript(output, job.Output.JavaScript, job.Output.ScriptTimeLimit) != kAVCommandDone)
    job.AddMessage(CStringW(u"The document script did not run to its end."));
  return secured;
}

// Saves the output to the job's path; a failure is said once, and no later
// alert follows it.
bool SaveMergedOutput(MergeCommand& job, CAcrobatDoc& output, bool& interactive) {
  if (job.Feedback.Monitor && job.Feedback.Monitor->setText) {
    HostTextOwner text(ASTextFromScriptText("Saving file...", kASRomanScript));
    job.Feedback.Monitor->setText(text.get(), job.Feedback.MonitorClientData);
    PumpPendingMessages(nullptr);
  }
  bool saved = output.SaveAs(job.Output.OutputFilePath);
  if (saved && job.ShouldRecordOutputs()) RecordMergeOutput(job.Output.OutputFilePath);
  if (!saved) {
    CStringW text = FormattedWithPath(
        u"An error occurred while saving output document to:\n %s.\nMake sure this document is not open in Adobe "
        u"Acrobat for viewing.",
        job.Output.OutputFilePath);
    job.AddMessage(text);
    Alert(interactive, text);
    interactive = false;
  }
  return saved;
}

// The user's own files, not the temporary copies made from them, copied
// or moved as the job asks.
void PostProcessOriginals(CRun& run, MergeCommand& job, const CCombineEntryArray& expanded) {
  CCombineEntryArray originals;
  originals.Copy(expanded);
  for (INT_PTR i = 0; i < originals.GetSize(); ++i)
    if (!originals[i].ConvertedFrom.IsEmpty()) originals[i].InputDocument = originals[i].ConvertedFrom;
  job.PostProcessInputs(run, originals, job.Report.Messages);
}

// The engine's log joins the job's messages; the first lines are shown.
void ReportEngineLog(MergeCommand& job, const CAcrobatDoc& output, bool interactive) {
  job.Report.Messages.Append(output.GetMessageLog());
  if (!interactive || output.GetMessageLog().GetSize() == 0) return;
  CStringW text = u"The following errors occured while merging documents:\n";
  for (INT_PTR i = 0; i < output.GetMessageLog().GetSize() && i < 5; ++i) text += output.GetMessageLog()[i] + u"\n";
  Alert(true, text);
}

}  // namespace

bool MergeCommand::Run(CRun& run, bool interactive) {
  Report.MergedInputCount = 0;
  Report.OutputPageCount = 0;
  if (Pages.Mode == MergeMode::Portfolio) return MergeIntoPortfolio(run, interactive);
  CAcrobatDoc output;
  if (!StartOutput(output)) return false;
  if (Inputs.GetSize() == 0) return false;

  CStringArrayW extensions;
  GetToPdfConverterExtensions(extensions);
  CStringArrayW converted;
  CCombineEntryArray expanded;
  Report.Messages.RemoveAll();
  Report.DroppedInputs.RemoveAll();
  CMergeInputSet inputFiles;
  if (!ExpandInputs(run, interactive, extensions, expanded, converted, inputFiles)) {
    ReportNoInputs(*this, interactive);
    return false;
  }
  if (OutputIsAnInput(run, *this, inputFiles, converted, interactive)) return false;

  const bool merged = MergeExpandedInputs(*this, output, expanded);
  DisposeOfConvertedInputs(run, *this, converted);
  const bool empty = FinishOutputPages(run, *this, output);
  if (!merged || empty || output.GetPageCount() == 0)
    return ReportNothingMerged(*this, output, merged, empty, interactive);

  if (Output.CreateDocumentIndexFile) WriteDocPageIndex(run, output);
  const bool secured = SecureAndRunScript(*this, output, interactive);
  const bool saving = secured && Output.SaveToFile && !Output.OutputFilePath.IsEmpty();
  const bool saved = saving && SaveMergedOutput(*this, output, interactive);
  const bool saveFailed = !secured || (saving && !saved);
  if (!saveFailed) PostProcessOriginals(run, *this, expanded);
  if (Output.OpenInViewer) ShowMergeResultInViewer(output, saved);
  ReportEngineLog(*this, output, interactive);
  if (saveFailed) return false;
  Report.MergedInputCount = static_cast<int>(expanded.GetSize());
  Report.OutputPageCount = output.GetPageCount();
  return true;
}
