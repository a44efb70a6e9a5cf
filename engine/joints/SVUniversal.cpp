/*
 * Builds the solver rows that hold two bodies at a shared point and limit or drive their relative
 * rotation about three world axes. InitAfterResetScales has to measure the anchors before the
 * point rows mean anything. In each pass getInfo1 measures the angles and leaves the stop state in
 * the limit motors, and getInfo2 turns that state into rows, so the two must run in this order and
 * agree on the row count.
 */
#include "engine/joints/SVUniversal.h"

#include <algorithm>
#include <cmath>

#include "engine/bodies/SVRigidbody.h"
#include "engine/core/SVEngine.h"
#include "engine/joints/PointRows.h"
#include "engine/math/QuaternionExtension.h"
#include "engine/math/TransformExtension.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/services/DebugLines.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVUniversal, "SV.SVUniversal") {
  t.Inherits<SVJoint>();
  t.Field("ball", &SVUniversal::ball);
  t.Field("axis0_", &SVUniversal::axis0_);
  t.Field("axis1_", &SVUniversal::axis1_);
  t.Field("limot0", &SVUniversal::limot0);
  t.Field("limot1", &SVUniversal::limot1);
  t.Field("limot2", &SVUniversal::limot2);
}

SVUniversal::SVUniversal() { sortRotations.reserve(3); }

void SVUniversal::InitAfterResetScales() {
  const SVRigidbody* b1 = FirstBody();
  if (!b1) return;
  Vec3 p = transform().position();
  // Both anchors come from the same world point, so the point rows start without error.
  anchor1_ = b1->transform().InverseTransformPoint(p);
  const SVRigidbody* b2 = SecondBody();
  anchor0_ = b2 ? b2->transform().InverseTransformPoint(p) : p;
}

// Without a second body the axis depends on the setting alone and stays fixed in the world.
Vec3 SVUniversal::axis0() const {
  const SVRigidbody* b2 = SecondBody();
  return b2 ? TransformExtension::GetAxis(b2->transform(), axis0_) : TransformExtension::GetAxis(axis0_);
}

Vec3 SVUniversal::axis1() const {
  const SVRigidbody* b1 = FirstBody();
  return b1 ? TransformExtension::GetAxis(b1->transform(), axis1_) : TransformExtension::GetAxis(axis1_);
}

void SVUniversal::getAxes(Vec3& waxis0, Vec3& waxis1, Vec3& waxis2) const {
  waxis0 = axis0();
  waxis1 = axis1();
  // The cross product vanishes for parallel axes, so axis 2 has a direction only while the other
  // two differ.
  waxis2 = Vec3::Cross(waxis0, waxis1).normalized();
}

Vec3 SVUniversal::getAngles(Vec3& qaxis, float& angle) {
  const SVRigidbody* b1 = FirstBody();
  if (!b1) {
    qaxis = Vec3{0, 1, 0};
    angle = 0.0f;
    return Vec3{};
  }
  Quat c1 = QuaternionExtension::transpose(b1->transform().rotation());
  const SVRigidbody* b2 = SecondBody();
  // World rotation from the first body to the second; it is identity when their world rotations
  // match, whatever the pose at initialisation.
  Quat q = b2 ? b2->transform().rotation() * c1 : c1;
  // Angle in [0, 360] degrees; acos is kept in its domain against rounding.
  float w = std::clamp(q.w, -1.0f, 1.0f);
  angle = 2.0f * std::acos(w) * SVJointLimitMotor::RAD2DEG;
  Vec3 r = QuaternionExtension::xyz(q).normalized() * angle;
  qaxis = r;

  Vec3 w0, w1, w2;
  getAxes(w0, w1, w2);
  sortRotations.clear();
  sortRotations.emplace_back(w0, 0, r);
  sortRotations.emplace_back(w1, 1, r);
  sortRotations.emplace_back(w2, 2, r);
  auto byAmount = [](const SortRotations& a, const SortRotations& b) { return a.amount < b.amount; };

  Vec3 result;
  std::sort(sortRotations.begin(), sortRotations.end(), byAmount);
  const SortRotations e1 = sortRotations.back();
  // Negated to give the first body's turn relative to the second, the sense in which addLimot's
  // rows count velocity.
  result[e1.index] = -e1.angle;
  r -= e1.waxis * e1.angle;
  sortRotations.pop_back();

  // What is left is measured again after each share is removed. With axes 0 and 1 at a dot product
  // of 0.8, a 10 degree turn about axis 1 yields 0 and -10; without this step axis 0 would also
  // report -8.
  for (SortRotations& s : sortRotations) s.Update(r);
  std::sort(sortRotations.begin(), sortRotations.end(), byAmount);
  const SortRotations e2 = sortRotations.back();
  result[e2.index] = -e2.angle;
  r -= e2.waxis * e2.angle;

  SortRotations& e3 = sortRotations.front();
  e3.Update(r);
  result[e3.index] = -e3.angle;
  return result;
}

void SVUniversal::getInfo1(Info1& info) {
  // Recreates cleared records, which getInfo2 then dereferences unchecked.
  SVJointLimitMotor* lm[3] = {&EnsureLimot(limot0), &EnsureLimot(limot1), &EnsureLimot(limot2)};
  info.m = ball ? 3 : 0;
  // Clears the last pass's stop, which would otherwise persist on an axis whose limits were since
  // removed.
  for (SVJointLimitMotor* l : lm) l->limit = 0;
  if (lm[0]->HasRotationalLimits() || lm[1]->HasRotationalLimits() || lm[2]->HasRotationalLimits()) {
    Vec3 angles = getAngles();
    for (int i = 0; i < 3; ++i)
      if (lm[i]->HasRotationalLimits()) lm[i]->testRotationalLimit(angles[i]);
  }
  // The same condition under which addLimot writes a row.
  for (SVJointLimitMotor* l : lm)
    if (l->limit > 0 || l->Powered()) info.m += 1;
}

// Rows 0-2 (when ball): the anchors coincide (point rows). Then one
// limit/motor row about each of the three axes that needs one.
void SVUniversal::getInfo2(ConstraintRows J, const StepContext& step) {
  if (ball) setBall(*this, J, step, anchor1_, anchor0_);
  Vec3 w0, w1, w2;
  getAxes(w0, w1, w2);
  // Rows are packed without gaps: with ball set and only limot2 at a stop, a and b are 0 and its
  // row is 3.
  int s = ball ? 3 : 0;
  int a = limot0->addLimot(*this, J, step, s, w0, true);
  int b = limot1->addLimot(*this, J, step, s + a, w1, true);
  limot2->addLimot(*this, J, step, s + a + b, w2, true);
}

// Draws axes 0, 1 and 2 in red, green and blue from the first body's anchor, and the rotation
// vector in white.
void SVUniversal::OnFrame() {
  const SVEngine* world = SVEngine::Instance();
  const SVRigidbody* b1 = FirstBody();
  if (!world || !world->drawPhysics || !b1) return;
  Vec3 p = b1->transform().TransformPoint(anchor1_);
  Vec3 w0, w1, w2, qaxis;
  float angle;
  getAxes(w0, w1, w2);
  getAngles(qaxis, angle);
  host::DebugLines::DrawLine(p, p + w0, host::Color{1, 0, 0, 1}, 0.0f, false);
  host::DebugLines::DrawLine(p, p + w1, host::Color{0, 1, 0, 1}, 0.0f, false);
  host::DebugLines::DrawLine(p, p + w2, host::Color{0, 0, 1, 1}, 0.0f, false);
  // The rotation vector in radians: in degrees it would reach tens of units.
  host::DebugLines::DrawLine(p, p + qaxis * SVJointLimitMotor::DEG2RAD, host::Color{1, 1, 1, 1}, 0.0f, false);
}

}  // namespace SV
