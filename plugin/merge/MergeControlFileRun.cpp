// Running the jobs of a parsed merge control file with one processing
// report for the whole file.
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/SystemUtils.h"
#include "common/UniqueNames.h"
#include "common/ProgressMonitor.h"
#include "merge/MergeControlFile.h"
#include "merge/MergeOutputSafety.h"
#include "reports/HtmlReportFile.h"

namespace {

CStringW YesNo(bool flag) { return flag ? CStringW(u"Yes") : CStringW(u"No"); }

CStringW Line(const char16_t* format, const CStringW& value) {
  CStringW text;
  text.Format(format, value.GetString());
  return text;
}

void WriteJobSettings(CHtmlReportFile& report, const MergeCommand& job) {
  CStringArrayW lines;
  lines.Add(Line(u"Merging mode: %s", ToWide(job.GetMergeModeName())));
  lines.Add(Line(u"Overwrite existing files: %s", YesNo(job.OverwriteExistingFiles)));
  lines.Add(Line(u"Create table of contents: %s", YesNo(job.CreateTOC)));
  lines.Add(Line(u"Bookmark each input file: %s", YesNo(job.BookmarkEachFile)));
  lines.Add(Line(u"Pad to even pages: %s", YesNo(job.PadToEvenPages)));
  if (job.MergeMode == 1) lines.Add(Line(u"Duplicate pages if not enough: %s", YesNo(job.DuplicatePages)));
  report.WriteBulletList(lines);
}

// The inputs as a numbered list; a missing one is an error standing
// before the list.
void WriteJobInputs(CHtmlReportFile& report, const MergeCommand& job) {
  CStringArrayW lines;
  for (INT_PTR i = 0; i < job.Inputs.GetSize(); ++i) {
    const CCombineEntry& entry = job.Inputs[i];
    if (entry.InputDocument.IsEmpty()) continue;
    CStringW line;
    if (job.MergeMode == 1)
      line.Format(u"Input file: %s, Pages: %s - %s, Num. pages to interleave: %d", entry.InputDocument.GetString(),
                  entry.StartPageExpression.GetString(), entry.LastPageExpression.GetString(),
                  entry.NumPagesPerInsert);
    else
      line.Format(u"Input file: %s, Pages: %s - %s", entry.InputDocument.GetString(),
                  entry.StartPageExpression.GetString(), entry.LastPageExpression.GetString());
    lines.Add(line);
    if (!FileExists(entry.InputDocument))
      report.WriteError(Line(u"Document doest not exist: %s", entry.InputDocument));
  }
  report.WriteNumberedList(lines);
}

// Every file the jobs read, the files of folder inputs included, as they
// stand before the first job writes anything.
void CollectRunInputs(const CMergeControlFile& file, CMergeInputSet& inputs) {
  for (INT_PTR i = 0; i < file.Commands.GetSize(); ++i) {
    const MergeCommand& job = *file.Commands[i];
    for (INT_PTR k = 0; k < job.Inputs.GetSize(); ++k) {
      const CCombineEntry& entry = job.Inputs[k];
      inputs.Add(entry.InputDocument);
      if (entry.InputDocument.IsEmpty() || !IsFolder(entry.InputDocument)) continue;
      CStringArrayW files;
      FindFilesRecursive(entry.InputDocument, entry.UsePDFOnly ? u"PDF" : u"*", files, entry.IncludeSubfolders);
      inputs.AddAll(files);
    }
    inputs.Add(job.TOCCoverPageFile);
  }
}

}  // namespace

bool RunMergeControlFile(CMergeControlFile& file, CProgressMonitorWrapper* monitor) {
  const int count = static_cast<int>(file.Commands.GetSize());
  if (count == 0) return false;
  CMergeInputSet runInputs;
  CollectRunInputs(file, runInputs);
  // The names the jobs take: overwriting replaces what stood there before
  // the run, never an output of an earlier job.
  COutputNameClaims claims;
  CHtmlReportFile report;
  if (file.CreateReport) {
    if (file.FirstOutputFolder.IsEmpty()) {
      CString documents;
      GetDocumentsFolder(documents);
      file.FirstOutputFolder = ToWide(documents);
      AddTrailingSlash(file.FirstOutputFolder);
    }
    if (file.ReportFilePath.IsEmpty()) {
      CreateControlFileReport(file.FirstOutputFolder, report, file.ReportFilePath);
    } else {
      // Never written over a file the jobs read.
      if (file.KeepExistingFiles || runInputs.Contains(file.ReportFilePath)) claims.ClaimFileName(file.ReportFilePath);
      report.Create(file.ReportFilePath, u"Merge Files Using Control File",
                    u"Merge Files Using Control File Processing Report");
    }
  }
  if (monitor) {
    monitor->SetRange(count);
    monitor->SetTitle("Processing merging instructions...");
    monitor->Show();
  }
  file.NumMerged = 0;
  file.MergedOutputs.RemoveAll();
  for (int k = 1; k <= count; ++k) {
    MergeCommand& job = *file.Commands[k - 1];
    if (monitor) {
      monitor->SetPosition(k);
      monitor->SetText(CStringA("Merging ") + ToNarrow(GetFileName(job.OutputFilePath)));
      if (monitor->IsCancelled()) {
        report.WriteParagraph(u"Processing has been canceled by the user");
        break;
      }
    }
    CStringW section;
    section.Format(u"%d. Output file: %s", k, job.OutputFilePath.GetString());
    report.WriteSection(section);
    report.Flush();
    // The file's overwrite option is the job's.
    job.OverwriteExistingFiles = !file.KeepExistingFiles;
    WriteJobSettings(report, job);
    WriteJobInputs(report, job);
    if (!PrepareMergeOutputPath(job.OutputFilePath, !file.KeepExistingFiles, runInputs, claims)) {
      CStringW text = Line(u"The output file is one of the inputs: %s", job.OutputFilePath);
      job.AddMessage(text);
      report.WriteError(Line(u"An error occured while merging document: %s", job.OutputFilePath));
      report.WriteBulletList(job.Messages);
      continue;
    }
    // Later control files may find this output by a pattern in its folder.
    job.RecordOutputs = true;
    bool ran = job.Run(false);
    if (ran && job.Messages.GetSize() == 0) {
      report.WriteMessage(Line(u"Document has been merged successfully: %s", job.OutputFilePath));
      ++file.NumMerged;
      file.MergedOutputs.Add(job.OutputFilePath);
    } else if (ran) {
      report.WriteError(Line(u"The following errors occured while merging: %s", job.OutputFilePath));
      report.WriteBulletList(job.Messages);
      // A job reported failed leaves no output behind.
      if (FileExists(job.OutputFilePath) && DeleteFileLongPath(job.OutputFilePath))
        report.WriteError(Line(u"The output file has been removed: %s", job.OutputFilePath));
      claims.Release(job.OutputFilePath);
    } else {
      report.WriteError(Line(u"An error occured while merging document: %s", job.OutputFilePath));
      if (job.Messages.GetSize() > 0) report.WriteBulletList(job.Messages);
      claims.Release(job.OutputFilePath);
    }
  }
  report.WriteRule();
  CStringW summary;
  summary.Format(u"%d out of %d file(s) have been merged succesfully.", file.NumMerged, count);
  report.WriteMessage(summary);
  report.WriteRule();
  bool written = report.IsOpen();
  report.Close();
  // A later scan of this folder does not take the report for an input.
  if (written) RecordMergeOutput(file.ReportFilePath);
  if (monitor) monitor->Hide();
  return true;
}

bool MergedEveryJob(const CMergeControlFile& file) { return file.NumMerged == int(file.Commands.GetSize()); }
