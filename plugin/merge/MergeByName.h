// Merges that group files by their names: files of similar names in one
// or more folders, and corresponding files of several folders. Each group
// is an ordinary merge job; both write a processing report and a cover
// page into the output folder of the record's naming settings.
#pragma once

#include "merge/MergeByNameSettings.h"

class CHtmlReportFile;
class CRun;

// False only when the comparison expression is required and empty or
// invalid, or (without an expression) fewer than one character is to be
// compared, or there is no output folder; nothing is written then. Fills
// the record's results. Every name the merge writes is claimed in the run's
// claims.
bool MergeSimilarFiles(CRun& run, CMergeSimilarSettings& settings, CStringArrayW& problems, int showCover);
// False when there is no output folder or the first input is not a folder.
bool MergeFromFolders(CRun& run, CMergeByNameSettings& settings, CStringArrayW& problems, int showCover);

// Whether a finished merge by names did all it was asked: at least one
// output made, none failed, and the report written when one was asked for. The merges answer true also when jobs
// failed, so their unattended callers judge the run by this.
bool MergedEverything(const CMergeByNameSettings& settings);

// A PDF, or a file whose lower-case extension is an allowed one.
bool IsAcceptedInput(const CMergeByNameSettings& settings, const CStringW& path);
// Whether two lower-case name keys belong to one group.
bool NamesMatch(const CMergeSimilarSettings& settings, const CStringW& key1, const CStringW& key2);
// The output name of a group from its first file's name without extension.
bool BuildMergedName(const CMergeSimilarSettings& settings, const CStringW& name, CStringW& out);
// max(length a, length b) minus their common prefix, names without
// extension and case; 0 when either is empty.
int FileNameDifference(const CStringW& a, const CStringW& b);
