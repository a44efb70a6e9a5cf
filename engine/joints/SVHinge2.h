#pragma once
// Hinge-2: a wheel on a vehicle body. Two hinge axes in series, the steering
// axis fixed in the vehicle body and the spin axle fixed in the wheel, and a
// sprung suspension along the steering axis.
//
// The first body is body0 (the vehicle body) and the second body1 (the
// wheel): the joint attaches in the reverse order. The joint object sits at
// the wheel's centre at start; its local up is the steering axis and its
// local right the axle. Both bodies are required.
//
// Suspension: a spring of stiffness k and damping d at step h is
// susp_erp = h k / (h k + d), susp_cfm = 1 / (h k + d) (SetSuspension).
#include "engine/joints/SVJointLimitMotor.h"

namespace SV {

class SVHinge2 : public SVJoint {
  HOST_COMPONENT(SVHinge2)

 public:
  // Settings
  LimitMotorRef limot0 = std::make_shared<SVJointLimitMotor>();  // steering stops (degrees) and motor
  LimitMotorRef limot1 = std::make_shared<SVJointLimitMotor>();  // spin motor; its stops are not used
  float susp_erp = 0.0f;      // error reduction of the suspension row
  float susp_cfm = 0.0f;      // softness of the suspension row
  float susp_preload = 0.0f;  // shifts the rest position along the steering axis

  // Run-time state, measured at initialisation
  Vec3 anchor0;  // wheel anchor in the first body's frame
  Vec3 anchor1;  // wheel anchor in the second body's frame
  Vec3 axis0;    // steering axis in the first body's frame
  Vec3 axis1;    // axle in the second body's frame
  float c0 = 0.0f;  // cosine and sine of the rest angle between the axes
  float s0 = 0.0f;
  Vec3 v0;  // steering reference: the axle made perpendicular to the steering axis
  Vec3 v1;  // steering axis x v0; both in the first body's frame

  SVHinge2();

  const JointNode& node0() const { return node1_; }  // the node holding body0
  const JointNode& node1() const { return node0_; }  // the node holding body1

  void Attach() override;

  // Steering angle in degrees, 0 at the initial pose.
  float MeasureHinge2Angle() const;
  // Suspension position: falls as the wheel moves along the steering axis.
  float GetPosition() const;
  // World steering axis, world axle, their cross product (not normalised)
  // with its length and the axes' dot product.
  void HINGE2_GET_AXIS_INFO(Vec3& ax0, Vec3& ax1, Vec3& axis, float& sin_angle, float& cos_angle) const;
  void makeHinge2V0andV1();
  // Spring stiffness k and damping d at the step length h.
  void SetSuspension(float k, float d, float h);

  void getInfo1(Info1& info) override;
  void getInfo2(ConstraintRows J, const StepContext& step) override;
  void InitAfterResetScales() override;

  bool Initialised() const { return initialised_; }

 private:
  bool initialised_ = false;
};

// The steering rows shared by the wheel joints: count of rows 4 onward
// (the steering limit/motor and the spin motor) for a measured steering angle.
int WheelLimotRows(SVJointLimitMotor& steer, SVJointLimitMotor& spin, float steeringAngle);

}  // namespace SV
