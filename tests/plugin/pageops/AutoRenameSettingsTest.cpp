// The auto-rename settings: cabinet keys, defaults and reading rules, the
// round trip through a ".docren" profile read by another process, and the
// description the watch folder shows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "common/CabinetAccess.h"
#include "pageops/AutoRenameSettings.h"

namespace {

// Checks how auto-rename settings are stored, read back and described, with each test starting
// once the plug-in has loaded into the process. One record with its options set is saved to a
// profile, and the same test binary is started again to read it and compare it field by field. The
// other tests build cabinets by hand to pin the reading rules, and compare the description as one
// exact text. FullSettings has to return equal values on every call, since parent and child each
// build their own copy of it.
class AutoRenameSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
};

// Takes whole points; the shift by 16 moves them into the integer half of a 16.16 fixed number, so
// 72 becomes 4718592.
ASFixedRect Rect(int l, int t, int r, int b) { return ASFixedRect{l << 16, t << 16, r << 16, b << 16}; }

// Every kind of component once, a rule component with two children (one
// of them a custom text with a quote and non-Latin letters), a lookup with
// its pre-lookup step, two rules and every option away from its default.
CAutoRenameSettings FullSettings() {
  CAutoRenameSettings s;
  // Relies on the kinds being consecutive values from NamePartNumber to NamePartLookup. A kind
  // added after NamePartLookup is not covered until this bound moves.
  for (int kind = NamePartNumber; kind <= NamePartLookup; ++kind) {
    CFileNamePart part;
    part.FileConstructionMode = kind;
    // Derived from the kind so that neighbouring parts differ, and parts that swap places in the
    // file are noticed.
    part.StartingNumber = 7 + kind;
    part.IncrementBy = 3;
    part.NumPadWithZeroes = kind % 4;
    part.AddSpaceInFront = kind % 2 == 1;
    part.PageNumber = kind;
    if (kind == NamePartTextFromArea) part.PageRect = Rect(72, 700, 300, 650);
    if (kind == NamePartTextBySearch) {
      part.SearchQuery.Pattern = u"INV-[0-9]+";
      part.SearchQuery.UseFormat = true;
      part.SearchQuery.Format = u"#####";
    }
    if (kind == NamePartCustomText) part.CustomTextW = u"Rechnung \u00e4\u6f22 'q'";
    if (kind == NamePartRule) {
      part.SearchQuery.Pattern = u"Order: (\\d+)";
      part.SearchQuery.Description = u"Order number";
      CFileNamePart child;
      child.FileConstructionMode = NamePartCustomText;
      child.CustomTextW = u"child \"one\"";
      part.Childs.Add(child);
      child.FileConstructionMode = NamePartPageLabel;
      child.CustomTextW.Empty();
      child.PageNumber = 2;
      part.Childs.Add(child);
    }
    if (kind == NamePartLookup) {
      part.SearchQuery.Pattern = u"\\d{3}-\\d{2}-\\d{4}";
      // The entity &#44; is a comma inside a value; a bare comma already separates key from value
      // on these lines.
      part.LookupTable.SetText(u"456333456,JOHN DOE\n234-44-1234, MARY&#44; SMITH\n");
      part.LookupTable.SearchAndReplaceBeforeLookup = true;
      part.LookupTable.SearchRegexBeforeLookup = u"-";
      part.LookupTable.ReplaceRegexBeforeLookup = u"";
      part.ReplaceMissingValues = true;
      part.MissingValuesText = u"UNKNOWN";
    }
    s.NameParts.Add(part);
  }
  CFileRenameRule rule;
  // This rule is chosen by index and the next is spelled out by hand, so both ways of filling a
  // rule go through the file.
  rule.SetRuleIndex(2);
  s.RenameRules.Add(rule);
  CFileRenameRule custom;
  custom.SearchW = u"(\\d+)";
  custom.ReplaceW = u"n\\1";
  custom.UseRegex = true;
  s.RenameRules.Add(custom);
  s.TextCase = 3;
  s.OverwriteExisting = true;
  s.MaxFilename = 77;
  s.UseReplaceRules = true;
  s.ExecuteScript = true;
  // Double quotes and a CR LF pair have to survive the text form of the profile unchanged.
  s.Script = u"echo \"$OUTPUTDOCUMENT\" >> log\r\ncp \"$INPUTDOCUMENT\" /tmp/x";
  s.OutputFolder = u"/tmp/renamed \u00fc";
  s.MoveOnSuccess = true;
  return s;
}

// Collects what failed instead of stopping, so the child process can say
// it in its exit output.
void ExpectSameParts(const CFileNamePartArray& a, const CFileNamePartArray& b) {
  // Stops before b is indexed past its end. A fatal check returns from this call only, so the
  // caller carries on with its next comparison.
  ASSERT_EQ(a.GetSize(), b.GetSize());
  for (INT_PTR i = 0; i < a.GetSize(); ++i) {
    // Traces stack up through the recursion, so a failure in a child part names the index of its
    // parent as well.
    SCOPED_TRACE(i);
    const CFileNamePart& x = a[i];
    const CFileNamePart& y = b[i];
    EXPECT_EQ(x.FileConstructionMode, y.FileConstructionMode);
    EXPECT_EQ(x.PageRect.left, y.PageRect.left);
    EXPECT_EQ(x.PageRect.top, y.PageRect.top);
    EXPECT_EQ(x.PageRect.right, y.PageRect.right);
    EXPECT_EQ(x.PageRect.bottom, y.PageRect.bottom);
    EXPECT_EQ(x.StartingNumber, y.StartingNumber);
    EXPECT_EQ(x.IncrementBy, y.IncrementBy);
    EXPECT_EQ(x.NumPadWithZeroes, y.NumPadWithZeroes);
    EXPECT_EQ(x.AddSpaceInFront, y.AddSpaceInFront);
    EXPECT_EQ(x.PageNumber, y.PageNumber);
    EXPECT_EQ(x.CustomTextW, y.CustomTextW);
    EXPECT_EQ(x.SearchQuery.Pattern, y.SearchQuery.Pattern);
    EXPECT_EQ(x.SearchQuery.Description, y.SearchQuery.Description);
    EXPECT_EQ(x.SearchQuery.Format, y.SearchQuery.Format);
    EXPECT_EQ(x.SearchQuery.UseFormat, y.SearchQuery.UseFormat);
    // The tables are compared by the text each one writes out, not by how it holds its entries.
    CStringW tx, ty;
    x.LookupTable.GetSortedText(tx);
    y.LookupTable.GetSortedText(ty);
    EXPECT_EQ(tx, ty);
    EXPECT_EQ(x.LookupTable.SearchAndReplaceBeforeLookup, y.LookupTable.SearchAndReplaceBeforeLookup);
    EXPECT_EQ(x.LookupTable.SearchRegexBeforeLookup, y.LookupTable.SearchRegexBeforeLookup);
    EXPECT_EQ(x.LookupTable.ReplaceRegexBeforeLookup, y.LookupTable.ReplaceRegexBeforeLookup);
    EXPECT_EQ(x.ReplaceMissingValues, y.ReplaceMissingValues);
    EXPECT_EQ(x.MissingValuesText, y.MissingValuesText);
    // Ends at parts without children, where both sizes are 0 and the loop does not run.
    ExpectSameParts(x.Childs, y.Childs);
  }
}

// A setting added to the record has to be added here and in FullSettings, or its loss in a round
// trip goes unnoticed.
void ExpectSame(const CAutoRenameSettings& a, const CAutoRenameSettings& b) {
  EXPECT_EQ(a.TextCase, b.TextCase);
  EXPECT_EQ(a.OverwriteExisting, b.OverwriteExisting);
  EXPECT_EQ(a.MaxFilename, b.MaxFilename);
  EXPECT_EQ(a.UseReplaceRules, b.UseReplaceRules);
  EXPECT_EQ(a.ExecuteScript, b.ExecuteScript);
  EXPECT_EQ(a.Script, b.Script);
  EXPECT_EQ(a.OutputFolder, b.OutputFolder);
  EXPECT_EQ(a.MoveOnSuccess, b.MoveOnSuccess);
  ASSERT_EQ(a.RenameRules.GetSize(), b.RenameRules.GetSize());
  for (INT_PTR i = 0; i < a.RenameRules.GetSize(); ++i) {
    EXPECT_EQ(a.RenameRules[i].SearchW, b.RenameRules[i].SearchW);
    EXPECT_EQ(a.RenameRules[i].ReplaceW, b.RenameRules[i].ReplaceW);
    EXPECT_EQ(a.RenameRules[i].UseRegex, b.RenameRules[i].UseRegex);
    EXPECT_EQ(a.RenameRules[i].RuleIndex, b.RenameRules[i].RuleIndex);
  }
  ExpectSameParts(a.NameParts, b.NameParts);
}

// A second process does the reading, so nothing the writer still holds in memory can make the
// values match.
TEST_F(AutoRenameSettingsTest, AProfileReadByAnotherProcessEqualsTheOriginal) {
  // The variable marks the child. It compares and returns here; without this branch it would start
  // a further child of its own, and so on without end.
  if (const char* path = std::getenv("FOLINAR_RENAME_PROFILE_CHILD")) {
    CAutoRenameSettings loaded;
    ASSERT_TRUE(loaded.LoadFromFile(ToWide(CStringA(path))));
    ExpectSame(FullSettings(), loaded);
    return;
  }
  testsupport::TempDir dir;
  std::string profile = dir / "mine.docren";
  ASSERT_TRUE(FullSettings().SaveToFile(ToWide(CStringA(profile.c_str()))));
  // On Linux /proc/self/exe is the running test binary. The filter spells out this test's full
  // name and has to follow when the test is renamed.
  auto child = testsupport::Run(
      {"/proc/self/exe", "--gtest_filter=AutoRenameSettingsTest.AProfileReadByAnotherProcessEqualsTheOriginal"},
      {"FOLINAR_RENAME_PROFILE_CHILD=" + profile});
  EXPECT_EQ(child.status, 0) << child.out << child.err;
  // By default Google Test also exits with 0 when the filter matches nothing, so the status alone
  // does not prove that the child ran the test.
  EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
  // The stored form carries the wide folder only.
  std::string text = testsupport::ReadFile(profile);
  EXPECT_NE(text.find("\"OutputFolderW\""), std::string::npos);
  // The closing quote matters: without it the search would also hit "OutputFolderW".
  EXPECT_EQ(text.find("\"OutputFolder\""), std::string::npos);
}

TEST_F(AutoRenameSettingsTest, ReadingFollowsTheKeysDefaultsAndGaps) {
  CAutoRenameSettings fresh;
  EXPECT_EQ(fresh.MaxFilename, 120);

  ASCab cab = ASCabNew();
  CabPutHostString(cab, "OutputFolder", "/narrow/wins");
  CabPutText("OutputFolderW", cab, u"/wide/loses");
  ASCabPutInt(cab, "NumRenameRules", 3);
  // Rule1 is left out although the count says 3: a gap among the rules is skipped and the third
  // rule still arrives, as the second entry.
  for (int i : {0, 2}) {
    CFileRenameRule rule;
    rule.SearchW = i == 0 ? u"first" : u"third";
    ASCab sub = ASCabNew();
    rule.SaveToCab(sub);
    ASCabPutCab(cab, i == 0 ? "Rule0" : "Rule2", sub);
  }
  // NamePart2 is left out. Components are stored without a count here, and reading ends at the
  // first gap, so NamePart3 is not picked up and two remain.
  for (const char* key : {"NamePart0", "NamePart1", "NamePart3"}) {
    CFileNamePart part;
    part.FileConstructionMode = NamePartCustomText;
    part.CustomTextW = ToWide(CStringA(key));
    ASCab sub = ASCabNew();
    part.SaveToCab(sub);
    ASCabPutCab(cab, key, sub);
  }
  CAutoRenameSettings s;
  EXPECT_TRUE(s.LoadFromCab(cab));
  EXPECT_EQ(s.OutputFolder, CStringW(u"/narrow/wins"));
  // The cabinet has no MaxFilename, and reading then sets 100, not the 120 of a fresh record.
  EXPECT_EQ(s.MaxFilename, 100);
  ASSERT_EQ(s.RenameRules.GetSize(), 2);
  EXPECT_EQ(s.RenameRules[0].SearchW, CStringW(u"first"));
  EXPECT_EQ(s.RenameRules[1].SearchW, CStringW(u"third"));
  ASSERT_EQ(s.NameParts.GetSize(), 2);
  EXPECT_EQ(s.NameParts[1].CustomTextW, CStringW(u"NamePart1"));

  // Saving drops the narrow key and keeps the value under the wide one.
  s.SaveToCab(cab);
  EXPECT_FALSE(ASCabKnown(cab, "OutputFolder"));
  CAutoRenameSettings again;
  again.LoadFromCab(cab);
  // The save went over the used cabinet, so the old Rule2 and NamePart3 must not add a third rule
  // or component on reading.
  ExpectSame(s, again);

  // No first component: false, the rest still read.
  ASCab empty = ASCabNew();
  ASCabPutInt(empty, "MaxFilename", 40);
  // A count with no rules behind it has to give an empty list, not two billion blank rules.
  ASCabPutInt(empty, "NumRenameRules", 2000000000);
  CAutoRenameSettings none;
  EXPECT_FALSE(none.LoadFromCab(empty));
  EXPECT_EQ(none.MaxFilename, 40);
  EXPECT_EQ(none.RenameRules.GetSize(), 0);
  ASCabDestroy(empty);
  ASCabDestroy(cab);

  // A file that is no cabinet leaves the record as it was.
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "bad.docren", "not a settings file");
  CAutoRenameSettings kept;
  EXPECT_FALSE(kept.LoadFromFile(ToWide(CStringA((dir / "bad.docren").c_str()))));
  // 120 shows the record was not touched; reading an empty cabinet into it would have left 100.
  EXPECT_EQ(kept.MaxFilename, 120);
}

TEST_F(AutoRenameSettingsTest, DescriptionListsComponentsAndRulesOnce) {
  CAutoRenameSettings s;
  CFileNamePart text;
  text.FileConstructionMode = NamePartCustomText;
  text.CustomTextW = u"Invoice";
  s.NameParts.Add(text);
  CFileRenameRule a, b;
  a.SetRuleIndex(0);
  b.SetRuleIndex(2);
  s.RenameRules.Add(a);
  s.RenameRules.Add(b);
  // The rules are listed even though their use is switched off.
  s.UseReplaceRules = false;
  CStringW out;
  EXPECT_TRUE(DescribeRenameSettings(s, out));
  CStringW expected =
      u"Settings Description:\n"
      u"Maximum file name length: 120 (characters)\n"
      u"Number of filenaming components: 1\n"
      u"   1: Custom Text: Invoice\n"
      u"Number of search and replace rules: 2\n";
  // The rule's own wording comes from GetDescription, so only the indent, the numbering from 1 and
  // the line ends are pinned here.
  expected += CStringW(u"   1: ") + a.GetDescription() + u"\n";
  expected += CStringW(u"   2: ") + b.GetDescription() + u"\n";
  EXPECT_EQ(out, expected);
}

}  // namespace
