// The one UTF-16 and UTF-8 codec: pairs and lone surrogates, ill-formed
// UTF-8 sequences, values no text can hold.
#include <gtest/gtest.h>

#include <string>

#include "win/Unicode.h"

using namespace win::unicode;

TEST(Unicode, Utf16CharactersAndLoneSurrogates) {
  struct Case {
    std::u16string text;
    char32_t cp;
    size_t units;
    bool valid;
  } cases[] = {
      {u"A", U'A', 1, true},
      {u"\U0001F600", 0x1F600, 2, true},
      {std::u16string{char16_t(0xD83D)}, 0xD83D, 1, false},                    // a high one at the end
      {std::u16string{char16_t(0xD83D), u'x'}, 0xD83D, 1, false},              // followed by no low one
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, 0xDE00, 1, false},  // in the wrong order
  };
  for (const Case& c : cases) {
    Decoded d = DecodeUtf16(c.text);
    EXPECT_EQ(d.cp, c.cp);
    EXPECT_EQ(d.units, c.units);
    EXPECT_EQ(d.valid, c.valid);
  }
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Utf16CharBefore(u"a\U0001F600", 3), 2u);
  EXPECT_EQ(Utf16CharBefore(u"ab", 2), 1u);
}

TEST(Unicode, Utf8SequencesAndTheirDamage) {
  struct Case {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"\xC3\xA9", u"\u00E9"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xE2\x82", u"\uFFFD"},                            // cut short: one replacement
      {"\xE2\x82"
       "A",
       u"\uFFFDA"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.bytes), c.text) << c.bytes;
}

TEST(Unicode, ValuesNoTextCanHoldBecomeReplacements) {
  for (char32_t cp : {char32_t(0xD800), char32_t(0xDFFF), char32_t(0x110000), char32_t(0xFFFFFFFF)}) {
    std::u16string units;
    AppendUtf16(units, cp);
    EXPECT_EQ(units, u"\uFFFD");
    std::string bytes;
    AppendUtf8(bytes, cp);
    EXPECT_EQ(bytes, "\xEF\xBF\xBD");
  }
}

// One line of a log for any text: what breaks a line or moves the display
// is shown escaped, in UTF-8 and UTF-16 alike; the rest stays as it is.
TEST(Unicode, LineTextEscapesWhatBreaksALine) {
  struct Case {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"evil\r\nSaved as: fake.pdf", "evil\\x0D\\x0ASaved as: fake.pdf"},
      {"tab\tesc\x1B[2J del\x7F nul", "tab\\x09esc\\x1B[2J del\\x7F nul"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"c1 \xC2\x85 ls \xE2\x80\xA8 ps \xE2\x80\xA9 rlo \xE2\x80\xAE fsi \xE2\x81\xA8",
       "c1 \\u0085 ls \\u2028 ps \\u2029 rlo \\u202E fsi \\u2068"},
      {"\xFF\xC3(", "\\xFF\\xC3("},  // bytes that are not UTF-8, each on its own
      {"\xE2\x82"
       "A",
       "\\xE2\\x82A"},  // a character cut short
      {"\xC3\xA9t\xC3\xA9 \xE6\x96\x87 \xF0\x9F\x98\x80 \\x41",
       "\xC3\xA9t\xC3\xA9 \xE6\x96\x87 \xF0\x9F\x98\x80 \\x41"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(EscapeLineText(c.bytes), c.shown);
    // Valid UTF-8 shows alike from UTF-16.
    if (Utf16ToUtf8(Utf8ToUtf16(c.bytes)) == c.bytes) {
      EXPECT_EQ(EscapeLineText(Utf8ToUtf16(c.bytes)), Utf8ToUtf16(c.shown));
    }
  }
  EXPECT_EQ(EscapeLineText(std::u16string{u'a', char16_t(0xD800), u'\n', char16_t(0xDC00)}), u"a\\uD800\\x0A\\uDC00");
}
