// The files that end a split: the index files (checked byte for byte and
// with python's HTML parser, links reaching outputs in sub-folders), the
// post-processing script run by /bin/sh with hostile names, and the
// numbered error log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "../PluginTestSupport.h"
#include "SplitTestSupport.h"
#include "TestSupport.h"
#include "common/StringUtils.h"
#include "document/AcrobatDoc.h"
#include "split/SplitCommand.h"
#include "split/SplitIndexFiles.h"
#include "split/SplitPostProcessing.h"
#include "win/System.h"

using splittest::Fixture;
using splittest::W;
using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

// The UTF-8 byte order mark. The index files and the error log are compared byte for byte, so the
// mark is part of each expected text.
const std::string kBom = "\xEF\xBB\xBF";

// Base for the tests that need an open document and an output folder. The input is named
// Report.v2.pdf on purpose: with two dots, the expected names show whether a writer keeps the
// extension (Report.v2.pdf_index.htm) or drops just the last one (Report.v2_split_errors.txt).
class SplitIndexFilesTest : public ::testing::Test {
 protected:
  // The plug-in has to be loaded before the document is opened through it. A fatal failure here
  // makes gtest skip the test body, so the tests can rely on doc being open.
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    input = testsupport::MakePdf(dir / "Report.v2.pdf", 2);
    ASSERT_TRUE(doc.Open(W(input)));
    out = dir / "out";
    // The writers expect the folder to be there: WriteHtmlIndex fails when the output folder is
    // missing.
    std::filesystem::create_directories(out);
    // The split leaves its folder in the plug-in's form, closed by '\'.
    command.FilenameSettings.OutputFolder = W(out + "\\");
  }
  // Builds a record for an output below the folder. The relative path may hold '\' or '/' as
  // separator, the file need not exist, and depth 0 is the top level.
  CIndexFileRecordInfo Record(const std::string& relative, const char* title, int depth) {
    return MakeIndexFileRecord(command.FilenameSettings.OutputFolder, W(out + "\\" + relative), title, depth);
  }
  // Declared first, so it is destroyed last, after doc, which has a file in this folder open.
  TempDir dir;
  std::string input, out;
  CAcrobatDoc doc;
  CSplitCommand command;
};

// The folder may end in '\', in '/' or in nothing, and the name comes out with '/' throughout:
// "/o/out\" and "/o/out\Part 1\Sub\b.pdf" give "Part 1/Sub/b.pdf". The "/o/outer" case guards
// against a plain prefix comparison, since "/o/out" also begins that path without being its
// folder.
TEST(IndexFileRecord, NameIsThePathBelowTheOutputFolder) {
  struct Case {
    const char16_t* folder;
    const char16_t* path;
    const char* name;
  } cases[] = {
      {u"/o/out\\", u"/o/out\\a.pdf", "a.pdf"},    {u"/o/out\\", u"/o/out\\Part 1\\Sub\\b.pdf", "Part 1/Sub/b.pdf"},
      {u"/o/out", u"/o/out/c.pdf", "c.pdf"},       {u"/o/out/", u"/o/out\\d\\e.pdf", "d/e.pdf"},
      {u"/o/out\\", u"/o/outer\\f.pdf", "f.pdf"},  // not inside: the bare name
      {u"/o/out\\", u"/elsewhere/g.pdf", "g.pdf"}, {u"", u"/x/h.pdf", "h.pdf"},
  };
  for (const Case& c : cases) {
    CIndexFileRecordInfo r = MakeIndexFileRecord(c.folder, c.path, "T", 2);
    EXPECT_EQ(r.name, ToWide(c.name)) << ToNarrow(CStringW(c.path)).GetString();
    EXPECT_EQ(r.title, CStringW(u"T"));
    EXPECT_EQ(r.depth, 2);
  }
}

TEST_F(SplitIndexFilesTest, IndexFilesAsWrittenAndTheirLinksReachSubFolders) {
  // Depths 0, 1, 1, 0 make the outline go one level down and come back up, so the tree index has
  // to open and close a nested list.
  CIndexFileRecordArray records;
  records.Add(Record("First.pdf", "First <one>", 0));
  records.Add(Record("Chapter 2\\Second part.pdf", "Second & co", 1));
  records.Add(Record("Chapter 2\\Third.pdf", "Third", 1));
  records.Add(Record("Fourth.pdf", "Fourth", 0));
  std::filesystem::create_directories(out + "/Chapter 2");
  // The writers work from the records alone; these files exist for the link check further down,
  // and their content does not matter.
  for (const char* f : {"First.pdf", "Chapter 2/Second part.pdf", "Chapter 2/Third.pdf", "Fourth.pdf"})
    testsupport::WriteFile(out + "/" + f, "x");

  ASSERT_TRUE(WriteHtmlIndex(command, doc, records));
  ASSERT_TRUE(WriteTreeIndex(command, doc, records));
  ASSERT_TRUE(WriteTextIndex(command, doc, records));

  // The input's extension stays in front of the suffix.
  std::string list = ReadFile(out + "/Report.v2.pdf_index.htm");
  // The indent of a depth 1 entry in the flat list; entries of depth 0 get none.
  std::string nbsp7 = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
  // The page title is the bare file name, while the heading shows the whole input path. That path
  // depends on the temporary folder, so it is escaped here with the same EscapeHtml instead of
  // being spelled out.
  EXPECT_EQ(list, kBom +
                      "<html>\n<head>\n<title>Report.v2.pdf</title>\n"
                      "<link href=\"../css/index.css\" rel=\"stylesheet\" type=\"text/css\">\n"
                      "<script language=\"JavaScript\" type=\"text/javascript\" src=\"../common/index.js\"></script>"
                      "</head>\n<body onload=\"try{index_onload()}catch(er){}\">\n"
                      "<h2>Input document: " +
                      ToNarrow(EscapeHtml(W(input))).GetString() +
                      "</h2>\n<h2>Output documents:</h2>\n"
                      "<a title=\"First &#60;one&#62;\" href=\"First.pdf\">First &#60;one&#62;</a><br />\n" +
                      nbsp7 +
                      "<a title=\"Second &#38; co\" href=\"Chapter%202/Second%20part.pdf\">"
                      "Second &#38; co</a><br />\n" +
                      nbsp7 +
                      "<a title=\"Third\" href=\"Chapter%202/Third.pdf\">Third</a><br />\n"
                      "<a title=\"Fourth\" href=\"Fourth.pdf\">Fourth</a><br />\n"
                      "</body>\n</html>\n");

  std::string tree = ReadFile(out + "/Report.v2.pdf_treeindex.htm");
  // Leaves out the page head, which is checked separately below. If the list is not found, substr
  // throws and the test fails.
  std::string items = tree.substr(tree.find("<ul class=\"outline\">\n"));
  // Line breaks count here too. The step from depth 0 to 1 puts a ul tag after First's link, the
  // step back to 0 puts the closing tag after Third's, and the last entry closes the outline
  // itself.
  EXPECT_EQ(items,
            "<ul class=\"outline\">\n"
            "\n<li title=\"First &#60;one&#62;\"><a href=\"First.pdf\">First &#60;one&#62;</a>"
            "<ul>\n</li>\n"
            "\n<li title=\"Second &#38; co\"><a href=\"Chapter%202/Second%20part.pdf\">"
            "Second &#38; co</a></li>\n"
            "\n<li title=\"Third\"><a href=\"Chapter%202/Third.pdf\">Third</a></ul>\n</li>\n"
            "\n<li title=\"Fourth\"><a href=\"Fourth.pdf\">Fourth</a></ul></body>\n</html>\n");
  // rfind with position 0 can match at the very start and nowhere else, so this is a "starts with"
  // test.
  EXPECT_EQ(tree.rfind(kBom + "<html>\n<head>\n<title>Report.v2.pdf</title>\n<link href=\"folinar.css\"", 0), 0u);
  EXPECT_NE(tree.find("<body onLoad=\"outlineInit()\">"), std::string::npos);

  // One line per output: title, level and link, parted by tabs. The level counts from 1, so depth
  // 0 is written as 1. Titles carry the same entities as in the pages.
  EXPECT_EQ(ReadFile(out + "/Report.v2.pdf_index.txt"), kBom +
                                                            "First &#60;one&#62;\t1\tFirst.pdf\n"
                                                            "Second &#38; co\t2\tChapter%202/Second%20part.pdf\n"
                                                            "Third\t2\tChapter%202/Third.pdf\n"
                                                            "Fourth\t1\tFourth.pdf\n");
  // The file list holds plain paths: no percent forms, so the space in "Chapter 2" stays a space.
  EXPECT_EQ(ReadFile(out + "/Report.v2.pdf_filelist.txt"),
            kBom + "First.pdf\nChapter 2/Second part.pdf\nChapter 2/Third.pdf\nFourth.pdf\n");

  // A browser's view: every link of both files names an existing output.
  auto r = testsupport::Run({testsupport::Python(), Fixture("check_index_links.py"), out + "/Report.v2.pdf_index.htm",
                             out + "/Report.v2.pdf_treeindex.htm"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The four links appear twice because the script is given two pages, the flat list first and
  // then the tree.
  EXPECT_EQ(r.out,
            "ok First.pdf\nok Chapter 2/Second part.pdf\nok Chapter 2/Third.pdf\nok Fourth.pdf\n"
            "ok First.pdf\nok Chapter 2/Second part.pdf\nok Chapter 2/Third.pdf\nok Fourth.pdf\n");

  // The outline's support files come from the plug-in's folder.
  for (const char* f : {"folinar.css", "folinar.js", "oopen.png", "oclose.png"}) {
    EXPECT_EQ(ReadFile(out + "/" + f), ReadFile(testsupport::BinDir() + "/" + f)) << f;
    // Two empty reads would compare equal above, so the copy must also hold something.
    EXPECT_FALSE(ReadFile(out + "/" + f).empty()) << f;
  }
}

// Titles and names beyond ASCII come out as UTF-8 (percent forms in
// links); a title with a half of a surrogate pair, as a damaged bookmark
// gives, shows U+FFFD where the half stood, before the text that follows,
// in every index file.
TEST_F(SplitIndexFilesTest, TitlesAndNamesBeyondAsciiAndBrokenTitles) {
  CIndexFileRecordArray records;
  records.Add(MakeIndexFileRecord(command.FilenameSettings.OutputFolder, W(out + "\\Übersicht 🚀.pdf"),
                                  CStringW(u"Jahr \U0001F680 é"), 0));
  const char16_t broken[] = {u'A', 0xD800, u' ', u'B', 0xDC00, u'C', 0};
  records.Add(MakeIndexFileRecord(command.FilenameSettings.OutputFolder, W(out + "\\b.pdf"), CStringW(broken), 0));
  ASSERT_TRUE(WriteHtmlIndex(command, doc, records));
  ASSERT_TRUE(WriteTreeIndex(command, doc, records));
  ASSERT_TRUE(WriteTextIndex(command, doc, records));

  // The text index writes its percent forms with lower-case hex digits, the pages with upper-case
  // ones, so the two expected links differ although they name the same file.
  const std::string link = "%c3%9cbersicht%20%f0%9f%9a%80.pdf";
  // The pages' links escape every byte but the unreserved ones and "/", so
  // that "#", "?" and "%" in a name stay part of it.
  const std::string htmlLink = "%C3%9Cbersicht%20%F0%9F%9A%80.pdf";
  // Characters beyond the first plane and U+FFFD are written as entities.
  const std::string title = "Jahr &#128640; \xC3\xA9";
  // 65533 is U+FFFD in decimal. Each half is replaced by one character and its neighbours survive:
  // the space and B after the first, the C after the second.
  const std::string shown = "A&#65533; B&#65533;C";
  const std::string list = ReadFile(out + "/Report.v2.pdf_index.htm");
  EXPECT_NE(list.find("<a title=\"" + title + "\" href=\"" + htmlLink + "\">" + title + "</a><br />\n"),
            std::string::npos)
      << list;
  EXPECT_NE(list.find("<a title=\"" + shown + "\" href=\"b.pdf\">" + shown + "</a><br />\n"), std::string::npos)
      << list;
  const std::string tree = ReadFile(out + "/Report.v2.pdf_treeindex.htm");
  EXPECT_NE(tree.find("<li title=\"" + shown + "\"><a href=\"b.pdf\">" + shown + "</a>"), std::string::npos) << tree;
  EXPECT_EQ(ReadFile(out + "/Report.v2.pdf_index.txt"), kBom + title + "\t1\t" + link + "\n" + shown + "\t1\tb.pdf\n");
  // The literal is split after \x9C because a hex escape takes in every hex digit that follows,
  // and the "be" of "bersicht" would be read as part of it.
  EXPECT_EQ(ReadFile(out + "/Report.v2.pdf_filelist.txt"), kBom +
                                                               "\xC3\x9C"
                                                               "bersicht \xF0\x9F\x9A\x80.pdf\nb.pdf\n");
}

TEST_F(SplitIndexFilesTest, NoRecordsNoDocumentOrNoFolder) {
  CIndexFileRecordArray none;
  // With no records the text writer reports success but creates neither of its two files, whereas
  // the tree writer still makes a page, with an empty outline.
  EXPECT_TRUE(WriteTextIndex(command, doc, none));
  EXPECT_FALSE(testsupport::FileExists(out + "/Report.v2.pdf_index.txt"));
  EXPECT_FALSE(testsupport::FileExists(out + "/Report.v2.pdf_filelist.txt"));
  EXPECT_TRUE(WriteTreeIndex(command, doc, none));
  EXPECT_NE(ReadFile(out + "/Report.v2.pdf_treeindex.htm").find("<ul class=\"outline\">\n</ul></body>"),
            std::string::npos);

  // A document that was never opened has no input to name the files after, and all three writers
  // return false.
  CAcrobatDoc empty;
  CIndexFileRecordArray one;
  one.Add(Record("a.pdf", "a", 0));
  EXPECT_FALSE(WriteHtmlIndex(command, empty, one));
  EXPECT_FALSE(WriteTreeIndex(command, empty, one));
  EXPECT_FALSE(WriteTextIndex(command, empty, one));

  // The folder is not created on the way; the writer fails instead.
  command.FilenameSettings.OutputFolder = W(out + "/missing/");
  EXPECT_FALSE(WriteHtmlIndex(command, doc, one));
}

class PostProcessingTest : public SplitIndexFilesTest {
 protected:
  // Only the paths are set. Neither folder is created here, so a test that finds the script in
  // documents also shows that WriteBatchFile made the folder.
  void SetUp() override {
    SplitIndexFilesTest::SetUp();
    documents = dir / "Documents";
    config = dir / "config";
  }
  // Waits for the detached script to remove itself.
  bool WaitForRemoval(const std::string& path) {
    return testsupport::WaitUntil([&] { return !testsupport::FileExists(path); });
  }
  std::string documents, config;
};

TEST_F(PostProcessingTest, ScriptHandsOverNamesAsDataAndRemovesItself) {
  // Directs the script to a folder inside the temporary one, so that the test does not write to
  // the user's own documents.
  ScopedEnv docsEnv("XDG_DOCUMENTS_DIR", documents);
  ScopedEnv configEnv("XDG_CONFIG_HOME", config);
  // Names as document text may make them: each must arrive unchanged and
  // nothing in them may run.
  const char* hostile[] = {"$(touch pwned1).pdf", "`touch pwned2`.pdf", "it's \"quoted\".pdf",
                           "two\nlines; touch pwned3.pdf", "Sub dir\\$HOME '.pdf"};
  CIndexFileRecordArray records;
  for (const char* name : hostile) records.Add(Record(name, "t", 0));
  std::string seen = dir / "seen.txt";
  CStringA commands;
  // The doubled percent signs survive Format as single ones. The eval builds each variable's name
  // from the counter: for i=1 it runs printf with "$OUTPUTFILE_1" and "$FILENAME_1", still quoted,
  // so spaces and line breaks in a value hold together. The lines end in CR LF: a carriage return
  // reaching the shell would become part of the output file's name, and seen.txt would not be
  // found. The cd makes any injected touch leave its file in a folder checked below.
  commands.Format(
      "cd '%s' || exit 1\r\n"
      "{ printf '%%s|' \"$NUMFILES\" \"$OUTPUTFOLDER\" \"$INPUTDOCUMENT\"\n"
      "  i=1; while [ $i -le $NUMFILES ]; do eval \"printf '%%s|%%s|' \\\"\\$OUTPUTFILE_$i\\\" "
      "\\\"\\$FILENAME_$i\\\"\"; i=$((i+1)); done\n"
      "  stat -c %%a \"$0\"; } > '%s'\r\n"
      "echo script-output-line",
      dir.path().c_str(), seen.c_str());
  CStringW script;
  ASSERT_TRUE(WriteBatchFile(command, commands, doc, records, &script));
  EXPECT_EQ(ToNarrow(script), CStringA((documents + "/_batch.sh").c_str()));
  ASSERT_TRUE(WaitForRemoval(documents + "/_batch.sh")) << "the script removes itself";
  // The log is waited for separately, since the script's removal does not show that its printed
  // output has arrived there. The result is ignored because the check at the end of the test
  // decides.
  testsupport::WaitUntil([] { return ReadFile(win::HostLogPath()).find("script-output-line") != std::string::npos; });

  // The shell's printf repeats its format for each argument, hence a bar after all three values.
  // The folder arrives closed by '/', although the command holds it closed by '\'.
  std::string expected = "5|" + out + "/|" + input + "|";
  for (const char* name : hostile) {
    std::string relative = name;
    // "Sub dir" is seven characters long, so position 7 is the separator, which the script
    // receives as '/'. The $HOME after it must stay as text.
    if (relative.rfind("Sub dir\\", 0) == 0) relative.replace(7, 1, "/");
    expected += out + "/" + relative + "|" + relative + "|";
  }
  // The script's own mode as stat prints it: its owner may read, write and run it, nobody else may
  // do anything.
  expected += "700\n";
  EXPECT_EQ(ReadFile(seen), expected);
  for (const char* f : {"pwned1", "pwned2", "pwned3"}) {
    EXPECT_FALSE(testsupport::FileExists(dir / f)) << f;
    EXPECT_FALSE(testsupport::FileExists(documents + "/" + f)) << f;
  }
  EXPECT_NE(ReadFile(win::HostLogPath()).find("script-output-line\n"), std::string::npos)
      << "what the commands print goes to the host log";
}

TEST_F(PostProcessingTest, ScriptNamesTextsAndFailures) {
  ScopedEnv docsEnv("XDG_DOCUMENTS_DIR", documents);
  ScopedEnv configEnv("XDG_CONFIG_HOME", config);
  CIndexFileRecordArray records;
  records.Add(Record("a.pdf", "a", 0));
  // A null text is an error, while an empty one counts as done with nothing to run.
  EXPECT_FALSE(WriteBatchFile(command, nullptr, doc, records));
  EXPECT_TRUE(WriteBatchFile(command, "", doc, records));
  EXPECT_FALSE(testsupport::FileExists(documents)) << "an empty text writes nothing";

  // An earlier script still there: the new one gets a number.
  std::filesystem::create_directories(documents);
  testsupport::WriteFile(documents + "/_batch.sh", "kept");
  CStringW script;
  ASSERT_TRUE(WriteBatchFile(command, "sleep 0", doc, records, &script));
  EXPECT_EQ(ToNarrow(script), CStringA((documents + "/_batch_1.sh").c_str()));
  EXPECT_TRUE(WaitForRemoval(documents + "/_batch_1.sh"));
  EXPECT_EQ(ReadFile(documents + "/_batch.sh"), "kept");

  // A documents folder that cannot be made: nothing is run.
  testsupport::WriteFile(dir / "plainfile", "");
  ScopedEnv blocked("XDG_DOCUMENTS_DIR", dir / "plainfile/Documents");
  EXPECT_FALSE(WriteBatchFile(command, "touch ran", doc, records));
}

// The script of docs/post-processing-script.md: for the page's three
// outputs the script written is the one the page shows (its folders moved
// here), and the page's loop over the outputs, run as written, names each.
TEST_F(PostProcessingTest, TheDocumentedScriptAndLoopAreWhatRuns) {
  ScopedEnv docsEnv("XDG_DOCUMENTS_DIR", documents);
  ScopedEnv configEnv("XDG_CONFIG_HOME", config);
  const std::string page = ReadFile(testsupport::SourceDir() + "/docs/post-processing-script.md");
  std::vector<std::string> blocks;
  // The opening fence with its line end is six characters, so each block runs from at + 6 up to
  // the next fence and keeps its last line end.
  for (size_t at = page.find("```sh\n"); at != std::string::npos; at = page.find("```sh\n", at + 1))
    blocks.push_back(page.substr(at + 6, page.find("```", at + 6) - at - 6));
  // Must be fatal, as the blocks are indexed next: the first is the whole script, the second the
  // loop. Adding or removing an sh block in the page fails here.
  ASSERT_EQ(blocks.size(), 3u);
  const std::string& shown = blocks[0];
  // Typed into the settings as the page shows it, without a last line end.
  const std::string loop = blocks[1].substr(0, blocks[1].size() - 1);
  CIndexFileRecordArray records;
  for (const char* name : {"Chapter 1.pdf", "Part 2/Chapter 2.pdf", "Part 2/Chapter 3.pdf"})
    records.Add(Record(name, "t", 0));
  // The commands keep a copy of the script before it removes itself.
  const std::string copy = dir / "script-copy.sh";
  const std::string commands = "cp -- \"$0\" '" + copy + "'\n" + loop;
  ASSERT_TRUE(WriteBatchFile(command, commands.c_str(), doc, records));
  ASSERT_TRUE(WaitForRemoval(documents + "/_batch.sh"));

  std::string expected = shown;
  auto replace = [&](const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again without end.
    for (size_t at = expected.find(from); at != std::string::npos; at = expected.find(from, at + to.size()))
      expected.replace(at, from.size(), to);
  };
  replace("/home/zoe/Reports/Annual report.pdf", input);
  replace("/home/zoe/Split/", out + "/");
  // The whole command text goes in, not just the loop, because the copied script also contains the
  // cp line that made the copy.
  replace("...your commands...", commands);
  EXPECT_EQ(ReadFile(copy), expected);
  std::string log;
  // The loop names the outputs in order, so once the last one is in the log the others should be
  // too. The text read last stays in log for the checks below.
  testsupport::WaitUntil([&] {
    log = ReadFile(win::HostLogPath());
    return log.find("written: " + out + "/Part 2/Chapter 3.pdf\n") != std::string::npos;
  });
  for (const char* name : {"Chapter 1.pdf", "Part 2/Chapter 2.pdf", "Part 2/Chapter 3.pdf"})
    EXPECT_NE(log.find("written: " + out + "/" + name + "\n"), std::string::npos) << name << "\n" << log;
}

TEST_F(PostProcessingTest, ErrorLogNumbersTheDocumentsMessages) {
  EXPECT_FALSE(WriteSplitErrorLog(command, doc)) << "no message, no log";
  EXPECT_TRUE(command.ErrorLogPath.IsEmpty());
  // The messages come in by two different calls, and both must be numbered in one sequence.
  doc.LogMessage(u"Cannot save output 1.");
  doc.AppendLogLine(u"Zweite Meldung: Größe");
  // A folder without its closing separator still gets one.
  command.FilenameSettings.OutputFolder = W(out);
  ASSERT_TRUE(WriteSplitErrorLog(command, doc));
  std::string path = out + "/Report.v2_split_errors.txt";
  EXPECT_EQ(command.ErrorLogPath, W(path));
  std::string log = ReadFile(out + "/Report.v2_split_errors.txt");
  // The build date and the versions vary between runs, so the head is checked in pieces around
  // them.
  ASSERT_EQ(log.rfind(kBom + "Folinar Plug-in Error Log\nSoftware build date: ", 0), 0u) << log;
  EXPECT_NE(log.find(", Adobe Acrobat version: "), std::string::npos);
  size_t body = log.find(" \nAcrobat viewer host application: ");
  ASSERT_NE(body, std::string::npos) << log;
  // Moves on to the blank line that ends the head; everything from there to the end of the file
  // must match exactly, which rules out extra messages.
  body = log.find("\n\n", body);
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(log.substr(body), "\n\nError 1: Cannot save output 1.\nError 2: Zweite Meldung: Größe\n");

  CAcrobatDoc empty;
  EXPECT_FALSE(WriteSplitErrorLog(command, empty));
}

}  // namespace
