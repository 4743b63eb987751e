// The batch command "Auto-Rename File": the sequence's document file copied
// under the name its content gives by the auto-rename settings in the
// parameter cabinet; the document stays open under its old name.
#pragma once

#include "automation/BatchCommand.h"

class CBatchCommandRenameFile : public CBatchCommand {
 public:
  CBatchCommandRenameFile();

  void InitDefaultParams() override;
  int ShowSettingsDialog(ASCab* params) override;
  bool ProcessDocument(AVCommand cmd, PDDoc doc, ASCab params, ProgressMonitor monitor) override;

  // The document counter of unattended renames. It is the one counter the
  // name computation reads and advances (kept with the rename engine), so
  // batch runs, the command mode and the watch folder count on together.
  static int& RenameCounter;
};
