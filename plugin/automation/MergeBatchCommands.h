// The four merge batch commands. A merge takes its inputs from its
// parameters, not from the document of the sequence, which it leaves
// untouched. Each answers false (the framework then reports an error) when
// its merge did not produce what was asked.
#pragma once

#include "automation/BatchCommand.h"

// "Merge Documents": one merge job (a merge profile's cabinet).
class CBatchCommandMerge : public CBatchCommand {
 public:
  CBatchCommandMerge();
  void InitDefaultParams() override;
  // The merge dialog in its batch form over the process-wide merge job.
  int ShowSettingsDialog(ASCab* params) override;
  bool ProcessDocument(AVCommand cmd, PDDoc doc, ASCab params, ProgressMonitor monitor) override;
};

// "Merge With Control File": the control file named by "Path".
class CBatchCommandMergeControlFile : public CBatchCommand {
 public:
  CBatchCommandMergeControlFile();
  void InitDefaultParams() override;
  // Refuses parameters without a "Path" text that is not empty.
  bool ValidateParams(ASCab params) override;
  int ShowSettingsDialog(ASCab* params) override;
  bool ProcessDocument(AVCommand cmd, PDDoc doc, ASCab params, ProgressMonitor monitor) override;
};

// "Merge Files From Folders": corresponding files of several folders.
class CBatchCommandMergeFolders : public CBatchCommand {
 public:
  CBatchCommandMergeFolders();
  void InitDefaultParams() override;
  int ShowSettingsDialog(ASCab* params) override;
  bool ProcessDocument(AVCommand cmd, PDDoc doc, ASCab params, ProgressMonitor monitor) override;
};

// "Merge Files With Similar Names": files whose names agree.
class CBatchCommandMergeSimilar : public CBatchCommand {
 public:
  CBatchCommandMergeSimilar();
  void InitDefaultParams() override;
  int ShowSettingsDialog(ASCab* params) override;
  bool ProcessDocument(AVCommand cmd, PDDoc doc, ASCab params, ProgressMonitor monitor) override;
};
