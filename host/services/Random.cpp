#include "host/services/Random.h"

#include <cmath>

namespace host {

namespace {

Random::State MakeState(int seed) {
  // Spread the seed over the four words with the classic linear recurrence,
  // so that nearby seeds start far apart.
  Random::State s{};
  s.s0 = static_cast<std::uint32_t>(seed);
  s.s1 = s.s0 * 1812433253u + 1u;
  s.s2 = s.s1 * 1812433253u + 1u;
  s.s3 = s.s2 * 1812433253u + 1u;
  return s;
}

Random::State g_state = MakeState(0);

}  // namespace

void Random::InitState(int seed) { g_state = MakeState(seed); }

Random::State Random::GetState() { return g_state; }

void Random::SetState(const State& state) {
  if ((state.s0 | state.s1 | state.s2 | state.s3) == 0u) {
    g_state = MakeState(0);
    return;
  }
  g_state = state;
}

namespace {

inline std::uint32_t Next(Random::State& s) {
  std::uint32_t t = s.s0 ^ (s.s0 << 11);
  s.s0 = s.s1;
  s.s1 = s.s2;
  s.s2 = s.s3;
  s.s3 = s.s3 ^ (s.s3 >> 19) ^ (t ^ (t >> 8));
  return s.s3;
}

// A draw in [0, width) for width >= 1. The top values that would bias the
// remainder are drawn again: 2^32 mod width of them, which is
// (2^32 - width) mod width, one 32-bit division (the solver's shuffles draw
// millions of these a second). Fewer than width values are rejected, so none
// up to 2^32 - width is, and the exact bound is only needed above that:
// almost never for the small widths of the shuffles.
inline std::uint32_t Below(Random::State& s, std::uint32_t width) {
  std::uint32_t r = Next(s);
  if (r > 0u - width) {
    const std::uint32_t limit = UINT32_MAX - (0u - width) % width;
    while (r > limit) r = Next(s);
  }
  return r % width;
}

}  // namespace

std::uint32_t Random::NextUInt() { return Next(g_state); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Width up to 2^32 - 1 fits an unsigned 32-bit value.
  const std::uint32_t width =
      static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - static_cast<std::int64_t>(minInclusive));
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(Below(g_state, width)));
}

void Random::ShuffleDraws(int count, int* out) {
  State s = g_state;  // in registers for the loop
  for (int k = 0; k < count; ++k) out[k] = static_cast<int>(Below(s, static_cast<std::uint32_t>(k) + 2u));
  g_state = s;
}

float Random::value() {
  // 24 bits map exactly onto floats in [0, 1], both ends reachable.
  return static_cast<float>(NextUInt() >> 8) * (1.0f / 16777215.0f);
}

float Random::Range(float minInclusive, float maxInclusive) {
  float t = value();
  float r = minInclusive + (maxInclusive - minInclusive) * t;
  // Rounding must not step outside the requested interval.
  float lo = std::fmin(minInclusive, maxInclusive), hi = std::fmax(minInclusive, maxInclusive);
  return std::fmin(std::fmax(r, lo), hi);
}

Quat Random::rotation() {
  // Uniform over the unit 3-sphere (Shoemake's subgroup algorithm).
  float u1 = value();
  float a = 2.0f * Mathf::PI * value();
  float b = 2.0f * Mathf::PI * value();
  float s1 = std::sqrt(1.0f - u1), s2 = std::sqrt(u1);
  return Quat{s1 * std::sin(a), s1 * std::cos(a), s2 * std::sin(b), s2 * std::cos(b)}.normalized();
}

Vec3 Random::onUnitSphere() {
  float z = Range(-1.0f, 1.0f);
  float phi = 2.0f * Mathf::PI * value();
  float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
  return {r * std::cos(phi), r * std::sin(phi), z};
}

Vec3 Random::insideUnitSphere() {
  float radius = std::cbrt(value());
  return onUnitSphere() * radius;
}

}  // namespace host
