// The sub-folder merge: one ordinary merge job per folder.
#include "merge/SubfolderMerge.h"

#include <sys/stat.h>

#include <set>
#include <string>

#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/ProgressMonitor.h"
#include "common/Run.h"
#include "common/UniqueNames.h"
#include "merge/MergeOutputSafety.h"
#include "reports/HtmlReportFile.h"
#include "win/FsPath.h"

namespace {

// Deeper than any real tree; a guard against file systems that loop
// without links (bind mounts).
constexpr int kMaxFolderDepth = 64;

// A link is not a folder of the tree: it may lead back up.
bool IsLink(const CStringW& folder) {
  std::string path = FsPathFromWin(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

struct SubfolderWalk {
  CRun& run;  // whose claims hold the output names the walk took
  MergeCommand& job;
  bool saveInFolder;
  CStringArrayW& outputs;
  CStringArrayW messages;  // every folder's, in the order they came
  std::set<FileIdentity> visited;
  CMergeInputSet inputs;  // every user's file below the folder merged
};

// The files the run may read, listed before anything is written: an output
// or the report never replaces one of them.
void CollectRunInputs(SubfolderWalk& walk, const CStringW& folder) {
  CStringArrayW files;
  FindFilesRecursive(folder, u"*", files, true);
  RemoveRecordedMergeOutputs(files);
  walk.inputs.AddAll(files);
}

bool MergeOneFolder(SubfolderWalk& walk, const CStringW& folder) {
  MergeCommand& job = walk.job;
  COutputNameClaims& names = walk.run.Claims();
  job.Inputs.RemoveAll();
  CCombineEntry entry;
  entry.InputDocument = folder;
  entry.IncludeSubfolders = false;
  entry.UsePDFOnly = false;
  entry.HierarchicalFolderBookmarks = true;
  entry.SortFilesInFolder = true;
  entry.InsertCoverPage = false;
  entry.StartPage = 0;
  entry.LastPage = -1;
  entry.NumPagesPerInsert = 1;
  job.AddInput(entry);

  CStringW name = folder;
  RemoveTrailingSlash(name);
  name = GetFileName(name) + u".pdf";
  CStringW outputFolder = folder;
  // DestFolder is a folder whether or not it ends in a separator.
  if (!walk.saveInFolder && !job.Afterwards.DestFolder.IsEmpty()) outputFolder = job.Afterwards.DestFolder;
  AddTrailingSlash(outputFolder);
  job.Output.OutputFilePath = outputFolder + name;
  if (!PrepareMergeOutputPath(job.Output.OutputFilePath, job.Output.OverwriteExistingFiles, walk.inputs, names)) {
    CStringW text;
    text.Format(u"The output file is one of the inputs: %s", job.Output.OutputFilePath.GetString());
    walk.messages.Add(text);
    return false;
  }

  bool made = job.Run(walk.run, false);
  if (made) {
    walk.outputs.Add(job.Output.OutputFilePath);
  } else {
    CStringW text;
    text.Format(u"Documents did not merge successfully. Output document: %s.", job.Output.OutputFilePath.GetString());
    walk.messages.Add(text);
    names.Release(job.Output.OutputFilePath);
  }
  walk.messages.Append(job.Report.Messages);
  return made;
}

bool MergeFolderTree(SubfolderWalk& walk, const CStringW& folder, int depth) {
  FileIdentity id;
  // Each folder once, and never through a link.
  if (IsLink(folder) || !IsFolder(folder) || !GetFileIdentity(folder, id) || !walk.visited.insert(id).second)
    return false;
  bool made = MergeOneFolder(walk, folder);
  if (depth >= kMaxFolderDepth) return made;
  CStringArrayW subfolders;
  ListSubfolders(folder, subfolders);
  for (INT_PTR i = 0; i < subfolders.GetSize(); ++i) MergeFolderTree(walk, subfolders[i], depth + 1);
  return made;
}

// The job as the sub-folder merge runs it: DestFolder is where the outputs
// go, not a place to copy or move the inputs to.
class PostProcessingOff {
 public:
  explicit PostProcessingOff(MergeCommand& job) : m_job(job), m_action(job.Afterwards.Action) {
    job.Afterwards.Action = AfterwardsAction::None;
  }
  ~PostProcessingOff() { m_job.Afterwards.Action = m_action; }
  PostProcessingOff(const PostProcessingOff&) = delete;
  PostProcessingOff& operator=(const PostProcessingOff&) = delete;

 private:
  MergeCommand& m_job;
  AfterwardsAction m_action;
};

}  // namespace

bool MergeSubfolder(CRun& run, MergeCommand& job, const CStringW& folder, bool saveInFolder, CStringArrayW& outputs) {
  PostProcessingOff off(job);
  SubfolderWalk walk{run, job, saveInFolder, outputs, {}, {}, {}};
  CollectRunInputs(walk, folder);
  return MergeFolderTree(walk, folder, 0);
}

int MergeSubfolders(CRun& run, MergeCommand& job, CProgressMonitorWrapper* monitor, const CStringW& root,
                    bool saveInFolder, CStringArrayW& outputs) {
  outputs.RemoveAll();
  PostProcessingOff off(job);
  SubfolderWalk walk{run, job, saveInFolder, outputs, {}, {}, {}};
  CollectRunInputs(walk, root);
  FileIdentity rootId;
  if (GetFileIdentity(root, rootId)) walk.visited.insert(rootId);
  CStringArrayW subfolders;
  ListSubfolders(root, subfolders);
  if (monitor) {
    monitor->Show();
    monitor->SetRange(static_cast<int>(subfolders.GetSize()));
    monitor->SetPosition(0);
    monitor->SetTitle(u"Merging Files... Please wait...");
  }
  for (INT_PTR i = 0; i < subfolders.GetSize(); ++i) {
    if (monitor) {
      monitor->SetPosition(static_cast<int>(i + 1));
      if (monitor->IsCancelled()) break;
    }
    MergeFolderTree(walk, subfolders[i], 1);
  }
  if (monitor) monitor->Hide();

  if (!job.Report.ReportFile.IsEmpty()) {
    CHtmlReportFile report;
    // A report that would replace an input takes a free name, claimed like
    // the outputs' names.
    COutputNameClaims& names = run.Claims();
    if (walk.inputs.Contains(job.Report.ReportFile)) names.ClaimFileName(job.Report.ReportFile);
    if (!report.Create(job.Report.ReportFile, u"Folinar Merge Subfolders Report", u"Folinar Merge Subfolders Report")) {
      names.Release(job.Report.ReportFile);
    } else {
      report.WriteSection(u"List of Output Files");
      report.WriteNumberedList(outputs);
      if (walk.messages.GetSize() > 0) {
        report.WriteSection(u"Errors");
        report.WriteNumberedList(walk.messages);
      }
      report.Close();
      RecordMergeOutput(job.Report.ReportFile);
    }
  }
  return static_cast<int>(outputs.GetSize());
}
