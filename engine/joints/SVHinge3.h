#pragma once
// Hinge-3: a wheel joint like hinge-2 whose wheel centre may trail the
// steering axis by `rake` along the forward direction (a caster), and whose
// forward direction can be blended by rotToPos between the one the axes give
// and the one from the steering axis to the wheel centre. The anchor rows
// hold the wheel centre itself.
//
// First body body0 (vehicle body), second body1 (wheel), both required. The
// joint object sits on the steering axis; its local up is the steering axis
// and its local right the axle.
#include "engine/joints/SVJointLimitMotor.h"

namespace SV {

class SVHinge3 : public SVJoint {
  HOST_COMPONENT(SVHinge3)

 public:
  // Settings
  LimitMotorRef limot0 = std::make_shared<SVJointLimitMotor>();  // steering stops (degrees) and motor
  LimitMotorRef limot1 = std::make_shared<SVJointLimitMotor>();  // spin motor; its stops are not used
  float rotToPos = 0.0f;      // forward direction: 0 from the axes, 1 from the wheel position
  float susp_erp = 0.0f;      // suspension row, as for hinge-2
  float susp_cfm = 0.0f;
  float susp_preload = 0.0f;

  // Run-time state, measured at initialisation
  Vec3 anchor0;  // the joint object's position in the first body's frame
  Vec3 axis0;    // steering axis in the first body's frame
  Vec3 axis1;    // axle in the second body's frame
  float c0 = 0.0f, s0 = 0.0f;  // cosine and sine of the rest angle between the axes
  Vec3 v0, v1;   // steering references in the first body's frame
  float rake = 0.0f;  // forward coordinate of the wheel centre in the joint object's frame

  SVHinge3();

  const JointNode& node0() const { return node1_; }
  const JointNode& node1() const { return node0_; }
  Vec3 WorldAxis0() const;

  void Attach() override;

  float MeasureHinge2Angle() const;
  void HINGE2_GET_AXIS_INFO(Vec3& wax0, Vec3& wax1, Vec3& wforward, float& sin_angle, float& cos_angle) const;
  // The blended axes the rows use.
  void HINGE3_GET_AXIS_INFO(Vec3& wax0, Vec3& wax1, Vec3& wforward, float& sin_angle, float& cos_angle) const;
  void makeHinge2V0andV1();
  void setBall3(ConstraintRows J, const StepContext& step, const Vec3& _anchor0, float _rake, const Vec3& wright, const Vec3& wup,
                const Vec3& wforward, float erp1, float cfm1, float preload1) const;
  void SetSuspension(float k, float d, float h);

  void getInfo1(Info1& info) override;
  void getInfo2(ConstraintRows J, const StepContext& step) override;
  void InitAfterResetScales() override;

  bool Initialised() const { return initialised_; }

 private:
  bool initialised_ = false;
};

}  // namespace SV
