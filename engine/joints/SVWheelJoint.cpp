#include "engine/joints/SVWheelJoint.h"

#include <cmath>
#include <limits>

#include "engine/bodies/SVRigidbody.h"
#include "engine/joints/AngularAxisRows.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

// Abstract: registered for its fields, never created by the scene loader.
const host::ComponentType& SVWheelJoint::StaticType() {
  static const host::ComponentType type = [] {
    host::ComponentType ct;
    ct.name = "SV.SVWheelJoint";
    ct.create = nullptr;
    ct.base = &SVJoint::StaticType();
    ct.fields.push_back(host::MakeField("limot0", &SVWheelJoint::limot0));
    ct.fields.push_back(host::MakeField("limot1", &SVWheelJoint::limot1));
    ct.fields.push_back(host::MakeField("susp_erp", &SVWheelJoint::susp_erp, host::InRange(0, 1)));
    ct.fields.push_back(
        host::MakeField("susp_cfm", &SVWheelJoint::susp_cfm, host::InRange(0, std::numeric_limits<double>::infinity())));
    ct.fields.push_back(host::MakeField("susp_preload", &SVWheelJoint::susp_preload));
    return ct;
  }();
  return type;
}

SVWheelJoint::SVWheelJoint() {
  erp = DEFAULT_ERP;
  cfm = DEFAULT_CFM;
}

void SVWheelJoint::Attach() { Attach2(); }

void SVWheelJoint::SetSuspension(float k, float d, float h) {
  float hk = h * k;
  susp_erp = hk / (hk + d);
  susp_cfm = 1.0f / (hk + d);
}

Vec3 SVWheelJoint::WorldAxis0() const {
  const SVRigidbody* b0 = FirstBody();
  return b0 ? b0->transform().rotation() * axis0 : Vec3{};
}

bool SVWheelJoint::InitWheel() {
  const SVRigidbody* b0 = FirstBody();
  const SVRigidbody* b1 = SecondBody();
  initialised_ = false;
  if (!b0 || !b1) return false;
  const host::Transform& t = transform();
  anchor0 = b0->transform().InverseTransformPoint(t.position());
  axis0 = b0->transform().InverseTransformDirection(t.up());
  axis1 = b1->transform().InverseTransformDirection(t.right());
  c0 = 0.0f;
  s0 = 1.0f;
  makeHinge2V0andV1();
  initialised_ = true;
  return true;
}

void SVWheelJoint::makeHinge2V0andV1() {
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

float SVWheelJoint::MeasureHinge2Angle() const {
  const SVRigidbody* b0 = FirstBody();
  const SVRigidbody* b1 = SecondBody();
  if (!b0 || !b1) return 0.0f;
  Vec3 d = b0->transform().InverseTransformDirection(b1->transform().rotation() * axis1);
  return -std::atan2(Vec3::Dot(v1, d), Vec3::Dot(v0, d)) * SVJointLimitMotor::RAD2DEG;
}

float SVWheelJoint::GetAngle1Rate() const {
  const SVRigidbody* b0 = FirstBody();
  const SVRigidbody* b1 = SecondBody();
  if (!b0 || !b1) return 0.0f;
  Vec3 a = b0->transform().rotation() * axis0;
  // The steering motor's sense: the angle grows as the wheel turns by -a.
  return Vec3::Dot(a, b0->velocities.current.angular - b1->velocities.current.angular);
}

float SVWheelJoint::GetAngle2Rate() const {
  const SVRigidbody* b0 = FirstBody();
  const SVRigidbody* b1 = SecondBody();
  if (!b0 || !b1) return 0.0f;
  Vec3 a = b1->transform().rotation() * axis1;
  return Vec3::Dot(a, b1->velocities.current.angular - b0->velocities.current.angular);
}

void SVWheelJoint::getInfo1(Info1& info) {
  SVJointLimitMotor& steer = EnsureLimot(limot0);
  SVJointLimitMotor& spin = EnsureLimot(limot1);
  info.m = 0;
  // Without both bodies nothing was measured: no rows rather than rows on zero axes.
  if (!initialised_ || !FirstBody() || !SecondBody()) return;
  info.m = 4;
  if (steer.HasRotationalLimits()) steer.testRotationalLimit(MeasureHinge2Angle());
  else steer.limit = 0;
  if (steer.limit != 0 || steer.Powered()) info.m += 1;
  spin.limit = 0;
  if (spin.Powered()) info.m += 1;
}

// Row 3: the axle keeps its rest angle to the steering axis. With n the
// normalised ax0 x ax1 and sin, cos of the current angle between the axes:
//   J1a = n, J2a = -n; c = erp * fps * (c0 sin - s0 cos)
// (with c0 = 0, s0 = 1: -erp * fps * cos, back to perpendicular).
// Rows 4 on: the steering limit/motor about ax0, then the spin motor about ax1.
void SVWheelJoint::setAxleAndMotorRows(ConstraintRows J, const StepContext& step, const Vec3& n, float sin_angle,
                                       float cos_angle, const Vec3& ax0, const Vec3& ax1) {
  setAngularAxisRow(*this, J[3], n);
  J[3].c = step.fps * erp * (c0 * sin_angle - s0 * cos_angle);
  J[3].cfm = cfm;
  int r = limot0->addLimot(*this, J, step, 4, ax0, true);
  limot1->addLimot(*this, J, step, 4 + r, ax1, true);
}

}  // namespace SV
