// The merge input list as a text file that users prepare in an editor:
// written from the inputs of a merge job and read back into inputs.
//
// The file is UTF-8 with a byte-order mark (any encoding the text-file
// reader knows by its mark is read), one input a line:
//   | comment
//   Path=<folder>                    the folder of the document lines after it
//   TransferBookmarks=YES|NO         the default for the lines after it
//   <name>,<first>,<last>,<title>,TransferBookmarks=YES,BookmarkIndent=<n>
//   <name>,All,<title>,...           every page ("All" stands for both)
//   <name>,<first>,All,<title>,...   from a page to the end
//   ,All,<title>,...                 a bookmark heading without a document
//   Folder=<folder>,IncludeSubfolders=<0|1>,Sort=<0|1>,SortOrder=<n>,CreateSubFolderBookmarks=<0|1>
// Fields are separated by commas; a field holding a comma, a quotation
// mark, a line break or white space at an end is written between
// quotation marks (two marks inside stand for one), and so is a name or
// title that would otherwise read as a key. Empty fields keep their
// place. Keys are found at the start of a field, in any letter case; the
// folders and names after them keep theirs. Export then import gives the
// same inputs back.
#pragma once

#include "base/CString.h"
#include "merge/CombineEntry.h"
#include "mfc/Collections.h"
#include "reports/ReportDialogs.h"

class CRun;
struct FileStatus;

typedef CArray<CProblemDescription, const CProblemDescription&> CProblemDescriptionArray;

// Writes the inputs (new file); false when it cannot be written.
bool WriteMergeInputListFile(const CStringW& path, const CCombineEntryArray& inputs);
// Appends the inputs the file lists; every problem met (with its line) is
// added to problems, as an error when the line gave no input, as a warning
// when the input was added with a correction. False only when the file
// cannot be opened or read. A document listed on many lines is opened once
// in the run.
bool ReadMergeInputListFile(CRun& run, const CStringW& path, CCombineEntryArray& inputs,
                            CProblemDescriptionArray& problems);

// The value of a key standing at the start of one of the line's fields
// (key compared without letter case), trimmed; empty when absent.
CStringW GetListKeyValue(const CStringW& line, const CStringW& key);
// A PDF that opens with copying and access granted (its page count given),
// or a file of a convertible type (page count -1).
bool CanMergeInputFile(CRun& run, const CStringW& path, int& pageCount, const CStringArrayW& converterExtensions);

// What opening an input PDF told: whether it opens, its pages, and whether
// its document and its pages let it be copied.
struct PdfInputFacts {
  bool opens = false;
  int pages = -1;
  bool documentCopyable = false;  // the document's copy permission
  bool pagesCopyable = false;     // copying of its forms, access to its pages
};
// The facts of the PDF at the path. A run checks each input before it
// merges it, and may meet one input many times (in many jobs, on many lines
// of a list): an input unchanged since the run last opened it (the same
// file, size and times, stamped before the clock's present tick) is not
// opened again only to be checked. The facts are the run's: another run
// opens the file again.
PdfInputFacts FactsOfPdfInput(CRun& run, const CStringW& path);
// Whether the file is a PDF by its first bytes, and then its facts as
// FactsOfPdfInput gives them. An input the run knows unchanged is known to
// be a PDF: it is not read again for either question.
// `looked`, when given, is what GetFileStatus said of the file just now.
bool LookAtPdfInput(CRun& run, const CStringW& path, PdfInputFacts& facts, const FileStatus* looked = nullptr);
// The facts one run learned of its inputs, given to the run that follows it
// in the same request (the merge dialog's checks to the merge it starts): an
// input unchanged since it was checked is not opened again to be checked.
void CarryInputFacts(CRun& from, CRun& to);
