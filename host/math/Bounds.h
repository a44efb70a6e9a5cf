#pragma once
// Axis-aligned box given by its centre and half-size (extents).
#include "host/math/Mat4.h"

namespace host {

struct Bounds {
  Vec3 center{};
  Vec3 extents{};  // half the size; never negative

  constexpr Bounds() = default;
  // From a centre and a full size (negative sizes are taken by magnitude).
  Bounds(const Vec3& center_, const Vec3& size)
      : center(center_), extents{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f} {}
  static Bounds FromMinMax(const Vec3& min, const Vec3& max) {
    Bounds b;
    b.SetMinMax(min, max);
    return b;
  }

  Vec3 size() const { return extents * 2.0f; }
  void SetSize(const Vec3& s) { extents = Vec3{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)} * 0.5f; }
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  void SetMinMax(const Vec3& mn, const Vec3& mx) {
    Vec3 lo = Vec3::Min(mn, mx), hi = Vec3::Max(mn, mx);
    extents = (hi - lo) * 0.5f;
    center = lo + extents;
  }

  // Grows the box to include the point, or the other box.
  void Encapsulate(const Vec3& p) { SetMinMax(Vec3::Min(min(), p), Vec3::Max(max(), p)); }
  void Encapsulate(const Bounds& b) { SetMinMax(Vec3::Min(min(), b.min()), Vec3::Max(max(), b.max())); }
  // Grows the full size by amount on every axis (never below zero).
  void Expand(float amount) {
    float h = amount * 0.5f;
    extents = Vec3::Max(extents + Vec3{h, h, h}, Vec3{});
  }

  // Touching faces count as overlapping; a point on the surface is inside.
  bool Intersects(const Bounds& b) const {
    Vec3 a0 = min(), a1 = max(), b0 = b.min(), b1 = b.max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
  }
  bool Contains(const Vec3& p) const {
    Vec3 a0 = min(), a1 = max();
    return p.x >= a0.x && p.x <= a1.x && p.y >= a0.y && p.y <= a1.y && p.z >= a0.z && p.z <= a1.z;
  }
  Vec3 ClosestPoint(const Vec3& p) const { return Vec3::Max(min(), Vec3::Min(max(), p)); }
  float SqrDistance(const Vec3& p) const { return (ClosestPoint(p) - p).sqrMagnitude(); }

  // Box around this box after an affine transform (its eight corners).
  Bounds Transformed(const Mat4& m) const {
    Vec3 c = m.MultiplyPoint3x4(center);
    // |M| * extents is the half-size of the transformed box.
    Vec3 e{std::fabs(m.m[0][0]) * extents.x + std::fabs(m.m[0][1]) * extents.y + std::fabs(m.m[0][2]) * extents.z,
           std::fabs(m.m[1][0]) * extents.x + std::fabs(m.m[1][1]) * extents.y + std::fabs(m.m[1][2]) * extents.z,
           std::fabs(m.m[2][0]) * extents.x + std::fabs(m.m[2][1]) * extents.y + std::fabs(m.m[2][2]) * extents.z};
    Bounds r;
    r.center = c;
    r.extents = e;
    return r;
  }

  bool operator==(const Bounds& o) const { return center == o.center && extents == o.extents; }
};

}  // namespace host
