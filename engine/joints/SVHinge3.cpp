#include "engine/joints/SVHinge3.h"

#include <cmath>

#include "engine/bodies/SVRigidbody.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVHinge3, "SV.SVHinge3") {
  t.Inherits<SVWheelJoint>();
  t.Field("rotToPos", &SVHinge3::rotToPos, host::InRange(0, 1));
}

void SVHinge3::InitAfterResetScales() {
  if (!InitWheel()) return;
  rake = transform().InverseTransformPoint(SecondBody()->transform().position()).z;
}

void SVHinge3::HINGE2_GET_AXIS_INFO(Vec3& wax0, Vec3& wax1, Vec3& wforward, float& sin_angle,
                                    float& cos_angle) const {
  wax0 = FirstBody()->transform().rotation() * axis0;
  wax1 = SecondBody()->transform().rotation() * axis1;
  Vec3 n = Vec3::Cross(wax0, wax1);
  sin_angle = n.magnitude();
  cos_angle = Vec3::Dot(wax0, wax1);
  wforward = n.normalized();
}

// Forward direction: n = wax0 x wax1 from the axes, dpos from the steering
// axis line (through a, along wax0) to the wheel centre w:
//   dpos = normalise(w - (a + ((w - a) . wax0) wax0))
//   wforward = normalise(n (1 - rotToPos) + dpos rotToPos)
void SVHinge3::HINGE3_GET_AXIS_INFO(Vec3& wax0, Vec3& wax1, Vec3& wforward, float& sin_angle,
                                    float& cos_angle) const {
  const SVRigidbody* b0 = FirstBody();
  wax0 = b0->transform().rotation() * axis0;
  wax1 = SecondBody()->transform().rotation() * axis1;
  Vec3 n = Vec3::Cross(wax0, wax1);
  sin_angle = n.magnitude();
  cos_angle = Vec3::Dot(wax0, wax1);
  Vec3 a = b0->transform().TransformPoint(anchor0);
  Vec3 w = SecondBody()->transform().position();
  Vec3 foot = a + wax0 * Vec3::Dot(w - a, wax0);
  Vec3 dpos = (w - foot).normalized();
  wforward = (n * (1.0f - rotToPos) + dpos * rotToPos).normalized();
}

// Wheel-centre rows along wup (the suspension), wright and wforward, with a1
// the anchor on the steering axis (first body at p1) and p2 the wheel centre:
//   C_up = wup . (p2 - p1) + preload1        (erp1, cfm1: the spring)
//   C_right = wright . (p2 - p1)
//   C_fwd = wforward . (p2 - p1) + rake      (the trail)
//   J1l = d, J1a = a1 x d, J2l = -d; J2a = (-rake wforward) x wright on the
//   right row, zero on the others; c = erp * fps * C
void SVHinge3::setBall3(ConstraintRows J, const StepContext& step, const Vec3& _anchor0, float _rake, const Vec3& wright, const Vec3& wup,
                        const Vec3& wforward, float erp1, float cfm1, float preload1) const {
  const SVRigidbody* b0 = FirstBody();
  const Vec3 dir[3] = {wup, wright, wforward};
  Vec3 a1 = b0->transform().rotation() * _anchor0;
  Vec3 p1 = a1 + b0->transform().position();
  Vec3 p2 = SecondBody()->transform().position();
  for (int i = 0; i < 3; ++i) {
    J[i].J1l = dir[i];
    J[i].J1a = Vec3::Cross(a1, dir[i]);
    J[i].J2l = -dir[i];
  }
  J[1].J2a = Vec3::Cross(wforward * -_rake, wright);
  float k = step.fps * erp;
  J[0].c = step.fps * erp1 * (Vec3::Dot(wup, p2) - Vec3::Dot(wup, p1) + preload1);
  J[1].c = k * (Vec3::Dot(wright, p2) - Vec3::Dot(wright, p1));
  J[2].c = k * (Vec3::Dot(wforward, p2) - Vec3::Dot(wforward, p1) + _rake);
  J[0].cfm = cfm1;
  J[1].cfm = cfm;
  J[2].cfm = cfm;
}

// Rows 0-2: the wheel centre (setBall3). Row 3, about wforward, and the
// limit/motor rows: see SVWheelJoint.
void SVHinge3::getInfo2(ConstraintRows J, const StepContext& step) {
  Vec3 wax0, wax1, wforward;
  float sin_angle, cos_angle;
  HINGE3_GET_AXIS_INFO(wax0, wax1, wforward, sin_angle, cos_angle);
  setBall3(J, step, anchor0, rake, wax1, wax0, wforward, susp_erp, susp_cfm, susp_preload);

  setAxleAndMotorRows(J, step, wforward, sin_angle, cos_angle, wax0, wax1);
}

}  // namespace SV
