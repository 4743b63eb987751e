/*
 * Runs the string helpers over tables of inputs and expected outputs, from case changes, quoting
 * and escaping to entities, clean-ups, sorting and comparison. Helpers that edit their argument in
 * place get a fresh copy of the row's text, which is then compared with the expected one. The
 * tables compare with EXPECT, so one bad row does not hide the rows after it. The tests share
 * nothing but constant texts and can run in any order.
 */
#include <gtest/gtest.h>

#include "common/StringUtils.h"
#include "frame/AnsiEntryPoints.h"
#include "win/ShellString.h"

namespace {

// A few non-ASCII texts that must come through unharmed.
const char16_t* const kAccents = u"\u00e9t\u00e9 \u00c0 Z\u00fcrich";
const char16_t* const kCjk = u"\u6587\u4ef6\u540d";
// One character outside the basic plane: the pair D83D DE00 in UTF-16, F0 9F 98 80 in UTF-8. It
// shows whether a helper handles a pair as one character.
const char16_t* const kEmoji = u"\U0001F600";

TEST(StringUtilsTest, ChangeCaseModes) {
  struct Case {
    const char16_t* in;
    // 1 lowers and 2 raises every letter. 3 raises the first letter after white space and lowers
    // the rest, so "wORLD" becomes "World". The 7 row shows a number outside these leaving the
    // text as it is.
    int mode;
    const char16_t* out;
  } cases[] = {
      {u"hello  wORLD-x", 3, u"Hello  World-x"},  // a hyphen is no white space
      {u"a\tb\nc", 3, u"A\tB\nC"},
      {u"\u00e9t\u00e9 \u00e0", 3, u"\u00c9t\u00e9 \u00c0"},
      {u"MiXeD \u00c9", 1, u"mixed \u00e9"},
      {u"MiXeD \u00e9", 2, u"MIXED \u00c9"},
      {u"MiXeD", 7, u"MiXeD"},
      {u"", 3, u""},
  };
  for (const auto& c : cases) {
    CStringW text = c.in;
    ChangeCase(text, c.mode);
    EXPECT_EQ(text, CStringW(c.out)) << c.mode;
  }
  EXPECT_EQ(ToUpperInvariant(u'\u00e9'), u'\u00c9');
  EXPECT_EQ(ToUpperInvariant(u'1'), u'1');
}

// A comma or quote puts the field in quotes with inner quotes doubled, while CR and LF each become
// a blank. A leading =, + or @, or a minus that does not begin a plain number, gets an apostrophe,
// so that a spreadsheet takes the field as text. The apostrophe goes inside the quotes when both
// apply.
TEST(StringUtilsTest, QuoteCsvField) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"say \"hi\", ok", u"\"say \"\"hi\"\", ok\""},
      {u"line\r\nbreak", u"line  break"},
      {u"plain", u"plain"},
      {u"-12.5", u"-12.5"},  // numbers keep their sign
      {u"=HYPERLINK(\"x\")", u"\"'=HYPERLINK(\"\"x\"\")\""},
      {u"+cmd", u"'+cmd"},
      {u"@SUM(A1)", u"'@SUM(A1)"},
      {u"-2+3", u"'-2+3"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteCsvField(c.in), CStringW(c.out)) << ToNarrow(CStringW(c.in)).GetString();
  EXPECT_EQ(QuoteCsvField(kCjk), CStringW(kCjk));
}

// Here the separator is a parameter, so a comma needs no quotes when fields are parted by
// semicolons. Unlike QuoteCsvField, a line break is kept and the field quoted around it.
TEST(StringUtilsTest, QuoteDelimitedField) {
  struct Case {
    const char16_t* in;
    char16_t delim;
    const char16_t* out;
  } cases[] = {
      {u"a;b", u';', u"\"a;b\""},
      {u"a,b", u';', u"a,b"},
      {u"a\"b", u';', u"\"a\"\"b\""},
      {u"a\nb", u'\t', u"\"a\nb\""},
      {u"\u00e9\U0001F600", u';', u"\u00e9\U0001F600"},
  };
  for (const auto& c : cases) {
    CStringW text = c.in;
    QuoteDelimitedField(text, c.delim);
    EXPECT_EQ(text, CStringW(c.out));
  }
}

TEST(StringUtilsTest, JsonAndXmlEscaping) {
  CStringW json = u"a\\b\nc\"d\b\t\r\u00e9\U0001F600\x01\x1f\x7f";
  EscapeJsonString(json);
  // Control characters, DEL included, take the four-digit form with upper-case hex, even where
  // JSON has a short one such as \n. Characters beyond ASCII stay as they are.
  EXPECT_EQ(json, CStringW(u"a\\\\b\\u000Ac\\\"d\\u0008\\u0009\\u000D\u00e9\U0001F600\\u0001\\u001F\\u007F"));

  CStringW xml = u"<a href=\"x\">&\u201cq\u201d \u2019it's\u2014\r\n\v\x01\x1f\uFFFE\U0001F600\u6587</a>";
  EscapeXml(xml);
  // Typographic quotes and the dash fall back to their ASCII forms before escaping. CR and LF
  // become entities, a vertical tab is written as a CR, and characters that XML 1.0 forbids are
  // dropped.
  EXPECT_EQ(xml, CStringW(u"&lt;a href=&quot;x&quot;&gt;&amp;&quot;q&quot; &apos;it&apos;s-"
                          u"&#13;&#10;&#13;\U0001F600\u6587&lt;/a&gt;"));
  // The literal is in two parts because a hex escape takes every hex digit that follows: \xD800b
  // would be a single number. Half a pair is no XML character and is dropped.
  CStringW lone =
      u"a\xD800"
      u"b";
  EscapeXml(lone);
  EXPECT_EQ(lone, CStringW(u"ab"));

  // The narrow form finds the same typographic signs by their UTF-8 bytes, but leaves CR and LF as
  // they are, unlike EscapeXml.
  EXPECT_EQ(EscapeXmlA("a&b<c>\"d'\xE2\x80\x9Cq\xE2\x80\x9D\xE2\x80\x99\xE2\x80\x94\r\n\xC3\xA9"),
            CString("a&amp;b&lt;c&gt;&quot;d&apos;&quot;q&quot;&apos;-\r\n\xC3\xA9"));

  // Each entity is resolved once, so "&amp;lt;" gives "&lt;" and not "<". Numeric entities are
  // left alone; DecodeCharEntities handles those.
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } unescapes[] = {
      {u"&amp;lt;", u"&lt;"},
      {u"&lt;b&gt;", u"<b>"},
      {u"&quot;&apos;&#44;", u"\"'&#44;"},
  };
  for (const auto& c : unescapes) {
    CStringW text = c.in;
    UnescapeXml(text);
    EXPECT_EQ(text, CStringW(c.out));
  }
}

TEST(StringUtilsTest, HtmlEscaping) {
  EXPECT_EQ(EscapeHtmlA("a&b"), CString("a&#38;b"));
  EXPECT_EQ(EscapeHtml(u"<x>?,!+-[]. ():"), CStringW(u"&#60;x&#62;?,!+-[]. ():"));
  // Quotes are escaped so that the text is safe inside attribute values.
  EXPECT_EQ(EscapeHtml(u"\"a'"), CStringW(u"&#34;a&#39;"));
  // Letters of any script stay; other characters beyond ASCII are written
  // by their code point, a surrogate pair as one entity.
  EXPECT_EQ(EscapeHtml(kAccents), CStringW(kAccents));
  EXPECT_EQ(EscapeHtml(kCjk), CStringW(kCjk));
  // The pair is joined first: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which is 128512.
  EXPECT_EQ(EscapeHtml(kEmoji), CStringW(u"&#128512;"));
  EXPECT_EQ(EscapeHtmlA("\xC3\xA9\xF0\x9F\x98\x80/"), CString("\xC3\xA9&#128512;&#47;"));
}

TEST(StringUtilsTest, UrlEscaping) {
  EXPECT_EQ(EscapeUrlA("a b-c"), CString("a%20b%2dc"));
  // Characters that give a URL its structure pass unchanged, so a whole address can be escaped
  // without breaking it.
  EXPECT_EQ(EscapeUrl(u"x,+;/?:@=#&._$*'()"), CStringW(u"x,+;/?:@=#&._$*'()"));
  EXPECT_EQ(EscapeUrl(u"\u201cq\u201d"), CStringW(u"\u201cq\u201d"));
  // Below 0x10 the code keeps two digits, beyond ASCII the UTF-8 bytes go.
  EXPECT_EQ(EscapeUrl(u"\tb"), CStringW(u"%09b"));
  EXPECT_EQ(EscapeUrl(u"\u00e9"), CStringW(u"%c3%a9"));
  // U+0141 splits into 5 and 1, giving the bytes C0 + 5 = C5 and 80 + 1 = 81. Hex digits are in
  // lower case.
  EXPECT_EQ(EscapeUrl(u"\u0141"), CStringW(u"%c5%81"));
  EXPECT_EQ(EscapeUrl(kEmoji), CStringW(u"%f0%9f%98%80"));
  EXPECT_EQ(EscapeUrlA("\xE6\x96\x87"), CString("%e6%96%87"));
}

TEST(StringUtilsTest, CharacterEntities) {
  CStringW kv = u"k,v";
  EXPECT_EQ(EncodeCharAsEntity(u',', kv), 1);
  EXPECT_EQ(kv, CStringW(u"k&#44;v"));
  CString narrow = "a;b;c";
  // The entities written end in ';' themselves. They must not be encoded again, so the count stays
  // at the two semicolons of the input.
  EXPECT_EQ(EncodeCharAsEntityA(';', narrow), 2);
  EXPECT_EQ(narrow, CString("a&#59;b&#59;c"));

  struct Case {
    const char16_t* in;
    // Counts different entities, not places: "&#44;" twice gives 1, while 65, 66, 65 gives 2. The
    // halves of a pair, 55357 and 56832, count as two even though they form one character.
    int count;
    const char16_t* out;
  } cases[] = {
      {u"k&#44;v&#44;w", 1, u"k,v,w"},
      {u"x&#y;", 0, u"x&#y;"},
      {u"&#38;#44;", 1, u"&#44;"},  // decoded once, not twice
      {u"&#65;&#66;&#65;", 2, u"ABA"},
      {u"a&#0;b", 0, u"a&#0;b"},                  // no NUL inside a text
      {u"&#1 of 3; done", 0, u"&#1 of 3; done"},  // ';' must close the digits
      {u"&#128512;", 1, u"\U0001F600"},
      {u"&#55357;&#56832;", 2, u"\U0001F600"},
      {u"&#233;t&#233;", 1, u"\u00e9t\u00e9"},
      {u"&#9999999;", 0, u"&#9999999;"},
      {u"&#4294967361;", 0, u"&#4294967361;"},  // 2^32 + 65 is no 'A'
      {u"&#00065;", 1, u"A"},
      {u"", 0, u""},
  };
  for (const auto& c : cases) {
    CStringW text = c.in;
    EXPECT_EQ(DecodeCharEntities(text), c.count) << ToNarrow(CStringW(c.in)).GetString();
    EXPECT_EQ(text, CStringW(c.out));
  }
}

TEST(StringUtilsTest, LineCleanups) {
  // Any run of line ends shrinks to a single CR, and a line holding just a blank counts as empty.
  // Line ends at the start and end of the text go too.
  CStringW text = u"one\r\n\r\n\r\ntwo\r\n \r\n\r\nthree";
  RemoveBlankLines(text);
  EXPECT_EQ(text, CStringW(u"one\rtwo\rthree"));
  text = u"\r\nfirst\rsecond\r\r";
  RemoveBlankLines(text);
  EXPECT_EQ(text, CStringW(u"first\rsecond"));
  text = u"\u6587\r\r\U0001F600";
  RemoveBlankLines(text);
  EXPECT_EQ(text, CStringW(u"\u6587\r\U0001F600"));

  struct Case {
    const char16_t* in;
    const char16_t* out;
  } firsts[] = {
      {u"first\r\nsecond", u"first"},
      {u"\r\nsecond", u"\r\nsecond"},
      {u"only", u"only"},
      {u"\u00e9\nx", u"\u00e9"},
  };
  for (const auto& c : firsts) {
    CStringW t = c.in;
    // True does not mean that something was cut: the row without a line end and the row that
    // starts with one both keep their text.
    EXPECT_TRUE(KeepFirstLine(t));
    EXPECT_EQ(t, CStringW(c.out));
  }

  CStringW controls =
      u"a\x01\x1f"
      u"b\u00e9";
  ControlCharsToSpaces(controls);
  EXPECT_EQ(controls, CStringW(u"a  b\u00e9"));
}

// The first words of a text within a number of characters: whole words
// where a word ends within it, else the first word cut at a whole
// character (a surrogate pair, a letter with its combining marks).
TEST(StringUtilsTest, FirstWordsWithinALimit) {
  struct Case {
    const char16_t* in;
    // Counts code points, not UTF-16 units: three of the bold letters are six units. A combining
    // mark counts as one, so limit 5 falls between the e and its accent and the cut moves back to
    // "abcd".
    int limit;
    const char16_t* out;
  } cases[] = {
      {u"short words", 32, u"short words"},
      {u"", 5, u""},
      {u"exactly ten", 11, u"exactly ten"},               // the whole text fits
      {u"one two three", 7, u"one two"},                  // the limit ends a word
      {u"one two three", 8, u"one two"},                  // the limit falls on a blank
      {u"one two three", 9, u"one two"},                  // and inside the next word
      {u"one  two", 4, u"one"},                           // no blank kept at the end
      {u"one two three", 9, u"one two"},                  // a no-break space parts words too
      {u"Supercalifragilistic word", 10, u"Supercalif"},  // the first word alone is longer
      {u"𝐀𝐁𝐂𝐃", 3, u"𝐀𝐁𝐂"},                               // pairs whole
      {u"x𝐀𝐁𝐂", 2, u"x𝐀"},
      {u"über die", 9, u"über die"},
      {u"abcdéfgh", 5, u"abcd"},  // e and its accent go together
      {u"abcdé̂fgh", 6, u"abcd"},  // with all its marks
      {u"abcdéfgh", 6, u"abcdé"},
      {u"ab cdéfgh", 6, u"ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToNarrow(CStringW(c.in)).GetString());
    EXPECT_EQ(FirstWords(CStringW(c.in), c.limit), CStringW(c.out));
  }
}

TEST(StringUtilsTest, CharacterFilters) {
  CStringW text = u"A-b_1 \u00e9\u6587!\U0001F600";
  EXPECT_TRUE(RemoveNonAlphanumericChars(text));
  EXPECT_EQ(text, CStringW(u"Ab1 \u00e9\u6587"));

  text =
      u"a\x01"
      u"b\x7f\u00e9\U0001F600\xDC00";
  EXPECT_TRUE(ReplaceNonPrintableChars(text, u'?'));
  // Each replaced unit gives one '?', including the lone low half at the end, while the complete
  // pair before it stays.
  EXPECT_EQ(text, CStringW(u"a?b?\u00e9\U0001F600?"));

  CStringW out;
  RemoveInvalidXmlChars(u"\t\n\r a\x01\uFFFF\U0001F600\uE000", out);
  EXPECT_EQ(out, CStringW(u"\t\n\r a\U0001F600\uE000"));
}

TEST(StringUtilsTest, SmallTests) {
  EXPECT_TRUE(IsControlChar(0));
  EXPECT_TRUE(IsControlChar(31));
  EXPECT_TRUE(IsControlChar(127));
  EXPECT_FALSE(IsControlChar(' '));
  EXPECT_FALSE(IsControlChar(200));

  EXPECT_TRUE(IsAsciiString(u""));
  EXPECT_TRUE(IsAsciiString(u"abc~"));
  EXPECT_FALSE(IsAsciiString(u"\u00e9"));

  EXPECT_TRUE(IsAllDigitsA("0123"));
  // Empty text holds no digits and fails, whereas IsAsciiString accepts empty text.
  EXPECT_FALSE(IsAllDigitsA(""));
  EXPECT_FALSE(IsAllDigitsA("12a"));

  struct Case {
    const char16_t* a;
    const char16_t* b;
    // The comparison ends after n characters or where a ends, but not where b ends. So "ab"
    // matches "abc" with n = 5, and the reverse does not.
    int n;
    bool equal;
  } cases[] = {
      {u"abc", u"ab", 5, false},  {u"ab", u"abc", 5, true}, {u"abc", u"abd", 2, true},
      {u"abc", u"ABC", 3, false}, {u"", u"x", 3, true},     {u"abc", u"", 0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(EqualFirstChars(c.a, c.b, c.n), c.equal) << ToNarrow(CStringW(c.a)).GetString();

  CMapStringToStringW map;
  // The value is empty on purpose: presence must be told from the key, not from a non-empty value.
  map[u"Key"] = u"";
  EXPECT_TRUE(MapHasKey(map, u"Key"));
  EXPECT_FALSE(MapHasKey(map, u"key"));
}

TEST(StringUtilsTest, Sorting) {
  // Sorts a fresh array on each call, so no result depends on an earlier order, and joins it with
  // a blank after every item, the last one included.
  auto sorted = [](void (*sort)(CStringArrayW&, int), int order) {
    CStringArrayW a;
    for (const char16_t* s : {u"B", u"a", u"A10", u"A9"}) a.Add(s);
    sort(a, order);
    CStringW joined;
    for (const auto& s : a) joined += s + u" ";
    return joined;
  };
  // Plain sorting goes by character code: '1' before '9' and capitals before small letters. The
  // natural sort below ignores case and compares 9 with 10 as numbers.
  EXPECT_EQ(sorted(SortStringArray, 0), CStringW(u"A10 A9 B a "));
  EXPECT_EQ(sorted(SortStringArray, 1), CStringW(u"a B A9 A10 "));
  EXPECT_EQ(sorted(SortStringArrayNatural, 0), CStringW(u"a A9 A10 B "));
  EXPECT_EQ(sorted(SortStringArrayNatural, 1), CStringW(u"B A10 A9 a "));
}

TEST(StringUtilsTest, NaturalComparison) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    // The exact value is compared, not just its sign. Zero does not mean identical texts: case and
    // leading zeros are ignored, so "a007" equals "a7".
    int result;
  } cases[] = {
      {u"file9", u"file10", -1},
      {u"File10", u"file9", 1},
      {u"abc", u"ABC", 0},
      {u"a007", u"a7", 0},
      {u"a", u"a1", -1},
      {u"x2y10", u"x2y9", 1},
      {u"\u00e9", u"\u00c9", 0},
      {u"", u"", 0},
      // Letters fold to lower case, so the signs between the cases stand
      // before them; ASCII before what follows it.
      {u"a_b", u"aB", -1},
      {u"[", u"A", -1},
      {u"Z", u"\u00e9", -1},
      {u"\u00c9", u"z", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(StrCmpLogicalW(c.a, c.b), c.result) << ToNarrow(CStringW(c.a)).GetString();
}

}  // namespace
