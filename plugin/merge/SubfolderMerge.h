// Every sub-folder of a folder, at any depth, merged into a document of
// its own named after the folder, with an HTML report of the outputs and
// of every folder's problems.
#pragma once

#include "merge/MergeCommand.h"

class CProgressMonitorWrapper;

// Runs the job once per folder below root (the root itself gets no
// document). Outputs go into each folder itself with saveInFolder or an
// empty DestFolder, else into DestFolder. Links to folders are not
// entered. Returns the number of outputs made (also appended to outputs,
// which is emptied first). The outputs and the report take their names in
// the run's claims.
int MergeSubfolders(CRun& run, MergeCommand& job, CProgressMonitorWrapper* monitor, const CStringW& root,
                    bool saveInFolder, CStringArrayW& outputs);
// One folder and, depth first, its sub-folders; true when the folder's
// own merge made an output.
bool MergeSubfolder(CRun& run, MergeCommand& job, const CStringW& folder, bool saveInFolder, CStringArrayW& outputs);
