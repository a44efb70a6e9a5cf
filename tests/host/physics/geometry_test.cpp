// Shape geometry without Bullet: ray tests, world boxes and mass distribution.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsFixture.h"
#include "host/physics/VolumeGeometry.h"

namespace host::test {
namespace {

// Sets only the kind and the half extents; the fields of the other shapes keep their defaults.
// Half extents reach from the centre to a face, so {1, 2, 3} is a box of 2 x 4 x 6.
ShapeDims BoxDims(Vec3 half) {
  ShapeDims d;
  d.kind = VolumeShape::Box;
  d.halfExtents = half;
  return d;
}
ShapeDims SphereDims(float r) {
  ShapeDims d;
  d.kind = VolumeShape::Sphere;
  d.radius = r;
  return d;
}
// halfHeight runs from the centre to the tip and includes the round cap: with r = 0.5 and
// halfHeight = 2 the cap centres lie 1.5 out. axis picks x, y or z as 0, 1 or 2.
ShapeDims CapsuleDims(float r, float halfHeight, int axis) {
  ShapeDims d;
  d.kind = VolumeShape::Capsule;
  d.radius = r;
  d.halfHeight = halfHeight;
  d.axis = axis;
  return d;
}

TEST(RayShapeTest, EntryPointsAndNormals) {
  // t and normal are compared only for rows that hit; rows that miss fill them with zeros.
  struct Case {
    const char* name;
    ShapeDims shape;
    Vec3 origin, dir;
    bool hits;
    float t;
    Vec3 normal;
  };
  // Both components of a unit diagonal, so t stays a distance: from (-3, -3) to the box edge at
  // (-1, -1) is 2 * sqrt(2). That ray meets the x and y faces at once, and the row pins the x
  // normal for the tie.
  const float s = std::sqrt(0.5f);
  const Case cases[] = {
      {"box +x face", BoxDims({1, 2, 3}), {-5, 0, 0}, {1, 0, 0}, true, 4, {-1, 0, 0}},
      {"box -y face", BoxDims({1, 2, 3}), {0.5f, 7, 0}, {0, -1, 0}, true, 5, {0, 1, 0}},
      {"box diagonal", BoxDims({1, 1, 1}), {-3, -3, 0}, {s, s, 0}, true, 2.0f * std::sqrt(2.0f), {-1, 0, 0}},
      {"box miss beside", BoxDims({1, 1, 1}), {-5, 1.5f, 0}, {1, 0, 0}, false, 0, {}},
      {"box parallel inside slab", BoxDims({1, 1, 1}), {0, 5, 0.5f}, {0, -1, 0}, true, 4, {0, 1, 0}},
      {"box from inside", BoxDims({1, 1, 1}), {0, 0, 0}, {1, 0, 0}, false, 0, {}},
      {"box beyond reach", BoxDims({1, 1, 1}), {-5, 0, 0}, {1, 0, 0}, false, 0, {}},  // maxT 3 below
      {"sphere front", SphereDims(2), {0, 0, -5}, {0, 0, 1}, true, 3, {0, 0, -1}},
      {"sphere graze miss", SphereDims(1), {-5, 1.01f, 0}, {1, 0, 0}, false, 0, {}},
      {"sphere from inside", SphereDims(1), {0.5f, 0, 0}, {1, 0, 0}, false, 0, {}},
      {"sphere behind", SphereDims(1), {5, 0, 0}, {1, 0, 0}, false, 0, {}},
      {"capsule side", CapsuleDims(0.5f, 2, 1), {-5, 1, 0}, {1, 0, 0}, true, 4.5f, {-1, 0, 0}},
      {"capsule cap", CapsuleDims(0.5f, 2, 1), {0, 9, 0}, {0, -1, 0}, true, 7, {0, 1, 0}},
      {"capsule cap edge", CapsuleDims(0.5f, 2, 1), {-5, 1.5f + 0.5f * s, 0}, {1, 0, 0}, true, 5 - 0.5f * s,
       {-s, s, 0}},
      {"capsule along x", CapsuleDims(1, 3, 0), {-9, 0, 0}, {1, 0, 0}, true, 6, {-1, 0, 0}},
      {"capsule z miss", CapsuleDims(1, 3, 2), {-5, 0, 3.2f}, {1, 0, 0}, false, 0, {}},
      {"capsule from inside", CapsuleDims(1, 3, 1), {0, 1.5f, 0}, {1, 0, 0}, false, 0, {}},
  };
  for (const Case& c : cases) {
    // The near face is 4 away, so a reach of 3 must miss. The name is wrapped in std::string
    // because == on two char pointers would compare addresses.
    float maxT = std::string(c.name) == "box beyond reach" ? 3.0f : 100.0f;
    float t = -1;
    Vec3 n;
    bool hit = geom::RayShape(c.shape, c.origin, c.dir, maxT, t, n);
    EXPECT_EQ(hit, c.hits) << c.name;
    // A wrong hit flag has already failed above, and without a hit on both sides there is no
    // distance or normal to compare.
    if (!hit || !c.hits) continue;
    EXPECT_NEAR(t, c.t, 1e-4f) << c.name;
    EXPECT_TRUE(Approx(n, c.normal, 1e-4f)) << c.name << " normal " << n.x << "," << n.y << "," << n.z;
  }
}

TEST(WorldBoxTest, ExtentsOfTurnedShapes) {
  Quat turnZ = Quat::Euler(0, 0, 90);
  Quat turn45 = Quat::Euler(0, 0, 45);
  // A quarter turn about z swaps the x and y half extents and leaves z alone.
  EXPECT_TRUE(Approx(geom::AabbExtents(BoxDims({1, 2, 3}), turnZ), Vec3(2, 1, 3), 1e-5f));
  float d = std::sqrt(2.0f);
  // Each of x and y gets cos 45 + sin 45 = sqrt(2) from the two unit half extents.
  EXPECT_TRUE(Approx(geom::AabbExtents(BoxDims({1, 1, 1}), turn45), Vec3(d, d, 1), 1e-5f));
  EXPECT_TRUE(Approx(geom::AabbExtents(SphereDims(2), turn45), Vec3(2, 2, 2), 1e-6f));
  // A y capsule of half-height 2 lying along x after the turn.
  EXPECT_TRUE(Approx(geom::AabbExtents(CapsuleDims(0.5f, 2, 1), turnZ), Vec3(2, 0.5f, 0.5f), 1e-5f));
}

TEST(MassDistributionTest, SingleShapesHaveTheirTextbookInertia) {
  struct Case {
    const char* name;
    ShapeDims shape;
    Vec3 inertia;  // for a mass of 2
  };
  // Capsule r = 1, cylinder length 2: volumes 2 pi and 4/3 pi.
  float mc = 2.0f * 0.6f, ms = 2.0f * 0.4f;
  // About its own axis the cylinder has m r^2 / 2 and the two caps together 2/5 m r^2: 1.2 * 0.5 +
  // 0.8 * 0.4 = 0.92.
  float capAxial = mc * 0.5f + ms * 0.4f;
  // Across the axis the cylinder has r^2 / 4 + L^2 / 12 per mass, and the caps 2/5 r^2 + L^2 / 4 +
  // 3/8 L r, with r = 1 and L = 2. The sum is 0.7 + 1.72 = 2.42.
  float capCross = mc * (0.25f + 1.0f / 3.0f) + ms * (0.4f + 1.0f + 0.75f);
  const Case cases[] = {
      {"box", BoxDims({0.5f, 1, 1.5f}), {2.0f / 12 * (4 + 9), 2.0f / 12 * (1 + 9), 2.0f / 12 * (1 + 4)}},
      {"sphere", SphereDims(3), {0.8f * 9, 0.8f * 9, 0.8f * 9}},
      {"capsule", CapsuleDims(1, 2, 2), {capCross, capCross, capAxial}},
  };
  for (const Case& c : cases) {
    // The part sits away from the origin on purpose: the inertia is expected about the centre of
    // mass, so the offset must move that centre and add nothing to the moments.
    geom::MassPart part{c.shape, {1, 2, 3}, Quat::identity()};
    geom::MassDistribution m = geom::Distribute({&part, 1}, 2.0f);
    EXPECT_TRUE(Approx(m.centerOfMass, Vec3(1, 2, 3), 1e-5f)) << c.name;
    // Principal axes of a single unturned part are the frame's own axes.
    EXPECT_TRUE(Approx(m.rotation, Quat::identity(), 1e-5f)) << c.name;
    EXPECT_TRUE(Approx(m.inertia, c.inertia, 1e-4f))
        << c.name << " " << m.inertia.x << "," << m.inertia.y << "," << m.inertia.z;
  }
}

TEST(MassDistributionTest, TurnedPartGivesItsAxesAsPrincipalAxes) {
  Quat turn = Quat::Euler(30, 40, 50);
  // Three different half extents give three different moments, so no two axes can be mistaken for
  // each other.
  geom::MassPart part{BoxDims({0.5f, 1, 2}), {0, 0, 0}, turn};
  geom::MassDistribution m = geom::Distribute({&part, 1}, 1.0f);
  // The decomposition reproduces the tensor of the turned box, whatever the
  // order of the axes it picks.
  for (int axis = 0; axis < 3; ++axis) {
    Vec3 e = turn * (axis == 0 ? Vec3{1, 0, 0} : axis == 1 ? Vec3{0, 1, 0} : Vec3{0, 0, 1});
    // e^T I e from the decomposition
    Vec3 local = Quat::Inverse(m.rotation) * e;
    // In the principal frame the tensor is diagonal, so the moment about e is the sum of its
    // squared components times the moments. Swapped or flipped principal axes give the same sum.
    float moment = local.x * local.x * m.inertia.x + local.y * local.y * m.inertia.y + local.z * local.z * m.inertia.z;
    // Inertia per unit mass, comparable directly because the part was distributed with a mass of
    // 1.
    Vec3 own = geom::UnitInertia(part.dims);
    EXPECT_NEAR(moment, own[axis], 1e-4f) << axis;
  }
}

// A cube of side 1 has m / 6 about each axis, so a mass of 6 gives exactly 1.
TEST(MassDistributionTest, NoPartsGiveAUnitCube) {
  geom::MassDistribution m = geom::Distribute({}, 6.0f);
  EXPECT_EQ(m.centerOfMass, Vec3{});
  EXPECT_TRUE(Approx(m.inertia, Vec3(1, 1, 1), 1e-6f));
}

using BoundsTest = PhysicsTest;

TEST_F(BoundsTest, VolumeBoundsFollowTheObjectIncludingLossyScale) {
  SceneObject* parent = Object("Parent", {1, 0, 0});
  parent->transform().SetLocalScale({2, 1, 1});
  SceneObject* o = Object("O", {1, 2, 3}, &parent->transform());
  auto* box = o->AddComponent<BoxVolume>();
  box->size = {1, 2, 3};
  box->center = {0.5f, 0, 0};
  // The parent's x scale of 2 doubles both the centre offset and the width: centre x = 1 + 0.5 * 2
  // = 2, extent x = 1 * 2 / 2 = 1.
  Bounds b = box->bounds();
  EXPECT_TRUE(Approx(b.center, Vec3(2, 2, 3), 1e-5f));
  EXPECT_TRUE(Approx(b.extents, Vec3(1, 1, 1.5f), 1e-5f));

  // Turned so that its x runs along the world y: the parent's stretch along
  // the world x now lengthens its local y.
  o->transform().SetRotation(Quat::Euler(0, 0, 90));
  b = box->bounds();
  // World x now takes the local y size, 2 * 2 / 2 = 2, and world y the unstretched local x size, 1
  // / 2 = 0.5.
  EXPECT_TRUE(Approx(b.extents, Vec3(2, 0.5f, 1.5f), 1e-4f));

  auto* sphere = Object("S", {0, 0, 0}, &parent->transform())->AddComponent<SphereVolume>();
  sphere->radius = 0.5f;
  EXPECT_TRUE(Approx(sphere->bounds().extents, Vec3(1, 1, 1), 1e-5f));  // largest scale axis

  // This object has no parent, so no scale applies. height is the full length with caps, which
  // makes the x extent 3 / 2 = 1.5; a height of 0.2 is below the diameter of 1, and the radius
  // then sets all extents.
  auto* cap = Object("C", {0, 0, 0})->AddComponent<CapsuleVolume>();
  cap->radius = 0.5f;
  cap->height = 3;
  cap->direction = 0;
  EXPECT_TRUE(Approx(cap->bounds().extents, Vec3(1.5f, 0.5f, 0.5f), 1e-5f));
  cap->height = 0.2f;  // never shorter than its sphere
  EXPECT_TRUE(Approx(cap->bounds().extents, Vec3(0.5f, 0.5f, 0.5f), 1e-5f));
}

}  // namespace
}  // namespace host::test
