// SVMath and Matrix4x4Extension.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Matrix4x4Extension.h"
#include "engine/math/SVMath.h"
#include "host/services/Random.h"

namespace SV {
namespace {

// A matrix with distinct values everywhere, signs mixed.
Mat4 Sample() {
  Mat4 m;
  // Element n = 4*i + j holds n + 1, negated when n is odd, so the first row reads 1, -2, 3, -4
  // and the last ends in -16. A swapped index or a lost sign therefore changes the value a test
  // reads.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.m[i][j] = ((i * 4 + j) % 2 ? -1.0f : 1.0f) * (1.0f + i * 4 + j);
  return m;
}

TEST(SVMathTest, ConstantsAndUnitAxes) {
  EXPECT_EQ(SVMath::SMALL, 0.001f);
  EXPECT_EQ(SVMath::VERYSMALL, 1e-9f);
  // Two to the power -23 is the gap between 1 and the next larger float. The constants are
  // compared exactly, with no tolerance.
  EXPECT_EQ(SVMath::Epsilon, std::ldexp(1.0f, -23));
  EXPECT_EQ(SVMath::UnitX, Vec3(1, 0, 0));
  EXPECT_EQ(SVMath::UnitY, Vec3(0, 1, 0));
  EXPECT_EQ(SVMath::UnitZ, Vec3(0, 0, 1));
}

TEST(SVMathTest, AbsolutesTouchOnlyTheVectorOrThe3x3Block) {
  EXPECT_EQ(SVMath::Abs3({-1, 2, -0.0f}), Vec3(1, 2, 0));
  const Mat4 m = Sample();
  const Mat4 a = SVMath::Abs3x3(m);
  // The border must keep its signs: m[0][1] = -2 turns into 2, while m[0][3] = -4 in the last
  // column stays -4.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_EQ(a.m[i][j], i < 3 && j < 3 ? std::fabs(m.m[i][j]) : m.m[i][j]) << i << "," << j;
}

TEST(Matrix4x4ExtensionTest, ColumnsAndTransposedProduct) {
  const Mat4 m = Sample();
  // Column 1 of the sample is (-2, -6, -10). Column 3 gives (-4, -8, -12), so the -16 in the
  // bottom row is left out.
  EXPECT_EQ(Matrix4x4Extension::GetColumn3(m, 1), Vec3(m.m[0][1], m.m[1][1], m.m[2][1]));
  EXPECT_EQ(Matrix4x4Extension::GetColumn3(m, 3), Vec3(m.m[0][3], m.m[1][3], m.m[2][3]));

  // For a rotation the transposed product undoes the rotation.
  host::Random::InitState(1);
  for (int i = 0; i < 50; ++i) {
    Quat q = host::Random::rotation();
    Mat4 r = Mat4::Rotate(q);
    Vec3 v{host::Random::Range(-3.0f, 3.0f), host::Random::Range(-3.0f, 3.0f), host::Random::Range(-3.0f, 3.0f)};
    // The transpose of a rotation is its inverse, so rotating v and multiplying by the transpose
    // must give v again.
    EXPECT_TRUE(host::Approx(Matrix4x4Extension::MultiplyVectorByTranspose(r, r.MultiplyVector(v)), v, 1e-4f));
    // The sample is no rotation, so this line checks the plain transposed product, without help
    // from any property of rotations.
    EXPECT_TRUE(host::Approx(Matrix4x4Extension::MultiplyVectorByTranspose(m, v), m.transpose().MultiplyVector(v), 1e-4f));
  }
}

TEST(Matrix4x4ExtensionTest, CrossMatricesActAsCrossProductsWithZeroBorder) {
  const Vec3 a{0.3f, -1.2f, 2.5f};
  const Mat4 plus = Matrix4x4Extension::SetCrossMatrixPlus(a);
  const Mat4 minus = Matrix4x4Extension::SetCrossMatrixMinus(a);
  // The three unit axes pick out one matrix column each; the last vector mixes them. For v = (1,
  // 0, 0), a x v is (0, 2.5, 1.2), and the minus matrix must give the opposite.
  const Vec3 vs[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-0.7f, 4.0f, 0.25f}};
  for (const Vec3& v : vs) {
    EXPECT_TRUE(host::Approx(plus.MultiplyVector(v), Vec3::Cross(a, v)));
    EXPECT_TRUE(host::Approx(minus.MultiplyVector(v), Vec3::Cross(v, a)));
  }
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(plus.m[3][k], 0.0f);
    EXPECT_EQ(plus.m[k][3], 0.0f);
    EXPECT_EQ(minus.m[3][k], 0.0f);
    EXPECT_EQ(minus.m[k][3], 0.0f);
  }
  // Component i of a cross product does not depend on component i of v, hence the zero diagonal.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(plus.m[i][i], 0.0f);
}

TEST(Matrix4x4ExtensionTest, Multiply3x3IgnoresTheBorderAndSetsOneInTheCorner) {
  const Mat4 a = Sample(), b = Sample().transpose();
  const Mat4 r = Matrix4x4Extension::Multiply3x3(a, b);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float expected = 0.0f;
      // The sum stops at k = 2, leaving the border out: r[0][0] is 1 + 4 + 9 = 14, where a full
      // 4x4 product would add (-4) * (-4) and give 30.
      for (int k = 0; k < 3; ++k) expected += a.m[i][k] * b.m[k][j];
      EXPECT_FLOAT_EQ(r.m[i][j], expected);
    }
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(r.m[3][k], 0.0f);
    EXPECT_EQ(r.m[k][3], 0.0f);
  }
  EXPECT_EQ(r.m[3][3], 1.0f);
  // Even two cross matrices (corner 0) multiply to a corner of 1.
  const Mat4 c = Matrix4x4Extension::SetCrossMatrixPlus({1, 2, 3});
  EXPECT_EQ(Matrix4x4Extension::Multiply3x3(c, c).m[3][3], 1.0f);
}

TEST(Matrix4x4ExtensionTest, Add4x3SumsThreeFullColumnsAndResetsTheLast) {
  const Mat4 a = Sample(), b = Sample().transpose();
  const Mat4 r = Matrix4x4Extension::Add4x3(a, b);
  // The bottom row takes part in the sum too: r[3][0] is 13 + (-4) = 9. Only column 3 is replaced,
  // whatever the inputs hold there.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(r.m[i][j], a.m[i][j] + b.m[i][j]) << i << "," << j;
  EXPECT_EQ(r.GetColumn(3), Vec4(0, 0, 0, 1));
}

TEST(Matrix4x4ExtensionTest, QuaternionFromRotationMatrixCoversEveryCase) {
  struct Case {
    const char* what;
    Mat4 r;
    Quat expected;
  };
  // A half turn keeps 1 on the diagonal at its own axis and puts -1 at the other two. Its w is 0,
  // so the conversion cannot get x, y and z by dividing by w.
  Mat4 rx = Mat4::identity();
  rx.m[1][1] = rx.m[2][2] = -1.0f;  // 180 about x: trace -1, case 0
  Mat4 ry = Mat4::identity();
  ry.m[0][0] = ry.m[2][2] = -1.0f;  // case 1
  Mat4 rz = Mat4::identity();
  rz.m[0][0] = rz.m[1][1] = -1.0f;  // case 2
  const Case cases[] = {
      {"identity", Mat4::identity(), {0, 0, 0, 1}},
      {"180 about x", rx, {1, 0, 0, 0}},
      {"180 about y", ry, {0, 1, 0, 0}},
      {"180 about z", rz, {0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    Quat q = Matrix4x4Extension::dQfromR(c.r);
    // The comparison is exact and includes the sign, although q and -q describe the same rotation.
    EXPECT_EQ(q, c.expected) << c.what;
  }
  // Any rotation comes back as the same rotation (q or -q), unit length.
  host::Random::InitState(2);
  for (int i = 0; i < 500; ++i) {
    Quat q = host::Random::rotation();
    Quat back = Matrix4x4Extension::dQfromR(Mat4::Rotate(q));
    ASSERT_TRUE(host::Approx(back, q, 1e-4f)) << i;
    ASSERT_NEAR(Quat::Dot(back, back), 1.0f, 1e-4f);
  }
  // Rotations near 180 degrees (negative trace) about skewed axes.
  for (Vec3 axis : {Vec3(1, 0.2f, 0.1f), Vec3(0.1f, 1, -0.3f), Vec3(-0.2f, 0.3f, 1)}) {
    // At 179 degrees the trace is about -0.9997 and w about 0.009. Each of the three axes has a
    // different largest component: x, y, then z.
    Quat q = Quat::AngleAxis(179.0f, axis);
    EXPECT_TRUE(host::Approx(Matrix4x4Extension::dQfromR(Mat4::Rotate(q)), q, 1e-4f));
  }
}

}  // namespace
}  // namespace SV
