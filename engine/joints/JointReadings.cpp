/*
 * Casts the joint to one concrete type after another, writes the first match's getter values into
 * the caller's array and returns a view of the filled part, valid only while that array lives.
 */
#include "engine/joints/JointReadings.h"

#include "engine/joints/SVDistance.h"
#include "engine/joints/SVHinge.h"
#include "engine/joints/SVHinge2.h"
#include "engine/joints/SVHinge3.h"
#include "engine/joints/SVSlider.h"
#include "engine/joints/SVUniversal.h"

namespace SV {

std::span<const JointReading> ReadJoint(SVJoint& joint, JointReadings& out) {
  std::size_t n = 0;
  // No bounds check: each branch must stay within the array's six slots.
  auto add = [&](const char* name, float value) { out[n++] = {name, value}; };
  if (auto* h = dynamic_cast<SVHinge*>(&joint)) {
    add("angle", h->GetAngle());
    add("angleRate", h->GetAngleRate());
  } else if (auto* s = dynamic_cast<SVSlider*>(&joint)) {
    add("position", s->GetPosition());
    add("positionRate", s->GetPositionRate());
  } else if (auto* w = dynamic_cast<SVWheelJoint*>(&joint)) {
    add("angle1", w->GetAngle1());
    add("angle1Rate", w->GetAngle1Rate());
    add("angle2Rate", w->GetAngle2Rate());
    // A hinge-2 gives the most readings, four; other wheel joints stop at three.
    if (auto* h2 = dynamic_cast<SVHinge2*>(w)) add("position", h2->GetPosition());
  } else if (auto* u = dynamic_cast<SVUniversal*>(&joint)) {
    Vec3 a = u->getAngles();
    add("angle1", a.x);
    add("angle2", a.y);
  } else if (auto* d = dynamic_cast<SVDistance*>(&joint)) {
    add("distance", d->Distance());
    add("targetDistance", d->TargetDistance());
  }
  return {out.data(), n};
}

}  // namespace SV
