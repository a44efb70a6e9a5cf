/*
 * Takes a shuffle's random draws in bulk from the host's shared generator, or singly from any
 * other.
 */
#include "engine/core/StepContext.h"

#include "host/services/Random.h"

namespace SV {

int SharedGenerator(int minInclusive, int maxExclusive) { return host::Random::Range(minInclusive, maxExclusive); }

void ShuffleDraws(StepGenerator generator, int count, int* out) {
  if (generator == &SharedGenerator) {
    host::Random::ShuffleDraws(count, out);
    return;
  }
  // Exclusive bounds grow by one: count 3 uses 2, 3, 4.
  for (int k = 0; k < count; ++k) out[k] = generator(0, k + 2);
}

}  // namespace SV
