// Table-of-contents pages in front of a reportlab document with a
// three-level outline, JavaScript and URI bookmarks, and a cover PDF with a
// web link; checked with qpdf (describe_links.py), pdftotext and pdfinfo.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "common/Run.h"
#include "document/AcrobatDoc.h"
#include "reports/TocPages.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// The script runs as `-c` text, so `args[0]` is `sys.argv[1]` inside it. A nonzero exit throws
// with the script's stderr, which ends the test at the fixture and not at a later check on a file
// that was never written.
void RunPython(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {testsupport::Python(), "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = testsupport::Run(argv);
  if (r.status != 0) throw std::runtime_error(r.err);
}

// Pages "Page 1".."Page N"; chapters "Chapter K & more" on pages 1, 2, ...
// each with two sections "Section <K.S>" and an item "Item K.S" under each.
void MakeOutlined(const std::string& path, int pages, int chapters) {
  // Each chapter adds five entries in outline order: chapter, section, item, section, item. That
  // order matters because reportlab refuses an outline level that jumps by more than one. Targets
  // wrap with the modulo: with 12 pages, chapter 12 (k = 11) sits on page 12, its first section on
  // (11 + 0 + 1) % 12 = 0, which is page 1.
  RunPython(
      "import sys\n"
      "from reportlab.pdfgen import canvas\n"
      "c = canvas.Canvas(sys.argv[1])\n"
      "pages, chapters = int(sys.argv[2]), int(sys.argv[3])\n"
      "entries = []\n"
      "for k in range(chapters):\n"
      "    entries.append(('Chapter %d & more' % (k + 1), 0, k % pages))\n"
      "    for s in range(2):\n"
      "        entries.append(('Section <%d.%d>' % (k + 1, s + 1), 1, (k + s + 1) % pages))\n"
      "        entries.append(('Item %d.%d' % (k + 1, s + 1), 2, (k + s + 2) % pages))\n"
      "for p in range(pages):\n"
      "    c.drawString(72, 720, 'Page %d' % (p + 1))\n"
      "    for i, e in enumerate(entries):\n"
      "        if e[2] == p: c.bookmarkPage('e%d' % i)\n"
      "    c.showPage()\n"
      "for i, e in enumerate(entries): c.addOutlineEntry(e[0], 'e%d' % i, level=e[1])\n"
      "c.save()\n",
      {path, std::to_string(pages), std::to_string(chapters)});
}

// Just the first page carries a web link, so a result with this cover in front should list exactly
// one cover link, on page 1.
void MakeCover(const std::string& path, int pages) {
  RunPython(
      "import sys\n"
      "from reportlab.pdfgen import canvas\n"
      "c = canvas.Canvas(sys.argv[1])\n"
      "for p in range(int(sys.argv[2])):\n"
      "    c.drawString(72, 720, 'Cover page %d' % (p + 1))\n"
      "    if p == 0: c.linkURL('https://example.com/cover?aaaa12', (72, 600, 300, 620))\n"
      "    c.showPage()\n"
      "c.save()\n",
      {path, std::to_string(pages)});
}

// Adds a bookmark under the root whose action runs or opens something and leads to no page. The
// caller passes the action type together with the dictionary key that holds its payload: `JS` for
// `JavaScript`, `URI` for `URI`.
void AddActionBookmark(CAcrobatDoc& doc, const char* title, const char* type, const char* key, const char* value) {
  PDDoc pd = doc.GetPDDoc();
  PDBookmark bookmark = PDBookmarkAddNewChild(PDDocGetBookmarkRoot(pd), title);
  PDAction action = PDActionNew(pd, ASAtomFromString(type));
  CosObj dict = PDActionGetCosObj(action);
  CosDictPut(dict, ASAtomFromString(key),
             CosNewString(PDDocGetCosDoc(pd), false, value, static_cast<ASTArraySize>(strlen(value))));
  PDBookmarkSetAction(bookmark, action);
}

// A final newline gives no extra empty element and empty text gives an empty vector, so a list
// from here can be compared whole with an expected one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The tests rely on two line shapes: `link p<page>: <action>` for a link, and a title followed by
// `@` and a page, or `@-` without one, for a bookmark.
std::vector<std::string> Describe(const std::string& path) {
  auto r = testsupport::Run({"python3", testsupport::SourceDir() + "/tests/fixtures/describe_links.py", path, "--uri"});
  if (r.status != 0) throw std::runtime_error(r.err);
  return Lines(r.out);
}

// `first` and `last` are 1-based positions in the whole file, both included. `-layout` keeps a
// label and its page number on one text line, which the check for page 7 needs.
std::string PageText(const std::string& pdf, int first, int last) {
  return testsupport::Run({"pdftotext", "-layout", "-f", std::to_string(first), "-l", std::to_string(last), pdf, "-"})
      .out;
}

class TocPagesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
  // Contents for the document; the saved result's path.
  std::string Build(const std::string& source, const std::string& cover, bool pad, bool actionBookmarks,
                    const char16_t* title = u"Table of Contents") {
    CAcrobatDoc doc;
    // The checks here are `EXPECT_*` because gtest's `ASSERT_*` returns without a value and would
    // not compile in a function that returns a string.
    EXPECT_TRUE(doc.OpenDocument(FromUtf8(source)));
    if (actionBookmarks) {
      AddActionBookmark(doc, "Run a script", "JavaScript", "JS", "app.alert('toc');");
      AddActionBookmark(doc, "Web site", "URI", "URI", "https://example.com/site");
    }
    CRun run;
    // The three text arguments are empty or blank, yet the tests still look for the word
    // "Contents" on the contents page, so some heading has to appear without one being supplied.
    EXPECT_TRUE(CreateTocDocument(run, doc, u"", u"  ", u"", title, FromUtf8(cover), pad));
    std::string out = source + ".toc.pdf";
    EXPECT_TRUE(doc.SaveAs(FromUtf8(out)));
    // With the variable set, a copy is kept under the bare file name, for example
    // `book.pdf.toc.pdf`, so the result can be looked at after the run.
    if (const char* keep = std::getenv("FOLINAR_PNG_DIR"))
      testsupport::WriteFile(std::string(keep) + "/" + out.substr(out.rfind('/') + 1), ReadFile(out));
    return out;
  }
  TempDir dir;
};

TEST_F(TocPagesTest, CoversContentsPadAndRewiredLinks) {
  std::string source = dir / "book.pdf";
  MakeOutlined(source, 12, 20);
  std::string cover = dir / "cover.pdf";
  MakeCover(cover, 2);
  // Both inputs are read up front and compared byte for byte after the build, since the result
  // must go to its own file and leave them alone.
  std::string before = ReadFile(source), coverBefore = ReadFile(cover);
  std::string out = Build(source, cover, true, true);
  EXPECT_EQ(ReadFile(source), before);
  EXPECT_EQ(ReadFile(cover), coverBefore);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out}).status, 0);

  // 2 covers, 3 contents pages (the fixture is sized for three), the pad
  // page, the book.
  ASSERT_EQ(testsupport::PageCount(out), 2 + 3 + 1 + 12);
  // Two covers and three contents pages make five, an odd count, so one blank page follows and the
  // book starts on the odd page 7.
  EXPECT_EQ(PageText(out, 6, 6).find_first_not_of(" \n\f"), std::string::npos) << "the pad page is blank";
  std::string toc = PageText(out, 3, 5);
  EXPECT_NE(toc.find("Contents"), std::string::npos) << toc;
  // The labels with `&` and `<1.1>` show that titles reach the page as plain text; taken as
  // markup, `<1.1>` could vanish from it.
  for (const char* label : {"Chapter 1 & more", "Section <1.1>", "Item 12.2", "Run a script", "Web site"})
    EXPECT_NE(toc.find(label), std::string::npos) << label << "\n" << toc;
  // Page numbers count covers, contents and the pad page: page 1 of the
  // book is page 7.
  for (const std::string& line : Lines(toc)) {
    // The blank and `&` after the 1 keep "Chapter 11 & more" from matching. The label's presence
    // was checked above, so this loop has a line to test.
    if (line.find("Chapter 1 & more") != std::string::npos) {
      EXPECT_NE(line.find(" 7"), std::string::npos) << line;
    }
  }
  EXPECT_NE(PageText(out, 1, 1).find("Cover page 1"), std::string::npos);

  std::vector<std::string> seen = Describe(out);
  // Where each bookmark leads, and where the contents links lead.
  std::set<std::string> bookmarkPages, linkPages;
  bool jsLink = false, uriLink = false, coverLink = false, tocBookmark = false;
  for (const std::string& line : seen) {
    // The last `@` is taken, so one inside a title cannot be mistaken for the separator before the
    // page.
    size_t at = line.rfind('@');
    if (line.rfind("link p", 0) != 0 && at != std::string::npos) {
      // The bookmark for the contents itself stays out of `bookmarkPages`: it leads to page 1, no
      // contents link goes there, and the comparison of the two sets would fail. Bookmarks ending
      // in `@-` are left out for the same reason.
      if (line.find("Table of Contents@1") != std::string::npos) tocBookmark = true;
      else if (line.substr(at + 1) != "-") bookmarkPages.insert(line.substr(at + 1));
      continue;
    }
    // "link p" is six characters long and `stoi` stops at the colon, so "link p4: ..." gives 4.
    int page = std::stoi(line.substr(6));
    if (page <= 2) {
      EXPECT_EQ(line, "link p1: URI https://example.com/cover?aaaa12") << "cover links stay as they were";
      coverLink = true;
    } else {
      EXPECT_GE(page, 3);
      EXPECT_LE(page, 5) << line;
      // What follows "GoTo " is the bare page number, in the same form as the text after `@`, so
      // the two sets can be compared as strings.
      if (line.find(": GoTo ") != std::string::npos) linkPages.insert(line.substr(line.find("GoTo ") + 5));
      else if (line.find("/JavaScript") != std::string::npos) jsLink = true;
      else if (line.find("URI https://example.com/site") != std::string::npos) uriLink = true;
      else ADD_FAILURE() << line;
    }
  }
  EXPECT_TRUE(tocBookmark);
  EXPECT_TRUE(coverLink);
  EXPECT_TRUE(jsLink);
  EXPECT_TRUE(uriLink);
  // The 100 outline entries share 12 book pages, and sets drop the repeats.
  EXPECT_EQ(linkPages, bookmarkPages);
  EXPECT_TRUE(bookmarkPages.count("7")) << "book pages follow the six added ones";
  EXPECT_FALSE(bookmarkPages.count("6"));
}

TEST_F(TocPagesTest, NoBookmarksAndEvenCount) {
  std::string plain = dir / "plain.pdf";
  testsupport::MakePdf(plain, 3);
  // 1 cover + 1 contents page: even, so no pad page.
  std::string cover = dir / "cover.pdf";
  MakeCover(cover, 1);
  std::string out = Build(plain, cover, true, false, u"");
  EXPECT_EQ(testsupport::PageCount(out), 5);
  std::string text = PageText(out, 2, 2);
  EXPECT_NE(text.find("Contents"), std::string::npos) << text;
  // Comparing the whole list also shows what is absent: with an empty title there is no contents
  // bookmark, and without bookmarks the contents page has no links.
  EXPECT_EQ(Describe(out), std::vector<std::string>{"link p1: URI https://example.com/cover?aaaa12"});

  // A cover file that does not open is no cover; without pad, no pad page.
  std::string again = dir / "again.pdf";
  testsupport::MakePdf(again, 3);
  out = Build(again, dir / "missing.pdf", false, false, u"");
  EXPECT_EQ(testsupport::PageCount(out), 4);
}

TEST_F(TocPagesTest, SettingsFileRoundTrip) {
  std::string path = dir / "style.tocmerge";
  // The samples hold line breaks, quotation marks, markup, `&` and non-ASCII letters, the
  // characters a text format is most likely to change on the way.
  const char16_t* texts[] = {u"body { color: red; }\n/* \u00e9 */", u"<h1>Inhalt \u6587</h1>\n",
                             u"<hr>\n<p>\"end\"</p>", u"Contents & more", u"/tmp/cover \u00e4.pdf"};
  ASSERT_TRUE(SaveTocSettings(FromUtf8(path), texts[0], texts[1], texts[2], texts[3], texts[4]));
  // Filled with "x" so that an argument the load leaves untouched shows up as a mismatch.
  CStringW out[5] = {u"x", u"x", u"x", u"x", u"x"};
  ASSERT_TRUE(LoadTocSettings(FromUtf8(path), out[0], out[1], out[2], out[3], out[4]));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], CStringW(texts[i])) << i;
  EXPECT_NE(ReadFile(path).find("\"Version\""), std::string::npos);

  // The outputs still hold the texts loaded above, so finding them empty proves that a failed load
  // clears them.
  EXPECT_FALSE(LoadTocSettings(FromUtf8(dir / "missing.tocmerge"), out[0], out[1], out[2], out[3], out[4]));
  for (const auto& o : out) EXPECT_TRUE(o.IsEmpty());

  CStringW css, header, footer;
  ASSERT_TRUE(GetDefaultTocStyle(css, header, footer));
  EXPECT_EQ(header, CStringW(u"<h1>Contents</h1>\n"));
  EXPECT_EQ(footer, CStringW(u"<hr>"));
  // `Find` gives -1 when the text is absent. The match is exact, including the blank before the
  // line break in the next check.
  EXPECT_NE(css.Find(u"#level8 { margin-left: 7cm; }\n"), -1);
  EXPECT_NE(css.Find(u"/* DEFAULT SETTINGS: TOC WITH PAGE NUMBERS AND LEADERS */ \n"), -1);
}

}  // namespace
