// Split profiles as files: a saved profile loads as the same command, the
// last path is remembered, damaged and foreign files change nothing, and
// clearing the settings gives a new command's settings.
#include <gtest/gtest.h>

#include "../PluginTestSupport.h"
#include "SplitTestSupport.h"
#include "TestSupport.h"
#include "common/CabinetAccess.h"
#include "common/LanguageTable.h"
#include "split/SplitCommand.h"
#include "split/SplitProfiles.h"

using splittest::W;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// Gives a command's saved bytes, which is how these tests compare two commands: equal bytes mean
// equal saved settings. The file at the path is replaced on each call, so a path that is still to
// be compared needs a name of its own.
std::string Written(const CSplitCommand& c, const std::string& path) {
  ASCab cab = ASCabNew();
  EXPECT_TRUE(c.SaveToCab(cab));
  EXPECT_TRUE(WriteCabToFile(ToWide(path.c_str()), cab));
  ASCabDestroy(cab);
  return ReadFile(path);
}

class SplitProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    // The texts the plug-in read at start are not these tests' concern:
    // their defaults are.
    ClearLanguageTable();
    // The state is shared by the whole process. Clearing it before and after each test keeps a
    // remembered path or a list of documents from reaching the next one.
    GetSplitFeatureState().Clear();
  }
  void TearDown() override { GetSplitFeatureState().Clear(); }
  TempDir dir;
};

TEST_F(SplitProfilesTest, SavedProfileLoadsAsTheSameCommand) {
  // The values cover each group of settings, with letters outside ASCII in both wide and narrow
  // texts, so that a field lost or wrongly converted on the way shows.
  CSplitCommand c;
  c.SplitMode = SplitModeBookmarkLevels;
  c.OutputSettings.StartBookmarkLevel = 2;
  c.OutputSettings.EndBookmarkLevel = 3;
  c.OutputSettings.WSHCode = "echo 'done'";
  c.FilenameSettings.OutputFolder = u"/home/zoe/Split ü";
  c.FilenameSettings.BaseFilename = u"Teil";
  c.SecuritySettings.m_passwordProtect = true;
  c.SecuritySettings.m_password = u"open";
  CGroupOfPageRanges doc;
  doc.FilenameW = u"Cover letter";
  doc.SetPropTitle("Title ö");
  doc.SetOverwriteProps(true);
  doc.SetEmailTo("zoe@example.org");
  CRangeOfPages range;
  range.StartPage = 2;
  range.NumPages = 3;
  range.Calculate();
  doc.Ranges.Add(range);
  c.OutputDocuments.Add(doc);

  EXPECT_EQ(GetDefaultSplitProfilePath(), CStringW()) << "the language table's empty default";
  std::string path = dir / "mine.apr";
  ASSERT_TRUE(SaveSplitProfile(W(path), c));
  EXPECT_EQ(GetDefaultSplitProfilePath(), W(path));

  CSplitCommand loaded;
  // The path is given with blanks before it and a blank and a tab after it. Loading must trim them
  // both to find the file and to remember its path.
  ASSERT_TRUE(LoadSplitProfile(W("  " + path + " \t"), loaded));
  EXPECT_EQ(GetSplitFeatureState().LastSplitProfilePath, W(path)) << "blanks removed";
  // Saving the loaded command again must give the very same bytes, which checks every saved field
  // without naming each one.
  EXPECT_EQ(Written(loaded, dir / "again.apr"), ReadFile(path));
  ASSERT_EQ(loaded.OutputDocuments.GetSize(), 1);
  CStringA title;
  EXPECT_TRUE(loaded.OutputDocuments[0].GetPropTitle(title));
  EXPECT_EQ(title, CStringA("Title ö"));

  // Saving does not create a folder that is absent; it reports failure.
  EXPECT_FALSE(SaveSplitProfile(W(dir / "no folder/x.apr"), c));
}

TEST_F(SplitProfilesTest, UnreadableOrForeignFilesChangeNothing) {
  CSplitCommand c;
  c.SplitMode = SplitModeSeparatorPages;
  c.FilenameSettings.BaseFilename = u"Mine";
  // Taken before any load, as the state that every failed load must leave behind.
  std::string before = Written(c, dir / "before.apr");
  struct Case {
    const char* what;
    const char* file;
    const char* bytes;  // null: no file
  } cases[] = {
      {"missing", "missing.apr", nullptr},
      {"not a settings file", "text.apr", "SplitMode=2\n"},
      {"cut short", "cut.apr", "{\"FolinarCabinet\": 1, \"SplitMode\": "},
  };
  for (const Case& k : cases) {
    std::string path = dir / k.file;
    // A null entry writes nothing, so that the file is really absent.
    if (k.bytes) testsupport::WriteFile(path, k.bytes);
    EXPECT_FALSE(LoadSplitProfile(W(path), c)) << k.what;
    EXPECT_EQ(Written(c, dir / "after.apr"), before) << k.what;
    // The path is remembered even though the load failed; only the command stays as it was.
    EXPECT_EQ(GetSplitFeatureState().LastSplitProfilePath, W(path)) << k.what;
  }
}

TEST_F(SplitProfilesTest, ClearGivesANewCommandsSettings) {
  CSplitCommand c;
  c.SplitMode = SplitModeSeparatorPages;
  c.OutputSettings.EqualPagesNumber = 9;
  c.SecuritySettings.m_passwordProtect = true;
  c.FilenameSettings.BaseFilename = u"Changed";
  c.FilenameSettings.NameParts.SetSize(2);
  c.OutputDocuments.SetSize(2);
  // These documents are held in the shared state and not in the command, yet clearing the command
  // has to empty them too.
  GetSplitFeatureState().ManualOutputDocuments.SetSize(3);
  ClearSplitSettings(c);
  CSplitCommand fresh;
  // Clearing leaves the command in the equal parts mode, so the new command is put in that mode
  // before the two are compared.
  fresh.SplitMode = SplitModeEqualParts;
  EXPECT_EQ(Written(c, dir / "cleared.apr"), Written(fresh, dir / "fresh.apr"));
  EXPECT_EQ(c.FilenameSettings.BaseFilename, CStringW(u"Doc"));
  EXPECT_EQ(GetSplitFeatureState().ManualOutputDocuments.GetSize(), 0);
}

}  // namespace
