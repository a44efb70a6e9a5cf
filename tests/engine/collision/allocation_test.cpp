// A steady scene of touching shapes allocates nothing from step to step: pair
// tests, contact joints, rows and the overlap reports all reuse their storage.
// Counts heap allocations made through operator new while a flag is up.
#include <atomic>
#include <cstdlib>
#include <new>

#include "CollisionScene.h"
#include "engine/bodies/SVMassBehaviour.h"
#include "engine/collision/SVTerrainCollider.h"

#include "support/CountingAllocator.h"

namespace SV::testing {
namespace {

class SteadyScene : public CollisionScene {};

TEST_F(SteadyScene, TouchingShapesAllocateNothingPerStep) {
  if (!counting_allocator::kReliable) GTEST_SKIP() << "allocations are not counted under the address sanitizer";
  using Mode = SVSurfaceParameters::Mode;
  surface->SetMode(Mode::Approx1_1 | Mode::Approx1_2 | Mode::Rolling | Mode::Bounce);
  surface->mu = 1;
  surface->rho = 0.01f;
  Plane("Ground", {0, 0, 0});
  auto awake = [&](host::SceneObject* o) {
    o->GetComponent<SVRigidbody>()->autoDisable.enabled = false;  // keep every pair in play
    o->AddComponent<SVMassBehaviour>();
  };
  SVBoxCollider* lower = Box("Lower", {0, 0.499f, 0}, {1, 1, 1});
  awake(&lower->sceneObject());
  SVBoxCollider* upper = Box("Upper", {0.2f, 1.497f, 0}, {1, 1, 1}, Quat::AngleAxis(30, {0, 1, 0}));
  awake(&upper->sceneObject());
  SVSphereCollider* ball = Sphere("Ball", {3, 0.499f, 0}, 0.5f);
  awake(&ball->sceneObject());
  SVSphereCollider* rider = Sphere("Rider", {0.2f, 2.496f, 0}, 0.5f);
  awake(&rider->sceneObject());
  SVRayCollider* probe = Ray("Probe", {-3, 0.8f, 0}, {0, -1, 0}, 1.0f, true);
  awake(&probe->sceneObject());
  probe->svRigidbody->noGravity = true;

  host.Step(60);  // warm up: pools and lists reach their size
  ASSERT_GT(world->ContactCount(), 8);

  counting_allocator::counting = true;
  host.Step(60);
  counting_allocator::counting = false;
  EXPECT_EQ(counting_allocator::allocations.load(), 0);
  EXPECT_GT(world->ContactCount(), 8);
}

// The same on a height field: boxes and balls resting on it, a wheel rolling
// across its cells (the shared edge list and the cell triangles are reused).
TEST_F(SteadyScene, ShapesOnTerrainAndARollingWheelAllocateNothingPerStep) {
  if (!counting_allocator::kReliable) GTEST_SKIP() << "allocations are not counted under the address sanitizer";
  using Mode = SVSurfaceParameters::Mode;
  surface->SetMode(Mode::Approx1_1 | Mode::Approx1_2);
  surface->mu = 1;
  auto data = std::make_shared<SVTerrainData>();
  data->width = data->depth = 40;
  data->nodeLength = 1;
  data->heights.assign(40 * 40, 0.0f);
  host::SceneObject* ground = Object("Terrain", {-20, 0, -20});
  auto* volume = ground->AddComponent<host::BoxVolume>();
  volume->size = {39, 2, 39};
  volume->center = {19.5f, 0, 19.5f};
  ground->AddComponent<SVTerrainCollider>()->terrainData = data;
  auto awake = [&](SVCollider* c) {
    c->sceneObject().GetComponent<SVRigidbody>()->autoDisable.enabled = false;
    c->sceneObject().AddComponent<SVMassBehaviour>();
    return c->sceneObject().GetComponent<SVRigidbody>();
  };
  awake(Box("Box", {0.3f, 0.499f, 0.4f}, {1, 1, 1}, Quat::AngleAxis(20, {0, 1, 0})));
  awake(Sphere("Ball", {3.2f, 0.499f, -2.1f}, 0.5f));
  SVWheelCollider* wheel = Wheel("Wheel", {-12, 0.649f, 5.3f}, 0.5f, 0.15f);
  wheel->generateMesh = false;
  SVRigidbody* w = awake(wheel);
  w->velocities.current.linear = {4, 0, 0};
  w->velocities.current.angular = {0, 0, -4 / 0.65f};

  host.Step(60);
  ASSERT_GE(world->ContactCount(), 3);

  counting_allocator::counting = true;
  host.Step(60);
  counting_allocator::counting = false;
  EXPECT_EQ(counting_allocator::allocations.load(), 0);
  EXPECT_GE(world->ContactCount(), 3);
  EXPECT_GT(w->transform().position().x, -12.0f + 6.0f);  // it kept rolling over the cells
}

}  // namespace
}  // namespace SV::testing
