#pragma once
#include <atomic>

namespace bench {
// Heap allocations made by the process so far.
extern std::atomic<long long> g_allocations;
// When positive, the call stacks of that many further allocations go to stderr.
extern int g_traceAllocations;
inline long long Allocations() { return g_allocations.load(std::memory_order_relaxed); }
}  // namespace bench
