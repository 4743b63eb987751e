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

namespace {

// Splits the characters of a record into fields: a quote opens or closes a
// quoted part, a doubled quote inside one stands for itself, and a
// separator or line break outside quotes ends the field.
class FieldSplitter {
 public:
  FieldSplitter(WCHAR delimiter, WCHAR quote, CStringArrayW& fields, int& quoteLine)
      : m_delimiter(delimiter), m_quote(quote), m_fields(fields), m_quoteLine(quoteLine) {}

  bool AtFieldStart() const { return m_state == FieldStart; }
  void Take(const CStringW& line, int lineNumber) {
    const int length = line.GetLength();
    for (int i = 0; i < length; ++i) Take(line[i], lineNumber);
  }

 private:
  enum State { FieldStart, InField, AfterQuote };

  void EndField() {
    m_fields.Add(m_field);
    m_field.Empty();
    m_quotes = 0;
    m_state = FieldStart;
  }
  void Take(WCHAR c, int lineNumber) {
    const bool breaks = c == u'\n' || c == m_delimiter;
    switch (m_state) {
      case FieldStart:
        if (c == m_quote) {
          m_quotes = 1;
          m_quoteLine = lineNumber;
          m_state = InField;
        } else if (breaks) {
          m_fields.Add(m_field);
        } else {
          m_field += c;
          m_state = InField;
        }
        break;
      case InField:
        if (c == m_quote) {
          if (++m_quotes % 2 == 1) m_quoteLine = lineNumber;
          m_state = AfterQuote;
        } else if (!breaks || m_quotes % 2 == 1) {
          m_field += c;
        } else {
          EndField();
        }
        break;
      case AfterQuote:
        if (c == m_quote) {
          m_field += c;
          if (m_quotes > 1) --m_quotes;
          m_state = InField;
        } else if (breaks && m_quotes % 2 == 0) {
          EndField();
        } else {
          m_field += c;
          m_state = InField;
        }
        break;
    }
  }

  WCHAR m_delimiter;
  WCHAR m_quote;
  CStringArrayW& m_fields;
  int& m_quoteLine;
  State m_state = FieldStart;
  CStringW m_field;
  int m_quotes = 0;
};

}  // namespace

bool CCSVFileReader::ReadFields(CStringArrayW& fields) {
  m_unclosedQuote = false;
  if (!m_file.IsOpen() || m_file.IsEof()) return false;
  fields.RemoveAll();
  FieldSplitter splitter(Delimiter, Quote, fields, m_quoteLine);
  m_recordLine = 0;
  CStringW line;
  while (NextRecordLine(line, splitter.AtFieldStart())) {
    if (m_recordLine == 0) m_recordLine = m_linesRead;
    line += u'\n';
    splitter.Take(line, m_linesRead);
    if (m_file.IsEof() || splitter.AtFieldStart()) break;
  }
  // Only an open quote keeps a field going past the end of its line.
  if (!splitter.AtFieldStart()) m_unclosedQuote = true;
  if (fields.GetSize() == 0) return false;
  ++m_recordIndex;
  return true;
}

bool CCSVFileReader::NextRecordLine(CStringW& line, bool atFieldStart) {
  while (m_file.ReadLine(line)) {
    ++m_linesRead;
    if (atFieldStart && line.IsEmpty()) continue;  // a blank line between records
    return true;
  }
  return false;
}
