#include <gtest/gtest.h>

#include "selection/RegularExpression.h"

namespace {

TEST(RegularExpressionTest, CompileAndMatch)
{
    CRegularExpression re;
    EXPECT_FALSE(re.Match("abc", 0));  // nothing compiled
    ASSERT_TRUE(re.Compile("!abc", 0));
    EXPECT_TRUE(re.Negate);
    EXPECT_TRUE(re.Match("xyz", 0));
    EXPECT_FALSE(re.Match("xabcx", 0));
    EXPECT_FALSE(re.Compile("!(", 0));
    EXPECT_FALSE(re.Match("xyz", 0));  // a failed compile matches nothing
    EXPECT_FALSE(re.GetErrorText().IsEmpty());

    ASSERT_TRUE(re.CompileW(u"^b", 0));
    EXPECT_TRUE(re.MatchW(u"a\nb", 0));  // multi-line is always on
    ASSERT_TRUE(re.CompileNoCaseW(u"\u00c9T\u00c9"));
    EXPECT_TRUE(re.MatchW(u"un \u00e9t\u00e9", 0));
}

TEST(RegularExpressionTest, GroupsAndFind)
{
    CRegularExpression re;
    ASSERT_TRUE(re.CompileW(u"(a)(x?)(c)", 0));
    CStringArrayW groups;
    ASSERT_TRUE(re.GetGroupsW(u"ac", 0, groups));
    ASSERT_EQ(groups.GetSize(), 2);
    EXPECT_EQ(groups[0], CStringW(u"a"));
    EXPECT_EQ(groups[1], CStringW(u"c"));
    EXPECT_FALSE(re.GetGroupsW(u"zz", 0, groups));

    ASSERT_TRUE(re.CompileW(u"\\d+", 0));
    int start = 0, length = 0;
    CStringW found;
    // Positions count characters: the emoji before the digits is one.
    ASSERT_TRUE(re.FindNextW(u"\U0001F600\u00e9 42", 0, 0, start, length, found));
    EXPECT_EQ(start, 3);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(found, CStringW(u"42"));

    CStringW group;
    ASSERT_TRUE(re.CompileW(u"([^ ]+)@", 0));
    EXPECT_TRUE(re.GetGroupW(u"mail j\u00f6rg@x", 0, 1, group));
    EXPECT_EQ(group, CStringW(u"j\u00f6rg"));
}

TEST(RegularExpressionTest, ReplaceAll)
{
    struct Case {
        const char16_t* pattern;
        const char16_t* templ;
        const char16_t* text;
        bool result;
        const char16_t* out;
    } cases[] = {
        {u"(\\w+)-(\\w+)", u"\\2 at \\1>", u"joe-host and ann-site", true, u"host at JOE and site at ANN"},
        {u"x", u"\\\\\\n\\q", u"axb", true, u"a\\\nqb"},
        {u"^0+", u"", u"0042", true, u"42"},
        {u"z", u"y", u"abc", false, u"abc"},
        {u"abc", u"", u"abc", false, u""},
        {u"\u00e9", u"e", u"\u00e9t\u00e9 \U0001F600", true, u"ete \U0001F600"},
    };
    for (const auto& c : cases) {
        CRegularExpression re;
        ASSERT_TRUE(re.CompileW(c.pattern, 0));
        CStringW out;
        EXPECT_EQ(re.ReplaceW(c.templ, c.text, out), c.result) << ToNarrow(CStringW(c.pattern)).GetString();
        EXPECT_EQ(out, CStringW(c.out)) << ToNarrow(CStringW(c.pattern)).GetString();
    }
    CRegularExpression commas;
    commas.EscapeCommas = true;
    ASSERT_TRUE(commas.CompileW(u"\\[(.*)\\]", 0));
    CStringW out;
    EXPECT_TRUE(commas.ReplaceW(u"\\1", u"[a,b]", out));
    EXPECT_EQ(out, CStringW(u"a&#44;b"));
}

}  // namespace
