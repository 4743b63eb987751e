// Running the jobs of a parsed merge control file with one processing
// report for the whole file.
#include <memory>
#include <optional>
#include <utility>

#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/ProgressMonitor.h"
#include "common/Run.h"
#include "common/SystemUtils.h"
#include "common/UniqueNames.h"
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
  lines.Add(Line(u"Merging mode: %s", job.GetMergeModeName()));
  lines.Add(Line(u"Overwrite existing files: %s", YesNo(job.Output.OverwriteExistingFiles)));
  lines.Add(Line(u"Create table of contents: %s", YesNo(job.Contents.CreateTOC)));
  lines.Add(Line(u"Bookmark each input file: %s", YesNo(job.Bookmarks.BookmarkEachFile)));
  lines.Add(Line(u"Pad to even pages: %s", YesNo(job.Pages.PadToEvenPages)));
  if (job.Pages.Mode == MergeMode::Interleave)
    lines.Add(Line(u"Duplicate pages if not enough: %s", YesNo(job.Pages.DuplicatePages)));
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
    if (job.Pages.Mode == MergeMode::Interleave)
      line.Format(u"Input file: %s, Pages: %s - %s, Num. pages to interleave: %d", entry.InputDocument.GetString(),
                  entry.StartPageExpression.GetString(), entry.LastPageExpression.GetString(), entry.NumPagesPerInsert);
    else
      line.Format(u"Input file: %s, Pages: %s - %s", entry.InputDocument.GetString(),
                  entry.StartPageExpression.GetString(), entry.LastPageExpression.GetString());
    lines.Add(line);
    if (!FileExists(entry.InputDocument)) report.WriteError(Line(u"Document doest not exist: %s", entry.InputDocument));
  }
  report.WriteNumberedList(lines);
}

// Every file a job reads, the files of folder inputs included, as they
// stand before the first job writes anything.
void CollectJobInputs(const ControlFileJob& job, CMergeInputSet& inputs) {
  for (const ControlFileInput& input : job.Inputs) {
    const CCombineEntry entry = input.ToEntry();
    inputs.Add(entry.InputDocument);
    if (entry.InputDocument.IsEmpty() || !IsFolder(entry.InputDocument)) continue;
    CStringArrayW files;
    FindFilesRecursive(entry.InputDocument, entry.UsePDFOnly ? u"PDF" : u"*", files, entry.IncludeSubfolders);
    inputs.AddAll(files);
  }
  inputs.Add(job.Shared->TocCoverPageFile);
}

// One run of a control file: the report, then each job as it comes.
class ControlFileRun {
 public:
  ControlFileRun(CRun& run, CMergeControlFile& file, CProgressMonitorWrapper* monitor, int count)
      : m_run(run), m_claims(run.Claims()), m_file(file), m_monitor(monitor), m_count(count) {}

  void Start();
  // False once the run is to stop (a cancel or a stop signal).
  bool Job(MergeCommand& job);
  // The run stops before its next job, as the user asked.
  void Cancel();
  void Finish();

  CMergeInputSet Inputs;

 private:
  // The job's errors, in the report and for the logs.
  void JobFailed(const MergeCommand& job, const char16_t* heading);
  // The dialog's Cancel, or SIGINT/SIGTERM through the host's check.
  bool Stopped() const { return (m_monitor && m_monitor->IsCancelled()) || HostCancelRequested(); }

  CRun& m_run;
  // The names the jobs take, the run's: overwriting replaces what stood
  // there before the run, never an output of an earlier job.
  COutputNameClaims& m_claims;
  CMergeControlFile& m_file;
  CProgressMonitorWrapper* m_monitor;
  const int m_count;
  int m_number = 0;
  CHtmlReportFile m_report;
};

void ControlFileRun::Start() {
  m_file.JobsInFile = m_count;
  m_file.NumMerged = 0;
  m_file.NumJobs = 0;
  m_file.Cancelled = false;
  m_file.DroppedInputs.RemoveAll();
  m_file.MergedOutputs.RemoveAll();
  m_file.KeptFiles.RemoveAll();
  m_file.JobErrors.RemoveAll();
  m_file.ReportFailure.Empty();
  if (m_file.CreateReport) {
    if (m_file.FirstOutputFolder.IsEmpty()) {
      GetDocumentsFolder(m_file.FirstOutputFolder);
      AddTrailingSlash(m_file.FirstOutputFolder);
    }
    if (m_file.ReportFilePath.IsEmpty()) {
      CreateControlFileReport(m_run, m_file.FirstOutputFolder, m_report, m_file.ReportFilePath);
    } else {
      // Never written over a file the jobs read, nor over one another run
      // wrote after this one began (a link standing there is replaced, never
      // written through).
      const CStringW asked = m_file.ReportFilePath;
      if (m_file.KeepExistingFiles || Inputs.Contains(m_file.ReportFilePath) ||
          !m_claims.ClaimToReplace(m_file.ReportFilePath))
        m_claims.ClaimFileName(m_file.ReportFilePath);
      const CStringW kept = m_claims.KeptLine(asked, m_file.ReportFilePath);
      if (!kept.IsEmpty()) m_file.KeptFiles.Add(kept);
      m_report.Create(m_file.ReportFilePath, u"Merge Files Using Control File",
                      u"Merge Files Using Control File Processing Report");
    }
  }
  if (m_monitor) {
    m_monitor->SetRange(m_count);
    m_monitor->SetTitle(u"Processing merging instructions...");
    m_monitor->Show();
  }
}

bool ControlFileRun::Job(MergeCommand& job) {
  const int k = ++m_number;
  if (m_monitor) {
    m_monitor->SetPosition(k);
    m_monitor->SetText(u"Merging " + GetFileName(job.Output.OutputFilePath));
  }
  // The dialog's Cancel, or SIGINT/SIGTERM through the host's check.
  if (Stopped()) {
    Cancel();
    return false;
  }
  ++m_file.NumJobs;
  CStringW section;
  section.Format(u"%d. Output file: %s", k, job.Output.OutputFilePath.GetString());
  m_report.WriteSection(section);
  m_report.Flush();
  // The file's overwrite option is the job's.
  job.Output.OverwriteExistingFiles = !m_file.KeepExistingFiles;
  WriteJobSettings(m_report, job);
  WriteJobInputs(m_report, job);
  const CStringW asked = job.Output.OutputFilePath;
  if (!PrepareMergeOutputPath(job.Output.OutputFilePath, !m_file.KeepExistingFiles, Inputs, m_claims)) {
    CStringW text = Line(u"The output file is one of the inputs: %s", job.Output.OutputFilePath);
    job.AddMessage(text);
    JobFailed(job, u"An error occured while merging document: %s");
    return true;
  }
  // Later control files may find this output by a pattern in its folder.
  job.Output.RecordOutputs = true;
  bool ran = job.Run(m_run, false);
  m_file.DroppedInputs.Append(job.Report.DroppedInputs);
  if (ran && job.Report.Messages.GetSize() == 0) {
    m_report.WriteMessage(Line(u"Document has been merged successfully: %s", job.Output.OutputFilePath));
    ++m_file.NumMerged;
    m_file.MergedOutputs.Add(job.Output.OutputFilePath);
    const CStringW kept = m_claims.KeptLine(asked, job.Output.OutputFilePath);
    if (!kept.IsEmpty()) m_file.KeptFiles.Add(kept);
  } else if (Stopped()) {
    // Cut short by the stop, which is no error of the job: it leaves no
    // output, and the run ends here.
    if (FileExists(job.Output.OutputFilePath)) DeleteFileLongPath(job.Output.OutputFilePath);
    m_claims.Release(job.Output.OutputFilePath);
    Cancel();
    return false;
  } else if (ran) {
    JobFailed(job, u"The following errors occured while merging: %s");
    // A job reported failed leaves no output behind.
    if (FileExists(job.Output.OutputFilePath) && DeleteFileLongPath(job.Output.OutputFilePath))
      m_report.WriteError(Line(u"The output file has been removed: %s", job.Output.OutputFilePath));
    m_claims.Release(job.Output.OutputFilePath);
  } else {
    JobFailed(job, u"An error occured while merging document: %s");
    m_claims.Release(job.Output.OutputFilePath);
  }
  return true;
}

void ControlFileRun::JobFailed(const MergeCommand& job, const char16_t* heading) {
  m_report.WriteError(Line(heading, job.Output.OutputFilePath));
  const CStringArrayW& errors = job.Report.Messages;
  if (errors.GetSize() > 0) m_report.WriteBulletList(errors);
  for (INT_PTR i = 0; i < errors.GetSize(); ++i) m_file.JobErrors.Add(job.Output.OutputFilePath + u": " + errors[i]);
  if (errors.GetSize() == 0) m_file.JobErrors.Add(job.Output.OutputFilePath + u": the job failed");
}

void ControlFileRun::Cancel() {
  if (m_file.Cancelled) return;
  m_report.WriteParagraph(u"Processing has been canceled by the user");
  m_file.Cancelled = true;
}

void ControlFileRun::Finish() {
  m_report.WriteRule();
  CStringW summary;
  summary.Format(u"%d out of %d file(s) have been merged succesfully.", m_file.NumMerged, m_count);
  m_report.WriteMessage(summary);
  m_report.WriteRule();
  // A report asked for and not written (a folder that refuses it, a full
  // disk) fails the run, and says why.
  if (m_report.Close()) {
    // A later scan of this folder does not take the report for an input.
    RecordMergeOutput(m_file.ReportFilePath);
  } else if (m_file.CreateReport) {
    m_file.ReportFailure = NotWrittenText(u"The report", m_file.ReportFilePath, m_report);
  }
  if (m_monitor) m_monitor->Hide();
}

}  // namespace

bool RunMergeControlFile(CRun& run, CMergeControlFile& file, CProgressMonitorWrapper* monitor) {
  const int count = static_cast<int>(file.Jobs.size());
  if (count == 0) return false;
  CMergeInputSet inputs;
  for (const ControlFileJob& job : file.Jobs) {
    CollectJobInputs(job, inputs);
    // Folder inputs may take long to list: a stop signal ends the run
    // before any job.
    if (HostCancelRequested()) {
      file.Cancelled = true;
      file.NumJobs = file.JobsInFile = count;
      file.NumMerged = 0;
      return true;
    }
  }
  ControlFileRun control(run, file, monitor, count);
  control.Inputs = std::move(inputs);
  control.Start();
  // Without merge jobs made by the parse, each job is made as it runs and
  // is gone before the next.
  const bool held = file.Commands.size() == file.Jobs.size();
  std::optional<controlfile::JobMaker> maker;
  if (!held) maker.emplace(file);
  bool stopped = false;
  for (int i = 0; i < count && !stopped; ++i) {
    std::unique_ptr<MergeCommand> made = held ? nullptr : maker->Make(file.Jobs[i]);
    stopped = !control.Job(held ? *file.Commands[i] : *made);
  }
  // The stop may come after the last job has run.
  if (!stopped && HostCancelRequested()) control.Cancel();
  control.Finish();
  return true;
}

bool MergedEveryJob(const CMergeControlFile& file) {
  const int jobs = static_cast<int>(file.Jobs.size());
  return !file.Cancelled && file.NumMerged == jobs && jobs > 0;
}
