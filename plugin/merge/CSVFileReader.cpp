// Records of a delimited text file, with the lines they start on.
#include "merge/CSVFileReader.h"

CCSVFileReader::~CCSVFileReader() { Close(); }

void CCSVFileReader::Close() {
  m_file.Close();
  m_path.Empty();
  m_header.RemoveAll();
}

bool CCSVFileReader::Open(const CStringW& path, WCHAR delimiter) {
  Close();
  if (!m_file.Open(path.GetString())) return false;
  Delimiter = delimiter;
  m_path = path;
  ReadHeader();
  return true;
}

bool CCSVFileReader::ReadHeader() {
  if (!Rewind()) return false;
  bool read = ReadFields(m_header);
  m_recordIndex = -1;
  return read;
}

bool CCSVFileReader::Rewind() {
  if (!m_file.IsOpen()) return false;
  m_file.Rewind();
  m_linesRead = 0;
  m_header.RemoveAll();
  m_recordIndex = -1;
  m_unclosedQuote = false;
  return true;
}

bool CCSVFileReader::ReadFields(CStringArrayW& fields) {
  m_unclosedQuote = false;
  if (!m_file.IsOpen() || m_file.IsEof()) return false;
  fields.RemoveAll();
  enum State { FieldStart, InField, AfterQuote };
  State state = FieldStart;
  CStringW field;
  int quotes = 0;
  m_recordLine = 0;
  CStringW line;
  for (;;) {
    bool gotLine = false;
    while (m_file.ReadLine(line)) {
      ++m_linesRead;
      if (state == FieldStart && line.IsEmpty()) continue;  // a blank line between records
      gotLine = true;
      break;
    }
    if (!gotLine) break;
    if (m_recordLine == 0) m_recordLine = m_linesRead;
    line += u'\n';
    const int length = line.GetLength();
    for (int i = 0; i < length; ++i) {
      const WCHAR c = line[i];
      const bool breaks = c == u'\n' || c == Delimiter;
      switch (state) {
        case FieldStart:
          if (c == Quote) {
            quotes = 1;
            m_quoteLine = m_linesRead;
            state = InField;
          } else if (breaks) {
            fields.Add(field);
          } else {
            field += c;
            state = InField;
          }
          break;
        case InField:
          if (c == Quote) {
            if (++quotes % 2 == 1) m_quoteLine = m_linesRead;
            state = AfterQuote;
          } else if (!breaks || quotes % 2 == 1) {
            field += c;
          } else {
            fields.Add(field);
            field.Empty();
            quotes = 0;
            state = FieldStart;
          }
          break;
        case AfterQuote:
          if (c == Quote) {
            field += c;
            if (quotes > 1) --quotes;
            state = InField;
          } else if (breaks && quotes % 2 == 0) {
            fields.Add(field);
            field.Empty();
            quotes = 0;
            state = FieldStart;
          } else {
            field += c;
            state = InField;
          }
          break;
      }
    }
    if (m_file.IsEof() || state == FieldStart) break;
  }
  // Only an open quote keeps a field going past the end of its line.
  if (state != FieldStart) m_unclosedQuote = true;
  if (fields.GetSize() == 0) return false;
  ++m_recordIndex;
  return true;
}
