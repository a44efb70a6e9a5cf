#pragma once
// Hinge: the first body turns about one axis relative to the second body (or
// to the joint object, which then stands for the world). The joint object's
// position and its local axis `axis` define the hinge at initialisation.
#include "engine/joints/SVJointLimitMotor.h"
#include "engine/math/Axis.h"

namespace SV {

class SVHinge : public SVJoint {
  HOST_COMPONENT(SVHinge)

 public:
  // Settings
  Axis axis = Axis::Y;  // the joint object's local axis that is the hinge axis
  LimitMotorRef limot = std::make_shared<SVJointLimitMotor>();  // stops and motor, degrees

  // Run-time state, measured at initialisation
  Vec3 anchor1_;  // anchor in the first body's frame
  Vec3 anchor0_;  // anchor in the second body's frame; zero without one
  Vec3 axis1_;    // hinge axis in the first body's frame
  Vec3 axis0_;    // hinge axis in the second body's frame, else in the joint object's
  Quat qrel;      // conj(first rotation) * reference rotation
  float angle = 0.0f;  // last measured angle in degrees, kept while the stops are active

  SVHinge();

  // Angle of the hinge in degrees, in (-180, 180], 0 at initialisation.
  float GetAngle() const;
  // Relative angular velocity about the hinge axis, radians per second.
  float GetAngleRate() const;
  // Equal and opposite torques about the hinge axis.
  void AddTorque(float torque);
  // The hinge axis in world space (of the first body).
  Vec3 WorldAxis() const;

  void getInfo1(Info1& info) override;
  void getInfo2(ConstraintRows J, const StepContext& step) override;
  void InitAfterResetScales() override;
};

}  // namespace SV
