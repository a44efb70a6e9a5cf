#pragma once
// Weld: no relative translation and no relative rotation between the first
// body and the second body (or the joint object).
#include "engine/joints/SVJoint.h"

namespace SV {

class SVFixed : public SVJoint {
  HOST_COMPONENT(SVFixed)

 public:
  // Run-time state, measured at initialisation
  Quat qrel;    // conj(first body rotation) * reference rotation
  Vec3 offset;  // the first body's position in the reference's frame

  SVFixed();

  void getInfo1(Info1& info) override;
  void getInfo2(ConstraintRows J, const StepContext& step) override;
  void InitAfterResetScales() override;

 private:
  const host::Transform& Reference() const;
};

}  // namespace SV
