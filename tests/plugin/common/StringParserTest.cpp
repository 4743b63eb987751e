/*
 * Splits delimited text in several ways and checks the pieces: a parser that knows quotes and
 * escapes, a plain split at a set of delimiters, and a fill of a map's keys. The lookup table
 * tests then write a map as lines of key and value, read it back, and rewrite keys by regular
 * expression before a lookup. Outputs are often filled with stale contents first, so a call that
 * leaves its output untouched fails.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/LookupTable.h"
#include "common/StringParser.h"

namespace {

// Copies each token into a string of its own, since the parser ends with this function.
std::vector<CStringW> Tokens(LPCWSTR text, const StringParserOptions& options) {
  CStringParser parser;
  int count = parser.Parse(text, options);
  std::vector<CStringW> out;
  for (int i = 0; i < count; ++i) out.emplace_back(parser[i]);
  return out;
}

// Changes four settings and leaves the others, such as the separator, at their defaults. An escape
// of 0 turns escapes off.
StringParserOptions With(BYTE collapse, BYTE skipLast, BYTE keepQuotes, WCHAR escape = 0) {
  StringParserOptions o = DefaultStringParserOptions;
  o.CollapseSeparators = collapse;
  o.SkipEmptyLastToken = skipLast;
  o.KeepQuotes = keepQuotes;
  o.Escape = escape;
  return o;
}

TEST(StringParserTest, Tokens) {
  // The defaults drop one empty token at the end, keep empty ones elsewhere and strip the quotes.
  // So "," has two empty tokens and gives one, and "a,,b" gives three. A quote that never closes
  // runs to the end of the text.
  const StringParserOptions usual = DefaultStringParserOptions;
  struct Case {
    const char16_t* text;
    StringParserOptions options;
    std::vector<CStringW> tokens;
  } cases[] = {
      {u"", usual, {}},
      {u",", usual, {u""}},
      {u",", With(0, 0, 0), {u"", u""}},
      {u"a,b", usual, {u"a", u"b"}},
      {u"a,b,", usual, {u"a", u"b"}},
      {u"a,b,", With(0, 0, 0), {u"a", u"b", u""}},
      {u",a", usual, {u"", u"a"}},
      {u"a,,b", usual, {u"a", u"", u"b"}},
      {u"a,,b", With(1, 1, 0), {u"a", u"b"}},
      {u"\"x, y\",z", usual, {u"x, y", u"z"}},
      {u"\"x, y\",z", With(0, 1, 1), {u"\"x, y\"", u"z"}},
      {u"\"say \"\"hi\"\"\",2", usual, {u"say \"hi\"", u"2"}},
      {u"a,\"open, never closed,b", usual, {u"a", u"open, never closed,b"}},
      // Escapes: an odd run before a quote makes it a plain character,
      // an even run keeps it a real quote and halves the run.
      {u"a\\\"b,c", With(0, 1, 0, u'\\'), {u"a\"b", u"c"}},
      {u"\\\\\"x,y\"", With(0, 1, 0, u'\\'), {u"\\x,y"}},
      {u"a\\b,c", With(0, 1, 0, u'\\'), {u"a\\b", u"c"}},
      {u"\u00e9t\u00e9,\u6587\u4ef6,\U0001F600", usual, {u"\u00e9t\u00e9", u"\u6587\u4ef6", u"\U0001F600"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.text, c.options), c.tokens) << ToNarrow(CStringW(c.text)).GetString();

  CStringParser parser;
  EXPECT_EQ(parser.Parse(nullptr, usual), 0);
  // The default separator is not a semicolon, so the text stays one token until the option is
  // changed below.
  EXPECT_EQ(parser.Parse(u"a;b", With(0, 1, 0)), 1);
  StringParserOptions semicolon = usual;
  semicolon.Separator = u';';
  EXPECT_EQ(parser.Parse(u"a;b", semicolon), 2);
  // Two tokens have the indexes 0 and 1; an index equal to the count gives null.
  EXPECT_EQ(parser.GetToken(2), nullptr);
  parser.Free();
  EXPECT_EQ(parser.GetCount(), 0);
}

TEST(StringParserTest, SplitString) {
  CStringArrayW wide;
  // Unlike the parser's defaults, this split drops empty pieces wherever they stand.
  EXPECT_TRUE(SplitString(u";;a;b;", u";", wide));
  ASSERT_EQ(wide.GetSize(), 2);
  EXPECT_EQ(wide[0], CStringW(u"a"));
  EXPECT_EQ(wide[1], CStringW(u"b"));

  // With no delimiters the whole text is one item.
  EXPECT_TRUE(SplitString(u"x y", u"", wide));
  ASSERT_EQ(wide.GetSize(), 1);
  EXPECT_EQ(wide[0], CStringW(u"x y"));

  // A text of nothing but delimiters gives false, and the item from the call before is removed.
  EXPECT_FALSE(SplitString(u";;", u";", wide));
  EXPECT_EQ(wide.GetSize(), 0);

  // A delimiter matches whole characters only.
  CStringArray narrow;
  // The delimiters are a comma and U+00E8, bytes C3 A8. The text also has U+00E9, bytes C3 A9,
  // which shares the first byte: a search byte by byte would cut that character in two.
  EXPECT_TRUE(
      SplitStringA("a\xC3\xA9"
                   "b,\xE6\x96\x87\xC3\xA8"
                   "c",
                   ",\xC3\xA8", narrow));
  ASSERT_EQ(narrow.GetSize(), 3);
  EXPECT_EQ(narrow[0], CString("a\xC3\xA9"
                               "b"));
  EXPECT_EQ(narrow[1], CString("\xE6\x96\x87"));
  EXPECT_EQ(narrow[2], CString("c"));

  EXPECT_TRUE(SplitString(u"\U0001F600|\u6587", u"|", wide));
  ASSERT_EQ(wide.GetSize(), 2);
  EXPECT_EQ(wide[0], CStringW(u"\U0001F600"));
}

TEST(StringParserTest, AddDelimitedItemsToMap) {
  CMapStringToStringW map;
  map[u"old"] = u"v";
  // Each item becomes a key with an empty value, trimmed of blanks and control characters at both
  // ends; the empty item between two commas counts as well. That makes x, y, the empty key, z and
  // U+00E9. A count of 5 also shows that "old" is gone, so true clears the map first.
  AddDelimitedItemsToMap(u" x ,y,,\t\x01z\x02 ,\u00e9 ", map, u',', true);
  EXPECT_EQ(map.GetCount(), 5);
  for (const char16_t* key : {u"x", u"y", u"", u"z", u"\u00e9"}) {
    CStringW value = u"stale";
    EXPECT_TRUE(map.Lookup(key, value)) << ToNarrow(CStringW(key)).GetString();
    EXPECT_TRUE(value.IsEmpty());
  }
  EXPECT_EQ(map.GetHashTableSize(), 1024u);

  // With false the map keeps what it has: 5 keys and "w" make 6.
  AddDelimitedItemsToMap(u"w", map, u',', false);
  EXPECT_EQ(map.GetCount(), 6);
}

TEST(LookupTableTest, TextRoundTrip) {
  CLookupTable table;
  table.m_Map[u"plain"] = u"value";
  table.m_Map[u"a,b"] = u"c,d";
  table.m_Map[u"say \"hi\""] = u"q";
  // This key already holds the text that stands for a comma in the written form, so writing must
  // keep it apart from a real comma or it would come back changed.
  table.m_Map[u"lit &#44; text"] = u"&#";
  table.m_Map[u"empty"] = u"";
  table.m_Map[u""] = u"empty key";
  table.m_Map[u"\u00e9t\u00e9 \u6587"] = u"\U0001F600";
  table.m_Map[u"multi\r\nline"] = u"x";

  CStringW text;
  table.GetText(text);
  CLookupTable back;
  back.m_Map[u"stale"] = u"gone";
  back.SetText(text);
  // Equal counts, with every original key found below, mean that nothing was lost or added and
  // that the stale key is gone.
  EXPECT_EQ(back.m_Map.GetCount(), table.m_Map.GetCount());
  for (auto* p = table.m_Map.PGetFirstAssoc(); p; p = table.m_Map.PGetNextAssoc(p)) {
    CStringW value;
    EXPECT_TRUE(back.Lookup(p->key, value)) << ToNarrow(p->key).GetString();
    EXPECT_EQ(value, p->value) << ToNarrow(p->key).GetString();
  }

  CLookupTable two;
  two.m_Map[u"b"] = u"2";
  two.m_Map[u"a,x"] = u"1";
  two.m_Map[u"B"] = u"3";
  two.GetSortedText(text);
  // Capitals sort before small letters, so B comes ahead of a. The comma within a key is written
  // as &#44; and the one after the key stays plain.
  EXPECT_EQ(text, CStringW(u"B,3\na&#44;x,1\nb,2\n"));
}

TEST(LookupTableTest, SetTextLines) {
  CLookupTable table;
  // Lines may end in CR LF, LF or a lone CR. The blank line and "single", which has no comma,
  // store nothing; a third field is dropped; the second k1 replaces the first. That leaves k1, k2,
  // "q,k" and k3.
  table.SetText(u"k1,v1\r\n\r\nsingle\nk2,v2,extra\rk1,replaced\n\"q,k\",\"v\"\"\"\nk3,");
  EXPECT_EQ(table.m_Map.GetCount(), 4);
  CStringW value;
  EXPECT_TRUE(table.Lookup(u"k1", value));
  EXPECT_EQ(value, CStringW(u"replaced"));
  EXPECT_TRUE(table.Lookup(u"k2", value));
  EXPECT_EQ(value, CStringW(u"v2"));
  EXPECT_TRUE(table.Lookup(u"q,k", value));
  EXPECT_EQ(value, CStringW(u"v\""));
  EXPECT_TRUE(table.Lookup(u"k3", value));
  EXPECT_EQ(value, CStringW(u""));
  EXPECT_FALSE(table.Lookup(u"single", value));
  EXPECT_FALSE(table.Lookup(u"K1", value));  // case counts
  EXPECT_GE(table.m_Map.GetHashTableSize(), 929u);
}

// Both 42 and 0042 are stored with different values, so the value found tells whether the key was
// rewritten: "^0+" turns 0042 into 42 and gives "answer", while an unchanged key gives "raw".
TEST(LookupTableTest, SearchAndReplaceBeforeLookup) {
  CLookupTable table;
  table.m_Map[u"42"] = u"answer";
  table.m_Map[u"0042"] = u"raw";
  struct Case {
    bool on;
    const char16_t* search;
    const char16_t* replace;
    const char16_t* key;
    bool found;
    const char16_t* value;
  } cases[] = {
      {true, u"^0+", u"", u"0042", true, u"answer"},
      {false, u"^0+", u"", u"0042", true, u"raw"},
      {true, u"", u"", u"0042", true, u"raw"},
      {true, u"([", u"", u"0042", true, u"raw"},  // does not compile: key unchanged
      {true, u"x(\\d+)", u"\\1", u"x42", true, u"answer"},
      {true, u"^0+", u"", u"0043", false, u""},
  };
  for (const auto& c : cases) {
    table.SearchAndReplaceBeforeLookup = c.on;
    table.SearchRegexBeforeLookup = c.search;
    table.ReplaceRegexBeforeLookup = c.replace;
    CStringW value = u"stale";
    EXPECT_EQ(table.Lookup(c.key, value), c.found) << ToNarrow(CStringW(c.search)).GetString();
    // The last case finds nothing, as 0043 becomes 43, and the stale value must be emptied.
    EXPECT_EQ(value, CStringW(c.value));
  }

  CLookupTable copy;
  copy.m_Map[u"other"] = u"x";
  // Copying replaces the map, so "other" goes and two keys are left. It also takes the search
  // settings, which here are those of the loop's last case.
  copy.Copy(table);
  EXPECT_EQ(copy.m_Map.GetCount(), 2);
  EXPECT_TRUE(copy.SearchAndReplaceBeforeLookup);
  EXPECT_EQ(copy.SearchRegexBeforeLookup, CStringW(u"^0+"));
}

}  // namespace
