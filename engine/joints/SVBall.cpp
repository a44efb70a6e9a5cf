/*
 * Stores the joint object's start position in each body's frame, from which setBall later builds
 * the three point rows.
 */
#include "engine/joints/SVBall.h"

#include "engine/bodies/SVRigidbody.h"
#include "engine/joints/PointRows.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVBall, "SV.SVBall") { t.Inherits<SVJoint>(); }

void SVBall::InitAfterResetScales() {
  const SVRigidbody* b1 = FirstBody();
  if (!b1) return;
  Vec3 p = transform().position();
  anchor1_ = b1->transform().InverseTransformPoint(p);
  const SVRigidbody* b2 = SecondBody();
  // Without a second body setBall ignores this value and reads the joint object's current
  // position.
  anchor0_ = b2 ? b2->transform().InverseTransformPoint(p) : p;
}

void SVBall::getInfo1(Info1& info) { info.m = 3; }

void SVBall::getInfo2(ConstraintRows J, const StepContext& step) { setBall(*this, J, step, anchor1_, anchor0_); }

}  // namespace SV
