// A steady scene must not allocate from frame to frame: hook dispatch, fixed
// steps, transform updates and the headless backend reuse their storage.
// Counts heap allocations of this program while a flag is up.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "host/headless/HeadlessHost.h"
#include "host/time/Time.h"

#include "support/CountingAllocator.h"

namespace host {
namespace {

// Moves its object every fixed step and reads its children's world poses every frame.
class Mover : public Component {
 public:
  void OnFixedStep() override {
    transform().SetPositionAndRotation(transform().position() + Vec3(0, Time::deltaTime(), 0),
                                       Quat::Euler(0, Time::time() * 10.0f, 0));
  }
  void OnFrame() override {
    for (Transform* c : transform().children()) sum += c->position().y + c->lossyScale().x;
  }
  float sum = 0.0f;
};

TEST(FrameAllocationTest, SteadySceneAllocatesNothingPerFrame) {
  HeadlessHost host;
  for (int i = 0; i < 20; ++i) {
    std::string name = "O";
    name += std::to_string(i);
    SceneObject* o = host.Create(name);
    o->AddComponent<Mover>();
    for (int k = 0; k < 3; ++k) host.Create("C", &o->transform())->AddComponent<Mover>();
  }
  host.StepFrames(5, 1.0 / 60.0);

  counting_allocator::counting = true;
  host.StepFrames(120, 1.0 / 60.0);  // frames with zero, one and two fixed steps
  counting_allocator::counting = false;
  EXPECT_EQ(counting_allocator::allocations.load(), 0);
}

}  // namespace
}  // namespace host
