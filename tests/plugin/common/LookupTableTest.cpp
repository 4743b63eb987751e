// The lookup table's text form and lookup on the examples users type: the
// value keeps its blanks, a comma in a key survives the round trip, and the
// pre-lookup rewrite of a key.
#include <gtest/gtest.h>

#include "common/LookupTable.h"

namespace {

TEST(LookupTableEntries, TypedExamplesReadAsWritten) {
  CLookupTable table;
  table.SetText(
      u"456-33-3456, JOHN DOE\r\n234-44-1234, MARY SMITH\nno comma here\n"
      u"a&#44;b,first\na&#44;b,second\n");
  EXPECT_EQ(table.m_Map.GetCount(), 3);
  struct Case {
    const char16_t* key;
    bool found;
    const char16_t* value;
  } cases[] = {
      {u"456-33-3456", true, u" JOHN DOE"},  // the blank after the comma stays
      {u"234-44-1234", true, u" MARY SMITH"}, {u"a,b", true, u"second"},
      {u"no comma here", false, u""},         {u"4563334 56", false, u""},
  };
  for (const Case& c : cases) {
    CStringW value;
    EXPECT_EQ(table.Lookup(c.key, value), c.found) << ToNarrow(CStringW(c.key)).GetString();
    EXPECT_EQ(value, CStringW(c.value));
  }
  CStringW text;
  table.GetSortedText(text);
  EXPECT_EQ(text, CStringW(u"234-44-1234, MARY SMITH\n456-33-3456, JOHN DOE\na&#44;b,second\n"));

  // Keys stored without hyphens, looked up with them.
  CLookupTable plain;
  plain.SetText(u"456333456,JOHN DOE\n");
  plain.SearchAndReplaceBeforeLookup = true;
  plain.SearchRegexBeforeLookup = u"-";
  CStringW value;
  EXPECT_TRUE(plain.Lookup(u"456-33-3456", value));
  EXPECT_EQ(value, CStringW(u"JOHN DOE"));
}

}  // namespace
