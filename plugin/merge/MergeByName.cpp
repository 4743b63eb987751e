// Merges by similar names and from folders: candidates, groups, jobs,
// report and cover page.
#include "merge/MergeByName.h"

#include <algorithm>
#include <vector>

#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/Run.h"
#include "common/StringUtils.h"
#include "common/SystemUtils.h"
#include "common/TextFile.h"
#include "common/UniqueNames.h"
#include "document/ScopedMonitor.h"
#include "merge/MergeCommand.h"
#include "merge/MergeOutputSafety.h"
#include "reports/HtmlReportFile.h"
#include "reports/ProcessingReport.h"

namespace {

const char16_t kCanceled[] = u"Processing has been canceled by user.";

CStringW Lower(CStringW text) {
  text.MakeLower();
  return text;
}

CStringW OutputFolderOf(const CMergeByNameSettings& settings) {
  CStringW folder = settings.FilenameSettings.OutputFolder;
  // A folder typed without its closing separator is still that folder.
  if (!folder.IsEmpty()) AddTrailingSlash(folder);
  return folder;
}

// A report or cover page path in the output folder: unique unless
// overwriting, and never over an input of the run. A unique name is
// claimed in the run's claims (a run beside this one may write a report
// into the same folder); the caller gives it back when it writes nothing.
CStringW SideFilePath(const CMergeByNameSettings& settings, const char16_t* name, const CMergeInputSet& inputs,
                      COutputNameClaims& claims) {
  CStringW path = OutputFolderOf(settings) + name;
  if (!settings.FilenameSettings.OverwriteExistingFiles || inputs.Contains(path)) claims.ClaimFileName(path);
  return path;
}

// The shared cover page: the summary page and its PDF form beside it, both
// remembered as written by a merge.
void WriteMergeCoverPage(CRun& run, const CMergeByNameSettings& settings, const CMergeInputSet& inputs,
                         const char16_t* title, int show) {
  COutputNameClaims& claims = run.Claims();
  const CStringW path = SideFilePath(settings, u"CoverPage.htm", inputs, claims);
  CStringW pdfPath;
  if (!WriteProcessingReport(run, path, title, settings.InputFolders, OutputFolderOf(settings), show, &pdfPath)) {
    // A page that could not be written leaves no empty file behind.
    claims.Release(path);
    if (!FileExists(path)) return;
  }
  RecordMergeOutput(path);
  if (!pdfPath.IsEmpty()) RecordMergeOutput(pdfPath);
}

CStringW YesNo(bool value) { return value ? u"Yes" : u"No"; }

void WriteReportParameters(const CMergeByNameSettings& settings, CHtmlReportFile& report, const CStringW& first,
                           bool subfolderLine) {
  report.WriteSection(u"Processing Parameters");
  CStringArrayW lines;
  lines.Add(first);
  CStringW line;
  line.Format(u"Output results as: %s", settings.CreatePortfolio ? u"PDF Portfolio" : u"Regular PDF Document");
  lines.Add(line);
  line.Format(u"Transfer bookmarks: %s", YesNo(settings.TransferBookmarks).GetString());
  lines.Add(line);
  if (subfolderLine) {
    line.Format(u"Process sub-folders: %s", YesNo(settings.ProcessSubfolders).GetString());
    lines.Add(line);
  }
  line.Format(u"Number of input files/folders: %d", static_cast<int>(settings.InputFolders.GetSize()));
  lines.Add(line);
  if (settings.AddBookmarks) lines.Add(u"Add bookmarks to output files");
  for (INT_PTR i = 0; i < settings.InputFolders.GetSize(); ++i) {
    line.Format(u"%d. Input folder/file: %s", static_cast<int>(i + 1), settings.InputFolders[i].GetString());
    lines.Add(line);
  }
  report.WriteBulletList(lines);
  report.WriteRule();
}

CCombineEntry GroupEntry(const CMergeByNameSettings& settings, const CStringW& file) {
  CCombineEntry entry;
  entry.InputDocument = file;
  entry.TransferBookmarks = settings.TransferBookmarks;
  entry.HierarchicalFolderBookmarks = settings.AddBookmarks;
  entry.StartPage = 0;
  entry.LastPage = -1;
  if (settings.AddBookmarks) entry.BookmarkTitle = GetFileName(file);
  return entry;
}

void PrepareJob(const CMergeByNameSettings& settings, MergeCommand& job, const CStringW& outputPath) {
  CopySecuritySettings(job.Output.Security, settings.SecuritySettings);
  job.Output.SaveToFile = true;
  job.Output.OutputFilePath = outputPath;
  job.Output.OpenInViewer = false;
  job.Output.OverwriteExistingFiles = settings.FilenameSettings.OverwriteExistingFiles;
  job.Output.RecordOutputs = true;
  PumpPendingMessages(nullptr);
  if (settings.CreatePortfolio) job.Pages.Mode = MergeMode::Portfolio;
  job.Afterwards.Action = static_cast<AfterwardsAction>(settings.PostProcessing);
  job.Afterwards.DestFolder = settings.DestinationFolder;
}

void WriteInputList(CHtmlReportFile& report, const MergeCommand& job) {
  CStringArrayW items;
  for (INT_PTR i = 0; i < job.Inputs.GetSize(); ++i) {
    CStringW item;
    item.Format(u"Input document: %s", job.Inputs[i].InputDocument.GetString());
    items.Add(item);
  }
  report.WriteNumberedList(items);
}

// The output path of a group; false (with the job reported as failed) when
// the job would write over one of its inputs.
bool PlaceOutput(CMergeByNameSettings& settings, const CStringW& name, const CMergeInputSet& inputs,
                 COutputNameClaims& claims, CStringW& path, CStringArrayW& problems, CHtmlReportFile& report) {
  // The name comes from file names and a user's rewrite template: it stays
  // a name, so the output stays in the output folder.
  CStringW valid = name;
  MakeValidFileName(valid);
  if (valid.IsEmpty()) valid = u"_";
  path = OutputFolderOf(settings) + valid + u".pdf";
  if (PrepareMergeOutputPath(path, settings.FilenameSettings.OverwriteExistingFiles, inputs, claims)) return true;
  CStringW text;
  text.Format(u"The output file is one of the inputs: %s", path.GetString());
  problems.Add(text);
  if (report.IsOpen()) report.WriteError(text);
  ++settings.NumFailed;
  return false;
}

// Without an output folder every file would land wherever the process
// happens to run: refused, nothing written.
bool HasOutputFolder(const CMergeByNameSettings& settings, CStringArrayW& problems) {
  CStringW folder = settings.FilenameSettings.OutputFolder;
  folder.Trim();
  if (!folder.IsEmpty()) return true;
  problems.Add(u"Please select output folder.");
  return false;
}

bool IsCancelled() {
  void* data = nullptr;
  CancelProc cancel = AVAppGetCancelProc(&data);
  return cancel && cancel(data);
}

// A report asked for and not written fails the run (MergedEverything) and
// is named with its reason among the problems; the outputs merged stay.
void ReportNotWritten(CMergeByNameSettings& settings, const CHtmlReportFile& report, CStringArrayW& problems) {
  settings.ReportFailure = NotWrittenText(u"The report", settings.LastReportFile, report);
  problems.Add(settings.ReportFailure);
}

void CloseReport(CMergeByNameSettings& settings, CHtmlReportFile& report, CStringArrayW& problems) {
  if (!report.IsOpen()) return;
  if (report.Close()) RecordMergeOutput(settings.LastReportFile);
  else ReportNotWritten(settings, report, problems);
}

// The report's head shared by both merges; without a report wanted there
// is nothing to do. False only when the report cannot be created: the run
// goes on without it, and fails at its end.
bool CreateByNameReport(CMergeByNameSettings& settings, const CMergeInputSet& inputs, COutputNameClaims& claims,
                        const char16_t* title, const char16_t* heading, const CStringW& firstParameter,
                        bool subfolderLine, CHtmlReportFile& report, CStringArrayW& problems) {
  settings.LastReportFile.Empty();
  settings.ReportFailure.Empty();
  if (!settings.CreateReportFile) return true;
  settings.LastReportFile = SideFilePath(settings, u"ReportFile.htm", inputs, claims);
  if (!report.Create(settings.LastReportFile, title, heading)) {
    claims.Release(settings.LastReportFile);
    ReportNotWritten(settings, report, problems);
    return false;
  }
  WriteReportParameters(settings, report, firstParameter, subfolderLine);
  return true;
}

void WriteSimilarMergeCover(CRun& run, const CMergeByNameSettings& settings, const CMergeInputSet& inputs, int show) {
  if (settings.CreateCoverPage) WriteMergeCoverPage(run, settings, inputs, u"Cover Page: Merge Documents", show);
}

void WriteFolderMergeCover(CRun& run, const CMergeByNameSettings& settings, const CMergeInputSet& inputs, int show) {
  if (settings.CreateCoverPage)
    WriteMergeCoverPage(run, settings, inputs, u"Merge Documents From Multiple Folders Cover Page", show);
}

bool WriteSimilarMergeReportHeader(CMergeByNameSettings& settings, const CMergeInputSet& inputs,
                                   COutputNameClaims& claims, CHtmlReportFile& report, CStringArrayW& problems) {
  CStringW first;
  first.Format(u"Number of characters to match between two files: %d", settings.MinMaxLength);
  return CreateByNameReport(settings, inputs, claims, u"Merge Files With Similar Filenames",
                            u"Merge Files With Similar Filenames Processing Report", first, true, report, problems);
}

bool WriteFolderMergeReportHeader(CMergeByNameSettings& settings, const CMergeInputSet& inputs,
                                  COutputNameClaims& claims, CHtmlReportFile& report, CStringArrayW& problems) {
  CStringW first;
  first.Format(u"Max allowed difference between filenames: %d (characters)", settings.MinMaxLength);
  return CreateByNameReport(settings, inputs, claims, u"Merge From Multple Folders Processing Report",
                            u"Merge From Multple Folders Processing Report", first, false, report, problems);
}

// Each input's files: the PDF files directly in a folder (without what
// earlier merges wrote there), flag true; anything else stands for itself.
void ListFolderInputs(const CMergeByNameSettings& settings, std::vector<CStringArrayW>& lists,
                      std::vector<bool>& isFolder) {
  const INT_PTR count = settings.InputFolders.GetSize();
  lists.assign(static_cast<size_t>(count), CStringArrayW());
  isFolder.assign(static_cast<size_t>(count), false);
  for (INT_PTR i = 0; i < count; ++i) {
    const CStringW& entry = settings.InputFolders[i];
    if (IsFolder(entry)) {
      isFolder[i] = true;
      FindFilesRecursive(entry, u"PDF", lists[i], false);
      RemoveRecordedMergeOutputs(lists[i]);
    } else {
      lists[i].Add(entry);
    }
  }
}

// Runs one group's job and records the outcome; a successful job's
// messages go to the report only when asked.
void RunGroupJob(CRun& run, CMergeByNameSettings& settings, MergeCommand& job, int number, bool reportMessagesOfSuccess,
                 CStringArrayW& problems, CHtmlReportFile& report) {
  CStringW text;
  bool ran = job.Run(run, false);
  if (ran && !job.Report.DroppedInputs.IsEmpty()) {
    // An input left out fails the job, and a failed job leaves no output.
    ran = false;
    for (INT_PTR d = 0; d < job.Report.DroppedInputs.GetSize(); ++d)
      job.AddMessage(u"Input file was not merged: " + job.Report.DroppedInputs[d]);
    if (FileExists(job.Output.OutputFilePath) && DeleteFileLongPath(job.Output.OutputFilePath))
      job.AddMessage(u"The output file has been removed: " + job.Output.OutputFilePath);
  }
  if (ran) {
    ++settings.NumCreated;
    settings.LastOutputFiles.Add(job.Output.OutputFilePath);
    if (reportMessagesOfSuccess && job.Report.Messages.GetSize() > 0) {
      text.Format(u"Document merged with errors. Output document: %s.", job.Output.OutputFilePath.GetString());
      problems.Add(text);
    }
    if (report.IsOpen()) {
      text.Format(u"%d. Output file: %s", number, job.Output.OutputFilePath.GetString());
      report.WriteSection(text);
      WriteInputList(report, job);
      if (reportMessagesOfSuccess)
        for (INT_PTR m = 0; m < job.Report.Messages.GetSize(); ++m) report.WriteError(job.Report.Messages[m]);
    }
  } else {
    text.Format(u"Documents did not merge successfully. Output document: %s.", job.Output.OutputFilePath.GetString());
    problems.Add(text);
    if (report.IsOpen()) {
      report.WriteError(text);
      for (INT_PTR m = 0; m < job.Report.Messages.GetSize(); ++m) report.WriteError(job.Report.Messages[m]);
    }
    ++settings.NumFailed;
    run.Claims().Release(job.Output.OutputFilePath);
  }
  problems.Append(job.Report.Messages);
}

}  // namespace

bool IsAcceptedInput(const CMergeByNameSettings& settings, const CStringW& path) {
  CStringW extension = GetFileExtension(path);
  if (extension.CompareNoCase(u"pdf") == 0) return true;
  CStringW value;
  return settings.AllowedFileExtensions.Lookup(Lower(extension), value) != 0;
}

namespace {

// The text of the name the expression compares, rewritten by its format
// directive; false without a match.
bool ComparedPart(const CMergeSimilarSettings& settings, const CStringW& name, CStringW& out) {
  if (!settings.Regex.IsCompiled()) return false;
  if (!settings.Regex.GetGroupW(name, 0, 0, out)) return false;
  CStringW templ;
  if (GetFormatDirective(settings.RegexToCompareFilenames, templ) && !templ.IsEmpty()) {
    CStringW rewritten;
    if (settings.Regex.ReplaceW(templ, out, rewritten)) out = rewritten;
  }
  return true;
}

}  // namespace

bool NamesMatch(const CMergeSimilarSettings& settings, const CStringW& key1, const CStringW& key2) {
  if (settings.UseRegexToCompareFilename) {
    CStringW a, b;
    if (!ComparedPart(settings, key1, a) || !ComparedPart(settings, key2, b)) return false;
    return a.CompareNoCase(b) == 0;
  }
  if (settings.MinMaxLength <= 0 || key1.IsEmpty()) return true;
  int n = std::min(key1.GetLength(), settings.MinMaxLength);
  if (key2.GetLength() < n) return false;
  return key1.Left(n) == key2.Left(n);
}

bool BuildMergedName(const CMergeSimilarSettings& settings, const CStringW& name, CStringW& out) {
  out = name;
  if (!settings.LimitOutputFilenameToMinMatch) return true;
  if (settings.UseRegexToCompareFilename) {
    CStringW part;
    if (!ComparedPart(settings, name, part)) return false;
    out = part;
    return true;
  }
  if (settings.MinMaxLength > 0 && settings.MinMaxLength < name.GetLength()) out = name.Left(settings.MinMaxLength);
  return true;
}

namespace {

// The expression compiles, or the common part of the names is long enough.
bool HasNameComparison(CMergeSimilarSettings& settings, CStringArrayW& problems) {
  if (settings.UseRegexToCompareFilename)
    return !settings.RegexToCompareFilenames.IsEmpty() &&
           settings.Regex.CompileNoCaseW(settings.RegexToCompareFilenames);
  if (settings.MinMaxLength >= kMinMergeNameLength) return true;
  // Nothing to compare would put every file into one output.
  problems.Add(u"Minumal required length of the common part of the filenames should be between 1..128");
  return false;
}

// Candidates: every file of the folders (never what an earlier merge wrote
// there) and the single files, sorted by path.
void ListCandidates(const CMergeSimilarSettings& settings, CStringArrayW& candidates) {
  for (INT_PTR i = 0; i < settings.InputFolders.GetSize(); ++i) {
    const CStringW& entry = settings.InputFolders[i];
    if (IsFolder(entry)) {
      CStringArrayW files;
      FindFilesRecursive(entry, u"*", files, settings.ProcessSubfolders);
      RemoveRecordedMergeOutputs(files);
      for (INT_PTR f = 0; f < files.GetSize(); ++f)
        if (!IsFolder(files[f])) candidates.Add(files[f]);
    } else {
      candidates.Add(entry);
    }
  }
  SortStringArray(candidates, 0);
}

// The later candidates whose names match the key join the job and leave
// the candidates. Only files a merge can take join a group: never the
// report, the cover page or other files of the folder that merely share a
// prefix.
void GatherSimilar(const CMergeSimilarSettings& settings, CStringArrayW& candidates, INT_PTR n, const CStringW& key,
                   MergeCommand& job) {
  for (INT_PTR later = n + 1; later < candidates.GetSize();) {
    const CStringW& other = candidates[later];
    if (IsAcceptedInput(settings, other) && NamesMatch(settings, key, Lower(GetFileNameWithoutExt(other)))) {
      job.AddInput(GroupEntry(settings, other));
      candidates.RemoveAt(later);
    } else {
      ++later;
    }
  }
}

}  // namespace

bool MergeSimilarFiles(CRun& run, CMergeSimilarSettings& settings, CStringArrayW& problems, int showCover) {
  settings.LastOutputFiles.RemoveAll();
  if (!HasNameComparison(settings, problems)) return false;
  if (!HasOutputFolder(settings, problems)) return false;
  CStringArrayW candidates;
  ListCandidates(settings, candidates);
  CMergeInputSet inputs;
  COutputNameClaims& claims = run.Claims();
  inputs.AddAll(candidates);

  WriteSimilarMergeCover(run, settings, inputs, showCover);
  CHtmlReportFile report;
  WriteSimilarMergeReportHeader(settings, inputs, claims, report, problems);
  settings.NumCreated = 0;
  settings.NumFailed = 0;

  CAcrobatDoc monitorOwner;
  ScopedMonitor progress(monitorOwner, true);
  progress.Begin(static_cast<int>(settings.InputFolders.GetSize()), u"Merging documents...");
  progress.SetValue(0);

  for (INT_PTR n = 0; n < candidates.GetSize(); ++n) {
    CStringW file = candidates[n];
    if (!IsAcceptedInput(settings, file)) continue;
    CStringW key = Lower(GetFileNameWithoutExt(file));
    progress.SetValue(static_cast<int>(n + 1));
    progress.SetText(u"Merging " + GetFileName(file));
    if (IsCancelled()) {
      problems.Add(kCanceled);
      break;
    }
    MergeCommand job;
    job.AddInput(GroupEntry(settings, file));
    GatherSimilar(settings, candidates, n, key, job);
    CStringW name;
    BuildMergedName(settings, GetFileNameWithoutExt(file), name);
    CStringW outputPath;
    if (!PlaceOutput(settings, name, inputs, claims, outputPath, problems, report)) continue;
    PrepareJob(settings, job, outputPath);
    job.Bookmarks.BookmarkEachFile = settings.AddBookmarks;
    RunGroupJob(run, settings, job, static_cast<int>(n + 1), true, problems, report);
  }
  progress.End();
  CloseReport(settings, report, problems);
  return true;
}

int FileNameDifference(const CStringW& a, const CStringW& b) {
  CStringW la = Lower(GetFileNameWithoutExt(a)), lb = Lower(GetFileNameWithoutExt(b));
  if (la.IsEmpty() || lb.IsEmpty()) return 0;
  int shorter = std::min(la.GetLength(), lb.GetLength());
  int common = 0;
  while (common < shorter && la[common] == lb[common]) ++common;
  return std::max(la.GetLength(), lb.GetLength()) - common;
}

namespace {

// The file of a list whose name differs least from the file's; -1 for an
// empty list.
INT_PTR ClosestName(const CStringArrayW& list, const CStringW& file, int& best) {
  best = 10000;
  INT_PTR bestIndex = -1;
  for (INT_PTR c = 0; c < list.GetSize(); ++c) {
    int difference = FileNameDifference(GetFileName(file), GetFileName(list[c]));
    if (difference < best) {
      best = difference;
      bestIndex = c;
    }
  }
  return bestIndex;
}

// Beside a file of the first folder: from every other folder the file of
// the closest name, when it is close enough, and each single file.
void AddClosestFiles(const CMergeByNameSettings& settings, const std::vector<CStringArrayW>& lists,
                     const std::vector<bool>& isFolder, const CStringW& file, MergeCommand& job,
                     CStringArrayW& problems) {
  for (INT_PTR i = 1; i < static_cast<INT_PTR>(lists.size()); ++i) {
    if (!isFolder[i]) {
      job.AddInput(GroupEntry(settings, lists[i][0]));
      continue;
    }
    int best = 0;
    INT_PTR bestIndex = ClosestName(lists[i], file, best);
    if (bestIndex < 0 || best > settings.MinMaxLength) {
      CStringW text;
      text.Format(u"No match for %s from %s.", GetFileName(file).GetString(), settings.InputFolders[i].GetString());
      problems.Add(text);
      continue;
    }
    job.AddInput(GroupEntry(settings, lists[i][bestIndex]));
  }
}

}  // namespace

bool MergeFromFolders(CRun& run, CMergeByNameSettings& settings, CStringArrayW& problems, int showCover) {
  settings.LastOutputFiles.RemoveAll();
  if (!HasOutputFolder(settings, problems)) return false;
  const INT_PTR count = settings.InputFolders.GetSize();
  std::vector<CStringArrayW> lists;
  std::vector<bool> isFolder;
  ListFolderInputs(settings, lists, isFolder);
  CMergeInputSet inputs;
  COutputNameClaims& claims = run.Claims();
  for (const CStringArrayW& list : lists) inputs.AddAll(list);

  WriteFolderMergeCover(run, settings, inputs, showCover);
  CHtmlReportFile report;
  WriteFolderMergeReportHeader(settings, inputs, claims, report, problems);
  settings.NumCreated = 0;
  settings.NumFailed = 0;

  CAcrobatDoc monitorOwner;
  ScopedMonitor progress(monitorOwner, true);
  progress.Begin(static_cast<int>(count), u"Merging documents...");
  progress.SetValue(0);

  bool result = true;
  const INT_PTR firstCount = count > 0 ? lists[0].GetSize() : 0;
  for (INT_PTR k = 0; k < firstCount; ++k) {
    if (!isFolder[0]) {
      problems.Add(u"The first entry in the input list should be a folder.");
      result = false;
      break;
    }
    const CStringW file = lists[0][k];
    progress.SetValue(static_cast<int>(k + 1));
    progress.SetText(u"Merging " + GetFileName(file));
    if (IsCancelled()) {
      problems.Add(kCanceled);
      break;
    }
    MergeCommand job;
    job.AddInput(GroupEntry(settings, file));
    AddClosestFiles(settings, lists, isFolder, file, job, problems);
    CStringW outputPath;
    if (!PlaceOutput(settings, GetFileNameWithoutExt(file), inputs, claims, outputPath, problems, report)) continue;
    PrepareJob(settings, job, outputPath);
    RunGroupJob(run, settings, job, static_cast<int>(k + 1), false, problems, report);
  }
  progress.End();
  CloseReport(settings, report, problems);
  return result;
}

bool MergedEverything(const CMergeByNameSettings& settings) {
  return settings.NumCreated > 0 && settings.NumFailed == 0 && settings.ReportFailure.IsEmpty();
}
