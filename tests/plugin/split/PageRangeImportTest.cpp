// The page-range import file: how each line is read, the documents and
// properties a file gives, lines longer than any buffer, and the chooser
// dialog driven by the responder and written to PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../PluginTestSupport.h"
#include "DialogIds.h"
#include "SplitTestSupport.h"
#include "TestSupport.h"
#include "selection/PageRangeGrammar.h"
#include "split/DlgSelectInputTextFile.h"
#include "split/PageRangeImport.h"
#include "win/RenderWindow.h"
#include "win/Responder.h"
#include "win/WinUser.h"

using splittest::W;
using testsupport::TempDir;

namespace {

// Writes each range as first page and page count, one-based: StartPage 6 with one page becomes
// "7+1".
std::string Pages(const CRangeOfPagesList& ranges) {
  std::string text;
  for (INT_PTR i = 0; i < ranges.GetSize(); ++i)
    text += (i ? "," : "") + std::to_string(ranges[i].StartPage + 1) + "+" + std::to_string(ranges[i].NumPages);
  return text;
}

// The import defaults outlive a single test, so they are reset on both sides of it.
// LoadPluginInProcess() comes first, and its failure ends the test before the body runs.
class PageRangeImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    win::responder::Clear();
    SetPageRangeImportDefaults(false, false);
  }
  void TearDown() override { SetPageRangeImportDefaults(false, false); }
  // A running number gives each text its own file in the temporary folder, so a test can write
  // several without overwriting one.
  std::string File(const std::string& text) {
    std::string path = dir / ("import" + std::to_string(++files) + ".txt");
    testsupport::WriteFile(path, text);
    return path;
  }
  TempDir dir;
  int files = 0;
};

// A key is found anywhere in the line, as in "see Title=The title", and is case-sensitive. Leading
// blanks of the value are skipped and it ends at the next tab, so "Part B \tTitle=Never" gives
// "Part B". Document= with nothing but blanks after it is taken as a page-range line.
TEST(ImportLine, KindsAndValues) {
  struct Case {
    const char* line;
    ImportLineKind kind;
    const char* value;
  } cases[] = {
      {"", ImportLineEmpty, ""},
      {"// a comment", ImportLineComment, ""},
      {"| also one", ImportLineComment, ""},
      {"Document=Part A", ImportLineDocument, "Part A"},
      {"Document=\t\tPart B \tTitle=Never", ImportLineDocument, "Part B"},
      {"Document=", ImportLinePageRanges, ""},
      {"Document= \t", ImportLinePageRanges, ""},
      {"Document=\tTitle=T", ImportLineDocument, "Title=T"},
      {"Author=Zoe\tDocument=X", ImportLineDocument, "X"},  // table order, not line order
      {"see Title=The title", ImportLineTitle, "The title"},
      {"\"Title=searched\"", ImportLineTitle, "searched\""},
      {"Keywords=a, b", ImportLineKeywords, "a, b"},
      {"Subject=S", ImportLineSubject, "S"},
      {"Author=A", ImportLineAuthor, "A"},
      {"title=lower case", ImportLinePageRanges, ""},
      {"DefaultMatchCase=YES", ImportLineDefaultMatchCase, "YES"},
      {"DefaultMatchWholeWords=no", ImportLineDefaultMatchWholeWords, "no"},
      {"1-3, 7", ImportLinePageRanges, ""},
  };
  for (const Case& c : cases) {
    // Kinds that carry no value must empty the string, not leave the old one.
    CStringA value = "stale";
    EXPECT_EQ(ClassifyImportLine(c.line, value), c.kind) << c.line;
    EXPECT_EQ(value, CStringA(c.value)) << c.line;
  }
}

// Properties collect as the file is read, and a Document line takes those standing at that moment.
// The Subject line follows Document=B and so reaches C and D but not A or B.
TEST_F(PageRangeImportTest, DocumentsTakeThePropertiesStandingWhenTheyStart) {
  std::string path = File(
      "// Quarterly report\n"
      "Title=Quarterly report\r\n"
      "   Author=Zoe\n"
      "Document=A\n"
      "1-3, 7\n"
      "\n"
      "   // a comment after blanks\n"
      "Document=B\n"
      "Subject=Too late for B\n"
      "4-6, 8-10\n"
      "1-3, nonsense\n"
      "Document=C\n"
      "Document=D\n"
      "2\n");
  CImportedOutputDocumentArray docs;
  CImportedOutputDocument existing;
  existing.Info.Name = u"kept";
  docs.Add(existing);
  ASSERT_TRUE(ReadPageRangeImportFile(W(path), docs));
  ASSERT_EQ(docs.GetSize(), 5) << "appended after what was there";
  EXPECT_EQ(docs[0].Info.Name, CStringW(u"kept"));
  const char16_t* names[] = {u"A", u"B", u"C", u"D"};
  // In B the line "1-3, nonsense" adds nothing, not even its valid first part, and B keeps the
  // ranges of the line before. C is followed at once by D and is kept without ranges.
  const char* pages[] = {"1+3,7+1", "4+3,8+3", "", "2+1"};
  for (int i = 0; i < 4; ++i) {
    const CImportedOutputDocument& d = docs[i + 1];
    EXPECT_EQ(d.Info.Name, CStringW(names[i]));
    EXPECT_TRUE(d.Info.CustomName);
    EXPECT_EQ(Pages(d.Ranges), pages[i]) << i;
    EXPECT_TRUE(d.Info.OverwriteProperties);
    EXPECT_EQ(d.Info.Title, CStringA("Quarterly report"));
    EXPECT_EQ(d.Info.Author, CStringA("Zoe"));
    EXPECT_EQ(d.Info.Subject, CStringA(i < 2 ? "" : "Too late for B")) << i;
  }

  // As the split takes them: custom name, properties and ranges.
  CGroupOfPageRanges group;
  GroupFromOutputDocumentInfo(docs[1].Info, docs[1].Ranges, group);
  EXPECT_EQ(group.FilenameW, CStringW(u"A"));
  CStringA value;
  EXPECT_TRUE(group.IsOverwritePropsEnabled());
  EXPECT_TRUE(group.GetPropTitle(value));
  EXPECT_EQ(value, CStringA("Quarterly report"));
  EXPECT_TRUE(group.IsEmailDialogEnabled());
  EXPECT_FALSE(group.IsEmailEnabled());
  EXPECT_EQ(group.Ranges.GetSize(), 2);
}

TEST_F(PageRangeImportTest, RangesWithoutDocumentDefaultsAndFailures) {
  CImportedOutputDocumentArray docs;
  // An empty Document= starts no document, so the lines around it land in one unnamed document.
  ASSERT_TRUE(ReadPageRangeImportFile(W(File("1-2\nDocument=\n5, 9\n")), docs));
  ASSERT_EQ(docs.GetSize(), 1);
  EXPECT_TRUE(docs[0].Info.Name.IsEmpty());
  EXPECT_FALSE(docs[0].Info.CustomName) << "named automatically by the caller";
  EXPECT_EQ(Pages(docs[0].Ranges), "1+2,5+1,9+1");
  CGroupOfPageRanges group;
  GroupFromOutputDocumentInfo(docs[0].Info, docs[0].Ranges, group);
  EXPECT_TRUE(group.FilenameW.IsEmpty());

  // The rows run on without a reset, so the third still has the whole-words choice made by the
  // second. "Yes" counts in upper, lower or mixed case; "true" and "1" turn the default off.
  struct Case {
    const char* text;
    bool matchCase, wholeWords;
  } cases[] = {
      {"DefaultMatchCase=YES\n", true, false},
      {"DefaultMatchCase=yes\nDefaultMatchWholeWords=Yes\n", true, true},
      {"DefaultMatchCase=true\n", false, true},  // keeps the earlier whole-words choice
      {"DefaultMatchWholeWords=1\n", false, false},
  };
  for (const Case& c : cases) {
    CImportedOutputDocumentArray none;
    ASSERT_TRUE(ReadPageRangeImportFile(W(File(c.text)), none));
    // Defaults alone make no document.
    EXPECT_EQ(none.GetSize(), 0);
    EXPECT_EQ(GetPageRangeImportMatchCase(), c.matchCase) << c.text;
    EXPECT_EQ(GetPageRangeImportWholeWords(), c.wholeWords) << c.text;
  }

  CImportedOutputDocumentArray missing;
  EXPECT_FALSE(ReadPageRangeImportFile(W(dir / "no such file.txt"), missing));
  EXPECT_FALSE(ReadPageRangeImportFile(W(dir.path()), missing)) << "a folder is no file";
  EXPECT_EQ(missing.GetSize(), 0);
}

TEST_F(PageRangeImportTest, ALongLineIsReadWhole) {
  // Page numbers run across every buffer boundary a reader might use: a
  // line read in pieces would cut one of them in two.
  std::string line = "1";
  int expected = 1;
  // Numbers from 100 up are added until the line has at least 9000 characters. Consecutive pages
  // are not merged, so each one counts as a range.
  for (int page = 100; line.size() < 9000; ++page) {
    line += ", " + std::to_string(page);
    ++expected;
  }
  CImportedOutputDocumentArray docs;
  ASSERT_TRUE(ReadPageRangeImportFile(W(File("Document=Long\n" + line + "\n")), docs));
  ASSERT_EQ(docs.GetSize(), 1);
  ASSERT_EQ(docs[0].Ranges.GetSize(), expected);
  // Index 1 holds page 100, which is StartPage 99 = 98 + 1.
  for (int i = 1; i < expected; ++i) ASSERT_EQ(docs[0].Ranges[i].StartPage, 98 + i) << i;
}

TEST_F(PageRangeImportTest, ChooserDialog) {
  std::string path = File("  Document=A  \r\n1-3\n");
  // FOLINAR_PNG_DIR keeps the picture outside the temporary folder; without it the picture goes
  // there with the other files.
  const char* keep = std::getenv("FOLINAR_PNG_DIR");
  std::string png = keep ? std::string(keep) + "/select-input-text-file.png" : dir / "select-input-text-file.png";
  // These are filled while the dialog is open and compared after DoModal() has returned.
  std::string caption, pathText, preview;
  bool rendered = false;
  // Answers are queued in the order the clicks call for them: OK without a file gives the first
  // message, browsing to the missing file gives the error, and the second browse picks the real
  // one.
  win::responder::AnswerMessageBox(IDOK, "Please select an input text file for import.");
  win::responder::AnswerFileDialog({dir / "missing.txt"});
  win::responder::AnswerMessageBox(IDOK, "Error opening input file.");
  win::responder::AnswerFileDialog({path});
  win::responder::AnswerDialog(IDD_SELECT_INPUT_TEXT_FILE)
      .Click(IDOK)        // no file yet: refused, the dialog stays
      .Click(IDC_BROWSE)  // a file that cannot be opened
      .Call([&](HWND dialog) { pathText = win::GetWindowTextUtf8(GetDlgItem(dialog, IDC_INPUT_TEXT_FILE)); })
      .Click(IDC_BROWSE)
      .Click(IDC_VIEW_FORMAT)
      .Call([&](HWND dialog) {
        caption = win::GetWindowTextUtf8(dialog);
        preview = win::GetWindowTextUtf8(GetDlgItem(dialog, IDC_INPUT_TEXT_PREVIEW));
        rendered = win::RenderWindowToPng(dialog, png.c_str());
      })
      .Click(IDOK);
  CDlgSelectInputTextFile dialog;
  EXPECT_TRUE(dialog.m_path.IsEmpty());
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(caption, "Import Output Page Ranges From Text File");
  EXPECT_EQ(pathText, dir / "missing.txt") << "the path stays set";
  // The preview trims blanks at both ends of a line and ends each line with CR LF, though the
  // file's second line ends in a bare LF.
  EXPECT_EQ(preview, "Document=A\r\n1-3\r\n");
  EXPECT_EQ(dialog.m_path, W(path));
  EXPECT_EQ(dialog.m_preview, CStringA("Document=A\r\n1-3\r\n"));
  EXPECT_TRUE(rendered);
  // Nothing left over means each queued message and file choice was really asked for.
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
}

}  // namespace
