// Name parts, renaming rules and naming settings: their cabinet forms with
// the older keys, the clamped kinds, the single-part form, bounded nesting,
// the rule table and the display texts.
#include <gtest/gtest.h>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "common/CabinetAccess.h"
#include "split/FileNaming.h"

namespace {

// Gives each test a new, empty cabinet. The plug-in is loaded first, because the cabinet calls
// belong to the Acrobat API, which a plug-in reaches through function tables set up as it loads.
// Further cabinets that a test makes are its own to destroy.
class FileNamingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    cab = ASCabNew();
  }
  void TearDown() override { ASCabDestroy(cab); }
  ASCab cab = nullptr;
};

// Fills a part with values that differ from the known defaults, such as -4 and 3 where an empty
// cabinet gives 1 and 1, so that a setting lost on the way shows up as a difference. It also
// serves as a used part that a later load has to reset.
CFileNamePart FullPart() {
  CFileNamePart p;
  p.FileConstructionMode = NamePartRule;
  // The coordinates are 16.16 fixed-point numbers: 700 << 16 is 700, and adding 0x8000 makes
  // 200.5. The half and the negative left edge would be lost in a form that keeps only whole or
  // positive numbers.
  p.PageRect = {-(10 << 16), 700 << 16, (200 << 16) + 0x8000, 650 << 16};
  p.StartingNumber = -4;
  p.IncrementBy = 3;
  p.NumPadWithZeroes = 5;
  p.AddSpaceInFront = true;
  p.SearchQuery.Pattern = u"Invoice (\\d+)";
  p.SearchQuery.Description = u"invoices";
  p.SearchQuery.UseFormat = true;
  p.SearchQuery.Format = u"INV-\\1";
  p.SearchQuery.MatchCase = true;
  p.SearchQuery.StopRunningOtherQueries = true;
  p.CustomTextW = u"Ü <title>";
  p.PageNumber = 2;
  // The text form puts a comma between key and value, as in "x,y". A value with a comma of its own
  // therefore tests that only the first comma separates.
  p.LookupTable.m_Map.SetAt(u"4711", u"Kölnisch, Wasser");
  p.LookupTable.SearchAndReplaceBeforeLookup = true;
  p.LookupTable.SearchRegexBeforeLookup = u"^0+";
  p.LookupTable.ReplaceRegexBeforeLookup = u"";
  p.ReplaceMissingValues = true;
  p.MissingValuesText = u"unknown";
  CFileNamePart child;
  child.FileConstructionMode = NamePartCustomText;
  child.CustomTextW = u"child";
  CFileNamePart grandchild;
  grandchild.FileConstructionMode = NamePartLetter;
  // The tree is built from the inside out, so every part is complete when it is added to its
  // parent.
  child.Childs.Add(grandchild);
  p.Childs.Add(child);
  return p;
}

// FirstDifferentSetting gives null when it finds no difference.
void ExpectSamePart(const CFileNamePart& a, const CFileNamePart& b) { EXPECT_EQ(a.FirstDifferentSetting(b), nullptr); }

TEST_F(FileNamingTest, PartRoundTripsWithChildrenAndLookupTable) {
  CFileNamePart part = FullPart();
  ASSERT_TRUE(part.SaveToCab(cab));
  CFileNamePart back;
  ASSERT_TRUE(back.LoadFromCab(cab));
  ExpectSamePart(part, back);
  CStringW value;
  ASSERT_TRUE(back.LookupTable.m_Map.Lookup(u"4711", value));
  EXPECT_EQ(value, CStringW(u"Kölnisch, Wasser")) << "a comma inside a value survives the text form";

  // A copy is deep: changing the copy's child leaves the original alone.
  CFileNamePart copy(part);
  copy.Childs[0].CustomTextW = u"changed";
  copy.LookupTable.m_Map.RemoveAll();
  EXPECT_EQ(part.Childs[0].CustomTextW, CStringW(u"child"));
  EXPECT_EQ(part.LookupTable.m_Map.GetCount(), 1);

  // A part without children writes no "Childs" and reads back none.
  ASCab plain = ASCabNew();
  CFileNamePart leaf;
  ASSERT_TRUE(leaf.SaveToCab(plain));
  EXPECT_FALSE(ASCabKnown(plain, "Childs"));
  // back still has the child from the first load, so this also checks that loading drops old
  // children when the cabinet has none.
  ASSERT_TRUE(back.LoadFromCab(plain));
  EXPECT_EQ(back.Childs.GetSize(), 0);
  ASCabDestroy(plain);
}

TEST_F(FileNamingTest, PartReaderDefaultsOlderKeysAndClampedKinds) {
  struct Case {
    int stored;
    int read;
  } kinds[] = {{12, 0}, {10, 0}, {9, 9}, {-1, -1}, {0, 0}};
  // Only the upper end is limited: 9 is kept, 10 and 12 are read as 0, and -1 passes through
  // unchanged.
  for (const Case& c : kinds) {
    ASCabMakeEmpty(cab);
    ASCabPutInt(cab, "FileConstructionMode", c.stored);
    CFileNamePart p;
    p.LoadFromCab(cab);
    EXPECT_EQ(p.FileConstructionMode, c.read) << c.stored;
  }
  // No "SearchQuery": an empty pattern that is a regular expression.
  ASCabMakeEmpty(cab);
  // Loading starts from a filled part, with UseRegExp turned off as well, so the checks below
  // prove that missing keys put the defaults back instead of leaving the old values.
  CFileNamePart p = FullPart();
  p.SearchQuery.UseRegExp = false;
  ASSERT_TRUE(p.LoadFromCab(cab));
  EXPECT_TRUE(p.SearchQuery.Pattern.IsEmpty());
  EXPECT_TRUE(p.SearchQuery.UseRegExp);
  EXPECT_EQ(p.StartingNumber, 1);
  EXPECT_EQ(p.IncrementBy, 1);
  EXPECT_EQ(p.Childs.GetSize(), 0);
  EXPECT_EQ(p.LookupTable.m_Map.GetCount(), 0);

  // The older narrow custom text and the older lookup sub-cabinet.
  CabPutTextA("CustomText", cab, "narrow é");
  CMapStringToStringW older;
  older.SetAt(u"a", u"b");
  CabPutTextMap("LookupTable", cab, older);
  // Both forms of the table are now in the cabinet, a to b in the sub-cabinet and x to y in the
  // text. Only the first is read; the two are not merged.
  CabPutText("LookupTableText", cab, u"x,y\n");
  ASSERT_TRUE(p.LoadFromCab(cab));
  EXPECT_EQ(p.CustomTextW, CStringW(u"narrow é"));
  CStringW value;
  EXPECT_TRUE(p.LookupTable.m_Map.Lookup(u"a", value));
  EXPECT_FALSE(p.LookupTable.m_Map.Lookup(u"x", value)) << "the older sub-cabinet wins";
  // The narrow "CustomText" is still in the cabinet, so this shows that the wide key wins when
  // both are there.
  CabPutText("CustomTextW", cab, u"wide");
  ASSERT_TRUE(p.LoadFromCab(cab));
  EXPECT_EQ(p.CustomTextW, CStringW(u"wide"));
}

TEST_F(FileNamingTest, NestingIsBoundedAndCountsCannotRunAway) {
  // Rule parts nested far deeper than any dialog makes.
  CFileNamePart deep;
  deep.FileConstructionMode = NamePartRule;
  // Each turn wraps the chain so far in one more part, which makes 40 parent-to-child links after
  // the loop.
  for (int i = 0; i < 40; ++i) {
    CFileNamePart outer;
    outer.FileConstructionMode = NamePartRule;
    outer.Childs.Add(deep);
    deep = outer;
  }
  ASSERT_TRUE(deep.SaveToCab(cab));
  CFileNamePart back;
  ASSERT_TRUE(back.LoadFromCab(cab));
  int levels = 0;
  // Counts links and not parts, following the first child down. The 40 links that were saved come
  // back as kMaxNamePartDepth; the test fixes the result of saving and loading together and not
  // which of the two cuts the chain.
  for (const CFileNamePart* p = &back; p->Childs.GetSize() > 0; p = &p->Childs[0]) ++levels;
  EXPECT_EQ(levels, kMaxNamePartDepth);

  // A count of two billion with one entry reads that entry only, at once.
  ASCabMakeEmpty(cab);
  // The stored count must not steer the reading alone. There is a "FileSuffix0" but no
  // "FileSuffix1", so reading has to end at the first missing entry instead of trying two billion.
  // The count of rules has no entry at all behind it and gives an empty list.
  ASCabPutInt(cab, "NumFileSuffixes", 2000000000);
  ASCab one = ASCabNew();
  ASCabPutInt(one, "FileConstructionMode", NamePartLetter);
  ASCabPutCab(cab, "FileSuffix0", one);
  ASCabPutInt(cab, "NumRenameRules", 2000000000);
  CFileNamingSettings settings;
  ASSERT_TRUE(settings.LoadFromCab(cab));
  ASSERT_EQ(settings.NameParts.GetSize(), 1);
  EXPECT_EQ(settings.NameParts[0].FileConstructionMode, NamePartLetter);
  EXPECT_EQ(settings.RenameRules.GetSize(), 0);
}

TEST_F(FileNamingTest, SettingsRoundTripOlderFormsAndRereading) {
  CFileNamingSettings s;
  // The defaults are checked first, and each of these five settings then gets another value. A
  // load that did nothing could not pass the comparison further down.
  EXPECT_EQ(s.BaseFilename, CStringW(u"Doc"));
  EXPECT_EQ(s.FileAutoPrefix, 1);
  EXPECT_TRUE(s.OverwriteExistingFiles);
  EXPECT_TRUE(s.UseBookmarkTitlesToNameFiles);
  EXPECT_EQ(s.MaxLength, 100);
  s.UseInputFolder = true;
  s.OverwriteExistingFiles = false;
  s.OutputFolder = u"/tmp/Ausgabe ü";
  s.BaseFilename = u"Teil";
  // 16 is the highest prefix that survives loading; 17, tried at the end of this test, is read as
  // 0.
  s.FileAutoPrefix = 16;
  s.CreateFolders = true;
  s.UseParentBookmarkTitles = true;
  s.UseBookmarkTitlesToNameFiles = false;
  s.PageNumber = 3;
  s.TextCase = 2;
  s.MaxLength = 60;
  s.RemoveNonAlphaNumericChars = true;
  s.UseRenamingRules = true;
  CFileRenameRule r;
  r.SetRuleIndex(3);
  s.RenameRules.Add(r);
  s.NameParts.Add(FullPart());
  CFileNamePart letter;
  letter.FileConstructionMode = NamePartLetter;
  s.NameParts.Add(letter);
  ASSERT_TRUE(s.SaveToCab(cab));

  CFileNamingSettings back;
  // Both passes load into the same object, so a reader that appended without clearing would give
  // four parts and two rules the second time.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(back.LoadFromCab(cab));
    ASSERT_EQ(back.NameParts.GetSize(), 2) << "reading twice does not double the lists";
    ASSERT_EQ(back.RenameRules.GetSize(), 1);
  }
  EXPECT_TRUE(back.UseInputFolder);
  EXPECT_FALSE(back.OverwriteExistingFiles);
  EXPECT_EQ(back.OutputFolder, s.OutputFolder);
  EXPECT_EQ(back.BaseFilename, s.BaseFilename);
  EXPECT_EQ(back.FileAutoPrefix, 16);
  EXPECT_TRUE(back.CreateFolders);
  EXPECT_TRUE(back.UseParentBookmarkTitles);
  EXPECT_FALSE(back.UseBookmarkTitlesToNameFiles);
  EXPECT_EQ(back.PageNumber, 3);
  EXPECT_EQ(back.TextCase, 2);
  EXPECT_EQ(back.MaxLength, 60);
  EXPECT_TRUE(back.RemoveNonAlphaNumericChars);
  EXPECT_TRUE(back.UseRenamingRules);
  ExpectSamePart(back.NameParts[0], s.NameParts[0]);
  EXPECT_EQ(back.RenameRules[0].SearchW, CStringW(u"\\s"));
  // The rules apply in order, each to what the one before made.
  CFileRenameRule dedupe;
  dedupe.SetRuleIndex(5);
  back.RenameRules.Add(dedupe);
  // Rule 3 turns each of the two blanks into an underscore, giving "two__blanks", and rule 5 makes
  // one of the pair. In the other order rule 5 would find no underscores yet, and both would
  // remain.
  CStringW text = u"two  blanks";
  EXPECT_TRUE(back.ApplyRenameRules(text));
  EXPECT_EQ(text, CStringW(u"two_blanks"));

  CFileNamePart out;
  // A marker text: after an index outside the list, here one past the two parts and -1, out must
  // still hold it.
  out.CustomTextW = u"untouched";
  EXPECT_FALSE(back.GetNamePart(2, out));
  EXPECT_FALSE(back.GetNamePart(-1, out));
  EXPECT_EQ(out.CustomTextW, CStringW(u"untouched"));
  ASSERT_TRUE(back.GetNamePart(1, out));
  EXPECT_EQ(out.FileConstructionMode, NamePartLetter);

  // Prefix 17 reads 0; the older narrow base name and folder; the older
  // single-part form kept in the settings' own keys.
  ASCabMakeEmpty(cab);
  ASCabPutInt(cab, "FileAutoPrefix", 17);
  // Here the narrow key wins over "BaseFilenameW", the other way round from a part's custom text,
  // where the wide key wins.
  CabPutTextA("BaseFilename", cab, "alt");
  CabPutTextA("OutPutFolder", cab, "/old");
  CabPutText("BaseFilenameW", cab, u"ignored");
  ASCab query = ASCabNew();
  CabPutText("Pattern", query, u"ID\\d+");
  ASCabPutCab(cab, "SearchQuery", query);
  ASCabPutInt(cab, "FileConstructionMode", NamePartTextBySearch);
  // With a count of 0 the list would be empty, yet one part is expected. It is built from the
  // query and the kind stored directly among the settings.
  ASCabPutInt(cab, "NumFileSuffixes", 0);
  ASSERT_TRUE(back.LoadFromCab(cab));
  EXPECT_EQ(back.FileAutoPrefix, 0);
  EXPECT_EQ(back.BaseFilename, CStringW(u"alt"));
  EXPECT_EQ(back.OutputFolder, CStringW(u"/old"));
  ASSERT_EQ(back.NameParts.GetSize(), 1);
  EXPECT_EQ(back.NameParts[0].FileConstructionMode, NamePartTextBySearch);
  EXPECT_EQ(back.NameParts[0].SearchQuery.Pattern, CStringW(u"ID\\d+"));
  // back came in with two rules, overwriting off and a length of 60. That all three are at their
  // defaults again shows that loading resets what the cabinet does not mention.
  EXPECT_EQ(back.RenameRules.GetSize(), 0);
  EXPECT_TRUE(back.OverwriteExistingFiles);
  EXPECT_EQ(back.MaxLength, 100);
}

TEST_F(FileNamingTest, DisplayTexts) {
  EXPECT_EQ(GetFilenamePrefixName(11), CStringW(u"Today's date and time)"));
  // 17 is one past the last known prefix and -1 is below the first, so both ends of the range fall
  // back to the same text.
  EXPECT_EQ(GetFilenamePrefixName(17), CStringW(u"Unknown filename prefix"));
  EXPECT_EQ(GetFilenamePrefixName(-1), CStringW(u"Unknown filename prefix"));
  EXPECT_EQ(GetFilenamePrefixName(0), CStringW(u"None"));
  EXPECT_EQ(GetSeparatorTypeName(7), CStringW(u"Page with keywords from list"));
  EXPECT_EQ(GetSeparatorTypeName(8), CStringW(u"Unknown Separator"));

  CFileNamePart p;
  struct Case {
    int kind;
    const char16_t* wide;
    const char* narrow;
  };
  p.StartingNumber = 5;
  p.IncrementBy = 2;
  // PageNumber counts from 0 while the texts count from 1, so 1 is shown as "page 2".
  p.PageNumber = 1;
  p.CustomTextW = u"x<year>";
  p.SearchQuery.Pattern = u"ID";
  p.LookupTable.m_Map.SetAt(u"a", u"b");
  const Case cases[] = {
      {NamePartNumber, u"Add incrementing number from 5 (increment by 2)", nullptr},
      {NamePartLetter, u"Add auto-incrementing letter", nullptr},
      {NamePartPageRange, u"Add page range", nullptr},
      {NamePartPageLabel, u"Add page label", nullptr},
      {NamePartOriginalFilename, u"Add original filename", nullptr},
      {NamePartTextBySearch, u"Add text by search: ID (from page 2)", nullptr},
      {NamePartCustomText, u"Custom Text: x<year>", nullptr},
      {NamePartRule, u"Rule: ID (from page 2)", nullptr},
      {NamePartLookup, u"Replace ID using lookup table (1 entries)", nullptr},
      {42, u"Unknown", nullptr},
  };
  // One part is used for all rows and only its kind changes. Its other settings are filled in once
  // above, and each description picks out those that matter for its kind.
  for (const Case& c : cases) {
    p.FileConstructionMode = c.kind;
    EXPECT_EQ(p.GetDescriptionW(), CStringW(c.wide)) << c.kind;
    EXPECT_EQ(p.GetDescription(), CStringW(c.wide)) << c.kind;
  }
  p.FileConstructionMode = NamePartTextBySearch;
  p.SearchQuery.UseFormat = true;
  // The two methods agree on every row of the table but differ here: with a custom format the wide
  // text says "use custom format" and the other only "custom format".
  EXPECT_EQ(p.GetDescriptionW(), CStringW(u"Add text by search: ID (from page 2), use custom format"));
  EXPECT_EQ(p.GetDescription(), CStringW(u"Add text by search: ID (from page 2), custom format"));
  p.FileConstructionMode = NamePartRule;
  p.SearchQuery.Description = u"Invoices";
  // A rule's description takes the place of its pattern. The wide text then leaves out the page,
  // while the other one keeps it.
  EXPECT_EQ(p.GetDescriptionW(), CStringW(u"Rule: Invoices"));
  EXPECT_EQ(p.GetDescription(), CStringW(u"Rule: Invoices (from page 2)"));
  p.FileConstructionMode = NamePartTextFromArea;
  p.PageRect = {72 << 16, 100 << 16, 144 << 16, 172 << 16};
  CStringW area = p.GetDescriptionW();
  // Compares only the 22 characters up to the opening bracket, so the way the area itself is
  // written is left open.
  EXPECT_EQ(area.Left(22), CStringW(u"Add text from page 2 ("));
}

}  // namespace
