// The split command and its output settings: the cabinet form written to a
// settings file and read back by another process, partial loads of damaged
// or wrongly typed cabinets, the profile of docs/split-settings.md, the
// pre-split script, and the settings a document names for itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "TextMatch.h"
#include "av/HostApp.h"
#include "common/CabinetAccess.h"
#include "common/HostOwners.h"
#include "document/AcrobatDoc.h"
#include "split/SplitCommand.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

CStringW W(const std::string& s) { return ToWide(CStringA(s.c_str())); }

// A command with every record filled.
void FillCommand(CSplitCommand& c) {
  // The values mostly differ from what a new command or a reader's default would give, so a field
  // lost on the way to the file or back shows up in the comparisons below.
  c.SplitMode = SplitModeSeparatorPages;
  CSecuritySettings& s = c.SecuritySettings;
  s.m_passwordProtect = true;
  // The blanks are there to be trimmed. After a round trip the first password reads "open" and the
  // second "owner ", because only leading spaces and tabs go and the trailing one stays.
  s.m_password = u"   open";
  s.m_permPassword = u"\towner ";
  s.m_canPrint = false;
  s.m_fileMapping.SetAt("out 1.pdf", "pw1");
  s.m_useFileMapping = true;
  s.m_searchRegex = "PW (\\d+)";
  // ASFixed coordinates are 16.16 fixed point, so 1 << 16 is 1.0 and the four values stand for 1,
  // 2, 3 and 4.
  s.m_extractionArea = {1 << 16, 2 << 16, 3 << 16, 4 << 16};

  CFileNamingSettings& n = c.FilenameSettings;
  n.OutputFolder = u"/tmp/out ü";
  n.BaseFilename = u"Teil";
  n.FileAutoPrefix = 14;
  n.UseRenamingRules = true;
  CFileRenameRule rule;
  rule.SetRuleIndex(3);
  n.RenameRules.Add(rule);
  CFileNamePart rulePart;
  rulePart.FileConstructionMode = NamePartRule;
  rulePart.SearchQuery.Pattern = u"Invoice (\\d+)";
  CFileNamePart child;
  child.FileConstructionMode = NamePartLookup;
  child.LookupTable.m_Map.SetAt(u"4711", u"Köln");
  // The comma sits inside a key, which would split the entry in two if the table were ever stored
  // as comma-separated text. The round-trip test looks this key up again.
  child.LookupTable.m_Map.SetAt(u"a,b", u"c");
  // Nesting one part in another makes the round trip cover the recursion as well: the table has to
  // come back at NameParts[0].Childs[0].
  rulePart.Childs.Add(child);
  n.NameParts.Add(rulePart);
  CFileNamePart area;
  area.FileConstructionMode = NamePartTextFromArea;
  area.PageRect = {10 << 16, 20 << 16, 300 << 16, 40 << 16};
  n.NameParts.Add(area);

  CSplitOutputSettings& o = c.OutputSettings;
  o.EqualPagesNumber = 7;
  o.SeparatorType = 2;
  o.SeparatorQuery.Pattern = u"^Page 1 of";
  o.SeparatorQuery.UseRegExp = true;
  o.TextChangeQuery.Description = u"changes";
  // This equals the constructor's value but not the reader's, which gives 1 for a missing key, so
  // reading 100 back proves that the key was in the file.
  o.MaxPagesPerDocument = 100;
  // False for the same reason: a missing key reads as true.
  o.DeleteNonLocalBookmarks = false;
  o.JavaScriptCode = "app.alert('x');";
  o.PreprocessingScript = u"this.info.Title = 'pre';";
  o.ApplyPreprocessingScript = true;
  o.UseDocumentSpecificSettings = true;
  CTextSearchRule r1, r2;
  r1.RegExp = u"ACME";
  r1.Description = u"/profiles/acme.apr";
  r2.RegExp = u"Globex";
  r2.Description = u"/profiles/globex.apr";
  o.DocumentSpecificRules.Add(r1);
  o.DocumentSpecificRules.Add(r2);
  o.WSHCode = "echo done";
  o.ExecuteWHS = true;
  o.CoverDocumentPath = "/covers/front.pdf";
  o.ExcludePages = true;
  // The arguments are a start counted from zero, a number of pages and option bits, so 4, 2 means
  // pages 5 and 6.
  AddPageRange(o.ExcludePageRanges.Ranges, 4, 2, 0);

  CGroupOfPageRanges first;
  first.FilenameW = u"Erste Ausgabe";
  first.TitleW = u"Title ✓";
  AddPageRange(first.Ranges, 0, 3, 0);
  AddPageRange(first.Ranges, 5, 4, 0x01);
  first.Properties.SetAt("docprops:author", "Ann");
  // The two mail properties sit beside an ordinary one so that the test of a document's own
  // profile can see them dropped while "docprops:author" stays.
  first.Properties.SetAt("email:to", "someone@example.com");
  first.Properties.SetAt("email:enable", "yes");
  CGroupOfPageRanges second;
  AddPageRange(second.Ranges, 9, 1, 0x04);
  c.OutputDocuments.Add(first);
  c.OutputDocuments.Add(second);
}

// The command as a settings file: equal files mean equal commands.
std::string AsFile(const CSplitCommand& c, const std::string& path) {
  // EXPECT is used because gtest's ASSERT macros can only return from void functions. A failed
  // save is therefore recorded, and the function still goes on to destroy the cabinet and return
  // whatever the file holds.
  ASCab cab = ASCabNew();
  EXPECT_TRUE(c.SaveToCab(cab));
  EXPECT_TRUE(WriteCabToFile(ToWide(path.c_str()), cab));
  ASCabDestroy(cab);
  return ReadFile(path);
}

class SplitCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test goes on without the plug-in.
    ASSERT_TRUE(LoadPluginInProcess());
    cab = ASCabNew();
  }
  void TearDown() override { ASCabDestroy(cab); }
  ASCab cab = nullptr;
  TempDir dir;
};

// Run by the round-trip test in a process of its own: reads the file named
// by FOLINAR_SPLIT_IN into a new command and writes it to FOLINAR_SPLIT_OUT.
TEST_F(SplitCommandTest, DISABLED_ReadBackInAnotherProcess) {
  // Both variables are null when someone runs the disabled tests by hand, and the assertion below
  // then fails instead of building paths from null pointers.
  const char* in = std::getenv("FOLINAR_SPLIT_IN");
  const char* out = std::getenv("FOLINAR_SPLIT_OUT");
  ASSERT_TRUE(in && out);
  ASCab read = ReadCabFromFile(ToWide(in));
  ASSERT_NE(read, nullptr);
  CSplitCommand c;
  ASSERT_TRUE(c.LoadFromCab(read));
  // The cabinet is destroyed before the command is written out, so the second file can only come
  // from what the command itself holds.
  ASCabDestroy(read);
  AsFile(c, out);
}

TEST_F(SplitCommandTest, EverythingWrittenComesBackInANewProcess) {
  CSplitCommand original;
  FillCommand(original);
  AsFile(original, dir / "command.apr");

  // The program starts itself again. The filter alone would not run a test with the DISABLED_
  // prefix, and the flag alone would run every disabled test, so both are passed.
  auto r = testsupport::Run({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                             "--gtest_filter=SplitCommandTest.DISABLED_ReadBackInAnotherProcess"},
                            {"FOLINAR_SPLIT_IN=" + dir / "command.apr", "FOLINAR_SPLIT_OUT=" + dir / "again.apr"});
  // gtest exits with a non-zero status when an expectation fails, so this also carries over the
  // checks made in the child process.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // What the other process read equals a copy made here; only the leading
  // blanks of the passwords are gone.
  CSplitCommand copy;
  // The log path is not part of the file. Loading leaves "kept" in place, and the comparison of
  // copy.apr with again.apr shows that saving does not write it either, since the child never set
  // it.
  copy.ErrorLogPath = "kept";
  HostCab command(ReadCabFromFile(ToWide((dir / "command.apr").c_str())));
  ASSERT_TRUE(copy.LoadFromCab(command.get()));
  EXPECT_EQ(copy.ErrorLogPath, CStringW(u"kept"));
  EXPECT_EQ(AsFile(copy, dir / "copy.apr"), ReadFile(dir / "again.apr"));
  EXPECT_EQ(copy.SecuritySettings.m_password, CStringW(u"open"));
  EXPECT_EQ(copy.SecuritySettings.m_permPassword, CStringW(u"owner "));
  // The original still has its blanks, so it is given the trimmed passwords by hand. The byte
  // comparison then covers everything else the file stores.
  original.SecuritySettings.m_password = u"open";
  original.SecuritySettings.m_permPassword = u"owner ";
  EXPECT_EQ(AsFile(original, dir / "trimmed.apr"), ReadFile(dir / "again.apr"));

  // Spot checks of what the file carried.
  ASSERT_EQ(copy.OutputDocuments.GetSize(), 2);
  EXPECT_EQ(copy.OutputDocuments[0].Ranges.GetSize(), 2);
  EXPECT_EQ(copy.OutputDocuments[0].TitleW, CStringW(u"Title ✓"));
  // Sizes are asserted rather than expected wherever the next line indexes the array, so that a
  // short array ends the test there.
  ASSERT_EQ(copy.FilenameSettings.NameParts.GetSize(), 2);
  ASSERT_EQ(copy.FilenameSettings.NameParts[0].Childs.GetSize(), 1);
  CStringW value;
  EXPECT_TRUE(copy.FilenameSettings.NameParts[0].Childs[0].LookupTable.m_Map.Lookup(u"a,b", value));
  ASSERT_EQ(copy.OutputSettings.DocumentSpecificRules.GetSize(), 2);
  EXPECT_EQ(copy.OutputSettings.DocumentSpecificRules[1].Description, CStringW(u"/profiles/globex.apr"));
  EXPECT_TRUE(copy.OutputSettings.ExcludePages);
  EXPECT_EQ(copy.OutputSettings.ExcludePageRanges.Ranges.GetSize(), 1);
  EXPECT_EQ(copy.OutputSettings.MaxPagesPerDocument, 100);
  EXPECT_FALSE(copy.OutputSettings.DeleteNonLocalBookmarks);
}

// The damage builds up in one cabinet, so the order of the steps matters. Together they show that
// a load takes the mode first, then the settings, then the documents, and that a failed load keeps
// what it had read up to that point.
TEST_F(SplitCommandTest, PartialLoadsOfDamagedCabinets) {
  CSplitCommand filled;
  FillCommand(filled);
  ASSERT_TRUE(filled.SaveToCab(cab));

  // Split mode 7: stored, then refused; nothing else changes.
  CSplitCommand c;
  ASCabPutInt(cab, "SplitMode", 7);
  EXPECT_FALSE(c.LoadFromCab(cab));
  EXPECT_EQ(c.SplitMode, 7);
  // "Doc" is the name a new command starts with, while the cabinet holds "Teil", so the settings
  // were not reached.
  EXPECT_EQ(c.FilenameSettings.BaseFilename, CStringW(u"Doc"));
  EXPECT_EQ(c.OutputDocuments.GetSize(), 0);

  // No "Settings": the mode is set, the records stay.
  ASCabPutInt(cab, "SplitMode", 1);
  // Detaching hands the settings over whole, so they can be put back further down once an integer
  // has stood in their place.
  ASCab settings = ASCabDetachCab(cab, "Settings");
  CSplitCommand c2;
  EXPECT_FALSE(c2.LoadFromCab(cab));
  EXPECT_EQ(c2.SplitMode, 1);
  EXPECT_EQ(c2.OutputSettings.EqualPagesNumber, 1);
  EXPECT_EQ(c2.OutputDocuments.GetSize(), 0);

  // "Settings" of the wrong type reads as missing.
  ASCabPutInt(cab, "Settings", 1);
  EXPECT_FALSE(c2.LoadFromCab(cab));

  // Settings without "FilenameSettings": security is read, the rest stays,
  // and the command still loads its documents.
  ASCabRemove(settings, "FilenameSettings");
  ASCabPutCab(cab, "Settings", settings);
  CSplitCommand c3;
  EXPECT_TRUE(c3.LoadFromCab(cab));
  // The cabinet forbids printing, so false here means that security is read before the missing
  // record ends the settings.
  EXPECT_FALSE(c3.SecuritySettings.m_canPrint);
  EXPECT_EQ(c3.FilenameSettings.BaseFilename, CStringW(u"Doc"));
  EXPECT_EQ(c3.OutputSettings.EqualPagesNumber, 1);
  EXPECT_EQ(c3.OutputDocuments.GetSize(), 2);
  // The same settings fail when loaded on their own, although LoadFromCab has just succeeded with
  // them. A missing record inside "Settings" does not fail the command, whereas a missing
  // "Settings" does.
  EXPECT_FALSE(c3.LoadSettingsFromCab(settings));

  // Three output documents announced, "Doc1" missing: one is read.
  ASCab doc0 = ASCabDup(ASCabGetCab(cab, "Doc0"));
  // A duplicate is stored because "Doc0" already belongs to this cabinet. "Doc0" and "Doc2" are
  // now present with a gap between them.
  ASCabPutCab(cab, "Doc2", doc0);
  ASCabRemove(cab, "Doc1");
  ASCabPutInt(cab, "NumOutputFiles", 3);
  CSplitCommand c4;
  EXPECT_FALSE(c4.LoadFromCab(cab));
  // One and not two: the reader stops at the gap and does not go on to "Doc2".
  EXPECT_EQ(c4.OutputDocuments.GetSize(), 1);
  // A document that does not load (its range lost its query) fails too.
  ASCab doc1 = ASCabDup(ASCabGetCab(cab, "Doc0"));
  // The range is damaged in a duplicate, which leaves "Doc0" whole and able to load first.
  ASCabRemove(ASCabGetCab(doc1, "Range0"), "Query");
  ASCabPutCab(cab, "Doc1", doc1);
  EXPECT_FALSE(c4.LoadFromCab(cab));
  // This is the second load into c4, and the size is still 1, so the list is emptied before it is
  // filled again.
  EXPECT_EQ(c4.OutputDocuments.GetSize(), 1);

  // A damaged count of output documents stops at the first missing one.
  ASCabPutInt(cab, "NumOutputFiles", 2000000000);
  EXPECT_FALSE(c4.LoadFromCab(cab));
  // Nothing at all: mode 0, refused for want of settings.
  CSplitCommand c5;
  HostCab nothing(ASCabNew());
  EXPECT_FALSE(c5.LoadFromCab(nothing.get()));
  EXPECT_EQ(c5.SplitMode, 0);
}

// The constructor and the reader have different defaults. Loading an empty cabinet over changed
// values shows three outcomes: plain values go to the reader's default, a query keeps its old
// content, and the excluded pages are cleared.
TEST_F(SplitCommandTest, OutputSettingsReadersDefaults) {
  CSplitOutputSettings fresh;
  EXPECT_EQ(fresh.MaxPagesPerDocument, 100);
  EXPECT_EQ(fresh.WSHLanguage, CStringA("VBScript"));
  EXPECT_EQ(fresh.PreprocessingScript,
            CStringW(u"/* This script is going to be executed on the input document prior to splitting */\n"
                     u"/* Please enter Acrobat JavaScript code below */\n"));

  CSplitOutputSettings s;
  s.SeparatorQuery.Pattern = u"kept";
  s.MaxPagesPerDocument = 55;
  s.DeleteNonLocalBookmarks = false;
  s.PreprocessingScript = u"x";
  s.EqualPagesNumber = 9;
  AddPageRange(s.ExcludePageRanges.Ranges, 0, 1, 0);
  ASSERT_TRUE(s.LoadFromCab(cab));
  EXPECT_EQ(s.MaxPagesPerDocument, 1) << "a missing key reads 1, not the constructor's 100";
  EXPECT_TRUE(s.DeleteNonLocalBookmarks);
  EXPECT_EQ(s.SeparatorQuery.Pattern, CStringW(u"kept")) << "a missing query stays as it was";
  EXPECT_EQ(s.PreprocessingScript, fresh.PreprocessingScript);
  EXPECT_EQ(s.EqualPagesNumber, 1);
  EXPECT_EQ(s.BlankImageThreshold, 40);
  EXPECT_EQ(s.MaxAllowedFileSize, 2000000);
  EXPECT_EQ(s.WSHLanguage, CStringA("VBScript"));
  EXPECT_EQ(s.ExcludePageRanges.Ranges.GetSize(), 0) << "the excluded pages are emptied";

  // Wrongly typed entries read as missing ones.
  ASCabPutBool(cab, "MaxPagesPerDocument", true);
  // The value 0 is chosen because it would read as false if integers were accepted for a boolean
  // key. Getting true shows that the type is checked.
  ASCabPutInt(cab, "DeleteNonLocalBookmarks", 0);
  ASCabPutInt(cab, "SeparatorQuery", 3);
  ASCabPutInt(cab, "Profiles", 3);
  ASSERT_TRUE(s.LoadFromCab(cab));
  EXPECT_EQ(s.MaxPagesPerDocument, 1);
  EXPECT_TRUE(s.DeleteNonLocalBookmarks);
  EXPECT_EQ(s.SeparatorQuery.Pattern, CStringW(u"kept"));
  EXPECT_EQ(s.DocumentSpecificRules.GetSize(), 0);

  // "Profiles" of three whose second item is damaged: the first and third.
  CSplitOutputSettings withRules;
  for (const char16_t* path : {u"/p/one.apr", u"/p/two.apr", u"/p/three.apr"}) {
    CTextSearchRule rule;
    rule.RegExp = u"x";
    rule.Description = path;
    withRules.DocumentSpecificRules.Add(rule);
  }
  ASCab saved = ASCabNew();
  ASSERT_TRUE(withRules.SaveToCab(saved));
  // This is the cabinet inside saved and not a copy, so the edits below change what the next load
  // sees, and destroying saved is enough to free both.
  ASCab profiles = ASCabGetCab(saved, "Profiles");
  ASSERT_NE(profiles, nullptr);
  EXPECT_EQ(ASCabGetInt(profiles, "Count", 0), 3);
  ASCabPutInt(profiles, "Item1", 12);
  CSplitOutputSettings back;
  ASSERT_TRUE(back.LoadFromCab(saved));
  // A damaged rule is skipped and the reading goes on, unlike the output documents of a command,
  // where the first bad one ends the load.
  ASSERT_EQ(back.DocumentSpecificRules.GetSize(), 2);
  EXPECT_EQ(back.DocumentSpecificRules[0].Description, CStringW(u"/p/one.apr"));
  EXPECT_EQ(back.DocumentSpecificRules[1].Description, CStringW(u"/p/three.apr"));
  // A count far beyond the items reads only what is there.
  ASCabPutInt(profiles, "Count", 2000000000);
  ASSERT_TRUE(back.LoadFromCab(saved));
  // Still two and not four, as the rules of the earlier load are replaced.
  EXPECT_EQ(back.DocumentSpecificRules.GetSize(), 2);
  ASCabDestroy(saved);
}

TEST_F(SplitCommandTest, TheProfileOfTheDocumentationLoads) {
  std::string doc = ReadFile(testsupport::SourceDir() + "/docs/split-settings.md");
  std::vector<std::string> m;
  // [\s\S] also matches line breaks, and the lazy *? ends at the first closing fence, so m[1] is
  // the first JSON block without its fences.
  ASSERT_TRUE(testsupport::RegexSearch(doc, "```json\n([\\s\\S]*?)```", &m));
  testsupport::WriteFile(dir / "hand.apr", m[1]);
  ASCab read = ReadCabFromFile(ToWide((dir / "hand.apr").c_str()));
  ASSERT_NE(read, nullptr);
  CSplitCommand c;
  EXPECT_TRUE(c.LoadFromCab(read));
  ASCabDestroy(read);
  EXPECT_EQ(c.SplitMode, SplitModePageRanges);
  EXPECT_EQ(c.FilenameSettings.OutputFolder, CStringW(u"/home/zoe/Split"));
  EXPECT_EQ(c.FilenameSettings.FileAutoPrefix, 1);
  ASSERT_EQ(c.FilenameSettings.NameParts.GetSize(), 2);
  EXPECT_EQ(c.FilenameSettings.NameParts[0].CustomTextW, CStringW(u"-part-"));
  EXPECT_EQ(c.FilenameSettings.NameParts[1].NumPadWithZeroes, 3);
  EXPECT_TRUE(c.OutputSettings.TransferBookmarks);
  EXPECT_EQ(c.OutputSettings.MaxPagesPerDocument, 1);
  // -1 has every bit set, which means that nothing is restricted.
  EXPECT_EQ(c.SecuritySettings.GetPermissions(), -1);
  EXPECT_FALSE(c.SecuritySettings.HasSecurity());
  ASSERT_EQ(c.OutputDocuments.GetSize(), 2);
  EXPECT_EQ(c.OutputDocuments[0].TitleW, CStringW(u"Cover letter"));
  EXPECT_EQ(ToNarrow(c.OutputDocuments[1].GetRangeName()), CStringA("From_4_To_6"));
}

TEST_F(SplitCommandTest, PreSplitScriptRunsOnTheDocumentAndLeavesTheFile) {
  std::string pdf = testsupport::MakePdf(dir / "input.pdf", 3);
  std::string bytes = ReadFile(pdf);
  host::SetHostLogPath(dir / "host.log");
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(pdf)));
  CSplitCommand c;
  // If this script ran, its exception would make the call return false, so true proves that it was
  // skipped.
  c.OutputSettings.PreprocessingScript = u"throw new Error('never runs');";
  EXPECT_TRUE(c.RunPreprocessingScript(doc)) << "off: nothing runs";
  c.OutputSettings.ApplyPreprocessingScript = true;
  c.OutputSettings.PreprocessingScript.Empty();
  EXPECT_TRUE(c.RunPreprocessingScript(doc));
  // The page count check fails the script unless "this" is the three-page document opened above.
  c.OutputSettings.PreprocessingScript = u"if (this.numPages != 3) throw 'pages'; this.info.Title = 'Before split';";
  EXPECT_TRUE(c.RunPreprocessingScript(doc));
  CStringW title;
  ASSERT_TRUE(doc.GetInfoText("Title", title));
  EXPECT_EQ(title, CStringW(u"Before split")) << "the script works on the open document";
  c.OutputSettings.PreprocessingScript = u"throw new Error('pre-split check failed');";
  EXPECT_FALSE(c.RunPreprocessingScript(doc));
  EXPECT_NE(ReadFile(dir / "host.log").find("pre-split check failed"), std::string::npos);
  // The log path is set back before the temporary folder that holds the log goes away.
  host::SetHostLogPath("");
  doc.Close();
  EXPECT_EQ(ReadFile(pdf), bytes) << "the file on disk is not changed";
}

TEST_F(SplitCommandTest, ADocumentNamesItsOwnProfileWithoutScriptsOrMail) {
  // The profile the document names: its own method, scripts and mail.
  CSplitCommand profile;
  FillCommand(profile);
  profile.SplitMode = SplitModeEqualParts;
  profile.OutputSettings.EqualPagesNumber = 3;
  AsFile(profile, dir / "profile.apr");
  // The fixture script fills dir with the PDFs opened below. It is given the profile's path, which
  // names_profile.pdf then names.
  auto r = testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/naming_fixtures.py",
                             dir.path(), dir / "profile.apr"});
  ASSERT_EQ(r.status, 0) << r.err;

  CSplitCommand c;
  // The command gets scripts of its own so that keeping them can be told apart from merely
  // clearing those of the profile.
  c.OutputSettings.PreprocessingScript = u"/* mine */";
  c.OutputSettings.WSHCode = "my commands";
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(dir / "names_profile.pdf")));
  EXPECT_TRUE(c.LoadDocumentSpecificSettings(doc));
  EXPECT_EQ(c.SplitMode, SplitModeEqualParts);
  EXPECT_EQ(c.OutputSettings.EqualPagesNumber, 3);
  EXPECT_EQ(c.FilenameSettings.BaseFilename, CStringW(u"Teil"));
  EXPECT_FALSE(c.SecuritySettings.m_canPrint);
  // Scripts stay the command's own; outputs lose their mail fields only.
  EXPECT_FALSE(c.OutputSettings.ApplyPreprocessingScript);
  EXPECT_EQ(c.OutputSettings.PreprocessingScript, CStringW(u"/* mine */"));
  // The command never set this one, so an empty text means that the profile's script did not come
  // in.
  EXPECT_TRUE(c.OutputSettings.JavaScriptCode.IsEmpty());
  EXPECT_FALSE(c.OutputSettings.ExecuteWHS);
  EXPECT_EQ(c.OutputSettings.WSHCode, CStringA("my commands"));
  ASSERT_EQ(c.OutputDocuments.GetSize(), 2);
  CString value;
  EXPECT_FALSE(c.OutputDocuments[0].Properties.Lookup("email:to", value));
  EXPECT_FALSE(c.OutputDocuments[0].Properties.Lookup("email:enable", value));
  EXPECT_TRUE(c.OutputDocuments[0].Properties.Lookup("docprops:author", value));
  EXPECT_TRUE(doc.GetMessageLog().IsEmpty());

  // A profile that is not there: the log line, then the command's own
  // settings (no rule finds the document).
  CSplitCommand own;
  // 4 differs from the 3 in the profile, so a profile loaded by mistake would show. The rule below
  // does point at that good profile, but its text is not in the document.
  own.OutputSettings.EqualPagesNumber = 4;
  CTextSearchRule rule;
  rule.RegExp = u"Nothing like this";
  rule.Description = W(dir / "profile.apr");
  own.OutputSettings.DocumentSpecificRules.Add(rule);
  CAcrobatDoc missing;
  ASSERT_TRUE(missing.Open(W(dir / "missing_profile.pdf")));
  EXPECT_FALSE(own.LoadDocumentSpecificSettings(missing));
  ASSERT_EQ(missing.GetMessageLog().GetSize(), 1);
  EXPECT_EQ(missing.GetMessageLog()[0], CStringW(u"File does not exist. Error loading document-specific settings from: "
                                                 u"/nonexistent/folder/none.apr"));
  EXPECT_EQ(own.OutputSettings.EqualPagesNumber, 4);
  EXPECT_EQ(own.SplitMode, SplitModePageRanges);

  // A document without the entry and without rules keeps the settings.
  CAcrobatDoc plain;
  ASSERT_TRUE(plain.Open(W(dir / "named.pdf")));
  CSplitCommand untouched;
  // The result is false as for the missing profile, but nothing is logged: only a document that
  // names a profile which cannot be loaded gets a message.
  EXPECT_FALSE(untouched.LoadDocumentSpecificSettings(plain));
  EXPECT_TRUE(plain.GetMessageLog().IsEmpty());
}

}  // namespace
