#pragma once
// Hinge-2: a wheel on a vehicle body. Two hinge axes in series, the steering
// axis fixed in the vehicle body and the spin axle fixed in the wheel, and a
// sprung suspension along the steering axis (see SVWheelJoint). The joint
// object sits at the wheel's centre at start; its local up is the steering
// axis and its local right the axle.
#include "engine/joints/SVWheelJoint.h"

namespace SV {

class SVHinge2 : public SVWheelJoint {
  HOST_COMPONENT(SVHinge2)

 public:
  // Run-time state, measured at initialisation (anchor0 and the axes in SVWheelJoint)
  Vec3 anchor1;  // wheel anchor in the second body's (wheel's) frame

  // Suspension position: a . (p0 - p1) for the anchors as world points and a
  // the world steering axis; 0 at start, growing as the wheel drops along -a.
  float GetPosition() const;
  // World steering axis, world axle, their cross product (not normalised)
  // with its length and the axes' dot product.
  void HINGE2_GET_AXIS_INFO(Vec3& ax0, Vec3& ax1, Vec3& axis, float& sin_angle, float& cos_angle) const;

  void getInfo2(ConstraintRows J, const StepContext& step) override;
  void InitAfterResetScales() override;
};

}  // namespace SV
