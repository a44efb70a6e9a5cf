#pragma once
// Point rows: keep a point of the first body on a point of the second body
// (or on a world point), one scalar row per direction.
#include "engine/joints/SVJoint.h"

namespace SV {

// Rows 0, 1, 2 along the world axes. _anchor1 is in the first body's frame,
// _anchor0 in the second body's; without a second body the first body's
// anchor is held on the joint object's current position.
void setBall(const SVJoint& joint, ConstraintRows J, const StepContext& step, const Vec3& _anchor1, const Vec3& _anchor0);

// Rows 0, 1, 2 along `axis` and the two directions PlaneSpace(axis) gives.
// _anchor0 is in the first body's frame, _anchor1 in the second body's (the
// wheel joints' naming); without a second body _anchor1 is a world point.
// Row 0 has its own error reduction and softness (erp1, cfm1) and the
// preload1 shift of its target: a spring along the axis.
void setBallAlongAxis(const SVJoint& joint, ConstraintRows J, const StepContext& step, const Vec3& _anchor0, const Vec3& _anchor1,
                      const Vec3& axis, float erp1, float cfm1, float preload1);

}  // namespace SV
