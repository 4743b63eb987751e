// The page map: page numbers and page objects agree both ways through
// inserts, deletions, moves and replacements, and with the page order qpdf
// reads from the written file; a page tree with wrong counts is read by
// its pages; a page listed under several nodes shows at each place what
// that place gives it, and a page listed many times costs its keys, not
// its bytes, or the file is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../HostFiles.h"
#include "TestSupport.h"
#include "core/FileSys.h"
#include "core/HostCore.h"
#include "core/HostImpl.h"
#include "pd/Engine.h"
#include "pd/PageMap.h"

#include <mupdf/pdf.h>

using namespace hostimpl;
using nlohmann::json;

namespace {

std::string Fixture(const testsupport::TempDir& dir, const std::string& kind, int pages = 0) {
  std::string path = dir / (kind + std::to_string(pages) + ".pdf");
  std::vector<std::string> args{"python3", testsupport::SourceDir() + "/tests/fixtures/scale_fixtures.py", kind, path};
  if (pages) args.insert(args.end(), {std::to_string(pages), "1"});
  auto r = testsupport::Run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return path;
}

// The "Page N" text of every page, in order, as pdftotext reads the file.
std::vector<int> Order(const std::string& path) {
  auto r = testsupport::Run({"pdftotext", path, "-"});
  std::vector<int> out;
  size_t at = 0;
  while ((at = r.out.find("Page ", at)) != std::string::npos) {
    out.push_back(std::stoi(r.out.substr(at + 5)));
    at += 5;
  }
  return out;
}

// Every page number leads to a page whose number and Cos object lead back.
void ExpectMapAgrees(PDDoc doc) {
  int n = PDDocGetNumPages(doc);
  for (int i = 0; i < n; ++i) {
    PDPage page = PDDocAcquirePage(doc, i);
    EXPECT_EQ(PDPageGetNumber(page), i);
    EXPECT_EQ(PDPageNumFromCosObj(PDPageGetCosObj(page)), i);
    PDPageRelease(page);
  }
}

TEST(PageMapTest, NumbersFollowInsertDeleteMoveAndReplace) {
  testsupport::TempDir dir;
  PDDoc doc = hostfiles::OpenPdf(Fixture(dir, "shared", 8));
  PDDoc other = hostfiles::OpenPdf(Fixture(dir, "shared", 30));
  // A page held across the edits keeps its own number current.
  PDPage held = PDDocAcquirePage(doc, 5);
  std::vector<int> expected{1, 2, 3, 4, 5, 6, 7, 8};

  PDDocInsertPages(doc, 1, other, 20, 3, 0, nullptr, nullptr, nullptr, nullptr);  // after page 2
  expected.insert(expected.begin() + 2, {21, 22, 23});
  EXPECT_EQ(PDPageGetNumber(held), 8);
  ExpectMapAgrees(doc);

  ASInt32 list[] = {29, 0, 29};
  PDDocInsertPageList(doc, PDBeforeFirstPage, other, list, 3, 0, nullptr, nullptr, nullptr, nullptr);
  expected.insert(expected.begin(), {30, 1, 30});
  ExpectMapAgrees(doc);

  PDDocDeletePages(doc, 2, 4, nullptr, nullptr);
  expected.erase(expected.begin() + 2, expected.begin() + 5);
  EXPECT_EQ(PDPageGetNumber(held), 8);
  ExpectMapAgrees(doc);

  PDDocMovePage(doc, PDLastPage, 0);
  expected.push_back(expected.front());
  expected.erase(expected.begin());
  PDDocMovePage(doc, PDBeforeFirstPage, 5);
  expected.insert(expected.begin(), expected[5]);
  expected.erase(expected.begin() + 6);
  ExpectMapAgrees(doc);

  // A replaced page keeps its object and number and shows the new content.
  int number = PDPageGetNumber(held);
  PDDocReplacePages(doc, number, other, 9, 1, false, nullptr, nullptr, nullptr, nullptr);
  expected[number] = 10;
  EXPECT_EQ(PDPageGetNumber(held), number);
  ExpectMapAgrees(doc);

  PDPage made = PDDocCreatePage(doc, 0, ASFixedRect{0, 792 << 16, 612 << 16, 0});
  EXPECT_EQ(PDPageGetNumber(made), 1);
  PDPageRelease(made);
  expected.insert(expected.begin() + 1, -1);
  ExpectMapAgrees(doc);
  PDPageRelease(held);

  std::string out = dir / "edited.pdf";
  hostfiles::SaveCopy(doc, out);
  EXPECT_EQ(PDDocGetNumPages(doc), static_cast<ASInt32>(expected.size()));
  ExpectMapAgrees(doc);
  PDDocClose(other);
  PDDocClose(doc);
  auto check = testsupport::Run({"qpdf", "--check", out});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  expected.erase(expected.begin() + 1);  // the new page has no text
  EXPECT_EQ(Order(out), expected);
}

// Counts that do not match the pages under them: the pages are what
// counts, and the written tree is right again.
TEST(PageMapTest, WrongCountsAreReadByThePages) {
  testsupport::TempDir dir;
  PDDoc doc = hostfiles::OpenPdf(Fixture(dir, "badcount"));
  EXPECT_EQ(PDDocGetNumPages(doc), 6);
  ExpectMapAgrees(doc);
  PDDocDeletePages(doc, 1, 1, nullptr, nullptr);
  EXPECT_EQ(PDDocGetNumPages(doc), 5);
  ExpectMapAgrees(doc);
  std::string out = dir / "counted.pdf";
  hostfiles::SaveCopy(doc, out);
  PDDocClose(doc);
  auto r = testsupport::Run({"qpdf", "--show-npages", out});
  EXPECT_EQ(r.out, "5\n");
  EXPECT_EQ(Order(out), (std::vector<int>{1, 1, 2, 3, 4}));
}

// Pages deleted one at a time from the last back, as a delete of every
// third page does, in a flat tree and in one of two nodes: after each the
// numbers and objects agree, and the file keeps the other pages in order.
TEST(PageMapTest, PagesDeletedOneByOneLeaveTheRestNumbered) {
  testsupport::TempDir dir;
  struct Case {
    std::string kind;
    int pages;
    std::vector<int> order;  // the "Page N" texts as the fixture has them
  };
  std::vector<int> flat;
  for (int i = 1; i <= 40; ++i) flat.push_back(i);
  for (const Case& c : {Case{"shared", 40, flat}, Case{"badcount", 0, {1, 2, 1, 2, 3, 4}}}) {
    SCOPED_TRACE(c.kind);
    PDDoc doc = hostfiles::OpenPdf(Fixture(dir, c.kind, c.pages));
    ASSERT_EQ(PDDocGetNumPages(doc), static_cast<ASInt32>(c.order.size()));
    std::vector<int> expected = c.order;
    for (int p = static_cast<int>(expected.size()) - 2; p >= 0; p -= 3) {
      PDDocDeletePages(doc, p, p, nullptr, nullptr);
      expected.erase(expected.begin() + p);
      ExpectMapAgrees(doc);
    }
    std::string out = dir / (c.kind + "-thinned.pdf");
    hostfiles::SaveCopy(doc, out);
    PDDocClose(doc);
    auto check = testsupport::Run({"qpdf", "--check", out});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(Order(out), expected);
  }
}

// The text of a page's content stream, as the map numbers the page.
std::string ContentOf(PDDoc doc, int index) {
  fz_context* ctx = host::Engine();
  PDPage page = PDDocAcquirePage(doc, index);
  pdf_obj* contents = pdf_dict_get(ctx, host::CosPdf(PDPageGetCosObj(page)), PDF_NAME(Contents));
  fz_buffer* buf = pdf_load_stream(ctx, contents);
  unsigned char* data = nullptr;
  size_t n = fz_buffer_storage(ctx, buf, &data);
  std::string text(reinterpret_cast<char*>(data), n);
  fz_drop_buffer(ctx, buf);
  PDPageRelease(page);
  return text;
}

// Pages and nodes in every shape a kid takes (no /Type, /Type and /Kids
// both, strings and comments that hold "/Type /Pages", escaped names,
// references for /Kids, a stream, deep and long dictionaries, an integer
// kid): each is a page or a node as the engine reads it, in tree order.
TEST(PageMapTest, EveryShapeOfKidIsAPageOrANodeAsWritten) {
  testsupport::TempDir dir;
  PDDoc doc = hostfiles::OpenPdf(Fixture(dir, "kinds"));
  ASSERT_EQ(PDDocGetNumPages(doc), 14);
  ExpectMapAgrees(doc);
  for (int i = 0; i < 14; ++i)
    EXPECT_NE(ContentOf(doc, i).find("(Page " + std::to_string(i + 1) + ")"), std::string::npos) << "page " << i + 1;
  PDDocClose(doc);
}

// Opening a document reads its page tree's nodes, not its pages: a page's
// dictionary is read when something reaches the page.
TEST(PageMapTest, PagesAreReadWhenReached) {
  constexpr int kPages = 30;
  testsupport::TempDir dir;
  PDDoc doc = hostfiles::OpenPdf(Fixture(dir, "shared", kPages));
  ASSERT_EQ(PDDocGetNumPages(doc), kPages);
  fz_context* ctx = host::Engine();
  // The one node's kids, as references (not followed).
  pdf_obj* kids = pdf_dict_getp(ctx, pdf_trailer(ctx, doc->doc), "Root/Pages/Kids");
  ASSERT_EQ(pdf_array_len(ctx, kids), kPages);
  auto isRead = [&](int index) {
    return pdf_get_xref_entry(ctx, doc->doc, pdf_to_num(ctx, pdf_array_get(ctx, kids, index)))->obj != nullptr;
  };
  for (int i = 0; i < kPages; ++i) EXPECT_FALSE(isRead(i)) << "page " << i + 1;
  // Reaching page 8's content reads page 8, and no other.
  EXPECT_NE(ContentOf(doc, 7).find("(Page 8)"), std::string::npos);
  EXPECT_TRUE(isRead(7));
  EXPECT_FALSE(isRead(8));
  ExpectMapAgrees(doc);
  PDDocClose(doc);
}

// The words of a page as a finder reads them, joined by spaces.
std::string Words(PDWordFinder finder, int page) {
  std::string out;
  PDWordFinderEnumWords(
      finder, page,
      [](PDWordFinder, PDWord word, ASInt32, void* data) -> ASBool {
        ASText text = ASTextNew();
        PDWordGetASText(word, 0, text);
        auto* s = static_cast<std::string*>(data);
        if (!s->empty()) *s += ' ';
        *s += ASTextGetEncoded(text, ASGetHostEncoding());
        ASTextDestroy(text);
        return true;
      },
      &out);
  return out;
}

// A finder asked again for a page gives its words as they are now: pages
// that moved or got other content are read again.
TEST(PageMapTest, WordsFollowPageChanges) {
  testsupport::TempDir dir;
  PDDoc doc = hostfiles::OpenPdf(Fixture(dir, "shared", 5));
  PDDoc other = hostfiles::OpenPdf(Fixture(dir, "shared", 30));
  PDWordFinder finder = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, 0, nullptr);
  EXPECT_EQ(Words(finder, 0), "Page 1");
  EXPECT_EQ(Words(finder, 0), "Page 1");
  PDDocReplacePages(doc, 0, other, 19, 1, false, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Words(finder, 0), "Page 20");
  PDDocMovePage(doc, PDBeforeFirstPage, 3);
  EXPECT_EQ(Words(finder, 0), "Page 4");
  EXPECT_EQ(Words(finder, 1), "Page 20");
  PDWordFinderDestroy(finder);
  PDDocClose(other);
  PDDocClose(doc);
}

// A tree listing a page twice: the object is a page at each place, as
// other readers show it, and the words of each page are those of the page
// the map calls by that number; the saved tree lists a copy for the second
// place, each page once.
TEST(PageMapTest, APageListedTwiceIsTwoPages) {
  testsupport::TempDir dir;
  PDDoc doc = hostfiles::OpenPdf(Fixture(dir, "repeated"));
  ASSERT_EQ(PDDocGetNumPages(doc), 4);
  ExpectMapAgrees(doc);
  PDWordFinder finder = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, 0, nullptr);
  EXPECT_EQ(Words(finder, 0), "Page 1");
  EXPECT_EQ(Words(finder, 2), "Page 1");
  EXPECT_EQ(Words(finder, 3), "Page 3");
  PDWordFinderDestroy(finder);
  // Deleting the first leaves the second.
  PDDocDeletePages(doc, 0, 0, nullptr, nullptr);
  ExpectMapAgrees(doc);
  std::string out = dir / "repeated-out.pdf";
  hostfiles::SaveCopy(doc, out);
  PDDocClose(doc);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out}).status, 0);
  EXPECT_EQ(Order(out), (std::vector<int>{2, 1, 3}));
}

// A page far down a chain of nodes is a page like the others, at any
// depth the file holds: its words are read, and either page is deleted,
// the saved tree holding the other with what it inherited.
TEST(PageMapTest, PagesAnyDepthDownAreReadAndEdited) {
  testsupport::TempDir dir;
  for (int depth : {100, 70000}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    std::string path = dir / ("deep" + std::to_string(depth) + ".pdf");
    ASSERT_EQ(testsupport::Run({"python3", testsupport::SourceDir() + "/tests/fixtures/scale_fixtures.py", "deep", path,
                                std::to_string(depth)})
                  .status,
              0);
    for (int drop : {0, 1}) {
      PDDoc doc = hostfiles::OpenPdf(path);
      ASSERT_EQ(PDDocGetNumPages(doc), 2);
      ExpectMapAgrees(doc);
      PDWordFinder finder = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, 0, nullptr);
      EXPECT_EQ(Words(finder, 1), "Page 2");
      PDWordFinderDestroy(finder);
      PDDocDeletePages(doc, drop, drop, nullptr, nullptr);
      std::string out = dir / ("deep-out" + std::to_string(drop) + ".pdf");
      hostfiles::SaveCopy(doc, out);
      PDDocClose(doc);
      auto check = testsupport::Run({"qpdf", "--check", out});
      EXPECT_EQ(check.status, 0) << check.out << check.err;
      EXPECT_EQ(Order(out), (std::vector<int>{drop == 0 ? 2 : 1}));
    }
  }
}

// Reading a page's words loads the page in the engine through the map;
// each load gives back every reference it takes, so a page object is held
// as often after many reads as before (held references outlive the
// document's close).
TEST(PageMapTest, LoadingPagesKeepsNoReference) {
  constexpr int kPages = 12;  // more than the finder keeps
  testsupport::TempDir dir;
  PDDoc doc = hostfiles::OpenPdf(Fixture(dir, "shared", kPages));
  std::vector<pdf_obj*> objects;
  std::vector<int> before;
  fz_context* ctx = host::Engine();
  for (int i = 0; i < kPages; ++i) {
    PDPage page = PDDocAcquirePage(doc, i);
    objects.push_back(pdf_resolve_indirect(ctx, host::CosPdf(PDPageGetCosObj(page))));
    PDPageRelease(page);
    before.push_back(pdf_obj_refs(ctx, objects.back()));
  }
  PDWordFinder finder = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, 0, nullptr);
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < kPages; ++i) EXPECT_EQ(Words(finder, i), "Page " + std::to_string(i + 1));
  PDWordFinderDestroy(finder);
  for (int i = 0; i < kPages; ++i)
    EXPECT_EQ(pdf_obj_refs(ctx, objects[static_cast<size_t>(i)]), before[static_cast<size_t>(i)]) << "page " << i + 1;
  PDDocClose(doc);
}

// The shapes of tests/fixtures/page_tree_shapes.py named, in `dir`.
std::string Shape(const testsupport::TempDir& dir, const std::string& name) {
  auto r =
      testsupport::Run({"python3", testsupport::SourceDir() + "/tests/fixtures/page_tree_shapes.py", dir.path(), name});
  EXPECT_EQ(r.status, 0) << r.err;
  return dir / (name + ".pdf");
}

using Looks = std::vector<std::string>;

// A page's look, "TEXT WxH rR": its words, the width and height of its
// media box and its rotation.
std::string LookText(const std::string& text, int width, int height, int rotate) {
  return text + " " + std::to_string(width) + "x" + std::to_string(height) + " r" + std::to_string(rotate);
}

// Each page's look as the host reads it.
Looks HostLooks(PDDoc doc) {
  Looks looks;
  PDWordFinder finder = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, 0, nullptr);
  for (int i = 0; i < PDDocGetNumPages(doc); ++i) {
    PDPage page = PDDocAcquirePage(doc, i);
    ASFixedRect box;
    PDPageGetMediaBox(page, &box);
    const int rotate = PDPageGetRotate(page);
    PDPageRelease(page);
    looks.push_back(LookText(Words(finder, i), (box.right - box.left) >> 16, (box.top - box.bottom) >> 16, rotate));
  }
  PDWordFinderDestroy(finder);
  return looks;
}

// Each page's look as poppler reads a file: pdfinfo's sizes and
// rotations, pdftotext's text page by page.
Looks PopplerLooks(const std::string& path) {
  auto info = testsupport::Run({"pdfinfo", "-f", "1", "-l", "100000", path});
  auto text = testsupport::Run({"pdftotext", path, "-"});
  std::vector<std::string> texts;
  for (size_t start = 0, end; (end = text.out.find('\f', start)) != std::string::npos; start = end + 1) {
    std::string t = text.out.substr(start, end - start);
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
    texts.push_back(t);
  }
  Looks looks;
  std::istringstream lines(info.out);
  std::string line;
  double width = 0, height = 0;
  while (std::getline(lines, line)) {
    int page = 0, rotate = 0;
    if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &page, &width, &height) == 3) continue;
    if (std::sscanf(line.c_str(), "Page %d rot: %d", &page, &rotate) != 2) continue;
    const size_t at = static_cast<size_t>(page - 1);
    looks.push_back(
        LookText(at < texts.size() ? texts[at] : "?", static_cast<int>(width), static_cast<int>(height), rotate));
  }
  return looks;
}

// One page object listed under two or three nodes, each giving it other
// resources (its text), boxes and rotation, the nodes as plain objects or
// in an object stream; invalid values inherited (a rotation /Foo, a box
// holding a string, resources that are a number) passed over for the
// root's, in a tree rewritten flat and in a regular one. Each page shows
// what its own place gives it, as poppler reads the file; so does every
// page of a copy saved after the last page (SECRET) is deleted.
TEST(PageMapTest, EachListingShowsWhatItsPlaceGivesIt) {
  const std::string alpha = "Look ALPHA 300x200 r90", bravo = "Look BRAVO 600x400 r0";
  struct Case {
    const char* shape;
    Looks looks;  // before the SECRET page, the last
    const char* secret;
  } cases[] = {
      {"looks-two", {alpha, bravo}, "SECRET 300x300 r0"},
      {"looks-three", {alpha, bravo, "Look CHARLIE 400x500 r180"}, "SECRET 300x300 r0"},
      {"looks-objstm", {alpha, bravo}, "SECRET 300x300 r0"},
      {"looks-invalid", {alpha, bravo}, "SECRET 300x300 r90"},
      {"looks-invalid-once", {alpha}, "SECRET 300x300 r90"},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    const std::string input = Shape(dir, c.shape);
    Looks all = c.looks;
    all.push_back(c.secret);
    EXPECT_EQ(PopplerLooks(input), all) << "the fixture as poppler reads it";
    PDDoc doc = hostfiles::OpenPdf(input);
    EXPECT_EQ(HostLooks(doc), all);
    ExpectMapAgrees(doc);
    PDDocDeletePages(doc, static_cast<ASInt32>(c.looks.size()), static_cast<ASInt32>(c.looks.size()), nullptr, nullptr);
    const std::string out = dir / (std::string(c.shape) + "-out.pdf");
    hostfiles::SaveCopy(doc, out);
    PDDocClose(doc);
    auto check = testsupport::Run({"qpdf", "--check", out});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(PopplerLooks(out), c.looks);
  }
}

// A page whose resources hold 100 KB directly, listed 20,000 times: every
// listing is a page, and all of them name one resources object instead of
// each holding its own copy; the saved file holds the 100 KB once. A small
// page listed 150,000 times in a file of 1 MB would make the program copy
// more than the file's size allows: the open refuses it with its reason.
TEST(PageMapTest, APageListedManyTimesSharesItsValuesOrIsRefused) {
  testsupport::TempDir dir;
  PDDoc doc = hostfiles::OpenPdf(Shape(dir, "many-20000"));
  constexpr int kPages = 20001;
  ASSERT_EQ(PDDocGetNumPages(doc), kPages);
  fz_context* ctx = host::Engine();
  int resources = 0;
  for (int i = 0; i + 1 < kPages; ++i) {
    pdf_obj* page = pdf_resolve_indirect(ctx, host::PageRef(doc, i));
    pdf_obj* res = pdf_dict_get(ctx, page, PDF_NAME(Resources));
    ASSERT_TRUE(pdf_is_indirect(ctx, res)) << "page " << i + 1 << " holds its resources itself";
    if (i == 0) resources = pdf_to_num(ctx, res);
    ASSERT_EQ(pdf_to_num(ctx, res), resources) << "page " << i + 1;
  }
  const std::string out = dir / "many-out.pdf";
  hostfiles::SaveCopy(doc, out);
  PDDocClose(doc);
  EXPECT_LT(std::filesystem::file_size(out), 4u << 20);
  auto pages = testsupport::Run({"qpdf", "--show-npages", out});
  EXPECT_EQ(pages.out, std::to_string(kPages) + "\n") << pages.err;

  const std::string refused = Shape(dir, "many-150000");
  ASErrorCode error = 0;
  try {
    PDDoc opened = hostfiles::OpenPdf(refused);
    PDDocClose(opened);
  } catch (const ASHostError& e) {
    error = e.code;
  }
  EXPECT_EQ(error, pdErrPageTreeTooLarge);
  EXPECT_NE(host::ErrorText(error).find("refused"), std::string::npos) << host::ErrorText(error);
}

}  // namespace
