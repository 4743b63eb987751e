// Page search on real files: the character-indexed page text and its hit
// boxes, separator pages of every kind written out as output documents,
// page labels from page text, and the bit set of reported positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "../PluginTestSupport.h"
#include "../document/PdfWords.h"
#include "TestSupport.h"
#include "TextMatch.h"
#include "common/ActivityLog.h"
#include "common/RegularExpression.h"
#include "common/Run.h"
#include "document/AcrobatDoc.h"
#include "document/Geometry.h"
#include "pageops/PagesBySearch.h"
#include "pageops/TextSearchExtractSettings.h"
#include "selection/PageLabelSearchSettings.h"
#include "selection/PageLabelsFromText.h"
#include "selection/PageRangeQueries.h"
#include "selection/RuleSearch.h"
#include "selection/SeparatorPages.h"
#include "selection/TextFinder.h"
#include "selection/XBitArray.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// ASFixed holds 16 fraction bits, so one point is 65536 and 1.5 becomes 98304. Rounding instead of
// cutting off keeps computed word edges from drifting downwards.
ASFixed Fx(double v) { return static_cast<ASFixed>(std::lround(v * 65536.0)); }
// Copies the text into a std::string before the temporary narrow string goes away.
std::string U8(const CStringW& s) { return std::string(static_cast<LPCSTR>(ToNarrow(s))); }

class PageSearchTest : public ::testing::Test {
 protected:
  // The fixture files are generated once for the whole suite, and tests work on copies made by
  // Open. The directory is a static pointer because this runs before any test object exists;
  // TearDownTestSuite deletes it.
  static void SetUpTestSuite() {
    fixtures = new TempDir;
    auto r = testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/search_fixtures.py", fixtures->path()});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void TearDownTestSuite() {
    delete fixtures;
    fixtures = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }

  // A private copy of a fixture, opened; the copy's bytes are checked to
  // be unchanged at the end of the test.
  CAcrobatDoc& Open(const std::string& name) {
    // The running number keeps copies apart when a test opens the same fixture more than once, as
    // "1-sizes.pdf" and "2-sizes.pdf".
    std::string path = dir / (std::to_string(++opened) + "-" + name);
    // The unnamed stream is closed at the end of this statement, so the bytes are on disk before
    // the next line reads them back as the reference.
    std::ofstream(path, std::ios::binary) << ReadFile(*fixtures / name);
    originals[path] = ReadFile(path);
    // Documents are held by pointer so that the reference returned here stays valid when a later
    // Open makes the vector grow. They stay open until TearDown, so a test may use several at
    // once.
    docs.emplace_back(std::make_unique<CAcrobatDoc>());
    EXPECT_TRUE(docs.back()->Open(ToWide(CStringA(path.c_str()))));
    return *docs.back();
  }
  void TearDown() override {
    // Closing comes before the comparison, so a write made on closing would be caught as well.
    // Tests therefore save their changes under other names.
    for (auto& d : docs) d->Close();
    for (auto& [path, bytes] : originals) EXPECT_EQ(ReadFile(path), bytes) << path << " changed";
  }

  // The page text of one page of a file, as pdftotext reads it, words
  // joined by single spaces.
  static std::string PdfPageText(const std::string& path, int page) {
    // Pages are 0-based in these tests and 1-based for pdftotext. The same number as first and
    // last limits the output to one page.
    std::string p = std::to_string(page + 1);
    auto r = testsupport::Run({"pdftotext", "-f", p, "-l", p, path, "-"});
    std::istringstream in(r.out);
    std::string word, out;
    while (in >> word) out += (out.empty() ? "" : " ") + word;
    return out;
  }

  // Every output document written as its own file with its ranges copied,
  // checked by qpdf, and described as "first-last[:name]" joined by "|";
  // every page's text must be the text of its source page.
  std::string WriteOutputs(CAcrobatDoc& source, const CGroupOfPageRangesArray& outputs) {
    CStringW sourcePath;
    source.GetFilePath(sourcePath);
    std::string src = U8(sourcePath);
    std::string description;
    for (INT_PTR g = 0; g < outputs.GetSize(); ++g) {
      const CGroupOfPageRanges& group = outputs[g];
      // The target is built range by range in group order, saved and closed before the outside
      // tools read it. The source pages are noted alongside, so page k of the output can be
      // compared with the page it came from.
      CAcrobatDoc target;
      EXPECT_TRUE(target.CreateNew());
      std::vector<int> pages;
      std::string ranges;
      for (INT_PTR r = 0; r < group.Ranges.GetSize(); ++r) {
        const CRangeOfPages& range = group.Ranges[r];
        EXPECT_TRUE(source.CopyRangeToDocument(target, range.StartPage, range.NumPages, range.Options, nullptr));
        // Lists each page from first to last, which fits forward ranges of step 1. An odd, even or
        // reversed range would need GetSourcePage here instead.
        for (int p = range.FirstPage; p <= range.LastPage; ++p) pages.push_back(p);
        ranges += (ranges.empty() ? "" : "+") + std::to_string(range.FirstPage) + "-" + std::to_string(range.LastPage);
      }
      // The page that CreateNew put in front has to go, or output page k would not match pages[k].
      EXPECT_TRUE(target.DeletePages(0, 0));  // the placeholder page
      std::string out = dir / ("out" + std::to_string(++written) + ".pdf");
      EXPECT_TRUE(target.SaveAs(ToWide(CStringA(out.c_str()))));
      target.Close();
      auto check = testsupport::Run({"qpdf", "--check", out});
      EXPECT_EQ(check.status, 0) << check.out << check.err;
      for (size_t k = 0; k < pages.size(); ++k)
        EXPECT_EQ(PdfPageText(out, static_cast<int>(k)), PdfPageText(src, pages[k])) << out << " page " << k;
      CStringA name;
      // The name is the "SearchText" property of the group. Without it the string stays empty and
      // the description has no colon part, as for pages before the first separator.
      group.Properties.Lookup("SearchText", name);
      description += (description.empty() ? "" : "|") + ranges + (name.IsEmpty() ? "" : ":" + std::string(name));
    }
    return description;
  }

  std::string Separate(const std::string& file, int type, double tolerance, const CTextQuery& query,
                       bool allowDuplicates = false) {
    // Opens a fresh copy on each call, so results do not depend on earlier calls in the same test.
    // The result reads like "2-4+5-5:NAME|6-7": "+" joins ranges within one output and "|" divides
    // outputs.
    CAcrobatDoc& doc = Open(file);
    CGroupOfPageRangesArray outputs;
    EXPECT_TRUE(GetSeparatorPageRanges(doc, outputs, type, tolerance, query, allowDuplicates));
    return WriteOutputs(doc, outputs);
  }

  static TempDir* fixtures;
  TempDir dir;
  std::map<std::string, std::string> originals;
  // Owns the opened documents for the length of the test; references handed out by Open point into
  // these objects.
  std::vector<std::unique_ptr<CAcrobatDoc>> docs;
  int written = 0;
  int opened = 0;
};

TempDir* PageSearchTest::fixtures = nullptr;

// ---------------------------------------------------------------------------
// The bit set

TEST(XBitArrayTest, BitsAreClearUntilSetAndRangesStopAtTheEnd) {
  // A new array already holds 65536 bits. Positions past the end, such as 65536 or 1000000, read
  // as clear instead of failing.
  CXBitArray bits;
  EXPECT_EQ(bits.GetBitCount(), 65536u);
  for (uint64_t i : {0ull, 65535ull, 65536ull, 1000000ull}) EXPECT_TRUE(bits.IsBitClear(i)) << i;
  // The arguments are first bit, count and value, so this sets bits 10 to 14. The loop starts at 8
  // and runs to 16 to catch an error of one at either end.
  bits.SetRange(10, 5, 1);
  for (uint64_t i = 8; i < 17; ++i) EXPECT_EQ(bits.IsBitClear(i), i < 10 || i > 14) << i;
  // Of the 100 bits asked for, the six from 65530 to 65535 exist and are set. The array neither
  // grows nor wraps round to bit 0.
  bits.SetRange(65530, 100, 1);
  for (uint64_t i = 65529; i < 65540; ++i) EXPECT_EQ(bits.IsBitClear(i), i < 65530 || i > 65535) << i;
  bits.SetRange(0, 0, 1);
  EXPECT_TRUE(bits.IsBitClear(0));
  // Clears bits 12 and 13 and must leave 14 set although it lies in the same byte.
  bits.SetRange(12, 2, 0);
  EXPECT_TRUE(bits.IsBitClear(12));
  EXPECT_FALSE(bits.IsBitClear(14));
  bits.ClearAll();
  EXPECT_TRUE(bits.IsBitClear(14));
  // Sizes are rounded up to whole bytes: 10 bits need 2 bytes, so 16 bits are usable.
  bits.Create(10);
  EXPECT_EQ(bits.GetByteSize(), 2u);
  EXPECT_EQ(bits.GetBitCount(), 16u);
}

// ---------------------------------------------------------------------------
// The page text and its hit boxes

struct Hit {
  int start, length;
  std::string text;
  ASFixedRect box;
};

// Callback for FindExpression that stores each match with one box around all its quads. The
// context must point to a vector of Hit, since the cast cannot check it.
void CollectHit(CAcrobatPage*, const TextMatch& match, const CStringW& matched, const CStringW&, const CStringW&,
                void* context) {
  ASFixedRect box{};
  for (size_t q = 0; q < match.Quads.size(); ++q) {
    ASFixedRect b;
    GetQuadBounds(match.Quads[q], b);
    // The first quad becomes the box itself. The zero rectangle it starts from is no part of the
    // match and must not be joined in, or the box could stretch to the page origin.
    if (q == 0) box = b;
    else UnionRects(box, b, box);
  }
  static_cast<std::vector<Hit>*>(context)->push_back(Hit{match.Start, match.Length, U8(matched), box});
}

TEST_F(PageSearchTest, PageTextIsIndexedCharacterByCharacterBeyondTheBasicPlane) {
  CAcrobatDoc& doc = Open("unicode.pdf");
  // The setting changes just the character that stands for a line end, a newline or a space. The
  // text keeps its length, so positions mean the same in both modes.
  for (bool lineEnds : {false, true}) {
    CTextFinder finder;
    finder.CountLineEnds = lineEnds;
    ASSERT_TRUE(finder.OpenDocument(doc.GetPDDoc(), WXE_XY_SORT));
    ASSERT_TRUE(finder.LoadPage(0));
    std::string expected = std::string("Привет Ελλάδα \xF0\x90\x8C\x80x Target one") + (lineEnds ? "\n" : " ") +
                           "Target two" + (lineEnds ? "\n" : " ");
    EXPECT_EQ(U8(finder.GetPageText()), expected);
    // The index has one entry per UTF-16 unit, not per visible character. The letter U+10300 takes
    // two units, so an index that counted it once would shift everything after it.
    ASSERT_EQ(finder.GetCharIndex().size(), static_cast<size_t>(finder.GetPageText().GetLength()));
    for (size_t i = 0; i < finder.GetCharIndex().size(); ++i) {
      const CWordCharIndex& e = finder.GetCharIndex()[i];
      // Entries without a word have no character to compare, so the check is limited to those that
      // belong to one.
      if (e.Word) {
        EXPECT_EQ(e.Char, finder.GetPageText()[static_cast<int>(i)]) << i;
      }
    }
    finder.ReleasePage(0);
  }
}

TEST_F(PageSearchTest, HitBoxesAgreeWithPdftotextAfterWideCharacters) {
  CAcrobatDoc& doc = Open("unicode.pdf");
  CStringW path;
  doc.GetFilePath(path);
  auto words = PdfWordsOfPage(U8(path), 0);
  CTextFinder finder;
  ASSERT_TRUE(finder.OpenDocument(doc.GetPDDoc(), WXE_XY_SORT));
  ASSERT_TRUE(finder.LoadPage(0));
  CRegularExpression regex;
  // "Target" stands on two lines and the other two alternatives occur once, which makes four hits.
  // The one after the wide character shows whether the boxes have shifted.
  ASSERT_TRUE(regex.CompileSearchTextW(u"Target|\U00010300x|Ελλάδα", true, true, false));
  std::vector<Hit> hits;
  CLocationFilterArray none;
  ASSERT_TRUE(finder.FindExpression(regex, 0, CollectHit, none, &hits));
  ASSERT_EQ(hits.size(), 4u);
  // pdftotext measures down from the top of the page, the hit boxes up from the bottom.
  // Subtracting from the page height of 792 points brings both to the same direction.
  double pageHeight = 792;
  for (const Hit& hit : hits) {
    const PdfWord* word = nullptr;
    // "Target" appears twice, so text alone does not settle which word belongs to a hit. The first
    // equal word is taken, and a later one replaces it if its lower edge lies within 5 points of
    // the hit's.
    for (const PdfWord& w : words)
      if (w.text == hit.text && (!word || std::fabs(pageHeight - w.yMax - hit.box.bottom / 65536.0) < 5)) word = &w;
    ASSERT_NE(word, nullptr) << hit.text;
    EXPECT_NEAR(hit.box.left / 65536.0, word->xMin, 1.0) << hit.text;
    EXPECT_NEAR(hit.box.right / 65536.0, word->xMax, 1.0) << hit.text;
    EXPECT_NEAR(pageHeight - hit.box.top / 65536.0, word->yMin, 1.0) << hit.text;
    EXPECT_NEAR(pageHeight - hit.box.bottom / 65536.0, word->yMax, 1.0) << hit.text;
  }
}

TEST_F(PageSearchTest, AreaFiltersCutMatchesIntoTheirInsideRuns) {
  CAcrobatDoc& doc = Open("unicode.pdf");
  auto words = PdfWordsOfPage(U8([&] {
                                CStringW p;
                                doc.GetFilePath(p);
                                return p;
                              }()),
                              0);
  // An area holding "Target" of the first line and nothing else of it.
  const PdfWord* target = nullptr;
  // The smallest yMin is the highest on the page, so this picks "Target" on the first line.
  for (const PdfWord& w : words)
    if (w.text == "Target" && (!target || w.yMin < target->yMin)) target = &w;
  ASSERT_NE(target, nullptr);
  CLocationFilterArray filters;
  // The rectangle is given as left, top, right, bottom with y counted from the bottom, so the
  // word's edges are turned over. One point of margin on each side keeps rounding from cutting off
  // its outer letters.
  filters.Add(CLocationFilter{true, ASFixedRect{Fx(target->xMin - 1), Fx(792 - target->yMin + 1), Fx(target->xMax + 1),
                                                Fx(792 - target->yMax - 1)}});
  CTextFinder finder;
  ASSERT_TRUE(finder.OpenDocument(doc.GetPDDoc(), WXE_XY_SORT));
  ASSERT_TRUE(finder.LoadPage(0));
  CRegularExpression regex;
  // The pattern is wider than the area on purpose: a match that is partly inside must be cut down
  // to its inside part, not dropped or reported whole.
  ASSERT_TRUE(regex.CompileSearchTextW(u"x Target one", true, true, false));
  std::vector<Hit> hits;
  ASSERT_TRUE(finder.FindExpression(regex, 0, CollectHit, filters, &hits));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].text, "Target ");  // the separator after an accepted character joins it
  // Excluding that area leaves the parts on either side: two runs.
  filters[0].Include = false;
  // The callback appends, so the earlier hit has to be removed before the second search is
  // counted.
  hits.clear();
  ASSERT_TRUE(finder.FindExpression(regex, 0, CollectHit, filters, &hits));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].text, "x ");
  // The space after "Target" follows a refused character and so joins neither run; that is why
  // this text has no leading space while the run before it keeps its trailing one.
  EXPECT_EQ(hits[1].text, "one");
}

TEST_F(PageSearchTest, RunawayPatternEndsTheSearchWithFalse) {
  // The page holds a long run of "a": a match found before the pattern
  // runs away is still reported, and the search still fails.
  struct Case {
    // The nested repeats can divide a run of "a" in exponentially many ways before finding that no
    // "b" or "c" follows. With "^a|" in front, the first "a" matches at once and the trouble
    // starts with the next search, so one hit is delivered before the failure.
    const char16_t* pattern;
    std::vector<std::string> hits;
  };
  const Case cases[] = {
      {u"(a+)+[bc]", {}},
      {u"^a|(a+)+[bc]", {"a"}},
  };
  CAcrobatDoc& doc = Open("runaway.pdf");
  for (const Case& c : cases) {
    CTextFinder finder;
    ASSERT_TRUE(finder.OpenDocument(doc.GetPDDoc(), WXE_XY_SORT));
    ASSERT_TRUE(finder.LoadPage(0));
    CRegularExpression regex;
    ASSERT_TRUE(regex.CompileW(c.pattern, 0));
    std::vector<Hit> hits;
    CLocationFilterArray none;
    // Hits may already have been reported when this returns false, so a caller has to look at the
    // result and not at the number of hits.
    EXPECT_FALSE(finder.FindExpression(regex, 0, CollectHit, none, &hits));
    std::vector<std::string> texts;
    for (const Hit& h : hits) texts.push_back(h.text);
    EXPECT_EQ(texts, c.hits) << U8(CStringW(c.pattern));
  }
}

// ---------------------------------------------------------------------------
// Separator pages

TEST_F(PageSearchTest, BlankPagesSeparateAndLeaveTheOutputs) {
  CTextQuery query;
  // The file has ten pages, and 3, 4 and 9 are missing from the result. Neighbouring separators
  // make no empty output between them, and a separator on the last page starts none after it.
  EXPECT_EQ(Separate("blank.pdf", kSeparatorBlank, 1e-9, query), "0-2|5-8");
}

TEST_F(PageSearchTest, AlmostBlankScansSeparateAtTheDefaultThresholdOnly) {
  CTextQuery query;
  // The white scan with specks is blank within 40/10000, not strictly; the
  // almost black scan is never blank.
  EXPECT_EQ(Separate("scans.pdf", kSeparatorAlmostBlank, 40 / 10000.0, query), "0-0|2-4");
  EXPECT_EQ(Separate("scans.pdf", kSeparatorBlank, 1e-9, query), "0-4");
}

TEST_F(PageSearchTest, TheQuickLookBeforeDrawingKeepsThePixelTestsAnswer) {
  // Pages without contents or with empty contents are settled before
  // drawing; invisible, white, tiny and off-crop-box text, and a scan of
  // specks or of near black, must give what the pixels say.
  std::string blankStrict;
  for (const char* file : {"blanktraps.pdf", "scans.pdf"}) {
    CAcrobatDoc& doc = Open(file);
    for (int i = 0; i < doc.GetPageCount(); ++i) {
      CAcrobatPage page;
      ASSERT_TRUE(doc.GetPage(page, i));
      double ratio = 0;
      ASSERT_TRUE(page.GetWhiteRatio(ratio)) << file << " page " << i;
      // The comparison is strictly greater, so tolerance 0 never calls a page blank: a fully white
      // page has a difference of 0, and 0 > 0 is false. That is why the strict test needs a small
      // value such as 1e-9.
      for (double tolerance : {0.0, 1e-9, 40 / 10000.0})
        EXPECT_EQ(page.IsBlank(tolerance), tolerance > std::fabs(1.0 - ratio))
            << file << " page " << i << " tolerance " << tolerance;
      // One letter per page and "|" after each file, so a wrong answer shows its place. The first
      // six pages of the traps file are blank, the seventh is not.
      blankStrict += page.IsBlankStrict() ? "B" : "-";
    }
    blankStrict += "|";
  }
  // Only what shows counts: the ordinary text and the scans hold ink.
  EXPECT_EQ(blankStrict, "BBBBBB-|-----|");
}

TEST_F(PageSearchTest, MatchingTextWithWholeWordsCaseAndArea) {
  CTextQuery query;
  query.Pattern = u"INVOICE";
  query.WholeWords = true;
  query.MatchCase = true;
  query.UseAreaFilter = true;  // the header band, view space (top-left origin)
  query.AreaLeft = Fx(0);
  query.AreaTop = Fx(0);
  query.AreaRight = Fx(612);
  query.AreaBottom = Fx(100);
  // Within the header band the word is found on pages 2 and 5. Here the matching page stays in the
  // output as its first page, and pages 0-1 form an output without a name.
  EXPECT_EQ(Separate("invoices.pdf", kSeparatorMatchingText, 0, query), "0-1|2-4:INVOICE|5-7:INVOICE");
  query.UseAreaFilter = false;
  query.IncludePagesBeforeFirstMatch = false;
  // Without the area, page 6 matches as well, so 5-7 splits into 5-5 and 6-7. Pages 0-1 vanish
  // because pages before the first match are no longer wanted.
  EXPECT_EQ(Separate("invoices.pdf", kSeparatorMatchingText, 0, query), "2-4:INVOICE|5-5:INVOICE|6-7:INVOICE");
  query.CombineIntoOneDocumentBasedOnText = true;
  // All three outputs bear the same text, so combining leaves one document with three ranges. The
  // ranges stay separate instead of becoming 2-7.
  EXPECT_EQ(Separate("invoices.pdf", kSeparatorMatchingText, 0, query), "2-4+5-5+6-7:INVOICE");
}

TEST_F(PageSearchTest, TextChangeInAHeaderBox) {
  CTextQuery query;
  query.AreaLeft = Fx(0);
  query.AreaTop = Fx(0);
  query.AreaRight = Fx(612);
  query.AreaBottom = Fx(80);
  // The header returns to Alpha on page 5. That is a change from the page before, so it opens a
  // third output; with combining, the pages join the first Alpha output and Beta stays second.
  EXPECT_EQ(Separate("headers.pdf", kSeparatorTextChange, 0, query),
            "0-2:Customer Alpha|3-4:Customer Beta|5-7:Customer Alpha");
  query.CombineIntoOneDocumentBasedOnText = true;
  EXPECT_EQ(Separate("headers.pdf", kSeparatorTextChange, 0, query), "0-2+5-7:Customer Alpha|3-4:Customer Beta");
}

TEST_F(PageSearchTest, PatternChange) {
  CTextQuery query;
  // Each page has an account number, but an output starts only where the matched text differs from
  // the page before. The name is the whole match, "Account 1001", not just the group in brackets.
  query.Pattern = u"Account (\\d+)";
  query.UseRegExp = true;
  EXPECT_EQ(Separate("accounts.pdf", kSeparatorPatternChange, 0, query),
            "0-1:Account 1001|2-4:Account 2002|5-5:Account 1001");
}

TEST_F(PageSearchTest, SizeChangeByDisplayedSize) {
  CTextQuery query;
  // 1 mm: legal, letter (separator), letter, landscape legal turned
  // upright (separator, named by its displayed size), letter 1 pt wider
  // (separator), letter (within 1 mm).
  EXPECT_EQ(Separate("sizes.pdf", kSeparatorSizeChange, 1 / 10000.0, query),
            "0-0:Size 216 by 356|1-2:Size 216 by 279|3-3:Size 216 by 356|4-5:Size 216 by 279");
  // Tolerance 0: every change counts and names are in whole points.
  EXPECT_EQ(Separate("sizes.pdf", kSeparatorSizeChange, 0, query),
            "0-0:Size 612 by 1008|1-2:Size 612 by 792|3-3:Size 612 by 1008|4-4:Size 613 by 792|5-5:Size 612 by 792");
}

TEST_F(PageSearchTest, StampsNameTheirOutputsAndNotesDoNot) {
  CAcrobatDoc& doc = Open("stamps.pdf");
  CStringW path;
  doc.GetFilePath(path);
  auto json = testsupport::Run({"qpdf", "--json", U8(path)}).out;
  // Makes sure the fixture holds both a stamp and a text note. Without a note in the file, the
  // result below could not show that notes give no names.
  ASSERT_NE(json.find("/Stamp"), std::string::npos);
  ASSERT_NE(json.find("/Text"), std::string::npos);
  CGroupOfPageRangesArray outputs;
  CTextQuery query;
  ASSERT_TRUE(GetSeparatorPageRanges(doc, outputs, kSeparatorStamp, 0, query, false));
  // The stamp's text is used as it stands, line break included, so code that builds file names
  // from it has to deal with "\r\n".
  EXPECT_EQ(WriteOutputs(doc, outputs), "0-1|2-4:Approved\r\nby Ann|5-6:Paid");
}

TEST_F(PageSearchTest, NoSeparatorGivesOneDocument) {
  CTextQuery query;
  query.Pattern = u"nowhere";
  EXPECT_EQ(Separate("headers.pdf", kSeparatorMatchingText, 0, query), "0-7");
}

TEST_F(PageSearchTest, OnePageBeforeTheFirstSeparatorIsKept) {
  CTextQuery query;
  // The first separator is page 1: page 0 alone forms the leading output.
  query.Pattern = u"Size page [1-9]";
  query.UseRegExp = true;
  EXPECT_EQ(Separate("sizes.pdf", kSeparatorMatchingText, 0, query),
            "0-0|1-1:Size page 1|2-2:Size page 2|3-3:Size page 3|4-4:Size page 4|5-5:Size page 5");
  query.ExcludeSeparatorPages = true;
  query.Pattern = u"Size page [2]";
  // Page 2 is left out of the outputs but still gives its text as the name of the pages that
  // follow it.
  EXPECT_EQ(Separate("sizes.pdf", kSeparatorMatchingText, 0, query), "0-1|3-5:Size page 2");
}

TEST_F(PageSearchTest, ExcludedSeparatorsOnNeighbouringPagesRepeatTheFollowingPages) {
  CTextQuery query;
  query.Pattern = u"Size page [45]";
  query.UseRegExp = true;
  query.ExcludeSeparatorPages = true;
  // Otherwise the pages ahead of the first separator would form an output too and hide what the
  // neighbouring separators do.
  query.IncludePagesBeforeFirstMatch = false;
  // Separators 4 and 5 have nothing between them: no document there; the
  // pages after 5 come twice, named by 5 and then 4. Here none follow 5.
  EXPECT_EQ(Separate("sizes.pdf", kSeparatorMatchingText, 0, query), "");
  query.Pattern = u"Size page [34]";
  EXPECT_EQ(Separate("sizes.pdf", kSeparatorMatchingText, 0, query), "5-5:Size page 4|5-5:Size page 3");
}

TEST_F(PageSearchTest, KeywordsNameTheirOutputsWithAndWithoutDuplicates) {
  // "A" and "B" on page 5, "C" twice on page 9, "A" on page 10.
  CTextQuery query;
  // The pattern holds one keyword per line. Both kinds of line end divide it, blank lines are
  // skipped and the spaces round "C" are trimmed, which leaves A, B and C.
  query.Pattern = u"A\r\nB\n\n  C  \n";
  query.WholeWords = true;
  // Without duplicates, page 5 starts one output, named A although B is there too. Combining then
  // joins 5-8 with 10-11, since both are named A. With duplicates, 5-8 is written for B as well as
  // for A, and just the A copy joins 10-11.
  struct Case {
    bool duplicates, combine;
    const char* outputs;
  } cases[] = {
      {false, false, "0-4|5-8:A|9-9:C|10-11:A"},
      {false, true, "0-4|5-8+10-11:A|9-9:C"},
      // B and A both open page 5: its pages come once per keyword, the last
      // found first; C found twice on page 9 still names one output.
      {true, false, "0-4|5-8:B|5-8:A|9-9:C|10-11:A"},
      {true, true, "0-4|5-8:B|5-8+10-11:A|9-9:C"},
  };
  for (const Case& c : cases) {
    query.CombineIntoOneDocumentBasedOnText = c.combine;
    EXPECT_EQ(Separate("keywords.pdf", kSeparatorKeywords, 0, query, c.duplicates), c.outputs)
        << c.duplicates << c.combine;
  }
  // Case counts when asked: no page holds a lower-case "c" word.
  query.Pattern = u"c";
  query.MatchCase = true;
  EXPECT_EQ(Separate("keywords.pdf", kSeparatorKeywords, 0, query), "0-11");
}

// Keeps the number of quads instead of a box, because the keyword test checks how many characters
// have a place on the page.
struct KeywordHit {
  std::string text, value;
  int start, length;
  size_t quads;
};

// Callback for FindKeywords: stores the matched text together with the value registered for its
// keyword. The context must be a vector of KeywordHit.
void CollectKeyword(CAcrobatPage*, const TextMatch& match, const CStringW& matched, const CStringW& value,
                    const CStringW&, void* context) {
  static_cast<std::vector<KeywordHit>*>(context)->push_back(
      KeywordHit{U8(matched), U8(value), match.Start, match.Length, match.Quads.size()});
}

TEST_F(PageSearchTest, KeywordSearchReportsEachPlaceOnce) {
  CAcrobatDoc& doc = Open("keyphrases.pdf");
  struct Case {
    int page;
    std::vector<const char16_t*> keywords;
    bool wholeWords, matchCase, wholeLines;
    std::vector<std::string> hits;
  } cases[] = {
      // The longer keyword wins the place; one starting inside it is dropped.
      {0, {u"york", u"new york"}, true, false, false, {"new york"}},
      {0, {u"  new   york "}, true, false, false, {"new york"}},
      // A number inside a longer one is no whole word.
      {1, {u"5"}, true, false, false, {"5"}},
      {1, {u"5"}, false, false, false, {"5", "5", "5"}},
      {2, {u"ab"}, true, false, false, {"ab"}},
      {2, {u"ab"}, false, false, false, {"ab", "ab", "ab"}},
      // Letters of any script join a word; a punctuation mark does not.
      {3, {u"ab"}, true, false, false, {"ab"}},
      {4, {u"red"}, true, true, false, {"red"}},
      {4, {u"red"}, true, false, false, {"Red", "RED", "red"}},
      {5, {u"total"}, true, false, true, {"Total"}},
      // Lower case keeps every position: the hit is the word itself.
      {6, {u"xyz"}, true, false, false, {"xyz"}},
      {6, {u"\u0130STANBUL"}, true, false, false, {"\u0130stanbul"}},
      {8, {u"anything"}, false, false, false, {}},
  };
  for (const Case& c : cases) {
    CTextFinder finder;
    for (const char16_t* k : c.keywords) finder.AddKeyword(k, u"value");
    finder.WholeWords = c.wholeWords;
    finder.MatchCase = c.matchCase;
    finder.MatchWholeLines = c.wholeLines;
    // Whole-line matching is tested with line ends kept as newlines; with this off, a line end in
    // the page text is a space like the one between words.
    finder.CountLineEnds = c.wholeLines;
    ASSERT_TRUE(finder.OpenDocument(doc.GetPDDoc(), WXE_XY_SORT));
    std::vector<KeywordHit> hits;
    // Unlike FindExpression above, no LoadPage call comes first: this loads the page itself and
    // releases it again, which the empty page text at the end of the loop confirms.
    EXPECT_TRUE(finder.FindKeywords(c.page, CollectKeyword, &hits));
    std::vector<std::string> texts;
    for (const KeywordHit& h : hits) {
      texts.push_back(h.text);
      EXPECT_EQ(h.value, "value");
      // Every character but the space between words has its quad.
      size_t spaces = static_cast<size_t>(std::count(h.text.begin(), h.text.end(), ' '));
      // For "new york" the length is 8, with 7 quads and one space. The reported length is used
      // rather than the size of the UTF-8 text, where a letter such as U+0130 takes two bytes.
      EXPECT_EQ(h.quads + spaces, static_cast<size_t>(h.length)) << h.text;
    }
    EXPECT_EQ(texts, c.hits) << "page " << c.page << " keyword " << U8(c.keywords[0]);
    EXPECT_TRUE(finder.GetPageText().IsEmpty());  // the page was released
  }
  // Texts on the exclusion list are not reported.
  CTextFinder finder;
  finder.AddKeyword(u"alpha", u"");
  finder.UseExclusionList = true;
  // The search ignores case here but the exclusion does not: listing "Alpha" still lets "alpha"
  // through.
  finder.ExcludedTexts.SetAt(u"Alpha", u"");
  ASSERT_TRUE(finder.OpenDocument(doc.GetPDDoc(), WXE_XY_SORT));
  std::vector<KeywordHit> hits;
  EXPECT_TRUE(finder.FindKeywords(7, CollectKeyword, &hits));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].text, "alpha");
  // A page that cannot be loaded ends the search false; the finder goes on.
  hits.clear();
  // There is no page 99, and the next call has no callback. Both return false, and the last search
  // shows that neither spoils the finder for later use.
  EXPECT_FALSE(finder.FindKeywords(99, CollectKeyword, &hits));
  EXPECT_FALSE(finder.FindKeywords(7, nullptr, &hits));
  EXPECT_TRUE(finder.FindKeywords(7, CollectKeyword, &hits));
  EXPECT_EQ(hits.size(), 1u);
}

TEST_F(PageSearchTest, RunawaySeparatorPatternFails) {
  CAcrobatDoc& doc = Open("runaway.pdf");
  CTextQuery query;
  query.Pattern = u"(a+)+[bc]";
  query.UseRegExp = true;
  CGroupOfPageRangesArray outputs;
  EXPECT_FALSE(GetSeparatorPageRanges(doc, outputs, kSeparatorMatchingText, 0, query, false));
  // A failed search leaves no outputs behind, so a caller cannot take a half-finished division for
  // a complete one.
  EXPECT_EQ(outputs.GetSize(), 0);
  query.Pattern = u"([";
  EXPECT_FALSE(GetSeparatorPageRanges(doc, outputs, kSeparatorMatchingText, 0, query, false));
  EXPECT_FALSE(GetSeparatorPageRanges(doc, outputs, 8, 0, query, false));
}

TEST(SeparatorRangeTest, RangesOutsideTheDocumentAreRefusedAndNamesCombine) {
  CGroupOfPageRangesArray outputs;
  // The arguments are first and last page and the page count, 0-based and inclusive. A negative
  // start, a last page before the first and a last page of 10 in a ten-page document are refused.
  EXPECT_FALSE(AddSeparatorRange(outputs, -1, 2, 10, "a", false));
  EXPECT_FALSE(AddSeparatorRange(outputs, 3, 2, 10, "a", false));
  EXPECT_FALSE(AddSeparatorRange(outputs, 3, 10, 10, "a", false));
  EXPECT_TRUE(AddSeparatorRange(outputs, 0, 1, 10, "a", true));
  EXPECT_TRUE(AddSeparatorRange(outputs, 2, 3, 10, "b", true));
  EXPECT_TRUE(AddSeparatorRange(outputs, 4, 5, 10, "a", true));
  // Outputs without a name are not combined, even with each other. Two ranges under "a", one under
  // "b" and two nameless ones therefore make four outputs.
  EXPECT_TRUE(AddSeparatorRange(outputs, 6, 6, 10, "", true));
  EXPECT_TRUE(AddSeparatorRange(outputs, 7, 7, 10, "", true));
  ASSERT_EQ(outputs.GetSize(), 4);
  EXPECT_EQ(outputs[0].Ranges.GetSize(), 2);
}

// ---------------------------------------------------------------------------
// Page labels from page text

std::string Labels(const std::string& path) {
  auto r = testsupport::Run({"qpdf", "--json", "--json-key=pagelabels", path});
  std::string out;
  // In qpdf's JSON the label prefix "/P" is a string marked with "u:". The group captures what
  // follows the mark, so the results compare as plain label texts.
  for (const auto& label : testsupport::RegexFindAll(r.out, R"re("/P": "u:([^"]*)")re"))
    out += (out.empty() ? "" : "|") + label[1];
  return out;
}

TEST_F(PageSearchTest, PageLabelsFromTextInAFooterArea) {
  // Removing spaces works on the finished label, prefix included: "P " with "12 B" gives "P12B".
  // With the option off, the same text keeps its space, as in "A-12 B".
  struct Case {
    const char* prefix;
    bool removeSpaces, append;
    const char* labels;
  } cases[] = {
      {"A-", false, false, "A-12|A-12 B"},
      {"P ", true, false, "P12|P12B"},
  };
  for (const Case& c : cases) {
    // A fresh copy per row keeps labels set by the first row out of the second.
    CAcrobatDoc& doc = Open("labels.pdf");
    CPageLabelSearchSettings settings;
    settings.Pattern = u"\\d+( B)?";
    // The y values count down from the top of the page, so 700 to 792 is the strip at the bottom
    // of a letter page.
    settings.Areas.Add(ASFixedRect{Fx(250), Fx(700), Fx(400), Fx(792)});
    settings.Prefix = ToWide(CStringA(c.prefix));
    settings.RemoveSpaces = c.removeSpaces;
    settings.AppendToExisting = c.append;
    CStringArrayW missing;
    int labelled = 0;
    ASSERT_TRUE(SearchDocumentText(doc, settings, missing, labelled));
    EXPECT_EQ(labelled, 2);
    ASSERT_EQ(missing.GetSize(), 1);
    // Pages without a label are reported by 1-based number with the reason, and the search still
    // succeeds as a whole.
    EXPECT_EQ(U8(missing[0]), "3 (search area is blank)");
    std::string out = dir / "labelled.pdf";
    ASSERT_TRUE(doc.SaveAs(ToWide(CStringA(out.c_str()))));
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", out}).status, 0);
    EXPECT_EQ(Labels(out), c.labels) << c.prefix;
  }
}

TEST_F(PageSearchTest, PageLabelSearchFailsOnARunawayOrBadPattern) {
  CAcrobatDoc& doc = Open("runaway.pdf");
  CPageLabelSearchSettings settings;
  CStringArrayW missing;
  int labelled = 0;
  // This pattern does not compile, while the next one compiles but runs away on this file. Both
  // have to come back as false.
  settings.Pattern = u"([";
  EXPECT_FALSE(SearchDocumentText(doc, settings, missing, labelled));
  settings.Pattern = u"(a+)+[bc]";
  EXPECT_FALSE(SearchDocumentText(doc, settings, missing, labelled));
}

}  // namespace

namespace {

TEST_F(PageSearchTest, EqualPartsWithAShorterLastOne) {
  CAcrobatDoc& doc = Open("blank.pdf");
  CGroupOfPageRangesArray outputs;
  // A part size of 0 pages could never get through the document and is refused.
  EXPECT_FALSE(GetEqualPageRanges(doc, outputs, 0, 3));
  // Ten pages in parts of three leave one page over, which becomes the short last part 9-9.
  ASSERT_TRUE(GetEqualPageRanges(doc, outputs, 3, 3));
  EXPECT_EQ(WriteOutputs(doc, outputs), "0-2|3-5|6-8|9-9");
  // The same array is passed again and the result is 0-9 alone, so the call replaces old outputs
  // instead of adding to them. A part larger than the document is cut at the last page.
  ASSERT_TRUE(GetEqualPageRanges(doc, outputs, 100, 3));
  EXPECT_EQ(WriteOutputs(doc, outputs), "0-9");
}

}  // namespace

// ---------------------------------------------------------------------------
// Rule searches, and deleting and extracting pages by search

namespace {

TEST_F(PageSearchTest, RuleSearchesKeepToTheirPagesAndStopOnMatch) {
  CAcrobatDoc& doc = Open("search.pdf");
  CTextSearchRuleArray rules;
  CTextSearchRule first, second;
  first.RegExp = u"alpha";
  first.UseRegExp = false;
  first.StopSearchOnMatch = true;
  // UseRegExp is not set for this rule, yet "nothing" is found through the alternation, so rules
  // are regular expressions unless told otherwise.
  second.RegExp = u"beta|nothing";
  rules.Add(first);
  rules.Add(second);
  ASSERT_TRUE(SearchPagesByTextRules(doc, rules, false));
  std::string pages;
  // Hits are stored in the rules themselves. The string lists the page of each hit and closes each
  // rule with "|", so order and repeats both count.
  for (INT_PTR r = 0; r < rules.GetSize(); ++r) {
    for (INT_PTR h = 0; h < rules[r].Hits.GetSize(); ++h) pages += std::to_string(rules[r].Hits[h].Page) + ",";
    pages += "|";
  }
  // alpha on 0 and twice on 2 (stopping keeps the later rule off pages 0
  // and 2, not the rule's own second hit); the second rule finds "nothing"
  // on page 1 and never reaches "beta" on page 2.
  EXPECT_EQ(pages, "0,2,2,|1,|");
}

TEST_F(PageSearchTest, FindPagesListsAllHitsAndDistinctPages) {
  CAcrobatDoc& doc = Open("search.pdf");
  CDWordArray all, distinct;
  // The list mixes line ends and has blank lines, yet holds two terms. Page 2 reads "alpha beta
  // alpha" and gives three hits, so "all" repeats it while "distinct" names it once.
  ASSERT_TRUE(FindPagesByTextSearchAll(doc, u"alpha\r\n\r\n   \nbeta\r", false, false, false, true, all, distinct));
  std::string a, d;
  for (INT_PTR i = 0; i < all.GetSize(); ++i) a += std::to_string(all[i]) + " ";
  for (INT_PTR i = 0; i < distinct.GetSize(); ++i) d += std::to_string(distinct[i]) + " ";
  EXPECT_EQ(a, "0 2 2 2 ");
  EXPECT_EQ(d, "0 2 ");
  // A list of blank lines holds no term at all, and that is a failure rather than a search that
  // finds nothing.
  EXPECT_FALSE(FindPagesByTextSearch(doc, u"\r\n  \n", false, false, false, true, distinct));
}

TEST_F(PageSearchTest, DeleteAndExtractBySearchKeepTheSourceFile) {
  CTextSearchExtractSettings settings;
  settings.SearchList = u"alpha";
  unsigned count = 0;
  {
    CAcrobatDoc& doc = Open("search.pdf");
    ASSERT_TRUE(DeletePagesBySearch(doc, settings, count));
    // The count is of pages, not hits: page 2 holds "alpha" twice but is deleted once. The two
    // pages left move up to 0 and 1.
    EXPECT_EQ(count, 2u);
    std::string out = dir / "deleted.pdf";
    ASSERT_TRUE(doc.SaveAs(ToWide(CStringA(out.c_str()))));
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", out}).status, 0);
    EXPECT_EQ(PdfPageText(out, 0), "nothing here");
    EXPECT_EQ(PdfPageText(out, 1), "plain");
  }
  // Extraction with an empty prefix and suffix beside the source, allowed
  // to overwrite: the extract is made unique rather than replace the source.
  settings.Prefix.Empty();
  settings.OverwriteExistingFiles = true;
  settings.SearchList = u"alpha\nbeta";
  CAcrobatDoc& doc = Open("search.pdf");
  CRun run;
  ASSERT_TRUE(ExtractPagesBySearchToFile(run, doc, settings, count));
  EXPECT_EQ(count, 2u);
  CStringW sourcePath;
  doc.GetFilePath(sourcePath);
  std::string source = U8(sourcePath);
  // Cuts off ".pdf" and adds the number, so "2-search.pdf" gives "2-search (1).pdf". TearDown then
  // checks that the source itself was not written over.
  std::string extract = source.substr(0, source.size() - 4) + " (1).pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", extract}).status, 0);
  EXPECT_EQ(PdfPageText(extract, 0), "alpha one");
  EXPECT_EQ(PdfPageText(extract, 1), "alpha beta alpha");
  // The extract's bookmarks are those of its pages.
  auto outline = testsupport::Run({"qpdf", "--json", "--json-key=outlines", extract}).out;
  EXPECT_NE(outline.find("Chapter 1"), std::string::npos);
  // Chapter 2 has no place among the extracted pages, so its bookmark must not be carried over.
  EXPECT_EQ(outline.find("Chapter 2"), std::string::npos);
  EXPECT_NE(outline.find("Chapter 3"), std::string::npos);
  CStringW output;
  EXPECT_FALSE(settings.GetOutputPath(u"search", output));
}

TEST_F(PageSearchTest, RunawayPatternDeletesNothing) {
  CAcrobatDoc& doc = Open("runaway.pdf");
  CTextSearchExtractSettings settings;
  settings.SearchList = u"(a+)+[bc]";
  settings.UseRegex = true;
  unsigned count = 0;
  EXPECT_FALSE(DeletePagesBySearch(doc, settings, count));
  // The search must finish before the first page goes: when it fails, the document still has both
  // pages.
  EXPECT_EQ(doc.GetPageCount(), 2);
}

TEST_F(PageSearchTest, FindTextOnPageStopsAtTheLastPage) {
  CAcrobatDoc& doc = Open("search.pdf");
  CSearchStringArray terms;
  CSearchString term;
  term.Pattern = u"alpha";
  term.UserValue = 7;
  terms.Add(term);
  CFindTextEntryWArray hits;
  // The end page 100 lies far past the document and is cut to the last page instead of failing.
  // The three hits are one on page 0 and two on page 2, each carrying the UserValue of its term.
  ASSERT_TRUE(FindTextOnPage(doc, 0, 100, nullptr, false, terms, hits));
  ASSERT_EQ(hits.GetSize(), 3);
  EXPECT_EQ(hits[2].Page, 2);
  EXPECT_EQ(hits[2].UserValue, 7);
}

}  // namespace

namespace {

// The last-page pattern may be left out, since it matters just for the target that spans from a
// first to a last match. Both patterns are regular expressions.
CRangeOfPages QueryRange(int target, const char16_t* first, const char16_t* last = u"") {
  CRangeOfPages range;
  range.Query.Enable = true;
  range.Query.Target = target;
  range.Query.FirstPageQuery.Pattern = first;
  range.Query.FirstPageQuery.UseRegExp = true;
  range.Query.LastPageQuery.Pattern = last;
  range.Query.LastPageQuery.UseRegExp = true;
  return range;
}

TEST_F(PageSearchTest, PageRangeQueriesBecomePlainRanges) {
  // A single-page query stops at the first match, page 2, while a set gives a range for each
  // match. In the third row the range opens on page 0 and closes on page 2. Page 5 has Account
  // 1001 again, but no Account 2002 follows it, so it adds no range.
  struct Case {
    CRangeOfPages range;
    const char* ranges;
  } cases[] = {
      {QueryRange(kQueryTargetSinglePage, u"Account 2002"), "2-2"},
      {QueryRange(kQueryTargetSetOfPages, u"Account 2002"), "2-2+3-3+4-4"},
      {QueryRange(kQueryTargetPageRanges, u"Account 1001", u"Account 2002"), "0-2"},
      // A page matching both queries is a range of its own.
      {QueryRange(kQueryTargetPageRanges, u"Account", u"statement"), "0-0+1-1+2-2+3-3+4-4+5-5"},
      {QueryRange(kQueryTargetSetOfPages, u"nowhere"), ""},
  };
  for (Case& c : cases) {
    CAcrobatDoc& doc = Open("accounts.pdf");
    CGroupOfPageRangesArray outputs;
    CGroupOfPageRanges group;
    group.Ranges.Add(c.range);
    outputs.Add(group);
    // Works on the array in place: the query ranges are replaced by plain ones, which WriteOutputs
    // can then copy like separator results.
    ASSERT_TRUE(ResolvePageRangeQueries(doc, outputs, 0, -1));
    EXPECT_EQ(WriteOutputs(doc, outputs), c.ranges) << c.ranges;
  }
}

}  // namespace
