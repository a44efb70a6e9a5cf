#include "engine/joints/SVJointLimitMotor.h"

#include <limits>

#include "engine/bodies/SVRigidbody.h"
#include "engine/joints/AngularAxisRows.h"
#include "engine/joints/LinearAxisRows.h"

namespace SV {

namespace {

// A body the world steps: active, enabled and registered.
bool Simulated(const SVRigidbody* b) { return b && b->isActiveAndEnabled() && b->inWorld; }

// Shares of a force or an error, and softness, which must not be negative.
const host::FieldRange kShare = host::InRange(0, 1);
const host::FieldRange kSoftness = host::InRange(0, std::numeric_limits<double>::infinity());
}  // namespace

HOST_DEFINE_RECORD(SVJointLimitMotor) {
  r.Field("vel", &SVJointLimitMotor::vel);
  r.Field("fmax", &SVJointLimitMotor::fmax);
  r.Field("lostop", &SVJointLimitMotor::lostop);
  r.Field("histop", &SVJointLimitMotor::histop);
  r.Field("fudge_factor", &SVJointLimitMotor::fudge_factor, kShare);
  r.Field("normal_cfm", &SVJointLimitMotor::normal_cfm, kSoftness);
  r.Field("stop_erp", &SVJointLimitMotor::stop_erp, kShare);
  r.Field("stop_cfm", &SVJointLimitMotor::stop_cfm, kSoftness);
  r.Field("bounce", &SVJointLimitMotor::bounce, kShare);
  r.Field("limit", &SVJointLimitMotor::limit);
  r.Field("limit_err", &SVJointLimitMotor::limit_err);
}

bool SVJointLimitMotor::testRotationalLimit(float angle) {
  if (angle <= lostop) {
    limit = 1;
    limit_err = (angle - lostop) * DEG2RAD;
    return true;
  }
  if (angle >= histop) {
    limit = 2;
    limit_err = (angle - histop) * DEG2RAD;
    return true;
  }
  limit = 0;
  return false;
}

bool SVJointLimitMotor::testLinearLimit(float pos) {
  if (pos <= lostop) {
    limit = 1;
    limit_err = pos - lostop;
    return true;
  }
  if (pos >= histop) {
    limit = 2;
    limit_err = pos - histop;
    return true;
  }
  limit = 0;
  return false;
}

// Limit and motor row about (or along) the unit axis a, on the axis rows of
// AngularAxisRows / LinearAxisRows:
//   motor, between the stops: J v = vel, -fmax <= lambda <= fmax
//   stop:  C = limit_err, c = -erp_stop * fps * C, one-sided
//          (low stop lambda >= 0, high stop lambda <= 0; both ways when the
//          stops coincide), raised to -bounce * v for an incoming velocity v
//   motor at a stop: the stop row, and the motor's force -fm a (fm = -fmax
//          sign(vel), times fudge_factor when leaving the stop) applied to
//          the bodies directly, since one row cannot both drive and stop.
int SVJointLimitMotor::addLimot(const SVJoint& joint, ConstraintRows J, const StepContext& step, int srow, const Vec3& ax1, bool rotational) {
  const bool powered = Powered();
  if (!powered && limit == 0) return 0;
  Constraint& r = J[srow];
  SVRigidbody* b1 = joint.FirstBody();
  SVRigidbody* b2 = joint.SecondBody();

  Vec3 ltd;
  if (rotational) setAngularAxisRow(joint, r, ax1);
  else ltd = setLinearAxisRow(joint, r, ax1);

  // A motor at a stop pushes only bodies the world simulates: a body that is
  // inactive or outside the world belongs to no island, so islands solved at
  // once on several threads would otherwise write its force together, and
  // the push would wait there for whenever the body came back.
  SVRigidbody* p1 = Simulated(b1) ? b1 : nullptr;
  SVRigidbody* p2 = Simulated(b2) ? b2 : nullptr;
  const bool locked = limit != 0 && lostop == histop;
  if (powered && !locked) {
    r.cfm = normal_cfm;
    if (limit == 0) {
      r.c = rotational ? vel * DEG2RAD : vel;
      r.lo = -fmax;
      r.hi = fmax;
    } else {
      float fm = vel > 0.0f ? -fmax : fmax;
      if ((limit == 1 && vel > 0.0f) || (limit == 2 && vel < 0.0f)) fm *= fudge_factor;
      if (rotational) {
        if (p1) p1->AddTorque(ax1 * -fm);
        if (p2) p2->AddTorque(ax1 * fm);
      } else {
        if (p1) p1->AddForce(ax1 * -fm);
        if (b2) {
          if (p2) p2->AddForce(ax1 * fm);
          if (p1) p1->AddTorque(ltd * -fm);
          if (p2) p2->AddTorque(ltd * -fm);
        }
      }
    }
  }
  if (limit == 0) return 1;

  r.c = -(step.fps * stop_erp * limit_err);
  r.cfm = stop_cfm;
  if (lostop == histop) {
    r.lo = -Constraint::UNBOUNDED;
    r.hi = Constraint::UNBOUNDED;
    return 1;
  }
  if (limit == 1) {
    r.lo = 0.0f;
    r.hi = Constraint::UNBOUNDED;
  } else {
    r.lo = -Constraint::UNBOUNDED;
    r.hi = 0.0f;
  }
  if (bounce > 0.0f) {
    float v = rotational ? Vec3::Dot(ax1, b1->velocities.current.angular)
                         : Vec3::Dot(ax1, b1->velocities.current.linear);
    if (b2)
      v -= rotational ? Vec3::Dot(ax1, b2->velocities.current.angular) : Vec3::Dot(ax1, b2->velocities.current.linear);
    if (limit == 1 && v < 0.0f) {
      float newc = -bounce * v;
      if (newc > r.c) r.c = newc;
    } else if (limit == 2 && v > 0.0f) {
      float newc = -bounce * v;
      if (newc < r.c) r.c = newc;
    }
  }
  return 1;
}

}  // namespace SV
