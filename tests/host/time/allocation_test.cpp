// Waiting routines and repeating delayed calls must not allocate from frame to
// frame once they are running. Counts heap allocations of this program while a
// flag is up.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "FrameDriver.h"
#include "host/scene/Component.h"
#include "host/scene/ComponentType.h"
#include "host/time/Scheduler.h"

#include "support/CountingAllocator.h"

namespace host {
namespace {

using testing::FakeClock;
using testing::FrameDriver;

class Repeater : public Component {
  HOST_COMPONENT(Repeater)
 public:
  int calls = 0;
  void Ping() { ++calls; }
};

HOST_DEFINE_COMPONENT(Repeater, "test.Repeater") { t.Method("Ping", &Repeater::Ping); }

struct Flag {
  const bool* value;
  bool IsDone() const { return *value; }
};

Routine EveryKindOfWait(int& loops, const bool& ready) {
  for (;;) {
    co_await NextFrame{};
    co_await EndOfFrame{};
    co_await NextFixedStep{};
    co_await WaitSeconds(0.5f);
    co_await WaitRealSeconds(0.5f);
    co_await Flag{&ready};
    ++loops;
  }
}

Routine LongWaits() {
  co_await WaitSeconds(1000.0f);
  co_await WaitRealSeconds(1000.0f);
}

Routine Polling(const bool& flag) { co_await WaitUntil([&] { return flag; }); }

TEST(RoutineAllocation, SteadyStateFramesDoNotAllocate) {
  FakeClock clock;
  Scheduler& scheduler = Scheduler::Instance();
  FrameDriver driver(scheduler, clock);
  Repeater repeater;
  const bool yes = true, no = false;
  int loops = 0;
  scheduler.Start(&repeater, EveryKindOfWait(loops, yes));
  scheduler.Start(&repeater, LongWaits());
  scheduler.Start(&repeater, Polling(no));
  repeater.InvokeRepeating("Ping", 0.25f, 0.25f);
  driver.Frames(4);  // warm up: vectors reach their size

  counting_allocator::counting = true;
  driver.Frames(40);
  counting_allocator::counting = false;

  EXPECT_EQ(counting_allocator::allocations.load(), 0);
  EXPECT_GT(loops, 2);
  EXPECT_EQ(repeater.calls, 44);
  scheduler.Reset();
  scheduler.SetClock(nullptr);
}

}  // namespace
}  // namespace host
