#pragma once
// Universal joint: two bodies joined at a point (optional ball rows) whose
// relative rotation can be limited or driven about three axes: a local axis
// of the second body, a local axis of the first, and the axis perpendicular
// to both. Locking the third (limot2 stops 0 and 0) makes a Cardan joint that
// passes spin from one shaft to the other.
//
// The relative rotation is a rotation vector split into three signed angles,
// one per axis, the largest share first, so that axes that are not
// perpendicular do not count the same rotation twice.
#include <vector>

#include "engine/joints/SVJointLimitMotor.h"
#include "engine/math/Axis.h"

namespace SV {

struct SortRotations {
  Vec3 waxis;          // a world axis
  int index = 0;       // 0, 1 or 2
  float angle = 0.0f;  // waxis . rotation vector
  float amount = 0.0f; // |angle|

  SortRotations() = default;
  SortRotations(const Vec3& waxis_, int index_, const Vec3& r) : waxis(waxis_), index(index_) { Update(r); }
  void Update(const Vec3& r) {
    angle = Vec3::Dot(waxis, r);
    amount = angle < 0.0f ? -angle : angle;
  }
};

class SVUniversal : public SVJoint {
  HOST_COMPONENT(SVUniversal)

 public:
  // Settings
  bool ball = true;        // write the three rows that keep the anchors together
  Axis axis0_ = Axis::Y;   // local axis of the second body that is axis 0
  Axis axis1_ = Axis::X;   // local axis of the first body that is axis 1
  LimitMotorRef limot0 = std::make_shared<SVJointLimitMotor>();  // about axis 0 (degrees)
  LimitMotorRef limot1 = std::make_shared<SVJointLimitMotor>();  // about axis 1
  LimitMotorRef limot2 = std::make_shared<SVJointLimitMotor>();  // about axis 0 x axis 1

  // Run-time state
  Vec3 anchor1_;  // the joint object's position at initialisation, first body's frame
  Vec3 anchor0_;  // the same in the second body's frame; the world position without one
  std::vector<SortRotations> sortRotations;  // scratch of getAngles

  SVUniversal();

  Vec3 axis0() const;  // world axis 0
  Vec3 axis1() const;  // world axis 1
  void getAxes(Vec3& waxis0, Vec3& waxis1, Vec3& waxis2) const;
  // The three signed angles in degrees by axis; qaxis gets the rotation vector
  // (degrees) and angle the rotation angle (degrees).
  Vec3 getAngles(Vec3& qaxis, float& angle);
  Vec3 getAngles() {
    Vec3 q;
    float a;
    return getAngles(q, a);
  }
  // Signed angles about axis 0 and axis 1 in degrees (getAngles' first two).
  float GetAngle1() { return getAngles().x; }
  float GetAngle2() { return getAngles().y; }
  float processAngle(float angle) const { return angle; }

  void getInfo1(Info1& info) override;
  void getInfo2(ConstraintRows J, const StepContext& step) override;
  void InitAfterResetScales() override;
  void OnFrame() override;
};

}  // namespace SV
