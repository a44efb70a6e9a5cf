/*
 * Stateless scalar arithmetic for limiting, blending, stepping and comparing numbers. Clamp01 sits
 * under Lerp, InverseLerp and SmoothStep, so their blend factor stops at either end, while
 * LerpUnclamped extrapolates.
 */
#pragma once
// Scalar helpers shared by the host and the engine: 32-bit float throughout.
#include <algorithm>
#include <cmath>
#include <limits>

namespace host {

struct Mathf {
  static constexpr float PI = 3.14159265358979f;
  static constexpr float Deg2Rad = 0.017453292f;
  static constexpr float Rad2Deg = 57.29578f;
  static constexpr float Epsilon = 1.1920929e-07f;
  static constexpr float Infinity = std::numeric_limits<float>::infinity();

  // NaN fails both comparisons and comes back unchanged.
  static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
  static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  // Equal ends give 0 instead of a division by zero.
  static float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
  static float MoveTowards(float cur, float target, float maxDelta) {
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
  }
  static float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
  static bool Approximately(float a, float b) {
    // Relative tolerance, with a floor of about 9.5e-7 so that values near zero can still match.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
  }
  // Wraps an angle in degrees to (-180, 180].
  static float DeltaAngle(float current, float target) {
    // fmod leaves d strictly between -360 and 360, so one correction is enough: from 10 to 350
    // gives 340, then -20.
    float d = std::fmod(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
  }
  // floor makes negative input wrap upwards: Repeat(-1, 5) is 4. The clamp catches rounding just
  // outside the range.
  static float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
  static float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
  }
};

}  // namespace host
