// A steady scene must not allocate from frame to frame: hook dispatch, fixed
// steps, transform updates and the headless backend reuse their storage.
// Counts heap allocations of this program while a flag is up.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "host/headless/HeadlessHost.h"
#include "host/time/Time.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* Allocate(std::size_t size, std::size_t align = 0) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (size == 0) size = 1;
  if (align > alignof(std::max_align_t)) return std::aligned_alloc(align, (size + align - 1) / align * align);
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
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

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
    SceneObject* o = host.Create("O" + std::to_string(i));
    o->AddComponent<Mover>();
    for (int k = 0; k < 3; ++k) host.Create("C", &o->transform())->AddComponent<Mover>();
  }
  host.StepFrames(5, 1.0 / 60.0);

  counting = true;
  host.StepFrames(120, 1.0 / 60.0);  // frames with zero, one and two fixed steps
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
}  // namespace host
