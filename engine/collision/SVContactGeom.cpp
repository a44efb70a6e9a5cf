/*
 * Ranks contact points by depth and works out where relative spin carries one, changing neither
 * the point nor the bodies.
 */
#include "engine/collision/SVContactGeom.h"

#include "engine/bodies/SVRigidbody.h"
#include "host/math/Quat.h"
#include "host/scene/Transform.h"

namespace SV {

int SVContactGeom::CompareTo(const SVContactGeom& other) const {
  if (depth > other.depth) return -1;
  if (depth < other.depth) return 1;
  return 0;
}

Vec3 SVContactGeom::GetPosAfterRollingFriction(const SVRigidbody* body0, const SVRigidbody* body1,
                                               float rho) const {
  const SVRigidbody* b = body0 ? body0 : body1;
  // With body1 as pivot there is no other body, so its spin counts in full.
  const SVRigidbody* o = body0 ? body1 : nullptr;
  if (!b) return pos;
  Vec3 centre = b->transform().position();
  Vec3 r = pos - centre;
  Vec3 w = b->velocities.current.angular;
  if (o) w -= o->velocities.current.angular;
  float len = w.magnitude();
  // Zero spin gives no axis and would divide by zero, so pos is returned; rho = 0.1 turns r by
  // about -5.73 degrees.
  if (len > 0.0f) return centre + host::Quat::AngleAxis(-rho * host::Mathf::Rad2Deg, w / len) * r;
  return pos;
}

}  // namespace SV
