// Output names on files we did not write: the renaming engine's parts and
// placeholders, and the split's prefixes and parts read from the pages of
// each output, at a fixed local time. Area texts are checked against the
// words pdftotext finds inside the rectangle.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>

#include "../PluginTestSupport.h"
#include "../document/PdfWords.h"
#include "TestSupport.h"
#include "common/LanguageTable.h"
#include "document/AcrobatDoc.h"
#include "document/PageRanges.h"
#include "mfc/CTime.h"
#include "split/NamingEngine.h"
#include "split/SplitCommand.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

CStringW W(const std::string& s) { return ToWide(CStringA(s.c_str())); }
std::string N(const CStringW& s) { return std::string(ToNarrow(s).GetString()); }

// ASFixed holds 16 fraction bits, so 60 becomes 60 * 65536 = 3932160. The cast drops any finer
// fraction.
ASFixed Fx(double v) { return static_cast<ASFixed>(v * 65536.0); }

CFileNamePart Part(int kind) {
  CFileNamePart p;
  p.FileConstructionMode = kind;
  return p;
}

CFileNamePart Custom(const char16_t* text) {
  CFileNamePart p = Part(NamePartCustomText);
  p.CustomTextW = text;
  return p;
}

// Pages count from zero: Group(2, 2) covers the third and fourth pages.
CGroupOfPageRanges Group(int first, int count) {
  CGroupOfPageRanges g;
  AddPageRange(g.Ranges, first, count, 0);
  return g;
}

// The words pdftotext finds wholly inside the rectangle (top-left origin).
std::string WordsInside(const std::string& pdf, int page, double l, double t, double r, double b) {
  std::string text;
  for (const PdfWord& w : PdfWordsOfPage(pdf, page)) {
    // A word that crosses an edge is left out, while one that touches it counts as inside. Words
    // are joined by single spaces in the order given, and no match yields an empty string.
    if (w.xMin >= l && w.xMax <= r && w.yMin >= t && w.yMax <= b) text += (text.empty() ? "" : " ") + w.text;
  }
  return text;
}

// Every test gets fresh fixture files and a fixed clock. The three original PDFs are compared byte
// for byte afterwards, so a naming call that writes to its input fails the test that made it.
class OutputNamingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    CStringArrayW missing;
    LoadLanguageFiles(ToWide(CStringA(FOLINAR_BIN_DIR) + "/"), missing);
    // The fixtures are generated by a script into the temporary folder, so a failed run stops the
    // test here with the script's error output.
    auto r = testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/naming_fixtures.py",
                               dir.path(), dir / "profile.apr"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"named.pdf", "notitle.pdf", "unicode.pdf"}) originals[name] = ReadFile(dir / name);
    // 5 January 2024, 09:05:03 local time.
    fixed = CTime(2024, 1, 5, 9, 5, 3).GetTime();
    // Month, day, hour, minute and second are all single digits, so the expected texts show
    // whether a format pads with zeros, pads with blanks or does not pad.
    CTime::FixCurrentTime(&fixed);
  }
  void TearDown() override {
    // The clock override is shared by the whole process. Clearing it keeps the fixed time out of
    // later tests.
    CTime::FixCurrentTime(nullptr);
    for (auto& [name, bytes] : originals) EXPECT_EQ(ReadFile(dir / name), bytes) << name << " changed";
  }
  // Builds a name and requires that no message was given. The file need not exist, as parts that
  // do not read it still work. When doc is null the engine works from the path, otherwise from the
  // given document.
  CStringW Name(const CFileNamePartArray& parts, int counter, const std::string& file, CAcrobatDoc* doc = nullptr) {
    CStringW name, message;
    BuildFileNameFromParts(counter, W(dir / file), parts, name, message, doc);
    EXPECT_TRUE(message.IsEmpty());
    return name;
  }

  TempDir dir;
  std::map<std::string, std::string> originals;
  time_t fixed = 0;
};

TEST_F(OutputNamingTest, NumbersLettersAndTheReportExample) {
  CFileNamePartArray parts;
  CFileNamePart number = Part(NamePartNumber);
  number.NumPadWithZeroes = 3;
  number.StartingNumber = 1;
  number.IncrementBy = 2;
  parts.Add(number);
  parts.Add(Custom(u"_"));
  parts.Add(Part(NamePartOriginalFilename));
  CStringW path, message;
  // The number is start plus counter times step: 1 + 4 * 2 = 9, padded to "009". The folder and
  // the extension of the input path are put back around the built name.
  ASSERT_TRUE(MakeOutputFileName(4, W(dir / "report.pdf"), parts, false, path, message, nullptr, false));
  EXPECT_EQ(N(path), dir / "009_report.pdf");
  // A path with backslashes keeps its folder and separators, so the engine must recognise both
  // kinds of separator.
  ASSERT_TRUE(MakeOutputFileName(4, u"C:\\Docs\\report.pdf", parts, false, path, message, nullptr, false));
  EXPECT_EQ(path, CStringW(u"C:\\Docs\\009_report.pdf"));
  // No extension: the path ends in the dot.
  ASSERT_TRUE(MakeOutputFileName(4, W(dir / "report"), parts, false, path, message, nullptr, false));
  EXPECT_EQ(N(path), dir / "009_report.");
  // An existing file is not named again when asked.
  testsupport::WriteFile(dir / "009_report.pdf", "x");
  // The last argument asks for a free name: 009_report.pdf was just written, so "_1" is added
  // before the extension.
  ASSERT_TRUE(MakeOutputFileName(4, W(dir / "report.pdf"), parts, false, path, message, nullptr, true));
  EXPECT_EQ(N(path), dir / "009_report_1.pdf");

  // The pad width includes the sign: -20 + 3 = -17 at width 4 gives "-017". A negative width means
  // no padding, 50 is cut to 40 characters, and 100 overflows width 2 without being cut. INT_MAX
  // plus 1 must wrap to INT_MIN.
  struct NumberCase {
    int pad, start, step, counter;
    bool blank;
    std::string text;
  } numbers[] = {
      {0, 1, 1, 0, false, "1"},
      {-3, 7, 1, 2, false, "9"},
      {4, -20, 1, 3, false, "-017"},
      {2, 1, 1, 99, true, " 100"},
      {50, 1, 1, 0, false, std::string(39, '0') + "1"},
      {0, INT_MAX, 1, 1, false, std::to_string(INT_MIN)},
  };
  for (const NumberCase& c : numbers) {
    CFileNamePart p = Part(NamePartNumber);
    p.NumPadWithZeroes = c.pad;
    p.StartingNumber = c.start;
    p.IncrementBy = c.step;
    p.AddSpaceInFront = c.blank;
    EXPECT_EQ(N(GetNumberPartText(p, c.counter)), c.text) << c.pad << " " << c.counter;
  }
  // The letter is counter modulo 26, repeated counter / 26 + 1 times. So 27 gives the second
  // letter twice, "BB" and not "AB", and 52 gives "AAA". A negative counter gives nothing.
  struct LetterCase {
    int counter;
    const char* text;
  } letters[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "BB"}, {52, "AAA"}, {-1, ""}};
  for (const LetterCase& c : letters) EXPECT_EQ(N(GetLetterPartText(c.counter)), c.text) << c.counter;
  // By the rule above INT_MAX would ask for more than 82 million letters, so the length has to be
  // limited before the text is built.
  EXPECT_EQ(GetLetterPartText(INT_MAX).GetLength(), 240) << "never longer than a file name";
}

TEST_F(OutputNamingTest, PlaceholdersAtAFixedTime) {
  CAcrobatDoc named, untitled, unicode;
  ASSERT_TRUE(named.Open(W(dir / "named.pdf")));
  ASSERT_TRUE(untitled.Open(W(dir / "notitle.pdf")));
  ASSERT_TRUE(unicode.Open(W(dir / "unicode.pdf")));
  CGroupOfPageRanges pages01 = Group(0, 2), pages23 = Group(2, 2);
  // Tag names ignore case, and a known tag without a value becomes empty. An unknown tag with a
  // name-like form is removed, which leaves the two blanks after "2024/2024", while "<not a tag>"
  // and "<1>" stay as text. With a null document the whole text stays unchanged, even <year>.
  struct Case {
    CAcrobatDoc* doc;
    const CGroupOfPageRanges* group;
    const char16_t* text;
    const char* expected;
  } cases[] = {
      {&untitled, &pages01, u"<TITLE>-<year>", "-2024"},
      {&named, &pages01, u"<Title>|<AUTHOR>|<subject>", "Jahresbericht Übersicht|Ann Author|"},
      {&unicode, &pages01, u"<title> <author> <subject>", "Résumé — 日本語 Zoë Łódź Ελληνικά"},
      {&named, &pages01, u"<year><month><day>T<hour><minute><second>", "20240105T090503"},
      {&named, &pages01, u"<pagecount>:<bates_start>:<bates_end>", "2:BN000101:BN000102"},
      {&named, &pages23, u"<pagecount>:<bates_start>:<bates_end>", "2:No Bates:No Bates"},
      {&named, &pages01, u"<year>/<year> <unknown_tag> <b>", "2024/2024  "},
      {&named, &pages01, u"<not a tag> <1>", "<not a tag> <1>"},
      {nullptr, &pages01, u"<year>-<title>", "<year>-<title>"},
  };
  for (const Case& c : cases) {
    CStringW out;
    ExpandFileNamePlaceholders(c.doc, *c.group, c.text, out);
    EXPECT_EQ(N(out), c.expected) << N(CStringW(c.text));
  }
  // Without a document only the tags that need none are known.
  CGroupOfPageRanges none;
  // Asked for directly, a date tag has a value without a document, although the expansion above
  // leaves such text alone. <title> needs a document and gives an empty string.
  EXPECT_EQ(N(GetPlaceholderValue(nullptr, none, u"<Month>")), "01");
  EXPECT_EQ(N(GetPlaceholderValue(nullptr, none, u"<title>")), "");
  struct passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(N(GetPlaceholderValue(nullptr, none, u"<USER>")), pw->pw_name) << "the login name";
  char host[256] = {};
  // The buffer starts zeroed and its last byte is kept out of the call, so the name is terminated
  // even if it fills the space.
  gethostname(host, sizeof host - 1);
  std::string expectedHost(host);
  // The expected name stops at the first dot and then at 15 characters. Without a dot, find
  // returns npos and the first substr keeps the whole name.
  expectedHost = expectedHost.substr(0, expectedHost.find('.')).substr(0, 15);
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& ch : expectedHost) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(N(GetPlaceholderValue(nullptr, none, u"<computer>")), expectedHost);

  // A time with no local form: the fields of a failed conversion.
  time_t far = std::numeric_limits<time_t>::max();
  // The year of the largest time_t does not fit the int field of struct tm, so the conversion to
  // local time fails.
  CTime::FixCurrentTime(&far);
  CStringW out;
  ExpandFileNamePlaceholders(&named, pages01, u"<year>.<month>.<day> <hour>:<minute>:<second>", out);
  // Year, month and day print as zero, the latter two still padded to two digits, and the time
  // fields print as -1.
  EXPECT_EQ(N(out), "0.00.00 -1:-1:-1");
}

TEST_F(OutputNamingTest, PartsThatReadTheInputFile) {
  CFileNamePartArray parts;
  parts.Add(Part(NamePartPageLabel));
  parts.Add(Custom(u"_"));
  CFileNamePart area = Part(NamePartTextFromArea);
  // The sides are left, top, right and bottom in fixed point, measured from the top left corner.
  // The same numbers go to WordsInside below.
  area.PageRect = {Fx(60), Fx(70), Fx(200), Fx(100)};
  parts.Add(area);
  parts.Add(Custom(u"_<pagecount>"));
  EXPECT_EQ(N(Name(parts, 0, "named.pdf")), "Cover_" + WordsInside(dir / "named.pdf", 0, 60, 70, 200, 100) + "_4");
  // The literal text backs up the comparison above, which would also hold if both readers found no
  // words. <pagecount> is 4 here, the whole document; in a split it counts just the output's
  // pages.
  EXPECT_EQ(N(Name(parts, 0, "named.pdf")), "Cover_Invoice 4711_4");

  // A document given by the caller is used and stays open.
  CFileNamePartArray short_;
  short_.Add(Part(NamePartPageLabel));
  short_.Add(Custom(u"_<pagecount>"));
  EXPECT_EQ(N(Name(short_, 0, "named.pdf")), "Cover_4");
  CAcrobatDoc given;
  ASSERT_TRUE(given.Open(W(dir / "unicode.pdf")));
  // (A document without page labels labels its pages by their numbers.)
  EXPECT_EQ(N(Name(short_, 0, "named.pdf", &given)), "1_2");
  EXPECT_NE(given.GetPDDoc(), nullptr);

  // Pages outside the document give empty parts.
  CFileNamePartArray outside;
  // PageNumber counts from zero, so 4 is one past the last page of this four-page file, and -1
  // lies before the first.
  area.PageNumber = 4;
  outside.Add(area);
  area.PageNumber = -1;
  outside.Add(area);
  // No output range exists when a single file is renamed, so this part adds nothing.
  outside.Add(Part(NamePartPageRange));
  EXPECT_EQ(N(Name(outside, 0, "named.pdf")), "");

  // A file that cannot be opened: the name comes from the other parts.
  CFileNamePartArray mixed;
  mixed.Add(Custom(u"<title>"));
  mixed.Add(Part(NamePartLetter));
  mixed.Add(Part(NamePartPageLabel));
  mixed.Add(Custom(u"-plain"));
  mixed.Add(Part(NamePartOriginalFilename));
  testsupport::WriteFile(dir / "broken.pdf", "%PDF-1.4\nnot really\n");
  // <title> and the page label come out empty. Counter 27 gives "BB", followed by the custom text
  // and the file name without its extension.
  EXPECT_EQ(N(Name(mixed, 27, "broken.pdf")), "BB-plainbroken");
  EXPECT_EQ(N(Name(mixed, 0, "missing.pdf")), "A-plainmissing");
}

TEST_F(OutputNamingTest, LookupPartsRewriteOnlyTheFirstMatchOfWhatCameBefore) {
  CFileNamePart lookup = Part(NamePartLookup);
  // The pattern is matched without regard to case: further down it also finds "AB". The table keys
  // are case-sensitive, so the matched text "ab" picks "xy" and not "XY".
  lookup.SearchQuery.Pattern = u"ab";
  lookup.LookupTable.m_Map.SetAt(u"AB", u"XY");
  lookup.LookupTable.m_Map.SetAt(u"ab", u"xy");
  CFileNamePartArray parts;
  parts.Add(Custom(u"cab-ab"));
  parts.Add(lookup);
  parts.Add(Custom(u"-ab"));
  // The lookup sees just the text built so far, "cab-ab", and rewrites its first match to give
  // "cxy-ab". The "-ab" part is added afterwards and stays as it is.
  EXPECT_EQ(N(Name(parts, 0, "x.pdf")), "cxy-ab-ab");
  // A key not in the table: unchanged, or the missing-value text.
  parts[0].CustomTextW = u"zAB";
  parts[1].LookupTable.m_Map.RemoveAll();
  EXPECT_EQ(N(Name(parts, 0, "x.pdf")), "zAB-ab");
  parts[1].ReplaceMissingValues = true;
  parts[1].MissingValuesText = u"##";
  // The missing-value text replaces the match alone, not the whole name: "z" stays in front of
  // "##".
  EXPECT_EQ(N(Name(parts, 0, "x.pdf")), "z##-ab");
  // A pattern that does not compile changes nothing.
  parts[1].SearchQuery.Pattern = u"(";
  EXPECT_EQ(N(Name(parts, 0, "x.pdf")), "zAB-ab");
  // Characters beyond the basic plane before the match keep their place.
  parts[0].CustomTextW = u"\U0001F600ab";
  parts[1].SearchQuery.Pattern = u"ab";
  parts[1].LookupTable.m_Map.SetAt(u"ab", u"Z");
  // The emoji takes two UTF-16 units, so the match starts at unit 2 although it is the second
  // character. An offset counted in characters would cut the surrogate pair apart.
  EXPECT_EQ(Name(parts, 0, "x.pdf"), CStringW(u"\U0001F600Z-ab"));
}

TEST_F(OutputNamingTest, RenamingAFolder) {
  std::filesystem::create_directory(dir / "Old Folder");
  CFileNamePartArray parts;
  parts.Add(Custom(u"  New  "));
  CStringW path, message;
  // With the folder flag set the call renames the folder on disk. The file cases above just
  // receive a path, and their input need not exist.
  ASSERT_TRUE(MakeOutputFileName(0, W(dir / "Old Folder"), parts, true, path, message, nullptr, false));
  EXPECT_TRUE(std::filesystem::is_directory(N(path)));
  EXPECT_FALSE(std::filesystem::exists(dir / "Old Folder"));
  CFileNamePartArray blank;
  blank.Add(Custom(u"   "));
  // A name made of blanks counts as empty. path is both the input and the result here, and it is
  // cleared on failure, so a caller cannot go on with the old value.
  EXPECT_FALSE(MakeOutputFileName(0, path, blank, true, path, message, nullptr, false));
  EXPECT_EQ(message, CStringW(u"Filename is empty. Please verify settings and input document content."));
  EXPECT_TRUE(path.IsEmpty());
  // A folder that is not there cannot be renamed: reported, not passed off.
  EXPECT_FALSE(MakeOutputFileName(0, W(dir / "gone"), parts, true, path, message, nullptr, false));
  EXPECT_EQ(message, CStringW(u"File is locked. Please verify that input document is not open by other application."));
}

TEST_F(OutputNamingTest, SplitPrefixesAtAFixedTime) {
  CAcrobatDoc named, untitled, bare;
  ASSERT_TRUE(named.Open(W(dir / "named.pdf")));
  ASSERT_TRUE(untitled.Open(W(dir / "notitle.pdf")));
  ASSERT_TRUE(bare.Open(W(dir / "names_profile.pdf")));
  CSplitCommand command;
  // Output 0 holds pages 1 and 2, output 1 pages 1 to 3 and output 2 pages 3 and 4. Bates numbers
  // are found on the first two pages, so the outputs cover a full, a half-open and a missing Bates
  // range.
  command.OutputDocuments.Add(Group(0, 2));
  command.OutputDocuments.Add(Group(0, 3));
  command.OutputDocuments.Add(Group(2, 2));

  // The file creation time of a file written just now: today.
  char today[32];
  // Reads the real clock, not the fixed one, because the file system stamped the fixture with real
  // time. This is the date expected for the document whose prefix comes from its file.
  time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  strftime(today, sizeof today, "%Y-%m-%d", &local);

  // Prefix 14 joins the Bates numbers of the first and last page, leaving the second half empty if
  // the last page has none; 15 uses the first page alone. Output 7 is outside the list, and like
  // prefixes 0, 12, 13 and 16 it leaves the text alone.
  struct Case {
    int prefix;
    CAcrobatDoc* doc;
    int output;
    std::string expected;
  } cases[] = {
      {1, &named, 0, "named"},
      {2, &named, 0, "January-5-2024"},
      {3, &named, 0, "Jahresbericht Übersicht"},
      {3, &untitled, 0, "No Title"},
      {4, &named, 0, "Ann Author"},
      {4, &untitled, 0, "No Author"},
      {5, &named, 0, "2024-01-05"},
      {5, &untitled, 0, "240105"},
      {5, &bare, 0, today},
      {6, &named, 0, "5-January-2024"},
      {7, &named, 0, "January-2024"},
      {8, &named, 0, "2024"},
      {11, &named, 0, "5-January-2024- 9h- 5m- 3s"},
      {14, &named, 0, "BN000101-BN000102"},
      {14, &named, 1, "BN000101-"},
      {14, &named, 2, "No Bates"},
      {15, &named, 1, "BN000101"},
      {15, &named, 2, "No Bates"},
      {15, &named, 7, "keep"},
      {0, &named, 0, "keep"},
      {12, &named, 0, "keep"},
      {13, &named, 0, "keep"},
      {16, &named, 0, "keep"},
  };
  for (const Case& c : cases) {
    command.FilenameSettings.FileAutoPrefix = c.prefix;
    // Starting from "keep" tells an untouched text from one that was set to empty. The call
    // returns true in both situations.
    CStringW text = u"keep";
    EXPECT_TRUE(command.GetFilenamePrefixValue(*c.doc, c.output, text));
    EXPECT_EQ(N(text), c.expected) << "prefix " << c.prefix << " output " << c.output;
  }
  command.FilenameSettings.FileAutoPrefix = 9;
  CStringW user;
  command.GetFilenamePrefixValue(named, 0, user);
  EXPECT_EQ(N(user), getpwuid(geteuid())->pw_name);

  // Dates of a failed local-time conversion.
  time_t far = std::numeric_limits<time_t>::max();
  CTime::FixCurrentTime(&far);
  command.FilenameSettings.FileAutoPrefix = 11;
  CStringW text;
  command.GetFilenamePrefixValue(named, 0, text);
  // Day and year become 0 and the month "Unknown". The double hyphens are a separator followed by
  // the minus sign of -1, which fills the two places that " 9" takes in the normal form.
  EXPECT_EQ(N(text), "0-Unknown-0--1h--1m--1s");
}

TEST_F(OutputNamingTest, SplitPartsReadEachOutputsOwnPages) {
  CAcrobatDoc named, unicode, closed;
  ASSERT_TRUE(named.Open(W(dir / "named.pdf")));
  ASSERT_TRUE(unicode.Open(W(dir / "unicode.pdf")));
  CSplitCommand command;
  // The three outputs hold page 1, pages 2 and 3, and page 4. The counter used for numbers and
  // letters is the output's index.
  command.OutputDocuments.Add(Group(0, 1));
  command.OutputDocuments.Add(Group(1, 2));
  command.OutputDocuments.Add(Group(3, 1));
  CFileNamingSettings& naming = command.FilenameSettings;
  naming.NameParts.Add(Part(NamePartPageLabel));
  naming.NameParts.Add(Custom(u"|"));
  CFileNamePart area = Part(NamePartTextFromArea);
  area.PageRect = {Fx(60), Fx(70), Fx(250), Fx(100)};
  // The page is counted from the output's first page and may lie beyond the output's own pages.
  // Output 0 reads page 0 + 1, the document's second page, and output 1 reads page 1 + 1, the
  // third.
  area.PageNumber = 1;
  naming.NameParts.Add(area);
  naming.NameParts.Add(Custom(u"|<pagecount>|<bates_start>|"));
  naming.NameParts.Add(Part(NamePartPageRange));
  naming.NameParts.Add(Custom(u"|"));
  CFileNamePart number = Part(NamePartNumber);
  number.StartingNumber = 10;
  naming.NameParts.Add(number);
  naming.NameParts.Add(Part(NamePartLetter));
  naming.NameParts.Add(Part(NamePartOriginalFilename));

  const std::string pdf = dir / "named.pdf";
  // For the last output the area page would be 3 + 1 = 4, past the end. The "3" after "App-A|" is
  // the output's number, used in place of the area text.
  std::string expected[] = {
      "Cover|" + WordsInside(pdf, 1, 60, 70, 250, 100) + "|1|BN000101|From_1_To_1|10Anamed",
      "5|" + WordsInside(pdf, 2, 60, 70, 250, 100) + "|2|BN000102|From_2_To_3|11Bnamed",
      // The second page of the last output is outside the document.
      "App-A|3|1|No Bates|From_4_To_4|12Cnamed",
  };
  // The fixed texts make sure that the words found by pdftotext are not empty on both sides of the
  // comparison.
  EXPECT_EQ(expected[0], "Cover|Second page words|1|BN000101|From_1_To_1|10Anamed");
  EXPECT_EQ(expected[1], "5|Third page|2|BN000102|From_2_To_3|11Bnamed");
  for (int i = 0; i < 3; ++i) {
    CStringW name = u"pre-";
    // The parts are appended to what the name already holds, so the caller's "pre-" stays in
    // front.
    BuildSplitOutputName(command, named, i, name);
    EXPECT_EQ(N(name), "pre-" + expected[i]) << i;
  }
  // Pages without labels give the output's number; the lookup part works on
  // what the caller put into the name too.
  naming.NameParts.RemoveAll();
  naming.NameParts.Add(Part(NamePartPageLabel));
  CFileNamePart lookup = Part(NamePartLookup);
  lookup.SearchQuery.Pattern = u"pre";
  lookup.LookupTable.m_Map.SetAt(u"pre", u"POST");
  naming.NameParts.Add(lookup);
  CStringW name = u"pre-";
  BuildSplitOutputName(command, unicode, 1, name);
  // The label part turns "pre-" into "pre-2", as output index 1 is number 2. The lookup then finds
  // "pre" in the whole name, including the caller's share.
  EXPECT_EQ(N(name), "POST-2");
  // Nothing happens without an open document.
  name = u"as is";
  BuildSplitOutputName(command, closed, 0, name);
  EXPECT_EQ(N(name), "as is");
  // An output index outside the list reads no pages and throws nothing.
  name.Empty();
  // The name starts empty and must stay so: for an output that does not exist, the label part does
  // not fall back to a number, which would have been 10.
  BuildSplitOutputName(command, named, 9, name);
  EXPECT_EQ(N(name), "");
}

}  // namespace
