#include "engine/joints/PointRows.h"

#include "engine/bodies/SVRigidbody.h"
#include "engine/math/Vector3Extension.h"
#include "host/scene/SceneObject.h"

namespace SV {

// Ball socket: the anchor a1 on the first body (at p1) stays on the anchor a2
// on the second body (at p2), or on the world point pj.
//   C = (p2 + a2) - (p1 + a1) = 0, one row per world axis i:
//   J1l = e_i, J1a = -[a1]x row i, J2l = -e_i, J2a = [a2]x row i
//   J v = velocity of the first anchor minus velocity of the second
//   c = erp * fps * C_i  (with the world: C = pj - (p1 + a1))
void setBall(const SVJoint& joint, ConstraintRows J, const StepContext& step, const Vec3& _anchor1, const Vec3& _anchor0) {
  const SVRigidbody* b1 = joint.FirstBody();
  const SVRigidbody* b2 = joint.SecondBody();
  float k = step.fps * joint.erp;
  for (int i = 0; i < 3; ++i) J[i].cfm = joint.cfm;

  J[0].J1l = Vec3{1, 0, 0};
  J[1].J1l = Vec3{0, 1, 0};
  J[2].J1l = Vec3{0, 0, 1};

  Vec3 p1 = b1->transform().position();
  Vec3 a1 = b1->transform().rotation() * _anchor1;
  J[0].J1a = Vec3{0, a1.z, -a1.y};
  J[1].J1a = Vec3{-a1.z, 0, a1.x};
  J[2].J1a = Vec3{a1.y, -a1.x, 0};

  Vec3 target;
  if (b2) {
    J[0].J2l = Vec3{-1, 0, 0};
    J[1].J2l = Vec3{0, -1, 0};
    J[2].J2l = Vec3{0, 0, -1};
    Vec3 p2 = b2->transform().position();
    Vec3 a2 = b2->transform().rotation() * _anchor0;
    J[0].J2a = Vec3{0, -a2.z, a2.y};
    J[1].J2a = Vec3{a2.z, 0, -a2.x};
    J[2].J2a = Vec3{-a2.y, a2.x, 0};
    target = a2 + p2;
  } else {
    target = joint.transform().position();
  }
  Vec3 err = target - a1 - p1;
  for (int i = 0; i < 3; ++i) {
    J[i].c = k * err[i];
    J[i].lo = -Constraint::UNBOUNDED;
    J[i].hi = Constraint::UNBOUNDED;
  }
}

// Point rows along an axis and its plane: with (q1, q2) = PlaneSpace(axis)
// and the directions d = axis, q1, q2, the anchor a1 on the first body (at
// p1) and a2 on the second (at p2):
//   C_d = d . ((p2 + a2) - (p1 + a1))
//   J1l = d, J1a = a1 x d, J2l = -d, J2a = d x a2
//   c_axis = erp1 * fps * (C_axis + preload1), c_q = erp * fps * C_q
// Row 0 is softened by cfm1 instead of the joint's cfm.
void setBallAlongAxis(const SVJoint& joint, ConstraintRows J, const StepContext& step, const Vec3& _anchor0, const Vec3& _anchor1,
                      const Vec3& axis, float erp1, float cfm1, float preload1) {
  const SVRigidbody* b1 = joint.FirstBody();
  const SVRigidbody* b2 = joint.SecondBody();
  Vec3 q1, q2;
  Vector3Extension::PlaneSpace(axis, q1, q2);
  const Vec3 dir[3] = {axis, q1, q2};

  Vec3 a1 = b1->transform().rotation() * _anchor0;
  Vec3 p1 = a1 + b1->transform().position();
  Vec3 p2 = _anchor1;
  for (int i = 0; i < 3; ++i) {
    J[i].J1l = dir[i];
    J[i].J1a = Vec3::Cross(a1, dir[i]);
  }
  if (b2) {
    Vec3 a2 = b2->transform().rotation() * _anchor1;
    p2 = a2 + b2->transform().position();
    for (int i = 0; i < 3; ++i) {
      J[i].J2l = -dir[i];
      J[i].J2a = Vec3::Cross(dir[i], a2);
    }
  }
  float k = step.fps * joint.erp;
  float k1 = step.fps * erp1;
  J[0].c = k1 * (Vec3::Dot(axis, p2) - Vec3::Dot(axis, p1) + preload1);
  J[1].c = k * (Vec3::Dot(q1, p2) - Vec3::Dot(q1, p1));
  J[2].c = k * (Vec3::Dot(q2, p2) - Vec3::Dot(q2, p1));
  J[0].cfm = cfm1;
  J[1].cfm = joint.cfm;
  J[2].cfm = joint.cfm;
}

}  // namespace SV
