#include "engine/core/CollisionTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

namespace SV {
namespace {

TEST(CollisionTable, PairIsHandledOncePerTickInEitherOrder) {
  CollisionTable t;
  t.Reset(100);
  EXPECT_EQ(t.Get(3, 7), 0);
  t.Set(3, 7, 12);
  EXPECT_EQ(t.Get(3, 7), 12);
  EXPECT_EQ(t.Get(7, 3), 12);
  EXPECT_EQ(t.Get(3, 8), 0);
  // The next tick's stamp makes every earlier one read as empty.
  t.Set(1, 2, 13);
  EXPECT_EQ(t.Get(3, 7), 0);
  EXPECT_EQ(t.Get(2, 1), 13);
}

TEST(CollisionTable, HoldsEveryPairOfABusyTickAcrossGrowth) {
  CollisionTable t;
  t.Reset(20000);
  const int stamp = 5;
  // About 100k pairs in one tick, far more than the initial slots.
  for (int a = 0; a < 20000; a += 2)
    for (int k = 1; k <= 10; ++k) t.Set(a, (a + k * 7) % 20000, stamp);
  for (int a = 0; a < 20000; a += 2)
    for (int k = 1; k <= 10; ++k) ASSERT_EQ(t.Get((a + k * 7) % 20000, a), stamp) << a << " " << k;
  EXPECT_EQ(t.Get(1, 3), 0);
  // Storage follows the pairs seen, not the square of the ids.
  EXPECT_LT(t.capacity(), std::size_t(20000) * 20);
}

TEST(CollisionTable, ResetAndABackwardsStampForgetEverything) {
  CollisionTable t;
  t.Reset(100);
  t.Set(1, 2, 10);
  t.Reset(150);
  EXPECT_EQ(t.Get(1, 2), 0);
  EXPECT_EQ(t.side(), 150);
  t.Set(1, 2, 10);
  t.Set(4, 5, 11);
  // The tick counter was set back by hand: stamp 10 must not revive the old slot.
  t.Set(6, 7, 10);
  EXPECT_EQ(t.Get(1, 2), 0);
  EXPECT_EQ(t.Get(6, 7), 10);
}

// The world's check: the first report of a pair in a tick claims it, every
// later one (either order, right after or after other pairs) is refused.
TEST(CollisionTable, ClaimTakesEachPairOncePerTick) {
  CollisionTable t;
  t.Reset(3000);
  EXPECT_TRUE(t.Claim(3, 7, 2));
  EXPECT_FALSE(t.Claim(7, 3, 2));  // the second report, straight after
  EXPECT_TRUE(t.Claim(1, 2, 2));
  EXPECT_FALSE(t.Claim(3, 7, 2));  // after another pair
  EXPECT_EQ(t.Get(7, 3), 2);
  EXPECT_TRUE(t.Claim(3, 7, 3));   // the next tick
  EXPECT_FALSE(t.Claim(3, 7, 3));
  EXPECT_EQ(t.Get(1, 2), 0);
  t.Reset(3000);
  EXPECT_TRUE(t.Claim(3, 7, 3));   // a reset forgets the last claim too
  // Across growth every pair is claimed exactly once.
  int claimed = 0;
  for (int round = 0; round < 2; ++round)
    for (int a = 0; a < 3000; ++a)
      for (int k = 1; k <= 4; ++k) claimed += t.Claim(a, (a + k * 11) % 3000, 4) ? 1 : 0;
  EXPECT_EQ(claimed, 3000 * 4);
}

// Ticks of very different sizes, pairs asked again out of order and in either
// order, against a plain set: every answer of the filter, the scans and the
// hash table made on demand (and brought up to date between look-ups) agrees.
TEST(CollisionTable, AgreesWithAPlainSetOverTicksOfEverySize) {
  CollisionTable t;
  t.Reset(5000);
  std::uint32_t seed = 99;
  auto next = [&](int n) {
    seed = seed * 1664525u + 1013904223u;
    return int((seed >> 8) % std::uint32_t(n));
  };
  const int sizes[] = {10, 3000, 40, 0, 12000, 12000, 5, 800};
  int stamp = 2;
  for (int pairs : sizes) {
    std::set<std::pair<int, int>> held;
    auto has = [&](int a, int b) { return held.count({std::min(a, b), std::max(a, b)}) > 0; };
    for (int k = 0; k < pairs; ++k) {
      // Mostly new pairs, now and then one of this tick again, or a second report.
      const int a = next(5000), b = next(5000);
      ASSERT_EQ(t.Get(a, b) == stamp, has(a, b)) << stamp << " " << k;
      ASSERT_EQ(t.Claim(b, a, stamp), !has(a, b)) << stamp << " " << k;
      held.insert({std::min(a, b), std::max(a, b)});
      if (k % 7 == 0 && !held.empty()) {
        const auto& again = *held.begin();
        ASSERT_FALSE(t.Claim(again.second, again.first, stamp));
      }
    }
    for (int k = 0; k < 2000; ++k) {
      const int a = next(5000), b = next(5000);
      ASSERT_EQ(t.Get(b, a) == stamp, has(a, b)) << stamp << " " << k;
    }
    stamp += 1;
  }
}

}  // namespace
}  // namespace SV
