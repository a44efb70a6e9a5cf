#pragma once
// One contact point found by a pair test: where the two shapes touch, the
// direction in which the first shape must move to separate, and how deep
// they overlap along it.
#include "host/math/Vec3.h"

namespace SV {

using host::Vec3;

class SVRigidbody;

// Pair tests write a point in place in the list (emplace_back, then its
// fields): one built aside and copied in is read back as a whole from the
// separate stores just made, which stalls the copy.
struct SVContactGeom {
  Vec3 pos;            // contact point, world space
  Vec3 normal;         // unit normal from the pair's second collider towards its first
  float depth = 0.0f;  // penetration along the normal; >= 0 except for ray contacts
  int side1 = 0;       // feature index on the first shape
  int side2 = 0;       // feature index on the second shape

  // -1 when this point is deeper than other, 1 when shallower, 0 otherwise
  // (also when a depth is not a number): ascending sorts put the deepest first.
  int CompareTo(const SVContactGeom& other) const;

  // The contact point carried along by the relative spin of the bodies: the
  // point rotated about the pivot body's position by -rho radians about the
  // relative angular velocity. body0 is the pivot, or body1 when body0 is null.
  Vec3 GetPosAfterRollingFriction(const SVRigidbody* body0, const SVRigidbody* body1, float rho) const;
};

}  // namespace SV
