/*
 * Checks the arithmetic of a mass record against values worked out by hand, then the component
 * that fills such a record from a collider shape. A record is built from a shape, then moved,
 * turned, added to or rescaled, and its mass, centre and inertia are compared. Two helpers carry
 * the shared checks: one reads the inertia diagonal, the other confirms that the stored inverses
 * still match. Plain objects are used directly, with no host or world.
 */
#include "engine/bodies/SVMass.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/bodies/SVMassBehaviour.h"

namespace SV {
namespace {

// The tensor sits in a 4x4 matrix whose corner must stay exactly 1; IsValid rejects a record where
// it is 0.
void ExpectDiagonal(const SVMass& m, float i0, float i1, float i2, float tol = 1e-5f) {
  EXPECT_NEAR(m.I(0, 0), i0, tol);
  EXPECT_NEAR(m.I(1, 1), i1, tol);
  EXPECT_NEAR(m.I(2, 2), i2, tol);
  EXPECT_EQ(m.I(3, 3), 1.0f);
}

// Needs a non-zero mass. The product covers the whole 4x4, so the corner of invI must be 1 too,
// not the 0 it holds in a zeroed record.
void ExpectInversesRefreshed(const SVMass& m) {
  EXPECT_FLOAT_EQ(m.invMass, 1.0f / m.mass);
  Mat4 product = m.I * m.invI;
  EXPECT_TRUE(host::Approx(product, Mat4::identity(), 1e-4f));
}

TEST(SVMassTest, NewRecordIsZeroAndInvalid) {
  SVMass m;
  EXPECT_EQ(m.mass, 0.0f);
  EXPECT_EQ(m.invMass, 0.0f);
  EXPECT_EQ(m.I(3, 3), 1.0f);
  EXPECT_EQ(m.invI(3, 3), 0.0f);
  EXPECT_FALSE(m.IsValid());

  m.SetBoxTotal(1, Vec3{1, 1, 1});
  EXPECT_TRUE(m.IsValid());
  m.I(3, 3) = 0.0f;
  EXPECT_FALSE(m.IsValid());
  m.SetZero();
  EXPECT_EQ(m.invI(3, 3), 0.0f);
  EXPECT_FALSE(m.IsValid());
}

TEST(SVMassTest, ShapeFormulas) {
  struct Case {
    const char* name;
    void (*fill)(SVMass&);
    float mass, i0, i1, i2;
  };
  // Box of mass 12 and sides 1, 2, 3: 12/12 (4 + 9) = 13, then 1 + 9 = 10 and 1 + 4 = 5; density 2
  // times volume 6 gives the same 12. The cylinder's second argument picks its axis, 0 for x and 2
  // for z: 12/2 = 6 about the axis and 12 (1/4 + 4/12) = 7 across it.
  const Case cases[] = {
      {"box total", [](SVMass& m) { m.SetBoxTotal(12, Vec3{1, 2, 3}); }, 12, 13, 10, 5},
      {"box density", [](SVMass& m) { m.SetBox(2, Vec3{1, 2, 3}); }, 12, 13, 10, 5},
      {"sphere density", [](SVMass& m) { m.SetSphere(1, 1); }, 4.1887903f, 1.6755161f, 1.6755161f, 1.6755161f},
      {"sphere total", [](SVMass& m) { m.SetSphereTotal(5, 2); }, 5, 8, 8, 8},
      {"cylinder total", [](SVMass& m) { m.SetCylinderTotal(12, 2, 1, 2); }, 12, 7, 7, 6},
      {"cylinder along x", [](SVMass& m) { m.SetCylinderTotal(12, 0, 1, 2); }, 12, 6, 7, 7},
      {"torus total", [](SVMass& m) { m.SetTorusTotal(8, 2, 1, 1); }, 8, 9, 9, 14},
      {"torus density", [](SVMass& m) { m.SetTorus(1, 2, 1, 1); }, 19.739208f, 22.206610f, 22.206610f, 34.543614f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SVMass m;
    c.fill(m);
    EXPECT_NEAR(m.mass, c.mass, 1e-4f);
    ExpectDiagonal(m, c.i0, c.i1, c.i2, 1e-4f);
    ExpectInversesRefreshed(m);
  }
}

TEST(SVMassTest, CapsuleTotalIsUnitDensityCapsuleScaled) {
  SVMass unit;
  unit.SetCapsule(1, 2, 0.5f, 2);
  // Cylinder and caps, by hand.
  float M1 = 3.1415927f * 0.25f * 2, M2 = 4.1887903f * 0.125f;
  EXPECT_NEAR(unit.mass, M1 + M2, 1e-5f);
  float Ia = M1 * (0.25f * 0.25f + 4.0f / 12) + M2 * (0.4f * 0.25f + 0.375f * 0.5f * 2 + 0.25f * 4);
  ExpectDiagonal(unit, Ia, Ia, (0.5f * M1 + 0.4f * M2) * 0.25f);

  SVMass total;
  total.SetCapsuleTotal(7, 2, 0.5f, 2);
  // The unit-density capsule weighs about 2.094, so a total of 7 scales its inertia by about
  // 3.342.
  float k = 7 / unit.mass;
  EXPECT_FLOAT_EQ(total.mass, 7);
  ExpectDiagonal(total, unit.I(0, 0) * k, unit.I(1, 1) * k, unit.I(2, 2) * k);
  ExpectInversesRefreshed(total);
}

TEST(SVMassTest, TranslateAddsParallelAxisTermsAndUndoes) {
  SVMass point;
  point.SetZero();
  point.mass = 1;
  // Parallel axis: m d^2 = 1 is added about y and z, and nothing about x, the line of the move.
  point.Translate(Vec3{1, 0, 0});
  EXPECT_NEAR(point.I(0, 0), 0, 1e-6f);
  EXPECT_NEAR(point.I(1, 1), 1, 1e-6f);
  EXPECT_NEAR(point.I(2, 2), 1, 1e-6f);
  EXPECT_EQ(point.cog, (Vec3{1, 0, 0}));

  SVMass m;
  m.SetBoxTotal(3, Vec3{1, 2, 3});
  SVMass original;
  original.Set(m);
  Vec3 t{0.3f, -1.2f, 2.5f};
  m.Translate(t);
  EXPECT_GT(m.I(0, 0), original.I(0, 0));
  EXPECT_EQ(m.I(1, 0), m.I(0, 1));  // kept exactly symmetric
  EXPECT_EQ(m.I(2, 1), m.I(1, 2));
  // Moving back has to take the terms off again. I(0, 0) goes from 3.25 to 3.25 + 3 (1.44 + 6.25)
  // = 26.32 and back; adding m d^2 on both moves would end at 49.39.
  m.Translate(-t);
  EXPECT_TRUE(host::Approx(m.cog, original.cog, 1e-5f));
  EXPECT_TRUE(host::Approx(m.I, original.I, 1e-4f));
  ExpectInversesRefreshed(m);
}

TEST(SVMassTest, RotateQuarterTurnSwapsInertiaAndTurnsCog) {
  SVMass m;
  m.SetBoxTotal(12, Vec3{1, 2, 3});  // 13, 10, 5
  m.cog = Vec3{1, 0, 0};
  m.Rotate(Mat4::Rotate(host::Quat::AngleAxis(90, Vec3{0, 0, 1})));
  // x turns onto y, so 13 and 10 change places while 5, about the turning axis, stays.
  ExpectDiagonal(m, 10, 13, 5, 1e-4f);
  EXPECT_TRUE(host::Approx(m.cog, Vec3{0, 1, 0}, 1e-6f));
  EXPECT_EQ(m.I(1, 0), m.I(0, 1));
  ExpectInversesRefreshed(m);
}

TEST(SVMassTest, AddCombinesCentreAndSumsInertia) {
  SVMass a, b;
  a.SetSphereTotal(1, 1);
  b.SetSphereTotal(3, 1);
  b.cog = Vec3{4, 0, 0};
  a.Add(b);
  EXPECT_FLOAT_EQ(a.mass, 4);
  EXPECT_TRUE(host::Approx(a.cog, Vec3{3, 0, 0}));
  // The tensors are summed as they stand, 0.4 + 1.2 = 1.6, with no offset term for the 4 units
  // between the centres. Both must therefore be about the same point before Add.
  ExpectDiagonal(a, 1.6f, 1.6f, 1.6f);
  ExpectInversesRefreshed(a);
}

TEST(SVMassTest, AdjustScalesInertiaWithMass) {
  SVMass m;
  m.SetBoxTotal(12, Vec3{1, 2, 3});
  m.Adjust(6);
  EXPECT_FLOAT_EQ(m.mass, 6);
  ExpectDiagonal(m, 6.5f, 5, 2.5f);
  ExpectInversesRefreshed(m);
}

TEST(SVMassBehaviourTest, NonPositiveValueBecomesOneUnlessNotComputed) {
  struct Case {
    ComputeMode mode;
    float value, expected;
  };
  const Case cases[] = {
      {ComputeMode::ValueIsDensity, 0, 1},
      {ComputeMode::ValueIsFinalMass, -2, 1},
      {ComputeMode::ValueIsDensity, 3, 3},
      {ComputeMode::DoNotCompute, 0, 0},
  };
  for (const Case& c : cases) {
    SVMassBehaviour mb;
    mb.computeMode = c.mode;
    mb.value = c.value;
    mb.OnCreate();
    EXPECT_EQ(mb.value, c.expected);
  }
}

// Each collider shape, in each compute mode, gives the formula its collider
// names: density form, total form, or the record left alone.
TEST(SVMassBehaviourTest, FillMapsEveryShapeAndModeToItsFormula) {
  struct Case {
    const char* name;
    MassShape shape;
    ComputeMode mode;
    float value;
    float expectedMass;
  };
  const float pi = 3.1415927f;
  const Case cases[] = {
      {"box density", MassShape::Box({1, 2, 3}), ComputeMode::ValueIsDensity, 2, 12},
      {"box total", MassShape::Box({1, 2, 3}), ComputeMode::ValueIsFinalMass, 5, 5},
      {"sphere density", MassShape::Sphere(2), ComputeMode::ValueIsDensity, 1, 4.1887903f * 8},
      {"sphere total", MassShape::Sphere(2), ComputeMode::ValueIsFinalMass, 7, 7},
      {"capsule density", MassShape::Capsule(1, 2), ComputeMode::ValueIsDensity, 1, pi * 2 + 4.1887903f},
      {"capsule total", MassShape::Capsule(1, 2), ComputeMode::ValueIsFinalMass, 3, 3},
      {"torus density", MassShape::Torus(1, 1), ComputeMode::ValueIsDensity, 1, 2 * pi * pi},
      {"torus total", MassShape::Torus(1, 1), ComputeMode::ValueIsFinalMass, 8, 8},
      {"not computed", MassShape::Box({1, 1, 1}), ComputeMode::DoNotCompute, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh component per case: the last row expects 0 because DoNotCompute leaves the new
    // record's zero mass alone, whatever value says.
    SVMassBehaviour mb;
    mb.computeMode = c.mode;
    mb.value = c.value;
    mb.Fill(c.shape);
    EXPECT_NEAR(mb.mass.mass, c.expectedMass, 1e-4f);
  }
  // The torus spins about its local Z axle.
  SVMassBehaviour wheel;
  wheel.computeMode = ComputeMode::ValueIsFinalMass;
  wheel.value = 8;
  wheel.Fill(MassShape::Torus(1, 1));
  // With both radii 1, 8 (1 + 3/4) = 14 about the axle and 8 (1/2 + 5/8) = 9 across it.
  ExpectDiagonal(wheel.mass, 9, 9, 14);
}

}  // namespace
}  // namespace SV
