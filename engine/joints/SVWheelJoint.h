#pragma once
// What the two wheel joints (hinge-2 and hinge-3) share: a steering and
// suspension axis fixed in the vehicle body, a spin axle fixed in the wheel,
// the steering limit/motor and the spin motor, the suspension row settings,
// and the steering angle measured against references taken at start.
//
// The first body is body0 (the vehicle body) and the second body1 (the
// wheel): these joints attach in the reverse order. Both bodies are
// required; with one of them missing the joint takes no anchors, measures
// no steering angle and writes no rows.
//
// Suspension: a spring of stiffness k and damping d at step h is
// susp_erp = h k / (h k + d), susp_cfm = 1 / (h k + d) (SetSuspension).
#include "engine/joints/SVJointLimitMotor.h"

namespace SV {

class SVWheelJoint : public SVJoint {
  HOST_COMPONENT(SVWheelJoint)

 public:
  // Settings
  LimitMotorRef limot0 = std::make_shared<SVJointLimitMotor>();  // steering stops (degrees) and motor
  LimitMotorRef limot1 = std::make_shared<SVJointLimitMotor>();  // spin motor; its stops are not used
  float susp_erp = 0.0f;      // error reduction of the suspension row
  float susp_cfm = 0.0f;      // softness of the suspension row
  float susp_preload = 0.0f;  // shifts the rest position along the steering axis

  // Run-time state, measured at initialisation
  Vec3 anchor0;  // the joint object's position in the first body's frame
  Vec3 axis0;    // steering axis in the first body's frame
  Vec3 axis1;    // axle in the second body's frame
  float c0 = 0.0f;  // cosine and sine of the rest angle between the axes
  float s0 = 0.0f;
  Vec3 v0;  // steering reference: the axle made perpendicular to the steering axis
  Vec3 v1;  // steering axis x v0; both in the first body's frame

  SVWheelJoint();

  const JointNode& node0() const { return node1_; }  // the node holding body0
  const JointNode& node1() const { return node0_; }  // the node holding body1
  Vec3 WorldAxis0() const;  // world steering axis

  void Attach() override;

  // Steering angle in degrees, 0 at the initial pose; grows as the axle
  // turns from v0 towards -v1.
  float MeasureHinge2Angle() const;
  float GetAngle1() const { return MeasureHinge2Angle(); }
  // Steering rate about the world steering axis, radians per second.
  float GetAngle1Rate() const;
  // Spin rate of the wheel about its axle relative to the vehicle body,
  // radians per second.
  float GetAngle2Rate() const;
  void makeHinge2V0andV1();
  // Spring stiffness k and damping d at the step length h.
  void SetSuspension(float k, float d, float h);
  bool Initialised() const { return initialised_; }

  // 4 rows, one more for the steering record at a stop or powered, one more
  // for a powered spin motor; none without both bodies.
  void getInfo1(Info1& info) override;

 protected:
  // Anchor, axes and steering references from the joint object's pose; false
  // without both bodies.
  bool InitWheel();
  // Row 3 about n (the axle keeps its rest angle to the steering axis), then
  // the steering limit/motor about ax0 and the spin motor about ax1.
  void setAxleAndMotorRows(ConstraintRows J, const StepContext& step, const Vec3& n, float sin_angle, float cos_angle,
                           const Vec3& ax0, const Vec3& ax1);

 private:
  bool initialised_ = false;
};

}  // namespace SV
