#include "portfolio/ExtractionRun.h"

#include <cstring>
#include <ctime>
#include <filesystem>

#include "common/ActivityLog.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/MD5.h"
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
#include "portfolio/PortfolioExtractor.h"
#include "portfolio/RenameFiles.h"
#include "portfolio/TiffTextExport.h"
#include "reports/HtmlReportFile.h"
#include "reports/ProcessingReport.h"
#include "reports/XLSReportWriter.h"
#include "win/FsPath.h"

namespace {

CStringW Now(const char* pattern) { return ToWide(CTime::GetCurrentTime().Format(pattern)); }

// The pattern given the path's file URI and the path, both escaped: a name
// holding "<", "&" or "#" can neither add mark-up nor cut its link short.
CStringW FormatLink(const char16_t* pattern, const CStringW& path) {
  CStringW text;
  text.Format(pattern, EscapeHtml(FileUriFromPath(path)).GetString(), EscapeHtml(path).GetString());
  return text;
}

// The text of a host error.
CStringA CurrentErrorText(ASErrorCode code) {
  char buffer[512] = {0};
  ASGetErrorString(code, buffer, sizeof buffer);
  return CStringA(buffer);
}

void WriteMergeMessage(const CStringW& message, intptr_t report) {
  WriteMergeMessageItem(&message, reinterpret_cast<CTextFileWrite*>(report));
}

uint64_t InputFileSize(const CStringW& path) {
  std::error_code error;
  uintmax_t bytes = std::filesystem::file_size(FsPathFromWin(path), error);
  return error ? 0 : static_cast<uint64_t>(bytes);
}

enum InputOutcome { NotOpened, NotExtracted, Extracted };

// The extraction of one input: open it, extract its attachments, expand
// archives and messages, rename the files, and save the input itself as the
// first-level file unless it is a portfolio's cover sheet.
InputOutcome ExtractInput(CPortfolioExtractor& x, const CInputPortfolioDescription& input,
                          CEmbeddedFileList& records) {
  CAcrobatDoc doc;
  if (!doc.OpenDocument(input.FilePath)) {
    x.HtmlReport.Write(u"<h3>Error occured while trying to process this PDF document.</h3>\n");
    LogLineW(CStringW(u"Input file could not be opened: ") + input.FilePath);
    return NotOpened;
  }
  bool ok = ExtractAttachments(doc, ToNarrow(x.ExtractionFolder), x.ExtractNestedAttachments, input.SelectedItems,
                               records, &x.Limits);
  x.ReportLimitHits();
  if (x.ExpandArchivesAndMessages) {
    void* monitorData = nullptr;
    ProgressMonitor monitor = AVAppGetDocProgressMonitor(&monitorData);
    ExpandCompoundFiles(x, records, x.HtmlReport, monitor, monitorData);
  }
  if (x.RenameOptions.NumberFiles || x.RenameOptions.RenameByFields)
    RenameExtractedFiles(x, records, x.RenameOptions, true, nullptr, nullptr);
  bool coverSheet = doc.HasEmbeddedFiles() && doc.GetPageCount() <= 1;
  if (!coverSheet) {
    CStringW copy = x.ExtractionFolder;
    if (copy.Right(1) != u"\\" && copy.Right(1) != u"/") copy += kPathSeparator;
    copy += GetFileName(input.FilePath);
    // Claimed, not merely found free: a run beside this one extracting an
    // input of the same name into the folder keeps its copy.
    COutputNameClaims claims;
    claims.ClaimFileName(copy);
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
    HostPath saved(nullptr, hit == CExtractionLimits::NoLimit ? doc.SaveWithParams(copy) : nullptr);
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
    if (saved) {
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
    } else if (hit == CExtractionLimits::NoLimit) {
      x.Limits.Record(copy, CExtractionLimits::WriteFailure);
    }
    if (!saved) claims.Release(copy);
  }
  x.ReportLimitHits();
  doc.Close();
  // Whatever the rest of the run does with them, these were written.
  for (INT_PTR i = 0; i < records.GetSize(); ++i) {
    x.RunOutputs.Add(records[i].Path);
    CEmbeddedFileList below;
    records[i].CollectDescendants(below);
    for (INT_PTR k = 0; k < below.GetSize(); ++k) x.RunOutputs.Add(below[k].Path);
  }
  return ok ? Extracted : NotExtracted;
}

// The end of one input's report: its table closed and its conversion,
// insertion and duplicate counts.
void CloseInput(CPortfolioExtractor& x) {
  CStringW text;
  x.HtmlReport.Write(u"</table>\n");
  text.Format(u"<p><strong>Number of non-PDF attachments converted into PDF format: %d<br />\n", x.ConvertedCount);
  x.HtmlReport.Write(text);
  text.Format(u"Number of non-PDF attachments not converted into PDF format: %d<br />\n", x.NotConvertedCount);
  x.HtmlReport.Write(text);
  text.Format(
      u"Number of attachments that cannot be inserted into output document(s) due to security or format "
      u"restrictions: %d<br />\n",
      x.NotInsertableCount);
  x.HtmlReport.Write(text);
  text.Format(u"Number of skipped duplicate attachments: %d</strong></p>\n", x.DuplicateCount);
  x.HtmlReport.Write(text);
  x.HtmlReport.Write(u"</ul>\n");
  // The next input's extraction or the merge may take long: both reports
  // are written out here.
  x.HtmlReport.Flush();
  x.CsvReport.Flush();
}

// The records of one input: its metadata listings (CSV and XML) opened,
// its file and attachment counts reported and logged, and each first-level
// file processed in turn.
void ProcessInput(CPortfolioExtractor& x, const CInputPortfolioDescription& input, CEmbeddedFileList& records,
                  bool extracted, CCombineEntryArray& merge, ProgressMonitor monitor, void* monitorData,
                  HostCancelProc cancel, void* cancelData) {
  CExtractionWalk walk;
  walk.Extractor = &x;
  walk.Input = &input;
  walk.MergeInputs = &merge;
  walk.Monitor = monitor;
  walk.MonitorData = monitorData;
  walk.Cancel = cancel;
  walk.CancelData = cancelData;
  if (records.GetSize() > 0) CollectFieldNames(records, walk.Columns);
  walk.Columns.Add(kSequenceIdField);
  walk.Columns.Add(kFileIdField);
  CXLSReportWriter csv, xml;
  csv.m_format = CXLSReportWriter::FormatCsv;
  xml.m_format = CXLSReportWriter::FormatXml;
  xml.m_autoLinks = xml.m_relativeLinks = true;
  CStringW base = x.RunOutputFolder + GetFileName(input.FilePath);
  CStringW csvPath = base + u".report.csv", xmlPath = base + u".report.xml";
  if (x.OpenMetadataListing(csvPath, walk.Columns, csv)) walk.CsvListing = &csv;
  if (x.OpenMetadataListing(xmlPath, walk.Columns, xml)) walk.XmlListing = &xml;
  if (extracted) {
    int n = static_cast<int>(records.GetSize());
    int a = 0;
    if (x.ExtractNestedAttachments) {
      for (INT_PTR i = 0; i < records.GetSize(); ++i) {
        CEmbeddedFileList below;
        records[i].CollectDescendants(below);
        a += static_cast<int>(below.GetSize());
      }
    }
    x.FileCount += n;
    x.AttachmentCount += a;
    CStringW text;
    x.HtmlReport.Write(u"<p>");
    text.Format(u"Total number of extracted files (first level files plus attachments): %d<br />", n + a);
    x.HtmlReport.Write(text);
    text.Format(u"Number of extracted files: %d<br />", n);
    x.HtmlReport.Write(text);
    text.Format(u"Number of extracted attachments: %d<br />", a);
    x.HtmlReport.Write(text);
    x.HtmlReport.Write(u"</p>");
    x.HtmlReport.Write(
        u"<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\"><tr><th>Filename</th><th>Original "
        u"Filename</th><th>Description</th><th>Created</th><th>Modified</th><th>File Size</th><th>MD5 "
        u"Hash</th><th>Num Attachments</th></tr>");
    LogNumber("Number of extracted files", n);
    LogNumber("Number of extracted attachments", a);
    FlushLog();
    SetHostProgressDurationAndText(monitor, n + a, u"Processing files...", monitorData);
    for (INT_PTR i = 0; i < records.GetSize(); ++i) ProcessFirstLevelRecord(walk, records[i]);
  }
}

// The merged document of the run and its text and TIFF exports. False when
// the merge failed.
bool MergeRunOutputs(CPortfolioExtractor& x, MergeCommand& job, ProgressMonitor monitor, void* monitorData) {
  x.MergedDocumentPath = x.RunOutputFolder + x.MergedDocumentName;
  // Claimed before the merge, which takes a while: a run beside this one
  // merging into the folder keeps its document.
  COutputNameClaims claims;
  claims.ClaimFileName(x.MergedDocumentPath);
  x.SaveMergedDocument = true;
  job.Feedback.Monitor = monitor;
  job.Feedback.MonitorClientData = monitorData;
  job.Output.OpenInViewer = false;
  job.Output.SaveToFile = x.SaveMergedDocument;
  job.Output.OutputFilePath = x.MergedDocumentPath;
  job.Output.CreateDocumentIndexFile = true;
  job.Pages.FlattenForms = true;
  job.Feedback.MessageProc = WriteMergeMessage;
  job.Feedback.MessageUserData = reinterpret_cast<intptr_t>(&x.HtmlReport);
  x.HtmlReport.Write(u"<h3>Merging Files:</h3><ul>\n");
  bool merged = false;
  ASErrorCode failure = 0;
  DURING
    merged = job.Run(false);
  HANDLER
    failure = ERRORCODE;
  END_HANDLER
  if (merged) {
    x.RunOutputs.Add(x.MergedDocumentPath);
    x.RunOutputs.Add(x.MergedDocumentPath + u".DocPageIndex.txt");
    PumpPendingMessages(nullptr);
    if (x.ConvertMergedToText) ExportMergedToText(x, x.MergedDocumentPath, x.RunOutputFolder);
    if (x.ConvertMergedToTiff) ExportMergedToTiff(x, x.MergedDocumentPath, x.RunOutputFolder);
  } else {
    claims.Release(x.MergedDocumentPath);
  }
  if (!merged && x.ShowMergeErrors) {
    CStringA text;
    text.Format("An error occured while merging documents: %s",
                failure ? CurrentErrorText(failure).GetString() : "");
    AVAlertNote(text);
  }
  x.HtmlReport.Write(u"</ul>");
  if (job.Report.Messages.GetSize() > 0) {
    x.HtmlReport.Write(u"<hr><strong>The following errors occured while merging documents:</strong>\n<ol>\n");
    for (INT_PTR i = 0; i < job.Report.Messages.GetSize(); ++i) {
      CStringW item;
      item.Format(u"<li>%s</li>\n", EscapeHtml(job.Report.Messages[i]).GetString());
      x.HtmlReport.Write(item);
    }
    x.HtmlReport.Write(u"</ol><hr>\n");
  }
  return merged;
}

// The end of the run: the temporary folder and the expansion folders go.
void DeleteRunFiles(CPortfolioExtractor& x, ProgressMonitor monitor, void* monitorData) {
  int count = static_cast<int>(x.ExtractedFiles.GetSize());
  SetHostProgressDurationAndText(monitor, count, u"Deleting temporary files...", monitorData);
  SetHostProgressValue(monitor, count / 2, monitorData);
  PumpPendingMessages(nullptr);
  x.HtmlReport.Write(u"<div>Deleting temporary files...</div>\n");
  x.TempFolder.Release();
  CleanTempFolder();
  x.HtmlReport.Write(u"<div>Deleting compound files...</div>\n");
  CStringArrayW failed;
  for (INT_PTR i = 0; i < x.CompoundFolders.GetSize(); ++i) {
    const CStringW& item = x.CompoundFolders[i];
    // Inside the temporary folder it is already gone with it.
    if (!FileExists(item) && !IsFolder(item)) continue;
    if (!DeleteFolderTree(item)) failed.Add(item);
  }
  x.CompoundFolders.RemoveAll();
  if (failed.GetSize() > 0) {
    x.HtmlReport.Write(u"<hr><strong>The following files could not be deleted after processing:</strong>\n<ol>\n");
    for (INT_PTR i = 0; i < failed.GetSize(); ++i) {
      CStringW item;
      item.Format(u"<li>%s</li>\n", EscapeHtml(failed[i]).GetString());
      x.HtmlReport.Write(item);
    }
    x.HtmlReport.Write(u"</ol><hr>\n");
  } else {
    x.HtmlReport.Write(u"<hr>All temporary files have been successfully deleted after processing.<hr>\n");
  }
}

}  // namespace

void WriteInputHeader(CPortfolioExtractor& x, const CStringW& inputPath) {
  LogSeparator();
  LogTime("Start processing at");
  LogValue("Processing portfolio", ToNarrow(inputPath));
  FlushLog();
  x.HtmlReport.Write(FormatLink(u"<ul><li>Input PDF Package / File: <a href=\"%s\">%s</a></li>\n", inputPath));
  CStringW size;
  size.Format(u"<li>File size: %llu Bytes</li>\n", static_cast<unsigned long long>(InputFileSize(inputPath)));
  x.HtmlReport.Write(size);
}

bool WriteCoverPage(CPortfolioExtractor& x) {
  if (x.Inputs.IsEmpty()) return false;
  CStringW path = x.OutputFolder + u"CoverPage.htm";
  COutputNameClaims claims;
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
  const std::pair<const char16_t*, const CString*> lines[] = {
      {u"<li>Processing Date: %s</li>", &facts.m_date},
      {u"<li>User Name: %s</li>", &facts.m_user},
      {u"<li>Computer Name: %s</hli>", &facts.m_computer},
      {u"<li>Adobe Acrobat Version: %s</li>", &facts.m_hostVersion},
      {u"<li>Software Build Date: %s</li>", &facts.m_buildDate},
  };
  for (const auto& [pattern, value] : lines) {
    CStringW text;
    text.Format(pattern, EscapeHtml(ToWide(*value)).GetString());
    page.Write(text);
  }
  page.Write(u"</ul></p>\n");
  page.Write(u"<h4>Input File(s):</h4><ol>\n");
  for (INT_PTR i = 0; i < x.Inputs.GetSize(); ++i)
    page.Write(FormatLink(u"<li><a href=\"%s\">%s</a></li>", x.Inputs[i].FilePath));
  page.Write(FormatLink(u"</ol><h4>Output Folder: <a href=\"%s\">%s</a></h4>\n", x.OutputFolder));
  page.Write(u"</body>\n");
  page.Write(u"</html>\n");
  page.Close();
  bool saved = false;
  return SaveReportAsPdf(path, true, saved) && saved;
}

bool ExtractPortfolios(CPortfolioExtractor& x) {
  if (x.ProcessSeparately) return ExtractPortfoliosSeparately(x);
  if (x.Inputs.IsEmpty()) return false;
  // Without an output folder the files would land wherever the process
  // happens to run.
  CStringW folder = x.OutputFolder;
  if (folder.Trim().IsEmpty()) return false;
  x.ResetRun();
  time_t start = time(nullptr);
  if (x.CreateCoverPage) WriteCoverPage(x);
  if (x.MinimizeHost) MinimizeHostWindow();

  void* monitorData = nullptr;
  ProgressMonitor monitor = AVAppGetDocProgressMonitor(&monitorData);
  void* cancelData = nullptr;
  HostCancelProc cancel = AVAppGetCancelProc(&cancelData);
  if (monitor && monitor->beginOperation) monitor->beginOperation(monitorData);
  SetHostProgressDurationAndText(monitor, static_cast<ASInt32>(x.Inputs.GetSize()), u"Initializing...", monitorData);
  SetHostProgressValue(monitor, 0, monitorData);

  x.OpenReports();
  MergeCommand job;
  bool result = true;
  // Nothing can be reported where the report cannot be written (a folder
  // that is read-only, or missing and not creatable): the run fails before
  // it extracts anything.
  if (!x.HtmlReport.IsOpen()) {
    CStringW line;
    line.Format(u"Cannot create the extraction report: %s", x.ReportPath.GetString());
    LogLineW(line);
    FlushLog();
    x.Limits.Record(x.ReportPath, CExtractionLimits::WriteFailure);
    x.RemoveRunOutputs();
    x.CsvReport.Close();
    if (x.UseTemporaryFolder) x.TempFolder.Release();
    if (monitor && monitor->endOperation) monitor->endOperation(monitorData);
    return false;
  }
  DURING
    for (INT_PTR i = 0; i < x.Inputs.GetSize(); ++i) {
      const CInputPortfolioDescription& input = x.Inputs[i];
      SetHostProgressDurationAndText(monitor, static_cast<ASInt32>(x.Inputs.GetSize()), u"Extracting files...",
                                     monitorData);
      SetHostProgressValueCheckCancel(monitor, static_cast<ASInt32>(i + 1), monitorData, cancel, cancelData);
      WriteInputHeader(x, input.FilePath);
      x.ConvertedCount = x.NotConvertedCount = x.NotInsertableCount = 0;
      // Every input gets its own budget, whatever the ones before spent.
      x.Limits.BeginInput(InputFileSize(input.FilePath));
      CEmbeddedFileList records;
      InputOutcome outcome = ExtractInput(x, input, records);
      // An input that cannot be opened is an input the run did not do: the
      // run fails, as one failed input fails a run of separate inputs.
      if (outcome == NotOpened) result = false;
      else
        ProcessInput(x, input, records, outcome == Extracted, job.Inputs, monitor, monitorData, cancel, cancelData);
      CloseInput(x);
    }
    if (x.RemoveLinksAndAttachments) {
      x.HtmlReport.Write(u"<div>Deleting links and attachments from the files...</div><ol>\n");
      for (INT_PTR i = 0; i < x.ExtractedFiles.GetSize(); ++i) {
        CStringW item;
        item.Format(u"<li>%s</li>\n", EscapeHtml(x.ExtractedFiles[i]).GetString());
        x.HtmlReport.Write(item);
        x.HtmlReport.Flush();
        RemoveLinksAndAttachmentsFromFile(x.ExtractedFiles[i]);
      }
      x.HtmlReport.Write(u"</ol>\n");
    }
    if (x.MergeOutputs && !MergeRunOutputs(x, job, monitor, monitorData)) result = false;
    if (x.ExportFilesToTiffAndText) ExportToTiffAndText(x, x.ExtractedFiles, monitor, monitorData);
    if (x.CreateLoadFile) {
      CStringArrayW pdfs;
      for (INT_PTR i = 0; i < x.ExtractedFiles.GetSize(); ++i)
        if (x.ExtractedFiles[i].Right(4).CompareNoCase(u".pdf") == 0) pdfs.Add(x.ExtractedFiles[i]);
      WriteLinkedFileList(x, x.LoadFilePath, pdfs, false);
    } else {
      DeleteFileLongPath(x.LoadFilePath);
    }
  HANDLER
    result = false;
    if (IsUserCancel(ERRORCODE)) x.RunCancelled = true;
  END_HANDLER
  // A file stopped at a limit, or not written at all, leaves the run
  // incomplete: it fails, with the limits named in the report and the log.
  x.ReportLimitHits();
  if (x.Limits.Hits.GetSize() > 0) {
    result = false;
    CStringW text;
    text.Format(u"<p><strong>Extraction incomplete: %d file(s) were stopped at a limit or could not be written.</strong></p>\n",
                static_cast<int>(x.Limits.Hits.GetSize()));
    x.HtmlReport.Write(text);
  }
  // A run that failed leaves no output that could pass for a whole one; a
  // run the user stopped keeps what it finished, as a stopped split does.
  if (!result && !x.RunCancelled) x.RemoveRunOutputs();

  if (x.UseTemporaryFolder) DeleteRunFiles(x, monitor, monitorData);
  if (monitor && monitor->endOperation) monitor->endOperation(monitorData);

  x.HtmlReport.Write(ProcessingTimeLine(static_cast<long long>(time(nullptr) - start)));
  x.HtmlReport.Write(u"</body>\n");
  x.HtmlReport.Write(u"</html>\n");
  x.HtmlReport.Close();
  x.CsvReport.Close();
  LogTime("Processing completed");
  if (x.OpenMergedDocument && result && !job.Output.OutputFilePath.IsEmpty()) {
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

bool ExtractPortfoliosSeparately(CPortfolioExtractor& x) {
  CStringW folder = x.OutputFolder;
  if (x.Inputs.IsEmpty() || folder.Trim().IsEmpty()) return false;
  x.ResetRun();
  if (x.CreateCoverPage) WriteCoverPage(x);
  x.ReportPath = x.OutputFolder + u"Processing Report.htm";
  COutputNameClaims claims;
  claims.ClaimFileName(x.ReportPath);
  CTextFileWrite summary;
  if (!summary.Open(x.ReportPath, CTextFileBase::UTF_8)) {
    claims.Release(x.ReportPath);
    return false;
  }
  summary.Write(u"<html>\n<head>\n");
  summary.Write(u"<title>Tessaril&#153; Processing Report</title>");
  summary.Write(
      u"<style TYPE=\"text/css\">body {font: 10pt arial } h2 {font: 12pt arial; font-weight: "
      u"bold}</style><BODY>\n");
  CStringW text;
  text.Format(
      u"<h1>Tessaril&#153; Processing Report For Multiple Input Files</h1><h2>Total Number of PDF Portfolios "
      u"Processed: %d<br/>Output Folder: %s<br/>\n",
      static_cast<int>(x.Inputs.GetSize()), EscapeHtml(x.OutputFolder).GetString());
  summary.Write(text);
  text.Format(u"Processing Date: %s<br />", EscapeHtml(Now("%c")).GetString());
  summary.Write(text);
  text.Format(u"User Name: %s</h2>", EscapeHtml(ToWide(GetUserNameString())).GetString());
  summary.Write(text);
  summary.Write(u"<dl>\n");

  bool result = true;
  for (INT_PTR i = 0; i < x.Inputs.GetSize(); ++i) {
    CPortfolioExtractor copy(x);
    text.Format(u"<dt><a href=\"%s\">%d. Input file: %s</a></dt><br />\n",
                EscapeHtml(FileUriFromPath(x.Inputs[i].FilePath)).GetString(), static_cast<int>(i + 1),
                EscapeHtml(x.Inputs[i].FilePath).GetString());
    summary.Write(text);
    copy.Inputs.RemoveAll();
    copy.Inputs.Add(x.Inputs[i]);
    CStringW name = GetFileNameWithoutExt(x.Inputs[i].FilePath);
    copy.OutputFolder = x.OutputFolder + name + kPathSeparator;
    // Made here, under a name no run beside this one has taken.
    MakeUniqueFolderName(copy.OutputFolder);
    copy.MergedDocumentName.Format(u"%s %s", name.GetString(), x.MergedDocumentName.GetString());
    copy.CreateCoverPage = copy.ProcessSeparately = copy.OpenMergedDocument = false;
    // Every sub-run counts: one failed input fails the job; a folder it
    // left empty goes.
    if (!ExtractPortfolios(copy)) {
      result = false;
      ReleaseFolderName(copy.OutputFolder);
    }
    x.FileCount += copy.FileCount;
    x.AttachmentCount += copy.AttachmentCount;
    summary.Write(FormatLink(u"<dd><a href=\"%s\">Output folder: %s</a></dd>\n", copy.OutputFolder));
    summary.Write(FormatLink(u"<dd><a href=\"%s\">Processing report: %s</a></dd>\n", copy.ReportPath));
    text.Format(u"<dd>Total number of processed files: %d</dd>\n", copy.FileCount);
    summary.Write(text);
    text.Format(u"<dd>Total number of extracted attachments: %d</dd><br />\n", copy.AttachmentCount);
    summary.Write(text);
    summary.Flush();
    // A cancel ends the job, not only the input it came in.
    if (copy.RunCancelled) {
      x.RunCancelled = true;
      break;
    }
  }
  summary.Write(u"</dl></body>\n");
  summary.Write(u"</html>\n");
  summary.Close();
  return result;
}
