// The merge engine: the selected pages of each prepared input inserted into
// an output document with cover pages, form handling, link fix-up,
// bookmarks, page filters, even-count padding and repetition, then
// arranged when interleaving; and the plain append of one whole file.
#pragma once

#include "document/AcrobatDoc.h"
#include "merge/MergeCommand.h"

// False only when a host error or a cancel ended the merge; unusable
// inputs are logged in the output's message log and skipped.
// Any mode but interleave appends.
bool MergeDocuments(CAcrobatDoc& output, MergeMode mode, int insertAt, CCombineEntryArray& inputs, bool padToEven,
                    bool duplicatePages, int fitType, bool flattenForms, bool renameFormFields);
// Opens input i into `input`, checks it and fixes its page range; the
// interleave cycles it gives are set in `cycles`.
bool PrepareMergeEntry(CAcrobatDoc& output, CAcrobatDoc& input, int index, CCombineEntryArray& inputs, int& cycles);
// The largest cycle count of the inputs (0 when none could be prepared).
int PrepareMergeEntries(CAcrobatDoc& output, CCombineEntryArray& inputs, ProgressMonitor monitor);
// A bookmark for an input without a file, `indent` levels down along last
// children; page -1 gives it no destination.
bool AddHeadingBookmark(CAcrobatDoc& output, const CStringW& title, int indent, int page);
// Appends every page of the file (converted first when it is not a PDF,
// unless skipNonPdf) after the output's last page.
bool AppendFileToDocument(CAcrobatDoc& output, const CStringW& path, const CStringArrayW& converterExtensions,
                          bool skipNonPdf, CStringW& message);
// Ascending order of 32-bit page numbers for qsort.
int CompareUInt32(const void* a, const void* b);
