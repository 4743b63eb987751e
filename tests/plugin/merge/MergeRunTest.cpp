// Merge jobs run whole on real files: outputs read back with qpdf,
// pdftotext and the describe scripts; inputs must come out unchanged.
#include <gtest/gtest.h>

#include "../PluginTestSupport.h"
#include "MergeTestSupport.h"
#include "av/HostApp.h"

using namespace mergetest;
using testsupport::ReadFile;

namespace {

class MergeRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    job.OpenInViewer = false;
    job.SaveToFile = true;
    out = dir / "out.pdf";
    job.OutputFilePath = ToWide(CStringA(out.c_str()));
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
  ASSERT_TRUE(job.Run(false)) << Join(job.Messages);
  EXPECT_EQ(job.mergedInputCount, 2);
  EXPECT_EQ(job.outputPageCount, 5) << Join(job.Messages);
  ASSERT_TRUE(QpdfChecks(out));
  EXPECT_EQ(Order(out), "A1 A2 A3 B1 B2");
  // Links in any order within their page.
  EXPECT_EQ(SortedLines(Describe(out)),
            SortedLines(
            "Input A@1\n"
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

}  // namespace
