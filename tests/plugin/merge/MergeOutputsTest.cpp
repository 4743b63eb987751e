// The page index file, the portfolio output, the merge of linked files, and
// what a run does when it cannot save.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "../PluginTestSupport.h"
#include "MergeTestSupport.h"
#include "av/HostApp.h"
#include "common/Run.h"
#include "document/AcrobatDoc.h"
#include "document/Bookmarks.h"
#include "merge/LinkedFilesMerge.h"

using namespace mergetest;
using testsupport::ReadFile;

namespace {

// Builds small PDFs in a temporary folder that each test gets for itself, runs index, portfolio
// and linked-file merges on them, and checks what is on disk afterwards. The plug-in is loaded
// before each test body, and a failed load keeps the body from running. Where a test runs one
// MergeCommand several times, only the fields assigned in between change; its inputs and other
// settings carry over, so the order of the steps matters.
class MergeOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
  CStringW W(const std::string& path) { return ToWide(CStringA(path.c_str())); }
  testsupport::TempDir dir;
};

TEST_F(MergeOutputsTest, PageIndexListsBookmarksThatLeadToPages) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(ToWide(CStringA(MakeLabelled(dir / "in.pdf", 3, "P").c_str()))));
  PDBookmark root, a, b, c;
  ASSERT_TRUE(doc.GetBookmarkRoot(root));
  ASSERT_TRUE(AddChildBookmark(root, u"A", 0, a, false));
  // B is made without a page, unlike A and C. The index must leave B out and still go down to its
  // child C.
  ASSERT_TRUE(InsertChildBookmark(root, "", b, false));
  SetBookmarkTitle(b, u"B");
  ASSERT_TRUE(AddChildBookmark(b, u"C", 2, c, false));
  MergeCommand job;
  job.Output.OutputFilePath = W(dir / "out.pdf");
  CRun run;
  ASSERT_TRUE(job.WriteDocPageIndex(run, doc));
  // After the UTF-8 byte order mark comes one line per listed bookmark: title, tab, page number,
  // CRLF. Pages are counted from 0 when bookmarks are added and from 1 here, so C, added with 2,
  // reads 3. Its depth under B does not show.
  EXPECT_EQ(ReadFile(dir / "out.pdf.DocPageIndex.txt"),
            "\xEF\xBB\xBF"
            "A\t1\r\nC\t3\r\n");
  // The first index still holds the plain name, so the second goes beside it with a number before
  // ".txt".
  ASSERT_TRUE(job.WriteDocPageIndex(run, doc));
  EXPECT_TRUE(testsupport::FileExists(dir / "out.pdf.DocPageIndex (1).txt"));
  // No output path: no index anywhere, the working folder included.
  job.Output.OutputFilePath.Empty();
  EXPECT_FALSE(job.WriteDocPageIndex(run, doc));
  // With an empty output path, the suffix alone would be a relative name in the working folder.
  EXPECT_FALSE(testsupport::FileExists(".DocPageIndex.txt"));
}

TEST_F(MergeOutputsTest, PortfolioAttachesTheInputsAndWritesOnlyWhenSaving) {
  std::string a = MakeLabelled(dir / "a.pdf", 1, "A");
  testsupport::WriteFile(dir / "notes.txt", "notes");
  MergeCommand job;
  job.Pages.Mode = MergeMode::Portfolio;
  job.AddInput(Input(a));
  job.AddInput(Input(dir / "notes.txt"));
  std::string out = dir / "portfolio.pdf";
  job.Output.OutputFilePath = W(out);
  testsupport::WriteFile(out, "kept");

  // Not saved: the file at the output path is left alone; the window is
  // titled with the next counter.
  job.Output.SaveToFile = false;
  job.Output.OpenInViewer = true;
  // Asking for the number uses it up, so the run's window gets the one after it. This has to come
  // before the run.
  int next = NextMergeResultsNumber() + 1;
  CRun run;
  // False although a window opens: nothing was saved.
  EXPECT_FALSE(job.Run(run, false));
  EXPECT_EQ(ReadFile(out), "kept");
  EXPECT_EQ(host::DocumentWindowTitle(host::ActiveDocument()), "MergeResults " + std::to_string(next));

  // Run writes to the path exactly as given, so the portfolio now replaces the "kept" file there.
  job.Output.SaveToFile = true;
  job.Output.OpenInViewer = false;
  ASSERT_TRUE(job.Run(run, false)) << Join(job.Report.Messages);
  ASSERT_TRUE(QpdfChecks(out));
  auto list = testsupport::Run({"pdfdetach", "-list", out});
  EXPECT_NE(list.out.find("a.pdf"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("notes.txt"), std::string::npos) << list.out;
  EXPECT_NE(testsupport::Run({"qpdf", "--show-object=trailer", out}).out.find("Root"), std::string::npos);
  auto json = testsupport::Run({"qpdf", "--json", out});
  // Attachments alone do not make a portfolio; the catalog's /Collection entry makes viewers show
  // it as one.
  EXPECT_NE(json.out.find("/Collection"), std::string::npos);

  // An output path that names an input: nothing replaces that input.
  job.Output.OutputFilePath = W(a);
  std::string before = ReadFile(a);
  EXPECT_FALSE(job.Run(run, false));
  EXPECT_EQ(ReadFile(a), before);
}

TEST_F(MergeOutputsTest, FailedSaveIsAFailureAndMovesNoInput) {
  std::string a = MakeLabelled(dir / "a.pdf", 2, "A");
  std::string locked = dir / "locked";
  // Mode 0500 lets the owner enter and list the folder but create nothing in it, so the save
  // fails.
  ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
  std::string dest = dir / "dest";
  MergeCommand job;
  job.Output.OpenInViewer = false;
  job.Output.SaveToFile = true;
  job.Output.OutputFilePath = W(locked + "/out.pdf");
  // Move is the action that would lose the input from its place if it went ahead after a failed
  // save.
  job.Afterwards.Action = AfterwardsAction::Move;
  job.Afterwards.DestFolder = W(dest);
  job.AddInput(Input(a));
  bool root = geteuid() == 0;  // root writes into read-only folders
  if (!root) {
    CRun run;
    EXPECT_FALSE(job.Run(run, false));
    EXPECT_TRUE(testsupport::FileExists(a));
    EXPECT_NE(Join(job.Report.Messages).find("An error occurred while saving output document to:"), std::string::npos);
  }
  // A folder that cannot be made fails for root too.
  testsupport::WriteFile(dir / "file", "x");
  job.Output.OutputFilePath = W(dir / "file/out.pdf");
  CRun run;
  EXPECT_FALSE(job.Run(run, false));
  EXPECT_TRUE(testsupport::FileExists(a));
  // A failed save reports no output pages, though the input has two.
  EXPECT_EQ(job.Report.OutputPageCount, 0);

  // Saved: the input is moved, made unique beside an existing namesake.
  mkdir(dest.c_str(), 0700);
  testsupport::WriteFile(dest + "/a.pdf", "other");
  job.Output.OutputFilePath = W(dir / "out.pdf");
  // Copy leaves a.pdf where it is, so the two files can be compared below.
  job.Afterwards.Action = AfterwardsAction::Copy;
  ASSERT_TRUE(job.Run(run, false)) << Join(job.Report.Messages);
  EXPECT_EQ(ReadFile(dest + "/a (1).pdf"), ReadFile(a));
}

TEST_F(MergeOutputsTest, LinkedFilesAreAppendedOnceAndLinksLeadToThem) {
  // A 5-page document linking to a.pdf (2 pages) twice, to b.pdf, to
  // itself, and to a Word file.
  MakeLabelled(dir / "a.pdf", 2, "A");
  MakeLabelled(dir / "b.pdf", 1, "B");
  testsupport::WriteFile(dir / "c.docx", "not really");
  std::string main = dir / "main.pdf";
  // Only page 1 carries links. Each is 20 points high and 30 below the last, so none overlap. The
  // targets are bare file names, which lead to the files beside main.pdf.
  std::string script =
      "import sys\n"
      "from reportlab.pdfgen import canvas\n"
      "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
      "for i in range(5):\n"
      "    c.drawString(72, 700, 'M%d' % (i + 1))\n"
      "    if i == 0:\n"
      "        for k, f in enumerate(['a.pdf', 'a.pdf', 'b.pdf', 'main.pdf', 'c.docx']):\n"
      "            c.linkURL(f, (72, 600 - 30 * k, 200, 620 - 30 * k), relative=0)\n"
      "    c.showPage()\n"
      "c.save()\n";
  ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c", script, main}).status, 0);
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(ToWide(CStringA(main.c_str()))));
  LinkedFilesMergeInfo info;
  InitLinkedFilesMergeInfo(info);
  // Makes c.docx a counted failure with a line in the report instead of a conversion.
  info.pdfOnly = true;
  CStringW message;
  ASSERT_TRUE(MergeLinkedFiles(doc, info, message)) << ToNarrow(message).GetString();
  // Five links give two appended files: a.pdf once for its two links, and b.pdf. The link to
  // main.pdf itself appends nothing.
  EXPECT_EQ(info.appended, 2);
  EXPECT_EQ(info.failed, 1);
  // The two links to a.pdf and the one to b.pdf; a minimum, so more may be counted.
  EXPECT_GE(info.linksAdjusted, 3);
  std::string report = ToNarrow(info.report).GetString();
  // Paths as the links resolve them, joined in the plug-in's own manner.
  EXPECT_NE(report.find("a.pdf (at page 6)\n2. "), std::string::npos) << report;
  // main.pdf fills pages 1 to 5 and a.pdf 6 and 7, which puts b.pdf at 8.
  EXPECT_NE(report.find("b.pdf (at page 8)\n"), std::string::npos) << report;
  EXPECT_NE(report.find("ERRORS:\n\n1. Conversion of the non-PDF file is skipped due to settings: "), std::string::npos)
      << report;
  EXPECT_NE(report.find("c.docx.\n"), std::string::npos) << report;
  std::string out = dir / "out.pdf";
  // The merge changed the open document only; saving under another name gives the tools a file to
  // read.
  ASSERT_TRUE(doc.SaveAs(ToWide(CStringA(out.c_str()))));
  QpdfChecks(out);
  EXPECT_EQ(Order(out), "M1 M2 M3 M4 M5 A1 A2 B1");
  std::string links = Describe(out);
  EXPECT_NE(links.find("a.pdf@6\nb.pdf@8\n"), std::string::npos) << links;
  // Both links to a.pdf lead to the single appended copy, as jumps within the document.
  EXPECT_NE(links.find("link p1: GoTo 6\nlink p1: GoTo 6\nlink p1: GoTo 8\n"), std::string::npos) << links;

  // Without links to other files: false with its message.
  CAcrobatDoc plain;
  ASSERT_TRUE(plain.Open(ToWide(CStringA((dir / "b.pdf").c_str()))));
  EXPECT_FALSE(MergeLinkedFiles(plain, info, message));
  EXPECT_EQ(message, CStringW(u"The current document does not have any linked files."));
}

}  // namespace
