// The per-page export of extracted PDFs: page PDFs, TIFF images and text
// files read by tools we did not write, load files read by python's csv.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../PluginTestSupport.h"
#include "PortfolioTestSupport.h"
#include "common/Run.h"
#include "portfolio/PortfolioExtractor.h"
#include "portfolio/TiffTextExport.h"

using namespace portfoliotest;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// Tools break lines and pad text differently, so texts are compared without white space. The cast
// is needed because isspace is undefined for negative char values, which UTF-8 bytes can be.
std::string Squeeze(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

// Four inputs go in as a Word file, two PDFs and a broken PDF. Their places in that order, 1 to 4,
// are the numbers that the output names and the report use.
TEST(TiffTextExportTest, PagesLoadFilesAndListsAgreeWithOutsideTools) {
  ASSERT_TRUE(LoadPluginInProcess());
  TempDir dir;
  std::string word = dir / "memo.doc";
  std::ofstream(word) << "not a pdf";
  std::string three = testsupport::MakePdf(dir / "three.pdf", 3);
  std::string two = testsupport::MakePdf(dir / "b,c.pdf", 2);
  std::string bad = dir / "bad.pdf";
  std::ofstream(bad) << "%PDF-1.4\ngarbage";
  Unchanged inputs;
  // Recorded before the export, so the later check covers the inputs that fail as well as those
  // that convert.
  for (const std::string& p : {word, three, two, bad}) inputs.Add(p);

  CRun run;

  CPortfolioExtractor x{run};
  x.Settings.OutputFolder = W(dir / "out/");
  x.Settings.CopyUnconvertedAttachments = true;
  x.Settings.CopyFolder = W(dir / "copies/");
  fs::create_directories(dir / "copies");
  CStringArrayW files;
  for (const std::string& p : {word, three, two, bad}) files.Add(W(p));
  // The call succeeds although one document cannot be opened; that failure is looked for in the
  // report below.
  ASSERT_TRUE(ExportToTiffAndText(x, files, nullptr, nullptr));
  EXPECT_TRUE(inputs.Changed().empty());

  // Names are built from the document's place, its cleaned name and the page, so "b,c.pdf" in
  // third place gives File_3_b_c_Page_1.
  std::string tt = dir / "out/TIFF and TEXT/";
  // The Word file counts but is not exported; commas stay out of names.
  std::vector<std::string> tiffs = {"File_2_three_Page_1.tif", "File_2_three_Page_2.tif", "File_2_three_Page_3.tif",
                                    "File_3_b_c_Page_1.tif", "File_3_b_c_Page_2.tif"};
  for (const std::string& tif : tiffs) {
    SCOPED_TRACE(tif);
    auto info = testsupport::Run({"tiffinfo", tt + tif});
    EXPECT_EQ(info.status, 0) << info.err;
    std::string stem = tif.substr(0, tif.size() - 4);
    std::string pdf = dir / ("out/PDF/" + stem + ".pdf");
    auto text = testsupport::Run({"pdftotext", pdf, "-"});
    ASSERT_EQ(text.status, 0);
    // The page PDF must hold exactly its own page's text, which proves the split. The page number
    // is taken as the last character of the stem, so this works for single-digit pages only.
    EXPECT_EQ(Squeeze(text.out), "Page" + stem.substr(stem.size() - 1));
    // The text file need only contain the page's text; it may hold more than that.
    EXPECT_NE(Squeeze(testsupport::ReadFile(tt + stem + ".txt")).find(Squeeze(text.out)), std::string::npos);
  }

  // Opticon: seven fields, a break and a count on each document's first page.
  std::string rows = Python(
      "import csv,sys\n"
      "for r in csv.reader(open(sys.argv[1], encoding='utf-8-sig')): print(len(r), r[0], r[3], r[6], r[2])\n",
      {tt + "OpticonLoadFile.log"});
  // Mirrors what the script prints: field count, image id, break flag, page count and path. The
  // first row reads "7 File_2_three_Page_1 Y 3" and the path. On later pages the flag and the
  // count are empty, which leaves three spaces in a row before the path.
  std::string expected;
  for (size_t i = 0; i < tiffs.size(); ++i) {
    // Indexes 0 and 3 are the first pages of the three-page and the two-page document.
    bool first = i == 0 || i == 3;
    std::string stem = tiffs[i].substr(0, tiffs[i].size() - 4);
    expected += "7 " + stem + " " + (first ? "Y " : " ") +
                (i == 0   ? "3"
                 : i == 3 ? "2"
                          : "") +
                " " + tt + tiffs[i] + "\n";
  }
  // The image path is written as the run names it.
  std::string rowsFs = rows;
  for (char& c : rowsFs)
    if (c == '\\') c = '/';
  EXPECT_EQ(rowsFs, expected);

  // Summation: ids follow pages.
  std::string dii = testsupport::ReadFile(tt + "SummationLoadFile.dii");
  // An id belongs to a page, not to a document: the first document takes A000001 to A000003, so
  // the second starts at A000004.
  EXPECT_NE(dii.find("@T A000001 3\n"), std::string::npos) << dii;
  EXPECT_NE(dii.find("@T A000004 2\n"), std::string::npos) << dii;
  EXPECT_NE(dii.find("\nFile_3_b_c_Page_2.tif\n\n"), std::string::npos) << dii;

  // Every file a list names exists.
  for (const std::string& list :
       {dir / "out/PDF/LoadFilePDF.txt", tt + "CasemapLoadFileTIFF.txt", tt + "CasemapLoadFileTEXT.txt"}) {
    std::string names = Python(
        "import csv,sys\n"
        "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig')))[1:]\n"
        "for r in rows: print(r[0].replace('\\\\', '/'))\n",
        {list});
    std::istringstream lines(names);
    std::string name;
    int count = 0;
    while (std::getline(lines, name)) {
      EXPECT_TRUE(fs::exists(name)) << list << ": " << name;
      ++count;
    }
    // Three pages and two pages make five rows; the heading row was dropped by the script. Without
    // the count, an empty list would pass the loop.
    EXPECT_EQ(count, 5) << list;
  }
  std::string report = testsupport::ReadFile(tt + "ConversionReport.txt");
  // The report numbers documents by their place in the input, so the Word file uses up number 1
  // although it is not mentioned.
  EXPECT_NE(report.find("2 - File " + three + " has been converted"), std::string::npos) << report;
  EXPECT_EQ(report.find("memo.doc"), std::string::npos);
  // A document that cannot be opened is reported and copied aside.
  EXPECT_NE(report.find("4 - File " + bad + " cannot be converted to TIFF/TEXT format"), std::string::npos) << report;
  EXPECT_EQ(testsupport::ReadFile(dir / "copies/bad.pdf"), testsupport::ReadFile(bad));
}

TEST(TiffTextExportTest, MergedDocumentPageListNamesFilesThatExist) {
  ASSERT_TRUE(LoadPluginInProcess());
  TempDir dir;
  // Eleven pages force two-digit page numbers, so the padding in names such as "_Page_07" is
  // tested.
  std::string merged = testsupport::MakePdf(dir / "Converted To PDF.pdf", 11);
  Unchanged inputs;
  inputs.Add(merged);
  CRun run;
  CPortfolioExtractor x{run};
  CStringW out = W(dir / "run/");
  // Both exports write below the same folder, the images into TIFF and the text into TEXT.
  ASSERT_TRUE(ExportMergedToTiff(x, W(merged), out));
  ASSERT_TRUE(ExportMergedToText(x, W(merged), out));
  EXPECT_TRUE(inputs.Changed().empty());

  // The page list names one file per page; each is a one-page TIFF.
  std::string names = Python(
      "import csv,sys\n"
      "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig')))[1:]\n"
      "for r in rows: print(r[0].replace('\\\\', '/'))\n",
      {dir / "run/TIFF/CaseMapLoadFile.txt"});
  std::istringstream lines(names);
  std::string name;
  int count = 0;
  while (std::getline(lines, name)) {
    ++count;
    auto info = testsupport::Run({"tiffinfo", name});
    ASSERT_EQ(info.status, 0) << name << info.err;
    size_t directories = 0;
    // tiffinfo prints a "TIFF Directory" heading for each page, so one heading means a one-page
    // file. Moving at past each hit keeps the search from finding the same one again.
    for (size_t at = 0; (at = info.out.find("TIFF Directory", at)) != std::string::npos; ++at) ++directories;
    EXPECT_EQ(directories, 1u) << name;
  }
  EXPECT_EQ(count, 11);
  // A page file shows what that page of the host's multi-page file shows.
  std::string same = Python(
      "import sys\nfrom PIL import Image\n"
      "whole = Image.open(sys.argv[1]); whole.seek(6)\n"
      "page = Image.open(sys.argv[2])\n"
      "print(page.n_frames, whole.size == page.size and whole.tobytes() == page.tobytes())\n",
      {dir / "run/TIFF/TIFF Export.tif", dir / "run/TIFF/TIFF Export_Page_07.tif"});
  // Image.seek counts from zero, so seek(6) is the seventh page and pairs with "_Page_07". The 1
  // is the number of frames in the page file, and True means equal size and equal pixels.
  EXPECT_EQ(same, "1 True\n");

  auto text = testsupport::Run({"pdftotext", merged, "-"});
  std::string ours = testsupport::ReadFile(dir / "run/TEXT/Converted To PDF.txt");
  // White space is left out, so only the characters and their order have to agree with pdftotext.
  EXPECT_EQ(Squeeze(ours), Squeeze(text.out));
}

}  // namespace
