/*
 * Exercises the wrapper around compiled regular expressions and its text helpers, from compiling
 * and matching through groups, searches and replacement to path checks. One expression object is
 * often compiled several times, so the tests also show a new pattern taking the place of the last
 * one. Narrow calls take UTF-8 and report positions in bytes, while wide calls report them in
 * UTF-16 units. A search that runs out of its limits returns the same false as a failed match, so
 * the error calls must be read before the next match on that object.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/FilePathPatterns.h"
#include "common/RegularExpression.h"

namespace {

// Failure messages go to a narrow stream, which would not print a char16_t string as text.
std::string N(const CStringW& s) { return ToNarrow(s).GetString(); }

TEST(RegularExpressionTest, CompileAndMatch) {
  CRegularExpression re;
  EXPECT_FALSE(re.Match("abc", 0));  // nothing compiled
  // The leading "!" turns the answer round and is not searched for, yet GetPattern still returns
  // it. So "xyz", which lacks "abc", matches and "xabcx" does not.
  ASSERT_TRUE(re.Compile("!abc", 0));
  EXPECT_TRUE(re.Negate);
  EXPECT_EQ(re.GetPattern(), CStringW(u"!abc"));
  EXPECT_TRUE(re.Match("xyz", 0));
  EXPECT_FALSE(re.Match("xabcx", 0));
  // The open parenthesis makes this compile fail. "xyz" matched a moment ago, so the false below
  // shows that neither the old pattern nor its negation outlives the failure.
  EXPECT_FALSE(re.Compile("!(", 0));
  EXPECT_FALSE(re.Match("xyz", 0));  // a failed compile matches nothing
  EXPECT_FALSE(re.GetErrorText().IsEmpty());
  EXPECT_TRUE(re.GetPattern().IsEmpty());

  ASSERT_TRUE(re.CompileW(u"^b", 0));
  EXPECT_TRUE(re.MatchW(u"a\nb", 0));  // multi-line is always on
  ASSERT_TRUE(re.CompileNoCaseW(u"\u00c9T\u00c9"));
  EXPECT_TRUE(re.MatchW(u"un \u00e9t\u00e9", 0));

  // Narrow text is UTF-8: "." takes a whole character, case folding
  // knows letters beyond ASCII, and no match cuts a character.
  ASSERT_TRUE(re.Compile("^.$", 0));
  // The two bytes are one letter. If "." took a single byte, "^.$" could not span both and this
  // would fail.
  EXPECT_TRUE(re.Match("\xc3\xa9", 0));
  ASSERT_TRUE(re.CompileNoCase("\xc3\x89T\xc3\x89"));
  EXPECT_TRUE(re.Match("un \xc3\xa9t\xc3\xa9", 0));
  ASSERT_TRUE(re.Compile("(.)$", 0));
  CStringA last;
  // The last character is three bytes long, and group 1 must hold all three, not just the final
  // byte.
  EXPECT_TRUE(re.GetGroup("ab\xe2\x82\xac", 0, 1, last));
  EXPECT_EQ(last, CStringA("\xe2\x82\xac"));
  EXPECT_FALSE(IsValidRegularExpression(u"(a"));
  EXPECT_TRUE(IsValidRegularExpression(u"(a)\\d+"));
}

TEST(RegularExpressionTest, FindAndGroups) {
  CRegularExpression re;
  ASSERT_TRUE(re.CompileW(u"(a)(x?)(c)", 0));
  CStringArrayW groups;
  // Group 2, "(x?)", matches nothing in "ac" and is left out of the array. "c" therefore sits at
  // index 1 although it is group 3, so an index here can't be taken for a group number.
  ASSERT_TRUE(re.GetGroupsW(u"ac", 0, groups));
  ASSERT_EQ(groups.GetSize(), 2);
  EXPECT_EQ(groups[0], CStringW(u"a"));
  EXPECT_EQ(groups[1], CStringW(u"c"));
  // The array still holds two entries from the call above; a failed match has to empty it.
  EXPECT_FALSE(re.GetGroupsW(u"zz", 0, groups));
  EXPECT_EQ(groups.GetSize(), 0);
  CStringArray narrowGroups;
  ASSERT_TRUE(re.Compile("(a)(x?)(c)", 0));
  ASSERT_TRUE(re.GetGroups("ac", 0, narrowGroups));
  EXPECT_EQ(narrowGroups.GetSize(), 2);

  ASSERT_TRUE(re.CompileW(u"\\d+", 0));
  CStringArrayW all;
  ASSERT_TRUE(re.FindAllW(u"a12b345", all));
  ASSERT_EQ(all.GetSize(), 2);
  EXPECT_EQ(all[0], CStringW(u"12"));
  EXPECT_EQ(all[1], CStringW(u"345"));
  ASSERT_TRUE(re.CompileW(u"x*", 0));
  EXPECT_FALSE(re.FindAllW(u"abc", all));  // empty matches end the loop
  EXPECT_EQ(all.GetSize(), 0);

  // Narrow positions are bytes.
  ASSERT_TRUE(re.Compile("\\d+", 0));
  int start = 0, length = 0;
  CStringA found;
  // The accented letter takes two bytes and the space one, so "42" starts at byte 3. Counted in
  // characters it would be 2.
  ASSERT_TRUE(re.FindNext("\xc3\xa9 42 7", 0, 0, start, length, found));
  EXPECT_EQ(start, 3);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(found, CStringA("42"));
  CStringArray narrowAll;
  ASSERT_TRUE(re.FindAll("\xc3\xa9 42 7", narrowAll));
  EXPECT_EQ(narrowAll.GetSize(), 2);

  CStringW group;
  ASSERT_TRUE(re.CompileW(u"([^ ]+)@", 0));
  EXPECT_TRUE(re.GetGroupW(u"mail j\u00f6rg@x", 0, 1, group));
  EXPECT_EQ(group, CStringW(u"j\u00f6rg"));
  // The result says whether the pattern matched, not whether the group exists, so a caller has to
  // look at the text as well.
  EXPECT_TRUE(re.GetGroupW(u"mail j\u00f6rg@x", 0, 7, group));  // a group the pattern lacks
  EXPECT_TRUE(group.IsEmpty());

  EXPECT_TRUE(ExtractRegexGroupW(u"<(.+)>", u"Part <one>", 1, group));
  EXPECT_EQ(group, CStringW(u"one"));
  EXPECT_FALSE(ExtractRegexGroupW(u"<(.+", u"Part <one>", 1, group));
  CStringA narrowGroup;
  EXPECT_TRUE(ExtractRegexGroup("(\\d+)", "no 17", 1, narrowGroup));
  EXPECT_EQ(narrowGroup, CStringA("17"));
  // The directive sits inside a regex comment, "(?#...)", which has no effect on matching. Its
  // text comes back unexpanded, with "\1" still in place for a later replacement.
  EXPECT_TRUE(GetFormatDirective(u"Invoice (\\d+)(?#format=INV-\\1)", group));
  EXPECT_EQ(group, CStringW(u"INV-\\1"));
  EXPECT_FALSE(GetFormatDirective(u"Invoice (\\d+)", group));
}

// Wide positions index the wide string: a character outside the BMP takes
// two units there, and every later match keeps its place.
TEST(RegularExpressionTest, WidePositionsCountUtf16Units) {
  // The first character takes two units, the accented letter one and the space one, so "42" starts
  // at 4. The second wide character fills units 7 and 8, which puts "7" at 10.
  const char16_t* text = u"\U0001F600\u00e9 42 \U0001D11E 7";
  CStringW wide(text);
  CRegularExpression re;
  ASSERT_TRUE(re.CompileW(u"\\d+", 0));
  int start = 0, length = 0;
  CStringW found;
  ASSERT_TRUE(re.FindNextW(text, 0, 0, start, length, found));
  EXPECT_EQ(start, 4);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(wide.Mid(start, length), found);
  // The search goes on from 4 + 2 = 6. Passing start and length as outputs too is fine, because
  // the sum is worked out before the call changes them.
  ASSERT_TRUE(re.FindNextW(text, start + length, 0, start, length, found));
  EXPECT_EQ(wide.Mid(start, length), CStringW(u"7"));

  CRegexpMatchWArray matches;
  ASSERT_TRUE(re.CompileW(u"\\d+|\U0001D11E", 0));
  ASSERT_TRUE(re.FindAllMatchesW(text, matches));
  ASSERT_EQ(matches.GetSize(), 3);
  for (INT_PTR i = 0; i < matches.GetSize(); ++i)
    EXPECT_EQ(wide.Mid(matches[i].Start, matches[i].Length), matches[i].Text) << i;
  EXPECT_EQ(matches[1].Length, 2);

  // A lone surrogate keeps its one place too.
  CStringW lone(u"a\xD800 b9");
  ASSERT_TRUE(re.CompileW(u"\\d", 0));
  ASSERT_TRUE(re.FindW(lone, 0, 0, start, length));
  // The "a", the lone surrogate, the space and the "b" fill units 0 to 3. Dropping the surrogate
  // or widening it would move this position.
  EXPECT_EQ(start, 4);

  int bytes = 0;
  std::unique_ptr<char[]> utf8 = WideToUtf8(text, wide.GetLength(), bytes);
  // The text is 16 bytes, 11 UTF-16 units and 9 characters: two of the characters need a surrogate
  // pair, hence the "- 2" below. The first pair is 2 units but 4 bytes.
  EXPECT_EQ(Utf8BytesToUtf16Units(utf8.get(), bytes), wide.GetLength());
  EXPECT_EQ(Utf16UnitsToUtf8Bytes(utf8.get(), bytes, 2), 4);
  EXPECT_EQ(Utf8BytesToChars(utf8.get(), bytes), wide.GetLength() - 2);
  CStringW back;
  EXPECT_TRUE(Utf8ToWide(utf8.get(), bytes, back));
  EXPECT_EQ(back, wide);
  EXPECT_FALSE(Utf8ToWide("", 0, back));
}

TEST(RegularExpressionTest, WholeWordsKnowEveryAlphabet) {
  struct Case {
    const char16_t* word;
    const char16_t* text;
    bool found;
  } cases[] = {
      {u"caf\u00e9", u"un caf\u00e9 noir", true},
      {u"caf\u00e9", u"caf\u00e9s", false},
      {u"caf\u00e9", u"d\u00e9caf\u00e9", false},
      {u"\u00e9t\u00e9", u"l'\u00e9t\u00e9.", true},
      {u"\u043c\u0438\u0440", u"\u0432\u0435\u0441\u044c \u043c\u0438\u0440!", true},
      {u"\u043c\u0438\u0440", u"\u043c\u0438\u0440\u043d\u044b\u0439", false},
      {u"\u043c\u0438\u0440", u"\u043f\u0435\u0440\u0435\u043c\u0438\u0440", false},
      {u"cat", u"a cat_ here", false},
      {u"cat", u"(cat)", true},
      {u"a.b", u"xa.b y", false},
      {u"a.b", u"x a.b y", true},
  };
  for (const auto& c : cases) {
    CRegularExpression re;
    // The flags are regular expression, match case and whole words, in that order. With the first
    // one off the dot in "a.b" is literal, which the "axb" check below relies on.
    ASSERT_TRUE(re.CompileSearchTextW(c.word, false, true, true)) << N(c.word);
    EXPECT_EQ(re.MatchW(c.text, 0), c.found) << N(c.word) << " in " << N(c.text);
  }
  CRegularExpression re;
  ASSERT_TRUE(re.CompileSearchTextW(u"CAF\u00c9", false, false, true));
  EXPECT_TRUE(re.MatchW(u"au caf\u00e9", 0));
  ASSERT_TRUE(re.CompileSearchTextW(u"a.b", false, true, false));
  EXPECT_FALSE(re.Match("axb", 0));

  // A query's whole words are bounded by white space only.
  ASSERT_TRUE(re.CompileQueryPattern(u"cat", false, true, true));
  EXPECT_TRUE(re.Match("a cat here", 0));
  // The same word and flags given to CompileSearchTextW do find "(cat)", so the two compile calls
  // can't be swapped.
  EXPECT_FALSE(re.Match("a (cat) here", 0));
}

// Patterns from users run under limits: the process survives, the answer
// is "no" whatever the pattern's "!", and the error is kept apart from
// "no match".
TEST(RegularExpressionTest, RunawayPatternsEndWithTheLimitError) {
  struct Case {
    const char* pattern;
    size_t length;
  } cases[] = {{"(a|b)*c", 1000000}, {"(a+)+b", 100000}};
  // No text holds the letter its pattern ends with, so a backtracking search keeps retrying.
  // "(a+)+" can split four letters in 8 ways, and each further letter doubles that.
  for (const auto& c : cases) {
    std::string text(c.length, 'a');
    CStringW wide = ToWide(CStringA(text.c_str()));
    CRegularExpression re;
    ASSERT_TRUE(re.Compile(c.pattern, 0));
    EXPECT_FALSE(re.Match(text.c_str(), 0)) << c.pattern;
    EXPECT_TRUE(re.HitLimit()) << c.pattern << " " << re.GetLastExecError();
    EXPECT_NE(re.GetLastExecError(), 0);
    EXPECT_FALSE(re.GetLastExecErrorText().IsEmpty());
    CStringW out;
    EXPECT_FALSE(re.ReplaceW(u"x", wide, out));
    EXPECT_TRUE(re.HitLimit());

    CRegularExpression negated;
    ASSERT_TRUE(negated.CompileW(ToWide(CStringA("!") + c.pattern), 0));
    // Simply turning the failed search round would give true here, and a runaway pattern would
    // pass for a match.
    EXPECT_FALSE(negated.MatchW(wide, 0)) << c.pattern;
    EXPECT_TRUE(negated.HitLimit());
    // A plain "no match" clears the error.
    EXPECT_TRUE(negated.MatchW(u"zzz", 0));
    EXPECT_EQ(negated.GetLastExecError(), 0);
  }
  CRegularExpression re;
  ASSERT_TRUE(re.Compile("abc", 0));
  EXPECT_FALSE(re.Match("\xff\xfe", 0));  // invalid UTF-8 is an error, not a "no"
  EXPECT_NE(re.GetLastExecError(), 0);
  // The bytes can't be decoded, which is an error of another kind, so code that checks only
  // HitLimit would miss it.
  EXPECT_FALSE(re.HitLimit());
}

TEST(RegularExpressionTest, ReplaceAll) {
  struct Case {
    const char16_t* pattern;
    const char16_t* templ;
    const char16_t* text;
    bool result;
    const char16_t* out;
  } cases[] = {
      {u"(\\w+)-(\\w+)", u"\\2 at \\1>", u"joe-host and ann-site", true, u"host at JOE and site at ANN"},
      {u"(\\w+)", u"\\1<", u"ABC", true, u"abc"},
      {u"x", u"\\\\\\n\\q", u"axb", true, u"a\\\nqb"},
      {u"^0+", u"", u"0042", true, u"42"},
      {u"^a", u"b", u"aaa", true, u"bbb"},  // each piece is searched afresh
      {u"z", u"y", u"abc", false, u"abc"},
      {u"abc", u"", u"abc", false, u""},
      {u"\u00e9", u"e", u"\u00e9t\u00e9 \U0001F600", true, u"ete \U0001F600"},
      {u"\U0001F600", u"[\\0]", u"a\U0001F600b\U0001F600", true, u"a[\U0001F600]b[\U0001F600]"},
  };
  // In a template "\1" is a group and "\0" the whole match; a ">" after a group makes it upper
  // case and "<" lower case. False comes back when nothing matched, with the text unchanged, but
  // also when the result is empty, as for "abc" replaced by nothing.
  for (const auto& c : cases) {
    CRegularExpression re;
    ASSERT_TRUE(re.CompileW(c.pattern, 0));
    CStringW out;
    EXPECT_EQ(re.ReplaceW(c.templ, c.text, out), c.result) << N(c.pattern);
    EXPECT_EQ(out, CStringW(c.out)) << N(c.pattern);
  }
  CRegularExpression commas;
  commas.EscapeCommas = true;
  ASSERT_TRUE(commas.CompileW(u"\\[(.*)\\]", 0));
  CStringW out;
  EXPECT_TRUE(commas.ReplaceW(u"\\1", u"[a,b]", out));
  // The comma comes from the captured "a,b" and is written as a character reference, so the result
  // has no bare comma.
  EXPECT_EQ(out, CStringW(u"a&#44;b"));

  EXPECT_TRUE(RegexReplaceFirstW(u"(\\d+)", u"[\\1]", 0, u"a1b22", out));
  EXPECT_EQ(out, CStringW(u"a[1]b22"));
  EXPECT_FALSE(RegexReplaceFirstW(u"(\\d+", u"x", 0, u"a1", out));
  // A pattern that doesn't compile still sets the output, here to the source text, replacing the
  // result of the call before.
  EXPECT_EQ(out, CStringW(u"a1"));
  EXPECT_FALSE(RegexReplaceFirstW(u"z", u"x", 0, u"a1", out));
}

TEST(RegularExpressionTest, EscapesAndPaths) {
  // The colon is escaped too, though it has no special meaning by itself, so code comparing
  // escaped text must expect it.
  EXPECT_EQ(EscapeRegexChars("a.b(c):"), CStringA("a\\.b\\(c\\)\\:"));
  EXPECT_EQ(EscapeRegexCharsW(u"[]\\^$.|?*+(){}:x"), CStringW(u"\\[\\]\\\\\\^\\$\\.\\|\\?\\*\\+\\(\\)\\{\\}\\:x"));

  EXPECT_TRUE(HasDriveLetterPrefix(u"C:\\docs  "));
  EXPECT_TRUE(HasDriveLetterPrefix(u"c:"));
  // A leading slash passes as well, so a true result doesn't promise a drive letter.
  EXPECT_TRUE(HasDriveLetterPrefix(u"/home/a.pdf"));
  EXPECT_FALSE(HasDriveLetterPrefix(u""));

  struct Case {
    const char16_t* text;
    bool local;
  } cases[] = {
      {u"HTTPS://x.org/a.pdf", false},     {u"www.x.org/a.pdf", false},
      {u"mailto:a@b.pdf", false},          {u"C:\\docs\\a.pdf", true},
      {u"\\\\server\\share\\b.txt", true}, {u"C:\\docs\\readme", false},
      {u"docs\\\\a.pdf", false},           {u"a.pdf", true},
      {u"docs\\sub\\.pdf", true},          {u"", false},
  };
  // A path needs a file extension, so "readme" fails while a bare ".pdf" passes. Server shares are
  // local, web and mail addresses are not, and a doubled backslash inside a relative path is
  // refused.
  for (const auto& c : cases) EXPECT_EQ(IsLocalFilePath(c.text), c.local) << N(c.text);

  // Long link targets that almost match end within the limits.
  std::u16string target(10000, u'a');
  target += u".toolong";
  EXPECT_FALSE(IsLocalFilePath(CStringW(target)));
  std::u16string segments;
  // This puts 9,000 characters of ordinary folders before the odd last piece, leaving a pattern
  // thousands of places to retry from.
  for (int i = 0; i < 3000; ++i) segments += u"ab\\";
  segments += u"x:y";
  EXPECT_FALSE(IsLocalFilePath(CStringW(segments)));
}

}  // namespace
