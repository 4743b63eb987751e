// The index files a split writes beside its outputs when asked to: an HTML
// list ("_index.htm"), an HTML outline that opens and closes
// ("_treeindex.htm", with its style sheet, script and two pictures copied
// from the plug-in's folder), and two plain lists ("_index.txt",
// "_filelist.txt"). Each is named after the input document's file name,
// extension included, and lies in the command's output folder.
#pragma once

#include "base/CString.h"
#include "mfc/Collections.h"

class CAcrobatDoc;
class CSplitCommand;

// One output document as the index files and the post-processing script
// see it, made by the split in output order.
struct CIndexFileRecordInfo {
  // The output's path relative to the output folder, with '/' between
  // folders, so that links and script variables reach outputs in
  // sub-folders; the bare file name for an output in the folder itself.
  CStringW name;
  // Text shown for the output.
  CStringW title;
  // The sub-folder depth the output was named with.
  int depth = 0;
};
typedef CArray<CIndexFileRecordInfo, const CIndexFileRecordInfo&> CIndexFileRecordArray;

// The record of an output written to outputPath: its name relative to the
// output folder when the output lies inside it (any mix of '\\' and '/'),
// else its bare file name.
CIndexFileRecordInfo MakeIndexFileRecord(const CStringW& outputFolder, const CStringW& outputPath,
                                         const CStringW& title, int depth);

// Each writer returns false when the wrapper holds no document or the file
// cannot be written, true otherwise; a file not written adds a line to the
// command's FailureReason ("The index file could not be written: PATH:
// REASON").
bool WriteHtmlIndex(CSplitCommand& command, CAcrobatDoc& input, const CIndexFileRecordArray& records);
bool WriteTreeIndex(CSplitCommand& command, CAcrobatDoc& input, const CIndexFileRecordArray& records);
// Writes "_index.txt" and then "_filelist.txt"; nothing at all without
// records (still true).
bool WriteTextIndex(CSplitCommand& command, CAcrobatDoc& input, const CIndexFileRecordArray& records);
