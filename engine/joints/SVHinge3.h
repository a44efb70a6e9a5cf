#pragma once
// Hinge-3: a wheel joint like hinge-2 (see SVWheelJoint) whose wheel centre
// may trail the steering axis by `rake` along the forward direction (a
// caster), and whose forward direction can be blended by rotToPos between
// the one the axes give and the one from the steering axis to the wheel
// centre. The anchor rows hold the wheel centre itself. The joint object
// sits on the steering axis; its local up is the steering axis and its local
// right the axle.
#include "engine/joints/SVWheelJoint.h"

namespace SV {

class SVHinge3 : public SVWheelJoint {
  HOST_COMPONENT(SVHinge3)

 public:
  // Settings
  float rotToPos = 0.0f;  // forward direction: 0 from the axes, 1 from the wheel position

  // Run-time state, measured at initialisation
  float rake = 0.0f;  // forward coordinate of the wheel centre in the joint object's frame

  // World steering axis, world axle, their cross product normalised, its
  // length before normalising and the axes' dot product.
  void HINGE2_GET_AXIS_INFO(Vec3& wax0, Vec3& wax1, Vec3& wforward, float& sin_angle, float& cos_angle) const;
  // The same with the blended forward direction the rows use.
  void HINGE3_GET_AXIS_INFO(Vec3& wax0, Vec3& wax1, Vec3& wforward, float& sin_angle, float& cos_angle) const;
  void setBall3(ConstraintRows J, const StepContext& step, const Vec3& _anchor0, float _rake, const Vec3& wright,
                const Vec3& wup, const Vec3& wforward, float erp1, float cfm1, float preload1) const;

  void getInfo2(ConstraintRows J, const StepContext& step) override;
  void InitAfterResetScales() override;
};

}  // namespace SV
