/*
 * Takes `CKeywordTree` through its cycle: keywords are added, `Build` makes them searchable, and
 * `Search` fills an array with the matches, overlapping ones included. `Search` returns false
 * before `Build` and after `Clear`, but true on a built tree even when nothing matches. `Clear`
 * keeps the keywords for the next `Build`, while `Empty` drops them. `Found` flattens matches to
 * text and end position so that whole results can be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "selection/KeywordTree.h"

namespace {

// `End` is the index of the last UTF-16 unit: "hers" fills 2 to 5 in "ushers", giving `hers@5`.
std::vector<std::string> Found(const CSearchMatchArray& m) {
  std::vector<std::string> out;
  for (INT_PTR i = 0; i < m.GetSize(); ++i)
    out.push_back(std::string(ToNarrow(m[i].Text).GetString()) + "@" + std::to_string(m[i].End));
  return out;
}

TEST(KeywordTreeTest, FindsEveryOccurrenceInOnePass) {
  int he = 1, she = 2, his = 3, hers = 4;
  CKeywordTree tree;
  CSearchMatchArray matches;
  tree.AddKeyword(u"he", &he);
  EXPECT_FALSE(tree.Search(u"ushers", matches));  // not built yet
  EXPECT_EQ(matches.GetSize(), 0);
  tree.AddKeyword(u"she", &she);
  tree.AddKeyword(u"his", &his);
  tree.AddKeyword(u"hers", nullptr);
  tree.AddKeyword(u"hers", &hers);  // the later value wins
  tree.AddKeyword(u"", &he);        // never found
  tree.Build();
  struct Case {
    const char16_t* text;
    std::vector<std::string> found;  // sorted: longest first, then by end
  } cases[] = {
      {u"ushers", {"hers@5", "she@3", "he@3"}},
      {u"xyz", {}},
      {u"hhis", {"his@3"}},
      {u"sheqhe", {"she@2", "he@2", "he@5"}},  // "q" sends the search back to the root
      {u"", {}},
  };
  for (const auto& c : cases) {
    // The same array serves every case, so a search must replace the earlier matches.
    ASSERT_TRUE(tree.Search(c.text, matches));
    SortSearchMatches(matches);
    EXPECT_EQ(Found(matches), c.found) << ToNarrow(CStringW(c.text)).GetString();
  }
  ASSERT_TRUE(tree.Search(u"ushers", matches));
  SortSearchMatches(matches);
  EXPECT_EQ(matches[0].Value, &hers);
  EXPECT_EQ(matches[0].Length, 4);

  CKeywordTree overlap;
  overlap.AddKeyword(u"aa", nullptr);
  overlap.AddKeyword(u"\U0001F600", nullptr);
  overlap.Build();
  // The emoji is a surrogate pair at indexes 5 and 6, hence `@6`.
  ASSERT_TRUE(overlap.Search(u"aaaa \U0001F600", matches));
  EXPECT_EQ(Found(matches), (std::vector<std::string>{"aa@1", "aa@2", "aa@3", "\xf0\x9f\x98\x80@6"}));

  overlap.Clear();
  EXPECT_FALSE(overlap.Search(u"aa", matches));
  overlap.Build();  // the keywords stayed
  ASSERT_TRUE(overlap.Search(u"aa", matches));
  EXPECT_EQ(matches.GetSize(), 1);
  overlap.Empty();
  overlap.Build();
  ASSERT_TRUE(overlap.Search(u"aa", matches));
  EXPECT_EQ(matches.GetSize(), 0);

  // A very long keyword builds and goes without deep recursion.
  CKeywordTree deep;
  deep.AddKeyword(CStringW(std::u16string(200000, u'k')), nullptr);
  deep.Build();
  ASSERT_TRUE(deep.Search(CStringW(std::u16string(200001, u'k')), matches));
  // 200000 letters fit into 200001 at two offsets.
  EXPECT_EQ(matches.GetSize(), 2);
}

}  // namespace
