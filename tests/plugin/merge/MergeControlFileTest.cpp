// Merge control files read into jobs (the jobs described as text), the
// errors of malformed records with their lines, and whole control files
// run on real files with the outputs read back by qpdf and poppler.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "../PluginTestSupport.h"
#include "MergeTestSupport.h"
#include "TextMatch.h"
#include "av/HostApp.h"
#include "common/Filename.h"
#include "common/ProgressMonitor.h"
#include "common/Run.h"
#include "common/SystemUtils.h"
#include "merge/MergeControlFile.h"

using namespace mergetest;
using nlohmann::json;

namespace {

std::string N(const CStringW& text) { return ToNarrow(text).GetString(); }

// One line per job, then one per input, names without their folders.
std::string DescribeJobs(const CMergeControlFile& file) {
  std::string out;
  for (size_t i = 0; i < file.Commands.size(); ++i) {
    const MergeCommand& job = *file.Commands[i];
    out += "job " + N(GetFileName(job.Output.OutputFilePath)) + " mode " +
           std::to_string(static_cast<int>(job.Pages.Mode));
    if (!job.Output.Properties.m_title.IsEmpty()) out += " title '" + N(job.Output.Properties.m_title) + "'";
    if (!job.Output.Properties.m_author.IsEmpty()) out += " author '" + N(job.Output.Properties.m_author) + "'";
    if (job.Output.Security.m_passwordProtect) out += " password '" + N(job.Output.Security.m_password) + "'";
    if (job.Pages.PadToEvenPages) out += " pad";
    if (job.Output.RunScript) out += " script '" + N(job.Output.JavaScript) + "'";
    out += "\n";
    for (INT_PTR k = 0; k < job.Inputs.GetSize(); ++k) {
      const CCombineEntry& e = job.Inputs[k];
      out += "  " + (e.InputDocument.IsEmpty() ? std::string("-") : N(GetFileName(e.InputDocument))) + " " +
             N(e.StartPageExpression) + ".." + N(e.LastPageExpression) + " '" + N(e.BookmarkTitle) + "'";
      if (e.Indent) out += " indent " + std::to_string(e.Indent);
      if (e.NthPageFilter != 1) out += " nth " + std::to_string(e.NthPageFilter);
      if (e.PageSubset) out += " subset " + std::to_string(e.PageSubset);
      if (!e.TransferBookmarks) out += " nobookmarks";
      if (e.BookmarksCopyToLevel) out += " level " + std::to_string(e.BookmarksCopyToLevel);
      if (!e.InputDocument.IsEmpty() && e.NumPagesPerInsert != 1) out += " per " + std::to_string(e.NumPagesPerInsert);
      out += "\n";
    }
  }
  return out;
}

class MergeControlFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "x=y.pdf"}) testsupport::WriteFile(dir / name, "%PDF-1.4\n");
    testsupport::WriteFile(dir / "big.js", std::string((1 << 20) + 1, ' '));
    testsupport::WriteFile(dir / "ok.js", Utf16Bytes("\n  this.info.Title = 'caf\xC3\xA9';\n\n", false));
  }
  // Parses the text ("{in}" standing for the test folder); the job text or
  // the errors, one per line.
  bool Parse(const std::string& text, std::string& result, const std::string& encoding = "utf-8") {
    std::string body = testsupport::ReplaceAll(text, "{in}", dir.path());
    std::string path = dir / "control.txt";
    if (encoding == "utf-16") body = Utf16Bytes(body, true);
    testsupport::WriteFile(path, body);
    file.SetDefaults();
    CStringArrayW errors;
    bool ok = ParseMergeControlFile(file, ToWide(CStringA(path.c_str())), errors);
    result = ok ? DescribeJobs(file) : Join(errors);
    if (!ok) {
      EXPECT_EQ(file.Commands.size(), 0u);
    }
    return ok;
  }
  testsupport::TempDir dir;
  CMergeControlFile file;
};

TEST_F(MergeControlFileTest, RecordsBecomeJobs) {
  struct Case {
    const char* text;
    const char* jobs;
  } cases[] = {
      // Line 1 is an instruction like any other.
      {"inputfolder={in}\noutputfolder={in}/out\n>Out.pdf, a.pdf, b.pdf\n",
       "job Out.pdf mode 0\n  a.pdf 1..Last 'a'\n  b.pdf 1..Last 'b'\n"},
      {">First.pdf,{in}/a.pdf\n", "job First.pdf mode 0\n  a.pdf 1..Last 'a'\n"},
      // A name without extension is a PDF; "=" in an existing file's name.
      {"inputfolder={in}\nc\nx=y.pdf\n",
       "job c.pdf mode 0\n  c.pdf 1..Last 'c'\njob x=y.pdf mode 0\n  x=y.pdf 1..Last 'x=y'\n"},
      // Flags that end the record drop what follows; the others do not.
      {"inputfolder={in}\nreport=yes, a.pdf\n// note, b.pdf\npadtoeven=yes, c.pdf\n",
       "job c.pdf mode 0 pad\n  c.pdf 1..Last 'c'\n"},
      // Page forms, and per-input settings going back after each input.
      {"inputfolder={in}\n<begindoc>\ndocument=J.pdf\npagerange={3}-{Last}, a.pdf, b.pdf\npage=5, "
       "extractnth=2, evenpagesonly=yes\nc.pdf\npagerange= 2 - 4 ,numpagestointerleave=3,a.pdf\n<enddoc>\n",
       "job J.pdf mode 0\n  a.pdf 3..Last 'a'\n  b.pdf 1..Last 'b'\n  c.pdf 5..5 'c' nth 2 subset 2\n"
       "  a.pdf 2..4 'a' per 3\n"},
      // Title case, a quoted comma, properties staying in force, bookmark
      // case and indent, a heading entry.
      {"inputfolder={in}\nAuthor=john SMITH\n\"title=part 1, part 2\"\n<begindoc>\n>T.pdf\n"
       "insertbookmark=Head Line\nbookmarkindent=2,bookmarkcase=2,bookmark=chapter one,a.pdf,b.pdf\n<enddoc>\n"
       "password=s3cret, c.pdf\n",
       "job T.pdf mode 0 title 'Part 1, Part 2' author 'John Smith'\n  - .. 'Head Line'\n"
       "  a.pdf 1..Last 'CHAPTER ONE' indent 2\n  b.pdf 1..Last 'b' indent 2\n"
       "job c.pdf mode 0 title 'Part 1, Part 2' author 'John Smith' password 's3cret'\n"
       "  c.pdf 1..Last 'c' indent 2\n"},
      // Bookmark copying is an input setting kept from input to input.
      {"inputfolder={in}\ncopybookmarks=no\ncopybookmarkstolevel=2\na.pdf\ncopybookmarks=yes\n"
       "copybookmarkstolevel=-1\nb.pdf\n",
       "job a.pdf mode 0\n  a.pdf 1..Last 'a' nobookmarks level 2\njob b.pdf mode 0\n  b.pdf 1..Last 'b'\n"},
      // Repeats are capped at 100; a bookmark titles only the first file of
      // a "*." field, whose page settings stay for the fields after it.
      {"inputfolder={in}\nduplicate=250,a.pdf\n", nullptr},
      {"inputfolder={in}\nbookmark=Part One,pagerange=2-3,*.pdf,b.pdf\n",
       "job a.pdf mode 0\n  a.pdf 2..3 'Part One'\n  b.pdf 2..3 'b'\n  c.pdf 2..3 'c'\n  x=y.pdf 2..3 'x=y'\n"
       "  b.pdf 2..3 'b'\n"},
      // Merge modes are job settings, in force for the jobs after them.
      {"inputfolder={in}\ninterleavepages=yes\na.pdf,b.pdf\nportfolio=yes\n>P.pdf,c.pdf\nportfolio=no\na.pdf\n",
       "job a.pdf mode 1\n  a.pdf 1..Last 'a'\n  b.pdf 1..Last 'b'\njob P.pdf mode 2\n  c.pdf 1..Last 'c'\n"
       "job a.pdf mode 0\n  a.pdf 1..Last 'a'\n"},
      // A filter, sorted descending; a missing file skipped with its record.
      {"inputfolder={in}\nsortingorder=descending\nskipmissing=yes\n>F.pdf,filter=?.PDF,filename=none.pdf,a.pdf\n"
       ">G.pdf,b.pdf\n",
       "job F.pdf mode 0\n  c.pdf 1..Last 'c'\n  b.pdf 1..Last 'b'\n  a.pdf 1..Last 'a'\njob G.pdf mode 0\n"
       "  b.pdf 1..Last 'b'\n"},
      {"scriptfile={in}/ok.js\n{in}/a.pdf\n",
       "job a.pdf mode 0 script 'this.info.Title = 'caf\xC3\xA9';'\n  a.pdf 1..Last 'a'\n"},
      {"inputfolder={in}\nscript=this.info.Title = \"x\"\na.pdf\n",
       "job a.pdf mode 0 script 'this.info.Title = x'\n  a.pdf 1..Last 'a'\n"},
  };
  for (const Case& c : cases) {
    std::string jobs;
    ASSERT_TRUE(Parse(c.text, jobs)) << c.text << "\n" << jobs;
    if (c.jobs) {
      EXPECT_EQ(jobs, c.jobs) << c.text;
    } else {
      ASSERT_EQ(file.Commands.size(), 1u);
      EXPECT_EQ(file.Commands[0]->Inputs.GetSize(), 100);
    }
  }
  // The same file in UTF-16 gives the same jobs.
  std::string utf8, utf16;
  const char* text = "inputfolder={in}\n\"title=caf\xC3\xA9, ok\"\n>\xC3\xA9t\xC3\xA9.pdf,a.pdf\n";
  ASSERT_TRUE(Parse(text, utf8));
  ASSERT_TRUE(Parse(text, utf16, "utf-16"));
  EXPECT_EQ(utf8, utf16);
  EXPECT_EQ(utf8, "job \xC3\xA9t\xC3\xA9.pdf mode 0 title 'Caf\xC3\xA9, Ok'\n  a.pdf 1..Last 'a'\n");
}

// Passwords, bookmark titles and properties beyond ASCII come through a
// control file of either encoding as written, their case changed by
// character, not by byte.
TEST_F(MergeControlFileTest, TextBeyondAsciiComesThroughAsWritten) {
  struct Case {
    const char* text;
    const char* jobs;
  } cases[] = {
      {"password=caf\xC3\xA9, {in}/a.pdf\n", "job a.pdf mode 0 password 'caf\xC3\xA9'\n  a.pdf 1..Last 'a'\n"},
      {"password= \xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80 , {in}/a.pdf\n",
       "job a.pdf mode 0 password '\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80'\n  a.pdf 1..Last 'a'\n"},
      {"bookmark=\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80,{in}/a.pdf\n",
       "job a.pdf mode 0\n  a.pdf 1..Last '\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80'\n"},
      {"bookmarkcase=2,bookmark=\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC,{in}/a.pdf\n",
       "job a.pdf mode 0\n  a.pdf 1..Last '\xC3\x89T\xC3\x89 \xE6\x97\xA5\xE6\x9C\xAC'\n"},
      {"bookmarkcase=1,bookmark=\xC3\x89"
       "COLE \xF0\x9F\x98\x80,{in}/a.pdf\n",
       "job a.pdf mode 0\n  a.pdf 1..Last '\xC3\xA9"
       "cole \xF0\x9F\x98\x80'\n"},
      {"bookmarkcase=3,bookmark=\xC3\xA9LAN \xF0\x9F\x98\x80 vital,{in}/a.pdf\n",
       "job a.pdf mode 0\n  a.pdf 1..Last '\xC3\x89lan \xF0\x9F\x98\x80 Vital'\n"},
      // A heading keeps its title as written, whatever the case asked for.
      {"<begindoc>\n>H.pdf\nbookmarkcase=2\ninsertbookmark= \xC3\xA9 \xE6\x97\xA5 "
       "\xF0\x9F\x98\x80\n{in}/a.pdf\n<enddoc>\n",
       "job H.pdf mode 0\n  - .. ' \xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80'\n  a.pdf 1..Last 'a'\n"},
      {"title=\xC3\xA9lan \xE6\x97\xA5\xE6\x9C\xAC\n{in}/a.pdf\n",
       "job a.pdf mode 0 title '\xC3\x89lan \xE6\x97\xA5\xE6\x9C\xAC'\n  a.pdf 1..Last 'a'\n"},
  };
  for (const Case& c : cases) {
    for (const char* encoding : {"utf-8", "utf-16"}) {
      std::string jobs;
      ASSERT_TRUE(Parse(c.text, jobs, encoding)) << c.text << "\n" << jobs;
      EXPECT_EQ(jobs, c.jobs) << encoding << ": " << c.text;
    }
  }
}

TEST_F(MergeControlFileTest, OutputNamesFollowTheOutputFolders) {
  std::string jobs;
  ASSERT_TRUE(Parse("inputfolder={in}\noutputfolder={in}/one\noutputfolder={in}/two\na.pdf\n>B.pdf,b.pdf\n", jobs));
  ASSERT_EQ(file.Commands.size(), 2u);
  EXPECT_EQ(N(file.FirstOutputFolder), dir.path() + "/one/");
  EXPECT_EQ(N(file.Commands[0]->Output.OutputFilePath), dir.path() + "/one/a.pdf");
  EXPECT_EQ(N(file.Commands[1]->Output.OutputFilePath), dir.path() + "/two/B.pdf");
  // Without an output folder: the documents folder, not the working folder.
  ASSERT_TRUE(Parse("{in}/a.pdf\n", jobs));
  CStringW documents;
  ASSERT_TRUE(GetDocumentsFolder(documents));
  CStringW expected = documents;
  AddTrailingSlash(expected);
  EXPECT_EQ(N(file.Commands[0]->Output.OutputFilePath), N(expected) + "a.pdf");
  EXPECT_TRUE(file.FirstOutputFolder.IsEmpty());
}

TEST_F(MergeControlFileTest, MalformedRecordsAreErrorsWithTheirLines) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"inputfolder={in}\ntitel=Report\na.pdf\n", "line 2: \"titel=Report\": unknown keyword \"titel=\""},
      {"inputfolder={in}\na.pdf,extractnth=two,b.pdf\n",
       "line 2: \"extractnth=two\": \"extractnth=\" needs a whole number"},
      {"inputfolder={in}\nduplicate=\na.pdf\n", "line 2: \"duplicate=\": \"duplicate=\" needs a whole number"},
      {"inputfolder={in}\npagemode=9\na.pdf\n", "line 2: \"pagemode=9\": the page mode must be a number from 0 to 7"},
      {"inputfolder={in}\n\na.pdf,pagerange=5,b.pdf\n", "line 3: \"pagerange=5\": the page range is not of the form"},
      {"inputfolder={in}\nreport=maybe\na.pdf\n", "line 2: \"report=maybe\": \"report=\" takes yes or no"},
      {"inputfolder={in}\nsubfolders=1\na.pdf\n", "line 2: \"subfolders=1\": \"subfolders=\" takes yes or no"},
      {"inputfolder={in}\na.pdf\n\"title=open, b.pdf\nc.pdf\n", "line 3: a quotation mark is not closed"},
      {"inputfolder={in}\na.pdf, missing\n", "line 2: \"missing\": File "},
      {"inputfolder={in}\nfilename=gone.pdf\n", "line 2: \"filename=gone.pdf\": File "},
      {"scriptfile={in}/none.js\n{in}/a.pdf\n", "line 1: Script file "},
      {"scriptfile={in}/big.js\n{in}/a.pdf\n", "line 1: Script file {in}/big.js is too large."},
      {"inputfolder={in}\n<begindoc>\na.pdf\n", "The control file does not define any output."},
      {"report=no\noverwrite=yes\n", "The control file does not define any output."},
  };
  for (const Case& c : cases) {
    std::string errors;
    EXPECT_FALSE(Parse(c.text, errors)) << c.text;
    EXPECT_NE(errors.find(testsupport::ReplaceAll(c.error, "{in}", dir.path())), std::string::npos) << c.text << "\n"
                                                                                                    << errors;
  }
  // The check stops at the first error: the lines after it are not read.
  std::string first;
  EXPECT_FALSE(Parse("inputfolder={in}\ntitel=x\nreport=maybe\nmissing.pdf\n", first));
  EXPECT_NE(first.find("line 2: \"titel=x\""), std::string::npos) << first;
  EXPECT_EQ(first.find("line 3"), std::string::npos) << first;
  EXPECT_EQ(first.find("line 4"), std::string::npos) << first;
  // Nothing runs on a file with errors.
  std::string errors;
  ASSERT_FALSE(Parse("inputfolder={in}\noutputfolder={in}/out\na.pdf\ntitel=x\n", errors));
  CRun run;
  EXPECT_FALSE(RunMergeControlFile(run, file));
  EXPECT_FALSE(testsupport::FileExists(dir / "out"));
  file.SetDefaults();
  CStringArrayW list;
  EXPECT_FALSE(ParseMergeControlFile(file, ToWide(CStringA((dir / "no-such.txt").c_str())), list));
  ASSERT_EQ(list.GetSize(), 1);
  EXPECT_EQ(N(list[0]), "Cannot open control file for reading: " + (dir / "no-such.txt") + ".");
}

TEST(ControlPageRangeTest, Forms) {
  struct Case {
    const char16_t* value;
    bool range;
    const char* start;
    const char* last;
  } cases[] = {
      {u"3-7", true, "3", "7"},   {u"{3}-{Last}", true, "3", "Last"}, {u"2-3-4", true, "2-3", "4"},
      {u"5", false, "1", "Last"}, {u"", false, "1", "Last"},          {u"-5", false, "1", "Last"},
  };
  for (const Case& c : cases) {
    CStringW start, last;
    EXPECT_EQ(ParseControlPageRange(c.value, start, last), c.range);
    EXPECT_EQ(N(start), c.start);
    EXPECT_EQ(N(last), c.last);
  }
  CStringW page;
  EXPECT_TRUE(ParseControlPage(u"{5}", page));
  EXPECT_EQ(N(page), "5");
  EXPECT_FALSE(ParseControlPage(u"", page));
  EXPECT_EQ(N(page), "1");
}

}  // namespace

namespace {

class ControlFileRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    testsupport::Run({"mkdir", "-p", in, out});
    MakeLabelled(in + "/a.pdf", 4, "A");
    MakeLabelled(in + "/b.pdf", 3, "B");
    MakeLabelled(in + "/c.pdf", 2, "C");
  }
  void Write(const std::string& text, bool utf16) {
    std::string body = testsupport::ReplaceAll(testsupport::ReplaceAll(text, "{in}", in), "{out}", out);
    if (utf16) body = Utf16Bytes(body, false);
    testsupport::WriteFile(control, body);
  }
  // As the menu item, the batch command and the command mode do: checked
  // whole, then read again and run job by job.
  bool ParseAndRun() {
    file.SetDefaults();
    CStringArrayW errors;
    bool parsed = CheckMergeControlFile(file, ToWide(CStringA(control.c_str())), errors);
    EXPECT_TRUE(parsed) << Join(errors);
    CRun run;
    return parsed && RunMergeControlFile(run, file);
  }
  testsupport::TempDir dir;
  std::string in = dir / "in", out = dir / "out", control = dir / "control.mergefile";
  CMergeControlFile file;
};

TEST_F(ControlFileRunTest, JobsOfAControlFileInBothEncodings) {
  const char* text =
      "// every kind of job\n"
      "inputfolder={in}\n"
      "outputfolder={out}\n"
      "<begindoc>\n"
      "document=Book.pdf\n"
      "title=the big book\n"
      "password=pw1\n"
      "bookmarkcase=2,bookmark=first part,pagerange={3}-{Last},a.pdf\n"
      "bookmarkindent=1,bookmarkcase=0,bookmark=Second,b.pdf\n"
      "<enddoc>\n"
      "title=\n"
      "bookmarkindent=0\n"
      "interleavepages=yes\n"
      ">Mixed.pdf,a.pdf,duplicate=2,c.pdf\n"
      "interleavepages=no\n"
      ">All.pdf,*.pdf\n"
      ">Filtered.pdf,filter=b*\n"
      "portfolio=yes\n"
      ">Port.pdf,a.pdf,b.pdf\n";
  for (bool utf16 : {false, true}) {
    SCOPED_TRACE(utf16 ? "UTF-16" : "UTF-8");
    testsupport::Run({"sh", "-c", "rm -f \"$0\"/*", out});
    Write(text, utf16);
    ASSERT_TRUE(ParseAndRun());
    EXPECT_EQ(file.Commands.size(), 0u) << "the jobs are not held";
    ASSERT_EQ(file.NumJobs, 5);
    EXPECT_EQ(file.NumMerged, 5);
    EXPECT_TRUE(MergedEveryJob(file));

    std::string book = out + "/Book.pdf";
    auto enc = testsupport::Run({"qpdf", "--show-encryption", "--password=pw1", book});
    EXPECT_NE(enc.out.find("User password = pw1"), std::string::npos) << enc.out;
    EXPECT_NE(testsupport::Run({"qpdf", "--check", book}).status, 0);  // no password, no access
    EXPECT_EQ(Order(book, "pw1"), "A3 A4 B1 B2 B3");
    EXPECT_EQ(Outline(book, "pw1"), "FIRST PART@1\n  Second@3\n");
    auto info = testsupport::Run({"pdfinfo", "-upw", "pw1", book});
    EXPECT_NE(info.out.find("The Big Book"), std::string::npos) << info.out;

    EXPECT_EQ(Order(out + "/Mixed.pdf"), "A1 C1 C1 A2 C2 C2 A3 C1 C1 A4 C2 C2");
    EXPECT_EQ(Order(out + "/All.pdf"), "A1 A2 A3 A4 B1 B2 B3 C1 C2");
    EXPECT_EQ(Outline(out + "/All.pdf"), "a@1\nb@5\nc@8\n");
    EXPECT_EQ(Order(out + "/Filtered.pdf"), "B1 B2 B3");
    auto attached = testsupport::Run({"pdfdetach", "-list", out + "/Port.pdf"});
    EXPECT_NE(attached.out.find("2 embedded files"), std::string::npos) << attached.out;
    EXPECT_NE(attached.out.find("a.pdf"), std::string::npos);
    EXPECT_NE(attached.out.find("b.pdf"), std::string::npos);

    // The report lists every job and the count.
    EXPECT_EQ(N(file.ReportFilePath), out + "/ReportFile.htm");
    std::string report = testsupport::ReadFile(out + "/ReportFile.htm");
    for (const char* job : {"Book.pdf", "Mixed.pdf", "All.pdf", "Filtered.pdf", "Port.pdf"})
      EXPECT_NE(report.find(job), std::string::npos) << job;
    EXPECT_NE(report.find("5 out of 5 file(s) have been merged succesfully."), std::string::npos);
  }
}

TEST_F(ControlFileRunTest, ExistingOutputsAreKeptUnlessOverwriteIsOn) {
  testsupport::WriteFile(out + "/Out.pdf", "user's own file");
  Write("inputfolder={in}\noutputfolder={out}\nreport=no\n>Out.pdf,c.pdf\n", false);
  ASSERT_TRUE(ParseAndRun());
  EXPECT_EQ(testsupport::ReadFile(out + "/Out.pdf"), "user's own file");
  EXPECT_EQ(Order(out + "/Out (1).pdf"), "C1 C2");
  EXPECT_FALSE(testsupport::FileExists(out + "/ReportFile.htm"));
  EXPECT_EQ(file.NumMerged, 1);

  // A named report: a free name unless overwrite is on.
  testsupport::WriteFile(out + "/log.htm", "old report");
  Write("inputfolder={in}\noutputfolder={out}\nreportfile={out}/log.htm\n>Out.pdf,c.pdf\n", false);
  ASSERT_TRUE(ParseAndRun());
  EXPECT_EQ(N(file.ReportFilePath), out + "/log_1.htm");
  EXPECT_EQ(testsupport::ReadFile(out + "/log.htm"), "old report");
  EXPECT_TRUE(testsupport::FileExists(out + "/Out (2).pdf"));

  // Overwrite replaces an earlier output, but never the user's file that is
  // not a PDF and merely has the output's name. What it replaces stood
  // before the run began.
  testsupport::WaitUntilTheClockPasses(out + "/log.htm");
  testsupport::WaitUntilTheClockPasses(out + "/Out (1).pdf");
  Write(
      "inputfolder={in}\noutputfolder={out}\noverwrite=yes\nreportfile={out}/log.htm\n>Out (1).pdf,b.pdf\n"
      ">Out.pdf,a.pdf\n",
      false);
  ASSERT_TRUE(ParseAndRun());
  EXPECT_EQ(file.NumMerged, 2);
  EXPECT_EQ(Order(out + "/Out (1).pdf"), "B1 B2 B3");
  EXPECT_FALSE(testsupport::FileExists(out + "/Out (1) (1).pdf"));
  EXPECT_EQ(testsupport::ReadFile(out + "/Out.pdf"), "user's own file");
  EXPECT_EQ(Order(out + "/Out (3).pdf"), "A1 A2 A3 A4");
  EXPECT_NE(testsupport::ReadFile(out + "/log.htm").find("Merge Files Using Control File Processing Report"),
            std::string::npos);
}

TEST_F(ControlFileRunTest, ACancelStopsBeforeTheNextJob) {
  Write("inputfolder={in}\noutputfolder={out}\n>One.pdf,a.pdf\n>Two.pdf,b.pdf\n>Three.pdf,c.pdf\n", false);
  // The jobs held in memory, and the jobs read again one at a time.
  for (bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "held");
    testsupport::Run({"sh", "-c", "rm -f \"$0\"/*", out});
    file.SetDefaults();
    CStringArrayW errors;
    const CStringW path = ToWide(CStringA(control.c_str()));
    ASSERT_TRUE(streamed ? CheckMergeControlFile(file, path, errors) : ParseMergeControlFile(file, path, errors));
    CancelAtSecond monitor;
    CRun run;
    ASSERT_TRUE(RunMergeControlFile(run, file, &monitor));
    EXPECT_EQ(file.NumMerged, 1);
    EXPECT_TRUE(file.Cancelled);
    EXPECT_FALSE(MergedEveryJob(file));
    EXPECT_TRUE(testsupport::FileExists(out + "/One.pdf"));
    EXPECT_FALSE(testsupport::FileExists(out + "/Two.pdf"));
    EXPECT_FALSE(testsupport::FileExists(out + "/Three.pdf"));
    std::string report = testsupport::ReadFile(out + "/ReportFile.htm");
    EXPECT_NE(report.find("Processing has been canceled by the user"), std::string::npos);
    EXPECT_NE(report.find("1 out of 3 file(s) have been merged succesfully."), std::string::npos);
  }
  // The host's cancel (which a stop signal answers) stops the check
  // itself: no job runs.
  host::SetUserCancel(true);
  file.SetDefaults();
  CStringArrayW errors;
  bool checked = CheckMergeControlFile(file, ToWide(CStringA(control.c_str())), errors);
  host::SetUserCancel(false);
  EXPECT_FALSE(checked);
  EXPECT_EQ(Join(errors), "Processing has been canceled by the user\n");
}

// Settings of the whole file count for every job even when they stand
// after the jobs: the second reading does not run the first jobs under the
// settings read so far.
TEST_F(ControlFileRunTest, SettingsAfterTheJobsCountForEveryJob) {
  // An earlier output (a PDF, which overwrite may replace), made before
  // the run by the folder's clock: one stamped in the run's own tick may be
  // the run's and is kept.
  MakeLabelled(out + "/One.pdf", 2, "C");
  testsupport::WaitUntilTheClockPasses(out + "/One.pdf");
  Write("inputfolder={in}\noutputfolder={out}\n>One.pdf,a.pdf\n>Two.pdf,b.pdf\noverwrite=yes\nreport=no\n", false);
  ASSERT_TRUE(ParseAndRun());
  EXPECT_EQ(file.NumMerged, 2);
  EXPECT_EQ(Order(out + "/One.pdf"), "A1 A2 A3 A4");
  EXPECT_FALSE(testsupport::FileExists(out + "/One (1).pdf"));
  EXPECT_FALSE(testsupport::FileExists(out + "/ReportFile.htm"));
}

// The file is read once: one replaced or removed after the check neither
// changes the checked jobs nor their file-wide settings.
TEST_F(ControlFileRunTest, TheRunKeepsWhatTheCheckRead) {
  const char* afterCheck[] = {
      "inputfolder={in}\noutputfolder={out}\nreport=no\n>One.pdf,c.pdf\n>Three.pdf,c.pdf\ntitel=x\n",
      nullptr,  // removed
  };
  for (const char* replaced : afterCheck) {
    SCOPED_TRACE(replaced ? "replaced" : "removed");
    testsupport::Run({"sh", "-c", "rm -f \"$0\"/*", out});
    Write("inputfolder={in}\noutputfolder={out}\n>One.pdf,a.pdf\n>Two.pdf,b.pdf\n", false);
    file.SetDefaults();
    CStringArrayW errors;
    ASSERT_TRUE(CheckMergeControlFile(file, ToWide(CStringA(control.c_str())), errors)) << Join(errors);
    if (replaced) Write(replaced, false);
    else testsupport::Run({"rm", "-f", control});
    CRun run;
    ASSERT_TRUE(RunMergeControlFile(run, file));
    EXPECT_TRUE(MergedEveryJob(file));
    EXPECT_EQ(file.NumMerged, 2);
    EXPECT_EQ(Order(out + "/One.pdf"), "A1 A2 A3 A4");
    EXPECT_EQ(Order(out + "/Two.pdf"), "B1 B2 B3");
    EXPECT_FALSE(testsupport::FileExists(out + "/Three.pdf"));
    std::string report = testsupport::ReadFile(out + "/ReportFile.htm");
    EXPECT_NE(report.find("2 out of 2 file(s) have been merged succesfully."), std::string::npos) << report;
  }
}

TEST_F(ControlFileRunTest, NothingIsWrittenOverAnInputOfTheRun) {
  // The output folder reached through a link to the input folder.
  testsupport::Run({"ln", "-s", in, dir / "link"});
  std::string a = testsupport::ReadFile(in + "/a.pdf"), c = testsupport::ReadFile(in + "/c.pdf");
  Write("inputfolder={in}\noutputfolder=" + dir / "link" +
            "\noverwrite=yes\nreportfile={in}/c.pdf\n"
            ">a.pdf,a.pdf,b.pdf\n>Both.pdf,b.pdf,c.pdf\n",
        false);
  ASSERT_TRUE(ParseAndRun());
  EXPECT_EQ(file.NumMerged, 1);
  EXPECT_EQ(testsupport::ReadFile(in + "/a.pdf"), a);
  EXPECT_EQ(testsupport::ReadFile(in + "/c.pdf"), c);
  EXPECT_EQ(Order(in + "/Both.pdf"), "B1 B2 B3 C1 C2");
  EXPECT_EQ(N(file.ReportFilePath), in + "/c_1.pdf");
  std::string report = testsupport::ReadFile(in + "/c_1.pdf");
  EXPECT_NE(report.find("The output file is one of the inputs"), std::string::npos) << report;
  EXPECT_NE(report.find("1 out of 2 file(s)"), std::string::npos);
}

TEST_F(ControlFileRunTest, ARerunDoesNotTakeInEarlierOutputs) {
  // Outputs and report written into the folder the inputs are found in.
  for (bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "overwrite" : "keep");
    testsupport::Run({"sh", "-c", "rm -f \"$0\"/All*.pdf \"$0\"/ReportFile*", in});
    Write(std::string("inputfolder={in}\noutputfolder={in}\noverwrite=") + (overwrite ? "yes" : "no") +
              "\n>All.pdf,*.pdf\n",
          false);
    ASSERT_TRUE(ParseAndRun());
    ASSERT_TRUE(ParseAndRun());
    std::string second = overwrite ? in + "/All.pdf" : in + "/All (1).pdf";
    EXPECT_EQ(Order(second), "A1 A2 A3 A4 B1 B2 B3 C1 C2");
    EXPECT_EQ(file.NumMerged, 1);
  }
}

TEST_F(ControlFileRunTest, ScriptsRunWithinTheirTimeLimit) {
  Write(
      "inputfolder={in}\noutputfolder={out}\nscript=var n = 0; while (true) { n++; }\n>Loop.pdf,a.pdf\n"
      "script=this.info.Title = 'Set by ' + this.numPages\n>Done.pdf,b.pdf,c.pdf\n",
      false);
  file.SetDefaults();
  file.ScriptTimeLimit = 1;
  CStringArrayW errors;
  ASSERT_TRUE(ParseMergeControlFile(file, ToWide(CStringA(control.c_str())), errors)) << Join(errors);
  CRun run;
  ASSERT_TRUE(RunMergeControlFile(run, file));
  EXPECT_EQ(file.NumMerged, 1);
  EXPECT_NE(Join(file.Commands[0]->Report.Messages).find("The document script did not run to its end."),
            std::string::npos);
  // The job is reported failed, so it leaves no output.
  EXPECT_FALSE(testsupport::FileExists(out + "/Loop.pdf"));
  auto info = testsupport::Run({"pdfinfo", out + "/Done.pdf"});
  EXPECT_NE(info.out.find("Set by 5"), std::string::npos) << info.out;
  EXPECT_EQ(Order(out + "/Done.pdf"), "B1 B2 B3 C1 C2");
}

}  // namespace
