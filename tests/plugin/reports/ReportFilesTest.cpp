// HTML reports, the processing report with its PDF copy and the table
// writer's five forms, each read back by a reader we did not write
// (python's html.parser, xml.etree, csv and json; pdftotext; qpdf).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "common/Run.h"
#include "frame/AnsiEntryPoints.h"
#include "reports/HtmlReportFile.h"
#include "reports/ProcessingReport.h"
#include "reports/XLSReportWriter.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Runs a script given as text; args arrive as sys.argv[1] onwards. A script that ends with an
// error throws its stderr text, so a file the reader cannot parse fails the test with Python's own
// message instead of yielding empty output.
std::string RunPython(const std::string& script, const std::vector<std::string>& args = {}) {
  std::vector<std::string> argv = {testsupport::Python(), "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = testsupport::Run(argv);
  if (r.status != 0) throw std::runtime_error(r.err);
  return r.out;
}

// The texts html.parser finds, one JSON string a line, in document order
// (entities decoded).
std::vector<std::string> HtmlTexts(const std::string& path) {
  // json.dumps escapes line breaks, so a text takes exactly one output line whatever it contains.
  // The file is opened in text mode, which turns a raw CR LF into LF; a carriage return therefore
  // comes back only if it was written as a character reference. p.close() flushes text the parser
  // still holds.
  std::string out = RunPython(
      "import sys, json\n"
      "from html.parser import HTMLParser\n"
      "class P(HTMLParser):\n"
      "    def __init__(self):\n"
      "        super().__init__(convert_charrefs=True); self.texts = []\n"
      "    def handle_data(self, d): self.texts.append(d)\n"
      "p = P(); p.feed(open(sys.argv[1], encoding='utf-8-sig').read()); p.close()\n"
      "for t in p.texts: print(json.dumps(t))\n",
      {path});
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    // When the last line has no line break, end is npos and the length becomes huge, so substr
    // takes the rest; the next line then moves at to the end and stops the loop.
    lines.push_back(out.substr(at, end - at));
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return lines;
}

// A JSON string literal of UTF-8 text, as python's json.dumps writes it
// (ensure_ascii: everything above 0x7E as \uXXXX).
std::string JsonOf(const std::u16string& text) {
  std::string out = "\"";
  char buffer[8];
  for (char16_t c : text) {
    if (c == u'"') out += "\\\"";
    else if (c == u'\\') out += "\\\\";
    else if (c == u'\n') out += "\\n";
    else if (c == u'\r') out += "\\r";
    else if (c == u'\t') out += "\\t";
    else if (c < 0x20 || c > 0x7E) {
      // An escape is six characters plus the terminator, which fits the eight-byte buffer.
      std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(c));
      out += buffer;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// Compares whole lines, not parts of them, so a text written only as "ERROR: x" does not pass for
// a plain "x".
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const auto& l : lines)
    if (l == line) return true;
  return false;
}

// The search moves on by one character after a hit, so overlapping matches would count too. The
// tags counted here cannot overlap.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Picked to break careless escaping or encoding: markup, quotes and backslash, Chinese and
// Japanese, right-to-left scripts, characters that need surrogate pairs, and a tab with a line
// break.
const std::u16string kHardTexts[] = {
    u"<b>bold</b> & <script>alert('x')</script>",
    u"Fish & \"Chips\" 'n' peas; 100% = #1 / \\ _ @",
    u"\u6587\u5b57\u5316\u3051 \u65e5\u672c\u8a9e",
    u"\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627",
    u"Emoji \U0001F600\U0001F4C4 end",
    u"Tab\tand line\nbreak",
};

// Loads the plugin before each test and gives it a directory of its own; the table writer tests
// build on it.
class ReportFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
  TempDir dir;
};

// The narrow forms take UTF-8 and write what the wide ones write.
TEST_F(ReportFilesTest, TheNarrowFormsWriteTheirUtf8TextAsTheWideOnesDo) {
  std::string path = dir / "narrow.htm";
  CHtmlReportFile report;
  ASSERT_TRUE(CreateA(report, path.c_str(), "T\xC3\xADtulo", "Heading & <b>"));
  // In UTF-8 these cover characters of two, three and four bytes, and the second adds markup that
  // has to be escaped.
  const std::u16string texts[] = {u"caf\u00E9", u"\u65E5\u672C <x> & y", u"\U0001F680 rocket"};
  CStringArray bullets;
  for (const auto& t : texts) {
    const std::string utf8 = ToUtf8(t);
    WriteSectionA(report, utf8.c_str());
    WriteMessageA(report, utf8.c_str());
    WriteErrorA(report, utf8.c_str());
    WriteParagraphA(report, utf8.c_str());
    WriteValueA(report, "Label", utf8.c_str());
    bullets.Add(CStringA(utf8.c_str()));
  }
  WriteBulletListA(report, bullets);
  WriteNumberA(report, "Files", 7);
  // The file is read only after Close, once the report is complete.
  report.Close();
  EXPECT_EQ(TextToHtmlA("a < b \xC3\xA9"), TextToHtml(u"a < b \u00E9"));

  std::vector<std::string> shown = HtmlTexts(path);
  EXPECT_TRUE(Contains(shown, JsonOf(u"Heading & <b>")));
  EXPECT_TRUE(Contains(shown, JsonOf(u"Files : 7")));
  for (const auto& t : texts) {
    // The message, the error and the value carry the same text with a different prefix, so they
    // are found as three separate strings.
    EXPECT_TRUE(Contains(shown, JsonOf(t))) << ToUtf8(t);
    EXPECT_TRUE(Contains(shown, JsonOf(u"ERROR: " + t))) << ToUtf8(t);
    EXPECT_TRUE(Contains(shown, JsonOf(u"Label : " + t))) << ToUtf8(t);
  }
  // The title as the wide form writes it.
  const std::string widePath = dir / "wide.htm";
  // The headings of the two files differ, so only their title elements are compared.
  CHtmlReportFile wide;
  ASSERT_TRUE(wide.Create(FromUtf8(widePath).c_str(), u"T\u00EDtulo", u"Heading"));
  wide.Close();
  // Cuts from "<title>" up to, but not including, the closing tag; a page without a title gives an
  // empty string.
  auto title = [](const std::string& html) {
    const size_t at = html.find("<title>");
    return at == std::string::npos ? std::string() : html.substr(at, html.find("</title>", at) - at);
  };
  EXPECT_EQ(title(ReadFile(path)), title(ReadFile(widePath)));
  EXPECT_EQ(title(ReadFile(path)).find("\xEF\xBF\xBD"), std::string::npos) << "no replacement character";
}

TEST_F(ReportFilesTest, HtmlReportTextsComeBackExactly) {
  std::string path = dir / "report.htm";
  CHtmlReportFile report;
  ASSERT_TRUE(report.Create(FromUtf8(path).c_str(), u"Title & <more>", u"Heading <h> & \U0001F600"));
  // One list holding all the hard texts feeds the bullet list, the numbered list and the table, so
  // they have to escape them as the single writes do.
  CStringArrayW list;
  for (const auto& t : kHardTexts) {
    report.WriteSection(t.c_str());
    report.WriteMessage(t.c_str());
    report.WriteError(t.c_str());
    report.WriteParagraph(t.c_str());
    report.WriteValue(u"Label", t.c_str());
    list.Add(CStringW(t.c_str()));
  }
  report.WriteBulletList(list);
  report.WriteNumberedList(list);
  report.BeginTable(list, u"nolines");
  report.BeginRow();
  for (const auto& t : kHardTexts) report.WriteCell(t.c_str());
  report.EndRow();
  report.EndTable();
  report.WriteNumber(u"Files", -42);
  report.Close();

  std::string html = ReadFile(path);
  // The file starts with the UTF-8 byte-order mark.
  EXPECT_EQ(html.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(html.find("<title>Title &#38; &#60;more&#62;</title>"), std::string::npos);
  // U+1F600 is 128512 in decimal. In UTF-16 it is a pair whose first half is 0xD83D, or 55357, so
  // a writer that escaped unit by unit would leave the number looked for next.
  EXPECT_NE(html.find("&#128512;"), std::string::npos) << "one reference per character";
  EXPECT_EQ(html.find("&#55357;"), std::string::npos) << "no surrogate halves";
  std::vector<std::string> texts = HtmlTexts(path);
  EXPECT_TRUE(Contains(texts, JsonOf(u"Heading <h> & \U0001F600")));
  for (const auto& t : kHardTexts) {
    std::string json = JsonOf(t);
    EXPECT_TRUE(Contains(texts, json)) << json;
    EXPECT_TRUE(Contains(texts, JsonOf(u"ERROR: " + t))) << json;
    EXPECT_TRUE(Contains(texts, JsonOf(u"Label : " + t))) << json;
  }
  EXPECT_TRUE(Contains(texts, JsonOf(u"Files : -42")));
  // These are looked up in the raw HTML rather than in the parsed texts, so each label first goes
  // through the same escaping as the report.
  for (const char* label : {"Processing Date : ", "User Name : ", "Computer Name : ", "Adobe Acrobat Version : ",
                            "Software Build Date : Jun  4 2025"})
    EXPECT_NE(html.find(ToUtf8(TextToHtml(FromUtf8(label)).GetStdString())), std::string::npos) << label;
}

TEST_F(ReportFilesTest, HtmlReportOpenCloseAndReopen) {
  std::string path = dir / "report.htm";
  CHtmlReportFile report;
  // Nothing is written to a report that is not open.
  EXPECT_FALSE(report.WriteRule());
  EXPECT_FALSE(report.WriteSection(u"x"));
  // Closing a report that was never opened returns 0 and does no harm.
  EXPECT_EQ(report.Close(), 0);
  // A missing folder is not created: Create fails, and the same object can still open another file
  // afterwards.
  EXPECT_FALSE(report.Create(FromUtf8(dir / "missing/report.htm").c_str(), u"t", u"h"));

  ASSERT_TRUE(report.Create(FromUtf8(path).c_str(), u"t", u"First"));
  // An empty list still writes its opening and closing tags.
  CStringArrayW none;
  report.WriteBulletList(none);
  report.Close();
  // The second Close must add nothing; the check of the file's last bytes would otherwise find a
  // second trailer.
  report.Close();
  std::string first = ReadFile(path);
  EXPECT_NE(first.find("<ul>\n</ul>\n"), std::string::npos);
  // The trailer is 17 bytes long: three line breaks and two tags of seven characters. The same 17
  // is used below to tell the body from the trailer.
  EXPECT_EQ(first.substr(first.size() - 17), "\n</body>\n</html>\n");

  // Reopening has to take the old trailer off before it appends, and Close writes a new one. Three
  // rounds show that trailers do not pile up.
  for (const char16_t* heading : {u"Second", u"Third", u"Fourth"}) {
    ASSERT_TRUE(report.Reopen(FromUtf8(path).c_str(), heading));
    EXPECT_TRUE(report.IsAppending());
    report.WriteParagraph(heading);
    report.Close();
  }
  std::string html = ReadFile(path);
  EXPECT_EQ(Count(html, "</body>"), 1u);
  EXPECT_EQ(Count(html, "</html>"), 1u);
  EXPECT_EQ(html.substr(html.size() - 17), "\n</body>\n</html>\n");
  // One heading from Create and one from each of the three Reopen calls.
  EXPECT_EQ(Count(html, "<h1>"), 4u);
  // All that came before the first trailer must still be there, byte for byte, after three rounds
  // of appending.
  EXPECT_EQ(html.compare(0, first.size() - 17, first, 0, first.size() - 17), 0);
  EXPECT_LT(html.find("<h1>Third</h1>"), html.find("<h1>Fourth</h1>"));

  // A report that was never closed (cut short) keeps every byte it has.
  std::string cut = dir / "cut.htm";
  // Dropping ten bytes leaves a file that ends in "</body" without its ">". That is not the full
  // trailer, so Reopen must not take the remains off but has to append after them.
  WriteFile(cut, first.substr(0, first.size() - 10));
  ASSERT_TRUE(report.Reopen(FromUtf8(cut).c_str(), u"Appended"));
  report.Close();
  std::string after = ReadFile(cut);
  EXPECT_EQ(after.substr(0, first.size() - 10), first.substr(0, first.size() - 10));
  EXPECT_NE(after.find("<h1>Appended</h1>"), std::string::npos);
}

TEST_F(ReportFilesTest, ProcessingReportWithPdfCopy) {
  // Space, "#", "%" and "?" are legal in a folder name but have a meaning of their own in a URI,
  // so a link holds only if they are percent-encoded. The file name below adds HTML's special
  // characters.
  std::string folder = dir / "in #1 100% ?";
  ASSERT_EQ(testsupport::Run({"mkdir", "-p", folder}).status, 0);
  std::string input = folder + "/a & b <c>.pdf";
  testsupport::MakePdf(input, 1);
  std::string report = dir / "Report.htm";
  // The PDF copy takes its name from the report. With Report.pdf taken, it must go to Report_1.pdf
  // and leave the old file's content alone.
  WriteFile(dir / "Report.pdf", "an older copy");
  CStringArrayW inputs;
  // The inputs are one file and one folder, so both kinds of entry pass through the report.
  inputs.Add(FromUtf8(input));
  inputs.Add(FromUtf8(folder));
  CRun run;
  ASSERT_TRUE(
      WriteProcessingReport(run, FromUtf8(report), u"Merge <Files> & Folders", inputs, FromUtf8(dir.path()), 0));
  EXPECT_EQ(ReadFile(dir / "Report.pdf"), "an older copy");
  ASSERT_TRUE(testsupport::FileExists(dir / "Report_1.pdf"));
  // The final "-" makes pdftotext write to standard output, where the text is picked up.
  std::string text = testsupport::Run({"pdftotext", "-layout", dir / "Report_1.pdf", "-"}).out;
  for (const std::string& expected :
       {std::string("Merge <Files> & Folders"), std::string("Processing Date:"), std::string("User Name:"),
        std::string("Computer Name:"), std::string("Adobe Acrobat Version:"), std::string("Software Build Date:"),
        std::string("Input File(s)/Folder(s):"), std::string("a & b <c>.pdf"), std::string("Output Folder:")})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", dir / "Report_1.pdf"}).status, 0);
  // The links are whole file URIs, "#", "%" and "?" included.
  std::string json = testsupport::Run({"qpdf", "--json=2", dir / "Report_1.pdf"}).out;
  // Traced for the folder: "in #1 100% ?" becomes in%20%231%20100%25%20%3F. The "%" itself turns
  // into %25, and encoding twice would show up as %2520.
  EXPECT_NE(json.find("/in%20%231%20100%25%20%3F/a%20%26%20b%20%3Cc%3E.pdf"), std::string::npos) << json;
  std::vector<std::string> texts = HtmlTexts(report);
  EXPECT_TRUE(Contains(texts, JsonOf(u"Merge <Files> & Folders")));
  EXPECT_TRUE(Contains(texts, JsonOf(FromUtf8(input))));

  // Nothing but the heading and the facts; a second copy is numbered on.
  std::string bare = dir / "Report.htm";
  // The same HTML path is written again and replaced, while the PDF moves on to the next free
  // number, 2. With no inputs and an empty output folder, both sections are left out altogether.
  ASSERT_TRUE(WriteProcessingReport(run, FromUtf8(bare), u"Only facts", CStringArrayW(), u"", 0));
  ASSERT_TRUE(testsupport::FileExists(dir / "Report_2.pdf"));
  std::string html = ReadFile(bare);
  EXPECT_EQ(html.find("Input File(s)"), std::string::npos);
  EXPECT_EQ(html.find("Output Folder"), std::string::npos);
  // The call reports failure when the HTML file cannot be created.
  EXPECT_FALSE(WriteProcessingReport(run, FromUtf8(dir / "missing/Report.htm"), u"x", inputs, u"", 0));
}

// The base is a folder, with or without a trailing separator, and the result uses "/" throughout.
// From C:\Work\Other to C:\Work\Out\Files\a.pdf only C:\Work is shared, so one ".." leads to
// ../Out/Files/a.pdf. Different drives share nothing: two steps up, for "a" and "C:", then
// D:/x.pdf. Letter case counts, doubled separators count as one, and a target equal to the base
// gives an empty path.
TEST(RelativePathTest, Cases) {
  struct Case {
    const char16_t* target;
    const char16_t* base;
    const char16_t* expected;
  } cases[] = {
      {u"C:\\Work\\Out\\Files\\a.pdf", u"C:\\Work\\Out\\", u"Files/a.pdf"},
      {u"C:\\Work\\Out\\Files\\a.pdf", u"C:\\Work\\Other\\", u"../Out/Files/a.pdf"},
      {u"D:\\x.pdf", u"C:\\a\\", u"../../D:/x.pdf"},
      {u"/home/u/out/files/a.pdf", u"/home/u/out/", u"files/a.pdf"},
      {u"/home/u/out/a.pdf", u"/home/u/other/deep", u"../../out/a.pdf"},
      {u"/home/u/out", u"/home/u/out/", u""},
      {u"/home/u", u"/home/u/out/", u".."},
      {u"/home/U/out/a.pdf", u"/home/u/out/", u"../../U/out/a.pdf"},
      {u"C:\\\\Work\\\\a.pdf\\", u"C:/Work", u"a.pdf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetRelativePath(c.target, c.base), CStringW(c.expected))
        << ToUtf8(c.target) << " from " << ToUtf8(c.base);
  // Both paths run to 40,000 characters and share all 5000 folders, so only the file name may
  // remain.
  std::u16string deep;
  for (int i = 0; i < 5000; ++i) deep += u"/segment";
  EXPECT_EQ(GetRelativePath(CStringW(deep + u"/a.pdf"), CStringW(deep)), CStringW(u"a.pdf"));
}

// Paths are matched without running the path expression where that gives
// its answer: the two must agree on every text, the odd ones first, then
// every short text of characters the expression treats apart.
TEST(PathPatternTest, AnswersAsTheExpressionDoes) {
  CRegularExpression expression;
  // The expression itself is the reference here; the faster matcher is judged by its answers
  // alone.
  ASSERT_TRUE(expression.CompileNoCaseW(kPathPattern));
  std::vector<std::u16string> texts = {
      u"/a.b",         u"/a.",
      u"/.b",          u"//a.b",
      u"/a//b.c",      u"/a/.b",
      u"/a/b.c/",      u"/a b/c d.x1",
      u"/a/b.\u00e9",  u"/r\u00e9p/\u00fc.pdf",
      u"/x/y.pdf<",    u"/x<y.pdf",
      u"/x:y.pdf",     u"/x\\y.pdf",
      u"/a.b\nc",      u"/a\n/b.c",
      u"/a\u2028/b.c", u"/\U0001F600.txt",
      u"/a\xd800.txt", u"C:\\a\\b.txt",
      u"c:\\a.b",      u"/a/b.tar.gz",
      u"/_._",         u"/a.b*",
      u"/a|b.c",       u"/a?.b",
      u"/\"a\".b",
  };
  // Gives paths of 300 folders, once with a valid ending and once with an empty folder name near
  // the end, so that a mismatch shows up only late in the text.
  std::u16string longPath;
  for (int i = 0; i < 300; ++i) longPath += u"/a";
  texts.push_back(longPath + u".txt");
  texts.push_back(longPath + u"//x.txt");
  // Every text of up to five characters from these, starting with "/".
  const std::u16string alphabet = u"/a.Z_1 <:\\\u00e9";
  std::vector<std::u16string> level = {u"/"};
  // Each round adds every one of the 11 characters to every text of the round before: 11 + 121 +
  // 1331 + 14641, or 16104 texts in all.
  for (int length = 2; length <= 5; ++length) {
    std::vector<std::u16string> next;
    for (const auto& text : level)
      for (char16_t c : alphabet) next.push_back(text + c);
    // The new texts are copied into the full list first; only then may next be moved into level as
    // the base of the following round.
    texts.insert(texts.end(), next.begin(), next.end());
    level = std::move(next);
  }
  for (const auto& text : texts) {
    const CStringW value(text);
    // ASSERT stops at the first text on which the two disagree and prints it, instead of flooding
    // the log with thousands of similar failures.
    ASSERT_EQ(MatchesPathPattern(expression, value), expression.MatchW(value, 0)) << ToUtf8(text.c_str());
  }
}

// Adds two helpers: Row turns texts into cells, and Write produces a complete file in one of the
// five formats and returns its path for the readers to open.
class TableWriterTest : public ReportFilesTest {
 protected:
  CExcelXLSRow Row(std::initializer_list<std::u16string> values) {
    CExcelXLSRow row;
    for (const auto& v : values) row.Add(CExcelXLSField(CStringW(v.c_str())));
    return row;
  }
  // The formats are 0 for the XML spreadsheet, 1 for CSV, 2 for tab-separated text, 3 for JSON and
  // 4 for HTML. An empty path means that Open failed. The row count is taken while the writer is
  // still open, and the file is closed before a reader sees it.
  std::string Write(int format, const char* name, const std::vector<CExcelXLSRow>& rows, int* count = nullptr) {
    std::string path = dir / name;
    CXLSReportWriter writer;
    writer.m_title = u"Listing";
    writer.m_heading = u"Files";
    writer.m_autoLinks = true;
    // Only the spreadsheet gets relative links, and its test expects "files/a.pdf" as the target
    // of a full path.
    writer.m_relativeLinks = format == 0;
    if (!writer.Open(FromUtf8(path), header, format)) return "";
    for (const auto& r : rows) writer.WriteRow(r);
    if (count) *count = writer.GetRowCount();
    writer.Close();
    return path;
  }
  CExcelXLSRow header = Row({u"Name", u"Path", u"Note"});
};

// Values that readers must give back as they are.
const std::u16string kCellTexts[] = {
    u"plain",
    u"comma, \"quoted\" and\ttab",
    u"line\nbreak\r\nand CR LF",
    u"ctrl \x01\x02\x1f end",
    u"<xml> & 'apos' \u00e9\u6587\U0001F600",
    u"-12.5",
};

TEST_F(TableWriterTest, FiveFormsReadBackValueForValue) {
  std::vector<CExcelXLSRow> rows;
  // The path lies below the folder the tables are written to, so it can be expressed relative to
  // them. The file itself is never created.
  std::u16string inside = FromUtf8(dir / "files/a.pdf");
  for (const auto& t : kCellTexts) rows.push_back(Row({t, inside, u"n"}));
  // These start with characters that a spreadsheet program takes for the start of a formula when
  // it opens a text file.
  rows.push_back(Row({u"=1+1", u"@x", u"+cmd"}));
  rows.push_back(Row({u"web", u"https://example.com/a?b=1&c=2", u"www.example.org"}));
  // Five cells for three columns: the two without a heading must not be lost.
  rows.push_back(Row({u"extra", u"cells", u"beyond", u"the", u"columns"}));

  // JSON: keys unique, values exact, no byte-order mark.
  int count = 0;
  std::string json = Write(3, "t.json", rows, &count);
  ASSERT_FALSE(json.empty());
  // Nine data rows; the header is not counted in JSON, whereas the CSV and tab forms below count
  // it and report ten.
  EXPECT_EQ(count, int(rows.size()));
  EXPECT_NE(ReadFile(json).substr(0, 1), "\xEF");
  // Python keeps one value per key, so if two extra cells shared a key, one of them would vanish
  // from the printed pairs.
  std::string check = RunPython(
      "import sys, json\n"
      "d = json.load(open(sys.argv[1], encoding='utf-8'))['Data']\n"
      "for r in d: print(json.dumps(list(r.items())))\n",
      {json});
  EXPECT_NE(check.find("[\"Name\", \"comma, \\\"quoted\\\" and\\ttab\"]"), std::string::npos) << check;
  EXPECT_NE(check.find("[\"Name\", \"ctrl \\u0001\\u0002\\u001f end\"]"), std::string::npos) << check;
  // The fourth and fifth cells have no heading, so they get made-up keys, the second one numbered
  // to stay unique.
  EXPECT_NE(check.find("[\"Unknown\", \"the\"], [\"Unknown_2\", \"columns\"]"), std::string::npos) << check;
  EXPECT_NE(check.find("[\"Name\", \"=1+1\"]"), std::string::npos) << check;

  // CSV and tab: python's csv gives back every value; formulas behind an
  // apostrophe, plain numbers as they are.
  for (int format : {1, 2}) {
    count = 0;
    std::string path = Write(format, format == 1 ? "t.csv" : "t.txt", rows, &count);
    EXPECT_EQ(count, int(rows.size()) + 1);
    // newline='' hands line breaks to the csv module untouched, so a CR LF inside a quoted value
    // can be checked exactly.
    std::string values = RunPython(
        "import sys, csv, json\n"
        "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
        "    for r in csv.reader(f, delimiter=sys.argv[2]): print(json.dumps(r))\n",
        {path, format == 1 ? "," : "\t"});
    // The value -12.5 is among these: it starts with a minus sign but is a plain number, so it
    // must come back without an apostrophe.
    for (const auto& t : kCellTexts) EXPECT_NE(values.find(JsonOf(t)), std::string::npos) << JsonOf(t) << values;
    EXPECT_NE(values.find("[\"'=1+1\", \"'@x\", \"'+cmd\"]"), std::string::npos) << values;
    EXPECT_NE(values.find("[\"Name\", \"Path\", \"Note\"]"), std::string::npos) << values;
  }

  // XML spreadsheet: xml.etree reads every cell; line breaks kept, control
  // characters XML cannot hold dropped; path and web cells carry links.
  std::string xml = Write(0, "t.xml", rows);
  // Prints each cell as a pair of text and link target, null where there is no link. An XML parser
  // turns a raw CR LF into LF, so the "\r" expected below arrives only if it was written as a
  // character reference.
  std::string cells = RunPython(
      "import sys, json\n"
      "import xml.etree.ElementTree as ET\n"
      "ns = {'ss': 'urn:schemas-microsoft-com:office:spreadsheet'}\n"
      "root = ET.parse(sys.argv[1]).getroot()\n"
      "for row in root.iter('{urn:schemas-microsoft-com:office:spreadsheet}Row'):\n"
      "    out = []\n"
      "    for c in row.findall('ss:Cell', ns):\n"
      "        d = c.find('ss:Data', ns)\n"
      "        out.append([d.text or '', c.get('{urn:schemas-microsoft-com:office:spreadsheet}HRef')])\n"
      "    print(json.dumps(out))\n",
      {xml});
  EXPECT_NE(cells.find("[\"line\\nbreak\\r\\nand CR LF\", null]"), std::string::npos) << cells;
  // The three control characters sat between two spaces, so both spaces remain side by side.
  EXPECT_NE(cells.find("[\"ctrl  end\", null]"), std::string::npos) << cells;
  EXPECT_NE(cells.find(JsonOf(u"<xml> & 'apos' \u00e9\u6587\U0001F600") + ", null]"), std::string::npos) << cells;
  // The cell shows the full path while its link is relative to the table's folder.
  EXPECT_NE(cells.find("[" + JsonOf(inside) + ", \"files/a.pdf\"]"), std::string::npos) << cells;
  EXPECT_NE(cells.find("[\"https://example.com/a?b=1&c=2\", \"https://example.com/a?b=1&c=2\"]"), std::string::npos)
      << cells;
  // An address without a scheme is linked too, and its target stays exactly as typed.
  EXPECT_NE(cells.find("[\"www.example.org\", \"www.example.org\"]"), std::string::npos) << cells;
  EXPECT_NE(cells.find("[\"=1+1\", null]"), std::string::npos) << "spreadsheet cells are data" << cells;

  // HTML: html.parser reads every cell back.
  std::string html = Write(4, "t.htm", rows);
  std::vector<std::string> texts = HtmlTexts(html);
  for (const auto& t : kCellTexts) {
    if (t.find(u'\x01') != std::u16string::npos) continue;  // html.parser turns &#1; into U+FFFD
    EXPECT_TRUE(Contains(texts, JsonOf(t))) << JsonOf(t);
  }

  // Closed and bad writers.
  CXLSReportWriter idle;
  // On a writer that was never opened, Close succeeds and WriteRow refuses.
  EXPECT_TRUE(idle.Close());
  EXPECT_FALSE(idle.WriteRow(header));
  // Format 5 is one past the last valid number. The next check uses a valid format in a folder
  // that does not exist; Open has to refuse both.
  EXPECT_FALSE(idle.Open(FromUtf8(dir / "t.bad"), header, 5));
  EXPECT_FALSE(idle.Open(FromUtf8(dir / "missing/t.csv"), header, 1));
}

}  // namespace
