// One table (a header row and data rows) written as an XML Spreadsheet
// 2003 workbook, comma- or tab-separated text, JSON or an HTML table.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/CString.h"
#include "common/RegularExpression.h"
#include "common/TextFile.h"
#include "mfc/Collections.h"
#include "reports/HtmlReportFile.h"

class CExcelXLSField {
 public:
  CExcelXLSField() = default;
  explicit CExcelXLSField(const CStringW& value) : m_value(value) {}

  CStringW m_type = u"String";
  CStringW m_value;
  CStringW m_hyperlink;
  CStringW m_unused;
  int m_width = 100;
  // Never a link (a number, a digest, a date): no link is looked for.
  bool m_plain = false;
};

typedef CArray<CExcelXLSField, const CExcelXLSField&> CExcelXLSRow;

// The target expressed relative to the base folder: both split at "\" and
// "/" into their non-empty components, the shared leading components
// (compared exactly) dropped, "../" once for each further base component,
// then the target's further components, joined by "/".
CStringW GetRelativePath(const CStringW& target, const CStringW& baseFolder);

// The expression a listing's cells are matched against to be linked as
// paths: a Windows path with a drive letter or an absolute "/" path, with
// an extension. Compiled without regard to case.
inline constexpr const char16_t* kPathPattern = u"^([A-Z]\\:(\\\\[^<>:\"/\\|?*]+)+|(/[^<>:\"/\\\\|?*]+)+)\\.\\w{1,8}";

// Whether the text matches the path expression (compiled from kPathPattern
// without regard to case), as its MatchW answers; most paths are answered
// without running it.
bool MatchesPathPattern(const CRegularExpression& expression, const CStringW& text);

class CXLSReportWriter {
 public:
  enum { FormatXml = 0, FormatCsv = 1, FormatTab = 2, FormatJson = 3, FormatHtml = 4 };

  CXLSReportWriter() = default;
  ~CXLSReportWriter();

  BOOL Open(const CStringW& path, const CExcelXLSRow& header, int format);
  // A listing this writer wrote and closed before, opened again so that
  // rows can follow its own: what it holds is read and written anew, less
  // its closing lines (Close writes them), into a file that takes its place
  // when closed. XML spreadsheets and separated text only.
  BOOL OpenToAdd(const CStringW& path, int format);
  BOOL WriteRow(const CExcelXLSRow& row);
  BOOL IsOpen() const { return m_text.IsOpen() || m_html.IsOpen(); }
  // FALSE when the listing opened was not written whole (a write or its
  // placing failed); File() then holds the reason.
  BOOL Close();
  const CTextFileWrite& File() const { return m_format == FormatHtml ? m_html : m_text; }
  int GetRowCount() const { return m_rowCount; }

  CStringW m_title;
  CStringW m_heading;
  CHtmlReportFile m_html;
  CTextFileWrite m_text;
  CRegularExpression m_pathExpression;
  CRegularExpression m_urlExpression;
  int m_format = FormatXml;
  char16_t m_separator = u'\t';
  bool m_autoLinks = false;
  bool m_relativeLinks = false;
  CStringW m_path;
  int m_rowCount = 0;
  CExcelXLSRow m_columns;
  bool m_opened = false;  // opened, and not closed since

 private:
  void WriteXmlRow(const CExcelXLSRow& row);
  void WriteDelimitedRow(const CExcelXLSRow& row);
  void WriteJsonRow(const CExcelXLSRow& row);
  // The cell's link: its own, or with m_autoLinks the path or web address
  // it holds; column is its place in the row.
  CStringW LinkFor(const CExcelXLSField& cell, INT_PTR column);
  CStringW FindLink(const CStringW& value) const;

  // The folder of m_path split into its components, for relative links.
  std::vector<std::u16string> m_baseParts;
  // The last text of each column and its link.
  std::vector<std::pair<CStringW, CStringW>> m_linkMemo;
  int m_memoOptions = -1;    // m_autoLinks and m_relativeLinks when it was filled
  std::u16string m_rowText;  // one XML row, its room kept from row to row
};
