// The pages a user opens in a browser, opened in one: the tree index of a
// split by two bookmark levels (nested lists, with folinar.js) and the
// report of an extraction whose archive holds files in folders and a name
// with "#", in headless Chromium (tests/fixtures/browser_pages.py drives it
// over its DevTools pipe, with mouse clicks as a user makes them). Items
// open and close as "Expand All", "Collapse All" and a click on an item
// say, every link leads to a file that exists, and neither page has a
// script error or a resource that does not load.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CommandModeSupport.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// Debian's package, which CI installs for this test.
constexpr char kChromium[] = "/usr/bin/chromium";

TEST(BrowserPagesRoad, TreeIndexAndExtractionReportWorkInABrowser) {
  ASSERT_TRUE(fs::exists(kChromium)) << kChromium
                                     << " is missing: this test opens the pages in Chromium "
                                        "(apt-get install chromium; .ci/run installs it before the tests)";
  TempDir dir, home, extractHome;

  // Six pages with bookmarks on two levels (reportlab's outline), split at
  // both into six parts, each of the second level in its parent's folder,
  // the index listing their titles: "Intro" holds "Überblick" and "Q#A" (a
  // name whose "#" a link must keep), "Part Two" holds "日本語", "End"
  // holds nothing.
  const std::string input = dir / "book.pdf", split = dir / "split";
  auto made =
      testsupport::Run({testsupport::Python(), "-c",
                        "import sys\n"
                        "from reportlab.pdfgen import canvas\n"
                        "c = canvas.Canvas(sys.argv[1])\n"
                        "for page, (level, title) in enumerate([(0, 'Intro'), (1, '\u00dcberblick'), (1, 'Q#A'),\n"
                        "        (0, 'Part Two'), (1, '\u65e5\u672c\u8a9e'), (0, 'End')]):\n"
                        "    c.drawString(100, 700, title)\n"
                        "    c.bookmarkPage('k%d' % page)\n"
                        "    c.addOutlineEntry(title, 'k%d' % page, level=level)\n"
                        "    c.showPage()\n"
                        "c.save()\n",
                        input});
  ASSERT_EQ(made.status, 0) << made.err;
  fs::create_directories(split);
  const std::string profile = dir / "split.cfs";
  testsupport::WriteFile(profile, commandmode::Settings(R"("SplitMode": { "int": 1 }, "Settings": { "cab": {
      "SecuritySettings": { "cab": {} },
      "FilenameSettings": { "cab": { "OutPutFolderW": { "text": ")" +
                                                        split +
                                                        R"(" },
        "CreateFolders": { "bool": true }, "UseParentBookmarkTitles": { "bool": true } } },
      "OutputSettings": { "cab": { "StartBookmarkLevel": { "int": 1 }, "EndBookmarkLevel": { "int": 2 },
        "CreateHTMLIndex": { "bool": true }, "HTMLIndexNaming": { "int": 1 } } } } })"));
  auto r = commandmode::RunFolinar(
      home.path(), {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + profile, "FOLINAR_INPUT_FILE=" + input});
  ASSERT_EQ(r.status, commandmode::kDone) << r.err;

  // A portfolio holding an archive of files in folders, one named with "#".
  const std::string src = dir / "src", folio = dir / "folio.pdf", extracted = dir / "extracted";
  fs::create_directories(src);
  fs::create_directories(extracted);
  made = testsupport::Run({testsupport::Python(), "-c",
                           "import sys, zipfile\n"
                           "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                           "    for name in ['top.txt', 'docs/a#b.txt', 'docs/deep/x y.txt']: z.writestr(name, name)\n",
                           src + "/bundle.zip"});
  ASSERT_EQ(made.status, 0) << made.err;
  testsupport::MakePdf(src + "/cover.pdf", 1);
  made = testsupport::Run({"qpdf", src + "/cover.pdf", "--add-attachment", src + "/bundle.zip", "--", folio});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string answers = dir / "answers.json";
  testsupport::WriteFile(
      answers, R"({"files": [[")" + folio + R"("]], "folders": [")" + extracted + R"("], "messages": ["IDNO"]})");
  r = testsupport::Run(testsupport::UnderLimit({testsupport::BinDir() + "/folinar", "--menu", "CRVT:AutoExtractPackage",
                                                "--answers", answers, "--quit"}),
                       {"XDG_CONFIG_HOME=" + extractHome.path(), "HOME=" + extractHome.path(), "PATH=/usr/bin:/bin",
                        "XDG_DOCUMENTS_DIR=" + (extractHome / "Documents")});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(fs::exists(extracted + "/bundle.zip.fld/docs/a#b.txt"));

  auto shown = testsupport::Run(
      testsupport::UnderLimit({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/browser_pages.py",
                               kChromium, dir / "chromium", split + "/book.pdf_treeindex.htm",
                               extracted + "/PDF Portfolio Extraction Report.htm"}),
      {"HOME=" + (dir / "browser-home")});
  ASSERT_EQ(shown.status, 0) << shown.err;
  // Both items that hold a list start closed; each link of the tree is a
  // part, the pictures of an open and a closed item load; the report links
  // its CSV twin, the load file, the input, the archive and its three files.
  EXPECT_EQ(shown.out,
            "tree loaded: closed- closed-\n"
            "tree Expand All: open+ open+\n"
            "tree Collapse All: closed- closed-\n"
            "tree first item: open+ closed-\n"
            "tree inner item: open+ closed-\n"
            "tree first item again: closed- closed-\n"
            "links tree: 6\n"
            "pictures tree: 2\n"
            "links report: 7\n");
}

}  // namespace
