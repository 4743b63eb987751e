// The walk of one first-level file as a run drives it: document ids,
// report rows, merge entries with their titles and separator texts,
// duplicates, a PDF without its extension, conversion and placeholders.
#include <gtest/gtest.h>

#include <filesystem>

#include "../PluginTestSupport.h"
#include "PortfolioTestSupport.h"
#include "common/Filename.h"
#include "common/Run.h"
#include "document/AcrobatDoc.h"
#include "merge/MergeCommand.h"
#include "portfolio/AttachmentProcessing.h"
#include "portfolio/ExtractedFileOps.h"
#include "portfolio/ExtractionReport.h"
#include "portfolio/PortfolioExtractor.h"

using namespace portfoliotest;
using testsupport::TempDir;

namespace {

class AttachmentProcessingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    std::string src = dir / "src";
    std::filesystem::create_directories(src);
    testsupport::MakePdf(src + "/child.pdf", 2);
    testsupport::MakePdf(src + "/scan", 1);
    testsupport::WriteFile(src + "/notes.txt", "Meeting notes\n");
    testsupport::WriteFile(src + "/notes-copy.txt", "Meeting notes\n");
    testsupport::WriteFile(src + "/x.dwg", std::string(1536, 'd'));
    parent = testsupport::MakePdf(dir / "base.pdf", 3);
    std::vector<std::string> argv = {"qpdf", parent};
    for (const char* name : {"child.pdf", "notes.txt", "scan", "notes-copy.txt", "x.dwg"}) {
      argv.push_back("--add-attachment");
      argv.push_back(src + "/" + name);
      argv.push_back("--");
    }
    argv.push_back(dir / "holder.pdf");
    auto r = testsupport::Run(argv);
    ASSERT_EQ(r.status, 0) << r.err;
    inputs.Add(dir / "holder.pdf");
  }
  void TearDown() override { EXPECT_TRUE(inputs.Changed().empty()); }

  // The holder copied into the output folder as its own first-level file,
  // its attachments extracted below it, and the walk run over it.
  CEmbeddedFileInfo Walk(CPortfolioExtractor& x, CCombineEntryArray& merge) {
    x.Settings.OutputFolder = W(dir / "out");
    x.Settings.UseTemporaryFolder = false;
    x.ResetRun();
    x.OpenReports();
    std::string copy = dir / "out/holder.pdf";
    std::filesystem::copy_file(dir / "holder.pdf", copy);
    CEmbeddedFileInfo first;
    FillEmbeddedFileInfoFromFile(W(copy), first);
    first.Description = u"Holder";
    CAcrobatDoc doc;
    EXPECT_TRUE(doc.Open(W(dir / "holder.pdf")));
    CDWordArray all;
    EXPECT_TRUE(ExtractAttachments(doc, x.Run.ExtractionFolder, true, all, first.Attachments));
    doc.Close();
    CExtractionWalk walk;
    walk.Extractor = &x;
    CInputPortfolioDescription input;
    input.FilePath = W(dir / "holder.pdf");
    walk.Input = &input;
    walk.MergeInputs = &merge;
    CEmbeddedFileList records;
    records.Add(first);
    CollectFieldNames(records, walk.Columns);
    ProcessFirstLevelRecord(walk, records[0]);
    x.Reports.HtmlReport.Close();
    x.Reports.CsvReport.Close();
    return records[0];
  }
  // The text of each page, by pdftotext.
  static std::vector<std::string> PageTexts(const std::string& pdf) {
    std::string text = testsupport::Run({"pdftotext", pdf, "-"}).out;
    std::vector<std::string> pages(1);
    for (char c : text) {
      if (c == '\f') pages.emplace_back();
      else pages.back() += c;
    }
    pages.pop_back();
    return pages;
  }

  TempDir dir;
  std::string parent;
  Unchanged inputs;
};

TEST_F(AttachmentProcessingTest, MergeEntriesForEveryUsableAttachment) {
  CRun run;
  CPortfolioExtractor x{run};
  x.Settings.SkipDuplicateAttachments = true;
  x.Settings.InsertSeparatorPages = true;
  x.Settings.SeparatorPageText = 2;
  CCombineEntryArray merge;
  CEmbeddedFileInfo first = Walk(x, merge);
  ASSERT_EQ(first.Attachments.GetSize(), 5);

  // The file, then child.pdf, notes.txt as PDF, scan as scan.pdf and a
  // placeholder for x.dwg; the second copy of the notes is skipped.
  std::vector<std::string> titles, texts, ids, files;
  for (INT_PTR i = 0; i < merge.GetSize(); ++i) {
    titles.push_back(S(merge[i].BookmarkTitle));
    texts.push_back(S(merge[i].CoverPageText));
    ids.push_back(S(merge[i].SecondText));
    files.push_back(S(GetFileName(merge[i].InputDocument)));
    EXPECT_TRUE(merge[i].InsertCoverPage);
    EXPECT_EQ(merge[i].LastPage, -1);
  }
  EXPECT_EQ(files, (std::vector<std::string>{"holder.pdf", "child.pdf", "notes-copy.pdf", "scan.pdf", "x.pdf"}));
  // An attachment's title carries the number its own entry gets.
  EXPECT_EQ(titles, (std::vector<std::string>{"DOC1\tHolder", "DOC2\tAttachment:1\tchild.pdf",
                                              "DOC3\tAttachment:2\tnotes-copy.txt", "DOC4\tAttachment:4\tscan",
                                              "DOC5\tAttachment:5\tx.dwg"}));
  EXPECT_EQ(texts, (std::vector<std::string>{"DOCUMENT 1", "DOCUMENT 2", "DOCUMENT 3", "DOCUMENT 4", "DOCUMENT 5"}));
  EXPECT_EQ(ids, (std::vector<std::string>{"DOC1", "DOC2", "DOC3", "DOC4", "DOC5"}));
  EXPECT_EQ(x.Counters.DuplicateCount, 1);
  EXPECT_EQ(x.Counters.ConvertedCount, 1);
  EXPECT_EQ(x.Counters.NotConvertedCount, 1);
  std::string folder = Fs(x.Run.ExtractionFolder);
  EXPECT_FALSE(std::filesystem::exists(folder + "notes.txt"));  // the duplicate, deleted
  EXPECT_TRUE(std::filesystem::exists(folder + "x.dwg"));       // never converted: stays
  EXPECT_TRUE(std::filesystem::exists(folder + "scan.pdf"));
  EXPECT_NE(testsupport::Run({"pdftotext", folder + "x.pdf", "-"}).out.find("Attachment x.dwg (1536 Bytes) cannot be"),
            std::string::npos);
  EXPECT_EQ(S(first.GetFieldValue(u"File ID")), "DOC1");
  EXPECT_EQ(S(first.GetFieldValue(u"Sequence ID")), "DOC1");

  std::string report = testsupport::ReadFile(Fs(x.Reports.ReportPath));
  EXPECT_NE(report.find("Duplicate attachment skipped: notes.txt (MD5: "), std::string::npos);
  EXPECT_NE(report.find("is not converted to PDF format"), std::string::npos);

  // The run's merge job over these entries: the titles as bookmarks and a
  // separator page before each document.
  MergeCommand job;
  job.Inputs.Copy(merge);
  job.Output.SaveToFile = true;
  job.Output.OpenInViewer = false;
  std::string merged = dir / "out/merged.pdf";
  job.Output.OutputFilePath = W(merged);
  ASSERT_TRUE(job.Run(run, false));
  auto pages = PageTexts(merged);
  int separators = 0;
  for (const std::string& page : pages)
    if (page.find("DOCUMENT ") != std::string::npos) ++separators;
  EXPECT_EQ(separators, 5);
  ASSERT_GE(pages.size(), 2u);
  EXPECT_NE(pages[0].find("DOCUMENT 1"), std::string::npos);
  std::string outline = Python(
      "import sys,json,subprocess\n"
      "j=json.loads(subprocess.run(['qpdf','--json','--json-key=outlines',sys.argv[1]],capture_output=True).stdout)\n"
      "def walk(items):\n"
      "  for o in items:\n"
      "    print(o['title']); walk(o['kids'])\n"
      "walk(j['outlines'])\n",
      {merged});
  for (const std::string& title : titles) EXPECT_NE(outline.find(title + "\n"), std::string::npos) << outline;
}

TEST_F(AttachmentProcessingTest, AppendedToTheParentInOrder) {
  CRun run;
  CPortfolioExtractor x{run};
  x.Settings.AppendToParent = true;
  x.Settings.MergeAttachments = false;
  x.Settings.SkipDuplicateAttachments = true;
  CCombineEntryArray merge;
  CEmbeddedFileInfo first = Walk(x, merge);
  std::string folder = Fs(x.Run.ExtractionFolder);
  // Its own three pages, then child.pdf's two, the notes, scan, and the
  // placeholder of x.dwg.
  auto pages = PageTexts(Fs(first.Path));
  ASSERT_EQ(pages.size(), 8u);
  for (int i = 0; i < 3; ++i) EXPECT_NE(pages[i].find("Page " + std::to_string(i + 1)), std::string::npos);
  EXPECT_NE(pages[3].find("Page 1"), std::string::npos);
  EXPECT_NE(pages[4].find("Page 2"), std::string::npos);
  EXPECT_NE(pages[5].find("Meeting notes"), std::string::npos);
  EXPECT_NE(pages[6].find("Page 1"), std::string::npos);
  EXPECT_NE(pages[7].find("Attachment x.dwg (1536 Bytes) cannot be converted"), std::string::npos);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", Fs(first.Path)}).status, 0);
  // What now stands in the parent is gone from disk; the drawing, whose
  // content never reached it, stays. The load file's name is only held
  // until the run's end writes it whole.
  EXPECT_EQ(ListFiles(folder),
            (std::vector<std::string>{"PDF Portfolio Extraction Report.csv", "PDF Portfolio Extraction Report.htm",
                                      "holder.pdf", "x.dwg"}));
  std::string report = testsupport::ReadFile(Fs(x.Reports.ReportPath));
  EXPECT_NE(report.find("notes-copy.txt have been appended to main document and deleted from disk."),
            std::string::npos);
  EXPECT_EQ(report.find("x.dwg have been appended"), std::string::npos);
  // Only the parent is left among the run's files.
  EXPECT_EQ(x.Run.ExtractedFiles.GetSize(), 1);
}

TEST_F(AttachmentProcessingTest, WithoutMergingAttachmentsShareTheNextId) {
  CRun run;
  CPortfolioExtractor x{run};
  x.Settings.MergeAttachments = false;
  x.Settings.ConvertAttachments = false;
  CCombineEntryArray merge;
  CEmbeddedFileInfo first = Walk(x, merge);
  ASSERT_EQ(merge.GetSize(), 1);
  // Rows: the file and its five attachments, nothing skipped.
  std::string csv = testsupport::ReadFile(Fs(GetReportTwinPath(x.Reports.ReportPath)));
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 6);
  EXPECT_EQ(x.Counters.SeparatorCounter, 1);
  EXPECT_EQ(x.Run.ExtractedFiles.GetSize(), 6);
  EXPECT_EQ(first.Attachments.GetSize(), 5);
}

}  // namespace
