// Finding and deleting duplicate pages through the host program, by its
// menu item and by its toolbar button, on a reportlab document with exact
// and near duplicates and blank pages; the result read by qpdf, pdfinfo
// and pdftotext.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

using testsupport::HtmlText;
using testsupport::TempDir;

namespace {

// Eight pages: 1 a long text, 2 another text, 3 the same as 1, 4 blank,
// 5 page 1 with one word changed, 6 blank, 7 the same as 2, 8 a text of
// its own.
const char kFixture[] =
    "import sys\n"
    "from reportlab.pdfgen import canvas\n"
    "words = ['lorem%d' % i for i in range(100)]\n"
    "near = list(words); near[50] = 'ipsum50'\n"
    "def text(c, ws):\n"
    "    t = c.beginText(40, 800)\n"
    "    for i in range(0, len(ws), 10): t.textLine(' '.join(ws[i:i + 10]))\n"
    "    c.drawText(t)\n"
    "c = canvas.Canvas(sys.argv[1])\n"
    "other = ['Bravo', 'charlie', 'delta', 'echo', 'foxtrot']\n"
    "pages = [words, other, words, None, near, None, other, ['Zulu', 'stands', 'alone']]\n"
    "for p in pages:\n"
    "    if p: text(c, p)\n"
    "    c.showPage()\n"
    "c.save()\n";

// gtest builds a fresh fixture for each test, so documents, settings and log never pass from one
// test to another. Within one test all runs share them, which some tests rely on.
class DuplicatePagesRoad : public ::testing::Test {
 protected:
  // Keeps the bytes of the fresh document, so that a test can put it back between runs or compare
  // against it afterwards. A fatal failure here makes gtest skip the test body, so no test runs on
  // a missing document.
  void SetUp() override {
    input = dir / "in.pdf";
    auto made = testsupport::Run({testsupport::Python(), "-c", kFixture, input});
    ASSERT_EQ(made.status, 0) << made.err;
    original = testsupport::ReadFile(input);
  }

  // Runs the host once on whatever `input` names at that moment; a test points it at another
  // document by assigning `input` first. The arguments come as --open, the caller's commands,
  // --answers, then --quit. A document is thus opened each time, and changes reach the disk only
  // if the commands include a Save.
  testsupport::CommandResult Run(const std::vector<std::string>& commands, const std::string& answers) {
    // The counter gives each run its own answers file, answers1.json, answers2.json and so on, so
    // the scripts of a failed loop stay apart.
    const std::string file = dir / ("answers" + std::to_string(++runs) + ".json");
    testsupport::WriteFile(file, answers);
    std::vector<std::string> argv = {testsupport::BinDir() + "/folinar", "--open", input};
    argv.insert(argv.end(), commands.begin(), commands.end());
    argv.insert(argv.end(), {"--answers", file, "--quit"});
    return testsupport::Run(argv, {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                                   "XDG_DOCUMENTS_DIR=" + (home / "Documents")});
  }

  // Run passes `home` itself as XDG_CONFIG_HOME, which is why the path starts right under it with
  // no .config between.
  std::string HostLog() { return testsupport::ReadFile(home / "Corvantis/Folinar/folinar-host.log"); }

  TempDir dir;
  // Kept for the whole test, so a choice made in a dialog in one run can be the starting state of
  // the next.
  TempDir home;
  std::string input;
  std::string original;
  int runs = 0;
};

// Accepts what the search ticks by itself. In the eight-page fixture that is pages 3, 5, 6 and 7,
// hence the 4 in the expected question; a change to the fixture's pages has to change this number
// too.
const char kDeleteAll[] = R"json({
  "dialogs": [
    { "dialog": "IDD_FIND_DUPLICATE_PAGES", "actions": [ { "check": "IDC_FDP_SEPARATE_REPORTS" }, { "click": "IDOK" } ] },
    { "dialog": "IDD_DELETE_DUPLICATE_PAGES", "actions": [ { "click": "IDOK" } ] }
  ],
  "messages": [ { "answer": "IDYES", "contains": "Do you want to delete 4 page(s)" } ]
})json";

TEST_F(DuplicatePagesRoad, TickedDuplicatesAreDeletedAndSaved) {
  for (const char* how : {"--menu", "--button"}) {
    SCOPED_TRACE(how);
    // The menu pass saves a four-page file over the input, so the button pass needs the eight
    // pages back.
    testsupport::WriteFile(input, original);
    // The menu item and the toolbar button are registered under different command names, so the
    // name has to follow the way of starting it.
    const std::string command =
        std::string(how) == "--menu" ? "CRVT:FolinarDeleteDuplicatePages" : "CRVT:FolinarFindAndDeleteDuplicatePages";
    auto run = Run({how, command, "--menu", "Save"}, kDeleteAll);
    ASSERT_EQ(run.status, 0) << run.err << HostLog();

    // qpdf ends with a nonzero status for warnings as well as for errors, so 0 also rules out a
    // file that is merely repairable.
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", input}).status, 0);
    auto info = testsupport::Run({"pdfinfo", input});
    const size_t at = info.out.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info.out;
    // "Pages:" is six characters long; stoi then skips the padding and stops at the line end, so
    // "Pages:   4" gives 4.
    EXPECT_EQ(std::stoi(info.out.substr(at + 6)), 4);
    // Pages 1, 2, 4 (blank) and 8 stay.
    const char* firstWords[] = {"lorem0", "Bravo", "", "Zulu"};
    for (int page = 1; page <= 4; ++page) {
      auto text = testsupport::Run({"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), input, "-"});
      std::string expected = firstWords[page - 1];
      // The blank page needs its own check: rfind with an empty string at position 0 matches any
      // text, so the starts-with test would pass whatever the page held. pdftotext still ends a
      // blank page with a form feed, which is why that counts as blank here.
      if (expected.empty()) EXPECT_EQ(text.out.find_first_not_of(" \n\f"), std::string::npos) << text.out;
      else EXPECT_EQ(text.out.rfind(expected, 0), 0u) << page << ": " << text.out;
    }

    // The numbers for page 5 follow from the fixture: it shares 99 words with page 1, and each has
    // one the other lacks, lorem50 and ipsum50. That makes 99 + 2 = 101 different words, of which
    // 2 differ.
    const std::string report = HtmlText(input + ".duplicatepages.htm");
    for (const char* line : {"Page 3 (Duplicate of page 1), Similarity = 1.000000",
                             "Page 5, similar (99%) to page 1, 2 word(s) difference out of 101.",
                             "Page 7 (Duplicate of page 2), Similarity = 1.000000",
                             "Page 6 (Duplicate of page 4), Similarity = 1.000000 Blank Page"})
      EXPECT_NE(report.find(line), std::string::npos) << line;
    EXPECT_NE(report.find("Missing words: |lorem50|   |ipsum50"), std::string::npos) << report;
  }
}

// Stops the command at each stage in turn: the settings, the review and the final question. In the
// declined case the review dialog gets a second click, IDCANCEL, because answering IDNO does not
// end it. The last case goes through with the deletion but has no Save.
TEST_F(DuplicatePagesRoad, CancelledOrUnsavedRunsLeaveTheFileAlone) {
  struct Case {
    const char* what;
    std::vector<std::string> commands;
    std::string answers;
  } cases[] = {
      // Cancelled runs change nothing, so a Save after them writes nothing.
      {"settings cancelled",
       {"--menu", "CRVT:FolinarDeleteDuplicatePages", "--menu", "Save"},
       R"json({ "dialogs": [ { "dialog": "IDD_FIND_DUPLICATE_PAGES", "actions": [ { "click": "IDCANCEL" } ] } ] })json"},
      {"review cancelled",
       {"--menu", "CRVT:FolinarDeleteDuplicatePages", "--menu", "Save"},
       R"json({ "dialogs": [ { "dialog": "IDD_FIND_DUPLICATE_PAGES", "actions": [ { "click": "IDOK" } ] },
                         { "dialog": "IDD_DELETE_DUPLICATE_PAGES", "actions": [ { "click": "IDCANCEL" } ] } ] })json"},
      {"deletion declined",
       {"--menu", "CRVT:FolinarDeleteDuplicatePages", "--menu", "Save"},
       R"json({ "dialogs": [ { "dialog": "IDD_FIND_DUPLICATE_PAGES", "actions": [ { "click": "IDOK" } ] },
                         { "dialog": "IDD_DELETE_DUPLICATE_PAGES", "actions": [ { "click": "IDOK" }, { "click": "IDCANCEL" } ] } ],
           "messages": [ "IDNO" ] })json"},
      {"deleted but not saved", {"--button", "CRVT:FolinarFindAndDeleteDuplicatePages"}, kDeleteAll},
  };
  // The document is not restored between cases, since each must leave it as it was; a case that
  // did write would make the later ones fail too.
  for (const Case& c : cases) {
    auto run = Run(c.commands, c.answers);
    EXPECT_EQ(run.status, 0) << c.what << run.err;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole PDF files.
    EXPECT_TRUE(testsupport::ReadFile(input) == original) << c.what;
  }
  // The changes the program's end dropped are named in the log.
  EXPECT_NE(HostLog().find("changes to " + input + " were not saved; the file is left as it was"), std::string::npos)
      << HostLog();
}

TEST_F(DuplicatePagesRoad, RefusalsChangeNothing) {
  // A one-page document, and a document whose owner denies changes.
  const std::string one = dir / "one.pdf";
  testsupport::MakePdf(one, 1);
  const std::string locked = dir / "locked.pdf";
  // The empty user password lets the file open without asking, while the owner's settings deny
  // changes. It is made from the eight-page fixture, so the refusal cannot come from the page
  // count.
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--modify=none", "--", input, locked}).status,
            0);
  struct Case {
    std::string file;
    std::string alert;
  } cases[] = {
      {one,
       "The current document contains only one page. This operation requires an input document with 2 or more pages."},
      {locked, "Security settings do not permit deleting pages from this document."},
  };
  for (const Case& c : cases) {
    const std::string before = testsupport::ReadFile(c.file);
    input = c.file;
    // No dialog is scripted, as the refusal is expected before one is needed.
    auto run = Run({"--menu", "CRVT:FolinarDeleteDuplicatePages"}, R"json({})json");
    EXPECT_NE((run.err + HostLog()).find(c.alert), std::string::npos) << c.file << run.err;
    EXPECT_TRUE(testsupport::ReadFile(c.file) == before) << c.file;
  }
  // No document at all, from the button.
  auto run = testsupport::Run(
      {testsupport::BinDir() + "/folinar", "--button", "CRVT:FolinarFindAndDeleteDuplicatePages", "--quit"},
      {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin"});
  // This start spells out its command line because Run passes --open each time. The message may be
  // on stderr or in the log; either will do.
  EXPECT_NE(
      (run.err + HostLog()).find("Please open a document for processing. There are no open documents to work on."),
      std::string::npos)
      << run.err;
}

// Covers the limit that a document must keep at least one page: the deletion is refused as a
// whole, and the Save that follows still leaves both pages.
TEST_F(DuplicatePagesRoad, EveryPageTickedIsRefused) {
  // Two pages of one text: ticking the earlier page too marks both.
  const char* twins =
      "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
      "for i in range(2):\n    c.drawString(72, 720, 'same words on both pages'); c.showPage()\nc.save()\n";
  // Replaces the document SetUp made, so `original` no longer matches the input in this test.
  ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c", twins, input}).status, 0);
  auto run = Run({"--menu", "CRVT:FolinarDeleteDuplicatePages", "--menu", "Save"}, R"json({ "dialogs": [
      { "dialog": "IDD_FIND_DUPLICATE_PAGES", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_DELETE_DUPLICATE_PAGES", "actions": [ { "checkItem": "IDC_DDP_TREE", "index": 0 }, { "click": "IDOK" } ] } ],
      "messages": [ { "answer": "IDYES", "contains": "Do you want to delete 2 page(s)" } ] })json");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("All pages are marked for deletion. Cannot delete all pages from the document."),
            std::string::npos)
      << run.err;
  auto info = testsupport::Run({"pdfinfo", input});
  const size_t at = info.out.find("Pages:");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(std::stoi(info.out.substr(at + 6)), 2);
  EXPECT_EQ(testsupport::Run({"pdftotext", input, "-"}).out.find("same words"), 0u);
}

// Eight image-only pages: 2 and 5 the same picture, 7 that picture with a
// speck, the others pictures of their own.
const char kImageFixture[] =
    "import sys\n"
    "from PIL import Image, ImageDraw\n"
    "from reportlab.pdfgen import canvas\n"
    "from reportlab.lib.utils import ImageReader\n"
    "def picture(seed, speck):\n"
    "    im = Image.new('L', (300, 400), 255); d = ImageDraw.Draw(im)\n"
    "    for i in range(12):\n"
    "        x = (seed * 37 + i * 53) % 260; y = (seed * 71 + i * 29) % 360\n"
    "        d.rectangle([x, y, x + 30 + (seed * i) % 20, y + 25], fill=(seed * 40 + i * 13) % 200)\n"
    "    if speck: d.rectangle([150, 200, 151, 201], fill=0)\n"
    "    return im\n"
    "c = canvas.Canvas(sys.argv[1])\n"
    "for n, s in enumerate([1, 2, 3, 4, 2, 5, 2, 6]):\n"
    "    c.drawImage(ImageReader(picture(s, n == 6)), 0, 0, 595, 842); c.showPage()\n"
    "c.save()\n";

TEST_F(DuplicatePagesRoad, ImagePagesByAppearance) {
  ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c", kImageFixture, input}).status, 0);
  // `original` holds the text fixture, so the picture document needs its own copy to be restored
  // from.
  const std::string pictures = testsupport::ReadFile(input);
  // The slider starts at 90; ten steps right make 100, where only equal
  // renderings at full resolution match: the speck keeps page 7 apart.
  for (int steps : {0, 10}) {
    // The order of the two passes matters: the second starts from the image comparison that the
    // first left in the settings.
    SCOPED_TRACE(steps);
    testsupport::WriteFile(input, pictures);
    // The question is matched without a page count, because the two passes delete different
    // numbers of pages.
    const std::string answers = R"json({ "dialogs": [
      { "dialog": "IDD_FIND_DUPLICATE_PAGES", "actions": [ { "check": "IDC_FDP_MODE_IMAGE" }, { "spin": "IDC_FDP_IMAGE_SIMILARITY", "by": )json" +
                                std::to_string(steps) +
                                R"json( }, { "check": "IDC_FDP_SEPARATE_REPORTS" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_DELETE_DUPLICATE_PAGES", "actions": [ { "click": "IDOK" } ] } ],
      "messages": [ { "answer": "IDYES", "contains": "Do you want to delete" } ] })json";
    auto run = Run({"--menu", "CRVT:FolinarDeleteDuplicatePages", "--menu", "Save"}, answers);
    ASSERT_EQ(run.status, 0) << run.err;
    // Pages without text are worth a warning only to the text comparison:
    // the first run starts from it, the second from the appearance
    // comparison the first one chose and kept.
    const bool warned = run.err.find("do not contain any searchable text") != std::string::npos;
    EXPECT_EQ(warned, steps == 0) << run.err;
    // Both passes use the same report path, so the later check that page 7 is absent also needs
    // the second run to replace the first report, not add to it.
    const std::string report = HtmlText(input + ".duplicatepages.htm");
    EXPECT_NE(report.find("Compare pages as images"), std::string::npos) << report;
    // The figure follows the slider and is no measured score: page 5 is the very picture of page
    // 2, yet reads 0.900000 at 90 and 1.000000 at 100.
    EXPECT_NE(report.find(steps ? "Page 5 (Duplicate of page 2), Similarity = 1.000000"
                                : "Page 5 (Duplicate of page 2), Similarity = 0.900000"),
              std::string::npos)
        << report;
    // At ten points a cell the speck falls between the sampled points; at
    // one point it is drawn.
    if (steps) EXPECT_EQ(report.find("Page 7"), std::string::npos) << report;
    else EXPECT_NE(report.find("Page 7 (Duplicate of page 2), Similarity = 0.900000"), std::string::npos) << report;
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", input}).status, 0);
    auto info = testsupport::Run({"pdfinfo", input});
    const size_t at = info.out.find("Pages:");
    ASSERT_NE(at, std::string::npos);
    // At 90 both pages 5 and 7 go, 8 - 2 = 6; at 100 only page 5 goes, 8 - 1 = 7.
    EXPECT_EQ(std::stoi(info.out.substr(at + 6)), steps ? 7 : 6);
  }
}

}  // namespace
