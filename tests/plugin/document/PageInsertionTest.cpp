// The document wrapper's page operations on reportlab files: page order read
// back with pdftotext, sizes with pdfinfo, outputs checked with qpdf.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "merge/DocumentUpdateRecord.h"
#include "merge/MergePageOrder.h"
#include "split/SplitPageFacts.h"

using testsupport::ReadFile;

using testsupport::TempDir;

namespace {

// A reportlab file whose pages say "<prefix><n>" (n from 1); the page at
// croppedPage (if any) gets a crop box inside its media box.
std::string MakeLabelled(const std::string& path, int pages, const std::string& prefix, int croppedPage = -1) {
  // Page sizes and boxes are in points. croppedPage counts from 0 while the labels count from 1,
  // so croppedPage 1 crops the page labelled "<prefix>2"; the default of -1 matches no loop index
  // and leaves the file uncropped.
  std::string script =
      "import sys\n"
      "from reportlab.pdfgen import canvas\n"
      "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
      "for i in range(int(sys.argv[2])):\n"
      "    if i == int(sys.argv[4]): c.setCropBox((50, 60, 350, 460))\n"
      "    c.drawString(72, 300, sys.argv[3] + str(i + 1))\n"
      "    c.showPage()\n"
      "c.save()\n";
  // With "-c" Python keeps sys.argv[0] for itself, so path arrives as argv[1], then the page
  // count, the prefix and the cropped page. The order here must match the script's indexes.
  auto r = testsupport::Run(
      {testsupport::Python(), "-c", script, path, std::to_string(pages), prefix, std::to_string(croppedPage)});
  // A gtest ASSERT needs a function returning void, so a failed generator run is reported by
  // throwing, with its stderr as the message.
  if (r.status != 0) throw std::runtime_error(r.err);
  return path;
}

// The page texts of a file, one word each, in page order.
std::string Order(const std::string& path) { return testsupport::FirstWordsOfPages(path); }

// Holds one three-page source S1..S3 that the cases only read and a target they edit. A case calls
// OpenTarget, changes doc and compares the page order that Saved returns.
class PageInsertionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    source = MakeLabelled(dir / "source.pdf", 3, "S");
    sourceBytes = ReadFile(source);
  }
  void TearDown() override { EXPECT_EQ(ReadFile(source), sourceBytes) << "the source changed"; }
  // Opens a fresh six-page document P1..P6.
  void OpenTarget(int pages = 6) {
    // The target file is about to be overwritten, so the document from the previous case has to
    // let go of it first.
    doc.Close();
    // One reportlab run per page count; each case works on a fresh copy.
    std::string base = dir / ("base" + std::to_string(pages) + ".pdf");
    if (!testsupport::FileExists(base)) MakeLabelled(base, pages, "P");
    target = dir / "target.pdf";
    testsupport::WriteFile(target, ReadFile(base));
    ASSERT_TRUE(doc.Open(ToWide(CStringA(target.c_str()))));
  }
  std::string Saved() {
    // The counter gives each save its own name, so a later case in the same test doesn't write
    // over an earlier output.
    std::string out = dir / ("out" + std::to_string(++saved) + ".pdf");
    EXPECT_TRUE(doc.SaveAs(ToWide(CStringA(out.c_str()))));
    // qpdf exits with 0 only when it finds neither errors nor warnings, so a warning fails the
    // case too.
    auto check = testsupport::Run({"qpdf", "--check", out});
    EXPECT_EQ(check.status, 0) << check.out;
    return Order(out);
  }
  TempDir dir;
  std::string source, sourceBytes, target;
  // Declared after dir and so destroyed before it: the document goes before the directory that
  // holds its files.
  CAcrobatDoc doc;
  int saved = 0;
};

TEST_F(PageInsertionTest, ReorderingPages) {
  struct Case {
    const char* what;
    std::function<bool(CAcrobatDoc&)> op;
    bool result;
    const char* order;
  };
  // InterleavePages takes the page to start after, the group size of the first run, the first and
  // last page of the second run, and that run's group size. From 0 with groups of one, P1 stays,
  // then P2 P4 and P3 P5 alternate and the left-over P6 follows. Groups of one and two give P1, P4
  // P5, P2, P6, P3. MovePage takes the destination first: -1 is before the first page, -2 after
  // the last.
  const Case cases[] = {
      {"reverse 2..5", [](CAcrobatDoc& d) { return ReversePageRange(d, 2, 5); }, true, "P1 P2 P6 P5 P4 P3"},
      {"reverse 0..5", [](CAcrobatDoc& d) { return ReversePageRange(d, 0, 5); }, true, "P6 P5 P4 P3 P2 P1"},
      {"reverse from -1", [](CAcrobatDoc& d) { return ReversePageRange(d, -1, 3); }, false, "P1 P2 P3 P4 P5 P6"},
      {"reverse to 6", [](CAcrobatDoc& d) { return ReversePageRange(d, 0, 6); }, false, "P1 P2 P3 P4 P5 P6"},
      {"interleave from -1", [](CAcrobatDoc& d) { return InterleavePages(d, -1, 1, 3, 5, 1); }, true,
       "P1 P4 P2 P5 P3 P6"},
      {"interleave from 0", [](CAcrobatDoc& d) { return InterleavePages(d, 0, 1, 3, 5, 1); }, true,
       "P1 P2 P4 P3 P5 P6"},
      {"interleave by twos", [](CAcrobatDoc& d) { return InterleavePages(d, -1, 1, 3, 5, 2); }, true,
       "P1 P4 P5 P2 P6 P3"},
      {"interleave group 0", [](CAcrobatDoc& d) { return InterleavePages(d, -1, 0, 3, 5, 0); }, true,
       "P1 P2 P3 P4 P5 P6"},
      {"move last first", [](CAcrobatDoc& d) { return d.MovePage(-1, 5); }, true, "P6 P1 P2 P3 P4 P5"},
      {"move first last", [](CAcrobatDoc& d) { return d.MovePage(-2, 0); }, true, "P2 P3 P4 P5 P6 P1"},
      {"move to 9", [](CAcrobatDoc& d) { return d.MovePage(9, 0); }, false, "P1 P2 P3 P4 P5 P6"},
  };
  for (const Case& c : cases) {
    OpenTarget();
    EXPECT_EQ(c.op(doc), c.result) << c.what;
    // Saved even when the operation was refused, to show that a false result leaves the order
    // untouched.
    EXPECT_EQ(Saved(), c.order) << c.what;
  }
  // A document never opened or created refuses the operations.
  CAcrobatDoc none;
  EXPECT_FALSE(none.MovePage(0, 1));
  EXPECT_FALSE(ReversePageRange(none, 0, 1));
}

TEST_F(PageInsertionTest, InsertingAndReplacingCutTheCountToTheSource) {
  struct Case {
    const char* what;
    std::function<bool(CAcrobatDoc&, CAcrobatDoc&)> op;
    const char* order;
  };
  // Source pages count from 0. Ten pages from 1 of a three-page source come down to S2 and S3; a
  // start of 3 leaves nothing to insert, yet still counts as success. Replacing ten from 2 has
  // only S3 to give, so only P2 is replaced.
  const Case cases[] = {
      {"insert 10 from 1", [](CAcrobatDoc& d, CAcrobatDoc& s) { return d.InsertPages(s, 0, 1, 10); }, "P1 S2 S3 P2"},
      {"insert from 3 of 3", [](CAcrobatDoc& d, CAcrobatDoc& s) { return d.InsertPages(s, 0, 3, 1); }, "P1 P2"},
      {"insert before the first",
       [](CAcrobatDoc& d, CAcrobatDoc& s) { return d.InsertPagesWithFlags(s, -1, 0, 1, PDInsertBookmarks); },
       "S1 P1 P2"},
      {"replace 10 from 2", [](CAcrobatDoc& d, CAcrobatDoc& s) { return d.ReplacePages(s, 1, 2, 10); }, "P1 S3"},
  };
  for (const Case& c : cases) {
    OpenTarget(2);
    CAcrobatDoc src;
    ASSERT_TRUE(src.Open(ToWide(CStringA(source.c_str()))));
    EXPECT_TRUE(c.op(doc, src)) << c.what;
    EXPECT_EQ(Saved(), c.order) << c.what;
  }
  // These calls build on one another. Appending the source gives P1 P2 S1 S2 S3, inserting it
  // after page 0 gives P1 S1 S2 S3 P2 S1 S2 S3, and replacing page 0 by source page 2 turns P1
  // into S3. The two refused calls must leave that result alone.
  OpenTarget(2);
  EXPECT_TRUE(doc.InsertPagesFromFile(ToWide(CStringA(source.c_str())), -2, 0, 99));
  EXPECT_TRUE(InsertFileIntoDocument(doc, ToWide(CStringA(source.c_str())), 0, 0));
  EXPECT_TRUE(doc.ReplacePagesFromFile(ToWide(CStringA(source.c_str())), 0, 2, 1));
  EXPECT_FALSE(doc.InsertPagesFromFile(ToWide(CStringA((dir / "missing.pdf").c_str())), -2, 0, 1));
  // The target has eight pages by now, so 8 is the first index past its end.
  EXPECT_FALSE(doc.ReplacePages(doc, 8, 0, 1)) << "past the end of the target";
  EXPECT_EQ(Saved(), "S3 S1 S2 S3 P2 S1 S2 S3");
}

TEST_F(PageInsertionTest, BlankPagesTakeTheSizeOfThePageBefore) {
  // A new document gets a page 612 x 828, not US Letter.
  CAcrobatDoc made;
  ASSERT_TRUE(made.CreateNew());
  ASSERT_TRUE(made.InsertBlankPage(-1));
  std::string out = dir / "blank.pdf";
  ASSERT_TRUE(made.SaveAs(ToWide(CStringA(out.c_str()))));
  EXPECT_NE(testsupport::Run({"pdfinfo", out}).out.find("612 x 828 pts"), std::string::npos);

  // After a page with a crop box, the new page's media box is that crop box;
  // an after page out of range means the last page.
  doc.Close();
  std::string cropped = MakeLabelled(dir / "cropped.pdf", 2, "C", 1);
  ASSERT_TRUE(doc.Open(ToWide(CStringA(cropped.c_str()))));
  // The order becomes C1 C2 blank, and after the next call C1 blank C2 blank. Output page 2
  // therefore follows the uncropped page and page 4 the cropped one.
  ASSERT_TRUE(doc.InsertBlankPage(7));
  ASSERT_TRUE(doc.InsertBlankPage(0));
  std::string croppedOut = dir / "cropped-out.pdf";
  ASSERT_TRUE(doc.SaveAs(ToWide(CStringA(croppedOut.c_str()))));
  auto info = testsupport::Run({"pdfinfo", "-box", "-f", "1", "-l", "4", croppedOut}).out;
  // Finds one page's media box in the pdfinfo output. An empty result means no such line, which
  // fails the comparison below.
  auto mediaBox = [&](int page) {
    std::istringstream lines(info);
    std::string line;
    while (std::getline(lines, line)) {
      int p;
      double l, b, r, t;
      // The blank in the format matches any run of spaces. Lines for other boxes stop at the
      // literal "MediaBox" with one value converted, so demanding five skips them.
      if (std::sscanf(line.c_str(), "Page %d MediaBox: %lf %lf %lf %lf", &p, &l, &b, &r, &t) == 5 && p == page)
        return std::vector<double>{l, b, r, t};
    }
    return std::vector<double>{};
  };
  // The crop box is taken with its corner at 50, 60, not moved to the origin.
  EXPECT_EQ(mediaBox(4), (std::vector<double>{50, 60, 350, 460})) << info;
  EXPECT_EQ(mediaBox(2), (std::vector<double>{0, 0, 612, 792})) << info;

  CArray<CPageSizeInfo, const CPageSizeInfo&> sizes;
  ASSERT_TRUE(doc.GetPageSizes(sizes));
  ASSERT_EQ(sizes.GetSize(), 4);
  // Box values are 16.16 fixed point, so 50 points is 50 << 16. Index 2 is C2 and index 3 the
  // blank page after it.
  EXPECT_EQ(sizes[2].m_cropBox.left, 50 << 16);
  EXPECT_EQ(sizes[2].m_cropBox.top, 460 << 16);
  EXPECT_EQ(sizes[3].m_cropBox.right, 350 << 16);
  EXPECT_EQ(sizes[0].m_rotation, 0);
  CAcrobatDoc none;
  EXPECT_FALSE(none.GetPageSizes(sizes));
  // The array still held four entries from the call above; a failed call empties it.
  EXPECT_EQ(sizes.GetSize(), 0);
  EXPECT_FALSE(none.InsertBlankPage(0));
}

TEST_F(PageInsertionTest, UpdateInstructionsCountInTheOriginalNumbering) {
  // Operation 0 deletes, 1 inserts before DestPage and 2 replaces from DestPage on. Pages count
  // from 0.
  auto rec = [&](int op, int dest, int sourcePage, int count, int deleteCount, const std::string& path) {
    CDocumentUpdateRecord r;
    r.Operation = op;
    r.DestPage = dest;
    r.SourcePage = sourcePage;
    r.PageCount = count;
    r.DeleteCount = deleteCount;
    r.SourcePath = ToWide(CStringA(path.c_str()));
    return r;
  };
  struct Case {
    const char* what;
    std::vector<CDocumentUpdateRecord> records;
    bool result;
    const char* order;
  };
  // In the first case the two inserted pages push P4 from index 3 to 5, and the delete of 3 still
  // removes P4. In the second only two of five pages exist, so the delete of 2 must shift by two,
  // not five, to reach P3 and P4. Records with no pages, a negative source page or a start past
  // the source's end are passed over without an error. A bad destination ends the list, but the
  // insertions before it stay.
  const Case cases[] = {
      {"insert before 3, delete 3",
       {rec(1, 3, 0, 2, 0, source), rec(0, 3, 0, 0, 1, source)},
       true,
       "P1 P2 P3 S1 S2 P5 P6"},
      // Fewer pages than asked: the later delete still finds its page.
      {"short insert, delete after it",
       {rec(1, 1, 1, 5, 0, source), rec(0, 2, 0, 0, 2, source)},
       true,
       "P1 S2 S3 P2 P5 P6"},
      {"replace 0, insert before 0",
       {rec(2, 0, 2, 1, 0, source), rec(1, 0, 0, 1, 0, source)},
       true,
       "S1 S3 P2 P3 P4 P5 P6"},
      {"skipped records",
       {rec(1, 0, 0, 0, 0, source), rec(1, 0, -1, 1, 0, source), rec(1, 0, 7, 1, 0, source)},
       true,
       "P1 P2 P3 P4 P5 P6"},
      {"page 9 stops the list",
       {rec(1, 0, 0, 1, 0, source), rec(1, 9, 0, 1, 0, source), rec(0, 0, 0, 0, 1, source)},
       false,
       "S1 P1 P2 P3 P4 P5 P6"},
      {"missing file", {rec(2, 1, 0, 1, 0, dir / "missing.pdf")}, false, "P1 P2 P3 P4 P5 P6"},
  };
  for (const Case& c : cases) {
    OpenTarget();
    CDocumentUpdateList list;
    // A leftover message shows that each run clears the list: success must leave none, failure
    // only the new one.
    list.Messages.Add(CStringW(u"old"));
    for (const auto& r : c.records) list.Records.Add(r);
    CStringArrayW errors;
    EXPECT_EQ(InsertReplacePagesFromFiles(doc, list, errors, 0), c.result) << c.what;
    EXPECT_EQ(Saved(), c.order) << c.what;
    EXPECT_EQ(errors.GetSize(), c.result ? 0 : 1) << c.what;
    EXPECT_EQ(list.Messages.GetSize(), c.result ? 0 : 1) << c.what;
  }
  OpenTarget();
  CDocumentUpdateList list;
  // The expected message is about the page number although in.pdf is never created, so the
  // destination has to be checked before the file is opened.
  list.Records.Add(rec(1, 9, 0, 1, 0, "in.pdf"));
  CStringArrayW errors;
  EXPECT_FALSE(InsertReplacePagesFromFiles(doc, list, errors, 0));
  ASSERT_EQ(errors.GetSize(), 1);
  EXPECT_EQ(ToNarrow(errors[0]), CStringA("Invalid insertion page number 9 (from in.pdf)"));
  list.Records[0] = rec(2, 0, 0, 1, 0, dir / "missing.pdf");
  EXPECT_FALSE(InsertReplacePagesFromFiles(doc, list, errors, 0));
  EXPECT_EQ(ToNarrow(list.Messages[0]),
            CStringA(("An error occuring while replacing pages from " + dir / "missing.pdf").c_str()));
}

TEST_F(PageInsertionTest, TextOfAPageArea) {
  OpenTarget(2);
  CStringW text;
  // The whole second page in view space (top-left origin).
  ASFixedRect all{0, 0, 612 << 16, 792 << 16};
  ASSERT_TRUE(GetTextInPageArea(doc, 1, all, text, 0));
  EXPECT_NE(ToNarrow(text).Find("P2"), -1);
  // The label sits 300 points above the bottom of a 792-point page, about 492 below the top, so a
  // strip of the top 100 misses it.
  ASFixedRect top{0, 0, 612 << 16, 100 << 16};
  GetTextInPageArea(doc, 1, top, text, 0);
  EXPECT_EQ(ToNarrow(text).Find("P2"), -1);
  // Index 2 is past the end of the two-page document; the call fails and the text is left empty.
  EXPECT_FALSE(GetTextInPageArea(doc, 2, all, text, 0));
  EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
