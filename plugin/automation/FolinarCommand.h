// The batch commands of the split and of the extraction of embedded files:
// their parameters are a whole split command ("Split Document") and one
// output folder ("Extract Embedded Files").
#pragma once

#include "automation/BatchCommand.h"

// "Split Document": splits each document of a sequence by the split command
// held in its parameters.
class CFolinarCommand : public CBatchCommand {
 public:
  CFolinarCommand();

  void InitDefaultParams() override;
  // "1": the split method, "2": the output folder, "3" (only when the
  // outputs get passwords): the security.
  void DescribeParams(ASCab params, ASCab desc) override;
  // The split settings dialog over the host's window, without a sample
  // document. A cabinet the dialog cannot write counts as cancelled.
  int ShowSettingsDialog(ASCab* params) override;
  bool ProcessDocument(AVCommand cmd, PDDoc doc, ASCab params, ProgressMonitor monitor) override;
};

// "Extract Embedded Files": extracts the embedded files and attachments of
// each document of a sequence into the "OutputFolder" of its parameters,
// merged into one document there.
class CBatchCommandExtractPackage : public CBatchCommand {
 public:
  CBatchCommandExtractPackage();

  // "OutputFolder": the user's documents folder with its separator.
  void InitDefaultParams() override;
  void DescribeParams(ASCab params, ASCab desc) override;
  // The host's choose-folder dialog; the chosen folder is stored with a
  // closing separator.
  int ShowSettingsDialog(ASCab* params) override;
  bool ProcessDocument(AVCommand cmd, PDDoc doc, ASCab params, ProgressMonitor monitor) override;
};
