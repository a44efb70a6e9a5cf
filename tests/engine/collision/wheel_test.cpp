// The wheel collider: its plane and segment tests, the sphere proxies against
// spheres, boxes, rays and other wheels, the per-triangle test meshes and
// terrain run, and its set-up (volume, mass, display torus). Expected points
// are worked out by hand from the torus geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/bodies/SVMassBehaviour.h"
#include "engine/collision/SVTrimeshCollider.h"
#include "engine/collision/SVWheelCollider.h"
#include "host/media/MeshDisplay.h"
#include "tests/engine/collision/CollisionScene.h"

namespace SV::testing {
namespace {

using host::Approx;

struct Expected {
  Vec3 pos, normal;
  float depth;
  int side1, side2;
};

struct WheelCase {
  const char* name;
  // Builds the wheel (r 0.5, s 0.1) and the other collider, runs the pair
  // through the wheel's own tables and returns the count.
  std::function<int(CollisionScene&, ContactGeomList&)> run;
  std::vector<Expected> points;
};

class WheelPairs : public CollisionScene {
 public:
  using CollisionScene::Box;
  using CollisionScene::Plane;
  using CollisionScene::Ray;
  using CollisionScene::Sphere;
  using CollisionScene::Wheel;
  // An upright wheel: axle along world Z.
  SVWheelCollider* Upright(const Vec3& c) { return Wheel("W", c, 0.5f, 0.1f); }
  int Pair(SVCollider& a, SVCollider& b, ContactGeomList& list) {
    EXPECT_TRUE(a.CanHandleCollision(b));
    return a.Collide(b, list);
  }
};

TEST_F(WheelPairs, ContactsMatchHandComputation) {
  const float cos30 = std::cos(0.5235988f), sin30 = 0.5f;
  const WheelCase cases[] = {
      {"upright, 0.55 above a plane: the rim ball under the centre",
       [](CollisionScene& s, ContactGeomList& l) {
         auto& t = static_cast<WheelPairs&>(s);
         return t.Pair(*t.Upright({0, 0.55f, 0}), *t.Plane("P", {0, 0, 0}), l);
       },
       {{{0, -0.05f, 0}, {0, 1, 0}, 0.05f, 10, 0}}},
      {"upright, 0.61 above a plane: clear",
       [](CollisionScene& s, ContactGeomList& l) {
         auto& t = static_cast<WheelPairs&>(s);
         return t.Pair(*t.Upright({0, 0.61f, 0}), *t.Plane("P", {0, 0, 0}), l);
       },
       {}},
      {"leaning 30 degrees about X, centre 0.5 above a plane: the lowest rim point",
       [](CollisionScene& s, ContactGeomList& l) {
         auto& t = static_cast<WheelPairs&>(s);
         auto* w = t.Wheel("W", {0, 0.5f, 0}, 0.5f, 0.1f, Quat::AngleAxis(30.0f, {1, 0, 0}));
         return t.Pair(*w, *t.Plane("P", {0, 0, 0}), l);
       },
       {{{0, 0.5f - 0.5f * cos30 - 0.1f, -0.5f * sin30}, {0, 1, 0}, 0.1f + 0.5f * cos30 - 0.5f, 10, 0}}},
      {"upright over a plane at y 1 tilted 90 degrees (a wall at x 1): the rim ball at the side",
       [](CollisionScene& s, ContactGeomList& l) {
         auto& t = static_cast<WheelPairs&>(s);
         return t.Pair(*t.Upright({0.45f, 0, 0}), *t.Plane("P", {1, 0, 0}, Quat::AngleAxis(90.0f, {0, 0, 1})), l);
       },
       {{{1.05f, 0, 0}, {-1, 0, 0}, 0.05f, 10, 0}}},
      {"against a sphere: a sphere of radius r + s",
       [](CollisionScene& s, ContactGeomList& l) {
         auto& t = static_cast<WheelPairs&>(s);
         return t.Pair(*t.Upright({0, 0, 0}), *t.Sphere("S", {0.8f, 0, 0}, 0.3f), l);
       },
       {{{0.5f, 0, 0}, {-1, 0, 0}, 0.1f, 0, 0}}},
      {"against a box face",
       [](CollisionScene& s, ContactGeomList& l) {
         auto& t = static_cast<WheelPairs&>(s);
         return t.Pair(*t.Upright({0, 0, 0}), *t.Box("B", {0, -1.05f, 0.2f}, {2, 1, 2}), l);
       },
       {{{0, -0.55f, 0}, {0, 1, 0}, 0.05f, 0, 0}}},
      {"against a wheel",
       [](CollisionScene& s, ContactGeomList& l) {
         auto& t = static_cast<WheelPairs&>(s);
         auto* b = t.Wheel("W2", {0, 0, 1.0f}, 0.4f, 0.1f);
         return t.Pair(*t.Upright({0, 0, 0}), *b, l);
       },
       {{{0, 0, 0.5f}, {0, 0, -1}, 0.1f, 0, 0}}},
      {"against a ray passing 0.4 above the centre",
       [](CollisionScene& s, ContactGeomList& l) {
         auto& t = static_cast<WheelPairs&>(s);
         return t.Pair(*t.Upright({0, 0, 0}), *t.Ray("R", {-2, 0.4f, 0}, {1, 0, 0}, 4.0f), l);
       },
       {{{0, 0.4f, 0}, {0, -1, 0}, 0.2f, 0, 0}}},
  };
  for (const WheelCase& c : cases) {
    SCOPED_TRACE(c.name);
    ContactGeomList list;
    int n = c.run(*this, list);
    ASSERT_EQ(n, static_cast<int>(c.points.size()));
    ASSERT_EQ(list.size(), c.points.size());
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      const Expected& e = c.points[i];
      EXPECT_TRUE(Approx(list[i].pos, e.pos, 1e-5f)) << "point " << i << ": " << list[i].pos.x << ", "
                                                     << list[i].pos.y << ", " << list[i].pos.z;
      EXPECT_TRUE(Approx(list[i].normal, e.normal, 1e-5f)) << "point " << i;
      EXPECT_NEAR(list[i].depth, e.depth, 1e-5f) << "point " << i;
      EXPECT_EQ(list[i].side1, e.side1) << "point " << i;
      EXPECT_EQ(list[i].side2, e.side2) << "point " << i;
    }
  }
}

TEST_F(WheelPairs, SegmentUnderTheRimHubRegionAndMerging) {
  SVWheelCollider* w = Upright({0, 0.55f, 0});
  ContactGeomList list;
  // Along Z right under the centre: sample 75 (3 pi / 2) is the nearest.
  ASSERT_EQ(w->CollideWithSegment({0, 0, -1}, {0, 0, 1}, list), 1);
  ASSERT_EQ(list.size(), 1u);
  // The sample angle is a running float sum, a little off 3 pi / 2: the
  // sample sits a few millionths beside the vertical, tilting the short normal.
  EXPECT_TRUE(Approx(list[0].pos, {0, 0, 0}));
  EXPECT_TRUE(Approx(list[0].normal, {0, -1, 0}, 1e-4f));
  EXPECT_NEAR(list[0].depth, 0.05f, 1e-5f);
  EXPECT_EQ(list[0].side1, 11);
  EXPECT_EQ(list[0].side2, 1075);

  // A deeper segment under the same sample replaces the point; a shallower
  // one keeps it; neither adds one.
  EXPECT_EQ(w->CollideWithSegment({-1, 0.02f, 0}, {1, 0.02f, 0}, list), 1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_NEAR(list[0].depth, 0.07f, 1e-5f);
  EXPECT_TRUE(Approx(list[0].pos, {0, 0.02f, 0}));
  EXPECT_EQ(w->CollideWithSegment({-1, -0.02f, 1}, {1, -0.02f, -1}, list), 1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_NEAR(list[0].depth, 0.07f, 1e-5f);

  list.clear();
  // Along Z through the hub region (0.45 from the centre): no point, though
  // the tube is only 0.05 away.
  EXPECT_EQ(w->CollideWithSegment({0, 0.1f, -1}, {0, 0.1f, 1}, list), 0);
  // Out of reach, and a segment whose ends stop short of the wheel.
  EXPECT_EQ(w->CollideWithSegment({0, -0.1f, -1}, {0, -0.1f, 1}, list), 0);
  EXPECT_EQ(w->CollideWithSegment({0, 0, 1}, {0, 0, 3}, list), 0);
  EXPECT_TRUE(list.empty());

  // A wheel without a tube never touches a segment.
  w->s = 0.0f;
  EXPECT_EQ(w->CollideWithSegment({0, 0.05f, -1}, {0, 0.05f, 1}, list), 0);
}

TEST_F(WheelPairs, TriangleFaceEdgesAndSharedEdgeKeys) {
  SVWheelCollider* w = Upright({0.1f, 0.55f, 0.2f});
  // Two triangles of a flat quad facing +Y, sharing the diagonal (ids 1, 2).
  const Vec3 quad[4] = {{-3, 0, -3}, {-3, 0, 3}, {3, 0, -3}, {3, 0, 3}};
  const Vec3 left[3] = {quad[0], quad[1], quad[2]};
  const Vec3 right[3] = {quad[2], quad[1], quad[3]};
  const std::uint32_t idl[3] = {0, 1, 2}, idr[3] = {2, 1, 3};
  std::vector<std::uint64_t> segments;
  ContactGeomList list;
  int n = SVTrimeshCollider::dCollideWTL(left, idl, segments, *w, list);
  n += SVTrimeshCollider::dCollideWTL(right, idr, segments, *w, list);
  // One face point (in the left triangle only), normal turned towards the mesh.
  ASSERT_EQ(n, 1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(Approx(list[0].pos, {0.1f, -0.05f, 0.2f}));
  EXPECT_TRUE(Approx(list[0].normal, {0, -1, 0}));
  EXPECT_NEAR(list[0].depth, 0.05f, 1e-5f);
  EXPECT_EQ(list[0].side1, 10);
  // Five distinct edges, the diagonal offered once.
  EXPECT_EQ(segments.size(), 5u);
  EXPECT_EQ(SVTrimeshCollider::getSegmentId(2, 1), (std::uint64_t{2} << 32) | 1u);

  // With the rim point on the shared diagonal: one face point, not one per
  // triangle, and the diagonal itself under the rim as an edge point.
  list.clear();
  segments.clear();
  w->transform().SetPosition({0.5f, 0.55f, -0.5f});
  n = SVTrimeshCollider::dCollideWTL(left, idl, segments, *w, list);
  n += SVTrimeshCollider::dCollideWTL(right, idr, segments, *w, list);
  ASSERT_EQ(n, 2);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].side1, 11);
  EXPECT_EQ(list[1].side1, 10);
  EXPECT_TRUE(Approx(list[1].pos, {0.5f, -0.05f, -0.5f}));

  // Seen from behind the face there is no face point.
  list.clear();
  segments.clear();
  w->transform().SetPosition({0.1f, -0.55f, 0.2f});
  EXPECT_EQ(SVTrimeshCollider::dCollideWTL(left, idl, segments, *w, list), 0);

  // Standing on a ridge: two triangles meeting at an edge along Z under the
  // centre, each sloping down by 45 degrees. The edge is tested once and
  // gives the one point; the faces stay clear of the rim balls.
  list.clear();
  segments.clear();
  w->transform().SetPosition({0, 0.55f, 0});
  const Vec3 a[3] = {{0, 0, -2}, {0, 0, 2}, {2, -2, -2}};
  const Vec3 b[3] = {{0, 0, 2}, {0, 0, -2}, {-2, -2, 2}};
  const std::uint32_t ia[3] = {10, 11, 12}, ib[3] = {11, 10, 13};
  n = SVTrimeshCollider::dCollideWTL(a, ia, segments, *w, list);
  n += SVTrimeshCollider::dCollideWTL(b, ib, segments, *w, list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(list[0].side1, 11);
  EXPECT_EQ(list[0].side2, 1075);
  EXPECT_NEAR(list[0].depth, 0.05f, 1e-5f);
}

TEST_F(WheelPairs, SetUpSizesTheVolumeFillsTheTorusMassAndShowsTheTorus) {
  host::SceneObject* o = Object("W", {0, 2, 0});
  Body(o);
  auto* mb = o->AddComponent<SVMassBehaviour>();
  mb->computeMode = ComputeMode::ValueIsFinalMass;
  mb->value = 3.0f;
  auto* volume = o->AddComponent<host::SphereVolume>();
  auto* w = o->AddComponent<SVWheelCollider>();
  w->r = 0.4f;
  w->s = 0.15f;
  w->InitAfterResetScales();
  EXPECT_FLOAT_EQ(volume->radius, 0.55f);
  EXPECT_FLOAT_EQ(mb->mass.mass, 3.0f);
  auto* display = o->GetComponent<host::MeshDisplay>();
  ASSERT_NE(display, nullptr);
  ASSERT_NE(display->sharedMesh(), nullptr);
  EXPECT_EQ(display->sharedMesh()->vertexCount(), 40 * 20);
  EXPECT_EQ(display->sharedMesh()->triangleIndexCount(), 1600 * 3);
  // Every torus vertex lies s from the centre circle.
  for (const Vec3& v : display->sharedMesh()->vertices()) {
    float ring = std::sqrt(v.x * v.x + v.y * v.y) - 0.4f;
    EXPECT_NEAR(std::sqrt(ring * ring + v.z * v.z), 0.15f, 1e-5f);
  }
  // The wheel's reach covers the whole torus.
  Bounds b = w->GetBounds(Mat4::identity());
  EXPECT_TRUE(Approx(b.extents, {0.55f, 0.55f, 0.55f}));
}

TEST_F(WheelPairs, ProxySpheresAreSharedHiddenAndComeBackAfterTheWorldGoes) {
  Upright({0, 0, 0});
  SVSphereCollider* a = SVWheelCollider::ProxyA();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(SVWheelCollider::ProxyB(), nullptr);
  EXPECT_FALSE(a->enabled());
  EXPECT_EQ(a->transform().parent(), &world->transform());
  Wheel("Second", {3, 0, 0}, 0.5f, 0.1f);
  EXPECT_EQ(SVWheelCollider::ProxyA(), a);

  host::SceneObject::Destroy(&world->sceneObject());
  host.Step();
  EXPECT_EQ(SVWheelCollider::ProxyA(), nullptr);
  MakeWorld();
  SVWheelCollider* w = Upright({0, 0, 0});
  ASSERT_NE(SVWheelCollider::ProxyA(), nullptr);
  ContactGeomList list;
  EXPECT_EQ(w->Collide(*Sphere("S", {0.8f, 0, 0}, 0.3f), list), 1);
}

}  // namespace
}  // namespace SV::testing
