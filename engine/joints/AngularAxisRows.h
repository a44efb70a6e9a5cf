#pragma once
// Angular rows: constraints on the relative angular velocity of the two
// bodies about world axes.
#include "engine/joints/SVJoint.h"

namespace SV {

// One row about the unit world axis `axis`; the target c, softness and
// bounds are left to the caller.
void setAngularAxisRow(const SVJoint& joint, Constraint& row, const Vec3& axis);

// Rows start_index .. start_index+2 that keep the relative rotation
// conj(q1) q2 of the two bodies (or of the first body and the joint object)
// equal to qrel.
void setFixedOrientation(const SVJoint& joint, ConstraintRows J, const StepContext& step, const Quat& qrel, int start_index);

}  // namespace SV
