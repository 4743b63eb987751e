// The page-range grammar: its items in both readers, bad input in both, a
// random sweep, and the page-range dialog driven by the responder and
// written to a PNG file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "DialogIds.h"
#include "TestSupport.h"
#include "selection/PageRangeGrammar.h"
#include "win/RenderWindow.h"
#include "win/Responder.h"

namespace {

// Source pages (1-based) of the ranges in order on a document of n pages;
// a query range shows as its pattern in brackets.
std::string Pages(const CRangeOfPagesList& ranges, int n) {
  // Ranges are joined by commas and the pages inside one by blanks, so "1,4 5" means two ranges.
  std::string out;
  for (INT_PTR k = 0; k < ranges.GetSize(); ++k) {
    const CRangeOfPages& r = ranges[k];
    if (!out.empty()) out += ",";
    if (r.Query.Enable) {
      out += (r.Query.FirstPageQuery.UseRegExp ? "re[" : "[") +
             std::string(ToNarrow(r.Query.FirstPageQuery.Pattern).GetString()) + "]";
      continue;
    }
    // `i` is the position inside the range, not a page. `GetSourcePage` gives the zero-based page
    // there, in reading order, and a negative value past the end, which is the loop's way out.
    for (int i = 0;; ++i) {
      int p = r.GetSourcePage(i, n);
      if (p < 0) break;
      out += (i ? " " : "") + std::to_string(p + 1);
    }
  }
  return out;
}

std::string Import(const std::string& line, bool* ok = nullptr, CStringArrayW* errorsOut = nullptr) {
  // The ranges come back even when the parse fails, because the tests check that items before a
  // bad one survive. Pages are always worked out for a document of 10.
  CRangeOfPagesList ranges;
  CStringArrayW errors;
  bool result = ParsePageRanges(ranges, ToWide(CStringA(std::string(line))), u",", errors);
  if (ok) *ok = result;
  if (errorsOut) errorsOut->Copy(errors);
  return Pages(ranges, 10);
}

class PageRangeGrammarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    win::responder::Clear();
    // The import defaults are not tied to an object and one test turns them on, so they are reset
    // here before each test.
    SetPageRangeImportDefaults(false, false);
  }
  void TearDown() override { win::responder::Clear(); }
};

TEST_F(PageRangeGrammarTest, ItemsOfBothReaders) {
  // `L` counts from the end: on 10 pages "3-1L" runs from the third last page, 8, to the last, 10.
  // `E` keeps the even pages and `D` the odd ones. The readers differ in places: "5L" is page 6 in
  // the import but 5 in the dialog, an unclosed quotation mark passes only in the dialog, and
  // `Regex=` works only in the import.
  struct Case {
    const char* text;
    const char* imported;  // nullptr: the import fails
    const char* entered;   // nullptr: the dialog fails
  } cases[] = {
      {"1, 4-8, 10", "1,4 5 6 7 8,10", "1,4 5 6 7 8,10"},
      {"8-4", "8 7 6 5 4", "8 7 6 5 4"},
      {"1-10E", "2 4 6 8 10", "2 4 6 8 10"},
      {"1-10D", "1 3 5 7 9", "1 3 5 7 9"},
      {"3-1L", "8 9 10", "8 9 10"},
      {"1-3L", "10 9 8", "10 9 8"},
      {"2-1L", "9 10", "9 10"},
      {"1 - 5", "1 2 3 4 5", "1 2 3 4 5"},
      {"5L", "6", "5"},
      {"\"Total\"", "[Total]", "[Total]"},
      {"'Total'", "[Total]", "[Total]"},
      {"'Total", nullptr, "[Total]"},
      {"\"Total", nullptr, "[Total]"},
      {"Regex=\\d+ of", "re[\\d+ of]", nullptr},
      {"0", nullptr, nullptr},
      {"0-5", nullptr, nullptr},
      {"5-0", nullptr, nullptr},
      {"1-5X", nullptr, nullptr},
      {"\"\"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    bool ok = false;
    std::string got = Import(c.text, &ok);
    EXPECT_EQ(ok, c.imported != nullptr) << c.text;
    if (c.imported) {
      EXPECT_EQ(got, c.imported) << c.text;
    }

    CDialogEnterPageRanges dialog;
    std::string items = c.text;
    bool all = true;
    size_t from = 0;
    // The dialog's reader takes one item per call, so the text is split at commas here. `<=` lets
    // an empty item after a final comma through; without a further comma, `from` becomes size + 1
    // and the loop ends.
    while (all && from <= items.size()) {
      size_t comma = items.find(',', from);
      if (comma == std::string::npos) comma = items.size();
      all = ParsePageRangeEntry(dialog, ToWide(CStringA(items.substr(from, comma - from))));
      from = comma + 1;
    }
    EXPECT_EQ(all, c.entered != nullptr) << c.text;
    if (c.entered) {
      EXPECT_EQ(Pages(dialog.OutputDocument.Ranges, 10), c.entered) << c.text;
    }
  }

  // Quotation marks protect a separator in the import only.
  bool ok = false;
  EXPECT_EQ(Import("1, \"a,b\", 3", &ok), "1,[a,b],3");
  EXPECT_TRUE(ok);
  CDialogEnterPageRanges dialog;
  EXPECT_TRUE(ParsePageRangeEntry(dialog, u"\"a"));
  // Split at the comma, the quoted item falls into two halves: the first passes as an unclosed
  // quotation, the second starts with a plain letter and is refused.
  EXPECT_FALSE(ParsePageRangeEntry(dialog, u"b\""));
  EXPECT_EQ(Pages(dialog.OutputDocument.Ranges, 10), "[a]");

  CStringArrayW errors;
  // A failure leaves two messages, first the cause and then the item's number and text, while the
  // range read before it stays.
  EXPECT_EQ(Import("1,-5x", &ok, &errors), "1");
  EXPECT_FALSE(ok);
  ASSERT_EQ(errors.GetSize(), 2);
  EXPECT_EQ(errors[0], CStringW(u"Invalid character encountered in the page range description."));
  EXPECT_EQ(errors[1], CStringW(u"One of the pages (or page ranges) is not correctly specified. Please check item "
                                u"number 2 (-5x)."));
  // Blank input fails without a message. `Copy` replaces the array's content, so the two messages
  // from the call above are gone.
  EXPECT_EQ(Import("   ", &ok, &errors), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(errors.GetSize(), 0);

  // The import's defaults for quoted and pattern items.
  SetPageRangeImportDefaults(true, true);
  CRangeOfPagesList ranges;
  ASSERT_TRUE(ParsePageRanges(ranges, u"\"Total\";Regex=a+", u";", errors));
  ASSERT_EQ(ranges.GetSize(), 2);
  for (INT_PTR i = 0; i < 2; ++i) {
    EXPECT_TRUE(ranges[i].Query.Enable);
    EXPECT_EQ(ranges[i].Query.Target, kQueryTargetSetOfPages);
    EXPECT_TRUE(ranges[i].Query.FirstPageQuery.MatchCase);
    EXPECT_TRUE(ranges[i].Query.FirstPageQuery.WholeWords);
    // A query range carries no page count of its own, which is why the random sweep below skips
    // such ranges before checking `NumPages`.
    EXPECT_EQ(ranges[i].NumPages, 0);
  }
}

// Each bad item fails in both readers with the item's message and number,
// and the range before it stays.
TEST_F(PageRangeGrammarTest, BadInputFailsTheItem) {
  // Several items sit at the 32-bit limits: 2147483647 is the largest `int`, and 4294967297 is
  // 2^32 + 1, which cut to 32 bits would be 1. A range check therefore has to come before any
  // narrowing. `item` is a `std::string` with an explicit length where needed, since a plain
  // literal would end at the zero byte.
  struct Case {
    std::string item;
    bool dialogAccepts;  // true where only the import refuses it
  } cases[] = {
      {"", false},
      {",,", false},
      {"-5", false},
      {"1--5", false},
      {"1-", false},
      {"99999999999", false},
      {"4294967297", false},  // would wrap to page 1
      {"4294967297-1", false},
      {"2147483648-2147483650", false},
      {"1-2-3", false},  // not the range 1-2
      {"1-5-7E", false},
      {"1-5LE", false},
      {"1-2147483648", false},
      {"2147483647-1D", false},  // its span would end past the int range
      {"'", false},
      {"\"Total", true},
      {"Regex=", false},
      {"Regex=(", false},
      {std::string("1\0", 2), false},
      {std::string("2\0-5", 4), false},
      {"\xff\xfe", false},
      {"\xf0\x9f\x98\x80", false},
      {std::string(1 << 20, '7'), false},
      {std::string(100000, ','), false},
  };
  for (const auto& c : cases) {
    // Keeps failure output short; one item is a megabyte of digits.
    std::string label = c.item.substr(0, 20);
    bool ok = true;
    CStringArrayW errors;
    // The bad item is always number 2, between two good ones. Getting just "3" back shows that
    // reading stops there and 4 is never added. For ",," the line becomes "3, ,,, 4", whose second
    // item is blank.
    std::string pages = Import("3, " + c.item + ", 4", &ok, &errors);
    EXPECT_FALSE(ok) << label;
    EXPECT_EQ(pages, "3") << label;
    ASSERT_GE(errors.GetSize(), 1) << label;
    // `rfind` with position 0 can match only at the start, so this is a prefix test. The item text
    // after the bracket is left out because it may be huge or not valid text.
    EXPECT_EQ(
        std::string(ToNarrow(errors[errors.GetSize() - 1]).GetString())
            .rfind("One of the pages (or page ranges) is not correctly specified. Please check item number 2 (", 0),
        0u)
        << label;
    if (c.item.empty() || c.item == ",,") {
      EXPECT_EQ(errors[0], CStringW(u"Empty page range description string."));
    }

    CDialogEnterPageRanges dialog;
    EXPECT_TRUE(ParsePageRangeEntry(dialog, u"3"));
    EXPECT_EQ(ParsePageRangeEntry(dialog, ToWide(CStringA(std::string(c.item)))), c.dialogAccepts) << label;
    // `StartPage` is zero-based, so 2 is page 3: the earlier range is unchanged by the item that
    // follows.
    EXPECT_EQ(dialog.OutputDocument.Ranges[0].StartPage, 2);
  }
}

TEST_F(PageRangeGrammarTest, RandomItemsNeverYieldABadRange) {
  const std::string alphabet = "0123456789-EDL\"' ,R=x";
  // A fixed seed gives the same lines on each run, so a failure can be repeated.
  std::mt19937 random(20261214);
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    // Lengths run from 0 to 13, so empty lines occur too.
    int length = static_cast<int>(random() % 14);
    for (int i = 0; i < length; ++i) line += alphabet[random() % alphabet.size()];
    // About a quarter of the lines also get a number of up to 4294967295 at the end, often beyond
    // the `int` range, which the short random part seldom produces.
    if (random() % 4 == 0) line += std::to_string(random());
    CRangeOfPagesList ranges;
    CStringArrayW errors;
    // The return values are ignored because both outcomes are fine; what counts is that any range
    // left behind is sound.
    ParsePageRanges(ranges, ToWide(CStringA(std::string(line))), u",", errors);
    CDialogEnterPageRanges dialog;
    ParsePageRangeEntry(dialog, ToWide(CStringA(std::string(line))));
    for (const CRangeOfPagesList* list : {&ranges, &dialog.OutputDocument.Ranges})
      for (INT_PTR k = 0; k < list->GetSize(); ++k) {
        const CRangeOfPages& r = (*list)[k];
        if (r.Query.Enable) continue;
        ASSERT_GE(r.StartPage, 0) << line;
        ASSERT_GE(r.NumPages, 1) << line;
        ASSERT_GE(r.NumActualPages, 0) << line;
        // The results are unused: the calls only have to get through whatever range was accepted.
        r.GetSourcePage(0, 10);
        r.GetDescription();
      }
  }
}

// With the variable set, the image lands in that directory and can be looked at after the run;
// otherwise it goes into the test's temporary one.
std::string PngPath(const testsupport::TempDir& dir, const char* name) {
  const char* keep = std::getenv("FOLINAR_PNG_DIR");
  return keep ? std::string(keep) + "/" + name : dir / name;
}

TEST_F(PageRangeGrammarTest, DialogEndsWithOkOrStaysOpenWithTheMessage) {
  testsupport::TempDir dir;
  std::string png = PngPath(dir, "page-ranges-dialog.png");
  // Both flags start at the value that fails the checks below, so a callback that never ran cannot
  // pass unnoticed.
  bool rendered = false, checkEnabled = true;
  std::string caption;
  win::responder::AnswerDialog(IDD_ENTER_PAGE_RANGES)
      .SetText(IDC_PAGE_RANGES, std::string("  1, 4-8, 10 "))
      .Call([&](HWND dialog) {
        rendered = win::RenderWindowToPng(dialog, png.c_str());
        caption = win::GetWindowTextUtf8(dialog);
        checkEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_SEPARATE_DOCUMENTS));
      })
      .Click(IDOK);
  CDialogEnterPageRanges good;
  good.PageCount = 10;
  EXPECT_EQ(good.DoModal(), IDOK);
  EXPECT_TRUE(rendered);
  EXPECT_EQ(caption, "Specify Page Ranges ");
  EXPECT_FALSE(checkEnabled);  // not allowed by the caller
  EXPECT_EQ(Pages(good.OutputDocument.Ranges, 10), "1,4 5 6 7 8,10");
  EXPECT_EQ(good.Items.GetSize(), 3);
  // The blanks around the typed text are gone, those between the items stay.
  EXPECT_EQ(good.PageText, CStringW(u"1, 4-8, 10"));
  EXPECT_EQ(good.SeparateDocuments, 0);

  // `ranges` counts what was read before the failure: "1, 4--8, 10" leaves one range. The expected
  // message keeps the blank in front of "4--8", as the item is quoted the way it was typed.
  struct Bad {
    const char* text;
    int pageCount;
    const char* message;
    int ranges;
  } bad[] = {
      {"1, 4--8, 10", 10, "Please check item number 2 ( 4--8)", 1},
      {",,,", 10, "Please enter at least one valid page number or page range.", 0},
      {"3-12", 10, "Page number exceeds a total page count", 0},
      {"12-1L, 2", 1, "Please check item number 2 ( 2)", 1},  // "12-1L" is fine: its low end is on the document
  };
  // No step here clicks Cancel. The callback after the failed OK sees the window still open, and
  // `DoModal` is then expected to give `IDCANCEL`.
  for (const auto& b : bad) {
    win::responder::Clear();
    bool stayedOpen = false;
    win::responder::AnswerDialog(IDD_ENTER_PAGE_RANGES)
        .SetText(IDC_PAGE_RANGES, std::string(b.text))
        .Check(IDC_SEPARATE_DOCUMENTS)
        .Click(IDOK)
        .Call([&](HWND dialog) { stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog); });
    CDialogEnterPageRanges dialog;
    dialog.PageCount = b.pageCount;
    dialog.EnableSeparateDocuments = true;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << b.text;
    EXPECT_TRUE(stayedOpen) << b.text;
    EXPECT_EQ(dialog.OutputDocument.Ranges.GetSize(), b.ranges) << b.text;
    bool shown = false;
    for (const std::string& line : win::responder::Log())
      if (line.find(b.message) != std::string::npos) shown = true;
    EXPECT_TRUE(shown) << b.text;
    EXPECT_EQ(dialog.SeparateDocuments, 1) << b.text;  // ticked, and read on the OK that failed
  }
}

}  // namespace
