#include "engine/core/StepContext.h"

#include "host/services/Random.h"

namespace SV {

int SharedGenerator(int minInclusive, int maxExclusive) { return host::Random::Range(minInclusive, maxExclusive); }

}  // namespace SV
