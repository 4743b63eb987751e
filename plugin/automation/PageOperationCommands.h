// The batch commands of the page operations: each runs its operation over
// the sequence's document with the operation's settings in the command's
// parameter cabinet, and edits them in the operation's own dialog.
#pragma once

#include "automation/BatchCommand.h"
#include "base/CString.h"
#include "mfc/Collections.h"

class CRun;

// "Delete Page Ranges": the pages that "Ranges" lists (numbers, ranges,
// "last" and references by bookmark, destination, label or from the end).
class CBatchDeletePages : public CBatchCommand {
 public:
  CBatchDeletePages();
  void InitDefaultParams() override;
  int ShowSettingsDialog(ASCab* params) override;
  // False for an empty or malformed "Ranges", with nothing deleted.
  bool ProcessDocument(AVCommand cmd, PDDoc doc, ASCab params, ProgressMonitor monitor) override;
};

// "Divide Pages": each selected page cut into halves, quarters or custom
// areas.
class CBatchDividePagesCommand : public CBatchCommand {
 public:
  CBatchDividePagesCommand();
  void InitDefaultParams() override;
  int ShowSettingsDialog(ASCab* params) override;
  // The engine's answer: false when a page could not be divided, so a
  // sequence never counts a failed division as done.
  bool ProcessDocument(AVCommand cmd, PDDoc doc, ASCab params, ProgressMonitor monitor) override;
};

// "Delete Pages By Search" and "Extract Pages By Search": the pages on
// which the search terms occur, deleted or copied into a new file. One
// dialog in its delete or extract mode, one engine of each kind. Each
// document the sequence gives is a run of its own.
class CBatchCommandPagesBySearch : public CBatchCommand {
 public:
  using Engine = bool (*)(CRun& run, PDDoc doc, ASConstCab params, CStringArrayW& log);
  CBatchCommandPagesBySearch(const char16_t* title, int dialogMode, Engine engine);
  int ShowSettingsDialog(ASCab* params) override;
  bool ProcessDocument(AVCommand cmd, PDDoc doc, ASCab params, ProgressMonitor monitor) override;

 private:
  int m_dialogMode;
  Engine m_engine;
};

class CBatchCommandDeletePagesBySearch : public CBatchCommandPagesBySearch {
 public:
  CBatchCommandDeletePagesBySearch();
  void InitDefaultParams() override;
};

class CBatchCommandExtractPagesBySearch : public CBatchCommandPagesBySearch {
 public:
  CBatchCommandExtractPagesBySearch();
  void InitDefaultParams() override;
};

// "Separate Pages By Size": one output file per page size and orientation,
// the settings a split command's cabinet.
class CBatchCommandSepatePagesBySize : public CBatchCommand {
 public:
  CBatchCommandSepatePagesBySize();
  void InitDefaultParams() override;
  int ShowSettingsDialog(ASCab* params) override;
  bool ProcessDocument(AVCommand cmd, PDDoc doc, ASCab params, ProgressMonitor monitor) override;
};
