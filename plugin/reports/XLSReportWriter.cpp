#include "reports/XLSReportWriter.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/Filename.h"
#include "common/StringUtils.h"

using namespace std::string_view_literals;

namespace {

std::vector<std::u16string> PathComponents(const CStringW& path) {
  std::vector<std::u16string> parts;
  std::u16string part;
  for (char16_t c : path.GetStdString()) {
    if (c == u'\\' || c == u'/') {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

// What the path expression's second form asks of a text that starts with
// "/": one or more "/" each followed by a name of characters other than
// <>:"/\|?*, then "." and a word character. Answered for plain one-line
// texts of a sensible length only (see MatchesPathPattern); false when the
// text is not of that kind.
bool IsPlainPathText(std::u16string_view text) {
  if (text.empty() || text[0] != u'/' || text.size() > 512) return false;
  // Nothing that could end a line (where the expression's start would
  // match again) and no half of a character.
  for (char16_t c : text)
    if (c < 0x20 || c == 0x85 || c == 0x2028 || c == 0x2029 || (c >= 0xD800 && c <= 0xDFFF)) return false;
  return true;
}

bool IsAsciiWord(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool MatchesPlainPath(std::u16string_view text) {
  bool named = false;  // the name after the last "/" has a character
  for (size_t i = 1; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'/') {
      // An empty name ends every match that would reach past it.
      if (!named) return false;
      named = false;
      continue;
    }
    if (c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'\\' || c == u'|' || c == u'?' || c == u'*')
      return false;
    if (c == u'.' && named && i + 1 < text.size() && IsAsciiWord(text[i + 1])) return true;
    named = true;
  }
  return false;
}

void CopyColumns(CExcelXLSRow& to, const CExcelXLSRow& from) {
  to.RemoveAll();
  for (INT_PTR i = 0; i < from.GetSize(); ++i) to.Add(from[i]);
}

// GetRelativePath with the base folder already split. The target's
// components are compared where they stand (a listing asks this for each
// of its rows' paths).
CStringW RelativeToParts(const CStringW& target, const std::vector<std::u16string>& from) {
  const std::u16string& path = target.GetStdString();
  size_t shared = 0, at = 0;
  // Skips separators, then reads the next component as a view.
  auto next = [&path](size_t& pos) {
    while (pos < path.size() && (path[pos] == u'\\' || path[pos] == u'/')) ++pos;
    const size_t start = pos;
    while (pos < path.size() && path[pos] != u'\\' && path[pos] != u'/') ++pos;
    return std::u16string_view(path).substr(start, pos - start);
  };
  size_t rest = 0;  // where the first component not shared begins
  for (;;) {
    size_t pos = at;
    std::u16string_view part = next(pos);
    if (part.empty() || shared >= from.size() || part != from[shared]) {
      rest = at;
      break;
    }
    ++shared;
    at = pos;
  }
  std::u16string out;
  for (size_t i = shared; i < from.size(); ++i) out += u"../";
  for (size_t pos = rest;;) {
    std::u16string_view part = next(pos);
    if (part.empty()) break;
    out += part;
    out += u'/';
  }
  if (!out.empty()) out.pop_back();
  return CStringW(std::move(out));
}

}  // namespace

CStringW GetRelativePath(const CStringW& target, const CStringW& baseFolder) {
  return RelativeToParts(target, PathComponents(baseFolder));
}

bool MatchesPathPattern(const CRegularExpression& expression, const CStringW& text) {
  // A path that starts with "/" on one line is answered here: the
  // expression's start matches only there, and only its second form can.
  // Anything else (several lines, halves of characters the expression
  // would refuse as UTF-8, a drive letter, a text long enough to meet its
  // limits) is the expression's to answer.
  const std::u16string_view view(text.GetString());
  if (IsPlainPathText(view)) return MatchesPlainPath(view);
  return expression.MatchW(text, 0);
}

CXLSReportWriter::~CXLSReportWriter() { Close(); }

BOOL CXLSReportWriter::Open(const CStringW& path, const CExcelXLSRow& header, int format) {
  Close();
  // Paths are Windows paths with a drive letter or absolute "/" paths.
  if (!m_urlExpression.CompileNoCaseW(u"^(http\\:|www\\.|https\\:|ftp\\:)") ||
      !m_pathExpression.CompileNoCaseW(kPathPattern))
    return FALSE;
  m_path = path;
  m_rowCount = 0;
  m_format = format;
  m_baseParts = PathComponents(GetFolderPath(path));
  m_linkMemo.clear();
  switch (format) {
    case FormatXml:
      if (!m_text.Open(path, CTextFileBase::UTF_8, CTextFileWrite::Mode::WholeFile)) return FALSE;
      m_opened = true;
      CopyColumns(m_columns, header);
      m_text.WriteLine(u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
      m_text.WriteLine(u"<?mso-application progid=\"Excel.Sheet\"?>");
      m_text.WriteLine(
          u"<ss:Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
          u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
          u"xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">");
      m_text.WriteLine(
          u"<Styles><Style ss:ID=\"s62\" ss:Name=\"Hyperlink\"><Font ss:Color=\"#0000FF\" "
          u"ss:Underline=\"Single\"/></Style></Styles>");
      m_text.WriteLine(u"<ss:Worksheet ss:Name=\"Sheet1\">\n<ss:Table>\r\n");
      for (INT_PTR i = 0; i < header.GetSize(); ++i) {
        CStringW line;
        line.Format(u"<ss:Column ss:Width=\"%d\"/>", header[i].m_width);
        m_text.WriteLine(line);
      }
      return WriteRow(header);
    case FormatCsv:
    case FormatTab:
      m_separator = format == FormatCsv ? u',' : u'\t';
      if (!m_text.Open(path, CTextFileBase::UTF_8, CTextFileWrite::Mode::WholeFile)) return FALSE;
      m_opened = true;
      CopyColumns(m_columns, header);
      return WriteRow(header);
    case FormatJson:
      // JSON is written without a byte-order mark, which JSON readers refuse.
      if (!m_text.Open(path, CTextFileBase::ASCII, CTextFileWrite::Mode::WholeFile)) return FALSE;
      m_opened = true;
      CopyColumns(m_columns, header);
      m_text.WriteLine(u"{\"Data\":[");
      return TRUE;
    case FormatHtml: {
      if (!m_html.Create(path, m_title, m_heading)) return FALSE;
      m_opened = true;
      CStringArrayW headers;
      for (INT_PTR i = 0; i < header.GetSize(); ++i) headers.Add(header[i].m_value);
      m_html.BeginTable(headers, u"nolines");
      CopyColumns(m_columns, header);
      return TRUE;
    }
    default: return FALSE;
  }
}

BOOL CXLSReportWriter::OpenToAdd(const CStringW& path, int format) {
  Close();
  if (format != FormatXml && format != FormatCsv && format != FormatTab) return FALSE;
  CStringW text;
  if (!ReadTextFile(path, text)) return FALSE;
  if (format == FormatXml) {
    const size_t end = text.GetStdString().rfind(u"</ss:Table>");
    if (end == std::u16string::npos) return FALSE;
    text.Truncate(static_cast<int>(end));
  } else if (!text.IsEmpty() && text.Right(2) != u"\r\n") {
    text += u"\r\n";
  }
  m_path = path;
  m_format = format;
  m_separator = format == FormatCsv ? u',' : u'\t';
  m_baseParts = PathComponents(GetFolderPath(path));
  m_linkMemo.clear();
  if (!m_text.Open(path, CTextFileBase::UTF_8, CTextFileWrite::Mode::WholeFile)) return FALSE;
  m_opened = true;
  m_text.Write(text);
  return TRUE;
}

BOOL CXLSReportWriter::WriteRow(const CExcelXLSRow& row) {
  if (!IsOpen()) return FALSE;
  ++m_rowCount;
  switch (m_format) {
    case FormatXml: WriteXmlRow(row); break;
    case FormatCsv:
    case FormatTab: WriteDelimitedRow(row); break;
    case FormatJson: WriteJsonRow(row); break;
    case FormatHtml:
      m_html.BeginRow();
      for (INT_PTR i = 0; i < row.GetSize(); ++i) m_html.WriteCell(row[i].m_value);
      m_html.EndRow();
      break;
  }
  return TRUE;
}

CStringW CXLSReportWriter::LinkFor(const CExcelXLSField& cell, INT_PTR column) {
  CStringW link = cell.m_hyperlink;
  if (!link.IsEmpty() || !m_autoLinks || cell.m_plain) return link;
  // A column often holds the same text row after row (the input's path):
  // its link is found once (again when the link options change).
  const int options = (m_autoLinks ? 1 : 0) | (m_relativeLinks ? 2 : 0);
  if (options != m_memoOptions) {
    m_linkMemo.clear();
    m_memoOptions = options;
  }
  if (column >= 0 && static_cast<size_t>(column) < m_linkMemo.size() &&
      m_linkMemo[static_cast<size_t>(column)].first == cell.m_value)
    return m_linkMemo[static_cast<size_t>(column)].second;
  link = FindLink(cell.m_value);
  if (column >= 0 && column < 1024) {
    if (m_linkMemo.size() <= static_cast<size_t>(column)) m_linkMemo.resize(static_cast<size_t>(column) + 1);
    m_linkMemo[static_cast<size_t>(column)] = {cell.m_value, link};
  }
  return link;
}

CStringW CXLSReportWriter::FindLink(const CStringW& value) const {
  CStringW link;
  CStringW trimmed = value;
  trimmed.Trim();
  // The expressions are asked only of texts that start as they require
  // (a path: "/" or a letter and ":"; an address: "h", "w" or "f"):
  // most cells of a listing of thousands of rows are neither.
  auto startsLikePath = [](const CStringW& text) {
    return !text.IsEmpty() && (text[0] == u'/' || (text.GetLength() >= 2 && text[1] == u':'));
  };
  auto startsLikeAddress = [](const CStringW& text) {
    char16_t c = text.IsEmpty() ? u'\0' : text[0];
    return c == u'h' || c == u'H' || c == u'w' || c == u'W' || c == u'f' || c == u'F';
  };
  if (startsLikePath(trimmed) && MatchesPathPattern(m_pathExpression, trimmed))
    link = m_relativeLinks ? RelativeToParts(trimmed, m_baseParts) : value;
  if (link.IsEmpty() && startsLikeAddress(value) && m_urlExpression.MatchW(value, 0)) link = value;
  return link;
}

void CXLSReportWriter::WriteXmlRow(const CExcelXLSRow& row) {
  // The row is made in one text and written at once: the same lines, ended
  // as WriteLine ends them.
  std::u16string& text = m_rowText;
  text.assign(u"<ss:Row>\r\n"sv);
  for (INT_PTR i = 0; i < row.GetSize(); ++i) {
    const CExcelXLSField& cell = row[i];
    CStringW link = LinkFor(cell, i);
    if (!link.IsEmpty()) {
      text += u"<ss:Cell ss:StyleID=\"s62\" ss:HRef=\""sv;
      AppendEscapedXml(text, link.GetStdString());
      text += u"\"><ss:Data ss:Type=\""sv;
    } else {
      text += u"<ss:Cell><ss:Data ss:Type=\""sv;
    }
    AppendEscapedXml(text, cell.m_type.GetStdString());
    text += u"\">"sv;
    AppendEscapedXml(text, cell.m_value.GetStdString());
    text += u"</ss:Data></ss:Cell>\r\n"sv;
  }
  text += u"</ss:Row>\r\n"sv;
  m_text.Write(text.c_str());
}

void CXLSReportWriter::WriteDelimitedRow(const CExcelXLSRow& row) {
  std::u16string& line = m_rowText;
  line.clear();
  const char16_t separator = m_separator;
  for (INT_PTR i = 0; i < row.GetSize(); ++i) {
    const std::u16string& value = row[i].m_value.GetStdString();
    if (i > 0) line += m_separator;
    // Text files are opened by spreadsheets too: a value that would run as
    // a formula is kept as text by an apostrophe. A value holding a
    // quotation mark, a line break or the separator is quoted, its
    // quotation marks doubled.
    const bool quoted = std::any_of(value.begin(), value.end(), [separator](char16_t c) {
      return c == u'"' || c == u'\r' || c == u'\n' || c == separator;
    });
    if (quoted) line += u'"';
    if (IsSpreadsheetFormula(value)) line += u'\'';
    if (!quoted) {
      line += value;  // no quotation mark to double
    } else {
      for (char16_t c : value) {
        if (c == u'"') line += u'"';
        line += c;
      }
    }
    if (quoted) line += u'"';
  }
  m_text.WriteLine(line.c_str());
}

void CXLSReportWriter::WriteJsonRow(const CExcelXLSRow& row) {
  CStringW line = m_rowCount == 1 ? u"{" : u", {";
  // Keys are escaped like values and kept unique within the row (a reader
  // keeps only one value per key): a repeated key gets "_2", "_3", ...
  std::set<std::u16string> used;
  for (INT_PTR i = 0; i < row.GetSize(); ++i) {
    CStringW key = i < m_columns.GetSize() ? m_columns[i].m_value : CStringW(u"Unknown");
    CStringW unique = key;
    for (int n = 2; !used.insert(unique.GetStdString()).second; ++n) {
      unique.Format(u"%s_%d", key.GetString(), n);
    }
    CStringW value = row[i].m_value;
    EscapeJsonString(unique);
    EscapeJsonString(value);
    if (i > 0) line += u",";
    line += u"\"" + unique + u"\":\"" + value + u"\"";
  }
  line += u"}";
  m_text.WriteLine(line);
}

BOOL CXLSReportWriter::Close() {
  // A write that failed has closed the file already: it was opened all
  // the same, and is not written.
  if (!m_opened) return TRUE;
  m_opened = false;
  if (!IsOpen()) return FALSE;
  try {
    switch (m_format) {
      case FormatXml: m_text.WriteLine(u"</ss:Table>\n</ss:Worksheet></ss:Workbook>"); break;
      case FormatJson: m_text.WriteLine(u"]}"); break;
      case FormatHtml: m_html.EndTable(); return m_html.Close() != 0;
      default: break;
    }
    return m_text.Close() != 0;
  } catch (const CTextFileException&) {
    return FALSE;
  }
}
