// Text search rules: defaults, copies with their own custom fields and
// expression, settings files (scripts with line breaks and entities,
// custom fields, hand-written files) and page selections resolved.
#include <gtest/gtest.h>

#include <string>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "common/CabinetAccess.h"
#include "document/AcrobatDoc.h"
#include "selection/TextSearchRule.h"

using testsupport::TempDir;

namespace {

// Checks what a search rule holds after a reset, what survives being stored in a cabinet and
// written to disk, who owns the custom fields after a copy, and how a page range is resolved
// against an open document. The fixture loads the plug-in before each test and supplies a
// temporary folder. The settings test saves one rule under a key, sends the cabinet through a file
// and loads it into a second rule, so writing and reading are checked against the values first
// set.
class TextSearchRuleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
  // Consumes the cabinet passed in: it is destroyed once written, so the caller must go on with
  // the returned one and destroy that in the end. Going through the disk brings the file's own
  // encoding into the test.
  ASCab ThroughFile(ASCab cab) {
    std::string path = dir / "rules.cfs";
    EXPECT_TRUE(WriteCabToFile(ToWide(path.c_str()), cab));
    ASCabDestroy(cab);
    return ReadCabFromFile(ToWide(path.c_str()));
  }
  TempDir dir;
};

// Describes the state shared by a new rule and by one whose load found nothing. Regular
// expressions are the one switch among those checked that starts on.
void ExpectReset(const CTextSearchRule& r) {
  EXPECT_TRUE(r.UseRegExp);
  EXPECT_FALSE(r.MatchCase || r.WholeWords || r.CountLineEnds || r.UseArea || r.ExecuteCode || r.StopSearchOnMatch ||
               r.CopyFile);
  EXPECT_TRUE(r.RegExp.IsEmpty() && r.Format.IsEmpty() && r.Description.IsEmpty() && r.ActionCode.IsEmpty());
  EXPECT_EQ(r.UserData, 0);
  EXPECT_EQ(r.PageRange.FirstPage, 0);
  EXPECT_EQ(r.PageRange.LastPage, -1);
  EXPECT_EQ(r.PageRange.PageSubset, 0);
  EXPECT_EQ(r.Area.right, 0);
  EXPECT_FALSE(r.FontFilter.IsEnabled());
  EXPECT_EQ(r.CustomFields, nullptr);
}

TEST_F(TextSearchRuleTest, RoundTripThroughASettingsFile) {
  CTextSearchRule r;
  ExpectReset(r);
  r.MatchCase = r.WholeWords = r.CountLineEnds = true;
  r.UseRegExp = false;
  r.PageRange.PageSelection = 1;
  r.PageRange.FirstPage = 2;
  r.PageRange.LastPage = 4;
  r.PageRange.PageSubset = 2;
  // U+2116 lies outside Latin-1, so a store that narrowed the text to that set would lose it.
  r.RegExp = u"Rechnung \u2116";
  r.Format = u"\\1";
  r.UserData = -7;
  r.Description = u"C:\\profiles\\a.cfg";
  r.FontFilter.MatchFontSize = true;
  r.FontFilter.FontSize = 12;
  // The edges are 16.16 fixed-point numbers: 72 << 16 is 72.0.
  r.Area = ASFixedRect{72 << 16, 10 << 16, 300 << 16, 90 << 16};
  r.UseArea = r.ExecuteCode = r.StopSearchOnMatch = r.CopyFile = true;
  r.ActionCode = u"if (a < b && c)\r\n\tgo(\"&#10;\");\vend";
  r.CopyFolder = u"/tmp/hits";
  r.Suffix = u"_s";
  r.Prefix = u"p_";
  r.CustomFields = ASCabNew();
  ASCabPutInt(r.CustomFields, "Level", 3);

  ASCab cab = ASCabNew();
  ASSERT_TRUE(r.SaveToSubCab("Rule0", cab));
  // The script is stored on one line, with references and entities.
  CStringW stored;
  CabGetText(stored, "ActionCode", ASCabGetCab(cab, "Rule0"), u"");
  EXPECT_EQ(stored.Find(u'\n'), -1);
  EXPECT_NE(stored.Find(u"&#10;"), -1);
  EXPECT_NE(stored.Find(u"&lt;"), -1);
  cab = ThroughFile(cab);
  ASSERT_NE(cab, nullptr);

  CTextSearchRule back;
  ASSERT_TRUE(back.LoadFromSubCab("Rule0", cab));
  EXPECT_TRUE(back.MatchCase && back.WholeWords && back.CountLineEnds);
  EXPECT_FALSE(back.UseRegExp);
  EXPECT_EQ(back.PageRange.PageSelection, 1);
  EXPECT_EQ(back.PageRange.LastPage, 4);
  EXPECT_EQ(back.PageRange.PageSubset, 2);
  EXPECT_EQ(back.RegExp, r.RegExp);
  EXPECT_EQ(back.Format, r.Format);
  EXPECT_EQ(back.UserData, -7);
  EXPECT_EQ(back.Description, r.Description);
  EXPECT_TRUE(back.FontFilter.MatchFontSize);
  EXPECT_EQ(back.Area.left, r.Area.left);
  EXPECT_EQ(back.Area.bottom, r.Area.bottom);
  EXPECT_TRUE(back.UseArea && back.ExecuteCode && back.StopSearchOnMatch && back.CopyFile);
  // Line breaks, "&" and "<" come back; the vertical tab is a space; the
  // literal "&#10;" the script held stays literal.
  EXPECT_EQ(back.ActionCode, CStringW(u"if (a < b && c)\r\n\tgo(\"&#10;\"); end"));
  EXPECT_EQ(back.CopyFolder, r.CopyFolder);
  EXPECT_EQ(back.Suffix, r.Suffix);
  EXPECT_EQ(back.Prefix, r.Prefix);
  ASSERT_NE(back.CustomFields, nullptr);
  EXPECT_EQ(ASCabGetInt(back.CustomFields, "Level", 0), 3);

  // Without custom fields the key goes; loading drops the old ones.
  back.SaveToCab(ASCabGetCab(cab, "Rule0"));
  r.Reset();
  EXPECT_EQ(r.CustomFields, nullptr);
  r.SaveToCab(ASCabGetCab(cab, "Rule0"));
  EXPECT_FALSE(ASCabKnown(ASCabGetCab(cab, "Rule0"), "CustomFields"));
  ASSERT_TRUE(back.LoadFromSubCab("Rule0", cab));
  EXPECT_EQ(back.CustomFields, nullptr);

  // A missing key resets; an empty cabinet reads as a reset rule.
  back.MatchCase = true;
  // The call reports failure and still changes the rule: MatchCase, set just above, is off again
  // afterwards.
  EXPECT_FALSE(back.LoadFromSubCab("Missing", cab));
  ExpectReset(back);
  ASCab empty = ASCabNew();
  back.MatchCase = true;
  // Both switches are moved off their defaults, since a load that skipped absent keys would leave
  // them as they are.
  back.UseRegExp = false;
  ASSERT_TRUE(back.LoadFromCab(empty));
  ExpectReset(back);
  ASCabDestroy(empty);
  ASCabDestroy(cab);
}

// One copy is made by the array and one by the copy constructor, and the source is then deleted,
// so a cabinet shared by pointer would be read after its release. Changing one copy must not show
// in the other.
TEST_F(TextSearchRuleTest, CopiesOwnTheirCustomFieldsAndExpression) {
  auto* original = new CTextSearchRule;
  original->RegExp = u"\\d+";
  original->CustomFields = ASCabNew();
  ASCabPutInt(original->CustomFields, "N", 1);
  // The leading "!" ends up in Negate, and the rest is matched without regard to case.
  ASSERT_TRUE(original->Expression.CompileNoCaseW(u"!abc"));
  CFindTextEntryW hit;
  hit.Page = 3;
  hit.Text = u"42";
  original->Hits.Add(hit);
  original->WorkingList.Add(u"scratch");

  CTextSearchRuleArray rules;
  rules.Add(*original);
  CTextSearchRule copy(*original);
  delete original;  // the copies' cabinets stay intact
  for (const CTextSearchRule* r :
       {static_cast<const CTextSearchRule*>(&rules[0]), static_cast<const CTextSearchRule*>(&copy)}) {
    ASSERT_NE(r->CustomFields, nullptr);
    EXPECT_EQ(ASCabGetInt(r->CustomFields, "N", 0), 1);
    ASSERT_EQ(r->Hits.GetSize(), 1);
    EXPECT_EQ(r->Hits[0].Page, 3);
    // The hit never had an ItemIndex set, so -1 is the entry's default carried along.
    EXPECT_EQ(r->Hits[0].ItemIndex, -1);
    EXPECT_TRUE(r->Expression.IsCompiled());
    EXPECT_TRUE(r->Expression.Negate);
    // "xABCx" contains "abc" once case is ignored, and Negate turns that match into false.
    EXPECT_FALSE(r->Expression.MatchW(u"xABCx", 0));  // the options came along
    // The working list is left out of a copy: the source held one entry.
    EXPECT_EQ(r->WorkingList.GetSize(), 0);
  }
  ASCabPutInt(copy.CustomFields, "N", 2);
  EXPECT_EQ(ASCabGetInt(rules[0].CustomFields, "N", 0), 1);
  copy.Reset();
  EXPECT_EQ(copy.Hits.GetSize(), 1);  // Reset leaves the hits
}

// Resolving writes into the rule's own PageRange. With the default selection the subset of 1
// becomes 0 and pages 0 to 4 are all included; with PageSelection 1 the subset is kept.
TEST_F(TextSearchRuleTest, WholeDocumentSelectionDropsTheSubset) {
  std::string input = testsupport::MakePdf(dir / "five.pdf", 5);
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(ToWide(CStringA(input.c_str()))));
  CTextSearchRule r;
  r.PageRange.PageSubset = 1;
  EXPECT_EQ(r.ResolvePageRange(doc.GetPDDoc()), 1);
  EXPECT_EQ(r.PageRange.PageSubset, 0);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(r.PageRange.ContainsPage(i));

  r.PageRange.PageSelection = 1;
  r.PageRange.FirstPage = 1;
  r.PageRange.LastPage = 3;
  r.PageRange.PageSubset = 1;
  EXPECT_EQ(r.ResolvePageRange(doc.GetPDDoc()), 1);
  EXPECT_EQ(r.PageRange.PageSubset, 1);
  doc.Close();
}

}  // namespace
