#include "engine/joints/SVSlider.h"

#include "engine/bodies/SVRigidbody.h"
#include "engine/joints/AngularAxisRows.h"
#include "engine/joints/LinearAxisRows.h"
#include "engine/math/QuaternionExtension.h"
#include "engine/math/TransformExtension.h"
#include "engine/math/Vector3Extension.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVSlider, "SV.SVSlider") {
  t.Inherits<SVJoint>();
  t.Field("axis", &SVSlider::axis);
  t.Field("limot", &SVSlider::limot);
}

SVSlider::SVSlider() {
  erp = DEFAULT_ERP;
  cfm = DEFAULT_CFM;
}

// The second body, or the joint object when there is none.
const host::Transform& SVSlider::Reference() const {
  return SecondBody() ? SecondBody()->transform() : transform();
}

void SVSlider::InitAfterResetScales() {
  const SVRigidbody* b1 = FirstBody();
  if (!b1) return;
  axis1_ = b1->transform().InverseTransformDirection(TransformExtension::GetAxis(transform(), axis));
  const host::Transform& ref = Reference();
  offset = ref.InverseTransformPoint(b1->transform().position());
  qrel = QuaternionExtension::transpose(b1->transform().rotation()) * ref.rotation();
}

Vec3 SVSlider::WorldAxis() const {
  const SVRigidbody* b1 = FirstBody();
  return b1 ? b1->transform().TransformDirection(axis1_) : TransformExtension::GetAxis(transform(), axis);
}

float SVSlider::GetPosition() const {
  const SVRigidbody* b1 = FirstBody();
  if (!b1) return 0.0f;
  Vec3 r = Reference().TransformPoint(offset);
  return Vec3::Dot(WorldAxis(), b1->transform().position() - r);
}

float SVSlider::GetPositionRate() const {
  const SVRigidbody* b1 = FirstBody();
  if (!b1) return 0.0f;
  Vec3 a = WorldAxis();
  float rate = Vec3::Dot(a, b1->velocities.current.linear);
  if (const SVRigidbody* b2 = SecondBody()) rate -= Vec3::Dot(a, b2->velocities.current.linear);
  return rate;
}

void SVSlider::AddForce(float force) {
  SVRigidbody* b1 = FirstBody();
  if (!b1) return;
  Vec3 f = WorldAxis() * force;
  b1->AddForce(f);
  if (SVRigidbody* b2 = SecondBody()) {
    b2->AddForce(-f);
    Vec3 ltd = Vec3::Cross((b2->transform().position() - b1->transform().position()) * 0.5f, f);
    b1->AddTorque(ltd);
    b2->AddTorque(ltd);
  }
}

void SVSlider::getInfo1(Info1& info) {
  SVJointLimitMotor& lm = EnsureLimot(limot);
  info.m = lm.Powered() ? 6 : 5;
  lm.limit = 0;
  if (lm.lostop <= lm.histop && lm.testLinearLimit(GetPosition())) info.m = 6;
}

// Rows 0-2: no relative rotation (fixed orientation).
// Rows 3-4: the first body stays on the line through the reference's offset
// point along ax1. With (p, q) = PlaneSpace(ax1) and ofs the offset point
// (as the reference carries it) minus the first body's position:
//   C = ofs . p (and q); linear axis rows along p and q
//   c = erp * fps * (p . ofs); cfm stays 0
// Row 5: the limit and motor along ax1.
void SVSlider::getInfo2(ConstraintRows J, const StepContext& step) {
  const SVRigidbody* b1 = FirstBody();
  Vec3 ax1 = WorldAxis();
  Vec3 p, q;
  Vector3Extension::PlaneSpace(ax1, p, q);

  setFixedOrientation(*this, J, step, qrel, 0);
  setLinearAxisRow(*this, J[3], p);
  setLinearAxisRow(*this, J[4], q);
  const host::Transform& ref = Reference();
  Vec3 ofs = ref.TransformPoint(offset) - b1->transform().position();
  float k = step.fps * erp;
  J[3].c = k * Vec3::Dot(p, ofs);
  J[4].c = k * Vec3::Dot(q, ofs);

  limot->addLimot(*this, J, step, 5, ax1, false);
}

}  // namespace SV
