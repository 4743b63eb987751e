// The duplicate-page settings: presets, cabinet round trip and defaults,
// text normalisation by Unicode classes, and the dialog's description.
#include <gtest/gtest.h>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "pageops/DuplicatePagesSettings.h"

namespace {

// Checks the settings object of the duplicate-page search without running a search. The value,
// text and description cases are plain tests, while the one that goes through a cabinet uses the
// fixture, which loads the plug-in in process first. Most cases start from a freshly built object,
// change a few fields, call one method and compare the result with literal values or with a second
// settings object. NormalizeText is checked twice: against a table of texts, and against itself
// with plain and non-ASCII input.
class DuplicatePagesSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
};

// FirstDifferentSetting returns null when it finds no setting in which the two objects differ, so
// one check stands in for a field by field comparison.
void ExpectSame(const CDuplicatePagesSettings& a, const CDuplicatePagesSettings& b) {
  EXPECT_EQ(a.FirstDifferentSetting(b), nullptr);
}

TEST(DuplicatePagesSettings, ConstructionGivesPresetOneAndPresetsSetOnlyTheirFields) {
  CDuplicatePagesSettings s;
  EXPECT_EQ(s.Mode, 0u);
  EXPECT_EQ(s.ConfigMode, 1u);
  EXPECT_EQ(s.Metric, 4u);
  // These limits are those of row 1 in the table below; ImageSimilarity does not come from a
  // preset.
  EXPECT_EQ(s.MinSimilarity, 0.98);
  EXPECT_EQ(s.MaxChars, 10);
  EXPECT_EQ(s.MaxWords, 8);
  EXPECT_EQ(s.ImageSimilarity, 0.9);

  struct Row {
    unsigned preset, metric;
    bool icase, punct;
    int alnum;
    double sim;
    int chars, words;
  };
  const Row rows[] = {{0, 4, true, false, 0, 0.99, 5, 5},  {1, 4, true, true, 1, 0.98, 10, 8},
                      {2, 4, true, true, 1, 0.97, 20, 10}, {3, 4, false, false, 0, 1.0, 0, 0},
                      {4, 4, false, false, 0, 0.99, 3, 1}, {5, 3, false, false, 0, 1.0, 0, 0}};
  for (const Row& r : rows) {
    CDuplicatePagesSettings p;
    // The fields a preset must leave alone get values other than the constructed ones (Mode 1 for
    // 0, ConfigMode 6 for 1, ImageSimilarity 0.5 for 0.9), so a preset that reset them would show.
    p.Mode = 1;
    p.ConfigMode = 6;
    p.IgnorePagesWithoutText = true;
    p.ImageSimilarity = 0.5;
    p.SetPreset(r.preset);
    SCOPED_TRACE(r.preset);
    EXPECT_EQ(p.Metric, r.metric);
    EXPECT_EQ(p.IgnoreCase, r.icase);
    EXPECT_EQ(p.IgnorePunct, r.punct);
    EXPECT_EQ(p.IgnoreNonAlphanumeric, r.alnum);
    EXPECT_EQ(p.MinSimilarity, r.sim);
    EXPECT_EQ(p.MaxChars, r.chars);
    EXPECT_EQ(p.MaxWords, r.words);
    EXPECT_EQ(p.Mode, 1u);
    EXPECT_EQ(p.ConfigMode, 6u);
    EXPECT_TRUE(p.IgnorePagesWithoutText);
    EXPECT_EQ(p.ImageSimilarity, 0.5);
  }
  // A number beyond the presets 0 to 5 changes Metric alone. Preset 5 leaves metric 3, similarity
  // 1.0 and zero limits; afterwards only the metric has moved, to 4.
  for (unsigned custom : {6u, 99u}) {
    CDuplicatePagesSettings p;
    p.SetPreset(5);
    CDuplicatePagesSettings expected = p;
    expected.Metric = 4;
    p.SetPreset(custom);
    ExpectSame(p, expected);
  }
}

TEST_F(DuplicatePagesSettingsTest, CabinetRoundTripAndDefaults) {
  CDuplicatePagesSettings s;
  s.Mode = 1;
  s.ConfigMode = 6;
  s.Metric = 1;
  s.IgnoreCase = false;
  s.IgnorePunct = false;
  s.IgnorePagesWithoutText = true;
  s.IgnoreNonAlphanumeric = 7;  // a flag: comes back as 1
  s.MaxChars = 30;
  s.MaxWords = 0;
  s.MinSimilarity = 0.875;
  s.ImageSimilarity = 0.3;
  s.SaveReport = true;
  s.ReportFile = u"/tmp/Отчёт — report.htm";
  s.SeparateReportFiles = true;
  ASCab cab = ASCabNew();
  s.SaveToCab(cab);
  // One entry for each of the fourteen values set above.
  EXPECT_EQ(ASCabNumEntries(cab), 14);
  CDuplicatePagesSettings back;
  back.LoadFromCab(cab);
  s.IgnoreNonAlphanumeric = 1;
  ExpectSame(back, s);

  ASCabMakeEmpty(cab);
  CDuplicatePagesSettings fromEmpty;
  // The odd value shows that loading puts defaults in place of missing entries instead of keeping
  // what the object held: 77 becomes 10 again. Metric is the exception, as a missing entry gives 2
  // and not the constructed 4.
  fromEmpty.MaxChars = 77;
  fromEmpty.LoadFromCab(cab);
  CDuplicatePagesSettings expected;
  expected.Metric = 2;
  ExpectSame(fromEmpty, expected);
  ASCabDestroy(cab);

  // A profile file round-trips; a file that is not a cabinet changes nothing.
  testsupport::TempDir dir;
  CStringW profile = CStringW(FromUtf8(dir / "a.duppages").c_str());
  // The flag in s is already 1 here, so the loaded copy can be compared with s directly.
  ASSERT_TRUE(s.SaveToFile(profile));
  CDuplicatePagesSettings loaded;
  ASSERT_TRUE(loaded.LoadFromFile(profile));
  ExpectSame(loaded, s);
  testsupport::WriteFile(dir / "bad.duppages", "not a cabinet");
  CDuplicatePagesSettings untouched;
  EXPECT_FALSE(untouched.LoadFromFile(CStringW(FromUtf8(dir / "bad.duppages").c_str())));
  ExpectSame(untouched, CDuplicatePagesSettings());
}

TEST(DuplicatePagesSettings, NormalizeTextByUnicodeClasses) {
  struct Row {
    bool icase, punct;
    int alnum;
    const char16_t* in;
    const char16_t* out;
  };
  // The punctuation switch also drops symbols: in the price row the colon, dollar and plus go, and
  // the blanks on both sides of the plus stay as two. The alphanumeric switch keeps the blank but
  // drops the tab. Surrogate pairs are judged whole, so the mathematical letter stays and the
  // emoji goes without leaving half a pair.
  const Row rows[] = {
      {false, true, 0, u"Hello, World!\nA-B", u"Hello World\nAB"},
      {false, false, 1, u"a+b=c d\te", u"abc de"},
      {false, false, 0, u"Keep, all!", u"Keep, all!"},
      {true, false, 0, u"MiXeD ΑΒΓ ПРИВЕТ", u"mixed αβγ привет"},
      // Letters of every script stay whole under the default switches.
      {true, true, 1, u"Привет, мир! Καλημέρα κόσμε; 東京 123", u"привет мир καλημέρα κόσμε 東京 123"},
      {false, true, 0, u"price: 5$ + tax\r\n", u"price 5  tax\r\n"},
      {false, false, 1, u"a\U0001D400b \U0001F600c", u"a\U0001D400b c"},
      {true, true, 1, u"", u""},
  };
  for (const Row& r : rows) {
    CDuplicatePagesSettings s;
    s.IgnoreCase = r.icase;
    s.IgnorePunct = r.punct;
    s.IgnoreNonAlphanumeric = r.alnum;
    CStringW text = r.in;
    s.NormalizeText(text);
    EXPECT_EQ(text, CStringW(r.out)) << ToUtf8(r.in);
  }
}

// Plain ASCII text is normalised without the Unicode look-ups; a text with
// one more non-ASCII letter takes the Unicode road. Every ASCII character,
// under every switch, must come out the same on both.
TEST(DuplicatePagesSettings, NormalizeAsciiTextAsUnicode) {
  std::u16string all;
  for (char16_t c = 1; c < 0x80; ++c) all += c;  // a page text ends at a zero
  const std::u16string samples[] = {all, u"Hello, World!\nA-B\t(x) = 5$ + Tax_2; \"q\" [Z]", u" \r\n "};
  for (int icase = 0; icase < 2; ++icase)
    for (int punct = 0; punct < 2; ++punct)
      for (int alnum = 0; alnum < 2; ++alnum)
        for (const std::u16string& sample : samples) {
          CDuplicatePagesSettings s;
          s.IgnoreCase = icase;
          s.IgnorePunct = punct;
          s.IgnoreNonAlphanumeric = alnum;
          CStringW ascii(sample.c_str(), static_cast<int>(sample.size()));
          s.NormalizeText(ascii);
          // The added letter survives the punctuation and alphanumeric switches, and only case
          // folding changes it. The expected text is therefore the ASCII result plus that letter,
          // small when case is ignored.
          std::u16string wider = sample + u"\u00C9";
          CStringW unicode(wider.c_str(), static_cast<int>(wider.size()));
          s.NormalizeText(unicode);
          EXPECT_EQ(ascii + (icase ? u"\u00E9" : u"\u00C9"), unicode) << icase << punct << alnum;
        }
}

TEST(DuplicatePagesSettings, Description) {
  CDuplicatePagesSettings s;
  CStringA text;
  s.GetDescription(text);
  EXPECT_STREQ(text.GetString(),
               "Allowed page length difference: 10 character(s)\nAllowed page text difference: 8 word(s)\n"
               "Minimal similarity: 98%\nIgnore: text case, non-alphanumeric, punctuation");
  s.SetPreset(5);
  // 0.999 is shown as 99%, so the percentage is cut and not rounded up to a false 100%. Preset 5
  // turns all three text switches off, which removes the whole Ignore line.
  s.MinSimilarity = 0.999;
  s.GetDescription(text);
  EXPECT_STREQ(text.GetString(),
               "Allowed page length difference: 0 character(s)\nAllowed page text difference: 0 word(s)\n"
               "Minimal similarity: 99%");
  // One switch is enough to bring the line back, with its line break in front and no comma.
  s.IgnorePunct = true;
  s.GetDescription(text);
  EXPECT_NE(text.Find("\nIgnore: punctuation"), -1);
}

}  // namespace
