#include "portfolio/ExtractionRun.h"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <initializer_list>

#include "common/ActivityLog.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/MD5.h"
#include "common/PIMain.h"
#include "common/StringUtils.h"
#include "common/SystemUtils.h"
#include "common/UniqueNames.h"
#include "document/AcrobatDoc.h"
#include "document/Conversion.h"
#include "merge/MergeCommand.h"
#include "mfc/CTime.h"
#include "portfolio/AttachmentProcessing.h"
#include "portfolio/CompoundFiles.h"
#include "portfolio/ExtractedFileOps.h"
#include "portfolio/ExtractionReport.h"
#include "portfolio/PortfolioDocument.h"
#include "portfolio/PortfolioExtractor.h"
#include "portfolio/RenameFiles.h"
#include "portfolio/TiffTextExport.h"
#include "reports/HtmlReportFile.h"
#include "reports/ProcessingReport.h"
#include "reports/XLSReportWriter.h"
#include "win/FsPath.h"

namespace {

CStringW Now(const char16_t* pattern) { return CTime::GetCurrentTime().Format(pattern); }

// The pattern given the path's file URI and the path, both escaped: a name
// holding "<", "&" or "#" can neither add mark-up nor cut its link short.
CStringW FormatLink(const char16_t* pattern, const CStringW& path) {
  CStringW text;
  text.Format(pattern, EscapeHtml(FileUriFromPath(path)).GetString(), EscapeHtml(path).GetString());
  return text;
}

void WriteMergeMessage(const CStringW& message, intptr_t report) {
  WriteMergeMessageItem(&message, reinterpret_cast<CTextFileWrite*>(report));
}

uint64_t InputFileSize(const CStringW& path) {
  std::error_code error;
  uintmax_t bytes = std::filesystem::file_size(FsPathFromWin(path), error);
  return error ? 0 : static_cast<uint64_t>(bytes);
}

// The host's progress bar and cancel check as one run uses them.
struct CRunProgress {
  ProgressMonitor Monitor = nullptr;
  void* MonitorData = nullptr;
  HostCancelProc Cancel = nullptr;
  void* CancelData = nullptr;
};

enum InputOutcome { NotOpened, NotExtracted, Extracted };

// The copy of the input saved into the extraction folder under its own
// name, within the run's budgets; false (with the limit or the failure
// recorded) when it was not kept.
bool SaveInputCopy(CPortfolioExtractor& x, CAcrobatDoc& doc, const CInputPortfolioDescription& input,
                   const CStringW& copy) {
  // The copy is written for this input like its attachments: it counts
  // against the budgets before it is made (by the input's size, which a
  // save of it keeps to), and by what it came to once written.
  const uint64_t expected = InputFileSize(input.FilePath);
  CExtractionLimits::Limit hit = CExtractionLimits::NoLimit;
  if (!x.Limits.StartFile(copy)) {
    hit = CExtractionLimits::InputBudgetLimit;  // recorded by StartFile
  } else if ((hit = x.Limits.AddBytes(copy, 0, expected, expected)) != CExtractionLimits::NoLimit) {
    x.Limits.Record(copy, hit);
  }
  HostPath saved(nullptr, hit == CExtractionLimits::NoLimit ? SaveWithParams(doc, copy) : nullptr);
  if (saved) {
    const uint64_t written = InputFileSize(copy);
    // Its stored size is the input's own: a copy far larger than its
    // input is the expansion the limits stop.
    hit = written > expected ? x.Limits.AddBytes(copy, expected, written - expected, expected)
                             : CExtractionLimits::NoLimit;
    if (hit != CExtractionLimits::NoLimit) {
      DeleteFileLongPath(copy);
      x.Limits.Record(copy, hit);
      saved.reset();
    }
  }
  if (!saved && hit == CExtractionLimits::NoLimit) x.Limits.Record(copy, CExtractionLimits::WriteFailure);
  return static_cast<bool>(saved);
}

// The input saved as the first-level file of what was extracted from it:
// its record holds the records extracted so far as its attachments.
void SaveInputAsFirstLevelFile(CPortfolioExtractor& x, CAcrobatDoc& doc, const CInputPortfolioDescription& input,
                               CEmbeddedFileList& records) {
  CStringW copy = x.Run.ExtractionFolder;
  if (copy.Right(1) != u"\\" && copy.Right(1) != u"/") copy += kPathSeparator;
  copy += GetFileName(input.FilePath);
  // Claimed, not merely found free: a run beside this one extracting an
  // input of the same name into the folder keeps its copy.
  COutputNameClaims& claims = x.Claims();
  claims.ClaimFileName(copy);
  if (!SaveInputCopy(x, doc, input, copy)) {
    claims.Release(copy);
    return;
  }
  CEmbeddedFileInfo self;
  self.Path = copy;
  self.FileName = GetFileName(copy);
  self.Size = InputFileSize(input.FilePath);
  doc.GetInfoText("Title", self.Description);
  if (self.Description.IsEmpty()) doc.GetInfoText("Subject", self.Description);
  CKVLMD5 md5;
  md5.GetFileMD5(copy, self.MD5, false, nullptr);
  self.Attachments.Copy(records);
  records.RemoveAll();
  records.Add(self);
}

// Whatever the rest of the run does with them, these were written.
void AddToRunOutputs(CPortfolioExtractor& x, const CEmbeddedFileList& records) {
  for (INT_PTR i = 0; i < records.GetSize(); ++i) {
    x.Run.RunOutputs.Add(records[i].Path);
    CEmbeddedFileList below;
    records[i].CollectDescendants(below);
    for (INT_PTR k = 0; k < below.GetSize(); ++k) x.Run.RunOutputs.Add(below[k].Path);
  }
}

// The extraction of one input: open it, extract its attachments, expand
// archives and messages, rename the files, and save the input itself as the
// first-level file unless it is a portfolio's cover sheet.
InputOutcome ExtractInput(CPortfolioExtractor& x, const CInputPortfolioDescription& input, CEmbeddedFileList& records) {
  CAcrobatDoc doc;
  if (!doc.OpenDocument(input.FilePath)) {
    x.Reports.HtmlReport.Write(u"<h3>Error occured while trying to process this PDF document.</h3>\n");
    LogLine(CStringW(u"Input file could not be opened: ") + input.FilePath);
    return NotOpened;
  }
  bool ok = ExtractAttachments(doc, x.Run.ExtractionFolder, x.Settings.ExtractNestedAttachments, input.SelectedItems,
                               records, &x.Limits);
  x.ReportLimitHits();
  if (x.Settings.ExpandArchivesAndMessages) {
    void* monitorData = nullptr;
    ProgressMonitor monitor = AVAppGetDocProgressMonitor(&monitorData);
    ExpandCompoundFiles(x, records, x.Reports.HtmlReport, monitor, monitorData);
  }
  if (x.Settings.RenameOptions.NumberFiles || x.Settings.RenameOptions.RenameByFields)
    RenameExtractedFiles(x, records, x.Settings.RenameOptions, true, nullptr, nullptr);
  bool coverSheet = HasEmbeddedFiles(doc) && doc.GetPageCount() <= 1;
  if (!coverSheet) SaveInputAsFirstLevelFile(x, doc, input, records);
  x.ReportLimitHits();
  doc.Close();
  AddToRunOutputs(x, records);
  return ok ? Extracted : NotExtracted;
}

// The end of one input's report: its table closed and its conversion,
// insertion and duplicate counts.
void CloseInput(CPortfolioExtractor& x) {
  CStringW text;
  x.Reports.HtmlReport.Write(u"</table>\n");
  text.Format(u"<p><strong>Number of non-PDF attachments converted into PDF format: %d<br />\n",
              x.Counters.ConvertedCount);
  x.Reports.HtmlReport.Write(text);
  text.Format(u"Number of non-PDF attachments not converted into PDF format: %d<br />\n", x.Counters.NotConvertedCount);
  x.Reports.HtmlReport.Write(text);
  text.Format(
      u"Number of attachments that cannot be inserted into output document(s) due to security or format "
      u"restrictions: %d<br />\n",
      x.Counters.NotInsertableCount);
  x.Reports.HtmlReport.Write(text);
  text.Format(u"Number of skipped duplicate attachments: %d</strong></p>\n", x.Counters.DuplicateCount);
  x.Reports.HtmlReport.Write(text);
  x.Reports.HtmlReport.Write(u"</ul>\n");
  // The next input's extraction or the merge may take long: both reports
  // are written out here.
  x.Reports.HtmlReport.Flush();
  x.Reports.CsvReport.Flush();
}

// The attachments below the first-level files, at any depth.
int CountAttachments(const CEmbeddedFileList& records) {
  int a = 0;
  for (INT_PTR i = 0; i < records.GetSize(); ++i) {
    CEmbeddedFileList below;
    records[i].CollectDescendants(below);
    a += static_cast<int>(below.GetSize());
  }
  return a;
}

// An input's n first-level files and a attachments counted, reported and
// logged; the report's table of them begun.
void CountAndReportExtracted(CPortfolioExtractor& x, int n, int a) {
  x.Counters.FileCount += n;
  x.Counters.AttachmentCount += a;
  CStringW text;
  x.Reports.HtmlReport.Write(u"<p>");
  text.Format(u"Total number of extracted files (first level files plus attachments): %d<br />", n + a);
  x.Reports.HtmlReport.Write(text);
  text.Format(u"Number of extracted files: %d<br />", n);
  x.Reports.HtmlReport.Write(text);
  text.Format(u"Number of extracted attachments: %d<br />", a);
  x.Reports.HtmlReport.Write(text);
  x.Reports.HtmlReport.Write(u"</p>");
  x.Reports.HtmlReport.Write(
      u"<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\"><tr><th>Filename</th><th>Original "
      u"Filename</th><th>Description</th><th>Created</th><th>Modified</th><th>File Size</th><th>MD5 "
      u"Hash</th><th>Num Attachments</th></tr>");
  LogNumber(u"Number of extracted files", n);
  LogNumber(u"Number of extracted attachments", a);
  FlushLog();
}

// The records of one input: its metadata listings (CSV and XML) opened,
// its file and attachment counts reported and logged, and each first-level
// file processed in turn.
void ProcessInput(CPortfolioExtractor& x, const CInputPortfolioDescription& input, CEmbeddedFileList& records,
                  bool extracted, CCombineEntryArray& merge, const CRunProgress& progress) {
  CExtractionWalk walk;
  walk.Extractor = &x;
  walk.Input = &input;
  walk.MergeInputs = &merge;
  walk.Monitor = progress.Monitor;
  walk.MonitorData = progress.MonitorData;
  walk.Cancel = progress.Cancel;
  walk.CancelData = progress.CancelData;
  if (records.GetSize() > 0) CollectFieldNames(records, walk.Columns);
  walk.Columns.Add(kSequenceIdField);
  walk.Columns.Add(kFileIdField);
  CXLSReportWriter csv, xml;
  csv.m_format = CXLSReportWriter::FormatCsv;
  xml.m_format = CXLSReportWriter::FormatXml;
  xml.m_autoLinks = xml.m_relativeLinks = true;
  CStringW base = x.Run.RunOutputFolder + GetFileName(input.FilePath);
  CStringW csvPath = base + u".report.csv", xmlPath = base + u".report.xml";
  if (x.OpenMetadataListing(csvPath, walk.Columns, csv)) walk.CsvListing = &csv;
  if (x.OpenMetadataListing(xmlPath, walk.Columns, xml)) walk.XmlListing = &xml;
  if (extracted) {
    int n = static_cast<int>(records.GetSize());
    int a = x.Settings.ExtractNestedAttachments ? CountAttachments(records) : 0;
    CountAndReportExtracted(x, n, a);
    SetHostProgressDurationAndText(progress.Monitor, n + a, u"Processing files...", progress.MonitorData);
    // An entry per file at most, most often: made room for once.
    merge.Reserve(merge.GetSize() + n + a);
    for (INT_PTR i = 0; i < records.GetSize(); ++i) ProcessFirstLevelRecord(walk, records[i]);
  }
  // Each listing opened is written whole or named as not written.
  for (auto [listing, path] : {std::pair{walk.CsvListing, &csvPath}, std::pair{walk.XmlListing, &xmlPath}}) {
    if (!listing) continue;
    if (listing->Close()) x.Run.Listings.emplace_back(*path, listing->m_format);
    else x.Reports.Failures.Add(NotWrittenText(u"The listing", *path, listing->File()));
  }
}

// The merged document of the run and its text and TIFF exports. False when
// the merge failed.
bool MergeRunOutputs(CPortfolioExtractor& x, MergeCommand& job, ProgressMonitor monitor, void* monitorData) {
  x.Settings.MergedDocumentPath = x.Run.RunOutputFolder + x.Settings.MergedDocumentName;
  // Claimed before the merge, which takes a while: a run beside this one
  // merging into the folder keeps its document.
  COutputNameClaims& claims = x.Claims();
  claims.ClaimFileName(x.Settings.MergedDocumentPath);
  x.Settings.SaveMergedDocument = true;
  job.Feedback.Monitor = monitor;
  job.Feedback.MonitorClientData = monitorData;
  job.Output.OpenInViewer = false;
  job.Output.SaveToFile = x.Settings.SaveMergedDocument;
  job.Output.OutputFilePath = x.Settings.MergedDocumentPath;
  job.Output.CreateDocumentIndexFile = true;
  job.Pages.FlattenForms = true;
  job.Feedback.MessageProc = WriteMergeMessage;
  job.Feedback.MessageUserData = reinterpret_cast<intptr_t>(&x.Reports.HtmlReport);
  x.Reports.HtmlReport.Write(u"<h3>Merging Files:</h3><ul>\n");
  bool merged = false;
  ASErrorCode failure = 0;
  DURING
    merged = job.Run(x.GetRun(), false);
    HANDLER
    failure = ERRORCODE;
  END_HANDLER
  if (merged) {
    x.Run.RunOutputs.Add(x.Settings.MergedDocumentPath);
    x.Run.RunOutputs.Add(x.Settings.MergedDocumentPath + u".DocPageIndex.txt");
    PumpPendingMessages(nullptr);
    if (x.Settings.ConvertMergedToText) ExportMergedToText(x, x.Settings.MergedDocumentPath, x.Run.RunOutputFolder);
    if (x.Settings.ConvertMergedToTiff) ExportMergedToTiff(x, x.Settings.MergedDocumentPath, x.Run.RunOutputFolder);
  } else {
    claims.Release(x.Settings.MergedDocumentPath);
  }
  if (!merged && x.Settings.ShowMergeErrors) {
    CStringW text;
    text.Format(u"An error occured while merging documents: %s", failure ? HostErrorText(failure).GetString() : u"");
    AlertNote(text);
  }
  x.Reports.HtmlReport.Write(u"</ul>");
  if (job.Report.Messages.GetSize() > 0) {
    x.Reports.HtmlReport.Write(u"<hr><strong>The following errors occured while merging documents:</strong>\n<ol>\n");
    for (INT_PTR i = 0; i < job.Report.Messages.GetSize(); ++i) {
      CStringW item;
      item.Format(u"<li>%s</li>\n", EscapeHtml(job.Report.Messages[i]).GetString());
      x.Reports.HtmlReport.Write(item);
    }
    x.Reports.HtmlReport.Write(u"</ol><hr>\n");
  }
  return merged;
}

// The end of the run: the temporary folder and the expansion folders go.
void DeleteRunFiles(CPortfolioExtractor& x, ProgressMonitor monitor, void* monitorData) {
  int count = static_cast<int>(x.Run.ExtractedFiles.GetSize());
  SetHostProgressDurationAndText(monitor, count, u"Deleting temporary files...", monitorData);
  SetHostProgressValue(monitor, count / 2, monitorData);
  PumpPendingMessages(nullptr);
  x.Reports.HtmlReport.Write(u"<div>Deleting temporary files...</div>\n");
  x.Run.TempFolder.Release();
  CleanTempFolder();
  x.Reports.HtmlReport.Write(u"<div>Deleting compound files...</div>\n");
  CStringArrayW failed;
  for (INT_PTR i = 0; i < x.Run.CompoundFolders.GetSize(); ++i) {
    const CStringW& item = x.Run.CompoundFolders[i];
    // Inside the temporary folder it is already gone with it.
    if (!FileExists(item) && !IsFolder(item)) continue;
    if (!DeleteFolderTree(item)) failed.Add(item);
  }
  x.Run.CompoundFolders.RemoveAll();
  if (failed.GetSize() > 0) {
    x.Reports.HtmlReport.Write(
        u"<hr><strong>The following files could not be deleted after processing:</strong>\n<ol>\n");
    for (INT_PTR i = 0; i < failed.GetSize(); ++i) {
      CStringW item;
      item.Format(u"<li>%s</li>\n", EscapeHtml(failed[i]).GetString());
      x.Reports.HtmlReport.Write(item);
    }
    x.Reports.HtmlReport.Write(u"</ol><hr>\n");
  } else {
    x.Reports.HtmlReport.Write(u"<hr>All temporary files have been successfully deleted after processing.<hr>\n");
  }
}

// The progress bar begun over the run's inputs.
CRunProgress BeginRunProgress(const CPortfolioExtractor& x) {
  CRunProgress progress;
  progress.Monitor = AVAppGetDocProgressMonitor(&progress.MonitorData);
  progress.Cancel = AVAppGetCancelProc(&progress.CancelData);
  if (progress.Monitor && progress.Monitor->beginOperation) progress.Monitor->beginOperation(progress.MonitorData);
  SetHostProgressDurationAndText(progress.Monitor, static_cast<ASInt32>(x.Inputs.GetSize()), u"Initializing...",
                                 progress.MonitorData);
  SetHostProgressValue(progress.Monitor, 0, progress.MonitorData);
  return progress;
}

void EndRunProgress(const CRunProgress& progress) {
  if (progress.Monitor && progress.Monitor->endOperation) progress.Monitor->endOperation(progress.MonitorData);
}

// Nothing can be reported where the report cannot be written (a folder
// that is read-only, or missing and not creatable): the run fails before
// it extracts anything.
bool FailWithoutReport(CPortfolioExtractor& x, const CRunProgress& progress) {
  CStringW line;
  line.Format(u"Cannot create the extraction report: %s", x.Reports.ReportPath.GetString());
  LogLine(line);
  // Said with the system's reason where the run ends, as a report not
  // written at the end would be.
  x.Reports.Failures.Add(NotWrittenText(u"The report", x.Reports.ReportPath, x.Reports.HtmlReport));
  LogLine(x.Reports.Failures[x.Reports.Failures.GetSize() - 1]);
  FlushLog();
  x.Limits.Record(x.Reports.ReportPath, CExtractionLimits::WriteFailure);
  x.RemoveRunOutputs();
  x.Reports.CsvReport.Close();
  if (x.Settings.UseTemporaryFolder) x.Run.TempFolder.Release();
  EndRunProgress(progress);
  return false;
}

// Every input extracted and processed in turn, its entries added to the
// merge job's; false when an input could not be opened.
bool ExtractEachInput(CPortfolioExtractor& x, CCombineEntryArray& merge, const CRunProgress& progress) {
  bool result = true;
  for (INT_PTR i = 0; i < x.Inputs.GetSize(); ++i) {
    const CInputPortfolioDescription& input = x.Inputs[i];
    SetHostProgressDurationAndText(progress.Monitor, static_cast<ASInt32>(x.Inputs.GetSize()), u"Extracting files...",
                                   progress.MonitorData);
    SetHostProgressValueCheckCancel(progress.Monitor, static_cast<ASInt32>(i + 1), progress.MonitorData,
                                    progress.Cancel, progress.CancelData);
    WriteInputHeader(x, input.FilePath);
    x.Counters.ConvertedCount = x.Counters.NotConvertedCount = x.Counters.NotInsertableCount = 0;
    // Every input gets its own budget, whatever the ones before spent.
    x.Limits.BeginInput(InputFileSize(input.FilePath));
    CEmbeddedFileList records;
    InputOutcome outcome = ExtractInput(x, input, records);
    // An input that cannot be opened is an input the run did not do: the
    // run fails, as one failed input fails a run of separate inputs.
    if (outcome == NotOpened) result = false;
    else ProcessInput(x, input, records, outcome == Extracted, merge, progress);
    CloseInput(x);
  }
  return result;
}

// Links and attachments taken out of every extracted file, each named in
// the report first.
void RemoveLinksAndAttachmentsFromExtractedFiles(CPortfolioExtractor& x) {
  x.Reports.HtmlReport.Write(u"<div>Deleting links and attachments from the files...</div><ol>\n");
  for (INT_PTR i = 0; i < x.Run.ExtractedFiles.GetSize(); ++i) {
    CStringW item;
    item.Format(u"<li>%s</li>\n", EscapeHtml(x.Run.ExtractedFiles[i]).GetString());
    x.Reports.HtmlReport.Write(item);
    x.Reports.HtmlReport.Flush();
    RemoveLinksAndAttachmentsFromFile(x.Run.ExtractedFiles[i]);
  }
  x.Reports.HtmlReport.Write(u"</ol>\n");
}

// The load file, when asked for, lists the extracted PDFs; otherwise the
// name claimed for it is given up.
void WriteOrRemoveLoadFile(CPortfolioExtractor& x) {
  if (!x.Settings.CreateLoadFile) {
    x.Claims().Release(x.Reports.LoadFilePath);
    return;
  }
  CStringArrayW pdfs;
  for (INT_PTR i = 0; i < x.Run.ExtractedFiles.GetSize(); ++i)
    if (x.Run.ExtractedFiles[i].Right(4).CompareNoCase(u".pdf") == 0) pdfs.Add(x.Run.ExtractedFiles[i]);
  WriteLinkedFileList(x, x.Reports.LoadFilePath, pdfs, false);
}

// What the run makes of the extracted files once every input is done:
// links removed, the merge and its exports, the TIFF and text export, the
// load file. False when the merge failed.
bool FinishRunOutputs(CPortfolioExtractor& x, MergeCommand& job, const CRunProgress& progress) {
  bool result = true;
  if (x.Settings.RemoveLinksAndAttachments) RemoveLinksAndAttachmentsFromExtractedFiles(x);
  if (x.Settings.MergeOutputs && !MergeRunOutputs(x, job, progress.Monitor, progress.MonitorData)) result = false;
  if (x.Settings.ExportFilesToTiffAndText)
    ExportToTiffAndText(x, x.Run.ExtractedFiles, progress.Monitor, progress.MonitorData);
  WriteOrRemoveLoadFile(x);
  return result;
}

// A file stopped at a limit, or not written at all, leaves the run
// incomplete: false, with the limits named in the report and the log.
bool ReportLimitsMet(CPortfolioExtractor& x) {
  x.ReportLimitHits();
  if (x.Limits.Hits.GetSize() == 0) return true;
  CStringW text;
  text.Format(
      u"<p><strong>Extraction incomplete: %d file(s) were stopped at a limit or could not be written.</strong></p>\n",
      static_cast<int>(x.Limits.Hits.GetSize()));
  x.Reports.HtmlReport.Write(text);
  text.Format(u"Extraction incomplete: %d file(s) were stopped at a limit or could not be written.",
              static_cast<int>(x.Limits.Hits.GetSize()));
  if (x.Reports.CsvReport.IsOpen()) x.Reports.CsvReport.Write(QuoteCsvField(text) + u"\n");
  return false;
}

// The last lines of a text file written and the file closed: true when it
// is whole and in place. A file whose open or a write failed is closed
// already, and is not.
bool FinishTextFile(CTextFileWrite& file, std::initializer_list<CStringW> lines) {
  try {
    for (const CStringW& line : lines) file.Write(line);
    return file.Close() != 0;
  } catch (const CTextFileException&) {
    return false;
  }
}

// The report's closing lines, and both reports closed; one not written (its
// open, a write or its placing failed) is named among the run's failures.
void CloseRunReports(CPortfolioExtractor& x, time_t start) {
  CExtractionReports& r = x.Reports;
  if (!FinishTextFile(r.HtmlReport,
                      {ProcessingTimeLine(static_cast<long long>(time(nullptr) - start)), u"</body>\n", u"</html>\n"}))
    r.Failures.Add(NotWrittenText(u"The report", r.ReportPath, r.HtmlReport));
  if (!FinishTextFile(r.CsvReport, {}))
    r.Failures.Add(NotWrittenText(u"The report", GetReportTwinPath(r.ReportPath), r.CsvReport));
}

// The reports, listings and load files not written are logged, and fail
// the run; the files extracted are whole and stay.
bool ReportsWritten(const CPortfolioExtractor& x) {
  for (INT_PTR i = 0; i < x.Reports.Failures.GetSize(); ++i) LogLine(x.Reports.Failures[i]);
  if (!x.Reports.Failures.IsEmpty()) FlushLog();
  return x.Reports.Failures.IsEmpty();
}

}  // namespace

void WriteInputHeader(CPortfolioExtractor& x, const CStringW& inputPath) {
  LogSeparator();
  LogTime(u"Start processing at");
  LogValue(u"Processing portfolio", inputPath);
  FlushLog();
  x.Reports.HtmlReport.Write(FormatLink(u"<ul><li>Input PDF Package / File: <a href=\"%s\">%s</a></li>\n", inputPath));
  CStringW size;
  size.Format(u"<li>File size: %llu Bytes</li>\n", static_cast<unsigned long long>(InputFileSize(inputPath)));
  x.Reports.HtmlReport.Write(size);
}

bool WriteCoverPage(CPortfolioExtractor& x) {
  if (x.Inputs.IsEmpty()) return false;
  CStringW path = x.Settings.OutputFolder + u"CoverPage.htm";
  COutputNameClaims& claims = x.Claims();
  claims.ClaimFileName(path);
  CTextFileWrite page;
  if (!page.Open(path, CTextFileBase::UTF_8)) {
    claims.Release(path);
    return false;
  }
  page.Write(
      u"<html><head><title></title><style media=\"screen\" "
      u"type=\"text/css\">body{font-size:medium;font-family:\"Arial\";}h2{padding:20px;background:#f2f2f2;}</style></"
      u"head>\n");
  page.Write(u"<body>\n");
  page.Write(u"<h2>Tessaril Job Cover Page</h2>\n");
  page.Write(u"<p><ul>\n");
  ReportFacts facts = GetReportFacts();
  const std::pair<const char16_t*, const CStringW*> lines[] = {
      {u"<li>Processing Date: %s</li>", &facts.m_date},
      {u"<li>User Name: %s</li>", &facts.m_user},
      {u"<li>Computer Name: %s</hli>", &facts.m_computer},
      {u"<li>Adobe Acrobat Version: %s</li>", &facts.m_hostVersion},
      {u"<li>Software Build Date: %s</li>", &facts.m_buildDate},
  };
  for (const auto& [pattern, value] : lines) {
    CStringW text;
    text.Format(pattern, EscapeHtml(*value).GetString());
    page.Write(text);
  }
  page.Write(u"</ul></p>\n");
  page.Write(u"<h4>Input File(s):</h4><ol>\n");
  for (INT_PTR i = 0; i < x.Inputs.GetSize(); ++i)
    page.Write(FormatLink(u"<li><a href=\"%s\">%s</a></li>", x.Inputs[i].FilePath));
  page.Write(FormatLink(u"</ol><h4>Output Folder: <a href=\"%s\">%s</a></h4>\n", x.Settings.OutputFolder));
  page.Write(u"</body>\n");
  page.Write(u"</html>\n");
  page.Close();
  bool saved = false;
  return SaveReportAsPdf(x.GetRun(), path, true, saved) && saved;
}

bool ExtractPortfolios(CPortfolioExtractor& x) {
  if (x.Settings.ProcessSeparately) return ExtractPortfoliosSeparately(x);
  if (x.Inputs.IsEmpty()) return false;
  // Without an output folder the files would land wherever the process
  // happens to run.
  CStringW folder = x.Settings.OutputFolder;
  if (folder.Trim().IsEmpty()) return false;
  x.ResetRun();
  time_t start = time(nullptr);
  if (x.Settings.CreateCoverPage) WriteCoverPage(x);
  if (x.Settings.MinimizeHost) MinimizeHostWindow();
  const CRunProgress progress = BeginRunProgress(x);

  x.OpenReports();
  MergeCommand job;
  bool result = true;
  if (!x.Reports.HtmlReport.IsOpen()) return FailWithoutReport(x, progress);
  DURING
    if (!ExtractEachInput(x, job.Inputs, progress)) result = false;
    if (!FinishRunOutputs(x, job, progress)) result = false;
    HANDLER
    result = false;
    if (IsUserCancel(ERRORCODE)) x.Run.RunCancelled = true;
  END_HANDLER
  if (!ReportLimitsMet(x)) result = false;
  // A run that failed leaves no output that could pass for a whole one; a
  // run the user stopped keeps what it finished, as a stopped split does.
  if (!result && !x.Run.RunCancelled) x.RemoveRunOutputs();

  if (x.Settings.UseTemporaryFolder) DeleteRunFiles(x, progress.Monitor, progress.MonitorData);
  EndRunProgress(progress);
  CloseRunReports(x, start);
  if (!ReportsWritten(x)) result = false;
  LogTime(u"Processing completed");
  if (x.Settings.OpenMergedDocument && result && !job.Output.OutputFilePath.IsEmpty()) {
    OpenDocumentInViewer(job.Output.OutputFilePath);
    PumpPendingMessages(nullptr);
  }
  return result;
}

CStringW ProcessingTimeLine(long long seconds) {
  if (seconds < 0) seconds = 0;
  CStringW line;
  line.Format(u"<div>Processing time: %02lld hours, %02d minutes, %02d seconds. </div>", seconds / 3600,
              static_cast<int>((seconds / 60) % 60), static_cast<int>(seconds % 60));
  return line;
}

namespace {

// The summary's head: the inputs' count, the output folder, the date and
// the user.
void WriteSummaryHeader(const CPortfolioExtractor& x, CTextFileWrite& summary) {
  summary.Write(u"<html>\n<head>\n");
  summary.Write(u"<title>Tessaril&#153; Processing Report</title>");
  summary.Write(
      u"<style TYPE=\"text/css\">body {font: 10pt arial } h2 {font: 12pt arial; font-weight: "
      u"bold}</style><BODY>\n");
  CStringW text;
  text.Format(
      u"<h1>Tessaril&#153; Processing Report For Multiple Input Files</h1><h2>Total Number of PDF Portfolios "
      u"Processed: %d<br/>Output Folder: %s<br/>\n",
      static_cast<int>(x.Inputs.GetSize()), EscapeHtml(x.Settings.OutputFolder).GetString());
  summary.Write(text);
  text.Format(u"Processing Date: %s<br />", EscapeHtml(Now(u"%c")).GetString());
  summary.Write(text);
  text.Format(u"User Name: %s</h2>", EscapeHtml(GetUserNameString()).GetString());
  summary.Write(text);
  summary.Write(u"<dl>\n");
}

// The sub-run of one input into a folder of its own, with its lines in
// the summary; false when it failed.
bool ExtractOneInputSeparately(CPortfolioExtractor& x, INT_PTR i, CPortfolioExtractor& copy, CTextFileWrite& summary) {
  bool result = true;
  CStringW text;
  text.Format(u"<dt><a href=\"%s\">%d. Input file: %s</a></dt><br />\n",
              EscapeHtml(FileUriFromPath(x.Inputs[i].FilePath)).GetString(), static_cast<int>(i + 1),
              EscapeHtml(x.Inputs[i].FilePath).GetString());
  summary.Write(text);
  copy.Inputs.RemoveAll();
  copy.Inputs.Add(x.Inputs[i]);
  CStringW name = GetFileNameWithoutExt(x.Inputs[i].FilePath);
  copy.Settings.OutputFolder = x.Settings.OutputFolder + name + kPathSeparator;
  // Made here, under a name no run beside this one has taken.
  MakeUniqueFolderName(copy.Settings.OutputFolder);
  copy.Settings.MergedDocumentName.Format(u"%s %s", name.GetString(), x.Settings.MergedDocumentName.GetString());
  copy.Settings.CreateCoverPage = copy.Settings.ProcessSeparately = copy.Settings.OpenMergedDocument = false;
  // Every sub-run counts: one failed input fails the job; a folder it
  // left empty goes.
  if (!ExtractPortfolios(copy)) {
    result = false;
    ReleaseFolderName(copy.Settings.OutputFolder);
  }
  x.Reports.Failures.Append(copy.Reports.Failures);
  x.Counters.FileCount += copy.Counters.FileCount;
  x.Counters.AttachmentCount += copy.Counters.AttachmentCount;
  x.Counters.RemovedCount += copy.Counters.RemovedCount;
  summary.Write(FormatLink(u"<dd><a href=\"%s\">Output folder: %s</a></dd>\n", copy.Settings.OutputFolder));
  summary.Write(FormatLink(u"<dd><a href=\"%s\">Processing report: %s</a></dd>\n", copy.Reports.ReportPath));
  text.Format(u"<dd>Total number of processed files: %d</dd>\n", copy.Counters.FileCount);
  summary.Write(text);
  text.Format(u"<dd>Total number of extracted attachments: %d</dd><br />\n", copy.Counters.AttachmentCount);
  summary.Write(text);
  if (copy.Counters.RemovedCount > 0) {
    text.Format(u"<dd>The extraction failed: %d extracted file(s) have been removed (the reports stay).</dd><br />\n",
                copy.Counters.RemovedCount);
    summary.Write(text);
  }
  summary.Flush();
  return result;
}

}  // namespace

bool ExtractPortfoliosSeparately(CPortfolioExtractor& x) {
  CStringW folder = x.Settings.OutputFolder;
  if (x.Inputs.IsEmpty() || folder.Trim().IsEmpty()) return false;
  x.ResetRun();
  if (x.Settings.CreateCoverPage) WriteCoverPage(x);
  x.Reports.ReportPath = x.Settings.OutputFolder + u"Processing Report.htm";
  COutputNameClaims& claims = x.Claims();
  claims.ClaimFileName(x.Reports.ReportPath);
  CTextFileWrite summary;
  if (!summary.Open(x.Reports.ReportPath, CTextFileBase::UTF_8)) {
    claims.Release(x.Reports.ReportPath);
    x.Reports.Failures.Add(NotWrittenText(u"The report", x.Reports.ReportPath, summary));
    ReportsWritten(x);
    return false;
  }
  WriteSummaryHeader(x, summary);
  bool result = true;
  for (INT_PTR i = 0; i < x.Inputs.GetSize(); ++i) {
    CPortfolioExtractor copy(x);
    if (!ExtractOneInputSeparately(x, i, copy, summary)) result = false;
    // A cancel ends the job, not only the input it came in.
    if (copy.Run.RunCancelled) {
      x.Run.RunCancelled = true;
      break;
    }
  }
  if (!FinishTextFile(summary, {u"</dl></body>\n", u"</html>\n"})) {
    // The sub-runs logged their own failures; this one is the summary's.
    const CStringW failed = NotWrittenText(u"The report", x.Reports.ReportPath, summary);
    x.Reports.Failures.Add(failed);
    LogLine(failed);
    FlushLog();
  }
  return result && x.Reports.Failures.IsEmpty();
}
