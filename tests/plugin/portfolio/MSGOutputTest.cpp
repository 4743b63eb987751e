// Messages written out as body and attachment files, read back with unrtf
// and from disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "PortfolioTestSupport.h"
#include "TestSupport.h"
#include "portfolio/MSGFile.h"

using portfoliotest::ListFiles;
using portfoliotest::S;
using portfoliotest::W;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// Gives the low n bytes of v, lowest first: Le(26, 4) is 1A 00 00 00.
std::string Le(uint64_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
  return s;
}

// A stored ("MELA") compressed body: what the writer gets after decoding.
std::vector<BYTE> Stored(const std::string& rtf) {
  // The first size counts the 12 header bytes after it plus the text. A CRC of 0 will do because
  // it is not checked for a stored body.
  std::string s = Le(rtf.size() + 12, 4) + Le(rtf.size(), 4) + "MELA" + Le(0, 4) + rtf;
  return std::vector<BYTE>(s.begin(), s.end());
}

CMSGFileRecipient Recipient(const char* name, const char* address, int type) {
  CMSGFileRecipient r;
  r.DisplayName = W(name);
  r.Address = W(address);
  r.Type = type;
  return r;
}

CMSGFileAttachment Attachment(const char* longName, const std::string& data, const char* display = "") {
  CMSGFileAttachment a;
  a.LongFileName = W(longName);
  a.DisplayName = W(display);
  a.Data.assign(data.begin(), data.end());
  return a;
}

// The base message has one To recipient, no Cc, no RTF body and no attachments.
// TextBodiesNamesAndNumbering compares a whole file built from these values, so a change here has
// to be made there too.
CMSGFile Message(const char* subject) {
  CMSGFile m;
  m.Subject = W(subject);
  m.SenderName = W("Sender");
  m.SenderAddress = W("s@example.com");
  m.Body = W("Plain body");
  m.DateText = W("Friday, January 01, 2021 01:01:01");
  m.Recipients.Add(Recipient("Ann", "ann@example.com", 1));
  return m;
}

// The closing slash matters: expected paths are formed by putting a file name straight after this
// string, and names are recovered by cutting off its length.
std::string Folder(const TempDir& dir) { return dir.path() + "/"; }

}  // namespace

TEST(MSGOutput, RtfBodyGetsAnEscapedHeaderThatUnrtfShowsAsText) {
  TempDir dir;
  CMSGFile m = Message("{\\field{\\*\\fldinst HYPERLINK x}} Grüße");
  m.Recipients.Add(Recipient("Bob {b}", "bob@example.com", 2));
  m.Attachments.Add(Attachment("a.txt", "data", ""));
  m.CompressedRtfBody = Stored("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Body text\\par}");
  CMSGOutputFileEntry entry;
  CStringArrayW errors;
  ASSERT_TRUE(m.ExtractContent(W(Folder(dir)), entry, errors));
  // Backslash and star become underscores, and a run of them gives just one: the three characters
  // before fldinst turn into a single underscore. Braces and letters beyond ASCII are kept.
  std::string body = Folder(dir) + "{_field{_fldinst HYPERLINK x}} Grüße.rtf";
  ASSERT_EQ(portfoliotest::Fs(entry.Path), body) << S(entry.Path);
  std::string rtf = ReadFile(body);
  // The header group stands right before the font table; beyond ASCII as \uN.
  EXPECT_EQ(rtf.find("{\\rtf1\\ansi{\\sectd"), 0u) << rtf;
  // The numbers are the character codes, 252 for ü and 223 for ß; the question mark after each is
  // what a reader without Unicode support shows instead.
  EXPECT_NE(rtf.find("Gr\\u252?\\u223?e"), std::string::npos) << rtf;
  // The checks on the file's bytes come before this, so they have run even where the test ends as
  // skipped.
  auto text = testsupport::Run({"/usr/bin/unrtf", "--text", body});
  if (text.status != 0) GTEST_SKIP() << "unrtf is not installed";
  // If the subject went in unescaped, \field would be read as a control word and the braces as
  // groups, and the literal text looked for here would be missing.
  for (const char* shown :
       {"From:", "Sender [s@example.com]", "To:", "Ann [ann@example.com]", "CC:", "Bob {b} [bob@example.com]",
        "{\\field{\\*\\fldinst HYPERLINK x}}", "Attachment 1:", "a.txt", "Body text"})
    EXPECT_NE(text.out.find(shown), std::string::npos) << shown << "\n" << text.out;
}

// The header goes into the first group after the body's opening; a body
// with none keeps its bytes exactly.
TEST(MSGOutput, RtfBodyWithoutAGroupIsWrittenAsItIs) {
  // The last body breaks off right after a backslash, so the search for a group must also cope
  // with input that ends in the middle of a control word.
  for (const std::string& rtf : {std::string("{\\rtf1 plain\\par}"), std::string("{}"), std::string("{\\")}) {
    TempDir dir;
    CMSGFile m = Message("Plain");
    m.CompressedRtfBody = Stored(rtf);
    CMSGOutputFileEntry entry;
    CStringArrayW errors;
    ASSERT_TRUE(m.ExtractContent(W(Folder(dir)), entry, errors)) << rtf;
    EXPECT_EQ(ReadFile(Folder(dir) + "Plain.rtf"), rtf);
  }
}

TEST(MSGOutput, TextBodiesNamesAndNumbering) {
  TempDir dir;
  CMSGFile report = Message("Report");
  report.Attachments.Add(Attachment("dir/sub:name.bin", "bytes", ""));
  report.Attachments.Add(Attachment("", "no name"));
  report.Attachments.Add(Attachment("empty.bin", ""));
  CMSGFile unnamed = Message("");
  // An RTF body that does not decode: the text body is written instead.
  CMSGFile broken = Message("Broken");
  // Three bytes cannot even hold the 16-byte header of a compressed body.
  broken.CompressedRtfBody = {1, 2, 3};

  CStringArrayW errors;
  std::vector<std::string> bodies;
  // The report is written three times into one folder, so its body and its first attachment both
  // run into their own earlier files and must be numbered.
  for (const CMSGFile* m : {&report, &report, &report, &unnamed, &broken}) {
    CMSGOutputFileEntry entry;
    ASSERT_TRUE(m->ExtractContent(W(Folder(dir)), entry, errors));
    bodies.push_back(portfoliotest::Fs(entry.Path).substr(Folder(dir).size()));
  }
  EXPECT_EQ(bodies,
            (std::vector<std::string>{"Report.txt", "Report1.txt", "Report2.txt", "Unknown.txt", "Broken.txt"}));
  // Neither the attachment without data nor the RTF body that fails to decode counts as an error.
  EXPECT_EQ(errors.GetSize(), 0);
  std::string text = ReadFile(dir / "Report.txt");
  std::string sep(83, '_');
  // The file starts with the UTF-8 byte order mark. The CC line is there although the message has
  // no such recipient, and the attachment lines end blank: the display names are empty, and the
  // long file names do not stand in for them.
  EXPECT_EQ(text,
            "\xEF\xBB\xBF" + sep +
                "\r\n\r\nFrom: Sender [s@example.com]\r\nTo: Ann [ann@example.com]\r\nCC: \r\n"
                "Subject: Report\r\nSent: Friday, January 01, 2021 01:01:01\r\nAttachment 1: \r\nAttachment 2: \r\n"
                "Attachment 3: \r\n" +
                sep + "\r\n\r\nPlain body");
  EXPECT_EQ(ReadFile(dir / "dir_sub_name.bin"), "bytes");
  EXPECT_EQ(ReadFile(dir / "dir_sub_name1.bin"), "bytes");
  EXPECT_FALSE(testsupport::FileExists(dir / "empty.bin"));
}

TEST(MSGOutput, AttachedMessagesAddTheirFilesInOrder) {
  TempDir dir;
  CMSGFile inner = Message("Inner");
  inner.TopLevel = false;
  inner.Attachments.Add(Attachment("one.txt", "1"));
  inner.Attachments.Add(Attachment("two.txt", "2"));
  CMSGFile outer = Message("Outer");
  CMSGFileAttachment holder;
  holder.DisplayName = W("Inner");
  // The holder gets a copy of inner, so inner has to be complete by now; attachments added to it
  // later would not be written.
  holder.EmbeddedMessage = std::make_unique<CMSGFile>(inner);
  outer.Attachments.Add(holder);
  outer.Attachments.Add(Attachment("last.txt", "L"));
  CMSGOutputFileEntry entry;
  CStringArrayW errors;
  ASSERT_TRUE(outer.ExtractContent(W(Folder(dir)), entry, errors));
  std::vector<std::string> children;
  for (INT_PTR i = 0; i < entry.Children.GetSize(); ++i)
    children.push_back(portfoliotest::Fs(entry.Children[i].Path).substr(Folder(dir).size()));
  // Children is one flat list in depth-first order: the attached message's body, then its
  // attachments, and only then the outer message's next attachment.
  EXPECT_EQ(children, (std::vector<std::string>{"Inner.txt", "one.txt", "two.txt", "last.txt"}));
  // Four children plus Outer.txt, which is reported in entry.Path and not among the children.
  EXPECT_EQ(ListFiles(dir.path()).size(), 5u);
}

TEST(MSGOutput, NumberedPathsNeverReuseAnEntryAndStayWithinNameLimits) {
  TempDir dir;
  // A dangling link and a file are both taken; writing never goes through a link.
  ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "Report.txt").c_str()), 0);
  testsupport::WriteFile(dir / "Report1.txt", "keep");
  CMSGOutputFileEntry entry;
  CStringArrayW errors;
  // Report.txt is the link and Report1.txt the file, so 2 is the first free number. A test for
  // existence that followed the link would find no target and take Report.txt for free.
  ASSERT_TRUE((Message("Report")).ExtractContent(W(Folder(dir)), entry, errors));
  EXPECT_EQ(portfoliotest::Fs(entry.Path), dir / "Report2.txt");
  EXPECT_FALSE(testsupport::FileExists(dir / "outside"));
  EXPECT_EQ(ReadFile(dir / "Report1.txt"), "keep");
  // The write itself refuses an existing file, so content is kept even when a caller skips the
  // numbering.
  EXPECT_FALSE(WriteBytesToFile(W(dir / "Report1.txt"), "x"));
  EXPECT_EQ(ReadFile(dir / "Report1.txt"), "keep");

  // A folder part of 300 characters is no reason to refuse; a long name
  // gives way to its number.
  std::string deep = dir / std::string(200, 'd');
  ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  // 251 letters plus .txt make 255 bytes, the usual limit for one name on Linux. A digit more
  // would make 256, so one letter is dropped: 250 + 1 + 4 is 255 again.
  std::string name(251, 'n');
  testsupport::WriteFile(deep + "/" + name + ".txt", "");
  CStringW path = W(deep + "/" + name + ".txt");
  ASSERT_TRUE(MakeNumberedUniquePath(path));
  std::string chosen = portfoliotest::Fs(path).substr(deep.size() + 1);
  EXPECT_EQ(chosen, std::string(250, 'n') + "1.txt");
  CStringW empty;
  EXPECT_FALSE(MakeNumberedUniquePath(empty));
}
