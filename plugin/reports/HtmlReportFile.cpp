/*
 * Writes an HTML report piece by piece, either as a new file or as a further block in an existing
 * one. Create and Reopen open the file and write a heading block with the facts of the run; the
 * other methods append escaped text, raw markup, lists or tables, and Close adds the end tags. The
 * caller keeps tags paired, as nothing here tracks open rows or tables. File exceptions are caught
 * in Write, Flush and Close, so they do not reach the code that builds the report.
 */
#include "reports/HtmlReportFile.h"

#include <fstream>
#include <string>

#include "HostAPI.h"
#include "common/AcrobatDialog.h"
#include "common/StringUtils.h"
#include "common/SystemUtils.h"
#include "mfc/CTime.h"
#include "win/FsPath.h"

namespace {

// What Close writes; Reopen writes its block over it.
const char16_t kClosing[] = u"\n</body>\n</html>\n";
// Counts bytes in the file: 1 + 7 + 1 + 7 + 1 for the line breaks and two tags, all ASCII and so
// one byte each in UTF-8. It must change together with kClosing, or Reopen would seek to the wrong
// place.
constexpr int kClosingLength = 17;

// Makes sections fold without script. When a .hide element is the link target it disappears, and
// the .show element directly after it and the .list siblings that follow appear, so the markup
// must keep that order.
const char16_t kFirstStyle[] =
    u"<style type=\"text/css\">\n.row { vertical-align: top; height:auto !important; }\n.list {display:none; }\n"
    u".show {display: none; }\n .hide:target + .show {display: inline; }\n.hide:target {display: none; }\n"
    u".hide:target ~ .list {display:inline; }\n@media print { .hide, .show { display: none; } }\n </style>";

// The section, error and message classes are the ones WriteSection, WriteError and WriteMessage
// emit. Row stripes count the header row that BeginTable writes, so the first data row is an even
// one.
const char16_t kSecondStyle[] =
    u"<style TYPE=\"text/css\">div.section { font: 14pt arial; font-weight: bold; background-color:Gainsboro; "
    u"padding: 10px; } div.error { font: 10pt arial; color: red;} div.message { font: 10pt arial; color: blue; } "
    u"tr:nth-child(even) td { background: #F1F1F1; } tr:nth-child(odd) td { background: #FEFEFE; }  "
    u"table.nolines { border: 0px; border-collapse: collapse; margin-top: 15px; margin-bottom: 15px; } "
    u"table.gridtable { border: 1px solid gray; border-collapse: collapse; margin-top: 15px; margin-bottom: 15px; } "
    u"table, th, td { border: 1px solid gray; } td.center { text-align: center; } body {font: 10pt arial } "
    u"th {font: 10pt arial; background-color: DarkSlateGray; color: white; padding: 5px; } "
    u"td.a {font: 10pt arial; background-color:LightYellow } td {font: 10pt arial; padding: 5px; } "
    u"h2 {font: 11pt arial; font-weight: bold}</style>\n";

// True when the file ends with the closing text this class writes.
bool EndsWithClosing(const char16_t* path) {
  std::ifstream in(FsPathFromWin(CStringW(path)), std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // Also covers a failed tellg, which gives -1. For a file of 1000 bytes the comparison starts at
  // offset 983.
  if (size < kClosingLength) return false;
  in.seekg(size - kClosingLength);
  std::string tail(kClosingLength, '\0');
  in.read(tail.data(), kClosingLength);
  return in && tail == ToUtf8(kClosing);
}

}  // namespace

CStringW TextToHtml(const CStringW& text) { return EscapeHtmlKeeping(text, u"?,!+-[]. \"'():"); }

ReportFacts GetReportFacts() {
  // The time is taken on each call, so every heading block shows when its own run began writing.
  ReportFacts facts;
  facts.m_date = CTime::GetCurrentTime().Format(u"%c");
  facts.m_user = GetUserNameString();
  facts.m_computer = GetComputerNameString();
  ASUns16 major = 0, minor = 0;
  AVAppGetVersion(&major, &minor);
  facts.m_hostVersion.Format(u"%d.%d", major, minor);
  facts.m_buildDate = kFolinarBuildDateW;
  return facts;
}

// Writes the end tags even when the caller did not call Close; Close catches the file exception,
// so none of that type leaves the destructor.
CHtmlReportFile::~CHtmlReportFile() { Close(); }

BOOL CHtmlReportFile::Create(const char16_t* path, const char16_t* title, const char16_t* heading) {
  Close();
  m_appending = false;
  if (!Open(path, UTF_8, Mode::WholeFile)) return FALSE;
  Write(u"<html>\n<head>\n");
  Write(kFirstStyle);
  WriteEscaped(u"<title>%s</title>\n", {title});
  Write(kSecondStyle);
  Write(u"</head><body>\n");
  WriteHeadingBlock(heading);
  m_appending = false;
  return TRUE;
}

BOOL CHtmlReportFile::Reopen(const char16_t* path, const char16_t* heading) {
  Close();
  // Only the closing text this class wrote is written over: a report that
  // was never closed (or any other file) keeps every byte it has.
  bool overwriteClosing = path && EndsWithClosing(path);
  if (!Open(path, UTF_8, Mode::AppendLog)) return FALSE;
  m_appending = true;
  // The next write starts on the old closing text. The heading block is longer than those 17 bytes
  // and covers them fully, and Close later writes a new closing.
  if (overwriteClosing) Seek(-kClosingLength, FILE_END);
  WriteHeadingBlock(heading);
  return TRUE;
}

int CHtmlReportFile::Close() {
  // Makes a second Close harmless, so the end tags are not written twice. A result of 0 therefore
  // means either that no file was open or that closing failed.
  if (!IsOpen()) return 0;
  Write(kClosing);
  try {
    return CTextFileWrite::Close();
  } catch (const CTextFileException&) {
    return 0;  // the reason is kept; nothing was put in place
  }
}

void CHtmlReportFile::Flush() {
  if (!IsOpen()) return;
  try {
    CTextFileWrite::Flush();
  } catch (const CTextFileException&) {
    // Closed by the failure, its reason kept for Close's caller.
  }
}

// Swallowing the exception means that TRUE from the writing methods says the file was open when
// they were called, not that the text was stored.
void CHtmlReportFile::Write(const char16_t* text) {
  try {
    CTextFileWrite::Write(text);
  } catch (const CTextFileException&) {
  }
}

void CHtmlReportFile::WriteHeadingBlock(const char16_t* heading) {
  // m_appending has to be set before this call. An appended block starts with a rule to set it off
  // from the previous run, while a new report has its heading first.
  if (m_appending) {
    Write(u"<hr />\n");
    WriteEscaped(u"<h1>%s</h1>\n", {heading});
  } else {
    WriteEscaped(u"<h1>%s</h1>\n", {heading});
    Write(u"<hr />\n");
  }
  ReportFacts facts = GetReportFacts();
  Write(u"<ul>");
  WriteValue(u"Processing Date", facts.m_date);
  WriteValue(u"User Name", facts.m_user);
  WriteValue(u"Computer Name", facts.m_computer);
  WriteValue(u"Adobe Acrobat Version", facts.m_hostVersion);
  WriteValue(u"Software Build Date", facts.m_buildDate);
  Write(u"</ul>");
  Write(u"<hr />\n");
}

// Copies the format as it stands and puts the next text, escaped, in place of each "%s"; no other
// specifier is understood. Only the format is searched, so a "%s" inside a text stays literal. A
// null text becomes empty, a placeholder without a text vanishes and surplus texts are ignored.
BOOL CHtmlReportFile::WriteEscaped(const char16_t* format, std::initializer_list<const char16_t*> texts) {
  if (!IsOpen()) return FALSE;
  std::u16string_view rest = format;
  std::u16string out;
  auto text = texts.begin();
  for (size_t at; (at = rest.find(u"%s")) != std::u16string_view::npos;) {
    out.append(rest.substr(0, at));
    if (text != texts.end()) {
      out += TextToHtml(CStringW(*text ? *text : u"")).GetStdString();
      ++text;
    }
    rest.remove_prefix(at + 2);
  }
  out.append(rest);
  Write(out.c_str());
  return TRUE;
}

BOOL CHtmlReportFile::WriteRule() { return WriteRaw(u"<hr />\n"); }

BOOL CHtmlReportFile::WriteSection(const char16_t* text) {
  return WriteEscaped(u"<div class=\"section\">%s</div>\n", {text});
}

BOOL CHtmlReportFile::WriteMessage(const char16_t* text) {
  return WriteEscaped(u"<div class=\"message\">%s</div>", {text});
}

BOOL CHtmlReportFile::WriteError(const char16_t* text) {
  return WriteEscaped(u"<div class=\"error\">ERROR: %s</div>", {text});
}

BOOL CHtmlReportFile::WriteParagraph(const char16_t* text) { return WriteEscaped(u"<p>%s</p>\n", {text}); }

BOOL CHtmlReportFile::WriteValue(const char16_t* label, const char16_t* value) {
  return WriteEscaped(u"<li>%s : %s</li>\n", {label, value});
}

BOOL CHtmlReportFile::WriteNumber(const char16_t* label, int number) {
  if (!IsOpen()) return FALSE;
  // Written in two steps because WriteEscaped takes only texts. The number 12 ends the item as
  // "12</li>", and digits need no escaping.
  WriteEscaped(u"<li>%s : ", {label});
  CStringW tail;
  tail.Format(u"%d</li>\n", number);
  Write(tail);
  return TRUE;
}

// The open and close tags go out raw; only the items are escaped.
BOOL CHtmlReportFile::WriteList(const char16_t* open, const CStringArrayW& items, const char16_t* close) {
  if (!IsOpen()) return FALSE;
  Write(open);
  for (INT_PTR i = 0; i < items.GetSize(); ++i) WriteEscaped(u"<li>%s</li>\n", {items[i].GetString()});
  Write(close);
  return TRUE;
}

BOOL CHtmlReportFile::WriteNumberedList(const CStringArrayW& items) { return WriteList(u"<ol>\n", items, u"</ol>\n"); }
BOOL CHtmlReportFile::WriteBulletList(const CStringArrayW& items) { return WriteList(u"<ul>\n", items, u"</ul>\n"); }

// Nothing is escaped here, so the caller must pass finished markup; null writes nothing.
BOOL CHtmlReportFile::WriteRaw(const char16_t* text) {
  if (!IsOpen()) return FALSE;
  Write(text ? text : u"");
  return TRUE;
}

// The class name goes unescaped into the table tag and every header cell, so it must be a plain
// class name; null gives an empty class. The header row is complete on return, and the caller
// continues with BeginRow.
BOOL CHtmlReportFile::BeginTable(const CStringArrayW& headers, const char16_t* className) {
  if (!IsOpen()) return FALSE;
  CStringW start;
  start.Format(u"<table class=\"%s\">", className ? className : u"");
  Write(start);
  Write(u"<tr>\n");
  for (INT_PTR i = 0; i < headers.GetSize(); ++i) WriteHeaderCell(headers[i], className);
  Write(u"</tr>\n");
  return TRUE;
}

BOOL CHtmlReportFile::BeginRow() { return WriteRaw(u"<tr>\n"); }
BOOL CHtmlReportFile::WriteCell(const char16_t* text) { return WriteEscaped(u"<td>%s</td>", {text}); }

BOOL CHtmlReportFile::WriteHeaderCell(const char16_t* text, const char16_t* className) {
  if (!IsOpen()) return FALSE;
  CStringW start;
  start.Format(u"<th class=\"%s\">", className ? className : u"");
  Write(start);
  return WriteEscaped(u"%s</th>", {text});
}

BOOL CHtmlReportFile::EndRow() { return WriteRaw(u"</tr>\n"); }
BOOL CHtmlReportFile::EndTable() { return WriteRaw(u"</table>\n"); }
