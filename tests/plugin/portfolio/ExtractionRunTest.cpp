// Whole extraction runs on real files: messages inside zips, the merged
// document with conversions, separators and its TIFF and text, renames,
// separate runs per input with their summary, cancels, and the metadata
// listing, checked with tools we did not write.
#include <gtest/gtest.h>
#include <algorithm>

#include <unistd.h>

#include <filesystem>

#include "../PluginTestSupport.h"
#include "MessageWriter.h"
#include "PortfolioTestSupport.h"
#include "TextMatch.h"
#include "av/HostApp.h"
#include "common/CabinetAccess.h"
#include "common/Run.h"
#include "portfolio/CompoundFiles.h"
#include "portfolio/ExtractionLimits.h"
#include "portfolio/ExtractionRun.h"
#include "portfolio/PortfolioExtractor.h"

using namespace portfoliotest;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

using testsupport::Contains;

// An HTML file's text as a browser shows it.
std::string Unescaped(const std::string& path) {
  return Python("import html,sys; print(html.unescape(open(sys.argv[1], encoding='utf-8-sig').read()))", {path});
}

// A message with a text body and two attachments, one a message of its own.
void WriteMessage(const std::string& path) {
  using msgwriter::Msg;
  std::string data = "attached data\n";
  std::string inner = "inner attachment\n";
  Msg nested;
  nested.Props(24, {})
      .Text(0x0037, u"Nested note")
      .Text(0x1000, u"nested body")
      .Attachment(u"in.txt", u"in.txt", &inner);
  Msg top;
  top.Props(32, {})
      .Text(0x0037, u"Quarterly figures")
      .Text(0x1000, u"See the figures attached.")
      .Text(0x0C1A, u"Ann")
      .Text(0x39FE, u"ann@example.com")
      .Recipient(u"Bob", u"bob@example.com", 1)
      .Attachment(u"figures.txt", u"figures.txt", &data)
      .Attachment(u"nested.msg", u"nested.msg", nullptr, &nested);
  msgwriter::WriteCompound(path, top.kids);
}

class ExtractionRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    host::SetUserCancel(false);
    src = dir / "src";
    fs::create_directories(src);
    testsupport::MakePdf(src + "/child.pdf", 2);
    testsupport::WriteFile(src + "/notes.txt", "Meeting notes\n");
    testsupport::MakePdf(dir / "base.pdf", 3);
  }
  void TearDown() override {
    host::SetUserCancel(false);
    EXPECT_TRUE(inputs.Changed().empty());
  }

  // A 3-page PDF carrying the named files of src as attachments.
  std::string Holder(const std::string& name, const std::vector<std::string>& files) {
    std::vector<std::string> argv = {"qpdf", dir / "base.pdf"};
    for (const std::string& f : files) {
      argv.push_back("--add-attachment");
      argv.push_back(src + "/" + f);
      argv.push_back("--");
    }
    std::string path = dir / name;
    argv.push_back(path);
    auto r = testsupport::Run(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    inputs.Add(path);
    return path;
  }

  void Prepare(CPortfolioExtractor& x, const std::vector<std::string>& paths, const std::string& out) {
    for (const std::string& p : paths) {
      CInputPortfolioDescription input;
      input.FilePath = W(p);
      x.Inputs.Add(input);
    }
    x.Settings.OutputFolder = W(out + "/");
    x.Settings.CreateCoverPage = false;
  }

  static std::string Text(const std::string& pdf) { return testsupport::Run({"pdftotext", "-layout", pdf, "-"}).out; }
  static int Pages(const std::string& pdf) {
    std::vector<std::string> m;
    std::string info = testsupport::Run({"pdfinfo", pdf}).out;
    return testsupport::RegexSearch(info, "Pages:\\s+(\\d+)", &m) ? std::stoi(m[1]) : -1;
  }

  TempDir dir;
  std::string src;
  Unchanged inputs;
};

TEST_F(ExtractionRunTest, MessagesInsideZipsAreExpandedWithTheirAttachmentsBelowTheBody) {
  WriteMessage(dir / "mail.msg");
  std::string zip = dir / "outer.zip";
  Python(
      "import io,sys,zipfile\n"
      "inner=io.BytesIO()\n"
      "with zipfile.ZipFile(inner,'w') as z: z.write(sys.argv[1],'mail.msg'); z.writestr('readme.txt','hi\\n')\n"
      "with zipfile.ZipFile(sys.argv[2],'w') as z: z.writestr('inner.zip',inner.getvalue())\n",
      {dir / "mail.msg", zip});
  inputs.Add(zip);
  CRun run;
  CPortfolioExtractor x{run};
  x.Reports.HtmlReport.Open(W(dir / "report.htm"), CTextFileBase::UTF_8);
  CEmbeddedFileList records;
  CEmbeddedFileInfo record;
  record.Path = W(zip);
  record.Size = fs::file_size(zip);
  records.Add(record);
  ASSERT_TRUE(ExpandCompoundFiles(x, records, x.Reports.HtmlReport, nullptr, nullptr));
  x.Reports.HtmlReport.Close();

  // The body file of the message with its attachments below it, and the
  // zip's other file; the attached message is expanded in turn.
  std::vector<std::string> names;
  const CEmbeddedFileInfo* body = nullptr;
  for (INT_PTR i = 0; i < records.GetSize(); ++i) {
    names.push_back(fs::path(Fs(records[i].Path)).filename());
    if (Contains(names.back(), "Quarterly figures")) body = &records[i];
  }
  ASSERT_NE(body, nullptr) << testing::PrintToString(names);
  EXPECT_TRUE(Contains(testsupport::ReadFile(Fs(body->Path)), "See the figures attached."));
  std::vector<std::string> below;
  for (INT_PTR i = 0; i < body->Attachments.GetSize(); ++i) {
    below.push_back(fs::path(Fs(body->Attachments[i].Path)).filename());
    EXPECT_EQ(S(body->Attachments[i].MD5), Md5OfFile(Fs(body->Attachments[i].Path)));
  }
  // The attached message is written out with its own attachment beside it.
  EXPECT_EQ(below, (std::vector<std::string>{"figures.txt", "Nested note.txt", "in.txt"}));
  EXPECT_EQ(testsupport::ReadFile(Fs(body->Attachments[0].Path)), "attached data\n");
  EXPECT_NE(std::find(names.begin(), names.end(), "readme.txt"), names.end());
  // Both archives and the message file are deleted when a run ends.
  std::vector<std::string> compound;
  for (INT_PTR i = 0; i < x.Run.CompoundFolders.GetSize(); ++i) compound.push_back(Fs(x.Run.CompoundFolders[i]));
  for (const char* tail : {"outer.zip", "inner.zip", "mail.msg"}) {
    bool listed = false;
    for (const std::string& c : compound)
      listed |= c.size() >= strlen(tail) && c.substr(c.size() - strlen(tail)) == tail;
    EXPECT_TRUE(listed) << tail;
  }

  // A file that is not a message: the record stays, the report says so.
  testsupport::WriteFile(dir / "fake.msg", "not a compound file");
  CEmbeddedFileList fake;
  CEmbeddedFileInfo f;
  f.Path = W(dir / "fake.msg");
  fake.Add(f);
  CTextFileWrite report;
  report.Open(W(dir / "fake.htm"), CTextFileBase::UTF_8);
  ExpandCompoundFiles(x, fake, report, nullptr, nullptr);
  report.Close();
  ASSERT_EQ(fake.GetSize(), 1);
  EXPECT_EQ(Fs(fake[0].Path), dir / "fake.msg");
  EXPECT_TRUE(Contains(testsupport::ReadFile(dir / "fake.htm"), "<p>Unpacking failed...</p>."));
}

// The files of a portfolio (a one-page document carrying them) that are
// not PDF are converted for the merged document before the input's counts
// are written, so the report counts them.
TEST_F(ExtractionRunTest, ConvertedFilesOfAPortfolioAreCounted) {
  testsupport::WriteFile(src + "/agenda.txt", "Agenda items\n");
  testsupport::MakePdf(dir / "cover.pdf", 1);
  std::string folio = dir / "folio.pdf";
  auto made = testsupport::Run({"qpdf", dir / "cover.pdf", "--add-attachment", src + "/notes.txt", "--",
                                "--add-attachment", src + "/agenda.txt", "--", folio});
  ASSERT_EQ(made.status, 0) << made.err;
  inputs.Add(folio);
  std::string out = dir / "out";
  CRun run;
  CPortfolioExtractor x{run};
  Prepare(x, {folio}, out);
  x.Settings.MergeOutputs = true;
  ASSERT_TRUE(ExtractPortfolios(x));
  std::string report = testsupport::ReadFile(Fs(x.Reports.ReportPath));
  EXPECT_TRUE(Contains(report, "Number of extracted files: 2<br />")) << report;
  EXPECT_TRUE(Contains(report, "Number of non-PDF attachments converted into PDF format: 2<br />")) << report;
  EXPECT_TRUE(Contains(report, "Number of non-PDF attachments not converted into PDF format: 0<br />")) << report;
  std::string text = Text(Fs(x.Settings.MergedDocumentPath));
  for (const char* part : {"Meeting notes", "Agenda items"}) EXPECT_TRUE(Contains(text, part)) << part;
}

TEST_F(ExtractionRunTest, MergedDocumentWithConversionSeparatorsTiffAndText) {
  std::string holder = Holder("holder&co.pdf", {"child.pdf", "notes.txt"});
  std::string out = dir / "out";
  CRun run;
  CPortfolioExtractor x{run};
  Prepare(x, {holder}, out);
  x.Settings.CreateCoverPage = true;
  x.Settings.UseTemporaryFolder = false;
  x.Settings.MergeOutputs = true;
  x.Settings.InsertSeparatorPages = true;
  x.Settings.SeparatorPageText = 2;
  x.Settings.ConvertMergedToTiff = true;
  x.Settings.ConvertMergedToText = true;
  ASSERT_TRUE(ExtractPortfolios(x));
  EXPECT_EQ(x.Counters.FileCount, 1);
  EXPECT_EQ(x.Counters.AttachmentCount, 2);

  std::string report = testsupport::ReadFile(Fs(x.Reports.ReportPath));
  EXPECT_TRUE(Contains(report, "Number of extracted files: 1<br />"));
  EXPECT_TRUE(Contains(report, "Number of extracted attachments: 2<br />"));
  EXPECT_TRUE(Contains(report, "Number of non-PDF attachments converted into PDF format: 1<br />"));
  EXPECT_TRUE(Contains(report, "<h3>Merging Files:</h3>"));
  EXPECT_TRUE(Contains(report, "</body>\n</html>\n"));

  // The merged document: the holder, the child and the converted notes,
  // each behind its separator page.
  std::string merged = out + "/Converted To PDF.pdf";
  ASSERT_TRUE(fs::exists(merged));
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", merged}).status, 0);
  EXPECT_EQ(Pages(merged), 3 + 2 + 1 + 3);
  std::string text = Text(merged);
  for (const char* part : {"DOCUMENT 1", "DOCUMENT 2", "DOCUMENT 3", "Meeting notes"})
    EXPECT_TRUE(Contains(text, part)) << part;

  // Its TIFF pages and its text.
  int tiffs = 0;
  for (auto& e : fs::recursive_directory_iterator(out)) {
    std::string p = e.path().string();
    if (p.size() > 4 && p.substr(p.size() - 4) == ".tif") {
      ++tiffs;
      EXPECT_EQ(testsupport::Run({"tiffinfo", p}).status, 0) << p;
    }
  }
  EXPECT_GE(tiffs, 1);
  bool textFound = false;
  for (auto& e : fs::recursive_directory_iterator(out)) {
    std::string p = e.path().string();
    if (e.path().parent_path().filename() == "TEXT" && e.path().extension() == ".txt")
      textFound |= Contains(testsupport::ReadFile(p), "Meeting notes");
  }
  EXPECT_TRUE(textFound);

  // The load file lists the PDFs; the CSV twin and the spreadsheets read back.
  std::string load = testsupport::ReadFile(out + "/LoadFile.txt");
  EXPECT_TRUE(Contains(load, "child.pdf")) << load;
  EXPECT_TRUE(Contains(load, "notes.pdf")) << load;
  EXPECT_FALSE(Contains(load, "notes.txt")) << load;
  std::string rows = Python(
      "import csv,sys\n"
      "for p in sys.argv[1:]: print(len(list(csv.reader(open(p,encoding='utf-8-sig')))))",
      {out + "/PDF Portfolio Extraction Report.csv", out + "/holder&co.pdf.report.csv"});
  EXPECT_EQ(rows, "5\n5\n") << rows;
  EXPECT_EQ(
      Python("import sys,xml.dom.minidom as m; m.parse(sys.argv[1]); print('ok')", {out + "/holder&co.pdf.report.xml"}),
      "ok\n");

  // The cover page names the input as text, never as markup.
  std::string cover = testsupport::ReadFile(out + "/CoverPage.htm");
  EXPECT_FALSE(Contains(cover, "holder&co.pdf"));
  std::string shown = Unescaped(out + "/CoverPage.htm");
  EXPECT_TRUE(Contains(shown, "<a href=\"file://" + dir.path() + "/holder%26co.pdf\">" + holder + "</a>")) << shown;
  EXPECT_TRUE(fs::exists(out + "/CoverPage.pdf"));

  // The report's links to its twin and the load file lead to those files.
  std::string links = Python(
      "import sys,html.parser,urllib.parse,os\n"
      "class P(html.parser.HTMLParser):\n"
      "  def handle_starttag(self,t,a):\n"
      "    h=dict(a).get('href')\n"
      "    if h and h.startswith('file:'):\n"
      "      u=urllib.parse.urlparse(h); print(u.netloc=='' and not u.path.startswith('//') and "
      "os.path.isfile(urllib.parse.unquote(u.path)))\n"
      "P().feed(open(sys.argv[1],encoding='utf-8-sig').read())",
      {out + "/PDF Portfolio Extraction Report.htm"});
  EXPECT_FALSE(Contains(links, "False")) << links;
  EXPECT_GE(std::count(links.begin(), links.end(), '\n'), 2) << links;
}

TEST_F(ExtractionRunTest, TemporaryFilesAndExpandedArchivesGoAtTheEnd) {
  Python("import sys,zipfile\nwith zipfile.ZipFile(sys.argv[1],'w') as z: z.writestr('inside.txt','zipped text\\n')\n",
         {src + "/bundle.zip"});
  std::string holder = Holder("holder.pdf", {"child.pdf", "bundle.zip"});
  std::string out = dir / "out";
  CRun run;
  CPortfolioExtractor x{run};
  Prepare(x, {holder}, out);
  x.Settings.MergeOutputs = true;
  ASSERT_TRUE(x.Settings.UseTemporaryFolder);
  ASSERT_TRUE(ExtractPortfolios(x));
  EXPECT_FALSE(x.Run.TempFolder.IsHeld());
  EXPECT_TRUE(x.Run.CompoundFolders.IsEmpty());
  // Nothing extracted stays behind; what was merged lives in the merged
  // document, the zip's text converted on the way.
  for (const std::string& f : ListFiles(out))
    EXPECT_TRUE(f.find("Report") != std::string::npos || f.find(".report.") != std::string::npos ||
                f == "LoadFile.txt" || f.find("Converted To PDF") != std::string::npos || f.rfind("TEXT/", 0) == 0)
        << f;
  std::string report = testsupport::ReadFile(Fs(x.Reports.ReportPath));
  EXPECT_TRUE(Contains(report, "<hr>All temporary files have been successfully deleted after processing.<hr>\n"));
  EXPECT_TRUE(Contains(Text(out + "/Converted To PDF.pdf"), "zipped text"));
}

TEST_F(ExtractionRunTest, RenamesByNumbersAndByFields) {
  MakeFixtures(dir.path(), {"portfolio.pdf"});
  inputs.Add(dir / "portfolio.pdf");
  struct Case {
    const char* name;
    bool byFields;
    std::vector<std::string> expected;
  } cases[] = {
      {"numbers", false, {"1__Bericht über.txt", "2__empty.txt", "3__packed.txt"}},
      {"fields", true, {"O'Brien & Co.txt", "empty.txt", "packed.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = dir / c.name;
    CRun run;
    CPortfolioExtractor x{run};
    Prepare(x, {dir / "portfolio.pdf"}, out);
    x.Settings.UseTemporaryFolder = false;
    x.Settings.ExtractNestedAttachments = false;
    x.Settings.RenameOptions.NumberFiles = !c.byFields;
    x.Settings.RenameOptions.RenameByFields = c.byFields;
    x.Settings.RenameOptions.NameFields.Add(u"<Client>");
    ASSERT_TRUE(ExtractPortfolios(x));
    std::vector<std::string> extracted;
    for (const std::string& f : ListFiles(out))
      if (f.find("Report") == std::string::npos && f != "LoadFile.txt" && f.find(".report.") == std::string::npos)
        extracted.push_back(f);
    EXPECT_EQ(extracted, c.expected);
    // Rows follow the new names.
    std::string csv = testsupport::ReadFile(out + "/PDF Portfolio Extraction Report.csv");
    EXPECT_TRUE(Contains(csv, c.expected[0])) << csv;
  }
}

// The run holds the names of its report, the report's twin and its load
// file from its start and writes them at its end; an attachment of the same
// name, extracted into the output folder meanwhile, takes the next free
// name, and both stand whole.
TEST_F(ExtractionRunTest, AnAttachmentNamedAsTheRunsOwnReportOrLoadFileKeepsItsBytes) {
  const char* names[] = {"LoadFile.txt", "PDF Portfolio Extraction Report.htm", "PDF Portfolio Extraction Report.csv"};
  int n = 0;
  for (const std::string name : names) {
    SCOPED_TRACE(name);
    const std::string bytes = "the user's own " + name + "\n";
    testsupport::WriteFile(src + "/" + name, bytes);
    std::string holder = Holder("holder" + std::to_string(++n) + ".pdf", {name});
    std::string out = dir / ("out" + std::to_string(n));
    CRun run;
    CPortfolioExtractor x{run};
    Prepare(x, {holder}, out);
    // As the menu item and the batch command extract: into the output
    // folder itself.
    x.Settings.UseTemporaryFolder = false;
    EXPECT_TRUE(ExtractPortfolios(x)) << (x.Reports.Failures.IsEmpty() ? "" : S(x.Reports.Failures[0]));
    const fs::path asked(name);
    const std::string next = out + "/" + asked.stem().string() + "_1" + asked.extension().string();
    EXPECT_TRUE(fs::exists(next) && testsupport::ReadFile(next) == bytes);
    EXPECT_NE(testsupport::ReadFile(out + "/" + name), bytes);
  }
}

TEST_F(ExtractionRunTest, SeparateRunsGetFoldersOfTheirOwnAndEveryResultCounts) {
  std::string a = Holder("a.pdf", {"notes.txt"});
  std::string b = Holder("b.pdf", {"child.pdf"});
  std::string out = dir / "out";
  fs::create_directories(out + "/a");
  CRun run;
  CPortfolioExtractor x{run};
  Prepare(x, {a, b}, out);
  x.Settings.ProcessSeparately = true;
  x.Settings.MergeOutputs = true;
  ASSERT_TRUE(ExtractPortfolios(x));
  EXPECT_EQ(x.Counters.FileCount, 2);
  EXPECT_EQ(x.Counters.AttachmentCount, 2);
  EXPECT_TRUE(fs::exists(out + "/a_1/a Converted To PDF.pdf"));
  EXPECT_TRUE(fs::exists(out + "/b/b Converted To PDF.pdf"));
  EXPECT_TRUE(fs::is_empty(out + "/a"));
  std::string summary = Unescaped(out + "/Processing Report.htm");
  EXPECT_TRUE(Contains(summary, "1. Input file: " + a));
  EXPECT_TRUE(Contains(summary, "2. Input file: " + b));
  EXPECT_TRUE(Contains(summary, "</dl></body>\n</html>\n"));

  // A failed sub-run fails the job even when a later one succeeds: a
  // damaged input has nothing to merge.
  testsupport::WriteFile(dir / "broken.pdf", "%PDF-1.4 nothing here");
  inputs.Add(dir / "broken.pdf");
  CRun runY;
  CPortfolioExtractor y{runY};
  Prepare(y, {dir / "broken.pdf", a}, dir / "out2");
  y.Settings.ProcessSeparately = true;
  y.Settings.MergeOutputs = true;
  EXPECT_FALSE(ExtractPortfolios(y));
  EXPECT_TRUE(fs::exists(dir / "out2/a/a Converted To PDF.pdf"));
  // The input that does not open says so and gets no spreadsheets.
  std::string broken = testsupport::ReadFile(dir / "out2/broken/PDF Portfolio Extraction Report.htm");
  EXPECT_TRUE(Contains(broken, "<h3>Error occured while trying to process this PDF document.</h3>\n</table>\n"));
  EXPECT_FALSE(fs::exists(dir / "out2/broken/broken.pdf.report.csv"));

  // A cancel ends the whole job, not only the input it came in.
  CRun runZ;
  CPortfolioExtractor z{runZ};
  Prepare(z, {a, b}, dir / "out3");
  z.Settings.ProcessSeparately = true;
  host::SetUserCancel(true);
  EXPECT_FALSE(ExtractPortfolios(z));
  host::SetUserCancel(false);
  EXPECT_TRUE(z.Run.RunCancelled);
  EXPECT_TRUE(fs::exists(dir / "out3/a"));
  EXPECT_FALSE(fs::exists(dir / "out3/b"));
  std::string report = testsupport::ReadFile(dir / "out3/a/PDF Portfolio Extraction Report.htm");
  // The interrupted input's table stays open; the report is still closed.
  EXPECT_FALSE(Contains(report, "</table>"));
  EXPECT_TRUE(Contains(report, "Processing time: "));
  EXPECT_TRUE(Contains(report, "</body>\n</html>\n"));
}

TEST_F(ExtractionRunTest, NoInputsWriteNothing) {
  std::string out = dir / "none";
  CRun run;
  CPortfolioExtractor x{run};
  Prepare(x, {}, out);
  x.ListingFile = W(out + "/list.csv");
  EXPECT_FALSE(ExtractPortfolios(x));
  x.Settings.ProcessSeparately = true;
  EXPECT_FALSE(ExtractPortfolios(x));
  EXPECT_FALSE(fs::exists(out) && !ListFiles(out).empty());

  // Nor does a run without an output folder (its files would land in the
  // working folder).
  std::string holder = Holder("holder.pdf", {"notes.txt"});
  fs::path cwd = fs::current_path();
  fs::create_directories(dir / "cwd");
  fs::current_path(dir / "cwd");
  for (bool separately : {false, true}) {
    CRun runY;
    CPortfolioExtractor y{runY};
    Prepare(y, {holder}, "");
    y.Settings.OutputFolder.Empty();
    y.Settings.ProcessSeparately = separately;
    EXPECT_FALSE(ExtractPortfolios(y));
  }
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_empty(dir / "cwd"));
}

TEST_F(ExtractionRunTest, MetadataListingInBothFormsAndItsRefusals) {
  MakeFixtures(dir.path(), {"portfolio.pdf"});
  std::string folio = dir / "portfolio.pdf";
  std::string holder = Holder("holder.pdf", {"child.pdf", "notes.txt"});
  inputs.Add(folio);
  testsupport::WriteFile(dir / "broken.pdf", "not a pdf");
  inputs.Add(dir / "broken.pdf");

  for (const char* name : {"list.csv", "list.XML"}) {
    SCOPED_TRACE(name);
    CRun run;
    CPortfolioExtractor x{run};
    Prepare(x, {folio, dir / "broken.pdf", holder}, dir.path());
    x.ListingFile = W(dir / name);
    ASSERT_TRUE(ExportPortfolioListing(x));
    // Every entry pdfdetach lists, once.
    int listed = 0;
    for (const std::string& p : {folio, holder}) {
      std::string l = testsupport::Run({"pdfdetach", "-list", p}).out;
      std::vector<std::string> m;
      if (testsupport::RegexSearch(l, "^(\\d+) embedded files", &m)) listed += std::stoi(m[1]);
    }
    EXPECT_EQ(x.Counters.FileCount, listed);
    std::string rows = Python(
        "import csv,sys,xml.dom.minidom as m\n"
        "p=sys.argv[1]\n"
        "if p.endswith('.csv'):\n"
        "  rows=list(csv.reader(open(p,encoding='utf-8-sig')))\n"
        "else:\n"
        "  d=m.parse(p)\n"
        "  rows=[[c.getElementsByTagName('ss:Data')[0].firstChild.data if "
        "c.getElementsByTagName('ss:Data')[0].firstChild else ''"
        " for c in r.getElementsByTagName('ss:Cell')] for r in d.getElementsByTagName('ss:Row')]\n"
        "print(len(rows)-1, rows[0][:7], 'Client' in rows[0])\n"
        "for r in rows[1:]: print(r[1], r[5], r[6])\n",
        {dir / name});
    EXPECT_TRUE(Contains(rows, std::to_string(listed) + " ")) << rows;
    EXPECT_TRUE(Contains(rows, "True")) << rows;
    // Digests equal those of the files pdfdetach writes.
    std::string saved = dir / (std::string("detached-") + name);
    fs::create_directories(saved);
    testsupport::Run({"pdfdetach", "-saveall", "-o", saved, holder});
    for (const char* f : {"child.pdf", "notes.txt"})
      EXPECT_TRUE(Contains(rows, std::string(f) + " " + std::to_string(fs::file_size(saved + "/" + f)) + " " +
                                     Md5OfFile(saved + "/" + f)))
          << rows;
  }

  // A listing path that is one of the inputs is refused before anything is
  // written; no path at all is refused too.
  CRun run;
  CPortfolioExtractor x{run};
  Prepare(x, {folio, holder}, dir.path());
  x.ListingFile = W(dir / "src/../holder.pdf");
  EXPECT_FALSE(ExportPortfolioListing(x));
  x.ListingFile.Empty();
  EXPECT_FALSE(ExportPortfolioListing(x));
}

TEST_F(ExtractionRunTest, MetadataExportDuringARunLeavesTheRunsFolderWhole) {
  CRun extraction;
  CPortfolioExtractor run{extraction};
  run.Settings.OutputFolder = W(dir / "out/");
  run.ResetRun();
  run.OpenReports();
  std::string temp = Fs(run.Run.ExtractionFolder);
  ASSERT_NE(temp, Fs(run.Run.RunOutputFolder));
  testsupport::WriteFile(temp + "/extracted.txt", "in progress\n");

  MakeFixtures(dir.path(), {"portfolio.pdf"});
  inputs.Add(dir / "portfolio.pdf");
  CRun runListing;
  CPortfolioExtractor listing{runListing};
  Prepare(listing, {dir / "portfolio.pdf"}, dir.path());
  listing.Settings.OutputFolder.Empty();
  listing.ListingFile = W(dir / "list.csv");
  ASSERT_TRUE(ExportPortfolioListing(listing));
  EXPECT_EQ(testsupport::ReadFile(temp + "/extracted.txt"), "in progress\n");
  run.Reports.HtmlReport.Close();
  run.Reports.CsvReport.Close();
}

// Attachments keep their Unicode names (/UF before the /F stand-in) in the
// files, the report, the CSV report, the listing and the load file; the
// report counts the attachments it converted; an unpacked zip keeps its
// own row in the listings with its collection values.
TEST_F(ExtractionRunTest, UnicodeNamesConvertedCountAndTheRowOfAnUnpackedZip) {
  MakeFixtures(dir.path(), {"unicode.pdf"});
  inputs.Add(dir / "unicode.pdf");
  std::string out = dir / "out";
  CRun run;
  CPortfolioExtractor x{run};
  Prepare(x, {dir / "unicode.pdf"}, out);
  x.Settings.UseTemporaryFolder = false;
  x.Settings.MergeOutputs = true;
  ASSERT_TRUE(ExtractPortfolios(x));

  const std::string resume = "r\xC3\xA9sum\xC3\xA9",
                    overview =
                        "\xC3\x9C"
                        "bersicht \xC3\xB1",
                    note = "\xD0\xB7\xD0\xB0\xD0\xBC\xD0\xB5\xD1\x82\xD0\xBA\xD0\xB0";
  for (const std::string& file : {resume + ".txt", overview + ".pdf", note + ".txt", resume + ".pdf", note + ".pdf"})
    EXPECT_TRUE(fs::exists(out + "/" + file)) << file;
  std::string report = Unescaped(Fs(x.Reports.ReportPath));
  std::string csv = testsupport::ReadFile(out + "/PDF Portfolio Extraction Report.csv");
  std::string listing = testsupport::ReadFile(out + "/unicode.pdf.report.csv");
  for (const std::string& name : {resume + ".txt", overview + ".pdf", note + ".txt"}) {
    EXPECT_TRUE(Contains(report, name)) << name;
    EXPECT_TRUE(Contains(csv, name)) << name << "\n" << csv;
    EXPECT_TRUE(Contains(listing, name)) << name;
  }
  EXPECT_FALSE(Contains(csv, "r?sum?") || Contains(csv, "r_sum_")) << csv;
  std::string load = testsupport::ReadFile(out + "/LoadFile.txt");
  for (const std::string& pdf : {overview + ".pdf", resume + ".pdf", note + ".pdf"})
    EXPECT_TRUE(Contains(load, pdf)) << pdf << "\n" << load;
  // The three text files were converted (the one from the zip too), and
  // the report says three.
  EXPECT_TRUE(Contains(report, "Number of non-PDF attachments converted into PDF format: 3<br />")) << report;

  // In a portfolio the files are first-level entries with their collection
  // values: the zip keeps its row, with its Category and Rank, beside the
  // row of its file.
  MakeFixtures(dir.path(), {"unicode-folio.pdf"});
  inputs.Add(dir / "unicode-folio.pdf");
  CRun runFolio;
  CPortfolioExtractor folio{runFolio};
  Prepare(folio, {dir / "unicode-folio.pdf"}, dir / "folio");
  folio.Settings.UseTemporaryFolder = false;
  ASSERT_TRUE(ExtractPortfolios(folio));
  std::string rows = Python(
      "import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig')))\n"
      "head=rows[0]\n"
      "for r in rows[1:]:\n"
      "  d=dict(zip(head,r)); print(d['File Name'].replace('\\\\','/').split('/')[-1], d.get('Category',''), "
      "d.get('Rank',''))\n",
      {dir / "folio/unicode-folio.pdf.report.csv"});
  EXPECT_TRUE(Contains(rows, "bundle.zip Mail 3\n")) << rows;
  EXPECT_TRUE(Contains(rows, "inside.txt ")) << rows;
  EXPECT_TRUE(Contains(rows, resume + ".txt ")) << rows;
  std::string folioCsv = testsupport::ReadFile(dir / "folio/PDF Portfolio Extraction Report.csv");
  EXPECT_TRUE(Contains(folioCsv, "bundle.zip")) << folioCsv;
}

// An output folder that refuses files: the run fails before it extracts,
// says why in the log, and writes nothing.
TEST_F(ExtractionRunTest, ReadOnlyOutputFolderFailsTheRun) {
  std::string holder = Holder("holder.pdf", {"notes.txt"});
  std::string out = dir / "locked";
  fs::create_directories(out);
  bool root = geteuid() == 0;
  if (root) {
    if (testsupport::Run({"chattr", "+i", out}).status != 0) GTEST_SKIP() << "no folder refuses root here";
  } else {
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
  }
  CRun run;
  CPortfolioExtractor x{run};
  Prepare(x, {holder}, out);
  x.Settings.UseTemporaryFolder = false;
  bool done = ExtractPortfolios(x);
  if (root) testsupport::Run({"chattr", "-i", out});
  else fs::permissions(out, fs::perms::owner_all);
  EXPECT_FALSE(done);
  EXPECT_TRUE(fs::is_empty(out));
  ASSERT_GT(x.Limits.Hits.GetSize(), 0);
  EXPECT_EQ(x.Limits.Hits[0].Which, CExtractionLimits::WriteFailure);
}

// A run that fails half-way leaves none of what it wrote: the first
// attachment is written, the second meets the run's file count. The
// extracted file, the input's copy, the merged document with its text and
// the load file go, whether the files were extracted in place or through
// the temporary folder; the reports stay and name each removed file.
TEST_F(ExtractionRunTest, ARunThatFailsHalfWayLeavesOnlyItsReports) {
  std::string holder = Holder("holder.pdf", {"child.pdf", "notes.txt"});
  for (bool temporary : {false, true}) {
    SCOPED_TRACE(temporary ? "through the temporary folder" : "in place");
    std::string out = dir / (temporary ? "out-temp" : "out-direct");
    CRun run;
    CPortfolioExtractor x{run};
    Prepare(x, {holder}, out);
    x.Settings.UseTemporaryFolder = temporary;
    x.Settings.MergeOutputs = true;
    x.Limits.MaxFiles = 1;
    EXPECT_FALSE(ExtractPortfolios(x));
    EXPECT_FALSE(x.Run.RunCancelled);
    EXPECT_EQ(ListFiles(out),
              (std::vector<std::string>{"PDF Portfolio Extraction Report.csv", "PDF Portfolio Extraction Report.htm",
                                        "holder.pdf.report.csv", "holder.pdf.report.xml"}));
    std::string report = Unescaped(out + "/PDF Portfolio Extraction Report.htm");
    EXPECT_TRUE(Contains(report, "Extraction incomplete: 1 file(s)")) << report;
    EXPECT_TRUE(Contains(report, "The extraction failed: the files it wrote have been removed")) << report;
    for (const char* removed : {"/LoadFile.txt", "/Converted To PDF.pdf", "/TEXT/Converted To PDF.txt"})
      EXPECT_TRUE(Contains(report, "<li>" + out + removed + "</li>")) << removed << "\n" << report;
    // Files extracted in place are named; the temporary folder goes whole.
    EXPECT_EQ(Contains(report, "<li>" + out + "/child.pdf</li>"), !temporary) << report;
    // The input's copy comes after its attachments: a run stopped by then
    // never writes it.
    EXPECT_FALSE(Contains(report, "<li>" + out + "/holder.pdf</li>")) << report;
    EXPECT_FALSE(Contains(report.substr(report.find("have been removed")), "QNTemp")) << report;
  }
  // With room for both files the same run keeps every output.
  CRun run;
  CPortfolioExtractor x{run};
  Prepare(x, {holder}, dir / "out-whole");
  x.Settings.UseTemporaryFolder = false;
  x.Settings.MergeOutputs = true;
  ASSERT_TRUE(ExtractPortfolios(x));
  for (const char* kept : {"/child.pdf", "/notes.txt", "/holder.pdf", "/Converted To PDF.pdf", "/LoadFile.txt"})
    EXPECT_TRUE(fs::exists(dir / "out-whole" + kept)) << kept;
}

// An input that cannot be opened fails the run (its files go by the same
// rule), and the report says which, beside an input that was extracted.
TEST_F(ExtractionRunTest, AnInputThatCannotBeOpenedFailsTheRun) {
  std::string holder = Holder("holder.pdf", {"notes.txt"});
  std::string broken = dir / "broken.pdf";
  testsupport::WriteFile(broken, "this is not a PDF document\n");
  inputs.Add(broken);
  std::string out = dir / "out";
  CRun run;
  CPortfolioExtractor x{run};
  Prepare(x, {holder, broken}, out);
  x.Settings.UseTemporaryFolder = false;
  EXPECT_FALSE(ExtractPortfolios(x));
  EXPECT_FALSE(fs::exists(out + "/notes.txt"));
  std::string report = Unescaped(out + "/PDF Portfolio Extraction Report.htm");
  EXPECT_TRUE(Contains(report, "Error occured while trying to process this PDF document.")) << report;
  EXPECT_TRUE(Contains(report, "<li>" + out + "/notes.txt</li>")) << report;
}

// The settings example of docs/extraction-limits.md, read as written: an
// input may write 50 times its size, 4 GiB stay free, the rest keeps its
// default.
TEST(ExtractionLimitsExample, TheDocumentedSettingsSetTheirBudgets) {
  ASSERT_TRUE(LoadPluginInProcess());
  const std::string doc = testsupport::ReadFile(testsupport::SourceDir() + "/docs/extraction-limits.md");
  const size_t start = doc.find("```json\n");
  ASSERT_NE(start, std::string::npos);
  TempDir dir;
  testsupport::WriteFile(dir / "Folinar.cfs", doc.substr(start + 8, doc.find("```", start + 8) - start - 8));
  ASCab file = ReadCabFromFile(ToWide((dir / "Folinar.cfs").c_str()));
  ASSERT_NE(file, nullptr);
  CExtractionLimits limits;
  limits.LoadSettings(ASCabGetCab(file, "ExtractionLimits"));
  ASCabDestroy(file);
  EXPECT_EQ(limits.InputRatio, 50u);
  EXPECT_EQ(limits.FreeSpaceReserve, 4096ull << 20);
  EXPECT_EQ(limits.InputCap, CExtractionLimits::kInputCap);
  EXPECT_EQ(limits.MaxBytes, CExtractionLimits::kByteBudget);
  limits.BeginInput(10ull * 1000 * 1000);
  EXPECT_EQ(limits.InputBudget, 500ull * 1000 * 1000);
}

TEST(ExtractionProcessingTime, HoursCountOnPastADay) {
  struct Case {
    long long seconds;
    const char16_t* text;
  } cases[] = {
      {0, u"00 hours, 00 minutes, 00 seconds"},
      {3661, u"01 hours, 01 minutes, 01 seconds"},
      // A run of a day and more: the hours went back to 0 at 24.
      {86399, u"23 hours, 59 minutes, 59 seconds"},
      {86400, u"24 hours, 00 minutes, 00 seconds"},
      {100 * 3600 + 125, u"100 hours, 02 minutes, 05 seconds"},
      {-5, u"00 hours, 00 minutes, 00 seconds"},  // a clock set back
  };
  for (const Case& c : cases) {
    CStringW expected = CStringW(u"<div>Processing time: ") + c.text + u". </div>";
    EXPECT_EQ(ProcessingTimeLine(c.seconds), expected) << c.seconds;
  }
}

}  // namespace
