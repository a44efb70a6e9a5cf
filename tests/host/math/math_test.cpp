// Quaternions and 4x4 matrices of the host: Euler angles (gimbal lock
// included), look and from-to rotations, interpolation, inverses, TRS and
// the two point transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "host/math/Mat4.h"

namespace host {
namespace {

// Angle in degrees between two rotations, accurate for small angles too
// (Quat::Angle reads anything below ~0.1 degrees as 0).
double AngleBetween(const Quat& a, const Quat& b) {
  Quat d = Quat::Inverse(a) * b;
  double v = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
  return 2.0 * std::atan2(v, std::fabs(double(d.w))) * 180.0 / 3.14159265358979323846;
}

double AngleBetween(const Vec3& a, const Vec3& b) {
  double c = Vec3::Cross(a, b).magnitude(), d = Vec3::Dot(a, b);
  return std::atan2(c, d) * 180.0 / 3.14159265358979323846;
}

bool IsUnit(const Quat& q) { return std::fabs(Quat::Dot(q, q) - 1.0f) < 1e-5f; }

#define EXPECT_VEC(a, b, eps) EXPECT_TRUE(Approx((a), (b), (eps))) << #a << " = (" << (a).x << ", " << (a).y << ", " << (a).z << ")"

// ---- Euler angles ---------------------------------------------------------------

TEST(QuatEulerTest, AppliesZThenXThenYAboutTheWorldAxes) {
  Quat q = Quat::Euler(30, 40, 50);
  Quat composed = Quat::AngleAxis(40, Vec3::up()) * Quat::AngleAxis(30, Vec3::right()) *
                  Quat::AngleAxis(50, Vec3::forward());
  EXPECT_LT(AngleBetween(q, composed), 1e-4);
  EXPECT_EQ(Quat::Euler(Vec3(30, 40, 50)), q);
  // Left-handed, y up: a quarter turn about +y takes +z to +x.
  EXPECT_VEC(Quat::Euler(0, 90, 0) * Vec3::forward(), Vec3(1, 0, 0), 1e-6f);
}

struct EulerCase {
  const char* name;
  Vec3 in;
  Vec3 out;  // what eulerAngles reads back
  // Close to the lock y and z are each less certain than the rotation they make.
  float angleTolerance = 2e-3f;
};
void PrintTo(const EulerCase& c, std::ostream* os) { *os << c.name; }


class EulerRoundTripTest : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerRoundTripTest, ReadsBackAnglesOfTheSameRotation) {
  const EulerCase& c = GetParam();
  Quat q = Quat::Euler(c.in);
  Vec3 e = q.eulerAngles();
  for (float v : {e.x, e.y, e.z}) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 360.0f);
    EXPECT_FALSE(std::signbit(v)) << "no negative zero";
  }
  EXPECT_TRUE(e.x <= 90.0f || e.x >= 270.0f) << e.x;
  EXPECT_VEC(e, c.out, c.angleTolerance);
  EXPECT_LT(AngleBetween(Quat::Euler(e), q), 1e-3) << "(" << e.x << ", " << e.y << ", " << e.z << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EulerRoundTripTest,
    ::testing::Values(EulerCase{"Identity", {0, 0, 0}, {0, 0, 0}},
                      EulerCase{"Plain", {10, 20, 30}, {10, 20, 30}},
                      EulerCase{"NegativeWrap", {-10, -20, -30}, {350, 340, 330}},
                      EulerCase{"BeyondOneTurn", {0, 370, 725}, {0, 10, 5}},
                      // x beyond 90 is read as the equivalent (180 - x, y + 180, z + 180)
                      EulerCase{"XPastTheTop", {100, 0, 0}, {80, 180, 180}},
                      EulerCase{"NearGimbal", {89.95f, 30, 170}, {89.95f, 30, 170}, 0.01f},
                      EulerCase{"NearGimbalBelow", {-89.99f, -165, 30}, {270.01f, 195, 30}, 0.05f},
                      // locked: only y - z (x = 90) or y + z (x = -90) is defined; it all goes to y
                      EulerCase{"GimbalUp", {90, 30, 0}, {90, 30, 0}},
                      EulerCase{"GimbalUpWithRoll", {90, 50, 20}, {90, 30, 0}},
                      EulerCase{"GimbalDown", {-90, 30, 20}, {270, 50, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuatEulerTest, RoundTripStaysExactCloseToTheLock) {
  // Within a tenth of a degree of x = 90 the y and z angles are read from
  // matrix elements scaled by cos(x); float rounding used to lose ~0.1 degrees.
  double worst = 0.0;
  for (float x : {89.0f, 89.9f, 89.92f, 89.95f, 89.99f, 89.999f, 90.0f, -89.95f, -89.999f})
    for (float y = -180.0f; y <= 180.0f; y += 30.0f)
      for (float z = -180.0f; z <= 180.0f; z += 30.0f) {
        Quat q = Quat::Euler(x, y, z);
        worst = std::max(worst, AngleBetween(Quat::Euler(q.eulerAngles()), q));
      }
  EXPECT_LT(worst, 1e-3);
}

// ---- Angle and axis -------------------------------------------------------------

TEST(QuatAngleAxisTest, SmallAnglesAndTheIdentity) {
  float angle = -1.0f;
  Vec3 axis;
  Quat::identity().ToAngleAxis(angle, axis);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(axis, Vec3(1, 0, 0));

  for (float deg : {0.01f, 0.5f, 90.0f, 179.0f}) {
    SCOPED_TRACE(deg);
    Quat::AngleAxis(deg, {0, 3, 4}).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, deg, 1e-4f * std::max(1.0f, deg));
    EXPECT_VEC(axis, Vec3(0, 0.6f, 0.8f), 1e-5f);
  }
  // -q is the same rotation: the angle stays in [0, 180].
  Quat q = Quat::AngleAxis(60, {1, 0, 0});
  Quat{-q.x, -q.y, -q.z, -q.w}.ToAngleAxis(angle, axis);
  EXPECT_NEAR(angle, 60.0f, 1e-4f);
  EXPECT_VEC(axis, Vec3(1, 0, 0), 1e-6f);
}

// ---- Look rotation --------------------------------------------------------------

struct LookCase {
  const char* name;
  Vec3 forward, up;
};
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }


class LookRotationTest : public ::testing::TestWithParam<LookCase> {};

TEST_P(LookRotationTest, ForwardAlongTheDirectionUpTowardsTheHint) {
  const LookCase& c = GetParam();
  Quat q = Quat::LookRotation(c.forward, c.up);
  EXPECT_TRUE(IsUnit(q));
  Vec3 f = q * Vec3::forward(), u = q * Vec3::up(), r = q * Vec3::right();
  EXPECT_VEC(f, c.forward.normalized(), 1e-5f);
  EXPECT_NEAR(Vec3::Dot(u, f), 0.0f, 1e-5f);
  // A proper rotation of the left-handed frame: right = up x forward.
  EXPECT_VEC(Vec3::Cross(u, f), r, 1e-5f);
  if (Vec3::Cross(c.up, c.forward).sqrMagnitude() > 1e-6f) {
    // up lies in the plane of forward and the hint, on the hint's side
    EXPECT_NEAR(Vec3::Dot(Vec3::Cross(c.up, c.forward).normalized(), u), 0.0f, 1e-5f);
    EXPECT_GT(Vec3::Dot(u, c.up), 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LookRotationTest,
    ::testing::Values(LookCase{"Ahead", {0, 0, 1}, {0, 1, 0}}, LookCase{"Behind", {0, 0, -1}, {0, 1, 0}},
                      LookCase{"Right", {1, 0, 0}, {0, 1, 0}}, LookCase{"Left", {-1, 0, 0}, {0, 1, 0}},
                      LookCase{"Diagonal", {1, -2, 3}, {0, 1, 0}},
                      LookCase{"UpNotPerpendicular", {1, 0, 1}, {0.3f, 1, 0.5f}},
                      LookCase{"LongVectors", {0, 0, 50}, {0, 20, 0}},
                      LookCase{"UpsideDown", {0, 0, 1}, {0, -1, 0}},
                      LookCase{"StraightUp", {0, 1, 0}, {0, 1, 0}},
                      LookCase{"StraightDown", {0, -3, 0}, {0, 1, 0}},
                      LookCase{"HintAlongForward", {1, 0, 0}, {2, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuatLookRotationTest, ZeroForwardGivesTheIdentity) {
  EXPECT_EQ(Quat::LookRotation(Vec3::zero()), Quat::identity());
  EXPECT_EQ(Quat::LookRotation({0, 0, 1e-6f}), Quat::identity());
}

// ---- From-to rotation -----------------------------------------------------------

struct FromToCase {
  const char* name;
  Vec3 from, to;
};
void PrintTo(const FromToCase& c, std::ostream* os) { *os << c.name; }


class FromToRotationTest : public ::testing::TestWithParam<FromToCase> {};

TEST_P(FromToRotationTest, ShortestTurnThatTakesFromOntoTo) {
  const FromToCase& c = GetParam();
  Quat q = Quat::FromToRotation(c.from, c.to);
  EXPECT_TRUE(IsUnit(q));
  EXPECT_VEC(q * c.from.normalized(), c.to.normalized(), 1e-5f);
  // The shortest turn is by the angle between the two vectors.
  EXPECT_NEAR(AngleBetween(q, Quat::identity()), AngleBetween(c.from, c.to), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FromToRotationTest,
    ::testing::Values(FromToCase{"QuarterTurn", {1, 0, 0}, {0, 1, 0}}, FromToCase{"Same", {1, 2, 3}, {2, 4, 6}},
                      FromToCase{"Obtuse", {1, 0, 0}, {-1, 1, 0.5f}},
                      FromToCase{"OppositeX", {1, 0, 0}, {-1, 0, 0}},
                      FromToCase{"OppositeY", {0, 1, 0}, {0, -1, 0}},
                      FromToCase{"OppositeZ", {0, 0, -2}, {0, 0, 5}},
                      FromToCase{"OppositeSkewed", {1, 2, 3}, {-1, -2, -3}},
                      FromToCase{"OppositeScaled", {-3, 0.5f, 2}, {9, -1.5f, -6}},
                      FromToCase{"NearlyOpposite", {1, 0, 0}, {-1, 1e-4f, 0}},
                      FromToCase{"NearlyOppositeSkewed", {0.3f, -0.4f, 0.5f}, {-0.3f, 0.4001f, -0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuatFromToRotationTest, ZeroVectorsGiveTheIdentity) {
  EXPECT_EQ(Quat::FromToRotation(Vec3::zero(), {1, 0, 0}), Quat::identity());
  EXPECT_EQ(Quat::FromToRotation({1, 0, 0}, {0, 1e-6f, 0}), Quat::identity());
}

// ---- Interpolation --------------------------------------------------------------

TEST(QuatSlerpTest, TurnsAtAConstantRateTheShortWay) {
  Quat a = Quat::AngleAxis(10, Vec3::up()), b = Quat::AngleAxis(100, Vec3::up());
  EXPECT_LT(AngleBetween(Quat::Slerp(a, b, 0.0f), a), 1e-4);
  EXPECT_LT(AngleBetween(Quat::Slerp(a, b, 1.0f), b), 1e-4);
  for (float t : {0.25f, 0.5f, 0.9f}) {
    SCOPED_TRACE(t);
    Quat s = Quat::Slerp(a, b, t);
    EXPECT_TRUE(IsUnit(s));
    EXPECT_LT(AngleBetween(s, Quat::AngleAxis(10 + 90 * t, Vec3::up())), 1e-3);
  }
  // t is clamped; the unclamped form carries on along the same arc.
  EXPECT_LT(AngleBetween(Quat::Slerp(a, b, 2.0f), b), 1e-4);
  EXPECT_LT(AngleBetween(Quat::Slerp(a, b, -1.0f), a), 1e-4);
  EXPECT_LT(AngleBetween(Quat::SlerpUnclamped(a, b, 1.5f), Quat::AngleAxis(145, Vec3::up())), 1e-3);

  // 170 and -170 degrees are 20 degrees apart, through 180.
  Quat p = Quat::AngleAxis(170, Vec3::up()), m = Quat::AngleAxis(-170, Vec3::up());
  EXPECT_LT(AngleBetween(Quat::Slerp(p, m, 0.5f), Quat::AngleAxis(180, Vec3::up())), 1e-3);
  // -q names the same rotation as q.
  Quat negB{-b.x, -b.y, -b.z, -b.w};
  EXPECT_LT(AngleBetween(Quat::Slerp(a, negB, 0.5f), Quat::AngleAxis(55, Vec3::up())), 1e-3);
  // Nearly equal rotations (the linear path) stay unit length and in between.
  Quat n = Quat::AngleAxis(10.5f, Vec3::up());
  Quat mid = Quat::Slerp(a, n, 0.5f);
  EXPECT_TRUE(IsUnit(mid));
  EXPECT_LT(AngleBetween(mid, Quat::AngleAxis(10.25f, Vec3::up())), 1e-3);
  EXPECT_EQ(Quat::Slerp(a, a, 0.3f), a);
}

// ---- Matrices -------------------------------------------------------------------

struct TrsCase {
  const char* name;
  Vec3 t;
  Vec3 euler;
  Vec3 s;
};
void PrintTo(const TrsCase& c, std::ostream* os) { *os << c.name; }


class TrsTest : public ::testing::TestWithParam<TrsCase> {};

TEST_P(TrsTest, ScalesThenRotatesThenTranslates) {
  const TrsCase& c = GetParam();
  Quat q = Quat::Euler(c.euler);
  Mat4 m = Mat4::TRS(c.t, q, c.s);
  EXPECT_TRUE(Approx(m, Mat4::Translate(c.t) * Mat4::Rotate(q) * Mat4::Scale(c.s), 1e-5f));
  Vec3 p{0.5f, -2, 3};
  EXPECT_VEC(m.MultiplyPoint3x4(p), c.t + q * Vec3::Scale(c.s, p), 1e-4f);
  EXPECT_VEC(m.MultiplyPoint(p), m.MultiplyPoint3x4(p), 1e-5f);  // affine: no division
  EXPECT_VEC(m.MultiplyVector(p), q * Vec3::Scale(c.s, p), 1e-4f);
  EXPECT_NEAR(m.determinant(), c.s.x * c.s.y * c.s.z, 1e-4f);
  // The rotation's columns are the rotated unit axes.
  Mat4 r = Mat4::Rotate(q);
  Vec4 col = r.GetColumn(1);
  EXPECT_VEC(Vec3(col.x, col.y, col.z), q * Vec3::up(), 1e-6f);

  // Inverse: the inverse parts in reverse order.
  Mat4 inv = m.inverse();
  Mat4 expected = Mat4::Scale({1 / c.s.x, 1 / c.s.y, 1 / c.s.z}) * Mat4::Rotate(Quat::Inverse(q)) * Mat4::Translate(-c.t);
  EXPECT_TRUE(Approx(inv, expected, 1e-4f));
  EXPECT_TRUE(Approx(m * inv, Mat4::identity(), 1e-5f));
  EXPECT_TRUE(Approx(inv * m, Mat4::identity(), 1e-5f));
  EXPECT_VEC(inv.MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrsTest,
                         ::testing::Values(TrsCase{"Identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
                                           TrsCase{"Translated", {1, -2, 3}, {0, 0, 0}, {1, 1, 1}},
                                           TrsCase{"Rotated", {0, 0, 0}, {30, 60, 90}, {1, 1, 1}},
                                           TrsCase{"NonUniform", {4, 5, -6}, {10, -20, 170}, {2, 0.5f, 3}},
                                           TrsCase{"Mirrored", {0, 1, 0}, {0, 45, 0}, {-1, 1, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mat4Test, InverseOfAGeneralAndOfASingularMatrix) {
  Mat4 g;
  const float values[4][4] = {{2, 1, 0, 3}, {0, -1, 4, 1}, {5, 0, 1, -2}, {0.5f, 2, 0, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) g(i, j) = values[i][j];
  EXPECT_TRUE(Approx(g * g.inverse(), Mat4::identity(), 1e-5f));
  EXPECT_TRUE(Approx(g.inverse().inverse(), g, 1e-4f));
  EXPECT_TRUE(Approx(g.transpose().inverse(), g.inverse().transpose(), 1e-5f));

  // A scale of zero on one axis cannot be undone: the zero matrix.
  Mat4 flat = Mat4::TRS({1, 2, 3}, Quat::Euler(0, 30, 0), {1, 0, 1});
  EXPECT_EQ(flat.determinant(), 0.0f);
  EXPECT_EQ(flat.inverse(), Mat4::zero());
}

TEST(Mat4Test, MultiplyPointDividesByWMultiplyPoint3x4IgnoresTheLastRow) {
  // View space looks down -z; the near and far planes land on -1 and +1.
  Mat4 p = Mat4::Perspective(60, 16.0f / 9.0f, 0.5f, 100.0f);
  EXPECT_NEAR(p.MultiplyPoint({0, 0, -0.5f}).z, -1.0f, 1e-5f);
  EXPECT_NEAR(p.MultiplyPoint({0, 0, -100}).z, 1.0f, 1e-4f);
  // The top edge of the view at distance 2: y = 2 tan(30 degrees).
  EXPECT_NEAR(p.MultiplyPoint({0, 2 * std::tan(30 * Mathf::Deg2Rad), -2}).y, 1.0f, 1e-5f);
  // Without the division the same point keeps the camera-distance factor.
  Vec3 undivided = p.MultiplyPoint3x4({0, 2 * std::tan(30 * Mathf::Deg2Rad), -2});
  EXPECT_NEAR(undivided.y, 2.0f, 1e-5f);
  EXPECT_TRUE(Approx(p * p.inverse(), Mat4::identity(), 1e-4f));
}

TEST(Vec3Test, NormalisingAlmostNothingGivesZero) {
  EXPECT_EQ(Vec3(1e-5f, 0, 0).normalized(), Vec3::zero());
  EXPECT_EQ(Vec3(0, -6e-6f, 8e-6f).normalized(), Vec3::zero());  // length exactly 1e-5
  EXPECT_VEC(Vec3(0, 2e-5f, 0).normalized(), Vec3(0, 1, 0), 1e-6f);
  EXPECT_VEC(Vec3(3, 0, -4).normalized(), Vec3(0.6f, 0, -0.8f), 1e-6f);
}

}  // namespace
}  // namespace host
