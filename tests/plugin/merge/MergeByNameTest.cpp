// Merges by similar names and from folders, on real folders of reportlab
// files; their settings record and its cabinet form.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "../PluginTestSupport.h"
#include "MergeTestSupport.h"
#include "common/CabinetAccess.h"
#include "common/Filename.h"
#include "common/Run.h"
#include "merge/MergeByName.h"
#include "win/FsPath.h"

using namespace mergetest;
using testsupport::ReadFile;

namespace {

// Merges folders of small labelled PDFs, by similar names and folder against folder, and checks
// page order, output names, counters and the list of problems. A settings record carries the input
// of a merge and also its results, such as LastOutputFiles and NumCreated, which the tests read
// after the call. The problems list is different: calls add to it, so a test that wants the
// messages of one merge empties it first. W and N turn paths into the plugin's wide form and back.
CStringW W(const std::string& path) { return ToWide(CStringA(path.c_str())); }
std::string N(const CStringW& path) { return FsPathFromWin(path); }

class MergeByNameTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
  std::string Path(const std::string& name) { return dir / name; }
  // Creates the folder with its parents and returns its path; one that already exists is no error.
  std::string Folder(const std::string& name) {
    std::filesystem::create_directories(Path(name));
    return Path(name);
  }
  // A template, so that both kinds of settings record can be passed.
  template <class Settings>
  void Output(Settings& s, const std::string& folder, bool overwrite) {
    s.FilenameSettings.OutputFolder = W(folder);  // no closing separator
    s.FilenameSettings.OverwriteExistingFiles = overwrite;
  }
  testsupport::TempDir dir;
};

TEST_F(MergeByNameTest, SettingsCabinetAndSettingsFile) {
  CMergeByNameSettings s;
  EXPECT_EQ(s.MinMaxLength, 0);
  s.InputFolders.Add(u"/in/a");
  s.MinMaxLength = 7;
  s.AllowedFileExtensions.SetAt(u"txt", u"");
  s.FilenameSettings.OutputFolder = u"/out/";
  s.PostProcessing = 2;

  // The target starts with results of an earlier merge. Copying through the cabinet brings over
  // the settings but must leave these as they are: still one output file and a count of 3.
  CMergeByNameSettings target;
  target.LastOutputFiles.Add(u"/earlier.pdf");
  target.NumCreated = 3;
  CopySettingsThroughCab(target, s);
  EXPECT_EQ(target.MinMaxLength, 7);
  EXPECT_EQ(target.FilenameSettings.OutputFolder, CStringW(u"/out/"));
  EXPECT_EQ(target.PostProcessing, 2u);
  ASSERT_EQ(target.InputFolders.GetSize(), 1);
  CStringW value;
  EXPECT_TRUE(target.AllowedFileExtensions.Lookup(u"txt", value));
  EXPECT_EQ(target.LastOutputFiles.GetSize(), 1);
  EXPECT_EQ(target.NumCreated, 3);

  // Written as a settings file and read back; a cabinet without the naming
  // settings is not these settings, and loading it is a failure.
  ASCab cab = ASCabNew();
  // One cabinet serves both files: the complete one has to be written before the two keys are
  // removed for the partial one.
  s.SaveToCab(cab);
  std::string good = Path("good.mfmf"), partial = Path("partial.mfmf"), junk = Path("junk.mfmf");
  ASSERT_TRUE(WriteCabToFile(ToWide(good.c_str()), cab));
  ASCabRemove(cab, "FilenameSettings");
  ASCabRemove(cab, "MinMaxLength");
  ASSERT_TRUE(WriteCabToFile(ToWide(partial.c_str()), cab));
  CMergeByNameSettings loaded;
  EXPECT_FALSE(loaded.LoadFromCab(cab));
  ASCabDestroy(cab);
  testsupport::WriteFile(junk, "not a settings file");
  // The same record has just failed to load the partial cabinet; a good file still loads into it.
  EXPECT_TRUE(LoadMergeSettingsFile(loaded, W(good)));
  EXPECT_EQ(loaded.MinMaxLength, 7);
  EXPECT_FALSE(LoadMergeSettingsFile(loaded, W(partial)));
  EXPECT_FALSE(LoadMergeSettingsFile(loaded, W(junk)));
  EXPECT_FALSE(LoadMergeSettingsFile(loaded, W(Path("missing.mfmf"))));

  // Missing key: 4 characters.
  ASCab bare = ASCabNew();
  // The two nested cabinets are there, though empty, so only the missing length is put to the
  // test. The record still holds 7 from the good file, so reading 4 shows that the default
  // replaces an old value.
  ASCab sub1 = ASCabNew(), sub2 = ASCabNew();
  ASCabPutCab(bare, "SecuritySettings", sub1);
  ASCabPutCab(bare, "FilenameSettings", sub2);
  EXPECT_TRUE(loaded.LoadFromCab(bare));
  EXPECT_EQ(loaded.MinMaxLength, 4);
  // The nested cabinets belong to the outer one once they are put into it, so they are not
  // destroyed separately.
  ASCabDestroy(bare);

  CMergeByNameSettings m;
  std::string b = Folder("b");
  m.InputFolders.Add(W(Path("a")));
  m.InputFolders.Add(W(b));
  m.InputFolders.Add(W(Path("c")));
  CStringArrayW removed;
  // Only b was created. The removed paths come back last first, c before a.
  m.RemoveMissingInputs(removed);
  ASSERT_EQ(m.InputFolders.GetSize(), 1);
  EXPECT_EQ(m.InputFolders[0], W(b));
  ASSERT_EQ(removed.GetSize(), 2);
  EXPECT_EQ(removed[0], W(Path("c")));
  EXPECT_EQ(removed[1], W(Path("a")));
}

TEST_F(MergeByNameTest, NameRules) {
  CMergeSimilarSettings s;
  s.MinMaxLength = 4;
  // The rule depends on the order of the names: a short first name lowers the number of characters
  // compared, here to two, while a short second name is a mismatch.
  struct Case {
    const char16_t *a, *b;
    bool match;
  } cases[] = {
      {u"ab", u"abcdef", true},  // a short leader compares its whole name
      {u"abcd", u"abcx", false},
      {u"abcdef", u"abcdzz", true},
      {u"abcd", u"abc", false},  // the second name is too short
  };
  for (const Case& c : cases) EXPECT_EQ(NamesMatch(s, c.a, c.b), c.match) << ToNarrow(CStringW(c.a)).GetString();
  CStringW out;
  // The merged name is the compared part of the leader, here its first four characters.
  EXPECT_TRUE(BuildMergedName(s, u"Report-2021", out));
  EXPECT_EQ(out, CStringW(u"Repo"));

  // Case and extension do not count. The first pair differs by the seven characters of _signed,
  // the second by one letter at equal length. An empty name gives 0 against any length, not the
  // number of characters it lacks.
  struct Diff {
    const char16_t *a, *b;
    int difference;
  } diffs[] = {
      {u"Invoice_0001.pdf", u"invoice_0001_signed.pdf", 7},
      {u"Report_A.pdf", u"Report_B.pdf", 1},
      {u".pdf", u"anything.pdf", 0},
  };
  for (const Diff& d : diffs) EXPECT_EQ(FileNameDifference(d.a, d.b), d.difference);
}

// The similar-names merge writing into its own input folder: groups from
// the documented example, an unaccepted file that joins nothing, then
// re-runs that take exactly the same pages.
TEST_F(MergeByNameTest, SimilarNamesIntoTheInputFolderAndAgain) {
  std::string in = Folder("in");
  MakeLabelled(in + "/Report-2021.pdf", 1, "R21p");
  MakeLabelled(in + "/report-2022.pdf", 2, "R22p");
  MakeLabelled(in + "/Summary.pdf", 1, "Sp");
  testsupport::WriteFile(in + "/Report-notes.txt", "notes");
  // The outputs go into this same folder, so the bytes of the inputs are kept to show that no
  // round writes over them.
  std::map<std::string, std::string> before;
  for (const auto& e : std::filesystem::directory_iterator(in)) before[e.path().string()] = ReadFile(e.path());

  // The first round makes the files, the second may replace them, and the third needs a free name,
  // which gives Report (1).pdf. From the second round on the folder also holds Report.pdf. It
  // matches the group in all six characters, so its pages would turn up in the order below if
  // earlier outputs were taken in.
  for (bool overwrite : {false, true, false}) {
    // A new record each time: the rounds share only what is on disk, so leaving out old outputs
    // cannot depend on results kept in the settings.
    CMergeSimilarSettings s;
    s.MinMaxLength = 6;
    s.InputFolders.Add(W(in));
    Output(s, in, overwrite);
    CStringArrayW problems;
    CRun run;
    ASSERT_TRUE(MergeSimilarFiles(run, s, problems, 0)) << Join(problems);
    ASSERT_EQ(s.LastOutputFiles.GetSize(), 2) << Join(problems);
    EXPECT_EQ(s.NumCreated, 2);
    EXPECT_EQ(s.NumFailed, 0);
    // Just the first six characters are compared, since the name carries a number in a round that
    // had to find a free one.
    EXPECT_EQ(GetFileName(s.LastOutputFiles[0]).Left(6), CStringW(u"Report"));
    EXPECT_EQ(Order(N(s.LastOutputFiles[0])), "R21p1 R22p1 R22p2") << overwrite;
    EXPECT_EQ(Order(N(s.LastOutputFiles[1])), "Sp1") << overwrite;
    QpdfChecks(N(s.LastOutputFiles[0]));
    std::string report = ReadFile(N(s.LastReportFile));
    EXPECT_NE(report.find("Number of characters to match between two files: 6"), std::string::npos);
    EXPECT_EQ(report.find("Report-notes"), std::string::npos);
  }
  EXPECT_TRUE(testsupport::FileExists(in + "/Report.pdf"));
  EXPECT_TRUE(testsupport::FileExists(in + "/Report (1).pdf"));
  EXPECT_TRUE(testsupport::FileExists(in + "/CoverPage.pdf"));
  for (const auto& [path, bytes] : before) EXPECT_EQ(ReadFile(path), bytes) << path;
}

TEST_F(MergeByNameTest, SimilarNamesRefusalsAndExpression) {
  std::string in = Folder("in"), out = Folder("out");
  MakeLabelled(in + "/A-2021.pdf", 1, "A");
  MakeLabelled(in + "/B-2021.pdf", 1, "B");
  MakeLabelled(in + "/C-2022.pdf", 1, "C");
  CMergeSimilarSettings s;
  s.InputFolders.Add(W(in));
  CStringArrayW problems;
  // No output folder: refused rather than written wherever the process runs.
  s.MinMaxLength = 4;
  // One run and one problems list serve the whole test, so the two refusals below add up to two
  // lines.
  CRun run;
  EXPECT_FALSE(MergeSimilarFiles(run, s, problems, 0));
  EXPECT_FALSE(MergeFromFolders(run, s, problems, 0));
  EXPECT_EQ(Join(problems), "Please select output folder.\nPlease select output folder.\n");
  // A new record compares no characters: refused, nothing written.
  s.MinMaxLength = 0;
  Output(s, out, false);
  EXPECT_FALSE(MergeSimilarFiles(run, s, problems, 0));
  // The unclosed group makes the pattern invalid, which has to be refused before anything is
  // written.
  s.UseRegexToCompareFilename = true;
  s.RegexToCompareFilenames = u"(";
  EXPECT_FALSE(MergeSimilarFiles(run, s, problems, 0));
  EXPECT_TRUE(std::filesystem::is_empty(out));

  // The matched text is both the group's key and the output's name: A-2021 and B-2021 meet in
  // 2021.pdf, C-2022 goes alone into 2022.pdf. The length is still 0, which no longer matters with
  // the expression in use.
  s.RegexToCompareFilenames = u"\\d{4}";
  s.CreateCoverPage = false;
  ASSERT_TRUE(MergeSimilarFiles(run, s, problems, 0)) << Join(problems);
  ASSERT_EQ(s.LastOutputFiles.GetSize(), 2);
  EXPECT_EQ(N(s.LastOutputFiles[0]), out + "/2021.pdf");
  EXPECT_EQ(Order(out + "/2021.pdf"), "A1 B1");
  EXPECT_EQ(Order(out + "/2022.pdf"), "C1");
}

// Folder merge: the documented north/south example, its "No match"
// problems, a single file appended to every output, and the first folder
// used as output folder with overwrite on and off.
TEST_F(MergeByNameTest, FromFolders) {
  std::string a = Folder("A"), b = Folder("B"), out = Folder("out");
  MakeLabelled(a + "/north.pdf", 1, "N");
  MakeLabelled(a + "/south.pdf", 1, "S");
  MakeLabelled(b + "/north_2024.pdf", 1, "NB");
  MakeLabelled(b + "/south_2024.pdf", 1, "SB");
  std::string single = MakeLabelled(Path("appendix.pdf"), 1, "X");
  std::string northBytes = ReadFile(a + "/north.pdf");

  CMergeByNameSettings s;
  s.InputFolders.Add(W(a));
  s.InputFolders.Add(W(b));
  s.InputFolders.Add(W(single));
  // For folders this is the largest difference allowed between two names, not a number of leading
  // characters. north and north_2024 differ by the five characters of _2024, so 5 pairs them and
  // 4, further down, does not.
  s.MinMaxLength = 5;
  Output(s, out, false);
  CStringArrayW problems;
  CRun first;
  ASSERT_TRUE(MergeFromFolders(first, s, problems, 0)) << Join(problems);
  EXPECT_EQ(Order(out + "/north.pdf"), "N1 NB1 X1");
  EXPECT_EQ(Order(out + "/south.pdf"), "S1 SB1 X1");

  s.MinMaxLength = 4;
  s.FilenameSettings.OverwriteExistingFiles = true;
  problems.RemoveAll();
  CRun overwriting;
  ASSERT_TRUE(MergeFromFolders(overwriting, s, problems, 0));
  // A folder without a match adds no pages, but the output is still made from the rest and the
  // merge returns true.
  EXPECT_EQ(Order(out + "/north.pdf"), "N1 X1");
  std::string all = Join(problems);
  EXPECT_NE(all.find("No match for north.pdf from " + b + "."), std::string::npos) << all;
  EXPECT_NE(all.find("No match for south.pdf from " + b + "."), std::string::npos) << all;

  // Into the first folder: with overwrite on each output would be its own
  // first input, so no job runs; with it off the outputs get free names,
  // and a re-run never takes them in.
  s.MinMaxLength = 5;
  Output(s, a, true);
  problems.RemoveAll();
  CRun intoTheInputs;
  ASSERT_TRUE(MergeFromFolders(intoTheInputs, s, problems, 0));
  // Jobs that fail are counted and listed while the call itself still succeeds.
  EXPECT_EQ(s.NumCreated, 0);
  EXPECT_EQ(s.NumFailed, 2);
  EXPECT_NE(Join(problems).find("The output file is one of the inputs:"), std::string::npos);
  EXPECT_EQ(ReadFile(a + "/north.pdf"), northBytes);
  // The first pass leaves north (1).pdf in the input folder. If the second took it for an input,
  // it would lead a job of its own and the count would be more than 2.
  for (int run = 1; run <= 2; ++run) {
    Output(s, a, false);
    problems.RemoveAll();
    CRun rerun;
    ASSERT_TRUE(MergeFromFolders(rerun, s, problems, 0)) << Join(problems);
    EXPECT_EQ(s.NumCreated, 2) << Join(problems);
    std::string name = a + "/north (" + std::to_string(run) + ").pdf";
    EXPECT_EQ(Order(name), "N1 NB1 X1") << name;
  }
  EXPECT_EQ(ReadFile(a + "/north.pdf"), northBytes);

  // The files of the first folder lead the jobs and name the outputs, so a single file cannot
  // stand there. The whole merge is refused and returns false.
  CMergeByNameSettings fileFirst;
  fileFirst.InputFolders.Add(W(single));
  fileFirst.InputFolders.Add(W(b));
  Output(fileFirst, out, false);
  problems.RemoveAll();
  CRun fileFirstRun;
  EXPECT_FALSE(MergeFromFolders(fileFirstRun, fileFirst, problems, 0));
  EXPECT_NE(Join(problems).find("The first entry in the input list should be a folder."), std::string::npos);
}

}  // namespace
