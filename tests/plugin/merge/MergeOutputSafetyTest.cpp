// Merges that write into the folders they read: outputs never replace
// inputs, and what a merge wrote is never read back as an input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "../PluginTestSupport.h"
#include "MergeTestSupport.h"
#include "common/Run.h"
#include "merge/MergeOutputSafety.h"

using namespace mergetest;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

CStringW W(const std::string& path) { return ToWide(CStringA(path.c_str())); }

class MergeOutputSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
  std::string Path(const std::string& name) { return dir / name; }
  testsupport::TempDir dir;
};

TEST_F(MergeOutputSafetyTest, LedgerKnowsWrittenFilesUntilTheyChange) {
  std::string out = Path("out.pdf"), user = Path("user.pdf");
  WriteFile(out, "written by a merge");
  WriteFile(user, "the user's");
  ASSERT_TRUE(RecordMergeOutput(W(out)));
  EXPECT_TRUE(IsRecordedMergeOutput(W(out)));
  EXPECT_FALSE(IsRecordedMergeOutput(W(user)));
  EXPECT_FALSE(RecordMergeOutput(W(Path("missing.pdf"))));

  CStringArrayW listing;
  listing.Add(W(user));
  listing.Add(W(out));
  RemoveRecordedMergeOutputs(listing);
  ASSERT_EQ(listing.GetSize(), 1);
  EXPECT_EQ(listing[0], W(user));

  // The user puts a file of their own under the output's name: an input again.
  WriteFile(out, "the user's own file now, longer");
  EXPECT_FALSE(IsRecordedMergeOutput(W(out)));

  // A damaged ledger is read as far as it makes sense and never crashes.
  WriteFile(Path(".folinar-merged"), "garbage\n\t\t\n-1\t5\tuser.pdf\n12\tx\tuser.pdf\n");
  EXPECT_FALSE(IsRecordedMergeOutput(W(user)));
}

// Recording is appending; the ledger is rewritten without stale lines as
// it grows, so it stays in proportion to the files it lists.
TEST_F(MergeOutputSafetyTest, LedgerStaysInProportion) {
  std::string kept = Path("kept.pdf"), gone = Path("gone.pdf");
  WriteFile(kept, "kept");
  WriteFile(gone, "gone");
  ASSERT_TRUE(RecordMergeOutput(W(gone)));
  std::remove(gone.c_str());
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(RecordMergeOutput(W(kept)));
  std::string ledger = ReadFile(Path(".folinar-merged"));
  EXPECT_LT(ledger.size(), 100000u);
  EXPECT_EQ(ledger.find("gone.pdf"), std::string::npos);
  EXPECT_TRUE(IsRecordedMergeOutput(W(kept)));
}

TEST_F(MergeOutputSafetyTest, InputsAreRecognisedThroughLinks) {
  std::string input = Path("in.pdf");
  WriteFile(input, "x");
  ASSERT_EQ(symlink(input.c_str(), Path("soft.pdf").c_str()), 0);
  ASSERT_EQ(link(input.c_str(), Path("hard.pdf").c_str()), 0);
  WriteFile(Path("other.pdf"), "%PDF-1.4\n");  // only a PDF may be overwritten by an output
  WriteFile(Path("note.pdf"), "the user's notes");
  // Each case's run begins after the files were written.
  testsupport::WaitUntilTheClockPasses(Path("note.pdf"));
  CMergeInputSet inputs;
  inputs.Add(W(input));
  inputs.Add(W(Path("not-there.pdf")));
  EXPECT_TRUE(inputs.Contains(W(Path("soft.pdf"))));
  EXPECT_TRUE(inputs.Contains(W(Path("hard.pdf"))));
  EXPECT_TRUE(inputs.Contains(W(dir.path() + "/./in.pdf")));
  EXPECT_FALSE(inputs.Contains(W(Path("other.pdf"))));
  EXPECT_FALSE(inputs.Contains(W(Path("not-there.pdf"))));

  struct Case {
    const char* name;
    bool overwrite;
    bool ok;
    const char* result;
  } cases[] = {
      {"soft.pdf", true, false, "soft.pdf"},  // an input under another name: refused
      {"hard.pdf", true, false, "hard.pdf"},
      {"soft.pdf", false, true, "soft (1).pdf"},  // a free name instead
      {"other.pdf", true, true, "other.pdf"},     // the user asked to replace it
      {"other.pdf", false, true, "other (1).pdf"},
      {"note.pdf", true, true, "note (1).pdf"},  // not a PDF: kept even with overwrite
      {"new.pdf", false, true, "new.pdf"},
  };
  for (const Case& c : cases) {
    CStringW path = W(Path(c.name));
    COutputNameClaims claims;  // each case is a run of its own
    EXPECT_EQ(PrepareMergeOutputPath(path, c.overwrite, inputs, claims), c.ok) << c.name;
    EXPECT_EQ(path, W(Path(c.result))) << c.name;
  }
}

// A folder merged into a file inside itself, twice: the second run takes
// the same pages, never the first run's output or page index.
TEST_F(MergeOutputSafetyTest, RerunIntoTheInputFolderTakesOnlyTheUsersFiles) {
  std::string a = MakeLabelled(Path("a.pdf"), 2, "A"), b = MakeLabelled(Path("b.pdf"), 1, "B");
  std::string c = Path("c.txt");
  WriteFile(c, "Cnote\n");
  std::string aBytes = ReadFile(a), bBytes = ReadFile(b);
  for (bool overwrite : {false, true, false}) {
    MergeCommand job;
    job.Output.OpenInViewer = false;
    job.Output.SaveToFile = true;
    job.Output.CreateDocumentIndexFile = true;
    job.Afterwards.DeleteConvertedPDF = false;  // the converted text stays beside it
    CCombineEntry folder = Input(dir.path());
    folder.UsePDFOnly = false;
    job.AddInput(folder);
    CStringW out = W(Path("merged.pdf"));
    CMergeInputSet none;
    CRun run;
    ASSERT_TRUE(PrepareMergeOutputPath(out, overwrite, none, run.Claims()));
    job.Output.OutputFilePath = out;
    ASSERT_TRUE(job.Run(run, false)) << Join(job.Report.Messages);
    EXPECT_EQ(Order(ToNarrow(out).GetString()), "A1 A2 B1 Cnote") << overwrite;
  }
  EXPECT_TRUE(testsupport::FileExists(Path("merged.pdf")));
  EXPECT_TRUE(testsupport::FileExists(Path("merged (1).pdf")));
  EXPECT_FALSE(testsupport::FileExists(Path("merged (2).pdf")));
  EXPECT_EQ(ReadFile(a), aBytes);
  EXPECT_EQ(ReadFile(b), bBytes);
  EXPECT_EQ(ReadFile(c), "Cnote\n");
}

TEST_F(MergeOutputSafetyTest, JobWritingOverItsOwnInputIsNotRun) {
  std::string a = MakeLabelled(Path("a.pdf"), 2, "A"), b = MakeLabelled(Path("b.pdf"), 1, "B");
  ASSERT_EQ(symlink(b.c_str(), Path("link.pdf").c_str()), 0);
  // A file of the folder the merge cannot take is still the user's.
  WriteFile(Path("damaged.pdf"), "no PDF");
  std::string aBytes = ReadFile(a), bBytes = ReadFile(b);
  for (const char* target : {"a.pdf", "link.pdf", "damaged.pdf"}) {
    MergeCommand job;
    job.Output.OpenInViewer = false;
    job.Output.SaveToFile = true;
    job.AddInput(Input(dir.path()));
    job.Output.OutputFilePath = W(Path(target));
    CRun run;
    EXPECT_FALSE(job.Run(run, false)) << target;
    EXPECT_NE(Join(job.Report.Messages).find("The output file is one of the inputs:"), std::string::npos)
        << Join(job.Report.Messages);
  }
  EXPECT_EQ(ReadFile(a), aBytes);
  EXPECT_EQ(ReadFile(b), bBytes);
  EXPECT_EQ(ReadFile(Path("damaged.pdf")), "no PDF");
}

}  // namespace
