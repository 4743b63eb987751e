/*
 * Checks narrow strings holding UTF-8 bytes and wide strings holding UTF-16 code units, against
 * literal results and, for ASCII case mapping, against direct ICU calls. Most tests build a table
 * of inputs or finished results and loop over it, and they share no state. Wide results go through
 * Show, so those comparisons also lean on the wide to UTF-8 conversion that the first tests pin
 * down. Positions and lengths count bytes in narrow text and code units in wide text, and many
 * expected numbers follow from that difference.
 */
#include "base/CString.h"

#include <gtest/gtest.h>

#include <cstring>

#include <map>
#include <stdexcept>
#include <unordered_map>

#include "win/IcuLibrary.h"

namespace {

// Readable failure output for wide strings.
std::string Show(const CStringW& s) { return ToUtf8(s.GetStdString()); }

// Both sides are turned into UTF-8 before the comparison, so a failure prints readable text. A
// lone surrogate becomes U+FFFD on the way, which is why the malformed input cases compare
// GetStdString() directly instead.
#define EXPECT_WIDE(actual, expected) EXPECT_EQ(Show(actual), Show(CStringW(expected)))

TEST(CStringConversion, RoundTripsEveryKindOfCharacter) {
  // The rows cover UTF-8 sequences of one, two, three and four bytes, and empty text. The flag is
  // two characters outside the BMP in a row, so two surrogate pairs must survive side by side.
  const char* texts[] = {
      "plain ASCII",
      "accents: \xC3\xA9t\xC3\xA9 \xC3\x85ngstr\xC3\xB6m",             // été Ångström
      "CJK: \xE6\x96\x87\xE6\x9B\xB8",                                 // 文書
      "emoji: \xF0\x9F\x98\x80 and \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",  // 😀 and a flag
      "",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    CStringW wide(text);
    CStringA back(wide);
    EXPECT_EQ(back, text);
    EXPECT_EQ(ToNarrow(ToWide(CStringA(text))), text);
  }
  // A character outside the BMP is a surrogate pair: two code units.
  CStringW emoji("\xF0\x9F\x98\x80");
  // An ASSERT, because the two index checks below need both units. For U+1F600, subtracting
  // 0x10000 leaves 0xF600; its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give
  // 0xDE00.
  ASSERT_EQ(emoji.GetLength(), 2);
  EXPECT_EQ(emoji[0], 0xD83D);
  EXPECT_EQ(emoji[1], 0xDE00);
  EXPECT_EQ(CStringA(u"\U0001F600").GetLength(), 4);
}

TEST(CStringConversion, InvalidUtf8BecomesReplacementCharacters) {
  // A sequence that starts well but breaks off gives one U+FFFD for the part read, and the byte
  // that broke it is read afresh: E2 82 then x gives one replacement and x. Where the second byte
  // is already not allowed, as A0 after ED or 90 after F4, each byte is replaced on its own, so ED
  // A0 80 gives three.
  struct Case {
    // Read up to the terminating zero, so a case cannot contain a zero byte. The literals are
    // split because a hex escape swallows any hex digits after it: \xFF followed directly by b
    // would be a single escape.
    const char* bytes;
    std::u16string expected;
  } cases[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb"},
      {"\xC3", u"\uFFFD"},  // truncated at the end
      {"\xE2\x82"
       "x",
       u"\uFFFDx"},                                       // truncated 3-byte sequence: one replacement
      {"\xF0\x9F\x98", u"\uFFFD"},                        // truncated 4-byte sequence: one replacement
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80"
       "x",
       u"\uFFFDx"},  // stray continuation byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(FromUtf8(c.bytes), c.expected);
    EXPECT_EQ(CStringW(c.bytes).GetStdString(), c.expected);
  }
  // A lone surrogate cannot be written in UTF-8.
  EXPECT_EQ(ToUtf8(std::u16string(u"x") + char16_t(0xD800) + u"y"), "x\xEF\xBF\xBDy");
  EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(CStringConstruction, CoversTheClassLibraryForms) {
  // The cast picks the constructor; a bare nullptr would fit both the narrow and the wide pointer
  // forms. Null text gives an empty string, not a crash.
  EXPECT_TRUE(CStringA(static_cast<const char*>(nullptr)).IsEmpty());
  EXPECT_TRUE(CStringW(static_cast<const char16_t*>(nullptr)).IsEmpty());
  EXPECT_EQ(CStringA("abcdef", 3), "abc");
  EXPECT_EQ(CStringA("ab", 10), "ab");  // a count never reads past the text's end
  EXPECT_EQ(CStringA('x', 3), "xxx");
  EXPECT_EQ(CStringA('x', 0), "");
  EXPECT_WIDE(CStringW(u'\u00E9', 2), u"\u00E9\u00E9");
  // The count is of characters, not bytes: two copies of C3 A9 make a narrow string of length 4.
  EXPECT_EQ(CStringA(u'\u00E9', 2), "\xC3\xA9\xC3\xA9");  // a wide char repeated in UTF-8
  EXPECT_EQ(CStringA(std::string("std")), "std");
  EXPECT_WIDE(CStringW(std::u16string(u"std")), u"std");
  EXPECT_WIDE(CStringW(std::string("\xC3\xA9")), u"\u00E9");
  EXPECT_WIDE(CStringW(u"\u6587\u66F8x", 2), u"\u6587\u66F8");

  CStringA a;
  // Assigning and appending wide text to a narrow string converts it at each step, so a mix of
  // wide literals, wide strings and narrow characters ends as one valid UTF-8 text. Assigning that
  // to the wide string converts it back.
  a = u"\u00E9";
  EXPECT_EQ(a, "\xC3\xA9");
  a += u"\u6587";
  a += CStringW(u"!");
  a += '?';
  EXPECT_EQ(a, "\xC3\xA9\xE6\x96\x87!?");
  CStringW w;
  w = a;
  EXPECT_WIDE(w, u"\u00E9\u6587!?");
}

TEST(CStringOperators, ConcatenateCompareAndConvert) {
  CStringA a("abc");
  EXPECT_EQ(a + "d", "abcd");
  EXPECT_EQ("z" + a, "zabc");
  EXPECT_EQ(a + 'x', "abcx");
  EXPECT_EQ(a + CStringA("!"), "abc!");
  EXPECT_TRUE(a == "abc");
  EXPECT_TRUE("abc" == a);
  EXPECT_TRUE(a != "abd");
  EXPECT_TRUE(a < "abd");
  EXPECT_TRUE(CStringA("b") > a);
  EXPECT_TRUE(CStringA("x") == 'x');
  EXPECT_STREQ(static_cast<LPCSTR>(a), "abc");
  EXPECT_EQ(std::strlen(a), 3u);  // implicit conversion, as the class library offers

  CStringW w(u"\u00E9t\u00E9");
  EXPECT_TRUE(w == u"\u00E9t\u00E9");
  EXPECT_WIDE(w + u"!", u"\u00E9t\u00E9!");
  LPCWSTR raw = w;
  EXPECT_EQ(raw[0], u'\u00E9');

  // Byte order of UTF-8 is code point order.
  EXPECT_LT(CStringA("z").Compare("\xC3\xA9"), 0);
  EXPECT_EQ(CStringA("abc").Compare("abc"), 0);
  // The exact value 1 is expected, not just a positive number, so callers may compare the result
  // with 1.
  EXPECT_EQ(CStringA("abd").Compare("abc"), 1);

  std::map<CStringA, int> ordered{{"b", 2}, {"a", 1}};
  EXPECT_EQ(ordered.begin()->first, "a");
  // Hashing must go by content. The keys looked up are separate strings from the stored ones, and
  // the wide key is even made from UTF-8, yet equal text must find the entry.
  std::unordered_map<CStringA, int> narrow{{"\xC3\xA9", 1}};
  std::unordered_map<CStringW, int> wide{{u"\u00E9", 1}};
  EXPECT_EQ(narrow.count(CStringA("\xC3\xA9")), 1u);
  EXPECT_EQ(wide.count(CStringW("\xC3\xA9")), 1u);
  EXPECT_EQ(wide.count(CStringW(u"e")), 0u);
}

TEST(CStringAccess, IndexesAreChecked) {
  CStringA s("ab");
  EXPECT_EQ(s.GetAt(1), 'b');
  s.SetAt(0, 'x');
  EXPECT_EQ(s, "xb");
  // Valid indexes run from 0 to length minus 1. The length itself throws instead of giving the
  // terminator, a negative index does not wrap round, and in an empty string even 0 throws.
  EXPECT_THROW(s.GetAt(2), std::out_of_range);
  EXPECT_THROW(s.GetAt(-1), std::out_of_range);
  EXPECT_THROW(s.SetAt(2, 'y'), std::out_of_range);
  EXPECT_THROW(CStringW().GetAt(0), std::out_of_range);
}

TEST(CStringExtraction, MidLeftRightClampAsTheClassLibrary) {
  const CStringA s("abcdef");
  // The start is clamped before the count is applied, so Mid(-3,2) begins at 0 and still takes two
  // characters, "ab". A negative count takes nothing. The INT_MAX row guards the end computation:
  // 1 + 0x7FFFFFFF does not fit in an int, so the count has to be limited to what is left.
  struct Case {
    const char* what;
    CStringA result;
    const char* expected;
  } cases[] = {
      {"Mid(2)", s.Mid(2), "cdef"},
      {"Mid(2,3)", s.Mid(2, 3), "cde"},
      {"Mid(-3,2)", s.Mid(-3, 2), "ab"},
      {"Mid(4,100)", s.Mid(4, 100), "ef"},
      {"Mid(6)", s.Mid(6), ""},
      {"Mid(99,1)", s.Mid(99, 1), ""},
      {"Mid(1,-1)", s.Mid(1, -1), ""},
      {"Mid(1,INT_MAX)", s.Mid(1, 0x7FFFFFFF), "bcdef"},
      {"Left(0)", s.Left(0), ""},
      {"Left(-1)", s.Left(-1), ""},
      {"Left(3)", s.Left(3), "abc"},
      {"Left(99)", s.Left(99), "abcdef"},
      {"Right(2)", s.Right(2), "ef"},
      {"Right(-2)", s.Right(-2), ""},
      {"Right(99)", s.Right(99), "abcdef"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;

  // Four code units: two BMP characters and one surrogate pair at 2 and 3. Left(3) therefore ends
  // after the high surrogate; wide cuts may split a pair, unlike the narrow cuts in the next test.
  const CStringW w(u"\u6587\u66F8\U0001F600");
  EXPECT_WIDE(w.Mid(1, 1), u"\u66F8");
  EXPECT_WIDE(w.Right(2), u"\U0001F600");
  EXPECT_EQ(w.Left(3).GetLength(), 3);  // wide lengths stay code units, as in the class library
}

TEST(CStringExtraction, NarrowCutsNeverSplitACharacter) {
  const CStringA s(
      "a\xC3\xA9"
      "b\xF0\x9F\x98\x80");   // a é b 😀: bytes 0,1-2,3,4-7
  EXPECT_EQ(s.Left(2), "a");  // end inside é moves back
  EXPECT_EQ(s.Left(3), "a\xC3\xA9");
  // Byte 6 lies inside the emoji, which covers bytes 4 to 7, so the end moves back to 4 and the
  // whole emoji is dropped.
  EXPECT_EQ(s.Left(6),
            "a\xC3\xA9"
            "b");                            // end inside the emoji
  EXPECT_EQ(s.Mid(2), "b\xF0\x9F\x98\x80");  // start inside é moves on
  // The cut would start at 8 - 3 = 5, inside the emoji. A start moves forward to the next
  // character, here the end of the text, so nothing is left.
  EXPECT_EQ(s.Right(3), "");                 // the last 3 bytes are part of one character
  // The range asked for is byte 2 up to 3. The start moves on to 3 and meets the end, giving an
  // empty result and not a stray continuation byte.
  EXPECT_EQ(s.Mid(2, 1), "");
  CStringA t(s);
  // Truncate follows the same rule as Left: 5 is inside the emoji, so the text keeps only its
  // first 4 bytes.
  t.Truncate(5);
  EXPECT_EQ(t,
            "a\xC3\xA9"
            "b");
  // Bytes that are not UTF-8 are cut where asked.
  EXPECT_EQ(CStringA("\x80\x80\x80").Left(1), "\x80");
}

TEST(CStringSearch, FindReverseFindAndFindOneOf) {
  const CStringA s("a.b.c");
  EXPECT_EQ(s.Find('.'), 1);
  EXPECT_EQ(s.Find('.', 2), 3);
  // The start position is itself searched, so starting at 3 would still find the second dot;
  // starting at 4 leaves only "c". Starts past the end or below zero report -1 and are not
  // clamped, unlike those of Mid.
  EXPECT_EQ(s.Find('.', 4), -1);
  EXPECT_EQ(s.Find('.', 99), -1);
  EXPECT_EQ(s.Find('.', -1), -1);
  EXPECT_EQ(s.Find("b.c"), 2);
  EXPECT_EQ(s.Find("b.c", 3), -1);
  EXPECT_EQ(s.Find(""), 0);
  EXPECT_EQ(s.ReverseFind('.'), 3);
  EXPECT_EQ(s.ReverseFind('x'), -1);
  // The result is the earliest position in the text, whatever the order of the set: b at 2 wins
  // although c is named first.
  EXPECT_EQ(s.FindOneOf("cb"), 2);
  EXPECT_EQ(s.FindOneOf("xyz"), -1);

  // A non-ASCII set matches whole characters: "é" (C3 A9) must not match
  // the lead byte of "ã" (C3 A3).
  const CStringA accents("x\xC3\xA3y\xC3\xA9");
  EXPECT_EQ(accents.FindOneOf("\xC3\xA9"), 4);
  EXPECT_EQ(accents.Find("\xC3\xA9"), 4);

  // Both emoji begin with the unit D83D and differ only in the second, so comparing single units
  // would report 0. Each takes two units, which puts the exclamation mark at 4.
  const CStringW w(u"\U0001F600\U0001F601!");
  EXPECT_EQ(w.FindOneOf(u"\U0001F601"), 2);  // not the shared high surrogate at 0
  EXPECT_EQ(w.Find(u'!'), 4);
}

TEST(CStringSpan, SpanIncludingAndExcluding) {
  EXPECT_EQ(CStringA("123abc").SpanIncluding("0123456789"), "123");
  EXPECT_EQ(CStringA("abc").SpanIncluding("0123456789"), "");
  EXPECT_EQ(CStringA("key=value").SpanExcluding("=;"), "key");
  EXPECT_EQ(CStringA("novalue").SpanExcluding("="), "novalue");
  // The third character shares the lead byte C3 with the set's only member. The span must end
  // after 4 bytes; matching bytes singly would take a fifth and leave half a character.
  EXPECT_EQ(CStringA("\xC3\xA9\xC3\xA9\xC3\xA3").SpanIncluding("\xC3\xA9"), "\xC3\xA9\xC3\xA9");
  EXPECT_WIDE(CStringW(u"\u6587\u66F8 x").SpanExcluding(u" "), u"\u6587\u66F8");
}

TEST(CStringTokenize, WalksTokensAndSkipsEmptyOnes) {
  const CStringA s(",,one,two;;three,");
  std::vector<std::string> tokens;
  int pos = 0;
  // pos is both the cursor and the end signal. Each call skips leading delimiters, returns a token
  // and moves pos on; when no token is left it returns empty text and sets pos to -1. The loop
  // therefore tests pos, not the text, and the last token is still stored although only a
  // delimiter follows it.
  for (CStringA t = s.Tokenize(",;", pos); pos >= 0; t = s.Tokenize(",;", pos)) tokens.push_back(t.GetString());
  EXPECT_EQ(tokens, (std::vector<std::string>{"one", "two", "three"}));

  pos = 0;
  EXPECT_EQ(CStringA(",,,").Tokenize(",", pos), "");
  EXPECT_EQ(pos, -1);
  // A start beyond the end counts as finished, the same as running out of tokens.
  pos = 10;
  EXPECT_EQ(CStringA("abc").Tokenize(",", pos), "");
  EXPECT_EQ(pos, -1);

  // No delimiters: the rest, then the end (the loop above must terminate).
  pos = 1;
  const CStringA abc("abc");
  EXPECT_EQ(abc.Tokenize("", pos), "bc");
  EXPECT_EQ(abc.Tokenize("", pos), "");
  EXPECT_EQ(pos, -1);

  const CStringW w(u"\u6587\u00B7\u66F8\u00B7");
  pos = 0;
  EXPECT_WIDE(w.Tokenize(u"\u00B7", pos), u"\u6587");
  EXPECT_WIDE(w.Tokenize(u"\u00B7", pos), u"\u66F8");
  // Only a delimiter is left after the second token, so this call is made for its effect on pos;
  // the text it returns is of no interest.
  w.Tokenize(u"\u00B7", pos);
  EXPECT_EQ(pos, -1);
}

TEST(CStringTrim, WhitespaceCharactersAndSets) {
  // Trimming works from the ends inwards and stops at the first character outside the set, so the
  // space between x and y stays. With a multi-byte set it goes by whole characters: é and ã share
  // the byte C3, and trimming that byte alone would leave invalid UTF-8.
  struct Case {
    CStringA result;
    const char* expected;
  } cases[] = {
      {CStringA(" \t\r\n x y \v\f").Trim(), "x y"},
      {CStringA("  x  ").TrimLeft(), "x  "},
      {CStringA("  x  ").TrimRight(), "  x"},
      {CStringA("   ").Trim(), ""},
      {CStringA("xxaxx").Trim('x'), "a"},
      {CStringA("xxaxx").TrimLeft('x'), "axx"},
      {CStringA("-=a=-").Trim("=-"), "a"},
      {CStringA("-=a=-").TrimRight("=-"), "-=a"},
      {CStringA("\xC3\xA9"
                "a\xC3\xA9")
           .Trim("\xC3\xA9"),
       "a"},
      {CStringA("\xC3\xA3"
                "a")
           .Trim("\xC3\xA9"),
       "\xC3\xA3"
       "a"},                                        // only whole characters
      {CStringA("\xC2\xA0x").Trim(), "\xC2\xA0x"},  // narrow: the C locale's spaces only
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected);

  // Wide text also trims Unicode spaces.
  EXPECT_WIDE(CStringW(u"\u00A0\u3000x\u2003 ").Trim(), u"x");
  // The set holds one character made of two code units; both must be removed together at each end.
  EXPECT_WIDE(CStringW(u"\U0001F600x\U0001F600").Trim(u"\U0001F600"), u"x");
}

TEST(CStringEdit, ReplaceRemoveInsertDelete) {
  CStringA s("a-b-c");
  // Replace changes the string in place and returns the number of replacements, not the new
  // length.
  EXPECT_EQ(s.Replace('-', '+'), 2);
  EXPECT_EQ(s, "a+b+c");
  EXPECT_EQ(s.Replace("+", "--"), 2);
  EXPECT_EQ(s, "a--b--c");
  EXPECT_EQ(s.Replace("--", ""), 2);
  EXPECT_EQ(s, "abc");
  // An empty search text matches nothing. Treating it as a match at each position would never move
  // the search on.
  EXPECT_EQ(s.Replace("", "x"), 0);
  EXPECT_EQ(s.Replace("zz", "x"), 0);
  CStringA overlap("aaaa");
  // Matches are found at 0 and 2, each giving one a. The result "aa" would match again, but
  // replaced text is not searched.
  EXPECT_EQ(overlap.Replace("aa", "a"), 2);  // left to right, no re-scan of the output
  EXPECT_EQ(overlap, "aa");

  CStringA r("banana");
  EXPECT_EQ(r.Remove('a'), 3);
  EXPECT_EQ(r, "bnn");

  CStringA ins("ac");
  // Insert returns the new length and clamps its position: -5 means the front and 99 the end, so
  // the text grows from "ac" through "abc" and "<abc" to "<abc>".
  EXPECT_EQ(ins.Insert(1, 'b'), 3);
  EXPECT_EQ(ins.Insert(-5, "<"), 4);
  EXPECT_EQ(ins.Insert(99, ">"), 5);
  EXPECT_EQ(ins, "<abc>");

  CStringA del("abcdef");
  // Delete also returns the new length. A count that is too large stops at the end, a negative
  // start means 0, the count defaults to 1, and a start past the end changes nothing, so the last
  // call still reports 1.
  EXPECT_EQ(del.Delete(1, 2), 4);
  EXPECT_EQ(del, "adef");
  EXPECT_EQ(del.Delete(2, 99), 2);
  EXPECT_EQ(del, "ad");
  EXPECT_EQ(del.Delete(-3), 1);
  EXPECT_EQ(del, "d");
  EXPECT_EQ(del.Delete(5), 1);

  CStringW w(u"\u6587-\u6587");
  // The replacement is longer in code units than what it replaces, so the text grows from 3 units
  // to 5 while the later match must still be found.
  EXPECT_EQ(w.Replace(u"\u6587", u"\U0001F600"), 2);
  EXPECT_WIDE(w, u"\U0001F600-\U0001F600");
}

TEST(CStringCase, ChangesUseTheRootLocale) {
  // The mapped text may be longer than the input: in wide text ß is one unit and becomes two,
  // taking the word from 6 units to 7. A buffer sized to the input would be too small.
  struct Case {
    const char* in;
    const char* lower;
    const char* upper;
  } cases[] = {
      {"Hello, World 123_[]", "hello, world 123_[]", "HELLO, WORLD 123_[]"},
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},  // Été
      {"stra\xC3\x9F"
       "e",
       "stra\xC3\x9F"
       "e",
       "STRASSE"},                                                   // ß grows
      {"\xCE\xA3\xCE\xB9", "\xCF\x83\xCE\xB9", "\xCE\xA3\xCE\x99"},  // Greek
      {"\xE6\x96\x87", "\xE6\x96\x87", "\xE6\x96\x87"},              // no case
      {"A\xFF"
       "b",
       "a\xFF"
       "b",
       "A\xFF"
       "B"},  // bad bytes kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // Each check starts from a fresh string, so the result of one mapping never becomes the input
    // of the next.
    EXPECT_EQ(CStringA(c.in).MakeLower(), c.lower);
    EXPECT_EQ(CStringA(c.in).MakeUpper(), c.upper);
    // Expected text goes through the same conversion as the input. The row with the bad byte
    // therefore compares U+FFFD with U+FFFD here, while the narrow checks require the byte itself
    // to be kept.
    EXPECT_WIDE(CStringW(c.in).MakeLower(), CStringW(c.lower));
    EXPECT_WIDE(CStringW(c.in).MakeUpper(), CStringW(c.upper));
  }
  // Root locale, not Turkish: I lowers to i.
  EXPECT_EQ(CStringA("I").MakeLower(), "i");
  // Text of ASCII alone is mapped without ICU: every character as ICU maps it.
  for (char16_t c = 1; c < 0x80; ++c) {
    SCOPED_TRACE(int(c));
    // The character under test stands between a and Z, so both mappings have something to change
    // even when it has no case. The loop starts at 1 because a zero would end the text that
    // c_str() passes on.
    std::u16string one(1, c), text = u"a" + one + u"Z";
    // Three ASCII characters map to three, so 8 units leave room for the terminator that CStringW
    // needs to find the end.
    char16_t lower[8] = {}, upper[8] = {};
    // ICU calls return at once if this already holds a failure, so it must start at U_ZERO_ERROR.
    // Sharing it lets the one check below cover both calls.
    UErrorCode err = U_ZERO_ERROR;
    win::Icu().u_strToLower(lower, 8, text.data(), int32_t(text.size()), "", &err);
    win::Icu().u_strToUpper(upper, 8, text.data(), int32_t(text.size()), "", &err);
    ASSERT_FALSE(U_FAILURE(err));
    EXPECT_WIDE(CStringW(text.c_str()).MakeLower(), CStringW(lower));
    EXPECT_WIDE(CStringW(text.c_str()).MakeUpper(), CStringW(upper));
  }
}

TEST(CStringCase, CompareNoCase) {
  // The sign depends on folding to lower case: _ is 0x5F, below a (0x61) but above A (0x41), so
  // folding to upper case would turn -1 into 1. Results are exactly -1, 0 or 1, and narrow and
  // wide text must agree.
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"ABC", "abc", 0},
      {"abc", "ABD", -1},
      {"abcd", "ABC", 1},
      {"_", "a", -1},  // compared lowered, as the C library's _stricmp does
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", 0},
      {"STRASSE",
       "stra\xC3\x9F"
       "e",
       0},  // full case folding
      {"\xC3\xA9", "f", 1},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(CStringA(c.a).CompareNoCase(c.b), c.expected);
    EXPECT_EQ(CStringW(c.a).CompareNoCase(CStringW(c.b)), c.expected);
  }
}

TEST(CStringReverse, KeepsCharactersWhole) {
  // Reversal goes character by character: the bytes of é and of the emoji, and the surrogate pair
  // in the wide case, keep their inner order while the characters change places.
  EXPECT_EQ(CStringA("abc").MakeReverse(), "cba");
  EXPECT_EQ(CStringA("a\xC3\xA9\xF0\x9F\x98\x80").MakeReverse(),
            "\xF0\x9F\x98\x80\xC3\xA9"
            "a");
  EXPECT_WIDE(CStringW(u"a\U0001F600b").MakeReverse(), u"b\U0001F600a");
}

TEST(CStringFormat, NarrowConversions) {
  struct Case {
    CStringA result;
    const char* expected;
  };
  // Arguments are taken by value, so string literals decay to pointers before they reach the
  // variable argument list. The types must match the conversions, which is why the rows use
  // suffixes such as u and LL.
  auto fmt = [](const char* f, auto... args) {
    CStringA s;
    s.Format(f, args...);
    return s;
  };
  // Precision for %s counts bytes here: 3 covers a and the two bytes of é, while 2 would end
  // inside é and so keeps only a. A star takes its number from the arguments before the value. The
  // h sizes wrap: 70000 - 65536 = 4464, and 257 - 256 = 1.
  Case cases[] = {
      {fmt("%d|%5d|%-5d|%05d", 42, 42, 42, 42), "42|   42|42   |00042"},
      {fmt("%u %x %X %o", 4294967295u, 255u, 255u, 8u), "4294967295 ff FF 10"},
      {fmt("%.2f %e %g", 3.14159, 1000.0, 0.5), "3.14 1.000000e+03 0.5"},
      {fmt("%I64d %lld %I64u", -5000000000LL, 5000000000LL, 18446744073709551615ULL),
       "-5000000000 5000000000 18446744073709551615"},
      {fmt("%lu", DWORD(4000000000u)), "4000000000"},  // Windows long: 32 bits
      {fmt("%s|%10s|%-4s|", "abc", "right", "l"), "abc|     right|l   |"},
      {fmt("%S and %ls", u"\u00E9", u"\u6587"), "\xC3\xA9 and \xE6\x96\x87"},
      {fmt("%c%C", 'x', u'\u00E9'), "x\xC3\xA9"},
      {fmt("%.3s", "a\xC3\xA9z"), "a\xC3\xA9"},
      {fmt("%.2s", "a\xC3\xA9z"), "a"},  // precision does not cut a character
      {fmt("%*d|%-*d|%.*f", 4, 1, 3, 2, 1, 2.25), "   1|2  |2.2"},
      {fmt("100%%"), "100%"},
      {fmt("%s", static_cast<const char*>(nullptr)), "(null)"},
      {fmt("%hd %hhu", 70000, 257), "4464 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected);

  CStringA s("x=");
  s.AppendFormat("%d,%s", 1, "y");
  EXPECT_EQ(s, "x=1,y");
  // AppendFormat keeps the existing text, while Format replaces it.
  s.Format("%s", "reset");
  EXPECT_EQ(s, "reset");
}

TEST(CStringFormat, WideConversionsTakeUtf16Arguments) {
  // In a wide format %s takes UTF-16 and %S or %hs takes UTF-8, the reverse of the narrow rule for
  // %s and %S. Widths and precisions count code units.
  auto fmt = [](const char16_t* f, auto... args) {
    CStringW s;
    s.Format(f, args...);
    return s;
  };
  EXPECT_WIDE(fmt(u"%s|%ls|%ws", u"\u6587", u"\u00E9", u"\U0001F600"), u"\u6587|\u00E9|\U0001F600");
  EXPECT_WIDE(fmt(u"%S|%hs", "\xC3\xA9", "n"), u"\u00E9|n");
  EXPECT_WIDE(fmt(u"%c%c%C", char16_t(u'\u6587'), 'x', 'y'), u"\u6587xy");
  EXPECT_WIDE(fmt(u"%-4s|%4s|", u"\u6587", u"ab"), u"\u6587   |  ab|");
  EXPECT_WIDE(fmt(u"Page %d of %d (%5.1f%%)", 3, 10, 30.0), u"Page 3 of 10 ( 30.0%)");
  EXPECT_WIDE(fmt(u"%.1s", u"\U0001F600x"), u"");  // precision does not split a pair
  // A precision of 2 just fits the pair, where 1 above had to drop it whole.
  EXPECT_WIDE(fmt(u"%.2s", u"\U0001F600x"), u"\U0001F600");
  // Zero padding goes between the sign and the digits, and the sign counts towards the width of 8.
  EXPECT_WIDE(fmt(u"%08.3f|%x", -1.5, 0xBEEFu), u"-001.500|beef");
  EXPECT_WIDE(fmt(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
  EXPECT_WIDE(fmt(u"\u00E9%\u00E9"), u"\u00E9%\u00E9");  // an unknown conversion is kept
}

TEST(CStringBuffer, GetBufferAndReleaseBuffer) {
  CStringA s("abc");
  // Asks for room for at least 10 characters before writing directly. The string does not notice
  // the write until ReleaseBuffer, which without an argument looks for the terminating zero and
  // takes that as the new length.
  char* p = s.GetBuffer(10);
  std::strcpy(p, "hello");
  s.ReleaseBuffer();
  EXPECT_EQ(s, "hello");
  EXPECT_EQ(s.GetLength(), 5);

  // The pointer is fetched again because one obtained earlier must not be used after
  // ReleaseBuffer.
  p = s.GetBuffer();
  p[0] = 'j';
  // An explicit length cuts the text there without looking for a zero: "jello" becomes "je".
  s.ReleaseBuffer(2);
  EXPECT_EQ(s, "je");

  CStringW ws;
  // The length is 3 straight away. The zero written at index 1 then makes ReleaseBuffer shorten it
  // to 1.
  char16_t* q = ws.GetBufferSetLength(3);
  q[0] = u'\u6587';
  q[1] = 0;
  ws.ReleaseBuffer();
  EXPECT_WIDE(ws, u"\u6587");
  // A length beyond the buffer is refused, since accepting it would make the string cover memory
  // it does not own.
  EXPECT_THROW(ws.ReleaseBuffer(99), std::out_of_range);
}

}  // namespace
