#pragma once
// A half-line from an origin along a unit direction (cameras, picking, raycasts).
#include "host/math/Vec3.h"

namespace host {

struct Ray {
  Vec3 origin;
  Vec3 direction{0, 0, 1};  // unit length

  Ray() = default;
  Ray(const Vec3& o, const Vec3& d) : origin(o), direction(d.normalized()) {}
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace host
