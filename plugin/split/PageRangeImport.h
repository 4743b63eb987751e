// The page-range import file: plain text lines that start output
// documents ("Document="), set the document information of the documents
// started after them ("Title=", "Author=", "Subject=", "Keywords="), set
// the defaults of text-search ranges ("DefaultMatchCase=",
// "DefaultMatchWholeWords="), or list page ranges separated by commas.
// Lines starting with "//" or "|" are comments. docs/page-range-import.md
// describes the format.
#pragma once

#include <cstdio>

#include "base/CString.h"
#include "document/PageRanges.h"
#include "mfc/Collections.h"
#include "split/OutputDocumentInfo.h"

// The lines of an import file, each read whole whatever its length, with
// leading and trailing blanks, tabs and line ends removed.
class CImportFileLines {
 public:
  CImportFileLines() = default;
  ~CImportFileLines();
  CImportFileLines(const CImportFileLines&) = delete;
  CImportFileLines& operator=(const CImportFileLines&) = delete;

  bool Open(const CStringW& path);
  // False at the end of the file.
  bool Next(CStringA& line);
  void Close();

 private:
  FILE* m_file = nullptr;
  char* m_buffer = nullptr;
  size_t m_capacity = 0;
};

// What a line of the file is, in the order the forms are tested.
enum ImportLineKind {
  ImportLineEmpty,
  ImportLineComment,
  ImportLineDocument,
  ImportLineTitle,
  ImportLineKeywords,
  ImportLineSubject,
  ImportLineAuthor,
  ImportLineDefaultMatchCase,
  ImportLineDefaultMatchWholeWords,
  ImportLinePageRanges
};
// The kind of a trimmed line and, for a keyword line, its value: the text
// after the keyword's first occurrence (tabs right after it skipped) up to
// the next tab, trimmed. A keyword with an empty value does not count.
ImportLineKind ClassifyImportLine(const CStringA& line, CStringA& value);

// One output document read from the file: its info (name empty and not
// custom for a document started by a range line, which the caller names)
// and its ranges.
struct CImportedOutputDocument {
  COutputDocumentInfo Info;
  CRangeOfPagesList Ranges;
};
typedef CArray<CImportedOutputDocument, const CImportedOutputDocument&> CImportedOutputDocumentArray;

// Appends the documents of the file. Properties apply to the documents
// started after them; a range line that does not parse adds nothing. The
// two text-search defaults are set for the whole process. False (nothing
// added) when the file cannot be opened.
bool ReadPageRangeImportFile(const CStringW& path, CImportedOutputDocumentArray& documents);

// The output document of a split for an info and its ranges: the name
// only when it is custom, the mail fields and flags, the properties.
void GroupFromOutputDocumentInfo(const COutputDocumentInfo& info, const CRangeOfPagesList& ranges,
                                 CGroupOfPageRanges& group);
