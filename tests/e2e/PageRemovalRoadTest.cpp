// Deleting and extracting pages of the open document through the host
// program, by menu item and by toolbar button: by text search, by page
// ranges and by bookmarks, on a reportlab document of mixed page sizes, a
// rotated page, a crop box off the origin, page labels and an outline; the
// results read by qpdf, pdfinfo and pdftotext.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

using testsupport::TempDir;

namespace {

// 25 pages, each starting "Page N". Page 2 holds "beta", page 5 "alpha"
// and "beta"; every page holds "gamma". Odd pages are Letter, even A4;
// page 3 is turned by 90 degrees, page 4 has a crop box off the origin.
// Labels: i to iv, then A-1 to A-21 (page 9 is "A-5"). Bookmarks:
// "Introduction" (page 1), "Chapter One" (page 6) with the child "Index"
// (page 20); the named destination "PG200" leads to page 12.
const char kFixture[] =
    "import sys\n"
    "from reportlab.pdfgen import canvas\n"
    "from reportlab.lib.pagesizes import letter, A4\n"
    "c = canvas.Canvas(sys.argv[1])\n"
    "marks = {1: ('Introduction', 0), 6: ('Chapter One', 0), 20: ('Index', 1)}\n"
    "c.addPageLabel(0, 'ROMAN_LOWERCASE', 1)\n"
    "c.addPageLabel(4, 'ARABIC', 1, 'A-')\n"
    "for n in range(1, 26):\n"
    "    c.setPageSize(letter if n % 2 else A4)\n"
    "    if n == 3: c.setPageRotation(90)\n"
    "    if n == 4: c.setCropBox((40, 60, 500, 700))\n"
    "    words = ['Page %d' % n, 'gamma']\n"
    "    if n == 2: words.append('beta')\n"
    "    if n == 5: words += ['alpha', 'beta']\n"
    "    c.drawString(72, 600, ' '.join(words))\n"
    "    if n in marks:\n"
    "        c.bookmarkPage('m%d' % n); c.addOutlineEntry(marks[n][0], 'm%d' % n, level=marks[n][1])\n"
    "    if n == 12: c.bookmarkPage('PG200')\n"
    "    c.showPage()\n"
    "    if n == 3: c.setPageRotation(0)\n"
    "c.save()\n";

int Pages(const std::string& file) {
  auto r = testsupport::Run({"qpdf", "--show-npages", file});
  return r.status == 0 || r.status == 3 ? std::stoi(r.out) : -1;
}

// The first words of each page as pdftotext reads them ("Page N").
std::vector<std::string> Heads(const std::string& file) {
  std::vector<std::string> heads;
  for (int p = 1, n = Pages(file); p <= n; ++p) {
    auto r = testsupport::Run({"pdftotext", "-f", std::to_string(p), "-l", std::to_string(p), file, "-"});
    std::istringstream in(r.out);
    std::string a, b;
    in >> a >> b;
    heads.push_back(b.empty() ? a : a + " " + b);
  }
  return heads;
}

std::vector<std::string> HeadsOf(std::initializer_list<int> pages) {
  std::vector<std::string> heads;
  for (int p : pages) heads.push_back("Page " + std::to_string(p));
  return heads;
}

class PageRemovalRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    input = dir / "report.pdf";
    auto made = testsupport::Run({testsupport::Python(), "-c", kFixture, input});
    ASSERT_EQ(made.status, 0) << made.err;
    original = testsupport::ReadFile(input);
  }

  // Runs the host on the input (none when `open` is false) with the
  // commands and the answers, then quits.
  testsupport::CommandResult Run(const std::vector<std::string>& commands, const std::string& answers,
                                 bool open = true) {
    const std::string file = dir / ("answers" + std::to_string(++runs) + ".json");
    testsupport::WriteFile(file, answers);
    std::vector<std::string> argv = {testsupport::BinDir() + "/folinar"};
    if (open) argv.insert(argv.end(), {"--open", input});
    argv.insert(argv.end(), commands.begin(), commands.end());
    argv.insert(argv.end(), {"--answers", file, "--quit"});
    auto r = testsupport::Run(argv, {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                                     "TMPDIR=" + tmp.path()});
    log = testsupport::ReadFile(home / "Corvantis/Folinar/folinar-host.log");
    return r;
  }
  bool Alerted(const std::string& text) const { return log.find(text) != std::string::npos; }

  TempDir dir, home, tmp;
  std::string input, original, log;
  int runs = 0;
};

// ---- by text search ---------------------------------------------------------

std::string SearchAnswers(const std::string& terms, const std::string& extraActions,
                          const std::string& reviewActions) {
  return R"json({ "dialogs": [
    { "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [ { "set": 1501, "text": ")json" + terms + R"json(" } )json" +
         extraActions + R"json(, { "click": "IDOK" } ] },
    { "dialog": "IDD_SELECT_PAGES", "actions": [ )json" + reviewActions + R"json({ "click": "IDOK" } ] } ] })json";
}

TEST_F(PageRemovalRoad, DeleteByTextSearchKeepsUntickedPages) {
  for (const char* how : {"--menu", "--button"}) {
    SCOPED_TRACE(how);
    testsupport::WriteFile(input, original);
    // "beta" is on pages 2 and 5; page 2 is unticked in the review.
    auto run = Run({how, "CRVT:FolinarDeletePagesByTextSearch", "--menu", "Save"},
                   SearchAnswers("beta", "", R"json({ "checkItem": 1297, "index": 0, "state": false }, )json"));
    ASSERT_EQ(run.status, 0) << run.err << log;
    EXPECT_TRUE(Alerted("1 page(s) have been deleted.")) << log;
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", input}).status, 0);
    std::vector<std::string> expected;
    for (int p = 1; p <= 25; ++p)
      if (p != 5) expected.push_back("Page " + std::to_string(p));
    EXPECT_EQ(Heads(input), expected);
    // The host's Fit Page ran before the review.
    EXPECT_TRUE(Alerted("view: fit page")) << log;
  }
}

TEST_F(PageRemovalRoad, DeletedPagesBecomeStubsWithTheirMessage) {
  auto run = Run({"--menu", "CRVT:FolinarDeletePagesByTextSearch", "--menu", "Save"},
                 SearchAnswers("ALPHA\\n\\nbeta", R"json(, { "check": 1416 }, { "set": 1388, "text": "Removed by review" })json",
                               ""));
  ASSERT_EQ(run.status, 0) << run.err << log;
  EXPECT_TRUE(Alerted("2 page(s) have been deleted.")) << log;
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", input}).status, 0);
  ASSERT_EQ(Pages(input), 25);
  auto heads = Heads(input);
  EXPECT_EQ(heads[0], "Page 1");
  EXPECT_EQ(heads[1], "Removed by");
  EXPECT_EQ(heads[4], "Removed by");
  EXPECT_EQ(heads[5], "Page 6");
}

TEST_F(PageRemovalRoad, SearchRefusalsAndCancelsChangeNothing) {
  struct Case {
    const char* what;
    std::string answers;
    const char* alert;  // null: none expected
  } cases[] = {
      {"every page found and ticked", SearchAnswers("gamma", "", ""),
       "All pages are marked for deletion. Cannot delete all pages from the document."},
      {"every page unticked",
       SearchAnswers("beta", "", R"json({ "checkItem": 1297, "index": 0, "state": false },
                                       { "checkItem": 1297, "index": 1, "state": false }, )json"),
       "No pages found that are matching the search criteria."},
      {"nothing found", SearchAnswers("omega", "", ""), "No matching pages found in the document."},
      {"no term", SearchAnswers("", "", ""), "Please enter text to search for."},
      {"settings cancelled",
       R"json({ "dialogs": [ { "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [ { "set": 1501, "text": "beta" }, { "click": "IDCANCEL" } ] } ] })json",
       nullptr},
      {"review cancelled",
       R"json({ "dialogs": [ { "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [ { "set": 1501, "text": "beta" }, { "click": "IDOK" } ] },
                             { "dialog": "IDD_SELECT_PAGES", "actions": [ { "click": "IDCANCEL" } ] } ] })json",
       nullptr},
  };
  for (const Case& c : cases) {
    auto run = Run({"--menu", "CRVT:FolinarDeletePagesByTextSearch"}, c.answers);
    EXPECT_EQ(run.status, 0) << c.what << run.err;
    if (c.alert) {
      EXPECT_TRUE(Alerted(c.alert)) << c.what << log;
    }
    EXPECT_FALSE(Alerted("have been deleted")) << c.what;
    EXPECT_TRUE(testsupport::ReadFile(input) == original) << c.what;
  }
}

TEST_F(PageRemovalRoad, DocumentRefusalsOfTheSearchCommands) {
  const std::string one = dir / "one.pdf";
  testsupport::MakePdf(one, 1);
  const std::string locked = dir / "locked.pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", "--allow-weak-crypto", "--encrypt", "", "owner", "128", "--modify=none", "--extract=n", "--accessibility=n", "--", input,
                              locked}).status,
            0);
  struct Case {
    std::string file;  // empty: no document
    const char* command;
    const char* alert;
  } cases[] = {
      {"", "CRVT:FolinarDeletePagesByTextSearch", "The current document has just one page. Cannot delete any pages."},
      {one, "CRVT:FolinarDeletePagesByTextSearch", "The current document has just one page. Cannot delete any pages."},
      {locked, "CRVT:FolinarDeletePagesByTextSearch", "Document security settings do not permit document modifications."},
      {locked, "CRVT:FolinarExtractPagesByTextSearch",
       "Document security settings do not permit page copying or extraction."},
  };
  for (const Case& c : cases) {
    input = c.file;
    const std::string before = c.file.empty() ? "" : testsupport::ReadFile(c.file);
    auto run = Run({"--button", c.command}, "{}", !c.file.empty());
    EXPECT_EQ(run.status, 0) << c.file << run.err;
    EXPECT_TRUE(Alerted(c.alert)) << c.file << " " << c.command << log;
    EXPECT_FALSE(Alerted("IDD_FIND_PAGES_WITH_TEXT")) << "no dialog after a refusal";
    if (!c.file.empty()) {
      EXPECT_TRUE(testsupport::ReadFile(c.file) == before) << c.file;
    }
  }
}

// The extract dialog with its output folder picked through File Naming.
std::string ExtractAnswers(const std::string& folder, const std::string& options) {
  return R"json({ "dialogs": [
    { "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [ { "set": 1501, "text": "alpha\nbeta" }, { "click": 1437 } )json" +
         options + R"json(, { "click": "IDOK" } ] },
    { "dialog": "IDD_FILE_NAMING_OPTIONS", "actions": [ { "click": 1009 }, { "click": "IDOK" } ] } ],
    "folders": [ ")json" + folder + R"json(" ] })json";
}

TEST_F(PageRemovalRoad, ExtractOrderAndRepetitionFollowTheTwoChecks) {
  // "alpha" hits page 5, "beta" pages 2 and 5: the hits are 5, 2, 5.
  struct Case {
    bool searchOrder, repeat;
    std::vector<std::string> pages;
  } cases[] = {
      {true, true, HeadsOf({5, 2, 5})},
      {true, false, HeadsOf({5, 2})},
      {false, true, HeadsOf({2, 5, 5})},
      {false, false, HeadsOf({2, 5})},
  };
  const std::string out = dir / "out";
  testsupport::Run({"mkdir", "-p", out});
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.searchOrder) + std::to_string(c.repeat));
    std::string options = std::string(R"json(, { "check": 1491, "state": )json") + (c.searchOrder ? "true" : "false") +
                          R"json( }, { "check": 1493, "state": )json" + (c.repeat ? "true" : "false") + " }";
    auto run = Run({made % 2 ? "--button" : "--menu", "CRVT:FolinarExtractPagesByTextSearch"},
                   ExtractAnswers(out, options));
    ASSERT_EQ(run.status, 0) << run.err << log;
    // The first extract takes the plain name, later ones " (N)".
    std::string name = out + "/Extracted from report" + (made ? " (" + std::to_string(made) + ")" : "") + ".pdf";
    ++made;
    ASSERT_EQ(testsupport::Run({"qpdf", "--check", name}).status, 0) << name << log;
    EXPECT_EQ(Heads(name), c.pages);
    EXPECT_TRUE(testsupport::ReadFile(input) == original) << "the source is never written";
  }
}

TEST_F(PageRemovalRoad, AFailedSaveOfTheExtractLeavesTheSourceWhole) {
  // The output "folder" is a file: the extract cannot be saved there, so
  // the pages asked to leave the source stay in it.
  const std::string notAFolder = dir / "plain-file";
  testsupport::WriteFile(notAFolder, "x");
  auto run = Run({"--menu", "CRVT:FolinarExtractPagesByTextSearch", "--menu", "Save"},
                 ExtractAnswers(notAFolder, R"json(, { "check": 1436 })json"));
  ASSERT_EQ(run.status, 0) << run.err << log;
  EXPECT_TRUE(Alerted("An error occured while trying to save extracted pages.")) << log;
  EXPECT_EQ(Pages(input), 25);
  EXPECT_EQ(Heads(input)[4], "Page 5");
}

TEST_F(PageRemovalRoad, ExtractWithoutAFolderOpensATemporaryCopyUnderItsTitle) {
  // No output folder: the extract opens from a temporary file titled after
  // the source, and the source loses its found pages when asked.
  auto run = Run({"--menu", "CRVT:FolinarExtractPagesByTextSearch", "--menu", "SaveAs"},
                 R"json({ "dialogs": [ { "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [
                      { "set": 1501, "text": "beta" }, { "check": 1436 }, { "click": "IDOK" } ] } ],
                    "files": [ ")json" + (dir / "saved.pdf") + R"json(" ] })json");
  ASSERT_EQ(run.status, 0) << run.err << log;
  EXPECT_TRUE(Alerted("titled \"Extracted from report\"")) << log;
  EXPECT_EQ(Heads(dir / "saved.pdf"), HeadsOf({2, 5}));
  EXPECT_TRUE(testsupport::ReadFile(input) == original);
}

}  // namespace
