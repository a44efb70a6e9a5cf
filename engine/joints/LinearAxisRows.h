#pragma once
// Linear rows: constraints on the relative velocity of the two bodies along
// a world axis.
#include "engine/joints/SVJoint.h"

namespace SV {

// One row along the unit world axis `axis`; the target c, softness and
// bounds are left to the caller. With a second body the row carries the
// torque-decoupling lever (see the .cpp); returns that lever (zero without
// a second body), which a motor applying direct force needs too.
Vec3 setLinearAxisRow(const SVJoint& joint, Constraint& row, const Vec3& axis);

}  // namespace SV
