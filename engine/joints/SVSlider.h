#pragma once
// Slider: the first body translates along one axis relative to the second
// body (or to the joint object, which then stands for the world) and does
// not turn. The joint object's local axis `axis` is the slide axis at
// initialisation.
#include "engine/joints/SVJointLimitMotor.h"
#include "engine/math/Axis.h"

namespace SV {

class SVSlider : public SVJoint {
  HOST_COMPONENT(SVSlider)

 public:
  // Settings
  Axis axis = Axis::Y;  // the joint object's local axis that is the slide axis
  LimitMotorRef limot = std::make_shared<SVJointLimitMotor>();  // stops and motor, length units

  // Run-time state, measured at initialisation
  Vec3 axis1_;  // slide axis in the first body's frame
  Quat qrel;    // conj(first rotation) * reference rotation
  Vec3 offset;  // the first body's position in the reference's frame

  SVSlider();

  // Position along the axis, 0 at initialisation.
  float GetPosition() const;
  // Relative velocity along the axis.
  float GetPositionRate() const;
  // Equal and opposite forces along the axis.
  void AddForce(float force);
  Vec3 WorldAxis() const;

  void getInfo1(Info1& info) override;
  void getInfo2(ConstraintRows J, const StepContext& step) override;
  void InitAfterResetScales() override;

 private:
  const host::Transform& Reference() const;
};

}  // namespace SV
