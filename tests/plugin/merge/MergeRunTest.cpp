// Merge jobs run whole on real files: outputs read back with qpdf,
// pdftotext and the describe scripts; inputs must come out unchanged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../PluginTestSupport.h"
#include "MergeTestSupport.h"
#include "av/HostApp.h"
#include "common/Run.h"

using namespace mergetest;
using testsupport::ReadFile;

namespace {

class MergeRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    job.Output.OpenInViewer = false;
    job.Output.SaveToFile = true;
    out = dir / "out.pdf";
    job.Output.OutputFilePath = ToWide(CStringA(out.c_str()));
  }
  std::string Path(const std::string& name) { return dir / name; }
  testsupport::TempDir dir;
  MergeCommand job;
  std::string out;
};

TEST_F(MergeRunTest, AppendKeepsEachInputsTreeLinksDestinationsAndFields) {
  std::string a = MakeRich(Path("a.pdf"), "A", 3, 3);
  std::string b = MakeRich(Path("b.pdf"), "B", 2, 2);
  std::string aBytes = ReadFile(a), bBytes = ReadFile(b);
  job.AddInput(Input(a, "Input A"));
  job.AddInput(Input(b, "Input B"));
  CRun run;
  ASSERT_TRUE(job.Run(run, false)) << Join(job.Report.Messages);
  EXPECT_EQ(job.Report.MergedInputCount, 2);
  EXPECT_EQ(job.Report.OutputPageCount, 5) << Join(job.Report.Messages);
  ASSERT_TRUE(QpdfChecks(out));
  EXPECT_EQ(Order(out), "A1 A2 A3 B1 B2");
  // Links in any order within their page.
  EXPECT_EQ(
      SortedLines(Describe(out)),
      SortedLines("Input A@1\n"
                  "  A top@1\n"
                  "    A level 1@2\n"
                  "      A level 2@3\n"
                  "        A level 3@1\n"
                  "  A end@3\n"
                  "Input B@4\n"
                  "  B top@4\n"
                  "    B level 1@5\n"
                  "      B level 2@4\n"
                  "  B end@5\n"
                  "link p1: GoTo 3\n"
                  "link p1: GoTo 2\n"
                  "link p1: URI http://example.com/A\n"
                  "link p1: GoToR other.pdf 0\n"
                  "annot p1: /Widget\nannot p1: /Widget\nannot p1: /Widget\nannot p1: /Widget\nannot p1: /Widget\n"
                  "link p4: GoTo 5\n"
                  "link p4: GoTo 5\n"
                  "link p4: URI http://example.com/B\n"
                  "link p4: GoToR other.pdf 0\n"
                  "annot p4: /Widget\nannot p4: /Widget\nannot p4: /Widget\nannot p4: /Widget\nannot p4: /Widget\n"));
  std::string rest = Describe(out, "describe_merge.py");
  EXPECT_NE(rest.find("field doc0_Name=A-name\n"), std::string::npos) << rest;
  EXPECT_NE(rest.find("field doc1_Name=B-name\n"), std::string::npos) << rest;
  EXPECT_NE(rest.find("field doc0_Choice=/One\n"), std::string::npos) << rest;
  EXPECT_NE(rest.find("field doc1_Agree=/Yes\n"), std::string::npos) << rest;
  EXPECT_NE(rest.find("widgets 10\n"), std::string::npos) << rest;
  EXPECT_EQ(ReadFile(a), aBytes);
  EXPECT_EQ(ReadFile(b), bBytes);
}

// One job over every kind of input a user may hand it, in list order:
// usable ones merge page by page (converted ones through the host's
// converters), each unusable one is a message naming its file and the
// reason while the rest merge, and no input file changes.
TEST_F(MergeRunTest, UsableInputsMergeAndEachUnusableOneIsNamed) {
  std::string a = MakeLabelled(Path("a.pdf"), 2, "A");
  std::string plainE = MakeLabelled(Path("e_plain.pdf"), 2, "E");
  std::string open = Path("open.pdf");  // encrypted, no password needed to read, extraction allowed
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--", plainE, open}).status, 0);
  std::string locked = Path("locked.pdf");  // needs a password the job does not have
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "secret", "owner", "256", "--", plainE, locked}).status, 0);
  // Damaged: a wrong cross-reference offset is repaired; a header with
  // nothing after it is not.
  std::string repairable = Path("repairable.pdf");
  std::string bytes = testsupport::ReadFile(MakeLabelled(Path("r_plain.pdf"), 1, "R"));
  size_t at = bytes.rfind("startxref");
  ASSERT_NE(at, std::string::npos);
  testsupport::WriteFile(repairable, bytes.substr(0, at) + "startxref\n999999\n%%EOF\n");
  std::string broken = Path("broken.pdf");
  testsupport::WriteFile(broken, "%PDF-1.7\n% nothing but a header and noise\n\x01\x02\x03 obj endobj\n");
  std::string missing = Path("missing.pdf");
  // A picture (drawn from a page by pdftoppm) and a web page.
  ASSERT_EQ(testsupport::Run(
                {"pdftoppm", "-png", "-r", "20", "-singlefile", MakeLabelled(Path("p.pdf"), 1, "P"), Path("picture")})
                .status,
            0);
  std::string picture = Path("picture.png");
  std::string html = Path("page.html");
  testsupport::WriteFile(html, "<html><body><p>HTML1 from a web page</p></body></html>\n");
  std::string z = MakeLabelled(Path("z.pdf"), 1, "Z");

  const std::vector<std::string> inputs = {a, open, locked, repairable, broken, missing, picture, html, z};
  std::vector<std::string> before;
  for (const std::string& path : inputs) before.push_back(testsupport::FileExists(path) ? ReadFile(path) : "");
  for (const std::string& path : inputs) job.AddInput(Input(path));
  CRun run;
  ASSERT_TRUE(job.Run(run, false)) << Join(job.Report.Messages);
  ASSERT_TRUE(QpdfChecks(out));
  // The picture's page has no words.
  EXPECT_EQ(Order(out), "A1 A2 E1 E2 R1 - HTML1 Z1");
  EXPECT_EQ(job.Report.MergedInputCount, 6);
  EXPECT_EQ(job.Report.OutputPageCount, 8);
  auto pages = testsupport::Run({"qpdf", "--show-npages", out});
  EXPECT_EQ(pages.out, "8\n");

  std::string messages = Join(job.Report.Messages);
  struct Unusable {
    std::string path;
    const char* why;
  };
  for (const Unusable& u :
       {Unusable{locked, "verify document access permissions"}, Unusable{broken, "verify document access permissions"},
        Unusable{missing, "verify document access permissions"}}) {
    SCOPED_TRACE(u.path);
    EXPECT_NE(messages.find("File cannot be merged: " + u.path + ", " + u.why), std::string::npos) << messages;
  }
  EXPECT_EQ(messages.find(a), std::string::npos) << messages;
  EXPECT_EQ(messages.find(repairable), std::string::npos) << messages;
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(inputs[i]);
    EXPECT_EQ(testsupport::FileExists(inputs[i]) ? ReadFile(inputs[i]) : "", before[i]);
  }
  // The converted copies were temporary.
  EXPECT_FALSE(testsupport::FileExists(Path("picture.pdf")));
  EXPECT_FALSE(testsupport::FileExists(Path("page.pdf")));
}

// A heading and a folder: the folder's files in natural order, the web
// page converted and its temporary PDF gone afterwards, the unknown file
// named in the messages, every file under a bookmark with its file name
// after the heading, which leads nowhere.
TEST_F(MergeRunTest, FolderFilesAreSortedConvertedAndBookmarkedAfterAHeading) {
  std::string folder = Path("in");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  MakeLabelled(folder + "/file10.pdf", 1, "Ten");
  MakeLabelled(folder + "/file2.pdf", 2, "Two");
  testsupport::WriteFile(folder + "/b.html", "<html><body><p>Web</p></body></html>\n");
  testsupport::WriteFile(folder + "/c.xyz", "not a document\n");
  CCombineEntry heading;
  heading.BookmarkTitle = u"Heading";
  job.AddInput(heading);
  job.AddInput(Input(folder));
  CRun run;
  ASSERT_TRUE(job.Run(run, false)) << Join(job.Report.Messages);
  ASSERT_TRUE(QpdfChecks(out));
  EXPECT_EQ(Order(out), "Web Two1 Two2 Ten1");
  EXPECT_EQ(job.Report.MergedInputCount, 4);
  EXPECT_EQ(Describe(out), "Heading@-\nb.pdf@1\nfile2.pdf@2\nfile10.pdf@4\n");
  // Found files are named as the folder joins them, with "/".
  EXPECT_NE(Join(job.Report.Messages)
                .find("File cannot be merged: " + folder + "/c.xyz. Please verify document access permissions."),
            std::string::npos)
      << Join(job.Report.Messages);
  EXPECT_FALSE(testsupport::FileExists(folder + "/b.pdf"));
}

// A job that leaves nothing to merge fails: with no usable input the
// message says so; with inputs that all fail in the engine the messages
// are the engine's.
TEST_F(MergeRunTest, NothingToMergeIsAFailureThatSaysWhy) {
  job.AddInput(Input(Path("gone.pdf")));
  CRun run;
  EXPECT_FALSE(job.Run(run, false));
  std::string messages = Join(job.Report.Messages);
  EXPECT_NE(messages.find("No input documents are available for merging."), std::string::npos) << messages;
  EXPECT_FALSE(testsupport::FileExists(out));

  MergeCommand anchored;
  anchored.Output.OpenInViewer = false;
  anchored.Output.SaveToFile = true;
  anchored.Output.OutputFilePath = job.Output.OutputFilePath;
  CCombineEntry entry = Input(MakeLabelled(Path("a.pdf"), 2, "A"));
  entry.StartPageExpression = u"nowhere";
  anchored.AddInput(entry);
  EXPECT_FALSE(anchored.Run(run, false));
  messages = Join(anchored.Report.Messages);
  EXPECT_NE(messages.find("Invalid page anchor reference in " + Path("a.pdf") + " (nowhere)"), std::string::npos)
      << messages;
  EXPECT_EQ(messages.find("No input documents"), std::string::npos) << messages;
  EXPECT_EQ(anchored.Report.OutputPageCount, 0) << messages;
  EXPECT_FALSE(testsupport::FileExists(out));
}

}  // namespace
