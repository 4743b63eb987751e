// Renaming rules: the ready-made rules of the table, plain and expression
// rules, their descriptions and their cabinet form with the older keys.
#include <gtest/gtest.h>

#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "common/CabinetAccess.h"
#include "split/FileRenameRule.h"

namespace {

class FileRenameRuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    cab = ASCabNew();
  }
  void TearDown() override { ASCabDestroy(cab); }
  ASCab cab = nullptr;
};

TEST_F(FileRenameRuleTest, RulesOfTheTable) {
  struct Case {
    std::vector<int> kinds;
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {{1}, u"a b\tc", u"abc"},
      {{2}, u"a-b.c_d!", u"abc_d"},
      {{3}, u"two  blanks", u"two__blanks"},
      {{3, 5}, u"two  blanks", u"two_blanks"},
      {{4}, u"a-b c", u"a_b_c"},
      {{6}, u"a   b  c", u"a b c"},
      {{7}, u"--12-ab", u"12-ab"},
      {{7}, u"clean", u"clean"},
  };
  for (const Case& c : cases) {
    // Each rule sees what the rules before it made.
    CStringW text = c.in;
    for (int k : c.kinds) {
      CFileRenameRule r;
      r.SetRuleIndex(k);
      CStringW out;
      r.Apply(text, out);
      text = out;
    }
    EXPECT_EQ(text, CStringW(c.out)) << ToNarrow(CStringW(c.in)).GetString();
  }
  // A plain rule is case-sensitive; the same texts as an expression are not.
  CFileRenameRule plain;
  plain.SearchW = u"a";
  plain.ReplaceW = u"o";
  plain.SetRuleIndex(8);
  EXPECT_FALSE(plain.UseRegex);
  CStringW out;
  EXPECT_TRUE(plain.Apply(u"Banana AA", out));
  EXPECT_EQ(out, CStringW(u"Bonono AA"));
  CFileRenameRule regex = plain;
  regex.SetRuleIndex(9);
  EXPECT_TRUE(regex.UseRegex);
  EXPECT_TRUE(regex.Apply(u"Banana AA", out));
  EXPECT_EQ(out, CStringW(u"Bonono oo"));
  EXPECT_EQ(regex.GetDescription(), CStringW(u"Replace a with o"));
  // An expression that does not compile leaves the text as it is.
  CFileRenameRule broken;
  broken.SearchW = u"([";
  broken.UseRegex = true;
  EXPECT_FALSE(broken.Apply(u"keep", out));
  EXPECT_EQ(out, CStringW(u"keep"));
  CFileRenameRule empty;
  empty.SearchW.Empty();
  EXPECT_TRUE(empty.Apply(u"same", out));
  EXPECT_EQ(out, CStringW(u"same"));

  EXPECT_EQ(CFileRenameRule().GetDescription(), CStringW(u"No rule defined"));
  CFileRenameRule named;
  named.SetRuleIndex(5);
  EXPECT_EQ(named.GetDescription(), CStringW(u"Remove duplicate underscores"));

  // Cabinet form, and the older narrow keys.
  ASSERT_TRUE(regex.SaveToCab(cab));
  CFileRenameRule back;
  ASSERT_TRUE(back.LoadFromCab(cab));
  EXPECT_EQ(back.SearchW, regex.SearchW);
  EXPECT_EQ(back.ReplaceW, regex.ReplaceW);
  EXPECT_TRUE(back.UseRegex);
  EXPECT_EQ(back.RuleIndex, 9);
  ASCabMakeEmpty(cab);
  CabPutTextA("Search", cab, "x");
  CabPutTextA("Replace", cab, "y");
  ASSERT_TRUE(back.LoadFromCab(cab));
  EXPECT_EQ(back.SearchW, CStringW(u"x"));
  EXPECT_EQ(back.ReplaceW, CStringW(u"y"));
  EXPECT_FALSE(back.UseRegex);
  EXPECT_EQ(back.RuleIndex, 0);
}

}  // namespace
