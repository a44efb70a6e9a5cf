#include "engine/joints/SVHinge3.h"

#include <cmath>

#include "engine/bodies/SVRigidbody.h"
#include "engine/joints/AngularAxisRows.h"
#include "engine/joints/SVHinge2.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVHinge3, "SV.SVHinge3") {
  t.Inherits<SVJoint>();
  t.Field("limot0", &SVHinge3::limot0);
  t.Field("limot1", &SVHinge3::limot1);
  t.Field("rotToPos", &SVHinge3::rotToPos);
  t.Field("susp_erp", &SVHinge3::susp_erp);
  t.Field("susp_cfm", &SVHinge3::susp_cfm);
  t.Field("susp_preload", &SVHinge3::susp_preload);
}

SVHinge3::SVHinge3() {
  erp = DEFAULT_ERP;
  cfm = DEFAULT_CFM;
}

void SVHinge3::Attach() { Attach2(); }

void SVHinge3::SetSuspension(float k, float d, float h) {
  float hk = h * k;
  susp_erp = hk / (hk + d);
  susp_cfm = 1.0f / (hk + d);
}

void SVHinge3::InitAfterResetScales() {
  const SVRigidbody* b0 = FirstBody();
  const SVRigidbody* b1 = SecondBody();
  initialised_ = false;
  if (!b0 || !b1) return;
  const host::Transform& t = transform();
  anchor0 = b0->transform().InverseTransformPoint(t.position());
  rake = t.InverseTransformPoint(b1->transform().position()).z;
  axis0 = b0->transform().InverseTransformDirection(t.up());
  axis1 = b1->transform().InverseTransformDirection(t.right());
  c0 = 0.0f;
  s0 = 1.0f;
  makeHinge2V0andV1();
  initialised_ = true;
}

Vec3 SVHinge3::WorldAxis0() const {
  const SVRigidbody* b0 = FirstBody();
  return b0 ? b0->transform().rotation() * axis0 : Vec3{};
}

void SVHinge3::makeHinge2V0andV1() {
  const SVRigidbody* b0 = FirstBody();
  const SVRigidbody* b1 = SecondBody();
  if (!b0 || !b1) return;
  Vec3 a0 = b0->transform().rotation() * axis0;
  Vec3 a1 = b1->transform().rotation() * axis1;
  if (a0 == Vec3{} || a1 == Vec3{} || a0 == a1) return;
  Vec3 a1p = (a1 - a0 * Vec3::Dot(a0, a1)).normalized();
  v0 = b0->transform().InverseTransformDirection(a1p);
  v1 = b0->transform().InverseTransformDirection(Vec3::Cross(a0, a1p));
}

float SVHinge3::MeasureHinge2Angle() const {
  const SVRigidbody* b0 = FirstBody();
  const SVRigidbody* b1 = SecondBody();
  if (!b0 || !b1) return 0.0f;
  Vec3 d = b0->transform().InverseTransformDirection(b1->transform().rotation() * axis1);
  return -std::atan2(Vec3::Dot(v1, d), Vec3::Dot(v0, d)) * SVJointLimitMotor::RAD2DEG;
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

void SVHinge3::getInfo1(Info1& info) {
  SVJointLimitMotor& steer = EnsureLimot(limot0);
  SVJointLimitMotor& spin = EnsureLimot(limot1);
  if (!initialised_ || !FirstBody() || !SecondBody()) {
    info.m = 0;
    return;
  }
  float angle = steer.HasRotationalLimits() ? MeasureHinge2Angle() : 0.0f;
  info.m = 4 + WheelLimotRows(steer, spin, angle);
}

// Rows 0-2: the wheel centre (setBall3). Row 3: the axle keeps its rest angle
// to the steering axis, about wforward: c = erp * fps * (c0 sin - s0 cos).
// Row 4 on: the steering limit/motor about wax0, then the spin motor about wax1.
void SVHinge3::getInfo2(ConstraintRows J, const StepContext& step) {
  Vec3 wax0, wax1, wforward;
  float sin_angle, cos_angle;
  HINGE3_GET_AXIS_INFO(wax0, wax1, wforward, sin_angle, cos_angle);
  setBall3(J, step, anchor0, rake, wax1, wax0, wforward, susp_erp, susp_cfm, susp_preload);

  setAngularAxisRow(*this, J[3], wforward);
  J[3].c = step.fps * erp * (c0 * sin_angle - s0 * cos_angle);
  J[3].cfm = cfm;

  int r = limot0->addLimot(*this, J, step, 4, wax0, true);
  limot1->addLimot(*this, J, step, 4 + r, wax1, true);
}

}  // namespace SV
