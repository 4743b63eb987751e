// The merge job's and the input entry's cabinet forms and small operations.
#include <gtest/gtest.h>

#include "../PluginTestSupport.h"
#include "MergeTestSupport.h"
#include "common/CabinetAccess.h"
#include "common/Run.h"
#include "reports/HtmlReportFile.h"

using namespace mergetest;

namespace {

// Checks what a merge job and its input entries keep when written to a cabinet and read back, and
// which values a load supplies for absent keys. The same cabinets feed the process-wide last-used
// job, whose inputs can be read later than the rest of it, and the tests end with the message
// callback and the naming of the report. Each cabinet is held by a guard that destroys it on scope
// exit, so a cabinet handed to another owner must be a duplicate.
struct Cab {
  ASCab cab = ASCabNew();
  ~Cab() { ASCabDestroy(cab); }
};

class MergeCommandTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test touches the plugin's
  // functions unless it loaded.
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
};

TEST_F(MergeCommandTest, EntryLoadsStoredDefaultsAndRoundTripsWithoutItsRunFields) {
  Cab empty;
  CCombineEntry loaded;
  loaded.LoadFromCab(empty.cab);
  EXPECT_EQ(loaded.LastPage, -1);
  EXPECT_EQ(loaded.NumPagesPerInsert, 1);
  EXPECT_FALSE(loaded.TransferBookmarks);
  EXPECT_TRUE(loaded.UseFileExtensionInBookmarkName && loaded.SortFilesInFolder && loaded.HierarchicalFolderBookmarks &&
              loaded.PointFolderBookmarkToFirstFile);

  CCombineEntry entry;
  entry.BookmarkTitle = u"Heading";
  entry.CoverPageText = u"Cover";
  entry.StartPageExpression = u"b:Intro";
  entry.PageSubset = 2;
  entry.SourceFolder = u"/in";
  entry.Failed = true;
  entry.Cycles = 4;
  // A plain copy keeps the run fields that the cabinet below leaves out.
  CCombineEntry copy = entry;
  EXPECT_EQ(copy.SourceFolder, entry.SourceFolder);
  EXPECT_TRUE(copy.Failed);
  EXPECT_EQ(copy.Cycles, 4);

  Cab cab;
  ASSERT_TRUE(entry.SaveToCab(cab.cab));
  CCombineEntry back;
  back.LoadFromCab(cab.cab);
  EXPECT_TRUE(back.IsHeading());
  EXPECT_EQ(back.BookmarkTitle, entry.BookmarkTitle);
  EXPECT_EQ(back.CoverPageText, entry.CoverPageText);
  EXPECT_EQ(back.StartPageExpression, entry.StartPageExpression);
  EXPECT_EQ(back.PageSubset, 2);
  // These were never set on the entry, so its constructed 0 was stored. A key left out of the
  // cabinet would load as -1 here and as 1 for NumPagesPerInsert, as the empty cabinet shows
  // above.
  EXPECT_EQ(back.LastPage, 0);
  EXPECT_EQ(back.NumPagesPerInsert, 0);
  EXPECT_TRUE(back.TransferBookmarks);
  EXPECT_TRUE(back.SourceFolder.IsEmpty());
  EXPECT_FALSE(back.Failed);
  EXPECT_EQ(back.Cycles, 0);
}

TEST_F(MergeCommandTest, JobRoundTripsAndLoadsItsDefaults) {
  MergeCommand job;
  EXPECT_EQ(job.Contents.TOCBookmark, CStringW(u"Contents"));
  EXPECT_FALSE(job.Contents.TOCCSS.IsEmpty());
  job.Pages.NumPagesToInterleave = 3;
  job.Pages.Mode = MergeMode::Interleave;
  job.Output.JavaScript = u"app.alert(1)";
  job.Contents.TOCProfile = "Style";
  job.Output.Properties.m_title = u"Title";
  job.Output.Security.m_passwordProtect = true;
  job.Output.Security.m_password = u"secret";
  job.AddInput(Input("/in/a.pdf", "A"));
  job.AddInput(Input("/in/b.pdf"));
  Cab cab;
  ASSERT_TRUE(job.SaveToCab(cab.cab));
  MergeCommand back;
  ASSERT_TRUE(back.LoadFromCab(cab.cab));
  EXPECT_EQ(back.Pages.NumPagesToInterleave, 3);
  EXPECT_EQ(back.Pages.Mode, MergeMode::Interleave);
  EXPECT_EQ(back.Output.JavaScript, job.Output.JavaScript);
  EXPECT_EQ(back.Contents.TOCProfile, job.Contents.TOCProfile);
  EXPECT_EQ(back.Contents.TOCCSS, job.Contents.TOCCSS);
  EXPECT_EQ(back.Output.Properties.m_title, job.Output.Properties.m_title);
  EXPECT_EQ(back.Output.Security.m_password, job.Output.Security.m_password);
  ASSERT_EQ(back.Inputs.GetSize(), 2);
  EXPECT_EQ(back.Inputs[0].BookmarkTitle, CStringW(u"A"));
  EXPECT_EQ(back.Inputs[1].InputDocument, CStringW(u"/in/b.pdf"));

  Cab empty;
  MergeCommand defaults;
  ASSERT_TRUE(defaults.LoadFromCab(empty.cab));
  EXPECT_EQ(defaults.Pages.NumPagesToInterleave, 1);
  EXPECT_EQ(defaults.Contents.TOCBookmark, CStringW(u"Contents"));
  // Loading does not keep the constructed style sheet: an absent key empties TOCCSS, while
  // TOCBookmark falls back to "Contents".
  EXPECT_TRUE(defaults.Contents.TOCCSS.IsEmpty());
  EXPECT_EQ(defaults.Bookmarks.PageMode, 3);
  EXPECT_TRUE(defaults.Afterwards.DeleteConvertedPDF && defaults.Output.OpenInViewer &&
              defaults.Pages.RenameFormFields);
}

TEST_F(MergeCommandTest, MissingInputCabinetStopsTheLoad) {
  Cab cab;
  // The count promises Doc0 to Doc2 but only the first two are stored, so the load fails at Doc2
  // and leaves the two inputs already read.
  ASCabPutInt(cab.cab, "NumInputFiles", 3);
  for (const char* key : {"Doc0", "Doc1"}) {
    Cab sub;
    Input("/in/x.pdf").SaveToCab(sub.cab);
    // The outer cabinet keeps the duplicate. Putting sub.cab itself would leave two owners, as its
    // guard destroys it at the end of each pass.
    ASCabPutCab(cab.cab, key, ASCabDup(sub.cab));
  }
  MergeCommand job;
  EXPECT_FALSE(job.LoadFromCab(cab.cab));
  EXPECT_EQ(job.Inputs.GetSize(), 2);
}

// The last-used job read without its remembered inputs (as the menu's
// dialog asks for it) has them read later by whoever wants the job whole
// (the settings written at unload), unless they were forgotten first; the
// record is read once, and a record lacking an input's cabinet gives what
// a whole read gives.
TEST_F(MergeCommandTest, TheLastUsedJobReadsItsRememberedInputsOnlyWhenWanted) {
  struct Case {
    const char* name;
    int inputs;       // input cabinets in the record
    int claimed;      // its NumInputFiles
    bool forget;      // the inputs forgotten before the job is wanted whole
    int wholeInputs;  // the inputs of the job then
    bool properties;  // the record's properties loaded
  } cases[] = {
      {"read when wanted", 2, 2, false, 2, true},
      {"forgotten", 2, 2, true, 0, true},
      {"record lacks one", 1, 3, false, 1, false},
      {"none remembered", 0, 0, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MergeCommand saved;
    saved.Pages.Mode = MergeMode::Interleave;
    saved.Output.Properties.m_title = u"Title";
    for (int i = 0; i < c.inputs; ++i) saved.AddInput(Input(i ? "/in/b.pdf" : "/in/a.pdf"));
    Cab record;
    ASSERT_TRUE(saved.SaveToCab(record.cab));
    // Replaces the count SaveToCab wrote, so a record can claim 3 inputs while holding one.
    ASCabPutInt(record.cab, "NumInputFiles", c.claimed);
    int reads = 0;
    // The loader refers to locals of this pass, so the job has to be asked for before the pass
    // ends. It returns a duplicate because the guard still destroys the record.
    LoadGlobalMergeCommandWhenUsed([&]() -> ASCab {
      ++reads;
      return ASCabDup(record.cab);
    });
    MergeCommand& job = GetGlobalMergeCommandInputsUnread();
    EXPECT_EQ(job.Pages.Mode, MergeMode::Interleave);
    // When the record lacks an input, the title is already missing here, before any input is
    // wanted, although the mode was loaded.
    EXPECT_EQ(job.Output.Properties.m_title == u"Title", c.properties);
    EXPECT_EQ(job.Inputs.GetSize(), 0);
    if (c.forget) ForgetRememberedInputs(job);
    MergeCommand& whole = GetGlobalMergeCommand();
    // Both calls give the same object, so a reference taken before the inputs were read stays
    // usable and sees them afterwards.
    EXPECT_EQ(&whole, &job);
    ASSERT_EQ(whole.Inputs.GetSize(), c.wholeInputs);
    if (c.wholeInputs > 0) {
      EXPECT_EQ(whole.Inputs[0].InputDocument, CStringW(u"/in/a.pdf"));
    }
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(GlobalMergeCommandWasUsed());
    // The job outlives the pass. A title left from "forgotten" would still be there in "record
    // lacks one", which expects none.
    whole.Output.Properties.Clear();
  }
  // The job left as a run without settings has it.
  LoadGlobalMergeCommandWhenUsed([]() -> ASCab { return ASCabNew(); });
  // Asking for the job makes the empty record load now, so later tests do not meet the last case's
  // settings.
  GetGlobalMergeCommand().Inputs.RemoveAll();
}

TEST_F(MergeCommandTest, ModeNamesMessagesAndCreatedJobs) {
  MergeCommand job;
  const char* names[] = {"Append Files", "Interleave Pages", "Merge Into PDF Portfolio", "Unknown Operation"};
  // 7 is no named mode and must give the fallback name, which stands at index 3 of the list.
  for (int mode : {0, 1, 2, 7}) {
    job.Pages.Mode = static_cast<MergeMode>(mode);
    EXPECT_EQ(ToNarrow(job.GetMergeModeName()), CStringA(names[mode == 7 ? 3 : mode]));
  }
  // The callback captures nothing, so the list it fills must be static, and it is emptied in case
  // the test runs again in the same process.
  static CStringArrayW seen;
  seen.RemoveAll();
  job.Feedback.MessageProc = [](const CStringW& text, intptr_t data) {
    EXPECT_EQ(data, 42);
    seen.Add(text);
  };
  job.Feedback.MessageUserData = 42;
  job.AddMessage(CStringW(u"one"));
  EXPECT_EQ(job.Report.Messages.GetSize(), 1);
  EXPECT_EQ(seen.GetSize(), 1);

  job.Output.OutputFilePath = u"/out/x.pdf";
  job.AddInput(Input("/in/a.pdf"));
  Cab cab;
  job.SaveToCab(cab.cab);
  std::unique_ptr<MergeCommand> made(MergeCommand::CreateFromCab(cab.cab));
  // The output path set above does not reach a job created from the cabinet, though its input
  // does.
  EXPECT_TRUE(made->Output.OutputFilePath.IsEmpty());
  EXPECT_EQ(made->Inputs.GetSize(), 1);
}

TEST_F(MergeCommandTest, ControlFileReportIsMadeUnique) {
  testsupport::TempDir dir;
  CHtmlReportFile none;
  CStringW path;
  CRun run;
  // Without a folder no report is made and the call returns false.
  EXPECT_FALSE(CreateControlFileReport(run, CStringW(), none, path));
  testsupport::WriteFile(dir / "ReportFile.htm", "old");
  CStringW folder = ToWide(CStringA((dir.path() + "/").c_str()));
  CHtmlReportFile report;
  ASSERT_TRUE(CreateControlFileReport(run, folder, report, path));
  // Closed first, so that the text read back below is complete on disk.
  report.Close();
  EXPECT_EQ(path, folder + u"ReportFile_1.htm");
  EXPECT_EQ(testsupport::ReadFile(dir / "ReportFile.htm"), "old");
  EXPECT_NE(testsupport::ReadFile(dir / "ReportFile_1.htm").find("Merge Files Using Control File Processing Report"),
            std::string::npos);
}

}  // namespace
