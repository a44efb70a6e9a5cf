#include "engine/joints/SVHinge2.h"

#include <cmath>

#include "engine/bodies/SVRigidbody.h"
#include "engine/joints/AngularAxisRows.h"
#include "engine/joints/PointRows.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVHinge2, "SV.SVHinge2") {
  t.Inherits<SVJoint>();
  t.Field("limot0", &SVHinge2::limot0);
  t.Field("limot1", &SVHinge2::limot1);
  t.Field("susp_erp", &SVHinge2::susp_erp);
  t.Field("susp_cfm", &SVHinge2::susp_cfm);
  t.Field("susp_preload", &SVHinge2::susp_preload);
}

SVHinge2::SVHinge2() {
  erp = DEFAULT_ERP;
  cfm = DEFAULT_CFM;
}

void SVHinge2::Attach() { Attach2(); }

void SVHinge2::SetSuspension(float k, float d, float h) {
  float hk = h * k;
  susp_erp = hk / (hk + d);
  susp_cfm = 1.0f / (hk + d);
}

void SVHinge2::InitAfterResetScales() {
  const SVRigidbody* b0 = FirstBody();
  const SVRigidbody* b1 = SecondBody();
  initialised_ = false;
  if (!b0 || !b1) return;
  const host::Transform& t = transform();
  Vec3 p = t.position();
  anchor0 = b0->transform().InverseTransformPoint(p);
  anchor1 = b1->transform().InverseTransformPoint(p);
  axis0 = b0->transform().InverseTransformDirection(t.up());
  axis1 = b1->transform().InverseTransformDirection(t.right());
  c0 = 0.0f;
  s0 = 1.0f;
  makeHinge2V0andV1();
  initialised_ = true;
}

void SVHinge2::HINGE2_GET_AXIS_INFO(Vec3& ax0, Vec3& ax1, Vec3& axis, float& sin_angle, float& cos_angle) const {
  ax0 = FirstBody()->transform().rotation() * axis0;
  ax1 = SecondBody()->transform().rotation() * axis1;
  axis = Vec3::Cross(ax0, ax1);
  sin_angle = axis.magnitude();
  cos_angle = Vec3::Dot(ax0, ax1);
}

void SVHinge2::makeHinge2V0andV1() {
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

float SVHinge2::MeasureHinge2Angle() const {
  const SVRigidbody* b0 = FirstBody();
  const SVRigidbody* b1 = SecondBody();
  if (!b0 || !b1) return 0.0f;
  Vec3 d = b0->transform().InverseTransformDirection(b1->transform().rotation() * axis1);
  return -std::atan2(Vec3::Dot(v1, d), Vec3::Dot(v0, d)) * SVJointLimitMotor::RAD2DEG;
}

float SVHinge2::GetPosition() const {
  const SVRigidbody* b0 = FirstBody();
  const SVRigidbody* b1 = SecondBody();
  if (!b0 || !b1) return 0.0f;
  Vec3 a = b0->transform().rotation() * axis0;
  Vec3 p0 = b0->transform().TransformPoint(anchor0);
  Vec3 p1 = b1->transform().TransformPoint(anchor1);
  return Vec3::Dot(a, p0 - p1);
}

int WheelLimotRows(SVJointLimitMotor& steer, SVJointLimitMotor& spin, float steeringAngle) {
  int m = 0;
  if (steer.HasRotationalLimits()) steer.testRotationalLimit(steeringAngle);
  else steer.limit = 0;
  if (steer.limit != 0 || steer.Powered()) m += 1;
  spin.limit = 0;
  if (spin.Powered()) m += 1;
  return m;
}

void SVHinge2::getInfo1(Info1& info) {
  SVJointLimitMotor& steer = EnsureLimot(limot0);
  SVJointLimitMotor& spin = EnsureLimot(limot1);
  // Without both bodies nothing was measured: no rows rather than rows on zero axes.
  if (!initialised_ || !FirstBody() || !SecondBody()) {
    info.m = 0;
    return;
  }
  float angle = steer.HasRotationalLimits() ? MeasureHinge2Angle() : 0.0f;
  info.m = 4 + WheelLimotRows(steer, spin, angle);
}

// Rows 0-2: the wheel anchor stays on the steering axis line of the vehicle
// body (point rows along ax0 and its plane); row 0, along ax0, is the
// suspension spring with susp_erp, susp_cfm and susp_preload.
// Row 3: the axle keeps its rest angle to the steering axis. With
// n = (ax0 x ax1) normalised, sin and cos of the current angle:
//   J1a = n, J2a = -n; c = erp * fps * (c0 sin - s0 cos)
// Row 4 on: the steering limit/motor about ax0, then the spin motor about ax1.
void SVHinge2::getInfo2(ConstraintRows J, const StepContext& step) {
  Vec3 ax0, ax1, axis;
  float sin_angle, cos_angle;
  HINGE2_GET_AXIS_INFO(ax0, ax1, axis, sin_angle, cos_angle);
  axis = axis.normalized();

  setBallAlongAxis(*this, J, step, anchor0, anchor1, ax0, susp_erp, susp_cfm, susp_preload);

  setAngularAxisRow(*this, J[3], axis);
  J[3].c = step.fps * erp * (c0 * sin_angle - s0 * cos_angle);
  J[3].cfm = cfm;

  int r = limot0->addLimot(*this, J, step, 4, ax0, true);
  limot1->addLimot(*this, J, step, 4 + r, ax1, true);
}

}  // namespace SV
