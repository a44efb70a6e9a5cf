#include "engine/core/QuickStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/services/Random.h"

namespace SV {
namespace {

BodyInfo UnitBody(float invMass = 1.0f) {
  BodyInfo b;
  b.invMass = invMass;
  b.invI = Mat4::identity();
  return b;
}

Constraint Row(Vec3 J1l, float rhs, int b1 = 0, int b2 = -1) {
  Constraint r;
  r.J1l = J1l;
  r.rhs = rhs;
  r.b1 = b1;
  r.b2 = b2;
  return r;
}

TEST(QuickStepTest, ProductsFollowTheRowsBodies) {
  std::vector<BodyInfo> binfo = {UnitBody(2.0f), UnitBody(0.5f)};
  binfo[0].tmp1l = Vec3{1, 2, 3};
  binfo[0].tmp1a = Vec3{0, 0, 1};
  binfo[1].tmp1l = Vec3{4, 0, 0};
  binfo[1].invI = Mat4::Scale(Vec3{2, 3, 4});

  std::vector<Constraint> J(2);
  J[0] = Row(Vec3{1, 0, 0}, 0, 0, 1);
  J[0].J1a = Vec3{0, 0, 2};
  J[0].J2l = Vec3{-1, 0, 0};
  J[0].J2a = Vec3{1, 1, 1};
  J[1] = Row(Vec3{0, 1, 0}, 0, 1, -1);  // a row to the world on body 1
  J[1].J2l = Vec3{9, 9, 9};             // must be ignored: no second body

  multiply_J(2, J, binfo);
  EXPECT_FLOAT_EQ(J[0].rhs, 1 + 2 - 4);  // J1l.tmp1l + J1a.tmp1a + J2l.tmp1l
  EXPECT_FLOAT_EQ(J[1].rhs, 0);          // body 1's tmp1l.y

  compute_invM_JT(2, J, 2, binfo);
  EXPECT_EQ(J[0].iMJ.J1l, (Vec3{2, 0, 0}));
  EXPECT_EQ(J[0].iMJ.J1a, (Vec3{0, 0, 2}));
  EXPECT_EQ(J[0].iMJ.J2l, (Vec3{-0.5f, 0, 0}));
  EXPECT_EQ(J[0].iMJ.J2a, (Vec3{2, 3, 4}));
  EXPECT_EQ(J[1].iMJ.J1l, (Vec3{0, 0.5f, 0}));

  J[0].lambda = 2;
  J[1].lambda = -1;
  binfo[0].cforcel = Vec3{7, 7, 7};  // cleared first
  multiply_invM_JT(2, J, 2, binfo);
  EXPECT_EQ(binfo[0].cforcel, (Vec3{4, 0, 0}));
  EXPECT_EQ(binfo[0].cforcea, (Vec3{0, 0, 4}));
  EXPECT_EQ(binfo[1].cforcel, (Vec3{-1, -0.5f, 0}));
  EXPECT_EQ(binfo[1].cforcea, (Vec3{4, 6, 8}));
}

TEST(QuickStepTest, SingleEqualityRowConvergesToItsExactMultiplier) {
  std::vector<BodyInfo> binfo = {UnitBody(0.5f)};
  std::vector<Constraint> J = {Row(Vec3{0, 1, 0}, 3.0f)};
  J[0].cfm = 0.1f;
  QuickStepParameters qs;
  SOR_LCP_Managed(1, J, 1, binfo, qs);
  // (J M^-1 J^T + cfm) lambda = rhs
  EXPECT_NEAR(J[0].lambda, 3.0f / (0.5f + 0.1f), 1e-4f);
  EXPECT_NEAR(binfo[0].cforcel.y, 0.5f * J[0].lambda, 1e-4f);
  EXPECT_EQ(J[0].Copy.J1l, (Vec3{0, 1, 0}));  // unscaled Jacobian kept
}

TEST(QuickStepTest, ZeroIterationsLeaveMultipliersAtZero) {
  std::vector<BodyInfo> binfo = {UnitBody()};
  std::vector<Constraint> J = {Row(Vec3{0, 1, 0}, 5.0f)};
  QuickStepParameters qs;
  qs.num_iterations = 0;
  SOR_LCP_Managed(1, J, 1, binfo, qs);
  EXPECT_EQ(J[0].lambda, 0.0f);
  EXPECT_EQ(binfo[0].cforcel, Vec3{});
  EXPECT_EQ(binfo[0].cforcea, Vec3{});
}

// A contact-like pair: row 0 pushes along y (lo 0), rows 1 and 2 are friction
// along x and z bounded by mu times row 0's multiplier.
struct FrictionCase {
  const char* name;
  float normalRhs;
  float tangentRhs;
  float mu;
};

TEST(QuickStepTest, FrictionNeverExceedsMuTimesNormalMultiplier) {
  const FrictionCase cases[] = {
      {"sliding hard", 2.0f, 50.0f, 0.5f},
      {"sliding backwards", 2.0f, -50.0f, 0.3f},
      {"sticking", 10.0f, 0.5f, 1.0f},
      {"separating", -4.0f, 20.0f, 0.8f},
  };
  for (const FrictionCase& c : cases) {
    SCOPED_TRACE(c.name);
    host::Random::InitState(0);
    std::vector<BodyInfo> binfo = {UnitBody()};
    std::vector<Constraint> J = {Row(Vec3{0, 1, 0}, c.normalRhs), Row(Vec3{1, 0, 0}, c.tangentRhs),
                                 Row(Vec3{0, 0, 1}, c.tangentRhs)};
    J[0].lo = 0;
    for (int i : {1, 2}) {
      J[i].findex = 0;
      J[i].hi = c.mu;
      J[i].lo = -c.mu;
    }
    QuickStepParameters qs;
    SOR_LCP_Managed(3, J, 1, binfo, qs);

    float normal = J[0].lambda;
    EXPECT_GE(normal, 0.0f);
    for (int i : {1, 2}) {
      EXPECT_LE(std::fabs(J[i].lambda), c.mu * normal + 1e-5f);
      EXPECT_EQ(J[i].Copy.hi, c.mu);  // the coefficient survives the sweeps
    }
    if (c.normalRhs <= 0) {
      EXPECT_EQ(normal, 0.0f);
      EXPECT_EQ(J[1].lambda, 0.0f);  // no normal force, no friction
    } else if (std::fabs(c.tangentRhs) > c.mu * c.normalRhs) {
      EXPECT_NEAR(std::fabs(J[1].lambda), c.mu * normal, 1e-4f);  // saturated
    } else {
      EXPECT_NEAR(J[1].lambda, c.tangentRhs, 1e-3f);  // static friction holds
    }
  }
}

TEST(QuickStepTest, ClampedAndFixedRowsStayInTheirBounds) {
  std::vector<BodyInfo> binfo = {UnitBody()};
  std::vector<Constraint> J = {Row(Vec3{0, 1, 0}, 5.0f), Row(Vec3{1, 0, 0}, -5.0f)};
  J[0].lo = J[0].hi = 0;  // held at zero
  J[1].lo = -1;
  J[1].hi = 1;
  QuickStepParameters qs;
  SOR_LCP_Managed(2, J, 1, binfo, qs);
  EXPECT_EQ(J[0].lambda, 0.0f);
  EXPECT_EQ(J[1].lambda, -1.0f);
}

TEST(QuickStepTest, DegenerateRowSpreadsNaNToItsBody) {
  std::vector<BodyInfo> binfo = {UnitBody(), UnitBody()};
  std::vector<Constraint> J = {Row(Vec3{}, 1.0f, 0), Row(Vec3{0, 1, 0}, 1.0f, 1)};
  QuickStepParameters qs;
  SOR_LCP_Managed(2, J, 2, binfo, qs);
  EXPECT_TRUE(std::isnan(J[0].lambda));
  EXPECT_TRUE(std::isnan(binfo[0].cforcel.x));
  EXPECT_FALSE(std::isnan(binfo[1].cforcel.y));  // an unrelated body is untouched
}

// Rows from the joints start at lambda 0: their starting accelerations are
// those of multiply_invM_JT, bit for bit, also where a Jacobian holds an
// infinity or a NaN (its bodies start at NaN, the others at +0).
TEST(QuickStepTest, RowsFromJointsStartAtTheAccelerationsOfZeroMultipliers) {
  const float inf = INFINITY, nan = std::nanf("");
  std::vector<BodyInfo> binfo = {UnitBody(), UnitBody(0.5f), UnitBody(2.0f), UnitBody()};
  std::vector<Constraint> J = {Row(Vec3{1, -1, 0}, 0, 0, 1), Row(Vec3{0, inf, 0}, 0, 1, 2), Row(Vec3{0, 0, -2}, 0, 2),
                               Row(Vec3{nan, 1, 0}, 0, 3), Row(Vec3{0, 1, 0}, 0, 0)};
  for (Constraint& r : J) r.J1a = Vec3{0.5f, -0.25f, 0};
  std::vector<Constraint> ref = J;
  std::vector<BodyInfo> expected = binfo;
  compute_invM_JT(5, ref, 4, expected);
  multiply_invM_JT(5, ref, 4, expected);
  SweepWork work;
  QuickStepParameters qs;
  StartIslandRows(5, 4, binfo, work);
  PrepareIslandRows(J, 0, binfo, 50.0f, qs, work);
  auto bits = [](const Vec3& v) {
    std::uint32_t b[3];
    std::memcpy(b, &v, sizeof b);
    return std::vector<std::uint32_t>(b, b + 3);
  };
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(bits(binfo[std::size_t(i)].cforcel), bits(expected[std::size_t(i)].cforcel)) << "body " << i;
    EXPECT_EQ(bits(binfo[std::size_t(i)].cforcea), bits(expected[std::size_t(i)].cforcea)) << "body " << i;
  }
  EXPECT_TRUE(std::isnan(binfo[1].cforcel.y));
  EXPECT_TRUE(std::isnan(binfo[3].cforcel.x));
  EXPECT_EQ(bits(binfo[0].cforcel), bits(Vec3{}));
}

// The row shuffle draws only from the generator it is handed: a generator
// that always answers the low end swaps every row with the first one, once
// per eight sweeps.
int draws = 0;
int AlwaysLowest(int minInclusive, int) {
  draws += 1;
  return minInclusive;
}

TEST(QuickStepTest, ShuffleDrawsFromTheGivenGenerator) {
  std::vector<BodyInfo> binfo = {UnitBody()};
  std::vector<Constraint> J = {Row(Vec3{1, 0, 0}, 1), Row(Vec3{0, 1, 0}, 1), Row(Vec3{0, 0, 1}, 1), Row(Vec3{1, 1, 0}, 1)};
  QuickStepParameters qs;
  qs.num_iterations = 9;  // shuffles before sweeps 0 and 8
  const host::Random::State shared = host::Random::GetState();
  draws = 0;
  SOR_LCP_Managed(4, J, 1, binfo, qs, &AlwaysLowest);
  EXPECT_EQ(draws, 2 * 3);
  EXPECT_TRUE(host::Random::GetState() == shared);  // the shared generator was not touched
  // [0 1 2 3] -> [3 0 1 2] -> [2 3 0 1]
  const int expected[] = {2, 3, 0, 1};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(J[std::size_t(k)].order, expected[k]) << k;
}

}  // namespace
}  // namespace SV
