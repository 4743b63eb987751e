#include "portfolio/AttachmentProcessing.h"

#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/MD5.h"
#include "common/StringUtils.h"
#include "common/UniqueNames.h"
#include "document/AcrobatDoc.h"
#include "document/Conversion.h"
#include "portfolio/EmbeddedFiles.h"
#include "portfolio/ExtractedFileOps.h"
#include "portfolio/ExtractionReport.h"
#include "portfolio/MetadataScript.h"
#include "portfolio/PortfolioExtractor.h"

namespace {

// Rows that come faster than this reach the reports' files together: a row
// after a quiet spell is written at once, one among thousands of quick ones
// at most this long after the rows before it (one write per row made
// writing the reports of a 10,000-entry archive cost more than unpacking
// it). Before any step that may take long, everything is written.
constexpr int kReportFlushMilliseconds = 100;

// Merge entries are large: moved to the end of their list, not copied.
void AddMoved(CCombineEntryArray& entries, CCombineEntry&& entry) {
  INT_PTR at = entries.GetSize();
  entries.SetSize(at + 1);
  entries[at] = std::move(entry);
}

// Where the report's links to the files start: its own folder. Files
// extracted into the run's temporary folder go with it and get none.
CStringW ReportLinkFolder(const CPortfolioExtractor& x) {
  return x.Settings.UseTemporaryFolder ? CStringW() : x.Run.RunOutputFolder;
}

void FlushReports(CPortfolioExtractor& x) {
  x.Reports.HtmlReport.Flush();
  x.Reports.CsvReport.Flush();
}

// A row of the report's table spanning its columns, with the text escaped.
void WriteNoteRow(CTextFileWrite& report, const char16_t* colour, const CStringW& text) {
  CStringW row;
  row.Format(u"<tr><td bgcolor=\"%s\" colspan=\"7\">%s</td></tr>", colour, EscapeHtml(text).GetString());
  report.Write(row);
}

void WriteRows(CExtractionWalk& walk, bool attachment, const CEmbeddedFileInfo& parent,
               const CEmbeddedFileInfo& record) {
  CPortfolioExtractor& x = *walk.Extractor;
  // Formatted once for the four files the row goes to.
  const CRecordTexts texts = MakeRecordTexts(record);
  CStringW html, csv;
  FormatReportRows(attachment, ReportLinkFolder(x), *walk.Input, parent, record, walk.Columns, texts, html, csv);
  x.Reports.HtmlReport.Write(html);
  x.Reports.HtmlReport.FlushIfDue(kReportFlushMilliseconds);
  CStringW parentPath = attachment ? parent.Path : CStringW();
  AddSpreadsheetRow(x, {walk.CsvListing, walk.XmlListing}, *walk.Input, parentPath, record, walk.Columns, texts);
  x.Reports.CsvReport.Write(csv);
  x.Reports.CsvReport.FlushIfDue(kReportFlushMilliseconds);
}

void CopyUnused(CPortfolioExtractor& x, const CStringW& source) {
  if (!x.Settings.CopyUnconvertedAttachments || x.Settings.CopyFolder.IsEmpty() || !IsFolder(x.Settings.CopyFolder))
    return;
  CStringW target;
  CStringW text;
  if (x.CopyToCopyFolder(source, target)) {
    text.Format(u"Attachment %s has been copied to %s", source.GetString(), target.GetString());
    WriteNoteRow(x.Reports.HtmlReport, u"GreenYellow", text);
  } else {
    text.Format(u"Could not copy %s to %s", source.GetString(), target.GetString());
    WriteNoteRow(x.Reports.HtmlReport, u"Tomato", text);
  }
}

// Converts a file to PDF and saves it beside it under a free name.
bool ConvertBeside(COutputNameClaims& claims, CAcrobatDoc& doc, const CStringW& path, const char16_t* fallbackExtension,
                   const CStringArrayW& exclusions, CStringW& pdfPath) {
  if (!ConvertFileToPdfW(doc, path, fallbackExtension, exclusions)) return false;
  pdfPath = path;
  ReplaceFileExtension(pdfPath, u"pdf");
  claims.ClaimFileName(pdfPath);
  if (doc.SaveAs(pdfPath)) return true;
  claims.Release(pdfPath);
  return false;
}

void CheckCancel(CExtractionWalk& walk) {
  SetHostProgressValueCheckCancel(walk.Monitor, walk.Progress++, walk.MonitorData, walk.Cancel, walk.CancelData);
}

// A file met before below the same first-level file (by its digest) is
// noted in the report and deleted; answers whether it was.
bool SkipDuplicate(CPortfolioExtractor& x, const CEmbeddedFileInfo& attachment, CMapStringToStringW& duplicates) {
  if (attachment.MD5.IsEmpty() || !x.Settings.SkipDuplicateAttachments) return false;
  CStringW earlier;
  const CStringW& digest = attachment.MD5;
  if (!duplicates.Lookup(digest, earlier)) {
    duplicates.SetAt(digest, attachment.Path);
    return false;
  }
  CStringW text;
  text.Format(u"Duplicate attachment skipped: %s (MD5: %s)", GetFileName(attachment.Path).GetString(),
              digest.GetString());
  WriteNoteRow(x.Reports.HtmlReport, u"LightYellow", text);
  x.Reports.HtmlReport.Write(u"\n");
  DeleteFolderTree(attachment.Path);
  ++x.Counters.DuplicateCount;
  return true;
}

// Whether the file is a PDF; one without the extension gets it (a file
// that cannot be renamed is then not taken for one).
bool GivePdfItsExtension(CStringW& path) {
  if (!IsPdfFile(path)) return false;
  if (GetFileExtension(path).CompareNoCase(u"pdf") == 0) return true;
  // Moved without replacing, as extracted files are put in place: a run
  // beside this one that took the name keeps its file, and this one goes
  // to the next free name.
  CStringW moved = path + u".pdf";
  DWORD error = 0;
  if (!MoveToFreeName(path, moved, false, error)) return false;
  path = moved;
  return true;
}

// The attachment's report rows and its fields: the parent's merged in, a
// PDF given its document id.
void WriteAttachmentRows(CExtractionWalk& walk, CEmbeddedFileInfo& attachment, const CEmbeddedFileInfo& parent,
                         bool isPdf) {
  CPortfolioExtractor& x = *walk.Extractor;
  {
    CStringW html, csv;
    FormatReportRows(true, ReportLinkFolder(x), *walk.Input, parent, attachment, walk.Columns, html, csv);
    x.Reports.HtmlReport.Write(html);
  }
  attachment.MergeFields(parent);
  attachment.SetFieldValue(kFileIdField, CStringW());
  if (x.Settings.CaseMapMode) attachment.SetFieldValue(u"Subject", GetFileName(attachment.Path));
  if (isPdf) attachment.SetFieldValue(kFileIdField, MakeDocumentId(*walk.MergeInputs));
  const CRecordTexts texts = MakeRecordTexts(attachment);
  CStringW html, csv;
  FormatReportRows(true, ReportLinkFolder(x), *walk.Input, parent, attachment, walk.Columns, texts, html, csv);
  AddSpreadsheetRow(x, {walk.CsvListing, walk.XmlListing}, *walk.Input, parent.Path, attachment, walk.Columns, texts);
  x.Reports.CsvReport.Write(csv);
}

// The metadata script on a PDF attachment, which sees its parent.
void RunScriptOnAttachment(CExtractionWalk& walk, const CEmbeddedFileInfo& attachment, const CEmbeddedFileInfo& parent,
                           const CStringW& path) {
  CPortfolioExtractor& x = *walk.Extractor;
  CEmbeddedFileInfo copy(attachment);
  copy.Path = path;
  copy.SetFieldValue(u"Parent Document", parent.Path);
  if (x.Settings.CaseMapMode) copy.SetFieldValue(u"Subject", GetFileName(attachment.Path));
  AddMetadataByScript(x, copy, walk.Columns, x.Settings.MetadataScript);
}

// A file that is no PDF converted beside itself, with rows of its own;
// path becomes the PDF. False when it does not convert.
bool ConvertAttachment(CExtractionWalk& walk, const CEmbeddedFileInfo& attachment, const CEmbeddedFileInfo& parent,
                       const CStringW& fileId, bool runScript, CStringW& path) {
  CPortfolioExtractor& x = *walk.Extractor;
  CAcrobatDoc doc;
  CStringW pdfPath;
  if (!ConvertBeside(x.Claims(), doc, path, x.Settings.ConvertUnknownAsText ? u"txt" : nullptr,
                     x.Settings.NoConvertExtensions, pdfPath))
    return false;
  CEmbeddedFileInfo made(attachment);
  made.Path = pdfPath;
  made.MergeFields(parent);
  CStringW id;
  if (GetDocumentIdText(doc, id)) made.SetFieldValue(u"Document ID", id);
  CStringW pages;
  pages.Format(u"%d", doc.GetPageCount());
  made.SetFieldValue(u"Number of Pages", pages);
  made.SetFieldValue(kFileIdField, fileId);
  made.SetFieldValue(u"Parent Document", parent.Path);
  if (x.Settings.CaseMapMode) made.SetFieldValue(u"Subject", GetFileName(pdfPath));
  doc.Close();
  if (runScript) AddMetadataByScript(x, made, walk.Columns, x.Settings.MetadataScript);
  x.Run.ExtractedFiles.Add(pdfPath);
  FillEmbeddedFileInfoFromFile(pdfPath, made);
  made.FileName = attachment.FileName;
  WriteRows(walk, true, parent, made);
  ++x.Counters.ConvertedCount;
  path = pdfPath;
  return true;
}

// What becomes of an attachment that is no PDF and was not converted.
enum class Unconverted { LeftOut, Failed, Placeholder };

// The report says it; a copy goes to the copy folder; when it is bound for
// the merged document or the parent, a placeholder PDF stands in for it
// (path becomes the placeholder) unless its extension is never converted.
Unconverted NoteUnconverted(CPortfolioExtractor& x, const CEmbeddedFileInfo& attachment, CStringW& path) {
  CStringW text;
  text.Format(u"Attachment %s is not converted to PDF format", path.GetString());
  WriteNoteRow(x.Reports.HtmlReport, u"Gold", text);
  ++x.Counters.NotConvertedCount;
  CopyUnused(x, path);
  if (!x.Settings.AppendToParent && !x.Settings.MergeAttachments) return Unconverted::LeftOut;
  if (!x.Settings.InsertPlaceholders || HasListedExtension(path, x.Settings.NoConvertExtensions))
    return Unconverted::LeftOut;
  CStringW placeholder = path;
  ReplaceFileExtension(placeholder, u"pdf");
  if (!CreateUnconvertiblePlaceholder(x, attachment, placeholder)) return Unconverted::Failed;
  path = placeholder;
  x.Run.ExtractedFiles.Add(path);
  return Unconverted::Placeholder;
}

// A PDF that cannot be inserted (its security or format) is replaced by a
// stub PDF that says so (path becomes the stub); answers whether it was.
bool StubIfNotInsertable(CPortfolioExtractor& x, const CEmbeddedFileInfo& attachment, CStringW& path) {
  if (CanModifyPdfFile(path)) return false;
  CStringW before = path;
  CStringW stub = path;
  if (GetFileExtension(stub).CompareNoCase(u"pdf") == 0) stub = RemoveFileExtension(stub) + u".stub.pdf";
  else stub += u".stub.pdf";
  CreateUnusablePlaceholder(x, attachment, stub);
  path = stub;
  x.Run.ExtractedFiles.Add(path);
  CStringW text;
  text.Format(u"Attachment %s cannot be inserted into output document due to security settings or format",
              before.GetString());
  WriteNoteRow(x.Reports.HtmlReport, u"Gold", text);
  ++x.Counters.NotInsertableCount;
  CopyUnused(x, attachment.Path);
  return true;
}

}  // namespace

CStringW MakeDocumentId(const CCombineEntryArray& mergeInputs) {
  CStringW id;
  id.Format(kDocumentIdPattern, static_cast<int>(mergeInputs.GetSize()) + 1);
  return id;
}

CStringW GetSeparatorPageText(CPortfolioExtractor& x, const CCombineEntry& entry) {
  ++x.Counters.SeparatorCounter;
  CStringW text;
  if (x.Settings.SeparatorPageText == 1) text = GetFileName(entry.InputDocument);
  else if (x.Settings.SeparatorPageText == 2) text.Format(u"DOCUMENT %d", x.Counters.SeparatorCounter);
  return text;
}

void CollectFieldNames(const CEmbeddedFileList& records, CStringArrayW& names) {
  names.RemoveAll();
  CMapStringToStringW seen;
  for (INT_PTR i = 0; i < records.GetSize(); ++i) {
    POSITION pos = records[i].Fields.GetStartPosition();
    while (pos) {
      CStringW key, value;
      records[i].Fields.GetNextAssoc(pos, key, value);
      CStringW unused;
      if (seen.Lookup(key, unused)) continue;
      seen.SetAt(key, key);
      names.Add(key);
    }
  }
}

bool IsCompoundFile(const CStringW& path) {
  CStringW ext = GetFileExtension(path);
  return ext.CompareNoCase(u"zip") == 0 || ext.CompareNoCase(u"msg") == 0;
}

bool HasListedExtension(const CStringW& path, const CStringArrayW& extensions) {
  return ContainsNoCase(extensions, GetFileExtension(path));
}

bool ProcessAttachment(CExtractionWalk& walk, CEmbeddedFileInfo& attachment, int index, const CEmbeddedFileInfo& parent,
                       CMapStringToStringW& duplicates, CCombineEntryArray& attachmentEntries,
                       CStringArrayW& appendedSources) {
  CPortfolioExtractor& x = *walk.Extractor;
  CCombineEntryArray& merge = *walk.MergeInputs;
  if (SkipDuplicate(x, attachment, duplicates)) return true;
  CStringW path = attachment.Path;
  if (path.IsEmpty()) return false;
  // An unpacked archive or message: its rows, with its own fields; its
  // files follow as attachments of their own.
  if (attachment.Expanded) {
    WriteRows(walk, true, parent, attachment);
    return true;
  }
  const bool isPdf = GivePdfItsExtension(path);
  x.Run.ExtractedFiles.Add(path);
  WriteAttachmentRows(walk, attachment, parent, isPdf);
  const bool runScript = x.Settings.RunMetadataScript && !x.Settings.MetadataScript.IsEmpty();
  if (runScript || x.Settings.AppendToParent || x.Settings.MergeAttachments || x.Settings.ConvertAttachments)
    FlushReports(x);
  if (isPdf && runScript) RunScriptOnAttachment(walk, attachment, parent, path);
  if (!x.Settings.AppendToParent && !x.Settings.MergeAttachments && !x.Settings.ConvertAttachments) return true;

  // The entry for the merged document or the parent.
  CCombineEntry entry;
  entry.TransferBookmarks = true;
  entry.HierarchicalFolderBookmarks = false;
  entry.SecondText = MakeDocumentId(merge);
  const int documentNumber = static_cast<int>(merge.GetSize()) + 1;
  bool converted = false;
  if (!isPdf) {
    if (x.Settings.ConvertAttachments &&
        ConvertAttachment(walk, attachment, parent, entry.SecondText, runScript, path)) {
      converted = true;
    } else {
      switch (NoteUnconverted(x, attachment, path)) {
        case Unconverted::LeftOut: return true;
        case Unconverted::Failed: return false;
        case Unconverted::Placeholder: break;
      }
    }
    entry.TransferBookmarks = false;
  }
  if ((!x.Settings.AppendToParent && !x.Settings.MergeAttachments) || path.IsEmpty()) return true;
  if (StubIfNotInsertable(x, attachment, path)) converted = false;
  entry.InputDocument = path;
  entry.CoverPageText = GetSeparatorPageText(x, entry);
  entry.InsertCoverPage = x.Settings.InsertSeparatorPages;
  entry.BookmarkTitle = x.GetAttachmentBookmarkTitle(attachment, documentNumber, index + 1);
  entry.LastPage = -1;
  entry.UseLastBookmarkParent = true;
  if (x.Settings.MergeAttachments && x.Settings.AppendToParent) merge.Add(entry);
  else if (x.Settings.MergeAttachments) AddMoved(merge, std::move(entry));
  if (x.Settings.AppendToParent) {
    AddMoved(attachmentEntries, std::move(entry));
    // Only a file whose own content now stands in the parent may go.
    if (converted) appendedSources.Add(attachment.Path);
  }
  return true;
}

namespace {

// A file bound for the merged document that is not a PDF is converted
// now, as the merge would convert it, so that the input's count of
// converted files, written when the input is closed, holds it. One that
// cannot be converted is left to the merge, which names it among its
// errors. Answers the path the merge takes.
CStringW ConvertForMerge(CPortfolioExtractor& x, const CEmbeddedFileInfo& record) {
  CStringW mergedPath = record.Path;
  if (!x.Settings.MergeOutputs || record.Path.IsEmpty() || IsPdfFile(record.Path)) return mergedPath;
  FlushReports(x);
  CAcrobatDoc doc;
  CStringW pdfPath;
  if (ConvertBeside(x.Claims(), doc, record.Path, nullptr, CStringArrayW(), pdfPath)) {
    x.Run.ExtractedFiles.Add(pdfPath);
    mergedPath = pdfPath;
    ++x.Counters.ConvertedCount;
  } else {
    CStringW text;
    text.Format(u"Attachment %s is not converted to PDF format", record.Path.GetString());
    WriteNoteRow(x.Reports.HtmlReport, u"Gold", text);
    ++x.Counters.NotConvertedCount;
  }
  return mergedPath;
}

// The merge job's entry of a first-level file.
CCombineEntry MakeRecordEntry(CPortfolioExtractor& x, const CCombineEntryArray& merge, const CEmbeddedFileInfo& record,
                              const CStringW& mergedPath, const CStringW& id) {
  CCombineEntry entry;
  entry.InputDocument = mergedPath;
  entry.BookmarkTitle =
      x.GetDocumentBookmarkTitle(record.Path, static_cast<int>(merge.GetSize()) + 1, record.Description);
  entry.CoverPageText = GetSeparatorPageText(x, entry);
  entry.InsertCoverPage = x.Settings.InsertSeparatorPages;
  entry.SecondText = id;
  entry.TransferBookmarks = true;
  entry.LastPage = -1;
  return entry;
}

// The files whose content now stands in their parent deleted, each named
// in the report.
void DeleteAppendedSources(CPortfolioExtractor& x, const CStringArrayW& appendedSources) {
  for (INT_PTR i = 0; i < appendedSources.GetSize(); ++i) {
    CStringW text;
    CStringW name = GetFileName(appendedSources[i]);
    if (DeleteFolderTree(appendedSources[i])) {
      text.Format(u"%s have been appended to main document and deleted from disk.", name.GetString());
      WriteNoteRow(x.Reports.HtmlReport, u"Khaki", text);
    } else {
      text.Format(u"Cannot delete %s from disk.", name.GetString());
      WriteNoteRow(x.Reports.HtmlReport, u"Tomato", text);
    }
  }
}

// The attachments below a first-level file, each processed in turn; those
// appended to the parent (entry) leave the list of extracted files.
void ProcessRecordAttachments(CExtractionWalk& walk, CEmbeddedFileInfo& record, CEmbeddedFileList& descendants,
                              const CCombineEntry& entry) {
  CPortfolioExtractor& x = *walk.Extractor;
  INT_PTR kept = x.Run.ExtractedFiles.GetSize();
  CMapStringToStringW duplicates;
  CCombineEntryArray attachmentEntries;
  CStringArrayW appendedSources;
  x.Reports.HtmlReport.Write(u"<tr><td bgcolor=\"LightYellow\" colspan=\"7\">Attachments:</td></tr>\n");
  for (INT_PTR l = 0; l < descendants.GetSize(); ++l) {
    CheckCancel(walk);
    ProcessAttachment(walk, descendants[l], static_cast<int>(l), record, duplicates, attachmentEntries,
                      appendedSources);
  }
  if (x.Settings.AppendToParent && !attachmentEntries.IsEmpty()) FlushReports(x);
  if (x.Settings.AppendToParent && !attachmentEntries.IsEmpty() &&
      AppendAttachmentsToParentDocument(x, entry, attachmentEntries, x.Reports.HtmlReport, true)) {
    DeleteAppendedSources(x, appendedSources);
    x.Run.ExtractedFiles.SetSize(kept);
  }
}

}  // namespace

void ProcessFirstLevelRecord(CExtractionWalk& walk, CEmbeddedFileInfo& record) {
  CPortfolioExtractor& x = *walk.Extractor;
  CCombineEntryArray& merge = *walk.MergeInputs;
  CheckCancel(walk);
  x.Reports.HtmlReport.FlushIfDue(kReportFlushMilliseconds);
  CEmbeddedFileList descendants;
  record.CollectDescendants(descendants);
  INT_PTR m = descendants.GetSize();
  CStringW id = MakeDocumentId(merge);
  record.SetFieldValue(kSequenceIdField, id);
  record.SetFieldValue(kFileIdField, id);
  // An unpacked archive or message keeps its rows; what came out of it
  // follows as first-level files of their own.
  static const CEmbeddedFileInfo kNoParent;
  if (record.Expanded) {
    WriteRows(walk, false, kNoParent, record);
    return;
  }
  x.Run.ExtractedFiles.Add(record.Path);
  WriteRows(walk, false, kNoParent, record);

  CCombineEntry entry = MakeRecordEntry(x, merge, record, ConvertForMerge(x, record), id);
  // The entry is the parent of the attachments appended to it below.
  const bool appends = m > 0 && x.Settings.ExtractNestedAttachments && x.Settings.AppendToParent;
  if (appends) merge.Add(entry);
  else AddMoved(merge, std::move(entry));

  if (m > 0 && x.Settings.ExtractNestedAttachments) ProcessRecordAttachments(walk, record, descendants, entry);
  if (x.Settings.RunMetadataScript && !x.Settings.MetadataScript.IsEmpty()) {
    FlushReports(x);
    AddMetadataByScript(x, record, walk.Columns, x.Settings.MetadataScript);
  }
}
