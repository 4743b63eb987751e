// The message-file reader against message files written here through
// libgsf's compound-file writer, compared with msgconvert where it applies,
// and compressed RTF bodies against a compressor of the tests' own.
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "MessageWriter.h"
#include "PortfolioTestSupport.h"
#include "TestSupport.h"
#include "portfolio/MSGFile.h"

using portfoliotest::S;
using testsupport::TempDir;

using namespace msgwriter;

namespace {

typedef std::vector<BYTE> Bytes;
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Returns whatever was decoded even on failure, so a caller can check both that ok is false and
// that no partial output was left behind.
std::string Decompress(const std::string& in, bool* ok) {
  Bytes out;
  *ok = DecompressRTF(B(in), out);
  return std::string(out.begin(), out.end());
}

// Pins the process time zone to UTC for one scope, then puts the previous setting back. TZ is
// process-wide, so a change left in place could alter the date texts of tests run later. had_
// keeps an unset TZ apart from one set to an empty string, since saved_ is empty in both cases.
class ScopedUtc {
 public:
  ScopedUtc() {
    const char* tz = std::getenv("TZ");
    if (tz) saved_ = tz, had_ = true;
    setenv("TZ", "UTC", 1);
    // Changing TZ alone is not enough: localtime_r, for one, need not look at it again. tzset
    // makes the C library take up the new value, here and after the restore.
    tzset();
  }
  ~ScopedUtc() {
    if (had_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_;
  bool had_ = false;
};

}  // namespace

// References in a compressed body are positions in a buffer that starts out with this text, so one
// differing character would make them decode to wrong text. Its length, 207, is also the first
// position that output is written to.
TEST(CompressedRtf, PrefixIsTheInitialDictionary) {
  EXPECT_EQ(CompressedRtfPrefix.GetLength(), 207);
  EXPECT_EQ(S(CompressedRtfPrefix), kPrefix);
}

TEST(CompressedRtf, DecodesThePublishedExample) {
  // The header fields are little-endian: 0x2d is 45, the 49 bytes here less the 4 of the size
  // field itself, and 0x2b is 43, the length of the decoded text with its CR LF.
  const unsigned char sample[] = {0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xf1,
                                  0xc5, 0xc7, 0xa7, 0x03, 0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67, 0x31, 0x32,
                                  0x35, 0x42, 0x32, 0x0a, 0xf3, 0x20, 0x68, 0x65, 0x6c, 0x09, 0x00, 0x20, 0x62,
                                  0x77, 0x05, 0xb0, 0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f, 0xa0};
  bool ok = false;
  // The length has to be passed along: the sample contains zero bytes, and a string built from the
  // pointer alone would end after 0x2d.
  EXPECT_EQ(Decompress(std::string(reinterpret_cast<const char*>(sample), sizeof sample), &ok),
            "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n");
  EXPECT_TRUE(ok);
}

// A round trip only shows that reader and test compressor agree with each other; the fixed sample
// in the test above ties the reader to the format itself.
TEST(CompressedRtf, OwnCompressorRoundTrips) {
  std::string wrap;
  // The number starts over after 97 lines, about 2600 bytes, so repeats stay within reach of the
  // 4096-byte window. With 9000 bytes written from position 207 on, the buffer position wraps
  // twice.
  for (int i = 0; wrap.size() < 9000; ++i) wrap += "{\\par line " + std::to_string(i % 97) + " \\b bold\\b0}\r\n";
  std::string noise;
  for (int i = 0; i < 5000; ++i) noise.push_back(char((i * 7919 + (i >> 3) * 31) & 0xFF));
  // A run of 300 equal letters can be coded by references that reach into bytes they are still
  // writing, so the decoder must copy byte by byte; a block copy would take bytes not yet there.
  // The empty body has to succeed with no output, unlike the refusals below, which also give no
  // output.
  const struct {
    const char* what;
    std::string raw;
  } cases[] = {
      {"literals only", "xyz"},
      {"from the initial dictionary", "{\\rtf1\\ansi\\mac\\deff0 Arial Courier}"},
      {"overlapping copy", "{" + std::string(300, 'a') + "}"},
      {"past the 4096-byte wrap", wrap},
      {"incompressible", noise},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    std::string packed = Compress(c.raw);
    bool ok = false;
    EXPECT_EQ(Decompress(packed, &ok), c.raw) << c.what;
    EXPECT_TRUE(ok) << c.what;
  }
  // The compressor really used references for the long ones.
  EXPECT_LT(Compress(wrap).size(), wrap.size() / 2);
}

TEST(CompressedRtf, StoredBodyAndRefusals) {
  std::string raw = "{\\rtf1 stored}";
  // The first field counts the 12 header bytes after it plus the text, so the 14 bytes of raw give
  // 26 and 14. The CRC value is arbitrary and must not matter for a stored body.
  std::string mela = Le(raw.size() + 12, 4) + Le(raw.size(), 4) + "MELA" + Le(0xDEADBEEF, 4) + raw;
  bool ok = false;
  EXPECT_EQ(Decompress(mela, &ok), raw);
  EXPECT_TRUE(ok);

  std::string good = Compress("{\\rtf1 hello hello hello}");
  // Overwrites one four-byte header field: offset 0 is the compressed size, 4 the raw size, 8 the
  // kind. The CRC at offset 12 covers only the body, so it still matches and is not what refuses
  // these cases.
  auto patched = [&](size_t at, uint32_t value) {
    std::string s = good;
    s.replace(at, 4, Le(value, 4));
    return s;
  };
  std::string badCrc = good;
  // One flipped bit in the last body byte makes the stored CRC wrong while both size fields still
  // fit.
  badCrc.back() ^= 0x01;
  std::string unwritten = Le(14, 4) + Le(4, 4) + "LZFu";
  std::string unwrittenBody = std::string("\x01", 1) + char(0x30) + char(0x00);  // position 768 > 207
  unwritten += Le(RtfCrc(unwrittenBody), 4) + unwrittenBody;
  // The factor 9 is out of reach for this format: a two-byte reference yields at most 17 bytes and
  // eight of them share a control byte, so 17 input bytes give at most 136, eight times as many.
  const struct {
    const char* what;
    std::string bytes;
  } refused[] = {
      {"shorter than the header", good.substr(0, 15)},
      {"bad crc", badCrc},
      {"compressed size not length minus 4", patched(0, uint32_t(good.size()))},
      {"4 GB raw size", patched(4, 0xFFFFFFF0u)},
      {"raw size beyond what the input yields", patched(4, uint32_t(good.size() * 9))},
      {"raw size one past the data", patched(4, uint32_t(std::string("{\\rtf1 hello hello hello}").size() + 1))},
      {"unknown kind", patched(8, 0x12345678u)},
      {"stored size beyond the bytes", Le(raw.size() + 12, 4) + Le(raw.size() + 1, 4) + "MELA" + Le(0, 4) + raw},
      {"reference to an unwritten position", unwritten},
  };
  for (const auto& c : refused) {
    // Starts as true, so that a false afterwards proves the decoder reported the failure itself.
    bool decoded = true;
    EXPECT_EQ(Decompress(c.bytes, &decoded), "") << c.what;
    EXPECT_FALSE(decoded) << c.what;
  }
}

TEST(MSGFile, AddressCheck) {
  // The check is a plain filter, not the full mail address grammar: text is needed on both sides
  // of the @, and the cases with a blank, angle brackets, a semicolon, a backslash or quotes are
  // refused, yet a second @ passes.
  const struct {
    const char16_t* text;
    bool ok;
  } cases[] = {
      {u"a@b.com", true},  {u"@b.com", false}, {u"a@", false},     {u"ab.com", false},  {u"a b@c.d", false},
      {u"<a@b.c>", false}, {u"a@b;c", false},  {u"x\\y@z", false}, {u"\"q\"@z", false}, {u"a@b@c", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidEmailAddress(CStringW(c.text)), c.ok) << S(CStringW(c.text));
}

TEST(MSGFile, ReadsHeaderRecipientsAttachmentsAndNestedMessages) {
  TempDir dir;
  // 5000 bytes is over the 4096-byte limit below which a compound file keeps a stream in its mini
  // stream. This attachment is therefore read from ordinary sectors, and "tiny" from the mini
  // stream.
  std::string bytes(5000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 13);
  std::string small = "tiny";

  // Built from the inside out, since Attachment takes the message it embeds. The number given to
  // Props is the header length of the property stream: 24 bytes for an attached message, 32 for
  // the file's own.
  Msg third;
  third.Props(24, {}).Text(0x0037, u"Third level");
  Msg second;
  second.Props(24, {})
      .Text(0x0037, u"Second level")
      .Text(0x1000, u"inner body")
      .Recipient(u"Inner", u"inner@example.org", 1)
      .Attachment(u"a.txt", u"a.txt", &small)
      .Attachment(u"deeper.msg", u"deeper.msg", nullptr, &third);
  Msg top;
  // A file time counts 100 ns steps, so this one is the 1970 origin plus 86400 seconds and has to
  // read as 2 January 1970, 00:00. The 0x0C1F text is no address, so the reader has to go on to
  // 0x39FE for SenderAddress.
  top.Props(32, {{0x40, 0x0039, 116444736000000000ull + 10000000ull * 86400}, {3, 0x3FFD, 1252}})
      .Text(0x0037, u"Grüße {\\field}")
      .Text(0x1000, u"Hello body\r\n")
      .Text(0x0C1A, u"Sender Name")
      .Text(0x0C1F, u"not an address")
      .Text(0x39FE, u"sender@example.com")
      .Text(0x0E04, u"Display To")
      .Recipient(u"Ann", u"ann@example.com", 1)
      .Recipient(u"Bob", u"bob@example.com", 2, true)
      .Recipient(u"Cy", u"cy@example.com", 3)
      .Recipient(u"NoType", u"none@example.com", 0)
      .Attachment(u"DIR~1.BIN", u"dir/sub:name..bin", &bytes)
      .Attachment(u"EMPTY", u"no data", nullptr)
      .Attachment(u"inner.msg", u"inner.msg", nullptr, &second);
  std::string path = dir / "m.msg";
  WriteCompound(path, top.kids);

  // Has to be in place before Open fills DateText, so that the exact text compared below does not
  // depend on the machine's zone.
  ScopedUtc utc;
  CMSGFile msg;
  CStringW error;
  ASSERT_TRUE(msg.Open(portfoliotest::W(path.c_str()), error)) << S(error);
  EXPECT_EQ(S(msg.Subject), "Grüße {\\field}");
  EXPECT_EQ(S(msg.Body), "Hello body\r\n");
  EXPECT_EQ(S(msg.SenderName), "Sender Name");
  EXPECT_EQ(S(msg.SenderAddress), "sender@example.com");
  EXPECT_EQ(S(msg.DisplayTo), "Display To");
  EXPECT_EQ(S(msg.DateText), "Friday, January 02, 1970 00:00:00");
  EXPECT_EQ(S(msg.GetRecipientList(1)), "Ann [ann@example.com]");
  EXPECT_EQ(S(msg.GetRecipientList(2)), "Bob [bob@example.com]");
  EXPECT_EQ(S(msg.GetRecipientList(3)), "Cy [cy@example.com]");
  // Type 0 asks for the whole list in file order, so NoType shows up here although the lists for
  // 1, 2 and 3 leave it out.
  EXPECT_EQ(S(msg.GetRecipientList(0)),
            "Ann [ann@example.com]; Bob [bob@example.com]; Cy [cy@example.com]; NoType [none@example.com]");

  ASSERT_EQ(msg.Attachments.GetSize(), 3);
  EXPECT_EQ(S(msg.Attachments[0].LongFileName), "dir/sub:name..bin");
  EXPECT_EQ(std::string(msg.Attachments[0].Data.begin(), msg.Attachments[0].Data.end()), bytes);
  // An attachment without data keeps its place in the list, which is why the attached message is
  // still found at index 2.
  EXPECT_TRUE(msg.Attachments[1].Data.empty());
  EXPECT_EQ(msg.Attachments[1].EmbeddedMessage, nullptr);
  const CMSGFile* inner = msg.Attachments[2].EmbeddedMessage.get();
  ASSERT_NE(inner, nullptr);
  EXPECT_FALSE(inner->TopLevel);
  EXPECT_EQ(S(inner->Subject), "Second level");
  EXPECT_EQ(S(inner->GetRecipientList(1)), "Inner [inner@example.org]");
  ASSERT_EQ(inner->Attachments.GetSize(), 2);
  EXPECT_EQ(std::string(inner->Attachments[0].Data.begin(), inner->Attachments[0].Data.end()), small);
  ASSERT_NE(inner->Attachments[1].EmbeddedMessage, nullptr);
  EXPECT_EQ(S(inner->Attachments[1].EmbeddedMessage->Subject), "Third level");

  // Copies are deep: the copy outlives the original.
  auto copy = std::make_unique<CMSGFile>(msg);
  msg = CMSGFile();
  EXPECT_EQ(S(copy->Attachments[2].EmbeddedMessage->Attachments[1].EmbeddedMessage->Subject), "Third level");
}

// The bytes are picked so that a wrong page shows: 0x80 is the euro sign in windows-1252 but a
// control character in Latin-1, and E1 E2 is alpha beta in 1253 but not valid UTF-8. The last case
// thus proves that 0x3FFD is taken before 0x3FDE; with neither present, 1252 applies.
TEST(MSGFile, EightBitTextFollowsTheMessageCodePage) {
  const struct {
    const char* what;
    std::vector<Fixed> props;
    std::string subject, expected;
  } cases[] = {
      {"no code page: windows-1252", {}, "\x80 caf\xE9", "€ café"},
      {"message code page 1251", {{3, 0x3FFD, 1251}}, "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
      {"internet code page 65001", {{3, 0x3FDE, 65001}}, "\xE2\x9C\x93 ok", "✓ ok"},
      {"message code page wins", {{3, 0x3FDE, 65001}, {3, 0x3FFD, 1253}}, "\xE1\xE2", "αβ"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    Msg m;
    m.Props(32, c.props).Text8(0x0037, c.subject).Text8(0x1000, c.subject);
    m.Recipient(u"x", u"x@y.z", 1);
    WriteCompound(dir / "m.msg", m.kids);
    CMSGFile msg;
    CStringW error;
    ASSERT_TRUE(msg.Open(portfoliotest::W((dir / "m.msg").c_str()), error)) << c.what;
    EXPECT_EQ(S(msg.Subject), c.expected) << c.what;
    EXPECT_EQ(S(msg.Body), c.expected) << c.what;
  }
}

TEST(MSGFile, DateTexts) {
  ScopedUtc utc;
  const uint64_t kEpoch = 116444736000000000ull;  // 1970 as a file time
  const uint64_t kSecond = 10000000ull;
  // Traced: 1609459200 seconds is the start of 2021, and 3661 more make 01:01:01. The digits of a
  // submission id are year, month, day, hour, minute, second, so 200101240000 is 1 January 2020 at
  // 24:00 and becomes 2 January, 00:00. Year 99 is read as 1999, while 49 gives no date.
  const struct {
    const char* what;
    uint64_t time;
    const char* submission;
    const char* headers;
    std::string expected;
  } cases[] = {
      {"file time 0 is the time origin", 1, nullptr, nullptr, "Thursday, January 01, 1970 00:00:00"},
      {"a year between 1900 and 1969 gives no date", kEpoch - kSecond * 86400 * 365 * 20, nullptr, nullptr, ""},
      {"a file time in 2021", kEpoch + kSecond * 1609459200ull + kSecond * 3661, nullptr, nullptr,
       "Friday, January 01, 2021 01:01:01"},
      {"submission id 1999", 0, "c=US;a= ;p=Org;l=HOST-991231235959Z-1", nullptr, "Friday, December 31, 1999 23:59:59"},
      {"submission id 2049 refused", 0, "l=HOST-491231235959Z-1", nullptr, ""},
      {"submission id rolls 24:00 over", 0, "l=H-200101240000Z", nullptr, "Thursday, January 02, 2020 00:00:00"},
      {"headers: last date, zone offset whole", 0, nullptr,
       "Received: by x; 1 Jan 2020 10:00:00 GMT\r\nDate: Tue, 2 jun 2020 12:34:56 +0100\r\n",
       "2 jun 2020 12:34:56 +0100"},
      {"headers never replace a date", kEpoch + kSecond * 60, nullptr, "Date: 2 Jun 2020 12:34:56 +0100\r\n",
       "Thursday, January 01, 1970 00:01:00"},
  };
  // A date from the headers is kept as text: the weekday goes, but the lower-case month and the
  // +0100 stay as written, with no conversion to UTC. The Date line wins over Received because it
  // comes last.
  for (const auto& c : cases) {
    TempDir dir;
    Msg m;
    // A time of 1 stands for file time 0 (the entry must be non-zero to be written here).
    std::vector<Fixed> props;
    // A time of 0 writes no date property at all, which leaves the submission id or the headers as
    // the only source.
    if (c.time) props.push_back({0x40, 0x0039, c.time == 1 ? 0 : c.time});
    m.Props(32, props);
    // The two bytes added here follow the id's text and must not disturb the reading of its date.
    if (c.submission) m.Bin(0x0047, std::string(c.submission) + "\x90\x01");
    if (c.headers) m.Text(0x007D, std::u16string(portfoliotest::W(c.headers).GetString()));
    WriteCompound(dir / "m.msg", m.kids);
    CMSGFile msg;
    CStringW error;
    ASSERT_TRUE(msg.Open(portfoliotest::W((dir / "m.msg").c_str()), error)) << c.what;
    EXPECT_EQ(S(msg.DateText), c.expected) << c.what;
  }
}

// An independent reader converts the same file to a mail, a Python script prints what that mail
// holds, and the values from CMSGFile are then looked up in the printed text. The script's first
// three prints and the way ours is put together must stay in step.
TEST(MSGFile, AgreesWithMsgconvert) {
  if (!testsupport::FileExists("/usr/bin/msgconvert")) GTEST_SKIP() << "msgconvert is not installed";
  TempDir dir;
  std::string data = "attachment bytes \x01\x02\xFF";
  Msg m;
  m.Props(32, {{3, 0x3FFD, 1252}})
      .Text(0x001A, u"IPM.Note")
      .Text(0x0037, u"Subject é ✓")
      .Text(0x1000, u"Body line one\r\nline two\r\n")
      .Text(0x0C1A, u"Sender")
      .Text(0x0C1F, u"sender@example.com")
      .Text(0x0E04, u"Ann; Dee")  // the display lists real messages carry; msgconvert starts from them
      .Text(0x0E03, u"Bob")
      .Recipient(u"Ann", u"ann@example.com", 1)
      .Recipient(u"Dee", u"dee@example.com", 1)
      .Recipient(u"Bob", u"bob@example.com", 2)
      .Attachment(u"report.bin", u"report.bin", &data);
  std::string innerData = "inner attachment";
  Msg inner;
  inner.Props(24, {})
      .Text(0x001A, u"IPM.Note")
      .Text(0x0037, u"Inner subject")
      .Text(0x1000, u"Inner body")
      .Attachment(u"inner.bin", u"inner.bin", &innerData);
  m.Attachment(u"Inner subject", u"", nullptr, &inner);
  std::string path = dir / "m.msg";
  WriteCompound(path, m.kids);
  auto run = testsupport::Run({"/usr/bin/msgconvert", "--outfile", dir / "m.eml", path});
  ASSERT_EQ(run.status, 0) << run.err;
  // walk also descends into the attached message, so the inner attachment gets its own line with
  // name and MD5. repr keeps a body on one line, so its line breaks cannot pass for separate
  // output.
  std::string theirs = portfoliotest::Python(R"(
import sys, email, email.policy, hashlib
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
print(m['subject'])
print(m['to'])
print(m['cc'])
for part in m.walk():
    name = part.get_filename()
    if part.get_content_type() == 'message/rfc822':
        print('message:', part.get_payload(0)['subject'])
    elif name:
        print(name, hashlib.md5(part.get_payload(decode=True)).hexdigest())
    elif part.get_content_type() == 'text/plain':
        print(repr(part.get_content()))
)",
                                             {dir / "m.eml"});

  CMSGFile msg;
  CStringW error;
  ASSERT_TRUE(msg.Open(portfoliotest::W(path.c_str()), error));
  std::string body = S(msg.Body);
  // Becomes three lines: the subject, then Ann and Dee joined by a comma, then Bob, with types 1
  // and 2 standing for To and Cc. Looking them up as one string checks their order as well.
  std::string ours = S(msg.Subject) + "\n";
  for (int type : {1, 2}) {
    std::string list;
    for (INT_PTR i = 0; i < msg.Recipients.GetSize(); ++i)
      if (msg.Recipients[i].Type == type)
        list +=
            (list.empty() ? "" : ", ") + S(msg.Recipients[i].DisplayName) + " <" + S(msg.Recipients[i].Address) + ">";
    ours += list + "\n";
  }
  // Goes through a file because the hash helper takes a path. Name and digest are looked up
  // together, which ties the bytes to the right attachment.
  testsupport::WriteFile(dir / "a.bin", std::string(msg.Attachments[0].Data.begin(), msg.Attachments[0].Data.end()));
  std::string md5 = portfoliotest::Md5OfFile(dir / "a.bin");
  // msgconvert gives the body with newlines; compare its text without them.
  EXPECT_NE(theirs.find(ours), std::string::npos) << "theirs:\n" << theirs << "ours:\n" << ours;
  EXPECT_NE(theirs.find(S(msg.Attachments[0].LongFileName) + " " + md5), std::string::npos) << theirs;
  EXPECT_NE(theirs.find("Body line one"), std::string::npos) << theirs;
  EXPECT_NE(body.find("Body line one"), std::string::npos);
  // The attached message, its subject and its attachment.
  ASSERT_EQ(msg.Attachments.GetSize(), 2);
  const CMSGFile* nested = msg.Attachments[1].EmbeddedMessage.get();
  ASSERT_NE(nested, nullptr);
  EXPECT_NE(theirs.find("message: " + S(nested->Subject)), std::string::npos) << theirs;
  ASSERT_EQ(nested->Attachments.GetSize(), 1);
  testsupport::WriteFile(dir / "b.bin",
                         std::string(nested->Attachments[0].Data.begin(), nested->Attachments[0].Data.end()));
  std::string innerMd5 = portfoliotest::Md5OfFile(dir / "b.bin");
  EXPECT_NE(theirs.find(S(nested->Attachments[0].LongFileName) + " " + innerMd5), std::string::npos) << theirs;
}

// Damage is made by patching a well-formed file at offsets fixed by the compound file format. The
// 9000-byte attachment is too long for the mini stream, so it has a chain in the sector table that
// can be bent into a loop. There is no timer here: a reader caught in a loop shows up as a run
// that does not end.
TEST(MSGFile, DamagedFilesGiveAnErrorTextAndNoHang) {
  TempDir dir;
  std::string big(9000, 'x');
  Msg m;
  m.Props(32, {}).Text(0x0037, u"Subject").Attachment(u"big.bin", u"big.bin", &big);
  std::string good = dir / "good.msg";
  WriteCompound(good, m.kids);
  std::string file = testsupport::ReadFile(good);
  ASSERT_GT(file.size(), 1024u);

  // A directory entry begins with its name in UTF-16, so the place where the name is found is the
  // base for the field offsets used below. Widening letter by letter is right for ASCII names
  // only. EXPECT is used because ASSERT cannot stand in a function that returns a value.
  auto entryOf = [&](const std::string& name) {
    size_t at = file.find(Utf16(std::u16string(name.begin(), name.end())));
    EXPECT_NE(at, std::string::npos) << name;
    return at;
  };
  auto put32 = [](std::string& s, size_t at, uint32_t v) { s.replace(at, 4, Le(v, 4)); };
  // The casts matter where char is signed: 0xFE would otherwise widen to 0xFFFFFFFE and spoil the
  // higher bytes.
  auto get32 = [](const std::string& s, size_t at) {
    return uint32_t(BYTE(s[at])) | uint32_t(BYTE(s[at + 1])) << 8 | uint32_t(BYTE(s[at + 2])) << 16 |
           uint32_t(BYTE(s[at + 3])) << 24;
  };
  const size_t dataEntry = entryOf(Tag(0x3701, 0x102));

  std::string hugeSize = file;
  // Offset 120 of an entry is the stream size; the new value claims almost 2 GiB, far more than
  // the file holds.
  put32(hugeSize, dataEntry + 120, 0x7FFFFF00u);
  std::string fatLoop = file;
  {
    // Offset 116 of an entry is the stream's first sector, and offset 76 of the file header names
    // the first table sector. The header fills 512 bytes, so sector n begins at 512 * (n + 1);
    // with table sector 0 and start 3 the patch lands at 524. The table entry then names its own
    // sector as the next one. This needs a start below 128, the entries one table sector holds.
    uint32_t start = get32(file, dataEntry + 116);
    uint32_t fatSector = get32(file, 76);
    put32(fatLoop, 512 * (fatSector + 1) + 4 * start, start);
  }
  std::string dirLoop = file;
  // Offsets 68 and 72 hold the ids of the left and right sibling. Id 0 is the root entry, so a
  // walk down from the root comes round to this entry again.
  put32(dirLoop, entryOf(Tag(0x0037, 0x1F)) + 68, 0);  // a sibling pointing back at the root
  put32(dirLoop, entryOf(Tag(0x0037, 0x1F)) + 72, 0);

  // The undamaged file opens; each damage is refused whole, with the text.
  CMSGFile intact;
  CStringW intactError;
  ASSERT_TRUE(intact.Open(portfoliotest::W(good.c_str()), intactError)) << S(intactError);
  ASSERT_EQ(intact.Attachments.GetSize(), 1);
  EXPECT_EQ(intact.Attachments[0].Data.size(), big.size());
  // notStorage picks the expected text. Input without the compound file signature is not a storage
  // file; input that has it and fails later is corrupt, which is why a bare 512-byte header falls
  // in the second group.
  const struct {
    const char* what;
    std::string bytes;
    bool notStorage;
  } cases[] = {
      {"not a compound file", "plain text, not a message", true},
      {"empty", "", true},
      {"header only", file.substr(0, 512), false},
      {"truncated", file.substr(0, file.size() / 2), false},
      {"stream size beyond the file", hugeSize, false},
      {"sector chain loop", fatLoop, false},
      {"directory loop", dirLoop, false},
  };
  for (const auto& c : cases) {
    std::string path = dir / "bad.msg";
    testsupport::WriteFile(path, c.bytes);
    CMSGFile msg;
    CStringW error;
    bool opened = msg.Open(portfoliotest::W(path.c_str()), error);
    EXPECT_FALSE(opened) << c.what;
    // Open hands back the text with its %1 not filled in.
    EXPECT_EQ(S(error), c.notStorage ? "This is not a valid storage file." : "The compound file %1 is corrupt.")
        << c.what;
    EXPECT_EQ(testsupport::ReadFile(path), c.bytes) << c.what << ": the input is unchanged";
  }
}

TEST(MSGFile, AttachedMessagesAreReadToABoundedDepth) {
  TempDir dir;
  std::string data = "x";
  Msg level;
  level.Props(24, {}).Text(0x0037, u"deepest").Attachment(u"d.bin", u"d.bin", &data);
  // Each pass wraps what has been built so far, so "deepest" ends up at the bottom, eight levels
  // beyond the limit.
  for (int i = 0; i < CMSGFile::kMaxNesting + 8; ++i) {
    Msg outer;
    outer.Props(24, {}).Text(0x0037, u"level").Attachment(u"m.msg", u"m.msg", nullptr, &level);
    level = outer;
  }
  // kids[0] is the property stream, because Props is the first call on each message built here.
  level.kids[0].data = std::string(32, '\0');  // the file's own message has the longer header
  WriteCompound(dir / "deep.msg", level.kids);
  CMSGFile msg;
  CStringW error;
  ASSERT_TRUE(msg.Open(portfoliotest::W((dir / "deep.msg").c_str()), error)) << S(error);
  int depth = 0;
  // Stops at a message without attachments as well as at an attachment without a message, so the
  // count does not depend on how the reader cuts the chain off.
  for (const CMSGFile* m = &msg; m->Attachments.GetSize() && m->Attachments[0].EmbeddedMessage;
       m = m->Attachments[0].EmbeddedMessage.get())
    ++depth;
  // Levels past the limit are left out while the file still opens; too deep a chain is not an
  // error.
  EXPECT_EQ(depth, CMSGFile::kMaxNesting);
}

TEST(MSGFile, CompressedRtfBodyFromAFileIsWrittenWithItsHeader) {
  TempDir dir;
  // The phrase comes twice so that packing can use a reference to it, and the font table gives the
  // writer an inner group to put its header in front of.
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 Compressed body text\\par "
      "Compressed body text again\\par}";
  std::string data = "attached";
  Msg m;
  m.Props(32, {})
      .Text(0x0037, u"Packed")
      .Text(0x0C1A, u"Sender")
      .Text(0x1000, u"plain version")
      .Bin(0x1009, Compress(rtf))
      .Recipient(u"Ann", u"ann@example.com", 1)
      .Attachment(u"a.bin", u"a.bin", &data);
  WriteCompound(dir / "m.msg", m.kids);
  CMSGFile msg;
  CStringW error;
  ASSERT_TRUE(msg.Open(portfoliotest::W((dir / "m.msg").c_str()), error)) << S(error);
  std::string out = dir.path() + "/out/";
  ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
  CMSGOutputFileEntry entry;
  CStringArrayW errors;
  ASSERT_TRUE(msg.ExtractContent(portfoliotest::W(out), entry, errors));
  // The message carries a plain body too; the RTF one is written in its place, under a name taken
  // from the subject.
  EXPECT_EQ(portfoliotest::Fs(entry.Path), out + "Packed.rtf");
  ASSERT_EQ(entry.Children.GetSize(), 1);
  EXPECT_EQ(testsupport::ReadFile(out + "a.bin"), data);
  std::string written = testsupport::ReadFile(out + "Packed.rtf");
  // Position 0 shows that the body's own opening stays first and the message header follows
  // directly. The check on the tail shows that the text after the insertion survived.
  EXPECT_EQ(written.find("{\\rtf1\\ansi\\ansicpg1252{\\sectd"), 0u) << written;
  EXPECT_NE(written.find("Compressed body text again\\par}"), std::string::npos) << written;
}
