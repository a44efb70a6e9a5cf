#pragma once
// Distance joint: a point on the first body and a point on the second body
// (or a scene object) stay at targetDistance. With only the high limit it is
// a rope, with only the low limit a strut, with both a rod. At most one row,
// written only while a limit is violated.
#include "engine/joints/SVJoint.h"
#include "host/scene/SceneObject.h"

namespace SV {

class SVDistance : public SVJoint {
  HOST_COMPONENT(SVDistance)

 public:
  // Settings
  host::Ref<host::SceneObject> endPoint0;  // second end: on the second body, or a free end
  host::Ref<host::SceneObject> endPoint1;  // first end, on the first body
  float targetDistance = 0.0f;             // negative counts as 0
  bool lowLimit = true;                    // the ends may not come closer than the target
  bool highLimit = true;                   // the ends may not move further apart
  float distanceMultiplier = 0.0f;         // not used by the joint

  // Run-time state
  Vec3 anchor1_;       // first end in the first body's frame
  Vec3 anchor0_;       // second end in the second body's frame
  Vec3 waxis0{0, 1, 0};  // unit direction from the first end to the second, this step
  float distance0 = 0.0f;  // distance measured this step

  SVDistance();

  float TargetDistance() const { return targetDistance > 0.0f ? targetDistance : 0.0f; }
  float Distance() const { return Vec3::Distance(WorldPos1_(), WorldPos0_()); }
  Vec3 WorldPos1_() const;  // world position of the first end
  Vec3 WorldPos0_() const;  // world position of the second end
  // Distance between the ends; writes the unit direction from the first end
  // to the second, and leaves it unchanged when the ends (nearly) coincide.
  float GetDistance(Vec3& _waxis0) const;

  void getInfo1(Info1& info) override;
  void getInfo2(ConstraintRows J, const StepContext& step) override;
  void InitAfterResetScales() override;
};

}  // namespace SV
