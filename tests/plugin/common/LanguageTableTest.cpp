/*
 * Loads key=text files into one language table and checks what lookups, month names and alerts
 * then give. The table is shared by free functions rather than held in an object, so state passes
 * from a load or a SetLangString to the later lookups. Most cases write small files to a temporary
 * folder; the last ones also read the shipped files beside the module. One test compares the
 * plug-in's sources with those shipped files, so a new key in the code needs a text there too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "TextMatch.h"
#include "av/HostApp.h"
#include "common/LanguageTable.h"
#include "common/SystemUtils.h"

namespace {

using namespace testsupport;

// The table outlives a single test, so it is cleared before and after each one; otherwise a key
// left by one test could hide a missing key in another.
class LanguageTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearLanguageTable(); }
  void TearDown() override { ClearLanguageTable(); }

  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir / name;
    WriteFile(path, bytes);
    return path;
  }

  TempDir dir;
};

// Pins the line rules: the first equals sign splits key from text, so "IDS_EQ=a=b==c" gives
// "a=b==c". Blanks around a key go, while a blank leading the text stays. Lines that start with #,
// even indented, and lines with no key or no equals sign add nothing. Of two lines with one key
// the later wins.
TEST_F(LanguageTableTest, LinesOfOneFile) {
  std::string path = Write("t.lan",
                           "IDS_TRAIL=value  \r\n"
                           "IDS_LEAD= spaced\n"
                           "   IDS_INDENTED =whole text after\n"
                           "# IDS_COMMENT=no\n"
                           "  #IDS_COMMENT2=no\n"
                           "=IDS_NOKEY\n"
                           "IDS_EMPTY=\n"
                           "IDS_EQ=a=b==c\n"
                           "no equals sign\n"
                           "\n"
                           "IDS_UTF8=\xC3\xA9t\xC3\xA9 \xE6\x96\x87 \xF0\x9F\x98\x80\n"
                           "IDS_TRAIL=replaced\n"
                           "IDS_LAST=no line end");
  ASSERT_TRUE(LoadLanguageTable(ToWide(path.c_str())));
  struct Case {
    const char* key;
    const char* text;
  } cases[] = {
      {"IDS_TRAIL", "replaced"},
      {"IDS_LEAD", " spaced"},
      {"IDS_INDENTED", "whole text after"},
      {"IDS_EMPTY", ""},
      {"IDS_EQ", "a=b==c"},
      {"IDS_UTF8", "\xC3\xA9t\xC3\xA9 \xE6\x96\x87 \xF0\x9F\x98\x80"},
      {"IDS_LAST", "no line end"},
      {"# IDS_COMMENT", "fallback"},
      {"#IDS_COMMENT2", "fallback"},
      {"", "fallback"},
      {"ids_trail", "fallback"},  // keys are case-sensitive
  };
  // The fallback shows that a key is absent. IDS_EMPTY is present with an empty text, so it gives
  // "" and not the fallback.
  for (const auto& c : cases) EXPECT_STREQ(ToNarrow(GetLangString(c.key, u"fallback")).GetString(), c.text) << c.key;

  const char16_t* fallback = u"mine";
  EXPECT_EQ(GetLangString("IDS_MISSING", fallback), fallback);
}

TEST_F(LanguageTableTest, LongLinesComeInPieces) {
  // Key and equals sign take 9 characters, so the line is far longer than one 511-character piece.
  std::string value(600, 'v');
  std::string path = Write("long.lan", "IDS_LONG=" + value + "=tail\nIDS_NEXT=n\n");
  ASSERT_TRUE(LoadLanguageTable(ToWide(path.c_str())));
  // The first piece holds the 9 characters of "IDS_LONG=" and 502 of the 600 letters. The other 98
  // letters and "=tail" form the next piece, which is split like any line: the 98 letters become
  // its key.
  EXPECT_EQ(std::string(ToNarrow(GetLangString("IDS_LONG", u"")).GetString()), std::string(511 - 9, 'v'));
  EXPECT_STREQ(ToNarrow(GetLangString("IDS_NEXT", u"")).GetString(), "n");
  // The rest of the long line was read as a line of its own.
  EXPECT_STREQ(ToNarrow(GetLangString(std::string(600 - 502, 'v').c_str(), u"")).GetString(), "tail");
}

TEST_F(LanguageTableTest, SecondFileOverridesAndMissingFilesAreReported) {
  Write("LanguageTable.lan", "IDS_A=first\nIDS_B=only first\n");
  Write("Folinar.lan", "IDS_A=second\n");
  CStringArrayW missing;
  // Both files go into the same table, LanguageTable.lan first: IDS_A is replaced by the second
  // file, and IDS_B, which only the first one has, stays.
  EXPECT_TRUE(LoadLanguageFiles(ToWide(dir.path().c_str()), missing));
  EXPECT_EQ(missing.GetSize(), 0);
  EXPECT_STREQ(ToNarrow(GetLangString("IDS_A", u"")).GetString(), "second");
  EXPECT_STREQ(ToNarrow(GetLangString("IDS_B", u"")).GetString(), "only first");

  TempDir onlyFirst;
  WriteFile(onlyFirst / "LanguageTable.lan", "IDS_C=c\n");
  // One absent file makes the result false, but the file that is there is still loaded, as IDS_C
  // shows. Loading adds to the table: IDS_A from the earlier folder is still found at the end of
  // this test.
  EXPECT_FALSE(LoadLanguageFiles(ToWide(onlyFirst.path().c_str()), missing));
  ASSERT_EQ(missing.GetSize(), 1);
  EXPECT_EQ(ToNarrow(missing[0]),
            CString("Folinar.lan file is missing. Please install correct version of the software."));
  EXPECT_STREQ(ToNarrow(GetLangString("IDS_C", u"")).GetString(), "c");

  // Emptied so that the size checked below counts this call's messages alone.
  missing.RemoveAll();
  EXPECT_FALSE(LoadLanguageFiles(ToWide((dir.path() + "/none").c_str()), missing));
  ASSERT_EQ(missing.GetSize(), 2);
  EXPECT_EQ(ToNarrow(missing[0]),
            CString("LanguageTable.lan file is missing. Please install correct version of the software."));
  EXPECT_FALSE(LoadLanguageTable(ToWide((dir.path() + "/none.lan").c_str())));
  EXPECT_STREQ(ToNarrow(GetLangString("IDS_A", u"")).GetString(), "second");  // the table keeps what it had
}

// Months count from 1 to 12, and a number outside that range gives "Unknown".
TEST_F(LanguageTableTest, MonthNames) {
  CStringW name;
  EXPECT_EQ(GetMonthName(name, 0), CStringW(u"Unknown"));
  EXPECT_EQ(GetMonthName(name, 13), CStringW(u"Unknown"));
  // A valid month whose key is not in the table gives an empty name, not "Unknown"; the fixture
  // has just cleared the table.
  EXPECT_EQ(GetMonthName(name, 5), CStringW(u""));
  SetLangString("IDS_MONTH_MAY", u"Mai");
  SetLangString("IDS_MONTH_DEC", u"D\u00e9cembre");
  EXPECT_EQ(GetMonthName(name, 5), CStringW(u"Mai"));
  EXPECT_EQ(GetMonthName(name, 12), CStringW(u"D\u00e9cembre"));
}

TEST_F(LanguageTableTest, ShippedFilesLoadBesideTheModule) {
  // The test program sits in the folder the resources are copied to.
  CStringArrayW missing;
  // A null folder means the module's own folder, which the failure message prints.
  ASSERT_TRUE(LoadLanguageFiles(nullptr, missing)) << ToNarrow(GetModuleFolder()).GetString();
  EXPECT_STREQ(ToNarrow(GetLangString("IDS_MONTH_JAN", u"")).GetString(), "January");
  EXPECT_STREQ(ToNarrow(GetLangString("IDS_RUBBER_STAMP", u"")).GetString(), "Rubber Stamp");
  // For these two keys any text will do, so their wording can change without touching the test.
  EXPECT_STRNE(ToNarrow(GetLangString("IDS_SECURITY_NOT_PERMITING", u"")).GetString(), "");
  EXPECT_STRNE(ToNarrow(GetLangString("IDS_SPLIT_DOCUMENT_MENU_ENTRY", u"")).GetString(), "");
}

TEST_F(LanguageTableTest, EveryKeyTheCodeAsksForHasAShippedText) {
  // A key missing from the shipped tables shows as an empty progress text or
  // alert, which nothing else notices: scan the plug-in's sources for every
  // quoted key and ask the tables loaded as the plug-in loads them.
  CStringArrayW missing;
  ASSERT_TRUE(LoadLanguageFiles(nullptr, missing));
  std::set<std::string> keys;
  namespace fs = std::filesystem;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(SourceDir()) / "plugin")) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    // Group 1 is the key without its quotes. The pattern needs a whole literal of capitals, digits
    // and underscores, so a key put together at run time is not seen, while one quoted in a source
    // comment is.
    for (const auto& quoted : testsupport::RegexFindAll(source, "\"(IDS_[A-Z0-9_]+)\"")) keys.insert(quoted[1]);
  }
  // With no keys found the loop at the end would pass without checking anything, so a wrong source
  // folder has to fail here.
  ASSERT_GT(keys.size(), 50u) << "the scan found too few keys: is " << SourceDir() << " the source tree?";
  // Known keys show that the pattern works, among them one that ends in an underscore.
  for (const auto& key : {"IDS_SEARCHING_PAGES_", "IDS_EXTRACTING_PAGES_PROGRESS", "IDS_LESS_THAN_2_PAGES"})
    EXPECT_TRUE(keys.count(key)) << key;
  // The fallback is empty, so a key that is absent and a key with an empty text both fail.
  for (const auto& key : keys) EXPECT_STRNE(ToNarrow(GetLangString(key.c_str(), u"")).GetString(), "") << key;
}

TEST_F(LanguageTableTest, AlertShowsTheTableTextOrTheFallback) {
  // Alerts go through the host, so this test loads the plug-in, which the table tests above do
  // without.
  ASSERT_TRUE(LoadPluginInProcess());
  host::ClearAlertsShown();
  SetLangString("IDS_LESS_THAN_2_PAGES", u"Too short \u6587");
  ShowLangAlert("IDS_LESS_THAN_2_PAGES", u"unused");
  ShowLangAlert("IDS_NOT_THERE", u"The fallback");
  // With neither a table text nor a fallback the alert is still shown, with an empty text, which
  // is why three are counted.
  ShowLangAlert("IDS_NOT_THERE");
  ASSERT_EQ(host::AlertsShown().size(), 3u);
  EXPECT_EQ(host::AlertsShown()[0], "Too short \xE6\x96\x87");
  EXPECT_EQ(host::AlertsShown()[1], "The fallback");
  EXPECT_EQ(host::AlertsShown()[2], "");
}

}  // namespace
