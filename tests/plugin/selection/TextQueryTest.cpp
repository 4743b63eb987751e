// Text queries, page-range queries and font filters: formats, validity,
// settings files written and read back (and written by hand), and the font
// tests on the words of a real page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "common/CabinetAccess.h"
#include "document/AcrobatDoc.h"
#include "document/TextQuery.h"
#include "selection/FontFilter.h"

using testsupport::TempDir;

namespace {

// Gives each test the plugin loaded in-process and a temporary directory of its own for settings
// files. If loading fails, the fatal assertion in SetUp keeps the test body from running.
class TextQueryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }

  // Writes the cabinet to a settings file and reads it back.
  ASCab ThroughFile(ASCab cab) {
    std::string path = dir / "query.cfs";
    EXPECT_TRUE(WriteCabToFile(ToWide(path.c_str()), cab));
    // The cabinet passed in is used up here. Callers must put the returned one in its place, as in
    // "cab = ThroughFile(cab)", and destroy that one themselves.
    ASCabDestroy(cab);
    return ReadCabFromFile(ToWide(path.c_str()));
  }
  ASCab FromJson(const std::string& entries) {
    std::string path = dir / "hand.cfs";
    // Wraps the entries in the outer object that the settings reader expects. Each entry names its
    // type, as in {"int": 2} or {"cab": {}}. The caller owns the cabinet returned.
    testsupport::WriteFile(path, "{\"FolinarCabinet\": 1, \"entries\": {" + entries + "}}");
    return ReadCabFromFile(ToWide(path.c_str()));
  }
  TempDir dir;
};

TEST_F(TextQueryTest, ApplyFormat) {
  struct Case {
    const char16_t* pattern;
    bool regex, useFormat;
    const char16_t* text;
    bool result;
    const char16_t* out;
  } cases[] = {
      {u"(\\d+)-(\\d+)", true, true, u"12-34", true, u"34/12"},
      {u"(\\d+)-(\\d+)", true, false, u"12-34", false, u"12-34"},
      {u"(\\d+", true, true, u"12-34", false, u""},
      {u"x", true, true, u"12-34", false, u"12-34"},
      {u"(1)", false, true, u"a(1)b", true, u"a/b"},  // literal: escaped, so no groups
  };
  // A false result leaves different texts behind: the input when the format is off or nothing
  // matches, but an empty string when the pattern doesn't compile. In the last row "(1)" is
  // searched for literally, so "\2" and "\1" have no groups to refer to and only the slash is left
  // between "a" and "b".
  for (const auto& c : cases) {
    CTextQuery q;
    q.Pattern = c.pattern;
    q.UseRegExp = c.regex;
    q.UseFormat = c.useFormat;
    // The format is set in every row, even with UseFormat off, to show that the flag decides and
    // not the presence of a format.
    q.Format = u"\\2/\\1";
    CStringW out;
    EXPECT_EQ(q.ApplyFormat(c.text, out), c.result) << ToNarrow(CStringW(c.pattern)).GetString();
    EXPECT_EQ(out, CStringW(c.out)) << ToNarrow(CStringW(c.pattern)).GetString();
  }
}

TEST_F(TextQueryTest, QueriesRoundTripAndDefault) {
  CTextQuery fresh;
  // This flag starts out true, unlike those checked next, so a loader that took a missing entry
  // for false would change which pages a query covers.
  EXPECT_TRUE(fresh.IncludePagesBeforeFirstMatch);
  EXPECT_FALSE(fresh.UseRegExp || fresh.MatchCase || fresh.WholeWords || fresh.UseFormat || fresh.PrevBreakPage ||
               fresh.UseAreaFilter || fresh.ExcludeSeparatorPages || fresh.CombineIntoOneDocumentBasedOnText ||
               fresh.AllowDuplicateSplitPages || fresh.StopRunningOtherQueries);

  CPageRangeQuery q;
  EXPECT_EQ(q.Target, kQueryTargetSetOfPages);
  q.Enable = true;
  q.Target = kQueryTargetPageRanges;
  q.ExcludeLastPage = true;
  // The numero sign lies outside Latin-1, so it would be lost if the pattern went through the file
  // in a narrow code page.
  q.FirstPageQuery.Pattern = u"Invoice \u2116 (\\d+)";
  q.FirstPageQuery.UseRegExp = true;
  q.FirstPageQuery.Format = u"\\1";
  q.FirstPageQuery.UseFormat = true;
  q.FirstPageQuery.AreaLeft = 72 << 16;
  // Areas are 16.16 fixed-point numbers: 72 << 16 is 72.0, and adding 0x8000 to 700 << 16 makes
  // 700.5. Storing whole units only would drop the half.
  q.FirstPageQuery.AreaBottom = (700 << 16) + 0x8000;
  // Set against its default, so that an entry lost on the way shows up as true after loading.
  q.FirstPageQuery.IncludePagesBeforeFirstMatch = false;
  q.LastPageQuery.Pattern = u"Total";
  q.LastPageQuery.WholeWords = true;
  q.PageAttributeArray.Add(3);
  q.PageAttributeArray.Add(52);
  ASCab cab = ASCabNew();
  ASSERT_TRUE(q.SaveToCab(cab));
  cab = ThroughFile(cab);
  ASSERT_NE(cab, nullptr);
  CPageRangeQuery back;
  ASSERT_TRUE(back.LoadFromCab(cab));
  // The loaded query is still read after its cabinet is destroyed, so it must hold its own copies
  // of the texts.
  ASCabDestroy(cab);
  EXPECT_TRUE(back.Enable);
  EXPECT_EQ(back.Target, kQueryTargetPageRanges);
  EXPECT_TRUE(back.ExcludeLastPage);
  EXPECT_EQ(back.FirstPageQuery.Pattern, q.FirstPageQuery.Pattern);
  EXPECT_TRUE(back.FirstPageQuery.UseRegExp && back.FirstPageQuery.UseFormat);
  EXPECT_EQ(back.FirstPageQuery.Format, CStringW(u"\\1"));
  EXPECT_EQ(back.FirstPageQuery.AreaLeft, q.FirstPageQuery.AreaLeft);
  EXPECT_EQ(back.FirstPageQuery.AreaBottom, q.FirstPageQuery.AreaBottom);
  EXPECT_FALSE(back.FirstPageQuery.IncludePagesBeforeFirstMatch);
  EXPECT_TRUE(back.LastPageQuery.WholeWords);
  ASSERT_EQ(back.PageAttributeArray.GetSize(), 2);
  EXPECT_EQ(back.PageAttributeArray[1], 52u);
  EXPECT_TRUE(back.IsValid());
  // A page-range query needs a pattern for its last page too; the one for the first page isn't
  // enough.
  back.LastPageQuery.Pattern.Empty();
  EXPECT_FALSE(back.IsValid());

  // By hand: an empty text query takes every default; a range query
  // without "Target" reads Target 0; the limits refuse.
  struct Case {
    const char* entries;
    bool loads;
    int target;
  } cases[] = {
      {"\"FirstPageQuery\": {\"cab\": {}}, \"LastPageQuery\": {\"cab\": {}}", true, 0},
      {"\"Target\": {\"int\": 2}, \"NumAttributes\": {\"int\": 1}, \"FirstPageQuery\": {\"cab\": {}}, "
       "\"LastPageQuery\": {\"cab\": {}}",
       false, 2},
      {"\"NumAttributes\": {\"int\": 101}, \"PageAttributeArray\": {\"cab\": {}}, \"FirstPageQuery\": {\"cab\": {}}, "
       "\"LastPageQuery\": {\"cab\": {}}",
       false, 0},
      {"\"NumAttributes\": {\"int\": 100}, \"PageAttributeArray\": {\"cab\": {}}, \"FirstPageQuery\": {\"cab\": {}}, "
       "\"LastPageQuery\": {\"cab\": {}}",
       true, 0},
      {"\"FirstPageQuery\": {\"cab\": {}}", false, 0},
  };
  // An attribute count needs its array, so the second row fails. A count of 100 loads even with an
  // empty array, while 101 is refused. Both text queries must be present, although each may be
  // empty.
  for (const auto& c : cases) {
    ASCab hand = FromJson(c.entries);
    ASSERT_NE(hand, nullptr) << c.entries;
    CPageRangeQuery read;
    EXPECT_EQ(read.LoadFromCab(hand), c.loads) << c.entries;
    // Target is checked for failed loads too. The second row keeps the 2 it had already read, so a
    // query that failed to load is partly filled and not reset.
    EXPECT_EQ(read.Target, c.target) << c.entries;
    if (c.loads) {
      EXPECT_TRUE(read.FirstPageQuery.IncludePagesBeforeFirstMatch);
      EXPECT_TRUE(read.FirstPageQuery.Pattern.IsEmpty());
    }
    ASCabDestroy(hand);
  }
  CPageRangeQuery elements;
  // This kind of query is valid with one attribute and no text patterns at all, whereas a
  // single-page query with nothing set is not.
  elements.Target = kQueryTargetPageElements;
  EXPECT_FALSE(elements.IsValid());
  elements.PageAttributeArray.Add(3);
  EXPECT_TRUE(elements.IsValid());
  CPageRangeQuery single;
  single.Target = kQueryTargetSinglePage;
  EXPECT_FALSE(single.IsValid());
}

TEST_F(TextQueryTest, FontFiltersRoundTrip) {
  CFontFilter f;
  EXPECT_FALSE(f.IsEnabled());
  EXPECT_DOUBLE_EQ(f.FontSize, 10.0);
  EXPECT_DOUBLE_EQ(f.FontSizeTolerance, 0.5);
  f.MatchFontName = true;
  f.FontName = "Arial \xc3\xa9";
  f.MatchFontSize = true;
  f.FontSize = 11.25;
  // Zero differs from the default of 0.5, so the check after loading proves that a stored zero
  // isn't mistaken for a missing entry.
  f.FontSizeTolerance = 0;
  ASCab cab = ASCabNew();
  ASSERT_TRUE(f.SaveToCab(cab, "FontFilter"));
  cab = ThroughFile(cab);
  CFontFilter back;
  ASSERT_TRUE(back.LoadFromCab(cab, "FontFilter"));
  EXPECT_TRUE(back.MatchFontName && back.MatchFontSize);
  EXPECT_EQ(back.FontName, f.FontName);
  EXPECT_DOUBLE_EQ(back.FontSize, 11.25);
  EXPECT_DOUBLE_EQ(back.FontSizeTolerance, 0);
  // The filter still holds the values loaded above. A missing entry returns false and also clears
  // them, so a failed load can't leave an old font test switched on.
  EXPECT_FALSE(back.LoadFromCab(cab, "Missing"));
  EXPECT_FALSE(back.MatchFontName);  // reset
  ASCabDestroy(cab);
  // Only one setting is given here. The entry still loads, and the size and tolerance take their
  // defaults.
  ASCab hand = FromJson("\"FontFilter\": {\"cab\": {\"MatchFontSize\": {\"bool\": true}}}");
  ASSERT_TRUE(back.LoadFromCab(hand, "FontFilter"));
  EXPECT_TRUE(back.MatchFontSize);
  EXPECT_DOUBLE_EQ(back.FontSize, 10.0);
  EXPECT_DOUBLE_EQ(back.FontSizeTolerance, 0.5);
  ASCabDestroy(hand);
}

TEST_F(TextQueryTest, FontNameDropsTheSubsetPrefix) {
  PDDoc doc = PDDocCreate();
  CosDoc cos = PDDocGetCosDoc(doc);
  CosObj dict = CosNewDict(cos, false, 3);
  CosDictPut(dict, ASAtomFromString("Type"), CosNewName(cos, false, ASAtomFromString("Font")));
  CosDictPut(dict, ASAtomFromString("Subtype"), CosNewName(cos, false, ASAtomFromString("Type1")));
  // In a PDF, six capitals and a plus sign before a font name mark an embedded subset. Only that
  // part is removed; the style after the comma stays, both in the string and in the atom returned.
  CosDictPut(dict, ASAtomFromString("BaseFont"), CosNewName(cos, false, ASAtomFromString("ABCDEF+Arial,Bold")));
  CStringA name;
  ASAtom atom = CFontFilter::GetFontName(PDFontFromCosObj(dict), name);
  EXPECT_EQ(name, CStringA("Arial,Bold"));
  EXPECT_STREQ(ASAtomGetString(atom), "Arial,Bold");
  PDDocClose(doc);
}

// One word in three styles: "Alpha" Helvetica 10, "Beta" Times 12,
// "Gamma" Helvetica 10; and a word in an embedded subset font.
const char* kFontScript = R"(
import sys
from reportlab.pdfgen import canvas
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
pdfmetrics.registerFont(TTFont('DejaVu', '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'))
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
t = c.beginText(72, 700)
t.setFont('Helvetica', 10); t.textOut('Alpha')
t.setFont('Times-Roman', 12); t.textOut('Beta')
t.setFont('Helvetica', 10); t.textOut('Gamma')
c.drawText(t)
c.setFont('DejaVu', 10)
c.drawString(72, 600, 'Delta')
c.save()
)";

// Holds what both filter calls said about one word, so that the checks can run after the
// enumeration is over.
struct WordStyles {
  std::u16string text;
  bool match = false, styles = false;
  int first = 0, end = 0;
};

// Carries the filter into the callback and the results out through its untyped data pointer. The
// filter is only borrowed and has to outlive the enumeration.
struct FilterRun {
  const CFontFilter* filter;
  std::vector<WordStyles> words;
};

// Called once for each word on the page. Returning true keeps the enumeration going; false would
// stop it and leave later words out of the list.
ASBool CollectWord(PDWordFinder wf, PDWord word, ASInt32, void* data) {
  auto* run = static_cast<FilterRun*>(data);
  WordStyles w;
  ASText t = ASTextNew();
  PDWordGetASText(word, 0, t);
  // The pointer belongs to the ASText, so the characters are copied before the next line frees
  // them.
  w.text = reinterpret_cast<const char16_t*>(ASTextGetUnicode(t));
  ASTextDestroy(t);
  w.match = run->filter->MatchWord(wf, word);
  w.styles = run->filter->MatchWordStyles(wf, word, w.first, w.end);
  run->words.push_back(w);
  return true;
}

TEST_F(TextQueryTest, FontFilterOnTheWordsOfAPage) {
  std::string pdf = dir / "fonts.pdf";
  // The path after the script arrives there as sys.argv[1]. A missing Python package or font file
  // ends the script with an error, which the next line shows.
  auto r = testsupport::Run({testsupport::Python(), "-c", kFontScript, pdf});
  ASSERT_EQ(r.status, 0) << r.err;
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(ToWide(CStringA(pdf.c_str()))));
  PDWordFinder wf = PDDocCreateWordFinder(doc.GetPDDoc(), nullptr, nullptr, nullptr, 0, 4, nullptr);

  struct Case {
    bool byName;
    const char* name;
    bool bySize;
    double size, tolerance;
    // word 0 ("AlphaBetaGamma"): MatchWord, MatchWordStyles, first, end;
    // word 1 ("Delta"): MatchWord.
    bool match0, styles0;
    // "Alpha" covers 0 to 5, "Beta" 5 to 9 and "Gamma" the rest. Only the first fitting run is
    // reported, so "helvetica" gives 0 to 5 although "Gamma" fits too. An end of -1 stands for the
    // whole word. Without a match first is -1 while end is 9, so end alone doesn't tell.
    int first0, end0;
    bool match1;
  } cases[] = {
      {false, "", false, 10, 0.5, true, true, 0, -1, true},
      {true, "helvetica", false, 10, 0.5, true, true, 0, 5, false},
      {true, "TIMES", false, 10, 0.5, false, true, 5, 9, false},
      {true, "", false, 10, 0.5, true, true, 0, -1, true},
      {false, "", true, 12, 0, false, true, 5, 9, false},
      {false, "", true, 10, 0, true, true, 0, 5, true},
      {false, "", true, 10.0009, 0, true, true, 0, 5, true},  // the tolerance is never below 0.001
      {false, "", true, 10.002, 0, false, false, -1, 9, false},
      {true, "dejavu", true, 10, 0, false, false, -1, 9, true},
      {true, "courier", false, 10, 0.5, false, false, -1, 9, false},
  };
  // MatchWord is true for the long word only when the filter fits its opening letters: "TIMES"
  // fits "Beta" alone, so just MatchWordStyles finds it. Names match in part and in any case. With
  // tolerance 0, a size of 10.0009 still fits 10 because the gap is under 0.001, but 10.002
  // doesn't.
  for (const auto& c : cases) {
    CFontFilter f;
    f.MatchFontName = c.byName;
    f.FontName = c.name;
    f.MatchFontSize = c.bySize;
    f.FontSize = c.size;
    f.FontSizeTolerance = c.tolerance;
    FilterRun run{&f, {}};
    ASSERT_TRUE(PDWordFinderEnumWords(wf, 0, CollectWord, &run));
    // The three styles are drawn with no space between them, so the word finder joins them into
    // one word, and "Delta" is the second.
    ASSERT_EQ(run.words.size(), 2u);
    ASSERT_EQ(run.words[0].text, u"AlphaBetaGamma");
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
    EXPECT_EQ(run.words[0].match, c.match0);
    EXPECT_EQ(run.words[0].styles, c.styles0);
    EXPECT_EQ(run.words[0].first, c.first0);
    EXPECT_EQ(run.words[0].end, c.end0);
    EXPECT_EQ(run.words[1].match, c.match1);
  }
  // The word finder was made from the open document, so it goes first and the document is closed
  // after it.
  PDWordFinderDestroy(wf);
  CFontFilter f;
  f.MatchFontName = true;
  int first = 0, end = 0;
  // The name test is on but the name is empty, so there is nothing to compare. Both calls accept
  // the word without needing a word finder or a word, and the range 0 to -1 again means all of it.
  EXPECT_TRUE(f.MatchWord(nullptr, nullptr));
  EXPECT_TRUE(f.MatchWordStyles(nullptr, nullptr, first, end));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(end, -1);
  doc.Close();
}

}  // namespace
