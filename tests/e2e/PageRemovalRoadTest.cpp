// Deleting and extracting pages of the open document through the host
// program, by menu item and by toolbar button: by text search, by page
// ranges and by bookmarks, on a reportlab document of mixed page sizes, a
// rotated page, a crop box off the origin, page labels and an outline; the
// results read by qpdf, pdfinfo and pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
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
    "c.addPageLabel(0, 'ROMAN_LOWER', 1)\n"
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
    "    c.showPage()\n"
    "    if n == 3: c.setPageRotation(0)\n"
    "c.save()\n"
    "# The named destination PG200, written by qpdf into the catalog's name tree.\n"
    "import json, subprocess\n"
    "f = sys.argv[1]\n"
    "j = json.loads(subprocess.check_output(['qpdf', '--json', '--json-key=pages', '--json-key=qpdf', f]))\n"
    "objs = j['qpdf'][1]\n"
    "root = objs['trailer']['value']['/Root']\n"
    "cat = dict(objs['obj:' + root]['value'])\n"
    "cat['/Names'] = {'/Dests': {'/Names': ['u:PG200', [j['pages'][11]['object'], '/Fit']]}}\n"
    "head = {'jsonversion': 2, 'pushedinheritedpageresources': False, 'calledgetallpages': False,\n"
    "        'maxobjectid': j['qpdf'][0]['maxobjectid']}\n"
    "open(f + '.json', 'w').write(json.dumps({'qpdf': [head, {'obj:' + root: {'value': cat}}]}))\n"
    "subprocess.check_call(['qpdf', f, '--update-from-json=' + f + '.json', '--replace-input'])\n";

// Gives the page count as qpdf prints it, or -1 when qpdf fails. With -1 the loop in Heads runs
// zero times, so an unreadable file shows up as an empty list that differs from any expected
// pages.
int Pages(const std::string& file) {
  auto r = testsupport::Run({"qpdf", "--show-npages", file});
  // qpdf exits with 3 when it did its work but had warnings, and the count it printed still
  // stands, so 3 is taken like 0.
  return r.status == 0 || r.status == 3 ? std::stoi(r.out) : -1;
}

// The first words of each page as pdftotext reads them ("Page N").
std::vector<std::string> Heads(const std::string& file) {
  std::vector<std::string> heads;
  // Each page is read by a pdftotext run of its own, first and last page being the same, so text
  // cannot run over from one page into the next and entry p - 1 belongs to page p.
  for (int p = 1, n = Pages(file); p <= n; ++p) {
    auto r = testsupport::Run({"pdftotext", "-f", std::to_string(p), "-l", std::to_string(p), file, "-"});
    std::istringstream in(r.out);
    // Declared anew for each page: a page without text leaves both empty and adds an empty head,
    // which keeps the later entries at their places.
    std::string a, b;
    in >> a >> b;
    // Two words are enough to tell the pages apart: "Page 5 gamma alpha beta" gives "Page 5", and
    // a stub reading "Removed by review" gives "Removed by".
    heads.push_back(b.empty() ? a : a + " " + b);
  }
  return heads;
}

// What pdfinfo reports of a page's geometry: its rotation, media box and
// crop box, without the page number.
std::string Geometry(const std::string& file, int page) {
  auto r = testsupport::Run({"pdfinfo", "-f", std::to_string(page), "-l", std::to_string(page), "-box", file});
  std::istringstream in(r.out);
  std::string line, facts;
  // Only lines that start with "Page" and hold one of the keys count. The text is cut from the key
  // on, so the number before it goes away and page 5 of an output can equal page 6 of its source.
  while (std::getline(in, line)) {
    for (const char* key : {" rot:", " MediaBox:", " CropBox:"}) {
      size_t at = line.find(key);
      if (line.rfind("Page", 0) == 0 && at != std::string::npos) facts += line.substr(at) + "\n";
    }
  }
  return facts;
}

// Every page of `out` has the geometry of its source page in `source`
// (pages counted from 1).
void ExpectGeometryOf(const std::string& out, const std::string& source, const std::vector<int>& sourcePages) {
  // Page i + 1 of the output is held against sourcePages[i]; for {2, 5} the output's page 1 is
  // compared with source page 2. Further pages in the output are not noticed here, so callers
  // compare Heads as well.
  for (size_t i = 0; i < sourcePages.size(); ++i)
    EXPECT_EQ(Geometry(out, static_cast<int>(i + 1)), Geometry(source, sourcePages[i])) << "page " << i + 1;
}

// The heads expected for these pages of the fixture, in the order given and with repetitions kept:
// {5, 2, 5} becomes "Page 5", "Page 2", "Page 5".
std::vector<std::string> HeadsOf(std::initializer_list<int> pages) {
  std::vector<std::string> heads;
  for (int p : pages) heads.push_back("Page " + std::to_string(p));
  return heads;
}

// Holds one document and the log of the latest run. Tests point `input` at another file to have
// Run open that one, and a test that saves over `input` in a loop must first write `original`
// back, or the next case starts from fewer pages. GoogleTest builds a new object for each test, so
// nothing carries over between tests.
class PageRemovalRoad : public ::testing::Test {
 protected:
  // Builds the report and keeps it twice: as bytes in `original`, to compare and restore with, and
  // as the file `pristine`, because pdfinfo needs a file to read the source geometry from once a
  // Save has overwritten `input`. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    input = dir / "report.pdf";
    auto made = testsupport::Run({testsupport::Python(), "-c", kFixture, input});
    ASSERT_EQ(made.status, 0) << made.err;
    original = testsupport::ReadFile(input);
    pristine = dir / "pristine.pdf";
    testsupport::WriteFile(pristine, original);
  }

  // Runs the host on the input (none when `open` is false) with the
  // commands and the answers, then quits.
  testsupport::CommandResult Run(const std::vector<std::string>& commands, const std::string& answers,
                                 bool open = true) {
    // The counter goes up first, so the runs of a test use answers1.json, answers2.json and so on,
    // and the answers of earlier runs stay on disk.
    const std::string file = dir / ("answers" + std::to_string(++runs) + ".json");
    testsupport::WriteFile(file, answers);
    const std::string hostLog = home / "Corvantis/Folinar/folinar-host.log";
    // The runs of one test share `home`, so their log lines pile up in one file. The size before
    // the run marks where its own lines begin; without it an alert of an earlier case would
    // satisfy the next one.
    const size_t logged = testsupport::ReadFile(hostLog).size();
    // The commands keep their order between the opening and the quit, so a "Save" after a menu
    // item works on the document as that item left it.
    std::vector<std::string> argv = {testsupport::BinDir() + "/folinar"};
    if (open) argv.insert(argv.end(), {"--open", input});
    argv.insert(argv.end(), commands.begin(), commands.end());
    argv.insert(argv.end(), {"--answers", file, "--quit"});
    // Home and configuration folder both point into the test's own `home`, which is where the log
    // read above lies. Temporary files get a folder of their own, apart from the documents and
    // outputs in `dir`.
    auto r = testsupport::Run(
        argv, {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin", "TMPDIR=" + tmp.path()});
    // This run's lines only.
    log = testsupport::ReadFile(hostLog).substr(logged);
    return r;
  }
  // Searches all the log lines of the latest run, not only alerts: tests also use it for view
  // changes, window titles and dialog names. Before the first Run the log is empty and the answer
  // is false.
  bool Alerted(const std::string& text) const { return log.find(text) != std::string::npos; }

  // `dir` takes documents, answers and outputs, `home` the host's settings and log, `tmp` its
  // temporary files.
  TempDir dir, home, tmp;
  // `input` and `pristine` are paths, while `original` holds the bytes of the report and `log` the
  // text of the latest run.
  std::string input, original, pristine, log;
  int runs = 0;
};

// ---- by text search ---------------------------------------------------------

std::string SearchAnswers(const std::string& terms, const std::string& extraActions, const std::string& reviewActions) {
  // The pieces are pasted into JSON as they stand. Terms must come already escaped, with a line
  // break written as backslash and n. `extraActions` has to begin with a comma and `reviewActions`
  // to end with one, since each is set against a neighbour; empty strings are fine for both.
  return R"json({ "dialogs": [
    { "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [ { "set": "IDC_FPT_SEARCH_LIST", "text": ")json" +
         terms + R"json(" } )json" + extraActions + R"json(, { "click": "IDOK" } ] },
    { "dialog": "IDD_SELECT_PAGES", "actions": [ )json" +
         reviewActions + R"json({ "click": "IDOK" } ] } ] })json";
}

// Two pages are found and one is unticked, so exactly one deletion must be reported, and the same
// must hold from the menu and from the toolbar button.
TEST_F(PageRemovalRoad, DeleteByTextSearchKeepsUntickedPages) {
  for (const char* how : {"--menu", "--button"}) {
    SCOPED_TRACE(how);
    // The first round saves the file without page 5. Unrestored, the second round would find
    // "beta" on page 2 alone, and unticking that would leave nothing to delete.
    testsupport::WriteFile(input, original);
    // "beta" is on pages 2 and 5; page 2 is unticked in the review.
    auto run =
        Run({how, "CRVT:FolinarDeletePagesByTextSearch", "--menu", "Save"},
            SearchAnswers("beta", "", R"json({ "checkItem": "IDC_SP_PAGES", "index": 0, "state": false }, )json"));
    ASSERT_EQ(run.status, 0) << run.err << log;
    EXPECT_TRUE(Alerted("1 page(s) have been deleted.")) << log;
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", input}).status, 0);
    std::vector<std::string> expected;
    std::vector<int> kept;
    // `kept` maps output positions to source pages for the geometry check: it runs 1, 2, 3, 4, 6
    // up to 25, so the output's page 5 is compared with source page 6.
    for (int p = 1; p <= 25; ++p)
      if (p != 5) expected.push_back("Page " + std::to_string(p)), kept.push_back(p);
    EXPECT_EQ(Heads(input), expected);
    // The turned page 3 and the cropped page 4 keep their geometry.
    ExpectGeometryOf(input, pristine, kept);
    // Page 3 lies before the deleted page and keeps its number. Looking for the 90 itself matters
    // because Geometry returns an empty string when it finds no facts, and two empty strings would
    // compare equal.
    EXPECT_NE(Geometry(input, 3).find("rot:   90"), std::string::npos) << Geometry(input, 3);
    // The host's Fit Page ran before the review.
    EXPECT_TRUE(Alerted("view: fit page")) << log;
  }
}

// The terms differ in case from the text and have an empty line between them. "alpha" hits page 5
// and "beta" pages 2 and 5, yet the count is 2, so a page hit twice is counted once and the empty
// line finds nothing.
TEST_F(PageRemovalRoad, DeletedPagesBecomeStubsWithTheirMessage) {
  auto run = Run(
      {"--menu", "CRVT:FolinarDeletePagesByTextSearch", "--menu", "Save"},
      SearchAnswers(
          "ALPHA\\n\\nbeta",
          R"json(, { "check": "IDC_FPT_REPLACE_WITH_STUB" }, { "set": "IDC_FPT_STUB_MESSAGE", "text": "Removed by review" })json",
          ""));
  ASSERT_EQ(run.status, 0) << run.err << log;
  EXPECT_TRUE(Alerted("2 page(s) have been deleted.")) << log;
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", input}).status, 0);
  // Stubs take the place of the deleted pages, so the count stays at 25. This is an ASSERT because
  // the entries below are read by fixed index.
  ASSERT_EQ(Pages(input), 25);
  auto heads = Heads(input);
  // Entries count from 0: 1 and 4 are the replaced pages 2 and 5, while 0 and 5 show that
  // neighbouring pages kept their own text.
  EXPECT_EQ(heads[0], "Page 1");
  EXPECT_EQ(heads[1], "Removed by");
  EXPECT_EQ(heads[4], "Removed by");
  EXPECT_EQ(heads[5], "Page 6");
}

TEST_F(PageRemovalRoad, SearchRefusalsAndCancelsChangeNothing) {
  // "gamma" stands on all 25 pages and "beta" on two, so unticking review items 0 and 1 leaves no
  // page to delete. That case must end with a message of its own, unlike a search that found
  // nothing.
  struct Case {
    const char* what;
    std::string answers;
    const char* alert;  // null: none expected
  } cases[] = {
      {"every page found and ticked", SearchAnswers("gamma", "", ""),
       "All pages are marked for deletion. Cannot delete all pages from the document."},
      {"every page unticked",
       SearchAnswers("beta", "", R"json({ "checkItem": "IDC_SP_PAGES", "index": 0, "state": false },
                                       { "checkItem": "IDC_SP_PAGES", "index": 1, "state": false }, )json"),
       "No pages found that are matching the search criteria."},
      {"nothing found", SearchAnswers("omega", "", ""), "No matching pages found in the document."},
      {"no term", SearchAnswers("", "", ""), "Please enter text to search for."},
      {"settings cancelled",
       R"json({ "dialogs": [ { "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [ { "set": "IDC_FPT_SEARCH_LIST", "text": "beta" }, { "click": "IDCANCEL" } ] } ] })json",
       nullptr},
      {"review cancelled",
       R"json({ "dialogs": [ { "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [ { "set": "IDC_FPT_SEARCH_LIST", "text": "beta" }, { "click": "IDOK" } ] },
                             { "dialog": "IDD_SELECT_PAGES", "actions": [ { "click": "IDCANCEL" } ] } ] })json",
       nullptr},
  };
  for (const Case& c : cases) {
    // No "Save" follows, so the byte comparison below catches a command that writes the file by
    // itself, and the missing "have been deleted" speaks for the open document.
    auto run = Run({"--menu", "CRVT:FolinarDeletePagesByTextSearch"}, c.answers);
    // A refusal or a cancel is not a failure of the item: the host still ends with 0, unlike page
    // references that cannot be resolved, which end with 6.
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
  // qpdf counts 128-bit encryption without AES as weak and writes it only when allowed to. The
  // empty user password lets the file open without a question, while the owner's restrictions deny
  // both changing and extracting, so one file serves both commands.
  ASSERT_EQ(testsupport::Run({"qpdf", "--allow-weak-crypto", "--encrypt", "", "owner", "128", "--modify=none",
                              "--extract=n", "--accessibility=n", "--", input, locked})
                .status,
            0);
  // Having no document open gives the same message as a document of one page. The locked file must
  // be refused with different words for deleting and for extracting.
  struct Case {
    std::string file;  // empty: no document
    const char* command;
    const char* alert;
  } cases[] = {
      {"", "CRVT:FolinarDeletePagesByTextSearch", "The current document has just one page. Cannot delete any pages."},
      {one, "CRVT:FolinarDeletePagesByTextSearch", "The current document has just one page. Cannot delete any pages."},
      {locked, "CRVT:FolinarDeletePagesByTextSearch",
       "Document security settings do not permit document modifications."},
      {locked, "CRVT:FolinarExtractPagesByTextSearch",
       "Document security settings do not permit page copying or extraction."},
  };
  for (const Case& c : cases) {
    // Run opens whatever `input` names. For the case without a document the path is empty, and
    // `open` is passed as false so that no "--open" is given at all.
    input = c.file;
    const std::string before = c.file.empty() ? "" : testsupport::ReadFile(c.file);
    auto run = Run({"--button", c.command}, "{}", !c.file.empty());
    EXPECT_EQ(run.status, 0) << c.file << run.err;
    EXPECT_TRUE(Alerted(c.alert)) << c.file << " " << c.command << log;
    // The answers are empty here, so a dialog that did appear would have none prepared; the log
    // must not even name it, which means the refusal comes before the dialog.
    EXPECT_FALSE(Alerted("IDD_FIND_PAGES_WITH_TEXT")) << "no dialog after a refusal";
    if (!c.file.empty()) {
      EXPECT_TRUE(testsupport::ReadFile(c.file) == before) << c.file;
    }
  }
}

// The extract dialog with its output folder picked through File Naming.
std::string ExtractAnswers(const std::string& folder, const std::string& options) {
  // The folder is reached as a user would: the File Naming button opens the second dialog, its
  // Browse button takes the entry from "folders", and both dialogs are confirmed. The terms are
  // two lines, "alpha" before "beta", and `options` must start with a comma.
  return R"json({ "dialogs": [
    { "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [ { "set": "IDC_FPT_SEARCH_LIST", "text": "alpha\nbeta" }, { "click": "IDC_FPT_FILE_NAMING" } )json" +
         options + R"json(, { "click": "IDOK" } ] },
    { "dialog": "IDD_FILE_NAMING_OPTIONS", "actions": [ { "click": "IDC_NAMING_BROWSE" }, { "click": "IDOK" } ] } ],
    "folders": [ ")json" +
         folder + R"json(" ] })json";
}

TEST_F(PageRemovalRoad, ExtractOrderAndRepetitionFollowTheTwoChecks) {
  // "alpha" hits page 5, "beta" pages 2 and 5: the hits are 5, 2, 5.
  struct Case {
    // From the hits 5, 2, 5 the repetition check decides whether the second 5 stays, and the order
    // check whether hits keep the search order or are sorted by page. Both off gives 2, 5; only
    // repetition on gives 2, 5, 5.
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
  // Counts the extracts already in the shared output folder. It gives the expected name,
  // "Extracted from report.pdf" and then "Extracted from report (1).pdf", and also alternates the
  // menu (even) with the button (odd).
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.searchOrder) + std::to_string(c.repeat));
    // Both checks are set to a definite state in each case, so no case depends on the state in
    // which the dialog opens.
    std::string options =
        std::string(R"json(, { "check": "IDC_FPT_SEARCH_ORDER", "state": )json") + (c.searchOrder ? "true" : "false") +
        R"json( }, { "check": "IDC_FPT_EXTRACT_DUPLICATES", "state": )json" + (c.repeat ? "true" : "false") + " }";
    auto run =
        Run({made % 2 ? "--button" : "--menu", "CRVT:FolinarExtractPagesByTextSearch"}, ExtractAnswers(out, options));
    ASSERT_EQ(run.status, 0) << run.err << log;
    // The first extract takes the plain name, later ones " (N)".
    std::string name = out + "/Extracted from report" + (made ? " (" + std::to_string(made) + ")" : "") + ".pdf";
    ++made;
    ASSERT_EQ(testsupport::Run({"qpdf", "--check", name}).status, 0) << name << log;
    EXPECT_EQ(Heads(name), c.pages);
    // A4 page 2 and Letter page 5 keep their sizes in the extract.
    std::vector<int> sources;
    // Dropping the five characters of "Page " leaves the number: "Page 5" gives 5. A repeated page
    // appears twice in `sources`, so both copies are compared with the same source page.
    for (const std::string& head : c.pages) sources.push_back(std::stoi(head.substr(5)));
    ExpectGeometryOf(name, pristine, sources);
    EXPECT_TRUE(testsupport::ReadFile(input) == original) << "the source is never written";
  }
}

TEST_F(PageRemovalRoad, AFailedSaveOfTheExtractLeavesTheSourceWhole) {
  // The output "folder" is a file: the extract cannot be saved there, so
  // the pages asked to leave the source stay in it.
  const std::string notAFolder = dir / "plain-file";
  testsupport::WriteFile(notAFolder, "x");
  // The "Save" afterwards is what gives the test its force: had the pages been taken out of the
  // open document in spite of the failed extract, the saved file would now lack them.
  auto run = Run({"--menu", "CRVT:FolinarExtractPagesByTextSearch", "--menu", "Save"},
                 ExtractAnswers(notAFolder, R"json(, { "check": "IDC_FPT_DELETE_EXTRACTED" })json"));
  ASSERT_EQ(run.status, 0) << run.err << log;
  EXPECT_TRUE(Alerted("An error occured while trying to save extracted pages.")) << log;
  EXPECT_EQ(Pages(input), 25);
  // Page 5 holds both terms, so it would be among the pages missing if the deletion had gone
  // ahead.
  EXPECT_EQ(Heads(input)[4], "Page 5");
}

TEST_F(PageRemovalRoad, ExtractWithoutAFolderOpensATemporaryCopyUnderItsTitle) {
  // No output folder: the extract opens from a temporary file titled after
  // the source, and the source loses its found pages when asked.
  auto run = Run({"--menu", "CRVT:FolinarExtractPagesByTextSearch", "--menu", "SaveAs"},
                 R"json({ "dialogs": [ { "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [
                      { "set": "IDC_FPT_SEARCH_LIST", "text": "beta" }, { "check": "IDC_FPT_DELETE_EXTRACTED" }, { "click": "IDOK" } ] } ],
                    "files": [ ")json" +
                     (dir / "saved.pdf") + R"json(" ] })json");
  ASSERT_EQ(run.status, 0) << run.err << log;
  EXPECT_TRUE(Alerted("titled \"Extracted from report\"")) << log;
  // "SaveAs" works on the newly opened extract, not on the report, so the saved file holds just
  // the two pages with "beta".
  EXPECT_EQ(Heads(dir / "saved.pdf"), HeadsOf({2, 5}));
  // Whatever left the open source was never saved, so its file keeps its bytes even though the
  // deletion was ticked.
  EXPECT_TRUE(testsupport::ReadFile(input) == original);
}

}  // namespace

// ---- page ranges ------------------------------------------------------------

namespace {

// The error report, when one is offered, is saved to `report`.
std::string RangeAnswers(const std::string& text, const std::string& report = "/dev/null") {
  // The answers for the report question, the report dialog and its file go unused when every
  // reference resolves. `text` enters the JSON unescaped, so it may not hold quotes or
  // backslashes.
  return R"json({ "dialogs": [ { "dialog": "IDD_DELETE_PAGES", "actions": [ { "set": "IDC_DP_PAGES", "text": ")json" +
         text +
         R"json(" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_PLAIN_REPORT", "actions": [ { "click": "IDC_PLAIN_REPORT_SAVE" }, { "click": "IDOK" } ] } ],
    "messages": [ { "answer": "IDYES", "contains": "error report" } ],
    "files": [ ")json" +
         report + R"json(" ] })json";
}

// The heads left in the 25-page fixture once these pages are gone, in page order whatever the
// order of `gone`.
std::vector<std::string> AllBut(std::initializer_list<int> gone) {
  std::vector<std::string> heads;
  for (int p = 1; p <= 25; ++p)
    if (std::find(gone.begin(), gone.end(), p) == gone.end()) heads.push_back("Page " + std::to_string(p));
  return heads;
}

}  // namespace

// The alert gives the number of distinct pages: "1,3,5-7,14-21" is 1 + 1 + 3 + 8 = 13. In "l:ii -
// l:iv" both ends are labels with blanks around the dash, and they stand for pages 2 to 4.
TEST_F(PageRemovalRoad, PageRangesByNumberKeywordAndReference) {
  struct Case {
    const char* text;
    std::vector<std::string> left;
    const char* alert;
  } cases[] = {
      {"1,3,5-7,14-21", AllBut({1, 3, 5, 6, 7, 14, 15, 16, 17, 18, 19, 20, 21}), "Total number of pages deleted: 13"},
      // last = 25, r:2 = 24, the bookmark "Index" page 20, the destination
      // PG200 page 12, the label A-5 page 9 (whole, though it holds "-").
      {"last, r:2, b:Index, d:PG200, l:A-5", AllBut({9, 12, 20, 24, 25}), "Total number of pages deleted: 5"},
      {"l:ii - l:iv", AllBut({2, 3, 4}), "Total number of pages deleted: 3"},
  };
  // Flips after each run, so the cases go menu, button, menu. The two ways have different command
  // names here, and both must read page references alike.
  bool button = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The references count on the full report. After the first case only 12 pages are left, and
    // page 24 or the bookmark on page 20 would no longer be where the next case expects them.
    testsupport::WriteFile(input, original);
    auto run = Run({button ? "--button" : "--menu", button ? "CRVT:FolinarDeletePageRanges" : "CRVT:FolinarDeletePages",
                    "--menu", "Save"},
                   RangeAnswers(c.text, dir / "errors.txt"));
    button = !button;
    ASSERT_EQ(run.status, 0) << run.err << log;
    EXPECT_TRUE(Alerted(c.alert)) << log;
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", input}).status, 0);
    EXPECT_EQ(Heads(input), c.left);
  }
}

// Pages asked for that the document does not have: the item fails (6)
// with the references it could not resolve, in the error report or, when
// that is declined, in the alert; the Save after it does not run, so the
// file keeps every page, whatever was taken out of the open document.
TEST_F(PageRemovalRoad, PageRangesTheDocumentLacksFailTheItem) {
  const std::string two = dir / "two.pdf";
  testsupport::MakePdf(two, 2);
  const std::string report = dir / "errors.txt";
  struct Case {
    std::string file;
    std::string answers;
    std::vector<std::string> said;  // on standard error, or in the report
    bool inReport;
  };
  // The list copies the path in `input` when it is built. That has to happen before the loop,
  // whose first round sets `input` to the two-page file; the second case still needs the report.
  const std::vector<Case> cases = {
      {two,
       R"json({ "dialogs": [ { "dialog": "IDD_DELETE_PAGES", "actions": [ { "set": "IDC_DP_PAGES", "text": "2-3" }, { "click": "IDOK" } ] } ],
          "messages": [ { "answer": "IDNO", "contains": "error report" } ] })json",
       {"folinar: alert: Operation did not complete successfully.\nInvalid page reference: 3"},
       false},
      {input,
       RangeAnswers("2, b:Nowhere, 99", report),
       {"Invalid page reference: b:Nowhere", "Invalid page reference: 99"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    input = c.file;
    const std::string bytes = testsupport::ReadFile(c.file);
    auto run = Run({"--menu", "CRVT:FolinarDeletePages", "--menu", "Save"}, c.answers);
    EXPECT_EQ(run.status, 6) << run.err << log;
    EXPECT_TRUE(Alerted("errors occured during the processing.")) << log;
    // Declining the report puts the references into the alert on standard error; accepting it
    // saves them to the file. Each case therefore looks in the one place where its answers sent
    // them.
    const std::string where = c.inReport ? testsupport::ReadFile(report) : run.err;
    for (const std::string& want : c.said) EXPECT_TRUE(testsupport::Contains(where, want)) << want << "\n" << where;
    EXPECT_TRUE(testsupport::Contains(run.err, "menu item 'CRVT:FolinarDeletePages' failed (status 6)")) << run.err;
    EXPECT_TRUE(testsupport::ReadFile(c.file) == bytes) << "not saved";
  }
}

// "1-12, 13-25" shows that the check for deleting everything looks at all items together, as
// neither range alone covers the document. "Last" is refused though "last" is a keyword, so
// keywords depend on case.
TEST_F(PageRemovalRoad, PageRangeRefusalsChangeNothing) {
  struct Case {
    std::string answers;
    const char* alert;
  } cases[] = {
      {RangeAnswers("1-last"), "All pages are marked for deletion. Cannot delete all pages from the document."},
      {RangeAnswers("1-12, 13-25"), "All pages are marked for deletion. Cannot delete all pages from the document."},
      {RangeAnswers("Last"), "Please check item number 1 (Last)."},
      {RangeAnswers("  "), "Please enter at least one valid page number or page range."},
      {R"json({ "dialogs": [ { "dialog": "IDD_DELETE_PAGES", "actions": [ { "set": "IDC_DP_PAGES", "text": "2" }, { "click": "IDCANCEL" } ] } ] })json",
       nullptr},
  };
  for (const Case& c : cases) {
    auto run = Run({"--menu", "CRVT:FolinarDeletePages"}, c.answers);
    EXPECT_EQ(run.status, 0) << run.err;
    if (c.alert) {
      EXPECT_TRUE(Alerted(c.alert)) << log;
    }
    EXPECT_FALSE(Alerted("Total number of pages deleted")) << log;
    EXPECT_TRUE(testsupport::ReadFile(input) == original);
  }
  // One page, no document, and changes denied though copying is allowed.
  const std::string one = dir / "one.pdf";
  testsupport::MakePdf(one, 1);
  const std::string locked = dir / "locked.pdf";
  // Only changes are denied here and extraction is left allowed, so the refusal must come from the
  // permission to modify.
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--modify=none", "--", input, locked}).status,
            0);
  struct Refusal {
    std::string file;
    const char* alert;
  } refusals[] = {
      {"", "The current document has just one page. Cannot delete any pages."},
      {one, "The current document has just one page. Cannot delete any pages."},
      {locked, "Document security settings do not permit document modifications."},
  };
  // Both deleting commands must give the same three refusals, which makes six runs, each without
  // prepared dialog answers.
  for (const char* command : {"CRVT:FolinarDeletePageRanges", "CRVT:FolinarDeletePagesByTextSearch"}) {
    for (const Refusal& r : refusals) {
      input = r.file;
      auto run = Run({"--button", command}, "{}", !r.file.empty());
      EXPECT_TRUE(Alerted(r.alert)) << command << " " << r.file << log;
      EXPECT_EQ(log.find("dialog 2"), std::string::npos) << "no dialog after a refusal";
    }
  }
}

// ---- bookmarked pages -------------------------------------------------------

TEST_F(PageRemovalRoad, BookmarkedPagesOpenAsANewDocumentThatSaveAsWrites) {
  const std::string titleFile = dir / "titles.txt";
  // UTF-16LE with its byte-order mark: "Introduction", "Index".
  std::string utf16 = "\xFF\xFE";
  // Follows each character with a zero byte, which is UTF-16LE for plain ASCII only: "I" becomes
  // 49 00. The braces build a string of exactly two characters; a C string would end at the zero
  // and lose it.
  for (char ch : std::string("Introduction\r\nIndex")) utf16 += std::string{ch, '\0'};
  testsupport::WriteFile(titleFile, utf16);
  // `actions` is set before the click on OK and so must end with a comma unless empty. The
  // bookmarks lead to pages 1, 6 and 20; the typed list matches after trimming, without regard to
  // case and with its empty line skipped, which gives 6 and 20.
  struct Case {
    const char* what;
    std::string actions;
    std::vector<std::string> pages;
  } cases[] = {
      {"all bookmarks", "", HeadsOf({1, 6, 20})},
      {"titles differing in case and blanks",
       R"json({ "check": "IDC_EBP_LISTED" }, { "set": "IDC_EBP_TITLES", "text": "  chapter ONE \n\n index  " }, )json",
       HeadsOf({6, 20})},
      {"a UTF-16 title file", R"json({ "check": "IDC_EBP_LISTED" }, { "click": "IDC_EBP_LOAD" }, )json",
       HeadsOf({1, 20})},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir / ("bookmarked" + std::to_string(++n) + ".pdf");
    // The names in "files" are used in the order they are asked for. The title file comes first
    // only when the Load button is clicked; listed in the other cases, it would be taken as the
    // name for "SaveAs".
    auto run =
        Run({n % 2 ? "--menu" : "--button",
             n % 2 ? "CRVT:FolinarExtractBookmarkedPages" : "CRVT:FolinarExtractBookmarkedPages", "--menu", "SaveAs"},
            R"json({ "dialogs": [ { "dialog": "IDD_EXTRACT_BOOKMARKED_PAGES", "actions": [ )json" + c.actions +
                R"json({ "click": "IDOK" } ] } ], "files": [ )json" +
                (c.actions.find("IDC_EBP_LOAD") != std::string::npos ? "\"" + titleFile + "\", " : std::string()) +
                "\"" + out + R"json(" ] })json");
    ASSERT_EQ(run.status, 0) << run.err << log;
    EXPECT_TRUE(Alerted(std::to_string(c.pages.size()) + " page(s) have been extracted.")) << log;
    EXPECT_TRUE(Alerted("titled \"Pages Extracted From report.pdf\"")) << log;
    ASSERT_EQ(testsupport::Run({"qpdf", "--check", out}).status, 0) << log;
    // The extract follows the page order of the source, and one page comes out for each matching
    // bookmark.
    EXPECT_EQ(Heads(out), c.pages);
    std::vector<int> sources;
    for (const std::string& head : c.pages) sources.push_back(std::stoi(head.substr(5)));
    ExpectGeometryOf(out, pristine, sources);
    EXPECT_TRUE(testsupport::ReadFile(input) == original);
  }
}

TEST_F(PageRemovalRoad, BookmarkTitleListsAreSavedAsUtf8AndRefusalsChangeNothing) {
  const std::string saved = dir / "Bookmark List.txt";
  // The dialog's Save button writes the title list at once, so cancelling the dialog afterwards
  // keeps the list and extracts nothing.
  auto run = Run({"--menu", "CRVT:FolinarExtractBookmarkedPages"},
                 R"json({ "dialogs": [ { "dialog": "IDD_EXTRACT_BOOKMARKED_PAGES", "actions": [
                      { "check": "IDC_EBP_LISTED" }, { "set": "IDC_EBP_TITLES", "text": "Index\nÉtude" }, { "click": "IDC_EBP_SAVE" }, { "click": "IDCANCEL" } ] } ],
                    "files": [ ")json" +
                     saved + R"json(" ] })json");
  ASSERT_EQ(run.status, 0) << run.err << log;
  // The line break typed as a single newline is written as CR LF, with none after the last title.
  // In the literal, a hex escape runs on through any hex digits behind it, so a title starting
  // with a letter from A to F would need the string split there.
  EXPECT_EQ(testsupport::ReadFile(saved), "\xEF\xBB\xBFIndex\r\n\xC3\x89tude");
  EXPECT_TRUE(testsupport::ReadFile(input) == original);

  // A document without bookmarks, and one whose owner denies copying.
  const std::string plain = dir / "plain.pdf";
  testsupport::MakePdf(plain, 3);
  const std::string locked = dir / "locked.pdf";
  // The reverse of the file locked against changes: copying is denied and modifying allowed, so
  // this refusal must come from the extraction permission.
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--extract=n", "--", input, locked}).status, 0);
  struct Refusal {
    std::string file;
    const char* alert;
  } refusals[] = {
      {plain, "Current document does not have any bookmarks."},
      {locked, "Document security settings do not permit page extraction."},
  };
  for (const Refusal& r : refusals) {
    input = r.file;
    const std::string before = testsupport::ReadFile(r.file);
    // The answers would confirm the dialog if it came up. A command that failed to refuse would
    // then go on to open a new document, and the check on the opened window below would catch it.
    run = Run(
        {"--button", "CRVT:FolinarExtractBookmarkedPages"},
        R"json({ "dialogs": [ { "dialog": "IDD_EXTRACT_BOOKMARKED_PAGES", "actions": [ { "click": "IDOK" } ] } ] })json");
    EXPECT_TRUE(Alerted(r.alert)) << r.file << log;
    EXPECT_FALSE(Alerted("window opened on a new document")) << log;
    EXPECT_TRUE(testsupport::ReadFile(r.file) == before);
  }
}

TEST_F(PageRemovalRoad, CancelledExtractionsWriteNothing) {
  const std::string out = dir / "out";
  testsupport::Run({"mkdir", "-p", out});
  const std::string cases[] = {
      R"json({ "dialogs": [ { "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [ { "set": "IDC_FPT_SEARCH_LIST", "text": "beta" }, { "check": "IDC_FPT_DELETE_EXTRACTED" }, { "click": "IDCANCEL" } ] } ] })json",
      // The folder choice cancelled, then the search dialog too.
      R"json({ "dialogs": [ { "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [ { "set": "IDC_FPT_SEARCH_LIST", "text": "beta" }, { "click": "IDC_FPT_FILE_NAMING" }, { "click": "IDCANCEL" } ] },
                             { "dialog": "IDD_FILE_NAMING_OPTIONS", "actions": [ { "click": "IDCANCEL" } ] } ] })json",
      R"json({ "dialogs": [ { "dialog": "IDD_EXTRACT_BOOKMARKED_PAGES", "actions": [ { "click": "IDCANCEL" } ] } ] })json",
  };
  for (const std::string& answers : cases) {
    // The command is chosen from the answers themselves: only the bookmark dialog's name holds
    // "BOOKMARKED"; the others belong to the text search.
    auto run = Run({"--menu",
                    answers.find("BOOKMARKED") != std::string::npos ? "CRVT:FolinarExtractBookmarkedPages"
                                                                    : "CRVT:FolinarExtractPagesByTextSearch",
                    "--menu", "Save"},
                   answers);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Alerted("window opened")) << log;
    EXPECT_FALSE(Alerted("extracted")) << log;
    // "Save" ran after the cancel, and the first case had ticked the deletion of extracted pages,
    // so a full count shows that the tick had no effect once the dialog was cancelled.
    EXPECT_EQ(Pages(input), 25);
    // With -A the listing includes names that start with a dot, so empty output means that no
    // hidden file was left there either.
    EXPECT_EQ(testsupport::Run({"ls", "-A", out}).out, "");
  }
}

// Four pages written as raw objects: the media box and a rotation
// inherited from the page tree, labels "1", "2", then "B-1", "B-2".
const char kRawFixture[] = R"py(
import sys
pages = 4
objs = {1: "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /D >> 2 << /S /D /P (B-) >>] >> >>",
        2: "<< /Type /Pages /Kids [%s] /Count %d /MediaBox [0 0 400 500] /Rotate 180 >>" % (
            " ".join("%d 0 R" % (4 + 2 * i) for i in range(pages)), pages),
        3: "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}
for i in range(pages):
    text = b"BT /F1 18 Tf 50 400 Td (Page %d raw) Tj ET" % (i + 1)
    objs[4 + 2 * i] = "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % (5 + 2 * i)
    objs[5 + 2 * i] = b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream"
out = bytearray(b"%PDF-1.4\n")
offsets = {}
for n in sorted(objs):
    offsets[n] = len(out)
    body = objs[n] if isinstance(objs[n], bytes) else objs[n].encode()
    out += b"%d 0 obj\n" % n + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
for n in sorted(objs):
    out += b"%010d 00000 n \n" % offsets[n]
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
open(sys.argv[1], "wb").write(out)
)py";

TEST_F(PageRemovalRoad, RawObjectAndQpdfWrittenFiles) {
  input = dir / "raw.pdf";
  ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c", kRawFixture, input}).status, 0);
  // The fixture writes its own cross-reference table, so its offsets are checked before the host
  // sees the file; a later failure then points at the host and not at the input.
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", input}).status, 0);
  const std::string raw = dir / "raw-pristine.pdf";
  // `pristine` from SetUp is a copy of the report, not of this document, so the geometry check
  // needs a copy of its own, taken before the Save.
  testsupport::WriteFile(raw, testsupport::ReadFile(input));
  // The second label range starts at the third page, which makes "B-1" page 3 and "B-2" page 4.
  // With page 1 named after it, pages 2 and 3 remain, and the references need not be in ascending
  // order.
  auto run = Run({"--menu", "CRVT:FolinarDeletePages", "--menu", "Save"}, RangeAnswers("l:B-2, 1"));
  ASSERT_EQ(run.status, 0) << run.err << log;
  EXPECT_TRUE(Alerted("Total number of pages deleted: 2")) << log;
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", input}).status, 0);
  EXPECT_EQ(Heads(input), (std::vector<std::string>{"Page 2", "Page 3"}));
  // The inherited media box and rotation stay with the pages.
  ExpectGeometryOf(input, raw, {2, 3});
  // The pages have no rotation of their own, so 180 can only come from the page tree. Asking for
  // the value also rules out that two empty geometries were found equal above.
  EXPECT_NE(Geometry(input, 1).find("rot:   180"), std::string::npos) << Geometry(input, 1);

  // The report rewritten by qpdf with object streams: extracted by search.
  input = dir / "streams.pdf";
  // With object streams, page objects can lie compressed inside streams instead of standing
  // plainly in the file, so the host has to read them through that layer. The content is still the
  // report's.
  ASSERT_EQ(testsupport::Run({"qpdf", "--object-streams=generate", pristine, input}).status, 0);
  const std::string before = testsupport::ReadFile(input);
  const std::string out = dir / "out";
  testsupport::Run({"mkdir", "-p", out});
  // No options are set, so this runs with the checks as the dialog first shows them in a new
  // `home`: pages in document order and page 5 once, though both terms hit it. The file name
  // follows the source, "streams".
  run = Run({"--button", "CRVT:FolinarExtractPagesByTextSearch"}, ExtractAnswers(out, ""));
  ASSERT_EQ(run.status, 0) << run.err << log;
  EXPECT_EQ(Heads(out + "/Extracted from streams.pdf"), HeadsOf({2, 5}));
  EXPECT_TRUE(testsupport::ReadFile(input) == before);
}
