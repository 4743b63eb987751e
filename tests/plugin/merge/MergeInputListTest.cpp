// The merge input-list text file: written inputs read back unchanged, and
// hand-written lists read with their problems and line numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "../PluginTestSupport.h"
#include "MergeTestSupport.h"
#include "common/FileOps.h"
#include "common/Run.h"
#include "merge/MergeInputList.h"

using namespace mergetest;

namespace {

// The std::string is built before the temporary that ToNarrow returns is gone, so the pointer from
// GetString() never outlives its text.
std::string N(const CStringW& text) { return ToNarrow(text).GetString(); }
// c_str() ends the text at its first zero byte, so a string holding one arrives cut short.
CStringW W(const std::string& text) { return ToWide(CStringA(text.c_str())); }

// Turns a list into one line per input, so two lists compare as plain strings and a mismatch reads
// as a text difference. Pages are printed as stored, counted from 0, with -1 as "to the end":
// "a.pdf,2,5,Chapter A" reads back as "[~/a.pdf] 1..4 [Chapter A] tb indent 0". A field left out
// here, such as NumPagesPerInsert, is not compared.
std::string Describe(const CCombineEntryArray& inputs, const std::string& dir) {
  std::string out;
  for (INT_PTR i = 0; i < inputs.GetSize(); ++i) {
    const CCombineEntry& e = inputs[i];
    std::string path = N(e.InputDocument);
    // rfind from position 0 can match only at the start, so this is a prefix test. The "~" keeps
    // expected texts free of the temporary folder's name.
    if (path.rfind(dir, 0) == 0) path = "~" + path.substr(dir.size());
    out += "[" + path + "] " + std::to_string(e.StartPage) + ".." + std::to_string(e.LastPage) + " [" +
           N(e.BookmarkTitle) + "] " + (e.TransferBookmarks ? "tb" : "no-tb") + " indent " + std::to_string(e.Indent);
    // The folder settings are compared only where the path is a folder on disk, so the folder must
    // exist when this runs. A heading has no path and stops at the first test.
    if (!e.InputDocument.IsEmpty() && IsFolder(e.InputDocument))
      out += " folder " + std::to_string(e.IncludeSubfolders) + std::to_string(e.SortFilesInFolder) +
             std::to_string(e.SortOrder) + std::to_string(e.HierarchicalFolderBookmarks);
    out += "\n";
  }
  return out;
}

// An empty result means that neither an error nor a warning was reported.
std::string Describe(const CProblemDescriptionArray& problems) {
  std::string out;
  for (INT_PTR i = 0; i < problems.GetSize(); ++i)
    out += "line " + std::to_string(problems[i].m_lineNumber) + (problems[i].m_isError ? " error: " : " warning: ") +
           ToUtf8(problems[i].m_description.GetStdString()) + "\n";
  return out;
}

class MergeInputListTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without the plugin.
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
  testsupport::TempDir dir;
};

TEST_F(MergeInputListTest, ExportThenImportGivesTheSameInputs) {
  // The comma in the folder name forces quoting in the Path= line, and the capitals and spaces
  // must come back as they were.
  std::string upper = dir / "Mixed Case, Folder";
  std::string deep = dir / "Scans, 2024";
  // Both folders must be there first: files are written into one, and the other is described as a
  // folder input only if it exists.
  testsupport::Run({"mkdir", "-p", upper, deep + "/sub"});
  std::string plain = MakeLabelled(dir / "plain.pdf", 6, "P");
  std::string comma = MakeLabelled(upper + "/Report, final \"v2\".pdf", 3, "C");
  std::string accent = MakeLabelled(upper + "/r\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5.pdf", 2, "R");
  // This file name looks like the list's own Path= setting, and must still come back as a file.
  std::string keyish = MakeLabelled(dir / "Path=odd.pdf", 1, "K");
  // The leading space is part of the name, so trimming the field would lose the file.
  std::string spaced = MakeLabelled(dir / " spaced .pdf", 1, "S");

  CCombineEntryArray inputs;
  // start and last count from 0, and a last of -1 runs to the end of the document.
  auto add = [&](const std::string& path, int start, int last, const std::string& title, bool tb = true,
                 int indent = 0) {
    CCombineEntry e = Input(path, title.c_str());
    e.StartPage = start;
    e.LastPage = last;
    e.TransferBookmarks = tb;
    e.Indent = indent;
    e.NumPagesPerInsert = 1;
    inputs.Add(e);
  };
  add(plain, 4, -1, "From five");  // "5,All": the start page stays
  add(plain, 0, -1, "");           // every page, no title
  add(plain, 1, 2, "", false, 2);  // an empty title in its place
  add(comma, 0, 2, "Chapter 1, part \"a\"");
  add(accent, 1, -1, "R\xC3\xA9sum\xC3\xA9, \xE6\x97\xA5\xE6\x9C\xAC");
  // A title that looks like an option. Taken for one, it would turn the flag to no-tb and lose the
  // title; the input keeps its bookmarks on.
  add(keyish, 0, -1, "TransferBookmarks=NO");
  add(spaced, 0, 0, "  padded title ");
  // The title is the same word that stands for an open page range, so only its place in the line
  // tells them apart.
  add(plain, 0, -1, "All");
  add(plain, 2, -1, std::string(3000, 'x'));  // far longer than any line limit
  // A heading has a title and a level but no document. LastPage is set to -1 because Describe
  // prints it and the input read back has to match.
  CCombineEntry heading;
  heading.BookmarkTitle = u"Part Two, appendices";
  heading.Indent = 1;
  heading.LastPage = -1;
  heading.NumPagesPerInsert = 1;
  inputs.Add(heading);
  // The four settings alternate and print as "folder 1010", so two neighbours swapped in writing
  // or reading would show.
  CCombineEntry folder;
  folder.InputDocument = W(deep);
  folder.IncludeSubfolders = true;
  folder.SortFilesInFolder = false;
  folder.SortOrder = 1;
  folder.HierarchicalFolderBookmarks = false;
  folder.LastPage = -1;
  folder.NumPagesPerInsert = 1;
  inputs.Add(folder);

  std::string list = dir / "Document List.txt";
  ASSERT_TRUE(WriteMergeInputListFile(W(list), inputs));
  std::string bytes = testsupport::ReadFile(list);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  // The newlines on both sides pin the whole line: the path is quoted for its comma and ends in a
  // slash, and the files below it can go by name alone.
  EXPECT_NE(bytes.find("\nPath=\"" + upper + "/\"\n"), std::string::npos) << bytes;
  // Stored pages count from 0 and written ones from 1, so start 4 becomes 5, and last -1 becomes
  // All.
  EXPECT_NE(bytes.find("\nplain.pdf,5,All,From five,TransferBookmarks=YES,BookmarkIndent=0\n"), std::string::npos);
  EXPECT_NE(bytes.find("\nplain.pdf,2,3,,TransferBookmarks=NO,BookmarkIndent=2\n"), std::string::npos);

  CCombineEntryArray back;
  CProblemDescriptionArray problems;
  CRun run;
  ASSERT_TRUE(ReadMergeInputListFile(run, W(list), back, problems));
  EXPECT_EQ(Describe(problems), "");
  EXPECT_EQ(Describe(back, dir.path()), Describe(inputs, dir.path()));

  // Python's csv module splits the written lines the same way.
  auto r = testsupport::Run({testsupport::Python(), "-c",
                             "import csv,sys\n"
                             "rows=[r for r in csv.reader(open(sys.argv[1],encoding='utf-8-sig')) if r and not "
                             "r[0].startswith('|')]\n"
                             "print(rows[5][0]); print(rows[5][3]); print(rows[6][3])\n",
                             list});
  // Rows 5 and 6 are the comma file and the accented one, after the three plain.pdf rows and the
  // Path= rows. Doubled quotes and commas inside fields must mean to Python what they mean to the
  // reader.
  EXPECT_EQ(r.out, "Report, final \"v2\".pdf\nChapter 1, part \"a\"\nR\xC3\xA9sum\xC3\xA9, \xE6\x97\xA5\xE6\x9C\xAC\n")
      << r.err;
}

TEST_F(MergeInputListTest, HandWrittenListsAndTheirProblems) {
  // The eight pages are what the page-range warnings below are measured against.
  MakeLabelled(dir / "a.pdf", 8, "A");
  testsupport::Run({"mkdir", "-p", dir / "Scans"});
  struct Case {
    std::string text;
    const char* inputs;
    const char* problems;
  } cases[] = {
      {"path={dir}\na.pdf,2,5,Chapter A\n", "[~/a.pdf] 1..4 [Chapter A] tb indent 0\n", ""},
      // The list file's own folder is the first current folder.
      {"a.pdf,7,3\na.pdf,ALL\na.pdf,\n",
       "[~/a.pdf] 2..6 [a.pdf] tb indent 0\n[~/a.pdf] 0..-1 [a.pdf] tb indent 0\n[~/a.pdf] 0..-1 [] tb indent 0\n",
       "line 1 warning: Start page number (7) is greater than last page number (3).\n"},
      {"TransferBookmarks=NO\na.pdf,1,1\na.pdf,2,2,,TransferBookmarks=YES\na.pdf,3,3\n",
       "[~/a.pdf] 0..0 [a.pdf] no-tb indent 0\n[~/a.pdf] 1..1 [] tb indent 0\n[~/a.pdf] 2..2 [a.pdf] tb indent 0\n",
       ""},
      {"Folder={dir}/Scans,IncludeSubfolders=1,Sort=1,SortOrder=1\n", "[~/Scans] 0..-1 [] tb indent 0 folder 1111\n",
       ""},
      // A zero character is no text.
      {std::string("a.pdf,1,1,T\0itle\na.pdf,2,2,T\n", 29), "[~/a.pdf] 1..1 [T] tb indent 0\n",
       "line 1 error: The line holds a zero character; the line is ignored.\n"},
      // Only a folder that is there is a folder input.
      {"Folder={dir}/Nowhere,IncludeSubfolders=1\nFolder={dir}/a.pdf\n", "",
       "line 1 error: Folder= names no folder; the line is ignored.\n"
       "line 2 error: Folder= names no folder; the line is ignored.\n"},
      {"| comment\n\nnone.pdf\nalso-none.pdf,All,Title\n", "",
       "line 3 error: File not found or is unusable. Please check file permissions.\n"
       "line 4 error: File not found or is unusable. Please check file permissions.\n"},
      {"a.pdf,9,10\n", "[~/a.pdf] 8..9 [a.pdf] tb indent 0\n",
       "line 1 warning: Start page number (9) is invalid. Document has only 8 page(s).\n"
       "line 1 warning: Last page number (10) is invalid. Document has only 8 page(s).\n"},
      {"a.pdf,two,3\na.pdf,1,2,T,BookmarkIndent=x\na.pdf,1,1,T,Colour=red\n\"a.pdf,1\n",
       "[~/a.pdf] 0..0 [T] tb indent 0\n",
       "line 1 error: The start page \"two\" is neither a page number nor All; the line is ignored.\n"
       "line 2 error: \"BookmarkIndent=x\" is not a bookmark level; the line is ignored.\n"
       "line 3 warning: The field \"Colour=red\" is not read.\n"
       "line 4 error: A quotation mark is not closed; the rest of the file is ignored.\n"},
  };
  for (const Case& c : cases) {
    // Copying the std::string keeps the zero character that one case holds, which a C string would
    // cut off.
    std::string text = c.text;
    // The 5 is the length of "{dir}". Each search starts over from the front until no placeholder
    // is left.
    for (size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}"))
      text.replace(at, 5, dir.path());
    // The list lies beside a.pdf, so a bare "a.pdf" is found without a Path= line. Each case
    // overwrites the same file.
    std::string list = dir / "list.txt";
    // With a byte-order mark, as an editor may save it.
    testsupport::WriteFile(list, "\xEF\xBB\xBF" + text);
    CCombineEntryArray inputs;
    CProblemDescriptionArray problems;
    CRun run;
    // Bad lines do not fail the read: it returns true and reports them in problems, while a list
    // file that is missing returns false, as checked after the loop.
    ASSERT_TRUE(ReadMergeInputListFile(run, W(list), inputs, problems));
    // A range given backwards is swapped as well as reported: "a.pdf,7,3" becomes 2..6. A range
    // past the end is kept as written, so "9,10" stays 8..9 for a document of 8 pages.
    EXPECT_EQ(Describe(inputs, dir.path()), c.inputs) << c.text;
    EXPECT_EQ(Describe(problems), c.problems) << c.text;
  }
  CCombineEntryArray inputs;
  CProblemDescriptionArray problems;
  CRun run;
  EXPECT_FALSE(ReadMergeInputListFile(run, W(dir / "missing.txt"), inputs, problems));
  // The key matches in any letter case, and the spaces around its value are dropped.
  EXPECT_EQ(GetListKeyValue(u"x.pdf, 1, 2, t, bookmarkindent= 3 ,TransferBookmarks=NO", u"BookmarkIndent="),
            CStringW(u"3"));
  // A quoted field is text even when it begins like a key, so no value is found.
  EXPECT_EQ(GetListKeyValue(u"\"Folder=a\",b", u"Folder="), CStringW());
}

}  // namespace

// An input checked again answers the file as it is now: replaced at once
// (in the tick it was checked in), replaced once the clock has passed,
// locked against copying, replaced by a file that is no PDF, removed. The
// same file unchanged answers the same, a PDF still.
// So does a run given the facts another run checked (the merge dialog's
// checks carried into the merge it starts).
TEST_F(MergeInputListTest, InputsCheckedAgainAnswerTheFileAsItIsNow) {
  const std::string input = dir / "in.pdf", two = dir / "two.pdf", three = dir / "three.pdf",
                    locked = dir / "locked.pdf", text = dir / "text.pdf";
  testsupport::WriteFile(text, "no PDF\n");
  testsupport::MakePdf(two, 2);
  testsupport::MakePdf(three, 3);
  // The copy still opens and has three pages but forbids extraction, which separates the dialog's
  // answer from the run's.
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--extract=n", "--", three, locked}).status, 0);
  // Only the content behind in.pdf changes, never its path, so facts remembered by path alone
  // would be out of date.
  auto put = [&](const std::string& from) { testsupport::WriteFile(input, testsupport::ReadFile(from)); };
  const CStringArrayW noConverters;
  // dialogTakes is what CanMergeInputFile returns after the change, and runTakes is the
  // documentCopyable fact; they differ for the locked file. A page count of -1 stands for a file
  // that does not open.
  struct Case {
    const char* what;
    std::function<void()> change;  // done after the first check
    bool waitForTheClock;          // before the first check
    bool dialogTakes;              // forms copyable and pages accessible
    bool runTakes;                 // the document copyable
    int pages;
  } cases[] = {
      {"unchanged", [] {}, true, true, true, 2},
      {"replaced at once", [&] { put(three); }, false, true, true, 3},
      {"replaced after the clock passed", [&] { put(three); }, true, true, true, 3},
      {"locked against copying", [&] { put(locked); }, true, true, false, 3},
      {"replaced by no PDF at once", [&] { put(text); }, false, false, false, -1},
      {"replaced by no PDF after the clock passed", [&] { put(text); }, true, false, false, -1},
      {"removed", [&] { std::filesystem::remove(input); }, true, false, false, -1},
  };
  for (bool carried : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(carried ? "carried into another run" : "in the run that checked");
      // Every case starts again from the two-page file, which also brings it back after the case
      // that removes it.
      put(two);
      // The wait belongs between writing the file and first checking it. Without it, the change
      // can fall in the same clock tick, which is what the "at once" cases want.
      if (c.waitForTheClock) testsupport::WaitUntilTheClockPasses(input);
      int pages = 0;
      // Fresh runs for each case, so no facts remain from the one before.
      CRun checks, next;
      ASSERT_TRUE(CanMergeInputFile(checks, W(input), pages, noConverters));
      ASSERT_EQ(pages, 2);
      // Carried after the first check and before the change, so the second run starts with facts
      // about the old file and has to notice that they no longer hold.
      if (carried) CarryInputFacts(checks, next);
      CRun& run = carried ? next : checks;
      // Copying is allowed before the change, so a false answer afterwards comes from the change
      // itself.
      ASSERT_TRUE(FactsOfPdfInput(run, W(input)).documentCopyable);
      c.change();
      PdfInputFacts looked;
      EXPECT_EQ(LookAtPdfInput(run, W(input), looked), c.pages > 0);
      EXPECT_EQ(CanMergeInputFile(run, W(input), pages, noConverters), c.dialogTakes);
      // Taken after the file was looked at again, so these must be the new file's facts: 3 pages
      // after put(three), not the 2 first seen.
      const PdfInputFacts facts = FactsOfPdfInput(run, W(input));
      EXPECT_EQ(facts.opens, c.pages > 0);
      EXPECT_EQ(facts.pages, c.pages);
      EXPECT_EQ(facts.documentCopyable, c.runTakes);
    }
}
