// Renaming one file from its content on files we did not write: each kind
// of component, rules then case then length, the counter that runs on
// across calls, the move into the output folder, hostile page text and
// Info, and that no file is ever lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "../PluginTestSupport.h"
#include "../document/PdfWords.h"
#include "TestSupport.h"
#include "common/CabinetAccess.h"
#include "common/Run.h"
#include "document/AcrobatDoc.h"
#include "pageops/AutoRenameSettings.h"
#include "pageops/RenameFile.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

CStringW W(const std::string& s) { return ToWide(CStringA(s.c_str())); }
std::string N(const CStringW& s) { return std::string(ToNarrow(s).GetString()); }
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

// The top-left block where the fixtures write their first line or two.
CFileNamePart TopArea() {
  CFileNamePart p = Part(NamePartTextFromArea);
  p.PageRect = {Fx(60), Fx(50), Fx(400), Fx(100)};
  return p;
}

// The words pdftotext finds wholly inside the rectangle (top-left origin).
std::string WordsInside(const std::string& pdf, double l, double t, double r, double b) {
  std::string text;
  for (const PdfWord& w : PdfWordsOfPage(pdf, 0))
    if (w.xMin >= l && w.xMax <= r && w.yMin >= t && w.yMax <= b) text += (text.empty() ? "" : " ") + w.text;
  return text;
}

// The names in a folder (files only) and the multiset of their contents.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

std::multiset<std::string> Contents(const std::vector<std::string>& folders) {
  std::multiset<std::string> all;
  for (const std::string& folder : folders)
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) all.insert(ReadFile(e.path().string()));
  return all;
}

class RenameFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    auto r = testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/rename_fixtures.py", fixtures.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    r = testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/naming_fixtures.py", fixtures.path()});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // A copy of a fixture in the work folder, under the given name.
  std::string Input(const std::string& fixture, const std::string& name, const std::string& folder = "") {
    std::string target = (folder.empty() ? work.path() : folder) + "/" + name;
    fs::copy_file(fixtures / fixture, target, fs::copy_options::overwrite_existing);
    return target;
  }
  bool Rename(const std::string& path, const CAutoRenameSettings& settings, CStringArrayW& messages) {
    ASCab cab = ASCabNew();
    settings.SaveToCab(cab);
    bool ok = RenameFileWithSettings(run, W(path), cab, messages);
    ASCabDestroy(cab);
    return ok;
  }

  TempDir fixtures, work;
  // The test's renames are one run.
  CRun run;
};

TEST(RenamedNameLength, CutsWholeCharactersAndKeepsTheExtension) {
  const std::u16string thirty =
      u"abcdefghijklmnopqrstuvwxyz"
      u"ABCD"
      u".pdf";  // 30 characters
  const std::u16string emoji = u"\U0001F600";
  struct Case {
    std::u16string name;
    int max;
    std::u16string expected;
  } cases[] = {
      {thirty.substr(0, 26), 20, u"abcdefghijklmnopqrst"},
      // 20 - (3 + 1) = 16 characters of the base.
      {u"abcdefghijklmnopqrstuvwxyz.pdf", 20, u"abcdefghijklmnop.pdf"},
      {u"abcdefgh.pdf", 3, u"a.pdf"},
      {u"exactly.pdf", 11, u"exactly.pdf"},
      {u"x.verylongextension", 5, u"x.verylongextension"},
      // Code points, not UTF-16 units: a pair is one character, never split.
      {emoji + emoji + emoji + u".pdf", 6, emoji + emoji + u".pdf"},
      {u"\u00e9\u00e9\u00e9.pdf", 7, u"\u00e9\u00e9\u00e9.pdf"},
  };
  for (const Case& c : cases) {
    CStringW name(c.name);
    LimitFileNameLength(name, c.max);
    EXPECT_EQ(name, CStringW(c.expected)) << N(CStringW(c.name)) << " max " << c.max;
  }
  // 300 CJK characters (900 bytes): at most 255 bytes, whole characters,
  // the extension kept, even when the character limit allows more.
  CStringW cjk(std::u16string(300, u'\u6f22') + u".pdf");
  LimitFileNameLength(cjk, 1000);
  std::string bytes = N(cjk);
  EXPECT_LE(bytes.size(), 255u);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), ".pdf");
  EXPECT_EQ((bytes.size() - 4) % 3, 0u);
  EXPECT_EQ(cjk.GetLength(), 83 + 4);
}

TEST(RenamedNameFinish, RulesThenCaseThenLengthAndNothingInvalidSurvives) {
  CAutoRenameSettings s;
  s.UseReplaceRules = true;
  CFileRenameRule underscores;
  underscores.SetRuleIndex(3);  // blanks to underscores
  s.RenameRules.Add(underscores);
  CFileRenameRule slash;
  slash.SearchW = u"-";
  slash.ReplaceW = u"/";
  s.RenameRules.Add(slash);
  s.TextCase = 2;
  s.MaxFilename = 14;
  CStringW name(u"inv 2024-acme west.pdf");
  ASSERT_TRUE(FinishRenamedFileName(s, name));
  // Rules first (so the case sees the underscores), the length last (so
  // the cut counts the upper-case extension).
  EXPECT_EQ(name, CStringW(u"INV_2024_A.PDF"));

  struct Case {
    const char16_t* name;
    bool ok;
    const char16_t* expected;
  } cases[] = {
      {u".pdf", false, u""},
      {u"   .pdf", false, u""},
      {u"...pdf", false, u""},
      {u"..secret.pdf", true, u"secret.pdf"},
      {u"a\\b\r\nc.pdf", true, u"a_b_c.pdf"},
  };
  CAutoRenameSettings plain;
  for (const Case& c : cases) {
    CStringW n(c.name);
    EXPECT_EQ(FinishRenamedFileName(plain, n), c.ok) << N(CStringW(c.name));
    if (c.ok) {
      EXPECT_EQ(n, CStringW(c.expected));
    }
  }
}

TEST_F(RenameFileTest, EachKindNamesTheFileAndTheCounterRunsOn) {
  CAutoRenameSettings s;
  s.NameParts.Add(TopArea());
  s.NameParts.Add(Custom(u" - <title>"));
  CStringArrayW messages;
  std::string invoice = Input("invoice.pdf", "scan1.pdf");
  std::string bytes = ReadFile(invoice);
  ASSERT_TRUE(Rename(invoice, s, messages));
  std::string expected =
      WordsInside(fixtures / "invoice.pdf", 60, 50, 400, 100) + " - R\u00e9sum\u00e9 \u2014 \u65e5\u672c\u8a9e.pdf";
  EXPECT_EQ(expected.substr(0, 17), "INV-2024-001 Acme");
  ASSERT_EQ(messages.GetSize(), 1);
  EXPECT_EQ(N(messages[0]), "File renamed to:  " + work / expected);
  EXPECT_EQ(ReadFile(work / expected), bytes);
  EXPECT_FALSE(testsupport::FileExists(invoice));

  // Page label (a file of raw objects) and the original name.
  CAutoRenameSettings labels;
  labels.NameParts.Add(Part(NamePartPageLabel));
  labels.NameParts.Add(Custom(u"_"));
  labels.NameParts.Add(Part(NamePartOriginalFilename));
  std::string named = Input("named.pdf", "orig.pdf");
  messages.RemoveAll();
  ASSERT_TRUE(Rename(named, labels, messages));
  EXPECT_TRUE(testsupport::FileExists(work / "Cover_orig.pdf"));

  // Numbers and letters take the document index, which counts on across
  // renames and plain name computations alike.
  CAutoRenameSettings counted;
  CFileNamePart number = Part(NamePartNumber);
  number.NumPadWithZeroes = 4;
  counted.NameParts.Add(number);
  counted.NameParts.Add(Part(NamePartLetter));
  int start = RenameCounter;
  auto Expected = [](int index) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%c.pdf", index + 1, 'A' + index % 26);
    return std::string(text);
  };
  ASSERT_TRUE(Rename(Input("other.pdf", "n1.pdf"), counted, messages));
  EXPECT_TRUE(testsupport::FileExists(work / Expected(start))) << Expected(start);
  {
    CAcrobatDoc doc;
    ASSERT_TRUE(doc.OpenDocument(W(Input("other.pdf", "n2.pdf"))));
    CStringW path, name;
    ASSERT_TRUE(ComputeRenamedFileName(doc, counted, path, name, messages));
    EXPECT_EQ(N(name), Expected(start + 1));
    EXPECT_EQ(N(path), work / Expected(start + 1));
    doc.Close();
  }
  ASSERT_TRUE(Rename(work / "n2.pdf", counted, messages));
  EXPECT_TRUE(testsupport::FileExists(work / Expected(start + 2)));
  EXPECT_EQ(RenameCounter, start + 3);
}

TEST_F(RenameFileTest, MovesIntoTheOutputFolderAndReportsAFailedMove) {
  TempDir out;
  CAutoRenameSettings s;
  s.NameParts.Add(Custom(u"Moved"));
  s.MoveOnSuccess = true;
  s.OutputFolder = W(out.path());
  CStringArrayW messages;
  std::string input = Input("invoice.pdf", "a.pdf");
  ASSERT_TRUE(Rename(input, s, messages));
  EXPECT_TRUE(testsupport::FileExists(out / "Moved.pdf"));
  EXPECT_FALSE(testsupport::FileExists(input));

  // No folder: the file stays where it is.
  s.OutputFolder.Empty();
  input = Input("invoice.pdf", "b.pdf");
  ASSERT_TRUE(Rename(input, s, messages));
  EXPECT_TRUE(testsupport::FileExists(work / "Moved.pdf"));

  // A folder that does not exist: reported, the file keeps its name.
  s.OutputFolder = W(out / "missing");
  input = Input("invoice.pdf", "c.pdf");
  std::string bytes = ReadFile(input);
  messages.RemoveAll();
  EXPECT_FALSE(Rename(input, s, messages));
  ASSERT_EQ(messages.GetSize(), 1);
  // The name was first made free in the file's own folder, where the
  // file of the step before holds "Moved.pdf".
  EXPECT_EQ(N(messages[0]), "Failed to move file to:  " + out / "missing/Moved (1).pdf" + ", error code: 2");
  EXPECT_EQ(ReadFile(input), bytes);

  // The batch form copies; the open document's file stays as it is.
  s.OutputFolder.Empty();
  s.MoveOnSuccess = false;
  input = Input("invoice.pdf", "d.pdf");
  {
    CAcrobatDoc doc;
    ASSERT_TRUE(doc.OpenDocument(W(input)));
    ASCab cab = ASCabNew();
    s.SaveToCab(cab);
    messages.RemoveAll();
    ASSERT_TRUE(RenameDocumentFile(run, doc, cab, false, messages));
    ASCabDestroy(cab);
    EXPECT_EQ(N(messages[0]), "File renamed to:  " + work / "Moved (1).pdf");
  }
  EXPECT_EQ(ReadFile(work / "Moved (1).pdf"), ReadFile(input));
}

TEST_F(RenameFileTest, HostileTextAndInfoNeverLeaveTheFolder) {
  TempDir out;
  std::string cwdMarker = fs::current_path().string();
  for (bool move : {false, true}) {
    SCOPED_TRACE(move);
    TempDir inputs;
    CAutoRenameSettings s;
    s.NameParts.Add(Custom(u"<title>"));
    s.NameParts.Add(Custom(u" "));
    s.NameParts.Add(TopArea());
    s.MaxFilename = 1000;
    s.MoveOnSuccess = move;
    s.OutputFolder = W(out.path());
    for (int i = 0; i < 9; ++i)
      Input("hostile_" + std::to_string(i) + ".pdf", "h" + std::to_string(i) + ".pdf", inputs.path());
    auto before = Contents({inputs.path(), out.path()});
    size_t outBefore = Names(out.path()).size();
    for (int i = 0; i < 9; ++i) {
      CStringArrayW messages;
      EXPECT_TRUE(Rename(inputs / ("h" + std::to_string(i) + ".pdf"), s, messages)) << i;
    }
    EXPECT_EQ(Contents({inputs.path(), out.path()}), before);
    std::set<std::string> names = Names(move ? out.path() : inputs.path());
    EXPECT_EQ(names.size(), move ? outBefore + 9 : 9u);
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      EXPECT_LE(name.size(), 255u);
      EXPECT_NE(name[0], '.');
      for (unsigned char ch : name) EXPECT_TRUE(ch >= 0x20 && ch != 0x7f && ch != '/' && ch != '\\');
      EXPECT_EQ(name.substr(name.size() - 4), ".pdf");
    }
    // Nothing ran: no file made by the texts' commands anywhere near.
    for (const std::string& folder : {inputs.path(), out.path(), cwdMarker, work.path()}) {
      EXPECT_FALSE(testsupport::FileExists(folder + "/x")) << folder;
      EXPECT_FALSE(testsupport::FileExists(folder + "/y")) << folder;
    }
  }
}

TEST_F(RenameFileTest, NoFileIsLost) {
  for (bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite);
    TempDir folder;
    CAutoRenameSettings same;
    same.NameParts.Add(Custom(u"Same"));
    same.OverwriteExisting = overwrite;
    // Two inputs with one computed name.
    std::string a = Input("invoice.pdf", "a.pdf", folder.path());
    std::string b = Input("other.pdf", "b.pdf", folder.path());
    auto before = Contents({folder.path()});
    CStringArrayW messages;
    ASSERT_TRUE(Rename(a, same, messages));
    ASSERT_TRUE(Rename(b, same, messages));
    EXPECT_EQ(Names(folder.path()), (std::set<std::string>{"Same.pdf", "Same (1).pdf"}));
    EXPECT_EQ(Contents({folder.path()}), before);

    // A name equal to the present one: the file keeps its bytes and its
    // name, with or without overwriting (never " (2)" against itself).
    std::string present = ReadFile(folder / "Same.pdf");
    ASSERT_TRUE(Rename(folder / "Same.pdf", same, messages));
    EXPECT_EQ(Contents({folder.path()}), before);
    EXPECT_EQ(ReadFile(folder / "Same.pdf"), present);
    EXPECT_FALSE(testsupport::FileExists(folder / "Same (2).pdf"));

    // Components that give nothing: not renamed, said so.
    CAutoRenameSettings nothing;
    nothing.NameParts.Add(TopArea());
    nothing.OverwriteExisting = overwrite;
    std::string blank = Input("blank.pdf", "blank.pdf", folder.path());
    std::string blankBytes = ReadFile(blank);
    messages.RemoveAll();
    EXPECT_FALSE(Rename(blank, nothing, messages));
    ASSERT_EQ(messages.GetSize(), 1);
    EXPECT_EQ(messages[0], CStringW(u"Filename is empty. Please verify settings and input document content."));
    EXPECT_EQ(ReadFile(blank), blankBytes);
    EXPECT_FALSE(testsupport::FileExists(folder / ".pdf"));

    // An input still waiting for its turn is not overwritten by another.
    std::string first = Input("invoice.pdf", "first.pdf", folder.path());
    std::string second = Input("other.pdf", "Second.pdf", folder.path());
    AddPendingRenameInput(run, W(second));
    CAutoRenameSettings takesSecond;
    takesSecond.NameParts.Add(Custom(u"Second"));
    takesSecond.OverwriteExisting = overwrite;
    auto contents = Contents({folder.path()});
    ASSERT_TRUE(Rename(first, takesSecond, messages));
    RemovePendingRenameInput(run, W(second));
    EXPECT_EQ(Contents({folder.path()}), contents);
    EXPECT_TRUE(testsupport::FileExists(folder / "Second (1).pdf"));
  }
}

}  // namespace
