// The instances of the batch commands and their registration. The
// instances live in this one file so that they are built at module load
// in a fixed order; each registration function is one line over
// RegisterBatchCommand, for example
//   CFolinarCommand gSplitCommand;
//   bool RegisterSplitCommand() {
//     return RegisterBatchCommand<gSplitCommand>("CRVT_FolinarCommand", "Split Document");
//   }
// and RegisterBatchCommands calls it in its place:
//   all = RegisterSplitCommand() && all;
#include "automation/BatchCommands.h"

#include "automation/BatchCommand.h"

// ---- command classes ----------------------------------------------------------
// (headers of the split, embedded-file and merge commands)

// (headers of the page-operation and rename commands)

namespace {

// ---- instances, in the order they are built ---------------------------------------
// split, extract embedded files, merge, merge with control file,
// merge files from folders, merge files with similar names

// auto-rename file, delete page ranges, divide pages, delete pages by search,
// extract pages by search, find duplicate pages, separate pages by size

}  // namespace

// ---- registration functions -------------------------------------------------------
// split, merge, extract embedded files, merge from folders, merge with
// control file, merge similar names

// delete page ranges, auto-rename file, delete pages by search, extract pages
// by search, divide pages, separate pages by size, find duplicate pages

// ---- the host's order -----------------------------------------------------------
bool RegisterBatchCommands() {
  bool all = true;
  // split, merge, extract embedded files, merge from folders, merge with
  // control file, merge similar names

  // delete page ranges, auto-rename file, delete pages by search, extract
  // pages by search, divide pages, separate pages by size, find duplicate
  // pages

  return all;
}
