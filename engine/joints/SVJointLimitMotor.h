#pragma once
// Limit and motor of one degree of freedom of a joint: a rotation about an
// axis or a translation along it. The owning joint measures the coordinate
// in its row count (setting limit and limit_err) and lets the record write
// at most one row in its row fill: a velocity motor, a stop, or a stop with
// the motor's force applied to the bodies directly.
//
// Units: a rotational coordinate, its stops and the motor velocity are in
// degrees (per second); a linear one in length units. limit_err and
// everything written into rows are in radians.
#include <memory>

#include "engine/joints/SVJoint.h"
#include "host/scene/FieldInfo.h"

namespace SV {

struct SVJointLimitMotor {
  // Settings
  float vel = 0.0f;                         // motor target velocity along the axis
  float fmax = 0.0f;                        // largest motor force or torque; powered when > 0
  float lostop = -Constraint::UNBOUNDED;    // low stop
  float histop = Constraint::UNBOUNDED;     // high stop
  float fudge_factor = 1.0f;                // share of fmax used to drive away from a stop
  float normal_cfm = SVJoint::DEFAULT_CFM;  // softness of the motor row between the stops
  float stop_erp = SVJoint::DEFAULT_ERP;    // error reduction of the stop row
  float stop_cfm = SVJoint::DEFAULT_LIMOT_STOP_CFM;  // softness of the stop row
  float bounce = 0.0f;                      // restitution at a stop; 0 none

  // Run-time state, written by the joint's row count
  int limit = 0;            // 0 between the stops, 1 at or below lostop, 2 at or above histop
  float limit_err = 0.0f;   // coordinate minus the stop it touches (radians for an angle)

  static constexpr float DEG2RAD = 0.017453292f;
  static constexpr float RAD2DEG = 57.29578f;

  bool Powered() const { return fmax > 0.0f; }
  // A stop within half a turn and the stops in order.
  bool HasRotationalLimits() const { return (lostop >= -180.0f || histop <= 180.0f) && lostop <= histop; }
  // Sets limit and limit_err from an angle in degrees; true at a stop.
  bool testRotationalLimit(float angle);
  // The same for a length.
  bool testLinearLimit(float pos);
  // Writes row srow of the joint's rows J about (rotational) or along the
  // unit world axis ax1; returns the rows written (0 or 1). A powered axis at
  // a stop pushes the bodies with the motor's force directly.
  int addLimot(const SVJoint& joint, ConstraintRows J, const StepContext& step, int srow, const Vec3& ax1, bool rotational);
};
HOST_RECORD(SVJointLimitMotor);

using LimitMotorRef = std::shared_ptr<SVJointLimitMotor>;

// A joint's record, recreated with the initial values if a scene or code
// cleared it, so that the joint never reads through a null record.
inline SVJointLimitMotor& EnsureLimot(LimitMotorRef& limot) {
  if (!limot) limot = std::make_shared<SVJointLimitMotor>();
  return *limot;
}

}  // namespace SV
