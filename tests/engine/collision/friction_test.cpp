// Coulomb friction of whole scenes: a flat block on a plane, on a mesh floor
// and on terrain, pushed below and above its friction limit, and sliding to
// a stop. With the Approx1 modes the limit is mu * m * g whatever the number
// of contact points the pair test finds; without them mu is a force limit
// shared by the pair's points.
#include <cmath>
#include <memory>
#include <vector>

#include "engine/bodies/SVMassBehaviour.h"
#include "engine/collision/CollisionScene.h"
#include "engine/collision/SVTerrainCollider.h"
#include "engine/collision/SVTrimeshCollider.h"
#include "host/media/Mesh.h"

namespace SV::testing {
namespace {

using Mode = SVSurfaceParameters::Mode;

enum class Floor { Plane, Mesh, Terrain };
const char* Name(Floor f) { return f == Floor::Plane ? "plane" : f == Floor::Mesh ? "mesh" : "terrain"; }

constexpr float kHalf = 16.0f;  // floors span [-16, 16] in x and z, top at y = 0
constexpr Vec3 kBlock{1.0f, 0.25f, 1.0f};

class FrictionScene : public CollisionScene {
 protected:
  float g() const { return -world->Gravity.y; }

  void MakeFloor(Floor kind) {
    if (kind == Floor::Plane) {
      Plane("Ground", {0, 0, 0});
    } else if (kind == Floor::Mesh) {
      // 4 x 4 quads of two triangles: blocks sit on shared edges too.
      const int n = 8;
      std::vector<Vec3> v;
      std::vector<int> t;
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) v.push_back({-kHalf + 2 * kHalf * i / n, 0.0f, -kHalf + 2 * kHalf * j / n});
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          int a = j * (n + 1) + i;
          t.insert(t.end(), {a, a + n + 1, a + 1, a + 1, a + n + 1, a + n + 2});
        }
      auto mesh = std::make_shared<host::Mesh>();
      mesh->SetVertices(v);
      mesh->SetTriangles(t);
      auto data = std::make_shared<SVTrimeshData>();
      data->mesh = mesh;
      data->CreateFromMesh(nullptr);
      host::SceneObject* o = Object("Mesh", {});
      auto* volume = o->AddComponent<host::BoxVolume>();
      volume->size = {2 * kHalf, 1.0f, 2 * kHalf};
      volume->center = {0, -0.5f, 0};
      o->AddComponent<SVTrimeshCollider>()->data = data;
    } else {
      const int nodes = 2 * int(kHalf) + 1;
      auto data = std::make_shared<SVTerrainData>();
      data->width = nodes;
      data->depth = nodes;
      data->nodeLength = 1.0f;
      data->heights.assign(std::size_t(nodes) * nodes, 0.0f);
      host::SceneObject* o = Object("Terrain", {-kHalf, 0, -kHalf});
      auto* volume = o->AddComponent<host::BoxVolume>();
      volume->size = {2 * kHalf, 2.0f, 2 * kHalf};
      volume->center = {kHalf, 0, kHalf};
      o->AddComponent<SVTerrainCollider>()->terrainData = data;
    }
  }

  // A flat block of the given mass resting on the floor.
  SVRigidbody* MakeBlock(float mass, const Vec3& at) {
    SVBoxCollider* box = Box("Block", at + Vec3{0, kBlock.y * 0.5f - 0.0005f, 0}, kBlock);
    auto* mb = box->sceneObject().AddComponent<SVMassBehaviour>();
    mb->computeMode = ComputeMode::ValueIsFinalMass;
    mb->value = mass;
    SVRigidbody* body = box->svRigidbody.get();
    body->autoDisable.enabled = false;  // holding must be the friction's doing
    return body;
  }
};

struct Case {
  Floor floor;
  bool approx1;  // mu scales the normal force (else it is the pair's force limit)
  float mu, mass;
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << Name(c.floor) << (c.approx1 ? " approx1" : " force-limit") << " mu " << c.mu << " mass " << c.mass;
}

class FrictionLimit : public FrictionScene, public ::testing::WithParamInterface<Case> {};

// Three blocks far apart on one floor (blocks placed across the mesh's and
// the terrain's triangle edges, so the pairs give points from several
// triangles): pushed at half and at one and a half times the limit, and one
// sliding freely from 3 units per second.
TEST_P(FrictionLimit, HoldsBelowSlidesAboveAndSlowsAtTheLimit) {
  const Case c = GetParam();
  surface->SetMode(c.approx1 ? Mode::Approx1_1 | Mode::Approx1_2 : 0);
  surface->mu = c.mu;
  MakeFloor(c.floor);
  const float limit = c.approx1 ? c.mu * c.mass * g() : c.mu;
  SVRigidbody* below = MakeBlock(c.mass, {-8.3f, 0, -4.2f});
  SVRigidbody* above = MakeBlock(c.mass, {-8.3f, 0, 4.2f});
  SVRigidbody* slider = MakeBlock(c.mass, {-4.3f, 0, 0.2f});
  host.Step(10);  // settle

  const float x0 = below->transform().position().x;
  slider->velocities.current.linear.x = 3.0f;
  host.Step(1);
  const float slideV0 = slider->velocities.current.linear.x;
  const int slideSteps = 8;
  host.Step(slideSteps);
  const float decel = (slideV0 - slider->velocities.current.linear.x) / (slideSteps * 0.02f);

  float aboveV0 = 0;
  const int steps = 50;
  for (int s = 0; s < steps; ++s) {
    if (s == 10) aboveV0 = above->velocities.current.linear.x;
    below->AddForce({0.5f * limit, 0, 0});
    above->AddForce({1.5f * limit, 0, 0});
    host.Step(1);
  }
  const float accel = (above->velocities.current.linear.x - aboveV0) / ((steps - 10) * 0.02f);
  const float drift = below->transform().position().x - x0;
  const float expectedAccel = 0.5f * limit / c.mass;
  const float expectedDecel = limit / c.mass;
  EXPECT_LT(std::fabs(drift), 0.002f) << "half the limit holds";
  EXPECT_NEAR(accel, expectedAccel, 0.03f * expectedAccel) << "the net of push and limit accelerates";
  EXPECT_NEAR(decel, expectedDecel, 0.03f * expectedDecel) << "a sliding block slows at the limit";
}

INSTANTIATE_TEST_SUITE_P(Floors, FrictionLimit,
                         ::testing::Values(Case{Floor::Plane, true, 0.3f, 0.5f}, Case{Floor::Plane, true, 0.6f, 2.0f},
                                           Case{Floor::Plane, true, 1.0f, 1.0f}, Case{Floor::Mesh, true, 0.3f, 2.0f},
                                           Case{Floor::Mesh, true, 0.6f, 0.5f}, Case{Floor::Mesh, true, 1.0f, 1.0f},
                                           Case{Floor::Terrain, true, 0.3f, 1.0f},
                                           Case{Floor::Terrain, true, 0.6f, 0.5f},
                                           Case{Floor::Terrain, true, 1.0f, 2.0f},
                                           Case{Floor::Plane, false, 0.5f, 0.5f}, Case{Floor::Mesh, false, 2.0f, 1.0f},
                                           Case{Floor::Terrain, false, 1.0f, 2.0f}));

}  // namespace
}  // namespace SV::testing
