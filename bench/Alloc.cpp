// Counts heap allocations: every global operator new, and Bullet's own
// allocator (which goes to malloc directly) once it is routed here.
#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/Alloc.h"

#include <execinfo.h>
#include <unistd.h>

namespace bench {
// Atomic because several threads may allocate at once; relaxed order is enough, as only the total
// matters and no other data is published through it.
std::atomic<long long> g_allocations{0};
int g_traceAllocations = 0;  // print the call stacks of the next this many allocations
}

namespace {
void Trace() {
  if (bench::g_traceAllocations <= 0) return;
  --bench::g_traceAllocations;
  int saved = bench::g_traceAllocations;
  // With the budget at zero, a nested operator new returns from Trace at its first check instead
  // of recursing.
  bench::g_traceAllocations = 0;  // backtrace itself may allocate
  void* frames[24];
  int n = backtrace(frames, 24);
  // Writes straight to the descriptor, where backtrace_symbols would malloc its result.
  backtrace_symbols_fd(frames, n, STDERR_FILENO);
  ssize_t w = write(STDERR_FILENO, "----\n", 5);
  (void)w;
  bench::g_traceAllocations = saved;
}
}  // namespace

void* operator new(std::size_t n) {
  bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  Trace();
  // malloc(0) may return null, which would look like exhaustion here, so an empty request takes
  // one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
  bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  std::size_t al = std::size_t(a);
  // aligned_alloc expects a multiple of the alignment, so the size is rounded up: 100 bytes at 64
  // become 128.
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
  throw std::bad_alloc();
}
// Counted once, inside the call it forwards to.
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
// free releases both malloc and aligned_alloc blocks, so every delete form can ignore size and
// alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
