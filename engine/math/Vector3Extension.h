#pragma once
// Vector helpers: orthonormal bases for contact and hinge rows, the
// orientation derivative of the integrator, validity and scale checks, and a
// debug cross.
#include <cmath>

#include "engine/math/MathTypes.h"

// The C library may define M_SQRT1_2 as a macro; the member below keeps the
// engine's own (slightly different) value under that name.
#pragma push_macro("M_SQRT1_2")
#undef M_SQRT1_2

namespace SV {

struct Vector3Extension {
  // Deliberately 0.707107, not the float nearest 1/sqrt(2): it decides the
  // branch of PlaneSpace for normals at exactly 45 degrees.
  static constexpr float M_SQRT1_2 = 0.707107f;

  // p and q complete the unit vector n to a right-handed orthonormal basis
  // (q = n x p). A zero n leaves both zero.
  static void PlaneSpace(const Vec3& n, Vec3& p, Vec3& q) {
    p = Vec3{};
    q = Vec3{};
    if (std::fabs(n.z) > M_SQRT1_2) {
      // choose p in the y-z plane
      float a = n.y * n.y + n.z * n.z;
      float k = 1.0f / std::sqrt(a);
      p = Vec3{0.0f, -n.z * k, n.y * k};
      q = Vec3{a * k, -n.x * p.z, n.x * p.y};
    } else {
      // choose p in the x-y plane
      float a = n.x * n.x + n.y * n.y;
      if (!(a > 0.0f)) return;  // n is zero (or NaN): no basis
      float k = 1.0f / std::sqrt(a);
      p = Vec3{-n.y * k, n.x * k, 0.0f};
      q = Vec3{-n.z * p.y, n.z * p.x, a * k};
    }
  }

  // Time derivative of orientation q under world angular velocity w:
  // 0.5 * (w, 0) * q.
  static Quat DQfromW(const Vec3& w, const Quat& q) {
    return {0.5f * (w.x * q.w + w.y * q.z - w.z * q.y),
            0.5f * (w.z * q.x + w.y * q.w - w.x * q.z),
            0.5f * (w.z * q.w + w.x * q.y - w.y * q.x),
            0.5f * (-w.x * q.x - w.y * q.y - w.z * q.z)};
  }

  // False if any component is NaN; infinities count as valid.
  static bool IsValid(const Vec3& v) { return !std::isnan(v.x) && !std::isnan(v.y) && !std::isnan(v.z); }

  // True if any component lies outside [1 - epsilon, 1 + epsilon].
  static bool HasScale(const Vec3& v, float epsilon) {
    float lo = 1.0f - epsilon, hi = 1.0f + epsilon;
    return v.x < lo || v.x > hi || v.y < lo || v.y > hi || v.z < lo || v.z > hi;
  }

  // Three debug lines crossing at point, each 2 * size long along a world axis.
  static void Draw(const Vec3& point, float size, const Color& color);
};

}  // namespace SV

#pragma pop_macro("M_SQRT1_2")
