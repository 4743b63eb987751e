// The flat pointer set behind the Cos layer's kept objects and the tree
// walks' entered nodes: members survive every growth of the table, each is
// in once, and clearing empties it.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "pd/PointerSet.h"

namespace {

TEST(PointerSetTest, MembersSurviveGrowthAndAreInOnce) {
  // Heap-like addresses (16 apart, as allocations come) and packed ones
  // (8 apart, as the items of one array), enough for several doublings.
  for (size_t step : {16u, 8u}) {
    std::vector<char> block(20000 * step);
    host::PointerSet<char> set;
    for (size_t i = 0; i < 20000; ++i) EXPECT_TRUE(set.insert(&block[i * step]));
    EXPECT_EQ(set.size(), 20000u);
    for (size_t i = 0; i < 20000; ++i) {
      EXPECT_TRUE(set.contains(&block[i * step]));
      EXPECT_FALSE(set.insert(&block[i * step]));  // in already
    }
    EXPECT_FALSE(set.contains(&block[1]));
    EXPECT_EQ(set.size(), 20000u);
    std::set<char*> visited;
    set.each([&](char* p) { EXPECT_TRUE(visited.insert(p).second); });
    EXPECT_EQ(visited.size(), 20000u);
    set.clear();
    EXPECT_TRUE(set.empty());
    EXPECT_FALSE(set.contains(&block[0]));
    EXPECT_TRUE(set.insert(&block[0]));
  }
}

}  // namespace
