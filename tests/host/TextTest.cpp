// Host text objects: conversions between UTF-8, UTF-16 in both byte orders,
// UCS-4 and PDF text strings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/ASTextImpl.h"
#include "core/HostCore.h"
#include "core/HostImpl.h"

using namespace hostimpl;

namespace {

// Builds text objects from literal bytes or units, reads them back in another form and compares
// the result with values written out by hand, so two conversions that are wrong in matching ways
// do not pass unnoticed. TextPtr destroys each text object at the end of its scope. Blocks
// returned by the copy calls are owned by the test and freed through Take or ASfree, while the
// pointers from ASTextGetUnicode and ASTextGetEncoded are only read and never freed.
struct TextDeleter {
  void operator()(ASText t) const { ASTextDestroy(t); }
};
using TextPtr = std::unique_ptr<_t_ASTextRec, TextDeleter>;

// The string is built from a bare pointer, so it ends at the first zero unit; text that may hold a
// zero inside needs UnitsOf.
std::u16string Units(ASConstText t) { return ASTextGetUnicode(t); }

// Here n counts UTF-16 units, not bytes, and must not exceed what the text holds.
std::u16string UnitsOf(ASConstText t, size_t n) { return std::u16string(ASTextGetUnicode(t), n); }

// Takes over a block from the host allocator.
std::string Take(void* p, size_t n) {
  // The bytes are copied out before the block is freed. Callers count the terminator in n when
  // they want it compared too.
  std::string s(static_cast<const char*>(p), n);
  ASfree(p);
  return s;
}

struct Sample {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

// Both spellings of a row are the same text. For the emoji, U+1F600 less 0x10000 is 0xF600, whose
// upper ten bits give D83D and lower ten DE00. No row holds a zero character, because the rows are
// also read as terminated strings.
const Sample kSamples[] = {
    {"ascii", "Plain text", u"Plain text"},
    {"accents", "Fran\xC3\xA7ois \xC3\xA9t\xC3\xA9", u"Fran\u00E7ois \u00E9t\u00E9"},
    {"cjk", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", u"\u65E5\u672C\u8A9E"},
    {"emoji", "a\xF0\x9F\x98\x80z", u"a\xD83D\xDE00z"},
    {"maxCodePoint", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
    {"empty", "", u""},
};

// Shifts rather than a memory copy fix the order whatever the machine: U+65E5 gives 65 E5.
std::string BigEndianBytes(const std::u16string& u) {
  std::string s;
  for (char16_t c : u) s.push_back(char(c >> 8)), s.push_back(char(c & 0xFF));
  return s;
}

// Used below as the expected host-endian form, so the test assumes a little-endian machine.
std::string LittleEndianBytes(const std::u16string& u) {
  std::string s;
  for (char16_t c : u) s.push_back(char(c & 0xFF)), s.push_back(char(c >> 8));
  return s;
}

TEST(Text, EveryFormatRoundTripsIncludingSurrogatePairs) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.name);
    // The bytes are UTF-8 although the Roman encoding is named: the test expects the encoding
    // argument not to change how they are read, as with 1252 and 0 further down.
    TextPtr t(ASTextFromEncoded(s.utf8.c_str(), kASRomanHostEncoding));
    EXPECT_EQ(Units(t.get()), s.utf16);
    EXPECT_EQ(std::string(ASTextGetEncoded(t.get(), kASUTF8HostEncoding)), s.utf8);
    // The size is in bytes without the terminator: the emoji row has four units, so 8.
    EXPECT_EQ(ASTextGetSize(t.get()), ASTArraySize(s.utf16.size() * 2));

    std::string be = BigEndianBytes(s.utf16), le = LittleEndianBytes(s.utf16);
    // The two extra bytes check the zero unit that ends the copy.
    EXPECT_EQ(Take(ASTextGetUnicodeCopy(t.get(), kUTF16BigEndian), be.size() + 2), be + std::string(2, '\0'));
    EXPECT_EQ(Take(ASTextGetUnicodeCopy(t.get(), kUTF16HostEndian), le.size() + 2), le + std::string(2, '\0'));
    EXPECT_EQ(Take(ASTextGetUnicodeCopy(t.get(), kUTF8), s.utf8.size() + 1), s.utf8 + '\0');
    EXPECT_EQ(Take(ASTextGetEncodedCopy(t.get(), 1252), s.utf8.size() + 1), s.utf8 + '\0');

    // Back in from each form, with and without the matching mark, sized
    // (in bytes) and terminated.
    struct In {
      ASUnicodeFormat format;
      std::string bytes;
      std::string mark;
      // UTF-16 needs a two-byte terminator, since a single zero byte is half of any ASCII unit.
      size_t terminator;
    } ins[] = {{kUTF16BigEndian, be, "\xFE\xFF", 2},
               {kUTF16HostEndian, le, "\xFF\xFE", 2},
               {kUTF8, s.utf8, "\xEF\xBB\xBF", 1}};
    for (const In& in : ins) {
      for (const std::string& data : {in.bytes, in.mark + in.bytes}) {
        std::string terminated = data + std::string(in.terminator, '\0');
        auto* p = reinterpret_cast<const ASUTF16Val*>(terminated.data());
        // The size covers the mark when there is one but not the terminator; both variants must
        // give the same text, so the mark is dropped on the way in.
        TextPtr sized(ASTextFromSizedUnicode(p, in.format, ASTArraySize(data.size())));
        EXPECT_EQ(Units(sized.get()), s.utf16) << "format " << in.format;
        TextPtr whole(ASTextFromUnicode(p, in.format));
        EXPECT_EQ(Units(whole.get()), s.utf16) << "format " << in.format;
        // The object already holds this text, so a setter that appended instead of replacing would
        // show here.
        ASTextSetSizedUnicode(whole.get(), p, in.format, ASTArraySize(data.size()));
        EXPECT_EQ(Units(whole.get()), s.utf16);
      }
    }

    // UCS-4 carries a pair as one code point.
    TextPtr back(ASTextNew());
    ASUTF16Val* ucs4 = ASTextGetUnicodeCopy(t.get(), kUCS4BigEndian);
    ASTextSetUnicode(back.get(), ucs4, kUCS4BigEndian);
    // Freed before the text is read, so the check also depends on the setter having copied the
    // characters.
    ASfree(ucs4);
    EXPECT_EQ(Units(back.get()), s.utf16);
  }
  // The emoji is one UCS-4 character.
  TextPtr emoji(ASTextFromEncoded("\xF0\x9F\x98\x80", 0));
  // Four bytes for 0001F600 and four for the terminator; the explicit length keeps the zero bytes
  // in the expected string.
  EXPECT_EQ(Take(ASTextGetUnicodeCopy(emoji.get(), kUCS4BigEndian), 8), std::string("\0\x01\xF6\x00\0\0\0\0", 8));
}

TEST(Text, MarkOfTheOtherByteOrderIsKeptAsText) {
  // FF FE read as big-endian is U+FFFE, not a mark.
  const char data[] = "\xFF\xFE\x00\x41";
  // Sized, because the literal ends in one zero byte and UTF-16 would need two.
  TextPtr t(ASTextFromSizedUnicode(reinterpret_cast<const ASUTF16Val*>(data), kUTF16BigEndian, 4));
  EXPECT_EQ(Units(t.get()), std::u16string(u"\xFFFE"
                                           u"A"));
}

TEST(Text, IllFormedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* name;
    std::string in;
    std::u16string out;
  } cases[] = {
      {"stray continuation", "a\x80z", u"a\xFFFDz"},
      {"overlong NUL", "\xC0\x80", u"\xFFFD\xFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},
      {"encoded surrogate", "\xED\xA0\x80x", u"\xFFFD\xFFFD\xFFFDx"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
      {"truncated at end", "ab\xF0\x9F\x98", u"ab\xFFFD"},
      {"truncated before ASCII",
       "\xE2\x82"
       "A",
       u"\xFFFD"
       u"A"},
      {"invalid lead bytes", "\xF5\xFF", u"\xFFFD\xFFFD"},
  };
  // One replacement stands for the longest start of a valid sequence, so E2 82 gives one. Where
  // the second byte can't follow the lead, as in E0 80 AF, each byte gives its own.
  for (const Case& c : cases) {
    TextPtr t(ASTextFromSizedEncoded(c.in.data(), ASTArraySize(c.in.size()), 0));
    EXPECT_EQ(Units(t.get()), c.out) << c.name;
    // What a settings write refuses as a key, or writes as bytes.
    EXPECT_FALSE(host::IsValidUtf8(c.in)) << c.name;
    // The ASCII prefix moves the fault away from the start, so a check of the first bytes alone
    // would fail.
    EXPECT_FALSE(host::IsValidUtf8("plain ASCII before " + c.in)) << c.name;
  }
  const std::string valid[] = {"",     "IDS_KEY",           std::string("\0nul", 4),
                               "\x7F", "\xC3\xA9t\xC3\xA9", "\xEF\xBF\xBF\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"};
  for (const std::string& v : valid) EXPECT_TRUE(host::IsValidUtf8(v)) << v;
}

TEST(Text, UnpairedSurrogatesSurviveUtf16ButNotUtf8) {
  const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
  TextPtr t(ASTextFromUnicode(lone, kUTF16HostEndian));
  EXPECT_EQ(Units(t.get()), std::u16string(lone));
  EXPECT_STREQ(ASTextGetEncoded(t.get(), 0),
               "a\xEF\xBF\xBD"
               "b\xEF\xBF\xBD");
  // A PDF text string keeps them: it is UTF-16.
  ASTArraySize len = 0;
  // Ten bytes are the FE FF mark and four units of two bytes each.
  std::string pd = Take(ASTextGetPDTextCopy(t.get(), &len), 10);
  TextPtr back(ASTextFromSizedPDText(pd.data(), len));
  EXPECT_EQ(Units(back.get()), std::u16string(lone));
}

// PDFDocEncoding, byte by byte: the bytes with a character, and the three
// without one.
TEST(Text, PdfDocEncodingTable) {
  struct Known {
    unsigned char byte;
    char16_t unit;
  } known[] = {{0x09, 0x09},   {0x0A, 0x0A},   {0x18, 0x02D8}, {0x19, 0x02C7}, {0x1A, 0x02C6}, {0x1B, 0x02D9},
               {0x1C, 0x02DD}, {0x1D, 0x02DB}, {0x1E, 0x02DA}, {0x1F, 0x02DC}, {0x41, u'A'},   {0x80, 0x2022},
               {0x81, 0x2020}, {0x82, 0x2021}, {0x83, 0x2026}, {0x84, 0x2014}, {0x85, 0x2013}, {0x86, 0x0192},
               {0x87, 0x2044}, {0x88, 0x2039}, {0x89, 0x203A}, {0x8A, 0x2212}, {0x8B, 0x2030}, {0x8C, 0x201E},
               {0x8D, 0x201C}, {0x8E, 0x201D}, {0x8F, 0x2018}, {0x90, 0x2019}, {0x91, 0x201A}, {0x92, 0x2122},
               {0x93, 0xFB01}, {0x94, 0xFB02}, {0x95, 0x0141}, {0x96, 0x0152}, {0x97, 0x0160}, {0x98, 0x0178},
               {0x99, 0x017D}, {0x9A, 0x0131}, {0x9B, 0x0142}, {0x9C, 0x0153}, {0x9D, 0x0161}, {0x9E, 0x017E},
               {0xA0, 0x20AC}, {0xA1, 0x00A1}, {0xAC, 0x00AC}, {0xAE, 0x00AE}, {0xE9, 0x00E9}, {0xFF, 0x00FF}};
  for (const Known& k : known) {
    char in[2] = {char(k.byte), 0};
    TextPtr t(ASTextFromPDText(in));
    EXPECT_EQ(Units(t.get()), std::u16string(1, k.unit)) << std::hex << int(k.byte);
  }
  for (unsigned char undefinedByte : {0x7F, 0x9F, 0xAD}) {
    char in[2] = {char(undefinedByte), 0};
    TextPtr t(ASTextFromPDText(in));
    EXPECT_EQ(Units(t.get()), std::u16string(u"\xFFFD")) << std::hex << int(undefinedByte);
  }
  // Every byte with a character comes back as itself.
  std::string all;
  // Zero is left out and 252 bytes remain. Ascending order puts FE FF at the end, where it can't
  // be read as a byte order mark.
  for (int b = 1; b < 256; ++b)
    if (b != 0x7F && b != 0x9F && b != 0xAD) all.push_back(char(b));
  TextPtr t(ASTextFromSizedPDText(all.data(), ASTArraySize(all.size())));
  // Starts at -1 so that a length the call never wrote can't pass.
  ASTArraySize len = -1;
  EXPECT_EQ(Take(ASTextGetPDTextCopy(t.get(), &len), all.size()), all);
  EXPECT_EQ(len, ASTArraySize(all.size()));
}

TEST(Text, PdTextCopyChoosesDocEncodingOnlyWhenItFits) {
  struct Case {
    const char* name;
    std::u16string text;
    std::string pd;
  } cases[] = {
      {"latin", u"Caf\u00E9 \u2022 \u20AC", "Caf\xE9 \x80 \xA0"},
      {"empty", u"", ""},
      {"cjk", u"A\u65E5",
       std::string("\xFE\xFF\x00"
                   "A\x65\xE5",
                   6)},
      {"emoji", u"\xD83D\xDE00", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6)},
      {"undefined doc byte's character", u"\u00AD", std::string("\xFE\xFF\x00\xAD", 4)},
  };
  for (const Case& c : cases) {
    // The size is in bytes, hence two for each unit.
    TextPtr t(ASTextFromSizedUnicode(c.text.data(), kUTF16HostEndian, ASTArraySize(c.text.size() * 2)));
    ASTArraySize len = -1;
    char* pd = ASTextGetPDTextCopy(t.get(), &len);
    // The length leaves out the terminator, and comparing by it keeps the zero bytes of the UTF-16
    // rows.
    EXPECT_EQ(std::string(pd, size_t(len)), c.pd) << c.name;
    // Terminated, so it can be read back as a C string of either form.
    TextPtr back(ASTextFromPDText(pd));
    EXPECT_EQ(Units(back.get()), c.text) << c.name;
    ASfree(pd);
  }
}

TEST(Text, PdTextReadsUtf16WithEmbeddedZeroBytesAndUtf8WithMark) {
  // "A" then U+0100: a zero byte in each unit, the string ends at a zero unit.
  const char utf16[] = "\xFE\xFF\x00\x41\x01\x00\x00\x00garbage";
  // The search for the end must step by whole units: the low byte of U+0100 and the next byte are
  // both zero but straddle two units.
  TextPtr t(ASTextFromPDText(utf16));
  EXPECT_EQ(Units(t.get()), std::u16string(u"A\u0100"));
  TextPtr u8(ASTextFromPDText("\xEF\xBB\xBF\xC3\xA9"));
  EXPECT_EQ(Units(u8.get()), std::u16string(u"\u00E9"));
  // Sized PDFDocEncoding text may hold a zero byte.
  TextPtr sized(ASTextFromSizedPDText("a\0b", 3));
  EXPECT_EQ(UnitsOf(sized.get(), 3), std::u16string(u"a\0b", 3));
}

TEST(Text, EditingCallsAndComparison) {
  TextPtr a(ASTextFromEncoded("abc", 0)), b(ASTextFromEncoded("abd", 0));
  EXPECT_LT(ASTextCmp(a.get(), b.get()), 0);
  EXPECT_GT(ASTextCmp(b.get(), a.get()), 0);
  // Code units, not code points: U+FFFF sorts after a surrogate pair.
  TextPtr high(ASTextFromEncoded("\xEF\xBF\xBF", 0)), pair(ASTextFromEncoded("\xF0\x9F\x98\x80", 0));
  // U+FFFF is the smaller code point, yet its unit FFFF is above D83D, the first unit of the pair.
  EXPECT_GT(ASTextCmp(high.get(), pair.get()), 0);

  // Source and target are one object, so the append must survive its own buffer growing.
  ASTextCat(a.get(), a.get());
  EXPECT_STREQ(ASTextGetEncoded(a.get(), 0), "abcabc");
  TextPtr dup(ASTextDup(a.get()));
  EXPECT_EQ(ASTextCmp(dup.get(), a.get()), 0);
  ASTextCopy(a.get(), b.get());
  EXPECT_EQ(Units(a.get()), u"abd");
  // The duplicate keeps the old text after its source is overwritten, so the two share no storage
  // that a copy changes.
  EXPECT_EQ(Units(dup.get()), u"abcabc");
  ASTextCopy(a.get(), a.get());
  EXPECT_EQ(Units(a.get()), u"abd");
  ASTextMakeEmpty(a.get());
  EXPECT_TRUE(ASTextIsEmpty(a.get()));
  EXPECT_EQ(ASTextGetSize(a.get()), 0);
  EXPECT_EQ(*ASTextGetUnicode(a.get()), 0);  // still a terminated string
  EXPECT_FALSE(ASTextIsEmpty(b.get()));
}

TEST(Text, NullAndBadArguments) {
  TextPtr fromNull(ASTextFromEncoded(nullptr, 0));
  EXPECT_TRUE(ASTextIsEmpty(fromNull.get()));
  TextPtr t(ASTextNew());
  // Caught by hand because the error's code is checked as well as its type.
  try {
    ASTextSetSizedEncoded(t.get(), "x", -1, 0);
    ADD_FAILURE() << "a negative length must raise";
  } catch (const ASHostError& e) {
    EXPECT_EQ(e.code, genErrBadParm);
  }
  EXPECT_THROW(ASTextGetUnicode(nullptr), ASHostError);
  EXPECT_EQ(ASGetHostEncoding(), kASUTF8HostEncoding);
}

}  // namespace
