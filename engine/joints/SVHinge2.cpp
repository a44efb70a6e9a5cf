#include "engine/joints/SVHinge2.h"

#include "engine/bodies/SVRigidbody.h"
#include "engine/joints/PointRows.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVHinge2, "SV.SVHinge2") { t.Inherits<SVWheelJoint>(); }

void SVHinge2::InitAfterResetScales() {
  if (!InitWheel()) return;
  anchor1 = SecondBody()->transform().InverseTransformPoint(transform().position());
}

void SVHinge2::HINGE2_GET_AXIS_INFO(Vec3& ax0, Vec3& ax1, Vec3& axis, float& sin_angle, float& cos_angle) const {
  ax0 = FirstBody()->transform().rotation() * axis0;
  ax1 = SecondBody()->transform().rotation() * axis1;
  axis = Vec3::Cross(ax0, ax1);
  sin_angle = axis.magnitude();
  cos_angle = Vec3::Dot(ax0, ax1);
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

// Rows 0-2: the wheel anchor stays on the steering axis line of the vehicle
// body (point rows along ax0 and its plane); row 0, along ax0, is the
// suspension spring with susp_erp, susp_cfm and susp_preload.
// Row 3 and the limit/motor rows: see SVWheelJoint.
void SVHinge2::getInfo2(ConstraintRows J, const StepContext& step) {
  Vec3 ax0, ax1, axis;
  float sin_angle, cos_angle;
  HINGE2_GET_AXIS_INFO(ax0, ax1, axis, sin_angle, cos_angle);
  setBallAlongAxis(*this, J, step, anchor0, anchor1, ax0, susp_erp, susp_cfm, susp_preload);
  setAxleAndMotorRows(J, step, axis.normalized(), sin_angle, cos_angle, ax0, ax1);
}

}  // namespace SV
