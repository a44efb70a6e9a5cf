#pragma once
// The process-wide pseudo-random generator shared by all code (xorshift128).
// The same seed always gives the same sequence. Main thread only.
#include <cstdint>

#include "host/math/Quat.h"
#include "host/math/Vec3.h"

namespace host {

class Random {
 public:
  struct State {
    std::uint32_t s0, s1, s2, s3;
    bool operator==(const State&) const = default;
  };

  static void InitState(int seed);
  // Saves and restores the generator, e.g. to replay a sequence.
  static State GetState();
  // An all-zero state would only ever give zeros; it is replaced by seed 0.
  static void SetState(const State& state);

  // Uniform integer in [minInclusive, maxExclusive); an empty range gives minInclusive.
  static int Range(int minInclusive, int maxExclusive);
  // out[k] = Range(0, k + 2) for k = 0 .. count - 1, drawn in that order: the
  // draws of a shuffle of count + 1 items, taken in one loop.
  static void ShuffleDraws(int count, int* out);
  // Uniform float in [min, max], both ends included; min > max is allowed.
  static float Range(float minInclusive, float maxInclusive);
  // Uniform float in [0, 1].
  static float value();
  // Uniformly distributed rotation (unit quaternion).
  static Quat rotation();
  // Uniform point inside the unit ball, and on the unit sphere.
  static Vec3 insideUnitSphere();
  static Vec3 onUnitSphere();

  // Next raw 32-bit output.
  static std::uint32_t NextUInt();
};

}  // namespace host
