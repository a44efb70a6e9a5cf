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

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

// The whole family is replaced so that every allocation and release of the
// program goes through the same malloc / free pair.
namespace {
void* Allocate(std::size_t size, std::size_t align = 0) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (size == 0) size = 1;
  if (align > alignof(std::max_align_t)) {
    size = (size + align - 1) / align * align;
    return std::aligned_alloc(align, size);
  }
  return std::malloc(size);
}
void* AllocateOrThrow(std::size_t size, std::size_t align = 0) {
  if (void* p = Allocate(size, align)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return AllocateOrThrow(n); }
void* operator new[](std::size_t n) { return AllocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateOrThrow(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateOrThrow(n, std::size_t(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(n, std::size_t(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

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

  gCounting = true;
  driver.Frames(40);
  gCounting = false;

  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_GT(loops, 2);
  EXPECT_EQ(repeater.calls, 44);
  scheduler.Reset();
  scheduler.SetClock(nullptr);
}

}  // namespace
}  // namespace host
