// The run's report, its CSV twin, the load file, the metadata listings and
// the linked-file lists, read back with python's html.parser, csv and
// xml.etree; and the metadata script, read back with pdfinfo.
#include <gtest/gtest.h>

#include <filesystem>

#include "../PluginTestSupport.h"
#include "PortfolioTestSupport.h"
#include "common/AcrobatDialog.h"
#include "common/Filename.h"
#include "common/Run.h"
#include "common/TextFile.h"
#include "document/AcrobatDoc.h"
#include "portfolio/ExtractionReport.h"
#include "portfolio/MetadataScript.h"
#include "portfolio/PortfolioExtractor.h"
#include "reports/XLSReportWriter.h"

using namespace portfoliotest;
using testsupport::TempDir;

namespace {

// Rows of a CSV file as python's csv module reads them, one line each,
// cells joined by "|".
std::string CsvRows(const std::string& path, bool skipInitialSpace = false) {
  // Decoding as utf-8-sig drops a byte order mark, and the empty newline argument leaves line
  // breaks to the csv module. Skipping initial blanks matters for files that separate fields by a
  // comma and a blank: otherwise a quote after the blank would not open a quoted field.
  return Python(
      "import sys,csv\n"
      "for row in csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline=''),skipinitialspace=sys.argv[2]=='1'):\n"
      "  print('|'.join(row))\n",
      {path, skipInitialSpace ? "1" : "0"});
}

// The text of every table cell of an HTML file, a row per line.
std::string HtmlCells(const std::string& path) {
  // The cell is None outside a td, so text between cells is ignored, and heading cells in th would
  // not be collected. A row is printed when its tr closes, with character references already
  // decoded.
  return Python(
      "import sys,html.parser\n"
      "class P(html.parser.HTMLParser):\n"
      "  cell=None; row=[]\n"
      "  def handle_starttag(self,t,a):\n"
      "    if t=='td': self.cell=''\n"
      "    if t=='tr': self.row=[]\n"
      "  def handle_endtag(self,t):\n"
      "    if t=='td': self.row.append(self.cell); self.cell=None\n"
      "    if t=='tr': print('|'.join(self.row))\n"
      "  def handle_data(self,d):\n"
      "    if self.cell is not None: self.cell+=d\n"
      "P(convert_charrefs=True).feed(open(sys.argv[1],encoding='utf-8-sig').read())\n",
      {path});
}

class ExtractionReportTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
  TempDir dir;
};

// Only an .htm or .html at the very end is replaced, in either case of letters. A folder called
// a.htm stays as it is, and any other extension is kept, so report.txt becomes report.txt.csv.
TEST_F(ExtractionReportTest, TwinPathsReplaceOnlyTheExtension) {
  struct {
    const char *report, *twin;
  } cases[] = {{"/o/PDF Portfolio Extraction Report.htm", "/o/PDF Portfolio Extraction Report.csv"},
               {"/o/a.htm/r.html", "/o/a.htm/r.csv"},
               {"/o/r.HTM", "/o/r.csv"},
               {"/o/report", "/o/report.csv"},
               {"/o/report.txt", "/o/report.txt.csv"}};
  for (auto& c : cases) EXPECT_EQ(S(GetReportTwinPath(W(c.report))), c.twin) << c.report;
}

TEST_F(ExtractionReportTest, ReportsOpenInTheTrimmedFolderAndNeverOverwrite) {
  // The folder itself is named like a report, so replacing the extension anywhere but at the end
  // of the path would send the CSV elsewhere.
  std::string folder = dir / "a.htm";
  std::filesystem::create_directories(folder);
  // The second pass meets the first pass's reports and must choose names ending in _1 for the
  // report and the load file alike.
  for (int second = 0; second < 2; ++second) {
    CRun run;
    CPortfolioExtractor x{run};
    // Blanks around the folder are added on purpose; the expected paths below contain none.
    x.Settings.OutputFolder = W("  " + folder + "  ");
    x.Settings.UseTemporaryFolder = false;
    x.OpenReports();
    x.Reports.HtmlReport.Close();
    x.Reports.CsvReport.Close();
    std::string suffix = second ? "_1" : "";
    EXPECT_EQ(S(x.Reports.ReportPath), folder + "/PDF Portfolio Extraction Report" + suffix + ".htm");
    EXPECT_EQ(S(x.Reports.LoadFilePath), folder + "/LoadFile" + suffix + ".txt");
    EXPECT_EQ(S(x.Run.ExtractionFolder), folder + "/");
  }
  // The load files' names are held, not made: each appears whole at its
  // run's end, and a run that never gets there leaves nothing under it.
  auto files = ListFiles(folder);
  EXPECT_EQ(files, (std::vector<std::string>{
                       "PDF Portfolio Extraction Report.csv", "PDF Portfolio Extraction Report.htm",
                       "PDF Portfolio Extraction Report_1.csv", "PDF Portfolio Extraction Report_1.htm"}));
  // No file was extracted, so the CSV consists of its heading row alone, with ten columns.
  EXPECT_EQ(CsvRows(folder + "/PDF Portfolio Extraction Report.csv"),
            "Portfolio Name|File Name|Original Filename|Description|Creation Date|Last Modified|File Size "
            "(Bytes)|MD5 Hash|Attachments|Parent Document\n");
  // The build date is the one every other report and log prints.
  EXPECT_NE(testsupport::ReadFile(folder + "/PDF Portfolio Extraction Report.htm")
                .find(std::string("Software build date: ") + kFolinarBuildDate),
            std::string::npos);
}

TEST_F(ExtractionReportTest, RowsKeepAwkwardNamesInTheirCells) {
  CRun run;
  CPortfolioExtractor x{run};
  x.Settings.OutputFolder = W(dir.path());
  x.Settings.UseTemporaryFolder = false;
  x.OpenReports();
  CInputPortfolioDescription input;
  // Each value below attacks a different part of the format: commas and quotes the CSV fields,
  // angle brackets and the ampersand the HTML, a leading equals sign spreadsheets, and a line
  // break the rows.
  input.FilePath = u"/in/a, \"b\".pdf";
  CEmbeddedFileInfo parent, record;
  parent.Path = u"/x/parent, with comma.pdf";
  record.Path = u"/x/R&D <draft> \"v2\", final.pdf";
  record.FileName = u"=cmd|' /C calc'!A0";
  record.Description = u"Line one\nline, two";
  record.Size = 5000000000ull;
  record.MD5 = "0123456789abcdef0123456789abcdef";
  record.CreationDate = u"D:20230102030405";
  CStringArrayW columns;
  CStringW html, csv;
  // The html and csv strings are outputs, filled here for a file with a parent and further down
  // for one without.
  FormatReportRows(true, x.Run.RunOutputFolder, input, parent, record, columns, html, csv);
  x.Reports.HtmlReport.Write(u"<table>" + html + u"</table>");
  x.Reports.CsvReport.Write(csv);
  // The same record again, now without links and with a blank parent record, so its CSV row must
  // end in an empty tenth column.
  FormatReportRows(false, CStringW(), input, CEmbeddedFileInfo(), record, columns, html, csv);
  x.Reports.HtmlReport.Write(u"<table>" + html + u"</table>");
  EXPECT_EQ(html.Find(u"<A "), -1);  // no link with the temporary folder
  x.Reports.CsvReport.Write(csv);
  // Both files are closed before they are read back, so that buffered rows are on disk.
  x.Reports.HtmlReport.Close();
  x.Reports.CsvReport.Close();

  std::string cells = HtmlCells(Fs(x.Reports.ReportPath));
  // The HTML keeps the line break in the description and shows the formula as it is, followed by a
  // no-break space. The CSV checked below instead puts an apostrophe before the formula.
  EXPECT_NE(cells.find("R&D <draft> \"v2\", final.pdf|=cmd|' /C calc'!A0\u00a0|Line one\nline, two|"),
            std::string::npos)
      << cells;
  EXPECT_NE(cells.find("|5000000000|0123456789abcdef0123456789abcdef|0"), std::string::npos) << cells;
  // The CSV is found through the twin path of the report actually opened, so the test does not
  // depend on the name chosen.
  std::string rows = CsvRows(Fs(GetReportTwinPath(x.Reports.ReportPath)));
  // Ten columns each; the parent path in the last, the formula guarded.
  // A line break inside a CSV field becomes a blank.
  EXPECT_NE(rows.find("/in/a, \"b\".pdf|R&D <draft> \"v2\", final.pdf|'=cmd|' /C calc'!A0|Line one line, two|"),
            std::string::npos)
      << rows;
  EXPECT_NE(rows.find("|5000000000|0123456789abcdef0123456789abcdef|0|/x/parent, with comma.pdf\n"), std::string::npos)
      << rows;
  // This matches just the row without a parent: the separator after the attachment count is
  // followed directly by the line's end.
  EXPECT_NE(rows.find("|5000000000|0123456789abcdef0123456789abcdef|0|\n"), std::string::npos) << rows;
}

TEST_F(ExtractionReportTest, MetadataListingsReadBack) {
  CRun run;
  CPortfolioExtractor x{run};
  CInputPortfolioDescription input;
  input.FilePath = u"/in/p.pdf";
  CEmbeddedFileInfo record;
  record.Path = u"/x/a&b.pdf";
  record.Size = 5000000000ull;
  record.Fields.SetAt(u"Author", u"O'Brien <legal>");
  record.Fields.SetAt(u"To", u"a@x, b@y");
  CStringArrayW columns;
  columns.Add(u"Author");
  columns.Add(u"To");
  // Two formats times two modes give four listings with the same expectations for CSV and XML, so
  // the formats cannot drift apart.
  for (int format : {CXLSReportWriter::FormatCsv, CXLSReportWriter::FormatXml}) {
    for (bool caseMap : {false, true}) {
      // Must be set before the listing is opened, because opening writes the headings and those
      // differ between the modes.
      x.Settings.CaseMapMode = caseMap;
      CXLSReportWriter writer;
      writer.m_format = format;
      CStringW path = W(dir / (format == CXLSReportWriter::FormatCsv ? "l.csv" : "l.xml"));
      ASSERT_TRUE(x.OpenMetadataListing(path, columns, writer));
      ASSERT_TRUE(AddSpreadsheetRow(x, writer, input, u"", record, columns));
      // The listing is put in place under its name on closing, so it must be closed before it is
      // read.
      writer.Close();
      std::string read =
          format == CXLSReportWriter::FormatCsv
              ? CsvRows(S(path))
              : Python(
                    "import sys,xml.etree.ElementTree as E\n"
                    "ns={'ss':'urn:schemas-microsoft-com:office:spreadsheet'}\n"
                    "for r in "
                    "E.parse(sys.argv[1]).getroot().iter('{urn:schemas-microsoft-com:office:spreadsheet}Row'):\n"
                    "  print('|'.join((d.text or '') for d in "
                    "r.iter('{urn:schemas-microsoft-com:office:spreadsheet}Data')))\n",
                    {S(path)});
      // Adds the whole listing as read to the message of any check that fails in this pass.
      SCOPED_TRACE(read);
      if (!caseMap) {
        EXPECT_NE(read.find("Portfolio Name|File Name|Original Filename|Description|Creation Date|Last Modified|File "
                            "Size|MD5 Hash|Attachments|Parent Document|Author|To\n"),
                  std::string::npos);
        EXPECT_NE(read.find("/in/p.pdf|/x/a&b.pdf|"), std::string::npos);
        // The hash and the parent are blank and the attachment count is 0. The requested fields
        // then follow the ten fixed columns in the order of the column list.
        EXPECT_NE(read.find("|5000000000||0||O'Brien <legal>|a@x, b@y\n"), std::string::npos);
      } else {
        // Only mapped headers get columns; recipients separated by ";".
        EXPECT_NE(read.find("EL_Current_File_Name_tf|DP_Document_Type_k|DP_Whose_Document_k|DP_Supplied_MD5_Hash_tf|"
                            "DP_Doc_Attachments_rt|DP_To_k\n"),
                  std::string::npos);
        // In this mode the file appears by name, not by full path. Author has no mapped heading,
        // so its value is dropped from the row as well, and the recipients follow the blank hash
        // and attachments.
        EXPECT_NE(read.find("a&b.pdf|Communications\\email|Unknown|||a@x; b@y\n"), std::string::npos);
      }
    }
  }
}

TEST_F(ExtractionReportTest, LinkedFileListsReadBack) {
  CRun run;
  CPortfolioExtractor x{run};
  CStringArrayW files;
  files.Add(u"/out/report.pdf");
  files.Add(u"/out/a, \"b\".pdf");
  files.Add(u"/out/=cmd.pdf");
  std::string list = dir / "LoadFile.txt";
  ASSERT_TRUE(WriteLinkedFileList(x, W(list), files, true));
  ASSERT_TRUE(WriteLinkedFileList(x, W(list), files, true));  // a second one beside it
  EXPECT_TRUE(std::filesystem::exists(dir / "LoadFile_1.txt"));
  // Read with initial blanks skipped, so that quoted fields after a blank are recognised. The tab
  // before the second heading is not a blank in this sense and stays in the result.
  std::string rows = CsvRows(list, true);
  EXPECT_EQ(rows.rfind("Linked File|\tBates - Begin\n/out/report.pdf|report\n", 0), 0u) << rows;
  // The second column is the file's name without folder and extension; its comma and quotes must
  // not split the row.
  EXPECT_NE(rows.find("/out/a, \"b\".pdf|a, \"b\"\n"), std::string::npos) << rows;
  // Only the second column needs the apostrophe: the first holds the full path, which begins with
  // a slash and not with the equals sign.
  EXPECT_NE(rows.find("|'=cmd\n"), std::string::npos) << rows;  // guarded
  EXPECT_FALSE(WriteLinkedFileList(x, W(dir / "no/such/folder/l.txt"), files, false));
  // A list or listing not written is named with its reason, for the run to
  // fail with: a folder standing under its name refuses even root.
  const std::string blocked = dir / "blocked.txt";
  std::filesystem::create_directories(blocked + "/kept");
  EXPECT_FALSE(WriteLinkedFileList(x, W(blocked), files, false));
  CXLSReportWriter listing;
  CExcelXLSRow header;
  header.Add(CExcelXLSField(CStringW(u"Name")));
  // Opening succeeds because nothing stands under the name yet. The folder made on the next line
  // gets in the way afterwards, so the failure has to surface in Close, whose result callers must
  // therefore check.
  ASSERT_TRUE(listing.Open(W(dir / "blocked.csv"), header, CXLSReportWriter::FormatCsv));
  std::filesystem::create_directories(dir / "blocked.csv/kept");  // before it is put in place
  EXPECT_FALSE(listing.Close());
  // Exactly the two failed linked-file lists are recorded. The successful lists add nothing, and
  // neither does the listing closed directly, whose message is built separately below.
  ASSERT_EQ(x.Reports.Failures.GetSize(), 2);
  EXPECT_EQ(ToNarrow(x.Reports.Failures[0]).GetString(),
            "The listing could not be written: " + dir / "no/such/folder/l.txt" + ": No such file or directory");
  EXPECT_EQ(ToNarrow(x.Reports.Failures[1]).GetString(),
            "The listing could not be written: " + blocked + ": Is a directory");
  EXPECT_EQ(ToNarrow(NotWrittenText(u"The listing", W(dir / "blocked.csv"), listing.File())).GetString(),
            "The listing could not be written: " + dir / "blocked.csv: Is a directory");
  // The folder in the way must survive the failed write with its contents.
  EXPECT_TRUE(std::filesystem::is_directory(blocked + "/kept"));

  // Page numbers are padded to the width of the last page's number: one digit for 9 pages, two for
  // 10, three for 100. The cases sit where the width changes.
  struct {
    int pages;
    const char *first, *last;
  } cases[] = {
      {0, nullptr, nullptr},
      {9, "TIFF Export_Page_1.tif, TIFF Export_Page_1", "TIFF Export_Page_9.tif, TIFF Export_Page_9"},
      {10, "TIFF Export_Page_01.tif, TIFF Export_Page_01", "TIFF Export_Page_10.tif, TIFF Export_Page_10"},
      {100, "TIFF Export_Page_001.tif, TIFF Export_Page_001", "TIFF Export_Page_100.tif, TIFF Export_Page_100"}};
  for (auto& c : cases) {
    // Each case has its own folder, since the list always carries the same file name.
    std::string folder = dir / ("tiff" + std::to_string(c.pages));
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WriteTiffLinkedFileList(x, W(folder), c.pages));
    std::string text = testsupport::ReadFile(folder + "/CaseMapLoadFile.txt");
    int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    // One heading line and one line for each page, so zero pages still produce a file with a
    // single line.
    EXPECT_EQ(lines, c.pages + 1) << c.pages;
    // The case with zero pages has no first or last entry to look for.
    if (c.first) {
      EXPECT_NE(text.find(folder + "/" + c.first + "\n"), std::string::npos) << text.substr(0, 300);
      EXPECT_NE(text.find(folder + "/" + c.last + "\n"), std::string::npos);
    }
  }
}

TEST_F(ExtractionReportTest, MetadataScriptValuesReachTheDocument) {
  CEmbeddedFileInfo record;
  record.Fields.SetAt(u"Client", u"O'Brien");
  record.Fields.SetAt(u"Matter", u"12");
  record.Fields.SetAt(u"Note", u"ends with \\");
  record.Fields.SetAt(u"Lines", u"one\r\ntwo");
  CStringArrayW columns;
  for (const char16_t* c : {u"Client", u"Matter", u"Note", u"Lines"}) columns.Add(c);
  CStringW script = BuildMetadataScript(record, columns);
  // A result of 0 means the script starts with exactly this text. The quote in O'Brien is escaped,
  // and 12 is written as a string, not as a number.
  EXPECT_EQ(script.Find(u"var Metadata = new Object();\nMetadata['Client']='O\\'Brien';\nMetadata['Matter']='12';\n"),
            0)
      << S(script);
  // The backslash must be doubled: a single one at the end would escape the closing quote and
  // break the rest of the script.
  EXPECT_NE(script.Find(u"Metadata['Note']='ends with \\\\';\n"), -1);
  // A raw line break is not allowed inside a quoted JavaScript string. Carriage return and line
  // feed are each written as their own escape, so one Windows line end becomes two breaks.
  EXPECT_NE(script.Find(u"Metadata['Lines']='one\\n\\ntwo';\n"), -1);
  // Attachments is written although it is not among the requested columns.
  EXPECT_NE(script.Find(u"Metadata['Attachments']='0';\n"), -1);

  CRun run;

  CPortfolioExtractor x{run};
  for (const char* column : {"Client", "Note", "Lines"}) {
    SCOPED_TRACE(column);
    std::string pdf = testsupport::MakePdf(dir / (std::string(column) + ".pdf"), 1);
    // The record's path selects the document that the script changes, so it must point to the new
    // file before each run.
    record.Path = W(pdf);
    CStringA user;
    // The user's script reads the Metadata object, so this works only if the generated assignments
    // run before it in the same script.
    user.Format("this.info.Subject = Metadata['%s'];", column);
    ASSERT_TRUE(AddMetadataByScript(x, record, columns, user));
    std::string info = testsupport::Run({"pdfinfo", pdf}).out;
    std::string expected = std::string("Subject:         ") + S(record.GetFieldValue(W(column)));
    // The record holds a carriage return and a line feed, but the script passed on two line feeds,
    // so the value cannot be compared with the record as it stands.
    if (std::string(column) == "Lines") expected = "Subject:         one\n\ntwo";
    EXPECT_NE(info.find(expected + "\n"), std::string::npos) << info;
  }
  // With a script that would otherwise work, a missing document must give false.
  record.Path = W(dir / "missing.pdf");
  EXPECT_FALSE(AddMetadataByScript(x, record, columns, "this.info.Subject='x';"));
}

}  // namespace
