#pragma once
// Counts the heap allocations of a test program while a flag is up, for the
// tests that show a steady scene allocates nothing from step to step.
//
// It replaces the whole global operator new / delete family (over malloc and
// free, so every allocation and release pairs up), which is why exactly one
// source file of a test program may include it.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace counting_allocator {

inline std::atomic<bool> counting{false};
inline std::atomic<long> allocations{0};

// The address sanitizer's own bookkeeping makes some counts unreliable.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kReliable = false;
#else
inline constexpr bool kReliable = true;
#endif

namespace detail {
inline void* Allocate(std::size_t size, std::size_t align = 0) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (size == 0) size = 1;
  if (align > alignof(std::max_align_t)) return std::aligned_alloc(align, (size + align - 1) / align * align);
  return std::malloc(size);
}
inline void* AllocateOrThrow(std::size_t size, std::size_t align = 0) {
  if (void* p = Allocate(size, align)) return p;
  throw std::bad_alloc();
}
}  // namespace detail

}  // namespace counting_allocator

// GCC sees only the std::free behind an inlined replacement operator delete
// and flags it as mismatched; the replaced pair does match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) { return counting_allocator::detail::AllocateOrThrow(n); }
void* operator new[](std::size_t n) { return counting_allocator::detail::AllocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counting_allocator::detail::Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counting_allocator::detail::Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  return counting_allocator::detail::AllocateOrThrow(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return counting_allocator::detail::AllocateOrThrow(n, std::size_t(a));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return counting_allocator::detail::Allocate(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return counting_allocator::detail::Allocate(n, std::size_t(a));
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
#pragma GCC diagnostic pop
