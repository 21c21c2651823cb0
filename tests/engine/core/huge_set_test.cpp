/*
 * Checks TxbHugeSet, a bit set over non-negative numbers that Change sets, clears or toggles and
 * Test reads. Max starts at -1 and rises to the highest number any Change has touched, even a
 * clearing one. Only Clear resets it. Numbers above Max read as false, and an unknown operation
 * code changes no bit.
 */
#include "engine/core/huge_set.h"

#include <gtest/gtest.h>

#include <set>

namespace orvane {
namespace {

TEST(TxbHugeSetTest, TestIsFalseAboveMaxAndMaxGrowsWithAnyChange) {
  TxbHugeSet set;
  EXPECT_EQ(-1, set.Max());
  set.Change(5, kHugeSetSet);
  EXPECT_TRUE(set.Test(5));
  // 200000 was never set, so it reads false while it lies above Max.
  EXPECT_FALSE(set.Test(200000));
  set.Change(200000, kHugeSetClear);
  EXPECT_FALSE(set.Test(200000));
  EXPECT_EQ(200000, set.Max());
  set.Change(7, kHugeSetSet);
  EXPECT_EQ(200000, set.Max());
}

TEST(TxbHugeSetTest, BitsAcrossBlocksChangeIndependently) {
  TxbHugeSet set;
  const std::set<int32_t> bits = {0, 7, 8, 131071, 131072, 300001, 2000000};
  for (int32_t n : bits) set.Change(n, kHugeSetSet);
  for (int32_t n : bits) {
    // Each bit's neighbours are probed too, so a change spilling into an adjacent bit, including
    // across 131071 and 131072, would show.
    for (int32_t probe : {n - 1, n, n + 1}) {
      SCOPED_TRACE(probe);
      EXPECT_EQ(bits.count(probe) == 1, set.Test(probe));
    }
  }
  set.Change(131072, kHugeSetToggle);
  set.Change(9, kHugeSetToggle);
  set.Change(8, kHugeSetClear);
  set.Change(7, 3);  // not an operation: no bit changes
  EXPECT_FALSE(set.Test(131072));
  EXPECT_TRUE(set.Test(131071));
  EXPECT_TRUE(set.Test(9));
  EXPECT_FALSE(set.Test(8));
  EXPECT_TRUE(set.Test(7));
}

TEST(TxbHugeSetTest, ClearEmptiesTheSetAndNegativeNumbersAreIgnored) {
  TxbHugeSet set;
  set.Change(3, kHugeSetSet);
  set.Change(400000, kHugeSetSet);
  set.Clear();
  EXPECT_EQ(-1, set.Max());
  set.Change(400000, kHugeSetClear);
  EXPECT_FALSE(set.Test(3));
  EXPECT_FALSE(set.Test(400000));
  // A negative number sets nothing and leaves Max at 400000, which the clearing Change after Clear
  // had raised it to.
  set.Change(-1, kHugeSetSet);
  EXPECT_FALSE(set.Test(-1));
  EXPECT_EQ(400000, set.Max());
}

}  // namespace
}  // namespace orvane
