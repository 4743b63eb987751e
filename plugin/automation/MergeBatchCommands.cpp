#include "automation/MergeBatchCommands.h"

#include "common/CabinetAccess.h"
#include "common/Run.h"
#include "merge/DlgCombineDocuments.h"
#include "merge/DlgControlFile.h"
#include "merge/DlgMergeByName.h"
#include "merge/MergeByName.h"
#include "merge/MergeCommand.h"
#include "merge/MergeControlFile.h"

namespace {

constexpr char kPathKey[] = "Path";

// The dialog of a merge by names over a record loaded from the parameters;
// on OK the record goes back into them.
template <class Dialog>
int ShowMergeByNameDialog(ASCab* params) {
  Dialog dialog;
  dialog.m_settings.LoadFromCab(*params);
  INT_PTR answer = dialog.DoModal();
  if (answer == IDOK) dialog.m_settings.SaveToCab(*params);
  return int(answer);
}

// A merge by names from the parameters, with no results shown. Besides the
// engine's own refusals, a run that merged nothing (every input missing) or
// in which an output failed is a failure of the command.
template <class Settings, class Engine>
bool RunMergeByName(ASCab params, Engine engine) {
  Settings settings;
  if (!params || !settings.LoadFromCab(params)) return false;
  CStringArrayW problems;
  // Each document the sequence gives is a run of its own.
  CRun run;
  if (!engine(run, settings, problems, 0)) return false;
  return MergedEverything(settings);
}

}  // namespace

// ---- Merge Documents

CBatchCommandMerge::CBatchCommandMerge() { SetTitles(u"Merge Documents"); }

void CBatchCommandMerge::InitDefaultParams() {
  ASCab defaults = ResetDefaultParams();
  MergeCommand job;
  job.SaveToCab(defaults);
}

int CBatchCommandMerge::ShowSettingsDialog(ASCab* params) {
  // The dialog works on the job the menu command uses too, so that both
  // offer the inputs and options last chosen in either.
  MergeCommand& job = GetGlobalMergeCommand();
  job.LoadFromCab(*params);
  CDlgCombineDocuments dialog(nullptr, &job);
  dialog.BatchMode = true;
  job.Output.SaveToFile = true;
  INT_PTR answer = dialog.DoModal();
  if (answer == IDOK) job.SaveToCab(*params);
  return int(answer);
}

bool CBatchCommandMerge::ProcessDocument(AVCommand, PDDoc, ASCab params, ProgressMonitor) {
  MergeCommand job;
  // An input list shorter than it says is not merged in part.
  if (!params || !job.LoadFromCab(params)) return false;
  // Nobody sees a result in a viewer here: it is saved, or the merge is
  // not run (and the inputs are never moved for a result that went
  // nowhere).
  if (job.Output.OutputFilePath.IsEmpty()) return false;
  job.Output.SaveToFile = true;
  job.Output.OpenInViewer = false;
  // Nobody watches a batch run: a script that never ends must not hold it.
  job.Output.ScriptTimeLimit = CMergeControlFile::kControlFileScriptSeconds;
  // Each document the sequence gives is a run of its own.
  CRun run;
  return job.Run(run, false);
}

// ---- Merge With Control File

CBatchCommandMergeControlFile::CBatchCommandMergeControlFile() { SetTitles(u"Merge With Control File"); }

void CBatchCommandMergeControlFile::InitDefaultParams() {
  ASCab defaults = ResetDefaultParams();
  CabPutText(kPathKey, defaults, u"");
}

bool CBatchCommandMergeControlFile::ValidateParams(ASCab params) {
  CStringW path;
  CabGetText(path, kPathKey, params);
  return !path.IsEmpty();
}

int CBatchCommandMergeControlFile::ShowSettingsDialog(ASCab* params) {
  CDlgMergeFromControlFile dialog;
  CabGetText(dialog.m_controlFilePath, kPathKey, *params);
  INT_PTR answer = dialog.DoModal();
  if (answer == IDOK) CabPutText(kPathKey, *params, dialog.m_controlFilePath);
  return int(answer);
}

bool CBatchCommandMergeControlFile::ProcessDocument(AVCommand, PDDoc, ASCab params, ProgressMonitor) {
  CStringW path;
  CabGetText(path, kPathKey, params);
  if (path.IsEmpty()) return false;
  CMergeControlFile file;
  file.SetDefaults();
  CStringArrayW errors;
  if (!CheckMergeControlFile(file, path, errors)) return false;
  // Every job of the file is to be merged; one that failed fails the
  // command. Each document the sequence gives is a run of its own.
  CRun run;
  return RunMergeControlFile(run, file, nullptr) && MergedEveryJob(file);
}

// ---- Merge Files From Folders

CBatchCommandMergeFolders::CBatchCommandMergeFolders() { SetTitles(u"Merge Files From Folders"); }

void CBatchCommandMergeFolders::InitDefaultParams() {
  ASCab defaults = ResetDefaultParams();
  CMergeByNameSettings settings;
  settings.SaveToCab(defaults);
}

int CBatchCommandMergeFolders::ShowSettingsDialog(ASCab* params) {
  return ShowMergeByNameDialog<CDlgMergeFromFolders>(params);
}

bool CBatchCommandMergeFolders::ProcessDocument(AVCommand, PDDoc, ASCab params, ProgressMonitor) {
  return RunMergeByName<CMergeByNameSettings>(params, MergeFromFolders);
}

// ---- Merge Files With Similar Names

CBatchCommandMergeSimilar::CBatchCommandMergeSimilar() { SetTitles(u"Merge Files With Similar Names"); }

void CBatchCommandMergeSimilar::InitDefaultParams() {
  ASCab defaults = ResetDefaultParams();
  CMergeSimilarSettings settings;
  settings.SaveToCab(defaults);
}

int CBatchCommandMergeSimilar::ShowSettingsDialog(ASCab* params) {
  return ShowMergeByNameDialog<CDlgMergeSimilar>(params);
}

bool CBatchCommandMergeSimilar::ProcessDocument(AVCommand, PDDoc, ASCab params, ProgressMonitor) {
  return RunMergeByName<CMergeSimilarSettings>(params, MergeSimilarFiles);
}
