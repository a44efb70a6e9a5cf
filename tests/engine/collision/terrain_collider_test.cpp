// The terrain collider: contacts of spheres, boxes and wheels against the
// grid triangles, the sunk-object lookup, the border (no ground beyond it),
// and whole scenes: resting heights, sleep, rolling down a slope.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/bodies/SVMassBehaviour.h"
#include "engine/collision/SVTerrainCollider.h"
#include "engine/collision/SVWheelCollider.h"
#include "tests/engine/collision/CollisionScene.h"

namespace SV::testing {
namespace {

using host::Approx;

class TerrainScene : public CollisionScene {
 public:
  using CollisionScene::Box;
  using CollisionScene::Sphere;
  using CollisionScene::Wheel;

  // A W x H grid with node length 1 whose node heights come from h(x, z),
  // its host volume covering the grid for the broad phase.
  SVTerrainCollider* Terrain(int W, int H, const std::function<float(int, int)>& h, const Vec3& pos = {},
                             float nodeLength = 1.0f) {
    auto data = std::make_shared<SVTerrainData>();
    data->width = W;
    data->depth = H;
    data->nodeLength = nodeLength;
    data->heights.resize(static_cast<std::size_t>(W) * H);
    float lo = 1e30f, hi = -1e30f;
    for (int z = 0; z < H; ++z)
      for (int x = 0; x < W; ++x) {
        float v = h(x, z);
        data->heights[x + z * W] = v;
        lo = std::min(lo, v), hi = std::max(hi, v);
      }
    host::SceneObject* o = Object("Terrain", pos);
    auto* volume = o->AddComponent<host::BoxVolume>();
    volume->size = {data->SizeX(), hi - lo + 2.0f, data->SizeZ()};
    volume->center = {data->SizeX() / 2, (hi + lo) / 2, data->SizeZ() / 2};
    auto* t = o->AddComponent<SVTerrainCollider>();
    t->terrainData = data;
    return t;
  }
  SVTerrainCollider* Flat(float height = 0.0f, int n = 8) {
    return Terrain(n, n, [height](int, int) { return height; });
  }
};

struct Expected {
  Vec3 pos, normal;
  float depth;
  int side1, side2;
};

void ExpectPoints(const ContactGeomList& list, int n, const std::vector<Expected>& want, float eps = 1e-5f) {
  ASSERT_EQ(n, static_cast<int>(want.size()));
  ASSERT_EQ(list.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    EXPECT_TRUE(Approx(list[i].pos, want[i].pos, eps))
        << list[i].pos.x << ", " << list[i].pos.y << ", " << list[i].pos.z;
    EXPECT_TRUE(Approx(list[i].normal, want[i].normal, 1e-4f))
        << list[i].normal.x << ", " << list[i].normal.y << ", " << list[i].normal.z;
    EXPECT_NEAR(list[i].depth, want[i].depth, eps);
    EXPECT_EQ(list[i].side1, want[i].side1);
    EXPECT_EQ(list[i].side2, want[i].side2);
  }
}

TEST_F(TerrainScene, SphereContactsOnTheGridSunkAndAtTheBorder) {
  SVTerrainCollider* terrain = Flat(0.0f, 4);  // cells 0..2, the far border at x = z = 3
  struct Case {
    const char* name;
    Vec3 centre;
    float radius;
    std::vector<Expected> points;
  };
  // Touching the border edge from outside: the closest point is on the edge,
  // the depth scaled by the cosine between the normal and the edge-to-centre direction.
  const float d = std::sqrt(0.1f * 0.1f + 0.15f * 0.15f);
  const float edgeDepth = 0.15f / d * (0.2f - d);
  const Case cases[] = {
      {"over the left triangle of cell (2, 2)", {2.3f, 0.15f, 2.4f}, 0.2f, {{{2.3f, 0, 2.4f}, {0, -1, 0}, 0.05f, 0, -1}}},
      {"over the right triangle of cell (1, 0)", {1.8f, 0.1f, 0.7f}, 0.2f, {{{1.8f, 0, 0.7f}, {0, -1, 0}, 0.1f, 1, -1}}},
      {"sunk: one point at the centre, pushing up", {2.3f, -0.05f, 2.4f}, 0.2f, {{{2.3f, -0.05f, 2.4f}, {0, -1, 0}, 0.05f, 0, 0}}},
      {"sunk deeper than its size: the depth is the bounds' height", {1.5f, -3.0f, 1.5f}, 0.2f, {{{1.5f, -3.0f, 1.5f}, {0, -1, 0}, 0.4f, 0, 0}}},
      {"beside the far border, touching its edge", {3.1f, 0.15f, 0.5f}, 0.2f, {{{3, 0, 0.5f}, {0, -1, 0}, edgeDepth, 1, -1}}},
      {"beyond the border, below the height the grid has: no ground", {4.5f, -1.0f, 1.5f}, 0.2f, {}},
      {"before the near border", {-0.5f, 0.0f, -0.5f}, 0.3f, {}},
      {"far away in every direction", {1e6f, 0.0f, -1e6f}, 0.3f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContactGeomList list;
    SVSphereCollider* s = Sphere("S", c.centre, c.radius);
    ExpectPoints(list, terrain->Collide(*s, list), c.points);
    s->SetEnabled(false);
  }
}

TEST_F(TerrainScene, WheelContactsOnFlatGroundOnARidgeSunkAndOffTheGrid) {
  // A ridge along Z at x = 2, falling away by 45 degrees on both sides.
  SVTerrainCollider* ridge = Terrain(5, 6, [](int x, int) { return -std::fabs(x - 2.0f); }, {0, 0, 20});
  SVTerrainCollider* flat = Flat(0.0f, 6);
  struct Case {
    const char* name;
    SVTerrainCollider* terrain;
    Vec3 centre;
    std::vector<Expected> points;
  };
  const Case cases[] = {
      {"upright on flat ground: the rim ball under the centre, normal towards the terrain", flat,
       {2.3f, 0.55f, 2.4f}, {{{2.3f, -0.05f, 2.4f}, {0, -1, 0}, 0.05f, 10, 0}}},
      {"on the ridge: its edge under the rim, once", ridge,
       {2.0f, 0.55f, 22.4f}, {{{2.0f, 0.0f, 22.4f}, {0, -1, 0}, 0.05f, 11, 1075}}},
      {"sunk below flat ground: one point at the centre", flat,
       {2.3f, -0.2f, 2.4f}, {{{2.3f, -0.2f, 2.4f}, {0, -1, 0}, 0.2f, 0, 0}}},
      {"past the border: nothing", flat, {7.0f, 0.55f, 2.0f}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContactGeomList list;
    SVWheelCollider* w = Wheel("W", c.centre, 0.5f, 0.1f);
    ASSERT_TRUE(c.terrain->CanHandleCollision(*w));
    ExpectPoints(list, c.terrain->Collide(*w, list), c.points);
    w->SetEnabled(false);
  }
}

// The cells' triangles are each tested against the box: the bottom face
// gives points pushing up at the full depth, repeats across cells are dropped.
// A small triangle poking in under a side face by less than the depth is
// separated least along that face's axis: those points push sideways.
TEST_F(TerrainScene, BoxOnFlatGroundPushesUpFromItsBottomFaceWithoutRepeats) {
  SVTerrainCollider* terrain = Flat(0.0f, 6);
  SVBoxCollider* box = Box("B", {2.3f, 0.45f, 2.6f}, {1, 1, 1}, Quat::AngleAxis(30.0f, {0, 1, 0}));
  ContactGeomList list;
  int n = terrain->Collide(*box, list);
  ASSERT_GE(n, 4);
  ASSERT_EQ(list.size(), static_cast<std::size_t>(n));
  int up = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const SVContactGeom& g = list[i];
    EXPECT_LE(g.depth, 0.05f + 1e-5f);
    // On the ground or on the box face 0.05 below it: the two axes tie.
    EXPECT_TRUE(g.pos.y > -0.05f - 1e-5f && g.pos.y < 1e-5f) << g.pos.y;
    if (Approx(g.normal, {0, -1, 0}, 1e-4f)) {
      ++up;
      EXPECT_NEAR(g.depth, 0.05f, 1e-5f) << "bottom face points lie 0.05 under the ground";
    } else {
      EXPECT_NEAR(g.normal.y, 0.0f, 1e-5f) << "a side axis of the box";
    }
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_GT((g.pos - list[j].pos).magnitude(), 1e-4f) << "a point repeated across cells";
  }
  EXPECT_GE(up, 4);
}

TEST_F(TerrainScene, ScaledTerrainIsReported) {
  SVTerrainCollider* terrain = Flat();
  terrain->worldScale = {2, 1, 1};
  std::vector<std::string> errors;
  auto token = host::Log::Subscribe([&](const std::string& m, const std::string&, host::LogType type) {
    if (type == host::LogType::Error) errors.push_back(m);
  });
  terrain->InitAfterResetScales();
  terrain->worldScale = {1, 1, 1.0000005f};  // within rounding of one: no message
  terrain->InitAfterResetScales();
  host::Log::Unsubscribe(token);
  EXPECT_EQ(errors, std::vector<std::string>{"Terrain Has Scale"});
}

// Whole scenes with friction: the world steps, the host finds the pairs.
class TerrainPhysics : public TerrainScene {
 public:
  void SetUp() override {
    TerrainScene::SetUp();
    surface->SetMode(SVSurfaceParameters::Mode::Approx1_1 | SVSurfaceParameters::Mode::Approx1_2);
    surface->mu = 1.0f;
  }
  SVRigidbody* WithMass(SVCollider* c) {
    c->sceneObject().AddComponent<SVMassBehaviour>();
    return c->sceneObject().GetComponent<SVRigidbody>();
  }
};

TEST_F(TerrainPhysics, SphereAndBoxRestOnFlatTerrainAtTheirSizeAndSleep) {
  Terrain(20, 20, [](int, int) { return 1.0f; }, {-10, 0, -10});
  SVRigidbody* ball = WithMass(Sphere("Ball", {-2.3f, 1.7f, 0.4f}, 0.5f));
  SVRigidbody* box = WithMass(Box("Box", {2.6f, 1.8f, -1.2f}, {1, 1, 1}));
  host.Step(400);
  EXPECT_NEAR(ball->transform().position().y, 1.5f, 0.005f);
  EXPECT_NEAR(box->transform().position().y, 1.5f, 0.005f);
  EXPECT_GT(Vec3::Dot(box->transform().up(), Vec3::up()), 0.9999f);  // flat on its face
  EXPECT_FALSE(box->autoEnabled()) << "the box sleeps";
  EXPECT_FALSE(ball->autoEnabled()) << "the ball sleeps";
}

// Boxes at rest on the grid, square to it, turned and across the cell
// diagonals, on level ground and on a slope, hold their points from pass to
// pass and keep still: points lifted just clear by the position correction
// still touch (else the box falls freely for a pass and never sleeps).
TEST_F(TerrainPhysics, BoxesAtRestKeepTheirPointsFromPassToPass) {
  Terrain(20, 20, [](int x, int) { return x < 10 ? 1.0f : 1.0f + 0.1f * (x - 10); }, {-10, 0, -10});
  struct Case {
    const char* name;
    Vec3 pos;
    float yaw, tilt;  // degrees about y, then about z (the slope rises along x)
  };
  const float slope = std::atan(0.1f) / 0.017453292f;
  const Case cases[] = {
      {"level, square to the grid", {-5.5f, 0, -5.3f}, 0, 0},
      {"level, turned", {-2.0f, 0, 3.4f}, 17, 0},
      {"level, across the diagonals", {-6.3f, 0, 2.6f}, 45, 0},
      {"on the slope", {4.6f, 0, -2.5f}, 30, slope},
  };
  std::vector<SVRigidbody*> boxes;
  for (const Case& c : cases) {
    Vec3 p = c.pos;
    p.y = 1.0f + std::max(0.0f, 0.1f * p.x) + 0.45f / std::cos(c.tilt * 0.017453292f);
    Quat rot = Quat::AngleAxis(c.tilt, {0, 0, 1}) * Quat::AngleAxis(c.yaw, {0, 1, 0});
    boxes.push_back(WithMass(Box(c.name, p, {0.8f, 0.8f, 0.8f}, rot)));
    boxes.back()->autoDisable.enabled = false;
  }
  host.Step(100);
  std::vector<int> changes(boxes.size(), 0), last(boxes.size(), -1);
  std::vector<float> fastest(boxes.size(), 0.0f);
  for (int k = 0; k < 400; ++k) {
    host.Step(1);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      int n = int(boxes[i]->contactNodes.size());
      changes[i] += last[i] >= 0 && n != last[i];
      last[i] = n;
      fastest[i] = std::max(fastest[i], boxes[i]->velocities.current.linear.magnitude());
    }
  }
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_LT(fastest[i], 0.01f);  // below the sleep threshold throughout
    EXPECT_LE(changes[i], 20);
  }
}

TEST_F(TerrainPhysics, SphereRollingDownASlopeAcceleratesAtFiveSeventhsOfGSinTheta) {
  const float theta = 15.0f * 0.017453292f;
  // Heights fall along +x; the sphere starts near the top, at rest.
  Terrain(60, 12, [theta](int x, int) { return -std::tan(theta) * x; }, {0, 0, -6});
  const float r = 0.5f;
  Vec3 start{4.0f, -std::tan(theta) * 4.0f + r / std::cos(theta) + 0.001f, 0.2f};
  SVRigidbody* ball = WithMass(Sphere("Ball", start, r));
  host.Step(10);
  auto along = [&] {
    Vec3 v = ball->velocities.current.linear;
    return v.x * std::cos(theta) - v.y * std::sin(theta);
  };
  float v0 = along();
  const int steps = 100;  // 2 s at 50 steps a second
  host.Step(steps);
  float a = (along() - v0) / (steps * 0.02f);
  const float expected = 5.0f / 7.0f * 9.81f * std::sin(theta);
  EXPECT_NEAR(a, expected, 0.02f * expected) << "measured " << a << ", expected " << expected;
  // Rolling, not sliding: the contact point is at rest.
  Vec3 w = ball->velocities.current.angular;
  EXPECT_NEAR(std::fabs(w.z) * r, along(), 0.02f * along());
}

// A wheel crossing grid lines and cell diagonals at speed: it stays at its
// rest height (no hop at the edges, no sinking) and keeps rolling straight.
TEST_F(TerrainPhysics, WheelRollsAcrossTheGridAtSpeedWithoutJitter) {
  Terrain(90, 90, [](int, int) { return 0.5f; });
  const float R = 0.65f, speed = 10.0f;
  struct Case {
    const char* name;
    float yaw;  // heading, degrees about Y: 0 rolls along +x
  } cases[] = {{"along the grid lines", 0.0f}, {"across the diagonals", 45.0f}, {"at a slant", -20.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Quat heading = Quat::AngleAxis(c.yaw, {0, 1, 0});
    const Vec3 dir = heading * Vec3{1, 0, 0};
    SVWheelCollider* w = Wheel(c.name, Vec3{20, 0.5f + R, 45} - dir * 10.0f, 0.5f, 0.15f, heading);
    w->generateMesh = false;
    SVRigidbody* body = WithMass(w);
    body->velocities.current.linear = dir * speed;
    body->velocities.current.angular = Vec3::Cross(Vec3::up(), dir) * (speed / R);
    host.Step(10);
    float lowest = 1e9f, highest = -1e9f, fastestUp = 0;
    for (int i = 0; i < 150; ++i) {  // 3 s, about 28 m
      host.Step();
      lowest = std::min(lowest, w->transform().position().y);
      highest = std::max(highest, w->transform().position().y);
      fastestUp = std::max(fastestUp, std::fabs(body->velocities.current.linear.y));
    }
    EXPECT_NEAR(lowest, 0.5f + R, 0.003f);
    EXPECT_NEAR(highest, 0.5f + R, 0.003f);
    EXPECT_LT(fastestUp, 0.05f);
    Vec3 v = body->velocities.current.linear;
    EXPECT_GT(Vec3::Dot(v, dir), 0.95f * speed);
    EXPECT_LT((v - dir * Vec3::Dot(v, dir)).magnitude(), 0.05f) << "it keeps its heading";
    w->sceneObject().SetActive(false);
  }
}

}  // namespace
}  // namespace SV::testing
