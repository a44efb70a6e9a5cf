#include "host/services/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace host {
namespace {

std::vector<std::uint32_t> Draw(int seed, int n) {
  Random::InitState(seed);
  std::vector<std::uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(Random::NextUInt());
  return out;
}

TEST(RandomTest, SameSeedSameSequenceAndSeedsDiffer) {
  EXPECT_EQ(Draw(0, 50), Draw(0, 50));
  EXPECT_EQ(Draw(-7, 50), Draw(-7, 50));
  EXPECT_NE(Draw(0, 50), Draw(1, 50));
  // Neighbouring seeds must not give shifted copies of one sequence.
  auto a = Draw(1, 50), b = Draw(2, 50);
  for (int shift = 0; shift < 5; ++shift) EXPECT_NE(std::vector(a.begin() + shift, a.begin() + shift + 40),
                                                    std::vector(b.begin(), b.begin() + 40));
}

TEST(RandomTest, StateCanBeSavedAndRestored) {
  Random::InitState(42);
  Random::NextUInt();
  Random::State saved = Random::GetState();
  std::vector<int> first, again;
  for (int i = 0; i < 20; ++i) first.push_back(Random::Range(0, 1000));
  Random::SetState(saved);
  for (int i = 0; i < 20; ++i) again.push_back(Random::Range(0, 1000));
  EXPECT_EQ(first, again);

  // An all-zero state would be stuck at zero.
  Random::SetState({0, 0, 0, 0});
  EXPECT_NE(Random::GetState(), (Random::State{0, 0, 0, 0}));
  std::uint32_t orAll = 0;
  for (int i = 0; i < 10; ++i) orAll |= Random::NextUInt();
  EXPECT_NE(orAll, 0u);
}

TEST(RandomTest, IntegerRangeIsHalfOpenAndUniform) {
  Random::InitState(0);
  constexpr int kDraws = 100000, kBins = 10;
  int counts[kBins] = {};
  for (int i = 0; i < kDraws; ++i) {
    int r = Random::Range(-3, -3 + kBins);
    ASSERT_GE(r, -3);
    ASSERT_LT(r, -3 + kBins);
    ++counts[r + 3];
  }
  // Chi-squared with 9 degrees of freedom; 27.9 is the 0.1% tail.
  double chi2 = 0.0, expected = double(kDraws) / kBins;
  for (int c : counts) chi2 += (c - expected) * (c - expected) / expected;
  EXPECT_LT(chi2, 27.9);
}

TEST(RandomTest, IntegerRangeEdgeCases) {
  Random::InitState(5);
  EXPECT_EQ(Random::Range(4, 4), 4);   // empty
  EXPECT_EQ(Random::Range(9, 2), 9);   // inverted
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Random::Range(7, 8), 7);
  // The widest range must not overflow.
  bool negative = false, positive = false;
  for (int i = 0; i < 200; ++i) {
    int r = Random::Range(INT_MIN, INT_MAX);
    EXPECT_LT(r, INT_MAX);
    negative |= r < 0;
    positive |= r > 0;
  }
  EXPECT_TRUE(negative && positive);
  // Shuffle-style draws in [0, j] reach both ends.
  bool low = false, high = false;
  for (int i = 0; i < 200; ++i) {
    int r = Random::Range(0, 3);
    low |= r == 0;
    high |= r == 2;
  }
  EXPECT_TRUE(low && high);
}

// A draw takes raw values below the largest multiple of the width and
// rejects the rest; checked against 64-bit arithmetic for widths where the
// rejected share is none, tiny, a third and almost half.
TEST(RandomTest, IntegerRangeRejectsExactlyTheBiasedTop) {
  const std::int64_t widths[] = {1, 2, 3, 1000, 65536, 1431655766, 2147483649LL, 4294967295LL};
  for (std::int64_t w : widths) {
    Random::InitState(11);
    Random::State s = Random::GetState();
    const std::uint64_t keep = (std::uint64_t{1} << 32) / std::uint64_t(w) * std::uint64_t(w);
    for (int i = 0; i < 300; ++i) {
      Random::SetState(s);
      std::uint32_t raw;
      do raw = Random::NextUInt();
      while (raw >= keep);
      const std::int64_t expected = std::int64_t(INT_MIN) + std::int64_t(raw % std::uint64_t(w));
      Random::SetState(s);
      ASSERT_EQ(Random::Range(INT_MIN, int(std::int64_t(INT_MIN) + w)), expected) << "width " << w;
      s = Random::GetState();
    }
  }
}

// The shuffle's draws taken in one loop are the draws one by one and leave
// the generator where they would, for short and long shuffles and where a
// draw is rejected: from the state {0, 0, 7, 2^32 - 1} the second raw value
// is 2^32 - 1, the one value width 3 rejects.
TEST(RandomTest, ShuffleDrawsAreTheDrawsOneByOne) {
  auto expectSame = [](const Random::State& start, int count) {
    Random::SetState(start);
    std::vector<int> expected;
    for (int k = 0; k < count; ++k) expected.push_back(Random::Range(0, k + 2));
    const Random::State end = Random::GetState();
    Random::SetState(start);
    std::vector<int> got(std::size_t(count), -1);
    Random::ShuffleDraws(count, got.data());
    EXPECT_EQ(got, expected) << count << " draws";
    EXPECT_TRUE(Random::GetState() == end) << count << " draws";
  };
  for (int count : {0, 1, 2, 7, 40000}) {
    Random::InitState(count + 3);
    expectSame(Random::GetState(), count);
  }
  Random::State rejecting{};
  rejecting.s2 = 7u;
  rejecting.s3 = UINT32_MAX;
  Random::SetState(rejecting);
  Random::NextUInt();
  ASSERT_EQ(Random::NextUInt(), UINT32_MAX);
  for (int count : {2, 50}) expectSame(rejecting, count);
}

TEST(RandomTest, FloatRangesStayInsideTheirBounds) {
  Random::InitState(11);
  double sum = 0.0;
  constexpr int n = 20000;
  for (int i = 0; i < n; ++i) {
    float v = Random::value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    sum += v;
    float r = Random::Range(-2.5f, 4.0f);
    ASSERT_GE(r, -2.5f);
    ASSERT_LE(r, 4.0f);
    float rev = Random::Range(3.0f, 1.0f);
    ASSERT_GE(rev, 1.0f);
    ASSERT_LE(rev, 3.0f);
  }
  EXPECT_NEAR(sum / n, 0.5, 0.01);
  EXPECT_EQ(Random::Range(2.0f, 2.0f), 2.0f);
}

TEST(RandomTest, RotationsAreUnitAndUniform) {
  Random::InitState(3);
  constexpr int n = 40000;
  double sq[4] = {}, fwd[3] = {};
  for (int i = 0; i < n; ++i) {
    Quat q = Random::rotation();
    ASSERT_NEAR(Quat::Dot(q, q), 1.0f, 1e-5f);
    for (int k = 0; k < 4; ++k) sq[k] += double(q[k]) * q[k];
    Vec3 f = q * Vec3::forward();
    for (int k = 0; k < 3; ++k) fwd[k] += f[k];
  }
  // Uniform on the unit 3-sphere: every component squared averages 1/4, and
  // a rotated axis points nowhere in particular.
  for (double s : sq) EXPECT_NEAR(s / n, 0.25, 0.01);
  for (double f : fwd) EXPECT_NEAR(f / n, 0.0, 0.02);
}

TEST(RandomTest, SpherePointsLieOnOrInsideTheUnitSphere) {
  Random::InitState(8);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_NEAR(Random::onUnitSphere().magnitude(), 1.0f, 1e-5f);
    EXPECT_LE(Random::insideUnitSphere().magnitude(), 1.0f + 1e-5f);
  }
}

}  // namespace
}  // namespace host
