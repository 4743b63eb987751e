// The walk of one first-level file as a run drives it: document ids,
// report rows, merge entries with their titles and separator texts,
// duplicates, a PDF without its extension, conversion and placeholders.
#include <gtest/gtest.h>

#include <filesystem>

#include "../PluginTestSupport.h"
#include "PortfolioTestSupport.h"
#include "common/Filename.h"
#include "document/AcrobatDoc.h"
#include "portfolio/AttachmentProcessing.h"
#include "portfolio/ExtractedFileOps.h"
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

  TempDir dir;
  std::string parent;
  Unchanged inputs;
};

TEST_F(AttachmentProcessingTest, MergeEntriesForEveryUsableAttachment) {
  CPortfolioExtractor x;
  x.OutputFolder = W(dir / "out");
  x.UseTemporaryFolder = false;
  x.SkipDuplicateAttachments = true;
  x.InsertSeparatorPages = true;
  x.SeparatorPageText = 2;
  x.ResetRun();
  x.OpenReports();

  // The input as its own first-level file, its attachments below it.
  std::string copy = dir / "out/holder.pdf";
  std::filesystem::copy_file(dir / "holder.pdf", copy);
  CEmbeddedFileInfo first;
  FillEmbeddedFileInfoFromFile(W(copy), first);
  first.Description = u"Holder";
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(dir / "holder.pdf")));
  CDWordArray all;
  ASSERT_TRUE(ExtractAttachments(doc, ToNarrow(x.ExtractionFolder), true, all, first.Attachments));
  doc.Close();
  ASSERT_EQ(first.Attachments.GetSize(), 5);

  CCombineEntryArray merge;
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
  x.HtmlReport.Close();
  x.CsvReport.Close();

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
  EXPECT_EQ(titles, (std::vector<std::string>{"DOC1\tHolder", "DOC1\tAttachment:1\tchild.pdf",
                                              "DOC1\tAttachment:2\tnotes-copy.txt", "DOC1\tAttachment:4\tscan",
                                              "DOC1\tAttachment:5\tx.dwg"}));
  EXPECT_EQ(texts, (std::vector<std::string>{"DOCUMENT 1", "DOCUMENT 2", "DOCUMENT 3", "DOCUMENT 4", "DOCUMENT 5"}));
  EXPECT_EQ(ids, (std::vector<std::string>{"DOC1", "DOC2", "DOC3", "DOC4", "DOC5"}));
  EXPECT_EQ(x.DuplicateCount, 1);
  EXPECT_EQ(x.ConvertedCount, 1);
  EXPECT_EQ(x.NotConvertedCount, 1);
  std::string folder = S(x.ExtractionFolder);
  EXPECT_FALSE(std::filesystem::exists(folder + "notes.txt"));  // the duplicate, deleted
  EXPECT_TRUE(std::filesystem::exists(folder + "x.dwg"));       // never converted: stays
  EXPECT_TRUE(std::filesystem::exists(folder + "scan.pdf"));
  EXPECT_NE(testsupport::Run({"pdftotext", folder + "x.pdf", "-"}).out.find("Attachment x.dwg (1536 Bytes) cannot be"),
            std::string::npos);
  EXPECT_EQ(S(records[0].GetFieldValue(u"File ID")), "DOC1");
  EXPECT_EQ(S(records[0].GetFieldValue(u"Sequence ID")), "DOC1");

  std::string report = testsupport::ReadFile(S(x.ReportPath));
  EXPECT_NE(report.find("Duplicate attachment skipped: notes.txt (MD5: "), std::string::npos);
  EXPECT_NE(report.find("is not converted to PDF format"), std::string::npos);
}

TEST_F(AttachmentProcessingTest, WithoutMergingAttachmentsShareTheNextId) {
  CPortfolioExtractor x;
  x.OutputFolder = W(dir / "out");
  x.UseTemporaryFolder = false;
  x.MergeAttachments = false;
  x.ConvertAttachments = false;
  x.ResetRun();
  x.OpenReports();
  CEmbeddedFileInfo first;
  FillEmbeddedFileInfoFromFile(W(parent), first);
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(dir / "holder.pdf")));
  CDWordArray all;
  ASSERT_TRUE(ExtractAttachments(doc, ToNarrow(x.ExtractionFolder), true, all, first.Attachments));
  CCombineEntryArray merge;
  CExtractionWalk walk;
  walk.Extractor = &x;
  CInputPortfolioDescription input;
  walk.Input = &input;
  walk.MergeInputs = &merge;
  ProcessFirstLevelRecord(walk, first);
  ASSERT_EQ(merge.GetSize(), 1);
  // Rows: the file and its five attachments, nothing skipped.
  x.CsvReport.Close();
  std::string csv = testsupport::ReadFile(S(x.ReportPath).substr(0, S(x.ReportPath).size() - 3) + "csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 6);
  EXPECT_EQ(x.SeparatorCounter, 1);
}

}  // namespace
