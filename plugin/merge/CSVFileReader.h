// Delimited text read record by record: fields split at the separator,
// quoted fields holding separators, doubled quotes and line breaks, blank
// lines between records skipped. The text file's encoding comes from its
// byte-order mark.
//
// Besides the fields, the reader tells on which line of the file each
// record starts, and whether the file ended inside an open quote (and on
// which line that quote opened), so that a caller reading user-written
// files can point at the faulty line instead of silently losing the rest
// of the file.
#pragma once

#include "base/CString.h"
#include "common/TextFile.h"
#include "mfc/Collections.h"

class CCSVFileReader {
 public:
  CCSVFileReader() = default;
  ~CCSVFileReader();
  CCSVFileReader(const CCSVFileReader&) = delete;
  CCSVFileReader& operator=(const CCSVFileReader&) = delete;

  void Close();
  // Opens the file and reads its first record as the header; the next
  // ReadFields gives the second record. A reader of files without a header
  // calls Rewind afterwards.
  bool Open(const CStringW& path, WCHAR delimiter);
  bool ReadHeader();
  // Back to the first record; the header is emptied, not read again.
  bool Rewind();
  // True when at least one field was read. Fields of a record cut short by
  // the end of the file inside an open quote are returned without the open
  // one; UnclosedQuote() then tells so.
  bool ReadFields(CStringArrayW& fields);

  const CStringArrayW& GetHeader() const { return m_header; }
  int GetRecordIndex() const { return m_recordIndex; }
  // 1-based line of the file on which the record last read starts.
  int GetRecordLine() const { return m_recordLine; }
  // The last read ended at the end of the file inside a quoted field.
  bool UnclosedQuote() const { return m_unclosedQuote; }
  // 1-based line on which that quoted field opened.
  int GetUnclosedQuoteLine() const { return m_quoteLine; }

  WCHAR Delimiter = u',';
  WCHAR Quote = u'"';

 private:
  // The next line of the file for the record; at the start of a field a
  // blank line, which lies between records, is skipped.
  bool NextRecordLine(CStringW& line, bool atFieldStart);

  CTextFileRead m_file;
  CStringW m_path;
  CStringArrayW m_header;
  int m_recordIndex = -1;
  int m_linesRead = 0;
  int m_recordLine = 0;
  bool m_unclosedQuote = false;
  int m_quoteLine = 0;
};
