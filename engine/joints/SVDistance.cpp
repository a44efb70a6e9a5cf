#include "engine/joints/SVDistance.h"

#include "engine/bodies/SVRigidbody.h"
#include "host/scene/ComponentType.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVDistance, "SV.SVDistance") {
  t.Inherits<SVJoint>();
  t.Field("endPoint0", &SVDistance::endPoint0);
  t.Field("endPoint1", &SVDistance::endPoint1);
  t.Field("targetDistance", &SVDistance::targetDistance);
  t.Field("lowLimit", &SVDistance::lowLimit);
  t.Field("highLimit", &SVDistance::highLimit);
  t.Field("distanceMultiplier", &SVDistance::distanceMultiplier);
}

SVDistance::SVDistance() {
  erp = DEFAULT_ERP;
  cfm = DEFAULT_CFM;
}

void SVDistance::InitAfterResetScales() {
  anchor1_ = Vec3{};
  anchor0_ = Vec3{};
  const SVRigidbody* b1 = FirstBody();
  if (!b1) return;
  if (const host::SceneObject* e1 = endPoint1.get())
    anchor1_ = b1->transform().InverseTransformPoint(e1->transform().position());
  const host::SceneObject* e0 = endPoint0.get();
  if (const SVRigidbody* b2 = SecondBody(); b2 && e0)
    anchor0_ = b2->transform().InverseTransformPoint(e0->transform().position());
}

Vec3 SVDistance::WorldPos1_() const {
  if (const SVRigidbody* b1 = FirstBody()) return b1->transform().TransformPoint(anchor1_);
  const host::SceneObject* e1 = endPoint1.get();
  return e1 ? e1->transform().position() : transform().position();
}

Vec3 SVDistance::WorldPos0_() const {
  if (const SVRigidbody* b2 = SecondBody()) return b2->transform().TransformPoint(anchor0_);
  const host::SceneObject* e0 = endPoint0.get();
  return e0 ? e0->transform().position() : transform().position();
}

float SVDistance::GetDistance(Vec3& _waxis0) const {
  Vec3 d = WorldPos0_() - WorldPos1_();
  float len = d.magnitude();
  // Coincident ends have no direction: keep the last one, so that the row
  // stays finite and a rod pushes its ends apart the way they came.
  if (len > 1e-5f) _waxis0 = d / len;
  return len;
}

void SVDistance::getInfo1(Info1& info) {
  info.m = 0;
  if (!FirstBody()) return;
  distance0 = GetDistance(waxis0);
  float target = TargetDistance();
  if ((lowLimit && distance0 < target) || (highLimit && distance0 > target)) info.m = 1;
}

// Distance between the ends e1 = p1 + a1 and e2 = p2 + a2 along the unit
// direction n from e1 to e2:
//   C = |e2 - e1| - target
//   J1l = n, J1a = a1 x n, J2l = -n, J2a = -(a2 x n)
//   c = erp * fps * C; lambda >= 0 only (rope) or <= 0 only (strut) when
//   one limit is off: a positive force pulls the first end to the second.
void SVDistance::getInfo2(ConstraintRows J, const StepContext& step) {
  Constraint& r = J[0];
  const SVRigidbody* b1 = FirstBody();
  Vec3 a1 = b1->transform().rotation() * anchor1_;
  r.J1l = waxis0;
  r.J1a = Vec3::Cross(a1, waxis0);
  if (const SVRigidbody* b2 = SecondBody()) {
    Vec3 a2 = b2->transform().rotation() * anchor0_;
    r.J2l = -waxis0;
    r.J2a = -Vec3::Cross(a2, waxis0);
  }
  r.cfm = cfm;
  r.c = step.fps * erp * (distance0 - TargetDistance());
  r.lo = lowLimit ? -Constraint::UNBOUNDED : 0.0f;
  r.hi = highLimit ? Constraint::UNBOUNDED : 0.0f;
}

}  // namespace SV
