// Vector3Extension, QuaternionExtension and SVColor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/math/QuaternionExtension.h"
#include "engine/math/SVColor.h"
#include "engine/math/SVMath.h"
#include "engine/math/Vector3Extension.h"
#include "host/services/DebugLines.h"
#include "host/services/Random.h"

namespace SV {
namespace {

// The engine's value, slightly above the float nearest 1/sqrt(2).
constexpr float kSqrt1_2 = 0.707107f;

// The row builders clamp with these instead of calling the library: every
// pair of special values must give the library's bits.
TEST(SVMathTest, FmaxAndFminGiveTheLibrarysBits) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Signed zeros, infinities, NaNs of both signs and 1e-40, which is below the smallest normal
  // float.
  const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-40f, -1e-40f, 3.5f, inf, -inf, nan, -nan};
  // Comparing floats with == would take 0 and -0 as equal and a NaN as different from itself, so
  // the bit patterns are compared. Copying the bytes avoids the undefined behaviour of reading a
  // float through an integer pointer.
  auto bits = [](float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  // Called through pointers: the library's answer, not the compiler's own
  // expansion of fmax, which may pick the other zero.
  float (*volatile libraryMax)(float, float) = fmaxf;
  float (*volatile libraryMin)(float, float) = fminf;
  // Both orders of every pair are tried, since the result for (0, -0) may differ in its bits from
  // that for (-0, 0).
  for (float a : values)
    for (float b : values) {
      EXPECT_EQ(bits(SVMath::Fmax(a, b)), bits(libraryMax(a, b))) << a << " " << b;
      EXPECT_EQ(bits(SVMath::Fmin(a, b)), bits(libraryMin(a, b))) << a << " " << b;
    }
}

TEST(Vector3ExtensionTest, ConstantKeepsItsOwnValue) {
#pragma push_macro("M_SQRT1_2")
#undef M_SQRT1_2
  // The maths header may define M_SQRT1_2 as a macro, which would replace the member's name here;
  // hence the undef, with push and pop restoring the macro afterwards. The literal is the float
  // 0.707107f widened to double.
  EXPECT_EQ(static_cast<double>(Vector3Extension::M_SQRT1_2), 0.7071070075035095);
  EXPECT_NE(Vector3Extension::M_SQRT1_2, static_cast<float>(1.0 / std::sqrt(2.0)));
#pragma pop_macro("M_SQRT1_2")
}

TEST(Vector3ExtensionTest, PlaneSpaceOfTheAxesAndTheBranchBoundary) {
  struct Case {
    Vec3 n, p, q;
  };
  const Case cases[] = {
      {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},   // first branch
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},    // second branch
      {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
      {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    // Filled with 9 beforehand so that an output component left unwritten shows up.
    Vec3 p{9, 9, 9}, q{9, 9, 9};
    Vector3Extension::PlaneSpace(c.n, p, q);
    EXPECT_EQ(p, c.p) << c.n.x << "," << c.n.y << "," << c.n.z;
    EXPECT_EQ(q, c.q) << c.n.x << "," << c.n.y << "," << c.n.z;
  }
  // |n.z| exactly at the threshold takes the second branch (p in the x-y
  // plane); just above it, the first (p in the y-z plane).
  Vec3 p, q;
  // All three normals are close to unit length and differ in z alone: at the threshold, one float
  // above it, and at its negative. The last shows that the branch looks at the size of z, not its
  // sign.
  Vector3Extension::PlaneSpace({0.5f, 0.5f, kSqrt1_2}, p, q);
  EXPECT_EQ(p.z, 0.0f);
  EXPECT_NE(p.x, 0.0f);
  Vector3Extension::PlaneSpace({0.5f, 0.5f, std::nextafter(kSqrt1_2, 1.0f)}, p, q);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_NE(p.z, 0.0f);
  Vector3Extension::PlaneSpace({0.5f, 0.5f, -kSqrt1_2}, p, q);
  EXPECT_EQ(p.z, 0.0f);
}

TEST(Vector3ExtensionTest, PlaneSpaceGivesRightHandedOrthonormalBases) {
  host::Random::InitState(4);
  for (int i = 0; i < 1000; ++i) {
    Vec3 n = host::Random::onUnitSphere();
    Vec3 p, q;
    Vector3Extension::PlaneSpace(n, p, q);
    ASSERT_NEAR(p.magnitude(), 1.0f, 1e-5f);
    ASSERT_NEAR(q.magnitude(), 1.0f, 1e-5f);
    ASSERT_NEAR(Vec3::Dot(n, p), 0.0f, 1e-5f);
    ASSERT_NEAR(Vec3::Dot(n, q), 0.0f, 1e-5f);
    ASSERT_NEAR(Vec3::Dot(p, q), 0.0f, 1e-5f);
    // Being perpendicular still allows q to point either way; this fixes the handedness as q = n x
    // p.
    ASSERT_TRUE(host::Approx(q, Vec3::Cross(n, p), 1e-5f));
  }
  // A zero normal has no plane: both outputs stay zero instead of NaN.
  Vec3 p{1, 1, 1}, q{1, 1, 1};
  Vector3Extension::PlaneSpace({0, 0, 0}, p, q);
  EXPECT_EQ(p, Vec3());
  EXPECT_EQ(q, Vec3());
}

TEST(Vector3ExtensionTest, OrientationDerivativeIsHalfTheSpinProduct) {
  // Without spin the derivative is zero in all four components, not the identity quaternion.
  EXPECT_EQ(Vector3Extension::DQfromW({0, 0, 0}, Quat::AngleAxis(30, {1, 2, 3})), Quat(0, 0, 0, 0));
  host::Random::InitState(6);
  for (int i = 0; i < 100; ++i) {
    Vec3 w = host::Random::onUnitSphere() * host::Random::Range(0.0f, 10.0f);
    Quat q = host::Random::rotation();
    // The spin, as a quaternion with w = 0, multiplies from the left. Swapping the factors would
    // treat it as given in the body's own axes.
    Quat expected = Quat(w.x, w.y, w.z, 0) * q;
    Quat dq = Vector3Extension::DQfromW(w, q);
    ASSERT_NEAR(dq.x, 0.5f * expected.x, 1e-5f);
    ASSERT_NEAR(dq.y, 0.5f * expected.y, 1e-5f);
    ASSERT_NEAR(dq.z, 0.5f * expected.z, 1e-5f);
    ASSERT_NEAR(dq.w, 0.5f * expected.w, 1e-5f);
  }
  // Integrating a spin about y for a quarter turn turns the orientation by 90 degrees.
  Quat q = Quat::identity();
  // A quarter turn per second over 1000 steps of 0.001 s makes 90 degrees.
  const Vec3 w{0, Mathf::PI / 2, 0};
  for (int i = 0; i < 1000; ++i) {
    QuaternionExtension::MultiplyAdd(q, Vector3Extension::DQfromW(w, q), 0.001f);
    // MultiplyAdd does not normalise, and the derivative is perpendicular to q, so each step
    // lengthens q slightly. Without this the growth would build up over the loop.
    q.Normalize();
  }
  EXPECT_TRUE(host::Approx(q, Quat::AngleAxis(90, Vec3::up()), 1e-3f));
}

TEST(Vector3ExtensionTest, ValidityAndScaleChecks) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // Infinities count as valid here; NaN is what makes a vector invalid.
  EXPECT_TRUE(Vector3Extension::IsValid({inf, 0, 0}));
  EXPECT_TRUE(Vector3Extension::IsValid({-inf, 1, 2}));
  EXPECT_FALSE(Vector3Extension::IsValid({nan, 0, 0}));
  EXPECT_FALSE(Vector3Extension::IsValid({0, 0, nan}));

  struct Case {
    Vec3 v;
    float eps;
    bool expected;
  };
  const Case cases[] = {
      {{1, 1, 1}, 0.001f, false},     {{1, 1, 1.0005f}, 0.001f, false}, {{1, 1, 1.002f}, 0.001f, true},
      {{0.998f, 1, 1}, 0.001f, true}, {{1, -1, 1}, 0.001f, true},       {{2, 2, 2}, 1.5f, false},
      {{1, 1, 1}, 0.0f, false},
  };
  // A scale counts when some component is further than eps from 1: 1.0005 is within 0.001, 1.002
  // is not. A mirrored -1 is 2 away and counts, while (2, 2, 2) is only 1 away and passes under an
  // eps of 1.5. With eps 0, exact ones still give false.
  for (const Case& c : cases)
    EXPECT_EQ(Vector3Extension::HasScale(c.v, c.eps), c.expected) << c.v.x << "," << c.v.y << "," << c.v.z;
}

TEST(Vector3ExtensionTest, DrawMakesACrossOfThreeDebugLines) {
  host::DebugLines::Clear();
  // The size is half a line's length: 0.5 around x = 1 runs from 0.5 to 1.5.
  Vector3Extension::Draw({1, 2, 3}, 0.5f, SVColor::pink);
  const auto& lines = host::DebugLines::lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].start, Vec3(0.5f, 2, 3));
  EXPECT_EQ(lines[0].end, Vec3(1.5f, 2, 3));
  EXPECT_EQ(lines[1].start, Vec3(1, 1.5f, 3));
  EXPECT_EQ(lines[1].end, Vec3(1, 2.5f, 3));
  EXPECT_EQ(lines[2].start, Vec3(1, 2, 2.5f));
  EXPECT_EQ(lines[2].end, Vec3(1, 2, 3.5f));
  for (const auto& l : lines) EXPECT_EQ(l.color, Color(1, 0.8f, 0.8f, 1));
  host::DebugLines::Clear();
}

TEST(QuaternionExtensionTest, InPlaceAndValueOperations) {
  Quat q{1, 2, 3, 4};
  // Adds the second quaternion times 2, component by component: 1 + 0.5 * 2 = 2, 2 - 2 = 0, 3 + 4
  // = 7 and 4 + 20 = 24.
  QuaternionExtension::MultiplyAdd(q, {0.5f, -1, 2, 10}, 2.0f);
  EXPECT_EQ(q, Quat(2, 0, 7, 24));  // no normalisation
  EXPECT_EQ(QuaternionExtension::xyz(q), Vec3(2, 0, 7));
  QuaternionExtension::invert_xyz(q);
  EXPECT_EQ(q, Quat(-2, -0.0f, -7, 24));
  // Unlike invert_xyz, which changes its argument, transpose returns the result. Both negate x, y
  // and z and keep w.
  EXPECT_EQ(QuaternionExtension::transpose({1, -2, 3, 0.5f}), Quat(-1, 2, -3, 0.5f));

  Quat u = Quat::AngleAxis(70, {1, -2, 0.5f});
  // Negating x, y and z inverts a quaternion only if it has unit length, as this one has.
  EXPECT_TRUE(host::Approx(u * QuaternionExtension::transpose(u), Quat::identity(), 1e-6f));
}

}  // namespace
}  // namespace SV
