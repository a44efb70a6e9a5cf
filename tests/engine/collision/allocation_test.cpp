// A steady scene of touching shapes allocates nothing from step to step: pair
// tests, contact joints, rows and the overlap reports all reuse their storage.
// Counts heap allocations made through operator new while a flag is up.
#include <atomic>
#include <cstdlib>
#include <new>

#include "CollisionScene.h"
#include "engine/bodies/SVMassBehaviour.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

// The address sanitizer brings its own allocator; counting stays off there.
#if defined(__SANITIZE_ADDRESS__)
#define SOLVANE_COUNT_ALLOCATIONS 0
#else
#define SOLVANE_COUNT_ALLOCATIONS 1
// These replace the global pair, so malloc and free do match; GCC only sees
// the std::free behind an inlined operator delete and flags it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif

namespace SV::testing {
namespace {

class SteadyScene : public CollisionScene {};

TEST_F(SteadyScene, TouchingShapesAllocateNothingPerStep) {
  if (!SOLVANE_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the address sanitizer";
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
  ASSERT_GT(world->currentContact, 8);

  gCounting = true;
  host.Step(60);
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_GT(world->currentContact, 8);
}

}  // namespace
}  // namespace SV::testing
