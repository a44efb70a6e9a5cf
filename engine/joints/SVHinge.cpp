#include "engine/joints/SVHinge.h"

#include "engine/bodies/SVRigidbody.h"
#include "engine/joints/AngularAxisRows.h"
#include "engine/joints/PointRows.h"
#include "engine/math/QuaternionExtension.h"
#include "engine/math/TransformExtension.h"
#include "engine/math/Vector3Extension.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVHinge, "SV.SVHinge") {
  t.Inherits<SVJoint>();
  t.Field("axis", &SVHinge::axis);
  t.Field("limot", &SVHinge::limot);
}

SVHinge::SVHinge() {
  erp = DEFAULT_ERP;
  cfm = DEFAULT_CFM;
}

void SVHinge::InitAfterResetScales() {
  const SVRigidbody* b1 = FirstBody();
  if (!b1) return;
  const host::Transform& t = transform();
  Vec3 p = t.position();
  Vec3 a = TransformExtension::GetAxis(t, axis);
  anchor1_ = b1->transform().InverseTransformPoint(p);
  axis1_ = b1->transform().InverseTransformDirection(a);
  if (const SVRigidbody* b2 = SecondBody()) {
    anchor0_ = b2->transform().InverseTransformPoint(p);
    axis0_ = b2->transform().InverseTransformDirection(a);
  } else {
    anchor0_ = Vec3{};
    axis0_ = TransformExtension::GetAxis(axis);
  }
  qrel = QuaternionExtension::transpose(b1->transform().rotation()) * SecondRotation();
}

Vec3 SVHinge::WorldAxis() const {
  const SVRigidbody* b1 = FirstBody();
  return b1 ? b1->transform().TransformDirection(axis1_) : TransformExtension::GetAxis(transform(), axis);
}

float SVHinge::GetAngle() const {
  const SVRigidbody* b1 = FirstBody();
  if (!b1) return 0.0f;
  return getHingeAngle(b1, SecondBody(), axis1_, qrel) * SVJointLimitMotor::RAD2DEG;
}

float SVHinge::GetAngleRate() const {
  const SVRigidbody* b1 = FirstBody();
  if (!b1) return 0.0f;
  Vec3 w = WorldAxis();
  float rate = Vec3::Dot(w, b1->velocities.current.angular);
  if (const SVRigidbody* b2 = SecondBody()) rate -= Vec3::Dot(w, b2->velocities.current.angular);
  return rate;
}

void SVHinge::AddTorque(float torque) {
  SVRigidbody* b1 = FirstBody();
  if (!b1) return;
  Vec3 t = WorldAxis() * torque;
  b1->AddTorque(t);
  if (SVRigidbody* b2 = SecondBody()) b2->AddTorque(-t);
}

void SVHinge::getInfo1(Info1& info) {
  SVJointLimitMotor& lm = EnsureLimot(limot);
  info.m = lm.Powered() ? 6 : 5;
  lm.limit = 0;
  if (!lm.HasRotationalLimits()) return;
  angle = GetAngle();
  if (lm.testRotationalLimit(angle)) info.m = 6;
}

// Rows 0-2: the anchors coincide (point rows).
// Rows 3-4: the hinge axes stay aligned. With ax1 the first body's axis,
// ax2 the second's and (p, q) = PlaneSpace(ax1):
//   C = ax1 x ax2 (the misalignment, small-angle), rows along p and q:
//   J1a = p, J2a = -p (and q); c = erp * fps * ((ax1 x ax2) . p)
// Row 5: the limit and motor about ax1.
void SVHinge::getInfo2(ConstraintRows J, const StepContext& step) {
  setBall(*this, J, step, anchor1_, anchor0_);

  Vec3 ax1 = WorldAxis();
  Vec3 p, q;
  Vector3Extension::PlaneSpace(ax1, p, q);
  setAngularAxisRow(*this, J[3], p);
  setAngularAxisRow(*this, J[4], q);
  Vec3 ax2 = SecondRotation() * axis0_;
  Vec3 b = Vec3::Cross(ax1, ax2);
  float k = step.fps * erp;
  J[3].c = k * Vec3::Dot(b, p);
  J[4].c = k * Vec3::Dot(b, q);
  J[3].cfm = cfm;
  J[4].cfm = cfm;

  limot->addLimot(*this, J, step, 5, ax1, true);
}

}  // namespace SV
