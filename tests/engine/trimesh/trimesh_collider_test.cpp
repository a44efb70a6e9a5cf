// The mesh collider's pair tests on hand-placed shapes, and meshes in a
// stepped world: rest heights, sleeping, rolling down a mesh incline and
// crossing shared edges.
#include <cmath>
#include <algorithm>
#include <random>
#include <set>

#include "engine/bodies/SVMassBehaviour.h"
#include "engine/collision/CollisionScene.h"
#include "engine/collision/SVTrimeshCollider.h"
#include "engine/collision/SVWheelCollider.h"
#include "host/media/Mesh.h"

namespace SV::testing {
namespace {

constexpr float kDeg = 0.017453292f;

// A square grid of n x n quads over [-half, half]^2 in x, z, heights y(x, z),
// fronts facing up.
std::shared_ptr<SVTrimeshData> Grid(int n, float half, const std::function<float(float, float)>& y) {
  auto mesh = std::make_shared<host::Mesh>();
  std::vector<Vec3> v;
  std::vector<int> t;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      float x = -half + 2 * half * i / n, z = -half + 2 * half * j / n;
      v.push_back({x, y(x, z), z});
    }
  auto at = [n](int i, int j) { return j * (n + 1) + i; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      t.insert(t.end(), {at(i, j), at(i, j + 1), at(i + 1, j)});
      t.insert(t.end(), {at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
    }
  mesh->SetVertices(v);
  mesh->SetTriangles(t);
  auto d = std::make_shared<SVTrimeshData>();
  d->mesh = mesh;
  d->CreateFromMesh(nullptr);
  return d;
}

class TrimeshScene : public CollisionScene {
 protected:
  // A static mesh object whose host box volume covers the asset's bounds.
  SVTrimeshCollider* MeshObject(const std::string& name, std::shared_ptr<SVTrimeshData> data,
                                const Vec3& pos = {}, const Quat& rot = Quat::identity()) {
    host::SceneObject* o = Object(name, pos, rot);
    auto* v = o->AddComponent<host::BoxVolume>();
    v->size = Vec3::Max(data->size, Vec3{0.2f, 0.2f, 0.2f});
    v->center = (data->meshMin + data->meshMax) * 0.5f;
    auto* m = o->AddComponent<SVTrimeshCollider>();
    m->data = std::move(data);
    return m;
  }
  SVSphereCollider* DynamicSphere(const std::string& name, const Vec3& pos, float radius) {
    host::SceneObject* o = Object(name, pos);
    Body(o);
    o->AddComponent<host::SphereVolume>()->radius = radius;
    o->AddComponent<SVMassBehaviour>();
    return o->AddComponent<SVSphereCollider>();
  }
  SVBoxCollider* DynamicBox(const std::string& name, const Vec3& pos, const Quat& rot = Quat::identity(),
                            float size = 1) {
    host::SceneObject* o = Object(name, pos, rot);
    Body(o);
    o->AddComponent<host::BoxVolume>()->size = {size, size, size};
    o->AddComponent<SVMassBehaviour>();
    return o->AddComponent<SVBoxCollider>();
  }
};

// One large triangle in the plane y = 0, normal +Y, as the only triangle of the mesh.
std::shared_ptr<SVTrimeshData> BigTriangle() {
  return Grid(1, 50, [](float, float) { return 0.0f; });
}

TEST_F(TrimeshScene, SphereAgainstATriangle) {
  struct Case {
    const char* name;
    Vec3 centre;
    float radius;
    int points;
    float depth;
  };
  // The grid's two triangles meet on the diagonal from (-50, 0, 50) to (50, 0, -50).
  const Case cases[] = {
      {"half sunk into the face", {-20, 0.5f, -20}, 1, 1, 0.5f},
      {"below the face", {-20, -0.5f, -20}, 1, 0, 0},
      {"level with the plane beside an edge", {-50.8f, 0, -20}, 1, 1, 0.0f},
      {"centre exactly on the face", {-20, 0, -20}, 1, 1, 1.0f},
      {"on the shared diagonal: one point, not two", {0, 0.5f, 0}, 1, 1, 0.5f},
      {"out of reach", {-20, 1.5f, -20}, 1, 0, 0},
  };
  SVTrimeshCollider* mesh = MeshObject("Mesh", BigTriangle());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SVSphereCollider* s = Sphere(c.name, c.centre, c.radius);
    ContactGeomList list;
    ASSERT_EQ(SVTrimeshCollider::dCollideSTL(*mesh, *s, list), c.points);
    ASSERT_EQ(list.size(), std::size_t(c.points));
    if (c.points == 0) continue;
    EXPECT_TRUE(std::isfinite(list[0].depth));
    EXPECT_NEAR(list[0].depth, c.depth, 1e-3f);
    EXPECT_TRUE(host::Approx(list[0].normal, {0, -1, 0}, 1e-5f));
    EXPECT_EQ(list[0].side2, -1);
    if (c.centre.x > -50) {
      EXPECT_TRUE(host::Approx(list[0].pos, {c.centre.x, 0, c.centre.z}, 1e-4f));
    }
    s->sceneObject().SetActive(false);
  }
}

// Unit cube against one large triangle, y = 0, normal +Y.
TEST_F(TrimeshScene, BoxAgainstATriangle) {
  struct Case {
    const char* name;
    Vec3 pos;
    Quat rot;
    std::size_t points;
    float deepest;
  };
  const Quat cornerDown = Quat::FromToRotation(Vec3{1, 1, 1}.normalized(), {0, 1, 0});
  const float cornerHeight = std::sqrt(3.0f) * 0.5f;
  const Case cases[] = {
      {"face 0.1 below", {-20, 0.4f, -20}, Quat::identity(), 4, 0.1f},
      {"turned 45 degrees", {-20, 0.4f, -20}, Quat::AngleAxis(45, {0, 1, 0}), 4, 0.1f},
      {"standing on a corner", {-20, cornerHeight - 0.05f, -20}, cornerDown, 3, 0.05f},
      {"above", {-20, 0.6f, -20}, Quat::identity(), 0, 0},
      {"below, rejected by its vertical axis", {-20, -2, -20}, Quat::identity(), 0, 0},
  };
  SVTrimeshCollider* mesh = MeshObject("Mesh", Grid(1, 50, [](float, float) { return 0.0f; }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SVBoxCollider* box = Box(c.name, c.pos, {1, 1, 1}, c.rot);
    ContactGeomList list;
    ASSERT_EQ(std::size_t(SVTrimeshCollider::dCollideBTL(*mesh, *box, list)), c.points);
    ASSERT_EQ(list.size(), c.points);
    float deepest = 0;
    for (const auto& g : list) {
      EXPECT_TRUE(host::Approx(g.normal, {0, -1, 0}, 1e-4f));
      EXPECT_GE(g.depth, 0.0f);
      deepest = std::max(deepest, g.depth);
      EXPECT_EQ(g.side2, -1);
    }
    EXPECT_NEAR(deepest, c.deepest, 1e-4f);
    box->sceneObject().SetActive(false);
  }
}

TEST(TrimeshBoxData, SeparatingAxesAndDegenerateTriangles) {
  using Data = SVTrimeshCollider::TrimeshBoxColliderData;
  ContactGeomList list;
  Data r;
  r.m_mHullBoxRot = Mat4::identity();
  r.m_vBoxHalfSize = {0.5f, 0.5f, 0.5f};
  r.m_ContactGeoms = &list;
  const Vec3 big[3] = {{-50, 0, -50}, {-50, 0, 50}, {50, 0, -50}};
  // Centre 2 below: the normal axis never rejects a box behind the triangle;
  // the vertical box axis (3) does.
  r.m_mHullBoxRot(1, 3) = -2;
  EXPECT_FALSE(r._cldTestSeparatingAxes(big[0], big[1], big[2]));
  EXPECT_EQ(r.m_iExitAxis, 3);
  // A degenerate triangle: no points and no exit axis.
  r.m_mHullBoxRot(1, 3) = 0.4f;
  const Vec3 flat[3] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
  EXPECT_EQ(r.TestCollisionForSingleTriangle(0, 0, flat), 0);
  EXPECT_EQ(r.m_iExitAxis, -1);
  EXPECT_TRUE(list.empty());
}

TEST_F(TrimeshScene, BoxOverASharedEdgeGetsNoDoubledPoint) {
  // The cube's bottom face straddles the diagonal of two coplanar triangles:
  // points on the shared edge come from both and are kept once.
  SVTrimeshCollider* mesh = MeshObject("Mesh", Grid(1, 5, [](float, float) { return 0.0f; }));
  SVBoxCollider* box = Box("Box", {0, 0.45f, 0}, {1, 1, 1}, Quat::AngleAxis(10, {0, 1, 0}));
  ContactGeomList list;
  int n = SVTrimeshCollider::dCollideBTL(*mesh, *box, list);
  ASSERT_GT(n, 0);
  for (std::size_t i = 0; i < list.size(); ++i)
    for (std::size_t j = i + 1; j < list.size(); ++j)
      EXPECT_GT((list[i].pos - list[j].pos).magnitude(), 1e-3f) << "points " << i << " and " << j;
  std::set<int> triangles;
  for (const auto& g : list) triangles.insert(g.side1);
  EXPECT_EQ(triangles.size(), 2u);  // both triangles contributed
}

TEST_F(TrimeshScene, ScaledMeshMapsQueriesAndCorners) {
  auto data = Grid(1, 1, [](float, float) { return 0.0f; });
  SVTrimeshCollider* mesh = MeshObject("Mesh", data);
  mesh->worldScale = {2, 1, 1};
  mesh->InitAfterResetScales();
  const Vec3* dv;
  const std::uint32_t* ids;
  mesh->FetchTriangle(0, dv, ids);
  EXPECT_TRUE(host::Approx(dv[2], {2, 0, -1}));  // stored at (1, 0, -1)
  EXPECT_EQ(ids[2], data->triangles[0].i2);
  // Half-size (1, 1, 1) at local (4, 0, 0) reaches the asset as (2, 0, 0), half-size (0.5, 1, 1).
  EXPECT_EQ(mesh->GetTouchedPrimitives(Bounds({4, 0, 0}, {2, 2, 2})).size(), 2u);  // the root holds both
}

// ---- Stepped ----------------------------------------------------------------

TEST_F(TrimeshScene, SphereAndBoxRestOnAMeshFloor) {
  surface->mu = 1;
  MeshObject("Floor", Grid(8, 8, [](float, float) { return 0.0f; }));
  SVSphereCollider* sphere = DynamicSphere("Sphere", {-3.3f, 0.6f, 1.7f}, 0.5f);
  SVBoxCollider* box = DynamicBox("Box", {2.6f, 0.6f, -2.2f}, Quat::AngleAxis(20, {0, 1, 0}));
  int steps = 0;
  while (box->svRigidbody->autoEnabled() && steps < 600) {
    host.Step(1);
    ++steps;
  }
  EXPECT_FALSE(box->svRigidbody->autoEnabled()) << "box still awake after " << steps << " steps";
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.01f);
  EXPECT_NEAR(Vec3::Dot(box->transform().up(), {0, 1, 0}), 1.0f, 1e-4f);  // flat
  EXPECT_NEAR(sphere->transform().position().y, 0.5f, 0.01f);
  RecordProperty("sphereRestHeight", std::to_string(sphere->transform().position().y));
  RecordProperty("boxRestHeight", std::to_string(box->transform().position().y));
}

// Boxes at rest in a mesh bowl and on a flat mesh hold their points from pass
// to pass and keep still, as on a plane. A resting point sits micrometres
// deep (the load shared out among many points), where rounding of the world
// coordinates decides; a point the position correction has just lifted
// clear, or an edge axis that only ties the face axes within rounding, must
// not drop out: the box would fall freely for a pass (g dt = 0.2 m/s) and
// never sleep.
TEST_F(TrimeshScene, BoxesAtRestInAMeshBowlKeepTheirPointsAndSleep) {
  surface->mu = 1;
  surface->SetMode(SVSurfaceParameters::Mode::Approx1_1 | SVSurfaceParameters::Mode::Approx1_2);
  // The example bowl (40 x 40 quads over [-10, 10]^2, y = 6 (x^2 + z^2) / 100)
  // and a flat floor of the same triangles beside it.
  auto bowl = [](float x, float z) { return 0.06f * (x * x + z * z); };
  MeshObject("Bowl", Grid(40, 10, bowl));
  const Vec3 floor{30, 0, 0};
  MeshObject("Floor", Grid(20, 5, [](float, float) { return 0.0f; }), floor);
  struct Case {
    const char* name;
    Vec3 pos;  // x, z; dropped from 0.1 above its resting height
    float yaw;
  };
  const Case cases[] = {
      {"bowl, at the bottom", {0, 0, 0}, 0},
      {"bowl, at the bottom, turned", {0.6f, 0, 1.3f}, 17},
      {"bowl, on the slope", {2.5f, 0, 0.5f}, 45},
      {"bowl, higher up", {-1.5f, 0, -3.2f}, 17},
      {"floor, square to the grid", floor + Vec3{0.6f, 0, 0.4f}, 0},
      {"floor, turned", floor + Vec3{-2.0f, 0, -1.5f}, 17},
      {"floor, across the diagonals", floor + Vec3{2.2f, 0, -1.5f}, 45},
  };
  std::vector<SVBoxCollider*> boxes;
  for (const Case& c : cases) {
    Vec3 p = c.pos;
    p.y = (p.x < 20 ? bowl(p.x, p.z) : 0.0f) + 0.5f;
    boxes.push_back(DynamicBox(c.name, p, Quat::AngleAxis(c.yaw, {0, 1, 0}), 0.8f));
    boxes.back()->svRigidbody->autoDisable.enabled = false;
  }
  auto points = [&](SVBoxCollider* box) {
    int n = 0;
    for (SVCollision* r : world->Collisions())
      if (r->col0 == box || r->col1 == box) n += int(r->contactGeoms.size());
    return n;
  };
  host.Step(100);  // settled
  const int passes = 500;
  std::vector<int> last(boxes.size()), changes(boxes.size(), 0), lost(boxes.size(), 0);
  std::vector<float> fastest(boxes.size(), 0.0f);
  for (std::size_t i = 0; i < boxes.size(); ++i) last[i] = points(boxes[i]);
  for (int k = 0; k < passes; ++k) {
    host.Step(1);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      int n = points(boxes[i]);
      changes[i] += n != last[i];
      lost[i] += n == 0;
      last[i] = n;
      fastest[i] = std::max(fastest[i], boxes[i]->svRigidbody->velocities.current.linear.magnitude());
    }
  }
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(lost[i], 0) << "passes without a point";
    EXPECT_LT(fastest[i], 0.01f);         // below the sleep threshold throughout
    EXPECT_LE(changes[i], passes / 20);  // the point count holds (merges of near points aside)
    RecordProperty(std::string("pointCountChanges ") + cases[i].name, changes[i]);
  }
  // Left to sleep, they do so at once and stay asleep.
  for (SVBoxCollider* b : boxes) b->svRigidbody->autoDisable.enabled = true;
  host.Step(50);
  for (std::size_t i = 0; i < boxes.size(); ++i) EXPECT_FALSE(boxes[i]->svRigidbody->autoEnabled()) << cases[i].name;
}

// Rolling without slipping down an incline of angle t: a = (5/7) g sin t.
// The incline is a grid of many triangles, so the sphere crosses edges all
// the way down.
TEST_F(TrimeshScene, SphereRollsDownAMeshInclineAtFiveSeventhsGSinTheta) {
  surface->mu = 1000;
  const float angle = 20 * kDeg;
  MeshObject("Incline", Grid(16, 16, [&](float x, float) { return -x * std::tan(angle); }));
  const Vec3 down{std::cos(angle), -std::sin(angle), 0};
  const Vec3 up{std::sin(angle), std::cos(angle), 0};
  SVSphereCollider* sphere = DynamicSphere("Ball", Vec3{-12, 12 * std::tan(angle), 0.3f} + up * 0.5f, 0.5f);
  sphere->svRigidbody->autoDisable.enabled = false;
  host.Step(30);  // settle onto the slope
  Vec3 v0 = sphere->svRigidbody->velocities.current.linear;
  const int n = 60;
  float maxGap = 0;
  for (int i = 0; i < n; ++i) {
    host.Step(1);
    Vec3 rel = sphere->transform().position() - Vec3{0, 0, 0};
    float height = Vec3::Dot(rel, up);  // the plane passes through the origin
    maxGap = std::max(maxGap, std::fabs(height - 0.5f));
  }
  Vec3 v1 = sphere->svRigidbody->velocities.current.linear;
  float dt = n * host::Time::fixedDeltaTime();
  float a = Vec3::Dot(v1 - v0, down) / dt;
  float expected = 5.0f / 7.0f * 9.81f * std::sin(angle);
  EXPECT_NEAR(a, expected, 0.02f * expected);
  EXPECT_LT(maxGap, 0.01f);  // no bumps at the triangles' edges
  RecordProperty("meshRollingAcceleration", std::to_string(a));
  RecordProperty("expected", std::to_string(expected));
}

// The wheel (r 0.5, s 0.1, axle along Z) against meshes, through the pair
// test: the face point under the rim, an edge point on a ridge, the face of
// an incline, with normals from the wheel towards the mesh.
TEST_F(TrimeshScene, WheelAgainstMeshFacesEdgesAndInclines) {
  const float angle = 20 * kDeg;
  SVTrimeshCollider* flat = MeshObject("Flat", Grid(4, 4, [](float, float) { return 0.0f; }));
  SVTrimeshCollider* ridge = MeshObject("Ridge", Grid(4, 4, [](float x, float) { return -std::fabs(x); }), {0, 0, 20});
  SVTrimeshCollider* incline =
      MeshObject("Incline", Grid(4, 8, [&](float x, float) { return -x * std::tan(angle); }), {0, 0, 40});
  const Vec3 n{std::sin(angle), std::cos(angle), 0};  // the incline's up
  const float d = 0.56f;                               // wheel centre above the incline
  struct Expected {
    Vec3 pos, normal;
    float depth;
    int side1;
  };
  struct Case {
    const char* name;
    SVTrimeshCollider* mesh;
    Vec3 centre;
    std::vector<Expected> points;
  };
  const Case cases[] = {
      {"upright over a face", flat, {0.3f, 0.55f, 0.7f}, {{{0.3f, -0.05f, 0.7f}, {0, -1, 0}, 0.05f, 10}}},
      {"over a grid line: still one point", flat, {1.0f, 0.55f, 0.7f}, {{{1.0f, -0.05f, 0.7f}, {0, -1, 0}, 0.05f, 10}}},
      {"on a ridge: its edge", ridge, {0.0f, 0.55f, 20.7f}, {{{0.0f, 0.0f, 20.7f}, {0, -1, 0}, 0.05f, 11}}},
      {"on an incline: the rim point nearest it", incline, Vec3{0.4f, 0, 40.3f} + n * d - Vec3{0, 0.4f * std::tan(angle), 0},
       {{Vec3{0.4f, 0, 40.3f} - Vec3{0, 0.4f * std::tan(angle), 0} - n * (0.6f - d), -n, 0.6f - d, 10}}},
      {"behind a face: nothing", flat, {0.3f, -0.3f, 0.7f}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SVWheelCollider* w = Wheel("W", c.centre, 0.5f, 0.1f);
    ContactGeomList list;
    ASSERT_TRUE(c.mesh->CanHandleCollision(*w));
    int count = c.mesh->Collide(*w, list);
    ASSERT_EQ(count, static_cast<int>(c.points.size()));
    ASSERT_EQ(list.size(), c.points.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_TRUE(host::Approx(list[i].pos, c.points[i].pos, 1e-4f))
          << list[i].pos.x << ", " << list[i].pos.y << ", " << list[i].pos.z;
      EXPECT_TRUE(host::Approx(list[i].normal, c.points[i].normal, 1e-4f));
      EXPECT_NEAR(list[i].depth, c.points[i].depth, 1e-4f);
      EXPECT_EQ(list[i].side1, c.points[i].side1);
    }
    w->SetEnabled(false);
  }
}

}  // namespace
}  // namespace SV::testing

#include "support/CountingAllocator.h"

namespace SV::testing {
namespace {

// Boxes and spheres resting on a mesh allocate nothing from step to step: the
// octree query, the triangle fetch and the per-triangle tests reuse storage.
TEST_F(TrimeshScene, RestingOnAMeshAllocatesNothingPerStep) {
  if (!counting_allocator::kReliable) GTEST_SKIP() << "allocations are not counted under the address sanitizer";
  surface->mu = 1;
  MeshObject("Floor", Grid(8, 8, [](float x, float z) { return 0.05f * (x + z); }));
  std::vector<SVRigidbody*> bodies = {DynamicBox("Box", {1.3f, 0.7f, -2.1f})->svRigidbody.get(),
                                      DynamicSphere("Ball", {-2.4f, 0.6f, 1.1f}, 0.5f)->svRigidbody.get()};
  for (SVRigidbody* b : bodies) b->autoDisable.enabled = false;
  host.Step(120);
  ASSERT_GT(world->ContactCount(), 2);
  counting_allocator::counting = true;
  host.Step(60);
  counting_allocator::counting = false;
  EXPECT_EQ(counting_allocator::allocations.load(), 0);
}

}  // namespace
}  // namespace SV::testing

namespace SV::testing {
namespace {

// The closest point on a triangle the independent way: the projection when it
// falls inside, else the nearest of the three edges' closest points.
Vec3 ClosestOnTriangle(const Vec3& c, const Vec3& v0, const Vec3& v1, const Vec3& v2) {
  Vec3 n = Vec3::Cross(v1 - v0, v2 - v0).normalized();
  Vec3 p = c - n * Vec3::Dot(c - v0, n);
  auto inside = [&](const Vec3& a, const Vec3& b) { return Vec3::Dot(Vec3::Cross(b - a, p - a), n) >= 0; };
  if (inside(v0, v1) && inside(v1, v2) && inside(v2, v0)) return p;
  auto onSegment = [&](const Vec3& a, const Vec3& b) {
    float t = std::clamp(Vec3::Dot(c - a, b - a) / (b - a).sqrMagnitude(), 0.0f, 1.0f);
    return a + (b - a) * t;
  };
  Vec3 best = onSegment(v0, v1);
  for (Vec3 q : {onSegment(v1, v2), onSegment(v2, v0)})
    if ((q - c).sqrMagnitude() < (best - c).sqrMagnitude()) best = q;
  return best;
}

TEST(TrimeshSphereMath, ClosestPointMatchesAnIndependentSearchInEveryRegion) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-2, 2);
  for (int k = 0; k < 2000; ++k) {
    Vec3 v0{u(rng), u(rng), u(rng)}, v1{u(rng), u(rng), u(rng)}, v2{u(rng), u(rng), u(rng)};
    if (Vec3::Cross(v1 - v0, v2 - v0).magnitude() < 0.05f) continue;  // near-degenerate: no stable answer
    Vec3 c{u(rng) * 2, u(rng) * 2, u(rng) * 2};
    float dist, s, t;
    SVTrimeshCollider::GetContactData(c, 100.0f, v0, v1 - v0, v2 - v0, dist, s, t);
    Vec3 got = v0 + (v1 - v0) * s + (v2 - v0) * t;
    Vec3 want = ClosestOnTriangle(c, v0, v1, v2);
    ASSERT_LT((got - want).magnitude(), 2e-3f) << "case " << k;
    EXPECT_NEAR(100.0f - dist, (want - c).magnitude(), 2e-3f) << "case " << k;
    EXPECT_GE(s, -1e-6f);
    EXPECT_GE(t, -1e-6f);
    EXPECT_LE(s + t, 1 + 1e-5f);
  }
}

}  // namespace
}  // namespace SV::testing
