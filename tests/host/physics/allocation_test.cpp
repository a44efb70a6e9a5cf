// A steady scene must not allocate from step to step: moving triggers whose
// pairs begin and end, resting and sliding bodies, listeners on both. Counts
// heap allocations made through operator new while a flag is up.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "PhysicsFixture.h"

#include "support/CountingAllocator.h"

namespace host::test {
namespace {

class Counter : public Component {
 public:
  int begins = 0, stays = 0, ends = 0, collisions = 0;
  void OnOverlapBegin(Volume&) override { ++begins; }
  void OnOverlapStay(Volume&) override { ++stays; }
  void OnOverlapEnd(Volume&) override { ++ends; }
  void OnHostCollision(const HostCollision&) override { ++collisions; }
};

using AllocationTest = PhysicsTest;

TEST_F(AllocationTest, SteadySceneStepsWithoutAllocating) {
  if (!counting_allocator::kReliable) GTEST_SKIP() << "allocations are not counted under the address sanitizer";
  Box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  for (int i = 0; i < 4; ++i) Body(Box("Crate", {float(i) * 3.0f, 0.5f, -20}, {1, 1, 1}));
  std::vector<SceneObject*> movers;
  Counter* counter = nullptr;
  for (int i = 0; i < 200; ++i) {
    SceneObject* o = Box("Mover", {float(i % 20) * 1.5f, 3, float(i / 20) * 1.5f}, {1, 1, 1}, true);
    if (i % 2 == 0) Body(o, true);
    if (i % 10 == 0) counter = o->AddComponent<Counter>();
    movers.push_back(o);
  }
  // Movers sway sideways by up to 2.5 units with a period of 40 steps, so
  // pairs keep beginning and ending.
  int step = 0;
  auto run = [&](int n) {
    for (int k = 0; k < n; ++k, ++step) {
      float sway = 2.5f * std::sin(float(step) * 2.0f * Mathf::PI / 40.0f);
      for (size_t i = 0; i < movers.size(); ++i) {
        Vec3 p = movers[i]->transform().position();
        p.x = float(i % 20) * 1.5f + (i % 2 ? sway : -sway);
        movers[i]->transform().SetPosition(p);
      }
      counting_allocator::counting = true;
      physics().Step(dt());
      counting_allocator::counting = false;
    }
  };
  run(120);  // warm-up: every buffer reaches its size
  counting_allocator::allocations = 0;
  int beginsBefore = counter->begins;
  run(80);
  EXPECT_EQ(counting_allocator::allocations.load(), 0);
  EXPECT_GT(counter->begins, beginsBefore) << "the pairs did change";
}

}  // namespace
}  // namespace host::test
