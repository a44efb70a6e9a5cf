#include "engine/joints/AngularAxisRows.h"

#include "engine/bodies/SVRigidbody.h"
#include "engine/math/QuaternionExtension.h"
#include "host/scene/SceneObject.h"

namespace SV {

// Angular axis: the relative angular velocity about a.
//   J1a = a, J2a = -a (nothing for the world); J w = a . (w1 - w2)
void setAngularAxisRow(const SVJoint& joint, Constraint& row, const Vec3& axis) {
  row.J1a = axis;
  if (joint.SecondBody()) row.J2a = -axis;
}

// Fixed orientation: the relative rotation conj(q1) q2 stays qrel.
//   qerr = conj(q1) q2 conj(qrel), taken along the shorter way (w >= 0);
//   its vector part e, turned to world by q1, is half the rotation error.
//   J1a = e_i, J2a = -e_i; J w = relative angular velocity about axis i
//   c = 2 e_i * fps * erp
void setFixedOrientation(const SVJoint& joint, ConstraintRows J, const StepContext& step, const Quat& qrel, int start_index) {
  const SVRigidbody* b1 = joint.FirstBody();
  const SVRigidbody* b2 = joint.SecondBody();
  int s = start_index;
  J[s + 0].J1a = Vec3{1, 0, 0};
  J[s + 1].J1a = Vec3{0, 1, 0};
  J[s + 2].J1a = Vec3{0, 0, 1};
  if (b2) {
    J[s + 0].J2a = Vec3{-1, 0, 0};
    J[s + 1].J2a = Vec3{0, -1, 0};
    J[s + 2].J2a = Vec3{0, 0, -1};
  }
  Quat q1 = b1->transform().rotation();
  Quat q2 = joint.SecondRotation();
  Quat qerr = QuaternionExtension::transpose(q1) * q2 * QuaternionExtension::transpose(qrel);
  if (qerr.w < 0.0f) QuaternionExtension::invert_xyz(qerr);
  Vec3 e = q1 * QuaternionExtension::xyz(qerr);
  float k = 2.0f * step.fps * joint.erp;
  for (int i = 0; i < 3; ++i) {
    J[s + i].c = k * e[i];
    J[s + i].cfm = joint.cfm;
  }
}

}  // namespace SV
