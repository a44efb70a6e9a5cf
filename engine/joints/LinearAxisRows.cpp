#include "engine/joints/LinearAxisRows.h"

#include "engine/bodies/SVRigidbody.h"
#include "host/scene/SceneObject.h"

namespace SV {

// Linear axis between bodies at p1 and p2: the relative velocity along a,
// measured at the bodies' midpoint.
//   ltd = (0.5 (p2 - p1)) x a
//   J1l = a, J2l = -a, J1a = J2a = ltd; J v = a . (v1 - v2) + ltd . (w1 + w2)
//   Half the lever on each body keeps the equal and opposite forces of the
//   row from forming a torque couple about the midpoint.
//   Against the world: J1l = a only.
Vec3 setLinearAxisRow(const SVJoint& joint, Constraint& row, const Vec3& axis) {
  row.J1l = axis;
  const SVRigidbody* b2 = joint.SecondBody();
  if (!b2) return Vec3{};
  const SVRigidbody* b1 = joint.FirstBody();
  Vec3 c = b2->transform().position() - b1->transform().position();
  Vec3 ltd = Vec3::Cross(c * 0.5f, axis);
  row.J2l = -axis;
  row.J1a = ltd;
  row.J2a = ltd;
  return ltd;
}

}  // namespace SV
