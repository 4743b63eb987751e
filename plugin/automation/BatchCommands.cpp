// The instances of the batch commands and their registration. The
// instances live in this one file so that they are built at module load
// in a fixed order; each registration function is one line over
// RegisterBatchCommand, for example
//   CFolinarCommand gSplitCommand;
//   bool RegisterSplitCommand() {
//     return RegisterBatchCommand<gSplitCommand>("CRVT_FolinarCommand", u"Split Document");
//   }
// and RegisterBatchCommands calls it in its place:
//   all = RegisterSplitCommand() && all;
#include "automation/BatchCommands.h"

#include "automation/BatchCommand.h"

// ---- command classes ----------------------------------------------------------
#include "automation/FolinarCommand.h"
#include "automation/MergeBatchCommands.h"

#include "automation/FindDuplicatePagesCommand.h"
#include "automation/PageOperationCommands.h"
#include "automation/RenameFileCommand.h"

namespace {

// ---- instances, in the order they are built ---------------------------------------
// split, extract embedded files, merge, merge with control file,
// merge files from folders, merge files with similar names
CFolinarCommand gSplitCommand;
CBatchCommandExtractPackage gExtractPackageCommand;
CBatchCommandMerge gMergeCommand;
CBatchCommandMergeControlFile gMergeControlFileCommand;
CBatchCommandMergeFolders gMergeFoldersCommand;
CBatchCommandMergeSimilar gMergeSimilarCommand;

// auto-rename file, delete page ranges, divide pages, delete pages by search,
// extract pages by search, find duplicate pages, separate pages by size
CBatchCommandRenameFile gRenameFileCommand;
CBatchDeletePages gDeletePagesCommand;
CBatchDividePagesCommand gDividePagesCommand;
CBatchCommandDeletePagesBySearch gDeletePagesBySearchCommand;
CBatchCommandExtractPagesBySearch gExtractPagesBySearchCommand;
CBatchCommandFindDuplicatePages gFindDuplicatePagesCommand;
CBatchCommandSepatePagesBySize gSeparatePagesBySizeCommand;

}  // namespace

// ---- registration functions -------------------------------------------------------
// split, merge, extract embedded files, merge from folders, merge with
// control file, merge similar names
bool RegisterSplitCommand() { return RegisterBatchCommand<gSplitCommand>("CRVT_FolinarCommand", u"Split Document"); }
void UnregisterSplitCommand() { gSplitCommand.Release(); }
bool RegisterMergeCommand() {
  return RegisterBatchCommand<gMergeCommand>("CRVT_Umbrivo_MergeCommand", u"Merge Documents");
}
bool RegisterExtractPackageCommand() {
  return RegisterBatchCommand<gExtractPackageCommand>("CRVT_Folinar_ExtractPackageCommand", u"Extract Embedded Files");
}
bool RegisterMergeFoldersCommand() {
  return RegisterBatchCommand<gMergeFoldersCommand>("CRVT_Folinar_MergeFromFolders", u"Merge Files From Folders");
}
bool RegisterMergeControlFileCommand() {
  return RegisterBatchCommand<gMergeControlFileCommand>("CRVT_Folinar_MergeFromControlFile",
                                                        u"Merge With Control File");
}
bool RegisterMergeSimilarCommand() {
  return RegisterBatchCommand<gMergeSimilarCommand>("CRVT_Folinar_MergeFilesWithSimilarNames",
                                                    u"Merge Files With Similar Names");
}

// delete page ranges, auto-rename file, delete pages by search, extract pages
// by search, divide pages, separate pages by size, find duplicate pages
bool RegisterDeletePagesCommand() {
  return RegisterBatchCommand<gDeletePagesCommand>("CRVT_Folinar_DeletePageRanges", u"Delete Page Ranges");
}
bool RegisterRenameFileCommand() {
  return RegisterBatchCommand<gRenameFileCommand>("CRVT_Folinar_AutoRename", u"Auto-Rename File");
}
bool RegisterDeletePagesBySearchCommand() {
  return RegisterBatchCommand<gDeletePagesBySearchCommand>("CRVT_Folinar_DeletePagesBySearch",
                                                           u"Delete Pages By Search");
}
bool RegisterExtractPagesBySearchCommand() {
  return RegisterBatchCommand<gExtractPagesBySearchCommand>("CRVT_Folinar_ExtractPagesBySearch",
                                                            u"Extract Pages By Search");
}
bool RegisterDividePagesCommand() {
  return RegisterBatchCommand<gDividePagesCommand>("CRVT_FolinarDividePagesCommand", u"Divide Pages");
}
bool RegisterSeparatePagesBySizeCommand() {
  return RegisterBatchCommand<gSeparatePagesBySizeCommand>("CRVT_FolinarSeparatePagesBySize",
                                                           u"Separate Pages By Size");
}
bool RegisterFindDuplicatePagesCommand() {
  return RegisterBatchCommand<gFindDuplicatePagesCommand>("CRVT_Folinar_FindDuplicatePages", u"Find Duplicate Pages");
}

// ---- the host's order -----------------------------------------------------------
bool RegisterBatchCommands() {
  bool all = true;
  // split, merge, extract embedded files, merge from folders, merge with
  // control file, merge similar names
  all = RegisterSplitCommand() && all;
  all = RegisterMergeCommand() && all;
  all = RegisterExtractPackageCommand() && all;
  all = RegisterMergeFoldersCommand() && all;
  all = RegisterMergeControlFileCommand() && all;
  all = RegisterMergeSimilarCommand() && all;

  // delete page ranges, auto-rename file, delete pages by search, extract
  // pages by search, divide pages, separate pages by size, find duplicate
  // pages
  all = RegisterDeletePagesCommand() && all;
  all = RegisterRenameFileCommand() && all;
  all = RegisterDeletePagesBySearchCommand() && all;
  all = RegisterExtractPagesBySearchCommand() && all;
  all = RegisterDividePagesCommand() && all;
  all = RegisterSeparatePagesBySizeCommand() && all;
  all = RegisterFindDuplicatePagesCommand() && all;

  return all;
}
