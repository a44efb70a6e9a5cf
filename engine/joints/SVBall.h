#pragma once
// Ball and socket: one point of the first body stays on one point of the
// second body (or on the joint object's position); rotation stays free.
#include "engine/joints/SVJoint.h"

namespace SV {

class SVBall : public SVJoint {
  HOST_COMPONENT(SVBall)

 public:
  // Run-time state, measured at initialisation
  Vec3 anchor1_;  // the joint object's position in the first body's frame
  Vec3 anchor0_;  // the same point in the second body's frame; the world position without one

  void getInfo1(Info1& info) override;
  void getInfo2(ConstraintRows J, const StepContext& step) override;
  void InitAfterResetScales() override;
};

}  // namespace SV
