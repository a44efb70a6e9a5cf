#include "engine/joints/JointDrawing.h"

#include <algorithm>

#include "engine/bodies/SVRigidbody.h"
#include "engine/joints/SVBall.h"
#include "engine/joints/SVDistance.h"
#include "engine/joints/SVFixed.h"
#include "engine/joints/SVHinge.h"
#include "engine/joints/SVSlider.h"
#include "engine/joints/SVUniversal.h"
#include "engine/joints/SVWheelJoint.h"
#include "engine/math/Vector3Extension.h"
#include "host/scene/SceneObject.h"
#include "host/services/DebugLines.h"

namespace SV {

namespace {

using host::Color;
const Color kAnchor{1.0f, 1.0f, 1.0f, 1.0f};
const Color kAxis{1.0f, 0.85f, 0.2f, 1.0f};
const Color kAxle{0.95f, 0.3f, 0.25f, 1.0f};
const Color kStop{0.95f, 0.25f, 0.6f, 1.0f};
const Color kAtStop{1.0f, 0.1f, 0.1f, 1.0f};
const Color kCurrent{0.3f, 0.95f, 0.4f, 1.0f};
constexpr float kSize = 0.5f;  // length of axes and radius of stop arcs

void Line(const Vec3& a, const Vec3& b, const Color& c) { host::DebugLines::DrawLine(a, b, c, 0.0f, false); }

void Cross(const Vec3& p, float s, const Color& c) {
  Line(p - Vec3{s, 0, 0}, p + Vec3{s, 0, 0}, c);
  Line(p - Vec3{0, s, 0}, p + Vec3{0, s, 0}, c);
  Line(p - Vec3{0, 0, s}, p + Vec3{0, 0, s}, c);
}

// The stops of an angle about `axis` at p: `marker` points at the current
// angle `now` (degrees); `sense` is +1 when the angle grows with a turn
// about +axis, -1 when it grows with a turn about -axis.
void AngleStops(const Vec3& p, const Vec3& axis, const Vec3& marker, float radius, float now, float sense,
                const SVJointLimitMotor& lm) {
  Line(p, p + marker * radius, kCurrent);
  if (!lm.HasRotationalLimits()) return;
  float lo = std::max(lm.lostop, -180.0f), hi = std::min(lm.histop, 180.0f);
  auto at = [&](float degrees) { return p + Quat::AngleAxis(sense * (degrees - now), axis) * marker * radius; };
  const int segments = std::max(2, int((hi - lo) / 10.0f));
  Vec3 previous = at(lo);
  for (int i = 1; i <= segments; ++i) {
    Vec3 next = at(lo + (hi - lo) * float(i) / float(segments));
    Line(previous, next, kStop);
    previous = next;
  }
  const Color& edge = lm.limit != 0 ? kAtStop : kStop;
  Line(p, at(lo), edge);
  Line(p, at(hi), edge);
}

// A direction across the unit axis a, fixed in the frame that turns a.
Vec3 Across(const Vec3& a) {
  Vec3 p, q;
  Vector3Extension::PlaneSpace(a, p, q);
  return p;
}

// From the axis through p towards the point c (a body's centre) when c is off
// the axis, else any direction across it; with its length, at least kSize.
Vec3 Towards(const Vec3& p, const Vec3& a, const Vec3& c, const Vec3& fallback, float& length) {
  Vec3 d = c - p;
  d -= a * Vec3::Dot(a, d);
  length = std::max(kSize, d.magnitude());
  return d.magnitude() > 1e-3f ? d.normalized() : fallback;
}

void DrawHinge(SVHinge& h) {
  const SVRigidbody* b1 = h.FirstBody();
  Vec3 p = b1->transform().TransformPoint(h.anchor1_);
  Vec3 a = h.WorldAxis();
  Cross(p, 0.05f, kAnchor);
  Line(p - a * kSize, p + a * kSize, kAxis);
  float radius;
  Vec3 marker = Towards(p, a, b1->transform().position(), b1->transform().rotation() * Across(h.axis1_), radius);
  AngleStops(p, a, marker, radius, h.GetAngle(), 1.0f, *h.limot);
}

void DrawSlider(SVSlider& s) {
  const SVRigidbody* b1 = s.FirstBody();
  Vec3 a = s.WorldAxis();
  Vec3 p = b1->transform().position();
  Vec3 zero = p - a * s.GetPosition();  // where the position reads 0
  const SVJointLimitMotor& lm = *s.limot;
  bool limited = lm.lostop > -1e6f || lm.histop < 1e6f;
  float lo = lm.lostop > -1e6f ? lm.lostop : -kSize, hi = lm.histop < 1e6f ? lm.histop : kSize;
  Line(zero + a * lo, zero + a * hi, kAxis);
  Cross(p, 0.05f, kCurrent);
  if (!limited) return;
  const Color& edge = lm.limit != 0 ? kAtStop : kStop;
  Vec3 across = Across(a) * 0.15f;
  for (float stop : {lm.lostop, lm.histop})
    if (stop > -1e6f && stop < 1e6f) Line(zero + a * stop - across, zero + a * stop + across, edge);
}

void DrawWheel(SVWheelJoint& w) {
  if (!w.Initialised()) return;
  const SVRigidbody* b0 = w.FirstBody();
  const SVRigidbody* b1 = w.SecondBody();
  Vec3 p = b0->transform().TransformPoint(w.anchor0);
  Vec3 a0 = w.WorldAxis0();
  Vec3 a1 = b1->transform().rotation() * w.axis1;
  Vec3 c = b1->transform().position();
  Cross(p, 0.05f, kAnchor);
  Line(p - a0 * kSize, p + a0 * kSize, kAxis);
  Line(c - a1 * kSize, c + a1 * kSize, kAxle);
  // The steering angle grows as the axle turns about -a0.
  Vec3 flat = (a1 - a0 * Vec3::Dot(a0, a1)).normalized();
  // Drawn above the wheel, where the wheel does not hide them.
  AngleStops(c + a0 * kSize, a0, flat, kSize, w.MeasureHinge2Angle(), -1.0f, *w.limot0);
}

void DrawDistance(SVDistance& d) {
  Vec3 e1 = d.WorldPos1_(), e0 = d.WorldPos0_();
  float now = d.Distance(), target = d.TargetDistance();
  bool violated = (d.lowLimit && now < target) || (d.highLimit && now > target);
  Cross(e1, 0.05f, kAnchor);
  Cross(e0, 0.05f, kAnchor);
  Line(e1, e0, violated ? kAtStop : kCurrent);
}

}  // namespace

void DrawJoint(SVJoint& joint) {
  if (!joint.IsAttached() || !joint.FirstBody()) return;
  if (auto* h = dynamic_cast<SVHinge*>(&joint)) return DrawHinge(*h);
  if (auto* s = dynamic_cast<SVSlider*>(&joint)) return DrawSlider(*s);
  if (auto* w = dynamic_cast<SVWheelJoint*>(&joint)) return DrawWheel(*w);
  if (auto* d = dynamic_cast<SVDistance*>(&joint)) return DrawDistance(*d);
  if (auto* b = dynamic_cast<SVBall*>(&joint)) return Cross(b->FirstBody()->transform().TransformPoint(b->anchor1_), 0.08f, kAnchor);
  if (auto* u = dynamic_cast<SVUniversal*>(&joint)) {
    Vec3 p = u->FirstBody()->transform().TransformPoint(u->anchor1_);
    Vec3 w0, w1, w2;
    u->getAxes(w0, w1, w2);
    Cross(p, 0.05f, kAnchor);
    Line(p, p + w0 * kSize, Color{1, 0, 0, 1});
    Line(p, p + w1 * kSize, Color{0, 1, 0, 1});
    Line(p, p + w2 * kSize, Color{0, 0, 1, 1});
    return;
  }
  if (dynamic_cast<SVFixed*>(&joint)) Cross(joint.FirstBody()->transform().position(), 0.08f, kAxis);
}

}  // namespace SV
